#include "engine/TResultLog.h"

#include "platform/Exceptions.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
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
