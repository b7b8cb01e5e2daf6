// The buffered dataset as the program uses it, against a plain loop over the
// client library's fetch call, in the same run on the same connection: the
// book table (100,000 rows, seven text columns) opened and fetched to the
// end, then the same with every field of every record read once through
// AsVariant; the dataset's destruction is timed too (processor time of the
// process, the embedded engine's included). Prints each time ratio
// against the plain loop and the ratio of the heap the open dataset holds
// to the rows' own bytes, each with its target: first with the allocator's
// defaults, then with freed memory kept for reuse, as in a program that has
// run a while.
//
// Usage: dataset_bench [database file]  (without one, a database is created
// with isql-fb in a temporary folder)

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>

#include "bench/BenchSupport.h"
#include "db/client/TRMDatabase.h"
#include "db/client/TRMErrors.h"
#include "db/client/TRMTransaction.h"
#include "db/dataset/CacheMemory.h"
#include "db/dataset/TRMDataSet.h"

namespace {

constexpr int kRounds = 5;

// Heap in use, the chunks of their own (large blocks) included, and the
// regions that large record caches map for themselves.
std::size_t HeapInUse() {
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd + TCacheMemory::RegionBytes();
}

struct TDataSetRun {
  double Ms = 0;
  int Rows = 0;
  std::size_t Heap = 0;  // held by the open dataset with every row cached
};

// Opens the dataset, fetches every row, reads every field of every record
// once when readFields is set, and destroys the dataset.
TDataSetRun RunDataSet(TTRMDatabase& db, TTRMTransaction& tr, bool readFields) {
  TDataSetRun run;
  const std::size_t heapBefore = HeapInUse();
  TBenchTimer timer;
  auto dataSet = std::make_unique<TTRMDataSet>();
  dataSet->SetDatabase(&db);
  dataSet->SetTransaction(&tr);
  dataSet->SelectSQL()->SetText(kBookSelect);
  dataSet->Open();
  dataSet->FetchAll();
  if (readFields) {
    TFields* fields = dataSet->Fields();
    for (dataSet->First(); !dataSet->Eof(); dataSet->Next())
      for (Integer i = 0; i < fields->Count(); ++i)
        fields->Fields(i)->AsVariant();
  }
  run.Rows = dataSet->RecordCount();
  const double beforeProbe = timer.ElapsedMs();
  run.Heap = HeapInUse() - heapBefore;
  const double probe = timer.ElapsedMs() - beforeProbe;
  dataSet.reset();
  run.Ms = timer.ElapsedMs() - probe;
  return run;
}

// The best of several rounds of each path, and the three ratios printed.
bool MeasureAndPrint(TTRMDatabase& db, TTRMTransaction& tr) {
  std::size_t rowBytes = 0;
  auto plain = [&](int& rows) {
    rowBytes = 0;
    return FetchPlain(db, tr, kBookSelect, kBookColumns, rows,
                      [&](const XSQLDA& sqlda) { rowBytes += RowValueBytes(sqlda); });
  };
  // Warm up every path, then keep the best of several rounds of each.
  int plainRows = 0;
  plain(plainRows);
  TDataSetRun fetched = RunDataSet(db, tr, false);
  TDataSetRun read = RunDataSet(db, tr, true);
  double bestPlain = 1e300;
  std::size_t leastHeap = fetched.Heap;
  for (int round = 0; round < kRounds; ++round) {
    bestPlain = std::min(bestPlain, plain(plainRows));
    TDataSetRun f = RunDataSet(db, tr, false);
    TDataSetRun r = RunDataSet(db, tr, true);
    fetched.Ms = std::min(fetched.Ms, f.Ms);
    read.Ms = std::min(read.Ms, r.Ms);
    leastHeap = std::min(leastHeap, f.Heap);
  }
  std::printf("rows: %d (plain %d), rows' own bytes: %zu\n", fetched.Rows, plainRows, rowBytes);
  std::printf("plain fetch: %.1f ms\n", bestPlain);
  std::printf("dataset open + fetch all + free: %.1f ms\n", fetched.Ms);
  std::printf("dataset open + fetch all + read every field + free: %.1f ms\n", read.Ms);
  std::printf("dataset heap: %zu bytes\n", leastHeap);
  PrintRatio("open + fetch all, against the plain loop", fetched.Ms / bestPlain, 1.15);
  PrintRatio("open + fetch all + every field read, against the plain loop", read.Ms / bestPlain,
             1.30);
  PrintRatio("heap, against the rows' own bytes",
             static_cast<double>(leastHeap) / static_cast<double>(rowBytes), 1.50);
  return fetched.Rows == plainRows && read.Rows == plainRows && plainRows == kBookRows;
}

}  // namespace

int main(int argc, char** argv) {
  return RunOnBook(argc, argv, [](TTRMDatabase& db, TTRMTransaction& tr) {
    std::printf("-- the allocator's defaults: freed memory goes back to the system\n");
    bool complete = MeasureAndPrint(db, tr);
    // A program that has run a while reuses the memory it freed; the first
    // touch of fresh memory from the system is then not paid again.
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    std::printf("-- freed memory kept for reuse\n");
    return MeasureAndPrint(db, tr) && complete;
  });
}
