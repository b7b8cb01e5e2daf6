// The runtime's general routines: case mapping and comparison, 1-based
// string routines, integer conversions, file names and files, and a few
// system services. Positions are 1-based and the routines are tolerant of
// positions and counts out of range, as their callers expect.
#pragma once

#include <memory>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Sets.h"
#include "platform/runtime/System.h"

// --- Case mapping and comparison ---------------------------------------------

// ASCII only: other characters stay as they are.
AnsiString UpperCase(const AnsiString& s);
AnsiString LowerCase(const AnsiString& s);
// All letters of Windows-1251, independent of any locale.
AnsiString AnsiUpperCase(const AnsiString& s);
AnsiString AnsiLowerCase(const AnsiString& s);

// Byte order; the result is < 0, 0 or > 0.
Integer CompareStr(const AnsiString& s1, const AnsiString& s2);
// Byte order after ASCII upper-casing; < 0, 0 or > 0.
Integer CompareText(const AnsiString& s1, const AnsiString& s2);
bool SameText(const AnsiString& s1, const AnsiString& s2);

// The collation of CompareString (CodePages.h); -1, 0 or 1.
Integer AnsiCompareStr(const AnsiString& s1, const AnsiString& s2);
Integer AnsiCompareText(const AnsiString& s1, const AnsiString& s2);
bool AnsiSameStr(const AnsiString& s1, const AnsiString& s2);
bool AnsiSameText(const AnsiString& s1, const AnsiString& s2);
// Zero-terminated texts; the L variants look at no more than maxLength
// characters of each.
Integer AnsiStrComp(const char* s1, const char* s2);
Integer AnsiStrIComp(const char* s1, const char* s2);
Integer AnsiStrLComp(const char* s1, const char* s2, Cardinal maxLength);
Integer AnsiStrLIComp(const char* s1, const char* s2, Cardinal maxLength);

// The same collation over UTF-16 text, and its case mapping, one code unit
// for one (the length is kept).
WideString WideUpperCase(const WideString& s);
WideString WideLowerCase(const WideString& s);
Integer WideCompareStr(const WideString& s1, const WideString& s2);
Integer WideCompareText(const WideString& s1, const WideString& s2);
bool WideSameText(const WideString& s1, const WideString& s2);

// --- Strings -------------------------------------------------------------------

// Remove blanks and control characters (everything up to ' ').
AnsiString Trim(const AnsiString& s);
AnsiString TrimLeft(const AnsiString& s);
AnsiString TrimRight(const AnsiString& s);

// 1-based position of sub in s, 0 when absent or when sub is empty.
Integer Pos(const AnsiString& sub, const AnsiString& s);
// The search starts at offset; an offset below 1 or beyond s gives 0.
Integer PosEx(const AnsiString& sub, const AnsiString& s, Integer offset = 1);
Integer AnsiPos(const AnsiString& sub, const AnsiString& s);

// count characters from index: an index below 1 counts as 1, what lies
// beyond the end is left out, a count <= 0 gives "".
AnsiString Copy(const AnsiString& s, Integer index, Integer count);
// Removes count characters from index; an index outside s changes nothing.
void Delete(AnsiString& s, Integer index, Integer count);
// Inserts source before index; an index below 1 inserts at the start, one
// beyond the end appends.
void Insert(const AnsiString& source, AnsiString& s, Integer index);

enum TReplaceFlag { rfReplaceAll, rfIgnoreCase };
using TReplaceFlags = TSet<TReplaceFlag>;
AnsiString StringReplace(const AnsiString& s, const AnsiString& oldPattern,
                         const AnsiString& newPattern, TReplaceFlags flags);

AnsiString StringOfChar(AnsiChar ch, Integer count);

// 'text' with every embedded quote doubled.
AnsiString QuotedStr(const AnsiString& s);
AnsiString AnsiQuotedStr(const AnsiString& s, AnsiChar quote);
// Reads a quoted text at source (which must start with quote), undoubling
// embedded quotes; source then points past the closing quote (or at the end
// when there is none). Text not starting with quote gives "" and leaves
// source where it was.
AnsiString AnsiExtractQuotedStr(const char*& source, AnsiChar quote);
// The unquoted text when s starts with quote, else s unchanged.
AnsiString AnsiDequotedStr(const AnsiString& s, AnsiChar quote);

