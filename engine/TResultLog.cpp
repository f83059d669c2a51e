#include "engine/TResultLog.h"

#include "platform/FileWriting.h"
#include "platform/RawByteString.h"
#include "utility/files/StringUtility.h"
#include "utility/text/Utility.Common.h"

#include <QFileInfo>

namespace {

constexpr unsigned short AnsiCodePage = 932;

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

void TResultLog::Append(const QString &fileName, const QString &text, bool atTop)
{
    QStringList lines = ReadLines(fileName);
    if (atTop)
        lines.prepend(text);
    else
        lines += SplitLines(text);
    WriteWholeFile(fileName, Encode(lines), TFileWriteOptions::Raising(TFileWriteOptions::CreateError));
}
