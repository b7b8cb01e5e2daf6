// Fields of a dataset: the base class TField with its conversions, texts,
// validation and lookup support, the field definitions TFieldDef/TFieldDefs
// and the dataset's field list TFields. The typed descendants are in
// FieldTypes.h.
#pragma once

#include <bitset>
#include <memory>
#include <utility>
#include <vector>

#include "platform/data/DB.h"
#include "platform/runtime/Collections.h"
#include "platform/runtime/Currency.h"
#include "platform/runtime/FmtBcd.h"
#include "platform/runtime/Lists.h"
#include "platform/runtime/SqlTimSt.h"
#include "platform/runtime/Variants.h"

class TStream;

// How a field definition or a dataset creates a field of a class.
struct TFieldClass {
  TClass ClassType = nullptr;
  TField* (*Create)(TComponent* owner) = nullptr;

  explicit operator bool() const { return Create != nullptr; }
};

template <typename TFieldOfClass>
TFieldClass FieldClassOf() {
  return {TFieldOfClass::StaticClass(),
          [](TComponent* owner) -> TField* { return new TFieldOfClass(owner); }};
}

// The values of a lookup field's lookup dataset, by key, kept while the
// field's LookupCache is on.
class TLookupList : public TObject {
  RUNTIME_CLASS(TLookupList, TObject)
 public:
  void Add(const Variant& key, const Variant& value);
  void Clear() { FItems.clear(); }
  // The value of the first entry whose key equals key; Null when none.
  Variant ValueOfKey(const Variant& key) const;
  Integer Count() const { return static_cast<Integer>(FItems.size()); }

 private:
  std::vector<std::pair<Variant, Variant>> FItems;
};

using TFieldChars = std::bitset<256>;

class TField : public TComponent {
  RUNTIME_CLASS(TField, TComponent)
 public:
  explicit TField(TComponent* owner);
  ~TField() override;

  // --- Identity and layout ---
  TDataSet* DataSet() const { return FDataSet; }
  virtual void SetDataSet(TDataSet* value);
  const AnsiString& FieldName() const { return FFieldName; }
  void SetFieldName(const AnsiString& value);
  // The column number the dataset gave the field: 1.. for data fields, -1
  // for calculated and lookup fields, 0 while unbound.
  Integer FieldNo() const { return FFieldNo; }
  TFieldKind FieldKind() const { return FFieldKind; }
  void SetFieldKind(TFieldKind value);
  TFieldType DataType() const { return FDataType; }
  // Descendants that allow several types (strings, blobs) accept them here.
  virtual void SetFieldType(TFieldType) {}
  Integer Size() const { return FSize; }
  virtual void SetSize(Integer value);
  // Bytes of the native value in a record buffer.
  Integer DataSize() const { return GetDataSize(); }
  // Calculated and lookup fields: position of the flag byte in the
  // dataset's calculated area; blob fields: the number of the blob field.
  Integer Offset() const { return FOffset; }
  void SetOffset(Integer value) { FOffset = value; }
  void SetFieldNo(Integer value) { FFieldNo = value; }
  // Position in the dataset's field list.
  Integer Index() const;
  void SetIndex(Integer value);
  bool Calculated() const { return FFieldKind == fkCalculated; }
  bool Lookup() const { return FFieldKind == fkLookup; }
  bool IsBlob() const { return IsBlobType(FDataType); }
  bool IsIndexField() const { return FIsIndexField; }
  void SetIsIndexField(bool value) { FIsIndexField = value; }

