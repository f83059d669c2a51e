// Unit MECSUtils: string operations counted in characters rather than
// elements, for byte strings in any code page and for UTF-16 text.

#include "utility/charset/MECSUtils.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// One inclusive lead-byte range of a code page; code pages with several rows get their union.
struct TLeadRange
{
    std::uint32_t codePage;
    std::uint8_t first;
    std::uint8_t last;
};

// The double-byte lead-byte ranges of the code pages we know.
constexpr TLeadRange LeadRanges[] = {
    {932, 0x81, 0x9F},   {932, 0xE0, 0xFC},   {936, 0x81, 0xFE},   {949, 0x81, 0xFE},
    {950, 0x81, 0xFE},   {1361, 0x84, 0xD3},  {1361, 0xD8, 0xDE},  {1361, 0xE0, 0xF9},
    {20932, 0x8E, 0x8E}, {20932, 0xA1, 0xFE}, {51932, 0x8E, 0x8E}, {51932, 0xA1, 0xFE},
};

// The code page the charset table gives "utf-8". It gets lead and trail rules of its own instead
// of a lead-byte table.
constexpr std::uint32_t Utf8CodePage = 65001;

// The characters of a string as element ranges; built once per call, which
// keeps every operation a plain look-up that never leaves the string.
struct TCharMap
{
    int length = 0;           // elements before the first NUL
    std::vector<int> starts;  // first element of each character, 1-based
    std::vector<int> lasts;   // last element of each character
    bool passThrough = false; // a one-byte code page: indexes are elements

    int Count() const { return static_cast<int>(starts.size()); }
};

const char16_t *Utf16Of(const QString &S)
{
    return reinterpret_cast<const char16_t *>(S.utf16());
}

bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The number of bytes a UTF-8 lead byte announces; 1 for anything else.
int Utf8SequenceLength(std::uint8_t b)
{
    // Counts the leading 1 bits: 0xE3 (11100011) gives 3. Bytes below 0xC0, and 0xFE and 0xFF
    // whose count exceeds 6, give 1.
    if (b < 0xC0)
        return 1;
    int ones = 0;
    while (ones < 8 && (b & (0x80 >> ones)))
        ++ones;
    return ones <= 6 ? ones : 1;
}

std::uint32_t PointerCodePage(std::uint32_t CodePage)
{
    // 0 stands for the code page MecsGetACP returns.
    return CodePage == 0 ? MecsGetACP() : CodePage;
}

std::uint32_t StringCodePage(const RawByteString &S, std::uint32_t CodePage)
{
    // 0 stands for the string's own code page as MecsGetCodePage reports it.
    return CodePage == 0 ? MecsGetCodePage(S) : CodePage;
}

int NulLength(const char *p, qsizetype size)
{
    const void *nul = std::memchr(p, 0, static_cast<std::size_t>(size));
    return static_cast<int>(nul ? static_cast<const char *>(nul) - p : size);
}

int NulLength(const QString &S)
{
    const qsizetype nul = S.indexOf(QChar(0));
    return static_cast<int>(nul < 0 ? S.size() : nul);
}

int StrLength(const char *p)
{
    return static_cast<int>(std::strlen(p));
}

int StrLength(const char16_t *p)
{
    int n = 0;
    while (p[n] != 0)
        ++n;
    return n;
}

// Clamps the last element to map.length, so map.length must be set before any call.
void AddChar(TCharMap &map, int start, int last)
{
    map.starts.push_back(start);
    map.lasts.push_back(std::min(last, map.length));
}

