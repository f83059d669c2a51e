/*
 * Tests TSendMailer::ConnectPop against TPop3Responder, a one-session POP3 server on a background
 * thread, and checks that the mailer keeps its SMTP settings. The responder's constructor starts
 * the thread, which listens on a loopback port and hands it back through a promise; Port blocks on
 * that future, so a test fetches it before connecting. The thread records each command under a
 * mutex, and Commands waits for the thread to finish before returning them. The tests check that
 * login uses USER, PASS and QUIT, that nothing is read from the mailbox, and that failures and
 * refused inputs raise EPop3Error without the password.
 */
#include "utility/library/mail/EMail.h"

#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>

using namespace EMail;

namespace {

const QString User = QStringLiteral("shop");
const QString Password = QStringLiteral("s3cret-Pa55");

// A POP3 server for one session on loopback that accepts one user and
// password and records the commands it was sent.
class TPop3Responder final
{
public:
    // The default greeting carries no angle-bracketed timestamp.
    explicit TPop3Responder(QByteArray Greeting = "+OK ready") : FGreeting(std::move(Greeting))
    {
        std::promise<quint16> port;
        FPort = port.get_future();
        // The promise is moved into the lambda so it lives as long as the thread; Serve fulfils it
        // once it is listening.
        FThread.reset(QThread::create([this, promise = std::move(port)]() mutable { Serve(promise); }));
        FThread->start();
    }

    ~TPop3Responder()
    {
        // Setting FStop lets both the accept loop and the talk loop exit within about 50 ms, so
        // the wait cannot hang when no client came.
        FStop = true;
        FThread->wait();
    }

    // std::future allows get only once, so Port is called once per responder.
    quint16 Port() { return FPort.get(); }

    // The commands received, once the session has ended.
    QStringList Commands()
    {
        // The session ends on QUIT, on the client disconnecting, or after 100 empty 50 ms waits
        // (about 5 s).
        FThread->wait();
        QMutexLocker lock(&FMutex);
        return FCommands;
    }

    // Lets a test prove that inputs refused by validation never opened a connection.
    bool Connected() const { return FConnected; }

private:
    void Serve(std::promise<quint16> &port)
    {
        QTcpServer server;
        // Port 0 lets the system pick a free port, which serverPort then reports.
        server.listen(QHostAddress::LocalHost, 0);
        port.set_value(server.serverPort());
        // Polling in 50 ms steps lets a stop request be seen even if no client ever connects.
        while (!FStop && !server.waitForNewConnection(50)) {
        }
        if (FStop)
            return;
        FConnected = true;
        // The accepted socket is owned here and deleted when Talk returns.
        std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
        Talk(*socket);
    }

    void Talk(QTcpSocket &socket)
    {
        Send(socket, FGreeting.constData());
        bool authorised = false;
        // idle counts every empty wait and is never reset, so the limit is 100 such waits over the
        // whole session.
        for (int idle = 0; !FStop && socket.state() == QAbstractSocket::ConnectedState && idle < 100;) {
            // canReadLine comes first because data already buffered would not signal readyRead
            // again.
            if (!socket.canReadLine() && !socket.waitForReadyRead(50)) {
                ++idle;
                continue;
            }
            while (socket.canReadLine()) {
                const QString line = QString::fromUtf8(socket.readLine()).trimmed();
                {
                    QMutexLocker lock(&FMutex);
                    // Each line is recorded before it is answered, so rejected commands appear in
                    // the list too.
                    FCommands << line;
                }
                const QString verb = line.section(u' ', 0, 0).toUpper();
                // CAPA advertises only USER; the multi-line reply ends with a lone dot, to which
                // Send adds the final CR LF.
                if (verb == QLatin1String("CAPA"))
                    Send(socket, "+OK\r\nUSER\r\n.");
                else if (verb == QLatin1String("USER"))
                    Send(socket, "+OK");
                else if (verb == QLatin1String("PASS")) {
                    // The whole trimmed line is compared, so only the exact password authorises,
                    // and a later wrong PASS revokes it.
                    authorised = line == QStringLiteral("PASS ") + Password;
                    Send(socket, authorised ? "+OK logged in" : "-ERR invalid login");
                } else if (verb == QLatin1String("NOOP") && authorised)
                    Send(socket, "+OK");
                else if (verb == QLatin1String("QUIT")) {
                    Send(socket, "+OK bye");
                    socket.disconnectFromHost();
                    return;
                } else
                    Send(socket, "-ERR not here");
            }
        }
    }

    static void Send(QTcpSocket &socket, const char *reply)
    {
        socket.write(reply);
        socket.write("\r\n");
        // Waiting up to 1 s lets each reply leave before the next read or the disconnect.
        socket.waitForBytesWritten(1000);
    }

