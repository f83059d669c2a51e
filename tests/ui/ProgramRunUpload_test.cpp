// Unattended runs that upload their pages to a real FTP server.
#include "TProgramRun.h"
#include "support/FtpServer.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Runs whose project uploads to a real FTP server serving Root.
class ProgramUploadTest : public ProgramRunTest
{
protected:
    void SetUp() override
    {
        ProgramRunTest::SetUp();
        ASSERT_TRUE(Root.isValid());
        FtpServer = std::make_unique<TestSupport::TFtpServer>(Root.path(), User, Password, Quirks);
        ASSERT_TRUE(FtpServer->Start()) << FtpServer->Error().toStdString();
    }

    // The project's FTP settings for the server, in use, its pages going to
    // the server's root.
    void UseFtpServer(TProject &project) const
    {
        Ftp::TFtpConfig &ftp = project.FtpConfig;
        ftp.FIsUse = true;
        ftp.FHost = QStringLiteral("127.0.0.1");
        ftp.FPort = FtpServer->Port();
        ftp.FUser = User;
        ftp.FPassword = Password;
        ftp.FDirHtml = QStringLiteral("/");
        ftp.FPassive = true;
    }

    // A project of five product reviews, one per page (review1.html to
    // review5.html), uploading them and asking before overwriting.
    QString SaveFivePageProject()
    {
        const QByteArray productPath = "/item/1/213310_10000123/1.1/";
        server.SetPage(productPath, Page("product_review_p1.html"));
        server.SetPage("/item/1/213310_10000123/2.1/", Page("product_review_p2.html"));
        return SaveProject(productPath, [&](TProject &p) {
            p.ReviewType = TReviewType::Product;
            p.SetReviewCount(TReviewType::Product, 1);
            UseFtpServer(p);
            p.FtpConfig.FIsOverride = true;
        });
    }

    const QString User = QStringLiteral("shop");
    const QString Password = QStringLiteral("pw-for-tests");
    TestSupport::TFtpServerQuirks Quirks; // a derived fixture's constructor may set them
    QTemporaryDir Root;
    std::unique_ptr<TestSupport::TFtpServer> FtpServer;
};

