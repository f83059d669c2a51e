/*
 * Tests a background run that downloads marketplace review pages through a proxy set to a local
 * fake server, and reports its progress to an observer. SetUp maps each request path to a stored
 * page. Start builds the run with the recording observer in both of its first two places.
 * WaitFinished serves Qt events until the observer has seen the final report and the thread has
 * stopped. The observer turns each report into one text line, so most tests compare whole event
 * sequences or filtered parts of them. It also notes any report that arrives on a thread other
 * than its own.
 */
#include "engine/IThreadReviewObserver.h"
#include "engine/TReviewContainer.h"
#include "engine/TThreadReview.h"
#include "platform/Exceptions.h"
#include "support/FakeMarketplace.h"
#include "support/TestSupport.h"
#include "utility/text/Utility.Common.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <stdexcept>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using TestSupport::FixturePath;
using TestSupport::ReadFileBytes;
using TestSupport::TFakeMarketplace;
using TestSupport::TFakeReply;

// First page of a shop's reviews. SetUp serves it from shop_review_p1.html, which holds 3 reviews
// and links on to pages 2 and 3.
const QString ShopP1 = QStringLiteral("http://review.rakuten.co.jp/shop/4/213310_213310/1.0/");
// Page 2 as page 1 links to it, in relative form. The run reports a followed link in this
// spelling, not as an absolute address.
const QString ShopP2Link = QStringLiteral("/shop/4/213310_213310/1.0/?p=2");
// The same page 2 in absolute form. Warnings name a failed page by the address actually requested,
// so they use this form.
const QString ShopP2 = QStringLiteral("http://review.rakuten.co.jp/shop/4/213310_213310/1.0/?p=2");
const QString ShopP3Link = QStringLiteral("http://review.rakuten.co.jp/shop/4/213310_213310/1.0/?p=3");
// Served from the page 3 fixture, so it yields 2 reviews and no further page to follow.
const QString OtherShop = QStringLiteral("http://review.rakuten.co.jp/shop/4/999_999/1.0/");
// Served from empty_review.html, a page of this shop layout with no reviews in it.
const QString EmptyShop = QStringLiteral("http://review.rakuten.co.jp/shop/4/555_555/1.0/");
const QString Item123 = QStringLiteral("http://review.rakuten.co.jp/item/1/213310_10000123/1.1/");
const QString Item456 = QStringLiteral("http://review.rakuten.co.jp/item/1/213310_10000456/1.1/");
// Status texts are compared verbatim with what the run reports, so they must match the run's
// wording character for character.
const QString FetchStatus = QStringLiteral(u"レビューを取得しています。");
const QString SearchStatus = QStringLiteral(u"商品レビューページのURLを取得しています。");

// The warning of a failed download: the address, then the downloader's message.
QString FailedWarning(const QString &url, const QString &message)
{
    // The "warning " prefix is the one the recording observer adds, so the result compares
    // directly with an event line.
    return QStringLiteral(u"warning ページを取得できませんでした：") + url + u'\n' + message;
}

// Records every report as one line of text, on the thread it arrives on.
class TRecordingObserver final : public QObject, public IThreadReviewObserver
{
public:
    // Every report in arrival order, e.g. "max 9" or "reviews 3". Tests clear it between cases
    // that share the fixture's observer.
    QStringList Events;
    // Sum of GetCount over all containers received, for shop and product reviews alike.
    int Reviews = 0;
    QStringList Names; // reviewer names of shop reviews, in arrival order
    // Set only by DownloadFinished. WaitFinished waits for it, and a test that reuses the observer
    // must clear it first.
    bool Finished = false;
    // Sticky: one report on a foreign thread keeps it true until the fixture ends.
    bool OnWrongThread = false;
    // Called after each report has been recorded, on the thread the report arrived on. Tests use
    // it to cancel the run or to throw from inside a report.
    std::function<void(const QString &)> OnEvent;

    void ShowStatus(const QString &text) override { Add(QStringLiteral("status ") + text); }
    void AddFetchedUrl(const QString &url) override { Add(QStringLiteral("url ") + url); }
    void SetProgressMax(int total) override { Add(QStringLiteral("max %1").arg(total)); }
    void AddReviews(const TReviewContainer &container) override
    {
        Reviews += container.GetCount();
        // Only shop containers carry reviewer names here; product containers add to the count but
        // not to Names.
        if (const auto *shop = dynamic_cast<const TShopReviewContainer *>(&container))
            for (const TShopReview &review : shop->Reviews)
                Names.append(review.ReviewerName);
        Add(QStringLiteral("reviews %1").arg(container.GetCount()));
    }
    void SetProgressPosition(int position) override { Add(QStringLiteral("position %1").arg(position)); }
    void ShowWarning(const QString &message) override { Add(QStringLiteral("warning ") + message); }
    void DownloadFinished(bool terminated) override
    {
        Finished = true;
        Add(QStringLiteral("finished %1").arg(terminated ? 1 : 0));
    }
    void SetUrlLines(const QStringList &lines) override { Add(QStringLiteral("lines ") + lines.join(u' ')); }

private:
    void Add(const QString &event)
    {
        // thread() is this object's own thread, the test's main thread. The reports are expected
        // to be delivered there, not on the worker.
        OnWrongThread = OnWrongThread || QThread::currentThread() != thread();
        Events.append(event);
        // The line is stored before the hook runs, so a hook that throws still leaves its event
        // recorded. The throwing test expects "reviews 2" ahead of the warning for this reason.
        if (OnEvent)
            OnEvent(event);
    }
};

