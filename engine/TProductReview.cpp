/*
 * Stores a product review and turns it into CSV. The constructor passes the shared reviewer values
 * to TReviewBase and moves the product values into the fields. Equality compares the base first,
 * then the seven product fields. Header and row both come from TReviewColumns<TProductReview>, and
 * the row is joined by CommaText::Write.
 */
#include "engine/TProductReview.h"

#include "engine/TReviewColumns.h"
#include "platform/CommaText.h"

TProductReview::TProductReview(QString assessment, QString reviewerName, QString reviewerUrl, QString reviewerNumber,
                               QString reviewerAge, QString reviewerImage, int reviewerSex, bool reviewerBuy,
                               QString reviewerGrade, TDateTime reviewDay, QString use, QString user, QString repeat,
                               QString title, QString body, QString itemName, QString itemUrl)
    : TReviewBase(std::move(assessment), std::move(reviewerName), std::move(reviewerUrl), std::move(reviewerNumber),
                  std::move(reviewerAge), std::move(reviewerImage), reviewerSex, reviewerBuy, std::move(reviewerGrade),
                  reviewDay),
      ItemName(std::move(itemName)), ItemUrl(std::move(itemUrl)), Use(std::move(use)), User(std::move(user)),
      Repeat(std::move(repeat)), Title(std::move(title)), Body(std::move(body))
{}

// Defined here, so the class keeps TReviewBase's virtual destructor.
TProductReview::~TProductReview() = default;

bool TProductReview::operator==(const TProductReview &other) const
{
    // The base comparison runs first, so reviews whose reviewer parts differ stop there.
    return TReviewBase::operator==(other) && ItemName == other.ItemName && ItemUrl == other.ItemUrl &&
           Use == other.Use && User == other.User && Repeat == other.Repeat && Title == other.Title &&
           Body == other.Body;
}

QString TProductReview::GetCsvHeader()
{
    return TReviewColumns<TProductReview>::CsvHeader();
}

QString TProductReview::GetCsvRow() const
{
    // RawCells gives the cells unformatted, in column order, and Write joins them into one
    // comma-text line.
    return CommaText::Write(TReviewColumns<TProductReview>::RawCells(*this));
}

QString TProductReview::ToCsv() const
{
    // The virtual entry point for callers that hold a TReviewBase; its result is identical to
    // GetCsvRow.
    return GetCsvRow();
}
