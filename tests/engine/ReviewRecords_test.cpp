/*
 * Tests the review records and their kind enums: conversions with fallbacks, the text each
 * TReviewBase field turns into, the assessment threshold, equality, and the CSV header and rows of
 * shop and product reviews. ShopReview and ProductReview build filled records in constructor
 * order, which the CSV row follows. ShopReview passes one value to all six ratings so the rating
 * cells can be checked together. The file test writes through TShopReviewContainer and reads the
 * bytes back as code page 932.
 */
#include "engine/TProductReview.h"
#include "engine/TReviewContainer.h"
#include "engine/TReviewType.h"
#include "engine/TShopReview.h"
#include "platform/CommaText.h"
#include "support/ShopRatingColumns.h"
#include "support/TestSupport.h"
#include "utility/text/Utility.Common.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TShopReview ShopReview(int rating)
{
    return TShopReview(u"4.00"_qs, u"さくら"_qs, u"http://r/1"_qs, u"12"_qs, u"30"_qs, u"http://i/1.jpg"_qs, 1, true,
                       u"大関"_qs, TDateTime::Encode(2014, 7, 3), u"良い店"_qs, rating, rating, rating, rating, rating,
                       rating, u"マグ"_qs, u"http://item/1"_qs, u"http://p/1.jpg"_qs, u"きれい"_qs, u"5.00"_qs);
}

TProductReview ProductReview()
{
    return TProductReview(u"5.00"_qs, u"みどり"_qs, u"http://r/2"_qs, u"56"_qs, u"40"_qs, u"http://i/2.jpg"_qs, 0,
                          false, QString(), TDateTime::Encode(2014, 6, 9), u"自分用"_qs, u"家族へ"_qs, u"はじめて"_qs,
                          u"毎朝"_qs, u"持ちやすい"_qs, u"マグ"_qs, u"http://item/1"_qs);
}

} // namespace

TEST(ReviewType, ConversionsFallBackForUnknownValues)
{
    // ToType falls back to Shop for any integer it does not know. ToInt gives -1 for an enum value
    // it does not know, and TReviewSource falls back to Url in the same way.
    EXPECT_EQ(TReviewType::ToType(0), TReviewType::Shop);
    EXPECT_EQ(TReviewType::ToType(1), TReviewType::Product);
    EXPECT_EQ(TReviewType::ToType(2), TReviewType::Shop);
    EXPECT_EQ(TReviewType::ToType(-1), TReviewType::Shop);
    EXPECT_EQ(TReviewType::ToInt(TReviewType::Shop), 0);
    EXPECT_EQ(TReviewType::ToInt(TReviewType::Product), 1);
    EXPECT_EQ(TReviewType::ToInt(static_cast<TReviewType::TType>(7)), -1);
    EXPECT_EQ(TReviewType::GetName(TReviewType::Shop), u"ショップレビュー"_qs);
    EXPECT_EQ(TReviewType::GetName(TReviewType::Product), u"商品レビュー"_qs);
    EXPECT_EQ(TReviewType::GetName(static_cast<TReviewType::TType>(7)), QString());

    EXPECT_EQ(TReviewSource::ToSource(1), TReviewSource::ShopNumber);
    EXPECT_EQ(TReviewSource::ToSource(2), TReviewSource::Url);
    EXPECT_EQ(TReviewSource::ToSource(-1), TReviewSource::Url);
    EXPECT_EQ(TReviewSource::ToInt(TReviewSource::Url), 0);
    EXPECT_EQ(TReviewSource::ToInt(TReviewSource::ShopNumber), 1);
    EXPECT_EQ(TReviewSource::ToInt(static_cast<TReviewSource::TSource>(5)), -1);
}

