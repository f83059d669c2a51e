/*
 * Checks TReviewPageDownloader, from its pure helpers to whole downloads. Charset choice and
 * decoding are checked on byte strings, and the address helpers and the time limit read from the
 * environment on plain values. Downloads run against TFakeMarketplace, a local server that records
 * each request and plays scripted replies. They cover the fixed headers, retries, the error
 * carried out, the body cap and the proxy sources (the project's fixed proxy, the environment, a
 * resolver). They also cover a cancel or time limit seen from another thread, and a real proxy
 * process in between.
 */
#include "engine/THttpUtility.h"
#include "engine/TProxyServerConfig.h"
#include "engine/TReviewPageDownloader.h"
#include "support/FakeMarketplace.h"
#include "support/TestSupport.h"
#include "utility/text/Utility.Common.h"

#include <QDir>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

namespace {

using TestSupport::Hex;
using TestSupport::TFakeMarketplace;
using TestSupport::TFakeReply;

// A default configuration, used wherever the project chooses no proxy.
const TProxyServerConfig NoProxy;

// The project's fixed proxy pointing at a local server.
TProxyServerConfig ProxyAt(quint16 port)
{
    // The last argument false makes the given address and port the proxy; configurations built
    // with true take theirs from the control's ProxyResolver instead.
    return TProxyServerConfig(true, QStringLiteral("127.0.0.1"), port, false);
}

// A port nothing listens on.
quint16 ClosedPort()
{
    QTcpServer probe;
    // Port 0 lets the system pick a free port; the server closes when probe goes out of scope,
    // leaving a port with no listener.
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Sets an environment variable for one scope.
class TScopedEnv final
{
public:
    // The saved value is null when the variable was unset, so the destructor can tell an unset
    // variable from an empty one and restore either.
    TScopedEnv(const char *name, const QByteArray &value) : FName(name), FSaved(qgetenv(name)) { qputenv(name, value); }
    ~TScopedEnv()
    {
        if (FSaved.isNull())
            qunsetenv(FName);
        else
            qputenv(FName, FSaved);
    }

private:
    const char *FName;
    QByteArray FSaved;
};

class TFixedResolver final : public ISystemProxyResolver
{
public:
    explicit TFixedResolver(QString proxy) : FProxy(std::move(proxy)) {}
    TSystemProxySetting Resolve(const QString &) const override { return {FProxy, {}}; }

private:
    QString FProxy;
};

class TFailingResolver final : public ISystemProxyResolver
{
public:
    TSystemProxySetting Resolve(const QString &) const override
    {
        // Every lookup fails, showing that the failure passes out of Download.
        throw THttpUtility::EHttpUtilityGetProxyException(12167);
    }
};

QString MessageOf(const std::function<void()> &action)
{
    // Only Exception and its subclasses are caught; anything else leaves the test.
    try {
        action();
    } catch (const Exception &e) {
        return e.Message();
    }
    // A text no message equals, so a missing exception fails the comparison.
    return QStringLiteral("<no exception>");
}

TEST(DownloadDecode, DecodesByTheDeclaredCharset)
{
    struct Case
    {
        const char *name;
        QByteArray body;
        unsigned short codePage;
        QString text;
    };
    // Only the exact texts "charset=EUC-JP" and "charset=UTF-8" fix the code page in these rows,
    // wherever they stand. EUC-JP wins when both appear, and 65535 marks the rows where neither
    // does, leaving Decode to judge by the bytes.
    const Case cases[] = {
        {"EUC-JP", "charset=EUC-JP>" + Hex("C6FC CBDC"), 20932, QStringLiteral(u"charset=EUC-JP>日本")},
        {"both, UTF-8 first", "charset=UTF-8 charset=EUC-JP " + Hex("C6FC"), 20932,
         QStringLiteral(u"charset=UTF-8 charset=EUC-JP 日")},
        {"UTF-8 with BOM", Hex("EF BB BF") + "charset=UTF-8 " + Hex("E6 97 A5"), 65001,
         QStringLiteral(u"\uFEFFcharset=UTF-8 日")},
        // EUC-JP gets the JIS X 0208 mapping fix (the review pages' range text
        // relies on the fullwidth tilde); UTF-8 is taken as it stands.
        {"EUC-JP wave dash", "charset=EUC-JP " + Hex("A1C1 A1BD"), 20932,
         QStringLiteral(u"charset=EUC-JP \uFF5E\u2015")},
        {"UTF-8 wave dash", "charset=UTF-8 " + Hex("E3809C E28094"), 65001,
         QStringLiteral(u"charset=UTF-8 \u301C\u2014")},
        // Neither of the two names: what the bytes look like decides.
        {"lower-case euc-jp", "charset=euc-jp " + Hex("C6FC"), 65535, QStringLiteral(u"charset=euc-jp 日")},
        {"Shift_JIS", "charset=Shift_JIS " + Hex("93FA"), 65535, QStringLiteral(u"charset=Shift_JIS 日")},
        // 80 is a second byte too: ム is 83 80, ÷ 81 80.
        {"nothing declared, Shift_JIS", "<p>" + Hex("8360 815B 8380 9153 88F5 82CC 9197 97BF 8180 906C 9094") + "</p>",
         65535, QStringLiteral(u"<p>チーム全員の送料÷人数</p>")},
        // A lower-case declaration is decoded by the library, which drops the mark.
        {"utf-8 meta with BOM", Hex("EF BB BF") + "<meta charset=utf-8>" + Hex("E6 97 A5"), 65535,
         QStringLiteral(u"<meta charset=utf-8>日")},
        {"nothing declared", Hex("00 41 FF"), 65535, QString(QChar(0)) + QStringLiteral(u"A\u00FF")},
        {"empty", QByteArray(), 65535, QString()},
    };
    for (const Case &c : cases) {
        // DetectCodePage takes a RawByteString of the same bytes that Decode receives.
        EXPECT_EQ(TReviewPageDownloader::DetectCodePage(RawByteString(c.body)), c.codePage) << c.name;
        EXPECT_EQ(TReviewPageDownloader::Decode(c.body), c.text) << c.name;
    }
}

// Bytes of a text in a code page.
QByteArray Encoded(const QString &text, unsigned short codePage)
{
    // The bytes of a text in the given code page, made by the project's own conversion.
    return Utility::Common::TStringUtils::UnicodeToAnsi(text, codePage).bytes;
}

TEST(DownloadDecode, ChoosesTheDeclaredCharsetThenTheHeaderThenTheBytes)
{
    struct Case
    {
        const char *name;
        QByteArray body;
        QByteArray contentType;
        unsigned short codePage;
    };
    const QByteArray sjis = Encoded(QStringLiteral(u"日本語のレビュー"), 932);
    const QByteArray euc = Encoded(QStringLiteral(u"日本語のレビュー"), 20932);
    const QByteArray utf8 = QStringLiteral(u"日本語のレビュー").toUtf8();
    // These rows fix the order of choice: an exact name in the page, then the first meta
    // declaration with a known name, then the Content-Type header, then the bytes themselves.
    // 65535 comes back when nothing decides, as for plain ASCII or an empty body; a charset
    // outside a tag or in an unclosed meta declares nothing.
    const Case cases[] = {
        {"the two exact names win", "<meta charset=\"shift_jis\">charset=EUC-JP", "text/html; charset=UTF-8", 20932},
        {"exact UTF-8", "<meta charset=\"shift_jis\">charset=UTF-8", {}, 65001},
        {"charset attribute", "<meta charset=\"utf-8\">" + sjis, {}, 65001},
        {"upper-case attribute", "<META CHARSET='UTF-8'>", {}, 65001},
        {"http-equiv form", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">", {}, 932},
        {"blanks and Windows-31J",
         "<meta http-equiv=content-type content=\"text/html;charset = windows-31j\">",
         {},
         932},
        {"CP932", "<meta charset=\"CP932\">", {}, 932},
        {"lower-case euc-jp", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=euc-jp\">", {}, 20932},
        {"x-euc-jp", "<meta charset=x-euc-jp>", {}, 20932},
        {"first usable meta", "<meta name=x><meta charset=bogus><meta charset=sjis>", "text/html; charset=UTF-8", 932},
        {"meta before header", "<meta charset=Shift_JIS>", "text/html; charset=utf-8", 932},
        // HTML reads a UTF-16 declaration in ASCII bytes as UTF-8.
        {"meta utf-16", "<meta charset=utf-16>", {}, 65001},
        {"text outside a tag", "charset=Shift_JIS in a review", "text/html; charset=utf-8", 65001},
        {"unclosed meta", "<meta charset=shift_jis", {}, 65535},
        {"header only", "<html>" + sjis, "text/html; charset=Shift_JIS", 932},
        {"header quoted, any case", "<html>", "TEXT/HTML; CHARSET=\"EUC-JP\"", 20932},
        {"header CP932", "<html>", "text/html; charset=cp932", 932},
        {"header unknown", "<html>" + euc, "text/html; charset=x-unknown", 20932},
        {"detected Shift_JIS", "<html>" + sjis, "text/html", 932},
        {"detected EUC-JP", "<html>" + euc, {}, 20932},
        {"detected UTF-8", "<html>" + utf8, {}, 65001},
        {"ASCII only", "<html>plain</html>", {}, 65535},
        {"empty", {}, {}, 65535},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TReviewPageDownloader::ChooseCodePage(c.body, c.contentType), c.codePage) << c.name;
}

// Only the page's head declares its charset: a review quoting a declaration
// must not change how the page is read.
TEST(DownloadDecode, OnlyThePagesHeadDeclaresItsCharset)
{
    struct Case
    {
        const char *name;
        QByteArray body;
        QByteArray contentType;
        unsigned short codePage;
    };
    const QString review = QStringLiteral(u"日本語のレビュー");
    const QByteArray sjis = Encoded(review, 932);
    const QByteArray utf8 = review.toUtf8();
    const QByteArray metaUtf8 = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">";
    const QByteArray metaSjis = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">";
    const QByteArray meta = "<meta charset=shift_jis>";
    // Only the head is searched, ending at "</head>" or "<body" in any case. A page with neither
    // marker is searched in its first 1,024 bytes only, and the whole declaration must lie within
    // them: 1,000 blanks and the 24-byte meta fill exactly 1,024 bytes, and one more blank puts it
    // out of reach. A marked head is read whole, even past 1,024 bytes.
    const Case cases[] = {
        {"UTF-8 page, review quotes EUC-JP",
         "<html><head>" + metaUtf8 + "</head>\r\n<body><p>" + utf8 + "charset=EUC-JP</p></body>",
         {},
         65001},
        {"Shift_JIS page, review quotes UTF-8",
         "<html><head>" + metaSjis + "</head><body><p>" + sjis + "charset=UTF-8</p></body>",
         {},
         932},
        {"review quotes a meta tag", "<head><title>t</title></head><body><meta charset=euc-jp>" + sjis, {}, 932},
        {"body's meta does not beat the header", "<head></head><body><meta charset=euc-jp>" + utf8,
         "text/html; charset=Shift_JIS", 932},
        {"<BODY in capitals, no </head>",
         "<HTML><HEAD><TITLE>t</TITLE>\n<BODY BGCOLOR=white>charset=EUC-JP" + sjis,
         {},
         932},
        {"</head> alone ends the head", "<head>" + metaSjis + "</head>\n<p>charset=UTF-8</p>", {}, 932},
        // Other tags that merely begin alike mark nothing.
        {"<header> and <bodyguard>", "<header></header><bodyguard></bodyguard>" + meta + utf8, {}, 932},
        {"head longer than 1,024 bytes",
         "<head><script>" + QByteArray(2000, 'x') + "</script>" + meta + "</head><body>" + utf8,
         {},
         932},
        {"unmarked page, declared within 1,024 bytes", QByteArray(1024 - meta.size(), ' ') + meta, {}, 932},
        {"unmarked page, declared beyond 1,024 bytes", QByteArray(1025 - meta.size(), ' ') + meta, {}, 65535},
        {"unmarked page, exact name beyond 1,024 bytes", QByteArray(1024, ' ') + "charset=EUC-JP", {}, 65535},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TReviewPageDownloader::ChooseCodePage(c.body, c.contentType), c.codePage) << c.name;

    // Every review of such a page reads as written.
    for (const Case &c : {cases[0], cases[1]}) {
        const QString text = TReviewPageDownloader::Decode(c.body, c.contentType);
        EXPECT_TRUE(text.contains(review + QStringLiteral("charset="))) << c.name << ": " << text.toStdString();
    }
}

TEST(DownloadAddresses, JoinsRelativeAddressesToTheBase)
{
    struct Case
    {
        const char *base;
        const char *url;
        const char *expected;
    };
    const Case cases[] = {
        {"http://h", "/p?x=1", "http://h/p?x=1"},
        {"http://h/", "p", "http://h/p"},
        {"http://h//", "/p", "http://h//p"}, // only one "/" is removed
        {"http://h", "http://other/p", "http://other/p"},
        {"http://h", "https://other/p", "https://other/p"},
        {"http://h", "HTTP://other/p", "HTTP://other/p"},
        // Absolute only at the start: a relative path mentioning a scheme stays relative.
        {"http://h", "/go?to=http://evil/", "http://h/go?to=http://evil/"},
        {"http://h", "ftp://other/p", "http://h/ftp://other/p"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TReviewPageDownloader::ResolveRelative(QString::fromUtf8(c.base), QString::fromUtf8(c.url)),
                  QString::fromUtf8(c.expected))
            << c.base << " + " << c.url;
}

TEST(DownloadAddresses, TheRequestLeavesOutTheFragment)
{
    struct Case
    {
        const char *url;
        const char *request;
    };
    // Everything from the first "#" on is cut, even an empty fragment, while the query stays.
    const Case cases[] = {
        {"http://h/item/1/1.1/#top", "http://h/item/1/1.1/"},
        {"http://h/p?a=1#x#y", "http://h/p?a=1"},
        {"http://h/p#", "http://h/p"},
        {"http://h/p?a=1", "http://h/p?a=1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TReviewPageDownloader::RequestAddress(QString::fromUtf8(c.url)), QString::fromUtf8(c.request))
            << c.url;
}

TEST(DownloadAddresses, BuildsShopAddressesFromDigitsOnly)
{
    EXPECT_EQ(TReviewPageDownloader::GetShopReviewUrl(QStringLiteral("213310")),
              QStringLiteral("http://review.rakuten.co.jp/shop/4/213310_213310/1.0/"));
    EXPECT_EQ(TReviewPageDownloader::GetShopSearchUrl(QStringLiteral("213310")),
              QStringLiteral("http://search.rakuten.co.jp/search/inshop-mall/-/-/"
                             "f.2-p.1-s.1-sf.0-sid.213310-st.A-v.2"));
    // Anything but ASCII digits is refused: an empty text, blanks, path steps, full-width digits
    // and a query each raise EArgumentException in both builders.
    for (const QString &bad : {QString(), QStringLiteral("21 3310"), QStringLiteral("../x"), QStringLiteral(u"２１３"),
                               QStringLiteral("1?a=b")}) {
        EXPECT_THROW(TReviewPageDownloader::GetShopReviewUrl(bad), EArgumentException) << bad.toStdString();
        EXPECT_THROW(TReviewPageDownloader::GetShopSearchUrl(bad), EArgumentException) << bad.toStdString();
    }
}

// The variable shortens the limit for tests of whole runs; a value that is
// no positive number of seconds keeps the default.
TEST(DownloadControl, TimeLimitComesFromTheEnvironment)
{
    struct Case
    {
        QByteArray value;
        std::chrono::milliseconds limit;
    };
    // 600 seconds reads as ten minutes, so large values are kept; zero, negatives, words and an
    // empty text keep the three-minute default.
    const Case cases[] = {
        {"7", std::chrono::seconds(7)},
        {"600", std::chrono::minutes(10)},
        {"0", TDownloadControl::DefaultTimeLimit},
        {"-5", TDownloadControl::DefaultTimeLimit},
        {"soon", TDownloadControl::DefaultTimeLimit},
        {"", TDownloadControl::DefaultTimeLimit},
    };
    EXPECT_EQ(TDownloadControl::DefaultTimeLimit, std::chrono::minutes(3));
    for (const Case &c : cases) {
        // Each row sets the variable only for its own iteration.
        TScopedEnv limit("VELLIQUA_REQUEST_TIME_LIMIT", c.value);
        EXPECT_EQ(TDownloadControl::ConfiguredTimeLimit().count(), c.limit.count()) << c.value.constData();
    }
    // Unset, as in every run a merchant starts.
    TScopedEnv saved("VELLIQUA_REQUEST_TIME_LIMIT", {});
    qunsetenv("VELLIQUA_REQUEST_TIME_LIMIT");
    EXPECT_EQ(TDownloadControl::ConfiguredTimeLimit().count(),
              std::chrono::milliseconds(TDownloadControl::DefaultTimeLimit).count());
}

class Download : public testing::Test
{
protected:
    // A server that failed to listen ends the test before any request.
    void SetUp() override { ASSERT_TRUE(Server.IsListening()); }
    // Joins the server's base address and a path.
    QString Url(const char *path) const { return Server.BaseUrl() + QString::fromUtf8(path); }

    TFakeMarketplace Server;
};

TEST_F(Download, FetchesAndDecodesAPageWithTheFixedRequestHeaders)
{
    Server.SetPage("/p", "<meta charset=EUC-JP>" + Hex("C6FC CBDC"));
    // The meta declaration decides how the fetched bytes are decoded.
    EXPECT_EQ(TReviewPageDownloader::Download(Url("/p"), &NoProxy), QStringLiteral(u"<meta charset=EUC-JP>日本"));
    const auto requests = Server.Requests();
    // Exactly one request, because a first success is not repeated.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].RequestLine, "GET /p HTTP/1.1");
    EXPECT_EQ(requests[0].Header("Accept"), "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    // Asks for the body without content coding, so the bytes searched for a charset are the page's
    // own.
    EXPECT_EQ(requests[0].Header("Accept-Encoding"), "identity");
    EXPECT_EQ(requests[0].Header("User-Agent"), "Mozilla/3.0 (compatible; Indy Library)");
}

TEST_F(Download, ReadsEveryFormOfDeclaredCharset)
{
    struct Case
    {
        const char *name;
        QByteArray head;
        QByteArray contentType;
        unsigned short codePage; // of the text
        QString text;
    };
    // Half-width katakana in Shift_JIS look like EUC-JP to the byte
    // statistics: only the declaration reads them right.
    const QString kana = QStringLiteral(u"ｱｲｳｴｵｶ");
    // The kana rows decode correctly only through the declaration or the header; the last row,
    // with nothing declared, uses text whose bytes the detection reads as the code page it was
    // encoded in.
    const Case cases[] = {
        {"meta charset", "<meta charset=\"utf-8\">", "text/html", 65001, kana},
        {"http-equiv, upper case", "<META HTTP-EQUIV=\"CONTENT-TYPE\" CONTENT=\"TEXT/HTML; CHARSET=EUC-JP\">",
         "text/html", 20932, kana},
        {"http-equiv Shift_JIS", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">",
         "text/html", 932, kana},
        {"header only", "<title>x</title>", "text/html; charset=Shift_JIS", 932, kana},
        {"header Windows-31J", "<title>x</title>", "text/html; charset=Windows-31J", 932, kana},
        {"header CP932", "<title>x</title>", "text/html;charset=CP932", 932, kana},
        {"nothing declared", "<title>x</title>", "text/html", 20932, QStringLiteral(u"日本語のレビュー")},
    };
    for (const Case &c : cases) {
        // Each row gets its own path, made from its name with spaces turned into underscores.
        const QByteArray path = "/" + QByteArray(c.name).replace(' ', '_');
        Server.SetPage(path, "<html><head>" + c.head + "</head><body>" + Encoded(c.text, c.codePage) + "</body></html>",
                       c.contentType);
        const QString page = TReviewPageDownloader::Download(Server.BaseUrl() + QString::fromLatin1(path), &NoProxy);
        EXPECT_TRUE(page.contains(c.text)) << c.name << ": " << page.toStdString();
    }
}

TEST_F(Download, EmptyBodyGivesEmptyText)
{
    Server.SetPage("/empty", QByteArray());
    EXPECT_EQ(TReviewPageDownloader::Download(Url("/empty"), &NoProxy), QString());
}

TEST_F(Download, FailedRepliesAreRetriedThreeTimes)
{
    struct Case
    {
        const char *path;
        QList<TFakeReply> replies;
        int requests;
        QString result; // the page, or the error message
    };
    // At most three attempts are made. Error statuses, a proxy authentication request, a reset and
    // a truncated body each count as failed. A redirect is not followed, so "/target" is never
    // asked for, and a path with no script gets 404 from the fake server. The first success ends
    // the attempts, after two for "/once".
    const Case cases[] = {
        {"/missing", {}, 3, QStringLiteral("HTTP/1.1 404 Not Found")},
        {"/moved", QList<TFakeReply>(3, TFakeReply::Redirect(302, "/target")), 3, QStringLiteral("HTTP/1.1 302 Found")},
        {"/flaky",
         {TFakeReply::Error(500, "Internal Server Error"), TFakeReply::Error(500, "Internal Server Error"),
          TFakeReply::Page("ok")},
         3,
         QStringLiteral("ok")},
        {"/reset",
         {TFakeReply::Reset(), TFakeReply::Truncated("0123456789"), TFakeReply::Page("ok")},
         3,
         QStringLiteral("ok")},
        {"/denied", QList<TFakeReply>(3, TFakeReply::Error(407, "Proxy Authentication Required")), 3,
         QStringLiteral("HTTP/1.1 407 Proxy Authentication Required")},
        {"/once", {TFakeReply::Error(503, "Service Unavailable"), TFakeReply::Page("fine")}, 2, QStringLiteral("fine")},
    };
    for (const Case &c : cases) {
        // Rows with no replies get the server's default answer.
        if (!c.replies.isEmpty())
            Server.Script(c.path, c.replies);
        QString result;
        try {
            result = TReviewPageDownloader::Download(Url(c.path), &NoProxy);
        } catch (const Exception &e) {
            result = e.Message();
        }
        EXPECT_EQ(result, c.result) << c.path;
        EXPECT_EQ(Server.CountRequests(c.path), c.requests) << c.path;
    }
    EXPECT_EQ(Server.CountRequests("/target"), 0);
}

TEST_F(Download, ThirdFailureCarriesStatusAndBody)
{
    // Three different failures, so the expectations below show the exception reports the last
    // one's status, line and body.
    Server.Script("/gone", {TFakeReply::Error(500, "A"), TFakeReply::Error(502, "B"),
                            TFakeReply::Error(404, "Not Found", "<p>gone</p>")});
    try {
        TReviewPageDownloader::Download(Url("/gone"), &NoProxy);
        ADD_FAILURE() << "no exception";
    } catch (const EHttpProtocolException &e) {
        EXPECT_EQ(e.StatusCode(), 404);
        EXPECT_EQ(e.Message(), QStringLiteral("HTTP/1.1 404 Not Found"));
        EXPECT_EQ(e.Body(), "<p>gone</p>");
    }
}

TEST_F(Download, ConnectionErrorsCarryTheTransferMessage)
{
    const QString message = MessageOf(
        [] { TReviewPageDownloader::Download(QStringLiteral("http://127.0.0.1:%1/").arg(ClosedPort()), &NoProxy); });
    // Only part of the word is compared, so either case of its first letter passes.
    EXPECT_TRUE(message.contains(QStringLiteral("onnect"))) << message.toStdString();
}

TEST_F(Download, OnlyHttpAndHttpsAreFetched)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("secret"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("secret");
    out.close();
    // A file address is refused even for a file that exists and can be read.
    EXPECT_THROW(TReviewPageDownloader::Download(QStringLiteral("file://") + file, &NoProxy), Exception);
}

TEST_F(Download, BodyAboveTheCapFailsTheAttempt)
{
    // One byte over MaxBodySize; each of the three attempts fails on size, and the message states
    // the cap.
    Server.SetPage("/huge", QByteArray(TReviewPageDownloader::MaxBodySize + 1, 'a'));
    const QString message = MessageOf([this] { TReviewPageDownloader::Download(Url("/huge"), &NoProxy); });
    EXPECT_EQ(message, QStringLiteral(u"ページが大きすぎます（32 MiB を超えています）。"));
    EXPECT_EQ(Server.CountRequests("/huge"), 3);
}

TEST_F(Download, FixedProxyGetsAbsoluteFormRequests)
{
    // The fake server itself acts as the proxy, so a request for another host name arrives there.
    Server.SetPage("/shop/4/1_1/1.0/", "page");
    const TProxyServerConfig proxy = ProxyAt(Server.Port());
    EXPECT_EQ(TReviewPageDownloader::Download(QStringLiteral("http://review.rakuten.co.jp/shop/4/1_1/1.0/"), &proxy),
              QStringLiteral("page"));
    const auto requests = Server.Requests();
    ASSERT_EQ(requests.size(), 1);
    // Through a fixed proxy the request line carries the whole address, not only the path.
    EXPECT_EQ(requests[0].RequestLine, "GET http://review.rakuten.co.jp/shop/4/1_1/1.0/ HTTP/1.1");
}

TEST_F(Download, EnvironmentNeverOverridesTheProject)
{
    Server.SetPage("/p", "page");
    const QByteArray deadProxy = "http://127.0.0.1:" + QByteArray::number(ClosedPort());
    {
        // The project says "no proxy": the environment's proxy is not used.
        TScopedEnv http("http_proxy", deadProxy);
        // Both environment proxy variables point at a closed port, so using either would fail the
        // download.
        TScopedEnv all("ALL_PROXY", deadProxy);
        EXPECT_EQ(TReviewPageDownloader::Download(Url("/p"), &NoProxy), QStringLiteral("page"));
        // An enabled proxy with an empty address is treated as no proxy.
        const TProxyServerConfig emptyAddress(true, QString(), 80, false);
        EXPECT_EQ(TReviewPageDownloader::Download(Url("/p"), &emptyAddress), QStringLiteral("page"));
    }
    {
        // The project names a proxy: no_proxy does not bypass it.
        TScopedEnv noProxy("no_proxy", "*");
        const TProxyServerConfig proxy = ProxyAt(Server.Port());
        EXPECT_EQ(TReviewPageDownloader::Download(QStringLiteral("http://review.rakuten.co.jp/p"), &proxy),
                  QStringLiteral("page"));
    }
    const auto requests = Server.Requests();
    // The first two requests went straight to the server in origin form, the third through the
    // proxy in absolute form.
    ASSERT_EQ(requests.size(), 3);
    EXPECT_FALSE(requests[0].AbsoluteForm);
    EXPECT_FALSE(requests[1].AbsoluteForm);
    EXPECT_TRUE(requests[2].AbsoluteForm);
}

TEST_F(Download, SystemProxyComesFromTheResolver)
{
    Server.SetPage("/p", "page");
    // The last argument true leaves this address and port unused in favour of the resolver's
    // answer.
    const TProxyServerConfig system(true, QStringLiteral("ignored"), 1, true);
    const TFixedResolver resolver(QStringLiteral("127.0.0.1:%1").arg(Server.Port()));
    TDownloadControl control;
    control.ProxyResolver = &resolver;
    EXPECT_EQ(TReviewPageDownloader::Download(QStringLiteral("http://review.rakuten.co.jp/p"), &system, control),
              QStringLiteral("page"));

    // A lookup failure ends the call before any request.
    const TFailingResolver failing;
    control.ProxyResolver = &failing;
    EXPECT_THROW(TReviewPageDownloader::Download(Url("/p"), &system, control),
                 THttpUtility::EHttpUtilityGetProxyException);
    // The count stays at the one request of the first download.
    EXPECT_EQ(Server.Requests().size(), 1);
}

TEST_F(Download, ProxyPortOutOfRangeFailsBeforeAnyRequest)
{
    Server.SetPage("/p", "page");
    // The resolver's port is a word, not a number.
    const TFixedResolver systemWithoutNumber(QStringLiteral("127.0.0.1:http"));
    TDownloadControl control;
    control.ProxyResolver = &systemWithoutNumber;
    // Port 0, a negative port, a port too large by exactly 65536, and the resolver's word. The
    // large one, cut to 16 bits, would equal the server's own port, so a reply would show the
    // range was not checked.
    const TProxyServerConfig configs[] = {
        TProxyServerConfig(true, QStringLiteral("127.0.0.1"), 0, false),
        TProxyServerConfig(true, QStringLiteral("127.0.0.1"), -1, false),
        TProxyServerConfig(true, QStringLiteral("127.0.0.1"), 65536 + Server.Port(), false),
        TProxyServerConfig(true, QString(), 1, true),
    };
    for (const TProxyServerConfig &config : configs)
        EXPECT_EQ(MessageOf([&] { TReviewPageDownloader::Download(Url("/p"), &config, control); }),
                  QStringLiteral(u"プロキシサーバーのポート番号が不正です。"))
            << config.Port;
    // Every configuration fails before a connection is made.
    EXPECT_TRUE(Server.Requests().isEmpty());
}

// The download's outcome as text ("aborted" for a cancel), on a thread of its own.
std::future<QString> DownloadAsync(const QString &url, const TDownloadControl &control)
{
    // control is captured by reference, so it must outlive the future; each test waits on the
    // result in the same scope. Only EAbort becomes "aborted", and other exceptions become their
    // message.
    return std::async(std::launch::async, [url, &control] {
        try {
            TReviewPageDownloader::Download(url, &NoProxy, control);
        } catch (const EAbort &) {
            return QStringLiteral("aborted");
        } catch (const Exception &e) {
            return e.Message();
        }
        // "finished" whatever the page text, so only the kind of ending is compared.
        return QStringLiteral("finished");
    });
}

TEST_F(Download, CancelAbortsAStalledTransfer)
{
    // A reply that never sends anything.
    Server.Script("/stall", {TFakeReply::Stall()});
    std::atomic<bool> cancelled{false};
    TDownloadControl control;
    control.IsCancelled = [&cancelled] { return cancelled.load(); };
    auto result = DownloadAsync(Url("/stall"), control);
    // The cancel comes only after the request reached the server, so it ends a transfer already
    // under way; the single request shows a cancel is not retried.
    ASSERT_TRUE(Server.WaitForRequests(1, 30000));
    cancelled = true;
    // Generous watchdog: a hang shows up as a failure, not a stuck test run.
    ASSERT_EQ(result.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(result.get(), QStringLiteral("aborted"));
    EXPECT_EQ(Server.CountRequests("/stall"), 1);
}

TEST_F(Download, ATricklingReplyFailsEachAttemptAtTheTimeLimit)
{
    // 20 bytes a second passes the low-speed check, yet the page would take
    // more than an hour.
    const TFakeReply trickle = TFakeReply::Trickle(QByteArray(100000, 'x'), 50);
    Server.Script("/slow", QList<TFakeReply>(3, trickle));
    std::atomic<bool> cancelled{false};
    TDownloadControl control;
    control.IsCancelled = [&cancelled] { return cancelled.load(); };
    // One second per attempt, so the three attempts end within seconds, and the message states the
    // limit in seconds.
    control.TimeLimit = std::chrono::seconds(1);
    auto result = DownloadAsync(Url("/slow"), control);
    // Generous watchdog: without the limit the cancel ends the transfer.
    const bool ended = result.wait_for(std::chrono::seconds(120)) == std::future_status::ready;
    // Set after the wait in either case, so a transfer the limit failed to end is stopped and
    // result.get below returns.
    cancelled = true;
    EXPECT_TRUE(ended) << "the time limit did not end the transfer";
    EXPECT_EQ(result.get(), QStringLiteral(u"ページの取得が制限時間（1 秒）内に終わらなかったため、中止しました。"));
    EXPECT_EQ(Server.CountRequests("/slow"), 3);

    // Under the default limit a cancel still ends such a transfer at once.
    Server.Script("/slow", {trickle});
    cancelled = false;
    control.TimeLimit = TDownloadControl::DefaultTimeLimit;
    result = DownloadAsync(Url("/slow"), control);
    // Three requests came before, so the fourth is this download's.
    ASSERT_TRUE(Server.WaitForRequests(3 + 1, 30000));
    cancelled = true;
    ASSERT_EQ(result.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(result.get(), QStringLiteral("aborted"));
}

// tinyproxy on a free loopback port, forwarding every request to the fake
// marketplace as its upstream proxy.
class TTinyproxy final
{
public:
    TTinyproxy(quint16 upstreamPort)
    {
        // The proxy listens on a port ClosedPort found free and sends every request on to the fake
        // server given as its upstream.
        FPort = ClosedPort();
        const QString conf = FDir.filePath(QStringLiteral("tinyproxy.conf"));
        QFile file(conf);
        // Any failure returns early with FReady false, and the test then reports the process
        // output.
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(QStringLiteral("Port %1\nListen 127.0.0.1\nTimeout 60\nMaxClients 10\nAllow 127.0.0.1\n"
                                  "LogLevel Info\nUpstream http 127.0.0.1:%2\n")
                       .arg(FPort)
                       .arg(upstreamPort)
                       .toUtf8());
        file.close();
        FProcess.start(QStringLiteral("/usr/bin/tinyproxy"), {QStringLiteral("-d"), QStringLiteral("-c"), conf});
        if (!FProcess.waitForStarted(10000))
            return;
        // Polls up to 100 times, each a connect of at most 100 ms plus a 50 ms pause on failure,
        // so about 15 seconds at most until the port answers.
        for (int i = 0; i < 100 && !FReady; ++i) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, FPort);
            FReady = probe.waitForConnected(100);
            if (!FReady)
                QThread::msleep(50);
        }
    }
    ~TTinyproxy()
    {
        // Asks the process to end and kills it if it has not ended after five seconds.
        FProcess.terminate();
        if (!FProcess.waitForFinished(5000))
            FProcess.kill();
        FProcess.waitForFinished(5000);
    }
    bool IsReady() const { return FReady; }
    quint16 Port() const { return FPort; }
    // What the process has written to its current read channel so far, for the failure message.
    QByteArray Log() { return FProcess.readAll(); }

private:
    QTemporaryDir FDir;
    QProcess FProcess;
    quint16 FPort = 0;
    bool FReady = false;
};

TEST_F(Download, GoesThroughARealProxy)
{
    // The test is skipped where the proxy program is absent.
    if (!QFile::exists(QStringLiteral("/usr/bin/tinyproxy")))
        GTEST_SKIP() << "tinyproxy is not installed";
    TTinyproxy tinyproxy(Server.Port());
    ASSERT_TRUE(tinyproxy.IsReady()) << tinyproxy.Log().toStdString();
    Server.SetPage("/shop/4/1_1/1.0/", "<meta charset=UTF-8>" + Hex("E6 97 A5"));
    const TProxyServerConfig proxy = ProxyAt(tinyproxy.Port());
    EXPECT_EQ(TReviewPageDownloader::Download(QStringLiteral("http://review.rakuten.co.jp/shop/4/1_1/1.0/"), &proxy),
              QStringLiteral(u"<meta charset=UTF-8>日"));
    const auto requests = Server.Requests();
    ASSERT_EQ(requests.size(), 1);
    // tinyproxy passes the request on in absolute form (adding the port).
    EXPECT_TRUE(requests[0].AbsoluteForm);
    EXPECT_TRUE(requests[0].Target.startsWith("http://review.rakuten.co.jp")) << requests[0].Target.toStdString();
    EXPECT_EQ(requests[0].Path, "/shop/4/1_1/1.0/");
    // The downloader's own header arrives unchanged through the proxy.
    EXPECT_EQ(requests[0].Header("User-Agent"), "Mozilla/3.0 (compatible; Indy Library)");
}

} // namespace
