/*
 * Drives the main window's project, output, upload and style sheet commands through its named
 * actions. For each command the tests check the controls, the files written, the window title, the
 * status line and the prompts shown. MainCommandsTest builds on TMainWindowTest, which supplies
 * Form, a scripted Prompt whose queued Paths answer the file and folder dialogs, a temporary Dir
 * with Path, and the Find and Trigger helpers. Each test queues the path a dialog should return
 * before it triggers the action, then reads the prompt's recorded messages back by kind. Upload
 * tests run a local FTP server and wrap each upload in a watchdog.
 */
#include "ui/UnitFormMain.h"

#include "TMainWindowTest.h"
#include "TScriptedPrompt.h"
#include "TWatchdog.h"
#include "engine/TProductReview.h"
#include "engine/TProject.h"
#include "engine/TReviewContainer.h"
#include "engine/TReviewHtml.h"
#include "engine/TShopReview.h"
#include "support/FtpServer.h"
#include "support/TestSupport.h"
#include "ui/TGridReviews.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using TKind = TScriptedPrompt::TKind;

// Builds a shop review with a fixed reviewer name; the rating is kept as text such as "4.00", the
// form the rating filter works on.
TShopReview ShopReview(const char *assessment, const char *comment)
{
    TShopReview review;
    review.Assessment = QString::fromLatin1(assessment);
    review.Comment = QString::fromUtf8(comment);
    review.ReviewerName = QStringLiteral("購入者さん");
    return review;
}

class MainCommandsTest : public TMainWindowTest
{
protected:
    // Adds reviews rated 2, 5 and 4 to the shop grid, so a filter of 4 and above leaves two rows.
    void AddShopReviews()
    {
        const TShopReviewContainer page(std::vector<TShopReview>{ShopReview("2.00", "遅い"), ShopReview("5.00", "早い"),
                                                                 ShopReview("4.00", "良い")});
        Form->GetGrid(TReviewType::Shop)->AddReviews(&page);
    }
};

TEST_F(MainCommandsTest, OpeningAProjectAppliesItsSettingsAndKeepsTheReviews)
{
    // The non-ASCII file name checks that such paths load and show in the window title.
    const QString file = Path(QStringLiteral("お店.QMK"));
    {
        TProject project;
        project.ReviewType = TReviewType::Product;
        project.ReviewSource = TReviewSource::ShopNumber;
        project.Assessment = 3;
        // Addresses are stored comma-separated, and one that holds a space is quoted; opening
        // splits them back onto separate lines of MemoUrl.
        project.ReviewUrl = QStringLiteral("http://review.rakuten.co.jp/a/,\"http://review.rakuten.co.jp/b c/\"");
        project.ShopNumber = QStringLiteral("213310");
        project.PeriodDateType = 1;
        project.PeriodDate = 7;
        // With FTP in use, the upload action is enabled after opening.
        project.FtpConfig.FIsUse = true;
        project.SaveToFile(file);
    }
    TProductReview low;
    low.Assessment = QStringLiteral("2.00");
    TProductReview high;
    high.Assessment = QStringLiteral("4.00");
    const TProductReviewContainer held(std::vector<TProductReview>{low, high});
    // Reviews loaded before opening must stay: one rated 2 and one rated 4, so the project's
    // filter of 3 hides one of them.
    Form->GetGrid(TReviewType::Product)->AddReviews(&held);

    // The queued path answers the open-file dialog.
    Prompt->Paths.push_back(file);
    Trigger("ActionFileOpen");

    EXPECT_TRUE(Prompt->Texts(TKind::Warning).isEmpty());
    // Product is the second review type, index 1.
    EXPECT_EQ(Find<QComboBox>("ComboBoxReviewType")->currentIndex(), 1);
    EXPECT_EQ(Form->GetCurrentGrid(), Form->GetGrid(TReviewType::Product));
    EXPECT_TRUE(Form->GetGrid(TReviewType::Product)->isVisible());
    EXPECT_FALSE(Form->GetGrid(TReviewType::Shop)->isVisible());
    // Rating 3 is the fourth item; the product grid, chosen first, is filtered.
    EXPECT_EQ(Find<QComboBox>("ComboBoxAssessment")->currentIndex(), 3);
    EXPECT_EQ(Form->GetCurrentGrid()->GetReviewCount(), 2);
    EXPECT_EQ(Form->GetCurrentGrid()->GetVisibleCount(), 1);
    EXPECT_EQ(Find<QComboBox>("ComboBoxReviewSource")->currentIndex(), 1);
    // Review source index 1 is the shop-number source, which shows its panel.
    EXPECT_TRUE(Find<QWidget>("PanelReviewTypeShopNumber")->isVisible());
    EXPECT_EQ(Find<QPlainTextEdit>("MemoUrl")->toPlainText(),
              QStringLiteral("http://review.rakuten.co.jp/a/\nhttp://review.rakuten.co.jp/b c/"));
    EXPECT_EQ(Find<QLineEdit>("EditShopNumber")->text(), QStringLiteral("213310"));
    EXPECT_EQ(Find<QComboBox>("ComboBoxPeriodDateType")->currentIndex(), 1);
    EXPECT_EQ(Find<QLineEdit>("EditPeriodDate")->text(), QStringLiteral("7"));
    // Period date type 1 shows the day-count field.
    EXPECT_TRUE(Find<QLineEdit>("EditPeriodDate")->isVisible());
    EXPECT_TRUE(Find<QAction>("ActionFtpUpload")->isEnabled());
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Velliqua - お店.QMK"));
    EXPECT_EQ(Form->GetProjectFileName(), file);
    EXPECT_EQ(Form->StatusText(), QStringLiteral("プロジェクトを読み込みました。"));
}

