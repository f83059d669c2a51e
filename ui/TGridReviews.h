#pragma once

#include "ui/TGridReviewsModel.h"

#include <QTableView>

#include <memory>
#include <vector>

class TReviewContainer;
class TShopReview;
class TProductReview;

// A grid of downloaded reviews of one kind: cells can be selected one at a
// time and columns widened or narrowed; nothing can be edited, moved or sorted.
class TGridReviews : public QTableView
{
    Q_OBJECT

public:
    explicit TGridReviews(QWidget *parent = nullptr);
    ~TGridReviews() override;

    // The grid copies the reviews within the container's period; the caller
    // keeps the container. A container of the other kind is ignored.
    virtual void AddReviews(const TReviewContainer *container) = 0;
    virtual void Clear() = 0;
    // Every review held, shown or filtered out.
    virtual int GetReviewCount() const = 0;
    // A new container of the shown reviews in row order; never null.
    virtual std::unique_ptr<TReviewContainer> GetReviews() const = 0;
    virtual void SetAssessmentFilter(int index) = 0;
    virtual int GetVisibleCount() const = 0;

    // Room for the titles and a page of reviews, so that a window laid out
    // around the grid shows a whole page.
    QSize sizeHint() const override;
    // Room for the titles and a few rows.
    QSize minimumSizeHint() const override;
    static constexpr int PageRows = 15;

protected:
    // Widens every column to show its whole title; set once, as measuring
    // the cells of a long list would stall each page that arrives.
    void FitColumnsToTitles();

private:
    QSize SizeForRows(int rows, int width) const;
};

template <class T> class TGridReviewsT : public TGridReviews
{
public:
    explicit TGridReviewsT(QWidget *parent = nullptr) : TGridReviews(parent), FModel(new TGridReviewsModelT<T>(this))
    {
        setModel(FModel);
        FitColumnsToTitles();
    }

    void AddReviews(const TReviewContainer *container) override { FModel->AddReviews(container); }
    void Clear() override { FModel->Clear(); }
    int GetReviewCount() const override { return FModel->GetReviewCount(); }
    std::unique_ptr<TReviewContainer> GetReviews() const override { return FModel->GetReviews(); }
    void SetAssessmentFilter(int index) override { FModel->SetAssessmentFilter(index); }
    int GetVisibleCount() const override { return FModel->GetVisibleCount(); }

    std::vector<T> GetVisibleReviews() const { return FModel->GetVisibleReviews(); }
    // Every review held, in arrival order (the export offers all of them).
    const std::deque<T> &Reviews() const { return FModel->Reviews(); }
    TGridReviewsModelT<T> *Model() const { return FModel; }

private:
    TGridReviewsModelT<T> *FModel; // owned by this view as its Qt child
};

class TGridShopReviews final : public TGridReviewsT<TShopReview>
{
    Q_OBJECT

public:
    explicit TGridShopReviews(QWidget *parent = nullptr);
};

class TGridProductReviews final : public TGridReviewsT<TProductReview>
{
    Q_OBJECT

public:
    explicit TGridProductReviews(QWidget *parent = nullptr);
};
