// The dataset over an in-memory table: a TDataSet descendant that shows
// the records of a TMemTableDataXo container and writes its edits into
// them, so that the editors and the grid work on the table as on any other
// dataset. It is one of the container's data owners.
//
// The table is described either by the container's structure or, while
// that is empty, by FieldDefs (the fields are then made from them on Open).
#pragma once

#include <functional>
#include <memory>
#include <unordered_map>

#include "grid/editors/MemTableIndexes.h"
#include "platform/data/DataSet.h"

class TMemTableXo : public TDataSet, public IMemTableDataOwnerXo {
  RUNTIME_CLASS(TMemTableXo, TDataSet)
 public:
  explicit TMemTableXo(TComponent* owner = nullptr);
  ~TMemTableXo() override;

  // The container shown; the dataset's own one unless another is set.
  TMemTableDataXo* MemTableData() const { return FData; }
  void SetMemTableData(TMemTableDataXo* value);
  TRecordsListXo* RecordsList() const { return FData->RecordsList(); }
  TMTIndexesXo* Indexes() const { return RecordsList()->Indexes(); }
  bool CachedUpdates() const { return RecordsList()->CachedUpdates(); }
  void SetCachedUpdates(bool value);
  // The record of the active buffer; nullptr when there is none.
  TMemoryRecordXo* CurrentRecord() const;

  void SetRecNo(Integer value) override;
  bool IsSequenced() const override;
  TUpdateStatus UpdateStatus() const override;
  void SetFiltered(bool value) override;
  void SetOnFilterRecord(TFilterRecordEvent value) override;
  bool BookmarkValid(const TBookmark& bookmark) const override;
  Integer CompareBookmarks(const TBookmark& a, const TBookmark& b) const override;
  bool Locate(const AnsiString& keyFields, const Variant& keyValues,
              TLocateOptions options) override;
  Variant Lookup(const AnsiString& keyFields, const Variant& keyValues,
                 const AnsiString& resultFields) override;
  bool GetFieldData(TField* field, void* buffer) const override;
  using TDataSet::GetFieldData;
  void SetFieldData(TField* field, const void* buffer) override;
  using TDataSet::SetFieldData;
  TStream* CreateBlobStream(TField* field, TBlobStreamMode mode) override;
  void ClearCalcFields(TRecordBuffer buffer) override;

  // Data owner.
  void ApplyDelta(TMemTableDataXo*) override {}
  void RecordsListChanged(TMemoryRecordXo* record, Integer index,
                          TRecordsListNotifyXo kind) override;
  void RecordMoved(Integer, Integer, Integer) override {}
  void DataStructChanged() override {}
  Integer QueryOwner(Integer) override { return 0; }
  void DetachMemTableData() override;

 protected:
  TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(TRecordBuffer& buffer) override;
  TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) override;
  void InternalOpen() override;
  void InternalClose() override;
  void InternalInitFieldDefs() override;
  bool IsCursorOpen() const override { return FCursorOpen; }
  void InternalFirst() override { FCursor = -1; }
  void InternalLast() override { FCursor = RecordsList()->Count(); }
  void InternalInitRecord(TRecordBuffer buffer) override;
  void InternalPost() override;
  void InternalDelete() override;
  void InternalSetToRecord(TRecordBuffer buffer) override;
  void InternalGotoBookmark(const void* bookmark) override;
  void GetBookmarkData(TRecordBuffer buffer, void* data) const override;
  void SetBookmarkData(TRecordBuffer buffer, const void* data) override;
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) const override;
  void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) override;
  Integer GetRecNo() const override;
  Integer GetRecordCount() const override;

 private:
  struct Buffer {
    Integer RecordID = 0;
    TBookmarkFlag Flag = bfCurrent;
    TRecDataValues Values;
    std::vector<char> Calc;
  };
  class TBlobStream;

  static Buffer* AsBuffer(TRecordBuffer buffer) { return reinterpret_cast<Buffer*>(buffer); }
  Buffer* ActiveRecBuf() const;
  void CheckWritable(TField* field) const;
  // The record a bookmark's data names, unless it is gone or marked deleted.
  TMemoryRecordXo* RecordOfBookmark(const void* bookmark) const;
  // Puts the cursor on record index with the scroll events around it.
  void ScrollTo(Integer index, TResyncMode mode);
  void ChangeFilter(const std::function<void()>& change, bool reposition);
  TMemoryRecordXo* RecordOfID(Integer id) const;
  void RebuildRecordMap();
  void CreateStructFromFieldDefs();
  bool FilterActive() const { return Filtered() && OnFilterRecord(); }
  // Not marked deleted and accepted by the filter.
  bool RecordVisible(Integer index);
  void FillBuffer(Buffer* buffer, const TMemoryRecordXo* record) const;
  Integer VisibleNumber(Integer index) const;
  Integer FindRecord(const AnsiString& keyFields, const Variant& keyValues, TLocateOptions options);
  void InsertNewRecord(Buffer* buffer);
  void PostEditedRecord(Buffer* buffer);

  std::unique_ptr<TMemTableDataXo> FOwnData;
  TMemTableDataXo* FData = nullptr;
  std::unordered_map<Integer, TMemoryRecordXo*> FRecordOfID;
  Integer FCursor = -1;
  bool FCursorOpen = false;
  Buffer* FFilterBuffer = nullptr;
};