// 1-based index of the last character of s found in delimiters, 0 if none.
Integer LastDelimiter(const AnsiString& delimiters, const AnsiString& s);
// Whether the character at the 1-based index is one of delimiters.
bool IsDelimiter(const AnsiString& delimiters, const AnsiString& s, Integer index);

enum TTextLineBreakStyle { tlbsLF, tlbsCRLF };
// Makes every CR, LF, CR LF and LF CR one line break of the given style.
AnsiString AdjustLineBreaks(const AnsiString& s, TTextLineBreakStyle style = tlbsCRLF);

// Breaks line into lines of at most maxCol characters at the characters of
// breakChars (kept at the end of their line), inserting breakStr; quoted
// parts ('...' or "...") are not broken, existing CR LF breaks restart the
// count.
AnsiString WrapText(const AnsiString& line, const AnsiString& breakStr,
                    const AnsiString& breakChars, Integer maxCol);
AnsiString WrapText(const AnsiString& line, Integer maxCol = 45);

// --- Integers ------------------------------------------------------------------

AnsiString IntToStr(Int64 value);
// Upper-case hex digits, at least digits of them; a negative value is shown
// in two's complement of its own width.
AnsiString IntToHex(Integer value, Integer digits);
AnsiString IntToHex(Cardinal value, Integer digits);
AnsiString IntToHex(Int64 value, Integer digits);
AnsiString IntToHex(UInt64 value, Integer digits);
// The value of a hexadecimal digit of either case; -1 for any other character.
Integer HexDigitValue(AnsiChar c);
// Two upper-case hexadecimal digits per byte.
AnsiString BytesToHex(const std::string& bytes);
// The bytes of the pairs of hexadecimal digits that text starts with:
// reading stops at the first pair that is not one, and a lone last digit is
// left out.
std::string HexToBytes(const AnsiString& text);

// The runtime's integer syntax: leading blanks, a sign, decimal digits or
// hexadecimal ones after "$", "0x" or "x". A hexadecimal value may fill the
// unsigned range of the type ("$FFFFFFFF" is -1). Anything else, trailing
// blanks included, raises EConvertError "'<text>' is not a valid integer
// value".
Integer StrToInt(const AnsiString& s);
Integer StrToIntDef(const AnsiString& s, Integer defaultValue);
bool TryStrToInt(const AnsiString& s, Integer& value);
Int64 StrToInt64(const AnsiString& s);
Int64 StrToInt64Def(const AnsiString& s, Int64 defaultValue);
bool TryStrToInt64(const AnsiString& s, Int64& value);

// --- File names ------------------------------------------------------------------

// "\" and "/" both separate folders; the routines that add a separator add
// PathDelim. A path beginning with "/" is absolute.
inline constexpr AnsiChar PathDelim = '/';

bool IsPathDelimiter(const AnsiString& s, Integer index);
// Up to and including the last separator.
AnsiString ExtractFilePath(const AnsiString& fileName);
// The same without the last separator, unless that is the root.
AnsiString ExtractFileDir(const AnsiString& fileName);
AnsiString ExtractFileName(const AnsiString& fileName);
// From the last "." of the name, the dot included; "" when none.
AnsiString ExtractFileExt(const AnsiString& fileName);
AnsiString ChangeFileExt(const AnsiString& fileName, const AnsiString& extension);
AnsiString IncludeTrailingPathDelimiter(const AnsiString& s);
// Drops one trailing separator; the root "/" stays.
AnsiString ExcludeTrailingPathDelimiter(const AnsiString& s);
// Absolute, with "." and ".." resolved and "/" as separator.
AnsiString ExpandFileName(const AnsiString& fileName);
// destName relative to the folder of baseName (a file, or a folder when it
// ends with a separator); destName itself when they share no folder.
AnsiString ExtractRelativePath(const AnsiString& baseName, const AnsiString& destName);

