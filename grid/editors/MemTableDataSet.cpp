/*
 * Presents an in-memory record list through the usual dataset protocol of open, fetch, edit, post,
 * bookmark, filter and search. FCursor is an index into the list; GetRecord moves it and copies
 * the record found into a Buffer, and field reads and writes then work on that copy. A post
 * carries the copy back into the stored record or inserts a new one. Buffers and bookmarks name a
 * record by its ID, which FRecordOfID turns into a pointer, so the map has to follow list changes
 * through RecordsListChanged. Opening lines up field numbers with structure columns, and the field
 * access code relies on that: FieldNo n is column n - 1.
 */
#include "grid/editors/MemTableDataSet.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>

#include "grid/editors/MemTableStream.h"
#include "platform/runtime/SysUtils.h"

namespace {

// Writes value into dest in the native form of field's data type (the form
// of the record buffers that TField reads).
void ValueToNative(const TDataSet* dataSet, TField* field, const Variant& value, void* dest) {
  switch (field->DataType()) {
    case ftSmallint: {
      SmallInt v = static_cast<SmallInt>(static_cast<Integer>(value));
      std::memcpy(dest, &v, sizeof(v));
      return;
    }
    case ftWord: {
      Word v = static_cast<Word>(static_cast<Integer>(value));
      std::memcpy(dest, &v, sizeof(v));
      return;
    }
    case ftInteger:
    case ftAutoInc: {
      Integer v = static_cast<Integer>(value);
      std::memcpy(dest, &v, sizeof(v));
      return;
    }
    case ftLargeint: {
      Int64 v = static_cast<long>(VarAsType(value, varInt64));
      std::memcpy(dest, &v, sizeof(v));
      return;
    }
    case ftBoolean: {
      // True is written as -1, all bits set; NativeToValue accepts a value other than zero as
      // true.
      SmallInt v = static_cast<bool>(value) ? -1 : 0;
      std::memcpy(dest, &v, sizeof(v));
      return;
    }
    case ftFloat:
    case ftCurrency: {
      Double v = static_cast<Double>(value);
      std::memcpy(dest, &v, sizeof(v));
      return;
    }
    case ftBCD: {
      // The buffer layout of this type is left to DataConvert: true converts to native form here,
      // and false converts back in NativeToValue.
      Currency v = static_cast<Currency>(value);
      dataSet->DataConvert(field, &v, dest, true);
      return;
    }
    case ftFMTBcd: {
      TBcd v = VarToBcd(value);
      std::memcpy(dest, &v, sizeof(v));
      return;
    }
    case ftDate:
    case ftTime:
    case ftDateTime: {
      TDateTime v = VarToDateTime(value);
      dataSet->DataConvert(field, &v, dest, true);
      return;
    }
    case ftTimeStamp:
    case ftOraTimeStamp: {
      TSQLTimeStamp v = VarToSQLTimeStamp(value);
      std::memcpy(dest, &v, sizeof(v));
      return;
    }
    case ftWideString:
    case ftFixedWideChar: {
      WideString v = VarToWideStr(value);
      dataSet->DataConvert(field, &v, dest, true);
      return;
    }
    case ftBytes:
    case ftVarBytes: {
      AnsiString bytes = MTStream::BytesOf(value);
      // Longer values are cut to the field's Size and the buffer is zeroed first, so shorter ones
      // end in zeros. With Size 8 and three bytes of data, ftVarBytes gets the length 3, the three
      // bytes and then zeros; ftBytes has no length prefix.
      std::size_t size = static_cast<std::size_t>(field->Size());
      bytes.resize(std::min(bytes.size(), size));
      char* out = static_cast<char*>(dest);
      std::memset(out, 0, static_cast<std::size_t>(field->DataSize()));
      if (field->DataType() == ftVarBytes) {
        Word length = static_cast<Word>(bytes.size());
        std::memcpy(out, &length, sizeof(length));
        out += sizeof(length);
      }
      std::memcpy(out, bytes.data(), bytes.size());
      return;
    }
    default: {
      AnsiString text = VarToStr(value);
      // One byte of DataSize is kept for the terminator: a DataSize of 21 holds up to 20 bytes of
      // text. NativeToValue finds the end of the text by that terminator.
      std::size_t size = static_cast<std::size_t>(std::max(field->DataSize() - 1, 0));
      text.resize(std::min(text.size(), size));
      std::memcpy(dest, text.c_str(), text.size() + 1);
      return;
    }
  }
}

// The value of a native buffer of field's data type.
Variant NativeToValue(const TDataSet* dataSet, TField* field, const void* source) {
  switch (field->DataType()) {
    case ftSmallint: {
      SmallInt v;
      std::memcpy(&v, source, sizeof(v));
      return v;
    }
    case ftWord: {
      Word v;
      std::memcpy(&v, source, sizeof(v));
      // Widened so that the upper half of the Word range stays positive: 40000 would not fit a
      // SmallInt.
      return static_cast<Integer>(v);
    }
    case ftInteger:
    case ftAutoInc: {
      Integer v;
      std::memcpy(&v, source, sizeof(v));
      return v;
    }
    case ftLargeint: {
      Int64 v;
      std::memcpy(&v, source, sizeof(v));
      return static_cast<long long>(v);
    }
    case ftBoolean: {
      SmallInt v;
      std::memcpy(&v, source, sizeof(v));
      return v != 0;
    }
    case ftFloat:
    case ftCurrency: {
      Double v;
      std::memcpy(&v, source, sizeof(v));
      return v;
    }
    case ftBCD: {
      Currency v;
      dataSet->DataConvert(field, source, &v, false);
      return v;
    }
    case ftFMTBcd: {
      TBcd v;
      std::memcpy(&v, source, sizeof(v));
      return VarFMTBcdCreate(v);
    }
    case ftDate:
    case ftTime:
    case ftDateTime: {
      TDateTime v;
      dataSet->DataConvert(field, source, &v, false);
      return VarFromDateTime(v);
    }
    case ftTimeStamp:
    case ftOraTimeStamp: {
      TSQLTimeStamp v;
      std::memcpy(&v, source, sizeof(v));
      return VarSQLTimeStampCreate(v);
    }
    case ftWideString:
    case ftFixedWideChar: {
      WideString v;
      dataSet->DataConvert(field, source, &v, false);
      return v;
    }
    case ftBytes:
    case ftVarBytes: {
      const char* in = static_cast<const char*>(source);
      // ftBytes has no stored length, so the full Size comes back, padding zeros included.
      // ftVarBytes uses its prefix, limited to Size so that the read stays inside the data area.
      std::size_t length = static_cast<std::size_t>(field->Size());
      if (field->DataType() == ftVarBytes) {
        Word stored;
        std::memcpy(&stored, in, sizeof(stored));
        length = std::min<std::size_t>(stored, length);
        in += sizeof(stored);
      }
      return MTStream::ByteArrayOf(AnsiString(in, length));
    }
    default:
      return AnsiString(static_cast<const char*>(source));
  }
}

// The structure field class that holds a runtime field type.
TMTDataFieldClassXo FieldClassOfType(TFieldType type) {
  switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftAutoInc:
    case ftLargeint:
    case ftFMTBcd:
      return MTDataFieldClassXo<TMTNumericDataFieldXo>();
    case ftDate:
    case ftTime:
    case ftDateTime:
      return MTDataFieldClassXo<TMTDateTimeDataFieldXo>();
    case ftBoolean:
      return MTDataFieldClassXo<TMTBooleanDataFieldXo>();
    case ftTimeStamp:
    case ftOraTimeStamp:
      return MTDataFieldClassXo<TMTSQLTimeStampDataFieldXo>();
    case ftVariant:
    case ftBytes:
    case ftVarBytes:
      return MTDataFieldClassXo<TMTVariantDataFieldXo>();
    default:
      // Blob types are taken as a range of the enumeration. The text and GUID types that lie
      // inside this range are excluded and get the string class below.
      if (type >= ftBlob && type <= ftWideMemo && !(type >= ftFixedChar && type <= ftWideString) &&
          type != ftGuid && type != ftFixedWideChar && type != ftVariant)
        return MTDataFieldClassXo<TMTBlobDataFieldXo>();
      return MTDataFieldClassXo<TMTStringDataFieldXo>();
  }
}

}  // namespace

