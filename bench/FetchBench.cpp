// Fetch speed of the statement layer: the book table (100,000 rows, seven
// text columns) executed and fetched through TpTRMQuery with every field of
// every row read once through AsVariant, against a plain loop over the
// client library's fetch call, in the same run on the same connection.
// Prints both processor times (the embedded engine's included) and their
// ratio with its target.
//
// Usage: fetch_bench [database file]  (without one, a database is created
// with isql-fb in a temporary folder)

#include <algorithm>
#include <cstdio>

#include "bench/BenchSupport.h"
#include "db/client/TRMDatabase.h"
#include "db/client/TRMErrors.h"
#include "db/client/TRMTransaction.h"
#include "db/client/TRMXSQLDA.h"
#include "db/client/pTRMQuery.h"

namespace {

constexpr int kRounds = 5;

// The statement layer: execute, then every field of every row read once
// while Next goes to the end; the statement is freed inside the timing.
double FetchWithQuery(TTRMDatabase& db, TTRMTransaction& tr, int& rows) {
  TBenchTimer timer;
  {
    TpTRMQuery query;
    query.SetDatabase(&db);
    query.SetTransaction(&tr);
    query.SetSQLText(kBookSelect);
    rows = 0;
    for (query.ExecQuery(); !query.Eof(); query.Next()) {
      ++rows;
      for (Integer i = 0; i < query.FieldCount(); ++i)
        query.Fields(i)->AsVariant();
    }
  }
  return timer.ElapsedMs();
}

}  // namespace

int main(int argc, char** argv) {
  return RunOnBook(argc, argv, [](TTRMDatabase& db, TTRMTransaction& tr) {
    auto fetchPlain = [&](int& rows) {
      return FetchPlain(db, tr, kBookSelect, kBookColumns, rows, [](const XSQLDA&) {});
    };
    // Warm up both paths, then keep the best of several rounds.
    int rows = 0, plainRows = 0;
    FetchWithQuery(db, tr, rows);
    fetchPlain(plainRows);
    double best = 1e300, bestPlain = 1e300;
    for (int round = 0; round < kRounds; ++round) {
      best = std::min(best, FetchWithQuery(db, tr, rows));
      bestPlain = std::min(bestPlain, fetchPlain(plainRows));
    }
    std::printf("rows: %d (plain %d)\n", rows, plainRows);
    std::printf("TpTRMQuery, every field read: %.1f ms\nplain fetch: %.1f ms\n", best, bestPlain);
    PrintRatio("statement with every field read, against the plain loop", best / bestPlain, 1.20);
    return rows == plainRows && rows == kBookRows;
  });
}
