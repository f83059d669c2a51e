#include "engine/TReviewContainerHtml.h"

#include "engine/TProductReviewHtmlMaker.h"
#include "engine/TReviewContainer.h"
#include "engine/TShopReviewHtmlMaker.h"
#include "platform/Exceptions.h"

#include <QDir>
#include <QSaveFile>

namespace {

// The project's page size when none is set; a page size below 1 would give
// no pages or divide by zero.
constexpr int DefaultReviewsPerPage = 15;

unsigned int PageSize(int reviewsPerPage)
{
    return static_cast<unsigned int>(reviewsPerPage < 1 ? DefaultReviewsPerPage : reviewsPerPage);
}

const QString HtmlFileNamePattern = QStringLiteral("review%d.html");

// UTF-8 without byte-order mark; the page appears whole or not at all.
void WritePage(const QString &path, const QString &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw EFCreateError(QStringLiteral(u"ファイル %1 を作成できません。%2").arg(path, file.errorString()));
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit())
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
