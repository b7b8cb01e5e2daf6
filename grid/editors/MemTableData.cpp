/*
 * Implements the in-memory table behind the grids: typed field definitions, the structure that
 * lists them, the generator for auto-increment values, and the container that joins a structure to
 * a record list. A change to a field runs through Changed to its structure, which tells its
 * container, which in turn tells the registered data owners; BeginUpdate and EndUpdate fold many
 * such changes into one notice. Restructuring matches old and new fields by identity, converts the
 * stored records first and replaces the fields afterwards. Values are written and read in two
 * forms, a plain binary stream and the component stream, and in both the field decides how its
 * value is encoded.
 */
#include "grid/editors/MemTableData.h"

#include <algorithm>
#include <map>

#include "grid/editors/MemTableIndexes.h"
#include "grid/editors/MemTableRecords.h"
#include "grid/editors/MemTableStream.h"
#include "platform/data/FieldTypes.h"
#include "platform/runtime/ComponentStreams.h"
#include "platform/runtime/Lists.h"
#include "platform/runtime/SysUtils.h"

namespace {

// A fresh GUID as text. It marks a field independently of its name, so a renamed field can still
// be matched with its former self when records are converted.
AnsiString NewIdentity() {
  TGUID guid;
  CreateGUID(guid);
  return GUIDToString(guid);
}

bool IsIdentStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// The identifier characters of a field name, with the class name (without
// its "T") in front when they do not begin with a letter or "_".
AnsiString ComponentNameBase(const TMTDataFieldXo* field, const AnsiString& fieldName) {
  AnsiString base;
  for (char c : fieldName)
    if (IsIdentStart(c) || (c >= '0' && c <= '9'))
      base += c;
  // A component name may not start with a digit. A string field named "2nd Qty" first becomes
  // "2ndQty" and then "MTStringDataFieldXo2ndQty"; without a field to ask, the result is
  // "Field2ndQty". A name with no usable characters yields the prefix alone.
  if (base.empty() || !IsIdentStart(base[0]))
    base.insert(0, field ? field->ClassName().substr(1) : AnsiString("Field"));
  return base;
}

// The field classes by name, for copying structures and reading streams.
using TFieldClassMap = std::map<AnsiString, TMTDataFieldClassXo>;

// A field class has to be entered here under its exact class name. Copying a structure and reading
// either stream form both look classes up by name, so a class left out can be created directly but
// raises as soon as its structure is copied or loaded.
const TFieldClassMap& FieldClasses() {
  static const TFieldClassMap classes = {
      {"TMTDataFieldXo", MTDataFieldClassXo<TMTDataFieldXo>()},
      {"TMTStringDataFieldXo", MTDataFieldClassXo<TMTStringDataFieldXo>()},
      {"TMTNumericDataFieldXo", MTDataFieldClassXo<TMTNumericDataFieldXo>()},
      {"TMTDateTimeDataFieldXo", MTDataFieldClassXo<TMTDateTimeDataFieldXo>()},
      {"TMTBlobDataFieldXo", MTDataFieldClassXo<TMTBlobDataFieldXo>()},
      {"TMTBooleanDataFieldXo", MTDataFieldClassXo<TMTBooleanDataFieldXo>()},
      {"TMTInterfaceDataFieldXo", MTDataFieldClassXo<TMTInterfaceDataFieldXo>()},
      {"TMTVariantDataFieldXo", MTDataFieldClassXo<TMTVariantDataFieldXo>()},
      {"TMTRefObjectFieldXo", MTDataFieldClassXo<TMTRefObjectFieldXo>()},
      {"TMTSQLTimeStampDataFieldXo", MTDataFieldClassXo<TMTSQLTimeStampDataFieldXo>()},
  };
  return classes;
}

}  // namespace

TMTDataFieldClassXo MTDataFieldClassByName(const AnsiString& name) {
  auto it = FieldClasses().find(name);
  if (it == FieldClasses().end())
    throw EReadError("Class " + name + " not found");
  return it->second;
}

// Brings a value to the variant type a field stores. Null stays Null, and a field of type
// varVariant takes values as they are. Types outside the list, such as byte arrays and interfaces,
// are returned unchanged. A value that cannot be converted lets the variant error through; the
// ReadValue methods turn it into EReadError, while ConvertRecords lets it stop the restructure.
Variant MTCastValue(const Variant& value, TVarType varType) {
  if (VarIsNull(value) || varType == varVariant)
    return value;
  switch (varType) {
    case varSmallint:
    case varInteger:
    case varDouble:
    case varCurrency:
    case varDate:
    case varBoolean:
    case varInt64:
    case varString:
    case varOleStr:
    case varSQLTimeStampType:
    case varFMTBcdType:
      // A blob's bytes may come as an array of bytes: the text keeps them.
      if (varType == varString && VarIsArray(value))
        return Variant(MTStream::BytesOf(value));
      // A value that already has the right type skips the conversion.
      return VarType(value) == varType ? value : VarAsType(value, varType);
    default:
      return value;
  }
}

namespace {

// Cuts a text value to size characters, narrow or wide.
Variant CutText(const Variant& value, Integer size) {
  // A negative size counts as zero and so cuts the text to nothing. With size 3, "Hello" becomes
  // "Hel", while "Hi" is returned as it came.
  std::size_t limit = static_cast<std::size_t>(std::max(size, 0));
  if (VarType(value) == varOleStr) {
    WideString text = VarToWideStr(value);
    return text.size() > limit ? Variant(text.substr(0, limit)) : value;
  }
  if (VarIsStr(value)) {
    AnsiString text = VarToStr(value);
    return text.size() > limit ? Variant(text.substr(0, limit)) : value;
  }
  return value;
}

// Tells which field types are stored as a length with raw bytes rather than as a tagged variant.
// The writing and reading methods of both stream forms ask this same question, so moving a type
// from one group to the other makes values saved earlier unreadable.
bool HoldsBytes(TFieldType type) {
  switch (type) {
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftGraphic:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftCursor:
    case ftADT:
    case ftArray:
    case ftReference:
    case ftDataSet:
      return true;
    default:
      return false;
  }
}

// The first four characters of a saved table. SaveToStream writes exactly four bytes, without the
// terminating zero, and LoadFromStream refuses a stream that starts otherwise.
constexpr char kTableSignature[] = "MTD1";

}  // namespace

// Maps a field type to the variant type its values are held in. MTCastValue converts to this type,
// and the ReadValue methods use it to choose between a byte array and a text for raw bytes.
TVarType MTFieldVarType(TFieldType type) {
  switch (type) {
    case ftUnknown:
    case ftCursor:
    case ftADT:
    case ftArray:
    case ftReference:
    case ftDataSet:
      // Types without a plain value of their own. MTCastValue does not list varError, so values of
      // such fields pass through it unconverted.
      return varError;
    case ftSmallint:
      return varSmallint;
    case ftInteger:
    case ftWord:
    case ftAutoInc:
      return varInteger;
    case ftBoolean:
      return varBoolean;
    case ftFloat:
      return varDouble;
    case ftCurrency:
    case ftBCD:
      return varCurrency;
    case ftDate:
    case ftTime:
    case ftDateTime:
      return varDate;
    case ftBytes:
    case ftVarBytes:
      // Only these two types are held as an array of bytes; the other byte types that HoldsBytes
      // names keep their bytes in a text.
      return varArray | varByte;
    case ftWideString:
    case ftFixedWideChar:
    case ftWideMemo:
      return varOleStr;
    case ftLargeint:
      return varInt64;
    case ftVariant:
      return varVariant;
    case ftInterface:
      return varUnknown;
    case ftIDispatch:
      return varDispatch;
    case ftTimeStamp:
    case ftOraTimeStamp:
      return varSQLTimeStampType;
    case ftFMTBcd:
      return varFMTBcdType;
    default:
      // Types not named above are held as text, unless their ordinal is 42 or higher. This depends
      // on the order of TFieldType, so a type inserted into that enumeration needs a look here.
      return static_cast<Integer>(type) >= 42 ? varEmpty : varString;
  }
}

