#pragma once

#include "ui/IPrompt.h"

#include <cstdio>

// The prompt of a run without a user: messages go to a stream (stderr by
// default), questions are answered Cancel, dialogs are cancelled, nothing is
// ever modal.
class THeadlessPrompt final : public IPrompt
{
public:
    explicit THeadlessPrompt(std::FILE *out = stderr) : FOut(out) {}

    void ShowWarning(QWidget *parent, const QString &message) override;
    void ShowInfo(QWidget *parent, const QString &message) override;
    void ShowError(QWidget *parent, const QString &message) override;
    TAnswer Ask(QWidget *parent, const QString &message) override;
    QString SaveFileName(QWidget *parent, const TFileDialogSpec &spec) override;
    QString OpenFileName(QWidget *parent, const TFileDialogSpec &spec) override;
    QString FolderName(QWidget *parent, const QString &title) override;
    bool InputText(QWidget *parent, const QString &caption, const QString &prompt, QString &value) override;
    bool OpenUrl(const QUrl &url) override;

private:
    void Write(const char *kind, const QString &message);

    std::FILE *FOut;
};
