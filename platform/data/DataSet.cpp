/*
 * Keeps a sliding window of record buffers over a cursor that derived classes supply through
 * GetRecord and the Internal methods, and runs the browse, edit and insert states on top of it.
 * The first FRecordCount entries of FBuffers are filled and one more is spare; FActiveRecord is
 * the user's record, while FCurrentRecord is the buffer the cursor stands on, or -1 if unknown.
 * Navigation and edits settle pending changes, move the cursor to the active record, do the work
 * and refill the window. SetState and DataEvent then tell the data sources, whose links redraw or
 * follow.
 */
#include "platform/data/DataSet.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/data/DataLinks.h"
#include "platform/data/FieldTypes.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/SysUtils.h"

namespace {

// A link that asks for 5000 records still gets a window of 1024.
constexpr Integer MaxBufferCount = 1024;

// Sets the fields of the record just appended or inserted and posts it; the
// record is cancelled when that fails.
void PostNewRecord(TDataSet& dataSet, std::initializer_list<Variant> values) {
  try {
    dataSet.SetFields(values);
    dataSet.Post();
  } catch (...) {
    dataSet.Cancel();
    throw;
  }
}

}  // namespace

TDataSet::TDataSet(TComponent* owner)
    : TComponent(owner),
      FFields(std::make_unique<TFields>(this)),
      FFieldDefs(std::make_unique<TFieldDefs>(this)) {}

// Destroying() comes first so that closing raises no BeforeClose or AfterClose.
// SetDataSet(nullptr) removes a source from FDataSources, which ends the loop.
TDataSet::~TDataSet() {
  Destroying();
  SetActive(false);
  while (!FDataSources.empty())
    FDataSources.back()->SetDataSet(nullptr);
  // The fields go before the component base frees what this dataset owns.
  FFields->Clear();
}

// An Active value read from a stream is only remembered by SetActive; the dataset opens here, once
// its other properties are in place.
void TDataSet::Loaded() {
  TComponent::Loaded();
  if (FStreamedActive)
    SetActive(true);
}

// --- Opening and closing ------------------------------------------------------------

void TDataSet::SetActive(bool value) {
  if (ComponentState().Contains(csReading)) {
    FStreamedActive = value;
    return;
  }
  if (Active() == value)
    return;
  if (value) {
    DoBeforeOpen();
    TryFinally([&] { OpenCursor(false); },
               [&] {
                 // Runs after a failed open too, where OpenCursorComplete closes again what was
                 // begun. A dataset left in dsOpening is not completed here.
                 if (FState != dsOpening)
                   OpenCursorComplete();
               });
  } else {
    bool destroying = ComponentState().Contains(csDestroying);
    if (!destroying)
      DoBeforeClose();
    // The links go inactive while the buffers still exist; CloseCursor frees them afterwards.
    SetState(dsInactive);
    CloseCursor();
    if (!destroying)
      DoAfterClose();
  }
}

void TDataSet::OpenCursor(bool infoQuery) {
  if (infoQuery)
    InternalInitFieldDefs();
  else if (FState != dsOpening)
    DoInternalOpen();
}

void TDataSet::DoInternalOpen() {
  // Counted before InternalOpen has a chance to create fields, so it tells whether the fields were
  // there beforehand.
  FDefaultFields = FieldCount() == 0;
  InternalOpen();
  // Reached only if InternalOpen did not throw; OpenCursorComplete decides by this flag between
  // browsing and closing.
  FInternalOpenComplete = true;
  // Growing the buffers from zero also reads the first records. That clears FBOF, which is why it
  // is set afterwards.
  UpdateBufferCount();
  FBOF = true;
}

void TDataSet::OpenCursorComplete() {
  if (FInternalOpenComplete) {
    SetState(dsBrowse);
    DoAfterOpen();
    if (!IsEmpty())
      DoAfterScroll();
  } else {
    SetState(dsInactive);
    CloseCursor();
  }
}

void TDataSet::CloseCursor() {
  FInternalOpenComplete = false;
  // Clearing the counts first spares SetBufferCount(0) from shifting records. The buffers are then
  // freed before InternalClose takes the cursor away.
  ClearBuffers();
  SetBufferCount(0);
  InternalClose();
}

void TDataSet::CheckActive() const {
  if (FState == dsInactive)
    DatabaseError(DBConsts::SDataSetClosed, const_cast<TDataSet*>(this));
}

void TDataSet::CheckInactive() const {
  if (Active())
    DatabaseError(DBConsts::SDataSetOpen, const_cast<TDataSet*>(this));
}

void TDataSet::CheckBiDirectional() const {
  if (FIsUniDirectional)
    DatabaseError(DBConsts::SDataSetUnidirectional, const_cast<TDataSet*>(this));
}

void TDataSet::SetState(TDataSetState value) {
  if (FState == value)
    return;
  FState = value;
  // A change of state forgets earlier modifications; the flag then counts anew from the next field
  // change.
  FModified = false;
  DataEvent(deUpdateState, 0);
}

// Switches the state without telling anyone, so that field access picks another buffer for a
// moment. Callers pair it with RestoreState in TryFinally, so an exception cannot leave the wrong
// state behind.
void TDataSet::SetTempState(TDataSetState value, TDataSetState& saved) {
  saved = FState;
  FState = value;
}

// --- Field definitions and fields ------------------------------------------------------

void TDataSet::InitFieldDefs() {
  if (IsCursorOpen())
    InternalInitFieldDefs();
  else {
    // A closed dataset passes through dsOpening just to read its definitions and is inactive again
    // afterwards, even if that fails.
    SetState(dsOpening);
    TryFinally([&] { OpenCursor(true); }, [&] { SetState(dsInactive); });
  }
}

TFieldClass TDataSet::GetFieldClass(TFieldType fieldType) const {
  return DefaultFieldClass(fieldType);
}

void TDataSet::CreateFields() {
  for (Integer i = 0; i < FFieldDefs->Count(); ++i) {
    TFieldDef* def = FFieldDefs->Items(i);
    // Definitions whose type is unknown or has no field class are passed over, so there can be
    // fewer fields than definitions.
    if (def->DataType() != ftUnknown && GetFieldClass(def->DataType()))
      def->CreateField(this);
  }
}

