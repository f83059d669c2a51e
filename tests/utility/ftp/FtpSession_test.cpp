// The FTP window's session against a real server (pyftpdlib) and against
// a scripted one that misbehaves on cue: its probes, its temporary names,
// its time limit, its interrupt and the first sentence of its failures.
#include "utility/ftp/FTP.Session.h"
#include "utility/ftp/FTP.h"

#include "support/FtpServer.h"
#include "support/ScriptedFtpServer.h"
#include "support/TestSupport.h"
#include "ui/TWatchdog.h"

#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/StreamSocket.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <tuple>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TestSupport::FileBytesOrMissing;
using TestSupport::WriteFileBytes;

using Ftp::TFtpSession;
using TestSupport::TScriptedFtpCues;
using TestSupport::TScriptedFtpServer;

const QString User = QStringLiteral("tester");
const QString Password = QStringLiteral("s3cret-pw");

// Every entry of a folder, hidden ones included, by name.
QStringList Entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

Ftp::TFtpConfig ConfigFor(int port, bool passive, const QString &password = Password, const QString &login = User)
{
    return Ftp::TFtpConfig(true, QStringLiteral("127.0.0.1"), login, password, QStringLiteral("/"), port, false,
                           passive);
}

// The permission bits of a file, through a link.
unsigned ModeOf(const QString &path)
{
    struct stat st
    {
    };
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 07777;
}

QString Temporary(const char *name)
{
    return TFtpSession::TemporaryName(QLatin1String(name));
}

// How storing local as name in /www ended: empty when stored, else the
// failure's message after its first line, which names the page.
QString StoreFailure(TFtpSession &session, const QString &local, const QString &name, const Ftp::TReplacedFile &listed)
{
    try {
        session.StoreFile(local, name, listed);
        return {};
    } catch (const Ftp::EFtpReplyError &e) {
        const QString first = QStringLiteral("ファイル /www/%1 を送信できませんでした。\n").arg(name);
        EXPECT_TRUE(e.Message().startsWith(first)) << e.Message().toStdString();
        return e.Message().mid(first.size());
    }
}

// What the log says of the names that begin with path holds logged; none
// of it is said where logged is empty.
void ExpectLogged(const QStringList &log, const QString &path, const QString &logged)
{
    const QString said = log.filter(path).join(u'\n');
    if (logged.isEmpty()) {
        EXPECT_TRUE(said.isEmpty()) << said.toStdString();
    } else {
        EXPECT_TRUE(said.contains(logged)) << said.toStdString();
    }
}

// A served folder with /www, an old page in it and a local file to send.
class FtpSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Root.isValid() && Local.isValid());
        ASSERT_TRUE(QDir(Root.path()).mkpath(QStringLiteral("www/sub")));
        WriteFileBytes(Root.filePath(QStringLiteral("www/a.html")), "old a");
    }

    QString LocalFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = Local.filePath(name);
        WriteFileBytes(path, bytes);
        return path;
    }

    QString Www() const { return Root.filePath(QStringLiteral("www")); }

    QTemporaryDir Root;
    QTemporaryDir Local;
    QStringList Logged;
    TFtpSession::TLog Log = [this](const QString &line) { Logged << line; };
};

// ---- against pyftpdlib ----

class FtpSessionRealServer : public FtpSessionTest
{
protected:
    void SetUp() override
    {
        FtpSessionTest::SetUp();
        ASSERT_TRUE(Server.Start()) << Server.Error().toStdString();
    }

    TestSupport::TFtpServer Server{Root.path(), User, Password};
};

TEST_F(FtpSessionRealServer, NameListGivesTheBareNamesOfTheFolder)
{
    WriteFileBytes(Root.filePath(QStringLiteral("www/b c.html")), "b");
    TFtpSession session(Log);
    session.Connect(ConfigFor(Server.Port(), true));
    session.ChangeDir(QStringLiteral("/www"));
    QStringList names = session.NameList();
    names.sort();
    EXPECT_EQ(names, QStringList({"a.html", "b c.html", "sub"}));
}

TEST_F(FtpSessionRealServer, IsThereAsksByTheNameWithItsTimeOrSize)
{
    TFtpSession session(Log);
    session.Connect(ConfigFor(Server.Port(), true));
    session.ChangeDir(QStringLiteral("/www"));
    const QString listed = QStringLiteral("a.html");
    EXPECT_EQ(session.IsThere(QStringLiteral("a.html"), listed), true);
    EXPECT_EQ(session.IsThere(QStringLiteral("missing.html"), listed), false);
    EXPECT_EQ(session.IsThere(QStringLiteral("sub"), listed), false);
    // A name that would make MDTM set a time (vsftpd) is asked its size.
    const QString timed = QStringLiteral("20240101000000 a.html");
    WriteFileBytes(Root.filePath(QStringLiteral("www/") + timed), "t");
    EXPECT_EQ(session.IsThere(timed, listed), true);
    // The listed file is asked once, at the first 550.
    EXPECT_EQ(Server.Commands().filter(QRegularExpression(QStringLiteral("^(MDTM|SIZE)"))),
              QStringList({"MDTM a.html", "MDTM missing.html", "MDTM a.html", "MDTM sub", "SIZE " + timed}));
    EXPECT_THROW(session.IsThere(QStringLiteral("a\r\nDELE a.html"), listed), EArgumentException);
}

// A 550 says "not there" only from a command that answered for a file the
// listing shows: a server that limits MDTM (proftpd) answers 550 for every
// file, and SIZE then asks. A server without MDTM is asked SIZE, in binary
// mode (pyftpdlib refuses it in text mode), and the session goes back to
// text mode for its pages; one that answers neither way says nothing.
TEST_F(FtpSessionTest, IsThereTrustsA550OnlyFromACommandThatAnswersForAListedFile)
{
    struct Case
    {
        const char *name;
        QStringList refusals; // once in the folder
        QString listed;       // the file the listing shows
        std::optional<bool> page, missing;
        QStringList commands;
    };
    const Case cases[] = {
        {"no MDTM",
         {"MDTM=502 Not here."},
         "b.html",
         true,
         false,
         {"MDTM a.html", "TYPE I", "SIZE a.html", "TYPE A", "TYPE I", "SIZE missing.html", "SIZE b.html", "TYPE A"}},
        {"MDTM limited",
         {"MDTM=550 Operation not permitted"},
         "b.html",
         true,
         false,
         {"MDTM a.html", "MDTM b.html", "TYPE I", "SIZE a.html", "TYPE A", "TYPE I", "SIZE missing.html", "SIZE b.html",
          "TYPE A"}},
        {"MDTM and SIZE limited",
         {"MDTM=550 Operation not permitted", "SIZE=550 Operation not permitted"},
         "b.html",
         std::nullopt,
         std::nullopt,
         {"MDTM a.html", "MDTM b.html", "TYPE I", "SIZE a.html", "SIZE b.html", "TYPE A", "TYPE I", "SIZE missing.html",
          "TYPE A"}},
        {"no listed file to ask",
         {"MDTM=502 Not here."},
         "",
         true,
         std::nullopt,
         {"MDTM a.html", "TYPE I", "SIZE a.html", "TYPE A", "TYPE I", "SIZE missing.html", "TYPE A"}},
        {"neither",
         {"MDTM=502 Not here.", "SIZE=502 Not here."},
         "b.html",
         std::nullopt,
         std::nullopt,
         {"MDTM a.html", "TYPE I", "SIZE a.html", "TYPE A", "TYPE I", "SIZE missing.html", "TYPE A"}},
        // In text mode a 550 to SIZE may mean only "not in this mode".
        {"no binary mode",
         {"MDTM=502 Not here.", "TYPE I=504 Not here."},
         "b.html",
         std::nullopt,
         std::nullopt,
         {"MDTM a.html", "TYPE I", "TYPE I"}},
    };
    WriteFileBytes(Root.filePath(QStringLiteral("www/b.html")), "b");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TScriptedFtpCues cues;
        cues.RefusalsAfterCwd = c.refusals;
        TScriptedFtpServer server(Root.path(), User, Password, cues);
        ASSERT_TRUE(server.Start()) << server.Error().toStdString();
        TFtpSession session(Log);
        session.Connect(ConfigFor(server.Port(), true));
        session.ChangeDir(QStringLiteral("/www"));
        EXPECT_EQ(session.IsThere(QStringLiteral("a.html"), c.listed), c.page);
        EXPECT_EQ(session.IsThere(QStringLiteral("missing.html"), c.listed), c.missing);
        // After the login's own.
        EXPECT_EQ(server.Commands().filter(QRegularExpression(QStringLiteral("^(MDTM|SIZE|TYPE)"))).mid(2), c.commands);
    }
}

TEST_F(FtpSessionRealServer, AStoreGoesToAHiddenNameThatIsRenamedOverThePage)
{
    TFtpSession session(Log);
    session.Connect(ConfigFor(Server.Port(), true));
    session.ChangeDir(QStringLiteral("/www"));
    session.StoreFile(LocalFile(QStringLiteral("a.html"), "new a"), QStringLiteral("a.html"));
    EXPECT_EQ(FileBytesOrMissing(Root.filePath(QStringLiteral("www/a.html"))), "new a");
    EXPECT_EQ(Entries(Www()), QStringList({"a.html", "sub"}));
    const QString temporary = Temporary("a.html");
    EXPECT_TRUE(temporary.startsWith(u'.'));
    EXPECT_FALSE(temporary.endsWith(QLatin1String(".html")));
    EXPECT_TRUE(temporary.contains(QString::number(QCoreApplication::applicationPid())));
    EXPECT_EQ(Server.Commands().filter(QRegularExpression(QStringLiteral("^(STOR|RNFR|RNTO|DELE)"))),
              QStringList({"STOR " + temporary, "RNFR " + temporary, "RNTO a.html"}));
}

// A local page that cannot be read is named with the system's reason in
// Japanese, and nothing reaches the server.
TEST_F(FtpSessionRealServer, ALocalFileThatCannotBeReadIsNamedAndNothingIsSent)
{
    struct Case
    {
        QString path;
        QString reason;
    };
    const Case cases[] = {
        {Local.filePath(QStringLiteral("missing.html")), QStringLiteral("ファイルまたはフォルダーが見つかりません")},
        {Local.path(), QStringLiteral("同じ名前のフォルダーがあります")},
    };
    TFtpSession session(Log);
    session.Connect(ConfigFor(Server.Port(), true));
    session.ChangeDir(QStringLiteral("/www"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        try {
            session.StoreFile(c.path, QStringLiteral("a.html"));
            ADD_FAILURE() << "stored";
        } catch (const EFOpenError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("ファイル %1 を読み込めません: %2").arg(c.path, c.reason));
        }
    }
    EXPECT_TRUE(Server.Commands().filter(QRegularExpression(QStringLiteral("^(STOR|RNFR|RNTO|DELE)"))).isEmpty());
    EXPECT_EQ(FileBytesOrMissing(Root.filePath(QStringLiteral("www/a.html"))), "old a");
}

// ---- servers that rename badly ----

TEST_F(FtpSessionTest, ServersThatRefuseToRenameStillGetWholePages)
{
    struct Case
    {
        QString rename;   // the server's cue
        bool existing;    // a.html is on the server before
        QStringList sent; // the commands that store a.html
        bool direct;      // b.html goes directly, as the log says once
    };
    const QString tmpA = Temporary("a.html");
    const Case cases[] = {
        {"normal", true, {"STOR " + tmpA, "RNFR " + tmpA, "RNTO a.html"}, false},
        {"no-overwrite",
         true,
         {"STOR " + tmpA, "RNFR " + tmpA, "RNTO a.html", "DELE a.html", "RNFR " + tmpA, "RNTO a.html"},
         false},
        {"no-overwrite", false, {"STOR " + tmpA, "RNFR " + tmpA, "RNTO a.html"}, false},
        {"none", true, {"STOR " + tmpA, "RNFR " + tmpA, "DELE " + tmpA, "STOR a.html"}, true},
        // Another upload into the folder cleared the temporary file as a
        // leftover: it is sent again.
        {"vanish-once",
         true,
         {"STOR " + tmpA, "RNFR " + tmpA, "DELE " + tmpA, "STOR " + tmpA, "RNFR " + tmpA, "RNTO a.html"},
         false},
        // Sent again once only: a temporary file that never stays is taken
        // for a server that renames nothing.
        {"vanish-always",
         true,
         {"STOR " + tmpA, "RNFR " + tmpA, "DELE " + tmpA, "STOR " + tmpA, "RNFR " + tmpA, "DELE " + tmpA,
          "STOR a.html"},
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.rename + (c.existing ? " existing" : " new")).toStdString());
        QFile::remove(Root.filePath(QStringLiteral("www/b.html")));
        if (c.existing)
            WriteFileBytes(Root.filePath(QStringLiteral("www/a.html")), "old a");
        else
            QFile::remove(Root.filePath(QStringLiteral("www/a.html")));
        Logged.clear();
        TScriptedFtpCues cues;
        cues.Rename = c.rename;
        TScriptedFtpServer server(Root.path(), User, Password, cues);
        ASSERT_TRUE(server.Start()) << server.Error().toStdString();
        TFtpSession session(Log);
        session.Connect(ConfigFor(server.Port(), true));
        session.ChangeDir(QStringLiteral("/www"));
        session.StoreFile(LocalFile(QStringLiteral("a.html"), "new a"), QStringLiteral("a.html"));
        const QStringList storingA =
            server.Commands().filter(QRegularExpression(QStringLiteral("^(STOR|RNFR|RNTO|DELE)")));
        session.StoreFile(LocalFile(QStringLiteral("b.html"), "new b"), QStringLiteral("b.html"));

        EXPECT_EQ(storingA, c.sent);
        EXPECT_EQ(FileBytesOrMissing(Root.filePath(QStringLiteral("www/a.html"))), "new a");
        EXPECT_EQ(FileBytesOrMissing(Root.filePath(QStringLiteral("www/b.html"))), "new b");
        EXPECT_EQ(Entries(Www()), QStringList({"a.html", "b.html", "sub"}));
        const QStringList storingB = server.Commands().mid(server.Commands().indexOf(storingA.last()) + 1);
        EXPECT_EQ(storingB.filter(QRegularExpression(QStringLiteral("^STOR"))),
                  QStringList{"STOR " + (c.direct ? QStringLiteral("b.html") : Temporary("b.html"))});
        const QStringList said = Logged.filter(QStringLiteral("直接送信"));
        if (c.direct) {
            ASSERT_EQ(said.size(), 1) << Logged.join(u'\n').toStdString();
            EXPECT_TRUE(said[0].contains(QStringLiteral("/www/a.html"))) << said[0].toStdString();
        } else {
            EXPECT_TRUE(said.isEmpty()) << Logged.join(u'\n').toStdString();
        }
    }
}

