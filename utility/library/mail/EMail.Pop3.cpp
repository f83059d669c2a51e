#include "utility/library/mail/EMail.h"

#include "utility/net/CurlHandle.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QUrl>

#include <curl/curl.h>

#include <poll.h>

namespace EMail {

namespace {

constexpr long ConnectTimeoutSeconds = 30;
constexpr long TransferTimeoutSeconds = 60;
constexpr int ImplicitTlsPort = 995;

// CR, LF or NUL in a user name or password would end the protocol line early
// and let the rest be read as a command of its own.
bool HasLineBreakOrNul(const QString &S)
{
    return S.contains(u'\r') || S.contains(u'\n') || S.contains(QChar(0));
}

QString ConnectionUrl(const QString &Host, int Port)
{
    // libcurl connects (with TLS on the implicit-TLS port) and hands over the
    // connection; its own POP3 client would log in with APOP whenever the
    // greeting carries a timestamp, and the login here is by user name and
    // password. The web schemes only name the kind of connection.
    QUrl url;
    url.setScheme(Port == ImplicitTlsPort ? QStringLiteral("https") : QStringLiteral("http"));
    url.setHost(Host, QUrl::StrictMode);
    url.setPort(Port);
    // A host that is not a plain host name or address would change what the
    // address names (an "@" brings in a user, a "/" a path).
    if (Host.isEmpty() || !url.isValid() || url.host().isEmpty())
        return {};
    return url.toString(QUrl::FullyEncoded);
}

void Check(CURLcode code, const char *errorBuffer)
{
    if (code == CURLE_OK)
        return;
    // The buffer names the connection's failure; credentials never reach it.
    const QString detail =
        errorBuffer[0] ? QString::fromUtf8(errorBuffer) : QString::fromUtf8(curl_easy_strerror(code));
    throw EPop3Error(QStringLiteral("POP3: ") + detail);
}

// One POP3 conversation over a connection libcurl has made.
class TPop3Conversation final
{
public:
    TPop3Conversation(CURL *Curl, TSendMailer &Mailer)
        : FCurl(Curl), FMailer(Mailer), FDeadline(TransferTimeoutSeconds * 1000)
    {}

    // Reads a reply; raises with the server's text unless it is "+OK".
    void ExpectOk()
    {
        const QByteArray reply = ReadLine();
        FMailer.IdPOP3OnWork(0, reply.size());
        if (!reply.startsWith("+OK"))
            throw EPop3Error(QStringLiteral("POP3: ") + QString::fromUtf8(reply).trimmed());
    }

    void Command(const QByteArray &Line)
    {
        Send(Line + "\r\n");
        ExpectOk();
    }

private:
    void Wait(bool reading)
    {
        curl_socket_t socket = CURL_SOCKET_BAD;
        curl_easy_getinfo(FCurl, CURLINFO_ACTIVESOCKET, &socket);
        pollfd fd{socket, static_cast<short>(reading ? POLLIN : POLLOUT), 0};
        if (socket == CURL_SOCKET_BAD || ::poll(&fd, 1, static_cast<int>(FDeadline.remainingTime())) <= 0)
            throw EPop3Error(QStringLiteral("POP3: ") +
                             QString::fromUtf8(curl_easy_strerror(CURLE_OPERATION_TIMEDOUT)));
    }

    void Send(const QByteArray &data)
    {
        for (qsizetype sent = 0; sent < data.size();) {
            size_t n = 0;
            const CURLcode code = curl_easy_send(FCurl, data.constData() + sent, data.size() - sent, &n);
            if (code == CURLE_AGAIN) {
                Wait(false);
                continue;
            }
            Check(code, "");
            sent += static_cast<qsizetype>(n);
        }
    }

    QByteArray ReadLine()
    {
        // A reply line has at most 512 bytes; a server that sends no line end
        // is not waited for without bound.
        constexpr qsizetype MaxLine = 4096;
        qsizetype end;
        while ((end = FBuffer.indexOf("\r\n")) < 0) {
            if (FBuffer.size() > MaxLine)
                throw EPop3Error(QStringLiteral("POP3: 応答が長すぎます。"));
            char chunk[1024];
            size_t n = 0;
            const CURLcode code = curl_easy_recv(FCurl, chunk, sizeof chunk, &n);
            if (code == CURLE_AGAIN) {
                Wait(true);
                continue;
            }
            Check(code, "");
            if (n == 0)
                throw EPop3Error(QStringLiteral("POP3: サーバーが接続を閉じました。"));
            FBuffer.append(chunk, static_cast<qsizetype>(n));
        }
        const QByteArray line = FBuffer.left(end);
        FBuffer.remove(0, end + 2);
        return line;
    }

    CURL *FCurl;
    TSendMailer &FMailer;
    QDeadlineTimer FDeadline;
    QByteArray FBuffer;
};

} // namespace

TSendMailer::TSendMailer() = default;
TSendMailer::~TSendMailer() = default;

void TSendMailer::SetSmtp(const QString &Host, int Port, int SmtpAuthType, const QString &UserID,
                          const QString &Password, int SmtpSSLMethod)
{
    FHost = Host;
    FPort = Port;
    FSmtpAuthType = SmtpAuthType;
    FAuthUserID = UserID;
    FAuthPassword = Password;
    FSmtpSSLMethod = SmtpSSLMethod;
}

void TSendMailer::SetXMailer(const QString &XMailer)
{
    FXMailer = XMailer;
}

void TSendMailer::ConnectPop(const QString &Host, int Port, const QString &UserName, const QString &Password,
                             int WaitMiniSecond)
{
    if (Port < 1 || Port > 65535)
        throw EPop3Error(QStringLiteral("POP3サーバーのポート番号が正しくありません: %1").arg(Port));
    const QString url = ConnectionUrl(Host, Port);
    if (url.isEmpty())
        throw EPop3Error(QStringLiteral("POP3サーバーのホスト名が正しくありません: \"%1\"").arg(Host));
    if (HasLineBreakOrNul(UserName) || HasLineBreakOrNul(Password))
        throw EPop3Error(QStringLiteral("POP3のユーザー名とパスワードには改行文字を使えません。"));

    TCurlHandle curl(curl_easy_init());
    if (!curl)
        throw EPop3Error(QStringLiteral("POP3の接続を準備できませんでした。"));
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray urlBytes = url.toUtf8();
    CURL *c = curl.get();
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_CONNECT_ONLY, 1L);
    // Straight to the server, and no web protocol offered in the handshake.
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_SSL_ENABLE_ALPN, 0L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, ConnectTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    Check(curl_easy_perform(c), errorBuffer);

    // Log in only: the mailbox is not listed or read.
    TPop3Conversation pop3(c, *this);
    pop3.ExpectOk();
    pop3.Command("USER " + UserName.toUtf8());
    pop3.Command("PASS " + Password.toUtf8());

    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        QCoreApplication::processEvents();
    if (WaitMiniSecond > 0)
        QThread::msleep(static_cast<unsigned long>(WaitMiniSecond));
    // The login has done its work; a failing farewell does not undo it.
    try {
        pop3.Command("QUIT");
    } catch (const EPop3Error &) {
    }
}

void TSendMailer::IdPOP3OnWork(int, qint64)
{
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        QCoreApplication::processEvents();
}

} // namespace EMail
