// Editing, posting, deleting and refreshing records; the parameters of the
// modifying statements; committing under AutoCommit; cancelling cached
// updates.
#include <cmath>
#include <cstring>
#include <memory>

#include "db/client/StdFuncs.h"
#include "db/client/StrUtil.h"
#include "db/client/TRMErrors.h"
#include "db/client/TRMXSQLDA.h"
#include "db/dataset/RecordsCache.h"
#include "db/dataset/TRMDataSet.h"
#include "db/dataset/TRMFields.h"
#include "platform/runtime/DateTime.h"

namespace {

// The server's day 0 (17.11.1858) is this day number of the runtime's.
constexpr Integer kServerDayZero = 678576;

// The dataset's date-time, milliseconds since 1 January of year 1 with
// their parts, in the server's units.
ISC_TIMESTAMP ServerTimeStampOfMSecs(double msecs) {
  // One millisecond is 10 server units. Rounding matters because a product such as 122.9999 would
  // otherwise be cut to 122. The quotient is the day and the remainder the time of day: day number
  // 678576 becomes server day 0.
  const Int64 units = std::llround(msecs * 10);
  ISC_TIMESTAMP stamp;
  stamp.timestamp_date = static_cast<ISC_DATE>(units / TimeUnitsPerDay - kServerDayZero);
  stamp.timestamp_time = static_cast<ISC_TIME>(units % TimeUnitsPerDay);
  return stamp;
}

// Looks at the first line alone, blanks around it ignored but case respected. Such a statement is
// a placeholder that is not sent to the server.
bool IsNoAction(TStrings* sql) {
  return sql->Count() > 0 && Trim(sql->Strings(0)) == "No Action";
}

// The prefix ("OLD_", "NEW_", "MAS_") of a parameter name, in any case and
// followed by at least one character; empty when there is none.
AnsiString NamePrefix(const AnsiString& name) {
  if (name.size() < 5)
    return AnsiString();
  // Returned in upper case, so callers can compare with the constants whatever the spelling in the
  // statement.
  AnsiString prefix = AsciiUpperCase(name.substr(0, 4));
  if (prefix == "OLD_" || prefix == "NEW_" || prefix == "MAS_")
    return prefix;
  return AnsiString();
}

// Values lie at arbitrary byte offsets in the record buffer; copying them avoids a misaligned read
// through a cast pointer.
template <typename T>
T ReadValue(const char* place) {
  T value;
  std::memcpy(&value, place, sizeof value);
  return value;
}

}  // namespace

// Lists the parameters of the statement itself and then the extra ones that can be found by name;
// extra names without a parameter are skipped. The pointers still belong to the query.
std::vector<TTRMXSQLVAR*> QueryParamList(TTRMQuery* query) {
  std::vector<TTRMXSQLVAR*> params;
  TTRMXSQLDA* area = query->Params();
  for (Integer i = 0; i < area->Count(); ++i)
    params.push_back(area->Vars(i));
  for (Integer i = 0; i < query->ExtraParamNames().Count(); ++i)
    if (TTRMXSQLVAR* param =
            query->StatementParams()->FindByName(query->ExtraParamNames().Strings(i)))
      params.push_back(param);
  return params;
}

// --- What may be changed ---------------------------------------------------------------------

bool TTRMCustomDataSet::CanEdit() {
  // Without an update statement a record inserted under cached updates can still be edited,
  // because its status stays cusInserted and no update is needed for it.
  if (!AreAllLinesBlank(UpdateSQL()))
    return true;
  TRecordBuffer buffer = GetActiveBuf();
  return FCachedUpdates && buffer && RecordStatus(buffer) == cusInserted;
}

bool TTRMCustomDataSet::CanInsert() {
  return !AreAllLinesBlank(InsertSQL());
}

bool TTRMCustomDataSet::CanDelete() {
  return !AreAllLinesBlank(DeleteSQL());
}

bool TTRMCustomDataSet::GetCanModify() const {
  // The three checks are not const members, hence the cast; one permitted kind of change is
  // enough.
  auto* self = const_cast<TTRMCustomDataSet*>(this);
  return self->CanEdit() || self->CanInsert() || self->CanDelete();
}

void TTRMCustomDataSet::CheckEditState() {
  CheckActive();
  // While a field's old or new value is being accessed the state is a temporary one. The real
  // state is then the one SetStateFieldValue has saved.
  TDataSetState state = State();
  if (state == dsNewValue || state == dsOldValue)
    state = FSavedState;
  switch (state) {
    case dsEdit:
      if (!CanEdit())
        RaiseClientError(46, {DottedComponentName(this)});
      break;
    case dsInsert:
      if (!CanInsert())
        RaiseClientError(44, {DottedComponentName(this)});
      break;
    default:
      RaiseClientError(42, {DottedComponentName(this)});
  }
}

