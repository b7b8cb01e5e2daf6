// The in-memory table's container: a table structure of typed field
// definitions, the records list (MemTableRecords.h) with its indexes
// (MemTableIndexes.h), an auto-increment generator, and the data owners
// (datasets) that show the records and hear of every change.
#pragma once

#include <memory>
#include <vector>

#include "platform/data/DB.h"
#include "platform/data/Fields.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/Variants.h"

class TMemTableDataXo;
class TMTDataStructXo;
class TReader;
class TWriter;
class TRecordsListXo;
class TMemoryRecordXo;

// What a records list announces (to its indexes and the data owners).
enum class TRecordsListNotifyXo {
  rlnBeforeInsert = 0,
  rlnInserted = 1,
  rlnBeforePost = 2,
  rlnPosted = 3,
  rlnBeforeRemove = 4,
  rlnRemoved = 5,
  rlnContainerChanging = 6,
  rlnListChanged = 7,
  rlnMarkedDeleted = 9,
};
using enum TRecordsListNotifyXo;

// A dataset that shows a container's records.
class IMemTableDataOwnerXo {
 public:
  virtual ~IMemTableDataOwnerXo() = default;
  // Writes the one-record change held by delta (or lets it through);
  // values it changes in delta's record go back into the table.
  virtual void ApplyDelta(TMemTableDataXo* delta) = 0;
  virtual void RecordsListChanged(TMemoryRecordXo* record, Integer index,
                                  TRecordsListNotifyXo kind) = 0;
  virtual void RecordMoved(Integer value, Integer from, Integer to) = 0;
  virtual void DataStructChanged() = 0;
  virtual Integer QueryOwner(Integer value) = 0;
  // The container goes away: the owner forgets it.
  virtual void DetachMemTableData() = 0;
};

// Keys made by the generator: InitValue, then each time Step further.
class TAutoIncrementXo : public TPersistent {
  RUNTIME_CLASS(TAutoIncrementXo, TPersistent)
 public:
  Integer Step() const { return FStep; }
  void SetStep(Integer value) { FStep = value; }
  Integer InitValue() const { return FInitValue; }
  void SetInitValue(Integer value);
  Integer CurValue() const { return FCurValue; }
  void SetCurValue(Integer value) { FCurValue = value; }
  // The current value; the generator moves on by Step.
  Integer NextValue();
  void Reset() { FCurValue = FInitValue; }
  void Assign(TPersistent* source) override;

 private:
  Integer FStep = -1;
  Integer FInitValue = -1;
  Integer FCurValue = -1;
};

// One field definition of a structure. Values of the field are Variants of
// VarType().
class TMTDataFieldXo : public TComponent {
  RUNTIME_CLASS(TMTDataFieldXo, TComponent)
 public:
  explicit TMTDataFieldXo(TComponent* owner = nullptr);

  TMTDataStructXo* DataStruct() const { return FDataStruct; }
  Int64 ID() const { return FID; }
  // Made fresh for every field object; restructuring matches fields by it.
  const AnsiString& Identity() const { return FIdentity; }
  TVarType VarType() const { return FVarType; }

  virtual TFieldType GetDataType() const { return ftUnknown; }
  virtual Integer GetDefaultDisplayWidth() const { return 10; }
  virtual bool HasSize() const { return false; }
  // Sets the type property from a runtime field type; a type the class
  // does not hold raises.
  virtual void AssignDataType(TFieldType value);

  const AnsiString& FieldName() const { return FFieldName; }
  void SetFieldName(const AnsiString& value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment value);
  bool AutoIncrement() const { return FAutoIncrement; }
  void SetAutoIncrement(bool value);
  const AnsiString& DefaultExpression() const { return FDefaultExpression; }
  void SetDefaultExpression(const AnsiString& value);
  const AnsiString& DisplayLabel() const { return FDisplayLabel; }
  void SetDisplayLabel(const AnsiString& value);
  // The class default while the stored value is below 1.
  Integer DisplayWidth() const;
  void SetDisplayWidth(Integer value);
  // The width as set (0: the class default), which is what is stored.
  Integer StoredDisplayWidth() const { return FDisplayWidth; }
  const AnsiString& EditMask() const { return FEditMask; }
  void SetEditMask(const AnsiString& value);
  bool Required() const { return FRequired; }
  void SetRequired(bool value);
  Integer Size() const { return FSize; }
  // "Invalid field size" for a field without a size.
  void SetSize(Integer value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool value);

