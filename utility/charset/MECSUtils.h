#pragma once

// Unit MECSUtils: conversions between UTF-16 text and code pages, the UTF-32
// and one-byte-per-character forms, the Japanese mapping fixes, byte-array
// helpers and the code-page, charset and font-charset tables; string
// operations counted in characters and in combined sequences, normalisation,
// East Asian widths, the locale mapping and HTML character references.
//
// Text is QString (UTF-16) for both UnicodeString and WideString. Code pages
// are Windows code-page numbers; the converter underneath is ICU.

#include "platform/RawByteString.h"

#include <QString>

#include <bitset>
#include <cstdint>

// ---- Unit state ----

// The system ANSI code page. Fixed: our users open the CSV files we write in
// Japanese spreadsheet programs, whatever the locale of this machine.
std::uint32_t MecsGetACP();
// The system OEM code page (kept for completeness; Japanese systems use 932).
std::uint32_t MecsGetOEMCP();
// The user's default locale identifier (Japanese, 1041).
std::uint32_t MecsGetUserDefaultLCID();

// ---- Code pages and UTF-16 ----

// The code page recorded with S; the system ANSI code page when none is.
std::uint32_t MecsGetCodePage(const RawByteString &S);

// Decodes every byte of S (NUL bytes included). Code page 0 means the one
// recorded with S. Illegal sequences decode to U+FFFD; an unknown code page
// gives the empty text.
QString AnsiToUTF16(const RawByteString &S, std::uint32_t CodePage);

// Encodes every unit of S (a U+0000 is encoded too, never a terminator). Code
// page 0 means the system ANSI code page. What the code page lacks becomes
// "?". For 932 a letter or kana and its combining marks are first joined
// into the precomposed character. The result records 65000 or 65001 when
// that is the code page.
RawByteString UTF16ToAnsi(const QString &S, std::uint32_t CodePage);

// UTF-8 without a look at a byte-order mark and without a mapping fix.
QString UTF8ToUTF16(const RawByteString &S);
RawByteString UTF16ToUTF8(const QString &S);

// Code points; the array ends with an extra element 0. Unpaired surrogates
// are dropped on the way to UTF-32.
UCS4String UTF16ToUTF32(const QString &S);
// The last element, when 0, is the terminator; an array whose first element is
// 0 gives the empty text. Values above U+10FFFF become U+FFFD.
QString UTF32ToUTF16(const UCS4String &S);

// One UTF-16 unit per byte with the byte's value, and back (low byte).
QString MecsStretchElement(const RawByteString &S);
RawByteString MecsShrinkElement(const QString &S);

// Conversions that report success; true when the code page is known.
bool ConvertMultiByteToUnicode(std::uint32_t CodePage, const RawByteString &Src, QString &Dst);
bool ConvertUnicodeToMultiByte(std::uint32_t CodePage, const QString &Src, RawByteString &Dst);
// From one code page to another; false (and Dst empty) when either is unknown.
bool ConvertString(std::uint32_t FromCodePage, std::uint32_t ToCodePage, const RawByteString &Src, RawByteString &Dst);

// ---- Japanese mapping fixes ----
// After decoding, the forms code page 932 yields; before encoding, forms the
// target code page holds.

QString MecsMappingFix_JISX0208ToUnicode(const QString &S);
QString MecsMappingFix_CP932ToUnicode(const QString &S);
QString MecsMappingFix_UnicodeToJISX0208(const QString &S);
QString MecsMappingFix_UnicodeToCP932(const QString &S);
QString MecsMappingFix_JISX0213ToJISX0208(const QString &S);
QString MecsMappingFix_JISX0208ToJISX0213(const QString &S);

// ---- Software UTF-8 and UTF-32, single code points ----

UCS4String UTF8ToUTF32(const RawByteString &S);
RawByteString UTF32ToUTF8(const UCS4String &S);
QString CodePointToUTF16(std::uint32_t CodePoint);
RawByteString CodePointToUTF8(std::uint32_t CodePoint);

UCS4String AnsiToUTF32(const RawByteString &S, std::uint32_t CodePage);
RawByteString UTF32ToAnsi(const UCS4String &S, std::uint32_t CodePage);
RawByteString AnsiToUTF8(const RawByteString &S, std::uint32_t CodePage);
RawByteString UTF8ToAnsi(const RawByteString &S, std::uint32_t CodePage);

