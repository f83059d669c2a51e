#include "ui/TFtpDirWorker.h"

#include "platform/CrossThread.h"
#include "platform/Exceptions.h"
#include "utility/errors/ErrorText.h"
#include "utility/ftp/FTP.Session.h"
#include "utility/ftp/FTP.h"

#include <map>
#include <optional>
#include <set>
#include <utility>

namespace {

const QString ConnectErrorText = QStringLiteral("FTPサーバーに接続できませんでした。\n");
const QString UploadErrorText = QStringLiteral("ファイルのアップロードでエラーが発生しました。\n");

// name in the server's folder remoteDir, as messages show it.
QString RemotePath(const QString &remoteDir, const QString &name)
{
    if (remoteDir.isEmpty() || remoteDir.endsWith(u'/'))
        return remoteDir + name;
    return remoteDir + u'/' + name;
}

// Why an unattended upload stops at a file that exists on the server, or
// may (known false).
QString UnattendedOverwriteText(const QString &remoteDir, const QString &name, bool known)
{
    const QString what = known ? QStringLiteral("%1 はFTPサーバーに既に存在します。")
                               : QStringLiteral("%1 がFTPサーバーに既に存在するかどうかを確かめられませんでした"
                                                "（フォルダーの一覧を読めず、サーバーもファイルの有無に答えません"
                                                "でした）。");
    return what.arg(RemotePath(remoteDir, name)) +
           QStringLiteral("無人実行では上書きの確認に答える人がいないため、"
                          "アップロードを中止しました。上書きしてよい場合は、コマンドラインに --ftp-overwrite=0 "
                          "を指定するか、プロジェクトのFTP設定で「すでに同名のファイルが存在するとき、上書きするか確認"
                          "する。」のチェックを外してください。");
}

} // namespace

struct TFtpDirWorker::TPlannedUpload
{
    TFtpUploadFile File;
    Ftp::TReplacedFile Replaced;
};

QString TFtpDirWorker::UnsentText(const std::vector<TPlannedUpload> &plan, std::size_t sent)
{
    return QStringLiteral("アップロードする %1 件のファイルのうち %2 件を送信し、%3 以降の %4 件は送信して"
                          "いません。")
        .arg(plan.size())
        .arg(sent)
        .arg(RemotePath(plan[sent].File.RemoteDir, plan[sent].File.RemoteName))
        .arg(plan.size() - sent);
}

TFtpDirWorker::TFtpDirWorker(IFtpDirView &view)
    : FView(&view), FSession(std::make_unique<Ftp::TFtpSession>(
                        [this](const QString &line) { Tell([&line](IFtpDirView &v) { v.AddLog(line); }); }))
{
    FThread.setObjectName(QStringLiteral("FtpWorker"));
    connect(&FThread, &QThread::finished, this, &TFtpDirWorker::ThreadFinished);
}

TFtpDirWorker::~TFtpDirWorker()
{
    Shutdown();
}

void TFtpDirWorker::SetState(TFtpDirState state)
{
    FState = state;
    if (FView)
        FView->StateChanged(state);
}

void TFtpDirWorker::Post(std::function<void()> step)
{
    QMetaObject::invokeMethod(&FContext, std::move(step), Qt::QueuedConnection);
}

void TFtpDirWorker::Start(const Ftp::TFtpConfig &config, const TFtpUploadJob &job)
{
    if (FState != TFtpDirState::NotStarted)
        return;
    SetState(TFtpDirState::Starting);
    FContext.moveToThread(&FThread);
    FThread.start();
    Post([this, config, job] { RunStart(config, job); });
}

bool TFtpDirWorker::Request(TFtpStepEnd::TStep step, std::function<void(TFtpStepEnd &)> work)
{
    if (FState != TFtpDirState::Idle)
        return false;
    SetState(TFtpDirState::Busy);
    Post([this, step, work = std::move(work)] {
        TFtpStepEnd end;
        end.Step = step;
        try {
            work(end);
        } catch (const Ftp::EFtpInterrupted &) {
        } catch (...) {
            const QString message = ErrorText();
            Tell([&message](IFtpDirView &view) { view.ReportError(message); });
        }
        EndStep(end);
    });
    return true;
}