void TDataSet::DestroyFields() {
  FFields->Clear();
}

// Ties the fields to the open cursor's definitions, or releases them when binding is false. The
// calculated size and blob count are rebuilt from zero on each call.
void TDataSet::BindFields(bool binding) {
  FCalcFieldsSize = 0;
  FBlobFieldCount = 0;
  FInternalCalcFields = false;
  for (Integer i = 0; i < FieldCount(); ++i) {
    TField* field = FFields->Fields(i);
    if (!binding) {
      field->Bind(false);
      field->FFieldNo = 0;
      continue;
    }
    if (field->FieldKind() == fkCalculated || field->FieldKind() == fkLookup) {
      // Calculated and lookup fields have no column: they get number -1 and a place in the
      // calculated area, one byte longer than their data. Data sizes 4 and 8 give offsets 0 and 5
      // and a total of 14.
      field->FFieldNo = -1;
      field->FOffset = FCalcFieldsSize;
      FCalcFieldsSize += field->DataSize() + 1;
    } else {
      TFieldDef* def = FFieldDefs->FindDef(field->FieldName());
      if (!def)
        DatabaseErrorFmt(DBConsts::SFieldNotFound, {field->DisplayName()}, this);
      field->FFieldNo = def->FieldNo();
      CheckFieldCompatibility(field, def);
      if (def->InternalCalcField())
        FInternalCalcFields = true;
      if (field->IsBlob()) {
        field->FSize = def->Size();
        // For a blob, FOffset is its index among the blob fields, not a byte position.
        field->FOffset = FBlobFieldCount++;
      }
    }
    field->Bind(true);
  }
}

namespace {

// The type a field type stands for when a field is matched with its definition.
TFieldType BaseFieldType(TFieldType type) {
  // Applied to both sides of the comparison, so an ftInteger field accepts an ftAutoInc column and
  // the reverse.
  switch (type) {
    case ftFixedChar:
      return ftString;
    case ftAutoInc:
      return ftInteger;
    case ftCurrency:
      return ftFloat;
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftGraphic:
      return ftBlob;
    case ftFixedWideChar:
      return ftWideString;
    default:
      return type;
  }
}

}  // namespace

void TDataSet::CheckFieldCompatibility(TField* field, TFieldDef* fieldDef) const {
  if (BaseFieldType(field->DataType()) != BaseFieldType(fieldDef->DataType()))
    DatabaseErrorFmt(DBConsts::SFieldTypeMismatch,
                     {field->DisplayName(), FieldTypeName(field->DataType()),
                      FieldTypeName(fieldDef->DataType())},
                     const_cast<TDataSet*>(this));
  // Size is compared just for the string and byte types listed; the rest need a matching base type
  // alone.
  switch (fieldDef->DataType()) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftFixedWideChar:
    case ftBytes:
    case ftVarBytes:
      if (field->Size() != fieldDef->Size())
        DatabaseErrorFmt(DBConsts::SFieldSizeMismatch,
                         {field->DisplayName(), field->Size(), fieldDef->Size()},
                         const_cast<TDataSet*>(this));
      break;
    default:
      break;
  }
}

TField* TDataSet::FieldByName(const AnsiString& fieldName) const {
  return FFields->FieldByName(fieldName);
}

TField* TDataSet::FindField(const AnsiString& fieldName) const {
  return FFields->FindField(fieldName);
}

TField* TDataSet::FieldByNumber(Integer fieldNo) const {
  return FFields->FieldByNumber(fieldNo);
}

std::vector<TField*> TDataSet::GetFieldList(const AnsiString& fieldNames) const {
  std::vector<TField*> result;
  for (const AnsiString& name : SplitFieldNames(fieldNames))
    result.push_back(FieldByName(name));
  return result;
}

void TDataSet::GetFieldList(TList* list, const AnsiString& fieldNames) const {
  for (TField* field : GetFieldList(fieldNames))
    list->Add(field);
}

void TDataSet::GetFieldNames(TStrings* list) const {
  FFields->GetFieldNames(list);
}

Variant TDataSet::FieldValues(const AnsiString& fieldNames) const {
  // A single name gives the plain value; a list such as "A;B" gives a variant array with indexes 0
  // and 1 in the order of the names.
  if (fieldNames.find(';') == AnsiString::npos)
    return FieldByName(Trim(fieldNames))->Value();
  std::vector<TField*> fields = GetFieldList(fieldNames);
  Variant result = VarArrayCreate({0, static_cast<Integer>(fields.size()) - 1}, varVariant);
  for (std::size_t i = 0; i < fields.size(); ++i)
    VarArrayPut(result, fields[i]->Value(), {static_cast<Integer>(i)});
  return result;
}

void TDataSet::SetFieldValues(const AnsiString& fieldNames, const Variant& value) {
  if (fieldNames.find(';') == AnsiString::npos) {
    FieldByName(Trim(fieldNames))->SetValue(value);
    return;
  }
  // The value must be an array with an element for each name. Fields set before one that throws
  // keep their new values.
  std::vector<TField*> fields = GetFieldList(fieldNames);
  for (std::size_t i = 0; i < fields.size(); ++i)
    fields[i]->SetValue(VarArrayGet(value, {static_cast<Integer>(i)}));
}

// --- Record buffers ----------------------------------------------------------------------

void TDataSet::ClearBuffers() {
  // The buffers stay allocated; only the counts are reset. FBOF and FEOF both true is the mark of
  // an empty dataset, and FCurrentRecord -1 makes the next SetCurrentRecord position the cursor.
  FRecordCount = 0;
  FActiveRecord = 0;
  FCurrentRecord = -1;
  FBOF = true;
  FEOF = true;
}

void TDataSet::ActivateBuffers() {
  // The record just read into buffer 0 becomes the sole and active one.
  FRecordCount = 1;
  FActiveRecord = 0;
  FCurrentRecord = 0;
  FBOF = false;
  FEOF = false;
}