  // Copies the definition of another field (not its identity).
  void Assign(TPersistent* source) override;
  void AssignPropsFromField(TField* field);
  void AssignPropsToField(TField* field) const;

  // One value in the stream format of the table ("Data").
  void WriteValue(const Variant& value, TStream* stream) const;
  Variant ReadValue(TStream* stream) const;
  // One value of the records list's "Data" in a component stream.
  void WriteValue(const Variant& value, TWriter* writer) const;
  Variant ReadValue(TReader* reader) const;

 protected:
  // Sets the data type and the cached Variant type; reports a change.
  void SetDataTypeValue(TFieldType value);
  virtual void AssignOwnProps(const TMTDataFieldXo*) {}
  virtual void OwnPropsFromField(TField*) {}
  virtual void OwnPropsToField(TField*) const {}
  void Changed();

 private:
  friend class TMTDataStructXo;
  void SetComponentNameFrom(const AnsiString& fieldName);

  TMTDataStructXo* FDataStruct = nullptr;
  Int64 FID = 0;
  AnsiString FIdentity;
  TVarType FVarType = varError;
  AnsiString FFieldName;
  TAlignment FAlignment = taLeftJustify;
  bool FAutoIncrement = false;
  AnsiString FDefaultExpression;
  AnsiString FDisplayLabel;
  Integer FDisplayWidth = 0;
  AnsiString FEditMask;
  bool FRequired = false;
  Integer FSize = 0;
  bool FVisible = true;
};

using TMTDataFieldClassXo = TMTDataFieldXo* (*)(TComponent* owner);

template <typename TField_>
TMTDataFieldClassXo MTDataFieldClassXo() {
  return [](TComponent* owner) -> TMTDataFieldXo* { return new TField_(owner); };
}

// The field class of that class name; EReadError for any other name.
TMTDataFieldClassXo MTDataFieldClassByName(const AnsiString& name);

// The Variant type in which values of a field type are kept.
TVarType MTFieldVarType(TFieldType type);
// Value in the form a field of varType keeps it: Null stays Null, and
// Variant-typed and reference fields keep the value as it is.
Variant MTCastValue(const Variant& value, TVarType varType);

// The ordered field list of a table.
class TMTDataStructXo : public TComponent {
  RUNTIME_CLASS(TMTDataStructXo, TComponent)
 public:
  explicit TMTDataStructXo(TComponent* owner = nullptr, TMemTableDataXo* container = nullptr);
  ~TMTDataStructXo() override;

  TMemTableDataXo* Container() const { return FContainer; }
  Integer Count() const { return static_cast<Integer>(FFields.size()); }
  TMTDataFieldXo* Fields(Integer index) const;

