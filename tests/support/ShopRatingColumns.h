#pragma once

// The six shop ratings with the column that shows each, for tests of the CSV
// file and the grid: every rating gets a value no other one has, so that two
// columns swapped cannot pass.

#include "engine/TShopReview.h"

#include <QString>

#include <vector>

namespace TestSupport {

struct TShopRatingColumn
{
    int Column; // in the CSV file and the grid
    QString Title;
    int TShopReview::*Rating;
    int Value;
    QString Text; // the cell
};

inline const std::vector<TShopRatingColumn> &ShopRatingColumns()
{
    static const std::vector<TShopRatingColumn> columns = {
        {11, QStringLiteral(u"品揃え"), &TShopReview::SelectionOfGoods, 5, QStringLiteral("5")},
        {12, QStringLiteral(u"情報量"), &TShopReview::AmountOfInformation, 4, QStringLiteral("4")},
        {13, QStringLiteral(u"決済方法"), &TShopReview::Payment, 3, QStringLiteral("3")},
        {14, QStringLiteral(u"スタッフの応対"), &TShopReview::Staff, 2, QStringLiteral("2")},
        {15, QStringLiteral(u"梱包"), &TShopReview::Package, 1, QStringLiteral("1")},
        // Not rated: an empty cell.
        {16, QStringLiteral(u"配送"), &TShopReview::Delivery, 0, QString()},
    };
    return columns;
}

inline TShopReview WithDistinctRatings(TShopReview review)
{
    for (const TShopRatingColumn &column : ShopRatingColumns())
        review.*column.Rating = column.Value;
    return review;
}

} // namespace TestSupport
