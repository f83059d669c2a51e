/*
 * Tests temporary folders and files and the file operations around them, on a POSIX system with a
 * freedesktop-style trash. CreateTempDirectory returns shared handles, and releasing the last one
 * removes the folder or moves it to the trash. CreateProcessTempDirectory names its folder from a
 * prefix and the process id, and first clears folders left by ended processes, the same step
 * TFileUtils::RemoveOrphanedTempDirectories performs. Other tests cover CreateTempFileName,
 * removing, copying and moving trees, and the trash folders that StringUtilityPrivate lists,
 * counts and empties. TScopedEnv redirects TMPDIR and XDG_DATA_HOME so these tests work in
 * throwaway folders.
 */
#include "platform/Exceptions.h"
#include "support/TestSupport.h"
#include "utility/files/FilesScopedEnv.h"
#include "utility/files/StringUtility.Private.h"
#include "utility/files/StringUtility.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A failed ASSERT inside this void helper returns only from the helper, and the calling test
// carries on.
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Converts through toStdString, which gives UTF-8, for std::filesystem permission and link checks.
fs::path P(const QString &path)
{
    return fs::path(path.toStdString());
}

} // namespace

TEST(TempDirectory, ExistsWhileHeldAndGoesWithTheLastHandle)
{
    // false asks for deletion on release; the trash test below passes true.
    ITempDirectoryPtr first = TUtility::CreateTempDirectory(false);
    const QString path = first->GetPath();
    // The trailing "/" lets callers append a file name directly, as the tests below do with path +
    // name.
    EXPECT_TRUE(path.endsWith(u'/'));
    EXPECT_TRUE(path.startsWith(QDir::tempPath() + u'/'));
    ASSERT_TRUE(QFileInfo(path).isDir());
    // Only the owner may look inside: other users share the system's temporary folder.
    EXPECT_EQ(fs::status(P(path)).permissions(), fs::perms::owner_all);

    // Copies share one folder: releasing the first copy keeps it, and releasing the last removes
    // it.
    ITempDirectoryPtr second = first;
    first.reset();
    EXPECT_TRUE(QFileInfo(path).isDir());
    second.reset();
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(TempDirectory, RemovesEverythingInsideButNothingALinkPointsTo)
{
    // This folder holds what the links below point to. After cleanup its file and subfolder must
    // still hold their content.
    QTemporaryDir outside;
    const QString outsideFile = outside.filePath("keep.txt");
    WriteBytes(outsideFile, "outside");
    ASSERT_TRUE(QDir(outside.path()).mkdir("keepdir"));
    WriteBytes(outside.filePath("keepdir/inner.txt"), "inner");

    QString path;
    {
        ITempDirectoryPtr temp = TUtility::CreateTempDirectory(false);
        path = temp->GetPath();
        ASSERT_TRUE(QDir(path).mkpath("a/b/c"));
        WriteBytes(path + "a/b/c/review1.html", "<html>");
        WriteBytes(path + "top.css", "p{}");
        // A read-only folder with content, and one that cannot even be listed.
        ASSERT_TRUE(QDir(path).mkdir("ro"));
        WriteBytes(path + "ro/locked.html", "x");
        // ro can be listed and entered but not written, so its file cannot be unlinked while that
        // mode holds. closed has no permissions, so even listing it fails. Cleanup must still
        // remove both.
        fs::permissions(P(path + "ro"), fs::perms::owner_read | fs::perms::owner_exec);
        ASSERT_TRUE(QDir(path).mkpath("closed/deeper"));
        fs::permissions(P(path + "closed"), fs::perms::none);
        // The links point to a file, to a folder and to a missing target. Cleanup must delete the
        // links themselves without following them.
        ASSERT_TRUE(QFile::link(outsideFile, path + "link-to-file"));
        ASSERT_TRUE(QFile::link(outside.filePath("keepdir"), path + "a/link-to-dir"));
        ASSERT_TRUE(QFile::link(outside.filePath("gone"), path + "dangling"));
    }
    // symlink_status checks the name itself, so nothing may remain at the path, not even a link.
    EXPECT_FALSE(fs::exists(fs::symlink_status(P(path))));
    EXPECT_EQ(TestSupport::ReadFileBytes(outsideFile), "outside");
    EXPECT_EQ(TestSupport::ReadFileBytes(outside.filePath("keepdir/inner.txt")), "inner");
}

TEST(TempDirectory, MadeInsideTheGivenFolder)
{
    QTemporaryDir parent;
    // The two-argument form creates the folder directly inside the given folder.
    ITempDirectoryPtr temp = TUtility::CreateTempDirectory(parent.path(), false);
    QDir above(temp->GetPath());
    ASSERT_TRUE(above.cdUp());
    EXPECT_EQ(above.absolutePath(), QDir(parent.path()).absolutePath());
    EXPECT_TRUE(QFileInfo(temp->GetPath()).isDir());
    // Named as temporary files are: "tmp" only in the system's temporary folder.
    EXPECT_EQ(QDir(temp->GetPath()).dirName().size(), 6);
    EXPECT_TRUE(QDir(TUtility::CreateTempDirectory(false)->GetPath()).dirName().startsWith(QStringLiteral("tmp")));
}

TEST(TempDirectory, AGivenRelativeFolderIsHeldAsAFullPath)
{
    QTemporaryDir parent;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QDir(parent.path()).mkdir("out"));
    ASSERT_TRUE(QDir(elsewhere.path()).mkdir("out"));
    const QString before = QDir::currentPath();
    // The working folder is changed so that "out" resolves inside parent. It changes again before
    // the release, so a path kept in relative form would then point into elsewhere.
    ASSERT_TRUE(QDir::setCurrent(parent.path()));
    QString path;
    {
        ITempDirectoryPtr temp = TUtility::CreateTempDirectory("out", false);
        path = temp->GetPath();
        // A folder of the same name elsewhere must not be the one removed.
        ASSERT_TRUE(QDir(elsewhere.filePath("out")).mkdir(QDir(path).dirName()));
        ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    }
    // Restores the working folder, which every test after this one shares.
    QDir::setCurrent(before);
    EXPECT_TRUE(QFileInfo(path).isAbsolute()) << path.toStdString();
    EXPECT_TRUE(path.startsWith(QDir(parent.path()).absolutePath() + u'/')) << path.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(QFileInfo(elsewhere.filePath("out/" + QDir(path).dirName())).isDir());
}

