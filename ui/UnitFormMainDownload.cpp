// Download control: the query checks, starting and cancelling a run, the
// thread's reports, and closing while a run goes on.
#include "ui/UnitFormMain.h"

#include "engine/TProject.h"
#include "engine/TReviewPageParser.h"
#include "engine/TThreadReview.h"
#include "platform/CrossThread.h"
#include "ui/TGridReviews.h"
#include "ui/UnitFormMainControls.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScopeGuard>

#include <algorithm>

using FormMainControls::MemoLines;

namespace {

// The lines the address filter removes, blank ones aside, trimmed.
QStringList DroppedLines(const QStringList &lines)
{
    QStringList dropped;
    for (const QString &line : lines) {
        QStringList one{line};
        TReviewPageParser::FilterUrls(one);
        if (one.isEmpty() && !line.trimmed().isEmpty())
            dropped << line.trimmed();
    }
    return dropped;
}

// Names the first few removed lines, so that the user sees why none is left.
QString NoUrlMessage(const QStringList &dropped)
{
    constexpr int Named = 3;
    constexpr int LongestShown = 60;
    QString message = QStringLiteral("レビューページのURLが指定されていません。");
    if (dropped.isEmpty())
        return message;
    message += QStringLiteral("\nURLとして使えない次の行を取り除きました。");
    for (qsizetype i = 0; i < std::min<qsizetype>(dropped.size(), Named); ++i) {
        const QString &line = dropped[i];
        message += QStringLiteral("\n・") +
                   (line.size() > LongestShown ? line.left(LongestShown) + QStringLiteral("…") : line);
    }
    if (dropped.size() > Named)
        message += QStringLiteral("\n…ほか%1行").arg(dropped.size() - Named);
    return message;
}

} // namespace

bool TFormMain::ValidateQuery()
{
    if (GetReviewSource() == TReviewSource::Url) {
        const QStringList original = MemoLines(MemoUrl);
        QStringList lines = original;
        TReviewPageParser::FilterUrls(lines);
        const QString cleaned = lines.join(QLatin1Char('\n'));
        if (cleaned != MemoUrl->toPlainText())
            MemoUrl->setPlainText(cleaned);
        if (cleaned.trimmed().isEmpty()) {
            ShowWarning(NoUrlMessage(DroppedLines(original)));
            MemoUrl->setFocus();
            return false;
        }
        return true;
    }
    EditShopNumber->setText(EditShopNumber->text().trimmed());
    if (EditShopNumber->text().isEmpty()) {
        ShowWarning(QStringLiteral("受注番号の上6桁が指定されていません。"));
        EditShopNumber->setFocus();
        return false;
    }
    return true;
}

bool TFormMain::StartDownload()
{
    if (ThreadReview || !ValidateQuery())
        return false;
    MemoReviewUrl->clear();
    CurrentGrid->Clear();
    SetDownloadState(true);
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    ShowStatus(QStringLiteral("レビューを取得しています。"));

    // The thread starts at once; its first report cannot run before the
    // connection below is made, as reports need this thread.
    try {
        ThreadReview =
            std::make_unique<TThreadReview>(this, this, MemoLines(MemoUrl), GetPeriodDate(), Project->ProxyServerConfig,
                                            EditShopNumber->text(), GetReviewSource(), GetReviewType());
    } catch (...) {
        // No run: the controls must not stay in the downloading state.
        SetDownloadState(false);
        ShowStatus(QString());
        throw;
    }
    connect(ThreadReview.get(), &QThread::finished, this, &TFormMain::RetireFinishedThreads, Qt::QueuedConnection);
    // Let the new state show. Only now: whatever runs in here (a queued
    // report, a timer) already sees the run.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return true;
}

const QThread *TFormMain::DownloadThread() const
{
    return ThreadReview.get();
}

void TFormMain::ActionDownloadStartExecute()
{
    Guarded([this] { StartDownload(); });
}

void TFormMain::ActionDownloadCancelExecute()
{
    Guarded([this] {
        if (!ThreadReview)
            return;
        ThreadReview->Terminate();
        ShowStatus(QStringLiteral("中止しています。"));
    });
}

void TFormMain::AddFetchedUrl(const QString &url)
{
    MemoReviewUrl->appendPlainText(url);
}

void TFormMain::SetProgressMax(int total)
{
    // A maximum of 0 would turn the bar into a busy indicator.
    ProgressBar1->setRange(0, std::max(total, 1));
    ProgressBar1->setValue(0);
}

void TFormMain::SetProgressPosition(int position)
{
    // With several addresses the count passes the first page's total; the bar
    // then stays full instead of Qt ignoring the value.
    ProgressBar1->setValue(std::clamp(position, ProgressBar1->minimum(), ProgressBar1->maximum()));
}

void TFormMain::AddReviews(const TReviewContainer &container)
{
    Guarded([&] {
        CurrentGrid->AddReviews(&container);
        SetProgressPosition(CurrentGrid->GetReviewCount());
    });
}

void TFormMain::SetUrlLines(const QStringList &lines)
{
    MemoUrl->setPlainText(lines.join(QLatin1Char('\n')));
}

void TFormMain::DownloadFinished(bool terminated)
{
    // The worker returns from run() right after this report; it is joined
    // once its finished signal arrives.
    if (ThreadReview)
        FRetiredThreads.push_back(std::move(ThreadReview));
    Guarded([&] {
        SetDownloadState(false);
        PanelStatus->hide();
        ShowStatus(QString());
        if (IsAutoRunning()) {
            // The tasks run once the worker is released from this report.
            QMetaObject::invokeMethod(this, &TFormMain::FinishAutoRun, Qt::QueuedConnection);
            return;
        }
        if (!terminated)
            ShowInfo(QStringLiteral("レビューの取得処理を終了しました。"));
    });
}

void TFormMain::RetireFinishedThreads()
{
    std::erase_if(FRetiredThreads, [this](const std::unique_ptr<TThreadReview> &thread) {
        // A thread being joined belongs to its join until the wait returns.
        if (thread.get() == FJoining || !thread->isFinished())
            return false;
        thread->wait();
        return true;
    });
}

void TFormMain::StopDownloadAndWait()
{
    if (!ThreadReview)
        return;
    TThreadReview *running = ThreadReview.get();
    running->Terminate();
    {
        // The worker may be blocked in a report to this thread, so the wait
        // serves them: its last report retires it and its finished signal may
        // come before the wait looks again. Neither may free it meanwhile.
        FJoining = running;
        const auto joined = qScopeGuard([this] { FJoining = nullptr; });
        JoinServingEvents(*running);
    }
    if (ThreadReview.get() == running) // it ended without its last report
        FRetiredThreads.push_back(std::move(ThreadReview));
    RetireFinishedThreads();
}

void TFormMain::closeEvent(QCloseEvent *event)
{
    if (FClosing) {
        event->ignore();
        return;
    }
    FClosing = true;
    try {
        StopDownloadAndWait();
    } catch (...) {
        // Closing goes on whatever the stop request did.
    }
    FClosing = false;
    QMainWindow::closeEvent(event);
}
