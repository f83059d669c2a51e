/*
 * Drives the settings dialogs through their widgets, with a scripted prompt in place of message
 * boxes and file choosers. It covers the proxy settings, the batch-file maker, the HTML template
 * editor with its page-size dialog, and the main window's commands that open them. Each test sets
 * fields and clicks buttons as a user would. It then checks what the prompt was asked to show,
 * which dialog result came back, what was written to disk and what reached the project. Dialogs
 * opened modally from the main window are answered by TModalAnswer callbacks. Some tests show
 * their dialog and wait for exposure, so that layout, focus and pointer hints work as on screen.
 */
#include "TMainWindowTest.h"
#include "TModalAnswer.h"
#include "TScriptedPrompt.h"
#include "engine/TProject.h"
#include "engine/TProxyServerConfig.h"
#include "engine/TReviewHtml.h"
#include "platform/TIniFile.h"
#include "support/TestSupport.h"
#include "ui/HelpMenu.h"
#include "ui/UnitFormConfigFtp.h"
#include "ui/UnitFormConfigProxyServer.h"
#include "ui/UnitFormConfigReviewCount.h"
#include "ui/UnitFormConfigReviewHtml.h"
#include "ui/UnitFormMain.h"
#include "ui/UnitFormMakeAutoExecBatchFile.h"
#include "ui/UnitFrameConfigFtp.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using TAnswer = IPrompt::TAnswer;
using TKind = TScriptedPrompt::TKind;

// ---- proxy settings ----

TEST(ProxyDialog, DefaultSettingsShowDisabledInputsAndComeBackUnchanged)
{
    TScriptedPrompt prompt;
    const TProxyServerConfig defaults;
    TFormConfigProxyServer dialog(nullptr, &defaults, prompt);
    // With use off, the system box and both inputs are disabled; the port still shows 80.
    EXPECT_FALSE(dialog.CheckBoxUse->isChecked());
    EXPECT_FALSE(dialog.CheckBoxUseIe->isEnabled());
    EXPECT_FALSE(dialog.EditAddress->isEnabled());
    EXPECT_FALSE(dialog.EditPort->isEnabled());
    EXPECT_EQ(dialog.EditPort->text(), QStringLiteral("80"));

    // OK on untouched defaults accepts without any prompt and returns the same settings.
    dialog.BtnOk->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(prompt.Shown.empty());
    EXPECT_EQ(*dialog.GetConfig(), defaults);
}

TEST(ProxyDialog, OkChecksTheInputInOrder)
{
    // The question asked before the system settings are accepted, compared whole.
    const QString question = QStringLiteral(
        "【制限事項】\nシステムのプロキシ設定で自動構成スクリプトのアドレスを「file://～」と指定していると、\n"
        "プロキシサーバーの情報を使用することができません。\nよろしいですか？");
    const QString noAddress = QStringLiteral("アドレスが入力されていません。");
    const QString noPort = QStringLiteral("ポートは数値を入力してください。");
    struct Case
    {
        const char *name;
        bool useIe;
        QString address;
        QString port;
        std::vector<TAnswer> answers;
        bool accepted;
        TKind shownKind;
        QString shownText;
    };
    // Checks run in order: address, then port. "99999" is a number and is accepted, because OK
    // checks only that the port is numeric. In the system-settings cases the empty address and
    // port raise nothing; only the question is asked, and OK holds only on Yes.
    const Case cases[] = {
        {"empty address", false, {}, QStringLiteral("8080"), {}, false, TKind::Warning, noAddress},
        {"empty port", false, QStringLiteral("proxy.local"), {}, {}, false, TKind::Warning, noPort},
        {"port with a letter",
         false,
         QStringLiteral("proxy.local"),
         QStringLiteral("80a"),
         {},
         false,
         TKind::Warning,
         noPort},
        {"port beyond range", false, QStringLiteral("proxy.local"), QStringLiteral("99999"), {}, true, TKind::Info, {}},
        {"system settings, No", true, {}, {}, {TAnswer::No}, false, TKind::Question, question},
        {"system settings, Cancel", true, {}, {}, {TAnswer::Cancel}, false, TKind::Question, question},
        {"system settings, Yes", true, {}, {}, {TAnswer::Yes}, true, TKind::Question, question},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TScriptedPrompt prompt;
        // Only the question cases queue answers; the warning cases never ask.
        prompt.Answers.assign(c.answers.begin(), c.answers.end());
        const TProxyServerConfig start;
        TFormConfigProxyServer dialog(nullptr, &start, prompt);
        // Use starts off in the default settings, so this click turns it on and enables the
        // inputs.
        dialog.CheckBoxUse->click();
        if (c.useIe)
            dialog.CheckBoxUseIe->click();
        // A pasted text passes the digits-only filter, so set the text directly.
        dialog.EditAddress->setText(c.address);
        dialog.EditPort->setText(c.port);
        dialog.BtnOk->click();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        // Where no text is expected the prompt must show nothing at all, so shownKind is ignored
        // there.
        if (c.shownText.isEmpty()) {
            EXPECT_TRUE(prompt.Shown.empty());
        } else {
            // Exactly one message per case: the first failed check stops OK.
            ASSERT_EQ(prompt.Shown.size(), 1u);
            EXPECT_EQ(prompt.Shown[0].Kind, c.shownKind);
            EXPECT_EQ(prompt.Shown[0].Text, c.shownText);
        }
    }
}

