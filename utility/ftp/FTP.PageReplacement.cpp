#include "utility/ftp/FTP.PageReplacement.h"

#include "utility/ftp/FTP.Session.h"

#include <Poco/Net/NetException.h>

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <map>

namespace Ftp {

class TPageReplacement::TImpl final
{
public:
    explicit TImpl(IFtpCommands &commands) : FCommands(commands) {}

    void Store(QFile &file, const QString &localFile, const QString &remoteName, const QString &shown,
               const TReplacedFile &replaced)
    {
        // Once refused, the mode is not asked for again on this connection;
        // the owners of a new file are asked once per folder.
        TDirect direct = DirectAtOnce(replaced, shown);
        if (direct.Why == TWhy::None) {
            const TThrough through = StoreThroughTemporary(file, localFile, remoteName, shown, replaced);
            if (through.Done)
                return;
            direct = through.Direct;
        }
        StoreDirectly(file, localFile, remoteName, shown, replaced, direct);
    }

    // A new connection: what the session learnt of the server no longer holds.
    void ForgetServersWays()
    {
        DirectStores = ModeRefused = false;
        Said = 0;
        FNewFileOwners.clear();
    }

private:
    bool DirectStores = false; // the server renames nothing or refuses the hidden name: store directly
    bool ModeRefused = false;  // the server gives no file a mode: replace existing files directly
    unsigned Said = 0;         // the reasons for direct stores the log has given, a bit each

    // Why a file goes directly under its name instead of through the hidden
    // name and the rename.
    enum class TWhy
    {
        None,
        NoRename,     // the server renames nothing
        NameRefused,  // it refuses the hidden name
        ModeRefused,  // it gives no file a mode
        OtherOwners,  // a new file would belong to others than the replaced one
        GroupReaders, // the replaced file is for its group's eyes only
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
        return {};
    }

    static bool GroupReadsOnly(unsigned mode) { return (mode & 040) && !(mode & 004); }

    // A link goes by its target's name, which every server writes alike.
    // Where the server refuses to write a replaced file (another owner's, a
    // read-only one), the file goes through the hidden name after all.
    void StoreDirectly(QFile &file, const QString &localFile, const QString &remoteName, const QString &shown,
                       const TReplacedFile &replaced, const TDirect &direct)
    {
        const QString name = replaced.LinkTarget.isEmpty() ? remoteName : replaced.LinkTarget;
        QString refusal;
        if (SendFile(file, localFile, name, shown, MayFallBack(direct.Why) ? &refusal : nullptr)) {
            Say(direct);
            if (name != remoteName)
                Log(QStringLiteral("%1 はシンボリックリンクのため、リンク先 %2 に直接送信しました。")
                        .arg(shown, RemotePath(name)));
            return;
        }
        if (!StoreThroughTemporary(file, localFile, remoteName, shown, replaced, &refusal).Done)
            throw Refused(refusal);
        Log(LostText(replaced, shown, RemotePath(name), refusal));
    }

    void Say(const TDirect &direct)
    {
        const unsigned bit = 1u << static_cast<unsigned>(direct.Why);
        if (!direct.Text.isEmpty() && !(Said & bit)) {
            Said |= bit;
            Log(direct.Text);
        }
    }

