/*
 * Renders synthetic shop and product reviews through the template set shipped in the source tree
 * and checks the written pages. The fixture points TReviewHtml's template folder, which is shared
 * state, at that set before each test and clears it afterwards. Index-driven helpers vary every
 * optional field so templates meet both empty and filled values. Two tests page whole containers
 * through SaveToHtml at 15 reviews per page and check links between pages. The third calls the
 * shop and product page makers directly for page 0 to check the avatar and star markup.
 */
#include "engine/TProductReviewHtmlMaker.h"
#include "engine/TReviewContainer.h"
#include "engine/TReviewHtml.h"
#include "engine/TShopReviewHtmlMaker.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The empty first entry means every fourth review has no value here.
const QString Grades[] = {QString(), QStringLiteral(u"大関"), QStringLiteral(u"横綱"), QStringLiteral(u"関脇")};

std::vector<TShopReview> ShopReviews(int count)
{
    std::vector<TShopReview> reviews;
    for (int i = 0; i < count; ++i) {
        // Every third review (i % 3 == 0) has no item fields, so pages mix reviews with and
        // without an item.
        const bool withItem = i % 3 != 0;
        // Some arguments cycle with the index: "-1" for every fourth review, and -1, 0, 1 from i %
        // 3 - 1. Month 1 to 12 and day 1 to 28 always form a valid calendar day.
        reviews.emplace_back(QStringLiteral("%1.00").arg(1 + i % 5), QStringLiteral(u"購入者%1").arg(i + 1),
                             QStringLiteral("https://review.example/user/%1").arg(i), QString::number(i % 4 ? i : -1),
                             QString::number(20 + 10 * (i % 4)), QString(), i % 3 - 1, i % 2 == 0, Grades[i % 4],
                             TDateTime::Encode(2024, 1 + i % 12, 1 + i % 28),
                             QStringLiteral(u"対応が早く、梱包も丁寧でした。\nまた利用します。"), i % 6, 5, 4, 3, 5,
                             i % 5, withItem ? QStringLiteral(u"緑茶 100g") : QString(),
                             withItem ? QStringLiteral("https://item.example/%1").arg(i) : QString(), QString(),
                             withItem ? QStringLiteral(u"香りが良い") : QString(),
                             withItem ? QStringLiteral("4") : QString());
    }
    return reviews;
}

std::vector<TProductReview> ProductReviews(int count)
{
    std::vector<TProductReview> reviews;
    // The four optional strings empty out on different cycles (odd, multiple of 3, 4 and 5), so
    // review 0 has all four empty and later reviews have various mixes.
    for (int i = 0; i < count; ++i)
        reviews.emplace_back(
            QStringLiteral("%1.00").arg(1 + i % 5), QStringLiteral(u"利用者%1").arg(i + 1),
            QStringLiteral("https://review.example/user/%1").arg(i), QString::number(i % 4 ? i : -1),
            QString::number(30), QString(), i % 3 - 1, i % 2 == 1, Grades[i % 4],
            TDateTime::Encode(2023, 1 + i % 12, 1 + i % 28), i % 2 ? QStringLiteral(u"自宅用") : QString(),
            i % 3 ? QStringLiteral(u"家族") : QString(), i % 4 ? QStringLiteral(u"リピート") : QString(),
            i % 5 ? QStringLiteral(u"満足です") : QString(), QStringLiteral(u"毎朝使っています。\n軽くて丈夫です。"),
            QStringLiteral(u"急須"), QStringLiteral("https://item.example/pot"));
    return reviews;
}

// Every page renders without a tag left, and every link to a page names a
// page that was written.
void CheckPages(const QStringList &paths, int expectedPages, const char *css)
{
    // Asserted first so the checks below never run against a wrong page count. Being inside a void
    // helper, the ASSERT returns only from CheckPages.
    ASSERT_EQ(paths.size(), expectedPages);
    // Captures every href that starts with "review". Each is resolved against the page's own
    // folder.
    const QRegularExpression pageLink(QStringLiteral("href=\"(review[^\"]*)\""));
    int links = 0;
    for (const QString &path : paths) {
        const QString page = QString::fromUtf8(TestSupport::ReadFileBytes(path));
        // "<#" left in the output means a template tag was not replaced.
        EXPECT_FALSE(page.contains(QStringLiteral("<#"))) << path.toStdString();
        EXPECT_TRUE(page.contains(QStringLiteral("<meta charset=\"UTF-8\">"))) << path.toStdString();
        EXPECT_TRUE(page.contains(QStringLiteral("href=\"%1\"").arg(QLatin1String(css)))) << path.toStdString();
        for (const QRegularExpressionMatch &m : pageLink.globalMatch(page)) {
            ++links;
            EXPECT_TRUE(QFileInfo::exists(QFileInfo(path).dir().filePath(m.captured(1))))
                << path.toStdString() << " links to " << m.captured(1).toStdString();
        }
    }
    // A single page must link to no other page, while a multi-page set must have at least one
    // link.
    if (expectedPages > 1)
        EXPECT_GT(links, 0);
    else
        EXPECT_EQ(links, 0);
}

