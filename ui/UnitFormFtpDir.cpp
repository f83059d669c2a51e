// The FTP window: its components and its answers to the user and to its
// worker, which does the network work.
#include "ui/UnitFormFtpDir.h"

#include "utility/ftp/FTP.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The widths the list opens with: name, date, size, attributes.
constexpr int ColumnWidths[] = {150, 120, 60, 80};

} // namespace

// The worker gets this window as its view before any widget exists. It is only started later, from
// showEvent through StartWorker.
TFormFtpDir::TFormFtpDir(IPrompt &prompt, QWidget *parent)
    : QDialog(parent), FPrompt(prompt), FWorker(std::make_unique<TFtpDirWorker>(static_cast<IFtpDirView &>(*this)))
{
    setObjectName(QStringLiteral("FormFtpDir"));
    setWindowTitle(QStringLiteral("FTPフォルダー参照"));
    CreateComponents();
    // Opens at 426 by 293 unless the layout's minimum size hint needs more in either direction.
    resize(QSize(426, 293).expandedTo(minimumSizeHint()));
    ComboBoxDir->clear();
    MemoLog->clear();
    // Errors go to the window's own warning box until SetOnError replaces this callback.
    FOnError = [this](const QString &message) { ShowWarning(message); };
    // The worker has not started yet, so the state is not Idle. Every control that starts a step
    // stays disabled until the worker reports Idle through StateChanged.
    UpdateActions();
}

TFormFtpDir::~TFormFtpDir()
{
    // The worker may be waiting for this window: it is served until it has
    // ended, and calls nothing here any more.
    FWorker->Shutdown();
}

void TFormFtpDir::CreateComponents()
{
    // The actions are made first because the tool buttons below take them as their default
    // actions.
    ActionDirMoveUp = new QAction(style()->standardIcon(QStyle::SP_FileDialogToParent), QString(), this);
    ActionDirMoveUp->setObjectName(QStringLiteral("ActionDirMoveUp"));
    ActionDirMoveUp->setToolTip(QStringLiteral("一つ上のフォルダーへ"));
    ActionDirMoveUp->setStatusTip(QStringLiteral("一つ上のフォルダーへ"));
    connect(ActionDirMoveUp, &QAction::triggered, this, &TFormFtpDir::ActionDirMoveUpExecute);

    ActionDirHtml =
        new QAction(style()->standardIcon(QStyle::SP_DirHomeIcon), QStringLiteral("HTMLフォルダーに設定"), this);
    ActionDirHtml->setObjectName(QStringLiteral("ActionDirHtml"));
    ActionDirHtml->setToolTip(QStringLiteral("現在のフォルダーをHTMLのフォルダーに設定する"));
    ActionDirHtml->setStatusTip(QStringLiteral("現在のフォルダーをHTMLのフォルダーに設定する"));
    connect(ActionDirHtml, &QAction::triggered, this, &TFormFtpDir::ActionDirHtmlExecute);

    PanelTop = new QWidget(this);
    auto *top = new QHBoxLayout(PanelTop);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(2);
    BtnMoveDirUp = new QToolButton(PanelTop);
    BtnMoveDirUp->setObjectName(QStringLiteral("BtnMoveDirUp"));
    BtnMoveDirUp->setAutoRaise(true);
    BtnMoveDirUp->setDefaultAction(ActionDirMoveUp);
    ComboBoxDir = new QComboBox(PanelTop);
    ComboBoxDir->setObjectName(QStringLiteral("ComboBoxDir"));
    ComboBoxDir->setEditable(false);
    ComboBoxDir->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    top->addWidget(BtnMoveDirUp);
    top->addWidget(ComboBoxDir, 1);
    // Only a choice of the user moves; a selection made by the list refresh
    // must not.
    connect(ComboBoxDir, &QComboBox::activated, this, &TFormFtpDir::ComboBoxDirChange);

    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setSortingEnabled(false);
    ListView1->setHeaderLabels(
        {QStringLiteral("名前"), QStringLiteral("日付"), QStringLiteral("サイズ"), QStringLiteral("属性")});
    // The size column (index 2) is the only header aligned right, to match its numbers.
    ListView1->headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    // The four header labels set columnCount to 4, which matches the four entries of ColumnWidths.
    for (int column = 0; column < ListView1->columnCount(); ++column)
        ListView1->setColumnWidth(column, ColumnWidths[column]);
    ListView1->header()->setSectionsClickable(true);
    connect(ListView1->header(), &QHeaderView::sectionClicked, this, &TFormFtpDir::ListView1ColumnClick);
    // The clicked item is dropped. ListView1DblClick reads the selected row instead, which in
    // single selection is the clicked one.
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] { ListView1DblClick(); });

    MemoLog = new QPlainTextEdit(this);
    MemoLog->setObjectName(QStringLiteral("MemoLog"));
    MemoLog->setReadOnly(true);
    MemoLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    Splitter1->addWidget(ListView1);
    Splitter1->addWidget(MemoLog);
    // Extra height goes to the list, not the log; 200 and 57 are only the starting split.
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setSizes({200, 57});

    PanelBottom = new QWidget(this);
    auto *bottom = new QHBoxLayout(PanelBottom);
    bottom->setContentsMargins(4, 4, 4, 4);
    BtnHtmlDir = new QToolButton(PanelBottom);
    BtnHtmlDir->setObjectName(QStringLiteral("BtnHtmlDir"));
    BtnHtmlDir->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    BtnHtmlDir->setDefaultAction(ActionDirHtml);
    BitBtn3 =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("閉じる"), PanelBottom);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn3->setAutoDefault(false);
    // close on a dialog ends in the overridden done, so the window waits for the worker to end
    // instead of closing at once.
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::close);
    bottom->addWidget(BtnHtmlDir);
    bottom->addStretch(1);
    bottom->addWidget(BitBtn3);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PanelTop);
    layout->addWidget(Splitter1, 1);
    layout->addWidget(PanelBottom);
    layout->addWidget(StatusBar1);
}

