#pragma once

#include <QString>

class TIniFile;
class ISystemProxyResolver;

// The project's proxy settings for page downloads: a fixed proxy, or the one
// the user's system settings give for each address. A plain value; nothing is
// validated (an empty address or any port is kept as it is).
class TProxyServerConfig final
{
public:
    bool Use = false;
    QString Address;
    int Port = 80;
    bool UseIe = false;

    TProxyServerConfig() = default;
    TProxyServerConfig(bool use, QString address, int port, bool useIe);
    TProxyServerConfig(const TProxyServerConfig &) = default;
    TProxyServerConfig &operator=(const TProxyServerConfig &) = default;

    // Equal when all four settings are equal.
    friend bool operator==(const TProxyServerConfig &, const TProxyServerConfig &) = default;

    // Settings read from the section "PROXY_SERVER"; missing or unreadable
    // values give the defaults.
    static TProxyServerConfig LoadFromIni(const TIniFile *ini);
    // Writes "ProxyUse", "ProxyAddress", "ProxyPort", "ProxyUseIe" in that order.
    void SaveToIni(TIniFile *ini) const;

    // The proxy for one page address. With UseIe the system settings decide
    // (true only when they name a proxy host); otherwise host and port are the
    // fixed ones and the result is true even for an empty address, which means
    // a direct connection. Use is not consulted: callers ask only when it is set.
    // Throws THttpUtility::EHttpUtilityGetProxyException when the system lookup fails.
    bool GetProxy(const QString &url, QString &host, int &port) const;
    // The same with the system lookup going through the given resolver.
    bool GetProxy(const QString &url, QString &host, int &port, const ISystemProxyResolver &resolver) const;

    static constexpr const char *IniSection = "PROXY_SERVER";
};
