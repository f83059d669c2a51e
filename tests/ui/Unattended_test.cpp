#include "ui/UnitFormMain.h"

#include "TMainWindowTest.h"
#include "TProgramRun.h"
#include "TScriptedPrompt.h"
#include "TSilentFtpServer.h"
#include "TWatchdog.h"
#include "engine/TAutoFile.h"
#include "engine/TProject.h"
#include "engine/TReviewHtml.h"
#include "engine/TReviewPageDownloader.h"
#include "support/FakeMarketplace.h"
#include "support/TestSupport.h"
#include "ui/TGridReviews.h"
#include "utility/files/FilesScopedEnv.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>

namespace {

using TKind = TScriptedPrompt::TKind;
using THandler = void (*)(int);

THandler SignalHandler(int signal)
{
    struct sigaction action = {};
    ::sigaction(signal, nullptr, &action);
    return action.sa_handler;
}

// ---- The command line inside the window ----

class CommandLineTest : public TMainWindowTest
{
protected:
    void SetUp() override { Prepare(); }

    // The window reads its command line at its first idle moment.
    void Open(const QStringList &arguments)
    {
        OpenWindow(arguments);
        QTest::qWait(1);
    }

    // The project fetches ShopPath through server, the fake marketplace, as
    // its proxy.
    static void FetchShopThrough(TProject &p, const TestSupport::TFakeMarketplace &server)
    {
        p.ReviewUrl = ReviewAddress(ShopPath);
        p.ProxyServerConfig.Use = true;
        p.ProxyServerConfig.Address = QStringLiteral("127.0.0.1");
        p.ProxyServerConfig.Port = server.Port();
    }

