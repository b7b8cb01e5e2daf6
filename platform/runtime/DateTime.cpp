/*
 * Converts between calendar dates, clock times, text and TDateTime, a floating-point count of days
 * from 30.12.1899 whose fraction is the time of day. Decoding first splits a value into an integer
 * day number and time units, and the calendar arithmetic then runs on integers. Text output goes
 * through TDateTimeWriter, which interprets a format string, and text input through
 * TDateTimeScanner, which consumes the text from left to right. Overloads without settings use the
 * global FormatSettings. The clock source is shared state: once replaced, it also affects how
 * dates with a short or absent year are read.
 */
#include "platform/runtime/DateTime.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "platform/runtime/Exceptions.h"

namespace {

// Row 0 is for common years and row 1 for leap years, so the result of IsLeapYear serves directly
// as the row index.
constexpr Word kMonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

// Days since 01.01.0001 of the first day of Year.
Integer DaysBeforeYear(Integer year) {
  // Counts only completed years, so year 1 gives 0 and 01.01.0001 becomes day number 1.
  const Integer y = year - 1;
  return y * 365 + y / 4 - y / 100 + y / 400;
}

// The day number of a time stamp as year, month, day; zeros before 0001.
void DecodeDayNumber(Integer dayNumber, Word& year, Word& month, Word& day) {
  year = month = day = 0;
  if (dayNumber <= 0)
    return;
  // From here t is a zero-based day offset, peeled off in cycles of 400, 100, 4 and 1 years.
  Integer t = dayNumber - 1;
  Integer y = 1;
  y += 400 * (t / 146097);
  t %= 146097;
  Integer i = t / 36524;
  t %= 36524;
  // The last day of a 400-year cycle would count as a fifth century. For 31.12.0400, t is 146096,
  // which gives i = 4 and t = 0; stepping back gives i = 3 and t = 36524, which keeps the day in
  // year 400.
  if (i == 4) {
    --i;
    t += 36524;
  }
  y += i * 100;
  y += 4 * (t / 1461);
  t %= 1461;
  i = t / 365;
  t %= 365;
  // The same correction for day 366 of a leap year, whose offset 1460 within four years would
  // otherwise start a fifth year.
  if (i == 4) {
    --i;
    t += 365;
  }
  y += i;
  const Word* days = kMonthDays[IsLeapYear(static_cast<Word>(y))];
  Integer m = 0;
  while (t >= days[m])
    t -= days[m++];
  year = static_cast<Word>(y);
  month = static_cast<Word>(m + 1);
  day = static_cast<Word>(t + 1);
}

// Days since 30.12.1899, from the time stamp's day number.
TDateTime DayNumberToDateTime(Integer dayNumber) {
  return dayNumber - DateDelta;
}

// ---- Writing ----

AnsiString Padded(Integer value, Integer width) {
  // Width is a minimum: longer numbers are not cut.
  AnsiString digits = std::to_string(value);
  if (static_cast<Integer>(digits.size()) < width)
    digits.insert(0, width - digits.size(), '0');
  return digits;
}

// Only the text is folded to upper case, so prefix must be given in capitals. Text that ends
// before the prefix does is no match.
bool StartsWithNoCase(const AnsiString& text, size_t pos, const char* prefix) {
  for (size_t i = 0; prefix[i]; ++i) {
    if (pos + i >= text.size())
      return false;
    if (std::toupper(static_cast<unsigned char>(text[pos + i])) != prefix[i])
      return false;
  }
  return true;
}

// Expands one format string for one value. The value is decoded once in the constructor, so nested
// formats print the same moment. The settings are held by reference and must outlive the writer.
class TDateTimeWriter {
 public:
  TDateTimeWriter(TDateTime value, const TFormatSettings& settings) : FSettings(settings) {
    DecodeDate(value, FYear, FMonth, FDay);
    DecodeTime(value, FHour, FMin, FSec, FMSec);
    FDayOfWeek = DayOfWeek(value);
  }

  AnsiString Write(const AnsiString& format) {
    Append(format.empty() ? AnsiString("C") : format, 0);
    return FOut;
  }

