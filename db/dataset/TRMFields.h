// The field classes of the buffered dataset, one per field type, each
// derived from the runtime's field class of that type. They read and write
// their data only through the owning dataset's field-data operations; where
// a field needs its column's SQL type, scale or character set it looks up
// the select statement's result column of the same name.
#pragma once

#include <vector>

#include "platform/data/FieldTypes.h"
#include "platform/runtime/SysUtils.h"

class TTRMCustomDataSet;

// How a text field's value is read: NULL, in place in the record, or
// through the dataset's general read.
enum TTextValue : int { tvNull, tvInPlace, tvGeneral };

class TTRMXSQLVAR;
class TTRMDatabase;

// What the string fields know of their column's character set, resolved on
// first need and forgotten when the dataset closes.
struct TColumnCharset {
  bool Resolved = false;
  Integer Id = -1;
  Integer Collation = 0;
  AnsiString Name = "UNKNOWN";
};

class TTRMStringField : public TStringField {
  RUNTIME_CLASS(TTRMStringField, TStringField)
 public:
  explicit TTRMStringField(TComponent* owner);

  void SetDataSet(TDataSet* value) override;
  void SetSize(Integer value) override;
  void SetAsString(const AnsiString& value) override;
  void Clear() override { SetData(nullptr); }
  bool EmptyStrToNull = true;
  // The column's character set id; -1 for fields that are not data fields.
  Integer CharacterSetId();
  const TColumnCharset& ColumnCharset();
  void ForgetColumnCharset() {
    FCharset = TColumnCharset();
    FHoldsUtf8 = THoldsUtf8::Unknown;
  }
  // Whether the column's values are UTF-8 read as ANSI text; worked out
  // once per opening by `decide`, since every read of the value asks.
  template <class Decide>
  bool HoldsUtf8(Decide&& decide) {
    if (FHoldsUtf8 == THoldsUtf8::Unknown)
      FHoldsUtf8 = decide() ? THoldsUtf8::Yes : THoldsUtf8::No;
    return FHoldsUtf8 == THoldsUtf8::Yes;
  }
  // While a value is written: its exact length (the dataset uses it instead
  // of measuring up to a NUL).
  bool ValueBeingSet() const { return FSettingValue; }
  Integer ValueLength() const { return FValueLength; }

 protected:
  AnsiString GetAsString() const override;
  Variant GetAsVariant() const override;
  void CheckTypeSize(Integer) const override {}

 private:
  // The value where the record holds it, when it can be read so.
  TTextValue ReadInPlace(std::string_view& chars) const;
  // The value through the dataset's general read.
  bool ReadGeneral(AnsiString& value) const;

  // The dataset when it is a buffered one, kept at SetDataSet: every read
  // of the value needs it.
  TTRMCustomDataSet* FTRMDataSet = nullptr;

  enum class THoldsUtf8 : char { Unknown, No, Yes };

  mutable std::vector<char> FValueBuffer;
  TColumnCharset FCharset;
  THoldsUtf8 FHoldsUtf8 = THoldsUtf8::Unknown;
  bool FSettingValue = false;
  Integer FValueLength = 0;
};

class TTRMWideStringField : public TWideStringField {
  RUNTIME_CLASS(TTRMWideStringField, TWideStringField)
 public:
  explicit TTRMWideStringField(TComponent* owner);

  void SetAsString(const AnsiString& value) override;
  void Clear() override { SetData(nullptr); }
  Integer CharacterSetId();
  void ForgetColumnCharset() { FCharset = TColumnCharset(); }

 protected:
  Integer GetDataSize() const override;

 private:
  TColumnCharset FCharset;
};

class TTRMLargeIntField : public TLargeintField {
  RUNTIME_CLASS(TTRMLargeIntField, TLargeintField)
 public:
  using TLargeintField::TLargeintField;
  // The old value in the dataset's old-value state; 0 for fields that are
  // neither data nor internal-calculated fields.
  Int64 OldLargeValue() const;

 protected:
  void SetVarValue(const Variant& value) override;
};

class TTRMIntegerField : public TIntegerField {
  RUNTIME_CLASS(TTRMIntegerField, TIntegerField)
 public:
  using TIntegerField::TIntegerField;
  void SetAsBoolean(bool value) override { SetAsInteger(value ? 1 : 0); }
  void Clear() override { SetData(nullptr); }

 protected:
  bool GetAsBoolean() const override { return GetAsInteger() > 0; }
};

class TTRMSmallIntField : public TSmallintField {
  RUNTIME_CLASS(TTRMSmallIntField, TSmallintField)
 public:
  using TSmallintField::TSmallintField;
  void SetAsBoolean(bool value) override { SetAsInteger(value ? 1 : 0); }

 protected:
  bool GetAsBoolean() const override { return GetAsInteger() > 0; }
};

class TTRMDateField : public TDateField {
  RUNTIME_CLASS(TTRMDateField, TDateField)
 public:
  using TDateField::TDateField;
};

class TTRMTimeField : public TTimeField {
  RUNTIME_CLASS(TTRMTimeField, TTimeField)
 public:
  using TTimeField::TTimeField;
  bool ShowMsec = false;

 protected:
  void GetText(AnsiString& text, bool displayText) const override;
};

class TTRMDateTimeField : public TDateTimeField {
  RUNTIME_CLASS(TTRMDateTimeField, TDateTimeField)
 public:
  using TDateTimeField::TDateTimeField;
  bool ShowMsec = false;

 protected:
  void GetText(AnsiString& text, bool displayText) const override;
};

