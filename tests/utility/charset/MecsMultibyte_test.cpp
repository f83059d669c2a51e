// String operations counted in characters: surrogate pairs in text,
// double-byte characters of 932 and EUC-JP, UTF-8 sequences, and one-byte
// code pages where characters and bytes are the same.

#include "utility/charset/MECSUtils.h"

#include "utility/charset/CodePagesTestText.h"

#include <gtest/gtest.h>

using CodePagesTestText::Show;
using CodePagesTestText::Units;

namespace {

// Takes exactly size bytes, so embedded NULs and bytes after them are kept, and tags them with
// codePage. The size is passed because several test strings hold a NUL that strlen would stop at.
RawByteString Bytes(const char *bytes, int size, int codePage)
{
    return RawByteString(QByteArray(bytes, size), codePage);
}

// Formats bytes as space-separated lowercase hex pairs for failure messages, e.g. "95 5c".
std::string ShowBytes(const QByteArray &bytes)
{
    return bytes.toHex(' ').toStdString();
}

// U+20B9F (a surrogate pair), then a.
const QString PairThenA = Units({0xD842, 0xDF9F, 'a'});

} // namespace

// 932 has two lead ranges. Code page 0 is resolved to the system code page, which is taken here to
// be 932, so the result depends on the machine's setting. The two EUC code pages give the same
// set, including 8E and A1-FE. UTF-8, 1252 and an unknown page have no lead bytes in this table.
// Yet the next test finds C3 is a lead element in 65001, so UTF-8 is classed by another rule.
TEST(MecsMultibyte, LeadBytesOfCodePages)
{
    const TLeadBytes sjis = MecsGetLeadBytes(932);
    // 0x9F - 0x81 + 1 = 31 and 0xFC - 0xE0 + 1 = 29.
    EXPECT_EQ(sjis.count(), 31u + 29u); // 81-9F and E0-FC
    EXPECT_TRUE(sjis.test(0x81));
    EXPECT_TRUE(sjis.test(0x9F));
    EXPECT_FALSE(sjis.test(0xA0));
    EXPECT_FALSE(sjis.test(0xB1)); // half-width katakana is one byte
    EXPECT_TRUE(sjis.test(0xFC));
    EXPECT_FALSE(sjis.test(0xFD));
    EXPECT_EQ(MecsGetLeadBytes(0), sjis); // the system code page is 932

    const TLeadBytes euc = MecsGetLeadBytes(20932);
    EXPECT_TRUE(euc.test(0x8E));
    EXPECT_TRUE(euc.test(0xA1));
    EXPECT_TRUE(euc.test(0xFE));
    EXPECT_FALSE(euc.test(0xA0));
    EXPECT_EQ(MecsGetLeadBytes(51932), euc);

    EXPECT_TRUE(MecsGetLeadBytes(65001).none());
    EXPECT_TRUE(MecsGetLeadBytes(1252).none());
    EXPECT_TRUE(MecsGetLeadBytes(12345).none());
}

// A single byte is classed without context. In 65001, 80-BF are trail elements and C3 is a lead.
// In 932, 82 is a lead and never a trail. In 1252 every byte is single. MecsIsMECElement is true
// for a lead or a trail. For UTF-16 units, high surrogates are leads and low surrogates are
// trails. The full-width letter FF21 is one unit, so it is single.
TEST(MecsMultibyte, ElementClassesOfSingleElements)
{
    struct Case
    {
        std::uint8_t byte;
        std::uint32_t codePage;
        bool lead, trail, multi;
    };
    const Case cases[] = {
        {0x00, 932, false, false, false}, {0x41, 932, false, false, false},  {0x82, 932, true, false, true},
        {0x82, 0, true, false, true},     {0x82, 1252, false, false, false}, {0x80, 65001, false, true, true},
        {0xBF, 65001, false, true, true}, {0xC3, 65001, true, false, true},  {0x41, 65001, false, false, false},
        {0xA4, 20932, true, false, true},
    };
    for (const Case &c : cases) {
        // std::dec after the hex byte keeps the code page printed in decimal.
        SCOPED_TRACE(testing::Message() << std::hex << int(c.byte) << " in " << std::dec << c.codePage);
        EXPECT_EQ(MecsIsLeadElement(c.byte, c.codePage), c.lead);
        EXPECT_EQ(MecsIsTrailElement(c.byte, c.codePage), c.trail);
        EXPECT_EQ(MecsIsMECElement(c.byte, c.codePage), c.multi);
    }
    EXPECT_TRUE(MecsIsLeadElement(u'\xD800'));
    EXPECT_FALSE(MecsIsLeadElement(u'\xDC00'));
    EXPECT_TRUE(MecsIsTrailElement(u'\xDFFF'));
    EXPECT_FALSE(MecsIsMECElement(u'\xFF21'));
    EXPECT_TRUE(MecsIsMECElement(u'\xDC00'));
}

