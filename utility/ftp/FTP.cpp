/*
 * Implements TFtpConfig as a plain value: a field-by-field constructor and a factory, equality
 * through the defaulted operator==, a reset, and reading and writing the eight fields as keys of
 * one ini section. Load and save use the same key names, so a saved section reads back as the same
 * value.
 */
#include "utility/ftp/FTP.h"

#include "platform/TIniFile.h"

namespace Ftp {

TFtpConfig::TFtpConfig(bool IsUse, const QString &Host, const QString &User, const QString &Password,
                       const QString &DirHtml, int Port, bool IsOverride, bool Passive)
    : FIsUse(IsUse), FHost(Host), FUser(User), FPassword(Password), FDirHtml(DirHtml), FPort(Port),
      FIsOverride(IsOverride), FPassive(Passive)
{}

TFtpConfig TFtpConfig::New(bool IsUse, const QString &Host, const QString &User, const QString &Password,
                           const QString &DirHtml, int Port, bool IsOverride, bool Passive)
{
    // Only forwards to the constructor, so both build the same value.
    return TFtpConfig(IsUse, Host, User, Password, DirHtml, Port, IsOverride, Passive);
}

bool TFtpConfig::Equals(const TFtpConfig &Other) const
{
    // The defaulted operator== compares all eight fields in turn.
    return *this == Other;
}

bool TFtpConfig::Equals(const TFtpConfig &Obj1, const TFtpConfig &Obj2)
{
    return Obj1.Equals(Obj2);
}

void TFtpConfig::Init()
{
    *this = TFtpConfig();
}

void TFtpConfig::LoadFromIni(const TIniFile *Ini, const QString &Section)
{
    // Each read falls back to this default object's field, so a missing key resets that field
    // instead of keeping its previous content.
    const TFtpConfig defaults;
    FIsUse = Ini->ReadBool(Section, QStringLiteral("IsUse"), defaults.FIsUse);
    FHost = Ini->ReadString(Section, QStringLiteral("Host"), defaults.FHost);
    FUser = Ini->ReadString(Section, QStringLiteral("User"), defaults.FUser);
    FPassword = Ini->ReadString(Section, QStringLiteral("Password"), defaults.FPassword);
    FDirHtml = Ini->ReadString(Section, QStringLiteral("DirHtml"), defaults.FDirHtml);
    FPort = Ini->ReadInteger(Section, QStringLiteral("Port"), defaults.FPort);
    // The key "Override" holds FIsOverride; Load and Save must keep the same spelling.
    FIsOverride = Ini->ReadBool(Section, QStringLiteral("Override"), defaults.FIsOverride);
    FPassive = Ini->ReadBool(Section, QStringLiteral("Passive"), defaults.FPassive);
}

void TFtpConfig::SaveToIni(TIniFile *Ini, const QString &Section) const
{
    Ini->WriteBool(Section, QStringLiteral("IsUse"), FIsUse);
    Ini->WriteString(Section, QStringLiteral("Host"), FHost);
    Ini->WriteString(Section, QStringLiteral("User"), FUser);
    Ini->WriteString(Section, QStringLiteral("Password"), FPassword);
    Ini->WriteString(Section, QStringLiteral("DirHtml"), FDirHtml);
    Ini->WriteInteger(Section, QStringLiteral("Port"), FPort);
    Ini->WriteBool(Section, QStringLiteral("Override"), FIsOverride);
    Ini->WriteBool(Section, QStringLiteral("Passive"), FPassive);
}

} // namespace Ftp
