#pragma once

// Unit StringUtility: the utility library's facade (TUtility) with its file and
// byte-string operations, line, string and file-name functions and the
// functions it passes on to the units behind it; the buffered big-file
// reader, the shell-style file operations and file information (TFileUtils),
// the scoped temporary folder and a second entry to the mail text functions.

#include "platform/RawByteString.h"
#include "platform/TDateTime.h"
#include "utility/display/Utility.VclUtils.h"
#include "utility/system/Utility.Windows.h"
#include "utility/text/Utility.Common.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class QIODevice;

namespace EMail {
struct TMailMessage;
}

using TRawByteStringDynArray = std::vector<RawByteString>;
using TStringDynArray = Utility::Common::TStringDynArray;
using TIntegerDynArray = std::vector<std::int32_t>;

// The program's version texts (unit StringUtility names the record too).
using TAppInfo = Utility::Windows::TAppInfo;

// The line-break convention of a text.
enum TReturnCode
{
    IS_RETURN_CRLF,
    IS_RETURN_CR,
    IS_RETURN_LF,
};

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
    // A new folder of this process named Name (see
    // TFileUtils::CreateProcessTempDirectory), inside Directory or, when that
    // is empty, in the system's temporary folder.
    TTempDirectory(const QString &Directory, const QString &Name, bool GoTrashBox);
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
    // Creates a new empty folder in DirName (the system's temporary folder
    // when empty) named Name, this process's id and a unique part
    // ("velliqua-upload-1234-Ab3dE9"), so that a later process can tell the
    // folder of one that has ended; returns it (no trailing delimiter).
    static QString CreateProcessTempDirectory(const QString &DirName, const QString &Name);
    // Removes the folders that CreateProcessTempDirectory made with Name in
    // DirName (the system's temporary folder when empty) for processes that
    // no longer run: a process killed outright cannot remove its own. Those
    // of running processes, this one included, and of other users stay.
    // Returns how many were removed; never raises.
    static int RemoveOrphanedTempDirectories(const QString &DirName, const QString &Name);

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

    // ---- File names and file information ----

    // FileName with each character a file name may not hold (controls, the
    // double quote, * / : < > ? | and the backslash) replaced one for one: controls by a
    // space, the others by full-width look-alikes. The length never changes.
    static QString GetUsingFileName(const QString &FileName);
    // %NAME% replaced by the variable's value; an unknown name or a lone "%"
    // stays as written.
    static QString ExpandEnv(const QString &Path);
    // This system has no short names: the path as given.
    static QString GetLongPathName(const QString &Path);
    // Size of the first entry (by name) that FileName matches; "*" and "?" in
    // the file part are wildcards. 0 when nothing matches and for folders.
    static std::uint64_t GetFileSize(const QString &FileName);
    // The creation time in local time, or the last write time where the file
    // system keeps no creation time. Path errors as LoadFromFile.
    static TDateTime GetFileTimeStamp(const QString &Path);
    // Sets the last access and last write times (a creation time cannot be
    // set here); false on any error, leaving what was already set.
    static bool SetFileTimeStamp(const QString &Path, TDateTime DateTime);
    // CheckFileBom of the first ten bytes (zeros when the file is shorter);
    // a file that cannot be opened raises EFOpenError.
    static int GetFileEncodingFromBom(const QString &FileName);
    // Creates the file, or empties an existing one. Path errors as SaveToFile;
    // a file that cannot be created raises EFCreateError.
    static void CreateDummyFile(const QString &FileName);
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
    // A folder of this process named for what it holds, in the system's
    // temporary folder (TTempDirectory(QString(), Name, GoTrashBox)); the
    // folders of that name that ended processes left there go first.
    static ITempDirectoryPtr CreateProcessTempDirectory(const QString &Name, bool GoTrashBox);
    // Needs the GUI part of the library (velliqua_utility_gui).
    static Utility::VclUtils::ICursorHourGlassPtr CreateCursorHourGlass(Utility::VclUtils::TCursor Cursor);

    // ---- Lines and lists ----
    // Positions are 1-based; 0 means "not found". Byte strings behave as
    // texts, byte for unit; their pieces keep the code page of the whole.

    // The pieces between the occurrences of Sep (with Ret, each piece keeps
    // its separator at the end). The rest after the last occurrence is always
    // a piece, even when empty; an empty Sep gives the whole text.
    static TStringDynArray Split(const QString &Text, const QString &Sep, bool Ret);
    static TRawByteStringDynArray Split(const RawByteString &Text, const RawByteString &Sep, bool Ret);
    // The same, cutting at the earliest of several separators; an empty rest
    // is dropped, so the empty text gives no pieces.
    static TStringDynArray Split(const QString &Text, const TStringDynArray &Sep, bool Ret);
    static TRawByteStringDynArray Split(const RawByteString &Text, const TRawByteStringDynArray &Sep, bool Ret);
    // The lines, CR LF, CR and LF each ending one; no empty line for a final break.
    static TStringDynArray SplitLine(const QString &Text);
    static TRawByteStringDynArray SplitLine(const RawByteString &Text);
    // The earliest position at or after Offset of any separator; on a tie the
    // earlier one in the array. Found is set only when one occurs.
    static int MultiStrPos(const QString &S, const TStringDynArray &Separators, int Offset, QString &Found);
    static int MultiStrPos(const RawByteString &S, const TRawByteStringDynArray &Separators, int Offset,
                           RawByteString &Found);
    // Non-overlapping occurrences from the left; 0 for an empty SubStr.
    static int CountString(const QString &Str, const QString &SubStr);
    static int CountString(const RawByteString &Str, const RawByteString &SubStr);
    // The convention most used; a text without breaks answers IS_RETURN_CRLF.
    static TReturnCode CheckReturn(const QString &S);
    static TReturnCode CheckReturn(const RawByteString &S);

    // Every CR and LF removed.
    static QString DeleteReturn(const QString &Text);
    // Each run of line breaks (CR LF or LF) cut to its first break.
    static QString DeleteBlankLine(const QString &S);
    // CR LF, CR and LF each become "<br />".
    static QString Crlf2Br(const QString &S);
    // Every line trimmed of spaces and ideographic spaces; the breaks stay.
    static QString TrimMultiLine(const QString &S);
    // LineFeed inserted before each character that would take its line past
    // LineLength half-width cells (a wide one counts two and never straddles
    // the limit); breaks in the text restart the count; a surrogate pair is
    // never cut in two. A LineLength of 0 leaves S as it is.
    static QString WordRapSingleLine(const QString &S, int LineLength, const QString &LineFeed);
    static QString WordRap(const QString &S, int LineLength, const QString &LineFeed);

    // ---- String functions ----

    // ASCII letters lowered, then the first one raised.
    static QString Capitalize(const QString &AStr);
    // Every AQuote at the start and at the end removed.
    static QString DequotedStr(const QString &S, QChar AQuote);
    // The quoted text at the start of Src, doubled quotes undone; "" when Src
    // does not begin with Quote; to the end when the closing one is missing.
    static QString ExtractQuoted(const QString &Src, QChar Quote);
    // The text between the first FromStr and the next ToStr; from the start or
    // to the end when either is empty or absent.
    static QString GetRangeText(const QString &S, const QString &FromStr, const QString &ToStr);
    static bool Has(const TIntegerDynArray &Ids, int Id);
    // Bytes up to the first 00: "-", ".", "_", digits and ASCII letters kept,
    // every other byte as "%XX" (a blank too).
    static RawByteString HTTPEncode(const RawByteString &AStr);
    // AStr in CodePage (0: the system ANSI code page), HTTPEncode'd.
    static QString UrlEncode(const QString &AStr, std::uint32_t CodePage);
    static bool IsAsciiOnly(const RawByteString &Text);
    static bool IsAsciiOnly(const QString &Text);
    // Only the digits 0 to 9, at least one.
    static bool IsInt(const QString &Text);
    // Regex matches a non-empty part of S; an invalid Regex raises
    // ERegularExpressionError.
    static bool IsMatchRegex(const QString &S, const QString &Regex);
    // An http or https address of URL characters only, nothing after it.
    static bool IsUrl(const QString &S);
    // Whether Regex compiles; never raises.
    static bool ValidateRegexp(const QString &Regex);
    // One cell wide in East Asian typesetting (ambiguous counts as one).
    static bool IsSingleLengthChar(QChar C);
    // The longest beginning of S at most Count cells wide, a full-width
    // character counting two.
    static QString SetByteLength(const QString &S, int Count);
    // Every "<" up to the next ">" removed; a "<" without one ends the text.
    static QString RemoveHtmlTag(const QString &Text);
    // Runs of digits grouped by three with commas, counted from the right.
    static QString ToCommaText(const QString &S);
    // Half-width katakana and marks in their full-width forms; a kana with its
    // voiced or semi-voiced mark becomes one character.
    static QString ToZenkaku(const QString &AStr);

    // ---- File names ----

    // Characters a file name may not hold as full-width look-alikes; TAB, CR
    // and LF dropped.
    static QString ConvertFileSystemName(const QString &Path);
    // The name without folder and extension; folders end at "/", "\" or a
    // drive colon, as in TFtp::FullPathToFileName.
    static QString ExtractFileBaseName(const QString &FileName);

    // ---- Passed on to the units behind the facade ----

    static QString ToUnicode(const RawByteString &S, unsigned short CodePage);
    static QString ToUnicode(const RawByteString &S, Utility::Common::TCodePage::Code CodePage);
    static RawByteString UnicodeToAnsi(const QString &S, unsigned short CodePage);
    static QString MappingFixIn(const QString &S, unsigned short CodePage);
    static QString MappingFixOut(const QString &S, unsigned short CodePage);
    static RawByteString UnicodeToUTF16LE(const QString &Src);
    static RawByteString UnicodeToUTF16BE(const QString &Src);
    static bool HasUtf8Bom(const RawByteString &Text);
    static bool HasUtf8Bom(const TBytes &Bytes);
    static bool HasUtf16LEBom(const RawByteString &Text);
    static bool HasUtf16LEBom(const TBytes &Bytes);
    static bool HasUtf16BEBom(const RawByteString &Text);
    static bool HasUtf16BEBom(const TBytes &Bytes);
    static RawByteString StreamToRawByteString(QIODevice *Stream);
    static RawByteString BytesToRawByteString(const TBytes &Bytes);
    static TBytes RawByteStringToBytes(const RawByteString &S, int Size);

    static QString GetRegexText(const QString &S, const QString &Regex, Utility::Common::TRegExOptions Options = {});
    static TStringDynArray GetRegexTextList(const QString &S, const QString &Regex);

    static QString LoadFromFile(const QString &FileName, unsigned short CodePage);
    static RawByteString ReadByteFromStream(QIODevice *Stream);
    static QString ToUnicode(const RawByteString &S);
    static QString ToUnicode(QIODevice *Stream);
    static unsigned short CheckCharset(const RawByteString &S, int BufferSize);
    static unsigned short CheckCharset(QIODevice *Stream, int BufferSize);
    static unsigned short EncodingToCodePage(int EncodeDetectIndex);
    static RawByteString GetPreamble(unsigned short CodePage);
    static RawByteString UrlDecode(const RawByteString &AStr);
    static RawByteString UrlDecode(const QString &AStr, unsigned int CodePage);

    static QStringList ListToArray(const QList<QString> &List);
    static TRawByteStringDynArray ListToArray(const QList<RawByteString> &List);
    static TStringDynArray StringsToStringDynArray(const QStringList &Strings);
    static QStringList StringDynArrayToStrings(const TStringDynArray &StringDynArray);
    static void AddStringsFromStringDynArray(QStringList &Strings, const TStringDynArray &StringDynArray);
    static QString Trim(const QString &S);
    static QString TrimLeft(const QString &S);
    static QString TrimRight(const QString &S);
    static QString TrimNullText(const QString &S);
    static int RightPos(const QString &SubStr, const QString &Str);

    static Utility::Common::ITempFilePtr CreateTempFile(const QString &Extension);
    static Utility::Common::ITempFilePtr CreateTempFile(const QString &SourceFileName, const QString &FileName);

    static QString HtmlEscape(const QString &S);
    static QString HTMLUnescape(const QString &S);

    // Needs the GUI part of the library (velliqua_utility_gui).
    static void OpenWebSite(const QString &URL);

    static QString Convert(const QString &Text, std::uint32_t dwMapFlags);
    static RawByteString ToIEConv(const RawByteString &S, std::uint16_t FromCodePage, std::uint16_t ToCodePage);

    // ---- System services ----

    // The system's text for an error number (errno), trimmed; empty when none.
    static QString GetErrorMessage(std::uint32_t ErrorID);
    static QString GetLastErrorMessage();
    // Arguments by the Windows command-line rules, the first being the program.
    static TStringDynArray ParseCommandLine(const QString &S);

    // ---- Thin members ----

    // RightPos with the arguments the other way round.
    static int RPos(const QString &Str, const QString &SubStr);
    static TStringDynArray GetStringArrayFromStringList(const QStringList &StrList);
    // First occurrence of SubStr at or after Offset (below 1 counts as 1).
    static int PosEx(const QString &SubStr, const QString &S, int Offset = 1);
    static int PosEx(const RawByteString &SubStr, const RawByteString &S, int Offset = 1);
    // Only ASCII letters change, never the second byte of a double-byte
    // character of the recorded code page (932 when none is recorded); the
    // recorded code page is kept.
    static RawByteString UpperCase(const RawByteString &S);
    static RawByteString LowerCase(const RawByteString &S);
    // Exchanges two lines; an index outside the list raises EStringListError.
    static void StringListSwap(QStringList &Strings, int Index1, int Index2);
    // The low byte of each UTF-16 unit.
    static RawByteString UniToRaw(const QString &Text);
};

// A second entry point to the mail text functions of unit EMail, which each
// member passes its arguments on to.
struct TMailUtils final
{
    TMailUtils() = delete;

    static QString GetMailAddress(const QString &S);
    static void GetMailAddressAll(const QString &S, QStringList &List);
    static QStringList ToBodyStringArray(const QStringList &Strings);
    static QString GetMailName(const QString &S);
    static TDateTime ConvertDateTime(const QString &S);
    static bool IsMailAddress(const QString &S);
    static QString GenerateMessageId(const QString &MailAddress, int SequenceNumber, TDateTime DateTime);
    static TDateTime ConvertDateTime_RFC2822(const QString &S);
    static QString DateToStrRFC2822(TDateTime DateTime);
    static QString B64HeaderEncode(const QString &S, int CodePage);
    // The outward JIS X 0208 mapping fix, as the mail unit applies it.
    static QString ConvertJis(const QString &Str);
    static QString ConvertCharSet(const QString &Str, int CodePage);
    static void EncodeIdMessage(EMail::TMailMessage &IdMessage);
};