  // --- Display ---
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment value);
  const AnsiString& DisplayLabel() const { return FDisplayLabel; }
  void SetDisplayLabel(const AnsiString& value);
  bool IsDisplayLabelStored() const { return !FDisplayLabel.empty(); }
  // DisplayLabel, or FieldName when there is none.
  AnsiString DisplayName() const { return FDisplayLabel.empty() ? FFieldName : FDisplayLabel; }
  Integer DisplayWidth() const { return FDisplayWidth > 0 ? FDisplayWidth : GetDefaultWidth(); }
  void SetDisplayWidth(Integer value);
  bool IsDisplayWidthStored() const { return FDisplayWidth > 0; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  const AnsiString& EditMask() const { return FEditMask; }
  void SetEditMask(const AnsiString& value);

  // --- Constraints ---
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value);
  bool Required() const { return FRequired; }
  void SetRequired(bool value) { FRequired = value; }
  bool CanModify() const { return GetCanModify(); }
  const AnsiString& DefaultExpression() const { return FDefaultExpression; }
  void SetDefaultExpression(const AnsiString& value) { FDefaultExpression = value; }
  const AnsiString& CustomConstraint() const { return FCustomConstraint; }
  void SetCustomConstraint(const AnsiString& value) { FCustomConstraint = value; }
  const AnsiString& ImportedConstraint() const { return FImportedConstraint; }
  void SetImportedConstraint(const AnsiString& value) { FImportedConstraint = value; }
  const AnsiString& ConstraintErrorMessage() const { return FConstraintErrorMessage; }
  void SetConstraintErrorMessage(const AnsiString& value) { FConstraintErrorMessage = value; }
  const AnsiString& Origin() const { return FOrigin; }
  void SetOrigin(const AnsiString& value) { FOrigin = value; }
  TProviderFlags ProviderFlags() const { return FProviderFlags; }
  void SetProviderFlags(TProviderFlags value) { FProviderFlags = value; }
  const TFieldChars& ValidChars() const { return FValidChars; }
  void SetValidChars(const TFieldChars& value) { FValidChars = value; }
  virtual bool IsValidChar(AnsiChar c) const;

  // --- Lookup ---
  const AnsiString& KeyFields() const { return FKeyFields; }
  void SetKeyFields(const AnsiString& value);
  TDataSet* LookupDataSet() const { return FLookupDataSet; }
  void SetLookupDataSet(TDataSet* value);
  const AnsiString& LookupKeyFields() const { return FLookupKeyFields; }
  void SetLookupKeyFields(const AnsiString& value);
  const AnsiString& LookupResultField() const { return FLookupResultField; }
  void SetLookupResultField(const AnsiString& value);
  bool LookupCache() const { return FLookupCache; }
  void SetLookupCache(bool value);
  TLookupList* LookupList();
  // Rebuilds the lookup cache from the lookup dataset.
  void RefreshLookupList();

  // --- Values ---
  // Native form (nativeFormat) or the field's own form (TDateTime for dates,
  // Currency for BCD, WideString for wide strings). GetData answers whether
  // the value is not null.
  bool GetData(void* buffer, bool nativeFormat = true) const;
  // True while OnValidate runs: GetData then gives the value being set.
  bool Validating() const { return FValidating; }
  void SetData(const void* buffer, bool nativeFormat = true);
  virtual void Clear();
  bool IsNull() const { return GetIsNull(); }

  AnsiString AsString() const { return GetAsString(); }
  virtual void SetAsString(const AnsiString& value);
  WideString AsWideString() const { return GetAsWideString(); }
  virtual void SetAsWideString(const WideString& value);
  Integer AsInteger() const { return GetAsInteger(); }
  virtual void SetAsInteger(Integer value);
  Int64 AsLargeInt() const { return GetAsLargeInt(); }
  virtual void SetAsLargeInt(Int64 value);
  double AsFloat() const { return GetAsFloat(); }
  virtual void SetAsFloat(double value);
  Currency AsCurrency() const { return GetAsCurrency(); }
  virtual void SetAsCurrency(const Currency& value);
  TBcd AsBCD() const { return GetAsBCD(); }
  virtual void SetAsBCD(const TBcd& value);
  bool AsBoolean() const { return GetAsBoolean(); }
  virtual void SetAsBoolean(bool value);
  TDateTime AsDateTime() const { return GetAsDateTime(); }
  virtual void SetAsDateTime(TDateTime value);
  TSQLTimeStamp AsSQLTimeStamp() const { return GetAsSQLTimeStamp(); }
  virtual void SetAsSQLTimeStamp(const TSQLTimeStamp& value);
  Variant AsVariant() const { return GetAsVariant(); }
  // Null and Empty clear the field; anything else goes to SetVarValue.
  virtual void SetAsVariant(const Variant& value);
  Variant Value() const { return GetAsVariant(); }
  void SetValue(const Variant& value) { SetAsVariant(value); }

  // The value as the dataset held it before the edit, the edited value, and
  // the value in the database.
  Variant OldValue() const;
  Variant NewValue() const;
  void SetNewValue(const Variant& value);
  Variant CurValue() const;

  // Text for editing (OnGetText with displayText false, or GetText) and the
  // reverse (OnSetText, or SetText).
  AnsiString Text() const;
  void SetText(const AnsiString& value);
  AnsiString DisplayText() const;

  // Runs OnValidate on a value about to be written (buffer, in native form);
  // inside the handler the field reads that value.
  void Validate(const void* buffer);
  // Fires OnChange.
  virtual void Change();
  // Asks the dataset's controls to focus the control of this field.
  void FocusControl();
  // Called by the dataset when its fields are bound (opening) and unbound.
  virtual void Bind(bool binding);

  void Assign(TPersistent* source) override;

  // --- Events ---
  TFieldNotifyEvent OnChange;
  TFieldNotifyEvent OnValidate;
  TFieldGetTextEvent OnGetText;
  TFieldSetTextEvent OnSetText;

 protected:
  // The dataset, or the runtime's "has no dataset" error.
  TDataSet* CheckedDataSet() const;
  virtual AnsiString GetAsString() const;
  virtual WideString GetAsWideString() const;
  virtual Integer GetAsInteger() const;
  virtual Int64 GetAsLargeInt() const;
  virtual double GetAsFloat() const;
  virtual Currency GetAsCurrency() const;
  virtual TBcd GetAsBCD() const;
  virtual bool GetAsBoolean() const;
  virtual TDateTime GetAsDateTime() const;
  virtual TSQLTimeStamp GetAsSQLTimeStamp() const;
  virtual Variant GetAsVariant() const;
  virtual void SetVarValue(const Variant& value);
  virtual bool GetIsNull() const;
  virtual Integer GetDataSize() const { return 0; }
  virtual Integer GetDefaultWidth() const { return 10; }
  virtual bool GetCanModify() const;
  // Raises "Invalid field size" for a size the class does not accept.
  virtual void CheckTypeSize(Integer value) const;
  // The text of the value: for display (displayText) or for editing.
  virtual void GetText(AnsiString& text, bool displayText) const;
  // Stores an edited text; SetText calls it unless OnSetText is assigned.
  virtual void DoSetText(const AnsiString& value) { SetAsString(value); }
  // "(MEMO)", "(blob)" ...: the class name without "T" and "Field",
  // upper-case with a value, lower-case when null.
  virtual AnsiString GetClassDesc() const;
  // Tells the dataset that a display property changed.
  void PropertyChanged(bool layoutAffected);
  [[noreturn]] void AccessError(const AnsiString& typeName) const;
  // Raises the range error for value outside min..max.
  [[noreturn]] void RangeError(Extended value, Extended min, Extended max) const;
  void CheckInactive() const;
  void SetDataType(TFieldType value) { FDataType = value; }
  void SetSizeValue(Integer value) { FSize = value; }
  void CalcLookupValue();
  void ValidateLookupInfo(bool all) const;
  void Notification(TComponent* component, TOperation operation) override;

  friend class TDataSet;
  friend class TFields;

 private:
  TDataSet* FDataSet = nullptr;
  AnsiString FFieldName;
  Integer FFieldNo = 0;
  TFieldKind FFieldKind = fkData;
  TFieldType FDataType = ftUnknown;
  Integer FSize = 0;
  Integer FOffset = 0;
  bool FIsIndexField = false;
  TAlignment FAlignment = taLeftJustify;
  AnsiString FDisplayLabel;
  Integer FDisplayWidth = 0;
  bool FVisible = true;
  AnsiString FEditMask;
  bool FReadOnly = false;
  bool FRequired = false;
  AnsiString FDefaultExpression;
  AnsiString FCustomConstraint;
  AnsiString FImportedConstraint;
  AnsiString FConstraintErrorMessage;
  AnsiString FOrigin;
  TProviderFlags FProviderFlags{pfInUpdate, pfInWhere};
  TFieldChars FValidChars;
  AnsiString FKeyFields;
  TDataSet* FLookupDataSet = nullptr;
  AnsiString FLookupKeyFields;
  AnsiString FLookupResultField;
  bool FLookupCache = false;
  std::unique_ptr<TLookupList> FLookupList;
  // The value being validated while OnValidate runs.
  const void* FValueBuffer = nullptr;
  bool FValidating = false;
};