// Deleted, uninserted and already applied deletions are all reported as usDeleted. Without an
// active record the answer is usUnmodified.
TUpdateStatus TTRMCustomDataSet::UpdateStatus() const {
  TRecordBuffer buffer = Active() ? GetActiveBuf() : nullptr;
  if (!buffer)
    return usUnmodified;
  switch (RecordStatus(buffer)) {
    case cusUnmodified:
      return usUnmodified;
    case cusModified:
      return usModified;
    case cusInserted:
      return usInserted;
    default:
      return usDeleted;
  }
}

// Data fields are left to the base class. Calculated and lookup fields have no stored old value,
// so it is obtained by reading the field while the dataset is in the old-value state. A record
// being inserted has no old values at all.
Variant TTRMCustomDataSet::GetStateFieldValue(TDataSetState state, TField* field) {
  if (State() == dsInsert && state == dsOldValue)
    return Null();
  if (field->FieldKind() != fkCalculated && field->FieldKind() != fkLookup)
    return TDataSet::GetStateFieldValue(state, field);
  if (state == dsNewValue || state == dsCurValue)
    return field->AsVariant();
  if (state != dsOldValue)
    return Null();
  TDataSetState saved;
  SetTempState(dsOldValue, saved);
  try {
    Variant result = field->AsVariant();
    RestoreState(saved);
    return result;
  } catch (...) {
    // The temporary state must not outlive a failed read, or later field accesses would still see
    // old values.
    RestoreState(saved);
    throw;
  }
}

void TTRMCustomDataSet::SetStateFieldValue(TDataSetState state, TField* field,
                                           const Variant& value) {
  // Has to be saved before the base method switches the state, as CheckEditState reads it during
  // the assignment.
  FSavedState = State();
  TDataSet::SetStateFieldValue(state, field, value);
}

// --- Before and after steps ------------------------------------------------------------------

void TTRMCustomDataSet::DoBeforeEdit() {
  // A pending change of the master is applied before the active record is looked at, since it
  // concerns which detail records are shown.
  ApplyPendingMasterChange();
  if (!CanEdit())
    Abort();
  TRecordBuffer buffer = GetActiveBuf();
  // Under cached updates a record that has been changed before keeps its first old image, which
  // holds the server's values; saving again would replace them with the earlier edit, and
  // cancelling could not bring them back.
  if (!(FCachedUpdates && buffer && RecordStatus(buffer) != cusUnmodified))
    SaveOldImage(buffer);
  TDataSet::DoBeforeEdit();
  // The event handler may have closed the dataset, and the edit must not go on then.
  CheckDataSetOpen("continue after BeforeEdit");
}

void TTRMCustomDataSet::DoBeforeInsert() {
  if (!CanInsert())
    Abort();
  TDataSet::DoBeforeInsert();
}

void TTRMCustomDataSet::DoBeforeDelete() {
  ApplyPendingMasterChange();
  if (!CanDelete())
    Abort();
  TRecordBuffer buffer = GetActiveBuf();
  // As before an edit, the first old image of a changed record is kept, so that cancelling the
  // updates can restore it.
  if (!(FCachedUpdates && buffer && RecordStatus(buffer) != cusUnmodified))
    SaveOldImage(buffer);
  TDataSet::DoBeforeDelete();
  CheckDataSetOpen("continue after BeforeDelete");
}

void TTRMCustomDataSet::DoBeforePost() {
  if (State() == dsEdit || State() == dsInsert)
    TDataSet::DoBeforePost();
  CheckDataSetOpen("continue after BeforePost");
}

void TTRMCustomDataSet::DoBeforeCancel() {
  TDataSet::DoBeforeCancel();
  CheckDataSetOpen("continue after BeforeCancel");
}

void TTRMCustomDataSet::DoAfterDelete() {
  TDataSet::DoAfterDelete();
  // Under cached updates the server has not carried out the deletion yet, so a refreshed master
  // would show nothing new.
  if (FDetailConditions.Contains(dcForceMasterRefresh) && !FCachedUpdates)
    RefreshMaster();
}

// --- Old images and the update transaction -----------------------------------------------------

