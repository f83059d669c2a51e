#include "utility/ftp/FTP.PageReplacement.h"

#include "utility/ftp/FTP.Session.h"

#include <Poco/Net/NetException.h>

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <map>

namespace Ftp {

std::optional<unsigned> ModeOfLetters(QStringView letters)
{
    static const QStringView plain = u"rwxrwxrwx";
    if (letters.size() != 9)
        return std::nullopt;
    unsigned mode = 0;
    for (int i = 0; i < 9; ++i) {
        const QChar c = letters[i];
        const unsigned bit = 0400u >> i;
        const unsigned special = 04000u >> (i / 3);
        const bool execute = i % 3 == 2;
        if (c == plain[i])
            mode |= bit;
        else if (execute && (c == u's' || c == u't'))
            mode |= bit | special;
        else if (execute && (c == u'S' || c == u'T' || c == u'l' || c == u'L'))
            mode |= special;
        else if (c != u'-')
            return std::nullopt;
    }
    return mode;
}

TLostReaders LostReaders(const TReplacedFile &page, const TListedFile &made)
{
    TLostReaders lost;
    if (made.Mode && (*made.Mode & 004))
        return lost;
    if (!page.Mode || !page.ReadersSeen) {
        lost.Untold << QStringLiteral("読めていたユーザー");
        return lost;
    }
    const unsigned mode = *page.Mode;
    // Only the new file's listed owner says who the user is.
    const bool ownerIsUser = !page.Owner.isEmpty() && page.Owner == made.Owner;
    const bool ownerReads = (mode & 0400) && !ownerIsUser;
    const QString others = QStringLiteral("他のユーザー");
    const QString group = page.Group.isEmpty() ? QStringLiteral("グループのユーザー")
                                               : QStringLiteral("グループ %1 のユーザー").arg(page.Group);
    const QString owner =
        page.Owner.isEmpty() ? QStringLiteral("所有者") : QStringLiteral("所有者（%1）").arg(page.Owner);
    if (!made.Mode) {
        for (const auto &[reads, who] :
             {std::pair{(mode & 004) != 0, others}, std::pair{(mode & 040) != 0, group}, std::pair{ownerReads, owner}})
            if (reads)
                lost.Untold << who;
        return lost;
    }
    if (mode & 004)
        lost.Losing << others;
    if (mode & 040) {
        const bool otherGroup = !page.Group.isEmpty() && !made.Group.isEmpty() && page.Group != made.Group;
        (otherGroup || !(*made.Mode & 040) ? lost.Losing : lost.Untold) << group;
    }
    if (ownerReads)
        (page.Owner.isEmpty() || made.Owner.isEmpty() ? lost.Untold : lost.Losing) << owner;
    return lost;
}

namespace {

// A Unix "ls -l" line: mode, count, owner, [group], size, date, name.
const QRegularExpression &UnixLine()
{
    static const QRegularExpression line(QStringLiteral(
        R"(^[-dlbcps]([-rwxsStTlL]{9})\S*\s+\d+\s+(\S+)\s+(?:(\S+)\s+)?\d+\s+[A-Za-z]{3}\s+\d{1,2}\s+(?:\d{1,2}:\d{2}|\d{4})\s(.+)$)"));
    return line;
}

// The line of name in a listing: a Unix line whose name is that very name,
// or the bare name; empty where there is none. A line's tail alone would
// take "b a.html" for "a.html".
QString ListedLine(const QString &listing, const QString &name)
{
    for (QString line : listing.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line == name || UnixLine().match(line).captured(4) == name)
            return line;
    }
    return {};
}

} // namespace

TListedFile ListedFile(const QString &listing, const QString &name)
{
    const QString line = ListedLine(listing, name);
    const QRegularExpressionMatch m = UnixLine().match(line);
    TListedFile listed;
    if (!m.hasMatch() || !line.startsWith(u'-'))
        return listed;
    listed.Mode = ModeOfLetters(m.capturedView(1));
    // Both, or neither: a line without the group column says nothing of them.
    if (listed.Mode && m.capturedLength(3) > 0) {
        listed.Owner = m.captured(2);
        listed.Group = m.captured(3);
    }
    return listed;
}

std::optional<std::string> ListingOfName(IFtpCommands &commands, const QString &name)
{
    try {
        return commands.ReadListing(true, "-a " + name.toStdString());
    } catch (const Poco::Net::FTPException &) {
        try {
            return commands.ReadListing(true, name.toStdString());
        } catch (const Poco::Net::FTPException &) {
            return std::nullopt;
        }
    }
}

class TPageReplacement::TImpl final
{
public:
    explicit TImpl(IFtpCommands &commands) : FCommands(commands) {}

    void Store(QFile &file, const QString &localFile, const QString &remoteName, const QString &shown,
               const TReplacedFile &replaced)
    {
        // Once refused, the mode is not asked for again on this connection;
        // the owners of a new file are asked once per folder.
        WritableRefused = false;
        if (replaced.Unseen || replaced.MayLeadToPage)
            return StoreNeverByItsName(file, localFile, remoteName, shown, replaced);
        // A link to another page by a path: who read it is not known, so the
        // new file must be shown to keep them before it takes the name.
        if (!replaced.ReadersSeen && !replaced.LinkedPage.isEmpty())
            return ReplaceShared(file, localFile, remoteName, shown, replaced);
        TDirect direct = DirectAtOnce(replaced, shown);
        if (direct.Why == TWhy::None) {
            const TThrough through = StoreThroughTemporary(file, localFile, remoteName, shown, replaced);
            if (through.Done)
                return;
            direct = through.Direct;
        }
        if (replaced.Shared())
            return ReplaceShared(file, localFile, remoteName, shown, replaced);
        StoreDirectly(file, localFile, remoteName, shown, replaced, direct);
    }

