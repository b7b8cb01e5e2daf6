// What the benchmarks share: the database they read (created with isql-fb
// in a temporary folder unless one is named on the command line), the
// connection to it, and the baseline that fetches through the bare client
// calls.
#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "db/client/TRMDatabase.h"
#include "db/client/TRMErrors.h"
#include "db/client/TRMTransaction.h"

// SYSDBA's password: ORVEK_DB_PASSWORD, else the tests' default.
inline const char* BenchPassword() {
  const char* password = std::getenv("ORVEK_DB_PASSWORD");
  return password ? password : "plumbtide";
}

// Creates `file` (WIN1251) with the table of `createTable` and `rows` rows
// inserted by `insertRow`, which reads the row number from :n (0 to
// rows - 1).
inline bool CreateBenchDatabase(const QString& file, const char* password, const char* createTable,
                                const char* insertRow, int rows) {
  QString script =
      QString("create database '%1' user 'SYSDBA' password '%2' default character set WIN1251;\n")
          .arg(file, password) +
      createTable +
      "set term ^;\n"
      "execute block as declare n integer = 0; begin\n"
      "  while (n < " +
      QString::number(rows) + ") do begin\n" + insertRow +
      "    n = n + 1;\n"
      "  end\n"
      "end^\n"
      "set term ;^\n"
      "commit;\n";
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

// The database file named on the command line, else bench.fdb created in
// `folder` by CreateBenchDatabase; empty (and said on stderr) when it cannot
// be created.
inline QString BenchDatabaseFile(int argc, char** argv, const QTemporaryDir& folder,
                                 const char* password, const char* createTable,
                                 const char* insertRow, int rows) {
  if (argc > 1)
    return QString::fromLocal8Bit(argv[1]);
  QString file = folder.filePath("bench.fdb");
  if (CreateBenchDatabase(file, password, createTable, insertRow, rows))
    return file;
  std::fprintf(stderr, "cannot create the database with isql-fb\n");
  return QString();
}

// Opens db on file as SYSDBA (WIN1251, dialect 3) and starts tr on it.
inline void ConnectBench(TTRMDatabase& db, TTRMTransaction& tr, const QString& file,
                         const char* password) {
  db.DBParams()->SetText(AnsiString("user_name=SYSDBA\npassword=") + password +
                         "\nlc_ctype=WIN1251");
  db.SetSQLDialect(3);
  db.SynchronizeTime = false;
  db.SetDBName(file.toLocal8Bit().toStdString());
  db.Open();
  tr.SetDefaultDatabase(&db);
  tr.StartTransaction();
}

// The baseline: `select` executed and fetched to the end through the bare
// client calls into a descriptor area of our own for `columns` columns,
// onRow(sqlda) after every fetched row. Returns the milliseconds of execute
// and fetch; rows is the number fetched.
template <typename OnRow>
double FetchPlain(TTRMDatabase& db, TTRMTransaction& tr, const char* select, int columns, int& rows,
                  OnRow onRow) {
  IIBClientLibrary* lib = db.ClientLibrary();
  ISC_STATUS* status = StatusVector();
  isc_stmt_handle stmt = 0;
  std::vector<char> area(XSQLDALength(columns));
  auto* sqlda = reinterpret_cast<XSQLDA*>(area.data());
  sqlda->version = SQLDA_VERSION1;
  sqlda->sqln = static_cast<ISC_SHORT>(columns);
  if (lib->isc_dsql_alloc_statement2(status, db.HandleAddress(), &stmt) ||
      lib->isc_dsql_prepare(status, tr.HandleAddress(), &stmt, 0, select, 3, sqlda))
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
  while (lib->isc_dsql_fetch(status, &stmt, 3, sqlda) == 0) {
    ++rows;
    onRow(*sqlda);
  }
  double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
  lib->isc_dsql_free_statement(status, &stmt, DSQL_drop);
  return ms;
}
