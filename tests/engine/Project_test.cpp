/*
 * Tests of TProject's project file: SaveToFile writes a fixed INI layout with CR LF line ends and
 * owner-only mode, and LoadFromFile reads it back under lenient rules such as case-blind names,
 * first key winning, hex values and fallbacks for unreadable numbers. The Project fixture gives
 * each test a temporary folder and points TReviewHtml's shared template folder at an empty path
 * inside it, clearing it again in TearDown. Later tests cover template key lists, failed saves
 * that must leave the old file, the setters' range rules and CalcPeriodStartDate's day arithmetic.
 */
#include "engine/TProject.h"
#include "platform/Exceptions.h"
#include "support/FileSizeLimit.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace {

// Projects built here read their default templates from an empty folder,
// unless a test points elsewhere.
class Project : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        // The template folder is one setting shared by every project, so TearDown clears it again;
        // otherwise a folder set by one test would carry over into the next.
        TReviewHtml::SetTemplateFolder(FDir.filePath(QStringLiteral("no-templates")));
    }
    void TearDown() override { TReviewHtml::SetTemplateFolder(QString()); }

    QString Path(const char *name) const { return FDir.filePath(QLatin1String(name)); }

    // A failed ASSERT here only returns from this void helper, so the calling test records the
    // failure but goes on running.
    static void Write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir FDir;
};

TEST_F(Project, NewProjectSavedAtOnce)
{
    const TProject project;
    const QString path = Path("new.vlq");
    project.SaveToFile(path);
    // A project that was never loaded is saved as it stands; the bytes fix the section order, the
    // key order, CR LF endings, the leading UTF-8 mark and the blank line after each section.
    const QByteArray expected = "\xEF\xBB\xBF"
                                "[SinglePage]\r\n"
                                "ReviewUrl=http://review.rakuten.co.jp/\r\n"
                                "ReviewType=0\r\n"
                                "ReviewSource=0\r\n"
                                "SaveCsvFileName=\r\n"
                                "SaveHtmlFileName=\r\n"
                                "Assessment=0\r\n"
                                "ShopNumber=\r\n"
                                "\r\n"
                                "[ReviewHtml0]\r\n"
                                "__KEY__=\r\n"
                                "\r\n"
                                "[ReviewHtml1]\r\n"
                                "__KEY__=\r\n"
                                "\r\n"
                                "[HTML]\r\n"
                                "ReviewCount=15\r\n"
                                "eviewCount=15\r\n"
                                "\r\n"
                                "[FTP]\r\n"
                                "IsUse=0\r\n"
                                "Host=\r\n"
                                "User=\r\n"
                                "Password=\r\n"
                                "DirHtml=\r\n"
                                "Port=21\r\n"
                                "Override=1\r\n"
                                "Passive=0\r\n"
                                "\r\n"
                                "[PROXY_SERVER]\r\n"
                                "ProxyUse=0\r\n"
                                "ProxyAddress=\r\n"
                                "ProxyPort=80\r\n"
                                "ProxyUseIe=0\r\n"
                                "\r\n"
                                "[PERIOD]\r\n"
                                "PeriodDateType=0\r\n"
                                "PeriodDate=0\r\n"
                                "\r\n";
    EXPECT_EQ(TestSupport::ReadFileBytes(path), expected);
    // It holds the FTP password: readable by its owner only.
    struct stat info = {};
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(Project, SavingOverAWiderFileMakesItOwnerOnly)
{
    const QString path = Path("shared.vlq");
    Write(path, "[SinglePage]\r\n");
    // The file starts readable by group and others (0644), so the test shows SaveToFile narrowing
    // the mode of an existing file, not only creating a new one as 0600.
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0644), 0);
    TProject project;
    project.FtpConfig.FPassword = QStringLiteral("secret");
    project.SaveToFile(path);
    struct stat info = {};
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(Project, ReadingRules)
{
    const QString path = Path("rules.vlq");
    // Each line checks one reading rule: a key before any section is ignored; LF and a lone CR
    // also end lines; names match without case and with blanks trimmed; the first of repeated keys
    // wins; ';' starts a comment; a value runs from the first '=' on; a line with no '=' gives no
    // value; the second [SinglePage] section is not read.
    Write(path, "ReviewType=1\r\n"
                "[HTML]\n"
                "  reviewcount  =  7  \r"
                "eviewCount=0x0A\r\n"
                "ReviewCount=99\r\n"
                "[single page]\r\n"
                "[singlepage]\r\n"
                ";ReviewType=1\r\n"
                "ReviewSource=7\r\n"
                "Assessment=9\r\n"
                "ReviewUrl=a=b\r\n"
                "ShopNumber\r\n"
                "[PERIOD]\r\n"
                "PeriodDateType=$10\r\n"
                "PeriodDate=-3\r\n"
                "[FTP]\r\n"
                "Port=abc\r\n"
                "Override=2\r\n"
                "[SinglePage]\r\n"
                "SaveCsvFileName=second section is not read\r\n");
    TProject project;
    project.LoadFromFile(path);
    // Shop's count comes from the trimmed lowercase line, giving 7 and not the later 99; Product's
    // count is read from the eviewCount key, and 0x0A is taken as hex, giving 10.
    EXPECT_EQ(project.ReviewCount[TReviewType::Shop], 7);
    EXPECT_EQ(project.ReviewCount[TReviewType::Product], 10);
    EXPECT_EQ(project.ReviewType, TReviewType::Shop);
    // ReviewSource=7 is out of range and falls back to Url, and Assessment=9 falls back to 0.
    EXPECT_EQ(project.ReviewSource, TReviewSource::Url);
    EXPECT_EQ(project.Assessment, 0);
    EXPECT_EQ(project.ReviewUrl, QStringLiteral("a=b"));
    EXPECT_EQ(project.ShopNumber, QString());
    EXPECT_EQ(project.SaveCsvFileName, QString());
    // A leading '$' also marks hex, so $10 gives 16; a negative PeriodDate is kept as read.
    EXPECT_EQ(project.PeriodDateType, 16);
    EXPECT_EQ(project.PeriodDate, -3);
    // An unreadable Port keeps the default 21, and any nonzero Override, here 2, reads as true.
    EXPECT_EQ(project.FtpConfig.FPort, 21);
    EXPECT_TRUE(project.FtpConfig.FIsOverride);
}

