// The FTP window's worker driven through a view of the test's own, against a
// real server.
#include "TWatchdog.h"
#include "support/FtpServer.h"
#include "support/ScriptedFtpServer.h"
#include "support/TestSupport.h"

#include "ui/TFtpDirWorker.h"
#include "utility/ftp/FTP.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

using TestSupport::TFtpServer;
using TestSupport::TFtpServerQuirks;

// The status of a file, through a link.
struct stat StatOf(const QString &path)
{
    struct stat st
    {
    };
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st;
}

// Records what the worker reports, notes every report that does not come on
// the window's thread, and answers the overwrite question from a script.
class TFakeView final : public IFtpDirView
{
public:
    void AddLog(const QString &line) override { Record(QStringLiteral("log ") + line); }
    void ReportError(const QString &message) override { Record(QStringLiteral("error ") + message); }
    void ShowListing(const QString &path, const std::vector<TFtpItem> &items) override
    {
        QStringList names;
        for (const TFtpItem &item : items)
            names << item.Name;
        Record(QStringLiteral("listing %1: %2").arg(path, names.join(u',')));
    }
    bool AskName(QString &) override
    {
        Record(QStringLiteral("name?"));
        return false;
    }
    IPrompt::TAnswer AskOverwrite(const QString &name, bool known) override
    {
        Record(QStringLiteral("overwrite %1 %2").arg(name, known ? "known" : "unknown"));
        return Answer;
    }
    void StepEnded(const TFtpStepEnd &end) override
    {
        Record(QStringLiteral("end"));
        Ends.push_back(end);
    }
    void StateChanged(TFtpDirState state) override
    {
        Record(QStringLiteral("state"));
        States.push_back(state);
    }

    // The calls of one kind, in order.
    QStringList Calls(const QString &kind) const
    {
        return FCalls.filter(QRegularExpression(QStringLiteral("^") + kind + QStringLiteral(" ")));
    }

    IPrompt::TAnswer Answer = IPrompt::TAnswer::No;
    std::vector<TFtpStepEnd> Ends;
    std::vector<TFtpDirState> States;
    int OffThread = 0;

private:
    void Record(const QString &call)
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            ++OffThread;
        FCalls << call;
    }

    QStringList FCalls;
};

class FtpDirWorkerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Root.isValid() && Local.isValid());
        ASSERT_TRUE(QDir(Root.path()).mkpath("www"));
    }

    // Serves root (the test's Root where not given).
    void StartServer(const TFtpServerQuirks &quirks = {}, const QString &root = {})
    {
        Server = std::make_unique<TFtpServer>(root.isEmpty() ? Root.path() : root, "user", "secret", quirks);
        ASSERT_TRUE(Server->Start()) << Server->Error().toStdString();
        Config = Ftp::TFtpConfig(true, "127.0.0.1", "user", "secret", "/www", Server->Port(), true, true);
    }

    QString LocalFile(const QString &name, const QByteArray &content)
    {
        const QString path = Local.filePath(name);
        TestSupport::WriteFileBytes(path, content);
        return path;
    }

    void RemoteFile(const QString &relative, const QByteArray &content)
    {
        TestSupport::WriteFileBytes(Root.filePath(relative), content);
    }

    QByteArray Remote(const QString &relative) const
    {
        return TestSupport::FileBytesOrMissing(Root.filePath(relative));
    }

    qsizetype Sent(const char *command) const
    {
        return Server->Commands().filter(QRegularExpression(QStringLiteral("^") + QLatin1String(command))).size();
    }

    // Uploads one.html to /www and two.html to twoGoesTo, asking nothing,
    // through a server of these quirks.
    void UploadOneAndTwo(const TFtpServerQuirks &quirks, const QString &twoGoesTo = "/www")
    {
        StartServer(quirks);
        Config.FIsOverride = false;
        View = TFakeView();
        TFtpUploadJob job;
        job.Files = {{"/www", LocalFile("one.html", "new one"), "one.html"},
                     {twoGoesTo, LocalFile("two.html", "new two"), "two.html"}};
        Upload(job);
    }

    // Uploads the pages, each "new", to /www through a server of these
    // quirks; the overwrite question, where asked, gets answer.
    void UploadToWww(const TFtpServerQuirks &quirks, const QStringList &pages, bool askOverwrite = false,
                     IPrompt::TAnswer answer = IPrompt::TAnswer::No)
    {
        StartServer(quirks);
        Config.FIsOverride = askOverwrite;
        View = TFakeView();
        View.Answer = answer;
        TFtpUploadJob job;
        for (const QString &page : pages)
            job.Files.push_back({"/www", LocalFile(page, "new"), page});
        Upload(job);
    }

    // Runs the job to its end, as the window's upload does.
    void Upload(const TFtpUploadJob &job)
    {
        TFtpDirWorker worker(View);
        worker.Start(Config, job);
        WaitFor(worker, TFtpDirState::Closed);
    }

    static void WaitFor(const TFtpDirWorker &worker, TFtpDirState state)
    {
        TWatchdog watchdog("the FTP worker");
        ASSERT_TRUE(QTest::qWaitFor([&] { return worker.State() == state; }, 60000));
    }

    QTemporaryDir Root;
    QTemporaryDir Local;
    std::unique_ptr<TFtpServer> Server;
    Ftp::TFtpConfig Config;
    TFakeView View;
};

// Every report reaches the view on the window's thread, in the order of the
// states; a request while another runs is refused and sends nothing.
TEST_F(FtpDirWorkerTest, BrowsesAndUploadsReportingOnTheWindowsThread)
{
    StartServer();
    RemoteFile("www/old.html", "old");
    {
        TFtpDirWorker worker(View);
        worker.Start(Config, {});
        WaitFor(worker, TFtpDirState::Idle);
        EXPECT_EQ(View.Calls("listing"), QStringList({"listing /: www"}));
        ASSERT_TRUE(worker.EnterDir("www"));
        EXPECT_EQ(worker.State(), TFtpDirState::Busy);
        EXPECT_FALSE(worker.MoveUp());
        EXPECT_FALSE(worker.GoToDir("/"));
        EXPECT_FALSE(worker.ReadCurrentDir());
        WaitFor(worker, TFtpDirState::Idle);
        EXPECT_EQ(View.Calls("listing").value(1), "listing /www: old.html");
        worker.Close();
        WaitFor(worker, TFtpDirState::Closed);
    }
    using S = TFtpDirState;
    EXPECT_EQ(View.States, std::vector<S>({S::Starting, S::Idle, S::Busy, S::Idle, S::Closing, S::Closed}));
    EXPECT_EQ(Sent("CDUP"), 0);
    EXPECT_EQ(Sent("CWD"), 1);
    EXPECT_TRUE(View.Calls("log").contains("log ログインしました。"));

    View.Answer = IPrompt::TAnswer::Yes;
    TFtpUploadJob job;
    job.Files = {{"/www", LocalFile("old.html", "new"), "old.html"}, {"/www", LocalFile("b.html", "b"), "b.html"}};
    Upload(job);
    EXPECT_EQ(View.Calls("overwrite"), QStringList({"overwrite old.html known"}));
    EXPECT_EQ(View.Calls("error"), QStringList());
    ASSERT_FALSE(View.Ends.empty());
    EXPECT_TRUE(View.Ends.back().Finished);
    EXPECT_TRUE(View.Ends.back().UploadSucceeded);
    EXPECT_TRUE(View.Calls("log").contains("log b.htmlをアップロードしました。"));
    EXPECT_EQ(Remote("www/old.html"), "new");
    EXPECT_EQ(View.OffThread, 0);
}