 private:
  // Nested formats (c, ddddd, t ...) expand two levels deep at most.
  void Append(const AnsiString& format, Integer depth) {
    // Without this limit a ShortDateFormat that itself contains "ddddd" or "c" would expand itself
    // endlessly.
    if (depth > 2)
      return;
    // Holds the last letter seen in this format. Separators and quoted text leave it alone, so in
    // "hh:mm" the m still follows an h and means minutes. Each nested format starts afresh.
    char lastToken = ' ';
    size_t pos = 0;
    while (pos < format.size()) {
      const char starter = format[pos];
      char token = static_cast<char>(std::toupper(static_cast<unsigned char>(starter)));
      if (token >= 'A' && token <= 'Z') {
        if (token == 'M' && lastToken == 'H')
          token = 'N';
        lastToken = token;
      }
      size_t count = 1;
      auto takeRun = [&] {
        // Compares with the character as written, so a change of letter case ends the run: "Mm" is
        // two specifiers.
        while (pos + count < format.size() && format[pos + count] == starter)
          ++count;
      };
      switch (token) {
        case 'Y':
          takeRun();
          // One or two letters give the year within its century, 2005 as 05; three or more give at
          // least four digits.
          FOut += count <= 2 ? Padded(FYear % 100, 2) : Padded(FYear, 4);
          break;
        case 'M':
          takeRun();
          // The name arrays below are indexed by the month number itself, so January is at 1. The
          // day names likewise start at 1, with Sunday.
          if (count <= 2)
            FOut += Padded(FMonth, static_cast<Integer>(count));
          else if (count == 3)
            FOut += FSettings.ShortMonthNames[FMonth];
          else
            FOut += FSettings.LongMonthNames[FMonth];
          break;
        case 'D':
          takeRun();
          if (count <= 2)
            FOut += Padded(FDay, static_cast<Integer>(count));
          else if (count == 3)
            FOut += FSettings.ShortDayNames[FDayOfWeek];
          else if (count == 4)
            FOut += FSettings.LongDayNames[FDayOfWeek];
          else
            Append(count == 5 ? FSettings.ShortDateFormat : FSettings.LongDateFormat, depth + 1);
          break;
        case 'H': {
          takeRun();
          Integer hour = FHour;
          // The search begins after this run of h, since the run's own letters would otherwise end
          // it at once.
          if (TwelveHourClock(format, pos + count)) {
            // Maps 0 to 12 and 13 to 1, while 12 stays 12.
            hour %= 12;
            if (hour == 0)
              hour = 12;
          }
          FOut += Padded(hour, count >= 2 ? 2 : 1);
          break;
        }
        case 'N':
          takeRun();
          FOut += Padded(FMin, count >= 2 ? 2 : 1);
          break;
        case 'S':
          takeRun();
          FOut += Padded(FSec, count >= 2 ? 2 : 1);
          break;
        case 'Z':
          takeRun();
          // Milliseconds are written as a whole number, not as a decimal fraction: 5 ms is "5"
          // with one z and "005" with three.
          FOut += Padded(FMSec, count >= 2 ? 3 : 1);
          break;
        case 'T':
          takeRun();
          Append(count == 1 ? FSettings.ShortTimeFormat : FSettings.LongTimeFormat, depth + 1);
          break;
        case 'C':
          takeRun();
          Append(FSettings.ShortDateFormat, depth + 1);
          // At midnight only the date is written. Milliseconds are not looked at, so half a second
          // past midnight also prints without a time.
          if (FHour != 0 || FMin != 0 || FSec != 0) {
            FOut += ' ';
            Append(FSettings.LongTimeFormat, depth + 1);
          }
          break;
        case 'A':
          // The specifier's length replaces the run count, because its letters differ and takeRun
          // could not measure it.
          count = AppendAmPm(format, pos);
          break;
        case '/':
          FOut += FSettings.DateSeparator;
          break;
        case ':':
          FOut += FSettings.TimeSeparator;
          break;
        case '"':
        case '\'': {
          // An unclosed quote takes the rest of the format. The count then points one past the
          // end, which simply ends the loop.
          const auto close = format.find(starter, pos + 1);
          const auto end = close == AnsiString::npos ? format.size() : close;
          FOut += format.substr(pos + 1, end - pos - 1);
          count = end - pos + 1;
          break;
        }
        default:
          FOut += starter;
      }
      pos += count;
    }
  }

