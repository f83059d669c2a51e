/*
 * Computes the page-number window, star rows, comma-grouped counts and page file names for the
 * template page makers. It also checks that a template set can make a whole page. The navigation
 * constructor is where the page count and the neighbouring page numbers are worked out. The makers
 * build it afresh from their review count, page size and current page.
 */
#include "engine/TReviewHtmlMaker.h"

TReviewHtmlNavigation::TReviewHtmlNavigation(unsigned int reviewCount, unsigned int pageSize, unsigned int currentPage)
{
    const unsigned int k = std::max(pageSize, 1u);
    const unsigned int c = currentPage;
    // Rounds up: 31 reviews at 15 per page give 2 + 1 = 3 pages.
    PageCount = reviewCount / k + (reviewCount % k != 0 ? 1 : 0);
    CurrentPage = c;
    HasHiddenBefore = PageCount > 5 && c > 3;
    HasHiddenAfter = PageCount > 5 && PageCount - c > 2;

    unsigned int first = 1;
    // The window starts at 1 when there are five pages or fewer, or on pages 1 and 2. Otherwise it
    // starts two pages back, or at PageCount - 4 near the end. For 10 pages on page 9, 10 - 9 = 1
    // is below 2, so the window is 6 7 8 [9] 10.
    if (!(PageCount < 6 || c < 3))
        first = PageCount - c >= 2 ? c - 2 : PageCount - 4;
    for (unsigned int page = first; page < c; ++page)
        PagesBefore.push_back(page);

    const unsigned int last = c < 3 ? std::min(PageCount, 5u) : std::min(PageCount, c + 2);
    // The page > c test ends the loop should c + 1 wrap to 0.
    for (unsigned int page = c + 1; page <= last && page > c; ++page)
        PagesAfter.push_back(page);
}

QString GetStarText(const QString &score, const QString &starOn, const QString &starOff)
{
    int n = 0;
    // Only the first character counts: "4.5" gives four filled stars and one empty star, and a 7
    // gives seven filled stars and no empty ones.
    if (!score.isEmpty() && score.at(0) >= u'0' && score.at(0) <= u'9')
        n = score.at(0).unicode() - u'0';
    QString result = starOn.repeated(n);
    if (n < 5)
        result += starOff.repeated(5 - n);
    return result;
}

QString FormatGroupedNumber(unsigned long long value)
{
    const QString digits = QString::number(value);
    QString result;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit that starts a group of three counted from the right:
        // 1234567 gives 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            result += u',';
        result += digits.at(i);
    }
    return result;
}

QString TemplateTooDeepMessage()
{
    return QStringLiteral(
        u"テンプレートの入れ子が深すぎます。テンプレートが自分自身を呼び出していないか確認してください。");
}

QString PageTemplateKey()
{
    return QStringLiteral(u"全体");
}

void CheckPageTemplate(const std::map<QString, QString> &templates)
{
    const auto page = templates.find(PageTemplateKey());
    if (page == templates.end() || page->second.isEmpty())
        throw Exception(
            QStringLiteral(u"HTMLテンプレートがありません（ページ全体のテンプレート「全体」が空です）。HTMLファイルは作"
                           u"成していません。"
                           u"HTMLテンプレートの編集画面で「初期値に戻す」を押すと、元のテンプレートに戻せます。"));
}

QString TReviewHtmlMakerBase::FileNameOf(long long pageNumber) const
{
    QString result;
    const QString &pattern = FileNamePattern;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        // A "%" at the end of the pattern, or before any character other than "d" or "%", is
        // copied as it stands.
        if (c == u'%' && i + 1 < pattern.size()) {
            const QChar next = pattern.at(i + 1);
            if (next == u'd') {
                result += QString::number(pageNumber);
                ++i;
                continue;
            }
            if (next == u'%') {
                result += u'%';
                ++i;
                continue;
            }
        }
        result += c;
    }
    return result;
}
