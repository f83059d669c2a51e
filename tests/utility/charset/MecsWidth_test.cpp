// East Asian widths of code points, texts and byte strings, and the locale
// mapping of text between widths, kana and case.

#include "utility/charset/MECSUtils.h"

#include "utility/charset/CodePagesTestText.h"

#include <gtest/gtest.h>

using CodePagesTestText::Show;
using CodePagesTestText::Units;

// MecsEastAsianWidth classes a code point. Controls and values past 10FFFF, including FFFFFFFF,
// are neutral. Private-use E000-F8FF is ambiguous. Code points missing from the table, such as
// 9FC4, 1F600 and AC00 - 1, come out neutral, even beside wide neighbours. The planes from 20000
// through 3FFFD are wide.
TEST(MecsWidth, EastAsianWidthOfCodePoints)
{
    struct Case
    {
        std::uint32_t codePoint;
        TEastAsianWidth expected;
    };
    const Case cases[] = {
        {0x0000, eawNeutral},     {0x001F, eawNeutral},    {0x007F, eawNeutral},    {0x00A0, eawNeutral},
        {0x0020, eawNarrow},      {0x0041, eawNarrow},     {0x007E, eawNarrow},     {0x00A1, eawAmbiguous},
        {0x00A7, eawAmbiguous},   {0x1100, eawWide},       {0x1159, eawWide},       {0x3000, eawFullwidth},
        {0x3042, eawWide},        {0x9FBC, eawWide},       {0x9FC3, eawWide},       {0x9FC4, eawNeutral},
        {0xAC00, eawWide},        {0xD7A3, eawWide},       {0xE000, eawAmbiguous},  {0xF8FF, eawAmbiguous},
        {0xFF01, eawFullwidth},   {0xFF21, eawFullwidth},  {0xFF60, eawFullwidth},  {0xFF61, eawHalfwidth},
        {0xFF71, eawHalfwidth},   {0xFFBE, eawHalfwidth},  {0xFFFD, eawAmbiguous},  {0x1F600, eawNeutral},
        {0x20000, eawWide},       {0x20B9F, eawWide},      {0x2FFFD, eawWide},      {0x30000, eawWide},
        {0x3FFFD, eawWide},       {0xE0100, eawAmbiguous}, {0xE01EF, eawAmbiguous}, {0xF0000, eawNeutral},
        {0x10FFFD, eawNeutral},   {0x10FFFF, eawNeutral},  {0x110000, eawNeutral},  {0xFFFFFFFF, eawNeutral},
        {0x1160, eawNeutral},     // Hangul medial vowel: no width of its own
        {0x2E80, eawWide},        // CJK radical
        {0xAC00 - 1, eawNeutral}, // unassigned before the Hangul syllables
    };
    for (const Case &c : cases)
        EXPECT_EQ(MecsEastAsianWidth(c.codePoint), c.expected) << std::hex << "U+" << c.codePoint;
}

// Wide and fullwidth always count as full width, and halfwidth, narrow and neutral never do.
// Ambiguous counts only when the flag is true. The flag defaults to true, as the third check
// shows.
TEST(MecsWidth, FullWidthOfCodePointFollowsTheAmbiguityFlag)
{
    struct Case
    {
        std::uint32_t codePoint;
        bool narrowAmbiguous;
        bool wideAmbiguous;
    };
    const Case cases[] = {
        {0x00A7, false, true},   // ambiguous
        {0x3042, true, true},    // wide
        {0xFF21, true, true},    // fullwidth
        {0xFF71, false, false},  // halfwidth
        {0x0041, false, false},  // narrow
        {0x1F600, false, false}, // neutral (assigned after 5.1)
    };
    for (const Case &c : cases) {
        EXPECT_EQ(MecsIsFullWidth(c.codePoint, false), c.narrowAmbiguous) << std::hex << c.codePoint;
        EXPECT_EQ(MecsIsFullWidth(c.codePoint, true), c.wideAmbiguous) << std::hex << c.codePoint;
        // Our users' systems are Japanese: ambiguous counts as full width.
        EXPECT_EQ(MecsIsFullWidth(c.codePoint), c.wideAmbiguous) << std::hex << c.codePoint;
    }
}

