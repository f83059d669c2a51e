/*
 * Tests TReviewPageParser, which hands a page to the parser for its review kind and provides
 * helpers for URL lists and search result pages. Fixture pages pass through LoadPage, which
 * decodes them as EUC-JP or UTF-8 the way the downloader does. The table-driven cases pin down
 * matching that is exact about characters: the fullwidth tilde in review ranges against the wave
 * dash in search counts, the space before 全, digit-grouping commas, the exact review host, and
 * where an address ends.
 */
#include "engine/ReviewPageFixtures.h"
#include "engine/TReviewPageParser.h"

#include <gtest/gtest.h>

TEST(ReviewPageParser, DispatchesByKind)
{
    const QString shopPage = LoadPage(u"shop_review_p1.html"_qs);
    const QString productPage = LoadPage(u"product_review_p1.html"_qs);

    // Parse returns a base container pointer; the dynamic_cast confirms that each kind gets its
    // own container type.
    const auto shop = TReviewPageParser::Parse(shopPage, TReviewType::Shop);
    ASSERT_NE(dynamic_cast<TShopReviewContainer *>(shop.get()), nullptr);
    EXPECT_EQ(shop->GetCount(), 3);
    const auto product = TReviewPageParser::Parse(productPage, TReviewType::Product);
    ASSERT_NE(dynamic_cast<TProductReviewContainer *>(product.get()), nullptr);
    EXPECT_EQ(product->GetCount(), 3);

    EXPECT_EQ(TReviewPageParser::GetTotalReviewCount(shopPage, TReviewType::Shop), 9);
    EXPECT_EQ(TReviewPageParser::GetTotalReviewCount(productPage, TReviewType::Product), 5);
    // The next page links are returned as written in the page, and here both are relative paths.
    EXPECT_EQ(TReviewPageParser::GetNextPageUrl(shopPage, TReviewType::Shop), u"/shop/4/213310_213310/1.0/?p=2"_qs);
    EXPECT_EQ(TReviewPageParser::GetNextPageUrl(productPage, TReviewType::Product), u"/item/1/213310_10000123/2.1/"_qs);
}

TEST(ReviewPageParser, LastPageComparesTheRangeAsWritten)
{
    struct Case
    {
        QString page;
        bool last;
    };
    // A page is last only when the range end equals the total as written. "1,180" against "1,180"
    // passes, but "1180" against "1,180" fails although the numbers match. The fullwidth tilde and
    // the space before 全 are both required.
    const Case cases[] = {
        {u"1,171件～1,180件 (全 1,180件)"_qs, true}, {u"1件～20件 (全 1,180件)"_qs, false},
        {u"1,171件～1180件 (全 1,180件)"_qs, false}, {u"1件～20件 (全 20件)"_qs, true},
        {u"1件〜20件 (全 20件)"_qs, false}, // wave dash, not the fullwidth tilde
        {u"1件～20件(全 20件)"_qs, false},           {QString(), false},
    };
    // Both kinds must give the same answer for every case.
    for (const Case &c : cases)
        for (const auto type : {TReviewType::Shop, TReviewType::Product})
            EXPECT_EQ(TReviewPageParser::IsLastPage(c.page, type), c.last) << c.page.toStdString();

    EXPECT_FALSE(TReviewPageParser::IsLastPage(LoadPage(u"shop_review_p1.html"_qs), TReviewType::Shop));
    EXPECT_TRUE(TReviewPageParser::IsLastPage(LoadPage(u"shop_review_p3.html"_qs), TReviewType::Shop));
    EXPECT_TRUE(TReviewPageParser::IsLastPage(LoadPage(u"product_review_p2.html"_qs), TReviewType::Product));
}

