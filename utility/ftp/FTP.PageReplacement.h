#pragma once

#include "platform/Exceptions.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <optional>
#include <string>

class QFile;

namespace Ftp {

// What the folder's listing says of the file that a store replaces.
struct TReplacedFile
{
    // Its permission bits (0644 for "-rw-r--r--"): the new file gets them
    // before it takes the old one's place, as a server gives a new file its
    // own default. None: not known, or no file to replace.
    std::optional<unsigned> Mode;
    // Its owner and group as the listing names them; empty when it does not.
    // Where a new file in its folder gets others, the file goes directly, so
    // that the group's readers keep reading it.
    QString Owner;
    QString Group;
    // Where the name is a symbolic link (or a chain of them) to a file of
    // the same folder: that file's name (Mode, Owner, Group and Links are
    // then that file's). A store that goes directly writes to it by this
    // name, as servers differ on storing through a link; the ordinary store
    // replaces the link with the file.
    QString LinkTarget;
    // Where the name is a symbolic link to another page of the same upload:
    // that page's name (Mode, Owner and Group are then its file's, where
    // listed). Nothing is ever written through such a link, which would put
    // this page's content into the other one: the link gives way to the page.
    QString LinkedPage;
    // The names the file has, as the listing counts them. A file of more
    // than one name (hard links: another page, or a copy kept under another
    // name) is never written in place, which would change every name of it:
    // the page gets a new file of its own.
    int Links = 1;
    // The name of the file of the folder whose mode and owners these are, as
    // its listing shows them: the page's own, or the end of its chain of
    // links. Giving it that mode again changes nothing, and so tells whether
    // the server gives modes at all. Empty where no mode is known.
    QString FileName;
    // Whether the readers of the page are those of that file, or nobody's
    // (a link to a name that is gone): not where the page is a link that
    // leads out of what the listing shows, or where a path, read as text, led
    // to another page of the upload, as it may lead elsewhere on the server.
    // Then only a new file everyone may read keeps them, and a store that
    // goes directly writes the page's own name, where the server follows the
    // link.
    bool ReadersSeen = true;
    // The server says the page is there, but no listing shows it, so its
    // mode, its owners and whether it is a link or has other names are not
    // known: it is never written where its name leads, only replaced through
    // the hidden name by a new file everyone may read.
    bool Unseen = false;
    // A link that leads out of what the listing shows, whose target is
    // named like another page of the upload: it may lead to that page, so
    // it is never written where it leads either.
    bool MayLeadToPage = false;

