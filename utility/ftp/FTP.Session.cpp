#include "utility/ftp/FTP.Session.h"

#include "platform/FileWriting.h"
#include "utility/errors/ErrorText.h"
#include "utility/ftp/FTP.PageReplacement.h"

#include <Poco/Exception.h>
#include <Poco/Net/FTPClientSession.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/SocketStream.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Net/StreamSocketImpl.h>

#include <Poco/Net/ServerSocket.h>
#include <Poco/Timestamp.h>

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>

#include <condition_variable>
#include <iterator>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace Ftp {

bool IsSafeFtpName(const QString &name)
{
    return !name.contains(QLatin1Char('\r')) && !name.contains(QLatin1Char('\n')) && !name.contains(QChar(0));
}

namespace {

// A second handle on a socket, counted as such. Poco's SocketStream::socket()
// hands out a handle that releases a reference it never took, so dropping it
// frees the socket under the stream that still uses it.
class TSocketHandle final : public Poco::Net::StreamSocket
{
public:
    explicit TSocketHandle(Poco::Net::StreamSocketImpl *impl) : Poco::Net::StreamSocket(impl) { impl->duplicate(); }
};

void ShutDown(Poco::Net::StreamSocket &socket)
{
    try {
        if (socket.impl()->initialized())
            socket.shutdown();
    } catch (...) {
        // Already closed by the peer or by the session: nothing to end.
    }
}

// Ends a transfer we give up: closing it then resets the connection, so the
// server drops what is still on its way and learns that the transfer failed
// (an orderly end would tell it the file was whole).
void CutTransfer(Poco::Net::StreamSocket &data)
{
    try {
        if (data.impl()->initialized())
            data.setLinger(true, 0);
    } catch (...) {
    }
    ShutDown(data);
}

// After the last byte of an upload: the server ends the transfer by closing
// its side once it has read ours to the end.
bool ServerTookEverything(std::ostream &out, Poco::Timespan timeout)
{
    auto *stream = dynamic_cast<Poco::Net::SocketStream *>(&out);
    if (!stream)
        return true;
    TSocketHandle data(stream->rdbuf()->socketImpl());
    try {
        data.shutdownSend();
        data.setReceiveTimeout(timeout);
        char buffer[512];
        while (data.receiveBytes(buffer, sizeof buffer) > 0) {
        }
        return true;
    } catch (const Poco::TimeoutException &) {
        // It keeps the connection open: its reply decides.
        return true;
    } catch (const Poco::Exception &) {
        return false;
    }
}

} // namespace

TNoSigPipe::TNoSigPipe()
{
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &FOld);
}

TNoSigPipe::~TNoSigPipe()
{
    // A SIGPIPE raised meanwhile is discarded, unless it was held back
    // before.
    if (!sigismember(&FOld, SIGPIPE)) {
        sigset_t pending;
        sigpending(&pending);
        if (sigismember(&pending, SIGPIPE)) {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            const timespec now{};
            sigtimedwait(&pipe, nullptr, &now);
        }
    }
    pthread_sigmask(SIG_SETMASK, &FOld, nullptr);
}

TFileSendResult SendFileData(QFile &file, std::ostream &out, Poco::Timespan timeout, const std::atomic<bool> *stop)
{
    const auto stopped = [stop] { return stop && stop->load(); };
    TFileSendResult result;
    bool written = true;
    while (written && !stopped()) {
        errno = 0;
        const QByteArray chunk = file.read(64 * 1024);
        if (chunk.isEmpty()) {
            if (file.error() != QFileDevice::NoError)
                result.ReadError = FailedReadReason(file, errno);
            break;
        }
        written = static_cast<bool>(out.write(chunk.constData(), chunk.size()));
    }
    if (stopped() || !result.ReadError.isEmpty())
        return result;
    written = written && static_cast<bool>(out.flush());
    result.Cut = !written || !ServerTookEverything(out, timeout);
    return result;
}

QString PartlySentText(const QString &remoteName)
{
    return QStringLiteral("%1 の送信が途中で切れました。").arg(remoteName);
}

