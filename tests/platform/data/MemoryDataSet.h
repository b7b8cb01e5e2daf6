// A dataset over rows kept in memory: the smallest complete descendant of
// TDataSet, for tests of the dataset model and of everything that reads a
// dataset (editors, grid, reports).
//
// Describe the columns with FieldDefs()->Add(...) (or add persistent fields),
// Open, and fill it with AppendRecord. Rows keep their values in the native
// forms of the fields; blob values are kept aside as byte strings. Filtering
// goes through OnFilterRecord; Locate and Lookup search the rows in order.
#pragma once

#include <unordered_map>
#include <vector>

#include "platform/data/DataSet.h"

class TMemoryDataSet : public TDataSet {
  RUNTIME_CLASS(TMemoryDataSet, TDataSet)
 public:
  explicit TMemoryDataSet(TComponent* owner = nullptr);
  ~TMemoryDataSet() override;

  // Rows of the dataset, filters aside.
  Integer RowCount() const { return static_cast<Integer>(FRows.size()); }
  void SetReadOnly(bool value) { FReadOnly = value; }
  // Counts of the buffer protocol's calls, for tests that check how often
  // records are read.
  Integer GetRecordCalls() const { return FGetRecordCalls; }

  void SetRecNo(Integer value) override;
  bool IsSequenced() const override { return !Filtered(); }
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

 protected:
  TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(TRecordBuffer& buffer) override;
  TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) override;
  Word GetRecordSize() const override { return static_cast<Word>(FDataSize); }
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() const override { return FCursorOpen; }
  void InternalFirst() override { FCursor = -1; }
  void InternalLast() override { FCursor = RowCount(); }
  void InternalInitRecord(TRecordBuffer buffer) override;
  void InternalPost() override;
  void InternalDelete() override;
  void InternalSetToRecord(TRecordBuffer buffer) override;
  void InternalGotoBookmark(const void* bookmark) override;
  void GetBookmarkData(TRecordBuffer buffer, void* data) const override;
  void SetBookmarkData(TRecordBuffer buffer, const void* data) override;
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) const override;
  void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) override;
  bool GetCanModify() const override { return !FReadOnly; }
  Integer GetRecNo() const override;
  Integer GetRecordCount() const override;

 private:
  struct Row {
    Integer Id = 0;
    // Per column: a flag byte (1 = has a value) and the native value.
    std::vector<char> Data;
    std::vector<AnsiString> Blobs;
  };
  struct Buffer {
    Row Record;
    TBookmarkFlag Flag = bfCurrent;
    std::vector<char> Calc;
  };
  class TBlobStream;

  static Buffer* AsBuffer(TRecordBuffer buffer) { return reinterpret_cast<Buffer*>(buffer); }
  Buffer* ActiveRecBuf() const;
  Integer IndexOfId(Integer id) const;
  void Reindex();
  void FillBuffer(Buffer* buffer, Integer index) const;
  bool RecordAccepted(Integer index);
  // Runs body with field values read from row index.
  template <typename Body>
  void WithRow(Integer index, Body body);
  bool RowMatches(Integer index, const std::vector<TField*>& fields, const Variant& values,
                  TLocateOptions options);
  Integer FindRow(const AnsiString& keyFields, const Variant& keyValues, TLocateOptions options);

  std::vector<Row> FRows;
  std::unordered_map<Integer, Integer> FIndexOfId;
  // Column layout by field number - 1: offset of the flag byte and size.
  std::vector<Integer> FOffsets;
  std::vector<Integer> FSizes;
  Integer FDataSize = 0;
  Integer FNextId = 1;
  Integer FCursor = -1;
  bool FCursorOpen = false;
  bool FReadOnly = false;
  Buffer* FFilterBuffer = nullptr;
  Integer FGetRecordCalls = 0;
};
