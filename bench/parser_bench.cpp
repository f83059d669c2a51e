// links: velliqua_engine
// The review page parsers on pages of 15 and 100 reviews (pages/s and the
// page text's UTF-16 bytes/s), and CSV output of 100,000 shop reviews
// (rows/s), with the memory a held review costs beside its text.
#include "engine/TProductReviewPageParser.h"
#include "engine/TShopReviewPageParser.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QString Reviewer(int i)
{
    // The reviewer number is padded to ten digits, so i = 7 becomes "0000000007". Every block of a
    // page then has the same length, and page size grows in proportion to the review count.
    return QStringLiteral(
               "<div class=\"revUserFace\">\r\n"
               "<p class=\"revUserFaceImg\"><img src=\"http://image.space.rakuten.co.jp/lg01/34/%1/img.jpg\" "
               "width=\"40\" height=\"40\" alt=\"\"></p>\r\n"
               "<dl class=\"revUserFaceDtl\">\r\n<dt class=\"revUserFaceName reviewer\">\r\n"
               "<a l2id_linkName=\"body_01\" href=\"http://review.rakuten.co.jp/rd/2_213310_%1/\">\r\n"
               "    レビュアー%1\r\n</a>さん</dt>\r\n"
               "<dd class=\"revUserFaceGrade\"><img src=\"//r.r10s.jp/com/review/img/com/grade_ozeki.gif\" "
               "width=\"29\" height=\"15\"></dd>\r\n"
               "<dd class=\"revUserFaceDtlTxt\"><span>30代 女性</span></dd>\r\n"
               "<dd class=\"revUserFaceDtlTxt\"><span>購入者</span></dd>\r\n"
               "<dd class=\"revUserFaceDtlTxt\">レビュー投稿 <a href=\"http://review.rakuten.co.jp/rd/x/\">"
               "1,234</a>件</dd>\r\n</dl>\r\n</div>\r\n"
               "<div class=\"revRvwUserEntry\">\r\n<span class=\"revUserRvwerNum value\">4.00</span>\r\n"
               "<span class=\"revUserEntryDate dtreviewed\">2014-07-03</span>\r\n")
        .arg(i, 10, 10, QLatin1Char('0'));
}

// The body mixes page line breaks with <br /> tags, so each parsed comment has both kinds of break
// to deal with.
const QString Body = QStringLiteral("いつも丁寧な梱包で助かります。\r\n<br />また利用したいと思います。"
                                    "発送も早く、商品も写真どおりでした。<br />ありがとうございました。");

QString ShopBlock(int i)
{
    // A shop block puts the reviewer part first, then six rating items, the entry comment and the
    // bought item's picture, name, rating and comment, and ends with the closing section marker.
    return QStringLiteral("<div class=\"revRvwUserSec hreview\">\r\n") + Reviewer(i) +
           QStringLiteral("<ul>\r\n"
                          "<li>品揃え：<span class=\"revDispListNum\">5</span></li>\r\n"
                          "<li>情報量：<span class=\"revDispListNum\">4</span></li>\r\n"
                          "<li>決済方法：<span class=\"revDispListNum\">5</span></li>\r\n"
                          "<li>スタッフの応対：<span class=\"revDispListNum\">5</span></li>\r\n"
                          "<li>梱包：<span class=\"revDispListNum\">4</span></li>\r\n"
                          "<li>配送：<span class=\"revDispListNum\">5</span></li>\r\n</ul>\r\n"
                          "<dd class=\"revRvwUserEntryCmt description\">") +
           Body +
           QStringLiteral(
               "</dd>\r\n<p>このショップで購入した商品のレビュー</p>\r\n"
               "<p class=\"revUserItemImg\"><a href=\"http://item.rakuten.co.jp/s/i/\">"
               "<img src=\"http://thumbnail.image.rakuten.co.jp/@0_mall/s/i.jpg\"  alt=\"マグ\"/></a></p>\r\n"
               "<dt class=\"revRvwUserEntryItemName\"><a sid_linkName=\"item_02\" "
               "href=\"http://item.rakuten.co.jp/s/i/\" >北欧風マグカップ</a></dt>\r\n"
               "<span class=\"revSubRvwerNum\">4.00</span>\r\n"
               "<dd class=\"revRvwUserEntryCmt\">色が写真どおりでした。</dd>\r\n"
               "</div>\r\n</div><!-- /.revRvwUserSec -->\r\n");
}

QString ProductBlock(int i)
{
    // A product block wraps the reviewer part in an inner revRvwUserSecCnt div and adds three
    // usage items and a title before the comment.
    return QStringLiteral("<div class=\"revRvwUserSec hreview\">\r\n<div class=\"revRvwUserSecCnt\">\r\n") +
           Reviewer(i) +
           QStringLiteral(
               "<ul>\r\n<li class=\"revUserDispList\">商品の使いみち:<span "
               "class=\"revDispListTxt\">自分用</span></li>\r\n"
               "<li class=\"revUserDispList\">商品を使う人:<span class=\"revDispListTxt\">家族へ</span></li>\r\n"
               "<li class=\"revUserDispList\">購入した回数:<span class=\"revDispListTxt\">はじめて</span>"
               "</li>\r\n</ul>\r\n<dt class=\"revRvwUserEntryTtl summary\">毎朝使っています</dt>\r\n"
               "<dd class=\"revRvwUserEntryCmt description\">") +
           Body + QStringLiteral("</dd>\r\n</div>\r\n</div><!-- /.revRvwUserSecCnt -->\r\n</div>\r\n");
}

