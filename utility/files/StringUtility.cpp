/*
 * Implements the file and byte-string parts of TUtility, the two enumerators and the buffered
 * TBigFileReader. The path checks in StringUtilityPrivate run before each save or load, so a bad
 * name, a missing folder or a missing file raises before the platform or common text units are
 * reached. TBigFileReader fills a buffer, sized in KiB, from the device it owns, and
 * LoadArrayFromFile pulls bytes one at a time through it to cut lines. Encoding answers come
 * either from a byte-order-mark table or from EncodeDetect, mapped to code pages.
 */
#include "utility/files/StringUtility.h"

#include "platform/Exceptions.h"
#include "platform/FileWriting.h"
#include "utility/charset/EncodeDetect.h"
#include "utility/files/StringUtility.Private.h"
#include "utility/text/Utility.Common.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

namespace StringUtilityPrivate {

void CheckPathForWriting(const QString &FileName)
{
    if (FileName.isEmpty() || FileName.contains(QChar(u'\0')))
        throw EArgumentException(QStringLiteral("パスに無効な文字が含まれています"));
    // Only the parent folder of the absolute path must exist as a folder; the file itself need
    // not.
    if (!QFileInfo(QFileInfo(FileName).absolutePath()).isDir())
        throw EDirectoryNotFoundException(QStringLiteral("指定されたパスが見つかりません"));
}

void CheckPathForReading(const QString &FileName)
{
    // The name and folder checks run first, so a missing folder raises EDirectoryNotFoundException
    // before the file's existence is tested.
    CheckPathForWriting(FileName);
    if (!QFileInfo::exists(FileName))
        throw EFileNotFoundException(QStringLiteral("指定されたファイルが見つかりません"));
}

QString CreateErrorText(const QString &FileName, const QString &Reason)
{
    return QStringLiteral("ファイル \"%1\" を作成できません。%2").arg(FileName, Reason);
}

} // namespace StringUtilityPrivate

using namespace StringUtilityPrivate;

// ---- Enumerators ----

bool TRawByteStringsEnumerator::MoveNext()
{
    // FIndex starts at -1, so the first call moves to 0. An empty array answers false at once, and
    // calls past the end keep answering false without moving.
    if (FIndex + 1 >= static_cast<int>(FStrings.size()))
        return false;
    ++FIndex;
    return true;
}

bool TStringsEnumerator::MoveNext()
{
    if (FIndex + 1 >= FStrings.size())
        return false;
    ++FIndex;
    return true;
}

// ---- TBigFileReader ----

TBigFileReader::TBigFileReader(const QString &FileName, int BufSize) : FStream(OpenFileForReading(FileName))
{
    Init(BufSize);
}

TBigFileReader::TBigFileReader(std::unique_ptr<QIODevice> Stream, int BufSize) : FStream(std::move(Stream))
{
    if (!FStream)
        throw EArgumentException(QStringLiteral("ストリームがありません"));
    Init(BufSize);
}

TBigFileReader::~TBigFileReader() = default;

void TBigFileReader::Init(int BufSize)
{
    // BufSize is in KiB, so 1 to 1024 gives 1 KiB to 1 MiB; for example, 64 gives a buffer of
    // 65536 bytes.
    if (BufSize <= 0 || BufSize > 1024 * 1024)
        throw EArgumentOutOfRangeException(QStringLiteral("バッファーの大きさが範囲外です: %1").arg(BufSize));
    FBufferSize = BufSize * 1024;
    FBuffer = QByteArray(FBufferSize, '\0');
    FReadSize = 0;
    FPos = 0;
    // Reading starts at the beginning, whatever position a passed-in device had.
    FStream->seek(0);
}

bool TBigFileReader::Read(char &C)
{
    // The buffer is refilled only when it is used up, and a read of 0 bytes marks the end. errno
    // is cleared first so that FailedReadReason sees only this read's error.
    if (FReadSize == 0 || FPos >= FReadSize) {
        FBuffer.fill('\0');
        errno = 0;
        const qint64 n = FStream->read(FBuffer.data(), FBufferSize);
        if (n < 0)
            throw EReadError(QStringLiteral("ストリーム読み込みエラー: %1").arg(FailedReadReason(*FStream, errno)));
        FReadSize = static_cast<int>(n);
        FPos = 0;
        // FReadSize stays 0 after the end, so a later call tries the device again.
        if (FReadSize == 0)
            return false;
    }
    C = FBuffer.at(FPos++);
    return true;
}

void TBigFileReader::Read(std::int64_t Start, int Count, RawByteString &Buffer)
{
    // The stream position is put back afterwards: the next buffer fill must go
    // on where the byte reading stopped, not behind this block.
    const qint64 resume = FStream->pos();
    if (Start < 0 || Count < 0 || !FStream->seek(Start))
        throw EReadError(QStringLiteral("ストリーム読み込みエラー"));
    QByteArray bytes = FStream->read(Count);
    FStream->seek(resume);
    // A short read raises only after the position has been put back, so byte reading can go on.
    if (bytes.size() != Count)
        throw EReadError(QStringLiteral("ストリーム読み込みエラー"));
    Buffer = RawByteString(std::move(bytes));
}

// ---- TUtility: text and byte files ----

