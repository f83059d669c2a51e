#include "platform/FileWriting.h"

#include <QSaveFile>

#include <cerrno>
#include <cstring>

std::optional<QString> WriteAndFlush(QSaveFile &file, const QByteArray &bytes)
{
    errno = 0;
    if (file.write(bytes) == bytes.size() && file.flush())
        return std::nullopt;
    const int error = errno;
    const QString reason = error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : file.errorString();
    file.cancelWriting();
    return reason;
}
