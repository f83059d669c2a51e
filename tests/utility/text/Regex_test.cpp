/*
 * Checks TRegExOptions and TRegexUtility. The option set maps each option to a bit of one byte and
 * supports adding, removing and testing members. GetRegexText returns group 1 of the first match,
 * or an empty string when the text or pattern is empty, nothing matches or group 1 takes no part.
 * GetRegexTextList returns the groups up to the highest one that took part and refuses empty
 * matches. A pattern that does not compile, or a match that runs into the engine's limits, raises
 * ERegularExpressionError instead of giving an empty result, and results must stay right when many
 * threads call at once.
 */
#include "platform/Exceptions.h"
#include "utility/text/Utility.Common.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <vector>

using namespace Utility::Common; // the option names, as the parsers write them

// The values are fixed by the test: no options give 0, roIgnoreCase 0x02, roNotEmpty 0x80, and
// roMultiLine with roSingleLine 0x24. FromByte reverses ToByte, and the order in which options are
// listed does not matter.
TEST(TRegExOptions, MapsEachOptionToItsBit)
{
    EXPECT_EQ(TRegExOptions().ToByte(), 0);
    EXPECT_EQ(TRegExOptions(roIgnoreCase).ToByte(), 0x02);
    EXPECT_EQ((TRegExOptions{roMultiLine, roSingleLine}).ToByte(), 0x24);
    EXPECT_EQ(TRegExOptions(roNotEmpty).ToByte(), 0x80);
    // << adds an option and >> removes one; each returns a new set, so `set` itself is left
    // unchanged.
    const TRegExOptions set = TRegExOptions() << roIgnoreCase << roNotEmpty;
    EXPECT_TRUE(set.Contains(roIgnoreCase));
    EXPECT_FALSE(set.Contains(roMultiLine));
    EXPECT_EQ(set >> roIgnoreCase, TRegExOptions(roNotEmpty));
    EXPECT_EQ(TRegExOptions::FromByte(0x24), (TRegExOptions{roSingleLine, roMultiLine}));
}