  // An hour is on the 12-hour clock when an am/pm specifier follows it
  // before the next hour specifier.
  static bool TwelveHourClock(const AnsiString& format, size_t pos) {
    // Letters inside quotes are literal text, so an h or "am/pm" there must not decide the clock.
    bool quoted = false;
    for (; pos < format.size(); ++pos) {
      const char ch = format[pos];
      if (ch == '"' || ch == '\'') {
        quoted = !quoted;
      } else if (quoted) {
        continue;
      } else if (ch == 'h' || ch == 'H') {
        // Each hour looks only as far as the next one: at 13:05, "h:nn am/pm h" gives "1:05 pm
        // 13".
        return false;
      } else if (StartsWithNoCase(format, pos, "AM/PM") || StartsWithNoCase(format, pos, "A/P") ||
                 StartsWithNoCase(format, pos, "AMPM")) {
        return true;
      }
    }
    return false;
  }

  // Writes an am/pm specifier at Pos and returns its length; a lone "a" is
  // written as it stands.
  size_t AppendAmPm(const AnsiString& format, size_t pos) {
    const bool pm = FHour >= 12;
    if (StartsWithNoCase(format, pos, "AMPM")) {
      // This form takes its words from the settings; the two slashed forms copy their letters from
      // the format itself.
      FOut += pm ? FSettings.TimePMString : FSettings.TimeAMString;
      return 4;
    }
    if (StartsWithNoCase(format, pos, "AM/PM")) {
      FOut += format.substr(pm ? pos + 3 : pos, 2);  // keeps the letter case written
      return 5;
    }
    if (StartsWithNoCase(format, pos, "A/P")) {
      FOut += format[pm ? pos + 2 : pos];
      return 3;
    }
    FOut += format[pos];
    return 1;
  }

  const TFormatSettings& FSettings;
  Word FYear, FMonth, FDay, FHour, FMin, FSec, FMSec, FDayOfWeek;
  AnsiString FOut;
};

// ---- Reading ----

// A cursor over the text being read, with the runtime's scanning rules:
// blanks are skipped before every number, separator and word.
class TDateTimeScanner {
 public:
  // Both arguments are kept by reference, so the text and settings must outlive the scanner. A
  // failed scan does not move the cursor back, so another attempt needs a new scanner.
  TDateTimeScanner(const AnsiString& text, const TFormatSettings& settings)
      : FText(text), FSettings(settings) {}

  bool AtEnd() {
    SkipBlanks();
    return FPos >= FText.size();
  }

  // Reads two or three numbers first and gives them their meaning afterwards from the order in
  // ShortDateFormat. The result is set only when the numbers form a real date.
  bool ScanDate(TDateTime& value) {
    Integer n1, n2, n3;
    Integer l1, l2, l3;
    if (!ScanNumber(n1, l1) || !ScanChar(FSettings.DateSeparator) || !ScanNumber(n2, l2))
      return false;
    Integer year, month, day;
    const char order = DateOrder();
    // A second separator commits to a third number; without one the date has two parts and takes
    // the current year.
    if (ScanChar(FSettings.DateSeparator)) {
      if (!ScanNumber(n3, l3))
        return false;
      Integer yearLength;
      if (order == 'Y') {
        year = n1, yearLength = l1, month = n2, day = n3;
      } else if (order == 'M') {
        year = n3, yearLength = l3, month = n1, day = n2;
      } else {
        year = n3, yearLength = l3, month = n2, day = n1;
      }
      // The digits typed decide, not the value: "05" is expanded to a full year, while "0005"
      // stays year 5.
      if (yearLength <= 2)
        year = ExpandYear(year);
    } else {
      year = YearOf(Now());
      if (order == 'D') {
        day = n1, month = n2;
      } else {
        month = n1, day = n2;
      }
    }
    ScanChar(FSettings.DateSeparator);  // a trailing separator is allowed
    // The limits are tested before the casts to Word, so a number too large cannot be narrowed
    // into a valid one.
    return year <= 9999 && month <= 12 && day <= 31 &&
           TryEncodeDate(static_cast<Word>(year), static_cast<Word>(month), static_cast<Word>(day),
                         value);
  }

