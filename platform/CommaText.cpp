#include "platform/CommaText.h"

namespace CommaText {

namespace {

bool IsBlankOrControl(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= 32;
}

// A NUL is quoted as well: an unquoted one would end the text for the reader
// and lose the rest of the list.
bool NeedsQuotes(const QString &item)
{
    for (QChar c : item) {
        const char16_t u = c.unicode();
        if (u <= 32 || u == u'"' || u == u',')
            return true;
    }
    return false;
}

QString Quoted(const QString &item)
{
    QString result;
    result.reserve(item.size() + 2);
    result += u'"';
    for (QChar c : item) {
        if (c == u'"')
            result += u'"';
        result += c;
    }
    result += u'"';
    return result;
}

// Reads a quoted item starting at the opening quote; an item without its
// closing quote runs to the end of the text.
QString ReadQuoted(const QString &text, qsizetype &pos)
{
    QString item;
    ++pos;
    while (pos < text.size()) {
        const QChar c = text[pos];
        if (c == u'"') {
            if (pos + 1 < text.size() && text[pos + 1] == u'"') {
                item += u'"';
                pos += 2;
                continue;
            }
            ++pos;
            return item;
        }
        item += c;
        ++pos;
    }
    return item;
}

QString ReadBare(const QString &text, qsizetype &pos)
{
    const qsizetype start = pos;
    while (pos < text.size() && text[pos].unicode() > 32 && text[pos] != u',')
        ++pos;
    return text.mid(start, pos - start);
}

void SkipBlanks(const QString &text, qsizetype &pos)
{
    while (pos < text.size() && IsBlankOrControl(text[pos]))
        ++pos;
}

} // namespace

QString Write(const QStringList &items)
{
    if (items.size() == 1 && items.front().isEmpty())
        return QStringLiteral("\"\"");
    QString result;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            result += u',';
        result += NeedsQuotes(items[i]) ? Quoted(items[i]) : items[i];
    }
    return result;
}

QStringList Read(const QString &text)
{
    QStringList items;
    qsizetype pos = 0;
    SkipBlanks(text, pos);
    // A NUL outside quotes ends the text, as it would a C string.
    while (pos < text.size() && text[pos].unicode() != 0) {
        items.append(text[pos] == u'"' ? ReadQuoted(text, pos) : ReadBare(text, pos));
        SkipBlanks(text, pos);
        if (pos < text.size() && text[pos] == u',') {
            if (pos + 1 == text.size() || text[pos + 1].unicode() == 0)
                items.append(QString());
            ++pos;
            SkipBlanks(text, pos);
        }
    }
    return items;
}

} // namespace CommaText
