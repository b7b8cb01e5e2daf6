// Calculated and lookup fields, and DisableControls/EnableControls.
#include <gtest/gtest.h>

#include "platform/data/FieldTypes.h"
#include "tests/platform/data/DataTestSupport.h"

namespace {

// Cities (ID, TITLE) and people (NAME, CITY_ID) with a calculated DOUBLE of
// CITY_ID and a lookup CITY through the cities.
struct LookupFixture {
  // Owns both datasets and the fields made below, so the raw pointers need no delete and hold only
  // while the fixture lives.
  TComponent owner;
  TMemoryDataSet* cities = new TMemoryDataSet(&owner);
  TMemoryDataSet* people = new TMemoryDataSet(&owner);
  TField* city = nullptr;
  // The dataset's state at each OnCalcFields call, in order.
  std::vector<TDataSetState> calcStates;

  // With cache the lookup works from a stored copy of the cities; without it the cities dataset
  // itself has to stay open.
  explicit LookupFixture(bool cache) {
    cities->FieldDefs()->Add("ID", ftInteger);
    cities->FieldDefs()->Add("TITLE", ftString, 30);
    cities->Open();
    cities->AppendRecord({1, "Москва"_a});
    cities->AppendRecord({2, "Тверь"_a});
    // The rows survive the closing, so the cached case can start from a closed dataset.
    cities->Close();

    people->FieldDefs()->Add("NAME", ftString, 20);
    people->FieldDefs()->Add("CITY_ID", ftInteger);
    // The stored fields are created by hand next to the calculated and lookup ones, which gives
    // people its whole field list before Open.
    for (Integer i = 0; i < 2; ++i)
      people->FieldDefs()->Items(i)->CreateField(&owner);
    auto* twice = new TIntegerField(&owner);
    twice->SetFieldName("DOUBLE");
    twice->SetFieldKind(fkCalculated);
    twice->SetDataSet(people);
    auto* lookup = new TStringField(&owner);
    lookup->SetFieldName("CITY");
    lookup->SetSize(30);
    lookup->SetFieldKind(fkLookup);
    lookup->SetKeyFields("CITY_ID");
    lookup->SetLookupDataSet(cities);
    lookup->SetLookupKeyFields("ID");
    lookup->SetLookupResultField("TITLE");
    lookup->SetLookupCache(cache);
    lookup->SetDataSet(people);
    city = lookup;
    // Only DOUBLE is computed here; CITY is filled by the dataset from its lookup settings. A null
    // key leaves DOUBLE unset. The handler captures this, so the fixture must not be copied or
    // moved.
    people->OnCalcFields = [this](TDataSet* ds) {
      calcStates.push_back(ds->State());
      TField* key = ds->FieldByName("CITY_ID");
      if (!key->IsNull())
        ds->FieldByName("DOUBLE")->SetAsInteger(key->AsInteger() * 2);
    };
    // Must come before people opens, since an uncached lookup reads the cities directly.
    if (!cache)
      cities->Open();
    people->Open();
    people->AppendRecord({"Анна"_a, 2});
    people->AppendRecord({"Борис"_a, 1});
    // Key 3 has no city on purpose: the lookup gives null while DOUBLE still becomes 6.
    people->AppendRecord({"Вера"_a, 3});
    people->First();
  }
};

}  // namespace

TEST(CalcFieldsTest, CalculatedAndLookupFieldsAreFilledInCalcFieldsState) {
  for (bool cache : {false, true}) {
    SCOPED_TRACE(cache ? "cached" : "uncached");
    LookupFixture f(cache);
    TDataSet* people = f.people;
    ASSERT_FALSE(f.calcStates.empty());
    for (TDataSetState state : f.calcStates)
      EXPECT_EQ(state, dsCalcFields);
    EXPECT_EQ(f.city->AsString(), "Тверь"_a);
    EXPECT_EQ(people->FieldByName("DOUBLE")->AsInteger(), 4);
    people->Next();
    EXPECT_EQ(f.city->AsString(), "Москва"_a);
    EXPECT_EQ(people->FieldByName("DOUBLE")->AsInteger(), 2);
    people->Next();
    EXPECT_TRUE(f.city->IsNull());  // no city 3
    EXPECT_EQ(people->FieldByName("DOUBLE")->AsInteger(), 6);
    // A lookup field does not count as calculated, and with no stored column behind it its number
    // is -1.
    EXPECT_EQ(f.city->Calculated(), false);
    EXPECT_EQ(f.city->FieldNo(), -1);
    EXPECT_FALSE(f.city->LookupCache() && f.cities->Active());  // the cache closes it again
  }
}

TEST(CalcFieldsTest, ChangingAKeyRecalculatesWithAutoCalcFields) {
  LookupFixture f(true);
  TDataSet* people = f.people;
  people->Edit();
  people->FieldByName("CITY_ID")->SetAsInteger(1);
  EXPECT_EQ(f.city->AsString(), "Москва"_a);
  EXPECT_EQ(people->FieldByName("DOUBLE")->AsInteger(), 2);
  // Brings back key 2 and the values that go with it, the starting point for the second half.
  people->Cancel();
  people->SetAutoCalcFields(false);
  people->Edit();
  people->FieldByName("CITY_ID")->SetAsInteger(1);
  // With automatic recalculation off, the edited key 1 still shows the city of key 2; Post is what
  // refreshes it.
  EXPECT_EQ(f.city->AsString(), "Тверь"_a);
  people->Post();
  EXPECT_EQ(f.city->AsString(), "Москва"_a);
}

