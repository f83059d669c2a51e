// links: velliqua_utility
// The detector answers within its index range for any bytes and any ignored set,
// and the stream form agrees with the byte form.
#include "utility/charset/EncodeDetect.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const auto ignore = EncodeDetect::TIgnoreEncodes::FromBits(data[0]);
    QByteArray bytes(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    const int index = EncodeDetect::CheckEncoding(QByteArrayView(bytes), ignore);
    if (index < -1 || index > 9)
        std::abort();

    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    if (EncodeDetect::CheckEncoding(&buffer, 0, ignore) != index)
        std::abort();
    return 0;
}
