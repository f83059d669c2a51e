// links: velliqua_engine
// Arbitrary templates through the tag renderer and through a whole page
// maker, whose templates may include one another.
#include "engine/TShopReviewHtmlMaker.h"
#include "platform/Exceptions.h"
#include "platform/TTagRenderer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const char16_t *const Keys[] = {u"全体",
                                u"繰り返し",
                                u"ナビゲート 前へのリンク",
                                u"ナビゲート 次へのリンク",
                                u"ナビゲート 前後のページの表示",
                                u"ナビゲート 区切り文字",
                                u"ナビゲート 現在のページの表示",
                                u"購入者情報あり",
                                u"購入あり",
                                u"レビュー星あり"};

void RenderAlone(const QString &text)
{
    try {
        const QString out =
            TTagRenderer::Render(text, [](TTagRenderer::TTag, const QString &name, const QStringList &params,
                                          QString &replace) { replace = u'<' + name + params.join(u'|'); });
        // A "<" takes the blanks after it, line breaks included; without one
        // every line ends with CR LF.
        if (!text.contains(u'<') && !out.isEmpty() && !out.endsWith(QStringLiteral("\r\n")))
            std::abort();
    } catch (const EConvertError &) {
    }
}

void RenderPages(const QString &text)
{
    std::map<QString, QString> templates;
    const QStringList parts = text.split(QChar(1));
    for (qsizetype i = 0; i < parts.size() && i < qsizetype(std::size(Keys)); ++i)
        templates[QString::fromUtf16(Keys[i])] = parts[i];
    std::vector<TShopReview> reviews(40);
    for (std::size_t i = 0; i < reviews.size(); ++i) {
        reviews[i].ReviewerNumber = QString::number(i);
        reviews[i].ReviewerBuy = i % 2 == 0;
        reviews[i].Assessment = QString::number(i % 7);
    }
    TShopReviewHtmlMaker maker(templates, reviews, 3, QStringLiteral("review%d.html"));
    for (unsigned int page = 0; page < maker.GetNavigation().PageCount; page += 5) {
        try {
            maker.MakePage(page);
        } catch (const Exception &) {
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 4096)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    RenderAlone(text);
    // Templates may legitimately multiply one another (a key used n times
    // in a key used m times): keep the page input small so a run stays short.
    if (size <= 256)
        RenderPages(text);
    return 0;
}
