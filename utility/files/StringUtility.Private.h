#pragma once

// Helpers shared by the StringUtility sources; not part of the library's interface.

#include <QString>
#include <QStringList>

#include <cstdint>

namespace StringUtilityPrivate {

// Raises EArgumentException for an empty name or one holding U+0000, and
// EDirectoryNotFoundException when the file's folder does not exist.
void CheckPathForWriting(const QString &FileName);
// The same checks, and EFileNotFoundException when the file does not exist.
void CheckPathForReading(const QString &FileName);

QString CreateErrorText(const QString &FileName, const QString &Reason);

// The desktop trash folders of the user: the home trash, then those of the
// mounted volumes.
QStringList TrashFolders();
// The user's trash folders on the volume mounted at Root that may be used.
QStringList VolumeTrashFolders(const QString &Root);
std::uint64_t CountTrashItems(const QStringList &Folders);
void EmptyTrashFolders(const QStringList &Folders);

} // namespace StringUtilityPrivate
