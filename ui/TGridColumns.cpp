/*
 * Gives the text and alignment of each cell in a review grid by column index, for shop reviews and
 * for product reviews. Columns 0..9 are shared and answered by BaseText and BaseAlignment; each
 * kind's Text and Alignment handle its own columns from 10 up and pass anything else to them.
 * Titles split the kind's CSV header as comma text, so the titles come in column order.
 */
#include "ui/TGridColumns.h"

#include "engine/TProductReview.h"
#include "engine/TShopReview.h"
#include "platform/CommaText.h"

namespace {

// Columns 0..9 are the reviewer fields every kind shares.
QString BaseText(const TReviewBase &r, int column)
{
    // Any index outside 0..9 falls through to the empty string below, negative ones included.
    switch (column) {
    case 0:
        return r.Assessment;
    case 1:
        return r.ReviewerName;
    case 2:
        return r.ReviewerUrl;
    case 3:
        return r.ReviewerNumber;
    case 4:
        return r.ReviewerAge;
    case 5:
        return r.ReviewerImage;
    case 6:
        return r.GetSexText();
    case 7:
        return r.GetPurchaserText();
    case 8:
        return r.ReviewerGrade;
    case 9:
        return r.GetDateText(QStringLiteral("yyyy/mm/dd"));
    }
    return {};
}

// Name, URL and image (1, 2, 5) read from the left, number and age (3, 4) from the right, and
// everything else, out-of-range indices included, is centred.
Qt::Alignment BaseAlignment(int column)
{
    switch (column) {
    case 1:
    case 2:
    case 5:
        return Qt::AlignLeft;
    case 3:
    case 4:
        return Qt::AlignRight;
    default:
        return Qt::AlignHCenter;
    }
}

} // namespace

QStringList TGridColumns<TShopReview>::Titles()
{
    return CommaText::Read(TShopReview::GetCsvHeader());
}

QString TGridColumns<TShopReview>::Text(const TShopReview &r, int column)
{
    // Columns 10..21 are the shop's own. Any other index goes to BaseText: column 3 gives
    // ReviewerNumber, and column 22 gives an empty string.
    switch (column) {
    case 10:
        return r.Comment;
    case 11:
        return r.GetSelectionOfGoodsText();
    case 12:
        return r.GetAmountOfInformationText();
    case 13:
        return r.GetPaymentText();
    case 14:
        return r.GetStaffText();
    case 15:
        return r.GetPackageText();
    case 16:
        return r.GetDeliveryText();
    case 17:
        return r.ItemName;
    case 18:
        return r.ItemUrl;
    case 19:
        return r.ItemPhoto;
    case 20:
        return r.ItemComment;
    case 21:
        return r.ItemPoint;
    }
    return BaseText(r, column);
}

Qt::Alignment TGridColumns<TShopReview>::Alignment(int column)
{
    // The six rating columns, 11..16, are tested first. Testing column >= 10 first would
    // left-align them along with the comment and item columns.
    if (column >= 11 && column <= 16)
        return Qt::AlignRight;
    if (column >= 10)
        return Qt::AlignLeft;
    return BaseAlignment(column);
}

QStringList TGridColumns<TProductReview>::Titles()
{
    return CommaText::Read(TProductReview::GetCsvHeader());
}

QString TGridColumns<TProductReview>::Text(const TProductReview &r, int column)
{
    // Columns 10..16 are the product's own; all others go to BaseText as for shops.
    switch (column) {
    case 10:
        return r.Use;
    case 11:
        return r.User;
    case 12:
        return r.Repeat;
    case 13:
        return r.Title;
    case 14:
        return r.Body;
    case 15:
        return r.ItemName;
    case 16:
        return r.ItemUrl;
    }
    return BaseText(r, column);
}

Qt::Alignment TGridColumns<TProductReview>::Alignment(int column)
{
    // Every column from 10 up is left-aligned, out-of-range ones included.
    return column >= 10 ? Qt::AlignLeft : BaseAlignment(column);
}