TEST(ProxyDialog, ResultKeepsWhatTheBoxesSay)
{
    struct Case
    {
        const char *name;
        bool use, useIe, uncheckUseAfter;
        TProxyServerConfig expected;
    };
    // Expected settings are use, address, port and system flag. In the third case use is turned
    // off again: the address and port fall back to empty and 80, but the system flag stays set.
    const Case cases[] = {
        {"own proxy", true, false, false, {true, QStringLiteral("proxy.local"), 99999, false}},
        // The address and port typed earlier stay with the system flag.
        {"system settings", true, true, false, {true, QStringLiteral("proxy.local"), 99999, true}},
        // A disabled but checked system box still stores its flag.
        {"unused after system settings", true, true, true, {false, QString(), 80, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TScriptedPrompt prompt;
        const TProxyServerConfig start;
        TFormConfigProxyServer dialog(nullptr, &start, prompt);
        if (c.use)
            dialog.CheckBoxUse->click();
        dialog.EditAddress->setText(QStringLiteral("proxy.local"));
        dialog.EditPort->setText(QStringLiteral("99999"));
        if (c.useIe)
            dialog.CheckBoxUseIe->click();
        // Unchecking use disables the system box without clearing its check, which is why its flag
        // is still stored.
        if (c.uncheckUseAfter) {
            dialog.CheckBoxUse->click();
            EXPECT_FALSE(dialog.CheckBoxUseIe->isEnabled());
            EXPECT_TRUE(dialog.CheckBoxUseIe->isChecked());
        }
        EXPECT_EQ(*dialog.GetConfig(), c.expected);
    }
}

// Starts with use on and the system flag set, so the system box is enabled and the address is not.
TEST(ProxyDialog, EnabledStatesFollowTheBoxes)
{
    TScriptedPrompt prompt;
    const TProxyServerConfig start(true, QStringLiteral("p"), 3128, true);
    TFormConfigProxyServer dialog(nullptr, &start, prompt);
    EXPECT_TRUE(dialog.CheckBoxUseIe->isEnabled());
    EXPECT_FALSE(dialog.EditAddress->isEnabled());
    // Clearing the system box enables the address and port, and the port shows the 3128 it was
    // given.
    dialog.CheckBoxUseIe->click();
    EXPECT_TRUE(dialog.EditAddress->isEnabled());
    EXPECT_TRUE(dialog.EditPort->isEnabled());
    EXPECT_EQ(dialog.EditPort->text(), QStringLiteral("3128"));
}

// ---- batch file ----

// A label's text is cut when the label reaches out of its window, when the
// text is wider than the label and does not wrap, or when it wraps onto more
// lines than the label is high.
bool ShowsWhole(const QLabel &label)
{
    // The label's rectangle, mapped into window coordinates, must lie inside the window.
    const QWidget *window = label.window();
    if (!window->rect().contains(QRect(label.mapTo(window, QPoint()), label.size())))
        return false;
    if (!label.wordWrap())
        return label.contentsRect().width() >= label.fontMetrics().horizontalAdvance(label.text());
    // With wrapping, the label must be at least as high as its text needs at its current width.
    return label.height() >= label.heightForWidth(label.width());
}

class BatchDialogTest : public ::testing::Test
{
protected:
    // Shown and exposed so that focus, geometry and mouse hints work; every test in the fixture
    // uses this one dialog.
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Dialog = std::make_unique<TFormMakeAutoExecBatchFile>(nullptr, Prompt);
        Dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Dialog.get()));
    }

    QString Path(const char *name) const { return Dir.filePath(QLatin1String(name)); }

    // Scripts are read as UTF-8, so paths with non-ASCII names compare as text.
    QString ReadScript(const QString &path) const { return QString::fromUtf8(TestSupport::ReadFileBytes(path)); }

    QTemporaryDir Dir;
    TScriptedPrompt Prompt;
    std::unique_ptr<TFormMakeAutoExecBatchFile> Dialog;
};

TEST_F(BatchDialogTest, ChecksRunInOrderAndFocusTheField)
{
    const QString noProject = QStringLiteral("プロジェクトファイルの場所が指定されていません。");
    const QString noTask = QStringLiteral("実行する処理が選択されていません。");
    const QString noCsv = QStringLiteral("保存するCSVファイルのファイル名が指定されていません。");
    const QString noHtml = QStringLiteral("HTMLファイルを保存するフォルダーが指定されていません。");
    struct Case
    {
        const char *name;
        QString project;
        bool csv, html, ftp;
        QString csvName, htmlDir;
        QString warning;
        const char *focus; // nullptr: the focus stays where it was
    };
    // Order of the checks: project, then some task, then the CSV name, then the HTML folder. Each
    // warning moves the focus to the field at fault. The task warning has no field, so the focus
    // stays put.
    const Case cases[] = {
        {"no project", {}, true, false, false, QStringLiteral("a.csv"), {}, noProject, "EditProjectFile"},
        {"no task", QStringLiteral("p.QMK"), false, false, false, QStringLiteral("a.csv"), {}, noTask, nullptr},
        {"csv before html", QStringLiteral("p.QMK"), true, true, false, {}, {}, noCsv, "EditCsvFileName"},
        {"html folder", QStringLiteral("p.QMK"), false, true, false, {}, {}, noHtml, "EditHtmlFileName"},
        // Blanks are a name: no warning, the save dialog comes (and is cancelled).
        {"blank names pass",
         QStringLiteral(" "),
         true,
         true,
         false,
         QStringLiteral(" "),
         QStringLiteral(" "),
         {},
         nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Prompt.Shown.clear();
        // Every field is set in every case because the dialog is shared and would keep the
        // previous case's values.
        Dialog->SetProjectFile(c.project);
        Dialog->CheckBoxCsv->setChecked(c.csv);
        Dialog->CheckBoxHtml->setChecked(c.html);
        Dialog->CheckBoxFtp->setChecked(c.ftp);
        Dialog->EditCsvFileName->setText(c.csvName);
        Dialog->EditHtmlFileName->setText(c.htmlDir);
        // The focus starts on BitBtn2, so a case that moves no focus can be told from one that
        // does.
        Dialog->BitBtn2->setFocus();
        Dialog->BitBtn1->click();
        if (c.warning.isEmpty()) {
            EXPECT_TRUE(Prompt.Texts(TKind::Warning).isEmpty());
            // Prompt.Paths is empty, so the one save dialog asked for is cancelled and nothing is
            // written.
            EXPECT_EQ(Prompt.Texts(TKind::SaveFile).size(), 1);
        } else {
            EXPECT_EQ(Prompt.Texts(TKind::Warning), QStringList{c.warning});
            EXPECT_TRUE(Prompt.Texts(TKind::SaveFile).isEmpty());
        }
        const char *focus = c.focus ? c.focus : "BitBtn2";
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QLatin1String(focus));
        EXPECT_TRUE(Dialog->isVisible());
    }
}

