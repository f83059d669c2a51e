/*
 * Checks the review grid's item model and its table views. The model tests cover which reviews
 * enter the model (period start, kind of container, null), which of them each rating filter shows,
 * each column's text and alignment, and that every shown cell equals the cell the container writes
 * to CSV. TModelChecker wraps several models so that any complaint from Qt's model tester fails
 * the running test. The view tests cover the widget's fixed settings and its forwarding to the
 * model. They also check that column titles fit and that a width the user drags stays through new
 * pages, filter changes and Clear.
 */
#include "ui/TGridReviews.h"

#include "engine/TProductReview.h"
#include "engine/TReviewContainer.h"
#include "engine/TShopReview.h"
#include "platform/CommaText.h"
#include "support/ShopRatingColumns.h"
#include "support/TestSupport.h"
#include "utility/text/Utility.Common.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Qt's model tester only logs what it finds wrong in its warning mode; this
// turns each of its complaints into a failure of the running test.
class TModelChecker final
{
public:
    // The comma expression saves the current handler and installs Handle before FTester is built.
    // Every complaint the tester makes, including any made while it is being constructed,
    // therefore passes through Handle.
    explicit TModelChecker(QAbstractItemModel *model)
        : FTester((Previous() = qInstallMessageHandler(&TModelChecker::Handle), model),
                  QAbstractItemModelTester::FailureReportingMode::Warning)
    {}
    // Restores the handler that was active before. Previous() is a single static slot, so only one
    // checker may be alive at a time.
    ~TModelChecker() { qInstallMessageHandler(Previous()); }
    TModelChecker(const TModelChecker &) = delete;
    TModelChecker &operator=(const TModelChecker &) = delete;

private:
    // Handle is a plain function pointer with no object behind it, so the saved handler has to
    // live in this static slot.
    static QtMessageHandler &Previous()
    {
        static QtMessageHandler previous = nullptr;
        return previous;
    }

    // Only messages in the "qt.modeltest" category become test failures. Any other message goes on
    // to the earlier handler, or is dropped when Previous() is null.
    static void Handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (context.category && qstrcmp(context.category, "qt.modeltest") == 0)
            ADD_FAILURE() << "model tester: " << message.toStdString();
        else if (Previous())
            Previous()(type, context, message);
    }

    QAbstractItemModelTester FTester;
};

TDateTime Day(int y, int m, int d)
{
    return TDateTime::Encode(y, m, d);
}

TShopReview Shop(const QString &assessment, const QString &name = QStringLiteral("客"),
                 TDateTime day = TDateTime(46000.0))
{
    TShopReview r;
    r.Assessment = assessment;
    r.ReviewerName = name;
    r.ReviewDay = day;
    return r;
}

TProductReview Product(const QString &assessment, const QString &name = QStringLiteral("客"))
{
    TProductReview r;
    r.Assessment = assessment;
    r.ReviewerName = name;
    r.ReviewDay = TDateTime(46000.0);
    return r;
}

// A default period start means no period limit. In ReviewsBeforeThePeriodNeverEnter, a
// default-built TDateTime admits every review, including the undated one.
TShopReviewContainer ShopPage(std::vector<TShopReview> reviews, TDateTime periodStart = {})
{
    TShopReviewContainer page(std::move(reviews));
    page.SetPeriodDate(periodStart);
    return page;
}

// Column 1 holds the reviewer name, as ShopColumnsTextAndAlignment shows with "A&B".
std::vector<QString> Names(const TGridReviewsModelT<TShopReview> &model)
{
    std::vector<QString> out;
    for (int row = 0; row < model.rowCount(); ++row)
        out.push_back(model.data(model.index(row, 1), Qt::DisplayRole).toString());
    return out;
}

std::vector<QString> V(std::initializer_list<const char *> names)
{
    std::vector<QString> out;
    for (const char *n : names)
        out.push_back(QString::fromUtf8(n));
    return out;
}