// An empty result is ambiguous: no match, no group 1, a group 1 that took no part and a group 1
// that matched empty text all give QString().
TEST(TRegexUtility, GetRegexTextReturnsGroupOne)
{
    struct Case
    {
        const char *name;
        QString text;
        QString pattern;
        TRegExOptions options;
        QString expected;
    };
    // Under roExplicitCapture the unnamed (a) captures nothing, so the named group becomes group 1
    // and gives b. \d matches only ASCII digits, so the full-width digits are skipped. A dot takes
    // a character outside the BMP whole, never half of its surrogate pair.
    const Case cases[] = {
        {"empty text", QString(), QStringLiteral("(a)"), {}, QString()},
        {"empty pattern compiles nothing", QStringLiteral("abc"), QString(), {}, QString()},
        {"no match", QStringLiteral("abc"), QStringLiteral("(x)"), {}, QString()},
        {"match without group", QStringLiteral("abc"), QStringLiteral("b"), {}, QString()},
        {"group not taking part, none after", QStringLiteral("ab"), QStringLiteral("(x)?b"), {}, QString()},
        {"group not taking part, a later one does", QStringLiteral("ab"), QStringLiteral("(x)?(b)"), {}, QString()},
        {"empty match is accepted", QStringLiteral("bbb"), QStringLiteral("(a*)"), {}, QString()},
        {"first match only", QStringLiteral("a1 a2"), QStringLiteral("a(\\d)"), {}, QStringLiteral("1")},
        {"Japanese text as whole characters",
         QStringLiteral("<b>評価：星５つ</b>"),
         QStringLiteral("<b>(.+?)</b>"),
         {},
         QStringLiteral("評価：星５つ")},
        {"character outside the BMP", QStringLiteral("x😀y"), QStringLiteral("x(.)y"), {}, QStringLiteral("😀")},
        {"\\d stays ASCII", QStringLiteral("１２3"), QStringLiteral("(\\d+)"), {}, QStringLiteral("3")},
        {"case counts", QStringLiteral("ABC"), QStringLiteral("(b)"), {}, QString()},
        {"ignore case", QStringLiteral("ABC"), QStringLiteral("(b)"), roIgnoreCase, QStringLiteral("B")},
        {"pattern space", QStringLiteral("ab"), QStringLiteral("( a ) b"), roIgnorePatternSpace, QStringLiteral("a")},
        {"explicit capture", QStringLiteral("ab"), QStringLiteral("(a)(?<n>b)"), roExplicitCapture,
         QStringLiteral("b")},
        {"compiled adds nothing", QStringLiteral("ab"), QStringLiteral("(b)"), roCompiled, QStringLiteral("b")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TRegexUtility::GetRegexText(c.text, c.pattern, c.options), c.expected) << c.name;
}

// Each of the eight breaks, with CR LF taken as one, counts as a line end for the dot, ^ and $.
TEST(TRegexUtility, AnyLineBreakEndsALine)
{
    struct Case
    {
        QString lineBreak;
        const char *name;
    };
    const Case breaks[] = {
        {QStringLiteral("\r"), "CR"},     {QStringLiteral("\n"), "LF"},     {QStringLiteral("\r\n"), "CR LF"},
        {QStringLiteral("\u000b"), "VT"}, {QStringLiteral("\u000c"), "FF"}, {QStringLiteral("\u0085"), "NEL"},
        {QStringLiteral("\u2028"), "LS"}, {QStringLiteral("\u2029"), "PS"},
    };
    for (const Case &c : breaks) {
        const QString text = QStringLiteral("a") + c.lineBreak + QStringLiteral("b");
        // A dot crosses the break only under single line.
        EXPECT_EQ(TRegexUtility::GetRegexText(text, QStringLiteral("(a.+b)")), QString()) << c.name;
        // Under single line the dot also takes the break, so group 1 spans the whole text,
        // including both units of CR LF.
        EXPECT_EQ(TRegexUtility::GetRegexText(text, QStringLiteral("(a.+b)"), roSingleLine), text) << c.name;
        // ^ and $ find the break only under multi-line.
        EXPECT_EQ(TRegexUtility::GetRegexText(text, QStringLiteral("^(b)$")), QString()) << c.name;
        EXPECT_EQ(TRegexUtility::GetRegexText(text, QStringLiteral("^(b)$"), roMultiLine), QStringLiteral("b"))
            << c.name;
        // Under multi-line, $ matches just before the break, even a two-unit CR LF.
        EXPECT_EQ(TRegexUtility::GetRegexText(text, QStringLiteral("^(a)$"), roMultiLine), QStringLiteral("a"))
            << c.name;
    }
}

// Groups after the highest one that took part are left out, while earlier ones that took no part
// appear as empty strings. In "bbab", (a*) passes over the empty matches at the start and reports
// the a at index 2.
TEST(TRegexUtility, GetRegexTextListReportsGroupsUpToTheHighestTakingPart)
{
    struct Case
    {
        const char *name;
        QString text;
        QString pattern;
        QStringList expected;
    };
    const Case cases[] = {
        {"empty text", QString(), QStringLiteral("(a)"), {}},
        {"empty pattern", QStringLiteral("a"), QString(), {}},
        {"no match", QStringLiteral("abc"), QStringLiteral("(x)"), {}},
        {"no group", QStringLiteral("abc"), QStringLiteral("b"), {}},
        {"earlier group reported empty",
         QStringLiteral("ab"),
         QStringLiteral("(x)?(b)"),
         {QString(), QStringLiteral("b")}},
        {"later groups not reported",
         QStringLiteral("ab"),
         QStringLiteral("(a)(b)(x)?"),
         {QStringLiteral("a"), QStringLiteral("b")}},
        {"empty match refused", QStringLiteral("bbb"), QStringLiteral("(a*)"), {}},
        {"non-empty match later in the text", QStringLiteral("bbab"), QStringLiteral("(a*)"), {QStringLiteral("a")}},
        {"date groups",
         QStringLiteral("<span class=\"d\">2015-03-01</span>"),
         QStringLiteral("\"d\">([\\d]+)-([\\d]+)-([\\d]+)<"),
         {QStringLiteral("2015"), QStringLiteral("03"), QStringLiteral("01")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TRegexUtility::GetRegexTextList(c.text, c.pattern), c.expected) << c.name;
}

// Lone surrogate halves do not stop a pattern that avoids them from matching, but neither a dot
// nor .* is let across one, and none of this raises.
TEST(TRegexUtility, LoneSurrogatesInTheTextNeverMatchButDoNotFail)
{
    const QString text =
        QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b<x>") + QChar(0xDC00) + QStringLiteral("</x>");
    EXPECT_EQ(TRegexUtility::GetRegexText(text, QStringLiteral("(b)")), QStringLiteral("b"));
    EXPECT_EQ(TRegexUtility::GetRegexText(text, QStringLiteral("a(.)b")), QString());
    EXPECT_EQ(TRegexUtility::GetRegexText(text, QStringLiteral("<x>(.*)</x>")), QString());
}

// The offset counts UTF-8 bytes of the pattern. "ab(" and "評価(x" report their ends, 3 and 6 + 2 =
// 8, while "x{2,1}" reports 5, the closing brace.
TEST(TRegexUtility, ReportsAPatternThatDoesNotCompile)
{
    struct Case
    {
        QString pattern;
        int byteOffset;
    };
    const Case cases[] = {
        {QStringLiteral("ab("), 3},
        // Each of the two Japanese characters counts three bytes.
        {QStringLiteral("評価(x"), 8},
        {QStringLiteral("x{2,1}"), 5},
    };
    for (const Case &c : cases) {
        try {
            TRegexUtility::GetRegexText(QStringLiteral("abc"), c.pattern);
            ADD_FAILURE() << "no error for " << c.pattern.toStdString();
        } catch (const ERegularExpressionError &e) {
            const QString prefix = QStringLiteral("オフセット %1 で正規表現にエラーがあります: ").arg(c.byteOffset);
            EXPECT_TRUE(e.Message().startsWith(prefix)) << e.Message().toStdString();
            // The prefix must be followed by the engine's own text, so a message made of the
            // prefix alone fails.
            EXPECT_GT(e.Message().size(), prefix.size()) << "the engine's text is missing";
        }
    }
    // Failures are not cached as successes.
    EXPECT_THROW(TRegexUtility::GetRegexTextList(QStringLiteral("abc"), QStringLiteral("ab(")),
                 ERegularExpressionError);
}

// Forty a's and a final ! make the nested + quantifiers try a vast number of splits before
// failing. The engine's match limit must end this with an error, not report a miss.
TEST(TRegexUtility, RunningIntoTheMatchLimitIsAnErrorNotAMiss)
{
    // Nested quantifiers with no way to succeed: catastrophic backtracking.
    const QString text = QString(40, u'a') + QStringLiteral("!");
    try {
        TRegexUtility::GetRegexText(text, QStringLiteral("^((a+)+)+$"));
        ADD_FAILURE() << "no error";
    } catch (const ERegularExpressionError &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("正規表現の照合でエラーがあります: ")))
            << e.Message().toStdString();
    }
}

// A million repetitions of (a), each saving a position, exceed the matcher's limits; the error
// carries the same prefix as the match-limit case.
TEST(TRegexUtility, RunningOutOfBacktrackingDepthIsAnErrorNotAMiss)
{
    // One saved position per repetition of the group: far beyond the
    // matcher's stack (machine code) or depth limit (interpreter).
    const QString text = QString(1'000'000, u'a') + QStringLiteral("!");
    try {
        TRegexUtility::GetRegexText(text, QStringLiteral("^(a)+$"));
        ADD_FAILURE() << "no error";
    } catch (const ERegularExpressionError &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("正規表現の照合でエラーがあります: ")))
            << e.Message().toStdString();
    }
}

