/*
 * Stores the reviewer fields that every review kind shares and turns some of them into display
 * text: the sex and purchase flags into words, the date through a small y/m/d pattern, and the
 * score into a filter decision. The constructor goes through SetValues, so construction and later
 * refills set the fields the same way. Assign and operator== cover the base fields only.
 */
#include "engine/TReviewBase.h"

#include <cmath>

TReviewBase::TReviewBase(QString assessment, QString reviewerName, QString reviewerUrl, QString reviewerNumber,
                         QString reviewerAge, QString reviewerImage, int reviewerSex, bool reviewerBuy,
                         QString reviewerGrade, TDateTime reviewDay)
{
    SetValues(std::move(assessment), std::move(reviewerName), std::move(reviewerUrl), std::move(reviewerNumber),
              std::move(reviewerAge), std::move(reviewerImage), reviewerSex, reviewerBuy, std::move(reviewerGrade),
              reviewDay);
}

TReviewBase::~TReviewBase() = default;

void TReviewBase::SetValues(QString assessment, QString reviewerName, QString reviewerUrl, QString reviewerNumber,
                            QString reviewerAge, QString reviewerImage, int reviewerSex, bool reviewerBuy,
                            QString reviewerGrade, TDateTime reviewDay)
{
    Assessment = std::move(assessment);
    ReviewerName = std::move(reviewerName);
    ReviewerUrl = std::move(reviewerUrl);
    ReviewerNumber = std::move(reviewerNumber);
    ReviewerAge = std::move(reviewerAge);
    ReviewerImage = std::move(reviewerImage);
    ReviewerSex = reviewerSex;
    ReviewerBuy = reviewerBuy;
    ReviewerGrade = std::move(reviewerGrade);
    ReviewDay = reviewDay;
}

void TReviewBase::Assign(const TReviewBase &other)
{
    // The qualified call runs the base copy assignment even when this object is a derived review,
    // so only the base fields are copied and the derived ones are left as they were.
    TReviewBase::operator=(other);
}

bool TReviewBase::operator==(const TReviewBase &other) const
{
    // The date is compared by its raw Value, including any fractional part, not by calendar day.
    return Assessment == other.Assessment && ReviewerName == other.ReviewerName && ReviewerUrl == other.ReviewerUrl &&
           ReviewerNumber == other.ReviewerNumber && ReviewerAge == other.ReviewerAge &&
           ReviewerImage == other.ReviewerImage && ReviewerSex == other.ReviewerSex &&
           ReviewerBuy == other.ReviewerBuy && ReviewerGrade == other.ReviewerGrade &&
           ReviewDay.Value() == other.ReviewDay.Value();
}

QString TReviewBase::GetSexText() const
{
    switch (ReviewerSex) {
    case 0:
        return QStringLiteral(u"男性");
    case 1:
        return QStringLiteral(u"女性");
    // Any code other than 0 or 1, including -1 for not given, gives an empty cell.
    default:
        return {};
    }
}

QString TReviewBase::GetPurchaserText() const
{
    return ReviewerBuy ? QStringLiteral(u"購入者") : QString();
}

namespace {

// The run of one pattern letter: a run of 3 or more y is the full year,
// anything shorter the two last digits; m and d runs of 2 or more are padded.
QString FormatRun(QChar letter, qsizetype length, const QDate &date)
{
    switch (letter.toLower().unicode()) {
    case u'y':
        // A run of y or yy gives two digits, so a year ending in 7 gives 07; yyy or longer gives
        // four digits.
        if (length >= 3)
            return QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
        return QStringLiteral("%1").arg(date.year() % 100, 2, 10, QLatin1Char('0'));
    case u'm':
        // A run longer than two still pads to only two digits, so mmm prints month 5 as 05.
        return QStringLiteral("%1").arg(date.month(), length >= 2 ? 2 : 1, 10, QLatin1Char('0'));
    case u'd':
        return QStringLiteral("%1").arg(date.day(), length >= 2 ? 2 : 1, 10, QLatin1Char('0'));
    }
    return {};
}

} // namespace

QString TReviewBase::GetDateText(const QString &format) const
{
    if (ReviewDay.IsZero())
        return {};
    const QDate date = ReviewDay.ToDate();
    QString text;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        const char16_t lower = c.toLower().unicode();
        if (lower != u'y' && lower != u'm' && lower != u'd') {
            text += c;
            ++i;
            continue;
        }
        qsizetype end = i;
        // Letters group case-insensitively, so yYyy is one run of four; a run ends at any other
        // letter, so ymd gives three runs of one.
        while (end < format.size() && format.at(end).toLower() == c.toLower())
            ++end;
        text += FormatRun(c, end - i, date);
        i = end;
    }
    return text;
}

QString TReviewBase::GetRatingText(int n)
{
    // Zero and negative ratings give an empty cell rather than a number.
    return n > 0 ? QString::number(n) : QString();
}

bool TReviewBase::IsAssessmentAtLeast(int threshold) const
{
    bool ok = false;
    const double score = Assessment.toDouble(&ok);
    // Non-numeric text or a non-finite value counts as unreadable.
    if (!ok || !std::isfinite(score))
        return true;
    // Because of the floor, 3.99 fails a threshold of 4, while 4.00 passes.
    return std::floor(score) >= threshold;
}

QString TReviewBase::ToCsv() const
{
    return {};
}
