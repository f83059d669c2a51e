#pragma once

#include "engine/TProductReview.h"
#include "engine/TReviewContainer.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>

// Reads the marketplace's product review pages: the reviews, the link to the
// next page and the announced total.
class TProductReviewPageParser final
{
public:
    TProductReviewPageParser() = delete;

    struct TProductNameAndUrl
    {
        QString Name;
        QString Url;
    };

    // The next page's address as the page writes it (possibly relative), or "".
    static QString GetNextPageUrl(const QString &page);
    // Never null. Throws EConvertError when a review's date is no calendar date.
    static std::unique_ptr<TProductReviewContainer> Parse(const QString &page);
    // One review from one block, without the product fields.
    static TProductReview ParseReview(const QString &block);
    static int GetTotalReviewCount(const QString &page);
    static TProductNameAndUrl GetProductNameAndUrl(const QString &page);
    static QString GetListItem(const QString &block, const QString &label);

    // Both page kinds describe the reviewer the same way; the shop parser
    // shares these. ParseReviewerFields sets all reviewer fields but the name.
    static void ParseReviewerFields(const QString &block, TReviewBase &review);
    // The blocks between each start text and the next end text; an unfinished
    // last block is dropped.
    static QList<QStringView> CutBlocks(const QString &page, const QString &endText);
    static const QString &BlockStartText();
    // The review text of a block (the product's body, the shop's comment).
    static const QString &EntryTextPattern();
};
