// links: velliqua_utility_library
// Decoding any bytes never fails and ignores what is not Base64; encoding
// always round-trips.
#include "utility/library/mail/Base64.h"

#include "platform/Exceptions.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const RawByteString input(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));

    const RawByteString decoded = TBase64::Decode(input);
    if (decoded.Length() > input.Length())
        std::abort();

    // Bytes outside the alphabet never change the result, wherever they stand.
    QByteArray spaced;
    for (qsizetype i = 0; i < input.bytes.size(); ++i) {
        spaced.append(input.bytes[i]);
        if (i % 7 == 3)
            spaced.append("\r\n \x80");
    }
    if (TBase64::Decode(RawByteString(spaced)).bytes != decoded.bytes)
        std::abort();

    for (bool format : {false, true})
        if (TBase64::Decode(TBase64::Encode(input, format)).bytes != input.bytes)
            std::abort();

    // A block too small for the output fails cleanly, never past its end.
    char block[16];
    TPointerStream stream(block, sizeof block);
    try {
        TBase64::Decode(&stream, input);
    } catch (const EStreamError &) {
    }

    const int n = static_cast<int>(input.Length());
    for (int i : {-1, 0, 1, n / 2, n - 1, n, n + 1})
        (void)TBase64::IsKanji(input, i);
    return 0;
}