// Each test gets a fresh fake server and observer. Tests that need counts from zero, or a server
// they can set up differently, build their own TFakeMarketplace locally.
class ThreadReview : public testing::Test
{
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp stops the test before any run starts when the fake server cannot
        // listen.
        ASSERT_TRUE(Server.IsListening());
        Serve("/shop/4/213310_213310/1.0/", "shop_review_p1.html");
        Serve("/shop/4/213310_213310/1.0/?p=2", "shop_review_p2.html");
        Serve("/shop/4/213310_213310/1.0/?p=3", "shop_review_p3.html");
        Serve("/shop/4/999_999/1.0/", "shop_review_p3.html");
        Serve("/shop/4/555_555/1.0/", "empty_review.html");
        // The product has two review pages: 1.1 holds 3 reviews and links to 2.1, which holds 2.
        // Item 456 holds 1. These give the 3 + 2 + 1 totals used below.
        Serve("/item/1/213310_10000123/1.1/", "product_review_p1.html");
        Serve("/item/1/213310_10000123/2.1/", "product_review_p2.html");
        Serve("/item/1/213310_10000456/1.1/", "product_review_other.html");
        // The two search result pages for shop number 213310. The path encodes the page number
        // (p.1, p.2) and the shop number (sid.).
        Serve("/search/inshop-mall/-/-/f.2-p.1-s.1-sf.0-sid.213310-st.A-v.2", "search_p1.html");
        Serve("/search/inshop-mall/-/-/f.2-p.2-s.1-sf.0-sid.213310-st.A-v.2", "search_p2.html");
    }

    void Serve(const QByteArray &path, const char *fixture)
    {
        // Fixtures are read from the pages/ directory and served with the server's default content
        // type. Tests that need another header call SetPage themselves.
        Server.SetPage(path, ReadFileBytes(FixturePath(QStringLiteral("pages/") + QLatin1String(fixture))));
    }

    // The project's own fixed proxy routes the marketplace's host names here.
    TProxyServerConfig Proxy() const
    {
        // The fake server's port stands in for a proxy. Every request therefore arrives with the
        // full absolute address in its request line, which the first test checks.
        return TProxyServerConfig(true, QStringLiteral("127.0.0.1"), Server.Port(), false);
    }

    std::unique_ptr<TThreadReview> Start(const QStringList &urls, TReviewType::TType type,
                                         TReviewSource::TSource source = TReviewSource::Url,
                                         const QString &shopNumber = {}, TDateTime period = {},
                                         std::chrono::milliseconds pageWait = 0ms)
    {
        // Defaults give an address-list run with no shop number, an empty period and no pause
        // between pages. The unique_ptr ends the run at scope end, through the destructor that the
        // deleting test exercises.
        return std::make_unique<TThreadReview>(&Observer, &Observer, urls, period, Proxy(), shopNumber, source, type,
                                               pageWait);
    }

    // Serves the reports until the run has finished; a generous watchdog
    // turns a hang into a failure.
    void WaitFinished(TThreadReview &thread)
    {
        // Reports are handled only while this loop serves events. Hooks set on the observer after
        // Start are therefore in place before the first report is handled.
        QEventLoop loop;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, &loop, &QEventLoop::quit);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            // Both conditions are needed: the final report can be handled before the thread has
            // returned, and the wait below should not block on a thread that is still running.
            if (Observer.Finished && thread.isFinished())
                loop.quit();
        });
        // 120 s in total. On timeout the loop just quits, and the ASSERT below prints every event
        // seen so far.
        watchdog.start(120000);
        poll.start(5);
        loop.exec();
        // An ASSERT in this helper returns only from the helper. The calling test goes on, and its
        // own checks fail as well.
        ASSERT_TRUE(Observer.Finished) << "the run did not finish: " << Observer.Events.join(u'\n').toStdString();
        ASSERT_TRUE(thread.wait(60000));
        EXPECT_FALSE(Observer.OnWrongThread);
    }

    // Request paths in the order the server received them. A shared server accumulates them across
    // the cases of one test.
    QList<QByteArray> RequestedPaths() const
    {
        QList<QByteArray> paths;
        for (const auto &request : Server.Requests())
            paths.append(request.Path);
        return paths;
    }

    TFakeMarketplace Server;
    TRecordingObserver Observer;
};

TEST_F(ThreadReview, ShopRunFollowsThreePagesAndReportsInOrder)
{
    auto thread = Start({ShopP1}, TReviewType::Shop);
    WaitFinished(*thread);
    // "max 9" comes from the first page, before any reviews are reported. Later pages report their
    // link spelling followed by that page's count: 3 + 3 + 2 reviews, 8 in all.
    EXPECT_EQ(Observer.Events, QStringList({
                                   QStringLiteral("status ") + FetchStatus,
                                   QStringLiteral("url ") + ShopP1,
                                   QStringLiteral("max 9"),
                                   QStringLiteral("reviews 3"),
                                   QStringLiteral("url ") + ShopP2Link,
                                   QStringLiteral("reviews 3"),
                                   QStringLiteral("url ") + ShopP3Link,
                                   QStringLiteral("reviews 2"),
                                   QStringLiteral("finished 0"),
                               }));
    // The reviews arrive whole and in page order, decoded from EUC-JP.
    EXPECT_EQ(Observer.Names, QStringList({u"さくら"_qs, u"ゆうき"_qs, u"田中 &amp; 佐藤"_qs, u"ひろみ"_qs,
                                           u"けんじ"_qs, u"まり"_qs, u"あきら"_qs, u"なおみ"_qs}));
    // Every request went through the project's proxy.
    const auto requests = Server.Requests();
    // Three pages and no more: page 3 has no next link, so the run ends there with "finished 0".
    ASSERT_EQ(requests.size(), 3);
    for (const auto &request : requests)
        EXPECT_TRUE(request.RequestLine.startsWith("GET http://review.rakuten.co.jp/shop/4/213310_213310/1.0/"))
            << request.RequestLine.toStdString();
}

