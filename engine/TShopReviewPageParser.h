#pragma once

#include "engine/TReviewContainer.h"
#include "engine/TShopReview.h"

#include <QString>

#include <memory>

// Reads the marketplace's shop review pages: the reviews with their shop
// ratings and bought item, the link to the next page and the announced total.
class TShopReviewPageParser final
{
public:
    TShopReviewPageParser() = delete;

    static QString GetNextPageUrl(const QString &page);
    // Never null. Throws EConvertError when a review's date is no calendar date.
    static std::unique_ptr<TShopReviewContainer> Parse(const QString &page);
    static TShopReview ParseReview(const QString &block);
    // The rating behind the label, 0 when the block shows none.
    static int GetRating(const QString &block, const QString &label);
    // Whether the review includes a review of the item bought in the shop.
    static bool HasItemReview(const QString &block);
    static int GetTotalReviewCount(const QString &page);
};
