#pragma once

// Small text conversions shared by the page parsers.

#include "platform/Exceptions.h"

#include <QString>

#include <climits>

namespace ReviewPageText {

// Removes the characters 0..32 at both ends (not the wider Unicode spaces).
inline QString Trim(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.sliced(begin, end - begin);
}

// An entry text as the page writes it: the page's own line breaks are only
// layout, each "<br />" is a line break of the text.
inline QString EntryText(QString text)
{
    text.remove(u'\r');
    text.remove(u'\n');
    text.replace(QStringLiteral("<br />"), QStringLiteral("\n"));
    return text;
}

// Reads an optionally signed run of ASCII digits; false for anything else,
// including values beyond int.
inline bool TryStrToInt(const QString &text, int &value)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+'))
        negative = text.at(i++) == u'-';
    if (i == text.size())
        return false;
    long long result = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return false;
        result = result * 10 + (c - u'0');
        if (result > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    if (negative)
        result = -result;
    if (result > INT_MAX || result < INT_MIN)
        return false;
    value = static_cast<int>(result);
    return true;
}

inline int StrToIntDef(const QString &text, int fallback)
{
    int value = 0;
    return TryStrToInt(text, value) ? value : fallback;
}

inline int StrToInt(const QString &text)
{
    int value = 0;
    if (!TryStrToInt(text, value))
        throw EConvertError(QStringLiteral(u"'%1' は有効な整数値ではありません").arg(text));
    return value;
}

// A count as the pages write it ("1,234"): commas dropped, 0 when unreadable.
inline int CountOf(QString text)
{
    return StrToIntDef(text.remove(u','), 0);
}

} // namespace ReviewPageText
