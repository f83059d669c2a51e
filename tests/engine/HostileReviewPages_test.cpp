#include "engine/HostileReviewPages.h"
#include "engine/TProductReviewPageParser.h"
#include "engine/TReviewPageParser.h"
#include "engine/TShopReviewPageParser.h"

#include <gtest/gtest.h>

#include <functional>

using HostileReviewPages::TKind;

namespace {

// Long enough that a pattern quadratic in the block takes minutes.
constexpr qsizetype Chars = 300'000;

const QString EntryOpen = QStringLiteral(R"re(<dd class="revRvwUserEntryCmt description">)re");

// The one field a shape aims at, read from the whole page.
using TRead = std::function<QString(const QString &page)>;

QString OnlyProduct(const QString &page, QString TProductReview::*field)
{
    const auto container = TProductReviewPageParser::Parse(page);
    return container->Reviews.size() == 1 ? container->Reviews.front().*field : u"(no single review)"_qs;
}

QString OnlyShop(const QString &page, QString TShopReview::*field)
{
    const auto container = TShopReviewPageParser::Parse(page);
    return container->Reviews.size() == 1 ? container->Reviews.front().*field : u"(no single review)"_qs;
}

struct TCase
{
    TRead Read;
    QString Completing;                               // text that completes the field
    std::function<QString(const QString &)> Expected; // the field then, from the shape's text
};

} // namespace

TEST(HostileReviewPages, EachShapeGivesTheFieldItHoldsAndNothingElse)
{
    const TRead productName = [](const QString &p) { return OnlyProduct(p, &TProductReview::ReviewerName); };
    const TRead shopName = [](const QString &p) { return OnlyShop(p, &TShopReview::ReviewerName); };
    const TRead comment = [](const QString &p) { return OnlyShop(p, &TShopReview::Comment); };
    const TRead count = [](const QString &p) { return OnlyProduct(p, &TProductReview::ReviewerNumber); };
    const TRead lastPage = [](const QString &p) {
        return QString::number(TReviewPageParser::IsLastPage(p, TReviewType::Shop));
    };
    const auto fixed = [](const QString &value) { return [value](const QString &) { return value; }; };
    // In shape order.
    const TCase cases[] = {
        {productName, u">名前</a>さん</dt>"_qs, fixed(u"名前"_qs)},
        {productName, u">名前</a>さん</dt>"_qs, fixed(u"名前"_qs)},
        {shopName, u"\n>名前"_qs, fixed(u"名前"_qs)},
        {shopName, u"b> 名前 "_qs, fixed(u"名前"_qs)},
        // The first opening tag's text runs to the first end tag.
        {comment, u"</dd>"_qs, [](const QString &text) { return text.mid(EntryOpen.size()); }},
        {count, u"</a>件"_qs, [](const QString &text) { return text; }},
        {lastPage, u"件～5件 (全 5件)"_qs, fixed(u"1"_qs)},
    };
    const auto &shapes = HostileReviewPages::Shapes();
    ASSERT_EQ(std::size(cases), shapes.size());
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        const HostileReviewPages::TShape &shape = shapes[i];
        const TCase &c = cases[i];
        const QString nothing = shape.Kind == TKind::Page ? u"0"_qs : QString();
        EXPECT_EQ(c.Read(HostileReviewPages::Page(shape, Chars)), nothing) << shape.Name;
        const QString text = HostileReviewPages::Text(shape, Chars);
        EXPECT_EQ(c.Read(HostileReviewPages::Page(shape, Chars, c.Completing)),
                  c.Expected(text.left(text.size() - shape.Tail.size())))
            << shape.Name << " completed";
    }
}

// Block starts without their end mark are not blocks of their own: the text
// from a start to the next end mark is one review, and the cutting goes on
// after that mark, so the page is read once and not once per start.
TEST(HostileReviewPages, UnendedBlocksAreCutOncePerEndMark)
{
    const QString start = QStringLiteral(R"re(<div class="revRvwUserSec hreview">)re");
    const auto starts = [&start](int count) { return start.repeated(count); };
    struct TCase
    {
        const char *Name;
        QString Body; // the end mark is put where "|" stands
        std::size_t Reviews;
    };
    const TCase cases[] = {
        {"16,000 starts, one end mark", starts(16'000) + u'|', 1},
        {"two runs, each with its end mark", starts(8'000) + u'|' + starts(8'000) + u'|', 2},
        {"starts after the only end mark", u'|' + starts(16'000), 0},
    };
    for (const TKind kind : {TKind::Product, TKind::Shop}) {
        for (const TCase &c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (kind == TKind::Product ? " (product)" : " (shop)"));
            QString page = c.Body;
            page.replace(u'|', HostileReviewPages::BlockEnd(kind));
            const std::size_t reviews = kind == TKind::Product ? TProductReviewPageParser::Parse(page)->Reviews.size()
                                                               : TShopReviewPageParser::Parse(page)->Reviews.size();
            EXPECT_EQ(reviews, c.Reviews);
        }
    }
}
