// The format settings of the runtime: separators, date and time formats,
// month and day names, currency layout. One process-wide object,
// FormatSettings, serves the GUI thread; other threads take a private copy
// and pass it to the overloads that accept a const TFormatSettings&.
#pragma once

#include <array>

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/System.h"

// A fixed list of names indexed from 1, as the runtime's name arrays are:
// ShortMonthNames[1] is January, LongDayNames[1] is Sunday.
template <int N>
struct TNameArray {
  std::array<AnsiString, N> Items;

  AnsiString& operator[](int index) { return Items[Checked(index)]; }
  const AnsiString& operator[](int index) const { return Items[Checked(index)]; }

 private:
  static std::size_t Checked(int index) {
    if (index < 1 || index > N)
      throw ERangeError("Range check error");
    return static_cast<std::size_t>(index - 1);
  }
};

struct TFormatSettings {
  AnsiString CurrencyString;
  // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $".
  Byte CurrencyFormat = 0;
  // 0 "($1)" ... 15 "(1 $)", the sixteen layouts of a negative amount.
  Byte NegCurrFormat = 0;
  char ThousandSeparator = ',';
  char DecimalSeparator = '.';
  Byte CurrencyDecimals = 2;
  char DateSeparator = '/';
  char TimeSeparator = ':';
  char ListSeparator = ',';
  AnsiString ShortDateFormat;
  AnsiString LongDateFormat;
  AnsiString TimeAMString;
  AnsiString TimePMString;
  AnsiString ShortTimeFormat;
  AnsiString LongTimeFormat;
  TNameArray<12> ShortMonthNames;
  TNameArray<12> LongMonthNames;
  TNameArray<7> ShortDayNames;
  TNameArray<7> LongDayNames;
  // Two-digit years are read within this many years before the current
  // year; 0 puts them in the current century.
  Word TwoDigitYearCenturyWindow = 50;

  // The settings of the system locale: the program always runs with the
  // Russian locale in Windows-1251, whatever the machine's own locale is.
  static TFormatSettings Create();
};

// The process-wide settings, read by every routine that has no settings
// argument. Only the GUI thread may change them.
extern TFormatSettings FormatSettings;

// Fills Settings with the locale's settings. Every locale id gives the
// program's Russian locale (see TFormatSettings::Create).
void GetLocaleFormatSettings(Integer localeId, TFormatSettings& settings);