// Moves the buffer at curIndex to newIndex, shifting those in between.
void TDataSet::MoveBuffer(Integer curIndex, Integer newIndex) {
  if (curIndex == newIndex)
    return;
  // Only the buffer pointers move, not the record data: moving 0 to 3 turns a b c d into b c d a.
  // FActiveRecord and FCurrentRecord are left to the caller.
  TRecordBuffer buffer = FBuffers[curIndex];
  if (curIndex < newIndex)
    std::rotate(FBuffers.begin() + curIndex, FBuffers.begin() + curIndex + 1,
                FBuffers.begin() + newIndex + 1);
  else
    std::rotate(FBuffers.begin() + newIndex, FBuffers.begin() + curIndex,
                FBuffers.begin() + curIndex + 1);
  FBuffers[newIndex] = buffer;
}

// Shifts the active links' windows along with the buffers so that they keep showing the same
// records.
void TDataSet::AdjustFirstRecord(Integer delta) {
  if (delta == 0)
    return;
  for (TDataSource* source : FDataSources)
    for (TDataLink* link : source->FDataLinks)
      if (link->Active())
        link->FFirstRecord += delta;
}

void TDataSet::UpdateBufferCount() {
  if (!IsCursorOpen())
    return;
  // The widest link decides, and one buffer is kept even without links. A closed dataset skips
  // this and counts its links on opening.
  Integer count = 1;
  for (TDataSource* source : FDataSources)
    for (TDataLink* link : source->FDataLinks)
      count = std::max(count, link->BufferCount());
  SetBufferCount(count);
}

void TDataSet::SetBufferCount(Integer value) {
  value = std::clamp(value, 0, MaxBufferCount);
  if (value == FBufferCount)
    return;
  Integer oldCount = FBufferCount;
  if (value < FRecordCount) {
    // Drop records from the front so that the active one stays.
    Integer drop = std::max(0, FActiveRecord - (value - 1));
    for (Integer i = 0; i < drop; ++i)
      MoveBuffer(0, static_cast<Integer>(FBuffers.size()) - 1);
    FActiveRecord -= drop;
    FRecordCount = std::min(FRecordCount - drop, value);
    FCurrentRecord -= drop;
    // The cursor's record fell out of the window, so its position counts as unknown.
    if (FCurrentRecord < 0 || FCurrentRecord >= FRecordCount)
      FCurrentRecord = -1;
    if (value == 0)
      ClearBuffers();
    AdjustFirstRecord(-drop);
  }
  // One buffer beyond the count is the spare into which GetNextRecord and GetPriorRecord read
  // before they know whether a record exists.
  Integer wanted = value > 0 ? value + 1 : 0;
  while (static_cast<Integer>(FBuffers.size()) > wanted) {
    FreeRecordBuffer(FBuffers.back());
    FBuffers.pop_back();
  }
  while (static_cast<Integer>(FBuffers.size()) < wanted)
    FBuffers.push_back(AllocRecordBuffer());
  // Set before fetching, because the fetch loops run up to this number.
  FBufferCount = value;
  if (value > oldCount && IsCursorOpen()) {
    GetNextRecords();
    // The records after the window did not fill it, so earlier ones are added in front.
    // GetPriorRecord moves FActiveRecord itself; the links need the shift applied here.
    if (FRecordCount > 0 && FRecordCount < FBufferCount)
      AdjustFirstRecord(GetPriorRecords());
  }
}

// Brings the cursor to the record held in a buffer, and does nothing if it is there already. The
// index must name an existing buffer.
void TDataSet::SetCurrentRecord(Integer index) {
  if (FCurrentRecord == index)
    return;
  if (!FIsUniDirectional) {
    TRecordBuffer buffer = FBuffers[index];
    // A new record has no position of its own: bfBOF and bfEOF, set by Insert on an empty dataset
    // and by Append, send the cursor to an end instead.
    switch (GetBookmarkFlag(buffer)) {
      case bfCurrent:
      case bfInserted:
        InternalSetToRecord(buffer);
        break;
      case bfBOF:
        InternalFirst();
        break;
      case bfEOF:
        InternalLast();
        break;
    }
  }
  FCurrentRecord = index;
}

void TDataSet::UpdateCursorPos() {
  if (FRecordCount > 0)
    SetCurrentRecord(FActiveRecord);
}

bool TDataSet::GetNextRecord() {
  TGetMode mode = gmNext;
  if (FRecordCount > 0) {
    SetCurrentRecord(FRecordCount - 1);
    // gmCurrent reads the record under the cursor, which gmNext would step over. It applies when
    // an insert's active buffer is the last one and is flagged as standing on an existing record.
    if (FState == dsInsert && FCurrentRecord == FActiveRecord &&
        GetBookmarkFlag(ActiveBuffer()) == bfCurrent)
      mode = gmCurrent;
  }
  // The read goes into the spare buffer, so a failure leaves the filled ones untouched. The cursor
  // may have run off the end, hence CursorPosChanged.
  if (GetRecord(FBuffers[FRecordCount], mode, true) != grOK) {
    CursorPosChanged();
    return false;
  }
  // With room left the spare joins the window. When it is full, the oldest buffer becomes the new
  // spare: with three records, a b c plus spare d turns into b c d plus spare a. FActiveRecord is
  // left alone, so the caller must account for the shift.
  if (FRecordCount == 0)
    ActivateBuffers();
  else if (FRecordCount < FBufferCount)
    ++FRecordCount;
  else
    MoveBuffer(0, FRecordCount);
  FCurrentRecord = FRecordCount - 1;
  return true;
}

bool TDataSet::GetPriorRecord() {
  CheckBiDirectional();
  if (FRecordCount > 0)
    SetCurrentRecord(0);
  if (GetRecord(FBuffers[FRecordCount], gmPrior, true) != grOK) {
    CursorPosChanged();
    return false;
  }
  if (FRecordCount == 0) {
    ActivateBuffers();
  } else {
    // The new record goes in front. When the window is full its last buffer becomes the spare;
    // otherwise the window grows and FActiveRecord moves up to stay on the same record.
    MoveBuffer(FRecordCount, 0);
    if (FRecordCount < FBufferCount) {
      ++FRecordCount;
      ++FActiveRecord;
    }
  }
  FCurrentRecord = 0;
  return true;
}

Integer TDataSet::GetNextRecords() {
  Integer count = 0;
  while (FRecordCount < FBufferCount && GetNextRecord())
    ++count;
  return count;
}