TEST_F(MainCommandsTest, AProjectThatDoesNotLoadLeavesTheCurrentOneAsItWas)
{
    Find<QPlainTextEdit>("MemoUrl")->setPlainText(QStringLiteral("http://review.rakuten.co.jp/kept/"));
    // The address of the current project, used to check that a failed load does not replace the
    // object.
    const TProject *before = &Form->GetProject();
    // A folder cannot be read as a project file.
    EXPECT_FALSE(Form->LoadProject(Dir.path()));

    // Exactly one warning is shown; its text only has to be non-empty.
    ASSERT_EQ(Prompt->Texts(TKind::Warning).size(), 1);
    EXPECT_FALSE(Prompt->Texts(TKind::Warning).first().isEmpty());
    EXPECT_EQ(&Form->GetProject(), before);
    EXPECT_TRUE(Form->GetProjectFileName().isEmpty());
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Velliqua"));
    // The typed addresses survive because nothing from the failed file is applied.
    EXPECT_EQ(Find<QPlainTextEdit>("MemoUrl")->toPlainText(), QStringLiteral("http://review.rakuten.co.jp/kept/"));
}

TEST_F(MainCommandsTest, SavingANewProjectAsksForANameAndStoresTheControls)
{
    // The second address holds a comma, so it must be quoted when saved.
    Find<QPlainTextEdit>("MemoUrl")->setPlainText(
        QStringLiteral("http://review.rakuten.co.jp/a/\nhttp://review.rakuten.co.jp/b,c/"));
    Find<QLineEdit>("EditShopNumber")->setText(QStringLiteral("123456"));
    Find<QComboBox>("ComboBoxReviewType")->setCurrentIndex(1);
    // Assessment index 5 is stored as the value 5, just as index 3 loaded from rating 3.
    Find<QComboBox>("ComboBoxAssessment")->setCurrentIndex(5);
    Find<QComboBox>("ComboBoxPeriodDateType")->setCurrentIndex(1);
    Find<QLineEdit>("EditPeriodDate")->setText(QStringLiteral("30"));

    const QString file = Path(QStringLiteral("saved.QMK"));
    Prompt->Paths.push_back(file);
    Trigger("ActionFileSave");

    // With no file name yet, Save asks for a name once, like Save As.
    EXPECT_EQ(Prompt->Texts(TKind::SaveFile).size(), 1);
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Velliqua - saved.QMK"));
    EXPECT_EQ(Form->StatusText(), QStringLiteral("プロジェクトをファイルに保存しました。"));
    TProject stored;
    stored.LoadFromFile(file);
    // MemoUrl's lines are joined with commas, and the address that contains a comma is quoted.
    EXPECT_EQ(stored.ReviewUrl, QStringLiteral("http://review.rakuten.co.jp/a/,\"http://review.rakuten.co.jp/b,c/\""));
    EXPECT_EQ(stored.ShopNumber, QStringLiteral("123456"));
    EXPECT_EQ(stored.ReviewType, TReviewType::Product);
    EXPECT_EQ(stored.Assessment, 5);
    EXPECT_EQ(stored.PeriodDateType, 1);
    EXPECT_EQ(stored.PeriodDate, 30);

    // Saved once, the next save asks for nothing; a period that is no number
    // is stored as 0.
    Find<QLineEdit>("EditPeriodDate")->setText(QStringLiteral("abc"));
    Trigger("ActionFileSave");
    EXPECT_EQ(Prompt->Texts(TKind::SaveFile).size(), 1);
    stored.LoadFromFile(file);
    EXPECT_EQ(stored.PeriodDate, 0);
}

