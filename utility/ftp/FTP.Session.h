#pragma once

#include "platform/Exceptions.h"
#include "utility/ftp/FTP.PageReplacement.h"
#include "utility/ftp/FTP.h"
#include "utility/net/RequestTimeLimit.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <Poco/Timespan.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>

#include <signal.h>

class QFile;

namespace Ftp {

// True when a name may go into an FTP command line: no CR, LF or NUL, which
// would end the command early and let the rest run as a command of its own.
bool IsSafeFtpName(const QString &name);

// Holds SIGPIPE back on this thread while it lives. Poco sends without
// MSG_NOSIGNAL: a send on a connection that the peer (or an interrupt) has
// shut down would raise it and end the program; the failed send reports the
// error instead.
class TNoSigPipe final
{
public:
    TNoSigPipe();
    ~TNoSigPipe();
    TNoSigPipe(const TNoSigPipe &) = delete;
    TNoSigPipe &operator=(const TNoSigPipe &) = delete;

private:
    sigset_t FOld;
};

// How sending a file into an upload's data connection ended.
struct TFileSendResult
{
    QString ReadError; // the system's reason when the file could not be read
    bool Cut = false;  // the connection ended before the server took it all
};

// Sends the rest of file into out, the data stream of an upload. Then it
// ends its side of the connection and waits (up to timeout) for the server
// to close its own, as a server does once it has read everything: a reset
// instead means it dropped what it had not read, which its reply need not
// say. Stops early, judging nothing, once stop is set.
TFileSendResult SendFileData(QFile &file, std::ostream &out, Poco::Timespan timeout,
                             const std::atomic<bool> *stop = nullptr);

// Why an upload failed whose data connection ended before the server had
// taken the whole file.
QString PartlySentText(const QString &remoteName);

// The session was interrupted (the window is closing): never reported.
VELLIQUA_EXCEPTION(EFtpInterrupted, EAbort)
// The server refused a command; other failures of the connection, and a step
// past its time limit, raise EFtpException.
VELLIQUA_EXCEPTION(EFtpReplyError, EFtpException)

// One interactive FTP connection of a window: browsing and storing files.
// Every call except Interrupt runs on one thread (the worker's), one at a
// time; Interrupt may come from any thread and ends a blocked call, which
// then raises EFtpInterrupted, as does every later call.
//
// Each call is one step with a time limit of its own (the same as a page
// request's): however slowly the server answers, a step still running after
// it fails with a message that names the step and the limit. A failure's
// message begins with a sentence that names the step and its folder or file;
// the server's reply, or the connection's error, follows on the next line.
class TFtpSession final
{
public:
    using TLog = std::function<void(const QString &line)>;

    explicit TFtpSession(TLog log, std::chrono::milliseconds stepLimit = Net::ConfiguredRequestTimeLimit());
    ~TFtpSession();
    TFtpSession(const TFtpSession &) = delete;
    TFtpSession &operator=(const TFtpSession &) = delete;

    // Checks the port and the login texts, connects, logs in and sets the
    // transfer mode; the steps go to the log.
    void Connect(const TFtpConfig &config);
    // The raw listing of the current folder; hidden: asks for hidden entries
    // too ("LIST -a"), which some servers refuse or take as a name.
    QByteArray List(bool hidden = false);
    // The bare names of the current folder (NLST), for when the listing's
    // lines cannot be read. Raises EFtpReplyError when the server refuses.
    QStringList NameList();
    // Whether name is a file of the current folder, asked by its name: MDTM,
    // or SIZE (in binary mode, as many servers refuse it in text mode) where
    // MDTM does not tell. A time or a size says it is there. A 550 says it
    // is not (or is no file) only on a connection where the same command
    // answered for listedFile, a plain file the folder's listing shows
    // (asked once, at the first 550): a server that limits the command
    // answers 550 for every file. None where nothing tells.
    std::optional<bool> IsThere(const QString &name, const QString &listedFile);
    // The listing of name alone ("LIST -a name", else "LIST name"); none
    // where the server refuses both.
    std::optional<QByteArray> ListName(const QString &name);
    QString CurrentDir();
    void ChangeDir(const QString &path);
    void ChangeToParent();
    // Stores the local file under remoteName in the current folder, replacing
    // a file of that name as TPageReplacement says.
    void StoreFile(const QString &localFile, const QString &remoteName, const TReplacedFile &replaced = {});
    // Deletes name in the current folder; false when the server refuses.
    bool RemoveFile(const QString &name);
    // Says goodbye to the server, briefly; never fails.
    void Disconnect();

    // Cuts the running step's data connection at once, so that a transfer
    // ends while the control connection can still clean up after it; cuts
    // the control connection too when the step has not ended half a second
    // later.
    void Interrupt();
    bool IsInterrupted() const { return FInterrupted; }

    // The hidden name remoteName is stored under until it is whole.
    static QString TemporaryName(const QString &remoteName);
    // The name whose temporary name entry is, whatever process made it;
    // empty when entry is no such name.
    static QString TemporaryNameOwner(const QString &entry);

private:
    class TImpl;
    struct TStepText;

    // Runs one step within the time limit: failures of the connection
    // become ours, and any failure after an interrupt becomes
    // EFtpInterrupted.
    void Run(const TStepText &step, const std::function<void()> &work);
    void CheckInterrupted() const;

    std::unique_ptr<TImpl> FImpl;
    std::atomic<bool> FInterrupted{false};
};

} // namespace Ftp
