/*
 * Exercises TIniFile from several sides. It parses text into sections and keys that match without
 * regard to case, and reads strings, integers and booleans with defaults. It writes with CRLF
 * lines, keeping sections in the order they were first written. It saves to disk with a byte order
 * mark and owner-only mode, and a failed save leaves the old file intact. Several cases fix that
 * only the first section or key of a duplicated name is read, while EraseSection removes every
 * copy. Writes that would change the line structure raise EIniFileException and leave the text
 * unchanged.
 */
#include "platform/Exceptions.h"
#include "platform/TIniFile.h"
#include "support/FileSizeLimit.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// Writes raw bytes so a file's exact encoding can be set up before TIniFile reads it. A failing
// ASSERT here ends only this helper, not the calling test.
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QString Text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

TEST(TIniFile, ReadsByTheProjectFileRules)
{
    TIniFile ini;
    ini.SetText(Text("ReviewType=1\r\n" // before the first section: ignored
                     "[HTML]\r\n"
                     "  reviewcount  =  7  \n" // blanks around "=", lower case key
                     "EVIEWCOUNT=0x0A\r"       // lone CR, capitals, hex
                     ";Skipped=1\r\n"
                     "#Hash=2\r\n" // "#" is an ordinary key
                     "Dollar=$1F\r\n"
                     "Garbage=12abc\r\n"
                     "Empty=\r\n"
                     "Url=http://x/?a=b&c=d\r\n" // value holding "="
                     // Only characters up to U+0020 are trimmed, and only CR
                     // and LF break lines: a full-width space or NEL stays.
                     "\tWide\t=\t値\u3000\x01\r\n"
                     "Nel=a\u2028b\u0085\r\n"
                     "NoEquals\r\n"
                     "Dup=first\r\n"
                     "dup=second\r\n"
                     "\r\n"
                     "[ Shop ]\r\n"
                     "Name = 全角\u3000テキスト\r\n"
                     "[html]\r\n" // a second HTML section is never found
                     "Other=1\r\n"
                     "ReviewCount=99\r\n"));

    struct Case
    {
        const char *section;
        const char *key;
        QString expected;
    };
    // "Empty" yields an empty string rather than the default, because the key exists. "Dup" yields
    // "first" because the first line of a key wins. "Other" stands only in the second [html]
    // section, which lookups never reach.
    const Case strings[] = {
        {"HTML", "ReviewCount", Text("7")},
        {"html", "eviewCount", Text("0x0A")},
        {"HTML", "#Hash", Text("2")},
        {"HTML", "Url", Text("http://x/?a=b&c=d")},
        {"HTML", "Empty", QString()},
        {"HTML", "Wide", Text("値\u3000")},
        {"HTML", "Nel", Text("a\u2028b\u0085")},
        {"HTML", "Dup", Text("first")},
        {"HTML", ";Skipped", Text("default")},
        {"HTML", "NoEquals", Text("default")},
        {"HTML", "Other", Text("default")},
        {"HTML", "ReviewType", Text("default")}, // stood above the first section
        {"SHOP", "name", Text("全角\u3000テキスト")},
        {"Missing", "ReviewCount", Text("default")},
    };
    for (const Case &c : strings)
        EXPECT_EQ(ini.ReadString(Text(c.section), Text(c.key), Text("default")), c.expected)
            << c.section << "/" << c.key;

    struct IntCase
    {
        const char *key;
        int expected;
    };
    // "0x0A" parses as 10 and "$1F" as 31. Garbage, Empty and Url hold no whole integer, so each
    // yields the default -5.
    const IntCase integers[] = {
        {"ReviewCount", 7}, {"eviewCount", 10}, {"Dollar", 31}, {"Garbage", -5}, {"Empty", -5}, {"Url", -5},
    };
    for (const IntCase &c : integers)
        EXPECT_EQ(ini.ReadInteger(Text("HTML"), Text(c.key), -5), c.expected) << c.key;

    // Every header is listed in file order, duplicates included, with the case as written and the
    // blanks inside "[ Shop ]" trimmed.
    EXPECT_EQ(ini.ReadSections(), (QStringList{Text("HTML"), Text("Shop"), Text("html")}));
    // Keys keep their spelling from the file, and a lookup of "html" resolves to the first
    // section, written "HTML".
    EXPECT_EQ(ini.ReadSection(Text("html")).first(), Text("reviewcount"));
    // A line without "=" defines no key.
    EXPECT_FALSE(ini.ValueExists(Text("HTML"), Text("NoEquals")));
    EXPECT_TRUE(ini.SectionExists(Text("shop")));
}