void TTRMCustomDataSet::SaveOldImage(TRecordBuffer buffer) {
  if (!buffer || !FRecordsCache)
    return;
  // The record's index is translated to its slot in the cache, and the cache counts records from 1
  // here.
  FRecordsCache->SaveOldRecord(SlotOf(RecordIndexOf(buffer)) + 1);
}

// Without poStartTransaction an inactive transaction is left alone; starting it is then up to the
// application.
void TTRMCustomDataSet::StartUpdateTransaction() {
  TTRMTransaction* transaction = UpdateTransaction();
  if (transaction && !transaction->Active() && FOptions.Contains(poStartTransaction))
    transaction->StartTransaction();
}

void TTRMCustomDataSet::AutoCommitUpdate() {
  TTRMTransaction* transaction = UpdateTransaction();
  if (!AutoCommit || !transaction || !transaction->Active())
    return;
  // A full commit ends the transaction and closes its cursors. When the select reads in the same
  // transaction, the retaining form keeps its cursor open.
  if (transaction == Transaction() || transaction->TimeoutAction == TACommitRetaining)
    transaction->CommitRetaining();
  else
    transaction->Commit();
}

// --- New records -----------------------------------------------------------------------------

void TTRMCustomDataSet::InternalInitRecord(TRecordBuffer buffer) {
  // A new record is all zeros with every column marked null. The null flags are single bytes, the
  // one of column 1 standing at offset 6.
  std::memset(buffer, 0, static_cast<std::size_t>(FRecordBufferSize));
  for (Integer column = 1; column <= FFieldDescr->Count(); ++column)
    buffer[5 + column] = 1;
}

void TTRMCustomDataSet::InternalAddRecord(const void* buffer, bool append) {
  if (!CanInsert())
    RaiseClientError(44, {DottedComponentName(this)});
  auto* record = static_cast<char*>(const_cast<void*>(buffer));
  Integer index = FCurrentRecord;
  if (append) {
    // Going to the last record fetches what is still outstanding, so that FFetchedCount is the
    // index just behind the end.
    if (!FUniDirectional)
      InternalLast();
    index = FFetchedCount;
    FCurrentRecord = index;
  }
  // The first four bytes of a record buffer hold its index, which is where the posting code looks
  // for it.
  std::memcpy(record, &index, 4);
  SetRecordStatus(record, cusInserted);
  InternalPost();
}

// --- Posting ----------------------------------------------------------------------------------

void TTRMCustomDataSet::InternalPost() {
  // Runs from the checks through the blobs to either the cache alone (cached updates) or the
  // server, and finally to the record's place in the order. Whether that place may change is
  // determined before anything is written, because the cache must still hold the values from
  // before the edit.
  CheckEditState();
  TDataSet::InternalPost();
  TScreenCursorGuard cursor(SQLScreenCursor);
  TRecordBuffer buffer = ActiveBuffer();
  bool inserting = State() == dsInsert;
  TTRMQuery* query = inserting ? FInsertQuery : FUpdateQuery;
  Integer index = RecordIndexOf(buffer);
  // Under cached updates the old values are the server's: an edit back to
  // them still moves the record.
  bool orderMayChange =
      inserting || SortFieldsChanged() || (FCachedUpdates && SortFieldsDifferFromCache(index));
  ProcessBlobStreams(buffer, 0);
  // A read-committed cursor still open would meet the new row again
  // further on and list it twice: the rows ahead are read before it is
  // written. A cached insert reaches the server later (at once under
  // AutoCommit, or when applied), maybe while the cursor is still open.
  if (inserting && !LimitedCache() && !FUniDirectional && FSelectQuery->Open())
    while (FetchOneRow()) {
    }

  // A record given only NULLs (or nothing) is not counted as a change yet:
  // its post counts it, so that deleting another record cannot leave it
  // out of the pending changes.
  if (RecordStatus(buffer) == cusUnmodified)
    ++FPendingChangeCount;
  if (inserting) {
    SetRecordStatus(buffer, cusInserted);
    // An insert keeps its index if that lies among the fetched records and goes to the end
    // otherwise: with 5 records, index 2 stays 2, while index 7 or a buffer flagged bfEOF becomes
    // 5.
    bool beforeCurrent = GetBookmarkFlag(buffer) != bfEOF && index >= 0 && index < FFetchedCount;
    if (!beforeCurrent)
      index = FFetchedCount;
    std::memcpy(buffer, &index, 4);
    FCurrentRecord = index;
  } else if (RecordStatus(buffer) == cusUnmodified) {
    // A record that is already modified or inserted keeps its status on another post, so a cached
    // insert that is edited later remains an insert.
    SetRecordStatus(buffer, cusModified);
  } else if (RecordStatus(buffer) == cusUninserted) {
    SetRecordStatus(buffer, cusInserted);
    // An uninserted record was counted as deleted; posting it brings it back into view.
    --FDeletedCount;
  }

  // The cache is all that changes here: an insert first gets its slot, then the buffer is written
  // to it, and the statement runs when the updates are applied.
  if (FCachedUpdates) {
    if (inserting)
      FRecordsCache->InsertRecord(index);
    WriteBufferToCache(index, buffer);
    FUpdatesPending = true;
  } else if (LimitedCache()) {
    // No slot is inserted and no record counted in a limited cache. If the record's place may
    // change, the refresh is forced so that the records are reloaded around it.
    InternalPostRecord(query, buffer);
    if (orderMayChange || FOptions.Contains(poRefreshAfterPost))
      RefreshRecord(FRefreshQuery, buffer, orderMayChange);
    return;
  } else {
    if (inserting)
      FRecordsCache->InsertRecord(SlotOf(index));
    try {
      InternalPostRecord(query, buffer);
    } catch (...) {
      // A failed insert leaves no slot behind.
      if (inserting && index <= FFetchedCount)
        FRecordsCache->RemoveRecord(SlotOf(index) + 1);
      throw;
    }
  }
  // Counted after the statement has succeeded; a failed insert leaves through the exception and
  // the counts stay right.
  if (inserting) {
    ++FFetchedCount;
    ++FInsertedCount;
  }
  if (orderMayChange) {
    // Finding the record's place moves the cursor, and moving a TDataSet that is still in an edit
    // state would post the record again.
    SetState(dsBrowse);
    KeepSortingAfterPost();
  } else if (!FOptions.Contains(poKeepSorting)) {
    // Without poKeepSorting the sort fields of an edit are not compared, so the order can no
    // longer be relied on after a post.
    FOrderInfo = Variant();
  }
}

