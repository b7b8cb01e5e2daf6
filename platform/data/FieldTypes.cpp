/*
 * Converts field values between the data set's record buffers and the strings, numbers, dates,
 * variants and streams that callers use, and picks the class that handles each field type. Reads
 * go through GetData, whose false result stands for a null value: text getters then give an empty
 * string and variant getters Null. In most classes the string and variant setters convert first
 * and hand over to one typed setter, which checks any range and ends in SetData. Blob fields work
 * through streams opened by the data set instead. Constructors fix the data type and size, and
 * static initialisers at the end register the published properties.
 */
#include "platform/data/FieldTypes.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/data/DataSet.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/MathUtils.h"
#include "platform/runtime/Streams.h"

namespace {

// Upper limit, inclusive, that TStringField::CheckTypeSize puts on the size of a string field.
constexpr Integer MaxStringSize = 8192;

// Marked noreturn because callers go straight on to use the converted number after calling it. The
// message format receives the offending text first and the field's display name second, so every
// message passed in has to take its arguments in that order.
[[noreturn]] void ConvertError(const char* format, const AnsiString& text, const TField* field) {
  throw EConvertError(Format(format, {text, field->DisplayName()}));
}

// Signs and digits only, with no decimal separator or exponent letter. Those are added by the
// IsValidChar overrides of the float and decimal classes, so integer fields refuse them.
TFieldChars NumericChars() {
  TFieldChars chars;
  for (char c : AnsiString("+-0123456789"))
    chars.set(static_cast<unsigned char>(c));
  return chars;
}

// The separator is read from FormatSettings on each call, not stored in a field's character set,
// so a change of locale settings takes effect for fields that already exist.
bool IsFloatChar(AnsiChar c) {
  return c == FormatSettings.DecimalSeparator || c == 'E' || c == 'e';
}

// Whether value lies outside [min, max]; min and max both zero set no range.
template <class T>
bool OutsideRange(const T& value, const T& min, const T& max) {
  // Setting one bound switches on both. With min 0 and max 100 the range is active and -1 is
  // rejected, although min still holds its unset value; with min -10 and max 0, 1 is rejected.
  return (min != T() || max != T()) && (value < min || value > max);
}

// The number of an integer field's text.
Int64 IntegerOfText(const AnsiString& text, const TField* field) {
  Int64 number;
  // A failed parse does not leave this function normally, so number is returned only after
  // TryStrToInt64 has filled it.
  if (!TryStrToInt64(text, number))
    ConvertError(DBConsts::SInvalidIntegerValue, text, field);
  return number;
}

// An integer field's text: the display or edit format, else plain digits.
AnsiString IntegerText(Int64 value, const AnsiString& format) {
  return format.empty() ? IntToStr(value) : FormatFloat(format, static_cast<Extended>(value));
}

// The whole content of a stream, read from its beginning.
AnsiString StreamBytes(TStream* stream) {
  // Rewinding makes the result independent of where the caller left the stream. Afterwards the
  // position is at the end, not where it was before.
  stream->SetPosition(0);
  AnsiString bytes(static_cast<std::size_t>(stream->Size()), '\0');
  if (!bytes.empty())
    stream->ReadBuffer(bytes.data(), static_cast<LongInt>(bytes.size()));
  return bytes;
}

// Bytes of a byte-array or string variant.
AnsiString VariantBytes(const Variant& value) {
  // Anything that is not an array is taken as text, and the characters of that text become the
  // bytes.
  if (!VarIsArray(value))
    return VarToStr(value);
  AnsiString bytes;
  // The loop follows the array's own bounds, so a base other than zero works: bounds 5 to 7 give
  // three bytes. An empty array with bounds 0 to -1 gives none, because the loop body does not
  // run.
  Integer low = VarArrayLowBound(value, 1);
  Integer high = VarArrayHighBound(value, 1);
  for (Integer i = low; i <= high; ++i)
    bytes.push_back(static_cast<char>(static_cast<Byte>(VarArrayGet(value, {i}))));
  return bytes;
}

// Builds a zero-based array of bytes. Three bytes give bounds 0 to 2; an empty string gives 0 to
// -1, an array without elements, which VariantBytes turns back into an empty string.
Variant BytesVariant(const AnsiString& bytes) {
  Variant result = VarArrayCreate({0, static_cast<Integer>(bytes.size()) - 1}, varByte);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    VarArrayPut(result, static_cast<Byte>(bytes[i]), {static_cast<Integer>(i)});
  return result;
}

}  // namespace

// Several data types can share one class. The constructor of such a class sets just one of them,
// for example ftString for TStringField, so a field meant to be ftFixedChar still needs
// SetFieldType after it is created. A type without a class of its own yields an empty class
// reference, which callers have to test for.
TFieldClass DefaultFieldClass(TFieldType type) {
  switch (type) {
    case ftString:
    case ftFixedChar:
      return FieldClassOf<TStringField>();
    case ftSmallint:
      return FieldClassOf<TSmallintField>();
    case ftInteger:
      return FieldClassOf<TIntegerField>();
    case ftWord:
      return FieldClassOf<TWordField>();
    case ftBoolean:
      return FieldClassOf<TBooleanField>();
    case ftFloat:
      return FieldClassOf<TFloatField>();
    case ftCurrency:
      return FieldClassOf<TCurrencyField>();
    case ftBCD:
      return FieldClassOf<TBCDField>();
    case ftDate:
      return FieldClassOf<TDateField>();
    case ftTime:
      return FieldClassOf<TTimeField>();
    case ftDateTime:
      return FieldClassOf<TDateTimeField>();
    case ftBytes:
      return FieldClassOf<TBytesField>();
    case ftVarBytes:
      return FieldClassOf<TVarBytesField>();
    case ftAutoInc:
      return FieldClassOf<TAutoIncField>();
    // These types differ only in their data type tag here; their content is handled as plain bytes
    // by TBlobField.
    case ftBlob:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob:
      return FieldClassOf<TBlobField>();
    case ftMemo:
    case ftFmtMemo:
    case ftOraClob:
      return FieldClassOf<TMemoField>();
    case ftGraphic:
      return FieldClassOf<TGraphicField>();
    case ftWideString:
    case ftFixedWideChar:
      return FieldClassOf<TWideStringField>();
    case ftLargeint:
      return FieldClassOf<TLargeintField>();
    case ftGuid:
      return FieldClassOf<TGuidField>();
    case ftTimeStamp:
      return FieldClassOf<TSQLTimeStampField>();
    case ftFMTBcd:
      return FieldClassOf<TFMTBCDField>();
    case ftWideMemo:
      return FieldClassOf<TWideMemoField>();
    default:
      return {};
  }
}

