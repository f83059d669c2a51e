#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace TestSupport {

// How a scripted FTP server misbehaves; by default it behaves.
struct TScriptedFtpCues
{
    QString TrickleReplyTo; // a command it answers a byte at a time, for ever
    // "stall", "trickle" or "absent": LIST and NLST send nothing, or a byte
    // at a time, or never open the data connection; "unanswered": the
    // passive data port never answers a connect
    QString List = "normal";
    QString Store = "normal"; // "slow", "stall", or "drop:N" (takes N bytes, drops the data connection, 426)
    // "none" (RNFR not implemented), "no-overwrite" (RNTO refuses an existing
    // name), "vanish-once" (the first file to be renamed is deleted first) or
    // "vanish-always" (every one is)
    QString Rename = "normal";
    // "refuse" (SITE CHMOD answered 550), "vanish-once" (its first file is
    // deleted first) or "vanish-always" (every one is)
    QString Chmod = "normal";
    // "VERB=REPLY": answers VERB with REPLY; "VERB ARG=REPLY": only that
    // command line
    QStringList Refusals;
    // "VERB ARG=REPLY": answers that command line with REPLY the first time
    QStringList RefusalsOnce;
    // As Refusals, once the client has changed folder (past the login's
    // own commands)
    QStringList RefusalsAfterCwd;
    // A preliminary reply before the greeting ("120 Service ready in ...")
    QString GreetFirst;
    // No listing shows a name that begins with a dot, not even "LIST -a" or
    // the listing of that very name: the session never sees its temporary
    // files listed.
    bool HideDotNames = false;
};

// A small FTP server of the tests' own (tests/support/scripted_ftp_server.py)
// on 127.0.0.1 and a free port, serving root to one user, for the faults a
// real server will not show on cue. It ends with the test program.
class TScriptedFtpServer final
{
public:
    TScriptedFtpServer(const QString &root, const QString &user, const QString &password,
                       const TScriptedFtpCues &cues = {});
    ~TScriptedFtpServer();
    TScriptedFtpServer(const TScriptedFtpServer &) = delete;
    TScriptedFtpServer &operator=(const TScriptedFtpServer &) = delete;

    // Starts the server and waits until it listens; false (with the reason
    // in Error()) when it does not come up.
    bool Start();
    int Port() const { return FPort; }
    QString Error() const { return FError; }

    // The command lines received so far, in order.
    QStringList Commands();

private:
    QStringList FArguments;
    int FPort = 0;
    QString FError;
    QProcess FProcess;
    QByteArray FOutput;
};

} // namespace TestSupport