// --- Generator ----------------------------------------------------------------------------------

void TAutoIncrementXo::SetInitValue(Integer value) {
  // As long as the current value equals the initial one, it follows a new initial value. With both
  // at 1, setting 100 makes the next value 100; with the current value already at 5, the sequence
  // goes on from 5.
  if (FCurValue == FInitValue)
    FCurValue = value;
  FInitValue = value;
}

// Hands out the current value and then moves on by the step: from 10 with step 5, successive calls
// give 10, 15 and 20.
Integer TAutoIncrementXo::NextValue() {
  Integer value = FCurValue;
  FCurValue += FStep;
  return value;
}

// Takes over the step and the initial value but not the source's position in its sequence. The
// current value here changes only by the rule of SetInitValue.
void TAutoIncrementXo::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TAutoIncrementXo*>(source)) {
    FStep = other->FStep;
    SetInitValue(other->FInitValue);
    return;
  }
  TPersistent::Assign(source);
}

// --- Fields -------------------------------------------------------------------------------------

TMTDataFieldXo::TMTDataFieldXo(TComponent* owner) : TComponent(owner), FIdentity(NewIdentity()) {}

// Called by the setters after a real change. A field outside a structure has nobody to tell, so it
// can be filled in quietly before it is added.
void TMTDataFieldXo::Changed() {
  if (FDataStruct)
    FDataStruct->Changed();
}

// Keeps the cached variant type in step with the data type. A change of data type has to pass
// here, or set FVarType itself as Assign does, since casting and reading rely on FVarType.
void TMTDataFieldXo::SetDataTypeValue(TFieldType value) {
  FVarType = MTFieldVarType(value);
  Changed();
}

// The base refuses a new data type; field classes that can take one override this.
void TMTDataFieldXo::AssignDataType(TFieldType) {
  throw Exception("Can't assign DataType from Field");
}

void TMTDataFieldXo::SetComponentNameFrom(const AnsiString& fieldName) {
  SetName(FDataStruct ? FDataStruct->UniqueFieldComponentName(this, fieldName)
                      : ComponentNameBase(this, fieldName));
}

// Inside a structure a new name must be non-empty and not yet in use there, without regard to
// case. A change of case only, "name" to "Name", skips these tests, because the search would find
// the field itself. The component name is derived again from the new field name.
void TMTDataFieldXo::SetFieldName(const AnsiString& value) {
  if (FDataStruct && !AnsiSameText(value, FFieldName)) {
    if (value.empty())
      DatabaseError("SFieldNameMissing");
    if (FDataStruct->FindField(value))
      DatabaseErrorFmt(DBConsts::SDuplicateFieldName, {value});
  }
  if (value == FFieldName)
    return;
  // The container hears of the renaming while the field still carries its old name, and only after
  // the name has passed the tests above.
  if (FDataStruct && FDataStruct->Container())
    FDataStruct->Container()->FieldNameChanging();
  FFieldName = value;
  SetComponentNameFrom(value);
  Changed();
}

// Each generated setter ignores an equal value, so assigning the same property again sends no
// notice through the structure.
#define MT_SETTER(Name, Type, Member)          \
  void TMTDataFieldXo::Set##Name(Type value) { \
    if (Member == value)                       \
      return;                                  \
    Member = value;                            \
    Changed();                                 \
  }
MT_SETTER(Alignment, TAlignment, FAlignment)
MT_SETTER(AutoIncrement, bool, FAutoIncrement)
MT_SETTER(DefaultExpression, const AnsiString&, FDefaultExpression)
MT_SETTER(DisplayLabel, const AnsiString&, FDisplayLabel)
MT_SETTER(DisplayWidth, Integer, FDisplayWidth)
MT_SETTER(EditMask, const AnsiString&, FEditMask)
MT_SETTER(Required, bool, FRequired)
MT_SETTER(Visible, bool, FVisible)
#undef MT_SETTER

Integer TMTDataFieldXo::DisplayWidth() const {
  // A stored width below 1 means "not set", and the field class supplies its default.
  // StoredDisplayWidth is what the stream form saves, so that an unset width stays unset.
  return FDisplayWidth < 1 ? GetDefaultDisplayWidth() : FDisplayWidth;
}

// Raises for a field whose type has no size, so callers ask HasSize first. For numeric and variant
// fields that answer depends on the current data type.
void TMTDataFieldXo::SetSize(Integer value) {
  if (!HasSize())
    DatabaseError(DBConsts::SInvalidFieldSize);
  if (FSize == value)
    return;
  FSize = value;
  Changed();
}

void TMTDataFieldXo::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TMTDataFieldXo*>(source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  // The name is copied directly, without the duplicate test of SetFieldName. Whoever assigns a
  // field inside a structure must see to it that the name is free there.
  FFieldName = other->FFieldName;
  SetComponentNameFrom(FFieldName);
  if (HasSize() && other->HasSize())
    FSize = other->FSize;
  FAlignment = other->FAlignment;
  FDefaultExpression = other->FDefaultExpression;
  FDisplayLabel = other->FDisplayLabel;
  FDisplayWidth = other->FDisplayWidth;
  FEditMask = other->FEditMask;
  FRequired = other->FRequired;
  FVisible = other->FVisible;
  FAutoIncrement = other->FAutoIncrement;
  // The AssignOwnProps overrides cast the source to their own class without a check, so they may
  // run only when both fields have exactly the same class. Between different classes only the
  // common properties are taken over.
  if (other->ClassType() == ClassType())
    AssignOwnProps(other);
  // AssignOwnProps copies members directly and may change the data type, so the cached variant
  // type is worked out again here.
  FVarType = MTFieldVarType(GetDataType());
  Changed();
}

// Goes through the setters, so each property that differs sends its own notice unless the
// structure is inside BeginUpdate.
void TMTDataFieldXo::AssignPropsFromField(TField* field) {
  SetAlignment(field->Alignment());
  SetDefaultExpression(field->DefaultExpression());
  SetDisplayLabel(field->DisplayLabel());
  // A width the dataset field only derives is recorded as 0, which leaves the default of this
  // class in force instead of freezing the derived number.
  SetDisplayWidth(field->IsDisplayWidthStored() ? field->DisplayWidth() : 0);
  SetEditMask(field->EditMask());
  SetRequired(field->Required());
  SetVisible(field->Visible());
  if (HasSize())
    SetSize(field->Size());
  // The flag is only ever switched on here; a field already marked auto-increment keeps the mark
  // when the source has another type.
  if (field->DataType() == ftAutoInc)
    SetAutoIncrement(true);
  OwnPropsFromField(field);
}

