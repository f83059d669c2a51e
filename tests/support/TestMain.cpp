// Test entry point: a home of the run's own, one application object for the
// whole run, and libcurl initialised before any test starts a thread.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>

#include <stdlib.h>

#ifdef VELLIQUA_GUI_TESTS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

namespace {

// While the test program runs, HOME and the XDG base folders lie in a fresh
// folder only its user may enter, and the folder goes when the program ends.
// So what the tests do (a file dialog's history, a desktop entry, the trash)
// never reaches the settings and files of whoever runs them; the programs
// and servers the tests start inherit the same. It is made before the
// application object, which reads these folders, and removed after it.
class TPrivateHome final
{
public:
    TPrivateHome()
    {
        QByteArray root = QFile::encodeName(QDir::tempPath() + QStringLiteral("/velliqua-test-XXXXXX"));
        if (::mkdtemp(root.data()) == nullptr) {
            std::perror("velliqua tests: cannot make a private home");
            std::exit(EXIT_FAILURE);
        }
        FRoot = QFile::decodeName(root);
        const QString home = FRoot + QStringLiteral("/home");
        Point("HOME", home);
        Point("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
        Point("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
        Point("XDG_CACHE_HOME", home + QStringLiteral("/.cache"));
        Point("XDG_STATE_HOME", home + QStringLiteral("/.local/state"));
    }

    ~TPrivateHome() { QDir(FRoot).removeRecursively(); }

    TPrivateHome(const TPrivateHome &) = delete;
    TPrivateHome &operator=(const TPrivateHome &) = delete;

private:
    static void Point(const char *variable, const QString &folder)
    {
        QDir().mkpath(folder);
        qputenv(variable, QFile::encodeName(folder));
    }

    QString FRoot;
};

} // namespace

int main(int argc, char **argv)
{
    const TPrivateHome home;
#ifdef VELLIQUA_GUI_TESTS
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    curl_global_init(CURL_GLOBAL_DEFAULT);
    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    curl_global_cleanup();
    return rc;
}
