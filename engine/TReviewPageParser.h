#pragma once

#include "engine/TReviewContainer.h"
#include "engine/TReviewType.h"

#include <QString>
#include <QStringList>

#include <memory>

// Page reading that does not depend on the review kind: dispatch to the
// kind's parser, the last-page test, the user's address list and the
// in-shop search pages walked for a shop number.
class TReviewPageParser final
{
public:
    TReviewPageParser() = delete;

    static QString GetNextPageUrl(const QString &page, TReviewType::TType type);
    static std::unique_ptr<TReviewContainer> Parse(const QString &page, TReviewType::TType type);
    static int GetTotalReviewCount(const QString &page, TReviewType::TType type);
    // Both page kinds share the range text; the kind is not needed.
    static bool IsLastPage(const QString &page, TReviewType::TType type);

    // Trims every line and drops those that are no http(s) address.
    static void FilterUrls(QStringList &urls);
    static bool IsUrl(const QString &text);

    // Product review addresses of one search page, in page order, duplicates kept.
    static QStringList GetItemReviewUrls(const QString &page);
    static QString GetNextSearchPageUrl(const QString &page);
    // False, outputs untouched, when the page shows no count text.
    static bool ParseSearchCounts(const QString &page, int &total, int &perPage);
    static int GetSearchPageCount(const QString &page);
};