void TMTDataFieldXo::AssignPropsToField(TField* field) const {
  field->SetAlignment(FAlignment);
  field->SetDefaultExpression(FDefaultExpression);
  field->SetDisplayLabel(FDisplayLabel);
  if (FDisplayWidth > 0)
    field->SetDisplayWidth(FDisplayWidth);
  field->SetEditMask(FEditMask);
  field->SetRequired(FRequired);
  field->SetVisible(FVisible);
  // The size is passed on only to a field that is not yet attached to a dataset.
  if (HasSize() && field->Size() != FSize && !field->DataSet())
    field->SetSize(FSize);
  OwnPropsToField(field);
}

// Writes one value in the plain binary form, to be read by the TStream version of ReadValue. In
// byte fields a Null and an empty value are written alike, with no bytes. Elsewhere Null is a
// legal value, while an unassigned variant raises.
void TMTDataFieldXo::WriteValue(const Variant& value, TStream* stream) const {
  if (HoldsBytes(GetDataType())) {
    MTStream::WriteBytes(stream, VarIsNull(value) ? AnsiString() : MTStream::BytesOf(value));
    return;
  }
  if (VarIsEmpty(value))
    throw Exception("\"TMemoryRecordXo.WriteData\" - Invalid variant type - varEmpty");
  MTStream::WriteVariant(stream, value);
}

// The type of the field, not a mark in the stream, tells whether raw bytes or a variant come next.
// The structure must therefore have the same field types as when the data was written.
Variant TMTDataFieldXo::ReadValue(TStream* stream) const {
  if (HoldsBytes(GetDataType())) {
    AnsiString bytes = MTStream::ReadBytes(stream);
    if (FVarType == (varArray | varByte))
      return MTStream::ByteArrayOf(bytes);
    return Variant(bytes);
  }
  Variant value = MTStream::ReadVariant(stream);
  // WriteValue does not write an unassigned variant, so one found here is taken as Null.
  if (VarIsEmpty(value))
    return Null();
  try {
    return MTCastValue(value, FVarType);
  } catch (const EVariantError&) {
    throw EReadError("Invalid property value");
  }
}

namespace {

// A 32-bit length of bytes, then the bytes, read a piece at a time so that
// a damaged length cannot claim more memory than the stream holds.
AnsiString ReadBinary(TReader* reader) {
  if (reader->NextValue() != vaBinary) {
    // The foreign value is skipped before raising, which leaves the reader behind it and not in
    // its middle.
    reader->SkipValue();
    throw EReadError("Invalid property value");
  }
  reader->ReadValue();
  Integer length = 0;
  reader->Read(&length, 4);
  if (length < 0)
    throw EReadError("Invalid property value");
  constexpr Integer kPiece = 65536;
  AnsiString bytes;
  // A length of 150000 is read as 65536, 65536 and 18928 bytes, and the text grows just before
  // each piece.
  for (Integer left = length; left > 0;) {
    const Integer piece = std::min(left, kPiece);
    const std::size_t at = bytes.size();
    bytes.resize(at + static_cast<std::size_t>(piece));
    reader->Read(bytes.data() + at, piece);
    left -= piece;
  }
  return bytes;
}

// Takes the type mark off the reader and then the bare bytes of T. It serves the eight-byte
// currency and date values that WriteValue puts behind their marks.
template <typename T>
T ReadRawValue(TReader* reader) {
  reader->ReadValue();
  T value{};
  reader->Read(&value, sizeof(T));
  return value;
}

}  // namespace

// The component stream form of a value. Currency and date get marks of their own so that they come
// back with their type, and currency is written as its scaled integer, which keeps it exact. Other
// types are left to the writer.
void TMTDataFieldXo::WriteValue(const Variant& value, TWriter* writer) const {
  if (HoldsBytes(GetDataType())) {
    const AnsiString bytes = VarIsNull(value) ? AnsiString() : MTStream::BytesOf(value);
    const Integer length = static_cast<Integer>(bytes.size());
    writer->WriteValue(vaBinary);
    writer->Write(&length, 4);
    if (length > 0)
      writer->Write(bytes.data(), length);
    return;
  }
  switch (::VarType(value)) {
    case varEmpty:
      throw Exception("\"TMemoryRecordXo.WriteData\" - Invalid variant type - varEmpty");
    case varNull:
      // As the empty Variant: the null tag would end the record's list.
      writer->WriteValue(vaNil);
      return;
    case varCurrency: {
      const Int64 scaled = static_cast<Currency>(value).Val;
      writer->WriteValue(vaCurrency);
      writer->Write(&scaled, 8);
      return;
    }
    case varDate: {
      const Double date = static_cast<Double>(value);
      writer->WriteValue(vaDate);
      writer->Write(&date, 8);
      return;
    }
    default:
      writer->WriteVariant(value);
  }
}

Variant TMTDataFieldXo::ReadValue(TReader* reader) const {
  if (HoldsBytes(GetDataType())) {
    const AnsiString bytes = ReadBinary(reader);
    if (FVarType == (varArray | varByte))
      return MTStream::ByteArrayOf(bytes);
    return Variant(bytes);
  }
  Variant value;
  switch (reader->NextValue()) {
    case vaNil:
      reader->ReadValue();
      return Null();
    case vaCurrency:
      value = Variant(Currency::FromScaled(ReadRawValue<Int64>(reader)));
      break;
    case vaDate:
      value = VarFromDateTime(ReadRawValue<Double>(reader));
      break;
    // Marks that cannot start a single field value. The value is skipped before the error is
    // raised, as in ReadBinary.
    case vaNull:
    case vaList:
    case vaBinary:
    case vaSet:
    case vaCollection:
      reader->SkipValue();
      throw EReadError("Invalid property value");
    default:
      value = reader->ReadVariant();
  }
  try {
    return MTCastValue(value, FVarType);
  } catch (const EVariantError&) {
    throw EReadError("Invalid property value");
  }
}

// --- Typed fields -------------------------------------------------------------------------------

TMTStringDataFieldXo::TMTStringDataFieldXo(TComponent* owner)
    : TMTTypedDataFieldXo<TMTStringDataTypeXo>(owner) {
  SetKind(TMTStringDataTypeXo::fdtStringXo);
  SetSize(20);
}

const std::vector<TFieldType>& TMTStringDataFieldXo::Types() const {
  static const std::vector<TFieldType> types = {ftString, ftFixedChar,     ftWideString,
                                                ftGuid,   ftFixedWideChar, ftOraInterval};
  return types;
}

// A string field is shown as wide as its size, up to 100 characters: size 20 gives 20, size 255
// gives 100.
Integer TMTStringDataFieldXo::GetDefaultDisplayWidth() const {
  return std::min(Size(), 100);
}

void TMTStringDataFieldXo::SetFixedChar(bool value) {
  if (FFixedChar != value) {
    FFixedChar = value;
    Changed();
  }
}

void TMTStringDataFieldXo::SetTransliterate(bool value) {
  if (FTransliterate != value) {
    FTransliterate = value;
    Changed();
  }
}

