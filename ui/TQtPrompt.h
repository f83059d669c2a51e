#pragma once

#include "ui/IPrompt.h"

#include <QStringList>

class QCoreApplication;

// The prompt of an interactive session: Qt's own dialogs. Outside text is
// always shown as plain text, never interpreted as markup.
class TQtPrompt final : public IPrompt
{
public:
    // Loads Qt's Japanese translations so that standard buttons read
    // "はい", "いいえ", "キャンセル". Returns false when none was found.
    static bool InstallTranslations(QCoreApplication &app);

    // "Desc|pattern|Desc|pattern" to Qt's "Desc (patterns);;..." form; a
    // description ending in its own "(patterns)" has them replaced, so each
    // entry shows its patterns once. Patterns match either letter case, as on
    // the system the filters come from.
    static QString ToQtFilter(const QString &filter);

    void ShowWarning(QWidget *parent, const QString &message) override;
    void ShowInfo(QWidget *parent, const QString &message) override;
    void ShowError(QWidget *parent, const QString &message) override;
    TAnswer Ask(QWidget *parent, const QString &message) override;
    QString SaveFileName(QWidget *parent, const TFileDialogSpec &spec) override;
    QString OpenFileName(QWidget *parent, const TFileDialogSpec &spec) override;
    QString FolderName(QWidget *parent, const QString &title) override;
    bool InputText(QWidget *parent, const QString &caption, const QString &prompt, QString &value) override;
    bool OpenUrl(const QUrl &url) override;
};
