#pragma once

#include "engine/TProductReview.h"
#include "engine/TReviewHtmlMaker.h"

// The page maker of product reviews: the shared page tags plus the product
// review's title, use, user, repeat and body.
class TProductReviewHtmlMaker final : public TReviewHtmlMaker<TProductReview>
{
public:
    TProductReviewHtmlMaker(const std::map<QString, QString> &templates, const std::vector<TProductReview> &reviews,
                            unsigned int countPerPage, const QString &fileNamePattern);
    ~TProductReviewHtmlMaker() override;

    void HtmlTag(TTag tag, const QString &tagString, const QStringList &tagParams, QString &replaceText) override;
    void ReviewHtmlTag(TTag tag, const QString &tagString, const QStringList &tagParams, QString &replaceText);

private:
    THtmlTagEvent BindReviewHtmlTag();
};
