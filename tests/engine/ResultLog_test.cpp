#include "engine/TResultLog.h"

#include "platform/Exceptions.h"
#include "platform/FileWriting.h"
#include "platform/SystemErrorText.h"
#include "support/FileSizeLimit.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Holds the lock that appends to a log take, as another run would.
class THeldLogLock
{
public:
    explicit THeldLogLock(const QString &log)
        : FHandle(::open(QFile::encodeName(log + QStringLiteral(".lock")).constData(), O_RDONLY | O_CREAT, 0666))
    {
        EXPECT_GE(FHandle, 0);
        EXPECT_EQ(::flock(FHandle, LOCK_EX | LOCK_NB), 0);
    }
    ~THeldLogLock() { Release(); }
    void Release()
    {
        if (FHandle >= 0)
            ::close(FHandle);
        FHandle = -1;
    }

private:
    int FHandle;
};

// The user of a scheduled run, who is not root.
constexpr uid_t User = 65534;
constexpr gid_t UserGroup = 65534;

// Runs body in a child process as User, without root's right to pass over
// permissions. The child ends with 0 when body returns true; body tells on
// standard error what went wrong.
class TUserProcess final
{
public:
    explicit TUserProcess(const std::function<bool()> &body) : FPid(::fork())
    {
        EXPECT_GE(FPid, 0);
        if (FPid != 0)
            return;
        // A lock this process holds must not stay held by the child's copy.
        ::close_range(3, ~0U, 0);
        if (::setgroups(0, nullptr) != 0 || ::setgid(UserGroup) != 0 || ::setuid(User) != 0) {
            std::fprintf(stderr, "cannot become user %u\n", User);
            std::_Exit(2);
        }
        std::_Exit(body() ? 0 : 1);
    }
    ~TUserProcess() { Wait(); }
    TUserProcess(const TUserProcess &) = delete;
    TUserProcess &operator=(const TUserProcess &) = delete;

    // The child's exit status; -1 when it did not exit.
    int Wait()
    {
        if (FPid > 0) {
            int status = 0;
            while (::waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
            }
            FStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            FPid = -1;
        }
        return FStatus;
    }

private:
    pid_t FPid;
    int FStatus = -1;
};

// A log folder as /var/log is: it belongs to root and takes no new file
// from User, whose log in it may be written.
class ResultLogInLockedFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        if (!TestSupport::RunsAsRoot())
            GTEST_SKIP() << TestSupport::NeedsRoot("gives the log to another user and writes it as that user");
        ASSERT_EQ(::chmod(QFile::encodeName(FDir.path()).constData(), 0755), 0);
    }

    QString Log() const { return FDir.filePath(QStringLiteral("r.log")); }

    // Writes the log, owned by User with mode.
    void WriteLog(const QByteArray &bytes, mode_t mode = 0644) const
    {
        TestSupport::WriteFileBytes(Log(), bytes);
        ASSERT_EQ(::chown(QFile::encodeName(Log()).constData(), User, UserGroup), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(Log()).constData(), mode), 0);
    }

    struct stat Status() const
    {
        struct stat status
        {
        };
        EXPECT_EQ(::stat(QFile::encodeName(Log()).constData(), &status), 0);
        return status;
    }

    QStringList Files() const
    {
        return QDir(FDir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir FDir;
};

// What body raises, or "no error".
QString ErrorOf(const std::function<void()> &body)
{
    try {
        body();
    } catch (const Exception &e) {
        return e.Message();
    }
    return QStringLiteral("no error");
}

// A log of many earlier lines: a read and a write take a while.
QStringList EarlierLines()
{
    QStringList lines;
    for (int i = 0; i < 20000; ++i)
        lines += QStringLiteral("Success 2024/01/01-03:00:00 earlier run %1").arg(i);
    return lines;
}

// Every line that threads appending count lines each, named by prefix, put
// in the log, and the earlier lines between those on top and those at the
// end.
void ExpectEveryLine(const QStringList &lines, const QStringList &earlier, const QStringList &prefixes, int count)
{
    ASSERT_EQ(lines.size(), earlier.size() + prefixes.size() * count);
    for (const QString &prefix : prefixes)
        for (int i = 0; i < count; ++i)
            EXPECT_TRUE(lines.contains(QStringLiteral("%1 line %2").arg(prefix).arg(i))) << prefix.toStdString() << i;
    EXPECT_EQ(lines.mid(prefixes.size() * count / 2, earlier.size()), earlier);
}

// Appends count lines named by prefix, on top and at the end in turn.
void AppendLines(const QString &log, const QString &prefix, int count)
{
    for (int i = 0; i < count; ++i)
        TResultLog::Append(log, QStringLiteral("%1 line %2").arg(prefix).arg(i), i % 2 == 0);
}

} // namespace

