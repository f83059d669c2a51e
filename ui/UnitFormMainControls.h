#pragma once

// Control helpers that the main window's files share.

#include <QComboBox>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QStringList>

namespace FormMainControls {

// The memo's lines as the user sees them; an empty memo has none.
inline QStringList MemoLines(const QPlainTextEdit *memo)
{
    const QString text = memo->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// Sets a combo's index without its change signal: the caller applies the
// change itself, once, in the order the settings depend on.
inline void SetIndexQuietly(QComboBox *combo, int index)
{
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(index);
}

} // namespace FormMainControls
