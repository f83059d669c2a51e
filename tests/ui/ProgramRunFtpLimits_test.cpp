// Unattended runs against an FTP server that trickles: the run ends by itself
// at the request time limit and says which step it gave up.
#include "TProgramRun.h"
#include "support/ScriptedFtpServer.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using TestSupport::TScriptedFtpCues;

// Adds a temporary server root to the program-run fixture; each case serves files from it and then
// checks it for HTML pages.
class ProgramFtpLimitTest : public ProgramRunTest
{
protected:
    void SetUp() override
    {
        ProgramRunTest::SetUp();
        // The server root must exist before any case starts.
        ASSERT_TRUE(Root.isValid());
    }

    // Saves the shop project set to upload over FTP in passive mode to the given local port, using
    // the fixture's login and the root folder.
    QString SaveUploadProject(int port)
    {
        return SaveProject(ShopPath, [&](TProject &p) {
            Ftp::TFtpConfig &ftp = p.FtpConfig;
            ftp.FIsUse = true;
            ftp.FHost = QStringLiteral("127.0.0.1");
            ftp.FPort = port;
            ftp.FUser = User;
            ftp.FPassword = Password;
            ftp.FDirHtml = QStringLiteral("/");
            ftp.FPassive = true;
            ftp.FIsOverride = false;
        });
    }

    const QString User = QStringLiteral("shop");
    const QString Password = QStringLiteral("pw-for-tests");
    QTemporaryDir Root;
};

TEST_F(ProgramFtpLimitTest, AnUploadToATricklingServerEndsAtTheTimeLimitWithItsError)
{
    struct Case
    {
        const char *name;
        TScriptedFtpCues cues;
        QString step; // how the warning names the step
    };
    // Builds a cue set by applying one setter to a default TScriptedFtpCues, which keeps each case
    // to a single expression.
    const auto cue = [](auto set) {
        TScriptedFtpCues cues;
        set(cues);
        return cues;
    };
    const Case cases[] = {
        {"trickled listing", cue([](TScriptedFtpCues &c) { c.List = "trickle"; }),
         QStringLiteral("フォルダー / の一覧の取得")},
        {"trickled reply to PASS", cue([](TScriptedFtpCues &c) { c.TrickleReplyTo = "PASS"; }),
         QStringLiteral("FTPサーバーへの接続とログイン")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TScriptedFtpServer server(Root.path(), User, Password, c.cues);
        ASSERT_TRUE(server.Start()) << server.Error().toStdString();
        const QString project = SaveUploadProject(server.Port());
        const QString log = Path(QStringLiteral("result.log"));
        // Removed so that the log read afterwards holds only this run's lines.
        QFile::remove(log);

        const auto started = std::chrono::steady_clock::now();
        // Runs the program with -a, -f and a result log; the environment sets the request time
        // limit to 4 seconds.
        const TRun run =
            RunProgram({project, QStringLiteral("-a"), QStringLiteral("-f"), QStringLiteral("--log=") + log},
                       {{QStringLiteral("VELLIQUA_REQUEST_TIME_LIMIT"), QStringLiteral("4")}});

        // Well below the watchdog's bound: the limit ended the run, not a
        // kill.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(90));
        EXPECT_NE(run.ExitCode, 0) << run.Output.constData();
        const QStringList lines = LogLines(log);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(ResultLine.match(lines[0]).hasMatch()) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Error "))) << lines[0].toStdString();
        // The reason joins the step named by the case with a fixed ending that states the 4 second
        // limit.
        const QString reason = c.step + QStringLiteral("が制限時間（4 秒）内に終わらなかったため、中止しました。");
        EXPECT_EQ(lines.filter(reason).size(), 1) << lines.join(u'\n').toStdString();
        // No page reached the server root, so the upload never finished.
        EXPECT_TRUE(QDir(Root.path()).entryList({QStringLiteral("*.html")}, QDir::Files).isEmpty());
    }
}

} // namespace
