// links: velliqua_utility_library
// The encoding detector and Base64 on 1 MB of review-like text.
#include "utility/charset/EncodeDetect.h"
#include "utility/library/mail/Base64.h"
#include "utility/text/Utility.Common.h"

#include <benchmark/benchmark.h>

namespace {

// 1 << 20 is 1,048,576; it is both the least length of the review text in characters and the exact
// size of every sample in bytes.
constexpr qsizetype OneMB = 1 << 20;

QString ReviewText()
{
    const QString line = QStringLiteral("商品が届きました。梱包も丁寧で、また利用したいと思います。Thanks! ★★★★☆\r\n");
    // The line is appended whole until the text reaches OneMB characters, so the text can run past
    // OneMB by less than one line.
    QString text;
    while (text.size() < OneMB)
        text += line;
    return text;
}

QByteArray Sample(unsigned short codePage)
{
    // The text is at least OneMB characters and each becomes one byte or more in these code pages,
    // so the encoded bytes reach OneMB and left() trims every sample to exactly OneMB bytes.
    const QByteArray bytes = Utility::Common::TStringUtils::UnicodeToAnsi(ReviewText(), codePage).bytes;
    return bytes.left(OneMB);
}

void Detect(benchmark::State &state, unsigned short codePage)
{
    // Code page 0 skips conversion and measures a plain ASCII buffer of OneMB 'a' bytes.
    const QByteArray bytes = codePage ? Sample(codePage) : QByteArray(OneMB, 'a');
    for (auto _ : state)
        benchmark::DoNotOptimize(EncodeDetect::CheckEncoding(bytes));
    // Counting input bytes per iteration makes the report a throughput figure in bytes per second.
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_DetectUtf8(benchmark::State &state)
{
    Detect(state, 65001);
}
void BM_DetectShiftJis(benchmark::State &state)
{
    Detect(state, 932);
}
void BM_DetectEucJp(benchmark::State &state)
{
    Detect(state, 20932);
}
void BM_DetectAscii(benchmark::State &state)
{
    Detect(state, 0);
}

void BM_Base64Encode(benchmark::State &state)
{
    const RawByteString bytes(Sample(65001));
    for (auto _ : state)
        benchmark::DoNotOptimize(TBase64::Encode(bytes, state.range(0) != 0));
    state.SetBytesProcessed(state.iterations() * bytes.Length());
}

void BM_Base64Decode(benchmark::State &state)
{
    // The input is encoded once, outside the timed loop, and the rate counts the encoded text's
    // length rather than the sample's OneMB.
    const RawByteString text = TBase64::Encode(RawByteString(Sample(65001)), true);
    for (auto _ : state)
        benchmark::DoNotOptimize(TBase64::Decode(text));
    state.SetBytesProcessed(state.iterations() * text.Length());
}

} // namespace

BENCHMARK(BM_DetectUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectShiftJis)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectEucJp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectAscii)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Base64Encode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Base64Decode)->Unit(benchmark::kMillisecond);