QString TUtility::DeleteLastReturn(const QString &S)
{
    qsizetype n = S.size();
    // For example, "ab\r\n\n" gives "ab", and a string of only breaks gives "".
    while (n > 0 && (S.at(n - 1) == u'\r' || S.at(n - 1) == u'\n'))
        --n;
    return S.left(n);
}

QString TUtility::Join(const QStringList &Strings, const QString &Sep)
{
    return Utility::Common::TStringUtils::Join(Strings, Sep);
}

RawByteString TUtility::Join(const TRawByteStringDynArray &Strings, const RawByteString &Sep)
{
    QByteArray result;
    // Sep goes before every item except the first: {"a","b","c"} with "," gives "a,b,c", and an
    // empty array gives empty bytes.
    for (std::size_t i = 0; i < Strings.size(); ++i) {
        if (i > 0)
            result += Sep.bytes;
        result += Strings[i].bytes;
    }
    return RawByteString(std::move(result));
}

QString TUtility::Join(TStringsEnumerator &Enumerator, const QString &Sep)
{
    // The first item is taken without a separator, and an enumerator with no items gives an empty
    // result.
    if (!Enumerator.MoveNext())
        return {};
    QString result = Enumerator.GetCurrent();
    while (Enumerator.MoveNext())
        result += Sep + Enumerator.GetCurrent();
    return result;
}

RawByteString TUtility::Join(IRawByteStringsEnumerator &Enumerator, const RawByteString &Sep)
{
    if (!Enumerator.MoveNext())
        return {};
    QByteArray result = Enumerator.GetCurrent().bytes;
    while (Enumerator.MoveNext())
        result += Sep.bytes + Enumerator.GetCurrent().bytes;
    return RawByteString(std::move(result));
}

void TUtility::SaveToFile(const QString &FileName, const RawByteString &Bytes)
{
    CheckPathForWriting(FileName);
    // Where the folder does not allow new files but the file itself is
    // writable, it is written in place.
    TFileWriteOptions options;
    options.inPlaceWhenFolderIsLocked = true;
    WriteWholeFile(FileName, Bytes.bytes, options);
}

void TUtility::SaveToFile(const QString &FileName, const QString &Text, int CodePage)
{
    // The text becomes bytes through UnicodeToAnsi and is written as those bytes, with no
    // byte-order mark added.
    SaveToFile(FileName, Utility::Common::TStringUtils::UnicodeToAnsi(Text, static_cast<unsigned short>(CodePage)));
}

RawByteString TUtility::LoadFromFile(const QString &FileName)
{
    CheckPathForReading(FileName);
    return Utility::Common::TStringUtils::LoadFromFile(FileName);
}

TRawByteStringDynArray TUtility::LoadArrayFromFile(const QString &FileName, int BufferSize)
{
    TBigFileReader reader(FileName, BufferSize);
    // The result starts with one empty line, and each LF opens another. So "a\nb\n" gives "a", "b"
    // and a final empty item, and an empty file gives one empty item.
    TRawByteStringDynArray result(1);
    // The pointer is taken again after each emplace_back because growing the vector can move its
    // elements.
    QByteArray *line = &result.back().bytes;
    char c = 0;
    while (reader.Read(c)) {
        // A CR is dropped wherever it stands, not only before an LF, so "a\rb" gives "ab".
        if (c == '\r')
            continue;
        if (c == '\n') {
            result.emplace_back();
            line = &result.back().bytes;
            continue;
        }
        line->append(c);
    }
    return result;
}

int TUtility::CheckFileBom(const RawByteString &Text)
{
    struct Preamble
    {
        int codePage;
        QByteArrayView bytes;
    };
    static constexpr Preamble preambles[] = {
        {65001, QByteArrayView("\xEF\xBB\xBF", 3)},
        {1200, QByteArrayView("\xFF\xFE", 2)},
        {1201, QByteArrayView("\xFE\xFF", 2)},
    };
    // The first entry in table order whose bytes begin Text decides the answer.
    for (const Preamble &p : preambles)
        if (Text.bytes.startsWith(p.bytes))
            return p.codePage;
    return 0;
}

int TUtility::CheckEncoding(const RawByteString &S, int Size)
{
    // Size is clamped to 0 through the byte count, so -5 checks no bytes and a Size past the end
    // checks them all.
    const qsizetype n = std::clamp<qsizetype>(Size, 0, S.bytes.size());
    return Utility::Common::TStringUtils::EncodingToCodePage(
        EncodeDetect::CheckEncoding(QByteArrayView(S.bytes).first(n)));
}

int TUtility::CheckEncoding(QIODevice *Stream, std::int64_t Size)
{
    const std::int64_t count = std::min<std::int64_t>(Size, Stream->size());
    // The detector reads the whole stream for a count of 0 or less; keep that
    // for counts beyond its int range instead of letting them wrap.
    const int detectorSize = count > 0x7FFFFFFF ? 0 : static_cast<int>(count);
    // The stream is rewound so detection starts at its first byte.
    Stream->seek(0);
    return Utility::Common::TStringUtils::EncodingToCodePage(
        EncodeDetect::CheckEncoding(Stream, detectorSize, {EncodeDetect::ieUTF7}));
}