// ---- Byte arrays with a terminator ----

// The bytes of S, then 00.
TBytes MecsBytesOf(const RawByteString &S);
TBytes MecsAnsiBytesOf(const RawByteString &S);
// Each UTF-16 unit low byte first, then 00 00.
TBytes MecsBytesOf(const QString &S);
TBytes MecsWideBytesOf(const QString &S);
// The bytes up to the first 00.
void MecsStringOf(const TBytes &Bytes, RawByteString &S);
RawByteString MecsAnsiStringOf(const TBytes &Bytes);
// UTF-16 units, low byte first, up to the first unit 0000.
void MecsStringOf(const TBytes &Bytes, QString &S);
QString MecsWideStringOf(const TBytes &Bytes);
// Remove every terminator at the end.
void TrimNullTerm(QString &S);
void TrimNullTerm(UCS4String &A);
void TrimNullTerm(TBytes &A);

// ---- Charsets and font charsets ----

// The Web charset name of a code page; empty when the code page has none.
QString MecsCodePageToCharset(std::uint16_t CodePage);
// The code page of a charset name (any case); 0 when the name is unknown.
std::uint16_t MecsCharsetToCodepage(const QString &Charset);

// Windows font charsets (128 Shift_JIS, 129 Hangeul, ...); 1 is the default.
std::uint8_t CodePageToFontCharset(std::uint32_t CodePage);
std::uint32_t FontCharsetToCodePage(std::uint8_t Charset);
bool IsFarEastCharSet(std::uint8_t Charset);
bool IsFarEastLCID(std::uint32_t LCID);

// ---- Strings counted in characters ----
// A character is one or more elements: a double-byte character of a Far
// East code page, a UTF-8 sequence or a surrogate pair. Every walk stops at
// the first NUL element. String indexes are 1-based, pointer positions
// 0-based. CodePage 0 is the code page recorded with a byte string, or the
// system ANSI code page for bytes behind a pointer.

enum TElementType
{
    etSingle,
    etLead,
    etTrail
};

// An element range, 1-based and inclusive, and its length.
struct TIndexCount
{
    int StartIndex = 0;
    int EndIndex = 0;
    int Count = 0;
};

using TLeadBytes = std::bitset<256>;

// Empty for UTF-8 and for a code page without double-byte characters.
TLeadBytes MecsGetLeadBytes(std::uint32_t CodePage);

bool MecsIsLeadElement(std::uint8_t B, std::uint32_t CodePage);
bool MecsIsTrailElement(std::uint8_t B, std::uint32_t CodePage);
bool MecsIsMECElement(std::uint8_t B, std::uint32_t CodePage);
bool MecsIsLeadElement(char16_t C);
bool MecsIsTrailElement(char16_t C);
bool MecsIsMECElement(char16_t C);

TElementType MecsStrElementType(const char *P, int Position, std::uint32_t CodePage = 0);
TElementType MecsStrElementType(const char16_t *P, int Position);
TElementType MecsElementType(const RawByteString &S, int Index, std::uint32_t CodePage = 0);
TElementType MecsElementType(const QString &S, int Index);

// In a byte code page without lead bytes these return their index argument
// as it stands.
int MecsCharToElementIndex(const RawByteString &S, int CharIndex, std::uint32_t CodePage = 0);
int MecsCharToElementIndex(const QString &S, int CharIndex);
int MecsElementToCharIndex(const RawByteString &S, int ElementIndex, std::uint32_t CodePage = 0);
int MecsElementToCharIndex(const QString &S, int ElementIndex);
int MecsCharToElementLen(const RawByteString &S, int CharCount, std::uint32_t CodePage = 0);
int MecsCharToElementLen(const QString &S, int CharCount);
int MecsElementToCharLen(const RawByteString &S, int ElementCount, std::uint32_t CodePage = 0);
int MecsElementToCharLen(const QString &S, int ElementCount);
TIndexCount MecsCharToElementIndexCount(const RawByteString &S, int CharIndex, int CharCount,
                                        std::uint32_t CodePage = 0);
TIndexCount MecsCharToElementIndexCount(const QString &S, int CharIndex, int CharCount);

