// A reference book kept in the user's order while records are edited,
// inserted and dropped from the cache: descending orders, NULL keys,
// several sort fields, records removed from the view.
#include <memory>

#include "db/client/TRMErrors.h"
#include "db/dataset/TRMFields.h"
#include "db/dataset/pTRMDataSet.h"
#include "tests/db/dataset/PeopleFixture.h"

namespace {

// Holds one client-sorted dataset over PEOPLE with poKeepSorting set: when an edit or insert is
// posted, the record has to move to its place in the sort order and stay current. Sorted by name
// ascending, the fixture's records run 6, 8, 4, 7, 1, 5, 2, 3, and the expected lists below are
// changes of that row.
class SortedBookTest : public PeopleTest {
 protected:
  // The base fixture comes first, then the statements and options, and the opening last. No sort
  // is made here: each test calls DoSort with the fields and directions it needs.
  void SetUp() override {
    PeopleTest::SetUp();
    people = std::make_unique<TpTRMDataSet>();
    Attach(people.get());
    // The row is found by the current NMR, not by the old one, so a test that changed NMR in an
    // edit would address another row. The tests here set NMR on inserted records only.
    people->UpdateSQL()->SetText("update PEOPLE set NAME = :NAME, CITY = :CITY where NMR = :NMR");
    people->InsertSQL()->SetText(
        "insert into PEOPLE (NMR, NAME, CITY) values (:NMR, :NAME, :CITY)");
    people->DeleteSQL()->SetText("delete from PEOPLE where NMR = :OLD_NMR");
    people->SetOptions(people->Options() + TpTRMDsOptions{poKeepSorting});
    // The expected lists depend on an order by letters: lower-case петров stands between Иванова
    // and Сидоров, and Ёжиков between Ершов and Жуков. An order by character codes would put both
    // elsewhere.
    UseLocaleOrder(people.get());
    OpenWith(people.get(), kPeopleSelect);
  }
  // The dataset is attached to what the base fixture set up, so it has to be gone before that
  // fixture is torn down.
  void TearDown() override {
    people.reset();
    PeopleTest::TearDown();
  }

  // Walks the visible records in their present order and returns the field's texts, with the word
  // NULL for an empty value. The bookmark puts the cursor back afterwards, so a RecNo check that
  // follows a call still speaks of the record the test left current.
  std::vector<AnsiString> Values(const char* field) {
    std::vector<AnsiString> values;
    TBookmark bookmark = people->Bookmark();
    people->DisableControls();
    for (people->First(); !people->Eof(); people->Next())
      values.push_back(people->FieldByName(field)->IsNull()
                           ? AnsiString("NULL")
                           : people->FieldByName(field)->AsString());
    people->GotoBookmark(bookmark);
    people->EnableControls();
    return values;
  }

  // Edits and posts through the dataset, so the move to the new place happens inside Post. A
  // failed ASSERT leaves this helper only; the calling test goes on with its own checks.
  void SetName(Integer nmr, const AnsiString& name) {
    ASSERT_TRUE(people->Locate("NMR", nmr, {}));
    people->Edit();
    people->FieldByName("NAME")->SetAsString(name);
    people->Post();
  }

  std::unique_ptr<TpTRMDataSet> people;
};

}  // namespace

TEST_F(SortedBookTest, DescendingOrderKeepsAnEditedRecordInPlace) {
  // One direction flag belongs to each sort field, and false means descending.
  people->DoSort({Variant("NAME")}, {false});
  SetName(6, "Яковлев"_a);  // Абрамов, last, goes first
  EXPECT_EQ(people->RecNo(), 1);
  EXPECT_EQ(people->FieldByName("NMR")->AsInteger(), 6);
  // The second move starts from the first place and ends inside the list: going down, Ершов comes
  // after Ёжиков and before Егоров, the seventh of eight places.
  SetName(6, "Ершов"_a);
  EXPECT_EQ(people->FieldByName("NMR")->AsInteger(), 6);
  EXPECT_EQ(Values("NAME"),
            (std::vector<AnsiString>{"Сидоров"_a, "петров"_a, "Иванова"_a, "Иванов"_a, "Жуков"_a,
                                     "Ёжиков"_a, "Ершов"_a, "Егоров"_a}));
  EXPECT_EQ(people->RecNo(), 7);
}

