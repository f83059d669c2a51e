#pragma once

#include "platform/TDateTime.h"

#include <QString>
#include <QStringList>

// The reviewer fields that every review of the marketplace carries.
class TReviewBase
{
public:
    QString Assessment; // the score as the page writes it, e.g. "4.00"
    QString ReviewerName;
    QString ReviewerUrl;
    QString ReviewerNumber; // the reviewer's number of reviews, as text
    QString ReviewerAge;    // the decade digits, "20" for the twenties
    QString ReviewerImage;
    int ReviewerSex = -1; // 0 male, 1 female, -1 not given
    bool ReviewerBuy = false;
    QString ReviewerGrade;
    TDateTime ReviewDay; // 0 means no date

    TReviewBase() = default;
    TReviewBase(QString assessment, QString reviewerName, QString reviewerUrl, QString reviewerNumber,
                QString reviewerAge, QString reviewerImage, int reviewerSex, bool reviewerBuy, QString reviewerGrade,
                TDateTime reviewDay);
    TReviewBase(const TReviewBase &) = default;
    TReviewBase(TReviewBase &&) noexcept = default;
    TReviewBase &operator=(const TReviewBase &) = default;
    TReviewBase &operator=(TReviewBase &&) noexcept = default;
    virtual ~TReviewBase();

    void SetValues(QString assessment, QString reviewerName, QString reviewerUrl, QString reviewerNumber,
                   QString reviewerAge, QString reviewerImage, int reviewerSex, bool reviewerBuy, QString reviewerGrade,
                   TDateTime reviewDay);
    void Assign(const TReviewBase &other);

    bool operator==(const TReviewBase &other) const;

    QString GetSexText() const;
    QString GetPurchaserText() const;
    // Formats the date with y, m and d runs (yyyy, yy, mm, m, dd, d); other
    // characters are copied. Empty for a review without a date.
    QString GetDateText(const QString &format) const;
    static QString GetRatingText(int n);

    // A score that cannot be read passes every filter: hiding a review the
    // merchant cannot judge would lose it silently.
    bool IsAssessmentAtLeast(int threshold) const;

    virtual QString ToCsv() const;
};
