// The fixture ledger, created once for the test suite; each test works in
// the write transaction, which is rolled back after it.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "db/client/TRMErrors.h"

#include "tests/support/LedgerDatabase.h"

class LedgerTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ledger = new LedgerDatabase; }
  static void TearDownTestSuite() {
    delete ledger;
    ledger = nullptr;
  }
  void TearDown() override { ledger->RollBackWrites(); }

  // The first column of every row of `sql`, joined with ","; NULL as "".
  static AnsiString List(const AnsiString& sql) {
    auto query = ledger->Query(sql);
    AnsiString list;
    bool first = true;
    for (query->ExecQuery(); !query->Eof(); query->Next()) {
      list += (first ? "" : ",") + query->Fields(0)->AsString();
      first = false;
    }
    return list;
  }

  static void Exec(const AnsiString& sql) { ledger->Query(sql)->ExecQuery(); }

  // The message of the database error that `sql` raises; "" when it runs.
  static AnsiString ErrorOf(const AnsiString& sql) {
    try {
      Exec(sql);
    } catch (const ETRMInterBaseError& e) {
      return e.Message();
    }
    return "";
  }

  // Executes the stored procedure with its parameters set by name.
  static void RunProcedure(const AnsiString& name,
                           std::initializer_list<std::pair<const char*, Variant>> params) {
    auto procedure = ledger->StoredProc(name);
    for (const auto& [param, value] : params)
      procedure->ParamByName(param)->SetAsVariant(value);
    procedure->ExecuteProcedure();
  }

  static LedgerDatabase* ledger;
};

inline LedgerDatabase* LedgerTest::ledger = nullptr;