// The class of a byte at a 0-based index depends on where pairing starts. The string is 95 5C 5C
// 81 81 81 41. 95 is a lead and the first 5C its trail; the second 5C follows a complete pair and
// is single. The first two 81s pair up, so the third 81 is a lead and 41 becomes its trail.
TEST(MecsMultibyte, ElementTypeCountsTheLeadBytesBefore)
{
    // 95 5C is one character; the next 5C stands alone. 81 81 81 41: two
    // leads pair up, so the third 81 is a lead of its own.
    const char *sjis = "\x95\x5C\x5C\x81\x81\x81\x41";
    const TElementType expected[] = {etLead, etTrail, etSingle, etLead, etTrail, etLead, etTrail};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(MecsStrElementType(sjis, i, 932), expected[i]) << i;
    EXPECT_EQ(MecsStrElementType(sjis, 7, 932), etSingle); // the NUL
    EXPECT_EQ(MecsStrElementType(sjis, 1, 1252), etSingle);
    // A null pointer gives etSingle instead of being read.
    EXPECT_EQ(MecsStrElementType(static_cast<const char *>(nullptr), 0, 932), etSingle);
    // Index 3 lies past the embedded NUL, so the 95 5C there is not classed as a pair and gives
    // etSingle.
    EXPECT_EQ(MecsStrElementType("a\0\x95\x5C", 3, 932), etSingle); // beyond the NUL

    const char *utf8 = "a\xE3\x81\x82";
    const TElementType utf8Types[] = {etSingle, etLead, etTrail, etTrail};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(MecsStrElementType(utf8, i, 65001), utf8Types[i]) << i;

    // The trailing 0 lets index 3 be asked for; the terminator is single.
    const char16_t text[] = {0xD842, 0xDF9F, 'a', 0};
    EXPECT_EQ(MecsStrElementType(text, 0), etLead);
    EXPECT_EQ(MecsStrElementType(text, 1), etTrail);
    EXPECT_EQ(MecsStrElementType(text, 2), etSingle);
    EXPECT_EQ(MecsStrElementType(text, 3), etSingle);
    // MecsElementType on a string takes a 1-based index. Element 1 is the high surrogate, while 0
    // is out of range and gives etSingle. In 95 5C 5C, element 2 is the trail 5C.
    EXPECT_EQ(MecsElementType(PairThenA, 1), etLead);
    EXPECT_EQ(MecsElementType(PairThenA, 0), etSingle);
    EXPECT_EQ(MecsElementType(Bytes("\x95\x5C\x5C", 3, 932), 2), etTrail);
}

