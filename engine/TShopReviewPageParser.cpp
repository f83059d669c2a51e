#include "engine/TShopReviewPageParser.h"

#include "engine/ReviewPageText.h"
#include "engine/TProductReviewPageParser.h"
#include "utility/text/Utility.Common.h"

using Utility::Common::roSingleLine;
using Utility::Common::TRegexUtility;

namespace {

// The end of the whole review section, not the product page's end text.
const QString &BlockEndText()
{
    static const QString text = QStringLiteral(R"re(</div><!-- /.revRvwUserSec -->)re");
    return text;
}

// The name after the first ">" that follows a non-"<" character, looking
// first from the end of the tag's line onwards, then back along that line.
// The line's end is taken once instead of at every backtracking step, and a
// tag that finds no name tries no later tag, so the time stays linear in the
// block on any text; on the marketplace's pages the first tag has the name.
const QString &ReviewerNamePattern()
{
    static const QString pattern =
        QStringLiteral(R"re(<dt class="revUserFaceName(*COMMIT)[^>]*>(?:(?>.*)[^>]*>|.*>)([^<]+))re");
    return pattern;
}

void ParseItemFields(const QString &block, TShopReview &review)
{
    review.ItemName = ReviewPageText::Trim(TRegexUtility::GetRegexText(
        block,
        QStringLiteral(
            R"re(<dt class="revRvwUserEntryItemName"><a sid_linkName="item_02" href="[^"]+" >([^<]+)</a></dt>)re")));
    review.ItemUrl = ReviewPageText::Trim(TRegexUtility::GetRegexText(
        block,
        QStringLiteral(
            R"re(<dt class="revRvwUserEntryItemName"><a sid_linkName="item_02" href="([^"]+)" >[^<]+</a></dt>)re")));
    review.ItemPhoto = ReviewPageText::Trim(TRegexUtility::GetRegexText(
        block, QStringLiteral(R"re(<p class="revUserItemImg"><a [^>]+><img src="([^"]+)" +alt="[^"]+"/?></a></p>)re")));
    QString comment = TRegexUtility::GetRegexText(
        block, QStringLiteral(R"re(<dd class="revRvwUserEntryCmt">([^<]+)</dd>)re"), roSingleLine);
    comment.remove(u'\r');
    comment.remove(u'\n');
    review.ItemComment = ReviewPageText::Trim(comment);
    review.ItemPoint = ReviewPageText::Trim(
        TRegexUtility::GetRegexText(block, QStringLiteral(R"re(<span class="revSubRvwerNum">([\d\.]+)</span>)re")));
}

} // namespace

QString TShopReviewPageParser::GetNextPageUrl(const QString &page)
{
    return TProductReviewPageParser::GetNextPageUrl(page);
}

std::unique_ptr<TShopReviewContainer> TShopReviewPageParser::Parse(const QString &page)
{
    std::vector<TShopReview> reviews;
    for (const QStringView block : TProductReviewPageParser::CutBlocks(page, BlockEndText()))
        reviews.push_back(ParseReview(block.toString()));
    return std::make_unique<TShopReviewContainer>(std::move(reviews));
}

TShopReview TShopReviewPageParser::ParseReview(const QString &block)
{
    TShopReview review;
    TProductReviewPageParser::ParseReviewerFields(block, review);
    review.ReviewerName = ReviewPageText::Trim(TRegexUtility::GetRegexText(block, ReviewerNamePattern()));
    review.Comment = ReviewPageText::EntryText(
        TRegexUtility::GetRegexText(block, TProductReviewPageParser::EntryTextPattern(), roSingleLine));
    review.SelectionOfGoods = GetRating(block, QStringLiteral(u"品揃え"));
    review.AmountOfInformation = GetRating(block, QStringLiteral(u"情報量"));
    review.Payment = GetRating(block, QStringLiteral(u"決済方法"));
    review.Staff = GetRating(block, QStringLiteral(u"スタッフの応対"));
    review.Package = GetRating(block, QStringLiteral(u"梱包"));
    review.Delivery = GetRating(block, QStringLiteral(u"配送"));
    if (HasItemReview(block))
        ParseItemFields(block, review);
    return review;
}

int TShopReviewPageParser::GetRating(const QString &block, const QString &label)
{
    // A rating beyond int is no rating the page can mean: shown as none.
    return ReviewPageText::StrToIntDef(
        TRegexUtility::GetRegexText(block, label + QStringLiteral(u"：<span class=\"revDispListNum\">(\\d+)</span>")),
        0);
}

bool TShopReviewPageParser::HasItemReview(const QString &block)
{
    return block.contains(QStringLiteral(u"このショップで購入した商品のレビュー"));
}

int TShopReviewPageParser::GetTotalReviewCount(const QString &page)
{
    return ReviewPageText::CountOf(TRegexUtility::GetRegexText(page, QStringLiteral(u"全 ([\\d,]*)件")));
}
