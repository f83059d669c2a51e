/*
 * Checks the desktop-shell helpers of TShell: which addresses reach the page opener, which folders
 * the special-folder numbers give under a redirected XDG_CONFIG_HOME, and how .desktop launcher
 * files are written, found again by their program path and deleted. The web-page tests swap a
 * recording opener in through SetWebPageOpener and put the previous one back, so no browser
 * starts. The shortcut tests write into a QTemporaryDir. The startup test counts on the autostart
 * folder under the redirected config folder not existing yet.
 */
#include "utility/files/FilesScopedEnv.h"
#include "utility/files/StringUtility.h"
#include "utility/system/Utility.Windows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Utility::Windows;

namespace {

// Stands in for the browser: it keeps the text form of each address it is handed and reports
// success, so a test can count how many addresses got through.
class TRecordingOpener final : public IWebPageOpener
{
public:
    bool OpenUrl(const QUrl &Url) override
    {
        Opened << Url.toString();
        return true;
    }
    QStringList Opened;
};

// Puts a recorder in place of the browser for the length of a test.
class OpenWebSite : public ::testing::Test
{
protected:
    // SetWebPageOpener returns the opener it replaces, and TearDown hands that one back so later
    // tests see the opener they had before.
    void SetUp() override { previous = TShell::SetWebPageOpener(recorder); }
    void TearDown() override { TShell::SetWebPageOpener(previous); }

    std::shared_ptr<TRecordingOpener> recorder = std::make_shared<TRecordingOpener>();
    std::shared_ptr<IWebPageOpener> previous;
};

} // namespace

TEST_F(OpenWebSite, OpensOnlyWebAddresses)
{
    struct Case
    {
        QString url;
        bool opened;
    };
    // Only http and https addresses with a host pass, and the scheme is matched without regard to
    // case. A bare scheme, a host with a blank, other schemes, local paths and the empty string
    // are all refused.
    const Case cases[] = {
        {"https://example.com/help/index.html", true},
        {"http://example.com/?q=%E3%83%AC", true},
        {"HTTPS://EXAMPLE.COM/", true},
        {"", false},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/", false},
        {"mailto:someone@example.com", false},
        {"http://", false},
        {"https://exa mple.com/", false},
    };
    for (const Case &c : cases) {
        // Cleared for each case so the count below covers only this address.
        recorder->Opened.clear();
        TShell::OpenWebSite(c.url);
        EXPECT_EQ(recorder->Opened.size(), c.opened ? 1 : 0) << c.url.toStdString();
        // IsWebAddress must agree with OpenWebSite, so the same table checks both.
        EXPECT_EQ(TShell::IsWebAddress(c.url), c.opened) << c.url.toStdString();
    }
}

TEST(SpecialFolder, KnownNumbersGiveTheirFolderUnknownOnesNothing)
{
    QTemporaryDir home;
    // Pointing XDG_CONFIG_HOME into the temporary folder fixes where the startup and
    // application-data folders resolve, whatever the machine's own settings are.
    TScopedEnv config("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
    EXPECT_EQ(TShell::GetSpecialFolderLocation(CSIDL_STARTUP), home.filePath("config/autostart"));
    EXPECT_EQ(TFileUtils::GetSpecialFolderLocation(CSIDL_APPDATA), home.filePath("config"));
    EXPECT_EQ(TShell::GetSpecialFolderLocation(CSIDL_PROFILE), QDir::homePath());
    // Numbers the mapping does not know, a negative one included, give an empty string rather than
    // some default folder.
    EXPECT_EQ(TShell::GetSpecialFolderLocation(0x7777), QString());
    EXPECT_EQ(TShell::GetSpecialFolderLocation(-1), QString());
}

TEST(ShortCut, IsNamedAfterTheProgramWithoutAName)
{
    QTemporaryDir dir;
    const QString exe = dir.filePath("velliqua");
    // The program file need not exist. An empty name makes the launcher take the program's file
    // name plus the fixed suffix checked below.
    ASSERT_TRUE(TShell::CreateShortCutLink(exe, dir.path(), QString()));
    const QString link = dir.filePath(QStringLiteral("velliquaへのショートカット.desktop"));
    ASSERT_TRUE(QFileInfo::exists(link));
    QFile file(link);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nType=Application\n")));
    // Path= carries the folder the launcher was written to.
    EXPECT_TRUE(text.contains(QStringLiteral("\nPath=") + dir.path() + u'\n'));

    // A given name becomes the file name, with .desktop appended.
    EXPECT_TRUE(TShell::CreateShortCutLink(exe, dir.path(), QStringLiteral("Reviews")));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("Reviews.desktop")));
    // Writing into a folder that does not exist fails.
    EXPECT_FALSE(TShell::CreateShortCutLink(exe, dir.filePath("missing"), QStringLiteral("Reviews")));
}

TEST(ShortCut, IsFoundAgainByItsTargetAndDeleted)
{
    // Program paths with characters the launcher format quotes or escapes.
    const QString names[] = {
        "plain", "with blank", "quote\"d", "dollar$HOME", "back\\slash", "per%cent", "tick`s", "レビュー",
    };
    for (const QString &name : names) {
        QTemporaryDir dir;
        // The odd characters sit in a folder name on the program path, so they reach the
        // launcher's Exec line; the program itself is never created.
        const QString exe = dir.filePath(name + "/prog");
        // A second launcher for another program must survive the deletion below, which shows the
        // match is made by target and not by folder.
        ASSERT_TRUE(TShell::CreateShortCutLink(dir.filePath("other"), dir.path(), "a-other"));
        ASSERT_TRUE(TShell::CreateShortCutLink(exe, dir.path(), "b-link"));
        // A target that only shares a prefix with the real one matches no launcher.
        EXPECT_FALSE(TShell::DeleteShorCutLink(exe + "x", dir.path())) << name.toStdString();
        EXPECT_TRUE(TShell::DeleteShorCutLink(exe, dir.path())) << name.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("b-link.desktop")));
        EXPECT_TRUE(QFileInfo::exists(dir.filePath("a-other.desktop")));
        // Once the launcher is gone, deleting again finds nothing and returns false.
        EXPECT_FALSE(TShell::DeleteShorCutLink(exe, dir.path()));
    }
}

TEST(ShortCut, AnEmptyTargetFindsNoLauncher)
{
    QTemporaryDir dir;
    QFile broken(dir.filePath("broken.desktop"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // A launcher written by hand with no Exec line, so it names no program.
    broken.write("[Desktop Entry]\nType=Application\nName=broken\n");
    broken.close();
    // An empty target must not match a launcher that has no target either.
    EXPECT_FALSE(TShell::DeleteShorCutLink(QString(), dir.path()));
    EXPECT_TRUE(QFileInfo::exists(broken.fileName()));
}

TEST(ShortCut, StartupFolderIsMadeOnFirstUse)
{
    QTemporaryDir home;
    TScopedEnv config("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
    const QString exe = home.filePath("bin/velliqua");
    // The autostart folder does not exist yet under the fresh config folder, so creating the link
    // must make it.
    ASSERT_TRUE(TShell::CreateShortCutLinkToStartup(exe, "velliqua"));
    EXPECT_TRUE(QFileInfo::exists(home.filePath("config/autostart/velliqua.desktop")));
    EXPECT_TRUE(TShell::DeleteShortCutLinkFromStartup(exe));
    EXPECT_FALSE(QFileInfo::exists(home.filePath("config/autostart/velliqua.desktop")));
}
