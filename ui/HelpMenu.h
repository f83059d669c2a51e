#pragma once

#include <QAction>
#include <QString>

#include <functional>

class IPrompt;
class QMenu;
class QUrl;
class QWidget;

// The help pages are HTML files shown in the default browser: help/index.html
// beside the executable, else in the installed share folder.
namespace Help {

// The path of the help file's table of contents; empty when none is found.
QString HelpFile();
// Points the help at another file (tests); an empty path restores the search.
void SetHelpFile(const QString &path);
// Opens the help file at topic (an anchor of the page; empty for the table of
// contents). False when there is no help file or it cannot be opened.
bool ShowTopic(const QString &topic = {});
// The same for a user's command: when the page cannot be shown, a warning
// names the help file, so it can be opened by hand.
bool ShowTopic(QWidget *parent, IPrompt &prompt, const QString &topic = {});

// How a help page is handed to the browser; tests put a recorder in its place.
using TOpener = std::function<bool(const QUrl &)>;
// Replaces the opener (an empty one: the desktop's own) and returns the one before.
TOpener SetOpener(TOpener opener);

} // namespace Help

// Opens the help file at its table of contents (F1).
class TActionHelpShowTableOfContents final : public QAction
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TActionHelpShowTableOfContents)

public:
    // Warnings go through prompt, which must outlive the action.
    TActionHelpShowTableOfContents(QObject *owner, IPrompt &prompt);

public slots:
    void Execute();

private:
    IPrompt &FPrompt;
};

// Opens one page of the product's web site in the default browser.
class TActionShowWebPage final : public QAction
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TActionShowWebPage)

public:
    TActionShowWebPage(QObject *owner, const QString &url, const QString &hint, const QString &caption);

    const QString Url;

public slots:
    void Execute();
};

// Appends the help entry, a separator and the web-page entries whose address
// is not empty. The help entry warns through prompt.
void BuildHelpMenu(QMenu *menu, IPrompt &prompt, const QString &productPageUrl, const QString &newsletterPageUrl);
