// The buffered dataset: a dataset of the runtime's dataset model whose rows
// come from a SELECT statement, are copied into a record cache as they are
// fetched, and are changed on the server through four further statements
// (insert, update, delete, refresh).
//
// Record buffer layout (shared with the record cache, the field classes and
// the local sort):
//   0  record index, 32-bit signed (0-based position in the cache order)
//   4  bookmark flag (TBookmarkFlag)
//   5  status: bits 0-2 the TCachedUpdateStatus, bit 7 calculated values cached
//   6  one null flag per result column (column n, 1-based, at 5 + n)
//   .. fixed values of the inline columns, at each description's offset
//   .. string area: per string-store column a 32-bit length and Size characters
//   .. blob area: one 32-bit blob-stream handle per blob field
//   .. calculated area (CalcFieldsSize)
// The cache stores everything from the status byte on, except the string
// area, whose characters it keeps in its string store.
#pragma once

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "db/client/ExpressionParser.h"
#include "db/client/TRMBase.h"
#include "db/client/TRMQuery.h"
#include "db/client/TRMTimer.h"
#include "db/client/TRMTransaction.h"
#include "db/dataset/DataSetProps.h"
#include "db/dataset/LocalSort.h"
#include "db/dataset/pTRMLists.h"
#include "platform/data/DataLinks.h"
#include "platform/data/DataSet.h"
#include "platform/data/FieldTypes.h"

class TTRMDatabase;
class TTRMBlobStream;
class TTRMCustomDataSet;

// Where a value of a cached record lies: Data is nullptr when the field has
// no value (NULL); a string-store column's characters are IsStringCell and
// Chars (Data points to them).
struct TCachedFieldValue {
  const void* Data = nullptr;
  bool IsStringCell = false;
  std::string_view Chars;
};

// A column of binary text (character set OCTETS) other than a row key: its
// values may hold zero bytes.
bool IsBinaryText(const TTRMFieldDescr& descr);
// The length of a text value held in a record rather than in the string
// store: it ends at its first zero byte, except that a fixed binary text
// (CHAR of OCTETS, padded with zero bytes) ends before its padding.
Integer InlineTextLength(const TTRMFieldDescr& descr, const char* chars);

class TTRMBlobField;
class TTRMMemoField;
class TTRMStringField;
// How a text field's value can be read (TRMFields.h).
enum TTextValue : int;
class TRecordsCache;
class TSQLs;
class TAutoUpdateOptions;
class TCacheModelOptions;
struct TLimitedCacheWindow;
class ETRMError;

// Record status, 3 bits in every record.
enum class TCachedUpdateStatus {
  cusUnmodified,
  cusModified,
  cusInserted,
  cusDeleted,
  cusUninserted,
  cusDeletedApplied
};
using enum TCachedUpdateStatus;
using TTRMUpdateRecordTypes = TSet<TCachedUpdateStatus>;
RUNTIME_ENUM_TYPE(TCachedUpdateStatus, cusUnmodified, cusModified, cusInserted, cusDeleted,
                  cusUninserted, cusDeletedApplied)
RUNTIME_SET_TYPE(TTRMUpdateRecordTypes, TCachedUpdateStatus)

enum class TpTRMDsOption {
  poTrimCharFields,
  poRefreshAfterPost,
  poRefreshDeletedRecord,
  poStartTransaction,
  poAutoFormatFields,
  poProtectedEdit,
  poUseSelectForLock,
  poKeepSorting,
  poPersistentSorting,
  poVisibleRecno,
  poNoForceIsNull,
  poFetchAll,
  poFreeHandlesAfterClose,
  poCacheCalcFields,
  poRefreshAfterDelete
};
using enum TpTRMDsOption;
using TpTRMDsOptions = TSet<TpTRMDsOption, 16>;
RUNTIME_ENUM_TYPE(TpTRMDsOption, poTrimCharFields, poRefreshAfterPost, poRefreshDeletedRecord,
                  poStartTransaction, poAutoFormatFields, poProtectedEdit, poUseSelectForLock,
                  poKeepSorting, poPersistentSorting, poVisibleRecno, poNoForceIsNull, poFetchAll,
                  poFreeHandlesAfterClose, poCacheCalcFields, poRefreshAfterDelete)
RUNTIME_SET_TYPE(TpTRMDsOptions, TpTRMDsOption)

enum class TpPrepareOption {
  pfSetRequiredFields,
  pfSetReadOnlyFields,
  pfImportDefaultValues,
  psUseBooleanField,
  psUseGuidField,
  psSQLINT64ToBCD,
  psApplyRepositary,
  psGetOrderInfo,
  psAskRecordCount,
  psCanEditComputedFields,
  psSetEmptyStrToNull,
  psSupportUnicodeBlobs,
  psUseLargeIntField
};
using enum TpPrepareOption;
using TpPrepareOptions = TSet<TpPrepareOption, 16>;
RUNTIME_ENUM_TYPE(TpPrepareOption, pfSetRequiredFields, pfSetReadOnlyFields, pfImportDefaultValues,
                  psUseBooleanField, psUseGuidField, psSQLINT64ToBCD, psApplyRepositary,
                  psGetOrderInfo, psAskRecordCount, psCanEditComputedFields, psSetEmptyStrToNull,
                  psSupportUnicodeBlobs, psUseLargeIntField)
RUNTIME_SET_TYPE(TpPrepareOptions, TpPrepareOption)

enum class TDetailCondition {
  dcForceOpen,
  dcIgnoreMasterClose,
  dcForceMasterRefresh,
  dcWaitEndMasterScroll
};
using enum TDetailCondition;
using TDetailConditions = TSet<TDetailCondition, 8>;
RUNTIME_ENUM_TYPE(TDetailCondition, dcForceOpen, dcIgnoreMasterClose, dcForceMasterRefresh,
                  dcWaitEndMasterScroll)
RUNTIME_SET_TYPE(TDetailConditions, TDetailCondition)

enum class TTransactionKind { tkReadTransaction, tkUpdateTransaction };
using enum TTransactionKind;

// The dataset's modifying statements, numbered as their tables have them
// (UpdateSQL, InsertSQL, DeleteSQL, RefreshSQL).
enum class TModifyKind { mkModify, mkInsert, mkDelete, mkRefresh };
using enum TModifyKind;