    // A new connection: what the session learnt of the server no longer holds.
    void ForgetServersWays()
    {
        DirectStores = ModeRefused = ModeGiven = NamesRefused = false;
        Said = 0;
        FNewFileOwners.clear();
        FDefaultModes.clear();
    }

private:
    bool DirectStores = false;    // the server renames nothing or refuses the hidden name: store directly
    bool ModeRefused = false;     // the server gives no file a mode: replace existing files directly
    bool ModeGiven = false;       // the server gave a file the mode asked for (SITE CHMOD)
    bool NamesRefused = false;    // the server refuses the hidden name
    unsigned Said = 0;            // the reasons for direct stores the log has given, a bit each
    bool WritableRefused = false; // the server would not give this page its owner's write bit

    // Who a file the session makes in a folder belongs to, as its listing
    // says; empty when not known.
    struct TOwners
    {
        QString Owner;
        QString Group;
    };

    // Why a file goes directly under its name instead of through the hidden
    // name and the rename.
    enum class TWhy
    {
        None,
        NoRename,      // the server renames nothing
        NameRefused,   // it refuses the hidden name
        ModeRefused,   // it gives no file a mode
        OtherOwners,   // a new file would belong to others than the replaced one
        GroupReaders,  // the replaced file is for its group's eyes only
        OwnerUnknown,  // only its owner reads it, and a new file's owner is not known
        LinkElsewhere, // a link that leads where no listing shows, and a new file not everyone reads
    };

    struct TDirect
    {
        TWhy Why = TWhy::None;
        QString Text; // for the log, the first time a file goes directly for this reason
    };

    // Only the first two leave no other way.
    static bool MayFallBack(TWhy why) { return why != TWhy::NoRename && why != TWhy::NameRefused; }

    // How a store through the temporary name ended: done, or why the file
    // must go directly instead.
    struct TThrough
    {
        bool Done = false;
        TDirect Direct;
        bool Deleted = false; // done by a direct store after the server deleted the page (the log says so)
    };

    // Why the page did not go directly, where the hidden name is its way
    // after that.
    struct TAfterDirect
    {
        QString Why;     // the start of the sentence that says so
        QString Refusal; // the server's refusal of the direct store; empty: none was tried
        QString Written; // what the direct store wrote to, as the log shows it
    };

    // What is known before anything is sent that makes the file go directly.
    TDirect DirectAtOnce(const TReplacedFile &replaced, const QString &shown)
    {
        if (DirectStores)
            return {TWhy::NoRename, {}}; // said with the file that found it
        if (replaced.Mode && ModeRefused)
            return ModeNotGiven(shown);
        // A listing may show every file as the user's own (vsftpd's hide_ids,
        // proftpd's DirFakeUser): a new file cannot be trusted to get the
        // group that reads this one.
        if (replaced.Mode && GroupReadsOnly(*replaced.Mode))
            return GroupReads(shown);
        if (!SameOwners(NewFileOwners(), replaced))
            return OwnersDiffer(replaced, shown);
        if (FNewFileOwners.count(Folder()) && OwnerUnseen(NewFileOwners(), replaced))
            return OwnerNotKnown(shown);
        if (const auto seen = FDefaultModes.find(Folder());
            !replaced.ReadersSeen && seen != FDefaultModes.end() && !EveryoneReads(seen->second))
            return LinkLeadsElsewhere(shown);
        return {};
    }

    static bool GroupReadsOnly(unsigned mode) { return (mode & 040) && !(mode & 004); }

    // Whether only the page's owner reads it and the listings do not tell
    // whether a new file would be that owner's: the page's owner or the new
    // file's is not named.
    static bool OwnerUnseen(const TOwners &owners, const TReplacedFile &replaced)
    {
        return replaced.Mode && (*replaced.Mode & 0400) && !(*replaced.Mode & 004) &&
               (owners.Owner.isEmpty() || replaced.Owner.isEmpty());
    }

    // A link goes by its target's name, which every server writes alike.
    // Where the server refuses to write a replaced file, a read-only one of
    // the user's own is made writable for the store; any other (another
    // owner's) goes through the hidden name after all, where that keeps its
    // readers.
    void StoreDirectly(QFile &file, const QString &localFile, const QString &remoteName, const QString &shown,
                       const TReplacedFile &replaced, const TDirect &direct)
    {
        const QString name = replaced.LinkTarget.isEmpty() ? remoteName : replaced.LinkTarget;
        QString refusal;
        const bool sent = SendFile(file, localFile, name, shown, &refusal);
        const bool madeWritable = !sent && StoreMadeWritable(file, localFile, name, shown, replaced);
        if (sent || madeWritable) {
            Say(direct);
            if (madeWritable)
                Log(QStringLiteral("%1 は書き込みが許可されていないファイルのため、書き込みを許可して直接送信し、"
                                   "属性（%2）を元に戻しました。")
                        .arg(RemotePath(name), OctalMode(*replaced.Mode)));
            if (name != remoteName)
                Log(QStringLiteral("%1 はシンボリックリンクのため、リンク先 %2 に直接送信しました。")
                        .arg(shown, RemotePath(name)));
            return;
        }
        // Where the hidden name is no way either, the page stays as it is.
        const TAfterDirect after{
            QStringLiteral("FTPサーバーが %1 への直接の書き込みを受け付けず（%2）、").arg(RemotePath(name), refusal),
            refusal, RemotePath(name)};
        if (!MayFallBack(direct.Why) ||
            !StoreThroughTemporary(file, localFile, remoteName, shown, replaced, &after).Done)
            RefusedKeeping(after, replaced);
        Log(LostText(replaced, shown, RemotePath(name), refusal));
    }

