// links: velliqua_utility
// Any text through the date reader: a date or an EConvertError, never a
// crash, and a date that converts back to a calendar day.
#include "platform/Exceptions.h"
#include "utility/text/Utility.Common.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(TDateTime (*read)(const QString &), const QString &text)
{
    try {
        const TDateTime date = read(text);
        if (!std::isfinite(date.Value()))
            std::abort();
        (void)date.ToDateTime();
    } catch (const EConvertError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 4096)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    Check(&Utility::Common::TDateUtility::ConvertDateTime, text);
    return 0;
}