TEST(ResultLog, DecodesByTheMarkOrAsCodePage932)
{
    const struct
    {
        const char *Name;
        QByteArray Bytes;
        QStringList Lines;
    } cases[] = {
        {"UTF-8 mark, CR LF",
         QByteArray("\xEF\xBB\xBF") + QStringLiteral(u"成功\r\nb\r\n").toUtf8(),
         {QStringLiteral(u"成功"), "b"}},
        {"UTF-16 LE mark",
         QByteArray("\xFF\xFE"
                    "a\0\r\0\n\0b\0",
                    10),
         {"a", "b"}},
        {"no mark: 932", QByteArray("\x83\x8C\x83\x72\x83\x85\x81\x5B"), {QStringLiteral(u"レビュー")}},
        {"LF and lone CR", QByteArray("a\nb\rc"), {"a", "b", "c"}},
        {"break at the end adds no line", QByteArray("a\r\n"), {"a"}},
        {"empty lines inside stay", QByteArray("a\r\n\r\nb"), {"a", "", "b"}},
        {"empty file", QByteArray(), {}},
        {"lone surrogate still splits",
         QByteArray("\xFF\xFE"
                    "a\0\n\0\0\xDB"
                    "b\0",
                    10),
         {"a", QString(QChar(0xDB00)) + u'b'}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TResultLog::Decode(c.Bytes), c.Lines) << c.Name;
}

TEST(ResultLog, AppendPutsResultsOnTopAndWarningsAtTheEnd)
{
    QTemporaryDir dir;
    const QString log = dir.filePath("log.txt");
    {
        QFile old(log);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("Success 2024/01/01-03:00:00\r\n\x83\x8C\x83\x72\x83\x85\x81\x5B\r\n"); // an older 932 log
    }
    TResultLog::Append(log, QStringLiteral(u"警告\nふたつめ"), false);
    TResultLog::Append(log, "Error 2024/01/02-03:00:00", true);
    EXPECT_EQ(TResultLog::ReadLines(log),
              QStringList({"Error 2024/01/02-03:00:00", "Success 2024/01/01-03:00:00", QStringLiteral(u"レビュー"),
                           QStringLiteral(u"警告"), QStringLiteral(u"ふたつめ")}));
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("\xEF\xBB\xBF"
                                          "Error 2024/01/02-03:00:00\r\n"));
}

// Whatever the file held (nothing, another encoding, other line ends), it is
// written back as UTF-8 with its mark and CR LF after every line.
TEST(ResultLog, AppendWritesUtf8WithAMarkAndCrLf)
{
    QTemporaryDir dir;
    const QByteArray mark("\xEF\xBB\xBF");
    const QByteArray utf16 = QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(u"成功\n警告"), 2 * 5);
    const struct
    {
        const char *Name;
        QByteArray Before; // empty: no file
        QString Text;
        bool AtTop;
        QByteArray After;
    } cases[] = {
        {"no file, on top", {}, "Success 1", true, mark + "Success 1\r\n"},
        {"no file, appended; a break at the end adds no line",
         {},
         QStringLiteral(u"一行目\r\n二行目\n"),
         false,
         mark + QStringLiteral(u"一行目\r\n二行目\r\n").toUtf8()},
        {"UTF-16 with LF, appended at CR breaks", utf16, "a\rb", false,
         mark + QStringLiteral(u"成功\r\n警告\r\na\r\nb\r\n").toUtf8()},
        {"UTF-8 with mark, on top", mark + "Error 1\r\nwarn\r\n", "Success 2", true,
         mark + "Success 2\r\nError 1\r\nwarn\r\n"},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString log = dir.filePath(QStringLiteral("log%1.txt").arg(++n));
        if (!c.Before.isEmpty()) {
            QFile file(log);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.Before);
        }
        TResultLog::Append(log, c.Text, c.AtTop);
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), c.After);
    }
}

