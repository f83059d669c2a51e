/*
 * Starts programs without a shell and waits for them, splits command lines by the Windows quoting
 * rules, converts code pages and turns the build version and error numbers into texts. ExecAndWait
 * passes its line through ParseCommandLine, spawns with posix_spawnp and polls waitpid while
 * serving the event loop, and ExitCodeOf folds each outcome into one 32-bit result.
 */
#include "utility/system/Utility.Windows.h"

#include "platform/Exceptions.h"
#include "utility/charset/MECSUtils.h"
#include "utility/files/StringUtility.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace Utility::Windows {

namespace {

constexpr std::uint32_t StartFailed = 4294967295u;

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Owns the spawn file actions for the length of one start.
class TSpawnActions final
{
public:
    // When initialisation fails, Get gives nullptr and the child is spawned with default file
    // actions, so descriptors are then inherited.
    TSpawnActions() { FOk = posix_spawn_file_actions_init(&FActions) == 0; }
    ~TSpawnActions()
    {
        if (FOk)
            posix_spawn_file_actions_destroy(&FActions);
    }
    TSpawnActions(const TSpawnActions &) = delete;
    TSpawnActions &operator=(const TSpawnActions &) = delete;

    posix_spawn_file_actions_t *Get() { return FOk ? &FActions : nullptr; }

private:
    posix_spawn_file_actions_t FActions;
    bool FOk = false;
};

// A normal exit gives its status; a signal gives 128 plus its number, so a child ended by signal 9
// yields 137.
std::uint32_t ExitCodeOf(int status)
{
    if (WIFEXITED(status))
        return static_cast<std::uint32_t>(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return 128u + static_cast<std::uint32_t>(WTERMSIG(status));
    return StartFailed;
}

} // namespace

std::uint32_t TCreateProcess::ExecAndWait(const QString &CommandLine, std::uint16_t)
{
    const QStringList args = ParseCommandLine(CommandLine);
    // A blank line, or a quoted empty program name, cannot start anything and is reported as
    // ENOENT.
    if (args.isEmpty() || args.constFirst().isEmpty()) {
        errno = ENOENT;
        return StartFailed;
    }
    std::vector<std::string> storage;
    storage.reserve(args.size());
    for (const QString &arg : args)
        storage.push_back(arg.toLocal8Bit().toStdString());
    std::vector<char *> argv;
    for (std::string &arg : storage)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    // The child gets the standard streams only, like a process started
    // without inherited handles.
    TSpawnActions actions;
    if (actions.Get())
        posix_spawn_file_actions_addclosefrom_np(actions.Get(), 3);
    pid_t pid = 0;
    // posix_spawnp returns its error instead of setting errno, so it is copied into errno for the
    // caller.
    if (const int rc = posix_spawnp(&pid, argv[0], actions.Get(), nullptr, argv.data(), environ); rc != 0) {
        errno = rc;
        return StartFailed;
    }

    // Short steps keep the caller's window answering while the program runs.
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return ExitCodeOf(status);
        // An interrupted wait is retried; any other failure ends with StartFailed.
        if (done < 0 && errno != EINTR)
            return StartFailed;
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        QThread::msleep(10);
    }
}

