#pragma once

#include <QString>
#include <QStringList>

// The comma-text rule of string lists: CSV rows, stored address lists and
// template sections are all written and read by it.
namespace CommaText {

// Joins the items; an item with a double quote, a comma or a character 0..32
// is quoted with its double quotes doubled. One empty item gives "\"\"".
QString Write(const QStringList &items);

// Reads comma text back into items; what Write produced reads back unchanged.
// A NUL outside quotes ends the text.
QStringList Read(const QString &text);

} // namespace CommaText
