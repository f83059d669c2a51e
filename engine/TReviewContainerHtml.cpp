/*
 * Writes a review container's pages as HTML files. The container creates the maker for its kind
 * through CreateReviewHtmlMaker, with a page size of at least 1. PrepareReviewsHtml checks the
 * folder and templates, then stages one file per page. SaveReviewsToHtml commits those staged
 * files and fills paths only after the commit returns.
 */
#include "engine/TReviewContainerHtml.h"

#include "engine/TProductReviewHtmlMaker.h"
#include "engine/TReviewContainer.h"
#include "engine/TShopReviewHtmlMaker.h"
#include "platform/Exceptions.h"
#include "platform/TStagedFiles.h"

#include <utility>

namespace {

// The project's page size when none is set; a page size below 1 would give
// no pages or divide by zero.
constexpr int DefaultReviewsPerPage = 15;

// Any value below 1, zero and negatives included, becomes 15; 20 stays 20.
unsigned int PageSize(int reviewsPerPage)
{
    return static_cast<unsigned int>(reviewsPerPage < 1 ? DefaultReviewsPerPage : reviewsPerPage);
}

// The makers' page links go through FileNameOf with this same pattern, so the links name the files
// written here.
const QString HtmlFileNamePattern = QStringLiteral("review%d.html");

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

void CheckHtmlOutput(const QString &folder, const TReviewTemplates &templates)
{
    if (folder.isEmpty())
        throw EArgumentException(QStringLiteral(u"HTMLファイルを保存するフォルダーが指定されていません。"));
    CheckPageTemplate(templates);
}

void PrepareReviewsHtml(const TReviewContainer &container, const QString &folder, const TReviewTemplates &templates,
                        QStringList &paths, int reviewsPerPage, TStagedFiles &output)
{
    // Cleared first, so a check that throws leaves no list from an earlier call.
    paths.clear();
    CheckHtmlOutput(folder, templates);
    QString dir = folder;
    // Page paths are joined by plain concatenation: "out" becomes "out/", and its first page
    // "out/review1.html".
    if (!dir.endsWith(u'/'))
        dir += u'/';
    const std::unique_ptr<TReviewHtmlMakerBase> maker =
        container.CreateHtmlMaker(templates, reviewsPerPage, HtmlFileNamePattern);
    // Before any page is made, the navigation still counts pages from the review count: 31 reviews
    // at 15 per page give 3 pages, and no reviews give none, so nothing is staged.
    const unsigned int pageCount = maker->GetNavigation().PageCount;
    for (unsigned int i = 0; i < pageCount; ++i) {
        const QString path = dir + maker->FileNameOf(i + 1ll);
        output.Add(path, maker->MakePage(i).toUtf8());
        paths.append(path);
    }
}

void SaveReviewsToHtml(const TReviewContainer &container, const QString &folder, const TReviewTemplates &templates,
                       QStringList &paths, int reviewsPerPage)
{
    paths.clear();
    TStagedFiles output;
    QStringList prepared;
    // Filled locally and moved into paths only after Commit returns, so a throwing prepare or
    // commit leaves paths empty.
    PrepareReviewsHtml(container, folder, templates, prepared, reviewsPerPage, output);
    output.Commit();
    paths = std::move(prepared);
}
