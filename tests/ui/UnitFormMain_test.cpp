/*
 * Exercises the main review window through the fixture's helpers, mostly by finding controls and
 * actions by object name and reading back their state. The download tests use a fake marketplace
 * that serves fixture pages or stalls a reply. They start a run, wait for its end with
 * WaitForRunEnd and then check the grids, the address boxes, the status text and the messages
 * recorded by the scripted Prompt. Other tests cancel, close or destroy the window while a reply
 * is stalled, and the rest cover progress, filters, tab order and layout at small screen sizes.
 * FormMainSize builds its own window instead of using the fixture.
 */
#include "ui/UnitFormMain.h"

#include "TMainWindowTest.h"
#include "TScriptedPrompt.h"
#include "TWatchdog.h"
#include "engine/TProductReview.h"
#include "engine/TProject.h"
#include "engine/TReviewContainer.h"
#include "engine/TShopReview.h"
#include "support/FakeMarketplace.h"
#include "support/TestSupport.h"
#include "ui/TGridReviews.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using TKind = TScriptedPrompt::TKind;

// Paths the fake marketplace serves; ProductPath2 is the second product page, which the product
// run reaches by following a link on the first page.
const QByteArray ShopPath = "/shop/4/213310_213310/1.0/";
const QByteArray ProductPath1 = "/item/1/213310_10000123/1.1/";
const QByteArray ProductPath2 = "/item/1/213310_10000123/2.1/";

// Builds the full review address for a path; tests compare box contents with it exactly, so it
// must match what the window writes.
QString ReviewAddress(const QByteArray &path)
{
    return QStringLiteral("http://review.rakuten.co.jp") + QString::fromLatin1(path);
}

// Reads a saved review page from the fixtures' pages folder so the fake server can serve it.
QByteArray Page(const char *name)
{
    return TestSupport::ReadFileBytes(TestSupport::FixturePath(QStringLiteral("pages/") + QLatin1String(name)));
}

// Shared fixture: adds a helper that leaves a run hanging on its first request, and one check of
// every control whose enabled or visible state depends on whether a run is going.
class FormMainTest : public TMainWindowTest
{
protected:
    // Starts a shop run whose first reply never comes.
    void StartStalledRun(TestSupport::TFakeMarketplace &server)
    {
        // A stalled reply keeps the run alive until it is cancelled, closed or destroyed, which is
        // what the cancel and close tests need.
        server.Script(ShopPath, {TestSupport::TFakeReply::Stall()});
        UseFakeMarketplace(server);
        Find<QPlainTextEdit>("MemoUrl")->setPlainText(ReviewAddress(ShopPath));
        Trigger("ActionDownloadStart");
        // Waiting until the request reaches the server makes sure the worker is really inside the
        // reply before the test acts, not still starting up.
        WaitForRequest(server, ShopPath);
    }

    // The states the actions and controls must show, idle or downloading.
    void ExpectState(bool downloading)
    {
        SCOPED_TRACE(downloading ? "downloading" : "idle");
        EXPECT_EQ(Action("ActionDownloadStart")->isEnabled(), !downloading);
        EXPECT_EQ(Action("ActionDownloadCancel")->isEnabled(), downloading);
        EXPECT_EQ(Action("ActionSaveToCsv")->isEnabled(), !downloading);
        EXPECT_EQ(Action("ActionSaveToHtml")->isEnabled(), !downloading);
        // The upload action also depends on the project's FTP setting, so when idle it is enabled
        // only if that setting is on.
        EXPECT_EQ(Action("ActionFtpUpload")->isEnabled(), !downloading && Form->GetProject().FtpConfig.FIsUse);
        EXPECT_EQ(Find<QComboBox>("ComboBoxReviewType")->isEnabled(), !downloading);
        EXPECT_EQ(Find<QComboBox>("ComboBoxReviewSource")->isEnabled(), !downloading);
        // The progress panel is the only control shown just while downloading.
        EXPECT_EQ(Find<QWidget>("PanelStatus")->isVisible(), downloading);
        // What stays usable during a run.
        for (const char *name : {"ActionFileNew", "ActionFileOpen", "ActionConfigFtp", "ActionUrlClear"})
            EXPECT_TRUE(Action(name)->isEnabled()) << name;
        EXPECT_TRUE(Find<QComboBox>("ComboBoxAssessment")->isEnabled());
        EXPECT_TRUE(Find<QPlainTextEdit>("MemoUrl")->isEnabled());
    }
};

