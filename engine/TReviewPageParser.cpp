#include "engine/TReviewPageParser.h"

#include "engine/MarketplaceHosts.h"
#include "engine/ReviewPageText.h"
#include "engine/TProductReviewPageParser.h"
#include "engine/TShopReviewPageParser.h"
#include "utility/text/Utility.Common.h"

using Utility::Common::TRegexUtility;

namespace {

const QString &ItemReviewUrlPattern()
{
    static const QString pattern = [] {
        QString host = MarketplaceHosts::ReviewHost;
        host.replace(QStringLiteral("."), QStringLiteral("\\."));
        return QStringLiteral("(http://") + host + QStringLiteral(R"re(/item/[^"]+))re");
    }();
    return pattern;
}

const QString &NextSearchPagePattern()
{
    // The host's dots stay regex dots, as the page format has always been read.
    static const QString pattern = QStringLiteral(R"re(.*<a href="(http://)re") + MarketplaceHosts::SearchHost +
                                   QStringLiteral(u"/search/inshop-mall/-/-/[^\"]+)\" ><b>次の30件</b>.*");
    return pattern;
}

} // namespace

QString TReviewPageParser::GetNextPageUrl(const QString &page, TReviewType::TType type)
{
    return type == TReviewType::Product ? TProductReviewPageParser::GetNextPageUrl(page)
                                        : TShopReviewPageParser::GetNextPageUrl(page);
}

std::unique_ptr<TReviewContainer> TReviewPageParser::Parse(const QString &page, TReviewType::TType type)
{
    if (type == TReviewType::Product)
        return TProductReviewPageParser::Parse(page);
    return TShopReviewPageParser::Parse(page);
}

int TReviewPageParser::GetTotalReviewCount(const QString &page, TReviewType::TType type)
{
    return type == TReviewType::Product ? TProductReviewPageParser::GetTotalReviewCount(page)
                                        : TShopReviewPageParser::GetTotalReviewCount(page);
}

bool TReviewPageParser::IsLastPage(const QString &page, TReviewType::TType)
{
    // The shown range's end and the total are compared as written. A match
    // begins where a run of digits and commas begins (a try inside the run
    // would reach the same end), so a long run is not scanned once per digit.
    const QStringList groups = TRegexUtility::GetRegexTextList(
        page, QStringLiteral(u"(?<![\\d,])([\\d,]+)件～([\\d,]+)件 \\(全 ([\\d,]+)件\\)"));
    return groups.size() >= 3 && groups.at(1) == groups.at(2);
}

void TReviewPageParser::FilterUrls(QStringList &urls)
{
    for (qsizetype i = urls.size() - 1; i >= 0; --i) {
        const QString url = ReviewPageText::Trim(urls.at(i));
        if (IsUrl(url))
            urls[i] = url;
        else
            urls.removeAt(i);
    }
}

bool TReviewPageParser::IsUrl(const QString &text)
{
    static const QString pattern = QStringLiteral(R"re(^(https?://[-_.!~*'()a-zA-Z0-9;/\?:@&=+\$,%#]+)$)re");
    return !TRegexUtility::GetRegexText(text, pattern).isEmpty();
}

QStringList TReviewPageParser::GetItemReviewUrls(const QString &page)
{
    // A match cannot hold a double quote, so each one lies between a place
    // where the address's fixed start stands and the next quote. Matching
    // only those pieces keeps a long search page from being copied once per
    // link (the pattern helpers copy a subject that does not own its text).
    static const QString fixedStart =
        QStringLiteral("http://") + MarketplaceHosts::ReviewHost + QStringLiteral("/item/");
    QStringList urls;
    qsizetype from = 0;
    for (;;) {
        const qsizetype start = page.indexOf(fixedStart, from);
        if (start < 0)
            break;
        qsizetype end = page.indexOf(u'"', start + fixedStart.size());
        if (end < 0)
            end = page.size();
        const QString piece = page.sliced(start, end - start);
        const QString url = TRegexUtility::GetRegexText(piece, ItemReviewUrlPattern());
        if (url.isEmpty()) {
            from = end;
            continue;
        }
        urls.append(url);
        // The leftmost match is also the first place its text occurs.
        from = start + piece.indexOf(url) + url.size();
    }
    return urls;
}

QString TReviewPageParser::GetNextSearchPageUrl(const QString &page)
{
    return TRegexUtility::GetRegexText(page, NextSearchPagePattern());
}

bool TReviewPageParser::ParseSearchCounts(const QString &page, int &total, int &perPage)
{
    const QStringList groups =
        TRegexUtility::GetRegexTextList(page, QStringLiteral(u"1件〜([\\d,]+)件 \\(全 ([\\d,]+)件\\)"));
    if (groups.size() < 2)
        return false;
    perPage = ReviewPageText::CountOf(groups.at(0));
    total = ReviewPageText::CountOf(groups.at(1));
    return true;
}

int TReviewPageParser::GetSearchPageCount(const QString &page)
{
    int total = 0;
    int perPage = 0;
    if (!ParseSearchCounts(page, total, perPage) || perPage <= 0 || total < 0)
        return 0;
    return total / perPage + (total % perPage != 0 ? 1 : 0);
}
