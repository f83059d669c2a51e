/*
 * Collects command-line arguments into a map and answers questions about them, and writes a shell
 * script that reruns the program unattended. Parse is called once for each argument. A word
 * without a leading dash becomes the project file name. A word with a dash is offered to each
 * option prefix in turn, and ParseOption stores whatever follows the first prefix it matches. The
 * Has and Get accessors only look up that map, so they reflect whatever Parse stored before they
 * are called. MakeBatchText assembles the quoted command, and MakeBatchFile writes it to disk.
 */
#include "engine/TAutoFile.h"

#include "platform/FileWriting.h"
#include "platform/TIniFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

namespace {

// The key starts with no dash, so it can never collide with an option prefix.
const QString ProjectFileNameKey = QStringLiteral("ProjectFileName");

// In the order they are tried; no prefix begins with another one.
const char *const OptionPrefixes[] = {"-a",
                                      "-f",
                                      "-c=",
                                      "-h=",
                                      "-u=",
                                      "-t=",
                                      "-s=",
                                      "--ftp-host=",
                                      "--ftp-username=",
                                      "--ftp-password=",
                                      "--ftp-htmldir=",
                                      "--ftp-pasv=",
                                      "--ftp-port=",
                                      "--ftp-overwrite=",
                                      "--log="};

QString AbsolutePath(const QString &path)
{
    // An empty path passes through unchanged, so an unset file name stays empty in the script.
    return path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
}

} // namespace

void TAutoFile::Parse(const QString &arg)
{
    if (arg.isEmpty())
        return;
    // emplace leaves an existing key alone, so only the first bare word is kept.
    if (arg.at(0) != u'-') {
        Options.emplace(ProjectFileNameKey, arg); // the first one wins
        return;
    }
    // A lone "-" matches no prefix and is dropped.
    if (arg.size() < 2)
        return;
    // The search stops at the first prefix that takes the argument. An argument that matches
    // nothing, or whose prefix is already stored, is ignored.
    for (const char *prefix : OptionPrefixes)
        if (ParseOption(arg, QLatin1String(prefix)))
            return;
}

bool TAutoFile::ParseOption(const QString &arg, const QString &prefix)
{
    // The stored check comes first, so a repeated option is declined even when it matches.
    if (Options.count(prefix) != 0)
        return false;
    // Only the argument is lowered, and the prefixes are already lower case. The value is cut from
    // the original text, so "-C=Out.csv" is stored under "-c=" as "Out.csv".
    if (!arg.toLower().startsWith(prefix))
        return false;
    Options.emplace(prefix, arg.mid(prefix.size()));
    return true;
}

bool TAutoFile::Has(const QString &key) const
{
    return Options.count(key) != 0;
}

QString TAutoFile::Get(const QString &key) const
{
    const auto found = Options.find(key);
    // An absent key gives an empty text, the same as an option given with nothing after it.
    return found == Options.end() ? QString() : found->second;
}

