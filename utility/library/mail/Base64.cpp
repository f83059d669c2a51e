/*
 * Converts bytes to and from Base64, checks code page 932 double-byte characters, and provides a
 * QIODevice over memory the caller owns. Encoding passes the whole input through EncodeBytes.
 * Decoding filters the input through DecodeTable in line-sized chunks and turns each chunk into
 * bytes with DecodeGroups. WriteAll then writes those bytes to a device, so the string overload of
 * Decode runs through a QBuffer. TPointerStream leaves its position to QIODevice: readData and
 * writeData only copy at pos() and never move it themselves.
 */
#include "utility/library/mail/Base64.h"

#include "platform/Exceptions.h"
#include "utility/text/Utility.Common.h"

#include <QBuffer>

#include <array>
#include <cstring>

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Output characters per line when formatting. It is a multiple of 4, so a CR LF always falls
// between whole groups, and Decode's chunks of this size hold whole groups.
constexpr int LineLength = 76;

// Value of each alphabet byte, -1 for "=" and -2 for everything else.
constexpr std::array<signed char, 256> MakeDecodeTable()
{
    std::array<signed char, 256> t{};
    for (auto &v : t)
        v = -2;
    for (int i = 0; i < 64; ++i)
        t[static_cast<unsigned char>(Alphabet[i])] = static_cast<signed char>(i);
    t['='] = -1;
    return t;
}
constexpr std::array<signed char, 256> DecodeTable = MakeDecodeTable();

QByteArray EncodeBytes(const QByteArray &in, bool format)
{
    QByteArray out;
    // Four characters per started group of three bytes: 5 bytes give (5 + 2) / 3 * 4 = 8
    // characters. The reserve adds two bytes per full line when formatting.
    const qsizetype chars = (in.size() + 2) / 3 * 4;
    out.reserve(chars + (format ? chars / LineLength * 2 : 0));
    const auto *p = reinterpret_cast<const unsigned char *>(in.constData());
    int column = 0;
    for (qsizetype i = 0; i < in.size(); i += 3) {
        const qsizetype n = std::min<qsizetype>(3, in.size() - i);
        // Missing bytes of a short last group count as zero. For the two bytes 0x4D 0x61, v is
        // 0x4D6100, which gives T, W, E and one '='.
        const unsigned v = (p[i] << 16) | (n > 1 ? p[i + 1] << 8 : 0) | (n > 2 ? p[i + 2] : 0);
        out.append(Alphabet[(v >> 18) & 63]);
        out.append(Alphabet[(v >> 12) & 63]);
        out.append(n > 1 ? Alphabet[(v >> 6) & 63] : '=');
        out.append(n > 2 ? Alphabet[v & 63] : '=');
        column += 4;
        // A break follows only a full line, so no CR LF ends a shorter last line.
        if (format && column == LineLength) {
            out.append("\r\n");
            column = 0;
        }
    }
    return out;
}

// Decodes whole groups of four; a short last group gives the bytes it holds.
QByteArray DecodeGroups(const char *chars, qsizetype count)
{
    QByteArray out;
    out.reserve(count / 4 * 3 + 2);
    for (qsizetype g = 0; g < count; g += 4) {
        int v[4] = {-1, -1, -1, -1};
        for (qsizetype k = 0; k < 4 && g + k < count; ++k)
            v[k] = DecodeTable[static_cast<unsigned char>(chars[g + k])];
        if (v[0] < 0 || v[1] < 0)
            continue; // padding in the first half holds no byte
        out.append(static_cast<char>((v[0] << 2) | (v[1] >> 4)));
        if (v[2] < 0)
            continue;
        out.append(static_cast<char>(((v[1] & 15) << 4) | (v[2] >> 2)));
        if (v[3] < 0)
            continue;
        out.append(static_cast<char>(((v[2] & 3) << 6) | v[3]));
    }
    return out;
}

void WriteAll(QIODevice *stream, const QByteArray &bytes)
{
    // An empty write is skipped, and a write shorter than requested counts as a failure.
    if (bytes.isEmpty())
        return;
    if (stream->write(bytes) != bytes.size())
        throw EStreamError(stream->errorString());
}

