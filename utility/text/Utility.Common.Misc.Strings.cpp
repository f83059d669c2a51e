/*
 * Small string helpers: joining, list conversions that return their input or a copied container, a
 * right-to-left search with 1-based positions, and trimming. Trimming removes only the ASCII space
 * and the ideographic space U+3000. Trim is built from TrimRight and TrimLeft, and RPos calls
 * RightPos; the rest stand alone.
 */
#include "utility/text/Utility.Common.h"

namespace Utility::Common {

namespace {

// Tabs, line breaks and all other white space are kept.
bool IsTrimmed(QChar c)
{
    return c == u' ' || c == QChar(0x3000);
}

} // namespace

QString TStringUtils::Join(const QStringList &Strings, const QString &Sep)
{
    return Strings.join(Sep);
}

QStringList TStringUtils::ListToArray(const QList<QString> &List)
{
    return List;
}

std::vector<RawByteString> TStringUtils::ListToArray(const QList<RawByteString> &List)
{
    return std::vector<RawByteString>(List.cbegin(), List.cend());
}

QStringList TStringUtils::StringsToStringDynArray(const QStringList &Strings)
{
    return Strings;
}

QStringList TStringUtils::StringDynArrayToStrings(const QStringList &StringDynArray)
{
    return StringDynArray;
}

void TStringUtils::AddStringsFromStringDynArray(QStringList &Strings, const QStringList &StringDynArray)
{
    Strings.append(StringDynArray);
}

// Positions are 1-based: RightPos("ab", "xabab") is 4. The answer is 0 when SubStr is not found or
// is empty.
int TStringUtils::RightPos(const QString &SubStr, const QString &Str)
{
    if (SubStr.isEmpty())
        return 0;
    // lastIndexOf finds the last start, so overlapping occurrences count.
    return static_cast<int>(Str.lastIndexOf(SubStr)) + 1;
}

// The same search with the arguments in the other order.
int TStringUtils::RPos(const QString &Str, const QString &SubStr)
{
    return RightPos(SubStr, Str);
}

QString TStringUtils::TrimLeft(const QString &S)
{
    qsizetype start = 0;
    while (start < S.size() && IsTrimmed(S[start]))
        ++start;
    return S.mid(start);
}

QString TStringUtils::TrimRight(const QString &S)
{
    qsizetype end = S.size();
    while (end > 0 && IsTrimmed(S[end - 1]))
        --end;
    return S.left(end);
}

QString TStringUtils::Trim(const QString &S)
{
    return TrimLeft(TrimRight(S));
}

QString TStringUtils::TrimNullText(const QString &S)
{
    QString result = S;
    // Removes every NUL character, in the middle of the text as well as at the ends.
    result.remove(QChar(0));
    return result;
}

} // namespace Utility::Common
