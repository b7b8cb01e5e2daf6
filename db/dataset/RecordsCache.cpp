/*
 * Keeps rows in fixed-size slots inside larger blocks and turns logical record numbers into slot
 * addresses. Row access goes through PhysicalRecNo, which applies the record map, and then SlotOf,
 * so reordering edits only the map and moves no row data. Writing splits a caller's buffer into
 * slot bytes and string table rows, and reading joins them again. Old images go to one shared
 * buffer or, with cached updates, to a log with the same block layout. String positions must be
 * set with SetStringField before rows are copied.
 */
#include "db/dataset/RecordsCache.h"

#include <algorithm>
#include <cstring>

namespace {

const char* const SIncompatibleSizes = "Incompatible Sizes";
const char* const SCantReadBuffer = "Can't read Buffer.Incorrect RecordNo";
const char* const SCantReadLogBuffer = "Can't read LogBuffer.Incorrect RecordNo";
const char* const SCantWriteBuffer = "Can't write to Buffer.Incorrect RecordNo";
const char* const SCantReadFieldData = "Can't read  FieldData .Incorrect RecordNo";

bool IsBlankOrControl(char c) {
  return static_cast<unsigned char>(c) <= 32;
}

}  // namespace

TRecordsCache::TRecordsCache(Integer bufferChunks, Integer fullRecordSize, Integer recordSize,
                             Word stringFieldCount)
    : FRecordSize(recordSize), FFullRecordSize(fullRecordSize) {
  if (recordSize <= 0 || fullRecordSize <= 0)
    throw EMemManagerError(SIncompatibleSizes);
  // With 10 chunks, a record size of 60 and a full size of 100, the product 600 is below 1024, so
  // the block becomes 1024 + 100 - 24 = 1100 bytes and holds 18 records, with 20 bytes left over.
  FBlockSize = bufferChunks * recordSize;
  // A small block becomes the smallest multiple of the full record size
  // above 1024 bytes.
  if (FBlockSize < 1024)
    FBlockSize = 1024 + fullRecordSize - 1024 % fullRecordSize;
  // Ensures at least one record per block, so the addressing methods cannot divide by zero.
  if (FBlockSize < recordSize)
    throw EMemManagerError(SIncompatibleSizes);
  FRecordsPerBlock = FBlockSize / recordSize;
  FOldBuffer.assign(fullRecordSize, 1);
  FStringFieldCount = stringFieldCount;
  if (stringFieldCount > 0) {
    FStrings = std::make_unique<TStringCollection>(stringFieldCount);
    FStringOffsets.assign(stringFieldCount, 0);
    FStringSizes.assign(stringFieldCount, 0);
  }
}

TRecordsCache::~TRecordsCache() = default;

// Numbers outside 1 to FStringFieldCount are ignored without an error. Offsets must rise with the
// number, because the string area runs from the first field's offset to the last field's end.
void TRecordsCache::SetStringField(Integer number, Integer offset, Integer size) {
  if (!HasStrings() || number < 1 || number > FStringFieldCount)
    return;
  FStringOffsets[number - 1] = offset;
  FStringSizes[number - 1] = size;
}

Integer TRecordsCache::AddBlock() {
  FBlocks.push_back(FBlockMemory.Allocate(static_cast<std::size_t>(FBlockSize)));
  return BlockCount();
}

// --- Addressing ------------------------------------------------------------------------------

char* TRecordsCache::SlotOf(Integer physical) const {
  if (physical < 1)
    return nullptr;
  // With 10 records per block, physical slot 25 lies in block 24 / 10 = 2 at position 4, that is 4
  // * FRecordSize bytes into it.
  const Integer block = (physical - 1) / FRecordsPerBlock;
  if (block >= static_cast<Integer>(FBlocks.size()))
    return nullptr;
  return FBlocks[block] + ((physical - 1) % FRecordsPerBlock) * FRecordSize;
}

char* TRecordsCache::LogSlotOf(Integer entry) const {
  if (entry < 1)
    return nullptr;
  const Integer block = (entry - 1) / FRecordsPerBlock;
  if (block >= static_cast<Integer>(FLogBlocks.size()))
    return nullptr;
  return FLogBlocks[block] + ((entry - 1) % FRecordsPerBlock) * FRecordSize;
}

Integer TRecordsCache::StringAreaStart() const {
  return FStringOffsets.front();
}