Integer TDataSet::GetPriorRecords() {
  Integer count = 0;
  while (FRecordCount < FBufferCount && GetPriorRecord())
    ++count;
  return count;
}

// Rebuilds the window around the cursor after the data below may have changed. A unidirectional
// dataset cannot read back and is left as it is.
void TDataSet::Resync(TResyncMode mode) {
  if (FIsUniDirectional)
    return;
  TRecordBuffer scratch = FBuffers[FRecordCount];
  // rmExact demands that very record. Without it the next record, then the prior one, takes its
  // place, which is how a deletion lands on a neighbour; if none is left the dataset becomes
  // empty.
  if (mode.Contains(rmExact)) {
    CursorPosChanged();
    if (GetRecord(scratch, gmCurrent, true) != grOK)
      DatabaseError(DBConsts::SRecordNotFound, this);
  } else if (GetRecord(scratch, gmCurrent, false) != grOK &&
             GetRecord(scratch, gmNext, false) != grOK &&
             GetRecord(scratch, gmPrior, false) != grOK) {
    ClearBuffers();
    DataEvent(deDataSetChange, 0);
    return;
  }
  // How many records to put in front of the current one, read before ActivateBuffers resets
  // FActiveRecord. Without rmCenter the record keeps its row; with rmCenter and 10 buffers it is
  // (10 - 1) / 2 = 4.
  Integer count = mode.Contains(rmCenter) ? (FBufferCount - 1) / 2 : FActiveRecord;
  MoveBuffer(FRecordCount, 0);
  ActivateBuffers();
  TryFinally(
      [&] {
        while (count > 0 && GetPriorRecord())
          --count;
        // Fills the rest downwards; if the data ends early, the next call tops the window up from
        // above.
        GetNextRecords();
        GetPriorRecords();
      },
      [&] { DataEvent(deDataSetChange, 0); });
}

// --- Navigation --------------------------------------------------------------------------

void TDataSet::First() {
  CheckBrowseMode();
  DoBeforeScroll();
  // Emptying the window makes GetNextRecord start from where InternalFirst puts the cursor, not
  // from a buffered record.
  ClearBuffers();
  TryFinally(
      [&] {
        InternalFirst();
        GetNextRecord();
        GetNextRecords();
      },
      [&] {
        // Set last, since reading a record clears both flags. On an empty dataset FEOF is still
        // true from ClearBuffers.
        FBOF = true;
        DataEvent(deDataSetChange, 0);
      });
  DoAfterScroll();
}

void TDataSet::Last() {
  CheckBiDirectional();
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  TryFinally(
      [&] {
        // Mirrors First. The first record read is the last of the data, and each earlier one put
        // in front raises FActiveRecord, so it stays active at the end of the window.
        InternalLast();
        GetPriorRecord();
        GetPriorRecords();
      },
      [&] {
        FEOF = true;
        DataEvent(deDataSetChange, 0);
      });
  DoAfterScroll();
}

// Returns how many records it really moved, negative when going back. With 3 full buffers, active
// record 1 and one record left behind them, MoveBy(3) steps to 2, fetches one, then meets the end:
// it returns 2, sets FEOF and sends a scroll of -1.
Integer TDataSet::MoveBy(Integer distance) {
  CheckBrowseMode();
  Integer result = 0;
  DoBeforeScroll();
  if ((distance > 0 && !FEOF) || (distance < 0 && !FBOF)) {
    FBOF = false;
    FEOF = false;
    // How far the records moved within the buffers: negative when the
    // buffers dropped records at the front.
    Integer scrollCount = 0;
    TryFinally(
        [&] {
          for (; distance > 0; --distance, ++result) {
            if (FActiveRecord < FRecordCount - 1) {
              ++FActiveRecord;
              continue;
            }
            // Taken before the fetch, which may change FRecordCount: a full window drops a record
            // and shifts the others by one.
            Integer shift = FRecordCount < FBufferCount ? 0 : 1;
            if (!GetNextRecord()) {
              FEOF = true;
              break;
            }
            scrollCount -= shift;
            FActiveRecord = FRecordCount - 1;
          }
          for (; distance < 0; ++distance, --result) {
            if (FActiveRecord > 0) {
              --FActiveRecord;
              continue;
            }
            Integer shift = FRecordCount < FBufferCount ? 0 : 1;
            if (!GetPriorRecord()) {
              FBOF = true;
              break;
            }
            scrollCount += shift;
            FActiveRecord = 0;
          }
        },
        [&] { DataEvent(deDataSetScroll, scrollCount); });
    DoAfterScroll();
  }
  return result;
}

void TDataSet::Refresh() {
  DoBeforeRefresh();
  CheckBrowseMode();
  // The cursor goes to the active record before the refresh, so that Resync rebuilds from there.
  // The empty mode tolerates that the record has vanished.
  UpdateCursorPos();
  InternalRefresh();
  Resync({});
  DoAfterRefresh();
}

// --- Editing ---------------------------------------------------------------------------------

void TDataSet::CheckCanModify() const {
  if (!CanModify())
    DatabaseError(DBConsts::SDataSetReadOnly, const_cast<TDataSet*>(this));
}

void TDataSet::InitRecord(TRecordBuffer buffer) {
  InternalInitRecord(buffer);
  ClearCalcFields(buffer);
  // The default for a new record; Append and an Insert into an empty dataset replace it with an
  // end marker.
  SetBookmarkFlag(buffer, bfInserted);
}

void TDataSet::BeginInsertAppend() {
  // Pending edits and write permission are settled before the handlers run and before the caller
  // touches a buffer.
  CheckBrowseMode();
  CheckCanModify();
  DoBeforeInsert();
  DoBeforeScroll();
}

void TDataSet::EndInsertAppend() {
  SetState(dsInsert);
  try {
    DoOnNewRecord();
  } catch (...) {
    // If OnNewRecord throws, the half-made record is abandoned: the cursor is placed while its
    // buffer still exists, and Resync reloads the real records.
    UpdateCursorPos();
    SetState(dsBrowse);
    Resync({});
    throw;
  }
  // Defaults set by OnNewRecord do not count as changes, so CheckBrowseMode cancels a new record
  // that nobody has filled in.
  FModified = false;
  DataEvent(deDataSetChange, 0);
  DoAfterInsert();
  DoAfterScroll();
}

