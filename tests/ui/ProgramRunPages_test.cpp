// Unattended runs against pages that try the download: declarations quoted in
// reviews, one product listed under two spellings, addresses that fail.
#include "TProgramRun.h"
#include "platform/CommaText.h"
#include "utility/text/Utility.Common.h"

#include <gtest/gtest.h>

namespace {

using Utility::Common::TStringUtils;

const QByteArray SearchPath = "/search/inshop-mall/-/-/f.2-p.1-s.1-sf.0-sid.213310-st.A-v.2";
const QByteArray ItemPath = "/item/1/213310_10000123/1.1/";

// A written CSV file as text (the program writes code page 932).
QString CsvText(const QString &path)
{
    return TStringUtils::ToUnicode(RawByteString(TestSupport::ReadFileBytes(path)), 932);
}

// A fixture page as text, read by the code page it was written in.
QString PageText(const char *name, unsigned short codePage)
{
    return TStringUtils::ToUnicode(RawByteString(Page(name)), codePage);
}

QByteArray PageBytes(const QString &text, unsigned short codePage)
{
    return TStringUtils::UnicodeToAnsi(text, codePage).bytes;
}

// A reviewer who quotes a charset declaration in a review must not change
// how the page is read: the CSV is that of the same page without the quote,
// but for the quote itself.
TEST_F(ProgramRunTest, AReviewQuotingACharsetLeavesThePageReadable)
{
    struct Case
    {
        const char *name;
        const char *fixture;
        unsigned short fixtureCodePage;
        QString declared;        // the page's own declaration, as the fixture writes it
        QString declaredAs;      // and as the served page writes it
        unsigned short codePage; // of the served page
        TReviewType::TType type;
        QByteArray path;
        QString anchor; // the review text the quote follows
        QString quote;
        QString reviewer; // a name the page holds
        int reviews;
    };
    const Case cases[] = {
        {"UTF-8 page quoting EUC-JP", "product_review_p2.html", 65001, QStringLiteral("charset=UTF-8"),
         QStringLiteral("charset=UTF-8"), 65001, TReviewType::Product, "/item/1/213310_10000123/2.1/",
         QStringLiteral(u"落としても割れませんでした。"), QStringLiteral("charset=EUC-JP"), QStringLiteral(u"ひでお"),
         2},
        {"Shift_JIS page quoting UTF-8", "shop_review_p3.html", 20932, QStringLiteral("charset=EUC-JP"),
         QStringLiteral("charset=Shift_JIS"), 932, TReviewType::Shop, "/shop/4/424242_424242/1.0/",
         QStringLiteral(u"残念でした。"), QStringLiteral("charset=UTF-8"), QStringLiteral(u"なおみ"), 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString page = PageText(c.fixture, c.fixtureCodePage);
        ASSERT_EQ(page.count(c.declared), 1);
        page.replace(c.declared, c.declaredAs);
        ASSERT_EQ(page.count(c.anchor), 1);
        QString quoted = page;
        quoted.replace(c.anchor, c.anchor + c.quote);

        QStringList csv;
        for (const QString &served : {page, quoted}) {
            server.SetPage(c.path, PageBytes(served, c.codePage));
            const QString file = Path(QStringLiteral("reviews%1.csv").arg(csv.size()));
            const QString project = SaveProject(c.path, [&](TProject &p) { p.ReviewType = c.type; });
            const TRun run = RunProgram({project, QStringLiteral("-a"), QStringLiteral("-c=") + file});
            EXPECT_EQ(run.ExitCode, 0) << run.Output.constData();
            csv += CsvText(file);
        }
        EXPECT_EQ(csv[0].count(QStringLiteral("\r\n")), 1 + c.reviews);
        EXPECT_EQ(csv[0].count(c.reviewer), 1) << csv[0].toStdString();
        ASSERT_EQ(csv[1].count(c.quote), 1) << csv[1].toStdString();
        EXPECT_EQ(QString(csv[1]).remove(c.quote), csv[0]);
    }
}

// A search page listing a product with and without a fragment: one fetch,
// its reviews once.
TEST_F(ProgramRunTest, AProductListedUnderTwoSpellingsIsFetchedOnce)
{
    QByteArray search = Page("search_p2.html");
    ASSERT_EQ(search.count(ItemPath), 2);
    search.insert(search.lastIndexOf(ItemPath) + ItemPath.size(), "#top");
    // The one search page there is.
    search.replace("31件〜45件 (全 45件)", "1件〜30件 (全 1件)");
    server.SetPage(SearchPath, search);
    server.SetPage(ItemPath, Page("product_review_p1.html"));
    server.SetPage("/item/1/213310_10000123/2.1/", Page("product_review_p2.html"));
    const QString project = SaveProject(ShopPath, [](TProject &p) { p.ShopNumber = QStringLiteral("213310"); });
    const QString csv = Path(QStringLiteral("reviews.csv"));

    const TRun run = RunProgram(
        {project, QStringLiteral("-a"), QStringLiteral("-t=1"), QStringLiteral("-s=1"), QStringLiteral("-c=") + csv});

    EXPECT_EQ(run.ExitCode, 0) << run.Output.constData();
    EXPECT_EQ(server.CountRequests(SearchPath), 1);
    EXPECT_EQ(server.CountRequests(ItemPath), 1);
    const QString text = CsvText(csv);
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 1 + 5) << text.toStdString();
    for (const char16_t *reviewer : {u"みどり", u"かおる", u"ななし", u"ひでお", u"ちえ"})
        EXPECT_EQ(text.count(QString::fromUtf16(reviewer)), 1) << QString::fromUtf16(reviewer).toStdString();
}

// Of several addresses, the log names the one that failed, with the
// downloader's own message on the next line.
TEST_F(ProgramRunTest, AFailedDownloadIsLoggedWithItsAddress)
{
    const QString log = Path(QStringLiteral("result.log"));
    const QString project = SaveProject(ShopPath, [](TProject &p) {
        p.ReviewUrl = CommaText::Write({ReviewAddress(ShopPath), ReviewAddress(MissingPath)});
    });

    const TRun run = RunProgram({project, QStringLiteral("-a"), QStringLiteral("-c=") + Path(QStringLiteral("r.csv")),
                                 QStringLiteral("--log=") + log});

    EXPECT_EQ(run.ExitCode, 1) << run.Output.constData();
    const QStringList lines = LogLines(log);
    const qsizetype named =
        lines.indexOf(QStringLiteral(u"ページを取得できませんでした：") + ReviewAddress(MissingPath));
    ASSERT_GE(named, 1) << lines.join(u'\n').toStdString();
    ASSERT_LT(named + 1, lines.size());
    EXPECT_EQ(lines[named + 1], QStringLiteral("HTTP/1.1 404 Not Found"));
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Error ")));
}

} // namespace
