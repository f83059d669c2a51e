// links: velliqua_engine
// 100,000 reviews written as HTML pages of 15 with the shipped templates, and
// as a CSV file.
#include "engine/TReviewContainer.h"
#include "engine/TReviewHtml.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int ReviewCount = 100000;

// The shipped templates, as the build copies them beside the program; the
// source path is the fallback, as __FILE__ is relative when the compiler
// cache rewrites paths.
QString TemplateFolder()
{
    // The program's folder comes from resolving the /proc/self/exe link, so the lookup does not
    // depend on the working directory but does need a Linux-style /proc.
    const QDir benchDir = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).dir();
    const QString built = benchDir.filePath(QStringLiteral("../app/template"));
    // Only the presence of template.ini marks the built folder as usable; its contents are not
    // checked here.
    if (QFileInfo::exists(built + QStringLiteral("/template.ini")))
        return built;
    return QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../template"));
}

std::vector<TShopReview> Reviews()
{
    std::vector<TShopReview> reviews;
    reviews.reserve(ReviewCount);
    // Fields vary with i so the pages are not all alike. For i = 13 the rating is "4.00", the
    // month is 2 and the day is 14. The day stays within 1..28, so every month yields a real date.
    for (int i = 0; i < ReviewCount; ++i)
        reviews.emplace_back(QStringLiteral("%1.00").arg(1 + i % 5), QStringLiteral(u"購入者%1").arg(i),
                             QStringLiteral("https://review.example/user/%1").arg(i), QString::number(i % 100),
                             QStringLiteral("30"), QString(), i % 2, i % 3 == 0, QStringLiteral(u"大関"),
                             TDateTime::Encode(2024, 1 + i % 12, 1 + i % 28),
                             QStringLiteral(u"対応が早く、梱包も丁寧でした。\nまた利用します。"), 5, 4, 3, 4, 5, 4,
                             QStringLiteral(u"緑茶 100g"), QStringLiteral("https://item.example/%1").arg(i), QString(),
                             QStringLiteral(u"香りが良い"), QStringLiteral("4"));
    return reviews;
}

void BM_HtmlPages(benchmark::State &state)
{
    TReviewHtml::SetTemplateFolder(TemplateFolder());
    const TReviewHtml html = TReviewHtml::LoadDefault(TReviewType::Shop);
    // An empty template set makes the run report an error instead of timing a loop that writes
    // nothing.
    if (html.Templates.empty()) {
        state.SkipWithError("the shipped templates were not found");
        return;
    }
    const TShopReviewContainer container(Reviews());
    QTemporaryDir dir;
    QStringList paths;
    for (auto _ : state)
        container.SaveToHtml(dir.path(), html.Templates, paths, 15);
    // The rate multiplies the size of paths after the loop by the number of iterations, so it
    // counts the pages listed there for each pass.
    state.counters["pages/s"] =
        benchmark::Counter(static_cast<double>(paths.size()) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["pages"] = static_cast<double>(paths.size());
}

void BM_Csv(benchmark::State &state)
{
    const TShopReviewContainer container(Reviews());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("reviews.csv"));
    for (auto _ : state)
        container.SaveToCsv(path);
    state.counters["reviews/s"] =
        benchmark::Counter(static_cast<double>(ReviewCount) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["bytes"] = static_cast<double>(QFileInfo(path).size());
}

} // namespace

// Each iteration writes the whole set of 100,000 reviews, so two fixed iterations keep the run
// short.
BENCHMARK(BM_HtmlPages)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Csv)->Unit(benchmark::kMillisecond)->Iterations(2);