// Table of action names with the caption, shortcut, tool tip and status tip each must carry; an
// empty QKeySequence means no shortcut.
TEST_F(FormMainTest, ActionsCarryTheirCaptionsShortcutsAndHints)
{
    struct Case
    {
        const char *name;
        QString caption;
        QKeySequence shortcut;
        QString toolTip;
        QString statusTip;
    };
    const Case cases[] = {
        {"ActionDownloadStart", QStringLiteral("レビュー取得開始"), QKeySequence(Qt::Key_F5),
         QStringLiteral("レビュー取得開始"), QStringLiteral("レビューの取得処理を開始します。")},
        {"ActionDownloadCancel", QStringLiteral("中止"), QKeySequence(Qt::Key_F6), QStringLiteral("中止"),
         QStringLiteral("レビューの取得処理を中止します。")},
        {"ActionSaveToCsv", QStringLiteral("CSVファイルに保存"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C),
         QStringLiteral("取得したレビューをCSVファイルに保存します。"),
         QStringLiteral("取得したレビューをCSVファイルに保存します。")},
        {"ActionFileNew", QStringLiteral("新規作成(&N)"), QKeySequence(Qt::CTRL | Qt::Key_N),
         QStringLiteral("プロジェクトを新規に作成します。"), QStringLiteral("プロジェクトを新規に作成します。")},
        {"ActionFileClose", QStringLiteral("閉じる(&X)"), QKeySequence(), QStringLiteral("閉じる"),
         QStringLiteral("アプリケーションを終了します。")},
        {"ActionHelpVersion", QStringLiteral("バージョン情報(&V)"), QKeySequence(), QStringLiteral("バージョン情報"),
         QStringLiteral("バージョン情報を表示します。")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QAction *action = Action(c.name);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), c.caption);
        EXPECT_EQ(action->shortcut(), c.shortcut);
        EXPECT_EQ(action->toolTip(), c.toolTip);
        EXPECT_EQ(action->statusTip(), c.statusTip);
    }
    // Read through the property system, so the check holds for any widget type that has a text
    // property.
    EXPECT_EQ(Find<QWidget>("BitBtn2")->property("text").toString(), QStringLiteral("中止"));
}

TEST_F(FormMainTest, MenusHoldTheirEntriesInOrder)
{
    QStringList titles;
    // The menu bar's actions stand for its top-level menus, and their text is each menu's title.
    for (QAction *menu : Form->menuBar()->actions())
        titles << menu->text();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("ファイル(&F)"), QStringLiteral("設定(&C)"),
                                   QStringLiteral("レビュー(&R)"), QStringLiteral("ヘルプ(&H)")}));

    QStringList review;
    for (QAction *entry : Find<QMenu>("MenuReview")->actions())
        review << (entry->isSeparator() ? QStringLiteral("-") : entry->text());
    EXPECT_EQ(review, (QStringList{QStringLiteral("レビュー取得開始"), QStringLiteral("中止"), "-",
                                   QStringLiteral("CSVファイルに保存"), QStringLiteral("HTMLファイルに保存"),
                                   QStringLiteral("FTPアップロード"), "-", QStringLiteral("レビューを選択して保存")}));
}

// The export entry reads differently from its action but is the same command.
TEST_F(FormMainTest, ExportMenuEntryFollowsItsAction)
{
    // Relies on the export entry being the menu's last item, as the list checked above shows.
    QAction *entry = Find<QMenu>("MenuReview")->actions().constLast();
    QAction *action = Action("ActionExportSelectedReview");
    EXPECT_EQ(action->text(), QStringLiteral("選択して保存"));
    // Only the routing is checked here: the window's own handler would open
    // the modal export dialog, which the dialog commands' tests drive.
    QObject::disconnect(action, &QAction::triggered, Form, nullptr);
    QSignalSpy triggered(action, &QAction::triggered);
    // One trigger of the menu entry must produce exactly one trigger of the action.
    entry->trigger();
    EXPECT_EQ(triggered.count(), 1);
    action->setEnabled(false);
    // Disabling the action also disables the entry, so the entry tracks the action's state rather
    // than holding its own.
    EXPECT_FALSE(entry->isEnabled());
}

TEST_F(FormMainTest, StartsIdleWithTheShopGridAndTheAddressBox)
{
    ExpectState(false);
    EXPECT_EQ(Form->GetCurrentGrid(), Form->GetGrid(TReviewType::Shop));
    EXPECT_TRUE(Form->GetGrid(TReviewType::Shop)->isVisible());
    EXPECT_FALSE(Form->GetGrid(TReviewType::Product)->isVisible());
    EXPECT_TRUE(Find<QWidget>("GroupBoxReviewUrl")->isVisible());
    EXPECT_FALSE(Find<QWidget>("PanelReviewTypeShopNumber")->isVisible());
    EXPECT_FALSE(Find<QWidget>("EditPeriodDate")->isVisible());
    // The days field starts at "0" even while hidden.
    EXPECT_EQ(Find<QLineEdit>("EditPeriodDate")->text(), "0");
}

