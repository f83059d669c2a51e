/*
 * Splits texts and byte strings on one or several separators, finds the earliest of several
 * separators, counts substrings, picks the prevailing line break, and reshapes multi-line text:
 * removing breaks or blank lines, trimming each line, turning breaks into "<br />" and wrapping by
 * display width. The anonymous templates serve QString and QByteArray alike, since both offer
 * indexOf and mid. The RawByteString overloads unwrap .bytes, call the same template, and rewrap
 * each piece with the input text's code page. No state is kept between calls apart from two
 * constant line-break lists built once.
 */
#include "utility/files/StringUtility.h"

#include "utility/charset/MECSUtils.h"
#include "utility/text/Utility.Common.h"

#include <algorithm>
#include <vector>

namespace {

// Texts and byte strings share one walk: both offer indexOf(needle, from) and
// mid(), counted in UTF-16 units or bytes.
template <typename TStr>
int MultiPos(const TStr &S, const std::vector<TStr> &Separators, int Offset, const TStr **Found)
{
    // Offset is 1-based like the result, so Offset 1 searches from index 0; anything below 1 is
    // treated as 1.
    if (Offset < 1)
        Offset = 1;
    qsizetype best = -1;
    for (const TStr &sep : Separators) {
        // An empty separator would match at every position, so it is skipped.
        if (sep.isEmpty())
            continue;
        const qsizetype at = S.indexOf(sep, Offset - 1);
        // Strictly smaller: on a tie the separator listed first keeps its place.
        if (at >= 0 && (best < 0 || at < best)) {
            best = at;
            *Found = &sep;
        }
    }
    // The result is 1-based: a match at index 4 returns 5. 0 means no separator was found, and
    // *Found is then left as the caller set it.
    return best < 0 ? 0 : static_cast<int>(best + 1);
}

// Splits on one separator, left to right and without overlap. With Ret each piece keeps its
// separator at its end. Example: "a,b," on "," gives "a", "b", "" (with Ret "a,", "b,", ""). An
// empty Sep gives the whole text as the only piece.
template <typename TStr> std::vector<TStr> SplitOne(const TStr &Text, const TStr &Sep, bool Ret)
{
    std::vector<TStr> pieces;
    qsizetype start = 0;
    if (!Sep.isEmpty()) {
        for (qsizetype at = Text.indexOf(Sep, start); at >= 0; at = Text.indexOf(Sep, start)) {
            const qsizetype end = Ret ? at + Sep.size() : at;
            pieces.push_back(Text.mid(start, end - start));
            start = at + Sep.size();
        }
    }
    // The last piece is always added, even when empty, so a trailing separator or an empty text
    // gives a trailing empty piece, unlike SplitMany.
    pieces.push_back(Text.mid(start));
    return pieces;
}

// The next occurrence of each separator at or after a position that only moves
// forward. Each separator's search resumes where it last found one, so a text
// is scanned once per separator instead of once per piece.
template <typename TStr> class TNextOccurrences final
{
public:
    // Only references to Text and Seps are kept, so both must outlive the object; every slot
    // starts as Unsearched.
    explicit TNextOccurrences(const TStr &Text, const std::vector<TStr> &Seps)
        : FText(Text), FSeps(Seps), FNext(Seps.size(), Unsearched)
    {}

    // The earliest occurrence at or after Start (the earlier separator on a
    // tie) and its index; -1 when none is left.
    qsizetype Find(qsizetype Start, std::size_t &Which)
    {
        qsizetype best = -1;
        for (std::size_t k = 0; k < FSeps.size(); ++k) {
            if (FSeps[k].isEmpty() || FNext[k] == None)
                continue;
            // A remembered position before Start is stale because a longer separator already
            // swallowed it, so the search is redone from Start. Example: on "\r\n" with "\r\n" and
            // "\n", taking "\r\n" at 0 moves Start to 2, and the "\n" remembered at 1 is searched
            // again.
            if (FNext[k] == Unsearched || FNext[k] < Start)
                FNext[k] = FText.indexOf(FSeps[k], Start);
            // Start never moves back, so a separator that is not found once stays None and is not
            // searched again.
            if (FNext[k] < 0) {
                FNext[k] = None;
                continue;
            }
            // Strictly smaller, so on a tie the separator listed first wins; this lets "\r\n" beat
            // "\r" at the same position.
            if (best < 0 || FNext[k] < best) {
                best = FNext[k];
                Which = k;
            }
        }
        return best;
    }

private:
    static constexpr qsizetype Unsearched = -2;
    static constexpr qsizetype None = -1;

    const TStr &FText;
    const std::vector<TStr> &FSeps;
    std::vector<qsizetype> FNext;
};

// Splits at the earliest of several separators, the one listed first on a tie. One separator is
// handed to SplitOne, which keeps a trailing empty piece; with more, no such piece is added.
// Example: "a\r\nb\n" on CR LF, CR, LF gives "a", "b". An empty text gives no pieces at all.
template <typename TStr> std::vector<TStr> SplitMany(const TStr &Text, const std::vector<TStr> &Seps, bool Ret)
{
    if (Seps.size() == 1)
        return SplitOne(Text, Seps.front(), Ret);
    std::vector<TStr> pieces;
    TNextOccurrences<TStr> next(Text, Seps);
    qsizetype start = 0;
    std::size_t which = 0;
    for (qsizetype at = next.Find(start, which); at >= 0; at = next.Find(start, which)) {
        const qsizetype length = Seps[which].size();
        pieces.push_back(Text.mid(start, (Ret ? at + length : at) - start));
        // The next search starts after the whole separator, so pieces never overlap a separator.
        start = at + length;
    }
    // Only text left after the last separator becomes a final piece.
    if (start < Text.size())
        pieces.push_back(Text.mid(start));
    return pieces;
}

// Counts occurrences without overlap: "aa" in "aaaa" counts 2, not 3. An empty SubStr counts 0.
template <typename TStr> int Count(const TStr &Str, const TStr &SubStr)
{
    if (SubStr.isEmpty())
        return 0;
    int n = 0;
    for (qsizetype at = Str.indexOf(SubStr); at >= 0; at = Str.indexOf(SubStr, at + SubStr.size()))
        ++n;
    return n;
}

// Each CR LF also counts as one "\r" and one "\n", so it is subtracted to get lone CRs and lone
// LFs. LF wins only with strictly more lone LFs than lone CRs and at least as many as CR LFs; CR
// likewise; everything else, including text with no breaks, is CR LF. Example: "a\nb\nc\r\n" gives
// crlf 1, cr 0, lf 2, so LF.
template <typename TStr> TReturnCode ReturnCodeOf(const TStr &S)
{
    const int crlf = Count(S, TStr("\r\n"));
    const int cr = Count(S, TStr("\r")) - crlf;
    const int lf = Count(S, TStr("\n")) - crlf;
    if (crlf <= lf && cr < lf)
        return IS_RETURN_LF;
    if (crlf <= cr && lf < cr)
        return IS_RETURN_CR;
    return IS_RETURN_CRLF;
}

std::vector<QString> ToVector(const QStringList &List)
{
    return std::vector<QString>(List.begin(), List.end());
}

// Code pages are dropped here; MultiStrPos finds the original element again by its index, which
// this copy keeps in order.
std::vector<QByteArray> ToVector(const TRawByteStringDynArray &List)
{
    std::vector<QByteArray> out;
    out.reserve(List.size());
    for (const RawByteString &s : List)
        out.push_back(s.bytes);
    return out;
}

// Every piece takes the one code page of the text it came from.
TRawByteStringDynArray ToRaw(const std::vector<QByteArray> &Pieces, int CodePage)
{
    TRawByteStringDynArray out;
    out.reserve(Pieces.size());
    for (const QByteArray &piece : Pieces)
        out.emplace_back(piece, CodePage);
    return out;
}

// CR LF comes before CR so that it wins the tie at the same position and a CR LF break is not
// split in two.
const QStringList &LineBreaks()
{
    static const QStringList breaks{QStringLiteral("\r\n"), QStringLiteral("\r"), QStringLiteral("\n")};
    return breaks;
}

} // namespace

