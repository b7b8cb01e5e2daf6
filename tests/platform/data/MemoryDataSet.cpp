/*
 * Keeps the rows of a dataset in a vector and serves them to TDataSet through record buffers.
 * GetRecord moves FCursor and copies a row into a buffer, field reads and writes work on the
 * buffer that ActiveRecBuf picks for the state, and InternalPost copies it back. Rows are known by
 * an Id that also serves as bookmark. FIndexOfId maps it to the position, so Reindex must follow
 * each insertion or removal. Filters, Locate and Lookup examine a row without moving the cursor by
 * loading it into a temporary buffer in WithRow.
 */
#include "tests/platform/data/MemoryDataSet.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/runtime/Streams.h"
#include "platform/runtime/SysUtils.h"

// The stream of one blob value of a record buffer; a writing stream stores
// its bytes when it is destroyed.
class TMemoryDataSet::TBlobStream : public TMemoryStream {
 public:
  TBlobStream(TMemoryDataSet* dataSet, TField* field, AnsiString* value, bool writing)
      : FDataSet(dataSet), FField(field), FValue(value), FWriting(writing) {
    if (!writing && !value->empty())
      WriteBuffer(value->data(), static_cast<LongInt>(value->size()));
    // Loading leaves the position at the end, so it is reset for the reader to start at the first
    // byte.
    SetPosition(0);
  }
  // The written bytes reach the record only here, so a writing stream must be destroyed before the
  // record is posted and while its buffer still exists.
  ~TBlobStream() override {
    if (!FWriting)
      return;
    FValue->assign(Bytes());
    // Sent after the assignment, so that listeners who read the field see the new value.
    FDataSet->DataEvent(deFieldChange, reinterpret_cast<TEventInfo>(FField));
  }

 private:
  TMemoryDataSet* FDataSet;
  TField* FField;
  // Points into the Blobs of a record buffer and is not owned.
  AnsiString* FValue;
  bool FWriting;
};

TMemoryDataSet::TMemoryDataSet(TComponent* owner) : TDataSet(owner) {
  // A bookmark is the Id of a row, copied as raw bytes.
  SetBookmarkSize(sizeof(Integer));
}

// Closes here because the base destructor can no longer reach the overrides of this class, such as
// InternalClose and FreeRecordBuffer.
TMemoryDataSet::~TMemoryDataSet() {
  Destroying();
  Close();
}

// --- Opening ------------------------------------------------------------------------------------

void TMemoryDataSet::InternalOpen() {
  if (DefaultFields())
    CreateFields();
  // Needs the fields to exist, so default fields are created first.
  BindFields(true);
  // The layout is worked out anew at each opening, since the definitions may have changed while
  // the dataset was closed.
  FOffsets.clear();
  FSizes.clear();
  FDataSize = 0;
  for (Integer i = 0; i < FieldDefs()->Count(); ++i) {
    TFieldDef* def = FieldDefs()->Items(i);
    Integer size = 0;
    // Blobs keep size 0 in the fixed part, because their bytes live in Blobs. They still take a
    // flag byte, so that offsets and columns keep the same index.
    if (TFieldClass fieldClass = GetFieldClass(def->DataType());
        fieldClass && !IsBlobType(def->DataType())) {
      // A temporary field without owner tells how many bytes its type needs. The size has to be
      // set first, as it can affect the result.
      std::unique_ptr<TField> probe(fieldClass.Create(nullptr));
      if (def->Size() > 0)
        probe->SetSize(def->Size());
      size = probe->DataSize();
    }
    FOffsets.push_back(FDataSize);
    FSizes.push_back(size);
    // The extra byte in front of each value is the null flag, 0 for null. An integer of 4 bytes as
    // first column takes bytes 0 to 4, and the next column starts at 5.
    FDataSize += size + 1;
  }
  // Rows outlive closing, so existing ones are brought to the current layout. Added bytes are
  // zero, which reads as null.
  for (Row& row : FRows) {
    row.Data.resize(static_cast<std::size_t>(FDataSize));
    row.Blobs.resize(FOffsets.size());
  }
  // Stands before the first row, so the first gmNext lands on index 0.
  FCursor = -1;
  FCursorOpen = true;
}

void TMemoryDataSet::InternalClose() {
  // Comes before the default fields are destroyed, because it works on them.
  BindFields(false);
  if (DefaultFields())
    DestroyFields();
  FCursorOpen = false;
}

// --- Record buffers ---------------------------------------------------------------------------

