// links: velliqua_utility
// Arbitrary UTF-16 texts through the line and string functions, checking what
// must hold whatever the text: splitting and joining give the text back,
// wrapping only inserts line feeds and never inside a surrogate pair, tag
// removal and width cutting never grow the text.
#include "utility/files/StringUtility.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

QString Concat(const QStringList &pieces)
{
    QString all;
    for (const QString &p : pieces)
        all += p;
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2 || size > 8192)
        return 0;
    // The first byte picks the line length and the separators.
    const int length = data[0] % 9;
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t *>(data + 1), static_cast<qsizetype>((size - 1) / 2));

    const QString sep = text.left(data[0] % 3);
    Check(TUtility::Join(TUtility::Split(text, sep, false), sep) == text);
    Check(Concat(TUtility::Split(text, sep, true)) == text);
    const QStringList seps{QStringLiteral("\r\n"), QStringLiteral("\r"), QStringLiteral("\n"), sep};
    Check(Concat(TUtility::Split(text, seps, true)) == text);
    for (const QString &line : TUtility::SplitLine(text))
        Check(!line.contains(u'\r') && !line.contains(u'\n'));

    const QString feed(QChar(0xE000));
    if (!text.contains(feed.at(0))) {
        const QString wrapped = TUtility::WordRapSingleLine(text, length, feed);
        QString back = wrapped;
        Check(back.remove(feed) == text);
        for (qsizetype i = wrapped.indexOf(feed); i >= 0; i = wrapped.indexOf(feed, i + 1))
            Check(i == 0 || i + 1 >= wrapped.size() || !wrapped.at(i - 1).isHighSurrogate() ||
                  !wrapped.at(i + 1).isLowSurrogate());
    }

    const QString noTags = TUtility::RemoveHtmlTag(text);
    Check(!noTags.contains(u'<') && noTags.size() <= text.size());
    Check(text.startsWith(TUtility::SetByteLength(text, length)));
    QString grouped = TUtility::ToCommaText(text);
    QString plain = text;
    Check(grouped.remove(u',') == plain.remove(u','));
    Check(TUtility::DeleteBlankLine(text).size() <= text.size());
    Check(TFileUtils::GetUsingFileName(text).size() == text.size());
    return 0;
}
