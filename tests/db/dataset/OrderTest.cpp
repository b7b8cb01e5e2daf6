// The order of the cached records: order information from the select's
// ORDER BY and from a local sort, comparing texts in the user's order,
// moving records, and keeping an edited record in its place.
#include "db/client/TRMErrors.h"
#include "db/dataset/pTRMDataSet.h"
#include "tests/db/dataset/PeopleFixture.h"

namespace {

// One expected entry of the order information, checked member by member against the TSortFieldInfo
// that the dataset returns for the same place in the order.
struct TOrderItem {
  AnsiString Name;
  bool Ascending;
  bool NullsFirst;
};

// Empty Items means the select must yield no order information at all, not that the check is
// skipped.
struct TOrderCase {
  const char* Select;
  std::vector<TOrderItem> Items;
};

// Ё stands between Е and Ж, and the lower-case "петров" stands among the capitalised names. A
// comparison by character codes would put "Ёжиков" first and "петров" last, so this list tells the
// two kinds of order apart.
const std::vector<AnsiString> kNamesInLocaleOrder = {"Абрамов"_a, "Егоров"_a, "Ёжиков"_a,
                                                     "Жуков"_a,   "Иванов"_a, "Иванова"_a,
                                                     "петров"_a,  "Сидоров"_a};

}  // namespace

// The expected names are those of the dataset's fields, not of the table's columns: "order by 2"
// resolves to the second selected column, NAME, and ordering by p.NAME is reported under its alias
// FIO.
TEST_F(PeopleTest, OrderInformationComesFromTheOrderByOfTheSelect) {
  const std::vector<TOrderCase> cases = {
      {"select NMR, NAME from PEOPLE order by NAME", {{"NAME", true, false}}},
      {"select NMR, NAME from PEOPLE order by 2", {{"NAME", true, false}}},
      {"select NMR, CITY from PEOPLE order by CITY desc nulls first, NMR",
       {{"CITY", false, true}, {"NMR", true, false}}},
      {"select p.NMR, p.NAME as FIO from PEOPLE p order by p.NAME", {{"FIO", true, false}}},
      // An item without a field drops the whole information.
      {"select NMR from PEOPLE order by NAME", {}},
      {"select NMR from PEOPLE order by NMR, NAME", {}},
      {"select NMR, NAME from PEOPLE", {}},
  };
  for (const TOrderCase& c : cases) {
    SCOPED_TRACE(c.Select);
    ds->Close();
    OpenWith(c.Select);
    ASSERT_EQ(ds->SortFieldCount(), static_cast<Integer>(c.Items.size()));
    EXPECT_EQ(ds->HasSortInfo(), !c.Items.empty());
    EXPECT_FALSE(ds->OrderFromLocalSort());
    AnsiString names;
    for (std::size_t i = 0; i < c.Items.size(); ++i) {
      // Order items are numbered from 1, so the item at index i is asked for as i + 1.
      TSortFieldInfo info = ds->GetSortFieldInfo(static_cast<Integer>(i) + 1);
      EXPECT_EQ(info.FieldName, c.Items[i].Name);
      EXPECT_EQ(info.FieldIndex, ds->FieldByName(c.Items[i].Name)->Index());
      EXPECT_EQ(info.Position, static_cast<Integer>(i) + 1);
      EXPECT_EQ(info.Ascending, c.Items[i].Ascending);
      EXPECT_EQ(info.NullsFirst, c.Items[i].NullsFirst);
      // The separator goes only between names: CITY and NMR give "CITY;NMR". Without items the
      // string stays empty, and SortFieldNames must then be empty too.
      names += (i ? ";" : "") + c.Items[i].Name;
    }
    EXPECT_EQ(ds->SortFieldNames(), names);
    // Expected in every case, including those whose information is empty or was dropped.
    EXPECT_TRUE(ds->SortFieldsPresent());
  }
}

