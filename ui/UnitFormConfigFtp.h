#pragma once

#include "ui/IPrompt.h"

#include <QDialog>

class QPushButton;
class QStatusBar;
class TFrameConfigFtp;
class TProject;

// The modal dialog for a project's FTP settings. It works on the frame's
// controls and writes them into the project only on OK.
class TFormConfigFtp final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormConfigFtp)

public:
    // The prompt must outlive the dialog.
    explicit TFormConfigFtp(IPrompt &prompt, QWidget *parent = nullptr);

    // Not owned; shows its FTP settings. Called once, before showing.
    void SetProject(TProject *Project);

    TFrameConfigFtp *Frame = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QWidget *Panel1 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BtnOk = nullptr;
    QPushButton *BitBtn3 = nullptr;

public slots:
    void BtnOkClick();

protected:
    bool event(QEvent *event) override;

private:
    IPrompt &FPrompt;
    TProject *Project = nullptr;
};
