/*
 * Turns field values into the bytes a dataset record holds and back again, for text, numbers,
 * times, blobs, GUIDs, booleans and arrays. Most reads fill a buffer through GetData and decode
 * it, and writes build a complete buffer before handing it to SetData, which takes a pointer
 * without a length. Text conversion depends on the column's character set, which the string fields
 * cache until it is forgotten, and the BCD field works on a raw 64-bit integer whose scale is
 * Size. Fields without a buffered dataset or select column fall back to defaults or the base
 * class. Property registration at the end runs during static initialization.
 */
#include "db/dataset/TRMFields.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "db/client/StdFuncs.h"
#include "db/client/StrUtil.h"
#include "db/client/TRMDatabase.h"
#include "db/client/TRMXSQLDA.h"
#include "db/dataset/TRMDataSet.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/MathUtils.h"

namespace {

// 10^-18 .. 10^18.
Extended FieldPowerOfTen(Integer exponent) {
  // Built on the first call and reused afterwards, because numeric reads and range checks need a
  // power each time.
  static const auto table = [] {
    std::array<Extended, 37> values{};
    for (Integer i = -18; i <= 18; ++i)
      values[i + 18] = std::pow(10.0L, static_cast<Extended>(i));
    return values;
  }();
  // Clamping keeps the index within the table: exponent -2 reads entry 16, which is 0.01, and
  // anything beyond 18 in either direction yields the outermost power.
  return table[std::clamp(exponent, -18, 18) + 18];
}

TTRMDatabase* DatabaseOf(const TField* field) {
  TTRMCustomDataSet* dataSet = TRMDataSetOf(field);
  return dataSet ? dataSet->Database() : nullptr;
}

// The character set of a data field's column.
void ResolveCharset(const TField* field, TColumnCharset& charset) {
  // A resolved charset is kept until the field forgets it, so later calls skip the column lookup.
  if (charset.Resolved)
    return;
  charset = TColumnCharset();
  // Set before the lookups, so a field without a dataset or matching column is also remembered,
  // with Id left at -1.
  charset.Resolved = true;
  TTRMCustomDataSet* dataSet = TRMDataSetOf(field);
  if (!dataSet)
    return;
  // Asking for a charset can therefore prepare the select statement as a side effect. Callers that
  // must avoid this check Prepared first.
  if (!dataSet->SelectQuery()->Prepared())
    dataSet->Prepare();
  TTRMXSQLVAR* column = dataSet->SelectQuery()->FindField(field->FieldName());
  if (!column)
    return;
  // The subtype packs two numbers: 0x0304 gives character set 4 from the low byte and collation 3
  // from the high byte.
  charset.Id = column->SQLSubtype() & 0xFF;
  charset.Collation = column->SQLSubtype() >> 8;
  charset.Name = column->CharSetName();
}

// Narrower than TTRMBCDField::IsDataField, which also accepts internal-calculated fields.
bool IsDataKind(const TField* field) {
  return field->FieldKind() == fkData;
}

}  // namespace

// Packs the decimal digits two to a byte and records the scale beside the sign. For value -5 with
// 2 places the digits become 005, Precision is 3, SignSpecialPlaces is 0x82 and the fraction bytes
// are 0x00 and 0x50.
TBcd ScaledInt64ToBcd(Int64 value, Integer places) {
  bool negative = value < 0;
  // Negating in unsigned arithmetic also works for the lowest Int64, whose magnitude does not fit
  // a signed 64-bit integer.
  unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(value)
                                          : static_cast<unsigned long long>(value);
  AnsiString digits = std::to_string(magnitude);
  // Leading zeros guarantee at least one digit before the decimal point, so Precision is always
  // greater than the number of places.
  while (static_cast<Integer>(digits.size()) < places + 1)
    digits.insert(digits.begin(), '0');
  TBcd bcd;
  bcd.Precision = static_cast<Byte>(digits.size());
  bcd.SignSpecialPlaces = static_cast<Byte>((negative ? 0x80 : 0) | (places & 0x3F));
  for (std::size_t i = 0; i < digits.size(); ++i) {
    Byte digit = static_cast<Byte>(digits[i] - '0');
    // Even positions fill the high half of a byte and odd ones the low half. The OR depends on the
    // fraction bytes starting at zero.
    bcd.Fraction[i / 2] |= (i % 2 == 0) ? static_cast<Byte>(digit << 4) : digit;
  }
  return bcd;
}

TTRMCustomDataSet* TRMDataSetOf(const TField* field) {
  // A field with no dataset gives nullptr as well, since RuntimeCast accepts a null object.
  return RuntimeCast<TTRMCustomDataSet>(field->DataSet());
}

