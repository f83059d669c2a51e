/*
 * String helpers for case, quotes, ranges, URL encoding, ASCII and digit checks,
 * regular-expression checks, display width and cutting, HTML tag removal, digit grouping,
 * conversion of half-width kana to full width, and making characters fit for file names. Each
 * function stands alone and keeps no state. Widths come from the MECS East Asian width functions,
 * and URL encoding first converts text to bytes of a given code page.
 */
#include "utility/files/StringUtility.h"

#include "platform/Exceptions.h"
#include "utility/charset/MECSUtils.h"
#include "utility/files/FileNamePart.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

bool IsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool IsAsciiLetterOrDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

// ASCII only: every A to Z is lowered, then the first character is raised if it is a to z.
// Example: "hELLO wORLD" gives "Hello world"; " abc" stays " abc", and non-ASCII letters are left
// as they are.
QString TUtility::Capitalize(const QString &AStr)
{
    QString result = AStr;
    for (QChar &c : result)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    if (!result.isEmpty() && result[0] >= u'a' && result[0] <= u'z')
        result[0] = QChar(result[0].unicode() - 32);
    return result;
}

// Strips every leading and trailing AQuote, not only one pair, and leaves quotes inside untouched.
// Example: "''a''b''" gives "a''b"; a text of quotes only gives "".
QString TUtility::DequotedStr(const QString &S, QChar AQuote)
{
    qsizetype first = 0;
    qsizetype last = S.size();
    while (first < last && S.at(first) == AQuote)
        ++first;
    while (last > first && S.at(last - 1) == AQuote)
        --last;
    return S.mid(first, last - first);
}

// Src must begin with Quote, otherwise the result is empty. A doubled quote inside stands for one
// quote, the first lone quote ends the value, and what follows is dropped. Example: "'it''s' x"
// gives "it's"; a missing closing quote takes the rest of the text.
QString TUtility::ExtractQuoted(const QString &Src, QChar Quote)
{
    if (Src.isEmpty() || Src.at(0) != Quote)
        return QString();
    QString result;
    for (qsizetype i = 1; i < Src.size(); ++i) {
        if (Src.at(i) != Quote) {
            result += Src.at(i);
            continue;
        }
        if (i + 1 < Src.size() && Src.at(i + 1) == Quote) {
            result += Quote;
            ++i;
            continue;
        }
        break;
    }
    return result;
}

// Keeps what follows the first FromStr, then what precedes the first ToStr in that rest; a marker
// that is empty or not found leaves its side uncut. Example: "a[b]c" with "[" and "]" gives "b".
QString TUtility::GetRangeText(const QString &S, const QString &FromStr, const QString &ToStr)
{
    QString result = S;
    if (!FromStr.isEmpty()) {
        const qsizetype at = result.indexOf(FromStr);
        if (at >= 0)
            result = result.mid(at + FromStr.size());
    }
    if (!ToStr.isEmpty()) {
        const qsizetype at = result.indexOf(ToStr);
        if (at >= 0)
            result = result.left(at);
    }
    return result;
}

bool TUtility::Has(const TIntegerDynArray &Ids, int Id)
{
    return std::find(Ids.begin(), Ids.end(), Id) != Ids.end();
}

// ASCII letters, digits, "-", "." and "_" are kept; every other byte becomes "%" and two
// upper-case hex digits, so a space gives "%20". Encoding stops at the first NUL byte.
RawByteString TUtility::HTTPEncode(const RawByteString &AStr)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(AStr.bytes.size() * 3);
    for (const char c : AStr.bytes) {
        if (c == '\0')
            break;
        if (IsAsciiLetterOrDigit(c) || c == '-' || c == '.' || c == '_') {
            out += c;
        } else {
            const auto b = static_cast<unsigned char>(c);
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 0x0F];
        }
    }
    return RawByteString(std::move(out));
}

QString TUtility::UrlEncode(const QString &AStr, std::uint32_t CodePage)
{
    if (AStr.isEmpty())
        return AStr;
    // The text becomes CodePage bytes first, so a character of several bytes gives several "%XX";
    // the result is pure ASCII, so Latin-1 decoding keeps it exactly.
    return QString::fromLatin1(HTTPEncode(UTF16ToAnsi(AStr, CodePage)).bytes);
}

