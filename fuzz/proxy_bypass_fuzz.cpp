// links: velliqua_engine
// A page address (first line of the input) against a bypass list (the rest):
// the match never fails but with the pattern engine's error (an empty entry),
// and an entry of the address's own host always bypasses it.
#include "engine/THttpUtility.h"
#include "platform/Exceptions.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 4096)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype lineEnd = text.indexOf(u'\n');
    const QString url = lineEnd < 0 ? text : text.left(lineEnd);
    const QString bypass = lineEnd < 0 ? QString() : text.mid(lineEnd + 1);
    try {
        const bool first = THttpUtility::IsBypassed(url, bypass);
        if (THttpUtility::IsBypassed(url, bypass) != first)
            std::abort();
    } catch (const ERegularExpressionError &) {
    }

    // A plain host name, without characters the list's splitting or the
    // pattern engine treat specially, is bypassed by itself and by "*".
    bool plain = !url.isEmpty();
    for (const QChar c : url)
        plain = plain && ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.');
    const QString address = QStringLiteral("http://") + url + QStringLiteral("/");
    if (plain && (!THttpUtility::IsBypassed(address, url) || !THttpUtility::IsBypassed(address, QStringLiteral("*"))))
        std::abort();
    return 0;
}
