#include "ui/TFtpItem.h"

#include <QRegularExpression>
#include <QTreeWidget>

#include <algorithm>

namespace {

int MonthNumber(const QString &name)
{
    static const QStringList months{QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"),
                                    QStringLiteral("apr"), QStringLiteral("may"), QStringLiteral("jun"),
                                    QStringLiteral("jul"), QStringLiteral("aug"), QStringLiteral("sep"),
                                    QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")};
    return static_cast<int>(months.indexOf(name.toLower())) + 1;
}

// A date that does not exist (a damaged line) gives no date rather than
// dropping the entry.
TDateTime SafeDate(int year, int month, int day, int hour, int minute)
{
    const QDate date(year, month, day);
    if (!date.isValid() || hour > 23 || minute > 59)
        return {};
    return TDateTime::Encode(year, month, day, hour, minute);
}

bool ParseUnixLine(const QString &line, const QDate &today, TFtpListEntry &entry)
{
    // mode, links, owner, [group], size, month, day, time or year, name
    static const QRegularExpression unix(QStringLiteral(
        R"(^([-dlbcps][-rwxsStTlL]{9}\S*)\s+(\d+)\s+(\S+)\s+(?:(\S+)\s+)?(\d+)\s+([A-Za-z]{3})\s+(\d{1,2})\s+(\d{1,2}):(\d{2})\s(.+)$|)"
        R"(^([-dlbcps][-rwxsStTlL]{9}\S*)\s+(\d+)\s+(\S+)\s+(?:(\S+)\s+)?(\d+)\s+([A-Za-z]{3})\s+(\d{1,2})\s+(\d{4})\s(.+)$)"));
    const QRegularExpressionMatch m = unix.match(line);
    if (!m.hasMatch())
        return false;
    const bool withTime = m.capturedLength(1) > 0;
    const int base = withTime ? 0 : 10;
    const QString mode = m.captured(base + 1);
    const int month = MonthNumber(m.captured(base + 6));
    if (month == 0)
        return false;
    const int day = m.captured(base + 7).toInt();
    QString name = m.captured(withTime ? 10 : 19);
    if (withTime) {
        int year = today.year();
        const QDate candidate(year, month, std::min(day, 28));
        if (candidate > today.addDays(1))
            --year;
        entry.ModifiedDate = SafeDate(year, month, day, m.captured(8).toInt(), m.captured(9).toInt());
    } else {
        entry.ModifiedDate = SafeDate(m.captured(18).toInt(), month, day, 0, 0);
    }
    entry.Size = m.captured(base + 5).toLongLong();
    entry.PermissionDisplay = mode;
    // Both, or neither: a line without the group column says nothing of it.
    // Nor of the count of names: with numeric ids and no count ("-rw-r--r--
    // 65534 65534 9 ...") the first column read as the count is the owner.
    if (m.capturedLength(base + 4) > 0) {
        entry.Links = m.captured(base + 2).toInt();
        entry.Owner = m.captured(base + 3);
        entry.Group = m.captured(base + 4);
    }
    switch (mode.at(0).unicode()) {
    case 'd':
        entry.Kind = TFtpListEntry::TKind::Directory;
        break;
    case 'l': {
        entry.Kind = TFtpListEntry::TKind::Link;
        const qsizetype arrow = name.indexOf(QStringLiteral(" -> "));
        if (arrow > 0) {
            entry.LinkTarget = name.mid(arrow + 4);
            name.truncate(arrow);
        }
        break;
    }
    default:
        entry.Kind = TFtpListEntry::TKind::File;
    }
    entry.FileName = name;
    return true;
}

bool ParseDosLine(const QString &line, TFtpListEntry &entry)
{
    static const QRegularExpression dos(
        QStringLiteral(R"(^(\d{2})-(\d{2})-(\d{2}|\d{4})\s+(\d{1,2}):(\d{2})\s*([AaPp][Mm])?\s+(<DIR>|\d+)\s+(.+)$)"));
    const QRegularExpressionMatch m = dos.match(line);
    if (!m.hasMatch())
        return false;
    int year = m.captured(3).toInt();
    if (m.capturedLength(3) == 2)
        year += year < 70 ? 2000 : 1900;
    int hour = m.captured(4).toInt();
    const QString half = m.captured(6).toUpper();
    if (half == QStringLiteral("PM") && hour < 12)
        hour += 12;
    else if (half == QStringLiteral("AM") && hour == 12)
        hour = 0;
    entry.ModifiedDate = SafeDate(year, m.captured(1).toInt(), m.captured(2).toInt(), hour, m.captured(5).toInt());
    const bool isDir = m.captured(7) == QStringLiteral("<DIR>");
    entry.Kind = isDir ? TFtpListEntry::TKind::Directory : TFtpListEntry::TKind::File;
    entry.Size = isDir ? 0 : m.captured(7).toLongLong();
    entry.PermissionDisplay.clear();
    entry.FileName = m.captured(8);
    return true;
}

bool Utf16Less(const QString &a, const QString &b)
{
    return std::lexicographical_compare(a.utf16(), a.utf16() + a.size(), b.utf16(), b.utf16() + b.size());
}

} // namespace

TFtpListing ParseFtpListing(const QByteArray &text, const QDate &today)
{
    static const QRegularExpression total(QStringLiteral(R"(^total\s+\d+\s*$)"));
    TFtpListing listing;
    for (QByteArray raw : text.split('\n')) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        const QString line = QString::fromUtf8(raw);
        TFtpListEntry entry;
        if (ParseUnixLine(line, today, entry) || ParseDosLine(line, entry))
            listing.Entries.push_back(std::move(entry));
        else if (!line.trimmed().isEmpty() && !total.match(line).hasMatch())
            listing.Whole = false;
    }
    return listing;
}

