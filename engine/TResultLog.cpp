#include "engine/TResultLog.h"

#include "platform/Exceptions.h"
#include "platform/FileWriting.h"
#include "platform/RawByteString.h"
#include "platform/SystemErrorText.h"
#include "utility/files/StringUtility.h"
#include "utility/text/Utility.Common.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr unsigned short AnsiCodePage = 932;
constexpr std::chrono::milliseconds LockPoll{20};

QString BusyText(const QString &logFileName, std::chrono::milliseconds wait)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait).count();
    return QStringLiteral("ログファイル %1 には他の実行が書き込んでいます。").arg(logFileName) +
           QStringLiteral("%1 秒待っても終わらないため、書き込みませんでした。").arg(seconds);
}

// An exclusive lock on the file beside a log, held by runs that share the
// log from their read to their rename. The log itself cannot carry it: each
// append replaces it with a new file. The lock file stays, so that every run
// locks the same one.
class TLogLock final
{
public:
    TLogLock(const QString &logFileName, std::chrono::milliseconds wait)
    {
        const QString name = logFileName + QStringLiteral(".lock");
        FHandle = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
        if (FHandle < 0)
            throw EFCreateError(TWholeFileWriter::ErrorText(name, SystemErrorText(errno)));
        QDeadlineTimer deadline(wait);
        while (::flock(FHandle, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if (error != EWOULDBLOCK && error != EINTR)
                Fail(QStringLiteral("ログファイル %1 をロックできません: %2")
                         .arg(logFileName, SystemErrorText(error)));
            if (deadline.hasExpired())
                Fail(BusyText(logFileName, wait));
            std::this_thread::sleep_for(LockPoll);
        }
    }
    ~TLogLock() { ::close(FHandle); } // also releases the lock
    TLogLock(const TLogLock &) = delete;
    TLogLock &operator=(const TLogLock &) = delete;

private:
    [[noreturn]] void Fail(const QString &text)
    {
        ::close(FHandle);
        throw EInOutError(text);
    }

    int FHandle = -1;
};

} // namespace

QStringList TResultLog::SplitLines(const QString &text)
{
    // By hand rather than with a pattern: the pattern engine refuses a text
    // holding a lone surrogate, which a damaged log can.
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines += text.mid(start, i - start);
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines += text.mid(start);
    return lines;
}

QStringList TResultLog::Decode(const QByteArray &bytes)
{
    const RawByteString raw{bytes, 0};
    const int bom = TUtility::CheckFileBom(raw);
    const unsigned short codePage = bom != 0 ? static_cast<unsigned short>(bom) : AnsiCodePage;
    return SplitLines(Utility::Common::TStringUtils::ToUnicode(raw, codePage));
}

QByteArray TResultLog::Encode(const QStringList &lines)
{
    QByteArray bytes("\xEF\xBB\xBF");
    for (const QString &line : lines)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

QStringList TResultLog::ReadLines(const QString &fileName)
{
    if (!QFileInfo::exists(fileName))
        return {};
    return Decode(ReadWholeFile(fileName));
}

void TResultLog::Append(const QString &fileName, const QString &text, bool atTop, std::chrono::milliseconds lockWait)
{
    const TLogLock lock(fileName, lockWait);
    QStringList lines = ReadLines(fileName);
    if (atTop)
        lines.prepend(text);
    else
        lines += SplitLines(text);
    WriteWholeFile(fileName, Encode(lines), TFileWriteOptions::Raising(TFileWriteOptions::CreateError));
}
