// Every dialog as a user meets it from the keyboard and reads it on a Linux
// desktop: Enter, the help buttons, and the words on the controls.
#include "TScriptedPrompt.h"
#include "engine/TProxyServerConfig.h"
#include "engine/TReviewHtml.h"
#include "support/TestSupport.h"
#include "ui/HelpMenu.h"
#include "ui/UnitFormAboutBox.h"
#include "ui/UnitFormConfigFtp.h"
#include "ui/UnitFormConfigProxyServer.h"
#include "ui/UnitFormConfigReviewCount.h"
#include "ui/UnitFormConfigReviewHtml.h"
#include "ui/UnitFormExportSelectedReview.h"
#include "ui/UnitFormFtpDir.h"
#include "ui/UnitFormMain.h"
#include "ui/UnitFormMakeAutoExecBatchFile.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using TMake = std::function<std::unique_ptr<QDialog>(IPrompt &)>;

// Proxy settings in use with an address and port 8080, so that the case table expects OK to accept
// this dialog.
std::unique_ptr<QDialog> MakeProxy(IPrompt &prompt)
{
    const TProxyServerConfig config(true, QStringLiteral("proxy.example"), 8080, false);
    return std::make_unique<TFormConfigProxyServer>(nullptr, &config, prompt);
}

std::unique_ptr<QDialog> MakeBatch(IPrompt &prompt)
{
    return std::make_unique<TFormMakeAutoExecBatchFile>(nullptr, prompt);
}

std::unique_ptr<QDialog> MakeFtp(IPrompt &prompt)
{
    return std::make_unique<TFormConfigFtp>(prompt);
}

std::unique_ptr<QDialog> MakeCount(IPrompt &)
{
    // 15 as the count and the shop type; this dialog takes no prompt.
    return std::make_unique<TFormConfigReviewCount>(nullptr, 15, TReviewType::Shop);
}

std::unique_ptr<QDialog> MakeTemplates(IPrompt &prompt)
{
    // One key with a template, so that the key list has a row that can take the focus.
    TReviewHtml html;
    html.Keys = {QStringLiteral(u"全体")};
    html.Templates[QStringLiteral(u"全体")] = QStringLiteral("<#REPEAT>");
    return std::make_unique<TFormConfigReviewHtml>(nullptr, 15, html, TReviewType::Shop, prompt);
}

std::unique_ptr<QDialog> MakeExport(IPrompt &prompt)
{
    return std::make_unique<TFormExportSelectedReview>(nullptr, 15, prompt);
}

std::unique_ptr<QDialog> MakeAbout(IPrompt &)
{
    return std::make_unique<TFormAboutBox>(nullptr);
}

std::unique_ptr<QDialog> MakeFtpDir(IPrompt &prompt)
{
    return std::make_unique<TFormFtpDir>(prompt);
}

// Records what would be handed to the browser for the help pages.
class DialogKeysTest : public ::testing::Test
{
protected:
    // Help pages go to a file in the temporary folder. The opener records each URL and returns
    // OpenerWorks, which a test sets to false to act as a desktop with no browser.
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Help::SetHelpFile(Dir.filePath(QStringLiteral("index.html")));
        Help::SetOpener([this](const QUrl &url) {
            HelpOpened << url;
            return OpenerWorks;
        });
    }

    // Both hooks are cleared so that no later test calls a lambda that captures this finished
    // fixture.
    void TearDown() override
    {
        Help::SetOpener({});
        Help::SetHelpFile({});
    }

    QTemporaryDir Dir;
    TScriptedPrompt Prompt;
    QList<QUrl> HelpOpened;
    bool OpenerWorks = true;
};

