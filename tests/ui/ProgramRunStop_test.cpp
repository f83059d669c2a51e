// Unattended runs that a scheduler, a shutdown or the terminal stops with a
// signal, and the temporary folders that runs leave behind.
#include "TProgramRun.h"
#include "TSilentFtpServer.h"
#include "support/FtpServer.h"
#include "support/ScriptedFtpServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <utility>

#include <unistd.h>

namespace {

// The program started as RunUnattended starts it, but left running, so that
// a test can signal it on its way.
class TRunningProgram final
{
public:
    TRunningProgram(const QStringList &arguments, const QString &tempDir)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QLatin1String(name));
        env.insert(QStringLiteral("TMPDIR"), tempDir);
        const QString runtime = QFileInfo(tempDir).absolutePath() + QStringLiteral("/runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        FProcess.setProcessEnvironment(env);
        FProcess.start(ProgramPath(), arguments);
        EXPECT_TRUE(FProcess.waitForStarted(-1)) << FProcess.errorString().toStdString();
        FPid = FProcess.processId();
    }

    ~TRunningProgram()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished(-1);
        }
    }

    TRunningProgram(const TRunningProgram &) = delete;
    TRunningProgram &operator=(const TRunningProgram &) = delete;

    qint64 Pid() const { return FPid; }

    // Waits until the run has reached the point the test looks for; false
    // when the program ended first.
    bool WaitUntil(const std::function<bool()> &reached)
    {
        TWatchdog watchdog("the run's stalled step");
        while (!reached()) {
            if (FProcess.waitForFinished(20))
                return false;
        }
        return true;
    }

    TRun Stop(int signal)
    {
        EXPECT_EQ(::kill(static_cast<pid_t>(FPid), signal), 0);
        return Finish();
    }

    TRun Finish()
    {
        TWatchdog watchdog("the run's end");
        FProcess.waitForFinished(-1);
        const QByteArray errors = FProcess.readAllStandardError();
        return {FProcess.exitStatus() == QProcess::NormalExit ? FProcess.exitCode() : -2,
                FProcess.readAllStandardOutput() + errors, errors};
    }

private:
    QProcess FProcess;
    qint64 FPid = 0;
};

struct TSignalCase
{
    int Signal;
    const char *Name;
};

const TSignalCase SignalCases[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};

QString StopMessage(const char *signalName)
{
    return QStringLiteral("終了を求めるシグナル（%1）を受け取ったため、実行を中止しました。")
        .arg(QLatin1String(signalName));
}

const QString EarlierResult = QStringLiteral("Success 2024/01/01-03:00:00");

// The log an earlier run left: its result line only.
void WriteEarlierLog(const QString &log)
{
    WriteBytes(log, Bom + EarlierResult.toUtf8() + "\r\n");
}

// The stopped run's lines: its error line on top of the earlier result, and
// the stop, named, as its only warning (a step that had failed or timed out
// instead of being interrupted would have logged its own).
void ExpectStoppedRunLogged(const QString &log, const char *signalName, const QDateTime &from)
{
    const QStringList lines = LogLines(log);
    ASSERT_EQ(lines.size(), 3) << lines.join(u'\n').toStdString();
    ExpectResultLine(lines[0], QStringLiteral("Error"), from, QDateTime::currentDateTime());
    EXPECT_EQ(lines[1], EarlierResult);
    EXPECT_EQ(lines[2], StopMessage(signalName));
}

QStringList Entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// True each time the server has received one more command that pattern
// matches.
std::function<bool()> NewCommandSeen(TestSupport::TScriptedFtpServer &ftp, const QString &pattern)
{
    return [&ftp, seen = qsizetype(0), command = QRegularExpression(pattern)]() mutable {
        const qsizetype now = ftp.Commands().filter(command).size();
        return std::exchange(seen, now) != now;
    };
}

class ProgramStopTest : public ProgramRunTest
{
protected:
    // The project's FTP settings pointing at a server on this port.
    static void UseFtpPort(TProject &project, quint16 port)
    {
        Ftp::TFtpConfig &ftp = project.FtpConfig;
        ftp.FIsUse = true;
        ftp.FHost = QStringLiteral("127.0.0.1");
        ftp.FPort = port;
        ftp.FUser = QStringLiteral("shop");
        ftp.FPassword = QStringLiteral("pw-for-tests");
        ftp.FDirHtml = QStringLiteral("/");
        ftp.FPassive = true;
        ftp.FIsOverride = true; // ask: the folder is read before anything is sent
    }

