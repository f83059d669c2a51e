#pragma once

#include "engine/TProxyServerConfig.h"
#include "engine/TReviewHtml.h"
#include "engine/TReviewType.h"
#include "platform/TDateTime.h"
#include "utility/ftp/FTP.h"

#include <QString>

#include <map>

// The project document: every setting that produces a result. No reviews
// are part of it. Loaded from and saved to the project file, an INI file.
class TProject
{
public:
    QString ReviewUrl; // comma text of the review addresses
    TReviewType::TType ReviewType = TReviewType::Shop;
    TReviewSource::TSource ReviewSource = TReviewSource::Url;
    QString SaveCsvFileName;
    QString SaveHtmlFileName;
    int Assessment = 0; // rating filter 0..5
    std::map<TReviewType::TType, TReviewHtml> ReviewHtml;
    Ftp::TFtpConfig FtpConfig;
    TProxyServerConfig ProxyServerConfig;
    int PeriodDateType = 0; // 1: only the last PeriodDate days
    int PeriodDate = 0;
    std::map<TReviewType::TType, int> ReviewCount; // reviews per HTML page
    QString ShopNumber;

    // Default settings with the default template sets of both kinds.
    TProject();
    TProject(const TProject &) = delete;
    TProject &operator=(const TProject &) = delete;
    ~TProject();

    // Writes the whole file at once, atomically and readable by the owner
    // only (it holds the FTP password); sections the program does not know
    // are dropped. Throws EInOutError when the file cannot be written.
    void SaveToFile(const QString &fileName) const;
    // Reads a project file into this project; keys the file lacks take their
    // defaults. A missing file reads as empty; an unreadable one throws.
    void LoadFromFile(const QString &fileName);

    // Throws Exception for a kind without an entry.
    TReviewHtml &GetReviewHtml(TReviewType::TType type);
    void SetReviewHtml(TReviewType::TType type, const TReviewHtml &html);
    // 15 when the kind has no entry or a count below 1.
    int GetReviewCount(TReviewType::TType type) const;
    void SetReviewCount(TReviewType::TType type, int count);
    void SetAssessment(int index);

    // date moved back by days, never before 30 December 1899; the time of day
    // carries over.
    static TDateTime CalcPeriodStartDate(TDateTime date, int days);

    // The page-size key of a kind in section "HTML": "ReviewCount" without
    // its first n characters, n the kind's value. Stored files hold these.
    static QString ReviewCountKey(TReviewType::TType type);
};
