// links: velliqua_utility
// Decodes arbitrary bytes in every code page we convert, and encodes the
// text back: nothing may crash, and the byte forms must keep their lengths.

#include "utility/charset/MECSUtils.h"
#include "utility/text/Utility.Common.h"

#include <cstddef>
#include <cstdint>

namespace {

const unsigned short CodePages[] = {
    0,     932,   1200,  1201,  1250,  1251,  1252,  1253,  1254,  1255,  1256,  1257,  1258,  874,
    936,   949,   950,   10000, 12000, 12001, 20127, 20866, 20932, 21866, 28591, 28592, 28595, 28605,
    50220, 50221, 50222, 50225, 50227, 51932, 51949, 52936, 54936, 65000, 65001, 65535,
};

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using Utility::Common::TStringUtils;
    const RawByteString bytes(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    for (unsigned short codePage : CodePages) {
        const QString text = TStringUtils::ToUnicode(bytes, codePage);
        if (codePage == 65535)
            Check(text.size() == bytes.Length());
        const RawByteString back = TStringUtils::UnicodeToAnsi(text, codePage);
        if (codePage == 1200 || codePage == 1201)
            Check(back.Length() == 2 * text.size());
    }
    // Any UTF-16 units, lone surrogates and combining marks included, on the
    // way out to the code pages that rewrite text before encoding.
    const QString units = TStringUtils::ToUnicode(bytes, 1200);
    for (unsigned short codePage : {932, 20932, 50220, 50222})
        TStringUtils::UnicodeToAnsi(units, codePage);
    Utility::Common::TCodePage::GetCodePageFromString(units);
    const UCS4String points = UTF8ToUTF32(bytes);
    Check(points.empty() == bytes.IsEmpty());
    UTF32ToUTF16(points);
    UTF32ToUTF8(points);
    TStringUtils::ToUnicode(bytes);
    TStringUtils::AnsiToAnsi(bytes, 50220, 20932);
    return 0;
}
