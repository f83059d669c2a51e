/*
 * Checks TStringUtils. Join puts the separator only between items, and the list helpers append or
 * copy in order. RightPos and RPos take the same strings in reverse order and give the 1-based
 * position of the last occurrence, or 0. The Trim family strips only the ASCII space and the
 * ideographic space U+3000, and TrimNullText drops every NUL character.
 */
#include "utility/text/Utility.Common.h"

#include <gtest/gtest.h>

using Utility::Common::TStringUtils;

// An empty item still gets a separator on each side, and an empty list gives an empty string.
TEST(StringUtils, JoinsWithTheSeparatorBetweenItems)
{
    struct Case
    {
        QStringList items;
        QString expected;
    };
    const Case cases[] = {
        {{}, QString()},
        {{QStringLiteral("a")}, QStringLiteral("a")},
        {{QStringLiteral("a"), QString(), QStringLiteral("c")}, QStringLiteral("a, , c")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TStringUtils::Join(c.items, QStringLiteral(", ")), c.expected) << c.expected.toStdString();
}

TEST(StringUtils, ListsConvertInOrder)
{
    const QStringList items{QStringLiteral("b"), QStringLiteral("a")};
    QStringList target{QStringLiteral("x")};
    // Items are appended after what target already holds, not put in its place.
    TStringUtils::AddStringsFromStringDynArray(target, items);
    EXPECT_EQ(target, (QStringList{QStringLiteral("x"), QStringLiteral("b"), QStringLiteral("a")}));

    const QList<RawByteString> raw{RawByteString("1"), RawByteString("2")};
    const std::vector<RawByteString> array = TStringUtils::ListToArray(raw);
    ASSERT_EQ(array.size(), 2u);
    EXPECT_EQ(array[1].bytes, QByteArray("2"));
}

// "aa" in "aaa" gives 2, the start of the last overlapping occurrence, and an empty sub gives 0.
// "あ" in "あいあ" gives 3, so positions count characters, not UTF-8 bytes.
TEST(StringUtils, RightPosFindsTheLastOccurrence)
{
    struct Case
    {
        const char *sub;
        const char *str;
        int expected;
    };
    const Case cases[] = {
        {"aa", "aaa", 2},  {"", "abc", 0},     {"x", "abc", 0},     {"b", "abcb", 4},
        {"abc", "abc", 1}, {"abcd", "abc", 0}, {"あ", "あいあ", 3},
    };
    for (const Case &c : cases) {
        const QString sub = QString::fromUtf8(c.sub), str = QString::fromUtf8(c.str);
        EXPECT_EQ(TStringUtils::RightPos(sub, str), c.expected) << c.sub << " in " << c.str;
        EXPECT_EQ(TStringUtils::RPos(str, sub), c.expected) << c.sub << " in " << c.str;
    }
}

// Tab, CR and LF are kept: "\ta" comes back unchanged and "a\r\n " loses only its trailing space.
// The ideographic space goes like an ASCII one, and text made only of spaces becomes empty.
TEST(StringUtils, TrimsOnlyAsciiAndIdeographicSpaces)
{
    struct Case
    {
        QString in;
        QString both, left, right;
    };
    const QString ideo(QChar(0x3000));
    const Case cases[] = {
        {QStringLiteral("\ta"), QStringLiteral("\ta"), QStringLiteral("\ta"), QStringLiteral("\ta")},
        {ideo + QStringLiteral(" a"), QStringLiteral("a"), QStringLiteral("a"), ideo + QStringLiteral(" a")},
        {QStringLiteral(" a b ") + ideo, QStringLiteral("a b"), QStringLiteral("a b ") + ideo, QStringLiteral(" a b")},
        {QStringLiteral("a\r\n "), QStringLiteral("a\r\n"), QStringLiteral("a\r\n "), QStringLiteral("a\r\n")},
        {ideo + QStringLiteral("  "), QString(), QString(), QString()},
        {QString(), QString(), QString(), QString()},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TStringUtils::Trim(c.in), c.both) << c.in.toStdString();
        EXPECT_EQ(TStringUtils::TrimLeft(c.in), c.left) << c.in.toStdString();
        EXPECT_EQ(TStringUtils::TrimRight(c.in), c.right) << c.in.toStdString();
    }
}

// NULs are removed wherever they are, in the middle as well as at either end.
TEST(StringUtils, TrimNullTextRemovesEveryNul)
{
    const QChar nul(0);
    EXPECT_EQ(TStringUtils::TrimNullText(QStringLiteral("a") + nul + QStringLiteral("b")), QStringLiteral("ab"));
    EXPECT_EQ(TStringUtils::TrimNullText(QString(nul) + nul + QStringLiteral("x") + nul), QStringLiteral("x"));
}