TEST_F(Project, KindAndSourceValues)
{
    struct Case
    {
        const char *type, *source;
        TReviewType::TType expectedType;
        TReviewSource::TSource expectedSource;
    };
    // Out-of-range, negative, non-numeric and empty values all give Shop and Url, the zero values;
    // "$1" is hex for 1, so that source becomes ShopNumber.
    const Case cases[] = {
        {"1", "1", TReviewType::Product, TReviewSource::ShopNumber}, {"0", "0", TReviewType::Shop, TReviewSource::Url},
        {"2", "7", TReviewType::Shop, TReviewSource::Url},           {"x", "", TReviewType::Shop, TReviewSource::Url},
        {"-1", "$1", TReviewType::Shop, TReviewSource::ShopNumber},
    };
    const QString path = Path("kind.vlq");
    for (const Case &c : cases) {
        Write(path, QByteArray("[SinglePage]\r\nReviewType=") + c.type + "\r\nReviewSource=" + c.source + "\r\n");
        TProject project;
        // The project starts from the non-default pair, so each case shows that loading sets both
        // values, even when it sets them to the defaults.
        project.ReviewType = TReviewType::Product;
        project.ReviewSource = TReviewSource::ShopNumber;
        project.LoadFromFile(path);
        EXPECT_EQ(project.ReviewType, c.expectedType) << c.type;
        EXPECT_EQ(project.ReviewSource, c.expectedSource) << c.source;
    }
}

