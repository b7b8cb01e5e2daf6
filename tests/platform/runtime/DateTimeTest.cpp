/*
 * Checks date and time values held as a number of days from 30.12.1899, with the time of day as
 * the fraction. The tests cover formatting, parsing, encoding, calendar steps and timestamps, and
 * then the replaceable clock. Two pieces of global state are involved: the fixture saves and
 * restores FormatSettings around each of its tests, and the clock test puts the real time source
 * back. Expectations that depend on the current year take it from Date().
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"

namespace {

// The program's settings: "," and "dd.mm.yyyy" for both date formats.
class DateTimeTest : public ::testing::Test {
 protected:
  // Saves first, then sets three fields; the separators for dates and times and the names of days
  // and months stay as the program has them.
  void SetUp() override {
    FSaved = FormatSettings;
    FormatSettings.DecimalSeparator = ',';
    FormatSettings.ShortDateFormat = "dd.mm.yyyy";
    FormatSettings.LongDateFormat = "dd.mm.yyyy";
  }
  // FormatSettings is global, so a change left behind would reach later tests in the same process.
  void TearDown() override { FormatSettings = FSaved; }

 private:
  TFormatSettings FSaved;
};

// Adding works for dates from 30.12.1899 on. Before it the day is negative while the fraction
// still counts forward: 29.12.1899 06:00 is -1.25, but -1 + 0.25 would be -0.75, which is 18:00 on
// day zero.
TDateTime Moment(Word y, Word m, Word d, Word h = 0, Word n = 0, Word s = 0, Word ms = 0) {
  return EncodeDate(y, m, d) + EncodeTime(h, n, s, ms);
}

TEST_F(DateTimeTest, FormatDateTimeSpecifiers) {
  // The fields all differ, so two swapped ones would show; 44 milliseconds also need a leading
  // zero under zzz.
  const TDateTime stamp = Moment(2015, 5, 12, 23, 59, 32, 44);  // a Tuesday
  struct Case {
    const char* format;
    TDateTime value;
    AnsiString expected;
  };
  // A marker such as AM/PM switches even the hours before it to twelve-hour form: 23:59 prints as
  // 11:59 PM, 00:05 as 12:05 AM. In quotes it is plain text and the hour stays 23. A slash prints
  // the date separator, here a dot. The format "c" leaves out a time of exactly midnight, and an
  // empty format acts as "c".
  const Case cases[] = {
      {"yyyymmddhhnnsszzz", stamp, "20150512235932044"},
      {"dd.mm.yyyy", stamp, "12.05.2015"},
      {"dd.mm.yy", stamp, "12.05.15"},
      {"(yyyy-mm-dd_hh-nn)", stamp, "(2015-05-12_23-59)"},
      {"yyyymmddhh", stamp, "2015051223"},
      {"d.m.y", Moment(2009, 3, 4), "4.3.09"},
      {"hh:mm", stamp, "23:59"},  // m right after h: minutes
      {"hh:nn:ss", stamp, "23:59:32"},
      {"mm:ss", stamp, "05:32"},  // no h before: the month
      {"h:n:s.z", Moment(2015, 1, 1, 7, 5, 3, 9), "7:5:3.9"},
      {"zzz", stamp, "044"},
      {"dd.mm.yy hh:mm AMPM", stamp, "12.05.15 11:59 PM"},
      {"hh:mm am/pm", stamp, "11:59 pm"},
      {"hh:mm AM/PM", Moment(2015, 1, 1, 0, 5), "12:05 AM"},
      {"h A/P", Moment(2015, 1, 1, 12, 0), "12 P"},
      {"hh:mm 'am/pm' hh", stamp, "23:59 am/pm 23"},
      {"ddd dddd", stamp, "Вт вторник"_a},
      {"mmm mmmm", stamp, "май Май"_a},
      {"dd mmmm yyyy", Moment(2002, 11, 28), "28 Ноябрь 2002"_a},
      {"dd/mm/yyyy", stamp, "12.05.2015"},
      {"'hh' hh \"nn\"", stamp, "hh 23 nn"},
      {"ddddd", stamp, "12.05.2015"},
      {"t", stamp, "23:59"},
      {"tt", stamp, "23:59:32"},
      {"c", stamp, "12.05.2015 23:59:32"},
      {"c", Moment(2015, 5, 12), "12.05.2015"},
      {"", stamp, "12.05.2015 23:59:32"},
      {"yyyy", Moment(1, 1, 1), "0001"},
      {"dd.mm.yyyy hh:nn", -1.25, "29.12.1899 06:00"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatDateTime(c.format, c.value), c.expected) << c.format;
}

TEST_F(DateTimeTest, DateToStrFamily) {
  const TDateTime stamp = Moment(2024, 1, 5, 9, 7, 3);
  EXPECT_EQ(DateToStr(stamp), "05.01.2024");
  // The hour has no leading zero, the minutes and seconds do.
  EXPECT_EQ(TimeToStr(stamp), "9:07:03");
  EXPECT_EQ(DateTimeToStr(stamp), "05.01.2024 9:07:03");
  EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 1, 5)), "05.01.2024");
  AnsiString text;
  DateTimeToString(text, "yyyy", stamp);
  EXPECT_EQ(text, "2024");

  // Settings passed in apply to that call alone; the last line shows that the global ones still
  // rule the plain form.
  TFormatSettings us = FormatSettings;
  us.DateSeparator = '/';
  us.ShortDateFormat = "mm/dd/yyyy";
  EXPECT_EQ(DateToStr(stamp, us), "01/05/2024");
  EXPECT_EQ(DateToStr(stamp), "05.01.2024");
}

TEST_F(DateTimeTest, StrToDateFollowsTheShortDateFormat) {
  // A text without a year, such as "12.03", takes the current one.
  const Word thisYear = YearOf(Date());
  struct Case {
    const char* text;
    TDateTime expected;
  };
  // Spaces around the numbers and one trailing separator are accepted.
  const Case cases[] = {
      {"12.03.2024", EncodeDate(2024, 3, 12)},  {" 1. 2 .2024 ", EncodeDate(2024, 2, 1)},
      {"12.03.2024.", EncodeDate(2024, 3, 12)}, {"29.02.2000", EncodeDate(2000, 2, 29)},
      {"12.03", EncodeDate(thisYear, 3, 12)},   {"01.01.0001", EncodeDate(1, 1, 1)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StrToDate(c.text), c.expected) << c.text;

  // The format gives the order of the fields, whatever the case of its letters: "03/12" under
  // month first is 12 March.
  TFormatSettings ymd = FormatSettings;
  ymd.DateSeparator = '/';
  ymd.ShortDateFormat = "yyyy/mm/dd";
  EXPECT_EQ(StrToDate("2024/03/12", ymd), EncodeDate(2024, 3, 12));
  TFormatSettings mdy = FormatSettings;
  mdy.DateSeparator = '/';
  mdy.ShortDateFormat = "MM/dd/yyyy";
  EXPECT_EQ(StrToDate("03/12/2024", mdy), EncodeDate(2024, 3, 12));
  EXPECT_EQ(StrToDate("03/12", mdy), EncodeDate(thisYear, 3, 12));
}

TEST_F(DateTimeTest, TwoDigitYearsFallInTheWindow) {
  const Integer thisYear = YearOf(Date());
  // Writes the year as exactly two digits, so 5 becomes "05", and returns the full year it was
  // read as.
  auto read = [](Integer twoDigits, const TFormatSettings& settings) {
    const AnsiString text =
        "01.01." + std::to_string(twoDigits / 10) + std::to_string(twoDigits % 10);
    return static_cast<Integer>(YearOf(StrToDate(text, settings)));
  };
  TFormatSettings window = FormatSettings;
  // The window covers the hundred years that start 50 years back. In 2025 that is 1975 to 2074, so
  // 75 reads as 1975 and 74 as 2074, which is this year plus 49.
  window.TwoDigitYearCenturyWindow = 50;
  EXPECT_EQ(read(thisYear % 100, window), thisYear);
  EXPECT_EQ(read((thisYear - 50) % 100, window), thisYear - 50);
  EXPECT_EQ(read((thisYear - 51) % 100, window), thisYear + 49);
  TFormatSettings century = FormatSettings;
  // Zero turns the window off: two digits fall in the current century, even when that lies far
  // ahead.
  century.TwoDigitYearCenturyWindow = 0;
  EXPECT_EQ(read(99, century), thisYear / 100 * 100 + 99);
  EXPECT_EQ(read(0, century), thisYear / 100 * 100);
  // Four digits are taken as written.
  EXPECT_EQ(YearOf(StrToDate("01.01.0024")), 24);
}

TEST_F(DateTimeTest, InvalidDatesRaise) {
  // Among these are days their month lacks, a slash where a dot is set, an empty field, a year of
  // five digits and a time, which StrToDate does not take although StrToDateTime does.
  for (const char* bad :
       {"", "abc", "31.02.2024", "29.02.2023", "12/03/2024", "12.13.2024", "00.01.2024",
        "12.03.2024 10:00", "12.03.12345", "12..2024", "12.03.2024x"}) {
    try {
      StrToDate(bad);
      // Records the failure and goes on, so one accepted text does not hide the others.
      ADD_FAILURE() << "accepted '" << bad << "'";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), AnsiString("'") + bad + "' is not a valid date");
    }
  }
  TDateTime value = 7;
  // The lambda is called on the spot and gives a copy of the settings with "-" as separator, under
  // which "1.1" is no date. A failed try leaves value untouched.
  EXPECT_FALSE(TryStrToDate("1.1", value, [] {
    TFormatSettings s = FormatSettings;
    s.DateSeparator = '-';
    return s;
  }()));
  EXPECT_EQ(value, 7);
  EXPECT_EQ(StrToDateDef("x", 5), 5);
}

TEST_F(DateTimeTest, TimesAndDateTimes) {
  struct Case {
    const char* text;
    TDateTime expected;
  };
  // The half-day marker may stand before or after the time, 12 am is hour 0, and a lone number is
  // an hour. Milliseconds follow the decimal separator, which SetUp made a comma.
  const Case times[] = {
      {"10:30", EncodeTime(10, 30, 0, 0)},           {" 10 : 30 : 15 ", EncodeTime(10, 30, 15, 0)},
      {"1:05 PM", EncodeTime(13, 5, 0, 0)},          {"12:00 am", 0},
      {"PM 12:30", EncodeTime(12, 30, 0, 0)},        {"7", EncodeTime(7, 0, 0, 0)},
      {"10:30:15,250", EncodeTime(10, 30, 15, 250)},
  };
  for (const Case& c : times)
    EXPECT_DOUBLE_EQ(StrToTime(c.text), c.expected) << c.text;
  // With a marker the hour has to fit a twelve-hour clock, so "13:00 PM" fails although 13:00
  // alone is a valid time.
  for (const char* bad : {"25:00", "10:60", "13:00 PM", "10:", "x"}) {
    try {
      StrToTime(bad);
      ADD_FAILURE() << bad;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), AnsiString("'") + bad + "' is not a valid time");
    }
  }
  EXPECT_DOUBLE_EQ(StrToDateTime("12.03.2024 10:30:15"), Moment(2024, 3, 12, 10, 30, 15));
  EXPECT_DOUBLE_EQ(StrToDateTime("12.03.2024"), EncodeDate(2024, 3, 12));
  EXPECT_DOUBLE_EQ(StrToDateTime("10:30"), EncodeTime(10, 30, 0, 0));
  // Before day zero the time moves the number away from zero: day -1 and a quarter of a day give
  // -1.25.
  EXPECT_DOUBLE_EQ(StrToDateTime("29.12.1899 06:00"), -1.25);
  // The message names a date and time, not the half that failed.
  try {
    StrToDateTime("12.03.2024 x");
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'12.03.2024 x' is not a valid date and time");
  }
}

TEST_F(DateTimeTest, EncodeDecodeRoundTripsOverLeapYears) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
  EXPECT_EQ(EncodeDate(2024, 1, 1), 45292);
  EXPECT_EQ(EncodeDate(1858, 11, 17), -15018);
  // Holds both kinds of century: 100, 1900 and 2100 have no leap day, 400, 1600 and 2000 have one.
  // The outer years are the limits of the valid range.
  for (Word year : {1, 4, 100, 400, 1600, 1899, 1900, 1999, 2000, 2023, 2024, 2100, 9999}) {
    for (Word month = 1; month <= 12; ++month) {
      for (Word day = 1; day <= DaysInAMonth(year, month); ++day) {
        Word y, m, d;
        DecodeDate(EncodeDate(year, month, day), y, m, d);
        // Packs a date into one number, 29.02.2024 as 20240229, so a single comparison covers all
        // three parts.
        ASSERT_EQ(y * 10000 + m * 100 + d, year * 10000 + month * 100 + day);
      }
    }
  }
  // Two days apart when 29 February lies between, otherwise one.
  EXPECT_EQ(EncodeDate(2024, 3, 1) - EncodeDate(2024, 2, 28), 2);
  EXPECT_EQ(EncodeDate(2023, 3, 1) - EncodeDate(2023, 2, 28), 1);
  EXPECT_EQ(EncodeDate(1900, 3, 1) - EncodeDate(1900, 2, 28), 1);
  EXPECT_EQ(EncodeDate(2000, 3, 1) - EncodeDate(2000, 2, 28), 2);
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_FALSE(IsLeapYear(2100));
  EXPECT_TRUE(IsLeapYear(2024));

  // The last second of a leap day: rounding the fraction must neither lose a millisecond nor carry
  // into 1 March.
  for (Word ms : {0, 1, 499, 500, 999}) {
    const TDateTime t = Moment(2024, 2, 29, 23, 59, 59, ms);
    Word h, n, s, msec;
    DecodeTime(t, h, n, s, msec);
    EXPECT_EQ(h, 23);
    EXPECT_EQ(n, 59);
    EXPECT_EQ(s, 59);
    EXPECT_EQ(msec, ms);
    EXPECT_EQ(DayOf(t), 29);
  }

  // One step outside each limit: years run from 1 to 9999 and months from 1 to 12, and days depend
  // on month and year.
  const struct {
    Word y, m, d;
  } invalid[] = {{2023, 2, 29}, {1900, 2, 29}, {2100, 2, 29}, {2024, 13, 1},
                 {2024, 0, 1},  {2024, 4, 31}, {0, 1, 1},     {10000, 1, 1}};
  for (const auto& c : invalid) {
    TDateTime value = 0;
    EXPECT_FALSE(TryEncodeDate(c.y, c.m, c.d, value));
    try {
      EncodeDate(c.y, c.m, c.d);
      ADD_FAILURE();
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), "Invalid argument to date encode");
    }
  }
  // Midnight at the end of a day cannot be written as hour 24, nor a full second as 1000
  // milliseconds.
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(0, 0, 0, 1000), EConvertError);
}

// The database keeps ten-thousandths of a second: the last of them before
// midnight is shown in its own day, month, quarter and year, whatever the
// unit shown.
TEST_F(DateTimeTest, ValuesJustBeforeMidnightStayOnTheirDay) {
  // A tenth of a millisecond, as a fraction of a day.
  const TDateTime unit = 1.0 / TimeUnitsPerDay;
  const struct {
    TDateTime value;
    const char* shown;
    // Counts from 1 for Sunday to 7 for Saturday.
    Word dayOfWeek;
  } cases[] = {
      {EncodeDate(2024, 6, 30) + 1 - 4 * unit, "30.06.2024 23:59:59.999", 1},
      {EncodeDate(2024, 12, 31) + 1 - unit, "31.12.2024 23:59:59.999", 3},
      {EncodeDate(2024, 6, 30) + 1 - 10 * unit, "30.06.2024 23:59:59.999", 1},
      {EncodeDate(2024, 6, 30) + 1 - 11 * unit, "30.06.2024 23:59:59.998", 1},
      // Before 30.12.1899 the time counts from the start of the day too.
      {EncodeDate(1850, 1, 2) - (1 - unit), "02.01.1850 23:59:59.999", 4},
      // A value a computation left a hair below a whole millisecond.
      {Moment(2024, 6, 30, 12) - unit / 100, "30.06.2024 12:00:00.000", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatDateTime("dd.mm.yyyy hh:nn:ss.zzz", c.value), c.shown);
    EXPECT_EQ(DayOfWeek(c.value), c.dayOfWeek) << c.shown;
    // The first ten characters of the expected text are its date.
    EXPECT_EQ(DateToStr(c.value), AnsiString(c.shown).substr(0, 10));
  }
  const TDateTime lastOfJune = EncodeDate(2024, 6, 30) + 1 - 4 * unit;
  EXPECT_EQ(MonthOf(lastOfJune), 6);
  EXPECT_EQ(FormatDateTime("dd.mm.yyyy hh:nn", lastOfJune), "30.06.2024 23:59");
  Word h, n, s, ms;
  DecodeTime(lastOfJune, h, n, s, ms);
  EXPECT_EQ((std::vector<Word>{h, n, s, ms}), (std::vector<Word>{23, 59, 59, 999}));
}

TEST_F(DateTimeTest, CalendarArithmetic) {
  EXPECT_EQ(DayOfWeek(Moment(2015, 5, 12)), 3);  // Tuesday
  EXPECT_EQ(DayOfWeek(0), 7);                    // 30.12.1899, a Saturday
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 10)), 1);
  // A day the target month lacks becomes its last day, so 31 January gives 29 February in a leap
  // year.
  EXPECT_EQ(IncMonth(EncodeDate(2024, 1, 31)), EncodeDate(2024, 2, 29));
  EXPECT_EQ(IncMonth(EncodeDate(2023, 3, 31), -1), EncodeDate(2023, 2, 28));
  EXPECT_EQ(IncMonth(EncodeDate(2023, 12, 15), 1), EncodeDate(2024, 1, 15));
  // Thirteen months back crosses two year ends, from January 2024 to December 2022.
  EXPECT_EQ(IncMonth(EncodeDate(2024, 1, 15), -13), EncodeDate(2022, 12, 15));
  EXPECT_DOUBLE_EQ(IncMonth(Moment(2024, 1, 31, 12)), Moment(2024, 2, 29, 12));
  EXPECT_EQ(IncDay(EncodeDate(2024, 2, 28), 2), EncodeDate(2024, 3, 1));
  // Counts whole days, so 47 hours is 1. The order of the two dates does not matter.
  EXPECT_EQ(DaysBetween(Moment(2024, 1, 1, 12), Moment(2024, 1, 3, 11)), 1);
  EXPECT_EQ(DaysBetween(Moment(2024, 1, 3, 12), Moment(2024, 1, 1, 12)), 2);
  EXPECT_EQ(StartOfTheMonth(Moment(2024, 2, 17, 5)), EncodeDate(2024, 2, 1));
  // The end of a month is its last millisecond, not midnight of the next day.
  EXPECT_EQ(FormatDateTime("dd.mm.yyyy hh:nn:ss.zzz", EndOfTheMonth(EncodeDate(2024, 2, 3))),
            "29.02.2024 23:59:59.999");
  EXPECT_EQ(YearOf(EncodeDate(2024, 2, 3)), 2024);
  EXPECT_EQ(MonthOf(EncodeDate(2024, 2, 3)), 2);
}

// A timestamp splits a moment into a day number, where 01.01.0001 is 1, and milliseconds since
// midnight. DateDelta is the day number of 30.12.1899; 17.11.1858 lies 15018 days earlier, at
// 678576.
TEST_F(DateTimeTest, TimeStamps) {
  const TTimeStamp zero = DateTimeToTimeStamp(0);
  EXPECT_EQ(zero.Date, DateDelta);
  EXPECT_EQ(zero.Time, 0);
  EXPECT_EQ(DateTimeToTimeStamp(EncodeDate(1, 1, 1)).Date, 1);
  // The database's day zero, 17.11.1858.
  EXPECT_EQ(DateTimeToTimeStamp(EncodeDate(1858, 11, 17)).Date, 678576);

  const TTimeStamp before = DateTimeToTimeStamp(-1.25);  // 29.12.1899 06:00
  EXPECT_EQ(before.Date, DateDelta - 1);
  // The time counts forward from midnight even for a negative value, so -1.25 is 6 hours into the
  // day before DateDelta.
  EXPECT_EQ(before.Time, 6 * 3600000);
  EXPECT_DOUBLE_EQ(TimeStampToDateTime(before), -1.25);

  const TDateTime moment = Moment(2015, 5, 12, 23, 59, 32, 44);
  const TTimeStamp stamp = DateTimeToTimeStamp(moment);
  // Comes to 86372044 milliseconds.
  EXPECT_EQ(stamp.Time, ((23 * 60 + 59) * 60 + 32) * 1000 + 44);
  // 1e-9 of a day is under a tenth of a millisecond, so an error of one millisecond would be
  // caught.
  EXPECT_NEAR(TimeStampToDateTime(stamp), moment, 1e-9);
  const Int64 msecs = TimeStampToMSecs(stamp);
  EXPECT_EQ(msecs, static_cast<Int64>(stamp.Date) * MSecsPerDay + stamp.Time);
  const TTimeStamp back = MSecsToTimeStamp(msecs);
  EXPECT_EQ(back.Date, stamp.Date);
  EXPECT_EQ(back.Time, stamp.Time);

  try {
    TimeStampToDateTime(TTimeStamp{5, 0});
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'5.0' is not a valid timestamp");
  }
  EXPECT_THROW(TimeStampToDateTime(TTimeStamp{MSecsPerDay, 1}), EConvertError);
  // Not a number, and a value far beyond any day count, have no day to convert to.
  EXPECT_THROW(DateTimeToTimeStamp(NAN), EInvalidOp);
  EXPECT_THROW(FormatDateTime("yyyy", 1e300), EInvalidOp);
  // Before 01.01.0001 the date has no month or day of its own: names of
  // them are a range error of the runtime, numbers read zero.
  const TDateTime beforeDayOne = EncodeDate(1, 1, 1) - 1;
  for (const char* format : {"mmm", "mmmm"})
    EXPECT_THROW(FormatDateTime(format, beforeDayOne), ERangeError) << format;
  EXPECT_EQ(FormatDateTime("dd.mm.yyyy", beforeDayOne), "00.00.0000");
}

}  // namespace

// Stands outside the fixture, as it formats and parses nothing.
TEST(ClockTest, NowReadsTheInjectedSource) {
  const TDateTime fixed = EncodeDate(2024, 3, 31) + EncodeTime(23, 59, 30, 0);
  // The moment is captured by value, so the stored source does not depend on this function's
  // variables.
  SetNowSource([fixed] { return fixed; });
  EXPECT_EQ(Now(), fixed);
  EXPECT_EQ(Date(), EncodeDate(2024, 3, 31));
  // Taking off some 45000 whole days costs the fraction its last bits, so equality would be too
  // strict.
  EXPECT_NEAR(Time(), EncodeTime(23, 59, 30, 0), 1e-9);
  // The last millisecond of the year is still that day.
  const TDateTime lastMoment = EncodeDate(2024, 12, 31) + EncodeTime(23, 59, 59, 999);
  SetNowSource([lastMoment] { return lastMoment; });
  // Rounding up here would report 1 January and a time of 1.
  EXPECT_EQ(Date(), EncodeDate(2024, 12, 31));
  EXPECT_LT(Time(), 1);
  // An empty source brings back the real clock. The source is global, so without this later tests
  // that ask for the current year would get the injected one.
  SetNowSource({});
  // Later than both injected moments, so it passes only on the real clock, and only if the
  // machine's date is set past that day.
  EXPECT_GT(Now(), EncodeDate(2025, 1, 1));
  EXPECT_GE(Time(), 0);
  EXPECT_LT(Time(), 1);
}