bool TTRMCustomDataSet::ExecuteModifyQuery(TTRMQuery* query, TRecordBuffer buffer) {
  // The result tells whether the statement returned values into the record, not whether it
  // succeeded: an update without a result row returns false, as does an empty statement.
  if (AreAllLinesBlank(query->SQL()) || IsNoAction(query->SQL()))
    return false;
  StartUpdateTransaction();
  SetQueryParams(query, buffer);
  if (query->Open())
    query->Close();
  if (!query->Prepared())
    query->Prepare();
  query->ExecQuery();
  Byte type = query->StatementType();
  if (type == SQLUpdate && State() == dsEdit && query->RowsAffected() == 0) {
    // The row is gone: reporting the edit as saved would lose it.
    query->Close();
    throw EDatabaseError("Запись не найдена: возможно, её удалил другой пользователь"_a);
  }
  // Other statement types have no result row to read back.
  if (type != SQLSelect && type != SQLExecProcedure && type != SQLSelectForUpdate)
    return false;
  Integer index = RecordIndexOf(buffer);
  bool returned = false;
  try {
    // The posted values are stored first, and the row that the statement returned is then read for
    // the same index.
    WriteBufferToCache(index, buffer);
    // A procedure's output is there as soon as it has run, whereas a select has to be advanced to
    // its first row.
    if (type == SQLExecProcedure || query->Next()) {
      FetchAndRead(query, index, buffer);
      returned = true;
    }
  } catch (...) {
    query->Close();
    throw;
  }
  query->Close();
  return returned;
}

// --- Cancelling --------------------------------------------------------------------------------

void TTRMCustomDataSet::InternalCancel() {
  TRecordBuffer buffer = ActiveBuffer();
  if (State() == dsInsert && buffer && FCurrentRecord >= 0) {
    TBookmarkFlag flag = GetBookmarkFlag(buffer);
    // An insert at the end, or into an empty dataset, stood on a position that has no record once
    // it is given up, so the current index steps back.
    if (flag == bfEOF || (flag == bfBOF && RecordCount() == 0))
      --FCurrentRecord;
  }
  if (buffer)
    ProcessBlobStreams(buffer, 2);
}

// --- Deleting ----------------------------------------------------------------------------------