// Unlike ResolveCharset this does not prepare the statement; an unprepared one simply yields
// nullptr, so callers must handle a missing column.
TTRMXSQLVAR* SelectColumnOfField(const TField* field) {
  TTRMCustomDataSet* dataSet = TRMDataSetOf(field);
  if (!dataSet || !dataSet->SelectQuery()->Prepared())
    return nullptr;
  return dataSet->SelectQuery()->FindField(field->FieldName());
}

// --- TTRMStringField -----------------------------------------------------------------------

TTRMStringField::TTRMStringField(TComponent* owner) : TStringField(owner) {}

// Attaching to a buffered dataset overwrites EmptyStrToNull with the dataset's option, so a value
// set earlier on the field is lost. Detaching, or attaching to another kind of dataset, leaves it
// as it was.
void TTRMStringField::SetDataSet(TDataSet* value) {
  TStringField::SetDataSet(value);
  FTRMDataSet = dynamic_cast<TTRMCustomDataSet*>(value);
  if (FTRMDataSet)
    EmptyStrToNull = FTRMDataSet->PrepareOptions().Contains(psSetEmptyStrToNull);
  // The cached charset and UTF-8 decision belonged to the previous dataset's column.
  ForgetColumnCharset();
}

void TTRMStringField::SetSize(Integer value) {
  TStringField::SetSize(value);
  // ReadGeneral grows the buffer again on the next read, to fit the new size.
  FValueBuffer.clear();
}

const TColumnCharset& TTRMStringField::ColumnCharset() {
  // Other field kinds have no column to ask, so they keep the defaults: Id -1 and the name
  // UNKNOWN.
  if (IsDataKind(this))
    ResolveCharset(this, FCharset);
  return FCharset;
}

Integer TTRMStringField::CharacterSetId() {
  if (!IsDataKind(this))
    return -1;
  return ColumnCharset().Id;
}

// Picks the fast read where possible. The characters returned by tvInPlace are only a view, so
// callers copy them into a string at once.
TTextValue TTRMStringField::ReadInPlace(std::string_view& chars) const {
  // During validation the pending value is not read from the record; GetData is asked for it
  // instead.
  if (!FTRMDataSet || Validating())
    return tvGeneral;
  return FTRMDataSet->TextValueInPlace(const_cast<TTRMStringField*>(this), chars);
}

// Fallback read through GetData, returning false for NULL. The buffer is a mutable member reused
// between reads and only grows here, which spares an allocation per value.
bool TTRMStringField::ReadGeneral(AnsiString& value) const {
  // The dataset writes the characters and a NUL after them: the buffer needs
  // no clearing, only room.
  const auto room = static_cast<std::size_t>(DataSize()) + 1;
  if (FValueBuffer.size() < room)
    FValueBuffer.resize(room);
  // The buffer may still hold the previous value, so an early NUL makes it read as empty if no
  // characters are written.
  FValueBuffer[0] = '\0';
  TTRMFieldDescr* descr = FTRMDataSet ? FTRMDataSet->DescriptionOf(this) : nullptr;
  // A fixed binary text may hold zero bytes: its end is found from the
  // padding, which needs a cleared buffer.
  const bool fixedBinary = descr && descr->SQLType == SQL_TEXT && IsBinaryText(*descr);
  if (fixedBinary)
    std::fill(FValueBuffer.begin(), FValueBuffer.end(), '\0');
  if (!GetData(FValueBuffer.data()))
    return false;
  if (fixedBinary) {
    // The length is passed explicitly because assigning from a bare pointer would stop at the
    // first zero byte.
    value.assign(FValueBuffer.data(),
                 static_cast<std::size_t>(InlineTextLength(*descr, FValueBuffer.data())));
    return true;
  }
  if (descr && descr->IsDBKey) {
    // Row keys: four bytes at a time, each group as its little-endian value.
    value.clear();
    // Size counts the key's bytes, so a key of 8 bytes gives two groups and a text of 16
    // hexadecimal digits.
    for (Integer group = 0; group < Size() / 4; ++group) {
      Cardinal word = 0;
      std::memcpy(&word, FValueBuffer.data() + group * 4, 4);
      value += Format("%-8.8x", {static_cast<Integer>(word)});
    }
    return true;
  }
  // Ordinary text ends at its first NUL, so anything left behind it from an earlier, longer value
  // is ignored.
  value.assign(FValueBuffer.data());
  return true;
}

AnsiString TTRMStringField::GetAsString() const {
  // The usual read takes the characters where the record holds them.
  std::string_view chars;
  // NULL reads as an empty string here; GetAsVariant follows the same path but keeps NULL apart.
  switch (ReadInPlace(chars)) {
    case tvNull:
      return AnsiString();
    case tvInPlace:
      return AnsiString(chars);
    case tvGeneral:
      break;
  }
  AnsiString value;
  return ReadGeneral(value) ? value : AnsiString();
}

