// Unattended runs that upload their pages to a real FTP server.
#include "TProgramRun.h"
#include "support/FtpServer.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Upload without an HTML folder: the pages go through a temporary folder,
// which is gone afterwards.
TEST_F(ProgramRunTest, UploadsThroughATemporaryFolder)
{
    QTemporaryDir root;
    const QString user = QStringLiteral("shop");
    const QString password = QStringLiteral("pw-for-tests");
    TestSupport::TFtpServer ftpServer(root.path(), user, password);
    ASSERT_TRUE(ftpServer.Start()) << ftpServer.Error().toStdString();
    const QString project = SaveProject(ShopPath, [&](TProject &p) {
        p.FtpConfig.FIsUse = true;
        p.FtpConfig.FHost = QStringLiteral("127.0.0.1");
        p.FtpConfig.FPort = 21;
        p.FtpConfig.FUser = user;
        p.FtpConfig.FPassword = QStringLiteral("stored-but-overridden");
        p.FtpConfig.FDirHtml = QStringLiteral("/");
    });

    const TRun run = RunProgram({project, QStringLiteral("-a"), QStringLiteral("-f"),
                                 QStringLiteral("--ftp-port=%1").arg(ftpServer.Port()), QStringLiteral("--ftp-pasv=1"),
                                 QStringLiteral("--ftp-password=") + password});

    EXPECT_EQ(run.ExitCode, 0) << run.Output.constData();
    const QStringList pages = QDir(root.path()).entryList({QStringLiteral("*.html")}, QDir::Files);
    ASSERT_FALSE(pages.isEmpty());
    EXPECT_GT(QFileInfo(QDir(root.path()).filePath(pages.first())).size(), 0);
    EXPECT_TRUE(QDir(TempDir()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        << QDir(TempDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).join(u' ').toStdString();
    EXPECT_FALSE(run.Output.contains(password.toUtf8()));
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
TEST_F(ProgramRunTest, UploadStopsAtAPageOnTheServerAndSaysWhich)
{
    // Five product reviews, one per page: review1.html to review5.html.
    const QByteArray productPath = "/item/1/213310_10000123/1.1/";
    server.SetPage(productPath, Page("product_review_p1.html"));
    server.SetPage("/item/1/213310_10000123/2.1/", Page("product_review_p2.html"));
    QTemporaryDir root;
    WriteBytes(root.filePath(QStringLiteral("review3.html")), "live page");
    const QMap<QString, QByteArray> before = FolderBytes(root.path());
    const QString user = QStringLiteral("shop");
    const QString password = QStringLiteral("pw-for-tests");
    TestSupport::TFtpServer ftpServer(root.path(), user, password);
    ASSERT_TRUE(ftpServer.Start()) << ftpServer.Error().toStdString();
    const QString project = SaveProject(productPath, [&](TProject &p) {
        p.ReviewType = TReviewType::Product;
        p.SetReviewCount(TReviewType::Product, 1);
        p.FtpConfig.FIsUse = true;
        p.FtpConfig.FHost = QStringLiteral("127.0.0.1");
        p.FtpConfig.FPort = ftpServer.Port();
        p.FtpConfig.FUser = user;
        p.FtpConfig.FPassword = password;
        p.FtpConfig.FDirHtml = QStringLiteral("/");
        p.FtpConfig.FPassive = true;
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
    EXPECT_EQ(FolderBytes(root.path()), before);
    EXPECT_TRUE(ftpServer.Commands().filter(QRegularExpression(QStringLiteral("^(STOR|APPE|DELE|RNFR)"))).isEmpty())
        << ftpServer.Commands().join(u'\n').toStdString();
    const QStringList lines = LogLines(log);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(ResultLine.match(lines[0]).hasMatch()) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Error ")));
    const QString reason = QStringLiteral("/review3.html はFTPサーバーに既に存在します。");
    const QStringList named = lines.filter(reason);
    ASSERT_EQ(named.size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(named[0].contains(QStringLiteral("--ftp-overwrite=0")));
    EXPECT_TRUE(run.Output.contains(reason.toUtf8())) << run.Output.constData();
    EXPECT_FALSE(run.Output.contains("question")) << run.Output.constData();
}

} // namespace