TEST_F(BatchDialogTest, WritesOnlyTheCheckedTasksAndStaysOpen)
{
    Dialog->SetProjectFile(Path("shop.QMK"));
    Dialog->CheckBoxFtp->setChecked(true);
    // Typed but unchecked: the script must not name it.
    Dialog->EditCsvFileName->setText(Path("reviews.csv"));
    // The prompt answers the coming save dialog with this path.
    Prompt.Paths = {Path("run.sh")};
    Dialog->ActionMakeBatchFile->trigger();

    // The filter is passed as "label|pattern" pairs: shell scripts first, then all files.
    EXPECT_EQ(Prompt.Texts(TKind::SaveFile),
              QStringList{QStringLiteral("シェルスクリプト(*.sh)|*.sh|すべてのファイル(*.*)|*.*")});
    EXPECT_EQ(Dialog->SaveDialogBatchFile.DefaultExt, QStringLiteral(".sh"));
    EXPECT_EQ(Prompt.Texts(TKind::Info), QStringList{QStringLiteral("作成しました。")});
    const QString script = ReadScript(Path("run.sh"));
    // Arguments are single-quoted. The unchecked CSV task adds no -c= argument, even though its
    // name was typed.
    EXPECT_TRUE(script.endsWith(QStringLiteral("'%1' '-a' '-f' '--ftp-overwrite=0'").arg(Path("shop.QMK"))))
        << script.toStdString();
    EXPECT_FALSE(script.contains(QStringLiteral("-c="))) << script.toStdString();
    // Making a script leaves the dialog open for another.
    EXPECT_TRUE(Dialog->isVisible());

    // A second script from the same dialog, now with every task.
    Dialog->CheckBoxCsv->setChecked(true);
    Dialog->CheckBoxHtml->setChecked(true);
    Dialog->EditHtmlFileName->setText(Path("html"));
    Prompt.Paths = {Path("all.sh")};
    Dialog->ActionMakeBatchFile->trigger();
    // With every task checked, the script gives -c= and -h= before -f and the overwrite setting.
    EXPECT_TRUE(ReadScript(Path("all.sh"))
                    .endsWith(QStringLiteral("'%1' '-a' '-c=%2' '-h=%3' '-f' '--ftp-overwrite=0'")
                                  .arg(Path("shop.QMK"), Path("reviews.csv"), Path("html"))));

    // Without the upload the project's overwrite question stays as it is.
    Dialog->CheckBoxFtp->setChecked(false);
    Prompt.Paths = {Path("local.sh")};
    Dialog->ActionMakeBatchFile->trigger();
    const QString local = ReadScript(Path("local.sh"));
    // The script now ends at the HTML folder and passes no overwrite setting at all.
    EXPECT_TRUE(local.endsWith(QStringLiteral("'-h=%1'").arg(Path("html")))) << local.toStdString();
    EXPECT_FALSE(local.contains(QStringLiteral("--ftp-overwrite"))) << local.toStdString();
}

// The script's upload replaces the server's pages unasked: the box says so
// where the user sees it (its hint and the dialog's status bar).
TEST_F(BatchDialogTest, TheUploadBoxSaysItOverwritesTheServersFiles)
{
    const QString hint = QStringLiteral(u"レビューをHTMLファイルに保存し、FTPでアップロードします。"
                                        u"サーバーにある同じ名前のファイルは確認せずに上書きします。");
    EXPECT_EQ(Dialog->CheckBoxFtp->toolTip(), hint);
    EXPECT_EQ(Dialog->CheckBoxFtp->statusTip(), hint);
    // Said under the box too, whole, without pointing at it.
    QLabel *note = Dialog->LabelFtpNote;
    ASSERT_NE(note, nullptr);
    // The note repeats only the overwrite sentence of the hint.
    EXPECT_EQ(note->text(), QStringLiteral(u"サーバーにある同じ名前のファイルは確認せずに上書きします。"));
    EXPECT_TRUE(note->isVisible());
    // The note sits below the box, not beside it.
    EXPECT_GE(note->y(), Dialog->CheckBoxFtp->geometry().bottom());
    // Checked at the opening size and at the minimum size; the short wait lets the resize reach
    // the layout.
    for (const QSize size : {Dialog->size(), Dialog->minimumSize()}) {
        Dialog->resize(size);
        QTest::qWait(50);
        EXPECT_TRUE(ShowsWhole(*note)) << size.width();
    }
}