TRecordBuffer TMemoryDataSet::AllocRecordBuffer() {
  // The handle is a Buffer in disguise and belongs to the caller until FreeRecordBuffer. Zeroed
  // data means that every field starts as null.
  auto* buffer = new Buffer;
  buffer->Record.Data.assign(static_cast<std::size_t>(FDataSize), 0);
  buffer->Record.Blobs.resize(FOffsets.size());
  buffer->Calc.assign(static_cast<std::size_t>(CalcFieldsSize()), 0);
  return reinterpret_cast<TRecordBuffer>(buffer);
}

void TMemoryDataSet::FreeRecordBuffer(TRecordBuffer& buffer) {
  delete AsBuffer(buffer);
  buffer = nullptr;
}

Integer TMemoryDataSet::IndexOfId(Integer id) const {
  auto it = FIndexOfId.find(id);
  return it == FIndexOfId.end() ? -1 : it->second;
}

// An insertion or removal shifts the positions of the rows behind it, so the whole map is rebuilt
// rather than patched.
void TMemoryDataSet::Reindex() {
  FIndexOfId.clear();
  for (std::size_t i = 0; i < FRows.size(); ++i)
    FIndexOfId[FRows[i].Id] = static_cast<Integer>(i);
}

// The index must be a valid row. Calculated values are cleared, because those left in the buffer
// belong to the record it held before.
void TMemoryDataSet::FillBuffer(Buffer* buffer, Integer index) const {
  buffer->Record = FRows[static_cast<std::size_t>(index)];
  buffer->Flag = bfCurrent;
  std::fill(buffer->Calc.begin(), buffer->Calc.end(), 0);
}

bool TMemoryDataSet::RecordAccepted(Integer index) {
  if (!Filtered() || !OnFilterRecord())
    return true;
  // Starts as true, so a handler that leaves it alone keeps the row.
  bool accept = true;
  WithRow(index, [&] { OnFilterRecord()(this, accept); });
  return accept;
}

// Moves in the wanted direction until a row passes the filter. With five rows and the cursor on 4,
// gmNext parks it on 5 and returns grEOF, and a following gmPrior comes back to 4. The front works
// the same way with -1.
TGetResult TMemoryDataSet::GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) {
  ++FGetRecordCalls;
  for (;;) {
    switch (mode) {
      case gmNext:
        if (FCursor >= RowCount() - 1) {
          FCursor = RowCount();
          return grEOF;
        }
        ++FCursor;
        break;
      case gmPrior:
        if (FCursor <= 0) {
          FCursor = -1;
          return grBOF;
        }
        --FCursor;
        break;
      case gmCurrent:
        if (FCursor < 0 || FCursor >= RowCount()) {
          if (doCheck)
            DatabaseError(DBConsts::SRecordNotFound, this);
          return grError;
        }
        break;
    }
    if (RecordAccepted(FCursor))
      break;
    // The current row does not change between rounds, so a rejected one would loop for ever.
    if (mode == gmCurrent)
      return grError;
  }
  FillBuffer(AsBuffer(buffer), FCursor);
  // Runs after the copy, since calculations read the fields of this record and the copy clears the
  // calculated part.
  GetCalcFields(buffer);
  return grOK;
}

void TMemoryDataSet::InternalInitRecord(TRecordBuffer buffer) {
  Buffer* b = AsBuffer(buffer);
  std::fill(b->Record.Data.begin(), b->Record.Data.end(), 0);
  for (AnsiString& blob : b->Record.Blobs)
    blob.clear();
  b->Record.Id = 0;
}

void TMemoryDataSet::ClearCalcFields(TRecordBuffer buffer) {
  std::vector<char>& calc = AsBuffer(buffer)->Calc;
  std::fill(calc.begin(), calc.end(), 0);
}

// Decides which record the fields see: the calculation buffer, the row under test in a filter or
// the active record. It gives null for an empty dataset, except while inserting, when the new
// record is already there.
TMemoryDataSet::Buffer* TMemoryDataSet::ActiveRecBuf() const {
  switch (State()) {
    case dsCalcFields:
    case dsInternalCalc:
      return AsBuffer(CalcBuffer());
    case dsFilter:
      return FFilterBuffer;
    default:
      if (IsEmpty() && State() != dsInsert)
        return nullptr;
      return AsBuffer(ActiveBuffer());
  }
}

// --- Field data --------------------------------------------------------------------------------

