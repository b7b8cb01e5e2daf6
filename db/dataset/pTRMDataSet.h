// The extended buffered dataset that data modules use: generated modifying
// statements and update objects, generator keys and new-record defaults,
// field preparation from the table descriptions, dataset-container events,
// visible record numbers and record copying.
#pragma once

#include <memory>
#include <variant>
#include <vector>

#include "db/client/pTRMQuery.h"
#include "db/dataset/DataSetProps.h"
#include "db/dataset/DataSetsContainer.h"
#include "db/dataset/TRMDataSet.h"
#include "db/dataset/pTRMDataSetProvider.h"

class TpDataSetInfo;
class TpTRMFieldInfo;
class TpTRMTableInfo;

// One entry of a field list: a field index, a string list of names, a
// field, or a field name.
using TFieldListEntry = std::variant<Integer, TStrings*, TField*, AnsiString>;

// The outcome of locking the current record on the server.
enum class TLockStatus { lsSuccess, lsDeadLock, lsNotExist, lsMultiply, lsUnknownError };
using enum TLockStatus;
RUNTIME_ENUM_TYPE(TLockStatus, lsSuccess, lsDeadLock, lsNotExist, lsMultiply, lsUnknownError)

// A handler that may supply the text of a statement the dataset builds.
using TOnGetSQLTextProc = std::function<void(TDataSet* dataSet, AnsiString& sqlText)>;
using TLockErrorEvent = std::function<void(TDataSet* dataSet, TLockStatus lockError,
                                           AnsiString& errorMessage, TDataAction& action)>;
RUNTIME_METHOD_TYPE(TOnGetSQLTextProc)
RUNTIME_METHOD_TYPE(TLockErrorEvent)

class TpTRMDataSet : public TTRMDataSet, public IUpdateObjectHost, public TpTRMProviderSupport {
  RUNTIME_CLASS(TpTRMDataSet, TTRMDataSet)
 public:
  explicit TpTRMDataSet(TComponent* owner = nullptr);
  ~TpTRMDataSet() override;

  // --- Published properties of its own
  TFormatFields* DefaultFormats() const { return FDefaultFormats.get(); }
  Integer DataSet_ID() const { return FDataSetID; }
  void SetDataSet_ID(Integer value);
  AnsiString Description;
  TDataSetsContainer* Container() const { return FContainer; }
  void SetContainer(TDataSetsContainer* value);
  // Shadow the runtime's events, which the dataset routes to its own steps.
  TDataSetErrorEvent OnPostError, OnDeleteError;
  TOnApplyDefaultValue OnApplyDefaultValue;
  TOnApplyFieldRepository OnApplyFieldRepository;
  AnsiString About() const;
  void SetAbout(const AnsiString&) {}

  // --- Generated statements
  void GenerateUpdateSQL(const AnsiString& tableName, const AnsiString& keyFields, AnsiString& sql,
                         TSetReturningFields returning, TBlobColumns blobColumns, TModifyKind kind);
  void GenerateModifySQLs();
  void PrepareModifySQL(TDataSetState state);
  // The key fields of the table when KeyFields is blank: the primary key's
  // fields, else every non-blob field of the table.
  AnsiString DefaultKeyFields(const AnsiString& tableName);

  // --- Update objects
  void AddUpdateObject(TpTRMUpdateObject* updateObject) override;
  void RemoveUpdateObject(TpTRMUpdateObject* updateObject) override;
  TTRMDatabase* GetDatabase() const override { return Database(); }
  TTRMTransaction* GetTransaction() const override { return Transaction(); }
  // The object's position in its kind's list; -1 for nil.
  Integer InsertUpdateObject(TpTRMUpdateObject* updateObject);
  const std::vector<TpTRMUpdateObject*>& UpdateObjects(TUpdateKind kind) const;
  void ExecUpdateObjects(TUpdateKind kind, TRecordBuffer buffer, TTRMOrderExecUO order);

  // --- Writing records
  void InternalPostRecord(TTRMQuery* query, TRecordBuffer buffer) override;
  void InternalDeleteRecord(TTRMQuery* query, TRecordBuffer buffer) override;
  bool CanEdit() override;
  bool CanInsert() override;
  bool CanDelete() override;

  // --- Keys, defaults and field preparation
  virtual void GenerateKeyValue();
  void LoadDefaultValues();
  void DoApplyDefaultValue(TField* field, bool& applied);
  virtual void PrepareFields();
  static AnsiString FormatWithDecimals(const AnsiString& format, Integer decimals);
  // Whether the field's column is declared with the empty string as default.
  bool HasEmptyStringDefault(TField* field) const;

