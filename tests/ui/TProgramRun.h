#pragma once

// The real program run as a batch script runs it: without a display, against
// the fake marketplace, with its own temporary folder; and the files such a
// run leaves (its result log, its CSV and pages).

#include "TWatchdog.h"
#include "engine/TProject.h"
#include "engine/TReviewHtml.h"
#include "support/FakeMarketplace.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <future>

inline const QByteArray ShopPath = "/shop/4/213310_213310/1.0/";
inline const QByteArray MissingPath = "/shop/4/999999_999999/1.0/";
inline const QByteArray EmptyPath = "/shop/4/555555_555555/1.0/";
inline const QByteArray Bom = "\xEF\xBB\xBF";
inline const QRegularExpression
    ResultLine(QStringLiteral("^(Success|Error) \\d{4}/\\d{2}/\\d{2}-\\d{2}:\\d{2}:\\d{2}$"));

// The time now without its fraction of a second, as a result line gives it:
// the earliest stamp that a run starting now can write.
inline QDateTime WholeSecondNow()
{
    QDateTime now = QDateTime::currentDateTime();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    return now;
}

// A result line is exactly the word, a blank and the local time of the run's
// end as yyyy/MM/dd-HH:mm:ss; that time lies between from and to, taken
// before and after the run.
inline void ExpectResultLine(const QString &line, const QString &word, const QDateTime &from, const QDateTime &to)
{
    ASSERT_TRUE(ResultLine.match(line).hasMatch()) << line.toStdString();
    ASSERT_TRUE(line.startsWith(word + u' ')) << line.toStdString();
    const QDateTime at = QDateTime::fromString(line.mid(word.size() + 1), QStringLiteral("yyyy/MM/dd-HH:mm:ss"));
    ASSERT_TRUE(at.isValid()) << line.toStdString();
    EXPECT_LE(from, at) << line.toStdString() << " before " << from.toString(Qt::ISODate).toStdString();
    EXPECT_LE(at, to) << line.toStdString() << " after " << to.toString(Qt::ISODate).toStdString();
}

inline QString ReviewAddress(const QByteArray &path)
{
    return QStringLiteral("http://review.rakuten.co.jp") + QString::fromLatin1(path);
}

inline QByteArray Page(const char *name)
{
    return TestSupport::ReadFileBytes(TestSupport::FixturePath(QStringLiteral("pages/") + QLatin1String(name)));
}

inline void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A log's lines, after checking that it is UTF-8 with BOM and CR LF only.
inline QStringList LogLines(const QString &path)
{
    const QByteArray bytes = TestSupport::ReadFileBytes(path);
    EXPECT_TRUE(bytes.startsWith(Bom)) << bytes.constData();
    EXPECT_TRUE(bytes.endsWith("\r\n")) << bytes.constData();
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));
    EXPECT_EQ(bytes.count('\r'), bytes.count("\r\n"));
    QStringList lines = QString::fromUtf8(bytes.mid(Bom.size())).split(QStringLiteral("\r\n"));
    lines.removeLast();
    return lines;
}

struct TRun
{
    int ExitCode = -1;
    QByteArray Output; // standard output, then standard error
    QByteArray Errors; // standard error alone
};

// A log of earlier result lines, large (20 MB) so that each append's read and
// rewrite takes a while, and how many lines it holds.
struct TLargeLog
{
    QByteArray Bytes;
    qsizetype Lines = 0;
};

inline TLargeLog LargeLog()
{
    const QByteArray line = "Success 2024/01/01-03:00:00\r\n";
    TLargeLog log{Bom, 0};
    log.Bytes.reserve(20'000'000 + line.size());
    while (log.Bytes.size() < 20'000'000)
        log.Bytes += line;
    log.Lines = (log.Bytes.size() - Bom.size()) / line.size();
    return log;
}

// Starts run(0) and run(1) at once, pairs times, since one pair may happen
// not to overlap: both end with status 0, and after each pair the log holds
// both new result lines on top of every line before them.
inline void ExpectRunsAtOnceKeepBothLines(const QString &log, qsizetype earlierLines, int pairs,
                                          const std::function<TRun(int which)> &run)
{
    for (int pair = 0; pair < pairs; ++pair) {
        SCOPED_TRACE(pair);
        auto first = std::async(std::launch::async, run, 0);
        auto second = std::async(std::launch::async, run, 1);
        const TRun a = first.get();
        const TRun b = second.get();
        EXPECT_EQ(a.ExitCode, 0) << a.Output.constData();
        EXPECT_EQ(b.ExitCode, 0) << b.Output.constData();

        const QStringList lines = LogLines(log);
        ASSERT_EQ(lines.size(), earlierLines + 2 * (pair + 1));
        for (int i = 0; i < 2 * (pair + 1); ++i) {
            EXPECT_TRUE(ResultLine.match(lines[i]).hasMatch()) << lines[i].toStdString();
            EXPECT_TRUE(lines[i].startsWith(QStringLiteral("Success "))) << lines[i].toStdString();
        }
    }
}

