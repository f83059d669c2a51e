#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace TestSupport {

// How a test server departs from pyftpdlib's own ways, as other servers do.
struct TFtpServerQuirks
{
    // The form of LIST lines: "unix" (pyftpdlib's own), "japanese" (ls -l
    // under a Japanese locale), "iso" (long-iso dates), "mlsd" (MLSD facts),
    // "bare" (names only) or "numeric" (numeric ids and no count of names:
    // "-rw-r--r-- 65534 65534 9 Dec 12 15:00 a.html").
    QString Listing = QStringLiteral("unix");
    bool RefuseNameList = false;    // NLST answered 502
    bool RefuseSize = false;        // SIZE answered 502
    bool RefuseMdtm = false;        // MDTM answered 502
    bool LimitMdtm = false;         // MDTM answered 550 for every file, as proftpd's <Limit MDTM>
    bool RefuseHiddenNames = false; // STOR of a name beginning with a dot answered 553
    bool RefuseChmod = false;       // SITE CHMOD answered 550
    bool HideDotNames = false;      // names beginning with a dot listed only by "LIST -a"
    bool RefuseListAll = false;     // "LIST -a" answered 501
    bool FakeOwners = false;        // every entry listed as owner ftp, group ftp
    // STOR over a file that a server not running as root could not open for
    // writing (another owner's, a read-only one) answered 553, though the
    // folder lets the user replace the file.
    bool WritesAsUser = false;
    bool RefuseStoreThroughLinks = false; // STOR of a name that is a link answered 553
    bool SweepBeforeChmod = false;        // the first hidden file SITE CHMOD names is deleted first
    // The server's umask, as octal digits ("077" makes new files 0600);
    // empty: the test program's own.
    QString Umask;
    // "uid:gid": the server runs as that user, not as root, so that the
    // system decides what it may write, as for a real server's logged-in
    // user; the served folder must be that user's. Empty: as the tests run.
    QString AsUser;
    // A folder's LIST and NLST ("LIST -a" too) give only the first names in
    // sorted order, and say nothing of the rest, as pure-ftpd past 10,000
    // entries. 0: every name.
    int ListLimit = 0;
    // Names no listing shows, not even their own (proftpd's HideFiles).
    QStringList Hidden;
    // Names a folder's listing (LIST, NLST) leaves out, though the listing
    // of the name alone shows them.
    QStringList HiddenFromFolder;
    // The count of names every Unix line prints, whatever the file has; 0:
    // the file's own.
    int Links = 0;
    // RNTO to these names answered 553, also once the name is gone.
    QStringList RefuseRenameTo;

    bool Any() const
    {
        return Listing != QStringLiteral("unix") || RefuseNameList || RefuseSize || RefuseMdtm || LimitMdtm ||
               RefuseHiddenNames || RefuseChmod || HideDotNames || RefuseListAll || FakeOwners || WritesAsUser ||
               RefuseStoreThroughLinks || SweepBeforeChmod || !Umask.isEmpty() || !AsUser.isEmpty() || ListLimit > 0 ||
               !Hidden.isEmpty() || !HiddenFromFolder.isEmpty() || Links > 0 || !RefuseRenameTo.isEmpty();
    }
};

// A real FTP server (pyftpdlib) on 127.0.0.1 and a free port, serving one
// folder with write access for one user. Its debug log records every command
// it received, so tests can check what was and was not sent.
class TFtpServer final
{
public:
    TFtpServer(const QString &root, const QString &user, const QString &password, const TFtpServerQuirks &quirks = {});
    ~TFtpServer();
    TFtpServer(const TFtpServer &) = delete;
    TFtpServer &operator=(const TFtpServer &) = delete;

    // Starts the server and waits until it accepts connections; false (with
    // the reason in Error()) when it does not come up.
    bool Start();
    int Port() const { return FPort; }
    QString Error() const { return FError; }

    // The commands received so far, e.g. "CWD /a" or "PASS ******" as the
    // server logs them, in order.
    QStringList Commands();
    // Everything the server has logged so far, with its times and replies:
    // for telling why a test failed.
    QByteArray Log();

private:
    QString FRoot;
    QString FUser;
    QString FPassword;
    TFtpServerQuirks FQuirks;
    int FPort = 0;
    QString FError;
    QProcess FProcess;
    QByteArray FLog;
};

} // namespace TestSupport
