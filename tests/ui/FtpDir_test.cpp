/*
 * Tests the FTP folder window and the helpers behind it. The listing parser, item conversion,
 * sorting and the file index are checked as plain functions, and the file-name prompt is checked
 * in both its Qt form and its headless form. The window itself runs against a local test FTP
 * server, once in passive mode and once in active mode. Upload tests queue local files with
 * AddUploadFile, run the form modally through RunUpload, then check the server's folder on disk
 * and the commands the server logged. Browsing tests show the form, click its parts by object
 * name, and wait for the worker to go idle between steps. A scripted prompt hands out queued
 * answers and inputs in order and records every box shown, so questions can be counted and timed
 * against the server's state.
 */
#include "TScriptedPrompt.h"
#include "TWatchdog.h"
#include "support/FtpServer.h"

#include "support/TestSupport.h"
#include "ui/TFtpItem.h"
#include "ui/THeadlessPrompt.h"
#include "ui/TQtPrompt.h"
#include "ui/UnitFormFtpDir.h"
#include "utility/ftp/FTP.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QInputDialog>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <deque>

#include <gtest/gtest.h>

namespace {

using TKind = TScriptedPrompt::TKind;
using TestSupport::TFtpServer;

// Collects names in vector order, so a sorted or filtered vector can be compared with one
// QStringList literal.
QStringList Names(const std::vector<TFtpItem> &items)
{
    QStringList names;
    for (const TFtpItem &item : items)
        names << item.Name;
    return names;
}

// The window's parts, found by their names as a user finds them by sight.
template <class T> T *Part(const TFormFtpDir &form, const char *name)
{
    // findChild searches all descendants by objectName. The check uses EXPECT because an ASSERT
    // cannot return from a function that returns a value, so the caller still receives null when
    // the part is missing.
    T *part = form.findChild<T *>(QLatin1String(name));
    EXPECT_NE(part, nullptr) << name;
    return part;
}

QTreeWidget *List(const TFormFtpDir &form)
{
    // The parts are found by their object names in the form: the list, the folder history combo
    // and the log.
    return Part<QTreeWidget>(form, "ListView1");
}

QComboBox *Folders(const TFormFtpDir &form)
{
    return Part<QComboBox>(form, "ComboBoxDir");
}

QString LogText(const TFormFtpDir &form)
{
    return Part<QPlainTextEdit>(form, "MemoLog")->toPlainText();
}

// The names the list shows, top to bottom.
QStringList Rows(const TFormFtpDir &form)
{
    // Column 0 of each top-level row holds the item's name; rows are read in their current visual
    // order, so the result reflects any sorting.
    QStringList names;
    for (int row = 0; row < List(form)->topLevelItemCount(); ++row)
        names << List(form)->topLevelItem(row)->text(0);
    return names;
}

// A widget's double-click event alone finds no press before it: the first
// click comes as its own, as from a mouse.
void DoubleClick(QTreeWidget *list, QPoint at)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

void DoubleClickRow(const TFormFtpDir &form, int row)
{
    QTreeWidget *list = List(form);
    // An ASSERT here ends only this helper. The row index is checked before topLevelItem is used
    // for it.
    ASSERT_LT(row, list->topLevelItemCount());
    // The row's rectangle is in viewport coordinates, the same space DoubleClick sends its events
    // to.
    DoubleClick(list, list->visualItemRect(list->topLevelItem(row)).center());
}

void ClickColumn(const TFormFtpDir &form, int column)
{
    QHeaderView *header = List(form)->header();
    // Aims at the middle of the column's header section; sectionViewportPosition includes any
    // horizontal scroll, so the click lands on that section whatever the widths are.
    QTest::mouseClick(
        header->viewport(), Qt::LeftButton, {},
        QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2));
}

void Trigger(const TFormFtpDir &form, const char *action)
{
    // Fires the action as its menu or toolbar entry would, without needing a visible button.
    Part<QAction>(form, action)->trigger();
}

// Opens the folder history, moves to the entry and presses Enter.
void ChooseFolder(const TFormFtpDir &form, int index)
{
    QComboBox *combo = Folders(form);
    // The popup is shown and its window must be exposed first, or the key press would reach no
    // visible view.
    combo->showPopup();
    QAbstractItemView *view = combo->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    // Picking the row in the popup's view and pressing Return makes the combo emit the signals a
    // user's choice emits, such as activated, which a programmatic setCurrentIndex on the combo
    // does not.
    view->setCurrentIndex(view->model()->index(index, 0));
    QTest::keyClick(view, Qt::Key_Return);
}

// ---- listing, sorting and rows ----

TEST(FtpListing, ReadsUnixAndDosLinesAndSkipsTheRest)
{
    // A fixed "today" makes year-less dates resolve the same way on every run.
    const QDate today(2026, 12, 12);
    // The listing mixes Unix and DOS lines with a "total" header, a blank line and one line of no
    // known form.
    const QByteArray listing = "total 12\r\n"
                               "drwxr-xr-x   2 user     group        4096 Dec 10 09:05 www\r\n"
                               "-rw-r--r--   1 user     group         123 Jan 02  2025 my page.html\r\n"
                               "lrwxrwxrwx   1 user     group           3 Dec 13 08:00 up -> ../x\r\n"
                               "-rw-r--r--   1 user   99999999999 Mar  5 23:59 nogroup.txt\r\n"
                               "drwxr-xr-x   2 user     group        4096 Dec 10 09:05 .\r\n"
                               "12-11-26  03:11PM       <DIR>          dosdir\r\n"
                               "01-02-26  12:05AM                 1234 dos file.txt\r\n"
                               "\r\n"
                               "garbage line\r\n";
    const TFtpListing parsed = ParseFtpListing(listing, today);
    // The one unreadable line makes the listing not whole, yet every entry that could be read is
    // still returned.
    EXPECT_FALSE(parsed.Whole);
    const std::vector<TFtpListEntry> &entries = parsed.Entries;
    // Seven entries come out: www, my page.html, up, nogroup.txt, ".", dosdir and dos file.txt.
    // The header, blank and garbage lines give none, and the parser keeps "." for ToFtpItems to
    // drop.
    ASSERT_EQ(entries.size(), 7u);

    struct Expected
    {
        QString name;
        TFtpListEntry::TKind kind;
        qint64 size;
        QString date;
        QString mode;
    };
    using K = TFtpListEntry::TKind;
    // A line that gives a year instead of a time gets midnight. nogroup.txt lacks the group column
    // yet keeps a size past 32 bits. DOS dates read month-day-year, with 03:11PM becoming 15:11,
    // and DOS lines carry no mode text.
    const Expected expected[] = {
        {"www", K::Directory, 4096, "2026/12/10 09:05", "drwxr-xr-x"},
        {"my page.html", K::File, 123, "2025/01/02 00:00", "-rw-r--r--"},
        // A day after today (clock skew) stays in this year; the link target is dropped.
        {"up", K::Link, 3, "2026/12/13 08:00", "lrwxrwxrwx"},
        {"nogroup.txt", K::File, 99999999999, "2026/03/05 23:59", "-rw-r--r--"},
        {".", K::Directory, 4096, "2026/12/10 09:05", "drwxr-xr-x"},
        {"dosdir", K::Directory, 0, "2026/12/11 15:11", ""},
        {"dos file.txt", K::File, 1234, "2026/01/02 00:05", ""},
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].FileName, expected[i].name);
        EXPECT_EQ(entries[i].Kind, expected[i].kind);
        EXPECT_EQ(entries[i].Size, expected[i].size);
        // Compared to the minute, because the listings give no seconds.
        EXPECT_EQ(entries[i].ModifiedDate.ToDateTime().toString("yyyy/MM/dd HH:mm"), expected[i].date);
        EXPECT_EQ(entries[i].PermissionDisplay, expected[i].mode);
    }
}

