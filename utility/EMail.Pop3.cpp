#include "utility/EMail.h"

#include <QCoreApplication>
#include <QThread>
#include <QUrl>

#include <curl/curl.h>

#include <memory>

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

struct TCurlCleanup
{
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};
using TCurlHandle = std::unique_ptr<CURL, TCurlCleanup>;

int OnProgress(void *mailer, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded)
{
    static_cast<TSendMailer *>(mailer)->IdPOP3OnWork(0, static_cast<qint64>(downloaded + uploaded));
    return 0;
}

size_t DiscardBody(char *, size_t size, size_t count, void *)
{
    return size * count;
}

QString Pop3Url(const QString &Host, int Port)
{
    QUrl url;
    url.setScheme(Port == ImplicitTlsPort ? QStringLiteral("pop3s") : QStringLiteral("pop3"));
    url.setHost(Host, QUrl::StrictMode);
    url.setPort(Port);
    url.setPath(QStringLiteral("/"));
    // A host that is not a plain host name or address would change what the
    // address names (an "@" brings in a user, a "/" a mailbox).
    if (Host.isEmpty() || !url.isValid() || url.host().isEmpty())
        return {};
    return url.toString(QUrl::FullyEncoded);
}

void Check(CURLcode code, const char *errorBuffer)
{
    if (code == CURLE_OK)
        return;
    // The buffer names the server's refusal; credentials are never in it,
    // since they travel outside the address.
    const QString detail =
        errorBuffer[0] ? QString::fromUtf8(errorBuffer) : QString::fromUtf8(curl_easy_strerror(code));
    throw EPop3Error(QStringLiteral("POP3: ") + detail);
}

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
    const QString url = Pop3Url(Host, Port);
    if (url.isEmpty())
        throw EPop3Error(QStringLiteral("POP3サーバーのホスト名が正しくありません: \"%1\"").arg(Host));
    if (HasLineBreakOrNul(UserName) || HasLineBreakOrNul(Password))
        throw EPop3Error(QStringLiteral("POP3のユーザー名とパスワードには改行文字を使えません。"));

    TCurlHandle curl(curl_easy_init());
    if (!curl)
        throw EPop3Error(QStringLiteral("POP3の接続を準備できませんでした。"));
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray urlBytes = url.toUtf8();
    const QByteArray user = UserName.toUtf8();
    const QByteArray password = Password.toUtf8();
    CURL *c = curl.get();
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "pop3,pop3s");
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, ConnectTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, TransferTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Log in and send NOOP only: the mailbox is not listed or read.
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "NOOP");
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, DiscardBody);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);

    Check(curl_easy_perform(c), errorBuffer);

    // The session stays open (logged in) until the handle is cleaned up,
    // which sends QUIT.
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        QCoreApplication::processEvents();
    if (WaitMiniSecond > 0)
        QThread::msleep(static_cast<unsigned long>(WaitMiniSecond));
}

void TSendMailer::IdPOP3OnWork(int, qint64)
{
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        QCoreApplication::processEvents();
}

} // namespace EMail