// In UTF-8, every byte outside 0x80..0xBF starts a character, so continuation bytes at the very
// start belong to none; E3 41 gives two one-byte characters after clamping. Other code pages take
// two bytes at a lead byte that has a byte after it, one otherwise. With no lead bytes at all, the
// map is marked pass-through.
TCharMap MapBytes(const char *p, int length, std::uint32_t codePage)
{
    TCharMap map;
    map.length = length;
    const auto byte = [p](int i) { return static_cast<std::uint8_t>(p[i]); };
    if (codePage == Utf8CodePage) {
        for (int i = 0; i < length; ++i)
            if (byte(i) < 0x80 || byte(i) > 0xBF)
                AddChar(map, i + 1, i + Utf8SequenceLength(byte(i)));
        // In broken UTF-8 a sequence may announce more bytes than come before
        // the next character; it ends there, so no byte is in two characters.
        for (int k = 0; k + 1 < map.Count(); ++k)
            map.lasts[k] = std::min(map.lasts[k], map.starts[k + 1] - 1);
        return map;
    }
    const TLeadBytes leads = MecsGetLeadBytes(codePage);
    map.passThrough = leads.none();
    for (int i = 0; i < length;) {
        const int size = leads.test(byte(i)) && i + 1 < length ? 2 : 1;
        AddChar(map, i + 1, i + size);
        i += size;
    }
    return map;
}

TCharMap MapBytes(const RawByteString &S, std::uint32_t CodePage)
{
    return MapBytes(S.bytes.constData(), NulLength(S.bytes.constData(), S.bytes.size()), StringCodePage(S, CodePage));
}

// A high surrogate with any element after it takes two, whether or not that element is a low
// surrogate.
TCharMap MapText(const QString &S)
{
    TCharMap map;
    map.length = NulLength(S);
    for (int i = 0; i < map.length;) {
        const int size = IsHighSurrogate(S.at(i).unicode()) && i + 1 < map.length ? 2 : 1;
        AddChar(map, i + 1, i + size);
        i += size;
    }
    return map;
}

// Pass-through returns charIndex unchecked; otherwise the start element, or 0 out of range.
int CharToElementIndex(const TCharMap &map, int charIndex)
{
    if (map.passThrough)
        return charIndex;
    return charIndex >= 1 && charIndex <= map.Count() ? map.starts[charIndex - 1] : 0;
}

// upper_bound counts the characters starting at or before elementIndex, which is the 1-based
// character holding it. With starts {1,3,4}, element 2 gives 1 and element 4 gives 3.
int ElementToCharIndex(const TCharMap &map, int elementIndex)
{
    if (map.passThrough)
        return elementIndex;
    if (elementIndex < 1 || elementIndex > map.length)
        return 0;
    return static_cast<int>(std::upper_bound(map.starts.begin(), map.starts.end(), elementIndex) - map.starts.begin());
}

// The next start minus one: starts {1,3,4}, length 5 and charCount 2 give 3. A charCount at or
// past the total gives the whole length.
int CharToElementLen(const TCharMap &map, int charCount)
{
    if (charCount <= 0)
        return 0;
    return charCount < map.Count() ? map.starts[charCount] - 1 : map.length;
}

// EndIndex comes from lasts, so a range never ends inside a character. With starts {1,3,4} and
// lasts {2,3,5}, index 2 count 2 gives 3..5, count 3. Index 3 count 5 runs out and ends at the
// length, giving 4..5, count 2. Empty strings and pass-through maps echo the input.
TIndexCount IndexCount(const TCharMap &map, bool empty, int charIndex, int charCount)
{
    if (empty || map.passThrough)
        return {charIndex, charIndex + charCount - 1, charCount};
    TIndexCount r;
    const int last = charIndex + charCount - 1;
    int passed = 0;
    for (int k = 1; k <= map.Count() && r.EndIndex == 0 && passed < charIndex + charCount; ++k, ++passed) {
        if (k == charIndex)
            r.StartIndex = map.starts[k - 1];
        if (k == last)
            r.EndIndex = map.lasts[k - 1];
    }
    if (r.EndIndex == 0 && passed < charIndex + charCount)
        r.EndIndex = map.length;
    r.Count = r.EndIndex - r.StartIndex + 1;
    return r;
}

// The part of a range that lies before the NUL, as a 0-based offset and a
// size; size 0 when nothing of it does.
std::pair<int, int> ClampRange(const TIndexCount &r, int length)
{
    if (r.StartIndex <= 0 || r.Count <= 0 || r.StartIndex > length)
        return {0, 0};
    return {r.StartIndex - 1, std::min(r.Count, length - r.StartIndex + 1)};
}

