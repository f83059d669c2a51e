/*
 * Tests the selected-review export dialog by filling its list with shop or product reviews,
 * ticking rows and triggering its save and selection actions, then checking the list cells, the
 * written CSV and HTML files and the prompts shown. TScriptedPrompt records every prompt by kind
 * and answers file and folder requests from its Paths list in order; when the list is empty, the
 * request reads as cancelled. The fixture builds one dialog per test around a shared prompt and
 * temporary folder. The last test opens the dialog from the main window and reads its rows inside
 * the modal callback.
 */
#include "TMainWindowTest.h"
#include "TModalAnswer.h"
#include "TScriptedPrompt.h"
#include "engine/TProject.h"
#include "engine/TReviewContainer.h"
#include "engine/TReviewHtml.h"
#include "support/TestSupport.h"
#include "ui/TGridReviews.h"
#include "ui/UnitFormExportSelectedReview.h"
#include "ui/UnitFormMain.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

using TKind = TScriptedPrompt::TKind;

// The information text the tests expect whenever a save action runs with no row ticked.
const QString NothingTicked = QStringLiteral("レビューが選択されていません。");

// Five shop reviews "reviewer0" .. "reviewer4" rated 1 to 5.
std::vector<TShopReview> ShopReviews()
{
    // Ratings run from "1.00" to "5.00", so row 3 holds "4.00" and "reviewer3".
    std::vector<TShopReview> reviews(5);
    for (int i = 0; i < 5; ++i) {
        reviews[i].Assessment = QStringLiteral("%1.00").arg(i + 1);
        reviews[i].ReviewerName = QStringLiteral("reviewer%1").arg(i);
        reviews[i].Comment = QStringLiteral("comment %1").arg(i);
        reviews[i].ItemName = QStringLiteral("item %1").arg(i);
        // Each review falls one day after the previous one, so rows differ in their date column
        // too.
        reviews[i].ReviewDay = TDateTime(46000.0 + i);
    }
    return reviews;
}

TProductReview ProductReview()
{
    return TProductReview(QStringLiteral("4.00"), QStringLiteral("name"), QStringLiteral("http://a/"),
                          QStringLiteral("12"), QStringLiteral("30"), QStringLiteral("http://img/"), 1, true,
                          QStringLiteral("grade"), TDateTime(46000.0), QStringLiteral("use"), QStringLiteral("user"),
                          QStringLiteral("repeat"), QStringLiteral("title"), QStringLiteral("body"),
                          QStringLiteral("product name"), QStringLiteral("http://item/"));
}

std::map<QString, QString> DefaultTemplates(TReviewType::TType type)
{
    // Reads the real template file from the source tree, so the HTML tests render the same pages
    // the program ships with.
    return TReviewHtml::LoadFromFile(TestSupport::SourceDir() + QStringLiteral("/template/template.ini"), type)
        .Templates;
}

class ExportDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        // Prompt is passed in here, so it must exist before the dialog and outlive it. The member
        // order below keeps that true.
        Dialog = std::make_unique<TFormExportSelectedReview>(nullptr, 2, Prompt);
        Dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Dialog.get()));
    }

    // Column 0 carries the check box that GetCheckedIndices reads.
    void Tick(int row) { Dialog->ListViewReviews->topLevelItem(row)->setCheckState(0, Qt::Checked); }

    QString Path(const char *name) const { return Dir.filePath(QLatin1String(name)); }

    // Dir, Prompt and Dialog are constructed in this order and destroyed in reverse, so the dialog
    // is gone before the prompt it refers to.
    QTemporaryDir Dir;
    TScriptedPrompt Prompt;
    std::unique_ptr<TFormExportSelectedReview> Dialog;
};

TEST_F(ExportDialogTest, ListShowsOneUntickedRowPerReviewInCsvColumns)
{
    Dialog->SetShopReviews(ShopReviews());
    QTreeWidget *list = Dialog->ListViewReviews;
    EXPECT_EQ(Dialog->windowTitle(), QStringLiteral("選択レビュー出力"));
    // Shop reviews use 22 columns; product reviews use 17 (see the next test).
    ASSERT_EQ(list->columnCount(), 22);
    ASSERT_EQ(list->topLevelItemCount(), 5);
    EXPECT_EQ(list->topLevelItem(3)->text(0), QStringLiteral("4.00"));
    EXPECT_EQ(list->topLevelItem(3)->text(1), QStringLiteral("reviewer3"));
    EXPECT_EQ(list->topLevelItem(3)->text(17), QStringLiteral("item 3"));
    EXPECT_TRUE(Dialog->GetCheckedIndices().empty());

    struct Case
    {
        int column;
        Qt::Alignment horizontal;
    };
    // Alignment varies by column, so one sample per alignment group is checked, masked to its
    // horizontal bits.
    for (const Case c : {Case{0, Qt::AlignHCenter}, Case{1, Qt::AlignLeft}, Case{3, Qt::AlignRight},
                         Case{9, Qt::AlignHCenter}, Case{16, Qt::AlignRight}, Case{21, Qt::AlignLeft}}) {
        SCOPED_TRACE(c.column);
        const auto alignment = Qt::Alignment(list->topLevelItem(0)->textAlignment(c.column));
        EXPECT_EQ(alignment & Qt::AlignHorizontal_Mask, c.horizontal);
    }
}

