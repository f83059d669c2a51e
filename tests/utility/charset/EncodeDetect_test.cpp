/*
 * Checks EncodeDetect. CheckEncoding returns one index per encoding, or -1 when nothing fits, when
 * two candidates tie or when the best candidate rejects the data. The single detectors IsSJIS,
 * IsEUC, IsUTF8 and IsUTF7 each answer yes or no and add to a score passed by reference. IsJIS
 * looks for escape sequences, and BOMCheck and the TIgnoreEncodes set can switch detectors off.
 * Samples come either from hex bytes or from a known sentence converted through ICU by Encoded.
 */
#include "utility/charset/EncodeDetect.h"

#include "platform/Exceptions.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QString>

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

using namespace EncodeDetect;
using TestSupport::Hex;

namespace {

// Bytes of a text in the named ICU encoding, so samples come from known text.
QByteArray Encoded(const char *icuName, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    UErrorCode status = U_ZERO_ERROR;
    // A first call with no buffer and zero capacity only measures the output length.
    const int32_t needed = ucnv_convert(icuName, "UTF-8", nullptr, 0, utf8.constData(), utf8.size(), &status);
    // The measuring call leaves an overflow status, which would make the real call fail at once
    // unless it is reset.
    status = U_ZERO_ERROR;
    // Sized to the measured length exactly, since ucnv_convert writes no more than that.
    QByteArray out(needed, '\0');
    ucnv_convert(icuName, "UTF-8", out.data(), needed, utf8.constData(), utf8.size(), &status);
    // Only the second call's status is checked; a failure there still returns the sized array.
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    return out;
}

// Known Japanese text that each encoding in the second test renders differently.
const QString Review = QStringLiteral("商品が届きました。梱包も丁寧で、また利用したいと思います。");

} // namespace

TEST(EncodeDetect, CheckEncodingOfShortSamples)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        TIgnoreEncodes ignore;
        int expected;
    };
    // The case names pair each result with an encoding: 0 Shift_JIS, 1 EUC-JP, 2 ISO-2022-JP, 3
    // and 4 UTF-16 marks, 5 UTF-8 found by scoring, 6 the UTF-8 mark, 7 and 8 UTF-32 marks, 9
    // UTF-7. FF FE 00 00 gives 7 rather than 3, so the longer mark wins. Ignoring the mark leaves
    // the same bytes scored as UTF-8. Equal scores give -1 rather than a guess.
    const Case cases[] = {
        {"empty", QByteArray(), {}, -1},
        {"pure ASCII", QByteArray("Hello, world\r\n"), {}, -1},
        {"UTF-16LE BOM", Hex("FF FE"), {}, 3},
        {"UTF-16BE BOM", Hex("FE FF 00 41"), {}, 4},
        {"UTF-32LE BOM", Hex("FF FE 00 00"), {}, 7},
        {"UTF-32BE BOM", Hex("00 00 FE FF"), {}, 8},
        {"UTF-8 BOM", Hex("EF BB BF 41"), {}, 6},
        {"UTF-8 BOM ignored is scored", Hex("EF BB BF 41"), {ieBOM}, 5},
        {"only the first bytes of a BOM", Hex("EF BB"), {}, -1},
        {"ISO-2022-JP", Hex("1B 24 42 30 21 1B 28 42"), {}, 2},
        {"ISO-2022-JP ignored", Hex("1B 24 42 30 21 1B 28 42"), {ieJIS}, -1},
        {"hiragana in UTF-8", Hex("E3 81 82"), {}, 5},
        {"hiragana in Shift_JIS", Hex("82 A0"), {}, 0},
        {"hiragana in EUC-JP", Hex("A4 A2"), {}, 1},
        {"two UTF-8 hiragana tie with Shift_JIS", Hex("E3 81 82 E3 81 82"), {}, -1},
        {"Shift_JIS and EUC-JP tie", Hex("E0 A1"), {}, -1},
        {"half-width katakana for Shift_JIS", Hex("B0 A1"), {}, 1},
        {"UTF-7 shifted run", Hex("2B 41 43 45 2D"), {}, 9},
        {"UTF-7 ignored", Hex("2B 41 43 45 2D"), {ieUTF7}, -1},
        // EUC-JP scores best but stops at 80: nothing is found.
        {"best score rejected the data", Hex("A4 A2 A4 A2 80"), {}, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CheckEncoding(c.bytes, c.ignore), c.expected) << c.name;
}

