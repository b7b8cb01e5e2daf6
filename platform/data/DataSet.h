// TDataSet: the dataset model. A dataset keeps a ring of record buffers
// (sized to what its data links need), an active record within them, a
// state, fields and data sources; descendants supply the records through
// the buffer protocol (AllocRecordBuffer, GetRecord, Internal* ...) and the
// field data through GetFieldData/SetFieldData.
#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/data/Fields.h"

class TDataSource;
class TDataLink;

// A descendant closes itself (Close) in its own destructor: by the time the
// base destructor runs, the descendant's buffer protocol is gone.
class TDataSet : public TComponent {
  RUNTIME_CLASS(TDataSet, TComponent)
 public:
  explicit TDataSet(TComponent* owner = nullptr);
  ~TDataSet() override;

  // --- Opening and closing ---
  bool Active() const { return FState != dsInactive && FState != dsOpening; }
  virtual void SetActive(bool value);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  TDataSetState State() const { return FState; }
  void CheckActive() const;
  virtual void CheckInactive() const;
  void CheckBiDirectional() const;
  bool IsUniDirectional() const { return FIsUniDirectional; }

  // --- Navigation ---
  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  // Moves Distance records; returns the number actually moved.
  virtual Integer MoveBy(Integer distance);
  bool Bof() const { return FBOF; }
  bool Eof() const { return FEOF; }
  bool IsEmpty() const { return FBOF && FEOF; }
  Integer RecNo() const { return GetRecNo(); }
  virtual void SetRecNo(Integer) {}
  Integer RecordCount() const { return GetRecordCount(); }
  virtual bool IsSequenced() const { return true; }
  void Refresh();
  // Re-reads the buffers around the current record (see TResyncModeItem).
  virtual void Resync(TResyncMode mode);
  // Forgets which buffer the cursor is on, so that the next access moves it.
  void CursorPosChanged() { FCurrentRecord = -1; }
  // Puts the cursor on the active buffer's record.
  void UpdateCursorPos();
  // Copies the current record into buffer; false when there is none.
  virtual bool GetCurrentRecord(TRecordBuffer) { return false; }

  // --- Editing ---
  void Insert();
  void Append();
  void Edit();
  virtual void Post();
  virtual void Cancel();
  void Delete();
  // Posts or cancels a pending edit (posting when modified).
  void CheckBrowseMode();
  // Asks the links to write their pending values into the fields.
  void UpdateRecord();
  // Append/Insert, the values in field order (Empty leaves a field as it
  // is, Null clears it), then Post; a failure cancels the new record.
  void AppendRecord(std::initializer_list<Variant> values);
  void InsertRecord(std::initializer_list<Variant> values);
  // Assigns the values to the fields in order, putting the dataset in edit mode.
  void SetFields(std::initializer_list<Variant> values);
  bool Modified() const { return FModified; }
  bool CanModify() const { return GetCanModify(); }
  virtual TUpdateStatus UpdateStatus() const { return usUnmodified; }
  void ClearFields();

  // --- Bookmarks ---
  // The current record's bookmark; empty when there is no current record.
  TBookmarkStr Bookmark() const;
  void SetBookmark(const TBookmarkStr& value) { GotoBookmark(value); }
  TBookmark GetBookmark() const { return Bookmark(); }
  void GotoBookmark(const TBookmark& bookmark);
  void FreeBookmark(TBookmark& bookmark) { bookmark.clear(); }
  virtual bool BookmarkValid(const TBookmark&) const { return false; }
  // < 0, 0 or > 0; the base compares nothing (0).
  virtual Integer CompareBookmarks(const TBookmark&, const TBookmark&) const { return 0; }
  Integer BookmarkSize() const { return FBookmarkSize; }

  // --- Searching ---
  // The base finds nothing: datasets that can search override these.
  virtual bool Locate(const AnsiString& keyFields, const Variant& keyValues,
                      TLocateOptions options);
  virtual Variant Lookup(const AnsiString& keyFields, const Variant& keyValues,
                         const AnsiString& resultFields);

  // --- Filtering ---
  const AnsiString& Filter() const { return FFilterText; }
  void SetFilter(const AnsiString& value) { SetFilterText(value); }
  virtual void SetFilterText(const AnsiString& value) { FFilterText = value; }
  bool Filtered() const { return FFiltered; }
  virtual void SetFiltered(bool value) { FFiltered = value; }
  TFilterOptions FilterOptions() const { return FFilterOptions; }
  virtual void SetFilterOptions(TFilterOptions value) { FFilterOptions = value; }
  const TFilterRecordEvent& OnFilterRecord() const { return FOnFilterRecord; }
  virtual void SetOnFilterRecord(TFilterRecordEvent value) { FOnFilterRecord = std::move(value); }