// What a page replaced through the hidden name keeps, and where the server
// will not have the hidden name or give a mode: the page goes directly (a
// store over a file keeps its mode), as the log says once per connection.
TEST_F(FtpSessionTest, ReplacedPagesKeepTheirModeOrGoDirectly)
{
    if (!TestSupport::RunsAsRoot())
        GTEST_SKIP() << TestSupport::NeedsRoot("gives a page to another user; the other pages are root's");
    struct Case
    {
        const char *name;
        TestSupport::TFtpServerQuirks quirks;
        // The commands that store a.html and then b.html (both replacing a
        // page of a known mode), and c.html (new).
        QStringList storingA, storingB, storingC;
        QString logged; // what the one log line holds; none: no line
        bool otherOwners() const { return QLatin1String(name) == QLatin1String("other owners"); }
    };
    const auto quirks = [](bool refuseChmod, bool refuseHidden) {
        TestSupport::TFtpServerQuirks q;
        q.Umask = QStringLiteral("077"); // new files 0600, as vsftpd's own default
        q.RefuseChmod = refuseChmod;
        q.RefuseHiddenNames = refuseHidden;
        return q;
    };
    const QString tmpA = Temporary("a.html"), tmpB = Temporary("b.html"), tmpC = Temporary("c.html");
    const QStringList throughC = {"STOR " + tmpC, "RNFR " + tmpC, "RNTO c.html"};
    const Case cases[] = {
        {"mode given",
         quirks(false, false),
         {"STOR " + tmpA, "SITE CHMOD 644 " + tmpA, "RNFR " + tmpA, "RNTO a.html"},
         {"STOR " + tmpB, "SITE CHMOD 604 " + tmpB, "RNFR " + tmpB, "RNTO b.html"},
         throughC,
         {}},
        {"mode refused",
         quirks(true, false),
         {"STOR " + tmpA, "SITE CHMOD 644 " + tmpA, "DELE " + tmpA, "STOR a.html"},
         {"STOR b.html"},
         throughC,
         "SITE CHMOD"},
        {"hidden name refused",
         quirks(false, true),
         {"STOR " + tmpA, "STOR a.html"},
         {"STOR b.html"},
         {"STOR c.html"},
         "553 Prohibited file name."},
        // a.html belongs to others than a new file would: its group's
        // readers would lose it. b.html belongs to the server's user.
        {"other owners",
         quirks(false, false),
         {"STOR " + tmpA, "SITE CHMOD 644 " + tmpA, "DELE " + tmpA, "STOR a.html"},
         {"STOR " + tmpB, "SITE CHMOD 604 " + tmpB, "RNFR " + tmpB, "RNTO b.html"},
         throughC,
         "nobody nogroup"},
    };
    const QString pageA = Root.filePath(QStringLiteral("www/a.html"));
    const QString pageB = Root.filePath(QStringLiteral("www/b.html"));
    const QString pageC = Root.filePath(QStringLiteral("www/c.html"));
    const QRegularExpression storing(QStringLiteral("^(STOR|SITE|RNFR|RNTO|DELE)"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &path : {pageA, pageB, pageC})
            QFile::remove(path);
        WriteFileBytes(pageA, "old a");
        if (c.otherOwners()) {
            ASSERT_EQ(::chown(QFile::encodeName(pageA).constData(), 65534, 65534), 0);
        }
        WriteFileBytes(pageB, "old b");
        ASSERT_TRUE(
            QFile::setPermissions(pageA, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        ASSERT_TRUE(QFile::setPermissions(pageB, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        Logged.clear();
        TestSupport::TFtpServer server(Root.path(), User, Password, c.quirks);
        ASSERT_TRUE(server.Start()) << server.Error().toStdString();
        TFtpSession session(Log);
        session.Connect(ConfigFor(server.Port(), true));
        session.ChangeDir(QStringLiteral("/www"));
        Ftp::TReplacedFile replacedA, replacedB;
        replacedA.Mode = 0644;
        if (c.otherOwners()) {
            replacedA.Owner = QStringLiteral("nobody");
            replacedA.Group = QStringLiteral("nogroup");
            replacedB.Owner = replacedB.Group = QStringLiteral("root");
        }
        replacedB.Mode = 0604;
        session.StoreFile(LocalFile(QStringLiteral("a.html"), "new a"), QStringLiteral("a.html"), replacedA);
        const qsizetype afterA = server.Commands().filter(storing).size();
        session.StoreFile(LocalFile(QStringLiteral("b.html"), "new b"), QStringLiteral("b.html"), replacedB);
        const qsizetype afterB = server.Commands().filter(storing).size();
        session.StoreFile(LocalFile(QStringLiteral("c.html"), "new c"), QStringLiteral("c.html"));
        const QStringList sent = server.Commands().filter(storing);
        if (c.otherOwners()) {
            // Another page of other owners in the folder: known to go
            // directly, without a try through the hidden name.
            const QString pageD = Root.filePath(QStringLiteral("www/d.html"));
            WriteFileBytes(pageD, "old d");
            ASSERT_EQ(::chown(QFile::encodeName(pageD).constData(), 65534, 65534), 0);
            session.StoreFile(LocalFile(QStringLiteral("d.html"), "new d"), QStringLiteral("d.html"), replacedA);
            EXPECT_EQ(server.Commands().filter(storing).mid(sent.size()), QStringList{"STOR d.html"});
            EXPECT_EQ(FileBytesOrMissing(pageD), "new d");
            QFile::remove(pageD);
        }

        EXPECT_EQ(sent.mid(0, afterA), c.storingA);
        EXPECT_EQ(sent.mid(afterA, afterB - afterA), c.storingB);
        EXPECT_EQ(sent.mid(afterB), c.storingC);
        EXPECT_EQ(FileBytesOrMissing(pageA), "new a");
        EXPECT_EQ(FileBytesOrMissing(pageB), "new b");
        EXPECT_EQ(FileBytesOrMissing(pageC), "new c");
        EXPECT_EQ(ModeOf(pageA), 0644u);
        EXPECT_EQ(ModeOf(pageB), 0604u);
        // A new page gets what the server gives new files.
        EXPECT_EQ(ModeOf(pageC), 0600u);
        struct stat st
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(pageA).constData(), &st), 0);
        EXPECT_EQ(st.st_uid, c.otherOwners() ? 65534u : 0u);
        // Who a new file belongs to is asked once, and only for a page whose
        // owners are known.
        EXPECT_EQ(server.Commands().filter(QRegularExpression(QStringLiteral("^LIST -a \\."))).size(),
                  c.otherOwners() ? 1 : 0);
        EXPECT_EQ(Entries(Www()).filter(QRegularExpression(QStringLiteral("^\\."))), QStringList());
        const QStringList direct = Logged.filter(QStringLiteral("直接送信"));
        if (c.logged.isEmpty()) {
            EXPECT_TRUE(direct.isEmpty()) << Logged.join(u'\n').toStdString();
        } else {
            ASSERT_EQ(direct.size(), 1) << Logged.join(u'\n').toStdString();
            EXPECT_TRUE(direct[0].contains(c.logged)) << direct[0].toStdString();
            EXPECT_TRUE(direct[0].contains(QStringLiteral("/www/a.html"))) << direct[0].toStdString();
        }
    }
}

// A server that will neither rename over the page nor delete it: the page
// goes directly, as for a server that renames nothing (the temporary file is
// not taken for one that vanished), and a refusal of that store is the
// page's failure, not a reason to try the temporary name again.
TEST_F(FtpSessionTest, APageThatCanBeNeitherRenamedOverNorDeletedGoesDirectlyOnce)
{
    struct Case
    {
        const char *name;
        QStringList refusals;
        QString error; // none: stored
    };
    const QStringList renameAndDelete = {"RNTO=553 Rename refused.", "DELE=550 Permission denied."};
    const Case cases[] = {
        {"direct store taken", renameAndDelete, {}},
        {"direct store refused", renameAndDelete + QStringList{"STOR a.html=553 Could not create file."},
         "ファイル /www/a.html を送信できませんでした。\n553 Could not create file.\n"
         "置き換えるには、FTPサーバーでユーザー tester に、/www/a.html への書き込みを許可してください。"},
    };
    const QString tmpA = Temporary("a.html");
    const QString page = LocalFile(QStringLiteral("a.html"), "new a");
    Ftp::TReplacedFile replaced;
    replaced.Mode = 0644;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(Root.filePath(QStringLiteral("www/a.html")), "old a");
        TScriptedFtpCues cues;
        cues.Refusals = c.refusals;
        TScriptedFtpServer server(Root.path(), User, Password, cues);
        ASSERT_TRUE(server.Start()) << server.Error().toStdString();
        TFtpSession session(Log);
        session.Connect(ConfigFor(server.Port(), true));
        session.ChangeDir(QStringLiteral("/www"));
        try {
            session.StoreFile(page, QStringLiteral("a.html"), replaced);
            EXPECT_TRUE(c.error.isEmpty()) << "stored";
        } catch (const Ftp::EFtpReplyError &e) {
            EXPECT_EQ(e.Message(), c.error);
        }
        EXPECT_EQ(server.Commands().filter(QRegularExpression(QStringLiteral("^(STOR|SITE|RNFR|RNTO|DELE)"))),
                  QStringList({"STOR " + tmpA, "SITE CHMOD 644 " + tmpA, "RNFR " + tmpA, "RNTO a.html", "DELE a.html",
                               "DELE " + tmpA, "STOR a.html"}));
        EXPECT_EQ(FileBytesOrMissing(Root.filePath(QStringLiteral("www/a.html"))),
                  c.error.isEmpty() ? "new a" : "old a");
        QFile::remove(Root.filePath(QStringLiteral("www/") + tmpA));
    }
}

// Where a page would go directly (its mode cannot be given, a new file would
// not get its owners or its group) but the server will not write it (as a
// server not running as root refuses another owner's file or a read-only
// one, and pure-ftpd a link), the page goes through the temporary name after
// all where everyone who read it still can, and the log says what it lost;
// else it stays as it was and the store fails saying who would lose it. A
// link goes directly by its target's name, so that every server keeps it
// alike.
TEST_F(FtpSessionTest, PagesThatCannotGoDirectlyAreStillReplacedWhole)
{
    if (!TestSupport::RunsAsRoot())
        GTEST_SKIP() << TestSupport::NeedsRoot("gives pages to other users");
    struct TPage
    {
        unsigned mode;
        uid_t uid;
        gid_t gid;
    };
    struct Case
    {
        const char *name;
        TestSupport::TFtpServerQuirks quirks;
        TPage before;              // a.html, or the file it links to
        bool link;                 // a.html links to a.real.html
        Ftp::TReplacedFile listed; // what the listing says of a.html
        QStringList sent;          // the commands that store a.html
        TPage after;               // what a.html (or its file) is afterwards
        bool linkKept;
        QString logged; // in what the log says of a.html; none: nothing
        QString error;  // the failure's second line; none: stored
    };
    const auto quirks = [](auto set) {
        TestSupport::TFtpServerQuirks q;
        q.Umask = QStringLiteral("077");
        set(q);
        return q;
    };
    const auto listed = [](unsigned mode, const char *owner, const char *group, const char *target = "") {
        Ftp::TReplacedFile replaced;
        replaced.Mode = mode;
        replaced.Owner = QLatin1String(owner);
        replaced.Group = QLatin1String(group);
        replaced.LinkTarget = QLatin1String(target);
        return replaced;
    };
    const QString tmp = Temporary("a.html");
    const auto through = [&tmp](const char *mode) {
        QStringList sent{"STOR " + tmp};
        if (*mode)
            sent << QStringLiteral("SITE CHMOD %1 ").arg(QLatin1String(mode)) + tmp;
        return sent + QStringList{"RNFR " + tmp, "RNTO a.html"};
    };
    const QStringList tryThrough644 = {"STOR " + tmp, "SITE CHMOD 644 " + tmp, "DELE " + tmp};
    const QString refused = QStringLiteral("FTPサーバーが /www/a.html への直接の書き込みを受け付けず（553 Could not "
                                           "create file.）、一時ファイルを使って置き換えると");
    const QString toWrite = QStringLiteral("置き換えるには、FTPサーバーでユーザー tester に、/www/a.html への書き込み");
    const Case cases[] = {
        {"another owner's page",
         quirks([](auto &q) { q.WritesAsUser = true; }),
         {0644, 65534, 65534},
         false,
         listed(0644, "nobody", "nogroup"),
         tryThrough644 + QStringList{"STOR a.html"} + through("644"),
         {0644, 0, 0},
         false,
         "所有者とグループは nobody nogroup から root root に変わりました。",
         {}},
        // A new file would be the server's 0600: others would lose it.
        {"a read-only page on a server without SITE CHMOD",
         quirks([](auto &q) {
             q.WritesAsUser = true;
             q.RefuseChmod = true;
         }),
         {0444, 0, 0},
         false,
         listed(0444, "root", "root"),
         {"STOR " + tmp, "SITE CHMOD 444 " + tmp, "DELE " + tmp, "STOR a.html", "STOR " + tmp, "DELE " + tmp},
         {0444, 0, 0},
         false,
         {},
         refused + "他のユーザーとグループ root のユーザーが読めなくなるため、/www/a.html は元のまま残しました。" +
             toWrite + "か、ファイルの属性の変更（SITE CHMOD）を許可してください。"},
        // The listing shows every file as ftp's, the new one too.
        {"group readers behind made-up owners",
         quirks([](auto &q) { q.FakeOwners = true; }),
         {0640, 0, 65534},
         false,
         listed(0640, "ftp", "ftp"),
         {"STOR a.html"},
         {0640, 0, 65534},
         false,
         "グループのユーザーだけが読めるファイルのため",
         {}},
        // Only the owner reads it, and a new file is the server user's as
        // well: the page is replaced whole.
        {"a page only its owner reads, behind made-up owners",
         quirks([](auto &q) { q.FakeOwners = true; }),
         {0600, 0, 0},
         false,
         listed(0600, "ftp", "ftp"),
         through("600"),
         {0600, 0, 0},
         false,
         {},
         {}},
        // Made-up owners look the same for every file: whether the group
        // would keep the page cannot be told, nor whether its owner, which
        // the server will not let write it, is the user.
        {"group readers of a page the server will not write",
         quirks([](auto &q) {
             q.FakeOwners = true;
             q.WritesAsUser = true;
         }),
         {0640, 65534, 65534},
         false,
         listed(0640, "ftp", "ftp"),
         {"STOR a.html", "STOR " + tmp, "SITE CHMOD 640 " + tmp, "DELE " + tmp},
         {0640, 65534, 65534},
         false,
         {},
         refused +
             "グループ ftp のユーザーと所有者（ftp）が読めなくなるかどうかをFTPサーバーの一覧から確かめられないため、"
             "/www/a.html は元のまま残しました。" +
             toWrite + "を許可してください。"},
        {"a link on a server that stores through none and gives no mode",
         quirks([](auto &q) {
             q.RefuseChmod = true;
             q.RefuseStoreThroughLinks = true;
         }),
         {0644, 0, 0},
         true,
         listed(0644, "root", "root", "a.real.html"),
         tryThrough644 + QStringList{"STOR a.real.html"},
         {0644, 0, 0},
         true,
         "リンク先 /www/a.real.html に直接送信しました。",
         {}},
        {"a link whose file the server will not write",
         quirks([](auto &q) {
             q.RefuseChmod = true;
             q.RefuseStoreThroughLinks = true;
             q.WritesAsUser = true;
         }),
         {0644, 65534, 65534},
         true,
         listed(0644, "nobody", "nogroup", "a.real.html"),
         tryThrough644 + QStringList{"STOR a.real.html", "STOR " + tmp, "DELE " + tmp},
         {0644, 65534, 65534},
         true,
         {},
         QString(refused).replace("/www/a.html", "/www/a.real.html") +
             "他のユーザーとグループ nogroup のユーザーと所有者（nobody）が読めなくなるため、/www/a.html "
             "は元のまま残しました。" +
             QString(toWrite).replace("/www/a.html", "/www/a.real.html") +
             "か、ファイルの属性の変更（SITE CHMOD）を許可してください。"},
        // The owner is the one a new file gets; the group is not.
        {"a page of another group",
         quirks([](auto &) {}),
         {0644, 0, 65534},
         false,
         listed(0644, "root", "nogroup"),
         tryThrough644 + QStringList{"STOR a.html"},
         {0644, 0, 65534},
         false,
         "（root nogroup）が新しく作るファイル（root root）と異なるため",
         {}},
        // Another run's sweep took the temporary file before its mode: it is
        // sent again, and SITE CHMOD is not taken for refused.
        {"a temporary file swept before its mode",
         quirks([](auto &q) { q.SweepBeforeChmod = true; }),
         {0644, 0, 0},
         false,
         listed(0644, "root", "root"),
         tryThrough644 + through("644"),
         {0644, 0, 0},
         false,
         {},
         {}},
    };
    const QString page = Root.filePath(QStringLiteral("www/a.html"));
    const QString real = Root.filePath(QStringLiteral("www/a.real.html"));
    const QString local = LocalFile(QStringLiteral("a.html"), "new a");
    const QRegularExpression storing(QStringLiteral("^(STOR|SITE|RNFR|RNTO|DELE)"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(page);
        QFile::remove(real);
        const QString file = c.link ? real : page;
        WriteFileBytes(file, "old");
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), c.before.mode), 0);
        ASSERT_EQ(::chown(QFile::encodeName(file).constData(), c.before.uid, c.before.gid), 0);
        if (c.link) {
            ASSERT_TRUE(QFile::link(QStringLiteral("a.real.html"), page));
        }
        Logged.clear();
        TestSupport::TFtpServer server(Root.path(), User, Password, c.quirks);
        ASSERT_TRUE(server.Start()) << server.Error().toStdString();
        TFtpSession session(Log);
        session.Connect(ConfigFor(server.Port(), true));
        session.ChangeDir(QStringLiteral("/www"));
        EXPECT_EQ(StoreFailure(session, local, QStringLiteral("a.html"), c.listed), c.error);

        EXPECT_EQ(server.Commands().filter(storing), c.sent);
        const QByteArray stored = c.error.isEmpty() ? "new a" : "old";
        EXPECT_EQ(FileBytesOrMissing(page), stored);
        EXPECT_EQ(QFileInfo(page).isSymLink(), c.linkKept);
        if (c.link) {
            EXPECT_EQ(FileBytesOrMissing(real), c.linkKept ? stored : "old");
        }
        struct stat st
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(page).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.after.mode);
        EXPECT_EQ(st.st_uid, c.after.uid);
        EXPECT_EQ(st.st_gid, c.after.gid);
        EXPECT_EQ(Entries(Www()).filter(QRegularExpression(QStringLiteral("^\\."))), QStringList());
        ExpectLogged(Logged, QStringLiteral("/www/a."), c.logged);
    }
}

