// The free conversion functions: UTF-16 and UTF-32, raw one-byte form,
// the mapping fixes on their own, and the plain code-page converters.

#include "utility/charset/MECSUtils.h"

#include "support/TestSupport.h"
#include "utility/charset/CodePagesTestText.h"

#include <gtest/gtest.h>

using CodePagesTestText::Show;
using CodePagesTestText::Units;
using TestSupport::Hex;

TEST(MecsUtf32, FromUtf16)
{
    struct Case
    {
        QString text;
        UCS4String expected;
    };
    // UTF16ToUTF32 ends a non-empty result with a 0 terminator and drops every surrogate that has
    // no partner in the right order. U+0000 inside the text is kept as a character. D842 DF9F is
    // combined into 0x20B9F.
    const Case cases[] = {
        {QString(), {}},
        {Units({0xD842, 0xDF9F}), {0x20B9F, 0}},
        {Units({0xDE00}), {0}},           // lone low surrogate
        {Units({0xD842}), {0}},           // lone high surrogate at the end
        {Units({0xD842, 'A'}), {'A', 0}}, // high surrogate without a low one
        {Units({0xDBFF, 0xDFFF}), {0x10FFFF, 0}},
        {Units({'A', 0, 'B'}), {'A', 0, 'B', 0}}, // U+0000 is a character
        {Units({0xDF9F, 0xD842}), {0}},           // wrong order
    };
    for (const Case &c : cases)
        EXPECT_EQ(UTF16ToUTF32(c.text), c.expected) << Show(c.text);
}

TEST(MecsUtf32, ToUtf16)
{
    struct Case
    {
        UCS4String points;
        QString expected;
    };
    // UTF32ToUTF16 stops at the first 0 element, or converts every element when there is none.
    // 0x10FFFF becomes the last surrogate pair, and 0x110000, outside Unicode, becomes U+FFFD.
    const Case cases[] = {
        {{}, QString()},
        {{0x41, 0x42}, u"AB"_qs}, // no terminator: every element is converted
        {{0x41, 0x42, 0}, u"AB"_qs},
        {{0, 0x41}, QString()}, // a first element 0 is the empty text
        {{0x41, 0, 0x42, 0}, Units({'A', 0, 'B'})},
        {{0x20B9F, 0}, Units({0xD842, 0xDF9F})},
        {{0x10FFFF, 0}, Units({0xDBFF, 0xDFFF})},
        {{0x110000, 0}, Units({0xFFFD})},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Show(UTF32ToUTF16(c.points)), Show(c.expected));
}

TEST(MecsRaw, StretchAndShrink)
{
    // Stretching widens each byte into a unit of the same value, and shrinking keeps only the low
    // byte of each unit, so U+3042 becomes 42.
    EXPECT_EQ(Show(MecsStretchElement(RawByteString(Hex("FF 00 41")))), Show(Units({0xFF, 0, 'A'})));
    EXPECT_EQ(MecsShrinkElement(Units({0x3042, 0, 0x00E9})).bytes, Hex("42 00 E9"));
    EXPECT_TRUE(MecsStretchElement(RawByteString()).isEmpty());
}