  TMTDataFieldXo* CreateField(TMTDataFieldClassXo fieldClass);
  template <typename TField_>
  TField_* CreateField() {
    return static_cast<TField_*>(CreateField(MTDataFieldClassXo<TField_>()));
  }
  void AddField(TMTDataFieldXo* field);
  void RemoveField(TMTDataFieldXo* field);
  Integer FieldIndex(const AnsiString& name) const;
  TMTDataFieldXo* FindField(const AnsiString& name) const;
  TMTDataFieldXo* FieldByName(const AnsiString& name) const;
  // The fields of a ";"-separated list of names, each through FieldByName.
  void GetFieldList(std::vector<TMTDataFieldXo*>& list, const AnsiString& names) const;
  TMTDataFieldXo* FindFieldByIdentity(const AnsiString& identity) const;
  // A component name for a field that no other field of the structure has.
  AnsiString UniqueFieldComponentName(const TMTDataFieldXo* field,
                                      const AnsiString& fieldName) const;

  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate(bool notify = true);
  // Frees every field.
  void Clear();
  // Makes this structure a copy of another one; applied to a container's
  // structure, the records are converted to the new fields first.
  void Assign(TPersistent* source) override;
  bool ChangedWithoutContainer() const { return FChanged; }
  // The field definitions in the table's stream format; ReadFrom adds the
  // fields it reads (keeping their identities).
  void WriteTo(TStream* stream) const;
  void ReadFrom(TStream* stream);
  // The fields as the structure's children in a component stream: each
  // its class name, component name and published values; ReadFields adds
  // the fields it reads.
  void WriteFields(TWriter* writer) const;
  void ReadFields(TReader* reader);
  TNotifyEvent OnChanged;

  void Changed();

 private:
  void ConvertRecords(const TMTDataStructXo* source);

  TMemTableDataXo* FContainer;
  std::vector<TMTDataFieldXo*> FFields;
  Int64 FNextID = 1;
  bool FChanged = false;
  Integer FUpdateCount = 0;
};

// --- The typed fields ----------------------------------------------------------------------------

enum class TMTStringDataTypeXo {
  fdtStringXo,
  fdtFixedCharXo,
  fdtWideStringXo,
  fdtGuidXo,
  fdtFixedWideCharXo,
  fdtOraIntervalXo
};
enum class TMTNumericDataTypeXo {
  fdtSmallintXo,
  fdtIntegerXo,
  fdtWordXo,
  fdtFloatXo,
  fdtCurrencyXo,
  fdtBCDXo,
  fdtAutoIncXo,
  fdtLargeintXo,
  fdtFMTBcdXo
};
enum class TMTDateTimeDataTypeXo { fdtDateXo, fdtTimeXo, fdtDateTimeXo };
enum class TMTInterfaceDataTypeXo { fdtInterfaceXo, fdtIDispatchXo };
enum class TMTVariantDataTypeXo { fdtVariant, fdtBytes, fdtVarBytes };
enum class TMTSQLTimeStampDataTypeXo { fdtTimeStampXo, fdtOraTimeStampXo };
RUNTIME_ENUM_TYPE(TMTStringDataTypeXo, fdtStringXo, fdtFixedCharXo, fdtWideStringXo, fdtGuidXo,
                  fdtFixedWideCharXo, fdtOraIntervalXo)
RUNTIME_ENUM_TYPE(TMTNumericDataTypeXo, fdtSmallintXo, fdtIntegerXo, fdtWordXo, fdtFloatXo,
                  fdtCurrencyXo, fdtBCDXo, fdtAutoIncXo, fdtLargeintXo, fdtFMTBcdXo)
RUNTIME_ENUM_TYPE(TMTDateTimeDataTypeXo, fdtDateXo, fdtTimeXo, fdtDateTimeXo)
RUNTIME_ENUM_TYPE(TMTInterfaceDataTypeXo, fdtInterfaceXo, fdtIDispatchXo)
RUNTIME_ENUM_TYPE(TMTVariantDataTypeXo, fdtVariant, fdtBytes, fdtVarBytes)
RUNTIME_ENUM_TYPE(TMTSQLTimeStampDataTypeXo, fdtTimeStampXo, fdtOraTimeStampXo)

// A field class whose type property chooses among a fixed list of runtime
// field types.
template <typename TKind>
class TMTTypedDataFieldXo : public TMTDataFieldXo {
 public:
  using TMTDataFieldXo::TMTDataFieldXo;
  TFieldType GetDataType() const override { return Types()[static_cast<std::size_t>(FKind)]; }
  TKind Kind() const { return FKind; }
  void SetKind(TKind value) {
    FKind = value;
    SetDataTypeValue(GetDataType());
  }
  void AssignDataType(TFieldType value) override {
    const std::vector<TFieldType>& types = Types();
    for (std::size_t i = 0; i < types.size(); ++i)
      if (types[i] == value) {
        SetKind(static_cast<TKind>(i));
        return;
      }
    throw Exception("Can not assign DataType from Field");
  }

