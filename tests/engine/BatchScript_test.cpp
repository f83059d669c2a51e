/*
 * Checks the shell script TAutoFile writes for a later unattended run: its file mode and exact
 * text. Running it under /bin/sh with a program that records its arguments shows that every path
 * reaches the program unchanged and that no shell syntax inside a path is executed. MakeBatchText
 * builds the text, MakeBatchFile writes it, and ShellQuote quotes each word.
 */
#include "engine/TAutoFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// A stand-in for the program: writes each argument it receives, followed by
// a NUL, to the file named by REC_OUT.
void WriteRecorder(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // printf ends each argument with a NUL, so arguments holding spaces, quotes or newlines can be
    // split apart again.
    file.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$REC_OUT\"\n");
    file.close();
    ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}

QStringList RunScript(const QString &script, const QString &workDir, const QString &outFile)
{
    QProcess sh;
    // The script runs in a separate folder, so a command substitution that did run would leave its
    // file there.
    sh.setWorkingDirectory(workDir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The recorder learns its output path from REC_OUT, which reaches it through the environment
    // of the script.
    env.insert(QStringLiteral("REC_OUT"), outFile);
    sh.setProcessEnvironment(env);
    sh.start(QStringLiteral("/bin/sh"), {script});
    EXPECT_TRUE(sh.waitForFinished(10000));
    EXPECT_EQ(sh.exitCode(), 0) << sh.readAllStandardError().toStdString();
    QStringList args = QString::fromUtf8(TestSupport::ReadFileBytes(outFile)).split(QChar(0));
    // The NUL after the last argument leaves an empty last piece, removed here.
    if (!args.isEmpty() && args.last().isEmpty())
        args.removeLast();
    return args;
}

TEST(BatchScript, ArgumentsArriveUnchangedAndNothingElseRuns)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString base = dir.path();
    // The name holds a space, both quotes, $( ), backticks, a backslash and non-ASCII text; the
    // touch commands would create x or y if the shell evaluated any of it.
    const QString odd = QStringLiteral(u"a b'c\"d$(touch x)`touch y`\\e 日本語");
    ASSERT_TRUE(QDir(base).mkpath(odd));
    const QString folder = base + u'/' + odd;
    // The program's own path needs quoting too.
    const QString program = folder + QStringLiteral("/prog 'rec'");
    WriteRecorder(program);
    const QString work = base + QStringLiteral("/work");
    ASSERT_TRUE(QDir().mkpath(work));

    const QString script = folder + QStringLiteral("/run.sh");
    // Per the expected list, each path is written only when the flag before it is true, and the
    // last flag adds "-f" and "--ftp-overwrite=0".
    TAutoFile::MakeBatchFile(script, folder + QStringLiteral("/p'1.ini"), true,
                             folder + QStringLiteral("/out;$HOME.csv"), true, folder + QStringLiteral("/html"), true,
                             program);

    // Runnable by everyone, writable by its owner only, whatever the umask.
    struct stat info = {};
    ASSERT_EQ(stat(QFile::encodeName(script).constData(), &info), 0);
    // Exactly rwxr-xr-x, so the mode does not depend on the umask of the test run.
    EXPECT_EQ(info.st_mode & 07777, 0755u);
    const QByteArray bytes = TestSupport::ReadFileBytes(script);
    EXPECT_TRUE(bytes.startsWith("#!/bin/sh\nexec "));
    // The text ends right after the last argument, with no newline and no byte-order mark.
    EXPECT_FALSE(bytes.endsWith('\n'));
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));

    const QStringList args = RunScript(script, work, base + QStringLiteral("/args"));
    const QStringList expected{folder + QStringLiteral("/p'1.ini"),
                               QStringLiteral("-a"),
                               QStringLiteral("-c=") + folder + QStringLiteral("/out;$HOME.csv"),
                               QStringLiteral("-h=") + folder + QStringLiteral("/html"),
                               QStringLiteral("-f"),
                               QStringLiteral("--ftp-overwrite=0")};
    EXPECT_EQ(args, expected);
    // The program reads them as an upload that overwrites without asking.
    TAutoFile parsed;
    for (const QString &arg : args)
        parsed.Parse(arg);
    EXPECT_TRUE(parsed.IsFtpUpload());
    EXPECT_TRUE(parsed.HasFtpOverwrite());
    EXPECT_FALSE(parsed.GetFtpOverwrite());
    for (const char *stray : {"x", "y"}) {
        EXPECT_FALSE(QFile::exists(work + u'/' + QLatin1String(stray))) << stray;
        EXPECT_FALSE(QFile::exists(folder + u'/' + QLatin1String(stray))) << stray;
    }
}

TEST(BatchScript, OnlyTheChosenTasksAndAbsolutePaths)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString text =
        TAutoFile::MakeBatchText(QStringLiteral("/opt/v/velliqua"), QStringLiteral("/p/my project.ini"), true,
                                 QStringLiteral("/p/out.csv"), false, QStringLiteral("/ignored"), false);
    // Every word is single-quoted, the fixed options included; "-a" appears here and in the next
    // case, while the path after a false flag is left out.
    EXPECT_EQ(text, QStringLiteral("#!/bin/sh\nexec '/opt/v/velliqua' '/p/my project.ini' '-a' '-c=/p/out.csv'"));

    const QString relative = TAutoFile::MakeBatchText(QStringLiteral("/v"), QStringLiteral("rel.ini"), false, {}, true,
                                                      QStringLiteral("out"), true);
    const QString cwd = QDir::currentPath();
    // Relative names are made absolute against the current folder at the time of the call.
    EXPECT_EQ(relative,
              QStringLiteral("#!/bin/sh\nexec '/v' '%1/rel.ini' '-a' '-h=%1/out' '-f' '--ftp-overwrite=0'").arg(cwd));
}

TEST(BatchScript, UnwritableFileThrows)
{
    // The folder does not exist, so the file cannot be created.
    EXPECT_ANY_THROW(TAutoFile::MakeBatchFile(QStringLiteral("/nonexistent-dir/run.sh"), QStringLiteral("/p.ini"),
                                              false, {}, false, {}, false, QStringLiteral("/v")));
}

TEST(BatchScript, ShellQuote)
{
    // A single quote closes the quoting, adds an escaped quote and opens it again; an empty string
    // becomes '' so it still counts as an argument.
    EXPECT_EQ(TAutoFile::ShellQuote(QStringLiteral("it's")), QStringLiteral("'it'\\''s'"));
    EXPECT_EQ(TAutoFile::ShellQuote(QString()), QStringLiteral("''"));
}

} // namespace