std::vector<TFtpItem> ToFtpItems(const std::vector<TFtpListEntry> &listing)
{
    std::vector<TFtpItem> items;
    items.reserve(listing.size());
    for (const TFtpListEntry &entry : listing) {
        if (entry.FileName == QStringLiteral(".") || entry.FileName == QStringLiteral(".."))
            continue;
        TFtpItem &item = items.emplace_back(entry.FileName, entry.ModifiedDate, entry.Size, entry.PermissionDisplay,
                                            entry.Kind == TFtpListEntry::TKind::Directory);
        item.Owner = entry.Owner;
        item.Group = entry.Group;
        item.LinkTarget = entry.LinkTarget;
        item.Links = entry.Links;
    }
    return items;
}

void SortFtpItems(std::vector<TFtpItem> &items, int column)
{
    if (column < 0 || column > 3)
        return;
    std::sort(items.begin(), items.end(), [column](const TFtpItem &a, const TFtpItem &b) {
        if (a.IsDirectory != b.IsDirectory)
            return a.IsDirectory;
        switch (column) {
        case 0:
            return Utf16Less(a.Name, b.Name);
        case 1:
            return a.Date < b.Date;
        case 2:
            return a.Size < b.Size;
        default:
            return Utf16Less(a.Attributes, b.Attributes);
        }
    });
}

const TFtpItem *FindFtpItem(const std::vector<TFtpItem> &items, const QString &name, bool isDirectory)
{
    const auto found = std::find_if(items.begin(), items.end(), TFtpItem::TExistItem(name, isDirectory));
    return found == items.end() ? nullptr : &*found;
}

bool ExistsFtpItem(const std::vector<TFtpItem> &items, const QString &name, bool isDirectory)
{
    return FindFtpItem(items, name, isDirectory) != nullptr;
}

Ftp::TReplacedFile ReplacedFileOf(const TFtpItem &item)
{
    Ftp::TReplacedFile replaced;
    const QString &text = item.Attributes;
    if (item.IsDirectory || text.size() < 10 || text.at(0) != u'-')
        return replaced;
    replaced.Owner = item.Owner;
    replaced.Group = item.Group;
    replaced.Mode = Ftp::ModeOfLetters(QStringView(text).mid(1, 9));
    replaced.Links = item.Links;
    replaced.FileName = item.Name;
    return replaced;
}

