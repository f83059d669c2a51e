/*
 * Fills the template tags of product review pages. HtmlTag handles page-level tags through
 * PageHtmlTag and passes it a callback bound to ReviewHtmlTag for the tags inside each review.
 * ReviewHtmlTag first offers the tag to SharedReviewTag, which covers tags common to every review
 * kind. Only if that declines does it answer from the product fields of CurrentReview().
 */
#include "engine/TProductReviewHtmlMaker.h"

TProductReviewHtmlMaker::TProductReviewHtmlMaker(const std::map<QString, QString> &templates,
                                                 const std::vector<TProductReview> &reviews, unsigned int countPerPage,
                                                 const QString &fileNamePattern)
    : TReviewHtmlMaker<TProductReview>(templates, reviews, countPerPage, fileNamePattern)
{}

TProductReviewHtmlMaker::~TProductReviewHtmlMaker() = default;

TProductReviewHtmlMaker::THtmlTagEvent TProductReviewHtmlMaker::BindReviewHtmlTag()
{
    // The lambda captures this, so the callback is usable only while this maker exists.
    return [this](TTag tag, const QString &s, const QStringList &p, QString &r) { ReviewHtmlTag(tag, s, p, r); };
}

void TProductReviewHtmlMaker::HtmlTag(TTag, const QString &tagString, const QStringList &, QString &replaceText)
{
    PageHtmlTag(tagString, replaceText, BindReviewHtmlTag());
}

void TProductReviewHtmlMaker::ReviewHtmlTag(TTag, const QString &tagString, const QStringList &, QString &replaceText)
{
    // Tag names are compared in upper case, so "reviewTitle" and "REVIEWTITLE" are the same tag.
    const QString name = tagString.toUpper();
    const auto self = BindReviewHtmlTag();
    // Shared tags are tried first and take precedence over the product tags below.
    if (SharedReviewTag(name, self, replaceText))
        return;
    // CurrentReview() is the review being rendered when PageHtmlTag calls back.
    const TProductReview &r = CurrentReview();
    // The choice tags give RenderChoice whether the field is non-empty and the two section names.
    // The TEXT tags below insert the field as stored. An unknown tag leaves replaceText unchanged.
    if (name == u"REVIEWTITLE")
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
}
