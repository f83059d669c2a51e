#pragma once

#include "engine/IThreadReviewObserver.h"
#include "engine/TReviewType.h"
#include "platform/Exceptions.h"
#include "platform/TDateTime.h"
#include "ui/CommandGuard.h"
#include "ui/IPrompt.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QStackedWidget;
class QTabWidget;
class QThread;
class QToolBar;
class QToolButton;
class QVBoxLayout;
class TAutoFile;
class TFormFtpDir;
class TGridReviews;
class TProject;
class TReviewContainer;
class TStopSignals;
class TThreadReview;

// The main window: the query, the download with its progress and cancel, the
// review grids, and the commands on the current project. One class, its code
// split by concern:
//   UnitFormMain.cpp          construction, the type, source, rating and period
//                             controls, the idle/downloading state, the status
//   UnitFormMainLayout.cpp    the components: actions, menus, tool bar, panels
//   UnitFormMainDownload.cpp  starting and cancelling a run, the thread's
//                             reports, closing while a run goes on
//   UnitFormMainCommands.cpp  project commands and the output commands (CSV,
//                             HTML pages, style sheets, upload)
//   UnitFormMainDialogs.cpp   the commands that open the settings, template,
//                             batch-file, export and about dialogs
//   UnitFormMainAuto.cpp      the command line, the unattended run and its log
class TFormMain final : public QMainWindow, public IThreadReviewObserver
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormMain)

public:
    explicit TFormMain(std::shared_ptr<IPrompt> prompt, QWidget *parent = nullptr);
    ~TFormMain() override;

    // The reports of the download thread (called on this thread while the
    // worker waits).
    void ShowStatus(const QString &text) override;
    void AddFetchedUrl(const QString &url) override;
    void SetProgressMax(int total) override;
    void AddReviews(const TReviewContainer &container) override;
    void SetProgressPosition(int position) override;
    void ShowWarning(const QString &message) override;
    void DownloadFinished(bool terminated) override;
    void SetUrlLines(const QStringList &lines) override;

    void ShowInfo(const QString &message);
    bool StartDownload();
    bool IsDownloading() const { return ThreadReview != nullptr; }
    // The thread of the run going on, null when idle.
    const QThread *DownloadThread() const;
    TDateTime GetPeriodDate() const;
    TReviewSource::TSource GetReviewSource() const;
    TReviewType::TType GetReviewType() const;
    int GetReviewCount() const;
    QString StatusText() const;
    // The size the window opens at on a screen with this free area: room for
    // a page of reviews, within the area once a window frame is added.
    QSize InitialSize(const QRect &available) const;

    // Project and output commands.
    bool LoadProject(const QString &fileName);
    void ApplyProjectToForm(const TProject &project);
    void FormToProject(TProject &project) const;
    void SetProjectFileName(const QString &fileName);
    QString GetProjectFileName() const { return ProjectFileName; }
    const QStringList &GetHtmlFiles() const { return HtmlFiles; }
    bool SaveCsv(const QString &fileName);
    // Takes the container and frees it, also when the save fails. The pages
    // replace the old ones all together or not at all; paths holds the pages
    // written, none after a failure.
    bool SaveHtml(const QString &folder, std::unique_ptr<TReviewContainer> container,
                  const std::map<QString, QString> &templates, QStringList &paths, int reviewsPerPage);
    std::map<QString, QString> GetTemplates() const;
    bool UploadHtml(const QStringList &paths);
    void SaveCss(TReviewType::TType type);

    // The command line and the unattended run.
    // The arguments the first idle moment reads (without the program itself).
    void SetCommandLine(const QStringList &arguments) { FArguments = arguments; }
    // Where nobody can answer the window (no display), an unattended run that
    // cannot finish its work ends the program instead of waiting for a user.
    void SetExitOnUnattendedFailure(bool exit) { FExitOnAutoFailure = exit; }
    // 1 once an unattended run failed; the program's exit status.
    int ExitCode() const { return FExitCode; }
    bool IsAutoRunning() const { return AutoFile != nullptr; }
    // From now until the unattended run ends, SIGTERM, SIGINT and SIGHUP stop
    // it as a failed run: its running step is interrupted, nothing more is
    // put in place or sent, the reason and the error line are logged and the
    // program ends with status 1. An unattended run calls it as it starts;
    // the program calls it earlier, so that a signal during start-up counts.
    void WatchStopSignals();
    void ApplyAutoFileToForm(const TAutoFile &options);
    bool StartAuto(const TAutoFile &options);
    bool RunAutoTasks();
    // Puts the result line on top of the log; throws when it cannot.
    static void WriteLog(const QString &fileName, bool success);

    TProject &GetProject() const { return *Project; }
    TGridReviews *GetCurrentGrid() const { return CurrentGrid; }
    TGridReviews *GetGrid(TReviewType::TType type) const { return Grids[TReviewType::ToInt(type) == 1 ? 1 : 0]; }
    IPrompt &Prompt() const { return *FPrompt; }