void TTRMCustomDataSet::InternalDelete() {
  TScreenCursorGuard cursor(SQLScreenCursor);
  if (!CanDelete())
    RaiseClientError(47, {DottedComponentName(this)});
  TRecordBuffer buffer = ActiveBuffer();
  // The refresh after the delete may already count the record as deleted; comparing with this
  // value afterwards prevents counting it twice.
  const Integer deletedBefore = FDeletedCount;
  if (FCachedUpdates) {
    if (RecordStatus(buffer) == cusInserted) {
      // The server has not seen this record, so nothing has to be deleted there: the insert is
      // taken back and so is its pending change.
      SetRecordStatus(buffer, cusUninserted);
      --FPendingChangeCount;
    } else {
      SetRecordStatus(buffer, cusDeleted);
      ++FPendingChangeCount;
    }
    WriteBufferToCache(RecordIndexOf(buffer), buffer);
  } else {
    InternalDeleteRecord(FDeleteQuery, buffer);
    if (LimitedCache())
      InternalReload(false, true);
  }
  // A row that the refresh after the delete found again is not counted, and
  // one that the refresh already dropped from the cache is counted there.
  const bool countedByRefresh = FDeletedCount != deletedBefore;
  // A record that still has one of these three statuses was not removed, for example because the
  // delete statement was "No Action" or the refresh found the row again.
  if (!countedByRefresh && RecordStatus(buffer) != cusUnmodified &&
      RecordStatus(buffer) != cusModified && RecordStatus(buffer) != cusInserted)
    ++FDeletedCount;
  FUpdatesPending = FPendingChangeCount > 0;
  FFilteredPosition = -1;
}

// Runs the delete and marks the record as cusDeletedApplied, unless a requested refresh finds that
// the row still exists, as it may when a trigger or procedure keeps it. A "No Action" statement
// leaves the record and its status as they are.
void TTRMCustomDataSet::InternalDeleteRecord(TTRMQuery* query, TRecordBuffer buffer) {
  if (IsNoAction(query->SQL()))
    return;
  StartUpdateTransaction();
  SetQueryParams(query, buffer);
  query->ExecQuery();
  // A statement that returns a row leaves its cursor open; the row is taken and the cursor closed
  // so that the query can run again.
  if (query->Open()) {
    query->Next();
    query->Close();
  }
  if (!(FOptions.Contains(poRefreshAfterDelete) && RefreshRecordFromQuery(FRefreshQuery, buffer)))
    SetRecordStatus(buffer, cusDeletedApplied);
  WriteBufferToCache(RecordIndexOf(buffer), buffer);
  if (!FCachedUpdates)
    AutoCommitUpdate();
}

void TTRMCustomDataSet::DeleteFromCache() {
  // Takes the active record out of the view without sending anything to the server.
  CheckDataSetOpen(" do delete from cache ");
  // A new record is not in the cache: it is only given up. An edited one
  // leaves the view as the cache holds it.
  const bool inserting = State() == dsInsert;
  if (IsEditMode(State()))
    Cancel();
  if (inserting)
    return;
  DisableControls();
  TryFinally(
      [&] {
        if (RemoveActiveFromCache()) {
          SetCurrentRecord(ActiveRecord());
          Resync({});
        }
      },
      [&] { EnableControls(); });
}

// The slot itself stays in the cache; the status is what takes the record out of view, and the
// caller has to resynchronise. The raised count is also what InternalDelete notices after a
// refresh.
bool TTRMCustomDataSet::RemoveActiveFromCache() {
  TRecordBuffer buffer = GetActiveBuf();
  if (!buffer)
    return false;
  SetRecordStatus(buffer, cusDeletedApplied);
  ++FDeletedCount;
  WriteBufferToCache(RecordIndexOf(buffer), buffer);
  return true;
}

// --- Refreshing --------------------------------------------------------------------------------

void TTRMCustomDataSet::InternalRefresh() {
  RefreshRecord(FRefreshQuery, GetActiveBuf(), false);
}

// Reads the record again and then sees to its place. With a limited cache a found record whose
// sort values are unchanged needs nothing more, while a forced, moved or missing one leads to a
// reload.
void TTRMCustomDataSet::RefreshRecord(TTRMQuery* query, TRecordBuffer buffer, bool force) {
  if (LimitedCache()) {
    if (!force && State() != dsInsert)
      SaveOldImage(buffer);
    bool found = RefreshRecordFromQuery(query, buffer);
    if (found && !force && !SortFieldsChanged())
      return;
    if (!found && buffer && IsEditMode(State()))
      for (Integer i = 0; i < FieldCount(); ++i) {
        TField* field = Fields()->Fields(i);
        // The row was not found during an edit: the old values are put back before the reload, so
        // the edited ones do not take part in it. Blobs are left out.
        if (field->FieldKind() == fkData && !field->IsBlob())
          field->SetValue(field->OldValue());
      }
    InternalReload(false, false);
    return;
  }
  RefreshRecordFromQuery(query, buffer);
  if (!VarIsEmpty(FOrderInfo) && FOptions.Contains(poKeepSorting) && SortFieldsChanged()) {
    KeepSortingAfterPost();
    // KeepSortingAfterPost asks for one resynchronisation to be skipped, as it is meant for a
    // post. Here no post follows, so the request is taken back.
    if (FResyncSkips > 0)
      --FResyncSkips;
    // RecNo counts from 1 and the current index from 0.
    FCurrentRecord = RecNo() - 1;
  }
  // During an edit or insert the master is left alone; refreshing it then would disturb the record
  // being edited.
  if (!IsEditMode(State()) && FDetailConditions.Contains(dcForceMasterRefresh))
    RefreshMaster();
}

