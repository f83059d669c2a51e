/*
 * Holds the proxy settings as four plain fields, moves them to and from one INI section under
 * fixed key names, and answers which proxy a page address should use. Loading and saving share the
 * section and the key names below. A lookup either passes the address to a system resolver or
 * returns the stored address and port.
 */
#include "engine/TProxyServerConfig.h"

#include "engine/THttpUtility.h"
#include "platform/TIniFile.h"

namespace {
const QString KeyUse = QStringLiteral("ProxyUse");
const QString KeyAddress = QStringLiteral("ProxyAddress");
const QString KeyPort = QStringLiteral("ProxyPort");
const QString KeyUseIe = QStringLiteral("ProxyUseIe");
} // namespace

TProxyServerConfig::TProxyServerConfig(bool use, QString address, int port, bool useIe)
    : Use(use), Address(std::move(address)), Port(port), UseIe(useIe)
{}

TProxyServerConfig TProxyServerConfig::LoadFromIni(const TIniFile *ini)
{
    const QString section = QString::fromLatin1(IniSection);
    // A default-constructed value supplies each fallback: Use false, an empty address, port 80 and
    // UseIe false.
    const TProxyServerConfig defaults;
    return TProxyServerConfig(
        ini->ReadBool(section, KeyUse, defaults.Use), ini->ReadString(section, KeyAddress, defaults.Address),
        ini->ReadInteger(section, KeyPort, defaults.Port), ini->ReadBool(section, KeyUseIe, defaults.UseIe));
}

void TProxyServerConfig::SaveToIni(TIniFile *ini) const
{
    const QString section = QString::fromLatin1(IniSection);
    ini->WriteBool(section, KeyUse, Use);
    ini->WriteString(section, KeyAddress, Address);
    ini->WriteInteger(section, KeyPort, Port);
    ini->WriteBool(section, KeyUseIe, UseIe);
}

bool TProxyServerConfig::GetProxy(const QString &url, QString &host, int &port) const
{
    // The temporary Qt-based resolver lives until the full expression ends, so it outlasts the
    // call that uses it.
    return GetProxy(url, host, port, TQtSystemProxyResolver());
}

bool TProxyServerConfig::GetProxy(const QString &url, QString &host, int &port,
                                  const ISystemProxyResolver &resolver) const
{
    // Only this flag chooses the source; the fixed values are never merged with the system's
    // answer.
    if (UseIe)
        return THttpUtility::GetProxy(url, host, port, resolver);
    host = Address;
    port = Port;
    return true;
}
