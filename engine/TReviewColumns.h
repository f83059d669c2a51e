#pragma once

#include <QString>
#include <QStringList>

#include <Qt>

#include <vector>

class TShopReview;
class TProductReview;

// One column of a review kind: its title, its value as the record keeps it
// (with the page's character references) and its alignment in the grid.
template <class T> struct TReviewColumn
{
    QString Title;
    QString (*Value)(const T &review);
    Qt::Alignment Alignment; // horizontal only
};

// The columns of a review kind, in order: the CSV file's header and rows and
// the grid's titles, cells and alignments all come from this one table. A
// reader sees the cells with the character references decoded; the HTML
// pages keep the raw values.
template <class T> class TReviewColumns final
{
public:
    TReviewColumns() = delete;

    static const std::vector<TReviewColumn<T>> &All();
    static int Count() { return static_cast<int>(All().size()); }
    static QStringList Titles();
    // The values as the record keeps them.
    static QStringList RawCells(const T &review);
    // One cell as a reader sees it; column is within 0 .. Count()-1.
    static QString Cell(const T &review, int column);
    static QStringList Cells(const T &review);
    // The CSV file's lines: the titles, and a review's cells as a reader sees
    // them, each as one comma-text line.
    static QString CsvHeader();
    static QString CsvRow(const T &review);
};

template <> const std::vector<TReviewColumn<TShopReview>> &TReviewColumns<TShopReview>::All();
template <> const std::vector<TReviewColumn<TProductReview>> &TReviewColumns<TProductReview>::All();
extern template class TReviewColumns<TShopReview>;
extern template class TReviewColumns<TProductReview>;
