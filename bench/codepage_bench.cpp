// links: velliqua_utility
// Code-page conversion of about 1 MB of Japanese text: our functions beside
// the bare ICU call on the same input, so the cost of the wrapper shows.

#include "utility/charset/MECSUtils.h"
#include "utility/text/Utility.Common.h"

#include <benchmark/benchmark.h>
#include <unicode/ucnv.h>

#include <vector>

namespace {

using Utility::Common::TStringUtils;

// Review text as the marketplace pages carry it: kana, kanji, full-width
// forms, ASCII digits and the odd wave dash.
const QString &SampleText()
{
    // The lambda runs once, on the first call, and every benchmark then shares the same text.
    static const QString text = [] {
        const QString paragraph =
            u"ご注文ありがとうございました。商品は丁寧に梱包されており、到着も早くて満足しています。"
            u"色合いは写真よりも少し明るめですが、サイズはぴったりでした～。送料無料でこの価格なら文句なしの★５つです！"
            u"また機会があれば利用させていただきます。スタッフの皆様の対応も親切で安心して買い物ができました。"
            u"価格：3,980円（税込）／配送：宅配便―到着まで2日。\r\n"_qs;
        QString all;
        // The loop stops once the text holds at least 349,526 characters (1,048,576 / 3 rounded
        // up), whole paragraphs at a time, so its three-byte characters come to about 1 MB in
        // UTF-8.
        while (all.size() * 3 < 1024 * 1024)
            all += paragraph;
        return all;
    }();
    return text;
}

// Owns one ICU converter: it is opened by name with fallback mappings on, and closed when the
// object is destroyed.
struct TIcu
{
    explicit TIcu(const char *name)
    {
        UErrorCode err = U_ZERO_ERROR;
        converter = ucnv_open(name, &err);
        ucnv_setFallback(converter, true);
    }
    ~TIcu() { ucnv_close(converter); }
    UConverter *converter;
};

void DecodeBareIcu(benchmark::State &state, const char *name, unsigned short codePage)
{
    // Our own encoder produces the input, so the bare ICU decode and the wrapper decode read the
    // same bytes for a code page.
    const QByteArray bytes = TStringUtils::UnicodeToAnsi(SampleText(), codePage).bytes;
    TIcu icu(name);
    for (auto _ : state) {
        // The buffer is allocated inside the timed loop, so each iteration pays for it; it allows
        // one UTF-16 unit per input byte plus 16 spare.
        std::vector<UChar> out(bytes.size() + 16);
        UErrorCode err = U_ZERO_ERROR;
        const int32_t n = ucnv_toUChars(icu.converter, out.data(), static_cast<int32_t>(out.size()), bytes.constData(),
                                        static_cast<int32_t>(bytes.size()), &err);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void DecodeWrapper(benchmark::State &state, unsigned short codePage, bool withFix)
{
    const RawByteString bytes = TStringUtils::UnicodeToAnsi(SampleText(), codePage);
    for (auto _ : state) {
        // withFix picks ToUnicode; otherwise the benchmark times AnsiToUTF16 on the same bytes.
        QString text = withFix ? TStringUtils::ToUnicode(bytes, codePage) : AnsiToUTF16(bytes, codePage);
        benchmark::DoNotOptimize(text.constData());
    }
    // The rate counts encoded input bytes, the same measure the bare ICU decode uses.
    state.SetBytesProcessed(state.iterations() * bytes.bytes.size());
}

void BM_DecodeEucJp_Icu(benchmark::State &state)
{
    // Each bare ICU benchmark names the converter it pairs with a code page: euc-jp-2007 for
    // 20932, UTF-8 for 65001, and ibm-943_P15A-2003 for 932 below.
    DecodeBareIcu(state, "euc-jp-2007", 20932);
}
void BM_DecodeEucJp_AnsiToUTF16(benchmark::State &state)
{
    DecodeWrapper(state, 20932, false);
}
void BM_DecodeEucJp_ToUnicode(benchmark::State &state)
{
    DecodeWrapper(state, 20932, true);
}
void BM_DecodeUtf8_Icu(benchmark::State &state)
{
    DecodeBareIcu(state, "UTF-8", 65001);
}
void BM_DecodeUtf8_UTF8ToUTF16(benchmark::State &state)
{
    DecodeWrapper(state, 65001, false);
}
void BM_DecodeUtf8_ToUnicode(benchmark::State &state)
{
    DecodeWrapper(state, 65001, true);
}

void BM_Encode932_Icu(benchmark::State &state)
{
    const QString &text = SampleText();
    TIcu icu("ibm-943_P15A-2003");
    for (auto _ : state) {
        // The output allows two bytes per UTF-16 unit plus 16 spare, and it too is allocated
        // inside the timed loop.
        std::vector<char> out(text.size() * 2 + 16);
        UErrorCode err = U_ZERO_ERROR;
        const int32_t n =
            ucnv_fromUChars(icu.converter, out.data(), static_cast<int32_t>(out.size()),
                            reinterpret_cast<const UChar *>(text.constData()), static_cast<int32_t>(text.size()), &err);
        benchmark::DoNotOptimize(n);
    }
    // Encode rates count UTF-16 input bytes (two per unit), so they compare with one another but
    // not with the decode rates, which count encoded bytes.
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}

void EncodeWrapper(benchmark::State &state, bool withFix)
{
    const QString &text = SampleText();
    for (auto _ : state) {
        // withFix picks UnicodeToAnsi; otherwise UTF16ToAnsi runs on the same text with code page
        // 932.
        RawByteString bytes = withFix ? TStringUtils::UnicodeToAnsi(text, 932) : UTF16ToAnsi(text, 932);
        benchmark::DoNotOptimize(bytes.bytes.constData());
    }
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}

void BM_Encode932_UTF16ToAnsi(benchmark::State &state)
{
    EncodeWrapper(state, false);
}
void BM_Encode932_UnicodeToAnsi(benchmark::State &state)
{
    EncodeWrapper(state, true);
}

} // namespace

BENCHMARK(BM_DecodeEucJp_Icu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeEucJp_AnsiToUTF16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeEucJp_ToUnicode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeUtf8_Icu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeUtf8_UTF8ToUTF16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeUtf8_ToUnicode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode932_Icu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode932_UTF16ToAnsi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode932_UnicodeToAnsi)->Unit(benchmark::kMillisecond);
