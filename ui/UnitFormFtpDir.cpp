// The FTP window: its components, its handlers on the user-interface thread,
// and the steps its worker thread runs on the connection.
#include "ui/UnitFormFtpDir.h"

#include "platform/CrossThread.h"
#include "platform/Exceptions.h"
#include "utility/errors/ErrorText.h"
#include "utility/ftp/FTP.Session.h"
#include "utility/ftp/FTP.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <map>
#include <optional>
#include <utility>

namespace {

const QString ConnectErrorText = QStringLiteral("FTPサーバーに接続できませんでした。\n");
const QString UploadErrorText = QStringLiteral("ファイルのアップロードでエラーが発生しました。\n");

// Why an unattended upload stops at a file that exists on the server.
QString UnattendedOverwriteText(const QString &remoteDir, const QString &name)
{
    QString path = remoteDir;
    if (!path.isEmpty() && !path.endsWith(u'/'))
        path += u'/';
    return QStringLiteral("%1 はFTPサーバーに既に存在します。無人実行では上書きの確認に答える人がいないため、"
                          "アップロードを中止しました。上書きしてよい場合は、コマンドラインに --ftp-overwrite=0 "
                          "を指定するか、プロジェクトのFTP設定で「すでに同名のファイルが存在するとき、上書きするか確認"
                          "する。」のチェックを外してください。")
        .arg(path + name);
}

} // namespace

// The connection and the thread it is used on; its context object receives
// the requests of the window.
class TFormFtpDir::TWorker final
{
public:
    explicit TWorker(TFormFtpDir &form) : FSession([&form](const QString &line) { form.AddLog(line); })
    {
        FContext.moveToThread(&FThread);
        FThread.setObjectName(QStringLiteral("FtpWorker"));
        FThread.start();
    }

    ~TWorker()
    {
        // The owner has joined the thread before.
        Q_ASSERT(FThread.isFinished() || !FThread.isRunning());
    }

    QThread FThread;
    QObject FContext;
    Ftp::TFtpSession FSession;
};

template <class F> auto TFormFtpDir::Synchronised(F &&step)
{
    return CallOnThread(this, [this, &step] {
        using R = std::invoke_result_t<F &>;
        if constexpr (std::is_void_v<R>) {
            RunSynchronised(step);
        } else {
            std::optional<R> result;
            RunSynchronised([&] { result.emplace(step()); });
            return std::move(*result);
        }
    });
}

std::vector<TFtpItem> TFormFtpDir::RefreshList(QString *listedPath)
{
    Ftp::TFtpSession &session = FWorker->FSession;
    const QByteArray listing = session.List();
    const QString path = session.CurrentDir();
    std::vector<TFtpItem> items = ToFtpItems(ParseFtpListing(listing));
    Synchronised([this, &path, &items] {
        const int old = ComboBoxDir->findText(path, Qt::MatchFixedString); // ignores case
        if (old >= 0)
            ComboBoxDir->removeItem(old);
        ComboBoxDir->addItem(path);
        ComboBoxDir->setCurrentIndex(ComboBoxDir->count() - 1);
        FItems = items;
        SortFtpItems(FItems, FSortColumn);
        ShowItems();
    });
    if (listedPath)
        *listedPath = path;
    return items;
}

void TFormFtpDir::ChangeDirAndRefresh(const QString &path)
{
    FWorker->FSession.ChangeDir(path);
    RefreshList();
}

bool TFormFtpDir::ProcessUploadQueue()
{
    const std::list<TUploadFile> queue = Synchronised([this] { return std::exchange(FUploadFiles, {}); });
    try {
        std::vector<TUploadFile> plan;
        if (!PlanUploads(queue, plan))
            return false;
        SendUploads(plan);
        return true;
    } catch (const Ftp::EFtpInterrupted &) {
        throw;
    } catch (...) {
        ReportError(UploadErrorText + ErrorText());
    }
    return false;
}

bool TFormFtpDir::PlanUploads(const std::list<TUploadFile> &queue, std::vector<TUploadFile> &plan)
{
    // Every folder is listed once, before anything is sent, so that every
    // question is answered first: a Cancel then sends nothing, and a run that
    // cannot ask stops before the live site holds a mix of new and old pages.
    std::map<QString, TListedDir> listed;
    for (const TUploadFile &entry : queue) {
        if (listed.count(entry.RemoteDir))
            continue;
        FWorker->FSession.ChangeDir(entry.RemoteDir);
        TListedDir &dir = listed[entry.RemoteDir];
        dir.Items = RefreshList(&dir.Path);
    }
    for (const TUploadFile &entry : queue) {
        const TListedDir &dir = listed.at(entry.RemoteDir);
        QString name = entry.RemoteName;
        if (name.isEmpty() && !AskName(name))
            continue;
        if (FAskOverwrite && ExistsFtpItem(dir.Items, name, false)) {
            if (FUnattended)
                throw Exception(UnattendedOverwriteText(dir.Path, name));
            const IPrompt::TAnswer answer = AskOverwrite(name);
            if (answer == IPrompt::TAnswer::Cancel)
                return false;
            if (answer == IPrompt::TAnswer::No)
                continue;
        }
        plan.push_back({dir.Path, entry.LocalFile, name});
    }
    return true;
}