// --- Field definitions -----------------------------------------------------------

enum class TFieldAttribute { faHiddenCol, faReadonly, faRequired, faLink, faUnNamed, faFixed };
using enum TFieldAttribute;
using TFieldAttributes = TSet<TFieldAttribute>;

class TFieldDefs;

class TFieldDef : public TCollectionItem {
  RUNTIME_CLASS(TFieldDef, TCollectionItem)
 public:
  explicit TFieldDef(TCollection* collection);

  const AnsiString& Name() const { return FName; }
  void SetName(const AnsiString& value);
  TFieldType DataType() const { return FDataType; }
  void SetDataType(TFieldType value);
  Integer Size() const { return FSize; }
  void SetSize(Integer value);
  Integer Precision() const { return FPrecision; }
  void SetPrecision(Integer value);
  // The column number; by default the position in the list plus one.
  Integer FieldNo() const { return FFieldNo > 0 ? FFieldNo : Index() + 1; }
  void SetFieldNo(Integer value) { FFieldNo = value; }
  TFieldAttributes Attributes() const { return FAttributes; }
  void SetAttributes(TFieldAttributes value);
  bool Required() const { return FAttributes.Contains(faRequired); }
  void SetRequired(bool value);
  bool InternalCalcField() const { return FInternalCalcField; }
  void SetInternalCalcField(bool value) { FInternalCalcField = value; }

