// Unattended runs that upload their pages to a real FTP server.
#include "TProgramRun.h"
#include "support/FtpServer.h"

#include <QDir>
#include <QFileInfo>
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

// Nobody can answer the overwrite question in an unattended run: the upload
// stops, and the log and the output say which file and what decides.
TEST_F(ProgramRunTest, UploadStopsAtAPageOnTheServerAndSaysWhich)
{
    QTemporaryDir root;
    WriteBytes(root.filePath(QStringLiteral("review1.html")), "live page");
    const QString user = QStringLiteral("shop");
    const QString password = QStringLiteral("pw-for-tests");
    TestSupport::TFtpServer ftpServer(root.path(), user, password);
    ASSERT_TRUE(ftpServer.Start()) << ftpServer.Error().toStdString();
    const QString project = SaveProject(ShopPath, [&](TProject &p) {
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

    const TRun run = RunProgram({project, QStringLiteral("-a"), QStringLiteral("-f"), QStringLiteral("--log=") + log});

    EXPECT_EQ(run.ExitCode, 1) << run.Output.constData();
    EXPECT_EQ(TestSupport::ReadFileBytes(root.filePath(QStringLiteral("review1.html"))), QByteArray("live page"));
    const QStringList lines = LogLines(log);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Error ")));
    const QString reason = QStringLiteral("/review1.html はFTPサーバーに既に存在します。");
    const QStringList named = lines.filter(reason);
    ASSERT_EQ(named.size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(named[0].contains(QStringLiteral("--ftp-overwrite=0")));
    EXPECT_TRUE(run.Output.contains(reason.toUtf8())) << run.Output.constData();
    EXPECT_FALSE(run.Output.contains("question")) << run.Output.constData();
}

} // namespace
