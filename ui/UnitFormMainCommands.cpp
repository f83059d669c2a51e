// Project commands (new, open, save) with the transfer of settings between the
// project and the controls, and the output commands: CSV file, HTML pages,
// style sheets and the upload of the pages.
#include "ui/UnitFormMain.h"

#include "engine/TCssFile.h"
#include "engine/TProject.h"
#include "engine/TReviewContainer.h"
#include "platform/CommaText.h"
#include "ui/TGridReviews.h"
#include "ui/THeadlessPrompt.h"
#include "ui/UnitFormFtpDir.h"
#include "ui/UnitFormMainControls.h"
#include "utility/display/Utility.VclUtils.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>

using FormMainControls::MemoLines;
using FormMainControls::SetIndexQuietly;

namespace {

// Base of the window title; SetProjectFileName adds the project's file name, so a project at
// "/work/shop.vpj" gives "Velliqua - shop.vpj" and an unnamed project gives just "Velliqua".
const QString ApplicationTitle = QStringLiteral("Velliqua");

} // namespace

// Each action's triggered signal goes to the handler of the same name with "Execute" added;
// connecting an action twice would run its handler twice per click.
void TFormMain::ConnectCommands()
{
    connect(ActionFileNew, &QAction::triggered, this, &TFormMain::ActionFileNewExecute);
    connect(ActionFileOpen, &QAction::triggered, this, &TFormMain::ActionFileOpenExecute);
    connect(ActionFileSave, &QAction::triggered, this, &TFormMain::ActionFileSaveExecute);
    connect(ActionFileSaveAs, &QAction::triggered, this, &TFormMain::ActionFileSaveAsExecute);
    connect(ActionSaveToCsv, &QAction::triggered, this, &TFormMain::ActionSaveToCsvExecute);
    connect(ActionSaveToHtml, &QAction::triggered, this, &TFormMain::ActionSaveToHtmlExecute);
    connect(ActionFtpUpload, &QAction::triggered, this, &TFormMain::ActionFtpUploadExecute);
    connect(ActionFileSaveCssShop, &QAction::triggered, this, &TFormMain::ActionFileSaveCssShopExecute);
    connect(ActionFileSaveCssProduct, &QAction::triggered, this, &TFormMain::ActionFileSaveCssProductExecute);
    connect(ActionUrlClear, &QAction::triggered, this, &TFormMain::ActionUrlClearExecute);
}

// ---- Project commands ----

void TFormMain::ActionFileNewExecute()
{
    // The fresh project replaces the current one outright. Clearing the name makes the next Save
    // go to Save As.
    Guarded([this] {
        auto project = std::make_unique<TProject>();
        Project = std::move(project);
        ApplyProjectToForm(*Project);
        SetProjectFileName(QString());
    });
}

void TFormMain::ActionFileOpenExecute()
{
    Guarded([this] {
        const QString fileName = FPrompt->OpenFileName(this, OpenDialogProject);
        if (!fileName.isEmpty())
            LoadProject(fileName);
    });
}

bool TFormMain::LoadProject(const QString &fileName)
{
    // The hourglass stays while cursor lives, through the whole load and the form update, and goes
    // when this method returns.
    const Utility::VclUtils::ICursorHourGlassPtr cursor = Utility::VclUtils::CreateCursorHourGlass();
    return Guarded([&] {
        // The project is loaded apart and assigned to Project only after LoadFromFile returns, so
        // a file that fails to load throws inside Guarded. The current project, controls and title
        // then stay as they were.
        auto project = std::make_unique<TProject>();
        project->LoadFromFile(fileName);
        Project = std::move(project);
        ApplyProjectToForm(*Project);
        SetProjectFileName(fileName);
        ShowStatus(QStringLiteral("プロジェクトを読み込みました。"));
    });
}

void TFormMain::ActionFileSaveExecute()
{
    // A project that has never been saved has no file to write to, so Save asks for a name as Save
    // As does.
    if (ProjectFileName.isEmpty()) {
        ActionFileSaveAsExecute();
        return;
    }
    Guarded([this] { SaveProjectTo(ProjectFileName); });
}

void TFormMain::ActionFileSaveAsExecute()
{
    Guarded([this] {
        // An empty name means the dialog was cancelled: nothing is written and the project keeps
        // its name.
        const QString fileName = FPrompt->SaveFileName(this, SaveDialogProject);
        if (fileName.isEmpty())
            return;
        SaveProjectTo(fileName);
        SetProjectFileName(fileName);
    });
}

