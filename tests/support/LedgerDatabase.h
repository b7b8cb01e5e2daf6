// A fresh ledger database for a test suite: created in a temporary folder
// from the schema script (and, unless asked otherwise, the fixture ledger of
// tests/fixtures/ledger-fixture.sql) by scripts/create-db.sh (see CreateFile),
// and opened the
// way the program opens it: embedded, SYSDBA, WIN1251, dialect 3, with a
// read and a write transaction. The folder and the file go away with the
// object.
//
// The fixture ledger: years 1001 "2023" and 1002 "2024" (the current one),
// clients 1101-1103, operations 1201-1203, bases 1301-1302, book entries
// 2001-2009 (2024) and 2101-2104 (2023), assets 3001-3003, insurance
// 4001-4002, trade fee 5001-5002, buffer rows 6001-6002; the generator
// "entity_id" stands at 10000.
#pragma once

#include <QTemporaryDir>

#include <memory>
#include <string>

#include "db/client/pTRMDatabase.h"
#include "db/client/pTRMQuery.h"

// The account the program connects with.
inline constexpr const char* kLedgerUser = "SYSDBA";
inline constexpr const char* kLedgerPassword = "plumbtide";

class LedgerDatabase {
 public:
  enum class TContent { Fixture, Empty };

  // Creates <temporary folder>/ledger.fdb and connects to it; throws
  // std::runtime_error when the database cannot be created.
  explicit LedgerDatabase(TContent content = TContent::Fixture);
  ~LedgerDatabase();

  // Writes a new ledger database at PATH (an existing file is left as it
  // is, as by scripts/create-db.sh): a copy of the test program's model of
  // that content, which scripts/create-db.sh created the first time it was
  // needed. Throws std::runtime_error with the script's output when it
  // fails.
  static void CreateFile(const std::string& path, TContent content = TContent::Fixture);

  const std::string& FileName() const { return FFileName; }
  std::string Folder() const;

  // The connection: `db` with trRead as default transaction and trWrite as
  // default update transaction. Connect opens it and starts both
  // transactions; Disconnect rolls back what is still open and detaches
  // (so that code under test may open the file itself).
  TpTRMDatabase* Database() const { return FDatabase.get(); }
  TpTRMTransaction* ReadTransaction() const { return FRead.get(); }
  TpTRMTransaction* WriteTransaction() const { return FWrite.get(); }
  void Connect();
  void Disconnect();
  // Rolls back the write transaction and starts it again: the fixture
  // data as they were, for the next test.
  void RollBackWrites();

  // A statement on the write transaction (or `transaction`).
  std::unique_ptr<TpTRMQuery> Query(const AnsiString& sql,
                                    TTRMTransaction* transaction = nullptr) const;
  // The stored procedure `name`, its SQL built from the database, on the
  // write transaction.
  std::unique_ptr<TpTRMStoredProc> StoredProc(const AnsiString& name) const;

 private:
  QTemporaryDir FFolder;
  std::string FFileName;
  std::unique_ptr<TpTRMDatabase> FDatabase;
  std::unique_ptr<TpTRMTransaction> FRead;
  std::unique_ptr<TpTRMTransaction> FWrite;
};