  // Accepts an hour with optional minutes, seconds and milliseconds, and a morning or afternoon
  // designator either before or after them.
  bool ScanTime(TDateTime& value) {
    Integer baseHour = AmPm();
    Integer hour, min = 0, sec = 0, msec = 0, length;
    if (!ScanNumber(hour, length))
      return false;
    if (ScanChar(FSettings.TimeSeparator)) {
      if (!ScanNumber(min, length))
        return false;
      if (ScanChar(FSettings.TimeSeparator)) {
        if (!ScanNumber(sec, length))
          return false;
        // The digits after the decimal separator are a count of milliseconds: ".5" is 5 ms, and
        // ".500" is half a second.
        if (ScanChar(FSettings.DecimalSeparator) && !ScanNumber(msec, length))
          return false;
      }
    }
    // The trailing designator is tried only if none came first. A second one stays unread and
    // makes the callers' AtEnd test fail.
    if (baseHour < 0)
      baseHour = AmPm();
    if (baseHour >= 0) {
      // With a designator the hour must be 1 to 12. Twelve becomes 0 before the offset is added,
      // so 12 am is 0, 12 pm is 12 and 3 pm is 15.
      if (hour == 0 || hour > 12)
        return false;
      if (hour == 12)
        hour = 0;
      hour += baseHour;
    }
    return hour < 24 && min < 60 && sec < 60 && msec < 1000 &&
           TryEncodeTime(static_cast<Word>(hour), static_cast<Word>(min), static_cast<Word>(sec),
                         static_cast<Word>(msec), value);
  }

 private:
  void SkipBlanks() {
    while (FPos < FText.size() && FText[FPos] == ' ')
      ++FPos;
  }

  // Up to four digits.
  bool ScanNumber(Integer& value, Integer& length) {
    SkipBlanks();
    const size_t start = FPos;
    value = 0;
    // Stops once the value reaches 1000, which also rules out overflow: "12345" yields 1234 and
    // leaves the 5 for the next scan. The length includes leading zeros.
    while (FPos < FText.size() && std::isdigit(static_cast<unsigned char>(FText[FPos])) &&
           value < 1000)
      value = value * 10 + (FText[FPos++] - '0');
    length = static_cast<Integer>(FPos - start);
    return length > 0;
  }

  bool ScanChar(char ch) {
    SkipBlanks();
    if (FPos < FText.size() && FText[FPos] == ch) {
      ++FPos;
      return true;
    }
    return false;
  }

  bool ScanWord(const AnsiString& word) {
    SkipBlanks();
    // An empty word must not match, or an unset designator would be found everywhere. The
    // subtraction cannot wrap, as FPos never passes the end of the text.
    if (word.empty() || FText.size() - FPos < word.size())
      return false;
    for (size_t i = 0; i < word.size(); ++i)
      if (std::toupper(static_cast<unsigned char>(FText[FPos + i])) !=
          std::toupper(static_cast<unsigned char>(word[i])))
        return false;
    FPos += word.size();
    return true;
  }

  // 0 for a morning designator, 12 for an afternoon one, -1 for none.
  Integer AmPm() {
    // The configured word is tried first, then the English one, so "AM" and "PM" are understood
    // under any settings.
    if (ScanWord(FSettings.TimeAMString) || ScanWord("AM"))
      return 0;
    if (ScanWord(FSettings.TimePMString) || ScanWord("PM"))
      return 12;
    return -1;
  }

  // 'D', 'M' or 'Y': the first of day, month and year in ShortDateFormat.
  char DateOrder() const {
    for (char ch : FSettings.ShortDateFormat) {
      const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      if (up == 'D' || up == 'M' || up == 'Y')
        return up;
    }
    // With none of the three letters in the format, the month is taken to come first.
    return 'M';
  }

  Integer ExpandYear(Integer year) const {
    // Finds the year with these last digits in the hundred years starting at base. With 2024 as
    // the current year and a window of 50, base is 1974: 80 becomes 1980, while 30 gives 1930,
    // lies below base and moves to 2030. A window of 0 keeps the current century.
    const Integer base = YearOf(Now()) - FSettings.TwoDigitYearCenturyWindow;
    year += base / 100 * 100;
    if (FSettings.TwoDigitYearCenturyWindow > 0 && year < base)
      year += 100;
    return year;
  }