bool TFtpDirWorker::EnterDir(const QString &name)
{
    return Request(TFtpStepEnd::TStep::Navigate, [this, name](TFtpStepEnd &) {
        FSession->ChangeDir(name);
        RefreshList();
    });
}

bool TFtpDirWorker::GoToDir(const QString &path)
{
    return Request(TFtpStepEnd::TStep::Navigate, [this, path](TFtpStepEnd &) {
        if (path == FSession->CurrentDir())
            return;
        FSession->ChangeDir(path);
        RefreshList();
    });
}

bool TFtpDirWorker::MoveUp()
{
    return Request(TFtpStepEnd::TStep::Navigate, [this](TFtpStepEnd &) {
        FSession->ChangeToParent();
        RefreshList();
    });
}

bool TFtpDirWorker::ReadCurrentDir()
{
    return Request(TFtpStepEnd::TStep::CurrentDir, [this](TFtpStepEnd &end) {
        try {
            end.CurrentDir = FSession->CurrentDir();
        } catch (const Ftp::EFtpReplyError &e) {
            end.Refusal = e.Message();
        }
    });
}

void TFtpDirWorker::Close()
{
    switch (FState) {
    case TFtpDirState::NotStarted:
    case TFtpDirState::Closed:
        SetState(TFtpDirState::Closed);
        return;
    case TFtpDirState::Closing:
        return;
    case TFtpDirState::Starting:
    case TFtpDirState::Busy:
        // Ends a transfer or a wait for the server at once.
        FSession->Interrupt();
        break;
    case TFtpDirState::Idle:
        break;
    }
    SetState(TFtpDirState::Closing);
    QThread *home = thread();
    // Queued behind a running step: say goodbye to the server, hand the
    // context back and end the thread's loop.
    Post([this, home] {
        FSession->Disconnect();
        FContext.moveToThread(home);
        FThread.quit();
    });
}

void TFtpDirWorker::Shutdown()
{
    FView = nullptr;
    if (FState == TFtpDirState::NotStarted || FState == TFtpDirState::Closed) {
        FState = TFtpDirState::Closed;
        return;
    }
    Close();
    // The worker may be waiting for a report: serve them until it has ended.
    JoinServingEvents(FThread);
    FState = TFtpDirState::Closed;
}

void TFtpDirWorker::StepDone(const TFtpStepEnd &end)
{
    if (FState == TFtpDirState::Starting || FState == TFtpDirState::Busy)
        SetState(TFtpDirState::Idle);
    if (end.Finished)
        Close();
    if (FView)
        FView->StepEnded(end);
}

void TFtpDirWorker::ThreadFinished()
{
    if (FState == TFtpDirState::Closed)
        return;
    // The thread has left its loop and reports nothing more.
    FThread.wait();
    SetState(TFtpDirState::Closed);
}

void TFtpDirWorker::EndStep(const TFtpStepEnd &end)
{
    QMetaObject::invokeMethod(
        this, [this, end] { StepDone(end); }, Qt::QueuedConnection);
}

void TFtpDirWorker::Tell(const std::function<void(IFtpDirView &)> &call)
{
    CallOnThread(this, [this, &call] {
        if (FView)
            call(*FView);
    });
}

template <class R> R TFtpDirWorker::Ask(R fallback, const std::function<R(IFtpDirView &)> &question)
{
    return CallOnThread(this, [&]() -> R {
        if (!FView || FState == TFtpDirState::Closing)
            return fallback;
        R answer = question(*FView);
        return FView && FState != TFtpDirState::Closing ? answer : fallback;
    });
}