TEST_F(SortedBookTest, ANullKeyStandsWhereTheSortPutsNulls) {
  // NMR as the second field settles the order among equal cities, so that two NULL cities have a
  // definite order too.
  people->DoSort({Variant("CITY"), Variant("NMR")}, {true, true});
  EXPECT_EQ(Values("NMR")[0], "3");  // the one NULL city
  ASSERT_TRUE(people->Locate("NMR", 7, {}));
  people->Edit();
  people->FieldByName("CITY")->Clear();
  people->Post();
  EXPECT_EQ(people->FieldByName("NMR")->AsInteger(), 7);
  // Records 3 and 7 now both have a NULL city, so NMR decides between them: 3 takes the first
  // place and 7 the second.
  EXPECT_EQ(people->RecNo(), 2);
  ASSERT_TRUE(people->Locate("NMR", 3, {}));
  people->Edit();
  people->FieldByName("CITY")->SetAsString("Ярославль"_a);
  people->Post();
  EXPECT_EQ(people->FieldByName("NMR")->AsInteger(), 3);
  // With its NULL gone, record 3 leaves the head of the list. Ярославль sorts after the other
  // cities, which makes it the eighth of eight.
  EXPECT_EQ(people->RecNo(), 8);
  EXPECT_EQ(Values("NMR"), (std::vector<AnsiString>{"7", "5", "1", "4", "2", "6", "8", "3"}));
}

TEST_F(SortedBookTest, SeveralSortFieldsPlaceTheRecordByAll) {
  people->DoSort({Variant("CITY"), Variant("NAME")}, {true, false});
  // Тверь: петров, Абрамов (descending by name).
  ASSERT_TRUE(people->Locate("NMR", 6, {}));
  // Only the second sort field changes. The city keeps the record within its group, and Эдуардов
  // now precedes петров because names go down.
  people->Edit();
  people->FieldByName("NAME")->SetAsString("Эдуардов"_a);
  people->Post();
  EXPECT_EQ(people->FieldByName("NMR")->AsInteger(), 6);
  std::vector<AnsiString> cities = Values("CITY");
  std::vector<AnsiString> names = Values("NAME");
  EXPECT_EQ(names, (std::vector<AnsiString>{"Сидоров"_a, "Иванова"_a, "Иванов"_a, "Ёжиков"_a,
                                            "Эдуардов"_a, "петров"_a, "Жуков"_a, "Егоров"_a}));
  // Four records of earlier cities, the NULL one included, stand before Тверь, so the head of that
  // group is number 5.
  EXPECT_EQ(people->RecNo(), 5);
}

TEST_F(SortedBookTest, AnInsertedRecordInTheMiddleTakesItsPlace) {
  people->DoSort({Variant("NAME")}, {true});
  // The insert starts in the middle, so the final place must come from the name and not from where
  // the cursor stood.
  people->SetRecNo(3);
  people->Insert();
  people->FieldByName("NMR")->SetAsInteger(9);
  people->FieldByName("NAME")->SetAsString("Яшин"_a);
  people->Post();
  EXPECT_EQ(people->FieldByName("NMR")->AsInteger(), 9);
  // Яшин sorts after the eight existing names, hence the ninth place.
  EXPECT_EQ(people->RecNo(), 9);
  EXPECT_EQ(Values("NAME").back(), "Яшин"_a);
  EXPECT_EQ(Values("NAME").size(), 9u);
}

TEST_F(SortedBookTest, RecordsGoneFromTheViewDoNotDisturbTheOrder) {
  people->DoSort({Variant("NAME")}, {true});
  // Абрамов deleted on the server, Егоров from the cache only.
  ASSERT_TRUE(people->Locate("NMR", 6, {}));
  people->Delete();
  ASSERT_TRUE(people->Locate("NMR", 8, {}));
  people->DeleteFromCache();
  // Eight records less the two removed. RecordCount leaves hidden records out, while RecNo below
  // does not.
  EXPECT_EQ(people->RecordCount(), 6);
  // Record numbers count the records hidden from the view.
  SetName(7, "Аксёнов"_a);  // Жуков goes first
  EXPECT_EQ(people->FieldByName("NMR")->AsInteger(), 7);
  // The two hidden records still hold numbers 1 and 2, so the first visible one has number 3.
  EXPECT_EQ(people->RecNo(), 3);
  EXPECT_EQ(Values("NAME")[0], "Аксёнов"_a);
  SetName(7, "Шмелёв"_a);  // and last
  EXPECT_EQ(people->FieldByName("NMR")->AsInteger(), 7);
  // Two hidden records and six visible ones: the last place is 8, although RecordCount would say
  // 6.
  EXPECT_EQ(people->RecNo(), 8);
  EXPECT_EQ(Values("NAME"), (std::vector<AnsiString>{"Ёжиков"_a, "Иванов"_a, "Иванова"_a,
                                                     "петров"_a, "Сидоров"_a, "Шмелёв"_a}));
}