bool TMemoryDataSet::GetFieldData(TField* field, void* buffer) const {
  Buffer* record = ActiveRecBuf();
  if (!record)
    return false;
  // The active buffer supplies only the Id here, and the value comes from the stored row, which an
  // edit leaves untouched until it is posted. A record that was never posted has no row and so no
  // old value.
  if (State() == dsOldValue) {
    Integer index = IndexOfId(record->Record.Id);
    if (index < 0)
      return false;
    const Row& row = FRows[static_cast<std::size_t>(index)];
    Integer column = field->FieldNo() - 1;
    if (column < 0)
      return false;
    const char* data = row.Data.data() + FOffsets[static_cast<std::size_t>(column)];
    if (IsBlobType(field->DataType()))
      return !row.Blobs[static_cast<std::size_t>(column)].empty();
    if (data[0] == 0)
      return false;
    // A null buffer only asks whether there is a value. Otherwise the caller must provide room for
    // DataSize bytes.
    if (buffer)
      std::memcpy(buffer, data + 1, static_cast<std::size_t>(field->DataSize()));
    return true;
  }
  const char* data;
  if (field->FieldNo() > 0) {
    std::size_t column = static_cast<std::size_t>(field->FieldNo() - 1);
    if (IsBlobType(field->DataType()))
      return !record->Record.Blobs[column].empty();
    data = record->Record.Data.data() + FOffsets[column];
  } else if (field->FieldKind() == fkCalculated || field->FieldKind() == fkLookup) {
    // Calculated and lookup fields have no column and lie in Calc at their own offset, with the
    // same flag byte in front.
    data = record->Calc.data() + field->Offset();
  } else {
    return false;
  }
  if (data[0] == 0)
    return false;
  if (buffer)
    std::memcpy(buffer, data + 1, static_cast<std::size_t>(field->DataSize()));
  return true;
}

void TMemoryDataSet::SetFieldData(TField* field, const void* buffer) {
  CheckActive();
  Buffer* record = ActiveRecBuf();
  if (!record)
    record = AsBuffer(ActiveBuffer());
  char* data;
  if (field->FieldNo() > 0) {
    if (!IsEditMode(State()))
      DatabaseError(DBConsts::SNotEditing, this);
    if (field->ReadOnly() && State() != dsSetKey)
      DatabaseErrorFmt(DBConsts::SFieldReadOnly, {field->DisplayName()}, this);
    // Comes before any byte is written, so an exception from validation leaves the old value in
    // place.
    field->Validate(buffer);
    data = record->Record.Data.data() + FOffsets[static_cast<std::size_t>(field->FieldNo() - 1)];
  } else {
    data = record->Calc.data() + field->Offset();
  }
  // A null pointer stores null: the flag becomes 0 and the value bytes are zeroed.
  data[0] = buffer ? 1 : 0;
  std::size_t size = static_cast<std::size_t>(field->DataSize());
  if (buffer)
    std::memcpy(data + 1, buffer, size);
  else
    std::memset(data + 1, 0, size);
  // Values set while calculating or filtering are not edits by the user, so no change is announced
  // for them.
  if (State() != dsCalcFields && State() != dsFilter && State() != dsNewValue)
    DataEvent(deFieldChange, reinterpret_cast<TEventInfo>(field));
}

TStream* TMemoryDataSet::CreateBlobStream(TField* field, TBlobStreamMode mode) {
  Buffer* record = ActiveRecBuf();
  // Without a record or a stored column the caller gets an empty stream that is tied to nothing.
  // In both cases the caller owns the result.
  if (!record || field->FieldNo() <= 0)
    return new TMemoryStream;
  bool writing = mode != bmRead;
  if (writing && !IsEditMode(State()))
    DatabaseError(DBConsts::SNotEditing, this);
  AnsiString* value = &record->Record.Blobs[static_cast<std::size_t>(field->FieldNo() - 1)];
  // The old content goes at once, so opening for writing and writing nothing leaves the field
  // null.
  if (mode == bmWrite)
    value->clear();
  return new TBlobStream(this, field, value, writing);
}

// --- Editing ------------------------------------------------------------------------------------

void TMemoryDataSet::InternalPost() {
  // Runs before the rows are touched, so an exception raised there leaves them as they were.
  TDataSet::InternalPost();
  Buffer* record = AsBuffer(ActiveBuffer());
  if (State() == dsEdit) {
    Integer index = IndexOfId(record->Record.Id);
    FRows[static_cast<std::size_t>(index)] = record->Record;
    FCursor = index;
    return;
  }
  Row row = record->Record;
  // The row gets a fresh Id, while the buffer keeps its old one for the moment, because that still
  // tells where to insert.
  row.Id = FNextId++;
  Integer index = RowCount();
  // An appended record is flagged bfEOF and goes to the end. Otherwise the Id in the buffer names
  // the row to insert before: with that row at index 2 the new one takes index 2 and the old one
  // moves to 3. An unknown Id also means the end.
  if (record->Flag != bfEOF) {
    Integer before = IndexOfId(record->Record.Id);
    if (before >= 0)
      index = before;
  }
  FRows.insert(FRows.begin() + index, row);
  Reindex();
  // From here on the buffer stands for the stored row, so bookmarks and later edits find it.
  record->Record.Id = row.Id;
  FCursor = index;
}