void TDataSet::Insert() {
  BeginInsertAppend();
  // Taken before the buffers move, while the active buffer still holds the record to insert in
  // front of.
  TBookmarkStr oldCurrent = Bookmark();
  // The spare buffer slides into the active place. With a b c, spare x and active record 1 this
  // gives a x b c; if the window was full, c becomes the spare.
  MoveBuffer(FRecordCount, FActiveRecord);
  TRecordBuffer buffer = ActiveBuffer();
  InitRecord(buffer);
  if (FRecordCount == 0)
    SetBookmarkFlag(buffer, bfBOF);
  else
    SetBookmarkData(buffer, oldCurrent.data());
  if (FRecordCount < FBufferCount)
    ++FRecordCount;
  // The buffers behind the active one moved; the cursor is found again.
  CursorPosChanged();
  InternalInsert();
  EndInsertAppend();
}

void TDataSet::Append() {
  BeginInsertAppend();
  ClearBuffers();
  TRecordBuffer buffer = FBuffers[0];
  InitRecord(buffer);
  // Makes SetCurrentRecord go to the end of the data, from where GetPriorRecords fills the window
  // in front of the new record.
  SetBookmarkFlag(buffer, bfEOF);
  FRecordCount = 1;
  FBOF = false;
  GetPriorRecords();
  InternalInsert();
  EndInsertAppend();
}

void TDataSet::Edit() {
  if (FState == dsEdit || FState == dsInsert)
    return;
  // An empty dataset has nothing to edit, so a new record is begun instead.
  if (FRecordCount == 0) {
    Insert();
    return;
  }
  CheckBrowseMode();
  CheckCanModify();
  DoBeforeEdit();
  // If editing is refused here, the state is still dsBrowse and the controls have noticed nothing.
  CheckOperation(&TDataSet::InternalEdit, OnEditError);
  GetCalcFields(ActiveBuffer());
  SetState(dsEdit);
  DataEvent(deRecordChange, 0);
  DoAfterEdit();
}

void TDataSet::SetFields(std::initializer_list<Variant> values) {
  if (FState != dsEdit && FState != dsInsert)
    Edit();
  Integer index = 0;
  for (const Variant& value : values) {
    TField* field = FFields->Fields(index++);
    // An empty Variant skips its field, so values can be given by position with gaps.
    if (!VarIsEmpty(value))
      field->SetValue(value);
  }
}

void TDataSet::AppendRecord(std::initializer_list<Variant> values) {
  Append();
  PostNewRecord(*this, values);
}

void TDataSet::InsertRecord(std::initializer_list<Variant> values) {
  Insert();
  PostNewRecord(*this, values);
}

void TDataSet::InternalPost() {
  CheckRequiredFields();
}

void TDataSet::CheckRequiredFields() {
  for (Integer i = 0; i < FieldCount(); ++i) {
    TField* field = FFields->Fields(i);
    // Read-only and non-data fields are exempt. The control is focused before the first missing
    // value raises the error.
    if (field->Required() && !field->ReadOnly() && field->FieldKind() == fkData &&
        field->IsNull()) {
      field->FocusControl();
      DatabaseErrorFmt(DBConsts::SFieldRequired, {field->DisplayName()});
    }
  }
}

void TDataSet::Post() {
  // Controls write their pending values first, and this raises an error outside an edit mode. Edit
  // modes other than dsEdit and dsInsert stop at the next test.
  UpdateRecord();
  if (FState != dsEdit && FState != dsInsert)
    return;
  // Lets detail datasets settle their own edits before the master record is saved.
  DataEvent(deCheckBrowseMode, 0);
  DoBeforePost();
  CheckOperation(&TDataSet::InternalPost, OnPostError);
  // A failed post does not get here, so the record stays in editing with its values.
  SetState(dsBrowse);
  Resync({});
  DoAfterPost();
}

void TDataSet::Cancel() {
  // Harmless outside editing, so PostNewRecord can call it after any failure.
  if (FState != dsEdit && FState != dsInsert)
    return;
  DataEvent(deCheckBrowseMode, 0);
  DoBeforeCancel();
  // Remembered before the state changes: giving up an insert moves to another record, giving up an
  // edit does not.
  bool scrollEvents = FState == dsInsert;
  if (scrollEvents)
    DoBeforeScroll();
  // The cursor returns to the record's place while its buffer is still there; Resync then reloads
  // the stored values.
  UpdateCursorPos();
  InternalCancel();
  SetState(dsBrowse);
  Resync({});
  DoAfterCancel();
  if (scrollEvents)
    DoAfterScroll();
}

void TDataSet::Delete() {
  CheckActive();
  // A record not yet stored is just cancelled, without the delete events.
  if (FState == dsInsert || FState == dsSetKey) {
    Cancel();
    return;
  }
  if (FRecordCount == 0)
    DatabaseError(DBConsts::SDataSetEmpty, this);
  DataEvent(deCheckBrowseMode, 0);
  DoBeforeDelete();
  DoBeforeScroll();
  CheckOperation(&TDataSet::InternalDelete, OnDeleteError);
  SetState(dsBrowse);
  Resync({});
  DoAfterDelete();
  DoAfterScroll();
}

void TDataSet::CheckBrowseMode() {
  CheckActive();
  // Details go first, then this dataset's own edit. Navigation, inserts and bookmarks start here
  // so that they never leave a pending record behind.
  DataEvent(deCheckBrowseMode, 0);
  switch (FState) {
    case dsEdit:
    case dsInsert:
      // Must precede the test of FModified, because a value still waiting in a control sets the
      // flag only when it is written. An edit without changes is cancelled, not posted.
      UpdateRecord();
      if (FModified)
        Post();
      else
        Cancel();
      break;
    case dsSetKey:
      Post();
      break;
    default:
      break;
  }
}

void TDataSet::UpdateRecord() {
  if (!IsEditMode(FState))
    DatabaseError(DBConsts::SNotEditing, this);
  DataEvent(deUpdateRecord, 0);
}

