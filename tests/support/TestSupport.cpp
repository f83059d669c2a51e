#include "support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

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
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    return file.readAll();
}

QByteArray Hex(const char *hex)
{
    QByteArray compact(hex);
    compact.replace(' ', "");
    return QByteArray::fromHex(compact);
}

} // namespace TestSupport