// Upload without an HTML folder: the pages go through a temporary folder,
// which is gone afterwards.
TEST_F(ProgramUploadTest, UploadsThroughATemporaryFolder)
{
    // The port, passive mode and password come from the command line.
    const QString project = SaveProject(ShopPath, [&](TProject &p) {
        UseFtpServer(p);
        p.FtpConfig.FPort = 21;
        p.FtpConfig.FPassive = false;
        p.FtpConfig.FPassword = QStringLiteral("stored-but-overridden");
    });

    const TRun run = RunProgram({project, QStringLiteral("-a"), QStringLiteral("-f"),
                                 QStringLiteral("--ftp-port=%1").arg(FtpServer->Port()), QStringLiteral("--ftp-pasv=1"),
                                 QStringLiteral("--ftp-password=") + Password});

    EXPECT_EQ(run.ExitCode, 0) << run.Output.constData();
    const QStringList pages = QDir(Root.path()).entryList({QStringLiteral("*.html")}, QDir::Files);
    ASSERT_FALSE(pages.isEmpty());
    EXPECT_GT(QFileInfo(QDir(Root.path()).filePath(pages.first())).size(), 0);
    EXPECT_TRUE(QDir(TempDir()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        << QDir(TempDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).join(u' ').toStdString();
    EXPECT_FALSE(run.Output.contains(Password.toUtf8()));
}

// Every file of a folder, by name, to compare a server's folder byte for byte.
QMap<QString, QByteArray> FolderBytes(const QString &folder)
{
    QMap<QString, QByteArray> files;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        files.insert(name, TestSupport::ReadFileBytes(QDir(folder).filePath(name)));
    return files;
}

// Nobody can answer the overwrite question in an unattended run: a page that
// would need it stops the upload before any page is sent, so the live site
// never holds new pages that link to old or missing ones; the log and the
// output say which file and what decides.
TEST_F(ProgramUploadTest, UploadStopsAtAPageOnTheServerAndSaysWhich)
{
    // Five product reviews, one per page: review1.html to review5.html.
    const QByteArray productPath = "/item/1/213310_10000123/1.1/";
    server.SetPage(productPath, Page("product_review_p1.html"));
    server.SetPage("/item/1/213310_10000123/2.1/", Page("product_review_p2.html"));
    WriteBytes(Root.filePath(QStringLiteral("review3.html")), "live page");
    const QMap<QString, QByteArray> before = FolderBytes(Root.path());
    const QString project = SaveProject(productPath, [&](TProject &p) {
        p.ReviewType = TReviewType::Product;
        p.SetReviewCount(TReviewType::Product, 1);
        UseFtpServer(p);
        p.FtpConfig.FIsOverride = true; // ask before overwriting
    });
    const QString log = Path(QStringLiteral("result.log"));
    const QString html = Path(QStringLiteral("html"));
    ASSERT_TRUE(QDir().mkpath(html));

    const TRun run = RunProgram({project, QStringLiteral("-a"), QStringLiteral("-f"), QStringLiteral("-h=") + html,
                                 QStringLiteral("--log=") + log});

    // The run did write its five pages; none of them reached the server.
    EXPECT_EQ(QDir(html).entryList({QStringLiteral("*.html")}, QDir::Files),
              QStringList({"review1.html", "review2.html", "review3.html", "review4.html", "review5.html"}));
    EXPECT_EQ(run.ExitCode, 1) << run.Output.constData();
    EXPECT_EQ(FolderBytes(Root.path()), before);
    EXPECT_TRUE(FtpServer->Commands().filter(QRegularExpression(QStringLiteral("^(STOR|APPE|DELE|RNFR)"))).isEmpty())
        << FtpServer->Commands().join(u'\n').toStdString();
    const QStringList lines = LogLines(log);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(ResultLine.match(lines[0]).hasMatch()) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Error ")));
    const QString reason = QStringLiteral("/review3.html はFTPサーバーに既に存在します。");
    const QStringList named = lines.filter(reason);
    ASSERT_EQ(named.size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(named[0].contains(QStringLiteral("--ftp-overwrite=0")));
    // The root folder and the name join with one slash.
    EXPECT_FALSE(named[0].contains(QStringLiteral("//review3.html"))) << named[0].toStdString();
    EXPECT_TRUE(run.Output.contains(reason.toUtf8())) << run.Output.constData();
    EXPECT_FALSE(run.Output.contains("question")) << run.Output.constData();
}

// A server whose listing lines the program cannot read.
struct TListingCase
{
    const char *Listing;
    bool RefuseNames;   // NLST refused too
    const char *Reason; // where the run stopped, and why
};

void PrintTo(const TListingCase &c, std::ostream *out)
{
    *out << c.Listing << (c.RefuseNames ? " without NLST" : "");
}

class ProgramUploadListingTest : public ProgramUploadTest, public ::testing::WithParamInterface<TListingCase>
{
protected:
    ProgramUploadListingTest()
    {
        Quirks.Listing = QLatin1String(GetParam().Listing);
        Quirks.RefuseNameList = GetParam().RefuseNames;
    }
};

// A listing the program cannot read never says that a page is not there: the
// server's bare names show the live pages, or, when it gives none, nothing
// can be told; either way nobody can answer, and nothing is sent.
TEST_P(ProgramUploadListingTest, AnUnreadableListingSendsNothingOverTheLivePages)
{
    WriteBytes(Root.filePath(QStringLiteral("review3.html")), "live page 3");
    WriteBytes(Root.filePath(QStringLiteral("review4.html")), "live page 4");
    const QMap<QString, QByteArray> before = FolderBytes(Root.path());
    const QString project = SaveFivePageProject();
    const QString log = Path(QStringLiteral("result.log"));

    const TRun run = RunProgram({project, QStringLiteral("-a"), QStringLiteral("-f"), QStringLiteral("--log=") + log});

    EXPECT_EQ(run.ExitCode, 1) << run.Output.constData();
    EXPECT_EQ(FolderBytes(Root.path()), before);
    const QStringList commands = FtpServer->Commands();
    EXPECT_TRUE(commands.contains(QStringLiteral("LIST"))) << commands.join(u'\n').toStdString();
    EXPECT_TRUE(commands.filter(QRegularExpression(QStringLiteral("^(STOR|STOU|APPE|DELE|RNFR|RNTO|MKD)"))).isEmpty())
        << commands.join(u'\n').toStdString();
    const QStringList lines = LogLines(log);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(ResultLine.match(lines[0]).hasMatch()) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Error "))) << lines[0].toStdString();
    const QString reason = QString::fromUtf8(GetParam().Reason);
    EXPECT_EQ(lines.filter(reason).size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(run.Output.contains(reason.toUtf8())) << run.Output.constData();
}

INSTANTIATE_TEST_SUITE_P(
    ListingForms, ProgramUploadListingTest,
    ::testing::Values(TListingCase{"japanese", false, "/review3.html はFTPサーバーに既に存在します。"},
                      TListingCase{"iso", false, "/review3.html はFTPサーバーに既に存在します。"},
                      TListingCase{"mlsd", false, "/review3.html はFTPサーバーに既に存在します。"},
                      TListingCase{"bare", false, "/review3.html はFTPサーバーに既に存在します。"},
                      TListingCase{"bare", true,
                                   "/review1.html がFTPサーバーに既に存在するかどうかを確かめられません"}),
    [](const auto &info) { return std::string(info.param.Listing) + (info.param.RefuseNames ? "WithoutNames" : ""); });

class ProgramUploadBareListingTest : public ProgramUploadTest
{
protected:
    ProgramUploadBareListingTest() { Quirks.Listing = QStringLiteral("bare"); }
};

// Where the server's bare names show that no page is there, the upload goes
// ahead and leaves the other files alone.
TEST_F(ProgramUploadBareListingTest, PagesTheServerDoesNotNameAreSent)
{
    WriteBytes(Root.filePath(QStringLiteral("other.html")), "another page");
    const QString project = SaveFivePageProject();
    const QString log = Path(QStringLiteral("result.log"));

    const TRun run = RunProgram({project, QStringLiteral("-a"), QStringLiteral("-f"), QStringLiteral("--log=") + log});

    EXPECT_EQ(run.ExitCode, 0) << run.Output.constData();
    const QStringList lines = LogLines(log);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Success "))) << lines.join(u'\n').toStdString();
    EXPECT_EQ(
        QDir(Root.path()).entryList(QDir::Files, QDir::Name),
        QStringList({"other.html", "review1.html", "review2.html", "review3.html", "review4.html", "review5.html"}));
    EXPECT_EQ(TestSupport::ReadFileBytes(Root.filePath(QStringLiteral("other.html"))), QByteArray("another page"));
    EXPECT_TRUE(FtpServer->Commands().contains(QStringLiteral("NLST")))
        << FtpServer->Commands().join(u'\n').toStdString();
}

// A server that keeps new files private, or will not give a mode, or will
// not take a hidden name, or lists every file as ftp's, or will not write
// another owner's file.
struct TServerCase
{
    const char *Name;
    bool RefuseChmod;
    bool RefuseHiddenNames;
    bool FakeOwners = false;
    bool WritesAsUser = false;
    // review1.html: its mode and group (read by the web server's group alone
    // where the mode says so)
    unsigned Mode1 = 0644;
    gid_t Group1 = 0;
    // review2.html, another user's: whether it still is afterwards
    bool OwnerOf2Kept = true;
};

void PrintTo(const TServerCase &c, std::ostream *out)
{
    *out << c.Name;
}

class ProgramUploadServerTest : public ProgramUploadTest, public ::testing::WithParamInterface<TServerCase>
{
protected:
    ProgramUploadServerTest()
    {
        Quirks.Umask = QStringLiteral("077");
        Quirks.RefuseChmod = GetParam().RefuseChmod;
        Quirks.RefuseHiddenNames = GetParam().RefuseHiddenNames;
        Quirks.FakeOwners = GetParam().FakeOwners;
        Quirks.WritesAsUser = GetParam().WritesAsUser;
    }
};

unsigned ModeOf(const QString &path)
{
    return static_cast<unsigned>(QFileInfo(path).permissions());
}

// A scheduled upload replaces the live pages with whole ones that the web
// server can still read, and clears what a killed run left behind.
TEST_P(ProgramUploadServerTest, LivePagesAreReplacedWholeAndKeepTheirMode)
{
    if (!TestSupport::RunsAsRoot())
        GTEST_SKIP() << TestSupport::NeedsRoot("gives live pages to other users");
    const QString live1 = Root.filePath(QStringLiteral("review1.html"));
    const QString live2 = Root.filePath(QStringLiteral("review2.html"));
    const TServerCase &server = GetParam();
    WriteBytes(live1, "live page 1");
    WriteBytes(live2, "live page 2");
    ASSERT_EQ(::chmod(QFile::encodeName(live1).constData(), server.Mode1), 0);
    ASSERT_EQ(::chown(QFile::encodeName(live1).constData(), 0, server.Group1), 0);
    ASSERT_TRUE(QFile::setPermissions(live2, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    const unsigned mode1 = ModeOf(live1), mode2 = ModeOf(live2);
    // The web server's group reads the second page.
    ASSERT_EQ(::chown(QFile::encodeName(live2).constData(), 65534, 65534), 0);
    WriteBytes(Root.filePath(QStringLiteral(".review1.html.99999.tmp")), "left by a killed run");
    const QString project = SaveFivePageProject();
    const QString log = Path(QStringLiteral("result.log"));
    const QString html = Path(QStringLiteral("html"));
    ASSERT_TRUE(QDir().mkpath(html));

    const TRun run = RunProgram({project, QStringLiteral("-a"), QStringLiteral("-f"), QStringLiteral("-h=") + html,
                                 QStringLiteral("--ftp-overwrite=0"), QStringLiteral("--log=") + log});

    EXPECT_EQ(run.ExitCode, 0) << run.Output.constData();
    const QStringList lines = LogLines(log);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Success "))) << lines.join(u'\n').toStdString();
    // Sent in text mode: the server stores its own line ends (LF).
    QMap<QString, QByteArray> written = FolderBytes(html);
    ASSERT_EQ(written.size(), 5);
    for (QByteArray &bytes : written)
        bytes.replace("\r\n", "\n");
    EXPECT_TRUE(FolderBytes(Root.path()) == written) << FolderBytes(Root.path()).keys().join(u' ').toStdString();
    EXPECT_EQ(ModeOf(live1), mode1);
    EXPECT_EQ(QFileInfo(live1).groupId(), server.Group1);
    EXPECT_EQ(ModeOf(live2), mode2);
    EXPECT_EQ(QFileInfo(live2).ownerId(), server.OwnerOf2Kept ? 65534u : 0u);
    EXPECT_EQ(QFileInfo(live2).groupId(), server.OwnerOf2Kept ? 65534u : 0u);
    // New pages get what the server gives new files.
    EXPECT_EQ(ModeOf(Root.filePath(QStringLiteral("review3.html"))),
              unsigned(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser));
}

INSTANTIATE_TEST_SUITE_P(Servers, ProgramUploadServerTest,
                         ::testing::Values(TServerCase{"PrivateNewFiles", false, false},
                                           TServerCase{"NoChmod", true, false},
                                           TServerCase{"NoHiddenNames", false, true},
                                           // The listing hides that review2.html is
                                           // another's: it becomes the user's, still
                                           // readable by all; review1.html keeps the
                                           // group that reads it.
                                           TServerCase{"FakeOwners", false, false, true, false, 0640, 65534, false},
                                           // review2.html cannot be written, only replaced.
                                           TServerCase{"NotRoot", false, false, false, true, 0644, 0, false}),
                         [](const auto &info) { return std::string(info.param.Name); });

} // namespace