    void ExpectAStopEndsTheUpload(quint16 port, const std::function<bool()> &reached);
};

// Stopped while a page request stalls: the request is interrupted, nothing
// is saved, the stop and the error line are logged, and the status says the
// run failed.
TEST_F(ProgramStopTest, AStopDuringAStalledPageRequestEndsTheRunAsAFailedOne)
{
    const QByteArray stallPath = "/shop/4/888888_888888/1.0/";
    for (const TSignalCase &c : SignalCases) {
        SCOPED_TRACE(c.Name);
        const TestSupport::TFakeReply stall = TestSupport::TFakeReply::Stall();
        server.Script(stallPath, {stall, stall, stall});
        const int before = server.CountRequests(stallPath);
        QTemporaryDir outputDir;
        const TEarlierOutput earlier(outputDir.path());
        const QString log = outputDir.filePath(QStringLiteral("result.log"));
        WriteEarlierLog(log);
        const QDateTime from = WholeSecondNow();

        TRunningProgram program({SaveProject(stallPath), QStringLiteral("-a"), QStringLiteral("-c=") + earlier.Csv,
                                 QStringLiteral("-h=") + earlier.Html, QStringLiteral("-f"),
                                 QStringLiteral("--log=") + log},
                                TempDir());
        ASSERT_TRUE(program.WaitUntil([&] { return server.CountRequests(stallPath) > before; }));
        const TRun run = program.Stop(c.Signal);

        EXPECT_EQ(run.ExitCode, 1) << run.Output.constData();
        earlier.ExpectUnchanged();
        ExpectStoppedRunLogged(log, c.Name, from);
        EXPECT_TRUE(run.Errors.contains(StopMessage(c.Name).toUtf8())) << run.Output.constData();
        EXPECT_EQ(server.CountRequests(stallPath), before + 1); // interrupted, not tried again
        EXPECT_TRUE(Entries(TempDir()).isEmpty()) << Entries(TempDir()).join(u' ').toStdString();
    }
}

// Stopped while the upload waits for its server: the FTP session is
// interrupted and the temporary folder of the pages is removed. reached
// tells when the run waits.
void ProgramStopTest::ExpectAStopEndsTheUpload(quint16 port, const std::function<bool()> &reached)
{
    for (const TSignalCase &c : SignalCases) {
        SCOPED_TRACE(c.Name);
        const QString log = Path(QStringLiteral("result.log"));
        WriteEarlierLog(log);
        const QDateTime from = WholeSecondNow();
        const QString project = SaveProject(ShopPath, [&](TProject &p) { UseFtpPort(p, port); });

        TRunningProgram program({project, QStringLiteral("-a"), QStringLiteral("-f"), QStringLiteral("--log=") + log},
                                TempDir());
        ASSERT_TRUE(program.WaitUntil(reached));
        // The pages wait in a folder that names what it holds and the run.
        const QStringList waiting = Entries(TempDir());
        ASSERT_EQ(waiting.size(), 1);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^velliqua-upload-%1-[A-Za-z0-9]{6}$").arg(program.Pid()))
                        .match(waiting.front())
                        .hasMatch())
            << waiting.front().toStdString();
        EXPECT_FALSE(QDir(QDir(TempDir()).filePath(waiting.front())).entryList({QStringLiteral("*.html")}).isEmpty());
        const auto stopped = std::chrono::steady_clock::now();
        const TRun run = program.Stop(c.Signal);

        // Far below the 30 s that a read or a connect may wait by itself.
        EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(10));
        EXPECT_EQ(run.ExitCode, 1) << run.Output.constData();
        ExpectStoppedRunLogged(log, c.Name, from);
        EXPECT_TRUE(Entries(TempDir()).isEmpty()) << Entries(TempDir()).join(u' ').toStdString();
    }
}

