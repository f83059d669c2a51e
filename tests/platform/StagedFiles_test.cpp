// Output prepared together replaces its files together, or leaves every one
// as it was.
#include "platform/Exceptions.h"
#include "platform/SystemErrorText.h"
#include "platform/TStagedFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <functional>
#include <utility>

#include <linux/capability.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class StagedFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        ASSERT_TRUE(QDir(FDir.path()).mkdir(QStringLiteral("pages")));
        Write(Path("a.csv"), "old a");
        Write(Path("pages/review1.html"), "old 1");
    }

    QString Path(const char *name) const { return FDir.filePath(QLatin1String(name)); }

    static void Write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // Every file below the folder (hidden ones too), with its content.
    std::map<QString, QByteArray> Contents() const
    {
        std::map<QString, QByteArray> files;
        for (const char *sub : {"", "pages"}) {
            const QDir dir(FDir.filePath(QLatin1String(sub)));
            for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
                files[QLatin1String(sub) + u'/' + name] = TestSupport::ReadFileBytes(dir.filePath(name));
        }
        return files;
    }

    QTemporaryDir FDir;
};

TEST_F(StagedFiles, CommitPutsEveryFileInPlaceAndNothingBefore)
{
    ASSERT_TRUE(QFile::setPermissions(Path("a.csv"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const std::map<QString, QByteArray> before = Contents();
    TStagedFiles output;
    TStagedFiles::TFile &csv = output.Create(Path("a.csv"), {true});
    csv.Write("new ");
    csv.Write(QByteArray("a\0", 2));
    output.Add(Path("pages/review1.html"), "new 1");
    output.Add(Path("pages/review2.html"), "new 2");
    EXPECT_EQ(Contents().size(), before.size() + 3) << "one temporary file per prepared file";
    for (const auto &[name, bytes] : before)
        EXPECT_EQ(Contents().at(name), bytes) << name.toStdString();

    output.Commit();

    const std::map<QString, QByteArray> after{{QStringLiteral("/a.csv"), QByteArray("new a\0", 6)},
                                              {QStringLiteral("pages/review1.html"), "new 1"},
                                              {QStringLiteral("pages/review2.html"), "new 2"}};
    EXPECT_EQ(Contents(), after);
    EXPECT_EQ(QFile::permissions(Path("a.csv")) & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
}

// However the preparation ends short of its commit, every earlier file stays
// byte for byte and no temporary file is left.
TEST_F(StagedFiles, AnUncommittedOrFailedPreparationLeavesEveryFile)
{
    ASSERT_TRUE(QDir(FDir.path()).mkdir(QStringLiteral("folder.html")));
    struct Case
    {
        const char *name;
        std::function<void(TStagedFiles &)> last; // after the first two files
        bool raises;
    };
    const Case cases[] = {
        {"owner goes without commit", [](TStagedFiles &) {}, false},
        {"discarded", [](TStagedFiles &output) { output.Discard(); }, false},
        {"a later file's folder is missing",
         [&](TStagedFiles &output) { output.Add(Path("missing/review2.html"), "x"); }, true},
        {"a folder stands in a later file's place", [&](TStagedFiles &output) { output.Add(Path("folder.html"), "x"); },
         true},
    };
    const std::map<QString, QByteArray> before = Contents();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bool raised = false;
        try {
            TStagedFiles output;
            output.Add(Path("a.csv"), "new a");
            output.Add(Path("pages/review1.html"), "new 1");
            c.last(output);
            if (c.raises)
                output.Commit();
        } catch (const EFCreateError &e) {
            raised = true;
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("ファイル %1").arg(FDir.path())))
                << e.Message().toStdString();
        }
        EXPECT_EQ(raised, c.raises);
        EXPECT_EQ(Contents(), before);
    }
    try {
        TStagedFiles output;
        output.Add(Path("folder.html"), "x");
        ADD_FAILURE() << "no error";
    } catch (const EFCreateError &e) {
        EXPECT_EQ(e.Message(), TWholeFileWriter::ErrorText(Path("folder.html"), SystemErrorText(EISDIR)));
    }
}

TEST_F(StagedFiles, ALinkKeepsPointingWhereItDid)
{
    ASSERT_TRUE(QFile::link(Path("pages/review1.html"), Path("link.html")));
    TStagedFiles output;
    output.Add(Path("link.html"), "through the link");
    output.Commit();
    EXPECT_EQ(QFile::symLinkTarget(Path("link.html")), Path("pages/review1.html"));
    EXPECT_EQ(TestSupport::ReadFileBytes(Path("pages/review1.html")), QByteArray("through the link"));
}

TEST_F(StagedFiles, ALinkToALinkWritesTheFinalFileAndKeepsBothLinks)
{
    ASSERT_TRUE(QFile::link(Path("pages/review1.html"), Path("first.html")));
    ASSERT_TRUE(QFile::link(Path("first.html"), Path("second.html")));
    TStagedFiles output;
    output.Add(Path("second.html"), "through two links");
    output.Commit();
    EXPECT_EQ(QFile::symLinkTarget(Path("second.html")), Path("first.html"));
    EXPECT_EQ(QFile::symLinkTarget(Path("first.html")), Path("pages/review1.html"));
    EXPECT_EQ(TestSupport::ReadFileBytes(Path("pages/review1.html")), QByteArray("through two links"));
}

// A killed run in a fresh container may have had the process id this writer
// has now: its leftover looks like the writer's own file, and is replaced.
TEST_F(StagedFiles, ALeftoverWithTheWritersOwnProcessIdIsReplaced)
{
    const QString leftover = Path("pages/.review1.html.velliqua-%1.tmp").arg(::getpid());
    Write(leftover, "left by a killed run");
    TStagedFiles output;
    output.Add(Path("pages/review1.html"), "new 1");
    output.Commit();
    EXPECT_EQ(Contents().at(QStringLiteral("pages/review1.html")), QByteArray("new 1"));
    EXPECT_FALSE(QFile::exists(leftover));
    EXPECT_EQ(Contents().size(), 2u);
}

// Any name the system takes can be replaced: where the temporary file's name
// would pass the limit, a shorter one stands for it, still the writer's own.
TEST_F(StagedFiles, ATargetWithALongNameIsReplaced)
{
    // What the temporary file adds to its target's name.
    const int added = static_cast<int>(QStringLiteral(".velliqua-%1.tmp").arg(::getpid()).size()) + 1;
    struct Case
    {
        int length;
        bool ownNameInTemporary;
    };
    const Case cases[] = {
        {NAME_MAX - added, true},
        {NAME_MAX - added + 1, false},
        {240, false},
        {NAME_MAX, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        const QString name = QString(c.length - 4, u'r') + QStringLiteral(".csv");
        const QString path = FDir.filePath(name);
        Write(path, "old");
        TStagedFiles output;
        output.Add(path, "new");
        const QStringList temporaries =
            QDir(FDir.path()).entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden);
        ASSERT_EQ(temporaries.size(), 1);
        EXPECT_TRUE(TStagedFiles::IsTemporaryFile(temporaries[0])) << temporaries[0].toStdString();
        EXPECT_EQ(temporaries[0].startsWith(u'.' + name), c.ownNameInTemporary) << temporaries[0].toStdString();
        output.Commit();
        EXPECT_EQ(TestSupport::ReadFileBytes(path), QByteArray("new"));
        EXPECT_TRUE(QDir(FDir.path()).entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden).isEmpty());
        QFile::remove(path);
    }
}

