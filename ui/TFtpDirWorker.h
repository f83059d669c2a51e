#pragma once

#include "ui/IPrompt.h"
#include "ui/TFtpItem.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QThread>

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace Ftp {
class TFtpConfig;
class TFtpSession;
} // namespace Ftp

// One file queued for upload.
struct TFtpUploadFile
{
    QString RemoteDir;  // folder to change into
    QString LocalFile;  // path of the local file
    QString RemoteName; // name to store under; empty: the user is asked
};

// What an upload is to do.
struct TFtpUploadJob
{
    std::list<TFtpUploadFile> Files; // in sending order
    // Nobody can answer a question: a file that would need the overwrite
    // question stops the upload, before anything is sent, with the reason as
    // error.
    bool Unattended = false;
};

// The one state of the FTP worker; the window's controls follow it.
enum class TFtpDirState
{
    NotStarted, // no connection yet
    Starting,   // connecting, then listing the first folder or uploading
    Idle,       // connected; the window may send a request
    Busy,       // a request of the window runs on the connection
    Closing,    // asked to end: what runs is interrupted, the connection ends
    Closed,     // the connection and its thread have ended
};

// How a step of the worker ended.
struct TFtpStepEnd
{
    enum class TStep
    {
        Start,      // connecting and the first listing or the upload
        Navigate,   // a change of folder and its listing
        CurrentDir, // reading the server's current folder
    };

    TStep Step = TStep::Navigate;
    // Start: the worker has nothing more to do (the connection failed, or the
    // upload queue was handled) and is closing.
    bool Finished = false;
    // Start with files queued: the whole queue ran to its end.
    bool UploadSucceeded = false;
    // CurrentDir: the folder, or the server's refusal to name it.
    QString CurrentDir;
    QString Refusal;
};

// What the worker needs of its window. Every call runs on the window's
// thread; the worker waits for the ones it makes from its own thread.
class IFtpDirView
{
public:
    virtual void AddLog(const QString &Line) = 0;
    virtual void ReportError(const QString &Message) = 0;
    virtual void ShowListing(const QString &path, const std::vector<TFtpItem> &items) = 0;
    // A name for a file queued without one; false when cancelled.
    virtual bool AskName(QString &name) = 0;
    // known: the server has the file; false: it could not tell, and the file
    // counts as there.
    virtual IPrompt::TAnswer AskOverwrite(const QString &name, bool known) = 0;
    virtual void StepEnded(const TFtpStepEnd &end) = 0;
    virtual void StateChanged(TFtpDirState state) = 0;

protected:
    ~IFtpDirView() = default;
};

// The FTP window's connection, the thread it runs on and the steps it takes.
// Created, driven and destroyed on the window's thread, which it never
// blocks: requests are queued to its thread, and what it reports comes back
// through the view. Only one step runs at a time; a request made while
// another runs is refused.
class TFtpDirWorker final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFtpDirWorker)

public:
    explicit TFtpDirWorker(IFtpDirView &view);
    ~TFtpDirWorker() override;

    TFtpDirState State() const { return FState; }

    // Connects, then lists the current folder (no files in the job) or
    // uploads the job. Only the first call starts.
    void Start(const Ftp::TFtpConfig &config, const TFtpUploadJob &job);

    // Requests of the window; false (and nothing sent) unless Idle.
    bool EnterDir(const QString &name);
    // Sends nothing when path is the current folder already.
    bool GoToDir(const QString &path);
    bool MoveUp();
    bool ReadCurrentDir();

    // Asks the worker to end: a running step is interrupted, an open question
    // counts as cancelled. The view hears StateChanged(Closed) once it has.
    void Close();
    // Closes and waits for the end, serving the reports meanwhile; the view
    // is not called any more. For the window's destructor.
    void Shutdown();