// Returns true if the row was read into buffer. No row is not an error: depending on
// poRefreshDeletedRecord the record is kept as it was or dropped from the cache.
bool TTRMCustomDataSet::RefreshRecordFromQuery(TTRMQuery* query, TRecordBuffer buffer) {
  if (!buffer)
    return false;
  TFlagSetter refreshing(FRefreshingRecord);
  TScreenCursorGuard cursor(SQLScreenCursor);
  if (AreAllLinesBlank(query->SQL()) || !Active()) {
    // A missing refresh statement is an error if there is a record to refresh; on an empty dataset
    // it passes silently.
    if (Active() && RecordCount() > 0)
      RaiseClientError(48, {DottedComponentName(this)});
    return false;
  }
  // With a limited cache RefreshRecord has dealt with the old image, and under cached updates the
  // old image must go on holding the server's values.
  if (!LimitedCache() && !FCachedUpdates)
    SaveOldImage(buffer);
  if (!query->Open()) {
    SetQueryParams(query, buffer);
    PrepareModifyQuery(mkRefresh);
    // The extra parameters are filled in a second pass, after the statement has been prepared for
    // the refresh.
    if (query->ExtraParamNames().Count() > 0)
      SetQueryParams(query, buffer);
    TTRMTransaction* transaction = query->Transaction();
    if (FOptions.Contains(poStartTransaction) && transaction && !transaction->Active())
      transaction->StartTransaction();
    query->ExecQuery();
  }
  bool found = false;
  try {
    if (query->StatementType() == SQLExecProcedure || query->Next()) {
      FetchAndRead(query, RecordIndexOf(buffer), buffer);
      found = true;
    } else if (FOptions.Contains(poRefreshDeletedRecord) && !LimitedCache()) {
      // The refresh that called us resynchronises the buffers itself.
      RemoveActiveFromCache();
      DoAfterRefresh();
    }
  } catch (...) {
    query->Close();
    throw;
  }
  query->Close();
  return found;
}

// --- Statement parameters from a record ----------------------------------------------------------

