// A database with a small schema of every column type the program uses, a
// selectable and an executable stored procedure and a generator, created
// once per test suite; each test gets its own connection and transaction
// and starts with empty tables.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "db/client/TRMDatabase.h"
#include "db/client/TRMErrors.h"
#include "db/client/TRMQuery.h"
#include "db/client/TRMTransaction.h"
#include "tests/support/ConnectedFixture.h"

// Keeps a schema script and the helpers that run SQL against the database made from it.
// SetUpTestSuite hands the script to CreateSuiteDatabase, and SetUp then empties the tables
// through Exec. Exec and Value both build on Query, which ties a new statement to the fixture's db
// and tr, so the clean-up and the test's own statements share one transaction. The script switches
// its terminator to ^ around the procedures, because their bodies contain semicolons.
inline const char* kStatementSchema =
    "create generator ENTITY_ID;\n"
    "create table ALLTYPES (NMR integer not null primary key, I integer, S smallint,\n"
    "  B bigint, M numeric(15,2), D double precision, DT date, TS timestamp,\n"
    "  V varchar(40), C char(10), T blob sub_type text, BIN blob sub_type binary,\n"
    "  F blob sub_type -1);\n"
    "create table CLIENT (NMR integer not null primary key, NAME varchar(40) not null,\n"
    "  constraint UNQ$CLIENT unique (NAME));\n"
    "create table ENTRY (NMR integer not null primary key, CLIENT integer, SUMMA numeric(15,2),\n"
    "  constraint FK_ENTRY_CLIENT foreign key (CLIENT) references CLIENT (NMR));\n"
    "set term ^;\n"
    "create procedure CLIENT_SEL (FROM_NMR integer)\n"
    "  returns (NMR integer, NAME varchar(40)) as\n"
    "begin\n"
    "  for select NMR, NAME from CLIENT where NMR >= :FROM_NMR order by NMR\n"
    "    into :NMR, :NAME do suspend;\n"
    "end^\n"
    "create procedure ADD_CLIENT (NAME varchar(40)) returns (NEW_NMR integer) as\n"
    "begin\n"
    "  NEW_NMR = gen_id(ENTITY_ID, 1);\n"
    "  insert into CLIENT (NMR, NAME) values (:NEW_NMR, :NAME);\n"
    "end^\n"
    "set term ;^\n";

class StatementTest : public ConnectedTest {
 protected:
  static void SetUpTestSuite() { CreateSuiteDatabase("statements.fdb", kStatementSchema); }

  void SetUp() override {
    ConnectedTest::SetUp();
    // ENTRY goes before CLIENT: FK_ENTRY_CLIENT would refuse to delete a client that an entry
    // still refers to.
    Exec("delete from ENTRY");
    Exec("delete from CLIENT");
    Exec("delete from ALLTYPES");
  }

  // The caller owns the statement, but it holds plain pointers to db and tr and must not be used
  // after either is replaced.
  std::unique_ptr<TTRMQuery> Query(const AnsiString& sql) {
    auto query = std::make_unique<TTRMQuery>();
    query->SetName("q");
    query->SetDatabase(db.get());
    query->SetTransaction(tr.get());
    query->SetSQLText(sql);
    return query;
  }

  void Exec(const AnsiString& sql) { Query(sql)->ExecQuery(); }

  // Takes the first column of the row that ExecQuery leaves current. There is no Eof test, so the
  // select has to return a row.
  Variant Value(const AnsiString& sql) {
    auto query = Query(sql);
    query->ExecQuery();
    return query->Fields(0)->AsVariant();
  }
};