Variant TTRMStringField::GetAsVariant() const {
  std::string_view chars;
  switch (ReadInPlace(chars)) {
    case tvNull:
      return Null();
    case tvInPlace:
      return Variant(AnsiString(chars));
    case tvGeneral:
      break;
  }
  AnsiString value;
  return ReadGeneral(value) ? Variant(std::move(value)) : Null();
}

// Converts to UTF-8 when the column needs it, then writes with the exact length published through
// ValueLength, so the dataset need not search for a NUL.
void TTRMStringField::SetAsString(const AnsiString& value) {
  AnsiString converted;
  // Points at the caller's string unless a conversion is needed, which avoids a copy in the common
  // case.
  const AnsiString* stored = &value;
  if (IsDataKind(this)) {
    TTRMDatabase* database = DatabaseOf(this);
    Integer charset = CharacterSetId();
    if (database && charset >= 0 && database->IsUnicodeColumnCharset(charset)) {
      converted = AnsiToUtf8(value);
      stored = &converted;
    }
  }
  // At least DataSize bytes: OnValidate handlers read the value from here.
  std::vector<char> buffer(std::max<std::size_t>(stored->size() + 1, DataSize()), '\0');
  std::copy(stored->begin(), stored->end(), buffer.begin());
  // ValueLength is meaningful only while this flag is up. It must come down on the exception path
  // too, or a later write would be measured with this value's length.
  FSettingValue = true;
  FValueLength = static_cast<Integer>(stored->size());
  try {
    SetData(buffer.data());
  } catch (...) {
    FSettingValue = false;
    throw;
  }
  FSettingValue = false;
}

// --- TTRMWideStringField --------------------------------------------------------------------

TTRMWideStringField::TTRMWideStringField(TComponent* owner) : TWideStringField(owner) {}

Integer TTRMWideStringField::CharacterSetId() {
  if (!IsDataKind(this))
    return -1;
  ResolveCharset(this, FCharset);
  return FCharset.Id;
}

// Bytes needed for Size characters plus a terminating NUL. A Size of 10 gives 31 bytes at the
// default of three per character, and 41 when the column's Unicode charset takes up to four.
Integer TTRMWideStringField::GetDataSize() const {
  if (!IsDataKind(this))
    return Size() * 3 + 1;
  TTRMDatabase* database = DatabaseOf(this);
  TTRMCustomDataSet* dataSet = TRMDataSetOf(this);
  // These checks come before CharacterSetId, which would otherwise prepare the statement merely
  // because a size was asked for.
  if (!database || !dataSet || !database->Connected() || !dataSet->SelectQuery()->Prepared())
    return Size() * 3 + 1;
  Integer charset = const_cast<TTRMWideStringField*>(this)->CharacterSetId();
  if (charset >= 0 && database->GetUnicodeCharsets().Contains(static_cast<Byte>(charset)))
    return Size() * database->GetMaxBytesPerChar(charset) + 1;
  return Size() * 3 + 1;
}

void TTRMWideStringField::SetAsString(const AnsiString& value) {
  TTRMDatabase* database = DatabaseOf(this);
  // On a Unicode or NONE connection the text is stored as UTF-8; on others the base class does the
  // conversion.
  if (!database || !database->IsUnicodeOrNoneCharset()) {
    TWideStringField::SetAsString(value);
    return;
  }
  AnsiString stored = AnsiToUtf8(value);
  std::vector<char> buffer(stored.begin(), stored.end());
  buffer.push_back('\0');
  SetData(buffer.data());
}

// --- TTRMLargeIntField ---------------------------------------------------------------------

Int64 TTRMLargeIntField::OldLargeValue() const {
  // Other field kinds have no old value to read. A NULL or empty old value also gives 0, so
  // callers cannot tell it from a stored zero.
  if (FieldKind() != fkData && FieldKind() != fkInternalCalc)
    return 0;
  Variant old = OldValue();
  return VarIsNull(old) || VarIsEmpty(old) ? 0 : static_cast<Int64>(static_cast<long>(old));
}

void TTRMLargeIntField::SetVarValue(const Variant& value) {
  // Null and empty variants clear the field, because converting them to a number would not store
  // NULL.
  if (VarIsNull(value) || VarIsEmpty(value)) {
    Clear();
    return;
  }
  SetAsLargeInt(static_cast<Int64>(static_cast<long>(VarAsType(value, varInt64))));
}

// --- Times ------------------------------------------------------------------------------------

void TTRMTimeField::GetText(AnsiString& text, bool displayText) const {
  TTimeField::GetText(text, displayText);
  // The record holds ten-thousandths of a second.
  Integer native = 0;
  // Dividing by ten leaves milliseconds: 123456 becomes 12345, and its remainder by 1000 is 345.
  // NULL values and whole seconds keep the base class's text.
  if (ShowMsec && GetData(&native) && native / 10 % 1000 > 0)
    text += "." + IntToStr(native / 10 % 1000);
}