TEST_F(MainCommandsTest, AFailedSaveIsReportedAndKeepsTheFileName)
{
    const QString good = Path(QStringLiteral("good.QMK"));
    Prompt->Paths.push_back(good);
    // The first save succeeds and sets the name the failed save must keep.
    Trigger("ActionFileSaveAs");
    ASSERT_EQ(Form->GetProjectFileName(), good);

    // The missing subfolder means the file cannot be created.
    Prompt->Paths.push_back(Path(QStringLiteral("missing/bad.QMK")));
    Trigger("ActionFileSaveAs");

    EXPECT_EQ(Prompt->Texts(TKind::Warning).size(), 1);
    EXPECT_EQ(Form->GetProjectFileName(), good);
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Velliqua - good.QMK"));
    // The failed save leaves no partial file behind.
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("missing/bad.QMK"))));
}

TEST_F(MainCommandsTest, NewProjectRestoresTheDefaultsAndForgetsTheWrittenPages)
{
    AddShopReviews();
    // The folder dialog returns the temporary folder, so the pages are written and remembered.
    Prompt->Paths.push_back(Dir.path());
    Trigger("ActionSaveToHtml");
    ASSERT_FALSE(Form->GetHtmlFiles().isEmpty());
    // Turned on directly, so that resetting to the defaults has something to clear.
    Form->GetProject().FtpConfig.FIsUse = true;
    Find<QComboBox>("ComboBoxAssessment")->setCurrentIndex(2);
    // A file name is set so that New can be seen to clear it along with the title.
    Form->SetProjectFileName(Path(QStringLiteral("old.QMK")));

    Trigger("ActionFileNew");

    EXPECT_TRUE(Form->GetHtmlFiles().isEmpty());
    EXPECT_FALSE(Form->GetProject().FtpConfig.FIsUse);
    EXPECT_FALSE(Find<QAction>("ActionFtpUpload")->isEnabled());
    EXPECT_EQ(Find<QComboBox>("ComboBoxAssessment")->currentIndex(), 0);
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Velliqua"));
    EXPECT_TRUE(Form->GetProjectFileName().isEmpty());
    // The grids keep their reviews.
    EXPECT_EQ(Form->GetGrid(TReviewType::Shop)->GetReviewCount(), 3);

    // Uploading the now empty list of remembered pages must warn instead of connecting.
    Form->UploadHtml(Form->GetHtmlFiles());
    EXPECT_EQ(Prompt->Texts(TKind::Warning).constLast(), QStringLiteral("HTMLファイルが作成されていません。"));
}

TEST_F(MainCommandsTest, OutputCommandsRefuseAGridThatShowsNoReview)
{
    struct Case
    {
        const char *name;
        bool withReviews; // all of them then hidden by the rating filter
    };
    // Each output command runs on an empty grid and on a grid whose only review, rated 2, is
    // hidden by filter index 5.
    const Case cases[] = {
        {"ActionSaveToCsv", false}, {"ActionSaveToCsv", true}, {"ActionSaveToHtml", false}, {"ActionSaveToHtml", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.withReviews ? " filtered" : " empty"));
        // The grid and the filter are reset at the start of each case, so earlier cases leave no
        // rows behind.
        Form->GetCurrentGrid()->Clear();
        Find<QComboBox>("ComboBoxAssessment")->setCurrentIndex(0);
        if (c.withReviews) {
            const TShopReviewContainer page(std::vector<TShopReview>{ShopReview("2.00", "x")});
            Form->GetCurrentGrid()->AddReviews(&page);
            Find<QComboBox>("ComboBoxAssessment")->setCurrentIndex(5);
        }
        // Cleared so that only this trigger's messages are counted.
        Prompt->Shown.clear();
        Trigger(c.name);
        // A single warning and nothing else means no save dialog was opened either.
        ASSERT_EQ(Prompt->Shown.size(), 1u);
        EXPECT_EQ(Prompt->Shown[0].Kind, TKind::Warning);
        EXPECT_EQ(Prompt->Shown[0].Text, QStringLiteral("レビューデータがありません。"));
    }
}

