// TStringUtils: decoding and encoding with byte-order marks and the Japanese
// mapping fixes, on top of MECSUtils.

#include "utility/text/Utility.Common.h"

#include "utility/charset/MECSUtils.h"

#include <QIODevice>

namespace Utility::Common {

namespace {

// The length test comes first, so std::equal never reads past a shorter array.
bool StartsWith(const QByteArray &bytes, const char *prefix, qsizetype size)
{
    return bytes.size() >= size && std::equal(prefix, prefix + size, bytes.constData());
}

QString DecodeUtf16(const QByteArray &bytes, bool littleEndian)
{
    // An odd trailing byte is dropped (3 bytes give 1 unit). Surrogate halves are copied as
    // separate units.
    const qsizetype units = bytes.size() / 2;
    QString out(units, Qt::Uninitialized);
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    for (qsizetype i = 0; i < units; ++i) {
        const unsigned char a = p[2 * i];
        const unsigned char b = p[2 * i + 1];
        // Little-endian bytes 42 30 give U+3042; read big-endian, the same bytes give U+4230.
        out[i] = QChar(static_cast<char16_t>(littleEndian ? (a | (b << 8)) : ((a << 8) | b)));
    }
    return out;
}

// Writes two bytes per UTF-16 unit and no byte-order mark.
RawByteString EncodeUtf16(const QString &text, bool littleEndian)
{
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        const char lo = static_cast<char>(u & 0xFF);
        const char hi = static_cast<char>(u >> 8);
        out[2 * i] = littleEndian ? lo : hi;
        out[2 * i + 1] = littleEndian ? hi : lo;
    }
    return RawByteString(out);
}

} // namespace

QString TStringUtils::ToUnicode(const RawByteString &S, unsigned short CodePage)
{
    // Works on a copy, so the mark can be removed without touching S.
    QByteArray bytes = S.bytes;
    switch (CodePage) {
    case 65001:
        // Only a leading UTF-8 mark is stripped; one anywhere else stays in the text.
        if (StartsWith(bytes, "\xEF\xBB\xBF", 3))
            bytes.remove(0, 3);
        return MappingFixIn(UTF8ToUTF16(RawByteString(bytes)), CodePage);
    case 1200:
    case 1201: {
        const bool littleEndian = CodePage == 1200;
        // Only the mark that matches the chosen byte order is stripped.
        if (StartsWith(bytes, littleEndian ? "\xFF\xFE" : "\xFE\xFF", 2))
            bytes.remove(0, 2);
        return MappingFixIn(DecodeUtf16(bytes, littleEndian), CodePage);
    }
    case 65535:
        // 65535 skips the mapping fix and widens the original S.
        return MecsStretchElement(S);
    default:
        // Any other number is decoded by AnsiToUTF16 and then passed to MappingFixIn, which
        // returns the text unchanged for numbers it does not list.
        return MappingFixIn(AnsiToUTF16(S, CodePage), CodePage);
    }
}

RawByteString TStringUtils::UnicodeToAnsi(const QString &S, unsigned short CodePage)
{
    // 0 stands for the system ANSI code page from MecsGetACP. 51932 is encoded as 20932, the
    // opposite of the folding in AnsiToAnsi.
    std::uint32_t target = CodePage;
    if (CodePage == 0)
        target = MecsGetACP();
    else if (CodePage == 51932)
        target = 20932;
    // The UTF-16 forms return here, before any mapping fix and without a byte-order mark.
    if (target == 1200)
        return UnicodeToUTF16LE(S);
    if (target == 1201)
        return UnicodeToUTF16BE(S);
    // The fix follows the code page as given: 0 gets none.
    return UTF16ToAnsi(MappingFixOut(S, CodePage), target);
}

QString TStringUtils::MappingFixIn(const QString &S, unsigned short CodePage)
{
    // 932 gets its own fix. The UTF-16, UTF-8, EUC-JP and ISO-2022-JP numbers share
    // MecsMappingFix_JISX0208ToUnicode, and all others are returned as given.
    switch (CodePage) {
    case 932:
        return MecsMappingFix_CP932ToUnicode(S);
    case 1200:
    case 1201:
    case 20932:
    case 50220:
    case 50221:
    case 50222:
    case 51932:
    case 65001:
        return MecsMappingFix_JISX0208ToUnicode(S);
    default:
        return S;
    }
}

QString TStringUtils::MappingFixOut(const QString &S, unsigned short CodePage)
{
    // Unlike MappingFixIn, 1200, 1201 and 65001 get no fix on the way out.
    switch (CodePage) {
    case 932:
        return MecsMappingFix_UnicodeToCP932(S);
    case 20932:
    case 50220:
    case 50221:
    case 50222:
    case 51932:
        return MecsMappingFix_UnicodeToJISX0208(S);
    default:
        return S;
    }
}

RawByteString TStringUtils::UnicodeToUTF16LE(const QString &Src)
{
    return EncodeUtf16(Src, true);
}

RawByteString TStringUtils::UnicodeToUTF16BE(const QString &Src)
{
    return EncodeUtf16(Src, false);
}

bool TStringUtils::HasUtf8Bom(const RawByteString &Text)
{
    return HasUtf8Bom(Text.bytes);
}

bool TStringUtils::HasUtf8Bom(const TBytes &Bytes)
{
    return StartsWith(Bytes, "\xEF\xBB\xBF", 3);
}

bool TStringUtils::HasUtf16LEBom(const RawByteString &Text)
{
    return HasUtf16LEBom(Text.bytes);
}

bool TStringUtils::HasUtf16LEBom(const TBytes &Bytes)
{
    return StartsWith(Bytes, "\xFF\xFE", 2);
}

bool TStringUtils::HasUtf16BEBom(const RawByteString &Text)
{
    return HasUtf16BEBom(Text.bytes);
}

bool TStringUtils::HasUtf16BEBom(const TBytes &Bytes)
{
    return StartsWith(Bytes, "\xFE\xFF", 2);
}

RawByteString TStringUtils::StreamToRawByteString(QIODevice *Stream)
{
    // ReadByteFromStream seeks to 0 and reads to the end, so the caller's position is saved here
    // and restored afterwards.
    const qint64 position = Stream->pos();
    RawByteString out = ReadByteFromStream(Stream);
    Stream->seek(position);
    return out;
}

RawByteString TStringUtils::BytesToRawByteString(const TBytes &Bytes)
{
    return RawByteString(Bytes);
}

TBytes TStringUtils::RawByteStringToBytes(const RawByteString &S, int Size)
{
    // A Size of 0 or less gives empty bytes, and a Size beyond the data gives all of it.
    if (Size <= 0)
        return {};
    return S.bytes.left(Size);
}

} // namespace Utility::Common
