/*
 * Tests the TFileUtils helpers for file names, environment expansion, sizes, time stamps, byte
 * order marks and empty files against real files. FileNamesTest gives each test its own
 * QTemporaryDir, removed with the fixture, and WriteBytes creates the files. Failing cases check
 * the exception type and, where given, the message built from ReadErrorText or SystemErrorText for
 * an errno.
 */
#include "platform/Exceptions.h"
#include "platform/FileWriting.h"
#include "platform/SystemErrorText.h"
#include "support/TestSupport.h"
#include "utility/files/StringUtility.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

using TestSupport::Hex;

namespace {

// An ASSERT in a void helper only leaves the helper, but its failure is still recorded against the
// test.
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

class FileNamesTest : public ::testing::Test
{
protected:
    QString Path(const QString &name) const { return FDir.filePath(name); }

    QTemporaryDir FDir;
};

} // namespace

TEST(UsingFileNameTest, ReplacesEachForbiddenCharacterByOne)
{
    struct Case
    {
        QString in, out;
    };
    // Each forbidden character becomes exactly one character, so the length never changes: path
    // and wildcard signs become full-width forms, and tab, CR, LF and other control characters
    // become spaces.
    const Case cases[] = {
        {"a:b?\tc", QStringLiteral("a：b？ c")},
        {"*/<>|\\\"", QStringLiteral("＊／＜＞｜￥”")},
        {"a\r\nb\x01\x1F", "a  b  "},
        {QStringLiteral("Ab 1 あ.txt"), QStringLiteral("Ab 1 あ.txt")},
        {"", ""},
    };
    for (const Case &c : cases) {
        const QString out = TFileUtils::GetUsingFileName(c.in);
        EXPECT_EQ(out, c.out) << c.in.toStdString();
        EXPECT_EQ(out.size(), c.in.size());
    }
}