// The records of a CSV text: each ends with CR LF outside quotes.
QStringList CsvRecords(const QString &text)
{
    QStringList records;
    QString record;
    bool quoted = false;
    // Each quote flips the quoted state. A doubled quote inside a field flips it twice and leaves
    // it unchanged, so in "a""b" followed by CR LF, the CR LF ends the record. A CR LF inside
    // quotes stays part of the record's text.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'"')
            quoted = !quoted;
        if (!quoted && text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            records << record;
            record.clear();
            // Skips the LF; the CR was never appended, so neither character of the record end
            // appears in the record.
            ++i;
            continue;
        }
        record += text[i];
    }
    // Anything left over means the text did not end with CR LF.
    EXPECT_TRUE(record.isEmpty()) << "a last line without CR LF";
    return records;
}

// Saves the container as CSV, shows it in a grid and checks that the grid
// shows the file's titles and cells, each cell on one line.
template <class T> void ExpectGridShowsTheCsvCells(const TReviewContainerT<T> &container)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("reviews.csv"));
    container.SaveToCsv(path);
    // The file is read back as raw bytes and decoded, so the comparison is against what SaveToCsv
    // actually wrote.
    const QStringList records =
        CsvRecords(Utility::Common::TStringUtils::ToUnicode(RawByteString(TestSupport::ReadFileBytes(path)), 932));
    TGridReviewsModelT<T> model;
    model.AddReviews(&container);
    ASSERT_EQ(model.rowCount(), container.GetCount());
    // One title record plus one record per review. For example, three reviews give four records.
    ASSERT_EQ(records.size(), model.rowCount() + 1);

    const QStringList titles = CommaText::Read(records[0]);
    ASSERT_EQ(titles.size(), model.columnCount());
    for (int column = 0; column < model.columnCount(); ++column)
        EXPECT_EQ(model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(), titles[column]) << column;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QStringList cells = CommaText::Read(records[row + 1]);
        ASSERT_EQ(cells.size(), model.columnCount()) << "row " << row;
        for (int column = 0; column < model.columnCount(); ++column) {
            // CR and LF each become one space, so CR LF becomes two. "一行目\r\n二行目" is expected to
            // show with two spaces, and a lone LF with one.
            QString expected = cells[column];
            expected.replace(QStringLiteral("\r"), QStringLiteral(" "))
                .replace(QStringLiteral("\n"), QStringLiteral(" "));
            EXPECT_EQ(model.data(model.index(row, column), Qt::DisplayRole).toString(), expected)
                << "row " << row << ", column " << column;
        }
    }
}

} // namespace

// Which reviews each rating filter shows: the floor of the score against the
// threshold, and an unreadable score passing every filter.
TEST(TGridReviewsModel, RatingFilterShowsReviewsAtLeastTheThreshold)
{
    struct Case
    {
        int filter;
        std::vector<QString> shown;
    };
    // A review passes when the whole part of its score is at least the filter. With filter 4,
    // "h3.99" counts as 3 and is hidden; with filter 3 it is shown. "g0.5" counts as 0, so only
    // filter 0 shows it. An empty or non-numeric score passes every filter.
    const Case cases[] = {
        {0, V({"a5", "b3", "c4", "d-empty", "e-text", "f4.5", "g0.5", "h3.99"})},
        {1, V({"a5", "b3", "c4", "d-empty", "e-text", "f4.5", "h3.99"})},
        {3, V({"a5", "b3", "c4", "d-empty", "e-text", "f4.5", "h3.99"})},
        {4, V({"a5", "c4", "d-empty", "e-text", "f4.5"})},
        {5, V({"a5", "d-empty", "e-text"})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter);
        TGridReviewsModelT<TShopReview> model;
        TModelChecker checker(&model);
        model.SetAssessmentFilter(c.filter);
        const TShopReviewContainer page1 =
            ShopPage({Shop("5.00", "a5"), Shop("3.00", "b3"), Shop("4.00", "c4"), Shop("", "d-empty")});
        const TShopReviewContainer page2 =
            ShopPage({Shop("abc", "e-text"), Shop("4.50", "f4.5"), Shop("0.50", "g0.5"), Shop("3.99", "h3.99")});
        model.AddReviews(&page1);
        model.AddReviews(&page2);
        EXPECT_EQ(Names(model), c.shown);
        // GetReviewCount counts every held review, including those the filter hides.
        // GetVisibleCount counts only the rows shown.
        EXPECT_EQ(model.GetReviewCount(), 8);
        EXPECT_EQ(model.GetVisibleCount(), static_cast<int>(c.shown.size()));
    }
}

