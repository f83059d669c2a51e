#pragma once

#include <QString>

class QUrl;
class QWidget;

// What a file dialog is asked for. The filter is written as pairs of
// description and pattern separated by "|", e.g. "CSV (*.CSV)|*.CSV|All|*.*".
struct TFileDialogSpec
{
    QString Title;
    QString Filter;
    QString DefaultExt; // with its dot, e.g. ".CSV"; appended when a name has none
    QString FileName;   // preset name or path
    bool OverwritePrompt = false;
    bool FileMustExist = false;
};

// Every message box, question, file or folder dialog and web-page opening of
// the user interface goes through this interface, so that an unattended run
// never blocks on a modal box and tests can answer each box themselves.
class IPrompt
{
public:
    enum class TAnswer
    {
        Yes,
        No,
        Cancel
    };

    virtual ~IPrompt() = default;

    virtual void ShowWarning(QWidget *parent, const QString &message) = 0;
    virtual void ShowInfo(QWidget *parent, const QString &message) = 0;
    virtual void ShowError(QWidget *parent, const QString &message) = 0;
    // A Yes/No/Cancel question.
    virtual TAnswer Ask(QWidget *parent, const QString &message) = 0;
    // The chosen path, empty when cancelled.
    virtual QString SaveFileName(QWidget *parent, const TFileDialogSpec &spec) = 0;
    virtual QString OpenFileName(QWidget *parent, const TFileDialogSpec &spec) = 0;
    virtual QString FolderName(QWidget *parent, const QString &title) = 0;
    // A one-line text input box; false when cancelled (value is then left as
    // it was).
    virtual bool InputText(QWidget *parent, const QString &caption, const QString &prompt, QString &value) = 0;
    // Opens an http or https address in the default browser; false otherwise.
    virtual bool OpenUrl(const QUrl &url) = 0;
};
