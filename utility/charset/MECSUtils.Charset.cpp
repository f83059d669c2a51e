// Charset names and font charsets. Fixed tables: this system has no MIME
// database of code pages, and the answers must not depend on the machine.

#include "utility/charset/MECSUtils.h"

#include <array>

namespace {

// One name and code page pair. CharsetTable and WebCharsetTable both use it: the first is searched
// by name, the second by code page. Code pages fit 16 bits here, while the font table stores them
// in 32.
struct TCharsetEntry
{
    const char *charset;
    std::uint16_t codePage;
};

// Charset name -> code page, as Web pages and mail headers name them.
constexpr std::array<TCharsetEntry, 62> CharsetTable{{
    {"ansi_x3.4-1968", 20127},
    {"ascii", 20127},
    {"big5", 950},
    {"cp866", 866},
    {"csEUCPkdFmtJapanese", 51932},
    {"csISO2022JP", 50221},
    {"csshiftjis", 932},
    {"cswindows31j", 932},
    {"euc-cn", 51936},
    {"euc-jp", 51932},
    {"euc-kr", 51949},
    {"Extended_UNIX_Code_Packed_Format_for_Japanese", 51932},
    {"gb18030", 54936},
    {"gb2312", 936},
    {"hz-gb-2312", 52936},
    {"ibm852", 852},
    {"ibm866", 866},
    {"iso-2022-jp", 50220},
    {"iso-2022-kr", 50225},
    {"iso-8859-1", 28591},
    {"iso-8859-2", 28592},
    {"iso-8859-3", 28593},
    {"iso-8859-4", 28594},
    {"iso-8859-5", 28595},
    {"iso-8859-6", 28596},
    {"iso-8859-7", 28597},
    {"iso-8859-8", 28598},
    {"iso-8859-9", 28599},
    {"iso-8859-13", 28603},
    {"iso-8859-15", 28605},
    {"koi8-r", 20866},
    {"koi8-u", 21866},
    {"ks_c_5601-1987", 949},
    {"latin1", 28591},
    {"macintosh", 10000},
    {"ms_kanji", 932},
    {"shift-jis", 932},
    {"shift_jis", 932},
    {"unicode", 1200},
    {"unicodeFFFE", 1201},
    {"us-ascii", 20127},
    {"utf-16", 1200},
    {"utf-16be", 1201},
    {"utf-16le", 1200},
    {"utf-7", 65000},
    {"utf-8", 65001},
    {"windows-1250", 1250},
    {"windows-1251", 1251},
    {"windows-1252", 1252},
    {"windows-1253", 1253},
    {"windows-1254", 1254},
    {"windows-1255", 1255},
    {"windows-1256", 1256},
    {"windows-1257", 1257},
    {"windows-1258", 1258},
    {"windows-31j", 932},
    {"windows-874", 874},
    {"x-euc", 51932},
    {"x-euc-jp", 51932},
    {"x-mac-japanese", 10001},
    {"x-ms-cp932", 932},
    {"x-sjis", 932},
}};

// Code page -> the charset name Web pages use for it.
constexpr std::array<TCharsetEntry, 44> WebCharsetTable{{
    {"shift_jis", 932},     {"euc-jp", 20932},      {"euc-jp", 51932},      {"iso-2022-jp", 50220},
    {"csISO2022JP", 50221}, {"iso-2022-jp", 50222}, {"utf-7", 65000},       {"utf-8", 65001},
    {"us-ascii", 20127},    {"unicode", 1200},      {"unicodeFFFE", 1201},  {"x-mac-japanese", 10001},
    {"macintosh", 10000},   {"big5", 950},          {"gb2312", 936},        {"ks_c_5601-1987", 949},
    {"euc-kr", 51949},      {"euc-cn", 51936},      {"GB18030", 54936},     {"hz-gb-2312", 52936},
    {"iso-2022-kr", 50225}, {"cp866", 866},         {"ibm852", 852},        {"koi8-r", 20866},
    {"koi8-u", 21866},      {"windows-874", 874},   {"windows-1250", 1250}, {"windows-1251", 1251},
    {"Windows-1252", 1252}, {"windows-1253", 1253}, {"windows-1254", 1254}, {"windows-1255", 1255},
    {"windows-1256", 1256}, {"windows-1257", 1257}, {"windows-1258", 1258}, {"iso-8859-1", 28591},
    {"iso-8859-2", 28592},  {"iso-8859-3", 28593},  {"iso-8859-4", 28594},  {"iso-8859-5", 28595},
    {"iso-8859-6", 28596},  {"iso-8859-7", 28597},  {"iso-8859-8", 28598},  {"iso-8859-9", 28599},
}};

// A code page and the one-byte font charset it maps to. FontCharsetTable is read in both
// directions, and each code page and each charset appears in it once.
struct TFontCharsetEntry
{
    std::uint32_t codePage;
    std::uint8_t charset;
};

// The Windows font charsets of the ANSI code pages.
constexpr std::array<TFontCharsetEntry, 16> FontCharsetTable{{
    {1252, 0},
    {42, 2},
    {932, 128},
    {949, 129},
    {1361, 130},
    {936, 134},
    {950, 136},
    {1253, 161},
    {1254, 162},
    {1258, 163},
    {1255, 177},
    {1256, 178},
    {1257, 186},
    {1251, 204},
    {874, 222},
    {1250, 238},
}};

} // namespace

