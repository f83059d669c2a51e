/*
 * Tests the TUtility text and file helpers: removing line breaks, joining byte strings and
 * strings, saving and loading files, reading lines through TBigFileReader's buffer, and detecting
 * byte order marks and encodings. Files are written into a QTemporaryDir and read back as raw
 * bytes, so each comparison is byte for byte. Error tests catch each exception type in turn, check
 * that the kind matches the case and compare the message with the user's text or at least look for
 * the path in it. The failed-write test needs TScopedFileSizeLimit to be active.
 */
#include "platform/Exceptions.h"
#include "platform/FileWriting.h"
#include "platform/SystemErrorText.h"
#include "support/FileSizeLimit.h"
#include "support/TestSupport.h"
#include "utility/files/StringUtility.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

using TestSupport::Hex;
using TestSupport::ReadFileBytes;

namespace {

// Wraps raw bytes in a RawByteString so tables can use plain byte literals.
RawByteString Raw(const QByteArray &bytes)
{
    return RawByteString(bytes);
}

void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Copies out only the bytes of each item so results compare against plain byte arrays.
std::vector<QByteArray> Bytes(const TRawByteStringDynArray &array)
{
    std::vector<QByteArray> out;
    for (const RawByteString &s : array)
        out.push_back(s.bytes);
    return out;
}

} // namespace

TEST(DeleteLastReturn, DropsOnlyTrailingLineBreaks)
{
    struct Case
    {
        QString in, out;
    };
    // Any run of CR and LF at the end goes, in any order, while inner breaks and trailing spaces
    // stay; a string made only of breaks becomes empty.
    const Case cases[] = {
        {"", ""},           {"a", "a"},       {"a\r\n\r\n", "a"},     {"a\n\r", "a"},
        {"a\rb\n", "a\rb"}, {"\r\n\n\r", ""}, {"a\r\n b", "a\r\n b"}, {"a \n", "a "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TUtility::DeleteLastReturn(c.in), c.out) << c.in.toStdString();
}

TEST(Join, PutsTheSeparatorBetweenItemsOnly)
{
    struct Case
    {
        std::vector<QByteArray> items;
        QByteArray expected;
    };
    // No items give an empty result, empty items still get separators, and the embedded NUL
    // survives because the length is passed explicitly.
    const Case cases[] = {
        {{}, ""},
        {{"a"}, "a"},
        {{"a", "", "b"}, "a,,b"},
        {{QByteArray("x\0y", 3), "z"}, QByteArray("x\0y,z", 5)},
    };
    for (const Case &c : cases) {
        TRawByteStringDynArray array;
        QStringList lines;
        for (const QByteArray &item : c.items) {
            array.push_back(Raw(item));
            lines << QString::fromLatin1(item);
        }
        // The array, both enumerators and the QStringList overload must give the same text.
        EXPECT_EQ(TUtility::Join(array, Raw(",")).bytes, c.expected);

        TRawByteStringsEnumerator rawEnumerator(array);
        EXPECT_EQ(TUtility::Join(rawEnumerator, Raw(",")).bytes, c.expected);

        TStringsEnumerator lineEnumerator(lines);
        EXPECT_EQ(TUtility::Join(lineEnumerator, QStringLiteral(",")), QString::fromLatin1(c.expected));
        EXPECT_EQ(TUtility::Join(lines, QStringLiteral(",")), QString::fromLatin1(c.expected));
    }
}

TEST(RawByteStringsEnumerator, StaysOnTheLastItemAtTheEnd)
{
    // After the end MoveNext keeps returning false and GetCurrent still gives the last item.
    TRawByteStringsEnumerator e({Raw("a"), Raw("b")});
    ASSERT_TRUE(e.MoveNext());
    EXPECT_EQ(e.GetCurrent().bytes, "a");
    ASSERT_TRUE(e.MoveNext());
    EXPECT_FALSE(e.MoveNext());
    EXPECT_FALSE(e.MoveNext());
    EXPECT_EQ(e.GetCurrent().bytes, "b");
}

// Gives each test a fresh temporary folder; Path names a file inside it.
class SaveToFile : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString Path(const QString &name) const { return dir.filePath(name); }
};