void TTRMCustomDataSet::SetQueryParams(TTRMQuery* query, TRecordBuffer buffer) {
  // Fills each parameter from the column its name stands for. OLD_ reads the record before the
  // change, NEW_ or no prefix the current buffer, and MAS_ the master's field. Names unknown to
  // the select take the value of the select's parameter of that name.
  if (!buffer)
    RaiseClientError(49);
  Integer index = RecordIndexOf(buffer);
  // A buffer without a record index has no values to offer, so the parameters keep what they had.
  if (index < 0)
    return;
  std::unique_ptr<char[]> oldCopy;
  // A record being inserted has no old image, so OLD_ parameters read the new values. Otherwise
  // the copy read below is used, and oldCopy owns it until the method ends.
  TRecordBuffer oldImage = buffer;
  if (State() != dsInsert) {
    oldCopy.reset(AllocRecordBuffer());
    ReadRecordToBuffer(index, oldCopy.get(), true);
    oldImage = oldCopy.get();
  }
  TDataSet* master = GetDataSource() ? GetDataSource()->DataSet() : nullptr;

  for (TTRMXSQLVAR* param : QueryParamList(query)) {
    const AnsiString& fullName = param->Name();
    AnsiString prefix = NamePrefix(fullName);
    AnsiString name = fullName;
    TRecordBuffer source = buffer;
    if (prefix == "OLD_") {
      name = fullName.substr(4);
      source = oldImage;
    } else if (prefix == "NEW_") {
      name = fullName.substr(4);
    } else if (prefix == "MAS_" && master) {
      if (TField* masterField = master->FindField(fullName.substr(4)))
        param->SetAsVariant(masterField->AsVariant());
      continue;
    }
    // Column numbers start at 1. A name found neither as a data field nor in the select gives
    // index -1 and thus 0, meaning "no such column".
    TField* field = CachedFindField(name);
    Integer fieldNo = field && field->FieldKind() == fkData ? field->FieldNo()
                                                            : FSelectQuery->FieldIndex(name) + 1;
    if (query != FSelectQuery) {
      if (fieldNo == 0) {
        if (TTRMXSQLVAR* selectParam = FSelectQuery->FindParam(name))
          param->AssignValue(selectParam);
        continue;
      }
      // A refresh takes the parameters it shares with the select from there, even if a column has
      // the same name, so the record is read under the same conditions as the detail records.
      if (query == FRefreshQuery && master) {
        if (TTRMXSQLVAR* selectParam = FSelectQuery->FindParam(fullName)) {
          param->AssignValue(selectParam);
          continue;
        }
      }
    }
    if (fieldNo <= 0 || fieldNo > FFieldDescr->Count())
      continue;
    // The flag comes from the same image as the value, so an OLD_ parameter is null when the old
    // value was.
    if (IsNullFlagSet(source, fieldNo)) {
      param->SetIsNull(true);
      continue;
    }
    const TTRMFieldDescr& descr = *FFieldDescr->Items(fieldNo - 1);
    const char* value = source + descr.Offset;
    switch (descr.SQLType) {
      case SQL_VARYING:
      case SQL_TEXT: {
        if (field && field->DataType() == ftGuid) {
          param->SetAsGUID(ReadValue<TGUID>(value));
          break;
        }
        Integer length = descr.Size;
        const char* chars = value;
        if (descr.InStringStore) {
          // A text in the string store is preceded by its length in four bytes. The length is
          // limited to the column's size: a stored 14 in a column of 10 passes 10 characters.
          length = std::min(ReadValue<Integer>(value), static_cast<Integer>(descr.Size));
          chars = value + 4;
        } else if (!descr.IsDBKey) {
          length = InlineTextLength(descr, chars);
        }
        const AnsiString bytes(chars, static_cast<std::size_t>(std::max(length, 0)));
        // A Unicode column's value is held as UTF-8: encoded again as 8-bit
        // text it would be stored twice encoded.
        if (BufferHoldsUtf8(field))
          param->SetAsWideString(Utf8Decode(bytes));
        else
          param->SetAsString(bytes);
        break;
      }
      case SQL_FLOAT:
        param->SetAsDouble(ReadValue<float>(value));
        break;
      case SQL_DOUBLE:
      case SQL_D_FLOAT:
        param->SetAsDouble(ReadValue<double>(value));
        break;
      case SQL_LONG:
      case SQL_SHORT: {
        Integer number =
            descr.SQLType == SQL_LONG ? ReadValue<Integer>(value) : ReadValue<SmallInt>(value);
        // The buffer holds the unscaled integer: 12345 with scale -2 is divided by 10 twice and
        // passed as 123.45.
        if (descr.Scale < 0) {
          double scaled = number;
          for (Integer i = 0; i < -descr.Scale; ++i)
            scaled /= 10;
          param->SetAsDouble(scaled);
        } else {
          param->SetAsInteger(number);
        }
        break;
      }
      case SQL_TIMESTAMP:
        param->SetAsServerTimeStamp(ServerTimeStampOfMSecs(ReadValue<double>(value)));
        break;
      case SQL_TYPE_TIME: {
        ISC_TIMESTAMP stamp;
        // A time has no date of its own; this value is the runtime's day 0 in the server's count.
        // The time itself is already held in server units.
        stamp.timestamp_date = -kServerDayZero;
        stamp.timestamp_time = static_cast<ISC_TIME>(ReadValue<Integer>(value));
        param->SetAsServerTimeStamp(stamp);
        break;
      }
      case SQL_TYPE_DATE: {
        TTimeStamp stamp;
        stamp.Date = ReadValue<Integer>(value);
        param->SetAsTimeStamp(stamp);
        break;
      }
      case SQL_BLOB:
      case SQL_QUAD:
        // The blob is written before its id is read from the buffer, since writing may give it a
        // new id, and the statement must refer to that one.
        if (field)
          WriteBlobForStatement(buffer, field);
        param->SetAsQuad(ReadValue<ISC_QUAD>(source + descr.Offset));
        break;
      case SQL_ARRAY:
        param->SetAsQuad(ReadValue<ISC_QUAD>(value));
        // A statement not described yet took the id for a blob id, which
        // the server refuses for an ARRAY column.
        param->Data()->sqltype = static_cast<ISC_SHORT>(SQL_ARRAY | (param->Data()->sqltype & 1));
        break;
      case SQL_INT64:
        // Up to four decimals, or with psSQLINT64ToBCD, the buffer holds the whole number and the
        // scale goes with it: 1234567 with scale -2 stands for 12345.67. With more decimals the
        // buffer holds a double.
        if (descr.Scale >= -4 || FPrepareOptions.Contains(psSQLINT64ToBCD)) {
          param->SetAsInt64(ReadValue<Int64>(value));
          param->SetScale(descr.Scale);
        } else {
          param->SetAsDouble(ReadValue<double>(value));
        }
        break;
      case SQL_BOOLEAN_SHORT:
        param->SetAsBoolean(ReadValue<SmallInt>(value) == 1);
        break;
      case SQL_BOOLEAN:
        param->SetAsBoolean(value[0] != 0);
        break;
      default:
        break;
    }
  }
}