QString Page(int reviews, QString (*block)(int))
{
    // The header carries an item link, the "1件～N件" range with N set to the page's review count, a
    // fixed total of 1,234 and a next-page link. These are the texts the next-page and total-count
    // calls in ParsePage receive.
    QString page = QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                                  "charset=EUC-JP\"></head><body>\r\n"
                                  "<span><a sid_linkName=\"item_01\" href=\"http://item.rakuten.co.jp/s/i/\">"
                                  "北欧風マグカップ</a></span>\r\n"
                                  "<span>1件～%1件 (全 1,234件)</span>\r\n"
                                  "<a class=\"revRvwSortCountIconNext\" href=\"/shop/4/1_1/1.0/?p=2\">次へ</a>\r\n")
                       .arg(reviews);
    // Blocks are numbered from 0, so a 15-review page holds reviewers 0 to 14.
    for (int i = 0; i < reviews; ++i)
        page += block(i);
    return page + QStringLiteral("</body></html>\r\n");
}

template <class Parser> void ParsePage(benchmark::State &state, QString (*block)(int))
{
    // The page is built once, before timing, so each iteration measures only parsing and the two
    // lookups.
    const QString page = Page(static_cast<int>(state.range(0)), block);
    for (auto _ : state) {
        auto container = Parser::Parse(page);
        // A parser that finds a different number of blocks than were written gets the run reported
        // as an error instead of a misleading time.
        if (container->GetCount() != state.range(0))
            state.SkipWithError("wrong review count");
        // DoNotOptimize keeps the compiler from dropping calls whose results go unused.
        benchmark::DoNotOptimize(Parser::GetNextPageUrl(page));
        benchmark::DoNotOptimize(Parser::GetTotalReviewCount(page));
    }
    state.SetItemsProcessed(state.iterations()); // pages
    // The bytes count UTF-16 code units at two bytes each, not the page's encoded size.
    state.SetBytesProcessed(state.iterations() * page.size() * static_cast<int64_t>(sizeof(QChar)));
}

void BM_ShopPage(benchmark::State &state)
{
    ParsePage<TShopReviewPageParser>(state, ShopBlock);
}
// Pages of 15 and 100 reviews show how parsing time scales with page length.
BENCHMARK(BM_ShopPage)->Arg(15)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_ProductPage(benchmark::State &state)
{
    ParsePage<TProductReviewPageParser>(state, ProductBlock);
}
BENCHMARK(BM_ProductPage)->Arg(15)->Arg(100)->Unit(benchmark::kMicrosecond);

// The heap a text holds: its characters plus the shared block's header.
qsizetype TextCost(const QString &text)
{
    // The cost counts capacity rather than size, so unused reserved room is included. A capacity
    // of 10 costs 10 × 2 + 16 = 36. An empty text counts as holding nothing.
    return text.isEmpty() ? 0 : text.capacity() * static_cast<qsizetype>(sizeof(QChar)) + 16;
}

void BM_ShopCsv(benchmark::State &state)
{
    // One parsed page of 100 reviews supplies every row, so the rows are real parser output.
    const auto page = TShopReviewPageParser::Parse(Page(100, ShopBlock));
    std::vector<TShopReview> reviews;
    reviews.reserve(static_cast<std::size_t>(state.range(0)));
    // The parsed reviews are cycled until range(0) rows exist, and the inner check stops partway
    // through a pass. 100,000 rows take exactly 1,000 passes over the 100 reviews.
    while (reviews.size() < static_cast<std::size_t>(state.range(0)))
        for (const TShopReview &review : page->Reviews)
            if (reviews.size() < static_cast<std::size_t>(state.range(0)))
                reviews.push_back(review);
    const TShopReviewContainer container(std::move(reviews));

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("reviews.csv"));
    // Each iteration writes the same path again, so only the last file remains for the byte count.
    for (auto _ : state)
        container.SaveToCsv(path);
    state.SetItemsProcessed(state.iterations() * state.range(0)); // rows

    // A parsed review owns its texts: each copy shares them, so measure one.
    const TShopReview &one = page->Reviews.front();
    // These thirteen fields are the texts that are summed for the two counters.
    const QString texts[] = {one.Assessment,    one.ReviewerName,  one.ReviewerUrl, one.ReviewerNumber, one.ReviewerAge,
                             one.ReviewerImage, one.ReviewerGrade, one.Comment,     one.ItemName,       one.ItemUrl,
                             one.ItemPhoto,     one.ItemComment,   one.ItemPoint};
    qsizetype text = 0;
    // Held starts from the struct's own size and adds each text's heap cost, while text counts
    // only characters. The gap between the two shows the struct, the headers and the capacity
    // slack.
    qsizetype held = static_cast<qsizetype>(sizeof(TShopReview));
    for (const QString &t : texts) {
        text += t.size() * static_cast<qsizetype>(sizeof(QChar));
        held += TextCost(t);
    }
    state.counters["review_text_bytes"] = static_cast<double>(text);
    state.counters["review_held_bytes"] = static_cast<double>(held);
}
// A single size of 100,000 rows matches the row count used by the HTML bench.
BENCHMARK(BM_ShopCsv)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
