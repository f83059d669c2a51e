/*
 * Finds the help file and opens it in the browser, and builds the help menu's actions. HelpFile
 * takes a set override first, else the first existing file of two paths relative to the
 * executable. ShowTopic turns that path into a file URL, optionally with an anchor, and hands it
 * to the current opener or, when none is set, to the desktop. The override and the opener are
 * function-local statics shared by every caller, so tests set them and restore them afterwards.
 */
#include "ui/HelpMenu.h"

#include "ui/IPrompt.h"
#include "utility/system/Utility.Windows.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QUrl>

namespace Help {

namespace {

// Empty means the search below runs; SetHelpFile writes it.
QString &HelpFileOverride()
{
    static QString path;
    return path;
}

TOpener &CurrentOpener()
{
    static TOpener opener;
    return opener;
}

// Used both by the search and by the warning that names where the file was expected.
constexpr QLatin1StringView BesideExecutable("help/index.html");

} // namespace

QString HelpFile()
{
    if (!HelpFileOverride().isEmpty())
        return HelpFileOverride();
    const QDir exeDir(QCoreApplication::applicationDirPath());
    // Beside the executable first, then the installed share folder; canonicalFilePath resolves the
    // "..".
    for (const QString &relative : {QString(BesideExecutable), QStringLiteral("../share/velliqua/help/index.html")}) {
        const QFileInfo file(exeDir.filePath(relative));
        if (file.isFile())
            return file.canonicalFilePath();
    }
    return {};
}

void SetHelpFile(const QString &path)
{
    HelpFileOverride() = path;
}

bool ShowTopic(const QString &topic)
{
    const QString file = HelpFile();
    if (file.isEmpty())
        return false;
    QUrl url = QUrl::fromLocalFile(file);
    if (!topic.isEmpty())
        url.setFragment(topic);
    // An empty std::function converts to false, so only a set opener replaces the desktop's.
    if (CurrentOpener())
        return CurrentOpener()(url);
    return QDesktopServices::openUrl(url);
}

bool ShowTopic(QWidget *parent, IPrompt &prompt, const QString &topic)
{
    if (ShowTopic(topic))
        return true;
    // Searched again to tell a missing file from a browser that would not start, which choose
    // different warnings.
    const QString file = HelpFile();
    if (file.isEmpty())
        prompt.ShowWarning(parent, QStringLiteral("ヘルプファイルが見つかりません。\n%1")
                                       .arg(QDir(QCoreApplication::applicationDirPath()).filePath(BesideExecutable)));
    else
        prompt.ShowWarning(parent, QStringLiteral("ブラウザーを起動できないため、ヘルプを表示できません。\n"
                                                  "次のヘルプファイルをブラウザーで開いてください。\n%1")
                                       .arg(file));
    return false;
}

TOpener SetOpener(TOpener opener)
{
    // The new opener goes in place and the parameter holds the old one, returned so the caller can
    // put it back.
    std::swap(CurrentOpener(), opener);
    return opener;
}

} // namespace Help

TActionHelpShowTableOfContents::TActionHelpShowTableOfContents(QObject *owner, IPrompt &prompt)
    : QAction(owner), FPrompt(prompt)
{
    setObjectName(QStringLiteral("ActionHelpShowTableOfContents"));
    setText(QStringLiteral("ヘルプ"));
    setShortcut(QKeySequence(Qt::Key_F1));
    setToolTip(QStringLiteral("ヘルプを表示します。"));
    setStatusTip(toolTip());
    connect(this, &QAction::triggered, this, &TActionHelpShowTableOfContents::Execute);
}

void TActionHelpShowTableOfContents::Execute()
{
    // F1 comes from whichever window is active; the warning belongs to it.
    Help::ShowTopic(QApplication::activeWindow(), FPrompt);
}

TActionShowWebPage::TActionShowWebPage(QObject *owner, const QString &url, const QString &hint, const QString &caption)
    : QAction(owner), Url(url)
{
    setText(caption);
    setToolTip(hint);
    setStatusTip(hint);
    connect(this, &QAction::triggered, this, &TActionShowWebPage::Execute);
}

void TActionShowWebPage::Execute()
{
    // The shell opener takes only http and https addresses.
    Utility::Windows::TShell::OpenWebSite(Url);
}

void BuildHelpMenu(QMenu *menu, IPrompt &prompt, const QString &productPageUrl, const QString &newsletterPageUrl)
{
    // Parented to the menu, which deletes the actions with itself.
    menu->addAction(new TActionHelpShowTableOfContents(menu, prompt));
    menu->addSeparator();
    if (!productPageUrl.isEmpty())
        menu->addAction(new TActionShowWebPage(
            menu, productPageUrl, QStringLiteral("WEB上の製品案内ページを表示します。"), QStringLiteral("製品ページ")));
    if (!newsletterPageUrl.isEmpty())
        menu->addAction(new TActionShowWebPage(
            menu, newsletterPageUrl,
            QStringLiteral("WEB上のバージョンアップお知らせメールマガジン案内ページを表示します。"),
            QStringLiteral("バージョンアップお知らせメールマガジン")));
}
