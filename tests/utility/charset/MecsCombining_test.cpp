// Text counted in combined character sequences (a base with its marks), the
// combining property of code points, and normalisation.

#include "utility/charset/MECSUtils.h"

#include "utility/charset/CodePagesTestText.h"

#include <gtest/gtest.h>

using CodePagesTestText::Show;
using CodePagesTestText::Units;

namespace {

// a with an acute accent, then b.
const QString AcuteAB = Units({'a', 0x0301, 'b'});
// U+20B9F (a surrogate pair) with two marks, then c.
const QString PairMarksC = Units({0xD842, 0xDF9F, 0x0301, 0x0302, 'c'});

} // namespace

TEST(MecsCombining, CombiningTypeIsTheMarksOfUnicode51)
{
    struct Case
    {
        std::uint32_t codePoint;
        TCombiningType expected;
    };
    // MecsCombiningType follows the marks of Unicode 5.1, as the test name says, so U+1AB0 and
    // U+1885 count as base. 0 and 0x110000 also count as base.
    const Case cases[] = {
        {0x0041, ctBase},      {0x0300, ctCombining}, {0x036F, ctCombining}, {0x0370, ctBase},
        {0x0483, ctCombining}, {0x0489, ctCombining}, {0x0903, ctCombining}, {0x06DE, ctCombining},
        {0x19B0, ctCombining}, {0x19C5, ctCombining}, {0x19C9, ctCombining}, {0x1AB0, ctBase},
        {0x3099, ctCombining}, {0x309B, ctBase},      {0x20DD, ctCombining}, {0xE0100, ctCombining},
        {0x1885, ctBase},      {0x0000, ctBase},      {0x110000, ctBase},    {0x1D165, ctCombining},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MecsCombiningType(c.codePoint), c.expected) << std::hex << "U+" << c.codePoint;
}

TEST(MecsCombining, LengthAndIndexes)
{
    struct LengthCase
    {
        QString text;
        int expected;
    };
    // MecsLengthC counts combined sequences. Marks before any base count for nothing, a surrogate
    // pair with its marks counts once, and counting stops at U+0000.
    const LengthCase lengths[] = {
        {AcuteAB, 2},
        {Units({0x0301}), 0},
        {QString(), 0},
        {PairMarksC, 2},
        {Units({'a', 0, 'b'}), 1}, // the text ends at U+0000
        {Units({0x0301, 'a'}), 1},
    };
    for (const LengthCase &c : lengths)
        EXPECT_EQ(MecsLengthC(c.text), c.expected) << Show(c.text);

    struct IndexCase
    {
        int index;
        int ccsToElement, elementToCCS, ccsToElementLen, elementToCCSLen, ccsLength, nextCCS;
    };
    // PairMarksC: sequence 1 is elements 1-4, sequence 2 element 5.
    const IndexCase cases[] = {
        {0, 0, 0, 0, 2, 1, 1}, {1, 1, 1, 4, 1, 4, 5}, {2, 5, 1, 5, 1, 1, 5}, {3, 0, 1, 5, 1, 1, 5},
        {4, 0, 1, 5, 1, 1, 5}, {5, 0, 2, 5, 2, 1, 6}, {6, 0, 0, 5, 2, 1, 1},
    };
    for (const IndexCase &c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(MecsCCSToElementIndex(PairMarksC, c.index), c.ccsToElement);
        EXPECT_EQ(MecsElementToCCSIndex(PairMarksC, c.index), c.elementToCCS);
        EXPECT_EQ(MecsCCSToElementLen(PairMarksC, c.index), c.ccsToElementLen);
        EXPECT_EQ(MecsElementToCCSLen(PairMarksC, c.index), c.elementToCCSLen);
        EXPECT_EQ(MecsCCSLength(PairMarksC, c.index), c.ccsLength);
        EXPECT_EQ(MecsNextCCSIndex(PairMarksC, c.index), c.nextCCS);
    }
    EXPECT_EQ(MecsElementToCCSIndex(QString(), 1), 0);
    // Leading marks belong to no sequence: the first starts after them.
    EXPECT_EQ(MecsCCSToElementIndex(Units({0x0301, 'a'}), 1), 2);
}

