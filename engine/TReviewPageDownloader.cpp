#include "engine/TReviewPageDownloader.h"

#include "engine/MarketplaceHosts.h"
#include "engine/THttpUtility.h"
#include "engine/TProxyServerConfig.h"
#include "utility/charset/MECSUtils.h"
#include "utility/net/CurlHandle.h"
#include "utility/text/Utility.Common.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <limits>

namespace {

// A silent server must not hold a run for ever: give up on a connection that
// does not open, and on a transfer that stalls for a minute.
constexpr long ConnectTimeoutSeconds = 30;
constexpr long LowSpeedBytesPerSecond = 1;
constexpr long LowSpeedSeconds = 60;

const char *const UserAgent = "Mozilla/3.0 (compatible; Indy Library)";

// What one attempt collects.
struct TTransfer
{
    QByteArray Body;
    QByteArray StatusLine;
    bool TooLarge = false;
    const std::function<bool()> *IsCancelled = nullptr;
    std::chrono::milliseconds TimeLimit{};
    std::chrono::steady_clock::time_point Started;
    bool TimedOut = false;
};

size_t WriteBody(char *data, size_t size, size_t count, void *user)
{
    auto *transfer = static_cast<TTransfer *>(user);
    const size_t n = size * count;
    if (transfer->Body.size() + static_cast<qsizetype>(n) > TReviewPageDownloader::MaxBodySize) {
        transfer->TooLarge = true;
        return 0; // makes libcurl fail the transfer
    }
    transfer->Body.append(data, static_cast<qsizetype>(n));
    return n;
}

size_t ReadHeader(char *data, size_t size, size_t count, void *user)
{
    auto *transfer = static_cast<TTransfer *>(user);
    const size_t n = size * count;
    const QByteArray line(data, static_cast<qsizetype>(n));
    // Every reply (a proxy's or an interim one included) starts with its own
    // status line; the last one is the reply that counts.
    if (line.startsWith("HTTP/"))
        transfer->StatusLine = line.trimmed();
    return n;
}

// The low-speed limit alone lets a server that sends a byte now and then hold
// the run for ever; this bounds the whole of one attempt. Checked from the
// progress report (called at least once a second), so the failure can be told
// from libcurl's own time-outs.
bool ReachedTimeLimit(TTransfer &transfer)
{
    transfer.TimedOut = std::chrono::steady_clock::now() - transfer.Started >= transfer.TimeLimit;
    return transfer.TimedOut;
}

int ReportProgress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto *transfer = static_cast<TTransfer *>(user);
    if (transfer->IsCancelled && *transfer->IsCancelled && (*transfer->IsCancelled)())
        return 1;
    return ReachedTimeLimit(*transfer) ? 1 : 0;
}

bool IsCancelled(const TDownloadControl &control)
{
    return control.IsCancelled && control.IsCancelled();
}

[[noreturn]] void ThrowCancelled()
{
    throw EAbort(QStringLiteral(u"ダウンロードを中止しました。"));
}

[[noreturn]] void ThrowTimeLimitReached(std::chrono::milliseconds limit)
{
    throw Exception(QStringLiteral(u"ページの取得が制限時間（%1 秒）内に終わらなかったため、中止しました。")
                        .arg(std::chrono::ceil<std::chrono::seconds>(limit).count()));
}

// libcurl wants the address as bytes that are valid in a request line.
QByteArray EncodeUrl(const QString &url)
{
    QByteArray encoded;
    for (const char c : url.toUtf8()) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F)
            encoded += '%' + QByteArray::number(byte, 16).toUpper().rightJustified(2, '0');
        else
            encoded += c;
    }
    return encoded;
}

bool StartsWithScheme(const QString &url)
{
    return url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

void CheckShopNumber(const QString &shopNumber)
{
    bool digitsOnly = !shopNumber.isEmpty();
    for (const QChar c : shopNumber)
        digitsOnly = digitsOnly && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!digitsOnly)
        throw EArgumentException(QStringLiteral(u"ショップ番号が不正です。半角数字で指定してください。"));
}

