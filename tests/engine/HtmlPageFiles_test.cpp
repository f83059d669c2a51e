// How the HTML pages reach the disk: whole or not at all, never into a folder
// that was not named, never empty for want of templates.
#include "engine/TReviewContainer.h"
#include "engine/TReviewContainerHtml.h"
#include "platform/Exceptions.h"
#include "platform/TStagedFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using TTemplates = std::map<QString, QString>;

// 200 reviews at this size make the 40 pages that the kill test checks.
constexpr int ReviewsPerPage = 5;

// Reviews whose comments make pages of about 100 KB; the filler tells the two
// sets apart and gives their pages different lengths.
std::vector<TShopReview> Reviews(int count, const QString &filler, int length)
{
    std::vector<TShopReview> reviews(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        reviews[static_cast<std::size_t>(i)].ReviewerName = QStringLiteral("r%1").arg(i + 1);
        // The old set uses 10000 copies of a two-character filler and the new set 7000 copies of a
        // four-character one. A page that is cut short or mixes the two therefore matches neither
        // reference.
        reviews[static_cast<std::size_t>(i)].Comment = filler.repeated(length);
    }
    return reviews;
}

TTemplates Templates()
{
    // The page template wraps the repeated reviews; without the 全体 key SaveToHtml refuses to
    // write, as tested below.
    return {{QStringLiteral(u"全体"), QStringLiteral("<html><#REPEAT></html>")},
            {QStringLiteral(u"繰り返し"), QStringLiteral("<p><#REVIEWERNAME>:<#COMMENT></p>")}};
}

QStringList Files(const QString &dir)
{
    // Hidden and System make temporary files whose names start with a dot visible, so leftovers
    // are listed too.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

std::map<QString, QByteArray> ReadPages(const QString &dir)
{
    std::map<QString, QByteArray> pages;
    // Only .html names are read, so temporary files never enter the page comparison.
    for (const QString &name : QDir(dir).entryList({QStringLiteral("*.html")}, QDir::Files))
        pages[name] = TestSupport::ReadFileBytes(QDir(dir).filePath(name));
    return pages;
}

// A writer killed at any moment leaves every page as it was or as it was
// going to be, never empty or cut short.
TEST(HtmlPageFiles, AWriterKilledAtRandomMomentsLeavesEveryPageWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Both containers hold 200 reviews, so they produce the same 40 file names and every page can
    // be compared with either version.
    const TShopReviewContainer first(Reviews(200, QStringLiteral(u"古い"), 10000));
    const TShopReviewContainer second(Reviews(200, QStringLiteral("new "), 7000));
    const TTemplates templates = Templates();

    // The two outputs the pages may hold, page by page.
    QTemporaryDir reference;
    ASSERT_TRUE(reference.isValid());
    QStringList paths;
    ASSERT_TRUE(QDir().mkpath(reference.filePath(QStringLiteral("a"))));
    ASSERT_TRUE(QDir().mkpath(reference.filePath(QStringLiteral("b"))));
    // Writing to two separate reference folders gives, for each file name, the only two byte
    // strings that page may hold.
    first.SaveToHtml(reference.filePath(QStringLiteral("a")), templates, paths, ReviewsPerPage);
    second.SaveToHtml(reference.filePath(QStringLiteral("b")), templates, paths, ReviewsPerPage);
    const std::map<QString, QByteArray> old = ReadPages(reference.filePath(QStringLiteral("a")));
    const std::map<QString, QByteArray> fresh = ReadPages(reference.filePath(QStringLiteral("b")));
    ASSERT_EQ(old.size(), 40u);
    // The live folder starts with the first output, so every page is old before the first kill.
    first.SaveToHtml(dir.path(), templates, paths, ReviewsPerPage);

    // A fixed seed repeats the same kill delays on every run.
    QRandomGenerator random(20240611);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        int ready[2];
        // The pipe lets the parent wait until the child is running before timing the kill, so the
        // delay is spent in writing.
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The writer: both outputs in turn until it is killed.
            ::close(ready[0]);
            QStringList written;
            const char started = 1;
            // If the start byte cannot be sent, the child exits with 2, and the WIFSIGNALED check
            // below reports that as a failure.
            if (::write(ready[1], &started, 1) != 1)
                ::_exit(2);
            // Alternating the two outputs keeps every page changing, so a kill at any moment lands
            // inside some replacement.
            for (;;) {
                second.SaveToHtml(dir.path(), templates, written, ReviewsPerPage);
                first.SaveToHtml(dir.path(), templates, written, ReviewsPerPage);
            }
        }
        ::close(ready[1]);
        char started = 0;
        ASSERT_EQ(::read(ready[0], &started, 1), 1);
        ::close(ready[0]);
        ::usleep(random.bounded(1000u, 60000u));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // An exit instead of the kill means the writer stopped on its own, for example through an
        // exception, and the round would have tested nothing.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself with " << status;

        const std::map<QString, QByteArray> pages = ReadPages(dir.path());
        // No page may vanish or appear: all 40 names must still be there.
        ASSERT_EQ(pages.size(), old.size());
        for (const auto &[name, bytes] : pages) {
            SCOPED_TRACE(name.toStdString());
            EXPECT_TRUE(bytes == old.at(name) || bytes == fresh.at(name)) << "a page of " << bytes.size() << " bytes";
        }
        // Any other file left behind must be a temporary file that TStagedFiles recognises.
        for (const QString &name : Files(dir.path()))
            EXPECT_TRUE(name.endsWith(QStringLiteral(".html")) || TStagedFiles::IsTemporaryFile(name))
                << name.toStdString();
    }

    // The next save clears what the killed writers left behind.
    first.SaveToHtml(dir.path(), templates, paths, ReviewsPerPage);
    // After the final save only the 40 page names remain, in the same sorted order Files uses, and
    // each page holds the first output.
    QStringList expected;
    for (const auto &[name, bytes] : old)
        expected += name;
    expected.sort();
    EXPECT_EQ(Files(dir.path()), expected);
    EXPECT_EQ(ReadPages(dir.path()), old);
}

