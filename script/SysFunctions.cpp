/*
 * Gives a script its built-in library from one table, in which each row pairs a declaration in
 * script syntax with a category and the C++ function that does the work. mvDeclareSysFunctions
 * walks the table and registers every row, then adds the variant type codes as constants. When a
 * script calls one of these functions, the row's function gets a TmvMethodHelper and reads its
 * arguments from it by zero-based index, mostly through the small converting accessors. Results go
 * back as the returned Variant, var parameters are written back through SetArgValue, and
 * procedures return an empty Variant.
 */
#include "script/SysFunctions.h"

#include <cmath>
#include <vector>

#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/MathUtils.h"
#include "platform/runtime/SysUtils.h"
#include "platform/runtime/Variants.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Mask.h"
#include "script/ArrayOfConst.h"
#include "script/OLEHelper.h"
#include "script/Script.h"

namespace {

using Call = Variant (*)(TmvMethodHelper* caller);

// One row of the table. The parameter order in declaration fixes the indexes that call uses, so
// moving a parameter there means changing the function too. Bare pointers are enough for the texts
// because the rows are built from string literals.
struct SysFunction {
  const char* declaration;
  const char* category;
  Call call;
};

// These accessors rely on the variant's own conversions, so the type of the value passed need not
// match the declaration: a script that passes the number 123 where text is wanted delivers "123".
AnsiString Text(TmvMethodHelper* c, Integer i) {
  return static_cast<AnsiString>(c->ArgValue(i));
}
Integer Int(TmvMethodHelper* c, Integer i) {
  return static_cast<Integer>(c->ArgValue(i));
}
Int64 Int64Of(TmvMethodHelper* c, Integer i) {
  return static_cast<long>(c->ArgValue(i));
}
Extended Float(TmvMethodHelper* c, Integer i) {
  return static_cast<Extended>(c->ArgValue(i));
}
Word WordOf(TmvMethodHelper* c, Integer i) {
  return static_cast<Word>(c->ArgValue(i));
}

// --- Value to text and back -------------------------------------------------------

Variant BoolToText(TmvMethodHelper* c) {
  // True becomes "-1", which TextToBool reads back as true because it accepts every nonzero
  // number.
  return AnsiString(static_cast<bool>(c->ArgValue(0)) ? "-1" : "0");
}

// The variant conversion takes the words True and False and numbers; the
// text the user gave is named in the error.
Variant TextToBool(TmvMethodHelper* c) {
  const AnsiString text = Text(c, 0);
  // The words match in any letter case and with blanks around them, so " TRUE " is accepted.
  if (SameText(Trim(text), "True"))
    return true;
  if (SameText(Trim(text), "False"))
    return false;
  Extended number = 0;
  if (TryStrToFloat(text, number))
    return number != 0;
  throw EConvertError("'" + text + "' is not a valid boolean value");
}

// --- Format -------------------------------------------------------------------------

Variant FormatArray(TmvMethodHelper* c) {
  const Variant args = c->ArgValue(1);
  // A single value is refused here, before the conversion to records, which works on the elements
  // of an array.
  if (!VarIsArray(args))
    throw EConvertError("Аргументы Format должны быть массивом"_a);
  const std::vector<TVarRec> records = mvVariantToVarRecs(args);
  return Format(Text(c, 0), records.data(), static_cast<Integer>(records.size()), FormatSettings);
}

// --- Dates --------------------------------------------------------------------------

Variant DecodeDateArgs(TmvMethodHelper* c) {
  Word year, month, day;
  // The date in argument 0 is split first and the parts are then stored in the order of the
  // declaration: year, month, day. The three variables need no initial value because DecodeDate
  // fills them.
  DecodeDate(Float(c, 0), year, month, day);
  c->SetArgValue(1, year);
  c->SetArgValue(2, month);
  c->SetArgValue(3, day);
  return Variant();
}

// Works as DecodeDateArgs does, with four parts: arguments 1 to 4 receive hour, minute, second and
// millisecond.
Variant DecodeTimeArgs(TmvMethodHelper* c) {
  Word hour, min, sec, msec;
  DecodeTime(Float(c, 0), hour, min, sec, msec);
  c->SetArgValue(1, hour);
  c->SetArgValue(2, min);
  c->SetArgValue(3, sec);
  c->SetArgValue(4, msec);
  return Variant();
}

// A month outside 1 to 12 has no days.
Variant DaysInMonthOf(TmvMethodHelper* c) {
  static const Integer days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const Integer month = Int(c, 1);
  // This test must stay ahead of the table access, since month - 1 is used as an index into twelve
  // entries.
  if (month < 1 || month > 12)
    return 0;
  // The year matters for February alone and is not even read for other months. Month 2 gives 28 +
  // 1 = 29 in 2024 and 28 in 2023.
  return days[month - 1] + (month == 2 && IsLeapYear(static_cast<Word>(Int(c, 0))) ? 1 : 0);
}

// --- Strings ------------------------------------------------------------------------

Variant LengthOf(TmvMethodHelper* c) {
  const Variant& value = c->ArgValue(0);
  // For an array the result is the element count of the first dimension: bounds 1 to 5 give 5 - 1
  // + 1 = 5. Any other value is measured as text, so the number 1234 has length 4.
  if (VarIsArray(value))
    return VarArrayHighBound(value, 1) - VarArrayLowBound(value, 1) + 1;
  return static_cast<Integer>(static_cast<AnsiString>(value).size());
}

// Argument 0 is both input and output: a copy is shortened and then stored back, as changing the
// local text alone would leave the script's variable as it was. Two rows of the table, Delete and
// DeleteStr, share this function.
Variant DeleteText(TmvMethodHelper* c) {
  AnsiString text = Text(c, 0);
  Delete(text, Int(c, 1), Int(c, 2));
  c->SetArgValue(0, text);
  return Variant();
}

// The text that changes is argument 1; argument 0 is the piece put into it and stays as it is. The
// result must therefore be stored at index 1, unlike in DeleteText.
Variant InsertText(TmvMethodHelper* c) {
  AnsiString text = Text(c, 1);
  Insert(Text(c, 0), text, Int(c, 2));
  c->SetArgValue(1, text);
  return Variant();
}

// Lowers the whole text first, then raises the first character and each one that follows a space:
// "john SMITH" becomes "John Smith". Only a space starts a new word, so "anna-maria" becomes
// "Anna-maria". The test for i == 0 comes first to keep text[i - 1] inside the text.
Variant NameCase(TmvMethodHelper* c) {
  AnsiString text = AnsiLowerCase(Text(c, 0));
  for (size_t i = 0; i < text.size(); ++i)
    if (i == 0 || text[i - 1] == ' ')
      text[i] = AnsiUpperCase(AnsiString(1, text[i]))[0];
  return text;
}

// The comparison ignores letter case. Its result is reduced to -1, 0 or 1, so scripts can test for
// these exact values whatever size of number AnsiCompareText returns.
Variant CompareTexts(TmvMethodHelper* c) {
  const Integer order = AnsiCompareText(Text(c, 0), Text(c, 1));
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// An empty text has the code 0.
Variant OrdOf(TmvMethodHelper* c) {
  const AnsiString text = Text(c, 0);
  // The cast through unsigned char keeps codes of 128 and above positive: the byte 0xE0 gives 224,
  // where a signed char would give -32.
  return text.empty() ? 0 : static_cast<Integer>(static_cast<unsigned char>(text[0]));
}

// A new array of the given bounds holding the elements of array that fall
// inside them (only the first dimension differs).
Variant FirstDimensionResized(const Variant& array, const std::vector<Integer>& bounds) {
  // bounds holds a low and a high value for each dimension in turn, so its size is twice the
  // number of dimensions. The mask removes the array flag from the type and leaves the element
  // type that VarArrayCreate needs.
  Variant resized = VarArrayCreate(bounds, VarType(array) & varTypeMask);
  const std::size_t dimensions = bounds.size() / 2;
  std::vector<Integer> index(dimensions);
  std::vector<Integer> high(dimensions);
  for (std::size_t d = 0; d < dimensions; ++d) {
    index[d] = bounds[2 * d];
    // The first dimension is copied up to the smaller of the new and the old high bound, so
    // growing never reads past the old array and shrinking never writes past the new one. The
    // other dimensions, and all low bounds, must equal those of the source, because one index
    // serves both arrays.
    high[d] = d == 0 ? std::min(bounds[1], VarArrayHighBound(array, 1)) : bounds[2 * d + 1];
    // An empty dimension means there is nothing to copy. Without this return the loop below would
    // access one element before it first tests for the end.
    if (index[d] > high[d])
      return resized;
  }
  // The index runs like an odometer with the last dimension turning fastest. With bounds 0 to 1
  // and 0 to 2, the element after (0, 2) is (1, 0): the second index is at its high value and goes
  // back to 0, then the first is raised.
  for (;;) {
    VarArrayPut(resized, VarArrayGet(array, index), index);
    std::size_t d = dimensions;
    while (d > 0 && index[d - 1] == high[d - 1]) {
      index[d - 1] = bounds[2 * (d - 1)];
      --d;
    }
    // Every dimension was at its high value and has been reset, so the last element has been
    // copied.
    if (d == 0)
      return resized;
    ++index[d - 1];
  }
}

// A text grows with blanks; an array keeps its low bound and its elements.
Variant SetLengthOf(TmvMethodHelper* c) {
  // A copy of the variable; both branches below change only this copy or a text made from it, and
  // the script sees the new value once SetArgValue stores it.
  Variant value = c->ArgValue(0);
  const Integer length = Int(c, 1);
  if (VarIsStr(value)) {
    AnsiString text = static_cast<AnsiString>(value);
    // A negative length is taken as 0 before the cast, since as a size_t it would turn into a huge
    // number.
    text.resize(static_cast<size_t>(std::max(length, 0)), ' ');
    c->SetArgValue(0, text);
    return Variant();
  }
  if (!VarIsArray(value))
    throw EVariantError("SetLength: переменная не строка и не массив"_a);
  // Collects the bounds in the low, high layout that FirstDimensionResized expects. The first high
  // bound becomes length - 1, so a zero-based array set to length 5 has indexes 0 to 4.
  std::vector<Integer> bounds;
  for (Integer dimension = 1; dimension <= VarArrayDimCount(value); ++dimension) {
    bounds.push_back(VarArrayLowBound(value, dimension));
    bounds.push_back(dimension == 1 ? length - 1 : VarArrayHighBound(value, dimension));
  }
  // The size is checked before either branch builds the new array, so the script's variable is
  // still unchanged if the check throws.
  mvCheckArraySize(bounds);
  // Two bounds mean one dimension. VarArrayRedim changes the last dimension of an array, which is
  // also the first one only in this case; with more dimensions the elements have to be copied one
  // by one.
  if (bounds.size() == 2)
    VarArrayRedim(value, length - 1);
  else
    value = FirstDimensionResized(value, bounds);
  c->SetArgValue(0, value);
  return Variant();
}

// --- Maths --------------------------------------------------------------------------

// The low 32 bits of a 64-bit whole number, as the floating-point unit leaves them.
Integer Low32(Extended value) {
  // The limit lies just under 2^63, about 9.223e18, so the cast to Int64 below stays in range;
  // converting a larger value, an infinity or a NaN would be undefined.
  if (!std::isfinite(value) || std::fabs(value) >= 9.2e18L)
    throw EInvalidOp("Invalid floating point operation");
  // Higher bits are dropped without an error: 4294967297, which is 2^32 + 1, gives 1, and
  // 3000000000 gives -1294967296. Round and Trunc both end here after making the value whole;
  // Round uses nearbyint, which in the default rounding mode takes 2.5 to 2 and 3.5 to 4.
  return static_cast<Integer>(static_cast<uint32_t>(static_cast<Int64>(value)));
}

// The C++ maths functions report failure through special values, while a script expects an
// exception. A NaN, such as the square root of -1, becomes EInvalidOp, and an infinity, such as
// Exp of a very large number, becomes EOverflow.
Extended Checked(Extended value) {
  if (std::isnan(value))
    throw EInvalidOp("Invalid floating point operation");
  if (std::isinf(value))
    throw EOverflow("Floating point overflow");
  return value;
}

// Zero and negative input is refused before the call. The logarithm of 0 would be an infinity,
// which Checked would report as an overflow, not as an invalid operation.
Variant LnOf(TmvMethodHelper* c) {
  const Extended x = Float(c, 0);
  if (x <= 0)
    throw EInvalidOp("Invalid floating point operation");
  return std::log(x);
}

// --- Others -------------------------------------------------------------------------

// Inc and Dec work through variant arithmetic, so floating-point variables
// step too.
Variant Step(TmvMethodHelper* c, bool up) {
  const Variant by = c->ArgValue(1);
  // An increment that is Empty or Null counts as 1. The sum or difference then takes whatever type
  // variant arithmetic gives it: 1.5 raised by 1 is stored as 2.5.
  const Variant step = VarIsClear(by) || VarIsNull(by) ? Variant(1) : by;
  c->SetArgValue(0, up ? c->ArgValue(0) + step : c->ArgValue(0) - step);
  return Variant();
}

// A real date value is first written out by DateToStr, which leaves out the time of day, so that
// TryStrToDate judges it by the same rules as typed text. The parsed date itself is not used.
Variant ValidDate(TmvMethodHelper* c) {
  const Variant value = c->ArgValue(0);
  const AnsiString text = (VarType(value) & varTypeMask) == varDate
                              ? DateToStr(VarToDateTime(value))
                              : static_cast<AnsiString>(value);
  TDateTime date;
  return TryStrToDate(text, date);
}

// The path part up to the last "\" or ":" of the stored report names, or
// the last "/" of the names this system gives its files.
Variant ExtractPath(TmvMethodHelper* c) {
  const AnsiString name = Text(c, 0);
  // LastDelimiter gives a one-based position, which equals the number of characters up to and
  // including the delimiter. "C:\Reports\a.txt" gives 11 and thus "C:\Reports\"; a name without a
  // delimiter gives 0 and an empty text.
  return name.substr(0, static_cast<size_t>(LastDelimiter("\\/:", name)));
}

Variant CreateOle(TmvMethodHelper* c) {
  return mvCreateOleObject(c->Program, Text(c, 0));
}

// Takes the bounds as one flat array of low, high pairs: [0, 4, 1, 3] asks for two dimensions with
// 5 and 3 elements. Argument 1 is the element type as one of the var* codes.
Variant ArrayCreate(TmvMethodHelper* c) {
  const Variant bounds = c->ArgValue(0);
  if (!VarIsArray(bounds))
    throw EVariantArrayCreateError("Границы массива должны быть массивом"_a);
  std::vector<Integer> pairs;
  // The loop follows the array's own bounds, so the list of pairs need not start at index 0.
  for (Integer i = VarArrayLowBound(bounds, 1); i <= VarArrayHighBound(bounds, 1); ++i)
    pairs.push_back(static_cast<Integer>(VarArrayGet(bounds, {i})));
  // Both conditions are tested before the list is used: at least one dimension is needed, and an
  // odd count would leave a low bound without its high bound.
  if (pairs.empty() || pairs.size() % 2 != 0)
    throw EVariantArrayCreateError("Границы массива задаются парами: нижняя, верхняя"_a);
  mvCheckArraySize(pairs);
  return VarArrayCreate(pairs, static_cast<TVarType>(Int(c, 1)));
}

// Lambdas that return something other than a Variant spell out "-> Variant", because a lambda
// converts to the Call pointer type only if its return type is exactly the same. Inc and Dec can
// leave it out since Step already returns a Variant. To add a function, add a row whose lambda
// reads its arguments in the order of the declaration.
const SysFunction kFunctions[] = {
    // Conversions.
    {"function IntToStr(i: Integer): String", "ctConv",
     [](TmvMethodHelper* c) -> Variant { return IntToStr(Int64Of(c, 0)); }},
    {"function FloatToStr(e: Extended): String", "ctConv",
     [](TmvMethodHelper* c) -> Variant { return FloatToStr(Float(c, 0)); }},
    {"function DateToStr(e: Extended): String", "ctConv",
     [](TmvMethodHelper* c) -> Variant { return DateToStr(Float(c, 0)); }},
    {"function TimeToStr(e: Extended): String", "ctConv",
     [](TmvMethodHelper* c) -> Variant { return TimeToStr(Float(c, 0)); }},
    {"function DateTimeToStr(e: Extended): String", "ctConv",
     [](TmvMethodHelper* c) -> Variant { return DateTimeToStr(Float(c, 0)); }},
    {"function BoolToStr(B: Boolean): string;", "ctConv", BoolToText},
    {"function VarToStr(v: Variant): String", "ctConv",
     [](TmvMethodHelper* c) -> Variant { return VarToStr(c->ArgValue(0)); }},
    {"function StrToInt(s: String): Integer", "ctConv",
     [](TmvMethodHelper* c) -> Variant { return StrToInt(Text(c, 0)); }},
    {"function StrToInt64(s: String): Int64", "ctConv",
     [](TmvMethodHelper* c) -> Variant { return static_cast<long long>(StrToInt64(Text(c, 0))); }},
    {"function StrToFloat(s: String): Extended", "ctConv",
     [](TmvMethodHelper* c) -> Variant { return StrToFloat(Text(c, 0)); }},
    {"function StrToDate(s: String): Extended", "ctConv",
     [](TmvMethodHelper* c) -> Variant { return VarFromDateTime(StrToDate(Text(c, 0))); }},
    {"function StrToTime(s: String): Extended", "ctConv",
     [](TmvMethodHelper* c) -> Variant { return VarFromDateTime(StrToTime(Text(c, 0))); }},
    {"function StrToDateTime(s: String): Extended", "ctConv",
     [](TmvMethodHelper* c) -> Variant { return VarFromDateTime(StrToDateTime(Text(c, 0))); }},
    {"function StrToBool(const S: string): Boolean;", "ctConv", TextToBool},
    // Formatting.
    {"function Format(Fmt: String; Args: array): String", "ctFormat", FormatArray},
    {"function FormatFloat(Fmt: String; Value: Extended): String", "ctFormat",
     [](TmvMethodHelper* c) -> Variant { return FormatFloat(Text(c, 0), Float(c, 1)); }},
    {"function FormatDateTime(Fmt: String; DateTime: TDateTime): String", "ctFormat",
     [](TmvMethodHelper* c) -> Variant { return FormatDateTime(Text(c, 0), Float(c, 1)); }},
    {"function FormatMaskText(EditMask: string; Value: string): string", "ctFormat",
     [](TmvMethodHelper* c) -> Variant { return FormatMaskText(Text(c, 0), Text(c, 1)); }},
    // Dates.
    {"function EncodeDate(Year, Month, Day: Word): TDateTime", "ctDate",
     [](TmvMethodHelper* c) -> Variant {
       // VarFromDateTime gives the result the date type instead of leaving it a plain number;
       // ValidDate looks at that type.
       return VarFromDateTime(EncodeDate(WordOf(c, 0), WordOf(c, 1), WordOf(c, 2)));
     }},
    {"procedure DecodeDate(Date: TDateTime; var Year, Month, Day: Word)", "ctDate", DecodeDateArgs},
    {"function EncodeTime(Hour, Min, Sec, MSec: Word): TDateTime", "ctDate",
     [](TmvMethodHelper* c) -> Variant {
       return VarFromDateTime(EncodeTime(WordOf(c, 0), WordOf(c, 1), WordOf(c, 2), WordOf(c, 3)));
     }},
    {"procedure DecodeTime(Time: TDateTime; var Hour, Min, Sec, MSec: Word)", "ctDate",
     DecodeTimeArgs},
    {"function Date: TDateTime", "ctDate",
     [](TmvMethodHelper*) -> Variant { return VarFromDateTime(Date()); }},
    {"function Time: TDateTime", "ctDate",
     [](TmvMethodHelper*) -> Variant { return VarFromDateTime(Time()); }},
    {"function Now: TDateTime", "ctDate",
     [](TmvMethodHelper*) -> Variant { return VarFromDateTime(Now()); }},
    {"function DayOfWeek(aDate: TDateTime): Integer", "ctDate",
     [](TmvMethodHelper* c) -> Variant { return static_cast<Integer>(DayOfWeek(Float(c, 0))); }},
    {"function IsLeapYear(Year: Word): Boolean", "ctDate",
     [](TmvMethodHelper* c) -> Variant { return IsLeapYear(WordOf(c, 0)); }},
    {"function DaysInMonth(nYear, nMonth: Integer): Integer", "ctDate", DaysInMonthOf},
    // Strings.
    {"function Length(s: Variant): Integer", "ctString", LengthOf},
    {"function Copy(s: String; from, count: Integer): String", "ctString",
     [](TmvMethodHelper* c) -> Variant { return Copy(Text(c, 0), Int(c, 1), Int(c, 2)); }},
    {"function Pos(substr, s: String): Integer", "ctString",
     [](TmvMethodHelper* c) -> Variant { return Pos(Text(c, 0), Text(c, 1)); }},
    {"procedure Delete(var s: String; from, count: Integer)", "ctString", DeleteText},
    {"procedure DeleteStr(var s: String; from, count: Integer)", "ctString", DeleteText},
    {"procedure Insert(s: String; var s2: String; pos: Integer)", "ctString", InsertText},
    {"function Uppercase(s: String): String", "ctString",
     [](TmvMethodHelper* c) -> Variant { return AnsiUpperCase(Text(c, 0)); }},
    {"function Lowercase(s: String): String", "ctString",
     [](TmvMethodHelper* c) -> Variant { return AnsiLowerCase(Text(c, 0)); }},
    {"function Trim(s: String): String", "ctString",
     [](TmvMethodHelper* c) -> Variant { return Trim(Text(c, 0)); }},
    {"function NameCase(s: String): String", "ctString", NameCase},
    {"function CompareText(s, s1: String): Integer", "ctString", CompareTexts},
    {"function Chr(i: Integer): Char", "ctString",
     [](TmvMethodHelper* c) -> Variant {
       // Only the low byte is kept, so the result is one character for any number: 321 is 256 + 65
       // and gives "A".
       return AnsiString(1, static_cast<char>(Int64Of(c, 0) & 0xFF));
     }},
    {"function Ord(ch: Char): Integer", "ctString", OrdOf},
    {"procedure SetLength(var S: Variant; L: Integer)", "ctString", SetLengthOf},
    // Maths.
    {"function Round(e: Extended): Integer", "ctMath",
     [](TmvMethodHelper* c) -> Variant { return Low32(std::nearbyint(Float(c, 0))); }},
    {"function Trunc(e: Extended): Integer", "ctMath",
     [](TmvMethodHelper* c) -> Variant { return Low32(std::trunc(Float(c, 0))); }},
    {"function Int(e: Extended): Integer", "ctMath",
     [](TmvMethodHelper* c) -> Variant { return std::trunc(Float(c, 0)); }},
    {"function Frac(X: Extended): Extended", "ctMath",
     [](TmvMethodHelper* c) -> Variant {
       const Extended x = Float(c, 0);
       // trunc goes towards zero, so the fraction keeps the sign of x: -2.75 gives -0.75.
       return x - std::trunc(x);
     }},
    {"function Sqrt(e: Extended): Extended", "ctMath",
     [](TmvMethodHelper* c) -> Variant { return Checked(std::sqrt(Float(c, 0))); }},
    {"function Abs(e: Extended): Extended", "ctMath",
     [](TmvMethodHelper* c) -> Variant { return std::fabs(Float(c, 0)); }},
    {"function Sin(e: Extended): Extended", "ctMath",
     [](TmvMethodHelper* c) -> Variant { return Checked(std::sin(Float(c, 0))); }},
    {"function Cos(e: Extended): Extended", "ctMath",
     [](TmvMethodHelper* c) -> Variant { return Checked(std::cos(Float(c, 0))); }},
    {"function ArcTan(X: Extended): Extended", "ctMath",
     [](TmvMethodHelper* c) -> Variant { return Checked(std::atan(Float(c, 0))); }},
    {"function Tan(X: Extended): Extended", "ctMath",
     [](TmvMethodHelper* c) -> Variant {
       const Extended x = Float(c, 0);
       // A cosine of exactly zero would make the quotient infinite, which Checked reports as an
       // overflow.
       return Checked(std::sin(x) / std::cos(x));
     }},
    {"function Exp(X: Extended): Extended", "ctMath",
     [](TmvMethodHelper* c) -> Variant { return Checked(std::exp(Float(c, 0))); }},
    {"function Ln(X: Extended): Extended", "ctMath", LnOf},
    {"function Pi: Extended", "ctMath",
     [](TmvMethodHelper*) -> Variant { return 3.1415926535897932385L; }},
    // Others.
    {"procedure Inc(var i: Integer; incr: Integer = 1)", "ctOther",
     [](TmvMethodHelper* c) { return Step(c, true); }},
    {"procedure Dec(var i: Integer; decr: Integer = 1)", "ctOther",
     [](TmvMethodHelper* c) { return Step(c, false); }},
    {"procedure RaiseException(Param: String)", "ctOther",
     [](TmvMethodHelper* c) -> Variant { throw Exception(Text(c, 0)); }},
    {"procedure ShowMessage(Msg: Variant)", "ctOther",
     [](TmvMethodHelper* c) -> Variant {
       ShowMessage(Text(c, 0));
       return Variant();
     }},
    {"procedure Randomize", "ctOther",
     [](TmvMethodHelper*) -> Variant {
       Randomize();
       return Variant();
     }},
    {"function Random: Extended", "ctOther", [](TmvMethodHelper*) -> Variant { return Random(); }},
    {"function ValidInt(cInt: String): Boolean", "ctOther",
     [](TmvMethodHelper* c) -> Variant {
       // Receives the parsed number, which is dropped; the script learns only whether the text
       // could be read.
       Integer value;
       return TryStrToInt(Text(c, 0), value);
     }},
    {"function ValidFloat(cFlt: String): Boolean", "ctOther",
     [](TmvMethodHelper* c) -> Variant {
       Extended value;
       return TryStrToFloat(Text(c, 0), value);
     }},
    {"function ValidDate(cDate: String): Boolean", "ctOther", ValidDate},
    {"function ExtractFilePath(const FileName: string): string;", "ctOther", ExtractPath},
    {"function CreateOleObject(ClassName: String): Variant", "ctOther", CreateOle},
    {"function VarArrayCreate(Bounds: Array; Typ: Integer): Variant", "ctOther", ArrayCreate},
    {"function VarType(V: Variant): Integer", "ctOther",
     [](TmvMethodHelper* c) -> Variant { return static_cast<Integer>(VarType(c->ArgValue(0))); }},
};

// Scripts compare these codes with the result of VarType and pass them to VarArrayCreate, which
// casts them straight to TVarType, so they have to equal the runtime's own codes. varArray is a
// flag added to an element type: an array of integers is 8192 + 3 = 8195, and 8195 masked with
// varTypeMask is 3 again.
const std::pair<const char*, Integer> kVarTypes[] = {
    {"varEmpty", 0},     {"varNull", 1},      {"varSmallint", 2},    {"varInteger", 3},
    {"varSingle", 4},    {"varDouble", 5},    {"varCurrency", 6},    {"varDate", 7},
    {"varOleStr", 8},    {"varDispatch", 9},  {"varError", 10},      {"varBoolean", 11},
    {"varVariant", 12},  {"varUnknown", 13},  {"varShortInt", 16},   {"varByte", 17},
    {"varWord", 18},     {"varLongWord", 19}, {"varInt64", 20},      {"varStrArg", 72},
    {"varString", 256},  {"varAny", 257},     {"varTypeMask", 4095}, {"varArray", 8192},
    {"varByRef", 16384},
};

}  // namespace

void mvDeclareSysFunctions(TmvScript* script) {
  for (const SysFunction& function : kFunctions) {
    // The pointer is copied into the lambda, so the registered handler does not depend on the loop
    // variable. The object, class and name it is handed are ignored, since these functions belong
    // to no object.
    const Call call = function.call;
    script->DeclareFunction(
        function.declaration,
        [call](TObject*, TClass, const AnsiString&, TmvMethodHelper* caller) {
          return call(caller);
        },
        function.category);
  }
  for (const auto& [name, code] : kVarTypes)
    script->DeclareConst(name, "Integer", code);
}
