/*
 * Tests the FTP settings frame and dialog on their own. Values are written to the frame and read
 * back, the use box must switch the other controls on and off, and validation order is checked. OK
 * must store the frame's values in the project only when they pass. The browse fixture starts a
 * local FTP server and presses the frame's connect button. It drives the modal folder window that
 * opens from a zero-delay timer, then checks which folder reaches the edit and the project.
 */
#include "TScriptedPrompt.h"
#include "TWatchdog.h"
#include "support/FtpServer.h"

#include "engine/TProject.h"
#include "support/TestSupport.h"
#include "ui/UnitFormConfigFtp.h"
#include "ui/UnitFormFtpDir.h"
#include "ui/UnitFrameConfigFtp.h"
#include "utility/ftp/FTP.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

using TKind = TScriptedPrompt::TKind;

// Exact warning texts the frame must show, compared whole so that a changed word fails.
const QString HostWarning = QStringLiteral("「FTPの設定」の「ホスト名(アドレス)」が入力されていません。");
const QString PortWarning = QStringLiteral("「FTPの設定」の「ポート」は0以上65535以下の数値を入力してください。");

// Sample settings with a password that holds a blank and a port other than 21, so a round trip
// that trims or defaults either one shows up.
Ftp::TFtpConfig Sample()
{
    return Ftp::TFtpConfig(true, "ftp.example.jp", "shop", "pa ss", "/public/review", 2121, false, true);
}

TEST(FrameConfigFtp, ShowsAndReadsBackEveryField)
{
    TScriptedPrompt prompt;
    TFrameConfigFtp frame(prompt);
    frame.SetConfig(Sample());
    EXPECT_EQ(frame.EditFtpPort->text(), "2121");
    EXPECT_EQ(frame.EditFtpPassword->echoMode(), QLineEdit::Password);
    Ftp::TFtpConfig back;
    frame.GetConfig(back);
    // TFtpConfig is compared whole, so every field must survive SetConfig then GetConfig.
    EXPECT_EQ(back, Sample());

    // Texts are taken as typed; a port that is not a number reads as 0.
    frame.EditFtpHost->setText("  host  ");
    // An empty port text reads back as 0, not as the previous 2121.
    frame.EditFtpPort->setText("");
    frame.GetConfig(back);
    EXPECT_EQ(back.FHost, "  host  ");
    EXPECT_EQ(back.FPort, 0);
}

TEST(FrameConfigFtp, EveryControlButTheUseBoxFollowsTheUseBox)
{
    TScriptedPrompt prompt;
    TFrameConfigFtp frame(prompt);
    const QList<QWidget *> controls = {
        frame.EditFtpHost,    frame.EditFtpPort,   frame.EditFtpUser,        frame.EditFtpPassword,
        frame.EditFtpDirHtml, frame.BtnFtpConnect, frame.CheckBoxFtpPassive, frame.CheckBoxFtpUploadOverrite};
    // Off, on, off covers both directions of the switch after SetConfig, not just the first state.
    for (bool use : {false, true, false}) {
        Ftp::TFtpConfig config = Sample();
        config.FIsUse = use;
        frame.SetConfig(config);
        // The use box itself must stay enabled or the user could never turn FTP back on.
        EXPECT_TRUE(frame.CheckBoxFtpUse->isEnabled());
        for (QWidget *control : controls)
            EXPECT_EQ(control->isEnabled(), use) << control->objectName().toStdString();
    }
    // After the last SetConfig(false) the box is unchecked, so this click turns it on and must
    // enable the controls again.
    frame.CheckBoxFtpUse->click();
    EXPECT_TRUE(frame.EditFtpHost->isEnabled());
}

