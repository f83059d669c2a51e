#pragma once

// The bridge between the review containers and the HTML page makers: the
// containers call these to create their kind's maker and write their pages,
// so that the container header needs nothing of the makers.

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

class TReviewContainer;
class TReviewHtmlMakerBase;
class TShopReview;
class TStagedFiles;
class TProductReview;

// One review kind's templates: key to template text, in ascending key order.
using TReviewTemplates = std::map<QString, QString>;

std::unique_ptr<TReviewHtmlMakerBase> CreateReviewHtmlMaker(const TReviewTemplates &templates,
                                                            const std::vector<TShopReview> &reviews, int reviewsPerPage,
                                                            const QString &fileNamePattern);
std::unique_ptr<TReviewHtmlMakerBase> CreateReviewHtmlMaker(const TReviewTemplates &templates,
                                                            const std::vector<TProductReview> &reviews,
                                                            int reviewsPerPage, const QString &fileNamePattern);

// Raises, before anything is written, when no page could be written soundly:
// an empty folder (which would name the file-system root) or a template set
// without its whole-page template.
void CheckHtmlOutput(const QString &folder, const TReviewTemplates &templates);

// Prepares the container's pages in output, one file per page in folder;
// paths receives, in page order, the files the pages become once output is
// committed.
void PrepareReviewsHtml(const TReviewContainer &container, const QString &folder, const TReviewTemplates &templates,
                        QStringList &paths, int reviewsPerPage, TStagedFiles &output);

// Writes the container's pages into folder, one file per page, replacing all
// of them or none (see TStagedFiles); paths receives the written files in page
// order, and nothing when the save fails.
void SaveReviewsToHtml(const TReviewContainer &container, const QString &folder, const TReviewTemplates &templates,
                       QStringList &paths, int reviewsPerPage);