TEST(ExpandEnvTest, ReplacesKnownVariablesOnly)
{
    // One variable is set and the other made sure to be unset; the set one is removed again at the
    // end so later tests see the environment as before.
    qputenv("VELLIQUA_EXPAND_TEST", "/data/x");
    qunsetenv("VELLIQUA_EXPAND_MISSING");
    struct Case
    {
        QString in, out;
    };
    // A reference to an unset variable stays as written, and a lone % or %% is not a reference.
    const Case cases[] = {
        {"%VELLIQUA_EXPAND_TEST%/a", "/data/x/a"},
        {"a%VELLIQUA_EXPAND_TEST%b%VELLIQUA_EXPAND_TEST%", "a/data/xb/data/x"},
        {"%VELLIQUA_EXPAND_MISSING%/a", "%VELLIQUA_EXPAND_MISSING%/a"},
        {"100%", "100%"},
        {"%%", "%%"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TFileUtils::ExpandEnv(c.in), c.out) << c.in.toStdString();
    qunsetenv("VELLIQUA_EXPAND_TEST");
}

TEST_F(FileNamesTest, GetFileSizeOfNamesAndWildcards)
{
    WriteBytes(Path("b.txt"), "12345");
    WriteBytes(Path("a.txt"), "123");
    WriteBytes(Path("[x].dat"), "1234567");
    // A folder is made to show that naming a folder directly gives size 0.
    ASSERT_TRUE(QDir(FDir.path()).mkdir("sub.txt.d"));

    EXPECT_EQ(TFileUtils::GetFileSize(Path("b.txt")), 5u);
    EXPECT_EQ(TFileUtils::GetFileSize(Path("missing.txt")), 0u);
    // The first match by name counts.
    EXPECT_EQ(TFileUtils::GetFileSize(Path("*.txt")), 3u);
    // ? matches one character, so a.txt and b.txt both match and the first by name gives 3 again.
    EXPECT_EQ(TFileUtils::GetFileSize(Path("?.txt")), 3u);
    // "[" is no wildcard.
    EXPECT_EQ(TFileUtils::GetFileSize(Path("[x]*")), 7u);
    // No match, a folder and an empty path all give 0 instead of raising.
    EXPECT_EQ(TFileUtils::GetFileSize(Path("*.none")), 0u);
    EXPECT_EQ(TFileUtils::GetFileSize(Path("sub.txt.d")), 0u);
    EXPECT_EQ(TFileUtils::GetFileSize(""), 0u);
}

TEST_F(FileNamesTest, FileTimeStamps)
{
    const QString file = Path("stamp.txt");
    WriteBytes(file, "x");
    // SetFileTimeStamp sets both the modified and the last-read time, which QFileInfo must report
    // as exactly this value.
    const TDateTime when = TDateTime::Encode(2015, 3, 1, 18, 0, 5);
    ASSERT_TRUE(TFileUtils::SetFileTimeStamp(file, when));
    EXPECT_EQ(QFileInfo(file).lastModified(), when.ToDateTime());
    EXPECT_EQ(QFileInfo(file).lastRead(), when.ToDateTime());

    // A missing file or an empty path gives false.
    EXPECT_FALSE(TFileUtils::SetFileTimeStamp(Path("missing.txt"), when));
    EXPECT_FALSE(TFileUtils::SetFileTimeStamp("", when));

    const TDateTime stamp = TFileUtils::GetFileTimeStamp(file);
    // Only a lower bound is checked for the read-back stamp.
    EXPECT_GT(stamp.Value(), TDateTime::Encode(2015, 1, 1).Value());
    // A missing file and a missing folder raise different exceptions.
    EXPECT_THROW(TFileUtils::GetFileTimeStamp(Path("missing.txt")), EFileNotFoundException);
    EXPECT_THROW(TFileUtils::GetFileTimeStamp(Path("no/such/folder.txt")), EDirectoryNotFoundException);
}

TEST_F(FileNamesTest, GetFileEncodingFromBomReadsTheFirstBytes)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        int codePage;
    };
    // A lone EF is too short to be a mark, FF FE alone is enough, and an empty or plain file gives
    // 0.
    const Case cases[] = {
        {"one", Hex("EF"), 0},      {"utf8", Hex("EF BB BF 41"), 65001},
        {"le", Hex("FF FE"), 1200}, {"be", Hex("FE FF 00 41"), 1201},
        {"empty", QByteArray(), 0}, {"plain", "plain text", 0},
    };
    for (const Case &c : cases) {
        WriteBytes(Path(c.name), c.bytes);
        EXPECT_EQ(TFileUtils::GetFileEncodingFromBom(Path(c.name)), c.codePage) << c.name;
    }
    ASSERT_TRUE(QDir(FDir.path()).mkdir("folder"));
    const struct
    {
        QString path;
        int error;
    } failures[] = {{Path("missing"), ENOENT}, {Path("folder"), EISDIR}, {QString(), ENOENT}};
    for (const auto &f : failures) {
        try {
            TFileUtils::GetFileEncodingFromBom(f.path);
            ADD_FAILURE() << "no error for " << f.path.toStdString();
        } catch (const EFOpenError &e) {
            EXPECT_EQ(e.Message(), ReadErrorText(f.path, SystemErrorText(f.error)));
        }
    }
}

TEST_F(FileNamesTest, CreateDummyFileCreatesOrEmpties)
{
    const QString file = Path("dummy.txt");
    // A missing file is created empty and an existing one is cut to zero bytes.
    TFileUtils::CreateDummyFile(file);
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(QFileInfo(file).size(), 0);

    WriteBytes(file, "content");
    TFileUtils::CreateDummyFile(file);
    EXPECT_EQ(QFileInfo(file).size(), 0);

    // A missing folder and an empty path raise different exceptions; a folder as target raises
    // EFCreateError whose message names the path and ends with the system text for EISDIR.
    EXPECT_THROW(TFileUtils::CreateDummyFile(Path("no/such/folder.txt")), EDirectoryNotFoundException);
    EXPECT_THROW(TFileUtils::CreateDummyFile(""), EArgumentException);
    ASSERT_TRUE(QDir(FDir.path()).mkdir("folder"));
    try {
        TFileUtils::CreateDummyFile(Path("folder"));
        ADD_FAILURE() << "no error";
    } catch (const EFCreateError &e) {
        EXPECT_TRUE(e.Message().endsWith(SystemErrorText(EISDIR))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(Path("folder"))) << e.Message().toStdString();
    }
}

TEST(LongPathNameTest, PathsStayAsGiven)
{
    // Missing and relative paths come back unchanged.
    EXPECT_EQ(TFileUtils::GetLongPathName("/no/such/path"), "/no/such/path");
    EXPECT_EQ(TFileUtils::GetLongPathName("rel/a.txt"), "rel/a.txt");
}
