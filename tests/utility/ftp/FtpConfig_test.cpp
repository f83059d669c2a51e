/*
 * Tests the FTP settings record: its defaults, how it is written to and read from an INI section,
 * and its field-by-field equality. Loaded parses INI text and loads the FTP section into a record
 * whose fields all differ from the defaults, so each test can see which fields the load replaced.
 * Round-trip tests save a record, parse the written text into a fresh TIniFile, and load it back.
 */
#include "platform/TIniFile.h"
#include "utility/ftp/FTP.h"

#include <gtest/gtest.h>

using Ftp::TFtpConfig;

namespace {

const QString Section = QStringLiteral("FTP");

TFtpConfig Loaded(const QString &iniText)
{
    TIniFile ini;
    ini.SetText(iniText);
    // Start from values unlike every default: loading must replace them all.
    TFtpConfig config(true, QStringLiteral("h"), QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("d"), 99,
                      false, true);
    config.LoadFromIni(&ini, Section);
    return config;
}

} // namespace

TEST(TFtpConfig, DefaultsAreWrittenExactly)
{
    // Three routes must give one record: New with these arguments, Init on a changed record, and
    // the default constructor. The saved text then fixes the key order and the 0/1 form of the
    // booleans.
    const TFtpConfig config = TFtpConfig::New(false, "", "", "", "", 21, true, false);
    TFtpConfig initialised(true, QStringLiteral("h"), {}, {}, {}, 1, false, true);
    initialised.Init();
    EXPECT_TRUE(TFtpConfig::Equals(config, initialised));
    EXPECT_TRUE(config.Equals(TFtpConfig()));

    TIniFile ini;
    config.SaveToIni(&ini, Section);
    EXPECT_EQ(ini.GetText(), QStringLiteral("[FTP]\r\nIsUse=0\r\nHost=\r\nUser=\r\nPassword=\r\nDirHtml=\r\n"
                                            "Port=21\r\nOverride=1\r\nPassive=0\r\n\r\n"));
}

TEST(TFtpConfig, MissingSectionLoadsTheDefaults)
{
    // Keys under another section are ignored, so Port=2121 never reaches the record.
    EXPECT_TRUE(Loaded(QStringLiteral("[Other]\r\nPort=2121\r\n")).Equals(TFtpConfig()));
}

TEST(TFtpConfig, LoadsValuesByTheIniRules)
{
    struct Case
    {
        const char *lines;
        int port;
        bool isOverride;
    };
    // Traced cases: "abc" falls back to 21 and "0x1F" reads as hex, giving 31. Override stays true
    // for any value but 0, and also when the key is missing.
    const Case cases[] = {
        {"Port=abc\nOverride=0", 21, false},
        {"Port=0x1F\nOverride=2", 31, true},
        {"Port=2121", 2121, true},
        // Kept as the file holds it: the uploader refuses it, not the record.
        {"Port=70000", 70000, true},
        {"Port=-1\nOverride=x", -1, true},
    };
    for (const Case &c : cases) {
        // The section is written "[ftp]" while Section is "FTP", so the lookup must ignore letter
        // case.
        const TFtpConfig config = Loaded(QStringLiteral("[ftp]\n") + QString::fromUtf8(c.lines));
        EXPECT_EQ(config.FPort, c.port) << c.lines;
        EXPECT_EQ(config.FIsOverride, c.isOverride) << c.lines;
    }
}

TEST(TFtpConfig, SaveThenLoadGivesAnEqualRecord)
{
    const TFtpConfig configs[] = {
        TFtpConfig(true, QStringLiteral("ftp.example.jp"), QStringLiteral("shop"), QStringLiteral("pass word ; = x"),
                   QStringLiteral("/public_html/レビュー"), 2121, false, true),
        TFtpConfig(),
    };
    for (const TFtpConfig &config : configs) {
        TIniFile ini;
        config.SaveToIni(&ini, Section);
        TIniFile reread;
        // Parsing the saved text again, rather than reusing the same TIniFile, checks that spaces,
        // ';', '=' and non-ASCII characters survive the written form.
        reread.SetText(ini.GetText());
        TFtpConfig loaded;
        loaded.LoadFromIni(&reread, Section);
        EXPECT_TRUE(loaded.Equals(config)) << config.FHost.toStdString();
    }
}

TEST(TFtpConfig, EqualsComparesEveryFieldWithCase)
{
    const TFtpConfig base(true, QStringLiteral("Host"), QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("/d"),
                          21, true, false);
    TFtpConfig other = base;
    EXPECT_TRUE(other.Equals(base));
    // This host differs from the base only in letter case, which Equals must not ignore.
    other.FHost = QStringLiteral("host");
    EXPECT_FALSE(other.Equals(base));
    other = base;
    other.FPassive = true;
    EXPECT_FALSE(TFtpConfig::Equals(base, other));
}