// One client for all attempts of a call, set up once.
TCurlHandle MakeClient(const QByteArray &url, const QByteArray &proxyHost, int proxyPort, curl_slist *headers,
                       TTransfer &transfer, char *errorBuffer)
{
    TCurlHandle curl(curl_easy_init());
    if (!curl)
        throw Exception(QStringLiteral("curl_easy_init failed"));
    CURL *c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(c, CURLOPT_USERAGENT, UserAgent);
    // Set always, so that http_proxy and no_proxy in the environment never
    // change what the project says: "" means a direct connection.
    curl_easy_setopt(c, CURLOPT_PROXY, proxyHost.constData());
    if (!proxyHost.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
        curl_easy_setopt(c, CURLOPT_PROXYPORT, static_cast<long>(proxyPort));
        curl_easy_setopt(c, CURLOPT_NOPROXY, "");
    }
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, ConnectTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, LowSpeedBytesPerSecond);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, LowSpeedSeconds);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &ReadHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &ReportProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    return curl;
}

// The reply's Content-Type, which may name the charset the body leaves out.
QByteArray ContentType(CURL *curl)
{
    char *type = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
    return type ? QByteArray(type) : QByteArray();
}

// One attempt: the decoded page, or an exception with the attempt's error.
QString Attempt(CURL *curl, TTransfer &transfer, char *errorBuffer)
{
    transfer.Body.clear();
    transfer.StatusLine.clear();
    transfer.TooLarge = false;
    errorBuffer[0] = '\0';
    transfer.Started = std::chrono::steady_clock::now();
    transfer.TimedOut = false;
    const CURLcode result = curl_easy_perform(curl);
    if (result == CURLE_ABORTED_BY_CALLBACK && transfer.TimedOut)
        ThrowTimeLimitReached(transfer.TimeLimit);
    if (result == CURLE_ABORTED_BY_CALLBACK)
        ThrowCancelled();
    if (transfer.TooLarge)
        throw Exception(QStringLiteral(u"ページが大きすぎます（%1 MiB を超えています）。")
                            .arg(TReviewPageDownloader::MaxBodySize / (1024 * 1024)));
    if (result != CURLE_OK)
        throw Exception(QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(result)));
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) {
        const QString statusLine = transfer.StatusLine.isEmpty() ? QStringLiteral("HTTP %1").arg(status)
                                                                 : QString::fromLatin1(transfer.StatusLine);
        throw EHttpProtocolException(statusLine, static_cast<int>(status), transfer.Body);
    }
    return TReviewPageDownloader::Decode(transfer.Body, ContentType(curl));
}

} // namespace

QString TReviewPageDownloader::Download(const QString &url, const TProxyServerConfig *proxy,
                                        const TDownloadControl &control)
{
    QString proxyHost;
    int proxyPort = 0;
    if (proxy && proxy->Use) {
        QString host;
        int port = 0;
        const bool found = control.ProxyResolver ? proxy->GetProxy(url, host, port, *control.ProxyResolver)
                                                 : proxy->GetProxy(url, host, port);
        if (found) {
            proxyHost = host;
            proxyPort = port;
        }
    }
    // libcurl would quietly take its default port for 0 or one out of range.
    if (!proxyHost.isEmpty() && (proxyPort < 1 || proxyPort > 65535))
        throw EArgumentException(QStringLiteral(u"プロキシサーバーのポート番号が不正です。"));

    TTransfer transfer;
    transfer.IsCancelled = &control.IsCancelled;
    transfer.TimeLimit = control.TimeLimit;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    TCurlList headers;
    for (const char *header :
         {"Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8", "Accept-Encoding: identity"}) {
        curl_slist *list = curl_slist_append(headers.get(), header);
        if (!list)
            throw Exception(QStringLiteral("curl_slist_append failed"));
        headers.release();
        headers.reset(list);
    }
    const auto curl = MakeClient(EncodeUrl(url), proxyHost.toUtf8(), proxyPort, headers.get(), transfer, errorBuffer);

    for (int attempt = 1;; ++attempt) {
        if (IsCancelled(control))
            ThrowCancelled();
        try {
            return Attempt(curl.get(), transfer, errorBuffer);
        } catch (const EAbort &) {
            throw;
        } catch (const Exception &) {
            if (attempt >= MaxAttempts)
                throw;
        }
    }
}