// --- TStringField --------------------------------------------------------------------------

TStringField::TStringField(TComponent* owner) : TField(owner) {
  SetDataType(ftString);
  SetSizeValue(20);
}

// Types other than the two this class can store are ignored without an error, so the field keeps
// the type it had.
void TStringField::SetFieldType(TFieldType value) {
  if (value == ftString || value == ftFixedChar)
    SetDataType(value);
}

// Both ends are allowed: 0 and 8192 pass, while -1 and 8193 raise an error.
void TStringField::CheckTypeSize(Integer value) const {
  if (value < 0 || value > MaxStringSize)
    DatabaseError(DBConsts::SInvalidFieldSize);
}

bool TStringField::GetValue(AnsiString& value) const {
  // The extra zero byte guarantees a terminator even when the stored text fills the whole buffer,
  // since the string is then built by scanning for the first zero. Text after an embedded zero is
  // therefore not returned.
  std::vector<char> buffer(static_cast<std::size_t>(DataSize()) + 1, 0);
  if (!GetData(buffer.data()))
    return false;
  value = AnsiString(buffer.data());
  return true;
}

AnsiString TStringField::GetAsString() const {
  AnsiString value;
  return GetValue(value) ? value : AnsiString();
}

Variant TStringField::GetAsVariant() const {
  AnsiString value;
  return GetValue(value) ? Variant(value) : Null();
}

// Text longer than the field is cut without an error: with a size of 5, "database" is stored as
// "datab". The buffer is one byte longer than the size and starts out zeroed, so the stored text
// is terminated in every case.
void TStringField::SetAsString(const AnsiString& value) {
  std::vector<char> buffer(static_cast<std::size_t>(Size()) + 1, 0);
  std::memcpy(buffer.data(), value.data(), std::min<std::size_t>(value.size(), Size()));
  SetData(buffer.data());
}

// The numeric and date getters parse the text anew on each call. A null field reads as an empty
// string, which is not a number, so StrToInt raises a conversion error where an integer field
// would give 0.
Integer TStringField::GetAsInteger() const {
  return StrToInt(GetAsString());
}
Int64 TStringField::GetAsLargeInt() const {
  return StrToInt64(GetAsString());
}
double TStringField::GetAsFloat() const {
  return static_cast<double>(StrToFloat(GetAsString()));
}
Currency TStringField::GetAsCurrency() const {
  return StrToCurr(GetAsString());
}
TDateTime TStringField::GetAsDateTime() const {
  return StrToDateTime(GetAsString());
}

// Only the first character counts, in either case: "True", "yes" and "T" are true, while "1", an
// empty string and a null field are false. SetAsBoolean writes "T" or "F", which this reads back
// correctly.
bool TStringField::GetAsBoolean() const {
  AnsiString value = GetAsString();
  return !value.empty() && AnsiString("TtYy").find(value[0]) != AnsiString::npos;
}

void TStringField::SetAsFloat(double value) {
  SetAsString(FloatToStr(value));
}
void TStringField::SetAsBoolean(bool value) {
  SetAsString(value ? "T" : "F");
}
void TStringField::SetAsDateTime(TDateTime value) {
  SetAsString(DateTimeToStr(value));
}
void TStringField::SetAsCurrency(const Currency& value) {
  SetAsString(CurrToStr(value));
}

void TStringField::GetText(AnsiString& text, bool) const {
  text = GetAsString();
}

// --- TWideStringField ---------------------------------------------------------------------

TWideStringField::TWideStringField(TComponent* owner) : TStringField(owner) {
  SetDataType(ftWideString);
}

// Replaces the narrow pair of types accepted by the base class with the two wide ones; any other
// value is ignored.
void TWideStringField::SetFieldType(TFieldType value) {
  if (value == ftWideString || value == ftFixedWideChar)
    SetDataType(value);
}

// The buffer handed to GetData is a WideString object, not a character array. The false argument
// goes with that form, and SetAsWideString has to pass the same flag so that both sides agree on
// it.
WideString TWideStringField::GetAsWideString() const {
  WideString value;
  return GetData(&value, false) ? value : WideString();
}

Variant TWideStringField::GetAsVariant() const {
  WideString value;
  return GetData(&value, false) ? Variant(value) : Null();
}

void TWideStringField::SetAsWideString(const WideString& value) {
  SetData(&value, false);
}

// --- TGuidField --------------------------------------------------------------------------------

TGuidField::TGuidField(TComponent* owner) : TStringField(owner) {
  SetDataType(ftGuid);
  SetSizeValue(38);
}

// A GUID in text form has one possible length: 32 hexadecimal digits, 4 hyphens and 2 braces make
// 38.
void TGuidField::CheckTypeSize(Integer value) const {
  if (value != 38)
    DatabaseError(DBConsts::SInvalidFieldSize);
}

// A null field gives the all-zero GUID and skips the parse, since StringToGUID needs a complete
// GUID text.
TGUID TGuidField::AsGuid() const {
  return IsNull() ? TGUID{} : StringToGUID(AsString());
}

// --- TNumericField -----------------------------------------------------------------------------

TNumericField::TNumericField(TComponent* owner) : TField(owner) {
  SetAlignment(taRightJustify);
  SetValidChars(NumericChars());
}

void TNumericField::SetDisplayFormat(const AnsiString& value) {
  FDisplayFormat = value;
  PropertyChanged(false);
}

void TNumericField::SetEditFormat(const AnsiString& value) {
  FEditFormat = value;
  PropertyChanged(false);
}

// Edit text falls back to the display format when no edit format is set, but display text does not
// fall back to the edit format. The result refers to a member, so it stays valid only as long as
// the field exists and its formats are unchanged.
const AnsiString& TNumericField::FormatFor(bool displayText) const {
  return displayText || FEditFormat.empty() ? FDisplayFormat : FEditFormat;
}

// --- TIntegerField and its kin ------------------------------------------------------------------

