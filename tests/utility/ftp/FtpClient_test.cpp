/*
 * Exercises the FTP client wrapper TFtp and the window session TFtpSession against two servers on
 * loopback: a real server from the test support library, reached through the FtpClientTest
 * fixture, and TScriptedFtpServer, which plays back a fixed reply script and listing. Static calls
 * such as TFtp::Upload, Download, Delete, ExistFile and CreateDirectories open their own
 * connection. The instance tests connect a TFtp object over a Poco session themselves and must
 * call Disconnect at the end. Progress events are collected as TEventRecord values and compared as
 * a whole, and the server's command log shows what went over the wire.
 */
#include "utility/ftp/FTP.Session.h"
#include "utility/ftp/FTP.h"

#include "platform/Exceptions.h"
#include "support/FtpServer.h"

#include <Poco/Net/FTPClientSession.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/StreamSocket.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using Ftp::TFtp;

namespace {

// Credentials that both the fixture's server and every scripted server accept; the scripted server
// answers PASS with 230 whatever the value.
const QString User = QStringLiteral("tester");
const QString Password = QStringLiteral("s3cret-pw");

// One progress event as TFtp reports it; the defaulted equality lets whole event sequences be
// compared with EXPECT_EQ and searched with std::find.
struct TEventRecord
{
    TFtp::TExecuteEventType Type;
    QString Name;
    bool operator==(const TEventRecord &) const = default;
};

// gtest calls this overload when a comparison fails, so mismatched events print as their numeric
// type and name rather than as raw bytes.
void PrintTo(const TEventRecord &e, std::ostream *os)
{
    *os << "{" << static_cast<int>(e.Type) << ", " << e.Name.toStdString() << "}";
}

// ASSERT_TRUE inside a void helper only returns from this helper, so the test goes on and fails
// later when it reads the file.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as "<missing>", which matches no expected content, not
    // even an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A real FTP server on loopback, serving a fresh temporary folder, with its
// command log kept so tests can see what went over the wire.
class FtpClientTest : public ::testing::Test
{
protected:
    // Each test gets an empty server root and local folder, because both QTemporaryDir members are
    // created fresh per test.
    void SetUp() override
    {
        ASSERT_TRUE(FRoot.isValid());
        // FPort is read only after Start succeeds, since the server's port is chosen when it
        // starts listening.
        ASSERT_TRUE(FServer.Start()) << FServer.Error().toStdString();
        FPort = static_cast<quint16>(FServer.Port());
    }

    // Maps a path relative to the served root onto the local disk, so a test can set up or inspect
    // remote files directly.
    QString Remote(const QString &relative) const { return FRoot.filePath(relative); }

    // The commands the server received so far, in order.
    QStringList Commands() { return FServer.Commands(); }

    // Returns a callback bound to this fixture that appends each event to FEvents; tests clear or
    // slice FEvents themselves.
    TFtp::TFtpExecuteEvent Recorder()
    {
        return [this](TFtp *sender, TFtp::TExecuteEventType type, const QString &name) {
            EXPECT_NE(sender, nullptr);
            FEvents.push_back({type, name});
        };
    }