TEST(TIniFile, ParsesIntegersOfTheFileFormat)
{
    struct Case
    {
        const char *text;
        int expected;
    };
    // Accepted forms are signed decimal, "$" hex and "0x" hex. Values outside the signed 32-bit
    // range, partial or empty text, and non-ASCII digits all give the default. "$80000000" is
    // refused, so hex never wraps to a negative number.
    const Case cases[] = {
        {"0", 0},
        {"2121", 2121},
        {"-12", -12},
        {"+12", 12},
        {"$1F", 31},
        {"$1f", 31},
        {"0x1F", 31},
        {"0X1f", 31},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", -1},
        {"$80000000", -1},
        {"99999999999999999999", -1},
        {"", -1},
        {"abc", -1},
        {"1.5", -1},
        {"1 2", -1},
        {"$", -1},
        {"0x", -1},
        {"-", -1},
        {"$-1", -1},
        {"0x0x1", -1},
        {"１２", -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TIniFile::ParseInteger(Text(c.text), -1), c.expected) << c.text;
}

TEST(TIniFile, ReadsBooleansAsIntegers)
{
    TIniFile ini;
    ini.SetText(Text("[S]\nZero=0\nOne=1\nTwo=2\nMinus=-1\nText=yes\n"));
    struct Case
    {
        const char *key;
        bool defaultValue;
        bool expected;
    };
    // Any nonzero integer reads as true, -1 included. A value that is not an integer, such as
    // "yes", gives the default, as a missing key does.
    const Case cases[] = {
        {"Zero", true, false}, {"One", false, true},   {"Two", false, true},    {"Minus", false, true},
        {"Text", true, true},  {"Text", false, false}, {"Missing", true, true}, {"Missing", false, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ini.ReadBool(Text("S"), Text(c.key), c.defaultValue), c.expected) << c.key;
}

TEST(TIniFile, WritesSectionsInOrderOfFirstWriteWithAnEmptyLineAfterEach)
{
    TIniFile ini;
    ini.WriteString(Text("SinglePage"), Text("ReviewUrl"), Text("http://h/"));
    ini.WriteInteger(Text("HTML"), Text("ReviewCount"), 15);
    ini.WriteBool(Text("singlepage"), Text("Flag"), true);                 // goes into the first section
    ini.WriteString(Text("SinglePage"), Text("reviewurl"), Text("a = b")); // replaces in place
    ini.WriteBool(Text("FTP"), Text("IsUse"), false);
    ini.WriteString(Text("FTP"), Text("Host"), QString());
    // A key matched without regard to case is replaced in place and takes the new spelling, so
    // "reviewurl" keeps the first line. Booleans are written as 1 and 0, and an empty value writes
    // "Host=".
    EXPECT_EQ(ini.GetText(), Text("[SinglePage]\r\n"
                                  "reviewurl=a = b\r\n"
                                  "Flag=1\r\n"
                                  "\r\n"
                                  "[HTML]\r\n"
                                  "ReviewCount=15\r\n"
                                  "\r\n"
                                  "[FTP]\r\n"
                                  "IsUse=0\r\n"
                                  "Host=\r\n"
                                  "\r\n"));
}

TEST(TIniFile, SavesWithByteOrderMarkAndReadsBackTheSameValues)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(Text("project.ini"));
    TIniFile ini(path);
    ini.WriteString(Text("Shop"), Text("Name"), Text("店 \"名\" ; = [x]"));
    ini.WriteInteger(Text("Shop"), Text("Count"), -3);
    ini.UpdateFile();

    // The value's quotes, ";", "=" and brackets are stored unescaped and still read back intact.
    EXPECT_EQ(TestSupport::ReadFileBytes(path),
              TestSupport::Hex("EF BB BF") + Text("[Shop]\r\nName=店 \"名\" ; = [x]\r\nCount=-3\r\n\r\n").toUtf8());
    const TIniFile again(path);
    EXPECT_EQ(again.ReadString(Text("shop"), Text("name"), QString()), Text("店 \"名\" ; = [x]"));
    EXPECT_EQ(again.ReadInteger(Text("Shop"), Text("Count"), 0), -3);
}

TEST(TIniFile, ReadsFilesWithAndWithoutByteOrderMark)
{
    QTemporaryDir dir;
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    // Both files hold the same UTF-8 text and differ only in the leading byte order mark.
    const Case cases[] = {
        {"bom.ini", TestSupport::Hex("EF BB BF") + Text("[S]\r\nK=値\r\n").toUtf8()},
        {"plain.ini", Text("[S]\nK=値\n").toUtf8()},
    };
    for (const Case &c : cases) {
        const QString path = dir.filePath(Text(c.name));
        WriteBytes(path, c.bytes);
        EXPECT_EQ(TIniFile(path).ReadString(Text("S"), Text("K"), QString()), Text("値")) << c.name;
    }
}

TEST(TIniFile, MissingOrUnnamedFileReadsEmpty)
{
    QTemporaryDir dir;
    // An empty name and a nonexistent file both load as empty without error, so every read returns
    // its default.
    for (const QString &name : {QString(), dir.filePath(Text("missing.ini"))}) {
        const TIniFile ini(name);
        EXPECT_TRUE(ini.ReadSections().isEmpty());
        EXPECT_EQ(ini.ReadInteger(Text("HTML"), Text("ReviewCount"), 15), 15);
    }
}

TEST(TIniFile, FileThatCannotBeReadRaises)
{
    QTemporaryDir dir;
    // A directory given as the file name cannot be loaded, and the constructor reports that as
    // EInOutError.
    EXPECT_THROW(TIniFile ini(dir.path()), EInOutError);
}

TEST(TIniFile, RefusesNamesAndValuesThatWouldChangeTheFileStructure)
{
    struct Case
    {
        const char *name;
        QString section;
        QString key;
        QString value;
    };
    const QString s = Text("S");
    const QString k = Text("K");
    const QString v = Text("v");
    // Each of these would read back differently or split the file: a line break anywhere, "=" in a
    // key, a key starting with ";" or "[", blanks around a key or section name, or "]" in a
    // section name. So each write must raise.
    const Case cases[] = {
        {"CR in value", s, k, Text("a\rb")},
        {"LF in value", s, k, Text("a\nb")},
        {"LF in key", s, Text("a\nb"), v},
        {"LF in section", Text("a\nb"), k, v},
        {"= in key", s, Text("a=b"), v},
        {"; key", s, Text(";k"), v},
        {"[ key", s, Text("[k]"), v},
        {"blank before key", s, Text(" k"), v},
        {"tab after key", s, Text("k\t"), v},
        {"] in section", Text("a]b"), k, v},
        {"blank around section", Text(" a"), k, v},
    };
    for (const Case &c : cases) {
        TIniFile ini;
        EXPECT_THROW(ini.WriteString(c.section, c.key, c.value), EIniFileException) << c.name;
        // The refused write leaves no partial section behind.
        EXPECT_TRUE(ini.GetText().isEmpty()) << c.name;
    }
    try {
        TIniFile ini;
        ini.WriteString(Text("FTP"), Text("Password"), Text("secret\r\n[x]"));
        ADD_FAILURE() << "no error";
    } catch (const EIniFileException &e) {
        // The error text must not echo the rejected value, since a password field could be its
        // source.
        EXPECT_FALSE(e.Message().contains(Text("secret"))) << "the value may be a password";
    }
}

// Saving a 100000-character value under a 4096-byte file-size limit fails part way. The old bytes
// must survive unchanged, and no other file may remain in the directory.
TEST(TIniFile, FailedSaveLeavesTheOldFileAndRaisesTheSystemMessage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(Text("project.ini"));
    WriteBytes(path, "[Old]\r\nK=1\r\n");
    TIniFile ini(path);
    ini.WriteString(Text("New"), Text("K"), QString(100000, u'x'));

    // A file-size limit makes the write fail part way, for root as well.
    QString message;
    {
        // The limit is lifted when this scope ends, before the file is read back.
        const TestSupport::TScopedFileSizeLimit limit(4096);
        ASSERT_TRUE(limit.IsActive());
        try {
            ini.UpdateFile();
        } catch (const EInOutError &e) {
            message = e.Message();
        }
    }

    // The EInOutError message has to name the file's path.
    EXPECT_TRUE(message.contains(path)) << "no error or no file name: " << message.toStdString();
    EXPECT_EQ(TestSupport::ReadFileBytes(path), QByteArray("[Old]\r\nK=1\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{Text("project.ini")}) << "temporary file left";
}

TEST(TIniFile, SaveWithoutAUsableNameRaises)
{
    QTemporaryDir dir;
    TIniFile ini;
    ini.WriteString(Text("S"), Text("K"), Text("v"));
    // Three cases raise EInOutError: saving into a missing folder, saving onto a directory, and
    // calling UpdateFile when no file name was ever given.
    EXPECT_THROW(ini.SaveToFile(dir.filePath(Text("no/such/folder.ini"))), EInOutError);
    EXPECT_THROW(ini.SaveToFile(dir.path()), EInOutError);
    EXPECT_THROW(ini.UpdateFile(), EInOutError);
}

TEST(TIniFile, PrivateFileIsWrittenForTheOwnerOnly)
{
    QTemporaryDir dir;
    const QString fresh = dir.filePath(Text("fresh.ini"));
    const QString wide = dir.filePath(Text("wide.ini"));
    WriteBytes(wide, "[S]\r\n");
    ::chmod(QFile::encodeName(wide).constData(), 0644);
    // The saved file must end with mode 0600 whether it was new or had been 0644 before.
    for (const QString &path : {fresh, wide}) {
        TIniFile ini(path);
        ini.SetPrivate(true);
        ini.WriteString(Text("FTP"), Text("Password"), Text("pw"));
        ini.UpdateFile();
        struct stat info
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << path.toStdString();
    }
}

TEST(TIniFile, EraseDeleteAndClear)
{
    TIniFile ini;
    ini.SetText(Text("[A]\nK=1\nL=2\n[B]\nK=3\n[a]\nK=4\n"));
    // DeleteKey matches only the first section named "a" without regard to case, that is [A];
    // EraseSection("A") then removes [a] as well, leaving only B.
    ini.DeleteKey(Text("a"), Text("k"));
    EXPECT_EQ(ini.ReadSection(Text("A")), QStringList{Text("L")});
    ini.EraseSection(Text("A"));
    EXPECT_EQ(ini.ReadSections(), QStringList{Text("B")});
    ini.Clear();
    EXPECT_TRUE(ini.GetText().isEmpty());
}

TEST(TIniFile, WritesAfterEditsStillFindTheFirstLineOfAKeyInAnyCase)
{
    TIniFile ini;
    ini.SetText(Text("[S]\nKey=1\nkey=2\nNoEq\n[T]\nÄpfel=1\n[s]\nKey=9\n"));
    ini.WriteString(Text("s"), Text("KEY"), Text("3"));   // the first line of the first section
    ini.WriteString(Text("t"), Text("äPFEL"), Text("2")); // case folding beyond ASCII
    ini.WriteString(Text("T"), Text("ΣΟΦΙΑ"), Text("a"));
    ini.WriteString(Text("T"), Text("σοφια"), Text("b"));
    // The write for "KEY" replaced only "Key=1", leaving "key=2", the bare NoEq line and the later
    // [s] section untouched. The two Greek spellings name one key.
    EXPECT_EQ(ini.GetText(), Text("[S]\r\nKEY=3\r\nkey=2\r\nNoEq\r\n\r\n"
                                  "[T]\r\näPFEL=2\r\nσοφια=b\r\n\r\n"
                                  "[s]\r\nKey=9\r\n\r\n"));

    ini.DeleteKey(Text("S"), Text("key")); // every line of the key in the first section
    ini.WriteString(Text("S"), Text("Key"), Text("4"));
    ini.WriteString(Text("S"), Text("kEY"), Text("5"));
    // After DeleteKey, the first write adds a line and the second renames it, so a single key
    // remains, spelled "kEY".
    EXPECT_EQ(ini.ReadSection(Text("S")), QStringList{Text("kEY")});
    EXPECT_EQ(ini.ReadString(Text("S"), Text("key"), QString()), Text("5"));
    ini.EraseSection(Text("s")); // both sections of that name
    // Once both S sections are gone, "s" creates a new section at the end and "S" then finds it.
    ini.WriteString(Text("s"), Text("K"), Text("6"));
    ini.WriteString(Text("S"), Text("k"), Text("7"));
    EXPECT_EQ(ini.GetText(), Text("[T]\r\näPFEL=2\r\nσοφια=b\r\n\r\n"
                                  "[s]\r\nk=7\r\n\r\n"));
    EXPECT_EQ(ini.ReadString(Text("T"), Text("ÄPFEL"), QString()), Text("2"));

    // After Clear, the next write starts a fresh first section.
    ini.Clear();
    ini.WriteString(Text("S"), Text("K"), Text("8"));
    EXPECT_EQ(ini.GetText(), Text("[S]\r\nK=8\r\n\r\n"));
}
