/*
 * Runs the scripted FTP server under python3 with arguments built from the cues, then talks to it
 * only through its stdout. The script reports its port in a "READY <port>" line and each command
 * it receives in a "CMD <command>" line. The constructor only builds the arguments; Start()
 * launches the script and reads the port, and Commands() parses everything read so far.
 */
#include "ScriptedFtpServer.h"

#include "TestSupport.h"

#include <QDeadlineTimer>

#include <csignal>

#include <sys/prctl.h>

namespace TestSupport {

TScriptedFtpServer::TScriptedFtpServer(const QString &root, const QString &user, const QString &password,
                                       const TScriptedFtpCues &cues)
{
    // The four cues List, Store, Rename and Chmod are always passed, even when empty, while the
    // options below are added only when set.
    FArguments = {SourceDir() + QStringLiteral("/tests/support/scripted_ftp_server.py"),
                  QStringLiteral("--root"),
                  root,
                  QStringLiteral("--user"),
                  user,
                  QStringLiteral("--password"),
                  password,
                  QStringLiteral("--list"),
                  cues.List,
                  QStringLiteral("--store"),
                  cues.Store,
                  QStringLiteral("--rename"),
                  cues.Rename,
                  QStringLiteral("--chmod"),
                  cues.Chmod};
    if (!cues.TrickleReplyTo.isEmpty())
        FArguments << QStringLiteral("--trickle-reply") << cues.TrickleReplyTo;
    // Each refusal list repeats its option once per entry, in the order given.
    for (const QString &refusal : cues.Refusals)
        FArguments << QStringLiteral("--refuse") << refusal;
    for (const QString &refusal : cues.RefusalsOnce)
        FArguments << QStringLiteral("--refuse-once") << refusal;
    for (const QString &refusal : cues.RefusalsAfterCwd)
        FArguments << QStringLiteral("--refuse-after-cwd") << refusal;
    if (!cues.GreetFirst.isEmpty())
        FArguments << QStringLiteral("--greet-first") << cues.GreetFirst;
    if (cues.HideDotNames)
        FArguments << QStringLiteral("--hide-dot-names");
}

TScriptedFtpServer::~TScriptedFtpServer()
{
    if (FProcess.state() != QProcess::NotRunning) {
        FProcess.kill();
        FProcess.waitForFinished(5000);
    }
}

bool TScriptedFtpServer::Start()
{
    // Ends with the test program, also when a watchdog ends it without
    // running destructors; the server also ends when its input closes.
    FProcess.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // Stderr goes straight to the test program's stderr, so only stdout is collected and parsed.
    FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FProcess.start(QStringLiteral("/usr/bin/python3"), FArguments);
    if (!FProcess.waitForStarted(10000)) {
        FError = FProcess.errorString();
        return false;
    }
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired() && FProcess.state() == QProcess::Running) {
        FProcess.waitForReadyRead(100);
        FOutput += FProcess.readAllStandardOutput();
        // With "READY 2121\n", ready is 0 and end is 10, so mid(6, 4) yields "2121"; the ready >=
        // 0 check discards an end found when there is no READY.
        const qsizetype ready = FOutput.indexOf("READY ");
        const qsizetype end = FOutput.indexOf('\n', ready);
        if (ready >= 0 && end > ready) {
            // toInt gives 0 for text that is not a number, and Start() then returns false.
            FPort = FOutput.mid(ready + 6, end - ready - 6).trimmed().toInt();
            return FPort > 0;
        }
    }
    FError = QStringLiteral("the scripted FTP server did not start: ") + QString::fromUtf8(FOutput);
    return false;
}

QStringList TScriptedFtpServer::Commands()
{
    // Waits up to 50 ms for fresh output, then reparses all output, so each call returns every
    // command since start; the READY line and any other lines are ignored.
    FProcess.waitForReadyRead(50);
    FOutput += FProcess.readAllStandardOutput();
    QStringList commands;
    for (const QByteArray &line : FOutput.split('\n')) {
        if (line.startsWith("CMD "))
            commands << QString::fromUtf8(line.mid(4)).trimmed();
    }
    return commands;
}

} // namespace TestSupport
