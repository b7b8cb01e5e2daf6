// Databases with and without the repository tables (the current layout and
// an old one), created once per test suite, with a book table whose
// constraints have user texts.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "db/client/TRMDatabase.h"
#include "db/client/TRMQuery.h"
#include "db/client/TRMTransaction.h"
#include "db/dataset/TRMRepositories.h"
#include "db/dataset/TableInfo.h"
#include "tests/support/ConnectedFixture.h"

// Supplies SQL scripts, two helpers and a test base class for tests that need small real
// databases. The scripts are joined and turned into database files when a suite starts. A test
// then opens its own connections to those files, changes data through one helper and reads single
// values back through the other. Each helper call commits separately, so a later call sees what an
// earlier one wrote. The files are shared by the whole suite, while connections and the
// process-wide caches are reset after each test.
inline const char* kBookTable =
    "create table BOOK (ID integer not null constraint PK_BOOK primary key,\n"
    "  NAME varchar(40), SUMMA numeric(15,2) constraint CHK_SUMMA check (SUMMA >= 0));\n"
    "create generator G_BOOK;\n"
    "set generator G_BOOK to 100;\n"
    "insert into BOOK values (1, 'First', 10);\n"
    "insert into BOOK values (2, 'Second', 20);\n";

// The triggers on TRM$DATASETS_INFO and TRM$ERROR_MESSAGES draw versions from one generator, so
// numbers rise across both tables: a first dataset row gets 1, and an error message inserted next
// gets 2. TRM$FIELDS_INFO has no trigger, so its version is whatever the statement writes. The
// terminator is switched to ^ because the trigger bodies contain semicolons.
inline const char* kCurrentRepository =
    "create domain TRM$BOOLEAN as smallint default 1 not null check (value in (0,1));\n"
    "create generator TRM$FIELD_INFO_VERSION;\n"
    "create table TRM$FIELDS_INFO (TABLE_NAME varchar(67) not null,\n"
    "  FIELD_NAME varchar(67) not null, DISPLAY_LABEL varchar(67), DISPLAY_WIDTH integer default "
    "0,\n"
    "  DISPLAY_FORMAT varchar(67), EDIT_FORMAT varchar(67), VISIBLE smallint, TRIGGERED smallint,\n"
    "  TRM$VERSION integer, primary key (TABLE_NAME, FIELD_NAME));\n"
    "create table TRM$DATASETS_INFO (DS_ID integer not null primary key,\n"
    "  SELECT_SQL blob sub_type text, UPDATE_SQL blob sub_type text,\n"
    "  INSERT_SQL blob sub_type text, DELETE_SQL blob sub_type text,\n"
    "  REFRESH_SQL blob sub_type text, KEY_FIELD varchar(100), NAME_GENERATOR varchar(68),\n"
    "  DESCRIPTION varchar(252), UPDATE_TABLE_NAME varchar(68),\n"
    "  UPDATE_ONLY_MODIFIED_FIELDS TRM$BOOLEAN, CONDITIONS blob sub_type text,\n"
    "  TRM$VERSION integer);\n"
    "create table TRM$ERROR_MESSAGES (CONSTRAINT_NAME varchar(67) not null primary key,\n"
    "  MESSAGE_STRING varchar(252), TRM$VERSION integer);\n"
    "set term ^;\n"
    "create trigger TRM$DATASETS_INFO_BI for TRM$DATASETS_INFO before insert as\n"
    "begin new.trm$version = gen_id(trm$field_info_version, 1); end^\n"
    "create trigger TRM$DATASETS_INFO_BU for TRM$DATASETS_INFO before update as\n"
    "begin new.trm$version = gen_id(trm$field_info_version, 1); end^\n"
    "create trigger TRM$ERROR_MESSAGES_BI for TRM$ERROR_MESSAGES before insert or update as\n"
    "begin new.trm$version = gen_id(trm$field_info_version, 1); end^\n"
    "set term ;^\n";

