/*
 * Checks TCssFile: the stylesheet name for each review type, and the copy of that stylesheet from
 * the template folder to a destination, either byte for byte or not at all. The template folder is
 * global state in TReviewHtml, so each test sets it first and puts back an empty one when done.
 */
#include "engine/TCssFile.h"
#include "engine/TReviewHtml.h"
#include "platform/Exceptions.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class CssFile : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        // Points the global template folder at this test's temporary folder; TearDown resets it
        // for later tests.
        TReviewHtml::SetTemplateFolder(FDir.filePath(QStringLiteral("template")));
        ASSERT_TRUE(QDir().mkpath(TReviewHtml::TemplateFolder()));
        // A byte-order mark, CR LF and a NUL must all survive the copy.
        Write(TReviewHtml::TemplateFolder() + QStringLiteral("/shop.css"), FShop);
    }
    void TearDown() override { TReviewHtml::SetTemplateFolder(QString()); }

    static void Write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir FDir;
    // The length is given because the bytes hold a NUL: 3 mark bytes, ".a{}", CR LF, NUL, ".b{}"
    // and LF make 15.
    const QByteArray FShop{"\xEF\xBB\xBF.a{}\r\n\0.b{}\n", 15};
};

TEST_F(CssFile, FileNames)
{
    EXPECT_EQ(TCssFile::GetFileName(TReviewType::Shop), QStringLiteral("shop.css"));
    EXPECT_EQ(TCssFile::GetFileName(TReviewType::Product), QStringLiteral("product.css"));
    try {
        // 2 lies outside the two types handled, so the name lookup raises with its message.
        TCssFile::GetFileName(static_cast<TReviewType::TType>(2));
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral(u"レビューの種類が不正です。"));
    }
}

TEST_F(CssFile, CopiesByteForByteOverALongerFile)
{
    const QString destination = FDir.filePath(QStringLiteral("site.css"));
    // A longer existing file shows that the copy replaces the whole content instead of writing
    // over its start.
    Write(destination, QByteArray(100, 'z'));
    TCssFile::SaveToFile(destination, TReviewType::Shop);
    EXPECT_EQ(TestSupport::ReadFileBytes(destination), FShop);
}

TEST_F(CssFile, MissingSourceWritesNothing)
{
    const QString destination = FDir.filePath(QStringLiteral("product.css"));
    // Only shop.css exists in the template folder, so the product stylesheet has no source, and
    // the failed copy creates no destination.
    EXPECT_THROW(TCssFile::SaveToFile(destination, TReviewType::Product), EFOpenError);
    EXPECT_FALSE(QFile::exists(destination));
    EXPECT_THROW(TCssFile::SaveToFile(destination, static_cast<TReviewType::TType>(2)), Exception);
    EXPECT_FALSE(QFile::exists(destination));
}

TEST_F(CssFile, UnwritableDestinationThrows)
{
    // The destination's folder is missing.
    EXPECT_THROW(TCssFile::SaveToFile(FDir.filePath(QStringLiteral("missing/site.css")), TReviewType::Shop),
                 EFCreateError);
}

TEST(ShippedCss, CopiedByteForByte)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Uses the stylesheets kept in the source tree; this test has no fixture, so it resets the
    // folder itself at the end.
    TReviewHtml::SetTemplateFolder(TestSupport::SourceDir() + QStringLiteral("/template"));
    for (TReviewType::TType kind : {TReviewType::Shop, TReviewType::Product}) {
        const QString destination = dir.filePath(QStringLiteral("out.css"));
        TCssFile::SaveToFile(destination, kind);
        EXPECT_EQ(TestSupport::ReadFileBytes(destination),
                  TestSupport::ReadFileBytes(TReviewHtml::TemplateFolder() + u'/' + TCssFile::GetFileName(kind)));
    }
    TReviewHtml::SetTemplateFolder(QString());
}

} // namespace