void TMTStringDataFieldXo::AssignOwnProps(const TMTDataFieldXo* source) {
  TMTTypedDataFieldXo::AssignOwnProps(source);
  auto* other = static_cast<const TMTStringDataFieldXo*>(source);
  FFixedChar = other->FFixedChar;
  FTransliterate = other->FTransliterate;
}

void TMTStringDataFieldXo::OwnPropsFromField(TField* field) {
  if (auto* string = dynamic_cast<TStringField*>(field)) {
    SetFixedChar(string->FixedChar());
    SetTransliterate(string->Transliterate());
  }
}

void TMTStringDataFieldXo::OwnPropsToField(TField* field) const {
  if (auto* string = dynamic_cast<TStringField*>(field)) {
    string->SetFixedChar(FFixedChar);
    string->SetTransliterate(FTransliterate);
  }
}

TMTNumericDataFieldXo::TMTNumericDataFieldXo(TComponent* owner)
    : TMTTypedDataFieldXo<TMTNumericDataTypeXo>(owner) {
  SetKind(TMTNumericDataTypeXo::fdtIntegerXo);
  // Numbers start right-aligned; a stored or assigned alignment replaces this later.
  SetAlignment(taRightJustify);
}

const std::vector<TFieldType>& TMTNumericDataFieldXo::Types() const {
  static const std::vector<TFieldType> types = {
      ftSmallint, ftInteger, ftWord, ftFloat, ftCurrency, ftBCD, ftAutoInc, ftLargeint, ftFMTBcd};
  return types;
}

// Only the two decimal types take a size. The answer changes with the data type, so the type must
// be set before SetSize is called.
bool TMTNumericDataFieldXo::HasSize() const {
  return GetDataType() == ftBCD || GetDataType() == ftFMTBcd;
}

// A decimal field gets one place more than its precision, so precision 18 gives 19. With no
// precision set it falls back to 10 like the other numbers, and a large integer gets 15.
Integer TMTNumericDataFieldXo::GetDefaultDisplayWidth() const {
  if (GetDataType() == ftLargeint)
    return 15;
  if (HasSize() && FPrecision > 0)
    return FPrecision + 1;
  return 10;
}

void TMTNumericDataFieldXo::SetDisplayFormat(const AnsiString& value) {
  if (FDisplayFormat != value) {
    FDisplayFormat = value;
    Changed();
  }
}

void TMTNumericDataFieldXo::SetEditFormat(const AnsiString& value) {
  if (FEditFormat != value) {
    FEditFormat = value;
    Changed();
  }
}

void TMTNumericDataFieldXo::SetCurrency(bool value) {
  if (FCurrency != value) {
    FCurrency = value;
    Changed();
  }
}

void TMTNumericDataFieldXo::SetMaxValue(double value) {
  if (FMaxValue != value) {
    FMaxValue = value;
    Changed();
  }
}

void TMTNumericDataFieldXo::SetMinValue(double value) {
  if (FMinValue != value) {
    FMinValue = value;
    Changed();
  }
}

void TMTNumericDataFieldXo::SetPrecision(Integer value) {
  if (FPrecision != value) {
    FPrecision = value;
    Changed();
  }
}

void TMTNumericDataFieldXo::AssignOwnProps(const TMTDataFieldXo* source) {
  TMTTypedDataFieldXo::AssignOwnProps(source);
  auto* other = static_cast<const TMTNumericDataFieldXo*>(source);
  FDisplayFormat = other->FDisplayFormat;
  FEditFormat = other->FEditFormat;
  FCurrency = other->FCurrency;
  FMaxValue = other->FMaxValue;
  FMinValue = other->FMinValue;
  FPrecision = other->FPrecision;
}

// Formats are common to the numeric fields, while range, currency and precision depend on the
// runtime class. An integer field gives a range only, and an ftFMTBcd field gives currency and
// precision but no range, so the limits held here stay as they were.
void TMTNumericDataFieldXo::OwnPropsFromField(TField* field) {
  if (auto* numeric = dynamic_cast<TNumericField*>(field)) {
    SetDisplayFormat(numeric->DisplayFormat());
    SetEditFormat(numeric->EditFormat());
  }
  if (auto* integer = dynamic_cast<TIntegerField*>(field)) {
    SetMinValue(integer->MinValue());
    SetMaxValue(integer->MaxValue());
  } else if (auto* large = dynamic_cast<TLargeintField*>(field)) {
    SetMinValue(static_cast<double>(large->MinValue()));
    SetMaxValue(static_cast<double>(large->MaxValue()));
  } else if (auto* floatField = dynamic_cast<TFloatField*>(field)) {
    SetMinValue(floatField->MinValue());
    SetMaxValue(floatField->MaxValue());
    SetCurrency(floatField->Currency());
    SetPrecision(floatField->Precision());
  } else if (auto* bcd = dynamic_cast<TBCDField*>(field)) {
    // The runtime field keeps its range in currency units.
    SetMinValue(bcd->MinValue().ToDouble());
    SetMaxValue(bcd->MaxValue().ToDouble());
    SetCurrency(bcd->Currency());
    SetPrecision(bcd->Precision());
  } else if (auto* fmtBcd = dynamic_cast<TFMTBCDField*>(field)) {
    SetCurrency(fmtBcd->Currency());
    SetPrecision(fmtBcd->Precision());
  }
}

// The counterpart of OwnPropsFromField. Limits are kept as double, so a fraction is cut off on the
// way to an integer field: a maximum of 9.7 arrives as 9.
void TMTNumericDataFieldXo::OwnPropsToField(TField* field) const {
  if (auto* numeric = dynamic_cast<TNumericField*>(field)) {
    numeric->SetDisplayFormat(FDisplayFormat);
    numeric->SetEditFormat(FEditFormat);
  }
  if (auto* integer = dynamic_cast<TIntegerField*>(field)) {
    integer->SetMinValue(static_cast<Integer>(FMinValue));
    integer->SetMaxValue(static_cast<Integer>(FMaxValue));
  } else if (auto* large = dynamic_cast<TLargeintField*>(field)) {
    large->SetMinValue(static_cast<Int64>(FMinValue));
    large->SetMaxValue(static_cast<Int64>(FMaxValue));
  } else if (auto* floatField = dynamic_cast<TFloatField*>(field)) {
    floatField->SetMinValue(FMinValue);
    floatField->SetMaxValue(FMaxValue);
    floatField->SetCurrency(FCurrency);
    floatField->SetPrecision(FPrecision);
  } else if (auto* bcd = dynamic_cast<TBCDField*>(field)) {
    bcd->SetMinValue(Currency(FMinValue));
    bcd->SetMaxValue(Currency(FMaxValue));
    bcd->SetCurrency(FCurrency);
    bcd->SetPrecision(FPrecision);
  } else if (auto* fmtBcd = dynamic_cast<TFMTBCDField*>(field)) {
    fmtBcd->SetCurrency(FCurrency);
    fmtBcd->SetPrecision(FPrecision);
  }
}

TMTDateTimeDataFieldXo::TMTDateTimeDataFieldXo(TComponent* owner)
    : TMTTypedDataFieldXo<TMTDateTimeDataTypeXo>(owner) {
  SetKind(TMTDateTimeDataTypeXo::fdtDateTimeXo);
}

const std::vector<TFieldType>& TMTDateTimeDataFieldXo::Types() const {
  static const std::vector<TFieldType> types = {ftDate, ftTime, ftDateTime};
  return types;
}

