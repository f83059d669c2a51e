// links: velliqua_engine
// The page charset choice on any body and Content-Type header: the body's own
// "charset=EUC-JP" or "charset=UTF-8" always decides, a page read a byte per
// character keeps its length, and decoding never throws. The first byte gives
// the header's length, the rest after the header is the body.
#include "engine/TReviewPageDownloader.h"

#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t headerSize = std::min<std::size_t>(data[0], size - 1);
    const auto *bytes = reinterpret_cast<const char *>(data + 1);
    const QByteArray header(bytes, static_cast<qsizetype>(headerSize));
    const QByteArray body(bytes + headerSize, static_cast<qsizetype>(size - 1 - headerSize));

    const unsigned short codePage = TReviewPageDownloader::ChooseCodePage(body, header);
    const unsigned short exact = TReviewPageDownloader::DetectCodePage(RawByteString(body));
    if (exact != 65535 && codePage != exact)
        std::abort();
    const QString text = TReviewPageDownloader::Decode(body, header);
    if (codePage == 65535 && text.size() != body.size())
        std::abort();
    return 0;
}
