// links: velliqua_engine
// Any bytes as a result log: read without fault, lines without breaks, and
// the lines written back read as the same lines.
#include "engine/TResultLog.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const QStringList lines = TResultLog::Decode(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    bool valid = true;
    for (const QString &line : lines) {
        if (line.contains(u'\r') || line.contains(u'\n'))
            std::abort();
        valid = valid && QStringView(line).isValidUtf16();
    }
    // Written as UTF-8, a lone surrogate cannot come back as itself.
    if (valid && TResultLog::Decode(TResultLog::Encode(lines)) != lines)
        std::abort();
    return 0;
}