TEST(MecsCombining, RangeTakesInTheMarksAfterItsLastBase)
{
    struct Case
    {
        QString text;
        int index, count;
        int start, end, size;
    };
    // Index 1 with count 1 on AcuteAB covers elements 1 to 2, the base and its accent. A count
    // past the end is cut at element 3.
    const Case cases[] = {
        {AcuteAB, 1, 1, 1, 2, 2},    {AcuteAB, 2, 1, 3, 3, 1},
        {AcuteAB, 1, 5, 1, 3, 3},    {AcuteAB, 3, 1, 0, 3, 4}, // no sequence 3
        {PairMarksC, 1, 1, 1, 4, 4}, {QString(), 2, 3, 2, 4, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << Show(c.text) << " " << c.index << "," << c.count);
        const TIndexCount r = MecsCCSToElementIndexCount(c.text, c.index, c.count);
        EXPECT_EQ(r.StartIndex, c.start);
        EXPECT_EQ(r.EndIndex, c.end);
        EXPECT_EQ(r.Count, c.size);
    }
}

TEST(MecsCombining, CopyDeleteInsertReverse)
{
    struct Case
    {
        QString result;
        QString expected;
    };
    // Copies are 1-based and move whole sequences. Index 0, a missing sequence or a count of 0
    // gives an empty string, and a right part longer than the text gives the whole text. Reversal
    // keeps each mark after its base and the surrogate pair in order, and leading marks with no
    // base are dropped.
    const Case cases[] = {
        {MecsCopyC(AcuteAB, 1, 1), Units({'a', 0x0301})},
        {MecsCopyC(AcuteAB, 2, 1), QStringLiteral("b")},
        {MecsCopyC(AcuteAB, 0, 1), QString()},
        {MecsCopyC(AcuteAB, 3, 1), QString()},
        {MecsCopyC(AcuteAB, 1, 0), QString()},
        {MecsLeftStrC(PairMarksC, 1), Units({0xD842, 0xDF9F, 0x0301, 0x0302})},
        {MecsMidStrC(PairMarksC, 2, 4), QStringLiteral("c")},
        {MecsRightStrC(AcuteAB, 5), AcuteAB},
        {MecsRightStrC(AcuteAB, 1), QStringLiteral("b")},
        {MecsRightStrC(AcuteAB, 0), QString()},
        {MecsReverseStringC(AcuteAB), Units({'b', 'a', 0x0301})},
        {MecsReverseStringC(Units({0x0301, 'a'})), QStringLiteral("a")},
        {MecsReverseStringC(PairMarksC), Units({'c', 0xD842, 0xDF9F, 0x0301, 0x0302})},
        {MecsReverseStringC(QString()), QString()},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].result, cases[i].expected) << "case " << i << ": " << Show(cases[i].result);

    QString text = AcuteAB;
    MecsDeleteC(text, 1, 1);
    EXPECT_EQ(text, QStringLiteral("b"));
    text = AcuteAB;
    // Index 0 names no sequence, so nothing is deleted.
    MecsDeleteC(text, 0, 1);
    EXPECT_EQ(text, AcuteAB);
    // Inserting at sequence 2 places the text before 'b'; an index past the end appends.
    MecsInsertC(QStringLiteral("x"), text, 2);
    EXPECT_EQ(text, Units({'a', 0x0301, 'x', 'b'}));
    MecsInsertC(QStringLiteral("y"), text, 9);
    EXPECT_EQ(text, Units({'a', 0x0301, 'x', 'b', 'y'}));
}