TEST_F(ThreadReview, ShopNumberRunWritesItsAddressFirst)
{
    // With a shop number as source, the address list is ignored and the shop's first page is built
    // from the number.
    auto thread = Start({QStringLiteral("http://ignored.example/")}, TReviewType::Shop, TReviewSource::ShopNumber,
                        QStringLiteral("213310"));
    WaitFinished(*thread);
    ASSERT_GE(Observer.Events.size(), 3);
    // The built address is written back as the address lines before any status is shown.
    EXPECT_EQ(Observer.Events[0], QStringLiteral("lines ") + ShopP1);
    EXPECT_EQ(Observer.Events[1], QStringLiteral("status ") + FetchStatus);
    EXPECT_EQ(Observer.Events[2], QStringLiteral("url ") + ShopP1);
    EXPECT_EQ(Observer.Reviews, 8);
    EXPECT_EQ(Observer.Events.last(), QStringLiteral("finished 0"));
}

TEST_F(ThreadReview, ProductRunFromShopNumberWalksTwoSearchPages)
{
    auto thread = Start({}, TReviewType::Product, TReviewSource::ShopNumber, QStringLiteral("213310"));
    WaitFinished(*thread);
    // The search pages list each product several times; the list holds it
    // once, in the place it first stood.
    const QStringList found = {Item123, Item456};
    ASSERT_GE(Observer.Events.size(), 7);
    // The search phase reports its page count and one position per search page. It then hands over
    // the deduplicated product list as lines before the review fetch begins.
    EXPECT_EQ(Observer.Events.mid(0, 7), QStringList({
                                             QStringLiteral("status ") + SearchStatus,
                                             QStringLiteral("max 2"),
                                             QStringLiteral("position 1"),
                                             QStringLiteral("position 2"),
                                             QStringLiteral("lines ") + found.join(u' '),
                                             QStringLiteral("status ") + FetchStatus,
                                             QStringLiteral("url ") + Item123,
                                         }));
    EXPECT_EQ(Observer.Events.last(), QStringLiteral("finished 0"));
    EXPECT_EQ(Observer.Events.filter(QStringLiteral("warning")), QStringList());
    const auto paths = RequestedPaths();
    ASSERT_GE(paths.size(), 3);
    EXPECT_EQ(paths[0], "/search/inshop-mall/-/-/f.2-p.1-s.1-sf.0-sid.213310-st.A-v.2");
    EXPECT_EQ(paths[1], "/search/inshop-mall/-/-/f.2-p.2-s.1-sf.0-sid.213310-st.A-v.2");
    EXPECT_EQ(paths[2], "/item/1/213310_10000123/1.1/");
    // Each review page once, so each review once.
    EXPECT_EQ(paths.mid(2), QList<QByteArray>({"/item/1/213310_10000123/1.1/", "/item/1/213310_10000123/2.1/",
                                               "/item/1/213310_10000456/1.1/"}));
    // Product 123 gives 3 + 2 reviews and product 456 gives 1.
    EXPECT_EQ(Observer.Reviews, 6);
}

TEST_F(ThreadReview, EachAddressIsFetchedOncePerRun)
{
    // A line repeated, and a line naming a page that an earlier line's
    // next-page links reach.
    auto thread = Start({OtherShop, ShopP1, OtherShop, ShopP3Link, ShopP1}, TReviewType::Shop);
    WaitFinished(*thread);
    // Only the first occurrence of each address is requested, in the order the run meets them.
    EXPECT_EQ(RequestedPaths(),
              QList<QByteArray>({"/shop/4/999_999/1.0/", "/shop/4/213310_213310/1.0/", "/shop/4/213310_213310/1.0/?p=2",
                                 "/shop/4/213310_213310/1.0/?p=3"}));
    // OtherShop (2), then page 1 (3), page 2 (3) and page 3 (2) of ShopP1.
    EXPECT_EQ(Observer.Reviews, 2 + 3 + 3 + 2);
    EXPECT_EQ(Observer.Events.filter(QStringLiteral("url ")).size(), 4);
    EXPECT_EQ(Observer.Events.last(), QStringLiteral("finished 0"));
}

TEST_F(ThreadReview, ReadsPagesInTheCharsetTheyDeclare)
{
    struct Case
    {
        const char *name;
        // Text that replaces "charset=EUC-JP" in the page. An empty string removes the meta
        // declaration, leaving only the HTTP header to name the charset.
        const char *declaration; // replaces the page's own
        QByteArray contentType;
        unsigned short codePage;
    };
    const Case cases[] = {
        {"header only", "", "text/html; charset=Shift_JIS", 932},
        {"lower-case meta", "charset=utf-8", "text/html", 65001},
    };
    // The page 3 fixture is decoded once from its EUC-JP bytes. Each case then re-encodes the text
    // in another charset before serving it.
    const QString euc = Utility::Common::TStringUtils::ToUnicode(
        RawByteString(ReadFileBytes(FixturePath(QStringLiteral("pages/shop_review_p3.html")))), 20932);
    for (const Case &c : cases) {
        QString page = euc;
        page.replace(QStringLiteral("charset=EUC-JP"), QLatin1String(c.declaration));
        Server.SetPage("/shop/4/999_999/1.0/", Utility::Common::TStringUtils::UnicodeToAnsi(page, c.codePage).bytes,
                       c.contentType);
        // The cases share one observer and one server, so the observer is reset between them; the
        // server page is simply replaced.
        Observer.Events.clear();
        Observer.Names.clear();
        Observer.Finished = false;
        auto thread = Start({OtherShop}, TReviewType::Shop);
        WaitFinished(*thread);
        // The Japanese names come out right only if the run used the declared charset for
        // decoding.
        EXPECT_EQ(Observer.Names, QStringList({u"あきら"_qs, u"なおみ"_qs})) << c.name;
        EXPECT_TRUE(Observer.Events.contains(QStringLiteral("max 9"))) << c.name;
    }
}