TEST(FtpListing, ADateWithoutYearLaterThanTomorrowIsLastYear)
{
    // Read on a January day, "Dec 20" lies later than tomorrow and so gets the previous year; "Jan
    // 01" does not, and so keeps the current year.
    const auto entries =
        ParseFtpListing("-rw-r--r-- 1 u g 1 Dec 20 10:00 a\n-rw-r--r-- 1 u g 1 Jan 01 10:00 b\n", QDate(2026, 1, 5))
            .Entries;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].ModifiedDate.ToDate(), QDate(2025, 12, 20));
    EXPECT_EQ(entries[1].ModifiedDate.ToDate(), QDate(2026, 1, 1));
}

// Only a listing read whole says that a name missing from it is not on the
// server; what could be read is given either way.
TEST(FtpListing, IsWholeOnlyWhenEveryLineGaveAnEntry)
{
    struct Case
    {
        QByteArray text;
        bool whole;
        QStringList names;
    };
    // Empty text is whole. A "total" header and whitespace-only lines do not spoil wholeness. A
    // localized header with a localized month, an ISO-style date, MLSD-style facts, a bare name
    // and a "total" line with extra words each give no entry and mark the listing not whole.
    const Case cases[] = {
        {"", true, {}},
        {"total 12\r\n-rw-r--r-- 1 u g 3 Dec 10 09:05 a.html\r\n \r\n\r\n", true, {"a.html"}},
        {"-rw-r--r-- 1 u g 3 Dec 10 09:05 a.html\r\ngarbage\r\n", false, {"a.html"}},
        {"合計 1\r\n-rw-r--r-- 1 u g 3 12月 10 09:05 a.html\r\n", false, {}},
        {"-rw-r--r-- 1 u g 3 2026-12-10 09:05 a.html\r\n", false, {}},
        {"type=file;size=3;modify=20261210090500; a.html\r\n", false, {}},
        {"a.html\r\n", false, {}},
        {"total 12 files\r\n", false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.constData());
        const TFtpListing parsed = ParseFtpListing(c.text, QDate(2026, 12, 12));
        EXPECT_EQ(parsed.Whole, c.whole);
        QStringList names;
        for (const TFtpListEntry &entry : parsed.Entries)
            names << entry.FileName;
        EXPECT_EQ(names, c.names);
    }
}

