/*
 * Tests TShopReviewPageParser, which cuts a shop review page into blocks, each running from the
 * section start to its closing comment, and turns each block into a TShopReview. Parse returns a
 * container whose Reviews ExpectReviews compares field by field with hand-built records.
 * ParseReview is also tested alone on small fragments, one field each. Further tests cover the
 * total count, the next page link, an impossible date that fails the whole page, and an unfinished
 * last block.
 */
#include "engine/ReviewPageFixtures.h"
#include "engine/TShopReviewPageParser.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The closing comment of a review block; only text ending in it counts as a finished block.
const QString EndText = QStringLiteral(R"re(</div><!-- /.revRvwUserSec -->)re");

std::string Describe(const TShopReview &r)
{
    // The day is printed as a raw number so that a difference in time of day shows in the failure
    // message.
    return r.ToCsv().toStdString() + " day=" + std::to_string(r.ReviewDay.Value());
}

void ExpectReviews(const std::vector<TShopReview> &actual, const std::vector<TShopReview> &expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Ratings are compared apart: the CSV row shows 0 and -1 alike.
        const TShopReview &a = actual[i];
        const TShopReview &e = expected[i];
        EXPECT_EQ(Describe(a), Describe(e)) << "review " << i;
        EXPECT_EQ(
            (std::vector<int>{a.SelectionOfGoods, a.AmountOfInformation, a.Payment, a.Staff, a.Package, a.Delivery}),
            (std::vector<int>{e.SelectionOfGoods, e.AmountOfInformation, e.Payment, e.Staff, e.Package, e.Delivery}))
            << "review " << i;
        // The base comparison also covers the common fields and the time of day, which the CSV
        // text leaves out.
        EXPECT_TRUE(static_cast<const TReviewBase &>(a) == static_cast<const TReviewBase &>(e)) << "review " << i;
    }
}

const QString Thumbs = u"http://thumbnail.image.rakuten.co.jp/@0_mall/hinata-zakka/cabinet/"_qs;

} // namespace

TEST(ShopReviewPageParser, ParsesARealisticPageToExactRecords)
{
    const QString page = LoadPage(u"shop_review_p1.html"_qs);
    const auto container = TShopReviewPageParser::Parse(page);
    ASSERT_NE(container, nullptr);
    ExpectReviews(
        container->Reviews,
        {
            TShopReview(u"5.00"_qs, u"さくら"_qs, u"http://review.rakuten.co.jp/rd/2_213310_0000001/"_qs, u"1234"_qs,
                        u"30"_qs, u"http://image.space.rakuten.co.jp/lg01/34/0000234934/img_001.jpg"_qs, 1, true,
                        u"大関"_qs, TDateTime::Encode(2014, 7, 3),
                        u"いつも丁寧な梱包で助かります。\nまたお願いします。"_qs, 5, 4, 5, 5, 4, 5,
                        u"北欧風マグカップ 350ml"_qs, u"http://item.rakuten.co.jp/hinata-zakka/mug-350/"_qs,
                        Thumbs + u"mug350.jpg?_ex=64x64"_qs, u"色が写真どおりでした。"_qs, u"4.00"_qs),
            // No age, sex, picture or grade; no packing rating; an item block
            // without the item-review marker.
            TShopReview(u"3.00"_qs, u"ゆうき"_qs, u"http://review.rakuten.co.jp/rd/2_213310_0000002/"_qs, u"12"_qs,
                        QString(), QString(), -1, false, QString(), TDateTime::Encode(2014, 6, 28), u"普通です。"_qs, 3,
                        3, 4, 3, 0, 2, QString(), QString(), QString(), QString(), QString()),
            // A delivery rating with an ASCII colon; an item comment holding a tag.
            TShopReview(u"4.00"_qs, u"田中 &amp; 佐藤"_qs, u"http://review.rakuten.co.jp/rd/2_213310_0000003/"_qs,
                        u"7"_qs, u"40"_qs, u"http://image.space.rakuten.co.jp/lg01/12/0000112233/img_777.jpg"_qs, 0,
                        true, u"関脇"_qs, TDateTime::Encode(2014, 6, 20), u"対応が早かったです。"_qs, 4, 4, 4, 5, 5, 0,
                        u"ガラスの花瓶"_qs, u"http://item.rakuten.co.jp/hinata-zakka/vase-g/"_qs,
                        Thumbs + u"vase.jpg"_qs, QString(), QString()),
        });
    // The total comes from the "全 9件" text, not from the three reviews on this page.
    EXPECT_EQ(TShopReviewPageParser::GetTotalReviewCount(page), 9);
    EXPECT_EQ(TShopReviewPageParser::GetNextPageUrl(page), u"/shop/4/213310_213310/1.0/?p=2"_qs);
}