// Scans WebCharsetTable in order and returns the first name whose code page matches, spelled as
// the table spells it: 51932 gives "euc-jp" and 1252 gives "Windows-1252". A code page missing
// from this table yields an empty string, even one CharsetTable knows, such as 28603.
QString MecsCodePageToCharset(std::uint16_t CodePage)
{
    for (const TCharsetEntry &e : WebCharsetTable)
        if (e.codePage == CodePage)
            return QString::fromLatin1(e.charset);
    return {};
}

// Matches the whole name against CharsetTable ignoring case, with no trimming, so "UTF-8" gives
// 65001 but " utf-8" gives 0. Names do not round-trip: "latin1" gives 28591, which
// MecsCodePageToCharset turns into "iso-8859-1".
std::uint16_t MecsCharsetToCodepage(const QString &Charset)
{
    // An empty name never matches. 0 is also the answer for any unknown name, so callers cannot
    // tell the two apart.
    if (Charset.isEmpty())
        return 0;
    for (const TCharsetEntry &e : CharsetTable)
        if (Charset.compare(QLatin1String(e.charset), Qt::CaseInsensitive) == 0)
            return e.codePage;
    return 0;
}

// Looks the code page up in FontCharsetTable: 1252 gives 0 and 932 gives 128. Any code page not
// listed, 65001 for one, gives 1.
std::uint8_t CodePageToFontCharset(std::uint32_t CodePage)
{
    for (const TFontCharsetEntry &e : FontCharsetTable)
        if (e.codePage == CodePage)
            return e.charset;
    return 1;
}

// The reverse look-up: 128 gives 932. Any charset the table lacks, 1 included, falls back to the
// value MecsGetACP returns.
std::uint32_t FontCharsetToCodePage(std::uint8_t Charset)
{
    for (const TFontCharsetEntry &e : FontCharsetTable)
        if (e.charset == Charset)
            return e.codePage;
    return MecsGetACP();
}

// True exactly for the five charsets FontCharsetTable gives to code pages 932, 949, 1361, 936 and
// 950. It is a fixed test, not a table look-up.
bool IsFarEastCharSet(std::uint8_t Charset)
{
    return Charset == 128 || Charset == 129 || Charset == 130 || Charset == 134 || Charset == 136;
}

// Compares against six fixed locale identifiers; no table or system query is involved.
bool IsFarEastLCID(std::uint32_t LCID)
{
    return LCID == 1028 || LCID == 1041 || LCID == 1042 || LCID == 2052 || LCID == 3076 || LCID == 4100;
}
