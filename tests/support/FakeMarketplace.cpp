/*
 * Serves canned HTTP replies from a loopback port for tests. TFakeReply factories describe a
 * reply, including faulty kinds that stall, reset, truncate or trickle the body. TServer runs a
 * QTcpServer on its own thread, buffers each connection until the blank line that ends the head,
 * records the parsed request and answers it. A reply comes first from the path's script queue,
 * then from SetPage, then from a file under PagesDir; otherwise the answer is 404. Pages, Scripts,
 * Requests, Port and Started are shared with the test's thread under Mutex, and RequestArrived
 * serves both the startup handshake and WaitForRequests.
 */
#include "support/FakeMarketplace.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>

#include <sys/socket.h>

namespace TestSupport {

TFakeReply TFakeReply::Page(const QByteArray &body, const QByteArray &contentType)
{
    TFakeReply reply;
    reply.Headers.append(qMakePair(QByteArray("Content-Type"), contentType));
    reply.Body = body;
    return reply;
}

TFakeReply TFakeReply::Error(int status, const QByteArray &reason, const QByteArray &body)
{
    TFakeReply reply;
    reply.Status = status;
    reply.Reason = reason;
    reply.Headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html")));
    reply.Body = body;
    return reply;
}

TFakeReply TFakeReply::Redirect(int status, const QByteArray &location)
{
    // 301 gets "Moved Permanently" and any other status "Found". Building on Error also gives the
    // reply a text/html Content-Type.
    TFakeReply reply = Error(status, status == 301 ? "Moved Permanently" : "Found");
    reply.Headers.append(qMakePair(QByteArray("Location"), location));
    return reply;
}

TFakeReply TFakeReply::Stall()
{
    TFakeReply reply;
    reply.Kind = TKind::Stall;
    return reply;
}

TFakeReply TFakeReply::Reset()
{
    TFakeReply reply;
    reply.Kind = TKind::Reset;
    return reply;
}

TFakeReply TFakeReply::Truncated(const QByteArray &body)
{
    TFakeReply reply = Page(body);
    reply.Kind = TKind::Truncated;
    return reply;
}

TFakeReply TFakeReply::Trickle(const QByteArray &body, int intervalMs)
{
    TFakeReply reply = Page(body);
    reply.Kind = TKind::Trickle;
    reply.TrickleIntervalMs = intervalMs;
    return reply;
}

QByteArray TRecordedRequest::Header(const QByteArray &name) const
{
    // The first header whose name matches without regard to case wins; an absent header gives an
    // empty array.
    for (const auto &[key, value] : Headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

namespace {

// The path and query of a request target in origin or absolute form.
QByteArray PathOfTarget(const QByteArray &target, bool &absolute)
{
    absolute = target.startsWith("http://") || target.startsWith("https://");
    if (!absolute)
        return target;
    const qsizetype slash = target.indexOf('/', target.indexOf("://") + 3);
    return slash < 0 ? QByteArray("/") : target.mid(slash);
}

bool ParseRequest(const QByteArray &head, TRecordedRequest &request)
{
    // Lines are split at LF, and trimming then drops each CR. The request line needs exactly three
    // space-separated parts. Header lines without a colon, or starting with one, are skipped.
    const QList<QByteArray> lines = head.split('\n');
    if (lines.isEmpty())
        return false;
    request.RequestLine = lines[0].trimmed();
    const QList<QByteArray> parts = request.RequestLine.split(' ');
    if (parts.size() != 3)
        return false;
    request.Method = parts[0];
    request.Target = parts[1];
    request.Path = PathOfTarget(request.Target, request.AbsoluteForm);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.Headers.append(qMakePair(line.left(colon).trimmed(), line.mid(colon + 1).trimmed()));
    }
    return true;
}

QByteArray StatusHead(const TFakeReply &reply, qsizetype contentLength)
{
    // Content-Length is added only when the reply's headers lack one. Every reply closes the
    // connection, so a client reads up to the advertised length or until close.
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.Status) + ' ' + reply.Reason + "\r\n";
    bool hasLength = false;
    for (const auto &[key, value] : reply.Headers) {
        head += key + ": " + value + "\r\n";
        hasLength = hasLength || key.compare("Content-Length", Qt::CaseInsensitive) == 0;
    }
    if (!hasLength)
        head += "Content-Length: " + QByteArray::number(contentLength) + "\r\n";
    head += "Connection: close\r\n\r\n";
    return head;
}

// The body one byte per tick; the timer goes with the socket when the client
// hangs up.
void SendByteByByte(QTcpSocket *socket, const QByteArray &body, int intervalMs)
{
    // The timer's parent is the socket, so it goes with it. For a 3-byte body at 100 ms, the ticks
    // at 100, 200 and 300 ms send one byte each, and the tick at 400 ms stops the timer and
    // disconnects.
    auto *timer = new QTimer(socket);
    QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, body, sent = qsizetype(0)]() mutable {
        if (sent >= body.size()) {
            timer->stop();
            socket->disconnectFromHost();
            return;
        }
        socket->write(body.mid(sent++, 1));
    });
    timer->start(intervalMs);
}

} // namespace