 protected:
  virtual const std::vector<TFieldType>& Types() const = 0;
  void AssignOwnProps(const TMTDataFieldXo* source) override {
    if (auto* typed = dynamic_cast<const TMTTypedDataFieldXo*>(source))
      SetKind(typed->FKind);
  }

 private:
  TKind FKind{};
};

class TMTStringDataFieldXo : public TMTTypedDataFieldXo<TMTStringDataTypeXo> {
  RUNTIME_CLASS(TMTStringDataFieldXo, TMTDataFieldXo)
 public:
  explicit TMTStringDataFieldXo(TComponent* owner = nullptr);
  TMTStringDataTypeXo StringDataType() const { return Kind(); }
  void SetStringDataType(TMTStringDataTypeXo value) { SetKind(value); }
  bool FixedChar() const { return FFixedChar; }
  void SetFixedChar(bool value);
  bool Transliterate() const { return FTransliterate; }
  void SetTransliterate(bool value);
  Integer GetDefaultDisplayWidth() const override;
  bool HasSize() const override { return true; }

 protected:
  const std::vector<TFieldType>& Types() const override;
  void AssignOwnProps(const TMTDataFieldXo* source) override;
  void OwnPropsFromField(TField* field) override;
  void OwnPropsToField(TField* field) const override;

 private:
  bool FFixedChar = false;
  bool FTransliterate = true;
};

class TMTNumericDataFieldXo : public TMTTypedDataFieldXo<TMTNumericDataTypeXo> {
  RUNTIME_CLASS(TMTNumericDataFieldXo, TMTDataFieldXo)
 public:
  explicit TMTNumericDataFieldXo(TComponent* owner = nullptr);
  TMTNumericDataTypeXo NumericDataType() const { return Kind(); }
  void SetNumericDataType(TMTNumericDataTypeXo value) { SetKind(value); }
  const AnsiString& DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(const AnsiString& value);
  const AnsiString& EditFormat() const { return FEditFormat; }
  void SetEditFormat(const AnsiString& value);
  bool currency() const { return FCurrency; }
  void SetCurrency(bool value);
  double MaxValue() const { return FMaxValue; }
  void SetMaxValue(double value);
  double MinValue() const { return FMinValue; }
  void SetMinValue(double value);
  Integer Precision() const { return FPrecision; }
  void SetPrecision(Integer value);
  // The size of BCD fields.
  Integer Scale() const { return Size(); }
  void SetScale(Integer value) { SetSize(value); }
  Integer GetDefaultDisplayWidth() const override;
  bool HasSize() const override;

 protected:
  const std::vector<TFieldType>& Types() const override;
  void AssignOwnProps(const TMTDataFieldXo* source) override;
  void OwnPropsFromField(TField* field) override;
  void OwnPropsToField(TField* field) const override;

 private:
  AnsiString FDisplayFormat;
  AnsiString FEditFormat;
  bool FCurrency = false;
  double FMaxValue = 0;
  double FMinValue = 0;
  Integer FPrecision = 15;
};

class TMTDateTimeDataFieldXo : public TMTTypedDataFieldXo<TMTDateTimeDataTypeXo> {
  RUNTIME_CLASS(TMTDateTimeDataFieldXo, TMTDataFieldXo)
 public:
  explicit TMTDateTimeDataFieldXo(TComponent* owner = nullptr);
  TMTDateTimeDataTypeXo DateTimeDataType() const { return Kind(); }
  void SetDateTimeDataType(TMTDateTimeDataTypeXo value) { SetKind(value); }
  const AnsiString& DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(const AnsiString& value);
  Integer GetDefaultDisplayWidth() const override { return 18; }

