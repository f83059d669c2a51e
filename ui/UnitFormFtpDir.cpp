// The FTP window: its components, the handlers on the user-interface thread,
// and the worker that owns the connection.
#include "ui/UnitFormFtpDir.h"

#include "platform/Exceptions.h"
#include "utility/FTP.h"

#include <Poco/Exception.h>
#include <Poco/Net/FTPClientSession.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/SocketStream.h>
#include <Poco/Net/StreamSocket.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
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

#include <atomic>
#include <exception>
#include <mutex>
#include <optional>

namespace {

const QString ConnectErrorText = QStringLiteral("FTPサーバーに接続できませんでした。\n");
const QString UploadErrorText = QStringLiteral("ファイルのアップロードでエラーが発生しました。\n");

// Raised inside the worker when the window is closing; never reported.
struct EFtpAborted
{
};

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

QString MessageOf(const Poco::Exception &e)
{
    return QString::fromStdString(e.message().empty() ? e.displayText() : e.message());
}

// The session, with access to its control and data sockets so that the window
// can end a blocked call from its own thread.
class TFtpSession final : public Poco::Net::FTPClientSession
{
public:
    explicit TFtpSession(const Poco::Net::StreamSocket &control) : Poco::Net::FTPClientSession(control, true) {}

    Poco::Net::StreamSocket DataSocket() const
    {
        return _pDataStream ? _pDataStream->socket() : Poco::Net::StreamSocket();
    }
};

void ShutDown(Poco::Net::StreamSocket &socket)
{
    try {
        if (socket.impl()->initialized())
            socket.shutdown();
    } catch (...) {
        // Already closed by the peer or by the session: nothing to end.
    }
}

} // namespace

// Owns the connection and the thread it is used on. Everything in here except
// Interrupt() runs on the worker thread.
class TFormFtpDir::TWorker final
{
public:
    explicit TWorker(TFormFtpDir &form) : FForm(form)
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
    std::atomic<bool> FAbort{false};

    // Runs a step on the user-interface thread while the worker waits; a
    // failure of the step is raised here, on the worker.
    template <class F> auto Sync(F &&step)
    {
        using R = std::invoke_result_t<F>;
        if constexpr (std::is_void_v<R>) {
            FForm.CallSynchronised([&step] { step(); });
        } else {
            R result{};
            FForm.CallSynchronised([&step, &result] { result = step(); });
            return result;
        }
    }

    void Connect(const Ftp::TFtpConfig &config);
    // Lists the current folder, shows it and returns what it listed.
    std::vector<TFtpItem> RefreshList();
    bool ProcessUploadQueue();
    bool UploadFile(const TUploadFile &entry);
    void ChangeDir(const QString &path);
    void ChangeToParent();
    QString CurrentDir();
    void Disconnect();

    // Called on the user-interface thread: ends a blocked network call.
    void Interrupt()
    {
        FAbort = true;
        std::lock_guard lock(FSocketMutex);
        ShutDown(FControlSocket);
        ShutDown(FDataSocket);
    }

private:
    TFtpSession &Session()
    {
        if (!FSession)
            throw Exception(QStringLiteral("FTPサーバーに接続していません。"));
        return *FSession;
    }
    void CheckAbort() const
    {
        if (FAbort)
            throw EFtpAborted();
    }
    void StoreFile(const QString &localFile, const QString &remoteName);

    TFormFtpDir &FForm;
    bool FAskOverwrite = true;
    std::unique_ptr<TFtpSession> FSession;
    std::mutex FSocketMutex; // guards the two socket handles below
    Poco::Net::StreamSocket FControlSocket;
    Poco::Net::StreamSocket FDataSocket;
};