// The columns a generated modify or insert statement takes.
enum class TBlobColumns { bcAllColumns, bcNoBlobColumns, bcOnlyBlobColumns };
using enum TBlobColumns;
RUNTIME_ENUM_TYPE(TTransactionKind, tkReadTransaction, tkUpdateTransaction)

enum class TFieldOriginRule {
  forNoRule,
  forTableAndFieldName,
  forClientFieldName,
  forTableAliasAndFieldName
};
using enum TFieldOriginRule;
RUNTIME_ENUM_TYPE(TFieldOriginRule, forNoRule, forTableAndFieldName, forClientFieldName,
                  forTableAliasAndFieldName)

enum class TTRMUpdateAction { uaFail, uaAbort, uaSkip, uaRetry, uaApply, uaApplied };
using enum TTRMUpdateAction;

// A statement's parameters as the dataset fills them: its own parameter area,
// then the extra parameters the statement names.
std::vector<TTRMXSQLVAR*> QueryParamList(TTRMQuery* query);

// The defaults of a new dataset.
inline const TpTRMDsOptions DefaultDataSetOptions{poTrimCharFields, poRefreshAfterPost,
                                                  poStartTransaction, poAutoFormatFields};
inline const TpPrepareOptions DefaultPrepareOptions{pfImportDefaultValues, psUseBooleanField,
                                                    psGetOrderInfo, psSetEmptyStrToNull};
inline const TTRMUpdateRecordTypes DefaultUpdateRecordTypes{cusUnmodified, cusModified,
                                                            cusInserted};

// The screen cursor of the user interface, reached through hooks that the
// program installs: the database layer has no user interface of its own.
struct TScreenCursorHooks {
  std::function<SmallInt()> Get;
  std::function<void(SmallInt)> Set;
};
extern TScreenCursorHooks ScreenCursorHooks;

// Shows a cursor (when it is not 0 and differs from the screen's) for the
// guard's lifetime.
class TScreenCursorGuard {
 public:
  explicit TScreenCursorGuard(SmallInt cursor);
  ~TScreenCursorGuard();
  TScreenCursorGuard(const TScreenCursorGuard&) = delete;
  TScreenCursorGuard& operator=(const TScreenCursorGuard&) = delete;

 private:
  SmallInt FPrevious = 0;
  bool FRestore = false;
};

// Events.
using TTRMUpdateErrorEvent = std::function<void(TDataSet* dataSet, ETRMError* e,
                                                TUpdateKind updateKind, TTRMUpdateAction& action)>;
using TTRMUpdateRecordEvent =
    std::function<void(TDataSet* dataSet, TUpdateKind updateKind, TTRMUpdateAction& action)>;
using TTRMAfterUpdateRecordEvent =
    std::function<void(TDataSet* dataSet, TUpdateKind updateKind, bool& resume)>;
using TOnFillClientBlob =
    std::function<void(TTRMCustomDataSet* dataSet, TTRMBlobField* field, TTRMBlobStream* stream)>;
using TOnBlobFieldProcessing =
    std::function<void(TBlobField* field, Integer blobSize, Integer progress, bool& stop)>;
using TCompareFieldValues =
    std::function<Integer(TField* field, const Variant& s1, const Variant& s2)>;
RUNTIME_METHOD_TYPE(TTRMUpdateErrorEvent)
RUNTIME_METHOD_TYPE(TTRMUpdateRecordEvent)
RUNTIME_METHOD_TYPE(TTRMAfterUpdateRecordEvent)
RUNTIME_METHOD_TYPE(TOnFillClientBlob)
RUNTIME_METHOD_TYPE(TOnBlobFieldProcessing)
RUNTIME_METHOD_TYPE(TCompareFieldValues)

// Options of the dataset's own search over its cached records.
enum class TTRMLocateOption {
  locCaseInsensitive,
  locPartialKey,
  locWildcards,
  locSortedSearch,
  locNearest,
  locFetchedOnly
};
using enum TTRMLocateOption;
using TTRMLocateOptions = TSet<TTRMLocateOption, 8>;

// Key values as a list: the elements of a variant array, or the one value.
std::vector<Variant> KeyValueList(const Variant& keyValues);

// One entry of the order information: the field, its index among the
// dataset's fields, its 1-based position in the order, the direction and
// whether nulls come first.
struct TSortFieldInfo {
  AnsiString FieldName;
  Integer FieldIndex = -1;
  Integer Position = -1;
  bool Ascending = true;
  bool NullsFirst = false;
};

// The dataset's link to its master data source.
class TTRMDataLink : public TDetailDataLink {
  RUNTIME_CLASS(TTRMDataLink, TDetailDataLink)
 public:
  explicit TTRMDataLink(TTRMCustomDataSet* dataSet) : FDataSet(dataSet) {}
  TDataSet* GetDetailDataSet() const override;

 protected:
  void ActiveChanged() override;
  void RecordChanged(TField* field) override;
  // The master's browse check leaves the detail's edit alone.
  void CheckBrowseMode() override {}

 private:
  TTRMCustomDataSet* FDataSet;
};

class TTRMCustomDataSet : public TDataSet {
  RUNTIME_CLASS(TTRMCustomDataSet, TDataSet)
 public:
  explicit TTRMCustomDataSet(TComponent* owner = nullptr);
  ~TTRMCustomDataSet() override;

  // --- Connection and transactions
  TTRMDatabase* Database() const;
  void SetDatabase(TTRMDatabase* value);
  TTRMTransaction* Transaction() const;
  void SetTransaction(TTRMTransaction* value);
  TTRMTransaction* UpdateTransaction() const;
  virtual void SetUpdateTransaction(TTRMTransaction* value);
  // Stored when it differs from Transaction or the dataset comes from an
  // ancestor form.
  bool IsUpdateTransactionStored() const;
  // Active is stored while open, in the designer only when the database's
  // open state is stored too.
  bool IsActiveStored() const;
  TTransactionKind RefreshTransactionKind() const { return FRefreshTransactionKind; }
  void SetRefreshTransactionKind(TTransactionKind value);
  bool AutoCommit = false;
  TTRMBase* Link() const { return FBase.get(); }