// A server that accepts and never greets: the run waits in its login.
TEST_F(ProgramStopTest, AStopDuringAStalledLoginRemovesTheUploadsTemporaryFolder)
{
    TSilentFtpServer ftp;
    ASSERT_NE(ftp.Port(), 0);
    int accepted = 0;
    ExpectAStopEndsTheUpload(ftp.Port(), [&] {
        if (ftp.Accepted() == accepted)
            return false;
        accepted = ftp.Accepted();
        return true;
    });
}

// The run waits for the folder's listing, which it reads before it sends:
// from a server that opens the data connection and sends nothing, or, behind
// a firewall that drops connects to the passive data port, for the data
// connection itself.
TEST_F(ProgramStopTest, AStopDuringAStalledListingRemovesTheUploadsTemporaryFolder)
{
    struct Case
    {
        const char *cue;
        const char *awaited; // the command after which the run waits
    };
    const Case cases[] = {{"stall", "^(LIST|NLST)"}, {"unanswered", "^(PASV|EPSV)"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cue);
        QTemporaryDir root;
        TestSupport::TScriptedFtpCues cues;
        cues.List = QLatin1String(c.cue);
        TestSupport::TScriptedFtpServer ftp(root.path(), QStringLiteral("shop"), QStringLiteral("pw-for-tests"), cues);
        ASSERT_TRUE(ftp.Start()) << ftp.Error().toStdString();
        ExpectAStopEndsTheUpload(ftp.Port(), NewCommandSeen(ftp, QLatin1String(c.awaited)));
        EXPECT_TRUE(ftp.Commands().filter(QRegularExpression(QStringLiteral("^(STOR|APPE|RNFR|RNTO|DELE)"))).isEmpty());
    }
}

// Stopped while a page is being stored: the page goes to the server under a
// temporary name, so the live page stays whole and as it was (a direct store
// would have emptied it at once).
TEST_F(ProgramStopTest, AStopDuringAStoreLeavesTheLivePagesWhole)
{
    for (const TSignalCase &c : SignalCases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir root;
        QMap<QString, QByteArray> live;
        for (int page = 1; page <= 3; ++page) {
            const QString name = QStringLiteral("review%1.html").arg(page);
            live.insert(name, "<html>live page " + QByteArray::number(page) + "</html>\n");
            WriteBytes(QDir(root.path()).filePath(name), live.value(name));
        }
        TestSupport::TScriptedFtpCues cues;
        cues.Store = QStringLiteral("stall");
        TestSupport::TScriptedFtpServer ftp(root.path(), QStringLiteral("shop"), QStringLiteral("pw-for-tests"), cues);
        ASSERT_TRUE(ftp.Start()) << ftp.Error().toStdString();
        const QString log = Path(QStringLiteral("result.log"));
        WriteEarlierLog(log);
        const QDateTime from = WholeSecondNow();
        const QString project = SaveProject(ShopPath, [&](TProject &p) {
            UseFtpPort(p, ftp.Port());
            p.FtpConfig.FIsOverride = false; // a scheduled upload replaces the pages
        });

        TRunningProgram program({project, QStringLiteral("-a"), QStringLiteral("-f"), QStringLiteral("--log=") + log},
                                TempDir());
        ASSERT_TRUE(program.WaitUntil([&] { return !ftp.Commands().filter(QStringLiteral("STOR ")).isEmpty(); }));
        const TRun run = program.Stop(c.Signal);

        EXPECT_EQ(run.ExitCode, 1) << run.Output.constData();
        ExpectStoppedRunLogged(log, c.Name, from);
        // The first page was on its way, under its temporary name.
        EXPECT_EQ(ftp.Commands().filter(QStringLiteral("STOR ")),
                  QStringList{QStringLiteral("STOR .review1.html.%1.tmp").arg(program.Pid())});
        QMap<QString, QByteArray> shown;
        for (const QString &name : QDir(root.path()).entryList(QDir::Files))
            shown.insert(name, TestSupport::ReadFileBytes(QDir(root.path()).filePath(name)));
        EXPECT_EQ(shown, live);
        EXPECT_TRUE(ftp.Commands().filter(QRegularExpression(QStringLiteral("^(RNTO|DELE) review"))).isEmpty());
        EXPECT_TRUE(Entries(TempDir()).isEmpty()) << Entries(TempDir()).join(u' ').toStdString();
    }
}

