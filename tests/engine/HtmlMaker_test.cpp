/*
 * Checks how shop review pages are rendered from named templates. TReviewHtmlNavigation works out
 * the page count and the window of page numbers. TShopReviewHtmlMaker fills the page template 全体
 * for one zero-based page, matching tags without regard to case and pulling in the other templates
 * by their keys. TShopReviewContainer::SaveToHtml writes each page as reviewN.html and replaces
 * the caller's path list. The helpers build numbered dummy reviews and single-template maps, so
 * each case sets only the templates it exercises.
 */
#include "engine/TProductReviewHtmlMaker.h"
#include "engine/TReviewContainer.h"
#include "engine/TShopReviewHtmlMaker.h"
#include "platform/Exceptions.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using TTemplates = std::map<QString, QString>;

// Builds count default reviews that differ only in ReviewerName, r1 to rcount, so expected output
// can show which reviews a page holds; a count of zero gives an empty list.
std::vector<TShopReview> ShopReviews(int count)
{
    std::vector<TShopReview> reviews(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        reviews[static_cast<std::size_t>(i)].ReviewerName = QStringLiteral("r%1").arg(i + 1);
    return reviews;
}

QString Page(const TTemplates &templates, int reviews, unsigned int perPage, unsigned int page)
{
    // Every expected link below is built from the review%d.html pattern; each call gets a fresh
    // review list, so cases share no state.
    TShopReviewHtmlMaker maker(templates, ShopReviews(reviews), perPage, QStringLiteral("review%d.html"));
    // Here page is zero-based: page 0 covers reviews 1 to perPage.
    return maker.MakePage(page);
}

TTemplates Whole(const QString &text)
{
    // The map holds only the page template 全体; a key a case does not set is absent.
    return {{QStringLiteral(u"全体"), text}};
}

// Joins page numbers with commas and no spaces, so {6,7,8} becomes "6,7,8" and an empty list
// becomes the empty string, matching the before and after columns of the table.
std::string Numbers(const std::vector<unsigned int> &pages)
{
    std::string text;
    for (unsigned int page : pages) {
        if (!text.empty())
            text += ',';
        text += std::to_string(page);
    }
    return text;
}

TEST(HtmlNavigation, PageNumberWindow)
{
    struct Case
    {
        unsigned int reviews, pageSize, page;
        const char *before, *after;
        bool hiddenBefore, hiddenAfter;
        unsigned int pageCount;
    };
    // The current page is one-based here, and the window holds up to five numbers around it. With
    // 150 reviews at 15 per page there are 10 pages. Page 5 shows 3,4 before and 6,7 after, with
    // pages hidden on both sides. Page 1 shows 2 to 5 after it, and page 9 shows 6,7,8 before it
    // and only 10 after. The page count rounds up: 31 reviews make 3 pages, and 0 reviews make 0
    // pages.
    const Case cases[] = {
        {10, 15, 1, "", "", false, false, 1},         {75, 15, 1, "", "2,3,4,5", false, false, 5},
        {75, 15, 3, "1,2", "4,5", false, false, 5},   {75, 15, 5, "1,2,3,4", "", false, false, 5},
        {90, 15, 3, "1,2", "4,5", false, true, 6},    {90, 15, 4, "2,3", "5,6", true, false, 6},
        {150, 15, 1, "", "2,3,4,5", false, true, 10}, {150, 15, 4, "2,3", "5,6", true, true, 10},
        {150, 15, 5, "3,4", "6,7", true, true, 10},   {150, 15, 8, "6,7", "9,10", true, false, 10},
        {150, 15, 9, "6,7,8", "10", true, false, 10}, {150, 15, 10, "6,7,8,9", "", true, false, 10},
        {31, 15, 3, "1,2", "", false, false, 3},      {0, 15, 1, "", "", false, false, 0},
        {5, 0, 1, "", "2,3,4,5", false, false, 5}, // a page size of 0 counts as 1
    };
    for (const Case &c : cases) {
        const TReviewHtmlNavigation nav(c.reviews, c.pageSize, c.page);
        SCOPED_TRACE(testing::Message() << c.reviews << " reviews, " << c.pageSize << " per page, page " << c.page);
        EXPECT_EQ(nav.PageCount, c.pageCount);
        EXPECT_EQ(nav.CurrentPage, c.page);
        EXPECT_EQ(Numbers(nav.PagesBefore), c.before);
        EXPECT_EQ(Numbers(nav.PagesAfter), c.after);
        EXPECT_EQ(nav.HasHiddenBefore, c.hiddenBefore);
        EXPECT_EQ(nav.HasHiddenAfter, c.hiddenAfter);
    }
}

TEST(HtmlMaker, PageTags)
{
    const TTemplates templates = {
        {QStringLiteral(u"全体"), QStringLiteral("<#PageLinkReviewFrom>-<#PAGELINKREVIEWTO>/<#pagelinkreviewall>"
                                                 " p=<#PageLinkPrevUrl> n=<#PageLinkNextUrl> [<#PAGELINKPREV>|"
                                                 "<#PAGELINKNEXT>]<#Unknown>")},
        {QStringLiteral(u"ナビゲート 前へのリンク"), QStringLiteral("<a href=\"<#PAGELINKPREVURL>\">prev</a>\r\n")},
        {QStringLiteral(u"ナビゲート 次へのリンク"), QStringLiteral("<a href=\"<#PAGELINKNEXTURL>\">next</a>\r\n")},
    };
    struct Case
    {
        int reviews;
        unsigned int page;
        const char *expected;
    };
    // Here page is zero-based, so for 31 reviews page 1 covers 16-30. The previous and next URLs
    // are always filled, even past the ends (review0.html on the first page, review4.html on the
    // last). The prev and next link templates render only when that page exists. Counts get
    // thousands separators: page 99 of 1,500 starts at 99*15+1 = 1,486. The unknown tag <#Unknown>
    // in the page template expands to nothing.
    const Case cases[] = {
        {31, 0, "1-15/31 p=review0.html n=review2.html [|<a href=\"review2.html\">next</a>]"},
        {31, 1,
         "16-30/31 p=review1.html n=review3.html [<a href=\"review1.html\">prev</a>|"
         "<a href=\"review3.html\">next</a>]"},
        {31, 2, "31-31/31 p=review2.html n=review4.html [<a href=\"review2.html\">prev</a>|]"},
        {1500, 99, "1,486-1,500/1,500 p=review99.html n=review101.html [<a href=\"review99.html\">prev</a>|]"},
        {3, 0, "1-3/3 p=review0.html n=review2.html [|]"},
        {100, 6, "91-100/100 p=review6.html n=review8.html [<a href=\"review6.html\">prev</a>|]"},
        {123456, 8230,
         "123,451-123,456/123,456 p=review8230.html n=review8232.html [<a href=\"review8230.html\">prev</a>|]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Page(templates, c.reviews, 15, c.page), QString::fromUtf8(c.expected));
    }
}

TEST(HtmlMaker, RepeatRendersTheReviewsOfThePage)
{
    TTemplates templates = Whole(QStringLiteral("<ul>\n<#repeat>\n</ul>\n\n\n"));
    templates[QStringLiteral(u"繰り返し")] = QStringLiteral("<li><#REVIEWERNAME></li>\r\n\r\n");
    // Newlines in the page template become CRLF, and trailing line ends of both templates are
    // dropped. Page 2 of 31 at 15 per page holds only r31, and two reviews on one page are joined
    // with nothing between them.
    EXPECT_EQ(Page(templates, 31, 15, 2), QStringLiteral("<ul>\r\n<li>r31</li>\r\n</ul>"));
    EXPECT_EQ(Page(templates, 4, 2, 1), QStringLiteral("<ul>\r\n<li>r3</li><li>r4</li>\r\n</ul>"));
    // Every REPEAT tag repeats the same reviews again.
    templates[QStringLiteral(u"全体")] = QStringLiteral("<#Repeat>|<#REPEAT>");
    // Repeat and REPEAT both expand, since tag names match without regard to case, and the copies
    // are joined only by the literal text between the tags.
    EXPECT_EQ(Page(templates, 3, 2, 0), QStringLiteral("<li>r1</li><li>r2</li>|<li>r1</li><li>r2</li>"));
}

TEST(HtmlMaker, PageLinkNumber)
{
    TTemplates templates = Whole(QStringLiteral("<#PAGELINKNUMBER>"));
    // Each neighbouring page number renders with the first template and the current page with the
    // second, and the items are joined by the separator. The two hidden-page templates frame the
    // list when numbers lie beyond the window.
    templates[QStringLiteral(u"ナビゲート 前後のページの表示")] =
        QStringLiteral("<a href=\"<#PageLinkNumberUrl>\"><#PageLinkNumberIndex></a>\r\n");
    templates[QStringLiteral(u"ナビゲート 現在のページの表示")] = QStringLiteral("[<#PageLinkNumberIndex>]");
    templates[QStringLiteral(u"ナビゲート 区切り文字")] = QStringLiteral(" | ");
    templates[QStringLiteral(u"ナビゲート 前のページがあるときの表示")] = QStringLiteral("...<#PAGELINKNUMBERURL> ");
    templates[QStringLiteral(u"ナビゲート 次のページがあるときの表示")] = QStringLiteral(" ...");
    struct Case
    {
        int reviews;
        unsigned int page;
        const char *expected;
    };
    // Page 4 (zero-based) of 150 reviews is page 5 of 10, so 3,4 and 6,7 show, with markers on
    // both sides; inside the marker before the list, the number URL gives review0.html. The
    // trailing CRLF of the neighbour template is dropped, so items are joined only by the
    // separator.
    const Case cases[] = {
        {10, 0, ""}, // a single page shows no number list
        {150, 4,
         "...review0.html <a href=\"review3.html\">3</a> | <a href=\"review4.html\">4</a> | [5] | "
         "<a href=\"review6.html\">6</a> | <a href=\"review7.html\">7</a> ..."},
        {75, 0,
         "[1] | <a href=\"review2.html\">2</a> | <a href=\"review3.html\">3</a> | <a href=\"review4.html\">4</a> | "
         "<a href=\"review5.html\">5</a>"},
        {31, 2, "<a href=\"review1.html\">1</a> | <a href=\"review2.html\">2</a> | [3]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Page(templates, c.reviews, 15, c.page), QString::fromUtf8(c.expected));
    }
}

TEST(HtmlMaker, PageNumberTemplatesRejectUnknownTags)
{
    TTemplates templates = Whole(QStringLiteral("<#PAGELINKNUMBER>"));
    // An unknown tag in the page template renders as nothing, but an unknown tag in a navigation
    // template throws an error that names it.
    templates[QStringLiteral(u"ナビゲート 区切り文字")] = QStringLiteral("<#LINK href=x>");
    try {
        Page(templates, 31, 15, 0);
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unknown Tag LINK"));
    }
}

TEST(HtmlMaker, SelfIncludingTemplateFailsInsteadOfOverflowing)
{
    TTemplates templates = Whole(QStringLiteral("<#PAGELINKPREV>"));
    // The previous-link template expands PAGELINKPREV again. Page 1 is used because only a page
    // that has a predecessor renders that link, so the loop is reached and must end with the
    // too-deep error instead of exhausting the stack.
    templates[QStringLiteral(u"ナビゲート 前へのリンク")] = QStringLiteral("<#PageLinkPrev>");
    try {
        Page(templates, 31, 15, 1);
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), TemplateTooDeepMessage());
    }

    // The same depth limit holds through the review templates: for a default review REVIEWERBUY
    // pulls in the 購入なし template, which asks for REVIEWERBUY again.
    templates = Whole(QStringLiteral("<#REPEAT>"));
    templates[QStringLiteral(u"繰り返し")] = QStringLiteral("<#REVIEWERBUY>");
    templates[QStringLiteral(u"購入なし")] = QStringLiteral("x<#REVIEWERBUY>");
    EXPECT_THROW(Page(templates, 1, 15, 0), Exception);
}

TEST(HtmlMaker, StarText)
{
    struct Case
    {
        const char *score;
        int on, off;
    };
    // The number of on stars is the integer part of the score, and off stars fill up to five. 3.5
    // gives 3 on and 2 off, 9 gives 9 on and none off, and an empty score or "-" gives 5 off.
    const Case cases[] = {{"4.00", 4, 1}, {"5.00", 5, 0}, {"", 0, 5}, {"-", 0, 5}, {"9", 9, 0}, {"3.5", 3, 2}};
    for (const Case &c : cases)
        EXPECT_EQ(GetStarText(QString::fromUtf8(c.score), QStringLiteral("*\r\n"), QStringLiteral("o")),
                  QStringLiteral("*\r\n").repeated(c.on) + QStringLiteral("o").repeated(c.off))
            << c.score;
}

TEST(HtmlMaker, ContainerWritesOnePageFilePerPage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TTemplates templates = Whole(QStringLiteral("<#PAGELINKPREV><#REPEAT><#PAGELINKNEXT>"));
    templates[QStringLiteral(u"繰り返し")] = QStringLiteral("<#REVIEWERNAME>;");
    templates[QStringLiteral(u"ナビゲート 前へのリンク")] = QStringLiteral("<#PAGELINKPREVURL>|");
    templates[QStringLiteral(u"ナビゲート 次へのリンク")] = QStringLiteral("|<#PAGELINKNEXTURL>");

    // An earlier, longer output stays as it was.
    QFile old(dir.filePath(QStringLiteral("review4.html")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();

    // 31 reviews at 15 per page make three pages, review1.html to review3.html; SaveToHtml numbers
    // files from 1 although the maker counts pages from 0.
    const TShopReviewContainer container(ShopReviews(31));
    // The list is replaced, not appended to, so the stale entry is gone afterwards.
    QStringList paths{QStringLiteral("stale")};
    container.SaveToHtml(dir.path(), templates, paths, 15); // no trailing delimiter
    ASSERT_EQ(paths.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(paths[i], dir.path() + QStringLiteral("/review%1.html").arg(i + 1));
    // The first page has no previous page, so it starts with the reviews and ends with the next
    // link; the third page has only the previous link.
    EXPECT_EQ(TestSupport::ReadFileBytes(paths[0]),
              QByteArray("r1;r2;r3;r4;r5;r6;r7;r8;r9;r10;r11;r12;r13;r14;r15;|review2.html"));
    EXPECT_EQ(TestSupport::ReadFileBytes(paths[2]), QByteArray("review2.html|r31;"));
    // A page beyond the new page count is left as it was, not removed.
    EXPECT_EQ(TestSupport::ReadFileBytes(dir.filePath(QStringLiteral("review4.html"))), QByteArray("old"));

    const TShopReviewContainer empty;
    // A folder given with a trailing slash is accepted too; with no reviews no page is written and
    // the list ends up empty.
    empty.SaveToHtml(dir.path() + u'/', templates, paths, 15);
    EXPECT_TRUE(paths.isEmpty());
}

TEST(HtmlMaker, PageSizeBelowOneUsesTheDefault)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TShopReviewContainer container(ShopReviews(16));
    QStringList paths;
    // Both sizes fall back to the default, which splits 16 reviews into two pages; the navigation
    // table above instead counts a size of 0 as 1.
    for (int size : {0, -3}) {
        container.SaveToHtml(dir.path(), Whole(QStringLiteral("x")), paths, size);
        EXPECT_EQ(paths.size(), 2) << size;
    }
}

TEST(HtmlMaker, MissingFolderFailsTheFirstWrite)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TShopReviewContainer container(ShopReviews(1));
    QStringList paths;
    // The folder does not exist, so the first write throws and the path list stays empty.
    EXPECT_THROW(container.SaveToHtml(dir.filePath(QStringLiteral("missing")), Whole(QStringLiteral("x")), paths, 15),
                 Exception);
    EXPECT_TRUE(paths.isEmpty());
}

TEST(HtmlMaker, AFailedPageReplacesNoPage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char *name : {"review1.html", "review2.html"}) {
        QFile page(dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("earlier");
    }
    // Only pages after the first render the link, whose parameter is malformed.
    TTemplates templates = Whole(QStringLiteral("<#PAGELINKPREV>x"));
    // The %zz parameter cannot be converted, so rendering page 2 throws EConvertError. Page 1
    // renders without error, yet review1.html keeps its earlier bytes and no temporary file
    // remains: a failure on a later page replaces none of the pages.
    templates[QStringLiteral(u"ナビゲート 前へのリンク")] = QStringLiteral("<#PAGELINKPREVURL v=%zz>");
    const TShopReviewContainer container(ShopReviews(31));
    QStringList paths{QStringLiteral("stale")};
    EXPECT_THROW(container.SaveToHtml(dir.path(), templates, paths, 15), EConvertError);
    EXPECT_TRUE(paths.isEmpty());
    // Hidden is included so that a leftover temporary file whose name starts with a dot would show
    // up in the list.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("review1.html"), QStringLiteral("review2.html")}));
    EXPECT_EQ(TestSupport::ReadFileBytes(dir.filePath(QStringLiteral("review1.html"))), QByteArray("earlier"));
}

TEST(HtmlMaker, NulInAReviewDoesNotCutThePage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<TShopReview> reviews(1);
    // A NUL inside the comment must reach the file together with the text after it.
    reviews[0].Comment = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    TTemplates templates = Whole(QStringLiteral("<#REPEAT>end"));
    templates[QStringLiteral(u"繰り返し")] = QStringLiteral("<#COMMENT>");
    const TShopReviewContainer container(reviews);
    QStringList paths;
    container.SaveToHtml(dir.path(), templates, paths, 15);
    ASSERT_EQ(paths.size(), 1);
    // The explicit length of 6 keeps the NUL in the expected bytes; without it the QByteArray
    // would end at "a".
    EXPECT_EQ(TestSupport::ReadFileBytes(paths[0]), QByteArray("a\0bend", 6));
}

} // namespace
