/*
 * Cuts script text into words, numbers, strings and punctuation by moving a one-based read
 * position over it. SetText loads the text, and the syntax settings decide what counts as a
 * comment, quote, hex prefix or identifier. SkipSpaces passes blanks and comments and marks where
 * the token starts; words and numbers are then cut out from that mark up to the read position. A
 * reader that finds no token of its kind returns an empty text, so a caller can try one after
 * another.
 */
#include "script/Tokenizer.h"

#include <algorithm>

#include "platform/runtime/SysUtils.h"

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

Integer HexValue(char c) {
  if (IsDigit(c))
    return c - '0';
  // Setting bit 0x20 turns an upper-case letter into lower case, so "B" and "b" both give 11. The
  // character must already have passed IsHexDigit.
  return (c | 0x20) - 'a' + 10;
}

// The opener and closer of a "opener,closer" setting.
void SplitPair(const AnsiString& text, AnsiString& opener, AnsiString& closer) {
  // "{,}" gives "{" and "}". Without a comma the whole text is the opener and the closer is empty;
  // anything from a second comma on is dropped.
  const std::size_t comma = text.find(',');
  opener = text.substr(0, comma);
  closer = comma == AnsiString::npos ? AnsiString() : text.substr(comma + 1);
  const std::size_t next = closer.find(',');
  if (next != AnsiString::npos)
    closer.erase(next);
}

}  // namespace

TmvParser::TmvParser() {
  ResetSyntax();
}

// Sets Pascal-like defaults and forgets all keywords, so keywords and other settings for a
// language must be applied after this call. The text, the position and UseY are not touched.
void TmvParser::ResetSyntax() {
  FKeywords.clear();
  FUpperKeywords.clear();
  SetIdentChars("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz");
  CommentLine1 = "//";
  CommentLine2.clear();
  SetCommentBlock1("{,}");
  SetCommentBlock2("(*,*)");
  StringQuote = '\'';
  HexSequence = "$";
  HexSequence2.clear();
  SpecStrChar = false;
  SkipEOL = true;
  SkipChar = 0;
  CaseSensitive = false;
  SkipSpace = true;
}

// Both spellings are stored, so IsKeyWord can follow CaseSensitive even if it changes after the
// keywords were added.
void TmvParser::AddKeyword(const AnsiString& word) {
  FKeywords.push_back(word);
  FUpperKeywords.insert(AnsiUpperCase(word));
}

void TmvParser::SetIdentChars(const AnsiString& text) {
  FIdentChars.reset();
  for (char c : text)
    FIdentChars.set(static_cast<unsigned char>(c));
}

// Must follow SetIdentChars, which clears the whole set before filling it.
void TmvParser::AddHighIdentChars() {
  for (Integer c = 128; c < 256; ++c)
    FIdentChars.set(c);
}

void TmvParser::SetCommentBlock1(const AnsiString& text) {
  SplitPair(text, CommentBlock1Open, CommentBlock1Close);
}

void TmvParser::SetCommentBlock2(const AnsiString& text) {
  SplitPair(text, CommentBlock2Open, CommentBlock2Close);
}

void TmvParser::SetText(const AnsiString& text) {
  FText = text;
  FPosition = 1;
  FTokenStart = 1;
  FLineStarts.clear();
  // UseY has to be set before the text is loaded; otherwise there is no line table and positions
  // cannot be turned into lines.
  if (!UseY)
    return;
  // Each entry is the number of characters before its line: "ab", a line feed and "cd" give 0 and
  // 3.
  FLineStarts.push_back(0);
  for (std::size_t i = 0; i < FText.size(); ++i)
    if (FText[i] == '\n')
      FLineStarts.push_back(static_cast<Integer>(i + 1));
}

void TmvParser::SetPosition(Integer value) {
  FPosition = value;
  FTokenStart = value;
}

// An empty s never matches, which is how a cleared comment or hex setting is switched off.
bool TmvParser::BeginsWith(Integer position, const AnsiString& s) const {
  return !s.empty() && position >= 1 && position <= Size() &&
         FText.compare(position - 1, s.size(), s) == 0;
}

bool TmvParser::IsBlank(char c) const {
  const auto code = static_cast<unsigned char>(c);
  // With SkipEOL off a carriage return stops the skipping so that GetLineEnd can see it; a line
  // feed is still blank.
  return code <= 32 && (SkipEOL || c != '\r');
}

