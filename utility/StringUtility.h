#pragma once

// Unit StringUtility: the utility library's facade (TUtility) with its file and
// byte-string operations, the buffered big-file reader, the shell-style file
// operations (TFileUtils) and the scoped temporary folder.

#include "platform/RawByteString.h"
#include "utility/Utility.VclUtils.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class QIODevice;

using TRawByteStringDynArray = std::vector<RawByteString>;

// The answer of the code-page checks when no code page was found.
inline constexpr int CodePageNone = 65535;

// Hands out the items of a byte-string sequence one by one.
class IRawByteStringsEnumerator
{
public:
    virtual ~IRawByteStringsEnumerator() = default;
    virtual RawByteString GetCurrent() const = 0;
    virtual bool MoveNext() = 0;
};

class TRawByteStringsEnumerator final : public IRawByteStringsEnumerator
{
public:
    explicit TRawByteStringsEnumerator(TRawByteStringDynArray AStrings) : FStrings(std::move(AStrings)) {}

    RawByteString GetCurrent() const override { return FStrings.at(static_cast<std::size_t>(FIndex)); }
    bool MoveNext() override;

private:
    int FIndex = -1;
    TRawByteStringDynArray FStrings;
};

// Walks the lines of a string list: MoveNext first, then GetCurrent.
class TStringsEnumerator final
{
public:
    explicit TStringsEnumerator(const QStringList &Strings) : FStrings(Strings) {}
    // The list must outlive the enumerator.
    explicit TStringsEnumerator(QStringList &&) = delete;

    const QString &GetCurrent() const { return FStrings.at(FIndex); }
    bool MoveNext();

private:
    const QStringList &FStrings;
    qsizetype FIndex = -1;
};

// Reads a file or device byte by byte through a buffer, for files too big to
// load whole. Owns the device it reads.
class TBigFileReader final
{
public:
    // BufSize is in KiB. Others may read and write the file meanwhile.
    TBigFileReader(const QString &FileName, int BufSize);
    TBigFileReader(std::unique_ptr<QIODevice> Stream, int BufSize);
    ~TBigFileReader();

    TBigFileReader(const TBigFileReader &) = delete;
    TBigFileReader &operator=(const TBigFileReader &) = delete;

    // The next byte; false at the end of the data.
    bool Read(char &C);
    // Exactly Count bytes from position Start; fewer available raises EReadError.
    // The buffered byte reading is not affected.
    void Read(std::int64_t Start, int Count, RawByteString &Buffer);

private:
    void Init(int BufSize);

    int FBufferSize = 0;
    std::unique_ptr<QIODevice> FStream;
    QByteArray FBuffer;
    int FReadSize = 0;
    int FPos = 0;
};

// A temporary folder that lives as long as a reference to it is held.
class ITempDirectory
{
public:
    virtual ~ITempDirectory() = default;
    // The folder's full path, ending with a path delimiter.
    virtual QString GetPath() const = 0;
};

using ITempDirectoryPtr = std::shared_ptr<ITempDirectory>;

class TTempDirectory final : public ITempDirectory
{
public:
    // A new folder in the system's temporary folder, or inside Directory.
    explicit TTempDirectory(bool GoTrashBox);
    TTempDirectory(const QString &Directory, bool GoTrashBox);
    // Removes the folder and all it holds (into the trash with GoTrashBox);
    // never raises, a failure leaves the folder.
    ~TTempDirectory() override;

    TTempDirectory(const TTempDirectory &) = delete;
    TTempDirectory &operator=(const TTempDirectory &) = delete;

    QString GetPath() const override { return FPath; }

private:
    QString FPath;
    bool FGoTrashBox = false;
};

// Temporary names and whole-tree file operations. The operations answer false
// on failure and never raise.
class TFileUtils final
{
public:
    TFileUtils() = delete;

    // Creates a new empty file with a unique name in DirName (the system's
    // temporary folder when empty) and returns its name.
    static QString CreateTempFileName(const QString &DirName, const QString &Prefix);
    // Creates a new empty folder with a unique name and returns it (no trailing delimiter).
    static QString CreateTempDirectory(const QString &DirName, const QString &Prefix);

    // Names that do not exist are skipped. A folder goes with all it holds;
    // symbolic links inside are removed, never followed.
    static bool RemoveFile(const QString &FileName, bool GoTrashBox);
    static bool RemoveFile(const QStringList &FileNames, bool GoTrashBox);

    // Copies files or whole folders into Dir (created when missing). With
    // Confirmation an existing target is never replaced: the call answers false.
    static bool Copy(const QString &FileName, const QString &Dir, bool Confirmation);
    static bool Copy(const QStringList &FileNames, const QString &Dir, bool Confirmation);
    // Moves files or whole folders into Dir; an existing target is never replaced.
    static bool Move(const QString &FileName, const QString &Dir);
    static bool Move(const QStringList &FileNames, const QString &Dir);

    // The names that exist (folders without a trailing delimiter), each followed
    // by U+0000 and one more U+0000 at the end; empty when none exists.
    static QString GetDoubleTerminatedPath(const QStringList &List);

    // The desktop trash: the user's own and those of mounted volumes.
    static void EmptyRecycleBin();
    static std::uint64_t GetRecycleBinItemsCount();

    static QString GetSpecialFolderLocation(int CSIDL);
};

// The facade of the utility library.
class TUtility final
{
public:
    TUtility() = delete;

    // ---- Text and byte files ----

    // Every CR and LF at the end of S removed.
    static QString DeleteLastReturn(const QString &S);

    // The lines with Sep between them; an empty list gives "".
    static QString Join(const QStringList &Strings, const QString &Sep);
    static RawByteString Join(const TRawByteStringDynArray &Strings, const RawByteString &Sep);
    static QString Join(TStringsEnumerator &Enumerator, const QString &Sep);
    static RawByteString Join(IRawByteStringsEnumerator &Enumerator, const RawByteString &Sep);

    // The file holds exactly the given bytes afterwards; it is replaced as a
    // whole, so a failed write leaves the old content. The folder must exist.
    static void SaveToFile(const QString &FileName, const RawByteString &Bytes);
    // The text encoded in CodePage, never with a byte-order mark.
    static void SaveToFile(const QString &FileName, const QString &Text, int CodePage);

    // The whole file as bytes. An empty name or one holding U+0000 raises
    // EArgumentException, a missing folder EDirectoryNotFoundException, a
    // missing file EFileNotFoundException; an unreadable one the stream's error.
    static RawByteString LoadFromFile(const QString &FileName);

    // The file's lines as bytes: LF ends a line, CR is dropped. BufferSize in KiB.
    static TRawByteStringDynArray LoadArrayFromFile(const QString &FileName, int BufferSize);

    // 65001, 1200 or 1201 by the byte-order mark at the start; 0 when none.
    static int CheckFileBom(const RawByteString &Text);
    // The likely code page of the first Size bytes; CodePageNone when unclear.
    static int CheckEncoding(const RawByteString &S, int Size);
    static int CheckEncoding(QIODevice *Stream, std::int64_t Size);

    // ---- Temporary folders and the busy cursor ----

    static ITempDirectoryPtr CreateTempDirectory(bool GoTrashBox);
    static ITempDirectoryPtr CreateTempDirectory(const QString &Directory, bool GoTrashBox);
    // Needs the GUI part of the library (velliqua_utility_gui).
    static Utility::VclUtils::ICursorHourGlassPtr CreateCursorHourGlass(Utility::VclUtils::TCursor Cursor);
};
