// Decoding with detection, streams and files, conversions between code pages
// and URL decoding.

#include "platform/Exceptions.h"
#include "utility/text/Utility.Common.h"

#include "support/TestSupport.h"
#include "utility/charset/CodePagesTestText.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using CodePagesTestText::Show;
using TestSupport::Hex;
using Utility::Common::TStringUtils;

namespace {

// Long enough, and mixed enough in kana and kanji, for detection to settle on one code page; it
// also holds ～ and ―, whose mapping differs between the Japanese code pages.
const QString JapaneseSample = u"レビューの投稿ありがとうございました。送料無料～ご購入はこちら―"_qs;

} // namespace

TEST(ConvDetect, EncodingToCodePage)
{
    // Indexes 0 to 9 map to code pages, with 5 and 6 both giving 65001; a negative or too large
    // index answers 65535.
    const std::pair<int, unsigned short> cases[] = {
        {0, 932},   {1, 20932}, {2, 50220}, {3, 1200},   {4, 1201},   {5, 65001},  {6, 65001},
        {7, 12000}, {8, 12001}, {9, 65000}, {-1, 65535}, {10, 65535}, {99, 65535},
    };
    for (const auto &[index, codePage] : cases)
        EXPECT_EQ(TStringUtils::EncodingToCodePage(index), codePage) << index;
}

TEST(ConvDetect, DecodesWhatItDetects)
{
    // For each code page the sample is encoded, CheckCharset must name that code page with a
    // 102400-byte buffer size, and ToUnicode without a code page must detect it on its own and
    // decode back to the sample.
    for (unsigned short cp : {932, 20932, 65001}) {
        const RawByteString bytes = TStringUtils::UnicodeToAnsi(JapaneseSample, cp);
        EXPECT_EQ(TStringUtils::CheckCharset(bytes, 102400), cp) << cp;
        EXPECT_EQ(Show(TStringUtils::ToUnicode(bytes)), Show(JapaneseSample)) << cp;
    }
    EXPECT_EQ(TStringUtils::ToUnicode(RawByteString(Hex("EF BB BF 41"))), u"A"_qs);
    EXPECT_EQ(TStringUtils::ToUnicode(RawByteString()), QString());
}

TEST(ConvDetect, UnrecognisedBytesGiveOneCharacterPerByte)
{
    // CheckCharset recognises none of its code pages here, so ToUnicode maps each byte to the code
    // point of the same value, as Latin-1 would.
    const RawByteString bytes(Hex("41 FD 80 FD 80 A2"));
    ASSERT_EQ(TStringUtils::CheckCharset(bytes, 102400), 65535);
    const QString expected = QString::fromUcs4(U"A\u00FD\u0080\u00FD\u0080\u00A2");
    EXPECT_EQ(Show(TStringUtils::ToUnicode(bytes)), Show(expected));
}

TEST(ConvDetect, StreamsAreReadFromTheStart)
{
    QByteArray data = TStringUtils::UnicodeToAnsi(JapaneseSample, 20932).bytes;
    QBuffer buffer(&data);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    // The positions are moved on purpose: CheckCharset and ToUnicode must rewind the stream and
    // look at all of it, and a buffer size of 1 << 30 larger than the stream must still work.
    buffer.seek(5);
    EXPECT_EQ(TStringUtils::CheckCharset(&buffer, 1 << 30), 20932); // buffer size above the stream size
    buffer.seek(7);
    EXPECT_EQ(Show(TStringUtils::ToUnicode(&buffer)), Show(JapaneseSample));

    // ReadByteFromStream also reads from the start, but it leaves the position at the end, unlike
    // StreamToRawByteString, which restores the position.
    buffer.seek(3);
    EXPECT_EQ(TStringUtils::ReadByteFromStream(&buffer).bytes, data);
    EXPECT_EQ(buffer.pos(), data.size());

    // A buffer that was never opened cannot be read, and that must surface as EReadError.
    QBuffer closed;
    EXPECT_THROW(TStringUtils::ReadByteFromStream(&closed), EReadError);

    // A device that gives fewer bytes than its size promises is an error,
    // never a shortened text.
    class TShortDevice : public QBuffer
    {
    public:
        using QBuffer::QBuffer;
        // Claims ten bytes more than the buffer holds, so a read of size() bytes always comes up
        // short.
        qint64 size() const override { return QBuffer::size() + 10; }
    };
    QByteArray four = Hex("41 42 43 44");
    TShortDevice shortDevice(&four);
    ASSERT_TRUE(shortDevice.open(QIODevice::ReadOnly));
    EXPECT_THROW(TStringUtils::ReadByteFromStream(&shortDevice), EReadError);
    EXPECT_THROW(TStringUtils::StreamToRawByteString(&shortDevice), EReadError);
}

