#include "platform/TStagedFiles.h"

#include "platform/Exceptions.h"
#include "platform/ProcessIds.h"
#include "platform/SystemErrorText.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <climits>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString TemporarySuffix = QStringLiteral(".tmp");
const QString TemporaryMark = QStringLiteral(".velliqua-");
const QRegularExpression TemporaryPattern(QStringLiteral("^\\..+\\.velliqua-(\\d+)\\.tmp$"));

[[noreturn]] void Raise(TFileWriteOptions::TError error, const QString &fileName, const QString &reason)
{
    RaiseWriteError(error, TWholeFileWriter::ErrorText(fileName, reason));
}

[[noreturn]] void Raise(TFileWriteOptions::TError error, const QString &fileName, int systemError)
{
    Raise(error, fileName, SystemErrorText(systemError));
}

bool WriteAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<std::size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

// A leftover of the same name can only be from a dead process whose id this
// one now has, or an earlier file of this stage that a later one replaces.
int CreateTemporary(const QByteArray &name)
{
    int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST && ::unlink(name.constData()) == 0)
        fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    return fd;
}

// The file that fileName names once symbolic links are followed, so that a
// link keeps pointing where it did and its target gets the new content.
QString ResolveLinks(const QString &fileName, const struct stat &linkStatus)
{
    if (!S_ISLNK(linkStatus.st_mode))
        return fileName;
    QFileInfo info(fileName);
    int depth = 128;
    while (--depth > 0 && info.isSymLink())
        info.setFile(info.symLinkTarget());
    return depth > 0 ? info.filePath() : fileName;
}

// The temporary file's name for target: the target's own name, or where that
// would pass the system's limit on a name, a digest of it (same target, same
// name), so that any name the system takes can be replaced.
QByteArray TemporaryName(const QFileInfo &target)
{
    const QString tail = TemporaryMark + QString::number(::getpid()) + TemporarySuffix;
    const QByteArray name = QFile::encodeName(u'.' + target.fileName() + tail);
    if (name.size() <= NAME_MAX)
        return QFile::encodeName(target.path() + u'/') + name;
    const QByteArray digest =
        QCryptographicHash::hash(QFile::encodeName(target.fileName()), QCryptographicHash::Sha256).toHex().left(16);
    return QFile::encodeName(target.path() + u'/') + '.' + digest + QFile::encodeName(tail);
}

} // namespace

// ---- TFile ----

TStagedFiles::TFile::TFile(const QString &fileName, const QByteArray &target, const QByteArray &temporary,
                           const TStagedFileOptions &options)
    : FFileName(fileName), FTarget(target), FTemporary(temporary), FOptions(options)
{}

TStagedFiles::TFile::~TFile()
{
    Remove();
}

void TStagedFiles::TFile::Write(const QByteArray &bytes)
{
    if (FFd < 0 || !WriteAll(FFd, bytes))
        Fail(FOptions.writeError, FFd < 0 ? EBADF : errno);
}

void TStagedFiles::TFile::Close()
{
    if (FFd < 0)
        return;
    if (FOptions.sync && ::fsync(FFd) != 0)
        Fail(FOptions.writeError, errno);
    if (::close(std::exchange(FFd, -1)) != 0)
        Fail(FOptions.writeError, errno);
}

void TStagedFiles::TFile::Fail(TFileWriteOptions::TError error, int systemError)
{
    Remove();
    Raise(error, FFileName, systemError);
}

void TStagedFiles::TFile::Remove()
{
    if (FFd >= 0)
        ::close(std::exchange(FFd, -1));
    if (!FTemporary.isEmpty())
        ::unlink(std::exchange(FTemporary, QByteArray()).constData());
}

// ---- TStagedFiles ----

TStagedFiles::~TStagedFiles()
{
    Discard();
}

TStagedFiles::TFile &TStagedFiles::Create(const QString &fileName, const TStagedFileOptions &options)
{
    if (fileName.isEmpty())
        Raise(options.createError, fileName, ENOENT);
    struct stat status
    {
    };
    const bool exists = ::lstat(QFile::encodeName(fileName).constData(), &status) == 0;
    const QFileInfo target(exists ? ResolveLinks(fileName, status) : fileName);
    if (exists && S_ISLNK(status.st_mode) && ::stat(QFile::encodeName(target.filePath()).constData(), &status) != 0)
        status = {};
    if (S_ISDIR(status.st_mode))
        Raise(options.createError, fileName, EISDIR);
    if (IsReadOnlyFile(target.filePath()))
        Raise(options.createError, fileName, ReadOnlyFileReason(fileName));

    ClearLeftovers(target.path());
    const QByteArray temporary = TemporaryName(target);
    if (TFile *earlier = FByTemporary.value(temporary)) {
        earlier->Remove();
        earlier->FDropped = true;
    }
    auto file = std::unique_ptr<TFile>(new TFile(fileName, QFile::encodeName(target.filePath()), temporary, options));
    file->FFd = CreateTemporary(temporary);
    if (file->FFd < 0) {
        const int error = errno;
        file->FTemporary.clear(); // not created: nothing to remove
        Raise(options.createError, fileName, error);
    }
    // A replaced file keeps the permissions it had.
    if (S_ISREG(status.st_mode))
        ::fchmod(file->FFd, status.st_mode & 07777);
    FByTemporary.insert(temporary, file.get());
    FFiles.push_back(std::move(file));
    return *FFiles.back();
}

void TStagedFiles::Add(const QString &fileName, const QByteArray &bytes, const TStagedFileOptions &options)
{
    TFile &file = Create(fileName, options);
    file.Write(bytes);
    file.Close();
}

void TStagedFiles::Commit()
{
    try {
        for (const std::unique_ptr<TFile> &file : FFiles)
            file->Close();
        for (const std::unique_ptr<TFile> &file : FFiles) {
            if (file->FDropped)
                continue;
            if (::rename(file->FTemporary.constData(), file->FTarget.constData()) != 0)
                file->Fail(file->FOptions.writeError, errno);
            file->FTemporary.clear(); // in place: no longer ours to remove
        }
    } catch (...) {
        Discard();
        throw;
    }
    Discard();
}

void TStagedFiles::Discard()
{
    // Each file removes its temporary as it goes.
    FFiles.clear();
    FByTemporary.clear();
    FFoldersCleared.clear();
}

bool TStagedFiles::IsTemporaryFile(const QString &fileName)
{
    return TemporaryPattern.match(fileName).hasMatch();
}

// Removes the temporary files that killed writers left in the folder. Those
// of a writer still running stay: it renames or removes them soon.
void TStagedFiles::ClearLeftovers(const QString &folder)
{
    if (FFoldersCleared.contains(folder))
        return;
    FFoldersCleared.insert(folder);
    const QDir dir(folder);
    const QStringList names = dir.entryList({QStringLiteral(".*") + TemporaryMark + u'*' + TemporarySuffix},
                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = TemporaryPattern.match(name);
        if (match.hasMatch() && IsProcessGone(match.captured(1).toLongLong()))
            QFile::remove(dir.filePath(name));
    }
}