// Tab goes through the query from top left to bottom right.
TEST_F(FormMainTest, TabOrderFollowsTheQuery)
{
    const char *order[] = {"ComboBoxReviewType", "ComboBoxReviewSource", "MemoUrl",
                           "ButtonUrlClear",     "ComboBoxAssessment",   "ComboBoxPeriodDateType"};
    // QApplication::focusWidget only reports focus in the active window, so the window is
    // activated first.
    Form->activateWindow();
    Find<QWidget>(order[0])->setFocus();
    for (const char *name : order) {
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QLatin1String(name));
        // Each Tab moves focus on; the loop checks the widget before pressing, so the Tab after
        // the last entry is not checked.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
}

// The query checks: the message, the control that gets the focus and what
// the check leaves in the control.
TEST_F(FormMainTest, QueryChecksRefuseAnEmptyQuery)
{
    struct Case
    {
        int source;
        QString input;
        QString warning;
        const char *focused;
        QString left;
    };
    const QString noUrl = QStringLiteral("レビューページのURLが指定されていません。");
    const QString noNumber = QStringLiteral("受注番号の上6桁が指定されていません。");
    // Source 0 reads addresses from MemoUrl, source 1 reads a shop number; the second case mixes
    // plain text, a blank line and an ftp address, so every line is dropped and the blank one goes
    // unnamed.
    const Case cases[] = {
        {0, QString(), noUrl, "MemoUrl", QString()},
        {0, QStringLiteral("レビュー\n  \nftp://review.rakuten.co.jp/x/"),
         noUrl +
             QStringLiteral("\nURLとして使えない次の行を取り除きました。\n・レビュー\n・ftp://review.rakuten.co.jp/x/"),
         "MemoUrl", QString()},
        {1, QString(), noNumber, "EditShopNumber", QString()},
        {1, QStringLiteral("   "), noNumber, "EditShopNumber", QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        Prompt->Shown.clear();
        Find<QComboBox>("ComboBoxReviewSource")->setCurrentIndex(c.source);
        auto *memo = Find<QPlainTextEdit>("MemoUrl");
        auto *shopNumber = Find<QLineEdit>("EditShopNumber");
        (c.source == 0 ? memo->setPlainText(c.input) : shopNumber->setText(c.input));
        // Moving focus away first makes the check's choice of focus visible in the result.
        Form->setFocus();

        Trigger("ActionDownloadStart");

        EXPECT_FALSE(Form->IsDownloading());
        EXPECT_EQ(Prompt->Texts(TKind::Warning), QStringList{c.warning});
        EXPECT_EQ(Form->StatusText(), c.warning);
        ASSERT_NE(Form->focusWidget(), nullptr);
        EXPECT_EQ(Form->focusWidget()->objectName(), c.focused);
        // In every case the check leaves the refused field empty.
        EXPECT_EQ(c.source == 0 ? memo->toPlainText() : shopNumber->text(), c.left);
        ExpectState(false);
    }
}

// The warning names the first three lines that were removed, then counts
// the rest; blank lines are not named and a long line is shortened.
TEST_F(FormMainTest, NoAddressWarningNamesTheDroppedLines)
{
    const QString head =
        QStringLiteral("レビューページのURLが指定されていません。\nURLとして使えない次の行を取り除きました。");
    const QString longLine = QString(70, QLatin1Char('x'));
    struct Case
    {
        QString input;
        QString warning;
    };
    // Cases: only blank lines gives the bare warning; an address without a scheme is trimmed and
    // named; in "a b (blank) c d e" the first three non-blank lines are named and the remaining
    // two counted; a 70-character line is cut to 60 characters plus an ellipsis.
    const Case cases[] = {
        {QStringLiteral("  \n\n"), QStringLiteral("レビューページのURLが指定されていません。")},
        {QStringLiteral(" review.rakuten.co.jp/shop/ \n"), head + QStringLiteral("\n・review.rakuten.co.jp/shop/")},
        {QStringLiteral("a\nb\n\nc\nd\ne"), head + QStringLiteral("\n・a\n・b\n・c\n…ほか2行")},
        {longLine, head + QStringLiteral("\n・") + longLine.left(60) + QStringLiteral("…")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        Prompt->Shown.clear();
        Find<QPlainTextEdit>("MemoUrl")->setPlainText(c.input);
        // StartDownload returns false when the check refuses the query, without starting a run.
        EXPECT_FALSE(Form->StartDownload());
        EXPECT_EQ(Prompt->Texts(TKind::Warning), QStringList{c.warning});
        EXPECT_EQ(Find<QPlainTextEdit>("MemoUrl")->toPlainText(), QString());
    }
}

TEST_F(FormMainTest, RunFillsTheGridOfTheCurrentKindOnly)
{
    TestSupport::TFakeMarketplace server;
    server.SetPage(ProductPath1, Page("product_review_p1.html"));
    server.SetPage(ProductPath2, Page("product_review_p2.html"));
    UseFakeMarketplace(server);

    // Both grids hold a review from before; a product run clears only the
    // product grid.
    const TShopReviewContainer earlier(std::vector<TShopReview>(1));
    Form->GetGrid(TReviewType::Shop)->AddReviews(&earlier);
    const TProductReviewContainer stale(std::vector<TProductReview>(1));
    Form->GetGrid(TReviewType::Product)->AddReviews(&stale);
    ASSERT_EQ(Form->GetGrid(TReviewType::Product)->GetReviewCount(), 1);
    // Earlier content of the review-address box, which the run must replace rather than append to.
    Find<QPlainTextEdit>("MemoReviewUrl")->setPlainText(QStringLiteral("http://review.rakuten.co.jp/earlier/"));
    Find<QComboBox>("ComboBoxReviewType")->setCurrentIndex(1);
    // Index 1 selects product reviews; the address is padded with spaces to show the run trims it
    // back (checked below).
    Find<QPlainTextEdit>("MemoUrl")->setPlainText(QStringLiteral("  %1  ").arg(ReviewAddress(ProductPath1)));

    // F5 is the start action's shortcut, so this also checks the shortcut reaches the action.
    QTest::keyClick(Form, Qt::Key_F5);
    ASSERT_TRUE(Form->IsDownloading());
    ExpectState(true);
    WaitForRunEnd();

    ExpectState(false);
    // Five reviews in all over the two product pages; the shop grid keeps its one earlier review.
    EXPECT_EQ(Form->GetGrid(TReviewType::Product)->GetReviewCount(), 5);
    EXPECT_EQ(Form->GetGrid(TReviewType::Product)->model()->rowCount(), 5);
    EXPECT_EQ(Form->GetGrid(TReviewType::Shop)->GetReviewCount(), 1);
    EXPECT_EQ(Find<QPlainTextEdit>("MemoUrl")->toPlainText(), ReviewAddress(ProductPath1));
    // The box lists each page visited, one per line, and the earlier address is gone.
    EXPECT_EQ(Find<QPlainTextEdit>("MemoReviewUrl")->toPlainText(),
              ReviewAddress(ProductPath1) + "\n" + QString::fromLatin1(ProductPath2)); // the link as the page writes it
    EXPECT_EQ(Prompt->Texts(TKind::Info), QStringList{QStringLiteral("レビューの取得処理を終了しました。")});
    EXPECT_TRUE(Prompt->Texts(TKind::Warning).isEmpty()) << Prompt->Texts(TKind::Warning).join('|').toStdString();
    EXPECT_EQ(Form->StatusText(), QStringLiteral("レビューの取得処理を終了しました。"));
}

// A shop-number run writes the address it builds into the address box and
// follows the pages from there.
TEST_F(FormMainTest, ShopNumberRunFillsTheAddressBoxAndTheShopGrid)
{
    TestSupport::TFakeMarketplace server;
    server.SetPage(ShopPath, Page("shop_review_p1.html"));
    server.SetPage(ShopPath + "?p=2", Page("shop_review_p2.html"));
    server.SetPage(ShopPath + "?p=3", Page("shop_review_p3.html"));
    UseFakeMarketplace(server);
    Find<QComboBox>("ComboBoxReviewSource")->setCurrentIndex(1);
    // Padded on purpose; the start trims the number in the field before the run goes on.
    Find<QLineEdit>("EditShopNumber")->setText(QStringLiteral(" 213310 "));
    Find<QPlainTextEdit>("MemoUrl")->setPlainText(QStringLiteral("http://review.rakuten.co.jp/other/"));

    ASSERT_TRUE(Form->StartDownload());
    EXPECT_EQ(Find<QLineEdit>("EditShopNumber")->text(), "213310");
    WaitForRunEnd();

    // The other address typed earlier is replaced by the one built from the shop number.
    EXPECT_EQ(Find<QPlainTextEdit>("MemoUrl")->toPlainText(), ReviewAddress(ShopPath));
    // Eight reviews gathered over the three served pages.
    EXPECT_EQ(Form->GetGrid(TReviewType::Shop)->GetReviewCount(), 8);
    EXPECT_EQ(Prompt->Texts(TKind::Info), QStringList{QStringLiteral("レビューの取得処理を終了しました。")});
}

// A reviewer the page names "田中 &amp; 佐藤": the grid and the CSV show the
// character, the reviews handed out for the HTML pages keep the reference.
TEST_F(FormMainTest, GridAndCsvShowTheCharactersOfTheDownloadedReferences)
{
    TestSupport::TFakeMarketplace server;
    server.SetPage(ShopPath, Page("shop_review_p1.html"));
    UseFakeMarketplace(server);
    // Served after the server is wired to the window; page 2 needs only to exist before the run
    // asks for it.
    server.SetPage(ShopPath + "?p=2", "<html></html>"); // no reviews: the run ends after page 1
    Find<QPlainTextEdit>("MemoUrl")->setPlainText(ReviewAddress(ShopPath));
    ASSERT_TRUE(Form->StartDownload());
    WaitForRunEnd();

    TGridReviews *grid = Form->GetGrid(TReviewType::Shop);
    ASSERT_EQ(grid->GetReviewCount(), 3);
    // Row 2, column 1 is the third review's reviewer, shown with the reference turned into its
    // character.
    EXPECT_EQ(grid->model()->index(2, 1).data().toString(), QStringLiteral(u"田中 & 佐藤"));
    // The test takes ownership of the container GetReviews returns.
    const std::unique_ptr<TReviewContainer> reviews(grid->GetReviews());
    const auto *shop = dynamic_cast<const TShopReviewContainer *>(reviews.get());
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->Reviews[2].ReviewerName, QStringLiteral(u"田中 &amp; 佐藤"));

    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("reviews.csv"));
    // Queues the path the save prompt will hand back, so saving runs without a dialog.
    Prompt->Paths.push_back(csv);
    Trigger("ActionSaveToCsv");
    const QByteArray bytes = TestSupport::ReadFileBytes(csv);
    // The quoted CSV field holds a literal " & " between the two names' bytes, not the reference.
    EXPECT_TRUE(bytes.contains(",\"\x93\x63\x92\x86 & \x8D\xB2\x93\xA1\",")) << bytes.constData();
    EXPECT_FALSE(bytes.contains("&amp;"));
}

