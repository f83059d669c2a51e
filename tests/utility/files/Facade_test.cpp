/*
 * Checks that the TUtility and TMailUtils facades pass their calls on to the string, code-page,
 * file, HTML, system and mail helpers. Most tests run a table of cases through a facade call and,
 * where a direct helper exists, compare both answers. String positions are 1-based with 0 for not
 * found, and byte strings carry a code page that the case-changing calls must keep.
 */
#include "platform/Exceptions.h"
#include "support/TestSupport.h"
#include "utility/charset/MECSUtils.h"
#include "utility/files/StringUtility.h"
#include "utility/library/mail/EMail.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

using TestSupport::Hex;
using Utility::Common::TStringUtils;

TEST(FacadeTest, RPosTakesTheArgumentsTheOtherWayRound)
{
    struct Case
    {
        QString str, sub;
        int pos;
    };
    const Case cases[] = {
        {"abcabc", "bc", 5}, {"aaa", "aa", 2}, {"abc", "x", 0}, {"abc", "", 0}, {"", "a", 0},
    };
    for (const Case &c : cases) {
        // RPos gives the 1-based start of the last match, so "aaa" with "aa" gives 2 because
        // matches may overlap; an empty sub or string gives 0.
        EXPECT_EQ(TUtility::RPos(c.str, c.sub), c.pos) << c.str.toStdString();
        EXPECT_EQ(TUtility::RPos(c.str, c.sub), TStringUtils::RightPos(c.sub, c.str));
        EXPECT_EQ(TUtility::RightPos(c.sub, c.str), c.pos);
    }
}

TEST(FacadeTest, PosExFindsFromTheOffset)
{
    struct Case
    {
        QString sub, s;
        int offset, pos;
    };
    // Offsets are 1-based and 0 acts like 1; an offset past the end, an empty sub or an empty
    // string gives 0, and the byte-string overload must agree.
    const Case cases[] = {
        {"b", "abab", 1, 2}, {"b", "abab", 3, 4},  {"b", "abab", 5, 0}, {"b", "abab", 0, 2},
        {"", "abab", 1, 0},  {"ab", "abab", 2, 3}, {"x", "", 1, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TUtility::PosEx(c.sub, c.s, c.offset), c.pos) << c.s.toStdString() << " " << c.offset;
        EXPECT_EQ(TUtility::PosEx(RawByteString(c.sub.toLatin1()), RawByteString(c.s.toLatin1()), c.offset), c.pos);
    }
}

TEST(FacadeTest, ByteCaseChangesOnlyAsciiLettersThatStandForThemselves)
{
    struct Case
    {
        const char *bytes;
        int codePage;
        const char *upper, *lower;
    };
    // In a double-byte code page a lead byte takes the byte after it, so a trail byte that looks
    // like an ASCII letter is never changed; code page 0 behaves like 932 here, while 1252 and
    // 65001 change ASCII letters wherever they stand and leave other bytes alone.
    const Case cases[] = {
        {"61 5A 82 A0 E9 7A", 932, "41 5A 82 A0 E9 7A", "61 7A 82 A0 E9 7A"},                 // E9 7A is one character
        {"83 72 83 8B", 932, "83 72 83 8B", "83 72 83 8B"},                                   // ビル, not コル
        {"83 7C 83 43 83 93 83 67", 0, "83 7C 83 43 83 93 83 67", "83 7C 83 43 83 93 83 67"}, // ポイント
        {"61 83 72 7A 41", 0, "41 83 72 5A 41", "61 83 72 7A 61"},
        {"83 83 61", 932, "83 83 41", "83 83 61"}, // a lead byte pairs with the next byte only
        {"7A 83", 932, "5A 83", "7A 83"},          // a lead byte at the end
        {"41 5A C9 61", 1252, "41 5A C9 41", "61 7A C9 61"},
        {"E3 83 72 61", 65001, "E3 83 52 41", "E3 83 72 61"}, // UTF-8 has no double-byte form
    };
    for (const Case &c : cases) {
        const RawByteString text(Hex(c.bytes), c.codePage);
        const RawByteString upper = TUtility::UpperCase(text);
        const RawByteString lower = TUtility::LowerCase(text);
        EXPECT_EQ(upper.bytes, Hex(c.upper)) << c.bytes << " / " << c.codePage;
        EXPECT_EQ(lower.bytes, Hex(c.lower)) << c.bytes << " / " << c.codePage;
        // Both results keep the input's code page.
        EXPECT_EQ(upper.codePage, c.codePage);
        EXPECT_EQ(lower.codePage, c.codePage);
    }
}

TEST(FacadeTest, StringListSwapExchangesOrRaises)
{
    QStringList list{"a", "b", "c"};
    TUtility::StringListSwap(list, 0, 2);
    EXPECT_EQ(list, QStringList({"c", "b", "a"}));
    TUtility::StringListSwap(list, 1, 1);
    EXPECT_EQ(list, QStringList({"c", "b", "a"}));
    // An index below 0 or at the count raises EStringListError and leaves the list unchanged;
    // swapping an index with itself changes nothing.
    EXPECT_THROW(TUtility::StringListSwap(list, 0, 3), EStringListError);
    EXPECT_THROW(TUtility::StringListSwap(list, -1, 0), EStringListError);
    EXPECT_EQ(list, QStringList({"c", "b", "a"}));
}