class TTRMBlobField : public TBlobField {
  RUNTIME_CLASS(TTRMBlobField, TBlobField)
 public:
  using TBlobField::TBlobField;
  // A blob that lives only on the client and is never read from the server.
  bool IsClientField = false;
  // The column's blob subtype, set by the dataset when it opens.
  SmallInt SubType = 0;

 protected:
  Variant GetAsVariant() const override;
  bool GetIsNull() const override;
};

class TTRMMemoField : public TMemoField {
  RUNTIME_CLASS(TTRMMemoField, TMemoField)
 public:
  using TMemoField::TMemoField;
  SmallInt SubType = 1;
  // Set from the field repository when Unicode text blobs are supported.
  Integer CharSetId = 0;
  void SetAsString(const AnsiString& value) override;
  void SetAsWideString(const WideString& value) override;
  void SetAsVariant(const Variant& value) override;
  // The stored bytes are UTF-8.
  bool StoresUtf8() const;

 protected:
  AnsiString GetAsString() const override;
  WideString GetAsWideString() const override;
  Variant GetAsVariant() const override;
};

class TTRMFloatField : public TFloatField {
  RUNTIME_CLASS(TTRMFloatField, TFloatField)
 public:
  using TFloatField::TFloatField;
  bool RoundByScale = true;
  void SetAsFloat(double value) override;

 protected:
  void GetText(AnsiString& text, bool displayText) const override;
};

// A scaled 64-bit integer behind a BCD field: the stored integer holds the
// value x 10^Size.
class TTRMBCDField : public TBCDField {
  RUNTIME_CLASS(TTRMBCDField, TBCDField)
 public:
  explicit TTRMBCDField(TComponent* owner);

  bool RoundByScale = true;
  // The dataset delivers the stored eight bytes while this is set.
  bool RawRead() const { return FRawRead; }

  Extended AsLargeValue() const;
  void SetAsLargeValue(Int64 value);
  bool ValueChanged() const;

  void Assign(TPersistent* source) override;
  void SetAsBCD(const TBcd& value) override;
  void SetAsCurrency(const ::Currency& value) override;
  void SetAsString(const AnsiString& value) override;
  void SetAsFloat(double value) override;
  void SetAsInteger(Integer value) override { SetAsLargeInt(value); }
  void SetAsLargeInt(Int64 value) override;

 protected:
  TBcd GetAsBCD() const override;
  ::Currency GetAsCurrency() const override;
  AnsiString GetAsString() const override;
  Variant GetAsVariant() const override;
  double GetAsFloat() const override;
  Integer GetDataSize() const override;
  void GetText(AnsiString& text, bool displayText) const override;
  void SetVarValue(const Variant& value) override;
  void CheckTypeSize(Integer) const override {}

 private:
  bool IsDataField() const { return FieldKind() == fkData || FieldKind() == fkInternalCalc; }
  // The stored integer; false when null.
  bool ReadRaw(Int64& value) const;
  void StoreRaw(Int64 value);
  [[noreturn]] void RaiseWrapped(const Exception& e) const;

  mutable bool FRawRead = false;
};

class TTRMGuidField : public TGuidField {
  RUNTIME_CLASS(TTRMGuidField, TGuidField)
 public:
  using TGuidField::TGuidField;
  void SetAsString(const AnsiString& value) override;
  void SetAsVariant(const Variant& value) override;
  TGUID GuidValue() const;
  void SetGuidValue(const TGUID& value);

 protected:
  Variant GetAsVariant() const override;
  void CheckTypeSize(Integer value) const override;

 private:
  // Writes the GUID's 16 bytes.
  void SetGuidBytes(const TGUID& value);
};

class TTRMBooleanField : public TBooleanField {
  RUNTIME_CLASS(TTRMBooleanField, TBooleanField)
 public:
  using TBooleanField::TBooleanField;
  AnsiString StringTrue = DBConsts::STextTrue;
  AnsiString StringFalse = DBConsts::STextFalse;
  bool IsStringTrueStored() const { return StringTrue != DBConsts::STextTrue; }
  bool IsStringFalseStored() const { return StringFalse != DBConsts::STextFalse; }
  void SetAsBoolean(bool value) override;
  void SetAsInteger(Integer value) override { SetAsBoolean(value != 0); }
  void SetAsString(const AnsiString& value) override;

 protected:
  bool GetAsBoolean() const override;
  Integer GetAsInteger() const override { return GetAsBoolean() ? 1 : 0; }
  AnsiString GetAsString() const override;
  Variant GetAsVariant() const override;
  Integer GetDataSize() const override;
  void SetVarValue(const Variant& value) override;

 private:
  bool ReadValue(bool& value) const;
};

class TTRMArrayField : public TBytesField {
  RUNTIME_CLASS(TTRMArrayField, TBytesField)
 public:
  using TBytesField::TBytesField;

 protected:
  void GetText(AnsiString& text, bool displayText) const override;
  // The elements as a variant array, read from and written to the server
  // through the dataset.
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& value) override;
};

// The object as a T when its class is T or derives from it, else nullptr.
// It reads the runtime's class information instead of walking the C++ type
// information: the field-reading path asks this on every value.
template <class T, class From>
T* RuntimeCast(From* object) {
  return object && object->InheritsFrom(T::StaticClass()) ? static_cast<T*>(object) : nullptr;
}

// A BCD of value's digits with `places` decimals.
TBcd ScaledInt64ToBcd(Int64 value, Integer places);
// The dataset of a field when it is a buffered dataset.
TTRMCustomDataSet* TRMDataSetOf(const TField* field);
// The select column behind a field (nullptr when there is none).
TTRMXSQLVAR* SelectColumnOfField(const TField* field);