    // A page the server has but no listing shows, or a link that may lead to
    // another page of the upload: its name may lead to anything (to another
    // page, or one name of a file of many), so it is never written where
    // the name leads. It goes through the hidden name and the rename only
    // where a new file gets a mode that lets everyone read it (see
    // KeepUnknownReaders); else it stays as it is.
    void StoreNeverByItsName(QFile &file, const QString &localFile, const QString &remoteName, const QString &shown,
                             const TReplacedFile &replaced)
    {
        if (!DirectStores && StoreThroughTemporary(file, localFile, remoteName, shown, replaced).Done)
            return;
        // The server refuses the hidden name or renames nothing.
        const QString refused = NamesRefused
                                    ? QStringLiteral("FTPサーバーがドットで始まる名前のファイルの作成を受け付けない")
                                    : QStringLiteral("FTPサーバーが一時ファイルの名前の変更を受け付けない");
        throw EFtpReplaceError(UnknownReadersText(replaced, shown) + refused +
                               QStringLiteral("ため、%1 は元のまま残しました。").arg(shown) +
                               ShowItText(replaced, shown));
    }

    // Before a page no listing shows is replaced by the temporary file: only
    // a new file everyone may read keeps its readers, whoever they were. Its
    // mode where it does; else the page stays and the store fails.
    unsigned KeepUnknownReaders(const QString &temporary, const TReplacedFile &replaced, const QString &shown)
    {
        const std::optional<unsigned> mode = ListedModeOf(temporary);
        if (EveryoneReads(mode))
            return *mode;
        const QString seen =
            mode ? QStringLiteral("新しいファイルの属性（%1）ではすべてのユーザーが読めない").arg(OctalMode(*mode))
                 : QStringLiteral("新しいファイルの属性が一覧から分からない");
        throw EFtpReplaceError(UnknownReadersText(replaced, shown) + seen +
                               QStringLiteral("ため、%1 は元のまま残しました。").arg(shown) +
                               ShowItText(replaced, shown));
    }

    static bool EveryoneReads(std::optional<unsigned> mode) { return mode && (*mode & 004); }

    // The mode a file the session made (and gave no mode) has, as its own
    // listing shows it: what the server gives every new file of the folder.
    std::optional<unsigned> ListedModeOf(const QString &made)
    {
        const std::optional<QString> listing = ListingOf(made);
        const std::optional<unsigned> mode = listing ? ListedFile(*listing, made).Mode : std::nullopt;
        if (mode)
            FDefaultModes[Folder()] = *mode;
        return mode;
    }

    // The server deleted the page's name to rename over it, then would not
    // rename after all: the name is free, and the page is stored by it as a
    // new file with its mode where the server gives it. Where that loses a
    // reader, the store fails saying so.
    void StoreWhereDeleted(QFile &file, const QString &localFile, const QString &remoteName, const QString &shown,
                           const TReplacedFile &replaced)
    {
        const QString done = QStringLiteral("FTPサーバーが一時ファイルを %1 に付け替えず、その前に %1 を削除していた"
                                            "ため、ページを直接送信しました。")
                                 .arg(shown);
        StoreByFreedName(file, localFile, remoteName, shown, replaced, replaced.Mode && !ModeRefused, done);
        Log(done + LostModeText(replaced));
    }

    // Why who read the page is not known.
    static QString UnknownReadersText(const TReplacedFile &replaced, const QString &shown)
    {
        if (replaced.Unseen)
            return QStringLiteral("%1 はFTPサーバーにありますが、どの一覧にも表示されないため、属性も所有者も、"
                                  "だれが読めていたかも分かりません。")
                .arg(shown);
        return QStringLiteral(
                   "%1 はフォルダーの一覧にないファイルへのシンボリックリンクで、その先はアップロードする"
                   "別のページかもしれないため、リンクの先には書き込まず、だれが読めていたかも分かりません。")
            .arg(shown);
    }

    static QString ShowItText(const TReplacedFile &replaced, const QString &shown)
    {
        if (replaced.Unseen)
            return QStringLiteral("置き換えるには、FTPサーバーで %1 を一覧に表示するようにしてください。").arg(shown);
        return QStringLiteral("置き換えるには、%1 をシンボリックリンクでないファイルにしてください。").arg(shown);
    }

    // A read-only file of the user's own, which the server will not write as
    // it is: it gets its owner's write bit for the store and its mode back
    // after, so that its group, its inode and every link to it stay. False
    // where the server will not give the bit (another owner's file) or still
    // refuses the store.
    bool StoreMadeWritable(QFile &file, const QString &localFile, const QString &name, const QString &shown,
                           const TReplacedFile &replaced)
    {
        if (!replaced.Mode || (*replaced.Mode & 0200) || ModeRefused || !MayBeUsers(replaced))
            return false;
        const unsigned mode = *replaced.Mode;
        QString reply;
        if (Chmod(name, mode | 0200, reply) / 100 != 2) {
            WritableRefused = true;
            return false;
        }
        ModeGiven = true;
        bool stored = false;
        try {
            QString refusal;
            stored = SendFile(file, localFile, name, shown, &refusal);
        } catch (...) {
            // Cut: the next store finds it as a cut direct store leaves it,
            // with its mode where the connection still allows.
            ChmodQuietly(name, mode);
            throw;
        }
        if (Chmod(name, mode, reply) / 100 != 2)
            throw EFtpReplaceError(QStringLiteral("%1 に書き込むために与えた所有者の書き込みの許可を、FTPサーバーが元の"
                                                  "属性（%2）に戻しませんでした（%3）。")
                                       .arg(RemotePath(name), OctalMode(mode), reply));
        return stored;
    }