void TFormFtpDir::SendUploads(const std::vector<TUploadFile> &plan)
{
    QString current;
    for (const TUploadFile &upload : plan) {
        if (upload.RemoteDir != current) {
            FWorker->FSession.ChangeDir(upload.RemoteDir);
            current = upload.RemoteDir;
        }
        FWorker->FSession.StoreFile(upload.LocalFile, upload.RemoteName);
        AddLog(upload.RemoteName + QStringLiteral("をアップロードしました。"));
    }
}

bool TFormFtpDir::AskName(QString &name)
{
    return Synchronised([this, &name] {
        if (FClosing)
            return false;
        return FPrompt.InputText(this, QStringLiteral("ファイル名"), QStringLiteral("ファイル名を入力してください。"),
                                 name);
    });
}

IPrompt::TAnswer TFormFtpDir::AskOverwrite(const QString &name)
{
    return Synchronised([this, &name] {
        if (FClosing)
            return IPrompt::TAnswer::Cancel;
        const IPrompt::TAnswer answer =
            FPrompt.Ask(this, name + QStringLiteral("は既に存在します。\n上書きしますか？"));
        // Closed from inside the box: nothing more is sent.
        return FClosing ? IPrompt::TAnswer::Cancel : answer;
    });
}

TFormFtpDir::TFormFtpDir(IPrompt &prompt, QWidget *parent) : QDialog(parent), FPrompt(prompt)
{
    setObjectName(QStringLiteral("FormFtpDir"));
    setWindowTitle(QStringLiteral("FTPフォルダー参照"));
    CreateComponents();
    resize(QSize(426, 293).expandedTo(minimumSizeHint()));
    ComboBoxDir->clear();
    MemoLog->clear();
    OnError = [this](const QString &message) { ShowWarning(message); };
    UpdateActions();
}

TFormFtpDir::~TFormFtpDir()
{
    StopWorker();
}

void TFormFtpDir::CreateComponents()
{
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
    ListView1->headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    ListView1->setColumnWidth(0, 150);
    ListView1->setColumnWidth(1, 120);
    ListView1->setColumnWidth(2, 60);
    ListView1->setColumnWidth(3, 80);
    ListView1->header()->setSectionsClickable(true);
    connect(ListView1->header(), &QHeaderView::sectionClicked, this, &TFormFtpDir::ListView1ColumnClick);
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
    FUploadFiles.push_back({RemoteDir, LocalFile, RemoteName});
    FUploadMode = true;
}

void TFormFtpDir::SetHtmlDirButtonVisible(bool Visible)
{
    BtnHtmlDir->setVisible(Visible);
    FHtmlDirAllowed = Visible;
    UpdateActions();
}

void TFormFtpDir::ShowWarning(const QString &Message)
{
    FPrompt.ShowWarning(this, Message);
}

void TFormFtpDir::ReportError(const QString &Message)
{
    Synchronised([this, &Message] {
        try {
            if (OnError)
                OnError(Message);
        } catch (...) {
            // An error callback that fails has no one left to tell.
        }
    });
}

void TFormFtpDir::AddLog(const QString &Line)
{
    Synchronised([this, &Line] { MemoLog->appendPlainText(Line); });
}

void TFormFtpDir::UpdateActions()
{
    const bool ready = FConnected && !FBusy && !FClosing;
    ActionDirMoveUp->setEnabled(ready);
    ActionDirHtml->setEnabled(ready && FHtmlDirAllowed);
    // Requests of the window wait until the connection is free.
    ListView1->setEnabled(!FBusy);
    ComboBoxDir->setEnabled(ready);
}

void TFormFtpDir::ShowItems()
{
    TFtpItem::TDisplayFtpItem display(ListView1, style()->standardIcon(QStyle::SP_DirIcon),
                                      style()->standardIcon(QStyle::SP_FileIcon));
    for (const TFtpItem &item : FItems)
        display(item);
}

void TFormFtpDir::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!FStarted) {
        FStarted = true;
        // Starts once the window's event loop runs, so everything set before
        // showing is in place.
        QTimer::singleShot(0, this, &TFormFtpDir::StartWorker);
    }
}

void TFormFtpDir::StartWorker()
{
    if (FClosing || FWorker)
        return;
    FWorker = std::make_unique<TWorker>(*this);
    const Ftp::TFtpConfig config = FConfig ? *FConfig : Ftp::TFtpConfig();
    FAskOverwrite = config.FIsOverride;
    FBusy = true;
    UpdateActions();
    QMetaObject::invokeMethod(&FWorker->FContext, [this, config] {
        const bool close = !Connect(config) || RunFirstRequest();
        QMetaObject::invokeMethod(
            this, [this, close] { RequestFinished(close); }, Qt::QueuedConnection);
    });
}