// One comment at the read position, skipped; false when there is none.
bool TmvParser::SkipComment() {
  if (FPosition >= Size())
    return false;
  // Most positions start no comment: their first character rules out
  // every opener at once.
  const char first = CharAt(FPosition);
  auto mayOpen = [first](const AnsiString& opener) {
    return !opener.empty() && opener[0] == first;
  };
  if (!mayOpen(CommentLine1) && !mayOpen(CommentLine2) && !mayOpen(CommentBlock1Open) &&
      !mayOpen(CommentBlock2Open))
    return false;
  if (BeginsWith(FPosition, CommentLine1) || BeginsWith(FPosition, CommentLine2)) {
    // When line ends count, a comment behind code stops at the carriage return and leaves that
    // line end to be read. A comment that begins its line takes the carriage return along, so the
    // line yields no line end of its own.
    const bool beginsLine = FPosition == 1 || CharAt(FPosition - 1) == '\n';
    while (FPosition <= Size() && CharAt(FPosition) != '\n') {
      if (!SkipEOL && !beginsLine && CharAt(FPosition) == '\r')
        break;
      ++FPosition;
    }
    return true;
  }
  const AnsiString* closer = nullptr;
  if (BeginsWith(FPosition, CommentBlock1Open)) {
    FPosition += static_cast<Integer>(CommentBlock1Open.size());
    closer = &CommentBlock1Close;
  } else if (BeginsWith(FPosition, CommentBlock2Open)) {
    FPosition += static_cast<Integer>(CommentBlock2Open.size());
    closer = &CommentBlock2Close;
  } else {
    return false;
  }
  // The first closer ends the comment, so blocks do not nest. If there is none, the rest of the
  // text is comment and the position ends one past the last character.
  while (FPosition <= Size() && !BeginsWith(FPosition, *closer))
    ++FPosition;
  if (FPosition <= Size())
    FPosition += static_cast<Integer>(closer->size());
  else
    FPosition = Size() + 1;
  return true;
}

// A skip character swallows the line end that follows it, once nothing else
// is left to skip behind it. The pending count keeps this iterative, so that
// a long run of skip characters cannot exhaust the stack.
void TmvParser::SkipSpaces() {
  Integer pendingLineEnds = 0;
  for (;;) {
    while (FPosition <= Size() && IsBlank(CharAt(FPosition)))
      ++FPosition;
    if (SkipChar && FPosition <= Size() && CharAt(FPosition) == SkipChar) {
      ++FPosition;
      ++pendingLineEnds;
      continue;
    }
    if (SkipComment())
      continue;
    if (pendingLineEnds == 0)
      break;
    // Takes up one pending skip character and removes the line end behind it, then goes round
    // again because the next line may begin with blanks or comments.
    --pendingLineEnds;
    while (CharAt(FPosition) == '\r' || CharAt(FPosition) == '\n')
      ++FPosition;
  }
  FTokenStart = FPosition;
}

// Reports a line end only where SkipSpaces leaves one, which takes SkipEOL to be off. A run of
// several is consumed as one, so empty lines do not count separately.
bool TmvParser::GetLineEnd() {
  SkipSpaces();
  if (CharAt(FPosition) != '\r' && CharAt(FPosition) != '\n')
    return false;
  while (CharAt(FPosition) == '\r' || CharAt(FPosition) == '\n')
    ++FPosition;
  return true;
}

AnsiString TmvParser::ReadWord() {
  if (SkipSpace)
    SkipSpaces();
  const char c = CharAt(FPosition);
  // Digits belong to the identifier characters but may not come first; that keeps numbers for
  // GetNumber.
  if (FPosition > Size() || !IsIdentChar(c) || IsDigit(c))
    return AnsiString();
  while (FPosition <= Size() && IsIdentChar(CharAt(FPosition)))
    ++FPosition;
  return FText.substr(FTokenStart - 1, FPosition - FTokenStart);
}

bool TmvParser::IsKeyWord(const AnsiString& word) const {
  if (CaseSensitive)
    return std::find(FKeywords.begin(), FKeywords.end(), word) != FKeywords.end();
  return FUpperKeywords.count(AnsiUpperCase(word)) > 0;
}