// The 4 is the length word in front of the last column's characters. One column at offset 20 with
// Size 10 gives an area from 20 up to, but not including, 34.
Integer TRecordsCache::StringAreaEnd() const {
  return FStringOffsets.back() + 4 + FStringSizes.back();
}

// Leaves out the string area and closes the gap. The buffer must therefore be longer than
// FRecordSize by the length of that area.
void TRecordsCache::CopyToSlot(char* slot, const char* buffer) const {
  if (!HasStrings()) {
    std::memcpy(slot, buffer, FRecordSize);
    return;
  }
  const Integer before = StringAreaStart();
  std::memcpy(slot, buffer, before);
  std::memcpy(slot + before, buffer + StringAreaEnd(), FRecordSize - before);
}

// Reverses CopyToSlot but leaves the buffer's string area untouched, so FillStrings has to run
// afterwards.
void TRecordsCache::CopyFromSlot(const char* slot, char* buffer) const {
  if (!HasStrings()) {
    std::memcpy(buffer, slot, FRecordSize);
    return;
  }
  const Integer before = StringAreaStart();
  std::memcpy(buffer, slot, before);
  std::memcpy(buffer + StringAreaEnd(), slot + before, FRecordSize - before);
}

// Writes each string column of a row into the buffer: the length, the
// characters and a NUL after them when they are fewer than Size. A stored
// value longer than Size is cut in the store first.
void TRecordsCache::FillStrings(TStringCollection* store, Integer row, char* buffer) {
  for (Integer column = 0; column < FStringFieldCount; ++column) {
    const Integer size = FStringSizes[column];
    std::string_view chars = store ? store->Chars(column, row) : std::string_view();
    // Can happen for a value SetStringValue kept whole. A null store gives an empty view and does
    // not get here. Chars is fetched again because the old view may refer to the characters before
    // the cut.
    if (static_cast<Integer>(chars.size()) > size) {
      store->Truncate(column, row, size);
      chars = store->Chars(column, row);
    }
    const auto length = static_cast<Integer>(chars.size());
    char* at = buffer + FStringOffsets[column];
    std::memcpy(at, &length, 4);
    if (length > 0)
      std::memcpy(at + 4, chars.data(), chars.size());
    if (length < size)
      at[4 + length] = '\0';
  }
}

void TRecordsCache::EnsureStringRows(Integer rowCount) {
  if (!HasStrings())
    return;
  while (FStrings->RowCount() < rowCount)
    FStrings->AddRow();
}

// Starts with record i in slot i, so creating the map changes no address.
void TRecordsCache::EnsureRecordMap() {
  if (FRecordMap)
    return;
  FRecordMap = std::make_unique<std::vector<Integer>>(FRecordCount);
  for (Integer i = 0; i < FRecordCount; ++i)
    (*FRecordMap)[i] = i + 1;
}

// --- Current images --------------------------------------------------------------------------

char* TRecordsCache::PrepareRecord(Integer recNo) {
  if (FRecordMap) {
    auto& map = *FRecordMap;
    Integer next = FRecordCount;
    while (static_cast<Integer>(map.size()) < recNo)
      map.push_back(++next);
    FRecordCount = static_cast<Integer>(map.size());
    EnsureStringRows(FRecordCount);
  } else if (FRecordCount < recNo) {
    FRecordCount = recNo;
  }
  const Integer physical = PhysicalRecNo(recNo);
  // One call adds at most one block, so a record whose slot lies beyond the next block gets a null
  // result.
  if (physical >= 1 && (physical - 1) / FRecordsPerBlock == BlockCount())
    AddBlock();
  return SlotOf(physical);
}

void TRecordsCache::WriteRecord(Integer recNo, const char* buffer, bool allocate) {
  char* slot = allocate ? PrepareRecord(recNo) : SlotOf(PhysicalRecNo(recNo));
  if (!slot)
    throw EMemManagerError(SCantWriteBuffer);
  if (!buffer) {
    std::memset(slot, 0, FRecordSize);
    return;
  }
  CopyToSlot(slot, buffer);
  if (!HasStrings())
    return;
  // Rows follow physical slots, not logical positions, which keeps strings with their record when
  // the map is reordered. The slot was found above, so row is not negative.
  const Integer row = PhysicalRecNo(recNo) - 1;
  EnsureStringRows(row + 1);
  for (Integer column = 0; column < FStringFieldCount; ++column) {
    const char* at = buffer + FStringOffsets[column];
    Integer length = 0;
    std::memcpy(&length, at, 4);
    // A length word outside 0 to Size is pulled into that range, so no characters beyond the
    // column's own area are read.
    length = std::clamp(length, 0, FStringSizes[column]);
    FStrings->SetChars(column, row, at + 4, length);
  }
}