// The stream of one blob value of a record buffer; a writing stream stores
// its bytes into the buffer's value when it is destroyed.
class TMemTableXo::TBlobStream : public TMemoryStream {
 public:
  TBlobStream(TMemTableXo* dataSet, TField* field, Variant* value, bool writing)
      : FDataSet(dataSet), FField(field), FValue(value), FWriting(writing) {
    AnsiString bytes = VarIsNull(*value) ? AnsiString() : MTStream::BytesOf(*value);
    if (!writing && !bytes.empty())
      WriteBuffer(bytes.data(), static_cast<LongInt>(bytes.size()));
    // Loading leaves the position at the end; it goes back to the start so that the first read
    // returns the first byte.
    SetPosition(0);
  }
  // Written data reaches the record buffer only here, so a writer has to free the stream before
  // the record is posted. An empty stream stores Null, which makes the field read as null. The
  // change event comes last so that its listeners already see the new value.
  ~TBlobStream() override {
    if (!FWriting)
      return;
    AnsiString bytes(Bytes());
    *FValue = bytes.empty() ? Null() : Variant(bytes);
    FDataSet->DataEvent(deFieldChange, reinterpret_cast<TEventInfo>(FField));
  }

 private:
  TMemTableXo* FDataSet;
  TField* FField;
  // Points into the Values of a record buffer and is not owned. The buffer must not be freed or
  // its Values resized while the stream is alive.
  Variant* FValue;
  bool FWriting;
};