TEST(ReviewBase, FieldTexts)
{
    TReviewBase review;
    // A default review has sex -1, which gives no text; only 0 and 1 map to a word.
    EXPECT_EQ(review.ReviewerSex, -1);
    EXPECT_EQ(review.GetSexText(), QString());
    review.ReviewerSex = 0;
    EXPECT_EQ(review.GetSexText(), u"男性"_qs);
    review.ReviewerSex = 1;
    EXPECT_EQ(review.GetSexText(), u"女性"_qs);
    review.ReviewerSex = 2;
    EXPECT_EQ(review.GetSexText(), QString());

    EXPECT_EQ(review.GetPurchaserText(), QString());
    review.ReviewerBuy = true;
    EXPECT_EQ(review.GetPurchaserText(), u"購入者"_qs);

    // A rating of zero or less gives empty text, which is why unset ratings leave empty CSV cells.
    EXPECT_EQ(TReviewBase::GetRatingText(3), u"3"_qs);
    EXPECT_EQ(TReviewBase::GetRatingText(0), QString());
    EXPECT_EQ(TReviewBase::GetRatingText(-1), QString());
}

TEST(ReviewBase, DateTextFollowsThePattern)
{
    TReviewBase review;
    // An unset date prints nothing whatever the pattern.
    EXPECT_EQ(review.GetDateText(u"yyyy/mm/dd"_qs), QString());
    // A time of 0.75 of a day must not change the date shown. Patterns with single letters drop
    // leading zeros, so 2014-07-03 prints as "14/7/3".
    review.ReviewDay = TDateTime(TDateTime::Encode(2014, 7, 3).Value() + 0.75);
    EXPECT_EQ(review.GetDateText(u"yyyy/mm/dd"_qs), u"2014/07/03"_qs);
    EXPECT_EQ(review.GetDateText(u"yyyy年mm月dd日"_qs), u"2014年07月03日"_qs);
    EXPECT_EQ(review.GetDateText(u"yy/m/d"_qs), u"14/7/3"_qs);
}

TEST(ReviewBase, AssessmentThreshold)
{
    struct Case
    {
        const char16_t *score;
        int threshold;
        bool passes;
    };
    // Assessment is compared as a number against the threshold, so 3.99 fails 4. An empty or
    // non-numeric score passes any threshold.
    const Case cases[] = {
        {u"4.50", 4, true}, {u"4.50", 5, false}, {u"5.00", 5, true}, {u"3.99", 4, false},
        {u"", 5, true},     {u"abc", 1, true},   {u"0.00", 0, true}, {u"1", 1, true},
    };
    for (const Case &c : cases) {
        TReviewBase review;
        review.Assessment = QString::fromUtf16(c.score);
        EXPECT_EQ(review.IsAssessmentAtLeast(c.threshold), c.passes)
            << review.Assessment.toStdString() << " >= " << c.threshold;
    }
}

TEST(ReviewBase, EqualityComparesEveryFieldIncludingTheTimeOfDay)
{
    const TProductReview a = ProductReview();
    TProductReview b = a;
    EXPECT_TRUE(a == b);
    // Half a day later on the same date still makes the records unequal, so equality includes the
    // time of day.
    b.ReviewDay = TDateTime(a.ReviewDay.Value() + 0.5);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
    b = a;
    b.Body += u"!"_qs;
    EXPECT_TRUE(a != b);
    b = a;
    b.ReviewerBuy = true;
    EXPECT_TRUE(a != b);
}

TEST(ShopReview, CsvHeaderNamesEveryCell)
{
    // The header has 22 cells, with the date at index 9, the staff rating at 14 and the item point
    // last.
    const QStringList header = CommaText::Read(TShopReview::GetCsvHeader());
    ASSERT_EQ(header.size(), 22);
    EXPECT_EQ(header.first(), u"評価"_qs);
    EXPECT_EQ(header.at(9), u"年月日"_qs);
    EXPECT_EQ(header.at(14), u"スタッフの応対"_qs);
    EXPECT_EQ(header.last(), u"商品評価"_qs);
    EXPECT_EQ(CommaText::Read(ShopReview(3).GetCsvRow()).size(), 22);
}

