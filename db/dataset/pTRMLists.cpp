/*
 * Holds names with objects, sorted integers, table strings and column descriptions. In the name
 * list's hash mode the hashes sit in a vector parallel to the names, so an insertion or deletion
 * has to touch both at the same index. The string table splits a value in two: a small cell in a
 * page of rows gives the place of length-prefixed characters in a chunk, so rows move by copying
 * cells alone. Writes go through Store, and text that is replaced by a longer value or deleted
 * keeps its chunk space until Clear.
 */
#include "db/dataset/pTRMLists.h"

#include <algorithm>
#include <cstring>

#include "platform/runtime/Exceptions.h"

// --- TObjStringList --------------------------------------------------------------------------

TObjStringList::TObjStringList(TObject* owner, bool useHash)
    : FOwner(owner), FNames(std::make_unique<TStringList>()), FHashMode(useHash) {
  // Hash mode leaves the list unsorted, because AddObject then picks each position itself from the
  // hash order.
  if (!useHash) {
    FNames->SetSorted(true);
    FNames->SetDuplicates(dupIgnore);
  }
}

TObjStringList::~TObjStringList() {
  for (Integer i = 0; i < FNames->Count(); ++i)
    delete FNames->Objects(i);
}

Cardinal TObjStringList::HashOf(const AnsiString& name) {
  // The first character is left out; the terminating NUL takes part.
  const auto* chars = reinterpret_cast<const unsigned char*>(name.c_str());
  const Integer length = static_cast<Integer>(name.size());
  Cardinal hash = 0;
  if (length < 16) {
    // Index length is the NUL, which contributes -32 modulo 2^32. "AB" gives 66 - 32 = 34, then 34
    // * 37 + 0 - 32 = 1226. Names that differ only in their first character collide, so a hash
    // match still needs a name comparison.
    for (Integer p = 1; p <= length; ++p)
      hash = hash * 37 + chars[p] - 32;
    return hash;
  }
  // Longer names are sampled. With 17 characters the step is 2 and nine positions are read, 1, 3
  // and so on up to 17, the NUL. Since p equals length - remaining, it never passes the NUL.
  const Integer step = length / 8;
  Integer p = 1;
  for (Integer remaining = length - 1; remaining >= 0; remaining -= step) {
    hash = hash * 39 + chars[p] - 32;
    p += step;
  }
  return hash;
}

// Binary search finds the first equal hash, then the names in that run are compared one by one. On
// a miss, index is a position that keeps FHashes ascending.
bool TObjStringList::FindByHash(const AnsiString& name, Cardinal hash, Integer& index) const {
  const auto first = std::lower_bound(FHashes.begin(), FHashes.end(), hash);
  index = static_cast<Integer>(first - FHashes.begin());
  for (auto it = first; it != FHashes.end() && *it == hash; ++it) {
    const Integer i = static_cast<Integer>(it - FHashes.begin());
    if (FNames->Strings(i) == name) {
      index = i;
      return true;
    }
    // The run of equal hashes reaches the end, so a new name can be appended. With hashes 5, 9, 9
    // a missing name of hash 9 gets index 3; with 5, 5, 9 a missing name of hash 5 gets index 0.
    if (it + 1 == FHashes.end())
      index = Count();
  }
  return false;
}

bool TObjStringList::Find(const AnsiString& name, Integer& index) const {
  if (!FHashMode)
    return FNames->Find(name, index);
  return FindByHash(name, HashOf(name), index);
}

Integer TObjStringList::AddObject(const AnsiString& name, TObject* object) {
  if (!FHashMode)
    return FNames->AddObject(name, object);
  const Cardinal hash = HashOf(name);
  Integer index = 0;
  if (FindByHash(name, hash, index))
    return index;
  FNames->InsertObject(index, name, object);
  FHashes.insert(FHashes.begin() + index, hash);
  return index;
}

void TObjStringList::Remove(const AnsiString& name) {
  Integer index = 0;
  if (Find(name, index))
    Delete(index);
}

