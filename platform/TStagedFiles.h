#pragma once

#include "platform/FileWriting.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <memory>
#include <vector>

// How TStagedFiles prepares one file.
struct TStagedFileOptions
{
    // Synced to disk before it is put in place. Pages that the next run
    // writes again are not: a series of thousands of pages would wait on
    // the disk for each.
    bool sync = false;
    // The classes raised, as for TWholeFileWriter.
    TFileWriteOptions::TError createError = TFileWriteOptions::CreateError;
    TFileWriteOptions::TError writeError = TFileWriteOptions::InOutError;
};

// Output files that are prepared together and put in place together. Each new
// file is written to a hidden temporary file beside the one it replaces; only
// Commit renames them over their targets, so until then every earlier file
// stays as it was, and an owner that goes without committing removes its
// temporaries. A failure while preparing (a file that cannot be created or
// written, an existing one this user may not write) thus replaces nothing.
// Commit itself is not one step: should a rename fail (the target's folder
// changed meanwhile), the files renamed before it are new, that one and those
// after it keep their old content.
//
// A temporary file names its target and carries the writer's process id
// (".review3.html.velliqua-1234.tmp"; a digest stands for a name too long to
// carry), so that a later writer can tell the leftover of a killed one from
// the file of one still writing; the first file prepared in a folder clears
// that folder's leftovers.
class TStagedFiles final
{
public:
    // One file in preparation; it belongs to the TStagedFiles that made it.
    class TFile final
    {
    public:
        TFile(const TFile &) = delete;
        TFile &operator=(const TFile &) = delete;
        ~TFile();

        // Raises with the file's name and the system's reason; the temporary
        // file is then removed.
        void Write(const QByteArray &bytes);
        // Ends the writing (a failed close raises as a failed write). Commit
        // closes what is still open; closing early keeps few files open.
        void Close();

    private:
        friend class TStagedFiles;
        TFile(const QString &fileName, const QByteArray &target, const QByteArray &temporary,
              const TStagedFileOptions &options);
        [[noreturn]] void Fail(TFileWriteOptions::TError error, int systemError);
        void Remove();

        QString FFileName;  // as the caller named it, for messages
        QByteArray FTarget; // the file replaced (symbolic links resolved)
        QByteArray FTemporary;
        TStagedFileOptions FOptions;
        int FFd = -1;
        bool FDropped = false; // replaced by a later file of the same name
    };

    TStagedFiles() = default;
    TStagedFiles(const TStagedFiles &) = delete;
    TStagedFiles &operator=(const TStagedFiles &) = delete;
    // Removes every temporary file not put in place.
    ~TStagedFiles();

    // Starts the new content of fileName. A file that cannot be created, a
    // folder in the place of fileName, or an existing file this user may not
    // write raises options.createError. Preparing a file twice keeps the
    // later content.
    TFile &Create(const QString &fileName, const TStagedFileOptions &options = {});
    // Prepares bytes as the whole new content of fileName.
    void Add(const QString &fileName, const QByteArray &bytes, const TStagedFileOptions &options = {});
    // Closes every file, then renames each over its target in the order they
    // were created. A failure before the first rename leaves every target as
    // it was, one after it leaves the targets renamed so far new (see the
    // class); the temporaries are removed in any case.
    void Commit();
    // Removes every temporary file not yet put in place.
    void Discard();

    // True for the name (without folder) of a temporary file.
    static bool IsTemporaryFile(const QString &fileName);

private:
    void ClearLeftovers(const QString &folder);

    std::vector<std::unique_ptr<TFile>> FFiles;
    QHash<QByteArray, TFile *> FByTemporary;
    QSet<QString> FFoldersCleared;
};