TEST(ShopReview, CsvRowWritesRatingsAsDigitsOrNothing)
{
    // Ratings are written as digits, and both -1 and 0 become empty cells. Sex 1 shows as 女性 and a
    // purchase as 購入者.
    EXPECT_EQ(ShopReview(3).ToCsv(), u"4.00,さくら,http://r/1,12,30,http://i/1.jpg,女性,購入者,大関,2014/07/03,"
                                     u"良い店,3,3,3,3,3,3,マグ,http://item/1,http://p/1.jpg,きれい,5.00"_qs);
    EXPECT_EQ(ShopReview(-1).ToCsv(), u"4.00,さくら,http://r/1,12,30,http://i/1.jpg,女性,購入者,大関,2014/07/03,"
                                      u"良い店,,,,,,,マグ,http://item/1,http://p/1.jpg,きれい,5.00"_qs);
    EXPECT_EQ(ShopReview(0).ToCsv(), ShopReview(-1).ToCsv());
    const TShopReview blank;
    // A default record gives 22 empty cells, which is 21 commas.
    EXPECT_EQ(blank.ToCsv(), QString(21, u','));
}

// Each rating stands in its own column of the CSV file, under its title.
TEST(ShopReview, EachRatingHasItsOwnCsvColumn)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("reviews.csv"));
    TShopReviewContainer({TestSupport::WithDistinctRatings(ShopReview(-1))}).SaveToCsv(file);
    // The file is decoded as code page 932 and split on CRLF. The final CRLF leaves an empty third
    // element.
    const QStringList lines =
        Utility::Common::TStringUtils::ToUnicode(RawByteString(TestSupport::ReadFileBytes(file)), 932)
            .split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3); // the titles, one review, nothing after the last line end
    const QStringList titles = CommaText::Read(lines[0]);
    const QStringList cells = CommaText::Read(lines[1]);
    ASSERT_EQ(titles.size(), 22);
    ASSERT_EQ(cells.size(), 22);
    // Each listed rating column is checked for both its title and its cell text.
    for (const TestSupport::TShopRatingColumn &c : TestSupport::ShopRatingColumns()) {
        EXPECT_EQ(titles[c.Column], c.Title) << c.Column;
        EXPECT_EQ(cells[c.Column], c.Text) << c.Title.toStdString();
    }
}

TEST(ProductReview, CsvRowQuotesWhatCommaTextQuotes)
{
    EXPECT_EQ(CommaText::Read(TProductReview::GetCsvHeader()),
              QStringList({u"評価"_qs, u"氏名"_qs, u"URL"_qs, u"件数"_qs, u"年代"_qs, u"画像"_qs, u"性別"_qs,
                           u"購入者"_qs, u"番付"_qs, u"年月日"_qs, u"使いみち"_qs, u"使う人"_qs, u"購入した回数"_qs,
                           u"レビューのタイトル"_qs, u"レビュー本文"_qs, u"商品名"_qs, u"商品URL"_qs}));

    TProductReview review = ProductReview();
    // A comma or quote makes the cell quoted, with inner quotes doubled. A lone ASCII space and a
    // line break are quoted too, but a fullwidth space is not.
    review.ReviewerName = u"A, \"B\""_qs;
    review.Use = u" "_qs;
    review.User = u"全角　スペース"_qs;
    review.Body = u"一行目\n二行目"_qs;
    EXPECT_EQ(review.ToCsv(), u"5.00,\"A, \"\"B\"\"\",http://r/2,56,40,http://i/2.jpg,男性,,,2014/06/09,"
                              u"\" \",全角　スペース,はじめて,毎朝,\"一行目\n二行目\",マグ,http://item/1"_qs);
}

TEST(ProductReview, ConstructorTakesTheCsvOrder)
{
    // The last constructor arguments map to Use, then to Body two places later, then to the item
    // name and URL.
    const TProductReview review = ProductReview();
    EXPECT_EQ(review.Use, u"自分用"_qs);
    EXPECT_EQ(review.Body, u"持ちやすい"_qs);
    EXPECT_EQ(review.ItemName, u"マグ"_qs);
    EXPECT_EQ(review.ItemUrl, u"http://item/1"_qs);
}
