// Software UTF-8 and UTF-32 converters, single code points, conversions that
// pass through UTF-16, and the byte arrays with a terminator.

#include "utility/charset/MECSUtils.h"

namespace {

// Number of bytes of a sequence from its lead byte C0..FD.
int SequenceLength(unsigned char lead)
{
    // Lead bytes below 0xE0 give 2, so the C0..DF range is two bytes; e.g. 0xE3 falls in E0..EF
    // and gives 3.
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    if (lead < 0xF8)
        return 4;
    if (lead < 0xFC)
        return 5;
    return 6;
}

int Utf8Length(std::uint32_t v)
{
    if (v < 0x80)
        return 1;
    // A BMP code point such as 0x3042 is below 0x10000 and takes 3 bytes.
    if (v < 0x800)
        return 2;
    if (v < 0x10000)
        return 3;
    if (v < 0x200000)
        return 4;
    if (v < 0x4000000)
        return 5;
    return 6;
}

void AppendUtf8(QByteArray &out, std::uint32_t v)
{
    // Indexed by sequence length; entries 0 and 1 are never read because single bytes return
    // early.
    static constexpr unsigned char prefix[] = {0, 0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
    const int length = Utf8Length(v);
    if (length == 1) {
        out.append(static_cast<char>(v));
        return;
    }
    // The lead byte keeps 7 - length bits of the value; beyond 31 bits are cut.
    const std::uint32_t leadBits = (v >> (6 * (length - 1))) & (0x7Fu >> length);
    // For 0x3042 (length 3): leadBits = 0x3042 >> 12 & 0x0F = 3, so the lead byte is 0xE3.
    out.append(static_cast<char>(prefix[length] | leadBits));
    // Continuation bytes go from the highest six bits down; 0x3042 continues with 0x81 and 0x82,
    // giving E3 81 82.
    for (int shift = 6 * (length - 2); shift >= 0; shift -= 6)
        out.append(static_cast<char>(0x80 | ((v >> shift) & 0x3F)));
}

} // namespace

UCS4String UTF8ToUTF32(const RawByteString &S)
{
    UCS4String out;
    const QByteArray &bytes = S.bytes;
    if (bytes.isEmpty())
        return out;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    // Each byte yields at most one code point, plus one for the terminator.
    out.reserve(n + 1);
    qsizetype i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            out.push_back(b);
            ++i;
        } else if (b < 0xC0) {
            ++i; // a continuation byte outside a sequence
        } else if (b <= 0xFD) {
            const int k = SequenceLength(b);
            if (n - i < k) {
                ++i; // the sequence does not fit: skip its lead alone
                continue;
            }
            // The lead keeps 7 - k bits, e.g. 0x0F for a 3-byte lead.
            std::uint32_t v = b & (0x7Fu >> k);
            // The k - 1 following bytes are taken whatever their top two bits; only their low six
            // bits are kept.
            for (int j = 1; j < k; ++j)
                v = (v << 6) | (p[i + j] & 0x3F);
            out.push_back(v);
            i += k;
        } else {
            // 0xFE and 0xFF start no sequence and keep their low seven bits, so 0xFE reads as
            // 0x7E.
            out.push_back(b & 0x7F);
            ++i;
        }
    }
    // Non-empty input always ends with one 0; empty input returns an empty vector with no
    // terminator.
    out.push_back(0);
    return out;
}

RawByteString UTF32ToUTF8(const UCS4String &S)
{
    RawByteString out;
    // An empty vector has no terminator either and gives empty bytes.
    if (S.empty())
        return out;
    // The last element is the terminator, whatever its value.
    for (std::size_t i = 0; i + 1 < S.size(); ++i)
        AppendUtf8(out.bytes, S[i]);
    return out;
}

QString CodePointToUTF16(std::uint32_t CodePoint)
{
    // The trailing 0 is the terminator that the converter drops, so the code point itself is
    // converted.
    return UTF32ToUTF16(UCS4String{CodePoint, 0});
}

