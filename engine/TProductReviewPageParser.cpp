#include "engine/TProductReviewPageParser.h"

#include "engine/MarketplaceHosts.h"
#include "engine/ReviewPageText.h"
#include "platform/Exceptions.h"
#include "utility/text/Utility.Common.h"

#include <QDate>

#include <array>
#include <utility>

using Utility::Common::roSingleLine;
using Utility::Common::TRegexUtility;

namespace {

const QString &BlockEndText()
{
    static const QString text = QStringLiteral(R"re(</div><!-- /.revRvwUserSecCnt -->)re");
    return text;
}

const QString &ReviewerImagePattern()
{
    // The host's dots stay regex dots, as the page format has always been read.
    static const QString pattern = QStringLiteral(R"re(<img src="(http://)re") + MarketplaceHosts::ReviewerImageHost +
                                   QStringLiteral(R"re(/[^"]+)")re");
    return pattern;
}

QString GradeImageTag(const char *imageName)
{
    return QStringLiteral(R"re(<img src="//)re") + MarketplaceHosts::GradeImageHost +
           QStringLiteral("/com/review/img/com/%1\" width=\"29\" height=\"15\">").arg(QLatin1String(imageName));
}

// Ascending by grade text: the first tag found in the block decides.
const std::array<std::pair<QString, QString>, 3> &GradeTable()
{
    static const std::array<std::pair<QString, QString>, 3> table = {{
        {QStringLiteral(u"大関"), GradeImageTag("grade_ozeki.gif")},
        {QStringLiteral(u"横綱"), GradeImageTag("grade_yokozuna.gif")},
        {QStringLiteral(u"関脇"), GradeImageTag("grade_sekiwake.gif")},
    }};
    return table;
}

QString GradeOf(const QString &block)
{
    for (const auto &[grade, tag] : GradeTable())
        if (block.contains(tag))
            return grade;
    return {};
}

int SexOf(const QString &letter)
{
    if (letter == u"男")
        return 0;
    if (letter == u"女")
        return 1;
    return -1;
}

// A block without a date keeps the review, undated, rather than losing it or
// the whole page.
TDateTime DateOf(const QString &block)
{
    const QStringList parts = TRegexUtility::GetRegexTextList(
        block, QStringLiteral(R"re(<span class="revUserEntryDate dtreviewed">([\d]+)-([\d]+)-([\d]+)</span>)re"));
    if (parts.size() < 3)
        return {};
    const int year = ReviewPageText::StrToInt(parts.at(0));
    const int month = ReviewPageText::StrToInt(parts.at(1));
    const int day = ReviewPageText::StrToInt(parts.at(2));
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day))
        throw EConvertError(QStringLiteral(u"日付に変換できない値が渡されました"));
    return TDateTime::Encode(year, month, day);
}

// The last ">" before a name that is followed by "</tag>さん", the page's
// first name tag opening the search. Written so that no backtracking step
// scans the text again: the capture stops at a ">" unless it is its last
// character (a later ">" would be the greedy choice anyway), and a first tag
// that finds no name leaves none for a later tag, so no later start is tried.
// The time stays linear in the block on any text.
const QString &ReviewerNamePattern()
{
    static const QString pattern =
        QStringLiteral(u"<dt class=\"revUserFaceName(*COMMIT).+>([^<>]*[^<])</[a-z]+>さん *</dt>");
    return pattern;
}

} // namespace

// Up to the first "</dd>"; when the first opening tag has none after it, no
// later one has, so no later start is tried.
const QString &TProductReviewPageParser::EntryTextPattern()
{
    static const QString pattern =
        QStringLiteral(R"re(<dd class="revRvwUserEntryCmt description">(*COMMIT)(.+?)</dd>)re");
    return pattern;
}

const QString &TProductReviewPageParser::BlockStartText()
{
    static const QString text = QStringLiteral(R"re(<div class="revRvwUserSec hreview">)re");
    return text;
}

QList<QStringView> TProductReviewPageParser::CutBlocks(const QString &page, const QString &endText)
{
    QList<QStringView> blocks;
    const QString &startText = BlockStartText();
    qsizetype from = 0;
    for (;;) {
        const qsizetype start = page.indexOf(startText, from);
        if (start < 0)
            break;
        const qsizetype blockBegin = start + startText.size();
        const qsizetype end = page.indexOf(endText, blockBegin);
        if (end < 0)
            break;
        blocks.append(QStringView(page).sliced(blockBegin, end - blockBegin));
        from = end;
    }
    return blocks;
}

