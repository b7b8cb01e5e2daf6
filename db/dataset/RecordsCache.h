// The row store of the buffered dataset: fixed-size record images in
// blocks, the out-of-line strings in a string table, an optional map from
// the logical record order to the physical slots, a change log of old
// images for cached updates and one old-record buffer.
//
// The dataset hands the cache a pointer into its record buffer at the start
// of the cached part (the status byte). Inside that part the string columns
// form one contiguous area: per column a 32-bit length and room for Size
// characters. A slot holds the bytes before that area and the bytes after
// it, RecordSize bytes in all; the characters live in the string table.
//
// Record numbers (RecNo) are 1-based logical positions; "Index" arguments
// are 0-based logical positions; physical slots are 1-based. String rows
// and change-log slots are addressed by physical slot - 1 and by log entry
// number - 1.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "db/dataset/CacheMemory.h"
#include "db/dataset/pTRMLists.h"
#include "platform/runtime/Exceptions.h"

RUNTIME_EXCEPTION(EMemManagerError, Exception)

// One logged record: its physical slot and its change-log entry number.
struct TChangePosition {
  Integer Slot;
  Integer Entry;
};

class TRecordsCache : public TObject {
  RUNTIME_CLASS(TRecordsCache, TObject)
 public:
  // Raises "Incompatible Sizes" when a block would be smaller than a record.
  // The dataset calls AddBlock once afterwards.
  TRecordsCache(Integer bufferChunks, Integer fullRecordSize, Integer recordSize,
                Word stringFieldCount);
  ~TRecordsCache() override;

  // Offset of string field number's length word (number 1-based, in field
  // description order) and its Size in characters.
  void SetStringField(Integer number, Integer offset, Integer size);
  Integer AddBlock();
  Integer BlockCount() const { return static_cast<Integer>(FBlocks.size()); }
  Integer ChangeLogBlockCount() const { return static_cast<Integer>(FLogBlocks.size()); }

  // Selects where SaveOldRecord puts old images: the change log when set.
  bool CachedUpdates() const { return FCachedUpdates; }
  void SetCachedUpdates(bool value) { FCachedUpdates = value; }

  Integer RecordCount() const { return FRecordCount; }
  Integer ChangeCount() const { return FChangeCount; }
  Integer BlockSize() const { return FBlockSize; }
  Integer RecordSize() const { return FRecordSize; }
  Integer FullRecordSize() const { return FFullRecordSize; }
  Integer RecordsPerBlock() const { return FRecordsPerBlock; }
  Word StringFieldCount() const { return FStringFieldCount; }
  bool HasRecordMap() const { return FRecordMap != nullptr; }

  // --- Current images
  char* PrepareRecord(Integer recNo);
  // A nil buffer zero-fills the slot and leaves the strings alone.
  void WriteRecord(Integer recNo, const char* buffer, bool allocate);
  void ReadRecord(Integer recNo, char* buffer, bool fromChangeLog);
  char* RecordSlot(Integer recNo);
  char* RecordSlotOrNil(Integer recNo);
  // slot := the record's slot; the result is slot + offset.
  char* FieldData(Integer recNo, Integer offset, char*& slot);
  // chars := the characters of string column stringColumn (0-based) of the
  // record; false when its row was not stored yet. slot := the record's
  // slot. With stringColumn -1 or without string fields the result is false:
  // use the slot.
  bool FieldString(Integer recNo, Integer stringColumn, char*& slot, std::string_view& chars);
  char* FieldDataAt(Integer index, Integer offset, char*& slot);
  // Where a byte of the cached part of a record buffer (offset from the
  // status byte) lies in a slot: past the string area it moves up by the
  // area, whose characters the string store keeps.
  Integer SlotOffset(Integer offset) const;
  bool StringCell(Integer index, Integer column, std::string_view& chars);
  // Stores a string value with the trim rules of the string store.
  void SetStringValue(Integer column, Integer index, const AnsiString& value);
  // length -1: the field's Size (trimTrailing) or up to the NUL. With
  // trimTrailing, trailing blanks are dropped and a NUL is written into
  // chars after the kept characters when they are fewer than Size.
  void SetStringChars(Integer column, Integer index, char* chars, Integer length,
                      bool trimTrailing);

  // --- Old images. The old-record buffer is laid out like the buffers given
  // to ReadRecord (it starts at the cached part) and is FullRecordSize long.
  char* OldRecordBuffer(Integer recNo);
  void SaveOldRecord(Integer recNo);
  void ClearOldRecordBuffer();
  void RevertRecord(Integer recNo);
  void LogOldImage(Integer recNo);
  // The entry of a physical slot (created when absent and create is set);
  // valid until the next change of the log.
  const TChangePosition* FindChange(Integer slot, bool create);
  void ClearChangeLog();

  // --- Record map
  void SwapRecords(Integer i, Integer j);
  void MoveRecordPos(Integer from, Integer to);
  void InsertRecord(Integer index);
  // Takes back the record inserted last (only that one).
  void RemoveRecord(Integer recNo);
  Integer PhysicalRecNo(Integer recNo) const;
  Integer PhysicalOfIndex(Integer index) const { return PhysicalRecNo(index + 1); }
  Integer IndexOfPhysical(Integer slot) const;
  bool PhysicalExists(Integer slot) const;

 private:
  char* SlotOf(Integer physical) const;
  char* LogSlotOf(Integer entry) const;
  void EnsureRecordMap();
  void EnsureStringRows(Integer rowCount);
  bool HasStrings() const { return FStrings != nullptr; }
  Integer StringAreaStart() const;
  Integer StringAreaEnd() const;
  void CopyToSlot(char* slot, const char* buffer) const;
  void CopyFromSlot(const char* slot, char* buffer) const;
  void FillStrings(TStringCollection* store, Integer row, char* buffer);
  void CopyImageToOldBuffer(Integer recNo, bool fromChangeLog);
  [[noreturn]] static void FieldDataError();

  std::unique_ptr<std::vector<Integer>> FRecordMap;
  std::unique_ptr<TStringCollection> FStrings;
  std::unique_ptr<TStringCollection> FLogStrings;
  // Blocks come zero-filled from the cache memories, which own them: the
  // current images' blocks live as long as the cache, the change log's
  // until the log is cleared.
  TCacheMemory FBlockMemory;
  TCacheMemory FLogBlockMemory;
  std::vector<char*> FBlocks;
  std::vector<char*> FLogBlocks;
  std::vector<TChangePosition> FChanges;
  Integer FOldRecordNo = -1;
  std::vector<char> FOldBuffer;
  Integer FBlockSize = 0;
  Integer FRecordSize = 0;
  Integer FFullRecordSize = 0;
  Integer FRecordCount = 0;
  Integer FChangeCount = 0;
  std::vector<Integer> FStringOffsets;
  std::vector<Integer> FStringSizes;
  Integer FRecordsPerBlock = 0;
  Word FStringFieldCount = 0;
  bool FCachedUpdates = false;
};
