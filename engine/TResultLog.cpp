#include "engine/TResultLog.h"

#include "platform/Exceptions.h"
#include "platform/FileWriting.h"
#include "platform/RawByteString.h"
#include "utility/files/StringUtility.h"
#include "utility/text/Utility.Common.h"

#include <QFile>
#include <QRegularExpression>

namespace {

constexpr unsigned short AnsiCodePage = 932;

} // namespace

QStringList TResultLog::SplitLines(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(breaks);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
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
    QFile file(fileName);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral(u"ファイル %1 を開けません。%2").arg(fileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EFOpenError(QStringLiteral(u"ファイル %1 を読めません。%2").arg(fileName, file.errorString()));
    return Decode(bytes);
}

void TResultLog::Append(const QString &fileName, const QString &text, bool atTop)
{
    QStringList lines = ReadLines(fileName);
    if (atTop)
        lines.prepend(text);
    else
        lines += SplitLines(text);
    WriteWholeFile(fileName, Encode(lines), TFileWriteOptions::Raising(TFileWriteOptions::CreateError));
}