  // --- Records
  bool IsVisible(TRecordBuffer buffer) override;
  virtual void DoCustomFilter(TDataSet* dataSet, bool& accept);
  void SetRecNo(Integer value) override;
  bool IsSequenced() const override;
  void InitRecordCount() override;
  void CopyRecord(Integer recordNumber, const std::vector<TFieldListEntry>& exceptFields = {});
  void CopyCurrentRecord(const std::vector<TFieldListEntry>& exceptFields = {});
  bool FieldInList(TField* field, const std::vector<TFieldListEntry>& list) const;
  Integer ServerRecordCount() const { return FServerRecordCount; }

  // --- Record locking, the server record count and applying cached updates
  TOnGetSQLTextProc OnLockSQLText, OnAskRecordCount;
  TLockErrorEvent OnLockError;
  // Called when the protected edit's fresh read of the record (after the
  // lock) finds values other than those read before, once the dataset and
  // its controls show the fresh ones: a handler that raises refuses the
  // edit, so that nothing meant for the old values lands in the new ones.
  TDataSetNotifyEvent OnRecordChangedBeforeEdit;
  TLockStatus LockCurrentRecord(bool raiseErrors);
  virtual Integer GetServerRecordCount();
  void ApplyCachedUpdates(bool keepStatuses);
  void MarkUpdatesApplied();
  void ClearProtectedEditMarks();
  // The statement of kind for the current record with its values written
  // as literals.
  void GenerateSQLFromFields(const AnsiString& tableName, const AnsiString& keyFields,
                             AnsiString& sql, TModifyKind kind);
  void FieldValueToSQL(TField* field, bool useOld, AnsiString& text);
  bool AddToExecuteBlock(TModifyKind kind);
  bool UpdatesPending() const { return FUpdatesPending; }

  // --- The dataset's row in TRM$DATASETS_INFO
  // Reads the row into info, or with nullptr writes the dataset's
  // statements into it (description kept when empty).
  bool ExchangeRepositoryInfo(TpDataSetInfo* info, const AnsiString& description);

  // Adds to links an entry "field=parameter" for each select parameter
  // compared with a column in the WHERE clauses (the column's field name
  // when the dataset has a field of that table and column).
  void FillParamsToFieldsLinks(TStrings* links);

  // --- Small operations
  TTRMXSQLVAR* FindParam(const AnsiString& name);
  TTRMXSQLVAR* ParamByName(const AnsiString& name);
  TField* FieldByFieldNo(Integer fieldNo) const { return FieldByNumber(fieldNo); }
  void Prepare() override;
  void SetPrepareOptions(TpPrepareOptions value) override;
  Integer CompareFieldValues(TField* field, const Variant& s1, const Variant& s2) override;
  void DoOnPostError(TDataSet* dataSet, EDatabaseError* e, TDataAction& action) override;
  void DoOnDeleteError(TDataSet* dataSet, EDatabaseError* e, TDataAction& action);
  void DoAfterEndUpdateTransaction(TTRMTransaction* endingTR, TTransactionAction action,
                                   bool force) override;

  // Identifier formatting of generated texts (the connection's dialect).
  AnsiString FormatTableName(const AnsiString& name) const;
  AnsiString FormatColumnName(const AnsiString& name) const;
  // Target table and alias of a generated statement: the auto-update
  // options' target for the update table, else the name split at its alias.
  void StatementTarget(const AnsiString& tableName, AnsiString& table, AnsiString& alias) const;

 protected:
  Integer GetRecNo() const override;
  Integer GetRecordCount() const override;
  void InternalOpen() override;
  void InternalPost() override;
  void FilterChanged() override;
  bool ColumnMayBeBoolean(TTRMXSQLVAR* column) override;
  bool ColumnMayBeGuid(TTRMXSQLVAR* column) override;
  void Notification(TComponent* component, TOperation operation) override;

  void DoBeforeOpen() override;
  void DoAfterOpen() override;
  void DoBeforeClose() override;
  void DoAfterClose() override;
  void DoBeforeInsert() override;
  void DoAfterInsert() override;
  void DoBeforeEdit() override;
  void DoAfterEdit() override;
  void DoBeforePost() override;
  void DoAfterPost() override;
  void DoBeforeCancel() override;
  void DoAfterCancel() override;
  void DoBeforeDelete() override;
  void DoAfterDelete() override;
  void DoBeforeScroll() override;
  void DoAfterScroll() override;
  void DoOnNewRecord() override;
  void DoOnCalcFields() override;
  void DoBeforeRefresh() override;
  void DoAfterRefresh() override;