class TFakeMarketplace::TServer
{
public:
    // Guards every field below that both threads touch, Port and Started included.
    mutable QMutex Mutex;
    // Woken by each recorded request, and once when startup finishes.
    mutable QWaitCondition RequestArrived;
    QString PagesDir;
    // Keys are request paths including any query.
    QHash<QByteArray, QPair<QByteArray, QByteArray>> Pages; // path -> body, content type
    // Each path's replies are consumed one per request, in order.
    QHash<QByteArray, QList<TFakeReply>> Scripts;
    QList<TRecordedRequest> Requests;

    // Runs the listener and its sockets; they are made and destroyed on it.
    class TServerThread final : public QThread
    {
    public:
        TServer *Owner = nullptr;
        quint16 RequestedPort = 0;

        void run() override
        {
            // The listener lives on this thread's stack, so it and its accepted sockets are
            // created, served and destroyed on this thread.
            QTcpServer listener;
            QObject::connect(&listener, &QTcpServer::newConnection, &listener,
                             [this, &listener] { Owner->Accept(listener); });
            const bool ok = listener.listen(QHostAddress::LocalHost, RequestedPort);
            {
                QMutexLocker lock(&Owner->Mutex);
                // Port stays 0 when listen fails, and Started lets the constructor return either
                // way.
                Owner->Port = ok ? listener.serverPort() : 0;
                Owner->Started = true;
                Owner->RequestArrived.wakeAll();
            }
            // Without a listener there is nothing to serve, so the thread ends at once.
            if (ok)
                exec();
        }
    };

    TServerThread Thread;
    quint16 Port = 0;
    bool Started = false;

    TServer(const QString &pagesDir, quint16 port) : PagesDir(pagesDir)
    {
        Thread.Owner = this;
        Thread.RequestedPort = port;
        Thread.setObjectName(QStringLiteral("fake-marketplace"));
        Thread.start();
        QMutexLocker lock(&Mutex);
        // The constructor blocks until run has tried to listen, so Port is settled when it
        // returns. The loop also covers spurious wakeups.
        while (!Started)
            RequestArrived.wait(&Mutex);
    }

    ~TServer()
    {
        // Ending the event loop lets run return and destroy the listener on its own thread before
        // the members go.
        Thread.quit();
        Thread.wait();
    }