  const AnsiString& FText;
  const TFormatSettings& FSettings;
  size_t FPos = 0;
};

TDateTime Combine(TDateTime date, TDateTime time) {
  // Before day zero the fraction still counts forward through the day, so it is subtracted: day -1
  // at 06:00 is -1.25, not -0.75.
  return date >= 0 ? date + time : date - time;
}

TDateTime FromLocalTime(const std::tm& tm, Integer msec) {
  // The C library counts years from 1900 and months from 0. A leap second is reported as 60, which
  // EncodeTime would reject, so it is held at 59.
  return EncodeDate(static_cast<Word>(tm.tm_year + 1900), static_cast<Word>(tm.tm_mon + 1),
                    static_cast<Word>(tm.tm_mday)) +
         EncodeTime(static_cast<Word>(tm.tm_hour), static_cast<Word>(tm.tm_min),
                    static_cast<Word>(std::min(tm.tm_sec, 59)), static_cast<Word>(msec));
}

}  // namespace

bool IsLeapYear(Word year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

Word DaysInAMonth(Word year, Word month) {
  if (month < 1 || month > 12)
    throw EConvertError("Invalid argument to date encode");
  return kMonthDays[IsLeapYear(year)][month - 1];
}

TDateTime EncodeDate(Word year, Word month, Word day) {
  TDateTime date = 0;
  if (!TryEncodeDate(year, month, day, date))
    throw EConvertError("Invalid argument to date encode");
  return date;
}

// Leaves date unchanged on failure, so a caller may keep a default in it.
bool TryEncodeDate(Word year, Word month, Word day, TDateTime& date) {
  if (year < 1 || year > 9999 || month < 1 || month > 12)
    return false;
  const Word* days = kMonthDays[IsLeapYear(year)];
  if (day < 1 || day > days[month - 1])
    return false;
  // Adds the full months before this one: 1 March 2024 is 1 + 31 + 29 = 61.
  Integer dayOfYear = day;
  for (Integer m = 0; m < month - 1; ++m)
    dayOfYear += days[m];
  date = DayNumberToDateTime(DaysBeforeYear(year) + dayOfYear);
  return true;
}

namespace {

// The day number and the whole milliseconds of the day of a value.
TTimeStamp HeldTimeStamp(TDateTime value) {
  // Rounding to the finer unit first absorbs floating-point noise; the division then drops the
  // last digit. A time of 999.9 ms thus stays at 999 and does not show as the next second, as
  // rounding straight to milliseconds would make it.
  const TFineTimeStamp fine = DateTimeToFineTimeStamp(value);
  return TTimeStamp{fine.Time / 10, fine.Date};
}

}  // namespace

// A value before 01.01.0001 that is still within the accepted range gives zeros for all three
// parts; beyond that range EInvalidOp is raised.
void DecodeDate(TDateTime date, Word& year, Word& month, Word& day) {
  DecodeDayNumber(HeldTimeStamp(date).Date, year, month, day);
}

TDateTime EncodeTime(Word hour, Word min, Word sec, Word msec) {
  TDateTime time = 0;
  if (!TryEncodeTime(hour, min, sec, msec, time))
    throw EConvertError("Invalid argument to time encode");
  return time;
}

bool TryEncodeTime(Word hour, Word min, Word sec, Word msec, TDateTime& time) {
  if (hour >= 24 || min >= 60 || sec >= 60 || msec >= 1000)
    return false;
  // The factors are floating-point, so the sum is formed without integer overflow. 06:00 gives
  // 21600000 of 86400000 ms, or 0.25.
  time = (hour * 3600000.0 + min * 60000.0 + sec * 1000.0 + msec) / MSecsPerDay;
  return true;
}

void DecodeTime(TDateTime time, Word& hour, Word& min, Word& sec, Word& msec) {
  Integer ms = HeldTimeStamp(time).Time;
  hour = static_cast<Word>(ms / 3600000);
  ms %= 3600000;
  min = static_cast<Word>(ms / 60000);
  ms %= 60000;
  sec = static_cast<Word>(ms / 1000);
  msec = static_cast<Word>(ms % 1000);
}

Word DayOfWeek(TDateTime date) {
  const Integer dayNumber = HeldTimeStamp(date).Date;
  // Day number 1 was a Monday and yields 2, so Sunday is 1 and Saturday 7. The second modulo keeps
  // the result in range for negative day numbers, where % gives a negative remainder.
  return static_cast<Word>(((dayNumber % 7) + 7) % 7 + 1);
}

Word YearOf(TDateTime date) {
  Word y, m, d;
  DecodeDate(date, y, m, d);
  return y;
}

Word MonthOf(TDateTime date) {
  Word y, m, d;
  DecodeDate(date, y, m, d);
  return m;
}

Word DayOf(TDateTime date) {
  Word y, m, d;
  DecodeDate(date, y, m, d);
  return d;
}

namespace {
TNowSource& NowSource() {
  // A local static is built on first use, so it is ready even when called during the
  // initialization of other globals.
  static TNowSource source;
  return source;
}
}  // namespace

// An empty source puts the system clock back in charge.
void SetNowSource(TNowSource source) {
  NowSource() = std::move(source);
}

TDateTime Now() {
  // Date, Time and the scanner's year rules all read the clock through here, so an installed
  // source governs them too.
  if (NowSource())
    return NowSource()();
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // Taken from the same reading as the seconds; a second reading could fall in the next second and
  // pair the wrong parts.
  const auto msec = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) %
                    std::chrono::seconds(1);
  std::tm tm{};
  localtime_r(&seconds, &tm);
  return FromLocalTime(tm, static_cast<Integer>(msec.count()));
}

