// links: velliqua_engine
// Any file as a template file (no byte-order mark: code page 932), and the
// input's text in each of the three marked forms, which must all give the
// same template set.
#include "FuzzFiles.h"
#include "engine/TReviewHtml.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

TReviewHtml Load(const QByteArray &bytes)
{
    return TReviewHtml::LoadFromFile(FuzzFiles::Write(QStringLiteral("template.ini"), bytes), TReviewType::Shop);
}

QByteArray Utf16(const QString &text, bool littleEndian)
{
    QByteArray bytes(littleEndian ? "\xFF\xFE" : "\xFE\xFF");
    for (const QChar c : text) {
        const char low = static_cast<char>(c.unicode() & 0xFF);
        const char high = static_cast<char>(c.unicode() >> 8);
        bytes.append(littleEndian ? low : high);
        bytes.append(littleEndian ? high : low);
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)Load(bytes);

    const QString text = QString::fromUtf8(bytes);
    // A second mark after the first is text to one reader and not another.
    if (text.startsWith(QChar(0xFEFF)))
        return 0;
    const TReviewHtml utf8 = Load(QByteArray("\xEF\xBB\xBF") + text.toUtf8());
    for (const bool littleEndian : {true, false}) {
        const TReviewHtml utf16 = Load(Utf16(text, littleEndian));
        if (utf16.Keys != utf8.Keys || utf16.Templates != utf8.Templates)
            std::abort();
    }
    return 0;
}