TEST_F(SaveToFile, LeavesExactlyTheNewBytes)
{
    struct Case
    {
        const char *name;
        QByteArray before; // empty: no file yet
        QByteArray bytes;
    };
    // Saving over a longer file must cut it to the new length, saving no bytes must leave an empty
    // file, and NUL bytes are written as they are.
    const Case cases[] = {
        {"new", "", "abc"},
        {"over-longer", "a much longer old content\r\n", "short"},
        {"emptied", "old", ""},
        {"nul-inside", "", QByteArray("a\0b\0", 4)},
    };
    for (const Case &c : cases) {
        const QString path = Path(c.name);
        if (!c.before.isEmpty())
            WriteBytes(path, c.before);
        TUtility::SaveToFile(path, Raw(c.bytes));
        EXPECT_EQ(ReadFileBytes(path), c.bytes) << c.name;
    }
}

TEST_F(SaveToFile, WritesTextInTheCodePageWithoutBom)
{
    struct Case
    {
        QString text;
        int codePage;
        QByteArray bytes;
    };
    // No BOM is written in any code page; a character that code page 932 cannot hold becomes ?, an
    // embedded NUL is kept, and with 1200 the letter a takes the two bytes 61 00.
    const Case cases[] = {
        {"", 65001, ""},
        {"<p>レビュー</p>\r\n", 65001, "<p>\xE3\x83\xAC\xE3\x83\x93\xE3\x83\xA5\xE3\x83\xBC</p>\r\n"},
        {QString::fromUtf16(u"a\0b", 3), 65001, QByteArray("a\0b", 3)},
        {"レビュー", 932, Hex("83 8C 83 72 83 85 81 5B")},
        {QString::fromUtf16(u"a\u00E9b"), 932, "a?b"},
        {"a", 1200, Hex("61 00")},
    };
    for (const Case &c : cases) {
        const QString path = Path("page.html");
        TUtility::SaveToFile(path, c.text, c.codePage);
        EXPECT_EQ(ReadFileBytes(path), c.bytes) << c.text.toStdString() << " " << c.codePage;
    }
}