TEST_F(ExportDialogTest, ProductRowFillsAllSeventeenColumns)
{
    Dialog->SetProductReviews({ProductReview()});
    QTreeWidget *list = Dialog->ListViewReviews;
    ASSERT_EQ(list->columnCount(), 17);
    EXPECT_EQ(list->headerItem()->text(16), QStringLiteral("商品URL"));
    const QTreeWidgetItem *row = list->topLevelItem(0);
    EXPECT_EQ(row->text(9), QStringLiteral("2025/12/09"));
    EXPECT_EQ(row->text(15), QStringLiteral("product name"));
    EXPECT_EQ(row->text(16), QStringLiteral("http://item/"));
}

TEST_F(ExportDialogTest, NothingTickedSavesNothing)
{
    // With an empty list, both actions stop at the info message, so exactly two prompts are
    // recorded and no save or folder dialog is opened.
    Dialog->SetShopReviews({});
    EXPECT_EQ(Dialog->ListViewReviews->topLevelItemCount(), 0);
    Dialog->ActionSaveToCsv->trigger();
    Dialog->ActionSaveToHtml->trigger();
    EXPECT_EQ(Prompt.Texts(TKind::Info), (QStringList{NothingTicked, NothingTicked}));
    EXPECT_EQ(Prompt.Shown.size(), 2u); // no file or folder dialog
}

TEST_F(ExportDialogTest, TickedRowsAreWrittenInRowOrder)
{
    Dialog->SetShopReviews(ShopReviews());
    // Ticking in the order 3 then 1 checks that the output follows row order, not tick order.
    Tick(3);
    Tick(1);
    EXPECT_EQ(Dialog->GetCheckedIndices(), (std::set<int>{1, 3}));

    Prompt.Paths = {Path("picked.csv")};
    Dialog->ActionSaveToCsv->trigger();
    EXPECT_EQ(Prompt.Texts(TKind::SaveFile),
              QStringList{QStringLiteral("CSVファイル(*.CSV)|*.CSV|すべてのファイル(*.*)|*.*")});
    EXPECT_EQ(Prompt.Texts(TKind::Info), QStringList{QStringLiteral("CSVファイルを保存しました。")});
    const QByteArray csv = TestSupport::ReadFileBytes(Path("picked.csv"));
    const auto first = csv.indexOf("reviewer1");
    const auto second = csv.indexOf("reviewer3");
    ASSERT_GE(first, 0);
    EXPECT_GT(second, first);
    // One header line plus the two ticked rows gives three CRLF line ends.
    EXPECT_EQ(csv.count("\r\n"), 3); // header and two rows
    EXPECT_FALSE(csv.contains("reviewer0"));
}

TEST_F(ExportDialogTest, TickedRowsBecomeHtmlPages)
{
    Dialog->SetShopReviews(ShopReviews());
    Dialog->SetTemplates(DefaultTemplates(TReviewType::Shop));
    Dialog->ActionSelectAll->trigger();
    EXPECT_EQ(Dialog->GetCheckedIndices().size(), 5u);

    // Cancelling the folder choice writes nothing.
    Dialog->ActionSaveToHtml->trigger();
    EXPECT_TRUE(QDir(Dir.path()).isEmpty());
    EXPECT_TRUE(Prompt.Texts(TKind::Info).isEmpty());

    Prompt.Paths = {Dir.path()};
    Dialog->ActionSaveToHtml->trigger();
    // The folder prompt appears twice: once for the cancelled request above and once for this one.
    EXPECT_EQ(Prompt.Texts(TKind::Folder),
              (QStringList(2, QStringLiteral("HTMLファイルを保存するフォルダーを選択してください。"))));
    EXPECT_EQ(Prompt.Texts(TKind::Info), QStringList{QStringLiteral("HTMLファイルを作成しました。")});
    // Two reviews a page: three pages.
    for (const char *page : {"review1.html", "review2.html", "review3.html"})
        EXPECT_TRUE(QFile::exists(Path(page))) << page;
    EXPECT_FALSE(QFile::exists(Path("review4.html")));
}

