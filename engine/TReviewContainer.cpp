#include "engine/TReviewContainer.h"

#include "platform/Exceptions.h"
#include "utility/Utility.Common.h"

#include <QSaveFile>

namespace {

// Converting in chunks keeps memory flat for large exports; code page 932 has
// no shift states, so chunk borders cannot change the bytes.
constexpr qsizetype ChunkChars = 256 * 1024;

void WriteChunk(QSaveFile &file, const QString &fileName, const QString &text)
{
    const QByteArray bytes = Utility::Common::TStringUtils::UnicodeToAnsi(text, 0).bytes;
    if (file.write(bytes) != bytes.size())
        throw EInOutError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, file.errorString()));
}

} // namespace

void TReviewContainer::WriteCsv(const QString &fileName, const QString &header, qsizetype count,
                                const std::function<QString(qsizetype)> &row)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));

    const QString lineEnd = QStringLiteral("\r\n");
    QString chunk;
    chunk.reserve(ChunkChars + 4096);
    chunk += header + lineEnd;
    for (qsizetype i = 0; i < count; ++i) {
        chunk += row(i);
        chunk += lineEnd;
        if (chunk.size() >= ChunkChars) {
            WriteChunk(file, fileName, chunk);
            chunk.truncate(0);
        }
    }
    WriteChunk(file, fileName, chunk);
    if (!file.commit())
        throw EInOutError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, file.errorString()));
}
