#pragma once

#include "platform/TDateTime.h"
#include "utility/ftp/FTP.Session.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

#include <vector>

class QTreeWidget;

// One entry of an FTP server's detailed folder listing, as the listing parser
// understands it.
struct TFtpListEntry
{
    enum class TKind
    {
        File,
        Directory,
        Link
    };

    QString FileName;
    TDateTime ModifiedDate;
    qint64 Size = 0;
    QString PermissionDisplay;
    QString Owner; // both as a Unix line names them; empty where it does not
    QString Group;
    QString LinkTarget; // what a link points to, as the line gives it
    int Links = 1;      // the names the file has, as a Unix line counts them
    TKind Kind = TKind::File;
};

// A LIST reply as the parser read it.
struct TFtpListing
{
    std::vector<TFtpListEntry> Entries;
    // Every line gave an entry, blank lines and a "total N" line aside: only
    // then does a name missing from Entries mean no such entry.
    bool Whole = true;
};

// Parses the text of a LIST reply: Unix "ls -l" lines and DOS/IIS lines.
// Lines it cannot read are skipped. Names are read as UTF-8. A Unix date
// without a year lies in the twelve months up to today + 1 day; a date that
// cannot be (a time of 24:30) leaves the entry without one.
TFtpListing ParseFtpListing(const QByteArray &text, const QDate &today = QDate::currentDate());

// One entry of the folder shown in the FTP window.
class TFtpItem final
{
public:
    QString Name;
    TDateTime Date;
    qint64 Size = 0;
    QString Attributes;
    bool IsDirectory = false; // links to folders count as files
    QString Owner;            // as the listing names them; may be empty
    QString Group;
    QString LinkTarget; // what a link points to, as the listing gives it
    int Links = 1;      // the names the file has (hard links), as the listing counts them

    TFtpItem() = default;
    TFtpItem(const QString &name, TDateTime date, qint64 size, const QString &attributes, bool isDirectory)
        : Name(name), Date(date), Size(size), Attributes(attributes), IsDirectory(isDirectory)
    {}

    // Fills a list: the constructor clears it and holds its repaint, each call
    // adds one row, the destructor repaints once.
    class TDisplayFtpItem final
    {
    public:
        TDisplayFtpItem(QTreeWidget *listView, const QIcon &directoryImage, const QIcon &fileImage);
        ~TDisplayFtpItem();
        TDisplayFtpItem(const TDisplayFtpItem &) = delete;
        TDisplayFtpItem &operator=(const TDisplayFtpItem &) = delete;

        void operator()(const TFtpItem &item) const;

    private:
        QTreeWidget *FListView;
        QIcon FDirectoryImage;
        QIcon FFileImage;
        bool FUpdatesWereEnabled;
    };

    // True for an item of exactly this name (case counts) and kind.
    class TExistItem final
    {
    public:
        TExistItem(const QString &name, bool isDirectory) : FName(name), FIsDirectory(isDirectory) {}
        bool operator()(const TFtpItem &item) const { return item.IsDirectory == FIsDirectory && item.Name == FName; }

    private:
        QString FName;
        bool FIsDirectory;
    };
};

// One item per listing entry in listing order, without "." and "..".
std::vector<TFtpItem> ToFtpItems(const std::vector<TFtpListEntry> &listing);

// Folders first, then ascending by column 0 name, 1 date, 2 size or
// 3 attributes; any other column leaves the order as it is.
void SortFtpItems(std::vector<TFtpItem> &items, int column);

// The item of exactly this name (case counts) and kind; null when none.
const TFtpItem *FindFtpItem(const std::vector<TFtpItem> &items, const QString &name, bool isDirectory);
bool ExistsFtpItem(const std::vector<TFtpItem> &items, const QString &name, bool isDirectory);

// What a listed file tells a store that replaces it: its mode, owner and
// group when its attributes are a Unix mode text ("-rw-r--r--" gives 0644),
// and how many names it has; nothing for other listings, and for links,
// whose mode is not the file's.
Ftp::TReplacedFile ReplacedFileOf(const TFtpItem &item);

// The files (not folders) of a listing by name, for looking up many names in
// one listing at a cost that does not grow with it. Of two entries of one
// name the first counts, as for FindFtpItem.
class TFtpFileIndex final
{
public:
    TFtpFileIndex() = default;
    explicit TFtpFileIndex(const std::vector<TFtpItem> &items);

    const TFtpItem *Find(const QString &name) const;
    // Adds a file the listing did not show (found by its own name); one the
    // index has already stays.
    void Add(const TFtpItem &item);
    // A plain file the listing showed (the first), for asking the server
    // about a name it surely has; empty where it showed none.
    QString AnyPlainFile() const { return FPlainFile; }

private:
    QHash<QString, TFtpItem> FFiles;
    QString FPlainFile;
};

// The name in folder that a link's target leads to, resolved as the server
// resolves it: a relative target against the folder ("two.html",
// "./two.html" and "../www/two.html" all lead to two.html of /www); an
// absolute one where it is the folder's path and a name, or ends with them
// (the system's path of a folder the server shows from its own root, as
// "/srv/ftp/www/two.html" for /www). Empty where it leads out of the folder.
QString LinkedNameInFolder(const QString &folder, const QString &target);

// Where a file of a folder leads, link by link, as far as the folder's
// index shows it; cycles and chains longer than the system follows end it.
struct TLinkChain
{
    QStringList Names; // the names it passes after the first, in order
    // For each of Names: reached through a target written with a path
    // ("../www/two.html", "/srv/ftp/www/two.html"), not bare ("two.html",
    // "./two.html").
    QList<bool> ByPath;
    bool Ends = false; // the last of them is a file the index holds, no link
    bool Out = false;  // a link on the way leads out of the folder
    QString Unknown;   // a name of the folder it leads to that the index lacks
    // Every link's target on the way a bare name, the one that closes a loop
    // too.
    bool AllBare = true;
};
TLinkChain FollowLinks(const TFtpFileIndex &files, const QString &folder, const QString &name);

// What the file of that name in folder passes on to the store that
// replaces it. A link whose chain of bare names ends at a plain file of the
// folder passes on that file's mode, owners and names, and its name for a
// store that goes directly. A link whose chain reaches another page of the
// upload into this folder is a link to that page (the first it reaches),
// whatever paths lead there: it gives way to the page, passing on what the
// page's own chain of bare names ends at; where a path led there, who read
// the link is not known. Any other link passes nothing on: a path is read
// as text, and may lead elsewhere on the server; who read a link that
// leads out of what the folder's listing shows is not known (ReadersSeen).
Ftp::TReplacedFile ReplacedFileIn(const TFtpFileIndex &files, const QString &folder, const QString &name,
                                  const QSet<QString> &pages);

// The last names of the targets of the links on the way from name in folder,
// followed link by link through every folder whose index filesOf gives
// (null: none), their paths read as text; at most as many as the system
// follows. A link that leads out of what a listing shows may lead to any of
// them.
QStringList NamesLinksLeadTo(const std::function<const TFtpFileIndex *(const QString &folder)> &filesOf,
                             const QString &folder, const QString &name);

// The files of a listing that are temporary names of the given names, left
// by stores that did not end, whatever process made them.
QStringList TemporaryLeftovers(const std::vector<TFtpItem> &items, const QSet<QString> &names);

// The row texts of an item: name, "yyyy/mm/dd hh:nn:ss", "<DIR>" or the size,
// attributes.
QStringList FtpItemRowTexts(const TFtpItem &item);
