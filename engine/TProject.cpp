/*
 * Holds the project settings and moves them to and from an INI file. The constructor gives both
 * review kinds a default template set and a page size of 15. SaveToFile clears the file, writes
 * the SinglePage, template, HTML, FTP, proxy and PERIOD values, then calls UpdateFile.
 * LoadFromFile reads the same keys, with defaults for missing ones. The accessors keep page sizes
 * at least 1 and the assessment in 0..5.
 */
#include "engine/TProject.h"

#include "engine/MarketplaceHosts.h"
#include "platform/Exceptions.h"
#include "platform/TIniFile.h"

#include <cmath>

namespace {

constexpr int DefaultReviewCount = 15;

const QString SinglePage = QStringLiteral("SinglePage");
const QString Html = QStringLiteral("HTML");
const QString Ftp_ = QStringLiteral("FTP");
const QString Period = QStringLiteral("PERIOD");

// Every kind the project keeps templates and page sizes for. The constructor fills both maps from
// this list.
const TReviewType::TType Kinds[] = {TReviewType::Shop, TReviewType::Product};

} // namespace

TProject::TProject()
    : ReviewUrl(QStringLiteral("http://") + MarketplaceHosts::ReviewHost + u'/'),
      FtpConfig(Ftp::TFtpConfig::New(false, QString(), QString(), QString(), QString(), 21, true, false))
{
    for (TReviewType::TType kind : Kinds) {
        // Each kind gets an entry here, so GetReviewHtml does not throw for these kinds.
        ReviewHtml.emplace(kind, TReviewHtml::LoadDefault(kind));
        ReviewCount.emplace(kind, DefaultReviewCount);
    }
}

TProject::~TProject() = default;

QString TProject::ReviewCountKey(TReviewType::TType type)
{
    // A kind with value 0 gets "ReviewCount", and one with value 1 gets "eviewCount".
    return QStringLiteral("ReviewCount").mid(TReviewType::ToInt(type));
}

void TProject::SaveToFile(const QString &fileName) const
{
    TIniFile ini(fileName);
    // Clearing before writing is what drops sections the program does not know.
    ini.Clear();
    ini.SetPrivate(true);

    ini.WriteString(SinglePage, QStringLiteral("ReviewUrl"), ReviewUrl);
    ini.WriteInteger(SinglePage, QStringLiteral("ReviewType"), TReviewType::ToInt(ReviewType));
    ini.WriteInteger(SinglePage, QStringLiteral("ReviewSource"), TReviewSource::ToInt(ReviewSource));
    ini.WriteString(SinglePage, QStringLiteral("SaveCsvFileName"), SaveCsvFileName);
    ini.WriteString(SinglePage, QStringLiteral("SaveHtmlFileName"), SaveHtmlFileName);
    ini.WriteInteger(SinglePage, QStringLiteral("Assessment"), Assessment);
    ini.WriteString(SinglePage, QStringLiteral("ShopNumber"), ShopNumber);

    // Only kinds present in the map are written, in the map's key order.
    for (const auto &[kind, html] : ReviewHtml)
        html.SaveToIni(&ini, TReviewHtml::GetSectionName(kind));
    for (const auto &[kind, count] : ReviewCount)
        ini.WriteInteger(Html, ReviewCountKey(kind), count);

    FtpConfig.SaveToIni(&ini, Ftp_);
    ProxyServerConfig.SaveToIni(&ini);

    ini.WriteInteger(Period, QStringLiteral("PeriodDateType"), PeriodDateType);
    ini.WriteInteger(Period, QStringLiteral("PeriodDate"), PeriodDate);

    ini.UpdateFile();
}

void TProject::LoadFromFile(const QString &fileName)
{
    const TIniFile ini(fileName);

    ReviewUrl = ini.ReadString(SinglePage, QStringLiteral("ReviewUrl"), QString());
    ReviewType = TReviewType::ToType(ini.ReadInteger(SinglePage, QStringLiteral("ReviewType"), 0));
    ReviewSource = TReviewSource::ToSource(ini.ReadInteger(SinglePage, QStringLiteral("ReviewSource"), 0));
    SaveCsvFileName = ini.ReadString(SinglePage, QStringLiteral("SaveCsvFileName"), QString());
    SaveHtmlFileName = ini.ReadString(SinglePage, QStringLiteral("SaveHtmlFileName"), QString());
    // Passing through SetAssessment turns a stored value outside 0..5 into 0.
    SetAssessment(ini.ReadInteger(SinglePage, QStringLiteral("Assessment"), 0));
    ShopNumber = ini.ReadString(SinglePage, QStringLiteral("ShopNumber"), QString());

    // Only kinds already in the map are loaded; a section for any other kind is ignored.
    for (auto &[kind, html] : ReviewHtml)
        html.LoadFromIni(&ini, TReviewHtml::GetSectionName(kind));
    for (auto &[kind, count] : ReviewCount)
        count = ini.ReadInteger(Html, ReviewCountKey(kind), DefaultReviewCount);

    FtpConfig.LoadFromIni(&ini, Ftp_);
    // The proxy settings are replaced as a whole, not merged.
    ProxyServerConfig = TProxyServerConfig::LoadFromIni(&ini);

    PeriodDateType = ini.ReadInteger(Period, QStringLiteral("PeriodDateType"), 0);
    PeriodDate = ini.ReadInteger(Period, QStringLiteral("PeriodDate"), 0);
}

TReviewHtml &TProject::GetReviewHtml(TReviewType::TType type)
{
    const auto found = ReviewHtml.find(type);
    if (found == ReviewHtml.end())
        throw Exception();
    return found->second;
}

void TProject::SetReviewHtml(TReviewType::TType type, const TReviewHtml &html)
{
    // Unlike SetReviewCount, a kind without an entry is silently ignored rather than added.
    const auto found = ReviewHtml.find(type);
    if (found != ReviewHtml.end())
        found->second = html;
}

int TProject::GetReviewCount(TReviewType::TType type) const
{
    const auto found = ReviewCount.find(type);
    return found == ReviewCount.end() || found->second <= 0 ? DefaultReviewCount : found->second;
}

void TProject::SetReviewCount(TReviewType::TType type, int count)
{
    // operator[] adds a missing kind. A count of 0 or -3 is stored as 15.
    ReviewCount[type] = count < 1 ? DefaultReviewCount : count;
}

void TProject::SetAssessment(int index)
{
    // For example, 6 and -1 both become 0.
    Assessment = index < 0 || index > 5 ? 0 : index;
}

TDateTime TProject::CalcPeriodStartDate(TDateTime date, int days)
{
    // floor gives the whole days since day zero, and the step back is capped at that. With date
    // 2.75 and days 5, back = 2, giving 0.75, so the time of day stays.
    const double sinceZero = std::floor(date.Value());
    const double back = std::min(static_cast<double>(days), sinceZero);
    return TDateTime(date.Value() - back);
}