TEST_F(ExportDialogTest, ListAndCsvShowDecodedTextAndPagesKeepTheReferences)
{
    std::vector<TShopReview> reviews = ShopReviews();
    // The name and comment hold HTML character references, which the list and the CSV should show
    // decoded.
    reviews[0].ReviewerName = QStringLiteral(u"田中 &amp; 佐藤");
    reviews[0].Comment = QStringLiteral("&lt;b&gt;");
    Dialog->SetShopReviews(reviews);
    Dialog->SetTemplates(DefaultTemplates(TReviewType::Shop));
    EXPECT_EQ(Dialog->ListViewReviews->topLevelItem(0)->text(1), QStringLiteral(u"田中 & 佐藤"));
    EXPECT_EQ(Dialog->ListViewReviews->topLevelItem(0)->text(10), QStringLiteral("<b>"));
    Tick(0);

    // The CSV save takes the first path and the later HTML save takes the folder.
    Prompt.Paths = {Path("picked.csv"), Dir.path()};
    Dialog->ActionSaveToCsv->trigger();
    const QByteArray csv = TestSupport::ReadFileBytes(Path("picked.csv"));
    // The name appears decoded, in the CSV's byte encoding and wrapped in quotes, while the plain
    // comment below is written without quotes.
    EXPECT_TRUE(csv.contains(",\"\x93\x63\x92\x86 & \x8D\xB2\x93\xA1\",")) << csv.constData();
    EXPECT_TRUE(csv.contains(",<b>,")) << csv.constData();

    Dialog->ActionSaveToHtml->trigger();
    const QString page = QString::fromUtf8(TestSupport::ReadFileBytes(Path("review1.html")));
    // The pages keep the references exactly as stored, not the decoded text.
    EXPECT_TRUE(page.contains(QStringLiteral(u"田中 &amp; 佐藤"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("&lt;b&gt;"))) << page.toStdString();
}

TEST_F(ExportDialogTest, SelectClearUnticksEveryRow)
{
    Dialog->SetProductReviews({ProductReview(), ProductReview()});
    Tick(0);
    // Clear unticks the row ticked just before, so the CSV save falls back to the nothing-ticked
    // message.
    Dialog->ActionSelectClear->trigger();
    EXPECT_TRUE(Dialog->GetCheckedIndices().empty());
    Dialog->ActionSaveToCsv->trigger();
    EXPECT_EQ(Prompt.Texts(TKind::Info), QStringList{NothingTicked});
}

TEST_F(ExportDialogTest, ContainerHoldsTheTickedReviewsOfTheKindShown)
{
    Dialog->SetProductReviews({ProductReview(), ProductReview()});
    Tick(1);
    const std::unique_ptr<TReviewContainer> container = Dialog->GetSelectedContainer();
    // Because the list shows product reviews, the container must be the product kind. A failed
    // cast yields null and stops the test.
    const auto *products = dynamic_cast<const TProductReviewContainer *>(container.get());
    ASSERT_NE(products, nullptr);
    EXPECT_EQ(products->GetCount(), 1);
    EXPECT_EQ(Dialog->GetCheckedProductReviews().size(), 1u);
}

TEST_F(ExportDialogTest, WriteFailureWarnsAndKeepsTheDialog)
{
    Dialog->SetShopReviews(ShopReviews());
    Tick(0);
    // The subfolder does not exist, so the write fails: one warning, no success message, and the
    // dialog stays open.
    Prompt.Paths = {Path("missing/picked.csv")};
    Dialog->ActionSaveToCsv->trigger();
    EXPECT_EQ(Prompt.Texts(TKind::Warning).size(), 1);
    EXPECT_TRUE(Prompt.Texts(TKind::Info).isEmpty());
    EXPECT_TRUE(Dialog->isVisible());
}

TEST(ExportFromMainWindow, DialogGetsEveryReviewOfTheCurrentGrid)
{
    auto prompt = std::make_shared<TScriptedPrompt>();
    TFormMain form(prompt);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    TGridReviews *grid = form.GetCurrentGrid();
    ASSERT_EQ(grid, form.GetGrid(TReviewType::Shop));
    const TShopReviewContainer page(ShopReviews());
    // The grid holds the same five shop reviews as the dialog tests.
    grid->AddReviews(&page);
    // The rating filter hides the reviews rated below 4.
    grid->SetAssessmentFilter(4);
    ASSERT_EQ(grid->GetVisibleCount(), 2);

    QStringList names;
    int columns = 0;
    // Runs once the dialog opens modally, copies its rows and column count, then rejects it so the
    // trigger call returns.
    TModalAnswer<TFormExportSelectedReview> answer([&](TFormExportSelectedReview *dialog) {
        for (int i = 0; i < dialog->ListViewReviews->topLevelItemCount(); ++i)
            names << dialog->ListViewReviews->topLevelItem(i)->text(1);
        columns = dialog->ListViewReviews->columnCount();
        dialog->reject();
    });
    FindByName<QAction>(form, "ActionExportSelectedReview")->trigger();
    ASSERT_TRUE(answer.Answered());
    EXPECT_EQ(columns, 22);
    // All five names arrive even though only two rows pass the filter, so the export takes every
    // review of the grid rather than only the visible ones.
    EXPECT_EQ(names, (QStringList{QStringLiteral("reviewer0"), QStringLiteral("reviewer1"), QStringLiteral("reviewer2"),
                                  QStringLiteral("reviewer3"), QStringLiteral("reviewer4")}));
}

} // namespace