 protected:
  const std::vector<TFieldType>& Types() const override;
  void AssignOwnProps(const TMTDataFieldXo* source) override;
  void OwnPropsFromField(TField* field) override;
  void OwnPropsToField(TField* field) const override;

 private:
  AnsiString FDisplayFormat;
};

class TMTBlobDataFieldXo : public TMTDataFieldXo {
  RUNTIME_CLASS(TMTBlobDataFieldXo, TMTDataFieldXo)
 public:
  explicit TMTBlobDataFieldXo(TComponent* owner = nullptr);
  TFieldType GetDataType() const override { return FBlobType; }
  TFieldType BlobType() const { return FBlobType; }
  void SetBlobType(TFieldType value);
  bool GraphicHeader() const { return FGraphicHeader; }
  void SetGraphicHeader(bool value);
  bool Transliterate() const { return FTransliterate; }
  void SetTransliterate(bool value);
  // Types outside ftBlob..ftWideMemo are ignored.
  void AssignDataType(TFieldType value) override;

 protected:
  void AssignOwnProps(const TMTDataFieldXo* source) override;
  void OwnPropsFromField(TField* field) override;
  void OwnPropsToField(TField* field) const override;

 private:
  TFieldType FBlobType = ftBlob;
  bool FGraphicHeader = true;
  bool FTransliterate = true;
};

class TMTBooleanDataFieldXo : public TMTDataFieldXo {
  RUNTIME_CLASS(TMTBooleanDataFieldXo, TMTDataFieldXo)
 public:
  explicit TMTBooleanDataFieldXo(TComponent* owner = nullptr);
  TFieldType GetDataType() const override { return ftBoolean; }
  const AnsiString& DisplayValues() const { return FDisplayValues; }
  void SetDisplayValues(const AnsiString& value);
  Integer GetDefaultDisplayWidth() const override;
  void AssignDataType(TFieldType) override {}

 protected:
  void AssignOwnProps(const TMTDataFieldXo* source) override;
  void OwnPropsFromField(TField* field) override;
  void OwnPropsToField(TField* field) const override;

 private:
  AnsiString FDisplayValues;
};

class TMTInterfaceDataFieldXo : public TMTTypedDataFieldXo<TMTInterfaceDataTypeXo> {
  RUNTIME_CLASS(TMTInterfaceDataFieldXo, TMTDataFieldXo)
 public:
  explicit TMTInterfaceDataFieldXo(TComponent* owner = nullptr);
  TMTInterfaceDataTypeXo InterfaceDataType() const { return Kind(); }
  void SetInterfaceDataType(TMTInterfaceDataTypeXo value) { SetKind(value); }

 protected:
  const std::vector<TFieldType>& Types() const override;
};

class TMTVariantDataFieldXo : public TMTTypedDataFieldXo<TMTVariantDataTypeXo> {
  RUNTIME_CLASS(TMTVariantDataFieldXo, TMTDataFieldXo)
 public:
  explicit TMTVariantDataFieldXo(TComponent* owner = nullptr);
  TMTVariantDataTypeXo VariantDataType() const { return Kind(); }
  void SetVariantDataType(TMTVariantDataTypeXo value) { SetKind(value); }
  bool HasSize() const override;
  Integer GetDefaultDisplayWidth() const override { return 15; }

 protected:
  const std::vector<TFieldType>& Types() const override;
};

// Values are object references kept as 32-bit integers.
class TMTRefObjectFieldXo : public TMTDataFieldXo {
  RUNTIME_CLASS(TMTRefObjectFieldXo, TMTDataFieldXo)
 public:
  explicit TMTRefObjectFieldXo(TComponent* owner = nullptr);
  bool HasSize() const override { return true; }
  void AssignDataType(TFieldType value) override;
};

class TMTSQLTimeStampDataFieldXo : public TMTTypedDataFieldXo<TMTSQLTimeStampDataTypeXo> {
  RUNTIME_CLASS(TMTSQLTimeStampDataFieldXo, TMTDataFieldXo)
 public:
  explicit TMTSQLTimeStampDataFieldXo(TComponent* owner = nullptr);
  TMTSQLTimeStampDataTypeXo SQLTimeStampDataFieldType() const { return Kind(); }
  void SetSQLTimeStampDataFieldType(TMTSQLTimeStampDataTypeXo value) { SetKind(value); }
  const AnsiString& DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(const AnsiString& value);

