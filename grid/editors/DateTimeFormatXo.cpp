/*
 * Turns an edit format such as "dd.mm.yyyy" into tables that tie text positions to date elements,
 * and edited text back into a Variant date. ParseEditFormat fills the element table, ParseElements
 * reads numbers from the text at those places, and ApplyElements merges them into the old value.
 * Stepping works on a map string from BuildElementMap instead. The scanner, BuildDisplayFormat and
 * BuildElementMap walk the format with the same backslash rule; it must stay equal in them, or
 * mask, text and map no longer line up. The clock and FormatSettings are read at the time of the
 * call.
 */
#include "grid/editors/DateTimeFormatXo.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/SysUtils.h"

namespace {

// The numbers index the element and part tables, so they must follow TDateTimeElementKindXo; -1
// marks a literal. Minutes are N because M is the month.
Integer ElementIndex(char letter) {
  switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'Y':
      return 0;
    case 'M':
      return 1;
    case 'D':
      return 2;
    case 'H':
      return 3;
    case 'N':
      return 4;
    case 'S':
      return 5;
    default:
      return -1;
  }
}

bool IsMaskSpecial(char c) {
  // The backslash is the mask's own escape and the underscore its blank
  // place: literal ones are escaped too.
  return std::string_view("!#09;<>AaCcLl\\_").find(c) != std::string_view::npos;
}

AnsiString Quoted(char letter) {
  return AnsiString("\"") + letter + "\"";
}

// One pass over the format: element runs and literals, in text order.
struct TFormatScanner {
  const AnsiString& Format;
  TDateTimeElementsXo Elements;
  AnsiString Body;
  // Counts characters of the edit text, not of the format: an escaped character adds one although
  // it takes two in the format.
  Integer TextPosition = 0;
  Integer RunElement = -1;
  char RunLetter = 0;
  Integer RunLength = 0;

  // Closes the open run, if there is one. TextPosition must still stand on the run's last letter:
  // in "dd.mm.yyyy" the month ends at 5 with length 2, so it starts at 5 - 2 + 1 = 4.
  void EndRun() {
    if (RunElement < 0)
      return;
    // A single letter and a three-letter year are refused here; longer runs have already failed in
    // Letter.
    const Integer wanted = RunElement == 0 ? (RunLength == 2 || RunLength == 4) : RunLength == 2;
    if (!wanted)
      throw Exception("Invalid datetime format element length: " + Quoted(RunLetter));
    // A second run would overwrite the first one's position, and RunOf looks at just the first run
    // of a letter.
    if (Elements[RunElement].Present)
      throw Exception("Duplicating datetime format element: " + Quoted(RunLetter));
    Elements[RunElement].Present = true;
    Elements[RunElement].Length = RunLength;
    Elements[RunElement].Position = TextPosition - RunLength + 1;
    RunElement = -1;
  }

  void Letter(Integer element, char letter, std::size_t formatPosition) {
    if (element != RunElement) {
      EndRun();
      RunElement = element;
      RunLetter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
      RunLength = 0;
    }
    ++RunLength;
    // Raised at the first letter too many, so the 1-based position points at it: "ddd" fails at 3.
    if (RunLength > (element == 0 ? 4 : 2))
      throw Exception("Element in EditFormat: \"" + Format +
                      "\" is too long. Pos: " + IntToStr(static_cast<Integer>(formatPosition) + 1));
    ++TextPosition;
    Body += '9';
  }

  void Literal(char c) {
    EndRun();
    ++TextPosition;
    if (IsMaskSpecial(c))
      Body += '\\';
    Body += c;
  }

  void Run() {
    for (std::size_t i = 0; i < Format.size(); ++i) {
      const char c = Format[i];
      // A backslash that ends the format has nothing to escape and becomes a literal itself.
      if (c == '\\' && i + 1 < Format.size()) {
        Literal(Format[++i]);
        continue;
      }
      const Integer element = ElementIndex(c);
      if (element >= 0)
        Letter(element, c, i);
      else
        Literal(c);
    }
    EndRun();
  }
};

}  // namespace

