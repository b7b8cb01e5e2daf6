/*
 * Holds the rows of an in-memory table and carries each change through key checks, data owners,
 * change log and indexes. A record keeps up to three value images, and Post hands it to the list,
 * which either logs the change as pending (cached updates) or sends it to the owners at once
 * through ApplyDelta. The list tells indexes and container before and after a change, so that a
 * refusal can come while the records are still as they were. FRecords owns the live rows, FDeleted
 * the merged deletions, while FChangeLog only points at records. FIndex and FChangeLogIndex mirror
 * places in those vectors and must change together with them.
 */
#include "grid/editors/MemTableRecords.h"

#include <algorithm>
#include <utility>

#include "grid/editors/MemTableIndexes.h"
#include "grid/editors/MemTableStream.h"
#include "platform/runtime/Lists.h"

// --- Records ------------------------------------------------------------------------------------

TMemoryRecordXo::TMemoryRecordXo(TRecordsListXo* list, Integer recordID)
    : FRecordID(recordID), FRecordsList(list), FDataStruct(list->DataStruct()) {
  FValues.assign(static_cast<std::size_t>(FDataStruct->Count()), Null());
}

TMemoryRecordXo::~TMemoryRecordXo() = default;

// Resolves an image name to the vector that holds it, with fallbacks where no separate copy
// exists. For a field loaded as 1, posted as 2 under cached updates and now being edited to 3,
// ivOld and ivOldest give 1, ivBeforeEdit gives 2 and ivCurrent gives 3. Without an edit or a
// cached change, ivOldest ends at FValues.
TRecDataValues& TMemoryRecordXo::Image(TMTValueImageXo image) {
  switch (image) {
    case ivOld:
      if (!FOldValues)
        throw Exception("TMemoryRecordXo.GetDataValues: Old values is not accessible.");
      return *FOldValues;
    case ivBeforeEdit:
      return FBeforeEdit ? *FBeforeEdit : FValues;
    case ivEditing:
      if (FState == rsBrowse)
        throw Exception("TMemoryRecordXo.GetDataValues: Edit values is not accessible.");
      return FValues;
    case ivCurrent:
      return FValues;
    case ivOldest:
      return FOldValues ? *FOldValues : Image(ivBeforeEdit);
    case ivOldOrCurrent:
      return FOldValues ? *FOldValues : FValues;
  }
  return FValues;
}

const TRecDataValues& TMemoryRecordXo::Values(TMTValueImageXo image) const {
  return const_cast<TMemoryRecordXo*>(this)->Image(image);
}

void TMemoryRecordXo::SetValues(TMTValueImageXo image, const TRecDataValues& values) {
  Image(image) = values;
}

void TMemoryRecordXo::CheckFieldIndex(Integer fieldIndex) const {
  if (fieldIndex < 0 || fieldIndex >= FDataStruct->Count())
    TList::IndexError(fieldIndex);
}

Variant TMemoryRecordXo::GetDataValue(Integer fieldIndex, TMTValueImageXo image) const {
  CheckFieldIndex(fieldIndex);
  const TRecDataValues& values = Values(image);
  // A field added after the record was made has no value yet.
  if (fieldIndex >= static_cast<Integer>(values.size()))
    return Null();
  return values[static_cast<std::size_t>(fieldIndex)];
}

void TMemoryRecordXo::SetDataValue(Integer fieldIndex, TMTValueImageXo image,
                                   const Variant& value) {
  CheckFieldIndex(fieldIndex);
  TRecDataValues& values = Image(image);
  // A short row grows to the full field count, not just to this field: with 2 values and 4 fields,
  // writing field 2 also makes field 3 Null.
  if (fieldIndex >= static_cast<Integer>(values.size()))
    values.resize(static_cast<std::size_t>(FDataStruct->Count()), Null());
  values[static_cast<std::size_t>(fieldIndex)] =
      MTCastValue(value, FDataStruct->Fields(fieldIndex)->VarType());
}

