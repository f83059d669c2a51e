/*
 * Builds a shop review record from its fields and writes it as comma text. Both the header and the
 * row come from TReviewColumns<TShopReview>, so the titles and cells agree column for column.
 * ToCsv is the base-class override and returns the same row.
 */
#include "engine/TShopReview.h"

#include "engine/TReviewColumns.h"
#include "platform/CommaText.h"

// The ten reviewer fields are moved into TReviewBase, and the shop-only fields are moved into the
// members below, in the same order as the parameters.
TShopReview::TShopReview(QString assessment, QString reviewerName, QString reviewerUrl, QString reviewerNumber,
                         QString reviewerAge, QString reviewerImage, int reviewerSex, bool reviewerBuy,
                         QString reviewerGrade, TDateTime reviewDay, QString comment, int selectionOfGoods,
                         int amountOfInformation, int payment, int staff, int package, int delivery, QString itemName,
                         QString itemUrl, QString itemPhoto, QString itemComment, QString itemPoint)
    : TReviewBase(std::move(assessment), std::move(reviewerName), std::move(reviewerUrl), std::move(reviewerNumber),
                  std::move(reviewerAge), std::move(reviewerImage), reviewerSex, reviewerBuy, std::move(reviewerGrade),
                  reviewDay),
      Comment(std::move(comment)), SelectionOfGoods(selectionOfGoods), AmountOfInformation(amountOfInformation),
      Payment(payment), Staff(staff), Package(package), Delivery(delivery), ItemName(std::move(itemName)),
      ItemUrl(std::move(itemUrl)), ItemPhoto(std::move(itemPhoto)), ItemComment(std::move(itemComment)),
      ItemPoint(std::move(itemPoint))
{}

TShopReview::~TShopReview() = default;

QString TShopReview::GetCsvHeader()
{
    return TReviewColumns<TShopReview>::CsvHeader();
}

QString TShopReview::GetCsvRow() const
{
    // The cells are taken as the record keeps them, not through the Get...Text helpers, so an
    // unrated score is written as its number.
    return CommaText::Write(TReviewColumns<TShopReview>::RawCells(*this));
}

QString TShopReview::ToCsv() const
{
    // A shop review has one CSV form, so ToCsv and GetCsvRow never differ.
    return GetCsvRow();
}