TEST_F(Project, LoadReplacesNeverMerges)
{
    const QString path = Path("partial.vlq");
    Write(path, "\xEF\xBB\xBF[HTML]\r\nReviewCount=0\r\n[ReviewHtml0]\r\n__KEY__=a\r\na=x\r\n");
    // Real templates are used here so that a new project has default keys; the file holds only
    // [ReviewHtml0], so Product's templates must end up empty rather than keep those defaults.
    TReviewHtml::SetTemplateFolder(TestSupport::SourceDir() + QStringLiteral("/template"));
    TProject project;
    ASSERT_FALSE(project.GetReviewHtml(TReviewType::Product).Keys.empty());
    project.ReviewUrl = QStringLiteral("http://old/");
    project.ShopNumber = QStringLiteral("123456");
    project.FtpConfig.FHost = QStringLiteral("old.example");
    project.ProxyServerConfig.Port = 8080;
    project.PeriodDateType = 1;
    project.LoadFromFile(path);

    EXPECT_EQ(project.ReviewUrl, QString()); // not the review host's root address
    EXPECT_EQ(project.ShopNumber, QString());
    EXPECT_EQ(project.FtpConfig.FHost, QString());
    EXPECT_EQ(project.ProxyServerConfig.Port, 80);
    EXPECT_EQ(project.PeriodDateType, 0);
    EXPECT_TRUE(project.GetReviewHtml(TReviewType::Product).Keys.empty()); // not the defaults
    // Section ReviewHtml0 belongs to Shop, and each template line is stored with CR LF added, so
    // the value x becomes "x\r\n".
    EXPECT_EQ(project.GetReviewHtml(TReviewType::Shop).Templates.at(QStringLiteral("a")), QStringLiteral("x\r\n"));
    EXPECT_EQ(project.ReviewCount[TReviewType::Shop], 0);
    // The stored count stays 0 as read, while GetReviewCount answers 15 for it; SetReviewCount
    // never stores such a value (see Setters).
    EXPECT_EQ(project.GetReviewCount(TReviewType::Shop), 15);

    // The stored 0 is written back as it was read.
    project.SaveToFile(path);
    EXPECT_TRUE(TestSupport::ReadFileBytes(path).contains("\r\nReviewCount=0\r\n"));
}

TEST_F(Project, SaveAndLoadRoundTrip)
{
    TReviewHtml::SetTemplateFolder(TestSupport::SourceDir() + QStringLiteral("/template"));
    TProject saved;
    saved.ReviewUrl = QStringLiteral("\"http://a/1\",http://b/2");
    saved.ReviewType = TReviewType::Product;
    saved.ReviewSource = TReviewSource::ShopNumber;
    saved.ShopNumber = QStringLiteral("123456");
    saved.SetAssessment(4);
    saved.SetReviewCount(TReviewType::Product, 30);
    // The URL's quotes and comma and the password's blanks, '=', ';' and non-ASCII letters must
    // all come back unchanged through the file.
    saved.FtpConfig.FPassword = QStringLiteral(u"p a=ss;日本");
    saved.PeriodDateType = 1;
    saved.PeriodDate = 30;
    saved.ProxyServerConfig = TProxyServerConfig(true, QStringLiteral("proxy.local"), 3128, false);
    const QString path = Path("round.vlq");
    saved.SaveToFile(path);

    // The loading project is built with no template folder, so any keys and templates it ends up
    // with can only come from the file.
    TReviewHtml::SetTemplateFolder(FDir.filePath(QStringLiteral("none")));
    TProject loaded;
    loaded.LoadFromFile(path);
    EXPECT_EQ(loaded.ReviewUrl, saved.ReviewUrl);
    EXPECT_EQ(loaded.ReviewType, TReviewType::Product);
    EXPECT_EQ(loaded.ReviewSource, TReviewSource::ShopNumber);
    EXPECT_EQ(loaded.ShopNumber, saved.ShopNumber);
    EXPECT_EQ(loaded.Assessment, 4);
    EXPECT_EQ(loaded.GetReviewCount(TReviewType::Product), 30);
    EXPECT_TRUE(loaded.FtpConfig.Equals(saved.FtpConfig));
    EXPECT_EQ(loaded.ProxyServerConfig, saved.ProxyServerConfig);
    EXPECT_EQ(loaded.PeriodDateType, 1);
    EXPECT_EQ(loaded.PeriodDate, 30);
    for (TReviewType::TType kind : {TReviewType::Shop, TReviewType::Product}) {
        EXPECT_EQ(loaded.GetReviewHtml(kind).Keys, saved.GetReviewHtml(kind).Keys);
        EXPECT_EQ(loaded.GetReviewHtml(kind).Templates, saved.GetReviewHtml(kind).Templates);
    }
}