void TFtpDirWorker::RunStart(const Ftp::TFtpConfig &config, const TFtpUploadJob &job)
{
    TFtpStepEnd end;
    end.Step = TFtpStepEnd::TStep::Start;
    end.Finished = true;
    try {
        FSession->Connect(config);
    } catch (const Ftp::EFtpInterrupted &) {
        return EndStep(end);
    } catch (...) {
        const QString message = ConnectErrorText + ErrorText();
        Tell([&message](IFtpDirView &view) { view.ReportError(message); });
        return EndStep(end);
    }
    try {
        if (job.Files.empty()) {
            // Browsing: the window stays open, also when the listing fails.
            end.Finished = false;
            RefreshList();
        } else {
            end.UploadSucceeded = Upload(job, config.FIsOverride);
        }
    } catch (const Ftp::EFtpInterrupted &) {
    } catch (...) {
        const QString message = ErrorText();
        Tell([&message](IFtpDirView &view) { view.ReportError(message); });
    }
    EndStep(end);
}

TFtpDirWorker::TListing TFtpDirWorker::RefreshList()
{
    TListing listed;
    const QByteArray listing = FSession->List();
    listed.Path = FSession->CurrentDir();
    const TFtpListing parsed = ParseFtpListing(listing);
    listed.Items = ToFtpItems(parsed.Entries);
    listed.Whole = parsed.Whole;
    Tell([&listed](IFtpDirView &view) { view.ShowListing(listed.Path, listed.Items); });
    return listed;
}

bool TFtpDirWorker::Upload(const TFtpUploadJob &job, bool askOverwrite)
{
    std::vector<TPlannedUpload> plan;
    std::optional<std::size_t> sent; // set once sending begins
    try {
        if (!PlanUploads(job, askOverwrite, plan))
            return false;
        sent = 0;
        SendUploads(plan, *sent);
        return true;
    } catch (const Ftp::EFtpInterrupted &) {
        throw;
    } catch (...) {
        QString message = UploadErrorText + ErrorText();
        if (sent && *sent < plan.size())
            message += u'\n' + UnsentText(plan, *sent);
        // The window's log keeps the reason after the box is gone.
        Tell([&message](IFtpDirView &view) {
            view.AddLog(message);
            view.ReportError(message);
        });
    }
    return false;
}

bool TFtpDirWorker::PlanUploads(const TFtpUploadJob &job, bool askOverwrite, std::vector<TPlannedUpload> &plan)
{
    // Every folder is listed once, before anything is sent, so that every
    // question is answered first: a Cancel then sends nothing, and a run that
    // cannot ask stops before the live site holds a mix of new and old pages.
    std::map<QString, TUploadDir> dirs;
    QString current;
    for (const TFtpUploadFile &file : job.Files) {
        if (dirs.count(file.RemoteDir))
            continue;
        FSession->ChangeDir(file.RemoteDir);
        const TListing listing = RefreshList();
        TUploadDir &dir = dirs[file.RemoteDir];
        dir.Path = listing.Path;
        dir.Whole = listing.Whole;
        dir.Files = TFtpFileIndex(listing.Items);
        current = listing.Path;
    }
    std::vector<const TUploadDir *> planned; // the folder of each planned page
    std::vector<bool> unseen;                // there, but no listing showed it
    for (const TFtpUploadFile &file : job.Files) {
        TUploadDir &dir = dirs.at(file.RemoteDir);
        QString name = file.RemoteName;
        if (name.isEmpty() && !Ask<bool>(false, [&name](IFtpDirView &view) { return view.AskName(name); }))
            continue;
        const TPresence presence = FindOnServer(dir, name, current, askOverwrite);
        if (askOverwrite && presence != TPresence::Absent) {
            const bool known = presence == TPresence::Present;
            if (job.Unattended)
                throw Exception(UnattendedOverwriteText(dir.Path, name, known));
            const IPrompt::TAnswer answer = Ask<IPrompt::TAnswer>(
                IPrompt::TAnswer::Cancel, [&name, known](IFtpDirView &view) { return view.AskOverwrite(name, known); });
            if (answer == IPrompt::TAnswer::Cancel)
                return false;
            if (answer == IPrompt::TAnswer::No)
                continue;
        }
        // The folder as the server named it: a relative one would lead
        // elsewhere once the session has moved on.
        plan.push_back({{dir.Path, file.LocalFile, name}, {}});
        planned.push_back(&dir);
        // A page a readable listing left out (cut, or hidden) that not even
        // its own listing showed.
        unseen.push_back(presence == TPresence::Present && dir.Whole && !dir.Files.Find(name));
        if (presence != TPresence::Absent)
            ListLinkedNames(dir, name, current);
    }
    // The page each replaces passes on its mode, also when nobody was asked;
    // whether it links to another page is known once every page is planned.
    const std::map<QString, QSet<QString>> pages = PagesByFolder(plan);
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const TFtpUploadFile &upload = plan[i].File;
        plan[i].Replaced =
            ReplacedFileIn(planned[i]->Files, planned[i]->Path, upload.RemoteName, pages.at(upload.RemoteDir));
        plan[i].Replaced.Unseen = unseen[i];
    }
    MarkLinksThatMayLeadToPages(plan, planned, dirs);
    return true;
}

