/*
 * Maps charset names to code-page numbers and back, and finds a code page named inside a text. One
 * TCodePage, built on first use, holds upper-cased aliases for each code page. GetCodePage and
 * GetCodePageFromString search those aliases, and GetCodePage falls back to CharsetToCodePage when
 * nothing matches. CharsetToCodePage and CodePageToCharset ask MecsCharsetToCodepage and
 * MecsCodePageToCharset first, and only then the fixed FallbackCharsets and FallbackNames tables.
 * GetPreamble gives the byte-order mark of the UTF-8 and UTF-16 code pages.
 */
#include "utility/text/Utility.Common.h"

#include "utility/charset/MECSUtils.h"

#include <QSet>

#include <algorithm>

namespace Utility::Common {

namespace {

// One row of the fallback tables: a charset name and its code page.
struct TNameToCodePage
{
    const char *name;
    unsigned short codePage;
};

// Answers kept for the names mail and Web pages use most, whatever the
// charset database says.
constexpr TNameToCodePage FallbackCharsets[] = {
    {"shift_jis", 932},     {"ms_kanji", 932}, {"csshiftjis", 932},       {"cswindows31j", 932}, {"shift-jis", 932},
    {"x-ms-cp932", 932},    {"x-sjis", 932},   {"x-mac-japanese", 10001}, {"us-ascii", 20127},   {"iso-2022-jp", 50220},
    {"csiso2022jp", 50221}, {"euc-jp", 51932}, {"utf-7", 65000},          {"utf-8", 65001},
};

// Searched by number in CodePageToCharset, so several numbers can answer the same name: 20932 and
// 51932 both give "euc-jp", and 0 gives "shift_jis".
constexpr TNameToCodePage FallbackNames[] = {
    {"shift_jis", 0},       {"shift_jis", 932}, {"x-mac-japanese", 10001}, {"us-ascii", 20127},
    {"euc-jp", 20932},      {"euc-jp", 51932},  {"iso-2022-jp", 50220},    {"iso-2022-jp", 50222},
    {"csISO2022JP", 50221}, {"utf-7", 65000},   {"utf-8", 65001},
};

// Charset names are ASCII: a Japanese letter next to one ("UTF-8で") ends
// the name instead of hiding it.
bool IsNameCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'-' || u == u'_';
}

// The whole names in an upper-cased text: runs of ASCII letters, digits, "-", "_".
QSet<QString> NamesIn(const QString &upper)
{
    QSet<QString> names;
    qsizetype start = -1;
    // The loop runs one step past the end so that a name reaching the end of the text is still
    // closed: "CHARSET=UTF-8" yields CHARSET and UTF-8.
    for (qsizetype i = 0; i <= upper.size(); ++i) {
        const bool inName = i < upper.size() && IsNameCharacter(upper.at(i));
        if (inName && start < 0)
            start = i;
        else if (!inName && start >= 0) {
            names.insert(upper.mid(start, i - start));
            start = -1;
        }
    }
    return names;
}

} // namespace

