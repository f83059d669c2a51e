// links: velliqua_platform
#include "platform/Exceptions.h"
#include "platform/TIniFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QString Trimmed(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text[start].unicode() <= 32)
        ++start;
    while (end > start && text[end - 1].unicode() <= 32)
        --end;
    return text.mid(start, end - start);
}

} // namespace

// Any file text reads without failing, and the text written from it reads
// back to the same file. A name or value the writer accepts reads back as
// written (values trimmed, as the reading rules say).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    TIniFile ini;
    ini.SetText(text);
    const QString written = ini.GetText();
    TIniFile again;
    again.SetText(written);
    if (again.GetText() != written)
        std::abort();
    for (const QString &section : ini.ReadSections())
        for (const QString &key : ini.ReadSection(section))
            (void)ini.ReadInteger(section, key, 0);

    // The same bytes split into a section, a key and a value for the writer.
    const QStringList parts = text.split(QChar(u'\x1f'));
    if (parts.size() == 3) {
        TIniFile fresh;
        try {
            fresh.WriteString(parts[0], parts[1], parts[2]);
        } catch (const EIniFileException &) {
            return 0;
        }
        TIniFile reread;
        reread.SetText(fresh.GetText());
        if (reread.ReadString(parts[0], parts[1], QStringLiteral("\x01missing")) != Trimmed(parts[2]))
            std::abort();
    }
    return 0;
}
