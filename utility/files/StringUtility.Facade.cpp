/*
 * Gives the TUtility facade its members. Most of them forward unchanged to TStringUtils,
 * TRegexUtility, TCodePage, the Windows units or the MECS functions. A few members have their own
 * code: PosEx, which keeps Pascal's 1-based positions with 0 for "not found"; the ASCII-only case
 * changes on byte strings, which step over double-byte characters of the string's own code page;
 * and a list swap that checks its indices. The members hold no state, and none needs an order of
 * calls.
 */
#include "utility/files/StringUtility.h"

#include "platform/Exceptions.h"
#include "utility/charset/MECSUtils.h"
#include "utility/system/Utility.Windows.h"
#include "utility/text/Utility.Common.h"

using Utility::Common::TStringUtils;

// ---- Passed on to the units behind the facade ----

QString TUtility::ToUnicode(const RawByteString &S, unsigned short CodePage)
{
    return TStringUtils::ToUnicode(S, CodePage);
}

QString TUtility::ToUnicode(const RawByteString &S, Utility::Common::TCodePage::Code CodePage)
{
    return TStringUtils::ToUnicode(S, CodePage);
}

RawByteString TUtility::UnicodeToAnsi(const QString &S, unsigned short CodePage)
{
    return TStringUtils::UnicodeToAnsi(S, CodePage);
}

QString TUtility::MappingFixIn(const QString &S, unsigned short CodePage)
{
    return TStringUtils::MappingFixIn(S, CodePage);
}

QString TUtility::MappingFixOut(const QString &S, unsigned short CodePage)
{
    return TStringUtils::MappingFixOut(S, CodePage);
}

RawByteString TUtility::UnicodeToUTF16LE(const QString &Src)
{
    return TStringUtils::UnicodeToUTF16LE(Src);
}

RawByteString TUtility::UnicodeToUTF16BE(const QString &Src)
{
    return TStringUtils::UnicodeToUTF16BE(Src);
}

bool TUtility::HasUtf8Bom(const RawByteString &Text)
{
    return TStringUtils::HasUtf8Bom(Text);
}

bool TUtility::HasUtf8Bom(const TBytes &Bytes)
{
    return TStringUtils::HasUtf8Bom(Bytes);
}

bool TUtility::HasUtf16LEBom(const RawByteString &Text)
{
    return TStringUtils::HasUtf16LEBom(Text);
}

bool TUtility::HasUtf16LEBom(const TBytes &Bytes)
{
    return TStringUtils::HasUtf16LEBom(Bytes);
}

bool TUtility::HasUtf16BEBom(const RawByteString &Text)
{
    return TStringUtils::HasUtf16BEBom(Text);
}

bool TUtility::HasUtf16BEBom(const TBytes &Bytes)
{
    return TStringUtils::HasUtf16BEBom(Bytes);
}

RawByteString TUtility::StreamToRawByteString(QIODevice *Stream)
{
    return TStringUtils::StreamToRawByteString(Stream);
}

RawByteString TUtility::BytesToRawByteString(const TBytes &Bytes)
{
    return TStringUtils::BytesToRawByteString(Bytes);
}

TBytes TUtility::RawByteStringToBytes(const RawByteString &S, int Size)
{
    return TStringUtils::RawByteStringToBytes(S, Size);
}

QString TUtility::GetRegexText(const QString &S, const QString &Regex, Utility::Common::TRegExOptions Options)
{
    return Utility::Common::TRegexUtility::GetRegexText(S, Regex, Options);
}

TStringDynArray TUtility::GetRegexTextList(const QString &S, const QString &Regex)
{
    return Utility::Common::TRegexUtility::GetRegexTextList(S, Regex);
}

QString TUtility::LoadFromFile(const QString &FileName, unsigned short CodePage)
{
    return TStringUtils::LoadFromFile(FileName, CodePage);
}

RawByteString TUtility::ReadByteFromStream(QIODevice *Stream)
{
    return TStringUtils::ReadByteFromStream(Stream);
}

QString TUtility::ToUnicode(const RawByteString &S)
{
    return TStringUtils::ToUnicode(S);
}

QString TUtility::ToUnicode(QIODevice *Stream)
{
    return TStringUtils::ToUnicode(Stream);
}

unsigned short TUtility::CheckCharset(const RawByteString &S, int BufferSize)
{
    return TStringUtils::CheckCharset(S, BufferSize);
}

unsigned short TUtility::CheckCharset(QIODevice *Stream, int BufferSize)
{
    return TStringUtils::CheckCharset(Stream, BufferSize);
}

unsigned short TUtility::EncodingToCodePage(int EncodeDetectIndex)
{
    return TStringUtils::EncodingToCodePage(EncodeDetectIndex);
}

RawByteString TUtility::GetPreamble(unsigned short CodePage)
{
    // Preambles come from TCodePage rather than TStringUtils.
    return Utility::Common::TCodePage::GetPreamble(CodePage);
}

RawByteString TUtility::UrlDecode(const RawByteString &AStr)
{
    return TStringUtils::UrlDecode(AStr);
}

RawByteString TUtility::UrlDecode(const QString &AStr, unsigned int CodePage)
{
    return TStringUtils::UrlDecode(AStr, CodePage);
}

QStringList TUtility::ListToArray(const QList<QString> &List)
{
    return TStringUtils::ListToArray(List);
}

TRawByteStringDynArray TUtility::ListToArray(const QList<RawByteString> &List)
{
    return TStringUtils::ListToArray(List);
}

TStringDynArray TUtility::StringsToStringDynArray(const QStringList &Strings)
{
    return TStringUtils::StringsToStringDynArray(Strings);
}