TEST(ShopReviewPageParser, FollowingPagesAndACutOffLastBlock)
{
    const QString p2 = LoadPage(u"shop_review_p2.html"_qs);
    // Page two's next link is absolute, while page one's is relative; both are returned as
    // written.
    EXPECT_EQ(TShopReviewPageParser::Parse(p2)->Reviews.size(), 3u);
    EXPECT_EQ(TShopReviewPageParser::GetNextPageUrl(p2),
              u"http://review.rakuten.co.jp/shop/4/213310_213310/1.0/?p=3"_qs);

    const QString p3 = LoadPage(u"shop_review_p3.html"_qs);
    const auto last = TShopReviewPageParser::Parse(p3);
    // Page three's last block is cut off, so only the two finished reviews come out.
    ASSERT_EQ(last->Reviews.size(), 2u);
    EXPECT_EQ(last->Reviews[1].ReviewerName, u"なおみ"_qs);
    EXPECT_EQ(TShopReviewPageParser::GetNextPageUrl(p3), QString());

    const QString empty = LoadPage(u"empty_review.html"_qs);
    // A page without reviews gives an empty container, not null, and a total of 0.
    EXPECT_TRUE(TShopReviewPageParser::Parse(empty)->IsEmpty());
    EXPECT_EQ(TShopReviewPageParser::GetTotalReviewCount(empty), 0);
}

TEST(ShopReviewPageParser, CutsOnlyFinishedBlocks)
{
    const QString block = BlockStart() + u"<span class=\"revUserRvwerNum value\">4.00</span>"_qs;
    // There are three block starts but only two end markers, so the trailing unfinished block is
    // dropped. The "...Cnt" closing comment does not end a block.
    EXPECT_EQ(TShopReviewPageParser::Parse(block + EndText + block + EndText + block)->Reviews.size(), 2u);
    EXPECT_EQ(TShopReviewPageParser::Parse(block + u"</div><!-- /.revRvwUserSecCnt -->"_qs)->Reviews.size(), 0u);
}