void TMTDateTimeDataFieldXo::SetDisplayFormat(const AnsiString& value) {
  if (FDisplayFormat != value) {
    FDisplayFormat = value;
    Changed();
  }
}

void TMTDateTimeDataFieldXo::AssignOwnProps(const TMTDataFieldXo* source) {
  TMTTypedDataFieldXo::AssignOwnProps(source);
  FDisplayFormat = static_cast<const TMTDateTimeDataFieldXo*>(source)->FDisplayFormat;
}

void TMTDateTimeDataFieldXo::OwnPropsFromField(TField* field) {
  if (auto* dateTime = dynamic_cast<TDateTimeField*>(field))
    SetDisplayFormat(dateTime->DisplayFormat());
}

void TMTDateTimeDataFieldXo::OwnPropsToField(TField* field) const {
  if (auto* dateTime = dynamic_cast<TDateTimeField*>(field))
    dateTime->SetDisplayFormat(FDisplayFormat);
}

TMTBlobDataFieldXo::TMTBlobDataFieldXo(TComponent* owner) : TMTDataFieldXo(owner) {
  SetDataTypeValue(ftBlob);
}

void TMTBlobDataFieldXo::SetBlobType(TFieldType value) {
  if (FBlobType == value)
    return;
  FBlobType = value;
  SetDataTypeValue(value);
}

// Accepts the types that lie from ftBlob to ftWideMemo in the enumeration and quietly ignores
// others, where the base class would raise. The test relies on the order of TFieldType.
void TMTBlobDataFieldXo::AssignDataType(TFieldType value) {
  if (value >= ftBlob && value <= ftWideMemo)
    SetBlobType(value);
}

void TMTBlobDataFieldXo::SetGraphicHeader(bool value) {
  if (FGraphicHeader != value) {
    FGraphicHeader = value;
    Changed();
  }
}

void TMTBlobDataFieldXo::SetTransliterate(bool value) {
  if (FTransliterate != value) {
    FTransliterate = value;
    Changed();
  }
}

void TMTBlobDataFieldXo::AssignOwnProps(const TMTDataFieldXo* source) {
  auto* other = static_cast<const TMTBlobDataFieldXo*>(source);
  FBlobType = other->FBlobType;
  FGraphicHeader = other->FGraphicHeader;
  FTransliterate = other->FTransliterate;
}

// The runtime's blob field has a type only (no graphic header, no
// transliteration); a field of a dataset keeps the type it was made with.
void TMTBlobDataFieldXo::OwnPropsFromField(TField* field) {
  if (auto* blob = dynamic_cast<TBlobField*>(field))
    AssignDataType(blob->BlobType());
}

void TMTBlobDataFieldXo::OwnPropsToField(TField* field) const {
  auto* blob = dynamic_cast<TBlobField*>(field);
  if (blob && !blob->DataSet() && blob->BlobType() != FBlobType)
    blob->SetBlobType(FBlobType);
}

TMTBooleanDataFieldXo::TMTBooleanDataFieldXo(TComponent* owner) : TMTDataFieldXo(owner) {
  SetDataTypeValue(ftBoolean);
}

// The width of the longer of the two words, 5 for "False", whatever DisplayValues holds.
Integer TMTBooleanDataFieldXo::GetDefaultDisplayWidth() const {
  return static_cast<Integer>(std::max(AnsiString("True").size(), AnsiString("False").size()));
}

void TMTBooleanDataFieldXo::SetDisplayValues(const AnsiString& value) {
  if (FDisplayValues != value) {
    FDisplayValues = value;
    Changed();
  }
}

void TMTBooleanDataFieldXo::AssignOwnProps(const TMTDataFieldXo* source) {
  FDisplayValues = static_cast<const TMTBooleanDataFieldXo*>(source)->FDisplayValues;
}

void TMTBooleanDataFieldXo::OwnPropsFromField(TField* field) {
  if (auto* boolean = dynamic_cast<TBooleanField*>(field))
    SetDisplayValues(boolean->DisplayValues());
}

void TMTBooleanDataFieldXo::OwnPropsToField(TField* field) const {
  if (auto* boolean = dynamic_cast<TBooleanField*>(field))
    boolean->SetDisplayValues(FDisplayValues);
}

TMTInterfaceDataFieldXo::TMTInterfaceDataFieldXo(TComponent* owner)
    : TMTTypedDataFieldXo<TMTInterfaceDataTypeXo>(owner) {
  SetKind(TMTInterfaceDataTypeXo::fdtInterfaceXo);
}

const std::vector<TFieldType>& TMTInterfaceDataFieldXo::Types() const {
  static const std::vector<TFieldType> types = {ftInterface, ftIDispatch};
  return types;
}

TMTVariantDataFieldXo::TMTVariantDataFieldXo(TComponent* owner)
    : TMTTypedDataFieldXo<TMTVariantDataTypeXo>(owner) {
  // The size starts at its published default, 16, which a stream leaves out;
  // only a byte type takes a size.
  SetKind(TMTVariantDataTypeXo::fdtBytes);
  SetSize(16);
  SetKind(TMTVariantDataTypeXo::fdtVariant);
}

const std::vector<TFieldType>& TMTVariantDataFieldXo::Types() const {
  static const std::vector<TFieldType> types = {ftVariant, ftBytes, ftVarBytes};
  return types;
}

// Only the byte types have a size; a plain variant has none, and SetSize would raise for it.
bool TMTVariantDataFieldXo::HasSize() const {
  return GetDataType() == ftBytes || GetDataType() == ftVarBytes;
}

TMTRefObjectFieldXo::TMTRefObjectFieldXo(TComponent* owner) : TMTDataFieldXo(owner) {
  SetDataTypeValue(ftUnknown);
}

// This class has one data type. Assigning ftUnknown again is accepted, so reading a saved
// structure, which assigns the stored type to every field, works here too.
void TMTRefObjectFieldXo::AssignDataType(TFieldType value) {
  if (value != ftUnknown)
    throw Exception("Can not assign DataType from Field");
}

TMTSQLTimeStampDataFieldXo::TMTSQLTimeStampDataFieldXo(TComponent* owner)
    : TMTTypedDataFieldXo<TMTSQLTimeStampDataTypeXo>(owner) {
  SetKind(TMTSQLTimeStampDataTypeXo::fdtTimeStampXo);
}

const std::vector<TFieldType>& TMTSQLTimeStampDataFieldXo::Types() const {
  static const std::vector<TFieldType> types = {ftTimeStamp, ftOraTimeStamp};
  return types;
}

void TMTSQLTimeStampDataFieldXo::SetDisplayFormat(const AnsiString& value) {
  if (FDisplayFormat != value) {
    FDisplayFormat = value;
    Changed();
  }
}

void TMTSQLTimeStampDataFieldXo::AssignOwnProps(const TMTDataFieldXo* source) {
  TMTTypedDataFieldXo::AssignOwnProps(source);
  FDisplayFormat = static_cast<const TMTSQLTimeStampDataFieldXo*>(source)->FDisplayFormat;
}

void TMTSQLTimeStampDataFieldXo::OwnPropsFromField(TField* field) {
  if (auto* stamp = dynamic_cast<TSQLTimeStampField*>(field))
    SetDisplayFormat(stamp->DisplayFormat());
}

