// links: velliqua_platform
#include "platform/CommaText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// The reader must end on any text, and what it reads must survive a write and
// a second read unchanged.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(data), qsizetype(size / 2));
    const QStringList items = CommaText::Read(text);
    if (CommaText::Read(CommaText::Write(items)) != items)
        std::abort();
    return 0;
}
