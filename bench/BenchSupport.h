// What the benchmarks share: the database they read (created with isql-fb
// in a temporary folder unless one is named on the command line), the
// connection to it, and the baseline that fetches through the bare client
// calls.
#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "bench/BenchTiming.h"
#include "db/client/TRMDatabase.h"
#include "db/client/TRMErrors.h"
#include "db/client/TRMTransaction.h"

// The table both benchmarks read: a book of income and expenses as the
// program keeps it, with seven text columns (one of them often NULL).
inline constexpr int kBookRows = 100000;
inline constexpr int kBookColumns = 12;
inline constexpr const char* kBookSelect = "select * from BOOK";
inline constexpr const char* kBookTable =
    "create table BOOK (NMR integer not null primary key, DOC_DATE date,\n"
    "  DOC_NUMBER varchar(20), CONTENT varchar(200), PARTNER varchar(100),\n"
    "  PARTNER_INN varchar(12), KIND char(2), BASIS varchar(60), NOTE varchar(100),\n"
    "  INCOME numeric(15,2), EXPENSE numeric(15,2), CREATED timestamp);\n";
inline constexpr const char* kBookRow =
    "    insert into BOOK values (:n, dateadd(mod(:n, 365) day to date '2024-01-01'),\n"
    "      'No ' || :n, 'Payment for goods and services, invoice ' || :n || ' of the month',\n"
    "      'Partner company ' || mod(:n, 500), lpad(mod(:n, 100000), 12, '7'),\n"
    "      'K' || mod(:n, 10), 'Contract ' || mod(:n, 50) || ' of 01.02.2024',\n"
    "      case when mod(:n, 3) = 0 then null else 'Note ' || :n end,\n"
    "      :n / 7.0, mod(:n, 1000) * 1.25, current_timestamp);\n";

// The bytes of a fetched row's values themselves: texts at their length,
// other values at their size, NULLs as nothing.
inline std::size_t RowValueBytes(const XSQLDA& sqlda) {
  std::size_t bytes = 0;
  for (int i = 0; i < sqlda.sqld; ++i) {
    const XSQLVAR& var = sqlda.sqlvar[i];
    if ((var.sqltype & 1) && *var.sqlind == -1)
      continue;
    if ((var.sqltype & ~1) == SQL_VARYING) {
      short length;
      std::memcpy(&length, var.sqldata, 2);
      bytes += static_cast<std::size_t>(length);
    } else {
      bytes += static_cast<std::size_t>(var.sqllen);
    }
  }
  return bytes;
}

// Processor time of the whole process in milliseconds: the embedded engine
// runs inside it, so this counts the server's work as well as ours, and it
// holds steady on a busy machine where wall-clock times swing.
class TBenchTimer {
 public:
  TBenchTimer() : FStart(Now()) {}
  double ElapsedMs() const { return Now() - FStart; }

 private:
  static double Now() {
    timespec time{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_nsec) / 1e6;
  }
  double FStart;
};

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

// The baseline: `select` prepared, executed and fetched to the end through
// the bare client calls into a descriptor area of our own for `columns`
// columns, onRow(sqlda) after every fetched row, and the statement freed.
// Returns the milliseconds (processor time) of it all, as a dataset's open,
// fetch and free take them; rows is the number fetched.
template <typename OnRow>
double FetchPlain(TTRMDatabase& db, TTRMTransaction& tr, const char* select, int columns, int& rows,
                  OnRow onRow) {
  IIBClientLibrary* lib = db.ClientLibrary();
  ISC_STATUS* status = StatusVector();
  isc_stmt_handle stmt = 0;
  TBenchTimer timer;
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
  if (lib->isc_dsql_execute(status, tr.HandleAddress(), &stmt, 3, nullptr))
    RaiseStatusError(lib, nullptr);
  rows = 0;
  while (lib->isc_dsql_fetch(status, &stmt, 3, sqlda) == 0) {
    ++rows;
    onRow(*sqlda);
  }
  lib->isc_dsql_free_statement(status, &stmt, DSQL_drop);
  return timer.ElapsedMs();
}

// The main program of a benchmark on the book: measure(db, tr) runs with db
// connected to the database named on the command line (else one created in
// a temporary folder with `rows` rows) and tr started, which is committed
// after it. Returns
// the exit code: 0 when measure returns true, 1 when it returns false, the
// database cannot be created or an error is raised (said on stderr).
template <typename Measure>
int RunOnBook(int argc, char** argv, Measure measure, int rows = kBookRows) {
  QCoreApplication app(argc, argv);
  const char* password = BenchPassword();
  QTemporaryDir dir;
  QString file = BenchDatabaseFile(argc, argv, dir, password, kBookTable, kBookRow, rows);
  if (file.isEmpty())
    return 1;
  try {
    TTRMDatabase db;
    TTRMTransaction tr;
    ConnectBench(db, tr, file, password);
    bool complete = measure(db, tr);
    tr.Commit();
    return complete ? 0 : 1;
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s\n", e.Message().c_str());
    return 1;
  }
}
