#pragma once

// Texts for the conversion tests: built from UTF-16 units, and shown unit by
// unit so that a failure names the exact code points.

#include <QString>

#include <initializer_list>
#include <string>

namespace CodePagesTestText {

inline QString Units(std::initializer_list<char16_t> units)
{
    QString s;
    for (char16_t u : units)
        s.append(QChar(u));
    return s;
}

inline std::string Show(const QString &s)
{
    QString out;
    for (QChar c : s)
        out += QString::asprintf("U+%04X ", c.unicode());
    return out.trimmed().toStdString();
}

} // namespace CodePagesTestText