inline QString ProgramPath()
{
    return TestSupport::BinaryDir() + QStringLiteral("/app/velliqua");
}

// Runs without a display, as from cron: the program must pick its offscreen
// platform itself.
// extraEnv is set after that, e.g. a display to run on.
inline TRun RunUnattended(const QString &program, const QStringList &arguments, const QString &tempDir,
                          const QMap<QString, QString> &extraEnv = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    for (auto it = extraEnv.begin(); it != extraEnv.end(); ++it)
        env.insert(it.key(), it.value());
    env.insert(QStringLiteral("TMPDIR"), tempDir);
    // Qt's runtime folder would otherwise default into the temporary folder.
    const QString runtime = QFileInfo(tempDir).absolutePath() + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    TWatchdog watchdog("the program's unattended run");
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForStarted(-1)) << process.errorString().toStdString();
    process.waitForFinished(-1);
    const QByteArray errors = process.readAllStandardError();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2,
            process.readAllStandardOutput() + errors, errors};
}

class ProgramRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        ASSERT_TRUE(QFileInfo(ProgramPath()).isExecutable()) << ProgramPath().toStdString();
        ASSERT_TRUE(QDir().mkpath(TempDir()));
        // Projects made here carry the shipped templates into the program.
        TReviewHtml::SetTemplateFolder(TestSupport::SourceDir() + QStringLiteral("/template"));
        server.SetPage(ShopPath, Page("shop_review_p1.html"));
        server.SetPage(ShopPath + "?p=2", Page("shop_review_p2.html"));
        server.SetPage(ShopPath + "?p=3", Page("shop_review_p3.html"));
        server.SetPage(EmptyPath, Page("empty_review.html"));
        ASSERT_TRUE(server.IsListening());
    }

    void TearDown() override { TReviewHtml::SetTemplateFolder(QString()); }

    QString Path(const QString &name) const { return Dir.filePath(name); }
    QString TempDir() const { return Dir.filePath(QStringLiteral("tmp")); }

    QString SaveProject(const QByteArray &path, const std::function<void(TProject &)> &set = {})
    {
        TProject project;
        project.ReviewUrl = ReviewAddress(path);
        project.ProxyServerConfig.Use = true;
        project.ProxyServerConfig.Address = QStringLiteral("127.0.0.1");
        project.ProxyServerConfig.Port = server.Port();
        if (set)
            set(project);
        const QString file = Path(QStringLiteral("project.QMK"));
        project.SaveToFile(file);
        return file;
    }

    TRun RunProgram(const QStringList &arguments, const QMap<QString, QString> &extraEnv = {})
    {
        return RunUnattended(ProgramPath(), arguments, TempDir(), extraEnv);
    }

    QTemporaryDir Dir;
    TestSupport::TFakeMarketplace server;
};

// A CSV file and a page folder from an earlier run, to check that a failed
// run leaves them byte for byte.
struct TEarlierOutput
{
    explicit TEarlierOutput(const QString &dir)
        : Csv(dir + QStringLiteral("/reviews.csv")), Html(dir + QStringLiteral("/html"))
    {
        QDir().mkpath(Html);
        WriteBytes(Csv, "earlier csv\r\n");
        WriteBytes(Html + QStringLiteral("/review1.html"), "<html>earlier page</html>");
    }

    void ExpectUnchanged() const
    {
        EXPECT_EQ(TestSupport::ReadFileBytes(Csv), QByteArray("earlier csv\r\n"));
        EXPECT_EQ(QDir(Html).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("review1.html")});
        EXPECT_EQ(TestSupport::ReadFileBytes(Html + QStringLiteral("/review1.html")),
                  QByteArray("<html>earlier page</html>"));
    }

    QString Csv;
    QString Html;
};

inline quint16 ClosedPort()
{
    QTcpServer server;
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
    return server.serverPort();
}
