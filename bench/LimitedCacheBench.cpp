// Memory of the limited cache model against the full cache: a book of
// 1,000,000 rows opened and walked from the first record to the last, once
// with every row kept in the cache and once through a window of 1,000
// records. Prints the heap each holds at the end of the walk (and the
// window's largest during it) and their ratio against its target.
//
// Usage: limited_cache_bench [database file]  (without one, a database is
// created with isql-fb in a temporary folder, which takes a while)

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "bench/BenchSupport.h"
#include "db/dataset/CacheMemory.h"
#include "db/dataset/DataSetProps.h"
#include "db/dataset/TRMDataSet.h"

namespace {

constexpr int kRows = 1000000;
constexpr Integer kWindow = 1000;

std::size_t HeapBytes() {
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd + TCacheMemory::RegionBytes();
}

struct TWalk {
  int Rows = 0;
  std::size_t Heap = 0;      // held above the start at the end of the walk
  std::size_t MostHeap = 0;  // the most held above the start during it
};

TWalk WalkBook(TTRMDatabase& db, TTRMTransaction& tr, bool limited) {
  TWalk walk;
  const std::size_t start = HeapBytes();
  auto dataSet = std::make_unique<TTRMDataSet>();
  dataSet->SetDatabase(&db);
  dataSet->SetTransaction(&tr);
  dataSet->SelectSQL()->SetText("select * from BOOK order by NMR");
  if (limited) {
    dataSet->CacheModelOptions()->SetCacheModelKind(cmkLimitedBufferSize);
    dataSet->CacheModelOptions()->SetBufferChunks(kWindow);
  }
  dataSet->Open();
  for (dataSet->First(); !dataSet->Eof(); dataSet->Next())
    if (++walk.Rows % 10000 == 0)
      walk.MostHeap = std::max(walk.MostHeap, HeapBytes() - std::min(HeapBytes(), start));
  walk.Heap = HeapBytes() - std::min(HeapBytes(), start);
  walk.MostHeap = std::max(walk.MostHeap, walk.Heap);
  return walk;
}

bool Measure(TTRMDatabase& db, TTRMTransaction& tr) {
  // The limited walk first: the full one leaves freed memory behind that a
  // later walk would reuse without it showing.
  TWalk window = WalkBook(db, tr, true);
  TWalk full = WalkBook(db, tr, false);
  std::printf("rows walked: full cache %d, window %d\n", full.Rows, window.Rows);
  std::printf(
      "heap at the end: full cache %zu bytes, window of %d records %zu bytes"
      " (at most %zu during the walk)\n",
      full.Heap, kWindow, window.Heap, window.MostHeap);
  bool small =
      PrintRatio("window's heap, against the full cache",
                 static_cast<double>(window.MostHeap) / static_cast<double>(full.Heap), 0.05);
  return small && full.Rows == kRows && window.Rows == kRows;
}

}  // namespace

int main(int argc, char** argv) {
  return RunOnBook(argc, argv, Measure, kRows);
}
