/*
 * Checks CreateTempFile in its two forms. Given an extension, it makes an empty file in the
 * temporary folder named tmp plus six letters or digits, with the extension added after a single
 * dot when one is given. Given a source and a target, it copies the source over the target. Either
 * way, the shared ITempFilePtr deletes the file when its last reference goes, with no error if the
 * file is already gone. Failure to create or copy raises EInOutError.
 */
#include "utility/text/Utility.Common.h"

#include "platform/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>

using Utility::Common::CreateTempFile;
using Utility::Common::ITempFilePtr;

// The first pointer is dropped before the name is read, so the file must outlive it and vanish
// only when the second pointer goes at the end of the inner block. A leading dot in the extension
// is not doubled.
TEST(TempFile, IsCreatedEmptyInTheTemporaryFolderAndGoesWithTheLastReference)
{
    struct Case
    {
        const char *extension;
        const char *pattern;
    };
    const Case cases[] = {
        {"txt", R"(^tmp[A-Za-z0-9]{6}\.txt$)"},
        {".csv", R"(^tmp[A-Za-z0-9]{6}\.csv$)"},
        {"", R"(^tmp[A-Za-z0-9]{6}$)"},
    };
    for (const Case &c : cases) {
        QString name;
        {
            ITempFilePtr file = CreateTempFile(QString::fromUtf8(c.extension));
            ITempFilePtr second = file;
            file.reset();
            name = second->GetFileName();
            const QFileInfo info(name);
            EXPECT_TRUE(info.exists()) << c.extension;
            EXPECT_EQ(info.size(), 0);
            EXPECT_EQ(QDir(info.absolutePath()), QDir(QDir::tempPath()));
            EXPECT_TRUE(QRegularExpression(QString::fromUtf8(c.pattern)).match(info.fileName()).hasMatch())
                << info.fileName().toStdString();
        }
        EXPECT_FALSE(QFile::exists(name)) << c.extension;
    }
}

TEST(TempFile, NamesAreUnique)
{
    const ITempFilePtr a = CreateTempFile(QStringLiteral("txt"));
    const ITempFilePtr b = CreateTempFile(QStringLiteral("txt"));
    EXPECT_NE(a->GetFileName(), b->GetFileName());
}

// An extension with a slash, a parent-folder step or 300 characters gives no usable name, and the
// file is then made with no extension at all.
TEST(TempFile, AnExtensionThatCannotStandInANameLeavesThePlainName)
{
    const QString cases[] = {QStringLiteral("/no-such-folder/x"), QStringLiteral("a/../../b"), QString(300, u'x')};
    for (const QString &extension : cases) {
        QString name;
        {
            const ITempFilePtr file = CreateTempFile(extension);
            name = file->GetFileName();
            const QFileInfo info(name);
            EXPECT_TRUE(info.exists()) << name.toStdString();
            EXPECT_EQ(QDir(info.absolutePath()), QDir(QDir::tempPath()));
            EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^tmp[A-Za-z0-9]{6}$)")).match(info.fileName()).hasMatch())
                << info.fileName().toStdString();
        }
        EXPECT_FALSE(QFile::exists(name));
    }
}