namespace {

// How long one read or write of the connection may wait, and a connect.
const Poco::Timespan IoTimeout(30, 0);
// How long an interrupted or timed-out step may still use the control
// connection to end its transfer and remove its temporary file.
constexpr std::chrono::milliseconds ControlGrace{500};
// Saying goodbye is brief: the window is closing.
constexpr std::chrono::seconds GoodbyeLimit{5};
// How often waits that Poco cannot cut short look at the step.
const Poco::Timespan PollSlice(0, 100 * 1000);

// A step's data connection was cut: what sends or waits gives up.
struct TStepStopped
{
};

// Waits until ready(slice) says so, a slice at a time, for waits that Poco
// cannot cut short: a stopped step raises TStepStopped; false once limit has
// passed.
template <class Ready> bool WaitInSlices(Ready ready, const std::atomic<bool> &stopped, Poco::Timespan limit)
{
    const Poco::Timestamp started;
    while (!ready(PollSlice)) {
        if (stopped)
            throw TStepStopped();
        if (started.isElapsed(limit.totalMicroseconds()))
            return false;
    }
    return true;
}

// Connects to address a slice at a time (see WaitInSlices); raises as
// Poco's connect does.
Poco::Net::StreamSocket ConnectInSlices(const Poco::Net::SocketAddress &address, const std::atomic<bool> &stopped,
                                        Poco::Timespan limit)
{
    Poco::Net::StreamSocket socket;
    socket.connectNB(address);
    const auto ready = [&](Poco::Timespan slice) {
        return socket.poll(slice, Poco::Net::Socket::SELECT_WRITE | Poco::Net::Socket::SELECT_ERROR);
    };
    if (!WaitInSlices(ready, stopped, limit))
        throw Poco::TimeoutException();
    if (const int error = socket.impl()->socketError())
        throw Poco::Net::NetException(std::system_category().message(error));
    socket.setBlocking(true);
    return socket;
}

// The server refused the command of a transfer (LIST, NLST, STOR) before
// any data moved.
class ETransferRefused final : public Poco::Net::FTPException
{
public:
    ETransferRefused(const std::string &message, const std::string &reply, int status)
        : Poco::Net::FTPException(message, reply, status)
    {}
};

// A name for a command line; see IsSafeFtpName.
void CheckFileName(const QString &name)
{
    if (!IsSafeFtpName(name))
        throw EArgumentException(QStringLiteral("ファイル名に改行などの使えない文字が含まれています。"));
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The server's reply in a Poco failure, without the words Poco puts before
// it ("Cannot change directory: 550 ..." gives "550 ...").
QString ServerReply(const Poco::Net::FTPException &e)
{
    const std::string &message = e.message();
    for (std::size_t at = message.find(": "); at != std::string::npos; at = message.find(": ", at + 1)) {
        if (message.size() >= at + 5 && IsDigit(message[at + 2]) && IsDigit(message[at + 3]) &&
            IsDigit(message[at + 4]))
            return QString::fromStdString(message.substr(at + 2)).trimmed();
    }
    return PocoErrorText(e);
}

// "MDTM 20240101000000 name" sets the time of name on vsftpd and others: a
// name of that form is never asked MDTM.
bool SetsTime(const QString &name)
{
    static const QRegularExpression setsTime(QStringLiteral("^\\d{14} "));
    return setsTime.match(name).hasMatch();
}

QString TimeLimitText(const QString &doing, std::chrono::milliseconds limit)
{
    return QStringLiteral("%1が制限時間（%2 秒）内に終わらなかったため、中止しました。")
        .arg(doing)
        .arg(std::chrono::ceil<std::chrono::seconds>(limit).count());
}

QString ParentPath(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString JoinPath(const QString &dir, const QString &name)
{
    if (dir.isEmpty())
        return name;
    return dir.endsWith(u'/') ? dir + name : dir + u'/' + name;
}

} // namespace

// The Poco session with what the step needs: its data connection as soon as
// it is open, a wait for an active connection that a stopped step cuts
// short, and ways to end a transfer without Poco flushing into a dead
// connection later.
class TPocoSession final : public Poco::Net::FTPClientSession
{
public:
    using TDataOpened = std::function<void(const Poco::Net::StreamSocket &data)>;

    // The server's greeting is left for ReadGreeting: a constructor that
    // fails would leave the control connection to nobody.
    TPocoSession(const Poco::Net::StreamSocket &control, TDataOpened dataOpened, const std::atomic<bool> &stopped)
        : Poco::Net::FTPClientSession(control, false), FDataOpened(std::move(dataOpened)), FStopped(stopped)
    {}

    // As Poco's own reading of it, which the constructor above skipped.
    void ReadGreeting()
    {
        std::string response;
        int status = 0;
        do
            status = _pControlSocket->receiveStatusMessage(response);
        while (isPositivePreliminary(status));
        if (!isPositiveCompletion(status))
            throw Poco::Net::FTPException("Cannot login to server", response, status);
    }

    void DropDataStream()
    {
        if (!_pDataStream)
            return;
        // Closed first, so that the stream's final flush fails at once.
        try {
            _pDataStream->rdbuf()->socketImpl()->close();
        } catch (...) {
        }
        delete _pDataStream;
        _pDataStream = nullptr;
    }

    // After a transfer was cut on our side: the server still ends it with a
    // reply, which must be read for the next command to get its own.
    void EndCutTransfer()
    {
        DropDataStream();
        std::string response;
        _pControlSocket->receiveStatusMessage(response);
    }

    int Command(const char *command, const QString &arg, QString &reply)
    {
        std::string response;
        const int status = sendCommand(command, arg.toStdString(), response);
        reply = QString::fromStdString(response).trimmed();
        return status;
    }

protected:
    Poco::Net::StreamSocket establishDataConnection(const std::string &command, const std::string &arg) override
    {
        Poco::Net::StreamSocket data =
            getPassive() ? PassiveDataConnection(command, arg) : ActiveDataConnection(command, arg);
        FDataOpened(data);
        return data;
    }

private:
    // As Poco's own, but the connect looks at the step every slice: behind
    // a firewall that drops it, nothing else would end it before its own
    // time-out.
    Poco::Net::StreamSocket PassiveDataConnection(const std::string &command, const std::string &arg)
    {
        const Poco::Net::SocketAddress address = sendPassiveCommand();
        Poco::Net::StreamSocket data = ConnectInSlices(address, FStopped, getTimeout());
        SendTransferCommand(command, arg);
        return data;
    }

    // As Poco's own, but the wait for the server's connection looks at the
    // step every slice.
    Poco::Net::StreamSocket ActiveDataConnection(const std::string &command, const std::string &arg)
    {
        Poco::Net::ServerSocket server(Poco::Net::SocketAddress(_pControlSocket->address().host(), 0));
        sendPortCommand(server.address());
        SendTransferCommand(command, arg);
        const auto ready = [&](Poco::Timespan slice) { return server.poll(slice, Poco::Net::Socket::SELECT_READ); };
        if (!WaitInSlices(ready, FStopped, getTimeout()))
            throw Poco::Net::FTPException("The server has not initiated a data connection");
        return server.acceptConnection();
    }

    void SendTransferCommand(const std::string &command, const std::string &arg)
    {
        std::string response;
        const int status = sendCommand(command, arg, response);
        if (!isPositivePreliminary(status))
            throw ETransferRefused(command + " command failed", response, status);
    }

    TDataOpened FDataOpened;
    const std::atomic<bool> &FStopped;
};

struct TFtpSession::TStepText
{
    QString Doing;  // the step as a noun phrase, for the time limit
    QString Failed; // the sentence that begins its failures
};

// The connection, what the session knows of the server, and the watchdog:
// a thread that cuts the running step's connections at its deadline or at
// an interrupt (the data connection at once, the control connection after a
// grace), as Poco's own time-outs bound only each read.
class TFtpSession::TImpl final : public IFtpCommands
{
public:
    using TClock = std::chrono::steady_clock;

    TImpl(TLog log, std::chrono::milliseconds stepLimit)
        : Log(std::move(log)), StepLimit(stepLimit), FWatchdog([this] { Watch(); })
    {}

    ~TImpl()
    {
        {
            std::lock_guard lock(FMutex);
            FQuit = true;
        }
        FWake.notify_all();
        FWatchdog.join();
    }

    TLog Log;
    const std::chrono::milliseconds StepLimit;
    std::unique_ptr<TPocoSession> Poco;
    QString Dir;              // the current folder as far as known; empty when not
    QString User;             // the name logged in with
    bool MdtmUnknown = false; // MDTM does not tell (not known, or limited): presence is asked by SIZE

    // Whether a command's 550 means "no such file": it answered for a file
    // the listing shows.
    enum class TTrust
    {
        Unasked,
        Answered,
        Refused,
    };
    TTrust MdtmTrust = TTrust::Unasked;
    TTrust SizeTrust = TTrust::Unasked;

    // Asks command of listedFile once per connection; a name that MDTM
    // would take as a time to set is not asked, and tells nothing.
    bool Trusts(const char *command, TTrust &trust, const QString &listedFile)
    {
        const bool usable = !listedFile.isEmpty() && IsSafeFtpName(listedFile) &&
                            !(qstrcmp(command, "MDTM") == 0 && SetsTime(listedFile));
        if (trust == TTrust::Unasked && usable) {
            QString reply;
            trust = Session().Command(command, listedFile, reply) / 100 == 2 ? TTrust::Answered : TTrust::Refused;
        }
        return trust == TTrust::Answered;
    }
    TPageReplacement Replacement{*this};
    std::atomic<bool> Stopped{false}; // the running step was cut

    struct TEnd
    {
        bool Expired = false;
    };

    // False when the session was interrupted: the step must not start.
    // grace: how long the control connection outlives the deadline.
    bool Begin(std::chrono::milliseconds limit, std::chrono::milliseconds grace, bool evenInterrupted = false)
    {
        std::lock_guard lock(FMutex);
        if (FInterrupted && !evenInterrupted)
            return false;
        FRunning = true;
        FExpired = false;
        Stopped = false;
        FDeadline = TClock::now() + limit;
        FDeadlineGrace = grace;
        FWake.notify_all();
        return true;
    }

    TEnd End()
    {
        std::lock_guard lock(FMutex);
        FRunning = false;
        FDeadline.reset();
        FCutControlAt.reset();
        FData = Poco::Net::StreamSocket();
        return {FExpired};
    }

    void Interrupt()
    {
        std::lock_guard lock(FMutex);
        FInterrupted = true;
        if (FRunning)
            StopStep(ControlGrace);
    }

    // True once the watchdog has cut the control connection.
    bool ControlCut()
    {
        std::lock_guard lock(FMutex);
        return FControlCut;
    }

    void SetControl(const Poco::Net::StreamSocket &socket)
    {
        std::lock_guard lock(FMutex);
        FControl = socket;
        FControlCut = false;
    }

    void SetData(const Poco::Net::StreamSocket &socket)
    {
        std::lock_guard lock(FMutex);
        FData = socket;
        // Opened after the cut: the transfer must not start.
        if (Stopped)
            CutTransfer(FData);
    }

    // The session closes the data connection to end a transfer; no second
    // handle may keep it open.
    void ForgetData()
    {
        std::lock_guard lock(FMutex);
        FData = Poco::Net::StreamSocket();
    }

    TPocoSession &Session()
    {
        if (!Poco)
            throw Exception(QStringLiteral("FTPサーバーに接続していません。"));
        return *Poco;
    }

    // The folder in a sentence: "フォルダー /www " or "現在のフォルダー".
    QString DirLabel() const
    {
        return Dir.isEmpty() ? QStringLiteral("現在のフォルダー") : QStringLiteral("フォルダー %1 ").arg(Dir);
    }

    QString Folder() const override { return Dir; }
    QString RemotePath(const QString &name) const override { return JoinPath(Dir, name); }
    QString UserName() const override { return User; }
    void AddLog(const QString &line) override { Log(line); }

    // Opens the control connection in slices, so that an interrupt or the
    // time limit need not wait for the connect's own time-out.
    void OpenControl(const TFtpConfig &config)
    {
        Poco::Net::StreamSocket socket;
        try {
            socket = ConnectInSlices(
                Poco::Net::SocketAddress(config.FHost.toStdString(), static_cast<Poco::UInt16>(config.FPort)), Stopped,
                IoTimeout);
        } catch (const Poco::Exception &e) {
            // One line: no server has said anything yet.
            throw EFtpException(QStringLiteral("FTPサーバー %1（ポート %2）に接続できませんでした（%3）。")
                                    .arg(config.FHost)
                                    .arg(config.FPort)
                                    .arg(PocoErrorText(e)));
        }
        SetControl(socket);
        Poco = std::make_unique<TPocoSession>(
            socket, [this](const Poco::Net::StreamSocket &data) { SetData(data); }, Stopped);
        Poco->setTimeout(IoTimeout);
        Poco->ReadGreeting();
    }

    void LogIn(const TFtpConfig &config)
    {
        try {
            Poco->login(config.FUser.toStdString(), config.FPassword.toStdString());
        } catch (const Poco::Net::FTPException &e) {
            const QString reply = ServerReply(e);
            if (reply.startsWith(QLatin1String("530")))
                throw EFtpReplyError(
                    QStringLiteral("FTPサーバーがユーザー名「%1」またはパスワードを受け付けませんでした。")
                        .arg(config.FUser) +
                    u'\n' + reply);
            throw;
        }
        Poco->setFileType(Poco::Net::FTPClientSession::TYPE_TEXT);
        Poco->setPassive(config.FPassive);
    }

    // what: the LIST argument (options, a name).
    std::string ReadListing(bool detailed, const std::string &what = {}) override
    {
        std::istream &in = Session().beginList(what, detailed);
        std::string text(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>{});
        ForgetData();
        Poco->endList();
        return text;
    }

    bool Remove(const QString &name) override
    {
        QString reply;
        return Session().Command("DELE", name, reply) / 100 == 2;
    }

    bool SendFile(QFile &file, const QString &localFile, const QString &remoteName, const QString &shown,
                  QString *refusal) override
    {
        file.seek(0);
        std::ostream *out = nullptr;
        try {
            out = &Poco->beginUpload(remoteName.toStdString());
        } catch (const ETransferRefused &e) {
            // A full store (552) would refuse the page's own name too, after
            // emptying it on some servers: that stays a failure.
            if (!refusal || e.code() / 100 != 5 || e.code() == 552)
                throw;
            *refusal = ServerReply(e);
            return false;
        }
        const TFileSendResult sent = SendFileData(file, *out, Poco->getTimeout(), &Stopped);
        ForgetData();
        if (Stopped) {
            Poco->EndCutTransfer();
            throw TStepStopped();
        }
        if (!sent.ReadError.isEmpty()) {
            try {
                Poco->endUpload();
            } catch (const Poco::Exception &) {
                // The file could not be read: that is the failure to report.
            }
            throw EInOutError(ReadErrorText(localFile, sent.ReadError));
        }
        Poco->endUpload();
        if (sent.Cut)
            throw EInOutError(PartlySentText(shown));
        return true;
    }

    int Command(const char *command, const QString &arg, QString &reply) override
    {
        return Poco->Command(command, arg, reply);
    }

private:
    void StopStep(std::chrono::milliseconds grace)
    {
        Stopped = true;
        CutTransfer(FData);
        if (!FCutControlAt)
            FCutControlAt = TClock::now() + grace;
        FWake.notify_all();
    }

    void Watch()
    {
        std::unique_lock lock(FMutex);
        while (!FQuit) {
            std::optional<TClock::time_point> next = FDeadline;
            if (FCutControlAt && (!next || *FCutControlAt < *next))
                next = FCutControlAt;
            if (!next) {
                FWake.wait(lock);
                continue;
            }
            FWake.wait_until(lock, *next);
            const TClock::time_point now = TClock::now();
            if (FDeadline && now >= *FDeadline) {
                FDeadline.reset();
                FExpired = true;
                StopStep(FDeadlineGrace);
            }
            if (FCutControlAt && now >= *FCutControlAt) {
                FCutControlAt.reset();
                ShutDown(FControl);
                FControlCut = true;
            }
        }
    }

    std::mutex FMutex; // guards everything below
    std::condition_variable FWake;
    Poco::Net::StreamSocket FControl;
    Poco::Net::StreamSocket FData;
    bool FRunning = false;
    bool FExpired = false;
    bool FInterrupted = false;
    bool FControlCut = false;
    bool FQuit = false;
    std::optional<TClock::time_point> FDeadline;
    std::chrono::milliseconds FDeadlineGrace{};
    std::optional<TClock::time_point> FCutControlAt;
    std::thread FWatchdog; // last: starts once the rest is there
};

TFtpSession::TFtpSession(TLog log, std::chrono::milliseconds stepLimit)
    : FImpl(std::make_unique<TImpl>(std::move(log), stepLimit))
{}

TFtpSession::~TFtpSession()
{
    Disconnect();
}

QString TFtpSession::TemporaryName(const QString &remoteName)
{
    // Hidden, and no page by its ending; the process id keeps two programs
    // storing the same page apart.
    return QStringLiteral(".%1.%2.tmp").arg(remoteName).arg(QCoreApplication::applicationPid());
}

QString TFtpSession::TemporaryNameOwner(const QString &entry)
{
    // ".NAME.DIGITS.tmp", read from the end: a folder's every entry is read
    // this way once, so no pattern is built per name.
    static const QLatin1String ending(".tmp");
    if (!entry.startsWith(u'.') || !entry.endsWith(ending))
        return {};
    qsizetype digits = entry.size() - ending.size();
    while (digits > 0 && entry.at(digits - 1) >= u'0' && entry.at(digits - 1) <= u'9')
        --digits;
    const qsizetype dot = digits - 1;
    if (digits == entry.size() - ending.size() || dot < 2 || entry.at(dot) != u'.')
        return {};
    return entry.mid(1, dot - 1);
}

void TFtpSession::Interrupt()
{
    FInterrupted = true;
    FImpl->Interrupt();
}

void TFtpSession::CheckInterrupted() const
{
    if (FInterrupted)
        throw EFtpInterrupted();
}

void TFtpSession::Run(const TStepText &step, const std::function<void()> &work)
{
    CheckInterrupted();
    if (FImpl->ControlCut())
        throw EFtpException(step.Failed + u'\n' +
                            QStringLiteral("前の手順が制限時間を過ぎたため、FTPサーバーとの接続は切れています。"));
    const TNoSigPipe noSigPipe;
    if (!FImpl->Begin(FImpl->StepLimit, ControlGrace))
        throw EFtpInterrupted();
    std::exception_ptr failure;
    try {
        work();
    } catch (...) {
        failure = std::current_exception();
    }
    const TImpl::TEnd end = FImpl->End();
    CheckInterrupted();
    if (end.Expired)
        throw EFtpException(TimeLimitText(step.Doing, FImpl->StepLimit));
    if (!failure)
        return;
    try {
        std::rethrow_exception(failure);
    } catch (const Poco::Net::FTPException &e) {
        throw EFtpReplyError(step.Failed + u'\n' + ServerReply(e));
    } catch (const Poco::Exception &e) {
        throw EFtpException(step.Failed + u'\n' + PocoErrorText(e));
    } catch (const TStepStopped &) {
        throw EFtpException(step.Failed);
    } catch (const EFtpReplaceError &e) {
        // The store left the page as it was, or could not end as it must.
        throw EFtpReplyError(step.Failed + u'\n' + e.Message());
    }
}

void TFtpSession::Connect(const TFtpConfig &config)
{
    if (config.FPort < 1 || config.FPort > 65535)
        throw EArgumentException(
            QStringLiteral("ポート番号%1は使えません。1以上65535以下の数値を指定してください。").arg(config.FPort));
    if (!IsSafeFtpName(config.FUser) || !IsSafeFtpName(config.FPassword))
        throw EArgumentException(
            QStringLiteral("ユーザー名またはパスワードに改行などの使えない文字が含まれています。"));

    FImpl->Dir.clear();
    FImpl->User = config.FUser;
    FImpl->MdtmUnknown = false;
    FImpl->MdtmTrust = FImpl->SizeTrust = TImpl::TTrust::Unasked;
    FImpl->Replacement.ForgetServersWays();
    FImpl->Log(QStringLiteral("%1:%2 に接続しています...").arg(config.FHost).arg(config.FPort));
    Run({QStringLiteral("FTPサーバーへの接続とログイン"), QStringLiteral("FTPサーバーにログインできませんでした。")},
        [&] {
            FImpl->OpenControl(config);
            FImpl->Log(QStringLiteral("接続しました。"));
            FImpl->LogIn(config);
        });
    FImpl->Log(QStringLiteral("ログインしました。"));
}

QByteArray TFtpSession::List(bool hidden)
{
    const QString dir = FImpl->DirLabel();
    std::string listing;
    Run({dir + QStringLiteral("の一覧の取得"), dir + QStringLiteral("の一覧を取得できませんでした。")},
        [&] { listing = FImpl->ReadListing(true, hidden ? "-a" : std::string()); });
    return QByteArray::fromStdString(listing);
}

QStringList TFtpSession::NameList()
{
    const QString dir = FImpl->DirLabel();
    std::string names;
    Run({dir + QStringLiteral("のファイル名の一覧の取得"),
         dir + QStringLiteral("のファイル名の一覧を取得できませんでした。")},
        [&] { names = FImpl->ReadListing(false); });
    QStringList result;
    for (QString line : QString::fromUtf8(names).split(u'\n', Qt::SkipEmptyParts)) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        // Some servers name each entry with the folder's path.
        line = line.mid(line.lastIndexOf(u'/') + 1);
        if (!line.isEmpty())
            result += line;
    }
    return result;
}

std::optional<bool> TFtpSession::IsThere(const QString &name, const QString &listedFile)
{
    CheckFileName(name);
    const QString shown = FImpl->RemotePath(name);
    std::optional<bool> there;
    Run({QStringLiteral("ファイル %1 の有無の問い合わせ").arg(shown),
         QStringLiteral("ファイル %1 の有無を問い合わせられませんでした。").arg(shown)},
        [&] {
            TPocoSession &session = FImpl->Session();
            QString reply;
            // A 550 says "not there" only from a command that answers for a
            // file the listing shows.
            const auto tells = [&](const char *command, TImpl::TTrust &trust, int status) {
                if (status / 100 == 2)
                    there = true;
                else if (status == 550 && FImpl->Trusts(command, trust, listedFile))
                    there = false;
                return there.has_value();
            };
            if (!FImpl->MdtmUnknown && !SetsTime(name)) {
                const int status = session.Command("MDTM", name, reply);
                if (tells("MDTM", FImpl->MdtmTrust, status))
                    return;
                // Not known, or limited: SIZE asks from now on.
                if (status != 550 || FImpl->MdtmTrust == TImpl::TTrust::Refused)
                    FImpl->MdtmUnknown = true;
            }
            // In text mode a 550 to SIZE may only mean "not in this mode".
            if (session.Command("TYPE", QStringLiteral("I"), reply) / 100 != 2)
                return;
            tells("SIZE", FImpl->SizeTrust, session.Command("SIZE", name, reply));
            // Pages go in text mode.
            session.setFileType(Poco::Net::FTPClientSession::TYPE_TEXT);
        });
    return there;
}

std::optional<QByteArray> TFtpSession::ListName(const QString &name)
{
    CheckFileName(name);
    const QString shown = FImpl->RemotePath(name);
    std::optional<std::string> listing;
    Run({QStringLiteral("ファイル %1 の一覧の取得").arg(shown),
         QStringLiteral("ファイル %1 の一覧を取得できませんでした。").arg(shown)},
        [&] {
            FImpl->Session();
            listing = ListingOfName(*FImpl, name);
        });
    if (!listing)
        return std::nullopt;
    return QByteArray::fromStdString(*listing);
}

QString TFtpSession::CurrentDir()
{
    std::string dir;
    Run({QStringLiteral("現在のフォルダー名の取得"), QStringLiteral("現在のフォルダー名を取得できませんでした。")},
        [&] { dir = FImpl->Session().getWorkingDirectory(); });
    FImpl->Dir = QString::fromStdString(dir);
    return FImpl->Dir;
}

void TFtpSession::ChangeDir(const QString &path)
{
    if (!IsSafeFtpName(path))
        throw EArgumentException(QStringLiteral("フォルダー名に改行などの使えない文字が含まれています。"));
    const QString target = path.startsWith(u'/') ? path : JoinPath(FImpl->Dir, path);
    Run({QStringLiteral("フォルダー %1 への移動").arg(target),
         QStringLiteral("フォルダー %1 に移動できませんでした。").arg(target)},
        [&] { FImpl->Session().setWorkingDirectory(path.toStdString()); });
    FImpl->Dir = target;
}

void TFtpSession::ChangeToParent()
{
    const QString from = FImpl->Dir.isEmpty() ? QString() : QStringLiteral("フォルダー %1 から").arg(FImpl->Dir);
    Run({from + QStringLiteral("一つ上のフォルダーへの移動"),
         from + QStringLiteral("一つ上のフォルダーに移動できませんでした。")},
        [&] { FImpl->Session().cdup(); });
    FImpl->Dir = FImpl->Dir.startsWith(u'/') ? ParentPath(FImpl->Dir) : QString();
}

void TFtpSession::StoreFile(const QString &localFile, const QString &remoteName, const TReplacedFile &replaced)
{
    CheckFileName(remoteName);
    if (!replaced.LinkTarget.isEmpty())
        CheckFileName(replaced.LinkTarget);
    const std::unique_ptr<QFile> file = OpenFileForReading(localFile);
    const QString shown = FImpl->RemotePath(remoteName);
    Run({QStringLiteral("ファイル %1 の送信").arg(shown),
         QStringLiteral("ファイル %1 を送信できませんでした。").arg(shown)},
        [&] {
            FImpl->Session();
            FImpl->Replacement.Store(*file, localFile, remoteName, shown, replaced);
        });
}

bool TFtpSession::RemoveFile(const QString &name)
{
    CheckFileName(name);
    const QString shown = FImpl->RemotePath(name);
    bool removed = false;
    Run({QStringLiteral("ファイル %1 の削除").arg(shown),
         QStringLiteral("ファイル %1 を削除できませんでした。").arg(shown)},
        [&] { removed = FImpl->Remove(name); });
    return removed;
}

void TFtpSession::Disconnect()
{
    if (FImpl->Poco) {
        const TNoSigPipe noSigPipe;
        // Quickly, as the window is closing; the server ends the session
        // itself when the goodbye does not come.
        FImpl->Begin(FInterrupted ? ControlGrace : GoodbyeLimit, std::chrono::milliseconds(0), true);
        try {
            FImpl->Poco->DropDataStream();
            FImpl->Poco->logout();
        } catch (...) {
        }
        // The watchdog lets go of the control connection before it is
        // closed: a shutdown after the close could hit another connection
        // that has been given the same descriptor meanwhile.
        FImpl->End();
        FImpl->SetControl(Poco::Net::StreamSocket());
        try {
            FImpl->Poco->close();
        } catch (...) {
        }
        FImpl->Poco.reset();
    }
}

} // namespace Ftp