TEST(TempDirectory, AFolderThatCannotBeMadeRaises)
{
    QTemporaryDir parent;
    const QString missing = parent.filePath("missing");
    try {
        // The parent exists but "missing" does not, and creation must not make it.
        TUtility::CreateTempDirectory(missing, false);
        ADD_FAILURE() << "no error";
    } catch (const EInOutError &e) {
        // The message begins with a set text and ends with CRLF followed by the folder that
        // failed.
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("一時ファイルの作成に失敗しました。")));
        EXPECT_TRUE(e.Message().endsWith(QStringLiteral("\r\n") + missing)) << e.Message().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST(TempDirectory, AMissingSystemTemporaryFolderRaisesInsteadOfUsingTheWorkingFolder)
{
    QTemporaryDir parent;
    const QString missing = parent.filePath("gone");
    const QString before = QDir::currentPath();
    const auto entries = [] { return QDir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot); };
    const QStringList was = entries();
    // TMPDIR names a folder that does not exist, so both creators must raise rather than pick
    // another place.
    TScopedEnv tmpdir("TMPDIR", QFile::encodeName(missing));
    EXPECT_THROW(TUtility::CreateTempDirectory(false), EInOutError);
    EXPECT_THROW(TFileUtils::CreateTempFileName(QString(), QString()), EInOutError);
    // Comparing the entry lists catches anything created quietly in the working folder instead.
    EXPECT_EQ(entries(), was);
    EXPECT_EQ(QDir::currentPath(), before);
}

