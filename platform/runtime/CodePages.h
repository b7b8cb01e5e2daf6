// Code pages of the runtime: Windows-1251 (AnsiString), DOS 866 (OEM),
// UTF-16 (WideString) and UTF-8, the conversions at the Qt and file-system
// edges, locale-independent Windows-1251 case mapping, and the fixed Russian
// collation that stands in for the system's locale-ordered CompareString.
//
// Characters a target code page lacks become '?'. Malformed UTF-8 never
// fails: each bad sequence decodes to U+FFFD (and so to '?' in 8-bit text).
#pragma once

#include <QString>
#include <string>

#include "platform/runtime/System.h"

// UTF-8 bytes, as the formats and edges that require UTF-8 use them.
using UTF8String = std::string;

// Windows-1251 <-> UTF-16.
WideString AnsiToWide(const AnsiString& s);
AnsiString WideToAnsi(const WideString& s);

// Windows-1251 <-> UTF-8.
UTF8String AnsiToUtf8(const AnsiString& s);
AnsiString Utf8ToAnsi(const UTF8String& s);

// UTF-16 <-> UTF-8.
UTF8String Utf8Encode(const WideString& s);
WideString Utf8Decode(const UTF8String& s);
inline UTF8String UTF8Encode(const WideString& s) {
  return Utf8Encode(s);
}
inline UTF8String UTF8Encode(const AnsiString& s) {
  return AnsiToUtf8(s);
}
inline WideString UTF8Decode(const UTF8String& s) {
  return Utf8Decode(s);
}

// DOS 866 (the OEM code page of a Russian system) <-> Windows-1251. Both keep
// the length: one byte in, one byte out.
AnsiString OemToAnsi(const AnsiString& s);
AnsiString AnsiToOem(const AnsiString& s);
// In-place style of the same conversions over a buffer of length bytes
// (source and destination may be the same buffer).
void OemToCharBuff(const char* source, char* dest, Cardinal length);
void CharToOemBuff(const char* source, char* dest, Cardinal length);

// The Unicode character of one DOS 866 byte, and the byte of a character
// (-1 when the code page lacks it).
char16_t Cp866ToUnicode(unsigned char b);
int UnicodeToCp866(char32_t cp);

// Qt edges: display, clipboard text and everything else Qt shows.
QString ToQString(const AnsiString& s);
AnsiString FromQString(const QString& s);

// File-name edges. A path of the program may use "\" or "/" as separator; on
// disk it is UTF-8 with "/". FromNativePath gives the path back with "/".
std::string ToNativePath(const AnsiString& path);
AnsiString FromNativePath(const std::string& path);
QString ToQPath(const AnsiString& path);
AnsiString FromQPath(const QString& path);

// Case mapping of one Windows-1251 character, independent of any locale:
// Latin, Russian (Ё/ё included) and the other Cyrillic letters of the page.
AnsiChar AnsiUpperChar(AnsiChar c);
AnsiChar AnsiLowerChar(AnsiChar c);

// The locale-ordered comparison in the shape of the system call.
//
// The order is one fixed Russian collation, the same on every machine:
//   1. control characters, blanks, punctuation and symbols, in the order of
//      their Unicode code points (so " " < "!" < "-" < "." < "«" < "№");
//   2. digits 0..9;
//   3. Latin letters A..Z;
//   4. Cyrillic letters in the Russian alphabet order А Б В Г Д Е Ё Ж З И Й
//      К Л М Н О П Р С Т У Ф Х Ц Ч Ш Щ Ъ Ы Ь Э Ю Я, Ё being its own letter
//      right after Е; the other Cyrillic letters of the code page follow the
//      letter they derive from (Ґ Ѓ after Г, Ђ after Д, Є after Ё, Ѕ after З,
//      І Ї after И, Ј after Й, Ќ after К, Љ after Л, Њ after Н, Ћ after Т,
//      Ў after У, Џ after Ч).
// Texts compare character by character on these weights, a text that is a
// prefix of the other sorting first. Upper and lower case of a letter weigh
// the same; when texts differ only in case, the case-sensitive comparison
// puts lower case first at the first difference ("a" < "A" < "b"). Wide text
// uses the same weights; characters outside Windows-1251 come after all the
// others, in code point order of their upper case.
inline constexpr Cardinal LOCALE_USER_DEFAULT = 0x0400;
inline constexpr Cardinal LOCALE_SYSTEM_DEFAULT = 0x0800;
inline constexpr Cardinal NORM_IGNORECASE = 0x0001;
inline constexpr Integer CSTR_LESS_THAN = 1;
inline constexpr Integer CSTR_EQUAL = 2;
inline constexpr Integer CSTR_GREATER_THAN = 3;

// Compares two 8-bit texts; a length of -1 means "up to the terminating zero".
// Flags: 0 or NORM_IGNORECASE. The locale is accepted and ignored. Returns
// CSTR_LESS_THAN, CSTR_EQUAL or CSTR_GREATER_THAN (0 for a null text).
Integer CompareString(Cardinal locale, Cardinal flags, const char* s1, Integer length1,
                      const char* s2, Integer length2);
inline Integer CompareStringA(Cardinal locale, Cardinal flags, const char* s1, Integer length1,
                              const char* s2, Integer length2) {
  return CompareString(locale, flags, s1, length1, s2, length2);
}
// The same over UTF-16 text.
Integer CompareStringW(Cardinal locale, Cardinal flags, const char16_t* s1, Integer length1,
                       const char16_t* s2, Integer length2);