    // Opens a window that its command line closes again at once.
    void OpenUntilClosed(const QStringList &arguments)
    {
        Form = new TFormMain(Prompt);
        Form->SetCommandLine(arguments);
        Form->show();
        TWatchdog watchdog("the window's closing");
        while (Form->isVisible())
            QTest::qWait(1);
    }
};

TEST_F(CommandLineTest, AutoRunWithoutAProjectDoesNothing)
{
    Open({QStringLiteral("-a"), QStringLiteral("-c=") + Dir.filePath(QStringLiteral("x.csv"))});
    EXPECT_TRUE(Prompt->Shown.empty());
    EXPECT_FALSE(Form->IsDownloading());
    EXPECT_FALSE(Form->IsAutoRunning());
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Velliqua"));
    EXPECT_EQ(Form->ExitCode(), 0);
}

TEST_F(CommandLineTest, OptionsOverrideTheControlsAndTheFtpSettingsWithoutRunning)
{
    const QString project = SaveProject([](TProject &p) {
        p.ReviewUrl = QStringLiteral("http://review.rakuten.co.jp/from-project/");
        p.FtpConfig.FHost = QStringLiteral("old.example");
        p.FtpConfig.FPort = 2121;
    });
    Open({project, QStringLiteral("-u=http://review.rakuten.co.jp/a/,\"http://review.rakuten.co.jp/b c/\""),
          QStringLiteral("-T=1"), QStringLiteral("-s=1"), QStringLiteral("--ftp-host=ftp.example"),
          QStringLiteral("--ftp-username=shop"), QStringLiteral("--ftp-password=secret"),
          QStringLiteral("--ftp-htmldir=/public/reviews"), QStringLiteral("--ftp-pasv=1"),
          QStringLiteral("--ftp-port=abc"), QStringLiteral("--ftp-overwrite=0")});

    EXPECT_TRUE(Prompt->Texts(TKind::Warning).isEmpty());
    EXPECT_FALSE(Form->IsDownloading());
    EXPECT_EQ(Form->GetProjectFileName(), project);
    EXPECT_EQ(Find<QPlainTextEdit>("MemoUrl")->toPlainText(),
              QStringLiteral("http://review.rakuten.co.jp/a/\nhttp://review.rakuten.co.jp/b c/"));
    EXPECT_EQ(Form->GetCurrentGrid(), Form->GetGrid(TReviewType::Product));
    EXPECT_TRUE(Find<QWidget>("PanelReviewTypeShopNumber")->isVisible());
    EXPECT_FALSE(Find<QWidget>("GroupBoxReviewUrl")->isVisible());
    const Ftp::TFtpConfig &ftp = Form->GetProject().FtpConfig;
    EXPECT_EQ(ftp.FHost, QStringLiteral("ftp.example"));
    EXPECT_EQ(ftp.FUser, QStringLiteral("shop"));
    EXPECT_EQ(ftp.FPassword, QStringLiteral("secret"));
    EXPECT_EQ(ftp.FDirHtml, QStringLiteral("/public/reviews"));
    EXPECT_TRUE(ftp.FPassive);
    EXPECT_EQ(ftp.FPort, 21); // letters give the default port
    EXPECT_FALSE(ftp.FIsOverride);
    EXPECT_FALSE(ftp.FIsUse); // the use flag stays the project's
}

TEST_F(CommandLineTest, TypeOtherThanOneIsShopAndAbsentOptionsKeepTheProject)
{
    const QString project = SaveProject([](TProject &p) {
        p.ReviewType = TReviewType::Product;
        p.FtpConfig.FHost = QStringLiteral("kept.example");
    });
    Open({project, QStringLiteral("-t=2")});
    EXPECT_EQ(Form->GetCurrentGrid(), Form->GetGrid(TReviewType::Shop));
    EXPECT_EQ(Form->GetProject().FtpConfig.FHost, QStringLiteral("kept.example"));
    EXPECT_TRUE(Find<QWidget>("GroupBoxReviewUrl")->isVisible());
}

// A run that cannot start is a failed run. With a log, its reason and an
// error line go there, so that the log's first line no longer tells of the
// run before, and the program ends; without a log the reason is a box and
// the window stays for the user.
TEST_F(CommandLineTest, ARunThatCannotStartEndsAsAFailedRun)
{
    const QString log = Dir.filePath(QStringLiteral("log.txt"));
    const QString earlier = QStringLiteral("Success 2024/01/01-03:00:00");
    const QString missing = Dir.filePath(QStringLiteral("missing.QMK"));
    const QString noUrl = QStringLiteral("レビューページのURLが指定されていません。");
    struct Case
    {
        const char *name;
        std::function<QString()> project;
        bool withLog;
        QString warning; // how the reason starts
    };
    const Case cases[] = {
        {"missing project", [&] { return missing; }, true,
         QStringLiteral("プロジェクトファイルが見つかりません。\n") + missing},
        {"project is a folder", [&] { return Dir.path(); }, true, QStringLiteral("ファイル ") + Dir.path()},
        {"no address", [&] { return SaveProject([](TProject &p) { p.ReviewUrl.clear(); }); }, true, noUrl},
        {"only unusable addresses",
         [&] {
             return SaveProject([](TProject &p) { p.ReviewUrl = QStringLiteral("ftp://example.jp/,not an address"); });
         },
         true, noUrl + QStringLiteral("\nURLとして使えない次の行を取り除きました。")},
        {"empty shop number",
         [&] {
             return SaveProject([](TProject &p) {
                 p.ReviewSource = TReviewSource::ShopNumber;
                 p.ShopNumber = QStringLiteral(" ");
             });
         },
         true, QStringLiteral("受注番号の上6桁が指定されていません。")},
        {"missing project without a log", [&] { return missing; }, false,
         QStringLiteral("プロジェクトファイルが見つかりません。\n") + missing},
        {"no address without a log", [&] { return SaveProject([](TProject &p) { p.ReviewUrl.clear(); }); }, false,
         noUrl},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(log, Bom + earlier.toUtf8() + "\r\n");
        Prompt->Shown.clear();
        QStringList arguments{c.project(), QStringLiteral("-a")};
        if (c.withLog)
            arguments += QStringLiteral("--log=") + log;
        const QDateTime from = WholeSecondNow();
        if (c.withLog)
            OpenUntilClosed(arguments);
        else
            Open(arguments);
        const QDateTime to = QDateTime::currentDateTime();

        EXPECT_FALSE(Form->IsDownloading());
        EXPECT_FALSE(Form->IsAutoRunning());
        EXPECT_EQ(Form->ExitCode(), 1);
        const QStringList lines = LogLines(log);
        if (c.withLog) {
            EXPECT_TRUE(Prompt->Shown.empty());
            ASSERT_GE(lines.size(), 3);
            ExpectResultLine(lines[0], QStringLiteral("Error"), from, to);
            EXPECT_EQ(lines[1], earlier);
            const QString reason = lines.mid(2).join(u'\n');
            EXPECT_TRUE(reason.startsWith(c.warning)) << reason.toStdString();
        } else {
            ASSERT_EQ(Prompt->Texts(TKind::Warning).size(), 1);
            EXPECT_TRUE(Prompt->Texts(TKind::Warning).first().startsWith(c.warning));
            EXPECT_TRUE(Form->isVisible()); // left open for the user
            EXPECT_EQ(lines, QStringList{earlier});
        }
        delete Form.data();
    }
}

// Without "-a" a project file that is not there opens as a new project of
// that name, as the open command does.
TEST_F(CommandLineTest, WithoutAutoRunAMissingProjectOpensEmpty)
{
    const QString missing = Dir.filePath(QStringLiteral("new.QMK"));
    Open({missing});
    EXPECT_TRUE(Prompt->Shown.empty());
    EXPECT_EQ(Form->GetProjectFileName(), missing);
    EXPECT_EQ(Form->ExitCode(), 0);
}

TEST_F(CommandLineTest, FailedTaskWithoutLogWarnsInABoxAndStaysOpen)
{
    TestSupport::TFakeMarketplace server;
    server.SetPage(ShopPath, Page("shop_review_p3.html"));
    const QString project = SaveProject([&](TProject &p) { FetchShopThrough(p, server); });
    const QString csv = Dir.filePath(QStringLiteral("missing/out.csv"));
    const THandler before = SignalHandler(SIGTERM);
    Open({project, QStringLiteral("-a"), QStringLiteral("-c=") + csv});
    EXPECT_NE(SignalHandler(SIGTERM), before); // a stop during the run ends it in order
    WaitForRunEnd();
    EXPECT_EQ(Prompt->Texts(TKind::Warning).size(), 1);
    EXPECT_TRUE(Prompt->Texts(TKind::Info).isEmpty());
    EXPECT_TRUE(Form->isVisible());
    EXPECT_EQ(Form->ExitCode(), 1);
    EXPECT_EQ(Form->GetCurrentGrid()->GetReviewCount(), 2);
    // The window left for the user ends on a signal as any window does.
    EXPECT_EQ(SignalHandler(SIGTERM), before);
}

const QString SigtermStop = QStringLiteral("終了を求めるシグナル（SIGTERM）を受け取ったため、実行を中止しました。");

// A stop that comes while the window's thread is busy (preparing the files)
// cannot be served until that work returns; the run sees it before it puts
// anything in place or connects. Once served, the stop ends the download and
// the run as a failed one, and the program, log or not: nobody asked for a
// window to answer.
TEST_F(CommandLineTest, AStopWhileTheWindowIsBusyReplacesAndSendsNothing)
{
    TestSupport::TFakeMarketplace server;
    TSilentFtpServer ftp;
    const QString log = Dir.filePath(QStringLiteral("result.log"));
    for (const bool withLog : {true, false}) {
        SCOPED_TRACE(withLog ? "with a log" : "without a log");
        const TestSupport::TFakeReply stall = TestSupport::TFakeReply::Stall();
        server.Script(ShopPath, {stall, stall, stall});
        QFile::remove(log);
        const TEarlierOutput earlier(Dir.path());
        const QString project = SaveProject([&](TProject &p) {
            FetchShopThrough(p, server);
            p.FtpConfig.FIsUse = true;
            p.FtpConfig.FHost = QStringLiteral("127.0.0.1");
            p.FtpConfig.FPort = ftp.Port();
        });
        QTemporaryDir temp;
        TScopedEnv tmpdir("TMPDIR", QFile::encodeName(temp.path()));
        OpenWindow();
        ASSERT_TRUE(Form->LoadProject(project));
        TAutoFile options;
        for (const QString &argument :
             {project, QStringLiteral("-a"), QStringLiteral("-c=") + earlier.Csv, QStringLiteral("-f")})
            options.Parse(argument);
        if (withLog)
            options.Parse(QStringLiteral("--log=") + log);
        Form->WatchStopSignals();
        const int requests = server.CountRequests(ShopPath);
        ASSERT_TRUE(Form->StartAuto(options));
        {
            TWatchdog watchdog("the first request");
            while (server.CountRequests(ShopPath) == requests)
                QTest::qWait(20);
        }

        ASSERT_EQ(std::raise(SIGTERM), 0);
        EXPECT_FALSE(Form->RunAutoTasks());

        earlier.ExpectUnchanged();
        const QStringList staged = QDir(Dir.path())
                                       .entryList(QDir::Files | QDir::Hidden)
                                       .filter(QRegularExpression(QStringLiteral("velliqua-\\d+\\.tmp$")));
        EXPECT_TRUE(staged.isEmpty()) << staged.join(u' ').toStdString();
        EXPECT_TRUE(QDir(temp.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        EXPECT_EQ(ftp.Accepted(), 0);
        {
            TWatchdog watchdog("the stopped run's end");
            while (Form->isVisible())
                QTest::qWait(20);
        }
        EXPECT_FALSE(Form->IsDownloading());
        EXPECT_EQ(Form->ExitCode(), 1);
        EXPECT_TRUE(Prompt->Shown.empty());
        earlier.ExpectUnchanged();
        if (withLog) {
            const QStringList lines = LogLines(log);
            ASSERT_EQ(lines.size(), 2) << lines.join(u'\n').toStdString();
            EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Error "))) << lines[0].toStdString();
            EXPECT_EQ(lines[1], SigtermStop);
        } else {
            EXPECT_FALSE(QFileInfo::exists(log));
        }
        delete Form.data();
    }
}

// A stop served while the download waits for a page interrupts the request
// and ends the run before its first task: not even the checks of the tasks
// run, which would fail here with a warning.
TEST_F(CommandLineTest, AStopDuringTheDownloadRunsNoTask)
{
    TestSupport::TFakeMarketplace server;
    const TestSupport::TFakeReply stall = TestSupport::TFakeReply::Stall();
    server.Script(ShopPath, {stall, stall, stall});
    const QString project = SaveProject([&](TProject &p) { FetchShopThrough(p, server); });
    OpenWindow();
    ASSERT_TRUE(Form->LoadProject(project));
    Form->GetProject().GetReviewHtml(TReviewType::Shop).Templates[QStringLiteral("全体")].clear();
    TAutoFile options;
    for (const QString &argument : {project, QStringLiteral("-a"), QStringLiteral("-f")})
        options.Parse(argument);
    Form->WatchStopSignals();
    ASSERT_TRUE(Form->StartAuto(options));
    WaitForRequest(server, ShopPath);

    ASSERT_EQ(std::raise(SIGTERM), 0);
    {
        TWatchdog watchdog("the stopped run's end");
        while (Form->isVisible())
            QTest::qWait(20);
    }
    EXPECT_FALSE(Form->IsDownloading());
    EXPECT_EQ(Form->ExitCode(), 1);
    EXPECT_EQ(server.CountRequests(ShopPath), 1);
    EXPECT_TRUE(Prompt->Shown.empty()) << Prompt->Shown.front().Text.toStdString();
}

// A stop that comes before the run has started: nothing is fetched, and the
// run ends as a failed one.
TEST_F(CommandLineTest, AStopBeforeTheRunStartsFetchesNothing)
{
    TestSupport::TFakeMarketplace server;
    server.SetPage(ShopPath, Page("shop_review_p3.html"));
    const QString project = SaveProject([&](TProject &p) { FetchShopThrough(p, server); });
    const QString csv = Dir.filePath(QStringLiteral("reviews.csv"));
    const QString log = Dir.filePath(QStringLiteral("result.log"));
    Form = new TFormMain(Prompt);
    Form->SetCommandLine({project, QStringLiteral("-a"), QStringLiteral("-c=") + csv, QStringLiteral("--log=") + log});
    Form->WatchStopSignals();
    ASSERT_EQ(std::raise(SIGTERM), 0);
    Form->show();
    {
        TWatchdog watchdog("the stopped run's end");
        while (Form->isVisible())
            QTest::qWait(20);
    }
    EXPECT_EQ(server.Requests().size(), 0);
    EXPECT_FALSE(QFileInfo::exists(csv));
    EXPECT_EQ(Form->ExitCode(), 1);
    const QStringList lines = LogLines(log);
    ASSERT_EQ(lines.size(), 2) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Error "))) << lines[0].toStdString();
    EXPECT_EQ(lines[1], SigtermStop);
}

// ---- The real program, run as a batch script runs it ----

TEST_F(ProgramRunTest, WritesCsvAndPagesAndLogsSuccess)
{
    const QString project = SaveProject(ShopPath);
    const QString csv = Path(QStringLiteral("reviews.csv"));
    const QString html = Path(QStringLiteral("html"));
    ASSERT_TRUE(QDir().mkpath(html));
    const QString log = Path(QStringLiteral("result.log"));

    const QDateTime from = WholeSecondNow();
    const TRun run = RunProgram({project, QStringLiteral("-a"), QStringLiteral("-c=") + csv,
                                 QStringLiteral("-h=") + html, QStringLiteral("--log=") + log});
    const QDateTime to = QDateTime::currentDateTime();

    EXPECT_EQ(run.ExitCode, 0) << run.Output.constData();
    EXPECT_EQ(TestSupport::ReadFileBytes(csv).count("\r\n"), 1 + 8);
    const QStringList pages = QDir(html).entryList({QStringLiteral("*.html")}, QDir::Files);
    ASSERT_FALSE(pages.isEmpty());
    EXPECT_GT(QFileInfo(QDir(html).filePath(pages.first())).size(), 0);
    const QStringList lines = LogLines(log);
    ASSERT_EQ(lines.size(), 1);
    ExpectResultLine(lines[0], QStringLiteral("Success"), from, to);
}

// Newest result first; warnings of every run at the end in their order.
TEST_F(ProgramRunTest, TwoRunsShareOneLog)
{
    const QString log = Path(QStringLiteral("result.log"));

    // No reviews, so nothing to upload: the task fails and the log says why.
    const TRun first = RunProgram(
        {SaveProject(EmptyPath), QStringLiteral("-a"), QStringLiteral("-f"), QStringLiteral("--log=") + log});
    EXPECT_EQ(first.ExitCode, 1) << first.Output.constData();
    QStringList lines = LogLines(log);
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("Error ")));
    EXPECT_EQ(lines.last(), QStringLiteral("HTMLファイルが作成されていません。"));
    const QStringList firstLines = lines;

    // A page that cannot be fetched fails the run: the CSV is not written.
    const QString csv = Path(QStringLiteral("empty.csv"));
    const TRun second = RunProgram(
        {SaveProject(MissingPath), QStringLiteral("-a"), QStringLiteral("-c=") + csv, QStringLiteral("--log=") + log});
    EXPECT_EQ(second.ExitCode, 1) << second.Output.constData();
    EXPECT_FALSE(QFileInfo::exists(csv));
    lines = LogLines(log);
    ASSERT_GT(lines.size(), firstLines.size() + 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Error ")));
    EXPECT_TRUE(ResultLine.match(lines[0]).hasMatch());
    EXPECT_EQ(lines.mid(1, firstLines.size()), firstLines);
    EXPECT_FALSE(lines.last().isEmpty());
    // The warnings went to the log, not to the program's output.
    EXPECT_FALSE(second.Output.contains(lines.last().toUtf8())) << second.Output.constData();
}

// A download without reviews is no failure: the CSV holds its header line.
TEST_F(ProgramRunTest, ADownloadWithoutReviewsSucceeds)
{
    const QString csv = Path(QStringLiteral("empty.csv"));
    const QString log = Path(QStringLiteral("result.log"));
    const TRun run = RunProgram(
        {SaveProject(EmptyPath), QStringLiteral("-a"), QStringLiteral("-c=") + csv, QStringLiteral("--log=") + log});
    EXPECT_EQ(run.ExitCode, 0) << run.Output.constData();
    EXPECT_EQ(TestSupport::ReadFileBytes(csv).count("\r\n"), 1);
    const QStringList lines = LogLines(log);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Success ")));
}

// Nobody can answer a window without a display: a failed run ends the
// program with status 1 also without a log.
TEST_F(ProgramRunTest, AFailedRunWithoutLogEndsWithStatusOne)
{
    struct Case
    {
        const char *name;
        QByteArray path;
        QStringList options;
    };
    const Case cases[] = {
        {"empty query", {}, {}},
        {"task fails", ShopPath, {QStringLiteral("-c=") + Path(QStringLiteral("missing/out.csv"))}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString project =
            SaveProject(c.path, [&](TProject &p) { p.ReviewUrl = c.path.isEmpty() ? QString() : p.ReviewUrl; });
        const TRun run = RunProgram(QStringList{project, QStringLiteral("-a")} + c.options);
        EXPECT_EQ(run.ExitCode, 1) << run.Output.constData();
    }
}

TEST_F(ProgramRunTest, GeneratedBatchScriptRunsTheProjectUnattended)
{
    const QString project =
        SaveProject(ShopPath, [](TProject &p) { p.FtpConfig.FPassword = QStringLiteral("do-not-leak"); });
    const QString csv = Path(QStringLiteral("it's here.csv"));
    const QString html = Path(QStringLiteral("pages $(x)"));
    ASSERT_TRUE(QDir().mkpath(html));
    const QString script = Path(QStringLiteral("run.sh"));
    TAutoFile::MakeBatchFile(script, project, true, csv, true, html, false, ProgramPath());
    EXPECT_FALSE(TestSupport::ReadFileBytes(script).contains("do-not-leak"));

    const TRun run = RunUnattended(QStringLiteral("/bin/sh"), {script}, TempDir());

    EXPECT_EQ(run.ExitCode, 0) << run.Output.constData();
    EXPECT_EQ(TestSupport::ReadFileBytes(csv).count("\r\n"), 1 + 8);
    EXPECT_FALSE(QDir(html).entryList({QStringLiteral("*.html")}, QDir::Files).isEmpty());
}

// ---- Failed runs replace nothing and say why ----

TEST_F(ProgramRunTest, AFailedDownloadReplacesNoEarlierOutput)
{
    const QByteArray hugePath = "/shop/4/777777_777777/1.0/";
    server.SetPage(hugePath, QByteArray(TReviewPageDownloader::MaxBodySize + 1, 'x'));
    struct Case
    {
        const char *name;
        QByteArray path;
        quint16 proxyPort; // 0: the fake marketplace
    };
    const Case cases[] = {
        {"unreachable address", ShopPath, ClosedPort()},
        {"page over the size cap", hugePath, 0},
        {"page not found", MissingPath, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir outputDir;
        const TEarlierOutput earlier(outputDir.path());
        const QString log = outputDir.filePath(QStringLiteral("result.log"));
        const QString project = SaveProject(c.path, [&](TProject &p) {
            if (c.proxyPort != 0)
                p.ProxyServerConfig.Port = c.proxyPort;
        });

        const TRun run = RunProgram({project, QStringLiteral("-a"), QStringLiteral("-c=") + earlier.Csv,
                                     QStringLiteral("-h=") + earlier.Html, QStringLiteral("--log=") + log});

        EXPECT_EQ(run.ExitCode, 1) << run.Output.constData();
        earlier.ExpectUnchanged();
        const QStringList lines = LogLines(log);
        ASSERT_GE(lines.size(), 3);
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Error "))) << lines[0].toStdString();
        EXPECT_EQ(lines.last(),
                  QStringLiteral("レビューの取得に失敗したため、ファイルの保存とアップロードを行いませんでした。"));
    }
}

// A server that trickles its reply cannot hold an unattended run: each
// attempt ends at the time limit (shortened here to a second) and the run
// fails without touching the earlier output.
TEST_F(ProgramRunTest, APageThatTricklesFailsTheRun)
{
    const QByteArray tricklePath = "/shop/4/666666_666666/1.0/";
    const TestSupport::TFakeReply trickle = TestSupport::TFakeReply::Trickle(QByteArray(4096, 'x'), 200);
    server.Script(tricklePath, {trickle, trickle, trickle});
    QTemporaryDir outputDir;
    const TEarlierOutput earlier(outputDir.path());
    const QString log = outputDir.filePath(QStringLiteral("result.log"));

    const TRun run = RunProgram({SaveProject(tricklePath), QStringLiteral("-a"), QStringLiteral("-c=") + earlier.Csv,
                                 QStringLiteral("-h=") + earlier.Html, QStringLiteral("--log=") + log},
                                {{QStringLiteral("VELLIQUA_REQUEST_TIME_LIMIT"), QStringLiteral("1")}});

    EXPECT_EQ(run.ExitCode, 1) << run.Output.constData();
    earlier.ExpectUnchanged();
    const QStringList lines = LogLines(log);
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Error "))) << lines[0].toStdString();
    EXPECT_TRUE(lines.join(u'\n').contains(QStringLiteral("制限時間（1 秒）"))) << lines.join(u'\n').toStdString();
}

// Strips the template sections, as in a hand-written or older project file.
void RemoveTemplateSections(const QString &projectFile)
{
    const QStringList lines =
        QString::fromUtf8(TestSupport::ReadFileBytes(projectFile).mid(Bom.size())).split(QStringLiteral("\r\n"));
    QStringList kept;
    bool inTemplates = false;
    for (const QString &line : lines) {
        if (line.startsWith(u'['))
            inTemplates = line.startsWith(QStringLiteral("[ReviewHtml"), Qt::CaseInsensitive);
        if (!inTemplates)
            kept += line;
    }
    ASSERT_LT(kept.size(), lines.size());
    WriteBytes(projectFile, Bom + kept.join(QStringLiteral("\r\n")).toUtf8());
}

// A run whose pages fail replaces no earlier file, the CSV included: pages
// that cannot be written soundly fail it before its first file, and what it
// prepared before a later failure is never put in place.
TEST_F(ProgramRunTest, AFailedPageTaskReplacesNoEarlierOutput)
{
    const auto noTemplates = [](TProject &) {};
    // Two pages, of which only the second renders the link to the first.
    const auto badSecondPage = [](TProject &p) {
        p.SetReviewCount(TReviewType::Shop, 5);
        std::map<QString, QString> &templates = p.GetReviewHtml(TReviewType::Shop).Templates;
        templates[QStringLiteral(u"全体")] = QStringLiteral("<html><#PAGELINKPREV><#REPEAT></html>");
        templates[QStringLiteral(u"ナビゲート 前へのリンク")] = QStringLiteral("<#PAGELINKPREVURL v=%zz>");
    };
    struct Case
    {
        const char *name;
        std::function<void(TProject &)> set; // none: the shipped templates
        bool removeTemplates;
        std::function<QStringList(const TEarlierOutput &)> pageOptions;
        QString message; // how the logged reason starts
    };
    const Case cases[] = {
        {"empty HTML folder",
         {},
         false,
         [](const TEarlierOutput &) { return QStringList{QStringLiteral("-h=")}; },
         QStringLiteral("HTMLファイルを保存するフォルダーが指定されていません。")},
        {"project without templates", noTemplates, true,
         [](const TEarlierOutput &e) { return QStringList{QStringLiteral("-h=") + e.Html}; },
         QStringLiteral("HTMLテンプレートがありません")},
        {"upload only, project without templates", noTemplates, true,
         [](const TEarlierOutput &) { return QStringList{QStringLiteral("-f")}; },
         QStringLiteral("HTMLテンプレートがありません")},
        {"missing HTML folder",
         {},
         false,
         [](const TEarlierOutput &e) {
             return QStringList{QStringLiteral("-h=") + e.Html + QStringLiteral("/missing")};
         },
         QStringLiteral("ファイル ")},
        {"malformed escape in the second page", badSecondPage, false,
         [](const TEarlierOutput &e) { return QStringList{QStringLiteral("-h=") + e.Html}; },
         QStringLiteral("Invalid %-escape")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir outputDir;
        const TEarlierOutput earlier(outputDir.path());
        const QString log = outputDir.filePath(QStringLiteral("result.log"));
        const QString project = SaveProject(ShopPath, c.set);
        if (c.removeTemplates)
            RemoveTemplateSections(project);

        const TRun run = RunProgram(QStringList{project, QStringLiteral("-a"), QStringLiteral("-c=") + earlier.Csv,
                                                QStringLiteral("--log=") + log} +
                                    c.pageOptions(earlier));

        EXPECT_EQ(run.ExitCode, 1) << run.Output.constData();
        earlier.ExpectUnchanged();
        // The log's lock file stays for the next run's append.
        EXPECT_EQ(QDir(outputDir.path()).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{QStringLiteral("result.log"), QStringLiteral("result.log.lock"),
                               QStringLiteral("reviews.csv")}));
        const QStringList lines = LogLines(log);
        ASSERT_GE(lines.size(), 2);
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Error ")));
        EXPECT_TRUE(lines[1].startsWith(c.message)) << lines[1].toStdString();
    }
}

// Where no window system can start, the program says so and ends with a
// status a shell reads as failure, never a crash.
TEST_F(ProgramRunTest, WithoutADisplayTheProgramEndsWithAMessage)
{
    struct Case
    {
        const char *name;
        QStringList arguments;
        QMap<QString, QString> env;
    };
    const Case cases[] = {
        {"-a without a project", {QStringLiteral("-a")}, {}},
        {"no arguments", {}, {}},
        {"a display that does not answer",
         {QStringLiteral("-a")},
         {{QStringLiteral("DISPLAY"), QStringLiteral(":987")}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TRun run = RunProgram(c.arguments, c.env);
        EXPECT_GE(run.ExitCode, 1) << run.Output.constData();
        EXPECT_LT(run.ExitCode, 128) << run.Output.constData();
        EXPECT_TRUE(run.Output.contains(QStringLiteral("画面（ディスプレイ）に接続できない").toUtf8()))
            << run.Output.constData();
    }
}

// A virtual X display for runs on a real window-system platform; stopped with
// the test.
class TXvfb final
{
public:
    TXvfb()
    {
        // The server picks a free display and writes its number to stdout.
        FProcess.start(QStringLiteral("/usr/bin/Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                         QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        TWatchdog watchdog("the X server's start");
        QByteArray out;
        while (!out.contains('\n') && FProcess.waitForReadyRead(-1))
            out += FProcess.readAllStandardOutput();
        FDisplay = QStringLiteral(":") + QString::fromLatin1(out.trimmed());
    }
    ~TXvfb()
    {
        FProcess.terminate();
        if (!FProcess.waitForFinished(10000))
            FProcess.kill();
        FProcess.waitForFinished(-1);
    }
    TXvfb(const TXvfb &) = delete;
    TXvfb &operator=(const TXvfb &) = delete;

    bool IsRunning() const { return FProcess.state() == QProcess::Running && FDisplay.size() > 1; }
    QString Display() const { return FDisplay; }

private:
    QProcess FProcess;
    QString FDisplay;
};

// With a display the window could stay open, but a run with a log must end:
// the log holds the failure and the status says it.
TEST_F(ProgramRunTest, AFailedRunWithALogOnADisplayEndsWithStatusOne)
{
    const TXvfb display;
    ASSERT_TRUE(display.IsRunning());
    const QString log = Path(QStringLiteral("result.log"));

    const TRun run = RunProgram(
        {SaveProject(ShopPath), QStringLiteral("-a"), QStringLiteral("-c=") + Path(QStringLiteral("missing/out.csv")),
         QStringLiteral("--log=") + log},
        {{QStringLiteral("DISPLAY"), display.Display()}, {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")}});

    EXPECT_EQ(run.ExitCode, 1) << run.Output.constData();
    const QStringList lines = LogLines(log);
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Error ")));
}

// The result must reach someone: a log that cannot be written fails a run
// whose tasks all succeeded.
TEST_F(ProgramRunTest, ALogThatCannotBeWrittenFailsASuccessfulRun)
{
    const QString csv = Path(QStringLiteral("reviews.csv"));
    const QString log = Path(QStringLiteral("missing/result.log"));

    const TRun run = RunProgram(
        {SaveProject(ShopPath), QStringLiteral("-a"), QStringLiteral("-c=") + csv, QStringLiteral("--log=") + log});

    EXPECT_EQ(run.ExitCode, 1) << run.Output.constData();
    EXPECT_EQ(TestSupport::ReadFileBytes(csv).count("\r\n"), 1 + 8);
    EXPECT_TRUE(run.Output.contains(log.toUtf8())) << run.Output.constData();
}

// A run that cannot start leaves its result line too: the log's first line
// must not go on telling of the run before.
TEST_F(ProgramRunTest, ARunThatCannotStartLogsItsFailure)
{
    const QString earlier = QStringLiteral("Success 2024/01/01-03:00:00");
    const QString missing = Path(QStringLiteral("missing.QMK"));
    struct Case
    {
        const char *name;
        std::function<QString()> project;
        QString message;
    };
    const Case cases[] = {
        {"missing project file", [&] { return missing; },
         QStringLiteral("プロジェクトファイルが見つかりません。\n") + missing},
        {"project without an address", [&] { return SaveProject({}, [](TProject &p) { p.ReviewUrl.clear(); }); },
         QStringLiteral("レビューページのURLが指定されていません。")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString log = Path(QStringLiteral("result.log"));
        WriteBytes(log, Bom + earlier.toUtf8() + "\r\n");
        const QString csv = Path(QStringLiteral("reviews.csv"));

        const QDateTime from = WholeSecondNow();
        const TRun run = RunProgram(
            {c.project(), QStringLiteral("-a"), QStringLiteral("-c=") + csv, QStringLiteral("--log=") + log});
        const QDateTime to = QDateTime::currentDateTime();

        EXPECT_EQ(run.ExitCode, 1) << run.Output.constData();
        EXPECT_FALSE(QFileInfo::exists(csv));
        const QStringList lines = LogLines(log);
        ASSERT_GE(lines.size(), 3);
        ExpectResultLine(lines[0], QStringLiteral("Error"), from, to);
        EXPECT_EQ(lines[1], earlier);
        EXPECT_EQ(lines.mid(2).join(u'\n'), c.message);
    }
}

// A scheduled run mails its standard error: it holds the program's own
// messages and none of Qt's notes for developers.
TEST_F(ProgramRunTest, StandardErrorHoldsOnlyTheProgramsMessages)
{
    const QString project = SaveProject(ShopPath, [](TProject &p) {
        p.FtpConfig.FIsUse = true;
        p.FtpConfig.FHost = QStringLiteral("127.0.0.1");
        p.FtpConfig.FPort = ClosedPort();
        p.FtpConfig.FDirHtml = QStringLiteral("/");
    });

    // The upload window shows, which is where the offscreen platform talks.
    const TRun run = RunProgram({project, QStringLiteral("-a"), QStringLiteral("-f")});

    EXPECT_EQ(run.ExitCode, 1) << run.Output.constData();
    const QList<QByteArray> lines = run.Errors.split('\n');
    // The warning and its reason on the next line; nothing before or after.
    ASSERT_EQ(lines.size(), 3) << run.Errors.constData();
    EXPECT_EQ(lines[0], QStringLiteral("velliqua: warning: FTPサーバーに接続できませんでした。").toUtf8());
    EXPECT_FALSE(lines[1].isEmpty());
    EXPECT_TRUE(lines[2].isEmpty());
}

} // namespace
