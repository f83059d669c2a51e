#pragma once

#include "engine/TProductReview.h"
#include "engine/TReviewColumns.h"
#include "engine/TReviewContainerHtml.h"
#include "engine/TReviewHtmlMakerBase.h"
#include "engine/TShopReview.h"
#include "platform/TDateTime.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

class TStagedFiles;

// The reviews of one kind, in page order, with the start of the period the
// user asked for. Whoever receives a new container owns it.
class TReviewContainer
{
public:
    TReviewContainer() = default;
    TReviewContainer(const TReviewContainer &) = default;
    TReviewContainer &operator=(const TReviewContainer &) = default;
    virtual ~TReviewContainer() = default;

    virtual bool IsEmpty() const = 0;
    virtual int GetCount() const = 0;
    virtual void Resize(int n) = 0;
    // Replaces the file whole; throws EFCreateError when it cannot be created
    // and EInOutError when it cannot be written.
    void SaveToCsv(const QString &fileName) const;
    // Prepares the CSV file in output, which puts it in place at its commit.
    virtual void PrepareCsv(const QString &fileName, TStagedFiles &output) const = 0;
    virtual std::unique_ptr<TReviewHtmlMakerBase> CreateHtmlMaker(const TReviewTemplates &templates, int reviewsPerPage,
                                                                  const QString &fileNamePattern) const = 0;
    virtual void SetPeriodDate(TDateTime date) = 0;
    virtual bool IsBeyondPeriod() const = 0;
    // Writes the pages, replacing all of them or none; paths receives the
    // written files in page order (none when the save fails).
    void SaveToHtml(const QString &folder, const TReviewTemplates &templates, QStringList &paths,
                    int reviewsPerPage) const
    {
        SaveReviewsToHtml(*this, folder, templates, paths, reviewsPerPage);
    }
    // Prepares the pages in output; paths receives the files they become.
    void PrepareHtml(const QString &folder, const TReviewTemplates &templates, QStringList &paths, int reviewsPerPage,
                     TStagedFiles &output) const
    {
        PrepareReviewsHtml(*this, folder, templates, paths, reviewsPerPage, output);
    }

    // Calendar-day comparison: the same day never counts as before, whatever
    // the times; a period start of 0 puts no dated review before it.
    static bool IsBeforePeriod(TDateTime reviewDay, TDateTime periodStart)
    {
        return std::trunc(reviewDay.Value()) != std::trunc(periodStart.Value()) && reviewDay < periodStart;
    }

protected:
    // Prepares the header and rows(0 .. count-1) in the CSV code page, each
    // line ending with CR LF.
    static void WriteCsv(const QString &fileName, const QString &header, qsizetype count,
                         const std::function<QString(qsizetype)> &row, TStagedFiles &output);
};

template <class T> class TReviewContainerT final : public TReviewContainer
{
public:
    std::vector<T> Reviews;
    TDateTime PeriodStartDate;

    TReviewContainerT() = default;
    explicit TReviewContainerT(std::vector<T> reviews) : Reviews(std::move(reviews)) {}

    bool IsEmpty() const override { return Reviews.empty(); }
    int GetCount() const override { return static_cast<int>(Reviews.size()); }
    void Resize(int n) override { Reviews.resize(static_cast<std::size_t>(std::max(n, 0))); }

    void PrepareCsv(const QString &fileName, TStagedFiles &output) const override
    {
        WriteCsv(
            fileName, TReviewColumns<T>::CsvHeader(), static_cast<qsizetype>(Reviews.size()),
            [this](qsizetype i) { return TReviewColumns<T>::CsvRow(Reviews[static_cast<std::size_t>(i)]); }, output);
    }

    std::unique_ptr<TReviewHtmlMakerBase> CreateHtmlMaker(const TReviewTemplates &templates, int reviewsPerPage,
                                                          const QString &fileNamePattern) const override
    {
        return CreateReviewHtmlMaker(templates, Reviews, reviewsPerPage, fileNamePattern);
    }

    void SetPeriodDate(TDateTime date) override { PeriodStartDate = date; }

    bool IsBeyondPeriod() const override
    {
        return Reviews.empty() || IsBeforePeriod(Reviews.back().ReviewDay, PeriodStartDate);
    }

    std::vector<T> GetReviewsInPeriod() const
    {
        std::vector<T> kept;
        for (const T &review : Reviews)
            if (!IsBeforePeriod(review.ReviewDay, PeriodStartDate))
                kept.push_back(review);
        return kept;
    }
};

using TShopReviewContainer = TReviewContainerT<TShopReview>;
using TProductReviewContainer = TReviewContainerT<TProductReview>;
