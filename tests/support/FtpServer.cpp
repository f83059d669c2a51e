/*
 * Runs an FTP server under python3 as a child process on a local port, using pyftpdlib's module
 * when no quirk is set and the quirk script otherwise. Start() picks a port, launches the server,
 * and waits for the server's own listening line before it checks the connection, retrying on a new
 * port when that fails. The merged stdout and stderr accumulate in one log across every attempt
 * and every later read. Commands() extracts the received commands from that log, so Start() must
 * succeed before it or Port() mean anything.
 */
#include "FtpServer.h"
#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

#include <csignal>
#include <utility>

#include <sys/prctl.h>

namespace TestSupport {

namespace {

// Binds port 0 on localhost, reads the port the system assigned, and frees it when the probe goes
// out of scope; returns 0 when it cannot bind. The port is only known to be free at that moment.
int FreePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// The arguments of the server program: pyftpdlib's own, or our script with
// the same options where a quirk is asked for.
QStringList ServerArguments(const TFtpServerQuirks &quirks)
{
    // Without quirks the module runs with -w for write access and -D for the debug log that
    // Commands() parses.
    if (!quirks.Any())
        return {QStringLiteral("-m"), QStringLiteral("pyftpdlib"), QStringLiteral("-w"), QStringLiteral("-D")};
    // The quirk script always gets the listing form, even "unix", because any other quirk can lead
    // here.
    QStringList arguments{SourceDir() + QStringLiteral("/tests/support/FtpQuirkServer.py"), QStringLiteral("--listing"),
                          quirks.Listing};
    // Pairing each switch with its flag keeps the order of the flags fixed and adds only the
    // switches that are on.
    const std::pair<bool, const char *> flags[] = {
        {quirks.RefuseNameList, "--refuse-nlst"},
        {quirks.RefuseSize, "--refuse-size"},
        {quirks.RefuseMdtm, "--refuse-mdtm"},
        {quirks.LimitMdtm, "--limit-mdtm"},
        {quirks.RefuseHiddenNames, "--refuse-hidden-names"},
        {quirks.RefuseChmod, "--refuse-chmod"},
        {quirks.HideDotNames, "--hide-dot-names"},
        {quirks.RefuseListAll, "--refuse-list-all"},
        {quirks.FakeOwners, "--fake-owners"},
        {quirks.WritesAsUser, "--writes-as-user"},
        {quirks.RefuseStoreThroughLinks, "--refuse-store-through-links"},
        {quirks.SweepBeforeChmod, "--sweep-before-chmod"},
    };
    for (const auto &[on, flag] : flags)
        if (on)
            arguments << QLatin1String(flag);
    // Options that carry a value are added only when set, so empty or zero leaves the script's
    // default; the list options repeat per name, e.g. Hidden {"a", "b"} gives "--hide a --hide b".
    if (!quirks.Umask.isEmpty())
        arguments << QStringLiteral("--umask") << quirks.Umask;
    if (!quirks.AsUser.isEmpty())
        arguments << QStringLiteral("--as-user") << quirks.AsUser;
    if (quirks.ListLimit > 0)
        arguments << QStringLiteral("--list-limit") << QString::number(quirks.ListLimit);
    for (const QString &name : quirks.Hidden)
        arguments << QStringLiteral("--hide") << name;
    for (const QString &name : quirks.HiddenFromFolder)
        arguments << QStringLiteral("--hide-from-folder") << name;
    if (quirks.Links > 0)
        arguments << QStringLiteral("--links") << QString::number(quirks.Links);
    for (const QString &name : quirks.RefuseRenameTo)
        arguments << QStringLiteral("--refuse-rename-to") << name;
    return arguments;
}

} // namespace

TFtpServer::TFtpServer(const QString &root, const QString &user, const QString &password,
                       const TFtpServerQuirks &quirks)
    : FRoot(root), FUser(user), FPassword(password), FQuirks(quirks)
{}

TFtpServer::~TFtpServer()
{
    if (FProcess.state() != QProcess::NotRunning) {
        FProcess.kill();
        FProcess.waitForFinished(5000);
    }
}

bool TFtpServer::Start()
{
    // The port may be taken between the probe and the server's bind: try a
    // few times.
    for (int attempt = 0; attempt < 5; ++attempt) {
        FPort = FreePort();
        FProcess.setProcessChannelMode(QProcess::MergedChannels);
        // The server ends with the test program, also when a watchdog ends
        // it without running destructors.
        FProcess.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        // The address, port, folder and login options are appended after the quirk arguments, so
        // the module and the script share them.
        FProcess.start(QStringLiteral("/usr/bin/python3"),
                       ServerArguments(FQuirks) + QStringList{QStringLiteral("-i"), QStringLiteral("127.0.0.1"),
                                                              QStringLiteral("-p"), QString::number(FPort),
                                                              QStringLiteral("-d"), FRoot, QStringLiteral("-u"), FUser,
                                                              QStringLiteral("-P"), FPassword});
        // A python3 that cannot start is not retried, since another port would not help.
        if (!FProcess.waitForStarted(10000)) {
            FError = FProcess.errorString();
            return false;
        }
        // Ready when the server itself says it listens: a connection alone
        // could reach another test's server that won the race for the port.
        const QByteArray ready =
            QStringLiteral("starting FTP server on 127.0.0.1:%1, pid=%2").arg(FPort).arg(FProcess.processId()).toUtf8();
        const QDeadlineTimer deadline(15000);
        // Polling every 100 ms; the loop also ends at once when the server exits, for example
        // after losing its port, which moves on to the next attempt.
        while (!deadline.hasExpired() && FProcess.state() == QProcess::Running) {
            FProcess.waitForReadyRead(100);
            FLog += FProcess.readAll();
            if (FLog.contains(ready)) {
                QTcpSocket socket;
                socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(FPort));
                // A connection that fails after the ready line keeps the loop waiting until the
                // deadline rather than failing at once.
                if (socket.waitForConnected(5000)) {
                    socket.disconnectFromHost();
                    return true;
                }
            }
        }
        FProcess.kill();
        FProcess.waitForFinished(5000);
        // Remaining output is kept so the final error shows the logs of every attempt.
        FLog += FProcess.readAll();
    }
    FError = QStringLiteral("pyftpdlib did not start: ") + QString::fromUtf8(FLog);
    return false;
}

QByteArray TFtpServer::Log()
{
    // Waits up to 50 ms so that lines the server has just written are included.
    FProcess.waitForReadyRead(50);
    FLog += FProcess.readAll();
    return FLog;
}

QStringList TFtpServer::Commands()
{
    Log();
    QStringList commands;
    // Matches the lines in which the server logs a received command, e.g. "... [user] <- CWD /a"
    // yields "CWD /a"; trimming first removes a trailing carriage return so that "$" matches.
    static const QRegularExpression received(QStringLiteral(R"(\] <- (.*)$)"));
    // The whole log is parsed again on each call, so every command since start is returned, not
    // only the new ones.
    for (const QByteArray &line : FLog.split('\n')) {
        const QRegularExpressionMatch m = received.match(QString::fromUtf8(line).trimmed());
        if (m.hasMatch())
            commands << m.captured(1);
    }
    return commands;
}

} // namespace TestSupport
