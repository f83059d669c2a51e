#pragma once

// Unit MECSUtils: conversions between UTF-16 text and code pages, the UTF-32
// and one-byte-per-character forms, the Japanese mapping fixes, byte-array
// helpers and the code-page, charset and font-charset tables.
//
// Text is QString (UTF-16) for both UnicodeString and WideString. Code pages
// are Windows code-page numbers; the converter underneath is ICU.

#include "platform/RawByteString.h"

#include <QString>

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