// Throws when the file cannot be written; the caller's file name then stays.
void TFormMain::SaveProjectTo(const QString &fileName)
{
    const Utility::VclUtils::ICursorHourGlassPtr cursor = Utility::VclUtils::CreateCursorHourGlass();
    // The controls are copied into the project first, so the file holds what the window shows now,
    // not what was last loaded.
    FormToProject(*Project);
    Project->SaveToFile(fileName);
    ShowStatus(QStringLiteral("プロジェクトをファイルに保存しました。"));
}

void TFormMain::SetProjectFileName(const QString &fileName)
{
    ProjectFileName = fileName;
    setWindowTitle(fileName.isEmpty() ? ApplicationTitle
                                      : ApplicationTitle + QStringLiteral(" - ") + QFileInfo(fileName).fileName());
}

void TFormMain::ApplyProjectToForm(const TProject &project)
{
    // Pages made for the previous project are forgotten, so the upload command finds no files
    // rather than sending old pages with this project's FTP settings.
    HtmlFiles.clear();
    // The project keeps its URLs as comma text; the memo shows one per line, and FormToProject
    // writes them back the same way.
    MemoUrl->setPlainText(CommaText::Read(project.ReviewUrl).join(QLatin1Char('\n')));
    EditShopNumber->setText(project.ShopNumber);
    SetIndexQuietly(ComboBoxReviewType, TReviewType::ToInt(project.ReviewType));
    ComboBoxReviewTypeChange();
    SetIndexQuietly(ComboBoxReviewSource, TReviewSource::ToInt(project.ReviewSource));
    ComboBoxReviewSourceChange();
    SetIndexQuietly(ComboBoxAssessment, project.Assessment);
    ComboBoxAssessmentClick();
    // While a run goes on the upload stays off; the run's end sets it again.
    ActionFtpUpload->setEnabled(!IsDownloading() && project.FtpConfig.FIsUse);
    MemoReviewUrl->clear();
    SetIndexQuietly(ComboBoxPeriodDateType, project.PeriodDateType);
    // Days are shown as text; FormToProject reads them back and stores 0 for text that is not a
    // whole number.
    EditPeriodDate->setText(QString::number(project.PeriodDate));
    ComboBoxPeriodDateTypeChange();
}

void TFormMain::FormToProject(TProject &project) const
{
    // MemoLines gives no lines for an empty memo, so an empty memo is stored as an empty list, not
    // as one empty URL.
    project.ReviewUrl = CommaText::Write(MemoLines(MemoUrl));
    project.ShopNumber = EditShopNumber->text();
    project.ReviewType = TReviewType::ToType(ComboBoxReviewType->currentIndex());
    project.ReviewSource = GetReviewSource();
    project.SetAssessment(ComboBoxAssessment->currentIndex());
    project.PeriodDateType = ComboBoxPeriodDateType->currentIndex();
    bool ok = false;
    const int days = EditPeriodDate->text().toInt(&ok);
    // For example, "30" stores 30, while "", "abc" or "7d" store 0.
    project.PeriodDate = ok ? days : 0;
}

// ---- Output commands ----

void TFormMain::ActionSaveToCsvExecute()
{
    Guarded([this] {
        // The check comes before the file dialog, so the user is not asked for a name when there
        // is nothing to write.
        if (CurrentGrid->GetReviews()->IsEmpty()) {
            ShowWarning(QStringLiteral("レビューデータがありません。"));
            return;
        }
        const QString fileName = FPrompt->SaveFileName(this, SaveDialogCsv);
        if (fileName.isEmpty())
            return;
        // The box shows only when SaveCsv's Guarded reports success; a failed write has already
        // shown its own message.
        if (SaveCsv(fileName))
            ShowInfo(QStringLiteral("CSVファイルに保存しました。"));
    });
}

bool TFormMain::SaveCsv(const QString &fileName)
{
    return Guarded([&] {
        // Each call takes its own container from the grid; the unique_ptr owns it and releases it
        // when the lambda ends.
        const std::unique_ptr<TReviewContainer> reviews = CurrentGrid->GetReviews();
        reviews->SaveToCsv(fileName);
        ShowStatus(QStringLiteral("CSVファイルに保存しました。"));
    });
}