void TTRMDateTimeField::GetText(AnsiString& text, bool displayText) const {
  TDateTimeField::GetText(text, displayText);
  double native = 0;
  if (!ShowMsec || !GetData(&native))
    return;
  // The native value counts milliseconds, so the remainder by 1000 is the part below one second.
  Int64 msec = static_cast<Int64>(native) % 1000;
  if (msec > 0)
    text += "." + IntToStr(msec);
}

// --- Blobs -----------------------------------------------------------------------------------

Variant TTRMBlobField::GetAsVariant() const {
  return IsNull() ? Null() : TBlobField::GetAsVariant();
}

bool TTRMBlobField::GetIsNull() const {
  // A client-only blob has no server value to consult, so an empty one counts as NULL, and
  // GetAsVariant then returns Null for it.
  if (IsClientField)
    return BlobSize() == 0;
  return TBlobField::GetIsNull();
}

namespace {

// The character set of the field's text blob column, which the server gives
// in the column's scale; -1 without such a column.
Integer BlobColumnCharset(const TField* field) {
  TTRMCustomDataSet* dataSet = TRMDataSetOf(field);
  if (!dataSet || !dataSet->SelectQuery()->Prepared())
    return -1;
  TTRMXSQLVAR* column = dataSet->SelectQuery()->FindField(field->FieldName());
  // Only text blobs, subtype 1, carry a character set; binary blobs and other column types are
  // turned away.
  if (!column || column->SQLType() != SQL_BLOB || column->SQLSubtype() != 1)
    return -1;
  return column->Scale() & 0xFF;
}

}  // namespace

// Decides the encoding for both reading and writing. The getters and setters must all ask it, or
// text written one way would be decoded another.
bool TTRMMemoField::StoresUtf8() const {
  TTRMDatabase* database = DatabaseOf(this);
  if (!database)
    return false;
  // A connection that keeps blob character sets (Unicode or NONE) gives a
  // Unicode column's text as UTF-8.
  if (database->GetTextBlobCharsetSupport()) {
    // A column that is not Unicode does not settle the answer; the connection charset and
    // CharSetId are still tried below.
    const Integer charset = BlobColumnCharset(this);
    if (charset >= 0 && database->GetUnicodeCharsets().Contains(static_cast<Byte>(charset)))
      return true;
  }
  // CharSetId is checked against 0 to 255 before the cast to Byte, since a larger number would
  // wrap round to a different charset.
  return (database->GetTextBlobCharsetSupport() && database->IsUnicodeCharset()) ||
         (CharSetId >= 0 && CharSetId < 256 &&
          database->GetUnicodeCharsets().Contains(static_cast<Byte>(CharSetId)));
}

AnsiString TTRMMemoField::GetAsString() const {
  AnsiString bytes = TMemoField::GetAsString();
  return StoresUtf8() ? Utf8ToAnsi(bytes) : bytes;
}

WideString TTRMMemoField::GetAsWideString() const {
  AnsiString bytes = TMemoField::GetAsString();
  return StoresUtf8() ? Utf8Decode(bytes) : AnsiToWide(bytes);
}

Variant TTRMMemoField::GetAsVariant() const {
  if (IsNull())
    return Null();
  TTRMDatabase* database = DatabaseOf(this);
  // Only CharSetId selects the wide result here; neither the column's nor the connection's charset
  // is consulted.
  if (database && CharSetId >= 0 && CharSetId < 256 &&
      database->GetUnicodeCharsets().Contains(static_cast<Byte>(CharSetId)))
    return Variant(GetAsWideString());
  return TMemoField::GetAsVariant();
}

void TTRMMemoField::SetAsString(const AnsiString& value) {
  TMemoField::SetAsString(StoresUtf8() ? AnsiToUtf8(value) : value);
}

void TTRMMemoField::SetAsWideString(const WideString& value) {
  TMemoField::SetAsString(StoresUtf8() ? Utf8Encode(value) : WideToAnsi(value));
}

void TTRMMemoField::SetAsVariant(const Variant& value) {
  if (VarIsNull(value) || VarIsEmpty(value)) {
    Clear();
    return;
  }
  // Going through wide text leaves the choice between UTF-8 and ANSI to SetAsWideString, so no
  // characters are lost before it is made.
  SetAsWideString(VarToWideStr(value));
}

// --- TTRMFloatField -------------------------------------------------------------------------