// The count of names is read only from a line with every column: where the
// count or the group is left out, the first number read as the count may be
// the owner's id.
TEST(FtpListing, ReadsTheCountOfNamesOnlyFromALineWithEveryColumn)
{
    // links, owner and group are what the entry should hold. The first three lines lack a column,
    // so the parser keeps the default of one link and leaves owner and group empty rather than
    // shift the columns.
    struct Case
    {
        const char *line;
        int links;
        const char *owner;
        const char *group;
        qint64 size;
    };
    // In the first two lines the two numbers cannot be told apart as count, owner or group. The
    // third lacks the group. The last two have every column, so even a numeric owner and group are
    // kept as given.
    const Case cases[] = {
        {"-rw-r--r-- 65534 65534 9 Dec 12 15:00 a.html", 1, "", "", 9},
        {"-rw-r--r-- 65534 65534 9 Dec 12  2025 a.html", 1, "", "", 9},
        {"-rw-r--r-- 2 web 9 Dec 12 15:00 a.html", 1, "", "", 9},
        {"-rw-r--r--   2 web      www          9 Dec 12 15:00 a.html", 2, "web", "www", 9},
        {"-rw-r--r-- 2 65534 65534 9 Dec 12 15:00 a.html", 2, "65534", "65534", 9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        const TFtpListing parsed = ParseFtpListing(c.line, QDate(2026, 12, 13));
        EXPECT_TRUE(parsed.Whole);
        ASSERT_EQ(parsed.Entries.size(), 1u);
        const TFtpListEntry &entry = parsed.Entries[0];
        EXPECT_EQ(entry.FileName, "a.html");
        EXPECT_EQ(entry.Links, c.links);
        EXPECT_EQ(entry.Owner, QLatin1String(c.owner));
        EXPECT_EQ(entry.Group, QLatin1String(c.group));
        EXPECT_EQ(entry.Size, c.size);
    }
}

// A damaged line costs its date, never the entry or the lines after it; a
// DOS time of 12 PM is noon.
TEST(FtpListing, ReadsTheTimeOfDayOrGivesNoDate)
{
    // Hour 24, minute 60 and a February 30 each lose their date (IsZero) but stay entries, and the
    // listing stays whole. 12:30PM reads as 12:30, 12:30AM as 00:30 and 01:30PM as 13:30.
    const QByteArray listing = "-rw-r--r-- 1 u g 1 Dec 10 24:30 late.html\r\n"
                               "-rw-r--r-- 1 u g 1 Dec 10 23:60 minute.html\r\n"
                               "-rw-r--r-- 1 u g 1 Feb 30  2025 feb.html\r\n"
                               "12-10-26  12:30PM                 1 noon.html\r\n"
                               "12-10-26  12:30AM                 1 night.html\r\n"
                               "12-10-26  01:30PM                 1 afternoon.html\r\n"
                               "-rw-r--r-- 1 u g 1 Dec 10 09:05 after.html\r\n";
    const TFtpListing parsed = ParseFtpListing(listing, QDate(2026, 12, 12));
    EXPECT_TRUE(parsed.Whole);
    QStringList dated;
    for (const TFtpListEntry &entry : parsed.Entries)
        dated << entry.FileName + u' ' +
                     (entry.ModifiedDate.IsZero() ? QStringLiteral("-")
                                                  : entry.ModifiedDate.ToDateTime().toString("yyyy/MM/dd HH:mm"));
    // "-" marks an entry left without a date; after.html shows that the lines after the bad ones
    // parse normally.
    EXPECT_EQ(dated, QStringList({"late.html -", "minute.html -", "feb.html -", "noon.html 2026/12/10 12:30",
                                  "night.html 2026/12/10 00:30", "afternoon.html 2026/12/10 13:30",
                                  "after.html 2026/12/10 09:05"}));
}

TEST(FtpItems, DotEntriesAreDroppedAndLinksCountAsFiles)
{
    // Only the exact names "." and ".." are dropped; "..." is kept as a real folder, and a link
    // becomes a non-folder item.
    std::vector<TFtpListEntry> listing(4);
    listing[0].FileName = ".";
    listing[0].Kind = TFtpListEntry::TKind::Directory;
    listing[1].FileName = "..";
    listing[1].Kind = TFtpListEntry::TKind::Directory;
    listing[2].FileName = "link";
    listing[2].Kind = TFtpListEntry::TKind::Link;
    listing[3].FileName = "...";
    listing[3].Kind = TFtpListEntry::TKind::Directory;
    const std::vector<TFtpItem> items = ToFtpItems(listing);
    EXPECT_EQ(Names(items), QStringList({"link", "..."}));
    EXPECT_FALSE(items[0].IsDirectory);
    EXPECT_TRUE(items[1].IsDirectory);
}

TEST(FtpItems, SortPutsFoldersFirstThenOrdersByTheColumn)
{
    // Dates are plain TDateTime serials (1 to 9), one size is -1 and one is past 32 bits. Columns
    // 0 to 3 are name, date, size and attributes.
    const std::vector<TFtpItem> items = {
        {"b", TDateTime(3), 5, "-rw-", false},   {"Z", TDateTime(1), 7000000000, "-r--", false},
        {"dir2", TDateTime(9), 0, "drwx", true}, {"a", TDateTime(2), -1, "-rwx", false},
        {"dir1", TDateTime(8), 0, "dr-x", true},
    };
    struct Case
    {
        int column;
        QStringList order;
    };
    // By date: dir1 (8) before dir2 (9), then Z (1), a (2), b (3). By size: a (-1), b (5), Z
    // (7000000000), which needs a 64-bit compare. Both folders have size 0, so "dir1|dir2" is
    // never compared.
    const Case cases[] = {
        {0, {"dir1", "dir2", "Z", "a", "b"}}, // code units: upper case first
        {1, {"dir1", "dir2", "Z", "a", "b"}},
        {2, {"dir1|dir2", "a", "b", "Z"}}, // equal keys: either order
        {3, {"dir1", "dir2", "-r--", "-rw-", "-rwx"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        std::vector<TFtpItem> sorted = items;
        SortFtpItems(sorted, c.column);
        ASSERT_EQ(sorted.size(), 5u);
        // Whatever the column, both folders lead.
        EXPECT_TRUE(sorted[0].IsDirectory && sorted[1].IsDirectory);
        if (c.column == 3) {
            // Only the first and last files are checked here, ordered by code unit: "-r--" before
            // "-rw-" before "-rwx".
            EXPECT_EQ(sorted[2].Attributes, c.order[2]);
            EXPECT_EQ(sorted[4].Attributes, c.order[4]);
        } else if (c.column == 2) {
            EXPECT_EQ(Names({sorted.begin() + 2, sorted.end()}), QStringList({"a", "b", "Z"}));
        } else {
            EXPECT_EQ(Names(sorted), c.order);
        }
    }
    std::vector<TFtpItem> unsorted = items;
    // Column 4 is outside the four columns and leaves the order exactly as given, folders not
    // moved first.
    SortFtpItems(unsorted, 4);
    EXPECT_EQ(Names(unsorted), Names(items));
}

TEST(FtpItems, ExistsCountsCaseAndKind)
{
    // A match needs the exact case and the same kind: a file does not match the folder "img", and
    // the reverse holds too.
    const std::vector<TFtpItem> items = {{"index.html", {}, 1, "", false}, {"img", {}, 0, "", true}};
    EXPECT_TRUE(ExistsFtpItem(items, "index.html", false));
    EXPECT_FALSE(ExistsFtpItem(items, "INDEX.html", false));
    EXPECT_FALSE(ExistsFtpItem(items, "index.html", true));
    EXPECT_FALSE(ExistsFtpItem(items, "img", false));
    EXPECT_TRUE(ExistsFtpItem(items, "img", true));
}

// The index of a listing's files: exact names, no folders, the first of two.
TEST(FtpItems, TheFileIndexFindsFilesByTheirExactName)
{
    const TFtpFileIndex index(
        {{"index.html", {}, 1, "", false}, {"img", {}, 0, "", true}, {"index.html", {}, 2, "", false}});
    // The ASSERT guards the dereference on the next line; the index keeps the first index.html, of
    // size 1.
    ASSERT_NE(index.Find("index.html"), nullptr);
    EXPECT_EQ(index.Find("index.html")->Size, 1);
    EXPECT_EQ(index.Find("INDEX.html"), nullptr);
    EXPECT_EQ(index.Find("img"), nullptr);
}

// The file the server is asked about to learn whether its "550" means "not
// there": the first plain file the listing shows, past links (a dangling one
// answers 550 too), folders and special files.
TEST(FtpItems, TheFileIndexOffersTheFirstPlainFileItShows)
{
    struct Case
    {
        const char *what;
        QByteArray listing;
        const char *plain;
    };
    // The dangling link, the folder and the named pipe (mode "p") are passed over for d.html. A
    // DOS line names no kind yet counts as plain because it is no folder. With links and folders
    // only, the answer is an empty string.
    const Case cases[] = {
        {"past a dangling link and a folder",
         "lrwxrwxrwx 1 u g 9 Dec 12 15:00 a.html -> gone.html\r\n"
         "drwxr-xr-x 2 u g 4096 Dec 12 15:00 b\r\n"
         "prw-r--r-- 1 u g 0 Dec 12 15:00 c.html\r\n"
         "-rw-r--r-- 1 u g 9 Dec 12 15:00 d.html\r\n"
         "-rw-r--r-- 1 u g 9 Dec 12 15:00 e.html\r\n",
         "d.html"},
        {"a line that names no kind", "12-12-26  03:00PM                    9 dos.html\r\n", "dos.html"},
        {"links and folders only",
         "lrwxrwxrwx 1 u g 9 Dec 12 15:00 a.html -> gone.html\r\n"
         "drwxr-xr-x 2 u g 4096 Dec 12 15:00 b\r\n",
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const TFtpFileIndex index(ToFtpItems(ParseFtpListing(c.listing, QDate(2026, 12, 13)).Entries));
        EXPECT_EQ(index.AnyPlainFile(), QLatin1String(c.plain));
    }
}

TEST(FtpItems, RowsShowDirForFoldersAndTheSizeForFiles)
{
    // Encode takes year, month, day, hour, minute and second; the row shows all of them to the
    // second.
    const TDateTime date = TDateTime::Encode(2026, 3, 4, 5, 6, 7);
    // A folder shows "<DIR>" in place of its size of 4096.
    EXPECT_EQ(FtpItemRowTexts({"d", date, 4096, "drwx", true}),
              QStringList({"d", "2026/03/04 05:06:07", "<DIR>", "drwx"}));
    // A file's size is printed in full digits, with no units or separators.
    EXPECT_EQ(FtpItemRowTexts({"f", date, 7000000000, "-rw-", false}),
              QStringList({"f", "2026/03/04 05:06:07", "7000000000", "-rw-"}));
}

// ---- the file-name input box ----

TEST(InputTextPrompt, QtBoxReturnsTheTypedTextOnOkAndKeepsTheValueOnCancel)
{
    // TQtPrompt opens a real modal QInputDialog. The zero timer runs once that dialog's own event
    // loop starts, finds it as the active modal widget, types into it and accepts or rejects it.
    TQtPrompt prompt;
    for (bool ok : {true, false}) {
        QTimer::singleShot(0, [ok] {
            auto *box = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), "ファイル名");
            EXPECT_EQ(box->labelText(), "ファイル名を入力してください。");
            box->setTextValue("typed.html");
            ok ? box->accept() : box->reject();
        });
        QString value = "before";
        EXPECT_EQ(prompt.InputText(nullptr, "ファイル名", "ファイル名を入力してください。", value), ok);
        // On reject, the in-out value keeps what it held before, even though text was typed.
        EXPECT_EQ(value, ok ? "typed.html" : "before");
    }
}

TEST(InputTextPrompt, HeadlessAnswersCancel)
{
    // The headless prompt is given a temporary file as its stream, which stays open until the
    // prompt is done.
    std::FILE *sink = std::tmpfile();
    ASSERT_NE(sink, nullptr);
    THeadlessPrompt prompt(sink);
    QString value = "before";
    EXPECT_FALSE(prompt.InputText(nullptr, "ファイル名", "ファイル名を入力してください。", value));
    EXPECT_EQ(value, "before");
    std::fclose(sink);
}

// ---- against a real server ----

class FtpWindow : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        // Root is the server's root folder, holding www/sub and other. Local holds the files to be
        // uploaded.
        ASSERT_TRUE(Root.isValid() && Local.isValid());
        ASSERT_TRUE(QDir(Root.path()).mkpath("www/sub"));
        ASSERT_TRUE(QDir(Root.path()).mkpath("other"));
        Server = std::make_unique<TFtpServer>(Root.path(), "user", "secret");
        ASSERT_TRUE(Server->Start()) << Server->Error().toStdString();
        // The last argument is the test parameter, which the instantiation names Passive when
        // true.
        Config = Ftp::TFtpConfig(true, "127.0.0.1", "user", "secret", "/www", Server->Port(), true, GetParam());
    }

    // Serves the same folder with a server of other ways.
    void UseServer(const TestSupport::TFtpServerQuirks &quirks)
    {
        // Reassigning the pointer destroys the previous server; only the port in Config changes,
        // since the new server may listen elsewhere.
        Server = std::make_unique<TFtpServer>(Root.path(), "user", "secret", quirks);
        ASSERT_TRUE(Server->Start()) << Server->Error().toStdString();
        Config.FPort = Server->Port();
    }

    QString LocalFile(const QString &name, const QByteArray &content)
    {
        const QString path = Local.filePath(name);
        TestSupport::WriteFileBytes(path, content);
        return path;
    }

    // Paths are relative to Root, so "www/x.html" is what the server shows as "/www/x.html".
    void RemoteFile(const QString &relative, const QByteArray &content)
    {
        TestSupport::WriteFileBytes(Root.filePath(relative), content);
    }

    QByteArray Remote(const QString &relative) const
    {
        // Tests compare the result with "<missing>" for a file absent from the server's folder.
        return TestSupport::FileBytesOrMissing(Root.filePath(relative));
    }

    // Runs the window modally until it closes itself; errors go to Errors.
    bool RunUpload(TFormFtpDir &form)
    {
        TWatchdog watchdog("the upload window");
        // The config is given as a pointer, so the form works on this fixture's Config; browsing
        // tests read FDirHtml back from it.
        form.SetConfig(&Config);
        form.SetOnError([this](const QString &message) { Errors << message; });
        form.SetHtmlDirButtonVisible(false);
        // exec runs the dialog's own event loop and returns only when the form closes itself,
        // after the queue ends or fails.
        form.exec();
        return form.UploadSucceeded();
    }

    // Called after each browsing step, because the request runs on the worker and the list fills
    // in later. The limit is 60 seconds.
    void WaitIdle(TFormFtpDir &form)
    {
        TWatchdog watchdog("the FTP request");
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.IsConnected() && !form.IsBusy(); }, 60000));
    }

    QTemporaryDir Root;
    QTemporaryDir Local;
    std::unique_ptr<TFtpServer> Server;
    Ftp::TFtpConfig Config;
    TScriptedPrompt Prompt;
    QStringList Errors;
};

