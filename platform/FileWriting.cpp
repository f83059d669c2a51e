#include "platform/FileWriting.h"

#include "platform/Exceptions.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

TWholeFileWriter::TWholeFileWriter(const QString &fileName, const TFileWriteOptions &options)
    : FFileName(fileName), FOptions(options), FFile(fileName)
{
    if (fileName.isEmpty())
        Fail(FOptions.createError, QStringLiteral("No file name"));
    FFile.setDirectWriteFallback(FOptions.inPlaceWhenFolderIsLocked);
    if (!FFile.open(QIODevice::WriteOnly))
        Fail(FOptions.createError, FFile.errorString());
    if (FOptions.permissions && !FFile.setPermissions(*FOptions.permissions))
        Fail(FOptions.createError, FFile.errorString());
}

void TWholeFileWriter::Write(const QByteArray &bytes)
{
    errno = 0;
    if (FFile.write(bytes) == bytes.size() && FFile.flush())
        return;
    const int error = errno;
    Fail(FOptions.writeError, error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : FFile.errorString());
}

void TWholeFileWriter::Commit()
{
    if (!FFile.commit())
        Fail(FOptions.writeError, FFile.errorString());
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
    const QString text = ErrorText(FFileName, reason);
    if (error == TFileWriteOptions::CreateError)
        throw EFCreateError(text);
    throw EInOutError(text);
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
    const auto fail = [&](const QString &reason) {
        const QString text = ReadErrorText(fileName, reason);
        if (error == TFileReadError::InOutError)
            throw EInOutError(text);
        throw EFOpenError(text);
    };
    if (fileName.isEmpty())
        fail(QStringLiteral("No file name"));
    // A folder opens, and reads as nothing.
    if (QFileInfo(fileName).isDir())
        fail(QString::fromLocal8Bit(std::strerror(EISDIR)));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        fail(file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        fail(file.errorString());
    return bytes;
}
