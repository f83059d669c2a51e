/*
 * Checks, tag by tag, what the shop and product review HTML makers write for one review, both with
 * every field set and with fields left empty or marked absent. Each case renders one tag string
 * through RenderTag, which wraps the result in brackets so that an empty result shows as "[]". The
 * result is then compared with the expected text. Each with/without block template holds a
 * distinct short word, so the output shows which block a tag picked and which field it
 * substituted.
 */
#include "engine/TProductReviewHtmlMaker.h"
#include "engine/TShopReviewHtmlMaker.h"
#include "platform/Exceptions.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using TTemplates = std::map<QString, QString>;

// The block templates that the per-review tags choose between, as a
// template file gives them (each line ended by CR LF).
TTemplates BlockTemplates()
{
    // The keys are the block names the makers choose between, and the values are short markers
    // that make the chosen block easy to spot. The whole-page template is only <#REPEAT>, so a
    // page holds nothing but the rendered reviews.
    return {
        {QStringLiteral(u"全体"), QStringLiteral("<#REPEAT>")},
        {QStringLiteral(u"レビュー星あり"), QStringLiteral("*\r\n")},
        {QStringLiteral(u"レビュー星なし"), QStringLiteral("o\r\n")},
        {QStringLiteral(u"購入者情報あり"), QStringLiteral("info:<#REVIEWERNUMBER>\r\n")},
        {QStringLiteral(u"購入者情報なし"), QStringLiteral("noinfo\r\n")},
        {QStringLiteral(u"購入者画像あり"), QStringLiteral("avatar:<#REVIEWERIMAGE>\r\n")},
        {QStringLiteral(u"購入者画像なし"), QStringLiteral("noavatar\r\n")},
        {QStringLiteral(u"購入あり"), QStringLiteral("buy\r\n")},
        {QStringLiteral(u"購入なし"), QStringLiteral("nobuy\r\n")},
        {QStringLiteral(u"購入者番付(大関)"), QStringLiteral("ozeki\r\n")},
        {QStringLiteral(u"購入者番付(なし)"), QStringLiteral("nograde\r\n")},
        {QStringLiteral(u"商品レビューあり"), QStringLiteral("item:<#REVIEWITEMNAME>\r\n")},
        {QStringLiteral(u"商品レビューなし"), QStringLiteral("noitem\r\n")},
        {QStringLiteral(u"レビューのタイトルあり"), QStringLiteral("<h2><#REVIEWTITLETEXT></h2>\r\n")},
        {QStringLiteral(u"レビューのタイトルなし"), QStringLiteral("notitle\r\n")},
        {QStringLiteral(u"使いみちあり"), QStringLiteral("use:<#REVIEWUSETEXT>\r\n")},
        {QStringLiteral(u"使いみちなし"), QStringLiteral("nouse\r\n")},
        {QStringLiteral(u"使う人あり"), QStringLiteral("user:<#REVIEWUSERTEXT>\r\n")},
        {QStringLiteral(u"使う人なし"), QStringLiteral("nouser\r\n")},
        {QStringLiteral(u"購入した回数あり"), QStringLiteral("repeat:<#REVIEWREPEATTEXT>\r\n")},
        {QStringLiteral(u"購入した回数なし"), QStringLiteral("norepeat\r\n")},
    };
}

template <class TMaker, class TReview> QString RenderTag(const TReview &review, const char *tag)
{
    TTemplates templates = BlockTemplates();
    // The per-review template is the tag under test between brackets, so the page comes out as "["
    // plus the tag's output plus "]". For example, <#ASSESSMENT> on the full shop review gives
    // "[4.00]".
    templates[QStringLiteral(u"繰り返し")] = QStringLiteral("[%1]").arg(QLatin1String(tag));
    // With a single review in the list, page 0 holds that review, so MakePage(0) returns just its
    // bracketed rendering.
    TMaker maker(templates, {review}, 15, QStringLiteral("review%d.html"));
    return maker.MakePage(0);
}

TShopReview FullShopReview()
{
    // The positional fields, as the table reads them back, are: score 4.00, the reviewer fields,
    // sex 1 (rendered 女性), bought true, grade 大関, the date, a comment holding a tag and a newline,
    // six sub-scores 5 4 3 2 1 5, and then the item's name, URL, photo, comment and point 5.
    return TShopReview(QStringLiteral("4.00"), QStringLiteral("<b>Taro</b>"), QStringLiteral("http://u/1"),
                       QStringLiteral("12"), QStringLiteral("30"), QStringLiteral("http://img/1.png"), 1, true,
                       QStringLiteral(u"大関"), TDateTime::Encode(2015, 3, 1, 10, 0),
                       QStringLiteral("Good <#REPEAT>\nshop"), 5, 4, 3, 2, 1, 5, QStringLiteral("Tea"),
                       QStringLiteral("http://item/1"), QStringLiteral("http://photo/1"), QStringLiteral("tasty"),
                       QStringLiteral("5"));
}

