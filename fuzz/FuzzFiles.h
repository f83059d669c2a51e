#pragma once

// For targets whose readers take a file name: the input written to a file in
// a folder that lives as long as the target.

#include "platform/Exceptions.h"
#include "platform/FileWriting.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdlib>

namespace FuzzFiles {

inline QString Write(const QString &name, const QByteArray &bytes)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
    return path;
}

inline QByteArray Read(const QString &path)
{
    try {
        return ReadWholeFile(path);
    } catch (const Exception &) {
        std::abort();
    }
}

} // namespace FuzzFiles