TEST(MecsCombining, PointerFunctions)
{
    // The pointer forms stop at the 0 terminator. MecsStrCCSLength gives the element count of the
    // first sequence, 'a' plus its accent, which is 2.
    const char16_t text[] = {'a', 0x0301, 'b', 0};
    EXPECT_EQ(MecsStrLenC(text), 2);
    EXPECT_EQ(MecsStrCCSLength(text), 2);
    EXPECT_EQ(MecsStrNextCCS(text), text + 2);
    EXPECT_EQ(MecsStrNextCCS(text + 2), text + 3);
    // At the end the pointer stays on the terminator.
    EXPECT_EQ(MecsStrNextCCS(text + 3), text + 3);
    // A null pointer gives back null or 0 instead of being read.
    EXPECT_EQ(MecsStrNextCCS(static_cast<const char16_t *>(nullptr)), nullptr);
    EXPECT_EQ(MecsStrLenC(static_cast<const char16_t *>(nullptr)), 0);
    // A byte-order mark at the start is a character like any other.
    const char16_t bom[] = {0xFEFF, 'a', 0};
    EXPECT_EQ(MecsStrLenC(bom), 2);
}

TEST(MecsCombining, Normalize)
{
    struct Case
    {
        QString text;
        TNORM_FORM form;
        QString expected;
    };
    // C composes and D decomposes. KC also turns half-width katakana and the half-width voicing
    // mark into one composed full-width character. KD maps the circled digit to plain "1", which C
    // leaves alone.
    const Case cases[] = {
        {Units({'e', 0x0301}), NormalizationC, Units({0x00E9})},
        {Units({0x00E9}), NormalizationD, Units({'e', 0x0301})},
        {Units({0x30AC}), NormalizationD, Units({0x30AB, 0x3099})},
        {Units({0xFF76, 0xFF9E}), NormalizationKC, Units({0x30AC})}, // half-width ka and voicing mark
        {Units({0x2460}), NormalizationKD, QStringLiteral("1")},
        {Units({0x2460}), NormalizationC, Units({0x2460})},
    };
    for (const Case &c : cases) {
        // Dst starts with text so each row shows the result replaces it rather than being
        // appended.
        QString dst = QStringLiteral("old");
        EXPECT_TRUE(MecsNormalize(c.text, dst, c.form)) << Show(c.text);
        EXPECT_EQ(dst, c.expected) << Show(c.text) << " form " << c.form;
        EXPECT_TRUE(MecsIsNormalized(c.expected, c.form)) << Show(c.expected);
    }

    QString dst = QStringLiteral("old");
    // An empty text normalizes successfully to an empty Dst.
    EXPECT_TRUE(MecsNormalize(QString(), dst, NormalizationC));
    EXPECT_TRUE(dst.isEmpty());
    EXPECT_TRUE(MecsIsNormalized(QString(), NormalizationD));

    EXPECT_FALSE(MecsIsNormalized(Units({'e', 0x0301}), NormalizationC));
    EXPECT_FALSE(MecsIsNormalized(Units({0x00E9}), NormalizationD));

    // An unknown form and ill-formed text fail and leave Dst empty.
    const struct
    {
        QString text;
        int form;
    } failures[] = {{QStringLiteral("a"), 3}, {QStringLiteral("a"), NormalizationOther}, {Units({'a', 0xD800}), 1}};
    for (const auto &f : failures) {
        dst = QStringLiteral("old");
        EXPECT_FALSE(MecsNormalize(f.text, dst, static_cast<TNORM_FORM>(f.form))) << Show(f.text);
        EXPECT_TRUE(dst.isEmpty());
        EXPECT_FALSE(MecsIsNormalized(f.text, static_cast<TNORM_FORM>(f.form))) << Show(f.text);
    }

    // The result ends at a U+0000.
    dst.clear();
    // Everything after the U+0000 is dropped, and the terminator itself is not kept.
    EXPECT_TRUE(MecsNormalize(Units({'e', 0x0301, 0, 'x'}), dst, NormalizationC));
    EXPECT_EQ(dst, Units({0x00E9}));
}
