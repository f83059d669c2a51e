// An unattended run over an earlier output file that its user may not write
// fails and replaces nothing, as the result log's own writer refuses such a
// file.
#include "TProgramRun.h"
#include "platform/FileWriting.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using ProgramRunReadOnlyTest = ProgramRunTest;

// The refusal as the program words it: Qt's text in Japanese, as the program
// loads Qt's translations.
QString RefusalText(const QString &fileName)
{
    QTranslator translator;
    const bool loaded = translator.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                                        QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    EXPECT_TRUE(loaded) << "Qt's Japanese translations are missing";
    QCoreApplication::installTranslator(&translator);
    const QString text = TWholeFileWriter::ErrorText(fileName, ReadOnlyFileReason(fileName));
    QCoreApplication::removeTranslator(&translator);
    return text;
}

TEST_F(ProgramRunReadOnlyTest, AFileTheUserMayNotWriteFailsTheRunAndNothingIsReplaced)
{
    struct Case
    {
        const char *name;
        QString (*file)(const TEarlierOutput &);
    };
    const Case cases[] = {
        {"CSV file", [](const TEarlierOutput &e) { return e.Csv; }},
        {"page", [](const TEarlierOutput &e) { return e.Html + QStringLiteral("/review1.html"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir outputDir;
        const TEarlierOutput earlier(outputDir.path());
        const QString readOnly = c.file(earlier);
        ASSERT_TRUE(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        const QString log = outputDir.filePath(QStringLiteral("result.log"));
        const QStringList arguments{SaveProject(ShopPath), QStringLiteral("-a"), QStringLiteral("-c=") + earlier.Csv,
                                    QStringLiteral("-h=") + earlier.Html, QStringLiteral("--log=") + log};

        // Root passes over permissions: the run drops that right, as the
        // user who owns a scheduled run has none.
        const TRun run =
            ::geteuid() == 0
                ? RunUnattended(
                      QStringLiteral("/usr/bin/setpriv"),
                      QStringList{QStringLiteral("--bounding-set=-dac_override,-dac_read_search"), ProgramPath()} +
                          arguments,
                      TempDir())
                : RunProgram(arguments);

        EXPECT_EQ(run.ExitCode, 1) << run.Output.constData();
        earlier.ExpectUnchanged();
        const QStringList lines = LogLines(log);
        ASSERT_GE(lines.size(), 2);
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Error "))) << lines[0].toStdString();
        EXPECT_TRUE(lines.contains(RefusalText(readOnly))) << lines.join(u'\n').toStdString();
    }
}

} // namespace
