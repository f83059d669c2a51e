/*
 * Tests the whole-file writing and reading helpers. Writes go through TWholeFileWriter or
 * WriteWholeFile, which leave the old file untouched until Commit and leave no temporary file when
 * abandoned or failing; the mode is the one asked for or the replaced file's. Failures raise the
 * class TFileWriteOptions picks for the create or write step, with ErrorText's message of the path
 * and system reason. ReadWholeFile returns every byte or raises EFOpenError, or EInOutError when
 * asked, naming the file.
 */
#include "platform/Exceptions.h"
#include "platform/FileWriting.h"
#include "platform/SystemErrorText.h"
#include "support/FileSizeLimit.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

using TError = TFileWriteOptions::TError;

// Creates or truncates the file with the bytes old and then sets its mode, so a case starts from
// known content and permissions.
void WriteOld(const QString &path, QFileDevice::Permissions mode)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("old");
    file.close();
    ASSERT_TRUE(QFile::setPermissions(path, mode));
}

// Only the permission bits, masked off the status, so the file type does not enter the comparison.
fs::perms Mode(const QString &path)
{
    return fs::status(path.toStdString()).permissions() & fs::perms::mask;
}

class WholeFileWriter : public ::testing::Test
{
protected:
    QTemporaryDir FDir;
    QString Path(const QString &name) const { return FDir.filePath(name); }
    QStringList Files() const { return QDir(FDir.path()).entryList(QDir::Files); }
};

TEST_F(WholeFileWriter, SetsTheModeAskedForOrKeepsTheReplacedFilesMode)
{
    const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const auto script = owner | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::ExeOther;
    const auto readable = owner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    struct Case
    {
        const char *name;
        std::optional<QFileDevice::Permissions> before; // none: no file yet
        std::optional<QFileDevice::Permissions> asked;
        fs::perms expected;
    };
    const fs::perms rw = fs::perms::owner_read | fs::perms::owner_write;
    const fs::perms rwxr_xr_x = rw | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec;
    // An asked mode is set even when narrower than the old file's, as in readable to owner only;
    // with none asked, the old file's mode stays.
    const Case cases[] = {
        {"private over readable", readable, owner, rw},
        {"private new", std::nullopt, owner, rw},
        {"script new", std::nullopt, script, rwxr_xr_x},
        {"kept", owner, std::nullopt, rw},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Path(QString::fromLatin1(c.name));
        if (c.before)
            WriteOld(path, *c.before);
        TFileWriteOptions options;
        options.permissions = c.asked;
        WriteWholeFile(path, "new", options);
        EXPECT_EQ(TestSupport::ReadFileBytes(path), QByteArray("new"));
        EXPECT_EQ(Mode(path), c.expected);
    }
}