// Lets the layout follow a change of size or font to its end, which may
// take several rounds (a wrapped text asks for more room, the dialog grows):
// settled once three rounds in a row leave the size as it was.
QSize Settle(QWidget &widget)
{
    // Samples the size every 20 ms and stops once three samples in a row match, or after 250
    // rounds (about 5 s). For example, sizes 400, 420, 420, 420, 420 give stable counts 0, 1, 2, 3
    // and return 420.
    QSize last = widget.size();
    for (int stable = 0, rounds = 0; stable < 3 && rounds < 250; ++rounds) {
        QTest::qWait(20);
        stable = widget.size() == last ? stable + 1 : 0;
        last = widget.size();
    }
    return last;
}

// Pointing at a control shows its whole hint in the status bar, the long
// upload warning too, at any width of the dialog; the dialog does not change
// its size as the pointer moves.
TEST_F(BatchDialogTest, TheStatusBarShowsEveryHintWhole)
{
    QLabel *shown = Dialog->LabelHint;
    ASSERT_NE(shown, nullptr);
    const QList<QWidget *> controls = {Dialog->EditProjectFile, Dialog->CheckBoxCsv,      Dialog->EditCsvFileName,
                                       Dialog->CheckBoxHtml,    Dialog->EditHtmlFileName, Dialog->CheckBoxFtp,
                                       Dialog->BitBtn1};
    struct Case
    {
        const char *name;
        std::function<void()> change;
    };
    // The cases run in order on one dialog, so the larger font stays set for "wide" and "narrowest
    // again", which checks the narrow size with the bigger text.
    const Case cases[] = {
        {"as opened", [] {}},
        {"narrowest", [&] { Dialog->resize(Dialog->minimumSize()); }},
        {"larger font",
         [&] {
             QFont font = Dialog->font();
             // One and a half times the point size, so that hints wrap onto more lines.
             font.setPointSizeF(font.pointSizeF() * 1.5);
             Dialog->setFont(font);
         }},
        {"wide", [&] { Dialog->resize(1000, Dialog->height()); }},
        {"narrowest again", [&] { Dialog->resize(Dialog->minimumSize()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        // The size is taken after the change has settled, so that any later change can only come
        // from moving the pointer.
        const QSize settled = Settle(*Dialog);
        for (QWidget *control : controls) {
            SCOPED_TRACE(control->objectName().toStdString());
            QTest::mouseMove(control);
            // Hovering must put exactly the control's status tip into the hint label within 5 s.
            ASSERT_TRUE(QTest::qWaitFor([&] { return shown->text() == control->statusTip(); }, 5000))
                << shown->text().toStdString();
            // A short wait lets a layout react to the new text before size and fit are checked.
            QTest::qWait(50);
            EXPECT_TRUE(ShowsWhole(*shown));
            EXPECT_EQ(Dialog->size(), settled);
        }
    }
}

// No path is queued, so the save dialog is cancelled: it is the only thing shown, and the folder
// stays empty.
TEST_F(BatchDialogTest, CancelledSaveWritesNothingAndSaysNothing)
{
    Dialog->SetProjectFile(Path("shop.QMK"));
    Dialog->CheckBoxFtp->setChecked(true);
    Dialog->ActionMakeBatchFile->trigger();
    EXPECT_EQ(Prompt.Shown.size(), 1u); // the save dialog alone
    EXPECT_TRUE(QDir(Dir.path()).isEmpty());
}

// The folder "missing" does not exist, so the write fails: one warning names the path, and no
// success message follows.
TEST_F(BatchDialogTest, UnwritableScriptShowsTheSystemMessage)
{
    Dialog->SetProjectFile(Path("shop.QMK"));
    Dialog->CheckBoxFtp->setChecked(true);
    Prompt.Paths = {Path("missing/run.sh")};
    Dialog->ActionMakeBatchFile->trigger();
    const QStringList warnings = Prompt.Texts(TKind::Warning);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(Path("missing/run.sh")));
    EXPECT_TRUE(Prompt.Texts(TKind::Info).isEmpty());
}

TEST_F(BatchDialogTest, BrowseButtonsReplaceTheTextOnlyWhenConfirmed)
{
    struct Case
    {
        const char *name;
        QLineEdit *edit;
        void (TFormMakeAutoExecBatchFile::*browse)();
        TKind kind;
        QString shown;
    };
    // Each browse handler is called through a member-function pointer, with the edit it fills, the
    // kind of chooser it asks for and the text passed to that chooser.
    const Case cases[] = {
        {"project", Dialog->EditProjectFile, &TFormMakeAutoExecBatchFile::EditProjectFileRightButtonClick,
         TKind::OpenFile, QStringLiteral("Velliquaプロジェクト(*.QMK)|*.QMK|すべてのファイル(*.*)|*.*")},
        {"csv", Dialog->EditCsvFileName, &TFormMakeAutoExecBatchFile::EditCsvFileNameRightButtonClick, TKind::SaveFile,
         QStringLiteral("CSVファイル(*.CSV)|*.CSV|すべてのファイル(*.*)|*.*")},
        {"html", Dialog->EditHtmlFileName, &TFormMakeAutoExecBatchFile::EditHtmlFileNameRightButtonClick, TKind::Folder,
         QStringLiteral("HTMLファイルを保存するフォルダーを選択してください。")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Prompt.Shown.clear();
        c.edit->setText(QStringLiteral("before"));
        (Dialog.get()->*c.browse)();
        EXPECT_EQ(c.edit->text(), QStringLiteral("before"));
        Prompt.Paths = {QStringLiteral("/chosen/path")};
        (Dialog.get()->*c.browse)();
        EXPECT_EQ(c.edit->text(), QStringLiteral("/chosen/path"));
        // Both calls passed the same filter or caption to the prompt.
        EXPECT_EQ(Prompt.Texts(c.kind), (QStringList{c.shown, c.shown}));
    }
    // The project chooser defaults to the .QMK extension.
    EXPECT_EQ(Dialog->OpenDialogProject.DefaultExt, QStringLiteral(".QMK"));
}

TEST_F(BatchDialogTest, HelpButtonOpensTheBatchFileTopic)
{
    QList<QUrl> opened;
    Help::SetHelpFile(Path("index.html"));
    Help::SetOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    Dialog->BitBtn3->click();
    // The hooks are reset before any ASSERT can end the test, so no later click reaches a lambda
    // that holds this test's local list.
    Help::SetOpener({});
    Help::SetHelpFile({});
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].toLocalFile(), Path("index.html"));
    // The URL points at the help file, with the batch-file topic as its fragment.
    EXPECT_EQ(opened[0].fragment(), QStringLiteral("context6"));
}

// ---- templates and page size ----

TReviewHtml SampleSet()
{
    TReviewHtml set;
    // Three keys but only two templates: "区切り" has none, for the test of a key without a template.
    set.Keys = {QStringLiteral("全体"), QStringLiteral("繰り返し"), QStringLiteral("区切り")};
    set.Templates = {{QStringLiteral("全体"), QStringLiteral("<html><#REVIEWS></html>")},
                     {QStringLiteral("繰り返し"), QStringLiteral("<p><#NAME></p>")}};
    return set;
}

class TemplateDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        // A product set shown with 20 per page, so that the title, the hint and the count can be
        // told from the shop's.
        Dialog = std::make_unique<TFormConfigReviewHtml>(nullptr, 20, SampleSet(), TReviewType::Product, Prompt);
        Dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Dialog.get()));
    }

    // DefaultsOnlyAfterYes points the default template folder at a temporary path; it is cleared
    // so that later tests do not use it.
    void TearDown() override { TReviewHtml::SetTemplateFolder({}); }

    // Setting the current item is what makes the editor show that key's template.
    void Select(int row) { Dialog->ListViewKey->setCurrentItem(Dialog->ListViewKey->topLevelItem(row)); }

    QStringList ListedKeys() const
    {
        QStringList keys;
        for (int i = 0; i < Dialog->ListViewKey->topLevelItemCount(); ++i)
            keys << Dialog->ListViewKey->topLevelItem(i)->text(0);
        return keys;
    }

    QString Path(const char *name) const { return Dir.filePath(QLatin1String(name)); }

    QTemporaryDir Dir;
    TScriptedPrompt Prompt;
    std::unique_ptr<TFormConfigReviewHtml> Dialog;
};