// CITY names its key field but no lookup dataset, lookup key or result field. Open must throw and
// leave the dataset closed.
TEST(CalcFieldsTest, LookupWithIncompleteInformationRefusesToOpen) {
  TComponent owner;
  auto* ds = new TMemoryDataSet(&owner);
  ds->FieldDefs()->Add("CITY_ID", ftInteger);
  ds->FieldDefs()->Items(0)->CreateField(&owner);
  auto* lookup = new TStringField(&owner);
  lookup->SetFieldName("CITY");
  lookup->SetFieldKind(fkLookup);
  lookup->SetKeyFields("CITY_ID");
  lookup->SetDataSet(ds);
  try {
    ds->Open();
    // Reached only if Open did not throw; FAIL returns from the test, so the catch below cannot
    // swallow it.
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Lookup information for field 'CITY' is incomplete");
  }
  EXPECT_FALSE(ds->Active());
}

TEST(ControlsTest, DisableControlsDefersNotificationsToOneChange) {
  auto ds = MakeNumberedDataSet(50);
  TDataSource source;
  source.SetDataSet(ds.get());
  TRecordingLink link;
  link.SetBufferCount(10);
  link.SetDataSource(&source);
  int dataChanges = 0;
  source.OnDataChange = [&dataChanges](TObject*, TField*) { ++dataChanges; };
  // Drops the events caused by attaching the link, so that only those of the disabled stretch are
  // compared.
  link.Events.clear();

  ds->DisableControls();
  ds->DisableControls();
  EXPECT_TRUE(ds->ControlsDisabled());
  ds->MoveBy(20);
  ds->Edit();
  ds->FieldByName("NAME")->SetAsString("quiet");
  ds->Post();
  ds->Last();
  ds->Prior();
  // The calls nest: this one lowers the depth from 2 to 1, so still nothing reaches the link or
  // the source.
  ds->EnableControls();
  EXPECT_TRUE(link.Events.empty());
  EXPECT_EQ(dataChanges, 0);
  ds->EnableControls();
  EXPECT_FALSE(ds->ControlsDisabled());
  // The moves, the edit and the post collapse into a single event once the depth is back to 0.
  EXPECT_EQ(link.Events, std::vector<std::string>{"changed"});
  EXPECT_EQ(dataChanges, 1);
  // Last puts the active row in the bottom slot of the ten-row window, index 9, and Prior moves it
  // up to 8.
  EXPECT_EQ(link.ActiveRecord(), 8);
}

TEST(ControlsTest, StateChangesWhileDisabledReachTheLinksOnEnable) {
  auto ds = MakeNumberedDataSet(5);
  TDataSource source;
  source.SetDataSet(ds.get());
  TRecordingLink link;
  link.SetDataSource(&source);
  link.Events.clear();
  ds->DisableControls();
  ds->Edit();
  // The dataset is already in edit state, but the link keeps its earlier view until controls are
  // enabled.
  EXPECT_FALSE(link.Editing());
  ds->EnableControls();
  EXPECT_TRUE(link.Editing());
  EXPECT_EQ(link.Events, (std::vector<std::string>{"editing", "changed"}));

  link.Events.clear();
  ds->DisableControls();
  // The dataset is still in edit state from above, so closing it changes both what is active and
  // what is editing; the link hears of both on enable, in that order.
  ds->Close();
  EXPECT_TRUE(link.Active());
  ds->EnableControls();
  EXPECT_FALSE(link.Active());
  EXPECT_EQ(link.Events, (std::vector<std::string>{"active", "editing"}));
}

TEST(ControlsTest, FieldDataLinkFollowsItsField) {
  auto ds = MakeNumberedDataSet(5);
  TDataSource source;
  source.SetDataSet(ds.get());
  TFieldDataLink link;
  int changes = 0;
  link.OnDataChange = [&changes](TObject*) { ++changes; };
  AnsiString edited = "edited";
  link.OnUpdateData = [&edited](TObject* sender) {
    static_cast<TFieldDataLink*>(sender)->Field()->SetAsString(edited);
  };
  link.SetFieldName("NAME");
  link.SetDataSource(&source);
  ASSERT_EQ(link.Field(), ds->FieldByName("NAME"));
  EXPECT_FALSE(link.Editing());
  // Attaching the link may have fired the handler already; from here just the move to the next row
  // is counted.
  changes = 0;
  ds->Next();
  EXPECT_EQ(changes, 1);
  ds->FieldByName("AMOUNT")->SetReadOnly(true);  // another field: nothing for this link
  EXPECT_TRUE(link.Edit());
  EXPECT_TRUE(link.Editing());
  // Marks the link as holding a value not yet written, so that Post runs OnUpdateData and "edited"
  // lands in the field before the row is stored.
  link.Modified();
  ds->Post();  // asks the link for its value first
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "edited");
  EXPECT_THROW(link.SetFieldName("MISSING"), EDatabaseError);
}

TEST(ControlsTest, DataSourceRefusesACircularLink) {
  TDataSource source;
  class TDetail : public TMemoryDataSet {
   public:
    TDataSource* Master = nullptr;
    TDataSource* GetDataSource() const override { return Master; }
  } detail;
  // The detail takes its master from the very source it is about to feed, which would make the
  // source drive itself. The assignment throws and the source keeps no dataset.
  detail.Master = &source;
  EXPECT_THROW(source.SetDataSet(&detail), EDatabaseError);
  EXPECT_EQ(source.DataSet(), nullptr);
}