TEST(TempDirectory, GoesToTheTrashWhenAsked)
{
    // A private trash beside the folder, so the user's own trash is not touched.
    QTemporaryDir home;
    // XDG_DATA_HOME decides where the user's trash lives, so this puts the trash at
    // home/share/Trash.
    TScopedEnv dataHome("XDG_DATA_HOME", QFile::encodeName(home.filePath("share")));
    ASSERT_TRUE(QDir(home.path()).mkdir("share"));
    QString path;
    {
        ITempDirectoryPtr temp = TUtility::CreateTempDirectory(home.path(), true);
        path = temp->GetPath();
        WriteBytes(path + "review1.html", "<html>");
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    const QDir trashFiles(home.filePath("share/Trash/files"));
    const QStringList trashed = trashFiles.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // Exactly one entry is expected, the trashed folder, and it must keep its file's content.
    ASSERT_EQ(trashed.size(), 1);
    EXPECT_EQ(TestSupport::ReadFileBytes(trashFiles.filePath(trashed.front() + "/review1.html")), "<html>");
}

namespace {

// A process that has ended: its id names no process (until the system hands
// it out again, which it does not do at once).
qint64 EndedProcessId()
{
    QProcess process;
    // /bin/true exits at once. Waiting for it to finish reaps it, so its id no longer names a
    // running process.
    process.start(QStringLiteral("/bin/true"), {});
    EXPECT_TRUE(process.waitForStarted(-1));
    // The id is read while the process runs, because QProcess reports 0 once it has finished.
    const qint64 pid = process.processId();
    EXPECT_TRUE(process.waitForFinished(-1));
    return pid;
}

} // namespace

TEST(ProcessTempDirectory, IsNamedForWhatItHoldsAndItsProcess)
{
    QTemporaryDir parent;
    TScopedEnv tmpdir("TMPDIR", QFile::encodeName(parent.path()));
    QString path;
    {
        // The expected name is prefix, pid and six letters or digits, directly under TMPDIR, with
        // owner-only permissions and a trailing slash.
        ITempDirectoryPtr temp = TUtility::CreateProcessTempDirectory(QStringLiteral("velliqua-upload"), false);
        path = temp->GetPath();
        ASSERT_TRUE(QFileInfo(path).isDir());
        QDir above(path);
        ASSERT_TRUE(above.cdUp());
        EXPECT_EQ(above.absolutePath(), QDir(parent.path()).absolutePath());
        const QRegularExpression name(QStringLiteral("^velliqua-upload-%1-[A-Za-z0-9]{6}$").arg(::getpid()));
        EXPECT_TRUE(name.match(QDir(path).dirName()).hasMatch()) << path.toStdString();
        EXPECT_EQ(fs::status(P(path)).permissions(), fs::perms::owner_all);
        EXPECT_TRUE(path.endsWith(u'/'));
        WriteBytes(path + "review1.html", "<html>");
    }
    EXPECT_FALSE(QFileInfo::exists(path));
}

// A process killed outright leaves its folder; the next one removes it, but
// never the folder of a process still running, its own included, nor what
// merely looks alike.
TEST(ProcessTempDirectory, LeftoversOfEndedProcessesGoAndOthersStay)
{
    QTemporaryDir parent;
    QTemporaryDir outside;
    ASSERT_TRUE(QDir(outside.path()).mkdir("target"));
    WriteBytes(outside.filePath("target/keep.html"), "keep");
    // The sleeping process supplies an id that stays alive for the whole test, and it is killed at
    // the end.
    QProcess running;
    running.start(QStringLiteral("/bin/sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(running.waitForStarted(-1));
    const QString ended = QString::number(EndedProcessId());
    const QString alive = QString::number(running.processId());
    const QString own = QString::number(::getpid());
    enum TKind
    {
        Folder,
        File,
        Link,
        OtherUsersFolder // can be made only by root, who could also remove it
    };
    struct Case
    {
        QString name;
        TKind kind;
        bool kept;
    };
    // Only the first entry is removed: a folder named exactly prefix, ended pid and six letters or
    // digits, owned by this user. The others stay: a pid too large, a live process, this process,
    // pid 1, another prefix, a suffix of four or seven characters, a plain file, a link, another
    // user's folder and a tmp-style name.
    const Case cases[] = {
        {"velliqua-upload-" + ended + "-aB3dE9", Folder, false},
        {"velliqua-upload-4294967296-Zz9Yy8", Folder, true}, // an id too large to be one
        {"velliqua-upload-" + alive + "-aB3dE9", Folder, true},
        {"velliqua-upload-" + own + "-aB3dE9", Folder, true},
        {"velliqua-upload-1-aB3dE9", Folder, true}, // to any user but root, it answers "not permitted"
        {"velliqua-export-" + ended + "-aB3dE9", Folder, true},
        {"velliqua-upload-" + ended + "-aB3d", Folder, true},
        {"velliqua-upload-" + ended + "-aB3dE9x", Folder, true},
        {"velliqua-upload-" + ended + "-bB3dE9", File, true},
        {"velliqua-upload-" + ended + "-cB3dE9", Link, true},
        {"velliqua-upload-" + ended + "-dB3dE9", OtherUsersFolder, true},
        {"tmpaB3dE9", Folder, true},
    };
    // Only root can hand a folder to another user, so that case is built and checked only when
    // running as root.
    const bool root = ::getuid() == 0;
    for (const Case &c : cases) {
        const QString path = QDir(parent.path()).filePath(c.name);
        if (c.kind == Folder || (c.kind == OtherUsersFolder && root)) {
            ASSERT_TRUE(QDir().mkpath(path + "/sub"));
            WriteBytes(path + "/sub/review1.html", "<html>");
            if (c.kind == OtherUsersFolder) {
                // Gives the folder a different uid and gid so it no longer belongs to the current
                // user.
                ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
            }
        } else if (c.kind == File) {
            WriteBytes(path, "file");
        } else if (c.kind == Link) {
            ASSERT_TRUE(QFile::link(outside.filePath("target"), path));
        }
    }

    // The return value counts the removed folders, and exactly one qualifies.
    EXPECT_EQ(TFileUtils::RemoveOrphanedTempDirectories(parent.path(), QStringLiteral("velliqua-upload")), 1);

    for (const Case &c : cases) {
        if (c.kind != OtherUsersFolder || root) {
            // symlink_status checks the link case as a link rather than through its target.
            EXPECT_EQ(fs::exists(fs::symlink_status(P(QDir(parent.path()).filePath(c.name)))), c.kept)
                << c.name.toStdString();
        }
    }
    // The link pointed here, and the file must keep its content.
    EXPECT_EQ(TestSupport::ReadFileBytes(outside.filePath("target/keep.html")), "keep");
    // Kills and reaps the sleeping process so it does not outlive the test.
    running.kill();
    running.waitForFinished(-1);
}

TEST(ProcessTempDirectory, MakingOneClearsTheLeftoversOfEndedProcesses)
{
    QTemporaryDir parent;
    TScopedEnv tmpdir("TMPDIR", QFile::encodeName(parent.path()));
    const QString leftover = parent.filePath("velliqua-upload-" + QString::number(EndedProcessId()) + "-aB3dE9");
    ASSERT_TRUE(QDir().mkpath(leftover));
    // Creating the new folder clears the leftover first, so afterwards parent holds only the new
    // folder.
    ITempDirectoryPtr temp = TUtility::CreateProcessTempDirectory(QStringLiteral("velliqua-upload"), false);
    EXPECT_FALSE(QFileInfo::exists(leftover));
    EXPECT_EQ(QDir(parent.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QDir(temp->GetPath()).dirName()});
}

TEST(CreateTempFileName, MakesAnEmptyFileNamedWithThePrefix)
{
    struct Case
    {
        bool inGivenFolder;
        QString prefix;
        QString expectedStart;
    };
    // With no folder given the file goes to QDir::tempPath. There an empty prefix becomes "tmp",
    // but in a given folder it stays empty. Only the first three characters of a prefix are used,
    // and the name adds six characters plus four more.
    const Case cases[] = {
        {false, "", "tmp"},
        {false, "abc", "abc"},
        {false, "abcdef", "abc"},
        {true, "", ""},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        const QString folder = c.inGivenFolder ? dir.path() : QString();
        const QString name = TFileUtils::CreateTempFileName(folder, c.prefix);
        const QFileInfo info(name);
        EXPECT_TRUE(info.isFile()) << name.toStdString();
        EXPECT_EQ(info.size(), 0);
        EXPECT_EQ(info.absolutePath(), c.inGivenFolder ? QDir(dir.path()).absolutePath() : QDir::tempPath());
        EXPECT_TRUE(info.fileName().startsWith(c.expectedStart)) << name.toStdString();
        EXPECT_EQ(info.fileName().size(), c.expectedStart.size() + 6 + 4);
        // Each created file is removed before the next case so the cases do not collide in the
        // temporary folder.
        QFile::remove(name);
    }
    const QString a = TFileUtils::CreateTempFileName(dir.path(), "x");
    const QString b = TFileUtils::CreateTempFileName(dir.path(), "x");
    // The file exists once the call returns, so a second call with the same folder and prefix gets
    // another name.
    EXPECT_NE(a, b);
}

TEST(CreateTempFileName, MissingFolderRaisesWithTheFolder)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("missing");
    try {
        TFileUtils::CreateTempFileName(missing, "abc");
        ADD_FAILURE() << "no error";
    } catch (const EInOutError &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("一時ファイルの作成に失敗しました。")));
        EXPECT_TRUE(e.Message().endsWith(QStringLiteral("\r\n") + missing));
    }
}