TEST_F(TemplateDialogTest, OpensOnTheFirstKeyWithCaptionAndHint)
{
    EXPECT_EQ(Dialog->windowTitle(), QStringLiteral("商品レビューHTMLテンプレート編集"));
    EXPECT_EQ(ListedKeys(),
              (QStringList{QStringLiteral("全体"), QStringLiteral("繰り返し"), QStringLiteral("区切り")}));
    EXPECT_EQ(Dialog->ListViewKey->currentItem(), Dialog->ListViewKey->topLevelItem(0));
    EXPECT_EQ(Dialog->MemoHtml->toPlainText(), QStringLiteral("<html><#REVIEWS></html>"));
    // The action's tooltip ends with the current count, here 20.
    EXPECT_EQ(Dialog->ActionSetCountPerPage->toolTip(),
              QStringLiteral("1ページに表示するレビューの件数を設定する。現在の設定：20件"));
}

TEST_F(TemplateDialogTest, EditsAreKeptWhenTheSelectionMovesAndOnOk)
{
    Dialog->MemoHtml->setPlainText(QStringLiteral("edited whole"));
    // Moving the selection stores the edited text under the first key before the memo shows the
    // second.
    Select(1);
    EXPECT_EQ(Dialog->MemoHtml->toPlainText(), QStringLiteral("<p><#NAME></p>"));
    Dialog->MemoHtml->setPlainText(QStringLiteral("edited\nrepeat"));
    // OK without moving the selection still stores the memo.
    Dialog->BtnOk->click();
    EXPECT_EQ(Dialog->result(), QDialog::Accepted);
    const TReviewHtml result = Dialog->GetReviewHtml();
    EXPECT_EQ(result.Templates.at(QStringLiteral("全体")), QStringLiteral("edited whole"));
    // Line breaks come back as CR LF in the stored template.
    EXPECT_EQ(result.Templates.at(QStringLiteral("繰り返し")), QStringLiteral("edited\r\nrepeat"));
}

TEST_F(TemplateDialogTest, KeyWithoutTemplateGetsAnEmptyOne)
{
    // Before "区切り" is selected it has no entry; selecting it creates an empty one.
    EXPECT_EQ(Dialog->GetReviewHtml().Templates.count(QStringLiteral("区切り")), 0u);
    Select(2);
    EXPECT_EQ(Dialog->MemoHtml->toPlainText(), QString());
    EXPECT_EQ(Dialog->GetReviewHtml().Templates.count(QStringLiteral("区切り")), 1u);
}