    // Whether the FTP user may own the file, as far as the listing tells: it
    // names no owner, or the new files' owner, or where that is not known,
    // any.
    bool MayBeUsers(const TReplacedFile &replaced) const
    {
        const QString made = NewFileOwners().Owner;
        return replaced.Owner.isEmpty() || made.isEmpty() || replaced.Owner == made;
    }

    // A page whose name leads to a file that must not be written in place:
    // a link to another page of the upload (a store under its name would
    // write that page, or be refused, as pure-ftpd does), or a file of more
    // than one name (it would change them all). The page gets a file of its
    // own, through the hidden name where that keeps the page's readers;
    // where the server renames nothing, the name is deleted and the page
    // stored in its place.
    void ReplaceShared(QFile &file, const QString &localFile, const QString &remoteName, const QString &shown,
                       const TReplacedFile &replaced)
    {
        const TAfterDirect after{SharedText(replaced, shown) + QStringLiteral("のため直接は送信できず、"), {}, {}};
        const bool link = ThroughLink(replaced);
        QString how = link ? QStringLiteral("一時ファイルに送信してからリンクと置き換えました。")
                           : QStringLiteral("一時ファイルに送信してからこの名前に付け替え、他の名前のファイルは元の"
                                            "まま残しました。");
        const TThrough through =
            DirectStores ? TThrough() : StoreThroughTemporary(file, localFile, remoteName, shown, replaced, &after);
        if (through.Deleted)
            return;
        if (!through.Done) {
            StoreInPlaceOfLink(file, localFile, remoteName, shown, replaced, after);
            how = link ? QStringLiteral("リンクを削除してからページを送信しました。")
                       : QStringLiteral("この名前を削除してからページを送信し、他の名前のファイルは元のまま残しま"
                                        "した。");
        }
        Log(SharedText(replaced, shown) + QStringLiteral("だったため、") + how + LostModeText(replaced));
    }

    // What the page's name leads to that must not be written in place.
    QString SharedText(const TReplacedFile &replaced, const QString &shown) const
    {
        if (!replaced.LinkedPage.isEmpty())
            return QStringLiteral("%1 はアップロードする別のページ %2 へのシンボリックリンク")
                .arg(shown, RemotePath(replaced.LinkedPage));
        const QString names =
            QStringLiteral("他の名前（ハードリンク）も持つファイル（名前 %1 個）").arg(replaced.Links);
        if (!replaced.LinkTarget.isEmpty())
            return QStringLiteral("%1 のリンク先 %2 は").arg(shown, RemotePath(replaced.LinkTarget)) + names;
        return QStringLiteral("%1 は").arg(shown) + names;
    }

    // The name goes first only where what the connection has seen says that
    // the new file will keep every reader of the page: the owners of a new
    // file of the folder as listed, and its mode as SITE CHMOD will give it
    // (asked of the page's own file where not known yet) or as the server
    // gave one before. What was not seen counts as a reader lost.
    void StoreInPlaceOfLink(QFile &file, const QString &localFile, const QString &remoteName, const QString &shown,
                            const TReplacedFile &replaced, const TAfterDirect &after)
    {
        const TNewFile expected = NewFileBeforehand(replaced);
        const TLostReaders losing = LostReaders(replaced, expected.Made);
        const QString removed = RemovedName(replaced);
        if (losing.Any())
            throw EFtpReplaceError(
                after.Why + QStringLiteral("一時ファイルも使えません。") + NewFileText(expected, replaced) +
                QStringLiteral("%1を削除して置き換えると").arg(removed) + LostReadersText(losing) +
                QStringLiteral("ため、%1 は元のまま残しました。").arg(shown) + WayThrough(replaced, {}));
        QString reply;
        if (Command("DELE", remoteName, reply) / 100 != 2)
            throw EFtpReplaceError(after.Why +
                                   QStringLiteral("一時ファイルからの置き換えも%1の削除（%2）もできないため、%3 は"
                                                  "元のまま残しました。")
                                       .arg(removed, reply, shown) +
                                   WayThrough(replaced, {}));
        // Fails only where the server did otherwise than it showed.
        StoreByFreedName(file, localFile, remoteName, shown, replaced, expected.GiveMode,
                         after.Why + QStringLiteral("%1を削除してページを送信しましたが、").arg(removed));
    }

    // Stores the page by its name, which no file has any more, and gives it
    // the page's mode where giveMode; where its listing then shows that a
    // reader of the page would not read it, fails: done, then who.
    void StoreByFreedName(QFile &file, const QString &localFile, const QString &remoteName, const QString &shown,
                          const TReplacedFile &replaced, bool giveMode, const QString &done)
    {
        SendFile(file, localFile, remoteName, shown);
        const bool modeGiven = giveMode && GiveMode(remoteName, *replaced.Mode) == TGiven::Given;
        if (giveMode && !modeGiven)
            ModeRefused = true;
        const TLostReaders lost = LostReaders(replaced, WhatWasMade(remoteName, replaced, modeGiven));
        if (!lost.Losing.isEmpty())
            throw EFtpReplaceError(done + QStringLiteral("%1が読めなくなりました。").arg(lost.Losing.join(u'と')));
        if (!lost.Untold.isEmpty())
            throw EFtpReplaceError(done + QStringLiteral("%1が読めるかどうかをFTPサーバーの一覧から確かめられません。")
                                              .arg(lost.Untold.join(u'と')));
    }

    // What a file stored in the page's place will be, as far as the
    // connection has seen before anything is deleted.
    struct TNewFile
    {
        TListedFile Made;
        bool GiveMode = false; // SITE CHMOD gives it the page's mode
    };

