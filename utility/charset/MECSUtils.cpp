// Code pages on ICU: one converter per code page and thread, opened on first
// use and kept for the life of the thread (a UConverter is not thread-safe).

#include "utility/charset/MECSUtils.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <unordered_map>

namespace {

constexpr std::uint32_t SystemAnsiCodePage = 932;

struct TConverterClose
{
    void operator()(UConverter *c) const { ucnv_close(c); }
};
using TConverterPtr = std::unique_ptr<UConverter, TConverterClose>;

// Converter names pinned where ICU offers several tables: these match the
// Windows tables for 0x5C, 0x7E and the wave dash.
// Cache key of the converter that writes code page 50222.
constexpr std::uint32_t Encoder50222 = 0x10000 + 50222;

const char *PinnedConverterName(std::uint32_t CodePage)
{
    switch (CodePage) {
    case 1: // the OEM code page
    case 3: // the thread's ANSI code page
    case 932:
        return "ibm-943_P15A-2003";
    case 20932:
    case 51932:
        return "euc-jp-2007";
    case 50220:
        return "ISO-2022-JP";
    case 50221:
        // ICU writes no ESC ( I; plain ISO-2022-JP reads it and writes
        // half-width katakana as full-width, which every reader accepts.
        return "ISO-2022-JP";
    case 50222:
        return "ISO_2022,locale=ja,version=3";
    case Encoder50222:
        // The version-3 encoder designates GB 2312, KS C 5601 and ISO 8859
        // for some JIS characters, which readers of this code page cannot
        // follow; plain ISO-2022-JP writes JIS X 0208 only.
        return "ISO-2022-JP";
    case 50225:
        return "ISO-2022-KR";
    case 50227:
        return "ISO-2022-CN";
    case 51949:
        return "EUC-KR";
    case 54936:
        return "GB18030";
    case 52936:
        return "HZ";
    case 20127:
        return "US-ASCII";
    case 20866:
        return "KOI8-R";
    case 21866:
        return "KOI8-U";
    case 10000:
        return "macintosh";
    case 1200:
        return "UTF-16LE";
    case 1201:
        return "UTF-16BE";
    case 12000:
        return "UTF-32LE";
    case 12001:
        return "UTF-32BE";
    case 65000:
        return "UTF-7";
    case 65001:
        return "UTF-8";
    default:
        return nullptr;
    }
}

TConverterPtr OpenByName(const std::string &name)
{
    UErrorCode err = U_ZERO_ERROR;
    TConverterPtr c(ucnv_open(name.c_str(), &err));
    if (U_FAILURE(err))
        return nullptr;
    return c;
}

// The code pages read through the IBM 943 table.
bool UsesIbm943Table(std::uint32_t CodePage)
{
    return CodePage == 1 || CodePage == 3 || CodePage == 932;
}

bool IsIso2022Jp(std::uint32_t CodePage)
{
    return CodePage == 50220 || CodePage == 50221 || CodePage == 50222;
}

struct TByteUnit
{
    unsigned char byte;
    char16_t unit;
};

// The single bytes Windows code page 932 maps although the 943 table does
// not: they must come back from a file unchanged.
constexpr std::array<TByteUnit, 5> Cp932SingleBytes{{
    {0x80, 0x0080},
    {0xA0, 0xF8F0},
    {0xFD, 0xF8F1},
    {0xFE, 0xF8F2},
    {0xFF, 0xF8F3},
}};

// Illegal input reads as U+FFFD: ICU's own U+001A for a single bad byte
// could not be told from a real Ctrl-Z. A non-null context asks for the
// single bytes of 932.
void U_CALLCONV ToUnicodeReplacement(const void *context, UConverterToUnicodeArgs *args, const char *codeUnits,
                                     int32_t length, UConverterCallbackReason reason, UErrorCode *err)
{
    if (reason > UCNV_IRREGULAR)
        return;
    UChar unit = 0xFFFD;
    if (context != nullptr && length == 1)
        for (const TByteUnit &b : Cp932SingleBytes)
            if (static_cast<unsigned char>(codeUnits[0]) == b.byte)
                unit = b.unit;
    *err = U_ZERO_ERROR;
    ucnv_cbToUWriteUChars(args, &unit, 1, 0, err);
}

void U_CALLCONV FromUnicodeCp932(const void *, UConverterFromUnicodeArgs *args, const UChar *codeUnits, int32_t length,
                                 UChar32 codePoint, UConverterCallbackReason reason, UErrorCode *err)
{
    if (reason <= UCNV_IRREGULAR) {
        for (const TByteUnit &b : Cp932SingleBytes) {
            if (codePoint == b.unit) {
                *err = U_ZERO_ERROR;
                const char byte = static_cast<char>(b.byte);
                ucnv_cbFromUWriteBytes(args, &byte, 1, 0, err);
                return;
            }
        }
    }
    UCNV_FROM_U_CALLBACK_SUBSTITUTE(nullptr, args, codeUnits, length, codePoint, reason, err);
}

void SetCallbacks(UConverter *c, std::uint32_t CodePage)
{
    const bool cp932 = UsesIbm943Table(CodePage);
    UErrorCode err = U_ZERO_ERROR;
    ucnv_setToUCallBack(c, ToUnicodeReplacement, cp932 ? &Cp932SingleBytes : nullptr, nullptr, nullptr, &err);
    if (cp932)
        ucnv_setFromUCallBack(c, FromUnicodeCp932, nullptr, nullptr, nullptr, &err);
}

bool IsUnicodeConverter(UConverter *c)
{
    switch (ucnv_getType(c)) {
    case UCNV_UTF8:
    case UCNV_UTF16_BigEndian:
    case UCNV_UTF16_LittleEndian:
    case UCNV_UTF16:
    case UCNV_UTF32_BigEndian:
    case UCNV_UTF32_LittleEndian:
    case UCNV_UTF32:
    case UCNV_UTF7:
    case UCNV_CESU8:
        return true;
    default:
        return false;
    }
}

TConverterPtr OpenConverter(std::uint32_t CodePage)
{
    TConverterPtr c;
    if (const char *pinned = PinnedConverterName(CodePage))
        c = OpenByName(pinned);
    else if (CodePage >= 28591 && CodePage <= 28605)
        c = OpenByName("ISO-8859-" + std::to_string(CodePage - 28590));
    else if (CodePage != 0 && CodePage != 2 && CodePage != 65535) {
        const std::string number = std::to_string(CodePage);
        c = OpenByName("windows-" + number);
        if (!c)
            c = OpenByName("ibm-" + number);
    }
    if (!c)
        return nullptr;
    // As the Windows converter: "?" for what the code page lacks, best-fit
    // mappings on (the EUC-JP table needs them for the outward fixes). The
    // Unicode forms lack only unpaired surrogates and write U+FFFD for them.
    if (!IsUnicodeConverter(c.get())) {
        UErrorCode err = U_ZERO_ERROR;
        ucnv_setSubstChars(c.get(), "?", 1, &err);
    }
    ucnv_setFallback(c.get(), true);
    SetCallbacks(c.get(), CodePage);
    return c;
}

// The calling thread's converter for a code page; null when ICU has none.
UConverter *Converter(std::uint32_t CodePage)
{
    if (CodePage > 0xFFFF && CodePage != Encoder50222)
        return nullptr;
    thread_local std::unordered_map<std::uint32_t, TConverterPtr> cache;
    auto it = cache.find(CodePage);
    if (it == cache.end())
        it = cache.emplace(CodePage, OpenConverter(CodePage)).first;
    return it->second.get();
}

// A base character followed by combining marks becomes its precomposed
// character where Unicode has one ("か" + U+3099 is "が"): code page 932
// holds only precomposed kana and letters, and a mark on its own would be
// written as "?". Marks without a precomposed form stay as they are, and
// nothing else is normalised (U+212B, which 932 holds, stays U+212B). Only
// the marks that make characters 932 can hold are looked at: the accents of
// Latin, Greek and Cyrillic letters and the kana voicing marks.
QString ComposedPairs(const QString &text)
{
    const auto isMark = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x0300 && u <= 0x036F) || u == 0x3099 || u == 0x309A;
    };
    const qsizetype first = std::find_if(text.begin(), text.end(), isMark) - text.begin();
    if (first == text.size())
        return text;
    QString out = text.left(first);
    out.reserve(text.size());
    for (qsizetype i = first; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (isMark(c) && !out.isEmpty() && !out.back().isSurrogate()) {
            const QString composed = (QString(out.back()) + c).normalized(QString::NormalizationForm_C);
            if (composed.size() == 1) {
                out.back() = composed.at(0);
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

// Runs one flushing ICU conversion into out, which holds a first guess of
// the size: doubles the buffer whenever ICU runs out of room (the converter
// keeps its place) and cuts it to what was written. Empties out on failure.
template <typename TUnit, typename TBuffer, typename TStep> bool ConvertGrowing(TBuffer &out, TStep step)
{
    qsizetype used = 0;
    for (;;) {
        TUnit *base = reinterpret_cast<TUnit *>(out.data());
        TUnit *target = base + used;
        UErrorCode err = U_ZERO_ERROR;
        step(&target, base + out.size(), &err);
        used = target - base;
        if (err == U_BUFFER_OVERFLOW_ERROR) {
            out.resize(out.size() * 2);
            continue;
        }
        if (U_FAILURE(err)) {
            out.clear();
            return false;
        }
        out.resize(used);
        return true;
    }
}

// The 943 table carries IBM's swap of three control codes (0x1A reads as
// U+001C, 0x1C as U+007F, 0x7F as U+001A); bytes 00-7F must stay themselves.
constexpr std::array<TByteUnit, 3> Ibm943ControlSwap{{{0x1A, 0x1C}, {0x1C, 0x7F}, {0x7F, 0x1A}}};

// toTable: each control unit becomes the unit the table writes as that byte;
// otherwise each unit the table read becomes its byte's own control code.
QString SwapIbm943Controls(const QString &S, bool toTable)
{
    const auto swapped = [toTable](char16_t u) {
        for (const TByteUnit &c : Ibm943ControlSwap) {
            if (u == (toTable ? c.byte : c.unit))
                return toTable ? c.unit : static_cast<char16_t>(c.byte);
        }
        return u;
    };
    const qsizetype n = S.size();
    qsizetype i = 0;
    while (i < n && swapped(S.at(i).unicode()) == S.at(i).unicode())
        ++i;
    if (i == n)
        return S;
    QString out = S;
    QChar *units = out.data();
    for (; i < n; ++i)
        units[i] = QChar(swapped(units[i].unicode()));
    return out;
}

// Decodes all bytes; false when the code page is unknown.
bool Decode(std::uint32_t CodePage, const char *data, qsizetype size, QString &out)
{
    out.clear();
    UConverter *c = Converter(CodePage);
    if (!c)
        return false;
    if (size == 0)
        return true;
    ucnv_resetToUnicode(c);
    // Nearly every code page gives at most one unit per byte; grow otherwise.
    out.resize(size + 16);
    const char *src = data;
    const char *srcEnd = data + size;
    if (!ConvertGrowing<UChar>(out, [&](UChar **target, UChar *targetEnd, UErrorCode *err) {
            ucnv_toUnicode(c, target, targetEnd, &src, srcEnd, nullptr, true, err);
        }))
        return false;
    if (UsesIbm943Table(CodePage))
        out = SwapIbm943Controls(out, false);
    return true;
}

// The Windows converter writes the cent, pound and not signs in the code
// points of their full-width forms (a best fit); the ICU tables of these code
// pages map only the full-width forms, and would write "?".
bool HoldsSignsOnlyInFullWidth(std::uint32_t CodePage)
{
    return CodePage == 932 || CodePage == 50220 || CodePage == 50221 || CodePage == 50222;
}

bool IsSignWithFullWidthForm(char16_t u)
{
    return u == 0xA2 || u == 0xA3 || u == 0xAC;
}

QString FullWidthSigns(const QString &text)
{
    const QChar *units = text.constData();
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && !IsSignWithFullWidthForm(units[i].unicode()))
        ++i;
    if (i == n)
        return text;
    QString out = text;
    QChar *p = out.data();
    for (; i < n; ++i) {
        const char16_t u = p[i].unicode();
        if (IsSignWithFullWidthForm(u))
            p[i] = QChar(char16_t(u == 0xA2 ? 0xFFE0 : u == 0xA3 ? 0xFFE1 : 0xFFE2));
    }
    return out;
}

// One flushing conversion of all units with c, appended to out.
bool EncodeWith(UConverter *c, const QString &text, QByteArray &out)
{
    ucnv_resetFromUnicode(c);
    const qsizetype perUnit = std::min<int>(ucnv_getMaxCharSize(c), 3);
    QByteArray bytes(text.size() * perUnit + 16, Qt::Uninitialized);
    const UChar *src = reinterpret_cast<const UChar *>(text.constData());
    const UChar *srcEnd = src + text.size();
    if (!ConvertGrowing<char>(bytes, [&](char **target, char *targetEnd, UErrorCode *err) {
            ucnv_fromUnicode(c, target, targetEnd, &src, srcEnd, nullptr, true, err);
        }))
        return false;
    out.append(bytes);
    return true;
}

// The IBM extensions that the ISO-2022-JP decoder reads from JIS rows 89 to
// 92 (the rows of the NEC-selected IBM extensions) and its encoder lacks,
// with those JIS codes: so that what is read can be written back.
const std::unordered_map<char16_t, std::uint16_t> &IbmExtensionJisCodes()
{
    static const std::unordered_map<char16_t, std::uint16_t> codes = [] {
        std::unordered_map<char16_t, std::uint16_t> table;
        const TConverterPtr reader = OpenConverter(50220);
        const TConverterPtr writer = OpenConverter(50220);
        for (int row = 0x79; row <= 0x7C; ++row) {
            for (int cell = 0x21; cell <= 0x7E; ++cell) {
                const char bytes[] = {'\x1B', '$', 'B', static_cast<char>(row), static_cast<char>(cell)};
                UChar unit[2];
                UErrorCode err = U_ZERO_ERROR;
                if (ucnv_toUChars(reader.get(), unit, 2, bytes, sizeof bytes, &err) != 1 || unit[0] == 0xFFFD)
                    continue;
                char written[16];
                err = U_ZERO_ERROR;
                if (ucnv_fromUChars(writer.get(), written, sizeof written, unit, 1, &err) == 1 && written[0] == '?')
                    table.emplace(unit[0], static_cast<std::uint16_t>(row << 8 | cell));
            }
        }
        return table;
    }();
    return codes;
}

// The character set in effect at the end of ISO-2022-JP bytes, as the escape
// that chose it. Every escape the encoder writes has three bytes, and it
// never writes ESC as a character.
QByteArray LastDesignation(const QByteArray &bytes)
{
    const qsizetype escape = bytes.lastIndexOf('\x1B');
    return escape < 0 ? QByteArray("\x1B(B") : bytes.mid(escape, 3);
}

// Appends a piece that starts in ASCII. A switch back to ASCII straight
// before another switch is dropped, and so is a switch to the set already
// in effect.
void AppendJisPiece(QByteArray &out, const QByteArray &piece)
{
    if (!out.endsWith("\x1B(B") || !piece.startsWith('\x1B')) {
        out.append(piece);
        return;
    }
    out.chop(3);
    const bool sameSet = piece.startsWith(LastDesignation(out));
    out.append(piece.constData() + (sameSet ? 3 : 0), piece.size() - (sameSet ? 3 : 0));
}

// ICU's ISO-2022-JP writes the IBM extensions as "?" although it reads them;
// they are written here with the JIS codes it reads, between the pieces ICU
// writes.
bool EncodeIso2022Jp(UConverter *c, const QString &text, QByteArray &out)
{
    const auto &codes = IbmExtensionJisCodes();
    const auto isExtension = [&codes](QChar u) { return codes.count(u.unicode()) != 0; };
    const QChar *begin = text.constData();
    const QChar *end = begin + text.size();
    for (const QChar *p = begin; p != end;) {
        const QChar *ext = std::find_if(p, end, isExtension);
        QByteArray piece;
        if (ext != p && !EncodeWith(c, QString(p, ext - p), piece)) {
            out.clear();
            return false;
        }
        AppendJisPiece(out, piece);
        if (ext == end)
            break;
        piece = "\x1B$B";
        for (p = ext; p != end && isExtension(*p); ++p) {
            const std::uint16_t code = codes.at(p->unicode());
            piece.append(static_cast<char>(code >> 8)).append(static_cast<char>(code & 0xFF));
        }
        AppendJisPiece(out, piece.append("\x1B(B"));
    }
    return true;
}

// Encodes all units; false when the code page is unknown.
bool Encode(std::uint32_t CodePage, const QString &text, QByteArray &out)
{
    out.clear();
    UConverter *c = Converter(CodePage == 50222 ? Encoder50222 : CodePage);
    if (!c)
        return false;
    if (text.isEmpty())
        return true;
    QString input = HoldsSignsOnlyInFullWidth(CodePage) ? FullWidthSigns(text) : text;
    if (UsesIbm943Table(CodePage))
        input = SwapIbm943Controls(input, true);
    if (IsIso2022Jp(CodePage))
        return EncodeIso2022Jp(c, input, out);
    return EncodeWith(c, input, out);
}

bool IsHighSurrogate(char16_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLowSurrogate(char16_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

void AppendCodePoint(QString &out, std::uint32_t v)
{
    if (v < 0x10000) {
        out.append(QChar(static_cast<char16_t>(v)));
    } else if (v <= 0x10FFFF) {
        out.append(QChar(static_cast<char16_t>(((v - 0x10000) >> 10) | 0xD800)));
        out.append(QChar(static_cast<char16_t>((v & 0x3FF) | 0xDC00)));
    } else {
        out.append(QChar(char16_t(0xFFFD)));
    }
}

// The code points of [begin, end) as UTF-16, every element converted.
QString CodePointsToUtf16(const std::uint32_t *begin, const std::uint32_t *end)
{
    QString out;
    out.reserve(end - begin);
    for (const std::uint32_t *p = begin; p != end; ++p)
        AppendCodePoint(out, *p);
    return out;
}

struct TUnitPair
{
    char16_t from;
    char16_t to;
};

// A set of UTF-16 units as a bitmap: the passes over a text test each unit
// with one load, and most texts hold no unit a fix replaces.
class TUnitSet
{
public:
    void Add(char16_t u) { FBits[u >> 6] |= std::uint64_t(1) << (u & 63); }
    void AddSurrogates()
    {
        for (char32_t u = 0xD800; u <= 0xDFFF; ++u)
            Add(static_cast<char16_t>(u));
    }
    void Merge(const TUnitSet &other)
    {
        for (std::size_t i = 0; i < FBits.size(); ++i)
            FBits[i] |= other.FBits[i];
    }
    bool Contains(char16_t u) const { return ((FBits[u >> 6] >> (u & 63)) & 1) != 0; }
    // Index of the first unit of S in the set; S.size() when there is none.
    qsizetype FindFirst(const QString &S) const
    {
        const QChar *units = S.constData();
        const qsizetype n = S.size();
        qsizetype i = 0;
        while (i < n && !Contains(units[i].unicode()))
            ++i;
        return i;
    }

private:
    std::array<std::uint64_t, 1024> FBits{};
};

template <std::size_t N> TUnitSet SetOf(const std::array<TUnitPair, N> &table)
{
    TUnitSet set;
    for (const TUnitPair &p : table)
        set.Add(p.from);
    return set;
}

// One pass over the units; a replacement is never looked up again. The text
// is copied only when something is replaced.
template <std::size_t N>
QString ReplaceUnits(const QString &S, const std::array<TUnitPair, N> &table, const TUnitSet &set)
{
    qsizetype i = set.FindFirst(S);
    const qsizetype n = S.size();
    if (i == n)
        return S;
    QString out = S;
    QChar *units = out.data();
    for (; i < n; ++i) {
        const char16_t u = units[i].unicode();
        if (!set.Contains(u))
            continue;
        for (const TUnitPair &p : table) {
            if (p.from == u) {
                units[i] = QChar(p.to);
                break;
            }
        }
    }
    return out;
}

struct TCodePointPair
{
    std::uint32_t jisx0213;
    std::uint32_t jisx0208;
};

constexpr std::array<TCodePointPair, 4> JisX0213Table{{
    {0x525D, 0x5265},
    {0x5861, 0x586B},
    {0x9830, 0x982C},
    {0x20B9F, 0x53F1},
}};

// The units that make the pass over code points change a text: the
// characters of the table and every surrogate.
TUnitSet CodePointPassTriggers(bool toJisX0208)
{
    TUnitSet set;
    set.AddSurrogates();
    for (const TCodePointPair &p : JisX0213Table) {
        const std::uint32_t from = toJisX0208 ? p.jisx0213 : p.jisx0208;
        if (from < 0x10000)
            set.Add(static_cast<char16_t>(from));
    }
    return set;
}

// The units of a table together with those that change a text on its way
// to JIS X 0208: one pass tells whether an outward fix changes anything.
TUnitSet WithCodePointPassTriggers(TUnitSet set)
{
    set.Merge(CodePointPassTriggers(true));
    return set;
}

bool NeedsCodePointPass(const QString &S, bool toJisX0208)
{
    static const TUnitSet toJisX0208Triggers = CodePointPassTriggers(true);
    static const TUnitSet toJisX0213Triggers = CodePointPassTriggers(false);
    const TUnitSet &triggers = toJisX0208 ? toJisX0208Triggers : toJisX0213Triggers;
    return triggers.FindFirst(S) != S.size();
}

// Over code points; unpaired surrogates are dropped on the way, but a
// U+0000 anywhere (also first) is kept: the text is never cut short.
QString ReplaceCodePoints(const QString &S, bool toJisX0208)
{
    if (!NeedsCodePointPass(S, toJisX0208))
        return S;
    UCS4String points = UTF16ToUTF32(S);
    if (points.empty())
        return {};
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        for (const TCodePointPair &p : JisX0213Table) {
            const std::uint32_t from = toJisX0208 ? p.jisx0213 : p.jisx0208;
            if (points[i] == from) {
                points[i] = toJisX0208 ? p.jisx0208 : p.jisx0213;
                break;
            }
        }
    }
    return CodePointsToUtf16(points.data(), points.data() + points.size() - 1);
}

} // namespace

std::uint32_t MecsGetACP()
{
    return SystemAnsiCodePage;
}
std::uint32_t MecsGetOEMCP()
{
    return 932;
}
std::uint32_t MecsGetUserDefaultLCID()
{
    return 1041;
}

std::uint32_t MecsGetCodePage(const RawByteString &S)
{
    if (S.IsEmpty() || S.codePage == 0)
        return SystemAnsiCodePage;
    return static_cast<std::uint32_t>(S.codePage);
}

QString AnsiToUTF16(const RawByteString &S, std::uint32_t CodePage)
{
    if (CodePage == 0)
        CodePage = MecsGetCodePage(S);
    QString out;
    Decode(CodePage, S.bytes.constData(), S.bytes.size(), out);
    return out;
}

RawByteString UTF16ToAnsi(const QString &S, std::uint32_t CodePage)
{
    if (CodePage == 0)
        CodePage = SystemAnsiCodePage;
    RawByteString out;
    Encode(CodePage, CodePage == 932 ? ComposedPairs(S) : S, out.bytes);
    if (CodePage == 65000 || CodePage == 65001)
        out.codePage = static_cast<int>(CodePage);
    return out;
}

QString UTF8ToUTF16(const RawByteString &S)
{
    return AnsiToUTF16(S, 65001);
}

RawByteString UTF16ToUTF8(const QString &S)
{
    return UTF16ToAnsi(S, 65001);
}

UCS4String UTF16ToUTF32(const QString &S)
{
    UCS4String out;
    if (S.isEmpty())
        return out;
    out.reserve(S.size() + 1);
    const qsizetype n = S.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = S.at(i).unicode();
        if (IsHighSurrogate(u)) {
            if (i + 1 < n && IsLowSurrogate(S.at(i + 1).unicode())) {
                const char16_t low = S.at(i + 1).unicode();
                out.push_back(0x10000 + ((std::uint32_t(u) & 0x3FF) << 10) + (low & 0x3FF));
                ++i;
            }
        } else if (!IsLowSurrogate(u)) {
            out.push_back(u);
        }
    }
    out.push_back(0);
    return out;
}

QString UTF32ToUTF16(const UCS4String &S)
{
    if (S.empty() || S.front() == 0)
        return {};
    const std::size_t count = S.back() == 0 ? S.size() - 1 : S.size();
    return CodePointsToUtf16(S.data(), S.data() + count);
}

QString MecsStretchElement(const RawByteString &S)
{
    QString out(S.bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < S.bytes.size(); ++i)
        out[i] = QChar(static_cast<char16_t>(static_cast<unsigned char>(S.bytes.at(i))));
    return out;
}

RawByteString MecsShrinkElement(const QString &S)
{
    QByteArray out(S.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < S.size(); ++i)
        out[i] = static_cast<char>(S.at(i).unicode() & 0xFF);
    return RawByteString(out);
}

bool ConvertMultiByteToUnicode(std::uint32_t CodePage, const RawByteString &Src, QString &Dst)
{
    return Decode(CodePage, Src.bytes.constData(), Src.bytes.size(), Dst);
}

bool ConvertUnicodeToMultiByte(std::uint32_t CodePage, const QString &Src, RawByteString &Dst)
{
    Dst = RawByteString();
    return Encode(CodePage, Src, Dst.bytes);
}

namespace {

bool IsJisX0208CodePage(std::uint32_t CodePage)
{
    return CodePage == 20932 || CodePage == 51932 || CodePage == 50220 || CodePage == 50221 || CodePage == 50222;
}

} // namespace

bool ConvertString(std::uint32_t FromCodePage, std::uint32_t ToCodePage, const RawByteString &Src, RawByteString &Dst)
{
    Dst = RawByteString();
    QString text;
    if (!Decode(FromCodePage, Src.bytes.constData(), Src.bytes.size(), text))
        return false;
    // Between Japanese code pages the characters must land on the same JIS
    // codes, so the text takes the forms of the target before encoding.
    if (IsJisX0208CodePage(FromCodePage))
        text = MecsMappingFix_JISX0208ToUnicode(text);
    if (ToCodePage == 932)
        text = MecsMappingFix_UnicodeToCP932(text);
    else if (IsJisX0208CodePage(ToCodePage))
        text = MecsMappingFix_UnicodeToJISX0208(text);
    return Encode(ToCodePage, text, Dst.bytes);
}

QString MecsMappingFix_JISX0208ToUnicode(const QString &S)
{
    static constexpr std::array<TUnitPair, 8> table{{
        {0x00A2, 0xFFE0},
        {0x00A3, 0xFFE1},
        {0x00AC, 0xFFE2},
        {0x2014, 0x2015},
        {0x2016, 0x2225},
        {0x203E, 0xFFE3},
        {0x2212, 0xFF0D},
        {0x301C, 0xFF5E},
    }};
    static const TUnitSet set = SetOf(table);
    return ReplaceUnits(S, table, set);
}

QString MecsMappingFix_CP932ToUnicode(const QString &S)
{
    return S;
}

QString MecsMappingFix_UnicodeToCP932(const QString &S)
{
    static constexpr std::array<TUnitPair, 8> table{{
        {0x2011, 0x002D},
        {0x2012, 0x002D},
        {0x2013, 0x002D},
        {0x2014, 0x2015},
        {0x203E, 0xFFE3},
        {0x2212, 0xFF0D},
        {0xFE58, 0xFF0D},
        {0xFE63, 0xFF0D},
    }};
    static const TUnitSet set = SetOf(table);
    static const TUnitSet anyChange = WithCodePointPassTriggers(set);
    if (anyChange.FindFirst(S) == S.size())
        return S;
    return MecsMappingFix_JISX0213ToJISX0208(ReplaceUnits(S, table, set));
}

QString MecsMappingFix_UnicodeToJISX0208(const QString &S)
{
    static constexpr std::array<TUnitPair, 13> table{{
        {0x2011, 0x002D},
        {0x2012, 0x002D},
        {0x2013, 0x002D},
        {0x2014, 0x2015},
        {0x203E, 0xFFE3},
        {0x2225, 0x2016},
        {0xFE58, 0x2212},
        {0xFE63, 0x2212},
        {0xFF0D, 0x2212},
        {0xFF5E, 0x301C},
        {0xFFE0, 0x00A2},
        {0xFFE1, 0x00A3},
        {0xFFE2, 0x00AC},
    }};
    static const TUnitSet set = SetOf(table);
    static const TUnitSet anyChange = WithCodePointPassTriggers(set);
    if (anyChange.FindFirst(S) == S.size())
        return S;
    return MecsMappingFix_JISX0213ToJISX0208(ReplaceUnits(S, table, set));
}

QString MecsMappingFix_JISX0213ToJISX0208(const QString &S)
{
    return ReplaceCodePoints(S, true);
}

QString MecsMappingFix_JISX0208ToJISX0213(const QString &S)
{
    return ReplaceCodePoints(S, false);
}
