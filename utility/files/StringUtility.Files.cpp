#include "utility/files/StringUtility.h"

#include "platform/Exceptions.h"
#include "platform/ProcessIds.h"
#include "platform/SystemErrorText.h"
#include "utility/files/StringUtility.Private.h"
#include "utility/system/Utility.Windows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStorageInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path ToPath(const QString &Name)
{
    return fs::path(QFile::encodeName(Name).toStdString());
}

QString SystemMessage(int Error)
{
    return SystemErrorText(Error);
}

// The name without trailing delimiters ("/" stays "/").
QString WithoutTrailingDelimiter(QString Name)
{
    while (Name.size() > 1 && Name.endsWith(u'/'))
        Name.chop(1);
    return Name;
}

// Exists as a file, folder or link of its own (a dangling link counts: it can
// be removed). Links are never followed.
bool EntryExists(const QString &Name)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(ToPath(Name), ec));
}

QStringList ExistingNames(const QStringList &Names)
{
    QStringList kept;
    for (const QString &name : Names) {
        const QString n = WithoutTrailingDelimiter(name);
        if (!n.isEmpty() && EntryExists(n))
            kept << n;
    }
    return kept;
}

// Folders without write or search permission would keep their content; give
// them back to the owner first. Links are not followed, so nothing outside the
// tree is touched.
void MakeFoldersWritable(const fs::path &Root)
{
    std::error_code ec;
    constexpr auto needed = fs::perms::owner_all;
    fs::permissions(Root, needed, fs::perm_options::add, ec);
    fs::recursive_directory_iterator it(Root, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code sec;
        if (fs::is_directory(it->symlink_status(sec)))
            fs::permissions(it->path(), needed, fs::perm_options::add, sec);
    }
}

bool RemoveTree(const QString &Name)
{
    const fs::path p = ToPath(Name);
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(p, ec)))
        MakeFoldersWritable(p);
    fs::remove_all(p, ec);
    return !ec;
}

// True when Dir is Source itself or lies inside it: copying or moving a folder
// into itself would never end.
bool IsInside(const fs::path &Dir, const fs::path &Source)
{
    std::error_code dec;
    std::error_code sec;
    const fs::path d = fs::weakly_canonical(Dir, dec);
    const fs::path s = fs::weakly_canonical(Source, sec);
    if (dec || sec)
        return true;
    auto di = d.begin();
    for (auto si = s.begin(); si != s.end(); ++si, ++di)
        if (di == d.end() || *di != *si)
            return false;
    return true;
}

bool CopyEntry(const fs::path &Source, const fs::path &Target, bool Replace)
{
    std::error_code ec;
    fs::copy_options options = fs::copy_options::copy_symlinks | fs::copy_options::recursive;
    if (Replace)
        options |= fs::copy_options::overwrite_existing;
    fs::copy(Source, Target, options, ec);
    return !ec;
}

bool MoveEntry(const fs::path &Source, const fs::path &Target)
{
    std::error_code ec;
    fs::rename(Source, Target, ec);
    if (!ec)
        return true;
    if (ec != std::errc::cross_device_link)
        return false;
    return CopyEntry(Source, Target, false) && RemoveTree(QFile::decodeName(Source.c_str()));
}

enum class TTransfer
{
    Copy,
    Move
};

bool Transfer(const QStringList &FileNames, const QString &Dir, TTransfer Kind, bool Replace)
{
    const QStringList names = ExistingNames(FileNames);
    if (names.isEmpty())
        return true;
    const fs::path dir = ToPath(Dir);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir, ec))
        return false;
    bool ok = true;
    for (const QString &name : names) {
        const fs::path source = ToPath(name);
        const fs::path target = dir / source.filename();
        if (IsInside(dir, source)) {
            ok = false;
            continue;
        }
        std::error_code tec;
        if (fs::exists(fs::symlink_status(target, tec)) && !Replace) {
            ok = false;
            continue;
        }
        ok = (Kind == TTransfer::Copy ? CopyEntry(source, target, Replace) : MoveEntry(source, target)) && ok;
    }
    return ok;
}

