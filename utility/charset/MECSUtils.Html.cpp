// Unit MECSUtils: escaping text for HTML and reading character references
// back.

#include "utility/charset/MECSUtils.h"

#include <optional>

namespace {

struct TNamedReference
{
    const char *name;
    char16_t character;
};

constexpr TNamedReference NamedReferences[] = {
    {"&amp;", u'&'},
    {"&lt;", u'<'},
    {"&gt;", u'>'},
    {"&quot;", u'"'},
};

constexpr std::size_t WindowSize = 10;

std::uint32_t AsciiLower(std::uint32_t c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// Whether the code points from Pos, lower-cased, start with Name, looking at
// no more than the window after the "&".
bool StartsWith(const UCS4String &points, std::size_t end, std::size_t pos, const char *name)
{
    std::size_t i = 0;
    for (; name[i] != 0; ++i) {
        if (i >= WindowSize || pos + i >= end ||
            AsciiLower(points[pos + i]) != static_cast<std::uint32_t>(static_cast<unsigned char>(name[i])))
            return false;
    }
    return true;
}

int DigitValue(std::uint32_t c, int base)
{
    int v = -1;
    if (c >= '0' && c <= '9')
        v = static_cast<int>(c - '0');
    else if (c >= 'a' && c <= 'f')
        v = static_cast<int>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
        v = static_cast<int>(c - 'A' + 10);
    return v < base ? v : -1;
}

// A whole number as the run-time library reads one: leading spaces, a sign,
// then decimal digits, or hexadecimal ones after x, X, $, 0x or 0X. Values
// that do not fit 32 bits are no number.
std::optional<std::int64_t> ReadNumber(const UCS4String &points, std::size_t first, std::size_t last)
{
    std::size_t i = first;
    while (i < last && points[i] == ' ')
        ++i;
    bool negative = false;
    if (i < last && (points[i] == '+' || points[i] == '-'))
        negative = points[i++] == '-';
    int base = 10;
    if (i < last && (points[i] == 'x' || points[i] == 'X' || points[i] == '$')) {
        base = 16;
        ++i;
    } else if (i + 1 < last && points[i] == '0' && (points[i + 1] == 'x' || points[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= last)
        return std::nullopt;
    const std::int64_t limit = base == 16 ? 0xFFFFFFFFll : 0x80000000ll;
    std::int64_t value = 0;
    for (; i < last; ++i) {
        const int digit = DigitValue(points[i], base);
        if (digit < 0)
            return std::nullopt;
        value = value * base + digit;
        if (value > limit)
            return std::nullopt;
    }
    if (base == 10 && !negative && value > 0x7FFFFFFFll)
        return std::nullopt;
    return negative ? -value : value;
}

// The text a numeric reference stands for: nothing for 0, U+FFFD for what
// is no Unicode scalar value (negative, a surrogate, above U+10FFFF).
QString CharacterOf(std::int64_t value)
{
    if (value < 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return QString(QChar(0xFFFD));
    return CodePointToUTF16(static_cast<std::uint32_t>(value));
}

} // namespace

QString MecsHTMLEncode(const QString &S)
{
    const UCS4String points = UTF16ToUTF32(S);
    QString out;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const std::uint32_t c = points[i];
        switch (c) {
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        default:
            if (c > 0xFFFF)
                out += QLatin1String("&#x") + QString::number(c, 16).toUpper() + QLatin1Char(';');
            else
                out += CodePointToUTF16(c);
        }
    }
    return out;
}

QString MecsHTMLDecode(const QString &S)
{
    const UCS4String points = UTF16ToUTF32(S);
    // The text ends at its first U+0000: what follows it is dropped.
    std::size_t end = 0;
    while (end + 1 < points.size() && points[end] != 0)
        ++end;
    QString out;
    out.reserve(static_cast<qsizetype>(end));
    // The first ";" at or after the last place searched from: every "&#"
    // after it finds the same one, so the text is scanned for ";" only once.
    std::size_t semicolon = 0;
    std::size_t i = 0;
    while (i < end) {
        if (points[i] != '&') {
            out += CodePointToUTF16(points[i++]);
            continue;
        }
        bool named = false;
        for (const TNamedReference &r : NamedReferences) {
            if (StartsWith(points, end, i, r.name)) {
                out += QChar(r.character);
                i += std::char_traits<char>::length(r.name);
                named = true;
                break;
            }
        }
        if (named)
            continue;
        if (StartsWith(points, end, i, "&#")) {
            if (semicolon < i + 2) {
                semicolon = i + 2;
                while (semicolon < end && points[semicolon] != ';')
                    ++semicolon;
            }
            if (const auto value = ReadNumber(points, i + 2, semicolon)) {
                out += CharacterOf(*value);
                if (semicolon >= end)
                    break;
                i = semicolon + 1;
                continue;
            }
        }
        out += QLatin1Char('&');
        ++i;
    }
    return out;
}
