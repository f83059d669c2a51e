#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Fills the tag markers of an HTML template. A tag is "<#NAME params>": the
// name is an identifier, the parameters are split at blanks (double quotes
// group), unquoted and URL-decoded. Each tag is replaced by what its handler
// returns, inserted as it stands and never scanned again.
//
// A "<" that does not start a complete tag ("<#" without a name, or a tag
// never closed by ">") is copied with the text after it, only the blanks
// right after the "<" being dropped, so nothing the author wrote is lost.
// Decoded parameter bytes that are not UTF-8 become U+FFFD.
class TTagRenderer final
{
public:
    TTagRenderer() = delete;

    enum TTag
    {
        tgCustom,
        tgLink,
        tgImage,
        tgTable,
        tgImageMap,
        tgObject,
        tgEmbed,
    };

    // Called once per tag with the tag kind, the name as written, the decoded
    // parameters and an empty replacement text to fill.
    using THtmlTagEvent =
        std::function<void(TTag tag, const QString &tagString, const QStringList &tagParams, QString &replaceText)>;

    // Renders a template. Every line of the result, the last one included,
    // ends with CR LF whatever line breaks the template had. Throws
    // EConvertError for a malformed "%" escape in a tag's parameters; what the
    // handler throws passes through.
    static QString Render(const QString &templateText, const THtmlTagEvent &onHtmlTag);

    // The value of the parameter "name=value" found by its name without regard
    // to case; "" when absent.
    static QString ParamValue(const QStringList &tagParams, const QString &name);

    // The steps of Render, open for tests and other callers.
    static QStringList SplitParams(const QString &paramText);
    static QString Unquote(const QString &param);
    static QString UrlDecode(const QString &param);
    static TTag TagKind(const QString &name);
};
