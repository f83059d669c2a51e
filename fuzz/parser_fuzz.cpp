// links: velliqua_engine
// Both review page parsers and the page-independent readers on arbitrary
// text. The input is read as UTF-16 units, so lone surrogates occur; it is
// also wrapped in review-block marks so that the field readers see it.
#include "engine/TProductReviewPageParser.h"
#include "engine/TReviewPageParser.h"
#include "engine/TShopReviewPageParser.h"
#include "platform/Exceptions.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const QString Start = QStringLiteral(R"re(<div class="revRvwUserSec hreview">)re");
const QString ProductEnd = QStringLiteral(R"re(</div><!-- /.revRvwUserSecCnt -->)re");
const QString ShopEnd = QStringLiteral(R"re(</div><!-- /.revRvwUserSec -->)re");

void ExpectPart(const QString &page, const QString &part)
{
    if (!part.isEmpty() && !page.contains(part))
        std::abort();
}

void ReadPage(const QString &page)
{
    for (const auto type : {TReviewType::Shop, TReviewType::Product}) {
        try {
            const auto container = TReviewPageParser::Parse(page, type);
            if (!container || container->GetCount() < 0)
                std::abort();
            container->IsBeyondPeriod();
        } catch (const EConvertError &) {
            // An impossible review date fails the page on purpose.
        } catch (const ERegularExpressionError &) {
            // A match limit of the engine, reported as an error.
        }
        try {
            ExpectPart(page, TReviewPageParser::GetNextPageUrl(page, type));
            if (TReviewPageParser::GetTotalReviewCount(page, type) < 0)
                std::abort();
            TReviewPageParser::IsLastPage(page, type);
        } catch (const ERegularExpressionError &) {
        }
    }
}

void ReadSearchPage(const QString &page)
{
    try {
        for (const QString &url : TReviewPageParser::GetItemReviewUrls(page))
            ExpectPart(page, url);
        ExpectPart(page, TReviewPageParser::GetNextSearchPageUrl(page));
        int total = 0;
        int perPage = 0;
        TReviewPageParser::ParseSearchCounts(page, total, perPage);
        if (TReviewPageParser::GetSearchPageCount(page) < 0)
            std::abort();
    } catch (const ERegularExpressionError &) {
    }
}

void ReadUrls(const QString &text)
{
    QStringList lines = text.split(u'\n');
    try {
        TReviewPageParser::FilterUrls(lines);
        for (const QString &line : lines)
            if (!TReviewPageParser::IsUrl(line))
                std::abort();
    } catch (const ERegularExpressionError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(data), qsizetype(size / 2));
    ReadPage(text);
    ReadPage(Start + text + ProductEnd + Start + text + ShopEnd + Start + text);
    ReadSearchPage(text);
    ReadUrls(text);
    return 0;
}