void TFtpDirWorker::MarkLinksThatMayLeadToPages(std::vector<TPlannedUpload> &plan,
                                                const std::vector<const TUploadDir *> &planned,
                                                const std::map<QString, TUploadDir> &dirs)
{
    std::map<QString, int> names; // of every planned page, by how many folders have it
    for (const TPlannedUpload &upload : plan)
        ++names[upload.File.RemoteName];
    // The listings of the upload's folders, by their paths: a link's chain
    // may go on in another of them.
    std::map<QString, const TFtpFileIndex *> indexes;
    for (const auto &[remoteDir, dir] : dirs)
        indexes[dir.Path] = &dir.Files;
    const auto filesOf = [&indexes](const QString &folder) -> const TFtpFileIndex * {
        const auto found = indexes.find(folder);
        return found == indexes.end() ? nullptr : found->second;
    };
    for (std::size_t i = 0; i < plan.size(); ++i) {
        Ftp::TReplacedFile &replaced = plan[i].Replaced;
        if (replaced.ReadersSeen || !replaced.LinkedPage.isEmpty())
            continue;
        const QString &name = plan[i].File.RemoteName;
        for (const QString &named : NamesLinksLeadTo(filesOf, planned[i]->Path, name)) {
            if (names[named] > (named == name ? 1 : 0))
                replaced.MayLeadToPage = true;
        }
    }
}

TFtpDirWorker::TPresence TFtpDirWorker::FindOnServer(TUploadDir &dir, const QString &name, QString &current,
                                                     bool askOverwrite)
{
    if (dir.Files.Find(name))
        return TPresence::Present;
    // A listing may have been cut short without a word (pure-ftpd's stops
    // at 10,000 entries, also among folders), or hide names (proftpd's
    // HideFiles), whatever else it shows: the page is asked for by its name.
    GoToFolder(dir, current);
    const std::optional<bool> there = FSession->IsThere(name, dir.Files.AnyPlainFile());
    if (there == true) {
        SayListingCut(dir, name);
        ListByName(dir, name);
        return TPresence::Present;
    }
    // Before a page is called absent: its own listing, which also shows a
    // link the server cannot follow (it answers 550 to MDTM), and which a
    // store by the page's name would write through.
    const std::optional<bool> listed = ListByName(dir, name);
    if (listed == true) {
        SayListingCut(dir, name);
        return TPresence::Present;
    }
    // Only the question matters of what follows.
    if (there == false || !askOverwrite || (listed == false && dir.Whole))
        return TPresence::Absent;
    // A line that could not be read may name the file, and a server that
    // answers neither way leaves the bare names.
    if (!dir.NamesAsked) {
        dir.NamesAsked = true;
        try {
            const QStringList names = FSession->NameList();
            dir.Names = QSet<QString>(names.begin(), names.end());
        } catch (const Ftp::EFtpReplyError &) {
            dir.NamesRefused = true;
        }
    }
    if (dir.NamesRefused)
        return TPresence::Unknown;
    return dir.Names.contains(name) ? TPresence::Present : TPresence::Absent;
}

