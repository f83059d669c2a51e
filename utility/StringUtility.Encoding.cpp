/*
 * Helpers that encode text into file bytes for a code page, and map an encoding index to a Windows
 * code page.
 */
#include "utility/StringUtility.Private.h"

#include "platform/Exceptions.h"

namespace StringUtilityPrivate {

RawByteString EncodeForFile(const QString &Text, int CodePage)
{
    if (CodePage == 65001)
        return RawByteString(Text.toUtf8(), 65001);
    // Only 65001 is encoded; any other code page raises EConvertError carrying its number.
    throw EConvertError(QStringLiteral("コードページ %1 には変換できません").arg(CodePage));
}

int EncodingIndexToCodePage(int Index)
{
    switch (Index) {
    case 0:
        return 932;
    case 1:
        return 20932;
    case 2:
        return 50220;
    case 3:
        return 1200;
    case 4:
        return 1201;
    case 5:
    case 6:
        return 65001;
    case 7:
        return 12000;
    case 8:
        return 12001;
    case 9:
        return 65000;
    // The indexes match EncodeDetect's TEncodeIndex values, with 5 and 6 both giving 65001; any
    // other index, -1 included, gives 65535, the value of CodePageNone.
    default:
        return 65535;
    }
}

} // namespace StringUtilityPrivate
