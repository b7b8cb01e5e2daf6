// Editing: the order of the events around Insert, Append, Edit, Post, Cancel
// and Delete, and Before-events that abort.
#include <gtest/gtest.h>

#include <functional>

#include "tests/platform/data/DataTestSupport.h"

namespace {

// Hooks every Before/After event, OnNewRecord and the source's state change
// to a log of names.
struct EventLog {
  // Holds the handler names in firing order, and the test compares the whole vector, so a missing,
  // extra or swapped event fails.
  std::vector<std::string> Names;

  // Replaces the handlers on the dataset and the source with ones that append to Names. They keep
  // the address of this log, so it must not be copied or moved while they are attached.
  void Attach(TDataSet* ds, TDataSource* source) {
    auto log = [this](const char* name) {
      return [this, name](TDataSet*) { Names.push_back(name); };
    };
    ds->BeforeInsert = log("BeforeInsert");
    ds->AfterInsert = log("AfterInsert");
    ds->BeforeEdit = log("BeforeEdit");
    ds->AfterEdit = log("AfterEdit");
    ds->BeforePost = log("BeforePost");
    ds->AfterPost = log("AfterPost");
    ds->BeforeCancel = log("BeforeCancel");
    ds->AfterCancel = log("AfterCancel");
    ds->BeforeDelete = log("BeforeDelete");
    ds->AfterDelete = log("AfterDelete");
    ds->BeforeScroll = log("BeforeScroll");
    ds->AfterScroll = log("AfterScroll");
    ds->OnNewRecord = log("OnNewRecord");
    // The state is read from the source, not the dataset, so the source has to be linked to the
    // dataset before an action for its changes to appear here.
    source->OnStateChange = [this, source](TObject*) {
      Names.push_back("State " + std::to_string(static_cast<int>(source->State())));
    };
  }
};

// One action with the exact list of events it must cause. What prepare triggers is not part of the
// list, because the log is attached after it has run.
struct EventCase {
  const char* name;
  std::function<void(TDataSet*)> prepare;
  std::function<void(TDataSet*)> action;
  std::vector<std::string> events;
};

// These texts match what the OnStateChange handler writes, the word "State" and the numeric value
// of the state, so they depend on the order of the enumerators in TDataSetState.
const std::string kBrowse = "State 1";
const std::string kEdit = "State 2";
const std::string kInsert = "State 3";

// The scroll pair appears where the current record changes. Cancelling an edit stays on the same
// record and has none, while cancelling an insert leaves the new record and has both.
std::vector<EventCase> EventCases() {
  auto none = [](TDataSet*) {};
  // Assigning a field marks the record as modified, which is what makes the later Next post it
  // before it scrolls.
  auto edit = [](TDataSet* ds) {
    ds->Edit();
    ds->FieldByName("NAME")->SetAsString("changed");
  };
  return {
      {"Insert",
       none,
       [](TDataSet* ds) { ds->Insert(); },
       {"BeforeInsert", "BeforeScroll", kInsert, "OnNewRecord", "AfterInsert", "AfterScroll"}},
      {"Append",
       none,
       [](TDataSet* ds) { ds->Append(); },
       {"BeforeInsert", "BeforeScroll", kInsert, "OnNewRecord", "AfterInsert", "AfterScroll"}},
      {"Edit", none, [](TDataSet* ds) { ds->Edit(); }, {"BeforeEdit", kEdit, "AfterEdit"}},
      {"Post", edit, [](TDataSet* ds) { ds->Post(); }, {"BeforePost", kBrowse, "AfterPost"}},
      {"Cancel edit",
       edit,
       [](TDataSet* ds) { ds->Cancel(); },
       {"BeforeCancel", kBrowse, "AfterCancel"}},
      {"Cancel insert",
       [](TDataSet* ds) { ds->Insert(); },
       [](TDataSet* ds) { ds->Cancel(); },
       {"BeforeCancel", "BeforeScroll", kBrowse, "AfterCancel", "AfterScroll"}},
      {"Delete",
       none,
       [](TDataSet* ds) { ds->Delete(); },
       {"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}},
      {"Next posts a modified record",
       edit,
       [](TDataSet* ds) { ds->Next(); },
       {"BeforePost", kBrowse, "AfterPost", "BeforeScroll", "AfterScroll"}},
  };
}

}  // namespace

// Each case gets a fresh dataset and source, so handlers and edits of one case cannot leak into
// the next.
TEST(EditingTest, EventsFireInOrder) {
  for (const EventCase& c : EventCases()) {
    SCOPED_TRACE(c.name);
    auto ds = MakeNumberedDataSet(5);
    // Moves from ID 1 to ID 3, the middle of five rows, so that Next and Delete both have a
    // neighbour to go to.
    ds->MoveBy(2);
    TDataSource source;
    source.SetDataSet(ds.get());
    // Has to run before Attach, otherwise the events of its own Edit or Insert would stand at the
    // front of the log.
    c.prepare(ds.get());
    EventLog log;
    log.Attach(ds.get(), &source);
    c.action(ds.get());
    EXPECT_EQ(log.Names, c.events);
  }
}

TEST(EditingTest, InsertedAndAppendedRecordsLandInPlace) {
  auto ds = MakeNumberedDataSet(5);
  ds->MoveBy(2);  // on ID 3
  // The new row goes in front of the current one: 1, 2, 3, 4, 5 becomes 1, 2, 100, 3, 4, 5, so it
  // takes record number 3 and the next row is ID 3.
  ds->InsertRecord({100, "inserted", 0.0});
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 100);
  EXPECT_EQ(ds->RecNo(), 3);
  ds->Next();
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 3);
  // Appending ignores the current position: six rows become seven and the new one is number 7.
  ds->AppendRecord({200, "appended", 0.0});
  EXPECT_EQ(ds->RecNo(), 7);
  // Standing on the last row is not yet the end. Eof turns true only when a further Next finds no
  // row.
  EXPECT_TRUE(ds->Eof() == false);
  ds->Next();
  EXPECT_TRUE(ds->Eof());
  EXPECT_EQ(ds->RecordCount(), 7);
}