TIntegerField::TIntegerField(TComponent* owner)
    : TNumericField(owner), FMinRange(INT32_MIN), FMaxRange(INT32_MAX) {
  SetDataType(ftInteger);
}

TSmallintField::TSmallintField(TComponent* owner) : TIntegerField(owner) {
  SetDataType(ftSmallint);
  SetRange(-32768, 32767);
}

TWordField::TWordField(TComponent* owner) : TIntegerField(owner) {
  SetDataType(ftWord);
  SetRange(0, 65535);
}

TAutoIncField::TAutoIncField(TComponent* owner) : TIntegerField(owner) {
  SetDataType(ftAutoInc);
}

// The data type decides how many bytes count and how they widen. Two bytes of FF become -1 for
// ftSmallint, which is sign-extended, and 65535 for ftWord, which is not. On a null field the
// function returns false and leaves value untouched, so callers must not read it then.
bool TIntegerField::GetValue(Integer& value) const {
  Byte data[8] = {};
  if (!GetData(data))
    return false;
  if (DataType() == ftSmallint) {
    SmallInt v;
    std::memcpy(&v, data, 2);
    value = v;
  } else if (DataType() == ftWord) {
    Word v;
    std::memcpy(&v, data, 2);
    value = v;
  } else {
    std::memcpy(&value, data, 4);
  }
  return true;
}

Integer TIntegerField::GetAsInteger() const {
  Integer value = 0;
  return GetValue(value) ? value : 0;
}

AnsiString TIntegerField::GetAsString() const {
  Integer value;
  return GetValue(value) ? IntToStr(value) : AnsiString();
}

Variant TIntegerField::GetAsVariant() const {
  Integer value;
  return GetValue(value) ? Variant(value) : Null();
}

// All integer setters end here, so this is the one place where the range is enforced. The code
// relies on RangeError not returning, as the store follows directly.
void TIntegerField::SetAsLargeInt(Int64 value) {
  // Two zero limits mean that the user set none, and the type's range applies: a word field then
  // refuses 70000. With MaxValue 100 and MinValue 0 the range becomes 0 to 100, and -1 is refused.
  bool custom = FMinValue != 0 || FMaxValue != 0;
  Int64 min = custom ? FMinValue : FMinRange;
  Int64 max = custom ? FMaxValue : FMaxRange;
  if (value < min || value > max)
    RangeError(static_cast<Extended>(value), static_cast<Extended>(min),
               static_cast<Extended>(max));
  Byte data[4] = {};
  if (DataType() == ftSmallint || DataType() == ftWord) {
    // One unsigned cast serves both 16-bit types because the bit pattern is the same. A smallint
    // of -5 is stored as 65531, and GetValue reads those two bytes back as -5.
    Word v = static_cast<Word>(value);
    std::memcpy(data, &v, 2);
  } else {
    Integer v = static_cast<Integer>(value);
    std::memcpy(data, &v, 4);
  }
  SetData(data);
}

void TIntegerField::SetAsInteger(Integer value) {
  SetAsLargeInt(value);
}

// The bounds are tested before rounding because a double far outside the Int64 range, such as
// 1e30, has no integer to round to. The narrower limits of the field are then checked on the
// rounded number by SetAsLargeInt.
void TIntegerField::SetAsFloat(double value) {
  if (value < static_cast<double>(INT64_MIN) || value > static_cast<double>(INT64_MAX))
    RangeError(value, FMinRange, FMaxRange);
  SetAsLargeInt(Round(value));
}

// An empty text makes the field null; it does not store zero. Anything else must parse as a whole
// number or a conversion error is raised.
void TIntegerField::SetAsString(const AnsiString& value) {
  if (value.empty())
    Clear();
  else
    SetAsLargeInt(IntegerOfText(value, this));
}

void TIntegerField::SetVarValue(const Variant& value) {
  SetAsLargeInt(static_cast<Int64>(static_cast<long>(value)));
}

// A null field shows as empty text, so it can be told apart from a stored 0, which GetAsInteger
// cannot do.
void TIntegerField::GetText(AnsiString& text, bool displayText) const {
  Integer value;
  if (!GetValue(value)) {
    text.clear();
    return;
  }
  text = IntegerText(value, FormatFor(displayText));
}

// --- TLargeintField ------------------------------------------------------------------------------

TLargeintField::TLargeintField(TComponent* owner) : TNumericField(owner) {
  SetDataType(ftLargeint);
}

// The full eight bytes are read straight into value, so no case distinction by data type is needed
// as in TIntegerField. The value is cleared first and is 0 when the field is null.
bool TLargeintField::GetValue(Int64& value) const {
  value = 0;
  return GetData(&value);
}

Int64 TLargeintField::GetAsLargeInt() const {
  Int64 value;
  return GetValue(value) ? value : 0;
}

AnsiString TLargeintField::GetAsString() const {
  Int64 value;
  return GetValue(value) ? IntToStr(value) : AnsiString();
}

Variant TLargeintField::GetAsVariant() const {
  Int64 value;
  return GetValue(value) ? Variant(static_cast<long long>(value)) : Null();
}

// Every Int64 fits the storage, so only the user's limits can refuse a value, and two zero limits
// switch the check off.
void TLargeintField::SetAsLargeInt(Int64 value) {
  if (OutsideRange(value, FMinValue, FMaxValue))
    RangeError(static_cast<Extended>(value), static_cast<Extended>(FMinValue),
               static_cast<Extended>(FMaxValue));
  SetData(&value);
}

void TLargeintField::SetAsFloat(double value) {
  if (value < static_cast<double>(INT64_MIN) || value > static_cast<double>(INT64_MAX))
    RangeError(value, static_cast<Extended>(INT64_MIN), static_cast<Extended>(INT64_MAX));
  SetAsLargeInt(Round(value));
}

void TLargeintField::SetAsString(const AnsiString& value) {
  if (value.empty())
    Clear();
  else
    SetAsLargeInt(IntegerOfText(value, this));
}

void TLargeintField::SetVarValue(const Variant& value) {
  SetAsLargeInt(static_cast<Int64>(static_cast<long>(value)));
}

void TLargeintField::GetText(AnsiString& text, bool displayText) const {
  Int64 value;
  if (!GetValue(value)) {
    text.clear();
    return;
  }
  text = IntegerText(value, FormatFor(displayText));
}