TEST(ResultLog, ALogThatCannotBeWrittenRaises)
{
    QTemporaryDir dir;
    EXPECT_THROW(TResultLog::Append(dir.filePath("missing/log.txt"), "x", true), EFCreateError);
}

TEST(ResultLog, AMissingLogHasNoLinesAndAnUnreadableOneRaises)
{
    QTemporaryDir dir;
    EXPECT_TRUE(TResultLog::ReadLines(dir.filePath("none.txt")).isEmpty());
    EXPECT_THROW(TResultLog::ReadLines(dir.path()), EFOpenError); // a folder cannot be read as a log
}

// Runs that share a log append at the same moment: each one's read and
// rename follow the other's, so no line is lost.
TEST(ResultLog, AppendsAtTheSameTimeKeepEveryLine)
{
    QTemporaryDir dir;
    const QString log = dir.filePath("log.txt");
    QStringList old;
    for (int i = 0; i < 20000; ++i) // about 1 MB: a read and a write take a while
        old += QStringLiteral("Success 2024/01/01-03:00:00 earlier run %1").arg(i);
    {
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(TResultLog::Encode(old));
    }
    constexpr int Threads = 6;
    constexpr int Appends = 8;
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&log, t] {
            for (int i = 0; i < Appends; ++i)
                TResultLog::Append(log, QStringLiteral("run %1 line %2").arg(t).arg(i), i % 2 == 0);
        });
    for (std::thread &thread : threads)
        thread.join();
    const QStringList lines = TResultLog::ReadLines(log);
    EXPECT_EQ(lines.size(), old.size() + Threads * Appends);
    for (int t = 0; t < Threads; ++t)
        for (int i = 0; i < Appends; ++i)
            EXPECT_TRUE(lines.contains(QStringLiteral("run %1 line %2").arg(t).arg(i))) << t << " " << i;
    EXPECT_EQ(lines.mid(Threads * Appends / 2, old.size()), old);
}

TEST(ResultLog, AnAppendWaitsForTheLockAndGivesUpAtItsLimit)
{
    QTemporaryDir dir;
    const QString log = dir.filePath("log.txt");
    TResultLog::Append(log, "Success 1", true);

    THeldLogLock held(log);
    try {
        TResultLog::Append(log, "Error 2", true, 300ms);
        ADD_FAILURE() << "no failure past the limit";
    } catch (const EInOutError &e) {
        EXPECT_TRUE(
            e.Message().startsWith(QStringLiteral(u"ログファイル %1 には他の実行が書き込んでいます。").arg(log)))
            << e.Message().toStdString();
    }
    EXPECT_EQ(TResultLog::ReadLines(log), QStringList{"Success 1"});

    // Released while the append waits: it then writes.
    std::thread release([&held] {
        std::this_thread::sleep_for(300ms);
        held.Release();
    });
    TResultLog::Append(log, "Success 3", true, 60s);
    release.join();
    EXPECT_EQ(TResultLog::ReadLines(log), QStringList({"Success 3", "Success 1"}));
    EXPECT_TRUE(QFile::exists(log + QStringLiteral(".lock"))); // stays for the next run
}