TEST_F(WholeFileWriter, PiecesWrittenTogetherReplaceTheFileOnlyAtCommit)
{
    const QString path = Path(QStringLiteral("reviews.csv"));
    WriteOld(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    {
        TWholeFileWriter writer(path);
        writer.Write("a,b\r\n");
        // The explicit length 5 keeps the NUL byte; from the literal alone the array would stop
        // before it.
        writer.Write(QByteArray("1,\0\r\n", 5));
        EXPECT_EQ(TestSupport::ReadFileBytes(path), QByteArray("old"));
        // Until this Commit the target still reads old, although both pieces are written.
        writer.Commit();
    }
    EXPECT_EQ(TestSupport::ReadFileBytes(path), QByteArray("a,b\r\n1,\0\r\n", 10));
    {
        // Destroyed without Commit: the target keeps the committed bytes and the writer's
        // temporary file is gone.
        TWholeFileWriter abandoned(path);
        abandoned.Write("never committed");
    }
    EXPECT_EQ(TestSupport::ReadFileBytes(path), QByteArray("a,b\r\n1,\0\r\n", 10));
    EXPECT_EQ(Files(), QStringList{QStringLiteral("reviews.csv")}) << "temporary file left";
}

// Every failure raises the class its caller chose, with the one text that
// names the file and gives the system's reason, and leaves the old file.
TEST_F(WholeFileWriter, AFailureRaisesTheChosenClassWithTheSystemsReason)
{
    ASSERT_TRUE(QDir(FDir.path()).mkdir(QStringLiteral("folder")));
    const QString full = Path(QStringLiteral("full.ini"));
    struct Case
    {
        QString path;
        QByteArray bytes;
        TError step;    // the step that fails: CreateError for creating, InOutError for writing
        QString reason; // empty: any reason
    };
    // The first three fail when creating; the over-long name and the 40000 bytes above the size
    // limit fail at the write step, the latter with EFBIG.
    const Case cases[] = {
        {Path(QStringLiteral("missing/a.ini")), "x", TError::CreateError, SystemErrorText(ENOENT)},
        {Path(QStringLiteral("folder")), "x", TError::CreateError, SystemErrorText(EISDIR)},
        {QString(), "x", TError::CreateError, SystemErrorText(ENOENT)},
        {Path(QString(NAME_MAX + 1, u'n')), "x", TError::InOutError, SystemErrorText(ENAMETOOLONG)},
        {full, QByteArray(40000, 'x'), TError::InOutError, QString::fromLocal8Bit(std::strerror(EFBIG))},
    };
    // Each step raises a different class, so the test sees which one raised.
    for (const TError createError : {TError::InOutError, TError::CreateError}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.path.toStdString() + (createError == TError::CreateError ? " create" : " in-out"));
            // Each case starts from full.ini holding old, the file the final check reads, whatever
            // the previous case did.
            WriteOld(full, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            TFileWriteOptions options;
            options.createError = createError;
            // The write step gets the other class, so the class caught tells the step: with
            // createError InOutError, a missing folder must raise EInOutError.
            options.writeError = createError == TError::CreateError ? TError::InOutError : TError::CreateError;
            const TError raised = c.step == TError::CreateError ? options.createError : options.writeError;
            QString message;
            bool rightClass = false;
            {
                // The limit covers only the write, so the checks after it read and list files
                // without it.
                const TestSupport::TScopedFileSizeLimit limit(8192);
                ASSERT_TRUE(limit.IsActive());
                try {
                    WriteWholeFile(c.path, c.bytes, options);
                } catch (const EFCreateError &e) {
                    message = e.Message();
                    rightClass = raised == TError::CreateError;
                } catch (const EInOutError &e) {
                    message = e.Message();
                    rightClass = raised == TError::InOutError;
                }
            }
            EXPECT_TRUE(rightClass) << "no error or the wrong class: " << message.toStdString();
            // ErrorText with no reason gives the fixed start; a longer message proves some reason
            // follows, even where the case accepts any.
            const QString start = TWholeFileWriter::ErrorText(c.path, {});
            EXPECT_TRUE(message.startsWith(start) && message.size() > start.size()) << message.toStdString();
            if (!c.reason.isEmpty()) {
                EXPECT_EQ(message, TWholeFileWriter::ErrorText(c.path, c.reason));
            }
            EXPECT_EQ(TestSupport::ReadFileBytes(full), QByteArray("old"));
            EXPECT_EQ(Files(), QStringList{QStringLiteral("full.ini")}) << "temporary file left";
        }
    }
}

TEST_F(WholeFileWriter, TheTextIsJapaneseAndNamesTheFileAndTheReason)
{
    // The path and reason go into the sentence as given, with no quoting.
    EXPECT_EQ(TWholeFileWriter::ErrorText(QStringLiteral("/p/a.csv"), QStringLiteral("No space left on device")),
              QStringLiteral("ファイル /p/a.csv を書き込めません: No space left on device"));
}

TEST(ReadWholeFile, ReadsEveryByteOrRaisesTheChosenClassNamingTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bytes.bin"));
    // Eight bytes given explicitly, so the NUL, CR LF and the UTF-8 byte order mark all go through
    // unchanged.
    const QByteArray bytes("a\0b\r\n\xEF\xBB\xBF", 8);
    WriteWholeFile(path, bytes);
    EXPECT_EQ(ReadWholeFile(path), bytes);

    struct Case
    {
        const char *name;
        QString path;
        int error;
    };
    // The last file opens without error but its first read fails, so a read failure must give the
    // same message form as an open failure.
    const Case cases[] = {
        {"missing file", dir.filePath(QStringLiteral("missing.txt")), ENOENT},
        {"folder", dir.path(), EISDIR},
        {"no name", QString(), ENOENT},
        {"opens, then fails at the first read", QStringLiteral("/proc/self/mem"), EIO},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ReadWholeFile(c.path);
            // Reached only when ReadWholeFile returns instead of raising.
            ADD_FAILURE() << "no error";
        } catch (const EFOpenError &e) {
            EXPECT_EQ(e.Message(),
                      QStringLiteral("ファイル %1 を読み込めません: %2").arg(c.path, SystemErrorText(c.error)));
        }
        // Asked for InOutError, the same failures raise that class instead.
        EXPECT_THROW(ReadWholeFile(c.path, TFileReadError::InOutError), EInOutError);
    }
}

} // namespace