void TMTSQLTimeStampDataFieldXo::OwnPropsToField(TField* field) const {
  if (auto* stamp = dynamic_cast<TSQLTimeStampField*>(field))
    stamp->SetDisplayFormat(FDisplayFormat);
}

// --- Structure ----------------------------------------------------------------------------------

TMTDataStructXo::TMTDataStructXo(TComponent* owner, TMemTableDataXo* container)
    : TComponent(owner), FContainer(container) {}

TMTDataStructXo::~TMTDataStructXo() {
  for (TMTDataFieldXo* field : FFields) {
    // The field is detached before it is deleted, so that a Changed call from it no longer reaches
    // a structure that is going away.
    field->FDataStruct = nullptr;
    delete field;
  }
}

TMTDataFieldXo* TMTDataStructXo::Fields(Integer index) const {
  if (index < 0 || index >= Count())
    TList::IndexError(index);
  return FFields[static_cast<std::size_t>(index)];
}

// Creates a field owned by this structure, numbers it and adds it. Clear does not reset the
// counter, so fields made after a Clear get new numbers rather than those of their predecessors.
TMTDataFieldXo* TMTDataStructXo::CreateField(TMTDataFieldClassXo fieldClass) {
  TMTDataFieldXo* field = fieldClass(this);
  field->FID = FNextID++;
  AddField(field);
  return field;
}

// A field belongs to one structure at a time: it is taken out of its former one, which sends its
// own notice, before it joins this one. Adding a field that is already here does nothing.
void TMTDataStructXo::AddField(TMTDataFieldXo* field) {
  if (std::find(FFields.begin(), FFields.end(), field) != FFields.end())
    return;
  if (field->FDataStruct)
    field->FDataStruct->RemoveField(field);
  FFields.push_back(field);
  field->FDataStruct = this;
  Changed();
}

// Detaches the field without deleting it. The fields behind it move down by one, so indexes held
// elsewhere no longer fit.
void TMTDataStructXo::RemoveField(TMTDataFieldXo* field) {
  auto it = std::find(FFields.begin(), FFields.end(), field);
  if (it == FFields.end())
    return;
  FFields.erase(it);
  field->FDataStruct = nullptr;
  Changed();
}

// Compares names without regard to case and gives -1 when there is no such field.
Integer TMTDataStructXo::FieldIndex(const AnsiString& name) const {
  for (Integer i = 0; i < Count(); ++i)
    if (AnsiSameText(FFields[static_cast<std::size_t>(i)]->FieldName(), name))
      return i;
  return -1;
}

TMTDataFieldXo* TMTDataStructXo::FindField(const AnsiString& name) const {
  Integer index = FieldIndex(name);
  return index < 0 ? nullptr : FFields[static_cast<std::size_t>(index)];
}

TMTDataFieldXo* TMTDataStructXo::FieldByName(const AnsiString& name) const {
  TMTDataFieldXo* field = FindField(name);
  if (!field)
    DatabaseErrorFmt(DBConsts::SFieldNotFound, {name});
  return field;
}

// Appends the named fields to the list without emptying it first. Blank pieces are passed over,
// and an unknown name raises through FieldByName. For "Id; Name" the pieces are "Id" and " Name",
// the second trimmed; start then becomes 9, past the length of 8, and the loop ends.
void TMTDataStructXo::GetFieldList(std::vector<TMTDataFieldXo*>& list,
                                   const AnsiString& names) const {
  std::size_t start = 0;
  while (start <= names.size()) {
    std::size_t end = names.find(';', start);
    if (end == AnsiString::npos)
      end = names.size();
    AnsiString name = Trim(names.substr(start, end - start));
    if (!name.empty())
      list.push_back(FieldByName(name));
    start = end + 1;
  }
}

TMTDataFieldXo* TMTDataStructXo::FindFieldByIdentity(const AnsiString& identity) const {
  for (TMTDataFieldXo* field : FFields)
    if (field->Identity() == identity)
      return field;
  return nullptr;
}

// Numbers are added from 2 upwards until the name is free: with "Qty" and "Qty2" taken, the result
// is "Qty3". The field itself is left out of the comparison, so it may keep the name it has.
AnsiString TMTDataStructXo::UniqueFieldComponentName(const TMTDataFieldXo* field,
                                                     const AnsiString& fieldName) const {
  AnsiString base = ComponentNameBase(field, fieldName);
  auto taken = [&](const AnsiString& name) {
    for (TMTDataFieldXo* other : FFields)
      if (other != field && AnsiSameText(other->Name(), name))
        return true;
    return false;
  };
  AnsiString name = base;
  for (Integer n = 2; taken(name); ++n)
    name = base + IntToStr(n);
  return name;
}

// Closes one BeginUpdate. Only the outermost call sends the notice, and only when notify is set;
// with false, the changes made meanwhile are not announced. A call without an open update is
// ignored.
void TMTDataStructXo::EndUpdate(bool notify) {
  if (FUpdateCount == 0)
    return;
  if (--FUpdateCount == 0 && notify)
    Changed();
}

// Silent during an update. A structure inside a container passes the change on to the data owners,
// while one standing alone, such as the restructure draft, only marks itself changed. The event
// handler runs in both cases.
void TMTDataStructXo::Changed() {
  if (FUpdateCount > 0)
    return;
  if (FContainer)
    FContainer->StructChanged();
  else
    FChanged = true;
  if (OnChanged)
    OnChanged(this);
}

void TMTDataStructXo::Clear() {
  std::vector<TMTDataFieldXo*> fields;
  // The list is emptied before the fields are deleted, so the structure never shows a field that
  // is already gone. One notice follows for the whole operation.
  fields.swap(FFields);
  for (TMTDataFieldXo* field : fields) {
    field->FDataStruct = nullptr;
    delete field;
  }
  Changed();
}

// Recasts all stored records from the present fields to those of source. It must run while the old
// fields are still in place, since it reads their positions and sizes, and it needs a container.
void TMTDataStructXo::ConvertRecords(const TMTDataStructXo* source) {
  TRecordsListXo* records = FContainer->RecordsList();
  // Where each new field's value comes from.
  std::vector<Integer> from;
  for (Integer j = 0; j < source->Count(); ++j) {
    // Identity, not name, ties new fields to old ones. If the old fields are Id and Name and the
    // new ones are Title (the renamed Name), Qty and Id, the result is 1, -1, 0, and a row (7,
    // "Ann") turns into ("Ann", Null, 7).
    TMTDataFieldXo* old = FindFieldByIdentity(source->Fields(j)->Identity());
    from.push_back(old ? FieldIndex(old->FieldName()) : -1);
  }
  auto convert = [&](const TRecDataValues& values) {
    TRecDataValues converted;
    for (Integer j = 0; j < source->Count(); ++j) {
      TMTDataFieldXo* target = source->Fields(j);
      Integer i = from[static_cast<std::size_t>(j)];
      Variant value = i >= 0 && i < static_cast<Integer>(values.size())
                          ? values[static_cast<std::size_t>(i)]
                          : Null();
      value = MTCastValue(value, target->VarType());
      auto* newString = dynamic_cast<TMTStringDataFieldXo*>(target);
      if (newString && i >= 0) {
        auto* oldString = dynamic_cast<TMTStringDataFieldXo*>(Fields(i));
        // Text is cut only where it may be too long: when the field was not a string before, or
        // its size has shrunk. The cast has already been made, so the number 12345 put into a
        // string of size 3 becomes "123".
        if (!oldString || newString->Size() < oldString->Size())
          value = CutText(value, newString->Size());
      }
      converted.push_back(value);
    }
    return converted;
  };
  // Every image is converted before any is replaced: a value that cannot
  // take its new type leaves all records as they were.
  struct TConverted {
    TMemoryRecordXo* Record;
    TMTValueImageXo Image;
    TRecDataValues Values;
  };
  std::vector<TConverted> converted;
  for (Integer r = 0; r < records->Count(); ++r) {
    TMemoryRecordXo* record = records->GetRecord(r);
    for (TMTValueImageXo image : {ivCurrent, ivOld, ivBeforeEdit}) {
      // Old values exist only for some records, and the image from before the edit only while a
      // record is being edited. Each image present is converted, so that going back to it later
      // finds values that fit the new fields.
      if (image == ivOld && !record->HasOldValues())
        continue;
      if (image == ivBeforeEdit && record->State() != rsEdit)
        continue;
      converted.push_back({record, image, convert(record->Values(image))});
    }
  }
  for (TConverted& c : converted)
    c.Record->SetValues(c.Image, c.Values);
}

