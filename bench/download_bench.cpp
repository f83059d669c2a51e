// links: velliqua_engine velliqua_test_support
// A download run of 50 review pages against the local fake marketplace with
// the page pause at 0: the thread's whole cost per page (download, decode,
// parse, report on the main thread) beside the downloader alone and the bare
// libcurl fetch of the same pages. Times are per page.
#include "engine/IThreadReviewObserver.h"
#include "engine/TProxyServerConfig.h"
#include "engine/TReviewContainer.h"
#include "engine/TReviewPageDownloader.h"
#include "engine/TThreadReview.h"
#include "support/FakeMarketplace.h"
#include "support/TestSupport.h"
#include "utility/net/CurlHandle.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <memory>

namespace {

constexpr int PageCount = 50;
const QString ShopPath = QStringLiteral("/shop/4/213310_213310/1.0/");

QString PageUrl(int page)
{
    return QStringLiteral("http://review.rakuten.co.jp") + ShopPath +
           (page == 1 ? QString() : QStringLiteral("?p=%1").arg(page));
}

// The application object, libcurl and a server holding a chain of 50 pages:
// the fixture's first page with its next link renumbered, then its last page.
struct TBench
{
    int Argc = 1;
    char Name[16] = "download_bench";
    char *Argv[2] = {Name, nullptr};
    std::unique_ptr<QCoreApplication> App;
    std::unique_ptr<TestSupport::TFakeMarketplace> Server;
    TProxyServerConfig Proxy;

    TBench()
    {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        App = std::make_unique<QCoreApplication>(Argc, Argv);
        Server = std::make_unique<TestSupport::TFakeMarketplace>();
        const QString pages = TestSupport::FixturePath(QStringLiteral("pages/"));
        const QByteArray first = TestSupport::ReadFileBytes(pages + QStringLiteral("shop_review_p1.html"));
        const QByteArray last = TestSupport::ReadFileBytes(pages + QStringLiteral("shop_review_p3.html"));
        for (int page = 1; page < PageCount; ++page) {
            QByteArray body = first;
            body.replace("/shop/4/213310_213310/1.0/?p=2", PageUrl(page + 1).toLatin1());
            Server->SetPage(PageUrl(page).mid(27).toLatin1(), body);
        }
        Server->SetPage(PageUrl(PageCount).mid(27).toLatin1(), last);
        Proxy = TProxyServerConfig(true, QStringLiteral("127.0.0.1"), Server->Port(), false);
    }
};

TBench &Bench()
{
    static TBench bench;
    return bench;
}

class TCountingObserver final : public QObject, public IThreadReviewObserver
{
public:
    int Reviews = 0;
    QEventLoop *Loop = nullptr;
    void ShowStatus(const QString &) override {}
    void AddFetchedUrl(const QString &) override {}
    void SetProgressMax(int) override {}
    void AddReviews(const TReviewContainer &container) override { Reviews += container.GetCount(); }
    void SetProgressPosition(int) override {}
    void ShowWarning(const QString &message) override { qWarning("%s", qPrintable(message)); }
    void DownloadFinished(bool) override { Loop->quit(); }
    void SetUrlLines(const QStringList &) override {}
};

void SetPerPage(benchmark::State &state)
{
    state.counters["per_page"] = benchmark::Counter(static_cast<double>(state.iterations()) * PageCount,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Ours, whole: the download thread over the 50 pages.
void BM_ThreadRun(benchmark::State &state)
{
    TBench &bench = Bench();
    int reviews = 0;
    for (auto _ : state) {
        TCountingObserver observer;
        QEventLoop loop;
        observer.Loop = &loop;
        TThreadReview thread(&observer, &observer, {PageUrl(1)}, TDateTime(), bench.Proxy, QString(),
                             TReviewSource::Url, TReviewType::Shop, std::chrono::milliseconds(0));
        loop.exec();
        thread.wait();
        reviews = observer.Reviews;
    }
    SetPerPage(state);
    state.counters["reviews_per_run"] = reviews;
}
BENCHMARK(BM_ThreadRun)->Unit(benchmark::kMillisecond)->UseRealTime();

// The downloader alone: fetch and decode, no parsing.
void BM_DownloadAndDecode(benchmark::State &state)
{
    TBench &bench = Bench();
    for (auto _ : state)
        for (int page = 1; page <= PageCount; ++page)
            benchmark::DoNotOptimize(TReviewPageDownloader::Download(PageUrl(page), &bench.Proxy).size());
    SetPerPage(state);
}
BENCHMARK(BM_DownloadAndDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

size_t CountBytes(char *, size_t size, size_t count, void *user)
{
    *static_cast<size_t *>(user) += size * count;
    return size * count;
}

// Bare libcurl: one handle per page through the same proxy, bytes only.
void BM_BareCurlFetch(benchmark::State &state)
{
    TBench &bench = Bench();
    const std::string proxy = "127.0.0.1:" + std::to_string(bench.Server->Port());
    for (auto _ : state) {
        for (int page = 1; page <= PageCount; ++page) {
            const TCurlHandle handle(curl_easy_init());
            CURL *curl = handle.get();
            size_t bytes = 0;
            const QByteArray url = PageUrl(page).toLatin1();
            curl_easy_setopt(curl, CURLOPT_URL, url.constData());
            curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CountBytes);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, &bytes);
            curl_easy_perform(curl);
            benchmark::DoNotOptimize(bytes);
        }
    }
    SetPerPage(state);
}
BENCHMARK(BM_BareCurlFetch)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
