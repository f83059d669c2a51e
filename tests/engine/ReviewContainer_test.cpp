/*
 * Exercises the review containers' period filtering, resizing and CSV export. Small helpers build
 * shop containers whose reviews differ only by day, and write a container to a throwaway folder so
 * each test can compare the file's raw bytes. The CSV tests pin the byte-level output: code page
 * 932 text, quoting, CRLF row ends, decoded character references, kept NUL and control characters,
 * replacing an existing file, an error for a folder that does not exist, and output split over
 * several writer chunks.
 */
#include "engine/TReviewContainer.h"
#include "platform/Exceptions.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TDateTime Day(int month, int day, double timeOfDay = 0.0)
{
    // The fraction is added to the whole-day value as a time of day, so Day(6, 8, 0.9) is late on
    // the 8th and still falls on the same calendar day as Day(6, 8).
    return TDateTime(TDateTime::Encode(2014, month, day).Value() + timeOfDay);
}

TShopReviewContainer ShopReviewsOn(std::initializer_list<TDateTime> days)
{
    std::vector<TShopReview> reviews;
    for (const TDateTime day : days) {
        TShopReview review;
        review.ReviewDay = day;
        // The day's numeric value as text gives each review a different comment.
        review.Comment = QString::number(day.Value());
        reviews.push_back(review);
    }
    return TShopReviewContainer(std::move(reviews));
}

QByteArray SaveCsv(const TReviewContainer &container)
{
    // The folder and the file in it are removed when this function returns, so the bytes are read
    // before that.
    QTemporaryDir folder;
    const QString path = folder.filePath(u"reviews.csv"_qs);
    container.SaveToCsv(path);
    return TestSupport::ReadFileBytes(path);
}

} // namespace

TEST(ReviewContainer, BeyondPeriodComparesCalendarDays)
{
    // Each case builds a container whose last review falls on lastDay, after a first review on the
    // 10th.
    struct Case
    {
        const char *what;
        TDateTime lastDay;
        TDateTime periodStart;
        bool beyond;
    };
    const Case cases[] = {
        {"same day, review earlier in the day", Day(6, 8, 0.1), Day(6, 8, 0.9), false},
        {"same day, review later in the day", Day(6, 8, 0.9), Day(6, 8, 0.1), false},
        {"the day before, late", Day(6, 7, 0.99), Day(6, 8), true},
        {"the day after", Day(6, 9), Day(6, 8, 0.5), false},
        {"no period", Day(6, 7), TDateTime(), false},
        {"undated review, no period", TDateTime(), TDateTime(), false},
        {"undated review, period set", TDateTime(), Day(6, 8), true},
    };
    for (const Case &c : cases) {
        TShopReviewContainer container = ShopReviewsOn({Day(6, 10), c.lastDay});
        container.SetPeriodDate(c.periodStart);
        // SetPeriodDate is expected to store the given date unchanged, including a zero date.
        EXPECT_EQ(container.PeriodStartDate, c.periodStart);
        // Beyond means the last review's calendar day is earlier than the period's start day. A
        // time of day is ignored, so a review late on the 7th is beyond a period starting at the
        // start of the 8th. An undated review counts as beyond once a period is set.
        EXPECT_EQ(container.IsBeyondPeriod(), c.beyond) << c.what;
    }

    // An empty container counts as beyond both with and without a period.
    TProductReviewContainer empty;
    EXPECT_TRUE(empty.IsBeyondPeriod());
    empty.SetPeriodDate(Day(6, 8));
    EXPECT_TRUE(empty.IsBeyondPeriod());
}

TEST(ReviewContainer, ReviewsInPeriodKeepPageOrder)
{
    TShopReviewContainer container = ShopReviewsOn({Day(6, 10), Day(6, 8, 0.25), Day(6, 5), Day(6, 9)});
    // Without a period every review is returned.
    EXPECT_EQ(container.GetReviewsInPeriod().size(), 4u);

    // The period starts late on the 8th. The 5th is dropped, and the 8th at 0.25 stays because
    // only calendar days are compared.
    container.SetPeriodDate(Day(6, 8, 0.75));
    const std::vector<TShopReview> kept = container.GetReviewsInPeriod();
    ASSERT_EQ(kept.size(), 3u);
    // The kept reviews keep their input order (10th, 8th, 9th) and are not sorted by day.
    EXPECT_EQ(kept[0].ReviewDay, Day(6, 10));
    EXPECT_EQ(kept[1].ReviewDay, Day(6, 8, 0.25));
    EXPECT_EQ(kept[2].ReviewDay, Day(6, 9));
}