// DoSort moves whole records and cannot leave one half edited, so the open edit is posted and the
// dataset is back in browse state. The new name then takes part in the sort and comes last.
TEST_F(SortedBookTest, SortingWhileEditingPostsTheEditFirst) {
  ASSERT_TRUE(people->Locate("NMR", 8, {}));
  people->Edit();
  people->FieldByName("NAME")->SetAsString("Яковлев"_a);
  people->DoSort({Variant("NAME")}, {true});
  EXPECT_EQ(people->State(), dsBrowse);
  EXPECT_EQ(Values("NAME").back(), "Яковлев"_a);
}

TEST_F(SortedBookTest, DeletingFromTheCacheOfAnEmptyOrClosedBook) {
  people->Close();
  // No row has a negative number, so the dataset is open but has no current record. In that state
  // the call does nothing; on a closed dataset it raises an error.
  OpenWith(people.get(), "select NMR, NAME, CITY from PEOPLE where NMR < 0");
  EXPECT_NO_THROW(people->DeleteFromCache());
  EXPECT_EQ(people->RecordCount(), 0);
  EXPECT_TRUE(people->IsEmpty());
  people->Close();
  try {
    people->DeleteFromCache();
    ADD_FAILURE() << "no error";
  } catch (const ETRMClientError& e) {
    EXPECT_EQ(e.SQLCode, 29);
    EXPECT_EQ(e.Message(), "Can't  do delete from cache  because ds dataset closed.");
  }
}

// Persistent fields deleted or renamed while the dataset is closed, as a
// designer does: the field names find the fields the dataset has now.
TEST_F(PeopleTest, FieldNamesFindTheFieldsOfNow) {
  // These fields are created by hand before the opening, so they outlive Close and the test can
  // delete or rename them between two openings.
  auto* number = new TTRMIntegerField(ds.get());
  number->SetFieldName("NMR");
  number->SetDataSet(ds.get());
  auto* name = new TTRMStringField(ds.get());
  name->SetFieldName("NAME");
  name->SetSize(30);
  name->SetDataSet(ds.get());
  OpenWith("select NMR, NAME from PEOPLE order by NAME");
  // The statement has one sort column, asked for as number 1, while FieldIndex counts from zero:
  // NMR is 0 and NAME is 1.
  ASSERT_EQ(ds->GetSortFieldInfo(1).FieldIndex, 1);
  ds->Close();
  delete name;
  // Takes the freed memory, so that the new field has an address of its own.
  auto spare = std::make_unique<TTRMStringField>(nullptr);
  auto* other = new TTRMStringField(ds.get());
  other->SetFieldName("NAME");
  other->SetSize(30);
  other->SetDataSet(ds.get());
  ds->Open();
  // A name lookup remembered from the first opening would still lead to the deleted field. The
  // pointer comparison shows that the name was resolved again.
  EXPECT_EQ(ds->CachedFieldByName("NAME"), other);
  EXPECT_EQ(ds->GetSortFieldInfo(1).FieldIndex, other->Index());

  ds->Close();
  other->SetFieldName("CITY");
  ds->SelectSQL()->SetText("select NMR, CITY from PEOPLE order by CITY");
  ds->Open();
  // The same object now answers to CITY, so its former name must find nothing.
  EXPECT_EQ(ds->CachedFindField("NAME"), nullptr);
}

// Cached updates: the edit that gives a moved record its first value back
// moves it back, although that value is the record's old value.
TEST_F(SortedBookTest, ACachedEditBackToTheServersValueMovesTheRecordBack) {
  // Cached updates can be switched only while the dataset is closed.
  people->Close();
  people->SetCachedUpdates(true);
  people->Open();
  people->DoSort({Variant("NAME")}, {true});
  SetName(6, "Жданов"_a);  // Абрамов, first, moves behind Ёжиков
  EXPECT_EQ(Values("NMR"), (std::vector<AnsiString>{"8", "4", "6", "7", "1", "5", "2", "3"}));
  ASSERT_TRUE(people->Locate("NMR", 6, {}));
  people->Edit();
  people->FieldByName("NAME")->SetAsString("Абрамов"_a);
  people->Post();
  EXPECT_EQ(people->FieldByName("NMR")->AsInteger(), 6);
  // Whether to move has to be judged against the value before this edit, Жданов. Compared with the
  // server's value, Абрамов would look unchanged and the record would stay third.
  EXPECT_EQ(Values("NMR"), (std::vector<AnsiString>{"6", "8", "4", "7", "1", "5", "2", "3"}));
}

