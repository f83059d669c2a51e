// Unattended runs of two projects that share one result log and end at the
// same moment.
#include "TProgramRun.h"

#include <gtest/gtest.h>

#include <future>

namespace {

// Two runs append to a large log (each read and rewrite takes a while) at
// once: both result lines are kept, and every line before them. Repeated,
// since one pair may happen not to overlap.
TEST_F(ProgramRunTest, TwoRunsAppendingToOneLogAtOnceKeepBothLines)
{
    const QString log = Path(QStringLiteral("result.log"));
    QByteArray bytes = Bom;
    const QByteArray line = "Success 2024/01/01-03:00:00\r\n";
    bytes.reserve(20'000'000 + line.size());
    while (bytes.size() < 20'000'000)
        bytes += line;
    WriteBytes(log, bytes);
    const qsizetype earlierLines = (bytes.size() - Bom.size()) / line.size();
    const QString project = SaveProject(EmptyPath);

    constexpr int Pairs = 5;
    for (int pair = 0; pair < Pairs; ++pair) {
        SCOPED_TRACE(pair);
        const auto run = [&](int which) {
            return std::async(std::launch::async, [&, which] {
                return RunProgram({project, QStringLiteral("-a"),
                                   QStringLiteral("-c=") + Path(QStringLiteral("reviews%1.csv").arg(which)),
                                   QStringLiteral("--log=") + log});
            });
        };
        auto first = run(0);
        auto second = run(1);
        const TRun a = first.get();
        const TRun b = second.get();
        EXPECT_EQ(a.ExitCode, 0) << a.Output.constData();
        EXPECT_EQ(b.ExitCode, 0) << b.Output.constData();

        const QStringList lines = LogLines(log);
        ASSERT_EQ(lines.size(), earlierLines + 2 * (pair + 1));
        for (int i = 0; i < 2 * (pair + 1); ++i) {
            EXPECT_TRUE(ResultLine.match(lines[i]).hasMatch()) << lines[i].toStdString();
            EXPECT_TRUE(lines[i].startsWith(QStringLiteral("Success "))) << lines[i].toStdString();
        }
    }
}

} // namespace