// --- TFloatField ---------------------------------------------------------------------------------

TFloatField::TFloatField(TComponent* owner) : TNumericField(owner) {
  SetDataType(ftFloat);
}

// Adds the decimal separator and the exponent letter to the signs and digits, so that text such as
// 1.5E-3 can be typed where the separator is a point.
bool TFloatField::IsValidChar(AnsiChar c) const {
  return TNumericField::IsValidChar(c) || IsFloatChar(c);
}

// Differs from a plain float field only in its data type and in starting with the currency flag
// on; the value is still read and written as a double.
TCurrencyField::TCurrencyField(TComponent* owner) : TFloatField(owner) {
  SetDataType(ftCurrency);
  SetCurrency(true);
}

void TFloatField::SetCurrency(bool value) {
  FCurrency = value;
  PropertyChanged(false);
}

// Out-of-range requests are adjusted, not refused: 0 becomes 2 and 20 becomes 15. Fifteen is the
// number of decimal digits a double can hold reliably.
void TFloatField::SetPrecision(Integer value) {
  FPrecision = std::clamp(value, 2, 15);
  PropertyChanged(false);
}

double TFloatField::GetAsFloat() const {
  double value = 0;
  return GetData(&value) ? value : 0;
}

Integer TFloatField::GetAsInteger() const {
  return static_cast<Integer>(Round(GetAsFloat()));
}
Int64 TFloatField::GetAsLargeInt() const {
  return Round(GetAsFloat());
}

AnsiString TFloatField::GetAsString() const {
  double value;
  return GetData(&value) ? FloatToStr(value) : AnsiString();
}

Variant TFloatField::GetAsVariant() const {
  double value;
  return GetData(&value) ? Variant(value) : Null();
}

// Strings and variants reach the record through this setter, so the limits apply to them as well.
// Two zero limits mean no check.
void TFloatField::SetAsFloat(double value) {
  if (OutsideRange(value, FMinValue, FMaxValue))
    RangeError(value, FMinValue, FMaxValue);
  SetData(&value);
}

void TFloatField::SetAsString(const AnsiString& value) {
  if (value.empty()) {
    Clear();
    return;
  }
  Extended number;
  if (!TryStrToFloat(value, number))
    ConvertError(DBConsts::SInvalidFloatValue, value, this);
  SetAsFloat(static_cast<double>(number));
}

void TFloatField::SetVarValue(const Variant& value) {
  SetAsFloat(static_cast<double>(value));
}

// An explicit format wins over the currency flag, and the flag wins over the general form. Under
// the flag, display text carries the currency symbol while edit text uses fixed notation without
// it, so that the edited text can be parsed as a number again.
void TFloatField::GetText(AnsiString& text, bool displayText) const {
  double value;
  if (!GetData(&value)) {
    text.clear();
    return;
  }
  const AnsiString& format = FormatFor(displayText);
  if (!format.empty())
    text = FormatFloat(format, value);
  else if (FCurrency)
    text = FloatToStrF(value, displayText ? ffCurrency : ffFixed, FPrecision,
                       FormatSettings.CurrencyDecimals);
  else
    text = FloatToStrF(value, ffGeneral, FPrecision, 0);
}

// --- TBCDField -----------------------------------------------------------------------------------

TBCDField::TBCDField(TComponent* owner) : TNumericField(owner) {
  SetDataType(ftBCD);
  SetSizeValue(4);
}

bool TBCDField::IsValidChar(AnsiChar c) const {
  return TNumericField::IsValidChar(c) || IsFloatChar(c);
}

void TBCDField::SetCurrency(bool value) {
  FCurrency = value;
  PropertyChanged(false);
}

void TBCDField::CheckTypeSize(Integer value) const {
  if (value < 0 || value > 32)
    DatabaseError(DBConsts::SInvalidFieldSize);
}

// With a precision of 10 the width is 11. A precision of 0 counts as not set and leaves the choice
// to the base class.
Integer TBCDField::GetDefaultWidth() const {
  return FPrecision > 0 ? FPrecision + 1 : TNumericField::GetDefaultWidth();
}

// The false flag asks for the value as Currency; GetAsBCD omits it and receives a TBcd, so flag
// and buffer type must be changed together. The type is written with a leading :: because this
// class has a member called Currency that would hide it.
bool TBCDField::GetValue(::Currency& value) const {
  return GetData(&value, false);
}

::Currency TBCDField::GetAsCurrency() const {
  ::Currency value;
  return GetValue(value) ? value : ::Currency();
}

TBcd TBCDField::GetAsBCD() const {
  TBcd value;
  return GetData(&value) ? value : TBcd{};
}

AnsiString TBCDField::GetAsString() const {
  ::Currency value;
  return GetValue(value) ? CurrToStr(value) : AnsiString();
}

Integer TBCDField::GetAsInteger() const {
  return static_cast<Integer>(Round(GetAsCurrency().ToExtended()));
}

Int64 TBCDField::GetAsLargeInt() const {
  return Round(GetAsCurrency().ToExtended());
}

Variant TBCDField::GetAsVariant() const {
  ::Currency value;
  return GetValue(value) ? Variant(value) : Null();
}

// The common end of the string, variant and BCD setters. Limits are compared as Currency, so no
// binary rounding enters the comparison, and the false flag matches the one in GetValue.
void TBCDField::SetAsCurrency(const ::Currency& value) {
  if (OutsideRange(value, FMinValue, FMaxValue))
    RangeError(value.ToExtended(), FMinValue.ToExtended(), FMaxValue.ToExtended());
  SetData(&value, false);
}

// Converts to Currency first because limits and storage both use that type. A number too large for
// it raises an out-of-range error here, before the field's own limits are looked at.
void TBCDField::SetAsBCD(const TBcd& value) {
  ::Currency amount;
  if (!BCDToCurr(value, amount))
    DatabaseErrorFmt(DBConsts::SFieldOutOfRange, {DisplayName()});
  SetAsCurrency(amount);
}

void TBCDField::SetAsString(const AnsiString& value) {
  if (value.empty()) {
    Clear();
    return;
  }
  ::Currency amount;
  if (!TryStrToCurr(value, amount))
    ConvertError(DBConsts::SInvalidFloatValue, value, this);
  SetAsCurrency(amount);
}