void TDataSet::ClearFields() {
  if (!IsEditMode(FState))
    DatabaseError(DBConsts::SNotEditing, this);
  DataEvent(deCheckBrowseMode, 0);
  TRecordBuffer buffer = ActiveBuffer();
  InternalInitRecord(buffer);
  // Calculated values depend on the fields just blanked, so they are worked out again.
  if (FState != dsSetKey)
    GetCalcFields(buffer);
  DataEvent(deRecordChange, 0);
}

void TDataSet::CheckOperation(void (TDataSet::*operation)(), const TDataSetErrorEvent& errorEvent) {
  // Repeats while the error handler asks for another try, moving the cursor back to the active
  // record each time. Without a handler the action stays daFail and the error goes on; other kinds
  // of exception are not caught.
  for (;;) {
    try {
      UpdateCursorPos();
      (this->*operation)();
      return;
    } catch (EDatabaseError& e) {
      TDataAction action = daFail;
      if (errorEvent)
        errorEvent(this, &e, action);
      if (action == daFail)
        throw;
      if (action == daAbort)
        Abort();
    }
  }
}

// --- Bookmarks ------------------------------------------------------------------------------

TBookmarkStr TDataSet::Bookmark() const {
  TRecordBuffer buffer = ActiveBuffer();
  // Closed, empty and bookmark-less datasets give an empty string, and so does a record not yet
  // stored. GotoBookmark ignores an empty one.
  if (!Active() || !buffer || FBookmarkSize <= 0 || FRecordCount == 0 ||
      GetBookmarkFlag(buffer) != bfCurrent)
    return TBookmarkStr();
  TBookmarkStr result(FBookmarkSize, '\0');
  GetBookmarkData(buffer, result.data());
  return result;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
  if (bookmark.empty())
    return;
  CheckBrowseMode();
  DoBeforeScroll();
  InternalGotoBookmark(bookmark.data());
  // Raises an error if the marked record is gone, and otherwise shows it in the middle of the
  // window.
  Resync({rmExact, rmCenter});
  DoAfterScroll();
}

// --- Searching -------------------------------------------------------------------------------

bool TDataSet::Locate(const AnsiString&, const Variant&, TLocateOptions) {
  return false;
}

Variant TDataSet::Lookup(const AnsiString&, const Variant&, const AnsiString&) {
  return Null();
}

// --- Controls and events --------------------------------------------------------------------

void TDataSet::DisableControls() {
  // Calls nest, and only the outermost one records the state to compare with later.
  if (FDisableCount == 0) {
    FDisableState = FState;
    FEnableEvent = deDataSetChange;
  }
  ++FDisableCount;
}

void TDataSet::EnableControls() {
  if (FDisableCount == 0)
    return;
  if (--FDisableCount != 0)
    return;
  // The state goes first so that links are active when the data event arrives. That event is sent
  // only if the dataset was open before and still is; opening or closing is covered by the state
  // change itself.
  if (FDisableState != FState)
    DataEvent(deUpdateState, 0);
  if (FDisableState != dsInactive && FState != dsInactive)
    DataEvent(FEnableEvent, 0);
}

// Does the dataset's own bookkeeping for an event even while controls are disabled, and then tells
// the sources if they may hear it.
void TDataSet::DataEvent(TDataEvent event, TEventInfo info) {
  bool notify = !ControlsDisabled() && FState != dsBlockRead;
  switch (event) {
    case deFieldChange: {
      TField* field = reinterpret_cast<TField*>(info);
      // Calculated and lookup values are not stored, so their change alone does not make the
      // record worth posting.
      if (field->FieldKind() == fkData || field->FieldKind() == fkInternalCalc)
        FModified = true;
      field->Change();
      UpdateCalcFields();
      break;
    }
    case dePropertyChange:
      FFieldDefs->SetUpdated(false);
      break;
    case deLayoutChange:
      // Remembered so that EnableControls announces a new layout instead of a mere data change.
      if (ControlsDisabled())
        FEnableEvent = deLayoutChange;
      break;
    case deUpdateState:
      if (ControlsDisabled()) {
        // Sent in spite of the disabled controls, under another event that leaves the source's
        // state as it is; info is 1 for open and 0 for closed.
        event = deDisabledStateChange;
        info = FState != dsInactive ? 1 : 0;
        notify = true;
      }
      break;
    default:
      break;
  }
  if (!notify)
    return;
  // A source may leave the list while it is told.
  std::vector<TDataSource*> sources = FDataSources;
  for (TDataSource* source : sources)
    source->DataEvent(event, info);
}

void TDataSet::UpdateCalcFields() {
  if (FState != dsSetKey && FAutoCalcFields && FCalcFieldsSize > 0)
    GetCalcFields(ActiveBuffer());
}

bool TDataSet::IsLinkedTo(TDataSource* dataSource) const {
  while (dataSource) {
    TDataSet* dataSet = dataSource->DataSet();
    if (!dataSet)
      return false;
    if (dataSet == this)
      return true;
    dataSource = dataSet->GetDataSource();
  }
  return false;
}

void TDataSet::AddDataSource(TDataSource* dataSource) {
  FDataSources.push_back(dataSource);
  UpdateBufferCount();
}

void TDataSet::RemoveDataSource(TDataSource* dataSource) {
  std::erase(FDataSources, dataSource);
  UpdateBufferCount();
}

// --- Field data ---------------------------------------------------------------------------

bool TDataSet::GetFieldData(TField* field, void* buffer, bool nativeFormat) const {
  // A null buffer has nothing to convert, so the call goes straight through.
  if (nativeFormat || !buffer)
    return GetFieldData(field, buffer);
  // Dates, times and BCD values pass through here on every read: their
  // native form fits on the stack.
  const auto size = static_cast<std::size_t>(std::max(field->DataSize(), 1)) + 2;
  std::array<char, 64> small{};
  std::vector<char> large;
  char* native = small.data();
  // Two extra bytes are reserved, so data of up to 62 bytes stays on the stack.
  if (size > small.size()) {
    large.assign(size, 0);
    native = large.data();
  }
  bool result = GetFieldData(field, native);
  // A field without a value leaves the caller's buffer as it was.
  if (result)
    DataConvert(field, native, buffer, false);
  return result;
}

