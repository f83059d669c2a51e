#pragma once

#include "engine/TProxyServerConfig.h"
#include "engine/TReviewPageDownloader.h"
#include "engine/TReviewType.h"
#include "platform/TDateTime.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

class IThreadReviewObserver;
class TReviewContainer;

// One download run on a worker thread: fetches the review pages of every
// address (or of the addresses found from a shop number), has each page
// parsed and lends the reviews to the observer. Every report runs on the
// thread of the context object (the user-interface thread) while the worker
// waits; DownloadFinished is always the last one.
//
// Owned by whoever creates it, never self-deleting. Delete it once it has
// finished (its finished signal, which follows DownloadFinished), never
// inside a report: the worker is still waiting for that report to return.
// Deleting it earlier cancels the run and joins the worker while serving
// the report it may be blocked in.
class TThreadReview final : public QThread
{
public:
    static constexpr std::chrono::milliseconds DefaultPageWait{500};

    // Starts the run at once. The address lines and the proxy settings are
    // copied, so the caller may change its own while the run goes on.
    // pageWait is the pause before every page, requestTimeLimit the longest
    // one page request may take; both shorter only in tests and benchmarks.
    TThreadReview(IThreadReviewObserver *observer, QObject *context, const QStringList &urls, TDateTime periodStartDate,
                  const TProxyServerConfig &proxyServerConfig, const QString &shopNumber,
                  TReviewSource::TSource reviewSource, TReviewType::TType reviewType,
                  std::chrono::milliseconds pageWait = DefaultPageWait,
                  std::chrono::milliseconds requestTimeLimit = TDownloadControl::ConfiguredTimeLimit());
    ~TThreadReview() override;
    Q_DISABLE_COPY_MOVE(TThreadReview)

    // Cancels the run: it ends at the next test point, a transfer under way
    // is aborted and the pause ends at once. Callable from any thread.
    void Terminate();
    bool IsTerminated() const;

protected:
    void run() override;

private:
    QStringList Urls;
    TReviewType::TType ReviewType;
    TReviewSource::TSource ReviewSource;
    QString ShopNumber;
    TProxyServerConfig ProxyServerConfig;
    TDateTime PeriodStartDate;

    IThreadReviewObserver *FObserver;
    QObject *FContext;
    std::chrono::milliseconds FPageWait;
    std::chrono::milliseconds FRequestTimeLimit;
    QSet<QString> FFetched; // every request made in this run (RequestAddress)
    std::mutex FWaitMutex;
    std::condition_variable FWake;

    void Execute();
    QStringList MakeUrls();
    QStringList CollectProductReviewUrls();
    void Run();
    // Ends the address (false) or goes on with the page at nextUrl (true),
    // fetched into page from the absolute address.
    bool FetchNextPage(const QString &nextUrl, QString &page, QString &absolute);
    bool WasFetched(const QString &url) const;
    // A failure names the address, then gives the downloader's message on
    // the next line; a cancel passes as EAbort.
    QString Download(const QString &url);
    // False when the run was cancelled during the pause.
    bool WaitBeforePage();

    // The reports: each runs on the context's thread while the worker waits;
    // an exception thrown there comes back here.
    void SyncShowStatus(const QString &text);
    void SyncAddFetchedUrl(const QString &url);
    void SyncSetProgressMax(int total);
    void SyncAddReviews(const TReviewContainer &container);
    void SyncSetProgressPosition(int position);
    void SyncShowWarning(const QString &message);
    void SyncDownloadFinished();
    void SyncSetUrlLines(const QStringList &lines);
};
