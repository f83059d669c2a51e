/*
 * Fills a template in one pass. Its line breaks are first made CR LF, then each "<" is tested for
 * the shape "<", blanks, "#", blanks, a name and a later ">". For a match, the parameter text is
 * split and each piece is unquoted and then URL-decoded. The name is mapped to a TTag, and the
 * handler's replacement is appended; anything else is copied. Scanning resumes after the tag's
 * ">", so replacements are never scanned again, and the helpers in the unnamed namespace keep no
 * state between calls.
 */
#include "platform/TTagRenderer.h"

#include "platform/Exceptions.h"

#include <QByteArray>

#include <algorithm>

namespace {

bool IsBlank(QChar c)
{
    // Every code unit up to 0x20 counts, so tab, CR, LF and the other control characters are
    // blanks too.
    return c.unicode() <= 0x20;
}

bool IsNameStart(QChar c)
{
    const char16_t u = c.unicode();
    // ASCII letters and "_" only, so "<#1a>" or a name in another script is not a tag.
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_';
}

bool IsNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return IsNameStart(c) || (u >= '0' && u <= '9');
}

int HexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    // -1 marks a non-hex character, which UrlDecode checks for on both digits of an escape.
    return -1;
}

// Every line followed by CR LF, whichever break the template used; a break
// at the very end adds no empty line.
QString NormalizeLineEnds(const QString &text)
{
    QString result;
    // The reserve leaves room for one added character per 16 and for the final break; a longer
    // result only reallocates.
    result.reserve(text.size() + text.size() / 16 + 2);
    const qsizetype n = text.size();
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        result.append(QStringView(text).mid(lineStart, i - lineStart));
        result.append(u"\r\n");
        // A CR directly followed by LF is one break, so "a\rb\r\nc\n" becomes "a\r\nb\r\nc\r\n"
        // and "\n\n" becomes two empty lines.
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        lineStart = i + 1;
    }
    // Only a last line without its own break is closed here; when the text ends in a break,
    // lineStart equals n and nothing is added, and an empty text stays empty.
    if (lineStart < n) {
        result.append(QStringView(text).mid(lineStart));
        result.append(u"\r\n");
    }
    return result;
}

qsizetype SkipBlanks(const QString &text, qsizetype i)
{
    while (i < text.size() && IsBlank(text.at(i)))
        ++i;
    return i;
}

} // namespace

QString TTagRenderer::Render(const QString &templateText, const THtmlTagEvent &onHtmlTag)
{
    // Normalizing before the scan means parameters spanning lines hold CR LF, which SplitParams
    // treats as separators.
    const QString text = NormalizeLineEnds(templateText);
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype lt = text.indexOf(u'<', i);
        if (lt < 0) {
            out.append(QStringView(text).mid(i));
            break;
        }
        out.append(QStringView(text).mid(i, lt - i));
        // Blanks may stand between "<" and "#" and between "#" and the name, so "< # LINK >" is a
        // tag named LINK.
        const qsizetype hash = SkipBlanks(text, lt + 1);
        qsizetype nameStart = hash;
        qsizetype nameEnd = hash;
        qsizetype gt = -1;
        if (hash < n && text.at(hash) == u'#') {
            nameStart = SkipBlanks(text, hash + 1);
            nameEnd = nameStart;
            if (nameStart < n && IsNameStart(text.at(nameStart))) {
                while (nameEnd < n && IsNameChar(text.at(nameEnd)))
                    ++nameEnd;
                // The first ">" after the name ends the tag, whatever stands between them.
                gt = text.indexOf(u'>', nameEnd);
            }
        }
        if (gt < 0) {
            // Not a tag (no "#", no name, or never closed): the text stays as
            // written, except for the blanks right after "<".
            out.append(u'<');
            // Resuming at the first non-blank after "<" copies "<#>" as written and still examines
            // any later "<".
            i = hash;
            continue;
        }
        // For "<#LINK url=a%20b>" the name is "LINK" and the text " url=a%20b" gives the one
        // parameter "url=a b"; "<#X>" gives no parameters.
        const QString name = text.mid(nameStart, nameEnd - nameStart);
        QStringList params;
        for (const QString &param : SplitParams(text.mid(nameEnd, gt - nameEnd)))
            params.append(UrlDecode(Unquote(param)));
        QString replacement;
        // Without a handler every tag is replaced by empty text.
        if (onHtmlTag)
            onHtmlTag(TagKind(name), name, params, replacement);
        out.append(replacement);
        i = gt + 1;
    }
    return out;
}