void TBCDField::SetVarValue(const Variant& value) {
  SetAsCurrency(static_cast<::Currency>(value));
}

// Follows the same order as the float field: explicit format, then currency flag, then general
// form. The conversions take the Currency value directly, without a detour through double.
void TBCDField::GetText(AnsiString& text, bool displayText) const {
  ::Currency value;
  if (!GetValue(value)) {
    text.clear();
    return;
  }
  const AnsiString& format = FormatFor(displayText);
  if (!format.empty())
    text = FormatCurr(format, value);
  else if (FCurrency)
    text = CurrToStrF(value, displayText ? ffCurrency : ffFixed, FormatSettings.CurrencyDecimals);
  else
    text = CurrToStrF(value, ffGeneral, 0);
}

// --- TFMTBCDField --------------------------------------------------------------------------------

TFMTBCDField::TFMTBCDField(TComponent* owner) : TNumericField(owner) {
  SetDataType(ftFMTBcd);
  SetSizeValue(8);
}

bool TFMTBCDField::IsValidChar(AnsiChar c) const {
  return TNumericField::IsValidChar(c) || IsFloatChar(c);
}

void TFMTBCDField::SetCurrency(bool value) {
  FCurrency = value;
  PropertyChanged(false);
}

// The size of this field is its number of decimal places, so the upper bound is the most fraction
// digits the BCD type can carry.
void TFMTBCDField::CheckTypeSize(Integer value) const {
  if (value < 0 || value > MaxFMTBcdFractionSize)
    DatabaseError(DBConsts::SInvalidFieldSize);
}

Integer TFMTBCDField::GetDefaultWidth() const {
  return FPrecision > 0 ? FPrecision + 1 : TNumericField::GetDefaultWidth();
}

TBcd TFMTBCDField::GetAsBCD() const {
  TBcd value;
  return GetData(&value) ? value : TBcd{};
}

::Currency TFMTBCDField::GetAsCurrency() const {
  ::Currency value;
  if (!BCDToCurr(GetAsBCD(), value))
    DatabaseErrorFmt(DBConsts::SFieldOutOfRange, {DisplayName()});
  return value;
}

AnsiString TFMTBCDField::GetAsString() const {
  TBcd value;
  return GetData(&value) ? BcdToStr(value) : AnsiString();
}

double TFMTBCDField::GetAsFloat() const {
  return BcdToDouble(GetAsBCD());
}

Int64 TFMTBCDField::GetAsLargeInt() const {
  return Round(BcdToDouble(GetAsBCD()));
}

Variant TFMTBCDField::GetAsVariant() const {
  TBcd value;
  return GetData(&value) ? VarFMTBcdCreate(value) : Null();
}

// The limits are kept as text, so an empty string means no limit and "0" is a real one, unlike in
// the other numeric classes where zero limits can mean none.
void TFMTBCDField::SetAsBCD(const TBcd& value) {
  bool checkRange = !FMinValue.empty() || !FMaxValue.empty();
  if (checkRange) {
    // A missing limit is replaced by the value itself, which makes that side of the comparison
    // pass. With a minimum of "0" and no maximum, 7 is compared with 0 and 7 and accepted, while
    // -1 fails against 0.
    TBcd min = FMinValue.empty() ? value : StrToBcd(FMinValue);
    TBcd max = FMaxValue.empty() ? value : StrToBcd(FMaxValue);
    if (BcdCompare(value, min) < 0 || BcdCompare(value, max) > 0)
      DatabaseErrorFmt(DBConsts::SFieldRangeError,
                       {BcdToStr(value), DisplayName(), FMinValue, FMaxValue});
  }
  SetData(&value);
}

void TFMTBCDField::SetAsCurrency(const ::Currency& value) {
  TBcd bcd;
  // Currency has exactly four decimal places, so a scale of 4 carries its fraction over in full.
  CurrToBCD(value, bcd, 32, 4);
  SetAsBCD(bcd);
}

void TFMTBCDField::SetAsString(const AnsiString& value) {
  if (value.empty()) {
    Clear();
    return;
  }
  TBcd bcd;
  // Surrounding blanks are removed for the parse only; the error message quotes the text as it was
  // given.
  if (!TryStrToBcd(Trim(value), bcd))
    ConvertError(DBConsts::SInvalidFloatValue, value, this);
  SetAsBCD(bcd);
}

void TFMTBCDField::SetVarValue(const Variant& value) {
  SetAsBCD(VarToBcd(value));
}

void TFMTBCDField::GetText(AnsiString& text, bool displayText) const {
  TBcd value;
  if (!GetData(&value)) {
    text.clear();
    return;
  }
  const AnsiString& format = FormatFor(displayText);
  if (!format.empty()) {
    text = FormatFloat(format, BcdToDouble(value));
  } else if (FCurrency) {
    ::Currency amount;
    text = BCDToCurr(value, amount) ? CurrToStrF(amount, displayText ? ffCurrency : ffFixed,
                                                 FormatSettings.CurrencyDecimals)
                                    : BcdToStr(value);
  } else {
    text = BcdToStr(value);
  }
}

// --- TBooleanField -----------------------------------------------------------------------------

TBooleanField::TBooleanField(TComponent* owner) : TField(owner) {
  SetDataType(ftBoolean);
}

// Splits at the first semicolon: "Yes;No" gives "Yes" for true and "No" for false. An empty value
// or one that starts with a semicolon restores the standard texts. Without a semicolon the whole
// value is the true text and the false text is empty.
void TBooleanField::SetDisplayValues(const AnsiString& value) {
  FDisplayValues = value;
  std::size_t separator = value.find(';');
  if (value.empty() || separator == 0) {
    FTextTrue = DBConsts::STextTrue;
    FTextFalse = DBConsts::STextFalse;
  } else {
    FTextTrue = value.substr(0, separator);
    FTextFalse = separator == AnsiString::npos ? AnsiString() : value.substr(separator + 1);
  }
  PropertyChanged(true);
}

// The wider of the two texts decides, so "Yes;No" gives a width of 3.
Integer TBooleanField::GetDefaultWidth() const {
  return static_cast<Integer>(std::max(FTextTrue.size(), FTextFalse.size()));
}

bool TBooleanField::GetAsBoolean() const {
  SmallInt value = 0;
  return GetData(&value) && value != 0;
}