TEST_F(TemplateDialogTest, PageSizeDialogSetsTheCount)
{
    struct Case
    {
        QString entry;
        int expected;
    };
    // An empty entry and 0 both fall back to 15; 25 is taken as typed.
    const Case cases[] = {{QString(), 15}, {QStringLiteral("0"), 15}, {QStringLiteral("25"), 25}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry.toStdString());
        // Each case starts from 20, so the page-size dialog shows 20 before it is changed.
        Dialog->SetCount(20);
        QString label;
        // Set up before the action opens the dialog modally; the callback reads the label, types
        // the entry and presses OK.
        TModalAnswer<TFormConfigReviewCount> answer([&](TFormConfigReviewCount *count) {
            label = count->LabelCount->text();
            EXPECT_EQ(count->EditCount->text(), QStringLiteral("20"));
            count->EditCount->setText(c.entry);
            count->BtnOk->click();
        });
        Dialog->ActionSetCountPerPage->trigger();
        EXPECT_TRUE(answer.Answered());
        EXPECT_EQ(label, QStringLiteral("商品レビューのレビュー表示件数"));
        EXPECT_EQ(Dialog->GetCount(), c.expected);
        // The tooltip follows the new count.
        EXPECT_TRUE(Dialog->ActionSetCountPerPage->toolTip().endsWith(QStringLiteral("%1件").arg(c.expected)));
    }

    // Cancel in the page-size dialog must leave the 25 from the last case, even though 99 was
    // typed.
    TModalAnswer<TFormConfigReviewCount> cancel([](TFormConfigReviewCount *count) {
        count->EditCount->setText(QStringLiteral("99"));
        count->BtnCancel->click();
    });
    Dialog->ActionSetCountPerPage->trigger();
    EXPECT_EQ(Dialog->GetCount(), 25);
}

TEST_F(TemplateDialogTest, ExportKeepsTheOtherKindsSection)
{
    // A file that already holds the shop set.
    {
        TIniFile ini(Path("both.INI"));
        // The file starts with only the shop set, so the saved product set must join it, not
        // replace the file.
        SampleSet().SaveToIni(&ini, TReviewHtml::GetSectionName(TReviewType::Shop));
        ini.UpdateFile();
    }
    Dialog->MemoHtml->setPlainText(QStringLiteral("product whole"));
    Prompt.Paths = {Path("both.INI")};
    Dialog->ActionFileSaveAs->trigger();
    EXPECT_TRUE(Prompt.Texts(TKind::Warning).isEmpty());

    const TIniFile ini(Path("both.INI"));
    TReviewHtml shop, product;
    // The shop set is read from section ReviewHtml0 and the product set from ReviewHtml1.
    shop.LoadFromIni(&ini, QStringLiteral("ReviewHtml0"));
    product.LoadFromIni(&ini, QStringLiteral("ReviewHtml1"));
    // Every line of a stored template ends with CR LF.
    EXPECT_EQ(shop.Templates.at(QStringLiteral("全体")), QStringLiteral("<html><#REVIEWS></html>\r\n"));
    // The saved template gains a CR LF line end.
    EXPECT_EQ(product.Templates.at(QStringLiteral("全体")), QStringLiteral("product whole\r\n"));
    EXPECT_EQ(product.Keys, SampleSet().Keys);
}

TEST_F(TemplateDialogTest, ImportReplacesTheSetAndDropsTheMemo)
{
    TReviewHtml other;
    other.Keys = {QStringLiteral("別")};
    other.Templates = {{QStringLiteral("別"), QStringLiteral("other")}};
    {
        TIniFile ini(Path("product.INI"));
        other.SaveToIni(&ini, QStringLiteral("ReviewHtml1"));
        ini.UpdateFile();
    }
    // An unsaved memo is dropped by the import, not stored under the old key.
    Dialog->MemoHtml->setPlainText(QStringLiteral("unsaved"));
    Prompt.Paths = {Path("product.INI")};
    Dialog->ActionFileOpen->trigger();
    EXPECT_EQ(ListedKeys(), QStringList{QStringLiteral("別")});
    // A loaded template ends with a line break in the memo.
    EXPECT_EQ(Dialog->MemoHtml->toPlainText(), QStringLiteral("other\n"));
    EXPECT_EQ(Dialog->GetReviewHtml().Templates.size(), 1u);
}

TEST_F(TemplateDialogTest, ImportWithoutTheSectionEmptiesTheSet)
{
    {
        TIniFile ini(Path("shop.INI"));
        SampleSet().SaveToIni(&ini, QStringLiteral("ReviewHtml0"));
        ini.UpdateFile();
    }
    // shop.INI holds only section ReviewHtml0, which this product dialog does not read, and
    // missing.INI does not exist; both empty the set without warning.
    for (const char *name : {"shop.INI", "missing.INI"}) {
        SCOPED_TRACE(name);
        Prompt.Paths = {Path(name)};
        Dialog->ActionFileOpen->trigger();
        EXPECT_TRUE(ListedKeys().isEmpty());
        Dialog->BtnOk->click();
        EXPECT_TRUE(Dialog->GetReviewHtml().Keys.empty());
        EXPECT_TRUE(Dialog->GetReviewHtml().Templates.empty());
    }
    EXPECT_TRUE(Prompt.Texts(TKind::Warning).isEmpty());
}