TEST(EncodeDetect, RecognisesJapaneseTextInEachEncoding)
{
    struct Case
    {
        const char *icuName;
        int expected;
    };
    const Case cases[] = {
        {"ibm-943_P15A-2003", 0},
        {"EUC-JP", 1},
        {"ISO-2022-JP", 2},
        {"UTF-8", 5},
    };
    for (const Case &c : cases) {
        const QByteArray bytes = Encoded(c.icuName, Review);
        // Stops the loop if ICU produced no bytes for that name, since an empty sample would just
        // give -1.
        ASSERT_FALSE(bytes.isEmpty()) << c.icuName;
        EXPECT_EQ(CheckEncoding(bytes), c.expected) << c.icuName;
    }
}

TEST(EncodeDetect, BrokenUtf8AtTheEnd)
{
    // The added character takes three UTF-8 bytes: dropping two leaves only its lead byte, and
    // dropping one leaves the lead with one continuation byte.
    const QByteArray utf8 = Review.toUtf8() + QStringLiteral("円").toUtf8();
    const QByteArray leadOnly = utf8.left(utf8.size() - 2);
    const QByteArray cutAfterContinuation = utf8.left(utf8.size() - 1);

    // A lone lead at the very end is let pass, unscored.
    std::int32_t whole = 0, lead = 0, cut = 0;
    EXPECT_TRUE(IsUTF8(utf8, whole));
    EXPECT_TRUE(IsUTF8(leadOnly, lead));
    // The whole text scores three more because the score counts the bytes of complete multi-byte
    // sequences, and the lone lead adds nothing.
    EXPECT_EQ(lead, whole - 3);
    EXPECT_EQ(CheckEncoding(leadOnly), 5);

    // A sequence cut after a continuation byte is not UTF-8.
    EXPECT_FALSE(IsUTF8(cutAfterContinuation, cut));
    // Once IsUTF8 says no, CheckEncoding can no longer pick UTF-8.
    EXPECT_NE(CheckEncoding(cutAfterContinuation), 5);
}

TEST(EncodeDetect, ScoresEachDetectorAsItWalks)
{
    using Detector = bool (*)(QByteArrayView, std::int32_t &, TIgnoreEncodes);
    struct Case
    {
        const char *name;
        Detector detect;
        QByteArray bytes;
        bool yes;
        std::int32_t score;
    };
    // The score is added as the detector walks and is kept when it later says no. "82 A0 82 20"
    // stops on the bad trail byte but keeps the 2 of the first pair. A lead byte or a three-byte
    // EUC sequence cut off at the end is let pass. Complete UTF-8 sequences score their full byte
    // count, 2 + 3 + 4 = 9, while ASCII adds nothing.
    const Case cases[] = {
        {"SJIS pair", IsSJIS, Hex("82 A0"), true, 2},
        {"SJIS bad trail", IsSJIS, Hex("82 A0 82 20"), false, 2},
        {"SJIS lead at the end", IsSJIS, Hex("82 A0 82"), true, 2},
        {"SJIS byte FD", IsSJIS, Hex("FD"), false, 0},
        {"EUC three-byte", IsEUC, Hex("8F A1 A1"), true, 3},
        {"EUC half-width kana", IsEUC, Hex("8E B1"), true, 2},
        {"EUC bad half-width kana", IsEUC, Hex("8E E0"), false, 0},
        {"EUC three-byte cut short", IsEUC, Hex("8F A1"), true, 0},
        {"UTF-8 two to four bytes", IsUTF8, Hex("C3 A9 E3 81 82 F0 9F 98 80"), true, 9},
        {"UTF-8 lone lead at the end", IsUTF8, Hex("E3 81 82 E3"), true, 3},
        {"UTF-8 cut after a continuation", IsUTF8, Hex("E3 81 82 E3 81"), false, 3},
        {"UTF-8 stray continuation", IsUTF8, Hex("41 80"), false, 0},
        {"UTF-8 byte F8", IsUTF8, Hex("F8 80 80 80 80"), false, 0},
        {"UTF-7 plain text", IsUTF7, QByteArray("Hi there-"), true, 0},
        {"UTF-7 run of a non-Base64 byte", IsUTF7, QByteArray("+AB."), false, 6},
        {"UTF-7 forbidden byte", IsUTF7, QByteArray("a@b"), false, 0},
    };
    for (const Case &c : cases) {
        // Reset for each row, because the detectors add to the score instead of setting it.
        std::int32_t score = 0;
        EXPECT_EQ(c.detect(c.bytes, score, {}), c.yes) << c.name;
        EXPECT_EQ(score, c.score) << c.name;
    }
}

