#include "utility/ftp/FTP.Session.h"

#include "platform/FileWriting.h"
#include "utility/errors/ErrorText.h"

#include <Poco/Exception.h>
#include <Poco/Net/FTPClientSession.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/SocketStream.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Net/StreamSocketImpl.h>

#include <QFile>

#include <iterator>
#include <mutex>
#include <pthread.h>
#include <string>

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
        const QByteArray chunk = file.read(64 * 1024);
        if (chunk.isEmpty()) {
            if (file.error() != QFileDevice::NoError)
                result.ReadError = file.errorString();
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

// The Poco session with what the interrupt needs: the data socket, and a way
// to drop an aborted transfer's stream without Poco flushing it into a dead
// connection later.
class TPocoSession final : public Poco::Net::FTPClientSession
{
public:
    explicit TPocoSession(const Poco::Net::StreamSocket &control) : Poco::Net::FTPClientSession(control, true) {}

    Poco::Net::StreamSocket DataSocket()
    {
        return _pDataStream ? TSocketHandle(_pDataStream->rdbuf()->socketImpl()) : Poco::Net::StreamSocket();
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
};

// The connection and the socket handles the interrupt shuts down from
// another thread.
class TFtpSession::TImpl final
{
public:
    TLog Log;
    std::unique_ptr<TPocoSession> Poco;

    std::mutex Mutex; // guards the two handles below
    Poco::Net::StreamSocket Control;
    Poco::Net::StreamSocket Data;

    void SetSocket(Poco::Net::StreamSocket &slot, const Poco::Net::StreamSocket &socket)
    {
        std::lock_guard lock(Mutex);
        slot = socket;
    }
    void ShutDownAll()
    {
        std::lock_guard lock(Mutex);
        ShutDown(Control);
        ShutDown(Data);
    }
};

TFtpSession::TFtpSession(TLog log) : FImpl(std::make_unique<TImpl>())
{
    FImpl->Log = std::move(log);
}

TFtpSession::~TFtpSession()
{
    Disconnect();
}

void TFtpSession::Interrupt()
{
    FInterrupted = true;
    FImpl->ShutDownAll();
}

void TFtpSession::CheckInterrupted() const
{
    if (FInterrupted)
        throw EFtpInterrupted();
}

template <class F> auto TFtpSession::Guard(F &&step)
{
    CheckInterrupted();
    const TNoSigPipe noSigPipe;
    try {
        return step();
    } catch (const Poco::Net::FTPException &e) {
        if (FInterrupted)
            throw EFtpInterrupted();
        throw EFtpReplyError(PocoErrorText(e));
    } catch (const Poco::Exception &e) {
        if (FInterrupted)
            throw EFtpInterrupted();
        throw EFtpException(PocoErrorText(e));
    }
}

Poco::Net::FTPClientSession &TFtpSession::Connected()
{
    if (!FImpl->Poco)
        throw Exception(QStringLiteral("FTPサーバーに接続していません。"));
    return *FImpl->Poco;
}

void TFtpSession::Connect(const TFtpConfig &config)
{
    if (config.FPort < 1 || config.FPort > 65535)
        throw EArgumentException(
            QStringLiteral("ポート番号%1は使えません。1以上65535以下の数値を指定してください。").arg(config.FPort));
    if (!IsSafeFtpName(config.FUser) || !IsSafeFtpName(config.FPassword))
        throw EArgumentException(
            QStringLiteral("ユーザー名またはパスワードに改行などの使えない文字が含まれています。"));

    FImpl->Log(QStringLiteral("%1:%2 に接続しています...").arg(config.FHost).arg(config.FPort));
    const Poco::Timespan timeout(30, 0);
    Guard([&] {
        Poco::Net::StreamSocket socket;
        socket.connect(Poco::Net::SocketAddress(config.FHost.toStdString(), static_cast<Poco::UInt16>(config.FPort)),
                       timeout);
        FImpl->SetSocket(FImpl->Control, socket);
    });
    // An interrupt during the connect found no socket to shut down yet.
    CheckInterrupted();
    FImpl->Log(QStringLiteral("接続しました。"));
    Guard([&] {
        FImpl->Poco = std::make_unique<TPocoSession>(FImpl->Control);
        FImpl->Poco->setTimeout(timeout);
        FImpl->Poco->login(config.FUser.toStdString(), config.FPassword.toStdString());
        FImpl->Poco->setFileType(Poco::Net::FTPClientSession::TYPE_TEXT);
        FImpl->Poco->setPassive(config.FPassive);
    });
    FImpl->Log(QStringLiteral("ログインしました。"));
}

QByteArray TFtpSession::List()
{
    std::string listing = Guard([this] {
        Poco::Net::FTPClientSession &session = Connected();
        std::istream &in = session.beginList(std::string(), true);
        std::string text(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>{});
        session.endList();
        return text;
    });
    CheckInterrupted();
    return QByteArray::fromStdString(listing);
}

QStringList TFtpSession::NameList()
{
    const std::string names = Guard([this] {
        Poco::Net::FTPClientSession &session = Connected();
        std::istream &in = session.beginList(std::string(), false);
        std::string text(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>{});
        session.endList();
        return text;
    });
    CheckInterrupted();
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

bool TFtpSession::HasSize(const QString &name)
{
    if (!IsSafeFtpName(name))
        throw EArgumentException(QStringLiteral("ファイル名に改行などの使えない文字が含まれています。"));
    return Guard([&] {
        std::string response;
        const int status = Connected().sendCommand("SIZE", name.toStdString(), response);
        return status == 213;
    });
}

QString TFtpSession::CurrentDir()
{
    return QString::fromStdString(Guard([this] { return Connected().getWorkingDirectory(); }));
}

void TFtpSession::ChangeDir(const QString &path)
{
    if (!IsSafeFtpName(path))
        throw EArgumentException(QStringLiteral("フォルダー名に改行などの使えない文字が含まれています。"));
    Guard([&] { Connected().setWorkingDirectory(path.toStdString()); });
}

void TFtpSession::ChangeToParent()
{
    Guard([this] { Connected().cdup(); });
}

void TFtpSession::StoreFile(const QString &localFile, const QString &remoteName)
{
    if (!IsSafeFtpName(remoteName))
        throw EArgumentException(QStringLiteral("ファイル名に改行などの使えない文字が含まれています。"));
    QFile file(localFile);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(ReadErrorText(localFile, file.errorString()));
    TFileSendResult sent;
    Guard([&] {
        Connected();
        std::ostream &out = FImpl->Poco->beginUpload(remoteName.toStdString());
        // Set before the interrupt is tested: an interrupt either sees this
        // socket or has already raised the flag the sending tests.
        FImpl->SetSocket(FImpl->Data, FImpl->Poco->DataSocket());
        sent = SendFileData(file, out, FImpl->Poco->getTimeout(), &FInterrupted);
        // The session closes the data connection to end the transfer; no
        // second handle may keep it open.
        FImpl->SetSocket(FImpl->Data, Poco::Net::StreamSocket());
        if (FInterrupted) {
            EndAbortedTransfer();
            return;
        }
        FImpl->Poco->endUpload();
    });
    CheckInterrupted();
    if (!sent.ReadError.isEmpty())
        throw EInOutError(ReadErrorText(localFile, sent.ReadError));
    if (sent.Cut)
        throw EInOutError(PartlySentText(remoteName));
}

void TFtpSession::EndAbortedTransfer()
{
    // Poco's abort leaves the stream to the next command, which would flush
    // it into the shut connection: it goes now, unflushed.
    FImpl->Poco->DropDataStream();
    try {
        FImpl->Poco->abort();
    } catch (...) {
        // The connection is going away with the window.
    }
}

void TFtpSession::Disconnect()
{
    if (FImpl->Poco) {
        const TNoSigPipe noSigPipe;
        try {
            // Quickly, as the window is closing; the server ends the session
            // itself when the reply does not come.
            FImpl->Poco->setTimeout(Poco::Timespan(5, 0));
            FImpl->Poco->DropDataStream();
            FImpl->Poco->close();
        } catch (...) {
        }
        FImpl->Poco.reset();
    }
    FImpl->SetSocket(FImpl->Control, Poco::Net::StreamSocket());
    FImpl->SetSocket(FImpl->Data, Poco::Net::StreamSocket());
}

} // namespace Ftp
