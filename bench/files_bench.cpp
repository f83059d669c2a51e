// links: velliqua_utility
// Reading an 8 MB CSV-like file line by line through the buffered reader at
// several buffer sizes, beside reading it whole and splitting; and saving a
// 1 MB HTML page as UTF-8.
#include "platform/FileWriting.h"
#include "utility/files/StringUtility.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// 8 << 20 is 8,388,608 bytes.
constexpr qsizetype FileSize = 8 << 20;

const QTemporaryDir &Folder()
{
    // The static folder lives until the program exits, and the file written in it is shared by
    // every benchmark.
    static QTemporaryDir dir;
    return dir;
}

QString BigFile()
{
    // The file is written once, on the first call; because only whole lines are appended, it ends
    // slightly past FileSize, which is why the reserve adds one line.
    static const QString path = [] {
        const QString p = Folder().filePath("big.csv");
        const QByteArray line =
            "\"2026/12/01\",\"5\",\"\x83\x8C\x83\x72\x83\x85\x81\x5B\",\"Thanks, will buy again\"\r\n";
        QByteArray content;
        content.reserve(FileSize + line.size());
        while (content.size() < FileSize)
            content += line;
        QFile file(p);
        // qFatal ends the run when the sample cannot be written in full, so no benchmark reads a
        // short file.
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qFatal("cannot write the sample file");
        return p;
    }();
    return path;
}

void LoadArrayFromFile(benchmark::State &state)
{
    const QString path = BigFile();
    // The argument is the reader's buffer size in KiB: 1, 64 or 1024 by the registrations below.
    const int kib = static_cast<int>(state.range(0));
    for (auto _ : state) {
        TRawByteStringDynArray lines = TUtility::LoadArrayFromFile(path, kib);
        benchmark::DoNotOptimize(lines.data());
    }
    // The rate counts FileSize, not the file's slightly larger true size.
    state.SetBytesProcessed(state.iterations() * FileSize);
}
BENCHMARK(LoadArrayFromFile)->Arg(1)->Arg(64)->Arg(1024)->Unit(benchmark::kMillisecond);

void ReadWholeAndSplit(benchmark::State &state)
{
    const QString path = BigFile();
    for (auto _ : state) {
        QByteArray all = ReadWholeFile(path);
        // Dropping every CR first leaves the split on LF with lines free of their CR endings.
        all.replace("\r", "");
        QList<QByteArray> lines = all.split('\n');
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetBytesProcessed(state.iterations() * FileSize);
}
BENCHMARK(ReadWholeAndSplit)->Unit(benchmark::kMillisecond);

void SaveHtmlPage(benchmark::State &state)
{
    QString page;
    // The page grows to about 349,525 characters, enough for roughly 1 MB of UTF-8.
    while (page.size() < (1 << 20) / 3)
        page += QStringLiteral("<div class=\"review\">商品が届きました。梱包も丁寧でした。</div>\r\n");
    const QString path = Folder().filePath("review1.html");
    for (auto _ : state)
        TUtility::SaveToFile(path, page, 65001);
    // The UTF-8 size is computed after the loop, so it is kept out of the timing, and the rate
    // then counts bytes actually written as UTF-8.
    state.SetBytesProcessed(state.iterations() * page.toUtf8().size());
}
BENCHMARK(SaveHtmlPage)->Unit(benchmark::kMillisecond);

} // namespace