// Each test gets a new folder holding tree/sub/page.html and file.txt, deleted along with the
// QTemporaryDir.
class FileOperations : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString Path(const QString &name) const { return dir.filePath(name); }

    void SetUp() override
    {
        ASSERT_TRUE(QDir(dir.path()).mkpath("tree/sub"));
        WriteBytes(Path("tree/sub/page.html"), "page");
        WriteBytes(Path("file.txt"), "file");
    }
};

TEST_F(FileOperations, RemoveFileSkipsWhatDoesNotExist)
{
    // An empty list and a missing name both count as success. A folder given with a trailing slash
    // is still removed as a whole tree.
    EXPECT_TRUE(TFileUtils::RemoveFile(QStringList{}, false));
    EXPECT_TRUE(TFileUtils::RemoveFile(Path("none"), false));
    EXPECT_TRUE(TFileUtils::RemoveFile(QStringList{Path("file.txt"), Path("none"), Path("tree/")}, false));
    EXPECT_FALSE(QFileInfo::exists(Path("file.txt")));
    EXPECT_FALSE(QFileInfo::exists(Path("tree")));
}

TEST_F(FileOperations, DoubleTerminatedPathKeepsExistingNames)
{
    struct Case
    {
        QStringList names;
        QString expected;
    };
    const QChar nul(u'\0');
    // Each existing name is followed by a NUL, and the whole list ends with one more. Missing
    // names are skipped and a trailing slash is dropped. When no name exists the result is empty
    // text, not a lone NUL.
    const Case cases[] = {
        {{}, ""},
        {{Path("none")}, ""},
        {{Path("tree/"), Path("none")}, Path("tree") + nul + nul},
        {{Path("file.txt"), Path("tree")}, Path("file.txt") + nul + Path("tree") + nul + nul},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TFileUtils::GetDoubleTerminatedPath(c.names), c.expected);
}

