// Connecting as the tests do, and a test suite over one database file,
// created from a schema once per suite (CreateSuiteDatabase, called from the
// suite's SetUpTestSuite). Each test of the suite gets its own connection
// `db` (named "db") and a started transaction `tr` on it, rolled back after
// the test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>

#include "db/client/TRMDatabase.h"
#include "db/client/TRMErrors.h"
#include "db/client/TRMTransaction.h"
#include "tests/support/TestDatabase.h"

// The test account's login, dialect 3, texts in WIN1251 unless said.
inline void SetTestLogin(TTRMDatabase& db, const AnsiString& password = kTestPassword,
                         const AnsiString& charset = "WIN1251") {
  // A stream, not a chain of additions, which GCC 12 takes for a write past
  // the end of a string.
  std::ostringstream params;
  params << "user_name=" << kTestUser << "\npassword=" << password << "\nlc_ctype=" << charset;
  db.DBParams()->SetText(params.str());
  db.SetSQLDialect(3);
}

// The tests' own server, started when it is not running; assert on the
// result, which says why there is none.
inline testing::AssertionResult StartTestServer(TestServer*& server) {
  server = TestServer::Shared();
  if (!server)
    return testing::AssertionFailure() << TestServer::SkipReason();
  if (!server->Running() && !server->Start())
    return testing::AssertionFailure() << "the tests' server did not start";
  return testing::AssertionSuccess();
}

// Logs in as the tests do and opens `file`.
inline void OpenTestConnection(TTRMDatabase& db, const std::string& file,
                               const AnsiString& charset = "WIN1251") {
  SetTestLogin(db, kTestPassword, charset);
  db.SynchronizeTime = false;
  db.SetDBName(file.c_str());
  db.Open();
}

// A read and a write transaction on the connection, as the program's are
// (read committed, no wait); the reader started.
inline void StartProgramTransactions(TTRMDatabase& db, TTRMTransaction& reader,
                                     TTRMTransaction& writer) {
  for (TTRMTransaction* transaction : {&reader, &writer}) {
    transaction->SetDefaultDatabase(&db);
    transaction->TRParams()->SetText("write\nnowait\nread_committed\nrec_version");
  }
  reader.StartTransaction();
}

// What an error of class E raised by an action carried; a test failure when
// the action raised none.
struct TRaised {
  Integer SQLCode = 0;
  Integer IBErrorCode = 0;
  AnsiString Message;
};

template <typename E>
TRaised Raised(const std::function<void()>& action) {
  try {
    action();
  } catch (const E& e) {
    TRaised raised;
    raised.Message = e.Message();
    if constexpr (std::is_base_of_v<ETRMError, E>) {
      raised.SQLCode = e.SQLCode;
      raised.IBErrorCode = e.IBErrorCode;
    }
    return raised;
  }
  ADD_FAILURE() << "no " << E::StaticClass()->Name;
  return {};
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
    OpenTestConnection(*db, file);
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
