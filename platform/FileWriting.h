#pragma once

#include <QString>

#include <optional>

class QByteArray;
class QSaveFile;

// Writes bytes to an open file and flushes them at once, so that a failure
// reports the system's reason: Qt reports some failed writes (a full disk, a
// file-size limit) as "Unknown error", and by commit the reason is lost. On
// failure the file's writing is cancelled and the reason returned; the file
// it would replace stays as it was.
std::optional<QString> WriteAndFlush(QSaveFile &file, const QByteArray &bytes);
