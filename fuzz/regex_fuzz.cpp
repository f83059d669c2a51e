// links: velliqua_utility
#include "platform/Exceptions.h"
#include "utility/text/Utility.Common.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Utility::Common;

namespace {

// Patterns of the kinds the page parsers use, and a few that backtrack.
const char *const Patterns[] = {
    "<span class=\"revUserNm\">(.+?)</span>",
    "([\\d]+)-([\\d]+)-([\\d]+)",
    "(\\d+)件",
    "<a href=\"([^\"]*)\">(.*?)</a>",
    "^(.*)$",
    "(x)?(y)?(z)",
    "(a*)",
    "((a+)+)+b",
    "(?<=評価)(.)",
    "\\R(.)",
};

void CheckCaptured(const QString &subject, const QString &captured)
{
    if (!captured.isEmpty() && !subject.contains(captured))
        std::abort();
}

} // namespace

// The subject is the input read as UTF-16 units, so lone surrogates occur.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString subject = QString::fromUtf16(reinterpret_cast<const char16_t *>(data), qsizetype(size / 2));
    const TRegExOptions optionSets[] = {{}, roSingleLine, {roMultiLine, roIgnoreCase}};
    for (const char *pattern : Patterns) {
        const QString regex = QString::fromUtf8(pattern);
        try {
            for (TRegExOptions options : optionSets)
                CheckCaptured(subject, TRegexUtility::GetRegexText(subject, regex, options));
            for (const QString &group : TRegexUtility::GetRegexTextList(subject, regex))
                CheckCaptured(subject, group);
        } catch (const ERegularExpressionError &) {
            // A resource limit: reported, which is what matters.
        }
    }
    return 0;
}