// Returns a 0-based offset, or -1 outside the string, which callers turn into an append.
int InsertPosition(const TCharMap &map, int charIndex)
{
    const int element = CharToElementIndex(map, charIndex);
    return element >= 1 && element <= map.length ? element - 1 : -1;
}

// Low surrogates never add to the count, so a pair counts once.
int TextStrLen(const char16_t *p, int length)
{
    int n = 0;
    for (int i = 0; i < length; ++i)
        if (!IsLowSurrogate(p[i]))
            ++n;
    return n;
}

TElementType TextElementType(const char16_t *P, int Position, int length)
{
    if (P == nullptr || Position < 0 || Position >= length)
        return etSingle;
    if (IsHighSurrogate(P[Position]))
        return etLead;
    return IsLowSurrogate(P[Position]) ? etTrail : etSingle;
}

// A NUL at or before Position gives etSingle, and UTF-8 is judged by the byte alone. Other code
// pages count the lead bytes just before Position; an odd run means this byte finishes the last
// lead. In 932, bytes 81 81 41 give etTrail at position 1 and etSingle at position 2.
TElementType ByteElementType(const char *P, int Position, std::uint32_t codePage)
{
    if (P == nullptr || Position < 0)
        return etSingle;
    for (int i = 0; i <= Position; ++i)
        if (P[i] == 0)
            return etSingle;
    const auto b = static_cast<std::uint8_t>(P[Position]);
    if (codePage == Utf8CodePage)
        return b < 0x80 ? etSingle : (b >= 0xC0 ? etLead : etTrail);
    const TLeadBytes leads = MecsGetLeadBytes(codePage);
    if (leads.none())
        return etSingle;
    int run = 0;
    for (int i = Position - 1; i >= 0 && leads.test(static_cast<std::uint8_t>(P[i])); --i)
        ++run;
    if (run % 2 == 1)
        return etTrail;
    return leads.test(b) ? etLead : etSingle;
}

} // namespace

// A code page with no rows gives an empty set, which callers read as one byte per character.
TLeadBytes MecsGetLeadBytes(std::uint32_t CodePage)
{
    CodePage = PointerCodePage(CodePage);
    TLeadBytes leads;
    for (const TLeadRange &r : LeadRanges)
        if (r.codePage == CodePage)
            for (int b = r.first; b <= r.last; ++b)
                leads.set(static_cast<std::size_t>(b));
    return leads;
}

bool MecsIsLeadElement(std::uint8_t B, std::uint32_t CodePage)
{
    CodePage = PointerCodePage(CodePage);
    if (B == 0)
        return false;
    if (CodePage == Utf8CodePage)
        return B >= 0xC0;
    return MecsGetLeadBytes(CodePage).test(B);
}

// With no byte before it, the double-byte rule always sees an even run. Only UTF-8 bytes
// 0x80..0xBF give true.
bool MecsIsTrailElement(std::uint8_t B, std::uint32_t CodePage)
{
    const char one[2] = {static_cast<char>(B), 0};
    return ByteElementType(one, 0, PointerCodePage(CodePage)) == etTrail;
}

// True for UTF-8 bytes from 0x80 up and for lead bytes of other code pages; NUL is always false.
bool MecsIsMECElement(std::uint8_t B, std::uint32_t CodePage)
{
    const char one[2] = {static_cast<char>(B), 0};
    return ByteElementType(one, 0, PointerCodePage(CodePage)) != etSingle;
}

bool MecsIsLeadElement(char16_t C)
{
    return IsHighSurrogate(C);
}

bool MecsIsTrailElement(char16_t C)
{
    return IsLowSurrogate(C);
}

bool MecsIsMECElement(char16_t C)
{
    return C >= 0xD800 && C <= 0xDFFF;
}

TElementType MecsStrElementType(const char *P, int Position, std::uint32_t CodePage)
{
    return ByteElementType(P, Position, PointerCodePage(CodePage));
}

// The length passed on ends just after Position, or at it when P[Position] is the terminator,
// which then reads as etSingle.
TElementType MecsStrElementType(const char16_t *P, int Position)
{
    if (P == nullptr || Position < 0)
        return etSingle;
    for (int i = 0; i < Position; ++i)
        if (P[i] == 0)
            return etSingle;
    return TextElementType(P, Position, Position + (P[Position] != 0 ? 1 : 0));
}

