// TStringUtils: decoding with detection, streams and files, conversions
// between code pages and URL decoding.

#include "utility/text/Utility.Common.h"

#include "platform/Exceptions.h"
#include "platform/FileWriting.h"
#include "utility/charset/EncodeDetect.h"
#include "utility/charset/MECSUtils.h"

#include <QBuffer>
#include <QIODevice>

namespace Utility::Common {

namespace {

// The automatic decoders look no further than this.
constexpr int DetectionWindow = 102400;

// The same ignore set goes to both detector calls, so a byte buffer and a stream are judged alike.
const EncodeDetect::TIgnoreEncodes DetectorIgnore{EncodeDetect::ieUTF7};

// 65535 means detection found nothing. The bytes are then widened by MecsStretchElement instead of
// being decoded with a code page.
QString DecodeDetected(const RawByteString &S, unsigned short CodePage)
{
    if (CodePage == 65535)
        return MecsStretchElement(S);
    return TStringUtils::ToUnicode(S, CodePage);
}

// -1 marks a non-hex character; UrlDecode checks both digits before combining them.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

// Maps the detector's result index to a code page. Indexes 5 and 6 both give 65001, and any index
// outside 0 to 9, negative ones included, gives 65535.
unsigned short TStringUtils::EncodingToCodePage(int EncodeDetectIndex)
{
    switch (EncodeDetectIndex) {
    case 0:
        return 932;
    case 1:
        return 20932;
    case 2:
        return 50220;
    case 3:
        return 1200;
    case 4:
        return 1201;
    case 5:
    case 6:
        return 65001;
    case 7:
        return 12000;
    case 8:
        return 12001;
    case 9:
        return 65000;
    default:
        return 65535;
    }
}

unsigned short TStringUtils::CheckCharset(const RawByteString &S, int BufferSize)
{
    // BufferSize is clamped to 0..size: a 10-byte S with the 102400 window checks 10 bytes, and a
    // negative size checks none.
    const qsizetype size = std::clamp<qsizetype>(BufferSize, 0, S.bytes.size());
    return EncodingToCodePage(EncodeDetect::CheckEncoding(QByteArrayView(S.bytes.constData(), size), DetectorIgnore));
}

unsigned short TStringUtils::CheckCharset(QIODevice *Stream, int BufferSize)
{
    // The window is cut to the stream size before it is handed to the detector.
    if (static_cast<qint64>(BufferSize) > Stream->size())
        BufferSize = static_cast<int>(Stream->size());
    return EncodingToCodePage(EncodeDetect::CheckEncoding(Stream, BufferSize, DetectorIgnore));
}

QString TStringUtils::ToUnicode(const RawByteString &S)
{
    // Only the first DetectionWindow bytes are examined, but all of S is decoded.
    return DecodeDetected(S, CheckCharset(S, DetectionWindow));
}

QString TStringUtils::ToUnicode(QIODevice *Stream)
{
    const unsigned short codePage = CheckCharset(Stream, DetectionWindow);
    // Detection runs first. ReadByteFromStream then seeks to 0 itself, so the position that
    // detection leaves behind does not matter.
    return DecodeDetected(ReadByteFromStream(Stream), codePage);
}

RawByteString TStringUtils::ReadByteFromStream(QIODevice *Stream)
{
    // Reading always starts at offset 0, whatever the stream's position. A closed, unreadable or
    // unseekable stream raises EReadError.
    if (!Stream->isOpen() || !Stream->isReadable() || !Stream->seek(0))
        throw EReadError(QStringLiteral("Stream read error"));
    const qint64 size = Stream->size();
    QByteArray bytes = Stream->read(size);
    // A short read (fewer bytes than size() reported) raises the same error instead of returning a
    // partial result.
    if (bytes.size() != size)
        throw EReadError(QStringLiteral("Stream read error"));
    return RawByteString(bytes);
}

RawByteString TStringUtils::LoadFromFile(const QString &FileName)
{
    return RawByteString(ReadWholeFile(FileName));
}

QString TStringUtils::LoadFromFile(const QString &FileName, unsigned short CodePage)
{
    return ToUnicode(LoadFromFile(FileName), CodePage);
}

RawByteString TStringUtils::AnsiToAnsi(const RawByteString &Org, unsigned short FromCodePage, unsigned short ToCodePage)
{
    // 20932 and 51932 are folded to 51932 on both sides, so a request between the two returns Org
    // unchanged.
    if (FromCodePage == 20932)
        FromCodePage = 51932;
    if (ToCodePage == 20932)
        ToCodePage = 51932;
    if (FromCodePage == ToCodePage)
        return Org;
    RawByteString converted;
    // Any conversion involving 932 is done in one step; on failure Org comes back as it was.
    if (FromCodePage == 932 || ToCodePage == 932) {
        if (!ConvertString(FromCodePage, ToCodePage, Org, converted))
            return Org;
        return converted;
    }
    auto isJapanese = [](unsigned short cp) { return cp == 51932 || (cp >= 50220 && cp <= 50222); };
    RawByteString source = Org;
    // Other pairs involving 51932 or 50220-50222 go through 932. For 50220 to 51932, the recursive
    // call converts to 932 through the one-step branch above, so the recursion stops there, and
    // ConvertString then goes from 932 to 51932.
    if (isJapanese(FromCodePage) || isJapanese(ToCodePage)) {
        source = AnsiToAnsi(Org, FromCodePage, 932);
        FromCodePage = 932;
    }
    // On failure source is returned: Org itself, or its 932 form when the step above ran.
    if (!ConvertString(FromCodePage, ToCodePage, source, converted))
        return source;
    return converted;
}

RawByteString TStringUtils::UrlDecode(const RawByteString &AStr)
{
    const QByteArray &in = AStr.bytes;
    // Decoding stops at the first NUL byte; anything after it is dropped.
    qsizetype end = in.indexOf('\0');
    if (end < 0)
        end = in.size();
    QByteArray out;
    out.reserve(end);
    // "a%41+b" decodes to "aA b".
    for (qsizetype i = 0; i < end; ++i) {
        const char c = in.at(i);
        if (c == '+') {
            out.append(' ');
        } else if (c != '%') {
            out.append(c);
        } else if (i + 1 < end && in.at(i + 1) == '%') {
            out.append('%');
            ++i;
        } else {
            const qsizetype position = i + 1;
            // A "%" with fewer than two characters after it, such as a trailing "%4", raises
            // Exception. The reported position is the index just after the "%".
            if (end - position < 2)
                throw Exception(
                    QStringLiteral(
                        "URL 形式 (%XX) でエンコードされた文字列 (位置 %1) をデコードする際にエラーが発生しました")
                        .arg(position));
            const int hi = HexValue(in.at(position));
            const int lo = HexValue(in.at(position + 1));
            // A non-hex digit raises EConvertError, quoting the three characters that start at the
            // "%".
            if (hi < 0 || lo < 0)
                throw EConvertError(QStringLiteral("位置 %1 にある URL エンコードされた文字 (%2) は無効です")
                                        .arg(position)
                                        .arg(QString::fromLatin1(in.mid(i, 3))));
            // "%FF" gives the byte 0xFF; i then skips the two digits.
            out.append(static_cast<char>(hi * 16 + lo));
            i += 2;
        }
    }
    return RawByteString(out);
}

RawByteString TStringUtils::UrlDecode(const QString &AStr, unsigned int CodePage)
{
    // Empty text returns empty bytes without encoding. Otherwise the text is first encoded to
    // CodePage, so plain characters and %XX bytes end up in one byte string.
    if (AStr.isEmpty())
        return {};
    return UrlDecode(UTF16ToAnsi(AStr, CodePage));
}

} // namespace Utility::Common
