#include "ui/TGridReviews.h"

#include <QHeaderView>

TGridReviews::TGridReviews(QWidget *parent) : QTableView(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSortingEnabled(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setCornerButtonEnabled(false);
    // Rows have one fixed height, so even a long list lays out at once.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
}

TGridReviews::~TGridReviews() = default;

TGridShopReviews::TGridShopReviews(QWidget *parent) : TGridReviewsT<TShopReview>(parent)
{
    setObjectName(QStringLiteral("GridShopReviews"));
}

TGridProductReviews::TGridProductReviews(QWidget *parent) : TGridReviewsT<TProductReview>(parent)
{
    setObjectName(QStringLiteral("GridProductReviews"));
}
