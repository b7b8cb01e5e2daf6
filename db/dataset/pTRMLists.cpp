#include "db/dataset/pTRMLists.h"

#include <algorithm>

#include "platform/runtime/Exceptions.h"

// --- TObjStringList --------------------------------------------------------------------------

TObjStringList::TObjStringList(TObject* owner, bool useHash)
    : FOwner(owner), FNames(std::make_unique<TStringList>()), FHashMode(useHash) {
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
    for (Integer p = 1; p <= length; ++p)
      hash = hash * 37 + chars[p] - 32;
    return hash;
  }
  const Integer step = length / 8;
  Integer p = 1;
  for (Integer remaining = length - 1; remaining >= 0; remaining -= step) {
    hash = hash * 39 + chars[p] - 32;
    p += step;
  }
  return hash;
}

bool TObjStringList::FindByHash(const AnsiString& name, Cardinal hash, Integer& index) const {
  const auto first = std::lower_bound(FHashes.begin(), FHashes.end(), hash);
  index = static_cast<Integer>(first - FHashes.begin());
  for (auto it = first; it != FHashes.end() && *it == hash; ++it) {
    const Integer i = static_cast<Integer>(it - FHashes.begin());
    if (FNames->Strings(i) == name) {
      index = i;
      return true;
    }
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
  if (!Find(value, index))
    FItems.insert(FItems.begin() + index, value);
  return index;
}

void TSortedList::Remove(Integer value) {
  Integer index = 0;
  if (Find(value, index))
    FItems.erase(FItems.begin() + index);
}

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

TStringCollection::TStringCollection(Integer columnCount) : FColumns(std::max(columnCount, 0)) {}

// The capacity is kept as the table's growth steps; the cells themselves are
// held in deques, so that growing never moves the strings already stored.
Integer TStringCollection::AddRow() {
  if (FRowCount == FCapacity)
    FCapacity = FCapacity == 0 ? 128 : FCapacity + FCapacity / 2;
  for (auto& column : FColumns)
    column.emplace_back();
  return ++FRowCount;
}

void TStringCollection::DeleteRow(Integer row) {
  if (row < 0 || row >= FRowCount)
    return;
  for (auto& column : FColumns)
    column.erase(column.begin() + row);
  --FRowCount;
}

AnsiString* TStringCollection::Cell(Integer column, Integer row) {
  if (column < 0 || column >= ColumnCount() || row < 0 || row >= FRowCount)
    return nullptr;
  return &FColumns[column][row];
}

AnsiString TStringCollection::GetValue(Integer column, Integer row) const {
  if (column < 0 || column >= ColumnCount())
    StrCollectionAssert("Can't read value to StrCollection. Bad X-Index");
  if (row < 0 || row >= FRowCount)
    StrCollectionAssert("Can't read value to StrCollection. Bad Y-Index");
  return FColumns[column][row];
}

void TStringCollection::CheckWrite(Integer column, Integer row) const {
  if (column < 0 || column >= ColumnCount())
    StrCollectionAssert("Can't write value to StrCollection. Bad X-Index");
  if (row < 0 || row >= FRowCount)
    StrCollectionAssert("Can't write value to StrCollection. Bad Y-Index");
}

void TStringCollection::SetValue(Integer column, Integer row, const AnsiString& value) {
  CheckWrite(column, row);
  FColumns[column][row] = value;
}

void TStringCollection::SetChars(Integer column, Integer row, const char* chars, Integer length) {
  CheckWrite(column, row);
  AnsiString& cell = FColumns[column][row];
  if (length < 0)
    cell.assign(chars ? chars : "");
  else if (length == 0 || !chars)
    cell.clear();
  else
    cell.assign(chars, length);
}

void TStringCollection::Clear() {
  for (auto& column : FColumns)
    column.clear();
  FRowCount = 0;
  FCapacity = 0;
}

// --- TTRMFieldDescrList ----------------------------------------------------------------------

void TTRMFieldDescrList::SetCount(Integer count) {
  FItems.reserve(std::max(count, 0));
}

Integer TTRMFieldDescrList::Add(Word sqlType, SmallInt scale, Byte kind, bool inStringStore,
                                bool isDBKey, bool nullable, Word size) {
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