    // First (directRefusal null): not done where the server refuses the
    // hidden name, renames nothing or cannot give the mode, or where a new
    // file would belong to others. After the server refused a direct store
    // (directRefusal its reply): done, with what the server lets the file
    // keep, or a failure with that reply. Its temporary file is gone again
    // where the connection allows.
    TThrough StoreThroughTemporary(QFile &file, const QString &localFile, const QString &remoteName,
                                   const QString &shown, const TReplacedFile &replaced,
                                   const QString *directRefusal = nullptr)
    {
        const bool first = !directRefusal;
        const QString temporary = TFtpSession::TemporaryName(remoteName);
        // A second try when the temporary file vanished before its mode or
        // its rename: another run into the same folder cleared it as a
        // leftover.
        for (int attempt = 1;; ++attempt) {
            try {
                QString refusal;
                if (!SendFile(file, localFile, temporary, shown, &refusal)) {
                    DirectStores = true;
                    if (!first)
                        throw Refused(*directRefusal);
                    return {false, NameRefused(temporary, refusal, shown)};
                }
                if (replaced.Mode && !ModeRefused) {
                    const TGiven given = GiveMode(temporary, *replaced.Mode);
                    if (given == TGiven::Vanished && attempt == 1) {
                        RemoveQuietly(temporary);
                        continue;
                    }
                    if (given != TGiven::Given) {
                        ModeRefused = true;
                        if (first) {
                            RemoveQuietly(temporary);
                            return {false, ModeNotGiven(shown)};
                        }
                    }
                }
                if (first && !replaced.Group.isEmpty() && !SameOwners(LearnNewFileOwners(temporary), replaced)) {
                    RemoveQuietly(temporary);
                    return {false, OwnersDiffer(replaced, shown)};
                }
                const TRenamed renamed = RenameOver(temporary, remoteName);
                if (renamed == TRenamed::Done)
                    return {true, {}};
                RemoveQuietly(temporary);
                if (renamed == TRenamed::Vanished && attempt == 1)
                    continue;
                DirectStores = true;
                if (!first)
                    throw Refused(*directRefusal);
                return {false, NoRename(shown)};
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
        if (replaced.Mode && ModeRefused)
            text += QStringLiteral("属性（%1）は保てず、サーバーが新しいファイルに与える属性になりました。")
                        .arg(OctalMode(*replaced.Mode));
        if (const TOwners owners = NewFileOwners(); !SameOwners(owners, replaced)) {
            text += QStringLiteral("所有者とグループは %1 %2 から %3 %4 に変わりました。")
                        .arg(replaced.Owner, replaced.Group, owners.Owner, owners.Group);
        } else if (replaced.Mode && GroupReadsOnly(*replaced.Mode)) {
            text += QStringLiteral("グループのユーザーだけが読めるファイルのため、グループが変わって読めなくなった"
                                   "おそれがあります。");
        }
        return text;
    }

    static QString OctalMode(unsigned mode) { return QString::number(mode, 8).rightJustified(3, u'0'); }

    // Who a file the session makes in a folder belongs to, as its listing
    // says; empty when not known.
    struct TOwners
    {
        QString Owner;
        QString Group;
    };
    std::map<QString, TOwners> FNewFileOwners; // by folder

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
        return FNewFileOwners[Folder()] = ListedOwners(*listing);
    }

    // The listing of name alone; hidden names are asked for with "-a" where
    // the server takes it. None when the server refuses both.
    std::optional<QString> ListingOf(const QString &name)
    {
        try {
            return QString::fromUtf8(ReadListing(true, "-a " + name.toStdString()));
        } catch (const Poco::Net::FTPException &) {
            try {
                return QString::fromUtf8(ReadListing(true, name.toStdString()));
            } catch (const Poco::Net::FTPException &) {
                return std::nullopt;
            }
        }
    }

    // The owner and group of the file in a Unix listing ("-rw-r--r-- 1 web
    // www 9 Dec 13 05:55 a.html"); empty for other listings, and for lines
    // without the group column.
    static TOwners ListedOwners(const QString &listing)
    {
        static const QRegularExpression mode(QStringLiteral("^-[-rwxsStTlL]{9}"));
        static const QRegularExpression digits(QStringLiteral("^\\d+$"));
        for (const QString &line : listing.split(u'\n')) {
            const QStringList fields = line.simplified().split(u' ');
            if (fields.size() >= 9 && mode.match(fields[0]).hasMatch())
                return digits.match(fields[4]).hasMatch() ? TOwners{fields[2], fields[3]} : TOwners();
        }
        return {};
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
        const int status = Command("SITE", QStringLiteral("CHMOD %1 %2").arg(OctalMode(mode), name), reply);
        if (status / 100 == 2)
            return TGiven::Given;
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
        if (!listing)
            return false;
        for (QString line : listing->split(u'\n')) {
            if (line.endsWith(u'\r'))
                line.chop(1);
            if (line == name || line.endsWith(u' ' + name))
                return true;
        }
        return false;
    }

    enum class TRenamed
    {
        Done,
        FromRefused, // the server renames nothing, or not this file
        Vanished,    // it has no such file (any more)
        ToRefused,   // it would not take the new name
    };

    TRenamed RenameOver(const QString &from, const QString &to)
    {
        const TRenamed renamed = Rename(from, to);
        if (renamed != TRenamed::ToRefused)
            return renamed;
        // Some servers refuse to rename over an existing file.
        if (!Remove(to))
            return TRenamed::FromRefused;
        return Rename(from, to) == TRenamed::Done ? TRenamed::Done : TRenamed::FromRefused;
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
    std::string ReadListing(bool detailed, const std::string &what) { return FCommands.ReadListing(detailed, what); }
    bool Remove(const QString &name) { return FCommands.Remove(name); }
    void Log(const QString &line) { FCommands.AddLog(line); }
    QString Folder() const { return FCommands.Folder(); }
    QString RemotePath(const QString &name) const { return FCommands.RemotePath(name); }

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