void TFormMain::ActionSaveToHtmlExecute()
{
    Guarded([this] {
        // The container is taken before the folder dialog, and is moved into SaveHtml when the
        // user picks a folder.
        std::unique_ptr<TReviewContainer> reviews = CurrentGrid->GetReviews();
        if (reviews->IsEmpty()) {
            ShowWarning(QStringLiteral("レビューデータがありません。"));
            return;
        }
        const QString folder =
            FPrompt->FolderName(this, QStringLiteral("HTMLファイルを保存するフォルダーを選択してください。"));
        if (folder.isEmpty())
            return;
        // HtmlFiles receives this save's page paths and becomes the list the upload command sends.
        // No box shows when the save fails or writes no page.
        if (SaveHtml(folder, std::move(reviews), GetTemplates(), HtmlFiles, GetReviewCount()) && !HtmlFiles.isEmpty())
            ShowInfo(QStringLiteral("HTMLファイルを作成しました。"));
    });
}

bool TFormMain::SaveHtml(const QString &folder, std::unique_ptr<TReviewContainer> container,
                         const std::map<QString, QString> &templates, QStringList &paths, int reviewsPerPage)
{
    // SaveToHtml fills paths with the pages it writes, putting at most reviewsPerPage reviews on
    // each page.
    return Guarded([&] { container->SaveToHtml(folder, templates, paths, reviewsPerPage); });
}

std::map<QString, QString> TFormMain::GetTemplates() const
{
    return Project->GetReviewHtml(GetReviewType()).Templates;
}

void TFormMain::ActionFtpUploadExecute()
{
    Guarded([this] {
        // Sends the pages of the last "save to HTML"; an unattended run passes its own list to
        // UploadHtml instead.
        if (UploadHtml(HtmlFiles))
            ShowInfo(QStringLiteral("HTMLファイルをアップロードしました。"));
    });
}

bool TFormMain::UploadHtml(const QStringList &paths)
{
    // With no pages the upload window never opens, and the call fails.
    if (paths.isEmpty()) {
        ShowWarning(QStringLiteral("HTMLファイルが作成されていません。"));
        return false;
    }
    // The window is given the project's own FTP settings by address, not a copy.
    Ftp::TFtpConfig &config = Project->FtpConfig;
    const auto form = std::make_unique<TFormFtpDir>(*FPrompt, this);
    // Lets StopSignalReceived reject the window while exec below is waiting.
    FUploadWindow = form.get();
    form->SetConfig(&config);
    // During an unattended run the window runs in its unattended mode.
    form->SetUnattended(IsAutoRunning());
    form->SetOnError([this](const QString &message) {
        ShowWarning(message);
        // Why an unattended upload stopped goes to the output as well as to
        // the log: a scheduler mails the output.
        if (IsLoggingWarnings())
            THeadlessPrompt().ShowWarning(this, message);
    });
    // Each page goes to the configured HTML folder under its own file name, so "/tmp/x/index.html"
    // is sent as "index.html".
    for (const QString &path : paths)
        form->AddUploadFile(config.FDirHtml, path, QFileInfo(path).fileName());
    form->SetHtmlDirButtonVisible(false);
    // Blocks until the window closes, including by rejection. The outcome is then read from
    // UploadSucceeded, not from exec's return value.
    form->exec();
    if (form->UploadSucceeded()) {
        ShowStatus(QStringLiteral("HTMLファイルをアップロードしました。"));
        return true;
    }
    ShowStatus(QStringLiteral("アップロードに失敗しました。"));
    return false;
}

void TFormMain::ActionFileSaveCssShopExecute()
{
    SaveCss(TReviewType::Shop);
}

void TFormMain::ActionFileSaveCssProductExecute()
{
    SaveCss(TReviewType::Product);
}

void TFormMain::SaveCss(TReviewType::TType type)
{
    Guarded([&] {
        TFileDialogSpec dialog = SaveDialogCss;
        // The save dialog starts with the default file name for this type's style sheet.
        dialog.FileName = TCssFile::GetFileName(type);
        const QString fileName = FPrompt->SaveFileName(this, dialog);
        if (fileName.isEmpty())
            return;
        const Utility::VclUtils::ICursorHourGlassPtr cursor = Utility::VclUtils::CreateCursorHourGlass();
        TCssFile::SaveToFile(fileName, type);
        ShowInfo(QStringLiteral("スタイルシートを保存しました。"));
    });
}

void TFormMain::ActionUrlClearExecute()
{
    // Only the memo is cleared; the project keeps its URLs until FormToProject runs on the next
    // save.
    MemoUrl->clear();
}