TMemTableXo::TMemTableXo(TComponent* owner) : TDataSet(owner) {
  // A bookmark is just the record's ID, so it still names the same record after inserts or sorting
  // have changed its index.
  SetBookmarkSize(sizeof(Integer));
  FOwnData = std::make_unique<TMemTableDataXo>();
  FData = FOwnData.get();
  FData->AddDataOwner(this);
}

// Closing has to happen here, while the overrides of this class are still in force and FData is
// still usable; in the base destructor InternalClose would no longer reach this class. The owner
// registration is dropped only after that.
TMemTableXo::~TMemTableXo() {
  Destroying();
  Close();
  if (FData)
    FData->RemoveDataOwner(this);
}

// Null selects the dataset's own container. The dataset must be closed, because the fields and
// FRecordOfID of an open one belong to the old container. The registration moves along with FData,
// so list notifications come from the container being shown.
void TMemTableXo::SetMemTableData(TMemTableDataXo* value) {
  CheckInactive();
  if (!value)
    value = FOwnData.get();
  if (value == FData)
    return;
  if (FData)
    FData->RemoveDataOwner(this);
  FData = value;
  FData->AddDataOwner(this);
}

void TMemTableXo::DetachMemTableData() {
  // Close comes first, while FData still points at the container the open fields and the record
  // map were built from. Afterwards the dataset falls back to its own container.
  Close();
  FData = FOwnData.get();
  FData->AddDataOwner(this);
}

void TMemTableXo::SetCachedUpdates(bool value) {
  if (Active())
    CheckBrowseMode();
  RecordsList()->SetCachedUpdates(value);
}

// --- Opening ------------------------------------------------------------------------------------

void TMemTableXo::CreateStructFromFieldDefs() {
  TMTDataStructXo* structure = FData->DataStruct();
  WithUpdate(*structure, [&] {
    for (Integer i = 0; i < FieldDefs()->Count(); ++i) {
      TFieldDef* def = FieldDefs()->Items(i);
      TMTDataFieldXo* field = structure->CreateField(FieldClassOfType(def->DataType()));
      // The type is assigned before HasSize is asked. A size of 0 in the definition leaves the
      // structure field's own size alone.
      field->AssignDataType(def->DataType());
      field->SetFieldName(def->Name());
      if (field->HasSize() && def->Size() > 0)
        field->SetSize(def->Size());
      field->SetRequired(def->Required());
    }
  });
}

// Brings structure and FieldDefs into agreement in one of two directions. An empty structure is
// built from FieldDefs; otherwise the structure wins and FieldDefs are rewritten in its order.
// Either way definition i describes column i, which makes FieldNo - 1 usable as a column index.
void TMemTableXo::InternalInitFieldDefs() {
  TMTDataStructXo* structure = FData->DataStruct();
  if (structure->Count() == 0) {
    CreateStructFromFieldDefs();
    return;
  }
  FieldDefs()->Clear();
  for (Integer i = 0; i < structure->Count(); ++i) {
    TMTDataFieldXo* field = structure->Fields(i);
    TFieldType type = field->GetDataType();
    Integer size = field->HasSize() ? field->Size() : 0;
    if (type == ftString || type == ftFixedChar || type == ftWideString)
      size = std::max(size, 1);
    FieldDefs()->Add(field->FieldName(), type, size, field->Required());
  }
}

// The order matters: the definitions must exist before fields are created from them, and
// BindFields must have run before FieldNo can be used to find a field's structure column.
void TMemTableXo::InternalOpen() {
  InternalInitFieldDefs();
  if (DefaultFields())
    CreateFields();
  BindFields(true);
  TMTDataStructXo* structure = FData->DataStruct();
  for (Integer i = 0; i < FieldCount(); ++i) {
    TField* field = Fields()->Fields(i);
    // Only fields created automatically take their properties from the structure; persistent
    // fields keep their own settings.
    if (field->FieldNo() > 0 && DefaultFields())
      structure->Fields(field->FieldNo() - 1)->AssignPropsToField(field);
  }
  RebuildRecordMap();
  // Before the first record, so that the first gmNext steps to index 0.
  FCursor = -1;
  FCursorOpen = true;
}