TEST(MecsMappingFix, EachFixOnItsOwn)
{
    struct Case
    {
        QString (*fix)(const QString &);
        QString input;
        QString expected;
    };
    // Each fix maps listed characters one by one in a single pass. Apart from the cut-off-text
    // rows, MecsMappingFix_CP932ToUnicode hands its input back unchanged. The two JIS X 0213 and
    // JIS X 0208 fixes exchange the listed ideographs in opposite directions, and leave U+5265 and
    // U+525D as they are where those are already the target form.
    const Case cases[] = {
        // one pass: U+2014 becomes U+2015 and is not looked up again
        {MecsMappingFix_JISX0208ToUnicode,
         Units({0xA2, 0xA3, 0xAC, 0x2014, 0x2016, 0x203E, 0x2212, 0x301C, 'A', 0xD800}),
         Units({0xFFE0, 0xFFE1, 0xFFE2, 0x2015, 0x2225, 0xFFE3, 0xFF0D, 0xFF5E, 'A', 0xD800})},
        {MecsMappingFix_CP932ToUnicode, Units({0x2014, 0x301C, 0xD800}), Units({0x2014, 0x301C, 0xD800})},
        {MecsMappingFix_UnicodeToCP932,
         Units({0x2011, 0x2012, 0x2013, 0x2014, 0x203E, 0x2212, 0xFE58, 0xFE63, 0x301C, 0x525D}),
         Units({'-', '-', '-', 0x2015, 0xFFE3, 0xFF0D, 0xFF0D, 0xFF0D, 0x301C, 0x5265})},
        {MecsMappingFix_UnicodeToJISX0208,
         Units({0x2011, 0x2014, 0x203E, 0x2225, 0xFE58, 0xFF0D, 0xFF5E, 0xFFE0, 0xFFE1, 0xFFE2, 0xFFE3, 0x9830}),
         Units({'-', 0x2015, 0xFFE3, 0x2016, 0x2212, 0x2212, 0x301C, 0xA2, 0xA3, 0xAC, 0xFFE3, 0x982C})},
        {MecsMappingFix_JISX0213ToJISX0208, QString::fromUcs4(U"\U00020B9F\u525D\u5861\u9830\u5265"),
         QString::fromUcs4(U"\u53F1\u5265\u586B\u982C\u5265")},
        {MecsMappingFix_JISX0208ToJISX0213, QString::fromUcs4(U"\u53F1\u5265\u586B\u982C\u525D"),
         QString::fromUcs4(U"\U00020B9F\u525D\u5861\u9830\u525D")},
        // the way through code points drops unpaired surrogates ...
        {MecsMappingFix_UnicodeToCP932, Units({'A', 0xD800, 'B', 0xDC00}), u"AB"_qs},
        // ... but never cuts the text at a U+0000, also not at the start
        {MecsMappingFix_UnicodeToCP932, Units({0, 'A', 0, 0x2014}), Units({0, 'A', 0, 0x2015})},
        {MecsMappingFix_JISX0213ToJISX0208, Units({0}), Units({0})},
        {MecsMappingFix_UnicodeToJISX0208, QString(), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Show(c.fix(c.input)), Show(c.expected)) << Show(c.input);
}

TEST(MecsConvert, CodePageZeroAndRecordedCodePage)
{
    // An empty string reports 932 even when another page is recorded; a non-empty one reports the
    // page it carries.
    EXPECT_EQ(MecsGetCodePage(RawByteString()), 932u);
    EXPECT_EQ(MecsGetCodePage(RawByteString(Hex("41"), 65001)), 65001u);
    EXPECT_EQ(MecsGetCodePage(RawByteString(QByteArray(), 65001)), 932u);
    // Code page 0 reads the recorded one, else 932.
    EXPECT_EQ(Show(AnsiToUTF16(RawByteString(Hex("E3 81 82"), 65001), 0)), Show(Units({0x3042})));
    // No recorded page falls back to 932, where 82 A0 is U+3042.
    EXPECT_EQ(Show(AnsiToUTF16(RawByteString(Hex("82 A0")), 0)), Show(Units({0x3042})));
    EXPECT_EQ(UTF16ToAnsi(Units({0x3042}), 0).bytes, Hex("82 A0"));
}

TEST(MecsConvert, Utf8HasNoFixAndNoMarkHandling)
{
    // The leading EF BB BF stays as U+FEFF, and U+2014, U+301C and U+2212 come through untouched,
    // unlike in the mapping fixes above.
    EXPECT_EQ(Show(UTF8ToUTF16(RawByteString(Hex("EF BB BF E2 80 94 E3 80 9C E2 88 92")))),
              Show(Units({0xFEFF, 0x2014, 0x301C, 0x2212})));
    const RawByteString utf8 = UTF16ToUTF8(Units({0x2014, 0, 0xD842, 0xDF9F}));
    // U+0000 is written as a 00 byte and the surrogate pair is joined into one four-byte sequence.
    EXPECT_EQ(utf8.bytes, Hex("E2 80 94 00 F0 A0 AE 9F"));
    EXPECT_EQ(utf8.codePage, 65001);
}

TEST(MecsConvert, ReportedConversions)
{
    QString text;
    EXPECT_TRUE(ConvertMultiByteToUnicode(932, RawByteString(Hex("82 A0 41")), text));
    EXPECT_EQ(Show(text), Show(Units({0x3042, 'A'})));
    // An unknown page makes the conversion report false and clears the output, which still held
    // the text from the call before.
    EXPECT_FALSE(ConvertMultiByteToUnicode(4711, RawByteString(Hex("41")), text));
    EXPECT_TRUE(text.isEmpty());

    RawByteString bytes;
    EXPECT_TRUE(ConvertUnicodeToMultiByte(20932, Units({0x3042}), bytes));
    EXPECT_EQ(bytes.bytes, Hex("A4 A2"));
    EXPECT_FALSE(ConvertUnicodeToMultiByte(4711, Units({0x3042}), bytes));
    // A failed encoding clears the byte string the same way.
    EXPECT_TRUE(bytes.IsEmpty());
}

TEST(MecsConvert, OtherCodePagesByTheirWindowsNumbers)
{
    struct Case
    {
        std::uint32_t codePage;
        const char *bytes;
        QString text;
    };
    // Each row is read with its page and, where possible, written back to the same bytes. 12000
    // and 12001 are four-byte units in opposite byte orders.
    const Case cases[] = {
        {1252, "80 E9", Units({0x20AC, 0xE9})},
        {28591, "E9", Units({0xE9})},
        {1251, "C0", Units({0x0410})},
        {949, "B0 A1", Units({0xAC00})},
        {936, "C4 E3", Units({0x4F60})},
        {950, "A4 A4", Units({0x4E2D})},
        {20127, "41", u"A"_qs},
        {12000, "9F 0B 02 00", Units({0xD842, 0xDF9F})},
        {12001, "00 02 0B 9F", Units({0xD842, 0xDF9F})},
        {50220, "1B 24 42 24 22 1B 28 42", Units({0x3042})},
        {50221, "1B 28 49 31 1B 28 42", Units({0xFF71})},
        {50222, "0E 31 0F", Units({0xFF71})},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Show(AnsiToUTF16(RawByteString(Hex(c.bytes)), c.codePage)), Show(c.text)) << c.codePage;
        // 50221 and 50222 read half-width katakana but write them full-width
        if (c.codePage != 50221 && c.codePage != 50222) {
            // Compared as hex text, so a failure shows the bytes themselves.
            EXPECT_EQ(UTF16ToAnsi(c.text, c.codePage).bytes.toHex(' '), Hex(c.bytes).toHex(' ')) << c.codePage;
        }
    }
}