bool TFormFtpDir::Connect(const Ftp::TFtpConfig &config)
{
    try {
        FWorker->FSession.Connect(config);
        Synchronised([this] {
            FConnected = true;
            UpdateActions();
        });
        return true;
    } catch (const Ftp::EFtpInterrupted &) {
    } catch (...) {
        ReportError(ConnectErrorText + ErrorText());
    }
    return false;
}

bool TFormFtpDir::RunFirstRequest()
{
    try {
        if (FUploadMode) {
            const bool result = ProcessUploadQueue();
            Synchronised([this, result] { FUploadResult = result; });
            return true;
        }
        RefreshList();
        return false;
    } catch (const Ftp::EFtpInterrupted &) {
        return true;
    } catch (...) {
        ReportError(ErrorText());
    }
    return FUploadMode;
}

void TFormFtpDir::PostRequest(std::function<void()> request)
{
    if (!FWorker || FBusy || FClosing || !FConnected)
        return;
    FBusy = true;
    UpdateActions();
    QMetaObject::invokeMethod(&FWorker->FContext, [this, request = std::move(request)] {
        try {
            request();
        } catch (const Ftp::EFtpInterrupted &) {
        } catch (...) {
            ReportError(ErrorText());
        }
        QMetaObject::invokeMethod(
            this, [this] { RequestFinished(false); }, Qt::QueuedConnection);
    });
}

void TFormFtpDir::RequestFinished(bool closeWindow)
{
    FBusy = false;
    UpdateActions();
    if (closeWindow && !FClosing)
        done(QDialog::Rejected);
}

void TFormFtpDir::StopWorker()
{
    if (!FWorker)
        return;
    FClosing = true;
    UpdateActions();
    if (FBusy)
        FWorker->FSession.Interrupt();
    TWorker *worker = FWorker.get();
    QThread *formThread = thread();
    // Queued behind a running request: say goodbye to the server, hand the
    // context back and end the thread's loop.
    QMetaObject::invokeMethod(&worker->FContext, [worker, formThread] {
        worker->FSession.Disconnect();
        worker->FContext.moveToThread(formThread);
        QThread::currentThread()->quit();
    });
    JoinServingEvents(worker->FThread);
    // Calls it queued on its way out refer to a worker that is gone.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    FWorker.reset();
    FBusy = false;
    FConnected = false;
}

void TFormFtpDir::RunSynchronised(const std::function<void()> &step)
{
    ++FSyncDepth;
    try {
        step();
    } catch (...) {
        --FSyncDepth;
        throw;
    }
    --FSyncDepth;
    if (FSyncDepth == 0 && FPendingDone) {
        FPendingDone = false;
        const int result = FPendingResult;
        QMetaObject::invokeMethod(
            this, [this, result] { done(result); }, Qt::QueuedConnection);
    }
}

void TFormFtpDir::done(int result)
{
    if (FSyncDepth > 0) {
        // Closed from inside a step the worker waits for (a question box):
        // joining the worker now would wait for that very step.
        FClosing = true;
        FPendingDone = true;
        FPendingResult = result;
        UpdateActions();
        return;
    }
    StopWorker();
    QDialog::done(result);
}

void TFormFtpDir::ListView1ColumnClick(int Column)
{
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
    if (index < 0 || index >= static_cast<int>(FItems.size()) || !FItems[index].IsDirectory)
        return;
    const QString name = FItems[index].Name;
    PostRequest([this, name] { ChangeDirAndRefresh(name); });
}

void TFormFtpDir::ComboBoxDirChange(int Index)
{
    if (Index < 0)
        return;
    const QString path = ComboBoxDir->itemText(Index);
    PostRequest([this, path] {
        if (path != FWorker->FSession.CurrentDir())
            ChangeDirAndRefresh(path);
    });
}

void TFormFtpDir::ActionDirMoveUpExecute()
{
    PostRequest([this] {
        FWorker->FSession.ChangeToParent();
        RefreshList();
    });
}

void TFormFtpDir::ActionDirHtmlExecute()
{
    PostRequest([this] {
        try {
            const QString path = FWorker->FSession.CurrentDir();
            Synchronised([this, &path] {
                if (FClosing || !FConfig)
                    return;
                const QString question = path + QStringLiteral("をHTMLフォルダーに設定します。よろしいですか？");
                if (FPrompt.Ask(this, question) == IPrompt::TAnswer::Yes)
                    FConfig->FDirHtml = path;
            });
        } catch (const Ftp::EFtpReplyError &e) {
            const QString message = QStringLiteral("エラーが発生しました。\n") + e.Message() +
                                    QStringLiteral("\nもしもPASVモードが無効であれば、PASVモードをお試しください。");
            Synchronised([this, &message] { FPrompt.ShowWarning(this, message); });
        }
    });
}