namespace {

bool IsLink(const TFtpItem &item)
{
    return item.Attributes.startsWith(u'l');
}

// A file that is neither a folder nor a link: a Unix line's "-", or a line
// of another form that names no kind.
bool IsPlainFile(const TFtpItem &item)
{
    return !item.IsDirectory && !IsLink(item) && (item.Attributes.isEmpty() || item.Attributes.startsWith(u'-'));
}

// The parts of path after "." and ".." are taken as a server takes them
// (".." of the root is the root).
QStringList PathParts(const QString &path)
{
    QStringList parts;
    for (const QString &part : path.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u"..") {
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (part != u".") {
            parts << part;
        }
    }
    return parts;
}

// Whether a link's target names the file of its folder as a bare name
// ("two.html" or "./two.html"). A target with any other path is read as
// text, without the server's view of its folders: a ".." after a folder that
// is itself a link, or the system's path of another folder that ends alike,
// leads elsewhere.
bool IsBareTarget(const QString &target, const QString &name)
{
    return target == name || target == QStringLiteral("./") + name;
}

// Whether any of count names from index from on (all: -1) was reached
// through a path.
bool AnyByPath(const TLinkChain &chain, qsizetype from, qsizetype count = -1)
{
    return chain.ByPath.mid(from, count).contains(true);
}

// As many links as the system follows in one path before it gives up.
constexpr int MaxLinkHops = 40;

} // namespace

TFtpFileIndex::TFtpFileIndex(const std::vector<TFtpItem> &items)
{
    FFiles.reserve(static_cast<qsizetype>(items.size()));
    // Backwards, so that the first of one name is the one kept.
    for (auto item = items.rbegin(); item != items.rend(); ++item) {
        if (item->IsDirectory)
            continue;
        FFiles.insert(item->Name, *item);
        if (IsPlainFile(*item))
            FPlainFile = item->Name;
    }
}

const TFtpItem *TFtpFileIndex::Find(const QString &name) const
{
    const auto found = FFiles.constFind(name);
    return found == FFiles.cend() ? nullptr : &found.value();
}

void TFtpFileIndex::Add(const TFtpItem &item)
{
    if (!item.IsDirectory && !FFiles.contains(item.Name))
        FFiles.insert(item.Name, item);
}

QString LinkedNameInFolder(const QString &folder, const QString &target)
{
    if (target.isEmpty() || target.endsWith(u'/'))
        return {};
    const QStringList home = PathParts(folder);
    const bool absolute = target.startsWith(u'/');
    // A folder not known by its path: only a target that stays where it is.
    if (!folder.startsWith(u'/') && (absolute || target.split(u'/').contains(QStringLiteral(".."))))
        return {};
    QStringList parts = PathParts(absolute ? target : folder + u'/' + target);
    if (parts.isEmpty())
        return {};
    const QString name = parts.takeLast();
    const bool here =
        absolute ? parts.size() >= home.size() && parts.mid(parts.size() - home.size()) == home : parts == home;
    return here ? name : QString();
}

TLinkChain FollowLinks(const TFtpFileIndex &files, const QString &folder, const QString &name)
{
    TLinkChain chain;
    QSet<QString> passed{name};
    QString at = name;
    for (int hop = 0; hop <= MaxLinkHops; ++hop) {
        const TFtpItem *item = files.Find(at);
        if (!item) {
            if (hop > 0)
                chain.Unknown = at;
            return chain;
        }
        if (!IsLink(*item)) {
            chain.Ends = hop > 0;
            return chain;
        }
        const QString next = LinkedNameInFolder(folder, item->LinkTarget);
        const bool bare = IsBareTarget(item->LinkTarget, next);
        chain.Out = next.isEmpty();
        chain.AllBare = chain.AllBare && bare;
        if (next.isEmpty() || passed.contains(next) || hop == MaxLinkHops)
            return chain;
        passed.insert(next);
        chain.Names << next;
        chain.ByPath << !bare;
        at = next;
    }
    return chain;
}