// A folder itself, not a link to one; with Sticky only when its sticky bit is
// set, with Own only when it belongs to the user.
bool IsRealFolder(const QString &Name, bool Sticky, bool Own)
{
    struct stat info;
    if (::lstat(QFile::encodeName(Name).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    return (!Sticky || (info.st_mode & S_ISVTX)) && (!Own || info.st_uid == ::getuid());
}

// The system's temporary folder. Qt answers "" when TMPDIR names a folder
// that does not exist; that must fail, not fall back to the working folder.
QString SystemTempFolder()
{
    const QString dir = QDir::tempPath();
    if (dir.isEmpty())
        throw EInOutError(QStringLiteral("一時ファイルの作成に失敗しました。") + SystemMessage(ENOENT) +
                          QStringLiteral("\r\n") + qEnvironmentVariable("TMPDIR"));
    return dir;
}

QString FilledTemplate(const QString &Dir, const QString &Prefix, const char *Tail)
{
    return QDir(Dir).filePath(Prefix.left(3) + QLatin1String(Tail));
}

// A folder of the user's own, not a link to one: what is removed as a
// leftover must be what this user's process made.
bool IsOwnRealFolder(const QString &Path)
{
    struct stat status
    {
    };
    return ::lstat(QFile::encodeName(Path).constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::getuid();
}

// Makes the folder that Template names, its trailing XXXXXX replaced by a
// unique part. mkdtemp picks the name and makes the folder in one step, so no
// one can take the name in between.
QString MakeTempDirectory(const QString &Dir, const QString &Template)
{
    QByteArray name = QFile::encodeName(Template);
    if (::mkdtemp(name.data()) == nullptr)
        throw EInOutError(QStringLiteral("一時ファイルの作成に失敗しました。") + SystemMessage(errno) +
                          QStringLiteral("\r\n") + Dir);
    return QFile::decodeName(name);
}

} // namespace

namespace StringUtilityPrivate {

QStringList TrashFolders()
{
    QStringList folders;
    folders << QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes())
        folders << VolumeTrashFolders(volume.rootPath());
    folders.removeDuplicates();
    return folders;
}

QStringList VolumeTrashFolders(const QString &Root)
{
    // Anyone may write to a volume's shared ".Trash" and create entries there,
    // and a removable volume brings its own; a link or someone else's folder in
    // these places could aim the emptying of the trash at files outside it.
    // So only real folders are taken: the shared one with the sticky bit, the
    // user's own ones owned by the user.
    const QString root = Root == u"/" ? QString() : WithoutTrailingDelimiter(Root);
    const QString uid = QString::number(::getuid());
    QStringList folders;
    const QString shared = root + QStringLiteral("/.Trash");
    if (IsRealFolder(shared, true, false) && IsRealFolder(shared + u'/' + uid, false, true))
        folders << shared + u'/' + uid;
    if (IsRealFolder(root + QStringLiteral("/.Trash-") + uid, false, true))
        folders << root + QStringLiteral("/.Trash-") + uid;
    return folders;
}

std::uint64_t CountTrashItems(const QStringList &Folders)
{
    std::uint64_t count = 0;
    for (const QString &folder : Folders) {
        const QDir files(folder + QStringLiteral("/files"));
        if (files.exists())
            count += files.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size();
    }
    return count;
}

void EmptyTrashFolders(const QStringList &Folders)
{
    for (const QString &folder : Folders) {
        for (const char *sub : {"/files", "/info", "/expunged"}) {
            const QDir dir(folder + QLatin1String(sub));
            if (!dir.exists())
                continue;
            for (const QString &entry :
                 dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
                RemoveTree(dir.filePath(entry));
        }
        QFile::remove(folder + QStringLiteral("/directorysizes"));
    }
}

} // namespace StringUtilityPrivate

// ---- TFileUtils ----

QString TFileUtils::CreateTempFileName(const QString &DirName, const QString &Prefix)
{
    const bool systemDefault = DirName.isEmpty() && Prefix.isEmpty();
    const QString dir = DirName.isEmpty() ? SystemTempFolder() : DirName;
    QByteArray name =
        QFile::encodeName(FilledTemplate(dir, systemDefault ? QStringLiteral("tmp") : Prefix, "XXXXXX.tmp"));
    const int fd = ::mkstemps(name.data(), 4);
    if (fd < 0) {
        const QString reason = SystemMessage(errno);
        if (systemDefault)
            throw EInOutError(reason);
        throw EInOutError(QStringLiteral("一時ファイルの作成に失敗しました。") + reason + QStringLiteral("\r\n") + dir);
    }
    ::close(fd);
    return QFile::decodeName(name);
}

QString TFileUtils::CreateTempDirectory(const QString &DirName, const QString &Prefix)
{
    const bool systemDefault = DirName.isEmpty() && Prefix.isEmpty();
    const QString dir = DirName.isEmpty() ? SystemTempFolder() : DirName;
    return MakeTempDirectory(dir, FilledTemplate(dir, systemDefault ? QStringLiteral("tmp") : Prefix, "XXXXXX"));
}

QString TFileUtils::CreateProcessTempDirectory(const QString &DirName, const QString &Name)
{
    const QString dir = DirName.isEmpty() ? SystemTempFolder() : DirName;
    return MakeTempDirectory(dir,
                             QDir(dir).filePath(Name + u'-' + QString::number(::getpid()) + QStringLiteral("-XXXXXX")));
}

int TFileUtils::RemoveOrphanedTempDirectories(const QString &DirName, const QString &Name)
{
    try {
        const QDir dir(DirName.isEmpty() ? SystemTempFolder() : DirName);
        const QRegularExpression pattern(u'^' + QRegularExpression::escape(Name) +
                                         QStringLiteral("-(\\d{1,10})-[A-Za-z0-9]{6}$"));
        int removed = 0;
        for (const QString &entry : dir.entryList({Name + QStringLiteral("-*")}, QDir::Dirs)) {
            const QRegularExpressionMatch match = pattern.match(entry);
            const QString path = dir.filePath(entry);
            if (match.hasMatch() && IsOwnRealFolder(path) && IsProcessGone(match.captured(1).toLongLong()) &&
                RemoveTree(path))
                ++removed;
        }
        return removed;
    } catch (...) {
        // Clearing leftovers must not keep the caller from its work.
        return 0;
    }
}

bool TFileUtils::RemoveFile(const QString &FileName, bool GoTrashBox)
{
    return RemoveFile(QStringList{FileName}, GoTrashBox);
}

bool TFileUtils::RemoveFile(const QStringList &FileNames, bool GoTrashBox)
{
    bool ok = true;
    for (const QString &name : ExistingNames(FileNames))
        ok = (GoTrashBox ? QFile::moveToTrash(name) : RemoveTree(name)) && ok;
    return ok;
}

bool TFileUtils::Copy(const QString &FileName, const QString &Dir, bool Confirmation)
{
    return Copy(QStringList{FileName}, Dir, Confirmation);
}

bool TFileUtils::Copy(const QStringList &FileNames, const QString &Dir, bool Confirmation)
{
    return Transfer(FileNames, Dir, TTransfer::Copy, !Confirmation);
}

bool TFileUtils::Move(const QString &FileName, const QString &Dir)
{
    return Move(QStringList{FileName}, Dir);
}

bool TFileUtils::Move(const QStringList &FileNames, const QString &Dir)
{
    return Transfer(FileNames, Dir, TTransfer::Move, false);
}

QString TFileUtils::GetDoubleTerminatedPath(const QStringList &List)
{
    const QStringList names = ExistingNames(List);
    if (names.isEmpty())
        return {};
    QString result;
    for (const QString &name : names)
        result += name + QChar(u'\0');
    return result + QChar(u'\0');
}

void TFileUtils::EmptyRecycleBin()
{
    StringUtilityPrivate::EmptyTrashFolders(StringUtilityPrivate::TrashFolders());
}

std::uint64_t TFileUtils::GetRecycleBinItemsCount()
{
    return StringUtilityPrivate::CountTrashItems(StringUtilityPrivate::TrashFolders());
}

QString TFileUtils::GetSpecialFolderLocation(int CSIDL)
{
    return Utility::Windows::TShell::GetSpecialFolderLocation(CSIDL);
}

// ---- TTempDirectory ----

TTempDirectory::TTempDirectory(bool GoTrashBox) : TTempDirectory(QString(), GoTrashBox) {}

// The full path, so that release removes this folder even after the working
// folder has changed.
TTempDirectory::TTempDirectory(const QString &Directory, bool GoTrashBox)
    : FPath(QFileInfo(TFileUtils::CreateTempDirectory(Directory, QString())).absoluteFilePath() + u'/'),
      FGoTrashBox(GoTrashBox)
{}

TTempDirectory::TTempDirectory(const QString &Directory, const QString &Name, bool GoTrashBox)
    : FPath(QFileInfo(TFileUtils::CreateProcessTempDirectory(Directory, Name)).absoluteFilePath() + u'/'),
      FGoTrashBox(GoTrashBox)
{}

TTempDirectory::~TTempDirectory()
{
    try {
        TFileUtils::RemoveFile(FPath, FGoTrashBox);
    } catch (...) {
        // Clean-up is best effort; a destructor must not raise.
    }
}

ITempDirectoryPtr TUtility::CreateTempDirectory(bool GoTrashBox)
{
    return std::make_shared<TTempDirectory>(GoTrashBox);
}

ITempDirectoryPtr TUtility::CreateTempDirectory(const QString &Directory, bool GoTrashBox)
{
    return std::make_shared<TTempDirectory>(Directory, GoTrashBox);
}

ITempDirectoryPtr TUtility::CreateProcessTempDirectory(const QString &Name, bool GoTrashBox)
{
    TFileUtils::RemoveOrphanedTempDirectories(QString(), Name);
    return std::make_shared<TTempDirectory>(QString(), Name, GoTrashBox);
}