AnsiString TBooleanField::GetAsString() const {
  SmallInt value = 0;
  if (!GetData(&value))
    return AnsiString();
  return value != 0 ? FTextTrue : FTextFalse;
}

Variant TBooleanField::GetAsVariant() const {
  SmallInt value = 0;
  return GetData(&value) ? Variant(value != 0) : Null();
}

// True is stored as -1, all bits set, in a 16-bit integer. The getters accept any nonzero value as
// true, so data written with 1 reads the same.
void TBooleanField::SetAsBoolean(bool value) {
  SmallInt data = value ? -1 : 0;
  SetData(&data);
}

void TBooleanField::SetAsString(const AnsiString& value) {
  if (value.empty()) {
    Clear();
    return;
  }
  // Compares only as many characters as were typed, ignoring case, so a leading part is enough:
  // with "Yes;No", "y" and "YE" match "Yes". Typing more than the text holds, such as "Yess", does
  // not match.
  auto matches = [&value](const AnsiString& text) {
    return !text.empty() &&
           AnsiStrLIComp(value.c_str(), text.c_str(), static_cast<Cardinal>(value.size())) == 0;
  };
  // The false text is tried first, so input that begins both texts is stored as false.
  if (matches(FTextFalse))
    SetAsBoolean(false);
  else if (matches(FTextTrue))
    SetAsBoolean(true);
  else
    ConvertError(DBConsts::SInvalidBoolValue, value, this);
}

void TBooleanField::GetText(AnsiString& text, bool) const {
  text = GetAsString();
}

// --- Dates and times -------------------------------------------------------------------------

TDateTimeField::TDateTimeField(TComponent* owner) : TField(owner) {
  SetDataType(ftDateTime);
}

TDateField::TDateField(TComponent* owner) : TDateTimeField(owner) {
  SetDataType(ftDate);
}

TTimeField::TTimeField(TComponent* owner) : TDateTimeField(owner) {
  SetDataType(ftTime);
}

void TDateTimeField::SetDisplayFormat(const AnsiString& value) {
  FDisplayFormat = value;
  PropertyChanged(false);
}

bool TDateTimeField::GetValue(TDateTime& value) const {
  value = 0;
  return GetData(&value, false);
}

TDateTime TDateTimeField::GetAsDateTime() const {
  TDateTime value;
  return GetValue(value) ? value : 0;
}

// Uses the edit form of GetText, so DisplayFormat has no influence on the string value and
// changing it cannot alter what code reads from the field.
AnsiString TDateTimeField::GetAsString() const {
  AnsiString text;
  GetText(text, false);
  return text;
}

Variant TDateTimeField::GetAsVariant() const {
  TDateTime value;
  return GetValue(value) ? VarFromDateTime(value) : Null();
}

void TDateTimeField::SetAsDateTime(TDateTime value) {
  SetData(&value, false);
}

void TDateTimeField::SetAsString(const AnsiString& value) {
  if (value.empty()) {
    Clear();
    return;
  }
  // The parser follows the data type, because a date field expects text without a time and a time
  // field text without a date. The type set in the TDateField and TTimeField constructors is what
  // steers this.
  switch (DataType()) {
    case ftDate:
      SetAsDateTime(StrToDate(value));
      break;
    case ftTime:
      SetAsDateTime(StrToTime(value));
      break;
    default:
      SetAsDateTime(StrToDateTime(value));
      break;
  }
}

void TDateTimeField::GetText(AnsiString& text, bool displayText) const {
  TDateTime value;
  if (!GetValue(value)) {
    text.clear();
    return;
  }
  // DisplayFormat counts for display text only. Otherwise dates use the short date format and
  // times the long time format, and for ftDateTime the format stays empty, which leaves the layout
  // to DateTimeToString.
  AnsiString format;
  if (displayText && !FDisplayFormat.empty())
    format = FDisplayFormat;
  else if (DataType() == ftDate)
    format = FormatSettings.ShortDateFormat;
  else if (DataType() == ftTime)
    format = FormatSettings.LongTimeFormat;
  DateTimeToString(text, format, value);
}

TSQLTimeStampField::TSQLTimeStampField(TComponent* owner) : TField(owner) {
  SetDataType(ftTimeStamp);
}

void TSQLTimeStampField::SetDisplayFormat(const AnsiString& value) {
  FDisplayFormat = value;
  PropertyChanged(false);
}

TSQLTimeStamp TSQLTimeStampField::GetAsSQLTimeStamp() const {
  TSQLTimeStamp value;
  return GetData(&value) ? value : TSQLTimeStamp{};
}

TDateTime TSQLTimeStampField::GetAsDateTime() const {
  TSQLTimeStamp value;
  return GetData(&value) ? SQLTimeStampToDateTime(value) : 0;
}

AnsiString TSQLTimeStampField::GetAsString() const {
  AnsiString text;
  GetText(text, false);
  return text;
}

Variant TSQLTimeStampField::GetAsVariant() const {
  TSQLTimeStamp value;
  return GetData(&value) ? VarSQLTimeStampCreate(value) : Null();
}

void TSQLTimeStampField::SetAsSQLTimeStamp(const TSQLTimeStamp& value) {
  SetData(&value);
}

void TSQLTimeStampField::SetAsString(const AnsiString& value) {
  if (value.empty())
    Clear();
  else
    SetAsSQLTimeStamp(StrToSQLTimeStamp(value));
}

void TSQLTimeStampField::SetVarValue(const Variant& value) {
  SetAsSQLTimeStamp(VarToSQLTimeStamp(value));
}

void TSQLTimeStampField::GetText(AnsiString& text, bool displayText) const {
  TSQLTimeStamp value;
  if (!GetData(&value)) {
    text.clear();
    return;
  }
  // Edit text is always made with an empty format, so GetAsString, which asks for that form, does
  // not depend on DisplayFormat.
  text = SQLTimeStampToStr(displayText ? FDisplayFormat : AnsiString(), value);
}

// --- Binary ------------------------------------------------------------------------------------

TBinaryField::TBinaryField(TComponent* owner) : TField(owner) {}

TBytesField::TBytesField(TComponent* owner) : TBinaryField(owner) {
  SetDataType(ftBytes);
  SetSizeValue(16);
}

TVarBytesField::TVarBytesField(TComponent* owner) : TBytesField(owner) {
  SetDataType(ftVarBytes);
}