// Where the folder takes new files the log is replaced by a new file, which
// keeps the old one's mode.
TEST(ResultLog, ALogReplacedWholeKeepsItsMode)
{
    QTemporaryDir dir;
    const QString log = dir.filePath("log.txt");
    TestSupport::WriteFileBytes(log, "Success 1\r\n");
    ASSERT_TRUE(QFile::setPermissions(log, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const auto inode = [&log] {
        struct stat status
        {
        };
        EXPECT_EQ(::stat(QFile::encodeName(log).constData(), &status), 0);
        return status.st_ino;
    };
    const ino_t before = inode();
    TResultLog::Append(log, "Success 2", true);
    EXPECT_EQ(TResultLog::ReadLines(log), QStringList({"Success 2", "Success 1"}));
    EXPECT_NE(inode(), before);
    EXPECT_EQ(QFile::permissions(log),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup);
}

// The user's own log in a folder where the user can make no file is
// rewritten in place: same file, owner and mode, no file beside it. Its
// content is what a replaced log would hold, also where the rewrite is
// shorter than the old file. A link to it from the user's own folder leads
// there too: the new file of a replace would have to go beside the log.
TEST_F(ResultLogInLockedFolder, TheUsersLogIsRewrittenInPlace)
{
    QTemporaryDir own;
    ASSERT_EQ(::chown(QFile::encodeName(own.path()).constData(), User, UserGroup), 0);
    const QString link = own.filePath(QStringLiteral("r.log"));
    ASSERT_TRUE(QFile::link(Log(), link));
    const QByteArray mark("\xEF\xBB\xBF");
    const QByteArray success = "Success 2024/01/01-03:00:00\r\n";
    const struct
    {
        const char *Name;
        QByteArray Before;
        QString Text;
        bool AtTop;
        bool ThroughLink;
        QByteArray After;
    } cases[] = {
        {"code page 932, on top", success + "\x83\x8C\x83\x72\x83\x85\x81\x5B\r\n", "Error 2", true, false,
         mark + "Error 2\r\n" + success + QStringLiteral(u"レビュー\r\n").toUtf8()},
        {"UTF-16, longer than its rewrite, at the end",
         QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(u"Success 1\r\nSuccess 2\r\n"), 2 * 22),
         QStringLiteral(u"警告"), false, false, mark + QStringLiteral(u"Success 1\r\nSuccess 2\r\n警告\r\n").toUtf8()},
        {"through a link", mark + success, "Error 2", true, true, mark + "Error 2\r\n" + success},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        WriteLog(c.Before, 0640);
        const struct stat before = Status();
        const QString name = c.ThroughLink ? link : Log();
        TUserProcess user([&] {
            const QString error = ErrorOf([&] { TResultLog::Append(name, c.Text, c.AtTop); });
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return error == QStringLiteral("no error");
        });
        ASSERT_EQ(user.Wait(), 0);
        EXPECT_EQ(TestSupport::ReadFileBytes(Log()), c.After);
        const struct stat after = Status();
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, User);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(Files(), QStringList{"r.log"});
        EXPECT_TRUE(QFileInfo(link).isSymLink());
    }
}

