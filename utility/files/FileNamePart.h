#pragma once

// The one rule by which the library cuts a path down to its file name.

#include <QString>

#include <algorithm>

namespace FileNames {

// The part after the last "/", "\" or drive colon: a Windows path, as older
// project files and upload lists hold them, names the same file as here.
inline QString FileNamePart(const QString &Path)
{
    const qsizetype cut = std::max({Path.lastIndexOf(u'\\'), Path.lastIndexOf(u'/'), Path.lastIndexOf(u':')});
    return Path.mid(cut + 1);
}

} // namespace FileNames
