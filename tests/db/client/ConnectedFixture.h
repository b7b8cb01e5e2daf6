// Connecting as the tests do, and a test suite over one database file,
// created from a schema once per suite (CreateSuiteDatabase, called from the
// suite's SetUpTestSuite). Each test of the suite gets its own connection
// `db` (named "db") and a started transaction `tr` on it, rolled back after
// the test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "db/client/TRMDatabase.h"
#include "db/client/TRMTransaction.h"
#include "tests/db/client/TestDatabase.h"

// The test account's login with WIN1251 texts, dialect 3.
inline void SetTestLogin(TTRMDatabase& db, const AnsiString& password = kTestPassword) {
  db.DBParams()->SetText(AnsiString("user_name=") + kTestUser + "\npassword=" + password +
                         "\nlc_ctype=WIN1251");
  db.SetSQLDialect(3);
}

class ConnectedTest : public testing::Test {
 protected:
  static void CreateSuiteDatabase(const std::string& name, const char* schema) {
    files = new TestDatabase;
    file = files->Create(name, schema);
  }
  static void TearDownTestSuite() {
    delete files;
    files = nullptr;
  }

  void SetUp() override {
    db = std::make_unique<TTRMDatabase>();
    db->SetName("db");
    SetTestLogin(*db);
    db->SynchronizeTime = false;
    db->SetDBName(file.c_str());
    db->Open();
    tr = std::make_unique<TTRMTransaction>();
    tr->SetDefaultDatabase(db.get());
    tr->StartTransaction();
  }

  void TearDown() override {
    if (tr->Active())
      tr->RollBack();
    tr.reset();
    db.reset();
  }

  static TestDatabase* files;
  static std::string file;
  std::unique_ptr<TTRMDatabase> db;
  std::unique_ptr<TTRMTransaction> tr;
};

inline TestDatabase* ConnectedTest::files = nullptr;
inline std::string ConnectedTest::file;
