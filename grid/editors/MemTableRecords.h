// Records of the in-memory table and the list that holds them: value
// images (current, before the edit, before the first cached change), the
// change log of cached updates, and the one-record deltas that data owners
// apply when updates are not cached.
#pragma once

#include <memory>
#include <vector>

#include "grid/editors/MemTableData.h"

class TMTIndexesXo;

// The value images a reader or writer addresses.
enum class TMTValueImageXo { ivOld, ivBeforeEdit, ivEditing, ivCurrent, ivOldest, ivOldOrCurrent };
using enum TMTValueImageXo;

enum class TMTRecordStateXo { rsBrowse, rsEdit, rsInsert };
using enum TMTRecordStateXo;

using TRecDataValues = std::vector<Variant>;

class TMemoryRecordXo : public TPersistent {
  RUNTIME_CLASS(TMemoryRecordXo, TPersistent)
 public:
  ~TMemoryRecordXo() override;

  TRecordsListXo* RecordsList() const { return FRecordsList; }
  TMTDataStructXo* DataStruct() const { return FDataStruct; }
  Integer RecordID() const { return FRecordID; }
  Integer Index() const { return FIndex; }
  bool IsAttached() const { return FIndex != -1; }
  TMTRecordStateXo State() const { return FState; }
  TUpdateStatus UpdateStatus() const { return FUpdateStatus; }
  bool HasOldValues() const { return FOldValues != nullptr; }
  TObject* Data() const { return FData.get(); }
  void SetData(std::unique_ptr<TObject> value) { FData = std::move(value); }

  void Edit();
  // Posts an edit or adds an inserted record to its list.
  void Post();
  // Gives up an edit in progress: the current values are the pre-edit ones again.
  void Cancel();

  Variant GetDataValue(Integer fieldIndex, TMTValueImageXo image) const;
  void SetDataValue(Integer fieldIndex, TMTValueImageXo image, const Variant& value);
  // One name: the value; several (";"): a Variant array of the values.
  Variant GetDataValues(const AnsiString& fieldNames, TMTValueImageXo image) const;
  // The whole image.
  const TRecDataValues& Values(TMTValueImageXo image) const;
  void SetValues(TMTValueImageXo image, const TRecDataValues& values);

  // Accepts the record's cached change.
  void MergeChange();

  // Frees a record that no list holds. A record still in its list's
  // deleted list, change log or records is refused: freeing it would leave
  // the list pointing at freed memory.
  void Free();

 private:
  friend class TRecordsListXo;
  TMemoryRecordXo(TRecordsListXo* list, Integer recordID);
  TRecDataValues& Image(TMTValueImageXo image);
  void CheckFieldIndex(Integer fieldIndex) const;

  TRecDataValues FValues;
  std::unique_ptr<TRecDataValues> FBeforeEdit;
  std::unique_ptr<TRecDataValues> FOldValues;
  TMTRecordStateXo FState = rsInsert;
  TUpdateStatus FUpdateStatus = usUnmodified;
  Integer FRecordID;
  Integer FIndex = -1;
  Integer FChangeLogIndex = -1;
  bool FInDeletedList = false;
  TRecordsListXo* FRecordsList;
  TMTDataStructXo* FDataStruct;
  std::unique_ptr<TObject> FData;
};

class TRecordsListXo : public TComponent {
  RUNTIME_CLASS(TRecordsListXo, TComponent)
 public:
  TRecordsListXo(TComponent* owner, TMemTableDataXo* container);
  ~TRecordsListXo() override;

  TMemTableDataXo* Container() const { return FContainer; }
  TMTDataStructXo* DataStruct() const;
  TMTIndexesXo* Indexes() const { return FIndexes.get(); }

  // A new record, not yet in the list; the caller owns it until it is added.
  std::unique_ptr<TMemoryRecordXo> NewRecord();
  // Adds record (owned by the list from then on) at index, or at the end
  // with append; answers its position. A refusal (another list, an index's
  // key check) leaves the record with the caller.
  Integer InsertRecord(std::unique_ptr<TMemoryRecordXo>& record, Integer index, bool loading,
                       bool append);
  void AddRecord(std::unique_ptr<TMemoryRecordXo>& record);
  // Adds a record as unmodified: no generator, no delta, no change log.
  void LoadRecord(std::unique_ptr<TMemoryRecordXo>& record);
  void DeleteRecord(Integer index);
  void RemoveRecord(Integer index);
  void MoveToDeletedList(Integer index);
  void Clear();

  Integer Count() const { return static_cast<Integer>(FRecords.size()); }
  TMemoryRecordXo* GetRecord(Integer index) const;
  Integer FieldCount() const;
  bool CachedUpdates() const { return FCachedUpdates; }
  void SetCachedUpdates(bool value) { FCachedUpdates = value; }
  // The records with cached changes; merged entries are nullptr.
  const std::vector<TMemoryRecordXo*>& ChangeLog() const { return FChangeLog; }
  Integer DeletedCount() const { return static_cast<Integer>(FDeleted.size()); }
  void Renumber(Integer from, Integer to);
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();
  void RecordMoved(Integer value, Integer from, Integer to);

  // "Data": the current values of every record.
  void WriteData(TStream* stream) const;
  // Replaces the records with those of the stream; on a damaged stream
  // raises and keeps the records as they were.
  void ReadData(TStream* stream);
  // The records of a "Data" stream for structure, read without change.
  static std::vector<TRecDataValues> ParseData(TStream* stream, const TMTDataStructXo* structure);
  // Replaces the records with unmodified ones holding rows.
  void LoadRows(std::vector<TRecDataValues> rows);

 protected:
  // In component streams: "Data", the current values of every record,
  // while the list holds records.
  void DefineProperties(TFiler* filer) override;

 private:
  friend class TMemoryRecordXo;
  void Notify(TMemoryRecordXo* record, Integer index, TRecordsListNotifyXo kind);
  void AddToChangeLog(TMemoryRecordXo* record);
  void RemoveFromChangeLog(TMemoryRecordXo* record);
  void PostRecord(TMemoryRecordXo* record);
  void ApplyDelta(TMemoryRecordXo* record, TUpdateStatus kind);
  void TakeOut(Integer index);
  // Forgets every record and frees it.
  void FreeAll();

  TMemTableDataXo* FContainer;
  std::vector<TMemoryRecordXo*> FRecords;
  std::vector<TMemoryRecordXo*> FChangeLog;
  std::vector<TMemoryRecordXo*> FDeleted;
  std::unique_ptr<TMTIndexesXo> FIndexes;
  Integer FNextRecordID = 1;
  bool FCachedUpdates = false;
  Integer FUpdateCount = 0;
};
