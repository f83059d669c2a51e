#pragma once

#include <QString>

class TReviewHtmlNavigation;

// A maker of the HTML pages of one review list: the container asks it for the
// page count and for each page's text, through this base.
class TReviewHtmlMakerBase
{
public:
    // The printf-style name of the page files, holding one "%d" for the
    // 1-based page number.
    const QString FileNamePattern;

    explicit TReviewHtmlMakerBase(QString fileNamePattern) : FileNamePattern(std::move(fileNamePattern)) {}
    TReviewHtmlMakerBase(const TReviewHtmlMakerBase &) = delete;
    TReviewHtmlMakerBase &operator=(const TReviewHtmlMakerBase &) = delete;
    virtual ~TReviewHtmlMakerBase() = default;

    // The complete text of the 0-based page.
    virtual QString MakePage(unsigned int pageIndex) = 0;
    // The page-number window of the page last made (include TReviewHtmlMaker.h).
    virtual TReviewHtmlNavigation GetNavigation() const = 0;

    // The pattern applied to a page number: "%d" becomes the number and "%%"
    // a percent sign; nothing else of printf is taken from the pattern.
    QString FileNameOf(long long pageNumber) const;
};