TShopReview BlankShopReview()
{
    // A default review with the absent markers the table relies on. The number "-1" picks the
    // 購入者情報なし block, sex 2 renders nothing, and a SelectionOfGoods of 0 renders nothing.
    TShopReview review;
    review.ReviewerNumber = QStringLiteral("-1");
    review.ReviewerSex = 2;
    review.SelectionOfGoods = 0;
    return review;
}

TEST(ShopReviewTags, Table)
{
    struct Case
    {
        const char *tag;
        const TShopReview review;
        const char *expected;
    };
    const TShopReview full = FullShopReview();
    const TShopReview blank = BlankShopReview();
    // Tag names match regardless of case, as <#comment> and <#AssessmentStar> show. Field text
    // goes in as it stands: the comment's <#REPEAT> is not expanded, and the name's HTML is not
    // escaped. A score of 4.00 writes four 星あり blocks and then one 星なし block, five in all. The
    // date shows as year, zero-padded month and day, and its time part is dropped.
    const Case cases[] = {
        {"<#ASSESSMENT>", full, "[4.00]"},
        {"<#AssessmentStar>", full, "[*\r\n*\r\n*\r\n*\r\no\r\n]"},
        {"<#REVIEWDAY>", full, "[2015年03月01日]"},
        {"<#REVIEWDAY>", blank, "[]"},
        {"<#SELECTIONOFGOODS><#AMOUNTOFINFORMATION><#PAYMENT><#STAFF><#PACKAGE><#DELIVERY>", full, "[543215]"},
        {"<#SELECTIONOFGOODS>|<#PAYMENT>", blank, "[|]"},
        {"<#comment>", full, "[Good <#REPEAT>\nshop]"},
        {"<#REVIEWERURL> <#REVIEWERNAME> <#REVIEWERNUMBER> <#REVIEWERIMAGE> <#REVIEWERAGE>", full,
         "[http://u/1 <b>Taro</b> 12 http://img/1.png 30]"},
        {"<#REVIEWERSEX>", full, "[女性]"},
        {"<#REVIEWERSEX>", blank, "[]"},
        {"<#REVIEWITEMNAME>|<#REVIEWITEMURL>|<#REVIEWITEMPHOTO>|<#REVIEWITEMCOMMENT>|<#REVIEWITEMPOINT>", full,
         "[Tea|http://item/1|http://photo/1|tasty|5]"},
        {"<#REVIEWITEMPOINTSTAR>", full, "[*\r\n*\r\n*\r\n*\r\n*\r\n]"},
        // No score on the page: no stars, which would read as a rating of 0.
        {"<#REVIEWITEMPOINTSTAR>|<#ASSESSMENTSTAR>", blank, "[|]"},
        {"<#REVIEWERAVATAR>", full, "[avatar:http://img/1.png]"},
        {"<#REVIEWERAVATAR>", blank, "[noavatar]"},
        {"<#CUSTOMER>", full, "[info:12]"},
        {"<#CUSTOMER>", blank, "[noinfo]"},
        {"<#REVIEW>", full, "[item:Tea]"},
        {"<#REVIEW>", blank, "[noitem]"},
        {"<#REVIEWERBUY>", full, "[buy]"},
        {"<#REVIEWERBUY>", blank, "[nobuy]"},
        {"<#REVIEWERGRADE>", full, "[ozeki]"},
        {"<#REVIEWERGRADE>", blank, "[nograde]"},
        {"<#REPEAT><#REVIEWTITLE><#UNKNOWN>", full, "[]"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RenderTag<TShopReviewHtmlMaker>(c.review, c.tag), QString::fromUtf8(c.expected)) << c.tag;

    // A grade with no 購入者番付 template renders nothing at all. The (なし) block is used only for an
    // empty grade, as the product table shows.
    TShopReview noGrade = full;
    noGrade.ReviewerGrade = QStringLiteral(u"横綱"); // no template for it
    EXPECT_EQ(RenderTag<TShopReviewHtmlMaker>(noGrade, "<#REVIEWERGRADE>"), QStringLiteral("[]"));
    // An empty reviewer number counts as absent, just like "-1", and picks the 購入者情報なし block.
    TShopReview empty = full;
    empty.ReviewerNumber.clear();
    EXPECT_EQ(RenderTag<TShopReviewHtmlMaker>(empty, "<#CUSTOMER>"), QStringLiteral("[noinfo]"));

    // A score of 0 is a score: five empty stars.
    TShopReview zero = blank;
    // A blank review renders no stars, but the text "0.00" is a real score, so each star tag
    // writes all five 星なし blocks.
    zero.ItemPoint = QStringLiteral("0.00");
    zero.Assessment = QStringLiteral("0.00");
    EXPECT_EQ(RenderTag<TShopReviewHtmlMaker>(zero, "<#REVIEWITEMPOINTSTAR>|<#ASSESSMENTSTAR>"),
              QStringLiteral("[o\r\no\r\no\r\no\r\no\r\n|o\r\no\r\no\r\no\r\no\r\n]"));
}

TProductReview FullProductReview()
{
    // Sex 0 renders 男性, and the empty grade string picks the 購入者番付(なし) block.
    return TProductReview(QStringLiteral("3.00"), QStringLiteral("Hana"), QStringLiteral("http://u/2"),
                          QStringLiteral("7"), QStringLiteral("40"), QStringLiteral("http://img/2.png"), 0, true,
                          QString(), TDateTime::Encode(2016, 12, 9), QStringLiteral("gift"), QStringLiteral("family"),
                          QStringLiteral("twice"), QStringLiteral("Great"), QStringLiteral("ab\nc"),
                          QStringLiteral("Pot"), QStringLiteral("http://item/2"));
}

TEST(ProductReviewTags, Table)
{
    struct Case
    {
        const char *tag;
        const TProductReview review;
        const char *expected;
    };
    const TProductReview full = FullProductReview();
    // Only the number is set, to "-1". The default score renders no stars, and the default date
    // renders nothing.
    TProductReview blank;
    blank.ReviewerNumber = QStringLiteral("-1");
    // Tags that only the shop maker fills, such as <#COMMENT>, <#REVIEWITEMPOINT> and <#REVIEW>,
    // render nothing here. <#REPEAT> inside a review's template also renders nothing.
    const Case cases[] = {
        {"<#CUSTOMER>", full, "[info:7]"},
        {"<#CUSTOMER>", blank, "[noinfo]"},
        {"<#REVIEWERGRADE>", full, "[nograde]"},
        {"<#REVIEWERBUY>", full, "[buy]"},
        {"<#REVIEWERBUY>", blank, "[nobuy]"},
        {"<#ASSESSMENT>", full, "[3.00]"},
        {"<#ASSESSMENTSTAR>", full, "[*\r\n*\r\n*\r\no\r\no\r\n]"},
        {"<#ASSESSMENTSTAR>", blank, "[]"},
        {"<#REVIEWERAVATAR>", full, "[avatar:http://img/2.png]"},
        {"<#REVIEWERAVATAR>", blank, "[noavatar]"},
        {"<#REVIEWDAY>", full, "[2016年12月09日]"},
        {"<#REVIEWDAY>", blank, "[]"},
        {"<#REVIEWTITLE>", full, "[<h2>Great</h2>]"},
        {"<#REVIEWTITLE>|<#REVIEWTITLETEXT>", blank, "[notitle|]"},
        {"<#REVIEWUSE>", full, "[use:gift]"},
        {"<#REVIEWUSE>", blank, "[nouse]"},
        {"<#REVIEWUSER>", full, "[user:family]"},
        {"<#REVIEWUSER>", blank, "[nouser]"},
        {"<#REVIEWREPEAT>", full, "[repeat:twice]"},
        {"<#REVIEWREPEAT>", blank, "[norepeat]"},
        {"<#reviewbody>", full, "[ab\nc]"},
        {"<#REVIEWUSETEXT>|<#REVIEWUSERTEXT>|<#REVIEWREPEATTEXT>", full, "[gift|family|twice]"},
        {"<#REVIEWERURL> <#REVIEWERNAME> <#REVIEWERNUMBER> <#REVIEWERIMAGE> <#REVIEWERAGE> <#REVIEWERSEX>", full,
         "[http://u/2 Hana 7 http://img/2.png 40 男性]"},
        {"<#REVIEWITEMNAME>|<#REVIEWITEMURL>", full, "[Pot|http://item/2]"},
        {"<#COMMENT><#REVIEWITEMPOINT><#REVIEW><#REPEAT>", full, "[]"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RenderTag<TProductReviewHtmlMaker>(c.review, c.tag), QString::fromUtf8(c.expected)) << c.tag;
}

// A malformed %-escape in a tag's parameter makes rendering the whole page throw EConvertError
// rather than output the tag.
TEST(ReviewTags, BadEscapeInAParameterFailsThePage)
{
    EXPECT_THROW(RenderTag<TShopReviewHtmlMaker>(FullShopReview(), "<#COMMENT x=%zz>"), EConvertError);
}

} // namespace
