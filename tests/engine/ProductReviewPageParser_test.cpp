/*
 * Tests TProductReviewPageParser on product review pages. Parse cuts a page into blocks that end
 * at EndText, turns each block into a TProductReview through ParseReview, and gives every review
 * the product name and URL found anywhere on the page. GetTotalReviewCount and GetNextPageUrl read
 * page-wide data. Realistic fixture pages from LoadPage are compared field by field, while the
 * table tests feed single fragments to ParseReview so each field rule is seen alone. An impossible
 * date throws EConvertError, which fails the whole page.
 */
#include "engine/ReviewPageFixtures.h"
#include "engine/TProductReviewPageParser.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The marker that closes one review block on a product page; a block without it is not counted.
const QString EndText = QStringLiteral(R"re(</div><!-- /.revRvwUserSecCnt -->)re");

// TProductReview is compared with == and has no printer, so a failure prints its CSV form plus the
// raw day value.
std::string Describe(const TProductReview &r)
{
    return r.ToCsv().toStdString() + " day=" + std::to_string(r.ReviewDay.Value());
}

void ExpectReviews(const std::vector<TProductReview> &actual, const std::vector<TProductReview> &expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(actual[i] == expected[i])
            << "review " << i << "\n  got:  " << Describe(actual[i]) << "\n  want: " << Describe(expected[i]);
}

const QString MugName = u"北欧風マグカップ 350ml"_qs;
const QString MugUrl = u"http://item.rakuten.co.jp/hinata-zakka/mug-350/"_qs;

} // namespace

TEST(ProductReviewPageParser, ParsesARealisticPageToExactRecords)
{
    const QString page = LoadPage(u"product_review_p1.html"_qs);
    const auto container = TProductReviewPageParser::Parse(page);
    ASSERT_NE(container, nullptr);
    // A product page carries no period start, so the value stays 0.
    EXPECT_EQ(container->PeriodStartDate.Value(), 0.0);
    ExpectReviews(
        container->Reviews,
        {
            TProductReview(u"5.00"_qs, u"みどり"_qs, u"http://review.rakuten.co.jp/rd/2_213310_0000010/"_qs, u"56"_qs,
                           u"40"_qs, u"http://image.space.rakuten.co.jp/lg01/55/0000555555/img_010.jpg"_qs, 1, true,
                           u"関脇"_qs, TDateTime::Encode(2014, 7, 3), u"自分用"_qs, u"家族へ"_qs, u"はじめて"_qs,
                           u"毎朝使っています"_qs, u"持ちやすい形です。\n電子レンジも<br>使えます。\n"_qs, MugName,
                           MugUrl),
            // A count with a thousands separator, two grade images, a title holding "<".
            TProductReview(u"4.00"_qs, u"かおる"_qs, u"http://review.rakuten.co.jp/rd/2_213310_0000011/"_qs, u"1024"_qs,
                           u"20"_qs, u"http://image.space.rakuten.co.jp/lg01/66/0000666666/img_011.jpg"_qs, 1, false,
                           u"大関"_qs, TDateTime::Encode(2014, 6, 9), u"プレゼント"_qs, u"友人へ"_qs, QString(),
                           QString(), u"友人に贈りました。"_qs, MugName, MugUrl),
            // No age or sex, an https picture, no grade.
            TProductReview(u"3.50"_qs, u"ななし"_qs, u"http://review.rakuten.co.jp/rd/2_213310_0000012/"_qs, u"8"_qs,
                           QString(), QString(), -1, true, QString(), TDateTime::Encode(2014, 6, 1), QString(),
                           QString(), u"リピート"_qs, u"普通"_qs, u"可もなく不可もなく。"_qs, MugName, MugUrl),
        });
    // The total comes from the page header, not from the three reviews parsed, and the next-page
    // link stays relative.
    EXPECT_EQ(TProductReviewPageParser::GetTotalReviewCount(page), 5);
    EXPECT_EQ(TProductReviewPageParser::GetNextPageUrl(page), u"/item/1/213310_10000123/2.1/"_qs);
}

TEST(ProductReviewPageParser, ProductLinkAfterTheReviewsStillNamesEveryReview)
{
    // On this page the product link comes after the review blocks, yet both reviews still get its
    // name and URL.
    const QString page = LoadPage(u"product_review_p2.html"_qs);
    const auto container = TProductReviewPageParser::Parse(page);
    ASSERT_EQ(container->Reviews.size(), 2u);
    for (const TProductReview &review : container->Reviews) {
        EXPECT_EQ(review.ItemName, MugName);
        EXPECT_EQ(review.ItemUrl, MugUrl);
    }
    EXPECT_EQ(container->Reviews[1].Title, u"色が違う"_qs);
    // The last page has no next link, which gives an empty string.
    EXPECT_EQ(TProductReviewPageParser::GetNextPageUrl(page), QString());
    EXPECT_EQ(TProductReviewPageParser::GetTotalReviewCount(page), 5);
}

