// A database with a table of every column type the datasets read, a book
// table of 100 rows, and selectable procedures over both; created once per
// test suite. Each test gets its own connection, transaction and dataset.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "db/client/TRMDatabase.h"
#include "db/client/TRMErrors.h"
#include "db/client/TRMQuery.h"
#include "db/client/TRMTransaction.h"
#include "db/dataset/TRMDataSet.h"
#include "db/dataset/TRMFields.h"
#include "tests/support/ConnectedFixture.h"

// "set term" changes the statement end to ^ so that the semicolons inside the procedure bodies do
// not cut them short, and is set back at the end. BOOK is filled with SUMMA = NMR * 1.5: 15 for
// row 10, 150 for row 100. ALLTYPES is left empty, and ALLTYPES_SEL returns its columns except the
// blob T.
inline const char* kDataSetSchema =
    "create table ALLTYPES (NMR integer not null primary key, I integer, S smallint,\n"
    "  B bigint, M numeric(15,2), M4 numeric(15,4), M6 numeric(18,6), SC numeric(4,2),\n"
    "  D double precision, F float, DT date, TS timestamp, TM time, V varchar(40),\n"
    "  VS varchar(12), V13 varchar(13), C char(10), CL char(20), T blob sub_type text);\n"
    "create table BOOK (NMR integer not null primary key, NAME varchar(60), SUMMA numeric(15,2));\n"
    "set term ^;\n"
    "create procedure ALLTYPES_SEL (FROM_NMR integer)\n"
    "  returns (NMR integer, I integer, S smallint, B bigint, M numeric(15,2),\n"
    "    M4 numeric(15,4), M6 numeric(18,6), SC numeric(4,2), D double precision, F float,\n"
    "    DT date, TS timestamp, TM time, V varchar(40), VS varchar(12), V13 varchar(13),\n"
    "    C char(10), CL char(20)) as\n"
    "begin\n"
    "  for select NMR, I, S, B, M, M4, M6, SC, D, F, DT, TS, TM, V, VS, V13, C, CL\n"
    "    from ALLTYPES where NMR >= :FROM_NMR order by NMR\n"
    "    into :NMR, :I, :S, :B, :M, :M4, :M6, :SC, :D, :F, :DT, :TS, :TM, :V, :VS, :V13, :C, :CL\n"
    "  do suspend;\n"
    "end^\n"
    "create procedure BOOK_SEL returns (NMR integer, NAME varchar(60), SUMMA numeric(15,2)) as\n"
    "begin\n"
    "  for select NMR, NAME, SUMMA from BOOK order by NMR into :NMR, :NAME, :SUMMA do suspend;\n"
    "end^\n"
    "execute block as\n"
    "  declare n integer = 1;\n"
    "begin\n"
    "  while (n <= 100) do\n"
    "  begin\n"
    "    insert into BOOK (NMR, NAME, SUMMA) values (:n, 'Entry ' || :n, :n * 1.5);\n"
    "    n = n + 1;\n"
    "  end\n"
    "end^\n"
    "set term ;^\n";

class DataSetTest : public ConnectedTest {
 protected:
  // Static, so a derived suite that needs another database declares its own SetUpTestSuite, which
  // hides this one.
  static void SetUpTestSuite() { CreateSuiteDatabase("datasets.fdb", kDataSetSchema); }

  void SetUp() override {
    // Must come first: db and tr, used below, are made there.
    ConnectedTest::SetUp();
    ds = std::make_unique<TTRMDataSet>();
    ds->SetName("ds");
    ds->SetDatabase(db.get());
    ds->SetTransaction(tr.get());
  }

  void TearDown() override {
    // The dataset holds plain pointers to db and tr, so it goes before the base class takes them
    // down.
    ds.reset();
    ConnectedTest::TearDown();
  }

  // Runs in the test's own transaction, the one ds reads in, so the dataset sees the change
  // without a commit.
  void Exec(const AnsiString& sql) {
    TTRMQuery query;
    query.SetDatabase(db.get());
    query.SetTransaction(tr.get());
    query.SetSQLText(sql);
    query.ExecQuery();
  }

  void OpenWith(const AnsiString& sql) {
    ds->SelectSQL()->SetText(sql);
    ds->Open();
  }

  // Declared by the base type, so a test can put a TpTRMDataSet here instead, as the calculated
  // field tests do.
  std::unique_ptr<TTRMDataSet> ds;
};