  // --- The five statements and their texts
  TTRMQuery* SelectQuery() const { return FSelectQuery; }
  TTRMQuery* InsertQuery() const { return FInsertQuery; }
  TTRMQuery* UpdateQuery() const { return FUpdateQuery; }
  TTRMQuery* DeleteQuery() const { return FDeleteQuery; }
  TTRMQuery* RefreshQuery() const { return FRefreshQuery; }
  // The statement whose cursor is read.
  TTRMQuery* CurrentQuery() const { return FCurrentQuery; }
  // The page statements of the limited cache model (nullptr until it opens).
  TTRMQuery* SelectDescQuery() const { return FSelectDescQuery; }
  TTRMQuery* SelectPartQuery() const { return FSelectPartQuery; }
  TTRMQuery* SelectPartDescQuery() const { return FSelectPartDescQuery; }
  TTRMQuery* SelectLocate() const { return FSelectLocate; }
  TStrings* SelectSQL() const;
  void SetSelectSQL(TStrings* value);
  TStrings* InsertSQL() const;
  void SetInsertSQL(TStrings* value);
  TStrings* UpdateSQL() const;
  void SetUpdateSQL(TStrings* value);
  TStrings* DeleteSQL() const;
  void SetDeleteSQL(TStrings* value);
  TStrings* RefreshSQL() const;
  void SetRefreshSQL(TStrings* value);
  TSQLs* SQLs() const { return FSQLs.get(); }
  TConditions* Conditions() const;

  // --- Options
  TpTRMDsOptions Options() const { return FOptions; }
  void SetOptions(TpTRMDsOptions value);
  TpPrepareOptions PrepareOptions() const { return FPrepareOptions; }
  virtual void SetPrepareOptions(TpPrepareOptions value);
  TDetailConditions DetailConditions() const { return FDetailConditions; }
  void SetDetailConditions(TDetailConditions value);
  TCacheModelOptions* CacheModelOptions() const { return FCacheModelOptions.get(); }
  void SetCacheModelOptions(TCacheModelOptions* value);
  TAutoUpdateOptions* AutoUpdateOptions() const { return FAutoUpdateOptions.get(); }
  bool CachedUpdates() const { return FCachedUpdates; }
  void SetCachedUpdates(bool value);
  TTRMUpdateRecordTypes UpdateRecordTypes() const { return FUpdateRecordTypes; }
  void SetUpdateRecordTypes(TTRMUpdateRecordTypes value);
  TUpdateKinds AllowedUpdateKinds{ukModify, ukInsert, ukDelete};
  bool UniDirectional() const { return FUniDirectional; }
  void SetUniDirectional(bool value);
  TDataSource* GetDataSource() const override;
  void SetDataSource(TDataSource* value);
  TFieldOriginRule FieldOriginRule = forTableAndFieldName;
  // The cursor shown while the server works; 0 leaves the cursor alone.
  SmallInt SQLScreenCursor = 0;
  Cardinal TimerInterval() const { return FTimerInterval; }

  // --- Filtering
  void SetFilterText(const AnsiString& value) override;
  void SetFilterOptions(TFilterOptions value) override;
  void SetFiltered(bool value) override;
  // The parser of the filter text; none while the text is blank or the
  // dataset is inactive.
  TExpressionParser* FilterParser() const { return FFilterParser.get(); }

  // --- Events
  TNotifyEvent DatabaseDisconnecting, DatabaseDisconnected, DatabaseFree;
  TNotifyEvent TransactionEnding, TransactionEnded, TransactionFree;
  TNotifyEvent BeforeStartTransaction, AfterStartTransaction;
  TEndTrEvent BeforeEndTransaction, AfterEndTransaction;
  TNotifyEvent BeforeStartUpdateTransaction, AfterStartUpdateTransaction;
  TEndTrEvent BeforeEndUpdateTransaction, AfterEndUpdateTransaction;
  TTRMUpdateErrorEvent OnUpdateError;
  TTRMUpdateRecordEvent OnUpdateRecord;
  TTRMAfterUpdateRecordEvent AfterUpdateRecord;
  TDataSetErrorEvent OnGetRecordError;
  TFieldNotifyEvent OnFieldChange;
  TDataSetNotifyEvent OnEnableControls, OnDisableControls;
  TOnFillClientBlob OnFillClientBlob;
  TOnBlobFieldProcessing OnReadBlobField, OnWriteBlobField;
  TOnFetchRecord AfterFetchRecord;
  TCompareFieldValues OnCompareFieldValues;
  const TDataSetNotifyEvent& OnEndScroll() const { return FOnEndScroll; }
  void SetOnEndScroll(TDataSetNotifyEvent value);
  const TOnFetchRecord& BeforeFetchRecord() const { return FBeforeFetchRecord; }
  void SetBeforeFetchRecord(TOnFetchRecord value);
  // Called with the dataset after BeforeClose.
  TNotifyEventList* BeforeCloseHandlers() const { return FBeforeCloseHandlers.get(); }

  // --- Checks shared by the other parts
  void CheckDataSetClosed(const AnsiString& operation) const;
  void CheckDataSetOpen(const AnsiString& operation) const;
  void CheckNotUniDirectional() const;
  void CheckUpdateTransaction() const;
  TField* CachedFindField(const AnsiString& name);
  TField* CachedFieldByName(const AnsiString& name);

  // --- Preparing
  virtual void Prepare();
  bool Prepared() const { return FPrepared; }
  // The select text changed since the dataset last finished opening.
  bool SelectTextChanged() const { return FSelectTextChanged; }
  void PrepareModifyQuery(TModifyKind kind);
  void FreeHandles();
  XSQLVAR GetColumnDescriptor(TField* field);
  Integer SQLScaleOfField(TField* field);
  AnsiString FieldRelationName(TField* field);
  AnsiString FieldRelationName(TFieldDef* fieldDef);
  AnsiString FieldSQLName(TField* field);
  AnsiString FieldSQLName(TFieldDef* fieldDef);
  bool IsDBKeyField(TField* field);
  bool IsDBKeyField(TFieldDef* fieldDef);
  TField* FindFieldBySQLName(const AnsiString& name);
  TField* FindFieldByOrigin(const AnsiString& text);
  TField* FindFieldByRelation(const AnsiString& table, const AnsiString& column);
  AnsiString TableAliasOfField(const AnsiString& fieldName);
  AnsiString GetReadySelectSQL();
  // The names of the fields that hold the primary key of table (of the
  // field definitions while the dataset has no fields), joined by ";";
  // empty when the table has no key or a key column has no field.
  AnsiString PrimaryKeyFieldsOf(const AnsiString& table);
  TFieldClass GetFieldClass(TFieldType fieldType) const override;
  void DataConvert(TField* field, const void* source, void* dest, bool toNative) const override;