// A name missing from a listing may still be on the server: its time (or
// its size) is asked for by its name, a 550 counting only where the same
// command answered for a file a listing of the connection showed; where that
// does not tell, its own listing, and where the folder's listing could not be
// read whole, the bare names of its folder (read once) decide, and a file
// that none vouches for counts as there. A page the listing shows is asked
// nothing; a page of a folder whose listing shows no file at all (/empty) is
// asked like any other, since an empty listing proves nothing; with no
// question to ask, the bare names are not read.
TEST_F(FtpDirWorkerTest, AsksTheServerWhatAListingLeavesOpen)
{
    struct Case
    {
        const char *what;
        QString listing;
        bool refuseNames;
        bool refuseSize;
        bool refuseTime;
        bool askOverwrite;
        QStringList questions;
        int times, sizes, nameLists; // commands sent
        QStringList fourAsked;       // what four.html of /empty was asked by its name
        bool fourSent;
    };
    const QString one = "overwrite one.html known", three = "overwrite three.html known",
                  four = "overwrite four.html unknown";
    // Its time, its size, its own listing ("LIST -a", then "LIST" where the
    // server has no such file to list).
    const QString time = "MDTM four.html", size = "SIZE four.html", listed = "LIST -a four.html",
                  listedPlain = "LIST four.html";
    const Case cases[] = {
        // MDTM answered for one.html: its 550 for four.html counts, and the
        // page's own listing, since the question is on, confirms.
        {"read whole", "unix", true, true, false, true, {one, three}, 3, 0, 0, {time, listed, listedPlain}, true},
        // No listed file vouches for a 550: nothing tells, the question is
        // asked.
        {"time",
         "bare",
         true,
         true,
         false,
         true,
         {one, "overwrite two.html unknown", three, four},
         4,
         2,
         2,
         {time, size, listed, listedPlain},
         false},
        // The folder's bare names, read once per folder, say it is not there.
        {"names", "bare", false, true, true, true, {one, three}, 1, 4, 3, {size, listed, listedPlain}, true},
        {"no answer",
         "bare",
         true,
         true,
         true,
         true,
         {"overwrite one.html unknown", "overwrite two.html unknown", "overwrite three.html unknown", four},
         1,
         4,
         3,
         {size, listed, listedPlain},
         false},
        {"size",
         "bare",
         true,
         false,
         true,
         true,
         {one, "overwrite two.html unknown", three, four},
         1,
         4,
         2,
         {size, listed, listedPlain},
         false},
        {"no question", "bare", true, true, true, false, {}, 1, 4, 0, {size, listed, listedPlain}, true},
    };
    ASSERT_TRUE(QDir(Root.path()).mkpath("other"));
    ASSERT_TRUE(QDir(Root.path()).mkpath("empty"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(Root.filePath("empty/four.html"));
        // one.html and three.html are on the server, each in its folder;
        // two.html is not, nor is anything in /empty. The session ends the
        // listings in the third.
        QFile::remove(Root.filePath("www/two.html"));
        RemoteFile("www/one.html", "old");
        RemoteFile("other/three.html", "old");
        TFtpServerQuirks quirks;
        quirks.Listing = c.listing;
        quirks.RefuseNameList = c.refuseNames;
        quirks.RefuseSize = c.refuseSize;
        quirks.RefuseMdtm = c.refuseTime;
        StartServer(quirks);
        Config.FIsOverride = c.askOverwrite;
        View = TFakeView();
        TFtpUploadJob job;
        job.Files = {{"/www", LocalFile("one.html", "new"), "one.html"},
                     {"/www", LocalFile("two.html", "new"), "two.html"},
                     {"/other", LocalFile("three.html", "new"), "three.html"},
                     {"/empty", LocalFile("four.html", "new"), "four.html"}};
        Upload(job);
        EXPECT_EQ(View.Calls("overwrite"), c.questions);
        EXPECT_EQ(View.Calls("error"), QStringList());
        EXPECT_EQ(Sent("MDTM"), c.times);
        EXPECT_EQ(Sent("SIZE"), c.sizes);
        EXPECT_EQ(Sent("NLST"), c.nameLists);
        EXPECT_EQ(Server->Commands().filter(QRegularExpression("^(MDTM|SIZE|LIST)( -a)? four\\.html$")), c.fourAsked);
        // Every question answered No: only what was found absent is sent.
        const QByteArray kept = c.askOverwrite ? "old" : "new";
        EXPECT_EQ(Remote("www/one.html"), kept);
        EXPECT_EQ(Remote("other/three.html"), kept);
        EXPECT_EQ(Remote("www/two.html"), c.questions.contains("overwrite two.html unknown") ? "<missing>" : "new");
        EXPECT_EQ(Remote("empty/four.html"), c.fourSent ? "new" : "<missing>");
        EXPECT_EQ(View.OffThread, 0);
    }
}

// A page past the end of a listing the server cut short without a word is
// asked for by its name: it is asked about before it is overwritten, an
// unattended run stops before sending anything, and the page passes on its
// mode as a listed one does. Only pages the listing did not show are asked.
TEST_F(FtpDirWorkerTest, APageTheListingDoesNotShowIsAskedForByItsName)
{
    struct Case
    {
        const char *name;
        bool askOverwrite;
        bool unattended;
        IPrompt::TAnswer answer;
        QStringList questions;
        QByteArray one; // one.html afterwards
        bool failed;
    };
    const QString asked = "overwrite one.html known";
    const Case cases[] = {
        {"overwritten without asking", false, false, IPrompt::TAnswer::No, {}, "new", false},
        {"asked, yes", true, false, IPrompt::TAnswer::Yes, {asked}, "new", false},
        {"asked, no", true, false, IPrompt::TAnswer::No, {asked}, "old", false},
        {"unattended", true, true, IPrompt::TAnswer::Yes, {}, "old", true},
    };
    // Listed: a.html and b.html; past the cut: c.html, one.html (a page)
    // and two.html (a page not there yet).
    for (const char *name : {"a.html", "b.html", "c.html"})
        RemoteFile(QStringLiteral("www/") + QLatin1String(name), "other");
    const QString page = Root.filePath("www/one.html");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RemoteFile("www/one.html", "old");
        ASSERT_TRUE(QFile::setPermissions(page, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        QFile::remove(Root.filePath("www/two.html"));
        struct stat before
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(page).constData(), &before), 0);
        TFtpServerQuirks quirks;
        quirks.ListLimit = 2;
        quirks.Umask = "077";
        StartServer(quirks);
        Config.FIsOverride = c.askOverwrite;
        View = TFakeView();
        View.Answer = c.answer;
        TFtpUploadJob job;
        job.Unattended = c.unattended;
        job.Files = {{"/www", LocalFile("one.html", "new"), "one.html"},
                     {"/www", LocalFile("two.html", "new"), "two.html"}};
        Upload(job);
        EXPECT_EQ(View.Calls("overwrite"), c.questions);
        EXPECT_EQ(View.Calls("error").size(), c.failed ? 1 : 0);
        if (c.failed) {
            EXPECT_TRUE(View.Calls("error").join(u'\n').contains("/www/one.html はFTPサーバーに既に存在します。"))
                << View.Calls("error").join(u'\n').toStdString();
            EXPECT_EQ(Sent("STOR"), 0);
        }
        // Its mode stays: 0640 goes directly, where a new file would be 0600.
        struct stat after
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(page).constData(), &after), 0);
        EXPECT_EQ(Remote("www/one.html"), c.one);
        EXPECT_EQ(after.st_mode & 07777, 0640u);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(Remote("www/two.html"), c.failed ? "<missing>" : "new");
        // Each page the listing did not show is asked for once (an unattended
        // run stops at the first that is there).
        // The listed a.html is asked once, at the first 550.
        EXPECT_EQ(Server->Commands().filter(QRegularExpression("^(MDTM|SIZE)")),
                  c.unattended ? QStringList({"MDTM one.html"})
                               : QStringList({"MDTM one.html", "MDTM two.html", "MDTM a.html"}));
        EXPECT_EQ(View.Calls("log").filter("一覧が途中で切れている").size(), 1);
        EXPECT_EQ(View.OffThread, 0);
    }
}