    // Whether the page must not be written where its name leads.
    bool Shared() const { return !LinkedPage.isEmpty() || Links > 1; }
};

// The permission bits of the nine letters after a Unix mode text's kind
// ("rw-r--r--" gives 0644). In the execute places "s" and "t" add the set-id
// or sticky bit to x, and "S", "T", "l" and "L" stand for that bit alone.
// None for any other letter.
std::optional<unsigned> ModeOfLetters(QStringView letters);

// A file as a listing shows it, for telling who may read it.
struct TListedFile
{
    std::optional<unsigned> Mode; // none: not known
    QString Owner;                // both empty where the listing names neither
    QString Group;
};

// Who of those that read a page would no longer read a new file in its place,
// counting only what the connection has seen of the new file. A new file
// everyone may read keeps every reader, whoever they were; otherwise the
// page's readers must be known. Readers: others, where the page's mode lets
// them; its group, where the mode lets the group read; its owner, where the
// owner reads and is not the listed owner of the new file. The new file
// keeps each where it has the same group (owner) with its read bit. The
// login name tells nothing here: a server may write as another user than
// the login name says (virtual users). A listing may show every file as
// the user's own (vsftpd's hide_ids, proftpd's DirFakeUser), so a group
// that only looks the same cannot be told from one that is.
struct TLostReaders
{
    QStringList Losing; // would no longer read it
    QStringList Untold; // what was seen cannot tell whether they would
    bool Any() const { return !Losing.isEmpty() || !Untold.isEmpty(); }
};
TLostReaders LostReaders(const TReplacedFile &page, const TListedFile &made);

// The mode, owner and group of a plain file name as the Unix line of that
// name in a listing shows them ("-rw-r--r-- 1 web www 9 Dec 13 05:55
// a.html"); nothing for other listings, and no owners for lines without the
// group column. Only the line of that very name counts.
TListedFile ListedFile(const QString &listing, const QString &name);

// A page the replacement leaves as it is, or cannot replace as it must; the
// message says why. The session puts the sentence of its step before it.
VELLIQUA_EXCEPTION(EFtpReplaceError, EFtpException)

// The commands of the session's connection that a replacement is made of,
// all in the current folder and within the step that stores the page.
// Failures of the connection and unexpected replies raise.
class IFtpCommands
{
public:
    // Stores the local file under name. refusal: where given, a permanent
    // refusal of the name before any data moved returns false with the
    // server's reply in it, instead of raising.
    virtual bool SendFile(QFile &file, const QString &localFile, const QString &name, const QString &shown,
                          QString *refusal) = 0;
    // One command and its reply; the reply's status.
    virtual int Command(const char *command, const QString &arg, QString &reply) = 0;
    // The LIST (detailed) or NLST reply; what: its argument (options, a name).
    virtual std::string ReadListing(bool detailed, const std::string &what) = 0;
    // DELE; false when the server refuses.
    virtual bool Remove(const QString &name) = 0;
    virtual void AddLog(const QString &line) = 0;
    // The current folder as far as known; empty when not.
    virtual QString Folder() const = 0;
    // name in the current folder, as the log and failures show it.
    virtual QString RemotePath(const QString &name) const = 0;
    // The name the session logged in with.
    virtual QString UserName() const = 0;

protected:
    ~IFtpCommands() = default;
};

// The listing of name alone in the current folder: "LIST -a name", so that
// hidden names are listed too, else "LIST name" where the server refuses
// that. None when it refuses both.
std::optional<std::string> ListingOfName(IFtpCommands &commands, const QString &name);

// How a page replaces the file of its name on the server, and what the
// connection has shown of the server's ways meanwhile.
//
// The data goes to a hidden temporary name first, which is given the
// replaced file's mode and renamed over the page once the server has taken
// the whole file, so the folder never holds a cut page; a store that fails or
// is interrupted removes the temporary file while the connection allows it.
// A server that refuses to rename over an existing file has it removed
// first. Where no rename works at all, where the server refuses the hidden
// name, where it cannot give the mode, where a new file would belong to
// others than the replaced one (or only its owner reads it and a new file's
// owner is not known), and where only the replaced file's group may read
// it, the file goes directly under its name, as the log says once.
// Where the server refuses that direct store of a replaced file: a
// read-only file of the user's own gets its owner's write bit for the store
// and its mode back after it; any other goes through the hidden name and the
// rename after all, where everyone who read it can read the new file (see
// LostReaders), and the log says what it could not pass on. Where some would
// lose it, or what the connection has seen cannot tell, the file stays as
// it is and the store fails, saying who. A page's name is deleted only on
// the same terms, judged before the delete. A page no listing shows, and a
// link that may lead to another page of the upload, are never written where
// their names lead; a link that leads where the listing does not show is
// replaced only by a new file everyone may read.
class TPageReplacement final
{
public:
    explicit TPageReplacement(IFtpCommands &commands);
    ~TPageReplacement();
    TPageReplacement(const TPageReplacement &) = delete;
    TPageReplacement &operator=(const TPageReplacement &) = delete;

    // Stores the local file (open for reading) under remoteName; shown: the
    // page as the log and failures name it.
    void Store(QFile &file, const QString &localFile, const QString &remoteName, const QString &shown,
               const TReplacedFile &replaced);
    // A new connection: what was learnt of the server no longer holds.
    void ForgetServersWays();

private:
    class TImpl;
    std::unique_ptr<TImpl> FImpl;
};

} // namespace Ftp