TEST(ReviewPageParser, FilterUrlsKeepsTrimmedAddressesInOrder)
{
    // Each entry is trimmed, and only entries that IsUrl accepts are kept, in their original
    // order. The empty entry, the ftp address and the upper-case scheme are all dropped.
    QStringList urls = {u"  http://review.rakuten.co.jp/shop/4/1_1/1.0/ \t"_qs, QString(), u"ftp://example.com/"_qs,
                        u"https://review.rakuten.co.jp/item/1/2_3/1.1/"_qs, u"HTTP://REVIEW.RAKUTEN.CO.JP/"_qs};
    TReviewPageParser::FilterUrls(urls);
    EXPECT_EQ(urls, QStringList({u"http://review.rakuten.co.jp/shop/4/1_1/1.0/"_qs,
                                 u"https://review.rakuten.co.jp/item/1/2_3/1.1/"_qs}));

    // Blank and non-address entries are all removed, leaving the list empty.
    QStringList none = {u"  "_qs, u"レビュー"_qs};
    TReviewPageParser::FilterUrls(none);
    EXPECT_TRUE(none.isEmpty());
}

TEST(ReviewPageParser, IsUrl)
{
    struct Case
    {
        QString text;
        bool url;
    };
    // Only lowercase http or https with at least one character after "//" is accepted. A leading
    // blank, a blank inside, a non-ASCII character, brackets, double quotes or angle brackets
    // reject the text.
    const Case cases[] = {
        {u"http://a"_qs, true},
        {u"https://review.rakuten.co.jp/item/1/2_3/1.1/?p=2&s=1#top"_qs, true},
        {u"http://"_qs, false},
        {u"http://a b"_qs, false},
        {u"http://ドメイン.jp/"_qs, false},
        {u"http://a/[1]"_qs, false},
        {u"http://a/\"x\""_qs, false},
        {u"http://a/<b>"_qs, false},
        {u"Http://a"_qs, false},
        {u" http://a"_qs, false},
        {u"file:///etc/passwd"_qs, false},
        {QString(), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TReviewPageParser::IsUrl(c.text), c.url) << c.text.toStdString();
}

TEST(ReviewPageParser, SearchPages)
{
    const QString p1 = LoadPage(u"search_p1.html"_qs);
    const QString mug = u"http://review.rakuten.co.jp/item/1/213310_10000123/1.1/"_qs;
    const QString tray = u"http://review.rakuten.co.jp/item/1/213310_10000456/1.1/"_qs;
    // Links come back in page order, and the repeated links to the same item are kept.
    EXPECT_EQ(TReviewPageParser::GetItemReviewUrls(p1), QStringList({mug, mug, tray, tray}));
    EXPECT_EQ(TReviewPageParser::GetNextSearchPageUrl(p1),
              u"http://search.rakuten.co.jp/search/inshop-mall/-/-/f.2-p.2-s.1-sf.0-sid.213310-st.A-v.2"_qs);
    int total = -1;
    int perPage = -1;
    // With 45 results at 30 per page, the page count is 45/30 rounded up, which is 2.
    EXPECT_TRUE(TReviewPageParser::ParseSearchCounts(p1, total, perPage));
    EXPECT_EQ(total, 45);
    EXPECT_EQ(perPage, 30);
    EXPECT_EQ(TReviewPageParser::GetSearchPageCount(p1), 2);

    const QString p2 = LoadPage(u"search_p2.html"_qs);
    EXPECT_EQ(TReviewPageParser::GetItemReviewUrls(p2), QStringList({mug, mug}));
    // The last search page has no "next" link, so the result is empty.
    EXPECT_EQ(TReviewPageParser::GetNextSearchPageUrl(p2), QString());

    EXPECT_TRUE(TReviewPageParser::GetItemReviewUrls(LoadPage(u"empty_review.html"_qs)).isEmpty());
}

TEST(ReviewPageParser, ItemReviewUrlsNeedTheReviewHostExactly)
{
    // Only plain http on the exact review host counts, so a changed dot or https is skipped. An
    // address standing in plain text outside any attribute is found too.
    const QString page = uR"re(<a href="http://review.rakuten.co.jp/item/1/a/">
<a href="http://reviewXrakuten.co.jp/item/1/b/"><a href="https://review.rakuten.co.jp/item/1/c/">
http://review.rakuten.co.jp/item/1/d/)re"_qs;
    EXPECT_EQ(TReviewPageParser::GetItemReviewUrls(page),
              QStringList({u"http://review.rakuten.co.jp/item/1/a/"_qs, u"http://review.rakuten.co.jp/item/1/d/"_qs}));
}

TEST(ReviewPageParser, ItemReviewUrlsRunToTheNextQuote)
{
    const QString item = u"http://review.rakuten.co.jp/item/"_qs;
    struct Case
    {
        const char *what;
        QString page;
        QStringList urls;
    };
    // An address runs to the next double quote, or to the end of the page, so a blank stays inside
    // it. A lone surrogate ends it early. The host with nothing after it, or followed at once by a
    // broken character, yields nothing for that spot.
    const Case cases[] = {
        {"nothing behind the host", item + u"\"<a href=\""_qs + item + u"1/a/\">"_qs, {item + u"1/a/"_qs}},
        {"an address at the very end", u"x "_qs + item + u"1/a/"_qs, {item + u"1/a/"_qs}},
        {"a blank does not end it", item + u"1/a/ "_qs + item + u"1/b/\""_qs, {item + u"1/a/ "_qs + item + u"1/b/"_qs}},
        {"a broken character ends it",
         item + u"1/a/"_qs + QChar(0xD800) + item + u"1/b/\""_qs,
         {item + u"1/a/"_qs, item + u"1/b/"_qs}},
        {"a broken character behind the host", item + QChar(0xDC00) + u"x"_qs + item + u"1/c/"_qs, {item + u"1/c/"_qs}},
        {"the host alone", item, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TReviewPageParser::GetItemReviewUrls(c.page), c.urls) << c.what;
}

TEST(ReviewPageParser, NextSearchPageLink)
{
    const QString link =
        uR"re(<a href="http://search.rakuten.co.jp/search/inshop-mall/-/-/%1" ><b>次の30件</b></a>)re"_qs;
    struct Case
    {
        QString page;
        QString next;
    };
    // The link must be http, with a space between the closing quote and ">", then "<b>" directly
    // after, all on one line. When two links match, the last one is returned.
    const Case cases[] = {
        {link.arg(u"p.2"), u"http://search.rakuten.co.jp/search/inshop-mall/-/-/p.2"_qs},
        {link.arg(u"p.2") + u" "_qs + link.arg(u"p.3"), u"http://search.rakuten.co.jp/search/inshop-mall/-/-/p.3"_qs},
        {link.arg(u"p.2").replace(u"\" ><b>"_qs, u"\"><b>"_qs), QString()},
        {link.arg(u"p.2").replace(u"><b>"_qs, u">\n<b>"_qs), QString()},
        {link.arg(u"p.2").replace(u"http:"_qs, u"https:"_qs), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TReviewPageParser::GetNextSearchPageUrl(c.page), c.next) << c.page.toStdString();
}

TEST(ReviewPageParser, SearchCountsAndPageCount)
{
    struct Case
    {
        QString page;
        bool found;
        int total;
        int perPage;
        int pages;
    };
    // Pages are the total divided by the count per page, rounded up: 95 gives 4, 90 gives 3, 1234
    // gives 42. A per-page of 0 gives 0 pages. A total too large for int is stored as 0 but still
    // counts as found. Search counts need the wave dash, and a miss leaves both outputs untouched.
    const Case cases[] = {
        {u"1件〜30件 (全 95件)"_qs, true, 95, 30, 4},
        {u"1件〜30件 (全 90件)"_qs, true, 90, 30, 3},
        {u"1件〜30件 (全 1,234件)"_qs, true, 1234, 30, 42},
        {u"1件〜0件 (全 5件)"_qs, true, 5, 0, 0},
        {u"1件〜30件 (全 99,999,999,999件)"_qs, true, 0, 30, 0},
        {u"1件〜30件 (全 0件)"_qs, true, 0, 30, 0},
        {u"1件～30件 (全 95件)"_qs, false, -1, -1, 0}, // fullwidth tilde, not the wave dash
        {QString(), false, -1, -1, 0},
    };
    for (const Case &c : cases) {
        int total = -1;
        int perPage = -1;
        EXPECT_EQ(TReviewPageParser::ParseSearchCounts(c.page, total, perPage), c.found) << c.page.toStdString();
        EXPECT_EQ(total, c.total) << c.page.toStdString();
        EXPECT_EQ(perPage, c.perPage) << c.page.toStdString();
        EXPECT_EQ(TReviewPageParser::GetSearchPageCount(c.page), c.pages) << c.page.toStdString();
    }
}
