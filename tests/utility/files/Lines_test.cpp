/*
 * Tests TUtility's line and separator helpers on both QString and RawByteString input. Most case
 * tables run twice, once as text and once as a Latin-1 byte copy, so the two overloads must give
 * the same pieces. The cases cover Split with one or several separators, SplitLine, MultiStrPos,
 * CountString and CheckReturn, along with break deletion, break replacement, blank-line removal,
 * per-line trimming and cell-width wrapping. The helpers in the anonymous namespace convert
 * through Latin-1, so any case that also runs as bytes must stay within Latin-1.
 */
#include "utility/files/StringUtility.h"

#include <gtest/gtest.h>

namespace {

const QString CR = QStringLiteral("\r");
const QString LF = QStringLiteral("\n");
const QString CRLF = QStringLiteral("\r\n");

// Turns each byte piece back into text with fromLatin1 and drops its code page, so byte results
// compare directly with the QStringList expectations.
QStringList Bytes2Texts(const TRawByteStringDynArray &pieces)
{
    QStringList out;
    for (const RawByteString &p : pieces)
        out << QString::fromLatin1(p.bytes);
    return out;
}

// Builds the byte form of a separator list with toLatin1, one element per text, in the same order,
// since order decides ties.
TRawByteStringDynArray Raws(const QStringList &texts)
{
    TRawByteStringDynArray out;
    for (const QString &t : texts)
        out.emplace_back(t.toLatin1());
    return out;
}

} // namespace

TEST(SplitTest, OneSeparatorKeepsEveryPieceAndTheSameForBytes)
{
    struct Case
    {
        QString text, sep;
        bool ret;
        QStringList pieces;
    };
    // Each case gives the text, the separator, whether a separator stays attached to the piece
    // before it, and the expected pieces. With ret true, "a::b" gives "a::" and "b". In the single
    // form a trailing separator leaves an empty last piece: "ab" split on "b" gives "ab" and "".
    // Empty text gives one empty piece, and an empty separator gives the whole text.
    const Case cases[] = {
        {",a,", ",", false, {"", "a", ""}}, {"ab", "b", true, {"ab", ""}}, {"a::b::", "::", false, {"a", "b", ""}},
        {"a::b", "::", true, {"a::", "b"}}, {"", ",", false, {""}},        {"abc", "", false, {"abc"}},
        {"abc", ",", false, {"abc"}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TUtility::Split(c.text, c.sep, c.ret), c.pieces) << c.text.toStdString();
        // The byte input carries code page 932 so the loop below can check that every piece
        // inherits the source's code page.
        const RawByteString text(c.text.toLatin1(), 932);
        const TRawByteStringDynArray raw = TUtility::Split(text, RawByteString(c.sep.toLatin1()), c.ret);
        EXPECT_EQ(Bytes2Texts(raw), c.pieces) << c.text.toStdString();
        for (const RawByteString &piece : raw)
            EXPECT_EQ(piece.codePage, 932);
    }
}

TEST(SplitTest, SeveralSeparatorsCutAtTheEarliestAndDropAnEmptyRest)
{
    struct Case
    {
        QString text;
        QStringList seps;
        bool ret;
        QStringList pieces;
    };
    // Unlike the single form, several separators drop an empty rest: ",a," gives "" and "a", and
    // empty text gives no pieces at all. In "a<>b<c" with "<" listed first, both separators match
    // at index 1 and the first listed wins, so only one character is skipped and ">b" survives.
    const Case cases[] = {
        {",a,", {",", ";"}, false, {"", "a"}},
        {"a;b,,c", {",", ";"}, false, {"a", "b", "", "c"}},
        {"a;b,c", {",", ";"}, true, {"a;", "b,", "c"}},
        {"", {",", ";"}, false, {}},
        // The separator found decides how much is skipped.
        {"a<>b<c", {"<", "<>"}, false, {"a", ">b", "c"}},
        {"a<>b<c", {"<>", "<"}, false, {"a", "b", "c"}},
        // One separator in the array behaves as the single form.
        {"a,", {","}, false, {"a", ""}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TUtility::Split(c.text, c.seps, c.ret), c.pieces) << c.text.toStdString();
        EXPECT_EQ(Bytes2Texts(TUtility::Split(RawByteString(c.text.toLatin1()), Raws(c.seps), c.ret)), c.pieces)
            << c.text.toStdString();
    }
}

