// The in-memory table against the standard containers, in the same run:
// 1,000,000 records of five fields (integer, string(40), date, currency,
// Boolean) appended to a table with a unique integer index and a string
// index, then 100,000 random keys looked up through each index; the peer
// holds the same rows in a std::unordered_map by key with a std::map from
// the text to the key. Prints the append and the keyed-lookup time ratios
// with their targets, and the heap bytes per record of the table.
//
// Usage: memtable_bench [records]
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <unordered_map>

#include "grid/editors/MemTableIndexes.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/SysUtils.h"

namespace {

constexpr int kLookups = 100000;

// Mapped blocks are added because glibc serves large requests by mmap and counts them apart from
// its arenas.
std::size_t HeapInUse() {
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The text of record i: 40 characters, ascending with i.
AnsiString NameOf(int i) {
  char digits[16];
  // Zero padding makes text order follow number order: 9 becomes 00000009 and sorts before
  // 00000010. This holds while i has at most eight digits.
  std::snprintf(digits, sizeof digits, "%08d", i);
  // The pieces come to 11 + 8 + 23 = 42 characters, so the cut drops the last two. The digits lie
  // well before the cut and keep the names distinct.
  return ("Контрагент "_a + digits + " ООО Ромашка и партнеры"_a).substr(0, 40);
}

// The peer's copy of one record, with the same five values. Amount holds the scaled integer that
// the table receives through Currency::FromScaled.
struct TPeerRow {
  int Id;
  std::string Name;
  double Date;
  Int64 Amount;
  bool Flag;
};

// Seconds spent by one side. Lookup covers the searches by number and by name together.
struct TTimes {
  double Append = 0;
  double Lookup = 0;
};

TTimes RunTable(int records, const std::vector<int>& keys, std::size_t& bytesPerRecord) {
  // Read before the table object exists, so the figure per record also carries the table's own
  // structures and both indexes.
  std::size_t heapBefore = HeapInUse();
  TTimes times;
  auto data = std::make_unique<TMemTableDataXo>();
  TMTDataStructXo* s = data->DataStruct();
  // The order of creation fixes the numbers used by SetDataValue below: ID is 0, NAME 1, DAT 2,
  // SUMMA 3 and FLAG 4.
  s->CreateField<TMTNumericDataFieldXo>()->SetFieldName("ID");
  auto* name = s->CreateField<TMTStringDataFieldXo>();
  name->SetFieldName("NAME");
  name->SetSize(40);
  auto* date = s->CreateField<TMTDateTimeDataFieldXo>();
  date->SetFieldName("DAT");
  date->SetDateTimeDataType(TMTDateTimeDataTypeXo::fdtDateXo);
  auto* amount = s->CreateField<TMTNumericDataFieldXo>();
  amount->SetFieldName("SUMMA");
  amount->SetNumericDataType(TMTNumericDataTypeXo::fdtCurrencyXo);
  s->CreateField<TMTBooleanDataFieldXo>()->SetFieldName("FLAG");
  TRecordsListXo* list = data->RecordsList();
  // Both indexes are added before the first record, so whatever work they do on an append falls
  // inside the append time.
  TMTIndexXo* byId = list->Indexes()->Add();
  byId->SetKeyFieldNames("ID");
  byId->SetUnique(true);
  TMTIndexXo* byName = list->Indexes()->Add();
  byName->SetKeyFieldNames("NAME");

  TDateTime start = EncodeDate(2024, 1, 1);
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < records; ++i) {
    std::unique_ptr<TMemoryRecordXo> record = list->NewRecord();
    record->SetDataValue(0, ivCurrent, i);
    record->SetDataValue(1, ivCurrent, NameOf(i));
    // Dates repeat after 365 records: record 364 gets 30 December 2024 and record 365 is back at 1
    // January.
    record->SetDataValue(2, ivCurrent, VarFromDateTime(start + i % 365));
    record->SetDataValue(3, ivCurrent, Currency::FromScaled(static_cast<Int64>(i) * 1250));
    record->SetDataValue(4, ivCurrent, i % 3 == 0);
    list->AddRecord(record);
  }
  times.Append = Seconds(t0);
  // Taken while the table is still alive and after the clock has been read, so the heap query does
  // not add to the append time.
  bytesPerRecord = (HeapInUse() - heapBefore) / static_cast<std::size_t>(records);

  auto t1 = std::chrono::steady_clock::now();
  Int64 found = 0;
  for (int key : keys) {
    Integer position;
    // The search yields a position within the index, not a record number. The item at that
    // position gives RecNo, which leads to the record and its ID.
    if (byId->FindKeyValueIndex(key, position))
      found += Integer(list->GetRecord(byId->Items(position).RecNo)->GetDataValue(0, ivCurrent));
    // The name search stops at RecNo without reading the record, much as the peer's map gives the
    // key alone. Building the name is timed on both sides.
    if (byName->FindKeyValueIndex(NameOf(key), position))
      found += byName->Items(position).RecNo;
  }
  times.Lookup = Seconds(t1);
  // Using the sum gives the lookups a visible result, so they cannot be optimised away.
  if (found == 0)
    std::printf("nothing found\n");
  return times;
}

TTimes RunPeer(int records, const std::vector<int>& keys) {
  TTimes times;
  std::unordered_map<int, TPeerRow> rows;
  std::map<std::string, int> byName;
  TDateTime start = EncodeDate(2024, 1, 1);
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < records; ++i) {
    TPeerRow row{i, NameOf(i), start + i % 365, static_cast<Int64>(i) * 1250, i % 3 == 0};
    // Stands in for the unique index: a repeated key would end the program. The loop counter never
    // repeats, so each insertion succeeds.
    if (!rows.emplace(i, row).second)
      std::abort();
    byName.emplace(row.Name, i);
  }
  times.Append = Seconds(t0);
  auto t1 = std::chrono::steady_clock::now();
  Int64 found = 0;
  for (int key : keys) {
    auto it = rows.find(key);
    if (it != rows.end())
      found += it->second.Id;
    auto named = byName.find(NameOf(key));
    if (named != byName.end())
      found += named->second;
  }
  times.Lookup = Seconds(t1);
  if (found == 0)
    std::printf("nothing found\n");
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  int records = argc > 1 ? std::atoi(argv[1]) : 1000000;
  // The fixed seed gives the same keys on every run with the same record count, which keeps runs
  // comparable.
  std::mt19937 random(20261212);
  // Keys lie between 0 and records - 1, so each one exists on both sides. They may repeat, as they
  // are drawn independently.
  std::vector<int> keys;
  for (int i = 0; i < kLookups; ++i)
    keys.push_back(static_cast<int>(random() % static_cast<unsigned>(records)));

  std::size_t bytesPerRecord = 0;
  // The peer's containers are destroyed when RunPeer returns, so they are not part of the heap
  // that RunTable starts from.
  TTimes peer = RunPeer(records, keys);
  TTimes table = RunTable(records, keys, bytesPerRecord);
  std::printf("records %d, lookups %d through each index\n", records, kLookups);
  std::printf("append: table %.3f s, std containers %.3f s, ratio %.2f (target at most 3)\n",
              table.Append, peer.Append, table.Append / peer.Append);
  std::printf("keyed lookup: table %.3f s, std containers %.3f s, ratio %.2f (target at most 2)\n",
              table.Lookup, peer.Lookup, table.Lookup / peer.Lookup);
  std::printf("table heap: %zu bytes per record\n", bytesPerRecord);
  return 0;
}