void TDataSet::SetFieldData(TField* field, const void* buffer, bool nativeFormat) {
  if (nativeFormat || !buffer) {
    SetFieldData(field, buffer);
    return;
  }
  std::vector<char> native(static_cast<std::size_t>(std::max(field->DataSize(), 1)) + 2, 0);
  DataConvert(field, buffer, native.data(), true);
  SetFieldData(field, native.data());
}

// Converts between the form the program uses and the record's native one. Both buffers must be
// large enough for the field's type.
void TDataSet::DataConvert(TField* field, const void* source, void* dest, bool toNative) const {
  switch (field->DataType()) {
    case ftDate:
    case ftTime:
    case ftDateTime: {
      if (toNative) {
        TDateTime value = *static_cast<const TDateTime*>(source);
        TTimeStamp stamp = DateTimeToTimeStamp(value);
        TDateTimeRec rec{};
        if (field->DataType() == ftDate) {
          rec.Date = stamp.Date;
        } else if (field->DataType() == ftTime) {
          rec.Time = stamp.Time;
        } else {
          // A dataset may hold parts of a millisecond.
          const TFineTimeStamp fine = DateTimeToFineTimeStamp(value);
          // A native date and time is a count of milliseconds. The fine time is in tenths, so day
          // 2 with a time of 15 gives 172800001.5.
          rec.DateTime = static_cast<double>(fine.Date) * MSecsPerDay + fine.Time / 10.0;
        }
        // Dates and times take 4 bytes, the combined form 8.
        std::memcpy(dest, &rec, field->DataType() == ftDateTime ? 8 : 4);
      } else {
        TDateTimeRec rec{};
        std::memcpy(&rec, source, field->DataType() == ftDateTime ? 8 : 4);
        TDateTime value = 0;
        if (field->DataType() == ftDate) {
          value = rec.Date == 0 ? 0 : TimeStampToDateTime(TTimeStamp{0, rec.Date});
        } else if (field->DataType() == ftTime) {
          // Milliseconds since midnight become a fraction of a day: 43200000 gives 0.5.
          value = static_cast<TDateTime>(rec.Time) / MSecsPerDay;
        } else if (rec.DateTime != 0) {
          // The time stamp holds whole milliseconds, so the fraction is split off here and added
          // back below.
          const double whole = std::floor(rec.DateTime);
          value = TimeStampToDateTime(MSecsToTimeStamp(static_cast<Int64>(whole)));
          // A dataset may hold parts of a millisecond.
          const TDateTime part = (rec.DateTime - whole) / MSecsPerDay;
          // In a negative TDateTime the time part still counts away from zero: -1.25 is six in the
          // morning. A later moment is therefore a smaller number.
          value = value >= 0 ? value + part : value - part;
        }
        *static_cast<TDateTime*>(dest) = value;
      }
      break;
    }
    case ftBCD:
      if (toNative) {
        TBcd bcd;
        // The field's size is its number of decimals; a value that does not fit raises an error
        // instead of being cut.
        if (!CurrToBCD(*static_cast<const Currency*>(source), bcd, 32, field->Size()))
          DatabaseErrorFmt(DBConsts::SFieldOutOfRange, {field->DisplayName()});
        std::memcpy(dest, &bcd, sizeof(TBcd));
      } else {
        TBcd bcd;
        std::memcpy(&bcd, source, sizeof(TBcd));
        Currency value;
        if (!BCDToCurr(bcd, value))
          DatabaseErrorFmt(DBConsts::SFieldOutOfRange, {field->DisplayName()});
        *static_cast<Currency*>(dest) = value;
      }
      break;
    case ftWideString:
    case ftFixedWideChar:
      if (toNative) {
        const WideString& text = *static_cast<const WideString*>(source);
        // One character is kept for the terminator: 22 bytes hold 10 characters and a zero. Longer
        // text is cut, and the memset supplies the zeros behind it.
        std::size_t maxChars = static_cast<std::size_t>(std::max(field->DataSize() / 2 - 1, 0));
        std::size_t count = std::min(text.size(), maxChars);
        std::memset(dest, 0, static_cast<std::size_t>(field->DataSize()));
        std::memcpy(dest, text.data(), count * sizeof(char16_t));
      } else {
        const char16_t* chars = static_cast<const char16_t*>(source);
        std::size_t maxChars = static_cast<std::size_t>(std::max(field->DataSize() / 2, 0));
        std::size_t length = 0;
        // Stops at the terminator or at the field's end, so text that fills the whole field does
        // not read on.
        while (length < maxChars && chars[length] != 0)
          ++length;
        *static_cast<WideString*>(dest) = WideString(chars, length);
      }
      break;
    default:
      std::memcpy(dest, source, static_cast<std::size_t>(field->DataSize()));
      break;
  }
}

Integer TDataSet::Translate(const char* source, char* dest, bool) const {
  if (!source)
    return 0;
  std::size_t length = std::strlen(source);
  // memmove allows the two buffers to overlap; length + 1 takes the terminator along.
  if (dest && dest != source)
    std::memmove(dest, source, length + 1);
  return static_cast<Integer>(length);
}

Variant TDataSet::GetStateFieldValue(TDataSetState state, TField* field) {
  // Calculated and lookup fields have no separate value for another state, so they give Null.
  if (field->FieldKind() != fkData && field->FieldKind() != fkInternalCalc)
    return Null();
  TDataSetState saved;
  // The field reads through the dataset as if it were in the given state, and the real state
  // returns even if reading fails.
  SetTempState(state, saved);
  Variant result;
  TryFinally([&] { result = field->AsVariant(); }, [&] { RestoreState(saved); });
  return result;
}

bool TDataSet::GetStateFieldData(TDataSetState state, TField* field, void* buffer) {
  TDataSetState saved;
  SetTempState(state, saved);
  bool read = false;
  TryFinally([&] { read = GetFieldData(field, buffer); }, [&] { RestoreState(saved); });
  return read;
}

void TDataSet::SetStateFieldValue(TDataSetState state, TField* field, const Variant& value) {
  TDataSetState saved;
  SetTempState(state, saved);
  TryFinally([&] { field->SetAsVariant(value); }, [&] { RestoreState(saved); });
}

