/*
 * Returns the whole seconds given by the environment as the limit, or the default when missing,
 * unreadable or not positive.
 */
#include "utility/net/RequestTimeLimit.h"

#include <QtGlobal>

namespace Net {

std::chrono::milliseconds ConfiguredRequestTimeLimit()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("VELLIQUA_REQUEST_TIME_LIMIT", &ok);
    if (ok && seconds > 0)
        return std::chrono::seconds(seconds);
    return DefaultRequestTimeLimit;
}

} // namespace Net
