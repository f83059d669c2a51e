// Unattended runs of two projects that share one result log and end at the
// same moment.
#include "TProgramRun.h"

#include <gtest/gtest.h>

namespace {

// Two runs append to a large log (each read and rewrite takes a while) at
// once: both result lines are kept, and every line before them. Repeated,
// since one pair may happen not to overlap.
TEST_F(ProgramRunTest, TwoRunsAppendingToOneLogAtOnceKeepBothLines)
{
    const QString log = Path(QStringLiteral("result.log"));
    const TLargeLog earlier = LargeLog();
    WriteBytes(log, earlier.Bytes);
    const QString project = SaveProject(EmptyPath);

    ExpectRunsAtOnceKeepBothLines(log, earlier.Lines, 5, [&](int which) {
        return RunProgram({project, QStringLiteral("-a"),
                           QStringLiteral("-c=") + Path(QStringLiteral("reviews%1.csv").arg(which)),
                           QStringLiteral("--log=") + log});
    });
}

} // namespace