void TDataSet::GetCalcFields(TRecordBuffer buffer) {
  // Spares the OnCalcFields call when no field is calculated in either way.
  if (FCalcFieldsSize <= 0 && !FInternalCalcFields)
    return;
  TDataSetState saved;
  // The temporary state lasts through the lookups and OnCalcFields, and no link hears of it.
  SetTempState(dsCalcFields, saved);
  TryFinally([&] { CalculateFields(buffer); }, [&] { RestoreState(saved); });
}

void TDataSet::CalculateFields(TRecordBuffer buffer) {
  FCalcBuffer = buffer;
  if (FState != dsInternalCalc) {
    // Old results are cleared and lookups filled before OnCalcFields, so the handler can use
    // lookup values. In dsInternalCalc just the handler runs.
    ClearCalcFields(buffer);
    for (Integer i = 0; i < FieldCount(); ++i) {
      TField* field = FFields->Fields(i);
      if (field->FieldKind() == fkLookup)
        field->CalcLookupValue();
    }
  }
  DoOnCalcFields();
}

// --- Event firing ------------------------------------------------------------------------------

void TDataSet::DoBeforeOpen() {
  FireEvent(BeforeOpen);
}
void TDataSet::DoAfterOpen() {
  FireEvent(AfterOpen);
}
void TDataSet::DoBeforeClose() {
  FireEvent(BeforeClose);
}
void TDataSet::DoAfterClose() {
  FireEvent(AfterClose);
}
void TDataSet::DoBeforeInsert() {
  FireEvent(BeforeInsert);
}
void TDataSet::DoAfterInsert() {
  FireEvent(AfterInsert);
}
void TDataSet::DoBeforeEdit() {
  FireEvent(BeforeEdit);
}
void TDataSet::DoAfterEdit() {
  FireEvent(AfterEdit);
}
void TDataSet::DoBeforePost() {
  FireEvent(BeforePost);
}
void TDataSet::DoAfterPost() {
  FireEvent(AfterPost);
}
void TDataSet::DoBeforeCancel() {
  FireEvent(BeforeCancel);
}
void TDataSet::DoAfterCancel() {
  FireEvent(AfterCancel);
}
void TDataSet::DoBeforeDelete() {
  FireEvent(BeforeDelete);
}
void TDataSet::DoAfterDelete() {
  FireEvent(AfterDelete);
}
void TDataSet::DoBeforeScroll() {
  FireEvent(BeforeScroll);
}
void TDataSet::DoAfterScroll() {
  FireEvent(AfterScroll);
}
void TDataSet::DoBeforeRefresh() {
  FireEvent(BeforeRefresh);
}
void TDataSet::DoAfterRefresh() {
  FireEvent(AfterRefresh);
}
// Runs in dsInsert with the blank record active; an exception from the handler gives up the
// insert.
void TDataSet::DoOnNewRecord() {
  FireEvent(OnNewRecord);
}
// When it comes through GetCalcFields, the handler works on FCalcBuffer's record, which need not
// be the active one.
void TDataSet::DoOnCalcFields() {
  FireEvent(OnCalcFields);
}

// --- Published properties ----------------------------------------------------------------------

[[maybe_unused]] const bool kTDataSetProperties = RegisterProperties<TDataSet>(
    Property("Active", &TDataSet::Active, &TDataSet::SetActive).Default(false),
    Property("AutoCalcFields", &TDataSet::AutoCalcFields, &TDataSet::SetAutoCalcFields)
        .Default(true),
    Property("Filter", &TDataSet::Filter, &TDataSet::SetFilter),
    Property("Filtered", &TDataSet::Filtered, &TDataSet::SetFiltered).Default(false),
    Property("FilterOptions", &TDataSet::FilterOptions, &TDataSet::SetFilterOptions)
        .Default(TFilterOptions()),
    Property("BeforeOpen", &TDataSet::BeforeOpen, &TDataSet::BeforeOpen),
    Property("AfterOpen", &TDataSet::AfterOpen, &TDataSet::AfterOpen),
    Property("BeforeClose", &TDataSet::BeforeClose, &TDataSet::BeforeClose),
    Property("AfterClose", &TDataSet::AfterClose, &TDataSet::AfterClose),
    Property("BeforeInsert", &TDataSet::BeforeInsert, &TDataSet::BeforeInsert),
    Property("AfterInsert", &TDataSet::AfterInsert, &TDataSet::AfterInsert),
    Property("BeforeEdit", &TDataSet::BeforeEdit, &TDataSet::BeforeEdit),
    Property("AfterEdit", &TDataSet::AfterEdit, &TDataSet::AfterEdit),
    Property("BeforePost", &TDataSet::BeforePost, &TDataSet::BeforePost),
    Property("AfterPost", &TDataSet::AfterPost, &TDataSet::AfterPost),
    Property("BeforeCancel", &TDataSet::BeforeCancel, &TDataSet::BeforeCancel),
    Property("AfterCancel", &TDataSet::AfterCancel, &TDataSet::AfterCancel),
    Property("BeforeDelete", &TDataSet::BeforeDelete, &TDataSet::BeforeDelete),
    Property("AfterDelete", &TDataSet::AfterDelete, &TDataSet::AfterDelete),
    Property("BeforeScroll", &TDataSet::BeforeScroll, &TDataSet::BeforeScroll),
    Property("AfterScroll", &TDataSet::AfterScroll, &TDataSet::AfterScroll),
    Property("BeforeRefresh", &TDataSet::BeforeRefresh, &TDataSet::BeforeRefresh),
    Property("AfterRefresh", &TDataSet::AfterRefresh, &TDataSet::AfterRefresh),
    Property("OnCalcFields", &TDataSet::OnCalcFields, &TDataSet::OnCalcFields),
    Property("OnDeleteError", &TDataSet::OnDeleteError, &TDataSet::OnDeleteError),
    Property("OnEditError", &TDataSet::OnEditError, &TDataSet::OnEditError),
    Property("OnFilterRecord", &TDataSet::OnFilterRecord, &TDataSet::SetOnFilterRecord),
    Property("OnNewRecord", &TDataSet::OnNewRecord, &TDataSet::OnNewRecord),
    Property("OnPostError", &TDataSet::OnPostError, &TDataSet::OnPostError));