QString TProductReviewPageParser::GetNextPageUrl(const QString &page)
{
    return TRegexUtility::GetRegexText(page,
                                       QStringLiteral(R"re(<a class="revRvwSortCountIconNext" href="([^"]+)">)re"));
}

std::unique_ptr<TProductReviewContainer> TProductReviewPageParser::Parse(const QString &page)
{
    const TProductNameAndUrl product = GetProductNameAndUrl(page);
    std::vector<TProductReview> reviews;
    for (const QStringView block : CutBlocks(page, BlockEndText())) {
        TProductReview review = ParseReview(block.toString());
        review.ItemName = product.Name;
        review.ItemUrl = product.Url;
        reviews.push_back(std::move(review));
    }
    return std::make_unique<TProductReviewContainer>(std::move(reviews));
}

void TProductReviewPageParser::ParseReviewerFields(const QString &block, TReviewBase &review)
{
    review.Assessment = TRegexUtility::GetRegexText(
        block, QStringLiteral(R"re(<span class="revUserRvwerNum value">([\d.]+)</span>)re"));
    review.ReviewerUrl =
        TRegexUtility::GetRegexText(block, QStringLiteral(R"re(<a l2id_linkName="body_01" href="([^"]+)">)re"));
    // Counts of a thousand and more are written with a separator; read it too,
    // so that "1,234" is not cut to "234".
    // Tried only where a run of digits and commas begins: a try inside the
    // run reaches the same end, and a long run would otherwise be scanned once
    // per digit.
    review.ReviewerNumber =
        TRegexUtility::GetRegexText(block, QStringLiteral(u"(?<![\\d,]),*+(\\d[\\d,]*)</a>件")).remove(u',');
    review.ReviewerAge = TRegexUtility::GetRegexText(block, QStringLiteral(u"<span>(\\d+)代 .性</span>"));
    review.ReviewerImage = TRegexUtility::GetRegexText(block, ReviewerImagePattern());
    review.ReviewerSex = SexOf(TRegexUtility::GetRegexText(block, QStringLiteral(u"<span>\\d+代 (.)性</span>")));
    review.ReviewerBuy = block.contains(QStringLiteral(u"<span>購入者</span>"));
    review.ReviewerGrade = GradeOf(block);
    review.ReviewDay = DateOf(block);
}

TProductReview TProductReviewPageParser::ParseReview(const QString &block)
{
    TProductReview review;
    ParseReviewerFields(block, review);
    review.ReviewerName = ReviewPageText::Trim(TRegexUtility::GetRegexText(block, ReviewerNamePattern(), roSingleLine));
    review.Use = GetListItem(block, QStringLiteral(u"商品の使いみち"));
    review.User = GetListItem(block, QStringLiteral(u"商品を使う人"));
    review.Repeat = GetListItem(block, QStringLiteral(u"購入した回数"));
    review.Title = TRegexUtility::GetRegexText(
        block, QStringLiteral(R"re(<dt class="revRvwUserEntryTtl summary">([^<]+)</dt>)re"));
    review.Body = ReviewPageText::EntryText(TRegexUtility::GetRegexText(block, EntryTextPattern(), roSingleLine));
    return review;
}

int TProductReviewPageParser::GetTotalReviewCount(const QString &page)
{
    return ReviewPageText::CountOf(TRegexUtility::GetRegexText(page, QStringLiteral(u"\\(全 ([\\d,]+)件\\)</")));
}

TProductReviewPageParser::TProductNameAndUrl TProductReviewPageParser::GetProductNameAndUrl(const QString &page)
{
    const QStringList groups = TRegexUtility::GetRegexTextList(
        page, QStringLiteral(R"re(<span><a sid_linkName="item_01" href="([^"]+)">([^<]+)</a></span>)re"));
    if (groups.size() < 2)
        return {};
    return {groups.at(1), groups.at(0)};
}

QString TProductReviewPageParser::GetListItem(const QString &block, const QString &label)
{
    return TRegexUtility::GetRegexText(block,
                                       QStringLiteral(R"re(<li class="revUserDispList">)re") + label +
                                           QStringLiteral(R"re(:<span class="revDispListTxt">([^<]+)</span></li>)re"));
}
