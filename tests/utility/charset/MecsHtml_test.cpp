// Escaping text for HTML and reading character references back.

#include "utility/charset/MECSUtils.h"

#include "utility/charset/CodePagesTestText.h"

#include <gtest/gtest.h>

using CodePagesTestText::Show;
using CodePagesTestText::Units;

// Each case is encoded with MecsHTMLEncode. Only <, >, & and " become named references, and the
// apostrophe is kept. A surrogate pair becomes one hexadecimal reference to its code point: D842
// DF9F gives "&#x20B9F;". U+0000 and an unpaired surrogate are dropped rather than escaped. An
// existing "&amp;" is escaped again, so encoding twice does not give the same text as encoding
// once.
TEST(MecsHtml, EncodeEscapesTheReservedCharactersAndAstralOnes)
{
    struct Case
    {
        QString text;
        QString expected;
    };
    const Case cases[] = {
        {QString(), QString()},
        {QStringLiteral("a<b & \"c\""), QStringLiteral("a&lt;b &amp; &quot;c&quot;")},
        {QStringLiteral("x>y"), QStringLiteral("x&gt;y")},
        {QStringLiteral("it's"), QStringLiteral("it's")},
        {Units({0xD842, 0xDF9F}), QStringLiteral("&#x20B9F;")},
        {Units({0xDBFF, 0xDFFF}), QStringLiteral("&#x10FFFF;")},
        {QStringLiteral(u"あ&amp;"), QStringLiteral(u"あ&amp;amp;")},
        {Units({'a', 0, 'b'}), QStringLiteral("ab")},      // U+0000 vanishes
        {Units({'a', 0xDC00, 'b'}), QStringLiteral("ab")}, // so does an unpaired surrogate
    };
    // The cases array is built before the loop, so Show(c.text) is the only way a failure message
    // names its row.
    for (const Case &c : cases)
        EXPECT_EQ(MecsHTMLEncode(c.text), c.expected) << Show(c.text);
}

// Names are matched without regard to case, but only lt, gt, amp and quot are decoded; nbsp and
// apos pass through. A number may start with "$", "0x", "x" or "X" for hexadecimal: "&#$44;" is
// 0x44, 'D'. A leading space or "+" is accepted, but a trailing space is not. A missing ";" is
// tolerated only where the text, or a U+0000, ends the reference. Numbers past 32 bits stay
// literal. In the 80'000-fold run, only the final "&#" that reaches "65;" decodes.
TEST(MecsHtml, DecodeReadsNamedAndNumericReferences)
{
    struct Case
    {
        QString text;
        QString expected;
    };
    const Case cases[] = {
        {QString(), QString()},
        {QStringLiteral("&lt;p&gt;"), QStringLiteral("<p>")},
        {QStringLiteral("&AMP;&Quot;&amp"), QStringLiteral("&\"&amp")},
        {QStringLiteral("&#65;&#x42;&#X43;&#$44;&#0x45;"), QStringLiteral("ABCDE")},
        {QStringLiteral("&# 70;&#+71;"), QStringLiteral("FG")},
        {QStringLiteral("a&#65"), QStringLiteral("aA")},
        {QStringLiteral("&#x20B9F;!"), Units({0xD842, 0xDF9F, '!'})},
        {QStringLiteral("&#x10FFFF;&#xE000;"), Units({0xDBFF, 0xDFFF, 0xE000})}, // the last one, past the surrogates
        {QStringLiteral("a&#0;b"), QStringLiteral("ab")},
        {QStringLiteral("&nbsp;&apos;"), QStringLiteral("&nbsp;&apos;")},
        {QStringLiteral("&#zz;"), QStringLiteral("&#zz;")},
        {QStringLiteral("&#;"), QStringLiteral("&#;")},
        {QStringLiteral("&#65 ;"), QStringLiteral("&#65 ;")}, // trailing space: no number
        {QStringLiteral("& &&lt;"), QStringLiteral("& &<")},
        {QStringLiteral("&#99999999999;"), QStringLiteral("&#99999999999;")}, // beyond 32 bits
        {Units({'a', 0, '&', 'l', 't', ';'}), QStringLiteral("a")},
        {Units({'&', '#', '6', '5', 0, ';'}), QStringLiteral("A")}, // the reference ends with the text
        // References sharing the ";" that ends the last of them.
        {QStringLiteral("&#&#65;"), QStringLiteral("&#A")},
        {QStringLiteral("&#65&#66;"), QStringLiteral("&#65B")},
        {QStringLiteral("&#65;&#66"), QStringLiteral("AB")},
        {QStringLiteral("&#x4&#;&#67;"), QStringLiteral("&#x4&#;C")},
        {QStringLiteral("&#").repeated(80'000), QStringLiteral("&#").repeated(80'000)},
        {QStringLiteral("&#").repeated(80'000) + QStringLiteral("65;"), QStringLiteral("&#").repeated(79'999) + u'A'},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MecsHTMLDecode(c.text), c.expected) << Show(c.text);
}

// Each number that is no Unicode scalar value decodes to U+FFFD rather than staying literal. That
// covers a negative value, a value above 10FFFF, a surrogate, and FFFFFFFF, which still fits 32
// bits. The 11-digit value in the previous test does not fit 32 bits and stays as text.
TEST(MecsHtml, DecodeGivesTheReplacementCharacterForNoScalarValue)
{
    const QString replacement(QChar(0xFFFD));
    const QString cases[] = {
        QStringLiteral("&#-1;"),    QStringLiteral("&#x110000;"),   QStringLiteral("&#xD800;"),
        QStringLiteral("&#xDFFF;"), QStringLiteral("&#xFFFFFFFF;"),
    };
    for (const QString &c : cases)
        EXPECT_EQ(MecsHTMLDecode(c), replacement) << Show(c);
}

// For texts with no U+0000 and no unpaired surrogate, decoding the encoded form gives the text
// back. That includes text that already holds references, or "&lt" without its semicolon.
TEST(MecsHtml, DecodeUndoesEncode)
{
    const QString texts[] = {
        QStringLiteral("<a href=\"x?a=1&b=2\">it's</a>"),
        QStringLiteral("&amp;&#65;&lt"),
        Units({0xD842, 0xDF9F, '&', 0x3042, '"'}),
        QStringLiteral(u"レビュー ★5 <良い>"),
    };
    for (const QString &t : texts)
        EXPECT_EQ(MecsHTMLDecode(MecsHTMLEncode(t)), t) << Show(t);
}