 protected:
  const std::vector<TFieldType>& Types() const override;
  void AssignOwnProps(const TMTDataFieldXo* source) override;
  void OwnPropsFromField(TField* field) override;
  void OwnPropsToField(TField* field) const override;

 private:
  AnsiString FDisplayFormat;
};

// --- The container -------------------------------------------------------------------------------

class TMemTableDataXo : public TComponent {
  RUNTIME_CLASS(TMemTableDataXo, TComponent)
 public:
  explicit TMemTableDataXo(TComponent* owner = nullptr);
  ~TMemTableDataXo() override;

  virtual TAutoIncrementXo* GetAutoIncrement() const { return FAutoIncrement.get(); }
  virtual TMTDataStructXo* GetDataStruct() const { return FDataStruct; }
  virtual TRecordsListXo* GetRecordsList() const { return FRecordsList; }
  TMTDataStructXo* DataStruct() const { return GetDataStruct(); }
  TRecordsListXo* RecordsList() const { return GetRecordsList(); }
  TAutoIncrementXo* AutoIncrement() const { return GetAutoIncrement(); }

  virtual void AddDataOwner(IMemTableDataOwnerXo* owner);
  void RemoveDataOwner(IMemTableDataOwnerXo* owner);
  bool HasDataOwners() const { return !FDataOwners.empty(); }
  virtual void NotifyOwnersApply(TMemTableDataXo* delta);
  virtual void FieldNameChanging() {}
  virtual void RecordsListNotify(TMemoryRecordXo* record, Integer index, TRecordsListNotifyXo kind);
  virtual void RecordMovedNotify(Integer value, Integer from, Integer to);
  virtual void SetAutoIncrement(TAutoIncrementXo* source);
  // Fills the auto-increment fields of record's current image.
  virtual void SetAutoIncValues(TMemoryRecordXo* record);
  virtual void StructChanged();
  virtual TMTDataStructXo* BeginRestruct();
  virtual Integer QueryOwners(Integer value);
  virtual void CancelRestruct();
  virtual void EndRestruct();
  virtual void Clear();
  bool RestructMode() const { return FRestructMode; }

  // The whole table (structure, records, generator position) in a stream
  // of its own format. Reading is all or nothing: a stream that is cut
  // short or damaged raises and leaves the table as it was.
  void SaveToStream(TStream* stream) const;
  void LoadFromStream(TStream* stream);

 protected:
  // In component streams: the structure and the records list, as the
  // container's "DataStruct" and "RecordsList", and the generator's
  // position, "AutoIncCurValue", when it has moved from InitValue.
  void DefineProperties(TFiler* filer) override;

 private:
  void RebuildAutoIncFields();

  TMTDataStructXo* FDataStruct = nullptr;
  TMTDataStructXo* FRestructStruct = nullptr;
  TRecordsListXo* FRecordsList = nullptr;
  std::unique_ptr<TAutoIncrementXo> FAutoIncrement;
  std::vector<IMemTableDataOwnerXo*> FDataOwners;
  std::vector<Integer> FAutoIncFields;
  bool FRestructMode = false;
};

// Carries one record's change to the data owners; shares its master's
// structure and makes no auto-increment values.
class TMemTableDataShadowXo : public TMemTableDataXo {
  RUNTIME_CLASS(TMemTableDataShadowXo, TMemTableDataXo)
 public:
  explicit TMemTableDataShadowXo(TMemTableDataXo* master);
  TMTDataStructXo* GetDataStruct() const override;
  void SetAutoIncValues(TMemoryRecordXo*) override {}
  TMemTableDataXo* Master() const { return FMaster; }

 private:
  TMemTableDataXo* FMaster;
};