// A server that answers no MDTM: the listing tells whether a temporary file
// whose SITE CHMOD got 550 is still there (a refusal: the page goes
// directly) or gone (another run cleared it: it is sent again); where it
// answers no listing of the name either, the file counts as gone.
TEST_F(FtpSessionTest, ASiteChmodRefusalCountsOnlyWhileTheTemporaryFileIsThere)
{
    struct Case
    {
        QString chmod; // the server's cue
        QStringList sent;
        QStringList refusals = {};
    };
    const QString tmp = Temporary("a.html");
    const QString chmod = "SITE CHMOD 644 " + tmp;
    const Case cases[] = {
        {"refuse", {"STOR " + tmp, chmod, "DELE " + tmp, "STOR a.html"}},
        {"vanish-once", {"STOR " + tmp, chmod, "DELE " + tmp, "STOR " + tmp, chmod, "RNFR " + tmp, "RNTO a.html"}},
        // Sent again once only.
        {"vanish-always", {"STOR " + tmp, chmod, "DELE " + tmp, "STOR " + tmp, chmod, "DELE " + tmp, "STOR a.html"}},
        {"vanish-once",
         {"STOR " + tmp, chmod, "DELE " + tmp, "STOR " + tmp, chmod, "RNFR " + tmp, "RNTO a.html"},
         {"LIST=550 No such file."}},
    };
    const QString page = LocalFile(QStringLiteral("a.html"), "new a");
    Ftp::TReplacedFile replaced;
    replaced.Mode = 0644;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chmod.toStdString());
        WriteFileBytes(Root.filePath(QStringLiteral("www/a.html")), "old a");
        TScriptedFtpCues cues;
        cues.Chmod = c.chmod;
        cues.Refusals = c.refusals;
        TScriptedFtpServer server(Root.path(), User, Password, cues);
        ASSERT_TRUE(server.Start()) << server.Error().toStdString();
        TFtpSession session(Log);
        session.Connect(ConfigFor(server.Port(), true));
        session.ChangeDir(QStringLiteral("/www"));
        session.StoreFile(page, QStringLiteral("a.html"), replaced);
        EXPECT_EQ(server.Commands().filter(QRegularExpression(QStringLiteral("^(STOR|SITE|RNFR|RNTO|DELE)"))), c.sent);
        EXPECT_TRUE(server.Commands().contains(QStringLiteral("MDTM ") + tmp));
        EXPECT_EQ(FileBytesOrMissing(Root.filePath(QStringLiteral("www/a.html"))), "new a");
        EXPECT_EQ(Entries(Www()), QStringList({"a.html", "sub"}));
    }
}

// Where the server takes neither the page's own name nor the temporary one,
// the failure names the page and gives the server's reply to the page.
TEST_F(FtpSessionTest, APageTheServerTakesNeitherWayFailsNamingThePage)
{
    if (!TestSupport::RunsAsRoot())
        GTEST_SKIP() << TestSupport::NeedsRoot("gives the page to another user");
    TestSupport::TFtpServerQuirks quirks;
    quirks.WritesAsUser = true;
    quirks.RefuseHiddenNames = true;
    const QString page = Root.filePath(QStringLiteral("www/a.html"));
    ASSERT_EQ(::chown(QFile::encodeName(page).constData(), 65534, 65534), 0);
    ASSERT_TRUE(QFile::setPermissions(page, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    TestSupport::TFtpServer server(Root.path(), User, Password, quirks);
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    TFtpSession session(Log);
    session.Connect(ConfigFor(server.Port(), true));
    session.ChangeDir(QStringLiteral("/www"));
    Ftp::TReplacedFile listed;
    listed.Mode = 0640;
    try {
        session.StoreFile(LocalFile(QStringLiteral("a.html"), "new a"), QStringLiteral("a.html"), listed);
        ADD_FAILURE() << "stored";
    } catch (const Ftp::EFtpReplyError &e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral(
                      "ファイル /www/a.html を送信できませんでした。\n553 Could not create file.\n"
                      "置き換えるには、FTPサーバーでユーザー tester に、/www/a.html への書き込みを許可してください。"));
    }
    EXPECT_EQ(server.Commands().filter(QRegularExpression(QStringLiteral("^STOR"))),
              QStringList({"STOR a.html", "STOR " + Temporary("a.html")}));
    EXPECT_EQ(FileBytesOrMissing(page), "old a");
}

// A server that runs as the FTP user (not as root), as real ones do: the
// system refuses it another owner's page and a read-only one. The page is
// replaced only where everyone who read it still can, a read-only page of the
// user's own in place; otherwise it stays as it was, and the failure says who
// would have lost it and what the server said to the direct store.
TEST_F(FtpSessionTest, APageIsReplacedOnlyWhereItsReadersKeepIt)
{
    if (!TestSupport::RunsAsRoot())
        GTEST_SKIP() << TestSupport::NeedsRoot("gives pages to other users and runs the FTP server as another user");
    const uid_t user = 65534;
    const gid_t users = 65534, web = 33; // nogroup, www-data
    struct Case
    {
        const char *name;
        bool refuseChmod;
        const char *umask;
        unsigned mode; // a.html before
        uid_t uid;
        gid_t gid;
        const char *owner, *group; // as the listing names them
        QString error;             // the failure's second line; none: stored
        unsigned after;            // a.html's mode afterwards
        bool sameFile;             // the same inode afterwards
        QString logged;            // in what the log says of a.html
        bool modeLost;             // the log says the mode was not kept
        void (*more)(TestSupport::TFtpServerQuirks &) = nullptr;
        const char *login = "tester";
    };
    const QString refused = QStringLiteral("FTPサーバーが /www/a.html への直接の書き込みを受け付けず（550 Permission "
                                           "denied.）、一時ファイルを使って置き換えると");
    const QString kept = QStringLiteral("ため、/www/a.html は元のまま残しました。置き換えるには、FTPサーバーでユーザー "
                                        "tester に、/www/a.html への書き込み");
    const QString orChmod = QStringLiteral("か、ファイルの属性の変更（SITE CHMOD）を許可してください。");
    const QString allow = QStringLiteral("を許可してください。");
    const Case cases[] = {
        // Its owner may write it for the store: group, mode and inode stay.
        {"a read-only page of the user's that the web server's group reads",
         false,
         "077",
         0440,
         user,
         web,
         "nobody",
         "www-data",
         {},
         0440,
         true,
         "書き込みを許可して直接送信し、属性（440）を元に戻しました。",
         false},
        {"a read-only page of the user's, no SITE CHMOD, new files private",
         true,
         "077",
         0444,
         user,
         users,
         "nobody",
         "nogroup",
         refused + "他のユーザーとグループ nogroup のユーザーが読めなくなる" + kept + orChmod,
         0444,
         true,
         {},
         false},
        {"a read-only page of the user's, no SITE CHMOD, new files readable",
         true,
         "022",
         0444,
         user,
         users,
         "nobody",
         "nogroup",
         {},
         0644,
         false,
         "属性（444）は保てず",
         true},
        // Read-only explains the refusal: the owner is the user, who keeps
        // reading the new file.
        {"a page only the user reads, read-only, no SITE CHMOD, new files private",
         true,
         "077",
         0400,
         user,
         users,
         "nobody",
         "nogroup",
         {},
         0600,
         false,
         "属性（400）は保てず",
         true},
        {"another owner's page readable by all",
         false,
         "077",
         0644,
         0,
         0,
         "root",
         "root",
         {},
         0644,
         false,
         "所有者とグループは root root から nobody nogroup に変わりました。",
         false},
        {"another owner's page its group reads, no SITE CHMOD, new files private",
         true,
         "077",
         0640,
         0,
         web,
         "root",
         "www-data",
         refused + "グループ www-data のユーザーと所有者（root）が読めなくなる" + kept + allow,
         0640,
         true,
         {},
         false},
        {"another owner's page its group reads, no SITE CHMOD, new files readable",
         true,
         "022",
         0640,
         0,
         web,
         "root",
         "www-data",
         {},
         0644,
         false,
         "属性（640）は保てず",
         true},
        {"another owner's page only it reads",
         false,
         "077",
         0600,
         0,
         0,
         "root",
         "root",
         refused + "所有者（root）が読めなくなる" + kept + allow,
         0600,
         true,
         {},
         false},
        // Behind a refused hidden name the page goes directly, and still gets
        // its owner's write bit for the store.
        {"a read-only page of the user's, hidden names refused",
         false,
         "077",
         0444,
         user,
         users,
         "nobody",
         "nogroup",
         {},
         0444,
         true,
         "書き込みを許可して直接送信し、属性（444）を元に戻しました。",
         false,
         [](TestSupport::TFtpServerQuirks &q) { q.RefuseHiddenNames = true; }},
        {"a page only the user reads, hidden names refused",
         false,
         "077",
         0400,
         user,
         users,
         "nobody",
         "nogroup",
         {},
         0400,
         true,
         "書き込みを許可して直接送信し、属性（400）を元に戻しました。",
         false,
         [](TestSupport::TFtpServerQuirks &q) { q.RefuseHiddenNames = true; }},
        // The owner the listing names is the login name, but the server
        // writes as another user (virtual users): the new file's owner says
        // who the user is, and the page's owner would lose it.
        {"a read-only page of the login name's, the server writing as another user, no SITE CHMOD",
         true,
         "077",
         0440,
         user,
         web,
         "tester",
         "www-data",
         refused + "グループ www-data のユーザーと所有者（tester）が読めなくなる" + kept + allow,
         0440,
         true,
         {},
         false},
        {"a page only the login name's owner reads, the server writing as another user",
         false,
         "077",
         0600,
         0,
         0,
         "tester",
         "root",
         refused + "所有者（tester）が読めなくなる" + kept + allow,
         0600,
         true,
         {},
         false},
        // The listing names the page's owner as the new file's, yet the
        // server will not write the page: another user of that name (proftpd
        // lists a virtual user's files by its name).
        {"a page listed as the user's own that the server will not write",
         false,
         "077",
         0600,
         0,
         0,
         "nobody",
         "root",
         refused + "所有者（nobody）が読めなくなるかどうかをFTPサーバーの一覧から確かめられない" + kept + allow,
         0600,
         true,
         {},
         false},
        // Neither SITE CHMOD nor hidden names: the write bit alone would
        // have let the user's own read-only page through.
        {"a read-only page of the user's, no SITE CHMOD, hidden names refused",
         true,
         "077",
         0444,
         user,
         users,
         "nobody",
         "nogroup",
         "550 Permission denied.\n置き換えるには、FTPサーバーでユーザー tester に、/www/a.html への書き込み" + orChmod,
         0444,
         true,
         {},
         false,
         [](TestSupport::TFtpServerQuirks &q) { q.RefuseHiddenNames = true; }},
        // Not the user's: not made writable, but replaced with its mode.
        // Every file is listed as ftp's, the login name, the new one too;
        // the server, writing as nobody, will not write the page: the
        // listing cannot tell whether its owner reads the new file.
        {"a page listed as the login name's own that the server will not write, behind made-up owners",
         true,
         "077",
         0600,
         0,
         0,
         "ftp",
         "ftp",
         refused +
             "所有者（ftp）が読めなくなるかどうかをFTPサーバーの一覧から確かめられないため、/www/a.html は元のまま"
             "残しました。置き換えるには、FTPサーバーでユーザー ftp に、/www/a.html への書き込み" +
             orChmod,
         0600,
         true,
         {},
         false,
         [](TestSupport::TFtpServerQuirks &q) { q.FakeOwners = true; },
         "ftp"},
        // The server's group is the page's: its owner still loses it.
        {"another owner's page only it reads, in the server's group",
         false,
         "077",
         0600,
         1,
         web,
         "daemon",
         "www-data",
         refused + "所有者（daemon）が読めなくなる" + kept + allow,
         0600,
         true,
         {},
         false,
         [](TestSupport::TFtpServerQuirks &q) { q.AsUser = QStringLiteral("65534:33"); }},
        {"another owner's read-only page",
         false,
         "077",
         0444,
         0,
         0,
         "root",
         "root",
         {},
         0444,
         false,
         "所有者とグループは root root から nobody nogroup に変わりました。",
         false},
    };
    const QString page = Root.filePath(QStringLiteral("www/a.html"));
    const QString local = LocalFile(QStringLiteral("a.html"), "new a");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(page, "old a");
        for (const QString &path : {Root.path(), Www(), Root.filePath(QStringLiteral("www/sub"))})
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), user, users), 0);
        ASSERT_EQ(::chown(QFile::encodeName(page).constData(), c.uid, c.gid), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(page).constData(), c.mode), 0);
        struct stat before
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(page).constData(), &before), 0);
        TestSupport::TFtpServerQuirks quirks;
        quirks.AsUser = QStringLiteral("%1:%2").arg(user).arg(users);
        quirks.Umask = QLatin1String(c.umask);
        quirks.RefuseChmod = c.refuseChmod;
        if (c.more)
            c.more(quirks);
        TestSupport::TFtpServer server(Root.path(), QLatin1String(c.login), Password, quirks);
        ASSERT_TRUE(server.Start()) << server.Error().toStdString();
        Logged.clear();
        TFtpSession session(Log);
        session.Connect(ConfigFor(server.Port(), true, Password, QLatin1String(c.login)));
        session.ChangeDir(QStringLiteral("/www"));
        Ftp::TReplacedFile listed;
        listed.Mode = c.mode;
        listed.Owner = QLatin1String(c.owner);
        listed.Group = QLatin1String(c.group);
        EXPECT_EQ(StoreFailure(session, local, QStringLiteral("a.html"), listed), c.error);

        EXPECT_EQ(FileBytesOrMissing(page), c.error.isEmpty() ? "new a" : "old a");
        struct stat after
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(page).constData(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, c.after);
        EXPECT_EQ(after.st_ino == before.st_ino, c.sameFile);
        if (c.sameFile) {
            EXPECT_EQ(after.st_uid, c.uid);
            EXPECT_EQ(after.st_gid, c.gid);
        } else {
            EXPECT_EQ(after.st_uid, user);
            EXPECT_EQ(after.st_gid, users);
        }
        EXPECT_EQ(Entries(Www()), QStringList({"a.html", "sub"}));
        // The page's own mode changes (and changes back) only where it is
        // replaced in place; what a new file gets is asked once.
        const QStringList commands = server.Commands();
        EXPECT_EQ(commands.filter(QRegularExpression(QStringLiteral("^SITE CHMOD \\d+ a.html$"))).size() == 2,
                  c.sameFile && c.error.isEmpty());
        EXPECT_LE(commands.filter(QRegularExpression(QStringLiteral("^LIST -a \\."))).size(), 1);
        const QString said = Logged.filter(QStringLiteral("/www/a.html")).join(u'\n');
        if (!c.logged.isEmpty()) {
            EXPECT_TRUE(said.contains(c.logged)) << said.toStdString();
        }
        EXPECT_EQ(said.contains(QStringLiteral("は保てず")), c.modeLost) << said.toStdString();
    }
}