TEST_P(FtpWindow, UploadsTheQueuedFilesIntoTheirFolderAndCloses)
{
    TFormFtpDir form(Prompt);
    for (const char *name : {"a.html", "b.html", "c.html"})
        form.AddUploadFile("/www", LocalFile(name, QByteArray("<p>") + name + "</p>\n"), name);
    EXPECT_TRUE(RunUpload(form));
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join("|").toStdString();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(Remote("www/a.html"), "<p>a.html</p>\n");
    EXPECT_EQ(Remote("www/b.html"), "<p>b.html</p>\n");
    EXPECT_EQ(Remote("www/c.html"), "<p>c.html</p>\n");
    const QString log = LogText(form);
    EXPECT_TRUE(log.contains("a.htmlをアップロードしました。"));
    EXPECT_TRUE(log.contains("c.htmlをアップロードしました。"));
    // The password must not appear anywhere in the log.
    EXPECT_FALSE(log.contains("secret"));
    // The server logged an ASCII transfer-mode command for this upload.
    EXPECT_TRUE(Server->Commands().contains("TYPE A"));
}

TEST_P(FtpWindow, OverwriteQuestionYesReplacesNoSkipsCancelStops)
{
    struct Case
    {
        IPrompt::TAnswer answer;
        bool succeeded;
        QByteArray first;  // the existing file afterwards
        QByteArray second; // the next queued file afterwards
    };
    // Yes replaces one.html and goes on. No skips only one.html, so two.html is still sent. Cancel
    // fails the whole run, and two.html is never sent.
    const Case cases[] = {
        {IPrompt::TAnswer::Yes, true, "new1", "new2"},
        {IPrompt::TAnswer::No, true, "old1", "new2"},
        {IPrompt::TAnswer::Cancel, false, "old1", "<missing>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        // two.html is removed each round, so "<missing>" proves it was not sent in that round.
        QFile::remove(Root.filePath("www/two.html"));
        RemoteFile("www/one.html", "old1");
        Prompt.Shown.clear();
        Prompt.Answers = {c.answer};
        Errors.clear();
        TFormFtpDir form(Prompt);
        form.AddUploadFile("/www", LocalFile("one.html", "new1"), "one.html");
        form.AddUploadFile("/www", LocalFile("two.html", "new2"), "two.html");
        EXPECT_EQ(RunUpload(form), c.succeeded);
        // Exactly one question is asked, for the one file already on the server.
        EXPECT_EQ(Prompt.Texts(TKind::Question), QStringList({"one.htmlは既に存在します。\n上書きしますか？"}));
        EXPECT_TRUE(Errors.isEmpty());
        EXPECT_EQ(Remote("www/one.html"), c.first);
        EXPECT_EQ(Remote("www/two.html"), c.second);
    }
}

TEST_P(FtpWindow, AsksNothingWhenOverwriteIsOffOrTheNameDiffersInCaseOrIsAFolder)
{
    RemoteFile("www/one.html", "old");
    RemoteFile("www/Case.html", "old");
    {
        // With FIsOverride false, the existing file is replaced without a question.
        Config.FIsOverride = false;
        TFormFtpDir form(Prompt);
        form.AddUploadFile("/www", LocalFile("one.html", "new"), "one.html");
        EXPECT_TRUE(RunUpload(form));
        EXPECT_EQ(Remote("www/one.html"), "new");
    }
    {
        Config.FIsOverride = true;
        TFormFtpDir form(Prompt);
        // Case.html is on the server but case.html is not, so no question is asked and case.html
        // is stored.
        form.AddUploadFile("/www", LocalFile("case.html", "new"), "case.html");
        EXPECT_TRUE(RunUpload(form));
        EXPECT_EQ(Remote("www/case.html"), "new");
    }
    {
        // A folder of that name is no file to overwrite; storing over it fails.
        TFormFtpDir form(Prompt);
        // The remote name "sub" is the existing folder www/sub.
        form.AddUploadFile("/www", LocalFile("sub", "x"), "sub");
        EXPECT_FALSE(RunUpload(form));
        ASSERT_EQ(Errors.size(), 1);
        EXPECT_TRUE(Errors[0].startsWith("ファイルのアップロードでエラーが発生しました。\n"));
    }
    EXPECT_TRUE(Prompt.Texts(TKind::Question).isEmpty());
}

TEST_P(FtpWindow, AnEmptyRemoteNameIsAskedForAndCancelSkipsOnlyThatFile)
{
    // Inputs are used in queue order: nullopt cancels the first name box, and the second box
    // receives named.html.
    Prompt.Inputs = {std::nullopt, QString("named.html")};
    TFormFtpDir form(Prompt);
    form.AddUploadFile("/www", LocalFile("skipped.html", "s"), "");
    form.AddUploadFile("/www", LocalFile("typed.html", "t"), "");
    form.AddUploadFile("/www", LocalFile("plain.html", "p"), "plain.html");
    EXPECT_TRUE(RunUpload(form));
    EXPECT_EQ(Prompt.Texts(TKind::Input),
              QStringList({"ファイル名を入力してください。", "ファイル名を入力してください。"}));
    // Only the cancelled file is missing; the run still succeeds and the other two are stored.
    EXPECT_EQ(QDir(Root.filePath("www")).entryList(QDir::Files, QDir::Name), QStringList({"named.html", "plain.html"}));
    EXPECT_EQ(Remote("www/named.html"), "t");
}

// A step that fails stops the queue. Entering and listing the folders comes
// before anything is sent, so a folder that cannot be entered sends nothing;
// storing over a folder fails only when it is sent, after the files before
// it.
TEST_P(FtpWindow, AStepThatFailsStopsTheQueueKeepingEarlierFiles)
{
    struct Case
    {
        QString secondDir;
        QString secondName;
        QByteArray first; // the first file on the server afterwards
    };
    // The folder /missing cannot be entered, so not even first.html is sent. The name "sub" fails
    // only at its own store, after first.html has gone out. third.html is never sent in either
    // case.
    const Case cases[] = {
        {"/missing", "second.html", "<missing>"},
        {"/www", "sub", "1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.secondDir.toStdString());
        QFile::remove(Root.filePath("www/first.html"));
        Errors.clear();
        TFormFtpDir form(Prompt);
        form.AddUploadFile("/www", LocalFile("first.html", "1"), "first.html");
        form.AddUploadFile(c.secondDir, LocalFile("second.html", "2"), c.secondName);
        form.AddUploadFile("/www", LocalFile("third.html", "3"), "third.html");
        EXPECT_FALSE(RunUpload(form));
        ASSERT_EQ(Errors.size(), 1);
        EXPECT_TRUE(Errors[0].startsWith("ファイルのアップロードでエラーが発生しました。\n"));
        EXPECT_EQ(Remote("www/first.html"), c.first);
        EXPECT_EQ(Remote("www/third.html"), "<missing>");
    }
}

// Every name and every overwrite question is settled before the first file
// goes out, so that Cancel leaves the server as it was.
TEST_P(FtpWindow, EveryQuestionIsAskedBeforeAnyFileIsSent)
{
    // The answers are used in order, first for one.html and then for three.html; typed.html has no
    // remote name and gets named.html from the input box.
    struct Case
    {
        std::deque<IPrompt::TAnswer> answers; // for one.html, then three.html
        bool succeeded;
        QByteArray one, two, three, named;
    };
    using A = IPrompt::TAnswer;
    const Case cases[] = {
        {{A::Yes, A::Yes}, true, "new1", "new2", "new3", "typed"},
        {{A::No, A::Yes}, true, "old1", "new2", "new3", "typed"},
        {{A::Yes, A::No}, true, "new1", "new2", "old3", "typed"},
        {{A::Yes, A::Cancel}, false, "old1", "<missing>", "old3", "<missing>"},
    };
    for (const Case &c : cases) {
        // The trace names the case by the expected contents of one.html and three.html.
        SCOPED_TRACE(::testing::PrintToString(c.one + "/" + c.three));
        for (const char *name : {"two.html", "named.html"})
            QFile::remove(Root.filePath(QString("www/") + name));
        RemoteFile("www/one.html", "old1");
        RemoteFile("www/three.html", "old3");
        const QStringList before = QDir(Root.filePath("www")).entryList(QDir::Files, QDir::Name);
        Prompt.Shown.clear();
        Prompt.Answers = c.answers;
        Prompt.Inputs = {QString("named.html")};
        QStringList serverAtEachBox;
        // Records the server's file list each time a box appears: one input box and two questions.
        Prompt.OnShown = [&](const TScriptedPrompt::TShown &) {
            serverAtEachBox << QDir(Root.filePath("www")).entryList(QDir::Files, QDir::Name).join(u',');
        };
        TFormFtpDir form(Prompt);
        form.AddUploadFile("/www", LocalFile("one.html", "new1"), "one.html");
        form.AddUploadFile("/www", LocalFile("two.html", "new2"), "two.html");
        form.AddUploadFile("/www", LocalFile("typed.html", "typed"), "");
        form.AddUploadFile("/www", LocalFile("three.html", "new3"), "three.html");
        EXPECT_EQ(RunUpload(form), c.succeeded);
        Prompt.OnShown = nullptr;
        EXPECT_EQ(Prompt.Texts(TKind::Input), QStringList({"ファイル名を入力してください。"}));
        EXPECT_EQ(Prompt.Texts(TKind::Question), QStringList({"one.htmlは既に存在します。\n上書きしますか？",
                                                              "three.htmlは既に存在します。\n上書きしますか？"}));
        // QStringList(3, s) holds three copies of the list from before, so nothing was stored
        // while any box was open.
        EXPECT_EQ(serverAtEachBox, QStringList(3, before.join(u',')));
        EXPECT_EQ(Remote("www/one.html"), c.one);
        EXPECT_EQ(Remote("www/two.html"), c.two);
        EXPECT_EQ(Remote("www/three.html"), c.three);
        EXPECT_EQ(Remote("www/named.html"), c.named);
        EXPECT_TRUE(Errors.isEmpty()) << Errors.join("|").toStdString();
    }
}

// Nobody can answer in an unattended run: a file that would need the
// question stops the upload before anything is sent, and says which.
TEST_P(FtpWindow, UnattendedUploadOfAFileOnTheServerSendsNothing)
{
    RemoteFile("www/two.html", "live");
    TFormFtpDir form(Prompt);
    // An unattended run shows no box at all, so one.html is not sent either, though it needed no
    // question.
    form.SetUnattended(true);
    form.AddUploadFile("/www", LocalFile("one.html", "new1"), "one.html");
    form.AddUploadFile("/www", LocalFile("two.html", "new2"), "two.html");
    EXPECT_FALSE(RunUpload(form));
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_TRUE(Errors[0].startsWith(
        "ファイルのアップロードでエラーが発生しました。\n/www/two.html はFTPサーバーに既に存在します。"))
        << Errors[0].toStdString();
    EXPECT_TRUE(Prompt.Shown.empty());
    EXPECT_EQ(Remote("www/one.html"), "<missing>");
    EXPECT_EQ(Remote("www/two.html"), "live");
}

// A relative folder is entered once, from where the login leaves the
// session: a second change into it would store into www/www.
TEST_P(FtpWindow, UploadsIntoARelativeFolderOnce)
{
    ASSERT_TRUE(QDir(Root.path()).mkpath("www/www"));
    TFormFtpDir form(Prompt);
    // A relative folder with no leading slash; the login leaves the session at the server's root
    // here.
    form.AddUploadFile("www", LocalFile("a.html", "a"), "a.html");
    form.AddUploadFile("www", LocalFile("b.html", "b"), "b.html");
    EXPECT_TRUE(RunUpload(form));
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join("|").toStdString();
    EXPECT_EQ(QDir(Root.filePath("www")).entryList(QDir::Files, QDir::Name), QStringList({"a.html", "b.html"}));
    EXPECT_TRUE(QDir(Root.filePath("www/www")).isEmpty());
    // Exactly two store commands, one per file.
    EXPECT_EQ(Server->Commands().filter(QRegularExpression("^STOR")).size(), 2);
}

// A listing whose lines the window cannot read says nothing about what is
// missing: the server is asked (here it knows no SIZE), and a file it cannot
// vouch for is asked about too.
TEST_P(FtpWindow, AnUnreadableListingAsksAboutTheFilesTheServerNames)
{
    struct Case
    {
        bool refuseNames;
        QStringList questions;
    };
    // When NLST works it names one.html, which is asked about as existing, and two.html is stored.
    // When NLST is refused neither file can be vouched for, so both get the uncertain question;
    // answering No leaves two.html unsent.
    const Case cases[] = {
        {false, {"one.htmlは既に存在します。\n上書きしますか？"}},
        {true,
         {"one.htmlがFTPサーバーに既に存在するかどうか確かめられませんでした。\n存在する場合、上書きしますか？",
          "two.htmlがFTPサーバーに既に存在するかどうか確かめられませんでした。\n存在する場合、上書きしますか？"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.refuseNames);
        QFile::remove(Root.filePath("www/two.html"));
        RemoteFile("www/one.html", "old");
        TestSupport::TFtpServerQuirks quirks;
        // The "bare" listing is one the parser cannot read, while SIZE and MDTM are refused, so
        // only NLST can say which names exist.
        quirks.Listing = "bare";
        quirks.RefuseNameList = c.refuseNames;
        quirks.RefuseSize = true;
        quirks.RefuseMdtm = true;
        UseServer(quirks);
        Prompt.Shown.clear();
        // Two No answers are queued; the first case uses only one of them.
        Prompt.Answers = {IPrompt::TAnswer::No, IPrompt::TAnswer::No};
        TFormFtpDir form(Prompt);
        form.AddUploadFile("/www", LocalFile("one.html", "new"), "one.html");
        form.AddUploadFile("/www", LocalFile("two.html", "new"), "two.html");
        EXPECT_TRUE(RunUpload(form));
        EXPECT_EQ(Prompt.Texts(TKind::Question), c.questions);
        EXPECT_EQ(Remote("www/one.html"), "old");
        EXPECT_EQ(Remote("www/two.html"), c.refuseNames ? "<missing>" : "new");
        // NLST is sent once per run, not once per file.
        EXPECT_EQ(Server->Commands().filter(QRegularExpression("^NLST")).size(), 1);
        EXPECT_TRUE(Errors.isEmpty()) << Errors.join("|").toStdString();
    }
}

TEST_P(FtpWindow, NamesWithLineBreaksAreNeverSent)
{
    RemoteFile("www/keep.html", "keep");
    struct Case
    {
        QString dir;
        QString name;
    };
    // A CR LF in the name, a CR LF in the folder and a NUL in the name. Each would end the command
    // line early if sent.
    const Case cases[] = {
        {"/www", "x.html\r\nDELE keep.html"},
        {"/www\r\nDELE keep.html", "x.html"},
        {"/www", QString("x.html") + QChar(0) + "DELE keep.html"},
    };
    for (const Case &c : cases) {
        Errors.clear();
        TFormFtpDir form(Prompt);
        form.AddUploadFile(c.dir, LocalFile("x.html", "x"), c.name);
        EXPECT_FALSE(RunUpload(form));
        ASSERT_EQ(Errors.size(), 1);
        EXPECT_TRUE(Errors[0].startsWith("ファイルのアップロードでエラーが発生しました。\n"));
    }
    // No command that deletes or stores a file reached the server in any case, and keep.html is
    // untouched.
    for (const QString &command : Server->Commands()) {
        EXPECT_FALSE(command.startsWith("DELE")) << command.toStdString();
        EXPECT_FALSE(command.startsWith("STOR")) << command.toStdString();
    }
    EXPECT_EQ(Remote("www/keep.html"), "keep");
}

TEST_P(FtpWindow, AWrongPasswordOrPortReportsOneConnectErrorAndCloses)
{
    struct Case
    {
        QString password;
        int port; // 0: the server's
    };
    // 65536 and -1 lie outside the TCP port range 0 to 65535. The last password holds a CR LF.
    const Case cases[] = {{"wrong", 0}, {"secret", 65536}, {"secret", -1}, {"sec\r\nret", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.port);
        Errors.clear();
        Config.FPassword = c.password;
        // A port of 0 in a case means the test server's own port.
        Config.FPort = c.port ? c.port : Server->Port();
        TFormFtpDir form(Prompt);
        form.AddUploadFile("/www", LocalFile("a.html", "a"), "a.html");
        EXPECT_FALSE(RunUpload(form));
        ASSERT_EQ(Errors.size(), 1);
        EXPECT_TRUE(Errors[0].startsWith("FTPサーバーに接続できませんでした。\n")) << Errors[0].toStdString();
        EXPECT_FALSE(Errors[0].contains("secret"));
        EXPECT_FALSE(form.isVisible());
        EXPECT_FALSE(LogText(form).contains("secret"));
    }
    EXPECT_EQ(Remote("www/a.html"), "<missing>");
    // No logged command contains "ret", so no text after the line break in the last password was
    // sent as a command.
    EXPECT_FALSE(Server->Commands().join("\n").contains("ret"));
}

TEST_P(FtpWindow, ClosingDuringAnUploadEndsWithoutHanging)
{
    // 8 MiB per file, with a line break every 81 bytes; four such files leave time for the close
    // to land before the last store.
    QByteArray big(8 * 1024 * 1024, 'x');
    for (qsizetype i = 80; i < big.size(); i += 81)
        big[i] = '\n';
    TFormFtpDir form(Prompt);
    for (int i = 0; i < 4; ++i)
        form.AddUploadFile("/www", LocalFile(QString("big%1.html").arg(i), big), QString("big%1.html").arg(i));
    // Once the log shows its login line, the close is posted through a zero timer, so it runs
    // outside the textChanged handler.
    QObject::connect(Part<QPlainTextEdit>(form, "MemoLog"), &QPlainTextEdit::textChanged, &form, [&form] {
        if (LogText(form).contains("ログインしました。"))
            QTimer::singleShot(0, &form, [&form] { form.close(); });
    });
    const bool succeeded = RunUpload(form);
    // A close by the user reports no error, even though the run did not succeed.
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join("|").toStdString();
    EXPECT_FALSE(form.isVisible());
    // Closed before the last file was stored.
    EXPECT_FALSE(succeeded);
    // big3.html was never stored because of the close.
    EXPECT_EQ(Remote("www/big3.html"), "<missing>");
}

TEST_P(FtpWindow, ClosingFromInsideTheOverwriteQuestionEndsWithoutHanging)
{
    RemoteFile("www/one.html", "old");
    TFormFtpDir form(Prompt);
    Prompt.Answers = {IPrompt::TAnswer::Yes};
    // The close is made from inside the question box, before its Yes answer is returned.
    Prompt.OnShown = [&form](const TScriptedPrompt::TShown &shown) {
        if (shown.Kind == TKind::Question)
            form.close();
    };
    form.AddUploadFile("/www", LocalFile("one.html", "new"), "one.html");
    form.AddUploadFile("/www", LocalFile("two.html", "two"), "two.html");
    // The run fails despite the Yes, and the next queued file is never sent.
    EXPECT_FALSE(RunUpload(form));
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(Remote("www/two.html"), "<missing>");
}

TEST_P(FtpWindow, BrowsesFoldersKeepsHistoryAndSetsTheHtmlFolderOnYes)
{
    RemoteFile("index.html", "i");
    TFormFtpDir form(Prompt);
    form.SetConfig(&Config);
    form.SetOnError([this](const QString &message) { Errors << message; });
    form.show();
    WaitIdle(form);
    EXPECT_TRUE(Part<QAction>(form, "ActionDirMoveUp")->isEnabled());
    EXPECT_TRUE(Part<QAction>(form, "ActionDirHtml")->isEnabled());
    // The root lists folders first and then files; index.html sits at the root beside the two
    // folders.
    EXPECT_EQ(Rows(form), QStringList({"other", "www", "index.html"}));
    EXPECT_EQ(List(form)->topLevelItem(0)->text(2), "<DIR>");
    EXPECT_EQ(Folders(form)->currentText(), "/");

    // Finds the row by name, double-clicks it and waits, so a missing name fails here rather than
    // clicking a wrong row.
    const auto enter = [&](const QString &name) {
        const qsizetype row = Rows(form).indexOf(name);
        ASSERT_GE(row, 0) << name.toStdString();
        DoubleClickRow(form, static_cast<int>(row));
        WaitIdle(form);
    };
    enter("www");
    EXPECT_EQ(Folders(form)->currentText(), "/www");
    EXPECT_EQ(Rows(form), QStringList({"sub"}));
    Trigger(form, "ActionDirMoveUp");
    WaitIdle(form);
    enter("other");
    Trigger(form, "ActionDirMoveUp");
    WaitIdle(form);
    QStringList history;
    for (int i = 0; i < Folders(form)->count(); ++i)
        history << Folders(form)->itemText(i);
    // The visits were /, /www, /, /other and /. Each folder appears once, and the latest one
    // visited comes last: "/" began as the only entry and has moved behind the others.
    EXPECT_EQ(history, QStringList({"/www", "/other", "/"}));
    EXPECT_EQ(Folders(form)->currentIndex(), 2);

    // Double-clicking a file or below the rows sends nothing.
    const int cwdBefore = static_cast<int>(Server->Commands().filter(QRegularExpression("^(CWD|CDUP)")).size());
    // Double-clicks near the bottom of the viewport, below the last row, where there is no item.
    DoubleClick(List(form), QPoint(10, List(form)->viewport()->height() - 3));
    enter("index.html");
    // Choosing the current folder in the history changes nothing.
    ChooseFolder(form, 2);
    WaitIdle(form);
    EXPECT_EQ(Server->Commands().filter(QRegularExpression("^(CWD|CDUP)")).size(), cwdBefore);

    // Choosing an earlier history entry enters that folder.
    ChooseFolder(form, 0);
    WaitIdle(form);
    EXPECT_EQ(Folders(form)->currentText(), "/www");

    // The first press of the HTML-folder action is answered No and the second Yes; only Yes writes
    // the current folder into Config.FDirHtml.
    Prompt.Answers = {IPrompt::TAnswer::No, IPrompt::TAnswer::Yes};
    Config.FDirHtml = "/before";
    Trigger(form, "ActionDirHtml");
    WaitIdle(form);
    EXPECT_EQ(Config.FDirHtml, "/before");
    Trigger(form, "ActionDirHtml");
    WaitIdle(form);
    EXPECT_EQ(Config.FDirHtml, "/www");
    // value(1) gives an empty string if a second question was never asked, instead of reading past
    // the end.
    EXPECT_EQ(Prompt.Texts(TKind::Question).value(1), "/wwwをHTMLフォルダーに設定します。よろしいですか？");
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join("|").toStdString();
    TWatchdog watchdog("closing the browser");
    form.close();
    // The window closes once its worker has said goodbye to the server.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, 60000));
    // After the close, the state reaches Closed, not only a hidden window.
    EXPECT_EQ(form.State(), TFtpDirState::Closed);
}

TEST_P(FtpWindow, AFolderGoneFromTheServerReportsTheRefusalAndTheWindowStaysUsable)
{
    TFormFtpDir form(Prompt);
    form.SetConfig(&Config);
    form.SetOnError([this](const QString &message) { Errors << message; });
    form.show();
    WaitIdle(form);
    ASSERT_EQ(Rows(form), QStringList({"other", "www"}));
    // The folder is removed on disk after it was listed, so the window still shows it but the
    // server refuses the change into it.
    ASSERT_TRUE(QDir(Root.filePath("other")).removeRecursively());
    DoubleClickRow(form, 0);
    WaitIdle(form);
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_TRUE(Errors[0].contains("550")) << Errors[0].toStdString();
    EXPECT_TRUE(form.isVisible());
    // The refusal leaves the window in the root folder, and the next double-click still works.
    EXPECT_EQ(Folders(form)->currentText(), "/");
    DoubleClickRow(form, 1);
    WaitIdle(form);
    EXPECT_EQ(Folders(form)->currentText(), "/www");
}

// One request at a time runs on the connection; the controls say so.
TEST_P(FtpWindow, TheControlsFollowTheWorkersState)
{
    TFormFtpDir form(Prompt);
    form.SetConfig(&Config);
    form.SetOnError([this](const QString &message) { Errors << message; });
    // Before show the worker has not started and the actions are disabled.
    EXPECT_EQ(form.State(), TFtpDirState::NotStarted);
    EXPECT_FALSE(Part<QAction>(form, "ActionDirMoveUp")->isEnabled());
    form.show();
    WaitIdle(form);
    const auto enabled = [&form] {
        return QList<bool>{Part<QAction>(form, "ActionDirMoveUp")->isEnabled(),
                           Part<QAction>(form, "ActionDirHtml")->isEnabled(), Folders(form)->isEnabled(),
                           List(form)->isEnabled()};
    };
    EXPECT_EQ(enabled(), QList<bool>({true, true, true, true}));

    DoubleClickRow(form, 1); // www
    // The state turns Busy as soon as the double-click is handled, before the server answers, and
    // every control is disabled.
    EXPECT_EQ(form.State(), TFtpDirState::Busy);
    EXPECT_EQ(enabled(), QList<bool>({false, false, false, false}));
    // Out of reach while the first runs: nothing more reaches the server.
    Trigger(form, "ActionDirMoveUp");
    // Home on the disabled combo would choose its first history entry; neither this nor the move
    // up reaches the server.
    QTest::keyClick(Folders(form), Qt::Key_Home);
    WaitIdle(form);
    EXPECT_EQ(Folders(form)->currentText(), "/www");
    EXPECT_TRUE(Server->Commands().filter(QRegularExpression("^CDUP")).isEmpty());
    EXPECT_EQ(enabled(), QList<bool>({true, true, true, true}));

    TWatchdog watchdog("closing the browser");
    form.close();
    // close() sets Closing at once; only the list stays enabled while the worker ends its session.
    EXPECT_EQ(form.State(), TFtpDirState::Closing);
    EXPECT_EQ(enabled(), QList<bool>({false, false, false, true}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.State() == TFtpDirState::Closed; }, 60000));
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join("|").toStdString();
}

// The owner may destroy the window at any time without closing it first.
TEST_P(FtpWindow, DestroyingTheWindowEndsItsWorkWithoutHanging)
{
    // The content has no line breaks; its size keeps the first transfer running while the window
    // is destroyed.
    QByteArray big(8 * 1024 * 1024, 'x');
    enum class TWhen
    {
        BeforeItStarts,
        WhileLoggingIn,
        WhileIdle
    };
    for (TWhen when : {TWhen::BeforeItStarts, TWhen::WhileLoggingIn, TWhen::WhileIdle}) {
        SCOPED_TRACE(static_cast<int>(when));
        QFile::remove(Root.filePath("www/big1.html"));
        auto form = std::make_unique<TFormFtpDir>(Prompt);
        form->SetConfig(&Config);
        if (when == TWhen::WhileLoggingIn) {
            // The form is shown non-modally with a queue, so the upload runs alongside the test's
            // own event loop.
            form->AddUploadFile("/www", LocalFile("big0.html", big), "big0.html");
            form->AddUploadFile("/www", LocalFile("big1.html", big), "big1.html");
            // Destroyed while the worker is at work, possibly waiting for a
            // report of its own.
            QObject::connect(Part<QPlainTextEdit>(*form, "MemoLog"), &QPlainTextEdit::textChanged, form.get(), [&form] {
                if (LogText(*form).contains("ログインしました。"))
                    QTimer::singleShot(0, [&form] { form.reset(); });
            });
        }
        // BeforeItStarts never shows the form, so the worker never starts before the form is
        // destroyed.
        if (when != TWhen::BeforeItStarts)
            form->show();
        TWatchdog watchdog("destroying the FTP window");
        if (when == TWhen::WhileLoggingIn) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !form; }, 60000));
        } else if (when == TWhen::WhileIdle) {
            WaitIdle(*form);
        }
        // In the WhileLoggingIn case the pointer is already null here, and reset does nothing.
        form.reset();
        // In every case big1.html is never stored.
        EXPECT_EQ(Remote("www/big1.html"), "<missing>");
    }
}