    TNewFile NewFileBeforehand(const TReplacedFile &replaced)
    {
        const TOwners owners = NewFileOwners();
        TNewFile made{{std::nullopt, owners.Owner, owners.Group}, false};
        if (replaced.Mode && !ModeRefused && (ModeGiven || ModeGivenAgain(replaced))) {
            made.Made.Mode = replaced.Mode;
            made.GiveMode = true;
        } else if (const auto seen = FDefaultModes.find(Folder()); seen != FDefaultModes.end()) {
            made.Made.Mode = seen->second;
        }
        return made;
    }

    // Whether the server gives the page's own file the mode it has: that
    // changes nothing, and tells whether it gives modes at all.
    bool ModeGivenAgain(const TReplacedFile &replaced)
    {
        if (replaced.FileName.isEmpty() || !IsSafeFtpName(replaced.FileName))
            return false;
        QString reply;
        ModeGiven = Chmod(replaced.FileName, *replaced.Mode, reply) / 100 == 2;
        ModeRefused = !ModeGiven;
        return ModeGiven;
    }

    // What the connection has seen of a new file, for a failure that says
    // who it would not serve.
    QString NewFileText(const TNewFile &made, const TReplacedFile &replaced) const
    {
        QString text;
        if (made.GiveMode)
            text = QStringLiteral("新しいファイルには元の属性（%1）を与えられますが、").arg(OctalMode(*replaced.Mode));
        else if (made.Made.Mode)
            text =
                QStringLiteral("新しいファイルの属性はFTPサーバーが与える %1 になり、").arg(OctalMode(*made.Made.Mode));
        else if (ModeRefused)
            text = QStringLiteral("FTPサーバーがファイルの属性の変更（SITE CHMOD）を受け付けず、新しいファイルの属性は"
                                  "送信するまで分からず、");
        else
            text = QStringLiteral("新しいファイルの属性は送信するまで分からず、");
        if (made.Made.Owner.isEmpty())
            return text + QStringLiteral("所有者もこの接続ではまだ分かりません。");
        return text + QStringLiteral("所有者とグループは %1 %2 です。").arg(made.Made.Owner, made.Made.Group);
    }

    // Whether the page's name is a link (else one name of a file of many).
    static bool ThroughLink(const TReplacedFile &replaced)
    {
        return !replaced.LinkedPage.isEmpty() || !replaced.LinkTarget.isEmpty();
    }

    // What deleting the page's name deletes: a link, or one name of a file.
    static QString RemovedName(const TReplacedFile &replaced)
    {
        return ThroughLink(replaced) ? QStringLiteral("リンク") : QStringLiteral("この名前");
    }

    void Say(const TDirect &direct)
    {
        const unsigned bit = 1u << static_cast<unsigned>(direct.Why);
        if (!direct.Text.isEmpty() && !(Said & bit)) {
            Said |= bit;
            Log(direct.Text);
        }
    }

    // First (after null): not done where the server refuses the hidden name,
    // renames nothing or cannot give the mode, or where a new file would
    // belong to others. After a direct store was ruled out: done where the
    // new file keeps the page's readers, else a failure that says who would
    // lose it; where the server refuses the hidden name or renames nothing,
    // a failure with its refusal of the direct store, or not done where none
    // was tried. Its temporary file is gone again where the connection
    // allows.
    TThrough StoreThroughTemporary(QFile &file, const QString &localFile, const QString &remoteName,
                                   const QString &shown, const TReplacedFile &replaced,
                                   const TAfterDirect *after = nullptr)
    {
        const bool first = !after;
        const auto noWay = [this, after, &replaced](TDirect direct) {
            if (after && !after->Refusal.isEmpty())
                RefusedKeeping(*after, replaced);
            return TThrough{false, std::move(direct)};
        };
        const QString temporary = TFtpSession::TemporaryName(remoteName);
        // A second try when the temporary file vanished before its mode or
        // its rename: another run into the same folder cleared it as a
        // leftover.
        for (int attempt = 1;; ++attempt) {
            try {
                QString refusal;
                if (!SendFile(file, localFile, temporary, shown, &refusal)) {
                    DirectStores = NamesRefused = true;
                    return noWay(NameRefused(temporary, refusal, shown));
                }
                bool modeGiven = false;
                if (replaced.Mode && !ModeRefused) {
                    const TGiven given = GiveMode(temporary, *replaced.Mode);
                    if (given == TGiven::Vanished && attempt == 1) {
                        RemoveQuietly(temporary);
                        continue;
                    }
                    modeGiven = given == TGiven::Given;
                    if (!modeGiven) {
                        ModeRefused = true;
                        if (first) {
                            RemoveQuietly(temporary);
                            return {false, ModeNotGiven(shown)};
                        }
                    }
                }
                if (first) {
                    const TOwners owners = replaced.Group.isEmpty() ? TOwners() : LearnNewFileOwners(temporary);
                    const bool same = SameOwners(owners, replaced);
                    if (!same || OwnerUnseen(owners, replaced)) {
                        RemoveQuietly(temporary);
                        return {false, same ? OwnerNotKnown(shown) : OwnersDiffer(replaced, shown)};
                    }
                }
                if (after)
                    KeepReaders(temporary, replaced, modeGiven, *after, shown);
                const std::optional<unsigned> unseenMode =
                    replaced.Unseen || replaced.MayLeadToPage
                        ? std::optional(KeepUnknownReaders(temporary, replaced, shown))
                        : std::nullopt;
                // A link whose readers are not known: the server writes
                // where it leads, unless everyone may read a new file.
                if (first && !replaced.ReadersSeen && !unseenMode && !EveryoneReads(ListedModeOf(temporary))) {
                    RemoveQuietly(temporary);
                    return {false, LinkLeadsElsewhere(shown)};
                }
                const TRenamed renamed = RenameOver(temporary, remoteName);
                if (renamed == TRenamed::Done && unseenMode)
                    Log(UnknownReadersText(replaced, shown) +
                        QStringLiteral("新しいファイルはすべてのユーザーが読める属性（%1）のため、"
                                       "一時ファイルに送信してから置き換えました。")
                            .arg(OctalMode(*unseenMode)));
                if (renamed == TRenamed::Done)
                    return {true, {}};
                RemoveQuietly(temporary);
                if (renamed == TRenamed::TargetGone) {
                    DirectStores = true;
                    StoreWhereDeleted(file, localFile, remoteName, shown, replaced);
                    return {true, {}, true};
                }
                if (renamed == TRenamed::Vanished && attempt == 1)
                    continue;
                DirectStores = true;
                return noWay(NoRename(shown));
            } catch (...) {
                RemoveQuietly(temporary);
                throw;
            }
        }
    }

