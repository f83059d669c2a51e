/*
 * Helpers shared by the tests. SourceDir and BinaryDir come from compile-time definitions. File
 * reads and writes report trouble as a non-fatal failure of the running GoogleTest test instead of
 * throwing, Hex turns spaced hex text into bytes, and RunsAsRoot checks the effective user id for
 * tests that must skip without root.
 */
#include "support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

#include <unistd.h>

namespace TestSupport {

QString SourceDir()
{
    return QStringLiteral(VELLIQUA_SOURCE_DIR);
}

QString BinaryDir()
{
    return QStringLiteral(VELLIQUA_BINARY_DIR);
}

QString FixturePath(const QString &relative)
{
    return SourceDir() + QStringLiteral("/tests/fixtures/") + relative;
}

QByteArray ReadFileBytes(const QString &path)
{
    QFile file(path);
    // A failed open records a failure and returns empty bytes, so the test goes on and its later
    // comparisons show what was missing.
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    return file.readAll();
}

QByteArray FileBytesOrMissing(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void WriteFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // The checks run left to right and stop at the first that fails: a short write or a failed
    // flush counts as failure just like a failed open.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        ADD_FAILURE() << "cannot write " << path.toStdString();
}

QByteArray Hex(const char *hex)
{
    QByteArray compact(hex);
    // Spaces are dropped before decoding, so "EF BB BF 41" and "EFBBBF41" give the same four
    // bytes.
    compact.replace(' ', "");
    return QByteArray::fromHex(compact);
}

bool RunsAsRoot()
{
    return ::geteuid() == 0;
}

std::string NeedsRoot(const char *why)
{
    return std::string("needs root: ") + why + "; run the tests as root to run it";
}

} // namespace TestSupport
