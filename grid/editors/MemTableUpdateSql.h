// Writing the in-memory table's changes back to an SQL server: the builder
// of the insert, update and delete statement for one changed record, and
// the resolver that decides who runs each step of writing it (a user
// event, server-specific operations, or the data driver itself).
#pragma once

#include <functional>
#include <memory>

#include "grid/editors/MemTableRecords.h"
#include "platform/runtime/Strings.h"

// What a data driver's command offers the builder: a preparing operation
// (called with True first), its SQL text, and its owner's update settings.
class TMTUpdateCommandXo : public TObject {
  RUNTIME_CLASS(TMTUpdateCommandXo, TObject)
 public:
  TMTUpdateCommandXo();
  ~TMTUpdateCommandXo() override;

  TStrings* SQL() const { return FSQL.get(); }
  std::function<void(bool)> OnPrepare;
  AnsiString TableName;
  // Comma texts of field names (the string lists' comma format).
  AnsiString UpdateFieldNames;
  AnsiString KeyFieldNames;
  bool ChangedFieldsOnly = false;

 private:
  std::unique_ptr<TStringList> FSQL;
};

class TServerSpecOperationsXo;

// The data driver whose updates the resolver dispatches.
class IMTDataDriverXo {
 public:
  virtual ~IMTDataDriverXo() = default;
  // The driver's own update routine.
  virtual void ExecuteUpdate(const Variant& a, const Variant& b) = 0;
  // Operations the driver holds for its record step; nullptr when none.
  virtual TServerSpecOperationsXo* HeldOperations() const = 0;
  // The driver's own server-specific operations; nullptr when none.
  virtual TServerSpecOperationsXo* ServerSpecOperations() const = 0;
};

class TServerSpecOperationsXo : public TObject {
  RUNTIME_CLASS(TServerSpecOperationsXo, TObject)
 public:
  TServerSpecOperationsXo() = default;

  bool Setting() const { return FSetting; }
  void SetSetting(bool value) { FSetting = value; }

  // "where" and one line per key field addressing the old values.
  virtual void AddWhereClause(TStrings* keyFieldNames, TStrings* sql);
  // The fields of fieldNames whose old and current values differ.
  virtual void GetChangedFields(const TMemoryRecordXo* record, TStrings* fieldNames,
                                TStrings* result);
  virtual void ExecuteUpdate(IMTDataDriverXo* driver, const Variant& a, const Variant& b);
  // The record step's hook; nothing here.
  virtual void ProcessRecordHook(const Variant&) {}
  // The statement for the record's update status (empty for an unchanged record).
  virtual void BuildUpdateCommand(const TMemoryRecordXo* record, TMTUpdateCommandXo* command);

 private:
  bool FSetting = false;
};

class TSQLDataDriverResolver : public TPersistent {
  RUNTIME_CLASS(TSQLDataDriverResolver, TPersistent)
 public:
  using TCommandEvent = std::function<Integer(const Variant& a, const Variant& b, bool& handled,
                                              const Variant& c, const Variant& d)>;
  using TRecordStepEvent = std::function<void(IMTDataDriverXo* driver, const Variant& value,
                                              bool& handled, const Variant& a, const Variant& b)>;
  using TOperationsEvent = std::function<TServerSpecOperationsXo*(bool& handled, Integer)>;
  using TRecordUpdateProc = void (*)(IMTDataDriverXo* driver, const Variant& a, const Variant& b,
                                     bool& handled);

  TServerSpecOperationsXo* Operations() const { return FOperations; }
  void SetOperations(TServerSpecOperationsXo* value) { FOperations = value; }
  TCommandEvent OnExecuteCommand;
  TRecordStepEvent OnProcessRecord;
  TOperationsEvent OnGetServerSpecOperations;
  TRecordUpdateProc RecordUpdateProc = nullptr;

  virtual Integer ExecuteCommand(const Variant& a, const Variant& b, bool& handled,
                                 const Variant& c, const Variant& d);
  virtual TServerSpecOperationsXo* GetServerSpecOperations(bool& handled);
  virtual void ApplyRecordUpdate(IMTDataDriverXo* driver, const Variant& a, const Variant& b,
                                 bool& handled);
  virtual void DefaultApplyRecordUpdate(IMTDataDriverXo* driver, const Variant& a, const Variant& b,
                                        bool& handled);
  virtual void ProcessRecord(IMTDataDriverXo* driver, const Variant& value, bool& handled,
                             const Variant& a, const Variant& b);
  virtual void DefaultProcessRecord(IMTDataDriverXo* driver, const Variant& value, bool& handled);

 private:
  TServerSpecOperationsXo* FOperations = nullptr;
};

// The process-wide resolver and operations made at start-up.
TSQLDataDriverResolver* DefaultResolver();
TServerSpecOperationsXo* DefaultServerSpecOperations();
// Replaces the default resolver; answers the previous one.
TSQLDataDriverResolver* SetDefaultResolver(TSQLDataDriverResolver* resolver);
