// Unattended runs of a user who is not root, whose result log lies in a
// folder that belongs to root and takes no new file from that user, as a log
// under /var/log does.
#include "TProgramRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The user of the scheduled run.
constexpr uid_t User = 65534;
const QString UserId = QString::number(User);

class ProgramRunLockedLogFolderTest : public ProgramRunTest
{
protected:
    void SetUp() override
    {
        ProgramRunTest::SetUp();
        if (!TestSupport::RunsAsRoot())
            GTEST_SKIP() << TestSupport::NeedsRoot("gives the run's folders to another user and runs it as that user");
        // The run reaches its files through the test's folder, and keeps its
        // own temporary, runtime and home folders and its output.
        SetMode(Dir.path(), 0755);
        for (const char *folder : {"tmp", "runtime", "home", "out", "logs"})
            ASSERT_TRUE(QDir().mkpath(Path(QLatin1String(folder))));
        for (const char *folder : {"tmp", "runtime", "home", "out"})
            GiveToUser(Path(QLatin1String(folder)));
        SetMode(LogFolder(), 0755);
    }

    static void SetMode(const QString &path, mode_t mode)
    {
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
    }

    static void GiveToUser(const QString &path)
    {
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), User, User), 0) << path.toStdString();
    }

    QString LogFolder() const { return Path(QStringLiteral("logs")); }
    QString Log() const { return Path(QStringLiteral("logs/r.log")); }

    // The user's log with earlier lines.
    void WriteLog(const QByteArray &bytes)
    {
        WriteBytes(Log(), bytes);
        GiveToUser(Log());
        SetMode(Log(), 0640);
    }

    struct stat LogStatus() const
    {
        struct stat status
        {
        };
        EXPECT_EQ(::stat(QFile::encodeName(Log()).constData(), &status), 0);
        return status;
    }

    // The user's project.
    QString SaveUsersProject(const QByteArray &path)
    {
        const QString project = SaveProject(path);
        GiveToUser(project);
        return project;
    }

    TRun RunAsUser(const QString &project, const QString &csv)
    {
        return RunUnattended(QStringLiteral("/usr/bin/setpriv"),
                             {QStringLiteral("--reuid=") + UserId, QStringLiteral("--regid=") + UserId,
                              QStringLiteral("--clear-groups"), ProgramPath(), project, QStringLiteral("-a"),
                              QStringLiteral("-c=") + Path(QStringLiteral("out/") + csv),
                              QStringLiteral("--log=") + Log()},
                             TempDir(), {{QStringLiteral("HOME"), Path(QStringLiteral("home"))}});
    }

    void ExpectLogKeptItsFile(const struct stat &before)
    {
        const struct stat after = LogStatus();
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, User);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(QDir(LogFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("r.log")});
    }
};

// The run's result goes on top of the log, yesterday's lines stay below it,
// and the log stays the user's file with its mode.
TEST_F(ProgramRunLockedLogFolderTest, TheResultLineReachesTheUsersLog)
{
    struct Case
    {
        const char *name;
        QByteArray path;
        int exitCode;
        QString word;
    };
    const Case cases[] = {
        {"success", EmptyPath, 0, QStringLiteral("Success")},
        {"error", MissingPath, 1, QStringLiteral("Error")},
    };
    const QStringList yesterday{QStringLiteral("Success 2024/01/01-03:00:00"), QStringLiteral(u"警告 昨日の実行")};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteLog(Bom + yesterday.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
        const struct stat before = LogStatus();
        const QString project = SaveUsersProject(c.path);

        const QDateTime from = WholeSecondNow();
        const TRun run = RunAsUser(project, QStringLiteral("reviews.csv"));
        const QDateTime to = QDateTime::currentDateTime();

        EXPECT_EQ(run.ExitCode, c.exitCode) << run.Output.constData();
        const QStringList lines = LogLines(Log());
        ASSERT_GE(lines.size(), 1 + yesterday.size()) << run.Output.constData();
        ExpectResultLine(lines[0], c.word, from, to);
        EXPECT_EQ(lines.mid(1, yesterday.size()), yesterday);
        ExpectLogKeptItsFile(before);
    }
}

// Two such runs end at the same moment over a large log: both result lines
// are kept, and every line before them. Repeated, since one pair may happen
// not to overlap.
TEST_F(ProgramRunLockedLogFolderTest, TwoRunsAtOnceKeepBothLines)
{
    const TLargeLog earlier = LargeLog();
    WriteLog(earlier.Bytes);
    const struct stat before = LogStatus();
    const QString project = SaveUsersProject(EmptyPath);

    ExpectRunsAtOnceKeepBothLines(Log(), earlier.Lines, 3, [&](int which) {
        return RunAsUser(project, QStringLiteral("reviews%1.csv").arg(which));
    });
    ExpectLogKeptItsFile(before);
}

} // namespace