TEST_F(ThreadReview, SearchPageWithoutCountsEmptiesTheAddresses)
{
    // A search page with no result counts for shop number 4. The run treats it as finding no
    // products.
    Server.SetPage("/search/inshop-mall/-/-/f.2-p.1-s.1-sf.0-sid.4-st.A-v.2", "<html>no items</html>");
    auto thread = Start({ShopP1}, TReviewType::Product, TReviewSource::ShopNumber, QStringLiteral("4"));
    WaitFinished(*thread);
    // An empty "lines" report, no page count and no warning. The run still ends as a success, and
    // the Start address list is not used.
    EXPECT_EQ(Observer.Events, QStringList({
                                   QStringLiteral("status ") + SearchStatus,
                                   QStringLiteral("lines "),
                                   QStringLiteral("status ") + FetchStatus,
                                   QStringLiteral("finished 0"),
                               }));
}

TEST_F(ThreadReview, SearchLinkBackToAReadPageEndsTheSearch)
{
    const QByteArray first = "/search/inshop-mall/-/-/f.2-p.1-s.1-sf.0-sid.213310-st.A-v.2";
    const QByteArray second = "/search/inshop-mall/-/-/f.2-p.2-s.1-sf.0-sid.213310-st.A-v.2";
    QByteArray page = ReadFileBytes(FixturePath(QStringLiteral("pages/search_p1.html")));
    ASSERT_TRUE(page.contains(second));
    // Page 1's link to page 2 now points back to page 1 itself.
    page.replace(second, first);
    Server.SetPage(first, page);
    auto thread = Start({}, TReviewType::Product, TReviewSource::ShopNumber, QStringLiteral("213310"));
    WaitFinished(*thread);
    const QStringList found = {Item123, Item456};
    EXPECT_EQ(Observer.Events.filter(QStringLiteral("lines")),
              QStringList{QStringLiteral("lines ") + found.join(u' ')});
    // The search stops at the repeated page instead of looping. The products found on page 1 are
    // still listed once each.
    EXPECT_EQ(Server.CountRequests(first), 1);
    EXPECT_EQ(Observer.Events.last(), QStringLiteral("finished 0"));
}

TEST_F(ThreadReview, CancelDuringTheSearchKeepsTheAddressesFound)
{
    // The second search page never answers, so the run stays waiting on it until it is cancelled.
    Server.Script("/search/inshop-mall/-/-/f.2-p.2-s.1-sf.0-sid.213310-st.A-v.2", {TFakeReply::Stall()});
    auto thread = Start({}, TReviewType::Product, TReviewSource::ShopNumber, QStringLiteral("213310"));
    // The cancel is deferred with a zero timer so the report handler returns first.
    // WaitForRequests then blocks until the server holds the stalled request.
    Observer.OnEvent = [&](const QString &event) {
        if (event == QStringLiteral("position 1"))
            QTimer::singleShot(0, &Observer, [&] {
                if (Server.WaitForRequests(2, 30000))
                    thread->Terminate();
            });
    };
    WaitFinished(*thread);
    // After the three search events, the products already found are still written as lines and the
    // review phase starts. The run then ends cancelled with "finished 1".
    EXPECT_EQ(Observer.Events.mid(3), QStringList({
                                          QStringLiteral("lines ") + QStringList{Item123, Item456}.join(u' '),
                                          QStringLiteral("status ") + FetchStatus,
                                          QStringLiteral("url ") + Item123,
                                          QStringLiteral("finished 1"),
                                      }));
    // The cancel stops the run before the first review page is requested.
    EXPECT_EQ(Server.CountRequests("/item/1/213310_10000123/1.1/"), 0);
}

TEST_F(ThreadReview, BadShopNumberRunFailsBeforeAnyRequest)
{
    struct Case
    {
        TReviewType::TType type;
        QString shopNumber;
        QString warning;
    };
    const Case cases[] = {
        {TReviewType::Shop, QStringLiteral("123/../x"), u"ショップ番号が不正です。半角数字で指定してください。"_qs},
        {TReviewType::Product, QString(), u"ショップ番号が不正です。半角数字で指定してください。"_qs},
        {static_cast<TReviewType::TType>(7), QStringLiteral("213310"), u"取得するレビューの種類が不正です。"_qs},
    };
    for (const Case &c : cases) {
        Observer.Events.clear();
        Observer.Finished = false;
        auto thread = Start({}, c.type, TReviewSource::ShopNumber, c.shopNumber);
        WaitFinished(*thread);
        EXPECT_EQ(Observer.Events.filter(QStringLiteral("warning")),
                  QStringList{QStringLiteral("warning ") + c.warning});
        EXPECT_EQ(Observer.Events.last(), QStringLiteral("finished 0"));
        EXPECT_EQ(Observer.Events.filter(QStringLiteral("lines")), QStringList());
    }
    // Checked once after all cases: none of the three runs sent a request.
    EXPECT_TRUE(Server.Requests().isEmpty());
}