// Replaces all fields by copies of those in other and carries existing records along. Assigning a
// structure to itself is ignored, as Clear would delete the very fields to be copied.
void TMTDataStructXo::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TMTDataStructXo*>(source);
  if (!other) {
    TComponent::Assign(source);
    return;
  }
  if (other == this)
    return;
  TRecordsListXo* records = FContainer ? FContainer->RecordsList() : nullptr;
  const bool convert = records && records->Count() > 0;
  // Clearing, creating and filling fields would each send notices about a half-built structure.
  // They are held back, and EndUpdate sends a single one, even when an exception leaves the block.
  BeginUpdate();
  TryFinally(
      [&] {
        // Conversion comes before Clear, because it compares the old fields with the new ones. If
        // a value cannot be converted, the exception leaves with both the fields and the records
        // untouched.
        if (convert)
          ConvertRecords(other);
        Clear();
        for (Integer i = 0; i < other->Count(); ++i) {
          TMTDataFieldXo* copy = CreateField(MTDataFieldClassByName(other->Fields(i)->ClassName()));
          copy->Assign(other->Fields(i));
          // The copy stands for the same field: later restructures match by it.
          copy->FIdentity = other->Fields(i)->FIdentity;
        }
      },
      [&] { EndUpdate(true); });
  // The values changed under the indexes and the data owners: the whole
  // list is announced anew, so that the indexes rebuild.
  if (convert)
    WithUpdate(*records, [] {});
}

// --- Container ----------------------------------------------------------------------------------

TMemTableDataXo::TMemTableDataXo(TComponent* owner) : TComponent(owner) {
  FDataStruct = new TMTDataStructXo(this, this);
  FDataStruct->SetName("DataStruct");
  // The draft has no container, so editing it does not reach the data owners.
  FRestructStruct = new TMTDataStructXo(this, nullptr);
  FRecordsList = new TRecordsListXo(this, this);
  FRecordsList->SetName("RecordsList");
  FAutoIncrement = std::make_unique<TAutoIncrementXo>();
}

TMemTableDataXo::~TMemTableDataXo() {
  std::vector<IMemTableDataOwnerXo*> owners;
  // The owners are moved to a local list first. An owner that calls RemoveDataOwner while being
  // detached then does not disturb the loop, and no notice sent during the deletions below reaches
  // an owner.
  owners.swap(FDataOwners);
  for (IMemTableDataOwnerXo* owner : owners)
    owner->DetachMemTableData();
  delete FRecordsList;
  delete FRestructStruct;
  delete FDataStruct;
}

// An owner is listed once however often it is added, so it gets each notice once and a single
// RemoveDataOwner is enough.
void TMemTableDataXo::AddDataOwner(IMemTableDataOwnerXo* owner) {
  if (std::find(FDataOwners.begin(), FDataOwners.end(), owner) == FDataOwners.end())
    FDataOwners.push_back(owner);
}

void TMemTableDataXo::RemoveDataOwner(IMemTableDataOwnerXo* owner) {
  std::erase(FDataOwners, owner);
}

void TMemTableDataXo::NotifyOwnersApply(TMemTableDataXo* delta) {
  for (IMemTableDataOwnerXo* owner : FDataOwners)
    owner->ApplyDelta(delta);
}

// Like the other notices, this runs directly over the list of owners. An owner must not be added
// or removed from inside such a call, as that would invalidate the loop.
void TMemTableDataXo::RecordsListNotify(TMemoryRecordXo* record, Integer index,
                                        TRecordsListNotifyXo kind) {
  for (IMemTableDataOwnerXo* owner : FDataOwners)
    owner->RecordsListChanged(record, index, kind);
}

void TMemTableDataXo::RecordMovedNotify(Integer value, Integer from, Integer to) {
  for (IMemTableDataOwnerXo* owner : FDataOwners)
    owner->RecordMoved(value, from, to);
}

void TMemTableDataXo::SetAutoIncrement(TAutoIncrementXo* source) {
  FAutoIncrement->Assign(source);
}

// Draws one number per record and gives it to every auto-increment field of that record: with the
// generator at 5, two such fields both get 5, whatever they held before. Fields count by type or
// by flag. Without such a field no number is used up.
void TMemTableDataXo::SetAutoIncValues(TMemoryRecordXo* record) {
  TMTDataStructXo* structure = GetDataStruct();
  std::vector<Integer> fields;
  for (Integer i = 0; i < structure->Count(); ++i)
    if (structure->Fields(i)->GetDataType() == ftAutoInc || structure->Fields(i)->AutoIncrement())
      fields.push_back(i);
  if (fields.empty())
    return;
  Integer value = FAutoIncrement->NextValue();
  for (Integer i : fields)
    record->SetDataValue(i, ivCurrent, value);
}

// Collects the positions of the ftAutoInc fields only, not of those merely flagged as
// auto-increment. The positions depend on the field order, so StructChanged renews them before it
// tells the owners.
void TMemTableDataXo::RebuildAutoIncFields() {
  FAutoIncFields.clear();
  TMTDataStructXo* structure = GetDataStruct();
  for (Integer i = 0; i < structure->Count(); ++i)
    if (structure->Fields(i)->GetDataType() == ftAutoInc)
      FAutoIncFields.push_back(i);
}

void TMemTableDataXo::StructChanged() {
  RebuildAutoIncFields();
  for (IMemTableDataOwnerXo* owner : FDataOwners)
    owner->DataStructChanged();
}

// Fills the draft with copies that keep the identities of the real fields. Assigning the edited
// draft to the structure can therefore find each field's old values even after renaming or
// reordering. The mode is set last, so a failed copy leaves it off.
TMTDataStructXo* TMemTableDataXo::BeginRestruct() {
  if (FRestructMode)
    throw Exception("MemTableData already in RestructMode.");
  FRestructStruct->Assign(FDataStruct);
  FRestructMode = true;
  return FRestructStruct;
}