TEST_F(FormMainTest, CancelDuringAStalledReplyEndsTheRunQuietly)
{
    TestSupport::TFakeMarketplace server;
    StartStalledRun(server);
    // A second start while the run exists does nothing.
    EXPECT_FALSE(Form->StartDownload());

    // F6 is the cancel shortcut; the status shows that cancelling is under way before the run has
    // ended.
    QTest::keyClick(Form, Qt::Key_F6);
    EXPECT_EQ(Form->StatusText(), QStringLiteral("中止しています。"));
    WaitForRunEnd();

    ExpectState(false);
    // A cancelled run ends with an empty status and, unlike a normal end, no message at all.
    EXPECT_EQ(Form->StatusText(), QString());
    // gtest streams this text only when the check fails, so front() is read only when Shown has an
    // entry.
    EXPECT_TRUE(Prompt->Shown.empty()) << Prompt->Shown.front().Text.toStdString();
}

TEST_F(FormMainTest, ClosingDuringAStalledReplyWaitsForTheRunsEnd)
{
    TestSupport::TFakeMarketplace server;
    StartStalledRun(server);

    {
        TWatchdog watchdog("closing during a run");
        // The close is accepted while the run is still going, and it returns only once the run has
        // ended (checked below).
        EXPECT_TRUE(Form->close());
    }
    EXPECT_FALSE(Form->IsDownloading());
    EXPECT_FALSE(Form->isVisible());
    // A run ended by closing shows no end message.
    EXPECT_TRUE(Prompt->Texts(TKind::Info).isEmpty());
}