// All indexes are 1-based on PairThenA. Character 1 is the pair, elements 1-2, and character 2 is
// 'a', element 3. MecsLength counts 2 characters.
TEST(MecsMultibyte, IndexConversionsInText)
{
    EXPECT_EQ(MecsLength(PairThenA), 2);
    struct Case
    {
        int index;
        int charToElement, elementToChar, charToElementLen, elementToCharLen, nextChar;
    };
    // Fields in order: index, then the expected charToElement, elementToChar, charToElementLen,
    // elementToCharLen and nextChar. Trace for index 2: character 2 starts at element 3; element
    // 2, the low surrogate, belongs to character 1; characters 1-2 span 3 elements; elements 1-2
    // make 1 character; the next character after element 2 starts at element 3. Character indexes
    // 3 and 4 do not exist and map to element 0. Lengths are cut at 3 elements or 2 characters.
    const Case cases[] = {
        {0, 0, 0, 0, 2, 1}, {1, 1, 1, 2, 1, 3}, {2, 3, 1, 3, 1, 3}, {3, 0, 2, 3, 2, 4}, {4, 0, 0, 3, 2, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(MecsCharToElementIndex(PairThenA, c.index), c.charToElement);
        EXPECT_EQ(MecsElementToCharIndex(PairThenA, c.index), c.elementToChar);
        EXPECT_EQ(MecsCharToElementLen(PairThenA, c.index), c.charToElementLen);
        EXPECT_EQ(MecsElementToCharLen(PairThenA, c.index), c.elementToCharLen);
        EXPECT_EQ(MecsNextCharIndex(PairThenA, c.index), c.nextChar);
    }
    // MecsCharLength gives the element count of the character starting at a 1-based element: 2 for
    // the pair at 1. A position past the end, or any position in an empty string, gives 1.
    EXPECT_EQ(MecsCharLength(PairThenA, 1), 2);
    EXPECT_EQ(MecsCharLength(PairThenA, 2), 1);
    EXPECT_EQ(MecsCharLength(PairThenA, 9), 1);
    EXPECT_EQ(MecsCharLength(QString(), 1), 1);
}

// In the 932 string, 'a' is byte 1, the pair 82 A0 is bytes 2-3 and 'b' is byte 4. Character 3
// therefore starts at byte 4, and byte 3 belongs to character 2. In UTF-8, E3 81 82 fills bytes
// 2-4. Character 3 starts at byte 5, and byte 6 does not exist, giving 0. The length of 7
// characters is cut at 5 bytes.
TEST(MecsMultibyte, IndexConversionsInByteStrings)
{
    // a, hiragana A (82 A0), b in 932; a, U+3042, b in UTF-8.
    const RawByteString sjis = Bytes("a\x82\xA0"
                                     "b",
                                     4, 932);
    const RawByteString utf8 = Bytes("a\xE3\x81\x82"
                                     "b",
                                     5, 65001);
    EXPECT_EQ(MecsLength(sjis), 3);
    EXPECT_EQ(MecsLength(utf8), 3);
    EXPECT_EQ(MecsCharToElementIndex(sjis, 3), 4);
    EXPECT_EQ(MecsCharToElementIndex(utf8, 3), 5);
    EXPECT_EQ(MecsElementToCharIndex(sjis, 3), 2);
    EXPECT_EQ(MecsElementToCharIndex(utf8, 4), 2);
    EXPECT_EQ(MecsElementToCharIndex(utf8, 6), 0);
    EXPECT_EQ(MecsCharToElementLen(sjis, 2), 3);
    EXPECT_EQ(MecsCharToElementLen(utf8, 2), 4);
    EXPECT_EQ(MecsCharToElementLen(utf8, 7), 5);
    EXPECT_EQ(MecsNextCharIndex(utf8, 2), 5);
    EXPECT_EQ(MecsCharLength(sjis, 2), 2);
    EXPECT_EQ(MecsCharLength(utf8, 2), 3);
    EXPECT_EQ(MecsCharLength(utf8, 3), 1);
    EXPECT_EQ(MecsCharLength(sjis, 9), 1);
    // The code page argument wins over the one recorded.
    EXPECT_EQ(MecsLength(sjis, 1252), 4);

    // Without lead bytes, indexes are elements and pass through unchecked.
    const RawByteString latin = Bytes("abc", 3, 1252);
    // Index 10 of a 3-byte string comes back as 10. A page with lead bytes would give 0 for a
    // missing character instead.
    EXPECT_EQ(MecsCharToElementIndex(latin, 10), 10);
    EXPECT_EQ(MecsElementToCharIndex(latin, 10), 10);
    // A count is no index: it is still cut at the length.
    EXPECT_EQ(MecsCharToElementLen(latin, 10), 3);
    EXPECT_EQ(MecsCharToElementLen(latin, 2), 2);
    EXPECT_EQ(MecsLength(latin), 3);
}

// Maps a 1-based character index and count to the first element, the last element (inclusive) and
// the element count. In a\x82\xA0b, character 2 with count 1 spans bytes 2-3, size 2. With count 5
// the range is cut at byte 4, size 3. A UTF-8 sequence stops at the first byte that cannot
// continue it, so C1 is a character alone. In 1252, and in the empty string, the range is not cut
// at the length.
TEST(MecsMultibyte, ElementRangeOfCharacters)
{
    struct Case
    {
        RawByteString s;
        int index, count;
        int start, end, size;
    };
    const Case cases[] = {
        {Bytes("a\x82\xA0"
               "b",
               4, 932),
         2, 1, 2, 3, 2},
        {Bytes("a\x82\xA0"
               "b",
               4, 932),
         2, 5, 2, 4, 3}, // runs past the end
        {Bytes("a\x82\xA0"
               "b",
               4, 932),
         5, 1, 0, 4, 5}, // no such character
        {Bytes("a\xE3\x81\x82", 4, 65001), 2, 1, 2, 4, 3},
        {Bytes("a\xE3\x81", 3, 65001), 2, 1, 2, 3, 2}, // cut sequence ends at the end
        {Bytes("\xC1\xF0"
               "a",
               3, 65001),
         1, 1, 1, 1, 1},                         // nor where the next character starts
        {Bytes("a\x82", 2, 932), 2, 1, 2, 2, 1}, // a lead byte at the end stands alone
        {Bytes("", 0, 932), 3, 2, 3, 4, 2},
        {Bytes("abc", 3, 1252), 2, 9, 2, 10, 9},
    };
    for (const Case &c : cases) {
        // Each failure message shows the bytes plus the index and count asked for.
        const TIndexCount r = MecsCharToElementIndexCount(c.s, c.index, c.count);
        EXPECT_EQ(r.StartIndex, c.start) << ShowBytes(c.s.bytes) << " " << c.index << "," << c.count;
        EXPECT_EQ(r.EndIndex, c.end) << ShowBytes(c.s.bytes) << " " << c.index << "," << c.count;
        EXPECT_EQ(r.Count, c.size) << ShowBytes(c.s.bytes) << " " << c.index << "," << c.count;
    }
    // Character 1 of PairThenA is the whole surrogate pair: elements 1 through 2.
    const TIndexCount pair = MecsCharToElementIndexCount(PairThenA, 1, 1);
    EXPECT_EQ(pair.StartIndex, 1);
    EXPECT_EQ(pair.EndIndex, 2);
    EXPECT_EQ(pair.Count, 2);
}

// MecsCopy takes a 1-based character index and a count. An index of 0 or past the length gives
// empty text, as does a count of 0 or below. A count running past the end is cut. A surrogate pair
// counts as one character, so copying character 1 keeps both units. MecsRightStr(n) takes the last
// n characters, and n past the length returns the whole text.
TEST(MecsMultibyte, CopyLeftMidRightOfText)
{
    const QString abc = QStringLiteral("abc");
    struct Case
    {
        QString result;
        QString expected;
    };
    const Case cases[] = {
        {MecsCopy(abc, 2, 5), QStringLiteral("bc")},
        {MecsCopy(abc, 4, 1), QString()},
        {MecsCopy(abc, 0, 2), QString()},
        {MecsCopy(abc, 2, 0), QString()},
        {MecsCopy(abc, 2, -1), QString()},
        {MecsCopy(PairThenA, 1, 1), Units({0xD842, 0xDF9F})},
        {MecsCopy(PairThenA, 2, 1), QStringLiteral("a")},
        {MecsLeftStr(PairThenA, 1), Units({0xD842, 0xDF9F})},
        {MecsMidStr(abc, 2, 1), QStringLiteral("b")},
        {MecsRightStr(abc, 5), abc},
        {MecsRightStr(abc, 0), QString()},
        {MecsRightStr(abc, 2), QStringLiteral("bc")},
        {MecsRightStr(PairThenA, 2), PairThenA},
        {MecsCopy(Units({'a', 0, 'b'}), 1, 3), QStringLiteral("a")}, // U+0000 ends the text
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].result, cases[i].expected) << "case " << i << ": " << Show(cases[i].result);
}

