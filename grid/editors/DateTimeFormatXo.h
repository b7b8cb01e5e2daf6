// The edit-format language of the date-time editor: "dd.mm.yyyy" and the
// like, where Y, M, D, H, N and S runs are the year, month, day, hour,
// minute and second, a backslash escapes a character and anything else is
// a literal. From a format come the edit mask, the display format and the
// places of the elements in the text; the text's parts then become a value,
// completed from today when asked to.
#pragma once

#include <array>

#include "platform/runtime/DateTime.h"
#include "platform/runtime/Variants.h"

// The elements in table order; they index the element and part tables.
enum TDateTimeElementKindXo : std::size_t {
  dteYear,
  dteMonth,
  dteDay,
  dteHour,
  dteMinute,
  dteSecond
};

// Where an element lies in the edit text (1-based) and how long it is.
struct TDateTimeElementXo {
  Integer Position = 0;
  Integer Length = 0;
  bool Present = false;
};
using TDateTimeElementsXo = std::array<TDateTimeElementXo, 6>;
// The numbers read from a text; -1 for a part that is missing.
using TDateTimePartsXo = std::array<Integer, 6>;

// Reads a format into its elements and its mask ("!" + body + ";1; ");
// raises Exception with the format's error texts.
void ParseEditFormat(const AnsiString& format, TDateTimeElementsXo& elements, AnsiString& mask);
// The runtime's date-time format for the same layout.
AnsiString BuildDisplayFormat(const AnsiString& format);
// A two-digit year within the 60 years before and the 39 after the current
// one (read from the runtime's clock); other years stay.
Integer ExpandTwoDigitYear(Integer year);
// The parts of text at the elements' places; true when every present
// element was read.
bool ParseElements(const AnsiString& text, const TDateTimeElementsXo& elements,
                   TDateTimePartsXo& parts);
// Puts the parts into value (the old value's other components are kept);
// with fix, missing date parts come from today and out-of-range parts are
// brought into range. False, with value Null, when the parts make no date.
bool ApplyElements(const TDateTimePartsXo& parts, const TDateTimeElementsXo& elements,
                   Variant& value, bool fix);

// The format with element letters in upper case, "/" and ":" kept and every
// other literal a blank: position i of the map is position i of the text.
AnsiString BuildElementMap(const AnsiString& format);
// Steps the element of text under the 1-based position (a separator moves
// it one right) up or down within its range, wrapping at the ends. Answers
// false when no element lies there; else newText is the stepped text and
// position (1-based) and length give the element.
bool StepElementAt(const AnsiString& text, const AnsiString& map, bool up, AnsiString& newText,
                   Integer& length, Integer& position);
// The element of the edit format at the 1-based position (a separator
// moves it one right): position becomes the start of that element's run and
// length its length; 0 when there is none.
void FindElementAt(const AnsiString& editFormat, Integer& position, Integer& length);
// Whether the locale's short date format has a year of three letters or
// more.
bool LocaleHasFourDigitYear();
// The locale's date order: "DD/MM/YYYY", "MM/DD/YYYY" or "YYYY/MM/DD" (two
// year letters without a four-digit year).
AnsiString DefaultDateEditFormat(bool fourDigitYear);
AnsiString DefaultTimeEditFormat();