TEST_F(SaveToFile, KeepsTheModeOfTheFileItReplaces)
{
    const QString path = Path("private.ini");
    WriteBytes(path, "old");
    // The old file is readable and writable by its owner only; saving over it must keep exactly
    // these permissions.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    TUtility::SaveToFile(path, Raw("new"));
    namespace fs = std::filesystem;
    EXPECT_EQ(fs::status(path.toStdString()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(SaveToFile, RaisesWithTheUsersMessage)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    struct Case
    {
        QString path;
        const char *kind;
        QString message; // empty: only the kind is checked
    };
    // An empty path or one holding NUL raises EArgumentException, a missing parent folder
    // EDirectoryNotFoundException, and a folder as target EInOutError naming the path.
    const Case cases[] = {
        {"", "argument", "パスに無効な文字が含まれています"},
        {Path(QString::fromUtf16(u"a\0b", 3)), "argument", "パスに無効な文字が含まれています"},
        {Path("missing/page.html"), "directory", "指定されたパスが見つかりません"},
        {Path("folder"), "io", ""},
    };
    for (const Case &c : cases) {
        try {
            TUtility::SaveToFile(c.path, Raw("x"));
            ADD_FAILURE() << "no error for " << c.path.toStdString();
        } catch (const EArgumentException &e) {
            EXPECT_STREQ(c.kind, "argument");
            EXPECT_EQ(e.Message(), c.message);
        } catch (const EDirectoryNotFoundException &e) {
            EXPECT_STREQ(c.kind, "directory");
            EXPECT_EQ(e.Message(), c.message);
        } catch (const EInOutError &e) {
            EXPECT_STREQ(c.kind, "io");
            EXPECT_TRUE(e.Message().contains(c.path)) << e.Message().toStdString();
        }
    }
    // A failed save must not create the missing parent folder.
    EXPECT_FALSE(QFile::exists(Path("missing")));
}

TEST_F(SaveToFile, AFailedWriteKeepsTheOldFileAndSaysWhy)
{
    const QString path = Path("page.html");
    // Both sizes exceed the 8192-byte limit set below, so each write must fail.
    for (const qsizetype size : {qsizetype(12000), qsizetype(40000)}) {
        SCOPED_TRACE(size);
        WriteBytes(path, "old");
        QString message;
        {
            // The limit ends with this block, so the checks below run without it.
            const TestSupport::TScopedFileSizeLimit limit(8192);
            ASSERT_TRUE(limit.IsActive());
            try {
                TUtility::SaveToFile(path, Raw(QByteArray(size, 'x')));
            } catch (const EInOutError &e) {
                message = e.Message();
            }
        }
        // The message must name the file and carry the system text for EFBIG, the old bytes must
        // remain, and no other file may be left in the folder.
        EXPECT_TRUE(message.contains(path)) << "no error or no file name: " << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << message.toStdString();
        EXPECT_EQ(ReadFileBytes(path), QByteArray("old"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("page.html")});
    }
}

TEST_F(SaveToFile, LoadFromFileGivesBackTheBytesSaved)
{
    // Empty bytes, CR LF and bytes opening with a UTF-8 mark must all come back unchanged; the
    // mark is not stripped.
    for (const QByteArray &bytes : {QByteArray(), QByteArray("body{}\r\n"), Hex("EF BB BF 00 FF 0D")}) {
        const QString path = Path("style.css");
        TUtility::SaveToFile(path, Raw(bytes));
        EXPECT_EQ(TUtility::LoadFromFile(path).bytes, bytes) << bytes.toHex().toStdString();
    }
}

TEST_F(SaveToFile, LoadFromFileRaisesWithTheUsersMessage)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    struct Case
    {
        QString path;
        const char *kind;
        QString message; // empty: only the kind is checked
    };
    // A missing file gives EFileNotFoundException; a folder and a file that fails at its first
    // read give EStreamError naming the path.
    const Case cases[] = {
        {"", "argument", "パスに無効な文字が含まれています"},
        {Path(QString::fromUtf16(u"a\0b", 3)), "argument", "パスに無効な文字が含まれています"},
        {Path("missing/shop.css"), "directory", "指定されたパスが見つかりません"},
        {Path("shop.css"), "file", "指定されたファイルが見つかりません"},
        {Path("folder"), "stream", ""},
        {"/proc/self/mem", "stream", ""}, // opens, then fails at the first read
    };
    for (const Case &c : cases) {
        try {
            TUtility::LoadFromFile(c.path);
            ADD_FAILURE() << "no error for " << c.path.toStdString();
        } catch (const EArgumentException &e) {
            EXPECT_STREQ(c.kind, "argument");
            EXPECT_EQ(e.Message(), c.message);
        } catch (const EDirectoryNotFoundException &e) {
            EXPECT_STREQ(c.kind, "directory");
            EXPECT_EQ(e.Message(), c.message);
        } catch (const EFileNotFoundException &e) {
            EXPECT_STREQ(c.kind, "file");
            EXPECT_EQ(e.Message(), c.message);
        } catch (const EStreamError &e) {
            EXPECT_STREQ(c.kind, "stream");
            EXPECT_TRUE(e.Message().contains(c.path)) << e.Message().toStdString();
        }
    }
}

TEST(LoadArrayFromFile, SplitsAtLineFeedsAndDropsCarriageReturns)
{
    struct Case
    {
        QByteArray content;
        std::vector<QByteArray> lines;
    };
    // Lines split at LF only; CR is dropped wherever it stands, so a CR b gives ab, a trailing LF
    // leaves a last empty line, and an empty file gives one empty line.
    const Case cases[] = {
        {"", {""}},
        {"x", {"x"}},
        {"\r\r", {""}},
        {"a\r\nb\n", {"a", "b", ""}},
        {"a\rb\n\nc", {"ab", "", "c"}},
        {QByteArray("\0\n\xFF", 3), {QByteArray(1, '\0'), "\xFF"}},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        const QString path = dir.filePath("lines.txt");
        WriteBytes(path, c.content);
        // The second argument is 1, the same 1 KiB buffer as in the big-file test below.
        EXPECT_EQ(Bytes(TUtility::LoadArrayFromFile(path, 1)), c.lines) << c.content.toHex().toStdString();
    }
}

TEST(LoadArrayFromFile, ReadsABigFileThroughASmallBuffer)
{
    // Lines of growing length cross every 1 KiB buffer boundary in many places,
    // including a CR LF split between two fills.
    QByteArray content;
    std::vector<QByteArray> expected;
    // Line i is its number followed by i % 97 copies of one letter; for i = 98 that is "98" and
    // one u.
    for (int i = 0; i < 3000; ++i) {
        QByteArray line = QByteArray::number(i) + QByteArray(i % 97, char('a' + i % 26));
        content += line + "\r\n";
        expected.push_back(line);
    }
    // The final CR LF leaves one empty line at the end.
    expected.push_back("");
    QTemporaryDir dir;
    const QString path = dir.filePath("big.csv");
    WriteBytes(path, content);
    EXPECT_EQ(Bytes(TUtility::LoadArrayFromFile(path, 1)), expected);
}

TEST(LoadArrayFromFile, UnreadableFileRaises)
{
    QTemporaryDir dir;
    const struct
    {
        QString path;
        int error;
    } cases[] = {{dir.filePath("none.txt"), ENOENT}, {dir.path(), EISDIR}};
    for (const auto &c : cases) {
        try {
            TUtility::LoadArrayFromFile(c.path, 4);
            ADD_FAILURE() << "no error for " << c.path.toStdString();
        } catch (const EFOpenError &e) {
            EXPECT_EQ(e.Message(), ReadErrorText(c.path, SystemErrorText(c.error)));
        }
    }
}

TEST(BigFileReader, HandsOutEveryByteAcrossFills)
{
    // Each byte is i * 7 cut to a char, so a byte out of place shows as a wrong value.
    QByteArray data(3000, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i * 7);
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(data);
    buffer->open(QIODevice::ReadOnly);
    TBigFileReader reader(std::move(buffer), 1);

    QByteArray got;
    char c = 0;
    // 1500 single reads cross the first 1 KiB fill.
    for (int i = 0; i < 1500; ++i) {
        ASSERT_TRUE(reader.Read(c));
        got += c;
    }
    // Reading a block elsewhere leaves the buffered byte reading where it was.
    RawByteString block;
    // The block at offset 2990 is the last 10 of the 3000 bytes.
    reader.Read(2990, 10, block);
    EXPECT_EQ(block.bytes, data.right(10));
    while (reader.Read(c))
        got += c;
    EXPECT_EQ(got, data);
    // A block from 2995 running past the 3000-byte end raises EReadError.
    EXPECT_THROW(reader.Read(2995, 10, block), EReadError);
}

TEST(BigFileReader, EmptyStreamEndsAtOnce)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->open(QIODevice::ReadOnly);
    TBigFileReader reader(std::move(buffer), 1);
    char c = 'x';
    // On an empty stream the first Read returns false.
    EXPECT_FALSE(reader.Read(c));
}