TEST(FacadeTest, UniToRawKeepsTheLowByteOfEachUnit)
{
    // Each UTF-16 unit is cut to its low byte, so U+3042 becomes 42 and U+00E9 becomes E9; a NUL
    // stays one zero byte.
    EXPECT_EQ(TUtility::UniToRaw(QStringLiteral("A\u3042\u00E9")).bytes, Hex("41 42 E9"));
    EXPECT_EQ(TUtility::UniToRaw(QString(QChar(0))).bytes, Hex("00"));
}

TEST(FacadeTest, ForwardersReachTheConversionsAndFiles)
{
    const RawByteString sjis(Hex("82 A0 41"));
    EXPECT_EQ(TUtility::ToUnicode(sjis, 932), QStringLiteral("あA"));
    // The plain number and the TCodePage::Code overloads must decode the same bytes.
    EXPECT_EQ(TUtility::ToUnicode(sjis, Utility::Common::TCodePage::Code(932)), QStringLiteral("あA"));
    EXPECT_EQ(TUtility::UnicodeToAnsi(QStringLiteral("あA"), 932).bytes, sjis.bytes);
    EXPECT_EQ(TUtility::GetPreamble(65001).bytes, Hex("EF BB BF"));
    EXPECT_TRUE(TUtility::HasUtf8Bom(Hex("EF BB BF 41")));
    // Trim removes U+3000 as well as ASCII spaces.
    EXPECT_EQ(TUtility::Trim(QStringLiteral("\u3000 a ")), "a");
    // GetRegexText returns the first capture group.
    EXPECT_EQ(TUtility::GetRegexText("id=42;", "id=(\\d+)"), "42");
    EXPECT_EQ(TUtility::GetStringArrayFromStringList({"a", "b"}), QStringList({"a", "b"}));

    QTemporaryDir dir;
    const QString file = dir.filePath("text.txt");
    TUtility::SaveToFile(file, sjis);
    EXPECT_EQ(TUtility::LoadFromFile(file, 932), QStringLiteral("あA"));

    // The temporary file exists while the pointer lives and is gone once the pointer is released
    // at the end of the block.
    QString tempName;
    {
        const Utility::Common::ITempFilePtr temp = TUtility::CreateTempFile(".txt");
        tempName = temp->GetFileName();
        EXPECT_TRUE(QFileInfo::exists(tempName));
    }
    EXPECT_FALSE(QFileInfo::exists(tempName));
}

TEST(FacadeTest, ForwardersReachTheHtmlAndSystemServices)
{
    // Escaping covers <, >, & and the double quote; unescaping reads hex and decimal character
    // references.
    EXPECT_EQ(TUtility::HtmlEscape("<a href=\"x\">&</a>"), "&lt;a href=&quot;x&quot;&gt;&amp;&lt;/a&gt;");
    EXPECT_EQ(TUtility::HTMLUnescape("&lt;b&gt; &#x3042;&#12354;"), QStringLiteral("<b> ああ"));
    EXPECT_EQ(TUtility::Convert("A1", LCMAP_FULLWIDTH), QStringLiteral("Ａ１"));
    EXPECT_EQ(TUtility::ToIEConv(RawByteString(Hex("82 A0")), 932, 65001).bytes, Hex("E3 81 82"));
    EXPECT_EQ(TUtility::ParseCommandLine(R"(prog "a b" c)"), QStringList({"prog", "a b", "c"}));
    // The text comes from TSystemError, so both must agree and must not be empty.
    EXPECT_EQ(TUtility::GetErrorMessage(ENOENT), Utility::Windows::TSystemError::GetErrorMessage(ENOENT));
    EXPECT_FALSE(TUtility::GetErrorMessage(ENOENT).isEmpty());
    EXPECT_EQ(QString::fromLatin1(TAppInfo::KeyWordStr[TAppInfo::vrProductName]), "ProductName");
}

TEST(FacadeTest, MailUtilsPassOnToTheMailUnit)
{
    EXPECT_EQ(TMailUtils::GetMailAddress("Taro <taro@example.jp>"), "taro@example.jp");
    EXPECT_TRUE(TMailUtils::IsMailAddress("taro@example.jp"));
    EXPECT_FALSE(TMailUtils::IsMailAddress("taro example.jp"));
    // The list already holds the first address, yet afterwards it holds each of the two addresses
    // once.
    QStringList all{"a@example.jp"};
    TMailUtils::GetMailAddressAll("a@example.jp, b@example.jp", all);
    EXPECT_EQ(all, QStringList({"a@example.jp", "b@example.jp"}));
    // A wave dash and a minus sign as Windows writes them, which JIS holds in other forms.
    const QString text = QStringLiteral("\uFF5E\uFF0D\u2225");
    // ConvertJis maps the first character to U+301C and must agree with EMail's own ConvertJis.
    EXPECT_EQ(TMailUtils::ConvertJis(text).at(0), QChar(0x301C));
    EXPECT_EQ(TMailUtils::ConvertJis(text), EMail::TMailUtils::ConvertJis(text));
    // ConvertCharSet applies the JIS mapping for code page 50220 and leaves the text as it is for
    // 65001.
    EXPECT_EQ(TMailUtils::ConvertCharSet(text, 50220), EMail::TMailUtils::ConvertJis(text));
    EXPECT_EQ(TMailUtils::ConvertCharSet(text, 65001), text);
}