TEST(ReviewContainer, ResizeDropsFromTheEndOrAppendsBlankReviews)
{
    TShopReviewContainer container;
    EXPECT_TRUE(container.IsEmpty());
    // Growing an empty container appends blank reviews, with -1 for the scored fields, false for
    // ReviewerBuy and a zero day.
    container.Resize(3);
    EXPECT_EQ(container.GetCount(), 3);
    for (const TShopReview &review : container.Reviews) {
        EXPECT_EQ(review.ReviewerSex, -1);
        EXPECT_FALSE(review.ReviewerBuy);
        EXPECT_TRUE(review.ReviewDay.IsZero());
        EXPECT_EQ(review.SelectionOfGoods, -1);
        EXPECT_EQ(review.Delivery, -1);
    }
    // Each blank review becomes a row of empty cells, so a -1 value and a zero day print as
    // nothing.
    EXPECT_TRUE(
        SaveCsv(container).endsWith(",,,,,,,,,,,,,,,,,,,,,\r\n,,,,,,,,,,,,,,,,,,,,,\r\n,,,,,,,,,,,,,,,,,,,,,\r\n"));

    TShopReviewContainer dated = ShopReviewsOn({Day(6, 10), Day(6, 9), Day(6, 8)});
    // Shrinking drops reviews from the end, so the first review (the 10th) remains.
    dated.Resize(1);
    ASSERT_EQ(dated.GetCount(), 1);
    EXPECT_EQ(dated.Reviews[0].ReviewDay, Day(6, 10));
    // A negative size empties the container instead of failing.
    dated.Resize(-1);
    EXPECT_TRUE(dated.IsEmpty());
}

TEST(ReviewContainer, CsvBytesInCodePage932)
{
    // Covers a comma and quotes in one cell, Hangul, a newline in the body and an empty optional
    // cell.
    TProductReview review(u"4.00"_qs, u"A,\"B\""_qs, u"http://r/1"_qs, u"3"_qs, u"30"_qs, QString(), 0, true,
                          u"大関"_qs, Day(7, 3, 0.5), u"한국"_qs, QString(), QString(), u"タイトル"_qs, u"一\n二"_qs,
                          u"マグ"_qs, u"http://i/1"_qs);
    // The expected header line as code page 932 bytes, ending in CRLF.
    const QByteArray header = "\x95]\x89\xBF,\x8E\x81\x96\xBC,URL,\x8C\x8F\x90\x94,\x94N\x91\xE3,\x89\xE6\x91\x9C,"
                              "\x90\xAB\x95\xCA,\x8Dw\x93\xFC\x8E\xD2,\x94\xD4\x95t,\x94N\x8C\x8E\x93\xFA,"
                              "\x8Eg\x82\xA2\x82\xDD\x82\xBF,\x8Eg\x82\xA4\x90l,\x8Dw\x93\xFC\x82\xB5\x82\xBD\x89\xF1"
                              "\x90\x94,\x83\x8C\x83r\x83\x85\x81[\x82\xCC\x83^\x83\x43\x83g\x83\x8B,\x83\x8C\x83r"
                              "\x83\x85\x81[\x96{\x95\xB6,\x8F\xA4\x95i\x96\xBC,\x8F\xA4\x95iURL\r\n";
    // Hangul is not in code page 932: one "?" per character.
    const QByteArray row =
        "4.00,\"A,\"\"B\"\"\",http://r/1,3,30,,\x92j\x90\xAB,\x8Dw\x93\xFC\x8E\xD2,\x91\xE5\x8A\xD6,"
        "2014/07/03,??,,,\x83^\x83\x43\x83g\x83\x8B,\"\x88\xEA\n\x93\xF1\",\x83}\x83O,http://i/1\r\n";

    // The cell holding a comma and quotes is wrapped in quotes with each inner quote doubled, the
    // body holding a newline is quoted, and the day is written as year/month/day with slashes.
    EXPECT_EQ(SaveCsv(TProductReviewContainer({review})), header + row);
    // An empty container still writes the header line.
    EXPECT_EQ(SaveCsv(TProductReviewContainer()), header);
    EXPECT_EQ(SaveCsv(TProductReviewContainer({review, review})), header + row + row);
}

