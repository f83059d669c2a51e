// links: velliqua_utility
// Arbitrary command lines through the Windows-style splitter, and arbitrary
// arguments quoted by the usual rules, which must split back to themselves.
#include "utility/system/Utility.Windows.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Always quoted: backslashes are doubled only where a quote follows them.
QString Quote(const QString &arg)
{
    QString out(u'"');
    qsizetype backslashes = 0;
    for (const QChar c : arg) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        out += QString(c == u'"' ? 2 * backslashes + 1 : backslashes, u'\\');
        out += c;
        backslashes = 0;
    }
    out += QString(2 * backslashes, u'\\');
    out += u'"';
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 4096)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QStringList parsed = Utility::Windows::TCreateProcess::ParseCommandLine(text);
    if (text.isEmpty() != parsed.isEmpty())
        std::abort();

    QStringList args{QStringLiteral("prog")};
    QString line = args.constFirst();
    for (const QString &arg : text.split(QChar(0))) {
        args << arg;
        line += u' ' + Quote(arg);
    }
    if (Utility::Windows::TCreateProcess::ParseCommandLine(line) != args)
        std::abort();
    return 0;
}
