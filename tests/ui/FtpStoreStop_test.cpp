// An upload that ends half-way through a page (the window closed, the data
// connection dropped, the time limit) leaves every page on the server whole,
// old or new.
// GCC 12 takes the queued std::optional<QString> of the scripted prompt's
// input boxes for uninitialised where it inlines them here; no box of this
// test asks for input.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include "TScriptedPrompt.h"
#pragma GCC diagnostic pop
#include "TWatchdog.h"
#include "support/ScriptedFtpServer.h"
#include "support/TestSupport.h"

#include "ui/UnitFormFtpDir.h"
#include "utility/ftp/FTP.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

using TestSupport::FileBytesOrMissing;
using TestSupport::WriteFileBytes;

using TKind = TScriptedPrompt::TKind;
using TestSupport::TScriptedFtpCues;
using TestSupport::TScriptedFtpServer;

const QByteArray OldA = "<p>old a</p>";
const QByteArray OldB = "<p>old b</p>";
const QByteArray NewA = QByteArray(2 * 1024, 'a');
// Far more than the slow server reads before the upload is stopped.
const QByteArray NewB = QByteArray(1024 * 1024, 'b');

// Sets the request time limit while it lives; the FTP window reads it when
// it is made.
class TScopedTimeLimit final
{
public:
    explicit TScopedTimeLimit(const QByteArray &seconds) { qputenv(Name, seconds); }
    ~TScopedTimeLimit() { qunsetenv(Name); }
    TScopedTimeLimit(const TScopedTimeLimit &) = delete;
    TScopedTimeLimit &operator=(const TScopedTimeLimit &) = delete;

private:
    static constexpr const char *Name = "VELLIQUA_REQUEST_TIME_LIMIT";
};

class FtpStoreStop : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Root.isValid() && Local.isValid());
        ASSERT_TRUE(QDir(Root.path()).mkpath(QStringLiteral("www")));
        WriteFileBytes(Www(QStringLiteral("a.html")), OldA);
        WriteFileBytes(Www(QStringLiteral("b.html")), OldB);
        WriteFileBytes(Local.filePath(QStringLiteral("a.html")), NewA);
        WriteFileBytes(Local.filePath(QStringLiteral("b.html")), NewB);
    }

    QString Www(const QString &name = {}) const { return Root.filePath(QStringLiteral("www/") + name); }

    // Uploads a.html, then b.html, with the window's worker; calls during
    // every 10 ms of the modal loop.
    bool Upload(TScriptedFtpServer &server, const std::function<void(TFormFtpDir &)> &during = {})
    {
        TWatchdog watchdog("the upload window");
        Ftp::TFtpConfig config(true, QStringLiteral("127.0.0.1"), User, Password, QStringLiteral("/www"), server.Port(),
                               false, GetParam());
        TFormFtpDir form(Prompt);
        form.SetConfig(&config);
        form.SetHtmlDirButtonVisible(false);
        for (const char *name : {"a.html", "b.html"})
            form.AddUploadFile(QStringLiteral("/www"), Local.filePath(QLatin1String(name)), QLatin1String(name));
        QTimer tick;
        if (during) {
            QObject::connect(&tick, &QTimer::timeout, &form, [&] { during(form); });
            tick.start(10);
        }
        form.exec();
        tick.stop();
        EXPECT_FALSE(form.isVisible());
        WindowLog = form.findChild<QPlainTextEdit *>(QStringLiteral("MemoLog"))->toPlainText();
        return form.UploadSucceeded();
    }

    // a.html went out whole before b.html began; b.html is the old page, and
    // no temporary file is left.
    void ExpectWholePages()
    {
        EXPECT_EQ(FileBytesOrMissing(Www(QStringLiteral("a.html"))), NewA);
        EXPECT_EQ(FileBytesOrMissing(Www(QStringLiteral("b.html"))), OldB);
        EXPECT_EQ(QDir(Www()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
                  QStringList({"a.html", "b.html"}));
    }

    const QString User = QStringLiteral("user");
    const QString Password = QStringLiteral("secret");
    QTemporaryDir Root;
    QTemporaryDir Local;
    TScriptedPrompt Prompt;
    QString WindowLog; // the window's log when its upload ended
};

// True once the server holds part of b.html under its temporary name.
bool StoringB(const QString &www)
{
    for (const QFileInfo &file : QDir(www).entryInfoList({QStringLiteral(".b.html.*")}, QDir::Files | QDir::Hidden)) {
        if (file.size() > 0)
            return true;
    }
    return false;
}

// By 閉じる or the close box (close), or by Escape (reject).
TEST_P(FtpStoreStop, ClosingTheWindowDuringAStoreLeavesTheOldPage)
{
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "close");
        WriteFileBytes(Www(QStringLiteral("a.html")), OldA);
        Prompt.Shown.clear();
        TScriptedFtpCues cues;
        cues.Store = "slow";
        TScriptedFtpServer server(Root.path(), User, Password, cues);
        ASSERT_TRUE(server.Start()) << server.Error().toStdString();
        bool closed = false;
        const bool succeeded = Upload(server, [&](TFormFtpDir &form) {
            if (!closed && StoringB(Www())) {
                closed = true;
                escape ? form.reject() : static_cast<void>(form.close());
            }
        });
        EXPECT_TRUE(closed);
        EXPECT_FALSE(succeeded);
        EXPECT_TRUE(Prompt.Shown.empty()) << Prompt.Texts(TKind::Warning).join(u'\n').toStdString();
        ExpectWholePages();
    }
}

TEST_P(FtpStoreStop, ADroppedDataConnectionLeavesTheOldPageAndSaysWhich)
{
    TScriptedFtpCues cues;
    cues.Store = "drop:65536";
    TScriptedFtpServer server(Root.path(), User, Password, cues);
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    EXPECT_FALSE(Upload(server));
    const QStringList warnings = Prompt.Texts(TKind::Warning);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("ファイルのアップロードでエラーが発生しました。\n")))
        << warnings[0].toStdString();
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("/www/b.html"))) << warnings[0].toStdString();
    ExpectWholePages();
}

TEST_P(FtpStoreStop, AStorePastTheTimeLimitLeavesTheOldPageAndNamesTheLimit)
{
    TScriptedFtpCues cues;
    cues.Store = "slow";
    TScriptedFtpServer server(Root.path(), User, Password, cues);
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    const TScopedTimeLimit limit("2");
    EXPECT_FALSE(Upload(server));
    const QString failure = QStringLiteral(
        "ファイルのアップロードでエラーが発生しました。\n"
        "ファイル /www/b.html の送信が制限時間（2 秒）内に終わらなかったため、中止しました。\n"
        "アップロードする 2 件のファイルのうち 1 件を送信し、/www/b.html 以降の 1 件は送信していません。");
    EXPECT_EQ(Prompt.Texts(TKind::Warning), QStringList{failure});
    // The window's log keeps the reason, not only the count.
    EXPECT_TRUE(WindowLog.endsWith(failure + u'\n') || WindowLog.endsWith(failure)) << WindowLog.toStdString();
    ExpectWholePages();
}

INSTANTIATE_TEST_SUITE_P(PassiveAndActive, FtpStoreStop, ::testing::Values(true, false),
                         [](const auto &info) { return info.param ? "Passive" : "Active"; });

} // namespace
