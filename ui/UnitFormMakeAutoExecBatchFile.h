#pragma once

#include "ui/IPrompt.h"

#include <QDialog>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;

// Writes a script that runs a project unattended with the chosen tasks. The
// dialog stays open after each script so that several can be made.
class TFormMakeAutoExecBatchFile final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormMakeAutoExecBatchFile)

public:
    TFormMakeAutoExecBatchFile(QWidget *owner, IPrompt &prompt);

    void SetProjectFile(const QString &fileName);

    QLabel *Label1 = nullptr;
    QLineEdit *EditProjectFile = nullptr;
    QCheckBox *CheckBoxCsv = nullptr;
    QLineEdit *EditCsvFileName = nullptr;
    QCheckBox *CheckBoxHtml = nullptr;
    QLineEdit *EditHtmlFileName = nullptr;
    QCheckBox *CheckBoxFtp = nullptr;
    QLabel *LabelFtpNote = nullptr; // what the upload does to the server's files, always in sight
    QPushButton *BitBtn3 = nullptr; // help
    QPushButton *BitBtn1 = nullptr; // make the script
    QPushButton *BitBtn2 = nullptr; // close
    QStatusBar *StatusBar1 = nullptr;
    QLabel *LabelHint = nullptr; // the status bar's text, wrapped instead of cut
    QAction *ActionMakeBatchFile = nullptr;

    const TFileDialogSpec OpenDialogProject;
    const TFileDialogSpec SaveDialogCsv;
    const TFileDialogSpec SaveDialogBatchFile;
    static constexpr int HelpContext = 6;

public slots:
    void EditProjectFileRightButtonClick();
    void EditCsvFileNameRightButtonClick();
    void EditHtmlFileNameRightButtonClick();
    void ActionMakeBatchFileExecute();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *NewEdit(const char *name, const QString &placeholder, const QString &hint, const QString &buttonHint,
                       void (TFormMakeAutoExecBatchFile::*onBrowse)());
    QCheckBox *NewCheckBox(const char *name, const QString &caption, const QString &hint);
    QLabel *NewNote(const char *name, const QString &text, const QCheckBox *box);
    void CreateStatusBar();
    QStringList Hints() const;
    void ReserveLines();
    bool CheckInput();

    IPrompt &FPrompt;
};