TEST(MecsUtf8Software, ToUtf32)
{
    struct Case
    {
        const char *bytes;
        UCS4String expected;
    };
    // The software decoder skips a lead byte whose sequence would run past the end and skips stray
    // continuation bytes. It does not check the bytes that follow a lead: C3 41 gives (0x03 << 6)
    // | (0x41 & 0x3F) = 0xC1. Six-byte forms still decode: FC 84 80 80 80 80 gives 4 << 24 =
    // 0x4000000.
    const Case cases[] = {
        {"", {}},
        {"C3 A9", {0xE9, 0}},
        {"C3", {0}},          // the sequence does not fit: lead skipped
        {"80 41", {0x41, 0}}, // stray continuation byte skipped
        {"E3 81 82 41", {0x3042, 0x41, 0}},
        {"F0 A0 AE 9F", {0x20B9F, 0}},
        {"E3 81", {0}},       // E3 does not fit; 81 is then a stray byte
        {"C3 41", {0xC1, 0}}, // the following byte is taken without a check
        {"FE FF 00", {0x7E, 0x7F, 0, 0}},
        {"FC 84 80 80 80 80", {0x4000000, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UTF8ToUTF32(RawByteString(Hex(c.bytes))), c.expected) << c.bytes;
}

TEST(MecsUtf8Software, FromUtf32AndCodePoints)
{
    struct Case
    {
        UCS4String points;
        const char *bytes;
    };
    // The encoder always drops the last element as the terminator, whatever its value, so {0x41}
    // gives no bytes and {0, 0} gives one 00. Values up to 0x7FFFFFFF are written in the old five-
    // and six-byte forms.
    const Case cases[] = {
        {{}, ""},
        {{0xE9, 0}, "C3 A9"},
        {{0x41}, ""}, // the last element is the terminator, whatever it is
        {{0x41, 0x7FF, 0x800, 0xFFFF, 0x10000, 0}, "41 DF BF E0 A0 80 EF BF BF F0 90 80 80"},
        {{0x1FFFFF, 0x200000, 0x3FFFFFF, 0x4000000, 0x7FFFFFFF, 0},
         "F7 BF BF BF F8 88 80 80 80 FB BF BF BF BF FC 84 80 80 80 80 FD BF BF BF BF BF"},
        {{0, 0}, "00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UTF32ToUTF8(c.points).bytes.toHex(' '), Hex(c.bytes).toHex(' '));

    EXPECT_EQ(CodePointToUTF8(0).bytes, Hex("00"));
    // Code point 0 gives a 00 byte in UTF-8 but an empty string in UTF-16.
    EXPECT_TRUE(CodePointToUTF16(0).isEmpty());
    EXPECT_EQ(Show(CodePointToUTF16(0x20B9F)), Show(Units({0xD842, 0xDF9F})));
    EXPECT_EQ(CodePointToUTF8(0x3042).bytes, Hex("E3 81 82"));
}

TEST(MecsConvert, ThroughUtf16)
{
    // The UTF-32 result ends in a 0 terminator, like UTF16ToUTF32.
    EXPECT_EQ(AnsiToUTF32(RawByteString(Hex("82 A0 41")), 932), (UCS4String{0x3042, 0x41, 0}));
    EXPECT_EQ(AnsiToUTF32(RawByteString(Hex("E3 81 82"), 65001), 0), (UCS4String{0x3042, 0}));
    EXPECT_EQ(UTF32ToAnsi(UCS4String{0x3042, 0}, 0).bytes, Hex("82 A0"));
    EXPECT_EQ(UTF32ToAnsi(UCS4String{0x3042, 0}, 20932).bytes, Hex("A4 A2"));

    EXPECT_EQ(AnsiToUTF8(RawByteString(Hex("82 A0")), 0).bytes, Hex("E3 81 82"));
    EXPECT_EQ(AnsiToUTF8(RawByteString(Hex("A4 A2")), 20932).bytes, Hex("E3 81 82"));
    // With 65001 the bytes are returned as they are, without checking that they are UTF-8.
    EXPECT_EQ(AnsiToUTF8(RawByteString(Hex("FF FE")), 65001).bytes, Hex("FF FE")); // unchanged, unchecked
    EXPECT_EQ(UTF8ToAnsi(RawByteString(Hex("E3 81 82")), 0).bytes, Hex("82 A0"));
    EXPECT_EQ(UTF8ToAnsi(RawByteString(Hex("E3 81 82")), 65001).bytes, Hex("E3 81 82"));
}

TEST(MecsBytes, TerminatedArrays)
{
    // A byte string gains one terminating 00. A wide string is written as low byte first with two
    // terminating 00 bytes, so U+3042 becomes 42 30.
    EXPECT_EQ(MecsBytesOf(RawByteString(Hex("41 42"))), Hex("41 42 00"));
    EXPECT_EQ(MecsAnsiBytesOf(RawByteString()), Hex("00"));
    EXPECT_EQ(MecsBytesOf(Units({'A', 0x3042})), Hex("41 00 42 30 00 00"));
    EXPECT_EQ(MecsWideBytesOf(QString()), Hex("00 00"));

    RawByteString raw(Hex("99"), 65001);
    // The raw reader stops at the first 00 byte and sets the code page to 0, replacing the 65001
    // that was there.
    MecsStringOf(Hex("41 00 42"), raw);
    EXPECT_EQ(raw.bytes, Hex("41"));
    EXPECT_EQ(raw.codePage, 0);
    EXPECT_EQ(MecsAnsiStringOf(Hex("41 42")).bytes, Hex("41 42"));
    EXPECT_TRUE(MecsAnsiStringOf(TBytes()).IsEmpty());

    QString text = u"old"_qs;
    // Reading stops at the 00 00 unit, so the 43 00 after it is dropped and the old text is
    // replaced.
    MecsStringOf(Hex("41 00 42 30 00 00 43 00"), text);
    EXPECT_EQ(Show(text), Show(Units({'A', 0x3042})));
    EXPECT_EQ(Show(MecsWideStringOf(Hex("41 00 42"))), Show(u"A"_qs)); // odd last byte ignored
    EXPECT_TRUE(MecsWideStringOf(TBytes()).isEmpty());

    // TrimNullTerm removes every trailing zero element but keeps zeros inside, and a string of
    // zeros only becomes empty.
    QString s = Units({'A', 0, 'B', 0, 0});
    TrimNullTerm(s);
    EXPECT_EQ(Show(s), Show(Units({'A', 0, 'B'})));
    UCS4String a{0x41, 0, 0};
    TrimNullTerm(a);
    EXPECT_EQ(a, (UCS4String{0x41}));
    TBytes b = Hex("00 41 00 00");
    TrimNullTerm(b);
    EXPECT_EQ(b, Hex("00 41"));
    TBytes zeros = Hex("00 00");
    TrimNullTerm(zeros);
    EXPECT_TRUE(zeros.isEmpty());
}
