/*
 * Runs the Utility::Windows helpers on a POSIX system against real /bin/sh processes, Qt strings
 * and errno. ExecAndWait is checked for its exit-code answer, for passing arguments through
 * without a shell, and for serving Qt events while it waits. ParseCommandLine is held to the
 * Windows quoting rules on its own. The TStringUtils cases cover Convert with LCMAP_ flags and
 * ToIEConv between code pages, including its exact error messages. TAppInfo keys are compared with
 * QCoreApplication data, and TSystemError must read errno, which a failed start leaves behind.
 */
#include "utility/system/Utility.Windows.h"

#include "platform/Exceptions.h"
#include "utility/charset/MECSUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using Utility::Windows::TAppInfo;
using Utility::Windows::TCreateProcess;
using Utility::Windows::TStringUtils;
using Utility::Windows::TSystemError;

namespace {

// Equals -1 converted to std::uint32_t; ExecAndWait answers it when the program cannot be started,
// as for a missing path or an empty line.
constexpr std::uint32_t StartFailed = 4294967295u;

QByteArray Bytes(const char *hex)
{
    return QByteArray::fromHex(hex);
}

TEST(ExecAndWait, AnswersTheExitCodeOrMinusOneWhenItCannotStart)
{
    struct Case
    {
        const char *commandLine;
        std::uint32_t result;
    };
    // A shell that kills itself with signal 9 is expected to answer 128 + 9 = 137, the status a
    // shell reports for such a death, rather than an ordinary exit code.
    const Case cases[] = {
        {R"(/bin/sh -c "exit 3")", 3},
        {R"("/bin/sh" -c "exit 0")", 0},
        {R"(sh -c "kill -9 $$")", 128 + 9},
        {"/no/such/program --flag", StartFailed},
        {"", StartFailed},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TCreateProcess::ExecAndWait(QString::fromUtf8(c.commandLine), 1), c.result) << c.commandLine;

    // Cleared first so that the message compared below can only come from the failed start, which
    // must leave ENOENT for GetLastErrorMessage to read.
    errno = 0;
    ASSERT_EQ(TCreateProcess::ExecAndWait(QStringLiteral("/no/such/program"), 1), StartFailed);
    EXPECT_EQ(TSystemError::GetLastErrorMessage(), TSystemError::GetErrorMessage(ENOENT));
}

TEST(ExecAndWait, ArgumentsReachTheProgramAsTheyAreWithoutAShell)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("args.txt"));
    const QString pwned = dir.filePath(QStringLiteral("pwned"));
    // The script writes its arguments one per line; none of them is ever
    // evaluated by a shell on the way.
    const QString commandLine = QStringLiteral(R"(/bin/sh -c "printf '%s\n' \"$@\" > \"$0\"" )") + out +
                                QStringLiteral(R"x( "a b" "$(touch )x") + pwned +
                                QStringLiteral(R"x()" ";x" 'q' back\slash)x");

    ASSERT_EQ(TCreateProcess::ExecAndWait(commandLine, 1), 0u);

    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The single quotes survive and the backslash in back\slash stays, because the Windows rules
    // only treat double quotes, and backslashes right before them, as special.
    EXPECT_EQ(QString::fromLocal8Bit(file.readAll()),
              QStringLiteral("a b\n$(touch ") + pwned + QStringLiteral(")\n;x\n'q'\nback\\slash\n"));
    // If any shell had evaluated the $(touch ...) argument, this file would now exist.
    EXPECT_FALSE(QFile::exists(pwned));
}

TEST(ExecAndWait, KeepsProcessingEventsWhileWaiting)
{
    bool served = false;
    // A zero-delay timer only fires from a running event loop, so served turning true shows that
    // ExecAndWait processes Qt events during the sleep.
    QTimer::singleShot(0, [&] { served = true; });
    EXPECT_EQ(TCreateProcess::ExecAndWait(QStringLiteral(R"(/bin/sh -c "sleep 0.3")"), 1), 0u);
    EXPECT_TRUE(served);
}