// A failed download reports its warning through the window, and its end
// still brings the controls back.
TEST_F(FormMainTest, RunThatFailsWarnsAndEndsIdle)
{
    TestSupport::TFakeMarketplace server;
    const TestSupport::TFakeReply unavailable = TestSupport::TFakeReply::Error(503, "Service Unavailable");
    // Every scripted reply to the shop page fails; the run must still report just one warning.
    server.Script(ShopPath, {unavailable, unavailable, unavailable});
    UseFakeMarketplace(server);
    Find<QPlainTextEdit>("MemoUrl")->setPlainText(ReviewAddress(ShopPath));

    ASSERT_TRUE(Form->StartDownload());
    WaitForRunEnd();

    ExpectState(false);
    ASSERT_FALSE(Prompt->Shown.empty());
    // The warning comes first, and the usual end message follows it.
    EXPECT_EQ(Prompt->Shown.front().Kind, TKind::Warning);
    EXPECT_EQ(Prompt->Texts(TKind::Warning).size(), 1);
    EXPECT_EQ(Prompt->Texts(TKind::Info), QStringList{QStringLiteral("レビューの取得処理を終了しました。")});
    // No reviews from a failed run reach the grid.
    EXPECT_EQ(Form->GetCurrentGrid()->GetReviewCount(), 0);
}

// A window destroyed without being closed (the application quit while a run
// went on) still ends the run before it goes.
TEST_F(FormMainTest, DestroyingTheWindowDuringAStalledRunEndsTheRun)
{
    TestSupport::TFakeMarketplace server;
    StartStalledRun(server);
    {
        TWatchdog watchdog("destroying the window during a run");
        // Form tracks the window, so after the delete it reads null instead of dangling.
        delete Form.data();
    }
    EXPECT_TRUE(Form.isNull());
}

