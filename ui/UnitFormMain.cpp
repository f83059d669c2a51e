// The main window's construction, the review-type, source, rating and period
// controls, and the idle/downloading state of its controls.
#include "ui/UnitFormMain.h"

#include "engine/TAutoFile.h"
#include "engine/TProject.h"
#include "engine/TThreadReview.h"
#include "ui/TGridReviews.h"
#include "ui/TStopSignals.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStatusTipEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Builds a file dialog description. Filters are pairs of text and pattern, separated by "|".
TFileDialogSpec Dialog(const QString &ext, const QString &filter, bool overwritePrompt, bool mustExist)
{
    TFileDialogSpec spec;
    spec.DefaultExt = ext;
    spec.Filter = filter;
    spec.OverwritePrompt = overwritePrompt;
    spec.FileMustExist = mustExist;
    return spec;
}

QString ProjectFilter()
{
    return QStringLiteral("Velliquaプロジェクト(*.QMK)|*.QMK|すべてのファイル(*.*)|*.*");
}

} // namespace

TFormMain::TFormMain(std::shared_ptr<IPrompt> prompt, QWidget *parent)
    : QMainWindow(parent),
      SaveDialogCsv(Dialog(QStringLiteral(".CSV"), QStringLiteral("CSVファイル(*.CSV)|*.CSV|すべてのファイル(*.*)|*.*"),
                           true, false)),
      SaveDialogProject(Dialog(QStringLiteral(".QMK"), ProjectFilter(), true, false)),
      OpenDialogProject(Dialog(QStringLiteral(".QMK"), ProjectFilter(), false, true)),
      SaveDialogCss(Dialog(QStringLiteral(".css"),
                           QStringLiteral("スタイルシートファイル(*.CSS)|*.CSS|すべてのファイル(*.*)|*.*"), true,
                           false)),
      FPrompt(std::move(prompt)), Project(std::make_unique<TProject>())
{
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QStringLiteral("Velliqua"));
    CreateActions();
    CreateMenus();
    CreateToolBar();
    CreateCentralArea();
    CreateStatusBar();

    // PanelGrid and PanelGridLayout come from CreateCentralArea, so the grids can only be made
    // after it. Both start hidden; ComboBoxReviewTypeChange shows one.
    Grids[0] = new TGridShopReviews(PanelGrid);
    Grids[1] = new TGridProductReviews(PanelGrid);
    for (TGridReviews *grid : Grids) {
        grid->hide();
        PanelGridLayout->addWidget(grid);
    }

    connect(ComboBoxReviewType, &QComboBox::currentIndexChanged, this, &TFormMain::ComboBoxReviewTypeChange);
    connect(ComboBoxReviewSource, &QComboBox::currentIndexChanged, this, &TFormMain::ComboBoxReviewSourceChange);
    connect(ComboBoxAssessment, &QComboBox::currentIndexChanged, this, &TFormMain::ComboBoxAssessmentClick);
    connect(ComboBoxPeriodDateType, &QComboBox::currentIndexChanged, this, &TFormMain::ComboBoxPeriodDateTypeChange);

    // setCurrentIndex emits no signal when the index is already 0. The handler is called
    // explicitly so the right query panel shows either way.
    ComboBoxReviewSource->setCurrentIndex(0);
    ComboBoxReviewSourceChange();
    ComboBoxPeriodDateTypeChange();
    // Starts in the idle state: the status panel is hidden, and FTP upload is enabled only when
    // the project uses FTP.
    SetDownloadState(false);
    ComboBoxReviewTypeChange();
    ConnectCommands();
    ConnectDialogCommands();
    ActionFileNewExecute();
    // The command line is read once the event loop runs, so that the window
    // shows first and a project's warnings have a window to stand on.
    QTimer::singleShot(0, this, &TFormMain::OnFirstIdle);

    PlaceOnScreen();
}

TFormMain::~TFormMain()
{
    // A window destroyed without being closed still must not leave a worker
    // reporting to it.
    StopDownloadAndWait();
    // Retired runs have made their last report; joining them cannot block on us.
    for (const std::unique_ptr<TThreadReview> &thread : FRetiredThreads)
        thread->wait();
}

TReviewType::TType TFormMain::GetReviewType() const
{
    return TReviewType::ToType(ComboBoxReviewType->currentIndex());
}

