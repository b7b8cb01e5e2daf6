// Opening and fetching all 100,000 rows of a 10-column book-like table
// through the buffered dataset, against a plain loop over the client
// library's fetch call, in the same run on the same connection. Prints the
// time ratio (target: at most 1.5) and the ratio of the heap the dataset
// holds with every row cached to the rows' own bytes (target: at most 2,
// plus a fixed overhead).
//
// Usage: dataset_bench [database file]  (without one, a database is created
// with isql-fb in a temporary folder)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <malloc.h>

#include <cstdio>
#include <cstring>

#include "bench/BenchSupport.h"
#include "db/client/TRMDatabase.h"
#include "db/client/TRMErrors.h"
#include "db/client/TRMTransaction.h"
#include "db/dataset/TRMDataSet.h"

namespace {

constexpr int kRows = 100000;
constexpr int kRounds = 5;
const char* kSelect = "select * from BOOK";
const char* kCreateTable =
    "create table BOOK (NMR integer not null primary key, SECTION smallint,\n"
    "  DOC_DATE date, DOC_NUMBER varchar(20), CONTENT varchar(200),\n"
    "  INCOME numeric(15,2), EXPENSE numeric(15,2), TAXED numeric(15,2),\n"
    "  CREATED timestamp, KIND char(2));\n";
const char* kInsertRow =
    "    insert into BOOK values (:n, mod(:n, 4), dateadd(mod(:n, 365) day to\n"
    "      date '2024-01-01'), 'No ' || :n, 'Payment for goods and services, invoice '\n"
    "      || :n, :n / 7.0, mod(:n, 1000) * 1.25, :n / 3.0, current_timestamp,\n"
    "      'K' || mod(:n, 10));\n";

// Heap in use, the chunks of their own (large blocks) included.
std::size_t HeapInUse() {
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// The dataset: open, then fetch every row into the cache. heapGrowth is the
// heap the open dataset holds.
double FetchWithDataSet(TTRMDatabase& db, TTRMTransaction& tr, int& rows, std::size_t& heapGrowth) {
  std::size_t heapBefore = HeapInUse();
  TTRMDataSet dataSet;
  dataSet.SetDatabase(&db);
  dataSet.SetTransaction(&tr);
  dataSet.SelectSQL()->SetText(kSelect);
  QElapsedTimer timer;
  timer.start();
  dataSet.Open();
  dataSet.FetchAll();
  double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
  rows = dataSet.RecordCount();
  heapGrowth = HeapInUse() - heapBefore;
  return ms;
}

// The baseline; rowBytes sums the bytes of the values themselves (texts at
// their length).
double FetchPlainCounting(TTRMDatabase& db, TTRMTransaction& tr, int& rows, std::size_t& rowBytes) {
  rowBytes = 0;
  return FetchPlain(db, tr, kSelect, 10, rows, [&](const XSQLDA& sqlda) {
    for (int i = 0; i < sqlda.sqld; ++i) {
      const XSQLVAR& var = sqlda.sqlvar[i];
      if ((var.sqltype & ~1) == SQL_VARYING) {
        short length;
        std::memcpy(&length, var.sqldata, 2);
        rowBytes += static_cast<std::size_t>(length);
      } else {
        rowBytes += static_cast<std::size_t>(var.sqllen);
      }
    }
  });
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const char* password = BenchPassword();
  QTemporaryDir dir;
  QString file = BenchDatabaseFile(argc, argv, dir, password, kCreateTable, kInsertRow, kRows);
  if (file.isEmpty())
    return 1;
  try {
    TTRMDatabase db;
    TTRMTransaction tr;
    ConnectBench(db, tr, file, password);

    // Warm up both paths, then keep the best of several rounds.
    int rows = 0, plainRows = 0;
    std::size_t heap = 0, rowBytes = 0;
    FetchWithDataSet(db, tr, rows, heap);
    FetchPlainCounting(db, tr, plainRows, rowBytes);
    double best = 1e300, bestPlain = 1e300;
    std::size_t leastHeap = heap;
    for (int round = 0; round < kRounds; ++round) {
      best = std::min(best, FetchWithDataSet(db, tr, rows, heap));
      leastHeap = std::min(leastHeap, heap);
      bestPlain = std::min(bestPlain, FetchPlainCounting(db, tr, plainRows, rowBytes));
    }
    tr.Commit();
    std::printf("rows: %d (plain %d), rows' own bytes: %zu\n", rows, plainRows, rowBytes);
    std::printf("TTRMDataSet: %.1f ms\nplain fetch: %.1f ms\ntime ratio: %.2f (target 1.50)\n",
                best, bestPlain, best / bestPlain);
    std::printf("dataset heap: %zu bytes\nmemory ratio: %.2f (target 2.00 plus a fixed overhead)\n",
                leastHeap, static_cast<double>(leastHeap) / static_cast<double>(rowBytes));
    return rows == plainRows && rows == kRows ? 0 : 1;
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s\n", e.Message().c_str());
    return 1;
  }
}