// Unlike string and blob fields, a binary field may not have a size of zero.
void TBinaryField::CheckTypeSize(Integer value) const {
  if (value <= 0)
    DatabaseError(DBConsts::SInvalidFieldSize);
}

AnsiString TBinaryField::GetBytes() const {
  AnsiString bytes(static_cast<std::size_t>(DataSize()), '\0');
  return GetData(bytes.data()) ? bytes : AnsiString();
}

// The record always receives exactly DataSize() bytes: longer input is cut and shorter input is
// filled up with zeros. GetBytes returns the full width, so three bytes written to a 16-byte field
// come back as sixteen.
void TBinaryField::SetBytes(const AnsiString& bytes) {
  AnsiString data(static_cast<std::size_t>(DataSize()), '\0');
  std::memcpy(data.data(), bytes.data(), std::min(bytes.size(), data.size()));
  SetData(data.data());
}

// The record holds a 16-bit length followed by the data, so DataSize() has to be two more than
// Size(). The stored length is capped at the field size, which keeps a larger number in the record
// from reaching past the data.
AnsiString TVarBytesField::GetBytes() const {
  AnsiString data(static_cast<std::size_t>(DataSize()), '\0');
  if (!GetData(data.data()))
    return AnsiString();
  Word length;
  std::memcpy(&length, data.data(), 2);
  return data.substr(2, std::min<std::size_t>(length, Size()));
}

// Writes the layout that GetBytes expects. For three bytes in a field of size 16 the length word
// is 3, the bytes follow at offset 2 and the remaining thirteen stay zero. Longer input is cut to
// the size, and the length records the cut number.
void TVarBytesField::SetBytes(const AnsiString& bytes) {
  AnsiString data(static_cast<std::size_t>(DataSize()), '\0');
  Word length = static_cast<Word>(std::min<std::size_t>(bytes.size(), Size()));
  std::memcpy(data.data(), &length, 2);
  std::memcpy(data.data() + 2, bytes.data(), length);
  SetData(data.data());
}

AnsiString TBinaryField::GetAsString() const {
  return GetBytes();
}

void TBinaryField::SetAsString(const AnsiString& value) {
  SetBytes(value);
}

Variant TBinaryField::GetAsVariant() const {
  // Null has to be tested separately, because GetBytes gives an empty string for it and the result
  // would be an array without elements instead of Null.
  if (IsNull())
    return Null();
  return BytesVariant(GetBytes());
}

void TBinaryField::SetVarValue(const Variant& value) {
  SetBytes(VariantBytes(value));
}

// --- Blobs --------------------------------------------------------------------------------------

TBlobField::TBlobField(TComponent* owner) : TField(owner) {
  SetDataType(ftBlob);
}

TMemoField::TMemoField(TComponent* owner) : TBlobField(owner) {
  SetDataType(ftMemo);
}

TWideMemoField::TWideMemoField(TComponent* owner) : TBlobField(owner) {
  SetDataType(ftWideMemo);
}

TGraphicField::TGraphicField(TComponent* owner) : TBlobField(owner) {
  SetDataType(ftGraphic);
}

// Every blob type is accepted, whatever the class of the field; types that are not blobs are
// ignored.
void TBlobField::SetFieldType(TFieldType value) {
  if (IsBlobType(value))
    SetDataType(value);
}

void TBlobField::CheckTypeSize(Integer value) const {
  if (value < 0)
    DatabaseError(DBConsts::SInvalidFieldSize);
}

// Fetches the entire content on every call, through a new stream that is released before
// returning. Without a data set, or when it supplies no stream, the result is empty. The
// const_cast is needed because CreateBlobStream takes a non-const field although this only reads.
AnsiString TBlobField::ReadBytes() const {
  std::unique_ptr<TStream> stream(
      DataSet() ? DataSet()->CreateBlobStream(const_cast<TBlobField*>(this), bmRead) : nullptr);
  return stream ? StreamBytes(stream.get()) : AnsiString();
}

// All blob writes pass through here, including Clear, which sends no bytes: the stream is still
// opened for writing, but nothing is put into it. Setting FModified last means a write that raises
// an error leaves the flag as it was.
void TBlobField::WriteBytes(const AnsiString& bytes) {
  std::unique_ptr<TStream> stream(CheckedDataSet()->CreateBlobStream(this, bmWrite));
  if (!stream)
    DatabaseErrorFmt(DBConsts::SDataSetMissing, {DisplayName()});
  if (!bytes.empty())
    stream->WriteBuffer(bytes.data(), static_cast<LongInt>(bytes.size()));
  FModified = true;
}

// Reads the whole blob just to count its bytes, so callers that also need the content do better to
// read it once and take its length.
Integer TBlobField::BlobSize() const {
  return static_cast<Integer>(ReadBytes().size());
}

// Once the field has been written, emptiness of the content decides instead of the base class's
// null test. Writing an empty string therefore makes the field null.
bool TBlobField::GetIsNull() const {
  return FModified ? ReadBytes().empty() : TField::GetIsNull();
}

void TBlobField::Clear() {
  WriteBytes(AnsiString());
}

AnsiString TBlobField::GetAsString() const {
  return ReadBytes();
}

void TBlobField::SetAsString(const AnsiString& value) {
  WriteBytes(value);
}

WideString TBlobField::GetAsWideString() const {
  return AnsiToWide(GetAsString());
}

void TBlobField::SetAsWideString(const WideString& value) {
  SetAsString(WideToAnsi(value));
}

// A plain blob comes out as a byte array, while the memo classes override this to return text.
Variant TBlobField::GetAsVariant() const {
  if (IsNull())
    return Null();
  return BytesVariant(ReadBytes());
}

void TBlobField::SetVarValue(const Variant& value) {
  WriteBytes(VariantBytes(value));
}

// Takes the whole source stream whatever its position. SaveToStream, by contrast, writes at the
// target's current position, so content already written before it is kept.
void TBlobField::LoadFromStream(TStream* stream) {
  WriteBytes(StreamBytes(stream));
}

void TBlobField::SaveToStream(TStream* stream) const {
  AnsiString bytes = ReadBytes();
  if (!bytes.empty())
    stream->WriteBuffer(bytes.data(), static_cast<LongInt>(bytes.size()));
}

