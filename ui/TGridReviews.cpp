/*
 * Sets up a review grid as a read-only table: one cell is selected at a time, rows have a fixed
 * height, and column widths are set once from the titles. The size hints add the header, rows of
 * that fixed height, the frame and room for scroll bars. The typed subclass constructor calls
 * FitColumnsToTitles only after setModel, so the header already has its sections. Each concrete
 * kind sets only its object name.
 */
#include "ui/TGridReviews.h"

#include <QHeaderView>
#include <QStyle>

#include <algorithm>

TGridReviews::TGridReviews(QWidget *parent) : QTableView(parent)
{
    // Cells can't be edited, one cell is selected at a time, and sorting is off, so rows stay in
    // the model's order.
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
    // A line of text with a little air, not the style's taller default, so
    // that a page of reviews fits on a small screen.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
}

TGridReviews::~TGridReviews() = default;

void TGridReviews::FitColumnsToTitles()
{
    QHeaderView *header = horizontalHeader();
    // Each column gets the larger of its title's width and the header default, so a short title
    // never yields a column narrower than the default.
    for (int column = 0; column < header->count(); ++column)
        header->resizeSection(column, std::max(header->sectionSizeHint(column), header->defaultSectionSize()));
}

QSize TGridReviews::SizeForRows(int rows, int width) const
{
    // The frame is counted on both sides. The scroll-bar extent is added to both dimensions
    // whether the bars show or not. For example, a 24 px header and 20 px rows give 24 + 15 × 20 =
    // 324 px for a page before those extras.
    const int frame = 2 * frameWidth();
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int height = horizontalHeader()->sizeHint().height() + rows * verticalHeader()->defaultSectionSize();
    return {width + scrollBar + frame, height + scrollBar + frame};
}

QSize TGridReviews::sizeHint() const
{
    // The width is the header's length, the sum of all column widths.
    return SizeForRows(PageRows, horizontalHeader()->length());
}

QSize TGridReviews::minimumSizeHint() const
{
    // The minimum is two default-width columns and three rows.
    return SizeForRows(3, 2 * horizontalHeader()->defaultSectionSize());
}

TGridShopReviews::TGridShopReviews(QWidget *parent) : TGridReviewsT<TShopReview>(parent)
{
    setObjectName(QStringLiteral("GridShopReviews"));
}

TGridProductReviews::TGridProductReviews(QWidget *parent) : TGridReviewsT<TProductReview>(parent)
{
    setObjectName(QStringLiteral("GridProductReviews"));
}
