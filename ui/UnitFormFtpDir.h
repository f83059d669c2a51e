#pragma once

#include "ui/IPrompt.h"
#include "ui/TFtpItem.h"

#include <QDialog>

#include <functional>
#include <list>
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
// queued it uploads them one after another and closes itself.
//
// The connection (a session of the FTP unit) lives on a worker thread of
// the window; every step that
// touches the window runs on the user-interface thread while the worker
// waits, so the window never blocks. Only one request runs on the connection
// at a time: the navigation controls are disabled meanwhile.
//
// Use: construct; SetConfig; optionally replace OnError; AddUploadFile for
// each file; optionally SetHtmlDirButtonVisible(false); exec(); read
// UploadSucceeded(). The connection starts once the window is shown.
class TFormFtpDir final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormFtpDir)

public:
    struct TUploadFile
    {
        QString RemoteDir;  // folder to change into
        QString LocalFile;  // path of the local file
        QString RemoteName; // name to store under; empty: the user is asked
    };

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
    // that would need it stops the upload with the reason as error, and the
    // settings (or the command line) alone decide about overwriting.
    void SetUnattended(bool Unattended) { FUnattended = Unattended; }
    // True only when the whole queue ran to its end.
    bool UploadSucceeded() const { return FUploadResult; }

    // Receives every error text; the window's own warning box by default.
    std::function<void(const QString &)> OnError;
    void ShowWarning(const QString &Message);
    // Both may be called from any thread; the window part runs on its own.
    void ReportError(const QString &Message);
    void AddLog(const QString &Line);

    // True while a request runs on the connection (for tests and callers that
    // want to wait for the window to settle).
    bool IsBusy() const { return FBusy; }
    bool IsConnected() const { return FConnected; }
    const std::vector<TFtpItem> &GetItems() const { return FItems; }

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

public slots:
    void ListView1ColumnClick(int Column);
    void ListView1DblClick();
    void ComboBoxDirChange(int Index);
    void ActionDirMoveUpExecute();
    void ActionDirHtmlExecute();

public:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    class TWorker;
    friend class TWorker;

    void CreateComponents();
    void UpdateActions();
    void ShowItems();
    void StartWorker();
    void StopWorker();
    // Runs a request on the connection's thread; the controls stay disabled
    // until it has ended.
    void PostRequest(std::function<void()> request);
    void RequestFinished(bool closeWindow);
    // Runs a step of the worker on this thread; a close asked for meanwhile
    // waits until the step has returned.
    void RunSynchronised(const std::function<void()> &step);
    // Runs a step on this window's thread through RunSynchronised, waiting
    // for it (and its result or failure) when called from the worker.
    template <class F> auto Synchronised(F &&step);

    // The worker's steps. False when the connection failed or was interrupted.
    bool Connect(const Ftp::TFtpConfig &config);
    // Browses or uploads the queue; true when the window is to close.
    bool RunFirstRequest();
    // Lists the current folder, shows it and returns what it listed (and,
    // when asked, the folder's path as the server names it).
    std::vector<TFtpItem> RefreshList(QString *listedPath = nullptr);
    void ChangeDirAndRefresh(const QString &path);
    struct TListedDir
    {
        QString Path;
        std::vector<TFtpItem> Items;
    };
    // Uploads the queue: true when it ran to its end.
    bool ProcessUploadQueue();
    // Decides every file before anything is sent: the names asked for, the
    // overwrite questions answered. False when the user cancelled.
    bool PlanUploads(const std::list<TUploadFile> &queue, std::vector<TUploadFile> &plan);
    void SendUploads(const std::vector<TUploadFile> &plan);
    bool AskName(QString &name);
    IPrompt::TAnswer AskOverwrite(const QString &name);

    IPrompt &FPrompt;
    bool FUploadResult = false;
    bool FUploadMode = false;
    std::vector<TFtpItem> FItems;
    int FSortColumn = 0;
    Ftp::TFtpConfig *FConfig = nullptr;
    std::list<TUploadFile> FUploadFiles;
    bool FAskOverwrite = true; // read by the worker only while it runs

    std::unique_ptr<TWorker> FWorker;
    bool FStarted = false;
    bool FBusy = false;
    bool FConnected = false;
    bool FHtmlDirAllowed = true;
    bool FClosing = false;
    bool FUnattended = false;
    int FSyncDepth = 0;
    bool FPendingDone = false;
    int FPendingResult = 0;
};
