// The command line read at the first idle moment, the unattended run that a
// batch script starts with "-a", and its result log.
#include "ui/UnitFormMain.h"

#include "engine/TAutoFile.h"
#include "engine/TProject.h"
#include "engine/TResultLog.h"
#include "engine/TReviewContainer.h"
#include "engine/TReviewContainerHtml.h"
#include "engine/TReviewHtmlMaker.h"
#include "engine/TThreadReview.h"
#include "platform/CommaText.h"
#include "platform/TStagedFiles.h"
#include "ui/TGridReviews.h"
#include "ui/THeadlessPrompt.h"
#include "ui/TStopSignals.h"
#include "ui/UnitFormFtpDir.h"
#include "ui/UnitFormMainControls.h"
#include "utility/display/Utility.VclUtils.h"
#include "utility/files/StringUtility.h"

#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QMetaObject>
#include <QPlainTextEdit>

using FormMainControls::SetIndexQuietly;

namespace {

QString StopMessage(int signal)
{
    return QStringLiteral("終了を求めるシグナル（%1）を受け取ったため、実行を中止しました。")
        .arg(TStopSignals::Name(signal));
}

} // namespace

void TFormMain::OnFirstIdle()
{
    if (FFirstIdleDone)
        return;
    FFirstIdleDone = true;
    Guarded([this] {
        if (FArguments.isEmpty())
            return;
        TAutoFile options;
        {
            const Utility::VclUtils::ICursorHourGlassPtr cursor = Utility::VclUtils::CreateCursorHourGlass();
            for (const QString &argument : FArguments)
                options.Parse(argument);
        }
        // Without a project no option counts, "-a" included.
        if (options.GetProjectFileName().isEmpty())
            return;
        if (options.IsAutoRun())
            StartUnattended(options);
        else if (LoadProject(options.GetProjectFileName()))
            ApplyAutoFileToForm(options);
    });
}

// A run that cannot start ends as a failed one: with a log, its reason and an
// error line go there, so that the log's first line never tells of an
// earlier run instead.
void TFormMain::StartUnattended(const TAutoFile &options)
{
    if (options.HasLogFileName())
        FStartingRunLog = options.GetLogFileName();
    bool started = false;
    Guarded([&] {
        WatchStopSignals();
        // A project that is not there is no empty project to run.
        const QString project = options.GetProjectFileName();
        if (!QFileInfo::exists(project)) {
            ShowWarning(QStringLiteral("プロジェクトファイルが見つかりません。\n") + project);
            return;
        }
        if (!LoadProject(project))
            return;
        ApplyAutoFileToForm(options);
        // Stopped while it loaded: the run ends before it fetches anything.
        if (StopSignal() == 0)
            started = StartAuto(options);
    });
    FStartingRunLog.reset();
    if (!started)
        EndAutoRun(options, false);
}

void TFormMain::ApplyAutoFileToForm(const TAutoFile &options)
{
    if (options.HasReviewUrls())
        MemoUrl->setPlainText(CommaText::Read(options.GetReviewUrls()).join(QLatin1Char('\n')));
    if (options.HasReviewType())
        SetIndexQuietly(ComboBoxReviewType,
                        TReviewType::ToInt(options.GetReviewType() ? TReviewType::Product : TReviewType::Shop));
    ComboBoxReviewTypeChange();
    if (options.HasReviewSource()) {
        SetIndexQuietly(ComboBoxReviewSource, TReviewSource::ToInt(options.GetReviewSource() ? TReviewSource::ShopNumber
                                                                                             : TReviewSource::Url));
        ComboBoxReviewSourceChange();
    }

    Ftp::TFtpConfig &ftp = Project->FtpConfig;
    if (options.HasFtpHost())
        ftp.FHost = options.GetFtpHost();
    if (options.HasFtpUserName())
        ftp.FUser = options.GetFtpUserName();
    if (options.HasFtpPassword())
        ftp.FPassword = options.GetFtpPassword();
    if (options.HasFtpHtmlDir())
        ftp.FDirHtml = options.GetFtpHtmlDir();
    if (options.HasFtpPasv())
        ftp.FPassive = options.GetFtpPasv();
    if (options.HasFtpPort())
        ftp.FPort = options.GetFtpPort();
    if (options.HasFtpOverwrite())
        ftp.FIsOverride = options.GetFtpOverwrite();
}

bool TFormMain::StartAuto(const TAutoFile &options)
{
    // The options are held only once the query is sound, and before the run
    // starts, so that no report of a quick run (its end included) can arrive
    // while they are missing.
    if (ThreadReview || !ValidateQuery()) {
        AutoFile.reset();
        return false;
    }
    AutoFile = std::make_unique<TAutoFile>(options);
    FAutoDownloadFailed = false;
    bool started = false;
    try {
        started = StartDownload();
    } catch (...) {
        AutoFile.reset();
        throw;
    }
    if (!started)
        AutoFile.reset();
    return started;
}

// The log that warnings go to instead of a box: that of the unattended run
// that is starting or running, when it names one.
std::optional<QString> TFormMain::WarningLogFileName() const
{
    if (AutoFile && AutoFile->IsAutoRun() && AutoFile->HasLogFileName())
        return AutoFile->GetLogFileName();
    return FStartingRunLog;
}

