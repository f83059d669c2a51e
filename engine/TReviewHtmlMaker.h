#pragma once

#include "engine/TReviewHtml.h"
#include "engine/TReviewHtmlMakerBase.h"
#include "platform/Exceptions.h"
#include "platform/TTagRenderer.h"
#include "utility/files/StringUtility.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <map>
#include <vector>

// The short run of page numbers around one page: at most five numbers, the
// current one included, with flags for pages hidden on either side.
class TReviewHtmlNavigation
{
public:
    bool HasHiddenBefore = false;
    bool HasHiddenAfter = false;
    std::vector<unsigned int> PagesBefore; // ascending, 1-based
    std::vector<unsigned int> PagesAfter;  // ascending, 1-based
    unsigned int CurrentPage = 0;          // 1-based
    unsigned int PageCount = 0;

    TReviewHtmlNavigation() = default;
    // A page size of 0 counts as 1, so that no page count divides by zero.
    TReviewHtmlNavigation(unsigned int reviewCount, unsigned int pageSize, unsigned int currentPage);
};

// The star row of a score: the first digit of the score in filled stars, the
// rest up to five in empty stars ("" or a non-digit counts as 0).
QString GetStarText(const QString &score, const QString &starOn, const QString &starOff);

// A whole number with its digits grouped in threes by commas.
QString FormatGroupedNumber(unsigned long long value);

// Thrown when templates include one another deeper than any sound template
// set would, which means a template includes itself.
QString TemplateTooDeepMessage();

// The key of the template that makes the whole page.
QString PageTemplateKey();

// Raises when the template set cannot make a page (its whole-page template is
// empty, as in a project file without template sections), so that no empty
// page is written over a live one.
void CheckPageTemplate(const std::map<QString, QString> &templates);

