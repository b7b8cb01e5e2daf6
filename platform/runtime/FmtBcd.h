// Binary-coded decimal numbers of any precision up to 64 digits, as the
// database fields store them, and their conversions to text, floating point
// and Currency.
#pragma once

#include "platform/runtime/Currency.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/System.h"

// Layout (34 bytes, copied as it stands into record buffers):
//  - Precision: the number of digits held, 0 to 64 (0 is the value zero);
//  - SignSpecialPlaces: bit 7 the sign (set for a negative value), bit 6 a
//    blank ("special") value, bits 0-5 the number of decimal places;
//  - Fraction: the digits packed two per byte from the first byte on, the
//    high nibble first; the last Places digits are the decimals. Unused
//    nibbles are zero.
struct TBcd {
  Byte Precision = 0;
  Byte SignSpecialPlaces = 0;
  Byte Fraction[32] = {};
};

static_assert(sizeof(TBcd) == 34);

constexpr Integer MaxFMTBcdFractionSize = 64;
constexpr Byte BcdSignBit = 0x80;
constexpr Byte BcdSpecialBit = 0x40;
constexpr Byte BcdPlacesMask = 0x3F;

RUNTIME_EXCEPTION(EBcdException, Exception)
RUNTIME_EXCEPTION(EBcdOverflowException, EBcdException)

// Currency to BCD with exactly Precision digits (leading zeros included) of
// which Decimals are decimal places. False when the value does not fit.
bool CurrToBCD(const Currency& curr, TBcd& bcd, Integer precision = 32, Integer decimals = 4);
// BCD to Currency, rounded to four decimals (halves to even). False when the
// value is outside Currency's range.
bool BCDToCurr(const TBcd& bcd, Currency& curr);

// The decimal text with the process-wide decimal separator; no leading zeros
// before the integer digit, no trailing zeros after the last decimal, "0" for
// zero.
AnsiString BcdToStr(const TBcd& bcd);
// Reads an optional sign, digits and the process-wide decimal separator
// followed by digits; raises EBcdException on any other text.
TBcd StrToBcd(const AnsiString& text);
bool TryStrToBcd(const AnsiString& text, TBcd& bcd);

double BcdToDouble(const TBcd& bcd);
// The double's value with up to 15 significant digits (as the float-to-text
// conversion shows it).
TBcd DoubleToBcd(double value);
TBcd IntegerToBcd(Int64 value);

// -1, 0 or 1 by value (the number of places does not matter: 1.50 = 1.5).
Integer BcdCompare(const TBcd& a, const TBcd& b);
// The number of significant digits before the decimal point.
Word BcdPrecision(const TBcd& bcd);
// The number of decimal places.
Word BcdScale(const TBcd& bcd);
bool IsBcdNegative(const TBcd& bcd);

// Re-lays the value with Precision digits of which Places are decimals,
// rounding dropped decimals to the nearest (halves to even). False (and Out
// untouched) when the integer digits do not fit.
bool NormalizeBcd(const TBcd& in, TBcd& out, Integer precision, Integer places);

class Variant;
using TVarType = Word;

// The Variant type that holds a TBcd.
TVarType VarFMTBcd();
Variant VarFMTBcdCreate(const TBcd& bcd);
Variant VarFMTBcdCreate(const AnsiString& text, Word precision, Word scale);
Variant VarFMTBcdCreate(double value, Word precision = 18, Word scale = 4);
bool VarIsFMTBcd(const Variant& v);
// The BCD of a FMTBcd Variant, or of any other Variant's value through its
// text.
TBcd VarToBcd(const Variant& v);
