#include "engine/TThreadReview.h"

#include "engine/IThreadReviewObserver.h"
#include "engine/TReviewContainer.h"
#include "engine/TReviewPageDownloader.h"
#include "engine/TReviewPageParser.h"
#include "platform/CrossThread.h"
#include "platform/Exceptions.h"
#include "utility/errors/ErrorText.h"

namespace {

// The addresses once each, in their first place and first spelling;
// spellings of one request (e.g. with and without a fragment) are one.
QStringList OncePerRequest(const QStringList &urls)
{
    QSet<QString> requests;
    QStringList kept;
    for (const QString &url : urls) {
        const qsizetype before = requests.size();
        requests.insert(TReviewPageDownloader::RequestAddress(url));
        if (requests.size() != before)
            kept.append(url);
    }
    return kept;
}

// The warning of a page reached by a next-page link that holds no reviews
// (a maintenance page, say): named like a failed download.
QString UnreadablePageText(const QString &url, const QString &page)
{
    return QStringLiteral(u"ページからレビューを読み取れませんでした：%1").arg(url) + QLatin1Char('\n') +
           (page.isEmpty()
                ? QStringLiteral(u"前のページから次のページとして開いたページが空でした。")
                : QStringLiteral(u"前のページから次のページとして開いたページにレビューがありませんでした。"));
}

} // namespace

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
    JoinServingEvents(*this);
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
            SyncSetUrlLines(Urls);
        }
        Run();
    } catch (const EAbort &) {
        // A transfer aborted by the cancel: the run simply ends.
    } catch (...) {
        SyncShowWarning(ErrorText());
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
    SyncShowStatus(QStringLiteral(u"商品レビューページのURLを取得しています。"));
    QStringList result;
    // A cancel ends the search with what was found so far.
    try {
        QString page = Download(TReviewPageDownloader::GetShopSearchUrl(ShopNumber));
        if (IsTerminated())
            return {};
        const int pages = TReviewPageParser::GetSearchPageCount(page);
        if (pages == 0)
            return {};
        SyncSetProgressMax(pages);
        int pageCounter = 0;
        while (!page.isEmpty()) {
            result += TReviewPageParser::GetItemReviewUrls(page);
            SyncSetProgressPosition(++pageCounter);
            const QString next = TReviewPageParser::GetNextSearchPageUrl(page);
            // A link back to a search page already read would collect the
            // same addresses for ever, with no pause between requests.
            if (next.isEmpty() || IsTerminated() || WasFetched(next))
                break;
            page = Download(next);
            if (IsTerminated())
                break;
        }
    } catch (const EAbort &) {
        if (!IsTerminated())
            throw;
    }
    // Search pages list a product several times (adverts, rankings), also
    // with a fragment: its first place is kept, so that the run fetches it
    // once.
    return OncePerRequest(result);
}

void TThreadReview::Run()
{
    SyncShowStatus(QStringLiteral(u"レビューを取得しています。"));
    for (const QString &url : std::as_const(Urls)) {
        // Each address once per run: a line repeated, or a page already
        // reached by following another line, would bring its reviews twice.
        if (WasFetched(url))
            continue;
        SyncAddFetchedUrl(url);
        QString page = Download(url);
        if (IsTerminated())
            return;
        SyncSetProgressMax(TReviewPageParser::GetTotalReviewCount(page, ReviewType));
        if (IsTerminated())
            return;
        QString followed; // the address of a page reached by a next-page link
        for (;;) {
            if (!WaitBeforePage())
                return;
            const std::unique_ptr<TReviewContainer> container = TReviewPageParser::Parse(page, ReviewType);
            container->SetPeriodDate(PeriodStartDate);
            if (IsTerminated())
                return;
            if (container->IsEmpty()) {
                // An address without reviews yet is normal; a page promised by
                // the one before is not, and what arrived so far is not the whole.
                if (!followed.isEmpty())
                    throw Exception(UnreadablePageText(followed, page));
                break;
            }
            SyncAddReviews(*container);
            if (IsTerminated())
                return;
            if (container->IsBeyondPeriod() || TReviewPageParser::IsLastPage(page, ReviewType))
                break;
            const QString nextUrl = TReviewPageParser::GetNextPageUrl(page, ReviewType);
            if (IsTerminated())
                return;
            if (!FetchNextPage(nextUrl, page, followed))
                break;
        }
    }
}

bool TThreadReview::FetchNextPage(const QString &nextUrl, QString &page, QString &absolute)
{
    if (nextUrl.isEmpty())
        return false;
    const QString target = TReviewPageDownloader::ResolveRelative(TReviewPageDownloader::ReviewRootUrl(), nextUrl);
    // A link back to a page already read would go round for ever, or bring
    // its reviews twice.
    if (WasFetched(target))
        return false;
    SyncAddFetchedUrl(nextUrl);
    absolute = target;
    page = Download(absolute);
    return true;
}

bool TThreadReview::WasFetched(const QString &url) const
{
    return FFetched.contains(TReviewPageDownloader::RequestAddress(url));
}

QString TThreadReview::Download(const QString &url)
{
    FFetched.insert(TReviewPageDownloader::RequestAddress(url));
    TDownloadControl control;
    control.IsCancelled = [this] { return IsTerminated(); };
    control.TimeLimit = FRequestTimeLimit;
    try {
        return TReviewPageDownloader::Download(url, &ProxyServerConfig, control);
    } catch (const EAbort &) {
        throw;
    } catch (...) {
        // With several addresses the transfer's own message ("HTTP/1.1 404
        // Not Found") does not tell which one to fix.
        throw Exception(QStringLiteral(u"ページを取得できませんでした：%1").arg(url) + QLatin1Char('\n') + ErrorText());
    }
}

bool TThreadReview::WaitBeforePage()
{
    std::unique_lock lock(FWaitMutex);
    FWake.wait_for(lock, FPageWait, [this] { return IsTerminated(); });
    return !IsTerminated();
}

void TThreadReview::SyncShowStatus(const QString &text)
{
    CallOnThread(FContext, [&] { FObserver->ShowStatus(text); });
}

void TThreadReview::SyncAddFetchedUrl(const QString &url)
{
    CallOnThread(FContext, [&] { FObserver->AddFetchedUrl(url); });
}

void TThreadReview::SyncSetProgressMax(int total)
{
    CallOnThread(FContext, [&] { FObserver->SetProgressMax(total); });
}

void TThreadReview::SyncAddReviews(const TReviewContainer &container)
{
    CallOnThread(FContext, [&] { FObserver->AddReviews(container); });
}

void TThreadReview::SyncSetProgressPosition(int position)
{
    CallOnThread(FContext, [&] { FObserver->SetProgressPosition(position); });
}

void TThreadReview::SyncShowWarning(const QString &message)
{
    CallOnThread(FContext, [&] { FObserver->ShowWarning(message); });
}

void TThreadReview::SyncDownloadFinished()
{
    CallOnThread(FContext, [&] { FObserver->DownloadFinished(IsTerminated()); });
}

void TThreadReview::SyncSetUrlLines(const QStringList &lines)
{
    CallOnThread(FContext, [&] { FObserver->SetUrlLines(lines); });
}