bool TFormMain::IsLoggingWarnings() const
{
    return WarningLogFileName().has_value();
}

bool TFormMain::LogWarning(const QString &message)
{
    const std::optional<QString> log = WarningLogFileName();
    if (!log)
        return false;
    try {
        TResultLog::Append(*log, message, false);
        return true;
    } catch (const Exception &e) {
        // A log that cannot be written must not swallow the warning.
        FPrompt->ShowWarning(this, e.Message());
    }
    return false;
}

void TFormMain::FinishAutoRun()
{
    if (!AutoFile)
        return;
    ShowStatus(QStringLiteral("レビューの取得処理を終了しました。"));
    bool result = false;
    // What arrived before a failure or a stop is not the whole: it must not
    // replace the files of an earlier, complete run. A stop is told as the
    // run ends.
    if (StopSignal() == 0) {
        if (FAutoDownloadFailed)
            ShowWarning(
                QStringLiteral("レビューの取得に失敗したため、ファイルの保存とアップロードを行いませんでした。"));
        else
            Guarded([&] { result = RunAutoTasks(); });
    }
    const TAutoFile options = *AutoFile;
    AutoFile.reset();
    EndAutoRun(options, result);
}

void TFormMain::EndAutoRun(const TAutoFile &options, bool result)
{
    const int stop = StopSignal();
    const QString stopMessage = stop != 0 ? StopMessage(stop) : QString();
    if (stop != 0) {
        result = false;
        // A scheduler mails the output; no box may hold up a stopped run.
        THeadlessPrompt().ShowWarning(this, stopMessage);
    }
    const bool hasLog = options.HasLogFileName();
    if (hasLog) {
        try {
            if (stop != 0)
                TResultLog::Append(options.GetLogFileName(), stopMessage, false);
            WriteLog(options.GetLogFileName(), result);
        } catch (const Exception &e) {
            // Nobody may read the log: the failure must show and count.
            result = false;
            FPrompt->ShowWarning(this, e.Message());
        }
    }
    if (!result)
        FExitCode = 1;
    // A run with a log has told its result; without a display nobody could
    // answer the window; a stopped run was asked to end.
    if (result || hasLog || FExitOnAutoFailure || stop != 0)
        close();
    else
        FStopSignals.reset(); // the window stays for the user, and ends as any window
}

void TFormMain::WatchStopSignals()
{
    if (FStopSignals)
        return;
    FStopSignals = std::make_unique<TStopSignals>();
    connect(FStopSignals.get(), &TStopSignals::Stopped, this, &TFormMain::StopSignalReceived);
}

int TFormMain::StopSignal() const
{
    return FStopSignals ? FStopSignals->Received() : 0;
}

// Interrupts the step that waits (a page request or the pause, an FTP
// session); the run then ends where it checks for the stop. Work of this
// thread cannot be interrupted here: it checks before its next phase.
void TFormMain::StopSignalReceived()
{
    if (ThreadReview)
        ThreadReview->Terminate();
    if (FUploadWindow)
        FUploadWindow->reject();
}

bool TFormMain::RunAutoTasks()
{
    if (!AutoFile)
        return false;
    const TAutoFile options = *AutoFile;
    // Pages that cannot be written soundly fail the run before its first file.
    const bool writesPages = options.HasHtmlDir() || options.IsFtpUpload();
    if (writesPages && !Guarded([&] {
            if (options.HasHtmlDir())
                CheckHtmlOutput(options.GetHtmlDir(), GetTemplates());
            else
                CheckPageTemplate(GetTemplates());
        }))
        return false;
    // The local files are prepared first and put in place only when all of
    // them are ready: a run that fails on the way replaces none.
    ITempDirectoryPtr temp; // the pages of an upload without a page folder; removed with the run's tasks
    TStagedFiles output;    // goes before the folder that may hold its temporary files
    QStringList paths;      // this run's pages; the window's own list stays as it is
    const auto preparePages = [&](const QString &folder) {
        CurrentGrid->GetReviews()->PrepareHtml(folder, GetTemplates(), paths, GetReviewCount(), output);
    };
    const bool prepared = Guarded([&] {
        if (options.HasCsvFileName())
            CurrentGrid->GetReviews()->PrepareCsv(options.GetCsvFileName(), output);
        if (options.HasHtmlDir()) {
            preparePages(options.GetHtmlDir());
        } else if (options.IsFtpUpload()) {
            // Named with this process's id, so that a later run can remove
            // it should this one be killed outright.
            temp = TUtility::CreateProcessTempDirectory(QStringLiteral("velliqua-upload"), false);
            preparePages(temp->GetPath());
        }
    });
    // A stop that came while this thread was busy preparing is seen here.
    if (!prepared || StopSignal() != 0 || !Guarded([&] { output.Commit(); }))
        return false;
    if (options.HasCsvFileName())
        ShowStatus(QStringLiteral("CSVファイルに保存しました。"));
    if (!options.IsFtpUpload())
        return true;
    return StopSignal() == 0 && UploadHtml(paths);
}

void TFormMain::WriteLog(const QString &fileName, bool success)
{
    const QString line = QString::fromLatin1(success ? "Success " : "Error ") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd-HH:mm:ss"));
    TResultLog::Append(fileName, line, true);
}
