// The program: one application object, the main window, the event loop.
#include "engine/TAutoFile.h"
#include "ui/ProgramIcon.h"
#include "ui/THeadlessPrompt.h"
#include "ui/TQtPrompt.h"
#include "ui/UnitFormMain.h"
#include "utility/errors/ErrorText.h"

#include <QApplication>
#include <QByteArray>

#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

bool HasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// "-a" counts only with a project to run, as the window reads the options.
bool IsUnattended(int argc, char **argv)
{
    TAutoFile options;
    for (int i = 1; i < argc; ++i)
        options.Parse(QString::fromLocal8Bit(argv[i]));
    return options.IsAutoRun() && !options.GetProjectFileName().isEmpty();
}

// An unattended run started where no display exists (cron, a service) runs
// on Qt's offscreen platform instead of failing to start.
void ChoosePlatform(bool unattended)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !HasDisplay() && unattended)
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

QString NoDisplayMessage()
{
    return QStringLiteral("画面（ディスプレイ）に接続できないため起動できません。画面のない環境では、"
                          "プロジェクトファイルと -a を指定して無人実行してください。");
}

// Without a display and without a platform chosen, Qt could only abort.
bool CanStartWindowSystem()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || HasDisplay();
}

void PrintQtMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QByteArray text = qFormatLogMessage(type, context, message).toLocal8Bit();
    std::fprintf(stderr, "%s\n", text.constData());
}

// Qt's notes for developers, such as the offscreen platform's "does not
// support propagateSizeHints()". A scheduled run mails every line of its
// standard error to the merchant, so an unattended run leaves them out; the
// program's own messages do not go through Qt's log and stay.
bool IsQtChatter(QtMsgType type)
{
    return type == QtDebugMsg || type == QtInfoMsg || type == QtWarningMsg;
}

// While the application object starts: Qt aborts (status 134) when no window
// system comes up, for instance with a display that does not answer. The
// program ends with a message and status 1 instead.
[[noreturn]] void EndForWantOfADisplay(const QString &message)
{
    THeadlessPrompt().ShowError(nullptr, NoDisplayMessage() + u'\n' + message);
    std::_Exit(1);
}

void StartupMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg)
        EndForWantOfADisplay(message);
    PrintQtMessage(type, context, message);
}

void UnattendedMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!IsQtChatter(type))
        PrintQtMessage(type, context, message);
}

void UnattendedStartupMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg)
        EndForWantOfADisplay(message);
    UnattendedMessageHandler(type, context, message);
}

std::shared_ptr<IPrompt> MakePrompt()
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return std::make_shared<THeadlessPrompt>();
    return std::make_shared<TQtPrompt>();
}

// libcurl's global state is set up once, before any download thread exists.
struct TCurlGlobal
{
    TCurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~TCurlGlobal() { curl_global_cleanup(); }
};

} // namespace

int main(int argc, char **argv)
{
    const bool unattended = IsUnattended(argc, argv);
    ChoosePlatform(unattended);
    if (!CanStartWindowSystem()) {
        THeadlessPrompt().ShowError(nullptr, NoDisplayMessage());
        return 1;
    }
    TCurlGlobal curl;
    qInstallMessageHandler(unattended ? UnattendedStartupMessageHandler : StartupMessageHandler);
    QApplication app(argc, argv);
    qInstallMessageHandler(unattended ? UnattendedMessageHandler : nullptr);
    QApplication::setApplicationName(QStringLiteral("Velliqua"));
    QApplication::setWindowIcon(LoadProgramIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("velliqua")); // the installed menu entry
    TQtPrompt::InstallTranslations(app);
    const std::shared_ptr<IPrompt> prompt = MakePrompt();
    try {
        TFormMain form(prompt);
        form.SetCommandLine(QApplication::arguments().mid(1));
        if (unattended)
            form.WatchStopSignals();
        // Without a display nobody can answer a window left open: a run that
        // fails then ends the program with its status instead of waiting.
        form.SetExitOnUnattendedFailure(QGuiApplication::platformName() == QLatin1String("offscreen"));
        form.show();
        const int status = QApplication::exec();
        return status != 0 ? status : form.ExitCode();
    } catch (...) {
        prompt->ShowError(nullptr, ErrorText());
    }
    return 1;
}