TEST(EditingTest, PostAndCancelKeepOrDropTheValues) {
  auto ds = MakeNumberedDataSet(3);
  ds->Edit();
  ds->FieldByName("NAME")->SetAsString("posted");
  EXPECT_TRUE(ds->Modified());
  ds->Post();
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "posted");
  ds->Edit();
  ds->FieldByName("NAME")->SetAsString("dropped");
  // While editing, OldValue comes from the stored row and not from the edit buffer, so it still
  // gives the posted text.
  EXPECT_EQ(ds->FieldByName("NAME")->OldValue(), Variant("posted"));
  ds->Cancel();
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "posted");
  EXPECT_EQ(ds->State(), dsBrowse);
}

// Each case makes one Before-event call Abort and checks that the state, the position, the values
// and the linked controls stay as they were.
TEST(EditingTest, AbortingBeforeEventLeavesTheDataSetUnchanged) {
  struct AbortCase {
    const char* name;
    // A pointer to member, so that the table can name the event to hook for each case.
    TDataSetNotifyEvent TDataSet::*event;
    std::function<void(TDataSet*)> prepare;
    std::function<void(TDataSet*)> action;
    // Differs from dsBrowse for Post and Cancel, since aborting them leaves the edit open.
    TDataSetState stateAfter;
  };
  auto none = [](TDataSet*) {};
  auto edit = [](TDataSet* ds) {
    ds->Edit();
    ds->FieldByName("NAME")->SetAsString("changed");
  };
  const AbortCase cases[] = {
      {"BeforeInsert", &TDataSet::BeforeInsert, none, [](TDataSet* ds) { ds->Insert(); }, dsBrowse},
      {"BeforeInsert on Append", &TDataSet::BeforeInsert, none, [](TDataSet* ds) { ds->Append(); },
       dsBrowse},
      {"BeforeEdit", &TDataSet::BeforeEdit, none, [](TDataSet* ds) { ds->Edit(); }, dsBrowse},
      {"BeforePost", &TDataSet::BeforePost, edit, [](TDataSet* ds) { ds->Post(); }, dsEdit},
      {"BeforeCancel", &TDataSet::BeforeCancel, edit, [](TDataSet* ds) { ds->Cancel(); }, dsEdit},
      {"BeforeDelete", &TDataSet::BeforeDelete, none, [](TDataSet* ds) { ds->Delete(); }, dsBrowse},
      {"BeforeScroll", &TDataSet::BeforeScroll, none, [](TDataSet* ds) { ds->Next(); }, dsBrowse},
  };
  for (const AbortCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto ds = MakeNumberedDataSet(5);
    ds->MoveBy(2);
    c.prepare(ds.get());
    // Read after prepare, so for the edit cases this is the pending text "changed", and the later
    // comparison shows that the abort did not lose it.
    AnsiString name = ds->FieldByName("NAME")->AsString();
    TDataSource source;
    source.SetDataSet(ds.get());
    TRecordingLink link;
    link.SetDataSource(&source);
    // Drops whatever connecting the link has recorded, so that the final check sees only what the
    // action caused.
    link.Events.clear();
    // The member pointer operator binds tighter than the assignment, so this assigns the handler
    // to the event that the case selects.
    ds.get()->*c.event = [](TDataSet*) { Abort(); };
    EXPECT_THROW(c.action(ds.get()), EAbort);
    EXPECT_EQ(ds->State(), c.stateAfter);
    EXPECT_EQ(ds->RecordCount(), 5);
    EXPECT_EQ(ds->RecNo(), 3);
    EXPECT_EQ(ds->FieldByName("NAME")->AsString(), name);
    EXPECT_TRUE(link.Events.empty());
  }
}

