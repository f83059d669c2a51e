#pragma once

#include "ui/IPrompt.h"
#include "utility/errors/ErrorText.h"

#include <QString>

class QWidget;

// Runs a command's work and shows any error it raises through warn, in the
// words of ErrorText, instead of letting it escape into Qt's event loop (a
// slot must never throw). True when the work ran without an error.
template <class F, class W> bool Guarded(F &&work, W &&warn)
{
    try {
        work();
        return true;
    } catch (...) {
        warn(ErrorText());
    }
    return false;
}

// The warning of a dialog's commands: a box over the dialog.
inline auto WarningBox(IPrompt &prompt, QWidget *owner)
{
    return [&prompt, owner](const QString &message) { prompt.ShowWarning(owner, message); };
}
