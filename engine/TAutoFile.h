#pragma once

#include <QString>

#include <map>

// The command-line arguments of one program start: the project file and the
// options that drive an unattended run or override project settings.
// Options match case-insensitively as prefixes; the first of each wins.
class TAutoFile
{
public:
    // "ProjectFileName", or an option prefix such as "-c=", to the value.
    std::map<QString, QString> Options;

    // Files one argument; what it does not recognise it ignores.
    void Parse(const QString &arg);
    // Takes the argument when it begins with the prefix and the prefix is
    // not stored yet.
    bool ParseOption(const QString &arg, const QString &prefix);

    bool Has(const QString &key) const;
    QString Get(const QString &key) const;

    QString GetProjectFileName() const;
    bool IsAutoRun() const;
    bool IsFtpUpload() const;
    bool HasCsvFileName() const;
    QString GetCsvFileName() const;
    bool HasHtmlDir() const;
    QString GetHtmlDir() const;
    bool HasReviewUrls() const;
    QString GetReviewUrls() const;
    bool HasReviewType() const;
    bool GetReviewType() const; // true: product reviews
    bool HasReviewSource() const;
    bool GetReviewSource() const; // true: from a shop number
    bool HasFtpHost() const;
    QString GetFtpHost() const;
    bool HasFtpUserName() const;
    QString GetFtpUserName() const;
    bool HasFtpPassword() const;
    QString GetFtpPassword() const;
    bool HasFtpHtmlDir() const;
    QString GetFtpHtmlDir() const;
    bool HasFtpPasv() const;
    bool GetFtpPasv() const;
    bool HasFtpPort() const;
    int GetFtpPort() const; // 21 when the value is no whole number
    bool HasFtpOverwrite() const;
    bool GetFtpOverwrite() const; // false only for "0": overwrite without asking
    bool HasLogFileName() const;
    QString GetLogFileName() const;

    // Writes the shell script that starts the program unattended with the
    // project and the chosen tasks. Every argument stands in single quotes and
    // every path is made absolute; no password or other option is written,
    // except that an upload overwrites the server's files without asking.
    // The program defaults to the running executable. Written atomically,
    // mode 0755; throws EFCreateError when it cannot be written.
    static void MakeBatchFile(const QString &batchFileName, const QString &projectFileName, bool csv,
                              const QString &csvFileName, bool html, const QString &htmlDir, bool ftp,
                              const QString &programPath = {});
    // The script's text, as MakeBatchFile writes it.
    static QString MakeBatchText(const QString &programPath, const QString &projectFileName, bool csv,
                                 const QString &csvFileName, bool html, const QString &htmlDir, bool ftp);
    // One shell word: the text in single quotes, each ' written as '\''.
    static QString ShellQuote(const QString &text);
};
