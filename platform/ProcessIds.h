#pragma once

#include <QtGlobal>

// True when no process of this id runs any more, so that what a process left
// under its id (a temporary file or folder) may go. Only "no such process"
// counts: a process of another user answers "not permitted" and still runs.
bool IsProcessGone(qint64 pid);
