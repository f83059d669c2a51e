/*
 * Tests the help menu, help-file opening, version strings, about box and program icon without
 * starting a browser. The HelpTest fixture sends web pages to a recording IWebPageOpener, sends
 * help pages to a lambda that appends to HelpOpened, and points the help at an empty index.html in
 * a temporary folder. TearDown resets all three hooks so no later test sees them. Tests build the
 * menu or an action, trigger it, then compare what the recorders captured and what the scripted
 * prompt was asked to show. The tests without the fixture read the source tree's help page, the
 * version strings and the icon.
 */
#include "TMainWindowTest.h"
#include "TModalAnswer.h"
#include "TScriptedPrompt.h"
#include "support/TestSupport.h"
#include "ui/HelpMenu.h"
#include "ui/ProgramIcon.h"
#include "ui/TkAppInfo.h"
#include "ui/UnitFormAboutBox.h"
#include "ui/UnitFormMain.h"
#include "utility/system/Utility.Windows.h"

#include <QAction>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Utility::Windows::IWebPageOpener;
using Utility::Windows::TShell;

// Records the web pages handed to the browser instead of opening them.
class TWebPageRecorder final : public IWebPageOpener
{
public:
    // Each OpenUrl call appends here in call order, so a test can compare the whole sequence of
    // opened pages.
    QStringList Opened;
    // Always reports success, so callers go on as if a browser had started.
    bool OpenUrl(const QUrl &url) override
    {
        Opened << url.toString();
        return true;
    }
};

// Puts recorders in place of the browser for web pages and for the help.
class HelpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Held through a shared pointer, so the fixture keeps its own reference and can read
        // Opened after the code under test has used it.
        Web = std::make_shared<TWebPageRecorder>();
        TShell::SetWebPageOpener(Web);
        // The lambda captures this, so TearDown must clear it before the fixture is destroyed;
        // returning true acts as a browser that started.
        Help::SetOpener([this](const QUrl &url) {
            HelpOpened << url;
            return true;
        });
        // A fatal assertion in SetUp stops the test before its body runs.
        ASSERT_TRUE(Dir.isValid());
        HelpFile = Dir.filePath(QStringLiteral("index.html"));
        // Opening for writing creates the file empty; the tests only compare its path with what
        // the help opener receives.
        QFile file(HelpFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        Help::SetHelpFile(HelpFile);
    }

    void TearDown() override
    {
        // Clearing the hooks keeps this test's recorder and captured this pointer from reaching
        // the next test.
        TShell::SetWebPageOpener(nullptr);
        Help::SetOpener({});
        Help::SetHelpFile({});
    }

    // Flattens a menu into its captions, with "-" for each separator, so a whole menu can be
    // checked with one list comparison.
    static QStringList Captions(const QMenu &menu)
    {
        QStringList captions;
        for (const QAction *action : menu.actions())
            captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return captions;
    }

    // QTemporaryDir removes the folder and its contents on destruction, and the help file goes
    // with it.
    QTemporaryDir Dir;
    QString HelpFile;
    std::shared_ptr<TWebPageRecorder> Web;
    QList<QUrl> HelpOpened;
    // Records each message the code under test shows, so tests can read them back by kind.
    TScriptedPrompt Prompt;
};

