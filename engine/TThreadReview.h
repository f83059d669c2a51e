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
#include <functional>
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
// Owned by whoever creates it; delete it after DownloadFinished has returned
// (deleteLater), never inside that report. Deleting it earlier cancels the
// run and waits for it.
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
                  std::chrono::milliseconds requestTimeLimit = TDownloadControl::DefaultTimeLimit);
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
    QString CurrentUrl;
    int Total = 0;
    QString ErrorMessage;
    std::unique_ptr<TReviewContainer> Container;
    QString StatusText;
    int PageCounter = 0;
    TReviewType::TType ReviewType;
    TReviewSource::TSource ReviewSource;
    QString ShopNumber;
    TProxyServerConfig ProxyServerConfig;
    TDateTime PeriodStartDate;

    IThreadReviewObserver *FObserver;
    QObject *FContext;
    std::chrono::milliseconds FPageWait;
    std::chrono::milliseconds FRequestTimeLimit;
    QSet<QString> FFetched; // every address fetched in this run
    std::mutex FWaitMutex;
    std::condition_variable FWake;

    void Execute();
    QStringList MakeUrls();
    QStringList CollectProductReviewUrls();
    void Run();
    // Ends the address (false) or goes on with its next page (true).
    bool FetchNextPage(QString &page);
    QString Download(const QString &url);
    // False when the run was cancelled during the pause.
    bool WaitBeforePage();

    // Runs fn on the context's thread and waits for it; an exception thrown
    // there comes back here as Exception with its message.
    void Sync(const std::function<void()> &fn);
    void SyncShowStatus();
    void SyncAddFetchedUrl();
    void SyncSetProgressMax();
    void SyncAddReviews();
    void SyncSetProgressPosition();
    void SyncShowWarning();
    void SyncDownloadFinished();
    void SyncSetUrlLines();
};
