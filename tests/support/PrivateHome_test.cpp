// Every test program runs in a home of its own (TestMain.cpp): what the tests
// and the programs they start write into the settings, desktop or trash of
// the running user must land there, never in that user's real home.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QString>

#include <pwd.h>
#include <unistd.h>

namespace {

// The home the system gives the user, whatever HOME says.
QString PasswdHome()
{
    const passwd *entry = ::getpwuid(::getuid());
    return entry == nullptr ? QString() : QDir::cleanPath(QFile::decodeName(entry->pw_dir));
}

bool LiesIn(const QString &path, const QString &folder)
{
    const QString clean = QDir::cleanPath(path);
    return clean == folder || clean.startsWith(folder + u'/');
}

TEST(PrivateHome, IsAFreshFolderOnlyTheUserMayEnter)
{
    const QString home = QDir::cleanPath(QDir::homePath());
    EXPECT_NE(home.toStdString(), PasswdHome().toStdString());
    const QFileInfo root(QFileInfo(home).absolutePath());
    EXPECT_TRUE(root.fileName().startsWith(QStringLiteral("velliqua-test-"))) << home.toStdString();
    EXPECT_EQ(root.absolutePath().toStdString(), QDir::cleanPath(QDir::tempPath()).toStdString());
    EXPECT_TRUE(root.isDir());
    EXPECT_EQ(root.ownerId(), ::getuid());
    const auto others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ((root.permissions() & others).toInt(), 0);
}

TEST(PrivateHome, HoldsTheSettingsAndFoldersOfTheUser)
{
    using L = QStandardPaths::StandardLocation;
    struct Case
    {
        const char *name;
        QString path;
    };
    const auto location = [](L l) { return QStandardPaths::writableLocation(l); };
    const Case cases[] = {
        // Where Qt's file dialogs keep their history.
        {"QtProject settings", QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName()},
        {"INI settings",
         QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Velliqua"), QStringLiteral("Velliqua"))
             .fileName()},
        {"home", location(L::HomeLocation)},
        {"generic config", location(L::GenericConfigLocation)},
        {"config", location(L::ConfigLocation)},
        {"generic data", location(L::GenericDataLocation)},
        {"app data", location(L::AppDataLocation)},
        {"generic cache", location(L::GenericCacheLocation)},
        {"cache", location(L::CacheLocation)},
        {"desktop", location(L::DesktopLocation)},
        {"documents", location(L::DocumentsLocation)},
        {"applications", location(L::ApplicationsLocation)},
        {"HOME", qEnvironmentVariable("HOME")},
        {"XDG_CONFIG_HOME", qEnvironmentVariable("XDG_CONFIG_HOME")},
        {"XDG_DATA_HOME", qEnvironmentVariable("XDG_DATA_HOME")},
        {"XDG_CACHE_HOME", qEnvironmentVariable("XDG_CACHE_HOME")},
        {"XDG_STATE_HOME", qEnvironmentVariable("XDG_STATE_HOME")},
    };
    const QString home = QDir::cleanPath(QDir::homePath());
    const QString passwdHome = PasswdHome();
    // A temporary folder inside the user's home (or a home of "/") holds the
    // private one too.
    const bool apart = passwdHome.size() > 1 && !LiesIn(QDir::tempPath(), passwdHome);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(LiesIn(c.path, home)) << c.path.toStdString();
        if (apart) {
            EXPECT_FALSE(LiesIn(c.path, passwdHome)) << c.path.toStdString();
        }
    }
}

} // namespace