TEST(CheckFileBom, TellsTheUnicodeByteOrderMarks)
{
    struct Case
    {
        const char *hex;
        int codePage;
    };
    // A mark counts only when all its bytes are present; FF FE 00 00 is still 1200.
    const Case cases[] = {
        {"", 0},         {"EF BB", 0},          {"EF BB BF", 65001},   {"EF BB BF 41", 65001},
        {"FF FE", 1200}, {"FF FE 00 00", 1200}, {"FE FF 00 41", 1201}, {"41 42", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TUtility::CheckFileBom(Raw(Hex(c.hex))), c.codePage) << c.hex;
}

TEST(CheckEncoding, MapsTheDetectorsAnswerToACodePage)
{
    struct Case
    {
        QByteArray bytes;
        int size;
        int codePage;
    };
    // 65535 means nothing found; size caps the bytes examined, so 0 or a negative size finds
    // nothing even with a mark, while 2 is enough for FF FE.
    const Case cases[] = {
        {"", 100, 65535},
        {"plain ascii text", 100, 65535},
        {Hex("EF BB BF 41"), 100, 65001},
        {Hex("EF BB BF 41"), 0, 65535},
        {Hex("FF FE 41 00"), 2, 1200},
        {Hex("FE FF 00 41"), -5, 65535},
        {"+ACE-", 100, 65000}, // the byte-string form runs the UTF-7 detector
    };
    for (const Case &c : cases)
        EXPECT_EQ(TUtility::CheckEncoding(Raw(c.bytes), c.size), c.codePage) << c.bytes.toHex().toStdString();
}

TEST(CheckEncoding, ReadsTheStreamFromItsStart)
{
    struct Case
    {
        QByteArray bytes;
        std::int64_t size;
        int codePage;
    };
    // Size 0 or less means the whole stream, a size far beyond its length still works, and +ACE-
    // is not recognised here.
    const Case cases[] = {
        {"", 100, 65535},
        {Hex("FE FF 00 41"), 100, 1201},
        {Hex("FE FF 00 41"), 0, 1201}, // 0 or less: the whole stream
        {Hex("FE FF 00 41"), std::int64_t(1) << 40, 1201},
        {Hex("EF BB BF 41"), 100, 65001},
        {"+ACE-", 100, 65535}, // the stream form skips the UTF-7 detector
    };
    for (const Case &c : cases) {
        QBuffer buffer;
        buffer.setData(c.bytes);
        buffer.open(QIODevice::ReadOnly);
        // The stream is left at its end, yet the mark must still be found, so CheckEncoding reads
        // from the start.
        buffer.seek(buffer.size());
        EXPECT_EQ(TUtility::CheckEncoding(&buffer, c.size), c.codePage) << c.bytes.toHex().toStdString();
    }
}
