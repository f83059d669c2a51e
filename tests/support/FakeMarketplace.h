#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

namespace TestSupport {

// One scripted reply of the fake marketplace.
struct TFakeReply
{
    enum class TKind
    {
        Normal,    // status line, headers, body, then the connection closes
        Stall,     // reads the request and never answers
        Reset,     // reads the request and resets the connection
        Truncated, // announces the full body length, sends part of it and closes
        Trickle,   // sends the head at once, then the body one byte per interval
    };

    TKind Kind = TKind::Normal;
    int Status = 200;
    QByteArray Reason = "OK";
    QList<QPair<QByteArray, QByteArray>> Headers; // Content-Length is added unless given
    QByteArray Body;
    int TrickleIntervalMs = 0;

    static TFakeReply Page(const QByteArray &body, const QByteArray &contentType = "text/html");
    static TFakeReply Error(int status, const QByteArray &reason, const QByteArray &body = {});
    static TFakeReply Redirect(int status, const QByteArray &location);
    static TFakeReply Stall();
    static TFakeReply Reset();
    // Sends the first half of the body while announcing all of it.
    static TFakeReply Truncated(const QByteArray &body);
    // A server that keeps a transfer alive without ever finishing it in time.
    static TFakeReply Trickle(const QByteArray &body, int intervalMs);
};

// One request as the server received it.
struct TRecordedRequest
{
    QByteArray RequestLine; // e.g. "GET http://review.rakuten.co.jp/shop/ HTTP/1.1"
    QByteArray Method;
    QByteArray Target; // as written: origin form or absolute form
    QByteArray Path;   // path and query, whichever form the target had
    bool AbsoluteForm = false;
    QList<QPair<QByteArray, QByteArray>> Headers;

    // The first header of that name (case-insensitive), empty when absent.
    QByteArray Header(const QByteArray &name) const;
};

// An HTTP/1.1 server on 127.0.0.1 that stands in for the marketplace's review
// and search hosts. Requests are told apart by path (with query) only, so the
// same server answers for every host name; absolute-form requests are
// accepted, which lets a proxy setting that points here route the real host
// names to it. It serves on a thread of its own, so a test may block or run
// an event loop meanwhile; it stops when destroyed.
class TFakeMarketplace final
{
public:
    // pagesDir: a folder whose files are served by path (a path ending in "/"
    // serves "index.html" there); empty for pages set by SetPage only.
    explicit TFakeMarketplace(const QString &pagesDir = {}, quint16 port = 0);
    ~TFakeMarketplace();
    TFakeMarketplace(const TFakeMarketplace &) = delete;
    TFakeMarketplace &operator=(const TFakeMarketplace &) = delete;

    bool IsListening() const;
    quint16 Port() const;
    // "http://127.0.0.1:<port>"
    QString BaseUrl() const;

    // A page served with status 200 on every request of that path.
    void SetPage(const QByteArray &path, const QByteArray &body, const QByteArray &contentType = "text/html");
    // Replies used one per request of that path, in order, before the page set
    // for it (or the 404 when there is none) takes over.
    void Script(const QByteArray &path, const QList<TFakeReply> &replies);

    QList<TRecordedRequest> Requests() const;
    int CountRequests(const QByteArray &path) const;
    // Waits until at least count requests have arrived; false after timeoutMs.
    bool WaitForRequests(int count, int timeoutMs) const;

private:
    class TServer;
    std::unique_ptr<TServer> FServer;
};

} // namespace TestSupport