// The select has two order items, so 1 and 2 are the valid numbers, and 0, 3 and -1 fall outside.
// Such a number gives a placeholder entry instead of an exception.
TEST_F(PeopleTest, SortFieldInfoOutsideTheInformation) {
  OpenWith("select NMR, CITY, NAME from PEOPLE order by CITY, NMR");
  for (Integer number : {0, 3, -1}) {
    TSortFieldInfo info = ds->GetSortFieldInfo(number);
    EXPECT_EQ(info.FieldName, "Unknown");
    EXPECT_EQ(info.FieldIndex, -1);
    EXPECT_EQ(info.Position, -1);
    // The placeholder reads as ascending, so a caller can recognise it only by the name or by the
    // -1 in FieldIndex and Position.
    EXPECT_TRUE(info.Ascending);
  }
  TSortFieldInfo info;
  // NMR is the first selected column but the second order item: Position counts places in the
  // order, not in the select.
  ASSERT_TRUE(ds->FindSortFieldInfo(ds->FieldByName("NMR"), info));
  EXPECT_EQ(info.Position, 2);
  EXPECT_FALSE(ds->FindSortFieldInfo(ds->FieldByName("NAME"), info));
}

// The same select yields one item, NAME, in the first case of the order information test, so its
// absence here comes from the excluded option.
TEST_F(PeopleTest, WithoutGetOrderInfoThereIsNoInformation) {
  TpPrepareOptions options = ds->PrepareOptions();
  options.Exclude(psGetOrderInfo);
  ds->SetPrepareOptions(options);
  OpenWith("select NMR, NAME from PEOPLE order by NAME");
  EXPECT_FALSE(ds->HasSortInfo());
}

