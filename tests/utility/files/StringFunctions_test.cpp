/*
 * Tests TUtility's text helpers that are not about lines: case, quoting, text ranges, URL
 * escaping, character-class checks, regular expressions, URL recognition, tag stripping, digit
 * grouping, half-width kana widening, file-name conversion and cutting text to a display width.
 * Most tests are case tables that print the input of a failing case. ToCommaText is also compared
 * with a reference built from repeated regex replacement over pseudo-random strings.
 * ExtractFileBaseName is compared with Ftp::TFtp::FullPathToFileName so the two keep cutting paths
 * at the same place.
 */
#include "platform/Exceptions.h"
#include "utility/files/StringUtility.h"
#include "utility/ftp/FTP.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

TEST(StringFunctionsTest, CapitalizeTouchesOnlyAsciiLetters)
{
    struct Case
    {
        QString in, out;
    };
    // Only ASCII letters change case. É stays upper case because it lies outside ASCII while
    // "COLE" is lowered. "1ABC" has a digit first, so every letter is lowered.
    const Case cases[] = {
        {QStringLiteral("ÉCOLE"), QStringLiteral("École")},
        {"hELLO wORLD", "Hello world"},
        {"1ABC", "1abc"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TUtility::Capitalize(c.in), c.out);
}

TEST(StringFunctionsTest, DequotedStrAndExtractQuoted)
{
    EXPECT_EQ(TUtility::DequotedStr("'''x'", u'\''), "x");
    // The middle quote of "'a'b'" survives on its own, while "'''" comes back empty.
    EXPECT_EQ(TUtility::DequotedStr("'a'b'", u'\''), "a'b");
    EXPECT_EQ(TUtility::DequotedStr("'''", u'\''), "");

    struct Case
    {
        QString src, out;
    };
    // The quote must be the first character, so "x\"a\"" gives nothing. A doubled quote inside
    // becomes one quote, the text after the closing quote is dropped, and an unclosed quote runs
    // to the end.
    const Case cases[] = {
        {"\"a\"\"b\"rest", "a\"b"}, {"\"open to the end", "open to the end"}, {"x\"a\"", ""}, {"", ""}, {"\"\"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TUtility::ExtractQuoted(c.src, u'"'), c.out) << c.src.toStdString();
}

TEST(StringFunctionsTest, GetRangeTextTakesTheTextBetweenTheMarks)
{
    struct Case
    {
        QString s, from, to, out;
    };
    // The range opens at the first from-mark and closes at the first to-mark after it, so "]a[b]"
    // skips the earlier "]". A missing from-mark means the start of the text, and so does an empty
    // one. A missing to-mark means the end.
    const Case cases[] = {
        {"<a>x</a><a>y</a>", "<a>", "</a>", "x"},
        {"abc]def", "[", "]", "abc"},
        {"ab[cd", "[", "]", "cd"},
        {"ab[cd]", "", "]", "ab[cd"},
        {"]a[b]", "[", "]", "b"},
        {"", "[", "]", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TUtility::GetRangeText(c.s, c.from, c.to), c.out) << c.s.toStdString();
}

TEST(StringFunctionsTest, Has)
{
    EXPECT_TRUE(TUtility::Has({3, 5, 7}, 5));
    EXPECT_FALSE(TUtility::Has({3, 5, 7}, 4));
    EXPECT_FALSE(TUtility::Has({}, 0));
}

TEST(StringFunctionsTest, HTTPEncodeEscapesAllButUnreservedAndStopsAtNul)
{
    struct Case
    {
        QByteArray in, out;
    };
    // Letters, digits, "-", "." and "_" pass through, while "~", "+" and "/" are escaped as well.
    // Escapes use upper-case hex, and an embedded NUL ends the output.
    const Case cases[] = {
        {" ", "%20"}, {"\xE3", "%E3"}, {"aZ09-._~+/", "aZ09-._%7E%2B%2F"}, {QByteArray("ab\0cd", 5), "ab"}, {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TUtility::HTTPEncode(RawByteString(c.in)).bytes, c.out) << c.out.toStdString();
}

TEST(StringFunctionsTest, UrlEncodeUsesTheCodePage)
{
    // The text is encoded with the given code page before escaping, so the same character gives
    // three bytes under 65001 and two under 932. Code page 0 yields the 932 bytes here.
    EXPECT_EQ(TUtility::UrlEncode(QStringLiteral("あ a"), 65001), "%E3%81%82%20a");
    EXPECT_EQ(TUtility::UrlEncode(QStringLiteral("あ"), 932), "%82%A0");
    EXPECT_EQ(TUtility::UrlEncode(QStringLiteral("あ"), 0), "%82%A0");
    EXPECT_EQ(TUtility::UrlEncode("", 65001), "");
}

TEST(StringFunctionsTest, IsAsciiOnlyAndIsInt)
{
    // 0x7F counts as ASCII and 0x80 does not. An empty string also counts as ASCII only.
    EXPECT_TRUE(TUtility::IsAsciiOnly(RawByteString("abc\x7F")));
    EXPECT_FALSE(TUtility::IsAsciiOnly(RawByteString("ab\x80")));
    EXPECT_TRUE(TUtility::IsAsciiOnly(RawByteString()));
    EXPECT_TRUE(TUtility::IsAsciiOnly(QStringLiteral("abc")));
    EXPECT_FALSE(TUtility::IsAsciiOnly(QStringLiteral("é")));

    struct Case
    {
        QString text;
        bool isInt;
    };
    // Only ASCII digits are accepted, and leading zeros are allowed. A sign, a trailing space,
    // empty text and full-width digits all answer false.
    const Case cases[] = {
        {"007", true}, {"-1", false}, {"+1", false}, {"1 ", false}, {"", false}, {QStringLiteral("１２"), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TUtility::IsInt(c.text), c.isInt) << c.text.toStdString();
}

TEST(StringFunctionsTest, RegexMatchingAndValidation)
{
    EXPECT_TRUE(TUtility::IsMatchRegex("abc123", "\\d+"));
    EXPECT_FALSE(TUtility::IsMatchRegex("abc", "\\d+"));
    // An empty match does not count.
    EXPECT_FALSE(TUtility::IsMatchRegex("abc", "\\d*"));
    // A pattern that fails to compile raises ERegularExpressionError rather than answering false,
    // while ValidateRegexp below answers false for the same kind of pattern.
    EXPECT_THROW(TUtility::IsMatchRegex("abc", "(a"), ERegularExpressionError);

    EXPECT_TRUE(TUtility::ValidateRegexp("^a(b|c)+$"));
    EXPECT_FALSE(TUtility::ValidateRegexp("(a"));
    EXPECT_FALSE(TUtility::ValidateRegexp("a)(b"));
}

TEST(StringFunctionsTest, IsUrlAcceptsOnlyWholeHttpAddresses)
{
    struct Case
    {
        QString s;
        bool isUrl;
    };
    // Only http and https with a host after "//" pass, and the whole string must match. A trailing
    // LF, CRLF or U+2028 fails, as does a leading space, a space in the path or a non-ASCII
    // letter.
    const Case cases[] = {
        {"http://example.com/a?b=c&d=%20#x", true},
        {"https://example.com", true},
        {"http://example.com/a b", false},
        {"ftp://example.com", false},
        {"http://", false},
        {QStringLiteral("http://example.com/あ"), false},
        {"http://example.com\n", false},
        {"http://example.com\r\n", false},
        {QStringLiteral("http://example.com\u2028"), false},
        {" http://example.com", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TUtility::IsUrl(c.s), c.isUrl) << c.s.toStdString();
}

TEST(StringFunctionsTest, RemoveHtmlTagEndsAndNeverGrows)
{
    struct Case
    {
        QString in, out;
    };
    // A lone ">" stays, and an unclosed "<" drops the rest of the text. In "<<x>y" the tag runs
    // from the first "<" to the first ">".
    const Case cases[] = {
        {"<p>a<br />b</p>", "ab"}, {"a > b", "a > b"}, {"a<b", "a"}, {"<<x>y", "y"}, {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TUtility::RemoveHtmlTag(c.in), c.out) << c.in.toStdString();
}

TEST(StringFunctionsTest, ToCommaTextGroupsEveryRunOfDigits)
{
    struct Case
    {
        QString in, out;
    };
    // Every run of digits is grouped by itself, so digits after a decimal point are grouped too
    // ("56789" becomes "56,789"), and letters split one run from the next.
    const Case cases[] = {
        {"1234567", "1,234,567"},       {"-1234567", "-1,234,567"},       {"123", "123"},
        {"1234.56789", "1,234.56,789"}, {"a12345b1000", "a12,345b1,000"}, {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TUtility::ToCommaText(c.in), c.out) << c.in.toStdString();
}

TEST(StringFunctionsTest, ToCommaTextEqualsRepeatedRegexReplacement)
{
    // The grouping is the fixed point of this replacement.
    const QRegularExpression pattern(QStringLiteral(R"(([-+]?\d+)(\d\d\d))"));
    // Repeats the replacement until the string stops changing. Each pass puts a comma before the
    // last three digits of every run longer than three: "1234567" becomes "1234,567", then
    // "1,234,567".
    auto byRegex = [&](QString s) {
        for (;;) {
            QString next = s;
            next.replace(pattern, QStringLiteral("\\1,\\2"));
            if (next == s)
                return s;
            s = next;
        }
    };
    // The alphabet mixes digits with signs, dots, commas, a letter and a space so that random
    // strings hit sign handling and run boundaries.
    const QString alphabet = QStringLiteral("0123456789-+.,a ");
    quint32 seed = 12345;
    // A constant seed and linear congruential steps give the same 500 strings on every run, with
    // lengths 0 to 22.
    for (int n = 0; n < 500; ++n) {
        QString s;
        for (int k = 0; k < n % 23; ++k) {
            seed = seed * 1103515245u + 12345u;
            s += alphabet.at((seed >> 16) % alphabet.size());
        }
        EXPECT_EQ(TUtility::ToCommaText(s), byRegex(s)) << s.toStdString();
    }
}

TEST(StringFunctionsTest, ToZenkakuJoinsVoicedPairsAndMapsEveryHalfWidthKana)
{
    struct Case
    {
        QString in, out;
    };
    // A voiced or semi-voiced mark joins the kana before it where a combined form exists. After ｱ,
    // which has none, the mark becomes a separate full-width mark. Full-width letters, ASCII and
    // full-width kana pass through unchanged.
    const Case cases[] = {
        {QStringLiteral("ｶﾞ"), QStringLiteral("ガ")},
        {QStringLiteral("ﾊﾟﾋﾟｳﾞ"), QStringLiteral("パピヴ")},
        {QStringLiteral("ｱﾞ"), QStringLiteral("ア゛")},
        {QStringLiteral("ﾟ"), QStringLiteral("゜")},
        {QStringLiteral("｡｢｣､･ｦｧｯｰｱﾝ"), QStringLiteral("。「」、・ヲァッーアン")},
        {QStringLiteral("Ａa1ア"), QStringLiteral("Ａa1ア")},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TUtility::ToZenkaku(c.in), c.out) << c.in.toStdString();
    // Every half-width kana has a full-width form outside the half-width block.
    for (char16_t c = 0xFF61; c <= 0xFF9F; ++c) {
        const QString out = TUtility::ToZenkaku(QString(QChar(c)));
        // ASSERT stops the loop at the first character whose result is not exactly one character.
        ASSERT_EQ(out.size(), 1);
        EXPECT_TRUE(out[0].unicode() < 0xFF61 || out[0].unicode() > 0xFF9F) << int(c);
    }
}

TEST(FileNameTextTest, ConvertFileSystemNameDropsBreaksAndWidensTheRest)
{
    // Characters refused in file names become full-width forms, while tab, CR and LF are dropped
    // rather than widened. Other control characters such as 0x01, and ordinary spaces, stay.
    EXPECT_EQ(TUtility::ConvertFileSystemName("a:b?\tc"), QStringLiteral("a：b？c"));
    EXPECT_EQ(TUtility::ConvertFileSystemName("\\/*\"<>|\r\n"), QStringLiteral("￥／＊”＜＞｜"));
    EXPECT_EQ(TUtility::ConvertFileSystemName(QStringLiteral("\x01ok あ")), QStringLiteral("\x01ok あ"));
}

TEST(FileNameTextTest, ExtractFileBaseName)
{
    struct Case
    {
        QString in, out;
    };
    // Only the last extension goes, so "file.tar.gz" keeps "file.tar". "/" and "\" both separate
    // folders, and so does a colon: "x:y.htm" gives "y". A name that starts with a dot or a path
    // that ends with a separator gives empty text.
    const Case cases[] = {
        {"/a/b.c/file.tar.gz", "file.tar"},
        {"file", "file"},
        {"/a/b.c/file", "file"},
        {".hidden", ""},
        {"", ""},
        {"C:\\web\\index.html", "index"},
        {"C:index.html", "index"},
        {"a\\b.d/c.e\\f.txt", "f"},
        {"/home/u/x:y.htm", "y"},
        {"dir/", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TUtility::ExtractFileBaseName(c.in), c.out) << c.in.toStdString();
        // Both name functions take the same file-name part of a path.
        const QString name = Ftp::TFtp::FullPathToFileName({c.in}).constFirst();
        EXPECT_EQ(TUtility::ExtractFileBaseName(name), c.out) << c.in.toStdString();
        // The base name must be a prefix of the file name, so both functions cut the path at the
        // same separator.
        EXPECT_TRUE(name.startsWith(c.out)) << c.in.toStdString();
    }
}

TEST(WidthFunctionsTest, IsSingleLengthChar)
{
    struct Case
    {
        char16_t c;
        bool single;
    };
    // Tab, 0x00A7 and half-width katakana 0xFF71 take one cell. Hiragana, full-width A and the
    // ideographic space take two.
    const Case cases[] = {
        {u'A', true}, {u'\t', true}, {0x00A7, true}, {0xFF71, true}, {0x3042, false}, {0xFF21, false}, {0x3000, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TUtility::IsSingleLengthChar(QChar(c.c)), c.single) << int(c.c);
}

TEST(WidthFunctionsTest, SetByteLengthKeepsTheLongestBeginningThatFits)
{
    const QString wide = QString::fromUcs4(U"\U00020B9F");
    struct Case
    {
        QString s;
        int count;
        QString out;
    };
    // The count is in half-width cells, and a wide character that would cross the limit is left
    // out whole: "a全b" at 2 gives "a". A surrogate pair counts as two cells and is kept or dropped
    // as a unit.
    const Case cases[] = {
        {QStringLiteral("全角"), 3, QStringLiteral("全")},
        {QStringLiteral("a全b"), 3, QStringLiteral("a全")},
        {QStringLiteral("a全b"), 2, "a"},
        {QStringLiteral("ｱｲｳ"), 2, QStringLiteral("ｱｲ")},
        {"abc", 5, "abc"},
        {"abc", 0, ""},
        {"a" + wide + "b", 2, "a"},
        {"a" + wide + "b", 3, "a" + wide},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TUtility::SetByteLength(c.s, c.count), c.out) << c.s.toStdString();
}