// Index is 1-based. The NUL scan stops at the terminator QByteArray keeps after its data, so an
// Index past the end gives etSingle.
TElementType MecsElementType(const RawByteString &S, int Index, std::uint32_t CodePage)
{
    return ByteElementType(S.bytes.constData(), Index - 1, StringCodePage(S, CodePage));
}

TElementType MecsElementType(const QString &S, int Index)
{
    return TextElementType(Utf16Of(S), Index - 1, NulLength(S));
}

int MecsCharToElementIndex(const RawByteString &S, int CharIndex, std::uint32_t CodePage)
{
    return CharToElementIndex(MapBytes(S, CodePage), CharIndex);
}

int MecsCharToElementIndex(const QString &S, int CharIndex)
{
    return CharToElementIndex(MapText(S), CharIndex);
}

int MecsElementToCharIndex(const RawByteString &S, int ElementIndex, std::uint32_t CodePage)
{
    return ElementToCharIndex(MapBytes(S, CodePage), ElementIndex);
}

int MecsElementToCharIndex(const QString &S, int ElementIndex)
{
    return ElementToCharIndex(MapText(S), ElementIndex);
}

int MecsCharToElementLen(const RawByteString &S, int CharCount, std::uint32_t CodePage)
{
    return CharToElementLen(MapBytes(S, CodePage), CharCount);
}

int MecsCharToElementLen(const QString &S, int CharCount)
{
    return CharToElementLen(MapText(S), CharCount);
}

int MecsElementToCharLen(const RawByteString &S, int ElementCount, std::uint32_t CodePage)
{
    const int index = MecsElementToCharIndex(S, ElementCount, CodePage);
    return index != 0 ? index : MecsLength(S, CodePage);
}

int MecsElementToCharLen(const QString &S, int ElementCount)
{
    const int index = MecsElementToCharIndex(S, ElementCount);
    return index != 0 ? index : MecsLength(S);
}

TIndexCount MecsCharToElementIndexCount(const RawByteString &S, int CharIndex, int CharCount, std::uint32_t CodePage)
{
    return IndexCount(MapBytes(S, CodePage), S.IsEmpty(), CharIndex, CharCount);
}

TIndexCount MecsCharToElementIndexCount(const QString &S, int CharIndex, int CharCount)
{
    return IndexCount(MapText(S), S.isEmpty(), CharIndex, CharCount);
}

// Index is a character index; an empty string or an index past the characters gives 1. The size
// comes from the first byte alone: what UTF-8 announces, or 2 for a lead byte.
int MecsCharLength(const RawByteString &S, int Index, std::uint32_t CodePage)
{
    if (S.IsEmpty())
        return 1;
    CodePage = StringCodePage(S, CodePage);
    const int element = MecsCharToElementIndex(S, Index, CodePage);
    if (element < 1 || element > NulLength(S.bytes.constData(), S.bytes.size()))
        return 1;
    const auto b = static_cast<std::uint8_t>(S.bytes.at(element - 1));
    if (CodePage == Utf8CodePage)
        return Utf8SequenceLength(b);
    return MecsGetLeadBytes(CodePage).test(b) ? 2 : 1;
}

// Here Index is a 1-based element position, not a character index.
int MecsCharLength(const QString &S, int Index)
{
    return Index >= 1 && Index <= S.size() && IsHighSurrogate(S.at(Index - 1).unicode()) ? 2 : 1;
}

int MecsLength(const RawByteString &S, std::uint32_t CodePage)
{
    return MapBytes(S, CodePage).Count();
}

int MecsLength(const QString &S)
{
    return TextStrLen(Utf16Of(S), NulLength(S));
}

RawByteString MecsCopy(const RawByteString &S, int Index, int Count, std::uint32_t CodePage)
{
    const TCharMap map = MapBytes(S, CodePage);
    const auto [offset, size] = ClampRange(IndexCount(map, S.IsEmpty(), Index, Count), map.length);
    return RawByteString(S.bytes.mid(offset, size), S.codePage);
}

