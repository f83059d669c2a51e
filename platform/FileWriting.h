#pragma once

#include <QFileDevice>
#include <QSaveFile>
#include <QString>

#include <memory>
#include <optional>

class QByteArray;
class QFile;
class QIODevice;

// How a whole-file write sets up the new file and what a failure raises.
struct TFileWriteOptions
{
    // The new file's mode; without one it keeps the mode of the file it
    // replaces (a new file gets the usual default).
    std::optional<QFileDevice::Permissions> permissions;
    // Where the folder takes no new file but the file itself is writable,
    // write it in place instead of failing (a failed write then leaves it
    // cut short).
    bool inPlaceWhenFolderIsLocked = false;
    // The exception classes raised, so that callers keep catching what they
    // did: one for a file that cannot be created, one for a failed write.
    enum TError
    {
        InOutError,  // EInOutError
        CreateError, // EFCreateError
    };
    TError createError = InOutError;
    TError writeError = InOutError;

    // Options that raise error at every failure.
    static TFileWriteOptions Raising(TError error) { return {{}, false, error, error}; }
};

// Writes a file whole: the bytes go to a temporary file in the same folder,
// which replaces the file only at Commit, so a reader never sees half a file
// and a failure leaves the old one as it was. Every failure raises one of the
// classes the options name, with one text that carries the system's reason.
class TWholeFileWriter
{
public:
    explicit TWholeFileWriter(const QString &fileName, const TFileWriteOptions &options = {});
    TWholeFileWriter(const TWholeFileWriter &) = delete;
    TWholeFileWriter &operator=(const TWholeFileWriter &) = delete;

    // Written and flushed at once: Qt reports some failed writes (a full
    // disk, a file-size limit) as "Unknown error", and by commit the reason
    // is lost.
    void Write(const QByteArray &bytes);
    // Synced to disk and renamed over the file.
    void Commit();

    // The text of every failure to write fileName.
    static QString ErrorText(const QString &fileName, const QString &reason);

private:
    [[noreturn]] void Fail(TFileWriteOptions::TError error, const QString &reason);
    QString OpenFailureReason() const;

    QString FFileName;
    TFileWriteOptions FOptions;
    QSaveFile FFile;
};

// Raises text as the class that error names.
[[noreturn]] void RaiseWriteError(TFileWriteOptions::TError error, const QString &text);

// True when fileName names an existing file that this user may not write.
// Replacing it would take the folder's write permission for the file's, so
// every writer refuses it, as Qt's save file does (by the same test).
bool IsReadOnlyFile(const QString &fileName);
// The reason given for such a file: Qt's own text for it (translated when
// Qt's translations are loaded), so that every writer refuses it alike.
QString ReadOnlyFileReason(const QString &fileName);

// Writes bytes as the whole of fileName; see TWholeFileWriter.
void WriteWholeFile(const QString &fileName, const QByteArray &bytes, const TFileWriteOptions &options = {});

// What a failed whole-file read raises, so that callers keep catching what
// they did.
enum class TFileReadError
{
    OpenError,  // EFOpenError
    InOutError, // EInOutError
};

// The whole of fileName. A file that cannot be opened or read (a folder, a
// missing file, a read error) raises the class asked for, with one text that
// names the file and carries the system's reason (SystemErrorText).
QByteArray ReadWholeFile(const QString &fileName, TFileReadError error = TFileReadError::OpenError);

// The text of every failure to read fileName.
QString ReadErrorText(const QString &fileName, const QString &reason);

// fileName opened for reading, without locking it, so that others may go on
// reading and writing it. A file that cannot be opened (a missing file, a
// folder) raises EFOpenError with ReadErrorText and the system's reason.
std::unique_ptr<QFile> OpenFileForReading(const QString &fileName);

// Why a read of device failed: the system's reason for the number errno holds
// right after the failed read of a file, the device's text where there is
// none (another kind of stream).
QString FailedReadReason(const QIODevice &device, int error);
