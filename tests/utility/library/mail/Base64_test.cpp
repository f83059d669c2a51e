/*
 * Tests TBase64 on raw bytes, text and streams, plus TPointerStream (a stream over a caller's
 * fixed block) and TBase64::IsKanji. The encoding tests check padding, and check that the
 * formatted form breaks after every 76 characters with CR LF and equals the plain form once those
 * breaks are removed. The decoding tests check that blanks, breaks, stray characters and short
 * groups are tolerated. The stream tests check that Encode reads a device from its start, and that
 * decoding past the end of a TPointerStream raises EStreamError carrying the stream's own message.
 */
#include "utility/library/mail/Base64.h"

#include "platform/Exceptions.h"
#include "support/TestSupport.h"

#include <QBuffer>

#include <gtest/gtest.h>

using TestSupport::Hex;

namespace {

RawByteString Raw(const QByteArray &b)
{
    return RawByteString(b);
}

// Bytes 0, 1, 2, ... wrapping at 256: every value shows up in longer samples.
QByteArray Counting(int n)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = static_cast<char>(i * 7 + 3);
    return b;
}

// Expected overrun text, compared both with TPointerStream::errorString and with the message of
// the EStreamError that Decode raises.
const QString StreamTooSmall = QStringLiteral("メモリーストリームを拡張しているときにメモリーが不足しました");

} // namespace

TEST(Base64, EncodesWithPadding)
{
    struct Case
    {
        QByteArray in;
        QByteArray out;
    };
    const Case cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foobar", "Zm9vYmFy"},
        {Hex("00 FF FE"), "AP/+"},
        {Hex("FB EF"), "++8="},
    };
    for (const Case &c : cases) {
        // Every sample is under 57 bytes, so it fits on one line and the format flag must not
        // change the output.
        for (bool format : {false, true}) {
            EXPECT_EQ(TBase64::Encode(Raw(c.in), format).bytes, c.out) << c.out.constData();
            EXPECT_EQ(TBase64::Decode(Raw(c.out)).bytes, c.in) << c.out.constData();
        }
    }
}

TEST(Base64, WrapsAfterEvery76Characters)
{
    struct Case
    {
        int inputBytes;
        QList<int> lineLengths; // characters per line, without CR LF
        bool endsWithBreak;
    };
    // 57 bytes make exactly 76 characters (19 groups of 3 bytes, 4 characters each), so 58 bytes
    // push 2 bytes into a padded 4-character second line. A CR LF follows only a full 76-character
    // line, so output ending mid-line has none.
    const Case cases[] = {
        {56, {76}, true}, // the last group padded: 76 characters all the same
        {57, {76}, true}, {58, {76, 4}, false}, {114, {76, 76}, true}, {115, {76, 76, 4}, false},
    };
    for (const Case &c : cases) {
        const QByteArray in = Counting(c.inputBytes);
        const QByteArray wrapped = TBase64::Encode(Raw(in), true).bytes;
        const QByteArray plain = TBase64::Encode(Raw(in), false).bytes;

        EXPECT_FALSE(plain.contains('\r') || plain.contains('\n')) << c.inputBytes;
        QByteArray rejoined = wrapped;
        EXPECT_EQ(rejoined.replace("\r\n", ""), plain) << c.inputBytes;
        EXPECT_EQ(wrapped.endsWith("\r\n"), c.endsWithBreak) << c.inputBytes;

        QList<QByteArray> lines = wrapped.split('\n');
        // Output ending in CR LF leaves an empty last piece after splitting on LF; dropping it
        // keeps the count comparable with lineLengths.
        if (lines.last().isEmpty())
            lines.removeLast();
        ASSERT_EQ(lines.size(), c.lineLengths.size()) << c.inputBytes;
        for (int i = 0; i < lines.size(); ++i) {
            QByteArray line = lines[i];
            if (line.endsWith('\r'))
                line.chop(1);
            EXPECT_EQ(line.size(), c.lineLengths[i]) << c.inputBytes << " line " << i;
        }
    }
}