QStringList TUtility::StringDynArrayToStrings(const TStringDynArray &StringDynArray)
{
    return TStringUtils::StringDynArrayToStrings(StringDynArray);
}

void TUtility::AddStringsFromStringDynArray(QStringList &Strings, const TStringDynArray &StringDynArray)
{
    TStringUtils::AddStringsFromStringDynArray(Strings, StringDynArray);
}

QString TUtility::Trim(const QString &S)
{
    return TStringUtils::Trim(S);
}

QString TUtility::TrimLeft(const QString &S)
{
    return TStringUtils::TrimLeft(S);
}

QString TUtility::TrimRight(const QString &S)
{
    return TStringUtils::TrimRight(S);
}

QString TUtility::TrimNullText(const QString &S)
{
    return TStringUtils::TrimNullText(S);
}

int TUtility::RightPos(const QString &SubStr, const QString &Str)
{
    return TStringUtils::RightPos(SubStr, Str);
}

Utility::Common::ITempFilePtr TUtility::CreateTempFile(const QString &Extension)
{
    return Utility::Common::CreateTempFile(Extension);
}

Utility::Common::ITempFilePtr TUtility::CreateTempFile(const QString &SourceFileName, const QString &FileName)
{
    return Utility::Common::CreateTempFile(SourceFileName, FileName);
}

QString TUtility::HtmlEscape(const QString &S)
{
    // HTML escaping and unescaping go to the MECS encode and decode functions.
    return MecsHTMLEncode(S);
}

QString TUtility::HTMLUnescape(const QString &S)
{
    return MecsHTMLDecode(S);
}

QString TUtility::Convert(const QString &Text, std::uint32_t dwMapFlags)
{
    // The mapping-flag conversion, IE code-page conversion, system error texts and command-line
    // parsing all come from the Windows units.
    return Utility::Windows::TStringUtils::Convert(Text, dwMapFlags);
}

RawByteString TUtility::ToIEConv(const RawByteString &S, std::uint16_t FromCodePage, std::uint16_t ToCodePage)
{
    return Utility::Windows::TStringUtils::ToIEConv(S, FromCodePage, ToCodePage);
}

QString TUtility::GetErrorMessage(std::uint32_t ErrorID)
{
    return Utility::Windows::TSystemError::GetErrorMessage(ErrorID);
}

QString TUtility::GetLastErrorMessage()
{
    return Utility::Windows::TSystemError::GetLastErrorMessage();
}

TStringDynArray TUtility::ParseCommandLine(const QString &S)
{
    return Utility::Windows::TCreateProcess::ParseCommandLine(S);
}

// ---- Thin members ----

int TUtility::RPos(const QString &Str, const QString &SubStr)
{
    return TStringUtils::RightPos(SubStr, Str);
}

TStringDynArray TUtility::GetStringArrayFromStringList(const QStringList &StrList)
{
    // Has the same result as StringsToStringDynArray.
    return StringsToStringDynArray(StrList);
}

// The position is 1-based, and 0 means not found or an empty SubStr. An Offset below 1 counts as
// 1. For example, PosEx("b", "abcb", 3) searches from index 2, finds index 3, and returns 4.
int TUtility::PosEx(const QString &SubStr, const QString &S, int Offset)
{
    if (SubStr.isEmpty())
        return 0;
    const qsizetype at = S.indexOf(SubStr, std::max(Offset, 1) - 1);
    return at < 0 ? 0 : static_cast<int>(at + 1);
}

int TUtility::PosEx(const RawByteString &SubStr, const RawByteString &S, int Offset)
{
    // The same rules as the QString overload, applied to the raw bytes.
    if (SubStr.bytes.isEmpty())
        return 0;
    const qsizetype at = S.bytes.indexOf(SubStr.bytes, std::max(Offset, 1) - 1);
    return at < 0 ? 0 : static_cast<int>(at + 1);
}

namespace {

// The second byte of a double-byte character may be an ASCII letter ("ビ"
// is 83 72 in 932): only letters that stand for themselves change.
RawByteString ChangeAsciiCase(const RawByteString &S, char from, char to)
{
    // The lead bytes depend on the code page the string itself carries.
    const TLeadBytes leads = MecsGetLeadBytes(MecsGetCodePage(S));
    QByteArray bytes = S.bytes;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        // A lead byte also consumes the next byte. For example, in "ビa" (83 72 61 in 932), the 72
        // is skipped and only the 61 becomes 41.
        if (leads.test(static_cast<unsigned char>(c)))
            ++i;
        else if (c >= from && c <= from + ('z' - 'a'))
            bytes[i] = static_cast<char>(c - from + to);
    }
    // The result keeps the input's code page.
    return RawByteString(std::move(bytes), S.codePage);
}

} // namespace

RawByteString TUtility::UpperCase(const RawByteString &S)
{
    return ChangeAsciiCase(S, 'a', 'A');
}

RawByteString TUtility::LowerCase(const RawByteString &S)
{
    return ChangeAsciiCase(S, 'A', 'a');
}

// Both indices are checked before swapItemsAt is reached, so an out-of-range index raises
// EStringListError naming that index.
void TUtility::StringListSwap(QStringList &Strings, int Index1, int Index2)
{
    for (const int index : {Index1, Index2})
        if (index < 0 || index >= Strings.size())
            throw EStringListError(QStringLiteral("リストのインデックスが範囲を超えています (%1)").arg(index));
    Strings.swapItemsAt(Index1, Index2);
}

RawByteString TUtility::UniToRaw(const QString &Text)
{
    return MecsShrinkElement(Text);
}
