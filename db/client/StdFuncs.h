// Number, BCD and time-stamp helpers of the database-access library, the
// display-mask formatter of BCD fields, the dotted component name used in
// error texts, and random digits.
#pragma once

#include "platform/data/DB.h"
#include "platform/runtime/Classes.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/FmtBcd.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/System.h"
#include "platform/runtime/Variants.h"

// The library's version as the components' About property shows it: major,
// minor and release numbers, then "Release".
inline constexpr const char* LibraryVersionText = "1.0.0 Release";

// The raw data of a one-dimensional variant array (element count x element
// size bytes) becomes the stream's whole content; returns the stream size.
// 0 when v is no array, the stream is missing or the array is empty.
Integer VariantArrayToStream(const Variant& v, TStream* stream);

// The field's stored data read through its dataset into buffer (the field's
// native format); with useOldValue the dataset is in its old-value state for
// the call. False when the field has no data.
bool ReadFieldBuffer(TField* field, bool useOldValue, void* buffer);
// A BCD field's value as text with every stored digit: the locale's decimal
// separator, or "." with dotDecimal; Null when the field has no data.
Variant GetBcdFieldAsVariant(TField* field, bool useOldValue, bool dotDecimal = false);
Variant BcdFieldToVariant(TField* field, bool useOldValue, bool dotDecimal = false);

// The decimal text of a BCD with "." as separator whatever the locale.
AnsiString BcdToDotText(const TBcd& bcd);
// All digits as one signed 64-bit integer and the number of decimals. A BCD
// of precision 0, or with 64 or more places, gives 0 and success; false when
// the digits do not fit.
bool BcdToUnscaledInt64(const TBcd& bcd, Int64& value, Integer& scale);
bool BcdToExtended(const TBcd& bcd, Extended& value);
// Text of value with scale implied decimals; trailing fraction zeros and a
// bare separator are dropped; "0" for zero.
AnsiString ScaledInt64ToText(Integer scale, AnsiChar separator, Int64 value);
// The integer part plus the fraction rounded to digits places (-18..18).
double RoundToDecimals(Integer digits, double value);

TTimeStamp MakeTimeStamp(Integer date, Integer time);
// Day number 0 gives the time of day alone instead of an error.
TDateTime TimeStampToDateTimeSafe(const TTimeStamp& timeStamp);
TDateTime DayNumberToDateTime(Integer dayNumber);

// The component's name after the names of its owners, outermost first,
// joined by "."; components without a name are skipped.
AnsiString DottedComponentName(const TComponent* component);

// Non-empty and only '0' and the locale's decimal separator.
bool IsZeroText(const AnsiString& s);
// Formats a number's decimal text (locale separator) by a display mask of
// '#', '0', ',' and '.' with optional ';' sections, as BCD fields show their
// values.
AnsiString FormatNumberByMask(const AnsiString& mask, const AnsiString& numberText,
                              bool sectionChosen);

// a plus a random number below b - a.
Integer RandomInRange(Integer a, Integer b);
// n decimal digits.
AnsiString RandomDigits(Integer n);
Byte SetByteBit(Byte value, Integer bit, bool state);