  TFieldDefs* FieldDefs() const;
  TDataSet* DataSet() const;
  // The dataset's class for the data type.
  TFieldClass FieldClass() const;
  // A field of that class, named after the definition (or fieldName), with
  // the definition's size, precision and attributes, added to the dataset.
  TField* CreateField(TComponent* owner, const AnsiString& fieldName = AnsiString());

  void Assign(TPersistent* source) override;

 protected:
  AnsiString GetDisplayName() const override { return FName; }

 private:
  void Changed() { TCollectionItem::Changed(false); }

  AnsiString FName;
  TFieldType FDataType = ftUnknown;
  Integer FSize = 0;
  Integer FPrecision = 0;
  Integer FFieldNo = 0;
  TFieldAttributes FAttributes;
  bool FInternalCalcField = false;
};

class TFieldDefs : public TOwnedCollection {
  RUNTIME_CLASS(TFieldDefs, TOwnedCollection)
 public:
  explicit TFieldDefs(TDataSet* owner);

  TDataSet* DataSet() const { return FDataSet; }
  TFieldDef* Items(Integer index) const {
    return static_cast<TFieldDef*>(TCollection::Items(index));
  }
  TFieldDef* operator[](Integer index) const { return Items(index); }
  TFieldDef* AddFieldDef() { return static_cast<TFieldDef*>(TCollection::Add()); }
  void Add(const AnsiString& name, TFieldType dataType, Integer size = 0, bool required = false);
  // ASCII case ignored; -1 / nullptr when absent.
  Integer IndexOf(const AnsiString& name) const;
  TFieldDef* FindDef(const AnsiString& name) const;
  // Like FindDef, but a missing name raises "Field '<name>' not found".
  TFieldDef* Find(const AnsiString& name) const;
  // Reads the definitions from the dataset (InitFieldDefs) unless up to date.
  void Update();
  bool Updated() const { return FUpdated; }
  void SetUpdated(bool value) { FUpdated = value; }
  void GetItemNames(TStrings* list) const;

 protected:
  void Update(TCollectionItem* item) override;

 private:
  TDataSet* FDataSet;
  bool FUpdated = false;
};

// --- The dataset's list of fields ---------------------------------------------------

class TFields : public TObject {
  RUNTIME_CLASS(TFields, TObject)
 public:
  explicit TFields(TDataSet* dataSet) : FDataSet(dataSet) {}
  // Destroys the fields still in the list.
  ~TFields() override;

  TDataSet* DataSet() const { return FDataSet; }
  Integer Count() const { return static_cast<Integer>(FList.size()); }
  // A bad index raises EListError "List index out of bounds (<index>)".
  TField* Fields(Integer index) const;
  TField* operator[](Integer index) const { return Fields(index); }
  void Add(TField* field);
  void Remove(TField* field);
  // Destroys every field of the list.
  void Clear();
  Integer IndexOf(const TField* field) const;
  // ASCII case ignored.
  TField* FindField(const AnsiString& fieldName) const;
  // Like FindField, but a missing name raises the dataset's "Field '<name>'
  // not found".
  TField* FieldByName(const AnsiString& fieldName) const;
  TField* FieldByNumber(Integer fieldNo) const;
  // Raises for an empty name or one already in use.
  void CheckFieldName(const AnsiString& fieldName) const;
  void GetFieldNames(TStrings* list) const;
  void SetFieldIndex(TField* field, Integer value);

 private:
  void Changed();

  TDataSet* FDataSet;
  std::vector<TField*> FList;
};