RawByteString CodePointToUTF8(std::uint32_t CodePoint)
{
    return UTF32ToUTF8(UCS4String{CodePoint, 0});
}

UCS4String AnsiToUTF32(const RawByteString &S, std::uint32_t CodePage)
{
    // Code page 0 takes the string's own code page, or the system one when it has none.
    if (CodePage == 0)
        CodePage = MecsGetCodePage(S);
    return UTF16ToUTF32(AnsiToUTF16(S, CodePage));
}

RawByteString UTF32ToAnsi(const UCS4String &S, std::uint32_t CodePage)
{
    if (CodePage == 0)
        CodePage = MecsGetACP();
    return UTF16ToAnsi(UTF32ToUTF16(S), CodePage);
}

RawByteString AnsiToUTF8(const RawByteString &S, std::uint32_t CodePage)
{
    if (CodePage == 0)
        CodePage = MecsGetCodePage(S);
    // UTF-8 input in a UTF-8 target is returned as is, without decoding.
    if (CodePage == 65001)
        return S;
    return UTF16ToAnsi(AnsiToUTF16(S, CodePage), 65001);
}

RawByteString UTF8ToAnsi(const RawByteString &S, std::uint32_t CodePage)
{
    if (CodePage == 0)
        CodePage = MecsGetACP();
    if (CodePage == 65001)
        return S;
    return UTF16ToAnsi(AnsiToUTF16(S, 65001), CodePage);
}

TBytes MecsBytesOf(const RawByteString &S)
{
    TBytes out = S.bytes;
    // One NUL byte marks the end for MecsStringOf.
    out.append('\0');
    return out;
}

TBytes MecsAnsiBytesOf(const RawByteString &S)
{
    return MecsBytesOf(S);
}

TBytes MecsBytesOf(const QString &S)
{
    TBytes out;
    out.reserve(2 * S.size() + 2);
    for (QChar c : S) {
        // Each UTF-16 unit is written little-endian, low byte first.
        out.append(static_cast<char>(c.unicode() & 0xFF));
        out.append(static_cast<char>(c.unicode() >> 8));
    }
    // Two zero bytes form one zero unit as the terminator.
    out.append(2, '\0');
    return out;
}

TBytes MecsWideBytesOf(const QString &S)
{
    return MecsBytesOf(S);
}

void MecsStringOf(const TBytes &Bytes, RawByteString &S)
{
    // Bytes up to the first NUL are kept; with no NUL, all of them.
    const qsizetype end = Bytes.indexOf('\0');
    S = RawByteString(end < 0 ? Bytes : Bytes.left(end));
}

RawByteString MecsAnsiStringOf(const TBytes &Bytes)
{
    RawByteString out;
    MecsStringOf(Bytes, out);
    return out;
}

void MecsStringOf(const TBytes &Bytes, QString &S)
{
    S.clear();
    const auto *p = reinterpret_cast<const unsigned char *>(Bytes.constData());
    // An odd trailing byte is ignored, and reading stops at the first zero unit.
    for (qsizetype i = 0; i + 1 < Bytes.size(); i += 2) {
        const char16_t unit = static_cast<char16_t>(p[i] | (p[i + 1] << 8));
        if (unit == 0)
            break;
        S.append(QChar(unit));
    }
}

QString MecsWideStringOf(const TBytes &Bytes)
{
    QString out;
    MecsStringOf(Bytes, out);
    return out;
}

void TrimNullTerm(QString &S)
{
    qsizetype n = S.size();
    // Only trailing zeros are removed; zeros inside the text stay.
    while (n > 0 && S.at(n - 1).unicode() == 0)
        --n;
    S.truncate(n);
}

void TrimNullTerm(UCS4String &A)
{
    while (!A.empty() && A.back() == 0)
        A.pop_back();
}

void TrimNullTerm(TBytes &A)
{
    qsizetype n = A.size();
    while (n > 0 && A.at(n - 1) == '\0')
        --n;
    A.truncate(n);
}