  // The column descriptions and the layout of the open dataset.
  TTRMFieldDescrList* FieldDescriptions() const { return FFieldDescr.get(); }
  // The description of a data field's column; nullptr for other fields and
  // for columns beyond the described ones.
  TTRMFieldDescr* DescriptionOf(const TField* field) const;
  Integer DescribedColumnCount() const { return FDescribedColumnCount; }
  Integer StringColumnCount() const { return FStringColumnCount; }
  Integer RecordBufferSize() const { return FRecordBufferSize; }
  Integer CacheRecordSize() const { return FCacheRecordSize; }
  Integer BlobAreaPosition() const { return FBlobAreaPosition; }
  Integer CalcAreaPosition() const { return FCalcAreaPosition; }
  TRecordsCache* RecordsCache() const { return FRecordsCache.get(); }

  // --- Fetching and navigation
  Integer FetchedCount() const { return FFetchedCount; }
  Integer CurrentRecordIndex() const { return FCurrentRecord; }
  bool AllRowsFetched() const;
  void FetchAll();
  Integer FetchNextRecords(Integer count);
  void MoveToRecNo(Integer recNo, bool center);
  Integer SetActiveRecordIndex(Integer index);
  void RestorePosition(bool quiet);
  void DisableScrollEvents() { ++FScrollEventsDisabled; }
  void EnableScrollEvents();
  // Every read of a field value asks for the active buffer: kept inline.
  TRecordBuffer GetActiveBuf() const {
    if (State() == dsCalcFields)
      return CalcBuffer();
    if (!IsCursorOpen())
      return nullptr;
    if (IsEmpty() && State() != dsInsert)
      return nullptr;
    return ActiveBuffer();
  }
  Integer ActiveRecNo() const;
  TRecordBuffer CopyRecordBuffer(Integer recordIndex);
  void ReadRecordToBuffer(Integer recordIndex, TRecordBuffer buffer, bool oldImage);
  void WriteBufferToCache(Integer recordIndex, TRecordBuffer buffer);
  bool IsSequenced() const override;
  void SetRecNo(Integer value) override;
  void Resync(TResyncMode mode) override;
  Integer MoveBy(Integer distance) override;
  void Post() override;
  bool GetCurrentRecord(TRecordBuffer buffer) override;
  bool BookmarkValid(const TBookmark& bookmark) const override;
  Integer CompareBookmarks(const TBookmark& a, const TBookmark& b) const override;
  // The value of field in the record of a 1-based number, fetching up to it
  // when needed; an Exception "<dotted name>.Can't read record N" when the
  // record is not there (outside the window of the limited cache).
  Variant FieldValueOfRecord(TField* field, Integer recordNumber);
  // Where the value of field in the cached record of a 0-based index lies,
  // for comparing cached records without buffers (fetching up to it, with
  // the same exception as FieldValueOfRecord when it is not there). buffer
  // is the caller's room for a value that is computed: a calculated or
  // lookup field whose value is not cached (DataSize bytes), and a
  // calculated BCD field, whose value comes as the 64-bit integer of the
  // value times 10^Size.
  TCachedFieldValue CachedFieldValueAddress(TField* field, Integer recordIndex, void* buffer);
  Variant Lookup(const AnsiString& keyFields, const Variant& keyValues,
                 const AnsiString& resultFields) override;
  bool Locate(const AnsiString& keyFields, const Variant& keyValues,
              TLocateOptions options) override;

  // --- Opening, closing and reopening
  void SetActive(bool value) override;
  void CheckInactive() const override;
  void Reopen(bool fetchAll);
  void Reload() { InternalReload(true, true); }
  void ReopenAtRecord(const AnsiString& keyFields);
  AnsiString GetFieldOrigin(TField* field);
  void DataEvent(TDataEvent event, TEventInfo info) override;
  // True while the fields were made by the dataset itself from the field
  // definitions (they go at close).
  bool AutomaticFields() const { return FAutomaticFields; }
  // Origin tables of the data fields, filled at open.
  TStringList* RelationNames() const { return FRelationNames.get(); }
  void Loaded() override;

  // --- Field data (the reading of values from record buffers)
  bool GetFieldData(TField* field, void* buffer) const override;
  // A text field's value read where the current record holds it, as
  // GetFieldData would give it: tvNull when there is none, tvInPlace with
  // chars set (valid until the record buffer changes), tvGeneral when only
  // GetFieldData can give it (another record's or an old value, a row key,
  // a character set to convert).
  TTextValue TextValueInPlace(TTRMStringField* field, std::string_view& chars) const;
  void SetFieldData(TField* field, const void* buffer) override;
  void DisableCalcFields() { ++FCalcFieldsDisabled; }
  void EnableCalcFields();
  bool CalcValuesCached() const { return FCalcValuesCached; }
  // Computes the calculated and lookup values of buffer, not while they are
  // disabled. With the values cached (poCacheCalcFields) a record's values
  // are computed once and then kept in the cache; the record being edited
  // or inserted is computed every time.
  void GetCalcFields(TRecordBuffer buffer) override;
  // Empties the calculated area of the record being edited or inserted
  // before its values are computed again.
  void ClearCalcFields(TRecordBuffer buffer) override;

  // --- Blob streams of records: the 32-bit handles of the blob area
  std::vector<TTRMBlobStream*>* BlobStreams() { return &FBlobStreams; }
  Cardinal AddBlobHandle(TTRMBlobStream* stream);
  TTRMBlobStream* BlobStreamOfHandle(Cardinal handle) const;
  void FreeBlobHandle(Cardinal handle);
  void FreeBlobStreams();

