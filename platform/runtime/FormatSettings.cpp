/*
 * Supplies one hard-coded set of Russian format settings, without asking the system for its
 * locale. Create builds a new object on each call; the process-wide FormatSettings is filled from
 * it at static initialization, and GetLocaleFormatSettings assigns a fresh one to its caller's
 * object, so changes made to FormatSettings never reach those copies.
 */
#include "platform/runtime/FormatSettings.h"

TFormatSettings TFormatSettings::Create() {
  TFormatSettings s;
  s.CurrencyString = "р."_a;
  s.CurrencyFormat = 3;
  s.NegCurrFormat = 8;
  s.ThousandSeparator = '\xA0';  // no-break space
  s.DecimalSeparator = ',';
  s.CurrencyDecimals = 2;
  s.DateSeparator = '.';
  s.TimeSeparator = ':';
  s.ListSeparator = ';';
  s.ShortDateFormat = "dd.MM.yyyy";
  s.LongDateFormat = "d MMMM yyyy 'г.'"_a;
  // The locale's designators are empty; "AM"/"PM" keep a 12-hour time
  // shown by an "ampm" format readable.
  s.TimeAMString = "AM";
  s.TimePMString = "PM";
  s.ShortTimeFormat = "H:mm";
  s.LongTimeFormat = "H:mm:ss";
  s.ShortMonthNames.Items = {"янв"_a, "фев"_a, "мар"_a, "апр"_a, "май"_a, "июн"_a,
                             "июл"_a, "авг"_a, "сен"_a, "окт"_a, "ноя"_a, "дек"_a};
  s.LongMonthNames.Items = {"Январь"_a,   "Февраль"_a, "Март"_a,   "Апрель"_a,
                            "Май"_a,      "Июнь"_a,    "Июль"_a,   "Август"_a,
                            "Сентябрь"_a, "Октябрь"_a, "Ноябрь"_a, "Декабрь"_a};
  s.ShortDayNames.Items = {"Вс"_a, "Пн"_a, "Вт"_a, "Ср"_a, "Чт"_a, "Пт"_a, "Сб"_a};
  s.LongDayNames.Items = {"воскресенье"_a, "понедельник"_a, "вторник"_a, "среда"_a,
                          "четверг"_a,     "пятница"_a,     "суббота"_a};
  s.TwoDigitYearCenturyWindow = 50;
  return s;
}

TFormatSettings FormatSettings = TFormatSettings::Create();

// The whole object is replaced, so anything the caller changed in it before the call is lost.
void GetLocaleFormatSettings(Integer, TFormatSettings& settings) {
  settings = TFormatSettings::Create();
}