// The page maker of one review record type: page tags and page-number tags,
// which the kinds share; the kind's own maker adds the per-review tags.
template <class T> class TReviewHtmlMaker : public TReviewHtmlMakerBase
{
public:
    using TTag = TTagRenderer::TTag;
    using THtmlTagEvent = TTagRenderer::THtmlTagEvent;

    std::vector<T> Reviews;
    std::map<QString, QString> Templates;
    unsigned int CountPerPage;
    unsigned int PageIndex = 0;
    unsigned int ReviewIndex = 0;
    QString PageText;
    TReviewHtmlNavigation Navigation;

    // A page size of 0 is taken as 1.
    TReviewHtmlMaker(const std::map<QString, QString> &templates, const std::vector<T> &reviews,
                     unsigned int countPerPage, const QString &fileNamePattern)
        : TReviewHtmlMakerBase(fileNamePattern), Reviews(reviews), Templates(templates),
          CountPerPage(std::max(countPerPage, 1u))
    {}

    QString MakePage(unsigned int pageIndex) override
    {
        PageIndex = pageIndex;
        return RenderKey(PageTemplateKey(), BindHtmlTag());
    }

    TReviewHtmlNavigation GetNavigation() const override
    {
        return TReviewHtmlNavigation(ReviewCount(), CountPerPage, PageIndex + 1);
    }

    virtual unsigned int GetPageCount() const
    {
        const unsigned int n = ReviewCount();
        return n / CountPerPage + (n % CountPerPage != 0 ? 1 : 0);
    }
    virtual unsigned int GetFirstIndex() const { return CountPerPage * PageIndex; }
    virtual unsigned int GetEndIndex() const { return std::min(ReviewCount(), (PageIndex + 1) * CountPerPage); }

    // The page-tag handler; this level knows no tags.
    virtual void HtmlTag(TTag, const QString &, const QStringList &, QString &) {}

    // The page-number tags, which alone reject a tag they do not know.
    void PageLinkNumberHtmlTag(TTag, const QString &tagString, const QStringList &tagParams, QString &replaceText)
    {
        const QString name = tagString.toUpper();
        // Every item template sees the "page" parameter of its own tag ("" for
        // the separator and the hidden-page marks, which carry none).
        const auto item = [&](const char16_t *key) {
            PageText = TTagRenderer::ParamValue(tagParams, QStringLiteral("page"));
            replaceText = RenderKey(QString::fromUtf16(key), BindPageLinkNumberHtmlTag());
        };
        if (name == u"PAGELINKNUMBEROTHER")
            item(u"ナビゲート 前後のページの表示");
        else if (name == u"PAGELINKNUMBERSEP")
            item(u"ナビゲート 区切り文字");
        else if (name == u"PAGELINKNUMBERPREV")
            item(u"ナビゲート 前のページがあるときの表示");
        else if (name == u"PAGELINKNUMBERNEXT")
            item(u"ナビゲート 次のページがあるときの表示");
        else if (name == u"PAGELINKNUMBERCURRENT") {
            // A single page shows no number list at all.
            if (Navigation.PageCount != 1)
                item(u"ナビゲート 現在のページの表示");
        } else if (name == u"PAGELINKNUMBERINDEX")
            replaceText = PageText;
        else if (name == u"PAGELINKNUMBERURL") {
            bool ok = false;
            const int page = PageText.toInt(&ok);
            replaceText = FileNameOf(ok ? page : 0);
        } else
            throw Exception(QStringLiteral("Unknown Tag ") + tagString);
    }

protected:
    // Renders a template text with a handler. Templates that include one
    // another deeper than this can only be a template including itself.
    QString Render(const QString &text, const THtmlTagEvent &handler)
    {
        if (FDepth >= MaxDepth)
            throw Exception(TemplateTooDeepMessage());
        ++FDepth;
        struct TLeave
        {
            int &depth;
            ~TLeave() { --depth; }
        } leave{FDepth};
        return TUtility::DeleteLastReturn(TTagRenderer::Render(text, handler));
    }

    QString RenderKey(const QString &key, const THtmlTagEvent &handler)
    {
        return Render(TReviewHtml::GetValue(Templates, key), handler);
    }

    QString Value(const QString &key) const { return TReviewHtml::GetValue(Templates, key); }

    THtmlTagEvent BindHtmlTag()
    {
        return [this](TTag tag, const QString &s, const QStringList &p, QString &r) { HtmlTag(tag, s, p, r); };
    }
    THtmlTagEvent BindPageLinkNumberHtmlTag()
    {
        return [this](TTag tag, const QString &s, const QStringList &p, QString &r) {
            PageLinkNumberHtmlTag(tag, s, p, r);
        };
    }

    // The page tags, which the kinds share; REPEAT renders each review of the
    // page with the kind's per-review handler.
    void PageHtmlTag(const QString &tagString, QString &replaceText, const THtmlTagEvent &reviewHandler)
    {
        const QString name = tagString.toUpper();
        if (name == u"REPEAT") {
            const QString repeat = Value(QStringLiteral(u"繰り返し"));
            QString result;
            for (ReviewIndex = GetFirstIndex(); ReviewIndex < GetEndIndex(); ++ReviewIndex)
                result += Render(repeat, reviewHandler);
            replaceText = result;
        } else if (name == u"PAGELINKREVIEWFROM")
            replaceText = FormatGroupedNumber(GetFirstIndex() + 1ull);
        else if (name == u"PAGELINKREVIEWTO")
            replaceText = FormatGroupedNumber(GetEndIndex());
        else if (name == u"PAGELINKREVIEWALL")
            replaceText = FormatGroupedNumber(Reviews.size());
        else if (name == u"PAGELINKPREVURL")
            replaceText = FileNameOf(PageIndex);
        else if (name == u"PAGELINKNEXTURL")
            replaceText = FileNameOf(PageIndex + 2ll);
        else if (name == u"PAGELINKPREV") {
            if (PageIndex != 0)
                replaceText = RenderKey(QStringLiteral(u"ナビゲート 前へのリンク"), BindHtmlTag());
        } else if (name == u"PAGELINKNEXT") {
            if (GetPageCount() != PageIndex + 1)
                replaceText = RenderKey(QStringLiteral(u"ナビゲート 次へのリンク"), BindHtmlTag());
        } else if (name == u"PAGELINKNUMBER")
            replaceText = PageLinkNumber();
    }

    // The per-review tags that both review kinds have: the rating, the date,
    // the reviewer and the reviewed item's name and address. False when the
    // upper-cased name is none of them.
    bool SharedReviewTag(const QString &name, const THtmlTagEvent &reviewHandler, QString &replaceText)
    {
        const T &r = CurrentReview();
        if (name == u"CUSTOMER")
            replaceText = RenderChoice(r.ReviewerNumber.isEmpty() || r.ReviewerNumber == u"-1", u"購入者情報なし",
                                       u"購入者情報あり", reviewHandler);
        else if (name == u"REVIEWERGRADE")
            replaceText = RenderGrade(r.ReviewerGrade, reviewHandler);
        else if (name == u"REVIEWERBUY")
            replaceText = RenderChoice(r.ReviewerBuy, u"購入あり", u"購入なし", reviewHandler);
        else if (name == u"ASSESSMENT")
            replaceText = r.Assessment;
        else if (name == u"ASSESSMENTSTAR")
            replaceText = StarText(r.Assessment);
        else if (name == u"REVIEWDAY")
            replaceText = r.GetDateText(QStringLiteral(u"yyyy年mm月dd日"));
        else if (name == u"REVIEWERURL")
            replaceText = r.ReviewerUrl;
        else if (name == u"REVIEWERNAME")
            replaceText = r.ReviewerName;
        else if (name == u"REVIEWERNUMBER")
            replaceText = r.ReviewerNumber;
        else if (name == u"REVIEWERIMAGE")
            replaceText = r.ReviewerImage;
        else if (name == u"REVIEWERAVATAR")
            // A reviewer without a picture gets no image element at all.
            replaceText = RenderChoice(!r.ReviewerImage.isEmpty(), u"購入者画像あり", u"購入者画像なし", reviewHandler);
        else if (name == u"REVIEWERAGE")
            replaceText = r.ReviewerAge;
        else if (name == u"REVIEWERSEX")
            replaceText = r.GetSexText();
        else if (name == u"REVIEWITEMNAME")
            replaceText = r.ItemName;
        else if (name == u"REVIEWITEMURL")
            replaceText = r.ItemUrl;
        else
            return false;
        return true;
    }

    // Renders the key picked by a review's data with the per-review handler.
    QString RenderChoice(bool condition, const char16_t *keyIfTrue, const char16_t *keyIfFalse,
                         const THtmlTagEvent &reviewHandler)
    {
        return RenderKey(QString::fromUtf16(condition ? keyIfTrue : keyIfFalse), reviewHandler);
    }

    QString RenderGrade(const QString &grade, const THtmlTagEvent &reviewHandler)
    {
        const QString key = QStringLiteral(u"購入者番付(%1)").arg(grade.isEmpty() ? QStringLiteral(u"なし") : grade);
        return RenderKey(key, reviewHandler);
    }

    // A score the page did not give shows no stars: five empty ones would
    // read as a rating of 0.
    QString StarText(const QString &score) const
    {
        if (score.trimmed().isEmpty())
            return {};
        return GetStarText(score, Value(QStringLiteral(u"レビュー星あり")), Value(QStringLiteral(u"レビュー星なし")));
    }

    const T &CurrentReview() const { return Reviews.at(ReviewIndex); }

private:
    static constexpr int MaxDepth = 32;
    int FDepth = 0;

    unsigned int ReviewCount() const { return static_cast<unsigned int>(Reviews.size()); }

    QString PageLinkNumber()
    {
        Navigation = GetNavigation();
        QStringList items;
        const auto item = [](const char *tag, unsigned int page) {
            return QStringLiteral("<#%1 page='%2'>").arg(QLatin1String(tag)).arg(page);
        };
        for (unsigned int page : Navigation.PagesBefore)
            items.append(item("PageLinkNumberOther", page));
        items.append(item("PageLinkNumberCurrent", PageIndex + 1));
        for (unsigned int page : Navigation.PagesAfter)
            items.append(item("PageLinkNumberOther", page));
        QString text;
        if (Navigation.HasHiddenBefore)
            text += QStringLiteral("<#PageLinkNumberPrev>");
        text += items.join(QStringLiteral("<#PageLinkNumberSep>"));
        if (Navigation.HasHiddenAfter)
            text += QStringLiteral("<#PageLinkNumberNext>");
        return Render(text, BindPageLinkNumberHtmlTag());
    }
};