TEST(ProductReviewPageParser, PageWithoutProductLinkOrDateKeepsTheReview)
{
    const auto container = TProductReviewPageParser::Parse(LoadPage(u"product_review_other.html"_qs));
    ASSERT_EQ(container->Reviews.size(), 1u);
    const TProductReview &review = container->Reviews[0];
    EXPECT_EQ(review.ItemName, QString());
    EXPECT_EQ(review.ItemUrl, QString());
    EXPECT_EQ(review.ReviewerName, u"はるか"_qs);
    EXPECT_EQ(review.Body, u"とても気に入りました。"_qs);
    // A missing date leaves a zero date-time instead of failing the page.
    EXPECT_TRUE(review.ReviewDay.IsZero());
}

TEST(ProductReviewPageParser, CutsOnlyFinishedBlocks)
{
    const QString block = BlockStart() + u"<span class=\"revUserRvwerNum value\">4.00</span>"_qs;
    struct Case
    {
        QString page;
        std::size_t reviews;
    };
    // Four blocks whose last one is unfinished give three reviews. A lone unfinished block, a page
    // with no blocks and an empty page give none, and Parse still returns a container.
    const Case cases[] = {
        {block + EndText + block + EndText + block + EndText + block, 3},
        {block, 0},
        {u"<html>レビューはありません</html>"_qs, 0},
        {QString(), 0},
        // The shop page's end text does not end a product block.
        {block + u"</div><!-- /.revRvwUserSec -->"_qs, 0},
    };
    for (const Case &c : cases) {
        const auto container = TProductReviewPageParser::Parse(c.page);
        ASSERT_NE(container, nullptr);
        EXPECT_EQ(container->Reviews.size(), c.reviews) << c.page.toStdString();
    }
}