    // A failure carrying the server's reply, as a refused command's.
    static Poco::Net::FTPException Refused(const QString &reply)
    {
        return Poco::Net::FTPException("Cannot store file", reply.toStdString(), 0);
    }

    // The server refused to write the page directly and there is no other
    // way: it stays as it was. An existing page's failure says what would
    // let it through.
    [[noreturn]] void RefusedKeeping(const TAfterDirect &after, const TReplacedFile &replaced) const
    {
        const QString way = replaced.Mode ? WayThrough(replaced, after.Written) : QString();
        if (way.isEmpty())
            throw Refused(after.Refusal);
        throw EFtpReplaceError(after.Refusal + u'\n' + way);
    }

    // What would let a page that the store leaves as it is through, from
    // what the connection has seen: written, the file whose direct store the
    // server refused; SITE CHMOD and hidden names, where the server refused
    // them and allowing that alone would have served. Empty where nothing
    // was seen.
    QString WayThrough(const TReplacedFile &replaced, const QString &written) const
    {
        QStringList ways;
        if (!written.isEmpty())
            ways << QStringLiteral("%1 への書き込み").arg(written);
        const bool chmodRefused = ModeRefused || WritableRefused;
        if (chmodRefused && ChmodWouldServe(replaced, !written.isEmpty()))
            ways << QStringLiteral("ファイルの属性の変更（SITE CHMOD）");
        if (NamesRefused && NewFileWouldServe(replaced, chmodRefused ? std::nullopt : replaced.Mode))
            ways << QStringLiteral("ドットで始まる名前のファイルの作成");
        if (ways.isEmpty())
            return {};
        return QStringLiteral("置き換えるには、FTPサーバーでユーザー %1 に、%2を許可してください。")
            .arg(UserName(), ways.join(QStringLiteral("か、")));
    }

    // Whether SITE CHMOD would have let the page through: the user's own
    // read-only page that the server would not write gets its write bit; a
    // new file given the page's mode keeps every reader.
    bool ChmodWouldServe(const TReplacedFile &replaced, bool directRefused) const
    {
        if (!replaced.Mode)
            return false;
        if (directRefused && !(*replaced.Mode & 0200) && MayBeUsers(replaced))
            return true;
        return NewFileWouldServe(replaced, replaced.Mode);
    }

    // Whether a new file of that mode, owned as the folder's new files are,
    // would keep every reader of the page, as far as known.
    bool NewFileWouldServe(const TReplacedFile &replaced, std::optional<unsigned> mode) const
    {
        const TOwners owners = NewFileOwners();
        return !LostReaders(replaced, {mode, owners.Owner, owners.Group}).Any();
    }

    TDirect NoRename(const QString &shown)
    {
        return {TWhy::NoRename,
                QStringLiteral("FTPサーバーが一時ファイルの名前の変更を受け付けないため、%1 を一時ファイルを"
                               "使わずに直接送信しました。この接続では以降のファイルも直接送信します。")
                    .arg(shown)};
    }

    TDirect NameRefused(const QString &temporary, const QString &refusal, const QString &shown)
    {
        return {TWhy::NameRefused,
                QStringLiteral("FTPサーバーが一時ファイルの名前 %1 を受け付けない（%2）ため、%3 を一時ファイルを"
                               "使わずに直接送信しました。この接続では以降のファイルも直接送信します。")
                    .arg(temporary, refusal, shown)};
    }

    TDirect ModeNotGiven(const QString &shown)
    {
        return {TWhy::ModeRefused,
                QStringLiteral("FTPサーバーがファイルの属性の変更（SITE CHMOD）を受け付けないため、%1 を"
                               "属性が変わらないよう一時ファイルを使わずに直接送信しました。この接続では以降も、"
                               "既にあるファイルは直接送信します。")
                    .arg(shown)};
    }

    TDirect LinkLeadsElsewhere(const QString &shown)
    {
        return {
            TWhy::LinkElsewhere,
            QStringLiteral("%1 はフォルダーの一覧にないファイルへのシンボリックリンクで、だれが読めていたか分からず、"
                           "新しいファイルはすべてのユーザーが読める属性にならないため、一時ファイルを使わずに直接"
                           "送信しました（リンクの先にはFTPサーバーが書き込みます）。この接続では以降も、そのような"
                           "リンクは直接送信します。")
                .arg(shown)};
    }