// The run's end as a loaded machine may order it: the last report is served
// inside the wait for the worker, the worker ends at once, and its finished
// signal is served in that same wait before the wait looks at the thread
// again. The window must keep the thread until its wait has returned.
TEST_F(FormMainTest, TheRunsEndServedInsideTheWaitForItFreesNothingWaitedOn)
{
    struct Case
    {
        const char *name;
        bool destroy; // the window deleted instead of closed
    };
    const Case cases[] = {{"closing", false}, {"destroying", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The closing case ends with CloseWindow, which leaves Form null, so the destroying case
        // opens a fresh window.
        if (!Form)
            OpenWindow();
        TestSupport::TFakeMarketplace server;
        StartStalledRun(server);
        TFormMain *window = Form.data();
        // The worker thread the window waits on when it closes or is destroyed.
        const QThread *worker = window->DownloadThread();
        ASSERT_NE(worker, nullptr);

        // When hook goes at the end of each pass, these connections go with it, so no lambda from
        // one case fires in the next with stale references.
        QObject hook; // the context of every connection below
        QSemaphore ended;
        QObject::connect(
            worker, &QThread::finished, &hook, [&ended] { ended.release(); }, Qt::DirectConnection);
        bool freed = false;
        // Records when the thread object itself is deleted.
        QObject::connect(worker, &QObject::destroyed, &hook, [&freed] { freed = true; });
        bool held = false;
        bool freedInsideTheWait = false;
        // The last report brings the start action back; the worker waits for
        // that report to return, so the hold runs queued right behind it.
        QObject::connect(Action("ActionDownloadStart"), &QAction::enabledChanged, &hook, [&](bool enabled) {
            if (!enabled)
                return;
            // Queued, so it runs the next time the main thread serves events, which is inside the
            // window's wait for the worker.
            QMetaObject::invokeMethod(
                &hook,
                [&] {
                    // Blocks until the worker has finished, so its finished signal has already
                    // been posted.
                    ended.acquire();
                    // What the worker's end posted to the window.
                    QCoreApplication::sendPostedEvents(window, QEvent::MetaCall);
                    held = true;
                    // Snapshot of whether the window freed the thread while its wait was still
                    // running.
                    freedInsideTheWait = freed;
                },
                Qt::QueuedConnection);
        });

        {
            TWatchdog watchdog(c.name);
            if (c.destroy)
                delete window;
            else
                EXPECT_TRUE(window->close());
        }
        // The hold did run inside the wait, the thread had not been freed at that point, and it
        // was freed by the end.
        EXPECT_TRUE(held);
        EXPECT_FALSE(freedInsideTheWait);
        EXPECT_TRUE(freed);
        if (!c.destroy) {
            EXPECT_FALSE(Form->IsDownloading());
            EXPECT_FALSE(Form->isVisible());
            EXPECT_TRUE(Prompt->Texts(TKind::Info).isEmpty());
            // Closing keeps the window object alive; CloseWindow disposes of it so the next case
            // starts clean.
            CloseWindow();
        }
        EXPECT_TRUE(Form.isNull());
    }
}

TEST_F(FormMainTest, ProgressNeverPassesItsMaximum)
{
    auto *bar = Find<QProgressBar>("ProgressBar1");
    // A maximum of 3 with five reviews arriving shows the bar is capped rather than overflowing.
    Form->SetProgressMax(3);
    EXPECT_EQ(bar->maximum(), 3);
    EXPECT_EQ(bar->value(), 0);
    TShopReviewContainer page(std::vector<TShopReview>(5));
    Form->AddReviews(page);
    EXPECT_EQ(Form->GetCurrentGrid()->GetReviewCount(), 5);
    // Adding five reviews moves the bar by five, but the value stops at the maximum of 3.
    EXPECT_EQ(bar->value(), 3);
    // A position set directly replaces the count-driven value.
    Form->SetProgressPosition(2);
    EXPECT_EQ(bar->value(), 2);
    // No announced total: an empty bar, not a busy indicator.
    Form->SetProgressMax(0);
    // A QProgressBar whose minimum equals its maximum shows a busy indicator, so the maximum must
    // stay above the minimum.
    EXPECT_GT(bar->maximum(), bar->minimum());
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(FormMainTest, SwitchingTheTypeShowsTheOtherGridWithTheRatingFilter)
{
    TShopReview low;
    // Two ratings far apart, so a filter can keep one and hide the other.
    low.Assessment = QStringLiteral("2.00");
    TShopReview high;
    high.Assessment = QStringLiteral("5.00");
    const TShopReviewContainer page(std::vector<TShopReview>{low, high});
    Form->GetGrid(TReviewType::Shop)->AddReviews(&page);

    Find<QComboBox>("ComboBoxReviewType")->setCurrentIndex(1);
    // The rating filter is picked while the product grid is showing; the hidden shop grid keeps
    // both reviews visible for now.
    Find<QComboBox>("ComboBoxAssessment")->setCurrentIndex(4);
    EXPECT_EQ(Form->GetGrid(TReviewType::Shop)->GetVisibleCount(), 2);

    Find<QComboBox>("ComboBoxReviewType")->setCurrentIndex(0);
    EXPECT_TRUE(Form->GetGrid(TReviewType::Shop)->isVisible());
    EXPECT_FALSE(Form->GetGrid(TReviewType::Product)->isVisible());
    // Once the shop grid shows again the chosen filter is applied to it, leaving one of the two
    // reviews.
    EXPECT_EQ(Form->GetGrid(TReviewType::Shop)->GetVisibleCount(), 1);
}

TEST_F(FormMainTest, SourceAndPeriodControlsShowTheirFields)
{
    // Source 1 replaces the address group with the shop-number panel.
    Find<QComboBox>("ComboBoxReviewSource")->setCurrentIndex(1);
    EXPECT_FALSE(Find<QWidget>("GroupBoxReviewUrl")->isVisible());
    EXPECT_TRUE(Find<QWidget>("PanelReviewTypeShopNumber")->isVisible());
    EXPECT_EQ(Form->GetReviewSource(), TReviewSource::ShopNumber);

    // Period type 1 shows the days field and type 0 hides it.
    Find<QComboBox>("ComboBoxPeriodDateType")->setCurrentIndex(1);
    EXPECT_TRUE(Find<QWidget>("EditPeriodDate")->isVisible());
    Find<QComboBox>("ComboBoxPeriodDateType")->setCurrentIndex(0);
    EXPECT_FALSE(Find<QWidget>("EditPeriodDate")->isVisible());
}

TEST_F(FormMainTest, PeriodStartFollowsTheTypeAndTheDays)
{
    struct Case
    {
        int type;
        QString days;
        int daysBack; // -1: no period
    };
    // Type 0 means no period whatever the days say; with type 1, an empty or non-numeric entry
    // counts as zero days back, that is today.
    const Case cases[] = {
        {0, "5", -1}, {1, "0", 0}, {1, "2", 2}, {1, "", 0}, {1, "abc", 0},
    };
    // Today is read once, so every case is compared with the same date.
    const QDate today = QDate::currentDate();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.days.toStdString());
        Find<QComboBox>("ComboBoxPeriodDateType")->setCurrentIndex(c.type);
        Find<QLineEdit>("EditPeriodDate")->setText(c.days);
        const TDateTime start = Form->GetPeriodDate();
        if (c.daysBack < 0)
            EXPECT_EQ(start.Value(), 0.0);
        else
            EXPECT_EQ(start.ToDate(), today.addDays(-c.daysBack));
    }
}

} // namespace