TReviewSource::TSource TFormMain::GetReviewSource() const
{
    return TReviewSource::ToSource(ComboBoxReviewSource->currentIndex());
}

int TFormMain::GetReviewCount() const
{
    return Project->GetReviewCount(GetReviewType());
}

// Only the second choice (index 1) gives a start date; any other choice gives a default TDateTime.
// Text that is not a number counts as 0 days. For example, "30" gives CalcPeriodStartDate(today,
// 30).
TDateTime TFormMain::GetPeriodDate() const
{
    if (ComboBoxPeriodDateType->currentIndex() != 1)
        return TDateTime();
    bool ok = false;
    const int days = EditPeriodDate->text().toInt(&ok);
    return TProject::CalcPeriodStartDate(TDateTime::Today(), ok ? days : 0);
}

bool TFormMain::ProjectFtpInUse() const
{
    return Project->FtpConfig.FIsUse;
}

void TFormMain::ComboBoxReviewTypeChange()
{
    Guarded([this] {
        if (CurrentGrid)
            CurrentGrid->hide();
        // No selection (-1) is treated as 0. Any index but 1 shows Grids[0], so index 2 would also
        // show the shop grid.
        const int index = std::max(ComboBoxReviewType->currentIndex(), 0);
        CurrentGrid = Grids[index == 1 ? 1 : 0];
        CurrentGrid->show();
        // The grid just shown takes the rating filter now selected.
        ComboBoxAssessmentClick();
    });
}

void TFormMain::ComboBoxReviewSourceChange()
{
    const bool byShopNumber = GetReviewSource() == TReviewSource::ShopNumber;
    PanelReviewTypeQuery->setCurrentWidget(byShopNumber ? PanelReviewTypeShopNumber : GroupBoxReviewUrl);
}

void TFormMain::ComboBoxAssessmentClick()
{
    Guarded([this] {
        if (CurrentGrid)
            CurrentGrid->SetAssessmentFilter(ComboBoxAssessment->currentIndex());
    });
}

void TFormMain::ComboBoxPeriodDateTypeChange()
{
    // An index other than 0 or 1 leaves the editor as it is.
    switch (ComboBoxPeriodDateType->currentIndex()) {
    case 0:
        EditPeriodDate->hide();
        break;
    case 1:
        EditPeriodDate->show();
        break;
    default:
        break;
    }
}

void TFormMain::SetDownloadState(bool downloading)
{
    ActionDownloadStart->setEnabled(!downloading);
    // Cancel is the only download action enabled while a download runs.
    ActionDownloadCancel->setEnabled(downloading);
    ActionSaveToCsv->setEnabled(!downloading);
    ActionSaveToHtml->setEnabled(!downloading);
    ActionFtpUpload->setEnabled(!downloading && ProjectFtpInUse());
    ComboBoxReviewType->setEnabled(!downloading);
    ComboBoxReviewSource->setEnabled(!downloading);
    PanelStatus->setVisible(downloading);
}

QString TFormMain::StatusText() const
{
    return FStatusText;
}

void TFormMain::ShowStatus(const QString &text)
{
    // The text is kept so that event can put it back when a hint ends.
    FStatusText = text;
    ShowInStatusBar(text);
}

void TFormMain::ShowInStatusBar(QString text)
{
    // The bar is one line high, whatever a message holds.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    LabelStatus->setText(text);
}

bool TFormMain::event(QEvent *event)
{
    // Hints take the status label's place while they last, instead of the
    // status bar's own message, which would be drawn over the label.
    if (event->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent *>(event)->tip();
        // An empty tip means the hint has ended, so the last status text returns.
        ShowInStatusBar(tip.isEmpty() ? FStatusText : tip);
        return true;
    }
    return QMainWindow::event(event);
}

void TFormMain::ShowWarning(const QString &message)
{
    // A warning while the unattended download runs is a failure of that download.
    if (AutoFile && ThreadReview)
        FAutoDownloadFailed = true;
    // A warning written to the run's log shows no box and leaves the status as it is, since nobody
    // is there to answer.
    if (LogWarning(message))
        return;
    FPrompt->ShowWarning(this, message);
    ShowStatus(message);
}

void TFormMain::ShowInfo(const QString &message)
{
    // Information always goes to the prompt; unlike ShowWarning it is never logged.
    FPrompt->ShowInfo(this, message);
    ShowStatus(message);
}