TEST_P(FtpWindow, SortingByAColumnSendsNothing)
{
    RemoteFile("b.txt", "1");
    RemoteFile("a.txt", "12345");
    TFormFtpDir form(Prompt);
    form.SetConfig(&Config);
    form.show();
    WaitIdle(form);
    // Before any click, files are ordered by name after the folders.
    EXPECT_EQ(Rows(form), QStringList({"other", "www", "a.txt", "b.txt"}));
    const qsizetype sent = Server->Commands().size();
    // Column 2 is size: b.txt holds 1 byte and a.txt holds 5, so b.txt now comes first.
    ClickColumn(form, 2);
    // Folders keep their place; files go by size.
    EXPECT_EQ(Rows(form).mid(2), QStringList({"b.txt", "a.txt"}));
    // The command count is unchanged, so the sort is done on the rows already held.
    EXPECT_EQ(Server->Commands().size(), sent);
}

// A cell's text is cut when it is wider than its column less the style's
// margins on both sides.
bool ShowsWhole(const QTreeWidget &list, int row, int column)
{
    // With a focus-frame margin of 3, this reserves 2 × (3 + 1) = 8 pixels beside the text.
    const int margins = 2 * (list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1);
    const QString text = list.topLevelItem(row)->text(column);
    return list.fontMetrics().horizontalAdvance(text) + margins <= list.columnWidth(column);
}