void TTRMFloatField::SetAsFloat(double value) {
  // Checks and rounds against the select column when it is a 16- or 32-bit integer. Without a
  // prepared column, or with another type, the value goes to the base class unchanged.
  if (IsDataKind(this)) {
    TTRMXSQLVAR* column = SelectColumnOfField(this);
    if (column && (column->SQLType() == SQL_LONG || column->SQLType() == SQL_SHORT)) {
      Integer scale = column->Scale();
      // The scale is a power of ten, negative for decimals: a 32-bit column with scale -2 accepts
      // up to 21474836.47 either side of zero.
      Extended bound =
          (column->SQLType() == SQL_LONG ? 2147483647.0L : 32767.0L) * FieldPowerOfTen(scale);
      // The range is tested before rounding, on the value exactly as the caller gave it.
      if (value < -bound || value > bound)
        RangeError(value, -bound, bound);
      // Amounts round in decimal, half away from zero.
      if (RoundByScale && scale != 0)
        value = static_cast<double>(SimpleRoundTo(value, scale));
    }
  } else if (RoundByScale) {
    // No column supplies a scale here, so the value is rounded to 15 decimals instead.
    value = RoundToDecimals(15, value);
  }
  TFloatField::SetAsFloat(value);
}

void TTRMFloatField::GetText(AnsiString& text, bool displayText) const {
  TFloatField::GetText(text, displayText);
  text = TrimBlanks(text);
}

// --- TTRMBCDField ----------------------------------------------------------------------------

TTRMBCDField::TTRMBCDField(TComponent* owner) : TBCDField(owner) {
  SetSizeValue(8);
}

// The flag is up around GetData so that the dataset delivers the stored integer rather than a
// converted value. On NULL the result is false and value stays 0.
bool TTRMBCDField::ReadRaw(Int64& value) const {
  TFlagSetter raw(FRawRead);
  value = 0;
  return GetData(&value);
}

// Expects an integer already scaled by 10^Size; no rescaling or range check happens here.
void TTRMBCDField::StoreRaw(Int64 value) {
  SetData(&value);
}

// Puts the field's name on a line above the original message, adding the column's field name when
// the component is unnamed. Callers receive a plain Exception, not the original exception type.
void TTRMBCDField::RaiseWrapped(const Exception& e) const {
  AnsiString name = DottedComponentName(this);
  if (Name().empty())
    name += "." + FieldName();
  throw Exception(name + "\r\n" + e.Message());
}

Integer TTRMBCDField::GetDataSize() const {
  // Calculated and lookup values are kept in the runtime's BCD form.
  return IsDataField() ? 8 : TBCDField::GetDataSize();
}

// Applies the scale to the raw integer: 12345 with Size 2 gives 123.45. NULL gives 0.
Extended TTRMBCDField::AsLargeValue() const {
  Int64 raw;
  if (!ReadRaw(raw))
    return 0;
  return static_cast<Extended>(raw) * FieldPowerOfTen(-Size());
}

::Currency TTRMBCDField::GetAsCurrency() const {
  if (!IsDataField())
    return TBCDField::GetAsCurrency();
  Int64 raw;
  if (!ReadRaw(raw))
    return ::Currency();
  // Currency counts ten-thousandths, so a raw 12345 at Size 2 becomes 1234500 units, still 123.45.
  return ::Currency::FromScaled(RescaleUnits(raw, Size(), 4));
}

TBcd TTRMBCDField::GetAsBCD() const {
  if (!IsDataField())
    return TBCDField::GetAsBCD();
  Int64 raw;
  // NULL becomes a BCD zero without decimals; callers that must tell the two apart need IsNull.
  if (!ReadRaw(raw))
    return ScaledInt64ToBcd(0, 0);
  return ScaledInt64ToBcd(raw, Size());
}

AnsiString TTRMBCDField::GetAsString() const {
  if (!IsDataField())
    return TBCDField::GetAsString();
  Int64 raw;
  if (!ReadRaw(raw))
    return AnsiString();
  // Without decimals the integer's own text is enough and no BCD is built.
  if (Size() == 0)
    return IntToStr(raw);
  return BcdToStr(ScaledInt64ToBcd(raw, Size()));
}

double TTRMBCDField::GetAsFloat() const {
  if (!IsDataField())
    return TBCDField::GetAsFloat();
  Int64 raw;
  if (!ReadRaw(raw))
    return 0;
  return static_cast<double>(static_cast<Extended>(raw) * FieldPowerOfTen(-Size()));
}

// The variant's type follows the scale: a 64-bit integer for Size 0, Currency for 4, which match
// exactly, and a double for the rest. Where a double has too few digits, GetAsString and GetAsBCD
// keep them, as they work from the digits.
Variant TTRMBCDField::GetAsVariant() const {
  if (!IsDataField())
    return TBCDField::GetAsVariant();
  Int64 raw;
  if (!ReadRaw(raw))
    return Null();
  if (Size() == 0)
    return Variant(static_cast<long long>(raw));
  if (Size() == 4)
    return Variant(::Currency::FromScaled(raw));
  return Variant(static_cast<double>(static_cast<Extended>(raw) * FieldPowerOfTen(-Size())));
}