TEST_F(MainCommandsTest, CsvCommandWritesTheRowsTheGridShows)
{
    AddShopReviews();
    Find<QComboBox>("ComboBoxAssessment")->setCurrentIndex(4); // 4 and above
    const QString file = Path(QStringLiteral("reviews.csv"));
    Prompt->Paths.push_back(file);
    Trigger("ActionSaveToCsv");

    EXPECT_EQ(Prompt->Texts(TKind::Info), QStringList{QStringLiteral("CSVファイルに保存しました。")});
    const QByteArray csv = TestSupport::ReadFileBytes(file);
    // CRLF line ends: a header plus the rows rated 5 and 4, with the row rated 2 filtered out.
    EXPECT_EQ(csv.count("\r\n"), 3) << csv.constData(); // header and two rows
    EXPECT_EQ(csv.indexOf("5.00") >= 0, true);
    EXPECT_EQ(csv.indexOf("2.00"), -1);

    // Cancelled: nothing written, nothing shown.
    QFile::remove(file);
    // No path is queued for this second dialog, which the cancelled case relies on.
    Prompt->Shown.clear();
    Trigger("ActionSaveToCsv");
    EXPECT_TRUE(Prompt->Texts(TKind::Info).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST_F(MainCommandsTest, CsvToAFolderThatCannotBeWrittenWarnsWithoutSuccess)
{
    AddShopReviews();
    Prompt->Paths.push_back(Path(QStringLiteral("missing/reviews.csv")));
    Trigger("ActionSaveToCsv");
    ASSERT_EQ(Prompt->Texts(TKind::Warning).size(), 1);
    EXPECT_TRUE(Prompt->Texts(TKind::Info).isEmpty());
    // The status line shows the same text as the warning.
    EXPECT_EQ(Form->StatusText(), Prompt->Texts(TKind::Warning).first());
}

TEST_F(MainCommandsTest, HtmlCommandWritesPagesAndRemembersThem)
{
    AddShopReviews();
    const QString folder = Path(QStringLiteral("html"));
    // The folder must exist before it is chosen.
    ASSERT_TRUE(QDir().mkpath(folder));
    Prompt->Paths.push_back(folder);
    Trigger("ActionSaveToHtml");

    EXPECT_EQ(Prompt->Texts(TKind::Folder),
              QStringList{QStringLiteral("HTMLファイルを保存するフォルダーを選択してください。")});
    EXPECT_EQ(Prompt->Texts(TKind::Info), QStringList{QStringLiteral("HTMLファイルを作成しました。")});
    ASSERT_FALSE(Form->GetHtmlFiles().isEmpty());
    for (const QString &page : Form->GetHtmlFiles()) {
        EXPECT_TRUE(QFileInfo::exists(page)) << page.toStdString();
        // Every page lies directly in the chosen folder.
        EXPECT_EQ(QFileInfo(page).absolutePath(), QFileInfo(folder).absoluteFilePath());
    }
}

TEST_F(MainCommandsTest, HtmlIntoAFolderThatCannotBeWrittenWarnsWithoutInfo)
{
    AddShopReviews();
    // A plain file where the folder should be.
    const QString notAFolder = Path(QStringLiteral("file"));
    QFile(notAFolder).open(QIODevice::WriteOnly);
    Prompt->Paths.push_back(notAFolder);
    Trigger("ActionSaveToHtml");

    // One warning and no success message.
    EXPECT_EQ(Prompt->Texts(TKind::Warning).size(), 1);
    EXPECT_TRUE(Prompt->Texts(TKind::Info).isEmpty());
}

TEST_F(MainCommandsTest, UploadBeforeAnyHtmlSaveWarns)
{
    // FIsUse is set before New so that New clears it; it is then set again and the action enabled
    // by hand, so only the empty page list can stop the upload.
    Form->GetProject().FtpConfig.FIsUse = true;
    Trigger("ActionFileNew");
    Form->GetProject().FtpConfig.FIsUse = true;
    Find<QAction>("ActionFtpUpload")->setEnabled(true);
    Trigger("ActionFtpUpload");
    // This warning is the only one, and no success message follows.
    EXPECT_EQ(Prompt->Texts(TKind::Warning), QStringList{QStringLiteral("HTMLファイルが作成されていません。")});
    EXPECT_TRUE(Prompt->Texts(TKind::Info).isEmpty());
}

TEST_F(MainCommandsTest, UploadSendsTheWrittenPagesIntoTheHtmlFolder)
{
    QTemporaryDir root;
    const QString user = QStringLiteral("shop");
    const QString password = QStringLiteral("pw-for-tests");
    // A local server with its own root folder and login; when Start fails, Error gives the reason.
    TestSupport::TFtpServer server(root.path(), user, password);
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    // The remote HTML folder must exist on the server before the upload.
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("reviews")));
    Ftp::TFtpConfig &ftp = Form->GetProject().FtpConfig;
    ftp.FIsUse = true;
    ftp.FHost = QStringLiteral("127.0.0.1");
    // The server picks its own port, and the project uses whatever port it reports.
    ftp.FPort = server.Port();
    ftp.FUser = user;
    ftp.FPassword = password;
    ftp.FPassive = true;
    ftp.FDirHtml = QStringLiteral("/reviews");
    // Enabled by hand, since the FTP settings were changed directly on the project and not through
    // a command.
    Find<QAction>("ActionFtpUpload")->setEnabled(true);

    AddShopReviews();
    Prompt->Paths.push_back(Dir.path());
    Trigger("ActionSaveToHtml");
    ASSERT_FALSE(Form->GetHtmlFiles().isEmpty());
    {
        // Scoped so that the watchdog covers only the upload.
        TWatchdog watchdog("the upload");
        Trigger("ActionFtpUpload");
    }
    EXPECT_TRUE(Prompt->Texts(TKind::Warning).isEmpty()) << Prompt->Texts(TKind::Warning).join(u'|').toStdString();
    EXPECT_EQ(Prompt->Texts(TKind::Info).constLast(), QStringLiteral("HTMLファイルをアップロードしました。"));
    EXPECT_EQ(Form->StatusText(), QStringLiteral("HTMLファイルをアップロードしました。"));
    for (const QString &page : Form->GetHtmlFiles()) {
        // Each written page must arrive under reviews/ with the same file name.
        const QString uploaded = QDir(root.path()).filePath(QStringLiteral("reviews/") + QFileInfo(page).fileName());
        EXPECT_TRUE(QFileInfo::exists(uploaded)) << uploaded.toStdString();
    }

    // A refused login: the window reports the cause, the status the failure.
    ftp.FPassword = QStringLiteral("wrong");
    // Cleared so that only the refused attempt's messages are checked.
    Prompt->Shown.clear();
    {
        TWatchdog watchdog("the refused upload");
        Trigger("ActionFtpUpload");
    }
    EXPECT_FALSE(Prompt->Texts(TKind::Warning).isEmpty());
    EXPECT_TRUE(Prompt->Texts(TKind::Info).isEmpty());
    EXPECT_EQ(Form->StatusText(), QStringLiteral("アップロードに失敗しました。"));
}