// Where the log cannot be written the append fails, says why and leaves the
// folder as it was: a log that does not exist cannot be made, one the user
// may not write is refused as everywhere, and one that would outgrow the
// size limit is left whole.
TEST_F(ResultLogInLockedFolder, ALogThatCannotBeWrittenIsLeftAsItWas)
{
    const QByteArray old = TResultLog::Encode({"Success 2024/01/01-03:00:00", "warning"});
    const struct
    {
        const char *Name;
        bool Exists;
        bool OwnedByRoot;
        bool SizeLimit;
        QString Reason;
    } cases[] = {
        {"no log", false, false, false, SystemErrorText(EACCES)},
        {"root's log", true, true, false, ReadOnlyFileReason(Log())},
        {"past the size limit", true, false, true, SystemErrorText(EFBIG)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        QFile::remove(Log());
        if (c.Exists)
            WriteLog(old);
        if (c.OwnedByRoot) {
            ASSERT_EQ(::chown(QFile::encodeName(Log()).constData(), 0, 0), 0);
        }
        TUserProcess user([&] {
            std::optional<TestSupport::TScopedFileSizeLimit> limit;
            if (c.SizeLimit)
                limit.emplace(old.size() + 1);
            const QString error = ErrorOf([&] { TResultLog::Append(Log(), "Error 2", true); });
            const QString expected = TWholeFileWriter::ErrorText(Log(), c.Reason);
            if (error == expected)
                return true;
            std::fprintf(stderr, "%s\nnot %s\n", qPrintable(error), qPrintable(expected));
            return false;
        });
        EXPECT_EQ(user.Wait(), 0);
        EXPECT_EQ(TestSupport::FileBytesOrMissing(Log()), c.Exists ? old : QByteArray("<missing>"));
        EXPECT_EQ(Files(), c.Exists ? QStringList{"r.log"} : QStringList());
    }
}

// Appends in place of several runs follow one another by the log's own
// lock; appends in place and appends that replace the log (a run as root)
// exclude each other too. Threads append in place as User while this
// process, as root, replaces the log; the log's mode lets both write it.
TEST_F(ResultLogInLockedFolder, AppendsInPlaceAndByReplacingAtOnceKeepEveryLine)
{
    const QStringList earlier = EarlierLines();
    WriteLog(TResultLog::Encode(earlier), 0666);
    constexpr int Threads = 4;
    constexpr int Appends = 6;
    TUserProcess user([&] {
        std::vector<std::thread> threads;
        std::atomic<int> failures = 0;
        for (int t = 0; t < Threads; ++t)
            threads.emplace_back([&, t] {
                const QString error = ErrorOf([&] { AppendLines(Log(), QStringLiteral("user %1").arg(t), Appends); });
                if (error != QStringLiteral("no error")) {
                    std::fprintf(stderr, "%s\n", qPrintable(error));
                    ++failures;
                }
            });
        for (std::thread &thread : threads)
            thread.join();
        return failures == 0;
    });
    AppendLines(Log(), QStringLiteral("root"), Appends);
    ASSERT_EQ(user.Wait(), 0);
    QStringList prefixes{QStringLiteral("root")};
    for (int t = 0; t < Threads; ++t)
        prefixes += QStringLiteral("user %1").arg(t);
    ExpectEveryLine(TResultLog::ReadLines(Log()), earlier, prefixes, Appends);
}

// Both kinds of append wait for a lock on the log itself, up to their limit;
// one in place that waited while another run replaced the log writes to the
// log that then bears the name.
TEST_F(ResultLogInLockedFolder, AppendsWaitForTheLogsOwnLockAndFollowItsReplacement)
{
    WriteLog(TResultLog::Encode({"Success 1"}), 0666);
    auto held = std::make_unique<QFile>(Log());
    ASSERT_TRUE(held->open(QIODevice::ReadOnly));
    ASSERT_EQ(::flock(held->handle(), LOCK_EX | LOCK_NB), 0);
    const QString busy = QStringLiteral(u"ログファイル %1 には他の実行が書き込んでいます。").arg(Log());

    EXPECT_TRUE(ErrorOf([&] { TResultLog::Append(Log(), "Error 2", true, 300ms); }).startsWith(busy));
    TUserProcess waiting([&] {
        const QString error = ErrorOf([&] { TResultLog::Append(Log(), "Error 2", true, 300ms); });
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return error.startsWith(busy);
    });
    EXPECT_EQ(waiting.Wait(), 0);
    EXPECT_EQ(TResultLog::ReadLines(Log()), QStringList{"Success 1"});

    TUserProcess following([&] {
        const QString error = ErrorOf([&] { TResultLog::Append(Log(), "Success 3", true, 60s); });
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return error == QStringLiteral("no error");
    });
    std::this_thread::sleep_for(300ms); // the child now waits for the lock
    const QString replacement = FDir.filePath(QStringLiteral("replacement"));
    TestSupport::WriteFileBytes(replacement, TResultLog::Encode({"Replaced"}));
    ASSERT_EQ(::chmod(QFile::encodeName(replacement).constData(), 0666), 0);
    ASSERT_EQ(::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(Log()).constData()), 0);
    held.reset();
    ASSERT_EQ(following.Wait(), 0);
    EXPECT_EQ(TResultLog::ReadLines(Log()), QStringList({"Success 3", "Replaced"}));
}