// --- Files ------------------------------------------------------------------------

// Attributes. On this platform: read-only is a file without the owner's
// write permission, hidden a name starting with ".", archive any regular
// file; system and volume never occur.
inline constexpr Integer faReadOnly = 0x01;
inline constexpr Integer faHidden = 0x02;
inline constexpr Integer faSysFile = 0x04;
inline constexpr Integer faVolumeID = 0x08;
inline constexpr Integer faDirectory = 0x10;
inline constexpr Integer faArchive = 0x20;
inline constexpr Integer faSymLink = 0x40;
inline constexpr Integer faAnyFile = 0x3F;

// A file (not a folder).
bool FileExists(const AnsiString& fileName);
bool DirectoryExists(const AnsiString& directory);
// Creates the folder with every missing parent; an empty name raises
// EInOutError.
bool ForceDirectories(const AnsiString& dir);
bool CreateDir(const AnsiString& dir);
// Removes an empty folder.
bool RemoveDir(const AnsiString& dir);
bool DeleteFile(const AnsiString& fileName);
bool RenameFile(const AnsiString& oldName, const AnsiString& newName);
// Copies the contents, the modification time and the read-only state; with
// failIfExists an existing target is left alone and the result is false.
bool CopyFile(const AnsiString& existingFileName, const AnsiString& newFileName, bool failIfExists);

// Modification time as a DOS date-time, -1 for a missing file.
Integer FileAge(const AnsiString& fileName);
bool FileAge(const AnsiString& fileName, TDateTime& fileDateTime);
TDateTime FileDateToDateTime(Integer fileDate);
Integer DateTimeToFileDate(TDateTime dateTime);
// fa* attributes, -1 for a missing file.
Integer FileGetAttr(const AnsiString& fileName);
// Only faReadOnly has an effect; 0 on success, else the system error code.
Integer FileSetAttr(const AnsiString& fileName, Integer attr);

struct TFindState;

struct TSearchRec {
  Integer Time = 0;  // DOS date-time
  Int64 Size = 0;
  Integer Attr = 0;
  AnsiString Name;
  Integer ExcludeAttr = 0;
  std::shared_ptr<TFindState> FindHandle;
};

// Lists the entries of a folder matching the mask of path ("*" and "?",
// letters compared without regard to case, "*.*" matching every name).
// Ordinary files are always found; hidden files, system files and folders
// ("." and ".." among them) only when attr asks for them. Returns 0 when an
// entry was found, else an error code: 2 nothing matches, 3 no such folder,
// 18 (FindNext) no more entries.
Integer FindFirst(const AnsiString& path, Integer attr, TSearchRec& f);
Integer FindNext(TSearchRec& f);
void FindClose(TSearchRec& f);

AnsiString GetCurrentDir();
bool SetCurrentDir(const AnsiString& dir);

// --- System ------------------------------------------------------------------------

// ParamStr(0) is the program's file; 1.. the command-line arguments; "" out
// of range.
AnsiString ParamStr(Integer index);
Integer ParamCount();
AnsiString GetEnvironmentVariable(const AnsiString& name);

// Milliseconds of a monotonic clock, wrapping like the system's counter.
Cardinal GetTickCount();
void Sleep(Cardinal milliseconds);
// number * numerator / denominator through 64 bits, rounded half away from
// zero; -1 when denominator is 0 or the result does not fit.
Integer MulDiv(Integer number, Integer numerator, Integer denominator);

struct TGUID {
  Cardinal D1 = 0;
  Word D2 = 0;
  Word D3 = 0;
  Byte D4[8] = {};
  friend bool operator==(const TGUID&, const TGUID&) = default;
};

// Fills guid with a new random GUID; returns 0 (success).
Integer CreateGUID(TGUID& guid);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper-case hex.
AnsiString GUIDToString(const TGUID& guid);
// The reverse; anything else raises EConvertError "'<text>' is not a valid
// GUID value".
TGUID StringToGUID(const AnsiString& s);
bool IsEqualGUID(const TGUID& a, const TGUID& b);