// Character positions are turned into byte ranges, so 82 A0 is copied whole and the result keeps
// code page 932. MecsLeftStr(sjis, 2) therefore gives 3 bytes: 'a' and the pair.
TEST(MecsMultibyte, CopyOfByteStringsNeverSplitsACharacter)
{
    const RawByteString sjis = Bytes("a\x82\xA0"
                                     "b",
                                     4, 932);
    EXPECT_EQ(MecsCopy(sjis, 2, 1).bytes, QByteArray("\x82\xA0"));
    EXPECT_EQ(MecsCopy(sjis, 2, 1).codePage, 932);
    EXPECT_EQ(MecsRightStr(sjis, 2).bytes, QByteArray("\x82\xA0"
                                                      "b"));
    EXPECT_EQ(MecsLeftStr(sjis, 2).bytes, QByteArray("a\x82\xA0"));
    EXPECT_EQ(MecsMidStr(Bytes("a\xE3\x81\x82"
                               "b",
                               5, 65001),
                         2, 1)
                  .bytes,
              QByteArray("\xE3\x81\x82"));
    // One-byte code page: a range past the end is cut at the end.
    EXPECT_EQ(MecsCopy(Bytes("abc", 3, 1252), 2, 9).bytes, QByteArray("bc"));
    // In a one-byte page an index past the end gives no bytes. An embedded NUL ends the string, so
    // only "a" is copied.
    EXPECT_EQ(MecsCopy(Bytes("abc", 3, 1252), 5, 1).bytes, QByteArray());
    EXPECT_EQ(MecsCopy(Bytes("a\0bc", 4, 1252), 1, 4).bytes, QByteArray("a"));
}