TEST_F(MainCommandsTest, StyleSheetCommandsCopyTheirKindsSheet)
{
    // Each style sheet command must copy its kind's template byte for byte from the source tree's
    // template folder.
    const struct
    {
        const char *action;
        const char *source;
    } cases[] = {{"ActionFileSaveCssShop", "shop.css"}, {"ActionFileSaveCssProduct", "product.css"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        Prompt->Shown.clear();
        // Target names differ per case, so the second copy cannot overwrite the first.
        const QString target = Path(QStringLiteral("copy-") + QLatin1String(c.source));
        Prompt->Paths.push_back(target);
        Trigger(c.action);
        EXPECT_EQ(Prompt->Texts(TKind::Info), QStringList{QStringLiteral("スタイルシートを保存しました。")});
        EXPECT_EQ(TestSupport::ReadFileBytes(target),
                  TestSupport::ReadFileBytes(TestSupport::SourceDir() + QStringLiteral("/template/") +
                                             QLatin1String(c.source)));
    }

    Prompt->Shown.clear();
    // A missing folder makes the copy fail with one warning and no success message.
    Prompt->Paths.push_back(Path(QStringLiteral("missing/shop.css")));
    Trigger("ActionFileSaveCssShop");
    EXPECT_EQ(Prompt->Texts(TKind::Warning).size(), 1);
    EXPECT_TRUE(Prompt->Texts(TKind::Info).isEmpty());
}

TEST_F(MainCommandsTest, UrlClearEmptiesTheAddressBox)
{
    Find<QPlainTextEdit>("MemoUrl")->setPlainText(QStringLiteral("http://review.rakuten.co.jp/a/"));
    Trigger("ActionUrlClear");
    EXPECT_TRUE(Find<QPlainTextEdit>("MemoUrl")->toPlainText().isEmpty());
}

} // namespace
