#include "engine/TReviewContainerHtml.h"

#include "engine/TProductReviewHtmlMaker.h"
#include "engine/TReviewContainer.h"
#include "engine/TShopReviewHtmlMaker.h"
#include "platform/Exceptions.h"
#include "platform/FileWriting.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The project's page size when none is set; a page size below 1 would give
// no pages or divide by zero.
constexpr int DefaultReviewsPerPage = 15;

unsigned int PageSize(int reviewsPerPage)
{
    return static_cast<unsigned int>(reviewsPerPage < 1 ? DefaultReviewsPerPage : reviewsPerPage);
}

const QString HtmlFileNamePattern = QStringLiteral("review%d.html");

// A temporary page is hidden, names its page and carries the writer's process
// id, so that a later save can tell the leftover of a killed writer from the
// file of one still writing: ".review3.html.velliqua-1234.tmp".
const QString TemporarySuffix = QStringLiteral(".tmp");
const QString TemporaryMark = QStringLiteral(".velliqua-");
const QRegularExpression TemporaryName(QStringLiteral("^\\..+\\.velliqua-(\\d+)\\.tmp$"));

QString TemporaryPathOf(const QString &dir, const QString &fileName)
{
    return dir + u'.' + fileName + TemporaryMark + QString::number(::getpid()) + TemporarySuffix;
}

QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// An open file descriptor, closed when it goes.
class TFileHandle
{
public:
    explicit TFileHandle(int fd) : FFd(fd) {}
    ~TFileHandle() { Close(); }
    TFileHandle(const TFileHandle &) = delete;
    TFileHandle &operator=(const TFileHandle &) = delete;
    int Get() const { return FFd; }
    // The result of close, which may report a failed write.
    int Close()
    {
        const int fd = std::exchange(FFd, -1);
        return fd < 0 ? 0 : ::close(fd);
    }

private:
    int FFd;
};

bool WriteAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<std::size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

// Creates the temporary file; a leftover of the same name can only be from a
// dead process whose id this one now has.
int CreateTemporary(const QByteArray &name)
{
    int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST && ::unlink(name.constData()) == 0)
        fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    return fd;
}

// UTF-8 without byte-order mark, replacing the page whole: a kill or a full
// disk leaves the old page or the new one. Pages are output that the next run
// writes again, so they are not synced to disk one by one: a series of
// thousands of pages would wait on the disk for each.
void WritePage(const QString &dir, const QString &fileName, const QString &text)
{
    const QString path = dir + fileName;
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temporary = QFile::encodeName(TemporaryPathOf(dir, fileName));
    TFileHandle file(CreateTemporary(temporary));
    if (file.Get() < 0)
        throw EFCreateError(TWholeFileWriter::ErrorText(path, SystemError(errno)));
    // A replaced page keeps the permissions it had.
    struct stat old
    {
    };
    if (::stat(target.constData(), &old) == 0)
        ::fchmod(file.Get(), old.st_mode & 07777);
    const bool written = WriteAll(file.Get(), text.toUtf8());
    int error = errno;
    const bool closed = file.Close() == 0;
    if (written && !closed)
        error = errno;
    if (written && closed && ::rename(temporary.constData(), target.constData()) == 0)
        return;
    if (written && closed)
        error = errno;
    ::unlink(temporary.constData());
    throw EInOutError(TWholeFileWriter::ErrorText(path, SystemError(error)));
}

bool IsProcessGone(qint64 pid)
{
    return pid > 0 && pid <= std::numeric_limits<pid_t>::max() && ::kill(static_cast<pid_t>(pid), 0) != 0 &&
           errno == ESRCH;
}

// Removes the temporary pages that killed writers left in the folder. Those of
// a writer still running stay: it renames them soon.
void RemoveLeftoverTemporaries(const QString &dir)
{
    const QDir folder(dir);
    const QStringList names = folder.entryList({QStringLiteral(".*") + TemporaryMark + u'*' + TemporarySuffix},
                                               QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = TemporaryName.match(name);
        if (match.hasMatch() && IsProcessGone(match.captured(1).toLongLong()))
            QFile::remove(folder.filePath(name));
    }
}

} // namespace

std::unique_ptr<TReviewHtmlMakerBase> CreateReviewHtmlMaker(const TReviewTemplates &templates,
                                                            const std::vector<TShopReview> &reviews, int reviewsPerPage,
                                                            const QString &fileNamePattern)
{
    return std::make_unique<TShopReviewHtmlMaker>(templates, reviews, PageSize(reviewsPerPage), fileNamePattern);
}

std::unique_ptr<TReviewHtmlMakerBase> CreateReviewHtmlMaker(const TReviewTemplates &templates,
                                                            const std::vector<TProductReview> &reviews,
                                                            int reviewsPerPage, const QString &fileNamePattern)
{
    return std::make_unique<TProductReviewHtmlMaker>(templates, reviews, PageSize(reviewsPerPage), fileNamePattern);
}

void CheckHtmlOutput(const QString &folder, const TReviewTemplates &templates)
{
    if (folder.isEmpty())
        throw EArgumentException(QStringLiteral(u"HTMLファイルを保存するフォルダーが指定されていません。"));
    CheckPageTemplate(templates);
}

bool IsHtmlPageTemporaryFile(const QString &fileName)
{
    return TemporaryName.match(fileName).hasMatch();
}

void SaveReviewsToHtml(const TReviewContainer &container, const QString &folder, const TReviewTemplates &templates,
                       QStringList &paths, int reviewsPerPage)
{
    paths.clear();
    CheckHtmlOutput(folder, templates);
    QString dir = folder;
    if (!dir.endsWith(u'/'))
        dir += u'/';
    const std::unique_ptr<TReviewHtmlMakerBase> maker =
        container.CreateHtmlMaker(templates, reviewsPerPage, HtmlFileNamePattern);
    const unsigned int pageCount = maker->GetNavigation().PageCount;
    if (pageCount > 0)
        RemoveLeftoverTemporaries(dir);
    for (unsigned int i = 0; i < pageCount; ++i) {
        const QString fileName = maker->FileNameOf(i + 1ll);
        WritePage(dir, fileName, maker->MakePage(i));
        paths.append(dir + fileName);
    }
}