// A keyword gives an empty text although the position has already moved past it. A caller that
// wants to read it another way has to set the position back.
AnsiString TmvParser::GetIdentifier() {
  AnsiString word = ReadWord();
  return IsKeyWord(word) ? AnsiString() : word;
}

AnsiString TmvParser::GetWord() {
  return ReadWord();
}

// Skips no blanks first, unlike the other readers. The ranges are the printable ASCII characters
// other than space, letters and digits, so an underscore counts too.
AnsiString TmvParser::GetPunctuation() {
  const auto c = static_cast<unsigned char>(CharAt(FPosition));
  const bool punctuation = (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) ||
                           (c >= 123 && c <= 126);
  if (!punctuation || FPosition > Size())
    return AnsiString();
  ++FPosition;
  return AnsiString(1, static_cast<char>(c));
}

// Returns the length of the prefix, or 0 if there is none. Only the second sequence ignores letter
// case: set to "0x", it also matches "0X".
Integer TmvParser::HexPrefixAt(Integer position) const {
  if (BeginsWith(position, HexSequence))
    return static_cast<Integer>(HexSequence.size());
  const auto size = static_cast<Integer>(HexSequence2.size());
  if (size > 0 && position >= 1 && position + size - 1 <= Size() &&
      SameText(FText.substr(position - 1, size), HexSequence2))
    return size;
  return 0;
}

bool TmvParser::ReadIntegerForm() {
  // The prefix is tried before plain digits, as otherwise "0x1F" would be read as the number 0. A
  // prefix with no hex digit behind it fails and leaves the position alone.
  if (const Integer prefix = HexPrefixAt(FPosition)) {
    const Integer start = FPosition + prefix;
    if (IsHexDigit(CharAt(start))) {
      FPosition = start;
      while (IsHexDigit(CharAt(FPosition)))
        ++FPosition;
      return true;
    }
    return false;
  }
  if (!IsDigit(CharAt(FPosition)))
    return false;
  while (IsDigit(CharAt(FPosition)))
    ++FPosition;
  return true;
}

bool TmvParser::ReadRealForm() {
  if (!ReadIntegerForm())
    return false;
  if (CharAt(FPosition) == '.') {
    // Fails when no digit follows the dot, with the position already past the whole part. In
    // "1..5" GetNumber then goes back and reads just the integer "1", leaving the range dots.
    if (!IsDigit(CharAt(FPosition + 1)))
      return false;
    ++FPosition;
    while (IsDigit(CharAt(FPosition)))
      ++FPosition;
  }
  const char e = CharAt(FPosition);
  if (e == 'E' || e == 'e') {
    // The exponent is tested with a separate position that is taken over only if digits follow, so
    // in "2em" just the "2" is read.
    Integer p = FPosition + 1;
    if (CharAt(p) == '+' || CharAt(p) == '-')
      ++p;
    if (IsDigit(CharAt(p))) {
      while (IsDigit(CharAt(p)))
        ++p;
      FPosition = p;
    }
  }
  return true;
}

AnsiString TmvParser::GetNumber() {
  if (SkipSpace)
    SkipSpaces();
  const Integer start = FPosition;
  if (!ReadRealForm()) {
    FPosition = start;
    if (!ReadIntegerForm()) {
      FPosition = start;
      return AnsiString();
    }
  }
  AnsiString result = FText.substr(FTokenStart - 1, FPosition - FTokenStart);
  // Whatever prefix the language uses, the result carries "$": with "0x" as the prefix, "0x1F" is
  // returned as "$1F".
  if (const Integer prefix = HexPrefixAt(start); prefix > 0 && start >= FTokenStart)
    result.replace(start - FTokenStart, prefix, "$");
  return result;
}