void TFtpDirWorker::GoToFolder(const TUploadDir &dir, QString &current)
{
    if (current != dir.Path) {
        FSession->ChangeDir(dir.Path);
        current = dir.Path;
    }
}

void TFtpDirWorker::SayListingCut(TUploadDir &dir, const QString &name)
{
    if (!dir.Whole || dir.CutSaid)
        return;
    dir.CutSaid = true;
    Tell([&dir, &name](IFtpDirView &view) {
        view.AddLog(QStringLiteral("フォルダー %1 の一覧に %2 が含まれていませんでしたが、FTPサーバーにはあります。"
                                   "一覧が途中で切れている可能性があるため、一覧にないファイルは名前で確かめます。")
                        .arg(dir.Path, name));
    });
}

std::optional<bool> TFtpDirWorker::ListByName(TUploadDir &dir, const QString &name)
{
    // Asked once: a page and a link may both lead to one name.
    if (dir.ListedByName.contains(name))
        return dir.Files.Find(name) != nullptr;
    dir.ListedByName.insert(name);
    const std::optional<QByteArray> listing = FSession->ListName(name);
    if (!listing)
        return std::nullopt;
    // Only the entry of that name: a folder of that name lists its files.
    bool shown = false;
    for (const TFtpItem &item : ToFtpItems(ParseFtpListing(*listing).Entries)) {
        if (item.Name == name && !item.IsDirectory) {
            dir.Files.Add(item);
            shown = true;
        }
    }
    return shown;
}

void TFtpDirWorker::ListLinkedNames(TUploadDir &dir, const QString &name, QString &current)
{
    // Each round lists one name more, or ends.
    for (;;) {
        const QString unknown = FollowLinks(dir.Files, dir.Path, name).Unknown;
        if (unknown.isEmpty() || dir.ListedByName.contains(unknown) || !Ftp::IsSafeFtpName(unknown))
            return;
        GoToFolder(dir, current);
        if (ListByName(dir, unknown) == true)
            SayListingCut(dir, unknown);
    }
}

std::map<QString, QSet<QString>> TFtpDirWorker::PagesByFolder(const std::vector<TPlannedUpload> &plan)
{
    std::map<QString, QSet<QString>> pages;
    for (const TPlannedUpload &planned : plan)
        pages[planned.File.RemoteDir].insert(planned.File.RemoteName);
    return pages;
}

void TFtpDirWorker::SendUploads(const std::vector<TPlannedUpload> &plan, std::size_t &sent)
{
    const std::map<QString, QSet<QString>> namesByDir = PagesByFolder(plan);
    QString current;
    std::set<QString> cleared;
    for (const TPlannedUpload &planned : plan) {
        const TFtpUploadFile &upload = planned.File;
        if (upload.RemoteDir != current) {
            FSession->ChangeDir(upload.RemoteDir);
            current = upload.RemoteDir;
        }
        if (cleared.insert(current).second)
            RemoveLeftovers(namesByDir.at(current));
        FSession->StoreFile(upload.LocalFile, upload.RemoteName, planned.Replaced);
        ++sent;
        Tell([&upload](IFtpDirView &view) {
            view.AddLog(upload.RemoteName + QStringLiteral("をアップロードしました。"));
        });
    }
}

void TFtpDirWorker::RemoveLeftovers(const QSet<QString> &names)
{
    QByteArray listing;
    try {
        listing = FSession->List(true);
    } catch (const Ftp::EFtpReplyError &) {
        // Hidden names are not asked for here; the ordinary listing may
        // still show them.
        listing = FSession->List();
    }
    for (const QString &leftover : TemporaryLeftovers(ToFtpItems(ParseFtpListing(listing).Entries), names)) {
        if (FSession->RemoveFile(leftover))
            Tell([&leftover](IFtpDirView &view) {
                view.AddLog(QStringLiteral("以前のアップロードで残った一時ファイル %1 を削除しました。").arg(leftover));
            });
    }
}