void TFormFtpDir::TWorker::Connect(const Ftp::TFtpConfig &config)
{
    if (config.FPort < 1 || config.FPort > 65535)
        throw EArgumentException(
            QStringLiteral("ポート番号%1は使えません。1以上65535以下の数値を指定してください。").arg(config.FPort));
    if (!IsSafeFtpName(config.FUser) || !IsSafeFtpName(config.FPassword))
        throw EArgumentException(
            QStringLiteral("ユーザー名またはパスワードに改行などの使えない文字が含まれています。"));

    FAskOverwrite = config.FIsOverride;
    FForm.AddLog(QStringLiteral("%1:%2 に接続しています...").arg(config.FHost).arg(config.FPort));
    const Poco::Timespan timeout(30, 0);
    Poco::Net::StreamSocket socket;
    socket.connect(Poco::Net::SocketAddress(config.FHost.toStdString(), static_cast<Poco::UInt16>(config.FPort)),
                   timeout);
    {
        std::lock_guard lock(FSocketMutex);
        FControlSocket = socket;
    }
    CheckAbort();
    FForm.AddLog(QStringLiteral("接続しました。"));
    FSession = std::make_unique<TFtpSession>(socket);
    FSession->setTimeout(timeout);
    FSession->login(config.FUser.toStdString(), config.FPassword.toStdString());
    FSession->setFileType(Poco::Net::FTPClientSession::TYPE_TEXT);
    FSession->setPassive(config.FPassive);
    FForm.AddLog(QStringLiteral("ログインしました。"));
}

std::vector<TFtpItem> TFormFtpDir::TWorker::RefreshList()
{
    std::string listing;
    {
        std::istream &in = Session().beginList(std::string(), true);
        listing.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        Session().endList();
    }
    CheckAbort();
    const QString path = CurrentDir();
    std::vector<TFtpItem> items = ToFtpItems(ParseFtpListing(QByteArray::fromStdString(listing)));
    Sync([this, &path, &items] {
        QComboBox *history = FForm.ComboBoxDir;
        const int old = history->findText(path, Qt::MatchFixedString); // ignores case
        if (old >= 0)
            history->removeItem(old);
        history->addItem(path);
        history->setCurrentIndex(history->count() - 1);
        FForm.Items = items;
        SortFtpItems(FForm.Items, FForm.SortColumn);
        FForm.ShowItems();
    });
    return items;
}

QString TFormFtpDir::TWorker::CurrentDir()
{
    return QString::fromStdString(Session().getWorkingDirectory());
}

void TFormFtpDir::TWorker::ChangeDir(const QString &path)
{
    if (!IsSafeFtpName(path))
        throw EArgumentException(QStringLiteral("フォルダー名に改行などの使えない文字が含まれています。"));
    Session().setWorkingDirectory(path.toStdString());
}

void TFormFtpDir::TWorker::ChangeToParent()
{
    Session().cdup();
}

bool TFormFtpDir::TWorker::ProcessUploadQueue()
{
    while (true) {
        std::optional<TUploadFile> entry = Sync([this] {
            std::optional<TUploadFile> front;
            if (!FForm.UploadFiles.empty()) {
                front = FForm.UploadFiles.front();
                FForm.UploadFiles.pop_front();
            }
            return front;
        });
        if (!entry)
            return true;
        if (!UploadFile(*entry))
            return false;
    }
}

bool TFormFtpDir::TWorker::UploadFile(const TUploadFile &entry)
{
    try {
        ChangeDir(entry.RemoteDir);
        const std::vector<TFtpItem> listed = RefreshList();
        QString name = entry.RemoteName;
        if (name.isEmpty()) {
            const bool ok = Sync([this, &name] {
                if (FForm.FClosing)
                    return false;
                return FForm.FPrompt.InputText(&FForm, QStringLiteral("ファイル名"),
                                               QStringLiteral("ファイル名を入力してください。"), name);
            });
            if (!ok)
                return true;
        }
        if (!IsSafeFtpName(name))
            throw EArgumentException(QStringLiteral("ファイル名に改行などの使えない文字が含まれています。"));
        if (FAskOverwrite && ExistsFtpItem(listed, name, false)) {
            if (FForm.FUnattended)
                throw Exception(UnattendedOverwriteText(entry.RemoteDir, name));
            const IPrompt::TAnswer answer = Sync([this, &name] {
                if (FForm.FClosing)
                    return IPrompt::TAnswer::Cancel;
                return FForm.FPrompt.Ask(&FForm, name + QStringLiteral("は既に存在します。\n上書きしますか？"));
            });
            if (answer == IPrompt::TAnswer::Cancel)
                return false;
            if (answer == IPrompt::TAnswer::No)
                return true;
        }
        StoreFile(entry.LocalFile, name);
        FForm.AddLog(name + QStringLiteral("をアップロードしました。"));
        return true;
    } catch (const EFtpAborted &) {
        throw;
    } catch (const Poco::Exception &e) {
        if (FAbort)
            throw EFtpAborted();
        FForm.ReportError(UploadErrorText + MessageOf(e));
    } catch (const Exception &e) {
        FForm.ReportError(UploadErrorText + e.Message());
    } catch (const std::exception &e) {
        FForm.ReportError(UploadErrorText + QString::fromLocal8Bit(e.what()));
    }
    return false;
}

