// Another user of the ledger: its own connection and a read-committed
// transaction, started by the first statement and ended by Commit or
// RollBack.
#pragma once

#include <string>

#include "db/client/TRMQuery.h"
#include "db/client/pTRMDatabase.h"
#include "tests/support/LedgerDatabase.h"

class TOtherUser {
 public:
  explicit TOtherUser(const std::string& file) {
    FDatabase.SetSQLDialect(3);
    FDatabase.SynchronizeTime = false;
    FDatabase.ConnectParams()->SetCharSet("WIN1251");
    FDatabase.ConnectParams()->SetUserName(kLedgerUser);
    FDatabase.ConnectParams()->SetPassword(kLedgerPassword);
    FDatabase.SetDBName(file);
    FTransaction.SetDefaultDatabase(&FDatabase);
    FDatabase.Open();
  }
  ~TOtherUser() { RollBack(); }

  // The first column of the first row, Null without a row.
  Variant Value(const AnsiString& sql) {
    Start();
    TTRMQuery query;
    query.SetDatabase(&FDatabase);
    query.SetTransaction(&FTransaction);
    query.SetSQLText(sql);
    query.GoToFirstRecordOnExecute = false;
    query.ExecQuery();
    Variant result = query.Next() ? query.Fields(0)->AsVariant() : Null();
    query.Close();
    return result;
  }
  void Exec(const AnsiString& sql) {
    Start();
    TTRMQuery query;
    query.SetDatabase(&FDatabase);
    query.SetTransaction(&FTransaction);
    query.SetSQLText(sql);
    query.ExecQuery();
  }
  void Commit() { FTransaction.Commit(); }
  void RollBack() {
    if (FTransaction.Active())
      FTransaction.RollBack();
  }

 private:
  void Start() {
    if (!FTransaction.Active())
      FTransaction.StartTransaction();
  }
  TpTRMDatabase FDatabase;
  TpTRMTransaction FTransaction;
};