void TRecordsCache::ReadRecord(Integer recNo, char* buffer, bool fromChangeLog) {
  const Integer physical = PhysicalRecNo(recNo);
  if (fromChangeLog) {
    // The log is searched by physical slot, so an image is still found after its record moved in
    // the map. A record without an entry falls through to its current image.
    if (const TChangePosition* change = FindChange(physical, false)) {
      const char* logSlot = LogSlotOf(change->Entry);
      if (!logSlot)
        throw EMemManagerError(SCantReadLogBuffer);
      CopyFromSlot(logSlot, buffer);
      if (HasStrings())
        FillStrings(FLogStrings.get(), change->Entry - 1, buffer);
      return;
    }
  }
  const char* slot = SlotOf(physical);
  if (!slot)
    throw EMemManagerError(SCantReadBuffer);
  CopyFromSlot(slot, buffer);
  if (HasStrings())
    FillStrings(FStrings.get(), physical - 1, buffer);
}

char* TRecordsCache::RecordSlot(Integer recNo) {
  char* slot = SlotOf(PhysicalRecNo(recNo));
  if (!slot)
    throw EMemManagerError(SCantReadBuffer);
  return slot;
}

char* TRecordsCache::RecordSlotOrNil(Integer recNo) {
  return SlotOf(PhysicalRecNo(recNo));
}

void TRecordsCache::FieldDataError() {
  throw EMemManagerError(SCantReadFieldData);
}

char* TRecordsCache::FieldData(Integer recNo, Integer offset, char*& slot) {
  char* found = SlotOf(PhysicalRecNo(recNo));
  if (!found)
    FieldDataError();
  slot = found;
  return slot + offset;
}

bool TRecordsCache::FieldString(Integer recNo, Integer stringColumn, char*& slot,
                                std::string_view& chars) {
  const Integer physical = PhysicalRecNo(recNo);
  char* found = SlotOf(physical);
  if (!found)
    FieldDataError();
  chars = std::string_view();
  slot = found;
  if (stringColumn == -1 || !HasStrings())
    return false;
  // A row past the table's capacity is an error, while a row within it that has no cell yet only
  // gives false.
  if (physical - 1 >= FStrings->Capacity())
    FieldDataError();
  if (!FStrings->HasCell(stringColumn, physical - 1))
    return false;
  chars = FStrings->Chars(stringColumn, physical - 1);
  return true;
}

char* TRecordsCache::FieldDataAt(Integer index, Integer offset, char*& slot) {
  return FieldData(index + 1, offset, slot);
}

// With an area from 20 to 34, buffer offset 34 becomes slot offset 20, and 15 stays 15. Offsets
// inside the area have no place in a slot and must not be passed.
Integer TRecordsCache::SlotOffset(Integer offset) const {
  if (!HasStrings() || offset < StringAreaStart())
    return offset;
  return offset - (StringAreaEnd() - StringAreaStart());
}

bool TRecordsCache::StringCell(Integer index, Integer column, std::string_view& chars) {
  char* slot = nullptr;
  return FieldString(index + 1, column, slot, chars);
}

void TRecordsCache::SetStringValue(Integer column, Integer index, const AnsiString& value) {
  if (!HasStrings() || column < 0 || column >= FStringFieldCount)
    return;
  const Integer row = PhysicalOfIndex(index) - 1;
  if (row < 0)
    throw EMemManagerError(SCantWriteBuffer);
  EnsureStringRows(row + 1);
  const Integer size = FStringSizes[column];
  const Integer length = static_cast<Integer>(value.size());
  AnsiString stored = value;
  if (length > size) {
    // Blanks at the field's end are cut together with what follows them; a
    // value whose Size-th character is not blank is kept whole and cut to
    // Size when it is next read.
    Integer kept = size;
    // With Size 5, "ab   cd" is stored as "ab", while "abcdefg" is stored with all 7 characters.
    while (kept > 0 && IsBlankOrControl(value[kept - 1]))
      --kept;
    if (kept < size)
      stored = value.substr(0, kept);
  } else if (length > 0 && value.back() == ' ') {
    // A final space starts the trimming, which then also drops control characters before it; a
    // value ending in a line feed alone is stored unchanged.
    Integer kept = length;
    while (kept > 0 && IsBlankOrControl(value[kept - 1]))
      --kept;
    stored = value.substr(0, kept);
  }
  FStrings->SetValue(column, row, stored);
}

