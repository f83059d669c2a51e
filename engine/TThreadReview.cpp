#include "engine/TThreadReview.h"

#include "engine/IThreadReviewObserver.h"
#include "engine/TReviewContainer.h"
#include "engine/TReviewPageDownloader.h"
#include "engine/TReviewPageParser.h"
#include "platform/Exceptions.h"

#include <QCoreApplication>
#include <QEventLoop>

TThreadReview::TThreadReview(IThreadReviewObserver *observer, QObject *context, const QStringList &urls,
                             TDateTime periodStartDate, const TProxyServerConfig &proxyServerConfig,
                             const QString &shopNumber, TReviewSource::TSource reviewSource,
                             TReviewType::TType reviewType, std::chrono::milliseconds pageWait,
                             std::chrono::milliseconds requestTimeLimit)
    : Urls(urls), ReviewType(reviewType), ReviewSource(reviewSource), ShopNumber(shopNumber),
      ProxyServerConfig(proxyServerConfig), PeriodStartDate(periodStartDate), FObserver(observer), FContext(context),
      FPageWait(pageWait), FRequestTimeLimit(requestTimeLimit)
{
    setObjectName(QStringLiteral("ThreadReview"));
    start();
}

TThreadReview::~TThreadReview()
{
    if (!isRunning())
        return;
    Terminate();
    // A report may be waiting for the context's thread: keep serving it
    // (without user input) until the run has ended.
    const bool onContextThread = FContext && FContext->thread() == QThread::currentThread();
    while (!wait(20))
        if (onContextThread)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TThreadReview::Terminate()
{
    requestInterruption();
    {
        std::lock_guard lock(FWaitMutex);
    }
    FWake.notify_all();
}

bool TThreadReview::IsTerminated() const
{
    return isInterruptionRequested();
}

void TThreadReview::run()
{
    // Nothing may leave the thread: every failure becomes the run's warning.
    try {
        Execute();
    } catch (...) {
    }
    try {
        SyncDownloadFinished();
    } catch (...) {
    }
}

void TThreadReview::Execute()
{
    try {
        if (ReviewSource == TReviewSource::ShopNumber) {
            Urls = MakeUrls();
            SyncSetUrlLines();
        }
        Run();
    } catch (const EAbort &) {
        // A transfer aborted by the cancel: the run simply ends.
    } catch (const Exception &e) {
        ErrorMessage = e.Message();
        SyncShowWarning();
    } catch (const std::exception &e) {
        ErrorMessage = QString::fromLocal8Bit(e.what());
        SyncShowWarning();
    }
}

QStringList TThreadReview::MakeUrls()
{
    switch (ReviewType) {
    case TReviewType::Shop:
        return {TReviewPageDownloader::GetShopReviewUrl(ShopNumber)};
    case TReviewType::Product:
        return CollectProductReviewUrls();
    }
    throw EArgumentException(QStringLiteral(u"取得するレビューの種類が不正です。"));
}

QStringList TThreadReview::CollectProductReviewUrls()
{
    StatusText = QStringLiteral(u"商品レビューページのURLを取得しています。");
    SyncShowStatus();
    QStringList result;
    // A cancel ends the search with what was found so far.
    try {
        QString page = Download(TReviewPageDownloader::GetShopSearchUrl(ShopNumber));
        if (IsTerminated())
            return {};
        const int pages = TReviewPageParser::GetSearchPageCount(page);
        if (pages == 0)
            return {};
        Total = pages;
        PageCounter = 0;
        SyncSetProgressMax();
        while (!page.isEmpty()) {
            result += TReviewPageParser::GetItemReviewUrls(page);
            ++PageCounter;
            SyncSetProgressPosition();
            const QString next = TReviewPageParser::GetNextSearchPageUrl(page);
            // A link back to a search page already read would collect the
            // same addresses for ever, with no pause between requests.
            if (next.isEmpty() || IsTerminated() || FFetched.contains(next))
                break;
            page = Download(next);
            if (IsTerminated())
                break;
        }
    } catch (const EAbort &) {
        if (!IsTerminated())
            throw;
    }
    // Search pages list a product several times (adverts, rankings): its
    // first place is kept, so that the run fetches it once.
    result.removeDuplicates();
    return result;
}

void TThreadReview::Run()
{
    StatusText = QStringLiteral(u"レビューを取得しています。");
    SyncShowStatus();
    for (const QString &url : std::as_const(Urls)) {
        // Each address once per run: a line repeated, or a page already
        // reached by following another line, would bring its reviews twice.
        if (FFetched.contains(url))
            continue;
        CurrentUrl = url;
        SyncAddFetchedUrl();
        QString page = Download(CurrentUrl);
        if (IsTerminated())
            return;
        Total = TReviewPageParser::GetTotalReviewCount(page, ReviewType);
        SyncSetProgressMax();
        if (IsTerminated())
            return;
        for (;;) {
            if (!WaitBeforePage())
                return;
            Container = TReviewPageParser::Parse(page, ReviewType);
            Container->SetPeriodDate(PeriodStartDate);
            if (IsTerminated())
                return;
            // A page without reviews ends the whole run.
            if (Container->IsEmpty())
                return;
            SyncAddReviews();
            if (IsTerminated())
                return;
            if (Container->IsBeyondPeriod() || TReviewPageParser::IsLastPage(page, ReviewType))
                break;
            CurrentUrl = TReviewPageParser::GetNextPageUrl(page, ReviewType);
            if (IsTerminated())
                return;
            if (!FetchNextPage(page))
                break;
        }
    }
}

bool TThreadReview::FetchNextPage(QString &page)
{
    if (CurrentUrl.isEmpty())
        return false;
    const QString absolute = TReviewPageDownloader::ResolveRelative(TReviewPageDownloader::ReviewRootUrl(), CurrentUrl);
    // A link back to a page already read would go round for ever, or bring
    // its reviews twice.
    if (FFetched.contains(absolute))
        return false;
    SyncAddFetchedUrl();
    page = Download(absolute);
    return !page.isEmpty();
}

QString TThreadReview::Download(const QString &url)
{
    FFetched.insert(url);
    TDownloadControl control;
    control.IsCancelled = [this] { return IsTerminated(); };
    control.TimeLimit = FRequestTimeLimit;
    return TReviewPageDownloader::Download(url, &ProxyServerConfig, control);
}

bool TThreadReview::WaitBeforePage()
{
    std::unique_lock lock(FWaitMutex);
    FWake.wait_for(lock, FPageWait, [this] { return IsTerminated(); });
    return !IsTerminated();
}

void TThreadReview::Sync(const std::function<void()> &fn)
{
    QString failure;
    bool failed = false;
    QMetaObject::invokeMethod(
        FContext,
        [&] {
            // Exceptions must not cross the event loop: carry them back here.
            try {
                fn();
            } catch (const Exception &e) {
                failed = true;
                failure = e.Message();
            } catch (const std::exception &e) {
                failed = true;
                failure = QString::fromLocal8Bit(e.what());
            } catch (...) {
                failed = true;
            }
        },
        Qt::BlockingQueuedConnection);
    if (failed)
        throw Exception(failure);
}

void TThreadReview::SyncShowStatus()
{
    Sync([this] { FObserver->ShowStatus(StatusText); });
}

void TThreadReview::SyncAddFetchedUrl()
{
    Sync([this] { FObserver->AddFetchedUrl(CurrentUrl); });
}

void TThreadReview::SyncSetProgressMax()
{
    Sync([this] { FObserver->SetProgressMax(Total); });
}

void TThreadReview::SyncAddReviews()
{
    Sync([this] { FObserver->AddReviews(Container.get()); });
}

void TThreadReview::SyncSetProgressPosition()
{
    Sync([this] { FObserver->SetProgressPosition(PageCounter); });
}

void TThreadReview::SyncShowWarning()
{
    Sync([this] { FObserver->ShowWarning(ErrorMessage); });
}

void TThreadReview::SyncDownloadFinished()
{
    Sync([this] { FObserver->DownloadFinished(IsTerminated()); });
}

void TThreadReview::SyncSetUrlLines()
{
    Sync([this] { FObserver->SetUrlLines(Urls); });
}