TEST_F(PeopleTest, TextsCompareInTheUsersOrder) {
  OpenWith(kPeopleSelect);
  TField* name = ds->FieldByName("NAME");
  TField* number = ds->FieldByName("NMR");
  struct TCase {
    TField* Field;
    Variant A, B;
    // Compared for equality, so the comparison must return exactly -1, 0 or 1, not just a value of
    // the right sign.
    Integer Result;
  };
  // Null sorts before a value, and two nulls are equal. The number pair 2 and 10 would come out
  // the other way round if it were compared as text.
  const std::vector<TCase> cases = {
      {name, "a", "B", -1},  // letters before case
      {name, "a", "A", -1},  // then lower case first
      {name, "A", "a", 1},
      {name, "Ёлка"_a, "Жук"_a, -1},
      {name, "Елка"_a, "Ёлка"_a, -1},
      {name, "Яблоко"_a, "апельсин"_a, 1},
      {name, "петров"_a, "Сидоров"_a, -1},
      {name, "Иванов"_a, "Иванова"_a, -1},
      {name, "Иванов"_a, "Иванов"_a, 0},
      {name, Null(), "a", -1},
      {name, "a", Null(), 1},
      {name, Null(), Null(), 0},
      // Other fields compare as values.
      {number, 2, 10, -1},
      {number, Null(), 10, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(static_cast<AnsiString>(VarToStr(c.A)) + " / " + VarToStr(c.B));
    EXPECT_EQ(ds->CompareStringFieldValues(c.Field, c.A, c.B), c.Result);
  }
  // The core's comparison uses the event when it is assigned.
  EXPECT_EQ(ds->CompareFieldValues(name, "Ёлка"_a, "Жук"_a),
            ds->DefaultCompareFieldValues("Ёлка"_a, "Жук"_a));
  // Assigned only now, because the check above needs the dataset without a comparison of its own.
  // By character codes "a" (97) would follow "B" (66), so the -1 below shows that the assigned
  // order is used.
  UseLocaleOrder(ds.get());
  EXPECT_EQ(ds->CompareFieldValues(name, "a", "B"), -1);
}

TEST_F(PeopleTest, LocalSortFollowsTheUsersOrderAndRecordsIt) {
  OpenWith(kPeopleSelect);
  // The comparison has to be in place before the sort, since the expected list holds only in the
  // user's order.
  UseLocaleOrder(ds.get());
  ds->DoSort({Variant("NAME")}, {true});
  EXPECT_EQ(Column("NAME"), kNamesInLocaleOrder);
  EXPECT_TRUE(ds->OrderFromLocalSort());
  ASSERT_EQ(ds->SortFieldCount(), 1);
  TSortFieldInfo info = ds->GetSortFieldInfo(1);
  EXPECT_EQ(info.FieldName, "NAME");
  EXPECT_TRUE(info.Ascending);
  EXPECT_FALSE(info.NullsFirst);

  // A field can be given by number as well as by name; 1 reaches NAME here. The names are all
  // different, so descending order is the exact reverse of the list.
  ds->DoSort({Variant(Integer(1))}, {false});
  std::vector<AnsiString> descending(kNamesInLocaleOrder.rbegin(), kNamesInLocaleOrder.rend());
  EXPECT_EQ(Column("NAME"), descending);
  EXPECT_FALSE(ds->GetSortFieldInfo(1).Ascending);
}

TEST_F(PeopleTest, LocalSortRefusesWhatItCannotSort) {
  // Nothing is open yet, so there are no records to sort.
  EXPECT_THROW(ds->DoSort({Variant("NAME")}, {true}), ETRMClientError);
  OpenWith(kPeopleSelect);
  try {
    // The message counts fields from 0: NAME is Fields[0] and passes, NOSUCH is Fields[1] and is
    // the one reported.
    ds->DoSort({Variant("NAME"), Variant("NOSUCH")}, {true, true});
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Can't sort. Invalid parameter: Fields[1]");
  }
}

TEST_F(PeopleTest, PersistentSortingIsAppliedAgainAfterReopening) {
  OpenWith(kPeopleSelect);
  UseLocaleOrder(ds.get());
  ds->DoSort({Variant("NAME")}, {true});
  // Without poPersistentSorting the server's order comes back.
  ds->Close();
  ds->Open();
  EXPECT_EQ(Column("NMR"), (std::vector<AnsiString>{"1", "2", "3", "4", "5", "6", "7", "8"}));
  EXPECT_FALSE(ds->OrderFromLocalSort());
  EXPECT_EQ(ds->SortFieldNames(), "NMR");

  ds->SetOptions(ds->Options() + TpTRMDsOptions{poPersistentSorting});
  // Sorted again because the reopening above brought back the order by NMR; this sort is the one
  // that has to survive the next reopening.
  ds->DoSort({Variant("NAME")}, {true});
  ds->Close();
  ds->Open();
  EXPECT_EQ(Column("NAME"), kNamesInLocaleOrder);
  EXPECT_TRUE(ds->OrderFromLocalSort());
  EXPECT_EQ(ds->SortFieldNames(), "NAME");
}

TEST_F(PeopleTest, MoveRecordMovesInTheCacheOrder) {
  OpenWith("select N from NUMBERS order by N");
  // Both numbers count from 1, and the second is the place after the move: 1, 2, 3, 4 becomes 2,
  // 3, 1, 4.
  ds->MoveRecord(1, 3);
  ds->First();
  std::vector<Integer> first;
  for (Integer i = 0; i < 4; ++i, ds->Next())
    first.push_back(ds->FieldByName("N")->AsInteger());
  EXPECT_EQ(first, (std::vector<Integer>{2, 3, 1, 4}));
  // Beyond the fetched rows: everything is fetched, the record goes last.
  ds->MoveRecord(1, 500);
  EXPECT_EQ(ds->FetchedCount(), 100);
  ds->Last();
  EXPECT_EQ(ds->FieldByName("N")->AsInteger(), 2);
  // The target 0 is taken as the first place. Record 100 is the N = 2 just moved to the end, so it
  // returns to the front.
  ds->MoveRecord(100, 0);
  ds->First();
  EXPECT_EQ(ds->FieldByName("N")->AsInteger(), 2);
}

// Reference-book style: the dataset writes an edited name through its own
// update statement and keeps the list in the user's order.
class KeepSortingTest : public PeopleTest {
 protected:
  // The options and the comparison are set before the opening, and the sort comes last because it
  // needs an open dataset. Each test therefore starts with the eight names already in the user's
  // order.
  void SetUp() override {
    PeopleTest::SetUp();
    people = std::make_unique<TpTRMDataSet>();
    Attach(people.get());
    people->UpdateSQL()->SetText("update PEOPLE set NAME = :NAME, CITY = :CITY where NMR = :NMR");
    people->InsertSQL()->SetText(
        "insert into PEOPLE (NMR, NAME, CITY) values (:NMR, :NAME, :CITY)");
    people->SetOptions(people->Options() + TpTRMDsOptions{poKeepSorting});
    UseLocaleOrder(people.get());
    OpenWith(people.get(), kPeopleSelect);
    people->DoSort({Variant("NAME")}, {true});
  }
  void TearDown() override {
    // The dataset goes first, while the base fixture it was attached to still stands.
    people.reset();
    PeopleTest::TearDown();
  }

  // Walks the whole list and returns to the record that was current, so checks on the current
  // record still hold afterwards. Controls are disabled so that attached ones don't follow the
  // walk. With a filter on, only the visible names are returned.
  std::vector<AnsiString> Names() {
    std::vector<AnsiString> names;
    TBookmark bookmark = people->Bookmark();
    people->DisableControls();
    for (people->First(); !people->Eof(); people->Next())
      names.push_back(people->FieldByName("NAME")->AsString());
    people->GotoBookmark(bookmark);
    people->EnableControls();
    return names;
  }

  std::unique_ptr<TpTRMDataSet> people;
};

TEST_F(KeepSortingTest, AnEditedNameMovesToItsPlaceAndStaysCurrent) {
  struct TCase {
    AnsiString From, To;
    Integer RecNo;  // where the record stands afterwards
  };
  for (const TCase& c : std::vector<TCase>{{"Егоров"_a, "Яковлев"_a, 8},
                                           {"Сидоров"_a, "Аксёнов"_a, 2},
                                           {"Жуков"_a, "Ёлкин"_a, 4},
                                           {"Абрамов"_a, "Ивановский"_a, 6},
                                           {"Иванова"_a, "Ивановаа"_a, 6}}) {
    SCOPED_TRACE(c.To);
    // Each case starts from the original eight names, so the fixture is rebuilt inside the test.
    // TearDown comes first because the framework has already run SetUp, and its own final TearDown
    // matches the last SetUp here.
    TearDown();
    SetUp();
    ASSERT_TRUE(people->Locate("NAME", c.From, {}));
    std::vector<AnsiString> expected = kNamesInLocaleOrder;
    // The old name goes before the new one is placed, as RecNo counts places in the finished list.
    // For "Егоров" to "Яковлев" seven names remain, and inserting at index 7 gives place 8.
    std::erase(expected, c.From);
    expected.insert(expected.begin() + (c.RecNo - 1), c.To);
    // NMR does not change in the edit, so it proves afterwards that the current record is the same
    // one and not a neighbour.
    Integer number = people->FieldByName("NMR")->AsInteger();
    people->Edit();
    people->FieldByName("NAME")->SetAsString(c.To);
    EXPECT_TRUE(people->SortFieldsChanged());
    people->Post();
    EXPECT_EQ(people->RecNo(), c.RecNo);
    EXPECT_EQ(people->FieldByName("NMR")->AsInteger(), number);
    EXPECT_EQ(people->FieldByName("NAME")->AsString(), c.To);
    EXPECT_EQ(Names(), expected);
    EXPECT_TRUE(people->HasSortInfo());
  }
}

TEST_F(KeepSortingTest, ANewRecordTakesItsPlace) {
  // Append starts the record at the end of the list; the post then has to move it between
  // "Абрамов" and "Егоров", to place 2.
  people->Append();
  people->FieldByName("NMR")->SetAsInteger(9);
  people->FieldByName("NAME")->SetAsString("Борисов"_a);
  people->Post();
  EXPECT_EQ(people->RecNo(), 2);
  EXPECT_EQ(people->FieldByName("NMR")->AsInteger(), 9);
  EXPECT_EQ(Names()[1], "Борисов"_a);
  EXPECT_EQ(Names().size(), 9u);
}

TEST_F(KeepSortingTest, EditingAnotherFieldLeavesTheOrderAlone) {
  // In the sorted list this is "Жуков", at place 4, where the record must remain.
  ASSERT_TRUE(people->Locate("NMR", 7, {}));
  people->Edit();
  people->FieldByName("CITY")->SetAsString("Омск"_a);
  EXPECT_FALSE(people->SortFieldsChanged());
  people->Post();
  EXPECT_EQ(people->RecNo(), 4);
  EXPECT_EQ(Names(), kNamesInLocaleOrder);
  EXPECT_TRUE(people->HasSortInfo());
}

TEST_F(KeepSortingTest, WithoutKeepSortingAPostDropsTheInformation) {
  people->SetOptions(people->Options() - TpTRMDsOptions{poKeepSorting});
  ASSERT_TRUE(people->Locate("NMR", 8, {}));
  people->Edit();
  people->FieldByName("NAME")->SetAsString("Яковлев"_a);
  // False although NAME is the sort field: without poKeepSorting the change is not reported. The
  // record stays at place 2 under a name that belongs last, so the list is no longer sorted and
  // the post drops the order information.
  EXPECT_FALSE(people->SortFieldsChanged());
  people->Post();
  EXPECT_FALSE(people->HasSortInfo());
  EXPECT_EQ(people->RecNo(), 2);
}

TEST_F(KeepSortingTest, AFilteredListKeepsItsFilterWhileTheRecordMoves) {
  people->SetOnFilterRecord([](TDataSet* dataSet, bool& accept) {
    accept = dataSet->FieldByName("AGE")->AsInteger() >= 25;
  });
  people->SetFiltered(true);
  ASSERT_TRUE(people->Locate("NAME", "Егоров"_a, {}));
  people->Edit();
  people->FieldByName("NAME")->SetAsString("Яковлев"_a);
  people->Post();
  EXPECT_TRUE(people->Filtered());
  EXPECT_EQ(people->FieldByName("NAME")->AsString(), "Яковлев"_a);
  // Иванова (22) stays hidden.
  std::vector<AnsiString> expected = kNamesInLocaleOrder;
  std::erase(expected, "Егоров"_a);
  std::erase(expected, "Иванова"_a);
  // "Яковлев" sorts after "Сидоров", so its place is the end of the six names left.
  expected.push_back("Яковлев"_a);
  EXPECT_EQ(Names(), expected);
}

// With the fixture's usual cache settings the same select opens and merely has no order
// information; the limited cache must refuse to open.
TEST_F(PeopleTest, TheLimitedCacheNeedsAFieldForEveryOrderItem) {
  ds->SelectSQL()->SetText("select NMR from PEOPLE order by NAME");
  ds->CacheModelOptions()->SetCacheModelKind(cmkLimitedBufferSize);
  try {
    ds->Open();
    ADD_FAILURE() << "opened";
  } catch (const ETRMClientError& e) {
    EXPECT_EQ(e.SQLCode, -1);
    EXPECT_EQ(e.Message(),
              "ds.\r\nField NAME use in order, but not presented in fields section of SelectSQL");
  }
  // The failed opening must leave the dataset closed, not half open.
  EXPECT_FALSE(ds->Active());
}