void TRecordsCache::SetStringChars(Integer column, Integer index, char* chars, Integer length,
                                   bool trimTrailing) {
  if (!HasStrings() || column < 0 || column >= FStringFieldCount)
    return;
  const Integer row = PhysicalOfIndex(index) - 1;
  if (row < 0)
    throw EMemManagerError(SCantWriteBuffer);
  const Integer size = FStringSizes[column];
  // With trimTrailing, chars must hold at least Size bytes; without it, chars must end in a NUL.
  if (length < 0)
    length = trimTrailing ? size : static_cast<Integer>(std::strlen(chars));
  if (trimTrailing) {
    while (length > 0 && chars[length - 1] == ' ')
      --length;
    if (length < size)
      chars[length] = '\0';
  }
  EnsureStringRows(row + 1);
  FStrings->SetChars(column, row, chars, length);
}

// --- Old images ------------------------------------------------------------------------------

void TRecordsCache::CopyImageToOldBuffer(Integer recNo, bool fromChangeLog) {
  if (HasStrings()) {
    // The image with its string area can be longer than the full record size. An area from 20 to
    // 34 and a record size of 50 need 34 + 50 - 20 = 64 bytes.
    const size_t needed = StringAreaEnd() + FRecordSize - StringAreaStart();
    if (FOldBuffer.size() < needed)
      FOldBuffer.resize(needed, 1);
  }
  ReadRecord(recNo, FOldBuffer.data(), fromChangeLog);
}

// With cached updates the image is built anew on each call, from the log if it has one. Otherwise
// the buffer is reused while the same record is asked for, so it keeps the image saved before an
// edit. The result points to one shared buffer that a call for another record overwrites.
char* TRecordsCache::OldRecordBuffer(Integer recNo) {
  const bool beyond = recNo < 1 || recNo > FRecordCount;
  if (FCachedUpdates) {
    if (beyond)
      ClearOldRecordBuffer();
    else
      CopyImageToOldBuffer(recNo, true);
  } else if (recNo != FOldRecordNo) {
    if (beyond) {
      ClearOldRecordBuffer();
    } else {
      CopyImageToOldBuffer(recNo, false);
      FOldRecordNo = recNo;
    }
  }
  return FOldBuffer.data();
}

void TRecordsCache::SaveOldRecord(Integer recNo) {
  if (FCachedUpdates) {
    LogOldImage(recNo);
    return;
  }
  if (recNo < 1 || recNo > FRecordCount)
    ClearOldRecordBuffer();
  else
    CopyImageToOldBuffer(recNo, false);
  // Makes a later OldRecordBuffer for this record return the copy just taken instead of reading
  // the changed row, so SaveOldRecord must run before the change.
  FOldRecordNo = recNo;
}

void TRecordsCache::ClearOldRecordBuffer() {
  std::fill(FOldBuffer.begin(), FOldBuffer.end(), 1);
}

void TRecordsCache::RevertRecord(Integer recNo) {
  WriteRecord(recNo, OldRecordBuffer(recNo), false);
}

void TRecordsCache::LogOldImage(Integer recNo) {
  const Integer physical = PhysicalRecNo(recNo);
  const char* slot = SlotOf(physical);
  if (!slot)
    throw EMemManagerError(SCantReadBuffer);
  // The slot was checked first, so a failing lookup leaves no entry behind. A slot logged before
  // gets its existing entry, whose image is overwritten.
  const Integer entry = FindChange(physical, true)->Entry;
  char* logSlot = LogSlotOf(entry);
  // Entry numbers rise by one, so a missing log slot is the first of the next block and one new
  // block is enough.
  if (!logSlot) {
    FLogBlocks.push_back(FLogBlockMemory.Allocate(static_cast<std::size_t>(FBlockSize)));
    if (HasStrings() && !FLogStrings)
      FLogStrings = std::make_unique<TStringCollection>(FStringFieldCount);
    logSlot = LogSlotOf(entry);
  }
  std::memcpy(logSlot, slot, FRecordSize);
  if (!HasStrings())
    return;
  while (FLogStrings->RowCount() < entry)
    FLogStrings->AddRow();
  for (Integer column = 0; column < FStringFieldCount; ++column) {
    const std::string_view current = FStrings->Chars(column, physical - 1);
    FLogStrings->SetChars(column, entry - 1, current.data(), static_cast<Integer>(current.size()));
  }
}