  // --- Operations filled in by the editing, order and locate parts
  virtual Integer CompareFieldValues(TField* field, const Variant& s1, const Variant& s2);
  virtual bool CanEdit();
  virtual bool CanInsert();
  virtual bool CanDelete();
  virtual void DoTransactionEnding(TObject* sender);
  virtual void DoTransactionEnded(TObject* sender);
  void DoTransactionFree();
  void DoDatabaseDisconnecting();
  void DoDatabaseDisconnected();
  void DoDatabaseFree();
  virtual void DoAfterEndUpdateTransaction(TTRMTransaction* endingTR, TTransactionAction action,
                                           bool force);
  virtual void InternalDeleteRecord(TTRMQuery* query, TRecordBuffer buffer);
  // Searches the cached records; direction 0 forward from the first record,
  // 1 forward from the record after the current one, 2 backward from the
  // record before it (fromFirst starts at the first record whatever the
  // direction).
  virtual bool ExtendedLocate(const AnsiString& keyFields, const std::vector<Variant>& keyValues,
                              TTRMLocateOptions options, bool fromFirst, Integer direction,
                              bool center);
  bool LocateInCache(const AnsiString& keyFields, const Variant& keyValues,
                     TTRMLocateOptions options);
  virtual void InternalPostRecord(TTRMQuery* query, TRecordBuffer buffer);
  virtual bool IsVisible(TRecordBuffer buffer);
  virtual void InitRecordCount();
  virtual void DoOnPostError(TDataSet* dataSet, EDatabaseError* e, TDataAction& action);
  virtual void RefreshRecord(TTRMQuery* query, TRecordBuffer buffer, bool force);
  virtual bool MasterParamsChanged();
  virtual void CancelUpdates();
  void RevertCachedRecord(Integer recordIndex, bool restoreUninserted);
  virtual void MoveRecord(Integer fromIndex, Integer toIndex);
  // Whether a sort field of the current record changed, and moving the
  // posted record to its place in the order.
  virtual bool SortFieldsChanged();
  // Whether a sort field of the current record differs from the record as
  // the cache holds it at index (before the edit being posted).
  bool SortFieldsDifferFromCache(Integer index);
  virtual void KeepSortingAfterPost();
  virtual void DoSort(const std::vector<TSortFieldRef>& fields, const std::vector<bool>& ordering);
  // Order information from the select's ORDER BY (psGetOrderInfo).
  virtual void PrepareSortInfo();
  // Fills the select parameters from the master record.
  virtual void SetParamsFromMaster();
  // Re-reads the record of buffer through query; False when the row is gone.
  bool RefreshRecordFromQuery(TTRMQuery* query, TRecordBuffer buffer);
  // Whether the table description cache says an integer column holds a
  // Boolean, or a CHAR(16) column a GUID (by its domain).
  virtual bool ColumnMayBeBoolean(TTRMXSQLVAR* column);
  virtual bool ColumnMayBeGuid(TTRMXSQLVAR* column);
  // Client errors 46, 44 or 42 when the state does not allow writing.
  void CheckEditState();
  TUpdateStatus UpdateStatus() const override;
  Variant GetStateFieldValue(TDataSetState state, TField* field) override;
  void SetStateFieldValue(TDataSetState state, TField* field, const Variant& value) override;

  // --- Posting steps shared with the descendants' InternalPostRecord
  // Fills the parameters of query from the record of buffer (OLD_, NEW_
  // and MAS_ prefixes).
  void SetQueryParams(TTRMQuery* query, TRecordBuffer buffer);
  void SaveOldImage(TRecordBuffer buffer);
  void StartUpdateTransaction();
  // Commits the update transaction under AutoCommit (retaining when it is
  // also the read transaction or commits retaining on timeout).
  void AutoCommitUpdate();
  // Executes query for the record of buffer: parameters, prepare, execute.
  // True when the statement returned a row (select, execute procedure,
  // RETURNING), whose values are then taken into buffer. An update of an
  // edited record that another user deleted meanwhile raises an error.
  bool ExecuteModifyQuery(TTRMQuery* query, TRecordBuffer buffer);
  // Removes the current record from the cache only (a row that vanished).
  // Removes the current record from the view without touching the database.
  void DeleteFromCache();

  // --- Blob streams of records
  TStream* CreateBlobStream(TField* field, TBlobStreamMode mode) override;
  // Action 0 records, 1 finalises, 2 cancels, 3 frees the saved old contents
  // of the blob streams of buffer (field nullptr: every blob field).
  void ProcessBlobStreams(TRecordBuffer buffer, Integer action, TField* field = nullptr);
  // Finalises the blob stream of a blob field of buffer before a statement
  // stores the record; a value that the server handed out as a temporary
  // blob (see TRMDataSetBlobs.cpp) is written anew first.
  void WriteBlobForStatement(TRecordBuffer buffer, TField* field);
  // A stream over a blob field's value with the id, read through reading.
  TTRMBlobStream* NewBlobStream(TField* field, const ISC_QUAD& id, TTRMTransaction* reading);
  // Reads a new stream of a cached-updates dataset whole.
  void LoadWholeStream(TTRMBlobStream* stream);
  // The handle of a stream that holds a temporary blob of a transaction
  // other than the reading one, read while owner still lives; 0 for any
  // other blob, which the reading transaction reads when it is opened.
  Cardinal ReadBlobOfTransaction(TField* field, const ISC_QUAD& id, TTRMTransaction* owner);
  bool IsBlobFieldModified(TField* field);
  // What names the swap file of a blob field's value: its table and column
  // and the values of the table's primary-key fields in the current record;
  // false when the table has no key or a key column has no field.
  bool GetBlobSwapKey(TField* field, AnsiString& table, AnsiString& column,
                      std::vector<Variant>& keyValues);
  // The elements of an ARRAY field's value as a variant array (Null for a
  // NULL field), read through the read transaction.
  Variant GetArrayValues(TField* arrayField);
  // While editing or inserting: Null or Unassigned clears the field; other
  // values are written as a new array through the update transaction.
  void SetArrayValues(TField* arrayField, const Variant& values);
  // A blob stream of the record was written: the record counts as modified.
  void BlobFieldWritten() { SetModified(true); }

  // --- Master-detail
  void MasterRecordChanged();
  void MasterClosed();
  void ReopenForMaster();
  void RefreshMaster();
  // Applies a master change that is still waiting for the scroll timer.
  void ApplyPendingMasterChange();
  Variant& OrderInfo() { return FOrderInfo; }