// --- Cached updates ------------------------------------------------------------------------------

void TTRMCustomDataSet::RevertCachedRecord(Integer recordIndex, bool restoreUninserted) {
  // Undoes the cached change of one record inside its slot. No slot is added or removed, so
  // CancelUpdates can run through the indexes while calling this.
  Integer recNo = SlotOf(recordIndex) + 1;
  char* slot = FRecordsCache->RecordSlotOrNil(recNo);
  if (!slot)
    return;
  // The status occupies the lowest three bits of the first byte; the other bits belong to
  // something else and are preserved when it is set.
  auto status = static_cast<TCachedUpdateStatus>(slot[0] & 7);
  auto setStatus = [slot](TCachedUpdateStatus value) {
    slot[0] = static_cast<char>((slot[0] & ~7) | static_cast<Integer>(value));
  };
  // The old image names the blob streams the record had before the change,
  // which now hold the changed values: its blobs are read again by their old
  // ids.
  auto forgetBlobStreams = [&] {
    if (BlobFieldCount() == 0)
      return;
    std::unique_ptr<char[]> buffer(AllocRecordBuffer());
    ReadRecordToBuffer(recordIndex, buffer.get(), false);
    // Each blob field has a four-byte entry in the blob area, and a zero entry means that no
    // stream is attached.
    std::memset(buffer.get() + FBlobAreaPosition, 0,
                static_cast<std::size_t>(4 * BlobFieldCount()));
    WriteBufferToCache(recordIndex, buffer.get());
  };
  switch (status) {
    case cusModified:
      FRecordsCache->RevertRecord(recNo);
      forgetBlobStreams();
      break;
    case cusInserted:
      // The record is not removed but hidden as uninserted, and is therefore counted among the
      // deleted ones.
      setStatus(cusUninserted);
      ++FDeletedCount;
      break;
    case cusDeleted:
      // A record edited before it was deleted gets back the values it had
      // before the edit, as an edited one does.
      FRecordsCache->RevertRecord(recNo);
      setStatus(cusUnmodified);
      forgetBlobStreams();
      --FDeletedCount;
      break;
    case cusUninserted:
      // CancelUpdates passes false, so a record whose insert was taken back earlier stays hidden.
      if (restoreUninserted) {
        setStatus(cusInserted);
        --FDeletedCount;
        FPendingChangeCount += 2;
      }
      break;
    default:
      break;
  }
}

void TTRMCustomDataSet::CancelUpdates() {
  DisableControls();
  try {
    // An open edit is given up first, or its buffer could be posted over the restored values.
    if (State() == dsEdit || State() == dsInsert)
      Cancel();
    if (FUpdatesPending && FCachedUpdates) {
      for (Integer i = 0; i < FFetchedCount; ++i)
        RevertCachedRecord(i, false);
      // Reverting a record does not lower the count, so it is cleared here for all of them at
      // once.
      FPendingChangeCount = 0;
      FUpdatesPending = false;
      // A dataset being destroyed, or one already closed, has its records reverted but is not
      // repositioned.
      if (Active() && !ComponentState().Contains(csDestroying)) {
        CheckBrowseMode();
        Integer recNo = RecNo();
        RestorePosition(false);
        // The record that was current may have been an insert that is now hidden; if the old
        // position cannot be kept, the view starts from the first record.
        if (RecNo() != recNo)
          First();
      }
      FRecordsCache->ClearChangeLog();
    }
  } catch (...) {
    EnableControls();
    throw;
  }
  EnableControls();
}
