// Unit MECSUtils: text counted in combined character sequences (a base with
// its combining marks, which a reader sees as one letter), the combining
// property of code points, and Unicode normalisation.

#include "utility/charset/MECSUtils.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>

#include <vector>

namespace {

// Marks as Unicode 5.1 classified them, where later versions changed them.
struct TCombiningOverride
{
    // Inclusive code point range the override covers; a single point has first equal to last.
    std::uint32_t first;
    std::uint32_t last;
    TCombiningType type;
};

// Checked before the character database, so these ranges keep the listed type whatever ICU data is
// loaded.
constexpr TCombiningOverride CombiningOverrides[] = {
    {0x06DE, 0x06DE, ctCombining}, // an enclosing mark until 6.0
    {0x1885, 0x1886, ctBase},      // Mongolian letters until 9.0
    {0x19B0, 0x19C9, ctCombining}, // New Tai Lue vowel signs and tone marks
};

// u_charAge reports 0.0 for an unassigned code point. Anything assigned in 5.1 or earlier passes,
// so later additions are treated as unassigned.
bool AssignedByUnicode51(UChar32 c)
{
    UVersionInfo age;
    u_charAge(c, age);
    if (age[0] == 0 && age[1] == 0)
        return false;
    return age[0] < 5 || (age[0] == 5 && age[1] <= 1);
}

// A code point of the text and the elements it takes (1-based, inclusive).
// Elements of an unpaired surrogate belong to the code point before them.
struct TPoint
{
    std::uint32_t codePoint;
    int start;
    int end;
};

struct TPoints
{
    std::vector<TPoint> points;
    int length = 0; // elements before the first U+0000
};

bool IsHigh(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLow(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

TPoints PointsOf(const QString &S)
{
    TPoints out;
    const qsizetype nul = S.indexOf(QChar(0));
    out.length = static_cast<int>(nul < 0 ? S.size() : nul);
    for (int i = 0; i < out.length;) {
        const char16_t u = S.at(i).unicode();
        if (IsHigh(u) && i + 1 < out.length && IsLow(S.at(i + 1).unicode())) {
            out.points.push_back({QChar::surrogateToUcs4(u, S.at(i + 1).unicode()), i + 1, 0});
            i += 2;
        } else {
            if (!IsHigh(u) && !IsLow(u))
                out.points.push_back({u, i + 1, 0});
            ++i;
        }
    }
    for (std::size_t k = 0; k < out.points.size(); ++k)
        out.points[k].end = k + 1 < out.points.size() ? out.points[k + 1].start - 1 : out.length;
    return out;
}

bool IsBase(const TPoint &p)
{
    return MecsCombiningType(p.codePoint) == ctBase;
}

// Returns the 1-based element where the Index-th base starts, or 0 for an Index below 1 or beyond
// the bases. Marks before the first base belong to no sequence.
int StartOfSequence(const TPoints &text, int index)
{
    if (index < 1)
        return 0;
    int bases = 0;
    for (const TPoint &p : text.points)
        if (IsBase(p) && ++bases == index)
            return p.start;
    return 0;
}

TIndexCount SequenceRange(const TPoints &text, bool empty, int index, int count)
{
    if (empty)
        return {index, index + count - 1, count};
    TIndexCount r;
    const int last = index + count - 1;
    int bases = 0;
    for (const TPoint &p : text.points) {
        if (IsBase(p))
            ++bases;
        if (bases == index && index >= 1 && r.StartIndex == 0)
            r.StartIndex = p.start;
        if (bases == last && r.StartIndex > 0)
            r.EndIndex = p.end; // takes in the marks after the last base
        else if (bases > last)
            break;
    }
    if (r.EndIndex == 0 && bases - index < count)
        r.EndIndex = text.length;
    r.Count = r.EndIndex - r.StartIndex + 1;
    return r;
}

// Gives a 0-based offset and a size clipped at length. Start 3, count 5, length 4 gives {2, 2}. A
// zero start, a non-positive count or a start past the end gives {0, 0}.
std::pair<int, int> ClampRange(const TIndexCount &r, int length)
{
    if (r.StartIndex <= 0 || r.Count <= 0 || r.StartIndex > length)
        return {0, 0};
    return {r.StartIndex - 1, std::min(r.Count, length - r.StartIndex + 1)};
}

// P must not be null; callers check before calling.
QString TextOf(const char16_t *P)
{
    // A plain copy: a byte-order mark at the start is text here.
    qsizetype length = 0;
    while (P[length] != 0)
        ++length;
    return QString(reinterpret_cast<const QChar *>(P), length);
}

// Returns ICU's shared instance, which must not be freed, or nullptr for an unknown form or a
// failed lookup.
const UNormalizer2 *NormalizerOf(TNORM_FORM Form)
{
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2 *n = nullptr;
    switch (Form) {
    case NormalizationC:
        n = unorm2_getNFCInstance(&status);
        break;
    case NormalizationD:
        n = unorm2_getNFDInstance(&status);
        break;
    case NormalizationKC:
        n = unorm2_getNFKCInstance(&status);
        break;
    case NormalizationKD:
        n = unorm2_getNFKDInstance(&status);
        break;
    default:
        return nullptr;
    }
    return U_SUCCESS(status) ? n : nullptr;
}

// The system's normaliser refuses ill-formed UTF-16; so do we.
bool WellFormed(const QString &S)
{
    // A high half followed by a low half is skipped as a pair; any other surrogate half fails.
    for (qsizetype i = 0; i < S.size(); ++i) {
        const char16_t u = S.at(i).unicode();
        if (IsHigh(u) && i + 1 < S.size() && IsLow(S.at(i + 1).unicode()))
            ++i;
        else if (IsHigh(u) || IsLow(u))
            return false;
    }
    return true;
}

const UChar *IcuText(const QString &S)
{
    return reinterpret_cast<const UChar *>(S.utf16());
}

} // namespace

// Overrides win first. Next, code points above 0x10FFFF or not assigned by 5.1 are bases. Of the
// rest, only the three mark categories count as combining.
TCombiningType MecsCombiningType(std::uint32_t CodePoint)
{
    for (const TCombiningOverride &o : CombiningOverrides)
        if (CodePoint >= o.first && CodePoint <= o.last)
            return o.type;
    if (CodePoint > 0x10FFFF || !AssignedByUnicode51(static_cast<UChar32>(CodePoint)))
        return ctBase;
    switch (u_charType(static_cast<UChar32>(CodePoint))) {
    case U_NON_SPACING_MARK:
    case U_COMBINING_SPACING_MARK:
    case U_ENCLOSING_MARK:
        return ctCombining;
    default:
        return ctBase;
    }
}

int MecsLengthC(const QString &S)
{
    int bases = 0;
    for (const TPoint &p : PointsOf(S).points)
        if (IsBase(p))
            ++bases;
    return bases;
}

int MecsCCSToElementIndex(const QString &S, int Index)
{
    return StartOfSequence(PointsOf(S), Index);
}

TIndexCount MecsCCSToElementIndexCount(const QString &S, int Index, int Count)
{
    return SequenceRange(PointsOf(S), S.isEmpty(), Index, Count);
}

int MecsCCSToElementLen(const QString &S, int Count)
{
    const TPoints text = PointsOf(S);
    const int len = StartOfSequence(text, Count + 1) - 1;
    return len >= Count ? len : text.length;
}

// Counts bases starting at or before element Index, so an element inside a mark maps to its base's
// sequence. Gives 0 outside 1..length or before the first base.
int MecsElementToCCSIndex(const QString &S, int Index)
{
    const TPoints text = PointsOf(S);
    if (Index < 1 || Index > text.length)
        return 0;
    int bases = 0;
    for (const TPoint &p : text.points) {
        if (p.start > Index)
            break;
        if (IsBase(p))
            ++bases;
    }
    return bases;
}

int MecsElementToCCSLen(const QString &S, int Count)
{
    const int index = MecsElementToCCSIndex(S, Count);
    return index != 0 ? index : MecsLengthC(S);
}

int MecsCCSLength(const QString &S, int Index)
{
    const TIndexCount r = MecsCCSToElementIndexCount(S, Index, 1);
    return r.StartIndex > 0 ? r.Count : 1;
}

QString MecsCopyC(const QString &S, int Index, int Count)
{
    const TPoints text = PointsOf(S);
    const auto [offset, size] = ClampRange(SequenceRange(text, S.isEmpty(), Index, Count), text.length);
    return S.mid(offset, size);
}

QString MecsLeftStrC(const QString &S, int Count)
{
    return MecsCopyC(S, 1, Count);
}

QString MecsMidStrC(const QString &S, int Index, int Count)
{
    return MecsCopyC(S, Index, Count);
}

// A Count above the sequence count returns S unchanged. Otherwise the copy starts at sequence
// length - Count + 1, e.g. 2 for Count 2 of 3.
QString MecsRightStrC(const QString &S, int Count)
{
    const int length = MecsLengthC(S);
    return Count > length ? S : MecsCopyC(S, length - Count + 1, Count);
}

void MecsDeleteC(QString &S, int Index, int Count)
{
    const TPoints text = PointsOf(S);
    const auto [offset, size] = ClampRange(SequenceRange(text, S.isEmpty(), Index, Count), text.length);
    S.remove(offset, size);
}

// An Index below 1 or past the last sequence appends instead of inserting.
void MecsInsertC(const QString &Source, QString &S, int Index)
{
    const int at = MecsCCSToElementIndex(S, Index);
    if (at <= 0)
        S.append(Source);
    else
        S.insert(at - 1, Source);
}

int MecsNextCCSIndex(const QString &S, int Index)
{
    return MecsCCSToElementLen(S, MecsElementToCCSIndex(S, Index)) + 1;
}

// Each sequence is copied whole, last first, so marks stay after their base.
QString MecsReverseStringC(const QString &S)
{
    QString out;
    for (int i = MecsLengthC(S); i >= 1; --i)
        out.append(MecsCopyC(S, i, 1));
    return out;
}

int MecsStrCCSLength(const char16_t *P)
{
    if (P == nullptr || *P == 0)
        return 0;
    return MecsCCSLength(TextOf(P), 1);
}

int MecsStrLenC(const char16_t *P)
{
    return P == nullptr ? 0 : MecsLengthC(TextOf(P));
}

const char16_t *MecsStrNextCCS(const char16_t *P)
{
    return P == nullptr ? nullptr : P + MecsStrCCSLength(P);
}

// Dst is cleared first, so it is empty after any failure. The first call sizes the output with no
// buffer, where ICU reports U_BUFFER_OVERFLOW_ERROR as its normal answer. The second call writes
// into a buffer of that size, and the result is cut at any U+0000.
bool MecsNormalize(const QString &S, QString &Dst, TNORM_FORM Form)
{
    Dst.clear();
    if (S.isEmpty())
        return true;
    const UNormalizer2 *normalizer = NormalizerOf(Form);
    if (normalizer == nullptr || !WellFormed(S))
        return false;
    UErrorCode status = U_ZERO_ERROR;
    const auto length = static_cast<int32_t>(S.size());
    const int32_t needed = unorm2_normalize(normalizer, IcuText(S), length, nullptr, 0, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return false;
    if (needed == 0)
        return true;
    QString out(needed, Qt::Uninitialized);
    status = U_ZERO_ERROR;
    const int32_t written =
        unorm2_normalize(normalizer, IcuText(S), length, reinterpret_cast<UChar *>(out.data()), needed, &status);
    if (U_FAILURE(status))
        return false;
    out.truncate(written);
    const qsizetype nul = out.indexOf(QChar(0));
    if (nul >= 0)
        out.truncate(nul);
    Dst = out;
    return true;
}

// Unknown forms and ill-formed text give false rather than an error.
bool MecsIsNormalized(const QString &S, TNORM_FORM Form)
{
    if (S.isEmpty())
        return true;
    const UNormalizer2 *normalizer = NormalizerOf(Form);
    if (normalizer == nullptr || !WellFormed(S))
        return false;
    UErrorCode status = U_ZERO_ERROR;
    const UBool normalized = unorm2_isNormalized(normalizer, IcuText(S), static_cast<int32_t>(S.size()), &status);
    return U_SUCCESS(status) && normalized;
}
