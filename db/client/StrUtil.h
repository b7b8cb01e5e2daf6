// Text routines shared by the database-access library: text tests and edits,
// search and replace, GUID text, date text, LIKE matching, string-list
// helpers and the test whether an SQL identifier must be double-quoted.
//
// All routines work on 8-bit (Windows-1251) text unless a wide string is
// named. Positions are 1-based and a search that finds nothing answers 0.
// A "blank" is any character of code 32 or less.
#pragma once

#include "platform/runtime/Strings.h"
#include "platform/runtime/SysUtils.h"
#include "platform/runtime/System.h"
#include "platform/runtime/Variants.h"

// --- Text tests and edits ------------------------------------------------------

// After leading '+'/'-' signs: non-empty and only digits and '.'.
bool IsNumericText(const AnsiString& s);
// Empty, or only blanks (scanning from the start / from the end).
bool HasOnlyBlanks(const AnsiString& s);
bool IsEmptyAfterTrim(const AnsiString& s);
// Without leading and trailing blanks.
AnsiString TrimBlanks(const AnsiString& s);
void TrimInPlace(AnsiString& s);
void TrimRightInPlace(AnsiString& s);
// Without leading and trailing tab, LF, CR and space (other control
// characters stay).
AnsiString TrimWhitespace(const AnsiString& s);
// Positions of the first and the last character above code 32; for a text
// of blanks only, first is Length + 1 and last is 0.
void BlankBounds(const AnsiString& s, Integer& first, Integer& last);
// Only a-z and A-Z change case.
AnsiString AsciiUpperCase(const AnsiString& s);
// Upper-cases positions from..to (to = 0: to the end).
void AsciiUpperCaseRange(AnsiString& s, Integer from, Integer to);
void AsciiLowerCaseInPlace(AnsiString& s);
// The locale's upper case (every Windows-1251 letter).
void UpperCaseInPlace(AnsiString& s);
void WideUpperCaseInPlace(WideString& s);
// Exact; or, when not case-sensitive, equal lengths and every byte pair
// equal or differing by exactly 32.
bool StringsMatch(const AnsiString& s1, const AnsiString& s2, bool caseSensitive);
// Equal lengths, then exact, or equal by the locale's comparison ignoring
// case.
bool SameStrings(bool ignoreCase, const AnsiString& a, const AnsiString& b);
// An empty prefix, or s begins with it exactly.
bool HasPrefix(const AnsiString& prefix, const AnsiString& s);
bool WideHasPrefix(const WideString& prefix, const WideString& s);
// At least 5 characters beginning with "OLD_", "NEW_" or "MAS_" in any case:
// the parameter-name prefixes of the modifying statements.
bool StartsWithOldPrefix(const AnsiString& name);
bool StartsWithNewPrefix(const AnsiString& name);
bool StartsWithMasterPrefix(const AnsiString& name);
// count copies of ch; empty for count <= 0.
AnsiString RepeatChar(AnsiChar ch, Integer count);
AnsiString ChooseText(bool condition, const AnsiString& a, const AnsiString& b);
// s equals one of items[0..high] exactly.
bool IsInStringArray(const AnsiString& s, const AnsiString* items, Integer high);
// Split at the first "="; without one the value is empty.
AnsiString ValueAfterEqualSign(const AnsiString& s);
void SplitNameValue(const AnsiString& s, AnsiString& name, AnsiString& value);
// When s, blanks ignored, starts and ends with the same quote (" or '), the
// text between them; otherwise s.
AnsiString RemoveEnclosingQuotes(const AnsiString& s);
// Length of a NUL-terminated text, 0 for none.
Integer PCharLength(const char* text);
WideString Utf8TextToWide(const std::string& text);
WideString VariantUtf8ToWide(const Variant& v);

// --- Search and replace ----------------------------------------------------------

Integer FirstCharPos(AnsiChar ch, const AnsiString& s);
Integer CharPosFrom(AnsiChar ch, const AnsiString& s, Integer from);
// First sub at or after from.
Integer PosFrom(const AnsiString& sub, const AnsiString& s, Integer from);
// The smallest non-zero position of any character of chars.
Integer FirstOfCharsPos(const AnsiString& chars, const AnsiString& s);
// Word found in text ignoring case (the locale's upper case when localeCase,
// else ASCII) where it stands at the start or after a character of before,
// and is followed by a character of after or by the end.
Integer WholeWordPos(const AnsiString& word, const AnsiString& text, const AnsiString& before,
                     bool localeCase, const AnsiString& after);
