/*
 * Fills shop review HTML templates through TReviewHtmlMaker<TShopReview>. HtmlTag handles
 * page-level tags by giving PageHtmlTag a callback bound to ReviewHtmlTag. ReviewHtmlTag resolves
 * each tag inside a review, first by the shared review tags and then by the shop fields of
 * CurrentReview.
 */
#include "engine/TShopReviewHtmlMaker.h"

TShopReviewHtmlMaker::TShopReviewHtmlMaker(const std::map<QString, QString> &templates,
                                           const std::vector<TShopReview> &reviews, unsigned int countPerPage,
                                           const QString &fileNamePattern)
    : TReviewHtmlMaker<TShopReview>(templates, reviews, countPerPage, fileNamePattern)
{}

TShopReviewHtmlMaker::~TShopReviewHtmlMaker() = default;

TShopReviewHtmlMaker::THtmlTagEvent TShopReviewHtmlMaker::BindReviewHtmlTag()
{
    // The lambda captures this, so a callback must not be used after its maker is destroyed.
    return [this](TTag tag, const QString &s, const QStringList &p, QString &r) { ReviewHtmlTag(tag, s, p, r); };
}

void TShopReviewHtmlMaker::HtmlTag(TTag, const QString &tagString, const QStringList &, QString &replaceText)
{
    PageHtmlTag(tagString, replaceText, BindReviewHtmlTag());
}

void TShopReviewHtmlMaker::ReviewHtmlTag(TTag, const QString &tagString, const QStringList &, QString &replaceText)
{
    // Tag names match in any case: "payment" becomes "PAYMENT".
    const QString name = tagString.toUpper();
    const auto self = BindReviewHtmlTag();
    // Shared tags are tried first, so a shared name cannot be overridden by a shop field below;
    // the callback lets nested tags resolve through this method again.
    if (SharedReviewTag(name, self, replaceText))
        return;
    const TShopReview &r = CurrentReview();
    // The rating tags give the review's rating text. REVIEW picks the first branch only when the
    // review names a bought item. A name that matches nothing leaves replaceText as it came.
    if (name == u"SELECTIONOFGOODS")
        replaceText = r.GetSelectionOfGoodsText();
    else if (name == u"AMOUNTOFINFORMATION")
        replaceText = r.GetAmountOfInformationText();
    else if (name == u"PAYMENT")
        replaceText = r.GetPaymentText();
    else if (name == u"STAFF")
        replaceText = r.GetStaffText();
    else if (name == u"PACKAGE")
        replaceText = r.GetPackageText();
    else if (name == u"DELIVERY")
        replaceText = r.GetDeliveryText();
    else if (name == u"COMMENT")
        replaceText = r.Comment;
    else if (name == u"REVIEWITEMPHOTO")
        replaceText = r.ItemPhoto;
    else if (name == u"REVIEWITEMCOMMENT")
        replaceText = r.ItemComment;
    else if (name == u"REVIEWITEMPOINT")
        replaceText = r.ItemPoint;
    else if (name == u"REVIEWITEMPOINTSTAR")
        replaceText = StarText(r.ItemPoint);
    else if (name == u"REVIEW")
        replaceText = RenderChoice(!r.ItemName.isEmpty(), u"商品レビューあり", u"商品レビューなし", self);
}