TEST(TGridReviewsModel, FirstPageAtFilter4KeepsAllAndShowsTwo)
{
    TGridReviewsModelT<TShopReview> model;
    TModelChecker checker(&model);
    // A filter set before the first page arrives still applies to that page.
    model.SetAssessmentFilter(4);
    const auto page = ShopPage({Shop("5.00"), Shop("3.00"), Shop("4.00")});
    model.AddReviews(&page);
    EXPECT_EQ(model.Reviews().size(), 3u);
    // Visible indices point into Reviews(). Here 0 and 2 are the 5.00 and 4.00 reviews, and the
    // 3.00 review at index 1 is held but not shown.
    EXPECT_EQ(model.VisibleIndices(), (std::vector<unsigned>{0, 2}));
    EXPECT_EQ(model.GetReviewCount(), 3);
    EXPECT_EQ(model.rowCount(), 2);
}

TEST(TGridReviewsModel, ChangingTheFilterRebuildsTheRowsAndTheSameFilterDoesNothing)
{
    TGridReviewsModelT<TShopReview> model;
    TModelChecker checker(&model);
    model.SetAssessmentFilter(4);
    const auto page = ShopPage({Shop("5.00", "x"), Shop("3.00", "y"), Shop("4.00", "z")});
    model.AddReviews(&page);

    // The spy starts after setup, so it counts only resets caused by the calls below.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.SetAssessmentFilter(4);
    EXPECT_EQ(resets.count(), 0);

    model.SetAssessmentFilter(0);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(Names(model), V({"x", "y", "z"}));
}

TEST(TGridReviewsModel, ClearKeepsTheFilter)
{
    TGridReviewsModelT<TShopReview> model;
    TModelChecker checker(&model);
    // Clear drops the reviews but keeps filter 3, so the second page's "low" (2.00) stays hidden.
    model.SetAssessmentFilter(3);
    const auto first = ShopPage({Shop("1.00"), Shop("5.00")});
    model.AddReviews(&first);
    model.Clear();
    EXPECT_EQ(model.GetReviewCount(), 0);
    EXPECT_EQ(model.rowCount(), 0);

    const auto second = ShopPage({Shop("2.00", "low"), Shop("3.00", "ok")});
    model.AddReviews(&second);
    EXPECT_EQ(model.GetAssessmentFilter(), 3);
    EXPECT_EQ(Names(model), V({"ok"}));
}

// Only the reviews on or after the container's period start day enter the
// grid; the time of day does not matter.
TEST(TGridReviewsModel, ReviewsBeforeThePeriodNeverEnter)
{
    struct Case
    {
        TDateTime periodStart;
        std::vector<QString> shown;
    };
    const TDateTime eighth = Day(2026, 6, 8);
    // The period start compares days, not times. A start at midnight on the 8th and a start at
    // 0.75 of that day both admit "8th-late" at 0.9 of the day. "5th" is always before the start,
    // "undated" is kept only when there is no period, and a start on the 11th admits nothing.
    const Case cases[] = {
        {TDateTime(), V({"10th", "8th-late", "5th", "undated"})},
        {eighth, V({"10th", "8th-late"})},
        {TDateTime(eighth.Value() + 0.75), V({"10th", "8th-late"})},
        {Day(2026, 6, 11), V({})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.periodStart.Value());
        TGridReviewsModelT<TShopReview> model;
        TModelChecker checker(&model);
        const auto page =
            ShopPage({Shop("5.00", "10th", Day(2026, 6, 10)), Shop("5.00", "8th-late", TDateTime(eighth.Value() + 0.9)),
                      Shop("5.00", "5th", Day(2026, 6, 5)), Shop("5.00", "undated", TDateTime())},
                     c.periodStart);
        model.AddReviews(&page);
        EXPECT_EQ(Names(model), c.shown);
        // The review count equals the number shown here. Reviews before the period are never held
        // at all, unlike reviews hidden by the rating filter.
        EXPECT_EQ(model.GetReviewCount(), static_cast<int>(c.shown.size()));
    }
}