void TTRMBCDField::GetText(AnsiString& text, bool displayText) const {
  if (!IsDataField()) {
    TBCDField::GetText(text, displayText);
    return;
  }
  Int64 raw;
  if (!ReadRaw(raw)) {
    text.clear();
    return;
  }
  Integer scale = Size();
  // Editing uses EditFormat when there is one; display, or an empty EditFormat, uses
  // DisplayFormat.
  const AnsiString& format = displayText || EditFormat().empty() ? DisplayFormat() : EditFormat();
  char separator = FormatSettings.DecimalSeparator;
  if (scale != 0 && !format.empty()) {
    // Scale 4 is Currency's own, so the raw integer can be formatted directly. Other scales pass
    // through exact text rather than a floating-point value.
    if (scale == 4)
      text = FormatCurr(format, ::Currency::FromScaled(raw));
    else
      text = FormatNumberByMask(format, ScaledInt64ToText(scale, separator, raw), false);
  } else if (scale != 0) {
    // This is the field's Currency property, not the type. When set, it formats money with the
    // global number of decimals, adding the currency form only for display.
    if (Currency())
      text = CurrToStrF(GetAsCurrency(), displayText ? ffCurrency : ffFixed,
                        FormatSettings.CurrencyDecimals);
    else
      text = ScaledInt64ToText(scale, separator, raw);
  } else if (!format.empty()) {
    text = FormatFloat(format, static_cast<Extended>(raw));
  } else {
    text = IntToStr(raw);
  }
}

void TTRMBCDField::SetAsString(const AnsiString& value) {
  if (!IsDataField()) {
    TBCDField::SetAsString(value);
    return;
  }
  if (value.empty()) {
    Clear();
    return;
  }
  TTRMXSQLVAR* column = SelectColumnOfField(this);
  // With no column the type is taken as SQL_DOUBLE, which sends the text to the base class. Only
  // 64-bit integer columns are parsed below.
  Integer sqlType = column ? column->SQLType() : SQL_DOUBLE;
  if (sqlType != SQL_INT64) {
    TBCDField::SetAsString(value);
    return;
  }
  // Scaled values are parsed as BCD, so no digit passes through a double.
  if (Size() != 0) {
    TBcd bcd;
    if (!TryStrToBcd(Trim(value), bcd))
      throw EConvertError(Format(DBConsts::SInvalidFloatValue, {value, DisplayName()}));
    SetAsBCD(bcd);
    return;
  }
  Int64 number;
  // A column without decimals takes whole numbers only: text such as 1.5 raises an error instead
  // of being rounded.
  if (!TryStrToInt64(Trim(value), number))
    throw EConvertError(Format(DBConsts::SInvalidIntegerValue, {value, DisplayName()}));
  SetAsLargeValue(number);
}

void TTRMBCDField::SetAsBCD(const TBcd& value) {
  if (!IsDataField()) {
    TBCDField::SetAsBCD(value);
    return;
  }
  Int64 number;
  Integer scale;
  // Splits the BCD into an integer and its own scale: 123.45 gives 12345 and 2, which at Size 4 is
  // stored as 1234500. Values that do not fit 64 bits are reported as out of range.
  if (!BcdToUnscaledInt64(value, number, scale))
    DatabaseErrorFmt(DBConsts::SFieldOutOfRange, {DisplayName()});
  StoreRaw(RescaleUnits(number, scale, Size()));
}

void TTRMBCDField::SetAsCurrency(const ::Currency& value) {
  if (!IsDataField()) {
    TBCDField::SetAsCurrency(value);
    return;
  }
  try {
    const Integer scale = Size();
    const Int64 raw = RescaleUnits(value.Val, 4, scale);
    // Limits apply only to scaled fields, and both at zero means that none were set.
    if (scale != 0 && (MinValue() != ::Currency() || MaxValue() != ::Currency())) {
      // The limits are compared with the value as it will be stored. At Size 2 with a maximum of
      // 10.00, 10.004 becomes raw 1000, returns as 10.00 and passes.
      const ::Currency rounded =
          scale < 4 ? ::Currency::FromScaled(RescaleUnits(raw, scale, 4)) : value;
      if (rounded < MinValue() || rounded > MaxValue())
        RangeError(rounded.ToExtended(), MinValue().ToExtended(), MaxValue().ToExtended());
    }
    StoreRaw(raw);
  } catch (const Exception& e) {
    // With an OnValidate handler the exception may be the handler's own, so it goes on with its
    // type and message intact.
    if (OnValidate)
      throw;
    RaiseWrapped(e);
  }
}

// Takes a whole number, not a raw one: 5 at Size 2 is stored as 500.
void TTRMBCDField::SetAsLargeValue(Int64 value) {
  try {
    StoreRaw(RescaleUnits(value, 0, Size()));
  } catch (const Exception& e) {
    RaiseWrapped(e);
  }
}

void TTRMBCDField::SetAsLargeInt(Int64 value) {
  if (IsDataField())
    SetAsLargeValue(value);
  else
    TBCDField::SetAsLargeInt(value);
}