// A read-only page made writable for its store gets its mode back, also
// when the store is cut; where the server will not give it back, the store
// fails saying so.
TEST_F(FtpSessionTest, AReadOnlyPageMadeWritableGetsItsModeBack)
{
    struct Case
    {
        const char *name;
        TScriptedFtpCues cues;
        QByteArray content; // a.html afterwards
        unsigned mode;
        QString error;    // the failure's second line
        QStringList sent; // none: the store made writable and the mode given back
    };
    const QString tmp = Temporary("a.html");
    const auto cue = [](auto set) {
        TScriptedFtpCues cues;
        cues.RefusalsOnce = {"STOR a.html=550 Permission denied."};
        set(cues);
        return cues;
    };
    const Case cases[] = {
        {"cut", cue([](TScriptedFtpCues &c) { c.Store = "drop:3"; }), "new", 0440, {}, {}},
        {"its mode not given back",
         cue([](TScriptedFtpCues &c) { c.Refusals = {"SITE CHMOD 440 a.html=550 Not now."}; }),
         "new a",
         0640,
         "/www/a.html に書き込むために与えた所有者の書き込みの許可を、FTPサーバーが元の属性（440）に戻しません"
         "でした（550 Not now.）。",
         {}},
        // The server takes the bit but still refuses the page, and no hidden
        // name: the page stays as it was.
        {"still refused",
         cue([&tmp](TScriptedFtpCues &c) {
             c.Refusals = {"STOR a.html=550 Permission denied.", "STOR " + tmp + "=553 Prohibited file name."};
         }),
         "old a",
         0440,
         "550 Permission denied.\n置き換えるには、FTPサーバーでユーザー tester に、/www/a.html への書き込みを許可して"
         "ください。",
         {"STOR a.html", "SITE CHMOD 640 a.html", "STOR a.html", "SITE CHMOD 440 a.html", "STOR " + tmp,
          "DELE " + tmp}},
    };
    const QString page = Root.filePath(QStringLiteral("www/a.html"));
    const QString local = LocalFile(QStringLiteral("a.html"), "new a");
    Ftp::TReplacedFile listed;
    listed.Mode = 0440;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(page); // left read-only by the case before
        WriteFileBytes(page, "old a");
        ASSERT_EQ(::chmod(QFile::encodeName(page).constData(), 0440), 0);
        TScriptedFtpServer server(Root.path(), User, Password, c.cues);
        ASSERT_TRUE(server.Start()) << server.Error().toStdString();
        TFtpSession session(Log);
        session.Connect(ConfigFor(server.Port(), true));
        session.ChangeDir(QStringLiteral("/www"));
        try {
            session.StoreFile(local, QStringLiteral("a.html"), listed);
            ADD_FAILURE() << "stored";
        } catch (const EFtpException &e) {
            if (!c.error.isEmpty()) {
                EXPECT_EQ(e.Message(), "ファイル /www/a.html を送信できませんでした。\n" + c.error);
            }
        }
        const QStringList made = {"STOR a.html", "SITE CHMOD 640 a.html", "STOR a.html", "SITE CHMOD 440 a.html"};
        EXPECT_EQ(server.Commands().filter(QRegularExpression(QStringLiteral("^(STOR|SITE|RNFR|RNTO|DELE)"))),
                  c.sent.isEmpty() ? made : c.sent);
        EXPECT_EQ(FileBytesOrMissing(page), c.content);
        EXPECT_EQ(ModeOf(page), c.mode);
    }
}

// What a new file got is read for each page whose mode the server would not
// give: the folder's owners learnt from the first tell nothing of the
// second's mode.
TEST_F(FtpSessionTest, EachPageIsJudgedByWhatItsOwnNewFileGot)
{
    if (!TestSupport::RunsAsRoot())
        GTEST_SKIP() << TestSupport::NeedsRoot("gives pages to another user and runs the FTP server as another user");
    for (const QString &path : {Root.path(), Www(), Root.filePath(QStringLiteral("www/sub"))})
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    const QStringList pages = {QStringLiteral("a.html"), QStringLiteral("b.html")};
    for (const QString &name : pages) {
        WriteFileBytes(Www() + u'/' + name, "old");
        ASSERT_EQ(::chmod(QFile::encodeName(Www() + u'/' + name).constData(), 0644), 0);
    }
    TestSupport::TFtpServerQuirks quirks;
    quirks.AsUser = QStringLiteral("65534:65534");
    quirks.Umask = QStringLiteral("022");
    quirks.RefuseChmod = true;
    TestSupport::TFtpServer server(Root.path(), User, Password, quirks);
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    TFtpSession session(Log);
    session.Connect(ConfigFor(server.Port(), true));
    session.ChangeDir(QStringLiteral("/www"));
    Ftp::TReplacedFile listed;
    listed.Mode = 0644;
    listed.Owner = listed.Group = QStringLiteral("root");
    for (const QString &name : pages) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(StoreFailure(session, LocalFile(name, "new"), name, listed), QString());
        EXPECT_EQ(FileBytesOrMissing(Www() + u'/' + name), "new");
        EXPECT_EQ(ModeOf(Www() + u'/' + name), 0644u);
    }
}

// A server that deleted the page to rename over it, then would not rename
// after all: the name is free, and the page is stored by it as a new file
// with its mode where SITE CHMOD gives it. Where the new file does not show
// that everyone who read the page still can, the store fails saying so:
// never Success with a reader lost.
TEST_F(FtpSessionTest, APageDeletedForARenameThatThenFailsIsStoredAgainWithItsMode)
{
    struct Case
    {
        const char *name;
        std::optional<unsigned> mode; // as listed; none: the listing shows none
        const char *umask;
        QString error; // the failure's second line; none: stored
        unsigned after;
    };
    const QString done = QStringLiteral("FTPサーバーが一時ファイルを /www/a.html に付け替えず、その前に /www/a.html "
                                        "を削除していたため、ページを直接送信"
                                        "しました。");
    const Case cases[] = {
        {"its mode given", 0644, "077", {}, 0644},
        {"its mode not known, new files readable", std::nullopt, "022", {}, 0644},
        {"its mode not known, new files private", std::nullopt, "077",
         done + "読めていたユーザーが読めるかどうかをFTPサーバーの一覧から確かめられません。", 0600},
    };
    const QString page = Root.filePath(QStringLiteral("www/a.html"));
    const QString local = LocalFile(QStringLiteral("a.html"), "new a");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(page, "old a");
        ASSERT_EQ(::chmod(QFile::encodeName(page).constData(), c.mode.value_or(0644)), 0);
        TestSupport::TFtpServerQuirks quirks;
        quirks.Umask = QLatin1String(c.umask);
        quirks.RefuseRenameTo = {QStringLiteral("a.html")};
        TestSupport::TFtpServer server(Root.path(), User, Password, quirks);
        ASSERT_TRUE(server.Start()) << server.Error().toStdString();
        Logged.clear();
        TFtpSession session(Log);
        session.Connect(ConfigFor(server.Port(), true));
        session.ChangeDir(QStringLiteral("/www"));
        Ftp::TReplacedFile listed;
        listed.Mode = c.mode;
        listed.FileName = c.mode ? QStringLiteral("a.html") : QString();
        EXPECT_EQ(StoreFailure(session, local, QStringLiteral("a.html"), listed), c.error);

        const QStringList sent = server.Commands().filter(QRegularExpression(QStringLiteral("^(STOR|DELE|RNTO) [^.]")));
        EXPECT_EQ(sent, QStringList({"RNTO a.html", "DELE a.html", "RNTO a.html", "STOR a.html"}));
        EXPECT_EQ(FileBytesOrMissing(page), "new a");
        EXPECT_EQ(ModeOf(page), c.after);
        EXPECT_EQ(Entries(Www()), QStringList({"a.html", "sub"}));
        ExpectLogged(Logged, QStringLiteral("/www/a.html"), c.error.isEmpty() ? done : QString());
    }
}

// What a new file gets is learnt for each folder: one whose new files take
// its group (set-group-id) is not judged by another's.
TEST_F(FtpSessionTest, TheOwnersOfNewFilesAreLearntForEachFolder)
{
    if (!TestSupport::RunsAsRoot())
        GTEST_SKIP() << TestSupport::NeedsRoot(
            "gives a folder to another group and runs the FTP server as another user");
    const gid_t web = 33; // www-data
    const QString sub = Root.filePath(QStringLiteral("www/sub"));
    for (const QString &path : {Root.path(), Www(), sub})
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    ASSERT_EQ(::chown(QFile::encodeName(sub).constData(), 65534, web), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(sub).constData(), 02775), 0);
    const QString a = Www() + QStringLiteral("/a.html"), b = sub + QStringLiteral("/b.html");
    WriteFileBytes(b, "old b");
    for (const QString &page : {a, b}) {
        ASSERT_EQ(::chown(QFile::encodeName(page).constData(), 65534, page == a ? 65534 : web), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(page).constData(), 0644), 0);
    }
    struct stat before
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(b).constData(), &before), 0);
    TestSupport::TFtpServerQuirks quirks;
    quirks.AsUser = QStringLiteral("65534:65534");
    quirks.Umask = QStringLiteral("022");
    TestSupport::TFtpServer server(Root.path(), User, Password, quirks);
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    TFtpSession session(Log);
    session.Connect(ConfigFor(server.Port(), true));
    Ftp::TReplacedFile listed;
    listed.Mode = 0644;
    listed.Owner = QStringLiteral("nobody");
    listed.Group = QStringLiteral("nogroup");
    session.ChangeDir(QStringLiteral("/www"));
    session.StoreFile(LocalFile(QStringLiteral("a.html"), "new a"), QStringLiteral("a.html"), listed);
    listed.Group = QStringLiteral("www-data");
    session.ChangeDir(QStringLiteral("/www/sub"));
    session.StoreFile(LocalFile(QStringLiteral("b.html"), "new b"), QStringLiteral("b.html"), listed);
    struct stat after
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(b).constData(), &after), 0);
    EXPECT_EQ(FileBytesOrMissing(b), "new b");
    EXPECT_NE(after.st_ino, before.st_ino); // replaced whole, through the hidden name
    EXPECT_EQ(after.st_gid, web);
    EXPECT_TRUE(Logged.filter(QStringLiteral("異なる")).isEmpty()) << Logged.join(u'\n').toStdString();
}

