#pragma once

#include "platform/Exceptions.h"
#include "platform/RawByteString.h"
#include "utility/net/RequestTimeLimit.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>

class TProxyServerConfig;
class ISystemProxyResolver;

// A reply outside the 2xx range (redirects included). The message is the
// reply's status line, e.g. "HTTP/1.1 404 Not Found".
class EHttpProtocolException : public Exception
{
public:
    EHttpProtocolException(const QString &statusLine, int statusCode, QByteArray body)
        : Exception(statusLine), FStatusCode(statusCode), FBody(std::move(body))
    {}
    int StatusCode() const { return FStatusCode; }
    const QByteArray &Body() const { return FBody; }

private:
    int FStatusCode;
    QByteArray FBody;
};

// How a download may be steered from outside: a cancel test read while the
// transfer runs, and the system proxy lookup to use (Qt's when none is given).
struct TDownloadControl
{
    // However slowly a server sends, one attempt ends after this long and
    // fails with a message that names the limit. The FTP session shares it.
    static constexpr std::chrono::minutes DefaultTimeLimit = Net::DefaultRequestTimeLimit;
    // The limit a run uses (Net::ConfiguredRequestTimeLimit).
    static std::chrono::milliseconds ConfiguredTimeLimit() { return Net::ConfiguredRequestTimeLimit(); }

    std::function<bool()> IsCancelled;
    const ISystemProxyResolver *ProxyResolver = nullptr;
    std::chrono::milliseconds TimeLimit = DefaultTimeLimit;
};

// Fetches marketplace pages for the download thread: HTTP GET, directly or
// through the project's proxy, up to three attempts, the body decoded by the
// character set it declares. Blocking; call it on a worker thread.
class TReviewPageDownloader final
{
public:
    TReviewPageDownloader() = delete;

    // Bodies above this size fail the attempt.
    static constexpr qsizetype MaxBodySize = 32 * 1024 * 1024;
    static constexpr int MaxAttempts = 3;

    // The decoded page; "" for an empty body. After the third failed attempt
    // its error is thrown (EHttpProtocolException for a status, Exception with
    // the transfer's message otherwise). A failed system proxy lookup throws
    // THttpUtility::EHttpUtilityGetProxyException before any attempt, and so
    // does a proxy port outside 1-65535 (EArgumentException); a cancel seen by
    // control throws EAbort at once. An attempt still running after control's
    // time limit fails like any other failed attempt.
    static QString Download(const QString &url, const TProxyServerConfig *proxy, const TDownloadControl &control = {});
    // Download of an address that may be relative to base: only addresses
    // beginning with "http://" or "https://" are taken as they are.
    static QString DownloadRelative(const QString &base, const QString &url, const TProxyServerConfig *proxy,
                                    const TDownloadControl &control = {});
    // The absolute address DownloadRelative fetches.
    static QString ResolveRelative(const QString &base, const QString &url);
    // The address as the server receives it: without its fragment ("#..."),
    // which never leaves the client. Addresses that differ only there are
    // one page.
    static QString RequestAddress(const QString &url);

    // 20932 when the page's head holds "charset=EUC-JP", else 65001 for
    // "charset=UTF-8", else 65535 (bytes compared exactly). The head is what
    // comes before the first "<body" or "</head>" (any case), or the first
    // 1,024 bytes of a page that has neither: text in the body, where
    // reviews stand, never declares anything.
    static unsigned short DetectCodePage(const RawByteString &body);
    // The code page a reply is decoded by: DetectCodePage's answer when it
    // finds one of its names; otherwise the charset a <meta> tag of the head
    // declares (either form, any case), then the one of the Content-Type
    // header, each taken only when the code-page tables know it and it can
    // be decoded; otherwise what the bytes of the whole body look like.
    // 65535 (a byte per character) when nothing tells.
    static unsigned short ChooseCodePage(const QByteArray &body, const QByteArray &contentType);
    // The body decoded by ChooseCodePage's answer.
    static QString Decode(const QByteArray &body, const QByteArray &contentType = {});

    // Addresses from a shop number, which must be digits only; anything else
    // (the empty text included) throws EArgumentException.
    static QString GetShopReviewUrl(const QString &shopNumber);
    static QString GetShopSearchUrl(const QString &shopNumber);

    // "http://" and the review host, without a trailing "/".
    static QString ReviewRootUrl();
};