class ShippedTemplates : public testing::Test
{
protected:
    void SetUp() override
    {
        // The temporary folder must exist before any page is written into it.
        ASSERT_TRUE(FDir.isValid());
        TReviewHtml::SetTemplateFolder(TestSupport::SourceDir() + QStringLiteral("/template"));
    }
    // Clearing the folder setting keeps later tests from inheriting the shipped templates.
    void TearDown() override { TReviewHtml::SetTemplateFolder(QString()); }
    QTemporaryDir FDir;
};

TEST_F(ShippedTemplates, ShopPages)
{
    const TReviewHtml html = TReviewHtml::LoadDefault(TReviewType::Shop);
    for (int pages : {1, 3, 8}) {
        // The folder is wiped and recreated for each page count, so pages from an earlier run
        // cannot satisfy the link check.
        QDir(FDir.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(FDir.path()));
        // At 15 per page: 15 reviews give 1 page, 31 give 3 (15 + 15 + 1) and 120 give 8.
        const TShopReviewContainer container(ShopReviews(pages == 3 ? 31 : pages * 15));
        QStringList paths;
        container.SaveToHtml(FDir.path(), html.Templates, paths, 15);
        CheckPages(paths, pages, "shop.css");
    }
}

TEST_F(ShippedTemplates, ProductPages)
{
    const TReviewHtml html = TReviewHtml::LoadDefault(TReviewType::Product);
    // 31 reviews at 15 per page give 3 pages.
    const TProductReviewContainer container(ProductReviews(31));
    QStringList paths;
    container.SaveToHtml(FDir.path(), html.Templates, paths, 15);
    CheckPages(paths, 3, "product.css");
    const QString first = QString::fromUtf8(TestSupport::ReadFileBytes(paths[0]));
    // Review 0 has an empty title, so this title comes from a later review on the same first page.
    EXPECT_TRUE(first.contains(QStringLiteral(u"<h2 class=\"vq-title\">満足です</h2>")));
    // The first page reports the total of 31 and the range 1 to 15.
    EXPECT_TRUE(first.contains(QStringLiteral(u"全<strong>31</strong>件中 1〜15件目")));
}

// A reviewer without a picture gets no image element, and an item whose
// score the page did not give gets no stars; a score of 0 keeps its five
// empty stars.
TEST_F(ShippedTemplates, NoAvatarWithoutPictureAndNoStarsWithoutScore)
{
    const QString avatar = QStringLiteral("<img class=\"vq-avatar\"");
    // The rating is compared from just after this opening tag for the length of the expected text.
    const QString itemRating = QStringLiteral("<p class=\"vq-item-rating\">");
    struct Case
    {
        const char *name;
        QString image;
        QString itemPoint;
        int avatars;
        // Each star span ends with CRLF, as in the expected strings below.
        QString rating; // the item's rating paragraph up to its end
    };
    const QString off = QStringLiteral("<span class=\"vq-star-off\">★</span>\r\n");
    const QString on = QStringLiteral("<span class=\"vq-star-on\">★</span>\r\n");
    // A score of "4" gives four lit stars and one unlit. No score gives empty star and score
    // spans. "0.00" gives five unlit stars and keeps the text as given.
    const Case cases[] = {
        {"picture, rated", QStringLiteral("https://img.example/u.png"), QStringLiteral("4"), 1,
         QStringLiteral("<span class=\"vq-stars\">%1</span><span class=\"vq-score\">4</span></p>")
             .arg(on.repeated(4) + off)},
        {"no picture, not rated", QString(), QString(), 0,
         QStringLiteral("<span class=\"vq-stars\"></span><span class=\"vq-score\"></span></p>")},
        {"no picture, rated 0", QString(), QStringLiteral("0.00"), 0,
         QStringLiteral("<span class=\"vq-stars\">%1</span><span class=\"vq-score\">0.00</span></p>")
             .arg(off.repeated(5))},
    };
    const TReviewHtml shop = TReviewHtml::LoadDefault(TReviewType::Shop);
    const TReviewHtml product = TReviewHtml::LoadDefault(TReviewType::Product);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TShopReview shopReview(QStringLiteral("5.00"), QStringLiteral(u"購入者"), QStringLiteral("https://u/1"),
                                     QStringLiteral("3"), QStringLiteral("30"), c.image, 0, true, QString(),
                                     TDateTime::Encode(2024, 5, 1), QStringLiteral(u"良い"), 5, 5, 5, 5, 5, 5,
                                     QStringLiteral(u"緑茶"), QStringLiteral("https://item/1"), QString(), QString(),
                                     c.itemPoint);
        const QString shopPage =
            TShopReviewHtmlMaker(shop.Templates, {shopReview}, 15, QStringLiteral("review%d.html")).MakePage(0);
        EXPECT_EQ(shopPage.count(avatar), c.avatars);
        const qsizetype at = shopPage.indexOf(itemRating);
        ASSERT_GE(at, 0);
        EXPECT_EQ(shopPage.mid(at + itemRating.size(), c.rating.size()), c.rating);

        TProductReview productReview;
        productReview.ReviewerNumber = QStringLiteral("3");
        productReview.ReviewerImage = c.image;
        const QString productPage =
            TProductReviewHtmlMaker(product.Templates, {productReview}, 15, QStringLiteral("review%d.html"))
                .MakePage(0);
        // The product page is checked only for the avatar count and for leftover template tags.
        EXPECT_EQ(productPage.count(avatar), c.avatars);
        EXPECT_FALSE(productPage.contains(QStringLiteral("<#")));
    }
}

} // namespace