namespace {

// Points the temporary folder elsewhere for the life of the guard.
class TempDirGuard
{
public:
    // Records both the old value and whether TMPDIR was set, since an empty value and an unset
    // variable differ.
    explicit TempDirGuard(const QString &folder) : FOld(qgetenv("TMPDIR")), FHadOld(qEnvironmentVariableIsSet("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(folder));
    }
    // Restores the previous TMPDIR, or unsets it when there was none.
    ~TempDirGuard()
    {
        if (FHadOld)
            qputenv("TMPDIR", FOld);
        else
            qunsetenv("TMPDIR");
    }
    TempDirGuard(const TempDirGuard &) = delete;
    TempDirGuard &operator=(const TempDirGuard &) = delete;

private:
    QByteArray FOld;
    bool FHadOld;
};

// The expected text is the standard library's generic-category message for that errno value, which
// the raised message must equal exactly.
QString SystemMessage(int error)
{
    return QString::fromStdString(std::generic_category().message(error));
}

} // namespace

// TMPDIR points first at a plain file and then at a missing folder. With and without an extension,
// creation must fail with the system's text for ENOTDIR and ENOENT respectively.
TEST(TempFile, FailureToCreateRaisesWithTheSystemsMessage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString plainFile = dir.filePath(QStringLiteral("file"));
    QFile f(plainFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    struct Case
    {
        QString folder;
        QString message;
    };
    const Case cases[] = {
        {plainFile, SystemMessage(ENOTDIR)},
        // A folder that is not there: nothing may be created anywhere else.
        {dir.filePath(QStringLiteral("missing")), SystemMessage(ENOENT)},
    };
    for (const Case &c : cases) {
        // The guard is made inside the loop, so each case gets its own TMPDIR and the old value is
        // back after the last case.
        const TempDirGuard guard(c.folder);
        for (const char *extension : {"txt", ""}) {
            try {
                const ITempFilePtr file = CreateTempFile(QString::fromUtf8(extension));
                ADD_FAILURE() << "created " << file->GetFileName().toStdString();
            } catch (const EInOutError &e) {
                EXPECT_EQ(e.Message(), c.message) << c.folder.toStdString() << " " << extension;
            }
        }
    }
}

// Reading back just "new" shows the longer old content was replaced entirely. GetFileName returns
// the target, and only the target is deleted afterwards, not the source.
TEST(TempFile, CopyOverwritesTheTargetAndIsDeletedLater)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("source.txt"));
    const QString target = dir.filePath(QStringLiteral("target.txt"));
    QFile s(source);
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    s.write("new");
    s.close();
    QFile t(target);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("older and longer");
    t.close();

    {
        const ITempFilePtr copy = CreateTempFile(source, target);
        EXPECT_EQ(copy->GetFileName(), target);
        QFile r(target);
        ASSERT_TRUE(r.open(QIODevice::ReadOnly));
        EXPECT_EQ(r.readAll(), QByteArray("new"));
    }
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(QFile::exists(source));
}

TEST(TempFile, FailedCopyRaises)
{
    QTemporaryDir dir;
    // With the source missing, the copy fails and no pointer is returned.
    EXPECT_THROW(CreateTempFile(dir.filePath(QStringLiteral("missing")), dir.filePath(QStringLiteral("t"))),
                 EInOutError);
}

// QFile::remove succeeding shows the file really existed under the name the pointer reports.
TEST(TempFile, AFileAlreadyGoneIsNoError)
{
    const ITempFilePtr file = CreateTempFile(QStringLiteral("tmp"));
    EXPECT_TRUE(QFile::remove(file->GetFileName()));
    // Leaving scope deletes nothing and must not fail.
}

// The copy is made by relative names in the first folder and released while the second folder is
// current. Only the first copy.txt may go, while the unrelated copy.txt in the second folder must
// survive.
TEST(TempFile, ACopyByRelativeNameDeletesOnlyItsOwnFileAfterTheWorkingFolderChanges)
{
    QTemporaryDir first;
    QTemporaryDir second;
    ASSERT_TRUE(first.isValid() && second.isValid());
    // Restores the working folder even when an ASSERT returns early, since the other tests run in
    // the same process.
    const auto restore = qScopeGuard([saved = QDir::currentPath()] { QDir::setCurrent(saved); });
    QFile source(first.filePath(QStringLiteral("source.txt")));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write("copy");
    source.close();
    QFile other(second.filePath(QStringLiteral("copy.txt")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("someone else's");
    other.close();

    ASSERT_TRUE(QDir::setCurrent(first.path()));
    ITempFilePtr copy = CreateTempFile(QStringLiteral("source.txt"), QStringLiteral("copy.txt"));
    // The relative name is resolved against the working folder at creation time and stored as an
    // absolute path.
    EXPECT_EQ(copy->GetFileName(), QFileInfo(first.filePath(QStringLiteral("copy.txt"))).absoluteFilePath());
    ASSERT_TRUE(QDir::setCurrent(second.path()));
    copy.reset();

    EXPECT_FALSE(QFile::exists(first.filePath(QStringLiteral("copy.txt"))));
    EXPECT_TRUE(QFile::exists(second.filePath(QStringLiteral("copy.txt"))));
}
