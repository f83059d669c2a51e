#pragma once

// Helpers shared by the sources of unit EMail.

#include "utility/library/mail/EMail.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace EMail {

TMailMessageAddress ParseAddressText(const QString &Text);
QString FormatAddressText(const QString &Name, const QString &Address);
std::vector<TMailMessageAddress> ParseAddressListText(const QString &S);

// "name=value" lines: the name is the text before the first "=".
QString NameOfLine(const QString &Line);
// The value of the first line named Name (any case); "" when none.
QString ValueOfName(const QStringList &Lines, const QString &Name);
// Sets the first line named Name (any case) or appends one; an empty Value
// removes that line.
void SetValueOfName(QStringList &Lines, const QString &Name, const QString &Value);

} // namespace EMail