void TMemTableXo::InternalClose() {
  BindFields(false);
  if (DefaultFields())
    DestroyFields();
  // The map holds plain pointers to records owned by the list, so none are kept past closing.
  FRecordOfID.clear();
  FCursorOpen = false;
}

// --- Records ------------------------------------------------------------------------------------

void TMemTableXo::RebuildRecordMap() {
  FRecordOfID.clear();
  TRecordsListXo* list = RecordsList();
  for (Integer i = 0; i < list->Count(); ++i)
    FRecordOfID[list->GetRecord(i)->RecordID()] = list->GetRecord(i);
}

TMemoryRecordXo* TMemTableXo::RecordOfID(Integer id) const {
  auto it = FRecordOfID.find(id);
  return it == FRecordOfID.end() ? nullptr : it->second;
}

// Keeps FRecordOfID in step with the list. Single inserts and removals touch one entry, while a
// change of the whole list rebuilds the map. The view is refreshed only in browse state, since a
// resync during an edit would overwrite the values being typed.
void TMemTableXo::RecordsListChanged(TMemoryRecordXo* record, Integer, TRecordsListNotifyXo kind) {
  switch (kind) {
    case rlnInserted:
      FRecordOfID[record->RecordID()] = record;
      return;
    case rlnRemoved:
      FRecordOfID.erase(record->RecordID());
      return;
    case rlnListChanged:
      RebuildRecordMap();
      if (Active() && State() == dsBrowse) {
        // From before the first record, Resync settles on the first visible one instead of an
        // index that may now belong to a different record.
        FCursor = -1;
        Resync({});
      }
      return;
    default:
      return;
  }
}

// The dataset sees an opaque pointer, but it is a C++ object with vectors inside, so it has to be
// released through FreeRecordBuffer or as a Buffer, never as raw memory.
TRecordBuffer TMemTableXo::AllocRecordBuffer() {
  auto* buffer = new Buffer;
  buffer->Values.assign(static_cast<std::size_t>(FData->DataStruct()->Count()), Null());
  buffer->Calc.assign(static_cast<std::size_t>(CalcFieldsSize()), 0);
  return reinterpret_cast<TRecordBuffer>(buffer);
}

void TMemTableXo::FreeRecordBuffer(TRecordBuffer& buffer) {
  delete AsBuffer(buffer);
  buffer = nullptr;
}

void TMemTableXo::FillBuffer(Buffer* buffer, const TMemoryRecordXo* record) const {
  buffer->RecordID = record->RecordID();
  buffer->Flag = bfCurrent;
  // The values are copied, so edits stay in the buffer until a post. The resize gives a record
  // with fewer values than the structure has columns a Null for each missing one.
  buffer->Values = record->Values(ivCurrent);
  buffer->Values.resize(static_cast<std::size_t>(FData->DataStruct()->Count()), Null());
  std::fill(buffer->Calc.begin(), buffer->Calc.end(), 0);
}

// The filter handler reads fields through the dataset, so the candidate is loaded into a temporary
// buffer, and dsFilter makes ActiveRecBuf return it. State and FFilterBuffer are put back even
// when the handler throws, and keeping the previous buffer allows nested calls.
bool TMemTableXo::RecordVisible(Integer index) {
  TMemoryRecordXo* record = RecordsList()->GetRecord(index);
  if (record->UpdateStatus() == usDeleted)
    return false;
  if (!FilterActive())
    return true;
  std::unique_ptr<Buffer> buffer(AsBuffer(AllocRecordBuffer()));
  FillBuffer(buffer.get(), record);
  Buffer* saved = FFilterBuffer;
  FFilterBuffer = buffer.get();
  TDataSetState savedState;
  SetTempState(dsFilter, savedState);
  bool accept = true;
  TryFinally([&] { OnFilterRecord()(this, accept); },
             [&] {
               RestoreState(savedState);
               FFilterBuffer = saved;
             });
  return accept;
}