public slots:
    // The controls.
    void ComboBoxReviewTypeChange();
    void ComboBoxReviewSourceChange();
    void ComboBoxAssessmentClick();
    void ComboBoxPeriodDateTypeChange();
    // The download.
    void ActionDownloadStartExecute();
    void ActionDownloadCancelExecute();
    // Project and output commands.
    void ActionFileNewExecute();
    void ActionFileOpenExecute();
    void ActionFileSaveExecute();
    void ActionFileSaveAsExecute();
    void ActionSaveToCsvExecute();
    void ActionSaveToHtmlExecute();
    void ActionFtpUploadExecute();
    void ActionFileSaveCssShopExecute();
    void ActionFileSaveCssProductExecute();
    void ActionUrlClearExecute();
    // The dialogs; each works on a copy, which the project takes only on OK.
    void ActionConfigFtpExecute();
    void ActionConfigReviewHtmlShopExecute();
    void ActionConfigReviewHtmlProductExecute();
    void ActionConfigProxyServerExecute();
    void ActionFileMakeAutoExecBatchFileExecute();
    void ActionHelpVersionExecute();
    void ActionExportSelectedReviewExecute();
    // The command line, read once the event loop runs.
    void OnFirstIdle();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

private:
    // Layout.
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateCentralArea();
    QWidget *CreateReviewTypeBox();
    QWidget *CreateQueryPanel();
    QWidget *CreateFilterArea();
    QWidget *CreateStatusPanel();
    QWidget *CreateResultPages();
    void CreateStatusBar();
    void PlaceOnScreen();
    void ShowInStatusBar(QString text);
    QAction *NewAction(const char *name, const QString &caption, const QString &hint, const QKeySequence &shortcut);

    // Download control.
    bool ValidateQuery();
    void SetDownloadState(bool downloading);
    void StopDownloadAndWait();
    void RetireFinishedThreads();

    // Commands and dialogs.
    void ConnectCommands();
    void ConnectDialogCommands();
    void SaveProjectTo(const QString &fileName);
    void ConfigReviewHtml(TReviewType::TType type);

    // Unattended run.
    void StartUnattended(const TAutoFile &options);
    std::optional<QString> WarningLogFileName() const;
    bool IsLoggingWarnings() const;
    // True when the warning went to the run's log.
    bool LogWarning(const QString &message);
    void FinishAutoRun();
    void EndAutoRun(const TAutoFile &options, bool result);
    // The signal that stopped the unattended run, 0 while none has.
    int StopSignal() const;
    void StopSignalReceived();

    bool ProjectFtpInUse() const;
    // The commands' guard with the window's warning routine (which logs in an
    // unattended run); true when work ran without an error.
    template <class F> bool Guarded(F &&work);

    // The components that hold a state. Each carries its name as its object
    // name, by which tests find it.
    QAction *ActionDownloadStart = nullptr;
    QAction *ActionDownloadCancel = nullptr;
    QAction *ActionSaveToCsv = nullptr;
    QAction *ActionSaveToHtml = nullptr;
    QAction *ActionFtpUpload = nullptr;
    QAction *ActionExportSelectedReview = nullptr;
    QAction *ActionFileNew = nullptr;
    QAction *ActionFileOpen = nullptr;
    QAction *ActionFileSave = nullptr;
    QAction *ActionFileSaveAs = nullptr;
    QAction *ActionFileSaveCssShop = nullptr;
    QAction *ActionFileSaveCssProduct = nullptr;
    QAction *ActionFileMakeAutoExecBatchFile = nullptr;
    QAction *ActionFileClose = nullptr;
    QAction *ActionConfigFtp = nullptr;
    QAction *ActionConfigReviewHtmlShop = nullptr;
    QAction *ActionConfigReviewHtmlProduct = nullptr;
    QAction *ActionConfigProxyServer = nullptr;
    QAction *ActionHelpVersion = nullptr;
    QAction *ActionUrlClear = nullptr;

    QToolBar *ToolBar1 = nullptr;
    QComboBox *ComboBoxReviewType = nullptr;
    QComboBox *ComboBoxReviewSource = nullptr;
    QStackedWidget *PanelReviewTypeQuery = nullptr;
    QGroupBox *GroupBoxReviewUrl = nullptr;
    QPlainTextEdit *MemoUrl = nullptr;
    QToolButton *ButtonUrlClear = nullptr;
    QWidget *PanelReviewTypeShopNumber = nullptr;
    QLineEdit *EditShopNumber = nullptr;
    QComboBox *ComboBoxAssessment = nullptr;
    QComboBox *ComboBoxPeriodDateType = nullptr;
    QLineEdit *EditPeriodDate = nullptr;
    QWidget *PanelStatus = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QToolButton *BitBtn2 = nullptr;
    QTabWidget *PageControlReviewResult = nullptr;
    QWidget *PanelGrid = nullptr;
    QPlainTextEdit *MemoReviewUrl = nullptr;
    QLabel *LabelStatus = nullptr;
    QMenu *MenuHelp = nullptr;

    // The file dialogs of the window.
    const TFileDialogSpec SaveDialogCsv;
    const TFileDialogSpec SaveDialogProject;
    const TFileDialogSpec OpenDialogProject;
    const TFileDialogSpec SaveDialogCss;

    std::shared_ptr<IPrompt> FPrompt;
    std::unique_ptr<TProject> Project;
    std::unique_ptr<TThreadReview> ThreadReview;
    // Runs that have made their last report and are being joined.
    std::vector<std::unique_ptr<TThreadReview>> FRetiredThreads;
    // The run a stop is waiting for; only that wait may free it.
    const TThreadReview *FJoining = nullptr;
    TGridReviews *CurrentGrid = nullptr;
    std::array<TGridReviews *, 2> Grids{}; // Qt children of PanelGrid
    QVBoxLayout *PanelGridLayout = nullptr;
    QString ProjectFileName;
    QString FStatusText;
    QStringList HtmlFiles;
    std::unique_ptr<TAutoFile> AutoFile;
    // The log of the unattended run being started, which takes the warnings
    // of what keeps it from starting.
    std::optional<QString> FStartingRunLog;
    QStringList FArguments;
    bool FExitOnAutoFailure = false;
    // The download of the unattended run reported a failure.
    bool FAutoDownloadFailed = false;
    bool FFirstIdleDone = false;
    std::unique_ptr<TStopSignals> FStopSignals;
    // The upload window while it is open, for a stop to close.
    QPointer<TFormFtpDir> FUploadWindow;
    int FExitCode = 0;
    bool FClosing = false;
};

template <class F> bool TFormMain::Guarded(F &&work)
{
    return ::Guarded(std::forward<F>(work), [this](const QString &message) { ShowWarning(message); });
}
