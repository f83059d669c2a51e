// links: velliqua_utility
// Cutting a 4 MB text into lines (LF only, so the CR LF and CR searches find
// nothing), wrapping it by cells, and grouping long digit runs.
#include "utility/files/StringUtility.h"

#include <benchmark/benchmark.h>

namespace {

const QString &BigText()
{
    static const QString text = [] {
        const QString line = QStringLiteral("レビューありがとうございます。 Thanks, will buy again 12345\n");
        QString t;
        while (t.size() < (4 << 20))
            t += line;
        return t;
    }();
    return text;
}

void SplitLine(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(TUtility::SplitLine(BigText()));
    state.SetBytesProcessed(state.iterations() * BigText().size() * 2);
}
BENCHMARK(SplitLine)->Unit(benchmark::kMillisecond);

void WordRap(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(TUtility::WordRap(BigText(), 40, QStringLiteral("\n")));
    state.SetBytesProcessed(state.iterations() * BigText().size() * 2);
}
BENCHMARK(WordRap)->Unit(benchmark::kMillisecond);

void ToCommaText(benchmark::State &state)
{
    const QString digits(state.range(0), u'7');
    for (auto _ : state)
        benchmark::DoNotOptimize(TUtility::ToCommaText(digits));
}
BENCHMARK(ToCommaText)->Arg(1 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

} // namespace
