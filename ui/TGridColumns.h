#pragma once

#include <QString>
#include <QStringList>

#include <Qt>

class TShopReview;
class TProductReview;

// What each column of a review grid shows and how it is aligned; the column
// order is that of the kind's CSV header, whose names are the titles.
template <class T> struct TGridColumns;

template <> struct TGridColumns<TShopReview>
{
    static constexpr int Count = 22;
    static QStringList Titles();
    static QString Text(const TShopReview &review, int column);
    static Qt::Alignment Alignment(int column);
};

template <> struct TGridColumns<TProductReview>
{
    static constexpr int Count = 17;
    static QStringList Titles();
    static QString Text(const TProductReview &review, int column);
    static Qt::Alignment Alignment(int column);
};
