/*
 * Guesses the text encoding of a byte buffer, or of the start of a stream, and returns one of the
 * ei codes. A byte-order mark decides first and JIS escape sequences second. Otherwise the
 * Shift_JIS, EUC, UTF-8 and UTF-7 scanners each test whether the whole buffer fits their byte
 * pattern and add points for each complete multibyte sequence. A score wins only when it is
 * strictly above every other and its scanner accepted the data; otherwise the result is eiNone.
 * Each check that the Ignore set names reports no match.
 */
#include "utility/EncodeDetect.h"

#include "platform/Exceptions.h"

#include <QByteArray>
#include <QIODevice>

#include <limits>

namespace EncodeDetect {

namespace {

constexpr std::uint8_t Esc = 0x1B;

std::uint8_t At(QByteArrayView b, qsizetype i)
{
    // Casts to unsigned so that comparisons with values of 0x80 and above work. The callers keep i
    // in range.
    return static_cast<std::uint8_t>(b[i]);
}

bool InRange(std::uint8_t b, std::uint8_t lo, std::uint8_t hi)
{
    return b >= lo && b <= hi;
}

// The continuation bytes of a multibyte sequence starting at i (a lead that
// wants `more` further bytes). Checks those present in order; a missing tail
// adds no score and the walk resumes right after the lead, so that the bytes
// that are present are also looked at as sequence starts.
template <typename Valid>
bool Sequence(QByteArrayView b, qsizetype &i, int more, int score, std::int32_t &Score, Valid validAt)
{
    // Counts how many continuation bytes actually exist. With a 3-byte buffer, i = 2 and more = 1,
    // present is 0. For UTF-8 E3 81 82 at i = 0 with more = 2, present is 2, both bytes are
    // checked, Score rises by 3 and i moves to 3.
    const qsizetype present = std::min<qsizetype>(more, b.size() - i - 1);
    // One bad continuation byte makes the caller reject the whole buffer.
    for (qsizetype k = 1; k <= present; ++k)
        if (!validAt(k, At(b, i + k)))
            return false;
    if (present < more) {
        ++i;
        return true;
    }
    Score += score;
    i += more + 1;
    return true;
}

bool StartsWith(QByteArrayView b, qsizetype i, std::initializer_list<std::uint8_t> seq)
{
    // Returns false when fewer bytes remain than the pattern is long, so the reads never pass the
    // end.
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
    // Any byte above 0x7F, or in the listed ASCII punctuation ranges, rules out UTF-7.
    return c > 0x7F || InRange(c, 0x21, 0x26) || c == 0x2A || InRange(c, 0x3B, 0x3E) || c == 0x40 ||
           InRange(c, 0x5B, 0x60) || InRange(c, 0x7B, 0x7E);
}

bool IsBase64Char(std::uint8_t c)
{
    // The base64 alphabet, without the '=' padding character.
    return InRange(c, 'A', 'Z') || InRange(c, 'a', 'z') || InRange(c, '0', '9') || c == '+' || c == '/';
}

} // namespace

TBOMType BOMCheck(QByteArrayView Bytes, TIgnoreEncodes Ignore)
{
    if (Ignore.Contains(ieBOM))
        return btNone;
    // The 32-bit little-endian mark must be tested before the 16-bit one, because FF FE 00 00 also
    // begins with FF FE and would otherwise be reported as UTF-16LE.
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
    for (qsizetype i = 0; i < Bytes.size(); ++i) {
        // Any byte above 0x7F rules out JIS, but only up to the first recognised escape, since the
        // function returns there.
        if (!IsASCII(At(Bytes, i)))
            return false;
        if (At(Bytes, i) != Esc)
            continue;
        // An ESC that matches none of these patterns is skipped and the scan continues.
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
    const auto trail = [](qsizetype, std::uint8_t c) { return InRange(c, 0x40, 0x7E) || InRange(c, 0x80, 0xFC); };
    qsizetype i = 0;
    while (i < Bytes.size()) {
        const std::uint8_t c = At(Bytes, i);
        // A byte is single when it is ASCII or in A1–DF. A lead in 81–9F or E0–FC needs one trail
        // byte in 40–7E or 80–FC, and each full pair adds 2 points.
        if (c <= 0x7F || InRange(c, 0xA1, 0xDF))
            ++i;
        else if (InRange(c, 0x81, 0x9F) || InRange(c, 0xE0, 0xFC)) {
            if (!Sequence(Bytes, i, 1, 2, Score, trail))
                return false;
        } else
            return false;
    }
    return true;
}

bool IsEUC(QByteArrayView Bytes, std::int32_t &Score, TIgnoreEncodes Ignore)
{
    if (Ignore.Contains(ieEUC))
        return false;
    // An A1–FE lead takes one A1–FE byte for 2 points, 8E takes one A1–DF byte for 2, and 8F takes
    // two A1–FE bytes for 3.
    const auto fullWidth = [](qsizetype, std::uint8_t c) { return InRange(c, 0xA1, 0xFE); };
    const auto halfWidth = [](qsizetype, std::uint8_t c) { return InRange(c, 0xA1, 0xDF); };
    qsizetype i = 0;
    while (i < Bytes.size()) {
        const std::uint8_t c = At(Bytes, i);
        bool ok = true;
        if (c <= 0x7F)
            ++i;
        else if (InRange(c, 0xA1, 0xFE))
            ok = Sequence(Bytes, i, 1, 2, Score, fullWidth);
        else if (c == 0x8E)
            ok = Sequence(Bytes, i, 1, 2, Score, halfWidth);
        else if (c == 0x8F)
            ok = Sequence(Bytes, i, 2, 3, Score, fullWidth);
        else
            ok = false;
        if (!ok)
            return false;
    }
    return true;
}

bool IsUTF8(QByteArrayView Bytes, std::int32_t &Score, TIgnoreEncodes Ignore)
{
    if (Ignore.Contains(ieUTF8))
        return false;
    // The lead range sets the sequence length (C0–DF two, E0–EF three, F0–F7 four), and the score
    // equals that length. A stray 80–BF byte or F8–FF as a lead rejects the buffer.
    const auto continuation = [](qsizetype, std::uint8_t c) { return InRange(c, 0x80, 0xBF); };
    qsizetype i = 0;
    while (i < Bytes.size()) {
        const std::uint8_t c = At(Bytes, i);
        bool ok = true;
        if (c <= 0x7F)
            ++i;
        else if (InRange(c, 0xC0, 0xDF))
            ok = Sequence(Bytes, i, 1, 2, Score, continuation);
        else if (InRange(c, 0xE0, 0xEF))
            ok = Sequence(Bytes, i, 2, 3, Score, continuation);
        else if (InRange(c, 0xF0, 0xF7))
            ok = Sequence(Bytes, i, 3, 4, Score, continuation);
        else
            ok = false;
        if (!ok)
            return false;
    }
    return true;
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
        // '+' enters the shifted run and is itself scored as a base64 character. '-' leaves it and
        // scores nothing. For example "+AGE-" scores 8, and plain ASCII with no '+' scores 0.
        if (c == '+' && !shifted)
            shifted = true;
        else if (c == '-' && shifted)
            shifted = false;
        if (!shifted)
            continue;
        // Inside a shifted run, a character such as a space rejects the whole buffer.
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
    if (IsJIS(Bytes, Ignore))
        return eiJIS;

    struct Candidate
    {
        int index;
        bool yes;
        std::int32_t score;
    };
    // A scanner that rejects keeps whatever it scored before rejecting, and that score still takes
    // part in the comparison.
    Candidate c[4] = {{eiSJIS, false, 0}, {eiEUC, false, 0}, {eiUTF8, false, 0}, {eiUTF7, false, 0}};
    c[0].yes = IsSJIS(Bytes, c[0].score, Ignore);
    c[1].yes = IsEUC(Bytes, c[1].score, Ignore);
    c[2].yes = IsUTF8(Bytes, c[2].score, Ignore);
    c[3].yes = IsUTF7(Bytes, c[3].score, Ignore);

    // Only a strict winner that also accepted the data counts.
    int best = 0;
    // For E3 81 82, Shift_JIS scores 2, EUC 0, UTF-8 3 and UTF-7 0, so UTF-8 is best.
    for (int k = 1; k < 4; ++k)
        if (c[k].score > c[best].score)
            best = k;
    // A tie, such as an all-ASCII buffer where every score is 0, yields eiNone.
    for (int k = 0; k < 4; ++k)
        if (k != best && c[k].score >= c[best].score)
            return eiNone;
    // A top score from a scanner that rejected the data also yields eiNone.
    return c[best].yes ? c[best].index : eiNone;
}

int CheckEncoding(QIODevice *Stream, int Size, TIgnoreEncodes Ignore)
{
    if (Stream == nullptr)
        return eiNone;
    const qint64 streamSize = Stream->size();
    // For a sequential device, size() gives only the bytes currently buffered, so a stream with
    // nothing buffered yields eiNone.
    if (streamSize <= 0)
        return eiNone;
    // A pipe or socket cannot go back: it is read from where it stands.
    if (!Stream->isSequential() && !Stream->seek(0))
        throw EStreamError(Stream->errorString());
    const qint64 whole = std::min<qint64>(streamSize, std::numeric_limits<int>::max());
    // Size is used only when it lies between 1 and the stream size. Otherwise the whole stream is
    // read, capped at INT_MAX. For example Size 4096 on a 100-byte file reads 100 bytes.
    const qint64 count = (Size > 0 && Size <= streamSize) ? Size : whole;

    QByteArray bytes(count, Qt::Uninitialized);
    qint64 got = 0;
    // read may return fewer bytes than asked for, so it loops. A negative result throws, and 0
    // means the end came early. The stream is left positioned after the bytes read.
    while (got < count) {
        const qint64 n = Stream->read(bytes.data() + got, count - got);
        if (n < 0)
            throw EStreamError(Stream->errorString());
        if (n == 0)
            break;
        got += n;
    }
    // Dropping the unfilled tail keeps uninitialised bytes out of the scan.
    bytes.truncate(got);
    return CheckEncoding(QByteArrayView(bytes), Ignore);
}

} // namespace EncodeDetect