TEST_F(HelpTest, MenuGetsHelpSeparatorAndTheGivenPages)
{
    const QString product = QStringLiteral("製品ページ");
    const QString newsletter = QStringLiteral("バージョンアップお知らせメールマガジン");
    struct Case
    {
        const char *name;
        QString productUrl, newsletterUrl;
        QStringList captions;
    };
    // The help entry and the separator come first in every case, and each web page entry appears
    // only when its address is non-empty.
    const Case cases[] = {
        {"both",
         QStringLiteral("https://p.example/"),
         QStringLiteral("https://n.example/"),
         {QStringLiteral("ヘルプ"), QStringLiteral("-"), product, newsletter}},
        {"no product page",
         {},
         QStringLiteral("https://n.example/"),
         {QStringLiteral("ヘルプ"), QStringLiteral("-"), newsletter}},
        {"none", {}, {}, {QStringLiteral("ヘルプ"), QStringLiteral("-")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QMenu menu;
        BuildHelpMenu(&menu, Prompt, c.productUrl, c.newsletterUrl);
        EXPECT_EQ(Captions(menu), c.captions);
        // Every action must be owned by the menu, so destroying the menu at the end of each
        // iteration also frees its actions.
        for (QAction *action : menu.actions())
            EXPECT_EQ(action->parent(), &menu);
    }
}

TEST_F(HelpTest, WebPageEntriesOpenTheirAddressWithTheirHint)
{
    QMenu menu;
    BuildHelpMenu(&menu, Prompt, QStringLiteral("https://p.example/"), QStringLiteral("https://n.example/news"));
    const QList<QAction *> actions = menu.actions();
    // The four entries are help, separator, product page and newsletter page, so indices 2 and 3
    // are the web entries.
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[2]->toolTip(), QStringLiteral("WEB上の製品案内ページを表示します。"));
    EXPECT_EQ(actions[3]->toolTip(),
              QStringLiteral("WEB上のバージョンアップお知らせメールマガジン案内ページを表示します。"));
    actions[2]->trigger();
    actions[3]->trigger();
    EXPECT_EQ(Web->Opened,
              (QStringList{QStringLiteral("https://p.example/"), QStringLiteral("https://n.example/news")}));
    // Web entries must not go through the help opener.
    EXPECT_TRUE(HelpOpened.isEmpty());
}

TEST_F(HelpTest, OnlyWebAddressesAreOpened)
{
    // A file: URL is not a web address, so triggering this action must not reach the web opener.
    TActionShowWebPage local(nullptr, QStringLiteral("file:///etc/passwd"), QStringLiteral("hint"),
                             QStringLiteral("caption"));
    local.trigger();
    EXPECT_TRUE(Web->Opened.isEmpty());
}

TEST_F(HelpTest, HelpEntryOpensTheTableOfContents)
{
    // Built without a parent; Prompt is where a failure would be reported.
    TActionHelpShowTableOfContents action(nullptr, Prompt);
    EXPECT_EQ(action.text(), QStringLiteral("ヘルプ"));
    EXPECT_EQ(action.shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(action.toolTip(), QStringLiteral("ヘルプを表示します。"));
    action.trigger();
    ASSERT_EQ(HelpOpened.size(), 1);
    // The help is opened as a local file URL built from the path set in SetUp.
    EXPECT_EQ(HelpOpened[0], QUrl::fromLocalFile(HelpFile));
    EXPECT_TRUE(Web->Opened.isEmpty());
    // A successful open shows the user nothing.
    EXPECT_TRUE(Prompt.Shown.empty());
}

// Without a browser the help would otherwise fail unseen: the user is told
// which file to open.
TEST_F(HelpTest, HelpThatCannotBeShownWarnsWithTheFileName)
{
    // Replaces the fixture's opener with one that still records the call but reports failure.
    Help::SetOpener([this](const QUrl &url) {
        HelpOpened << url;
        return false;
    });
    TActionHelpShowTableOfContents action(nullptr, Prompt);
    action.trigger();
    ASSERT_EQ(HelpOpened.size(), 1);
    const QStringList warnings = Prompt.Texts(TScriptedPrompt::TKind::Warning);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("ブラウザーを起動できないため、ヘルプを表示できません。")))
        << warnings[0].toStdString();
    // The path comes on its own last line, after the message.
    EXPECT_TRUE(warnings[0].endsWith(QLatin1Char('\n') + HelpFile)) << warnings[0].toStdString();
}

TEST_F(HelpTest, MissingHelpFileOpensNothing)
{
    // With no file set, Help looks for its default location.
    Help::SetHelpFile({});
    // The test program's folder has no help pages beside it.
    if (!Help::HelpFile().isEmpty())
        GTEST_SKIP() << "help pages found beside the test program";
    // The call with no prompt or topic only returns false, and the recorder stays empty.
    EXPECT_FALSE(Help::ShowTopic());
    EXPECT_TRUE(HelpOpened.isEmpty());
    // A user's command names the file that was looked for.
    EXPECT_FALSE(Help::ShowTopic(nullptr, Prompt, QStringLiteral("context6")));
    // Exactly one warning, naming the help folder beside the executable; a program run from
    // /opt/app/bin would name /opt/app/bin/help/index.html.
    EXPECT_EQ(Prompt.Texts(TScriptedPrompt::TKind::Warning),
              QStringList{QStringLiteral("ヘルプファイルが見つかりません。\n%1/help/index.html")
                              .arg(QCoreApplication::applicationDirPath())});
}

TEST(HelpPages, HoldTheTopicsTheDialogsOpen)
{
    // Reads the real help page from the source tree rather than the temporary one, so this test
    // needs no fixture.
    const QString page =
        QString::fromUtf8(TestSupport::ReadFileBytes(TestSupport::SourceDir() + QStringLiteral("/help/index.html")));
    // The FTP settings and the batch-file dialogs open these anchors.
    for (const char *topic : {"context5", "context6"})
        EXPECT_TRUE(page.contains(QStringLiteral("id=\"%1\"").arg(QLatin1String(topic)))) << topic;
}

