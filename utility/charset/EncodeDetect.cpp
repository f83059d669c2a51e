/*
 * Guesses the encoding of a byte block. A byte-order mark decides first, then JIS escapes, then
 * Shift_JIS, EUC-JP, UTF-8 and UTF-7 detectors each judge the bytes and add to a score. The three
 * multibyte detectors share Walk, which asks a per-encoding classifier what each start byte opens;
 * IsUTF7 keeps its own shifted state. CheckEncoding takes the one strictly highest score, and only
 * when that detector also accepted the data. The stream overload reads the bytes into memory and
 * passes them on.
 */
#include "utility/charset/EncodeDetect.h"

#include "platform/Exceptions.h"

#include <QByteArray>
#include <QIODevice>

#include <limits>

namespace EncodeDetect {

namespace {

constexpr std::uint8_t Esc = 0x1B;

// Reads the byte as unsigned so that the range tests work for 0x80 and above; i must lie inside b.
std::uint8_t At(QByteArrayView b, qsizetype i)
{
    return static_cast<std::uint8_t>(b[i]);
}

bool InRange(std::uint8_t b, std::uint8_t lo, std::uint8_t hi)
{
    return b >= lo && b <= hi;
}

using ByteTest = bool (*)(std::uint8_t);

bool IsSJISTrail(std::uint8_t c)
{
    return InRange(c, 0x40, 0x7E) || InRange(c, 0x80, 0xFC);
}

bool IsEUCByte(std::uint8_t c)
{
    return InRange(c, 0xA1, 0xFE);
}

bool IsEUCHalfWidthKana(std::uint8_t c)
{
    return InRange(c, 0xA1, 0xDF);
}

bool IsUTF8Continuation(std::uint8_t c)
{
    return InRange(c, 0x80, 0xBF);
}

// What a detector makes of the byte at a sequence start: a single byte, the
// lead of `more` further bytes that must pass `valid` and score `score`
// together, or a byte that ends the detector with "no".
struct TSequenceStart
{
    enum TKind
    {
        Single,
        Lead,
        Invalid
    } kind = Invalid;
    int more = 0;
    int score = 0;
    ByteTest valid = nullptr;
};

constexpr TSequenceStart SingleByte{TSequenceStart::Single};
constexpr TSequenceStart NoStart{TSequenceStart::Invalid};

constexpr TSequenceStart Lead(int more, int score, ByteTest valid)
{
    return {TSequenceStart::Lead, more, score, valid};
}

// The walk shared by the multibyte detectors: the first failure answers no,
// reaching the end yes; Score keeps what was added up to the answer. The
// continuation bytes of a lead are checked in order as far as they are
// present; a missing tail adds no score and the walk resumes right after the
// lead, so that the bytes that are present are also looked at as sequence
// starts.
template <typename Classify> bool Walk(QByteArrayView b, std::int32_t &Score, Classify classify)
{
    // E.g. UTF-8 bytes E3 81 82 41: E3 leads two more, both present and valid, so Score += 3 and i
    // jumps to 3; 41 is single; the answer is yes with 3.
    qsizetype i = 0;
    while (i < b.size()) {
        const TSequenceStart start = classify(At(b, i));
        if (start.kind == TSequenceStart::Single) {
            ++i;
            continue;
        }
        if (start.kind == TSequenceStart::Invalid)
            return false;
        const qsizetype present = std::min<qsizetype>(start.more, b.size() - i - 1);
        for (qsizetype k = 1; k <= present; ++k)
            if (!start.valid(At(b, i + k)))
                return false;
        // With 41 E3 the tail is absent (present is 0): E3 adds nothing, i moves past it and the
        // answer is still yes, so data cut inside a character is not refused.
        if (present < start.more) {
            ++i;
            continue;
        }
        Score += start.score;
        i += start.more + 1;
    }
    return true;
}

bool StartsWith(QByteArrayView b, qsizetype i, std::initializer_list<std::uint8_t> seq)
{
    // Too few bytes left from i answers false, so the loop below never reads past the end.
    if (b.size() - i < static_cast<qsizetype>(seq.size()))
        return false;
    qsizetype k = i;
    for (std::uint8_t c : seq)
        if (At(b, k++) != c)
            return false;
    return true;
}

bool IsUTF7Forbidden(std::uint8_t c)
{
    // Non-ASCII bytes and these punctuation marks, e.g. '@' or '[', make IsUTF7 answer no wherever
    // they stand.
    return c > 0x7F || InRange(c, 0x21, 0x26) || c == 0x2A || InRange(c, 0x3B, 0x3E) || c == 0x40 ||
           InRange(c, 0x5B, 0x60) || InRange(c, 0x7B, 0x7E);
}

bool IsBase64Char(std::uint8_t c)
{
    return InRange(c, 'A', 'Z') || InRange(c, 'a', 'z') || InRange(c, '0', '9') || c == '+' || c == '/';
}

} // namespace

TBOMType BOMCheck(QByteArrayView Bytes, TIgnoreEncodes Ignore)
{
    // With ieBOM nothing is looked at, so CheckEncoding goes on to the detectors even for data
    // that starts with a mark.
    if (Ignore.Contains(ieBOM))
        return btNone;
    // The UTF-32 LE mark is tested before the UTF-16 LE one because FF FE 00 00 also starts with
    // FF FE.
    if (StartsWith(Bytes, 0, {0xFF, 0xFE, 0x00, 0x00}))
        return bt32LE;
    if (StartsWith(Bytes, 0, {0x00, 0x00, 0xFE, 0xFF}))
        return bt32BE;
    if (StartsWith(Bytes, 0, {0xFF, 0xFE}))
        return bt16LE;
    if (StartsWith(Bytes, 0, {0xFE, 0xFF}))
        return bt16BE;
    if (StartsWith(Bytes, 0, {0xEF, 0xBB, 0xBF}))
        return btUTF8;
    return btNone;
}

bool IsASCII(std::uint8_t b)
{
    return b <= 0x7F;
}

bool IsJIS(QByteArrayView Bytes, TIgnoreEncodes Ignore)
{
    if (Ignore.Contains(ieJIS))
        return false;
    // A non-ASCII byte before any known escape answers no; the first known escape answers yes at
    // once, leaving later bytes unchecked; an ESC followed by anything else is passed over.
    for (qsizetype i = 0; i < Bytes.size(); ++i) {
        if (!IsASCII(At(Bytes, i)))
            return false;
        if (At(Bytes, i) != Esc)
            continue;
        if (StartsWith(Bytes, i, {Esc, '(', 'B'}) || StartsWith(Bytes, i, {Esc, '(', 'J'}) ||
            StartsWith(Bytes, i, {Esc, '(', 'I'}) || StartsWith(Bytes, i, {Esc, '$', '@'}) ||
            StartsWith(Bytes, i, {Esc, '$', 'B'}) || StartsWith(Bytes, i, {Esc, '$', '(', 'D'}) ||
            StartsWith(Bytes, i, {Esc, '&', '@', Esc, '$', 'B'}))
            return true;
    }
    return false;
}

bool IsSJIS(QByteArrayView Bytes, std::int32_t &Score, TIgnoreEncodes Ignore)
{
    if (Ignore.Contains(ieSJIS))
        return false;
    return Walk(Bytes, Score, [](std::uint8_t c) {
        // A1..DF are single half-width kana; 81..9F and E0..FC lead a pair scoring 2; 80, A0 and
        // FD..FF answer no.
        if (c <= 0x7F || InRange(c, 0xA1, 0xDF)) // half-width katakana included
            return SingleByte;
        if (InRange(c, 0x81, 0x9F) || InRange(c, 0xE0, 0xFC))
            return Lead(1, 2, IsSJISTrail);
        return NoStart;
    });
}

bool IsEUC(QByteArrayView Bytes, std::int32_t &Score, TIgnoreEncodes Ignore)
{
    if (Ignore.Contains(ieEUC))
        return false;
    return Walk(Bytes, Score, [](std::uint8_t c) {
        if (c <= 0x7F)
            return SingleByte;
        // Unlike in Shift_JIS, A1..DF lead a pair here, so a run of such bytes, e.g. B1 B2, scores
        // 2 for EUC and 0 for Shift_JIS.
        if (InRange(c, 0xA1, 0xFE))
            return Lead(1, 2, IsEUCByte);
        if (c == 0x8E) // half-width katakana
            return Lead(1, 2, IsEUCHalfWidthKana);
        if (c == 0x8F) // JIS X 0212
            return Lead(2, 3, IsEUCByte);
        return NoStart;
    });
}

bool IsUTF8(QByteArrayView Bytes, std::int32_t &Score, TIgnoreEncodes Ignore)
{
    if (Ignore.Contains(ieUTF8))
        return false;
    // Scores equal the sequence length in bytes; a start byte of 80..BF or F8..FF answers no.
    return Walk(Bytes, Score, [](std::uint8_t c) {
        if (c <= 0x7F)
            return SingleByte;
        if (InRange(c, 0xC0, 0xDF))
            return Lead(1, 2, IsUTF8Continuation);
        if (InRange(c, 0xE0, 0xEF))
            return Lead(2, 3, IsUTF8Continuation);
        if (InRange(c, 0xF0, 0xF7))
            return Lead(3, 4, IsUTF8Continuation);
        return NoStart;
    });
}

bool IsUTF7(QByteArrayView Bytes, std::int32_t &Score, TIgnoreEncodes Ignore)
{
    if (Ignore.Contains(ieUTF7))
        return false;
    bool shifted = false;
    for (qsizetype i = 0; i < Bytes.size(); ++i) {
        const std::uint8_t c = At(Bytes, i);
        if (IsUTF7Forbidden(c))
            return false;
        // '+' opens a run and '-' closes it; the opening '+' lies inside the run and scores 2, the
        // closing '-' does not, so +AGE- scores 8.
        if (c == '+' && !shifted)
            shifted = true;
        else if (c == '-' && shifted)
            shifted = false;
        if (!shifted)
            continue;
        if (!IsBase64Char(c))
            return false;
        Score += 2;
    }
    return true;
}

int CheckEncoding(QByteArrayView Bytes, TIgnoreEncodes Ignore)
{
    if (Bytes.isEmpty())
        return eiNone;
    switch (BOMCheck(Bytes, Ignore)) {
    case btUTF8:
        return eiUTF8BOM;
    case bt16LE:
        return eiUTF16LE;
    case bt16BE:
        return eiUTF16BE;
    case bt32LE:
        return eiUTF32LE;
    case bt32BE:
        return eiUTF32BE;
    case btNone:
        break;
    }
    // A known escape in all-ASCII data answers eiJIS before any scoring is done.
    if (IsJIS(Bytes, Ignore))
        return eiJIS;

    struct Candidate
    {
        int index;
        bool yes;
        std::int32_t score;
    };
    Candidate c[4] = {{eiSJIS, false, 0}, {eiEUC, false, 0}, {eiUTF8, false, 0}, {eiUTF7, false, 0}};
    c[0].yes = IsSJIS(Bytes, c[0].score, Ignore);
    c[1].yes = IsEUC(Bytes, c[1].score, Ignore);
    c[2].yes = IsUTF8(Bytes, c[2].score, Ignore);
    c[3].yes = IsUTF7(Bytes, c[3].score, Ignore);

    // Only a strict winner that also accepted the data counts.
    int best = 0;
    for (int k = 1; k < 4; ++k)
        if (c[k].score > c[best].score)
            best = k;
    // Any other candidate reaching the top score, even one that answered no, gives eiNone: pure
    // ASCII scores 0 everywhere, and C3 A9 scores 2 for both EUC and UTF-8 (Shift_JIS takes both
    // bytes as kana, UTF-7 refuses them).
    for (int k = 0; k < 4; ++k)
        if (k != best && c[k].score >= c[best].score)
            return eiNone;
    // A top scorer that refused the data part of the way still gives eiNone.
    return c[best].yes ? c[best].index : eiNone;
}

int CheckEncoding(QIODevice *Stream, int Size, TIgnoreEncodes Ignore)
{
    if (Stream == nullptr)
        return eiNone;
    const qint64 streamSize = Stream->size();
    if (streamSize <= 0)
        return eiNone;
    // A pipe or socket cannot go back: it is read from where it stands.
    if (!Stream->isSequential() && !Stream->seek(0))
        throw EStreamError(Stream->errorString());
    const qint64 whole = std::min<qint64>(streamSize, std::numeric_limits<int>::max());
    // Size counts only when within 1..streamSize; e.g. Size 4096 on a 100-byte stream reads all
    // 100, as Size 0 does.
    const qint64 count = (Size > 0 && Size <= streamSize) ? Size : whole;

    QByteArray bytes(count, Qt::Uninitialized);
    qint64 got = 0;
    // read may return fewer bytes than asked: the loop goes on until count is reached, 0 ends it
    // early, and a negative count raises.
    while (got < count) {
        const qint64 n = Stream->read(bytes.data() + got, count - got);
        if (n < 0)
            throw EStreamError(Stream->errorString());
        if (n == 0)
            break;
        got += n;
    }
    bytes.truncate(got);
    return CheckEncoding(QByteArrayView(bytes), Ignore);
}

} // namespace EncodeDetect