// Bytes: the elements of character Index. Text: 2 when element Index is a
// high surrogate, else 1.
int MecsCharLength(const RawByteString &S, int Index, std::uint32_t CodePage = 0);
int MecsCharLength(const QString &S, int Index);
int MecsLength(const RawByteString &S, std::uint32_t CodePage = 0);
int MecsLength(const QString &S);

RawByteString MecsCopy(const RawByteString &S, int Index, int Count, std::uint32_t CodePage = 0);
QString MecsCopy(const QString &S, int Index, int Count);
RawByteString MecsLeftStr(const RawByteString &S, int Count, std::uint32_t CodePage = 0);
QString MecsLeftStr(const QString &S, int Count);
RawByteString MecsMidStr(const RawByteString &S, int Index, int Count, std::uint32_t CodePage = 0);
QString MecsMidStr(const QString &S, int Index, int Count);
RawByteString MecsRightStr(const RawByteString &S, int Count, std::uint32_t CodePage = 0);
QString MecsRightStr(const QString &S, int Count);
void MecsDelete(RawByteString &S, int Index, int Count, std::uint32_t CodePage = 0);
void MecsDelete(QString &S, int Index, int Count);
// Appends Source when S has no character Index.
void MecsInsert(const RawByteString &Source, RawByteString &S, int Index, std::uint32_t CodePage = 0);
void MecsInsert(const QString &Source, QString &S, int Index);

int MecsNextCharIndex(const RawByteString &S, int Index, std::uint32_t CodePage = 0);
int MecsNextCharIndex(const QString &S, int Index);

// A surrogate pair keeps its order inside the reversed text.
RawByteString MecsReverseString(const RawByteString &S, std::uint32_t CodePage = 0);
QString MecsReverseString(const QString &S);

// Element index of the first occurrence at or after Offset that does not
// start inside a character; 0 when none. For bytes, CodePage 0 is the code
// page recorded with SubStr.
int MecsAnsiPos(const RawByteString &SubStr, const RawByteString &S, std::uint32_t CodePage = 0);
int MecsAnsiPos(const QString &SubStr, const QString &S);
int MecsAnsiPosEx(const RawByteString &SubStr, const RawByteString &S, int Offset, std::uint32_t CodePage = 0);
int MecsAnsiPosEx(const QString &SubStr, const QString &S, int Offset);
// Null when either is null or empty or there is no occurrence.
const char *MecsAnsiStrPos(const char *Str, const char *SubStr, std::uint32_t CodePage = 0);
const char16_t *MecsAnsiStrPos(const char16_t *Str, const char16_t *SubStr);

int MecsStrLen(const char *P, std::uint32_t CodePage = 0);
int MecsStrLen(const char16_t *P);
// 0 for a null or empty pointer; never counts past the NUL.
int MecsStrCharLength(const char *P, std::uint32_t CodePage = 0);
int MecsStrCharLength(const char16_t *P);
const char *MecsStrNextChar(const char *P, std::uint32_t CodePage = 0);
const char16_t *MecsStrNextChar(const char16_t *P);

// ---- Combined character sequences and normalisation ----
// A combined character sequence (CCS) is a base code point with the
// combining code points after it; CCS number k starts at the k-th base.
// Combining code points before the first base belong to no sequence. The
// functions ending in C count in sequences what their namesakes above count
// in characters.

enum TCombiningType
{
    ctBase = 0,
    ctCombining = 1
};

// The normalisation forms, numbered as the Windows API numbers them.
enum TNORM_FORM
{
    NormalizationOther = 0,
    NormalizationC = 1,
    NormalizationD = 2,
    NormalizationKC = 5,
    NormalizationKD = 6
};

// Combining exactly for the marks (Mn, Mc, Me) of Unicode 5.1.
TCombiningType MecsCombiningType(std::uint32_t CodePoint);

