// links: velliqua_ui
// Any folder listing a server sends parses without failing; the items shown
// never include "." or "..", and every sort keeps folders before files.
#include "ui/TFtpItem.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray listing(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const std::vector<TFtpListEntry> entries = ParseFtpListing(listing, QDate(2026, 6, 15)).Entries;
    if (entries.size() > static_cast<std::size_t>(listing.count('\n') + 1))
        std::abort();
    for (const TFtpListEntry &entry : entries)
        if (entry.FileName.isEmpty() || entry.Size < 0)
            std::abort();

    std::vector<TFtpItem> items = ToFtpItems(entries);
    for (int column = 0; column < 5; ++column) {
        SortFtpItems(items, column);
        bool seenFile = false;
        for (const TFtpItem &item : items) {
            if (item.Name == QStringLiteral(".") || item.Name == QStringLiteral(".."))
                std::abort();
            if (item.IsDirectory && seenFile && column < 4)
                std::abort();
            seenFile = seenFile || !item.IsDirectory;
            if (FtpItemRowTexts(item).size() != 4)
                std::abort();
        }
    }
    return 0;
}