TEST(FrameConfigFtp, ValidateChecksHostThenPort)
{
    struct Case
    {
        QString host;
        QString port;
        QString warning; // empty: valid
    };
    // The host is checked first: with an empty host even port 99999 warns only about the host.
    // Blanks count as a host, and 0 and 65535 bound the valid ports.
    const Case cases[] = {
        {"h", "21", ""},
        {"h", "0", ""},
        {"h", "65535", ""},
        {"   ", "21", ""},
        {"h", "65536", PortWarning},
        {"h", "", PortWarning},
        {"h", "-1", PortWarning},
        {"h", "2a", PortWarning},
        {"", "21", HostWarning},
        {"", "99999", HostWarning},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.host + "|" + c.port).toStdString());
        // A fresh prompt and frame per case, so warnings from one case cannot be counted in the
        // next.
        TScriptedPrompt prompt;
        TFrameConfigFtp frame(prompt);
        frame.EditFtpHost->setText(c.host);
        frame.EditFtpPort->setText(c.port);
        EXPECT_EQ(frame.Validate(), c.warning.isEmpty());
        EXPECT_EQ(prompt.Texts(TKind::Warning), c.warning.isEmpty() ? QStringList() : QStringList{c.warning});
    }
}

TEST(FormConfigFtp, OkStoresEverythingWhenUnusedAndNothingWhenInvalid)
{
    TScriptedPrompt prompt;
    {
        TProject project;
        project.FtpConfig = Sample();
        TFormConfigFtp form(prompt);
        form.SetProject(&project);
        // With FTP off, OK stores the fields without validating them: the empty host and port
        // 99999 are kept as typed.
        form.Frame->CheckBoxFtpUse->click(); // off
        form.Frame->EditFtpHost->clear();
        form.Frame->EditFtpPort->setText("99999");
        form.BtnOk->click();
        EXPECT_EQ(form.result(), QDialog::Accepted);
        EXPECT_TRUE(prompt.Shown.empty());
        EXPECT_FALSE(project.FtpConfig.FIsUse);
        EXPECT_EQ(project.FtpConfig.FHost, "");
        // 99999 is out of the frame's own range, stored here only because validation was skipped.
        EXPECT_EQ(project.FtpConfig.FPort, 99999);
        EXPECT_EQ(project.FtpConfig.FDirHtml, "/public/review");
    }
    {
        TProject project;
        project.FtpConfig = Sample();
        TFormConfigFtp form(prompt);
        form.SetProject(&project);
        form.Frame->EditFtpUser->setText("changed");
        form.Frame->EditFtpPort->setText("65536");
        // Shown first, so that isVisible after the refused OK proves the dialog stayed open.
        form.show();
        form.BtnOk->click();
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(prompt.Texts(TKind::Warning), QStringList{PortWarning});
        // The changed user name must not reach the project when the port is refused.
        EXPECT_EQ(project.FtpConfig, Sample());
        // BitBtn3 is the dialog's cancel: the result is Rejected and the project still holds the
        // sample.
        form.BitBtn3->click();
        EXPECT_EQ(form.result(), QDialog::Rejected);
        EXPECT_EQ(project.FtpConfig, Sample());
    }
}

