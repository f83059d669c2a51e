#pragma once

// Unit Utility.Windows: the desktop shell and small system services. Web pages
// open in the user's default browser; special folders and shortcuts follow the
// freedesktop conventions (QStandardPaths locations, ".desktop" files, the
// autostart folder). Processes start without a shell; system error texts come
// from the C library; the version texts are the program's own build version.

#include "platform/RawByteString.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>

class QUrl;

namespace Utility::Windows {

// Folder numbers understood by TShell::GetSpecialFolderLocation.
enum : int
{
    CSIDL_DESKTOP = 0x0000,
    CSIDL_PROGRAMS = 0x0002,
    CSIDL_PERSONAL = 0x0005,
    CSIDL_STARTUP = 0x0007,
    CSIDL_MYMUSIC = 0x000d,
    CSIDL_MYVIDEO = 0x000e,
    CSIDL_DESKTOPDIRECTORY = 0x0010,
    CSIDL_FONTS = 0x0014,
    CSIDL_APPDATA = 0x001a,
    CSIDL_LOCAL_APPDATA = 0x001c,
    CSIDL_INTERNET_CACHE = 0x0020,
    CSIDL_MYPICTURES = 0x0027,
    CSIDL_PROFILE = 0x0028,
};

// Hands an address to the browser; tests put a recorder in its place.
class IWebPageOpener
{
public:
    virtual ~IWebPageOpener() = default;
    virtual bool OpenUrl(const QUrl &Url) = 0;
};

class TShell final
{
public:
    TShell() = delete;

    // Opens an http or https address in the default browser; any other address
    // is refused and nothing is opened. Failures are not reported.
    // User-interface thread only; needs velliqua_utility_gui.
    static void OpenWebSite(const QString &URL);
    // Replaces the opener (nullptr: the desktop's own) and returns the one before.
    static std::shared_ptr<IWebPageOpener> SetWebPageOpener(std::shared_ptr<IWebPageOpener> Opener);
    // True for a well-formed http or https address with a host.
    static bool IsWebAddress(const QString &URL);

    // The folder's path; empty for a folder number that is not known here.
    static QString GetSpecialFolderLocation(int CSIDL);

    // Writes a ".desktop" launcher for AExeFileName into ADirectory, named
    // AShortCutFileName or, when that is empty, after the program file.
    static bool CreateShortCutLink(const QString &AExeFileName, const QString &ADirectory,
                                   const QString &AShortCutFileName);
    // The same in the user's autostart folder (created when missing).
    static bool CreateShortCutLinkToStartup(const QString &AExeFileName, const QString &AShortCutFileName);
    // Deletes the first launcher in SearchFolder that starts FindPath.
    static bool DeleteShorCutLink(const QString &FindPath, const QString &SearchFolder);
    static bool DeleteShortCutLinkFromStartup(const QString &AExeFileName);

private:
    static QString FindFileShortCutLink(const QString &FindPath, const QString &SearchFolder);
    static QString GetLinkPathName(const QString &LinkFileName);
};

// Starting a program and waiting for it.
class TCreateProcess final
{
public:
    TCreateProcess() = delete;

    // Splits CommandLine as ParseCommandLine does, starts the first argument
    // (searched on PATH) with the rest as its arguments, never through a
    // shell, and waits, processing the application's events meanwhile. The
    // result is the exit code; 128 + the signal number when a signal ended it;
    // 4294967295 when it could not start (errno then holds the reason).
    // ShowWindow has no meaning here and is ignored. Any other file
    // descriptors of this process are closed in the child.
    static std::uint32_t ExecAndWait(const QString &CommandLine, std::uint16_t ShowWindow);

    // Splits a command line by the Windows rules: blanks and tabs separate;
    // double quotes group and are removed; 2n backslashes before a quote give
    // n backslashes, 2n+1 give n and a literal quote; other backslashes stand
    // as they are. The first argument is the program name: it ends at the next
    // quote when it starts with one, else at the first blank, and backslashes
    // in it are plain. An empty text gives no arguments.
    static QStringList ParseCommandLine(const QString &S);
};

class TStringUtils final
{
public:
    TStringUtils() = delete;

    // Text through the locale mapping (LCMAP_* flags of MECSUtils); Text
    // unchanged when the mapping gives nothing.
    static QString Convert(const QString &Text, std::uint32_t dwMapFlags);
    // Bytes from one code page to another. Equal code pages give S unchanged;
    // a UTF-8 byte-order mark is dropped; 20932 is taken as 51932. An unknown
    // code page raises Exception "IEコンポーネントの初期化に失敗しました。(2)"; a
    // conversion that fails or gives nothing, an empty S included, raises
    // Exception "IEコンポーネントによる変換に失敗しました。".
    static RawByteString ToIEConv(const RawByteString &S, std::uint16_t FromCodePage, std::uint16_t ToCodePage);
};

// The program's version texts, by the keys of a version resource.
struct TAppInfo
{
    enum TVerResourceKey
    {
        vrComments,
        vrCompanyName,
        vrFileDescription,
        vrFileVersion,
        vrInternalName,
        vrLegalCopyright,
        vrLegalTrademarks,
        vrOriginalFilename,
        vrPrivateBuild,
        vrProductName,
        vrProductVersion,
        vrSpecialBuild,
    };

    static constexpr std::array<const char *, 12> KeyWordStr{
        "Comments",        "CompanyName",      "FileDescription", "FileVersion", "InternalName",   "LegalCopyright",
        "LegalTrademarks", "OriginalFilename", "PrivateBuild",    "ProductName", "ProductVersion", "SpecialBuild"};

    // FileVersion and ProductVersion are the build version; ProductName the
    // application's name; InternalName and OriginalFilename come from the
    // program file. Keys the program does not carry give the empty text.
    static QString GetVersionInfo(TVerResourceKey KeyWord);
};

// Messages of system error numbers (errno values).
class TSystemError final
{
public:
    TSystemError() = delete;

    // The system's text for ErrorID, trimmed; empty when it has none.
    static QString GetErrorMessage(std::uint32_t ErrorID);
    // The text of the calling thread's errno.
    static QString GetLastErrorMessage();
};

} // namespace Utility::Windows