// The index is 1-based and counts code points: 1 is 'a', 2 the pair, 3 is 00A7 (ambiguous) and 4
// is FF71 (halfwidth). Index 2 is full width even with the flag false, because U+20B9F is wide.
// Indexes 5 and -1 do not exist and give false, as does an empty text.
TEST(MecsWidth, FullWidthOfTextCountsCodePoints)
{
    const QString text = Units({'a', 0xD842, 0xDF9F, 0x00A7, 0xFF71});
    struct Case
    {
        int index;
        bool ambiguousIsFull;
        bool expected;
    };
    const Case cases[] = {
        {0, true, false},  {1, true, false}, {2, false, true}, // the surrogate pair is code point 2
        {3, false, false}, {3, true, true},  {4, true, false}, {5, true, false}, {-1, true, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MecsIsFullWidth(text, c.index, c.ambiguousIsFull), c.expected) << c.index;
    EXPECT_TRUE(MecsIsFullWidth(text, 3));
    EXPECT_FALSE(MecsIsFullWidth(QString(), 1, true));
}

// The index counts characters of the string's code page: 1 is 82 A0, 2 is 41 and 3 is B1. 4, 5 and
// 0 give false. Code page 0, 932 and the defaults all give the same results. The flag does not
// change them.
TEST(MecsWidth, FullWidthOfByteStringCountsCharactersOfItsCodePage)
{
    // 82 A0 is hiragana A in 932, 41 a Latin letter, B1 a half-width katakana.
    const RawByteString sjis(QByteArray("\x82\xA0\x41\xB1", 4), 932);
    struct Case
    {
        int index;
        bool expected;
    };
    const Case cases[] = {{1, true}, {2, false}, {3, false}, {4, false}, {5, false}, {0, false}};
    for (const Case &c : cases) {
        EXPECT_EQ(MecsIsFullWidth(sjis, c.index, false, 0), c.expected) << c.index;
        EXPECT_EQ(MecsIsFullWidth(sjis, c.index, true, 932), c.expected) << c.index;
        EXPECT_EQ(MecsIsFullWidth(sjis, c.index), c.expected) << c.index;
    }
    // The same bytes in a one-byte code page are four narrow characters.
    EXPECT_FALSE(MecsIsFullWidth(sjis, 1, true, 1252));

    // UTF-8 is judged by code point, so the ambiguity flag counts there.
    const RawByteString utf8(QByteArray("a\xC2\xA7\xE3\x81\x82"), 65001);
    // UTF-8 characters: 1 is 'a', 2 is the two-byte character (ambiguous, so it needs the flag), 3
    // is U+3042 (wide), and 4 does not exist.
    EXPECT_FALSE(MecsIsFullWidth(utf8, 1, true, 0));
    EXPECT_FALSE(MecsIsFullWidth(utf8, 2, false, 0));
    EXPECT_TRUE(MecsIsFullWidth(utf8, 2, true, 0));
    EXPECT_TRUE(MecsIsFullWidth(utf8, 3, false, 0));
    EXPECT_FALSE(MecsIsFullWidth(utf8, 4, true, 0));
}

// Width adds 2 cells for each full-width code point and 1 for any other. For example, a(1) +
// 3042(2) + FF71(1) = 4. The pair is one wide code point, 2 cells. 00A7 adds 1 or 2 cells by the
// flag. U+0000 ends the text.
TEST(MecsWidth, StringWidthAddsCells)
{
    struct Case
    {
        QString text;
        bool ambiguousIsFull;
        int expected;
    };
    const Case cases[] = {
        {QString(), true, 0},
        {Units({'a', 0x3042, 0xFF71}), false, 4},
        {Units({0xD842, 0xDF9F}), false, 2}, // one wide character, not two
        {Units({0x00A7, 'b'}), false, 2},
        {Units({0x00A7, 'b'}), true, 3},
        {Units({0x3042, 0, 0x3042}), false, 2}, // the text ends at U+0000
    };
    for (const Case &c : cases)
        EXPECT_EQ(MecsStringWidth(c.text, c.ambiguousIsFull), c.expected) << Show(c.text);
}

// Half-width kana with a separate voiced mark, ｶﾞ, becomes one full-width ガ, and ガ splits back
// into two. A character with no counterpart, such as ヷ for LCMAP_HIRAGANA, is kept. Combined flags
// apply both mappings. Case mapping also reaches full-width Latin letters. ß is kept, so the
// length stays the same. LCMAP_BYTEREV swaps the two bytes of each unit: 0041 becomes 4100.
TEST(MecsWidth, StrConvMapsWidthKanaAndCase)
{
    struct Case
    {
        QString text;
        std::uint32_t flags;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral(u"ABC abc 123"), LCMAP_FULLWIDTH, QStringLiteral(u"ＡＢＣ　ａｂｃ　１２３")},
        {QStringLiteral(u"ＡＢＣ　ａｂｃ　１２３"), LCMAP_HALFWIDTH, QStringLiteral(u"ABC abc 123")},
        {QStringLiteral(u"ｶﾞｷﾞｱ"), LCMAP_FULLWIDTH, QStringLiteral(u"ガギア")},
        {QStringLiteral(u"ガキア"), LCMAP_HALFWIDTH, QStringLiteral(u"ｶﾞｷｱ")},
        {QStringLiteral(u"あいうゔゝ"), LCMAP_KATAKANA, QStringLiteral(u"アイウヴヽ")},
        {QStringLiteral(u"アイウヴヽヷ"), LCMAP_HIRAGANA, QStringLiteral(u"あいうゔゝヷ")},
        {QStringLiteral(u"あい"), LCMAP_KATAKANA | LCMAP_HALFWIDTH, QStringLiteral(u"ｱｲ")},
        {QStringLiteral(u"ｱｲ"), LCMAP_HIRAGANA | LCMAP_FULLWIDTH, QStringLiteral(u"あい")},
        {QStringLiteral(u"aBｃＤ"), LCMAP_UPPERCASE, QStringLiteral(u"ABＣＤ")},
        {QStringLiteral(u"aBｃＤ"), LCMAP_LOWERCASE | LCMAP_LINGUISTIC_CASING, QStringLiteral(u"abｃｄ")},
        {QStringLiteral(u"straße"), LCMAP_UPPERCASE, QStringLiteral(u"STRAßE")}, // length kept
        {Units({0x0041, 0x3042}), LCMAP_BYTEREV, Units({0x4100, 0x4230})},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MecsStrConv(c.text, c.flags, 0), c.expected) << Show(c.text) << " flags " << std::hex << c.flags;
}

