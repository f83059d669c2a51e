/*
 * Checks TTagRenderer::Render and ParamValue. Render copies text with CRLF line ends and hands
 * each "<#Name params>" tag to a callback whose output replaces the tag; ParamValue looks up a
 * parameter in the parsed list. The cases cover quoting, percent and plus decoding, tag syntax,
 * tag kinds, raw insertion of replacements and exceptions from the callback.
 */
#include "platform/Exceptions.h"
#include "platform/TTagRenderer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

struct TSeen
{
    TTagRenderer::TTag tag;
    QString name;
    QStringList params;
};

// Renders and records every tag; each tag is replaced by "{NAME}".
QString RenderRecording(const QString &text, std::vector<TSeen> *seen = nullptr)
{
    return TTagRenderer::Render(
        text, [&](TTagRenderer::TTag tag, const QString &name, const QStringList &params, QString &replace) {
            // Each tag arrives with an empty replace string.
            EXPECT_TRUE(replace.isEmpty());
            if (seen)
                seen->push_back({tag, name, params});
            replace = u'{' + name + u'}';
        });
}

// Yields the parameters of the only tag in tagText; when none or several were seen it yields a
// marker list instead, so the comparison fails visibly.
QStringList ParamsOf(const QString &tagText)
{
    std::vector<TSeen> seen;
    RenderRecording(tagText, &seen);
    return seen.size() == 1 ? seen[0].params : QStringList{QStringLiteral("<no single tag>")};
}

TEST(TagRenderer, Parameters)
{
    struct Case
    {
        const char *tag;
        QStringList params;
    };
    // Quotes of either kind are stripped around a value. Values are percent-decoded as UTF-8, with
    // "+" as a blank and "%%" as "%". Blanks and line breaks separate parameters.
    const Case cases[] = {
        {"<#T page='7'>", {"page=7"}},
        {"<#T page=\"7\">", {"page=7"}},
        {"<#T page=7>", {"page=7"}},
        {"<#T a=\"it's\">", {"a=it's"}},
        {"<#T a='it\"s'>", {"a=it\"s"}},
        {"<#T a='say \"hi\"'>", {"a=say", "\"hi\""}}, // only double quotes group
        {"<#T a=\"x y\" b='z'>", {"a=x y", "b=z"}},
        {"<#T v=%41%62>", {"v=Ab"}},
        {"<#T v=100%%>", {"v=100%"}},
        {"<#T v=a+b>", {"v=a b"}},
        {"<#T v=%E3%81%82>", {u8"v=\u3042"}},
        {"<#T v=\u3042>", {u8"v=\u3042"}},
        {"<#T v=%FF>", {u8"v=\uFFFD"}}, // bytes that are not UTF-8
        {"<#T   a  b\r\nc   >", {"a", "b", "c"}},
        {"<#T>", {}},
        {"<#T a=\"x>y\">", {"a=x"}}, // ">" ends the tag even inside quotes
    };
    for (const Case &c : cases)
        EXPECT_EQ(ParamsOf(QString::fromUtf8(c.tag)), c.params) << c.tag;
}

TEST(TagRenderer, BadPercentEscapeFails)
{
    // A "%" needs two hex digits after it; fewer digits or non-hex ones raise EConvertError.
    for (const char *tag : {"<#T v=%4>", "<#T v=%>", "<#T v=%G1>", "<#T v=%1G>"})
        EXPECT_THROW(RenderRecording(QString::fromUtf8(tag)), EConvertError) << tag;
}

TEST(TagRenderer, ParamValueFindsNameWithoutRegardToCase)
{
    // The first parameter whose name matches without regard to case wins, and everything after its
    // first "=" is returned. A bare name and an absent one both give an empty string.
    const QStringList params{"x", "Page=3", "page=4", "a=b=c"};
    EXPECT_EQ(TTagRenderer::ParamValue(params, "PAGE"), "3");
    EXPECT_EQ(TTagRenderer::ParamValue(params, "a"), "b=c");
    EXPECT_EQ(TTagRenderer::ParamValue(params, "x"), "");
    EXPECT_EQ(TTagRenderer::ParamValue(params, "missing"), "");
}

TEST(TagRenderer, TagSyntaxAndLineEnds)
{
    struct Case
    {
        const char *text, *expected;
    };
    // Each output line ends in CRLF, and a final one is added unless the input is empty. A tag
    // name must start with a letter or underscore. Blanks may stand between "<", "#" and the name,
    // and a tag without ">" is copied as it stands.
    const Case cases[] = {
        {"", ""},
        {"abc", "abc\r\n"},
        {"a\nb\rc\r\nd\r\n", "a\r\nb\r\nc\r\nd\r\n"},
        {"a\n\n", "a\r\n\r\n"},
        {"x<#Name>y<#_a1 p>z", "x{Name}y{_a1}z\r\n"},
        {"< # Name >", "{Name}\r\n"},
        {"a < b", "a <b\r\n"}, // the blanks after "<" go
        {"<b>bold</b>", "<b>bold</b>\r\n"},
        {"<#>", "<#>\r\n"}, // no name: copied
        {"<#1x>", "<#1x>\r\n"},
        {"<#open", "<#open\r\n"}, // never closed: copied
        {"<#A><#B", "{A}<#B\r\n"},
        {"<#A\r\nb>", "{A}\r\n"}, // parameters may span lines
    };
    for (const Case &c : cases)
        EXPECT_EQ(RenderRecording(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

TEST(TagRenderer, ReplacementIsInsertedRawAndNotRescanned)
{
    const QString out = TTagRenderer::Render(
        QStringLiteral("[<#F>]"), [](auto, const QString &, const QStringList &, QString &replace) {
            replace = QStringLiteral("<#REPEAT> & <b>") + QChar(0) + QStringLiteral("!");
        });
    // The replacement's tag-like text, markup and NUL character reach the output unchanged.
    EXPECT_EQ(out, QStringLiteral("[<#REPEAT> & <b>") + QChar(0) + QStringLiteral("!]\r\n"));
}

TEST(TagRenderer, TagKindAndNameAsWritten)
{
    std::vector<TSeen> seen;
    RenderRecording(QStringLiteral("<#link><#Image><#TABLE><#imagemap><#Object><#embed><#Repeat>"), &seen);
    ASSERT_EQ(seen.size(), 7u);
    // Known names map to their kinds without regard to case; any other name becomes tgCustom and
    // is passed as written.
    const TTagRenderer::TTag kinds[] = {TTagRenderer::tgLink,     TTagRenderer::tgImage,  TTagRenderer::tgTable,
                                        TTagRenderer::tgImageMap, TTagRenderer::tgObject, TTagRenderer::tgEmbed,
                                        TTagRenderer::tgCustom};
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i].tag, kinds[i]) << i;
    EXPECT_EQ(seen[6].name, QStringLiteral("Repeat"));
}

TEST(TagRenderer, HandlerErrorsPassThrough)
{
    // An exception thrown by the callback leaves Render with its type unchanged.
    EXPECT_THROW(
        TTagRenderer::Render(QStringLiteral("<#X>"), [](auto, const QString &, const QStringList &,
                                                        QString &) { throw Exception(QStringLiteral("stop")); }),
        Exception);
}

} // namespace