TEST(ParseCommandLine, SplitsByTheWindowsRules)
{
    struct Case
    {
        const char16_t *line;
        QStringList args;
    };
    // Runs of blanks and tabs, trailing ones included, add no arguments. An even run of
    // backslashes before a quote is halved and the quote starts or ends a group; an odd run also
    // escapes the quote, so a\\\"b gives a\"b. An empty quoted pair yields a null QString, and an
    // unclosed quote runs to the end.
    const Case cases[] = {
        {u"", {}},
        {u"prog", {u"prog"_qs}},
        {u"prog a  b\tc  ", {u"prog"_qs, u"a"_qs, u"b"_qs, u"c"_qs}},
        {uR"("C:\Program Files\x.exe" "a b" c)", {uR"(C:\Program Files\x.exe)"_qs, u"a b"_qs, u"c"_qs}},
        {uR"(C:\dir\p.exe a\b a\\b)", {uR"(C:\dir\p.exe)"_qs, uR"(a\b)"_qs, uR"(a\\b)"_qs}},
        {uR"(p a\"b)", {u"p"_qs, uR"(a"b)"_qs}},
        {uR"(p a\\\"b)", {u"p"_qs, uR"(a\"b)"_qs}},
        {uR"(p a\\"b c" d)", {u"p"_qs, uR"(a\b c)"_qs, u"d"_qs}},
        {uR"(p "" x)", {u"p"_qs, QString(), u"x"_qs}},
        // A doubled quote inside quotes gives one quote and closes the group.
        {uR"(p "a""b" c)", {u"p"_qs, uR"(a"b c)"_qs}},
        {uR"(p "日本 語")", {u"p"_qs, u"日本 語"_qs}},
        {uR"(p "open)", {u"p"_qs, u"open"_qs}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TCreateProcess::ParseCommandLine(QString::fromUtf16(c.line)), c.args)
            << QString::fromUtf16(c.line).toStdString();
}

TEST(WindowsStringUtils, ConvertMapsOrLeavesTheTextAlone)
{
    struct Case
    {
        const char16_t *text;
        std::uint32_t flags;
        const char16_t *expected;
    };
    const Case cases[] = {
        {u"ｱｲｳABC", LCMAP_FULLWIDTH, u"アイウＡＢＣ"},
        {u"アイウ", LCMAP_HIRAGANA, u"あいう"},
        {u"abc", LCMAP_UPPERCASE, u"ABC"},
        {u"abc", 0, u"abc"},
        {u"", LCMAP_FULLWIDTH, u""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TStringUtils::Convert(QString::fromUtf16(c.text), c.flags), QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.text).toStdString();
}

TEST(WindowsStringUtils, ToIEConvConvertsBetweenCodePages)
{
    struct Case
    {
        const char *name;
        QByteArray input;
        std::uint16_t from;
        std::uint16_t to;
        QByteArray expected;
    };
    // RawByteString carries the source code page as its second argument. The UTF-8 mark is dropped
    // when converting away from 65001 but kept when source and target are equal, and 20932 input
    // is read as 51932, so its bytes pass through unchanged.
    const Case cases[] = {
        {"Shift_JIS to UTF-8", Bytes("93fa967b"), 932, 65001, Bytes("e697a5e69cac")},
        {"UTF-8 byte-order mark dropped", Bytes("efbbbfe697a5e69cac"), 65001, 932, Bytes("93fa967b")},
        {"20932 read as 51932", Bytes("c6fccbdc"), 20932, 51932, Bytes("c6fccbdc")},
        {"same code page untouched", Bytes("efbbbf41"), 65001, 65001, Bytes("efbbbf41")},
        {"same code page, empty", QByteArray(), 932, 932, QByteArray()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TStringUtils::ToIEConv(RawByteString(c.input, c.from), c.from, c.to).bytes, c.expected);
    }
}

TEST(WindowsStringUtils, ToIEConvRaisesItsOwnMessages)
{
    struct Case
    {
        QByteArray input;
        std::uint16_t from;
        std::uint16_t to;
        const char16_t *message;
    };
    // An empty input, and a lone UTF-8 mark that is empty once dropped, get the first message; an
    // unknown code page on either side gets the second one, with (2) appended.
    const Case cases[] = {
        {QByteArray(), 932, 65001, u"IEコンポーネントによる変換に失敗しました。"},
        {Bytes("efbbbf"), 65001, 932, u"IEコンポーネントによる変換に失敗しました。"},
        {Bytes("41"), 12345, 932, u"IEコンポーネントの初期化に失敗しました。(2)"},
        {Bytes("41"), 932, 12345, u"IEコンポーネントの初期化に失敗しました。(2)"},
    };
    for (const Case &c : cases) {
        try {
            TStringUtils::ToIEConv(RawByteString(c.input), c.from, c.to);
            ADD_FAILURE() << "no error for " << c.from << " -> " << c.to;
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf16(c.message));
        }
    }
}

TEST(AppInfo, VersionTextsOfTheProgram)
{
#ifndef VELLIQUA_VERSION
    // The version can only be set here when the build defines none, so the file-version check runs
    // only in that case.
    QCoreApplication::setApplicationVersion(QStringLiteral("9.8.7"));
    EXPECT_EQ(TAppInfo::GetVersionInfo(TAppInfo::vrFileVersion), QStringLiteral("9.8.7"));
#endif
    EXPECT_FALSE(TAppInfo::GetVersionInfo(TAppInfo::vrProductVersion).isEmpty());
    EXPECT_EQ(TAppInfo::GetVersionInfo(TAppInfo::vrProductVersion), TAppInfo::GetVersionInfo(TAppInfo::vrFileVersion));
    EXPECT_EQ(TAppInfo::GetVersionInfo(TAppInfo::vrOriginalFilename),
              QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    EXPECT_EQ(TAppInfo::GetVersionInfo(TAppInfo::vrProductName), QCoreApplication::applicationName());
    // These keys have no Qt counterpart and answer a null QString; KeyWordStr names the key in a
    // failure message.
    for (const auto key : {TAppInfo::vrComments, TAppInfo::vrCompanyName, TAppInfo::vrLegalTrademarks,
                           TAppInfo::vrPrivateBuild, TAppInfo::vrSpecialBuild})
        EXPECT_EQ(TAppInfo::GetVersionInfo(key), QString()) << TAppInfo::KeyWordStr[key];
}

TEST(SystemError, MessagesOfErrorNumbers)
{
    // GetErrorMessage returns strerror's text trimmed of surrounding whitespace, but a number the
    // library does not know, the uint32 maximum included, gives a null QString instead of a
    // generic text.
    EXPECT_EQ(TSystemError::GetErrorMessage(ENOENT), QString::fromLocal8Bit(std::strerror(ENOENT)).trimmed());
    EXPECT_FALSE(TSystemError::GetErrorMessage(EACCES).isEmpty());
    EXPECT_EQ(TSystemError::GetErrorMessage(99999), QString());
    EXPECT_EQ(TSystemError::GetErrorMessage(4294967295u), QString());

    errno = EACCES;
    EXPECT_EQ(TSystemError::GetLastErrorMessage(), TSystemError::GetErrorMessage(EACCES));
}

} // namespace