  // --- Controls ---
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return FDisableCount != 0; }
  // Sends a data event to the data sources (and handles it first).
  virtual void DataEvent(TDataEvent event, TEventInfo info);
  // True when dataSource (or a master of it) belongs to this dataset.
  bool IsLinkedTo(TDataSource* dataSource) const;
  // The master data source of a detail dataset; none in the base.
  virtual TDataSource* GetDataSource() const { return nullptr; }

  // --- Fields ---
  TFields* Fields() const { return FFields.get(); }
  Integer FieldCount() const { return FFields->Count(); }
  TFieldDefs* FieldDefs() const { return FFieldDefs.get(); }
  TField* FieldByName(const AnsiString& fieldName) const;
  TField* FindField(const AnsiString& fieldName) const;
  TField* FieldByNumber(Integer fieldNo) const;
  // Fields named in a ";"-separated list (each must exist).
  std::vector<TField*> GetFieldList(const AnsiString& fieldNames) const;
  void GetFieldList(TList* list, const AnsiString& fieldNames) const;
  void GetFieldNames(TStrings* list) const;
  // One name: that field's value; several (";"): an array of values.
  Variant FieldValues(const AnsiString& fieldNames) const;
  void SetFieldValues(const AnsiString& fieldNames, const Variant& value);
  // True while the dataset made its fields itself from the definitions.
  bool DefaultFields() const { return FDefaultFields; }
  bool AutoCalcFields() const { return FAutoCalcFields; }
  void SetAutoCalcFields(bool value) { FAutoCalcFields = value; }
  Integer CalcFieldsSize() const { return FCalcFieldsSize; }
  Integer BlobFieldCount() const { return FBlobFieldCount; }
  // The field class of a data type (nothing for the types without one).
  virtual TFieldClass GetFieldClass(TFieldType fieldType) const;

  // --- Record buffers ---
  TRecordBuffer ActiveBuffer() const {
    return FBuffers.empty() ? nullptr : FBuffers[FActiveRecord];
  }
  TRecordBuffer CalcBuffer() const { return FCalcBuffer; }
  Integer BufferCount() const { return FBufferCount; }
  Integer ActiveRecord() const { return FActiveRecord; }
  // Number of records in the buffers.
  Integer BufferRecordCount() const { return FRecordCount; }

  // --- Field data (descendants) ---
  // The value of field in the active (or state's) record, in native form;
  // buffer may be nullptr to ask only whether the value is not null.
  virtual bool GetFieldData(TField*, void*) const { return false; }
  bool GetFieldData(TField* field, void* buffer, bool nativeFormat) const;
  virtual void SetFieldData(TField*, const void*) {}
  void SetFieldData(TField* field, const void* buffer, bool nativeFormat);
  // Converts between the native form (in record buffers) and the field's
  // own form: dates, times and date-times, BCD and currency, wide strings,
  // var-bytes.
  virtual void DataConvert(TField* field, const void* source, void* dest, bool toNative) const;
  // Character translation of text values; none on this platform: source is
  // copied to dest. Answers the length.
  virtual Integer Translate(const char* source, char* dest, bool toOem) const;
  virtual TStream* CreateBlobStream(TField*, TBlobStreamMode) { return nullptr; }
  virtual Variant GetStateFieldValue(TDataSetState state, TField* field);
  virtual void SetStateFieldValue(TDataSetState state, TField* field, const Variant& value);
  // The field's native data as the record stands in the given state (the old
  // value, the new one, ...); false when it has none.
  bool GetStateFieldData(TDataSetState state, TField* field, void* buffer);
  // Runs the calculated and lookup fields of buffer in dsCalcFields.
  virtual void GetCalcFields(TRecordBuffer buffer);
  virtual void ClearCalcFields(TRecordBuffer) {}

  // --- Events ---
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  TDataSetNotifyEvent BeforeRefresh, AfterRefresh;
  TDataSetNotifyEvent OnNewRecord, OnCalcFields;
  TDataSetErrorEvent OnEditError, OnPostError, OnDeleteError;

  void Loaded() override;

 protected:
  // --- The buffer protocol ---
  virtual TRecordBuffer AllocRecordBuffer() { return nullptr; }
  virtual void FreeRecordBuffer(TRecordBuffer&) {}
  virtual TGetResult GetRecord(TRecordBuffer, TGetMode, bool /*doCheck*/) { return grError; }
  virtual Word GetRecordSize() const { return 0; }
  virtual void InternalOpen() {}
  virtual void InternalClose() {}
  virtual bool IsCursorOpen() const { return false; }
  virtual void InternalFirst() {}
  virtual void InternalLast() {}
  virtual void InternalInitRecord(TRecordBuffer) {}
  virtual void InternalAddRecord(const void* /*buffer*/, bool /*append*/) {}
  virtual void InternalInsert() {}
  virtual void InternalEdit() {}
  // Checks the required fields; descendants then store the record.
  virtual void InternalPost();
  virtual void InternalCancel() {}
  virtual void InternalDelete() {}
  virtual void InternalRefresh() {}
  virtual void InternalSetToRecord(TRecordBuffer) {}
  virtual void InternalGotoBookmark(const void*) {}
  virtual void InternalInitFieldDefs() {}
  virtual void InternalHandleException() {}
  virtual void GetBookmarkData(TRecordBuffer, void*) const {}
  virtual void SetBookmarkData(TRecordBuffer, const void*) {}
  virtual TBookmarkFlag GetBookmarkFlag(TRecordBuffer) const { return bfCurrent; }
  virtual void SetBookmarkFlag(TRecordBuffer, TBookmarkFlag) {}
  virtual bool GetCanModify() const { return true; }
  virtual Integer GetRecNo() const { return -1; }
  virtual Integer GetRecordCount() const { return -1; }
  void SetBookmarkSize(Integer value) { FBookmarkSize = value; }
  void SetUniDirectional(bool value) { FIsUniDirectional = value; }

  // --- Opening steps ---
  virtual void OpenCursor(bool infoQuery = false);
  virtual void CloseCursor();
  void InitFieldDefs();
  // Makes the default fields from FieldDefs.
  virtual void CreateFields();
  // Numbers the fields after their definitions, lays out the calculated
  // area and the blob numbers, and lets the fields bind themselves.
  virtual void BindFields(bool binding);
  void DestroyFields();
  virtual void CheckFieldCompatibility(TField* field, TFieldDef* fieldDef) const;
  void CheckRequiredFields();
  void SetState(TDataSetState value);
  void SetModified(bool value) { FModified = value; }
  void InitRecord(TRecordBuffer buffer);
  void CalculateFields(TRecordBuffer buffer);
  // Reads the buffers forward and backward from the cursor.
  bool GetNextRecord();
  bool GetPriorRecord();
  Integer GetNextRecords();
  Integer GetPriorRecords();
  void SetCurrentRecord(Integer index);
  void ClearBuffers();
  void ActivateBuffers();
  void SetBufferCount(Integer value);
  void UpdateBufferCount();
  TRecordBuffer Buffers(Integer index) const { return FBuffers[index]; }
  Integer CurrentRecord() const { return FCurrentRecord; }
  // Lets a descendant or a link put the active record on another buffer.
  void SetActiveRecord(Integer value) { FActiveRecord = value; }
  void SetTempState(TDataSetState value, TDataSetState& saved);
  void RestoreState(TDataSetState value) { FState = value; }
  void CheckCanModify() const;
  void CheckOperation(void (TDataSet::*operation)(), const TDataSetErrorEvent& errorEvent);
  void UpdateCalcFields();

  // --- Event firing ---
  virtual void DoBeforeOpen();
  virtual void DoAfterOpen();
  virtual void DoBeforeClose();
  virtual void DoAfterClose();
  virtual void DoBeforeInsert();
  virtual void DoAfterInsert();
  virtual void DoBeforeEdit();
  virtual void DoAfterEdit();
  virtual void DoBeforePost();
  virtual void DoAfterPost();
  virtual void DoBeforeCancel();
  virtual void DoAfterCancel();
  virtual void DoBeforeDelete();
  virtual void DoAfterDelete();
  virtual void DoBeforeScroll();
  virtual void DoAfterScroll();
  virtual void DoBeforeRefresh();
  virtual void DoAfterRefresh();
  virtual void DoOnNewRecord();
  virtual void DoOnCalcFields();

 private:
  friend class TDataSource;
  friend class TDataLink;
  friend class TField;
  friend class TFieldDefs;

  void MoveBuffer(Integer curIndex, Integer newIndex);
  void AdjustFirstRecord(Integer delta);
  void BeginInsertAppend();
  void EndInsertAppend();
  void DoInternalOpen();
  void OpenCursorComplete();
  void AddDataSource(TDataSource* dataSource);
  void RemoveDataSource(TDataSource* dataSource);
  void FireEvent(const TDataSetNotifyEvent& event) {
    if (event)
      event(this);
  }

  TDataSetState FState = dsInactive;
  std::unique_ptr<TFields> FFields;
  std::unique_ptr<TFieldDefs> FFieldDefs;
  std::vector<TDataSource*> FDataSources;
  std::vector<TRecordBuffer> FBuffers;
  Integer FBufferCount = 0;
  Integer FRecordCount = 0;
  Integer FActiveRecord = 0;
  Integer FCurrentRecord = -1;
  TRecordBuffer FCalcBuffer = nullptr;
  bool FBOF = true;
  bool FEOF = true;
  bool FModified = false;
  bool FDefaultFields = false;
  bool FAutoCalcFields = true;
  bool FInternalOpenComplete = false;
  bool FInternalCalcFields = false;
  bool FIsUniDirectional = false;
  bool FStreamedActive = false;
  Integer FCalcFieldsSize = 0;
  Integer FBlobFieldCount = 0;
  Integer FBookmarkSize = 0;
  Integer FDisableCount = 0;
  TDataSetState FDisableState = dsInactive;
  TDataEvent FEnableEvent = deDataSetChange;
  AnsiString FFilterText;
  bool FFiltered = false;
  TFilterOptions FFilterOptions;
  TFilterRecordEvent FOnFilterRecord;
};