// A single separator, so a trailing separator leaves a trailing empty piece.
TStringDynArray TUtility::Split(const QString &Text, const QString &Sep, bool Ret)
{
    const std::vector<QString> pieces = SplitOne(Text, Sep, Ret);
    return TStringDynArray(pieces.begin(), pieces.end());
}

TRawByteStringDynArray TUtility::Split(const RawByteString &Text, const RawByteString &Sep, bool Ret)
{
    return ToRaw(SplitOne(Text.bytes, Sep.bytes, Ret), Text.codePage);
}

// With more than one separator, SplitMany adds no trailing empty piece.
TStringDynArray TUtility::Split(const QString &Text, const TStringDynArray &Sep, bool Ret)
{
    const std::vector<QString> pieces = SplitMany(Text, ToVector(Sep), Ret);
    return TStringDynArray(pieces.begin(), pieces.end());
}

TRawByteStringDynArray TUtility::Split(const RawByteString &Text, const TRawByteStringDynArray &Sep, bool Ret)
{
    return ToRaw(SplitMany(Text.bytes, ToVector(Sep), Ret), Text.codePage);
}

// A trailing line break gives no empty last line, and an empty text gives an empty array.
TStringDynArray TUtility::SplitLine(const QString &Text)
{
    return Split(Text, LineBreaks(), false);
}

