// Unit MECSUtils: East Asian width of characters and texts, and the locale
// mapping between full and half width, hiragana and katakana, and case.
//
// Widths follow Unicode 5.1, the version our column layouts were made for:
// ICU's current data is used for every code point that version assigned,
// apart from the few symbols later versions widened; code points assigned
// since then count as neutral.

#include "utility/charset/MECSUtils.h"

#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

namespace {

bool AssignedByUnicode51(std::uint32_t CodePoint)
{
    UVersionInfo age;
    u_charAge(static_cast<UChar32>(CodePoint), age);
    if (age[0] == 0 && age[1] == 0)
        return false; // unassigned today
    return age[0] < 5 || (age[0] == 5 && age[1] <= 1);
}

TEastAsianWidth FromIcu(int value)
{
    switch (value) {
    case U_EA_AMBIGUOUS:
        return eawAmbiguous;
    case U_EA_HALFWIDTH:
        return eawHalfwidth;
    case U_EA_FULLWIDTH:
        return eawFullwidth;
    case U_EA_NARROW:
        return eawNarrow;
    case U_EA_WIDE:
        return eawWide;
    default:
        return eawNeutral;
    }
}

struct TCodePointRange
{
    std::uint32_t first;
    std::uint32_t last;
};

// Symbols that became wide in 9.0 for their emoji presentation; they were
// neutral in 5.1.
constexpr TCodePointRange NeutralIn51[] = {
    {0x231A, 0x231B}, {0x25FD, 0x25FE}, {0x2614, 0x2615}, {0x2648, 0x2653}, {0x267F, 0x267F},   {0x2693, 0x2693},
    {0x26A1, 0x26A1}, {0x26AA, 0x26AB}, {0x2B1B, 0x2B1C}, {0x2B50, 0x2B50}, {0x1F004, 0x1F004},
};

bool NeutralBeforeEmoji(std::uint32_t CodePoint)
{
    for (const TCodePointRange &r : NeutralIn51)
        if (CodePoint >= r.first && CodePoint <= r.last)
            return true;
    return false;
}

bool SystemIsFarEast()
{
    return IsFarEastLCID(MecsGetUserDefaultLCID());
}

} // namespace

TEastAsianWidth MecsEastAsianWidth(std::uint32_t CodePoint)
{
    // Planes 2 and 3 were reserved for ideographs as a whole in 5.1;
    // private use in planes 15 and 16 counts as neutral rather than
    // ambiguous.
    if ((CodePoint >= 0x20000 && CodePoint <= 0x2FFFD) || (CodePoint >= 0x30000 && CodePoint <= 0x3FFFD))
        return eawWide;
    if (CodePoint >= 0xF0000 || !AssignedByUnicode51(CodePoint) || NeutralBeforeEmoji(CodePoint))
        return eawNeutral;
    return FromIcu(u_getIntPropertyValue(static_cast<UChar32>(CodePoint), UCHAR_EAST_ASIAN_WIDTH));
}

bool MecsIsFullWidth(std::uint32_t CodePoint, bool AmbiguousIsFull)
{
    switch (MecsEastAsianWidth(CodePoint)) {
    case eawFullwidth:
    case eawWide:
        return true;
    case eawAmbiguous:
        return AmbiguousIsFull;
    default:
        return false;
    }
}

bool MecsIsFullWidth(std::uint32_t CodePoint)
{
    return MecsIsFullWidth(CodePoint, SystemIsFarEast());
}

bool MecsIsFullWidth(const QString &S, int Index, bool AmbiguousIsFull)
{
    const UCS4String points = UTF16ToUTF32(S);
    const int count = points.empty() ? 0 : static_cast<int>(points.size()) - 1;
    if (Index < 1 || Index > count)
        return false;
    return MecsIsFullWidth(points[static_cast<std::size_t>(Index - 1)], AmbiguousIsFull);
}

bool MecsIsFullWidth(const QString &S, int Index)
{
    return MecsIsFullWidth(S, Index, SystemIsFarEast());
}

bool MecsIsFullWidth(const RawByteString &S, int Index, bool AmbiguousIsFull, std::uint32_t CodePage)
{
    if (CodePage == 0)
        CodePage = MecsGetCodePage(S);
    if (CodePage == 65001)
        return MecsIsFullWidth(UTF8ToUTF16(S), Index, AmbiguousIsFull);
    const TIndexCount range = MecsCharToElementIndexCount(S, Index, 1, CodePage);
    return range.StartIndex > 0 && range.Count > 1;
}

bool MecsIsFullWidth(const RawByteString &S, int Index)
{
    return MecsIsFullWidth(S, Index, SystemIsFarEast(), MecsGetCodePage(S));
}