TEST(SplitTest, SplitLineTakesEachBreakKindOnceAndNoTrailingEmptyLine)
{
    struct Case
    {
        QString text;
        QStringList lines;
    };
    // CR, LF and CRLF each count as one break. In the first case CR LF is a single CRLF and the
    // following CR is a second break, giving "a", "" and "b". Empty text gives no lines, and a
    // lone CRLF gives one empty line, not two.
    const Case cases[] = {
        {"a" + CR + LF + CR + "b", {"a", "", "b"}},
        {"a" + LF + LF + "b" + CRLF, {"a", "", "b"}},
        {"a" + CR + "b" + LF + "c", {"a", "b", "c"}},
        {"", {}},
        {CRLF, {""}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TUtility::SplitLine(c.text), c.lines);
        EXPECT_EQ(Bytes2Texts(TUtility::SplitLine(RawByteString(c.text.toLatin1()))), c.lines);
    }
}

TEST(MultiStrPosTest, EarliestWinsAndTiesGoToTheFirstListed)
{
    QString found = QStringLiteral("unchanged");
    // Positions are 1-based and the search starts at the given one: the CR at index 2 is reported
    // as 3. CRLF and CR both match there and the first listed wins, which is why the next call,
    // with CR listed first, reports CR.
    EXPECT_EQ(TUtility::MultiStrPos("ab\r\ncd", {CRLF, CR, LF}, 1, found), 3);
    EXPECT_EQ(found, CRLF);
    EXPECT_EQ(TUtility::MultiStrPos("ab\r\ncd", {CR, CRLF}, 1, found), 3);
    EXPECT_EQ(found, CR);
    // Starting at 3 skips the ";" at 2, and the "," at 4 beats the ";" at 6.
    EXPECT_EQ(TUtility::MultiStrPos("x;y,z;", {",", ";"}, 3, found), 4);
    EXPECT_EQ(found, ",");

    found = QStringLiteral("unchanged");
    // No match returns 0 and leaves the found argument as it was.
    EXPECT_EQ(TUtility::MultiStrPos("x;y", {",", ";"}, 3, found), 0);
    EXPECT_EQ(found, "unchanged");

    RawByteString rawFound;
    // The two separators carry different code pages, so the checks show that found receives the
    // listed element itself. CR wins the tie and keeps 932.
    const TRawByteStringDynArray rawSeps{RawByteString("\r", 932), RawByteString("\r\n", 65001)};
    EXPECT_EQ(TUtility::MultiStrPos(RawByteString("ab\r\ncd"), rawSeps, 1, rawFound), 3);
    EXPECT_EQ(rawFound.bytes, QByteArray("\r"));
    EXPECT_EQ(rawFound.codePage, 932);
    EXPECT_EQ(TUtility::MultiStrPos(RawByteString("ab\r\ncd"), Raws({CRLF, CR}), 1, rawFound), 3);
    EXPECT_EQ(rawFound.bytes, QByteArray("\r\n"));
}

TEST(CountStringTest, CountsNonOverlappingFromTheLeft)
{
    struct Case
    {
        QString str, sub;
        int count;
    };
    // Matches do not overlap: "aaaa" holds two "aa" and "aaa" only one. An empty substring counts
    // as 0.
    const Case cases[] = {
        {"aaaa", "aa", 2}, {"aaa", "aa", 1}, {"abab", "b", 2}, {"abc", "", 0}, {"", "a", 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TUtility::CountString(c.str, c.sub), c.count) << c.str.toStdString();
        EXPECT_EQ(TUtility::CountString(RawByteString(c.str.toLatin1()), RawByteString(c.sub.toLatin1())), c.count);
    }
}

TEST(CheckReturnTest, AnswersTheConventionMostUsed)
{
    struct Case
    {
        QString text;
        TReturnCode code;
    };
    // In the first case one CRLF and one LF answer LF, while in the fourth one CR and one LF
    // answer CRLF. A text with no break at all also answers CRLF.
    const Case cases[] = {
        {"a" + CRLF + "b" + LF, IS_RETURN_LF},
        {"a" + CRLF + "b" + CRLF + "c" + LF, IS_RETURN_CRLF},
        {"a" + CR + "b" + CR + "c" + CRLF, IS_RETURN_CR},
        {"a" + CR + "b" + LF, IS_RETURN_CRLF},
        {"abc", IS_RETURN_CRLF},
        {"a" + LF, IS_RETURN_LF},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TUtility::CheckReturn(c.text), c.code) << c.text.toStdString();
        EXPECT_EQ(TUtility::CheckReturn(RawByteString(c.text.toLatin1())), c.code);
    }
}