    TDirect OwnerNotKnown(const QString &shown)
    {
        return {TWhy::OwnerUnknown,
                QStringLiteral("%1 は所有者だけが読めるファイルで、新しく作るファイルの所有者が一覧から分からないため、"
                               "所有者が変わらないよう一時ファイルを使わずに直接送信しました。この接続では以降も、"
                               "そのようなファイルは直接送信します。")
                    .arg(shown)};
    }

    TDirect GroupReads(const QString &shown)
    {
        return {
            TWhy::GroupReaders,
            QStringLiteral("%1 はグループのユーザーだけが読めるファイルのため、グループが変わらないよう一時ファイルを"
                           "使わずに直接送信しました。この接続では以降も、そのようなファイルは直接送信します。")
                .arg(shown)};
    }

    TDirect OwnersDiffer(const TReplacedFile &replaced, const QString &shown)
    {
        const TOwners owners = NewFileOwners();
        return {TWhy::OtherOwners,
                QStringLiteral("%1 の所有者とグループ（%2 %3）が新しく作るファイル（%4 %5）と異なるため、"
                               "読めるユーザーが変わらないよう一時ファイルを使わずに直接送信しました。"
                               "この接続では以降も、所有者やグループの異なるファイルは直接送信します。")
                    .arg(shown, replaced.Owner, replaced.Group, owners.Owner, owners.Group)};
    }

    // What a file replaced through the hidden name, after the server refused
    // to write it directly, could not keep.
    QString LostText(const TReplacedFile &replaced, const QString &shown, const QString &written,
                     const QString &refusal) const
    {
        QString text = QStringLiteral("FTPサーバーが %1 への直接の書き込みを受け付けない（%2）ため、%3 "
                                      "を一時ファイルに送信してから置き換えました。")
                           .arg(written, refusal, shown);
        if (!replaced.LinkTarget.isEmpty())
            text += QStringLiteral("シンボリックリンクだった %1 は、リンク先 %2 とは別のファイルになりました。")
                        .arg(shown, written);
        return text + LostModeText(replaced);
    }

    // What a new file that took a page's place could not keep of it; every
    // reader of the page reads it.
    QString LostModeText(const TReplacedFile &replaced) const
    {
        QString text;
        if (replaced.Mode && ModeRefused)
            text += QStringLiteral("属性（%1）は保てず、サーバーが新しいファイルに与える属性になりました。")
                        .arg(OctalMode(*replaced.Mode));
        if (const TOwners owners = NewFileOwners(); !SameOwners(owners, replaced))
            text += QStringLiteral("所有者とグループは %1 %2 から %3 %4 に変わりました。")
                        .arg(replaced.Owner, replaced.Group, owners.Owner, owners.Group);
        return text;
    }

    // Before a new file takes the page's place: everyone who reads the page
    // must be able to read it, as far as the listing tells; otherwise the
    // page stays as it is.
    void KeepReaders(const QString &made, const TReplacedFile &replaced, bool modeGiven, const TAfterDirect &after,
                     const QString &shown)
    {
        TListedFile what = WhatWasMade(made, replaced, modeGiven);
        // The server would not write a page that the listing shows as the
        // user's own and writable by its owner: the listing names another
        // user alike (proftpd names a virtual user's files, and another
        // user's of the same name, by that name), so it cannot tell whether
        // the page's owner reads the new file.
        if (!after.Refusal.isEmpty() && replaced.Mode && (*replaced.Mode & 0200) && !replaced.Owner.isEmpty() &&
            replaced.Owner == what.Owner)
            what.Owner.clear();
        const TLostReaders lost = LostReaders(replaced, what);
        if (lost.Any())
            throw EFtpReplaceError(
                after.Why + QStringLiteral("一時ファイルを使って置き換えると") + LostReadersText(lost) +
                QStringLiteral("ため、%1 は元のまま残しました。").arg(shown) + WayThrough(replaced, after.Written));
    }

    static QString LostReadersText(const TLostReaders &lost)
    {
        if (!lost.Losing.isEmpty())
            return QStringLiteral("%1が読めなくなる").arg(lost.Losing.join(QStringLiteral("と")));
        return QStringLiteral("%1が読めなくなるかどうかをFTPサーバーの一覧から確かめられない")
            .arg(lost.Untold.join(QStringLiteral("と")));
    }

    // The mode and owners a file the session made got: its mode is the
    // page's where SITE CHMOD gave it, else as its listing says; its owners
    // as the folder's new files get them, read from its listing where not
    // known yet.
    TListedFile WhatWasMade(const QString &name, const TReplacedFile &replaced, bool modeGiven)
    {
        TListedFile made;
        if (modeGiven)
            made.Mode = replaced.Mode;
        if (const auto known = FNewFileOwners.find(Folder()); made.Mode && known != FNewFileOwners.end()) {
            made.Owner = known->second.Owner;
            made.Group = known->second.Group;
            return made;
        }
        const std::optional<QString> listing = ListingOf(name);
        const TListedFile listed = listing ? ListedFile(*listing, name) : TListedFile();
        if (!made.Mode) {
            made.Mode = listed.Mode;
            // Before any SITE CHMOD: what the server gives every new file.
            if (listed.Mode)
                FDefaultModes[Folder()] = *listed.Mode;
        }
        made.Owner = listed.Owner;
        made.Group = listed.Group;
        if (!listed.Owner.isEmpty())
            FNewFileOwners[Folder()] = {listed.Owner, listed.Group};
        return made;
    }

    static QString OctalMode(unsigned mode) { return QString::number(mode, 8).rightJustified(3, u'0'); }

    std::map<QString, TOwners> FNewFileOwners; // by folder, once asked
    // The mode a file the session makes gets from the server, where its
    // listing showed it before any SITE CHMOD: by folder, once seen.
    std::map<QString, unsigned> FDefaultModes;