TGetResult TMemTableXo::GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) {
  Integer count = RecordsList()->Count();
  if (mode == gmCurrent) {
    // Only a cursor outside the list raises an error, and only with doCheck; a hidden record
    // yields grError.
    bool inRange = FCursor >= 0 && FCursor < count;
    if (!inRange && doCheck)
      DatabaseError(DBConsts::SRecordNotFound, this);
    if (!inRange || !RecordVisible(FCursor))
      return grError;
  } else {
    // Hidden records (marked deleted, filtered out) are stepped over.
    Integer step = mode == gmNext ? 1 : -1;
    // Moves first and tests afterwards, so the current record is not returned again. With five
    // records and 2 and 3 hidden, gmNext goes from 1 to 4, and the next call ends at 5 with grEOF.
    do
      FCursor += step;
    while (FCursor >= 0 && FCursor < count && !RecordVisible(FCursor));
    if (FCursor < 0 || FCursor >= count) {
      // The cursor is held at -1 or count, so repeated calls past an end do not drift and one step
      // back reaches the nearest record.
      FCursor = FCursor < 0 ? -1 : count;
      return FCursor < 0 ? grBOF : grEOF;
    }
  }
  FillBuffer(AsBuffer(buffer), RecordsList()->GetRecord(FCursor));
  // Runs after the values are in the buffer, because calculated fields are computed from them.
  GetCalcFields(buffer);
  return grOK;
}

void TMemTableXo::InternalInitRecord(TRecordBuffer buffer) {
  Buffer* b = AsBuffer(buffer);
  b->RecordID = 0;
  b->Values.assign(static_cast<std::size_t>(FData->DataStruct()->Count()), Null());
}

void TMemTableXo::ClearCalcFields(TRecordBuffer buffer) {
  std::vector<char>& calc = AsBuffer(buffer)->Calc;
  // A zero flag byte at the start of each slot marks the calculated value as not assigned.
  std::fill(calc.begin(), calc.end(), 0);
}

// Chooses the record that field access refers to: the one being calculated, the one being filtered
// or the active one. An empty dataset gives nullptr, except in dsInsert, where the new record
// already has a buffer although IsEmpty may still be true.
TMemTableXo::Buffer* TMemTableXo::ActiveRecBuf() const {
  TDataSetState state = State();
  if (state == dsCalcFields || state == dsInternalCalc)
    return AsBuffer(CalcBuffer());
  if (state == dsFilter)
    return FFilterBuffer;
  bool noRecord = IsEmpty() && state != dsInsert;
  return noRecord ? nullptr : AsBuffer(ActiveBuffer());
}

TMemoryRecordXo* TMemTableXo::CurrentRecord() const {
  Buffer* buffer = Active() ? ActiveRecBuf() : nullptr;
  return buffer ? RecordOfID(buffer->RecordID) : nullptr;
}

// --- Field data ---------------------------------------------------------------------------------

bool TMemTableXo::GetFieldData(TField* field, void* buffer) const {
  Buffer* record = ActiveRecBuf();
  if (!record)
    return false;
  if (field->FieldNo() <= 0) {
    bool calculated = field->FieldKind() == fkCalculated || field->FieldKind() == fkLookup;
    // A slot is one flag byte followed by the native value: an Integer field at offset 10 has its
    // flag at 10 and its value in bytes 11 to 14.
    const char* slot = calculated ? record->Calc.data() + field->Offset() : nullptr;
    bool assigned = slot && *slot != 0;
    if (assigned && buffer)
      std::memcpy(buffer, slot + 1, static_cast<std::size_t>(field->DataSize()));
    return assigned;
  }
  std::size_t column = static_cast<std::size_t>(field->FieldNo() - 1);
  const TRecDataValues* values = &record->Values;
  // Old values are not in the buffer, so they are read from the stored record. A record not yet in
  // the list has none.
  if (State() == dsOldValue) {
    TMemoryRecordXo* stored = RecordOfID(record->RecordID);
    if (!stored)
      return false;
    values = &stored->Values(ivOldOrCurrent);
  }
  if (column >= values->size() || VarIsNull((*values)[column]) || VarIsEmpty((*values)[column]))
    return false;
  // For blobs only the presence of a value is reported; their content goes through
  // CreateBlobStream.
  if (buffer && !field->IsBlob())
    ValueToNative(this, field, (*values)[column], buffer);
  return true;
}

void TMemTableXo::CheckWritable(TField* field) const {
  bool editing = IsEditMode(State());
  if (!editing)
    DatabaseError(DBConsts::SNotEditing, const_cast<TMemTableXo*>(this));
  // In dsSetKey the values are search keys, not changes to the record, so read-only fields may be
  // filled in too.
  bool keyEntry = State() == dsSetKey;
  if (!keyEntry && field->ReadOnly())
    DatabaseErrorFmt(DBConsts::SFieldReadOnly, {field->DisplayName()},
                     const_cast<TMemTableXo*>(this));
}