// Asks the owners in the order they were added and stops at the first answer that is not zero.
// Zero means that no owner had an answer.
Integer TMemTableDataXo::QueryOwners(Integer value) {
  for (IMemTableDataOwnerXo* owner : FDataOwners)
    if (Integer answer = owner->QueryOwner(value))
      return answer;
  return 0;
}

void TMemTableDataXo::CancelRestruct() {
  FRestructMode = false;
  FRestructStruct->Clear();
}

void TMemTableDataXo::EndRestruct() {
  FRestructMode = false;
}

// Empties the indexes, then the records, and the structure last. The notice that the fields are
// gone thus reaches the owners when no records are left. The generator starts over as well.
void TMemTableDataXo::Clear() {
  TMTIndexesXo* indexes = FRecordsList->Indexes();
  for (Integer i = 0; i < indexes->Count(); ++i)
    indexes->Items(i)->ClearItems();
  FRecordsList->Clear();
  FAutoIncrement->Reset();
  FDataStruct->Clear();
}

// --- Streaming ----------------------------------------------------------------------------------

void TMTDataStructXo::WriteTo(TStream* stream) const {
  MTStream::WriteInteger(stream, Count());
  for (const TMTDataFieldXo* field : FFields) {
    MTStream::WriteText(stream, field->ClassName());
    MTStream::WriteText(stream, field->Identity());
    MTStream::WriteText(stream, field->FieldName());
    MTStream::WriteInteger(stream, static_cast<Integer>(field->GetDataType()));
    MTStream::WriteInteger(stream, field->Size());
    MTStream::WriteInteger(stream, static_cast<Integer>(field->Alignment()));
    MTStream::WriteText(stream, field->DisplayLabel());
    MTStream::WriteInteger(stream, field->StoredDisplayWidth());
    MTStream::WriteText(stream, field->EditMask());
    MTStream::WriteText(stream, field->DefaultExpression());
    // Three flags in one number: required counts 1, visible 2 and auto-increment 4, so a required,
    // visible field without auto-increment is written as 3.
    MTStream::WriteInteger(stream, (field->Required() ? 1 : 0) | (field->Visible() ? 2 : 0) |
                                       (field->AutoIncrement() ? 4 : 0));
  }
}

// Adds the stored fields to those already present, so it is meant for an empty structure. A
// repeated field name raises through SetFieldName.
void TMTDataStructXo::ReadFrom(TStream* stream) {
  Integer count = MTStream::ReadCount(stream);
  for (Integer i = 0; i < count; ++i) {
    TMTDataFieldXo* field = CreateField(MTDataFieldClassByName(MTStream::ReadText(stream)));
    AnsiString identity = MTStream::ReadText(stream);
    field->SetFieldName(MTStream::ReadText(stream));
    Integer dataType = MTStream::ReadInteger(stream);
    // The number is tested before it is cast, so that a damaged stream cannot produce a field type
    // outside the enumeration.
    if (dataType < 0 || dataType > static_cast<Integer>(ftOraInterval))
      throw EReadError("Invalid property value");
    field->AssignDataType(static_cast<TFieldType>(dataType));
    // The size is read for every field, since WriteTo writes it for every field, but it is used
    // only where the type takes one. The type has to be assigned before, as HasSize may depend on
    // it.
    Integer size = MTStream::ReadInteger(stream);
    if (field->HasSize())
      field->SetSize(size);
    Integer alignment = MTStream::ReadInteger(stream);
    if (alignment < 0 || alignment > static_cast<Integer>(taCenter))
      throw EReadError("Invalid property value");
    field->SetAlignment(static_cast<TAlignment>(alignment));
    field->SetDisplayLabel(MTStream::ReadText(stream));
    field->SetDisplayWidth(MTStream::ReadInteger(stream));
    field->SetEditMask(MTStream::ReadText(stream));
    field->SetDefaultExpression(MTStream::ReadText(stream));
    Integer flags = MTStream::ReadInteger(stream);
    field->SetRequired(flags & 1);
    field->SetVisible(flags & 2);
    field->SetAutoIncrement(flags & 4);
    // Replaces the identity made by the constructor, so that a loaded field still counts as the
    // field that was saved.
    field->FIdentity = identity;
  }
}

// The component stream form: for each field its class, its name and its published properties
// closed by a list end, with one more list end behind the last field. ReadFields relies on both
// kinds of end mark.
void TMTDataStructXo::WriteFields(TWriter* writer) const {
  for (TMTDataFieldXo* field : FFields) {
    writer->WriteString(field->ClassName());
    writer->WriteString(field->Name());
    writer->WriteProperties(field);
    writer->WriteListEnd();
  }
  writer->WriteListEnd();
}

void TMTDataStructXo::ReadFields(TReader* reader) {
  while (!reader->EndOfList()) {
    TMTDataFieldXo* field = CreateField(MTDataFieldClassByName(reader->ReadString()));
    // The component name follows from the field name.
    reader->ReadString();
    while (!reader->EndOfList())
      reader->ReadProperty(field);
    reader->ReadListEnd();
  }
  reader->ReadListEnd();
}

// Writes the signature, the structure, the state of the generator and the records, in the order
// LoadFromStream expects. The generator's value is stored only if it has left its initial value,
// with a 1 or 0 in front to tell whether it follows.
void TMemTableDataXo::SaveToStream(TStream* stream) const {
  stream->WriteBuffer(kTableSignature, 4);
  GetDataStruct()->WriteTo(stream);
  bool moved = FAutoIncrement->CurValue() != FAutoIncrement->InitValue();
  MTStream::WriteInteger(stream, moved ? 1 : 0);
  if (moved)
    MTStream::WriteInteger(stream, FAutoIncrement->CurValue());
  GetRecordsList()->WriteData(stream);
}

void TMemTableDataXo::LoadFromStream(TStream* stream) {
  char signature[4] = {};
  stream->ReadBuffer(signature, 4);
  if (std::string(signature, 4) != kTableSignature)
    throw EReadError("Invalid stream format");
  // Everything is read aside first, so that a damaged stream changes nothing.
  TMTDataStructXo structure(nullptr, nullptr);
  structure.ReadFrom(stream);
  Integer hasCurValue = MTStream::ReadInteger(stream);
  // When no value was stored, the generator starts from the initial value set in this table, not
  // from that of the table that was saved.
  Integer curValue = hasCurValue ? MTStream::ReadInteger(stream) : FAutoIncrement->InitValue();
  std::vector<TRecDataValues> rows = TRecordsListXo::ParseData(stream, &structure);
  // The old records go before the structure is replaced, so Assign finds nothing to convert. The
  // rows come last, as they were parsed against the new fields. The generator is set after Clear,
  // which resets it.
  Clear();
  FDataStruct->Assign(&structure);
  FAutoIncrement->SetCurValue(curValue);
  FRecordsList->LoadRows(std::move(rows));
}

// --- Shadow -------------------------------------------------------------------------------------

TMemTableDataShadowXo::TMemTableDataShadowXo(TMemTableDataXo* master)
    : TMemTableDataXo(nullptr), FMaster(master) {}

// A shadow has its own list of records but answers with the fields of its master. Code that must
// work for both therefore asks GetDataStruct and does not use FDataStruct directly. The master is
// only referred to and must outlive the shadow's use of it.
TMTDataStructXo* TMemTableDataShadowXo::GetDataStruct() const {
  return FMaster->DataStruct();
}