class ConfigFtpBrowse : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The temporary root gets www/review so that the window has folders to enter.
        ASSERT_TRUE(Root.isValid());
        ASSERT_TRUE(QDir(Root.path()).mkpath("www/review"));
        Server = std::make_unique<TestSupport::TFtpServer>(Root.path(), "user", "secret");
        ASSERT_TRUE(Server->Start()) << Server->Error().toStdString();
        // Points the project at the local server, with "/old" as the folder so that a changed
        // folder can be seen.
        Project.FtpConfig = Ftp::TFtpConfig(true, "127.0.0.1", "user", "secret", "/old", Server->Port(), true, true);
    }

    // Presses the connect button and runs steps in the FTP window it opens.
    void Browse(TFormConfigFtp &form, const std::function<void(TFormFtpDir &)> &steps)
    {
        TWatchdog watchdog("browsing from the settings");
        bool ran = false;
        // The connect click runs the folder window modally and does not return until it closes. A
        // zero-delay timer fires inside that modal loop, finds the window as the active modal
        // widget, runs the steps and closes it.
        QTimer::singleShot(0, [&] {
            auto *window = qobject_cast<TFormFtpDir *>(QApplication::activeModalWidget());
            ASSERT_NE(window, nullptr);
            ran = true;
            // An ASSERT inside the lambda ends only the lambda, which is why ran is checked
            // afterwards.
            ASSERT_TRUE(QTest::qWaitFor([&] { return window->IsConnected() && !window->IsBusy(); }, 60000));
            steps(*window);
            // Closing ends the modal loop, so the click below returns.
            window->close();
        });
        form.Frame->BtnFtpConnect->click();
        // False here means the timer found no modal folder window, or never fired at all.
        EXPECT_TRUE(ran);
    }

    // Double-clicks the folder's row in the window's list.
    static void Enter(TFormFtpDir &window, const QString &name)
    {
        auto *list = window.findChild<QTreeWidget *>(QStringLiteral("ListView1"));
        ASSERT_NE(list, nullptr);
        // Rows are matched on the text of their first column. The first match is entered and the
        // method returns; if no row matches, the test fails.
        for (int row = 0; row < list->topLevelItemCount(); ++row)
            if (list->topLevelItem(row)->text(0) == name) {
                // A double-click event alone finds no press before it.
                const QPoint at = list->visualItemRect(list->topLevelItem(row)).center();
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
                // Entering a folder lists it anew; the next step waits until the window is idle
                // again.
                ASSERT_TRUE(QTest::qWaitFor([&] { return !window.IsBusy(); }, 60000));
                return;
            }
        FAIL() << "no entry " << name.toStdString();
    }

    QTemporaryDir Root;
    std::unique_ptr<TestSupport::TFtpServer> Server;
    TProject Project;
    TScriptedPrompt Prompt;
};

TEST_F(ConfigFtpBrowse, TheChosenFolderFillsTheEditButReachesTheProjectOnlyOnOk)
{
    // Cancel first, then OK, each with a fresh form, so the folder is reset to "/old" before every
    // round.
    for (bool ok : {false, true}) {
        Project.FtpConfig.FDirHtml = "/old";
        // Answers are reset every round because the prompt outlives each form.
        Prompt.Answers = {IPrompt::TAnswer::Yes};
        TFormConfigFtp form(Prompt);
        form.SetProject(&Project);
        Browse(form, [](TFormFtpDir &window) {
            Enter(window, "www");
            Enter(window, "review");
            // ActionDirHtml takes the folder the window now shows; the wait lets that work finish
            // before the window closes.
            window.findChild<QAction *>(QStringLiteral("ActionDirHtml"))->trigger();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !window.IsBusy(); }, 60000));
        });
        // In both rounds the edit shows the chosen folder before OK or Cancel is pressed.
        EXPECT_EQ(form.Frame->EditFtpDirHtml->text(), "/www/review");
        if (ok)
            form.BtnOk->click();
        else
            form.BitBtn3->click();
        // Only OK copies the edit to the project; Cancel leaves "/old".
        EXPECT_EQ(Project.FtpConfig.FDirHtml, ok ? "/www/review" : "/old");
    }
    EXPECT_TRUE(Prompt.Texts(TKind::Warning).isEmpty());
}

TEST_F(ConfigFtpBrowse, ClosingWithoutChoosingKeepsTheEditAndInvalidSettingsOpenNothing)
{
    TFormConfigFtp form(Prompt);
    form.SetProject(&Project);
    // A typed folder must survive a browse that ends without ActionDirHtml.
    form.Frame->EditFtpDirHtml->setText("/typed");
    Browse(form, [](TFormFtpDir &window) { Enter(window, "www"); });
    EXPECT_EQ(form.Frame->EditFtpDirHtml->text(), "/typed");

    form.Frame->EditFtpHost->clear();
    // With an empty host the connect button only warns, so no modal window opens and no timer is
    // needed.
    form.Frame->BtnFtpConnect->click(); // warns, opens no window
    EXPECT_EQ(Prompt.Texts(TKind::Warning), QStringList{HostWarning});
}

} // namespace