void TTRMBCDField::SetAsFloat(double value) {
  if (!IsDataField()) {
    TBCDField::SetAsFloat(value);
    return;
  }
  SetVarValue(Variant(value));
}

// Central entry for variants, also used by SetAsFloat. Integers and decimal texts avoid floating
// point, and what remains is converted to Extended and rounded to the field's scale.
void TTRMBCDField::SetVarValue(const Variant& value) {
  if (!IsDataField()) {
    TBCDField::SetVarValue(value);
    return;
  }
  if (VarIsNull(value)) {
    Clear();
    return;
  }
  if (VarType(value) == varInt64) {
    SetAsLargeValue(static_cast<Int64>(static_cast<long>(value)));
    return;
  }
  // A decimal text goes the text's way and keeps every digit; through a
  // double, 18-digit values would be rounded or overflow. Other texts take
  // the variant's own conversion.
  if (VarIsStr(value)) {
    const AnsiString text = Trim(VarToStr(value));
    TBcd bcd;
    // The parse only tests whether the text is a decimal; SetAsString parses it again because it
    // also has to choose by column type.
    if (TryStrToBcd(text, bcd)) {
      SetAsString(text);
      return;
    }
  }
  Extended number;
  try {
    number = static_cast<Extended>(value);
  } catch (const EVariantError&) {
    // Reports the failed conversion with the field's name, which the variant error lacks.
    DatabaseErrorFmt(DBConsts::SFieldValueError, {DisplayName()});
  }
  // Scales and rounds in one step: 1.25 at Size 2 is stored as 125.
  StoreRaw(RoundToUnits(number, Size()));
}

bool TTRMBCDField::ValueChanged() const {
  Variant old = OldValue();
  bool oldNull = VarIsNull(old) || VarIsEmpty(old);
  // A change to or from NULL counts as a change. Two NULLs do not, and only two real values are
  // compared.
  if (oldNull != IsNull())
    return true;
  return !oldNull && !VarSameValue(old, GetAsVariant());
}

void TTRMBCDField::Assign(TPersistent* source) {
  // Sources that are not BCD fields give nullptr and take the base class's way, as do calculated
  // targets.
  auto* field = dynamic_cast<TBCDField*>(source);
  if (field && !Calculated()) {
    // Through the stored digits: a plain BCD field's text goes through
    // Currency and would keep only four decimals.
    SetAsString(VarToStr(GetBcdFieldAsVariant(field, false)));
    return;
  }
  TBCDField::Assign(source);
}

// --- TTRMGuidField ---------------------------------------------------------------------------

void TTRMGuidField::CheckTypeSize(Integer value) const {
  // 16 is the size of a GUID's bytes and 38 that of its text with braces and hyphens.
  if (value != 16 && value != 38)
    DatabaseError(DBConsts::SInvalidFieldSize);
}

void TTRMGuidField::SetAsString(const AnsiString& value) {
  if (value.empty()) {
    Clear();
    return;
  }
  SetGuidBytes(TextToGuid(value));
}

void TTRMGuidField::SetAsVariant(const Variant& value) {
  if (VarIsNull(value) || VarIsEmpty(value)) {
    Clear();
    return;
  }
  SetAsString(VarToStr(value));
}

Variant TTRMGuidField::GetAsVariant() const {
  return Variant(GetAsString());
}

TGUID TTRMGuidField::GuidValue() const {
  // NULL reads as the all-zero GUID, and SetGuidValue turns that GUID back into NULL, so a value
  // copied through the pair keeps its NULL.
  if (IsNull())
    return TGUID{};
  return TextToGuid(GetAsString());
}

void TTRMGuidField::SetGuidValue(const TGUID& value) {
  if (GuidsEqual(value, TGUID{}))
    Clear();
  else
    SetGuidBytes(value);
}

void TTRMGuidField::SetGuidBytes(const TGUID& value) {
  // At least the GUID's 16 bytes, and more when the field is larger, so that the whole data size
  // is backed by zeroed memory.
  std::vector<char> data(std::max<std::size_t>(DataSize(), sizeof value), '\0');
  std::memcpy(data.data(), &value, sizeof value);
  SetData(data.data());
}

// --- TTRMBooleanField ------------------------------------------------------------------------

Integer TTRMBooleanField::GetDataSize() const {
  // The width comes from the dataset's description of the column, since a boolean may be stored in
  // integers of different sizes.
  TTRMCustomDataSet* dataSet = TRMDataSetOf(this);
  TTRMFieldDescr* descr = dataSet ? dataSet->DescriptionOf(this) : nullptr;
  return descr ? descr->Size : TBooleanField::GetDataSize();
}