TEST_F(FileOperations, CopyAndMoveTakeWholeTrees)
{
    struct Case
    {
        bool confirmation;
        bool expected;
        QByteArray content;
    };
    // With confirmation off, the existing file.txt is replaced and Copy returns true. With it on,
    // the file keeps "old" and Copy returns false, yet the tree is copied in both cases.
    const Case cases[] = {
        {false, true, "file"},
        {true, false, "old"},
    };
    for (const Case &c : cases) {
        const QString dest = Path(c.confirmation ? "confirm" : "replace");
        ASSERT_TRUE(QDir().mkpath(dest));
        WriteBytes(dest + "/file.txt", "old");
        EXPECT_EQ(TFileUtils::Copy(QStringList{Path("file.txt"), Path("tree")}, dest, c.confirmation), c.expected);
        EXPECT_EQ(TestSupport::ReadFileBytes(dest + "/file.txt"), c.content);
        EXPECT_EQ(TestSupport::ReadFileBytes(dest + "/tree/sub/page.html"), "page");
        EXPECT_TRUE(QFileInfo::exists(Path("tree/sub/page.html")));
    }

    // Move creates the missing destination folders and removes the sources afterwards.
    EXPECT_TRUE(TFileUtils::Move(QStringList{Path("file.txt"), Path("tree")}, Path("new/folder")));
    EXPECT_EQ(TestSupport::ReadFileBytes(Path("new/folder/tree/sub/page.html")), "page");
    EXPECT_FALSE(QFileInfo::exists(Path("tree")));
    EXPECT_FALSE(QFileInfo::exists(Path("file.txt")));

    // Moving over an existing name never replaces it.
    WriteBytes(Path("file.txt"), "again");
    EXPECT_FALSE(TFileUtils::Move(Path("file.txt"), Path("new/folder")));
    EXPECT_EQ(TestSupport::ReadFileBytes(Path("new/folder/file.txt")), "file");
    EXPECT_EQ(TestSupport::ReadFileBytes(Path("file.txt")), "again");
}