TEST(Base64, DecodingIsLenient)
{
    struct Case
    {
        const char *in;
        QByteArray out;
    };
    // Characters outside the alphabet are skipped, and padding ends only its own group. A last
    // group of 2 or 3 characters yields 1 or 2 bytes, while a lone character yields none: QUJDR
    // gives ABC because R holds only 6 bits. "==QQ" yields nothing at all.
    const Case cases[] = {
        {"QQ==", "A"},        {"QUI=", "AB"},   {"QUJD", "ABC"}, {"Q Q\r\n= =", "A"}, {"\r\nQU\tJD\r\n", "ABC"},
        {"QQ==QUI=", "AAB"},                    // padded groups back to back
        {"QUJDRA", "ABCD"},                     // a short last group gives what it holds
        {"QUJDREU", "ABCDE"}, {"QUJDR", "ABC"}, // one character holds no whole byte
        {"==QQ", ""},                           // padding in the first half of a group
        {"*!?\r\n", ""},      {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TBase64::Decode(Raw(c.in)).bytes, c.out) << c.in;
}

TEST(Base64, RoundTripsAcrossLineBreaksAndBlanks)
{
    for (int n : {0, 1, 2, 3, 56, 57, 58, 200, 1000}) {
        const QByteArray in = Counting(n);
        const QByteArray wrapped = TBase64::Encode(Raw(in), true).bytes;
        EXPECT_EQ(TBase64::Decode(Raw(wrapped)).bytes, in) << n;

        // Blanks and line breaks at odd places change nothing.
        QByteArray noisy;
        const QByteArray plain = TBase64::Encode(Raw(in), false).bytes;
        for (int i = 0; i < plain.size(); ++i) {
            noisy.append(plain[i]);
            // A blank and CR LF after characters 2, 7, 12, ... land inside 4-character groups, not
            // only between them.
            if (i % 5 == 2)
                noisy.append(" \r\n");
        }
        EXPECT_EQ(TBase64::Decode(Raw(noisy)).bytes, in) << n;
    }
}

TEST(Base64, DecodesText)
{
    // Decode also accepts a QString; the CR LF between the two groups is skipped, giving six
    // bytes.
    EXPECT_EQ(TBase64::Decode(QStringLiteral("44GC\r\n44GE")).bytes, Hex("E3 81 82 E3 81 84"));
}

TEST(Base64, EncodesAWholeStreamFromItsStart)
{
    QByteArray data("foobar");
    QBuffer buffer(&data);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    // The position is moved to 4 first, so a result covering all six bytes proves Encode rewinds
    // rather than reading the last two.
    buffer.seek(4);
    EXPECT_EQ(TBase64::Encode(&buffer).bytes, QByteArray("Zm9vYmFy"));
}

TEST(Base64, DecodesLongTextIntoAPointerStreamWithoutOverwriting)
{
    // Several lines of input make several writes into the stream.
    const QByteArray in = Counting(500);
    const RawByteString text = TBase64::Encode(Raw(in), true);
    QByteArray block(in.size(), '\0');
    // The stream writes straight into block, which is sized exactly to the decoded length, so a
    // write at a wrong offset shows as a mismatch and one past the end raises.
    TPointerStream stream(block.data(), block.size());
    TBase64::Decode(&stream, text);
    // pos equal to the size shows that the writes for each line were appended one after another.
    EXPECT_EQ(stream.pos(), in.size());
    EXPECT_EQ(block, in);
}

TEST(Base64, DecodingPastThePointerStreamsEndRaises)
{
    QByteArray block(10, '\0');
    TPointerStream stream(block.data(), block.size());
    try {
        // 11 bytes decode into a 10-byte block, so the stream's write fails and Decode must report
        // it as EStreamError.
        TBase64::Decode(&stream, TBase64::Encode(Raw(Counting(11)), false));
        FAIL() << "no error";
    } catch (const EStreamError &e) {
        EXPECT_EQ(e.Message(), StreamTooSmall);
    }
}

TEST(TPointerStream, ReadsAndWritesTheCallersBlock)
{
    char block[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
    TPointerStream stream(block, sizeof block);
    EXPECT_EQ(stream.size(), 6);
    EXPECT_EQ(stream.read(4), QByteArray("abcd"));
    // Asking for more than remains returns only the 2 bytes left.
    EXPECT_EQ(stream.read(10), QByteArray("ef"));
    EXPECT_TRUE(stream.atEnd());

    ASSERT_TRUE(stream.seek(1));
    EXPECT_EQ(stream.write("XY", 2), 2);
    EXPECT_EQ(stream.write("Z", 1), 1);
    EXPECT_EQ(stream.pos(), 4);
    EXPECT_EQ(stream.write("", 0), 0);
    EXPECT_EQ(QByteArray(block, 6), QByteArray("aXYZef"));

    // Too much for the block: nothing is written.
    EXPECT_EQ(stream.write("123", 3), -1);
    EXPECT_EQ(stream.errorString(), StreamTooSmall);
    EXPECT_EQ(QByteArray(block, 6), QByteArray("aXYZef"));
    EXPECT_EQ(stream.write("12", 2), 2);
    EXPECT_EQ(QByteArray(block, 6), QByteArray("aXYZ12"));
}

TEST(Base64, IsKanjiFindsBothBytesOfDoubleByteCharacters)
{
    // a, ア (83 41: its trail looks like "A"), half-width ｱ (B1), b, a lone lead.
    const SJISString s(Hex("61 83 41 B1 62 82"), 932);
    struct Case
    {
        int index;
        bool expected;
    };
    const Case cases[] = {
        {0, false}, {1, false}, {2, true}, {3, true}, {4, false}, {5, false}, {6, false}, {7, false}, {-1, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TBase64::IsKanji(s, c.index), c.expected) << c.index;

    // Pairs are counted from the start: 82 A0 82 A0 has trails at 2 and 4.
    const SJISString pairs(Hex("82 A0 82 A0"), 932);
    // Every byte of both pairs counts, 1 through 4.
    for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE(TBase64::IsKanji(pairs, i)) << i;
}
