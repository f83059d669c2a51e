// The command line read at the first idle moment, the unattended run that a
// batch script starts with "-a", and its result log.
#include "ui/UnitFormMain.h"

#include "engine/TAutoFile.h"
#include "engine/TProject.h"
#include "engine/TResultLog.h"
#include "engine/TReviewContainer.h"
#include "engine/TReviewContainerHtml.h"
#include "engine/TReviewHtmlMaker.h"
#include "platform/CommaText.h"
#include "ui/TGridReviews.h"
#include "ui/UnitFormMainControls.h"
#include "utility/display/Utility.VclUtils.h"
#include "utility/files/StringUtility.h"

#include <QComboBox>
#include <QDateTime>
#include <QMetaObject>
#include <QPlainTextEdit>

using FormMainControls::SetIndexQuietly;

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
        if (!LoadProject(options.GetProjectFileName())) {
            if (options.IsAutoRun())
                EndUnattendedFailure();
            return;
        }
        ApplyAutoFileToForm(options);
        if (options.IsAutoRun() && !StartAuto(options))
            EndUnattendedFailure();
    });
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
    // The query is checked before the options are held, so that its warning
    // is a box; the options are held before the run starts, so that no report
    // of a quick run (its end included) can arrive while they are missing.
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

bool TFormMain::IsLoggingWarnings() const
{
    return AutoFile && AutoFile->IsAutoRun() && AutoFile->HasLogFileName();
}

void TFormMain::FinishAutoRun()
{
    if (!AutoFile)
        return;
    ShowStatus(QStringLiteral("レビューの取得処理を終了しました。"));
    bool result = false;
    // What arrived before a failure is not the whole: it must not replace the
    // files of an earlier, complete run.
    if (FAutoDownloadFailed)
        ShowWarning(QStringLiteral("レビューの取得に失敗したため、ファイルの保存とアップロードを行いませんでした。"));
    else
        Guarded([&] { result = RunAutoTasks(); });
    const bool hasLog = AutoFile->HasLogFileName();
    if (hasLog) {
        try {
            WriteLog(result);
        } catch (const Exception &e) {
            // Nobody may read the log: the failure must show and count.
            result = false;
            FPrompt->ShowWarning(this, e.Message());
        }
    }
    AutoFile.reset();
    if (!result)
        FExitCode = 1;
    if (result || hasLog || FExitOnAutoFailure)
        close();
}

void TFormMain::EndUnattendedFailure()
{
    FExitCode = 1;
    if (FExitOnAutoFailure)
        close();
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
    if (options.HasCsvFileName() && !SaveCsv(options.GetCsvFileName()))
        return false;
    QStringList paths; // this run's pages; the window's own list stays as it is
    if (options.HasHtmlDir() &&
        !SaveHtml(options.GetHtmlDir(), CurrentGrid->GetReviews(), GetTemplates(), paths, GetReviewCount()))
        return false;
    if (options.IsFtpUpload()) {
        // Removed when the upload ends, whatever its outcome.
        const ITempDirectoryPtr temp = TUtility::CreateTempDirectory(false);
        if (!options.HasHtmlDir() &&
            !SaveHtml(temp->GetPath(), CurrentGrid->GetReviews(), GetTemplates(), paths, GetReviewCount()))
            return false;
        if (!UploadHtml(paths))
            return false;
    }
    return true;
}

void TFormMain::WriteLog(bool success)
{
    const QString line = QString::fromLatin1(success ? "Success " : "Error ") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd-HH:mm:ss"));
    AppendLog(AutoFile->GetLogFileName(), line, true);
}

void TFormMain::AppendLog(const QString &fileName, const QString &text, bool atTop)
{
    TResultLog::Append(fileName, text, atTop);
}