// Eight threads each run 300 rounds. The first pattern is the same string in every thread. The
// second gets t trailing spaces, which roIgnorePatternSpace ignores, so each thread also has a
// pattern text of its own. Any result other than the number in the text counts as wrong.
TEST(TRegexUtility, GivesTheSameResultsOnSeveralThreadsAtOnce)
{
    std::atomic<int> wrong{0};
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < 8; ++t) {
        // t is captured by value and wrong by reference; wrong is atomic because every thread
        // increments it.
        threads.emplace_back(QThread::create([t, &wrong] {
            for (int i = 0; i < 300; ++i) {
                const QString number = QString::number(t * 1000 + i);
                const QString text = QStringLiteral("<td>件数</td><td>") + number + QStringLiteral("</td>");
                // Patterns shared by all threads, and one per thread.
                if (TRegexUtility::GetRegexText(text, QStringLiteral("<td>(\\d+)</td>")) != number)
                    ++wrong;
                if (TRegexUtility::GetRegexText(text, QStringLiteral("<td>(\\d+)</td>") + QString(t, u' '),
                                                roIgnorePatternSpace) != number)
                    ++wrong;
            }
        }));
        // Each thread starts as soon as it is made, so early threads already run while later ones
        // are being created.
        threads.back()->start();
    }
    // Every thread is waited on before wrong is read, so all increments are done; the unique_ptrs
    // destroy the threads only after this.
    for (auto &thread : threads)
        thread->wait();
    EXPECT_EQ(wrong.load(), 0);
}