TDateTime Date() {
  return std::trunc(Now());
}

TDateTime Time() {
  // The clock is read once, so both terms belong to the same moment even around midnight.
  const TDateTime now = Now();
  return now - std::trunc(now);
}

// Moves by calendar months and keeps the time of day, shortening the day where the target month is
// too short.
TDateTime IncMonth(TDateTime date, Integer months) {
  Word year, month, day;
  DecodeDate(date, year, month, day);
  // Counts months from zero so that division and remainder carry the year: January 2024 plus 1 is
  // 24289, which is 2024 and month index 1, February. The 31st then becomes the 29th. Reaching
  // year 10000 makes EncodeDate raise EConvertError.
  const Integer total = year * 12 + (month - 1) + months;
  const auto newYear = static_cast<Word>(total / 12);
  const auto newMonth = static_cast<Word>(total % 12 + 1);
  const Word lastDay = DaysInAMonth(newYear, newMonth);
  const TDateTime newDate = EncodeDate(newYear, newMonth, std::min(day, lastDay));
  // The magnitude is taken because dates before day zero have a negative fraction; Combine
  // restores the sign.
  const TDateTime timeOfDay = std::fabs(date - std::trunc(date));
  return Combine(newDate, timeOfDay);
}

TDateTime IncDay(TDateTime date, Integer days) {
  return date + days;
}

// Counts full 24-hour spans in either direction, not changes of date: from 23:00 to 01:00 the next
// day is 0. Milliseconds form a continuous scale, which raw values before 30.12.1899 do not.
Integer DaysBetween(TDateTime now, TDateTime then) {
  const Int64 a = TimeStampToMSecs(DateTimeToTimeStamp(now));
  const Int64 b = TimeStampToMSecs(DateTimeToTimeStamp(then));
  return static_cast<Integer>(std::llabs(a - b) / MSecsPerDay);
}

// The time of day is dropped, so the result is midnight on the first.
TDateTime StartOfTheMonth(TDateTime date) {
  Word year, month, day;
  DecodeDate(date, year, month, day);
  return EncodeDate(year, month, 1);
}

TDateTime EndOfTheMonth(TDateTime date) {
  Word year, month, day;
  DecodeDate(date, year, month, day);
  return EncodeDate(year, month, DaysInAMonth(year, month)) + EncodeTime(23, 59, 59, 999);
}