TEST(ProductReviewPageParser, BlockVariantsPerField)
{
    using Get = std::function<QString(const TProductReview &)>;
    const Get sex = [](const TProductReview &r) { return QString::number(r.ReviewerSex); };
    const Get grade = [](const TProductReview &r) { return r.ReviewerGrade; };
    const Get body = [](const TProductReview &r) { return r.Body; };
    const Get name = [](const TProductReview &r) { return r.ReviewerName; };
    const Get title = [](const TProductReview &r) { return r.Title; };
    const Get image = [](const TProductReview &r) { return r.ReviewerImage; };
    const Get count = [](const TProductReview &r) { return r.ReviewerNumber; };
    const Get age = [](const TProductReview &r) { return r.ReviewerAge; };
    const Get buy = [](const TProductReview &r) { return QString::number(r.ReviewerBuy); };
    const Get use = [](const TProductReview &r) { return r.Use; };
    // GetDateText formats with the given pattern, so 2014-7-3 comes out padded as 2014/07/03, and
    // a missing date gives an empty string.
    const Get day = [](const TProductReview &r) { return r.GetDateText(u"yyyy/mm/dd"_qs); };
    const QString gradeTag =
        uR"re(<img src="//r.r10s.jp/com/review/img/com/grade_%1.gif" width="29" height="15">)re"_qs;
    struct Case
    {
        const char *what;
        Get field;
        QString block;
        QString expected;
    };
    // Sex maps 男性 to 0, 女性 to 1, and anything else or nothing to -1. The purchaser flag needs 購入者
    // inside a span. Grade images count only on the protocol-relative host, and in both pairs the
    // expected grade is the image given second. The body drops CRLF and bare newlines, turns <br
    // /> into \n, keeps <br> and stops at the first </dd>.
    const Case cases[] = {
        {"male", sex, u"<span>30代 男性</span>"_qs, u"0"_qs},
        {"female", sex, u"<span>30代 女性</span>"_qs, u"1"_qs},
        {"other sex", sex, u"<span>30代 中性</span>"_qs, u"-1"_qs},
        {"no sex", sex, u"<span>30代</span>"_qs, u"-1"_qs},
        {"age digits", age, u"<span>20代 女性</span>"_qs, u"20"_qs},
        {"purchaser", buy, u"<dd><span>購入者</span></dd>"_qs, u"1"_qs},
        {"no purchaser", buy, u"<dd>購入者</dd>"_qs, u"0"_qs},
        {"ozeki beats yokozuna", grade, gradeTag.arg(u"yokozuna") + gradeTag.arg(u"ozeki"), u"大関"_qs},
        {"yokozuna beats sekiwake", grade, gradeTag.arg(u"sekiwake") + gradeTag.arg(u"yokozuna"), u"横綱"_qs},
        {"unknown grade", grade, gradeTag.arg(u"komusubi"), QString()},
        {"grade on https", grade, gradeTag.arg(u"ozeki").replace(u"//r.r10s"_qs, u"https://r.r10s"_qs), QString()},
        {"body line breaks", body, u"<dd class=\"revRvwUserEntryCmt description\">a\r\nb<br />c<br>d</dd>"_qs,
         u"ab\nc<br>d"_qs},
        {"body ends at the first dd end", body, u"<dd class=\"revRvwUserEntryCmt description\">x\ny</dd><dd>z</dd>"_qs,
         u"xy"_qs},
        {"last name wins", name,
         u"<dt class=\"revUserFaceName\"><a>一郎</a>さん</dt>\n<dt class=\"x\"><b> 二郎 </b>さん  </dt>"_qs,
         u"二郎"_qs},
        {"title", title, uR"re(<dt class="revRvwUserEntryTtl summary">良い</dt>)re"_qs, u"良い"_qs},
        {"title holding <", title, uR"re(<dt class="revRvwUserEntryTtl summary">3<4</dt>)re"_qs, QString()},
        {"http image", image, uR"re(<img src="http://image.space.rakuten.co.jp/a/b.jpg" width="40">)re"_qs,
         u"http://image.space.rakuten.co.jp/a/b.jpg"_qs},
        {"https image", image, uR"re(<img src="https://image.space.rakuten.co.jp/a/b.jpg">)re"_qs, QString()},
        {"other image host", image, uR"re(<img src="http://thumbnail.image.rakuten.co.jp/a.jpg">)re"_qs, QString()},
        {"count", count, u"<a href=\"x\">42</a>件"_qs, u"42"_qs},
        {"count with separator", count, u"<a href=\"x\">12,345</a>件"_qs, u"12345"_qs},
        {"list item", use,
         u"<li class=\"revUserDispList\">商品の使いみち:<span class=\"revDispListTxt\">仕事用</span></li>"_qs,
         u"仕事用"_qs},
        {"list item with fullwidth colon", use,
         u"<li class=\"revUserDispList\">商品の使いみち：<span class=\"revDispListTxt\">仕事用</span></li>"_qs,
         QString()},
        {"date without zeros", day, u"<span class=\"revUserEntryDate dtreviewed\">2014-7-3</span>"_qs,
         u"2014/07/03"_qs},
        {"no date", day, u"<span class=\"revUserEntryDate\">2014-07-03</span>"_qs, QString()},
    };
    // The last name element wins and is trimmed, and a title holding < gives an empty title. Only
    // an http picture on image.space is kept, and counts lose their commas. A list label needs the
    // ASCII colon, and a date needs the dtreviewed class.
    for (const Case &c : cases)
        EXPECT_EQ(c.field(TProductReviewPageParser::ParseReview(c.block)), c.expected) << c.what;
}

TEST(ProductReviewPageParser, ImpossibleDateFailsThePage)
{
    // Month 13, 30 February, year 0 and year 10000 each throw the date conversion error, which
    // fails Parse for the whole page.
    const QString blocks[] = {
        u"<span class=\"revUserEntryDate dtreviewed\">2014-13-01</span>"_qs,
        u"<span class=\"revUserEntryDate dtreviewed\">2014-02-30</span>"_qs,
        u"<span class=\"revUserEntryDate dtreviewed\">0-01-01</span>"_qs,
        // A calendar date for QDate, but not one a date-time can hold.
        u"<span class=\"revUserEntryDate dtreviewed\">10000-01-01</span>"_qs,
    };
    for (const QString &block : blocks) {
        try {
            TProductReviewPageParser::Parse(BlockStart() + block + EndText);
            ADD_FAILURE() << block.toStdString();
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.Message(), u"日付に変換できない値が渡されました"_qs);
        }
    }
    // A year too long for int fails earlier, at the integer conversion, and the message names the
    // digits.
    try {
        TProductReviewPageParser::Parse(
            BlockStart() + u"<span class=\"revUserEntryDate dtreviewed\">99999999999-01-01</span>"_qs + EndText);
        ADD_FAILURE() << "no error for a year beyond int";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), u"'99999999999' は有効な整数値ではありません"_qs);
    }
}

TEST(ProductReviewPageParser, TotalCount)
{
    struct Case
    {
        QString page;
        int total;
    };
    // The count needs the full "(全 N件)</span>" form, with the separator removed. Without the
    // closing span or the opening parenthesis the result is 0, and a value too large for int also
    // gives 0 instead of throwing.
    const Case cases[] = {
        {u"1件～20件 (全 1,234件)</span>"_qs, 1234},
        {u"(全 20件)</span>"_qs, 20},
        {u"(全 20件)"_qs, 0},
        {u"全 20件</span>"_qs, 0},
        {u"(全 99,999,999,999件)</span>"_qs, 0},
        {QString(), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TProductReviewPageParser::GetTotalReviewCount(c.page), c.total) << c.page.toStdString();
}

TEST(ProductReviewPageParser, ProductNameAndUrlFromTheFirstLink)
{
    // Two links share sid_linkName item_01, and the first one supplies both the name and the URL;
    // a page without such a link gives empty strings.
    const auto product = TProductReviewPageParser::GetProductNameAndUrl(
        uR"re(<span><a sid_linkName="item_01" href="http://a/1">一</a></span><span><a sid_linkName="item_01" href="http://a/2">二</a></span>)re"_qs);
    EXPECT_EQ(product.Name, u"一"_qs);
    EXPECT_EQ(product.Url, u"http://a/1"_qs);
    const auto none = TProductReviewPageParser::GetProductNameAndUrl(u"<span>なし</span>"_qs);
    EXPECT_EQ(none.Name, QString());
    EXPECT_EQ(none.Url, QString());
}