  // --- Order information: from the select's ORDER BY or the last local sort
  Integer SortFieldCount() const;
  bool HasSortInfo() const { return SortFieldCount() > 0; }
  // Number is 1-based; outside the information the name is "Unknown".
  TSortFieldInfo GetSortFieldInfo(Integer number);
  bool FindSortFieldInfo(TField* field, TSortFieldInfo& info);
  bool SortFieldsPresent();
  // The field names joined by ";".
  AnsiString SortFieldNames() const;
  // Whether the information comes from a local sort rather than ORDER BY.
  bool OrderFromLocalSort() const { return FOrderFromLocalSort; }
  void SetOrderFromLocalSort(bool value) { FOrderFromLocalSort = value; }
  // Null first, then CompareVariantValues.
  Integer DefaultCompareFieldValues(const Variant& s1, const Variant& s2);
  // Texts of a string or wide-string field in the user locale's order (for
  // OnCompareFieldValues).
  Integer CompareStringFieldValues(TField* field, const Variant& s1, const Variant& s2);
  // Every field's value of the current record.
  Variant RecordValues();
  // Sorts the cached records on the client by the fields (field indexes,
  // names or field objects), ordering[i] True for ascending; the order
  // information then names them.
  void SortCachedRecords(const std::vector<TSortFieldRef>& fields,
                         const std::vector<bool>& ordering);
  // The value of field in the cached record at the 0-based index (a
  // calculated or lookup field computed for it).
  Variant CachedRecordValue(TField* field, Integer index);
  const void* ComputedValueAddress(TField* field, Integer recordIndex, void* buffer);
  // Fetches up to the record of a 1-based number; an Exception
  // "<dotted name>.Can't read record N" when it is not in the cache.
  void EnsureCachedRecord(Integer recordNumber);
  // Runs `read` with the fields reading the cached record at `index`.
  void ReadOtherRecord(Integer index, const std::function<void()>& read);

  // Status of a record buffer.
  static TCachedUpdateStatus RecordStatus(TRecordBuffer buffer) {
    return static_cast<TCachedUpdateStatus>(buffer[5] & 7);
  }
  // Bit 7 of the status byte: the cache holds the record's calculated values.
  static constexpr Byte CalcValuesCachedFlag = 0x80;
  static bool HasCachedCalcValues(TRecordBuffer buffer) {
    return (static_cast<Byte>(buffer[5]) & CalcValuesCachedFlag) != 0;
  }
  static void SetRecordStatus(TRecordBuffer buffer, TCachedUpdateStatus status) {
    buffer[5] = static_cast<char>((buffer[5] & ~7) | static_cast<Integer>(status));
  }
  static Integer RecordIndexOf(TRecordBuffer buffer) {
    Integer index;
    std::memcpy(&index, buffer, 4);
    return index;
  }
  static bool IsNullFlagSet(TRecordBuffer buffer, Integer fieldNo) {
    return buffer[5 + fieldNo] != 0;
  }