    void Accept(QTcpServer &listener)
    {
        // Drains every pending connection, since one signal may stand for several.
        while (QTcpSocket *socket = listener.nextPendingConnection()) {
            struct TIncoming
            {
                QByteArray Bytes;
                bool Done = false;
            };
            // Shared by this socket's readyRead calls; Done keeps each connection to a single
            // answer.
            auto buffer = std::make_shared<TIncoming>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                const QByteArray bytes = socket->readAll();
                if (buffer->Done)
                    return; // answered or stalled: later bytes are ignored
                buffer->Bytes.append(bytes);
                // Only the head up to the blank line is used, and any request body is ignored.
                const qsizetype end = buffer->Bytes.indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                buffer->Done = true;
                Answer(socket, buffer->Bytes.left(end));
            });
            // Deleting the socket on disconnect also disposes of a trickle timer parented to it.
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void Answer(QTcpSocket *socket, const QByteArray &head)
    {
        TRecordedRequest request;
        // A malformed request line gets a 400 and is not recorded.
        if (!ParseRequest(head, request)) {
            socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        const TFakeReply reply = NextReply(request);
        switch (reply.Kind) {
        // Nothing is sent and the connection stays open, so the client has to time out on its own.
        case TFakeReply::TKind::Stall:
            return;
        case TFakeReply::TKind::Reset: {
            // Linger on with a zero timeout makes the close send a reset instead of an orderly
            // shutdown.
            const linger hard{1, 0};
            ::setsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            socket->abort();
            return;
        }
        case TFakeReply::TKind::Truncated:
            // The head announces the full length, but only the first half follows before the
            // close: 10 of 20 bytes, for example.
            socket->write(StatusHead(reply, reply.Body.size()) + reply.Body.left(reply.Body.size() / 2));
            socket->disconnectFromHost();
            return;
        case TFakeReply::TKind::Trickle:
            socket->write(StatusHead(reply, reply.Body.size()));
            SendByteByByte(socket, reply.Body, reply.TrickleIntervalMs);
            return;
        case TFakeReply::TKind::Normal:
            // HEAD gets the same head, Content-Length included, without the body.
            socket->write(StatusHead(reply, reply.Body.size()) +
                          (request.Method == "HEAD" ? QByteArray() : reply.Body));
            socket->disconnectFromHost();
            return;
        }
    }

    // Records the request and picks its reply: the script first, then the page.
    TFakeReply NextReply(const TRecordedRequest &request)
    {
        QMutexLocker lock(&Mutex);
        // Every parsed request is recorded and its waiters woken before a reply is chosen,
        // including requests that get 405.
        Requests.append(request);
        RequestArrived.wakeAll();
        if (request.Method != "GET" && request.Method != "HEAD")
            return TFakeReply::Error(405, "Method Not Allowed");
        auto script = Scripts.find(request.Path);
        // An emptied queue falls through to the page lookup.
        if (script != Scripts.end() && !script->isEmpty())
            return script->takeFirst();
        const auto page = Pages.constFind(request.Path);
        if (page != Pages.constEnd())
            return TFakeReply::Page(page->first, page->second);
        QByteArray body;
        if (ReadPageFile(request.Path, body))
            return TFakeReply::Page(body);
        return TFakeReply::Error(404, "Not Found", "<html><body>Not Found</body></html>");
    }

    bool ReadPageFile(const QByteArray &target, QByteArray &body) const
    {
        if (PagesDir.isEmpty())
            return false;
        // The query is dropped for the file lookup, so "/shop/?q=1" becomes "/shop/index.html".
        QByteArray path = target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
        // Requiring a leading "/" and refusing any ".." segment keeps the lookup inside PagesDir.
        if (!path.startsWith('/') || path.split('/').contains(".."))
            return false;
        if (path.endsWith('/'))
            path += "index.html";
        QFile file(PagesDir + QString::fromUtf8(path));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        body = file.readAll();
        return true;
    }
};

TFakeMarketplace::TFakeMarketplace(const QString &pagesDir, quint16 port)
    : FServer(std::make_unique<TServer>(pagesDir, port))
{}

TFakeMarketplace::~TFakeMarketplace() = default;

bool TFakeMarketplace::IsListening() const
{
    // A failed listen leaves Port at 0.
    return FServer->Port != 0;
}

quint16 TFakeMarketplace::Port() const
{
    return FServer->Port;
}

QString TFakeMarketplace::BaseUrl() const
{
    // Uses the loopback address the listener binds.
    return QStringLiteral("http://127.0.0.1:%1").arg(FServer->Port);
}

void TFakeMarketplace::SetPage(const QByteArray &path, const QByteArray &body, const QByteArray &contentType)
{
    QMutexLocker lock(&FServer->Mutex);
    // A later call for the same path replaces the earlier page.
    FServer->Pages.insert(path, {body, contentType});
}

void TFakeMarketplace::Script(const QByteArray &path, const QList<TFakeReply> &replies)
{
    QMutexLocker lock(&FServer->Mutex);
    // Appends to any replies still queued for the path.
    FServer->Scripts[path].append(replies);
}

QList<TRecordedRequest> TFakeMarketplace::Requests() const
{
    QMutexLocker lock(&FServer->Mutex);
    // Returns a copy taken under the lock.
    return FServer->Requests;
}

int TFakeMarketplace::CountRequests(const QByteArray &path) const
{
    QMutexLocker lock(&FServer->Mutex);
    int count = 0;
    for (const TRecordedRequest &request : FServer->Requests)
        count += request.Path == path ? 1 : 0;
    return count;
}

bool TFakeMarketplace::WaitForRequests(int count, int timeoutMs) const
{
    // One deadline covers all waits, so repeated wakeups cannot stretch the timeout. The count is
    // of all requests, whatever their path.
    QDeadlineTimer deadline(timeoutMs);
    QMutexLocker lock(&FServer->Mutex);
    while (FServer->Requests.size() < count)
        if (!FServer->RequestArrived.wait(&FServer->Mutex, deadline))
            return FServer->Requests.size() >= count;
    return true;
}

} // namespace TestSupport