    const QByteArray FGreeting;
    std::unique_ptr<QThread> FThread;
    std::future<quint16> FPort;
    std::atomic<bool> FStop = false;
    std::atomic<bool> FConnected = false;
    QMutex FMutex;
    QStringList FCommands;
};

// A port on loopback that nothing listens on.
quint16 ClosedPort()
{
    // The server closes when it goes out of scope, so a connection to the returned port finds no
    // listener.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

} // namespace

TEST(EMailPop3, LogsInAndOutWithoutReadingTheMailbox)
{
    TPop3Responder server;
    TSendMailer mailer;
    mailer.ConnectPop(QStringLiteral("127.0.0.1"), server.Port(), User, Password, 10);
    const QStringList commands = server.Commands();
    EXPECT_TRUE(commands.contains(QStringLiteral("USER ") + User)) << commands.join(u'|').toStdString();
    EXPECT_TRUE(commands.contains(QStringLiteral("PASS ") + Password));
    ASSERT_FALSE(commands.isEmpty());
    EXPECT_EQ(commands.back(), QStringLiteral("QUIT"));
    // No recorded command may start with any verb that reads or deletes mail.
    for (const char *reading : {"LIST", "STAT", "RETR", "TOP", "UIDL", "DELE"})
        for (const QString &command : commands)
            EXPECT_FALSE(command.startsWith(QLatin1String(reading))) << command.toStdString();
}

TEST(EMailPop3, LogsInWithUserAndPasswordAlsoWhenTheGreetingOffersApop)
{
    // The last two greetings include an angle-bracketed timestamp, yet the exact command list must
    // still be USER, PASS, QUIT.
    for (const char *greeting :
         {"+OK ready", "+OK POP3 server ready <1896.697170952@dbc.mtview.ca.us>", "+OK <a.b@pop.example.jp>"}) {
        TPop3Responder server(greeting);
        TSendMailer mailer;
        mailer.ConnectPop(QStringLiteral("127.0.0.1"), server.Port(), User, Password, 0);
        const QStringList commands = server.Commands();
        EXPECT_EQ(commands, QStringList({QStringLiteral("USER ") + User, QStringLiteral("PASS ") + Password,
                                         QStringLiteral("QUIT")}))
            << greeting << ": " << commands.join(u'|').toStdString();
    }
}

TEST(EMailPop3, FailuresRaiseWithoutThePassword)
{
    {
        TPop3Responder server;
        TSendMailer mailer;
        try {
            // The responder answers this PASS with -ERR. In both this failure and the closed port
            // below, the error must have text but must not repeat the password.
            mailer.ConnectPop(QStringLiteral("127.0.0.1"), server.Port(), User, QStringLiteral("wrong-") + Password, 0);
            ADD_FAILURE() << "a refused login passed";
        } catch (const EPop3Error &e) {
            EXPECT_FALSE(e.Message().isEmpty());
            EXPECT_FALSE(e.Message().contains(Password)) << e.what();
        }
    }
    TSendMailer mailer;
    try {
        mailer.ConnectPop(QStringLiteral("127.0.0.1"), ClosedPort(), User, Password, 0);
        ADD_FAILURE() << "a closed port passed";
    } catch (const EPop3Error &e) {
        EXPECT_FALSE(e.Message().isEmpty());
        EXPECT_FALSE(e.Message().contains(Password)) << e.what();
    }
}

TEST(EMailPop3, RefusesTextsThatWouldChangeTheAddressOrTheProtocolLines)
{
    TPop3Responder server;
    const int port = server.Port();
    const QString badHost = QStringLiteral("POP3サーバーのホスト名が正しくありません: \"%1\"");
    const QString badPort = QStringLiteral("POP3サーバーのポート番号が正しくありません: %1");
    const QString lineBreak = QStringLiteral("POP3のユーザー名とパスワードには改行文字を使えません。");
    struct Case
    {
        QString host;
        int port;
        QString user;
        QString password;
        QString message;
    };
    // Each case must be refused before connecting: a host containing @ or /, an empty host, port 0
    // or above 65535, and a CR, LF or NUL in the user or password that would start a new protocol
    // line.
    const Case cases[] = {
        {QStringLiteral("evil@127.0.0.1"), port, User, Password, badHost.arg("evil@127.0.0.1")},
        {QStringLiteral("127.0.0.1/INBOX"), port, User, Password, badHost.arg("127.0.0.1/INBOX")},
        {QString(), port, User, Password, badHost.arg(QString())},
        {QStringLiteral("127.0.0.1"), 0, User, Password, badPort.arg(0)},
        {QStringLiteral("127.0.0.1"), 70000, User, Password, badPort.arg(70000)},
        {QStringLiteral("127.0.0.1"), port, QStringLiteral("shop\r\nDELE 1"), Password, lineBreak},
        {QStringLiteral("127.0.0.1"), port, User, Password + QStringLiteral("\nDELE 1"), lineBreak},
        {QStringLiteral("127.0.0.1"), port, User, Password + QChar(0), lineBreak},
    };
    TSendMailer mailer;
    for (const Case &c : cases) {
        try {
            mailer.ConnectPop(c.host, c.port, c.user, c.password, 0);
            ADD_FAILURE() << c.host.toStdString() << " " << c.user.toStdString();
        } catch (const EPop3Error &e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    // None of the refused cases may have reached the server.
    EXPECT_FALSE(server.Connected());
}

TEST(EMailPop3, SenderSettingsAreKeptAsGiven)
{
    TSendMailer mailer;
    // Every value given to SetSmtp and SetXMailer must read back unchanged.
    mailer.SetSmtp(QStringLiteral("smtp.example.jp"), 587, 1, QStringLiteral("shop"), Password, 2);
    mailer.SetXMailer(QStringLiteral("Velliqua"));
    EXPECT_EQ(mailer.Host(), QStringLiteral("smtp.example.jp"));
    EXPECT_EQ(mailer.Port(), 587);
    EXPECT_EQ(mailer.SmtpAuthType(), 1);
    EXPECT_EQ(mailer.SmtpSSLMethod(), 2);
    EXPECT_EQ(mailer.AuthUserID(), QStringLiteral("shop"));
    EXPECT_EQ(mailer.AuthPassword(), Password);
    EXPECT_EQ(mailer.XMailer(), QStringLiteral("Velliqua"));
}