TEST(EncodeDetect, IgnoredDetectorAnswersNoWithoutScore)
{
    // One score is shared by all four calls and must stay 0, so an ignored detector neither walks
    // nor scores.
    std::int32_t score = 0;
    EXPECT_FALSE(IsSJIS(Hex("82 A0"), score, {ieSJIS}));
    EXPECT_FALSE(IsEUC(Hex("A4 A2"), score, {ieEUC}));
    EXPECT_FALSE(IsUTF8(Hex("E3 81 82"), score, {ieUTF8}));
    EXPECT_FALSE(IsUTF7(QByteArray("+AB-"), score, {ieUTF7}));
    EXPECT_EQ(score, 0);
    // Even a full UTF-8 mark is not reported once ieBOM is ignored.
    EXPECT_EQ(BOMCheck(Hex("EF BB BF"), {ieBOM}), btNone);
}

TEST(EncodeDetect, JisNeedsAWholeEscapeBeforeAnyHighByte)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        bool expected;
    };
    // An escape must be complete, and any byte at or above 0x80 before the first escape rejects
    // the data. After a whole escape the answer is yes without looking further.
    const Case cases[] = {
        {"ESC ( J", Hex("41 1B 28 4A"), true},
        {"ESC $ ( D", Hex("1B 24 28 44"), true},
        {"ESC & @ ESC $ B", Hex("1B 26 40 1B 24 42"), true},
        {"escape cut off", Hex("41 1B 24"), false},
        {"high byte before the escape", Hex("A4 1B 24 42"), false},
        {"high byte after the escape is not looked at", Hex("1B 24 42 A4"), true},
        {"plain ASCII", QByteArray("abc"), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsJIS(c.bytes), c.expected) << c.name;
}

TEST(EncodeDetect, StreamFormReadsTheRequestedCountFromTheStart)
{
    // EUC-JP alone in the first two bytes, Shift_JIS as a whole.
    QByteArray data = Hex("A4 A2 82 A0 82 A0");
    QBuffer buffer(&data);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    // The position is moved away from 0 on purpose; the next check shows the stream form reads
    // from the start anyway.
    buffer.seek(3);

    // Two bytes: the EUC-JP pair only.
    EXPECT_EQ(CheckEncoding(&buffer, 2), 1);
    // The position is left just after the bytes read.
    EXPECT_EQ(buffer.pos(), 2);

    // 0 and a count beyond the end both read the whole stream.
    EXPECT_EQ(CheckEncoding(&buffer, 0), 0);
    EXPECT_EQ(buffer.pos(), data.size());
    EXPECT_EQ(CheckEncoding(&buffer, 1000), 0);
    EXPECT_EQ(buffer.pos(), data.size());
}

TEST(EncodeDetect, StreamFormOfAnEmptyStreamFindsNothing)
{
    QByteArray data;
    QBuffer buffer(&data);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    EXPECT_EQ(CheckEncoding(&buffer, 10), -1);
    // A null device is answered with -1 like an empty stream, not with an error.
    EXPECT_EQ(CheckEncoding(static_cast<QIODevice *>(nullptr), 10), -1);
}

TEST(EncodeDetect, StreamFormPassesOnAReadError)
{
    QByteArray data("abc");
    QBuffer buffer(&data);
    // Opened write-only, so reading fails, and CheckEncoding raises EStreamError instead of
    // returning -1.
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    EXPECT_THROW(CheckEncoding(&buffer, 3), EStreamError);
}

TEST(EncodeDetect, IgnoredSetIsOneBitPerMember)
{
    const TIgnoreEncodes set{ieEUC, ieUTF7};
    // Each member takes its own bit, so two members give two bits. FromBits keeps only the six
    // member bits, so 0xFF comes back as 0x3F.
    EXPECT_EQ(set.Bits(), 0x22);
    EXPECT_TRUE(set.Contains(ieUTF7));
    EXPECT_FALSE(set.Contains(ieBOM));
    EXPECT_EQ(TIgnoreEncodes::FromBits(0xFF).Bits(), 0x3F);
    EXPECT_TRUE(TIgnoreEncodes::FromBits(0x10).Contains(ieBOM));
}