TCodePage::TCodePage()
{
    // Each code page is added once here, with its aliases sorted and already upper case, so
    // lookups only have to upper-case the input.
    const auto add = [this](unsigned short codePage, QStringList aliases) {
        aliases.sort();
        FCodePages.emplace(QString::number(codePage), std::move(aliases));
    };
    add(932, {u"MS_KANJI"_qs, u"CSSHIFTJIS"_qs, u"CSWINDOWS31J"_qs, u"SHIFT-JIS"_qs, u"X-MS-CP932"_qs, u"X-SJIS"_qs,
              u"SJIS"_qs, u"WINDOWS-31J"_qs, u"SHIFT_JIS"_qs});
    add(20127, {u"ASCII"_qs, u"US"_qs, u"US-ASCII"_qs, u"CODE"_qs});
    add(50220,
        {u"CSISO2022JP"_qs, u"JIS"_qs, u"ISO2022JP"_qs, u"JIS_ENCODING"_qs, u"CSJISENCODING"_qs, u"ISO-2022-JP"_qs});
    add(50221, {u"_ISO-2022-JP"_qs});
    add(20932, {u"EXTENDED_UNIX_CODE_PACKED_FORMAT_FOR_JAPANESE"_qs, u"CSEUCPKDFMTJAPANESE"_qs, u"X-EUC"_qs,
                u"X-EUC-JP"_qs, u"EUCJIS"_qs, u"EUC_JP"_qs, u"EUCJP"_qs, u"X-EUCJP"_qs, u"EUC-JP"_qs});
    add(65000, {u"CSUNICODE11UTF7"_qs, u"UNICODE-1-1-UTF-7"_qs, u"X-UNICODE-2-0-UTF-7"_qs, u"UTF7"_qs, u"UTF-7"_qs});
    add(65001, {u"UNICODE-1-1-UTF-8"_qs, u"UNICODE-2-0-UTF-8"_qs, u"X-UNICODE-2-0-UTF-8"_qs, u"UTF8"_qs, u"UTF-8"_qs});
}

TCodePage *TCodePage::GetInstance()
{
    // A function-local static, built on the first call (initialisation is thread-safe under C++11)
    // and destroyed at program exit.
    static TCodePage instance;
    return &instance;
}

unsigned short TCodePage::GetCodePage(const QString &CodeName) const
{
    // Only CodeName is upper-cased, and the alias must match exactly. The fallback gets the
    // original text, because CharsetToCodePage lower-cases it itself.
    const QString name = CodeName.toUpper();
    for (const auto &[codePage, aliases] : FCodePages)
        if (aliases.contains(name))
            return codePage.toUShort();
    return CharsetToCodePage(CodeName);
}

unsigned short TCodePage::GetCodePageFromString(const QString &Text)
{
    // Whole names only: "SHIFT_JIS" must not be read as the "JIS" inside it,
    // nor "STATUS" as "US".
    const QSet<QString> names = NamesIn(Text.toUpper());
    // std::map orders the keys as text, so code pages are tried as 20127, 20932, 50220, 50221,
    // 65000, 65001 and then 932. "US SJIS" therefore gives 20127.
    for (const auto &[codePage, aliases] : GetInstance()->FCodePages)
        for (const QString &alias : aliases)
            if (names.contains(alias))
                return codePage.toUShort();
    return 65535;
}

unsigned short TCodePage::CharsetToCodePage(const QString &CharSet)
{
    const QString lower = CharSet.toLower();
    // "pdc" is answered before the MECS lookup, so that lookup never decides it.
    if (lower == u"pdc")
        return 50220;
    // A zero answer counts as unknown and falls through to the table.
    if (const std::uint16_t known = MecsCharsetToCodepage(CharSet))
        return known;
    for (const TNameToCodePage &e : FallbackCharsets)
        if (lower == QLatin1String(e.name))
            return e.codePage;
    return 65535;
}

QString TCodePage::CodePageToCharset(unsigned short CodePage)
{
    // 20932 is asked for as 51932. If MECS has no name for it, the table below still answers
    // "euc-jp" for 20932.
    const QString known = MecsCodePageToCharset(CodePage == 20932 ? 51932 : CodePage);
    if (!known.isEmpty())
        return known;
    for (const TNameToCodePage &e : FallbackNames)
        if (e.codePage == CodePage)
            return QString::fromLatin1(e.name);
    return {};
}

RawByteString TCodePage::GetPreamble(unsigned short CodePage)
{
    // Only these three numbers have a mark; any other number, 0 and 65535 included, gets empty
    // bytes.
    switch (CodePage) {
    case 65001:
        return RawByteString(QByteArray("\xEF\xBB\xBF"));
    case 1200:
        return RawByteString(QByteArray("\xFF\xFE"));
    case 1201:
        return RawByteString(QByteArray("\xFE\xFF"));
    default:
        return {};
    }
}

} // namespace Utility::Common