TEST_F(FileOperations, AFolderIsNeverCopiedOrMovedIntoItself)
{
    // A destination inside the source is refused before anything is created there.
    EXPECT_FALSE(TFileUtils::Copy(Path("tree"), Path("tree/sub"), false));
    EXPECT_FALSE(TFileUtils::Move(Path("tree"), Path("tree/sub")));
    EXPECT_FALSE(QFileInfo::exists(Path("tree/sub/tree")));
    EXPECT_TRUE(QFileInfo::exists(Path("tree/sub/page.html")));
}

TEST_F(FileOperations, TrashIsCountedAndEmptied)
{
    const QString trash = Path("Trash");
    ASSERT_TRUE(QDir().mkpath(trash + "/files/folder"));
    ASSERT_TRUE(QDir().mkpath(trash + "/info"));
    WriteBytes(trash + "/files/a.txt", "a");
    WriteBytes(trash + "/files/.hidden", "h");
    WriteBytes(trash + "/info/a.txt.trashinfo", "[Trash Info]");
    // A trash folder in the list that does not exist is skipped.
    const QStringList folders{trash, Path("no-such-trash")};

    // Only entries under files count, hidden ones included: a.txt, .hidden and folder make 3.
    // Entries under info are not counted.
    EXPECT_EQ(StringUtilityPrivate::CountTrashItems(folders), 3u);
    StringUtilityPrivate::EmptyTrashFolders(folders);
    EXPECT_EQ(StringUtilityPrivate::CountTrashItems(folders), 0u);
    EXPECT_TRUE(QDir(trash + "/info").isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    // Emptying clears both files and info but keeps the folders themselves.
    EXPECT_TRUE(QFileInfo(trash + "/files").isDir());
}

TEST(Trash, TheUsersOwnTrashComesFirst)
{
    QTemporaryDir home;
    TScopedEnv dataHome("XDG_DATA_HOME", QFile::encodeName(home.path()));
    // With XDG_DATA_HOME set, that folder's Trash is listed first.
    const QStringList folders = StringUtilityPrivate::TrashFolders();
    ASSERT_FALSE(folders.isEmpty());
    EXPECT_EQ(folders.front(), home.path() + "/Trash");
}

TEST(Trash, AVolumesTrashIsTakenOnlyFromRealFoldersOfItsOwnKind)
{
    // What emptying the trash would delete must not be reachable through a link
    // or a shared folder that lacks the sticky bit.
    const QString uid = QString::number(::getuid());
    struct Case
    {
        const char *name;
        std::function<void(const QString &root, const QString &outside)> make;
        QStringList expected; // relative to the volume's root
    };
    // Sets the mode to exactly owner-all plus the extra bits, so each case controls the sticky and
    // others bits.
    const auto mkdir = [](const QString &path, fs::perms extra = fs::perms::none) {
        ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString();
        fs::permissions(P(path), fs::perms::owner_all | extra);
    };
    const auto link = [](const QString &target, const QString &name) {
        ASSERT_TRUE(QFile::link(target, name)) << name.toStdString();
    };
    // A volume trash counts in two forms: .Trash-uid at the root, or a folder named with the uid
    // inside a shared .Trash that has the sticky bit. A link anywhere along the way, or a shared
    // folder without the sticky bit, drops that form. When both forms exist, the shared one is
    // listed first.
    const Case cases[] = {
        {"none", [](const QString &, const QString &) {}, {}},
        {"own folder", [&](const QString &r, const QString &) { mkdir(r + "/.Trash-" + uid); }, {".Trash-" + uid}},
        {"own folder is a link",
         [&](const QString &r, const QString &o) {
             mkdir(o + "/victim");
             link(o + "/victim", r + "/.Trash-" + uid);
         },
         {}},
        {"shared sticky folder",
         [&](const QString &r, const QString &) {
             mkdir(r + "/.Trash", fs::perms::sticky_bit | fs::perms::others_all);
             mkdir(r + "/.Trash/" + uid);
         },
         {".Trash/" + uid}},
        {"shared folder without the sticky bit",
         [&](const QString &r, const QString &) {
             mkdir(r + "/.Trash", fs::perms::others_all);
             mkdir(r + "/.Trash/" + uid);
         },
         {}},
        {"shared folder is a link",
         [&](const QString &r, const QString &o) {
             mkdir(o + "/shared", fs::perms::sticky_bit | fs::perms::others_all);
             mkdir(o + "/shared/" + uid);
             link(o + "/shared", r + "/.Trash");
         },
         {}},
        {"user's folder in the shared one is a link",
         [&](const QString &r, const QString &o) {
             mkdir(r + "/.Trash", fs::perms::sticky_bit | fs::perms::others_all);
             mkdir(o + "/victim");
             link(o + "/victim", r + "/.Trash/" + uid);
         },
         {}},
        {"both",
         [&](const QString &r, const QString &) {
             mkdir(r + "/.Trash", fs::perms::sticky_bit | fs::perms::others_all);
             mkdir(r + "/.Trash/" + uid);
             mkdir(r + "/.Trash-" + uid);
         },
         {".Trash/" + uid, ".Trash-" + uid}},
    };
    for (const Case &c : cases) {
        QTemporaryDir root;
        QTemporaryDir outside;
        c.make(root.path(), outside.path());
        QStringList expected;
        for (const QString &name : c.expected)
            expected << root.path() + u'/' + name;
        // The root is passed with a trailing slash, and each expected entry is the root joined to
        // the name with a single slash.
        EXPECT_EQ(StringUtilityPrivate::VolumeTrashFolders(root.path() + u'/'), expected) << c.name;
    }
}
