// Dates and times: TDateTime (days since 30.12.1899, the fraction being the
// time of day), encoding and decoding, calendar arithmetic, the time stamp
// form (days since 01.01.0001 plus one, milliseconds of the day), and dates
// as text by the format settings.
#pragma once

#include <functional>

#include "platform/runtime/FormatSettings.h"

constexpr Integer HoursPerDay = 24;
constexpr Integer MinsPerDay = HoursPerDay * 60;
constexpr Integer SecsPerDay = MinsPerDay * 60;
constexpr Integer MSecsPerDay = SecsPerDay * 1000;
// Days from 01.01.0001 to 30.12.1899.
constexpr Integer DateDelta = 693594;

struct TTimeStamp {
  Integer Time = 0;  // milliseconds since midnight
  Integer Date = 0;  // days since 01.01.0001 plus one
};

// A time stamp to the ten-thousandth of a second, the finest a database
// keeps.
struct TFineTimeStamp {
  Integer Time = 0;  // 1/10000 s since midnight
  Integer Date = 0;  // days since 01.01.0001 plus one
};
constexpr Integer TimeUnitsPerDay = MSecsPerDay * 10;

bool IsLeapYear(Word year);
Word DaysInAMonth(Word year, Word month);

// Invalid parts raise EConvertError "Invalid argument to date encode" /
// "Invalid argument to time encode".
TDateTime EncodeDate(Word year, Word month, Word day);
bool TryEncodeDate(Word year, Word month, Word day, TDateTime& date);
TDateTime EncodeTime(Word hour, Word min, Word sec, Word msec);
bool TryEncodeTime(Word hour, Word min, Word sec, Word msec, TDateTime& time);
// The parts of the value as it holds them: taken to the ten-thousandth of a
// second that the database keeps, with the parts of a millisecond dropped,
// so that 23:59:59.9996 stays on its day (DayOfWeek and the text forms
// alike).
void DecodeDate(TDateTime date, Word& year, Word& month, Word& day);
void DecodeTime(TDateTime time, Word& hour, Word& min, Word& sec, Word& msec);

// 1 for Sunday to 7 for Saturday.
Word DayOfWeek(TDateTime date);
Word YearOf(TDateTime date);
Word MonthOf(TDateTime date);
Word DayOf(TDateTime date);

// The local date and time, today at midnight, and the time of day alone.
// Every reading of the wall clock in the program goes through Now(), so a
// test can fix the moment with SetNowSource.
TDateTime Now();
TDateTime Date();
TDateTime Time();

// Replaces the clock that Now() reads; an empty source restores the system
// clock. Meant for tests: the source is read on whatever thread calls Now().
using TNowSource = std::function<TDateTime()>;
void SetNowSource(TNowSource source);

// Months later (or earlier); a day past the end of the new month becomes
// its last day. The time of day is kept.
TDateTime IncMonth(TDateTime date, Integer months = 1);
TDateTime IncDay(TDateTime date, Integer days = 1);
// Whole days between the two moments, whichever comes first.
Integer DaysBetween(TDateTime now, TDateTime then);
TDateTime StartOfTheMonth(TDateTime date);
// The last millisecond of the month.
TDateTime EndOfTheMonth(TDateTime date);

TTimeStamp DateTimeToTimeStamp(TDateTime dateTime);
TFineTimeStamp DateTimeToFineTimeStamp(TDateTime dateTime);
// A time stamp with a day number below 1 or a time outside the day raises
// EConvertError "'<time>.<date>' is not a valid timestamp".
TDateTime TimeStampToDateTime(const TTimeStamp& timeStamp);
Int64 TimeStampToMSecs(const TTimeStamp& timeStamp);
TTimeStamp MSecsToTimeStamp(Int64 msecs);

// Specifiers (letter case does not matter): c, d, dd, ddd, dddd, ddddd,
// dddddd, m, mm, mmm, mmmm (m right after an h specifier means minutes),
// yy, yyyy, h, hh, n, nn, s, ss, z, zzz, t, tt, am/pm, a/p, ampm, "/" the
// date separator, ":" the time separator, text in quotes as it stands.
// An empty format is "c".
AnsiString FormatDateTime(const AnsiString& format, TDateTime dateTime);
AnsiString FormatDateTime(const AnsiString& format, TDateTime dateTime,
                          const TFormatSettings& settings);
void DateTimeToString(AnsiString& result, const AnsiString& format, TDateTime dateTime);
void DateTimeToString(AnsiString& result, const AnsiString& format, TDateTime dateTime,
                      const TFormatSettings& settings);
AnsiString DateToStr(TDateTime date);
AnsiString DateToStr(TDateTime date, const TFormatSettings& settings);
AnsiString TimeToStr(TDateTime time);
AnsiString TimeToStr(TDateTime time, const TFormatSettings& settings);
AnsiString DateTimeToStr(TDateTime dateTime);
AnsiString DateTimeToStr(TDateTime dateTime, const TFormatSettings& settings);

// Dates are read as two or three numbers separated by DateSeparator, in the
// order of ShortDateFormat; a missing year is the current one and a year of
// one or two digits falls within TwoDigitYearCenturyWindow. Failures raise
// EConvertError "'<text>' is not a valid date" (time: "... valid time",
// both: "... valid date and time").
TDateTime StrToDate(const AnsiString& text);
TDateTime StrToDate(const AnsiString& text, const TFormatSettings& settings);
TDateTime StrToDateDef(const AnsiString& text, TDateTime defaultValue);
TDateTime StrToDateDef(const AnsiString& text, TDateTime defaultValue,
                       const TFormatSettings& settings);
bool TryStrToDate(const AnsiString& text, TDateTime& value);
bool TryStrToDate(const AnsiString& text, TDateTime& value, const TFormatSettings& settings);
TDateTime StrToTime(const AnsiString& text);
TDateTime StrToTime(const AnsiString& text, const TFormatSettings& settings);
bool TryStrToTime(const AnsiString& text, TDateTime& value);
bool TryStrToTime(const AnsiString& text, TDateTime& value, const TFormatSettings& settings);
TDateTime StrToDateTime(const AnsiString& text);
TDateTime StrToDateTime(const AnsiString& text, const TFormatSettings& settings);
TDateTime StrToDateTimeDef(const AnsiString& text, TDateTime defaultValue);
bool TryStrToDateTime(const AnsiString& text, TDateTime& value);
bool TryStrToDateTime(const AnsiString& text, TDateTime& value, const TFormatSettings& settings);