TRawByteStringDynArray TUtility::SplitLine(const RawByteString &Text)
{
    // Same order as LineBreaks, for the same tie rule.
    static const TRawByteStringDynArray breaks{RawByteString("\r\n"), RawByteString("\r"), RawByteString("\n")};
    return Split(Text, breaks, false);
}

int TUtility::MultiStrPos(const QString &S, const TStringDynArray &Separators, int Offset, QString &Found)
{
    const std::vector<QString> seps = ToVector(Separators);
    const QString *found = nullptr;
    const int pos = MultiPos(S, seps, Offset, &found);
    // Found is assigned only on a match; otherwise it keeps the caller's value.
    if (found)
        Found = *found;
    return pos;
}

int TUtility::MultiStrPos(const RawByteString &S, const TRawByteStringDynArray &Separators, int Offset,
                          RawByteString &Found)
{
    const std::vector<QByteArray> seps = ToVector(Separators);
    const QByteArray *found = nullptr;
    const int pos = MultiPos(S.bytes, seps, Offset, &found);
    // The pointer difference is the index into seps, which matches Separators in order, so Found
    // gets the original element with its own code page.
    if (found)
        Found = Separators[static_cast<std::size_t>(found - seps.data())];
    return pos;
}

int TUtility::CountString(const QString &Str, const QString &SubStr)
{
    return Count(Str, SubStr);
}

int TUtility::CountString(const RawByteString &Str, const RawByteString &SubStr)
{
    return Count(Str.bytes, SubStr.bytes);
}

TReturnCode TUtility::CheckReturn(const QString &S)
{
    return ReturnCodeOf(S);
}

TReturnCode TUtility::CheckReturn(const RawByteString &S)
{
    return ReturnCodeOf(S.bytes);
}

// Lines are joined with nothing between them, so "a\r\nb" becomes "ab".
QString TUtility::DeleteReturn(const QString &Text)
{
    QString result = Text;
    result.remove(u'\r');
    result.remove(u'\n');
    return result;
}