TEST(EditingTest, ErrorEventActions) {
  auto ds = MakeNumberedDataSet(3);
  ds->FieldByName("NAME")->SetRequired(true);
  ds->Edit();
  ds->FieldByName("NAME")->Clear();
  int calls = 0;
  ds->OnPostError = [&calls](TDataSet* dataSet, EDatabaseError*, TDataAction& action) {
    ++calls;
    // Repairs the value on the first failure only. Another failure would leave the action
    // unchanged instead of retrying for ever.
    if (calls == 1) {
      dataSet->FieldByName("NAME")->SetAsString("fixed");
      action = daRetry;
    }
  };
  ds->Post();
  // One call means that the retried post succeeded without a second error.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "fixed");

  ds->Edit();
  ds->FieldByName("NAME")->Clear();
  // With daAbort the caller gets EAbort in place of the database error, and the record stays in
  // edit state, so the next Post can fail again without a handler.
  ds->OnPostError = [](TDataSet*, EDatabaseError*, TDataAction& action) { action = daAbort; };
  EXPECT_THROW(ds->Post(), EAbort);
  EXPECT_EQ(ds->State(), dsEdit);
  ds->OnPostError = nullptr;
  try {
    ds->Post();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Field 'NAME' must have a value");
  }
}

TEST(EditingTest, ReadOnlyDataSetAndFieldRefuseChanges) {
  auto ds = MakeNumberedDataSet(3);
  ds->FieldByName("ID")->SetReadOnly(true);
  ds->Edit();
  EXPECT_THROW(ds->FieldByName("ID")->SetAsInteger(5), EDatabaseError);
  ds->Cancel();
  // The field is writable here. The write is refused because Cancel has returned the dataset to
  // browse state.
  EXPECT_THROW(ds->FieldByName("NAME")->SetAsString("x"), EDatabaseError);
  ds->SetReadOnly(true);
  EXPECT_FALSE(ds->CanModify());
  EXPECT_THROW(ds->Edit(), EDatabaseError);
  EXPECT_THROW(ds->Append(), EDatabaseError);
}

// Validation runs before the value is stored, yet the handler reads the candidate through the
// field itself. An exception from it therefore keeps the previous value, here 7.25 after the
// refused -1.
TEST(EditingTest, OnValidateSeesTheNewValueAndCanRefuseIt) {
  auto ds = MakeNumberedDataSet(3);
  TField* amount = ds->FieldByName("AMOUNT");
  double seen = 0;
  amount->OnValidate = [&seen](TField* field) {
    seen = field->AsFloat();
    if (seen < 0)
      throw EDatabaseError("negative");
  };
  ds->Edit();
  amount->SetAsFloat(7.25);
  EXPECT_EQ(seen, 7.25);
  EXPECT_THROW(amount->SetAsFloat(-1), EDatabaseError);
  EXPECT_EQ(amount->AsFloat(), 7.25);
}