bool TUtility::IsAsciiOnly(const RawByteString &Text)
{
    // True only when every byte is below 0x80; an empty text is true.
    return std::all_of(Text.bytes.begin(), Text.bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool TUtility::IsAsciiOnly(const QString &Text)
{
    return std::all_of(Text.begin(), Text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

bool TUtility::IsInt(const QString &Text)
{
    // ASCII digits only, with no sign or spaces; "" is false, and there is no range check, so any
    // number of digits is true.
    return !Text.isEmpty() && std::all_of(Text.begin(), Text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool TUtility::IsMatchRegex(const QString &S, const QString &Regex)
{
    return Utility::Common::TRegexUtility::IsMatch(S, Regex, Utility::Common::roNotEmpty);
}

bool TUtility::IsUrl(const QString &S)
{
    // "$" would also accept a line break after the address; an address must
    // end where the text ends, hence "\z".
    static const QString pattern = QStringLiteral(R"(^https?(:\/\/[-\_\.!~\*'\(\)a-zA-Z0-9;\/\?:\@&=\+\$,%#]+)\z)");
    return IsMatchRegex(S, pattern);
}

// The pattern is tried against an empty string only to see whether it compiles; the match result
// is ignored, and any Exception counts as invalid.
bool TUtility::ValidateRegexp(const QString &Regex)
{
    try {
        Utility::Common::TRegexUtility::IsMatch(QString(), Regex);
        return true;
    } catch (const Exception &) {
        return false;
    }
}

bool TUtility::IsSingleLengthChar(QChar C)
{
    // Ambiguous width counts as single here, while WordRapSingleLine gives it 2 cells; a lone
    // surrogate unit is measured by itself.
    switch (MecsEastAsianWidth(C.unicode())) {
    case eawFullwidth:
    case eawWide:
        return false;
    default:
        return true;
    }
}

// Returns the longest prefix whose width fits in Count, taking 2 for each full-width code point
// and 1 for any other. A character that would cross the limit is dropped whole. Example: "aあb"
// with Count 2 gives "a", since adding あ makes 3. A Count of 0 or less gives "".
QString TUtility::SetByteLength(const QString &S, int Count)
{
    int width = 0;
    qsizetype i = 0;
    while (i < S.size()) {
        // Measured by code point, so a surrogate pair is kept or cut whole.
        const bool pair = S.at(i).isHighSurrogate() && i + 1 < S.size() && S.at(i + 1).isLowSurrogate();
        const char32_t codePoint = pair ? QChar::surrogateToUcs4(S.at(i), S.at(i + 1)) : S.at(i).unicode();
        width += MecsIsFullWidth(codePoint) ? 2 : 1;
        if (width > Count)
            break;
        i += pair ? 2 : 1;
    }
    return S.left(i);
}

// Drops everything from each "<" to the next ">", with no regard for quotes inside a tag; a ">"
// outside any tag is kept. Example: "a<b>c</b>" gives "ac".
QString TUtility::RemoveHtmlTag(const QString &Text)
{
    QString result;
    result.reserve(Text.size());
    qsizetype i = 0;
    while (i < Text.size()) {
        const qsizetype open = Text.indexOf(u'<', i);
        if (open < 0) {
            result += QStringView(Text).mid(i);
            break;
        }
        result += QStringView(Text).mid(i, open - i);
        const qsizetype close = Text.indexOf(u'>', open + 1);
        // An unclosed tag takes the rest of the text with it.
        if (close < 0)
            break;
        i = close + 1;
    }
    return result;
}

QString TUtility::ToCommaText(const QString &S)
{
    // The fixed point of replacing "([-+]?\d+)(\d\d\d)" by "$1,$2" until
    // nothing changes: every run of ASCII digits grouped by three from its
    // right end. Built in one pass, as the repeated replacement takes time
    // quadratic in the length of a run.
    QString result;
    result.reserve(S.size() + S.size() / 3);
    qsizetype i = 0;
    while (i < S.size()) {
        if (!IsAsciiDigit(S.at(i))) {
            result += S.at(i++);
            continue;
        }
        qsizetype end = i;
        while (end < S.size() && IsAsciiDigit(S.at(end)))
            ++end;
        for (qsizetype k = i; k < end; ++k) {
            // A comma goes before a digit when the digits from it to the end of the run are a
            // multiple of three. Example: "1234567" gets commas before the 2 and the 5, giving
            // "1,234,567". Digits after a decimal point form a run of their own too, so "0.12345"
            // gives "0.12,345".
            if (k > i && (end - k) % 3 == 0)
                result += u',';
            result += S.at(k);
        }
        i = end;
    }
    return result;
}

QString TUtility::ToZenkaku(const QString &AStr)
{
    if (AStr.isEmpty())
        return AStr;
    // Voiced and semi-voiced pairs first, so a kana and its mark become one character.
    static const std::pair<const char16_t *, const char16_t *> pairs[] = {
        {u"ｶﾞ", u"ガ"}, {u"ｷﾞ", u"ギ"}, {u"ｸﾞ", u"グ"}, {u"ｹﾞ", u"ゲ"}, {u"ｺﾞ", u"ゴ"}, {u"ｻﾞ", u"ザ"}, {u"ｼﾞ", u"ジ"},
        {u"ｽﾞ", u"ズ"}, {u"ｾﾞ", u"ゼ"}, {u"ｿﾞ", u"ゾ"}, {u"ﾀﾞ", u"ダ"}, {u"ﾁﾞ", u"ヂ"}, {u"ﾂﾞ", u"ヅ"}, {u"ﾃﾞ", u"デ"},
        {u"ﾄﾞ", u"ド"}, {u"ﾊﾞ", u"バ"}, {u"ﾊﾟ", u"パ"}, {u"ﾋﾞ", u"ビ"}, {u"ﾋﾟ", u"ピ"}, {u"ﾌﾞ", u"ブ"}, {u"ﾌﾟ", u"プ"},
        {u"ﾍﾞ", u"ベ"}, {u"ﾍﾟ", u"ペ"}, {u"ﾎﾞ", u"ボ"}, {u"ﾎﾟ", u"ポ"}, {u"ｳﾞ", u"ヴ"},
    };
    // U+FF61 to U+FF9F in order.
    static const char16_t singles[] = u"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌ"
                                      u"ネノハヒフヘホマミムメモヤユヨラリルレロワン゛゜";
    // One entry per code point from U+FF61 to U+FF9F plus the terminating null, so indexing by c -
    // 0xFF61 stays inside the table.
    static_assert(sizeof singles / sizeof singles[0] == 0xFF9F - 0xFF61 + 2);

    QString result = AStr;
    for (const auto &[from, to] : pairs)
        result.replace(QString::fromUtf16(from), QString::fromUtf16(to));
    // Characters outside the half-width block are left as they are; a sound mark left over after
    // the pair step is mapped by itself.
    for (QChar &c : result)
        if (c.unicode() >= 0xFF61 && c.unicode() <= 0xFF9F)
            c = QChar(singles[c.unicode() - 0xFF61]);
    return result;
}

// ---- File names ----

QString TUtility::ConvertFileSystemName(const QString &Path)
{
    QString result;
    result.reserve(Path.size());
    for (const QChar c : Path) {
        switch (c.unicode()) {
        case u'\t':
        case u'\n':
        case u'\r':
            break;
        case u'\\':
            result += QChar(0xFFE5);
            break;
        case u'/':
            result += QChar(0xFF0F);
            break;
        case u':':
            result += QChar(0xFF1A);
            break;
        case u'*':
            result += QChar(0xFF0A);
            break;
        case u'?':
            result += QChar(0xFF1F);
            break;
        case u'"':
            result += QChar(0x201D);
            break;
        case u'<':
            result += QChar(0xFF1C);
            break;
        case u'>':
            result += QChar(0xFF1E);
            break;
        case u'|':
            result += QChar(0xFF5C);
            break;
        default:
            result += c;
        }
    }
    return result;
}

QString TUtility::ExtractFileBaseName(const QString &FileName)
{
    const QString name = FileNames::FileNamePart(FileName);
    const qsizetype dot = name.lastIndexOf(u'.');
    // Cut before the last dot only: "archive.tar.gz" gives "archive.tar", ".profile" gives "", and
    // a name with no dot is returned whole.
    return dot < 0 ? name : name.left(dot);
}