QString TReviewPageDownloader::ResolveRelative(const QString &base, const QString &url)
{
    if (StartsWithScheme(url))
        return url;
    QString joined = base;
    if (joined.endsWith(QLatin1Char('/')))
        joined.chop(1);
    if (!url.startsWith(QLatin1Char('/')))
        joined += QLatin1Char('/');
    return joined + url;
}

QString TReviewPageDownloader::RequestAddress(const QString &url)
{
    const qsizetype fragment = url.indexOf(QLatin1Char('#'));
    return fragment < 0 ? url : url.first(fragment);
}

QString TReviewPageDownloader::DownloadRelative(const QString &base, const QString &url,
                                                const TProxyServerConfig *proxy, const TDownloadControl &control)
{
    return Download(ResolveRelative(base, url), proxy, control);
}

namespace {

bool IsCharsetNameByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == ':';
}

bool IsBlankByte(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// The name after the first "charset=" of a lower-cased text (blanks around
// "=" and a quote before the name allowed); empty when there is none.
QByteArray CharsetParameter(QByteArrayView text)
{
    constexpr QByteArrayView key("charset");
    for (qsizetype from = text.indexOf(key); from >= 0; from = text.indexOf(key, from + key.size())) {
        qsizetype i = from + key.size();
        while (i < text.size() && IsBlankByte(text[i]))
            ++i;
        if (i >= text.size() || text[i] != '=')
            continue;
        ++i;
        while (i < text.size() && IsBlankByte(text[i]))
            ++i;
        if (i < text.size() && (text[i] == '"' || text[i] == '\''))
            ++i;
        const qsizetype start = i;
        while (i < text.size() && IsCharsetNameByte(text[i]))
            ++i;
        if (i > start)
            return text.sliced(start, i - start).toByteArray();
    }
    return {};
}

bool IsDecodable(unsigned short codePage)
{
    if (codePage == 0 || codePage == 65535)
        return false;
    if (codePage == 65001 || codePage == 1200 || codePage == 1201)
        return true;
    QString probe;
    return ConvertMultiByteToUnicode(codePage, RawByteString(), probe);
}

// The code page of a lower-cased charset name, through the library's tables;
// 65535 for a name they do not know or a code page that cannot be decoded.
unsigned short CodePageOfName(const QByteArray &name)
{
    if (name.isEmpty())
        return 65535;
    unsigned short codePage = Utility::Common::TCodePage::GetInstance()->GetCodePage(QString::fromLatin1(name));
    // "cp932" and its like name the code page by its number.
    if (codePage == 65535 && name.startsWith("cp")) {
        bool ok = false;
        const unsigned number = name.mid(2).toUInt(&ok);
        if (ok && number < 65535)
            codePage = static_cast<unsigned short>(number);
    }
    // One EUC-JP, decoded with its JIS X 0208 mapping fix.
    if (codePage == 51932)
        codePage = 20932;
    return IsDecodable(codePage) ? codePage : 65535;
}

// The code page the first usable charset of a <meta> tag names (both the
// charset attribute and the http-equiv content form); 65535 for none.
unsigned short MetaCodePage(const QByteArray &lowerBody)
{
    for (qsizetype from = lowerBody.indexOf("<meta"); from >= 0; from = lowerBody.indexOf("<meta", from)) {
        const qsizetype end = lowerBody.indexOf('>', from);
        if (end < 0)
            break;
        const unsigned short codePage =
            CodePageOfName(CharsetParameter(QByteArrayView(lowerBody).sliced(from, end - from)));
        // Bytes that spell out their charset in ASCII cannot be UTF-16; HTML
        // reads such a declaration as UTF-8.
        if (codePage == 1200 || codePage == 1201)
            return 65001;
        if (codePage != 65535)
            return codePage;
        from = end;
    }
    return 65535;
}

// Whether text begins with the tag name key (lower case) in any case, the
// name ending there ("<body>" and "<body class=x>", not "<bodyx").
bool StartsWithTagName(QByteArrayView text, QByteArrayView key)
{
    if (text.size() < key.size() || text.first(key.size()).compare(key, Qt::CaseInsensitive) != 0)
        return false;
    if (text.size() == key.size())
        return true;
    const char next = text[key.size()];
    return next == '>' || next == '/' || IsBlankByte(next);
}

// The part of a page where it declares its own charset: what comes before
// its body (the first "<body" or "</head>"), or its first 1,024 bytes when
// it marks neither. Reviews stand in the body, so nothing a reviewer writes
// can choose how the page is read.
QByteArrayView DeclaringPart(QByteArrayView body)
{
    constexpr qsizetype UnmarkedHeadSize = 1024;
    for (qsizetype at = body.indexOf('<'); at >= 0; at = body.indexOf('<', at + 1)) {
        const QByteArrayView rest = body.sliced(at);
        if (StartsWithTagName(rest, "<body") || StartsWithTagName(rest, "</head"))
            return body.first(at);
    }
    return body.first(std::min(body.size(), UnmarkedHeadSize));
}

// What the bytes look like; 65535 when that is not clear.
unsigned short DetectedCodePage(const QByteArray &body)
{
    const unsigned short codePage = Utility::Common::TStringUtils::CheckCharset(
        RawByteString(body), static_cast<int>(std::min<qsizetype>(body.size(), std::numeric_limits<int>::max())));
    return IsDecodable(codePage) ? codePage : 65535;
}

} // namespace