TEST(ReviewContainer, NulCharacterDoesNotCutTheRow)
{
    TProductReview review;
    review.Title = QString(u"a\u0000b"_qs);
    // Checks that the literal kept its embedded NUL, so the test really writes three characters.
    ASSERT_EQ(review.Title.size(), 3);
    review.ItemUrl = u"http://i/1"_qs;
    const QByteArray csv = SaveCsv(TProductReviewContainer({review}));
    // The title cell holds the NUL and the row goes on to its last cell.
    EXPECT_TRUE(csv.contains(QByteArray("a\0b", 3))) << csv.toHex().toStdString();
    // The item URL is the last cell, so a matching row end shows nothing after the NUL was lost.
    EXPECT_TRUE(csv.endsWith(",,,http://i/1\r\n")) << csv.toHex().toStdString();
}

TEST(ReviewContainer, CsvCellsShowTheCharactersTheReferencesStandFor)
{
    TProductReview review;
    review.ReviewerName = u"A &amp; B"_qs;
    review.Title = u"say &quot;hi&quot;, &lt;b&gt;"_qs; // decoded before quoting
    // Hex and decimal numeric references become their characters, and the NUL between them stays
    // in the cell.
    review.Body = u"&#x41;&#66;\u0000&amp;"_qs;
    review.ItemUrl = u"http://i/1?a=1&amp;b=2"_qs;
    const QByteArray csv = SaveCsv(TProductReviewContainer({review}));
    // Skips the header so only the review row is searched.
    const QByteArray row = csv.mid(csv.indexOf("\r\n") + 2);
    // The quoted title shows that references are decoded before quote doubling. The URL cell
    // contains a decoded ampersand but is not quoted.
    for (const QByteArray &cell : {QByteArray(",\"A & B\","), QByteArray(",\"say \"\"hi\"\", <b>\","),
                                   QByteArray(",\"AB\0&\",", 7), QByteArray(",http://i/1?a=1&b=2\r\n")})
        EXPECT_TRUE(row.contains(cell)) << cell.toStdString() << " in " << row.toStdString();
    // No reference survives anywhere in the row.
    EXPECT_FALSE(row.contains("&amp;"));
}

TEST(ReviewContainer, CsvReplacesAnExistingFile)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"reviews.csv"_qs);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(10000, 'x'));
    }
    // An empty container writes only the header, so any leftover 'x' would prove the old content
    // was not truncated.
    TShopReviewContainer().SaveToCsv(path);
    const QByteArray csv = TestSupport::ReadFileBytes(path);
    EXPECT_TRUE(csv.endsWith("\r\n"));
    EXPECT_FALSE(csv.contains('x'));
}

TEST(ReviewContainer, CsvThatCannotBeCreatedRaises)
{
    QTemporaryDir folder;
    // The folder "missing" is never created, so the file cannot be opened.
    const QString path = folder.filePath(u"missing/reviews.csv"_qs);
    try {
        TShopReviewContainer().SaveToCsv(path);
        // Reached only if SaveToCsv returned normally. Any other exception type leaves the test
        // uncaught and fails it.
        ADD_FAILURE() << "no error";
    } catch (const EFCreateError &e) {
        EXPECT_TRUE(e.Message().contains(path)) << e.Message().toStdString();
    }
    // A failed create must leave no file behind.
    EXPECT_FALSE(QFile::exists(path));
}

TEST(ReviewContainer, CsvLargerThanTheWritersChunkHoldsEveryRowOnceInOrder)
{
    constexpr int count = 4000; // about 1.3 million characters: several chunks
    std::vector<TShopReview> reviews(count);
    // Each comment starts with a unique "<i>" marker followed by a phrase repeated 30 times,
    // adding a few hundred characters per row.
    for (int i = 0; i < count; ++i)
        reviews[static_cast<std::size_t>(i)].Comment =
            QStringLiteral("<%1>").arg(i) + QStringLiteral(u"とても良いお店でした。").repeated(30);
    // Splitting on '\n' works because no cell contains a newline: the header, 4000 rows and an
    // empty piece after the final CRLF give 4002 parts.
    const QList<QByteArray> lines = SaveCsv(TShopReviewContainer(std::move(reviews))).split('\n');
    ASSERT_EQ(lines.size(), 1 + count + 1); // header, rows, nothing after the last line end
    EXPECT_TRUE(lines.last().isEmpty());
    for (int i = 0; i < count; ++i) {
        const QByteArray &row = lines[i + 1];
        ASSERT_TRUE(row.endsWith('\r')) << "row " << i;
        // Exactly one marker per row, and the right number, shows that no row was duplicated,
        // merged, lost or reordered across chunk boundaries. The closing '>' stops "<1>" from
        // matching "<10>".
        ASSERT_EQ(row.count('<'), 1) << "row " << i;
        ASSERT_TRUE(row.contains("<" + QByteArray::number(i) + ">")) << "row " << i;
    }
}
