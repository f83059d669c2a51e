#include "engine/TResultLog.h"

#include "platform/Exceptions.h"
#include "platform/FileWriting.h"
#include "platform/RawByteString.h"
#include "platform/SystemErrorText.h"
#include "platform/TDescriptor.h"
#include "utility/files/StringUtility.h"
#include "utility/text/Utility.Common.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr unsigned short AnsiCodePage = 932;
constexpr std::chrono::milliseconds LockPoll{20};

QString BusyText(const QString &logFileName, std::chrono::milliseconds wait)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait).count();
    return QStringLiteral("ログファイル %1 には他の実行が書き込んでいます。").arg(logFileName) +
           QStringLiteral("%1 秒待っても終わらないため、書き込みませんでした。").arg(seconds);
}

[[noreturn]] void FailToWrite(const QString &fileName, int error)
{
    throw EFCreateError(TWholeFileWriter::ErrorText(fileName, SystemErrorText(error)));
}

// 0 when this user may make new files in the folder that a whole-file write
// of fileName puts its new file in, else the reason it may not.
int FolderError(const QString &fileName)
{
    const QString canonical = QFileInfo(fileName).canonicalFilePath();
    const QString folder = QFileInfo(canonical.isEmpty() ? fileName : canonical).path();
    const QByteArray path = QFile::encodeName(folder);
    if (::faccessat(AT_FDCWD, path.constData(), W_OK | X_OK, AT_EACCESS) == 0)
        return 0;
    return errno;
}

bool NamesFile(const QString &fileName, int fd)
{
    struct stat named
    {
    };
    struct stat held
    {
    };
    return ::stat(QFile::encodeName(fileName).constData(), &named) == 0 && ::fstat(fd, &held) == 0 &&
           named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

// The locks that make appends of several runs to one log follow one another,
// held from the read to the write.
//
// A run that replaces the log holds a lock file beside it: the log itself
// cannot be all of its lock, since a log that does not exist yet has none to
// lock. A run that rewrites the log in place, in a folder where it can make
// no lock file, locks the log itself; so every run that finds the log locks
// it too, whichever way it writes, and so the two kinds of run exclude each
// other. The lock file stays, so that every run locks the same one.
class TLogLock final
{
public:
    TLogLock(const QString &logFileName, std::chrono::milliseconds wait)
        : FLogFileName(logFileName), FWait(wait), FDeadline(wait)
    {
        const int folderError = FolderError(logFileName);
        FInPlace = folderError != 0;
        if (!FInPlace)
            LockFileBeside();
        LockLog(folderError);
    }

    // Whether the log must be rewritten in place: no new file can replace it.
    bool InPlace() const { return FInPlace; }
    // The locked log, open for reading and writing when in place; -1 when
    // there is no log yet.
    int Log() const { return FLog.Get(); }

private:
    void LockFileBeside()
    {
        const QString name = FLogFileName + QStringLiteral(".lock");
        FLockFile = TDescriptor(::open(QFile::encodeName(name).constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666));
        if (FLockFile.Get() < 0)
            FailToWrite(name, errno);
        Lock(FLockFile.Get());
    }

    void LockLog(int folderError)
    {
        const QByteArray name = QFile::encodeName(FLogFileName);
        for (;;) {
            TDescriptor log(::open(name.constData(), (FInPlace ? O_RDWR : O_RDONLY) | O_CLOEXEC));
            if (log.Get() < 0) {
                const int error = errno;
                if (!FInPlace && error == ENOENT)
                    return; // the lock file alone guards the log's making
                // A log the user may not write is refused in the words of
                // every writer.
                if (FInPlace && error != ENOENT && IsReadOnlyFile(FLogFileName))
                    throw EFCreateError(TWholeFileWriter::ErrorText(FLogFileName, ReadOnlyFileReason(FLogFileName)));
                if (FInPlace)
                    FailToWrite(FLogFileName, error == ENOENT ? folderError : error);
                throw EFOpenError(ReadErrorText(FLogFileName, SystemErrorText(error)));
            }
            Lock(log.Get());
            // A run that replaced the log while this one waited leaves the
            // lock on a file that is no longer the log: lock the new one.
            if (NamesFile(FLogFileName, log.Get())) {
                FLog = std::move(log);
                return;
            }
        }
    }

    void Lock(int fd) const
    {
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if (error != EWOULDBLOCK && error != EINTR)
                throw EInOutError(
                    QStringLiteral("ログファイル %1 をロックできません: %2").arg(FLogFileName, SystemErrorText(error)));
            if (FDeadline.hasExpired())
                throw EInOutError(BusyText(FLogFileName, FWait));
            std::this_thread::sleep_for(LockPoll);
        }
    }

    QString FLogFileName;
    std::chrono::milliseconds FWait;
    QDeadlineTimer FDeadline;
    bool FInPlace = false;
    TDescriptor FLockFile;
    TDescriptor FLog;
};