// Every reason for a direct store is said once per connection, the first
// time a page goes directly for it, whatever was said before.
TEST_F(FtpSessionTest, EachReasonForDirectStoresIsSaidOnce)
{
    if (!TestSupport::RunsAsRoot())
        GTEST_SKIP() << TestSupport::NeedsRoot("gives pages to other users");
    TestSupport::TFtpServerQuirks quirks;
    quirks.Umask = QStringLiteral("077");
    TestSupport::TFtpServer server(Root.path(), User, Password, quirks);
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    struct TPage
    {
        const char *name;
        unsigned mode;
        uid_t uid;
        const char *owner, *group;
    };
    // Only their groups read g.html and g2.html; o.html and o2.html are
    // another's.
    const TPage pages[] = {{"g.html", 0640, 0, "root", "root"},
                           {"o.html", 0644, 65534, "nobody", "nogroup"},
                           {"g2.html", 0640, 0, "root", "root"},
                           {"o2.html", 0644, 65534, "nobody", "nogroup"}};
    TFtpSession session(Log);
    session.Connect(ConfigFor(server.Port(), true));
    session.ChangeDir(QStringLiteral("/www"));
    for (const TPage &p : pages) {
        const QString path = Root.filePath(QStringLiteral("www/") + QLatin1String(p.name));
        WriteFileBytes(path, "old");
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), p.mode), 0);
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), p.uid, p.uid), 0);
        Ftp::TReplacedFile listed;
        listed.Mode = p.mode;
        listed.Owner = QLatin1String(p.owner);
        listed.Group = QLatin1String(p.group);
        session.StoreFile(LocalFile(QLatin1String(p.name), "new"), QLatin1String(p.name), listed);
        EXPECT_EQ(FileBytesOrMissing(path), "new") << p.name;
    }
    EXPECT_EQ(server.Commands().filter(QRegularExpression(QStringLiteral("^STOR [go]"))),
              QStringList({"STOR g.html", "STOR o.html", "STOR g2.html", "STOR o2.html"}));
    const QStringList said = Logged.filter(QStringLiteral("直接送信"));
    ASSERT_EQ(said.size(), 2) << Logged.join(u'\n').toStdString();
    EXPECT_TRUE(said[0].startsWith(QStringLiteral("/www/g.html はグループのユーザーだけが読める")))
        << said[0].toStdString();
    EXPECT_TRUE(said[1].startsWith(QStringLiteral("/www/o.html の所有者とグループ（nobody nogroup）")))
        << said[1].toStdString();
}

// A page that is a link to another page of the upload never writes that
// page: the link gives way to the page where its readers keep it, through the
// temporary name, or, where the server takes no hidden name, by deleting the
// link first; else the link stays and the store fails saying why.
TEST_F(FtpSessionTest, APageThatLinksToAnotherPageNeverWritesIt)
{
    if (!TestSupport::RunsAsRoot())
        GTEST_SKIP() << TestSupport::NeedsRoot("the pages are root's, as the FTP server's new files must be");
    struct Case
    {
        const char *name;
        TestSupport::TFtpServerQuirks quirks;
        unsigned mode; // of b.html, the page a.html links to
        QStringList sent;
        QString logged; // in what the log says of a.html; none: nothing
        QString error;  // the failure's second line; none: stored
    };
    const auto quirks = [](const char *umask, auto set) {
        TestSupport::TFtpServerQuirks q;
        q.Umask = QLatin1String(umask);
        set(q);
        return q;
    };
    const QString tmp = Temporary("a.html");
    const QString why =
        QStringLiteral("/www/a.html はアップロードする別のページ /www/b.html へのシンボリックリンクのため"
                       "直接は送信できず、一時ファイルを使って置き換えると");
    const QString noTemporary = QStringLiteral("/www/a.html はアップロードする別のページ /www/b.html へのシンボリック"
                                               "リンクのため直接は送信できず、一時ファイルも使えません。");
    const QString notKnown =
        noTemporary +
        "FTPサーバーがファイルの属性の変更（SITE CHMOD）を受け付けず、新しいファイルの属性は送信するまで分からず、"
        "所有者もこの接続ではまだ分かりません。リンクを削除して置き換えると他のユーザーとグループ root のユーザーと"
        "所有者（root）が読めなくなるかどうかをFTPサーバーの一覧から確かめられないため、/www/a.html は元のまま残しまし"
        "た。置き換えるには、FTPサーバーでユーザー tester に、ファイルの属性の変更（SITE CHMOD）を許可してください。";
    const Case cases[] = {
        {"an ordinary server",
         quirks("077", [](auto &) {}),
         0644,
         {"STOR " + tmp, "SITE CHMOD 644 " + tmp, "RNFR " + tmp, "RNTO a.html"},
         {},
         {}},
        {"no SITE CHMOD, new files readable",
         quirks("022", [](auto &q) { q.RefuseChmod = true; }),
         0644,
         {"STOR " + tmp, "SITE CHMOD 644 " + tmp, "DELE " + tmp, "STOR " + tmp, "RNFR " + tmp, "RNTO a.html"},
         "一時ファイルに送信してからリンクと置き換えました。属性（644）は保てず",
         {}},
        {"no SITE CHMOD, new files private",
         quirks("077", [](auto &q) { q.RefuseChmod = true; }),
         0644,
         {"STOR " + tmp, "SITE CHMOD 644 " + tmp, "DELE " + tmp, "STOR " + tmp, "DELE " + tmp},
         {},
         why +
             "他のユーザーとグループ root のユーザーが読めなくなるため、/www/a.html は元のまま残しました。"
             "置き換えるには、FTPサーバーでユーザー tester に、ファイルの属性の変更（SITE CHMOD）を許可してください。"},
        // Before the link is deleted, SITE CHMOD is asked of b.html with
        // the mode it has, which changes nothing: the new file will get the
        // page's mode, which everyone may read.
        {"no hidden names",
         quirks("077", [](auto &q) { q.RefuseHiddenNames = true; }),
         0644,
         {"STOR " + tmp, "SITE CHMOD 644 b.html", "DELE a.html", "STOR a.html", "SITE CHMOD 644 a.html"},
         "リンクを削除してからページを送信しました。",
         {}},
        {"no hidden names, new files readable",
         quirks("022", [](auto &q) { q.RefuseHiddenNames = true; }),
         0644,
         {"STOR " + tmp, "SITE CHMOD 644 b.html", "DELE a.html", "STOR a.html", "SITE CHMOD 644 a.html"},
         "リンクを削除してからページを送信しました。",
         {}},
        // SITE CHMOD refused and no new file of the folder seen yet: what a
        // new file would get is not known before the link goes, so it stays,
        // however readable the server's new files would have turned out.
        {"no hidden names, no SITE CHMOD, new files readable",
         quirks("022",
                [](auto &q) {
                    q.RefuseHiddenNames = true;
                    q.RefuseChmod = true;
                }),
         0644,
         {"STOR " + tmp, "SITE CHMOD 644 b.html"},
         {},
         notKnown},
        // Before, the link went and the new file then showed 0600: the
        // check now comes before the delete.
        {"no hidden names, no SITE CHMOD, new files private",
         quirks("077",
                [](auto &q) {
                    q.RefuseHiddenNames = true;
                    q.RefuseChmod = true;
                }),
         0644,
         {"STOR " + tmp, "SITE CHMOD 644 b.html"},
         {},
         notKnown},
        // A listing without modes would not have told afterwards either; the
        // link stays before it is deleted.
        {"no hidden names, no SITE CHMOD, a listing without modes",
         quirks("022",
                [](auto &q) {
                    q.RefuseHiddenNames = true;
                    q.RefuseChmod = true;
                    q.Listing = QStringLiteral("bare");
                }),
         0644,
         {"STOR " + tmp, "SITE CHMOD 644 b.html"},
         {},
         notKnown},
        // Known before the link goes: a new file could not be shown to keep
        // the group. SITE CHMOD gives the mode, but nothing has shown whose
        // a new file would be.
        {"the linked page read by its group alone, no hidden names",
         quirks("077", [](auto &q) { q.RefuseHiddenNames = true; }),
         0640,
         {"STOR " + tmp, "SITE CHMOD 640 b.html"},
         {},
         noTemporary +
             "新しいファイルには元の属性（640）を与えられますが、所有者もこの接続ではまだ分かりません。"
             "リンクを削除して置き換えるとグループ root のユーザーと所有者（root）が読めなくなるかどうかをFTPサーバーの"
             "一覧から確かめられないため、/www/a.html は元のまま残しました。"},
        {"the linked page read by its group alone",
         quirks("077", [](auto &) {}),
         0640,
         {"STOR " + tmp, "SITE CHMOD 640 " + tmp, "DELE " + tmp},
         {},
         why + "グループ root のユーザーが読めなくなるかどうかをFTPサーバーの一覧から確かめられないため、/www/a.html "
               "は元のまま残しました。"},
    };
    const QString page = Root.filePath(QStringLiteral("www/a.html"));
    const QString linked = Root.filePath(QStringLiteral("www/b.html"));
    const QString local = LocalFile(QStringLiteral("a.html"), "new a");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(page);
        WriteFileBytes(linked, "old b");
        ASSERT_EQ(::chmod(QFile::encodeName(linked).constData(), c.mode), 0);
        ASSERT_TRUE(QFile::link(QStringLiteral("b.html"), page));
        TestSupport::TFtpServer server(Root.path(), User, Password, c.quirks);
        ASSERT_TRUE(server.Start()) << server.Error().toStdString();
        Logged.clear();
        TFtpSession session(Log);
        session.Connect(ConfigFor(server.Port(), true));
        session.ChangeDir(QStringLiteral("/www"));
        Ftp::TReplacedFile listed;
        listed.Mode = c.mode;
        listed.Owner = listed.Group = QStringLiteral("root");
        listed.LinkedPage = listed.FileName = QStringLiteral("b.html");
        EXPECT_EQ(StoreFailure(session, local, QStringLiteral("a.html"), listed), c.error);

        EXPECT_EQ(server.Commands().filter(QRegularExpression(QStringLiteral("^(STOR|SITE|RNFR|RNTO|DELE)"))), c.sent);
        EXPECT_EQ(FileBytesOrMissing(linked), "old b");
        EXPECT_EQ(ModeOf(linked), c.mode);
        const bool replaced = c.sent.contains(QStringLiteral("RNTO a.html")) || c.sent.contains("STOR a.html");
        EXPECT_EQ(QFileInfo(page).isSymLink(), !replaced);
        if (replaced) {
            EXPECT_EQ(FileBytesOrMissing(page), "new a");
            EXPECT_EQ(ModeOf(page), c.mode);
        }
        EXPECT_EQ(Entries(Www()).filter(QRegularExpression(QStringLiteral("^\\."))), QStringList());
        ExpectLogged(Logged, QStringLiteral("/www/a.html"), c.logged);
    }
}

