// Charset names, the code page named in a text, byte-order marks, and the
// font-charset and locale tables.

#include "utility/charset/MECSUtils.h"
#include "utility/text/Utility.Common.h"

#include <gtest/gtest.h>

using Utility::Common::TCodePage;

TEST(CodePage, GetCodePageByAlias)
{
    struct Case
    {
        const char16_t *name;
        unsigned short expected;
    };
    // Names are matched without regard to case, so euc-jp and EUC-JP both give 20932. A name
    // missing from the alias table falls back to the charset names, and a name that neither knows,
    // the empty one included, answers 65535.
    const Case cases[] = {
        {u"sjis", 932},
        {u"Windows-31J", 932},
        {u"euc-jp", 20932}, // the alias table says 20932 ...
        {u"EUC-JP", 20932},
        {u"x-euc", 20932},
        {u"jis", 50220},
        {u"CSISO2022JP", 50220},
        {u"_iso-2022-jp", 50221},
        {u"utf8", 65001},
        {u"US", 20127},
        {u"unicode-1-1-utf-7", 65000},
        {u"big5", 950}, // not an alias: the charset names answer
        {u"iso-8859-1", 28591},
        {u"pdc", 50220},
        {u"no-such-charset", 65535},
        {u"", 65535},
    };
    const TCodePage *codePages = TCodePage::GetInstance();
    for (const Case &c : cases)
        EXPECT_EQ(codePages->GetCodePage(QString::fromUtf16(c.name)), c.expected)
            << QString::fromUtf16(c.name).toStdString();
    // GetInstance hands out one shared object, so a second call must return the same pointer.
    EXPECT_EQ(TCodePage::GetInstance(), codePages);
}

TEST(CodePage, GetCodePageFromTextMatchesWholeNames)
{
    struct Case
    {
        const char16_t *text;
        unsigned short expected;
    };
    // A name counts only as a whole word, so the JIS inside Shift_JIS and the US inside status do
    // not match. When several names occur, the code page tried first wins, not the name met first,
    // and Japanese letters next to a name end it like a blank.
    const Case cases[] = {
        {u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">", 65001},
        {u"Content-Type: text/plain; charset=Shift_JIS", 932}, // not the JIS inside it
        {u"charset=\"iso-2022-jp\"", 50220},
        {u"charset=euc-jp;", 20932},
        {u"charset=x-sjis", 932},
        {u"encoding: us-ascii.", 20127},
        {u"status: OK, encoded body follows", 65535}, // no US or CODE inside words
        {u"plain text without a name", 65535},
        {u"", 65535},
        {u"JIS", 50220},
        {u"utf-8 or euc-jp", 20932},       // code pages are tried in their order
        {u"文字コードはUTF-8です", 65001}, // Japanese letters around a name end it
        {u"SJIS形式で保存", 932},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TCodePage::GetCodePageFromString(QString::fromUtf16(c.text)), c.expected)
            << QString::fromUtf16(c.text).toStdString();
}

TEST(CodePage, CharsetsAndCodePages)
{
    struct Case
    {
        const char16_t *charset;
        unsigned short codePage;
    };
    // CharsetToCodePage uses a separate table from the aliases: euc-jp gives 51932 here but 20932
    // there, csISO2022JP gives 50221 rather than 50220, and sjis is unknown here (65535). Case is
    // ignored.
    const Case toCodePage[] = {
        {u"PDC", 50220},     {u"euc-jp", 51932},         {u"csiso2022jp", 50221}, {u"csISO2022JP", 50221},
        {u"Shift_JIS", 932}, {u"x-mac-japanese", 10001}, {u"us-ascii", 20127},    {u"utf-7", 65000},
        {u"UTF-8", 65001},   {u"iso-2022-jp", 50220},    {u"windows-1252", 1252}, {u"sjis", 65535},
        {u"", 65535},
    };
    for (const Case &c : toCodePage)
        EXPECT_EQ(TCodePage::CharsetToCodePage(QString::fromUtf16(c.charset)), c.codePage)
            << QString::fromUtf16(c.charset).toStdString();

    // The reverse table gives one charset for several code pages (0 and 932 both give shift_jis,
    // 20932 and 51932 both give euc-jp) and an empty name for an unknown number. csISO2022JP is
    // written back with its mixed case.
    const Case toCharset[] = {
        {u"shift_jis", 0},       {u"shift_jis", 932},     {u"euc-jp", 20932},         {u"euc-jp", 51932},
        {u"iso-2022-jp", 50220}, {u"csISO2022JP", 50221}, {u"iso-2022-jp", 50222},    {u"utf-7", 65000},
        {u"utf-8", 65001},       {u"us-ascii", 20127},    {u"x-mac-japanese", 10001}, {u"", 4711},
    };
    for (const Case &c : toCharset)
        EXPECT_EQ(TCodePage::CodePageToCharset(c.codePage), QString::fromUtf16(c.charset)) << c.codePage;
}

