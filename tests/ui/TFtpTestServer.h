/*
 * Starts pyftpdlib as a child process, serving a fresh temporary folder on a local port. The
 * constructor returns only after the server accepts TCP connections or the process has exited, so
 * a caller should check IsRunning() before using Port(), User() and Password(). Destruction kills
 * the process and waits for it to end.
 */
#pragma once

#include "TWatchdog.h"

#include <QDir>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

// A real FTP server (pyftpdlib) on 127.0.0.1 serving a fresh folder with one
// user who may write. It stops when destroyed.
class TFtpTestServer final
{
public:
    TFtpTestServer()
    {
        // Listening on port 0 lets the system choose an unused local port. The probe closes when
        // FreePort returns, which leaves that number for pyftpdlib to bind.
        FPort = FreePort();
        FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The system's interpreter: another python3 first on PATH may lack the module.
        FProcess.start(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral("-m"), QStringLiteral("pyftpdlib"), QStringLiteral("-i"),
                        QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(FPort), QStringLiteral("-d"),
                        FRoot.path(), QStringLiteral("-w"), QStringLiteral("-u"), User(), QStringLiteral("-P"),
                        Password()});
        FProcess.waitForStarted(-1);
        TWatchdog watchdog("the FTP server's start");
        // The loop also ends if the process exits, so a server that fails to start cannot keep the
        // constructor polling.
        while (FProcess.state() == QProcess::Running && !Accepts())
            QThread::msleep(50);
    }

    ~TFtpTestServer()
    {
        FProcess.kill();
        FProcess.waitForFinished(-1);
    }

    TFtpTestServer(const TFtpTestServer &) = delete;
    TFtpTestServer &operator=(const TFtpTestServer &) = delete;

    bool IsRunning() const { return FProcess.state() == QProcess::Running; }
    quint16 Port() const { return FPort; }
    QDir Root() const { return QDir(FRoot.path()); }
    static QString User() { return QStringLiteral("shop"); }
    static QString Password() { return QStringLiteral("pw-for-tests"); }

private:
    static quint16 FreePort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    bool Accepts() const
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, FPort);
        // Each attempt waits up to 200 ms for the connection. A refused connection fails at once,
        // and the loop then sleeps 50 ms before trying again.
        return socket.waitForConnected(200);
    }

    // FRoot is declared first, so it is destroyed last, after the destructor body has already
    // stopped the process that serves it.
    QTemporaryDir FRoot;
    quint16 FPort = 0;
    QProcess FProcess;
};