void TObjStringList::Delete(Integer index) {
  FNames->Delete(index);
  // Plain mode never fills FHashes, so there is nothing to erase there.
  if (FHashMode)
    FHashes.erase(FHashes.begin() + index);
}

// --- TSortedList -----------------------------------------------------------------------------

bool TSortedList::Find(Integer value, Integer& index) const {
  const auto it = std::lower_bound(FItems.begin(), FItems.end(), value);
  index = static_cast<Integer>(it - FItems.begin());
  return it != FItems.end() && *it == value;
}

Integer TSortedList::Add(Integer value) {
  Integer index = 0;
  // With 3, 7, 9 stored, adding 7 returns 1 and changes nothing, while adding 8 inserts it at 2.
  if (!Find(value, index))
    FItems.insert(FItems.begin() + index, value);
  return index;
}

void TSortedList::Remove(Integer value) {
  Integer index = 0;
  if (Find(value, index))
    FItems.erase(FItems.begin() + index);
}

// The value itself need not be present: with 3, 7, 9, ShiftFrom(5, -1) leaves 3, 6, 8. Nothing is
// sorted again, so a negative delta must not bring the first shifted value down to the one before
// it.
void TSortedList::ShiftFrom(Integer value, Integer delta) {
  Integer index = 0;
  Find(value, index);
  for (auto it = FItems.begin() + index; it != FItems.end(); ++it)
    *it += delta;
}

// --- TStringCollection -----------------------------------------------------------------------

namespace {

[[noreturn]] void StrCollectionAssert(const char* text) {
  throw EAssertionFailed(AnsiString(text) + " (pTRMLists)");
}

}  // namespace

namespace {

constexpr std::size_t kFirstChunkSize = 4096;
// A cell keeps 32 - 20 bits for its chunk.
constexpr std::size_t kMaxChunks = std::size_t(1) << 12;

}  // namespace

TStringCollection::TStringCollection(Integer columnCount)
    : FColumnCount(std::max(columnCount, 0)) {}

// The capacity is kept as the table's growth steps.
Integer TStringCollection::AddRow() {
  // Pages outlive deleted rows, so a new page is needed only when the rows fill all of them. The
  // minimum of one cell per row keeps the request above zero for a table without columns.
  if (FRowCount == static_cast<Integer>(FCellPages.size()) * kRowsPerCellPage) {
    const auto cells = static_cast<std::size_t>(kRowsPerCellPage * std::max(FColumnCount, 1));
    FCellPages.push_back(reinterpret_cast<TCell*>(FCellMemory.Allocate(cells * sizeof(TCell))));
  }
  if (FRowCount == FCapacity)
    FCapacity = FCapacity == 0 ? 128 : FCapacity + FCapacity / 2;
  // A reused row may still hold cells left by DeleteRow. Without this reset two rows could share
  // one place, and a write in place to one would change the other.
  for (Integer column = 0; column < FColumnCount; ++column)
    Cell(column, FRowCount) = EmptyCell;
  return ++FRowCount;
}

void TStringCollection::DeleteRow(Integer row) {
  if (row < 0 || row >= FRowCount)
    return;
  // Only the four-byte cells move up; the characters stay where they are.
  for (Integer next = row + 1; next < FRowCount; ++next)
    for (Integer column = 0; column < FColumnCount; ++column)
      Cell(column, next - 1) = Cell(column, next);
  --FRowCount;
}

void TStringCollection::Truncate(Integer column, Integer row, Integer length) {
  // Chars yields an empty view for an empty cell, so with a length of zero or more such a cell is
  // left alone. A negative length counts as 0 and empties the cell.
  if (HasCell(column, row) && static_cast<Integer>(Chars(column, row).size()) > length)
    SetChars(column, row, Chars(column, row).data(), std::max(length, 0));
}

AnsiString TStringCollection::GetValue(Integer column, Integer row) const {
  if (column < 0 || column >= ColumnCount())
    StrCollectionAssert("Can't read value to StrCollection. Bad X-Index");
  if (row < 0 || row >= FRowCount)
    StrCollectionAssert("Can't read value to StrCollection. Bad Y-Index");
  return AnsiString(Chars(column, row));
}