// FChanges is sorted by slot for the binary search, while Entry counts in the order of logging:
// slots 5 and then 2 give the pairs (2, 2) and (5, 1).
const TChangePosition* TRecordsCache::FindChange(Integer slot, bool create) {
  const auto it = std::lower_bound(
      FChanges.begin(), FChanges.end(), slot,
      [](const TChangePosition& change, Integer value) { return change.Slot < value; });
  if (it != FChanges.end() && it->Slot == slot)
    return &*it;
  if (!create)
    return nullptr;
  ++FChangeCount;
  return &*FChanges.insert(it, TChangePosition{slot, FChangeCount});
}

// FLogStrings is kept: entries restart at 1, and LogOldImage overwrites its rows as they are used
// again.
void TRecordsCache::ClearChangeLog() {
  FLogBlocks.clear();
  FLogBlockMemory.Clear();
  FChanges.clear();
  FChangeCount = 0;
}

// --- Record map ------------------------------------------------------------------------------

namespace {

void CheckMapIndex(const std::vector<Integer>& map, Integer index) {
  if (index < 0 || index >= static_cast<Integer>(map.size()))
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

}  // namespace

void TRecordsCache::SwapRecords(Integer i, Integer j) {
  EnsureRecordMap();
  CheckMapIndex(*FRecordMap, i);
  CheckMapIndex(*FRecordMap, j);
  std::swap((*FRecordMap)[i], (*FRecordMap)[j]);
}

void TRecordsCache::MoveRecordPos(Integer from, Integer to) {
  EnsureRecordMap();
  if (from == to)
    return;
  auto& map = *FRecordMap;
  CheckMapIndex(map, from);
  CheckMapIndex(map, to);
  const Integer physical = map[from];
  // Erasing first makes to the final index: moving 0 to 2 turns 1, 2, 3, 4 into 2, 3, 1, 4.
  map.erase(map.begin() + from);
  map.insert(map.begin() + to, physical);
}

// The new record takes the slot number after FRecordCount wherever index places it, so no existing
// row moves. An index equal to the map size appends. No block is allocated here; PrepareRecord
// does that.
void TRecordsCache::InsertRecord(Integer index) {
  EnsureRecordMap();
  auto& map = *FRecordMap;
  if (index < 0 || index > static_cast<Integer>(map.size()))
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  ++FRecordCount;
  map.insert(map.begin() + index, FRecordCount);
  if (HasStrings())
    FStrings->AddRow();
}

void TRecordsCache::RemoveRecord(Integer recNo) {
  if (!FRecordMap)
    return;
  auto& map = *FRecordMap;
  if (recNo < 1 || recNo > static_cast<Integer>(map.size()))
    return;
  const Integer physical = map[recNo - 1];
  map.erase(map.begin() + (recNo - 1));
  if (HasStrings())
    FStrings->DeleteRow(physical - 1);
  if (physical == FRecordCount)
    --FRecordCount;
}

Integer TRecordsCache::PhysicalRecNo(Integer recNo) const {
  if (!FRecordMap)
    return recNo;
  if (recNo < 1 || recNo > static_cast<Integer>(FRecordMap->size()))
    return -1;
  return (*FRecordMap)[recNo - 1];
}

Integer TRecordsCache::IndexOfPhysical(Integer slot) const {
  if (!FRecordMap)
    return slot - 1;
  const auto& map = *FRecordMap;
  // Looks at the slot's initial place first, which avoids the linear search for records still
  // there.
  if (slot >= 1 && slot <= static_cast<Integer>(map.size()) && map[slot - 1] == slot)
    return slot - 1;
  const auto it = std::find(map.begin(), map.end(), slot);
  return it == map.end() ? -1 : static_cast<Integer>(it - map.begin());
}

bool TRecordsCache::PhysicalExists(Integer slot) const {
  if (slot < 0)
    return false;
  if (!FRecordMap)
    return slot <= FRecordCount;
  return IndexOfPhysical(slot) >= 0;
}
