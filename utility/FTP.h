#pragma once

#include <QString>

class TIniFile;

namespace Ftp {

// The FTP upload settings of a project. A plain value: callers read and write
// the fields directly, and nothing is validated (a port outside 1..65535 is
// kept as the file holds it; the uploader checks it before connecting).
class TFtpConfig final
{
public:
    static constexpr int DEFALUT_PORT = 21;

    bool FIsUse = false;
    QString FHost;
    QString FUser;
    QString FPassword; // stored as the file holds it: never log or show it
    QString FDirHtml;
    int FPort = DEFALUT_PORT;
    bool FIsOverride = true; // ask before overwriting a remote file
    bool FPassive = false;

    TFtpConfig() = default;
    TFtpConfig(bool IsUse, const QString &Host, const QString &User, const QString &Password, const QString &DirHtml,
               int Port, bool IsOverride, bool Passive);
    TFtpConfig(const TFtpConfig &FtpConfig) = default;
    TFtpConfig &operator=(const TFtpConfig &) = default;

    static TFtpConfig New(bool IsUse, const QString &Host, const QString &User, const QString &Password,
                          const QString &DirHtml, int Port, bool IsOverride, bool Passive);

    // All eight fields equal; texts compare with case.
    bool Equals(const TFtpConfig &Other) const;
    static bool Equals(const TFtpConfig &Obj1, const TFtpConfig &Obj2);
    friend bool operator==(const TFtpConfig &, const TFtpConfig &) = default;

    // Every field back to its default.
    void Init();

    // Every field from the section; a missing key or an unusable value gives
    // the field's default, so nothing of the previous content survives.
    void LoadFromIni(const TIniFile *Ini, const QString &Section);
    // Writes "IsUse", "Host", "User", "Password", "DirHtml", "Port",
    // "Override", "Passive" in that order.
    void SaveToIni(TIniFile *Ini, const QString &Section) const;
};

} // namespace Ftp
