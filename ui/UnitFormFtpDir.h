#pragma once

#include "ui/IPrompt.h"
#include "ui/TFtpDirWorker.h"
#include "ui/TFtpItem.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QStatusBar;
class QToolButton;
class QTreeWidget;

namespace Ftp {
class TFtpConfig;
}

// The one window that talks FTP. With no file queued it browses the server
// and can make the current folder the settings' HTML folder; with files
// queued it uploads them and closes itself.
//
// The window is a shell over its worker (TFtpDirWorker), which owns the
// connection and its thread and keeps the one state the controls follow;
// the window answers the user and shows what the worker reports. Closing
// asks the worker to end and closes the window once it has.
//
// Use: construct; SetConfig; optionally SetOnError; AddUploadFile for
// each file; optionally SetHtmlDirButtonVisible(false); exec(); read
// UploadSucceeded(). The connection starts once the window is shown.
class TFormFtpDir final : public QDialog, private IFtpDirView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormFtpDir)

public:
    using TUploadFile = TFtpUploadFile;

    // The prompt must outlive the window.
    explicit TFormFtpDir(IPrompt &prompt, QWidget *parent = nullptr);
    ~TFormFtpDir() override;

    // Not owned; must outlive the window. Host, user, password, port and
    // passive mode are used for the connection; the set-HTML-folder action
    // writes FDirHtml.
    void SetConfig(Ftp::TFtpConfig *config);
    void AddUploadFile(const QString &RemoteDir, const QString &LocalFile, const QString &RemoteName);
    void SetHtmlDirButtonVisible(bool Visible);
    // In an unattended run nobody can answer the overwrite question: a file
    // that would need it stops the upload, before anything is sent, with the
    // reason as error; the settings (or the command line) alone decide about
    // overwriting.
    void SetUnattended(bool Unattended) { FUpload.Unattended = Unattended; }
    // True only when the whole queue ran to its end: the window was accepted.
    bool UploadSucceeded() const { return result() == QDialog::Accepted; }

    // Receives every error text instead of the window's own warning box.
    void SetOnError(std::function<void(const QString &)> onError) { FOnError = std::move(onError); }

    // The worker's state, which the controls follow.
    TFtpDirState State() const { return FWorker->State(); }
    // A step runs on the connection (starting included).
    bool IsBusy() const { return State() == TFtpDirState::Starting || State() == TFtpDirState::Busy; }
    bool IsConnected() const { return State() == TFtpDirState::Idle || State() == TFtpDirState::Busy; }

    // Closes once the worker has ended.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    QWidget *PanelTop = nullptr;
    QToolButton *BtnMoveDirUp = nullptr;
    QComboBox *ComboBoxDir = nullptr;
    QTreeWidget *ListView1 = nullptr;
    QSplitter *Splitter1 = nullptr;
    QPlainTextEdit *MemoLog = nullptr;
    QWidget *PanelBottom = nullptr;
    QToolButton *BtnHtmlDir = nullptr;
    QPushButton *BitBtn3 = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QAction *ActionDirMoveUp = nullptr;
    QAction *ActionDirHtml = nullptr;

    void ListView1ColumnClick(int Column);
    void ListView1DblClick();
    void ComboBoxDirChange(int Index);
    void ActionDirMoveUpExecute();
    void ActionDirHtmlExecute();

    void CreateComponents();
    void UpdateActions();
    void ShowItems();
    void FitColumns();
    void StartWorker();
    void OfferHtmlDir(const TFtpStepEnd &end);

    void ShowWarning(const QString &Message);

    // What the worker reports, on the window's thread.
    void AddLog(const QString &Line) override;
    void ReportError(const QString &Message) override;
    void ShowListing(const QString &path, const std::vector<TFtpItem> &items) override;
    bool AskName(QString &name) override;
    IPrompt::TAnswer AskOverwrite(const QString &name, bool known) override;
    void StepEnded(const TFtpStepEnd &end) override;
    void StateChanged(TFtpDirState state) override;

    IPrompt &FPrompt;
    std::function<void(const QString &)> FOnError;
    std::vector<TFtpItem> FItems;
    int FSortColumn = 0;
    Ftp::TFtpConfig *FConfig = nullptr;
    TFtpUploadJob FUpload; // the queue, front first
    std::unique_ptr<TFtpDirWorker> FWorker;
};