QStringList TCreateProcess::ParseCommandLine(const QString &S)
{
    QStringList args;
    if (S.isEmpty())
        return args;

    qsizetype i = 0;
    const qsizetype n = S.size();
    QString program;
    // A quoted program name runs to the next quote with no escapes; the closing quote is skipped,
    // so in "a"b c the program is a and b is the next argument.
    if (S.at(0) == u'"') {
        for (i = 1; i < n && S.at(i) != u'"'; ++i)
            program += S.at(i);
        if (i < n)
            ++i;
    } else {
        for (; i < n && !IsBlank(S.at(i)); ++i)
            program += S.at(i);
    }
    args << program;

    while (i < n && IsBlank(S.at(i)))
        ++i;
    while (i < n) {
        QString arg;
        int quotes = 0; // 0 outside quotes; counts the quotes of a run inside
        int backslashes = 0;
        while (i < n) {
            const QChar c = S.at(i);
            if (IsBlank(c) && quotes == 0)
                break;
            if (c == u'\\') {
                arg += c;
                ++backslashes;
                ++i;
                continue;
            }
            if (c != u'"') {
                arg += c;
                backslashes = 0;
                ++i;
                continue;
            }
            // Backslashes before a quote are halved: two backslashes and a quote leave one
            // backslash and toggle quoting; three leave one backslash and a literal quote.
            if (backslashes % 2 == 0) {
                arg.chop(backslashes / 2);
                ++quotes;
            } else {
                arg.chop(backslashes / 2 + 1);
                arg += u'"';
            }
            backslashes = 0;
            ++i;
            // Inside quotes, "" stands for one literal quote.
            while (i < n && S.at(i) == u'"') {
                // A count of 3 adds the literal quote and ends the quoted run, so text after ""
                // inside quotes is unquoted; from outside, three quotes in a row give one quote.
                if (++quotes == 3) {
                    arg += u'"';
                    quotes = 0;
                }
                ++i;
            }
            // A count of 2 means the quotes opened and closed, so the parser is outside them
            // again; "" alone yields an empty argument.
            if (quotes == 2)
                quotes = 0;
        }
        args << arg;
        while (i < n && IsBlank(S.at(i)))
            ++i;
    }
    return args;
}

QString TStringUtils::Convert(const QString &Text, std::uint32_t dwMapFlags)
{
    // An empty mapping, also for an empty Text, falls back to Text, so failure and an unchanged
    // result look the same.
    const QString mapped = MecsStrConv(Text, dwMapFlags, 0);
    return mapped.isEmpty() ? Text : mapped;
}

RawByteString TStringUtils::ToIEConv(const RawByteString &S, std::uint16_t FromCodePage, std::uint16_t ToCodePage)
{
    if (FromCodePage == ToCodePage)
        return S;
    QByteArray bytes = S.bytes;
    if (FromCodePage == 65001 && bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const std::uint32_t from = FromCodePage == 20932 ? 51932 : FromCodePage;
    const std::uint32_t to = ToCodePage == 20932 ? 51932 : ToCodePage;

    RawByteString converted;
    // Converting an empty string first checks that both code pages are usable, so an unknown one
    // raises the initialisation error instead of the conversion error.
    if (!ConvertString(from, to, RawByteString(), converted))
        throw Exception(QStringLiteral("IEコンポーネントの初期化に失敗しました。(2)"));
    // bytes is also empty when S held only the byte-order mark, which then raises the conversion
    // error.
    if (bytes.isEmpty() || !ConvertString(from, to, RawByteString(bytes, FromCodePage), converted) ||
        converted.bytes.isEmpty())
        throw Exception(QStringLiteral("IEコンポーネントによる変換に失敗しました。"));
    converted.codePage = ToCodePage;
    return converted;
}

QString TAppInfo::GetVersionInfo(TVerResourceKey KeyWord)
{
#ifdef VELLIQUA_VERSION
    const QString version = QStringLiteral(VELLIQUA_VERSION);
#else
    const QString version = QCoreApplication::applicationVersion();
#endif
    const QFileInfo program(QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString());
    switch (KeyWord) {
    case vrFileVersion:
    case vrProductVersion:
        return version;
    case vrProductName:
        return QCoreApplication::applicationName();
    case vrInternalName:
        return program.completeBaseName();
    case vrOriginalFilename:
        return program.fileName();
    default:
        return QString();
    }
}

QString TSystemError::GetErrorMessage(std::uint32_t ErrorID)
{
    // Numbers beyond int cannot reach the C library, and strerrordesc_np gives null for unknown
    // ones, so both give the empty text instead of a generic message.
    if (ErrorID > static_cast<std::uint32_t>(INT32_MAX) || !strerrordesc_np(static_cast<int>(ErrorID)))
        return QString();
    char buffer[512];
    // This strerror_r variant may return a static string without filling buffer, so the returned
    // pointer is what gets read.
    const char *text = strerror_r(static_cast<int>(ErrorID), buffer, sizeof buffer);
    return TUtility::Trim(QString::fromLocal8Bit(text).left(511));
}

QString TSystemError::GetLastErrorMessage()
{
    return GetErrorMessage(static_cast<std::uint32_t>(errno));
}

} // namespace Utility::Windows