 private:
  // The containers that hear this dataset: the thread's global container
  // (when it is not Container), then Container.
  std::vector<TDataSetsContainer*> Containers() const;
  void Broadcast(TKindDataSetEvent event);
  TpTRMTableInfo* TableInfo(const AnsiString& tableName) const;
  AnsiString FormatIdentifier(const AnsiString& name, bool tableName) const;
  bool UpperCaseNames() const;
  std::vector<TpTRMUpdateObject*>& ListOf(TUpdateKind kind);
  bool CanGenerate() const;
  void PrepareBlobUpdateObject();
  // Refuses a post or a delete that would write nothing: no statement (the
  // update table or its key is not known), or a generated "No Action"
  // although the record had something to write. The record stays as the
  // user left it.
  void CheckSomethingToWrite(TTRMQuery* query, TUpdateKind kind);
  // The core's error for a change of that kind without its statement.
  [[noreturn]] void RaiseNoStatement(TUpdateKind kind) const;
  [[noreturn]] void RaiseNothingToWrite() const;
  // The re-read of a posted record; before the commit of a separate update
  // transaction it reads through that transaction.
  void RefreshAfterPost(TRecordBuffer buffer);
  void PrepareFieldDefault(TField* field, TpTRMFieldInfo* info);
  // The display settings of a field repository row: width, label, visibility
  // and the formats that the field's kind has.
  void ApplyRepositoryValues(TField* field, TpTRMFieldInfo* info);
  AnsiString GeneratorSQL() const;
  Integer VisibleRecordCount() const;
  // Steps of locking, counting and applying.
  AnsiString DeriveLockSQL();
  TLockStatus RunLockStatement(AnsiString& message);
  void FillLockParams();
  // The literal of the field's value in the present state.
  AnsiString FieldLiteral(TField* field);
  TTRMUpdateAction UpdateErrorAction(ETRMError& e, TUpdateKind kind);
  bool ApplyRecord(Integer index, TUpdateKind kind, bool keepStatuses);
  bool ApplyBuiltIn(Integer index, TUpdateKind kind, bool keepStatuses);
  bool RunExecuteBlock(TUpdateKind kind, bool keepStatuses);
  void ClearExecuteBlock();
  void ProtectRecordBeforeEdit();
  // With AutoCommit, a cached change is applied and committed at once.
  void ApplyAutoCommitted();
  // A record posted under poProtectedEdit stays marked (not locked again)
  // until the update transaction commits.
  void MarkProtectedEditPosted();
  // The status of the cached record at a 0-based index, read and written in
  // the cache itself.
  TCachedUpdateStatus CachedStatus(Integer index) const;
  void SetCachedStatus(Integer index, TCachedUpdateStatus status);
  void MarkApplied(Integer index);
  Integer PendingRecordCount() const;

  std::unique_ptr<TFormatFields> FDefaultFormats;
  Integer FDataSetID = 0;
  Integer FAppliedDataSetID = 0;
  TDataSetsContainer* FContainer = nullptr;
  std::vector<TpTRMUpdateObject*> FUpdateObjects[3];
  TpTRMUpdateObject* FBlobUpdateObject = nullptr;
  // Per modify and insert: the last text generated for the update table is
  // "No Action" although the record had something to write.
  bool FNothingToWrite[2] = {};
  bool FGeneratorUsed = false;
  Integer FServerRecordCount = 0;
  Integer FSelectParamCount = 0;
  // Select parameters linked to fields (ParamsToFieldsLinks), per field.
  std::vector<TTRMXSQLVAR*> FParamOfField;
  bool FParamsOfFieldsFilled = false;
  std::vector<TField*> FEmptyStringDefaults;
  // The visible record count and the cache size and deleted records it was
  // counted for.
  mutable Integer FVisibleCount = -1;
  mutable Integer FVisibleCountCacheSize = -1;
  mutable Integer FVisibleCountDeleted = -1;
  TTRMQuery* FLockQuery = nullptr;
  TTRMQuery* FCountQuery = nullptr;
  // The EXECUTE BLOCK being built while cached updates are applied: its
  // lines, statement count, running length and the records it holds.
  std::unique_ptr<TStringList> FExecuteBlock;
  Integer FBlockStatementCount = 0;
  Integer FBlockContexts = 0;
  Integer FBlockLength = 0;
  std::vector<Integer> FBlockRecords;
};