namespace {

// Lets a resize and the layouts it starts take effect.
void Settle()
{
    // A few passes are needed because a resize and the layouts it starts post further events.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

// On a 1366x768 screen, with or without a task bar, the window opens within
// the free area (leaving room for a frame) and its grid shows a page of
// reviews; the same in the Japanese font the desktop uses.
TEST(FormMainSize, OpensShowingAPageOfReviewsOnASmallScreen)
{
    // The same screen with and without a 40-pixel task bar along one edge.
    const QRect screens[] = {QRect(0, 0, 1366, 768), QRect(0, 0, 1366, 728)};
    for (const char *family : {"", "Noto Sans CJK JP"}) {
        SCOPED_TRACE(family);
        // The application font is saved here and restored after each pass, so the next test sees
        // the usual font.
        const QFont previous = QApplication::font();
        // An empty family keeps the default font.
        if (*family)
            QApplication::setFont(QFont(QLatin1String(family), previous.pointSize()));
        {
            // A window of its own with a fresh scripted prompt, outside the fixture, destroyed at
            // the end of this block.
            TFormMain form(std::make_shared<TScriptedPrompt>());
            form.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
            for (const QRect &available : screens) {
                SCOPED_TRACE(available.height());
                // The size the window picks for the given free area of the screen.
                const QSize size = form.InitialSize(available);
                EXPECT_LE(size.width(), 1280);
                // Leaves 40 pixels above the window for its frame's title bar.
                EXPECT_LE(size.height() + 40, available.height()); // a title bar
                form.resize(size);
                Settle();
                const TGridReviews *grid = form.GetCurrentGrid();
                // The viewport must fit PageRows rows at the default row height.
                EXPECT_GE(grid->viewport()->height(),
                          TGridReviews::PageRows * grid->verticalHeader()->defaultSectionSize());
            }
        }
        QApplication::setFont(previous);
    }
}

// At its minimum size, in every arrangement the user can bring about, each
// control gets the room it needs and lies within the window.
TEST_F(FormMainTest, MinimumSizeKeepsEveryControlUsable)
{
    EXPECT_GE(Form->size().width(), Form->minimumWidth());
    // Asking for less than the minimum is clamped, so the window lands exactly at its minimum
    // size.
    Form->resize(320, 240);
    Settle();
    EXPECT_EQ(Form->size(), Form->minimumSize());
    const char *controls[] = {
        "ComboBoxReviewType",     "ComboBoxReviewSource",   "MemoUrl",        "ButtonUrlClear", "EditShopNumber",
        "ComboBoxAssessment",     "ComboBoxPeriodDateType", "EditPeriodDate", "ProgressBar1",   "BitBtn2",
        "PageControlReviewResult"};
    for (int source : {0, 1})
        for (bool running : {false, true}) {
            SCOPED_TRACE(testing::Message() << "source " << source << (running ? ", running" : ""));
            Find<QComboBox>("ComboBoxReviewSource")->setCurrentIndex(source);
            // The days field is shown so that it gets checked as well.
            Find<QComboBox>("ComboBoxPeriodDateType")->setCurrentIndex(1);
            // The panel's visibility is set directly to give a run's layout without starting a
            // run.
            Find<QWidget>("PanelStatus")->setVisible(running);
            Settle();
            EXPECT_EQ(Form->size(), Form->minimumSize());
            QList<QWidget *> shown{Form->GetCurrentGrid()};
            for (const char *name : controls)
                if (auto *control = Find<QWidget>(name); control && control->isVisible())
                    shown << control;
            for (QWidget *control : shown) {
                SCOPED_TRACE(control->objectName().toStdString());
                EXPECT_GE(control->width(), control->minimumSizeHint().width());
                EXPECT_GE(control->height(), control->minimumSizeHint().height());
                // The control's rectangle in window coordinates, which must lie fully inside the
                // window.
                const QRect placed(control->mapTo(Form, QPoint()), control->size());
                EXPECT_TRUE(Form->rect().contains(placed));
            }
        }
}

// The progress panel comes and goes within the window's size, also when the
// window is as small as it gets.
TEST_F(FormMainTest, RunKeepsTheWindowSize)
{
    // The minimum size is checked first; each pass ends by resizing to the opening size, which the
    // second pass then measures.
    for (bool smallest : {true, false}) {
        SCOPED_TRACE(smallest ? "minimum size" : "opening size");
        if (smallest)
            Form->resize(Form->minimumSize());
        Settle();
        const QSize before = Form->size();
        TestSupport::TFakeMarketplace server;
        // A fresh stalled run each pass, ended by cancelling with F6.
        StartStalledRun(server);
        Settle();
        EXPECT_TRUE(Find<QWidget>("PanelStatus")->isVisible());
        EXPECT_EQ(Form->size(), before);
        QTest::keyClick(Form, Qt::Key_F6);
        WaitForRunEnd();
        Settle();
        EXPECT_FALSE(Find<QWidget>("PanelStatus")->isVisible());
        EXPECT_EQ(Form->size(), before);
        Form->resize(Form->InitialSize(QRect(0, 0, 1366, 768)));
    }
}

// A hint takes the status label's place while it lasts; the status bar never
// draws a message of its own over the label.
TEST_F(FormMainTest, HintsAndStatusShareOnePlace)
{
    auto *label = Find<QLabel>("LabelStatus");
    // A status message shown before the hint arrives.
    Form->ShowStatus(QStringLiteral("レビューの取得処理を終了しました。"));
    QStatusTipEvent hint(QStringLiteral("表示するレビューの評価"));
    QCoreApplication::sendEvent(Find<QWidget>("ComboBoxAssessment"), &hint);
    EXPECT_EQ(label->text(), QStringLiteral("表示するレビューの評価"));
    EXPECT_TRUE(label->isVisible());
    // The status bar's own message stays empty, so it never paints over the label.
    EXPECT_EQ(Form->statusBar()->currentMessage(), QString());
    // StatusText still reports the status, not the hint on show.
    EXPECT_EQ(Form->StatusText(), QStringLiteral("レビューの取得処理を終了しました。"));

    // An empty hint ends it, and the label returns to the status.
    QStatusTipEvent hintEnds{QString()};
    QCoreApplication::sendEvent(Find<QWidget>("ComboBoxAssessment"), &hintEnds);
    EXPECT_EQ(label->text(), QStringLiteral("レビューの取得処理を終了しました。"));

    // A message of several lines stays one line in the bar.
    Form->ShowStatus(QStringLiteral("一行目\n二行目"));
    // The label joins the lines with a space, while StatusText keeps the message as given.
    EXPECT_EQ(label->text(), QStringLiteral("一行目 二行目"));
    EXPECT_EQ(Form->StatusText(), QStringLiteral("一行目\n二行目"));
}