    TOwners NewFileOwners() const
    {
        const auto known = FNewFileOwners.find(Folder());
        return known == FNewFileOwners.end() ? TOwners() : known->second;
    }

    // Both sides known and different: the replaced file's group would lose
    // its readers. Anything unknown lets the store go as it would.
    static bool SameOwners(const TOwners &owners, const TReplacedFile &replaced)
    {
        if (owners.Owner.isEmpty() || replaced.Owner.isEmpty() || replaced.Group.isEmpty())
            return true;
        return owners.Owner == replaced.Owner && owners.Group == replaced.Group;
    }

    // Reads who the new file name belongs to, once per folder, when a
    // replaced file's owners are to be compared.
    TOwners LearnNewFileOwners(const QString &name)
    {
        if (const auto known = FNewFileOwners.find(Folder()); known != FNewFileOwners.end())
            return known->second;
        const std::optional<QString> listing = ListingOf(name);
        // Not listed (another run may have cleared it): not known.
        if (!listing)
            return {};
        const TListedFile listed = ListedFile(*listing, name);
        return FNewFileOwners[Folder()] = {listed.Owner, listed.Group};
    }

    // The listing of name alone (see ListingOfName).
    std::optional<QString> ListingOf(const QString &name)
    {
        const std::optional<std::string> listing = ListingOfName(FCommands, name);
        return listing ? std::optional<QString>(QString::fromStdString(*listing)) : std::nullopt;
    }

    enum class TGiven
    {
        Given,
        Refused,
        Vanished, // the file is gone: another run cleared it as a leftover
    };

    // Gives the file those permission bits. A 550 is a refusal only while
    // the file is still there.
    TGiven GiveMode(const QString &name, unsigned mode)
    {
        QString reply;
        const int status = Chmod(name, mode, reply);
        if (status / 100 == 2) {
            ModeGiven = true;
            return TGiven::Given;
        }
        return status == 550 && !StillThere(name) ? TGiven::Vanished : TGiven::Refused;
    }

    // Whether the current folder has the file: its time (MDTM) tells, else
    // whether the listing of its name shows it.
    bool StillThere(const QString &name)
    {
        QString reply;
        const int status = Command("MDTM", name, reply);
        if (status / 100 == 2)
            return true;
        if (status == 550)
            return false;
        const std::optional<QString> listing = ListingOf(name);
        return listing && !ListedLine(*listing, name).isEmpty();
    }

    enum class TRenamed
    {
        Done,
        FromRefused, // the server renames nothing, or not this file
        Vanished,    // it has no such file (any more)
        ToRefused,   // it would not take the new name
        TargetGone,  // it deleted the new name's file for the rename, then would not rename
    };

    TRenamed RenameOver(const QString &from, const QString &to)
    {
        const TRenamed renamed = Rename(from, to);
        if (renamed != TRenamed::ToRefused)
            return renamed;
        // Some servers refuse to rename over an existing file.
        if (!Remove(to))
            return TRenamed::FromRefused;
        return Rename(from, to) == TRenamed::Done ? TRenamed::Done : TRenamed::TargetGone;
    }

    // Raises on a reply that says "not now" rather than "no".
    TRenamed Rename(const QString &from, const QString &to)
    {
        QString reply;
        const int status = Command("RNFR", from, reply);
        if (status == 550)
            return TRenamed::Vanished;
        if (status / 100 == 5)
            return TRenamed::FromRefused;
        if (status / 100 != 3)
            throw Poco::Net::FTPException("Cannot rename", reply.toStdString(), status);
        const int renamed = Command("RNTO", to, reply);
        if (renamed / 100 == 5)
            return TRenamed::ToRefused;
        if (renamed / 100 != 2)
            throw Poco::Net::FTPException("Cannot rename", reply.toStdString(), renamed);
        return TRenamed::Done;
    }

    int Chmod(const QString &name, unsigned mode, QString &reply)
    {
        return Command("SITE", QStringLiteral("CHMOD %1 %2").arg(OctalMode(mode), name), reply);
    }

    void ChmodQuietly(const QString &name, unsigned mode)
    {
        try {
            QString reply;
            Chmod(name, mode, reply);
        } catch (...) {
            // The connection is gone.
        }
    }

    void RemoveQuietly(const QString &name)
    {
        try {
            Remove(name);
        } catch (...) {
            // The connection is gone: the hidden file stays.
        }
    }

    // The session's commands, as the steps above name them.
    bool SendFile(QFile &file, const QString &localFile, const QString &name, const QString &shown,
                  QString *refusal = nullptr)
    {
        return FCommands.SendFile(file, localFile, name, shown, refusal);
    }
    int Command(const char *command, const QString &arg, QString &reply)
    {
        return FCommands.Command(command, arg, reply);
    }
    bool Remove(const QString &name) { return FCommands.Remove(name); }
    void Log(const QString &line) { FCommands.AddLog(line); }
    QString Folder() const { return FCommands.Folder(); }
    QString RemotePath(const QString &name) const { return FCommands.RemotePath(name); }
    QString UserName() const { return FCommands.UserName(); }

    IFtpCommands &FCommands;
};

TPageReplacement::TPageReplacement(IFtpCommands &commands) : FImpl(std::make_unique<TImpl>(commands)) {}

TPageReplacement::~TPageReplacement() = default;

void TPageReplacement::Store(QFile &file, const QString &localFile, const QString &remoteName, const QString &shown,
                             const TReplacedFile &replaced)
{
    FImpl->Store(file, localFile, remoteName, shown, replaced);
}

void TPageReplacement::ForgetServersWays()
{
    FImpl->ForgetServersWays();
}

} // namespace Ftp
