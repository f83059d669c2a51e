#pragma once

// Unit Utility.Windows: the desktop shell. Web pages open in the user's default
// browser; special folders and shortcuts follow the freedesktop conventions
// (QStandardPaths locations, ".desktop" files, the autostart folder).

#include <QString>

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

} // namespace Utility::Windows