void ParseEditFormat(const AnsiString& format, TDateTimeElementsXo& elements, AnsiString& mask) {
  TFormatScanner scanner{format, {}, {}};
  scanner.Run();
  // Reached only when the scan raised nothing, so a bad format leaves both outputs as they were.
  // "dd.mm.yyyy" gives the mask "!99.99.9999;1; ".
  elements = scanner.Elements;
  mask = "!" + scanner.Body + ";1; ";
}

AnsiString BuildDisplayFormat(const AnsiString& format) {
  AnsiString result;
  AnsiString literals;
  // Writes the gathered literals as one quoted piece, and must run before a letter or separator is
  // added to keep the order: "dd.mm.yyyy" becomes DD'.'MM'.'YYYY.
  auto flush = [&] {
    if (literals.empty())
      return;
    result += "'";
    for (char c : literals)
      result += c == '\'' ? AnsiString("''") : AnsiString(1, c);
    result += "'";
    literals.clear();
  };
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c == '\\' && i + 1 < format.size()) {
      literals += format[++i];
    } else if (ElementIndex(c) >= 0) {
      flush();
      result += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    } else if (c == '/' || c == ':') {
      // Left unquoted, so the runtime puts the locale's separator here; an escaped "/" or ":" is
      // quoted and shown as it is.
      flush();
      result += c;
    } else {
      literals += c;
    }
  }
  flush();
  return result;
}

// With the current year C: a two-digit year goes into C - 60 .. C + 39.
Integer ExpandTwoDigitYear(Integer year) {
  if (year > 99)
    return year;
  Word current = 0, month = 0, day = 0;
  DecodeDate(Now(), current, month, day);
  // With 2024 as the current year, start is 1964: 64 becomes 1964, while 63 first becomes 1963,
  // lies before start and moves on to 2063.
  const Integer start = current - 60;
  year += (start / 100) * 100;
  if (year < start)
    year += 100;
  return year;
}

bool ParseElements(const AnsiString& text, const TDateTimeElementsXo& elements,
                   TDateTimePartsXo& parts) {
  bool complete = true;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    parts[i] = -1;
    const TDateTimeElementXo& element = elements[i];
    if (!element.Present)
      continue;
    const std::size_t start = static_cast<std::size_t>(element.Position - 1);
    const AnsiString piece =
        start < text.size() ? text.substr(start, static_cast<std::size_t>(element.Length)) : "";
    AnsiString digits;
    bool valid = true;
    // Blanks are skipped, so "5 " and " 5" both read as 5; another character spoils the whole
    // part.
    for (char c : piece) {
      if (c >= '0' && c <= '9')
        digits += c;
      else if (c != ' ')
        valid = false;
    }
    // The part stays -1 and the loop goes on, so the caller gets the readable parts even when the
    // answer is false.
    if (!valid || digits.empty()) {
      complete = false;
      continue;
    }
    parts[i] = StrToInt(digits);
    if (i == static_cast<std::size_t>(dteYear))
      parts[i] = ExpandTwoDigitYear(parts[i]);
  }
  return complete;
}

namespace {

// Brings parts into range and completes the date from today.
void FixParts(TDateTimePartsXo& p) {
  Word year = 0, month = 0, day = 0;
  DecodeDate(Date(), year, month, day);
  if (p[0] <= 0)
    p[0] = year;
  if (p[1] <= 0)
    p[1] = month;
  if (p[2] <= 0)
    p[2] = day;
  p[1] = std::min<Integer>(p[1], 12);
  p[0] = ExpandTwoDigitYear(std::min<Integer>(p[0], 9999));
  p[2] = std::min<Integer>(p[2], DaysInAMonth(static_cast<Word>(p[0]), static_cast<Word>(p[1])));
  for (Integer i = 3; i < 6; ++i)
    p[i] = std::max<Integer>(p[i], 0);
  if (p[3] > 23)
    p[3] = 23;
  for (Integer i = 4; i < 6; ++i)
    if (p[i] >= 60)
      p[i] = 59;
}

}  // namespace

