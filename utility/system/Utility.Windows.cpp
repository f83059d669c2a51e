/*
 * Maps Windows-style shell services onto freedesktop conventions: folder numbers become
 * QStandardPaths locations and shortcuts become .desktop launchers. A launcher stores the
 * program's absolute path through QuoteExecArgument and then EscapeValue, and GetLinkPathName
 * reads it back through UnescapeValue and FirstExecArgument, so each pair must stay the inverse of
 * the other for deletion to find the launchers made here. Deletion removes the first launcher in a
 * folder whose recovered program equals the target's absolute path.
 */
#include "utility/system/Utility.Windows.h"

#include "platform/Exceptions.h"
#include "utility/files/StringUtility.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace Utility::Windows {

namespace {

// Names new launchers and filters the folder listing when searching for them.
const QString LinkSuffix = QStringLiteral(".desktop");

QString StartupFolder()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // An empty configuration location gives an empty folder, which the startup functions treat as
    // failure.
    return config.isEmpty() ? QString() : config + QStringLiteral("/autostart");
}

// A string value of a desktop entry: backslash and control characters escaped.
QString EscapeValue(const QString &Value)
{
    QString out;
    for (QChar c : Value) {
        switch (c.unicode()) {
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString UnescapeValue(const QString &Value)
{
    QString out;
    for (qsizetype i = 0; i < Value.size(); ++i) {
        const QChar c = Value.at(i);
        // A backslash at the very end has nothing to escape and is kept.
        if (c != u'\\' || i + 1 == Value.size()) {
            out += c;
            continue;
        }
        switch (Value.at(++i).unicode()) {
        case u's':
            out += u' ';
            break;
        case u'n':
            out += u'\n';
            break;
        case u'r':
            out += u'\r';
            break;
        case u't':
            out += u'\t';
            break;
        // Any other escaped character stands for itself, so a doubled backslash reads back as one.
        default:
            out += Value.at(i);
        }
    }
    return out;
}

// One Exec argument, always quoted so blanks and reserved characters in the
// program's path stay part of it; "%" doubled as the launcher format asks.
QString QuoteExecArgument(const QString &Arg)
{
    // For example /opt/a b/50%.sh is written quoted as /opt/a b/50%%.sh; EscapeValue then doubles
    // each backslash added here once more.
    QString out = QStringLiteral("\"");
    for (QChar c : Arg) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            out += u'\\';
        out += c;
        if (c == u'%')
            out += u'%';
    }
    return out + u'"';
}

// The program of an Exec line: its first argument, unquoted.
QString FirstExecArgument(const QString &Exec)
{
    QString arg;
    qsizetype i = 0;
    while (i < Exec.size() && Exec.at(i) == u' ')
        ++i;
    if (i < Exec.size() && Exec.at(i) == u'"') {
        // Inside quotes a backslash takes the next character literally, undoing
        // QuoteExecArgument's escapes; a missing closing quote ends the argument at the end of the
        // line.
        for (++i; i < Exec.size() && Exec.at(i) != u'"'; ++i) {
            if (Exec.at(i) == u'\\' && i + 1 < Exec.size())
                ++i;
            arg += Exec.at(i);
        }
    } else {
        for (; i < Exec.size() && Exec.at(i) != u' '; ++i)
            arg += Exec.at(i);
    }
    // Undoes the percent doubling, so 50%%.sh reads back as 50%.sh.
    return arg.replace(QStringLiteral("%%"), QStringLiteral("%"));
}

} // namespace

bool TShell::IsWebAddress(const QString &URL)
{
    const QUrl url(URL, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // The host check refuses addresses such as http:foo, and the scheme check refuses file and
    // custom schemes.
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

QString TShell::GetSpecialFolderLocation(int CSIDL)
{
    using L = QStandardPaths::StandardLocation;
    auto location = [](L l) { return QStandardPaths::writableLocation(l); };
    switch (CSIDL) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY:
        return location(L::DesktopLocation);
    case CSIDL_PROGRAMS:
        return location(L::ApplicationsLocation);
    case CSIDL_PERSONAL:
        return location(L::DocumentsLocation);
    case CSIDL_STARTUP:
        return StartupFolder();
    case CSIDL_MYMUSIC:
        return location(L::MusicLocation);
    case CSIDL_MYVIDEO:
        return location(L::MoviesLocation);
    case CSIDL_FONTS:
        return location(L::FontsLocation);
    case CSIDL_APPDATA:
        return location(L::GenericConfigLocation);
    case CSIDL_LOCAL_APPDATA:
        return location(L::GenericDataLocation);
    case CSIDL_INTERNET_CACHE:
        return location(L::GenericCacheLocation);
    case CSIDL_MYPICTURES:
        return location(L::PicturesLocation);
    case CSIDL_PROFILE:
        return location(L::HomeLocation);
    default:
        return {};
    }
}

bool TShell::CreateShortCutLink(const QString &AExeFileName, const QString &ADirectory,
                                const QString &AShortCutFileName)
{
    const QFileInfo exe(AExeFileName);
    // The default name is the program's file name plus a fixed suffix; the name is both the
    // launcher's Name and its file name.
    const QString name =
        AShortCutFileName.isEmpty() ? exe.fileName() + QStringLiteral("へのショートカット") : AShortCutFileName;
    const QString fileName = QDir(ADirectory).filePath(name + LinkSuffix);
    // Path makes the program's own folder its working directory; every value is escaped so a line
    // break cannot start a new key.
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=") + EscapeValue(name) +
                         QStringLiteral("\nExec=") + EscapeValue(QuoteExecArgument(exe.absoluteFilePath())) +
                         QStringLiteral("\nPath=") + EscapeValue(exe.absolutePath()) + u'\n';
    try {
        // Only Exception from SaveToFile becomes false; other exceptions reach the caller.
        TUtility::SaveToFile(fileName, RawByteString(text.toUtf8()));
    } catch (const Exception &) {
        return false;
    }
    return true;
}

bool TShell::CreateShortCutLinkToStartup(const QString &AExeFileName, const QString &AShortCutFileName)
{
    const QString folder = GetSpecialFolderLocation(CSIDL_STARTUP);
    // The autostart folder is created on first use, unlike its Windows counterpart.
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return false;
    return CreateShortCutLink(AExeFileName, folder, AShortCutFileName);
}

QString TShell::GetLinkPathName(const QString &LinkFileName)
{
    QFile file(LinkFileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            // Only keys in the Desktop Entry group count, so an Exec in another group, such as an
            // action, is ignored.
            inEntry = line == u"[Desktop Entry]";
            continue;
        }
        if (!inEntry || !line.startsWith(u"Exec"))
            continue;
        // The key must be exactly Exec, so localised or longer keys are skipped; the value is
        // everything after the first =, and the first matching line wins.
        const QString key = line.section(u'=', 0, 0).trimmed();
        if (key == u"Exec")
            return FirstExecArgument(UnescapeValue(line.section(u'=', 1).trimmed()));
    }
    return {};
}

QString TShell::FindFileShortCutLink(const QString &FindPath, const QString &SearchFolder)
{
    // File names are case-sensitive here, so targets are compared exactly.
    const QString target = QFileInfo(FindPath).absoluteFilePath();
    // A launcher whose program cannot be read has an empty target; an empty
    // path must not pick it out for deletion.
    if (target.isEmpty())
        return {};
    const QDir dir(SearchFolder);
    // Hidden launchers are searched too; the first in the listing whose program matches is
    // returned.
    for (const QString &entry : dir.entryList({QStringLiteral("*") + LinkSuffix}, QDir::Files | QDir::Hidden)) {
        const QString link = dir.filePath(entry);
        // Paths are compared as strings, so a launcher naming the program through a link or
        // another spelling of its path is not found.
        if (GetLinkPathName(link) == target)
            return link;
    }
    return {};
}

bool TShell::DeleteShorCutLink(const QString &FindPath, const QString &SearchFolder)
{
    const QString link = FindFileShortCutLink(FindPath, SearchFolder);
    return !link.isEmpty() && QFile::remove(link);
}

bool TShell::DeleteShortCutLinkFromStartup(const QString &AExeFileName)
{
    // Searches the same autostart folder that CreateShortCutLinkToStartup writes into.
    return DeleteShorCutLink(AExeFileName, GetSpecialFolderLocation(CSIDL_STARTUP));
}

} // namespace Utility::Windows