QString MecsCopy(const QString &S, int Index, int Count)
{
    const TCharMap map = MapText(S);
    const auto [offset, size] = ClampRange(IndexCount(map, S.isEmpty(), Index, Count), map.length);
    return S.mid(offset, size);
}

RawByteString MecsLeftStr(const RawByteString &S, int Count, std::uint32_t CodePage)
{
    return MecsCopy(S, 1, Count, CodePage);
}

QString MecsLeftStr(const QString &S, int Count)
{
    return MecsCopy(S, 1, Count);
}

RawByteString MecsMidStr(const RawByteString &S, int Index, int Count, std::uint32_t CodePage)
{
    return MecsCopy(S, Index, Count, CodePage);
}

QString MecsMidStr(const QString &S, int Index, int Count)
{
    return MecsCopy(S, Index, Count);
}

// A Count above the character count returns S unchanged, bytes after a NUL included.
RawByteString MecsRightStr(const RawByteString &S, int Count, std::uint32_t CodePage)
{
    const int length = MecsLength(S, CodePage);
    return Count > length ? S : MecsCopy(S, length - Count + 1, Count, CodePage);
}

QString MecsRightStr(const QString &S, int Count)
{
    const int length = MecsLength(S);
    return Count > length ? S : MecsCopy(S, length - Count + 1, Count);
}

void MecsDelete(RawByteString &S, int Index, int Count, std::uint32_t CodePage)
{
    const TCharMap map = MapBytes(S, CodePage);
    const auto [offset, size] = ClampRange(IndexCount(map, S.IsEmpty(), Index, Count), map.length);
    S.bytes.remove(offset, size);
}

void MecsDelete(QString &S, int Index, int Count)
{
    const TCharMap map = MapText(S);
    const auto [offset, size] = ClampRange(IndexCount(map, S.isEmpty(), Index, Count), map.length);
    S.remove(offset, size);
}

void MecsInsert(const RawByteString &Source, RawByteString &S, int Index, std::uint32_t CodePage)
{
    const int at = InsertPosition(MapBytes(S, CodePage), Index);
    if (at < 0)
        S.bytes.append(Source.bytes);
    else
        S.bytes.insert(at, Source.bytes);
}

void MecsInsert(const QString &Source, QString &S, int Index)
{
    const int at = InsertPosition(MapText(S), Index);
    if (at < 0)
        S.append(Source);
    else
        S.insert(at, Source);
}

// Starts {1,3,4} with Index 1 or 2 give 3; an Index below 1 gives 1.
int MecsNextCharIndex(const RawByteString &S, int Index, std::uint32_t CodePage)
{
    const TCharMap map = MapBytes(S, CodePage);
    return CharToElementLen(map, ElementToCharIndex(map, Index)) + 1;
}

int MecsNextCharIndex(const QString &S, int Index)
{
    const TCharMap map = MapText(S);
    return CharToElementLen(map, ElementToCharIndex(map, Index)) + 1;
}

// Prepending each copied character keeps double-byte characters in byte order; the result keeps
// S's code page.
RawByteString MecsReverseString(const RawByteString &S, std::uint32_t CodePage)
{
    RawByteString out(QByteArray(), S.codePage);
    const int length = MecsLength(S, CodePage);
    for (int i = 1; i <= length; ++i)
        out.bytes.prepend(MecsCopy(S, i, 1, CodePage).bytes);
    return out;
}

QString MecsReverseString(const QString &S)
{
    // A surrogate pair moves as one; a half without its partner moves alone
    // rather than being lost or doubled.
    const int length = NulLength(S);
    QString out;
    out.reserve(length);
    for (int i = 0; i < length;) {
        // Unlike MapText, a pair here needs a real low surrogate after the high one.
        const bool pair = IsHighSurrogate(S.at(i).unicode()) && i + 1 < length && IsLowSurrogate(S.at(i + 1).unicode());
        const int size = pair ? 2 : 1;
        out.prepend(S.mid(i, size));
        i += size;
    }
    return out;
}

