/*
 * Fixes CommaText's two directions by tables of cases: how Write joins items and when it quotes
 * one, and how Read splits text at commas, blanks, line ends, quotes and NUL. A randomized round
 * trip then checks that whatever Write produces, Read turns back into the same items.
 */
#include "platform/CommaText.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Joins the items with | inside brackets, so a failure shows where each item ends; {"a", ""} shows
// as [a|].
std::string Show(const QStringList &items)
{
    return ("[" + items.join(QStringLiteral("|")) + "]").toStdString();
}

} // namespace

TEST(CommaText, WritesItemsByTheQuotingRule)
{
    struct Case
    {
        QStringList items;
        QString text;
    };
    // A lone empty item is written as "" because empty text reads back as no items; among several
    // items the commas alone mark empty ones. Blanks, commas, quotes, control characters and NUL
    // force quotes, with inner quotes doubled.
    const Case cases[] = {
        {{}, QString()},
        {{QString()}, QStringLiteral("\"\"")},
        {{QString(), QString()}, QStringLiteral(",")},
        {{QStringLiteral("a"), QString(), QStringLiteral("b")}, QStringLiteral("a,,b")},
        {{QStringLiteral("評価"), QStringLiteral("氏名")}, QStringLiteral("評価,氏名")},
        {{QStringLiteral("a b")}, QStringLiteral("\"a b\"")},
        {{QStringLiteral(" ")}, QStringLiteral("\" \"")},
        {{QStringLiteral("a,b")}, QStringLiteral("\"a,b\"")},
        {{QStringLiteral("say \"hi\"")}, QStringLiteral("\"say \"\"hi\"\"\"")},
        {{QStringLiteral("line1\nline2")}, QStringLiteral("\"line1\nline2\"")},
        {{QStringLiteral("tab\there")}, QStringLiteral("\"tab\there\"")},
        {{QString(QChar(1))}, QStringLiteral("\"\x01\"")},
        // A NUL is quoted too, so that reading does not stop at it.
        {{QStringLiteral("a") + QChar(0)}, QStringLiteral("\"a") + QChar(0) + QStringLiteral("\"")},
        // Full-width space, DEL and Latin-1 letters are no reason to quote.
        {{QStringLiteral("全角\u3000空白")}, QStringLiteral("全角\u3000空白")},
        {{QStringLiteral("\u007f\u00e9\u00ff")}, QStringLiteral("\u007f\u00e9\u00ff")},
        {{QStringLiteral("<div class=\"r\">"), QStringLiteral("<#REVIEWERNAME>")},
         QStringLiteral("\"<div class=\"\"r\"\">\",<#REVIEWERNAME>")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CommaText::Write(c.items), c.text) << Show(c.items);
}

TEST(CommaText, ReadsTextIntoItems)
{
    struct Case
    {
        QString text;
        QStringList items;
    };
    // Blanks outside quotes separate items like commas but add no empty item: "a," gives a
    // trailing empty item, "a, " does not. Text after a closing quote starts a new item, and an
    // unclosed quote runs to the end.
    const Case cases[] = {
        {QString(), {}},
        {QStringLiteral("  \t\r\n"), {}},
        {QStringLiteral("\"\""), {QString()}},
        {QStringLiteral("a"), {QStringLiteral("a")}},
        {QStringLiteral("  a"), {QStringLiteral("a")}},
        {QStringLiteral("a,"), {QStringLiteral("a"), QString()}},
        {QStringLiteral("a, "), {QStringLiteral("a")}},
        {QStringLiteral(",a"), {QString(), QStringLiteral("a")}},
        {QStringLiteral(","), {QString(), QString()}},
        {QStringLiteral("a,,b"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {QStringLiteral("a , b"), {QStringLiteral("a"), QStringLiteral("b")}},
        // An unquoted blank ends the item; the next item starts directly.
        {QStringLiteral("a b"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("\"a b\",c"), {QStringLiteral("a b"), QStringLiteral("c")}},
        {QStringLiteral("\"x\"\"y\""), {QStringLiteral("x\"y")}},
        {QStringLiteral("\"ab\"cd,e"), {QStringLiteral("ab"), QStringLiteral("cd"), QStringLiteral("e")}},
        {QStringLiteral("\"open"), {QStringLiteral("open")}},
        {QStringLiteral("http://a/1\r\nhttp://a/2"), {QStringLiteral("http://a/1"), QStringLiteral("http://a/2")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CommaText::Read(c.text), c.items) << c.text.toStdString();
}

// Outside quotes a NUL ends the text: items before it stay, including the empty one after a
// trailing comma, while inside quotes it is kept as content.
TEST(CommaText, StopsAtNulOutsideQuotes)
{
    struct Case
    {
        QString text;
        QStringList items;
    };
    const QChar nul(0);
    const Case cases[] = {
        {QString(nul), {}},
        {QStringLiteral("a") + nul + QStringLiteral("b,c"), {QStringLiteral("a")}},
        {QStringLiteral("a,") + nul + QStringLiteral("b"), {QStringLiteral("a"), QString()}},
        {QStringLiteral("a ") + nul, {QStringLiteral("a")}},
        {QStringLiteral("\"a") + nul + QStringLiteral("b\",c"),
         {QStringLiteral("a") + nul + QStringLiteral("b"), QStringLiteral("c")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CommaText::Read(c.text), c.items) << Show(c.items);
}

TEST(CommaText, WrittenTextReadsBackAsTheSameItems)
{
    // Characters that matter to the rule, plus ordinary and non-BMP text.
    const QString alphabet = QStringLiteral("ab \t\r\n\",\x01\u3000漢\u007f") + QChar(0) + QStringLiteral("😀");
    // A fixed seed makes every run draw the same 2000 lists, so a failing round repeats.
    std::mt19937 random(20260101);
    for (int round = 0; round < 2000; ++round) {
        QStringList items;
        const int count = std::uniform_int_distribution<int>(0, 6)(random);
        for (int i = 0; i < count; ++i) {
            QString item;
            const int length = std::uniform_int_distribution<int>(0, 8)(random);
            for (int k = 0; k < length; ++k)
                item += alphabet[std::uniform_int_distribution<int>(0, int(alphabet.size()) - 1)(random)];
            items.append(item);
        }
        const QString text = CommaText::Write(items);
        // ASSERT stops at the first list that does not come back, printing it and its written
        // text.
        ASSERT_EQ(CommaText::Read(text), items) << Show(items) << " written as " << text.toStdString();
    }
}
