// links: velliqua_utility
// Arbitrary bytes as byte strings of the double-byte code pages and UTF-8,
// and as UTF-16 text: every character-counted operation must stay inside
// the string, keep what it copies whole, and HTML references must read
// back what escaping wrote.
#include "utility/charset/MECSUtils.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void ExerciseBytes(const RawByteString &s, std::uint32_t codePage, int index, int count)
{
    const int length = MecsLength(s, codePage);
    int total = 0;
    for (int i = 1; i <= length; ++i)
        total += MecsCopy(s, i, 1, codePage).bytes.size();
    Check(total <= s.bytes.size());
    Check(MecsRightStr(s, count, codePage).bytes.size() <= s.bytes.size());
    (void)MecsCharToElementIndexCount(s, index, count, codePage);
    (void)MecsCharLength(s, index, codePage);
    (void)MecsNextCharIndex(s, index, codePage);
    (void)MecsReverseString(s, codePage);
    (void)MecsIsFullWidth(s, index, true, codePage);
    RawByteString edited = s;
    MecsDelete(edited, index, count, codePage);
    Check(edited.bytes.size() <= s.bytes.size());
    MecsInsert(RawByteString(QByteArray("x")), edited, index, codePage);
    (void)MecsAnsiPos(MecsMidStr(s, index, count, codePage), s, codePage);
    for (const char *p = s.bytes.constData(); *p != 0; p = MecsStrNextChar(p, codePage))
        Check(p < s.bytes.constData() + s.bytes.size());
}

void ExerciseText(const QString &text, int index, int count)
{
    Check(MecsReverseString(MecsReverseString(text)).size() <= text.size());
    Check(MecsCopy(text, index, count).size() <= text.size());
    Check(MecsCopyC(text, index, count).size() <= text.size());
    QString edited = text;
    MecsDeleteC(edited, index, count);
    MecsInsertC(QStringLiteral("x"), edited, index);
    (void)MecsReverseStringC(text);
    (void)MecsStringWidth(text, true);
    (void)MecsNextCCSIndex(text, index);
    (void)MecsElementToCCSLen(text, index);
    QString normalised;
    (void)MecsNormalize(text, normalised, NormalizationKC);
    const QString decoded = MecsHTMLDecode(text);
    // Escaping then reading back gives the text as code points, which
    // drops unpaired surrogates and ends at U+0000.
    QString plain = UTF32ToUTF16(UTF16ToUTF32(decoded));
    if (const qsizetype nul = plain.indexOf(QChar(0)); nul >= 0)
        plain.truncate(nul);
    Check(MecsHTMLDecode(MecsHTMLEncode(plain)) == plain);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2 || size > 4096)
        return 0;
    const int index = static_cast<std::int8_t>(data[0]);
    const int count = static_cast<std::int8_t>(data[1]);
    const QByteArray bytes(reinterpret_cast<const char *>(data + 2), static_cast<qsizetype>(size - 2));
    for (std::uint32_t codePage : {932u, 20932u, 65001u, 1252u})
        ExerciseBytes(RawByteString(bytes, static_cast<int>(codePage)), codePage, index, count);
    const QString text(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2);
    ExerciseText(text, index, count);
    return 0;
}
