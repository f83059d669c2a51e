#pragma once

// Part of unit Utility.Common; include "utility/Utility.Common.h".

#include "platform/RawByteString.h"

#include <QString>
#include <QStringList>

#include <map>

namespace Utility::Common {

// Names of code pages: charset names to code-page numbers and back, and the
// code page named somewhere inside a text.
class TCodePage final
{
public:
    // Code-page numbers.
    enum class Code : unsigned short
    {
        SystemAnsi = 0,
        ShiftJIS = 932,
        UTF16LE = 1200,
        UTF16BE = 1201,
        MacJapanese = 10001,
        USASCII = 20127,
        EUCJP = 20932,
        ISO2022JP = 50220,
        ISO2022JPKana = 50221,
        ISO2022JPKanaSOSI = 50222,
        EUCJPInternet = 51932,
        UTF7 = 65000,
        UTF8 = 65001,
        Raw = 65535,
    };

    // The one instance, created on first use; never freed by callers.
    static TCodePage *GetInstance();

    // The code page whose alias is CodeName (any case); otherwise the answer
    // of CharsetToCodePage.
    unsigned short GetCodePage(const QString &CodeName) const;
    // The first code page one of whose aliases stands in Text as a whole
    // name (as in "charset=Shift_JIS"); 65535 when none does.
    static unsigned short GetCodePageFromString(const QString &Text);
    // The code page of a charset name; 65535 when it is unknown.
    static unsigned short CharsetToCodePage(const QString &CharSet);
    // The charset name of a code page; empty when it has none.
    static QString CodePageToCharset(unsigned short CodePage);
    // The byte-order mark of 65001, 1200 and 1201; empty for the others.
    static RawByteString GetPreamble(unsigned short CodePage);

    TCodePage(const TCodePage &) = delete;
    TCodePage &operator=(const TCodePage &) = delete;

private:
    TCodePage();

    // Code page as decimal text -> its aliases in upper case, both sorted as
    // text, which fixes the order in which code pages are tried.
    std::map<QString, QStringList> FCodePages;
};

} // namespace Utility::Common
