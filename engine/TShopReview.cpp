#include "engine/TShopReview.h"

#include "platform/CommaText.h"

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
    QStringList names = TReviewBase::GetCsvHeader();
    names << QStringLiteral(u"コメント") << QStringLiteral(u"品揃え") << QStringLiteral(u"情報量")
          << QStringLiteral(u"決済方法") << QStringLiteral(u"スタッフの応対") << QStringLiteral(u"梱包")
          << QStringLiteral(u"配送") << QStringLiteral(u"商品名") << QStringLiteral(u"商品URL")
          << QStringLiteral(u"商品画像") << QStringLiteral(u"商品コメント") << QStringLiteral(u"商品評価");
    return CommaText::Write(names);
}

QString TShopReview::GetCsvRow() const
{
    QStringList cells = GetCsvFields();
    cells << Comment << GetSelectionOfGoodsText() << GetAmountOfInformationText() << GetPaymentText() << GetStaffText()
          << GetPackageText() << GetDeliveryText() << ItemName << ItemUrl << ItemPhoto << ItemComment << ItemPoint;
    return CommaText::Write(cells);
}

QString TShopReview::ToCsv() const
{
    return GetCsvRow();
}