// Where the server refuses SITE CHMOD (asked once, of the linked page's own
// file) and no new file of the folder has shown what the server gives, a new
// file's mode is not known before the link would go: every link to the page
// stays rather than give way to a file that might not serve its readers.
TEST_F(FtpSessionTest, ALinkToAPageStaysWhereTheNewFilesModeCannotBeKnownBeforehand)
{
    if (!TestSupport::RunsAsRoot())
        GTEST_SKIP() << TestSupport::NeedsRoot("the pages are root's, as the FTP server's new files must be");
    TestSupport::TFtpServerQuirks quirks;
    quirks.Umask = QStringLiteral("022");
    quirks.RefuseHiddenNames = true;
    quirks.RefuseChmod = true;
    TestSupport::TFtpServer server(Root.path(), User, Password, quirks);
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    WriteFileBytes(Root.filePath(QStringLiteral("www/b.html")), "old b");
    for (const char *name : {"a.html", "d.html"}) {
        QFile::remove(Root.filePath(QStringLiteral("www/") + QLatin1String(name)));
        ASSERT_TRUE(QFile::link(QStringLiteral("b.html"), Root.filePath(QStringLiteral("www/") + QLatin1String(name))));
    }
    TFtpSession session(Log);
    session.Connect(ConfigFor(server.Port(), true));
    session.ChangeDir(QStringLiteral("/www"));
    Ftp::TReplacedFile listed;
    listed.Mode = 0644;
    listed.Owner = listed.Group = QStringLiteral("root");
    listed.LinkedPage = listed.FileName = QStringLiteral("b.html");
    // Before, the first link went (and its new file showed 0644); now it
    // stays as the second does.
    for (const QString &name : {QStringLiteral("a.html"), QStringLiteral("d.html")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(
            StoreFailure(session, LocalFile(name, "new"), name, listed),
            QStringLiteral("/www/%1 はアップロードする別のページ /www/b.html へのシンボリックリンクのため直接は"
                           "送信できず、一時ファイルも使えません。FTPサーバーがファイルの属性の変更（SITE CHMOD）"
                           "を受け付けず、新しいファイルの属性は送信するまで分からず、所有者もこの接続ではまだ分かり"
                           "ません。リンクを削除して置き換えると他のユーザーとグループ root のユーザーと所有者"
                           "（root）が読めなくなるかどうかをFTPサーバーの一覧から確かめられないため、/www/%1 は元の"
                           "まま残しました。置き換えるには、FTPサーバーでユーザー tester に、ファイルの属性の変更"
                           "（SITE CHMOD）を許可してください。")
                .arg(name));
        EXPECT_TRUE(QFileInfo(Root.filePath(QStringLiteral("www/") + name)).isSymLink());
    }
    EXPECT_EQ(server.Commands().filter(QRegularExpression(QStringLiteral("^(STOR|SITE|RNFR|RNTO|DELE)"))),
              QStringList({"STOR " + Temporary("a.html"), "SITE CHMOD 644 b.html"}));
    EXPECT_EQ(FileBytesOrMissing(Root.filePath(QStringLiteral("www/b.html"))), "old b");
    EXPECT_EQ(ModeOf(Root.filePath(QStringLiteral("www/b.html"))), 0644u);
}

// Where the server takes no hidden name and will not delete the link either,
// the link stays and the store fails saying so. SITE CHMOD, asked of b.html
// before the delete, shows that the new file would get the page's mode.
TEST_F(FtpSessionTest, ALinkToAnotherPageThatCannotBeDeletedStays)
{
    const QString tmp = Temporary("a.html");
    TScriptedFtpCues cues;
    cues.Refusals = {"STOR " + tmp + "=553 Prohibited file name.", "DELE a.html=550 Permission denied."};
    TScriptedFtpServer server(Root.path(), User, Password, cues);
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    const QString page = Root.filePath(QStringLiteral("www/a.html"));
    QFile::remove(page);
    WriteFileBytes(Root.filePath(QStringLiteral("www/b.html")), "old b");
    ASSERT_TRUE(QFile::link(QStringLiteral("b.html"), page));
    TFtpSession session(Log);
    session.Connect(ConfigFor(server.Port(), true));
    session.ChangeDir(QStringLiteral("/www"));
    Ftp::TReplacedFile listed;
    listed.Mode = 0644;
    listed.LinkedPage = listed.FileName = QStringLiteral("b.html");
    try {
        session.StoreFile(LocalFile(QStringLiteral("a.html"), "new a"), QStringLiteral("a.html"), listed);
        ADD_FAILURE() << "stored";
    } catch (const Ftp::EFtpReplyError &e) {
        EXPECT_EQ(
            e.Message(),
            QStringLiteral("ファイル /www/a.html を送信できませんでした。\n/www/a.html はアップロードする"
                           "別のページ /www/b.html へのシンボリックリンクのため直接は送信できず、"
                           "一時ファイルからの置き換えもリンクの削除（550 Permission denied.）も"
                           "できないため、/www/a.html は元のまま残しました。置き換えるには、FTPサーバーでユーザー "
                           "tester に、ドットで始まる名前のファイルの作成を許可してください。"));
    }
    EXPECT_EQ(server.Commands().filter(QRegularExpression(QStringLiteral("^(STOR|SITE|RNFR|RNTO|DELE)"))),
              QStringList({"STOR " + tmp, "SITE CHMOD 644 b.html", "DELE a.html"}));
    EXPECT_TRUE(QFileInfo(page).isSymLink());
    EXPECT_EQ(FileBytesOrMissing(Root.filePath(QStringLiteral("www/b.html"))), "old b");
}

// A name of a file of several names, or a link to another page, is deleted
// only where what the connection has seen shows that the new file keeps the
// page's readers: SITE CHMOD is asked of the page's own file first, and the
// login name never stands in for a new file's owner (the server may write as
// another user). Else nothing is deleted: the page, its other name and the
// linked page stay as they were, and the failure says what was seen.
TEST_F(FtpSessionTest, ANameIsDeletedOnlyWhereWhatWasSeenKeepsThePagesReaders)
{
    if (!TestSupport::RunsAsRoot())
        GTEST_SKIP() << TestSupport::NeedsRoot("gives pages to other users and runs the FTP server as another user");
    enum class TNames
    {
        ListedTwice, // the listing counts two names, the folder holds one
        HardLink,    // a.html has a second name, backup.html
        LinkToPage,  // a.html links to the page b.html
    };
    struct Case
    {
        const char *name;
        const char *login;
        TestSupport::TFtpServerQuirks quirks;
        TNames names;
        unsigned mode; // of the file a.html's name leads to
        uid_t uid;
        gid_t gid;
        Ftp::TReplacedFile listed;
        QStringList sent;
        QString error; // the failure's second line
    };
    const auto quirks = [](bool asNobody, bool refuseChmod) {
        TestSupport::TFtpServerQuirks q;
        q.Umask = QStringLiteral("077");
        q.RefuseHiddenNames = true;
        q.RefuseChmod = refuseChmod;
        if (asNobody)
            q.AsUser = QStringLiteral("65534:65534");
        return q;
    };
    const auto listed = [](unsigned mode, const char *owner, int links, const char *linkedPage = "") {
        Ftp::TReplacedFile replaced;
        replaced.Mode = mode;
        replaced.Owner = replaced.Group = QLatin1String(owner);
        replaced.Links = links;
        replaced.LinkedPage = QLatin1String(linkedPage);
        replaced.FileName = *linkedPage ? replaced.LinkedPage : QStringLiteral("a.html");
        return replaced;
    };
    const QString tmp = Temporary("a.html");
    const QString severalNames = QStringLiteral("/www/a.html は他の名前（ハードリンク）も持つファイル（名前 2 個）"
                                                "のため直接は送信できず、一時ファイルも使えません。");
    const QString notSeen = QStringLiteral("FTPサーバーがファイルの属性の変更（SITE CHMOD）を受け付けず、新しいファイル"
                                           "の属性は送信するまで分からず、所有者もこの接続ではまだ分かりません。");
    // The page of daemon, the login name; the server runs as nobody, so it
    // may neither give daemon's file a mode nor show whose a new file is.
    const QString daemonsOwn = QStringLiteral(
        "所有者（daemon）が読めなくなるかどうかをFTPサーバーの一覧から確かめられないため、/www/a.html は元のまま"
        "残しました。");
    const Case cases[] = {
        {"a page only the login name's owner reads, listed with two names",
         "daemon",
         quirks(true, false),
         TNames::ListedTwice,
         0600,
         1,
         1,
         listed(0600, "daemon", 2),
         {"STOR " + tmp, "SITE CHMOD 600 a.html"},
         severalNames + notSeen + "この名前を削除して置き換えると" + daemonsOwn},
        {"a page only the login name's owner reads, with a second name",
         "daemon",
         quirks(true, false),
         TNames::HardLink,
         0600,
         1,
         1,
         listed(0600, "daemon", 2),
         {"STOR " + tmp, "SITE CHMOD 600 a.html"},
         severalNames + notSeen + "この名前を削除して置き換えると" + daemonsOwn},
        {"a link to a page only the login name's owner reads",
         "daemon",
         quirks(true, false),
         TNames::LinkToPage,
         0600,
         1,
         1,
         listed(0600, "daemon", 1, "b.html"),
         {"STOR " + tmp, "SITE CHMOD 600 b.html"},
         QStringLiteral("/www/a.html はアップロードする別のページ /www/b.html へのシンボリックリンクのため直接は送信"
                        "できず、一時ファイルも使えません。") +
             notSeen + "リンクを削除して置き換えると" + daemonsOwn},
        // Everyone reads it, but the server would not show a new file's mode
        // before the name is gone: SITE CHMOD alone would have let it through.
        {"a page everyone reads, with a second name, no SITE CHMOD, new files private",
         "tester",
         quirks(false, true),
         TNames::HardLink,
         0644,
         0,
         0,
         listed(0644, "root", 2),
         {"STOR " + tmp, "SITE CHMOD 644 a.html"},
         severalNames + notSeen +
             "この名前を削除して置き換えると他のユーザーとグループ root "
             "のユーザーと所有者（root）が読めなくなるかどうか"
             "をFTPサーバーの一覧から確かめられないため、/www/a.html は元のまま残しました。置き換えるには、FTPサーバー"
             "でユーザー tester に、ファイルの属性の変更（SITE CHMOD）を許可してください。"},
    };
    const QString page = Root.filePath(QStringLiteral("www/a.html"));
    const QString backup = Root.filePath(QStringLiteral("www/backup.html"));
    const QString linked = Root.filePath(QStringLiteral("www/b.html"));
    const QString local = LocalFile(QStringLiteral("a.html"), "new a");
    for (const QString &path : {Root.path(), Www(), Root.filePath(QStringLiteral("www/sub"))})
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &path : {page, backup, linked})
            QFile::remove(path);
        const QString file = c.names == TNames::LinkToPage ? linked : page;
        WriteFileBytes(file, "old");
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), c.mode), 0);
        ASSERT_EQ(::chown(QFile::encodeName(file).constData(), c.uid, c.gid), 0);
        if (c.names == TNames::HardLink) {
            ASSERT_EQ(::link(QFile::encodeName(page).constData(), QFile::encodeName(backup).constData()), 0);
        }
        if (c.names == TNames::LinkToPage) {
            ASSERT_TRUE(QFile::link(QStringLiteral("b.html"), page));
        }
        struct stat before
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &before), 0);
        TestSupport::TFtpServer server(Root.path(), QLatin1String(c.login), Password, c.quirks);
        ASSERT_TRUE(server.Start()) << server.Error().toStdString();
        TFtpSession session(Log);
        session.Connect(ConfigFor(server.Port(), true, Password, QLatin1String(c.login)));
        session.ChangeDir(QStringLiteral("/www"));
        EXPECT_EQ(StoreFailure(session, local, QStringLiteral("a.html"), c.listed), c.error);

        EXPECT_EQ(server.Commands().filter(QRegularExpression(QStringLiteral("^(STOR|SITE|RNFR|RNTO|DELE)"))), c.sent);
        EXPECT_EQ(FileBytesOrMissing(page), "old");
        EXPECT_EQ(QFileInfo(page).isSymLink(), c.names == TNames::LinkToPage);
        struct stat after
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(page).constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        EXPECT_EQ(after.st_uid, c.uid);
        EXPECT_EQ(after.st_gid, c.gid);
        EXPECT_EQ(after.st_nlink, c.names == TNames::HardLink ? 2u : 1u);
        if (c.names == TNames::HardLink) {
            EXPECT_EQ(FileBytesOrMissing(backup), "old");
        }
        EXPECT_EQ(Entries(Www()).filter(QRegularExpression(QStringLiteral("^\\."))), QStringList());
    }
}

// What the server gave a new file of the folder that got no SITE CHMOD is
// what it gives the next: a page no one reads needs no check, and its new
// file shows the server's mode, by which the next page of several names is
// judged before its name is deleted.
TEST_F(FtpSessionTest, TheModeANewFileGotJudgesTheNextNameBeforeItIsDeleted)
{
    if (!TestSupport::RunsAsRoot())
        GTEST_SKIP() << TestSupport::NeedsRoot("the pages are root's, as the FTP server's new files must be");
    struct Case
    {
        const char *umask;
        QStringList sent;
        QString error; // b.html's failure's second line; none: stored
    };
    const QString tmp = Temporary("a.html");
    const QStringList replacingA = {"STOR " + tmp, "SITE CHMOD 200 a.html", "DELE a.html", "STOR a.html"};
    const Case cases[] = {
        {"022", replacingA + QStringList{"DELE b.html", "STOR b.html"}, {}},
        {"077", replacingA,
         "/www/b.html は他の名前（ハードリンク）も持つファイル（名前 2 個）のため直接は送信できず、一時ファイルも使えま"
         "せん。新しいファイルの属性はFTPサーバーが与える 600 になり、所有者とグループは root root です。この名前を削除"
         "して置き換えると他のユーザーとグループ root のユーザーが読めなくなるため、/www/b.html は元のまま残しました。"
         "置き換えるには、FTPサーバーでユーザー tester に、ファイルの属性の変更（SITE CHMOD）を許可してください。"},
    };
    const QString pageA = Root.filePath(QStringLiteral("www/a.html")),
                  keptA = Root.filePath(QStringLiteral("www/a0.html"));
    const QString pageB = Root.filePath(QStringLiteral("www/b.html")),
                  keptB = Root.filePath(QStringLiteral("www/b0.html"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.umask);
        for (const auto &[page, kept, mode] : {std::tuple{pageA, keptA, 0200}, std::tuple{pageB, keptB, 0644}}) {
            QFile::remove(page);
            QFile::remove(kept);
            WriteFileBytes(page, "old");
            ASSERT_EQ(::chmod(QFile::encodeName(page).constData(), mode), 0);
            ASSERT_EQ(::link(QFile::encodeName(page).constData(), QFile::encodeName(kept).constData()), 0);
        }
        TestSupport::TFtpServerQuirks quirks;
        quirks.Umask = QLatin1String(c.umask);
        quirks.RefuseChmod = true;
        quirks.RefuseHiddenNames = true;
        TestSupport::TFtpServer server(Root.path(), User, Password, quirks);
        ASSERT_TRUE(server.Start()) << server.Error().toStdString();
        TFtpSession session(Log);
        session.Connect(ConfigFor(server.Port(), true));
        session.ChangeDir(QStringLiteral("/www"));
        Ftp::TReplacedFile listed;
        listed.Owner = listed.Group = QStringLiteral("root");
        listed.Links = 2;
        listed.Mode = 0200;
        listed.FileName = QStringLiteral("a.html");
        EXPECT_EQ(StoreFailure(session, LocalFile(QStringLiteral("a.html"), "new"), QStringLiteral("a.html"), listed),
                  QString());
        listed.Mode = 0644;
        listed.FileName = QStringLiteral("b.html");
        EXPECT_EQ(StoreFailure(session, LocalFile(QStringLiteral("b.html"), "new"), QStringLiteral("b.html"), listed),
                  c.error);

        const QStringList commands = server.Commands();
        EXPECT_EQ(commands.filter(QRegularExpression(QStringLiteral("^(STOR|SITE|RNFR|RNTO|DELE)"))), c.sent);
        EXPECT_TRUE(commands.contains(QStringLiteral("LIST -a a.html"))) << commands.join(u'\n').toStdString();
        EXPECT_EQ(FileBytesOrMissing(pageA), "new");
        EXPECT_EQ(FileBytesOrMissing(keptA), "old");
        EXPECT_EQ(FileBytesOrMissing(pageB), c.error.isEmpty() ? "new" : "old");
        EXPECT_EQ(FileBytesOrMissing(keptB), "old");
        EXPECT_EQ(ModeOf(pageB), 0644u);
        EXPECT_EQ(ModeOf(keptB), 0644u);
    }
}

// A page only its owner reads, on the ordinary path, where the temporary
// file's own listing is empty: whose a new file would be is not seen (the
// login name tells nothing), so the page is never renamed over. It goes
// directly, which keeps its owner, or where the server will not write it so,
// it stays.
TEST_F(FtpSessionTest, APageOnlyItsOwnerReadsIsNotRenamedOverWhereANewFilesOwnerIsNotListed)
{
    struct Case
    {
        const char *name;
        QStringList refusals;
        QStringList sent;
        QString error; // the failure's second line; none: stored
    };
    const QString tmp = Temporary("a.html");
    const QStringList tried = {"STOR " + tmp, "SITE CHMOD 600 " + tmp, "DELE " + tmp, "STOR a.html"};
    const Case cases[] = {
        {"direct store taken", {}, tried, {}},
        {"direct store refused",
         {"STOR a.html=550 Permission denied."},
         tried + QStringList{"STOR " + tmp, "SITE CHMOD 600 " + tmp, "DELE " + tmp},
         "FTPサーバーが /www/a.html への直接の書き込みを受け付けず（550 Permission "
         "denied.）、一時ファイルを使って置き換"
         "えると所有者（tester）が読めなくなるかどうかをFTPサーバーの一覧から確かめられないため、/www/a.html は元のまま"
         "残しました。置き換えるには、FTPサーバーでユーザー tester に、/www/a.html への書き込みを許可してください。"},
    };
    const QString page = Root.filePath(QStringLiteral("www/a.html"));
    const QString local = LocalFile(QStringLiteral("a.html"), "new a");
    Ftp::TReplacedFile listed;
    listed.Mode = 0600;
    listed.Owner = User; // the login name
    listed.Group = QStringLiteral("users");
    listed.FileName = QStringLiteral("a.html");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(page, "old a");
        ASSERT_EQ(::chmod(QFile::encodeName(page).constData(), 0600), 0);
        struct stat before
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(page).constData(), &before), 0);
        TScriptedFtpCues cues;
        cues.HideDotNames = true;
        cues.Refusals = c.refusals;
        TScriptedFtpServer server(Root.path(), User, Password, cues);
        ASSERT_TRUE(server.Start()) << server.Error().toStdString();
        Logged.clear();
        TFtpSession session(Log);
        session.Connect(ConfigFor(server.Port(), true));
        session.ChangeDir(QStringLiteral("/www"));
        EXPECT_EQ(StoreFailure(session, local, QStringLiteral("a.html"), listed), c.error);

        EXPECT_EQ(server.Commands().filter(QRegularExpression(QStringLiteral("^(STOR|SITE|RNFR|RNTO|DELE)"))), c.sent);
        EXPECT_EQ(FileBytesOrMissing(page), c.error.isEmpty() ? "new a" : "old a");
        struct stat after
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(page).constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode & 07777, 0600u);
        EXPECT_EQ(Entries(Www()), QStringList({"a.html", "sub"}));
        ExpectLogged(Logged, QStringLiteral("/www/a.html"),
                     c.error.isEmpty()
                         ? QStringLiteral("/www/a.html は所有者だけが読めるファイルで、新しく作るファイルの"
                                          "所有者が一覧から分からないため")
                         : QString());
    }
}