TEST_F(TemplateDialogTest, UnreadableImportWarnsAndKeepsTheSet)
{
    // A folder in place of the file cannot be read.
    ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("folder.INI")));
    Prompt.Paths = {Path("folder.INI")};
    Dialog->ActionFileOpen->trigger();
    EXPECT_EQ(Prompt.Texts(TKind::Warning).size(), 1);
    EXPECT_EQ(ListedKeys().size(), 3);
}

TEST_F(TemplateDialogTest, DefaultsOnlyAfterYes)
{
    TReviewHtml defaults;
    defaults.Keys = {QStringLiteral("既定")};
    defaults.Templates = {{QStringLiteral("既定"), QStringLiteral("default")}};
    {
        TIniFile ini(Path("template.ini"));
        // The default file is template.ini in the folder given to SetTemplateFolder, with the
        // product section ReviewHtml1.
        defaults.SaveToIni(&ini, QStringLiteral("ReviewHtml1"));
        ini.UpdateFile();
    }
    TReviewHtml::SetTemplateFolder(Dir.path());
    const QString question = QStringLiteral("HTMLテンプレートを初期値に戻します。\nよろしいですか？");

    Prompt.Answers = {TAnswer::No};
    Dialog->ActionSetDefaultValue->trigger();
    // No leaves the set untouched.
    EXPECT_EQ(ListedKeys().size(), 3);

    Prompt.Answers = {TAnswer::Yes};
    Dialog->ActionSetDefaultValue->trigger();
    EXPECT_EQ(ListedKeys(), QStringList{QStringLiteral("既定")});
    EXPECT_EQ(Dialog->MemoHtml->toPlainText(), QStringLiteral("default\n"));
    // The same question was asked for both the No and the Yes.
    EXPECT_EQ(Prompt.Texts(TKind::Question), (QStringList{question, question}));

    // Without a default template file the set becomes empty.
    ASSERT_TRUE(QFile::remove(Path("template.ini")));
    Prompt.Answers = {TAnswer::Yes};
    Dialog->ActionSetDefaultValue->trigger();
    EXPECT_TRUE(ListedKeys().isEmpty());
    EXPECT_TRUE(Dialog->GetReviewHtml().Keys.empty());
}

// The key list shows each key whole when the editor opens, and a narrowed
// list scrolls instead of cutting a key short.
TEST(TemplateDialog, KeyListShowsEachKeyWhole)
{
    TReviewHtml set;
    // Keys longer than the list's usual width, some of them with a blank.
    set.Keys = {QStringLiteral("全体"), QStringLiteral("レビューのタイトル"), QStringLiteral("ナビゲート 前へのリンク"),
                QStringLiteral("ナビゲート 前のページがあるときの表示")};
    TScriptedPrompt prompt;
    TFormConfigReviewHtml dialog(nullptr, 15, set, TReviewType::Product, prompt);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTreeWidget *list = dialog.ListViewKey;
    // Each row must be at least as wide as its text. When inView is true it must also end inside
    // the viewport.
    const auto expectWhole = [&](bool inView) {
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            const QTreeWidgetItem *item = list->topLevelItem(row);
            SCOPED_TRACE(item->text(0).toStdString());
            const QRect rect = list->visualItemRect(item);
            EXPECT_GE(rect.width(), list->fontMetrics().horizontalAdvance(item->text(0)));
            if (inView) {
                EXPECT_LE(rect.right(), list->viewport()->width());
            }
        }
    };
    expectWhole(true);

    auto *splitter = qobject_cast<QSplitter *>(list->parentWidget());
    ASSERT_NE(splitter, nullptr);
    // Narrows the list to 60 pixels; processEvents lets the new sizes take effect.
    splitter->setSizes({60, dialog.width() - 60});
    QCoreApplication::processEvents();
    expectWhole(false);
    // Narrowed, the keys keep their width and the list scrolls instead of cutting them short.
    EXPECT_TRUE(list->horizontalScrollBar()->isVisible());
}

// ---- the main window's dialog commands ----

class MainDialogsTest : public TMainWindowTest
{
};

TEST_F(MainDialogsTest, TemplateDialogResultReachesTheProjectOnlyOnOk)
{
    // Shop settings with a count of 10, so that both the cancelled and the accepted changes can be
    // seen.
    TProject &project = Form->GetProject();
    project.SetReviewHtml(TReviewType::Shop, SampleSet());
    project.SetReviewCount(TReviewType::Shop, 10);

    // Each TModalAnswer is created before the command opens its dialog, and its callback acts
    // inside that dialog.
    TModalAnswer<TFormConfigReviewHtml> cancel([](TFormConfigReviewHtml *dialog) {
        dialog->MemoHtml->setPlainText(QStringLiteral("changed"));
        dialog->SetCount(30);
        dialog->BtnCancel->click();
    });
    Form->ActionConfigReviewHtmlShopExecute();
    ASSERT_TRUE(cancel.Answered());
    EXPECT_EQ(project.GetReviewHtml(TReviewType::Shop).Templates.at(QStringLiteral("全体")),
              QStringLiteral("<html><#REVIEWS></html>"));
    // Cancel discards both the template and the new count.
    EXPECT_EQ(project.GetReviewCount(TReviewType::Shop), 10);

    QString title;
    TModalAnswer<TFormConfigReviewHtml> ok([&](TFormConfigReviewHtml *dialog) {
        title = dialog->windowTitle();
        dialog->MemoHtml->setPlainText(QStringLiteral("changed"));
        dialog->SetCount(30);
        dialog->BtnOk->click();
    });
    Form->ActionConfigReviewHtmlShopExecute();
    ASSERT_TRUE(ok.Answered());
    EXPECT_EQ(title, QStringLiteral("ショップレビューHTMLテンプレート編集"));
    EXPECT_EQ(project.GetReviewHtml(TReviewType::Shop).Templates.at(QStringLiteral("全体")), QStringLiteral("changed"));
    EXPECT_EQ(project.GetReviewCount(TReviewType::Shop), 30);
    // Only the shop count changes; the product count keeps its own value.
    EXPECT_NE(project.GetReviewCount(TReviewType::Product), 30);
}

