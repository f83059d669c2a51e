#pragma once

#include <QByteArray>
#include <QString>

#include <ostream>
#include <string>

// Failure messages show texts as text. Beside QString, so that GoogleTest
// finds it by argument-dependent lookup.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace TestSupport {

// Folder of the source tree and of the build tree, for fixtures and built files.
QString SourceDir();
QString BinaryDir();

// Path of a file under tests/fixtures/.
QString FixturePath(const QString &relative);

// Whole content of a file; fails the current test when it cannot be read.
QByteArray ReadFileBytes(const QString &path);
// Whole content of a file a test expects may be gone: "<missing>" when it
// cannot be read.
QByteArray FileBytesOrMissing(const QString &path);
// Writes bytes as the whole of path; fails the current test when it cannot.
void WriteFileBytes(const QString &path, const QByteArray &bytes);

// Bytes from a compact hex text such as "EF BB BF 41" (blanks ignored).
QByteArray Hex(const char *hex);

// Whether the tests run as root. Only root may give files to other users or
// start a server as another user; a test that does is skipped otherwise:
//     if (!TestSupport::RunsAsRoot())
//         GTEST_SKIP() << TestSupport::NeedsRoot("gives files to other users");
bool RunsAsRoot();
// The reason such a test gives for its skip: that it needs root, and why.
std::string NeedsRoot(const char *why);

} // namespace TestSupport