Variant TMemoryRecordXo::GetDataValues(const AnsiString& fieldNames, TMTValueImageXo image) const {
  // The result is dropped on purpose: the call raises for an image that is not accessible before
  // any field name is looked up.
  Values(image);
  if (fieldNames.find(';') == AnsiString::npos)
    return GetDataValue(FDataStruct->FieldIndex(fieldNames), image);
  std::vector<TMTDataFieldXo*> fields;
  FDataStruct->GetFieldList(fields, fieldNames);
  Variant result = VarArrayCreate({0, static_cast<Integer>(fields.size()) - 1}, varVariant);
  for (std::size_t i = 0; i < fields.size(); ++i)
    VarArrayPut(result, GetDataValue(FDataStruct->FieldIndex(fields[i]->FieldName()), image),
                {static_cast<Integer>(i)});
  return result;
}

void TMemoryRecordXo::Edit() {
  // A second Edit must not replace the snapshot, or Cancel would return to half-edited values. A
  // record still in rsInsert has no earlier values to keep.
  if (FState != rsBrowse)
    return;
  FState = rsEdit;
  FBeforeEdit = std::make_unique<TRecDataValues>(FValues);
}

void TMemoryRecordXo::Post() {
  switch (FState) {
    case rsBrowse:
      DatabaseError(DBConsts::SNotEditing);
    case rsInsert: {
      // The list takes the record over when it accepts it.
      std::unique_ptr<TMemoryRecordXo> self(this);
      // When the list refuses the record, self has to let go of it without deleting, since the
      // caller still uses it. If the list had already taken it, self is empty and the release does
      // nothing.
      try {
        FRecordsList->AddRecord(self);
      } catch (...) {
        (void)self.release();
        throw;
      }
      return;
    }
    case rsEdit:
      FRecordsList->PostRecord(this);
      return;
  }
}

void TMemoryRecordXo::Cancel() {
  if (FState != rsEdit)
    return;
  // Only the edit in progress is undone. FOldValues, the update status and the change log entry
  // stay, so a change posted earlier under cached updates remains pending.
  FValues = *FBeforeEdit;
  FBeforeEdit.reset();
  FState = rsBrowse;
}

void TMemoryRecordXo::MergeChange() {
  if (FUpdateStatus == usUnmodified)
    return;
  // This runs before the status is reset and while FIndex is still valid. The record is not freed:
  // it stays in FDeleted until FreeAll. For inserted and modified records, merging simply makes
  // the current values the unmodified ones.
  if (FUpdateStatus == usDeleted && IsAttached())
    FRecordsList->MoveToDeletedList(FIndex);
  FOldValues.reset();
  FUpdateStatus = usUnmodified;
  FRecordsList->RemoveFromChangeLog(this);
  FData.reset();
}

void TMemoryRecordXo::Free() {
  if (FInDeletedList)
    throw Exception("Can not delete Record if it present in DeletedList.");
  if (FChangeLogIndex >= 0)
    throw Exception("Can not delete Record if it present in CachedUpdate pending list.");
  if (IsAttached())
    throw Exception("Can not delete Record if it present in active list.");
  delete this;
}

// --- The list -----------------------------------------------------------------------------------

TRecordsListXo::TRecordsListXo(TComponent* owner, TMemTableDataXo* container)
    : TComponent(owner), FContainer(container), FIndexes(std::make_unique<TMTIndexesXo>(this)) {}

TRecordsListXo::~TRecordsListXo() {
  FreeAll();
}

// The vectors are emptied first, then each record's three marks are reset, because Free refuses a
// record that still carries one of them. MoveToDeletedList takes a record out of FRecords as it
// enters FDeleted, so joining the two does not free it twice.
void TRecordsListXo::FreeAll() {
  FChangeLog.clear();
  std::vector<TMemoryRecordXo*> records = std::exchange(FRecords, {});
  std::vector<TMemoryRecordXo*> deleted = std::exchange(FDeleted, {});
  records.insert(records.end(), deleted.begin(), deleted.end());
  for (TMemoryRecordXo* record : records) {
    record->FIndex = -1;
    record->FChangeLogIndex = -1;
    record->FInDeletedList = false;
    record->Free();
  }
}

TMTDataStructXo* TRecordsListXo::DataStruct() const {
  return FContainer->DataStruct();
}