TEST_F(MainDialogsTest, ProxyDialogReplacesTheSettingsOnlyOnOk)
{
    TProject &project = Form->GetProject();
    TModalAnswer<TFormConfigProxyServer> cancel([](TFormConfigProxyServer *dialog) {
        dialog->CheckBoxUse->click();
        dialog->EditAddress->setText(QStringLiteral("proxy.local"));
        dialog->BtnCancel->click();
    });
    Form->ActionConfigProxyServerExecute();
    ASSERT_TRUE(cancel.Answered());
    // The project keeps the default settings after Cancel.
    EXPECT_EQ(project.ProxyServerConfig, TProxyServerConfig());

    TModalAnswer<TFormConfigProxyServer> ok([](TFormConfigProxyServer *dialog) {
        dialog->CheckBoxUse->click();
        dialog->EditAddress->setText(QStringLiteral("proxy.local"));
        dialog->EditPort->setText(QStringLiteral("3128"));
        dialog->BtnOk->click();
    });
    Form->ActionConfigProxyServerExecute();
    ASSERT_TRUE(ok.Answered());
    // The settings typed before OK, with the system flag off.
    EXPECT_EQ(project.ProxyServerConfig, TProxyServerConfig(true, QStringLiteral("proxy.local"), 3128, false));
}

TEST_F(MainDialogsTest, FtpSettingsEnableTheUploadOnlyOnOk)
{
    TProject &project = Form->GetProject();
    // Upload is disabled while the project does not use FTP.
    ASSERT_FALSE(Action("ActionFtpUpload")->isEnabled());
    const auto useFtp = [](TFormConfigFtp *dialog) {
        dialog->Frame->CheckBoxFtpUse->click();
        dialog->Frame->EditFtpHost->setText(QStringLiteral("ftp.example.jp"));
    };
    TModalAnswer<TFormConfigFtp> cancel([&](TFormConfigFtp *dialog) {
        useFtp(dialog);
        // Cancel leaves FTP unused, and the upload command stays disabled.
        dialog->BitBtn3->click();
    });
    Trigger("ActionConfigFtp");
    ASSERT_TRUE(cancel.Answered());
    EXPECT_FALSE(project.FtpConfig.FIsUse);
    EXPECT_FALSE(Action("ActionFtpUpload")->isEnabled());

    TModalAnswer<TFormConfigFtp> ok([&](TFormConfigFtp *dialog) {
        useFtp(dialog);
        dialog->BtnOk->click();
    });
    Trigger("ActionConfigFtp");
    ASSERT_TRUE(ok.Answered());
    EXPECT_TRUE(project.FtpConfig.FIsUse);
    EXPECT_EQ(project.FtpConfig.FHost, QStringLiteral("ftp.example.jp"));
    // OK with FTP in use enables the upload command.
    EXPECT_TRUE(Action("ActionFtpUpload")->isEnabled());

    // Turning FTP off again disables the upload.
    TModalAnswer<TFormConfigFtp> off([](TFormConfigFtp *dialog) {
        dialog->Frame->CheckBoxFtpUse->click();
        dialog->BtnOk->click();
    });
    Trigger("ActionConfigFtp");
    ASSERT_TRUE(off.Answered());
    EXPECT_FALSE(Action("ActionFtpUpload")->isEnabled());
}

TEST_F(MainDialogsTest, BatchDialogStartsWithTheProjectFile)
{
    // Without a project file the edit starts empty; with one, it shows the file name.
    for (const QString &name : {QString(), QStringLiteral("/tmp/shop.QMK")}) {
        SCOPED_TRACE(name.toStdString());
        Form->SetProjectFileName(name);
        QString shown;
        TModalAnswer<TFormMakeAutoExecBatchFile> answer([&](TFormMakeAutoExecBatchFile *dialog) {
            shown = dialog->EditProjectFile->text();
            // BitBtn2 closes the dialog without making a script, so the command returns.
            dialog->BitBtn2->click();
        });
        Form->ActionFileMakeAutoExecBatchFileExecute();
        ASSERT_TRUE(answer.Answered());
        EXPECT_EQ(shown, name);
    }
}

TEST_F(MainDialogsTest, ActionsOpenTheirDialogs)
{
    // Each command must open its own dialog modally; reject closes it so the next command can run.
    TModalAnswer<TFormConfigProxyServer> proxy([](TFormConfigProxyServer *dialog) { dialog->reject(); });
    Trigger("ActionConfigProxyServer");
    EXPECT_TRUE(proxy.Answered());
    TModalAnswer<TFormConfigReviewHtml> product([](TFormConfigReviewHtml *dialog) { dialog->reject(); });
    Trigger("ActionConfigReviewHtmlProduct");
    EXPECT_TRUE(product.Answered());
    TModalAnswer<TFormMakeAutoExecBatchFile> batch([](TFormMakeAutoExecBatchFile *dialog) { dialog->reject(); });
    Trigger("ActionFileMakeAutoExecBatchFile");
    EXPECT_TRUE(batch.Answered());
}

} // namespace
