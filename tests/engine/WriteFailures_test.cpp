// Every file the program writes whole reports a failure with the same
// Japanese text and the system's reason, in the class its callers catch.
#include "engine/TAutoFile.h"
#include "engine/TCssFile.h"
#include "engine/TProject.h"
#include "engine/TReviewContainer.h"
#include "engine/TReviewHtml.h"
#include "platform/Exceptions.h"
#include "platform/FileWriting.h"
#include "support/FileSizeLimit.h"
#include "support/TestSupport.h"
#include "utility/files/StringUtility.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>

namespace {

// Which of the two exception classes a writer raised, so the expected and the caught class compare
// as plain values.
enum class TClass
{
    InOut,
    Create
};

// Each case calls one writer on its own path inside the scoped size limit and checks three things:
// the class caught, the exact shared text with EFBIG's system reason, and an empty folder
// afterwards.
TEST(WriteFailures, EveryWriterGivesTheOneTextWithTheReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Points the template lookup at the source tree for this test; the end of the test sets it
    // back to an empty folder name so later tests do not inherit it.
    TReviewHtml::SetTemplateFolder(TestSupport::SourceDir() + QStringLiteral("/template"));
    struct Case
    {
        const char *name;
        std::function<void(const QString &)> write;
        TClass raised;
    };
    // Each writer runs on a default-built object or fixed arguments; the batch script and style
    // sheet writers are expected to raise EFCreateError, the other three EInOutError.
    const Case cases[] = {
        {"csv", [](const QString &path) { TShopReviewContainer().SaveToCsv(path); }, TClass::InOut},
        {"batch script",
         [](const QString &path) {
             TAutoFile::MakeBatchFile(path, QStringLiteral("/p.ini"), false, {}, false, {}, false,
                                      QStringLiteral("/usr/bin/velliqua"));
         },
         TClass::Create},
        {"style sheet", [](const QString &path) { TCssFile::SaveToFile(path, TReviewType::Shop); }, TClass::Create},
        {"project", [](const QString &path) { TProject().SaveToFile(path); }, TClass::InOut},
        {"page", [](const QString &path) { TUtility::SaveToFile(path, RawByteString("xx")); }, TClass::InOut},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The case name is the file name, so each writer gets its own path, spaces included.
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QString message;
        // Stays empty when the writer returns without raising, which fails the class check below.
        std::optional<TClass> raised;
        {
            // Every write fails part way, for root as well.
            const TestSupport::TScopedFileSizeLimit limit(1);
            ASSERT_TRUE(limit.IsActive());
            try {
                c.write(path);
            } catch (const EFCreateError &e) {
                message = e.Message();
                raised = TClass::Create;
            } catch (const EInOutError &e) {
                message = e.Message();
                raised = TClass::InOut;
            }
        }
        // The limit's scope has ended here, so these checks and the folder listing run without it.
        EXPECT_EQ(raised, c.raised) << message.toStdString();
        EXPECT_EQ(message, TWholeFileWriter::ErrorText(path, QString::fromLocal8Bit(std::strerror(EFBIG))));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList()) << "a temporary or cut file left";
    }
    TReviewHtml::SetTemplateFolder(QString());
}

} // namespace