TEST(TGridReviewsModel, ContainerOfTheOtherKindChangesNothing)
{
    TGridReviewsModelT<TShopReview> shops;
    TGridReviewsModelT<TProductReview> products;
    QSignalSpy inserted(&shops, &QAbstractItemModel::rowsInserted);
    const TProductReviewContainer productPage(std::vector<TProductReview>{Product("5.00")});
    const auto shopPage = ShopPage({Shop("5.00")});

    // Each model takes only its own kind of container. A container of the other kind, or null,
    // adds nothing and emits no rowsInserted.
    shops.AddReviews(&productPage);
    products.AddReviews(&shopPage);
    shops.AddReviews(nullptr);

    EXPECT_EQ(shops.GetReviewCount(), 0);
    EXPECT_EQ(products.GetReviewCount(), 0);
    EXPECT_EQ(inserted.count(), 0);
}

TEST(TGridReviewsModel, GetReviewsCopiesTheShownReviewsInRowOrder)
{
    TGridReviewsModelT<TShopReview> model;
    // Even with no reviews, GetReviews returns a container rather than null.
    std::unique_ptr<TReviewContainer> empty = model.GetReviews();
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->IsEmpty());

    const auto page = ShopPage({Shop("5.00", "a"), Shop("1.00", "b"), Shop("4.00", "c")}, Day(2020, 1, 1));
    model.AddReviews(&page);
    // The filter is applied after the page is added, so rows are rebuilt. Only "a" (5.00) and "c"
    // (4.00) remain, and they are copied in row order.
    model.SetAssessmentFilter(4);
    std::unique_ptr<TReviewContainer> out = model.GetReviews();
    auto *shops = dynamic_cast<TShopReviewContainer *>(out.get());
    ASSERT_NE(shops, nullptr);
    ASSERT_EQ(shops->Reviews.size(), 2u);
    EXPECT_EQ(shops->Reviews[0].ReviewerName, "a");
    EXPECT_EQ(shops->Reviews[1].ReviewerName, "c");
    // The copy's period start reads 0.0, not the page's 2020-01-01.
    EXPECT_EQ(shops->PeriodStartDate.Value(), 0.0);
}

