#pragma once

#include "platform/Exceptions.h"

#include <QString>

// What the user's system settings say about proxies for one address: the
// proxy as "host:port" (empty for a direct connection) and a bypass list of
// host patterns separated by ";" (empty when there is none).
struct TSystemProxySetting
{
    QString Proxy;
    QString Bypass;
};

// Asks the system for the proxy of an address. Replaced in tests.
class ISystemProxyResolver
{
public:
    virtual ~ISystemProxyResolver() = default;
    // Throws THttpUtility::EHttpUtilityGetProxyException when the lookup fails.
    virtual TSystemProxySetting Resolve(const QString &url) const = 0;
};

// The system proxy through Qt's lookup (libproxy: environment, desktop
// settings, configuration scripts). Qt applies its own exclusion list, so the
// bypass text it yields is always empty.
class TQtSystemProxyResolver final : public ISystemProxyResolver
{
public:
    TSystemProxySetting Resolve(const QString &url) const override;
};

class THttpUtility final
{
public:
    THttpUtility() = delete;

    // A failed system proxy lookup, made from the lookup's error code.
    class EHttpUtilityGetProxyException : public Exception
    {
    public:
        explicit EHttpUtilityGetProxyException(unsigned long errorCode);
        unsigned long ErrorCode() const { return FErrorCode; }
        // The fixed text for the known codes, the system's text otherwise.
        static QString MessageFor(unsigned long errorCode);

    private:
        unsigned long FErrorCode;
    };

    // The proxy that the user's system settings give for url. host and port
    // are set from the proxy text "host:port" (port 0 when it is no number; a
    // text without ":" sets nothing); a host matched by a bypass entry gives
    // host "" and port 0. True exactly when host ends up non-empty.
    static bool GetProxy(const QString &url, QString &host, int &port);
    static bool GetProxy(const QString &url, QString &host, int &port, const ISystemProxyResolver &resolver);

    // Whether the host of url matches one of the bypass entries.
    static bool IsBypassed(const QString &url, const QString &bypass);
};