// A page that is a link to a file of its folder: where the server gives the
// new page that file's mode, the link gives way to the page; where it gives
// none, and stores through no link (as pure-ftpd), the page goes into the
// file by its own name, and the link and the file's mode stay.
TEST_F(FtpDirWorkerTest, APageThatIsALinkKeepsItsTargetsMode)
{
    struct Case
    {
        const char *name;
        bool refuseChmod;
        bool linkKept;
    };
    const Case cases[] = {{"mode given", false, false}, {"no mode, no store through a link", true, true}};
    const QFile::Permissions readable =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadOther;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(Root.filePath("www/page.html"));
        RemoteFile("www/real.html", "old");
        ASSERT_TRUE(QFile::setPermissions(Root.filePath("www/real.html"),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        ASSERT_TRUE(QFile::link("real.html", Root.filePath("www/page.html")));
        TFtpServerQuirks quirks;
        quirks.Umask = "077";
        quirks.RefuseChmod = c.refuseChmod;
        quirks.RefuseStoreThroughLinks = true;
        StartServer(quirks);
        Config.FIsOverride = false;
        View = TFakeView();
        TFtpUploadJob job;
        job.Files = {{"/www", LocalFile("page.html", "new"), "page.html"}};
        Upload(job);
        EXPECT_EQ(View.Calls("error"), QStringList());
        const QFileInfo page(Root.filePath("www/page.html"));
        EXPECT_EQ(page.isSymLink(), c.linkKept);
        EXPECT_EQ(Remote("www/page.html"), "new");
        EXPECT_EQ(page.permissions(), readable);
        EXPECT_EQ(Remote("www/real.html"), c.linkKept ? "new" : "old");
        EXPECT_EQ(QFileInfo(Root.filePath("www/real.html")).permissions(), readable);
    }
}

// A page that links to another page of the same upload: however the server
// stores, and however the link names the page (bare, "./name", a path ending
// in "/name"), each page ends with its own content, the link giving way. A
// link to a file of its folder whose name is a page of another folder is no
// link to a page: on a server that takes no hidden names, the page goes
// into that file by its name, as into any linked file.
TEST_F(FtpDirWorkerTest, APageThatLinksToAnotherPageOfTheUploadEndsWithItsOwnContent)
{
    struct Case
    {
        const char *name;
        bool refuseChmod;
        bool refuseHiddenNames;
        QString target; // of the link one.html; <root>: the served folder
        QString twoGoesTo = "/www";
    };
    const Case cases[] = {
        {"an ordinary server", false, false, "two.html"},
        {"no SITE CHMOD", true, false, "two.html"},
        {"no hidden names", false, true, "two.html"},
        {"./name, no hidden names", false, true, "./two.html"},
        {"the system's path, no hidden names", false, true, "<root>/www/two.html"},
        {"a page of another folder, no hidden names", false, true, "two.html", "/other"},
    };
    ASSERT_TRUE(QDir(Root.path()).mkpath("other"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(Root.filePath("www/one.html"));
        QFile::remove(Root.filePath("other/two.html"));
        RemoteFile("www/two.html", "old two");
        ASSERT_TRUE(QFile::link(QString(c.target).replace("<root>", Root.path()), Root.filePath("www/one.html")));
        TFtpServerQuirks quirks;
        quirks.Umask = "022";
        quirks.RefuseChmod = c.refuseChmod;
        quirks.RefuseHiddenNames = c.refuseHiddenNames;
        UploadOneAndTwo(quirks, c.twoGoesTo);
        EXPECT_EQ(View.Calls("error"), QStringList());
        if (c.twoGoesTo == "/www") {
            EXPECT_FALSE(QFileInfo(Root.filePath("www/one.html")).isSymLink());
            EXPECT_EQ(Remote("www/one.html"), "new one");
            EXPECT_EQ(Remote("www/two.html"), "new two");
        } else {
            EXPECT_TRUE(QFileInfo(Root.filePath("www/one.html")).isSymLink());
            EXPECT_EQ(Remote("www/two.html"), "new one");
            EXPECT_EQ(Remote("other/two.html"), "new two");
        }
    }
}

// A leftover the server will not delete stays, and the log does not say it
// went; the upload goes on.
TEST_F(FtpDirWorkerTest, ALeftoverTheServerWillNotDeleteIsNotSaidToBeDeleted)
{
    RemoteFile("www/one.html", "old");
    RemoteFile("www/.one.html.4242.tmp", "left");
    RemoteFile("www/.one.html.1.tmp", "left");
    TestSupport::TScriptedFtpCues cues;
    cues.Refusals = {"DELE .one.html.4242.tmp=550 Permission denied."};
    TestSupport::TScriptedFtpServer server(Root.path(), "user", "secret", cues);
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    Config = Ftp::TFtpConfig(true, "127.0.0.1", "user", "secret", "/www", server.Port(), false, true);
    TFtpUploadJob job;
    job.Files = {{"/www", LocalFile("one.html", "new"), "one.html"}};
    Upload(job);
    EXPECT_EQ(View.Calls("error"), QStringList());
    EXPECT_EQ(Remote("www/one.html"), "new");
    EXPECT_EQ(Remote("www/.one.html.4242.tmp"), "left");
    EXPECT_EQ(Remote("www/.one.html.1.tmp"), "<missing>");
    EXPECT_TRUE(server.Commands().contains("DELE .one.html.4242.tmp"));
    EXPECT_EQ(View.Calls("log").filter("一時ファイル"),
              QStringList{"log 以前のアップロードで残った一時ファイル .one.html.1.tmp を削除しました。"});
}

// What a listed page passes on to the store that replaces it.
TEST(FtpReplacedFile, AUnixLineGivesTheModeOwnerAndGroup)
{
    struct Case
    {
        const char *line;
        int mode; // -1: none
        const char *owner;
        const char *group;
    };
    const Case cases[] = {
        {"-rw-r--r--   1 web      www          9 Dec 12 15:00 a.html", 0644, "web", "www"},
        {"-rw----r-- 1 33 33 9 Dec 12 15:00 a.html", 0604, "33", "33"},
        {"-rwsr-S--T 1 u g 9 Dec 12  2025 a.html", 07740, "u", "g"},
        {"-rw-r--r--+ 1 u g 9 Dec 12 15:00 a.html", 0644, "u", "g"},
        // Without the group column nothing is said of either.
        {"-rw-r--r-- 1 web 9 Dec 12 15:00 a.html", 0644, "", ""},
        // A link's mode is not its file's.
        {"lrwxrwxrwx 1 u g 6 Dec 12 15:00 a.html -> b.html", -1, "", ""},
        {"12-12-26  03:00PM                    9 a.html", -1, "", ""},
    };
    for (const Case &c : cases) {
        const std::vector<TFtpItem> items = ToFtpItems(ParseFtpListing(c.line, QDate(2026, 12, 13)).Entries);
        ASSERT_EQ(items.size(), 1u) << c.line;
        const Ftp::TReplacedFile replaced = ReplacedFileOf(items[0]);
        EXPECT_EQ(replaced.Mode.has_value() ? int(*replaced.Mode) : -1, c.mode) << c.line;
        EXPECT_EQ(replaced.Owner, QLatin1String(c.owner)) << c.line;
        EXPECT_EQ(replaced.Group, QLatin1String(c.group)) << c.line;
    }
    EXPECT_FALSE(ReplacedFileOf(TFtpItem("www", {}, 0, "drwxr-xr-x", true)).Mode.has_value());
}

// Where a link of a folder leads, read as the server reads its target.
TEST(FtpReplacedFile, ALinksTargetIsReadAgainstItsFolder)
{
    struct Case
    {
        const char *folder, *target, *name; // name: empty where it leads elsewhere
    };
    const Case cases[] = {
        {"/www", "two.html", "two.html"},
        {"/www", "./two.html", "two.html"},
        {"/www", "../www/two.html", "two.html"},
        {"/www", "sub/../two.html", "two.html"},
        {"/www/", "two.html", "two.html"},
        {"/www", "/www/./two.html", "two.html"},
        // The system's path of a folder the server shows from its own root.
        {"/www", "/srv/ftp/www/two.html", "two.html"},
        {"/", "/srv/ftp/two.html", "two.html"},
        {"/", "../two.html", "two.html"},
        {"/www", "../sub/two.html", ""},
        {"/www", "sub/two.html", ""},
        {"/www", "/sub/two.html", ""},
        {"/www", "/srv/ftp/xwww/two.html", ""},
        {"/www", "../../two.html", ""},
        {"/www", "sub/", ""},
        {"/www", "", ""},
        // A folder not known by its path: only a target that stays in it.
        {"", "./two.html", "two.html"},
        {"", "../www/two.html", ""},
        {"", "../two.html", ""},
        {"", "/www/two.html", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LinkedNameInFolder(QLatin1String(c.folder), QLatin1String(c.target)), QLatin1String(c.name))
            << c.folder << " " << c.target;
}

// What a page of /d passes on where it is a link: its chain of links is
// followed in the folder; it is a link to another page only where the chain
// reaches that page, and passes on what the page's own chain of bare names
// ends at; who read it is known only where no path led there. A chain to a
// file of the folder passes that file on, and names it for a direct store,
// only where every target is a bare name: a path is read as text, and may
// lead elsewhere on the server. A file that is no plain file gives nothing.
TEST(FtpReplacedFile, ALinkIsALinkToAPageOnlyWhereItsPathLeadsThere)
{
    struct Case
    {
        const char *target; // of review1.html
        const char *page;   // the page it links to
        const char *file;   // the file a direct store writes to
        int mode;           // -1: none
        int links = 1;
        bool readersSeen = true;
    };
    const Case cases[] = {
        {"review2.html", "review2.html", "", 0600},
        {"./review2.html", "review2.html", "", 0600},
        {"../d/review2.html", "review2.html", "", 0600, 1, false},
        {"/srv/ftp/d/review2.html", "review2.html", "", 0600, 1, false},
        {"sub/../review2.html", "review2.html", "", 0600, 1, false},
        // Another folder's file of a page's name, and the page's own name
        // elsewhere: links to files elsewhere, whose readers are not known.
        {"../sub/review2.html", "", "", -1, 1, false},
        {"/sub/review2.html", "", "", -1, 1, false},
        {"../common/review1.html", "", "", -1, 1, false},
        // A file of the folder: by a bare name only.
        {"zdata.html", "", "zdata.html", 0640},
        {"./zdata.html", "", "zdata.html", 0640},
        {"../d/zdata.html", "", "", -1, 1, false},
        {"/srv/ftp/d/zdata.html", "", "", -1, 1, false},
        {"sub/../zdata.html", "", "", -1, 1, false},
        // Chains of links in the folder.
        {"alias.html", "review2.html", "", 0600},
        {"../d/alias.html", "review2.html", "", 0600, 1, false},
        {"alias2.html", "", "zdata.html", 0640},
        {"alias3.html", "", "", -1, 1, false},
        // A loop of bare names: nobody reads it. One that a path seems to
        // close may lead anywhere, and so may a name no listing shows: who
        // reads them is not known.
        {"loop.html", "", "", -1},
        {"/srv/ftp/d/review1.html", "", "", -1, 1, false},
        {"missing.html", "", "", -1, 1, false},
        // A file of two names.
        {"shared.html", "", "shared.html", 0644, 2},
        // No plain file: nothing to write by its name.
        {"pipe.html", "", "", -1, 1, false},
        {"device.html", "", "", -1, 1, false},
    };
    const QByteArray folder = "-rw------- 1 u g 1 Dec 12 15:00 review2.html\r\n"
                              "-rw-r----- 1 u www 1 Dec 12 15:00 zdata.html\r\n"
                              "-rw-r--r-- 2 u g 1 Dec 12 15:00 shared.html\r\n"
                              "prw-r--r-- 1 u g 0 Dec 12 15:00 pipe.html\r\n"
                              "crw-rw-rw- 1 u g 0 Dec 12 15:00 device.html\r\n"
                              "lrwxrwxrwx 1 u g 1 Dec 12 15:00 alias.html -> review2.html\r\n"
                              "lrwxrwxrwx 1 u g 1 Dec 12 15:00 alias2.html -> ./zdata.html\r\n"
                              "lrwxrwxrwx 1 u g 1 Dec 12 15:00 alias3.html -> ../d/zdata.html\r\n"
                              "lrwxrwxrwx 1 u g 1 Dec 12 15:00 loop.html -> review1.html\r\n";
    const QSet<QString> pages{"review1.html", "review2.html"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        const QByteArray link = "lrwxrwxrwx 1 u g 1 Dec 12 15:00 review1.html -> " + QByteArray(c.target) + "\r\n";
        const TFtpFileIndex files(ToFtpItems(ParseFtpListing(link + folder, QDate(2026, 12, 13)).Entries));
        const Ftp::TReplacedFile replaced = ReplacedFileIn(files, "/d", "review1.html", pages);
        EXPECT_EQ(replaced.LinkedPage, QLatin1String(c.page));
        EXPECT_EQ(replaced.LinkTarget, QLatin1String(c.file));
        EXPECT_EQ(replaced.Mode.has_value() ? int(*replaced.Mode) : -1, c.mode);
        EXPECT_EQ(replaced.Links, c.links);
        EXPECT_EQ(replaced.ReadersSeen, c.readersSeen);
        EXPECT_EQ(replaced.Shared(), *c.page || c.links > 1);
    }
    // A page on the way, though the chain goes on past it: a store by its
    // end's name would write that page too. What it passes on is what the
    // page's own chain of bare names ends at: nothing past a path.
    struct Through
    {
        const char *target; // of review2.html
        int mode;           // -1: none
        const char *group;
    };
    const Through throughCases[] = {{"zdata.html", 0640, "www"}, {"../d/zdata.html", -1, ""}};
    for (const Through &c : throughCases) {
        SCOPED_TRACE(c.target);
        const TFtpFileIndex through(
            ToFtpItems(ParseFtpListing("lrwxrwxrwx 1 u g 1 Dec 12 15:00 review1.html -> review2.html\r\n"
                                       "lrwxrwxrwx 1 u g 1 Dec 12 15:00 review2.html -> " +
                                           QByteArray(c.target) +
                                           "\r\n"
                                           "-rw-r----- 1 u www 1 Dec 12 15:00 zdata.html\r\n",
                                       QDate(2026, 12, 13))
                           .Entries));
        const Ftp::TReplacedFile passed = ReplacedFileIn(through, "/d", "review1.html", pages);
        EXPECT_EQ(passed.LinkedPage, "review2.html");
        EXPECT_EQ(passed.LinkTarget, "");
        EXPECT_EQ(passed.Mode.has_value() ? int(*passed.Mode) : -1, c.mode);
        EXPECT_EQ(passed.Group, QLatin1String(c.group));
        EXPECT_TRUE(passed.ReadersSeen);
    }
    // A page of its own that has another name.
    const TFtpFileIndex files(
        ToFtpItems(ParseFtpListing("-rw-r--r-- 3 u g 1 Dec 12 15:00 review1.html\r\n", QDate(2026, 12, 13)).Entries));
    EXPECT_EQ(ReplacedFileIn(files, "/d", "review1.html", pages).Links, 3);
}

// A chain of links is followed as far as the system follows one: 40 links
// lead to their file, 41 lead nowhere.
TEST(FtpReplacedFile, AChainOfLinksEndsWhereTheSystemStopsFollowingIt)
{
    struct Case
    {
        int links; // review1.html and the links after it
        const char *file;
        int mode; // -1: none
    };
    const Case cases[] = {{2, "zdata.html", 0640}, {40, "zdata.html", 0640}, {41, "", -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.links);
        QByteArray listing = "-rw-r----- 1 u www 1 Dec 12 15:00 zdata.html\r\n";
        for (int link = 0; link < c.links; ++link) {
            const QByteArray name = link == 0 ? "review1.html" : "l" + QByteArray::number(link) + ".html";
            const QByteArray target = link + 1 == c.links ? "zdata.html" : "l" + QByteArray::number(link + 1) + ".html";
            listing += "lrwxrwxrwx 1 u g 1 Dec 12 15:00 " + name + " -> " + target + "\r\n";
        }
        const TFtpFileIndex files(ToFtpItems(ParseFtpListing(listing, QDate(2026, 12, 13)).Entries));
        const Ftp::TReplacedFile replaced = ReplacedFileIn(files, "/d", "review1.html", {"review1.html"});
        EXPECT_EQ(replaced.LinkTarget, QLatin1String(c.file));
        EXPECT_EQ(replaced.Mode.has_value() ? int(*replaced.Mode) : -1, c.mode);
        EXPECT_EQ(FollowLinks(files, "/d", "review1.html").Ends, *c.file != 0);
    }
}

// However the server stores, no page ends with another page's content or
// mode: a link to another folder's file of a page's name, or to a page of
// another folder of its own name, is a link to a file elsewhere; a chain of
// links that reaches another page gives way to the page; two pages that are
// one file (hard links) get a file each; a chain that ends at a file of the
// folder is written by that file's name where the server writes through no
// link.
TEST_F(FtpDirWorkerTest, APageNeverTakesAnotherPagesContentOrMode)
{
    struct Case
    {
        const char *name;
        bool refuseHiddenNames;
        bool refuseStoreThroughLinks;
        std::function<void(const QDir &)> setup; // in the served folder, besides www/two.html
        bool oneIsLink;                          // afterwards
        QString other;                           // another file and what it holds afterwards
        QByteArray otherHolds;
        unsigned oneMode = 0; // of www/one.html afterwards; 0: not looked at
    };
    const auto link = [](const QDir &root, const char *target, const char *name = "www/one.html") {
        ASSERT_TRUE(QFile::link(QLatin1String(target), root.filePath(QLatin1String(name))));
    };
    const auto hardLink = [](const QDir &root, const char *file, const char *name) {
        ASSERT_EQ(::link(QFile::encodeName(root.filePath(QLatin1String(file))).constData(),
                         QFile::encodeName(root.filePath(QLatin1String(name))).constData()),
                  0);
    };
    const auto write = [](const QDir &root, const char *name, const QByteArray &bytes) {
        TestSupport::WriteFileBytes(root.filePath(QLatin1String(name)), bytes);
    };
    const Case cases[] = {
        {"another folder's file of a page's name", false, false,
         [=](const QDir &root) {
             write(root, "sub/two.html", "sub two");
             ASSERT_TRUE(QFile::setPermissions(root.filePath("www/two.html"), QFile::ReadOwner | QFile::WriteOwner));
             link(root, "../sub/two.html");
         },
         false, "sub/two.html", "sub two", 0644},
        {"a page of another folder of its own name, no hidden names", true, false,
         [=](const QDir &root) {
             write(root, "sub/one.html", "shared");
             link(root, "../sub/one.html");
         },
         true, "sub/one.html", "new one"},
        {"a chain of links to another page, no hidden names", true, false,
         [=](const QDir &root) {
             link(root, "two.html", "www/alias.html");
             link(root, "alias.html");
         },
         false, "www/alias.html", "new two"},
        {"two pages of one file, no hidden names", true, false,
         [=](const QDir &root) { hardLink(root, "www/two.html", "www/one.html"); }, false, "www/two.html", "new two"},
        {"a page and a copy of one file", false, false,
         [=](const QDir &root) {
             write(root, "www/one.html", "old one");
             hardLink(root, "www/one.html", "www/copy.html");
         },
         false, "www/copy.html", "old one"},
        {"a page and a copy of one file, no hidden names", true, false,
         [=](const QDir &root) {
             write(root, "www/one.html", "old one");
             hardLink(root, "www/one.html", "www/copy.html");
         },
         false, "www/copy.html", "old one"},
        {"a chain to a file of the folder, no hidden names, no store through links", true, true,
         [=](const QDir &root) {
             write(root, "www/data.html", "data");
             link(root, "./data.html", "www/alias.html");
             link(root, "alias.html");
         },
         true, "www/data.html", "new one"},
    };
    ASSERT_TRUE(QDir(Root.path()).mkpath("sub"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const char *name : {"www/one.html", "www/alias.html", "www/copy.html", "www/data.html", "sub/two.html",
                                 "sub/one.html", "www/two.html"})
            QFile::remove(Root.filePath(name));
        RemoteFile("www/two.html", "old two");
        c.setup(QDir(Root.path()));
        TFtpServerQuirks quirks;
        quirks.Umask = "022";
        quirks.RefuseHiddenNames = c.refuseHiddenNames;
        quirks.RefuseStoreThroughLinks = c.refuseStoreThroughLinks;
        UploadOneAndTwo(quirks);
        EXPECT_EQ(View.Calls("error"), QStringList());
        EXPECT_EQ(QFileInfo(Root.filePath("www/one.html")).isSymLink(), c.oneIsLink);
        EXPECT_EQ(Remote("www/one.html"), "new one");
        EXPECT_EQ(Remote("www/two.html"), "new two");
        EXPECT_EQ(Remote(c.other), c.otherHolds);
        if (c.oneMode) {
            const struct stat st = StatOf(Root.filePath("www/one.html"));
            EXPECT_EQ(st.st_mode & 07777, c.oneMode);
        }
    }
}

// A page that links to a file of its folder keeps that file's mode and
// group, also where the listing was cut before the page, before the file,
// or before both: what the listing did not show is asked for by its name.
TEST_F(FtpDirWorkerTest, ALinkPastTheCutIsJudgedByItsTarget)
{
    struct Case
    {
        const char *name;
        const char *target;
        int listLimit; // the listing shows a.html, b.html, then the rest in sorted order
    };
    const Case cases[] = {
        {"both past the cut", "zdata.html", 2},
        {"the file past the cut", "zdata.html", 3},
        {"the page past the cut", "data.html", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const char *name : {"www/one.html", "www/data.html", "www/zdata.html"})
            QFile::remove(Root.filePath(name));
        RemoteFile("www/a.html", "other");
        RemoteFile("www/b.html", "other");
        const QString target = Root.filePath(QStringLiteral("www/") + c.target);
        RemoteFile(QStringLiteral("www/") + c.target, "old");
        ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        ASSERT_TRUE(QFile::link(QLatin1String(c.target), Root.filePath("www/one.html")));
        const struct stat before = StatOf(target);
        TFtpServerQuirks quirks;
        quirks.Umask = "077";
        quirks.ListLimit = c.listLimit;
        UploadToWww(quirks, {"one.html"});
        EXPECT_EQ(View.Calls("error"), QStringList());
        // The file, by its name: its mode, group and inode stay.
        EXPECT_TRUE(QFileInfo(Root.filePath("www/one.html")).isSymLink());
        EXPECT_EQ(Remote(QStringLiteral("www/") + c.target), "new");
        const struct stat after = StatOf(target);
        EXPECT_EQ(after.st_mode & 07777, 0640u);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(View.Calls("log").filter("一覧が途中で切れている").size(), 1);
    }
}

// A link to a name of its folder that is gone is asked for once, and the
// page then takes its place as a page of its own.
TEST_F(FtpDirWorkerTest, ALinkToAFileThatIsGoneIsAskedForOnce)
{
    RemoteFile("www/a.html", "other");
    ASSERT_TRUE(QFile::link("gone.html", Root.filePath("www/one.html")));
    UploadToWww({}, {"one.html"});
    EXPECT_EQ(View.Calls("error"), QStringList());
    EXPECT_FALSE(QFileInfo(Root.filePath("www/one.html")).isSymLink());
    EXPECT_EQ(Remote("www/one.html"), "new");
    EXPECT_EQ(Server->Commands().filter(QRegularExpression("^LIST -a gone.html$")).size(), 1);
}

// A server's "550" to MDTM or SIZE counts as "not there" only where the
// same command answered for a file the listing shows, and only once the
// page's own listing does not show it either, whether or not anyone is
// asked: a server that limits MDTM, or a link the server cannot follow, must
// not let a page past the cut be overwritten unasked, lose its mode, or be
// stored through a link nobody saw.
TEST_F(FtpDirWorkerTest, APageIsAbsentOnlyWhereTheServersAnswerMeansIt)
{
    struct Case
    {
        const char *name;
        bool limitMdtm, refuseSize;
        bool dangling; // one.html a link to nowhere, instead of a 0640 file
        bool askOverwrite, unattended;
        QStringList questions;
        bool failed;
        QStringList listedByName; // the pages whose own listing was asked for
    };
    const QString one = "overwrite one.html known", three = "overwrite three.html known";
    const Case cases[] = {
        {"MDTM limited, asked", true, false, false, true, false, {one, three}, false, {"one", "three", "two"}},
        {"MDTM limited, nobody asked", true, false, false, false, false, {}, false, {"one", "three", "two"}},
        {"MDTM limited, no SIZE, nobody asked", true, true, false, false, false, {}, false, {"one", "three", "two"}},
        {"a link to nowhere, asked", false, false, true, true, false, {one, three}, false, {"one", "three", "two"}},
        {"a link to nowhere, unattended", false, false, true, true, true, {}, true, {"one"}},
        {"a link to nowhere, nobody asked", false, false, true, false, false, {}, false, {"one", "three", "two"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const char *name : {"a.html", "b.html"})
            RemoteFile(QStringLiteral("www/") + QLatin1String(name), "other");
        const QString page = Root.filePath("www/one.html");
        QFile::remove(page);
        QFile::remove(Root.filePath("www/two.html"));
        if (c.dangling) {
            // Gone: another folder of the site that was removed.
            ASSERT_TRUE(QFile::link("../gone/one.html", page));
        } else {
            RemoteFile("www/one.html", "old");
            ASSERT_TRUE(QFile::setPermissions(page, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        }
        RemoteFile("www/three.html", "old");
        TFtpServerQuirks quirks;
        quirks.ListLimit = 2;
        // Private new files show that the 0640 page kept its mode; a link
        // that leads out of the folder is replaced only by a file everyone
        // may read.
        quirks.Umask = c.dangling ? "022" : "077";
        quirks.LimitMdtm = c.limitMdtm;
        quirks.RefuseSize = c.refuseSize;
        StartServer(quirks);
        Config.FIsOverride = c.askOverwrite;
        View = TFakeView();
        View.Answer = IPrompt::TAnswer::Yes;
        TFtpUploadJob job;
        job.Unattended = c.unattended;
        job.Files = {{"/www", LocalFile("one.html", "new"), "one.html"},
                     {"/www", LocalFile("two.html", "new"), "two.html"},
                     {"/www", LocalFile("three.html", "new"), "three.html"}};
        Upload(job);
        EXPECT_EQ(View.Calls("overwrite"), c.questions);
        EXPECT_EQ(View.Calls("error").size(), c.failed ? 1 : 0) << View.Calls("error").join(u'\n').toStdString();
        if (c.failed) {
            EXPECT_EQ(Sent("STOR"), 0);
        }
        if (!c.dangling) {
            const struct stat st = StatOf(page);
            EXPECT_EQ(st.st_mode & 07777, 0640u);
        }
        EXPECT_EQ(Remote("www/one.html"), c.failed ? "<missing>" : "new");
        // Said once for the folder, however many pages it did not show.
        EXPECT_EQ(View.Calls("log").filter("一覧が途中で切れている").size(), 1);
        QStringList listed;
        for (const QString &command : Server->Commands().filter(QRegularExpression("^LIST (-a )?\\w+\\.html$")))
            listed << command.section(u' ', -1).section(u'.', 0, 0);
        listed.removeDuplicates();
        listed.sort();
        EXPECT_EQ(listed, c.listedByName);
        EXPECT_EQ(View.OffThread, 0);
    }
}

// A page the server says is there but no listing shows (proftpd's
// HideFiles) may be a link to anything or one name of a file of many, and
// who read it is not known: it is never stored by its name, only through the
// temporary name, and only where that new file lets everyone read it;
// otherwise it stays as it was, and the run fails saying how to let it
// through. A server that will not write the page changes nothing of that.
TEST_F(FtpDirWorkerTest, APageNoListingShowsIsReplacedOnlyByANewFileEveryoneMayRead)
{
    struct Case
    {
        const char *name;
        QString umask;
        bool writable; // by the server
        bool bare;     // a listing that cannot be read, instead of one that hides the page
        bool failed;
        unsigned mode; // afterwards
        bool sameFile;
    };
    const Case cases[] = {
        // A new file only its owner reads: the page stays.
        {"private new files", "077", true, false, true, 0640, true},
        {"new files everyone reads", "022", true, false, false, 0644, false},
        {"refused", "077", false, false, true, 0440, true},
        {"refused, new files everyone reads", "022", false, false, false, 0644, false},
        // Where no line of the folder's listing could be read, nothing is
        // hidden: the page goes through a temporary name as any other.
        {"a listing that cannot be read", "077", true, true, false, 0600, false},
    };
    const QString page = Root.filePath("www/one.html");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RemoteFile("www/a.html", "other");
        QFile::remove(page);
        RemoteFile("www/one.html", "old");
        const QFile::Permissions group = QFile::ReadOwner | QFile::ReadGroup;
        ASSERT_TRUE(QFile::setPermissions(page, c.writable ? group | QFile::WriteOwner : group));
        const struct stat before = StatOf(page);
        TFtpServerQuirks quirks;
        quirks.Umask = c.umask;
        quirks.WritesAsUser = !c.writable;
        if (c.bare)
            quirks.Listing = "bare";
        else
            quirks.Hidden = {"one.html"};
        UploadToWww(quirks, {"one.html"}, c.bare, IPrompt::TAnswer::Yes);
        const QString errors = View.Calls("error").join(u'\n');
        EXPECT_EQ(View.Calls("error").size(), c.failed ? 1 : 0) << errors.toStdString();
        EXPECT_EQ(Remote("www/one.html"), c.failed ? "old" : "new");
        const struct stat after = StatOf(page);
        EXPECT_EQ(after.st_mode & 0777, c.mode);
        EXPECT_EQ(after.st_ino == before.st_ino, c.sameFile);
        // Never by its name, which would write wherever it leads.
        EXPECT_EQ(Sent("STOR one.html"), 0);
        if (c.failed) {
            EXPECT_TRUE(errors.contains("/www/one.html はFTPサーバーにありますが、どの一覧にも表示されないため、属性も"
                                        "所有者も、だれが読めていたかも分かりません。新しいファイルの属性（600）では"
                                        "すべてのユーザーが読めないため、/www/one.html は元のまま残しました。置き換える"
                                        "には、FTPサーバーで /www/one.html を一覧に表示するようにしてください。"))
                << errors.toStdString();
            EXPECT_EQ(Remote("www/" + Ftp::TFtpSession::TemporaryName("one.html")), "<missing>");
        }
        EXPECT_EQ(View.Calls("log")
                      .filter("新しいファイルはすべてのユーザーが読める属性（644）のため、一時ファイルに"
                              "送信してから置き換えました。")
                      .size(),
                  c.failed || c.bare ? 0 : 1);
    }
}

// A name's own listing adds only the entry of that name: a folder named as
// a page lists its files, which are not files of the upload's folder.
TEST_F(FtpDirWorkerTest, ANameListedAloneAddsOnlyItsOwnEntry)
{
    RemoteFile("www/a.html", "other");
    ASSERT_TRUE(QDir(Root.path()).mkpath("www/one.html"));
    RemoteFile("www/one.html/two.html", "inside");
    UploadToWww({}, {"one.html", "two.html"}, true, IPrompt::TAnswer::Yes);
    EXPECT_TRUE(Server->Commands().filter(QRegularExpression("^LIST .*one.html$")).size() > 0);
    EXPECT_EQ(View.Calls("overwrite"), QStringList());
}

// An upload clears what earlier stores of its pages left behind, whatever
// process left it, asking for hidden names where the server hides them, and
// from the plain listing where it refuses to be asked; the pages it replaces
// keep their modes (set-id and sticky bits too) though the server makes new
// files private, also when nobody is asked before overwriting.
TEST_F(FtpDirWorkerTest, AnUploadClearsItsPagesLeftoversAndKeepsTheirModes)
{
    struct Case
    {
        const char *name;
        bool hideDotNames;
        bool refuseListAll;
    };
    const Case cases[] = {{"dot names hidden", true, false}, {"\"LIST -a\" refused", false, true}};
    const QStringList cleared = {".one.html.4242.tmp", ".two.html.1.tmp"};
    // The last is a leftover of a page that goes to another folder; the
    // two before only look like leftovers.
    const QStringList kept = {".other.html.4242.tmp",     ".one.html.x.tmp",  ".hidden",
                              "backup.one.html.2024.tmp", "x.one.html.1.tmp", ".four.html.7.tmp"};
    ASSERT_TRUE(QDir(Root.path()).mkpath("other"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TFtpServerQuirks quirks;
        quirks.Umask = "077";
        quirks.HideDotNames = c.hideDotNames;
        quirks.RefuseListAll = c.refuseListAll;
        StartServer(quirks);
        Config.FIsOverride = false;
        View = TFakeView();
        QFile::remove(Root.filePath("www/three.html"));
        RemoteFile("www/one.html", "old");
        RemoteFile("www/two.html", "old");
        // -rwSr-Sr-T
        ASSERT_EQ(::chmod(QFile::encodeName(Root.filePath("www/one.html")).constData(), 07644), 0);
        ASSERT_TRUE(QFile::setPermissions(Root.filePath("www/two.html"),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        for (const QString &name : cleared + kept)
            RemoteFile("www/" + name, "left");
        TFtpUploadJob job;
        job.Files = {{"/www", LocalFile("one.html", "new"), "one.html"},
                     {"/www", LocalFile("two.html", "new"), "two.html"},
                     {"/www", LocalFile("three.html", "new"), "three.html"},
                     {"/other", LocalFile("four.html", "new"), "four.html"}};
        Upload(job);
        EXPECT_EQ(View.Calls("error"), QStringList());
        ASSERT_FALSE(View.Ends.empty());
        EXPECT_TRUE(View.Ends.back().UploadSucceeded);
        EXPECT_EQ(Remote("other/four.html"), "new");
        QStringList entries = QDir(Root.filePath("www")).entryList(QDir::Files | QDir::Hidden);
        entries.sort();
        QStringList expected = kept + QStringList{"one.html", "three.html", "two.html"};
        expected.sort();
        EXPECT_EQ(entries, expected);
        for (const QString &name : cleared)
            EXPECT_TRUE(View.Calls("log").contains(
                QStringLiteral("log 以前のアップロードで残った一時ファイル %1 を削除しました。").arg(name)))
                << View.Calls("log").join(u'\n').toStdString();
        EXPECT_EQ(Sent("LIST -a$"), 2);
        for (const char *name : {"one.html", "two.html", "three.html"})
            EXPECT_EQ(Remote(QStringLiteral("www/") + name), "new") << name;
        const auto mode = [this](const char *name) {
            struct stat st
            {
            };
            EXPECT_EQ(::stat(QFile::encodeName(Root.filePath(QStringLiteral("www/") + name)).constData(), &st), 0);
            return st.st_mode & 07777;
        };
        EXPECT_EQ(mode("one.html"), 07644u);
        EXPECT_EQ(mode("two.html"), 0604u);
        // New pages get what the server gives new files.
        EXPECT_EQ(mode("three.html"), 0600u);
        EXPECT_EQ(View.OffThread, 0);
    }
}

// A symbolic link name in root that leads to target.
void Link(const QDir &root, const QString &target, const QString &name)
{
    ASSERT_TRUE(QFile::link(target, root.filePath(name))) << name.toStdString();
}

void GiveTo(const QString &path, uid_t owner, gid_t group)
{
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), owner, group), 0) << path.toStdString();
}

constexpr uid_t Nobody = 65534;
constexpr gid_t NoGroup = 65534;
constexpr gid_t WwwData = 33;

// Writes each page of root's www folder as "old", 0640 nobody:www-data (the
// web server's group reads it); their inodes by name.
std::map<QString, ino_t> PagesTheWebServersGroupReads(const QDir &root, const QStringList &pages)
{
    std::map<QString, ino_t> inodes;
    for (const QString &page : pages) {
        const QString path = root.filePath("www/" + page);
        TestSupport::WriteFileBytes(path, "old");
        GiveTo(path, Nobody, WwwData);
        EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
        inodes[page] = StatOf(path).st_ino;
    }
    return inodes;
}

// Pages that a folder's listing does not show, though it shows no file at
// all (the pages are left out of it, or it was cut after three folders), are
// asked for by their names and listed alone: where only their group reads
// them, they keep their mode, group and file, which a new file of the
// server's user would not; where the user is asked, the question comes.
TEST_F(FtpDirWorkerTest, PagesAListingOfNoFileLeavesOutAreAskedForByTheirNames)
{
    if (!TestSupport::RunsAsRoot())
        GTEST_SKIP() << TestSupport::NeedsRoot("gives the pages to nobody and www-data, runs the server as nobody");
    struct Case
    {
        const char *name;
        bool hidden; // the folder's listing leaves the pages out; else it is cut after its three folders
        bool asked;  // before overwriting, answered No
    };
    const Case cases[] = {
        {"left out of the folder's listing", true, false},
        {"left out of the folder's listing, asked", true, true},
        {"cut after three folders", false, false},
        {"cut after three folders, asked", false, true},
    };
    const QStringList pages = {"one.html", "two.html"};
    GiveTo(Root.path(), Nobody, NoGroup);
    GiveTo(Root.filePath("www"), Nobody, NoGroup);
    // Named to come first in sorted order.
    for (const char *folder : {"www/a", "www/b", "www/c"})
        ASSERT_TRUE(QDir(Root.path()).mkpath(folder));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::map<QString, ino_t> inodes = PagesTheWebServersGroupReads(QDir(Root.path()), pages);
        TFtpServerQuirks quirks;
        quirks.AsUser = "65534:65534";
        quirks.Umask = "077";
        if (c.hidden)
            quirks.HiddenFromFolder = pages;
        else
            quirks.ListLimit = 3;
        UploadToWww(quirks, pages, c.asked, IPrompt::TAnswer::No);
        EXPECT_EQ(View.Calls("error"), QStringList());
        ASSERT_FALSE(View.Ends.empty());
        EXPECT_TRUE(View.Ends.back().UploadSucceeded);
        EXPECT_EQ(View.Calls("overwrite"),
                  c.asked ? QStringList({"overwrite one.html known", "overwrite two.html known"}) : QStringList());
        EXPECT_EQ(Sent("STOR"), c.asked ? 0 : 2);
        for (const QString &page : pages) {
            SCOPED_TRACE(page.toStdString());
            const struct stat st = StatOf(Root.filePath("www/" + page));
            EXPECT_EQ(Remote("www/" + page), c.asked ? "old" : "new");
            EXPECT_EQ(st.st_mode & 07777, 0640u);
            EXPECT_EQ(st.st_uid, Nobody);
            EXPECT_EQ(st.st_gid, WwwData);
            EXPECT_EQ(st.st_ino, inodes.at(page));
        }
    }
}

// A folder with no file yet: each page is asked for by its time (and, with
// no listed file to tell what the server's "550" means, by its size and its
// own listing), once; then every page goes.
TEST_F(FtpDirWorkerTest, AnEmptyFoldersFirstUploadAsksForEachPageOnce)
{
    const QStringList pages = {"one.html", "two.html", "three.html"};
    UploadToWww({}, pages);
    EXPECT_EQ(View.Calls("error"), QStringList());
    QStringList asked;
    for (const QString &page : pages)
        asked << "MDTM " + page << "SIZE " + page;
    EXPECT_EQ(Server->Commands().filter(QRegularExpression("^(MDTM|SIZE) ")), asked);
    for (const QString &page : pages)
        EXPECT_EQ(Remote("www/" + page), "new") << page.toStdString();
}

// What a "550" means is learnt from a plain file of the listing: not from a
// link that leads nowhere, though the listing shows it first.
TEST_F(FtpDirWorkerTest, AnAbsentPageIsToldByAPlainFileNotADanglingLink)
{
    Link(QDir(Root.filePath("www")), "gone.html", "a.html");
    RemoteFile("www/b.html", "other");
    TFtpServerQuirks quirks;
    // Sorted, so that the link comes first.
    quirks.ListLimit = 100;
    UploadToWww(quirks, {"two.html"});
    EXPECT_EQ(View.Calls("error"), QStringList());
    EXPECT_EQ(Server->Commands().filter(QRegularExpression("^(MDTM|SIZE) ")),
              QStringList({"MDTM two.html", "MDTM b.html"}));
    EXPECT_EQ(Remote("www/two.html"), "new");
}

// A link whose target is written with a path leads where the server's
// folders take it, which its text may not tell: "/" of the served folder is
// not the system's, "../" of the served root is outside it, and ".." after
// a folder that is itself a link leads out of that folder. Where the server
// takes no hidden name, the page is stored by its own name, which the server
// writes through the link, or the server refuses and nothing changes; the
// file of the same name beside the page, which the text seems to name, is
// never written.
TEST_F(FtpDirWorkerTest, ALinkWithAPathIsWrittenOnlyWhereItLeads)
{
    struct Case
    {
        const char *name;
        QString folder;  // of the page, in the served folder
        QString target;  // of the page's link; <root>: the served folder's path
        QString leadsTo; // where the link really leads, in the test's folder
        bool failed;
    };
    const Case cases[] = {
        {"the system's path of another folder", "/", "<root>/sub/zdata.html", "srv/sub/zdata.html", false},
        {"out of the served folder", "/", "../zdata.html", "zdata.html", true},
        {"the system's path of a folder that ends alike", "/d", "<root>/old/d/zdata.html", "srv/old/d/zdata.html",
         false},
        {"\"..\" after a link to another folder", "/d", "sub/../zdata.html", "srv/other/zdata.html", false},
    };
    const QString served = Root.filePath("srv");
    for (const Case &c : cases) {
        for (const QString umask : {"022", "077"}) {
            SCOPED_TRACE(QStringLiteral("%1, umask %2").arg(c.name, umask).toStdString());
            ASSERT_TRUE(QDir(served).removeRecursively());
            for (const char *folder : {"srv/d", "srv/sub", "srv/old/d", "srv/other/inner"})
                ASSERT_TRUE(QDir(Root.path()).mkpath(folder));
            Link(QDir(served + "/d"), "../other/inner", "sub");
            const QString folder = served + c.folder;
            RemoteFile(c.leadsTo, "old");
            TestSupport::WriteFileBytes(folder + "/zdata.html", "beside");
            Link(QDir(folder), QString(c.target).replace("<root>", served), "review1.html");
            TFtpServerQuirks quirks;
            quirks.Umask = umask;
            quirks.RefuseHiddenNames = true;
            StartServer(quirks, served);
            Config.FIsOverride = false;
            View = TFakeView();
            TFtpUploadJob job;
            job.Files = {{c.folder, LocalFile("review1.html", "page 1"), "review1.html"}};
            Upload(job);
            EXPECT_EQ(View.Calls("error").size(), c.failed ? 1 : 0) << View.Calls("error").join(u'\n').toStdString();
            ASSERT_FALSE(View.Ends.empty());
            EXPECT_EQ(View.Ends.back().UploadSucceeded, !c.failed);
            EXPECT_EQ(TestSupport::FileBytesOrMissing(folder + "/zdata.html"), "beside");
            EXPECT_TRUE(QFileInfo(folder + "/review1.html").isSymLink());
            EXPECT_EQ(Remote(c.leadsTo), c.failed ? "old" : "page 1");
            // What the page's name serves: never the old page where the run
            // succeeded.
            EXPECT_EQ(TestSupport::FileBytesOrMissing(folder + "/review1.html"), c.failed ? "old" : "page 1");
        }
    }
}

// Pages that link out of their folder have readers the listing cannot show.
// Each is replaced by a file of its own only where everyone may read that
// file; otherwise it is stored by its own name, which the server writes
// where the link leads, keeping that file's mode, or, where the server
// writes through no link (pure-ftpd), the run fails with nothing changed.
// Once the folder's new files are known to be private, a later such page
// makes no temporary file.
TEST_F(FtpDirWorkerTest, ALinkOutOfItsFolderIsReplacedOnlyByAFileEveryoneMayRead)
{
    struct Case
    {
        const char *name;
        const char *umask;
        bool refuseStoreThroughLinks;
        bool linksKept;
        bool targetsWritten;
        bool failed;
        int temporaryFiles; // stored
    };
    const Case cases[] = {
        {"new files readable", "022", false, false, false, false, 2},
        {"new files private", "077", false, true, true, false, 1},
        {"new files private, no store through a link", "077", true, true, false, true, 2},
    };
    ASSERT_TRUE(QDir(Root.path()).mkpath("keep"));
    const QStringList pages = {"one.html", "two.html"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &page : pages) {
            QFile::remove(Root.filePath("www/" + page));
            RemoteFile("keep/" + page, "keep");
            ASSERT_TRUE(QFile::setPermissions(Root.filePath("keep/" + page), QFile::ReadOwner | QFile::WriteOwner |
                                                                                 QFile::ReadGroup | QFile::ReadOther));
            Link(QDir(Root.path()), "../keep/" + page, "www/" + page);
        }
        TFtpServerQuirks quirks;
        quirks.Umask = QLatin1String(c.umask);
        quirks.RefuseStoreThroughLinks = c.refuseStoreThroughLinks;
        UploadToWww(quirks, pages);
        EXPECT_EQ(View.Calls("error").size(), c.failed ? 1 : 0) << View.Calls("error").join(u'\n').toStdString();
        // The upload stops at the first page that fails.
        const QStringList reached = c.failed ? QStringList{"one.html"} : pages;
        for (const QString &page : reached) {
            SCOPED_TRACE(page.toStdString());
            EXPECT_EQ(QFileInfo(Root.filePath("www/" + page)).isSymLink(), c.linksKept);
            EXPECT_EQ(Remote("keep/" + page), c.targetsWritten ? "new" : "keep");
            EXPECT_EQ(StatOf(Root.filePath("keep/" + page)).st_mode & 0777, 0644u);
            EXPECT_EQ(Remote("www/" + page), c.failed ? "keep" : "new");
            EXPECT_EQ(StatOf(Root.filePath("www/" + page)).st_mode & 0777, 0644u);
        }
        EXPECT_EQ(Sent("STOR \\."), c.temporaryFiles);
        // No temporary file is left.
        EXPECT_EQ(QDir(Root.filePath("www"))
                      .entryList(QDir::Files | QDir::Hidden | QDir::System)
                      .filter(QRegularExpression("^\\.")),
                  QStringList());
    }
}

// The names a link may lead to: its chain is followed through every folder
// whose listing is known, its paths read as text.
TEST(FtpReplacedFile, ALinksChainIsFollowedThroughTheKnownFolders)
{
    const auto index = [](const char *listing) {
        return TFtpFileIndex(ToFtpItems(ParseFtpListing(listing, QDate(2026, 12, 13)).Entries));
    };
    const TFtpFileIndex www = index("lrwxrwxrwx 1 u g 1 Dec 12 15:00 a.html -> ../news/c.html\r\n"
                                    "lrwxrwxrwx 1 u g 1 Dec 12 15:00 loop.html -> /srv/www/loop.html\r\n"
                                    "lrwxrwxrwx 1 u g 1 Dec 12 15:00 latest -> ../news\r\n"
                                    "lrwxrwxrwx 1 u g 1 Dec 12 15:00 e.html -> latest/d.html\r\n");
    const TFtpFileIndex news = index("lrwxrwxrwx 1 u g 1 Dec 12 15:00 c.html -> ./d.html\r\n"
                                     "lrwxrwxrwx 1 u g 1 Dec 12 15:00 d.html -> /archive/b.html\r\n");
    const auto filesOf = [&](const QString &folder) -> const TFtpFileIndex * {
        return folder == "/www" ? &www : folder == "/news" ? &news : nullptr;
    };
    EXPECT_EQ(NamesLinksLeadTo(filesOf, "/www", "a.html"), QStringList({"c.html", "d.html", "b.html"}));
    // Through a folder that is a link in a folder whose listing is known.
    EXPECT_EQ(NamesLinksLeadTo(filesOf, "/www", "e.html"), QStringList({"d.html", "b.html"}));
    // A folder whose listing is not known ends it; so does a name passed.
    EXPECT_EQ(NamesLinksLeadTo(filesOf, "/www", "loop.html"), QStringList({"loop.html"}));
    EXPECT_EQ(NamesLinksLeadTo(filesOf, "/archive", "b.html"), QStringList());
}

// A link out of its folder that is named like another page of the upload
// may lead to that page, in another folder or through a folder that is
// itself a link: it is never written where it leads, which would put one
// page's content into another. It gets a file of its own only where
// everyone may read that file; otherwise the run fails with every page as
// it was.
TEST_F(FtpDirWorkerTest, ALinkNamedLikeAnotherPageIsNeverWrittenWhereItLeads)
{
    struct Case
    {
        const char *name;
        QString target;  // of www/a.html
        QString bFolder; // where b.html is uploaded
        const char *umask;
        bool refuseHiddenNames;
        bool failed;
        QString via = {}; // a link news/c.html -> b.html, where given
    };
    const Case cases[] = {
        {"into a folder below, new files readable", "sub/b.html", "/www/sub", "022", false, false},
        {"into a folder below, new files private", "sub/b.html", "/www/sub", "077", false, true},
        {"into a folder beside, new files private", "../news/b.html", "/news", "077", false, true},
        {"into a folder beside, no hidden names", "../news/b.html", "/news", "022", true, true},
        // The chain goes on in the other folder's listing.
        {"through a link of a folder beside", "../news/c.html", "/news", "077", false, true, "b.html"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir(Root.filePath("www")).removeRecursively() && QDir(Root.filePath("news")).removeRecursively());
        for (const char *folder : {"www/sub", "news"})
            ASSERT_TRUE(QDir(Root.path()).mkpath(folder));
        const QString b = Root.filePath(c.bFolder.mid(1) + "/b.html");
        TestSupport::WriteFileBytes(b, "old b");
        ASSERT_TRUE(
            QFile::setPermissions(b, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        Link(QDir(Root.path()), c.target, "www/a.html");
        if (!c.via.isEmpty())
            Link(QDir(Root.path()), c.via, "news/c.html");
        TFtpServerQuirks quirks;
        quirks.Umask = QLatin1String(c.umask);
        quirks.RefuseHiddenNames = c.refuseHiddenNames;
        StartServer(quirks);
        Config.FIsOverride = false;
        View = TFakeView();
        TFtpUploadJob job;
        // b.html goes first: a store of a.html through the link would leave
        // b.html with a.html's content.
        job.Files = {{c.bFolder, LocalFile("b.html", "new b"), "b.html"},
                     {"/www", LocalFile("a.html", "new a"), "a.html"}};
        Upload(job);
        EXPECT_EQ(View.Calls("error").size(), c.failed ? 1 : 0) << View.Calls("error").join(u'\n').toStdString();
        EXPECT_EQ(TestSupport::FileBytesOrMissing(b), "new b");
        EXPECT_EQ(QFileInfo(Root.filePath("www/a.html")).isSymLink(), c.failed);
        EXPECT_EQ(Remote("www/a.html"), c.failed ? "new b" : "new a");
        EXPECT_EQ(Sent("STOR a.html"), 0);
    }
}

// A page no listing shows may be a link to another page, a link out of its
// folder or one name of a file of many: none of them ever takes its content.
// Where a new file everyone may read can take its place, it gets one of its
// own; otherwise the run fails with the pages as they were.
TEST_F(FtpDirWorkerTest, APageNoListingShowsNeverWritesWhereItsNameLeads)
{
    struct Case
    {
        const char *name;
        std::function<void(const QDir &)> setup; // review1.html, besides review2.html
        QString other;                           // what review1.html leads to
        QByteArray otherHolds;                   // before, and after where the run failed
    };
    const auto hardLink = [](const QDir &root, const char *file, const char *name) {
        ASSERT_EQ(::link(QFile::encodeName(root.filePath(QLatin1String(file))).constData(),
                         QFile::encodeName(root.filePath(QLatin1String(name))).constData()),
                  0);
    };
    const Case cases[] = {
        {"a link to another page", [](const QDir &root) { Link(root, "review2.html", "www/review1.html"); },
         "www/review2.html", "old two"},
        {"a link out of its folder",
         [](const QDir &root) {
             TestSupport::WriteFileBytes(root.filePath("keep/data.html"), "keep");
             Link(root, "../keep/data.html", "www/review1.html");
         },
         "keep/data.html", "keep"},
        {"one name of a file of two",
         [=](const QDir &root) {
             TestSupport::WriteFileBytes(root.filePath("www/keep.html"), "keep");
             hardLink(root, "www/keep.html", "www/review1.html");
         },
         "www/keep.html", "keep"},
    };
    ASSERT_TRUE(QDir(Root.path()).mkpath("keep"));
    for (const Case &c : cases) {
        for (const QString umask : {"022", "077"}) {
            SCOPED_TRACE(QStringLiteral("%1, umask %2").arg(c.name, umask).toStdString());
            for (const char *name : {"www/review1.html", "www/keep.html", "keep/data.html"})
                QFile::remove(Root.filePath(name));
            RemoteFile("www/review2.html", "old two");
            c.setup(QDir(Root.path()));
            TFtpServerQuirks quirks;
            quirks.Umask = umask;
            quirks.Hidden = {"review1.html"};
            StartServer(quirks);
            Config.FIsOverride = false;
            View = TFakeView();
            TFtpUploadJob job;
            job.Files = {{"/www", LocalFile("review1.html", "page 1"), "review1.html"},
                         {"/www", LocalFile("review2.html", "page 2"), "review2.html"}};
            Upload(job);
            const bool failed = umask == "077";
            EXPECT_EQ(View.Calls("error").size(), failed ? 1 : 0) << View.Calls("error").join(u'\n').toStdString();
            ASSERT_FALSE(View.Ends.empty());
            EXPECT_EQ(View.Ends.back().UploadSucceeded, !failed);
            const QString page = Root.filePath("www/review1.html");
            if (failed) {
                // Stopped at the first page: nothing changed.
                EXPECT_EQ(Remote(c.other), c.otherHolds);
                EXPECT_EQ(Remote("www/review2.html"), "old two");
                EXPECT_EQ(Remote("www/review1.html"), c.otherHolds);
            } else {
                const QFileInfo info(page);
                EXPECT_FALSE(info.isSymLink());
                EXPECT_EQ(StatOf(page).st_nlink, 1u);
                EXPECT_EQ(StatOf(page).st_mode & 07777, 0644u);
                EXPECT_EQ(Remote("www/review1.html"), "page 1");
                EXPECT_EQ(Remote("www/review2.html"), "page 2");
                if (c.other != "www/review2.html") {
                    EXPECT_EQ(Remote(c.other), c.otherHolds);
                }
            }
            EXPECT_NE(Remote("www/review1.html"), "page 2");
        }
    }
}

// A listing of numeric ids without a count of names says nothing of the
// names a file has: the owner's id is no count, so pages only their group
// reads go in place as any, keeping their mode, group and file.
TEST_F(FtpDirWorkerTest, AListingWithoutACountOfNamesLeavesPagesOfOneName)
{
    if (!TestSupport::RunsAsRoot())
        GTEST_SKIP() << TestSupport::NeedsRoot("gives the pages to nobody, runs the server as nobody");
    const QStringList pages = {"one.html", "two.html"};
    GiveTo(Root.path(), Nobody, NoGroup);
    GiveTo(Root.filePath("www"), Nobody, NoGroup);
    const std::map<QString, ino_t> inodes = PagesTheWebServersGroupReads(QDir(Root.path()), pages);
    TFtpServerQuirks quirks;
    quirks.Listing = "numeric";
    quirks.AsUser = "65534:65534";
    quirks.Umask = "077";
    UploadToWww(quirks, pages, true, IPrompt::TAnswer::Yes);
    EXPECT_EQ(View.Calls("error"), QStringList());
    EXPECT_EQ(View.Calls("overwrite"), QStringList({"overwrite one.html known", "overwrite two.html known"}));
    EXPECT_EQ(View.Calls("log").filter("他の名前"), QStringList());
    for (const QString &page : pages) {
        SCOPED_TRACE(page.toStdString());
        const struct stat st = StatOf(Root.filePath("www/" + page));
        EXPECT_EQ(Remote("www/" + page), "new");
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(st.st_gid, WwwData);
        EXPECT_EQ(st.st_ino, inodes.at(page));
    }
}

// A page whose listing counts two names is never written in place, which
// would change its other name too: it gets a new file where one keeps its
// readers, and stays as it was where that cannot be told. Counted once, the
// same page goes in place.
TEST_F(FtpDirWorkerTest, APageListedWithTwoNamesIsNeverWrittenInPlace)
{
    struct Case
    {
        const char *name;
        int links; // on every line; 0: as the system counts them
        unsigned mode;
        bool inPlace;
        bool failed;
    };
    const Case cases[] = {
        {"one name, only its group reads it", 0, 0640, true, false},
        {"two names, only its group reads it", 2, 0640, false, true},
        {"two names, everyone reads it", 2, 0644, false, false},
    };
    const QString page = Root.filePath("www/one.html");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(page);
        RemoteFile("www/one.html", "old");
        ASSERT_EQ(::chmod(QFile::encodeName(page).constData(), c.mode), 0);
        const struct stat before = StatOf(page);
        TFtpServerQuirks quirks;
        quirks.Umask = "077";
        quirks.Links = c.links;
        UploadToWww(quirks, {"one.html"});
        EXPECT_EQ(View.Calls("error").size(), c.failed ? 1 : 0) << View.Calls("error").join(u'\n').toStdString();
        const struct stat after = StatOf(page);
        EXPECT_EQ(after.st_ino == before.st_ino, c.inPlace || c.failed);
        EXPECT_EQ(Remote("www/one.html"), c.failed ? "old" : "new");
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        EXPECT_EQ(Sent("STOR one.html"), c.inPlace ? 1 : 0);
    }
}

} // namespace
