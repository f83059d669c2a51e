#pragma once

#include "engine/TReviewColumns.h"
#include "engine/TReviewContainer.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <deque>
#include <memory>
#include <vector>

// The reviews of one kind that a grid holds, and the rows it shows: every
// review of the current download within its period, in arrival order, and the
// subset passing the rating filter as the model's rows. Used on the
// user-interface thread only, as every Qt model.
template <class T> class TGridReviewsModelT final : public QAbstractTableModel
{
public:
    explicit TGridReviewsModelT(QObject *parent = nullptr)
        : QAbstractTableModel(parent), FTitles(TReviewColumns<T>::Titles())
    {}

    // Adds a page's reviews dated within its period; a container of the other
    // kind is ignored.
    void AddReviews(const TReviewContainer *container)
    {
        const auto *page = dynamic_cast<const TReviewContainerT<T> *>(container);
        if (!page)
            return;
        std::vector<T> taken = page->GetReviewsInPeriod();
        if (taken.empty())
            return;
        std::vector<unsigned> visible;
        const auto first = static_cast<unsigned>(FReviews.size());
        for (unsigned i = 0; i < taken.size(); ++i)
            if (taken[i].IsAssessmentAtLeast(FAssessmentFilter))
                visible.push_back(first + i);
        FReviews.insert(FReviews.end(), std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end()));
        if (visible.empty())
            return;
        const int row = GetVisibleCount();
        beginInsertRows({}, row, row + static_cast<int>(visible.size()) - 1);
        FVisibleIndices.insert(FVisibleIndices.end(), visible.begin(), visible.end());
        endInsertRows();
    }

    // Removes every review; the rating filter stays.
    void Clear()
    {
        beginResetModel();
        FReviews.clear();
        FReviews.shrink_to_fit();
        FVisibleIndices.clear();
        FVisibleIndices.shrink_to_fit();
        endResetModel();
    }

    // 0 shows every review, n = 1..5 those rated at least n.
    void SetAssessmentFilter(int index)
    {
        if (index == FAssessmentFilter)
            return;
        beginResetModel();
        FAssessmentFilter = index;
        FVisibleIndices.clear();
        for (unsigned i = 0; i < FReviews.size(); ++i)
            if (FReviews[i].IsAssessmentAtLeast(index))
                FVisibleIndices.push_back(i);
        endResetModel();
    }

    int GetAssessmentFilter() const { return FAssessmentFilter; }
    int GetReviewCount() const { return static_cast<int>(FReviews.size()); }
    int GetVisibleCount() const { return static_cast<int>(FVisibleIndices.size()); }
    const std::deque<T> &Reviews() const { return FReviews; }
    const std::vector<unsigned> &VisibleIndices() const { return FVisibleIndices; }

    std::vector<T> GetVisibleReviews() const
    {
        std::vector<T> out;
        out.reserve(FVisibleIndices.size());
        for (unsigned i : FVisibleIndices)
            out.push_back(FReviews[i]);
        return out;
    }

    // A new container of the shown reviews in row order, with no period.
    std::unique_ptr<TReviewContainer> GetReviews() const
    {
        return std::make_unique<TReviewContainerT<T>>(GetVisibleReviews());
    }

    const T &VisibleReview(int row) const { return FReviews[FVisibleIndices[static_cast<std::size_t>(row)]]; }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : GetVisibleCount(); }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : TReviewColumns<T>::Count();
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= GetVisibleCount() || index.column() >= TReviewColumns<T>::Count())
            return {};
        // The CSV file's cell, on one line.
        if (role == Qt::DisplayRole)
            return SingleLine(TReviewColumns<T>::Cell(VisibleReview(index.row()), index.column()));
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(TReviewColumns<T>::All()[static_cast<std::size_t>(index.column())].Alignment |
                                       Qt::AlignVCenter);
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= FTitles.size())
            return QAbstractTableModel::headerData(section, orientation, role);
        if (role == Qt::DisplayRole)
            return FTitles[section];
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
    }

private:
    // A cell is one line: breaks inside a review body are shown as blanks.
    static QString SingleLine(QString text)
    {
        for (QChar &c : text)
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator ||
                c == QChar::ParagraphSeparator)
                c = QLatin1Char(' ');
        return text;
    }

    QStringList FTitles;
    // A deque grows without moving what it holds, so a page added to a long
    // list never waits for the whole list to be relocated.
    std::deque<T> FReviews;
    std::vector<unsigned> FVisibleIndices;
    int FAssessmentFilter = 0;
};