// A page the server has but no listing shows (proftpd's HideFiles) may be
// a link to anything or one name of many: it is never written where its
// name leads. Only a new file everyone may read replaces it, through the
// hidden name; else it stays as it was.
TEST_F(FtpSessionTest, APageNoListingShowsIsReplacedOnlyByANewFileEveryoneReads)
{
    if (!TestSupport::RunsAsRoot())
        GTEST_SKIP() << TestSupport::NeedsRoot("the pages are root's, as the FTP server's new files must be");
    struct Case
    {
        const char *name;
        const char *umask;
        bool refuseHidden;
        bool link; // a.html links to keep.html
        QStringList sent;
        QString error; // the failure's second line; none: stored
    };
    const QString tmp = Temporary("a.html");
    const QStringList through = {"STOR " + tmp, "RNFR " + tmp, "RNTO a.html"};
    const QString unseen = QStringLiteral("/www/a.html はFTPサーバーにありますが、どの一覧にも表示されないため、属性も"
                                          "所有者も、だれが読めていたかも分かりません。");
    const QString showIt =
        QStringLiteral("置き換えるには、FTPサーバーで /www/a.html を一覧に表示するようにしてください。");
    const QString namesRefused = unseen +
                                 "FTPサーバーがドットで始まる名前のファイルの作成を受け付けないため、/www/a.html "
                                 "は元のまま残しました。" +
                                 showIt;
    const Case cases[] = {
        {"new files readable", "022", false, false, through, {}},
        {"new files private",
         "077",
         false,
         false,
         {"STOR " + tmp, "DELE " + tmp},
         unseen + "新しいファイルの属性（600）ではすべてのユーザーが読めないため、/www/a.html は元のまま残しました。" +
             showIt},
        {"hidden names refused", "022", true, false, {"STOR " + tmp}, namesRefused},
        {"a link, new files readable", "022", false, true, through, {}},
        {"a link, hidden names refused", "022", true, true, {"STOR " + tmp}, namesRefused},
    };
    const QString page = Root.filePath(QStringLiteral("www/a.html"));
    const QString target = Root.filePath(QStringLiteral("www/keep.html"));
    const QString local = LocalFile(QStringLiteral("a.html"), "new a");
    Ftp::TReplacedFile listed;
    listed.Unseen = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(page);
        QFile::remove(target);
        WriteFileBytes(target, "kept");
        const QString file = c.link ? target : page;
        if (c.link) {
            ASSERT_TRUE(QFile::link(QStringLiteral("keep.html"), page));
        } else {
            WriteFileBytes(page, "old a");
        }
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);
        struct stat before
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &before), 0);
        TestSupport::TFtpServerQuirks quirks;
        quirks.Hidden = {QStringLiteral("a.html")};
        quirks.Umask = QLatin1String(c.umask);
        quirks.RefuseHiddenNames = c.refuseHidden;
        TestSupport::TFtpServer server(Root.path(), User, Password, quirks);
        ASSERT_TRUE(server.Start()) << server.Error().toStdString();
        Logged.clear();
        TFtpSession session(Log);
        session.Connect(ConfigFor(server.Port(), true));
        session.ChangeDir(QStringLiteral("/www"));
        EXPECT_EQ(StoreFailure(session, local, QStringLiteral("a.html"), listed), c.error);

        EXPECT_EQ(server.Commands().filter(QRegularExpression(QStringLiteral("^(STOR|SITE|RNFR|RNTO|DELE)"))), c.sent);
        const bool stored = c.error.isEmpty();
        EXPECT_EQ(FileBytesOrMissing(page), stored ? "new a" : c.link ? "kept" : "old a");
        EXPECT_EQ(FileBytesOrMissing(target), "kept");
        EXPECT_EQ(QFileInfo(page).isSymLink(), c.link && !stored);
        struct stat after
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(stored ? page : file).constData(), &after), 0);
        EXPECT_EQ(after.st_ino == before.st_ino, !stored);
        EXPECT_EQ(after.st_mode & 07777, stored ? 0644u : 0640u);
        EXPECT_EQ(Entries(Www()).filter(QRegularExpression(QStringLiteral("^\\."))), QStringList());
        ExpectLogged(Logged, QStringLiteral("/www/a.html"),
                     stored ? unseen + "新しいファイルはすべてのユーザーが読める属性（644）のため、一時ファイルに送信"
                                       "してから置き換えました。"
                            : QString());
    }
}

// A page no listing shows stays where the temporary file's listing shows no
// mode, or where the server renames nothing.
TEST_F(FtpSessionTest, APageNoListingShowsStaysWhereItsNewFileIsNotListedOrNotRenamed)
{
    struct Case
    {
        const char *name;
        TScriptedFtpCues cues;
        QStringList sent;
        QString why; // in the failure's second line
    };
    const QString tmp = Temporary("a.html");
    const auto cue = [](auto set) {
        TScriptedFtpCues cues;
        set(cues);
        return cues;
    };
    const Case cases[] = {
        {"the temporary file not listed",
         cue([](TScriptedFtpCues &c) { c.HideDotNames = true; }),
         {"STOR " + tmp, "DELE " + tmp},
         "新しいファイルの属性が一覧から分からない"},
        {"no rename",
         cue([](TScriptedFtpCues &c) { c.Rename = "none"; }),
         {"STOR " + tmp, "RNFR " + tmp, "DELE " + tmp},
         "FTPサーバーが一時ファイルの名前の変更を受け付けない"},
    };
    const QString page = Root.filePath(QStringLiteral("www/a.html"));
    const QString local = LocalFile(QStringLiteral("a.html"), "new a");
    Ftp::TReplacedFile listed;
    listed.Unseen = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TScriptedFtpServer server(Root.path(), User, Password, c.cues);
        ASSERT_TRUE(server.Start()) << server.Error().toStdString();
        Logged.clear();
        TFtpSession session(Log);
        session.Connect(ConfigFor(server.Port(), true));
        session.ChangeDir(QStringLiteral("/www"));
        EXPECT_EQ(StoreFailure(session, local, QStringLiteral("a.html"), listed),
                  "/www/a.html はFTPサーバーにありますが、どの一覧にも表示されないため、属性も所有者も、だれが読めて"
                  "いたかも分かりません。" +
                      c.why +
                      "ため、/www/a.html は元のまま残しました。置き換えるには、FTPサーバーで /www/a.html を一覧に"
                      "表示するようにしてください。");

        EXPECT_EQ(server.Commands().filter(QRegularExpression(QStringLiteral("^(STOR|SITE|RNFR|RNTO|DELE)"))), c.sent);
        EXPECT_EQ(FileBytesOrMissing(page), "old a");
        EXPECT_EQ(Entries(Www()), QStringList({"a.html", "sub"}));
        // Nothing says it was replaced.
        ExpectLogged(Logged, QStringLiteral("/www/a.html"), {});
    }
}

// Whether the server would give one page its owner's write bit says nothing
// of the next page: its failure advises only what would let it through.
TEST_F(FtpSessionTest, ARefusedWriteBitOfOnePageLeavesTheAdviceForTheNextAsItWas)
{
    TScriptedFtpCues cues;
    cues.Refusals = {"STOR " + Temporary("a.html") + "=553 Prohibited file name.", "STOR a.html=550 Permission denied.",
                     "STOR b.html=550 Permission denied.", "SITE CHMOD 644 a.html=550 Operation not permitted."};
    WriteFileBytes(Root.filePath(QStringLiteral("www/b.html")), "old b");
    TScriptedFtpServer server(Root.path(), User, Password, cues);
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    TFtpSession session(Log);
    session.Connect(ConfigFor(server.Port(), true));
    session.ChangeDir(QStringLiteral("/www"));
    Ftp::TReplacedFile readOnly; // the user's own, as far as the listing tells
    readOnly.Mode = 0444;
    readOnly.FileName = QStringLiteral("a.html");
    EXPECT_EQ(StoreFailure(session, LocalFile(QStringLiteral("a.html"), "new a"), QStringLiteral("a.html"), readOnly),
              "550 Permission denied.\n置き換えるには、FTPサーバーでユーザー tester に、/www/a.html への書き込みか、"
              "ファイルの属性の変更（SITE CHMOD）を許可してください。");
    Ftp::TReplacedFile others;
    others.Mode = 0644;
    others.Owner = others.Group = QStringLiteral("root");
    others.FileName = QStringLiteral("b.html");
    EXPECT_EQ(StoreFailure(session, LocalFile(QStringLiteral("b.html"), "new b"), QStringLiteral("b.html"), others),
              "550 Permission denied.\n置き換えるには、FTPサーバーでユーザー tester に、/www/b.html への書き込みか、"
              "ドットで始まる名前のファイルの作成を許可してください。");
    EXPECT_EQ(server.Commands().filter(QRegularExpression(QStringLiteral("^(STOR|SITE|RNFR|RNTO|DELE)"))),
              QStringList({"STOR " + Temporary("a.html"), "STOR a.html", "SITE CHMOD 644 a.html", "STOR b.html"}));
    EXPECT_EQ(FileBytesOrMissing(Root.filePath(QStringLiteral("www/a.html"))), "old a");
    EXPECT_EQ(FileBytesOrMissing(Root.filePath(QStringLiteral("www/b.html"))), "old b");
}

// A refused hidden name sends the page directly, unless the refusal says
// the server's store is full: the page's own name would fare no better.
TEST_F(FtpSessionTest, ARefusedStoreOfTheHiddenNameTriesThePagesNameUnlessTheStoreIsFull)
{
    struct Case
    {
        QString refusal;
        QStringList sent;
    };
    const Case cases[] = {
        {"553 Could not create file.", {"STOR " + Temporary("a.html"), "STOR a.html"}},
        {"550 Permission denied.", {"STOR " + Temporary("a.html"), "STOR a.html"}},
        {"552 Quota exceeded.", {"STOR " + Temporary("a.html")}},
    };
    const QString page = LocalFile(QStringLiteral("a.html"), "new a");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.refusal.toStdString());
        TScriptedFtpCues cues;
        cues.Refusals = {"STOR=" + c.refusal};
        TScriptedFtpServer server(Root.path(), User, Password, cues);
        ASSERT_TRUE(server.Start()) << server.Error().toStdString();
        TFtpSession session(Log);
        session.Connect(ConfigFor(server.Port(), true));
        session.ChangeDir(QStringLiteral("/www"));
        try {
            session.StoreFile(page, QStringLiteral("a.html"));
            ADD_FAILURE() << "stored";
        } catch (const Ftp::EFtpReplyError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("ファイル /www/a.html を送信できませんでした。\n") + c.refusal);
        }
        EXPECT_EQ(server.Commands().filter(QRegularExpression(QStringLiteral("^STOR"))), c.sent);
        EXPECT_EQ(FileBytesOrMissing(Root.filePath(QStringLiteral("www/a.html"))), "old a");
    }
}

TEST(FtpSessionNames, TheTemporaryNamesOfAPageAreKnownWhateverTheirProcess)
{
    const QString own = TFtpSession::TemporaryName(QStringLiteral("review1.html"));
    EXPECT_EQ(TFtpSession::TemporaryNameOwner(own), QStringLiteral("review1.html"));
    struct Case
    {
        const char *entry;
        bool temporary;
    };
    const Case cases[] = {
        {".review1.html.4242.tmp", true},
        {".review1.html.1.tmp", true},
        {".review1.html..tmp", false},
        {".review1.html.42a.tmp", false},
        {".review1.html.42.tmp~", false},
        {"review1.html.42.tmp", false},
        {".review11.html.42.tmp", false},
        {".review1.htmlx42.tmp", false},
        {".review1.html.42.TMP", false},
        {".review1.html", false},
        {".review1.html.-42.tmp", false},
        // The whole name is the form: these are the user's own files.
        {"backup.review1.html.2024.tmp", false},
        {"x.review1.html.1.tmp", false},
        {"Xreview1.html.1.tmp", false},
        {".x.review1.html.1.tmp", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TFtpSession::TemporaryNameOwner(QLatin1String(c.entry)) == QStringLiteral("review1.html"),
                  c.temporary)
            << c.entry;
    // The name a temporary name stands for, read once for any name.
    EXPECT_EQ(TFtpSession::TemporaryNameOwner(QStringLiteral(".a.b.html.7.tmp")), QStringLiteral("a.b.html"));
    EXPECT_EQ(TFtpSession::TemporaryNameOwner(QStringLiteral(".x.1.tmp")), QStringLiteral("x"));
    for (const char *entry : {".1.tmp", "..1.tmp", ".tmp", "a.html", ".a.html.tmp"})
        EXPECT_EQ(TFtpSession::TemporaryNameOwner(QLatin1String(entry)), QString()) << entry;
}

// ---- a server that stalls or trickles ----

// Runs step on a thread of its own, as the window's worker does, and
// interrupts it once the server has received the command that stalls.
std::exception_ptr InterruptWhileStalled(TFtpSession &session, TScriptedFtpServer &server, const QString &stalling,
                                         const std::function<void()> &step)
{
    TWatchdog watchdog("the interrupted step");
    std::exception_ptr error;
    std::thread worker([&] {
        try {
            step();
        } catch (...) {
            error = std::current_exception();
        }
    });
    const QDeadlineTimer seen(60000);
    while (!seen.hasExpired() && server.Commands().filter(QRegularExpression(u'^' + stalling)).isEmpty())
        QThread::msleep(20);
    QThread::msleep(300);
    const auto interrupted = std::chrono::steady_clock::now();
    session.Interrupt();
    worker.join();
    // Far below the 30 s a single read may wait: the interrupt ended it.
    EXPECT_LT(std::chrono::steady_clock::now() - interrupted, std::chrono::seconds(20));
    return error;
}

class FtpSessionStalls : public FtpSessionTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(FtpSessionStalls, AnInterruptEndsAStalledStepAtOnce)
{
    struct Case
    {
        const char *name;
        TScriptedFtpCues cues;
        QString stalling; // the command the server stalls at
        bool store;       // the step stores a.html; else it lists
    };
    const auto cue = [](auto set) {
        TScriptedFtpCues cues;
        set(cues);
        return cues;
    };
    const Case cases[] = {
        {"stalled listing", cue([](TScriptedFtpCues &c) { c.List = "stall"; }), "LIST", false},
        {"trickled listing", cue([](TScriptedFtpCues &c) { c.List = "trickle"; }), "LIST", false},
        {"trickled reply", cue([](TScriptedFtpCues &c) { c.TrickleReplyTo = "LIST"; }), "LIST", false},
        {"no data connection", cue([](TScriptedFtpCues &c) { c.List = "absent"; }), "LIST", false},
        {"stalled store", cue([](TScriptedFtpCues &c) { c.Store = "stall"; }), "STOR", true},
        {"slow store", cue([](TScriptedFtpCues &c) { c.Store = "slow"; }), "STOR", true},
    };
    const QString page = LocalFile(QStringLiteral("a.html"), QByteArray(1024 * 1024, 'n'));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TScriptedFtpServer server(Root.path(), User, Password, c.cues);
        ASSERT_TRUE(server.Start()) << server.Error().toStdString();
        TFtpSession session(Log);
        session.Connect(ConfigFor(server.Port(), GetParam()));
        session.ChangeDir(QStringLiteral("/www"));
        const std::exception_ptr error = InterruptWhileStalled(session, server, c.stalling, [&] {
            if (c.store)
                session.StoreFile(page, QStringLiteral("a.html"));
            else
                session.List();
        });
        ASSERT_TRUE(error);
        EXPECT_THROW(std::rethrow_exception(error), Ftp::EFtpInterrupted);
        EXPECT_THROW(session.CurrentDir(), Ftp::EFtpInterrupted);
        EXPECT_EQ(FileBytesOrMissing(Root.filePath(QStringLiteral("www/a.html"))), "old a");
    }
}

