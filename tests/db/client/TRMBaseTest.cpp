// The link object of a statement: the connection and transaction it takes
// by itself, the errors that name its owner, what it keeps while a form is
// read, and the events of its connection and transaction when a handler
// frees a statement.
#include <memory>

#include "db/client/TRMBase.h"
#include "db/client/TRMQuery.h"
#include "tests/support/ConnectedFixture.h"

namespace {

class LinkTest : public ConnectedTest {
 protected:
  static void SetUpTestSuite() { CreateSuiteDatabase("links.fdb", ""); }

  std::unique_ptr<TTRMDatabase> Connect() {
    auto other = std::make_unique<TTRMDatabase>();
    other->SetName("other");
    OpenTestConnection(*other, file);
    return other;
  }
};

TEST_F(LinkTest, ErrorsNameTheOwnerChain) {
  TComponent module;
  module.SetName("QZDm");
  auto* q = new TTRMQuery(&module);
  q->SetName("q");
  q->SetSQLText("select 1 from RDB$DATABASE");
  TRaised noDatabase = Raised<ETRMClientError>([&] { q->Prepare(); });
  EXPECT_EQ(noDatabase.SQLCode, 21);
  EXPECT_EQ(noDatabase.Message, "Database not assigned for QZDm.q.");
  auto bare = Connect();  // a connection without a default transaction
  q->SetDatabase(bare.get());
  TRaised noTransaction = Raised<ETRMClientError>([&] { q->ExecQuery(); });
  EXPECT_EQ(noTransaction.SQLCode, 22);
  EXPECT_EQ(noTransaction.Message, "Transaction not assigned for QZDm.q.");
}

// A statement takes the default transaction of its connection, and the
// connection of a transaction that does not serve its own; not while its
// form is read.
TEST_F(LinkTest, WhatAStatementTakesByItself) {
  db->SetDefaultTransaction(tr.get());
  TTRMQuery byConnection;
  byConnection.SetDatabase(db.get());
  EXPECT_EQ(byConnection.Transaction(), tr.get());

  auto other = Connect();
  TTRMTransaction otherTransaction;
  otherTransaction.SetDefaultDatabase(other.get());
  byConnection.SetTransaction(&otherTransaction);
  EXPECT_EQ(byConnection.Database(), other.get());

  TComponent module;
  auto* read = new TTRMQuery(&module);
  module.SetLoading(true);
  read->SetDatabase(db.get());
  EXPECT_EQ(read->Transaction(), nullptr);
  module.SetLoading(false);
}

// A transaction freed before its statement leaves it usable with another.
TEST_F(LinkTest, AStatementOutlivesItsTransaction) {
  auto transaction = std::make_unique<TTRMTransaction>();
  transaction->SetDefaultDatabase(db.get());
  TTRMQuery q;
  q.SetDatabase(db.get());
  q.SetTransaction(transaction.get());
  q.SetSQLText("select 1 from RDB$DATABASE");
  transaction->StartTransaction();
  q.ExecQuery();
  transaction.reset();
  EXPECT_EQ(q.Transaction(), nullptr);
  EXPECT_EQ(q.Database(), db.get());
  q.SetTransaction(tr.get());
  q.ExecQuery();
  EXPECT_EQ(q.Fields(0)->AsInteger(), 1);
}

// A handler of the connection's or the transaction's events may free a
// statement that comes later in the list: that one is not called.
TEST_F(LinkTest, AStatementFreedByAnEarlierHandlerIsNotCalled) {
  auto other = Connect();
  TTRMTransaction transaction;
  transaction.SetDefaultDatabase(other.get());
  auto first = std::make_unique<TTRMQuery>();
  first->SetDatabase(other.get());
  auto second = std::make_unique<TTRMQuery>();
  second->SetDatabase(other.get());
  ASSERT_EQ(other->SQLObjectCount(), 2);
  TTRMBase* firstLink = other->SQLObjects(0);
  TTRMBase* secondLink = other->SQLObjects(1);
  ASSERT_EQ(firstLink->Owner(), first.get());
  int calls = 0;
  secondLink->OnConnectionClosing = [&](TObject*) { ++calls; };
  secondLink->OnConnectionClosed = [&](TObject*) { ++calls; };
  firstLink->OnConnectionClosing = [&](TObject*) { second.reset(); };
  other->Close();
  EXPECT_EQ(calls, 0);

  auto third = std::make_unique<TTRMQuery>();
  third->SetDatabase(other.get());
  TTRMBase* thirdLink = other->SQLObjects(1);
  thirdLink->OnConnectionOpening = [&](TObject*) { ++calls; };
  firstLink->OnConnectionClosing = nullptr;
  firstLink->OnConnectionOpening = [&](TObject*) { third.reset(); };
  other->Open();
  EXPECT_EQ(calls, 0);

  auto fourth = std::make_unique<TTRMQuery>();
  fourth->SetDatabase(other.get());
  fourth->SetTransaction(&transaction);
  first->SetTransaction(&transaction);
  ASSERT_EQ(transaction.SQLObjects(0)->Owner(), fourth.get());
  transaction.SQLObjects(0)->OnTransactionBeginning = [&](TObject*) { first.reset(); };
  firstLink->OnTransactionBeginning = [&](TObject*) { ++calls; };
  transaction.StartTransaction();
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(transaction.Active());
}

}  // namespace