// MecsDelete and MecsInsert edit in place with 1-based character indexes. Deleting character 1 of
// PairThenA removes both surrogates, and index 0 changes nothing. A count past the end deletes to
// the end. Inserting past the end appends. Inserting at character 2 of PairThenA places x between
// the pair and 'a', never inside the pair. Inserting into empty text at 1 gives just the inserted
// text.
TEST(MecsMultibyte, DeleteAndInsert)
{
    QString text = PairThenA;
    MecsDelete(text, 1, 1);
    EXPECT_EQ(text, QStringLiteral("a"));
    text = QStringLiteral("abc");
    MecsDelete(text, 0, 2);
    EXPECT_EQ(text, QStringLiteral("abc"));
    MecsDelete(text, 2, 9);
    EXPECT_EQ(text, QStringLiteral("a"));

    text = QStringLiteral("abc");
    MecsInsert(QStringLiteral("x"), text, 10);
    EXPECT_EQ(text, QStringLiteral("abcx"));
    text = PairThenA;
    MecsInsert(QStringLiteral("x"), text, 2);
    EXPECT_EQ(text, Units({0xD842, 0xDF9F, 'x', 'a'}));
    text = QString();
    MecsInsert(QStringLiteral("x"), text, 1);
    EXPECT_EQ(text, QStringLiteral("x"));

    RawByteString sjis = Bytes("a\x82\xA0"
                               "b",
                               4, 932);
    // Character 2 is 82 A0, so both bytes go and "ab" remains.
    MecsDelete(sjis, 2, 1);
    EXPECT_EQ(sjis.bytes, QByteArray("ab"));
    MecsInsert(Bytes("\x82\xA2", 2, 932), sjis, 2);
    EXPECT_EQ(sjis.bytes, QByteArray("a\x82\xA2"
                                     "b"));
    // Character 10 of a one-byte string does not exist: appended, not padded.
    RawByteString latin = Bytes("abc", 3, 1252);
    MecsInsert(Bytes("x", 1, 1252), latin, 10);
    EXPECT_EQ(latin.bytes, QByteArray("abcx"));
    // From "abcx", characters 3 and on (c and x) are deleted; the count of 9 is cut at the end.
    MecsDelete(latin, 3, 9);
    EXPECT_EQ(latin.bytes, QByteArray("ab"));
}