// A product or shop without reviews yet is normal: its address ends, the
// run goes on with the next one and ends as a success.
TEST_F(ThreadReview, AnAddressWithoutReviewsEndsOnlyItself)
{
    // A registered path whose reply has an empty body.
    Server.SetPage("/shop/4/556_556/1.0/", QByteArray()); // an empty reply
    const QString emptyReply = QStringLiteral("http://review.rakuten.co.jp/shop/4/556_556/1.0/");
    struct Case
    {
        const char *name;
        QStringList urls;
        int reviews;
        // Counts the "url" events: one per address line, plus each next-page link followed.
        int pages; // every address and followed link fetched
    };
    const Case cases[] = {
        {"in the middle", {OtherShop, EmptyShop, ShopP1}, 2 + 8, 1 + 1 + 3},
        {"first", {EmptyShop, OtherShop}, 2, 2},
        {"an empty first page", {emptyReply, OtherShop}, 2, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Observer.Events.clear();
        Observer.Reviews = 0;
        Observer.Finished = false;
        auto thread = Start(c.urls, TReviewType::Shop);
        WaitFinished(*thread);
        EXPECT_EQ(Observer.Reviews, c.reviews);
        EXPECT_EQ(Observer.Events.filter(QStringLiteral("warning")), QStringList());
        EXPECT_EQ(Observer.Events.filter(QStringLiteral("url ")).size(), c.pages);
        EXPECT_EQ(Observer.Events.last(), QStringLiteral("finished 0"));
    }
    // Page 3 is reached only in the first case, and the shared server counts it once.
    EXPECT_EQ(Server.CountRequests("/shop/4/213310_213310/1.0/?p=3"), 1);
}

// A page that the page before announced (it was not the last) and that holds
// no reviews, a maintenance page say, leaves the series unread: the run
// fails like a failed download, naming the page, and goes no further.
TEST_F(ThreadReview, AFollowedPageWithoutReviewsFailsTheRun)
{
    // The warning's first line names the page in absolute form, as it was requested, not in the
    // relative spelling of page 1's link.
    const QString head = QStringLiteral(u"ページからレビューを読み取れませんでした：") + ShopP2 + u'\n';
    struct Case
    {
        const char *name;
        QByteArray page2;
        QString warning;
    };
    const Case cases[] = {
        {"no reviews", ReadFileBytes(FixturePath(QStringLiteral("pages/empty_review.html"))),
         head + QStringLiteral(u"前のページから次のページとして開いたページにレビューがありませんでした。")},
        {"empty", QByteArray(), head + QStringLiteral(u"前のページから次のページとして開いたページが空でした。")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Page 2 is replaced per case on the shared server; pages 1 and 3 keep their fixtures.
        Server.SetPage("/shop/4/213310_213310/1.0/?p=2", c.page2);
        Observer.Events.clear();
        Observer.Reviews = 0;
        Observer.Finished = false;
        auto thread = Start({ShopP1, OtherShop}, TReviewType::Shop);
        WaitFinished(*thread);
        EXPECT_EQ(Observer.Events.filter(QStringLiteral("warning")),
                  QStringList{QStringLiteral("warning ") + c.warning});
        // Only page 1's 3 reviews are reported before the failure.
        EXPECT_EQ(Observer.Reviews, 3);
        EXPECT_EQ(Observer.Events.last(), QStringLiteral("finished 0"));
    }
    // Checked across both cases: neither the second address line nor page 3 was ever requested.
    EXPECT_EQ(Server.CountRequests("/shop/4/999_999/1.0/"), 0);
    EXPECT_EQ(Server.CountRequests("/shop/4/213310_213310/1.0/?p=3"), 0);
}

TEST_F(ThreadReview, PeriodEndsOneAddressAndTheNextFollows)
{
    // Page 2 ends with a review of 2014-05-30, before the period.
    auto thread = Start({ShopP1, OtherShop}, TReviewType::Shop, TReviewSource::Url, {}, TDateTime::Encode(2014, 6, 10));
    WaitFinished(*thread);
    // Page 3 is not requested: reading stops for that address at page 2, and the next address line
    // still runs.
    EXPECT_EQ(RequestedPaths(), QList<QByteArray>({"/shop/4/213310_213310/1.0/", "/shop/4/213310_213310/1.0/?p=2",
                                                   "/shop/4/999_999/1.0/"}));
    // Pages 1 and 2 give 3 + 3 reviews and OtherShop gives 2. Page 2's reviews are all counted,
    // including the one before the period.
    EXPECT_EQ(Observer.Reviews, 3 + 3 + 2);
    EXPECT_EQ(Observer.Events.last(), QStringLiteral("finished 0"));
}

TEST_F(ThreadReview, FailedDownloadEndsTheRunWithOneWarning)
{
    struct Case
    {
        const char *name;
        QList<TFakeReply> replies;
        QString warning;
    };
    const Case cases[] = {
        {"404", {}, QStringLiteral("HTTP/1.1 404 Not Found")},
        {"302",
         QList<TFakeReply>(3, TFakeReply::Redirect(302, "http://review.rakuten.co.jp/shop/4/213310_213310/1.0/")),
         QStringLiteral("HTTP/1.1 302 Found")},
    };
    const QByteArray missing = "/shop/4/404_404/1.0/";
    const QString missingUrl = QStringLiteral("http://review.rakuten.co.jp") + QString::fromLatin1(missing);
    for (const Case &c : cases) {
        // A server for this case alone, so request counts start at zero in each case.
        TFakeMarketplace server;
        Observer.Events.clear();
        Observer.Finished = false;
        if (!c.replies.isEmpty())
            server.Script(missing, c.replies);
        server.SetPage("/shop/4/999_999/1.0/", ReadFileBytes(FixturePath(QStringLiteral("pages/shop_review_p3.html"))));
        const TProxyServerConfig proxy(true, QStringLiteral("127.0.0.1"), server.Port(), false);
        TThreadReview thread(&Observer, &Observer, {OtherShop, missingUrl, ShopP1}, TDateTime(), proxy, QString(),
                             TReviewSource::Url, TReviewType::Shop, 0ms);
        WaitFinished(thread);
        EXPECT_EQ(Observer.Events.filter(QStringLiteral("warning")),
                  QStringList({FailedWarning(missingUrl, c.warning)}))
            << c.name;
        EXPECT_EQ(Observer.Events.last(), QStringLiteral("finished 0")) << c.name;
        // Three attempts per page before the run gives up, the same count a 404 and a redirect
        // both get.
        EXPECT_EQ(server.CountRequests(missing), 3) << c.name;
        // Neither the redirect's target nor the third address is fetched.
        EXPECT_EQ(server.CountRequests("/shop/4/213310_213310/1.0/"), 0) << c.name;
    }
}

// Whichever page fails, review or search page, first or followed, the
// warning names the address that was requested.
TEST_F(ThreadReview, AFailedDownloadNamesItsAddress)
{
    const QByteArray searchPath = "/search/inshop-mall/-/-/f.2-p.1-s.1-sf.0-sid.213310-st.A-v.2";
    struct Case
    {
        const char *name;
        // Three 404 replies cover every attempt, so the download fails instead of recovering on a
        // retry.
        QByteArray failing; // answered with 404 three times
        QStringList urls;
        TReviewType::TType type;
        TReviewSource::TSource source;
        QString named;
    };
    const Case cases[] = {
        {"second line", "/shop/4/999_999/1.0/", {ShopP1, OtherShop}, TReviewType::Shop, TReviewSource::Url, OtherShop},
        // The relative link is named as the address it was fetched from.
        {"followed link", "/shop/4/213310_213310/1.0/?p=2", {ShopP1}, TReviewType::Shop, TReviewSource::Url, ShopP2},
        {"search page",
         searchPath,
         {},
         TReviewType::Product,
         TReviewSource::ShopNumber,
         QStringLiteral("http://search.rakuten.co.jp") + QString::fromLatin1(searchPath)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case scripts a different path on the shared server, so earlier scripts do not
        // interfere.
        Server.Script(c.failing, QList<TFakeReply>(3, TFakeReply::Error(404, "Not Found")));
        Observer.Events.clear();
        Observer.Finished = false;
        auto thread = Start(c.urls, c.type, c.source, QStringLiteral("213310"));
        WaitFinished(*thread);
        EXPECT_EQ(Observer.Events.filter(QStringLiteral("warning")),
                  QStringList{FailedWarning(c.named, QStringLiteral("HTTP/1.1 404 Not Found"))});
    }

    // A connection that fails names the address, not only the proxy's port.
    Observer.Events.clear();
    Observer.Finished = false;
    // Nothing is expected to listen on port 1, so the connection itself fails.
    const TProxyServerConfig closed(true, QStringLiteral("127.0.0.1"), 1, false);
    TThreadReview thread(&Observer, &Observer, {OtherShop}, TDateTime(), closed, QString(), TReviewSource::Url,
                         TReviewType::Shop, 0ms);
    WaitFinished(thread);
    const QStringList warnings = Observer.Events.filter(QStringLiteral("warning"));
    ASSERT_EQ(warnings.size(), 1);
    const QStringList lines = warnings[0].split(u'\n');
    ASSERT_EQ(lines.size(), 2) << warnings[0].toStdString();
    // FailedWarning with an empty message ends in the newline; chopped(1) drops it to leave the
    // first line alone.
    EXPECT_EQ(lines[0], FailedWarning(OtherShop, {}).chopped(1));
    // Only part of the word is matched, so both "Connection" and "connect" in the system's message
    // pass.
    EXPECT_TRUE(lines[1].contains(QStringLiteral("onnect"))) << lines[1].toStdString();
}

TEST_F(ThreadReview, RetriedServerErrorsStillSucceed)
{
    // Two scripted failures; the third request is served the page as usual.
    Server.Script("/shop/4/999_999/1.0/",
                  {TFakeReply::Error(500, "Internal Server Error"), TFakeReply::Error(500, "Internal Server Error")});
    auto thread = Start({OtherShop}, TReviewType::Shop);
    WaitFinished(*thread);
    EXPECT_EQ(Observer.Reviews, 2);
    EXPECT_EQ(Observer.Events.filter(QStringLiteral("warning")), QStringList());
    // Two failed attempts plus the one that succeeds.
    EXPECT_EQ(Server.CountRequests("/shop/4/999_999/1.0/"), 3);
}

TEST_F(ThreadReview, NextLinkBackToAFetchedPageEndsTheAddress)
{
    const QByteArray page = ReadFileBytes(FixturePath(QStringLiteral("pages/shop_review_p1.html")));
    ASSERT_TRUE(page.contains(ShopP2Link.toLatin1()));
    // A link back to page 1 itself, once plain and once with a fragment. Both count as the page
    // already fetched.
    for (const QByteArray link : {"/shop/4/213310_213310/1.0/", "/shop/4/213310_213310/1.0/#top"}) {
        SCOPED_TRACE(link.constData());
        TFakeMarketplace server;
        // QByteArray(page) makes a copy, so each case replaces the link in a fresh copy of the
        // original bytes.
        server.SetPage("/shop/4/213310_213310/1.0/", QByteArray(page).replace(ShopP2Link.toLatin1(), link));
        server.SetPage("/shop/4/999_999/1.0/", ReadFileBytes(FixturePath(QStringLiteral("pages/shop_review_p3.html"))));
        Observer.Reviews = 0;
        Observer.Finished = false;
        const TProxyServerConfig proxy(true, QStringLiteral("127.0.0.1"), server.Port(), false);
        TThreadReview thread(&Observer, &Observer, {ShopP1, OtherShop}, TDateTime(), proxy, QString(),
                             TReviewSource::Url, TReviewType::Shop, 0ms);
        WaitFinished(thread);
        EXPECT_EQ(server.CountRequests("/shop/4/213310_213310/1.0/"), 1);
        // Page 1 and OtherShop only; the self link adds no request.
        EXPECT_EQ(server.Requests().size(), 2);
        EXPECT_EQ(Observer.Reviews, 3 + 2);
    }
}

// Addresses that differ only by a fragment are one request: fetched once,
// listed once, in the spelling that came first.
TEST_F(ThreadReview, AFragmentMakesNoOtherPage)
{
    // The search pages list each product with and without a fragment.
    const QByteArray item456 = "213310_10000456/1.1/";
    QByteArray search = ReadFileBytes(FixturePath(QStringLiteral("pages/search_p1.html")));
    ASSERT_EQ(search.count(item456), 2);
    // Appends "#top" after the second listing of product 456 on search page 1.
    search.insert(search.lastIndexOf(item456) + item456.size(), "#top");
    Server.SetPage("/search/inshop-mall/-/-/f.2-p.1-s.1-sf.0-sid.213310-st.A-v.2", search);
    const QByteArray item123 = "213310_10000123/1.1/";
    search = ReadFileBytes(FixturePath(QStringLiteral("pages/search_p2.html")));
    ASSERT_TRUE(search.contains(item123));
    // Appends "#rvw" after the first listing of product 123 on search page 2.
    search.insert(search.indexOf(item123) + item123.size(), "#rvw");
    Server.SetPage("/search/inshop-mall/-/-/f.2-p.2-s.1-sf.0-sid.213310-st.A-v.2", search);

    struct Case
    {
        const char *name;
        QStringList urls;
        TReviewSource::TSource source;
        QStringList fetched; // the addresses reported, in order
        int reviews;
    };
    const QString item123Top = Item123 + QStringLiteral("#top");
    const QString item123Page2 = QStringLiteral("/item/1/213310_10000123/2.1/");
    const Case cases[] = {
        {"address lines", {item123Top, Item123, Item123 + u'#'}, TReviewSource::Url, {item123Top, item123Page2}, 3 + 2},
        {"shop number", {}, TReviewSource::ShopNumber, {Item123, item123Page2, Item456}, 3 + 2 + 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The server is shared by both cases, so each case counts only its own new requests.
        const int before = Server.CountRequests("/item/1/213310_10000123/1.1/");
        Observer.Events.clear();
        Observer.Reviews = 0;
        Observer.Finished = false;
        auto thread = Start(c.urls, TReviewType::Product, c.source, QStringLiteral("213310"));
        WaitFinished(*thread);
        EXPECT_EQ(Server.CountRequests("/item/1/213310_10000123/1.1/") - before, 1);
        QStringList fetched = Observer.Events.filter(QStringLiteral("url "));
        fetched.replaceInStrings(QStringLiteral("url "), QString());
        EXPECT_EQ(fetched, c.fetched);
        EXPECT_EQ(Observer.Events.filter(QStringLiteral("warning")), QStringList());
    }
    // Events were cleared before the last case, so this checks the shop-number case's list. The
    // fragment spellings do not appear in it.
    const QStringList found = {Item123, Item456};
    EXPECT_EQ(Observer.Events.filter(QStringLiteral("lines")),
              QStringList{QStringLiteral("lines ") + found.join(u' ')});
    EXPECT_EQ(Observer.Reviews, 3 + 2 + 1);
}

TEST_F(ThreadReview, ReportThatThrowsEndsTheRunWithItsMessage)
{
    const std::function<void()> throwers[] = {
        [] { throw EInOutError(QStringLiteral("grid full")); },
        [] { throw std::runtime_error("grid full"); },
    };
    for (const auto &thrower : throwers) {
        TFakeMarketplace server;
        server.SetPage("/shop/4/999_999/1.0/", ReadFileBytes(FixturePath(QStringLiteral("pages/shop_review_p3.html"))));
        Observer.Events.clear();
        Observer.Finished = false;
        Observer.OnEvent = [&](const QString &event) {
            if (event.startsWith(QStringLiteral("reviews")))
                thrower();
        };
        const TProxyServerConfig proxy(true, QStringLiteral("127.0.0.1"), server.Port(), false);
        TThreadReview thread(&Observer, &Observer, {OtherShop, ShopP1}, TDateTime(), proxy, QString(),
                             TReviewSource::Url, TReviewType::Shop, 0ms);
        WaitFinished(thread);
        // The run ends there: the second address is never fetched.
        EXPECT_EQ(Observer.Events.mid(3), QStringList({QStringLiteral("reviews 2"), QStringLiteral("warning grid full"),
                                                       QStringLiteral("finished 0")}));
        // ShopP1, the second address, is never requested.
        EXPECT_EQ(server.Requests().size(), 1);
    }
}

TEST_F(ThreadReview, CancelDuringAStalledReplyEndsTerminated)
{
    // Page 2 stalls, so the cancel arrives while a reply is being awaited.
    Server.Script("/shop/4/213310_213310/1.0/?p=2", {TFakeReply::Stall()});
    auto thread = Start({ShopP1}, TReviewType::Shop);
    Observer.OnEvent = [&](const QString &event) {
        if (event == QStringLiteral("url ") + ShopP2Link)
            QTimer::singleShot(0, &Observer, [&] {
                // Cancel once the server holds the request.
                if (Server.WaitForRequests(2, 30000))
                    thread->Terminate();
            });
    };
    WaitFinished(*thread);
    // A cancel ends with "finished 1" and no warning, unlike a failed download.
    EXPECT_EQ(Observer.Events.last(), QStringLiteral("finished 1"));
    EXPECT_EQ(Observer.Events.filter(QStringLiteral("warning")), QStringList());
    EXPECT_EQ(Observer.Reviews, 3);
}

TEST_F(ThreadReview, CancelDuringThePauseSkipsThePage)
{
    // An hour's pause between pages. The run can finish within the watchdog only if the cancel
    // cuts the pause short.
    auto thread = Start({ShopP1}, TReviewType::Shop, TReviewSource::Url, {}, {}, 3600s);
    Observer.OnEvent = [&](const QString &event) {
        // Terminate is called directly inside the report handler, on the main thread.
        if (event == QStringLiteral("max 9"))
            thread->Terminate();
    };
    WaitFinished(*thread);
    EXPECT_EQ(Observer.Events.last(), QStringLiteral("finished 1"));
    // No reviews are reported after the cancel, not even page 1's.
    EXPECT_EQ(Observer.Reviews, 0);
}

TEST_F(ThreadReview, DeletingARunningThreadCancelsAndWaits)
{
    Server.Script("/shop/4/213310_213310/1.0/", {TFakeReply::Stall()});
    auto thread = Start({ShopP1}, TReviewType::Shop);
    // Serve the first reports until the server holds the request.
    QDeadlineTimer deadline(60000);
    // Events are served in short slices until the stalled first request reaches the server.
    while (Server.Requests().isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_FALSE(Server.Requests().isEmpty());
    // The run is destroyed while it is blocked on the stalled reply.
    thread.reset(); // must neither hang nor leave a report pending
    // No event loop runs after reset. These checks therefore need the final report delivered
    // before the destructor returned.
    EXPECT_TRUE(Observer.Finished);
    EXPECT_EQ(Observer.Events.last(), QStringLiteral("finished 1"));
}

TEST_F(ThreadReview, CopiesItsSettingsAtConstruction)
{
    QStringList urls = {OtherShop};
    TProxyServerConfig proxy = Proxy();
    auto thread = std::make_unique<TThreadReview>(&Observer, &Observer, urls, TDateTime(), proxy, QString(),
                                                  TReviewSource::Url, TReviewType::Shop, 0ms);
    // Both arguments are changed after construction but before the run's requests are served.
    urls = QStringList{ShopP1};
    proxy = TProxyServerConfig();
    WaitFinished(*thread);
    // Only OtherShop is requested, through the original proxy, so the run works from its own
    // copies.
    EXPECT_EQ(RequestedPaths(), QList<QByteArray>({"/shop/4/999_999/1.0/"}));
}

TEST_F(ThreadReview, ATricklingPageFailsTheRunAtTheTimeLimit)
{
    Server.Script("/shop/4/213310_213310/1.0/?p=2",
                  QList<TFakeReply>(3, TFakeReply::Trickle(QByteArray(100000, 'x'), 50)));
    auto thread = std::make_unique<TThreadReview>(&Observer, &Observer, QStringList{ShopP1}, TDateTime(), Proxy(),
                                                  QString(), TReviewSource::Url, TReviewType::Shop, 0ms, 1s);
    WaitFinished(*thread);
    EXPECT_EQ(
        Observer.Events.filter(QStringLiteral("warning")),
        QStringList{FailedWarning(ShopP2, u"ページの取得が制限時間（1 秒）内に終わらなかったため、中止しました。"_qs)});
    EXPECT_EQ(Observer.Events.last(), QStringLiteral("finished 0"));
    // Page 1's reviews are kept, and page 3 is never reached.
    EXPECT_EQ(Observer.Reviews, 3);
    EXPECT_EQ(Server.CountRequests("/shop/4/213310_213310/1.0/?p=2"), 3);
}

TEST_F(ThreadReview, ASpaceInALinkTakenFromAPageIsSentPercentEncoded)
{
    struct Case
    {
        const char *name;
        QByteArray page;
        const char *fixture;
        // link is the spelling in the fixture, linkWithSpace replaces it there, and requested is
        // the percent-encoded path the server must receive.
        QByteArray link, linkWithSpace, requested;
        const char *target;
        TReviewType::TType type;
        TReviewSource::TSource source;
    };
    const Case cases[] = {
        {"next page", "/shop/4/213310_213310/1.0/", "shop_review_p1.html", "/shop/4/213310_213310/1.0/?p=2",
         "/shop/4/213310_213310/1.0/?p=2 b", "/shop/4/213310_213310/1.0/?p=2%20b", "shop_review_p2.html",
         TReviewType::Shop, TReviewSource::Url},
        {"item", "/search/inshop-mall/-/-/f.2-p.1-s.1-sf.0-sid.213310-st.A-v.2", "search_p1.html",
         "/item/1/213310_10000123/1.1/", "/item/1/213310_10000123/1.1/?a b", "/item/1/213310_10000123/1.1/?a%20b",
         "product_review_p1.html", TReviewType::Product, TReviewSource::ShopNumber},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray page = ReadFileBytes(FixturePath(QStringLiteral("pages/") + QLatin1String(c.fixture)));
        ASSERT_TRUE(page.contains(c.link));
        // The stored page is rewritten to hold the link with a space; the encoded path is then
        // served with the target page.
        Server.SetPage(c.page, page.replace(c.link, c.linkWithSpace));
        Serve(c.requested, c.target);
        Observer.Events.clear();
        Observer.Finished = false;
        // In the item case the shop number is the source, so the ShopP1 line is ignored and the
        // search pages are read first.
        auto thread = Start({ShopP1}, c.type, c.source, QStringLiteral("213310"));
        WaitFinished(*thread);
        EXPECT_EQ(Observer.Events.filter(QStringLiteral("warning")), QStringList());
        // At least once, because the item page may be reached by more than one route.
        EXPECT_GE(Server.CountRequests(c.requested), 1);
        // The page behind the link was read, not only the one holding it.
        EXPECT_GT(Observer.Events.filter(QStringLiteral("reviews")).size(), 1);
    }
}

} // namespace
