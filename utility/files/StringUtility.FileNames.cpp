/*
 * Holds the file-name and file-metadata members of TFileUtils. It replaces characters a file name
 * cannot hold, expands %NAME% environment references, reads sizes (with "*" and "?" wildcards
 * matched against one directory) and time stamps, checks a file's byte-order mark, and creates
 * empty files. The path checks and error texts come from StringUtilityPrivate and the platform
 * headers; a failure either throws their exceptions or, in SetFileTimeStamp, gives false.
 */
#include "utility/files/StringUtility.h"

#include "platform/Exceptions.h"
#include "platform/FileWriting.h"
#include "platform/SystemErrorText.h"
#include "utility/files/StringUtility.Private.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

using namespace StringUtilityPrivate;

namespace {

// True for control characters and for the nine characters listed in the string.
bool IsForbiddenInFileName(QChar c)
{
    return c.unicode() < 0x20 || QStringView(u"\"*/:<>?\\|").contains(c);
}

// Only "*" and "?" are wildcards, as in a directory search; "[" is a plain character.
QRegularExpression WildcardPattern(const QString &Mask)
{
    // Each other character is escaped, so "." and "[" match only themselves.
    QString pattern;
    for (const QChar c : Mask) {
        if (c == u'*')
            pattern += QStringLiteral(".*");
        else if (c == u'?')
            pattern += u'.';
        else
            pattern += QRegularExpression::escape(QString(c));
    }
    // Anchored, so the whole name must match. DotMatchesEverything lets "*" cross a newline in a
    // name.
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                              QRegularExpression::DotMatchesEverythingOption);
}

std::uint64_t EntrySize(const QFileInfo &Info)
{
    return Info.isDir() ? 0 : static_cast<std::uint64_t>(Info.size());
}

} // namespace

QString TFileUtils::GetUsingFileName(const QString &FileName)
{
    QString result = FileName;
    // Each forbidden character is swapped for a look-alike rather than dropped, so the length
    // stays the same. For example, ":" (0x3A) becomes 0x3A - 0x21 + 0xFF01 = 0xFF1A.
    for (QChar &c : result) {
        if (!IsForbiddenInFileName(c))
            continue;
        if (c.unicode() < 0x20)
            c = u' ';
        else if (c == u'\\')
            c = QChar(0xFFE5);
        else if (c == u'"')
            c = QChar(0x201D);
        else // The full-width forms of the printable ASCII characters.
            c = QChar(c.unicode() - 0x21 + 0xFF01);
    }
    return result;
}

// Replaces %NAME% with the variable's value when it is set. An unset name or "%%" is kept as
// written, and an unpaired "%" is copied through. For example, "%HOME%/a%b" gives HOME's value
// followed by "/a%b".
QString TFileUtils::ExpandEnv(const QString &Path)
{
    QString result;
    qsizetype i = 0;
    while (i < Path.size()) {
        const qsizetype open = Path.indexOf(u'%', i);
        const qsizetype close = open < 0 ? -1 : Path.indexOf(u'%', open + 1);
        if (close < 0) {
            result += QStringView(Path).mid(i);
            break;
        }
        result += QStringView(Path).mid(i, open - i);
        const QString name = Path.mid(open + 1, close - open - 1);
        const QByteArray local = name.toLocal8Bit();
        if (!name.isEmpty() && qEnvironmentVariableIsSet(local.constData()))
            result += qEnvironmentVariable(local.constData());
        else
            result += QStringView(Path).mid(open, close - open + 1);
        i = close + 1;
    }
    return GetLongPathName(result);
}

// Returns the path unchanged.
QString TFileUtils::GetLongPathName(const QString &Path)
{
    return Path;
}

std::uint64_t TFileUtils::GetFileSize(const QString &FileName)
{
    // An empty name or one holding NUL gives 0 without touching the file system.
    if (FileName.isEmpty() || FileName.contains(QChar(u'\0')))
        return 0;
    const QFileInfo info(FileName);
    const QString mask = info.fileName();
    // Without wildcards, the result is that entry's size: 0 for a directory or a missing path.
    if (!mask.contains(u'*') && !mask.contains(u'?'))
        return info.exists() ? EntrySize(info) : 0;

    const QDir dir = info.dir();
    const QRegularExpression pattern = WildcardPattern(mask);
    // Hidden and system entries are included. Sorting by name makes the first match in name order
    // the one measured.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const QFileInfo &e) { return pattern.match(e.fileName()).hasMatch(); });
    return found == entries.end() ? 0 : EntrySize(*found);
}

TDateTime TFileUtils::GetFileTimeStamp(const QString &Path)
{
    CheckPathForReading(Path);
    const QFileInfo info(Path);
    const QDateTime birth = info.birthTime();
    // Uses the creation time when the file system records one, otherwise the last modification
    // time, both in local time.
    return TDateTime::FromDateTime(birth.isValid() ? birth.toLocalTime() : info.lastModified().toLocalTime());
}

bool TFileUtils::SetFileTimeStamp(const QString &Path, TDateTime DateTime)
{
    try {
        CheckPathForReading(Path);
        QFile file(Path);
        // Changing the times needs no write access to the content, but Qt
        // changes them through an open handle.
        if (!file.open(QIODevice::ReadOnly) && !file.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
        const QDateTime when = DateTime.ToDateTime();
        // Access and modification times are both set to the same value; false if either call
        // fails.
        return file.setFileTime(when, QFileDevice::FileAccessTime) &&
               file.setFileTime(when, QFileDevice::FileModificationTime);
    } catch (const Exception &) {
        return false;
    }
}

int TFileUtils::GetFileEncodingFromBom(const QString &FileName)
{
    const std::unique_ptr<QFile> file = OpenFileForReading(FileName);
    // errno is cleared so FailedReadReason sees only this read's error.
    errno = 0;
    QByteArray head = file->read(10);
    if (file->error() != QFileDevice::NoError)
        throw EFOpenError(ReadErrorText(FileName, FailedReadReason(*file, errno)));
    // A file shorter than 10 bytes is padded with zeros before the BOM check.
    head.resize(10, '\0');
    return TUtility::CheckFileBom(RawByteString(head));
}

void TFileUtils::CreateDummyFile(const QString &FileName)
{
    CheckPathForWriting(FileName);
    // O_TRUNC empties an existing file; the 0666 mode is further narrowed by the process umask.
    const int fd = ::open(QFile::encodeName(FileName).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        throw EFCreateError(CreateErrorText(FileName, SystemErrorText(errno)));
    ::close(fd);
}
