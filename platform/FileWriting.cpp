#include "platform/FileWriting.h"

#include "platform/Exceptions.h"
#include "platform/SystemErrorText.h"
#include "platform/TDescriptor.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

mode_t ModeOf(QFileDevice::Permissions permissions)
{
    // Qt keeps the owner's bits in the fourth hex digit, the group's in the
    // second and the others' in the first (the third is the user's, which
    // the owner's stand for here).
    const unsigned bits = permissions.toInt();
    return static_cast<mode_t>(((bits >> 12) & 7) << 6 | ((bits >> 4) & 7) << 3 | (bits & 7));
}

// The file a save file writes once symbolic links are followed, as Qt's
// save file finds it.
QString FinalFileName(const QString &fileName)
{
    QFileInfo info(fileName);
    int depth = 128;
    while (--depth > 0 && info.isSymLink())
        info.setFile(info.symLinkTarget());
    return depth > 0 ? info.filePath() : fileName;
}

// Creates and at once removes a file in folder as Qt's save file creates its
// temporary one: an unnamed file where the file system has them, else a
// named one beside target. The error number of a failure; 0 when it worked.
int ProbeTemporaryFile(const QString &target)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(target).path());
    int fd = ::open(folder.constData(), O_RDWR | O_CLOEXEC | O_TMPFILE, 0600);
    if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR)
        return errno;
    if (fd < 0) {
        QByteArray name = QFile::encodeName(target + QStringLiteral(".XXXXXX"));
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0)
            return errno;
        ::unlink(name.constData());
    }
    ::close(fd);
    return 0;
}

} // namespace

void RaiseWriteError(TFileWriteOptions::TError error, const QString &text)
{
    if (error == TFileWriteOptions::CreateError)
        throw EFCreateError(text);
    throw EInOutError(text);
}

bool IsReadOnlyFile(const QString &fileName)
{
    // Qt's save file asks access() for the real user, as here.
    const QByteArray name = QFile::encodeName(fileName);
    struct stat status
    {
    };
    return ::stat(name.constData(), &status) == 0 && ::access(name.constData(), W_OK) != 0;
}

QString ReadOnlyFileReason(const QString &fileName)
{
    return QCoreApplication::translate("QSaveFile", "Existing file %1 is not writable").arg(fileName);
}

TWholeFileWriter::TWholeFileWriter(const QString &fileName, const TFileWriteOptions &options)
    : FFileName(fileName), FOptions(options), FFile(fileName)
{
    if (fileName.isEmpty())
        Fail(FOptions.createError, SystemErrorText(ENOENT));
    if (QFileInfo(fileName).isDir())
        Fail(FOptions.createError, SystemErrorText(EISDIR));
    if (IsReadOnlyFile(fileName))
        Fail(FOptions.createError, ReadOnlyFileReason(fileName));
    FFile.setDirectWriteFallback(FOptions.inPlaceWhenFolderIsLocked);
    if (!FFile.open(QIODevice::WriteOnly))
        Fail(FOptions.createError, OpenFailureReason());
    if (FOptions.permissions && ::fchmod(FFile.handle(), ModeOf(*FOptions.permissions)) != 0)
        Fail(FOptions.createError, SystemErrorText(errno));
}

// Qt tells why a save file did not open in words only; the number comes from
// doing again what failed.
QString TWholeFileWriter::OpenFailureReason() const
{
    const int error = ProbeTemporaryFile(FinalFileName(FFileName));
    return error != 0 ? SystemErrorText(error) : FFile.errorString();
}

void TWholeFileWriter::Write(const QByteArray &bytes)
{
    errno = 0;
    if (FFile.write(bytes) == bytes.size() && FFile.flush())
        return;
    const int error = errno;
    Fail(FOptions.writeError, error != 0 ? SystemErrorText(error) : FFile.errorString());
}

void TWholeFileWriter::Commit()
{
    // A failed rename is the last system call of a failed commit but for the
    // removal of the temporary file, which leaves errno as it was when it
    // succeeds.
    errno = 0;
    if (FFile.commit())
        return;
    const int error = errno;
    Fail(FOptions.writeError, error != 0 ? SystemErrorText(error) : FFile.errorString());
}

QString TWholeFileWriter::ErrorText(const QString &fileName, const QString &reason)
{
    return QStringLiteral("ファイル %1 を書き込めません: %2").arg(fileName, reason);
}

void TWholeFileWriter::Fail(TFileWriteOptions::TError error, const QString &reason)
{
    // Until commit the old file stays as it was; the temporary one goes.
    if (FFile.isOpen())
        FFile.cancelWriting();
    RaiseWriteError(error, ErrorText(FFileName, reason));
}

void WriteWholeFile(const QString &fileName, const QByteArray &bytes, const TFileWriteOptions &options)
{
    TWholeFileWriter writer(fileName, options);
    writer.Write(bytes);
    writer.Commit();
}

QString ReadErrorText(const QString &fileName, const QString &reason)
{
    return QStringLiteral("ファイル %1 を読み込めません: %2").arg(fileName, reason);
}

QByteArray ReadWholeFile(const QString &fileName, TFileReadError error)
{
    const auto fail = [&](int systemError) {
        const QString text = ReadErrorText(fileName, SystemErrorText(systemError));
        if (error == TFileReadError::InOutError)
            throw EInOutError(text);
        throw EFOpenError(text);
    };
    if (fileName.isEmpty())
        fail(ENOENT);
    // Read by the system's calls, which give the reason's number. A folder
    // opens for reading here (Qt refuses it: "file to open is a directory");
    // reading it fails with EISDIR.
    const TDescriptor file(::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0)
        fail(errno);
    struct stat status
    {
    };
    QByteArray bytes;
    if (::fstat(file.Get(), &status) == 0 && S_ISREG(status.st_mode))
        bytes.reserve(static_cast<qsizetype>(status.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(file.Get(), buffer, sizeof buffer);
        if (n == 0)
            return bytes;
        if (n > 0)
            bytes.append(buffer, n);
        else if (errno != EINTR)
            fail(errno);
    }
}

std::unique_ptr<QFile> OpenFileForReading(const QString &fileName)
{
    // Opened by the system's call, which gives the reason's number.
    const int fd = fileName.isEmpty() ? -1 : ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw EFOpenError(ReadErrorText(fileName, SystemErrorText(fileName.isEmpty() ? ENOENT : errno)));
    auto file = std::make_unique<QFile>();
    struct stat status
    {
    };
    const int error = ::fstat(fd, &status) != 0 ? errno : S_ISDIR(status.st_mode) ? EISDIR : 0;
    if (error != 0 || !file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw EFOpenError(ReadErrorText(fileName, error != 0 ? SystemErrorText(error) : file->errorString()));
    }
    return file;
}

QString FailedReadReason(const QIODevice &device, int error)
{
    return error != 0 ? SystemErrorText(error) : device.errorString();
}