bool TFormFtpDir::event(QEvent *event)
{
    // QDialog has no status bar of its own to show hints in. Handling the event here shows the
    // hint in StatusBar1 and stops it reaching the parent window.
    if (event->type() == QEvent::StatusTip) {
        StatusBar1->showMessage(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QDialog::event(event);
}

void TFormFtpDir::SetConfig(Ftp::TFtpConfig *config)
{
    FConfig = config;
}

void TFormFtpDir::AddUploadFile(const QString &RemoteDir, const QString &LocalFile, const QString &RemoteName)
{
    // New files go to the back of the queue, so they are uploaded in the order they were added.
    FUpload.Files.push_back({RemoteDir, LocalFile, RemoteName});
}

void TFormFtpDir::SetHtmlDirButtonVisible(bool Visible)
{
    BtnHtmlDir->setVisible(Visible);
    // UpdateActions checks isVisibleTo(this), so hiding the button also disables its action.
    UpdateActions();
}

void TFormFtpDir::ShowWarning(const QString &Message)
{
    FPrompt.ShowWarning(this, Message);
}

// The worker's reports arrive here. The catch keeps a throwing callback from breaking out into the
// worker's reporting path.
void TFormFtpDir::ReportError(const QString &Message)
{
    try {
        if (FOnError)
            FOnError(Message);
    } catch (...) {
        // An error callback that fails has no one left to tell.
    }
}

void TFormFtpDir::AddLog(const QString &Line)
{
    MemoLog->appendPlainText(Line);
}

void TFormFtpDir::UpdateActions()
{
    // Navigation and the HTML-folder action need Idle. In any other state, starting included, they
    // stay disabled.
    const TFtpDirState state = State();
    const bool ready = state == TFtpDirState::Idle;
    ActionDirMoveUp->setEnabled(ready);
    ActionDirHtml->setEnabled(ready && BtnHtmlDir->isVisibleTo(this));
    ComboBoxDir->setEnabled(ready);
    // The list can be sorted whenever the connection is not changing it.
    ListView1->setEnabled(!IsBusy());
}

void TFormFtpDir::ShowItems()
{
    // Items are shown in FItems' current order. So a row number is also an index into FItems,
    // which ListView1DblClick relies on.
    TFtpItem::TDisplayFtpItem display(ListView1, style()->standardIcon(QStyle::SP_DirIcon),
                                      style()->standardIcon(QStyle::SP_FileIcon));
    for (const TFtpItem &item : FItems)
        display(item);
}

void TFormFtpDir::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Starts once the window's event loop runs, so everything set before
    // showing is in place.
    if (State() == TFtpDirState::NotStarted)
        QTimer::singleShot(0, this, &TFormFtpDir::StartWorker);
}

void TFormFtpDir::StartWorker()
{
    // With no config set, the connection runs on a default-constructed config. The queued files go
    // along in FUpload.
    FWorker->Start(FConfig ? *FConfig : Ftp::TFtpConfig(), FUpload);
}

// Nothing closes here. The worker is asked to close, and StateChanged finishes the dialog once the
// worker reports Closed.
void TFormFtpDir::done(int result)
{
    // Once closing, the result is the upload's, whatever closes the window
    // meanwhile.
    if (State() != TFtpDirState::Closing)
        setResult(result);
    FWorker->Close();
}

void TFormFtpDir::ShowListing(const QString &path, const std::vector<TFtpItem> &items)
{
    // A folder already in the box, even in other case, is removed and added again at the end. For
    // example, with "/" and "/www" listed, showing "/WWW" leaves "/" and "/WWW". setCurrentIndex
    // does not emit activated, so this selection starts no navigation.
    const int old = ComboBoxDir->findText(path, Qt::MatchFixedString); // ignores case
    if (old >= 0)
        ComboBoxDir->removeItem(old);
    ComboBoxDir->addItem(path);
    ComboBoxDir->setCurrentIndex(ComboBoxDir->count() - 1);
    FItems = items;
    // The new listing keeps the sort order of the last header click.
    SortFtpItems(FItems, FSortColumn);
    ShowItems();
    FitColumns();
}

// Dates, sizes and attributes are read whole: their columns fit each folder
// shown, never narrower than they open. The name column keeps the width the
// user gave it, so that a long name does not push the rest out of sight.
void TFormFtpDir::FitColumns()
{
    // Column 0, the name, is skipped. Each other column first fits its contents, then is widened
    // back to its opening width if needed. For example, size contents of 40 give 60, and contents
    // of 90 give 90.
    for (int column = 1; column < ListView1->columnCount(); ++column) {
        ListView1->resizeColumnToContents(column);
        ListView1->setColumnWidth(column, std::max(ListView1->columnWidth(column), ColumnWidths[column]));
    }
}

bool TFormFtpDir::AskName(QString &name)
{
    // name holds the proposal on entry and the user's text on return; InputText's answer is passed
    // back unchanged.
    return FPrompt.InputText(this, QStringLiteral("ファイル名"), QStringLiteral("ファイル名を入力してください。"),
                             name);
}

IPrompt::TAnswer TFormFtpDir::AskOverwrite(const QString &name, bool known)
{
    // When the worker could not check whether the file exists, the question says so instead of
    // claiming it exists.
    if (!known)
        return FPrompt.Ask(this, name + QStringLiteral("がFTPサーバーに既に存在するかどうか確かめられませんでした。\n"
                                                       "存在する場合、上書きしますか？"));
    return FPrompt.Ask(this, name + QStringLiteral("は既に存在します。\n上書きしますか？"));
}

void TFormFtpDir::StepEnded(const TFtpStepEnd &end)
{
    switch (end.Step) {
    case TFtpStepEnd::TStep::Start:
        // The worker closes itself when it has nothing more to do; the window
        // follows it.
        if (end.Finished)
            setResult(end.UploadSucceeded ? QDialog::Accepted : QDialog::Rejected);
        break;
    case TFtpStepEnd::TStep::CurrentDir:
        OfferHtmlDir(end);
        break;
    // A finished navigation needs nothing here; its listing arrives through ShowListing.
    case TFtpStepEnd::TStep::Navigate:
        break;
    }
}

void TFormFtpDir::StateChanged(TFtpDirState state)
{
    UpdateActions();
    // The base QDialog::done is called directly, because the override would only ask the worker to
    // close again. The result is the one kept by done or by StepEnded.
    if (state == TFtpDirState::Closed)
        QDialog::done(result());
}

void TFormFtpDir::OfferHtmlDir(const TFtpStepEnd &end)
{
    // A refusal always goes to the prompt's warning box, never to FOnError, and offers no folder.
    if (!end.Refusal.isEmpty()) {
        FPrompt.ShowWarning(this, QStringLiteral("エラーが発生しました。\n") + end.Refusal +
                                      QStringLiteral("\nもしもPASVモードが無効であれば、PASVモードをお試しください。"));
        return;
    }
    // Nothing is asked when there is no folder, no config to write it into, or the window is no
    // longer idle, for example while closing.
    if (end.CurrentDir.isEmpty() || !FConfig || State() != TFtpDirState::Idle)
        return;
    const QString question = end.CurrentDir + QStringLiteral("をHTMLフォルダーに設定します。よろしいですか？");
    if (FPrompt.Ask(this, question) == IPrompt::TAnswer::Yes)
        FConfig->FDirHtml = end.CurrentDir;
}

void TFormFtpDir::ListView1ColumnClick(int Column)
{
    // The column number is passed on as clicked. The items already held are sorted again without
    // asking the server, and the widths stay as they are.
    FSortColumn = Column;
    SortFtpItems(FItems, FSortColumn);
    ShowItems();
}

void TFormFtpDir::ListView1DblClick()
{
    const QModelIndexList selected = ListView1->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    const int index = selected.first().row();
    // The row is checked against FItems before use, and only directories are entered. A
    // double-click on a file does nothing.
    if (index < 0 || index >= static_cast<int>(FItems.size()) || !FItems[index].IsDirectory)
        return;
    FWorker->EnterDir(FItems[index].Name);
}

void TFormFtpDir::ComboBoxDirChange(int Index)
{
    // activated can carry -1 when nothing is chosen; that case is ignored.
    if (Index < 0)
        return;
    FWorker->GoToDir(ComboBoxDir->itemText(Index));
}

void TFormFtpDir::ActionDirMoveUpExecute()
{
    // Each action only hands a step to the worker. What it finds comes back later through
    // ShowListing and StepEnded.
    FWorker->MoveUp();
}

void TFormFtpDir::ActionDirHtmlExecute()
{
    // The folder read here comes back in StepEnded as a CurrentDir step, which leads to
    // OfferHtmlDir asking the user.
    FWorker->ReadCurrentDir();
}
