/*
 * Checks how TAutoFile reads command-line arguments fed one at a time to Parse. The tests cover
 * which occurrence of an option counts, how option letters match, how values convert and which
 * arguments are dropped. Results are read through the getters and the Options list.
 */
#include "engine/TAutoFile.h"
#include "support/TestSupport.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

TAutoFile Parsed(const QStringList &args)
{
    TAutoFile autoFile;
    for (const QString &arg : args)
        autoFile.Parse(arg);
    return autoFile;
}

TEST(AutoFile, FirstOccurrenceWinsAndValuesKeepTheirCase)
{
    // The expectations show option letters matching in either case, only the first project and the
    // first of each option kept, and values keeping their case, which leaves three entries.
    const TAutoFile a = Parsed({"/p/One.ini", "/p/two.ini", "-A", "-a", "-C=Out/File.CSV", "-c=other.csv"});
    EXPECT_EQ(a.GetProjectFileName(), "/p/One.ini");
    EXPECT_TRUE(a.IsAutoRun());
    EXPECT_TRUE(a.HasCsvFileName());
    EXPECT_EQ(a.GetCsvFileName(), "Out/File.CSV");
    EXPECT_EQ(a.Options.size(), 3u); // the project, "-a" and "-c="
    EXPECT_FALSE(a.IsFtpUpload());
}

TEST(AutoFile, OptionTable)
{
    const TAutoFile a =
        Parsed({"-autorun", "-ftp", "-h=/html dir", "-u=http://a,http://b", "-t=1", "-s=01", "--FTP-HOST=Example.org",
                "--ftp-username=Me", "--ftp-password=p w", "--ftp-htmldir=/www", "--ftp-pasv=1", "--ftp-port=2121",
                "--ftp-overwrite=0", "--log=/tmp/Log.txt"});
    EXPECT_TRUE(a.IsAutoRun());
    EXPECT_TRUE(a.IsFtpUpload());
    EXPECT_EQ(a.GetHtmlDir(), "/html dir");
    EXPECT_EQ(a.GetReviewUrls(), "http://a,http://b");
    EXPECT_TRUE(a.HasReviewType());
    EXPECT_TRUE(a.GetReviewType());
    EXPECT_TRUE(a.HasReviewSource());
    // "01" reads false because the value is compared as text, not as a number.
    EXPECT_FALSE(a.GetReviewSource()); // only "1" is true
    EXPECT_EQ(a.GetFtpHost(), "Example.org");
    EXPECT_EQ(a.GetFtpUserName(), "Me");
    EXPECT_EQ(a.GetFtpPassword(), "p w");
    EXPECT_EQ(a.GetFtpHtmlDir(), "/www");
    EXPECT_TRUE(a.GetFtpPasv());
    EXPECT_EQ(a.GetFtpPort(), 2121);
    EXPECT_TRUE(a.HasFtpOverwrite());
    EXPECT_FALSE(a.GetFtpOverwrite());
    EXPECT_EQ(a.GetLogFileName(), "/tmp/Log.txt");
    EXPECT_TRUE(a.GetProjectFileName().isEmpty());
}

TEST(AutoFile, ConvertedValues)
{
    struct Case
    {
        const char *arg;
        int port;
        bool overwrite, type;
    };
    // Per these rows, a port that is no number reads 21, overwrite reads false only for "0", and
    // the type reads true only for "1". Each row is parsed alone, so the other values keep their
    // defaults.
    const Case cases[] = {
        {"--ftp-port=abc", 21, true, false},
        {"--ftp-port=2121", 2121, true, false},
        {"--ftp-overwrite=0", 21, false, false},
        {"--ftp-overwrite=1", 21, true, false},
        {"--ftp-overwrite=no", 21, true, false},
        {"--ftp-overwrite=", 21, true, false},
        {"-t=01", 21, true, false},
        {"-t=1", 21, true, true},
    };
    for (const Case &c : cases) {
        const TAutoFile a = Parsed({c.arg});
        EXPECT_EQ(a.GetFtpPort(), c.port) << c.arg;
        EXPECT_EQ(a.GetFtpOverwrite(), c.overwrite) << c.arg;
        EXPECT_EQ(a.GetReviewType(), c.type) << c.arg;
    }
}

TEST(AutoFile, IgnoredArguments)
{
    // An empty argument, a lone "-", unknown options and options lacking their "=value" leave no
    // entry.
    const TAutoFile a = Parsed({"", "-", "-x", "-c", "--ftp", "--unknown=1"});
    EXPECT_TRUE(a.Options.empty());

    // "-c=" does store an option with an empty value; HasCsvFileName tells it from an absent one,
    // which GetCsvFileName alone cannot.
    const TAutoFile empty = Parsed({"-c="});
    EXPECT_TRUE(empty.HasCsvFileName());
    EXPECT_TRUE(empty.GetCsvFileName().isEmpty());
    EXPECT_FALSE(empty.HasHtmlDir());
    EXPECT_TRUE(empty.GetFtpOverwrite()); // absent reads true
}

} // namespace
