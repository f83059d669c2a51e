#pragma once

// Unit Utility.Common: code-page conversions and tables, regular expressions,
// and small string, list, date and argument utilities.

#include "platform/RawByteString.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class QIODevice;

namespace Utility::Common {

class TStringUtils final
{
public:
    TStringUtils() = delete;

    // ---- Conversions between UTF-16 and code pages ----
    // (section: code pages and text conversion)

    // ---- Encoding detection, byte strings, further conversions; lists, trims ----
    // (section: encoding detection and string utilities)
};

} // namespace Utility::Common

#include "utility/Utility.Common.CodePage.h"
#include "utility/Utility.Common.Regex.h"
#include "utility/Utility.Common.Misc.h"
