#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class TIniFile;

namespace Poco::Net {
class FTPClientSession;
}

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

using TStringDynArray = QStringList;

// A small set of operations on one FTP connection, plus static functions that
// open a connection of their own for one job and close it again.
//
// Remote paths use "/". Every name, folder and login text that would go into a
// protocol line is refused with EArgumentException when it holds CR, LF or NUL,
// before anything is sent. Failures of the connection and of server replies
// raise EFtpException with the client's message. A TFtp and its session belong
// to one thread at a time.
class TFtp final
{
public:
    enum TExecuteEventType
    {
        eeCONNECT,
        eeCONNECTED,
        eeCHANGEDIR,
        eeCHANGEDIRED,
        eeMAKEDIR,
        eeMAKEDDIR,
        eeUPLOAD,
        eeUPLOADED,
        eeDOWNLOAD,
        eeDOWNLOADED,
        eeDELETE,
        eeDELETED,
    };

    // Progress report; an empty function is not called.
    using TFtpExecuteEvent = std::function<void(TFtp *Sender, TExecuteEventType Event, const QString &FileName)>;
    // Answers the overwrite question of the static Upload with the question's
    // text; true only for Yes. Without one, no existing file is overwritten.
    using TConfirmOverwrite = std::function<bool(const QString &Text)>;

    // Does not take ownership of the session.
    explicit TFtp(Poco::Net::FTPClientSession *IdFTP);

    // Connects and logs in.
    void Connect(const QString &Host, const QString &Username, const QString &Password, std::uint16_t Port,
                 bool Passive);
    // Sends a change only when the server's current folder differs from Dir.
    void ChangeDir(const QString &Dir);
    // Stores the local file as ADestFile. With UseTemporaryFile it is stored
    // under a time-stamped ".tmp" name first and renamed when complete, so the
    // destination never exists half-written.
    void Upload(const QString &ASourceFile, const QString &ADestFile, bool UseTemporaryFile, bool FileIsBinary);
    // Never overwrites an existing local file; a failed transfer leaves no
    // partial local file behind.
    void DownloadFile(const QString &ASourceFile, const QString &ADestFile);
    // The files (not folders or links) of the current folder whose names match
    // FileMask ("*", "?", any case), retrieved into ADestDir; the local paths
    // in listing order.
    TStringDynArray DownloadFiles(const QString &ADestDir, const QString &FileMask, const TFtpExecuteEvent &Event);
    // Deletes the entries of the current folder named exactly in FileNames;
    // names that are not there are ignored.
    void DeleteFile(const TStringDynArray &FileNames, const TFtpExecuteEvent &Event);
    // True when an entry of the current folder has one of the names exactly.
    bool ExistFile(const TStringDynArray &FileNames, const TFtpExecuteEvent &Event);
    // Socket errors while closing are ignored.
    void Disconnect();

    static void Upload(const QString &Host, const QString &Username, const QString &Password, std::uint16_t Port,
                       bool Passive, const TStringDynArray &ASourceFiles, const QString &ADestDir,
                       bool UseTemporaryFile, bool IsOverride, const TFtpExecuteEvent &Event, bool FileIsBinary,
                       const TConfirmOverwrite &ConfirmOverwrite = {});
    static TStringDynArray Download(const QString &Host, const QString &Username, const QString &Password,
                                    std::uint16_t Port, bool Passive, const QString &SourceDir, const QString &DestDir,
                                    const QString &FileMask, const TFtpExecuteEvent &Event);
    static void Delete(const QString &Host, const QString &Username, const QString &Password, std::uint16_t Port,
                       bool Passive, const QString &SourceDir, const TStringDynArray &FileNames,
                       const TFtpExecuteEvent &Event);
    static bool ExistFile(const QString &Host, const QString &Username, const QString &Password, std::uint16_t Port,
                          bool Passive, const QString &SourceDir, const QString &FileName,
                          const TFtpExecuteEvent &Event);
    static bool ExistFile(const QString &Host, const QString &Username, const QString &Password, std::uint16_t Port,
                          bool Passive, const QString &SourceDir, const TStringDynArray &FileNames,
                          const TFtpExecuteEvent &Event);
    // Makes each folder with any missing parents; only the last folder of a
    // chain is reported.
    static void CreateDirectories(const QString &Host, const QString &Username, const QString &Password,
                                  std::uint16_t Port, bool Passive, const TStringDynArray &Directries,
                                  const TFtpExecuteEvent &Event);

    // The part after the last backslash, "/" or ":" of each path; a path holding a
    // NUL raises EArgumentException.
    static TStringDynArray FullPathToFileName(const TStringDynArray &FileNames);
    // "/a/b/" gives "/a", "/a" and "a" give "/", "c:/a" gives "c:/", "/" gives "/".
    static QString GetParentPath(const QString &Path);

    // The question the static Upload asks before overwriting.
    static QString OverwriteQuestion(const QString &LocalPath);

private:
    struct TListItem
    {
        QString Name;
        bool IsFile = false;
    };

    QList<TListItem> List();
    bool CreateDirectory(const QString &Dir, const TFtpExecuteEvent &Event);
    void Notify(const TFtpExecuteEvent &Event, TExecuteEventType Type, const QString &FileName);

    Poco::Net::FTPClientSession *FIdFTP;
};

} // namespace Ftp
