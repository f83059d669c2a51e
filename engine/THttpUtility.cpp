/*
 * Finds the system proxy for an address and splits it into host and port, dropping it when the
 * address's host matches a bypass entry. GetProxy asks an ISystemProxyResolver (Qt's system lookup
 * unless a test passes another) for a "host:port" text and a bypass list. IsBypassed takes the
 * host with HostOf, splits the list with SplitBypassList and turns each entry into a regular
 * expression in which "." is literal and "*" matches any run. Failed lookups are reported by
 * EHttpUtilityGetProxyException, whose text comes from MessageFor.
 */
#include "engine/THttpUtility.h"

#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <system_error>

namespace {

// Splits a bypass list the way delimited string-list text is read: entries end
// at ";" or at a blank or control character, a double quote encloses an entry
// (a doubled quote stands for one), and a ";" at the very end adds an empty entry.
QStringList SplitBypassList(const QString &text)
{
    QStringList entries;
    const qsizetype n = text.size();
    // Characters 1 to 32 count as blank, and the bounds check lets every skip loop stop at the end
    // of the text; NUL is not blank.
    auto isBlank = [&](qsizetype i) { return i < n && text[i].unicode() >= 1 && text[i].unicode() <= 32; };
    qsizetype p = 0;
    while (isBlank(p))
        ++p;
    // A NUL character ends the list just as the end of the text does.
    while (p < n && text[p] != QChar(0)) {
        QString entry;
        // Quoted entry: `"a""b";c` gives `a"b` and then `c`; a quote that is never closed takes
        // the rest of the text.
        if (text[p] == QLatin1Char('"')) {
            ++p;
            while (p < n) {
                if (text[p] == QLatin1Char('"')) {
                    if (p + 1 < n && text[p + 1] == QLatin1Char('"')) {
                        entry += QLatin1Char('"');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                entry += text[p++];
            }
        } else {
            const qsizetype start = p;
            // An unquoted entry stops at ";" or at any character up to 32, so "a b" gives the two
            // entries "a" and "b".
            while (p < n && text[p].unicode() > 32 && text[p] != QLatin1Char(';'))
                ++p;
            entry = text.mid(start, p - start);
        }
        entries.append(entry);
        while (isBlank(p))
            ++p;
        // "a;" gives "a" and "" because the ";" is the last character, but "a; " gives only "a".
        if (p < n && text[p] == QLatin1Char(';')) {
            if (p + 1 >= n)
                entries.append(QString());
            do
                ++p;
            while (isBlank(p));
        }
    }
    return entries;
}

// The host part of an address as written, case kept: between "//" and the
// path, without user information and port.
QString HostOf(const QString &url)
{
    qsizetype start = url.indexOf(QLatin1String("//"));
    start = start < 0 ? 0 : start + 2;
    qsizetype end = start;
    while (end < url.size() && url[end] != QLatin1Char('/') && url[end] != QLatin1Char('?') &&
           url[end] != QLatin1Char('#'))
        ++end;
    QString authority = url.mid(start, end - start);
    // The last "@" is used, so user information that itself holds "@" is still removed.
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    if (at >= 0)
        authority = authority.mid(at + 1);
    // A bracketed literal keeps its brackets: "[::1]:80" gives "[::1]". Without a closing "]" the
    // result is empty.
    if (authority.startsWith(QLatin1Char('[')))
        return authority.left(authority.indexOf(QLatin1Char(']')) + 1);
    const qsizetype colon = authority.indexOf(QLatin1Char(':'));
    return colon < 0 ? authority : authority.left(colon);
}

} // namespace

// The code is kept for ErrorCode(), and the message is chosen once, at construction.
THttpUtility::EHttpUtilityGetProxyException::EHttpUtilityGetProxyException(unsigned long errorCode)
    : Exception(MessageFor(errorCode)), FErrorCode(errorCode)
{}

QString THttpUtility::EHttpUtilityGetProxyException::MessageFor(unsigned long errorCode)
{
    // Codes listed here get fixed text. Any other code is handed to the system error category for
    // its message.
    switch (errorCode) {
    case 8:
        return QStringLiteral(
            "Not enough memory was available to complete the requested operation. (Windows error code)");
    case 12004:
        return QStringLiteral("An internal error has occurred.");
    case 12005:
        return QStringLiteral("The URL is invalid.");
    case 12006:
        return QStringLiteral("The URL of the PAC file specified a scheme other than \"http:\" or \"https:\".");
    case 12015:
        return QStringLiteral("The login attempt failed. When this error is encountered, close the request handle "
                              "with WinHttpCloseHandle. A new request handle must be created before retrying the "
                              "function that originally produced this error.");
    case 12017:
        return QStringLiteral("The operation was canceled, usually because the handle on which the request was "
                              "operating was closed before the operation completed.");
    case 12018:
        return QStringLiteral("The type of handle supplied is incorrect for this operation.");
    case 12166:
        return QStringLiteral(
            "An error occurred executing the script code in the Proxy Auto-Configuration (PAC) file.");
    case 12167:
        return QStringLiteral("The PAC file could not be downloaded. For example, the server referenced by the PAC "
                              "URL may not have been reachable, or the server returned a 404 NOT FOUND response.");
    case 12178:
        return QStringLiteral(
            "Returned by WinHttpGetProxyForUrl when a proxy for the specified URL cannot be located.");
    default:
        return QString::fromStdString(std::system_category().message(static_cast<int>(errorCode)));
    }
}

TSystemProxySetting TQtSystemProxyResolver::Resolve(const QString &url) const
{
    // Qt returns a list of candidates. The first entry that decides (direct, or an HTTP proxy with
    // a host) wins.
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(QUrl(url)));
    for (const QNetworkProxy &proxy : proxies) {
        switch (proxy.type()) {
        // Direct connection: an empty setting, which GetProxy reports as no proxy.
        case QNetworkProxy::NoProxy:
        case QNetworkProxy::DefaultProxy:
            return {};
        case QNetworkProxy::HttpProxy:
        case QNetworkProxy::HttpCachingProxy:
            // An HTTP entry without a host cannot be used, so it means a direct connection.
            if (proxy.hostName().isEmpty())
                return {};
            // A proxy without a port stays without one; the caller then goes direct.
            return {proxy.port() > 0 ? proxy.hostName() + QLatin1Char(':') + QString::number(proxy.port())
                                     : proxy.hostName(),
                    {}};
        default:
            // Only HTTP proxies can carry a page request; look further down the list.
            break;
        }
    }
    // A list with no HTTP entry, or an empty list, also means a direct connection.
    return {};
}

bool THttpUtility::GetProxy(const QString &url, QString &host, int &port)
{
    return GetProxy(url, host, port, TQtSystemProxyResolver());
}

// Exceptions from resolver.Resolve are not caught here, so they reach the caller.
bool THttpUtility::GetProxy(const QString &url, QString &host, int &port, const ISystemProxyResolver &resolver)
{
    const TSystemProxySetting setting = resolver.Resolve(url);
    if (setting.Proxy.isEmpty()) {
        host.clear();
        port = 0;
        return false;
    }
    // The text is split at the first ":". "proxy:8080" gives "proxy" and 8080, and "proxy:x" gives
    // "proxy" and 0. Without ":", host and port keep the caller's values, and the result depends
    // on them.
    const qsizetype colon = setting.Proxy.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        host = setting.Proxy.left(colon);
        bool ok = false;
        const int number = setting.Proxy.mid(colon + 1).toInt(&ok, 10);
        port = ok ? number : 0;
    }
    // A bypass match clears the proxy even after it was parsed, so the result below becomes false.
    if (!setting.Bypass.isEmpty() && IsBypassed(url, setting.Bypass)) {
        host.clear();
        port = 0;
    }
    return !host.isEmpty();
}

bool THttpUtility::IsBypassed(const QString &url, const QString &bypass)
{
    const QString host = HostOf(url);
    for (QString entry : SplitBypassList(bypass)) {
        // An empty entry would match every host; it stands for nothing.
        if (entry.isEmpty())
            continue;
        // Dots are escaped before "*" is replaced; in the other order the dot of ".*" would also
        // be escaped. So "*.example.com" becomes ".*\.example\.com". Other regex characters stay
        // regex syntax.
        entry.replace(QLatin1String("."), QLatin1String("\\."));
        entry.replace(QLatin1String("*"), QLatin1String(".*"));
        // The pattern is unanchored and case-sensitive, so it may match anywhere in the host as
        // HostOf wrote it.
        const QRegularExpression pattern(entry);
        // An entry that is no valid pattern cannot name a host.
        if (pattern.isValid() && pattern.match(host).hasMatch())
            return true;
    }
    return false;
}
