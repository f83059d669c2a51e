#include "engine/TReviewContainer.h"
#include "engine/TReviewHtml.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString Grades[] = {QString(), QStringLiteral(u"大関"), QStringLiteral(u"横綱"), QStringLiteral(u"関脇")};

std::vector<TShopReview> ShopReviews(int count)
{
    std::vector<TShopReview> reviews;
    for (int i = 0; i < count; ++i) {
        const bool withItem = i % 3 != 0;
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
    ASSERT_EQ(paths.size(), expectedPages);
    const QRegularExpression pageLink(QStringLiteral("href=\"(review[^\"]*)\""));
    int links = 0;
    for (const QString &path : paths) {
        const QString page = QString::fromUtf8(TestSupport::ReadFileBytes(path));
        EXPECT_FALSE(page.contains(QStringLiteral("<#"))) << path.toStdString();
        EXPECT_TRUE(page.contains(QStringLiteral("<meta charset=\"UTF-8\">"))) << path.toStdString();
        EXPECT_TRUE(page.contains(QStringLiteral("href=\"%1\"").arg(QLatin1String(css)))) << path.toStdString();
        for (const QRegularExpressionMatch &m : pageLink.globalMatch(page)) {
            ++links;
            EXPECT_TRUE(QFileInfo::exists(QFileInfo(path).dir().filePath(m.captured(1))))
                << path.toStdString() << " links to " << m.captured(1).toStdString();
        }
    }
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
        ASSERT_TRUE(FDir.isValid());
        TReviewHtml::SetTemplateFolder(TestSupport::SourceDir() + QStringLiteral("/template"));
    }
    void TearDown() override { TReviewHtml::SetTemplateFolder(QString()); }
    QTemporaryDir FDir;
};

TEST_F(ShippedTemplates, ShopPages)
{
    const TReviewHtml html = TReviewHtml::LoadDefault(TReviewType::Shop);
    for (int pages : {1, 3, 8}) {
        QDir(FDir.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(FDir.path()));
        const TShopReviewContainer container(ShopReviews(pages == 3 ? 31 : pages * 15));
        QStringList paths;
        container.SaveToHtml(FDir.path(), html.Templates, paths, 15);
        CheckPages(paths, pages, "shop.css");
    }
}

TEST_F(ShippedTemplates, ProductPages)
{
    const TReviewHtml html = TReviewHtml::LoadDefault(TReviewType::Product);
    const TProductReviewContainer container(ProductReviews(31));
    QStringList paths;
    container.SaveToHtml(FDir.path(), html.Templates, paths, 15);
    CheckPages(paths, 3, "product.css");
    const QString first = QString::fromUtf8(TestSupport::ReadFileBytes(paths[0]));
    EXPECT_TRUE(first.contains(QStringLiteral(u"<h2 class=\"vq-title\">満足です</h2>")));
    EXPECT_TRUE(first.contains(QStringLiteral(u"全<strong>31</strong>件中 1〜15件目")));
}

} // namespace