TEST_F(Project, ListedTemplateKeysTheFileCannotHoldAreLeftOutSoThatTheProjectSaves)
{
    // Each key list names keys a project file cannot hold beside ones it can;
    // the lines below the list give the holdable keys their texts.
    struct Case
    {
        const char *name;
        const char *keyList;
        std::vector<QString> keys;
    };
    const QString a = QStringLiteral("a");
    const QString whole = QStringLiteral(u"全体");
    // A key is dropped when it holds '=', starts with ';' or '[', or has blanks at either end; a
    // quoted key may hold inner blanks, and repeated keys and the empty key from a trailing comma
    // stay in their order.
    const Case cases[] = {
        {"= inside", "a=b,a", {a}},
        {"= alone and at the ends", "=,a,=x,x=", {a}},
        {"comment mark", ";k,a", {a}},
        {"section mark", "[k],[k,a", {a}},
        {"blanks at the ends", "\" a\",\"a \",\"\ta\",a", {a}},
        {"only unholdable keys", "a=b,;c", {}},
        {"holdable keys in their order, twice and empty",
         "全体,\"x y\",a,全体,",
         {whole, QStringLiteral("x y"), a, whole, QString()}},
    };
    const QString path = Path("keys.vlq");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The template lines show the value rules: unquoted commas and blanks split a value into
        // lines, so "one,two" gives "one\r\ntwo\r\n" and "empty key" under the empty name gives
        // two lines; a quoted value keeps its text with doubled quotes undone, and "" gives one
        // empty line.
        Write(path, QByteArray("[ReviewHtml1]\r\n__KEY__=") + c.keyList +
                        "\r\na=one,two\r\n全体=\"<p class=\"\"x\"\">\"\r\nx y=\"\"\r\n=empty key\r\n");
        TProject loaded;
        loaded.LoadFromFile(path);
        const TReviewHtml &html = loaded.GetReviewHtml(TReviewType::Product);
        EXPECT_EQ(html.Keys, c.keys);
        std::map<QString, QString> templates;
        for (const QString &key : c.keys)
            templates.emplace(key, key == a        ? QStringLiteral("one\r\ntwo\r\n")
                                   : key == whole  ? QStringLiteral("<p class=\"x\">\r\n")
                                   : key.isEmpty() ? QStringLiteral("empty\r\nkey\r\n")
                                                   : QStringLiteral("\r\n"));
        EXPECT_EQ(html.Templates, templates);

        const QString saved = Path("saved.vlq");
        // Saving must not throw on the keys that were kept, and reloading must give the same keys
        // and templates back.
        ASSERT_NO_THROW(loaded.SaveToFile(saved));
        TProject again;
        again.LoadFromFile(saved);
        EXPECT_EQ(again.GetReviewHtml(TReviewType::Product).Keys, html.Keys);
        EXPECT_EQ(again.GetReviewHtml(TReviewType::Product).Templates, html.Templates);
    }
}

TEST_F(Project, SavingDropsUnknownSectionsAndAFailedSaveKeepsTheOldFile)
{
    const QString path = Path("old.vlq");
    Write(path, "[Mine]\r\nkeep=1\r\n");
    TProject project;
    // [Mine] is not part of a project, so saving rewrites the whole file rather than updating the
    // known keys in it.
    project.SaveToFile(path);
    EXPECT_FALSE(TestSupport::ReadFileBytes(path).contains("[Mine]"));

    const QByteArray before = TestSupport::ReadFileBytes(path);
    project.ShopNumber = QStringLiteral("1\r\n[FTP]"); // would change the file's structure
    EXPECT_THROW(project.SaveToFile(path), Exception);
    EXPECT_EQ(TestSupport::ReadFileBytes(path), before);

    // A target inside a folder that does not exist also throws.
    EXPECT_THROW(project.SaveToFile(Path("missing/p.vlq")), Exception);
}