TEST(ConvDetect, LoadFromFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(u"sjis.txt"_qs);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Hex("82 A0 00 41"));
    file.close();

    // Without a code page, LoadFromFile returns the raw bytes, the 00 included, tagged with code
    // page 0; with 932 it decodes them, and the NUL stays a character in the middle of the text.
    const RawByteString bytes = TStringUtils::LoadFromFile(path);
    EXPECT_EQ(bytes.bytes, Hex("82 A0 00 41"));
    EXPECT_EQ(bytes.codePage, 0);
    EXPECT_EQ(Show(TStringUtils::LoadFromFile(path, 932)), Show(QString::fromUcs4(U"\u3042\u0000A", 3)));

    EXPECT_THROW(TStringUtils::LoadFromFile(dir.filePath(u"missing.txt"_qs)), EFOpenError);
    EXPECT_THROW(TStringUtils::LoadFromFile(dir.filePath(u"missing.txt"_qs), 932), EFOpenError);
}

TEST(ConvDetect, AnsiToAnsi)
{
    struct Case
    {
        const char *bytes;
        unsigned short from, to;
        const char *expected;
    };
    // The cases cover both directions between 932 and the EUC-JP pages, ISO-2022-JP as a source
    // and as a target with its escapes, and 1200, which is written low byte first, as the result
    // 42 30 shows.
    const Case cases[] = {
        {"A1 C1 FF", 20932, 51932, "A1 C1 FF"}, // both are 51932: unchanged, even when broken
        {"82 A0", 932, 932, "82 A0"},
        {"81 60 81 5C 81 7C 81 61", 932, 20932,
         "A1 C1 A1 BD A1 DD A1 C2"}, // wave dash and friends keep their JIS codes
        {"A1 C1 A1 BD A1 DD A1 C2", 51932, 932, "81 60 81 5C 81 7C 81 61"},
        {"1B 24 42 21 41 1B 28 42", 50220, 932, "81 60"},
        {"1B 24 42 21 41 1B 28 42", 50220, 65001, "EF BD 9E"}, // by way of 932
        {"1B 24 42 21 41 1B 28 42", 50220, 4711, "81 60"},     // second step impossible: the 932 text
        {"82 A0", 932, 4711, "82 A0"},                         // impossible: unchanged
        {"A4 A2", 20932, 50220, "1B 24 42 24 22 1B 28 42"},
        {"E3 81 82", 65001, 1200, "42 30"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TStringUtils::AnsiToAnsi(RawByteString(Hex(c.bytes)), c.from, c.to).bytes.toHex(' '),
                  Hex(c.expected).toHex(' '))
            << c.bytes << " " << c.from << " -> " << c.to;
}

TEST(ConvDetect, UrlDecode)
{
    struct Case
    {
        const char *input;
        QByteArray expected;
    };
    // A plus becomes a space, %41 becomes one byte, and a doubled percent becomes one literal
    // percent.
    const Case cases[] = {
        {"a+b%41%%c", "a bA%c"}, {"%e3%81%82", "\xE3\x81\x82"}, {"", ""}, {"%%", "%"}, {"100%%", "100%"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TStringUtils::UrlDecode(RawByteString(QByteArray(c.input))).bytes, c.expected) << c.input;
    // a 00 ends the input, also before a broken escape
    EXPECT_EQ(TStringUtils::UrlDecode(RawByteString(Hex("41 00 25"))).bytes, QByteArray("A"));

    // The QString overload first encodes the text in the given code page, so the same あ gives
    // different bytes for 932 and 65001; a null text gives empty bytes.
    EXPECT_EQ(TStringUtils::UrlDecode(u"%41+あ"_qs, 932).bytes, QByteArray("A \x82\xA0"));
    EXPECT_EQ(TStringUtils::UrlDecode(u"%41+あ"_qs, 65001).bytes, QByteArray("A \xE3\x81\x82"));
    EXPECT_TRUE(TStringUtils::UrlDecode(QString(), 932).IsEmpty());
}

TEST(ConvDetect, UrlDecodeErrors)
{
    struct Case
    {
        const char *input;
        QString message;
        bool conversionError;
    };
    // A percent with fewer than two characters after it raises a plain Exception, while two
    // characters that are not hex digits raise EConvertError. Both messages name the 1-based
    // position of the percent, for example 3 in ab%-1. EConvertError is tried first so that the
    // two kinds can be told apart.
    const Case cases[] = {
        {"abc%", u"URL 形式 (%XX) でエンコードされた文字列 (位置 4) をデコードする際にエラーが発生しました"_qs, false},
        {"abc%4", u"URL 形式 (%XX) でエンコードされた文字列 (位置 4) をデコードする際にエラーが発生しました"_qs, false},
        {"%4G", u"位置 1 にある URL エンコードされた文字 (%4G) は無効です"_qs, true},
        {"ab%-1", u"位置 3 にある URL エンコードされた文字 (%-1) は無効です"_qs, true},
    };
    for (const Case &c : cases) {
        try {
            TStringUtils::UrlDecode(RawByteString(QByteArray(c.input)));
            ADD_FAILURE() << c.input << ": no error";
        } catch (const EConvertError &e) {
            EXPECT_TRUE(c.conversionError) << c.input;
            EXPECT_EQ(e.Message(), c.message);
        } catch (const Exception &e) {
            EXPECT_FALSE(c.conversionError) << c.input;
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}