void TMemoryDataSet::InternalDelete() {
  Integer index = IndexOfId(AsBuffer(ActiveBuffer())->Record.Id);
  FRows.erase(FRows.begin() + index);
  Reindex();
  // The index now names the row that followed the deleted one, or lies just past the end if the
  // last row was deleted.
  FCursor = index;
}

// --- Positions and bookmarks
// ----------------------------------------------------------------------

void TMemoryDataSet::InternalSetToRecord(TRecordBuffer buffer) {
  Integer index = IndexOfId(AsBuffer(buffer)->Record.Id);
  // An Id without a row leaves the cursor where it is, while a bookmark without one raises an
  // error.
  if (index >= 0)
    FCursor = index;
}

void TMemoryDataSet::InternalGotoBookmark(const void* bookmark) {
  Integer id;
  std::memcpy(&id, bookmark, sizeof(id));
  Integer index = IndexOfId(id);
  if (index < 0)
    DatabaseError(DBConsts::SRecordNotFound, this);
  FCursor = index;
}

void TMemoryDataSet::GetBookmarkData(TRecordBuffer buffer, void* data) const {
  std::memcpy(data, &AsBuffer(buffer)->Record.Id, sizeof(Integer));
}

void TMemoryDataSet::SetBookmarkData(TRecordBuffer buffer, const void* data) {
  // Writes into the Id of the buffer, which InternalPost later reads as the insert position.
  std::memcpy(&AsBuffer(buffer)->Record.Id, data, sizeof(Integer));
}

TBookmarkFlag TMemoryDataSet::GetBookmarkFlag(TRecordBuffer buffer) const {
  return AsBuffer(buffer)->Flag;
}

void TMemoryDataSet::SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) {
  AsBuffer(buffer)->Flag = flag;
}

bool TMemoryDataSet::BookmarkValid(const TBookmark& bookmark) const {
  // The size is checked first, because the copy below reads a full Integer.
  if (bookmark.size() != sizeof(Integer))
    return false;
  Integer id;
  std::memcpy(&id, bookmark.data(), sizeof(id));
  return IndexOfId(id) >= 0;
}

// An empty bookmark sorts after every other.
Integer TMemoryDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) const {
  if (a.empty() || b.empty())
    return a.empty() == b.empty() ? 0 : (a.empty() ? 1 : -1);
  Integer idA, idB;
  std::memcpy(&idA, a.data(), sizeof(idA));
  std::memcpy(&idB, b.data(), sizeof(idB));
  // The order is that of the current positions, not of the Ids, since a row inserted in the middle
  // has a higher Id than its followers.
  Integer indexA = IndexOfId(idA);
  Integer indexB = IndexOfId(idB);
  return indexA < indexB ? -1 : (indexA > indexB ? 1 : 0);
}

Integer TMemoryDataSet::GetRecNo() const {
  Buffer* record = ActiveRecBuf();
  if (!record || State() == dsInsert)
    return -1;
  Integer index = IndexOfId(record->Record.Id);
  // Without a filter the number is the position plus one, and an unknown Id gives 0.
  if (!Filtered() || index < 0)
    return index + 1;
  Integer number = 0;
  // With a filter, only accepted rows up to this one count: if indexes 0, 2 and 4 pass, the row at
  // index 2 is number 2. The handler runs for every row on the way. The const_cast is needed
  // because testing a row switches the state for a moment.
  for (Integer i = 0; i <= index; ++i)
    if (const_cast<TMemoryDataSet*>(this)->RecordAccepted(i))
      ++number;
  return number;
}

void TMemoryDataSet::SetRecNo(Integer value) {
  CheckBrowseMode();
  if (value < 1 || value > RowCount() || value == RecNo())
    return;
  // Comes before the cursor moves, so a handler that aborts leaves the position unchanged.
  DoBeforeScroll();
  FCursor = value - 1;
  Resync({rmCenter});
  DoAfterScroll();
}