// A server that keeps reading answers the cut transfer at once: its
// temporary file goes again.
TEST_P(FtpSessionStalls, AnInterruptedStoreRemovesItsTemporaryFile)
{
    TScriptedFtpCues cues;
    cues.Store = "slow";
    TScriptedFtpServer server(Root.path(), User, Password, cues);
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    TFtpSession session(Log);
    session.Connect(ConfigFor(server.Port(), GetParam()));
    session.ChangeDir(QStringLiteral("/www"));
    const QString page = LocalFile(QStringLiteral("a.html"), QByteArray(1024 * 1024, 'n'));
    const std::exception_ptr error = InterruptWhileStalled(session, server, QStringLiteral("STOR"),
                                                           [&] { session.StoreFile(page, QStringLiteral("a.html")); });
    EXPECT_THROW(std::rethrow_exception(error), Ftp::EFtpInterrupted);
    const QDeadlineTimer removed(20000);
    while (!removed.hasExpired() && Entries(Www()).size() > 2)
        QThread::msleep(20);
    EXPECT_EQ(Entries(Www()), QStringList({"a.html", "sub"}));
    EXPECT_TRUE(server.Commands().contains("DELE " + Temporary("a.html")));
    EXPECT_EQ(FileBytesOrMissing(Root.filePath(QStringLiteral("www/a.html"))), "old a");
}

// Past the limit a step fails with a reason, never as an interrupt; a cut
// store leaves the old page and removes its temporary file.
TEST_P(FtpSessionStalls, AStepPastItsTimeLimitFailsNamingTheStepAndTheLimit)
{
    // Whether the connection outlives the failed step: it does when the
    // server ends a cut transfer at once, never when it still trickles a
    // reply; a listing trickled a byte at a time may go either way.
    enum class TAfter
    {
        Usable,
        Cut,
        Either
    };
    struct Case
    {
        const char *name;
        TScriptedFtpCues cues;
        std::function<void(TFtpSession &, const Ftp::TFtpConfig &)> step;
        QString message;
        TAfter after;
    };
    const QString page = LocalFile(QStringLiteral("a.html"), QByteArray(1024 * 1024, 'n'));
    const auto inWww = [](const std::function<void(TFtpSession &)> &step) {
        return [step](TFtpSession &session, const Ftp::TFtpConfig &config) {
            session.Connect(config);
            session.ChangeDir(QStringLiteral("/www"));
            step(session);
        };
    };
    const auto cue = [](auto set) {
        TScriptedFtpCues cues;
        set(cues);
        return cues;
    };
    const QString limit = QStringLiteral("が制限時間（2 秒）内に終わらなかったため、中止しました。");
    const Case cases[] = {
        {"trickled reply to PASS", cue([](TScriptedFtpCues &c) { c.TrickleReplyTo = "PASS"; }),
         [](TFtpSession &session, const Ftp::TFtpConfig &config) { session.Connect(config); },
         "FTPサーバーへの接続とログイン" + limit, TAfter::Cut},
        {"trickled reply to CWD", cue([](TScriptedFtpCues &c) { c.TrickleReplyTo = "CWD"; }),
         inWww([](TFtpSession &) {}), "フォルダー /www への移動" + limit, TAfter::Cut},
        {"trickled listing", cue([](TScriptedFtpCues &c) { c.List = "trickle"; }),
         inWww([](TFtpSession &session) { session.List(); }), "フォルダー /www の一覧の取得" + limit, TAfter::Either},
        {"stalled names", cue([](TScriptedFtpCues &c) { c.List = "stall"; }),
         inWww([](TFtpSession &session) { session.NameList(); }), "フォルダー /www のファイル名の一覧の取得" + limit,
         TAfter::Usable},
        {"slow store", cue([](TScriptedFtpCues &c) { c.Store = "slow"; }),
         inWww([&page](TFtpSession &session) { session.StoreFile(page, QStringLiteral("a.html")); }),
         "ファイル /www/a.html の送信" + limit, TAfter::Usable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TScriptedFtpServer server(Root.path(), User, Password, c.cues);
        ASSERT_TRUE(server.Start()) << server.Error().toStdString();
        TWatchdog watchdog("the step past its limit");
        TFtpSession session(Log, std::chrono::seconds(2));
        const auto started = std::chrono::steady_clock::now();
        try {
            c.step(session, ConfigFor(server.Port(), GetParam()));
            ADD_FAILURE() << "no error";
        } catch (const Ftp::EFtpInterrupted &) {
            ADD_FAILURE() << "reported as an interrupt";
        } catch (const EFtpException &e) {
            EXPECT_EQ(e.Message(), c.message);
        }
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(25));
        if (c.after == TAfter::Usable) {
            EXPECT_EQ(session.CurrentDir(), QStringLiteral("/www"));
        } else if (c.after == TAfter::Cut) {
            try {
                session.CurrentDir();
                ADD_FAILURE() << "the connection outlived the step";
            } catch (const EFtpException &e) {
                EXPECT_EQ(e.Message(),
                          QStringLiteral("現在のフォルダー名を取得できませんでした。\n"
                                         "前の手順が制限時間を過ぎたため、FTPサーバーとの接続は切れています。"));
            }
        }
        EXPECT_EQ(FileBytesOrMissing(Root.filePath(QStringLiteral("www/a.html"))), "old a");
        const QDeadlineTimer removed(20000);
        while (!removed.hasExpired() && Entries(Www()).size() > 2)
            QThread::msleep(20);
        EXPECT_EQ(Entries(Www()), QStringList({"a.html", "sub"}));
    }
}

// A server whose queue of connections is full never answers a connect.
// A server may say it is not ready yet (120) before its greeting; the
// login waits for the greeting.
TEST_F(FtpSessionTest, APreliminaryReplyBeforeTheGreetingIsPassedOver)
{
    TScriptedFtpCues cues;
    cues.GreetFirst = QStringLiteral("120 Service ready in 1 minute.");
    TScriptedFtpServer server(Root.path(), User, Password, cues);
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    TFtpSession session(Log);
    session.Connect(ConfigFor(server.Port(), true));
    session.ChangeDir(QStringLiteral("/www"));
    EXPECT_EQ(session.CurrentDir(), QStringLiteral("/www"));
    EXPECT_TRUE(Logged.contains(QStringLiteral("ログインしました。")));
    EXPECT_EQ(server.Commands().value(0), QStringLiteral("USER ") + User);
}

TEST(FtpSessionConnect, AConnectThatGoesUnansweredEndsAtTheLimitOrAtAnInterrupt)
{
    Poco::Net::ServerSocket full(Poco::Net::SocketAddress("127.0.0.1", 0), 0);
    Poco::Net::StreamSocket queued;
    queued.connect(full.address());
    const Ftp::TFtpConfig config = ConfigFor(full.address().port(), true);
    TWatchdog watchdog("the unanswered connect");
    {
        TFtpSession session([](const QString &) {}, std::chrono::seconds(2));
        const auto started = std::chrono::steady_clock::now();
        try {
            session.Connect(config);
            ADD_FAILURE() << "no error";
        } catch (const EFtpException &e) {
            EXPECT_EQ(e.Message(),
                      QStringLiteral(
                          "FTPサーバーへの接続とログインが制限時間（2 秒）内に終わらなかったため、中止しました。"));
        }
        // Below the 30 s a connect may take by itself.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(25));
    }
    TFtpSession session([](const QString &) {});
    std::exception_ptr error;
    std::thread worker([&] {
        try {
            session.Connect(config);
        } catch (...) {
            error = std::current_exception();
        }
    });
    QThread::msleep(300);
    const auto interrupted = std::chrono::steady_clock::now();
    session.Interrupt();
    worker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - interrupted, std::chrono::seconds(20));
    EXPECT_THROW(std::rethrow_exception(error), Ftp::EFtpInterrupted);
}

// Behind a firewall that drops connects to the passive data port, the
// listing waits for its data connection: an interrupt ends that wait at
// once, and the step's limit at its time.
TEST_F(FtpSessionTest, AnUnansweredDataConnectionEndsAtAnInterruptOrAtTheLimit)
{
    TScriptedFtpCues cues;
    cues.List = "unanswered";
    TScriptedFtpServer server(Root.path(), User, Password, cues);
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    {
        TFtpSession session(Log);
        session.Connect(ConfigFor(server.Port(), true));
        session.ChangeDir(QStringLiteral("/www"));
        const std::exception_ptr error =
            InterruptWhileStalled(session, server, QStringLiteral("(PASV|EPSV)"), [&] { session.List(); });
        EXPECT_THROW(std::rethrow_exception(error), Ftp::EFtpInterrupted);
    }
    TWatchdog watchdog("the unanswered data connection");
    TFtpSession session(Log, std::chrono::seconds(2));
    session.Connect(ConfigFor(server.Port(), true));
    session.ChangeDir(QStringLiteral("/www"));
    const auto started = std::chrono::steady_clock::now();
    try {
        session.List();
        ADD_FAILURE() << "no error";
    } catch (const Ftp::EFtpInterrupted &) {
        ADD_FAILURE() << "reported as an interrupt";
    } catch (const EFtpException &e) {
        EXPECT_EQ(
            e.Message(),
            QStringLiteral("フォルダー /www の一覧の取得が制限時間（2 秒）内に終わらなかったため、中止しました。"));
    }
    // Far below the 30 s a connect may wait by itself.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
}

INSTANTIATE_TEST_SUITE_P(PassiveAndActive, FtpSessionStalls, ::testing::Values(true, false),
                         [](const auto &info) { return info.param ? "Passive" : "Active"; });

// ---- what a failure says first ----

// A port that refuses connections for as long as this lives: bound, so
// that no other test's server can take it meanwhile, and not listening.
class THeldClosedPort final
{
public:
    THeldClosedPort() : FSocket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        EXPECT_EQ(::bind(FSocket, reinterpret_cast<sockaddr *>(&address), size), 0);
        EXPECT_EQ(::getsockname(FSocket, reinterpret_cast<sockaddr *>(&address), &size), 0);
        FPort = ntohs(address.sin_port);
    }
    ~THeldClosedPort() { ::close(FSocket); }
    THeldClosedPort(const THeldClosedPort &) = delete;
    THeldClosedPort &operator=(const THeldClosedPort &) = delete;

    quint16 Port() const { return FPort; }

private:
    int FSocket;
    quint16 FPort = 0;
};

TEST_F(FtpSessionTest, EachFailureBeginsWithASentenceNamingTheStep)
{
    struct Case
    {
        const char *name;
        QStringList refusals; // scripted server cues; none: pyftpdlib
        std::function<void(TFtpSession &, int port)> step;
        QString first;  // how the first line begins
        QString second; // how the second line begins: the server's reply; none: one line
        bool refusal;   // a reply error, not a failure of the connection
    };
    const QString page = LocalFile(QStringLiteral("a.html"), "new a");
    const auto connected = [](const std::function<void(TFtpSession &)> &then, const QString &password = Password) {
        return [then, password](TFtpSession &session, int port) {
            session.Connect(ConfigFor(port, true, password));
            then(session);
        };
    };
    const THeldClosedPort held;
    const quint16 closed = held.Port();
    const Case cases[] = {
        {"folder that cannot be entered",
         {},
         connected([](TFtpSession &session) { session.ChangeDir(QStringLiteral("/missing")); }),
         "フォルダー /missing に移動できませんでした。",
         "550 ",
         true},
        {"relative folder that cannot be entered",
         {},
         connected([](TFtpSession &session) {
             session.ChangeDir(QStringLiteral("/www"));
             session.ChangeDir(QStringLiteral("gone"));
         }),
         "フォルダー /www/gone に移動できませんでした。",
         "550 ",
         true},
        {"wrong password",
         {},
         connected([](TFtpSession &) {}, QStringLiteral("wrong")),
         "FTPサーバーがユーザー名「tester」またはパスワードを受け付けませんでした。",
         "530 ",
         true},
        {"user refused",
         {"USER=530 Not allowed."},
         connected([](TFtpSession &) {}),
         "FTPサーバーがユーザー名「tester」またはパスワードを受け付けませんでした。",
         "530 Not allowed.",
         true},
        {"store refused",
         {"STOR=553 Could not create file."},
         connected([&page](TFtpSession &session) {
             session.ChangeDir(QStringLiteral("/www"));
             session.StoreFile(page, QStringLiteral("a.html"));
         }),
         "ファイル /www/a.html を送信できませんでした。",
         "553 Could not create file.",
         true},
        // The root folder and the name join with one slash.
        {"store refused in the root folder",
         {"STOR=553 Could not create file."},
         connected([&page](TFtpSession &session) {
             session.ChangeDir(QStringLiteral("/"));
             session.StoreFile(page, QStringLiteral("a.html"));
         }),
         "ファイル /a.html を送信できませんでした。",
         "553 Could not create file.",
         true},
        {"listing refused",
         {"LIST=550 Permission denied."},
         connected([](TFtpSession &session) {
             session.ChangeDir(QStringLiteral("/www"));
             session.List();
         }),
         "フォルダー /www の一覧を取得できませんでした。",
         "550 Permission denied.",
         true},
        {"no server",
         {},
         [closed](TFtpSession &session, int) { session.Connect(ConfigFor(closed, true)); },
         QStringLiteral("FTPサーバー 127.0.0.1（ポート %1）に接続できませんでした（").arg(closed),
         "",
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TScriptedFtpCues cues;
        cues.Refusals = c.refusals;
        TScriptedFtpServer scripted(Root.path(), User, Password, cues);
        TestSupport::TFtpServer real(Root.path(), User, Password);
        const bool useReal = c.refusals.isEmpty();
        ASSERT_TRUE(useReal ? real.Start() : scripted.Start());
        TFtpSession session(Log);
        try {
            c.step(session, useReal ? real.Port() : scripted.Port());
            ADD_FAILURE() << "no error";
        } catch (const EFtpException &e) {
            const QStringList lines = e.Message().split(u'\n');
            ASSERT_EQ(lines.size(), c.second.isEmpty() ? 1 : 2) << e.Message().toStdString();
            EXPECT_TRUE(lines[0].startsWith(c.first)) << lines[0].toStdString();
            if (!c.second.isEmpty()) {
                EXPECT_EQ(lines[0], c.first);
                EXPECT_TRUE(lines[1].startsWith(c.second)) << lines[1].toStdString();
            }
            EXPECT_EQ(dynamic_cast<const Ftp::EFtpReplyError *>(&e) != nullptr, c.refusal);
            EXPECT_FALSE(e.Message().contains(Password));
        }
        EXPECT_EQ(FileBytesOrMissing(Root.filePath(QStringLiteral("www/a.html"))), "old a");
    }
}

} // namespace