private:
    struct TListing
    {
        QString Path;
        std::vector<TFtpItem> Items; // what could be read
        bool Whole = true;           // every line of the listing was read
    };
    // A folder of the upload queue: its listing's files and, when that could
    // not be read whole, the bare names the server gave (read once).
    struct TUploadDir
    {
        QString Path;        // as the server names it
        bool Whole = true;   // every line of the listing was read
        TFtpFileIndex Files; // the listing's files, for looking up each page
        bool NamesAsked = false;
        bool NamesRefused = false;
        QSet<QString> Names;
        bool CutSaid = false;       // the log has said that the listing looked cut
        QSet<QString> ListedByName; // names whose own listing was asked for
    };
    struct TPlannedUpload; // a file to send and what it replaces
    enum class TPresence
    {
        Absent,
        Present,
        Unknown, // nothing the server said tells
    };

    void SetState(TFtpDirState state);
    void Post(std::function<void()> step);
    bool Request(TFtpStepEnd::TStep step, std::function<void(TFtpStepEnd &)> work);
    void StepDone(const TFtpStepEnd &end);
    void ThreadFinished();

    // Run on the worker's thread.
    void RunStart(const Ftp::TFtpConfig &config, const TFtpUploadJob &job);
    TListing RefreshList();
    bool Upload(const TFtpUploadJob &job, bool askOverwrite);
    bool PlanUploads(const TFtpUploadJob &job, bool askOverwrite, std::vector<TPlannedUpload> &plan);
    // Whether the page is there, and what it replaces: a page the listing
    // did not show is asked for by its name and, where there, listed alone
    // into dir.Files; so is one that the server calls missing where the
    // user is asked, or one it says nothing of. Past that, only where
    // askOverwrite: whether the bare names show it. current: the folder the
    // session is in; updated when this changes it.
    TPresence FindOnServer(TUploadDir &dir, const QString &name, QString &current, bool askOverwrite);
    void GoToFolder(const TUploadDir &dir, QString &current);
    // Says once per folder that a whole listing did not show a file.
    void SayListingCut(TUploadDir &dir, const QString &name);
    // Adds the entry of name from its own listing to dir.Files: whether it
    // showed one; none where the server refused the listing.
    std::optional<bool> ListByName(TUploadDir &dir, const QString &name);
    // Where a page is a link into its folder: lists by their names the files
    // its links lead to that the listing did not show.
    void ListLinkedNames(TUploadDir &dir, const QString &name, QString &current);
    // sent: counts the files stored.
    void SendUploads(const std::vector<TPlannedUpload> &plan, std::size_t &sent);
    // What a failure that ends the upload after sent files leaves unsent.
    static QString UnsentText(const std::vector<TPlannedUpload> &plan, std::size_t sent);
    // A link out of its folder whose chain (followed through the listings of
    // the upload's folders, paths read as text) reaches a name of another
    // planned page may lead to that page: it is never written where it
    // leads. planned: each page's folder.
    static void MarkLinksThatMayLeadToPages(std::vector<TPlannedUpload> &plan,
                                            const std::vector<const TUploadDir *> &planned,
                                            const std::map<QString, TUploadDir> &dirs);
    // The names of the planned pages, by the folder they go to.
    static std::map<QString, QSet<QString>> PagesByFolder(const std::vector<TPlannedUpload> &plan);
    // Deletes the temporary files that earlier stores of names (the pages
    // planned for the current folder) left behind, whatever run left them.
    void RemoveLeftovers(const QSet<QString> &names);
    void EndStep(const TFtpStepEnd &end);
    // Reports to the view and waits for it; nothing once it is gone.
    void Tell(const std::function<void(IFtpDirView &)> &call);
    // Asks the view and waits for the answer; fallback once it is gone or
    // closing, also when it was closed from inside the question.
    template <class R> R Ask(R fallback, const std::function<R(IFtpDirView &)> &question);

    IFtpDirView *FView;
    TFtpDirState FState = TFtpDirState::NotStarted; // read and written on the window's thread only
    std::unique_ptr<Ftp::TFtpSession> FSession;
    QThread FThread;
    QObject FContext; // lives on FThread: the requests are queued to it
};
