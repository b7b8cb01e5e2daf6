// Small containers of the database-access library: a name-to-object list
// that can order its names by a hash, a sorted list of integers, the string
// table behind the record cache's string store, and the list of field
// descriptions a dataset builds when it opens.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "db/dataset/CacheMemory.h"
#include "platform/runtime/Strings.h"
#include "platform/runtime/System.h"

// Names with objects. Plain mode keeps the names sorted without regard to
// case and ignores duplicates; hash mode keeps them in ascending order of
// their hashes and compares names exactly. The list owns the objects.
class TObjStringList : public TObject {
  RUNTIME_CLASS(TObjStringList, TObject)
 public:
  TObjStringList(TObject* owner, bool useHash);
  ~TObjStringList() override;

  // A name already present is not added again (nor its object taken).
  Integer AddObject(const AnsiString& name, TObject* object);
  // True when found; index is the found position or the insertion point.
  bool Find(const AnsiString& name, Integer& index) const;
  // Remove and Delete take the entry out; its object goes back to the
  // caller (only Destroy frees the objects still listed).
  void Remove(const AnsiString& name);
  void Delete(Integer index);
  TObject* GetObject(Integer index) const { return FNames->Objects(index); }
  AnsiString Names(Integer index) const { return FNames->Strings(index); }
  Integer Count() const { return FNames->Count(); }
  TObject* Owner() const { return FOwner; }
  bool HashMode() const { return FHashMode; }

  // The hash of a name in hash mode.
  static Cardinal HashOf(const AnsiString& name);

 private:
  bool FindByHash(const AnsiString& name, Cardinal hash, Integer& index) const;

  TObject* FOwner;
  std::unique_ptr<TStringList> FNames;
  std::vector<Cardinal> FHashes;
  bool FHashMode;
};

// 32-bit integers in ascending order, without duplicates.
class TSortedList : public TObject {
  RUNTIME_CLASS(TSortedList, TObject)
 public:
  // Inserts value when absent; its position.
  Integer Add(Integer value);
  void Remove(Integer value);
  // The first position whose value is not below value; true when it is there.
  bool Find(Integer value, Integer& index) const;
  Integer Items(Integer index) const { return FItems[index]; }
  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  void Clear() { FItems.clear(); }
  // The greatest value, -1 when empty.
  Integer Last() const { return FItems.empty() ? -1 : FItems.back(); }
  // Adds delta to every value from Find(value) to the end.
  void ShiftFrom(Integer value, Integer delta);

 private:
  std::vector<Integer> FItems;
};

// A table of strings with a fixed number of columns; rows grow in steps
// (128 rows first, then by half the capacity).
//
// A cell is four bytes: the place of its characters in a character store of
// the table's own (chunks that grow from 4 KB to 1 MB), where a 16-bit
// length precedes them; an empty cell has no characters at all. A value
// changed to one no longer than it was is written over it in place; a
// longer one is stored anew.
class TStringCollection : public TObject {
  RUNTIME_CLASS(TStringCollection, TObject)
 public:
  // The longest value a cell holds; longer ones are cut (a text column
  // holds at most 32,765 characters).
  static constexpr Integer MaxLength = 65535;

  explicit TStringCollection(Integer columnCount);

  // Adds an empty row; the new row count.
  Integer AddRow();
  void DeleteRow(Integer row);
  // False for a bad column or a row not below the row count.
  bool HasCell(Integer column, Integer row) const {
    return column >= 0 && column < ColumnCount() && row >= 0 && row < FRowCount;
  }
  // The characters of a cell (empty for a bad column or row), valid until
  // the table next changes. Inline: every record read asks for each text.
  std::string_view Chars(Integer column, Integer row) const {
    if (!HasCell(column, row))
      return {};
    const TCell cell = Cell(column, row);
    if (cell == EmptyCell)
      return {};
    const char* place = At(cell);
    std::uint16_t length;
    std::memcpy(&length, place, 2);
    return std::string_view(place + 2, length);
  }
  // Shortens a cell to length characters (nothing when it is not longer).
  void Truncate(Integer column, Integer row, Integer length);
  // Checked access: a bad column or row raises EAssertionFailed.
  AnsiString GetValue(Integer column, Integer row) const;
  void SetValue(Integer column, Integer row, const AnsiString& value);
  // length -1: up to the first NUL; 0: empties the cell.
  void SetChars(Integer column, Integer row, const char* chars, Integer length);
  void Clear();

  Integer ColumnCount() const { return FColumnCount; }
  Integer RowCount() const { return FRowCount; }
  Integer Capacity() const { return FCapacity; }

 private:
  using TCell = std::uint32_t;
  static constexpr TCell EmptyCell = 0xFFFFFFFF;
  // A cell's place: the chunk in the high 12 bits, the position in it in
  // the low 20 (chunks are at most 1 MB).
  static constexpr unsigned kPositionBits = 20;
  static constexpr std::size_t kLargestChunkSize = std::size_t(1) << kPositionBits;
  static constexpr Integer kRowsPerCellPage = 256;

  void CheckWrite(Integer column, Integer row) const;
  TCell& Cell(Integer column, Integer row) const {
    return FCellPages[static_cast<std::size_t>(row / kRowsPerCellPage)]
                     [(row % kRowsPerCellPage) * FColumnCount + column];
  }
  void Store(TCell& cell, const char* chars, std::size_t length);
  char* At(TCell cell) const {
    return FChunks[cell >> kPositionBits] + (cell & (kLargestChunkSize - 1));
  }

  // The cells live in pages of whole rows, the characters in chunks; each
  // kind has a memory of its own, whose regions its pieces fill without
  // gaps.
  TCacheMemory FCellMemory;
  TCacheMemory FChunkMemory;
  Integer FColumnCount = 0;
  std::vector<TCell*> FCellPages;
  std::vector<char*> FChunks;
  std::size_t FLastChunkSize = 0;
  std::size_t FLastChunkUsed = 0;
  Integer FRowCount = 0;
  Integer FCapacity = 0;
};

// The description of one result column of an open dataset: where its value
// lies in a record buffer and how it is stored.
struct TTRMFieldDescr {
  Word SQLType = 0;  // without the nullable bit
  SmallInt Scale = 0;
  bool Nullable = false;
  Word Size = 0;       // bytes the value takes
  Integer Offset = 0;  // position in a record buffer
  bool IsDBKey = false;
  bool InStringStore = false;  // kept out of line in the cache's string store
  Integer StringColumn = -1;   // 0-based column of the string store
  Byte Kind = 0;               // 0 plain, 1 GUID field, 2 wide-string field
  Word CharSet = 0;
};

class TTRMFieldDescrList : public TObject {
  RUNTIME_CLASS(TTRMFieldDescrList, TObject)
 public:
  void Clear() { FItems.clear(); }
  // Reserves room for count descriptions (the dataset then adds them all).
  void SetCount(Integer count);
  Integer Add(Word sqlType, SmallInt scale, Byte kind, bool inStringStore, bool isDBKey,
              bool nullable, Word size);
  // No range check.
  TTRMFieldDescr* Items(Integer index) const { return FItems[index].get(); }
  Integer Count() const { return static_cast<Integer>(FItems.size()); }

 private:
  std::vector<std::unique_ptr<TTRMFieldDescr>> FItems;
};