TEST_F(Project, ASaveThatFailsAtTheFinalFlushKeepsTheOldFileAndRaises)
{
    struct Case
    {
        qsizetype templateSize;
        rlim_t limit;
    };
    // The whole file held in the writer's buffer until the flush, and a file
    // that outgrows a limit just above that buffer.
    const Case cases[] = {{12000, 8192}, {40000, 16384 + 1024}};
    const QString path = Path("flush.vlq");
    const QByteArray before = "[SinglePage]\r\nShopNumber=1\r\n";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.limit);
        Write(path, before);
        TProject project;
        TReviewHtml html;
        html.Keys = {QStringLiteral(u"全体")};
        html.Templates[QStringLiteral(u"全体")] = QString(c.templateSize, u'x');
        project.SetReviewHtml(TReviewType::Shop, html);
        QString message;
        {
            // The limit lasts only for this block, so it is lifted before the checks and before
            // the next case's Write.
            const TestSupport::TScopedFileSizeLimit limit(c.limit);
            ASSERT_TRUE(limit.IsActive());
            try {
                project.SaveToFile(path);
            } catch (const Exception &e) {
                message = e.Message();
            }
        }
        // The message must name the file and carry the system's text for EFBIG, the error a write
        // past the size limit gets.
        EXPECT_TRUE(message.contains(path)) << "no error or no file name: " << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << message.toStdString();
        EXPECT_EQ(TestSupport::ReadFileBytes(path), before);
        // Only the original file remains, so nothing written during the failed save is left in the
        // folder.
        EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files), QStringList{QStringLiteral("flush.vlq")});
    }
}

TEST_F(Project, MissingFileLoadsDefaults)
{
    TProject project;
    project.LoadFromFile(Path("nothing.vlq"));
    // A missing file is not an error; the project gets the loaded defaults, an empty URL and the
    // count 15.
    EXPECT_EQ(project.ReviewUrl, QString());
    EXPECT_EQ(project.GetReviewCount(TReviewType::Product), 15);
}

TEST_F(Project, Setters)
{
    TProject project;
    // Counts of zero or below are stored as 15, while 1 is accepted as it is.
    for (int count : {0, -3}) {
        project.SetReviewCount(TReviewType::Shop, count);
        EXPECT_EQ(project.ReviewCount[TReviewType::Shop], 15);
    }
    project.SetReviewCount(TReviewType::Shop, 1);
    EXPECT_EQ(project.GetReviewCount(TReviewType::Shop), 1);
    // 5 is kept, while -1 and 6, just outside it, both reset Assessment to 0.
    project.SetAssessment(5);
    EXPECT_EQ(project.Assessment, 5);
    for (int index : {-1, 6}) {
        project.SetAssessment(index);
        EXPECT_EQ(project.Assessment, 0);
    }
    // A kind other than Shop or Product makes GetReviewHtml throw, while SetReviewHtml ignores it:
    // the list keeps its two entries.
    EXPECT_THROW(project.GetReviewHtml(static_cast<TReviewType::TType>(2)), Exception);
    TReviewHtml html;
    html.Keys = {QStringLiteral("k")};
    project.SetReviewHtml(static_cast<TReviewType::TType>(2), html);
    EXPECT_EQ(project.ReviewHtml.size(), 2u);
    project.SetReviewHtml(TReviewType::Product, html);
    EXPECT_EQ(project.GetReviewHtml(TReviewType::Product).Keys, html.Keys);
}

TEST(ProjectPeriod, CalcPeriodStartDate)
{
    struct Case
    {
        TDateTime date;
        int days;
        TDateTime expected;
    };
    const TDateTime march1 = TDateTime::Encode(2015, 3, 1, 13, 30);
    // Days are subtracted and the time of day is kept: 30 days before 1 March 2015 is 30 January,
    // since February 2015 has 28 days, and a negative count moves forward. The result never goes
    // below day zero, so a huge count, or 5 days from 0.25, leaves only the time of day.
    const Case cases[] = {
        {march1, 30, TDateTime::Encode(2015, 1, 30, 13, 30)},
        {march1, 0, march1},
        {march1, 1000000, TDateTime(march1.Value() - std::floor(march1.Value()))},
        {march1, -2, TDateTime::Encode(2015, 3, 3, 13, 30)},
        {TDateTime(0.25), 5, TDateTime(0.25)},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(TProject::CalcPeriodStartDate(c.date, c.days).Value(), c.expected.Value()) << c.days;
}

} // namespace