void TFormFtpDir::TWorker::StoreFile(const QString &localFile, const QString &remoteName)
{
    QFile file(localFile);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("ファイル %1 を開けません。%2").arg(localFile, file.errorString()));
    std::ostream &out = Session().beginUpload(remoteName.toStdString());
    {
        std::lock_guard lock(FSocketMutex);
        FDataSocket = FSession->DataSocket();
    }
    bool written = true;
    QString readError;
    QByteArray chunk;
    while (!FAbort && written) {
        chunk = file.read(64 * 1024);
        if (chunk.isEmpty()) {
            if (file.error() != QFileDevice::NoError)
                readError = file.errorString();
            break;
        }
        written = static_cast<bool>(out.write(chunk.constData(), chunk.size()));
    }
    out.flush();
    written = written && static_cast<bool>(out);
    {
        // The session closes the data connection to end the transfer; no
        // second handle may keep it open.
        std::lock_guard lock(FSocketMutex);
        FDataSocket = Poco::Net::StreamSocket();
    }
    if (FAbort) {
        try {
            FSession->abort();
        } catch (...) {
            // The connection is going away with the window.
        }
        throw EFtpAborted();
    }
    FSession->endUpload();
    if (!readError.isEmpty())
        throw EInOutError(QStringLiteral("ファイル %1 を読めません。%2").arg(localFile, readError));
    if (!written)
        throw EInOutError(QStringLiteral("%1 の送信が途中で切れました。").arg(remoteName));
}

void TFormFtpDir::TWorker::Disconnect()
{
    if (FSession) {
        try {
            // Quickly, as the window is closing; the server ends the session
            // itself when the reply does not come.
            FSession->setTimeout(Poco::Timespan(5, 0));
            FSession->close();
        } catch (...) {
        }
        FSession.reset();
    }
    std::lock_guard lock(FSocketMutex);
    FControlSocket = Poco::Net::StreamSocket();
    FDataSocket = Poco::Net::StreamSocket();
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
    Config = config;
}

