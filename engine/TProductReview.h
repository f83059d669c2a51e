#pragma once

#include "engine/TReviewBase.h"

// A review of a product, with the product it is about.
class TProductReview : public TReviewBase
{
public:
    QString ItemName;
    QString ItemUrl;
    QString Use;
    QString User;
    QString Repeat;
    QString Title;
    QString Body; // line breaks are single LF characters

    TProductReview() = default;
    // The added values come in CSV column order, not in field order.
    TProductReview(QString assessment, QString reviewerName, QString reviewerUrl, QString reviewerNumber,
                   QString reviewerAge, QString reviewerImage, int reviewerSex, bool reviewerBuy, QString reviewerGrade,
                   TDateTime reviewDay, QString use, QString user, QString repeat, QString title, QString body,
                   QString itemName, QString itemUrl);
    TProductReview(const TProductReview &) = default;
    TProductReview(TProductReview &&) noexcept = default;
    TProductReview &operator=(const TProductReview &) = default;
    TProductReview &operator=(TProductReview &&) noexcept = default;
    ~TProductReview() override;

    void Assign(const TProductReview &other) { *this = other; }

    bool operator==(const TProductReview &other) const;
    bool operator!=(const TProductReview &other) const { return !(*this == other); }

    // The column titles, and the cells as the record keeps them, as one
    // comma-text line each (TReviewColumns holds the columns).
    static QString GetCsvHeader();
    QString GetCsvRow() const;
    QString ToCsv() const override;
};