Integer TRecordsListXo::FieldCount() const {
  return DataStruct()->Count();
}

TMemoryRecordXo* TRecordsListXo::GetRecord(Integer index) const {
  if (index < 0 || index >= Count())
    TList::IndexError(index);
  return FRecords[static_cast<std::size_t>(index)];
}

std::unique_ptr<TMemoryRecordXo> TRecordsListXo::NewRecord() {
  return std::unique_ptr<TMemoryRecordXo>(new TMemoryRecordXo(this, FNextRecordID++));
}

void TRecordsListXo::Notify(TMemoryRecordXo* record, Integer index, TRecordsListNotifyXo kind) {
  // While updates are held back, neither the indexes nor the container hear of changes, and the
  // indexes' key checks do not run. EndUpdate makes up for it with one rlnListChanged, on which
  // the indexes rebuild.
  if (FUpdateCount > 0)
    return;
  // Indexes come first, so a refused key raises before the container hears of the change.
  FIndexes->Notify(record, index, kind);
  FContainer->RecordsListNotify(record, index, kind);
}

void TRecordsListXo::AddToChangeLog(TMemoryRecordXo* record) {
  if (record->FChangeLogIndex >= 0)
    return;
  record->FChangeLogIndex = static_cast<Integer>(FChangeLog.size());
  FChangeLog.push_back(record);
}

void TRecordsListXo::RemoveFromChangeLog(TMemoryRecordXo* record) {
  if (record->FChangeLogIndex < 0)
    return;
  // The slot is blanked rather than erased, because other records remember their places: removing
  // B from A, B, C leaves A, nullptr, C, and C keeps index 2.
  FChangeLog[static_cast<std::size_t>(record->FChangeLogIndex)] = nullptr;
  record->FChangeLogIndex = -1;
}

Integer TRecordsListXo::InsertRecord(std::unique_ptr<TMemoryRecordXo>& record, Integer index,
                                     bool loading, bool append) {
  TMemoryRecordXo* r = record.get();
  if (r->FRecordsList != this)
    throw Exception("Record.RecordsList is not the same.");
  if (r->IsAttached())
    throw Exception("The record is already attached to RecordsList.");
  // Without append the index is forced into range: in a list of 5, -1 becomes 0 and 9 becomes 5.
  Integer position = append ? Count() : std::clamp(index, 0, Count());
  // The key checks and the owners' delta both run before record.release(), so an exception from
  // either leaves the caller owning the record and FRecords unchanged.
  Notify(r, position, rlnBeforeInsert);
  if (!loading) {
    FContainer->SetAutoIncValues(r);
    // The owners may alter the values, so the delta goes out before the rlnInserted notice, from
    // which the indexes take their keys.
    if (!FCachedUpdates)
      ApplyDelta(r, usInserted);
  }
  FRecords.insert(FRecords.begin() + position, record.release());
  Renumber(position, Count() - 1);
  if (FCachedUpdates) {
    r->FUpdateStatus = usInserted;
    AddToChangeLog(r);
  } else {
    r->FUpdateStatus = usUnmodified;
  }
  r->FState = rsBrowse;
  r->FBeforeEdit.reset();
  Notify(r, position, rlnInserted);
  return position;
}

void TRecordsListXo::AddRecord(std::unique_ptr<TMemoryRecordXo>& record) {
  InsertRecord(record, -1, false, true);
}

void TRecordsListXo::LoadRecord(std::unique_ptr<TMemoryRecordXo>& record) {
  bool cached = FCachedUpdates;
  // With caching off, InsertRecord marks the record unmodified and skips the change log; the
  // loading argument in turn keeps out the generator and the delta. The caller's mode is restored
  // even if the insertion raises.
  FCachedUpdates = false;
  TryFinally([&] { InsertRecord(record, -1, true, true); }, [&] { FCachedUpdates = cached; });
}