Ftp::TReplacedFile ReplacedFileIn(const TFtpFileIndex &files, const QString &folder, const QString &name,
                                  const QSet<QString> &pages)
{
    const TFtpItem *listed = files.Find(name);
    if (!listed || !IsLink(*listed))
        return listed ? ReplacedFileOf(*listed) : Ftp::TReplacedFile();
    const TLinkChain chain = FollowLinks(files, folder, name);
    // Another page of the upload is never written by this page's name,
    // however many links lead to it, and whatever path they are written
    // with. What it passes on is what its own chain of bare names ends at.
    for (qsizetype at = 0; at < chain.Names.size(); ++at) {
        if (!pages.contains(chain.Names[at]))
            continue;
        Ftp::TReplacedFile replaced;
        if (chain.Ends && !AnyByPath(chain, at + 1))
            replaced = ReplacedFileOf(*files.Find(chain.Names.last()));
        replaced.LinkedPage = chain.Names[at];
        // A path read as text may lead elsewhere: who read this page is
        // then not known, though the page it names is.
        replaced.ReadersSeen = !AnyByPath(chain, 0, at + 1);
        return replaced;
    }
    // Only a chain of bare names names the file a direct store writes.
    if (chain.Ends && !AnyByPath(chain, 0)) {
        Ftp::TReplacedFile replaced = ReplacedFileOf(*files.Find(chain.Names.last()));
        if (replaced.Mode && Ftp::IsSafeFtpName(chain.Names.last())) {
            replaced.LinkTarget = chain.Names.last();
            return replaced;
        }
    }
    // A link that leads where the listing does not show (out of the folder,
    // a path read as text, a name no listing shows, a file that is no plain
    // file) passes nothing on, and who read it is not known. Only a loop of
    // bare names (or such a chain longer than the system follows) serves
    // nobody: one that a path seems to close may lead anywhere.
    Ftp::TReplacedFile elsewhere;
    elsewhere.ReadersSeen = !chain.Out && !chain.Ends && chain.Unknown.isEmpty() && chain.AllBare;
    return elsewhere;
}

QStringList NamesLinksLeadTo(const std::function<const TFtpFileIndex *(const QString &folder)> &filesOf,
                             const QString &folder, const QString &name)
{
    QStringList names;
    QString at = folder;
    QString atName = name;
    QSet<QString> passed;
    for (int hop = 0; hop <= MaxLinkHops; ++hop) {
        const TFtpFileIndex *files = filesOf(at);
        // A folder that is itself a link in a folder whose listing is known.
        const qsizetype slash = at.lastIndexOf(u'/');
        const TFtpFileIndex *parent =
            files || slash < 0 ? nullptr : filesOf(slash == 0 ? QStringLiteral("/") : at.left(slash));
        const TFtpItem *folderLink = parent ? parent->Find(at.mid(slash + 1)) : nullptr;
        if (folderLink && IsLink(*folderLink) && !folderLink->LinkTarget.isEmpty()) {
            const QString base = slash == 0 ? QString() : at.left(slash);
            at = u'/' + PathParts(folderLink->LinkTarget.startsWith(u'/') ? folderLink->LinkTarget
                                                                          : base + u'/' + folderLink->LinkTarget)
                            .join(u'/');
            continue;
        }
        const TFtpItem *item = files ? files->Find(atName) : nullptr;
        if (!item || !IsLink(*item) || item->LinkTarget.isEmpty())
            break;
        const QString path = item->LinkTarget.startsWith(u'/') ? item->LinkTarget : at + u'/' + item->LinkTarget;
        QStringList parts = PathParts(path);
        if (parts.isEmpty())
            break;
        atName = parts.takeLast();
        names << atName;
        at = u'/' + parts.join(u'/');
        if (passed.contains(at + u'/' + atName))
            break;
        passed.insert(at + u'/' + atName);
    }
    return names;
}

QStringList TemporaryLeftovers(const std::vector<TFtpItem> &items, const QSet<QString> &names)
{
    QStringList leftovers;
    for (const TFtpItem &item : items) {
        if (item.IsDirectory)
            continue;
        const QString owner = Ftp::TFtpSession::TemporaryNameOwner(item.Name);
        if (!owner.isEmpty() && names.contains(owner))
            leftovers << item.Name;
    }
    return leftovers;
}

QStringList FtpItemRowTexts(const TFtpItem &item)
{
    return {item.Name, item.Date.ToDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")),
            item.IsDirectory ? QStringLiteral("<DIR>") : QString::number(item.Size), item.Attributes};
}

TFtpItem::TDisplayFtpItem::TDisplayFtpItem(QTreeWidget *listView, const QIcon &directoryImage, const QIcon &fileImage)
    : FListView(listView), FDirectoryImage(directoryImage), FFileImage(fileImage),
      FUpdatesWereEnabled(listView->updatesEnabled())
{
    FListView->setUpdatesEnabled(false);
    FListView->clear();
}

TFtpItem::TDisplayFtpItem::~TDisplayFtpItem()
{
    FListView->setUpdatesEnabled(FUpdatesWereEnabled);
}

void TFtpItem::TDisplayFtpItem::operator()(const TFtpItem &item) const
{
    auto *row = new QTreeWidgetItem(FListView, FtpItemRowTexts(item));
    row->setIcon(0, item.IsDirectory ? FDirectoryImage : FFileImage);
    row->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
}
