// links: velliqua_engine
// Arbitrary command lines through the option parser, and arbitrary paths
// through the batch-script quoting, which must always give one shell word.
#include "engine/TAutoFile.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 4096)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    TAutoFile autoFile;
    for (const QString &arg : text.split(QChar(0)))
        autoFile.Parse(arg);
    (void)autoFile.GetFtpPort();
    (void)autoFile.GetProjectFileName();

    // Inside single quotes only a quote can end the word; each one must be
    // written as '\''.
    const QString quoted = TAutoFile::ShellQuote(text);
    if (!quoted.startsWith(u'\'') || !quoted.endsWith(u'\''))
        std::abort();
    QString unquoted = quoted.mid(1, quoted.size() - 2);
    unquoted.replace(QStringLiteral("'\\''"), QStringLiteral("'"));
    if (unquoted != text)
        std::abort();
    return 0;
}
