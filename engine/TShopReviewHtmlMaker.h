#pragma once

#include "engine/TReviewHtmlMaker.h"
#include "engine/TShopReview.h"

// The page maker of shop reviews: the shared page tags plus the shop
// review's own fields, ratings and purchased item.
class TShopReviewHtmlMaker final : public TReviewHtmlMaker<TShopReview>
{
public:
    TShopReviewHtmlMaker(const std::map<QString, QString> &templates, const std::vector<TShopReview> &reviews,
                         unsigned int countPerPage, const QString &fileNamePattern);
    ~TShopReviewHtmlMaker() override;

    void HtmlTag(TTag tag, const QString &tagString, const QStringList &tagParams, QString &replaceText) override;
    void ReviewHtmlTag(TTag tag, const QString &tagString, const QStringList &tagParams, QString &replaceText);

private:
    THtmlTagEvent BindReviewHtmlTag();
};