void TMemTableXo::SetFieldData(TField* field, const void* buffer) {
  CheckActive();
  Buffer* record = ActiveRecBuf() ? ActiveRecBuf() : AsBuffer(ActiveBuffer());
  Integer column = field->FieldNo() - 1;
  if (column >= 0) {
    CheckWritable(field);
    // Validation precedes the store, so a value refused by an exception leaves the buffer
    // unchanged.
    field->Validate(buffer);
    // The value is cast to the column's own variant type, so a column keeps one type whichever
    // field class wrote it.
    TVarType varType = FData->DataStruct()->Fields(column)->VarType();
    record->Values[static_cast<std::size_t>(column)] =
        buffer ? MTCastValue(NativeToValue(this, field, buffer), varType) : Null();
  } else {
    // Calculated and lookup values: a flag byte, then the native value.
    std::vector<char>::iterator slot = record->Calc.begin() + field->Offset();
    std::size_t size = static_cast<std::size_t>(field->DataSize());
    *slot = buffer ? 1 : 0;
    if (buffer)
      std::memcpy(&slot[1], buffer, size);
    else
      std::fill_n(slot + 1, size, 0);
  }
  // These states assign values as part of calculating or filtering, so no change event is sent for
  // them.
  bool quiet = State() == dsCalcFields || State() == dsFilter || State() == dsNewValue;
  if (!quiet)
    DataEvent(deFieldChange, reinterpret_cast<TEventInfo>(field));
}

TStream* TMemTableXo::CreateBlobStream(TField* field, TBlobStreamMode mode) {
  Buffer* record = ActiveRecBuf();
  Integer column = field->FieldNo() - 1;
  // Without a record or a data column the caller gets a detached empty stream, and what is written
  // to it is not kept.
  if (!record || column < 0)
    return new TMemoryStream;
  bool writing = mode != bmRead;
  if (writing)
    CheckWritable(field);
  Variant& value = record->Values[static_cast<std::size_t>(column)];
  // bmWrite discards the old value at once, before anything is written. CheckWritable has already
  // run, so a refused write does not lose the value.
  if (mode == bmWrite)
    value = Null();
  return new TBlobStream(this, field, &value, writing);
}

// --- Editing ------------------------------------------------------------------------------------

void TMemTableXo::PostEditedRecord(Buffer* buffer) {
  TMemoryRecordXo* record = RecordOfID(buffer->RecordID);
  if (!record)
    DatabaseError(DBConsts::SRecordNotFound, this);
  record->Edit();
  // A refused post (a unique index, a data owner) leaves the record as it was.
  try {
    for (std::size_t i = 0; i < buffer->Values.size(); ++i)
      record->SetDataValue(static_cast<Integer>(i), ivCurrent, buffer->Values[i]);
    record->Post();
  } catch (...) {
    record->Cancel();
    throw;
  }
  // Posting can move the record, for example in a sorted list, so the cursor takes its index anew.
  FCursor = record->Index();
}

void TMemTableXo::InsertNewRecord(Buffer* buffer) {
  TRecordsListXo* list = RecordsList();
  std::unique_ptr<TMemoryRecordXo> record = list->NewRecord();
  for (std::size_t i = 0; i < buffer->Values.size(); ++i)
    record->SetDataValue(static_cast<Integer>(i), ivCurrent, buffer->Values[i]);
  // While inserting, the buffer's RecordID is the bookmark of the record that was current, not an
  // ID of its own. The new record goes in front of that one: inserting at index 3 pushes it to 4.
  // With bfEOF, or when that record is not found, the new one is appended.
  TMemoryRecordXo* before = buffer->Flag == bfEOF ? nullptr : RecordOfID(buffer->RecordID);
  // Read before the insert, after which the local pointer may no longer hold the record.
  Integer id = record->RecordID();
  Integer position = before ? list->InsertRecord(record, before->Index(), false, false)
                            : list->InsertRecord(record, -1, false, true);
  // Replaces the neighbour's ID, so that bookmarks and lookups from this buffer now find the new
  // record.
  buffer->RecordID = id;
  FCursor = position;
}

void TMemTableXo::InternalPost() {
  // The inherited check of required fields runs first, so a missing value stops the post before
  // the list is touched.
  TDataSet::InternalPost();
  Buffer* buffer = AsBuffer(ActiveBuffer());
  if (State() == dsEdit)
    PostEditedRecord(buffer);
  else
    InsertNewRecord(buffer);
}

