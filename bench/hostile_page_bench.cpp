// links: velliqua_engine
// The review page readers on pages built to make a backtracking pattern
// engine slow (tests/engine/HostileReviewPages.h), at 100 KB, 1 MB and 4 MB of
// each shape: the time per page must grow linearly with its size.
#include "engine/TProductReviewPageParser.h"
#include "engine/TReviewPageParser.h"
#include "engine/TShopReviewPageParser.h"
#include "tests/engine/HostileReviewPages.h"

#include <benchmark/benchmark.h>

namespace {

using HostileReviewPages::TKind;

void ReadPage(const QString &page, TKind kind)
{
    switch (kind) {
    case TKind::Product:
        benchmark::DoNotOptimize(TProductReviewPageParser::Parse(page));
        break;
    case TKind::Shop:
        benchmark::DoNotOptimize(TShopReviewPageParser::Parse(page));
        break;
    case TKind::Page:
        for (const auto type : {TReviewType::Shop, TReviewType::Product}) {
            benchmark::DoNotOptimize(TReviewPageParser::IsLastPage(page, type));
            benchmark::DoNotOptimize(TReviewPageParser::GetTotalReviewCount(page, type));
            benchmark::DoNotOptimize(TReviewPageParser::GetNextPageUrl(page, type));
        }
        break;
    }
}

void BM_HostilePage(benchmark::State &state)
{
    const auto &shape = HostileReviewPages::Shapes().at(static_cast<std::size_t>(state.range(0)));
    const QString page = HostileReviewPages::Page(shape, state.range(1));
    state.SetLabel(shape.Name);
    for (auto _ : state)
        ReadPage(page, shape.Kind);
    state.SetBytesProcessed(state.iterations() * page.size()); // characters: bytes of an ASCII page
}

void Sizes(benchmark::internal::Benchmark *bench)
{
    for (std::size_t shape = 0; shape < HostileReviewPages::Shapes().size(); ++shape)
        for (const int64_t size : {100 * 1024, 1024 * 1024, 4 * 1024 * 1024})
            bench->Args({static_cast<int64_t>(shape), size});
}
BENCHMARK(BM_HostilePage)->Apply(Sizes)->Unit(benchmark::kMillisecond);

} // namespace