TEST(TGridReviewsModel, ShopColumnsTextAndAlignment)
{
    TShopReview r = Shop("4.00", QStringLiteral("A&B"), Day(2026, 3, 4));
    r.ReviewerNumber = "12";
    r.ReviewerSex = 1;
    r.ReviewerBuy = true;
    r.Comment = QStringLiteral("一行目\n二行目");
    r.SelectionOfGoods = 3;
    r.AmountOfInformation = 0;
    r.Payment = -1;
    r.ItemPoint = "5";

    TGridReviewsModelT<TShopReview> model;
    const auto page = ShopPage({r});
    model.AddReviews(&page);

    struct Case
    {
        int column;
        QString text;
        Qt::Alignment alignment;
    };
    const Case cases[] = {
        {0, "4.00", Qt::AlignHCenter},
        {1, "A&B", Qt::AlignLeft},
        {3, "12", Qt::AlignRight},
        {6, QStringLiteral("女性"), Qt::AlignHCenter},
        {7, QStringLiteral("購入者"), Qt::AlignHCenter},
        {9, "2026/03/04", Qt::AlignHCenter},
        {10, QStringLiteral("一行目 二行目"), Qt::AlignLeft},
        {11, "3", Qt::AlignRight},
        {12, "", Qt::AlignRight},
        {13, "", Qt::AlignRight},
        {21, "5", Qt::AlignLeft},
    };
    ASSERT_EQ(model.columnCount(), 22);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        const QModelIndex index = model.index(0, c.column);
        EXPECT_EQ(model.data(index, Qt::DisplayRole).toString(), c.text);
        // Every cell also centres vertically, so each expected horizontal alignment is combined
        // with AlignVCenter.
        EXPECT_EQ(model.data(index, Qt::TextAlignmentRole).value<Qt::Alignment>(), c.alignment | Qt::AlignVCenter);
    }
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("評価"));
    EXPECT_EQ(model.headerData(14, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("スタッフの応対"));
    EXPECT_EQ(model.headerData(21, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("商品評価"));
    // The held review keeps its line break; only the cell shows one line.
    EXPECT_EQ(model.Reviews()[0].Comment, QStringLiteral("一行目\n二行目"));
}

// Each rating shows in its own column, under its title.
TEST(TGridReviewsModel, EachShopRatingHasItsOwnColumn)
{
    TGridReviewsModelT<TShopReview> model;
    // Each rating gets a distinct value, so a rating shown under the wrong title shows the wrong
    // text.
    const auto page = ShopPage({TestSupport::WithDistinctRatings(Shop("4.00"))});
    model.AddReviews(&page);
    for (const TestSupport::TShopRatingColumn &c : TestSupport::ShopRatingColumns()) {
        SCOPED_TRACE(c.Title.toStdString());
        EXPECT_EQ(model.headerData(c.Column, Qt::Horizontal, Qt::DisplayRole).toString(), c.Title);
        EXPECT_EQ(model.data(model.index(0, c.Column), Qt::DisplayRole).toString(), c.Text);
        EXPECT_EQ(model.data(model.index(0, c.Column), Qt::TextAlignmentRole).value<Qt::Alignment>(),
                  Qt::AlignRight | Qt::AlignVCenter);
    }
}

TEST(TGridReviewsModel, ProductColumnsTextAndAlignment)
{
    TProductReview r = Product("3.00");
    r.Use = "use";
    r.Body = "body";
    r.ItemUrl = "http://item";
    TGridReviewsModelT<TProductReview> model;
    const TProductReviewContainer page(std::vector<TProductReview>{r});
    model.AddReviews(&page);

    // Product grids have 17 columns, against 22 for shop grids.
    ASSERT_EQ(model.columnCount(), 17);
    EXPECT_EQ(model.data(model.index(0, 10), Qt::DisplayRole).toString(), "use");
    EXPECT_EQ(model.data(model.index(0, 14), Qt::DisplayRole).toString(), "body");
    EXPECT_EQ(model.data(model.index(0, 16), Qt::DisplayRole).toString(), "http://item");
    for (int column : {11, 12, 13, 14, 15, 16})
        EXPECT_EQ(model.data(model.index(0, column), Qt::TextAlignmentRole).value<Qt::Alignment>(),
                  Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(model.headerData(13, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("レビューのタイトル"));
    EXPECT_EQ(model.headerData(16, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("商品URL"));
}

// Every cell the grid shows is the CSV file's cell (on one line), for values
// that tempt a second rule: no score, line breaks, character references, a
// NUL, commas and quotes, unrated ratings.
TEST(TGridReviewsModel, EveryCellIsTheCsvCell)
{
    // A NUL character followed by a literal character reference. The grid must show whatever the
    // CSV holds for this value, with no separate rule of its own.
    const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("&amp;b");
    TShopReview awkward = Shop(QString(), QStringLiteral("田中 &amp; 佐藤, \"客\""), Day(2026, 3, 4));
    awkward.ReviewerSex = 0;
    awkward.Comment = QStringLiteral("一行目\r\n二行目\n&lt;三&gt; &#x7530;");
    awkward.SelectionOfGoods = 5;
    awkward.Payment = 0;
    awkward.ItemName = nul;
    awkward.ItemPoint = QStringLiteral(" 4.00 ");
    // An all-default review sits between the awkward one and a plain one, so empty fields are
    // compared too.
    ExpectGridShowsTheCsvCells(TShopReviewContainer({awkward, TShopReview(), Shop(QStringLiteral("1.00"))}));

    TProductReview product = Product(QString(), QStringLiteral("&quot;名前&quot;"));
    product.ReviewerBuy = true;
    product.Title = QStringLiteral("&amp;amp; そのまま");
    product.Body = QStringLiteral("一行目\n\n三行目") + nul;
    product.ItemUrl = QStringLiteral("http://item/?a=1&amp;b=2");
    ExpectGridShowsTheCsvCells(TProductReviewContainer({product, TProductReview(), Product(QStringLiteral("5.00"))}));
}

TEST(TGridReviews, ViewAllowsSingleCellsOnlyAndForwardsToItsModel)
{
    TGridShopReviews grid;
    EXPECT_EQ(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(grid.selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(grid.selectionBehavior(), QAbstractItemView::SelectItems);
    EXPECT_FALSE(grid.wordWrap());
    EXPECT_FALSE(grid.isSortingEnabled());

    TGridReviews &base = grid;
    const auto page = ShopPage({Shop("5.00"), Shop("1.00")});
    // With filter 2 the 5.00 review shows and the 1.00 review is held but hidden. The count is
    // therefore 2, the visible count 1, and the view's model has one row.
    base.SetAssessmentFilter(2);
    base.AddReviews(&page);
    EXPECT_EQ(base.GetReviewCount(), 2);
    EXPECT_EQ(base.GetVisibleCount(), 1);
    EXPECT_EQ(grid.model()->rowCount(), 1);
}

namespace {

// Drags the right edge of a column's title by dx, as the user widens it.
void DragColumnEdge(QHeaderView *header, int column, int dx)
{
    // The press lands on the last pixel of the section, at the title's right edge, where the
    // header starts a resize. The move then takes two steps before the release.
    const QPoint edge(header->sectionViewportPosition(column) + header->sectionSize(column) - 1, header->height() / 2);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, edge);
    QTest::mouseMove(header->viewport(), edge + QPoint(dx / 2, 0));
    QTest::mouseMove(header->viewport(), edge + QPoint(dx, 0));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, edge + QPoint(dx, 0));
}

} // namespace

// Every title fits its column, for both kinds.
TEST(TGridReviews, ColumnsOpenWideEnoughForTheirTitles)
{
    TGridShopReviews shop;
    TGridProductReviews product;
    for (TGridReviews *grid : std::initializer_list<TGridReviews *>{&shop, &product}) {
        QHeaderView *header = grid->horizontalHeader();
        // The header margin is counted on both sides of the title.
        const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int column = 0; column < header->count(); ++column) {
            const QString title = grid->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
            SCOPED_TRACE(title.toStdString());
            EXPECT_GE(header->sectionSize(column), header->fontMetrics().horizontalAdvance(title) + margins);
        }
    }
}

// The user widens a column with the mouse, and the width stays while pages
// arrive, the filter changes and a new run clears the grid.
TEST(TGridReviews, UserWidensAColumnAndTheWidthStays)
{
    TGridShopReviews grid;
    grid.resize(800, 400);
    grid.show();
    // Section positions and the header's height used by the drag are only meaningful once the
    // window is shown and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QHeaderView *header = grid.horizontalHeader();
    const int before = header->sectionSize(10);
    const int untouched = header->sectionSize(11);

    DragColumnEdge(header, 10, 80);
    const int widened = header->sectionSize(10);
    // The check asks for at least 60 of the 80 pixels dragged, which leaves some slack below the
    // full distance.
    EXPECT_GE(widened, before + 60);

    const auto page = ShopPage({Shop("5.00"), Shop("1.00")});
    grid.AddReviews(&page);
    grid.SetAssessmentFilter(4);
    grid.Clear();
    // Lets any queued events from adding, filtering and clearing run before the widths are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(header->sectionSize(10), widened);
    // An unchanged column 11 shows that the drag widened only column 10.
    EXPECT_EQ(header->sectionSize(11), untouched);
}
