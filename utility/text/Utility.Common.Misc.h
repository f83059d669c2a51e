#pragma once

// Part of unit Utility.Common; include "utility/Utility.Common.h".
// Date helpers, a command-line switch parser and self-deleting temporary files.

#include "platform/TDateTime.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace Utility::Common {

class TDateUtility final
{
public:
    TDateUtility() = delete;

    // An Internet date (mail and HTTP headers, with its zone) in local time,
    // else a date, a time or both as the user writes them ("2015/03/01 18:00",
    // "2015-03-01", "18:00:05", or the locale's short form). Anything else
    // raises EConvertError: "\"S\"は日付または時刻ではありません。".
    static TDateTime ConvertDateTime(const QString &S);
    // The Internet date alone: GMT, UT, UTC, the US zone names and numeric
    // zones are read, two-digit years 00-49 are 2000-2049 and 50-99 are
    // 1950-1999. Nothing for any other text or a date before 1900.
    static std::optional<TDateTime> ConvertInternetDate(const QString &S);

    // The day of Date with the time of day of Time.
    static TDateTime GetFromDateAndTime(TDateTime Date, TDateTime Time);

    // The latest / earliest element; values less than a millisecond apart
    // count as equal and the earlier element wins. An empty list raises
    // EArgumentException.
    static TDateTime Max(const std::vector<TDateTime> &Days);
    static TDateTime Min(const std::vector<TDateTime> &Days);
};

// Command-line switches such as "-o:name" or "-oname", matched by prefix and
// without regard to ASCII case. Only "-" introduces a switch: "/" begins
// every absolute path here.
class TArgsParser final
{
public:
    TArgsParser() = default;

    void Add(const QString &Arg);
    bool Has(const QString &Switch) const;
    // The rest of the first matching argument, without one leading ":".
    QString Get(const QString &Switch) const;

private:
    const QString *Find(const QString &Switch) const;

    QStringList FArgs;
};

// A temporary file that lives as long as a reference to it is held.
class ITempFile
{
public:
    virtual ~ITempFile() = default;
    virtual QString GetFileName() const = 0;
};

using ITempFilePtr = std::shared_ptr<ITempFile>;

// Deletes its file when destroyed; a file that is already gone or cannot be
// deleted is left alone. The name is held as a full path, so that a change of
// the working folder never makes it delete another file of the same name.
class TTempFileImpl final : public ITempFile
{
public:
    explicit TTempFileImpl(const QString &FileName);
    ~TTempFileImpl() override;
    TTempFileImpl(const TTempFileImpl &) = delete;
    TTempFileImpl &operator=(const TTempFileImpl &) = delete;

    QString GetFileName() const override { return FFileName; }

private:
    QString FFileName;
};

// A new empty file "tmp…" in the temporary folder, created atomically with a
// unique name ending in Extension (with or without its dot) when one is given;
// an extension that cannot be part of a file name is left off. Raises
// EInOutError with the system's message when no file can be created.
ITempFilePtr CreateTempFile(const QString &Extension);

// Copies SourceFileName over FileName and hands out FileName (as a full path),
// which is deleted with the last reference. A failed copy raises EInOutError.
ITempFilePtr CreateTempFile(const QString &SourceFileName, const QString &FileName);

} // namespace Utility::Common
