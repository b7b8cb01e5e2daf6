// Fetch speed of the statement layer: 100,000 rows of a 10-column table
// fetched through TpTRMQuery and through a plain loop over the client
// library's fetch call, in the same run on the same connection. Prints both
// times and their ratio (the statement layer should stay within 1.3x).
//
// Usage: fetch_bench [database file]  (without one, a database is created
// with isql-fb in a temporary folder)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "db/client/TRMDatabase.h"
#include "db/client/TRMErrors.h"
#include "db/client/TRMTransaction.h"
#include "db/client/pTRMQuery.h"

namespace {

constexpr int kRows = 100000;
constexpr int kRounds = 5;
const char* kSelect = "select * from BENCH";

bool CreateDatabase(const QString& file, const char* password) {
  QString script =
      QString(
          "create database '%1' user 'SYSDBA' password '%2' "
          "default character set WIN1251;\n"
          "create table BENCH (NMR integer not null primary key, I integer,\n"
          "  S smallint, B bigint, M numeric(15,2), D double precision,\n"
          "  DT date, TS timestamp, V varchar(40), C char(10));\n"
          "set term ^;\n"
          "execute block as declare n integer = 0; begin\n"
          "  while (n < %3) do begin\n"
          "    insert into BENCH values (:n, :n * 3, mod(:n, 30000), :n * 100000,\n"
          "      :n / 7.0, :n / 3.0, dateadd(mod(:n, 3650) day to date '2015-01-01'),\n"
          "      current_timestamp, 'row ' || :n, 'c' || mod(:n, 100));\n"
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

// The same through the bare client calls with a descriptor area of our own.
double FetchPlain(TTRMDatabase& db, TTRMTransaction& tr, int& rows) {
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
  while (lib->isc_dsql_fetch(status, &stmt, 3, sqlda) == 0)
    ++rows;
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
    FetchWithQuery(db, tr, rows);
    FetchPlain(db, tr, plainRows);
    double best = 1e300, bestPlain = 1e300;
    for (int round = 0; round < kRounds; ++round) {
      best = std::min(best, FetchWithQuery(db, tr, rows));
      bestPlain = std::min(bestPlain, FetchPlain(db, tr, plainRows));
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