TEST(CodePage, Preambles)
{
    // Only 65001, 1200 and 1201 have a preamble, and the 1200 and 1201 marks are the same two
    // bytes in opposite order; every other code page listed gets an empty one.
    EXPECT_EQ(TCodePage::GetPreamble(65001).bytes, QByteArray("\xEF\xBB\xBF"));
    EXPECT_EQ(TCodePage::GetPreamble(1200).bytes, QByteArray("\xFF\xFE"));
    EXPECT_EQ(TCodePage::GetPreamble(1201).bytes, QByteArray("\xFE\xFF"));
    for (unsigned short cp : {0, 932, 65000, 12000, 20932})
        EXPECT_TRUE(TCodePage::GetPreamble(cp).IsEmpty()) << cp;
}

TEST(CodePage, EnumerationOverloadsBehaveAsNumbers)
{
    // The TCodePage::Code overloads must behave exactly like the plain numbers: EUCJPInternet is
    // compared byte for byte with 51932, and ShiftJIS text must round-trip through both
    // enumeration overloads.
    const QString text = QString::fromUtf16(u"～―");
    EXPECT_EQ(Utility::Common::TStringUtils::UnicodeToAnsi(text, TCodePage::Code::EUCJPInternet).bytes,
              Utility::Common::TStringUtils::UnicodeToAnsi(text, 51932).bytes);
    const RawByteString sjis = Utility::Common::TStringUtils::UnicodeToAnsi(text, TCodePage::Code::ShiftJIS);
    EXPECT_EQ(Utility::Common::TStringUtils::ToUnicode(sjis, TCodePage::Code::ShiftJIS), text);
}

TEST(MecsCharset, MimeNames)
{
    // These MIME-name helpers answer 0, not 65535, for an unknown or empty charset, and an empty
    // name for an unknown code page.
    EXPECT_EQ(MecsCharsetToCodepage(QString()), 0);
    EXPECT_EQ(MecsCharsetToCodepage(u"no-such"_qs), 0);
    EXPECT_EQ(MecsCharsetToCodepage(u"SHIFT_JIS"_qs), 932);
    EXPECT_EQ(MecsCharsetToCodepage(u"euc-jp"_qs), 51932);
    EXPECT_EQ(MecsCodePageToCharset(65001), u"utf-8"_qs);
    EXPECT_EQ(MecsCodePageToCharset(4711), QString());
}

TEST(MecsCharset, FontCharsetsAndLocales)
{
    // An unknown code page maps to font charset 1, while 1252 maps to 0.
    EXPECT_EQ(CodePageToFontCharset(932), 128);
    EXPECT_EQ(CodePageToFontCharset(949), 129);
    EXPECT_EQ(CodePageToFontCharset(1361), 130);
    EXPECT_EQ(CodePageToFontCharset(936), 134);
    EXPECT_EQ(CodePageToFontCharset(950), 136);
    EXPECT_EQ(CodePageToFontCharset(1252), 0);
    EXPECT_EQ(CodePageToFontCharset(4711), 1);
    EXPECT_EQ(FontCharsetToCodePage(128), 932u);
    EXPECT_EQ(FontCharsetToCodePage(0), 1252u);
    EXPECT_EQ(FontCharsetToCodePage(99), 932u); // unknown: the system ANSI code page

    // Every value from 0 to 255 is checked, so exactly 128, 129, 130, 134 and 136 must count as
    // Far East and no others.
    for (int charset = 0; charset < 256; ++charset) {
        const bool farEast = charset == 128 || charset == 129 || charset == 130 || charset == 134 || charset == 136;
        EXPECT_EQ(IsFarEastCharSet(static_cast<std::uint8_t>(charset)), farEast) << charset;
    }
    // Only the listed LCIDs are pinned: 3076 and 4100 are inside the Far East set, while 5124 is
    // expected outside it.
    for (std::uint32_t lcid : {1028u, 1041u, 1042u, 2052u, 3076u, 4100u})
        EXPECT_TRUE(IsFarEastLCID(lcid)) << lcid;
    for (std::uint32_t lcid : {0u, 1033u, 1040u, 5124u})
        EXPECT_FALSE(IsFarEastLCID(lcid)) << lcid;
}