    // FRoot is declared before FServer, so it already exists when FServer's initializer reads
    // FRoot.path(); reordering these members would hand the server an empty path.
    QTemporaryDir FRoot;
    QTemporaryDir FLocal;
    TestSupport::TFtpServer FServer{FRoot.path(), User, Password};
    quint16 FPort = 0;
    std::vector<TEventRecord> FEvents;
};

// The name check must accept non-ASCII names and reject CR, LF and NUL, each of which could end an
// FTP command line early.
TEST(FtpSession, NamesWithLineBreaksOrNulAreUnsafe)
{
    EXPECT_TRUE(Ftp::IsSafeFtpName("index.html"));
    EXPECT_TRUE(Ftp::IsSafeFtpName("/www/日本 語"));
    for (const QString &bad : {QString("a\rb"), QString("a\nb"), QString("a") + QChar(0) + "b"})
        EXPECT_FALSE(Ftp::IsSafeFtpName(bad));
}

TEST_F(FtpClientTest, UploadStoresEachFileAndReportsEveryStep)
{
    // Runs the same upload twice, once with the direct name and once through a temporary file, so
    // the command log ends up with four STOR lines.
    for (const bool useTemporaryFile : {false, true}) {
        SCOPED_TRACE(useTemporaryFile);
        // The XXXXXX template makes a fresh remote folder inside the served root for each pass, so
        // the second pass never finds the first pass's files.
        QTemporaryDir remote(Remote(QStringLiteral("html-XXXXXX")));
        // The server folder as the client sees it: for example a folder html-Ab12Cd under the root
        // gives "/html-Ab12Cd".
        const QString dir = u'/' + QDir(FRoot.path()).relativeFilePath(remote.path());
        const QString a = FLocal.filePath(QStringLiteral("index.html"));
        const QString b = FLocal.filePath(QStringLiteral("レビュー 1.html"));
        WriteFile(a, "<html>a</html>\r\n");
        // Nine bytes starting with NUL and 0xFF check that the transfer is binary and does not
        // stop at a zero byte.
        WriteFile(b, QByteArray("\x00\xff binary", 9));
        FEvents.clear();

        TFtp::Upload(QStringLiteral("127.0.0.1"), User, Password, FPort, true, {a, b}, dir, useTemporaryFile, false,
                     Recorder(), true);

        EXPECT_EQ(ReadFile(remote.filePath(QStringLiteral("index.html"))), "<html>a</html>\r\n");
        EXPECT_EQ(ReadFile(remote.filePath(QStringLiteral("レビュー 1.html"))), QByteArray("\x00\xff binary", 9));
        // Exactly two files means the temporary file of the second pass was renamed, not left next
        // to the targets.
        EXPECT_EQ(QDir(remote.path()).entryList(QDir::Files).size(), 2) << "no temporary file left behind";
        const std::vector<TEventRecord> expected{
            {TFtp::eeCONNECT, {}}, {TFtp::eeCONNECTED, {}}, {TFtp::eeCHANGEDIR, dir}, {TFtp::eeCHANGEDIRED, dir},
            {TFtp::eeUPLOAD, a},   {TFtp::eeUPLOADED, a},   {TFtp::eeUPLOAD, b},      {TFtp::eeUPLOADED, b}};
        EXPECT_EQ(FEvents, expected);
    }
    // With a temporary name the data goes to a time-stamped ".tmp" file, which
    // is renamed into place only after the transfer completed.
    const QStringList commands = Commands();
    const QStringList stores = commands.filter(QRegularExpression(QStringLiteral("^STOR ")));
    // Two uploads in each of two passes: stores[0] is the first file of the plain pass, and
    // stores[2] is the first file of the temporary-name pass.
    ASSERT_EQ(stores.size(), 4);
    EXPECT_EQ(stores[0], QStringLiteral("STOR index.html"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^STOR \d{17}\.tmp$)")).match(stores[2]).hasMatch())
        << stores[2].toStdString();
    // The rename must come after the STOR of the temporary file, and its RNFR must come right
    // before RNTO.
    const qsizetype renameTo = commands.indexOf(QStringLiteral("RNTO index.html"));
    EXPECT_GT(renameTo, commands.indexOf(stores[2]));
    // mid(5) drops the "STOR " prefix, leaving just the temporary file's name to match against
    // RNFR.
    EXPECT_EQ(commands[renameTo - 1], QStringLiteral("RNFR ") + stores[2].mid(5));
}

TEST_F(FtpClientTest, UploadAsksBeforeOverwritingAndOnlyYesOverwrites)
{
    struct Case
    {
        const char *name;
        bool hasQuestion;
        bool answer;
        QByteArray expected;
    };
    // Only an explicit yes replaces the remote page; a no, or having no callback at all, keeps the
    // old content.
    const Case cases[] = {
        {"yes", true, true, "new"},
        {"no", true, false, "old"},
        {"nobody to ask", false, false, "old"},
    };
    const QString local = FLocal.filePath(QStringLiteral("page.html"));
    WriteFile(local, "new");
    WriteFile(FLocal.filePath(QStringLiteral("other.html")), "other");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(Remote(QStringLiteral("page.html")), "old");
        // other.html is removed before every round so it is always new on the server and must
        // never trigger a question.
        QFile::remove(Remote(QStringLiteral("other.html")));
        QStringList questions;
        TFtp::TConfirmOverwrite confirm;
        if (c.hasQuestion)
            confirm = [&](const QString &text) {
                questions << text;
                return c.answer;
            };

        // An empty TConfirmOverwrite in the third case stands for having nobody to ask.
        TFtp::Upload(QStringLiteral("127.0.0.1"), User, Password, FPort, true,
                     {local, FLocal.filePath(QStringLiteral("other.html"))}, QStringLiteral("/"), false, true, {},
                     false, confirm);

        EXPECT_EQ(ReadFile(Remote(QStringLiteral("page.html"))), c.expected);
        EXPECT_EQ(ReadFile(Remote(QStringLiteral("other.html"))), "other") << "a new file needs no question";
        if (c.hasQuestion) {
            // Exactly one question, for page.html, built from the local path followed by fixed
            // question text.
            EXPECT_EQ(questions, QStringList{local + QStringLiteral("はすでに存在します。\r\n上書きしますか?")});
        }
    }
}

TEST_F(FtpClientTest, DownloadTakesMatchingFilesOnlyAndNeverOverwritesLocally)
{
    // A folder whose name matches the pattern checks that folders in the listing are not
    // downloaded as files.
    QDir(FRoot.path()).mkpath(QStringLiteral("src/folder.html"));
    WriteFile(Remote(QStringLiteral("src/a.html")), "A");
    WriteFile(Remote(QStringLiteral("src/My Page.HTML")), "B");
    WriteFile(Remote(QStringLiteral("src/c.txt")), "C");
    WriteFile(Remote(QStringLiteral("src/a.html.bak")), "D");

    // The pattern "*.htm?" picks a.html and "My Page.HTML", so the match ignores case; c.txt and
    // a.html.bak stay on the server.
    const QStringList got = TFtp::Download(QStringLiteral("127.0.0.1"), User, Password, FPort, false,
                                           QStringLiteral("/src"), FLocal.path(), QStringLiteral("*.htm?"), Recorder());

    const QString a = FLocal.filePath(QStringLiteral("a.html"));
    const QString b = FLocal.filePath(QStringLiteral("My Page.HTML"));
    EXPECT_EQ(QSet<QString>(got.begin(), got.end()), (QSet<QString>{a, b}));
    EXPECT_EQ(ReadFile(a), "A");
    EXPECT_EQ(ReadFile(b), "B");
    // Only the two downloaded files exist locally, so no folder was made for folder.html and no
    // partial file was left.
    EXPECT_EQ(QDir(FLocal.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 2);
    // Each file is announced by its remote name and confirmed by its local path.
    for (const QString &path : got) {
        const TEventRecord before{TFtp::eeDOWNLOAD, QFileInfo(path).fileName()};
        const auto at = std::find(FEvents.begin(), FEvents.end(), before);
        ASSERT_NE(at, FEvents.end());
        // The DOWNLOADED event must come right after its DOWNLOAD event, the first carrying the
        // remote name and the second the local path.
        ASSERT_NE(at + 1, FEvents.end());
        EXPECT_EQ(*(at + 1), (TEventRecord{TFtp::eeDOWNLOADED, path}));
    }

    // The remote copy changes so that any overwrite would show up in the local file.
    WriteFile(Remote(QStringLiteral("src/a.html")), "changed");
    // An existing local file makes Download throw EFCreateError rather than replace it, and the
    // old content "A" remains.
    EXPECT_THROW(TFtp::Download(QStringLiteral("127.0.0.1"), User, Password, FPort, true, QStringLiteral("/src"),
                                FLocal.path(), QStringLiteral("a.html"), {}),
                 EFCreateError);
    EXPECT_EQ(ReadFile(a), "A");
}

TEST_F(FtpClientTest, FailedRenameLeavesNoTemporaryFileBehind)
{
    // A folder named taken sits where the renamed upload should land, so RNTO fails after the
    // temporary file has already been stored.
    QDir(FRoot.path()).mkpath(QStringLiteral("html/taken"));
    const QString local = FLocal.filePath(QStringLiteral("page.html"));
    WriteFile(local, "page");
    Poco::Net::FTPClientSession session;
    TFtp ftp(&session);
    ftp.Connect(QStringLiteral("127.0.0.1"), User, Password, FPort, true);
    ftp.ChangeDir(QStringLiteral("/html"));

    // A folder of that name stands in the way of the rename.
    EXPECT_THROW(ftp.Upload(local, QStringLiteral("taken"), true, true), EFtpException);
    ftp.Disconnect();

    // After the failed rename only the blocking folder is left, and the log shows exactly one DELE
    // of a 17-digit .tmp name.
    EXPECT_EQ(QDir(Remote(QStringLiteral("html"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("taken")});
    EXPECT_EQ(Commands().filter(QRegularExpression(QStringLiteral("^DELE \\d{17}\\.tmp$"))).size(), 1);
}

TEST_F(FtpClientTest, FailedDownloadLeavesNoPartialLocalFile)
{
    Poco::Net::FTPClientSession session;
    TFtp ftp(&session);
    ftp.Connect(QStringLiteral("127.0.0.1"), User, Password, FPort, true);
    const QString local = FLocal.filePath(QStringLiteral("missing.html"));
    // The server has no missing.html, so RETR fails; the local target must then not exist at all,
    // not even as an empty file.
    EXPECT_THROW(ftp.DownloadFile(QStringLiteral("missing.html"), local), EFtpException);
    EXPECT_FALSE(QFile::exists(local));
    ftp.Disconnect();
}

TEST_F(FtpClientTest, DeleteRemovesExactlyTheNamedEntries)
{
    for (const char *name : {"a.html", "b.html", "A.HTML"})
        WriteFile(Remote(QString::fromLatin1(name)), "x");

    // missing.html comes first, so a name that does not exist must not stop the later deletions;
    // A.HTML survives, so the names are matched case by case.
    TFtp::Delete(QStringLiteral("127.0.0.1"), User, Password, FPort, true, QStringLiteral("/"),
                 {QStringLiteral("missing.html"), QStringLiteral("b.html"), QStringLiteral("a.html")}, Recorder());

    EXPECT_EQ(QDir(FRoot.path()).entryList(QDir::Files), QStringList{QStringLiteral("A.HTML")});
    // Skips the first four events; in the upload test these are the connect and change-folder
    // pairs.
    const std::vector<TEventRecord> deletes(FEvents.begin() + 4, FEvents.end());
    EXPECT_EQ(deletes.size(), 4u);
    EXPECT_EQ(std::count(deletes.begin(), deletes.end(), TEventRecord{TFtp::eeDELETED, QStringLiteral("a.html")}), 1);
    EXPECT_EQ(std::count(deletes.begin(), deletes.end(), TEventRecord{TFtp::eeDELETED, QStringLiteral("b.html")}), 1);

    // Deleting only a name that does not exist raises nothing and changes nothing.
    EXPECT_NO_THROW(TFtp::Delete(QStringLiteral("127.0.0.1"), User, Password, FPort, true, QStringLiteral("/"),
                                 {QStringLiteral("none")}, {}));
    EXPECT_EQ(QDir(FRoot.path()).entryList(QDir::Files), QStringList{QStringLiteral("A.HTML")});
}

TEST_F(FtpClientTest, ExistFileComparesNamesExactly)
{
    QDir(FRoot.path()).mkpath(QStringLiteral("dir/sub"));
    WriteFile(Remote(QStringLiteral("dir/page one.html")), "");
    struct Case
    {
        QStringList names;
        bool exists;
    };
    // ExistFile is true when any one of the given names matches exactly, folders included: sub
    // counts, the case-changed and partial names do not, and an empty list gives false.
    const Case cases[] = {
        {{QStringLiteral("page one.html")}, true},
        {{QStringLiteral("PAGE ONE.HTML")}, false},
        {{QStringLiteral("page")}, false},
        {{QStringLiteral("none"), QStringLiteral("sub")}, true},
        {{}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.names.join(u'|').toStdString());
        EXPECT_EQ(TFtp::ExistFile(QStringLiteral("127.0.0.1"), User, Password, FPort, true, QStringLiteral("/dir"),
                                  c.names, {}),
                  c.exists);
    }
    // The overload that takes a single name behaves like a one-element list.
    EXPECT_TRUE(TFtp::ExistFile(QStringLiteral("127.0.0.1"), User, Password, FPort, true, QStringLiteral("/dir"),
                                QStringLiteral("sub"), {}));
}

// /a already exists, so the client sends MKD only for /a/b and /a/b/c, and the existing /a
// produces no events at all.
TEST_F(FtpClientTest, CreateDirectoriesMakesMissingParentsAndReportsOnlyTheLast)
{
    QDir(FRoot.path()).mkpath(QStringLiteral("a"));

    TFtp::CreateDirectories(QStringLiteral("127.0.0.1"), User, Password, FPort, true,
                            {QStringLiteral("/a/b/c"), QStringLiteral("/a")}, Recorder());

    EXPECT_TRUE(QFileInfo(Remote(QStringLiteral("a/b/c"))).isDir());
    const std::vector<TEventRecord> expected{{TFtp::eeCONNECT, {}},
                                             {TFtp::eeCONNECTED, {}},
                                             {TFtp::eeMAKEDIR, QStringLiteral("/a/b/c")},
                                             {TFtp::eeMAKEDDIR, QStringLiteral("/a/b/c")}};
    EXPECT_EQ(FEvents, expected);
    // The missing parent /a/b gets its own MKD, but only the requested /a/b/c is announced in the
    // events.
    EXPECT_EQ(Commands().filter(QRegularExpression(QStringLiteral("^MKD "))),
              (QStringList{QStringLiteral("MKD /a/b"), QStringLiteral("MKD /a/b/c")}));
}

// TFtp keeps track of the current folder: repeating /html sends no second CWD, while moving to /
// sends one.
TEST_F(FtpClientTest, ChangeDirSendsNothingWhenAlreadyThere)
{
    QDir(FRoot.path()).mkpath(QStringLiteral("html"));
    Poco::Net::FTPClientSession session;
    TFtp ftp(&session);
    ftp.Connect(QStringLiteral("127.0.0.1"), User, Password, FPort, true);
    ftp.ChangeDir(QStringLiteral("/html"));
    ftp.ChangeDir(QStringLiteral("/html"));
    ftp.ChangeDir(QStringLiteral("/"));
    ftp.Disconnect();
    // A second Disconnect on a closed session must not throw.
    ftp.Disconnect();

    EXPECT_EQ(Commands().filter(QRegularExpression(QStringLiteral("^CWD "))),
              (QStringList{QStringLiteral("CWD /html"), QStringLiteral("CWD /")}));
}

TEST_F(FtpClientTest, LineBreaksAndNulInNamesAreNeverSent)
{
    WriteFile(Remote(QStringLiteral("keep.txt")), "keep");
    const QString local = FLocal.filePath(QStringLiteral("up.txt"));
    WriteFile(local, "up");
    Poco::Net::FTPClientSession session;
    TFtp ftp(&session);
    ftp.Connect(QStringLiteral("127.0.0.1"), User, Password, FPort, true);
    // A name carrying CR LF and a second command, which would run DELE on the server if it were
    // sent as is.
    const QString injected = QStringLiteral("x\r\nDELE keep.txt");
    // Each call covers one path into the protocol with CR LF, a lone LF, a lone CR or NUL, and
    // each must be refused with EArgumentException before any command goes out.
    const std::pair<const char *, std::function<void()>> calls[] = {
        {"change folder", [&] { ftp.ChangeDir(injected); }},
        {"change folder LF", [&] { ftp.ChangeDir(QStringLiteral("x\nDELE keep.txt")); }},
        {"store lone CR", [&] { ftp.Upload(local, QStringLiteral("x\rDELE keep.txt"), false, false); }},
        {"retrieve lone CR",
         [&] { ftp.DownloadFile(QStringLiteral("x\rDELE keep.txt"), FLocal.filePath(QStringLiteral("x"))); }},
        {"store", [&] { ftp.Upload(local, injected, false, false); }},
        {"store NUL",
         [&] { ftp.Upload(local, QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b"), true, false); }},
        {"retrieve", [&] { ftp.DownloadFile(injected, FLocal.filePath(QStringLiteral("x"))); }},
    };
    for (const auto &[name, call] : calls) {
        SCOPED_TRACE(name);
        EXPECT_THROW(call(), EArgumentException);
    }
    Poco::Net::FTPClientSession other;
    // A separate session is used because the check fires while connecting, and the user name is
    // its only bad input.
    EXPECT_THROW(TFtp(&other).Connect(QStringLiteral("127.0.0.1"), User + QStringLiteral("\r\nDELE keep.txt"), Password,
                                      FPort, true),
                 EArgumentException);
    ftp.Disconnect();

    EXPECT_EQ(ReadFile(Remote(QStringLiteral("keep.txt"))), "keep");
    // No DELE, STOR, RETR or CWD reached the server, and keep.txt still holds its content.
    EXPECT_TRUE(Commands().filter(QRegularExpression(QStringLiteral("^(DELE|STOR|RETR|CWD)"))).isEmpty());
    EXPECT_FALSE(QFile::exists(FLocal.filePath(QStringLiteral("x"))));
}

// A rejected login must raise EFtpException whose message is not empty and does not repeat the
// password.
TEST_F(FtpClientTest, WrongPasswordRaisesWithoutShowingIt)
{
    try {
        TFtp::ExistFile(QStringLiteral("127.0.0.1"), User, QStringLiteral("wrong-pw"), FPort, true, QStringLiteral("/"),
                        QStringLiteral("x"), {});
        FAIL() << "no error";
    } catch (const EFtpException &e) {
        EXPECT_FALSE(e.Message().isEmpty());
        EXPECT_FALSE(e.Message().contains(QStringLiteral("wrong-pw")));
    }
}

// A server of one connection that answers with a listing of our choosing,
// as a hostile or broken server could; it records the commands it gets.
class TScriptedFtpServer final
{
public:
    // StoreTakes: the bytes of an upload it reads before it drops the data
    // connection (and still answers 226, as a broken server might); by
    // default it reads the whole upload.
    explicit TScriptedFtpServer(std::string Listing, std::size_t StoreTakes = std::string::npos)
        : FControl(Poco::Net::SocketAddress("127.0.0.1", 0)), FListing(std::move(Listing)), FStoreTakes(StoreTakes),
          FThread([this] { Run(); })
    {}
    // Joins the server thread; Run returns after QUIT, after the client closes the control
    // connection, or when no client arrives within ten seconds.
    ~TScriptedFtpServer() { FThread.join(); }

    // FControl was bound to port 0, so the system picks the port and this reads it back.
    std::uint16_t Port() const { return FControl.address().port(); }
    // Both getters copy the value under FMutex, because Run writes these fields on the server
    // thread.
    QStringList Commands()
    {
        std::lock_guard lock(FMutex);
        return FCommands;
    }
    std::size_t Stored()
    {
        std::lock_guard lock(FMutex);
        return FStored;
    }

private:
    static bool WaitForClient(Poco::Net::ServerSocket &socket)
    {
        // Waits up to ten seconds for a pending connection; false means nobody came, and the
        // caller then gives up.
        return socket.poll(Poco::Timespan(10, 0), Poco::Net::Socket::SELECT_READ);
    }

    static void Send(Poco::Net::StreamSocket &socket, const std::string &text)
    {
        socket.sendBytes(text.data(), static_cast<int>(text.size()));
    }

    // Reads one byte at a time, dropping CR and stopping at LF; a closed socket or timeout ends
    // the loop, so an empty result also means the client is gone.
    static std::string ReadLine(Poco::Net::StreamSocket &socket)
    {
        std::string line;
        char c = 0;
        while (socket.receiveBytes(&c, 1) == 1 && c != '\n')
            if (c != '\r')
                line += c;
        return line;
    }

    // Reads an upload up to StoreTakes bytes. When it stops early, it first
    // waits for more to arrive, so that dropping the connection discards
    // data the client sent.
    std::size_t Receive(Poco::Net::StreamSocket &transfer) const
    {
        // With FStoreTakes at 1024 and a 1024-byte buffer, one full read reaches the limit:
        // min(1024, 1024 - 0) bytes are asked for, and the loop ends at 1024.
        std::size_t stored = 0;
        char buffer[1024];
        // When FStoreTakes is npos the loop only ends when the client closes the data connection,
        // so the whole upload is counted.
        while (stored < FStoreTakes) {
            const int got =
                transfer.receiveBytes(buffer, static_cast<int>(std::min(sizeof buffer, FStoreTakes - stored)));
            if (got <= 0)
                return stored;
            stored += static_cast<std::size_t>(got);
        }
        // The wait lets more of the client's data arrive before the caller closes the socket.
        transfer.poll(Poco::Timespan(10, 0), Poco::Net::Socket::SELECT_READ);
        return stored;
    }

    // Runs on FThread: it serves one client with fixed replies, and a Poco exception such as a
    // receive timeout just ends the session.
    void Run()
    {
        try {
            if (!WaitForClient(FControl))
                return;
            Poco::Net::StreamSocket control = FControl.acceptConnection();
            // A receive timeout keeps a stuck client from holding the thread, and so the
            // destructor's join, forever.
            control.setReceiveTimeout(Poco::Timespan(10, 0));
            Send(control, "220 ready\r\n");
            // Holds the passive listening socket; it is reset after each transfer, so every LIST,
            // RETR or STOR needs its own PASV first.
            std::unique_ptr<Poco::Net::ServerSocket> data;
            for (;;) {
                const std::string line = ReadLine(control);
                // An empty line means the client hung up or timed out, so the server stops.
                if (line.empty())
                    return;
                {
                    std::lock_guard lock(FMutex);
                    FCommands << QString::fromStdString(line);
                }
                // The verb is the text before the first space, or the whole line when there is
                // none.
                const std::string verb = line.substr(0, line.find(' '));
                if (verb == "USER")
                    Send(control, "331 password\r\n");
                else if (verb == "PASS")
                    Send(control, "230 in\r\n");
                else if (verb == "PWD")
                    Send(control, "257 \"/src\"\r\n");
                else if (verb == "CWD" || verb == "TYPE")
                    Send(control, "250 ok\r\n");
                else if (verb == "PASV") {
                    // Port 0 lets the system choose a free port for the data connection.
                    data = std::make_unique<Poco::Net::ServerSocket>(Poco::Net::SocketAddress("127.0.0.1", 0));
                    // Small, so that a sender cannot hand a large file to
                    // the buffers before the drop.
                    data->setReceiveBufferSize(4096);
                    const int port = data->address().port();
                    // The port goes out as two bytes in the 227 reply: for example 50000 becomes
                    // 195,80, since 195 * 256 + 80 = 50000.
                    Send(control, "227 Entering Passive Mode (127,0,0,1," + std::to_string(port / 256) + "," +
                                      std::to_string(port % 256) + ")\r\n");
                } else if (verb == "STOR" && data && WaitForClient(*data)) {
                    // This branch only runs after a PASV and a client connecting within ten
                    // seconds; otherwise STOR falls through to the 500 reply.
                    Send(control, "150 send it\r\n");
                    Poco::Net::StreamSocket transfer = data->acceptConnection();
                    // The count is stored under the mutex so that Stored can be read from the test
                    // thread.
                    const std::size_t stored = Receive(transfer);
                    {
                        std::lock_guard lock(FMutex);
                        FStored = stored;
                    }
                    transfer.close();
                    // Closing the data socket before the 226 reply is what makes a short read look
                    // like a completed transfer to the client.
                    data.reset();
                    Send(control, "226 done\r\n");
                } else if ((verb == "LIST" || verb == "RETR") && data && WaitForClient(*data)) {
                    Send(control, "150 here\r\n");
                    Poco::Net::StreamSocket transfer = data->acceptConnection();
                    // LIST sends the scripted listing, and RETR always sends the fixed bytes
                    // "payload".
                    Send(transfer, verb == "LIST" ? FListing : std::string("payload"));
                    transfer.close();
                    data.reset();
                    Send(control, "226 done\r\n");
                } else if (verb == "QUIT") {
                    Send(control, "221 bye\r\n");
                    return;
                } else
                    Send(control, "500 unknown\r\n");
            }
        } catch (const Poco::Exception &) {
        }
    }

    // Created first so Port is valid as soon as the constructor returns.
    Poco::Net::ServerSocket FControl;
    std::string FListing;
    // The upload limit; npos means read everything.
    std::size_t FStoreTakes;
    std::mutex FMutex;
    QStringList FCommands;
    std::size_t FStored = 0;
    // Declared last, so the thread starts only after every member it uses has been constructed.
    std::thread FThread;
};

// Each listing names one entry that would land outside dest or in a subfolder; Download must throw
// before any RETR, and neither dest nor its parent may gain an entry.
TEST(FtpListing, EntriesNeverLeadOutOfTheDestinationFolder)
{
    for (const char *name : {"../escaped.html", "..", "sub/x.html"}) {
        SCOPED_TRACE(name);
        QTemporaryDir parent;
        ASSERT_TRUE(QDir(parent.path()).mkpath(QStringLiteral("dest")));
        // A single Unix-style listing line with the file name placed at the end.
        TScriptedFtpServer server("-rw-r--r--   1 u        g               7 Dec 12 15:00 " + std::string(name) +
                                  "\r\n");

        EXPECT_THROW(TFtp::Download(QStringLiteral("127.0.0.1"), User, Password, server.Port(), true,
                                    QStringLiteral("/src"), parent.filePath(QStringLiteral("dest")),
                                    QStringLiteral("*"), {}),
                     EArgumentException);

        EXPECT_TRUE(server.Commands().filter(QRegularExpression(QStringLiteral("^RETR"))).isEmpty());
        EXPECT_EQ(QDir(parent.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("dest")});
        EXPECT_TRUE(QDir(parent.filePath(QStringLiteral("dest"))).isEmpty());
    }
}

// Of five listing entries plus a "total" line, only the two plain files are taken: the Unix and
// DOS folders and the symbolic link are skipped.
TEST(FtpListing, UnixAndDosListingsGiveFilesByName)
{
    // The owner-only Unix line has fewer columns than usual, and its name holds two spaces; the
    // parse must still give the exact name.
    TScriptedFtpServer server("total 3\r\n"
                              "drwxr-xr-x   2 u        g            4096 Dec 12 15:00 folder.html\r\n"
                              "lrwxrwxrwx   1 u        g               5 Jan  2  2025 link.html -> a.html\r\n"
                              "-rw-r--r--   1 owner   7 Dec 12 15:00 two  spaces.html\r\n"
                              "12-12-26  03:00PM       <DIR>          dosfolder.html\r\n"
                              "12-12-26  03:00PM                 1234 dos file.html\r\n");
    QTemporaryDir dest;
    // The pattern "*.HTML" matches the lowercase names, so matching ignores case here as well.
    const QStringList got = TFtp::Download(QStringLiteral("127.0.0.1"), User, Password, server.Port(), true,
                                           QStringLiteral("/src"), dest.path(), QStringLiteral("*.HTML"), {});
    // The result keeps the order of the listing.
    EXPECT_EQ(got, (QStringList{dest.filePath(QStringLiteral("two  spaces.html")),
                                dest.filePath(QStringLiteral("dos file.html"))}));
    EXPECT_EQ(server.Commands().filter(QRegularExpression(QStringLiteral("^RETR"))),
              (QStringList{QStringLiteral("RETR two  spaces.html"), QStringLiteral("RETR dos file.html")}));
}

// The server reads the start of an upload, drops the data connection and
// still answers 226: the upload fails as sent only partly, both for a page
// that fits the connection's buffers and for a file that does not.
TEST(FtpUpload, ADataConnectionDroppedEarlyFailsAsSentOnlyPartly)
{
    QTemporaryDir local;
    // Uploads one file either through the window session (TFtpSession) or through the static
    // TFtp::Upload, so both paths face the same broken server.
    const auto storeBy = [](const QString &file, quint16 port, bool windowSession) {
        if (windowSession) {
            // The window session gets a callback that ignores every message it is passed.
            Ftp::TFtpSession session([](const QString &) {});
            session.Connect(Ftp::TFtpConfig(true, QStringLiteral("127.0.0.1"), User, Password, QStringLiteral("/"),
                                            port, false, true));
            session.StoreFile(file, QStringLiteral("page.html"));
        } else {
            TFtp::Upload(QStringLiteral("127.0.0.1"), User, Password, port, true, {file}, QStringLiteral("/src"), false,
                         false, {}, true);
        }
    };
    // 20 KiB fits into the connection's buffers, while 16 MiB does not, so the failure must be
    // detected in both cases.
    for (const qsizetype size : {qsizetype(20 * 1024), qsizetype(16 * 1024 * 1024)}) {
        const QString file = local.filePath(QStringLiteral("page.html"));
        WriteFile(file, QByteArray(size, 'p'));
        for (const bool windowSession : {true, false}) {
            SCOPED_TRACE(::testing::Message() << size << (windowSession ? " window session" : " client wrapper"));
            // An empty listing and a limit of 1024 bytes: the server keeps the first 1 KiB and
            // then drops the data connection.
            TScriptedFtpServer server("", 1024);
            QString message;
            try {
                storeBy(file, server.Port(), windowSession);
            } catch (const Exception &e) {
                message = e.Message();
            }
            EXPECT_EQ(message, QStringLiteral("page.html の送信が途中で切れました。"));
            // The server took exactly its 1024-byte limit, so the client's short write is what the
            // error message reports.
            EXPECT_EQ(server.Stored(), 1024u);
            // The window's session stores under a temporary name, which it
            // removes again instead of renaming it.
            const QString stored = windowSession ? Ftp::TFtpSession::TemporaryName(QStringLiteral("page.html"))
                                                 : QStringLiteral("page.html");
            // The window session stores under the temporary name and then sends DELE for it, with
            // no RNFR or RNTO; the wrapper sends just one STOR of the real name.
            EXPECT_EQ(server.Commands().filter(QRegularExpression(QStringLiteral("^(STOR|RNFR|RNTO|DELE)"))),
                      windowSession ? QStringList({"STOR " + stored, "DELE " + stored})
                                    : QStringList{"STOR " + stored});
        }
    }
    // The same server taking the whole file: nothing to complain about.
    const QString file = local.filePath(QStringLiteral("whole.html"));
    WriteFile(file, QByteArray(20 * 1024, 'w'));
    // With no limit, Receive reads until the client closes, so all 20480 bytes arrive and Upload
    // raises nothing.
    TScriptedFtpServer server("");
    EXPECT_NO_THROW(TFtp::Upload(QStringLiteral("127.0.0.1"), User, Password, server.Port(), true, {file},
                                 QStringLiteral("/src"), false, false, {}, true));
    EXPECT_EQ(server.Stored(), 20u * 1024);
}

TEST(FtpPaths, GetParentPath)
{
    // Trailing slashes are dropped before the last part is cut off; a name with no folder, or an
    // empty path, gives "/", and a drive prefix keeps its slash, as "c:/a" gives "c:/".
    const std::pair<const char *, const char *> cases[] = {
        {"/a/b/", "/a"}, {"/a/b", "/a"},  {"/a", "/"},    {"a", "/"},    {"/", "/"},
        {"", "/"},       {"c:/a", "c:/"}, {"a/b//", "a"}, {"//a", "//"}, {"/a/b/c", "/a/b"},
    };
    for (const auto &[path, parent] : cases)
        EXPECT_EQ(TFtp::GetParentPath(QString::fromLatin1(path)), QString::fromLatin1(parent)) << path;
}

TEST(FtpPaths, FullPathToFileName)
{
    // Both slash kinds and a drive colon end the folder part, so "c:x.txt" gives x.txt, and a path
    // ending in a slash gives an empty name.
    EXPECT_EQ(TFtp::FullPathToFileName({QStringLiteral("C:\\web\\index.html"), QStringLiteral("/home/u/b.htm"),
                                        QStringLiteral("c:x.txt"), QStringLiteral("plain"), QStringLiteral("dir/")}),
              (QStringList{QStringLiteral("index.html"), QStringLiteral("b.htm"), QStringLiteral("x.txt"),
                           QStringLiteral("plain"), QString()}));
    // A NUL in any entry makes the whole call throw EArgumentException, even when the entries
    // before it are fine.
    EXPECT_THROW(TFtp::FullPathToFileName({QStringLiteral("ok"), QStringLiteral("a") + QChar(u'\0')}),
                 EArgumentException);
}

} // namespace
