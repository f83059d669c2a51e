/*
 * Tests of TProxyServerConfig, which saves and loads the [PROXY_SERVER] settings through TIniFile
 * and answers GetProxy either from its own fixed address or from the system setting. They also
 * test THttpUtility::GetProxy, which turns a system setting of proxy text and bypass patterns into
 * a host and port. TFixedResolver answers each lookup with one given setting or throws a lookup
 * error, and it records the URL it was asked about, so a test can see whether the system was
 * consulted. The last test uses the default resolver with the environment's proxy variable.
 */
#include "engine/THttpUtility.h"
#include "engine/TProxyServerConfig.h"
#include "platform/TIniFile.h"

#include <gtest/gtest.h>

namespace {

// Answers every lookup with one fixed setting, or fails with an error code.
class TFixedResolver final : public ISystemProxyResolver
{
public:
    // A nonzero errorCode makes every Resolve throw instead of answering.
    explicit TFixedResolver(TSystemProxySetting setting, unsigned long errorCode = 0)
        : FSetting(std::move(setting)), FErrorCode(errorCode)
    {}
    TSystemProxySetting Resolve(const QString &url) const override
    {
        // The URL is recorded before any throw, so failed lookups show too; LastUrl is mutable
        // because Resolve is const.
        LastUrl = url;
        if (FErrorCode != 0)
            throw THttpUtility::EHttpUtilityGetProxyException(FErrorCode);
        return FSetting;
    }
    mutable QString LastUrl;

private:
    TSystemProxySetting FSetting;
    unsigned long FErrorCode;
};

TEST(ProxyServerConfig, DefaultsAndEquality)
{
    const TProxyServerConfig config;
    EXPECT_FALSE(config.Use);
    EXPECT_EQ(config.Address, QString());
    EXPECT_EQ(config.Port, 80);
    EXPECT_FALSE(config.UseIe);

    const TProxyServerConfig a(true, QStringLiteral("proxy.lan"), 8080, false);
    // Equality compares every field: a different UseIe or Port alone makes two configs unequal.
    EXPECT_EQ(a, TProxyServerConfig(a));
    EXPECT_NE(a, TProxyServerConfig(true, QStringLiteral("proxy.lan"), 8080, true));
    EXPECT_NE(a, TProxyServerConfig(true, QStringLiteral("proxy.lan"), 3128, false));
}

TEST(ProxyServerConfig, SavesKeysInOrderAndReadsThemBack)
{
    TIniFile ini;
    const TProxyServerConfig config(true, QStringLiteral(u"プロキシ.example"), 3128, true);
    config.SaveToIni(&ini);
    // Keys are written in a fixed order with CR LF and a blank line after the section, and a
    // non-ASCII address is kept as text.
    EXPECT_EQ(ini.GetText(), QStringLiteral(u"[PROXY_SERVER]\r\nProxyUse=1\r\nProxyAddress=プロキシ.example\r\n"
                                            u"ProxyPort=3128\r\nProxyUseIe=1\r\n\r\n"));
    EXPECT_EQ(TProxyServerConfig::LoadFromIni(&ini), config);
}

TEST(ProxyServerConfig, MissingOrUnreadableValuesGiveDefaults)
{
    struct Case
    {
        const char *text;
        TProxyServerConfig expected;
    };
    // Missing text or a missing section gives the defaults; inside the section a non-numeric
    // ProxyUse reads false and ProxyPort keeps 80, while any nonzero ProxyUseIe such as 2 reads
    // true; section and key names match without case.
    const Case cases[] = {
        {"", TProxyServerConfig()},
        {"[OTHER]\r\nProxyUse=1\r\n", TProxyServerConfig()},
        {"[PROXY_SERVER]\r\nProxyUse=yes\r\nProxyPort=eighty\r\nProxyUseIe=2\r\n",
         TProxyServerConfig(false, QString(), 80, true)},
        {"[proxy_server]\r\nproxyuse=1\r\nProxyAddress=10.0.0.1\r\n", TProxyServerConfig(true, "10.0.0.1", 80, false)},
    };
    for (const Case &c : cases) {
        TIniFile ini;
        ini.SetText(QString::fromUtf8(c.text));
        EXPECT_EQ(TProxyServerConfig::LoadFromIni(&ini), c.expected) << c.text;
    }
}

TEST(ProxyServerConfig, FixedProxyIgnoresSystemSettings)
{
    // The resolver has an answer ready, so any system lookup would show in host and in LastUrl.
    const TFixedResolver resolver({QStringLiteral("system:1"), {}});
    const TProxyServerConfig config(true, QString(), 0, false);
    QString host = QStringLiteral("stale");
    int port = 9;
    // An empty fixed address still answers true: the download then goes direct.
    EXPECT_TRUE(config.GetProxy(QStringLiteral("http://review.rakuten.co.jp/"), host, port, resolver));
    // host and port are overwritten with the fixed values even when these are empty and 0, and the
    // resolver is never asked.
    EXPECT_EQ(host, QString());
    EXPECT_EQ(port, 0);
    EXPECT_EQ(resolver.LastUrl, QString());
}

TEST(ProxyServerConfig, SystemSettingsAskTheResolverForTheAddress)
{
    const TFixedResolver resolver({QStringLiteral("cache.lan:8080"), {}});
    // With UseIe on, the fixed address and port are ignored: the URL goes to the resolver, and its
    // "host:port" text is split into host and port.
    const TProxyServerConfig config(true, QStringLiteral("fixed"), 1, true);
    QString host;
    int port = 0;
    EXPECT_TRUE(config.GetProxy(QStringLiteral("http://review.rakuten.co.jp/x"), host, port, resolver));
    EXPECT_EQ(host, QStringLiteral("cache.lan"));
    EXPECT_EQ(port, 8080);
    EXPECT_EQ(resolver.LastUrl, QStringLiteral("http://review.rakuten.co.jp/x"));
}

TEST(HttpUtility, ReadsTheSystemProxyText)
{
    struct Case
    {
        const char *proxy;
        const char *bypass;
        const char *url;
        bool result;
        const char *host;
        int port;
    };
    // Text after ':' that is not a number gives port 0; text with no ':' returns false and leaves
    // port untouched at -1; empty text returns false and sets port to 0. A false result after a
    // bypass match means the download goes direct.
    const Case cases[] = {
        {"cache.lan:8080", "", "http://review.rakuten.co.jp/", true, "cache.lan", 8080},
        {"cache.lan:http", "", "http://review.rakuten.co.jp/", true, "cache.lan", 0},
        {"cache.lan", "", "http://review.rakuten.co.jp/", false, "", -1}, // no ":": nothing set
        {"", "", "http://review.rakuten.co.jp/", false, "", 0},
        {"cache.lan:8080", "*.lan", "http://shop.lan/", false, "", 0},
        {"cache.lan:8080", "*.lan", "http://shop.land.example/", false, "", 0}, // not anchored
        {"cache.lan:8080", "*.lan", "http://review.rakuten.co.jp/", true, "cache.lan", 8080},
        {"cache.lan:8080", "<local>", "http://localhost/", true, "cache.lan", 8080},
        {"cache.lan:8080", "a.example; *.rakuten.co.jp", "http://review.rakuten.co.jp/", false, "", 0},
        {"cache.lan:8080", "\"*.rakuten.co.jp\"", "http://user@review.rakuten.co.jp:81/", false, "", 0},
        {"cache.lan:8080", "*.RAKUTEN.co.jp", "http://review.rakuten.co.jp/", true, "cache.lan", 8080},
        // An empty entry (the trailing ";") neither fails nor matches everything.
        {"cache.lan:8080", "a.example;", "http://review.rakuten.co.jp/", true, "cache.lan", 8080},
        {"cache.lan:8080", "[bad", "http://review.rakuten.co.jp/", true, "cache.lan", 8080},
    };
    for (const Case &c : cases) {
        // Bypass patterns use '*', match without case, may be quoted and are split on ';' with
        // blanks trimmed; they are not anchored at the end, so "*.lan" also takes
        // shop.land.example. They are matched against the host alone, without user or port;
        // "<local>" does not bypass localhost, and an invalid pattern is skipped.
        const TFixedResolver resolver({QString::fromUtf8(c.proxy), QString::fromUtf8(c.bypass)});
        QString host;
        // port starts at -1, so a case can tell a port left untouched from one set to 0.
        int port = -1;
        EXPECT_EQ(THttpUtility::GetProxy(QString::fromUtf8(c.url), host, port, resolver), c.result)
            << c.proxy << " / " << c.bypass << " / " << c.url;
        EXPECT_EQ(host, QString::fromUtf8(c.host)) << c.proxy << " / " << c.bypass;
        EXPECT_EQ(port, c.port) << c.proxy << " / " << c.bypass;
    }
}

TEST(HttpUtility, LookupErrorsCarryTheirMessages)
{
    struct Case
    {
        unsigned long code;
        const char *message;
    };
    // These codes get fixed texts; code 8 gets its text followed by a note that it is a Windows
    // error code.
    const Case cases[] = {
        {12005, "The URL is invalid."},
        {12006, "The URL of the PAC file specified a scheme other than \"http:\" or \"https:\"."},
        {12178, "Returned by WinHttpGetProxyForUrl when a proxy for the specified URL cannot be located."},
        {8, "Not enough memory was available to complete the requested operation. (Windows error code)"},
    };
    for (const Case &c : cases) {
        const TFixedResolver resolver({}, c.code);
        const TProxyServerConfig config(true, QString(), 80, true);
        QString host;
        int port = 0;
        try {
            // UseIe is on, so GetProxy must ask the resolver and let its exception through with
            // the same message and code.
            config.GetProxy(QStringLiteral("http://review.rakuten.co.jp/"), host, port, resolver);
            ADD_FAILURE() << "no exception for " << c.code;
        } catch (const THttpUtility::EHttpUtilityGetProxyException &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
            EXPECT_EQ(e.ErrorCode(), c.code);
        }
    }
    // Any other code carries the system's text for it.
    EXPECT_FALSE(THttpUtility::EHttpUtilityGetProxyException(2).Message().isEmpty());
    EXPECT_NE(THttpUtility::EHttpUtilityGetProxyException(2).Message(),
              THttpUtility::EHttpUtilityGetProxyException(12005).Message());
}

// Qt reads the environment's proxy when no desktop settings say otherwise.
TEST(HttpUtility, QtResolverFollowsTheEnvironment)
{
    // Both variables are saved, and restored before any check or skip, so the test does not leave
    // the environment changed; no_proxy is unset so that it cannot exclude the URL asked about.
    const QByteArray saved = qgetenv("http_proxy");
    const QByteArray savedNo = qgetenv("no_proxy");
    qputenv("http_proxy", "http://envproxy.invalid:3128");
    qunsetenv("no_proxy");
    QString host;
    int port = 0;
    // No resolver is passed, so GetProxy uses its default one, which this test expects to read
    // http_proxy.
    const bool found = THttpUtility::GetProxy(QStringLiteral("http://review.rakuten.co.jp/"), host, port);
    if (saved.isNull())
        qunsetenv("http_proxy");
    else
        qputenv("http_proxy", saved);
    if (!savedNo.isNull())
        qputenv("no_proxy", savedNo);
    if (!found)
        GTEST_SKIP() << "the system proxy library here ignores the environment";
    EXPECT_EQ(host, QStringLiteral("envproxy.invalid"));
    EXPECT_EQ(port, 3128);
}

} // namespace