// Enter in a field does what the dialog's default button does, and never
// opens the help: OK where the dialog has one, nothing where it has none.
TEST_F(DialogKeysTest, EnterInAFieldNeverOpensHelp)
{
    struct Case
    {
        const char *name;
        TMake make;
        const char *field;
        bool accepted;
    };
    // Each case names the field that gets Enter and whether the dialog must then be accepted. The
    // batch-file and export dialogs have no default OK, so they stay open.
    const Case cases[] = {
        {"proxy", MakeProxy, "EditAddress", true},
        {"batch file: project", MakeBatch, "EditProjectFile", false},
        {"batch file: CSV", MakeBatch, "EditCsvFileName", false},
        {"batch file: HTML", MakeBatch, "EditHtmlFileName", false},
        {"batch file: check box", MakeBatch, "CheckBoxFtp", false},
        {"FTP settings", MakeFtp, "CheckBoxFtpUse", true},
        {"page size", MakeCount, "EditCount", true},
        {"templates", MakeTemplates, "ListViewKey", true},
        {"export", MakeExport, "ListViewReviews", false},
        {"about box", MakeAbout, "OKButton", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's prompt and help record are shared by all cases, so they are cleared for
        // each one.
        Prompt.Shown.clear();
        HelpOpened.clear();
        const std::unique_ptr<QDialog> dialog = c.make(Prompt);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        // Shown, exposed and active, so that the key goes to the focused field as it would on
        // screen.
        dialog->activateWindow();
        auto *field = dialog->findChild<QWidget *>(QLatin1String(c.field));
        ASSERT_NE(field, nullptr);
        // A disabled field cannot take the focus, so the key would land elsewhere and prove
        // nothing.
        ASSERT_TRUE(field->isEnabled());
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_TRUE(HelpOpened.isEmpty());
        // The message after << is built only when the check fails, so front() is read only when
        // Shown has an entry.
        EXPECT_TRUE(Prompt.Shown.empty()) << Prompt.Shown.front().Text.toStdString();
        // An accepted dialog hides itself; one without a default button must still be visible.
        EXPECT_EQ(dialog->isVisible(), !c.accepted);
        if (c.accepted) {
            EXPECT_EQ(dialog->result(), QDialog::Accepted);
        }
    }
}

// Without a browser the help buttons say which file holds the help.
TEST_F(DialogKeysTest, HelpButtonsWarnWithTheFileWhenNoBrowserStarts)
{
    struct Case
    {
        const char *name;
        TMake make;
        const char *button;
        const char *topic;
    };
    const Case cases[] = {
        {"batch file", MakeBatch, "BitBtn3", "context6"},
        {"FTP settings", MakeFtp, "BitBtn1", "context5"},
    };
    // The opener reports failure, so the buttons must fall back to a warning.
    OpenerWorks = false;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Prompt.Shown.clear();
        HelpOpened.clear();
        const std::unique_ptr<QDialog> dialog = c.make(Prompt);
        auto *button = dialog->findChild<QAbstractButton *>(QLatin1String(c.button));
        ASSERT_NE(button, nullptr);
        button->click();
        // The opener is still asked once; the URL fragment names the dialog's help topic.
        ASSERT_EQ(HelpOpened.size(), 1);
        EXPECT_EQ(HelpOpened[0].fragment(), QLatin1String(c.topic));
        const QStringList warnings = Prompt.Texts(TScriptedPrompt::TKind::Warning);
        ASSERT_EQ(warnings.size(), 1);
        // The warning's last line is the help file's full path.
        EXPECT_TRUE(warnings[0].endsWith(QLatin1Char('\n') + Dir.filePath(QStringLiteral("index.html"))))
            << warnings[0].toStdString();
    }
}

// Gathers every text a user can read in a window: its title, each child's tooltip and status tip,
// button and label texts, edit placeholders, and the texts of its actions.
QStringList Texts(const QWidget &window)
{
    QStringList texts{window.windowTitle()};
    for (const QWidget *w : window.findChildren<QWidget *>()) {
        texts << w->toolTip() << w->statusTip();
        if (const auto *button = qobject_cast<const QAbstractButton *>(w))
            texts << button->text();
        if (const auto *label = qobject_cast<const QLabel *>(w))
            texts << label->text();
        if (const auto *edit = qobject_cast<const QLineEdit *>(w))
            texts << edit->placeholderText();
    }
    for (const QAction *action : window.findChildren<QAction *>())
        texts << action->text() << action->toolTip() << action->statusTip();
    // Empty strings are dropped so that only texts that exist are checked and counted.
    texts.removeAll(QString());
    return texts;
}

// The controls speak of this desktop, and spell the one word one way.
TEST_F(DialogKeysTest, NoWordsOfAnotherSystem)
{
    // The lookahead accepts "フォルダー" but catches a bare "フォルダ". The \b after ".BAT" leaves a longer
    // word such as ".BATCH" alone.
    const QRegularExpression foreign(QStringLiteral("Internet Explorer|\\.BAT\\b|フォルダ(?!ー)"));
    struct Case
    {
        const char *name;
        TMake make;
    };
    const Case cases[] = {
        {"proxy", MakeProxy},         {"batch file", MakeBatch}, {"FTP settings", MakeFtp}, {"page size", MakeCount},
        {"templates", MakeTemplates}, {"export", MakeExport},    {"about box", MakeAbout},  {"FTP folders", MakeFtpDir},
    };
    // Counts the texts found, so that a Texts that finds nothing cannot pass.
    int seen = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QDialog> dialog = c.make(Prompt);
        for (const QString &text : Texts(*dialog)) {
            ++seen;
            EXPECT_FALSE(text.contains(foreign)) << text.toStdString();
        }
    }
    // The main window takes its prompt as a shared pointer; its texts are checked but not counted
    // in seen.
    TFormMain form(std::make_shared<TScriptedPrompt>());
    for (const QString &text : Texts(form))
        EXPECT_FALSE(text.contains(foreign)) << text.toStdString();
    EXPECT_GT(seen, 50);

    const TProxyServerConfig defaults;
    const TFormConfigProxyServer proxy(nullptr, &defaults, Prompt);
    // The label of the box that takes the system's proxy settings, compared whole.
    EXPECT_EQ(proxy.CheckBoxUseIe->text(), QStringLiteral("システムのプロキシ設定を使用する"));
}

} // namespace