QString TTagRenderer::ParamValue(const QStringList &tagParams, const QString &name)
{
    for (const QString &param : tagParams) {
        // The first "=" splits, so "a=b=c" looked up as "a" gives "b=c". Pieces without "=" are
        // skipped, the first match wins, and an empty value reads the same as a missing one.
        const qsizetype eq = param.indexOf(u'=');
        if (eq < 0)
            continue;
        if (QStringView(param).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return param.mid(eq + 1);
    }
    return {};
}

QStringList TTagRenderer::SplitParams(const QString &paramText)
{
    qsizetype begin = 0;
    qsizetype end = paramText.size();
    // The ends are trimmed of every blank, yet inside only space, CR and LF separate, so a tab
    // within the text stays in its piece.
    while (begin < end && IsBlank(paramText.at(begin)))
        ++begin;
    while (end > begin && IsBlank(paramText.at(end - 1)))
        --end;

    QStringList params;
    QString current;
    bool inQuotes = false;
    for (qsizetype i = begin; i < end; ++i) {
        const QChar c = paramText.at(i);
        // Only double quotes group, and they stay in the piece for Unquote: ` a="x y" b ` gives
        // `a="x y"` and `b`. An unbalanced quote joins the rest into one piece, and runs of
        // separators give no empty pieces.
        if (c == u'"')
            inQuotes = !inQuotes;
        if (!inQuotes && (c == u' ' || c == u'\r' || c == u'\n')) {
            if (!current.isEmpty())
                params.append(current);
            current.clear();
            continue;
        }
        current.append(c);
    }
    if (!current.isEmpty())
        params.append(current);
    return params;
}

QString TTagRenderer::Unquote(const QString &param)
{
    // Scanned from the end: the first quote met opens a run that the next
    // occurrence of the same quote closes; the other quote inside a run stays.
    QString reversed;
    reversed.reserve(param.size());
    QChar open;
    for (qsizetype i = param.size() - 1; i >= 0; --i) {
        const QChar c = param.at(i);
        const bool isQuote = c == u'\'' || c == u'"';
        // For `"it's"` the last `"` opens a run, the `'` is kept because it differs, and the first
        // `"` closes, giving `it's`; a quote with no partner, as in `it's`, is dropped.
        if (isQuote && open.isNull()) {
            open = c;
            continue;
        }
        if (isQuote && c == open) {
            open = QChar();
            continue;
        }
        reversed.append(c);
    }
    std::reverse(reversed.begin(), reversed.end());
    return reversed;
}

QString TTagRenderer::UrlDecode(const QString &param)
{
    QByteArray bytes;
    bytes.reserve(param.size());
    const qsizetype n = param.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = param.at(i);
        if (c == u'+') {
            bytes.append(' ');
        } else if (c == u'%') {
            // "%%" is a literal percent, checked before the hex digits so it is never read as an
            // escape.
            if (i + 1 < n && param.at(i + 1) == u'%') {
                bytes.append('%');
                ++i;
                continue;
            }
            const int high = i + 1 < n ? HexValue(param.at(i + 1)) : -1;
            const int low = i + 2 < n ? HexValue(param.at(i + 2)) : -1;
            // The reported position is one-based and points at the "%": "a%4" fails at position 2
            // because no second digit follows.
            if (high < 0 || low < 0)
                throw EConvertError(
                    QStringLiteral("Invalid %-escape in tag parameter \"%1\" at position %2").arg(param).arg(i + 1));
            // Escaped bytes and the UTF-8 of unescaped characters collect in one buffer, so a
            // multi-byte sequence written as separate escapes becomes one character when the whole
            // is decoded at the end.
            bytes.append(char(high * 16 + low));
            i += 2;
        } else if (c.unicode() < 0x80) {
            // ASCII characters, NUL included, go in as single bytes.
            bytes.append(char(c.unicode()));
        } else {
            // A surrogate pair is one character.
            const qsizetype length = c.isHighSurrogate() && i + 1 < n && param.at(i + 1).isLowSurrogate() ? 2 : 1;
            bytes.append(QStringView(param).mid(i, length).toUtf8());
            i += length - 1;
        }
    }
    // Bytes that are not UTF-8 become U+FFFD, as everywhere text is decoded.
    return QString::fromUtf8(bytes);
}

TTagRenderer::TTag TTagRenderer::TagKind(const QString &name)
{
    static const struct
    {
        const char16_t *name;
        TTag tag;
    } kinds[] = {{u"LINK", tgLink},         {u"IMAGE", tgImage},   {u"TABLE", tgTable},
                 {u"IMAGEMAP", tgImageMap}, {u"OBJECT", tgObject}, {u"EMBED", tgEmbed}};
    // Names match whole and without regard to case, so "image" gives tgImage and "IMAGEMAP" gives
    // tgImageMap rather than tgImage; any other name is tgCustom.
    for (const auto &kind : kinds)
        if (name.compare(QStringView(kind.name), Qt::CaseInsensitive) == 0)
            return kind.tag;
    return tgCustom;
}
