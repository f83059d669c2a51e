// Output prepared together replaces its files together, or leaves every one
// as it was.
#include "platform/Exceptions.h"
#include "platform/TStagedFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

namespace {

class StagedFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        ASSERT_TRUE(QDir(FDir.path()).mkdir(QStringLiteral("pages")));
        Write(Path("a.csv"), "old a");
        Write(Path("pages/review1.html"), "old 1");
    }

    QString Path(const char *name) const { return FDir.filePath(QLatin1String(name)); }

    static void Write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // Every file below the folder (hidden ones too), with its content.
    std::map<QString, QByteArray> Contents() const
    {
        std::map<QString, QByteArray> files;
        for (const char *sub : {"", "pages"}) {
            const QDir dir(FDir.filePath(QLatin1String(sub)));
            for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
                files[QLatin1String(sub) + u'/' + name] = TestSupport::ReadFileBytes(dir.filePath(name));
        }
        return files;
    }

    QTemporaryDir FDir;
};

TEST_F(StagedFiles, CommitPutsEveryFileInPlaceAndNothingBefore)
{
    ASSERT_TRUE(QFile::setPermissions(Path("a.csv"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const std::map<QString, QByteArray> before = Contents();
    TStagedFiles output;
    TStagedFiles::TFile &csv = output.Create(Path("a.csv"), {true});
    csv.Write("new ");
    csv.Write(QByteArray("a\0", 2));
    output.Add(Path("pages/review1.html"), "new 1");
    output.Add(Path("pages/review2.html"), "new 2");
    EXPECT_EQ(Contents().size(), before.size() + 3) << "one temporary file per prepared file";
    for (const auto &[name, bytes] : before)
        EXPECT_EQ(Contents().at(name), bytes) << name.toStdString();

    output.Commit();

    const std::map<QString, QByteArray> after{{QStringLiteral("/a.csv"), QByteArray("new a\0", 6)},
                                              {QStringLiteral("pages/review1.html"), "new 1"},
                                              {QStringLiteral("pages/review2.html"), "new 2"}};
    EXPECT_EQ(Contents(), after);
    EXPECT_EQ(QFile::permissions(Path("a.csv")) & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
}

// However the preparation ends short of its commit, every earlier file stays
// byte for byte and no temporary file is left.
TEST_F(StagedFiles, AnUncommittedOrFailedPreparationLeavesEveryFile)
{
    ASSERT_TRUE(QDir(FDir.path()).mkdir(QStringLiteral("folder.html")));
    struct Case
    {
        const char *name;
        std::function<void(TStagedFiles &)> last; // after the first two files
        bool raises;
    };
    const Case cases[] = {
        {"owner goes without commit", [](TStagedFiles &) {}, false},
        {"discarded", [](TStagedFiles &output) { output.Discard(); }, false},
        {"a later file's folder is missing",
         [&](TStagedFiles &output) { output.Add(Path("missing/review2.html"), "x"); }, true},
        {"a folder stands in a later file's place", [&](TStagedFiles &output) { output.Add(Path("folder.html"), "x"); },
         true},
    };
    const std::map<QString, QByteArray> before = Contents();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bool raised = false;
        try {
            TStagedFiles output;
            output.Add(Path("a.csv"), "new a");
            output.Add(Path("pages/review1.html"), "new 1");
            c.last(output);
            if (c.raises)
                output.Commit();
        } catch (const EFCreateError &e) {
            raised = true;
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("ファイル %1").arg(FDir.path())))
                << e.Message().toStdString();
        }
        EXPECT_EQ(raised, c.raises);
        EXPECT_EQ(Contents(), before);
    }
    try {
        TStagedFiles output;
        output.Add(Path("folder.html"), "x");
        ADD_FAILURE() << "no error";
    } catch (const EFCreateError &e) {
        EXPECT_EQ(e.Message(),
                  TWholeFileWriter::ErrorText(Path("folder.html"), QString::fromLocal8Bit(std::strerror(EISDIR))));
    }
}

TEST_F(StagedFiles, ALinkKeepsPointingWhereItDid)
{
    ASSERT_TRUE(QFile::link(Path("pages/review1.html"), Path("link.html")));
    TStagedFiles output;
    output.Add(Path("link.html"), "through the link");
    output.Commit();
    EXPECT_EQ(QFile::symLinkTarget(Path("link.html")), Path("pages/review1.html"));
    EXPECT_EQ(TestSupport::ReadFileBytes(Path("pages/review1.html")), QByteArray("through the link"));
}

TEST_F(StagedFiles, AFilePreparedTwiceGetsTheLaterContent)
{
    TStagedFiles output;
    output.Add(Path("a.csv"), "first");
    output.Add(Path("a.csv"), "second");
    output.Commit();
    EXPECT_EQ(Contents().at(QStringLiteral("/a.csv")), QByteArray("second"));
    EXPECT_EQ(Contents().size(), 2u);
}

TEST(StagedFileNames, OnlyTheWritersOwnPatternIsATemporaryFile)
{
    struct Case
    {
        const char *name;
        bool temporary;
    };
    const Case cases[] = {
        {".review3.html.velliqua-1234.tmp", true},
        {".a.csv.velliqua-7.tmp", true},
        {"review3.html", false},
        {".review3.html.velliqua-x.tmp", false},
        {"review3.html.velliqua-1234.tmp", false},
        {".velliqua-1234.tmp", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TStagedFiles::IsTemporaryFile(QLatin1String(c.name)), c.temporary) << c.name;
}

} // namespace
