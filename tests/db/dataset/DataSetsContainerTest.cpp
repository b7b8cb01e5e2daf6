/*
 * Checks containers that receive dataset events and errors and pass them along a chain of master
 * containers. A call enters at the inner container, runs the handlers of its masters first and its
 * own last, with the error action handed on by reference. Datasets registered in a container also
 * appear in its master's list, so links and lists must be undone when a dataset or a container
 * goes away. At most one container is the global one at a time.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "db/dataset/DataSetsContainer.h"
#include "platform/data/DataSet.h"
#include "platform/runtime/TypInfo.h"

namespace {

// Expects the link to be refused with the exact message and the former master to stay, so the
// check has to come before any change.
void ExpectCircular(TDataSetsContainer& container, TDataSetsContainer* master) {
  TDataSetsContainer* before = container.MasterContainer();
  try {
    container.SetMasterContainer(master);
    ADD_FAILURE() << "circular chain accepted";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Circular link is not allowed.");
  }
  EXPECT_EQ(container.MasterContainer(), before);
}

}  // namespace

TEST(DataSetsContainer, RefusesCircularMasterChains) {
  TDataSetsContainer a, b, c;
  ExpectCircular(a, &a);
  // Builds the chain c, b, a; linking a to b or to c would close it into a loop that event
  // forwarding could never leave.
  b.SetMasterContainer(&a);
  c.SetMasterContainer(&b);
  ExpectCircular(a, &c);  // a would stand in c's chain
  ExpectCircular(a, &b);
  EXPECT_EQ(a.MasterContainer(), nullptr);
  // A chain without a loop is fine.
  TDataSetsContainer d;
  a.SetMasterContainer(&d);
  EXPECT_EQ(a.MasterContainer(), &d);
}

// The handlers note their calls in one list, so the order is tested as well as the fact.
TEST(DataSetsContainer, OutermostMasterHandlesFirstAndInactiveSkipsOwnHandlers) {
  TDataSetsContainer a, b;
  b.SetMasterContainer(&a);
  std::vector<AnsiString> calls;
  a.OnDataSetEvent = [&](TDataSet*, TKindDataSetEvent) { calls.push_back("A"); };
  b.OnDataSetEvent = [&](TDataSet*, TKindDataSetEvent) { calls.push_back("B"); };
  a.OnDataSetError = [&](TDataSet*, TKindDataSetError, EDatabaseError*, TDataAction& action) {
    calls.push_back("A-error");
    // Changes the action for the handlers that follow: B sees daAbort where the caller passed
    // daFail.
    action = daAbort;
  };
  b.OnDataSetError = [&](TDataSet*, TKindDataSetError, EDatabaseError*, TDataAction& action) {
    calls.push_back(action == daAbort ? "B-error-after-A" : "B-error");
  };
  b.OnApplyDefaultValue = [&](TDataSet*, TField*, bool& applied) { applied = true; };
  TDataSet dataSet;
  b.DataSetEvent(&dataSet, deAfterPost);
  EXPECT_EQ(calls, (std::vector<AnsiString>{"A", "B"}));
  calls.clear();
  TDataAction action = daFail;
  b.DataSetError(&dataSet, deOnPostError, nullptr, action);
  EXPECT_EQ(calls, (std::vector<AnsiString>{"A-error", "B-error-after-A"}));

  calls.clear();
  // Active set to false silences b's own handlers only; its master still gets the event.
  b.Active = false;
  b.DataSetEvent(&dataSet, deBeforeOpen);
  EXPECT_EQ(calls, (std::vector<AnsiString>{"A"}));
  bool applied = false;
  b.ApplyDefaultValue(&dataSet, nullptr, applied);
  EXPECT_FALSE(applied);

  // Comparison and blob progress ignore Active and the chain.
  Integer result = 0;
  EXPECT_FALSE(b.CompareValues(&dataSet, nullptr, 1, 2, result));
  // Returns 7 and claims the comparison, yet b must still answer false, as the master is not
  // asked.
  a.OnCompareFieldValues = [](TField*, const Variant&, const Variant&, bool& compared) {
    compared = true;
    return 7;
  };
  EXPECT_FALSE(b.CompareValues(&dataSet, nullptr, 1, 2, result));
  b.OnCompareFieldValues = [](TField*, const Variant&, const Variant&, bool& compared) {
    compared = true;
    return -1;
  };
  EXPECT_TRUE(b.CompareValues(&dataSet, nullptr, 1, 2, result));
  EXPECT_EQ(result, -1);
  Integer progress = 0;
  b.OnReadBlobField = [&](TBlobField*, Integer, Integer done, bool&) { progress = done; };
  bool stop = false;
  b.ReadBlobProgress(nullptr, 100, 40, stop);
  EXPECT_EQ(progress, 40);
}

// Adding the same dataset twice leaves one entry, and linking or unlinking b adds its datasets to
// a or takes them out.
TEST(DataSetsContainer, DataSetListFollowsTheChainAndFreeing) {
  TDataSetsContainer a, b;
  auto dataSet = std::make_unique<TDataSet>();
  b.AddDataSet(dataSet.get());
  b.AddDataSet(dataSet.get());
  EXPECT_EQ(b.DataSets().size(), 1u);
  b.SetMasterContainer(&a);
  EXPECT_EQ(a.DataSets().size(), 1u);
  b.SetMasterContainer(nullptr);
  EXPECT_TRUE(a.DataSets().empty());
  b.SetMasterContainer(&a);
  // Freeing the dataset must remove it from both lists, or they would keep a dangling pointer.
  dataSet.reset();
  EXPECT_TRUE(b.DataSets().empty());
  EXPECT_TRUE(a.DataSets().empty());
}

TEST(DataSetsContainer, FreeingTheMasterClearsTheLink) {
  TDataSetsContainer b;
  {
    TDataSetsContainer a;
    b.SetMasterContainer(&a);
  }
  EXPECT_EQ(b.MasterContainer(), nullptr);
}

TEST(DataSetsContainer, OneGlobalContainerPerThread) {
  EXPECT_EQ(GlobalContainer(), nullptr);
  {
    TDataSetsContainer a, b;
    a.SetIsGlobalContainer(true);
    EXPECT_EQ(GlobalContainer(), &a);
    // Making b global takes the role away from a, whose own flag must follow.
    b.SetIsGlobalContainer(true);
    EXPECT_EQ(GlobalContainer(), &b);
    EXPECT_FALSE(a.IsGlobalContainer());
    a.SetIsGlobalContainer(false);  // not the global one: nothing changes
    EXPECT_EQ(GlobalContainer(), &b);
  }
  // A freed global container leaves no dangling global.
  EXPECT_EQ(GlobalContainer(), nullptr);
}

// Setting the link by property name must go through the setter; a direct write to the field would
// skip the check for loops.
TEST(DataSetsContainer, MasterContainerPropertyKeepsTheCircularCheck) {
  TDataSetsContainer a, b;
  SetObjectProp(&b, "MasterContainer", &a);
  EXPECT_EQ(b.MasterContainer(), &a);
  EXPECT_THROW(SetObjectProp(&a, "MasterContainer", &b), Exception);
  EXPECT_EQ(a.MasterContainer(), nullptr);
  EXPECT_TRUE(GetOrdProp(&a, "Active") != 0);
  EXPECT_EQ(FindPropInfo(&a, "Active")->DefaultValue, 1);
}
