/*
 * Checks that a dataset passes the start and end of its transactions on to its own events, with
 * separate events for the transaction it reads with and the one it writes with. The tests hang
 * recording handlers on the dataset, drive the transactions directly and compare the names
 * collected. The first test uses two transactions and checks the order too; the second gives both
 * roles to one transaction and checks just which events came.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/db/dataset/DataSetFixture.h"

// The dataset forwards the start and end notifications of its read and of
// its update transaction to its own events.
TEST_F(DataSetTest, TransactionEventsReachTheDataSetEvents) {
  TTRMTransaction update;
  update.SetDefaultDatabase(db.get());
  ds->SetUpdateTransaction(&update);
  std::vector<AnsiString> events;
  auto note = [&](const char* name) {
    // The handler runs after note has returned, so it copies the name, while the list it fills is
    // held by reference.
    return [&events, name](TObject*) { events.push_back(name); };
  };
  auto noteEnd = [&](const char* name) {
    return [&events, name](TTRMTransaction*, TTransactionAction action, bool) {
      events.push_back(AnsiString(name) +
                       (action == TTransactionAction::TACommit ? " commit" : ""));
    };
  };
  ds->BeforeStartTransaction = note("before start");
  ds->AfterStartTransaction = note("after start");
  ds->BeforeEndTransaction = noteEnd("before end");
  ds->AfterEndTransaction = noteEnd("after end");
  ds->BeforeStartUpdateTransaction = note("before start update");
  ds->AfterStartUpdateTransaction = note("after start update");
  ds->BeforeEndUpdateTransaction = noteEnd("before end update");
  ds->AfterEndUpdateTransaction = noteEnd("after end update");

  // The read transaction is already running when the handlers are set, so the list begins with its
  // end.
  tr->Commit();
  tr->StartTransaction();
  update.StartTransaction();
  update.Commit();
  EXPECT_EQ(events,
            (std::vector<AnsiString>{"before end commit", "after end commit", "before start",
                                     "after start", "before start update", "after start update",
                                     "before end update commit", "after end update commit"}));
}

// One transaction in both roles brings both sets of notifications.
TEST_F(DataSetTest, OneTransactionInBothRolesNotifiesBoth) {
  ds->SetUpdateTransaction(tr.get());
  std::vector<AnsiString> events;
  auto noteEnd = [&](const char* name) {
    return [&events, name](TTRMTransaction*, TTransactionAction, bool) { events.push_back(name); };
  };
  ds->BeforeEndTransaction = noteEnd("before end");
  ds->AfterEndTransaction = noteEnd("after end");
  ds->BeforeEndUpdateTransaction = noteEnd("before end update");
  ds->AfterEndUpdateTransaction = noteEnd("after end update");
  tr->Commit();
  // Sorting leaves the order between the two sets of events open.
  std::sort(events.begin(), events.end());
  EXPECT_EQ(events, (std::vector<AnsiString>{"after end", "after end update", "before end",
                                             "before end update"}));
}