// Reversal moves whole characters, so a surrogate pair keeps its unit order. An unpaired surrogate
// counts as one character. U+0000 ends the text, so "ab\0c" becomes "ba".
TEST(MecsMultibyte, ReverseKeepsCharactersWhole)
{
    struct Case
    {
        QString text;
        QString expected;
    };
    const Case cases[] = {
        {PairThenA, Units({'a', 0xD842, 0xDF9F})},
        {QString(), QString()},
        {QStringLiteral("abc"), QStringLiteral("cba")},
        // Halves without a partner are neither lost nor doubled.
        {Units({'a', 0xDC00, 'b'}), Units({'b', 0xDC00, 'a'})},
        {Units({0xD842, 'b'}), Units({'b', 0xD842})},
        {Units({'a', 'b', 0, 'c'}), QStringLiteral("ba")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MecsReverseString(c.text), c.expected) << Show(c.text);

    EXPECT_EQ(MecsReverseString(Bytes("a\x82\xA0"
                                      "b",
                                      4, 932))
                  .bytes,
              QByteArray("b\x82\xA0"
                         "a"));
    EXPECT_EQ(MecsReverseString(Bytes("a\xE3\x81\x82", 4, 65001)).bytes, QByteArray("\xE3\x81\x82"
                                                                                    "a"));
    // In 1252 the byte 82 has no partner, so it moves alone.
    EXPECT_EQ(MecsReverseString(Bytes("ab\x82", 3, 1252)).bytes, QByteArray("\x82"
                                                                            "ba"));
    // Broken UTF-8: no byte is doubled.
    EXPECT_EQ(MecsReverseString(Bytes("\xC1\xF0", 2, 65001)).bytes, QByteArray("\xF0\xC1"));
}

// MecsAnsiPos gives the 1-based byte position of a match, or 0 when there is none. In 95 5C 5C the
// 5C at byte 2 is a trail byte and is skipped, so the answer is 3. With only 95 5C there is no
// match. Forcing 1252 makes byte 2 a match. The MecsAnsiPosEx start is 1-based: 0 or a position
// past the end gives 0. An empty pattern gives 0.
TEST(MecsMultibyte, SearchSkipsMatchesInsideACharacter)
{
    const RawByteString yen = Bytes("\x5C", 1, 932);
    // The first 5C is the trail byte of 95 5C.
    EXPECT_EQ(MecsAnsiPos(yen, Bytes("\x95\x5C\x5C", 3, 932)), 3);
    EXPECT_EQ(MecsAnsiPos(yen, Bytes("\x95\x5C", 2, 932)), 0);
    EXPECT_EQ(MecsAnsiPos(yen, Bytes("\x95\x5C\x5C", 3, 932), 1252), 2);
    EXPECT_EQ(MecsAnsiPosEx(Bytes("b", 1, 932), Bytes("abab", 4, 932), 3), 4);
    EXPECT_EQ(MecsAnsiPosEx(Bytes("b", 1, 932), Bytes("abab", 4, 932), 0), 0);
    EXPECT_EQ(MecsAnsiPosEx(Bytes("b", 1, 932), Bytes("abab", 4, 932), 5), 0);
    EXPECT_EQ(MecsAnsiPos(Bytes("\x81\x82", 2, 65001), Bytes("a\xE3\x81\x82", 4, 65001)), 3);
    EXPECT_EQ(MecsAnsiPos(RawByteString(), Bytes("abc", 3, 932)), 0);

    // In text the position counts UTF-16 units: 'a' follows the two units of the pair, so it is at
    // 3.
    EXPECT_EQ(MecsAnsiPos(QStringLiteral("a"), PairThenA), 3);
    EXPECT_EQ(MecsAnsiPosEx(QStringLiteral("b"), QStringLiteral("abab"), 3), 4);
    EXPECT_EQ(MecsAnsiPosEx(QStringLiteral("b"), QStringLiteral("abab"), 5), 0);
    // U+0000 ends the searched text, so the 'c' after it is not found.
    EXPECT_EQ(MecsAnsiPos(QStringLiteral("c"), Units({'a', 0, 'c'})), 0);

    const char16_t text[] = {'x', 'y', 'z', 0};
    const char16_t sub[] = {'y', 'z', 0};
    const char16_t none[] = {'z', 'y', 0};
    // The pointer variants return a pointer into the text at the match, or nullptr when there is
    // no match, when the text is null, or when the pattern is empty.
    EXPECT_EQ(MecsAnsiStrPos(text, sub), text + 1);
    EXPECT_EQ(MecsAnsiStrPos(text, none), nullptr);
    EXPECT_EQ(MecsAnsiStrPos(static_cast<const char16_t *>(nullptr), sub), nullptr);
    const char *bytes = "\x95\x5C\x5C";
    EXPECT_EQ(MecsAnsiStrPos(bytes, "\x5C", 932), bytes + 2);
    EXPECT_EQ(MecsAnsiStrPos(bytes, "", 932), nullptr);
    EXPECT_EQ(MecsAnsiStrPos(static_cast<const char *>(nullptr), "\x5C", 932), nullptr);
}

// The pointer variants read only up to the NUL. MecsStrLen counts characters, so the pair counts
// as one. MecsStrCharLength gives the units of the first character, and MecsStrNextChar steps past
// them. A high surrogate right before the NUL is one unit long. A null pointer gives 0 or nullptr,
// and an empty string gives its own pointer back.
TEST(MecsMultibyte, PointerFunctionsStopAtTheNul)
{
    const char16_t text[] = {0xD842, 0xDF9F, 'a', 0};
    EXPECT_EQ(MecsStrLen(text), 2);
    EXPECT_EQ(MecsStrCharLength(text), 2);
    EXPECT_EQ(MecsStrNextChar(text), text + 2);
    const char16_t lone[] = {0xD842, 0};
    EXPECT_EQ(MecsStrCharLength(lone), 1); // never past the terminator
    EXPECT_EQ(MecsStrCharLength(static_cast<const char16_t *>(nullptr)), 0);
    EXPECT_EQ(MecsStrNextChar(static_cast<const char16_t *>(nullptr)), nullptr);
    const char16_t empty[] = {0};
    EXPECT_EQ(MecsStrNextChar(empty), empty);

    struct Case
    {
        const char *p;
        std::uint32_t codePage;
        int length, firstCharLength;
    };
    // Code page 0 is read as 932 here. A cut 82 or E3 81 ends at the NUL. In UTF-8, FE starts no
    // sequence, so FE and 81 are one character each. In 1252, 82 A0 is two characters.
    const Case cases[] = {
        {"a\x82\xA0"
         "b",
         932, 3, 1},
        {"\x82\xA0"
         "b",
         0, 2, 2},
        {"\x82", 932, 1, 1}, // lead byte cut by the NUL
        {"\xE3\x81\x82"
         "b",
         65001, 2, 3},
        {"\xE3\x81", 65001, 1, 2}, // sequence cut by the NUL
        {"\xFE\x81", 65001, 1, 1},
        {"\x82\xA0", 1252, 2, 1},
        {"", 932, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << ShowBytes(QByteArray(c.p)) << " in " << c.codePage);
        EXPECT_EQ(MecsStrLen(c.p, c.codePage), c.length);
        EXPECT_EQ(MecsStrCharLength(c.p, c.codePage), c.firstCharLength);
        // For every row the next character lies exactly firstCharLength bytes on.
        EXPECT_EQ(MecsStrNextChar(c.p, c.codePage), c.p + c.firstCharLength);
    }
    EXPECT_EQ(MecsStrLen(static_cast<const char *>(nullptr), 932), 0);
}

// Length stops at the first NUL in both text and bytes. An empty QString has length 0.
TEST(MecsMultibyte, LengthEndsAtTheFirstNul)
{
    EXPECT_EQ(MecsLength(Units({'a', 0, 'b'})), 1);
    EXPECT_EQ(MecsLength(Bytes("a\0b", 3, 932)), 1);
    EXPECT_EQ(MecsLength(QString()), 0);
    // A low surrogate without its high one is not counted.
    EXPECT_EQ(MecsLength(Units({0xDC00, 'a'})), 1);
}