int MecsLengthC(const QString &S);
// 0 when S has no sequence k.
int MecsCCSToElementIndex(const QString &S, int Index);
TIndexCount MecsCCSToElementIndexCount(const QString &S, int Index, int Count);
int MecsCCSToElementLen(const QString &S, int Count);
int MecsElementToCCSIndex(const QString &S, int Index);
int MecsElementToCCSLen(const QString &S, int Count);
int MecsCCSLength(const QString &S, int Index);
QString MecsCopyC(const QString &S, int Index, int Count);
QString MecsLeftStrC(const QString &S, int Count);
QString MecsMidStrC(const QString &S, int Index, int Count);
QString MecsRightStrC(const QString &S, int Count);
void MecsDeleteC(QString &S, int Index, int Count);
void MecsInsertC(const QString &Source, QString &S, int Index);
int MecsNextCCSIndex(const QString &S, int Index);
// The sequences in reverse order, each with its marks in their own order.
QString MecsReverseStringC(const QString &S);
// On the text up to the NUL; 0 (and no advance) for a null or empty pointer.
int MecsStrCCSLength(const char16_t *P);
int MecsStrLenC(const char16_t *P);
const char16_t *MecsStrNextCCS(const char16_t *P);

// False, with Dst empty, for an unknown form or text with an unpaired
// surrogate. The empty text is normalised.
bool MecsNormalize(const QString &S, QString &Dst, TNORM_FORM Form);
bool MecsIsNormalized(const QString &S, TNORM_FORM Form);

// ---- East Asian width and locale mapping ----

enum TEastAsianWidth
{
    eawNeutral = 0,
    eawFullwidth = 1,
    eawHalfwidth = 2,
    eawWide = 3,
    eawNarrow = 4,
    eawAmbiguous = 5
};

// The East Asian Width of Unicode 5.1 (UAX #11): code points assigned later,
// and the private-use planes 15 and 16, are neutral.
TEastAsianWidth MecsEastAsianWidth(std::uint32_t CodePoint);

// Fullwidth and Wide are full width; Ambiguous is when AmbiguousIsFull is
// true. Without the flag the system locale decides (Far East: full width).
bool MecsIsFullWidth(std::uint32_t CodePoint);
bool MecsIsFullWidth(std::uint32_t CodePoint, bool AmbiguousIsFull);
// Index counts code points of S from 1; outside S the result is false.
bool MecsIsFullWidth(const QString &S, int Index);
bool MecsIsFullWidth(const QString &S, int Index, bool AmbiguousIsFull);
// Index counts characters of S in its code page from 1. Outside UTF-8 a
// character is full width when it takes more than one byte.
bool MecsIsFullWidth(const RawByteString &S, int Index);
bool MecsIsFullWidth(const RawByteString &S, int Index, bool AmbiguousIsFull, std::uint32_t CodePage);

// Two cells for every full-width character, one for every other.
int MecsStringWidth(const QString &S, bool AmbiguousIsFull);

// Locale mapping flags, with the values the Windows API gives them.
constexpr std::uint32_t LCMAP_LOWERCASE = 0x00000100;
constexpr std::uint32_t LCMAP_UPPERCASE = 0x00000200;
constexpr std::uint32_t LCMAP_SORTKEY = 0x00000400;
constexpr std::uint32_t LCMAP_BYTEREV = 0x00000800;
constexpr std::uint32_t LCMAP_HIRAGANA = 0x00100000;
constexpr std::uint32_t LCMAP_KATAKANA = 0x00200000;
constexpr std::uint32_t LCMAP_HALFWIDTH = 0x00400000;
constexpr std::uint32_t LCMAP_FULLWIDTH = 0x00800000;
constexpr std::uint32_t LCMAP_LINGUISTIC_CASING = 0x01000000;

// Maps S through the locale mapping (case, kana, full and half width). Locale
// 0 is the user's default locale. Flags the mapping does not support, or
// that contradict each other, give S unchanged.
QString MecsStrConv(const QString &S, std::uint32_t MapFlags, std::uint32_t Locale);
// The bytes are read and written in the code page recorded with S.
RawByteString MecsStrConv(const RawByteString &S, std::uint32_t MapFlags, std::uint32_t Locale);

// ---- HTML character references ----

// Escapes the double quote, &, < and > by name, and code points above
// U+FFFF as "&#x...;". The apostrophe stays as it is.
QString MecsHTMLEncode(const QString &S);
// Reads &amp; &lt; &gt; &quot; (any case) and numeric references, decimal
// or hexadecimal; every other "&" stays. A reference to a value that is no
// Unicode scalar value gives U+FFFD; &#0; gives nothing. The text ends at
// the first U+0000.
QString MecsHTMLDecode(const QString &S);