bool TTRMBooleanField::ReadValue(bool& value) const {
  unsigned char bytes[16] = {};
  if (!GetData(bytes))
    return false;
  value = false;
  // Any nonzero byte means true, so the test is the same for every integer width: a two-byte 256
  // has a zero low byte but still reads as true.
  for (Integer i = 0; i < std::min<Integer>(DataSize(), 16); ++i)
    value = value || bytes[i] != 0;
  return true;
}

bool TTRMBooleanField::GetAsBoolean() const {
  bool value = false;
  // NULL reads as false here, while the string and variant getters return an empty text and Null.
  return ReadValue(value) && value;
}

AnsiString TTRMBooleanField::GetAsString() const {
  bool value = false;
  if (!ReadValue(value))
    return AnsiString();
  return value ? StringTrue : StringFalse;
}

Variant TTRMBooleanField::GetAsVariant() const {
  bool value = false;
  return ReadValue(value) ? Variant(value) : Null();
}

void TTRMBooleanField::SetAsBoolean(bool value) {
  // 1 or 0 in the low bytes of the column's integer.
  std::vector<char> data(std::max(DataSize(), 2), '\0');
  // The first byte is the low one on a little-endian machine, and the zeroed rest completes the
  // integer at any width.
  data[0] = value ? 1 : 0;
  SetData(data.data());
}

void TTRMBooleanField::SetAsString(const AnsiString& value) {
  // The true forms are tried first. T must be a capital, while the configured text matches in any
  // case; the false forms follow the same rule, and other text goes to the base class.
  if (value == "1" || value == "T" || AnsiSameText(value, StringTrue)) {
    SetAsBoolean(true);
    return;
  }
  if (value == "0" || value == "F" || AnsiSameText(value, StringFalse)) {
    SetAsBoolean(false);
    return;
  }
  TBooleanField::SetAsString(value);
}

void TTRMBooleanField::SetVarValue(const Variant& value) {
  // A Single goes through its text, so that 1 and 0 match the forms SetAsString accepts.
  if (VarType(value) == varSingle)
    SetAsString(VarToStr(value));
  else
    TBooleanField::SetVarValue(value);
}

// --- TTRMArrayField --------------------------------------------------------------------------

void TTRMArrayField::GetText(AnsiString& text, bool) const {
  // Only the capitals tell a filled array from a NULL one; the elements are never shown as text.
  text = IsNull() ? "(Array)" : "(ARRAY)";
}

Variant TTRMArrayField::GetAsVariant() const {
  TTRMCustomDataSet* dataSet = TRMDataSetOf(this);
  // Without a buffered dataset there is nothing to read the elements from, and the result is the
  // variant False.
  return dataSet ? dataSet->GetArrayValues(const_cast<TTRMArrayField*>(this)) : Variant(false);
}

void TTRMArrayField::SetVarValue(const Variant& value) {
  // Outside a buffered dataset the assignment does nothing.
  if (TTRMCustomDataSet* dataSet = TRMDataSetOf(this))
    dataSet->SetArrayValues(this, value);
}

// --- Published properties ------------------------------------------------------------------------

[[maybe_unused]] const bool kTTRMFieldProperties = [] {
  // Runs once at program start through the constant's initializer. Each Default value repeats the
  // member's initializer in the class, so the two have to be changed together.
  RegisterProperties<TTRMStringField>(Property("EmptyStrToNull", &TTRMStringField::EmptyStrToNull,
                                               &TTRMStringField::EmptyStrToNull));
  RegisterProperties<TTRMTimeField>(
      Property("ShowMsec", &TTRMTimeField::ShowMsec, &TTRMTimeField::ShowMsec).Default(false));
  RegisterProperties<TTRMDateTimeField>(
      Property("ShowMsec", &TTRMDateTimeField::ShowMsec, &TTRMDateTimeField::ShowMsec)
          .Default(false));
  RegisterProperties<TTRMBlobField>(
      Property("IsClientField", &TTRMBlobField::IsClientField, &TTRMBlobField::IsClientField)
          .Default(false));
  RegisterProperties<TTRMFloatField>(
      Property("RoundByScale", &TTRMFloatField::RoundByScale, &TTRMFloatField::RoundByScale)
          .Default(true));
  RegisterProperties<TTRMBCDField>(
      Property("RoundByScale", &TTRMBCDField::RoundByScale, &TTRMBCDField::RoundByScale));
  // The texts' defaults are constants compared at run time, so the Stored predicates decide
  // whether a text differs and needs saving.
  RegisterProperties<TTRMBooleanField>(
      Property("StringFalse", &TTRMBooleanField::StringFalse, &TTRMBooleanField::StringFalse)
          .Stored(&TTRMBooleanField::IsStringFalseStored),
      Property("StringTrue", &TTRMBooleanField::StringTrue, &TTRMBooleanField::StringTrue)
          .Stored(&TTRMBooleanField::IsStringTrueStored));
  return true;
}();