unsigned short TReviewPageDownloader::DetectCodePage(const RawByteString &body)
{
    const QByteArrayView head = DeclaringPart(body.bytes);
    if (head.contains("charset=EUC-JP"))
        return 20932;
    if (head.contains("charset=UTF-8"))
        return 65001;
    return 65535;
}

unsigned short TReviewPageDownloader::ChooseCodePage(const QByteArray &body, const QByteArray &contentType)
{
    if (const unsigned short exact = DetectCodePage(RawByteString(body)); exact != 65535)
        return exact;
    if (const unsigned short declared = MetaCodePage(DeclaringPart(body).toByteArray().toLower()); declared != 65535)
        return declared;
    if (const unsigned short header = CodePageOfName(CharsetParameter(contentType.toLower())); header != 65535)
        return header;
    return DetectedCodePage(body);
}

QString TReviewPageDownloader::Decode(const QByteArray &body, const QByteArray &contentType)
{
    const RawByteString raw(body);
    // The page's own "charset=UTF-8" has always been read as it stands, a
    // byte-order mark included.
    if (DetectCodePage(raw) == 65001)
        return UTF8ToUTF16(raw);
    return Utility::Common::TStringUtils::ToUnicode(raw, ChooseCodePage(body, contentType));
}

QString TReviewPageDownloader::GetShopReviewUrl(const QString &shopNumber)
{
    CheckShopNumber(shopNumber);
    return ReviewRootUrl() + QStringLiteral("/shop/4/%1_%1/1.0/").arg(shopNumber);
}

QString TReviewPageDownloader::GetShopSearchUrl(const QString &shopNumber)
{
    CheckShopNumber(shopNumber);
    return QStringLiteral("http://") + MarketplaceHosts::SearchHost +
           QStringLiteral("/search/inshop-mall/-/-/f.2-p.1-s.1-sf.0-sid.%1-st.A-v.2").arg(shopNumber);
}

QString TReviewPageDownloader::ReviewRootUrl()
{
    return QStringLiteral("http://") + MarketplaceHosts::ReviewHost;
}