// Dates, sizes and attributes are read whole in every folder shown, their
// headers too, in the usual font and a larger one; a long name keeps to its
// column, and an empty folder leaves the columns as wide as they opened.
TEST_P(FtpWindow, TheColumnsShowDatesSizesAndAttributesWhole)
{
    {
        QFile dated(Root.filePath("dated.html"));
        ASSERT_TRUE(dated.open(QIODevice::WriteOnly));
        // Resizing to 7000000000 bytes gives a ten-digit size; the modification time is then set
        // so the row shows a date.
        ASSERT_TRUE(dated.resize(7000000000)); // sparse: ten digits of size cost no disk
        ASSERT_TRUE(
            dated.setFileTime(QDateTime(QDate(2025, 12, 13), QTime(5, 55, 55)), QFileDevice::FileModificationTime));
    }
    const QString longName = "a-page-whose-name-is-longer-than-its-column.html";
    RemoteFile(longName, "x");
    // Runs at the normal font and at 1.5 times its point size, which widens the texts the columns
    // must hold.
    for (const qreal scale : {1.0, 1.5}) {
        SCOPED_TRACE(scale);
        TFormFtpDir form(Prompt);
        QFont font = form.font();
        font.setPointSizeF(font.pointSizeF() * scale);
        form.setFont(font);
        form.SetConfig(&Config);
        form.show();
        WaitIdle(form);
        QTreeWidget *list = List(form);
        // Rows come folders first and then files by name; the long name sorts before "dated.html".
        ASSERT_EQ(Rows(form), QStringList({"other", "www", longName, "dated.html"}));
        EXPECT_TRUE(list->topLevelItem(3)->text(1).startsWith("2025/12/1"))
            << list->topLevelItem(3)->text(1).toStdString();
        EXPECT_EQ(list->topLevelItem(3)->text(2), "7000000000");
        // The name column stays at 150 pixels at both scales, so the long name is cut rather than
        // widening it.
        EXPECT_EQ(list->columnWidth(0), 150);
        for (int row = 0; row < 4; ++row)
            for (int column = 1; column < 4; ++column)
                EXPECT_TRUE(ShowsWhole(*list, row, column)) << row << "," << column;
        // Each column is at least as wide as its header needs.
        for (int column = 0; column < 4; ++column)
            EXPECT_GE(list->columnWidth(column), list->header()->sectionSizeHint(column)) << column;

        // Row 0 is "other", which holds nothing, so the list empties.
        DoubleClickRow(form, 0); // other: empty
        WaitIdle(form);
        ASSERT_TRUE(Rows(form).isEmpty());
        // Narrow, so that the last column is not stretched to fill the list.
        form.resize(form.minimumSizeHint().width(), form.height());
        const QList<int> widths = {list->columnWidth(0), list->columnWidth(1), list->columnWidth(2),
                                   list->columnWidth(3)};
        // With no rows to measure, the columns keep at least their opening widths: 150 for the
        // name and at least 120, 60 and 80 for the rest.
        EXPECT_EQ(widths[0], 150);
        EXPECT_GE(widths[1], 120);
        EXPECT_GE(widths[2], 60);
        EXPECT_GE(widths[3], 80);
    }
}

// Runs every FtpWindow test twice; the parameter true is named Passive and false is named Active.
INSTANTIATE_TEST_SUITE_P(PassiveAndActive, FtpWindow, ::testing::Values(true, false),
                         [](const auto &info) { return info.param ? "Passive" : "Active"; });

} // namespace