// Adds one quoted piece to text. The piece is collected separately and added only once the closing
// quote is found; without it the position goes back to the start and text stays unchanged.
bool TmvParser::ReadQuotedPart(AnsiString& text) {
  const char q = StringQuote;
  if (CharAt(FPosition) != q || FPosition > Size())
    return false;
  const Integer start = FPosition;
  AnsiString part;
  for (;;) {
    ++FPosition;
    const char c = CharAt(FPosition);
    if (SpecStrChar && c == '\\') {
      const char d = static_cast<char>(CharAt(FPosition + 1) | 0x20);
      if (d == 'n' || d == 'r') {
        part += d == 'n' ? '\n' : '\r';
        ++FPosition;
      } else if (d == 'x') {
        FPosition += 2;
        Integer value = 0;
        bool digits = false;
        while (IsHexDigit(CharAt(FPosition))) {
          // The mask keeps a long run of digits from overflowing. Only the low byte is used in the
          // end: \x41 and \x141 both give "A".
          value = (value * 16 + HexValue(CharAt(FPosition))) & 0xFFFF;
          digits = true;
          ++FPosition;
        }
        if (digits)
          part += static_cast<char>(value & 0xFF);
        // Steps back onto the last digit, because the loop begins each round by moving forward.
        --FPosition;
      } else {
        part += CharAt(FPosition + 1);
        ++FPosition;
      }
    } else if (c == q) {
      // With backslash escapes on, a quote always ends the piece. Otherwise a doubled quote stands
      // for one: 'it''s' is read as it's.
      if (SpecStrChar || CharAt(FPosition + 1) != q)
        break;
      part += q;
      ++FPosition;
    } else {
      part += c;
    }
    const auto at = static_cast<unsigned char>(CharAt(FPosition));
    // Control characters other than the tab end the scan, so a string cannot run across a line
    // end.
    if (FPosition > Size() || (at != '\t' && at < 32))
      break;
  }
  if (CharAt(FPosition) == q && FPosition <= Size()) {
    ++FPosition;
    text += part;
    return true;
  }
  FPosition = start;
  return false;
}

// Reads a character given by its code: #65 and #$41 both add "A". A code above 255 keeps its low
// byte.
bool TmvParser::ReadCharCodePart(AnsiString& text) {
  if (CharAt(FPosition) != '#')
    return false;
  const Integer start = FPosition;
  ++FPosition;
  const Integer digitsStart = FPosition;
  if (!ReadIntegerForm()) {
    FPosition = start;
    return false;
  }
  AnsiString digits = FText.substr(digitsStart - 1, FPosition - digitsStart);
  Integer value = 0;
  const Integer prefix = HexPrefixAt(digitsStart);
  for (std::size_t i = prefix; i < digits.size(); ++i)
    value = (value * (prefix > 0 ? 16 : 10) + HexValue(digits[i])) & 0xFFFF;
  text += static_cast<char>(value & 0xFF);
  return true;
}

AnsiString TmvParser::GetString() {
  if (SkipSpace)
    SkipSpaces();
  AnsiString text;
  bool read = false;
  // Pieces that touch are joined into one string, as in 'ab'#13'cd'. The quotes added to the
  // result tell an empty string, returned as two quotes, from no string at all.
  while (ReadQuotedPart(text) || ReadCharCodePart(text))
    read = true;
  return read ? "'" + text + "'" : AnsiString();
}

AnsiString TmvParser::GetBracketText() {
  const Integer start = FPosition;
  // The depth starts at 1 because the opening bracket has already been read. From "a[1]>b" the
  // result is "a[1]", with the position left on the ">". Brackets inside quotes are not counted,
  // and without a closing one the rest of the text is returned.
  Integer depth = 1;
  bool inSingle = false;
  bool inDouble = false;
  for (; FPosition <= Size(); ++FPosition) {
    const char c = CharAt(FPosition);
    if (c == '"' && !inSingle) {
      inDouble = !inDouble;
    } else if (c == '\'' && !inDouble) {
      inSingle = !inSingle;
    } else if (!inSingle && !inDouble) {
      if (c == '<' || c == '[')
        ++depth;
      else if ((c == '>' || c == ']') && --depth == 0)
        break;
    }
  }
  return FText.substr(start - 1, FPosition - start);
}

AnsiString TmvParser::PositionToLineColumn(Integer position) const {
  if (FLineStarts.empty())
    return AnsiString();
  const auto it = std::lower_bound(FLineStarts.begin(), FLineStarts.end(), position);
  const auto line = static_cast<Integer>(it - FLineStarts.begin());
  const Integer column = position - FLineStarts[std::max(line - 1, 0)];
  return std::to_string(line) + ":" + std::to_string(column);
}

AnsiString TmvParser::GetLineColumn() const {
  return PositionToLineColumn(FPosition);
}

Integer TmvParser::LineColumnToPosition(const TPoint& point) const {
  if (point.Y < 1 || point.Y > static_cast<Integer>(FLineStarts.size()))
    return -1;
  return FLineStarts[point.Y - 1] + point.X;
}