namespace {

// The day number and the time of day counted in units of which unitsPerDay
// make a day, to the nearest unit: the day by the whole part with its sign,
// the time by the fraction's magnitude (-1.25 is 29.12.1899 06:00).
template <typename Stamp>
Stamp SplitDateTime(TDateTime dateTime, Integer unitsPerDay) {
  // Beyond 31.12.9999 and before 01.01.0001 lie no calendar days.
  if (!(std::fabs(dateTime) < 3000000.0))
    throw EInvalidOp("Invalid floating point operation");
  // The whole value is rounded before it is split, so a time that rounds up to a full day carries
  // into the day and stamp.Time stays below unitsPerDay. NaN does not get this far, because the
  // negated comparison above is true for it as well.
  const auto units =
      static_cast<Int64>(std::nearbyint(static_cast<long double>(dateTime) * unitsPerDay));
  // With milliseconds, -1.25 is -108000000 units: the magnitude leaves 21600000, which is 06:00,
  // and one whole day, whose sign is put back below.
  const Int64 magnitude = std::llabs(units);
  Stamp stamp;
  stamp.Time = static_cast<Integer>(magnitude % unitsPerDay);
  const Int64 days = magnitude / unitsPerDay;
  stamp.Date = static_cast<Integer>((units < 0 ? -days : days) + DateDelta);
  return stamp;
}

}  // namespace

// Rounds to the nearest millisecond, unlike DecodeTime, which cuts off what lies below one.
TTimeStamp DateTimeToTimeStamp(TDateTime dateTime) {
  return SplitDateTime<TTimeStamp>(dateTime, MSecsPerDay);
}

TFineTimeStamp DateTimeToFineTimeStamp(TDateTime dateTime) {
  return SplitDateTime<TFineTimeStamp>(dateTime, TimeUnitsPerDay);
}

TDateTime TimeStampToDateTime(const TTimeStamp& timeStamp) {
  // Day numbers start at 1, and a time of a full day or more would spill into the next date, so
  // both are refused.
  if (timeStamp.Date <= 0 || timeStamp.Time < 0 || timeStamp.Time >= MSecsPerDay)
    throw EConvertError("'" + std::to_string(timeStamp.Time) + "." +
                        std::to_string(timeStamp.Date) + "' is not a valid timestamp");
  return Combine(DayNumberToDateTime(timeStamp.Date),
                 static_cast<TDateTime>(timeStamp.Time) / MSecsPerDay);
}

Int64 TimeStampToMSecs(const TTimeStamp& timeStamp) {
  // Widened before multiplying, as present-day day numbers times the milliseconds of a day far
  // exceed 32 bits.
  return static_cast<Int64>(timeStamp.Date) * MSecsPerDay + timeStamp.Time;
}

// Undoes TimeStampToMSecs for counts that are not negative. Nothing is checked here;
// TimeStampToDateTime rejects a stamp that is out of range.
TTimeStamp MSecsToTimeStamp(Int64 msecs) {
  TTimeStamp stamp;
  stamp.Date = static_cast<Integer>(msecs / MSecsPerDay);
  stamp.Time = static_cast<Integer>(msecs % MSecsPerDay);
  return stamp;
}

AnsiString FormatDateTime(const AnsiString& format, TDateTime dateTime) {
  return FormatDateTime(format, dateTime, FormatSettings);
}

AnsiString FormatDateTime(const AnsiString& format, TDateTime dateTime,
                          const TFormatSettings& settings) {
  // The writer lives only within this expression, so its reference to settings stays valid.
  return TDateTimeWriter(dateTime, settings).Write(format);
}

void DateTimeToString(AnsiString& result, const AnsiString& format, TDateTime dateTime) {
  result = FormatDateTime(format, dateTime, FormatSettings);
}

void DateTimeToString(AnsiString& result, const AnsiString& format, TDateTime dateTime,
                      const TFormatSettings& settings) {
  result = FormatDateTime(format, dateTime, settings);
}

AnsiString DateToStr(TDateTime date) {
  return DateToStr(date, FormatSettings);
}

AnsiString DateToStr(TDateTime date, const TFormatSettings& settings) {
  return FormatDateTime(settings.ShortDateFormat, date, settings);
}

AnsiString TimeToStr(TDateTime time) {
  return TimeToStr(time, FormatSettings);
}

