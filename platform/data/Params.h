// Parameters of statements and providers: TParam with its typed value and
// TParams, the collection of them.
#pragma once

#include <vector>

#include "platform/data/Fields.h"

enum class TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };
using enum TParamType;
RUNTIME_ENUM_TYPE(TParamType, ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult)

class TParams;

class TParam : public TCollectionItem {
  RUNTIME_CLASS(TParam, TCollectionItem)
 public:
  explicit TParam(TCollection* collection) : TCollectionItem(collection) {}

  const AnsiString& Name() const { return FName; }
  void SetName(const AnsiString& value) { FName = value; }
  TFieldType DataType() const { return FDataType; }
  void SetDataType(TFieldType value);
  TParamType ParamType() const { return FParamType; }
  void SetParamType(TParamType value) { FParamType = value; }
  Integer Size() const { return FSize; }
  void SetSize(Integer value) { FSize = value; }
  Integer Precision() const { return FPrecision; }
  void SetPrecision(Integer value) { FPrecision = value; }
  Integer NumericScale() const { return FNumericScale; }
  void SetNumericScale(Integer value) { FNumericScale = value; }
  // Whether a value was given (also Null).
  bool Bound() const { return FBound; }
  void SetBound(bool value) { FBound = value; }
  bool IsNull() const { return VarIsNull(FValue) || VarIsEmpty(FValue); }

  const Variant& Value() const { return FValue; }
  // Takes the value; an unknown DataType follows the value's type.
  void SetValue(const Variant& value);
  void Clear();

  AnsiString AsString() const { return IsNull() ? AnsiString() : VarToStr(FValue); }
  void SetAsString(const AnsiString& value) { SetTyped(ftString, value); }
  WideString AsWideString() const { return IsNull() ? WideString() : VarToWideStr(FValue); }
  void SetAsWideString(const WideString& value) { SetTyped(ftWideString, value); }
  Integer AsInteger() const { return IsNull() ? 0 : static_cast<Integer>(FValue); }
  void SetAsInteger(Integer value) { SetTyped(ftInteger, value); }
  void SetAsSmallInt(Integer value) { SetTyped(ftSmallint, static_cast<SmallInt>(value)); }
  Int64 AsLargeInt() const { return IsNull() ? 0 : static_cast<long>(FValue); }
  void SetAsLargeInt(Int64 value) { SetTyped(ftLargeint, static_cast<long long>(value)); }
  double AsFloat() const { return IsNull() ? 0 : static_cast<double>(FValue); }
  void SetAsFloat(double value) { SetTyped(ftFloat, value); }
  Currency AsCurrency() const { return IsNull() ? Currency() : static_cast<Currency>(FValue); }
  void SetAsCurrency(const Currency& value) { SetTyped(ftCurrency, value); }
  TBcd AsBCD() const { return IsNull() ? TBcd{} : VarToBcd(FValue); }
  void SetAsBCD(const TBcd& value) { SetTyped(ftBCD, VarFMTBcdCreate(value)); }
  void SetAsFMTBCD(const TBcd& value) { SetTyped(ftFMTBcd, VarFMTBcdCreate(value)); }
  bool AsBoolean() const { return !IsNull() && static_cast<bool>(FValue); }
  void SetAsBoolean(bool value) { SetTyped(ftBoolean, value); }
  TDateTime AsDateTime() const { return IsNull() ? 0 : VarToDateTime(FValue); }
  void SetAsDateTime(TDateTime value) { SetTyped(ftDateTime, VarFromDateTime(value)); }
  void SetAsDate(TDateTime value) { SetTyped(ftDate, VarFromDateTime(value)); }
  void SetAsTime(TDateTime value) { SetTyped(ftTime, VarFromDateTime(value)); }
  TSQLTimeStamp AsSQLTimeStamp() const {
    return IsNull() ? TSQLTimeStamp{} : VarToSQLTimeStamp(FValue);
  }
  void SetAsSQLTimeStamp(const TSQLTimeStamp& value) {
    SetTyped(ftTimeStamp, VarSQLTimeStampCreate(value));
  }
  void SetAsMemo(const AnsiString& value) { SetTyped(ftMemo, value); }
  void SetAsBlob(const AnsiString& value) { SetTyped(ftBlob, value); }

  // Takes the field's name, type, size and value.
  void AssignField(TField* field);
  // Takes the field's type and the given value.
  void AssignFieldValue(TField* field, const Variant& value);
  void Assign(TPersistent* source) override;

 protected:
  AnsiString GetDisplayName() const override { return FName.empty() ? ClassName() : FName; }

 private:
  void SetTyped(TFieldType type, const Variant& value);

  AnsiString FName;
  TFieldType FDataType = ftUnknown;
  TParamType FParamType = ptUnknown;
  Integer FSize = 0;
  Integer FPrecision = 0;
  Integer FNumericScale = 0;
  bool FBound = false;
  Variant FValue;
};

class TParams : public TOwnedCollection {
  RUNTIME_CLASS(TParams, TOwnedCollection)
 public:
  explicit TParams(TPersistent* owner = nullptr);

  TParam* Items(Integer index) const { return static_cast<TParam*>(TCollection::Items(index)); }
  TParam* operator[](Integer index) const { return Items(index); }
  TParam* AddParameter() { return static_cast<TParam*>(TCollection::Add()); }
  TParam* CreateParam(TFieldType dataType, const AnsiString& name, TParamType paramType);
  // ASCII case ignored; nullptr when absent.
  TParam* FindParam(const AnsiString& name) const;
  // Like FindParam, but a missing name raises "Parameter '<name>' not found".
  TParam* ParamByName(const AnsiString& name) const;
  // The named parameters (";"-separated), each of which must exist.
  std::vector<TParam*> GetParamList(const AnsiString& names) const;
  // One name: its value; several: an array of values.
  Variant ParamValues(const AnsiString& names) const;
  void SetParamValues(const AnsiString& names, const Variant& value);
  // Copies the values of the parameters of the same name.
  void AssignValues(TParams* source);
  bool IsEqual(TParams* other) const;
  // Replaces each ":name" of sql (outside quotes; "::" is a colon) with "?"
  // and, with doCreate, makes the list the parameters in order of appearance.
  AnsiString ParseSQL(const AnsiString& sql, bool doCreate);
};