// The leftover of a writer still running is its file in the making: it stays.
TEST(HtmlPageFiles, LeftoversOfARunningWriterStay)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The name embeds getppid(), the id of a process that stays alive while the test runs, so the
    // save must treat the file as belonging to a running writer and keep it.
    const QString running = QStringLiteral(".review1.html.velliqua-%1.tmp").arg(::getppid());
    WriteFile(dir.filePath(running), "partial");
    const TShopReviewContainer container(Reviews(1, QStringLiteral("x"), 1));
    QStringList paths;
    container.SaveToHtml(dir.path(), Templates(), paths, ReviewsPerPage);
    EXPECT_EQ(Files(dir.path()), (QStringList{running, QStringLiteral("review1.html")}));
    EXPECT_TRUE(TStagedFiles::IsTemporaryFile(running));
    EXPECT_FALSE(TStagedFiles::IsTemporaryFile(QStringLiteral("review1.html")));
    // A process id that is not a number does not fit the temporary-name pattern.
    EXPECT_FALSE(TStagedFiles::IsTemporaryFile(QStringLiteral(".review1.html.velliqua-x.tmp")));
}

TEST(HtmlPageFiles, ReplacedPageKeepsItsPermissions)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString page = dir.filePath(QStringLiteral("review1.html"));
    WriteFile(page, "old");
    // Owner read-write plus group read, with no bits for others, so the check below shows that the
    // replacement carries this exact mode over.
    const QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(page, mode));
    const TShopReviewContainer container(Reviews(1, QStringLiteral("x"), 1));
    QStringList paths;
    container.SaveToHtml(dir.path(), Templates(), paths, ReviewsPerPage);
    EXPECT_EQ(TestSupport::ReadFileBytes(page), QByteArray("<html><p>r1:x</p></html>"));
    // The User flags reflect the user running the test rather than the file's mode, so they are
    // masked off before comparing.
    EXPECT_EQ(QFile::permissions(page) & ~(QFile::ReadUser | QFile::WriteUser), mode);
}

// Output that cannot be sound is refused before any file is touched: an empty
// folder would name the file-system root, and templates without the page
// template would write empty pages over live ones.
TEST(HtmlPageFiles, UnsoundOutputIsRefusedBeforeAnyFileIsWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString page = dir.filePath(QStringLiteral("review1.html"));
    WriteFile(page, "live page");
    TTemplates blankPage = Templates();
    blankPage[QStringLiteral(u"全体")].clear();
    TTemplates noPage = Templates();
    noPage.erase(QStringLiteral(u"全体"));
    struct Case
    {
        const char *name;
        QString folder;
        TTemplates templates;
        QString message;
    };
    const QString noFolder = QStringLiteral(u"HTMLファイルを保存するフォルダーが指定されていません。");
    const QString noTemplate = QStringLiteral(u"HTMLテンプレートがありません");
    // Four refusals: an empty folder, no templates, templates without 全体, and an empty 全体. After
    // each one the live page is unchanged, no temporary file appears and the path list is cleared.
    const Case cases[] = {
        {"empty folder", QString(), Templates(), noFolder},
        {"no templates at all", dir.path(), {}, noTemplate},
        {"page template missing", dir.path(), noPage, noTemplate},
        {"page template empty", dir.path(), blankPage, noTemplate},
    };
    const TShopReviewContainer container(Reviews(3, QStringLiteral("x"), 1));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList paths{QStringLiteral("stale")};
        try {
            container.SaveToHtml(c.folder, c.templates, paths, ReviewsPerPage);
            ADD_FAILURE() << "no error";
        } catch (const Exception &e) {
            EXPECT_TRUE(e.Message().startsWith(c.message)) << e.Message().toStdString();
        }
        EXPECT_TRUE(paths.isEmpty());
        EXPECT_EQ(TestSupport::ReadFileBytes(page), QByteArray("live page"));
        EXPECT_EQ(Files(dir.path()), QStringList{QStringLiteral("review1.html")});
    }
}

TEST(HtmlPageFiles, APageSizeOfOneGivesEachReviewItsOwnPage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TShopReviewContainer container(Reviews(3, QStringLiteral("x"), 1));
    QStringList paths;
    // A size of 1 is kept as it is, not replaced by the default, so three reviews give three files
    // with one review each.
    container.SaveToHtml(dir.path(), Templates(), paths, 1);
    ASSERT_EQ(paths,
              (QStringList{dir.filePath(QStringLiteral("review1.html")), dir.filePath(QStringLiteral("review2.html")),
                           dir.filePath(QStringLiteral("review3.html"))}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(TestSupport::ReadFileBytes(paths[i]),
                  QStringLiteral("<html><p>r%1:x</p></html>").arg(i + 1).toUtf8());
}

} // namespace
