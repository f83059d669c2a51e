#include "engine/TReviewContainer.h"

#include "platform/Exceptions.h"
#include "platform/TStagedFiles.h"
#include "utility/text/Utility.Common.h"

namespace {

// Converting in chunks keeps memory flat for large exports; code page 932 has
// no shift states, so chunk borders cannot change the bytes.
constexpr qsizetype ChunkChars = 256 * 1024;

void WriteChunk(TStagedFiles::TFile &file, const QString &text)
{
    file.Write(Utility::Common::TStringUtils::UnicodeToAnsi(text, 0).bytes);
}

} // namespace

void TReviewContainer::SaveToCsv(const QString &fileName) const
{
    TStagedFiles output;
    PrepareCsv(fileName, output);
    output.Commit();
}

void TReviewContainer::WriteCsv(const QString &fileName, const QString &header, qsizetype count,
                                const std::function<QString(qsizetype)> &row, TStagedFiles &output)
{
    // A CSV file is kept, not written again by the next run: it goes to disk
    // before it replaces the old one.
    TStagedFileOptions options;
    options.sync = true;
    TStagedFiles::TFile &file = output.Create(fileName, options);

    const QString lineEnd = QStringLiteral("\r\n");
    QString chunk;
    chunk.reserve(ChunkChars + 4096);
    chunk += header + lineEnd;
    for (qsizetype i = 0; i < count; ++i) {
        chunk += row(i);
        chunk += lineEnd;
        if (chunk.size() >= ChunkChars) {
            WriteChunk(file, chunk);
            chunk.truncate(0);
        }
    }
    WriteChunk(file, chunk);
    file.Close();
}