void TMemTableXo::InternalDelete() {
  TMemoryRecordXo* record = RecordOfID(AsBuffer(ActiveBuffer())->RecordID);
  if (!record)
    DatabaseError(DBConsts::SRecordNotFound, this);
  Integer index = record->Index();
  RecordsList()->DeleteRecord(index);
  // Deleting index 2 of five leaves the former record 3 at the cursor. Had it been the last, the
  // cursor equals the new count and the next fetch must go backwards. A record that stays in the
  // list marked deleted is skipped by GetRecord.
  FCursor = index;
}

TUpdateStatus TMemTableXo::UpdateStatus() const {
  TMemoryRecordXo* record = CurrentRecord();
  return record ? record->UpdateStatus() : usUnmodified;
}

// --- Positions and bookmarks --------------------------------------------------------------------

void TMemTableXo::InternalSetToRecord(TRecordBuffer buffer) {
  // If the ID is unknown, as in a freshly initialised buffer, the cursor stays where it was.
  if (TMemoryRecordXo* record = RecordOfID(AsBuffer(buffer)->RecordID))
    FCursor = record->Index();
}

TMemoryRecordXo* TMemTableXo::RecordOfBookmark(const void* bookmark) const {
  Integer id;
  std::memcpy(&id, bookmark, sizeof(id));
  TMemoryRecordXo* record = RecordOfID(id);
  return record && record->UpdateStatus() != usDeleted ? record : nullptr;
}

void TMemTableXo::InternalGotoBookmark(const void* bookmark) {
  TMemoryRecordXo* record = RecordOfBookmark(bookmark);
  if (!record)
    DatabaseError(DBConsts::SRecordNotFound, this);
  FCursor = record->Index();
}

void TMemTableXo::GetBookmarkData(TRecordBuffer buffer, void* data) const {
  std::memcpy(data, &AsBuffer(buffer)->RecordID, sizeof(Integer));
}

void TMemTableXo::SetBookmarkData(TRecordBuffer buffer, const void* data) {
  // Bookmark and record identity share one field, so this also changes which stored record the
  // buffer refers to.
  std::memcpy(&AsBuffer(buffer)->RecordID, data, sizeof(Integer));
}

TBookmarkFlag TMemTableXo::GetBookmarkFlag(TRecordBuffer buffer) const {
  return AsBuffer(buffer)->Flag;
}

void TMemTableXo::SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) {
  AsBuffer(buffer)->Flag = flag;
}

bool TMemTableXo::BookmarkValid(const TBookmark& bookmark) const {
  // The size is tested first because RecordOfBookmark copies a full Integer from the data.
  return bookmark.size() == sizeof(Integer) && RecordOfBookmark(bookmark.data());
}

Integer TMemTableXo::CompareBookmarks(const TBookmark& a, const TBookmark& b) const {
  // Records in list order; an empty bookmark after every record, and one
  // of a record that is gone before them.
  auto position = [this](const TBookmark& bookmark) -> Integer {
    if (bookmark.empty())
      return std::numeric_limits<Integer>::max();
    Integer id;
    std::memcpy(&id, bookmark.data(), sizeof(id));
    TMemoryRecordXo* record = RecordOfID(id);
    return record ? record->Index() : -1;
  };
  Integer pa = position(a);
  Integer pb = position(b);
  // Yields -1, 0 or 1 without subtracting; the largest Integer minus -1 would overflow.
  return (pa > pb) - (pa < pb);
}

// With no filter and no cached updates the list index gives the record number directly. Otherwise
// records may be hidden, and numbers have to be counted.
bool TMemTableXo::IsSequenced() const {
  return !FilterActive() && !CachedUpdates();
}

// Counts the visible records up to and including index: with 1 and 3 hidden, index 4 gives 3. An
// active filter runs its handler for the records passed, so the cost grows with the position.
Integer TMemTableXo::VisibleNumber(Integer index) const {
  auto* self = const_cast<TMemTableXo*>(this);
  Integer number = 0;
  for (Integer i = 0; i <= index && i < RecordsList()->Count(); ++i)
    if (self->RecordVisible(i))
      ++number;
  return number;
}

Integer TMemTableXo::GetRecNo() const {
  Buffer* buffer = ActiveRecBuf();
  if (!buffer || State() == dsInsert)
    return -1;
  TMemoryRecordXo* record = RecordOfID(buffer->RecordID);
  if (!record)
    return -1;
  return IsSequenced() ? record->Index() + 1 : VisibleNumber(record->Index());
}

void TMemTableXo::ScrollTo(Integer index, TResyncMode mode) {
  DoBeforeScroll();
  FCursor = index;
  Resync(mode);
  DoAfterScroll();
}