void TRecordsListXo::PostRecord(TMemoryRecordXo* record) {
  // Must come while FBeforeEdit exists, since the indexes remember the old key from it for
  // rlnPosted. If it raises, the record is still in rsEdit and can be corrected or cancelled.
  Notify(record, record->FIndex, rlnBeforePost);
  if (FCachedUpdates) {
    if (record->FUpdateStatus == usUnmodified) {
      record->FUpdateStatus = usModified;
      AddToChangeLog(record);
    }
    // Only the first cached post stores the old image: posting 1 to 2 and then 2 to 3 keeps 1. A
    // pending insert stays usInserted and gets no old image.
    if (record->FUpdateStatus == usModified && !record->FOldValues)
      record->FOldValues = std::make_unique<TRecDataValues>(*record->FBeforeEdit);
  } else {
    ApplyDelta(record, usModified);
  }
  // The snapshot is dropped only now, because both branches above may still read it as the old
  // image.
  record->FBeforeEdit.reset();
  record->FState = rsBrowse;
  Notify(record, record->FIndex, rlnPosted);
}

void TRecordsListXo::DeleteRecord(Integer index) {
  TMemoryRecordXo* record = GetRecord(index);
  if (!FCachedUpdates) {
    RemoveRecord(index);
    return;
  }
  if (record->FUpdateStatus == usDeleted)
    throw Exception("Can't MarkDel the Deleted record");
  // A pending insert that is deleted leaves no change behind, so the record goes away entirely
  // instead of being marked.
  if (record->FUpdateStatus == usInserted) {
    RemoveFromChangeLog(record);
    RemoveRecord(index);
    return;
  }
  // The deletion addresses the row as it was before the pending change, so
  // merging that change keeps its old image.
  std::unique_ptr<TRecDataValues> old = std::move(record->FOldValues);
  // MergeChange clears the old image, which is why it was moved aside first. It also gives up the
  // record's change log slot, so the deletion is logged at the end, after changes made to other
  // records in between.
  record->MergeChange();
  record->FOldValues = std::move(old);
  record->FUpdateStatus = usDeleted;
  AddToChangeLog(record);
  // The record keeps its place in FRecords and still counts in Count(); it leaves the list when
  // the deletion is merged.
  Notify(record, index, rlnMarkedDeleted);
}

void TRecordsListXo::TakeOut(Integer index) {
  TMemoryRecordXo* record = FRecords[static_cast<std::size_t>(index)];
  FRecords.erase(FRecords.begin() + index);
  record->FIndex = -1;
  Renumber(index, Count() - 1);
}

void TRecordsListXo::RemoveRecord(Integer index) {
  TMemoryRecordXo* record = GetRecord(index);
  Notify(record, index, rlnBeforeRemove);
  // The owners hear of the deletion before the record is detached, so an exception from them
  // leaves it in the list.
  if (!FCachedUpdates)
    ApplyDelta(record, usDeleted);
  TakeOut(index);
  RemoveFromChangeLog(record);
  // Listeners still need a live record, as the indexes read its key, so it is freed after the
  // notice, and even if a listener raises. Its FIndex is already -1, hence the separate index
  // argument.
  TryFinally([&] { Notify(record, index, rlnRemoved); }, [&] { record->Free(); });
}

void TRecordsListXo::MoveToDeletedList(Integer index) {
  TMemoryRecordXo* record = GetRecord(index);
  Notify(record, index, rlnBeforeRemove);
  FDeleted.push_back(record);
  record->FInDeletedList = true;
  TakeOut(index);
  Notify(record, index, rlnRemoved);
}

// Index entries are emptied directly because the closing notice is swallowed while updates are
// held back, and they would otherwise name positions that are gone.
void TRecordsListXo::Clear() {
  for (Integer i = 0; i < FIndexes->Count(); ++i)
    FIndexes->Items(i)->ClearItems();
  FreeAll();
  Notify(nullptr, -1, rlnListChanged);
}

void TRecordsListXo::Renumber(Integer from, Integer to) {
  from = std::max(from, 0);
  // An end out of range means the last record. On an empty list it becomes -1 and the loop does
  // not run.
  if (to < 0 || to >= Count())
    to = Count() - 1;
  for (Integer i = from; i <= to; ++i)
    FRecords[static_cast<std::size_t>(i)]->FIndex = i;
}

