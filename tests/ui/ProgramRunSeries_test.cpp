// Unattended runs over several addresses and page series: an address without
// reviews is no failure, a series that breaks off is.
#include "TProgramRun.h"
#include "platform/CommaText.h"
#include "utility/text/Utility.Common.h"

#include <gtest/gtest.h>

namespace {

using Utility::Common::TStringUtils;

const QByteArray Item123 = "/item/1/213310_10000123/1.1/";
const QByteArray Item123Page2 = "/item/1/213310_10000123/2.1/";
const QByteArray ItemWithoutReviews = "/item/1/213310_10000789/1.1/";
const QByteArray Item456 = "/item/1/213310_10000456/1.1/";

// A written CSV file as text (the program writes code page 932).
QString CsvText(const QString &path)
{
    return TStringUtils::ToUnicode(RawByteString(TestSupport::ReadFileBytes(path)), 932);
}

// A product without reviews yet between two others: the run fetches all
// three and writes the reviews of the first and the third.
TEST_F(ProgramRunTest, AProductWithoutReviewsEndsOnlyItsOwnAddress)
{
    server.SetPage(Item123, Page("product_review_p1.html"));
    server.SetPage(Item123Page2, Page("product_review_p2.html"));
    server.SetPage(ItemWithoutReviews, Page("empty_review.html"));
    server.SetPage(Item456, Page("product_review_other.html"));
    const QString project = SaveProject(Item123, [](TProject &p) {
        p.ReviewType = TReviewType::Product;
        p.ReviewUrl =
            CommaText::Write({ReviewAddress(Item123), ReviewAddress(ItemWithoutReviews), ReviewAddress(Item456)});
    });
    const QString csv = Path(QStringLiteral("reviews.csv"));
    const QString log = Path(QStringLiteral("result.log"));

    const QDateTime from = WholeSecondNow();
    const TRun run =
        RunProgram({project, QStringLiteral("-a"), QStringLiteral("-c=") + csv, QStringLiteral("--log=") + log});
    const QDateTime to = QDateTime::currentDateTime();

    EXPECT_EQ(run.ExitCode, 0) << run.Output.constData();
    for (const QByteArray &path : {Item123, Item123Page2, ItemWithoutReviews, Item456})
        EXPECT_EQ(server.CountRequests(path), 1) << path.constData();
    const QString text = CsvText(csv);
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 1 + 5 + 1) << text.toStdString();
    for (const char16_t *reviewer : {u"みどり", u"かおる", u"ななし", u"ひでお", u"ちえ", u"はるか"})
        EXPECT_EQ(text.count(QString::fromUtf16(reviewer)), 1) << QString::fromUtf16(reviewer).toStdString();
    const QStringList lines = LogLines(log);
    ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
    ExpectResultLine(lines[0], QStringLiteral("Success"), from, to);
}

// A shop's second page that holds no reviews (a maintenance page sent with
// status 200) or nothing at all: page 1 alone is not the shop's reviews, so
// the run fails, names the page and keeps the earlier output.
TEST_F(ProgramRunTest, AFollowedPageWithoutReviewsFailsTheRunAndKeepsTheEarlierOutput)
{
    const QString page2 = ReviewAddress(ShopPath + "?p=2");
    struct Case
    {
        const char *name;
        QByteArray page2;
        QString reason;
    };
    const Case cases[] = {
        {"maintenance page", QByteArray("<html><body>ただいまメンテナンス中です。</body></html>"),
         QStringLiteral(u"前のページから次のページとして開いたページにレビューがありませんでした。")},
        {"empty page", QByteArray(), QStringLiteral(u"前のページから次のページとして開いたページが空でした。")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.SetPage(ShopPath + "?p=2", c.page2);
        QTemporaryDir outputDir;
        const TEarlierOutput earlier(outputDir.path());
        const QString log = outputDir.filePath(QStringLiteral("result.log"));
        WriteBytes(log, Bom + "Success 2024/01/01-03:00:00\r\n");

        const TRun run = RunProgram({SaveProject(ShopPath), QStringLiteral("-a"), QStringLiteral("-c=") + earlier.Csv,
                                     QStringLiteral("-h=") + earlier.Html, QStringLiteral("--log=") + log});

        EXPECT_EQ(run.ExitCode, 1) << run.Output.constData();
        earlier.ExpectUnchanged();
        EXPECT_EQ(server.CountRequests(ShopPath + "?p=3"), 0);
        const QStringList lines = LogLines(log);
        ASSERT_GE(lines.size(), 4) << lines.join(u'\n').toStdString();
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Error "))) << lines[0].toStdString();
        EXPECT_EQ(lines[1], QStringLiteral("Success 2024/01/01-03:00:00"));
        const qsizetype named = lines.indexOf(QStringLiteral(u"ページからレビューを読み取れませんでした：") + page2);
        ASSERT_GE(named, 2) << lines.join(u'\n').toStdString();
        ASSERT_LT(named + 1, lines.size());
        EXPECT_EQ(lines[named + 1], c.reason);
    }
}

} // namespace