// Rewrites the log through its locked descriptor, so that it keeps its
// inode, owner and mode. The room the new content needs is taken first: a
// full disk or a size limit then fails with the log as it was. The new
// content goes over the old from the start and the file is cut to its length
// after: a crash on the way leaves the old log's tail behind the part
// written, where cutting first would leave a log with nothing after it.
void RewriteInPlace(const QString &fileName, int fd, const QByteArray &bytes)
{
    struct stat status
    {
    };
    if (::fstat(fd, &status) != 0)
        FailToWrite(fileName, errno);
    const off_t oldSize = status.st_size;
    const off_t newSize = bytes.size();
    if (newSize > oldSize) {
        const int error = ::posix_fallocate(fd, oldSize, newSize - oldSize);
        if (error != 0) {
            // The fallback of file systems without it may have grown the file.
            [[maybe_unused]] const int ignored = ::ftruncate(fd, oldSize);
            FailToWrite(fileName, error);
        }
    }
    for (off_t done = 0; done < newSize;) {
        const ssize_t n = ::pwrite(fd, bytes.constData() + done, static_cast<size_t>(newSize - done), done);
        if (n > 0)
            done += n;
        else if (n == 0 || errno != EINTR)
            FailToWrite(fileName, n == 0 ? EIO : errno);
    }
    if (::ftruncate(fd, newSize) != 0 || ::fdatasync(fd) != 0)
        FailToWrite(fileName, errno);
}

} // namespace

QStringList TResultLog::SplitLines(const QString &text)
{
    // By hand rather than with a pattern: the pattern engine refuses a text
    // holding a lone surrogate, which a damaged log can.
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines += text.mid(start, i - start);
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines += text.mid(start);
    return lines;
}

QStringList TResultLog::Decode(const QByteArray &bytes)
{
    const RawByteString raw{bytes, 0};
    const int bom = TUtility::CheckFileBom(raw);
    const unsigned short codePage = bom != 0 ? static_cast<unsigned short>(bom) : AnsiCodePage;
    return SplitLines(Utility::Common::TStringUtils::ToUnicode(raw, codePage));
}

QByteArray TResultLog::Encode(const QStringList &lines)
{
    QByteArray bytes("\xEF\xBB\xBF");
    for (const QString &line : lines)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

QStringList TResultLog::ReadLines(const QString &fileName)
{
    if (!QFileInfo::exists(fileName))
        return {};
    return Decode(ReadWholeFile(fileName));
}

void TResultLog::Append(const QString &fileName, const QString &text, bool atTop, std::chrono::milliseconds lockWait)
{
    const TLogLock lock(fileName, lockWait);
    // While the lock is held the name is the locked file.
    QStringList lines = lock.Log() >= 0 ? Decode(ReadWholeFile(fileName)) : QStringList();
    if (atTop)
        lines.prepend(text);
    else
        lines += SplitLines(text);
    if (lock.InPlace())
        RewriteInPlace(fileName, lock.Log(), Encode(lines));
    else
        WriteWholeFile(fileName, Encode(lines), TFileWriteOptions::Raising(TFileWriteOptions::CreateError));
}