// A strstr match that starts on a trail byte is skipped, and the search resumes one byte later. In
// 932, searching 81 41 for 41 finds only a trail byte and returns nullptr. UTF-8 matches are
// always taken.
const char *MecsAnsiStrPos(const char *Str, const char *SubStr, std::uint32_t CodePage)
{
    if (Str == nullptr || SubStr == nullptr || *Str == 0 || *SubStr == 0)
        return nullptr;
    CodePage = PointerCodePage(CodePage);
    for (const char *found = std::strstr(Str, SubStr); found != nullptr; found = std::strstr(found + 1, SubStr)) {
        if (CodePage == Utf8CodePage || ByteElementType(Str, static_cast<int>(found - Str), CodePage) != etTrail)
            return found;
    }
    return nullptr;
}

const char16_t *MecsAnsiStrPos(const char16_t *Str, const char16_t *SubStr)
{
    if (Str == nullptr || SubStr == nullptr || *Str == 0 || *SubStr == 0)
        return nullptr;
    const int subLength = StrLength(SubStr);
    for (const char16_t *p = Str; *p != 0; ++p)
        if (std::char_traits<char16_t>::compare(p, SubStr, static_cast<std::size_t>(subLength)) == 0)
            return p;
    return nullptr;
}

// Offset and result are 1-based element positions in S, with 0 for out of range or not found. A 0
// CodePage means SubStr's code page, not S's.
int MecsAnsiPosEx(const RawByteString &SubStr, const RawByteString &S, int Offset, std::uint32_t CodePage)
{
    const char *str = S.bytes.constData();
    if (Offset <= 0 || Offset > NulLength(str, S.bytes.size()))
        return 0;
    CodePage = StringCodePage(SubStr, CodePage);
    const char *found = MecsAnsiStrPos(str + Offset - 1, SubStr.bytes.constData(), CodePage);
    return found ? static_cast<int>(found - str) + 1 : 0;
}

int MecsAnsiPosEx(const QString &SubStr, const QString &S, int Offset)
{
    if (Offset <= 0 || Offset > NulLength(S))
        return 0;
    const char16_t *str = Utf16Of(S);
    const char16_t *found = MecsAnsiStrPos(str + Offset - 1, Utf16Of(SubStr));
    return found ? static_cast<int>(found - str) + 1 : 0;
}

int MecsAnsiPos(const RawByteString &SubStr, const RawByteString &S, std::uint32_t CodePage)
{
    return MecsAnsiPosEx(SubStr, S, 1, CodePage);
}

int MecsAnsiPos(const QString &SubStr, const QString &S)
{
    return MecsAnsiPosEx(SubStr, S, 1);
}

int MecsStrLen(const char *P, std::uint32_t CodePage)
{
    if (P == nullptr)
        return 0;
    return MapBytes(P, StrLength(P), PointerCodePage(CodePage)).Count();
}

int MecsStrLen(const char16_t *P)
{
    return P == nullptr ? 0 : TextStrLen(P, StrLength(P));
}

// Cut at the terminator: UTF-8 E3 81 followed by 0 announces 3 but gives 2.
int MecsStrCharLength(const char *P, std::uint32_t CodePage)
{
    if (P == nullptr || *P == 0)
        return 0;
    CodePage = PointerCodePage(CodePage);
    const auto b = static_cast<std::uint8_t>(*P);
    int size = 1;
    if (CodePage == Utf8CodePage)
        size = Utf8SequenceLength(b);
    else if (MecsGetLeadBytes(CodePage).test(b))
        size = 2;
    // A sequence cut short by the terminator ends at it.
    for (int i = 1; i < size; ++i)
        if (P[i] == 0)
            return i;
    return size;
}

int MecsStrCharLength(const char16_t *P)
{
    if (P == nullptr || *P == 0)
        return 0;
    return IsHighSurrogate(P[0]) && P[1] != 0 ? 2 : 1;
}

// At the terminator the length is 0, so the pointer stays put.
const char *MecsStrNextChar(const char *P, std::uint32_t CodePage)
{
    return P == nullptr ? nullptr : P + MecsStrCharLength(P, CodePage);
}

const char16_t *MecsStrNextChar(const char16_t *P)
{
    return P == nullptr ? nullptr : P + MecsStrCharLength(P);
}