 protected:
  // The filter or its options changed: what was decided about each
  // record's visibility is forgotten.
  virtual void FilterChanged();
  // The next open prepares the dataset again.
  void MarkUnprepared() { FPrepared = false; }
  // --- Runtime slots
  TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(TRecordBuffer& buffer) override;
  TGetResult GetRecord(TRecordBuffer buffer, TGetMode getMode, bool doCheck) override;
  Word GetRecordSize() const override;
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() const override { return FCursorOpen; }
  void InternalFirst() override;
  void InternalLast() override;
  void InternalSetToRecord(TRecordBuffer buffer) override;
  void InternalGotoBookmark(const void* bookmark) override;
  void InternalInitFieldDefs() override;
  void GetBookmarkData(TRecordBuffer buffer, void* data) const override;
  void SetBookmarkData(TRecordBuffer buffer, const void* data) override;
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) const override;
  void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag value) override;
  Integer GetRecNo() const override;
  Integer GetRecordCount() const override;
  bool GetCanModify() const override;
  void CloseCursor() override;
  void CheckFieldCompatibility(TField* field, TFieldDef* fieldDef) const override;
  void DoBeforeOpen() override;
  void DoAfterOpen() override;
  void DoBeforeClose() override;
  void DoAfterClose() override;
  void DoBeforeScroll() override;
  void DoAfterScroll() override;
  void DoBeforeEdit() override;
  void DoBeforeInsert() override;
  void DoBeforeDelete() override;
  void DoBeforePost() override;
  void DoBeforeCancel() override;
  void DoAfterDelete() override;
  void InternalInitRecord(TRecordBuffer buffer) override;
  void InternalAddRecord(const void* buffer, bool append) override;
  void InternalPost() override;
  void InternalCancel() override;
  void InternalDelete() override;
  void InternalRefresh() override;
  void Notification(TComponent* component, TOperation operation) override;
  // The Boolean names older forms stored for single option bits, and their
  // "BufferChunks" and "ObjectView".
  void DefineProperties(TFiler* filer) override;

  // --- Steps
  void AssignDefaultConnection();
  void CloseQuietly();
  void QuerySQLChanging(TObject* sender);
  void PrepareAtDesignTime();
  void BuildFieldDescriptions();
  void FetchRecordToCache(TTRMQuery* query, Integer recordIndex);
  void FetchAndRead(TTRMQuery* query, Integer recordIndex, TRecordBuffer buffer);
  // Fetches one more row of the select statement into the cache; false at
  // the end of the rows.
  bool FetchOneRow();
  void ReconcileBlobStreams(TTRMQuery* query, char* slot);
  // The select statement's next row (nullptr at the end); a failure is
  // remembered so that the rows cached are not taken as the whole result.
  TTRMXSQLDA* NextSelectRow();
  // Whether the select statement has no more rows to give. A cursor that a
  // lost connection closed before its last row gives none either, but the
  // rows cached are not the whole result: that raises an error instead.
  bool SelectAtEnd();
  [[noreturn]] void RaiseRowsLost() const;
  TGetResult SkipInvisibleRecords(TRecordBuffer buffer, TGetMode direction);
  void InternalReload(bool resync, bool reExecute);
  void DoBeforeFetchRecord(TTRMQuery* fromQuery, Integer recordNumber, bool& stopFetching);
  // The slot of a record index: the index itself, or its place in the ring
  // of a uni-directional dataset.
  Integer SlotOf(Integer recordIndex) const;
  // Whether a record index names a record the cache holds now (the window
  // of the limited model, the fetched records otherwise).
  bool RecordInCache(Integer recordIndex) const;
  virtual Integer BufferChunks() const;
  bool LimitedCache() const { return FCacheModelOptions->CacheModelKind() == cmkLimitedBufferSize; }
  bool InDesigner() const { return ComponentState().Contains(csDesigning); }
  bool IsLoading() const { return ComponentState().Contains(csLoading); }

  // --- The limited cache model: a window of BufferChunks records paged by
  // the ORDER BY fields (LimitedCache.cpp).
  TLimitedCacheWindow& Window() const;
  void BuildLimitedBookmarkLayout();
  void BuildLimitedCacheQueries();
  bool LoadPageAround(TTRMQuery* query, Integer& position, bool stopIfNotFound, bool execute);
  bool FetchPageRows(TTRMQuery* query, Integer count, Integer direction, Integer start,
                     Integer position, bool& shifted);
  // Makes query current, reading after (or before) the cached record
  // fromRecord.
  void OpenPageQuery(TTRMQuery* query, Integer fromRecord);
  void ReopenPartQuery(TTRMQuery* query, ISQLObject* source);
  // Gives query the values of the select statement's parameters of the
  // same names.
  void CopySelectParams(TTRMQuery* query);
  void SetLocateParams(const char* bookmark);
  void ShiftWindowNumbers();
  bool BookmarkMatchesRecord(const char* bookmark, Integer recordNumber, bool useBookmarkPosition);
  TGetResult GetLimitedRecord(TRecordBuffer buffer, TGetMode getMode);
  void LimitedFirst();
  void LimitedLast();
  void GetLimitedBookmarkData(TRecordBuffer buffer, char* data) const;
  void LimitedGotoBookmark(const char* bookmark);
  void LimitedReload(bool resync, bool reExecute);
  Variant LimitedLookup(const AnsiString& keyFields, const Variant& keyValues,
                        const AnsiString& resultFields);
  // Finds a row with the key values on the server and rebuilds the window
  // around it.
  bool LocateThroughQuery(const AnsiString& keyFields, const std::vector<Variant>& keyValues,
                          TTRMLocateOptions options);

  // Statement and field-definition helpers.
  TTRMQuery* CreateInternalQuery(const AnsiString& name);
  TTRMXSQLVAR* SelectColumnOf(TField* field);
  TTRMXSQLVAR* SelectColumnOf(TFieldDef* fieldDef);
  void HookReadTransactionEvents(TTRMTransaction* transaction, bool hook);
  void HookUpdateTransactionEvents(TTRMTransaction* transaction, bool hook);
  struct TTransactionHandlers;
  void HookTransactionEvents(TTRMTransaction* transaction, bool hook,
                             const TTransactionHandlers& handlers, TTRMTransaction*& hooked);

  Integer FDeletedCount = 0;
  Integer FInsertedCount = 0;
  Integer FCurrentRecord = -1;
  Integer FFetchedCount = 0;
  Integer FPendingChangeCount = 0;
  bool FUpdatesPending = false;
  Integer FOtherRecordIndex = -1;
  bool FReadingOtherRecord = false;
  Integer FFilteredPosition = -1;
  Integer FSavedRecNo = -1;
  Integer FResyncSkips = 0;
  bool FDataSetChanging = false;
  bool FOrderInfoStale = false;
  TField* FBlobFieldWriting = nullptr;
  TDataSetState FSavedState = dsInactive;
  std::unique_ptr<TSortedList> FHiddenPositions;
  std::unique_ptr<TExpressionParser> FFilterParser;
  // Builds the parser of Text (none for a blank text); calculated fields are
  // internal-calculated while it reads, so that they can be filtered on.
  void CreateFilterParser(const AnsiString& text, TFilterOptions options);
  // The parser for the current Filter and FilterOptions, built when missing
  // or made from another text or options.
  TExpressionParser* CurrentFilterParser();

  // Internal flags.
  bool FSorting = false;
  bool FMasterReopening = false;
  bool FReadingForOther = false;
  bool FReadingRecord = false;
  bool FGotoBookmarkMark = false;
  bool FRestoringPosition = false;
  bool FBuildingFilterParser = false;
  bool FRefreshingRecord = false;
  bool FKeepingOrder = false;
  // The record that KeepSortingAfterPost moves; it takes no part in a search.
  Integer FMovingRecord = -1;
  bool FOrderFromLocalSort = false;
  bool FRemovingVanished = false;
  bool FFetchingAll = false;
  // A fetch of the select statement failed: the cursor is closed, but the
  // rows cached are not the whole result.
  bool FFetchFailed = false;
  // The select's cursor delivered its last row.
  bool FSelectEndReached = false;
  // A lost connection closed the select's cursor before its last row,
  // found by a statement other than the select's fetch.
  bool FRowsLost = false;
  bool FDesignLoading = false;
  // Whether the designer's first reading has reset the option sets.
  bool FLegacyDefaultsSet = false;
  bool FAutomaticFields = false;
  bool FKeepAutomaticFields = false;

 private:
  // Marks the current record deleted in the cache; false without one.
  bool RemoveActiveFromCache();
  class TLocateSearch;
  // At opening: the information of a local sort goes with a changed select
  // text (unless kept by poPersistentSorting); at the end the local sort is
  // applied again or, without psGetOrderInfo, the information dropped.
  void DropStaleLocalSortInfo();
  void ApplyOrderAfterOpen();
  // The values of the order fields of the current record: one value, or an
  // array for several fields.
  Variant SortKeyValues();
  void SetStatementsTransaction(TTRMTransaction* transaction, bool withRefresh);
  void SetQueryOption(TpTRMQueryOption option, bool on);
  void EndScrollTimerFired(TObject* sender);
  void MasterScrollTimerFired(TObject* sender);
  bool MasterTimerRunning() const;
  void ReadField(const TTRMFieldDescr& descr, TField* field, const char* record,
                 void* buffer) const;
  std::string_view TextChars(const TTRMFieldDescr& descr, TField* field, const char* value) const;
  static bool SetExactLocateParam(const TTRMFieldDescr& descr, const char* value,
                                  TTRMXSQLVAR* param);
  bool BufferHoldsUtf8(TField* field) const;
  bool ConvertsFromUtf8(TField* field) const;
  bool HoldsUtf8(TTRMStringField* field) const;
  // False for a record that the update-record filter hides.
  void NormalizeOriginNames(AnsiString& table, AnsiString& column) const;
  // The field (or, without fields, field definition) whose origin is the
  // column of table; empty when there is none.
  AnsiString FieldNameOfOrigin(const AnsiString& table, const AnsiString& column);
  bool ValueShown(TRecordBuffer record) const {
    return State() == dsOldValue || LimitedCache() || FSorting ||
           FUpdateRecordTypes.Contains(RecordStatus(record));
  }
  // False when a data field's value is NULL or its record has not been
  // fetched. A limited-model buffer keeps its record after the window moved
  // on.
  bool DataValuePresent(TRecordBuffer record, const TField* field) const {
    if (State() == dsBrowse && !LimitedCache() && RecordIndexOf(record) >= FFetchedCount)
      return false;
    return !IsNullFlagSet(record, field->FieldNo());
  }
  void WriteField(const TTRMFieldDescr& descr, TField* field, const void* buffer, char* value);
  bool KeepsEmptyString(const TTRMFieldDescr& descr, TField* field);
  // The record buffer that a field's value is read from, in temporary when
  // it is made for the reading; nullptr when there is none.
  TRecordBuffer FieldDataRecord(TField* field, std::unique_ptr<char[]>& temporary);
  // The runtime's computing of the calculated values of buffer.
  void RunCalcFields(TRecordBuffer buffer);
  // Keeps the calculated values of a cached record's buffer in its slot.
  void StoreCalcValues(TRecordBuffer buffer);
  // Fills buffer with the cached record at index (its old image with
  // oldImage) and its calculated values: those the cache keeps, or computed
  // whatever the suppression counter.
  void ReadRecordWithCalcValues(Integer recordIndex, TRecordBuffer buffer, bool oldImage);

  // Read-transaction event forwarding.
  void ReadTransactionStarting(TObject* sender);
  void ReadTransactionStarted(TObject* sender);
  void ReadTransactionEnding(TTRMTransaction* tr, TTransactionAction action, bool force);
  void ReadTransactionEnded(TTRMTransaction* tr, TTransactionAction action, bool force);
  void UpdateTransactionStarting(TObject* sender);
  void UpdateTransactionStarted(TObject* sender);
  void UpdateTransactionEnding(TTRMTransaction* tr, TTransactionAction action, bool force);
  void UpdateTransactionEnded(TTRMTransaction* tr, TTransactionAction action, bool force);

  std::unique_ptr<TTRMBase> FBase;
  Integer FBlobAreaPosition = 0;
  Integer FCachedBlobAreaPosition = 0;
  std::vector<TTRMBlobStream*> FBlobStreams;
  std::vector<TTRMBlobStream*> FRecentBlobStreams;
  std::map<Cardinal, TTRMBlobStream*> FBlobHandles;
  Cardinal FNextBlobHandle = 1;
  std::unique_ptr<TRecordsCache> FRecordsCache;
  bool FCachedUpdates = false;
  Integer FCalcAreaPosition = 0;
  std::unique_ptr<TTRMDataLink> FDataLink;
  bool FCursorOpen = false;
  bool FPrepared = false;
  TTRMQuery* FDeleteQuery = nullptr;
  TTRMQuery* FInsertQuery = nullptr;
  TTRMQuery* FRefreshQuery = nullptr;
  TTRMQuery* FSelectQuery = nullptr;
  TTRMQuery* FUpdateQuery = nullptr;
  TTRMQuery* FCurrentQuery = nullptr;
  TTRMQuery* FSelectDescQuery = nullptr;
  TTRMQuery* FSelectPartQuery = nullptr;
  TTRMQuery* FSelectPartDescQuery = nullptr;
  TTRMQuery* FSelectLocate = nullptr;
  // The key part of a limited-model bookmark: per key field its name and
  // the offset of its null byte in the bookmark.
  struct TBookmarkKeyEntry {
    AnsiString FieldName;
    Integer Offset = 0;
    Integer Size = 0;  // bytes of the value after the null byte
  };
  std::vector<TBookmarkKeyEntry> FBookmarkKeyLayout;
  Integer FRecordBufferSize = 0;
  Integer FCacheRecordSize = 0;
  Integer FLayoutPosition = 0;
  Integer FScrollEventsDisabled = 0;
  TTRMUpdateRecordTypes FUpdateRecordTypes = DefaultUpdateRecordTypes;
  bool FUniDirectional = false;
  TpTRMDsOptions FOptions = DefaultDataSetOptions;
  TDetailConditions FDetailConditions;
  std::unique_ptr<TTRMCustomTimer> FEndScrollTimer;
  std::unique_ptr<TTRMCustomTimer> FMasterScrollTimer;
  Integer FCalcFieldsDisabled = 0;
  // The state the calculated values are being computed for.
  TDataSetState FCalcFieldsState = dsInactive;
  TpPrepareOptions FPrepareOptions = DefaultPrepareOptions;
  bool FSelectTextChanged = false;
  TTransactionKind FRefreshTransactionKind = tkReadTransaction;
  Cardinal FTimerInterval = 300;
  Integer FDescribedColumnCount = 0;
  Integer FStringColumnCount = 0;
  bool FCalcValuesCached = false;
  std::unique_ptr<TCacheModelOptions> FCacheModelOptions;
  std::unique_ptr<TAutoUpdateOptions> FAutoUpdateOptions;
  Variant FOrderInfo;
  std::unique_ptr<TTRMFieldDescrList> FFieldDescr;
  std::unique_ptr<TStringList> FFieldNameCache;
  bool FControlsEnabled = true;
  std::unique_ptr<TNotifyEventList> FBeforeCloseHandlers;
  std::unique_ptr<TStringList> FRelationNames;
  std::unique_ptr<TSQLs> FSQLs;
  TDataSetNotifyEvent FOnEndScroll;
  TOnFetchRecord FBeforeFetchRecord;
  TTRMTransaction* FHookedReadTransaction = nullptr;
  TTRMTransaction* FHookedUpdateTransaction = nullptr;
};

// Publishes the properties and events; adds no operation.
class TTRMDataSet : public TTRMCustomDataSet {
  RUNTIME_CLASS(TTRMDataSet, TTRMCustomDataSet)
 public:
  using TTRMCustomDataSet::TTRMCustomDataSet;
};
