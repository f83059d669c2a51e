#include "engine/TReviewContainerHtml.h"

#include "engine/TProductReviewHtmlMaker.h"
#include "engine/TReviewContainer.h"
#include "engine/TShopReviewHtmlMaker.h"
#include "platform/Exceptions.h"

#include <QDir>
#include <QFile>

namespace {

// The project's page size when none is set; a page size below 1 would give
// no pages or divide by zero.
constexpr int DefaultReviewsPerPage = 15;

unsigned int PageSize(int reviewsPerPage)
{
    return static_cast<unsigned int>(reviewsPerPage < 1 ? DefaultReviewsPerPage : reviewsPerPage);
}

const QString HtmlFileNamePattern = QStringLiteral("review%d.html");

// UTF-8 without byte-order mark, replacing the file. Pages are output that
// the next run writes again, so they are not synced to disk one by one: a
// series of thousands of pages would wait on the disk for each.
void WritePage(const QString &path, const QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EFCreateError(QStringLiteral(u"ファイル %1 を作成できません。%2").arg(path, file.errorString()));
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw EInOutError(QStringLiteral(u"ファイル %1 に書き込めません。%2").arg(path, file.errorString()));
}

} // namespace

std::unique_ptr<TReviewHtmlMakerBase> CreateReviewHtmlMaker(const TReviewTemplates &templates,
                                                            const std::vector<TShopReview> &reviews, int reviewsPerPage,
                                                            const QString &fileNamePattern)
{
    return std::make_unique<TShopReviewHtmlMaker>(templates, reviews, PageSize(reviewsPerPage), fileNamePattern);
}

std::unique_ptr<TReviewHtmlMakerBase> CreateReviewHtmlMaker(const TReviewTemplates &templates,
                                                            const std::vector<TProductReview> &reviews,
                                                            int reviewsPerPage, const QString &fileNamePattern)
{
    return std::make_unique<TProductReviewHtmlMaker>(templates, reviews, PageSize(reviewsPerPage), fileNamePattern);
}

void SaveReviewsToHtml(const TReviewContainer &container, const QString &folder, const TReviewTemplates &templates,
                       QStringList &paths, int reviewsPerPage)
{
    paths.clear();
    QString dir = folder;
    if (!dir.endsWith(u'/'))
        dir += u'/';
    const std::unique_ptr<TReviewHtmlMakerBase> maker =
        container.CreateHtmlMaker(templates, reviewsPerPage, HtmlFileNamePattern);
    const unsigned int pageCount = maker->GetNavigation().PageCount;
    for (unsigned int i = 0; i < pageCount; ++i) {
        const QString path = dir + maker->FileNameOf(i + 1ll);
        WritePage(path, maker->MakePage(i));
        paths.append(path);
    }
}