QString TAutoFile::GetProjectFileName() const
{
    return Get(ProjectFileNameKey);
}
bool TAutoFile::IsAutoRun() const
{
    return Has(QStringLiteral("-a"));
}
bool TAutoFile::IsFtpUpload() const
{
    return Has(QStringLiteral("-f"));
}
bool TAutoFile::HasCsvFileName() const
{
    return Has(QStringLiteral("-c="));
}
QString TAutoFile::GetCsvFileName() const
{
    return Get(QStringLiteral("-c="));
}
bool TAutoFile::HasHtmlDir() const
{
    return Has(QStringLiteral("-h="));
}
QString TAutoFile::GetHtmlDir() const
{
    return Get(QStringLiteral("-h="));
}
bool TAutoFile::HasReviewUrls() const
{
    return Has(QStringLiteral("-u="));
}
QString TAutoFile::GetReviewUrls() const
{
    return Get(QStringLiteral("-u="));
}
bool TAutoFile::HasReviewType() const
{
    return Has(QStringLiteral("-t="));
}
bool TAutoFile::GetReviewType() const
{
    // Only the exact text "1" gives true. An absent option or any other value gives false.
    return Get(QStringLiteral("-t=")) == u"1";
}
bool TAutoFile::HasReviewSource() const
{
    return Has(QStringLiteral("-s="));
}
bool TAutoFile::GetReviewSource() const
{
    return Get(QStringLiteral("-s=")) == u"1";
}
bool TAutoFile::HasFtpHost() const
{
    return Has(QStringLiteral("--ftp-host="));
}
QString TAutoFile::GetFtpHost() const
{
    return Get(QStringLiteral("--ftp-host="));
}
bool TAutoFile::HasFtpUserName() const
{
    return Has(QStringLiteral("--ftp-username="));
}
QString TAutoFile::GetFtpUserName() const
{
    return Get(QStringLiteral("--ftp-username="));
}
bool TAutoFile::HasFtpPassword() const
{
    return Has(QStringLiteral("--ftp-password="));
}
QString TAutoFile::GetFtpPassword() const
{
    return Get(QStringLiteral("--ftp-password="));
}
bool TAutoFile::HasFtpHtmlDir() const
{
    return Has(QStringLiteral("--ftp-htmldir="));
}
QString TAutoFile::GetFtpHtmlDir() const
{
    return Get(QStringLiteral("--ftp-htmldir="));
}
bool TAutoFile::HasFtpPasv() const
{
    return Has(QStringLiteral("--ftp-pasv="));
}
bool TAutoFile::GetFtpPasv() const
{
    return Get(QStringLiteral("--ftp-pasv=")) == u"1";
}
bool TAutoFile::HasFtpPort() const
{
    return Has(QStringLiteral("--ftp-port="));
}
int TAutoFile::GetFtpPort() const
{
    // ParseInteger falls back to 21 for an absent or unreadable value.
    return TIniFile::ParseInteger(Get(QStringLiteral("--ftp-port=")), 21);
}
bool TAutoFile::HasFtpOverwrite() const
{
    return Has(QStringLiteral("--ftp-overwrite="));
}
bool TAutoFile::GetFtpOverwrite() const
{
    // The comparison is reversed compared with the other flags, so an absent or any non-"0" value
    // means ask before overwriting.
    return Get(QStringLiteral("--ftp-overwrite=")) != u"0";
}
bool TAutoFile::HasLogFileName() const
{
    return Has(QStringLiteral("--log="));
}
QString TAutoFile::GetLogFileName() const
{
    return Get(QStringLiteral("--log="));
}

QString TAutoFile::ShellQuote(const QString &text)
{
    QString quoted = text;
    // Each quote closes the quoted run, adds an escaped quote and reopens it. For example, it's
    // becomes 'it'\''s'.
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

QString TAutoFile::MakeBatchText(const QString &programPath, const QString &projectFileName, bool csv,
                                 const QString &csvFileName, bool html, const QString &htmlDir, bool ftp)
{
    // Every word is quoted, including plain ones like -a, so paths with spaces or shell characters
    // reach the program intact.
    QStringList words{ShellQuote(AbsolutePath(programPath)), ShellQuote(AbsolutePath(projectFileName)),
                      ShellQuote(QStringLiteral("-a"))};
    // The option and its path are quoted as one word, so "-c=" and the path cannot split apart.
    if (csv)
        words.append(ShellQuote(QStringLiteral("-c=") + AbsolutePath(csvFileName)));
    if (html)
        words.append(ShellQuote(QStringLiteral("-h=") + AbsolutePath(htmlDir)));
    // A scheduled upload replaces the pages of the run before, and nobody is
    // there to answer the overwrite question.
    if (ftp) {
        words.append(ShellQuote(QStringLiteral("-f")));
        words.append(ShellQuote(QStringLiteral("--ftp-overwrite=0")));
    }
    // One command line and no line break after it.
    return QStringLiteral("#!/bin/sh\nexec ") + words.join(u' ');
}

void TAutoFile::MakeBatchFile(const QString &batchFileName, const QString &projectFileName, bool csv,
                              const QString &csvFileName, bool html, const QString &htmlDir, bool ftp,
                              const QString &programPath)
{
    // An empty programPath selects the running executable.
    const QString program = programPath.isEmpty() ? QCoreApplication::applicationFilePath() : programPath;
    const QByteArray bytes = MakeBatchText(program, projectFileName, csv, csvFileName, html, htmlDir, ftp).toUtf8();
    auto options = TFileWriteOptions::Raising(TFileWriteOptions::CreateError);
    // These permissions give mode 0755: the owner may write, and everyone may read and execute.
    options.permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                          QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                          QFileDevice::ExeOther;
    WriteWholeFile(batchFileName, bytes, options);
}