// The reason of a failure is the system's, in Japanese where it is a common
// one, in the one text of every writer.
TEST_F(StagedFiles, AFailureGivesTheSystemsReason)
{
    struct Case
    {
        QString path;
        int error;
    };
    const Case cases[] = {
        {Path("missing/review1.html"), ENOENT},
        {FDir.path(), EISDIR},
        {FDir.filePath(QString(NAME_MAX + 1, u'n')), ENAMETOOLONG},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error);
        const std::map<QString, QByteArray> before = Contents();
        try {
            TStagedFiles output;
            output.Add(c.path, "x");
            output.Commit();
            ADD_FAILURE() << "no error";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), TWholeFileWriter::ErrorText(c.path, SystemErrorText(c.error)));
        }
        EXPECT_EQ(Contents(), before);
    }
}

// Takes from this process the right to pass over files' permissions, as a
// user who is not root has none. For good: only a child may do it.
bool DropFileOverride()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        data[cap / 32].effective &= ~(1u << (cap % 32));
        data[cap / 32].permitted &= ~(1u << (cap % 32));
    }
    return ::syscall(SYS_capset, &header, data) == 0;
}

// An existing file that the user may not write is refused by both writers in
// one text (Qt's), though the folder would let a new file take its place;
// nothing prepared with it replaces anything. A folder that takes no new
// file gives the system's reason. Run in a child without the right to pass
// over permissions, as tests run as root.
TEST_F(StagedFiles, AFileTheUserMayNotWriteIsRefused)
{
    ASSERT_TRUE(QFile::setPermissions(Path("a.csv"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    ASSERT_TRUE(QFile::link(Path("a.csv"), Path("link.csv")));
    ASSERT_TRUE(QDir(FDir.path()).mkdir(QStringLiteral("locked")));
    ASSERT_TRUE(QFile::setPermissions(Path("locked"), QFile::ReadOwner | QFile::ExeOwner));
    const auto refuse = [this] {
        if (!DropFileOverride()) {
            std::fprintf(stderr, "cannot drop the right\n");
            std::_Exit(2);
        }
        const std::map<QString, QByteArray> before = Contents();
        struct Case
        {
            QString path;
            QString reason;
        };
        const Case cases[] = {
            {Path("a.csv"), ReadOnlyFileReason(Path("a.csv"))},
            {Path("link.csv"), ReadOnlyFileReason(Path("link.csv"))},
            {Path("locked/new.csv"), SystemErrorText(EACCES)},
        };
        int wrong = 0;
        const auto expect = [&](const char *writer, const QString &path, const QString &message,
                                const QString &reason) {
            if (message == TWholeFileWriter::ErrorText(path, reason))
                return;
            std::fprintf(stderr, "%s: %s\n", writer, qPrintable(message));
            ++wrong;
        };
        for (const Case &c : cases) {
            QString staged = QStringLiteral("no error");
            try {
                TStagedFiles output;
                output.Add(Path("pages/review1.html"), "new 1");
                output.Add(c.path, "new");
                output.Commit();
            } catch (const EFCreateError &e) {
                staged = e.Message();
            }
            expect("staged", c.path, staged, c.reason);
            QString whole = QStringLiteral("no error");
            try {
                WriteWholeFile(c.path, "new", TFileWriteOptions::Raising(TFileWriteOptions::CreateError));
            } catch (const EFCreateError &e) {
                whole = e.Message();
            }
            expect("whole", c.path, whole, c.reason);
        }
        if (Contents() != before) {
            std::fprintf(stderr, "a file changed\n");
            ++wrong;
        }
        std::_Exit(wrong == 0 ? 0 : 1);
    };
    EXPECT_EXIT(refuse(), ::testing::ExitedWithCode(0), "");
}

TEST_F(StagedFiles, AFilePreparedTwiceGetsTheLaterContent)
{
    TStagedFiles output;
    output.Add(Path("a.csv"), "first");
    output.Add(Path("a.csv"), "second");
    output.Commit();
    EXPECT_EQ(Contents().at(QStringLiteral("/a.csv")), QByteArray("second"));
    EXPECT_EQ(Contents().size(), 2u);
}

// A writer in a child process that prepares files and stops short of its
// commit; Kill ends it as a crash would, leaving its temporary files.
class TChildWriter final
{
public:
    explicit TChildWriter(const QStringList &fileNames)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        FPid = ::fork();
        if (FPid == 0) {
            ::close(ready[0]);
            Prepare(fileNames, ready[1]);
        }
        ::close(ready[1]);
        char prepared = 0;
        // The child's end closes when it dies, so this read ends in any case.
        FReady = FPid > 0 && ::read(ready[0], &prepared, 1) == 1;
        ::close(ready[0]);
    }
    TChildWriter(const TChildWriter &) = delete;
    TChildWriter &operator=(const TChildWriter &) = delete;
    ~TChildWriter() { Kill(); }

    bool Ready() const { return FReady; }
    qint64 Pid() const { return FPid; }

    // The process is gone once this returns: its id names no process.
    void Kill()
    {
        if (FPid <= 0 || FEnded)
            return;
        FEnded = true;
        ::kill(FPid, SIGKILL);
        int status = 0;
        while (::waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
        }
    }

private:
    [[noreturn]] static void Prepare(const QStringList &fileNames, int ready)
    {
        ::alarm(60); // ends the child should the test never kill it
        try {
            TStagedFiles output;
            for (const QString &fileName : fileNames)
                output.Add(fileName, "unfinished");
            const char prepared = 1;
            if (::write(ready, &prepared, 1) != 1)
                ::_exit(2);
            for (;;)
                ::pause();
        } catch (...) {
            ::_exit(3);
        }
    }

    pid_t FPid = -1;
    bool FReady = false;
    bool FEnded = false;
};

// A writer killed before its commit leaves its temporary files, under either
// form of name; the next writer in that folder removes them, but never those
// of a writer still running, which it would break, nor what merely looks
// alike.
TEST_F(StagedFiles, TheLeftoversOfAnEndedWriterGoAndThoseOfARunningOneStay)
{
    const QString longName = QString(NAME_MAX - 4, u'r') + QStringLiteral(".csv");
    const QStringList targets{Path("pages/review1.html"), FDir.filePath(QStringLiteral("pages/") + longName)};
    const QDir pages(FDir.filePath(QStringLiteral("pages")));
    const auto temporariesOf = [&](qint64 pid) {
        return pages.entryList({QStringLiteral("*.velliqua-%1.tmp").arg(pid)}, QDir::Files | QDir::Hidden);
    };
    // The running writer starts first: one started after the ended writer's
    // death would itself clear what the test is to see cleared.
    TChildWriter running(targets);
    ASSERT_TRUE(running.Ready());
    TChildWriter ended(targets);
    ASSERT_TRUE(ended.Ready());
    ended.Kill();
    const QStringList endedFiles = temporariesOf(ended.Pid());
    const QStringList runningFiles = temporariesOf(running.Pid());
    for (const auto &[pid, files] : {std::pair{ended.Pid(), endedFiles}, std::pair{running.Pid(), runningFiles}}) {
        // The plain form, and the digest that stands for the long name.
        const QString plain = QStringLiteral(".review1.html.velliqua-%1.tmp").arg(pid);
        ASSERT_EQ(files.size(), 2);
        ASSERT_TRUE(files.contains(plain));
        const QString digest = files[files[0] == plain ? 1 : 0];
        EXPECT_TRUE(TStagedFiles::IsTemporaryFile(digest) && !digest.contains(QStringLiteral("rrrr")))
            << digest.toStdString();
    }
    const QString endedId = QString::number(ended.Pid());
    const QStringList lookAlikes{
        QStringLiteral(".review1.html.velliqua-2147483648.tmp"),     // one past the largest process id
        QStringLiteral("review1.html.velliqua-%1.tmp").arg(endedId), // not hidden: a user's file
        QStringLiteral(".review1.html.velliqua-%1.tmp.bak").arg(endedId),
    };
    for (const QString &name : lookAlikes)
        Write(pages.filePath(name), "not a leftover");

    TStagedFiles output;
    output.Add(Path("pages/review2.html"), "new 2");

    for (const QString &name : endedFiles)
        EXPECT_FALSE(pages.exists(name)) << name.toStdString();
    for (const QStringList &kept : {runningFiles, lookAlikes})
        for (const QString &name : kept)
            EXPECT_TRUE(pages.exists(name)) << name.toStdString();
    output.Commit();
    EXPECT_EQ(TestSupport::ReadFileBytes(Path("pages/review2.html")), QByteArray("new 2"));
}

TEST(StagedFileNames, OnlyTheWritersOwnPatternIsATemporaryFile)
{
    struct Case
    {
        const char *name;
        bool temporary;
    };
    const Case cases[] = {
        {".review3.html.velliqua-1234.tmp", true},
        {".a.csv.velliqua-7.tmp", true},
        {"review3.html", false},
        {".review3.html.velliqua-x.tmp", false},
        {"review3.html.velliqua-1234.tmp", false},
        {".velliqua-1234.tmp", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TStagedFiles::IsTemporaryFile(QLatin1String(c.name)), c.temporary) << c.name;
}

} // namespace
