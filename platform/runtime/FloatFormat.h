// Numbers as text: the general, exponent, fixed, number and currency forms,
// format patterns with sections ("#,##0.00;(#,##0.00);zero"), and the
// reverse conversions. Every routine that depends on the separators reads
// them at each call, from FormatSettings or from the settings passed in.
#pragma once

#include "platform/runtime/Currency.h"
#include "platform/runtime/FormatSettings.h"

enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// A number as decimal digits: the value is 0.Digits × 10^Exponent. Digits
// carry no leading or trailing zeros and are empty for zero. Exponent is
// 32767 for an infinity and -32768 for "not a number".
struct TFloatRec {
  Integer Exponent = 0;
  bool Negative = false;
  AnsiString Digits;
};

// Value rounded first to Precision significant digits (1..18), then, half
// away from zero, to at most Decimals digits after the decimal point.
void FloatToDecimal(TFloatRec& result, Extended value, Integer precision, Integer decimals);
// The exact digits of a currency value rounded to at most Decimals places.
void FloatToDecimal(TFloatRec& result, const Currency& value, Integer decimals);

// The shortest form with up to 15 significant digits; the exponent form
// ("1,5E-7", "1E20") when the value is below 0.00001 or needs more than 15
// integer digits.
AnsiString FloatToStr(Extended value);
AnsiString FloatToStr(Extended value, const TFormatSettings& settings);

// Precision is the number of significant digits (at most 18). Digits is the
// minimum number of exponent digits for ffGeneral and ffExponent, and the
// number of decimals for ffFixed, ffNumber and ffCurrency.
AnsiString FloatToStrF(Extended value, TFloatFormat format, Integer precision, Integer digits);
AnsiString FloatToStrF(Extended value, TFloatFormat format, Integer precision, Integer digits,
                       const TFormatSettings& settings);

// Format patterns: "0" digit or zero, "#" digit or nothing, the first "."
// the decimal separator, "," thousand separators, "E+"/"E-" exponent,
// quoted text and other characters as they stand; up to three sections
// "positive;negative;zero". An empty pattern gives the general form.
AnsiString FormatFloat(const AnsiString& format, Extended value);
AnsiString FormatFloat(const AnsiString& format, Extended value, const TFormatSettings& settings);
AnsiString FormatCurr(const AnsiString& format, const Currency& value);
AnsiString FormatCurr(const AnsiString& format, const Currency& value,
                      const TFormatSettings& settings);

AnsiString CurrToStr(const Currency& value);
AnsiString CurrToStr(const Currency& value, const TFormatSettings& settings);
AnsiString CurrToStrF(const Currency& value, TFloatFormat format, Integer digits);
AnsiString CurrToStrF(const Currency& value, TFloatFormat format, Integer digits,
                      const TFormatSettings& settings);

// Text to number: optional blanks around, a sign, digits with the current
// decimal separator, an optional exponent. Anything else raises
// EConvertError "'<text>' is not a valid floating point value".
Extended StrToFloat(const AnsiString& text);
Extended StrToFloat(const AnsiString& text, const TFormatSettings& settings);
Extended StrToFloatDef(const AnsiString& text, Extended defaultValue);
Extended StrToFloatDef(const AnsiString& text, Extended defaultValue,
                       const TFormatSettings& settings);
bool TryStrToFloat(const AnsiString& text, Extended& value);
bool TryStrToFloat(const AnsiString& text, Extended& value, const TFormatSettings& settings);
bool TryStrToFloat(const AnsiString& text, double& value);
bool TryStrToFloat(const AnsiString& text, double& value, const TFormatSettings& settings);

Currency StrToCurr(const AnsiString& text);
Currency StrToCurr(const AnsiString& text, const TFormatSettings& settings);
Currency StrToCurrDef(const AnsiString& text, const Currency& defaultValue);
bool TryStrToCurr(const AnsiString& text, Currency& value);
bool TryStrToCurr(const AnsiString& text, Currency& value, const TFormatSettings& settings);
