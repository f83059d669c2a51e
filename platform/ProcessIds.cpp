/*
 * Signal 0 tests whether a process id exists without sending anything.
 */
#include "platform/ProcessIds.h"

#include <cerrno>
#include <limits>

#include <signal.h>

bool IsProcessGone(qint64 pid)
{
    return pid > 0 && pid <= std::numeric_limits<pid_t>::max() && ::kill(static_cast<pid_t>(pid), 0) != 0 &&
           errno == ESRCH;
}