void TFormFtpDir::AddUploadFile(const QString &RemoteDir, const QString &LocalFile, const QString &RemoteName)
{
    UploadFiles.push_back({RemoteDir, LocalFile, RemoteName});
    UploadMode = true;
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

void TFormFtpDir::CallSynchronised(const std::function<void()> &step)
{
    if (QThread::currentThread() == thread()) {
        step();
        return;
    }
    // No failure may cross the event loop: it is handed back to the caller.
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        this,
        [this, &step, &failure] {
            try {
                RunSynchronised(step);
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
}

void TFormFtpDir::ReportError(const QString &Message)
{
    CallSynchronised([this, &Message] {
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
    CallSynchronised([this, &Line] { MemoLog->appendPlainText(Line); });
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
    for (const TFtpItem &item : Items)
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
    const Ftp::TFtpConfig config = Config ? *Config : Ftp::TFtpConfig();
    const bool uploadMode = UploadMode;
    FBusy = true;
    UpdateActions();
    QMetaObject::invokeMethod(&FWorker->FContext, [this, config, uploadMode] {
        TWorker &worker = *FWorker;
        bool close = false;
        try {
            worker.Connect(config);
            worker.Sync([this] {
                FConnected = true;
                UpdateActions();
            });
        } catch (const EFtpAborted &) {
            close = true;
        } catch (const Poco::Exception &e) {
            if (!worker.FAbort)
                ReportError(ConnectErrorText + MessageOf(e));
            close = true;
        } catch (const Exception &e) {
            ReportError(ConnectErrorText + e.Message());
            close = true;
        } catch (const std::exception &e) {
            ReportError(ConnectErrorText + QString::fromLocal8Bit(e.what()));
            close = true;
        } catch (...) {
            ReportError(ConnectErrorText);
            close = true;
        }
        if (!close) {
            try {
                if (uploadMode) {
                    const bool result = worker.ProcessUploadQueue();
                    worker.Sync([this, result] { UploadResult = result; });
                    close = true;
                } else {
                    worker.RefreshList();
                }
            } catch (const EFtpAborted &) {
                close = true;
            } catch (const Poco::Exception &e) {
                if (!worker.FAbort)
                    ReportError(MessageOf(e));
                close = uploadMode;
            } catch (const Exception &e) {
                ReportError(e.Message());
                close = uploadMode;
            } catch (const std::exception &e) {
                ReportError(QString::fromLocal8Bit(e.what()));
                close = uploadMode;
            } catch (...) {
                close = uploadMode;
            }
        }
        QMetaObject::invokeMethod(
            this, [this, close] { RequestFinished(close); }, Qt::QueuedConnection);
    });
}

void TFormFtpDir::PostRequest(std::function<void(TWorker &)> request)
{
    if (!FWorker || FBusy || FClosing || !FConnected)
        return;
    FBusy = true;
    UpdateActions();
    QMetaObject::invokeMethod(&FWorker->FContext, [this, request = std::move(request)] {
        try {
            request(*FWorker);
        } catch (const EFtpAborted &) {
        } catch (const Poco::Exception &e) {
            if (!FWorker->FAbort)
                ReportError(MessageOf(e));
        } catch (const Exception &e) {
            ReportError(e.Message());
        } catch (const std::exception &e) {
            ReportError(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            ReportError(QStringLiteral("不明なエラーが発生しました。"));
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
        FWorker->Interrupt();
    TWorker *worker = FWorker.get();
    QThread *formThread = thread();
    // Queued behind a running request: say goodbye to the server, hand the
    // context back and end the thread's loop.
    QMetaObject::invokeMethod(&worker->FContext, [worker, formThread] {
        worker->Disconnect();
        worker->FContext.moveToThread(formThread);
        QThread::currentThread()->quit();
    });
    // Serve the worker's calls on this thread until it has ended; a bare wait
    // could deadlock on a call it is blocked in. The calls are also delivered
    // directly: event processing does not deliver posted calls when the close
    // itself came from one.
    while (!worker->FThread.wait(QDeadlineTimer(10))) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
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
    SortColumn = Column;
    SortFtpItems(Items, SortColumn);
    ShowItems();
}

void TFormFtpDir::ListView1DblClick()
{
    const QModelIndexList selected = ListView1->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    const int index = selected.first().row();
    if (index < 0 || index >= static_cast<int>(Items.size()) || !Items[index].IsDirectory)
        return;
    const QString name = Items[index].Name;
    PostRequest([name](TWorker &worker) {
        worker.ChangeDir(name);
        worker.RefreshList();
    });
}

void TFormFtpDir::ComboBoxDirChange(int Index)
{
    if (Index < 0)
        return;
    const QString path = ComboBoxDir->itemText(Index);
    PostRequest([path](TWorker &worker) {
        if (path != worker.CurrentDir()) {
            worker.ChangeDir(path);
            worker.RefreshList();
        }
    });
}

void TFormFtpDir::ActionDirMoveUpExecute()
{
    PostRequest([](TWorker &worker) {
        worker.ChangeToParent();
        worker.RefreshList();
    });
}

void TFormFtpDir::ActionDirHtmlExecute()
{
    PostRequest([this](TWorker &worker) {
        try {
            const QString path = worker.CurrentDir();
            worker.Sync([this, &path] {
                if (FClosing || !Config)
                    return;
                const QString question = path + QStringLiteral("をHTMLフォルダーに設定します。よろしいですか？");
                if (FPrompt.Ask(this, question) == IPrompt::TAnswer::Yes)
                    Config->FDirHtml = path;
            });
        } catch (const Poco::Net::FTPException &e) {
            if (worker.FAbort)
                throw EFtpAborted();
            const QString message = QStringLiteral("エラーが発生しました。\n") + MessageOf(e) +
                                    QStringLiteral("\nもしもPASVモードが無効であれば、PASVモードをお試しください。");
            worker.Sync([this, &message] { FPrompt.ShowWarning(this, message); });
        }
    });
}
