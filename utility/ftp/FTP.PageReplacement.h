#pragma once

#include <QString>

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
    // Where the name is a symbolic link to a file of the same folder: that
    // file's name (Mode, Owner and Group are then that file's). A store that
    // goes directly writes to it by this name, as servers differ on storing
    // through a link; the ordinary store replaces the link with the file.
    QString LinkTarget;
};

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

protected:
    ~IFtpCommands() = default;
};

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
// others than the replaced one, and where only the replaced file's group may
// read it, the file goes directly under its name, as the log says once.
// Where the server refuses that direct store of a replaced file but takes
// the hidden name and the rename, the file goes through them after all, and
// the log says what the replaced file could not pass on.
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