TEST(LineBreakTest, DeleteAndReplaceBreaks)
{
    EXPECT_EQ(TUtility::DeleteReturn("a" + CRLF + "b" + CR + "c" + LF), "abc");
    // Each break kind becomes one "<br />" and CRLF counts once, so the trailing LF then CR gives
    // two.
    EXPECT_EQ(TUtility::Crlf2Br("a" + CRLF + "b" + CR + "c" + LF + CR), "a<br />b<br />c<br /><br />");
}

TEST(LineBreakTest, DeleteBlankLineKeepsTheFirstBreakOfEachRun)
{
    struct Case
    {
        QString text, expected;
    };
    // A doubled CR is left as it is, while runs of LF or CRLF collapse to the first break of the
    // run, whatever kind the later breaks are. In the fourth case LF, CR, LF keeps only the LF.
    const Case cases[] = {
        {"a" + LF + LF + LF + "b", "a" + LF + "b"},
        {"a" + CR + CR + "b", "a" + CR + CR + "b"},
        {"a" + CRLF + LF + CRLF + "b" + LF + CRLF, "a" + CRLF + "b" + LF},
        {"a" + LF + CR + LF + "b", "a" + LF + "b"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TUtility::DeleteBlankLine(c.text), c.expected) << c.text.toStdString();
}

TEST(LineBreakTest, TrimMultiLineTrimsEachLineAndKeepsTheBreaks)
{
    const QString ideographicSpace = QString(QChar(0x3000));
    // Ordinary and ideographic spaces are trimmed from both ends of each line, but the tab after b
    // stays. The last line of only spaces becomes empty, and the LF before it is kept.
    EXPECT_EQ(TUtility::TrimMultiLine(" a " + CRLF + ideographicSpace + "b\t" + LF + "  "), "a" + CRLF + "b\t" + LF);
    EXPECT_EQ(TUtility::TrimMultiLine(""), "");
}

TEST(WordRapTest, BreaksByHalfWidthCells)
{
    struct Case
    {
        QString text;
        int length;
        QString expected;
    };
    // The length counts half-width cells, and a full-width character takes two. "全角字" at 4 puts
    // two wide characters on the first line. "a全" at 2 has one free cell left, so the break comes
    // before 全. "全角" at 1 fits nothing, so the output opens with a break. Length 0 means no
    // wrapping.
    const Case cases[] = {
        {"abcdef", 3, "abc\ndef"},
        {"abcdefg", 3, "abc\ndef\ng"},
        {QStringLiteral("全角字"), 4, QStringLiteral("全角\n字")},
        // A wide character never straddles the limit.
        {QStringLiteral("a全"), 2, QStringLiteral("a\n全")},
        {QStringLiteral("全角"), 1, QStringLiteral("\n全\n角")},
        // Half-width katakana take one cell.
        {QStringLiteral("ｱｲｳｴ"), 2, QStringLiteral("ｱｲ\nｳｴ")},
        // Breaks in the text restart the count.
        {"ab\ncd", 3, "ab\ncd"},
        {"abc\ndef", 3, "abc\ndef"},
        {"abcdef", 0, "abcdef"},
        {"", 3, ""},
    };
    for (const Case &c : cases) {
        // WordRap and WordRapSingleLine must agree on every case, including texts that already
        // hold breaks.
        EXPECT_EQ(TUtility::WordRapSingleLine(c.text, c.length, LF), c.expected) << c.text.toStdString();
        EXPECT_EQ(TUtility::WordRap(c.text, c.length, LF), c.expected);
    }
}

TEST(WordRapTest, NeverCutsASurrogatePair)
{
    // U+20B9F is a wide ideograph outside the basic plane.
    const QString wide = QString::fromUcs4(U"\U00020B9F");
    // The ideograph is one character in two UTF-16 units and takes two cells. Two of them fill 4
    // cells, and "a" plus one needs 3, so the break falls before the pair rather than between its
    // halves.
    EXPECT_EQ(TUtility::WordRapSingleLine(wide + wide + wide, 4, "|"), wide + wide + "|" + wide);
    EXPECT_EQ(TUtility::WordRapSingleLine("a" + wide, 2, "|"), "a|" + wide);
}
