#pragma once

#include "platform/TDateTime.h"
#include "utility/ftp/FTP.Session.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QIcon>
#include <QSet>
#include <QString>
#include <QStringList>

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
// group when its attributes are a Unix mode text ("-rw-r--r--" gives 0644);
// nothing for other listings, and for links, whose mode is not the file's.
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

private:
    QHash<QString, TFtpItem> FFiles;
};

// What the file of that name passes on to the store that replaces it. A link
// to a file of the same folder, by its bare name, passes on that file's mode
// and owners, and its name for a store that goes directly. A link whose
// target ends in the name of one of the pages (of the upload into this
// folder), bare, as "./name" or as any path ending in "/name", is a link to
// that page: it gives way to the page, passing on the page's file's mode and
// owners where listed.
Ftp::TReplacedFile ReplacedFileIn(const TFtpFileIndex &files, const QString &name, const QSet<QString> &pages);

// The files of a listing that are temporary names of the given names, left
// by stores that did not end, whatever process made them.
QStringList TemporaryLeftovers(const std::vector<TFtpItem> &items, const QSet<QString> &names);

// The row texts of an item: name, "yyyy/mm/dd hh:nn:ss", "<DIR>" or the size,
// attributes.
QStringList FtpItemRowTexts(const TFtpItem &item);
