#pragma once

#include "engine/TReviewBase.h"

// A review of a shop, with the six shop ratings (0 or less: not rated) and
// the item the reviewer bought, when the review covers one.
class TShopReview : public TReviewBase
{
public:
    QString Comment;
    int SelectionOfGoods = -1;
    int AmountOfInformation = -1;
    int Payment = -1;
    int Staff = -1;
    int Package = -1;
    int Delivery = -1;
    QString ItemName;
    QString ItemUrl;
    QString ItemPhoto;
    QString ItemComment;
    QString ItemPoint;

    TShopReview() = default;
    TShopReview(QString assessment, QString reviewerName, QString reviewerUrl, QString reviewerNumber,
                QString reviewerAge, QString reviewerImage, int reviewerSex, bool reviewerBuy, QString reviewerGrade,
                TDateTime reviewDay, QString comment, int selectionOfGoods, int amountOfInformation, int payment,
                int staff, int package, int delivery, QString itemName, QString itemUrl, QString itemPhoto,
                QString itemComment, QString itemPoint);
    TShopReview(const TShopReview &) = default;
    TShopReview(TShopReview &&) noexcept = default;
    TShopReview &operator=(const TShopReview &) = default;
    TShopReview &operator=(TShopReview &&) noexcept = default;
    ~TShopReview() override;

    void Assign(const TShopReview &other) { *this = other; }
    // A shop review has no equality: the base's would silently compare only
    // the reviewer fields.
    bool operator==(const TShopReview &) const = delete;

    QString GetSelectionOfGoodsText() const { return GetRatingText(SelectionOfGoods); }
    QString GetAmountOfInformationText() const { return GetRatingText(AmountOfInformation); }
    QString GetPaymentText() const { return GetRatingText(Payment); }
    QString GetStaffText() const { return GetRatingText(Staff); }
    QString GetPackageText() const { return GetRatingText(Package); }
    QString GetDeliveryText() const { return GetRatingText(Delivery); }

    // The column titles, and the cells as the record keeps them, as one
    // comma-text line each (TReviewColumns holds the columns).
    static QString GetCsvHeader();
    QString GetCsvRow() const;
    QString ToCsv() const override;
};