// Sorted by a calculated field: an edit of the field it is computed from
// moves the record.
TEST_F(PeopleTest, KeepSortingByACalculatedField) {
  TpTRMDataSet people;
  Attach(&people);
  people.SelectSQL()->SetText("select NMR, AGE from PEOPLE order by NMR");
  people.UpdateSQL()->SetText("update PEOPLE set AGE = :AGE where NMR = :NMR");
  people.SetOptions(people.Options() + TpTRMDsOptions{poKeepSorting});
  people.Prepare();
  // Once a field has been added by hand, the dataset makes no automatic ones, so the column fields
  // are created here from the definitions that Prepare filled.
  for (Integer i = 0; i < people.FieldDefs()->Count(); ++i)
    people.FieldDefs()->Items(i)->CreateField(&people);
  auto* older = new TIntegerField(&people);
  older->SetFieldName("OLDER");
  older->SetFieldKind(fkCalculated);
  older->SetDataSet(&people);
  // A NULL age leaves OLDER without a value; otherwise an age of 22 gives 32.
  people.OnCalcFields = [](TDataSet* dataSet) {
    TField* age = dataSet->FieldByName("AGE");
    if (!age->IsNull())
      dataSet->FieldByName("OLDER")->SetAsInteger(age->AsInteger() + 10);
  };
  people.Open();
  people.DoSort({Variant("OLDER"), Variant("NMR")}, {true, true});
  // 5(22) 2(25) 6(25) 1(30) 4(30) 7(35) 8(35) 3(40)
  ASSERT_TRUE(people.Locate("NMR", 5, {}));
  people.Edit();
  people.FieldByName("AGE")->SetAsInteger(50);
  // AGE is not a sort field itself. The change shows before Post because OLDER is recomputed as
  // soon as AGE is set: 50 gives 60, above the highest other value of 50.
  EXPECT_TRUE(people.SortFieldsChanged());
  people.Post();
  EXPECT_EQ(people.FieldByName("NMR")->AsInteger(), 5);
  EXPECT_EQ(people.RecNo(), 8);
  std::vector<Integer> order;
  for (people.First(); !people.Eof(); people.Next())
    order.push_back(people.FieldByName("NMR")->AsInteger());
  EXPECT_EQ(order, (std::vector<Integer>{2, 6, 1, 4, 7, 8, 3, 5}));
}

// Removing the record being inserted or edited from the view: the new
// record is dropped, the edited one leaves the view unchanged, the others
// stay.
TEST_F(SortedBookTest, DeletingFromTheCacheWhileInsertingOrEditing) {
  people->DoSort({Variant("NAME")}, {true});
  people->SetRecNo(3);  // Ёжиков
  people->Insert();
  people->FieldByName("NMR")->SetAsInteger(9);
  people->FieldByName("NAME")->SetAsString("Новый"_a);
  // The record has not been posted, so there is nothing to hide: the insert is given up and the
  // eight records keep their order.
  people->DeleteFromCache();
  EXPECT_EQ(people->State(), dsBrowse);
  EXPECT_EQ(Values("NMR"), (std::vector<AnsiString>{"6", "8", "4", "7", "1", "5", "2", "3"}));

  ASSERT_TRUE(people->Locate("NMR", 4, {}));
  people->Edit();
  people->FieldByName("NAME")->SetAsString("Правка"_a);
  people->DeleteFromCache();
  EXPECT_EQ(people->State(), dsBrowse);
  EXPECT_EQ(Values("NMR"), (std::vector<AnsiString>{"6", "8", "7", "1", "5", "2", "3"}));
}

// The sort has to arrange hidden records as well, since each may come back later: record 5 when
// the filter goes, record 7 when the deletion is cancelled.
TEST_F(SortedBookTest, SortingAFilteredBookWithACachedDeletionKeepsBothHidden) {
  people->Close();
  people->SetCachedUpdates(true);
  people->Open();
  people->SetOnFilterRecord([](TDataSet* dataSet, bool& accept) {
    accept = dataSet->FieldByName("AGE")->AsInteger() >= 25;
  });
  people->SetFiltered(true);
  ASSERT_TRUE(people->Locate("NMR", 7, {}));
  people->Delete();  // Жуков hidden
  people->DoSort({Variant("NAME")}, {false});
  EXPECT_EQ(Values("NAME"), (std::vector<AnsiString>{"Сидоров"_a, "петров"_a, "Иванов"_a,
                                                     "Ёжиков"_a, "Егоров"_a, "Абрамов"_a}));
  people->SetFiltered(false);
  // Иванова, aged 22, returns between петров and Иванов without a new sort. Record 7 stays hidden,
  // because its deletion is still pending.
  EXPECT_EQ(Values("NMR"), (std::vector<AnsiString>{"3", "2", "5", "1", "4", "8", "6"}));
  people->CancelUpdates();
  // The cancelled deletion brings Жуков back between Иванов and Ёжиков, where the descending order
  // wants it.
  EXPECT_EQ(Values("NMR"), (std::vector<AnsiString>{"3", "2", "5", "1", "7", "4", "8", "6"}));
}