void TMemTableXo::SetRecNo(Integer value) {
  CheckBrowseMode();
  // Numbers below 1 or past the last visible record are ignored without an error.
  if (value < 1 || value == RecNo())
    return;
  Integer index = value - 1;
  if (!IsSequenced()) {
    index = -1;
    // Finds the record with the wanted visible number; n grows only on visible records. With index
    // 1 hidden, number 2 is index 2.
    for (Integer i = 0, n = 0; i < RecordsList()->Count() && index < 0; ++i)
      if (RecordVisible(i) && ++n == value)
        index = i;
  }
  if (index >= 0 && index < RecordsList()->Count())
    ScrollTo(index, {rmCenter});
}

Integer TMemTableXo::GetRecordCount() const {
  if (IsSequenced())
    return RecordsList()->Count();
  // An empty list passes -1, for which the count is 0.
  return VisibleNumber(RecordsList()->Count() - 1);
}

// --- Filtering and searching --------------------------------------------------------------------

void TMemTableXo::ChangeFilter(const std::function<void()>& change, bool reposition) {
  if (Active())
    CheckBrowseMode();
  change();
  if (Active() && reposition)
    First();
}

void TMemTableXo::SetFiltered(bool value) {
  if (value != Filtered())
    ChangeFilter([&] { TDataSet::SetFiltered(value); }, true);
}

void TMemTableXo::SetOnFilterRecord(TFilterRecordEvent value) {
  // A new handler affects what is shown only while filtering is on, so otherwise the position is
  // kept.
  ChangeFilter([&] { TDataSet::SetOnFilterRecord(std::move(value)); }, Filtered());
}

Integer TMemTableXo::FindRecord(const AnsiString& keyFields, const Variant& keyValues,
                                TLocateOptions options) {
  std::vector<TMTDataFieldXo*> fields;
  FData->DataStruct()->GetFieldList(fields, keyFields);
  std::vector<Integer> columns;
  for (TMTDataFieldXo* field : fields)
    columns.push_back(FData->DataStruct()->FieldIndex(field->FieldName()));
  auto wanted = [&](std::size_t i) {
    // A single key field accepts a plain value; otherwise the keys are taken from an array in the
    // order of the key fields.
    return fields.size() == 1 && !VarIsArray(keyValues)
               ? keyValues
               : VarArrayGet(keyValues, {static_cast<Integer>(i)});
  };
  auto matches = [&](const TMemoryRecordXo* record) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      Variant actual = record->GetDataValue(columns[i], ivCurrent);
      Variant key = wanted(i);
      // Null matches only Null; neither option applies to it.
      if (VarIsNull(actual) || VarIsNull(key)) {
        if (VarIsNull(actual) != VarIsNull(key))
          return false;
        continue;
      }
      // The stored value decides on text comparison, and the key is converted to match. With
      // loPartialKey the stored text is cut to the key's length, so the key "Smi" finds "Smith".
      // Values that are not strings ignore both options.
      if (VarIsStr(actual)) {
        AnsiString a = VarToStr(actual);
        AnsiString k = VarToStr(key);
        if (options.Contains(loPartialKey))
          a = a.substr(0, k.size());
        if (options.Contains(loCaseInsensitive) ? !AnsiSameText(a, k) : a != k)
          return false;
      } else if (VarCompareValue(actual, key) != vrEqual) {
        return false;
      }
    }
    return true;
  };
  TRecordsListXo* list = RecordsList();
  // Returns the first match in list order. The keys are compared before visibility, so the filter
  // handler runs only for records that match.
  for (Integer i = 0; i < list->Count(); ++i)
    if (matches(list->GetRecord(i)) && RecordVisible(i))
      return i;
  return -1;
}

bool TMemTableXo::Locate(const AnsiString& keyFields, const Variant& keyValues,
                         TLocateOptions options) {
  CheckBrowseMode();
  Integer index = FindRecord(keyFields, keyValues, options);
  // When nothing is found, no scroll events are fired and the position is unchanged.
  if (index >= 0)
    ScrollTo(index, {rmExact, rmCenter});
  return index >= 0;
}

Variant TMemTableXo::Lookup(const AnsiString& keyFields, const Variant& keyValues,
                            const AnsiString& resultFields) {
  // Reads straight from the stored record, so the cursor, the active buffer and the dataset's
  // position are not moved.
  Integer index = FindRecord(keyFields, keyValues, {});
  if (index < 0)
    return Null();
  return RecordsList()->GetRecord(index)->GetDataValues(resultFields, ivCurrent);
}
