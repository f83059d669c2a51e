/*
 * Wraps a Poco FTP client session in TFtp, turning Poco's exceptions into this unit's own and
 * refusing any text for the server that holds a CR, LF or NUL. The instance methods work on one
 * session that the caller keeps open: Connect, then ChangeDir, then transfers. List turns Unix and
 * DOS listing lines into names with a regular-file flag, which DownloadFiles, DeleteFile and
 * ExistFile filter against. The static overloads each run one job on their own session through
 * RunOnOwnConnection, which connects, enters a folder if one is given, runs the job and
 * disconnects even when the job throws. Uploads may go to a timestamped temporary name that is
 * then renamed, and downloads create the local file exclusively and remove it again on failure.
 */
#include "utility/ftp/FTP.h"
#include "utility/files/FileNamePart.h"
#include "utility/ftp/FTP.Session.h"

#include "platform/Exceptions.h"
#include "platform/FileWriting.h"
#include "platform/SystemErrorText.h"
#include "utility/errors/ErrorText.h"

#include <Poco/Exception.h>
#include <Poco/Net/FTPClientSession.h>
#include <Poco/Net/NetException.h>

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <istream>
#include <ostream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace Ftp {

namespace {

// Size of the read buffer in DownloadFile, which lives on the stack, so each call takes 64 KiB of
// stack.
constexpr qint64 ChunkSize = 64 * 1024;

// A CR or LF would end the protocol line early and let the rest be read as a
// command of its own; a NUL cuts it on many servers.
void CheckProtocolText(const QString &Text)
{
    if (!IsSafeFtpName(Text))
        throw EArgumentException(QStringLiteral("FTPの名前に使えない文字(改行またはNUL)が含まれています。"));
}

// Every string sent to the server passes through here, so a bad character fails before any network
// call is made.
std::string ToWire(const QString &Text)
{
    CheckProtocolText(Text);
    return Text.toStdString();
}

// Poco reports failures with its own exception family; callers of this unit
// catch ours.
template <typename F> auto Guard(F &&Step) -> decltype(Step())
{
    const TNoSigPipe noSigPipe;
    try {
        return Step();
    } catch (const Poco::Exception &e) {
        throw EFtpException(PocoErrorText(e));
    }
}

// Case-folded glob match with '*' and '?' that backtracks only to the last star. Example: "a.txt"
// against "*.TXT": the star records n=0, 'a' fails against '.', so n steps to 1, then ".txt"
// matches ".TXT" case-folded and m reaches the end, giving true. An empty mask matches only an
// empty name.
bool MatchesMask(QStringView Name, QStringView Mask)
{
    qsizetype n = 0, m = 0, starMask = -1, starName = 0;
    while (n < Name.size()) {
        if (m < Mask.size() && Mask[m] == u'*') {
            starMask = m++;
            starName = n;
        } else if (m < Mask.size() && (Mask[m] == u'?' || Mask[m].toCaseFolded() == Name[n].toCaseFolded())) {
            ++m;
            ++n;
        } else if (starMask >= 0) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest, so "abc" matches "abc**".
    while (m < Mask.size() && Mask[m] == u'*')
        ++m;
    return m == Mask.size();
}

// A listing entry becomes a local file name: anything that could climb out of
// the destination folder or cut the path is refused.
QString JoinLocalPath(const QString &Dir, const QString &Name)
{
    // Dir is checked only for NUL, because it may hold '/'; Name must be a single path component.
    if (Dir.contains(QChar(u'\0')) || Name.isEmpty() || Name.contains(QChar(u'\0')) || Name.contains(u'/') ||
        Name == u"." || Name == u"..")
        throw EArgumentException(QStringLiteral("パスに使えない文字が含まれています: %1").arg(Name));
    // An empty Dir gives the bare Name, so the file lands in the process's current directory.
    if (Dir.isEmpty() || Dir.endsWith(u'/'))
        return Dir + Name;
    return Dir + u'/' + Name;
}

// Group 1 is the type letter and group 2 everything after the time-or-year field. The lazy owner
// part lets either one or two owner columns match. Link names still carry " -> target" here.
const QRegularExpression &UnixListLine()
{
    // type + permissions, links, owner (and group), size, month day time-or-year, name
    static const QRegularExpression re(
        QStringLiteral(R"(^([-dlbcps])\S{9}\S*\s+\d+\s+.+?\s+\d+\s+\S{3}\s+\d{1,2}\s+(?:\d{1,2}:\d{2}|\d{4})\s(.+)$)"));
    return re;
}

// Group 1 is "<DIR>" or the size, and group 2 is the name.
const QRegularExpression &DosListLine()
{
    static const QRegularExpression re(
        QStringLiteral(R"(^\d{2}-\d{2}-\d{2,4}\s+\d{1,2}:\d{2}(?:[AaPp][Mm])?\s+(<DIR>|\d+)\s+(.+)$)"));
    return re;
}

} // namespace

// The session is not owned. The static helpers below keep it on their own stack for the object's
// whole life.
TFtp::TFtp(Poco::Net::FTPClientSession *IdFTP) : FIdFTP(IdFTP) {}

void TFtp::Notify(const TFtpExecuteEvent &Event, TExecuteEventType Type, const QString &FileName)
{
    if (Event)
        Event(this, Type, FileName);
}

void TFtp::Connect(const QString &Host, const QString &Username, const QString &Password, std::uint16_t Port,
                   bool Passive)
{
    // All three are converted before the connection opens, so a refused character never reaches
    // the server.
    const std::string host = ToWire(Host), user = ToWire(Username), password = ToWire(Password);
    Guard([&] {
        FIdFTP->setPassive(Passive);
        FIdFTP->open(host, Port);
        FIdFTP->login(user, password);
    });
}

void TFtp::ChangeDir(const QString &Dir)
{
    const std::string dir = ToWire(Dir);
    Guard([&] {
        // Skips the CWD when the server already reports this folder. The strings are compared
        // exactly, so "dir/" and "dir" still cause a CWD.
        if (FIdFTP->getWorkingDirectory() != dir)
            FIdFTP->setWorkingDirectory(dir);
    });
}

void TFtp::Disconnect()
{
    // A closed session is left alone, so a second call, as in RunOnOwnConnection's cleanup, does
    // nothing.
    if (!FIdFTP->isOpen())
        return;
    const TNoSigPipe noSigPipe;
    // Network and timeout errors on close are swallowed because the session is being dropped
    // anyway. Other Poco errors are still reported.
    try {
        FIdFTP->close();
    } catch (const Poco::Net::NetException &) {
    } catch (const Poco::TimeoutException &) {
    } catch (const Poco::Exception &e) {
        throw EFtpException(PocoErrorText(e));
    }
}

void TFtp::Upload(const QString &ASourceFile, const QString &ADestFile, bool UseTemporaryFile, bool FileIsBinary)
{
    const std::string dest = ToWire(ADestFile);
    // The local file is opened before any server command, so a missing source fails without
    // touching the server.
    const std::unique_ptr<QFile> sourceFile = OpenFileForReading(ASourceFile);
    QFile &source = *sourceFile;

    // The temporary name is the local time to the millisecond plus ".tmp", in the server's current
    // folder.
    const std::string target =
        UseTemporaryFile
            ? QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz'.tmp'")).toStdString()
            : dest;
    Guard([&] {
        FIdFTP->setFileType(FileIsBinary ? Poco::Net::FTPClientSession::TYPE_BINARY
                                         : Poco::Net::FTPClientSession::TYPE_TEXT);
        std::ostream &out = FIdFTP->beginUpload(target);
        const TFileSendResult sent = SendFileData(source, out, FIdFTP->getTimeout());
        // endUpload runs before the checks below so the transfer's reply is read. A read error is
        // then reported ahead of a cut transfer.
        FIdFTP->endUpload();
        if (!sent.ReadError.isEmpty())
            throw EInOutError(ReadErrorText(ASourceFile, sent.ReadError));
        if (sent.Cut)
            throw EFtpException(PartlySentText(ADestFile));
    });
    if (!UseTemporaryFile)
        return;
    // On a failed rename the temporary copy is removed and the rename's error is rethrown.
    try {
        Guard([&] { FIdFTP->rename(target, dest); });
    } catch (const Exception &) {
        // The stored copy is of no use under its temporary name.
        try {
            // A failure to remove is ignored so that the rename's exception is the one that
            // propagates.
            FIdFTP->remove(target);
        } catch (const Poco::Exception &) {
        }
        throw;
    }
}

void TFtp::DownloadFile(const QString &ASourceFile, const QString &ADestFile)
{
    const std::string source = ToWire(ASourceFile);
    // Made by the system's call, which gives the reason's number.
    const int fd = ::open(QFile::encodeName(ADestFile).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    QFile dest(ADestFile);
    // QFile takes ownership of fd through AutoCloseHandle. Only when that adoption fails is fd
    // closed by hand below.
    if (fd < 0 || !dest.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        const QString reason = fd < 0 ? SystemErrorText(errno) : dest.errorString();
        if (fd >= 0)
            ::close(fd);
        throw EFCreateError(QStringLiteral("ファイル \"%1\" を作成できません。%2").arg(ADestFile, reason));
    }
    try {
        Guard([&] {
            std::istream &in = FIdFTP->beginDownload(source);
            bool written = true;
            try {
                char buffer[ChunkSize];
                // The loop stops when the stream fails, at end of data or on error, or when a
                // write falls short.
                while (written && in) {
                    in.read(buffer, sizeof buffer);
                    const std::streamsize got = in.gcount();
                    // errno is cleared before each write, so the value saved after the loop
                    // belongs to the last write alone.
                    errno = 0;
                    // A zero-byte read at end of data counts as written.
                    written = got == 0 || dest.write(buffer, got) == got;
                }
            } catch (...) {
                // When the loop throws, endDownload is still tried so the transfer ends. Its own
                // failure is ignored so the first exception propagates.
                try {
                    FIdFTP->endDownload();
                } catch (const Poco::Exception &) {
                }
                throw;
            }
            // Saved before endDownload, because reading the reply may change errno.
            const int writeError = errno; // of the last write, before the reply is read
            FIdFTP->endDownload();
            // A zero errno falls back to QFile's own error text.
            const auto fail = [&](int error) {
                throw EFCreateError(QStringLiteral("ファイル \"%1\" に書き込めません。%2")
                                        .arg(ADestFile, error != 0 ? SystemErrorText(error) : dest.errorString()));
            };
            if (!written)
                fail(writeError);
            errno = 0;
            if (!dest.flush())
                fail(errno);
        });
    } catch (...) {
        // Made here (O_EXCL), so the name is ours to remove.
        dest.close();
        // Only reached after a failure: the partial file is closed first, then removed.
        QFile::remove(ADestFile);
        throw;
    }
}

QList<TFtp::TListItem> TFtp::List()
{
    std::string text;
    Guard([&] {
        // An empty path with the extended flag lists the current folder.
        std::istream &in = FIdFTP->beginList(std::string(), true);
        std::string line;
        // getline strips only '\n'; a trailing '\r' is chopped per line below.
        while (std::getline(in, line))
            text.append(line).push_back('\n');
        FIdFTP->endList();
    });

    QList<TListItem> items;
    const QStringList lines = QString::fromStdString(text).split(u'\n', Qt::SkipEmptyParts);
    for (QString line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (const auto unix = UnixListLine().match(line); unix.hasMatch()) {
            const QChar type = unix.captured(1).at(0);
            QString name = unix.captured(2);
            // When a link line has no " -> ", indexOf gives -1 and left(-1) keeps the whole name.
            if (type == u'l')
                name = name.left(name.indexOf(QStringLiteral(" -> ")));
            // Only '-' entries count as files; directories, links and devices are listed as
            // non-files.
            items.append({name, type == u'-'});
        } else if (const auto dos = DosListLine().match(line); dos.hasMatch()) {
            items.append({dos.captured(2), dos.captured(1) != u"<DIR>"});
        }
    }
    return items;
}

TStringDynArray TFtp::DownloadFiles(const QString &ADestDir, const QString &FileMask, const TFtpExecuteEvent &Event)
{
    TStringDynArray result;
    // The folder is listed once, and downloads then run in listing order.
    for (const TListItem &item : List()) {
        if (!item.IsFile || !MatchesMask(item.Name, FileMask))
            continue;
        Notify(Event, eeDOWNLOAD, item.Name);
        // Names with '/' or "." / ".." are refused before anything is transferred.
        const QString local = JoinLocalPath(ADestDir, item.Name);
        DownloadFile(item.Name, local);
        Notify(Event, eeDOWNLOADED, local);
        result.append(local);
    }
    return result;
}

void TFtp::DeleteFile(const TStringDynArray &FileNames, const TFtpExecuteEvent &Event)
{
    TStringDynArray sorted = FileNames;
    // The sorted copy allows binary_search. The match is exact and case-sensitive, unlike the mask
    // in DownloadFiles.
    std::sort(sorted.begin(), sorted.end());
    // Only names that appear in the listing are removed, so requested names that are not listed
    // are skipped without error.
    for (const TListItem &item : List()) {
        if (!std::binary_search(sorted.cbegin(), sorted.cend(), item.Name))
            continue;
        Notify(Event, eeDELETE, item.Name);
        const std::string name = ToWire(item.Name);
        Guard([&] { FIdFTP->remove(name); });
        Notify(Event, eeDELETED, item.Name);
    }
}

// True when any listed entry, file or directory, has one of the names. The event is not used.
bool TFtp::ExistFile(const TStringDynArray &FileNames, const TFtpExecuteEvent &)
{
    const QList<TListItem> items = List();
    return std::any_of(items.cbegin(), items.cend(),
                       [&](const TListItem &item) { return FileNames.contains(item.Name); });
}

// Enters Dir and succeeds when the server then reports exactly Dir. Otherwise it makes the parent
// chain first, recursively, then Dir. Example: for "/a/b" with "/a" present, the parent call
// enters "/a", then "/a/b" is made and entered.
bool TFtp::CreateDirectory(const QString &Dir, const TFtpExecuteEvent &Event)
{
    try {
        ChangeDir(Dir);
        if (Guard([&] { return FIdFTP->getWorkingDirectory(); }) == Dir.toStdString())
            return true;
    } catch (const Exception &) {
    }
    // GetParentPath never returns an empty string, so the recursion ends at "/", whose parent is
    // itself.
    const QString parent = GetParentPath(Dir);
    // Only the root is its own parent; a server that will not enter it must
    // not send us round for ever.
    if (parent == Dir || !CreateDirectory(parent, {}))
        return false;
    // Parents are made with no event, so only Dir's own creation is notified.
    try {
        Notify(Event, eeMAKEDIR, Dir);
        const std::string dir = ToWire(Dir);
        Guard([&] { FIdFTP->createDirectory(dir); });
        Notify(Event, eeMAKEDDIR, Dir);
        ChangeDir(Dir);
        return true;
    } catch (const Exception &) {
        return false;
    }
}

namespace {

// One connection for one job: connect, optionally enter a folder, run the
// job, and always disconnect.
template <typename TJob>
auto RunOnOwnConnection(const QString &Host, const QString &Username, const QString &Password, std::uint16_t Port,
                        bool Passive, const QString *Dir, const TFtp::TFtpExecuteEvent &Event, TJob &&Job)
    -> decltype(Job(std::declval<TFtp &>()))
{
    // Both the session and the TFtp that points to it live on this stack frame and end with the
    // call.
    Poco::Net::FTPClientSession session;
    TFtp ftp(&session);
    const auto notify = [&](TFtp::TExecuteEventType type, const QString &name) {
        if (Event)
            Event(&ftp, type, name);
    };
    try {
        notify(TFtp::eeCONNECT, QString());
        ftp.Connect(Host, Username, Password, Port, Passive);
        notify(TFtp::eeCONNECTED, QString());
        if (Dir) {
            notify(TFtp::eeCHANGEDIR, *Dir);
            ftp.ChangeDir(*Dir);
            notify(TFtp::eeCHANGEDIRED, *Dir);
        }
        // In the success path Disconnect runs before returning, so an error on close still reaches
        // the caller.
        if constexpr (std::is_void_v<decltype(Job(ftp))>) {
            Job(ftp);
            ftp.Disconnect();
        } else {
            auto result = Job(ftp);
            ftp.Disconnect();
            return result;
        }
    } catch (...) {
        // A failure while disconnecting during cleanup is ignored so the job's exception is the
        // one rethrown.
        try {
            ftp.Disconnect();
        } catch (const Exception &) {
        }
        throw;
    }
}

} // namespace

void TFtp::Upload(const QString &Host, const QString &Username, const QString &Password, std::uint16_t Port,
                  bool Passive, const TStringDynArray &ASourceFiles, const QString &ADestDir, bool UseTemporaryFile,
                  bool IsOverride, const TFtpExecuteEvent &Event, bool FileIsBinary,
                  const TConfirmOverwrite &ConfirmOverwrite)
{
    RunOnOwnConnection(Host, Username, Password, Port, Passive, &ADestDir, Event, [&](TFtp &ftp) {
        for (const QString &path : ASourceFiles) {
            // Only the name part of the local path is used, inside ADestDir, which
            // RunOnOwnConnection has entered.
            const QString name = FullPathToFileName({path}).constFirst();
            // With IsOverride set, an existing name is skipped unless ConfirmOverwrite is given
            // and answers yes. Each file lists the folder anew.
            if (IsOverride && ftp.ExistFile({name}, Event) &&
                !(ConfirmOverwrite && ConfirmOverwrite(OverwriteQuestion(path))))
                continue;
            ftp.Notify(Event, eeUPLOAD, path);
            ftp.Upload(path, name, UseTemporaryFile, FileIsBinary);
            ftp.Notify(Event, eeUPLOADED, path);
        }
    });
}

TStringDynArray TFtp::Download(const QString &Host, const QString &Username, const QString &Password,
                               std::uint16_t Port, bool Passive, const QString &SourceDir, const QString &DestDir,
                               const QString &FileMask, const TFtpExecuteEvent &Event)
{
    return RunOnOwnConnection(Host, Username, Password, Port, Passive, &SourceDir, Event,
                              [&](TFtp &ftp) { return ftp.DownloadFiles(DestDir, FileMask, Event); });
}

void TFtp::Delete(const QString &Host, const QString &Username, const QString &Password, std::uint16_t Port,
                  bool Passive, const QString &SourceDir, const TStringDynArray &FileNames,
                  const TFtpExecuteEvent &Event)
{
    RunOnOwnConnection(Host, Username, Password, Port, Passive, &SourceDir, Event,
                       [&](TFtp &ftp) { ftp.DeleteFile(FileNames, Event); });
}

bool TFtp::ExistFile(const QString &Host, const QString &Username, const QString &Password, std::uint16_t Port,
                     bool Passive, const QString &SourceDir, const QString &FileName, const TFtpExecuteEvent &Event)
{
    return ExistFile(Host, Username, Password, Port, Passive, SourceDir, TStringDynArray{FileName}, Event);
}

bool TFtp::ExistFile(const QString &Host, const QString &Username, const QString &Password, std::uint16_t Port,
                     bool Passive, const QString &SourceDir, const TStringDynArray &FileNames,
                     const TFtpExecuteEvent &Event)
{
    return RunOnOwnConnection(Host, Username, Password, Port, Passive, &SourceDir, Event,
                              [&](TFtp &ftp) { return ftp.ExistFile(FileNames, Event); });
}

void TFtp::CreateDirectories(const QString &Host, const QString &Username, const QString &Password, std::uint16_t Port,
                             bool Passive, const TStringDynArray &Directries, const TFtpExecuteEvent &Event)
{
    // No folder is entered, so each directory is taken as the server resolves it.
    RunOnOwnConnection(Host, Username, Password, Port, Passive, nullptr, Event, [&](TFtp &ftp) {
        // A directory that cannot be made does not stop the others, because the result is ignored.
        for (const QString &dir : Directries)
            ftp.CreateDirectory(dir, Event);
    });
}

TStringDynArray TFtp::FullPathToFileName(const TStringDynArray &FileNames)
{
    TStringDynArray names;
    names.reserve(FileNames.size());
    // The result keeps the same count and order as FileNames.
    for (const QString &path : FileNames) {
        if (path.contains(QChar(u'\0')))
            throw EArgumentException(QStringLiteral("パスに使えない文字が含まれています: %1").arg(path));
        names.append(FileNames::FileNamePart(path));
    }
    return names;
}

// Examples: "/a/b/" becomes "/a"; "/a" becomes "/"; "a" and "/" both give "/"; in "C:/x" the slash
// after ':' is kept, giving "C:/".
QString TFtp::GetParentPath(const QString &Path)
{
    QString path = Path;
    while (path.endsWith(u'/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(u'/');
    QString parent;
    if (slash > 0) {
        const QChar before = path.at(slash - 1);
        parent = path.left(before == u'/' || before == u':' ? slash + 1 : slash);
    } else if (slash == 0) {
        parent = QStringLiteral("/");
    }
    return parent.isEmpty() ? QStringLiteral("/") : parent;
}

QString TFtp::OverwriteQuestion(const QString &LocalPath)
{
    // CR LF separates the two sentences of the question.
    return QStringLiteral("%1はすでに存在します。\r\n上書きしますか?").arg(LocalPath);
}

} // namespace Ftp