TEST(ShopReviewPageParser, BlockVariantsPerField)
{
    using Get = std::function<QString(const TShopReview &)>;
    const Get name = [](const TShopReview &r) { return r.ReviewerName; };
    const Get comment = [](const TShopReview &r) { return r.Comment; };
    const Get package = [](const TShopReview &r) { return QString::number(r.Package); };
    const Get staff = [](const TShopReview &r) { return QString::number(r.Staff); };
    const Get itemName = [](const TShopReview &r) { return r.ItemName; };
    const Get itemUrl = [](const TShopReview &r) { return r.ItemUrl; };
    const Get itemPhoto = [](const TShopReview &r) { return r.ItemPhoto; };
    const Get itemComment = [](const TShopReview &r) { return r.ItemComment; };
    const Get itemPoint = [](const TShopReview &r) { return r.ItemPoint; };
    const QString marker = u"<p>このショップで購入した商品のレビュー</p>"_qs;
    const QString itemLink =
        uR"re(<dt class="revRvwUserEntryItemName"><a sid_linkName="item_02" href=" http://i/1 " > 花瓶 </a></dt>)re"_qs;
    const QString itemPhotoTag =
        uR"re(<p class="revUserItemImg"><a href="http://i/1"><img src="http://t/1.jpg"   alt="花瓶"></a></p>)re"_qs;
    struct Case
    {
        const char *what;
        Get field;
        QString block;
        QString expected;
    };
    // Each case feeds one fragment to ParseReview and reads one field. A name on its own lines is
    // the trimmed link text, but on one line the text of the next dd is taken. Comment breaks are
    // dropped and "<br />" becomes LF. A rating needs the fullwidth colon and an int-sized value,
    // otherwise 0. Item fields are read only after the item-review marker. An item comment loses
    // CR and LF, and is empty if it holds a tag.
    const Case cases[] = {
        {"name on its own line", name,
         u"<dt class=\"revUserFaceName reviewer\">\r\n<a href=\"x\">\r\n  さくら \r\n</a>さん</dt>"_qs, u"さくら"_qs},
        {"name on one line", name,
         u"<dt class=\"revUserFaceName\"><a href=\"x\">さくら</a>さん</dt>\n<dd>投稿 12件</dd>"_qs, u"投稿 12件"_qs},
        {"comment", comment, u"<dd class=\"revRvwUserEntryCmt description\">a\r\nb<br />c</dd>"_qs, u"ab\nc"_qs},
        {"rating", staff, u"スタッフの応対：<span class=\"revDispListNum\">4</span>"_qs, u"4"_qs},
        {"rating missing", package, u"スタッフの応対：<span class=\"revDispListNum\">4</span>"_qs, u"0"_qs},
        {"rating with ASCII colon", package, u"梱包:<span class=\"revDispListNum\">4</span>"_qs, u"0"_qs},
        {"rating too large", package, u"梱包：<span class=\"revDispListNum\">99999999999</span>"_qs, u"0"_qs},
        {"item name trimmed", itemName, marker + itemLink, u"花瓶"_qs},
        {"item url trimmed", itemUrl, marker + itemLink, u"http://i/1"_qs},
        {"item photo", itemPhoto, marker + itemPhotoTag, u"http://t/1.jpg"_qs},
        {"no marker, no item", itemName, itemLink + itemPhotoTag, QString()},
        {"no marker, no photo", itemPhoto, itemLink + itemPhotoTag, QString()},
        {"item comment trimmed", itemComment, marker + u"<dd class=\"revRvwUserEntryCmt\">  良い\r\n  </dd>"_qs,
         u"良い"_qs},
        {"item comment with line breaks inside", itemComment,
         marker + u"<dd class=\"revRvwUserEntryCmt\">良い\r\n品\n です\rね</dd>"_qs, u"良い品 ですね"_qs},
        {"item comment with a tag", itemComment, marker + u"<dd class=\"revRvwUserEntryCmt\">a<br />b</dd>"_qs,
         QString()},
        {"item point", itemPoint, marker + u"<span class=\"revSubRvwerNum\">4.50</span>"_qs, u"4.50"_qs},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.field(TShopReviewPageParser::ParseReview(c.block)), c.expected) << c.what;

    // Parsed reviews never hold -1: a rating the block lacks reads as 0.
    const TShopReview bare = TShopReviewPageParser::ParseReview(QString());
    EXPECT_EQ(bare.SelectionOfGoods, 0);
    EXPECT_EQ(bare.Delivery, 0);
    // Sex, unlike the ratings, stays -1 when the block has none.
    EXPECT_EQ(bare.ReviewerSex, -1);
}

TEST(ShopReviewPageParser, ImpossibleDateFailsThePage)
{
    try {
        // One bad date makes Parse throw EConvertError for the whole page instead of skipping that
        // block.
        TShopReviewPageParser::Parse(BlockStart() +
                                     u"<span class=\"revUserEntryDate dtreviewed\">2014-07-32</span>"_qs + EndText);
        ADD_FAILURE() << "no error";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), u"日付に変換できない値が渡されました"_qs);
    }
}

TEST(ShopReviewPageParser, TotalCount)
{
    struct Case
    {
        QString page;
        int total;
    };
    // The first "全 N件" wins. The space after 全 is required and commas are dropped. An empty
    // number, a comma alone or a number too large for int gives 0.
    const Case cases[] = {
        {u"レビュー (全 1,234件)"_qs, 1234},
        {u"全 12件 ... 全 34件"_qs, 12},
        {u"全 件"_qs, 0},
        {u"全 ,件"_qs, 0},
        {u"全 99999999999件"_qs, 0},
        {u"全12件"_qs, 0},
        {QString(), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TShopReviewPageParser::GetTotalReviewCount(c.page), c.total) << c.page.toStdString();
}