TEST(AppInfo, VersionStringsByKey)
{
    const TkAppInfo info;
    struct Case
    {
        int key;
        QString value;
    };
    const QString version = QStringLiteral(VELLIQUA_VERSION);
    // Keys -1 and 11 are expected to give empty strings, as are Comments and PrivateBuild.
    const Case cases[] = {
        {TkAppInfo::Comments, {}},
        {TkAppInfo::FileVersion, version},
        {TkAppInfo::ProductName, QStringLiteral("Velliqua")},
        {TkAppInfo::ProductVersion, version},
        {TkAppInfo::PrivateBuild, {}},
        {-1, {}},
        {11, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(info.GetVersionInfo(c.key), c.value);
    }
    // An empty build version would let the FileVersion and ProductVersion rows pass with empty
    // values, so it is ruled out here.
    EXPECT_FALSE(version.isEmpty());
    EXPECT_FALSE(info.GetVersionInfo(TkAppInfo::LegalCopyright).isEmpty());
}

TEST_F(HelpTest, AboutBoxShowsTheVersionTextsAndOpensTheProductPage)
{
    // The labels are already filled before show, so they can be checked straight after
    // construction.
    TFormAboutBox box(nullptr);
    const TkAppInfo info;
    EXPECT_EQ(box.windowTitle(), QStringLiteral("バージョン情報"));
    EXPECT_EQ(box.ProductName->text(), QStringLiteral("Velliqua"));
    EXPECT_EQ(box.Version->text(), info.GetVersionInfo(TkAppInfo::FileVersion));
    EXPECT_EQ(box.Copyright->text(), QStringLiteral("(C)") + info.GetVersionInfo(TkAppInfo::LegalCopyright));
    EXPECT_EQ(box.LabelUrl->text(), TkAppInfo::ProductPageUrl());

    box.show();
    // The mouse click can only reach the label once the window is mapped.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    QTest::mouseClick(box.LabelUrl, Qt::LeftButton);
    EXPECT_EQ(Web->Opened, QStringList{TkAppInfo::ProductPageUrl()});
}

TEST_F(HelpTest, MainWindowHelpMenuAndF1)
{
    auto prompt = std::make_shared<TScriptedPrompt>();
    // The window gets its own prompt, apart from the fixture's Prompt, so warnings from F1 are
    // looked for there.
    TFormMain form(prompt);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Activating the window lets the F1 key clicks reach its shortcut.
    form.activateWindow();
    // The main window's help menu puts the version entry before the entries BuildHelpMenu adds.
    EXPECT_EQ(Captions(*FindByName<QMenu>(form, "MenuHelp")),
              (QStringList{QStringLiteral("バージョン情報(&V)"), QStringLiteral("ヘルプ"), QStringLiteral("-"),
                           QStringLiteral("製品ページ"), QStringLiteral("バージョンアップお知らせメールマガジン")}));

    QTest::keyClick(&form, Qt::Key_F1);
    ASSERT_EQ(HelpOpened.size(), 1);
    EXPECT_EQ(HelpOpened[0], QUrl::fromLocalFile(HelpFile));
    EXPECT_TRUE(prompt->Shown.empty());

    // F1 with no browser to start: the window's own prompt warns.
    Help::SetOpener([](const QUrl &) { return false; });
    // The replacement opener records nothing, so HelpOpened stays at one entry while the warning
    // goes to the window's prompt.
    QTest::keyClick(&form, Qt::Key_F1);
    const QStringList warnings = prompt->Texts(TScriptedPrompt::TKind::Warning);
    ASSERT_EQ(warnings.size(), 1);
    // Only the ending is checked here; the message text is covered by the action test.
    EXPECT_TRUE(warnings[0].endsWith(HelpFile)) << warnings[0].toStdString();

    QString version;
    // The callback runs on the about box the action opens: it keeps the version text and clicks
    // OK, so the modal call can return.
    TModalAnswer<TFormAboutBox> answer([&](TFormAboutBox *box) {
        version = box->Version->text();
        box->OKButton->click();
    });
    FindByName<QAction>(form, "ActionHelpVersion")->trigger();
    // Fails if the about box never opened.
    ASSERT_TRUE(answer.Answered());
    EXPECT_EQ(version, QStringLiteral(VELLIQUA_VERSION));
}

// The program's own icon fills the about box's slot: the old stand-in was a
// 16-pixel picture in the middle of it.
TEST(ProgramIcon, FillsTheAboutBoxAtEverySize)
{
    const QIcon icon = LoadProgramIcon();
    ASSERT_FALSE(icon.isNull());
    // The icon must carry both the largest and the smallest size.
    EXPECT_TRUE(icon.availableSizes().contains(QSize(256, 256)));
    EXPECT_TRUE(icon.availableSizes().contains(QSize(16, 16)));

    const TFormAboutBox box(nullptr);
    const QPixmap shown = box.ProgramIcon->pixmap();
    ASSERT_FALSE(shown.isNull());
    // The slot is 64 by 64 device-independent pixels at any screen scale.
    EXPECT_EQ(shown.deviceIndependentSize().toSize(), QSize(64, 64));
    const QImage image = shown.toImage();
    // Near the left edge and near the bottom: only a picture drawn at full
    // size covers them.
    for (const QPoint p : {QPoint(4, 32), QPoint(32, 58)})
        EXPECT_EQ(image.pixelColor(p * image.devicePixelRatio()).alpha(), 255) << p.x() << "," << p.y();
}

} // namespace