const QString &StreamTooSmall()
{
    static const QString message = QStringLiteral("メモリーストリームを拡張しているときにメモリーが不足しました");
    return message;
}

bool IsSJISLead(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

bool IsSJISTrail(unsigned char c)
{
    return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}

} // namespace

RawByteString TBase64::Encode(const RawByteString &S, bool Format)
{
    return RawByteString(EncodeBytes(S.bytes, Format));
}

RawByteString TBase64::Encode(QIODevice *Stream)
{
    if (Stream == nullptr)
        return {};
    // Random-access devices are encoded from their start; a sequential one is encoded from
    // wherever it stands.
    if (!Stream->isSequential() && !Stream->seek(0))
        throw EStreamError(Stream->errorString());
    return RawByteString(EncodeBytes(Stream->readAll(), false));
}

void TBase64::Decode(QIODevice *Stream, const RawByteString &S)
{
    const QByteArray &in = S.bytes;
    // Holds at most one line of kept characters. Since 76 is a multiple of 4, every chunk but the
    // last holds whole groups.
    char chunk[LineLength];
    qsizetype i = 0;
    while (i < in.size()) {
        // Collect up to one line's worth of alphabet characters and padding,
        // dropping line breaks, blanks and anything else on the way.
        int n = 0;
        for (; i < in.size() && n < LineLength; ++i)
            if (DecodeTable[static_cast<unsigned char>(in[i])] != -2)
                chunk[n++] = in[i];
        WriteAll(Stream, DecodeGroups(chunk, n));
    }
}

RawByteString TBase64::Decode(const RawByteString &S)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    Decode(&buffer, S);
    buffer.close();
    return RawByteString(out);
}

RawByteString TBase64::Decode(const QString &S)
{
    using Utility::Common::TCodePage;
    return Decode(Utility::Common::TStringUtils::UnicodeToAnsi(S, TCodePage::Code::SystemAnsi));
}

bool TBase64::IsKanji(const SJISString &S, int Index)
{
    const QByteArray &b = S.bytes;
    if (Index < 1 || Index > b.size())
        return false;
    const qsizetype target = Index - 1;
    qsizetype i = 0;
    // The scan must start at the first byte, because trail bytes overlap both the lead range and
    // the single-byte range. For 0x82 followed by 0xA0, Index 1 and Index 2 both give true, while
    // a lone 0xA0 gives false.
    while (i <= target) {
        const bool pair = IsSJISLead(static_cast<unsigned char>(b[i])) && i + 1 < b.size() &&
                          IsSJISTrail(static_cast<unsigned char>(b[i + 1]));
        if (pair && target <= i + 1)
            return true;
        i += pair ? 2 : 1;
    }
    return false;
}

// A null block gives size 0 and a negative Size is clamped to 0, so every read then returns 0 and
// every write fails.
TPointerStream::TPointerStream(void *P, qint64 Size)
    : FMemory(static_cast<char *>(P)), FSize(P ? std::max<qint64>(Size, 0) : 0)
{
    // Unbuffered, so each write reaches writeData at once and a write past the end fails in that
    // call.
    open(QIODevice::ReadWrite | QIODevice::Unbuffered);
}

TPointerStream::~TPointerStream() = default;

qint64 TPointerStream::readData(char *data, qint64 maxSize)
{
    // Reads stop at the block's end; at or past it a read returns 0.
    const qint64 n = std::min(maxSize, FSize - pos());
    if (n <= 0)
        return 0;
    std::memcpy(data, FMemory + pos(), static_cast<size_t>(n));
    return n;
}

qint64 TPointerStream::writeData(const char *data, qint64 maxSize)
{
    if (pos() < 0 || maxSize <= 0)
        return 0;
    // A write that does not fit copies nothing at all, not even the part that would fit.
    if (maxSize > FSize - pos()) {
        setErrorString(StreamTooSmall());
        return -1;
    }
    // QIODevice advances the position by what is returned, so consecutive
    // writes append instead of overwriting each other.
    std::memcpy(FMemory + pos(), data, static_cast<size_t>(maxSize));
    return maxSize;
}
