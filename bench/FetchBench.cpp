// Fetch speed of the statement layer: 100,000 rows of a 10-column table
// fetched through TpTRMQuery and through a plain loop over the client
// library's fetch call, in the same run on the same connection. Prints both
// times and their ratio (the statement layer should stay within 1.3x).
//
// Usage: fetch_bench [database file]  (without one, a database is created
// with isql-fb in a temporary folder)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

#include "bench/BenchSupport.h"
#include "db/client/TRMDatabase.h"
#include "db/client/TRMErrors.h"
#include "db/client/TRMTransaction.h"
#include "db/client/pTRMQuery.h"

namespace {

constexpr int kRows = 100000;
constexpr int kRounds = 5;
const char* kSelect = "select * from BENCH";
const char* kCreateTable =
    "create table BENCH (NMR integer not null primary key, I integer,\n"
    "  S smallint, B bigint, M numeric(15,2), D double precision,\n"
    "  DT date, TS timestamp, V varchar(40), C char(10));\n";
const char* kInsertRow =
    "    insert into BENCH values (:n, :n * 3, mod(:n, 30000), :n * 100000,\n"
    "      :n / 7.0, :n / 3.0, dateadd(mod(:n, 3650) day to date '2015-01-01'),\n"
    "      current_timestamp, 'row ' || :n, 'c' || mod(:n, 100));\n";

// The statement layer: execute, then Next until the end.
double FetchWithQuery(TTRMDatabase& db, TTRMTransaction& tr, int& rows) {
  TpTRMQuery query;
  query.SetDatabase(&db);
  query.SetTransaction(&tr);
  query.SetSQLText(kSelect);
  query.Prepare();
  QElapsedTimer timer;
  timer.start();
  rows = 0;
  for (query.ExecQuery(); !query.Eof(); query.Next())
    ++rows;
  double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
  query.Close();
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const char* password = BenchPassword();
  QTemporaryDir dir;
  QString file = BenchDatabaseFile(argc, argv, dir, password, kCreateTable, kInsertRow, kRows);
  if (file.isEmpty())
    return 1;
  auto fetchPlain = [](TTRMDatabase& db, TTRMTransaction& tr, int& rows) {
    return FetchPlain(db, tr, kSelect, 10, rows, [](const XSQLDA&) {});
  };
  try {
    TTRMDatabase db;
    TTRMTransaction tr;
    ConnectBench(db, tr, file, password);

    // Warm up both paths, then keep the best of several rounds.
    int rows = 0, plainRows = 0;
    FetchWithQuery(db, tr, rows);
    fetchPlain(db, tr, plainRows);
    double best = 1e300, bestPlain = 1e300;
    for (int round = 0; round < kRounds; ++round) {
      best = std::min(best, FetchWithQuery(db, tr, rows));
      bestPlain = std::min(bestPlain, fetchPlain(db, tr, plainRows));
    }
    tr.Commit();
    std::printf("rows: %d (plain %d)\n", rows, plainRows);
    std::printf("TpTRMQuery: %.1f ms\nplain fetch: %.1f ms\nratio: %.2f (target 1.30)\n", best,
                bestPlain, best / bestPlain);
    return rows == plainRows && rows == kRows ? 0 : 1;
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s\n", e.Message().c_str());
    return 1;
  }
}