// The description table as its first layout had it.
inline const char* kOldRepository =
    "create table TRM$DATASETS_INFO (DS_ID integer not null primary key,\n"
    "  SELECT_SQL blob sub_type text, UPDATE_SQL blob sub_type text,\n"
    "  INSERT_SQL blob sub_type text, DELETE_SQL blob sub_type text,\n"
    "  REFRESH_SQL blob sub_type text, KEY_FIELD varchar(100), NAME_GENERATOR varchar(68),\n"
    "  DESCRIPTION varchar(252));\n";

// Runs statements in a transaction of their own, committed.
inline void RunCommitted(TTRMDatabase* db, std::initializer_list<AnsiString> statements) {
  TTRMTransaction transaction;
  transaction.SetDefaultDatabase(db);
  transaction.StartTransaction();
  TTRMQuery query;
  query.SetDatabase(db);
  query.SetTransaction(&transaction);
  // Set once, before any text is assigned, since no values are bound here.
  query.SetParamCheck(false);
  for (const AnsiString& sql : statements) {
    query.Close();
    query.SetSQLText(sql);
    query.ExecQuery();
  }
  // One commit covers the whole list. Firebird completes DDL at commit, so a statement that fills
  // a table created in the same list belongs in a separate call.
  transaction.Commit();
}

// The first column of a one-row query, read in a transaction of its own.
inline Variant QueryCommitted(TTRMDatabase* db, const AnsiString& sql) {
  TTRMTransaction transaction;
  transaction.SetDefaultDatabase(db);
  transaction.StartTransaction();
  Variant value;
  // Index 0 picks the first column, and the result arrives through the last argument.
  db->QueryValue(sql, 0, &transaction, false, value);
  transaction.Commit();
  return value;
}

// Changes a test commits stay in the shared files for the suite's later tests, so tests must not
// depend on untouched rows unless they restore them.
class RepositoryTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    files = new TestDatabase;
    // The std::string conversion is needed because two C string pointers cannot be added.
    withTables = files->Create("repo.fdb", std::string(kBookTable) + kCurrentRepository);
    withoutTables = files->Create("plain.fdb", kBookTable);
    oldLayout = files->Create("old.fdb", std::string(kBookTable) + kOldRepository);
  }
  static void TearDownTestSuite() {
    delete files;
    files = nullptr;
  }

  void TearDown() override {
    // Locals of the test body, such as datasets, are already destroyed when this runs, so they
    // never outlive their connection.
    connections.clear();
    DataSetInfoCollect().Clear();
    // The flags and the maximum version are reset explicitly beside each Clear, so one test's
    // settings don't change how the next one loads or validates.
    DataSetInfoCollect().VerifyLoaded = false;
    ErrorMessagesCollect().Clear();
    ErrorMessagesCollect().SetValidated(false);
    ErrorMessagesCollect().SetMaxVersion(0);
    TableInfoCollect().Clear();
    TableInfoCollect().ValidateUnverified = false;
  }

  // The fixture owns the connection; the returned pointer is valid until TearDown and must not be
  // deleted.
  TTRMDatabase* Connect(const std::string& file, const AnsiString& charset = "WIN1251") {
    auto db = std::make_unique<TTRMDatabase>();
    db->SetName("db");
    OpenTestConnection(*db, file, charset);
    // Stored only after opening succeeds, so an exception leaves the list unchanged. Growing the
    // vector moves the owners, not the databases, so earlier pointers stay valid.
    connections.push_back(std::move(db));
    return connections.back().get();
  }

  static TestDatabase* files;
  static std::string withTables;
  static std::string withoutTables;
  static std::string oldLayout;
  std::vector<std::unique_ptr<TTRMDatabase>> connections;
};

// Inline definitions let several test sources include this header without duplicate symbols at
// link time.
inline TestDatabase* RepositoryTest::files = nullptr;
inline std::string RepositoryTest::withTables;
inline std::string RepositoryTest::withoutTables;
inline std::string RepositoryTest::oldLayout;
