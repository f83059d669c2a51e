// links: velliqua_ui
// The review grid with 100,000 reviews: adding them page by page (15 reviews,
// as the marketplace serves them) to a shown grid, adding pages once it holds
// them all, switching the rating filter, and what a held review costs in memory.
#include "engine/TReviewContainer.h"
#include "engine/TShopReview.h"
#include "ui/TGridReviews.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int PageSize = 15;
constexpr int TotalReviews = 100000;

QApplication &App()
{
    static int argc = 1;
    static char name[] = "grid_bench";
    static char *argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

TShopReview Review(int i)
{
    TShopReview r;
    r.Assessment = QString::number(1 + i % 5) + QStringLiteral(".00");
    r.ReviewerName = QStringLiteral("購入者さん%1").arg(i);
    r.ReviewerUrl = QStringLiteral("https://review.rakuten.co.jp/reviewer/%1/").arg(i);
    r.ReviewerNumber = QString::number(i % 300);
    r.ReviewerAge = QStringLiteral("40");
    r.ReviewerSex = i % 2;
    r.ReviewerBuy = true;
    r.ReviewDay = TDateTime(46000.0 - i / 50);
    r.Comment =
        QStringLiteral("迅速な対応ありがとうございました。梱包も丁寧で、商品も説明通りでした。またお願いします。");
    r.SelectionOfGoods = r.AmountOfInformation = r.Payment = r.Staff = r.Package = r.Delivery = 1 + i % 5;
    r.ItemName = QStringLiteral("有機栽培 緑茶 100g 3袋セット");
    r.ItemUrl = QStringLiteral("https://item.rakuten.co.jp/shop/item%1/").arg(i % 40);
    return r;
}

std::vector<TShopReviewContainer> Pages()
{
    std::vector<TShopReviewContainer> pages;
    for (int first = 0; first < TotalReviews; first += PageSize) {
        std::vector<TShopReview> reviews;
        for (int i = first; i < std::min(first + PageSize, TotalReviews); ++i)
            reviews.push_back(Review(i));
        pages.emplace_back(std::move(reviews));
    }
    return pages;
}

// Adds every page to a shown grid; the counters give the slowest page.
void BM_AddPagesToShownGrid(benchmark::State &state)
{
    App();
    const std::vector<TShopReviewContainer> pages = Pages();
    double slowestMs = 0;
    double totalMs = 0;
    for (auto _ : state) {
        TGridShopReviews grid;
        grid.resize(1000, 600);
        grid.show();
        grid.SetAssessmentFilter(static_cast<int>(state.range(0)));
        for (const TShopReviewContainer &page : pages) {
            QElapsedTimer timer;
            timer.start();
            grid.AddReviews(&page);
            QCoreApplication::processEvents(); // the repaint the page causes
            const double ms = timer.nsecsElapsed() / 1e6;
            slowestMs = std::max(slowestMs, ms);
            totalMs += ms;
        }
        benchmark::DoNotOptimize(grid.GetReviewCount());
    }
    state.counters["pages"] = static_cast<double>(pages.size());
    state.counters["slowest_page_ms"] = slowestMs;
    state.counters["mean_page_ms"] = totalMs / (static_cast<double>(pages.size()) * state.iterations());
}
BENCHMARK(BM_AddPagesToShownGrid)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(1);

// Shows the grid with every page of reviews added.
void ShowWithEveryPage(TGridShopReviews &grid, const std::vector<TShopReviewContainer> &pages)
{
    grid.resize(1000, 600);
    grid.show();
    for (const TShopReviewContainer &page : pages)
        grid.AddReviews(&page);
}

// Pages added to a shown grid that already holds 100,000 reviews: the
// slowest of them is how long the window stays blocked late in a long run.
void BM_AddPageToFullGrid(benchmark::State &state)
{
    App();
    const std::vector<TShopReviewContainer> pages = Pages();
    TGridShopReviews grid;
    ShowWithEveryPage(grid, pages);
    QCoreApplication::processEvents();
    double slowestMs = 0;
    std::size_t next = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        grid.AddReviews(&pages[next++ % pages.size()]);
        QCoreApplication::processEvents();
        slowestMs = std::max(slowestMs, timer.nsecsElapsed() / 1e6);
    }
    state.counters["held_before"] = TotalReviews;
    state.counters["slowest_page_ms"] = slowestMs;
}
BENCHMARK(BM_AddPageToFullGrid)->Unit(benchmark::kMillisecond)->Iterations(200);

// Switching the filter of a shown grid holding every review, repaint included.
void BM_SwitchFilter(benchmark::State &state)
{
    App();
    const std::vector<TShopReviewContainer> pages = Pages();
    TGridShopReviews grid;
    ShowWithEveryPage(grid, pages);
    int filter = 0;
    for (auto _ : state) {
        filter = filter == 0 ? 4 : 0;
        grid.SetAssessmentFilter(filter);
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(grid.GetVisibleCount());
    }
}
BENCHMARK(BM_SwitchFilter)->Unit(benchmark::kMillisecond);

// Heap bytes a held review costs, against the UTF-16 bytes of its text. Each
// page is built and freed around its report, as in a run, so the grid's
// copies own their text.
size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void BM_MemoryPerReview(benchmark::State &state)
{
    App();
    double perReview = 0;
    double textPerReview = 0;
    for (auto _ : state) {
        const size_t before = HeapInUse();
        auto model = std::make_unique<TGridReviewsModelT<TShopReview>>();
        for (int first = 0; first < TotalReviews; first += PageSize) {
            std::vector<TShopReview> reviews;
            for (int i = first; i < std::min(first + PageSize, TotalReviews); ++i)
                reviews.push_back(Review(i));
            const TShopReviewContainer page(std::move(reviews));
            model->AddReviews(&page);
        }
        const size_t after = HeapInUse();
        perReview = static_cast<double>(after - before) / TotalReviews;
        double text = 0;
        for (const TShopReview &r : model->Reviews())
            text += 2.0 * static_cast<double>(r.Assessment.size() + r.ReviewerName.size() + r.ReviewerUrl.size() +
                                              r.ReviewerNumber.size() + r.ReviewerAge.size() + r.Comment.size() +
                                              r.ItemName.size() + r.ItemUrl.size());
        textPerReview = text / TotalReviews;
    }
    state.counters["bytes_per_review"] = perReview;
    state.counters["text_bytes_per_review"] = textPerReview;
    state.counters["record_bytes"] = sizeof(TShopReview);
}
BENCHMARK(BM_MemoryPerReview)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