QString TUtility::DeleteBlankLine(const QString &S)
{
    if (S.isEmpty())
        return S;
    // A lone CR is no line break here: only CR LF and LF form the runs.
    QString result;
    result.reserve(S.size());
    const qsizetype n = S.size();
    qsizetype i = 0;
    // The length of the break at k: 1 for LF, 2 for CR LF, 0 for none, including past the end.
    auto breakAt = [&](qsizetype k) -> qsizetype {
        if (k < n && S.at(k) == u'\n')
            return 1;
        if (k + 1 < n && S.at(k) == u'\r' && S.at(k + 1) == u'\n')
            return 2;
        return 0;
    };
    while (i < n) {
        const qsizetype first = breakAt(i);
        if (first == 0) {
            result += S.at(i++);
            continue;
        }
        // The first break of a run is kept and every break right after it is skipped. Example:
        // "a\r\n\r\n\nb" gives "a\r\nb". A line holding only spaces stops the run and is kept.
        result += S.mid(i, first);
        i += first;
        for (qsizetype next = breakAt(i); next > 0; next = breakAt(i))
            i += next;
    }
    return result;
}

QString TUtility::Crlf2Br(const QString &S)
{
    QString result = S;
    const QString br = QStringLiteral("<br />");
    // CR LF is replaced first so that it becomes one "<br />", not two.
    result.replace(QStringLiteral("\r\n"), br);
    result.replace(u'\r', br);
    result.replace(u'\n', br);
    return result;
}

// Each CR and each LF is kept where it is, and the text between them is trimmed on its own; the
// empty stretch between a CR and its LF stays empty. Example: "  a \r\n b" gives "a\r\nb".
QString TUtility::TrimMultiLine(const QString &S)
{
    if (S.isEmpty())
        return S;
    QString result;
    result.reserve(S.size());
    QString line;
    for (const QChar c : S) {
        if (c == u'\r' || c == u'\n') {
            result += Utility::Common::TStringUtils::Trim(line);
            result += c;
            line.clear();
        } else {
            line += c;
        }
    }
    result += Utility::Common::TStringUtils::Trim(line);
    return result;
}

// Puts LineFeed before a character that would not fit in LineLength display cells. Narrow and
// halfwidth characters take 1 cell, fullwidth, wide and ambiguous ones 2; other widths take none.
// A CR or LF in the text starts a new line count. Example: LineLength 3, "abcd" gives "abc",
// LineFeed, "d"; with 2 cells used, a wide character breaks first because 2 + 2 > 3.
QString TUtility::WordRapSingleLine(const QString &S, int LineLength, const QString &LineFeed)
{
    if (S.isEmpty() || LineLength == 0)
        return S;
    QString result;
    // std::max keeps the divisor at least 1 when LineLength is negative.
    result.reserve(S.size() + S.size() / std::max(LineLength, 1) * LineFeed.size());
    int cells = 0;
    qsizetype i = 0;
    while (i < S.size()) {
        // A surrogate pair is one character: it is measured once and never cut.
        const bool pair = S.at(i).isHighSurrogate() && i + 1 < S.size() && S.at(i + 1).isLowSurrogate();
        const qsizetype units = pair ? 2 : 1;
        const char32_t codePoint = pair ? QChar::surrogateToUcs4(S.at(i), S.at(i + 1)) : S.at(i).unicode();
        switch (MecsEastAsianWidth(codePoint)) {
        case eawHalfwidth:
        case eawNarrow:
            // A narrow character breaks the line only when the line is exactly full.
            if (cells == LineLength) {
                result += LineFeed;
                cells = 0;
            }
            cells += 1;
            break;
        case eawFullwidth:
        case eawWide:
        case eawAmbiguous:
            if (cells + 2 > LineLength) {
                result += LineFeed;
                cells = 0;
            }
            cells += 2;
            break;
        default:
            // A CR or LF in the text already ends the line, so the count restarts without adding
            // LineFeed.
            if (codePoint == u'\r' || codePoint == u'\n') {
                cells = 0;
            } else if (cells == LineLength) {
                result += LineFeed;
                cells = 0;
            }
            break;
        }
        result += QStringView(S).mid(i, units);
        i += units;
    }
    return result;
}

QString TUtility::WordRap(const QString &S, int LineLength, const QString &LineFeed)
{
    // Text that already holds CR or LF is handled by the same routine, which resets the count at
    // each of them.
    return WordRapSingleLine(S, LineLength, LineFeed);
}