// Has to run before Cell, which does no range check of its own.
void TStringCollection::CheckWrite(Integer column, Integer row) const {
  if (column < 0 || column >= ColumnCount())
    StrCollectionAssert("Can't write value to StrCollection. Bad X-Index");
  if (row < 0 || row >= FRowCount)
    StrCollectionAssert("Can't write value to StrCollection. Bad Y-Index");
}

void TStringCollection::SetValue(Integer column, Integer row, const AnsiString& value) {
  CheckWrite(column, row);
  Store(Cell(column, row), value.data(), value.size());
}

void TStringCollection::SetChars(Integer column, Integer row, const char* chars, Integer length) {
  CheckWrite(column, row);
  // A null pointer leaves the count at 0, so it empties the cell whatever length says.
  std::size_t count = 0;
  if (chars && length < 0)
    count = std::strlen(chars);
  else if (chars)
    count = static_cast<std::size_t>(length);
  Store(Cell(column, row), chars, count);
}

// Writes over the cell's characters when the new ones fit there, else
// stores them after the others, in a new chunk when the last one is full.
void TStringCollection::Store(TCell& cell, const char* chars, std::size_t length) {
  length = std::min<std::size_t>(length, MaxLength);
  if (length == 0) {
    cell = EmptyCell;
    return;
  }
  char* place = nullptr;
  // The stored length also serves as the room available. After a shorter value is written in place
  // the room shrinks with it: 10 characters cut to 4 leave space for 4, and a later value of 6
  // goes to a new place.
  if (cell != EmptyCell) {
    place = At(cell);
    std::uint16_t old;
    std::memcpy(&old, place, 2);
    if (old < length)
      place = nullptr;
  }
  if (!place) {
    const std::size_t needed = length + 2;
    if (FChunks.empty() || FLastChunkSize - FLastChunkUsed < needed) {
      if (FChunks.size() == kMaxChunks)
        throw EOutOfResources("The string store of the record cache is full");
      FLastChunkSize =
          FChunks.empty() ? kFirstChunkSize : std::min(FLastChunkSize * 2, kLargestChunkSize);
      FChunks.push_back(FChunkMemory.Allocate(FLastChunkSize));
      FLastChunkUsed = 0;
    }
    // Chunk index 1 and position 10 pack into 0x0010000A, which At takes apart again.
    cell = static_cast<TCell>(((FChunks.size() - 1) << kPositionBits) | FLastChunkUsed);
    place = FChunks.back() + FLastChunkUsed;
    FLastChunkUsed += needed;
  }
  const auto stored = static_cast<std::uint16_t>(length);
  std::memcpy(place, &stored, 2);
  // Truncate passes the cell's own characters, so source and destination can be the same bytes,
  // which memcpy does not allow.
  std::memmove(place + 2, chars, length);
}

void TStringCollection::Clear() {
  FCellPages.clear();
  FChunks.clear();
  FCellMemory.Clear();
  FChunkMemory.Clear();
  FLastChunkSize = FLastChunkUsed = 0;
  FRowCount = 0;
  FCapacity = 0;
}

// --- TTRMFieldDescrList ----------------------------------------------------------------------

void TTRMFieldDescrList::SetCount(Integer count) {
  // Reserves only; Count stays as it was until Add is called.
  FItems.reserve(std::max(count, 0));
}

Integer TTRMFieldDescrList::Add(Word sqlType, SmallInt scale, Byte kind, bool inStringStore,
                                bool isDBKey, bool nullable, Word size) {
  // Offset, StringColumn and CharSet keep their defaults here. Each description is allocated
  // separately, so pointers from Items stay valid when the vector grows.
  auto descr = std::make_unique<TTRMFieldDescr>();
  descr->SQLType = sqlType;
  descr->Scale = scale;
  descr->Kind = kind;
  descr->InStringStore = inStringStore;
  descr->IsDBKey = isDBKey;
  descr->Nullable = nullable;
  descr->Size = size;
  FItems.push_back(std::move(descr));
  return Count() - 1;
}
