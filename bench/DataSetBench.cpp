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
#include <QProcess>
#include <QTemporaryDir>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "db/client/TRMDatabase.h"
#include "db/client/TRMErrors.h"
#include "db/client/TRMTransaction.h"
#include "db/dataset/TRMDataSet.h"

namespace {

constexpr int kRows = 100000;
constexpr int kRounds = 5;
const char* kSelect = "select * from BOOK";

bool CreateDatabase(const QString& file, const char* password) {
  QString script =
      QString(
          "create database '%1' user 'SYSDBA' password '%2' "
          "default character set WIN1251;\n"
          "create table BOOK (NMR integer not null primary key, SECTION smallint,\n"
          "  DOC_DATE date, DOC_NUMBER varchar(20), CONTENT varchar(200),\n"
          "  INCOME numeric(15,2), EXPENSE numeric(15,2), TAXED numeric(15,2),\n"
          "  CREATED timestamp, KIND char(2));\n"
          "set term ^;\n"
          "execute block as declare n integer = 0; begin\n"
          "  while (n < %3) do begin\n"
          "    insert into BOOK values (:n, mod(:n, 4), dateadd(mod(:n, 365) day to\n"
          "      date '2024-01-01'), 'No ' || :n, 'Payment for goods and services, invoice '\n"
          "      || :n, :n / 7.0, mod(:n, 1000) * 1.25, :n / 3.0, current_timestamp,\n"
          "      'K' || mod(:n, 10));\n"
          "    n = n + 1;\n"
          "  end\n"
          "end^\n"
          "set term ;^\n"
          "commit;\n")
          .arg(file, password)
          .arg(kRows);
  QProcess isql;
  isql.setProcessChannelMode(QProcess::MergedChannels);
  isql.start("isql-fb", {"-q", "-b"});
  if (!isql.waitForStarted(10000))
    return false;
  isql.write(script.toUtf8());
  isql.closeWriteChannel();
  isql.waitForFinished(300000);
  if (isql.exitCode() != 0)
    std::fprintf(stderr, "%s\n", isql.readAll().constData());
  return isql.exitCode() == 0;
}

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

// The same through the bare client calls with a descriptor area of our own;
// rowBytes sums the bytes of the values themselves (texts at their length).
double FetchPlain(TTRMDatabase& db, TTRMTransaction& tr, int& rows, std::size_t& rowBytes) {
  IIBClientLibrary* lib = db.ClientLibrary();
  ISC_STATUS* status = StatusVector();
  isc_stmt_handle stmt = 0;
  std::vector<char> area(XSQLDALength(10));
  auto* sqlda = reinterpret_cast<XSQLDA*>(area.data());
  sqlda->version = SQLDA_VERSION1;
  sqlda->sqln = 10;
  if (lib->isc_dsql_alloc_statement2(status, db.HandleAddress(), &stmt) ||
      lib->isc_dsql_prepare(status, tr.HandleAddress(), &stmt, 0, kSelect, 3, sqlda))
    RaiseStatusError(lib, nullptr);
  std::vector<std::vector<char>> buffers(static_cast<size_t>(sqlda->sqld));
  std::vector<short> indicators(static_cast<size_t>(sqlda->sqld));
  for (int i = 0; i < sqlda->sqld; ++i) {
    XSQLVAR& var = sqlda->sqlvar[i];
    buffers[static_cast<size_t>(i)].resize(static_cast<size_t>(var.sqllen) + 2);
    var.sqldata = buffers[static_cast<size_t>(i)].data();
    var.sqlind = &indicators[static_cast<size_t>(i)];
  }
  QElapsedTimer timer;
  timer.start();
  if (lib->isc_dsql_execute(status, tr.HandleAddress(), &stmt, 3, nullptr))
    RaiseStatusError(lib, nullptr);
  rows = 0;
  rowBytes = 0;
  while (lib->isc_dsql_fetch(status, &stmt, 3, sqlda) == 0) {
    ++rows;
    for (int i = 0; i < sqlda->sqld; ++i) {
      const XSQLVAR& var = sqlda->sqlvar[i];
      if ((var.sqltype & ~1) == SQL_VARYING) {
        short length;
        std::memcpy(&length, var.sqldata, 2);
        rowBytes += static_cast<std::size_t>(length);
      } else {
        rowBytes += static_cast<std::size_t>(var.sqllen);
      }
    }
  }
  double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
  lib->isc_dsql_free_statement(status, &stmt, DSQL_drop);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const char* password = std::getenv("ORVEK_DB_PASSWORD");
  if (!password)
    password = "plumbtide";
  QTemporaryDir dir;
  QString file = argc > 1 ? QString::fromLocal8Bit(argv[1]) : dir.filePath("bench.fdb");
  if (argc <= 1 && !CreateDatabase(file, password)) {
    std::fprintf(stderr, "cannot create the database with isql-fb\n");
    return 1;
  }
  try {
    TTRMDatabase db;
    db.DBParams()->SetText(AnsiString("user_name=SYSDBA\npassword=") + password +
                           "\nlc_ctype=WIN1251");
    db.SetSQLDialect(3);
    db.SynchronizeTime = false;
    db.SetDBName(file.toLocal8Bit().toStdString());
    db.Open();
    TTRMTransaction tr;
    tr.SetDefaultDatabase(&db);
    tr.StartTransaction();

    // Warm up both paths, then keep the best of several rounds.
    int rows = 0, plainRows = 0;
    std::size_t heap = 0, rowBytes = 0;
    FetchWithDataSet(db, tr, rows, heap);
    FetchPlain(db, tr, plainRows, rowBytes);
    double best = 1e300, bestPlain = 1e300;
    std::size_t leastHeap = heap;
    for (int round = 0; round < kRounds; ++round) {
      best = std::min(best, FetchWithDataSet(db, tr, rows, heap));
      leastHeap = std::min(leastHeap, heap);
      bestPlain = std::min(bestPlain, FetchPlain(db, tr, plainRows, rowBytes));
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