int MecsStringWidth(const QString &S, bool AmbiguousIsFull)
{
    const int length = MecsLength(S);
    int width = 0;
    for (int i = 1; i <= length; ++i)
        width += MecsIsFullWidth(S, i, AmbiguousIsFull) ? 2 : 1;
    return width;
}

// ---- Locale mapping ----

namespace {

constexpr std::uint32_t SupportedMapFlags = LCMAP_LOWERCASE | LCMAP_UPPERCASE | LCMAP_BYTEREV | LCMAP_HIRAGANA |
                                            LCMAP_KATAKANA | LCMAP_HALFWIDTH | LCMAP_FULLWIDTH |
                                            LCMAP_LINGUISTIC_CASING;

bool FlagsAccepted(std::uint32_t flags)
{
    const auto both = [flags](std::uint32_t a, std::uint32_t b) { return (flags & a) && (flags & b); };
    if (flags == 0 || (flags & ~SupportedMapFlags) != 0)
        return false;
    if (both(LCMAP_LOWERCASE, LCMAP_UPPERCASE) || both(LCMAP_HIRAGANA, LCMAP_KATAKANA) ||
        both(LCMAP_HALFWIDTH, LCMAP_FULLWIDTH))
        return false;
    // Linguistic casing only qualifies a case mapping.
    return !(flags & LCMAP_LINGUISTIC_CASING) || (flags & (LCMAP_LOWERCASE | LCMAP_UPPERCASE));
}

QString Transliterate(const QString &S, const char *id)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> t(
        icu::Transliterator::createInstance(icu::UnicodeString(id, -1, US_INV), UTRANS_FORWARD, status));
    if (U_FAILURE(status) || !t)
        return S;
    icu::UnicodeString text(reinterpret_cast<const UChar *>(S.utf16()), static_cast<int32_t>(S.size()));
    t->transliterate(text);
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

// Hiragana U+3041..U+3096 and the iteration marks sit 0x60 below their
// katakana; katakana without a hiragana form stay as they are.
QString MapKana(const QString &S, bool toHiragana)
{
    QString out = S;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (toHiragana && ((u >= 0x30A1 && u <= 0x30F6) || u == 0x30FD || u == 0x30FE))
            c = QChar(static_cast<char16_t>(u - 0x60));
        else if (!toHiragana && ((u >= 0x3041 && u <= 0x3096) || u == 0x309D || u == 0x309E))
            c = QChar(static_cast<char16_t>(u + 0x60));
    }
    return out;
}

// One code point to one code point, as the system's mapping does: the
// length of the text never changes (no "SS" for a sharp s).
QString MapCase(const QString &S, bool upper)
{
    UCS4String points = UTF16ToUTF32(S);
    if (points.empty())
        return S;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const auto c = static_cast<UChar32>(points[i]);
        points[i] = static_cast<std::uint32_t>(upper ? u_toupper(c) : u_tolower(c));
    }
    return UTF32ToUTF16(points);
}

QString SwapBytes(const QString &S)
{
    QString out = S;
    for (QChar &c : out)
        c = QChar(static_cast<char16_t>((c.unicode() >> 8) | (c.unicode() << 8)));
    return out;
}

} // namespace

QString MecsStrConv(const QString &S, std::uint32_t MapFlags, std::uint32_t Locale)
{
    // Case and kana map alike in every locale we serve (0 is the user's own).
    Q_UNUSED(Locale);
    if (S.isEmpty() || !FlagsAccepted(MapFlags))
        return S;
    QString out = S;
    if (MapFlags & LCMAP_FULLWIDTH)
        out = Transliterate(out, "Halfwidth-Fullwidth");
    if (MapFlags & (LCMAP_HIRAGANA | LCMAP_KATAKANA))
        out = MapKana(out, MapFlags & LCMAP_HIRAGANA);
    if (MapFlags & LCMAP_HALFWIDTH)
        out = Transliterate(out, "Fullwidth-Halfwidth");
    if (MapFlags & (LCMAP_LOWERCASE | LCMAP_UPPERCASE))
        out = MapCase(out, MapFlags & LCMAP_UPPERCASE);
    if (MapFlags & LCMAP_BYTEREV)
        out = SwapBytes(out);
    return out;
}

RawByteString MecsStrConv(const RawByteString &S, std::uint32_t MapFlags, std::uint32_t Locale)
{
    if (S.IsEmpty() || !FlagsAccepted(MapFlags) || (MapFlags & LCMAP_BYTEREV))
        return S;
    const std::uint32_t codePage = MecsGetCodePage(S);
    RawByteString out = UTF16ToAnsi(MecsStrConv(AnsiToUTF16(S, codePage), MapFlags, Locale), codePage);
    out.codePage = S.codePage;
    return out;
}