AnsiString TimeToStr(TDateTime time, const TFormatSettings& settings) {
  return FormatDateTime(settings.LongTimeFormat, time, settings);
}

AnsiString DateTimeToStr(TDateTime dateTime) {
  return DateTimeToStr(dateTime, FormatSettings);
}

AnsiString DateTimeToStr(TDateTime dateTime, const TFormatSettings& settings) {
  // An empty format is handled as "C": the short date, then the long time unless it is midnight.
  return FormatDateTime(AnsiString(), dateTime, settings);
}

TDateTime StrToDate(const AnsiString& text) {
  return StrToDate(text, FormatSettings);
}

TDateTime StrToDate(const AnsiString& text, const TFormatSettings& settings) {
  TDateTime value = 0;
  if (!TryStrToDate(text, value, settings))
    throw EConvertError("'" + text + "' is not a valid date");
  return value;
}

TDateTime StrToDateDef(const AnsiString& text, TDateTime defaultValue) {
  return StrToDateDef(text, defaultValue, FormatSettings);
}

TDateTime StrToDateDef(const AnsiString& text, TDateTime defaultValue,
                       const TFormatSettings& settings) {
  TDateTime value = 0;
  return TryStrToDate(text, value, settings) ? value : defaultValue;
}

bool TryStrToDate(const AnsiString& text, TDateTime& value) {
  return TryStrToDate(text, value, FormatSettings);
}

// The entire text must be a date, with only blanks allowed after it. The result goes through a
// local, so value changes only on success.
bool TryStrToDate(const AnsiString& text, TDateTime& value, const TFormatSettings& settings) {
  TDateTimeScanner scanner(text, settings);
  TDateTime date = 0;
  if (!scanner.ScanDate(date) || !scanner.AtEnd())
    return false;
  value = date;
  return true;
}

TDateTime StrToTime(const AnsiString& text) {
  return StrToTime(text, FormatSettings);
}

TDateTime StrToTime(const AnsiString& text, const TFormatSettings& settings) {
  TDateTime value = 0;
  if (!TryStrToTime(text, value, settings))
    throw EConvertError("'" + text + "' is not a valid time");
  return value;
}

bool TryStrToTime(const AnsiString& text, TDateTime& value) {
  return TryStrToTime(text, value, FormatSettings);
}

bool TryStrToTime(const AnsiString& text, TDateTime& value, const TFormatSettings& settings) {
  TDateTimeScanner scanner(text, settings);
  TDateTime time = 0;
  if (!scanner.ScanTime(time) || !scanner.AtEnd())
    return false;
  value = time;
  return true;
}

TDateTime StrToDateTime(const AnsiString& text) {
  return StrToDateTime(text, FormatSettings);
}

TDateTime StrToDateTime(const AnsiString& text, const TFormatSettings& settings) {
  TDateTime value = 0;
  if (!TryStrToDateTime(text, value, settings))
    throw EConvertError("'" + text + "' is not a valid date and time");
  return value;
}

// Both a date alone and a time alone count as success here; the default is returned only when
// neither reading fits.
TDateTime StrToDateTimeDef(const AnsiString& text, TDateTime defaultValue) {
  TDateTime value = 0;
  return TryStrToDateTime(text, value) ? value : defaultValue;
}

bool TryStrToDateTime(const AnsiString& text, TDateTime& value) {
  return TryStrToDateTime(text, value, FormatSettings);
}

bool TryStrToDateTime(const AnsiString& text, TDateTime& value, const TFormatSettings& settings) {
  TDateTimeScanner scanner(text, settings);
  TDateTime date = 0;
  TDateTime time = 0;
  // A date alone means midnight, since time stays 0. ScanTime runs only if text remains, as it
  // would fail at the end.
  if (scanner.ScanDate(date) && (scanner.AtEnd() || (scanner.ScanTime(time) && scanner.AtEnd()))) {
    value = Combine(date, time);
    return true;
  }
  // Starts again at the first character with a new scanner, because the failed date attempt has
  // moved this one. With "." between date parts, "10:30" fails as a date and is then read as the
  // time 0.4375.
  return TryStrToTime(text, value, settings);
}