// A run killed outright cannot remove its folder: the next upload removes
// those of runs that have ended, and keeps those of runs still going.
TEST_F(ProgramStopTest, TheNextUploadRemovesTheFoldersOfKilledRuns)
{
    QTemporaryDir root;
    TestSupport::TFtpServer ftp(root.path(), QStringLiteral("shop"), QStringLiteral("pw-for-tests"));
    ASSERT_TRUE(ftp.Start()) << ftp.Error().toStdString();
    // A run killed while it waited for its server.
    TSilentFtpServer silent;
    qint64 killedPid = 0;
    {
        const QString killedProject = SaveProject(ShopPath, [&](TProject &p) { UseFtpPort(p, silent.Port()); });
        TRunningProgram killed({killedProject, QStringLiteral("-a"), QStringLiteral("-f")}, TempDir());
        killedPid = killed.Pid();
        ASSERT_TRUE(killed.WaitUntil([&] { return silent.Accepted() > 0; }));
        ASSERT_EQ(::kill(static_cast<pid_t>(killedPid), SIGKILL), 0);
    }
    const QStringList left = Entries(TempDir());
    ASSERT_EQ(left.size(), 1);
    ASSERT_TRUE(left.front().startsWith(QStringLiteral("velliqua-upload-%1-").arg(killedPid)));
    // The folder of a run still going: this test process stands in for it.
    const QString running = QStringLiteral("velliqua-upload-%1-aB3dE9").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(QDir(TempDir()).mkpath(running + QStringLiteral("/sub")));

    const QString project = SaveProject(ShopPath, [&](TProject &p) { UseFtpPort(p, ftp.Port()); });
    const TRun run = RunProgram({project, QStringLiteral("-a"), QStringLiteral("-f")});

    EXPECT_EQ(run.ExitCode, 0) << run.Output.constData();
    EXPECT_FALSE(QDir(root.path()).entryList({QStringLiteral("*.html")}).isEmpty());
    EXPECT_EQ(Entries(TempDir()), QStringList{running});
}

// Two scheduled uploads of the same pages into one folder at once: each
// ends with the live pages whole, and neither leaves a temporary file.
TEST_F(ProgramStopTest, TwoUploadsOfThePagesAtOnceLeaveThemWhole)
{
    QTemporaryDir root;
    TestSupport::TFtpServer ftp(root.path(), QStringLiteral("shop"), QStringLiteral("pw-for-tests"));
    ASSERT_TRUE(ftp.Start()) << ftp.Error().toStdString();
    WriteBytes(QDir(root.path()).filePath(QStringLiteral("review1.html")), "live page");
    const QString project = SaveProject(ShopPath, [&](TProject &p) {
        UseFtpPort(p, ftp.Port());
        p.FtpConfig.FIsOverride = false;
    });
    const QString first = Path(QStringLiteral("first")), second = Path(QStringLiteral("second"));
    ASSERT_TRUE(QDir().mkpath(first) && QDir().mkpath(second));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        TRunningProgram a({project, QStringLiteral("-a"), QStringLiteral("-f"), QStringLiteral("-h=") + first},
                          TempDir());
        TRunningProgram b({project, QStringLiteral("-a"), QStringLiteral("-f"), QStringLiteral("-h=") + second},
                          TempDir());
        const TRun runA = a.Finish();
        const TRun runB = b.Finish();
        EXPECT_EQ(runA.ExitCode, 0) << runA.Output.constData() << ftp.Log().constData();
        EXPECT_EQ(runB.ExitCode, 0) << runB.Output.constData() << ftp.Log().constData();
        const QStringList pages = QDir(first).entryList(QDir::Files);
        ASSERT_FALSE(pages.isEmpty());
        EXPECT_EQ(Entries(root.path()), pages);
        // Sent in text mode: the server stores its own line ends (LF).
        for (const QString &name : pages)
            EXPECT_TRUE(TestSupport::ReadFileBytes(QDir(root.path()).filePath(name)) ==
                        TestSupport::ReadFileBytes(QDir(first).filePath(name)).replace("\r\n", "\n"))
                << name.toStdString();
    }
}

} // namespace
