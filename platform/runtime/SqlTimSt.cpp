/*
 * Converts between the date-time number, text and the time stamp record. Text in either direction
 * passes through TDateTime, and the Variant overloads here first build the record, then hand it to
 * the overload that takes a TSQLTimeStamp.
 */
#include "platform/runtime/SqlTimSt.h"

#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Variants.h"

TSQLTimeStamp DateTimeToSQLTimeStamp(TDateTime value) {
  TSQLTimeStamp ts;
  Word year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
  DecodeDate(value, year, month, day);
  DecodeTime(value, hour, minute, second, msec);
  ts.Year = static_cast<SmallInt>(year);
  ts.Month = month;
  ts.Day = day;
  ts.Hour = hour;
  ts.Minute = minute;
  ts.Second = second;
  ts.Fractions = msec;
  return ts;
}

TDateTime SQLTimeStampToDateTime(const TSQLTimeStamp& value) {
  // Must come before the range check below, which would reject the empty stamp for its year 0.
  if (value.Year == 0 && value.Month == 0 && value.Day == 0 && value.Hour == 0 &&
      value.Minute == 0 && value.Second == 0 && value.Fractions == 0)
    return 0;
  // Fractions is tested while still a LongWord: the cast to Word below would turn 65536 into 0.
  if (value.Year <= 0 || value.Fractions > 999)
    throw EConvertError("Invalid SQL time stamp value");
  const TDateTime date = EncodeDate(static_cast<Word>(value.Year), value.Month, value.Day);
  // With 29.12.1899 06:00 the date is -1 and the time 0.25, so the result is -1.25.
  const TDateTime time =
      EncodeTime(value.Hour, value.Minute, value.Second, static_cast<Word>(value.Fractions));
  // Before 30.12.1899 the day number is negative and the time counts away from it.
  return date >= 0 ? date + time : date - time;
}

AnsiString SQLTimeStampToStr(const AnsiString& format, const TSQLTimeStamp& value) {
  return FormatDateTime(format, SQLTimeStampToDateTime(value));
}

TSQLTimeStamp StrToSQLTimeStamp(const AnsiString& text) {
  return DateTimeToSQLTimeStamp(StrToDateTime(text));
}

Variant VarSQLTimeStampCreate(TDateTime value) {
  return VarSQLTimeStampCreate(DateTimeToSQLTimeStamp(value));
}

Variant VarSQLTimeStampCreate(const AnsiString& text) {
  return VarSQLTimeStampCreate(StrToSQLTimeStamp(text));
}
