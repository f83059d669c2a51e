#include "engine/TShopReviewHtmlMaker.h"

TShopReviewHtmlMaker::TShopReviewHtmlMaker(const std::map<QString, QString> &templates,
                                           const std::vector<TShopReview> &reviews, unsigned int countPerPage,
                                           const QString &fileNamePattern)
    : TReviewHtmlMaker<TShopReview>(templates, reviews, countPerPage, fileNamePattern)
{}

TShopReviewHtmlMaker::~TShopReviewHtmlMaker() = default;

TShopReviewHtmlMaker::THtmlTagEvent TShopReviewHtmlMaker::BindReviewHtmlTag()
{
    return [this](TTag tag, const QString &s, const QStringList &p, QString &r) { ReviewHtmlTag(tag, s, p, r); };
}

void TShopReviewHtmlMaker::HtmlTag(TTag, const QString &tagString, const QStringList &, QString &replaceText)
{
    PageHtmlTag(tagString, replaceText, BindReviewHtmlTag());
}

void TShopReviewHtmlMaker::ReviewHtmlTag(TTag, const QString &tagString, const QStringList &, QString &replaceText)
{
    const QString name = tagString.toUpper();
    const TShopReview &r = CurrentReview();
    const auto self = BindReviewHtmlTag();
    if (name == u"ASSESSMENT")
        replaceText = r.Assessment;
    else if (name == u"ASSESSMENTSTAR")
        replaceText = StarText(r.Assessment);
    else if (name == u"REVIEWDAY")
        replaceText = r.GetDateText(QStringLiteral(u"yyyy年mm月dd日"));
    else if (name == u"SELECTIONOFGOODS")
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
    else if (name == u"REVIEWERURL")
        replaceText = r.ReviewerUrl;
    else if (name == u"REVIEWERNAME")
        replaceText = r.ReviewerName;
    else if (name == u"REVIEWERNUMBER")
        replaceText = r.ReviewerNumber;
    else if (name == u"REVIEWERIMAGE")
        replaceText = r.ReviewerImage;
    else if (name == u"REVIEWERAGE")
        replaceText = r.ReviewerAge;
    else if (name == u"REVIEWERSEX")
        replaceText = r.GetSexText();
    else if (name == u"REVIEWITEMNAME")
        replaceText = r.ItemName;
    else if (name == u"REVIEWITEMURL")
        replaceText = r.ItemUrl;
    else if (name == u"REVIEWITEMPHOTO")
        replaceText = r.ItemPhoto;
    else if (name == u"REVIEWITEMCOMMENT")
        replaceText = r.ItemComment;
    else if (name == u"REVIEWITEMPOINT")
        replaceText = r.ItemPoint;
    else if (name == u"REVIEWITEMPOINTSTAR")
        replaceText = StarText(r.ItemPoint);
    else if (name == u"CUSTOMER")
        replaceText = RenderChoice(r.ReviewerNumber.isEmpty() || r.ReviewerNumber == u"-1", u"購入者情報なし",
                                   u"購入者情報あり", self);
    else if (name == u"REVIEW")
        replaceText = RenderChoice(!r.ItemName.isEmpty(), u"商品レビューあり", u"商品レビューなし", self);
    else if (name == u"REVIEWERBUY")
        replaceText = RenderChoice(r.ReviewerBuy, u"購入あり", u"購入なし", self);
    else if (name == u"REVIEWERGRADE")
        replaceText = RenderGrade(r.ReviewerGrade, self);
}
