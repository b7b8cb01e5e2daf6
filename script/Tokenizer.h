// The character-level reader under every script language: it holds the
// source text and a read position and reads one token of the kind its
// caller asks for. The syntax (keywords, comments, quotes ...) comes from a
// language grammar.
#pragma once

#include <bitset>
#include <set>
#include <vector>

#include "platform/runtime/System.h"

class TmvParser {
 public:
  TmvParser();

  // Restores every syntax setting to its default and empties the keyword
  // list; line tracking stays as it is.
  void ResetSyntax();

  // --- Syntax settings ---
  void AddKeyword(const AnsiString& word);
  void SetIdentChars(const AnsiString& text);
  // Adds the characters 128 to 255 (Cyrillic names).
  void AddHighIdentChars();
  bool IsIdentChar(char c) const { return FIdentChars[static_cast<unsigned char>(c)]; }
  // "opener,closer"
  void SetCommentBlock1(const AnsiString& text);
  void SetCommentBlock2(const AnsiString& text);
  AnsiString CommentLine1 = "//";
  AnsiString CommentLine2;
  AnsiString CommentBlock1Open = "{";
  AnsiString CommentBlock1Close = "}";
  AnsiString CommentBlock2Open = "(*";
  AnsiString CommentBlock2Close = "*)";
  char StringQuote = '\'';
  AnsiString HexSequence = "$";
  // A second prefix of hexadecimal numbers, read in either case ("&H"): empty
  // for none.
  AnsiString HexSequence2;
  bool SpecStrChar = false;
  bool SkipEOL = true;
  // 0: none.
  char SkipChar = 0;
  bool CaseSensitive = false;
  bool SkipSpace = true;
  bool UseY = true;

  // --- Text and position ---
  void SetText(const AnsiString& text);
  const AnsiString& Text() const { return FText; }
  Integer Size() const { return static_cast<Integer>(FText.size()); }
  Integer Position() const { return FPosition; }
  void SetPosition(Integer value);
  // The character at a 1-based position; the NUL behind the text (and
  // anything further) reads as 0.
  char CharAt(Integer position) const {
    return position >= 1 && position <= Size() ? FText[position - 1] : '\0';
  }

  // --- Readers: each returns "" when no token of its kind stands here ---
  void SkipSpaces();
  // Skips blanks and comments, then a run of line ends; true when there was one.
  bool GetLineEnd();
  bool IsKeyWord(const AnsiString& word) const;
  AnsiString GetIdentifier();
  AnsiString GetWord();
  AnsiString GetPunctuation();
  // The hex prefix of the result is always "$".
  AnsiString GetNumber();
  // The literal in single quotes, with character-code parts decoded.
  AnsiString GetString();
  // The text up to the '>' that closes an already-read '<'.
  AnsiString GetBracketText();

  // "line:column" of the read position (needs line tracking).
  AnsiString GetLineColumn() const;
  AnsiString PositionToLineColumn(Integer position) const;
  // The position of a line and column, -1 when the line does not exist.
  Integer LineColumnToPosition(const TPoint& point) const;

 private:
  AnsiString ReadWord();
  bool BeginsWith(Integer position, const AnsiString& s) const;
  bool IsBlank(char c) const;
  bool SkipComment();
  // The length of the hexadecimal prefix at the position; 0 for none.
  Integer HexPrefixAt(Integer position) const;
  bool ReadIntegerForm();
  bool ReadRealForm();
  bool ReadQuotedPart(AnsiString& text);
  bool ReadCharCodePart(AnsiString& text);

  AnsiString FText;
  Integer FPosition = 1;
  Integer FTokenStart = 1;
  std::vector<Integer> FLineStarts;
  std::bitset<256> FIdentChars;
  std::vector<AnsiString> FKeywords;
  // The keywords upper-cased, for the search that ignores case.
  std::set<AnsiString> FUpperKeywords;
};