void TRecordsListXo::EndUpdate() {
  // Calls nest, and only the outermost one sends the notice; a surplus call is ignored.
  if (FUpdateCount == 0)
    return;
  if (--FUpdateCount == 0)
    Notify(nullptr, -1, rlnListChanged);
}

// Only passes the move on, even while updates are held back. The order of FRecords and the FIndex
// numbers are not touched here.
void TRecordsListXo::RecordMoved(Integer value, Integer from, Integer to) {
  FIndexes->RecordMoved(value, from, to);
  FContainer->RecordMovedNotify(value, from, to);
}

// One change handed to the data owners at once, as a one-record delta in a
// shadow container; values the owners set in the delta come back.
void TRecordsListXo::ApplyDelta(TMemoryRecordXo* record, TUpdateStatus kind) {
  // Without owners nobody would see the delta, and nothing could come back.
  if (!FContainer->HasDataOwners())
    return;
  TMemTableDataShadowXo shadow(FContainer);
  TRecordsListXo* list = shadow.RecordsList();
  // Caching makes the shadow list record the change as pending, and keeps its own posting, adding
  // or deleting from calling ApplyDelta again.
  list->SetCachedUpdates(true);
  std::unique_ptr<TMemoryRecordXo> owned = list->NewRecord();
  TMemoryRecordXo* delta = owned.get();
  switch (kind) {
    case usModified:
      // Loading the old image and then posting the new one gives a true modified record: for a
      // change from 1 to 2, the delta reads 1 as ivOld and 2 as ivCurrent.
      delta->FValues = record->Values(ivOldest);
      list->LoadRecord(owned);
      delta->Edit();
      delta->FValues = record->FValues;
      delta->Post();
      break;
    case usInserted:
      delta->FValues = record->FValues;
      list->AddRecord(owned);
      break;
    default:
      delta->FValues = record->Values(ivOldest);
      list->LoadRecord(owned);
      list->DeleteRecord(0);
      break;
  }
  // An exception here skips the copy back and stops the calling insert, post or removal before it
  // changes the list.
  FContainer->NotifyOwnersApply(&shadow);
  if (kind != usDeleted)
    record->FValues = delta->FValues;
}

// --- Streaming ----------------------------------------------------------------------------------

void TRecordsListXo::WriteData(TStream* stream) const {
  TMTDataStructXo* structure = DataStruct();
  MTStream::WriteInteger(stream, Count());
  // Rows marked deleted are written too, since they are still in FRecords. Each row repeats the
  // field count, which ParseData checks before it reads the values.
  for (const TMemoryRecordXo* record : FRecords) {
    MTStream::WriteInteger(stream, structure->Count());
    for (Integer i = 0; i < structure->Count(); ++i)
      structure->Fields(i)->WriteValue(record->GetDataValue(i, ivCurrent), stream);
  }
}

std::vector<TRecDataValues> TRecordsListXo::ParseData(TStream* stream,
                                                      const TMTDataStructXo* structure) {
  Integer count = MTStream::ReadCount(stream);
  std::vector<TRecDataValues> rows;
  rows.reserve(static_cast<std::size_t>(count));
  for (Integer r = 0; r < count; ++r) {
    if (MTStream::ReadInteger(stream) != structure->Count())
      throw EReadError("Invalid property value");
    TRecDataValues values;
    for (Integer i = 0; i < structure->Count(); ++i)
      values.push_back(structure->Fields(i)->ReadValue(stream));
    rows.push_back(std::move(values));
  }
  return rows;
}

void TRecordsListXo::LoadRows(std::vector<TRecDataValues> rows) {
  Clear();
  WithUpdate(*this, [&] {
    for (TRecDataValues& values : rows) {
      std::unique_ptr<TMemoryRecordXo> record = NewRecord();
      // The values go in as they are, without the cast that SetDataValue makes, so they must
      // already match the structure's fields in order and type.
      record->FValues = std::move(values);
      LoadRecord(record);
    }
  });
}

void TRecordsListXo::ReadData(TStream* stream) {
  // The whole stream is parsed before LoadRows clears anything, so a read error cannot cost the
  // existing records.
  LoadRows(ParseData(stream, DataStruct()));
}
