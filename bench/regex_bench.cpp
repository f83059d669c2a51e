// links: velliqua_utility
#include "utility/text/Utility.Common.h"

#ifndef PCRE2_CODE_UNIT_WIDTH
#define PCRE2_CODE_UNIT_WIDTH 16
#endif
#include <pcre2.h>

#include <benchmark/benchmark.h>

#include <QString>

namespace {

using Utility::Common::TRegexUtility;

// About 60 KB of review-page markup with the searched field near the end, as a
// parser sees it for the last review of a page.
QString ReviewPage()
{
    QString page = QStringLiteral("<html><head><title>みんなのレビュー</title></head><body>\n");
    int review = 0;
    // Review blocks are appended until the page reaches at least 61,440 characters, so it can
    // overshoot by up to one block.
    while (page.size() < 60 * 1024) {
        page += QStringLiteral("<div class=\"revRvwUserSec\"><span class=\"revUserNm\">購入者さん%1</span>"
                               "<span class=\"revRvwUserEntryCnt\">%2件</span>\n"
                               "<p class=\"revRvwUserEntryCmt\">とても良い商品でした。また買いたいと思います。"
                               "梱包も丁寧で、配送も早かったです。</p></div>\n")
                    .arg(review)
                    .arg(review % 97);
        ++review;
    }
    // The only text that matches is appended last, so every search has to scan past all the review
    // blocks first.
    page += QStringLiteral("<span class=\"revRvwUserEntryDate dtreviewed\">2015-03-01</span></body></html>");
    return page;
}

// Group 1 captures the year. For "2015-03-01" the result is "2015".
const QString Pattern = QStringLiteral("<span class=\"revRvwUserEntryDate dtreviewed\">([\\d]+)-[\\d]+-[\\d]+</span>");

// What a helper without a cache does: compile, match once, free.
QString CompileEveryCall(const QString &subject, const QString &pattern)
{
    pcre2_compile_context *context = pcre2_compile_context_create(nullptr);
    // With NEWLINE_ANY, CR, LF and CR LF all count as line ends, which only matters for patterns
    // that use ^, $ or dot.
    pcre2_set_newline(context, PCRE2_NEWLINE_ANY);
    int error = 0;
    PCRE2_SIZE offset = 0;
    // Lengths are given in UTF-16 code units to match the 16-bit code unit width.
    // PCRE2_MATCH_INVALID_UTF lets matching continue through invalid UTF-16 instead of refusing
    // the subject.
    pcre2_code *code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.utf16()), pattern.size(),
                                     PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &error, &offset, context);
    pcre2_compile_context_free(context);
    pcre2_match_data *data = pcre2_match_data_create_from_pattern(code, nullptr);
    QString result;
    // A return above 1 means group 1 was set. Ovector slots 2 and 3 hold its start and end, so the
    // group's text is the slice v[2]..v[3].
    if (pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.utf16()), subject.size(), 0, 0, data, nullptr) > 1) {
        const PCRE2_SIZE *v = pcre2_get_ovector_pointer(data);
        result = subject.mid(qsizetype(v[2]), qsizetype(v[3] - v[2]));
    }
    pcre2_match_data_free(data);
    pcre2_code_free(code);
    return result;
}

void BM_GetRegexTextCached(benchmark::State &state)
{
    const QString page = ReviewPage();
    for (auto _ : state)
        benchmark::DoNotOptimize(TRegexUtility::GetRegexText(page, Pattern));
    state.SetBytesProcessed(state.iterations() * page.size() * 2);
}
BENCHMARK(BM_GetRegexTextCached);

void BM_CompileEveryCall(benchmark::State &state)
{
    const QString page = ReviewPage();
    // The check runs once, outside the timing, so both benchmarks are known to measure the same
    // result.
    if (CompileEveryCall(page, Pattern) != TRegexUtility::GetRegexText(page, Pattern))
        state.SkipWithError("the two ways disagree");
    for (auto _ : state)
        benchmark::DoNotOptimize(CompileEveryCall(page, Pattern));
    state.SetBytesProcessed(state.iterations() * page.size() * 2);
}
BENCHMARK(BM_CompileEveryCall);

// A short field text, where compiling dominates.
void BM_ShortTextCached(benchmark::State &state)
{
    // The text holds just the matched span, so compiling the pattern rather than scanning the text
    // dominates each call.
    const QString text = QStringLiteral("<span class=\"revRvwUserEntryDate dtreviewed\">2015-03-01</span>");
    for (auto _ : state)
        benchmark::DoNotOptimize(TRegexUtility::GetRegexText(text, Pattern));
}
BENCHMARK(BM_ShortTextCached);

void BM_ShortTextCompileEveryCall(benchmark::State &state)
{
    const QString text = QStringLiteral("<span class=\"revRvwUserEntryDate dtreviewed\">2015-03-01</span>");
    for (auto _ : state)
        benchmark::DoNotOptimize(CompileEveryCall(text, Pattern));
}
BENCHMARK(BM_ShortTextCompileEveryCall);

} // namespace