// count characters from from, clipped at the end; empty when from lies past
// the end or count <= 0.
AnsiString CopyRange(const AnsiString& s, Integer from, Integer count);
void CopyRangeTo(const AnsiString& s, AnsiString& dest, Integer index, Integer count);
// The n-th (1-based) word separated by characters of delimiters; empty when
// there are fewer words.
AnsiString NthWord(Integer n, const AnsiString& s, const AnsiString& delimiters);
Integer CountDelimitedWords(const AnsiString& s, const AnsiString& delimiters);
// Every occurrence replaced in one pass, case-sensitively.
AnsiString ReplaceAllText(const AnsiString& s, const AnsiString& oldText,
                          const AnsiString& newText);
// The same, matching without regard to case (locale or ASCII case).
AnsiString ReplaceAllIgnoringCase(const AnsiString& s, const AnsiString& oldText,
                                  const AnsiString& newText, bool localeCase);
// The same as ReplaceAllText, only within positions from..to.
AnsiString ReplaceInRange(const AnsiString& s, const AnsiString& oldText, const AnsiString& newText,
                          Integer to, Integer from);

// --- GUIDs ----------------------------------------------------------------------------

bool GuidsEqual(const TGUID& a, const TGUID& b);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hexadecimal.
AnsiString GuidToText(const TGUID& guid);
// Writes the 38 characters of the text into buffer (no terminating NUL).
void WriteGuidChars(const TGUID& guid, char* buffer);
// Raises EConvertError "'<text>' is not a valid GUID value" for anything
// that is not such a text.
TGUID TextToGuid(const AnsiString& text);
// The byte comparison of text with the GUID's text (< 0, 0 or > 0).
Integer CompareTextWithGuid(const AnsiString& text, const TGUID& guid);

// --- Dates ----------------------------------------------------------------------------

enum TDateTimeTextKind { dtkDateTime = 0, dtkDate = 1, dtkTime = 2 };
// Reads a date and/or time written as "dd.mm.yyyy", "mm/dd/yyyy",
// "yyyy-mm-dd" or "dd-MON-yyyy" and gives it back in the locale's form. A
// date text without ".", "/" and "-" comes back upper-cased ("TODAY"). Uses
// and restores the process-wide format settings: GUI thread only.
AnsiString NormalizeDateTimeText(const AnsiString& s, TDateTimeTextKind kind);
// Replaces the first of JAN..DEC found in s (exact case) by its two-digit
// number, then every "-" by the locale's date separator; true when a month
// name was found.
bool MonthNameToNumber(AnsiString& s);
TDateTime StrToDateTimeWithFormat(const AnsiString& text, const AnsiString& format);

// --- LIKE -------------------------------------------------------------------------------

// SQL LIKE: '%' any run (empty included), '_' one character; case-sensitive.
bool MatchesLikePattern(const AnsiString& s, const AnsiString& pattern);
bool WideMatchesLikePattern(const WideString& s, const WideString& pattern);
// The matcher with the given wildcards.
bool LikePatternMatch(const AnsiString& s, const AnsiString& pattern, AnsiChar anyRun,
                      AnsiChar oneChar);
// Normalises a '*'/'?' mask: after a '*', further '*' and '?' are dropped.
AnsiString NormalizeLikePattern(const AnsiString& pattern);

// --- String lists ---------------------------------------------------------------------

// Empty, or every line empty after trimming.
bool AreAllLinesBlank(TStrings* list);
void DeleteEmptyLines(TStrings* list);
// CompareStr for a case-sensitive list, else CompareText.
Integer CompareListItems(const TStringList* list, Integer index1, Integer index2);
// Binary search of list items lo..min(hi, last) for key by the list's rule
// (useLocale: the locale's comparison). Found: true and index at the match
// (the first of equal items when duplicates are accepted); otherwise index
// is where key would be inserted.
bool FindInSortedRange(const TStringList* list, const AnsiString& key, Integer lo, Integer hi,
                       bool useLocale, Integer& index);
// dest := the items of source (with their objects) that exclude lacks.
void ListDifference(TStrings* source, const TStringList* exclude, TStrings* dest);

// --- SQL identifiers ----------------------------------------------------------------

// Whether name must be double-quoted for the server to take it character
// for character (reserved words, lower case, other characters).
bool IsExactIdentifierQuotingNeeded(const AnsiString& name);
// The same when case does not matter (lower-case letters are fine).
bool IsIdentifierQuotingNeeded(const AnsiString& name);