void TBlobField::LoadFromFile(const AnsiString& fileName) {
  // Other processes may read the file during the load but not write to it, so the content cannot
  // change halfway through.
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&stream);
}

void TBlobField::SaveToFile(const AnsiString& fileName) const {
  // The file is created, or an existing one emptied, before the blob is read. An empty blob thus
  // leaves an empty file.
  TFileStream stream(fileName, fmCreate);
  SaveToStream(&stream);
}

Variant TMemoField::GetAsVariant() const {
  return IsNull() ? Null() : Variant(GetAsString());
}

// The blob holds the 16-bit characters themselves, so they are copied and not converted from the
// ANSI code page as in the base class. An odd last byte is dropped: 5 bytes give 2 characters.
WideString TWideMemoField::GetAsWideString() const {
  AnsiString bytes = ReadBytes();
  WideString text(bytes.size() / 2, u'\0');
  std::memcpy(text.data(), bytes.data(), text.size() * 2);
  return text;
}

// Stores two bytes per character without a terminator, the exact form that GetAsWideString reads
// back.
void TWideMemoField::SetAsWideString(const WideString& value) {
  AnsiString bytes(value.size() * 2, '\0');
  std::memcpy(bytes.data(), value.data(), bytes.size());
  WriteBytes(bytes);
}

Variant TWideMemoField::GetAsVariant() const {
  return IsNull() ? Null() : Variant(GetAsWideString());
}

// --- Published properties ------------------------------------------------------------------------

[[maybe_unused]] const bool kTStringFieldProperties = RegisterProperties<TStringField>(
    Property("EditMask", &TField::EditMask, &TField::SetEditMask),
    Property("FixedChar", &TStringField::FixedChar, &TStringField::SetFixedChar).Default(false),
    Property("Size", &TField::Size, &TField::SetSize).Default(20),
    Property("Transliterate", &TStringField::Transliterate, &TStringField::SetTransliterate)
        .Default(true));

// These constants exist for their initialisers, which register the properties when the program
// starts; the bool itself is not used. The stated defaults repeat what the constructors set, here
// right alignment, so the two have to be changed together.
[[maybe_unused]] const bool kTNumericFieldProperties = RegisterProperties<TNumericField>(
    Property("Alignment", &TField::Alignment, &TField::SetAlignment).Default(taRightJustify),
    Property("DisplayFormat", &TNumericField::DisplayFormat, &TNumericField::SetDisplayFormat),
    Property("EditFormat", &TNumericField::EditFormat, &TNumericField::SetEditFormat),
    Property("EditMask", &TField::EditMask, &TField::SetEditMask));

// Zero for both is the state in which SetAsLargeInt uses the range of the storage type.
[[maybe_unused]] const bool kTIntegerFieldProperties = RegisterProperties<TIntegerField>(
    Property("MaxValue", &TIntegerField::MaxValue, &TIntegerField::SetMaxValue).Default(0),
    Property("MinValue", &TIntegerField::MinValue, &TIntegerField::SetMinValue).Default(0));

[[maybe_unused]] const bool kTLargeintFieldProperties = RegisterProperties<TLargeintField>(
    Property("MaxValue", &TLargeintField::MaxValue, &TLargeintField::SetMaxValue).Default(0),
    Property("MinValue", &TLargeintField::MinValue, &TLargeintField::SetMinValue).Default(0));

// TCurrencyField switches currency on in its constructor, so its starting value differs from the
// default given here for the base class.
[[maybe_unused]] const bool kTFloatFieldProperties = RegisterProperties<TFloatField>(
    Property("currency", &TFloatField::Currency, &TFloatField::SetCurrency).Default(false),
    Property("MaxValue", &TFloatField::MaxValue, &TFloatField::SetMaxValue),
    Property("MinValue", &TFloatField::MinValue, &TFloatField::SetMinValue),
    Property("Precision", &TFloatField::Precision, &TFloatField::SetPrecision).Default(15));

[[maybe_unused]] const bool kTBCDFieldProperties = RegisterProperties<TBCDField>(
    Property("currency", &TBCDField::Currency, &TBCDField::SetCurrency).Default(false),
    Property("Precision", &TBCDField::Precision, &TBCDField::SetPrecision).Default(0),
    Property("Size", &TField::Size, &TField::SetSize).Default(4));

// The limits have no default value here because they are strings, and empty means no limit.
[[maybe_unused]] const bool kTFMTBCDFieldProperties = RegisterProperties<TFMTBCDField>(
    Property("currency", &TFMTBCDField::Currency, &TFMTBCDField::SetCurrency).Default(false),
    Property("MaxValue", &TFMTBCDField::MaxValue, &TFMTBCDField::SetMaxValue),
    Property("MinValue", &TFMTBCDField::MinValue, &TFMTBCDField::SetMinValue),
    Property("Precision", &TFMTBCDField::Precision, &TFMTBCDField::SetPrecision).Default(15),
    Property("Size", &TField::Size, &TField::SetSize).Default(8));

[[maybe_unused]] const bool kTBooleanFieldProperties = RegisterProperties<TBooleanField>(
    Property("DisplayValues", &TBooleanField::DisplayValues, &TBooleanField::SetDisplayValues));

[[maybe_unused]] const bool kTDateTimeFieldProperties = RegisterProperties<TDateTimeField>(
    Property("DisplayFormat", &TDateTimeField::DisplayFormat, &TDateTimeField::SetDisplayFormat),
    Property("EditMask", &TField::EditMask, &TField::SetEditMask));

[[maybe_unused]] const bool kTSQLTimeStampFieldProperties = RegisterProperties<TSQLTimeStampField>(
    Property("DisplayFormat", &TSQLTimeStampField::DisplayFormat,
             &TSQLTimeStampField::SetDisplayFormat));

// The default of 16 matches the size set in the TBytesField constructor, which TVarBytesField also
// runs.
[[maybe_unused]] const bool kTBytesFieldProperties =
    RegisterProperties<TBytesField>(Property("Size", &TField::Size, &TField::SetSize).Default(16));

[[maybe_unused]] const bool kTBlobFieldProperties = RegisterProperties<TBlobField>(
    Property("BlobType", &TBlobField::BlobType, &TBlobField::SetBlobType),
    Property("Size", &TField::Size, &TField::SetSize).Default(0));
