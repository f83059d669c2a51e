#pragma once

// Unit Utility.Common: code-page conversions and tables, regular expressions,
// and small string, list, date and argument utilities.

#include "platform/RawByteString.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class QIODevice;

namespace Utility::Common {

class TStringUtils final
{
public:
    TStringUtils() = delete;

    // ---- Conversions between UTF-16 and code pages ----
    // (section: code pages and text conversion)

    // Decodes bytes of a code page: drops the byte-order mark of 65001, 1200
    // and 1201 and applies the inward mapping fix. 65535 gives one character
    // per byte. Illegal input becomes U+FFFD; an unknown code page gives "".
    static QString ToUnicode(const RawByteString &S, unsigned short CodePage);
    // Encodes with the outward mapping fix; never writes a byte-order mark.
    // What the code page lacks becomes "?". 0 is the system ANSI code page.
    static RawByteString UnicodeToAnsi(const QString &S, unsigned short CodePage);

    // The same for a TCodePage::Code.
    template <typename TCode>
    requires std::is_enum_v<TCode>
    static QString ToUnicode(const RawByteString &S, TCode CodePage)
    {
        return ToUnicode(S, static_cast<unsigned short>(CodePage));
    }
    template <typename TCode>
    requires std::is_enum_v<TCode>
    static RawByteString UnicodeToAnsi(const QString &S, TCode CodePage)
    {
        return UnicodeToAnsi(S, static_cast<unsigned short>(CodePage));
    }

    static QString MappingFixIn(const QString &S, unsigned short CodePage);
    static QString MappingFixOut(const QString &S, unsigned short CodePage);

    // Every UTF-16 unit as two bytes, unchanged; no byte-order mark.
    static RawByteString UnicodeToUTF16LE(const QString &Src);
    static RawByteString UnicodeToUTF16BE(const QString &Src);

    static bool HasUtf8Bom(const RawByteString &Text);
    static bool HasUtf8Bom(const TBytes &Bytes);
    static bool HasUtf16LEBom(const RawByteString &Text);
    static bool HasUtf16LEBom(const TBytes &Bytes);
    static bool HasUtf16BEBom(const RawByteString &Text);
    static bool HasUtf16BEBom(const TBytes &Bytes);

    // The whole content of the device, whatever its position (which is kept).
    static RawByteString StreamToRawByteString(QIODevice *Stream);
    static RawByteString BytesToRawByteString(const TBytes &Bytes);
    // The first min(Size, length) bytes.
    static TBytes RawByteStringToBytes(const RawByteString &S, int Size);

    // Decoding with detection of the code page from the first 100 KB.
    static QString ToUnicode(const RawByteString &S);
    static QString ToUnicode(QIODevice *Stream);
    static unsigned short CheckCharset(const RawByteString &S, int BufferSize);
    static unsigned short CheckCharset(QIODevice *Stream, int BufferSize);
    static unsigned short EncodingToCodePage(int EncodeDetectIndex);

    // The whole device from position 0; a device that cannot give all its
    // bytes raises EReadError.
    static RawByteString ReadByteFromStream(QIODevice *Stream);
    // All bytes of a file; a file that cannot be read raises EFOpenError.
    static RawByteString LoadFromFile(const QString &FileName);
    static QString LoadFromFile(const QString &FileName, unsigned short CodePage);

    // Between two code pages, keeping Japanese characters on their JIS codes;
    // Org unchanged when a conversion is impossible.
    static RawByteString AnsiToAnsi(const RawByteString &Org, unsigned short FromCodePage, unsigned short ToCodePage);
    template <typename TCode>
    requires std::is_enum_v<TCode>
    static RawByteString AnsiToAnsi(const RawByteString &Org, TCode FromCodePage, TCode ToCodePage)
    {
        return AnsiToAnsi(Org, static_cast<unsigned short>(FromCodePage), static_cast<unsigned short>(ToCodePage));
    }

    // "+" is a blank, "%%" a "%", "%XX" a byte; a 00 ends the input. Broken
    // escapes raise Exception or EConvertError.
    static RawByteString UrlDecode(const RawByteString &AStr);
    static RawByteString UrlDecode(const QString &AStr, unsigned int CodePage);

    // ---- Encoding detection, byte strings, further conversions; lists, trims ----
    // (section: encoding detection and string utilities)

    // lists and trims
    static QString Join(const QStringList &Strings, const QString &Sep);
    static QStringList ListToArray(const QList<QString> &List);
    static std::vector<RawByteString> ListToArray(const QList<RawByteString> &List);
    static QStringList StringsToStringDynArray(const QStringList &Strings);
    static QStringList StringDynArrayToStrings(const QStringList &StringDynArray);
    static void AddStringsFromStringDynArray(QStringList &Strings, const QStringList &StringDynArray);
    // 1-based start of the last occurrence (overlaps count); 0 for none or
    // an empty SubStr. RPos takes the arguments the other way round.
    static int RightPos(const QString &SubStr, const QString &Str);
    static int RPos(const QString &Str, const QString &SubStr);
    // Only U+0020 and the ideographic space U+3000 are trimmed.
    static QString Trim(const QString &S);
    static QString TrimLeft(const QString &S);
    static QString TrimRight(const QString &S);
    // Every U+0000, wherever it stands.
    static QString TrimNullText(const QString &S);
};

} // namespace Utility::Common

#include "utility/text/Utility.Common.CodePage.h"
#include "utility/text/Utility.Common.Misc.h"
#include "utility/text/Utility.Common.Regex.h"
