#pragma once

#include "platform/Exceptions.h"
#include "utility/ftp/FTP.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace Ftp {

// True when a name may go into an FTP command line: no CR, LF or NUL, which
// would end the command early and let the rest run as a command of its own.
bool IsSafeFtpName(const QString &name);

// The session was interrupted (the window is closing): never reported.
VELLIQUA_EXCEPTION(EFtpInterrupted, EAbort)
// The server refused a command; other failures of the connection raise
// EFtpException.
VELLIQUA_EXCEPTION(EFtpReplyError, EFtpException)

// One interactive FTP connection of a window: browsing and storing files.
// Every call except Interrupt runs on one thread (the worker's), one at a
// time; Interrupt may come from any thread and ends a blocked call, which
// then raises EFtpInterrupted, as does every later call.
class TFtpSession final
{
public:
    using TLog = std::function<void(const QString &line)>;

    explicit TFtpSession(TLog log);
    ~TFtpSession();
    TFtpSession(const TFtpSession &) = delete;
    TFtpSession &operator=(const TFtpSession &) = delete;

    // Checks the port and the login texts, connects, logs in and sets the
    // transfer mode; the steps go to the log.
    void Connect(const TFtpConfig &config);
    // The raw listing of the current folder.
    QByteArray List();
    QString CurrentDir();
    void ChangeDir(const QString &path);
    void ChangeToParent();
    // Stores the local file under remoteName in the current folder.
    void StoreFile(const QString &localFile, const QString &remoteName);
    // Says goodbye to the server, briefly; never fails.
    void Disconnect();

    void Interrupt();
    bool IsInterrupted() const { return FInterrupted; }

private:
    class TImpl;

    // Runs a step of the Poco session: its failures become ours, and any
    // failure after an interrupt becomes EFtpInterrupted.
    template <class F> auto Guard(F &&step);
    void CheckInterrupted() const;
    Poco::Net::FTPClientSession &Connected();
    void EndAbortedTransfer();

    std::unique_ptr<TImpl> FImpl;
    std::atomic<bool> FInterrupted{false};
};

} // namespace Ftp