namespace {

bool PartsMakeADateTime(const TDateTimePartsXo& p) {
  // Three negative date parts count as a date left blank beside a time and pass; a mix of read and
  // unread ones fails.
  const bool noDate = p[0] < 0 && p[1] < 0 && p[2] < 0;
  if (!noDate) {
    if (p[0] < 1 || p[0] > 9999 || p[1] < 1 || p[1] > 12 || p[2] < 1 ||
        p[2] > DaysInAMonth(static_cast<Word>(p[0]), static_cast<Word>(p[1])))
      return false;
  }
  return p[3] >= 0 && p[3] <= 23 && p[4] >= 0 && p[4] <= 59 && p[5] >= 0 && p[5] <= 59;
}

}  // namespace

bool ApplyElements(const TDateTimePartsXo& parts, const TDateTimeElementsXo& elements,
                   Variant& value, bool fix) {
  if (std::all_of(parts.begin(), parts.end(), [](Integer p) { return p < 0; })) {
    value = Null();
    return true;
  }
  TDateTimePartsXo p = parts;
  if (fix) {
    FixParts(p);
  } else {
    // Elements outside the format get neutral numbers just for the check; one that is in the
    // format but unread stays -1 for PartsMakeADateTime to judge.
    for (std::size_t i = 0; i < p.size(); ++i)
      if (!elements[i].Present)
        p[i] = i < 3 ? 1 : 0;
  }
  if (!PartsMakeADateTime(p)) {
    value = Null();
    return false;
  }
  // Used when the old value is empty, else overwritten by its components. The last entry, the
  // milliseconds, has no element and so carries over.
  Word base[7] = {1900, 1, 1, 0, 0, 0, 0};
  if (!VarIsNull(value) && !VarIsEmpty(value)) {
    const TDateTime old = VarToDateTime(value);
    DecodeDate(old, base[0], base[1], base[2]);
    DecodeTime(old, base[3], base[4], base[5], base[6]);
  }
  // Parts the format lacks are left out even when FixParts filled them, so a time format keeps the
  // old date.
  for (std::size_t i = 0; i < p.size(); ++i)
    if (elements[i].Present && (i < 3 ? p[i] > 0 : p[i] >= 0))
      base[i] = static_cast<Word>(p[i]);
  TDateTime date = 0;
  TDateTime time = 0;
  // Kept and typed components may not fit together: an old 31 January edited through "mm/yyyy" to
  // month 2 asks for 31 February and fails here.
  if (!TryEncodeDate(base[0], base[1], base[2], date) ||
      !TryEncodeTime(base[3], base[4], base[5], base[6], time)) {
    value = Null();
    return false;
  }
  // Before the epoch day the time of day counts away from it, as the
  // runtime decodes such values.
  value = VarFromDateTime(date >= 0 ? date + time : date - time);
  return true;
}

AnsiString BuildElementMap(const AnsiString& format) {
  AnsiString map;
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c == '\\' && i + 1 < format.size()) {
      ++i;
      map += ' ';
    } else if (ElementIndex(c) >= 0) {
      map += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    } else {
      map += c == '/' || c == ':' ? c : ' ';
    }
  }
  return map;
}