// No flags, contradictory pairs, LCMAP_LINGUISTIC_CASING alone, LCMAP_SORTKEY and an unknown bit
// all give the text back unchanged rather than an empty string.
TEST(MecsWidth, StrConvWithRejectedFlagsReturnsTheTextUnchanged)
{
    const QString text = QStringLiteral(u"aあｱ");
    const std::uint32_t rejected[] = {
        0,
        LCMAP_LOWERCASE | LCMAP_UPPERCASE,
        LCMAP_HIRAGANA | LCMAP_KATAKANA,
        LCMAP_HALFWIDTH | LCMAP_FULLWIDTH,
        LCMAP_LINGUISTIC_CASING,
        LCMAP_SORTKEY,
        0x80000000u,
    };
    for (std::uint32_t flags : rejected)
        EXPECT_EQ(MecsStrConv(text, flags, 1041), text) << std::hex << flags;
    EXPECT_EQ(MecsStrConv(QString(), LCMAP_UPPERCASE, 0), QString());
}

TEST(MecsWidth, StrConvOfBytesKeepsTheirCodePage)
{
    const RawByteString sjis(QByteArray("\x82\xA0\x61"), 932); // hiragana A, a
    // The bytes are mapped as characters of 932. The result 83 41 41 is katakana A then 'A', and
    // it keeps code page 932. A rejected flag returns the same bytes.
    const RawByteString mapped = MecsStrConv(sjis, LCMAP_KATAKANA | LCMAP_UPPERCASE, 0);
    EXPECT_EQ(mapped.bytes, QByteArray("\x83\x41\x41")); // katakana A, A
    EXPECT_EQ(mapped.codePage, 932);
    EXPECT_EQ(MecsStrConv(sjis, LCMAP_SORTKEY, 0).bytes, sjis.bytes);
}
