#include "engine/TProductReviewHtmlMaker.h"

TProductReviewHtmlMaker::TProductReviewHtmlMaker(const std::map<QString, QString> &templates,
                                                 const std::vector<TProductReview> &reviews, unsigned int countPerPage,
                                                 const QString &fileNamePattern)
    : TReviewHtmlMaker<TProductReview>(templates, reviews, countPerPage, fileNamePattern)
{}

TProductReviewHtmlMaker::~TProductReviewHtmlMaker() = default;

TProductReviewHtmlMaker::THtmlTagEvent TProductReviewHtmlMaker::BindReviewHtmlTag()
{
    return [this](TTag tag, const QString &s, const QStringList &p, QString &r) { ReviewHtmlTag(tag, s, p, r); };
}

void TProductReviewHtmlMaker::HtmlTag(TTag, const QString &tagString, const QStringList &, QString &replaceText)
{
    PageHtmlTag(tagString, replaceText, BindReviewHtmlTag());
}

void TProductReviewHtmlMaker::ReviewHtmlTag(TTag, const QString &tagString, const QStringList &, QString &replaceText)
{
    const QString name = tagString.toUpper();
    const TProductReview &r = CurrentReview();
    const auto self = BindReviewHtmlTag();
    if (name == u"CUSTOMER")
        replaceText = RenderChoice(r.ReviewerNumber.isEmpty() || r.ReviewerNumber == u"-1", u"購入者情報なし",
                                   u"購入者情報あり", self);
    else if (name == u"REVIEWERGRADE")
        replaceText = RenderGrade(r.ReviewerGrade, self);
    else if (name == u"REVIEWERBUY")
        replaceText = RenderChoice(r.ReviewerBuy, u"購入あり", u"購入なし", self);
    else if (name == u"ASSESSMENT")
        replaceText = r.Assessment;
    else if (name == u"ASSESSMENTSTAR")
        replaceText = StarText(r.Assessment);
    else if (name == u"REVIEWDAY")
        replaceText = r.GetDateText(QStringLiteral(u"yyyy年mm月dd日"));
    else if (name == u"REVIEWTITLE")
        replaceText = RenderChoice(!r.Title.isEmpty(), u"レビューのタイトルあり", u"レビューのタイトルなし", self);
    else if (name == u"REVIEWUSE")
        replaceText = RenderChoice(!r.Use.isEmpty(), u"使いみちあり", u"使いみちなし", self);
    else if (name == u"REVIEWUSER")
        replaceText = RenderChoice(!r.User.isEmpty(), u"使う人あり", u"使う人なし", self);
    else if (name == u"REVIEWREPEAT")
        replaceText = RenderChoice(!r.Repeat.isEmpty(), u"購入した回数あり", u"購入した回数なし", self);
    else if (name == u"REVIEWTITLETEXT")
        replaceText = r.Title;
    else if (name == u"REVIEWBODY")
        replaceText = r.Body;
    else if (name == u"REVIEWUSETEXT")
        replaceText = r.Use;
    else if (name == u"REVIEWUSERTEXT")
        replaceText = r.User;
    else if (name == u"REVIEWREPEATTEXT")
        replaceText = r.Repeat;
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
}