namespace {

// The map's "/" and ":" stand for the locale's separators, which the text
// shows.
bool IsSeparatorAt(const AnsiString& map, Integer position) {
  const char c = map[static_cast<std::size_t>(position - 1)];
  return c == '/' || c == ':' || c == FormatSettings.DateSeparator ||
         c == FormatSettings.TimeSeparator;
}

// The 1-based position limited to the map, moved past a separator; 0 when
// that leaves the map.
Integer ElementPosition(const AnsiString& map, Integer position) {
  const Integer size = static_cast<Integer>(map.size());
  // A caret behind the last character counts as on it: 11 in a map of ten becomes 10.
  position = std::clamp<Integer>(position, 1, size);
  if (size > 0 && IsSeparatorAt(map, position))
    ++position;
  return position <= size ? position : 0;
}

// The first run of letter in map: [start, end).
std::pair<std::size_t, std::size_t> RunOf(const AnsiString& map, char letter) {
  const std::size_t start = map.find(letter);
  std::size_t end = start;
  while (end < map.size() && map[end] == letter)
    ++end;
  return {start, end};
}

struct TElementRange {
  Integer Low;
  Integer High;
};

TElementRange RangeOf(Integer element) {
  switch (element) {
    case dteYear:
      return {1, 9999};
    case dteMonth:
      return {1, 12};
    case dteDay:
      return {1, 31};
    case dteHour:
      return {0, 23};
    default:
      return {0, 59};
  }
}

}  // namespace

bool StepElementAt(const AnsiString& text, const AnsiString& map, bool up, AnsiString& newText,
                   Integer& length, Integer& position) {
  const Integer p = ElementPosition(map, position);
  if (p == 0)
    return false;
  const char letter = map[static_cast<std::size_t>(p - 1)];
  const Integer element = ElementIndex(letter);
  if (element < 0)
    return false;
  const auto [start, end] = RunOf(map, letter);
  const Integer runLength = static_cast<Integer>(end - start);
  const AnsiString current = start < text.size() ? Trim(text.substr(start, end - start)) : "";
  // Blank or unreadable text counts as 0, so an empty day steps up to 1 and down to 31.
  Integer number = StrToIntDef(current, 0);
  const TElementRange range = RangeOf(element);
  // Hour 23 goes up to 0 and hour 0 down to 23. Year 0 lies below its range, so "00" steps down to
  // 9999, which two places show as "99".
  if (up)
    number = number < range.Low ? range.Low : number >= range.High ? range.Low : number + 1;
  else
    number = number <= range.Low || number > range.High ? range.High : number - 1;
  // A two-place year keeps its last two digits.
  AnsiString digits = IntToStr(number);
  if (static_cast<Integer>(digits.size()) > runLength)
    digits = digits.substr(digits.size() - static_cast<std::size_t>(runLength));
  // After the cut above the digits fit the run; longer ones would make this unsigned difference
  // wrap.
  digits.insert(0, static_cast<std::size_t>(runLength) - digits.size(), '0');
  AnsiString padded = text;
  if (padded.size() < end)
    padded.resize(end, ' ');
  newText = padded.substr(0, start) + digits + padded.substr(end);
  length = runLength;
  position = static_cast<Integer>(start) + 1;
  return true;
}

void FindElementAt(const AnsiString& editFormat, Integer& position, Integer& length) {
  const AnsiString map = BuildElementMap(editFormat);
  const Integer p = ElementPosition(map, position);
  // When no element is found, position stays as it came and the zero length tells the caller.
  length = 0;
  if (p == 0 || ElementIndex(map[static_cast<std::size_t>(p - 1)]) < 0)
    return;
  const auto [start, end] = RunOf(map, map[static_cast<std::size_t>(p - 1)]);
  position = static_cast<Integer>(start) + 1;
  length = static_cast<Integer>(end - start);
}

bool LocaleHasFourDigitYear() {
  return UpperCase(FormatSettings.ShortDateFormat).find("YYY") != AnsiString::npos;
}

AnsiString DefaultDateEditFormat(bool fourDigitYear) {
  const AnsiString shortFormat = UpperCase(FormatSettings.ShortDateFormat);
  // The first of these letters decides alone: "d.M.yyyy" gives day first, and so does a format
  // with none of them.
  const std::size_t order = shortFormat.find_first_of("DMY");
  const char first = order == AnsiString::npos ? 'D' : shortFormat[order];
  const AnsiString year = fourDigitYear ? "YYYY" : "YY";
  if (first == 'M')
    return "MM/DD/" + year;
  if (first == 'Y')
    return year + "/MM/DD";
  return "DD/MM/" + year;
}

AnsiString DefaultTimeEditFormat() {
  return "HH:NN:SS";
}