Integer TMemoryDataSet::GetRecordCount() const {
  if (!Filtered())
    return RowCount();
  Integer count = 0;
  for (Integer i = 0; i < RowCount(); ++i)
    if (const_cast<TMemoryDataSet*>(this)->RecordAccepted(i))
      ++count;
  return count;
}

// --- Filtering and searching
// ----------------------------------------------------------------------

void TMemoryDataSet::SetFiltered(bool value) {
  if (value == Filtered())
    return;
  // Ends a pending edit while the old filter still applies. Afterwards First reloads the buffers,
  // since the row shown may no longer be accepted.
  if (Active())
    CheckBrowseMode();
  TDataSet::SetFiltered(value);
  if (Active())
    First();
}

void TMemoryDataSet::SetOnFilterRecord(TFilterRecordEvent value) {
  if (Active())
    CheckBrowseMode();
  TDataSet::SetOnFilterRecord(std::move(value));
  if (Active() && Filtered())
    First();
}

template <typename Body>
void TMemoryDataSet::WithRow(Integer index, Body body) {
  // Lets the body read a row through the ordinary fields: the row is loaded into a buffer of its
  // own, and dsFilter makes ActiveRecBuf return it.
  std::unique_ptr<Buffer> buffer(AsBuffer(AllocRecordBuffer()));
  FillBuffer(buffer.get(), index);
  // The previous buffer is kept so that calls can nest, for example a Lookup inside a filter
  // handler.
  Buffer* saved = FFilterBuffer;
  FFilterBuffer = buffer.get();
  TDataSetState savedState;
  SetTempState(dsFilter, savedState);
  // State and buffer are restored even if the body throws. Otherwise the fields would go on
  // reading a buffer that is about to be freed.
  TryFinally(body, [&] {
    RestoreState(savedState);
    FFilterBuffer = saved;
  });
}

bool TMemoryDataSet::RowMatches(Integer index, const std::vector<TField*>& fields,
                                const Variant& values, TLocateOptions options) {
  bool matches = true;
  WithRow(index, [&] {
    for (std::size_t i = 0; i < fields.size() && matches; ++i) {
      // A single field takes a plain value. Several fields need an array with one element per
      // field, in the same order.
      Variant wanted = fields.size() == 1 && !VarIsArray(values)
                           ? values
                           : VarArrayGet(values, {static_cast<Integer>(i)});
      Variant actual = fields[i]->Value();
      // Null matches only null, and is settled first so that it never reaches the comparisons.
      if (VarIsNull(wanted) || VarIsNull(actual)) {
        matches = VarIsNull(wanted) && VarIsNull(actual);
      } else if (VarIsStr(actual)) {
        AnsiString a = VarToStr(actual);
        AnsiString w = VarToStr(wanted);
        // Cuts the row's text to the length of the wanted one, so "Row" matches "Row 12". It
        // happens before the comparison and so works with either case rule.
        if (options.Contains(loPartialKey))
          a = a.substr(0, w.size());
        matches = options.Contains(loCaseInsensitive) ? AnsiSameText(a, w) : a == w;
      } else {
        matches = VarCompareValue(actual, wanted) == vrEqual;
      }
    }
  });
  return matches;
}

Integer TMemoryDataSet::FindRow(const AnsiString& keyFields, const Variant& keyValues,
                                TLocateOptions options) {
  std::vector<TField*> fields = GetFieldList(keyFields);
  // Scans from the top and returns the first match. The filter is asked first, so hidden rows are
  // never found.
  for (Integer i = 0; i < RowCount(); ++i)
    if (RecordAccepted(i) && RowMatches(i, fields, keyValues, options))
      return i;
  return -1;
}

bool TMemoryDataSet::Locate(const AnsiString& keyFields, const Variant& keyValues,
                            TLocateOptions options) {
  CheckBrowseMode();
  Integer index = FindRow(keyFields, keyValues, options);
  // A miss leaves the cursor in place and fires no scroll events.
  if (index < 0)
    return false;
  DoBeforeScroll();
  FCursor = index;
  Resync({rmExact, rmCenter});
  DoAfterScroll();
  return true;
}

Variant TMemoryDataSet::Lookup(const AnsiString& keyFields, const Variant& keyValues,
                               const AnsiString& resultFields) {
  Integer index = FindRow(keyFields, keyValues, {});
  if (index < 0)
    return Null();
  Variant result;
  // The fields are read while the found row is loaded, so the active record and the cursor stay
  // where they are.
  WithRow(index, [&] { result = FieldValues(resultFields); });
  return result;
}
