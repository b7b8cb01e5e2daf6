/*
 * Sorts the records a dataset has already read, without a new query, and checks both the resulting
 * order and what the dataset reports about it. Each test opens a select over eight clients, calls
 * SortCachedRecords with a list of fields and a parallel list of directions, true for ascending,
 * and walks the dataset with Column. OrderInfo and OrderFromLocalSort tell which order is in
 * effect. Refused calls must leave both the order and this information untouched.
 */
#include <gtest/gtest.h>

#include <vector>

#include "db/dataset/RecordsCache.h"
#include "platform/runtime/CodePages.h"
#include "tests/db/dataset/DataSetFixture.h"

namespace {

const char* const kClientsSchema =
    "create table CLIENTS (NMR integer not null primary key, NAME varchar(40),\n"
    "  SUMMA numeric(15,2));\n";

class LocalSortDataSetTest : public DataSetTest {
 protected:
  // Hides the fixture's function of the same name, so this suite connects to a database with only
  // CLIENTS in it.
  static void SetUpTestSuite() {
    files = new TestDatabase;
    file = files->Create("localsort.fdb", kClientsSchema);
  }

  // Clients with Russian names, inserted out of order (rolled back after
  // each test).
  void SetUp() override {
    DataSetTest::SetUp();
    // SUMMA repeats, 20 for clients 2, 4 and 6 and 10 for 1 and 8, so a sort by it needs a second
    // field to settle the order.
    const struct {
      Integer nmr;
      AnsiString name;
      Integer summa;
    } rows[] = {{1, "яблоко"_a, 10}, {2, "Ёлка"_a, 20}, {3, "Жук"_a, 30},   {4, "Ель"_a, 20},
                {5, "ель"_a, 40},    {6, "Zebra", 20},  {7, "Арбуз"_a, 50}, {8, "Ежевика"_a, 10}};
    for (const auto& row : rows)
      Exec("insert into CLIENTS values (" + std::to_string(row.nmr) + ", '" + row.name + "', " +
           std::to_string(row.summa) + ")");
  }

  // The values of a field in the dataset's order.
  std::vector<AnsiString> Column(const char* name) {
    // The walk leaves the dataset at its end, so a test that checks the current record must do it
    // before calling this.
    std::vector<AnsiString> values;
    ds->DisableControls();
    ds->First();
    while (!ds->Eof()) {
      values.push_back(ds->FieldByName(name)->AsString());
      ds->Next();
    }
    ds->EnableControls();
    return values;
  }
};

}  // namespace

TEST_F(LocalSortDataSetTest, RussianNamesFollowTheLocaleCollation) {
  OpenWith("select NMR, NAME, SUMMA from CLIENTS order by NMR");
  // The comparison the program's data module gives its datasets: the
  // runtime's locale-ordered CompareString.
  ds->OnCompareFieldValues = [this](TField* field, const Variant& a, const Variant& b) {
    return ds->CompareStringFieldValues(field, a, b);
  };
  ds->SortCachedRecords({"NAME"}, {true});
  // The order is not that of character codes: Ё, whose code in Unicode lies before А, stands
  // between Е and Ж, and "ель" precedes "Ель" although its number is higher.
  const std::vector<AnsiString> expected = {"Zebra", "Арбуз"_a, "Ежевика"_a, "ель"_a,
                                            "Ель"_a, "Ёлка"_a,  "Жук"_a,     "яблоко"_a};
  EXPECT_EQ(Column("NAME"), expected);
  EXPECT_TRUE(ds->OrderFromLocalSort());
  ASSERT_TRUE(VarIsArray(ds->OrderInfo()));
  // One row for each sort field: column 0 holds the name, column 1 whether it ascends.
  EXPECT_EQ(static_cast<AnsiString>(VarArrayGet(ds->OrderInfo(), {0, 0})), "NAME");
  EXPECT_TRUE(static_cast<bool>(VarArrayGet(ds->OrderInfo(), {0, 1})));
}

TEST_F(LocalSortDataSetTest, SeveralFieldsAndDirectionsKeepTheCurrentRecord) {
  OpenWith("select NMR, NAME, SUMMA from CLIENTS order by NMR");
  ds->Last();
  // From the last record, NMR 8, four back.
  ds->MoveBy(-4);  // NMR 4
  ASSERT_EQ(ds->FieldByName("NMR")->AsInteger(), 4);
  // A field may be given by its index, counted from 0, or by name: 2 is SUMMA. Sums fall from 50
  // to 10, and equal ones follow NMR.
  ds->SortCachedRecords({2, "NMR"}, {false, true});
  // The same record stays current though it moves from fourth to fifth place.
  EXPECT_EQ(ds->FieldByName("NMR")->AsInteger(), 4);
  EXPECT_EQ(Column("NMR"), (std::vector<AnsiString>{"7", "5", "3", "2", "4", "6", "1", "8"}));
  EXPECT_EQ(ds->RecordCount(), 8);
}

TEST_F(LocalSortDataSetTest, FieldObjectsNameTheSortFields) {
  OpenWith("select NMR, NAME, SUMMA from CLIENTS order by NMR");
  ds->SortCachedRecords({ds->FieldByName("SUMMA"), ds->FieldByName("NMR")}, {false, true});
  EXPECT_EQ(Column("NMR"), (std::vector<AnsiString>{"7", "5", "3", "2", "4", "6", "1", "8"}));
  EXPECT_EQ(static_cast<AnsiString>(VarArrayGet(ds->OrderInfo(), {0, 0})), "SUMMA");

  // A field of another dataset names nothing here.
  TTRMDataSet other;
  // Same connection and a NAME field in both datasets, so only the field's owner can be the reason
  // for the refusal.
  other.SetDatabase(db.get());
  other.SetTransaction(tr.get());
  other.SelectSQL()->SetText("select NMR, NAME from CLIENTS");
  other.Open();
  try {
    ds->SortCachedRecords({"NMR", other.FieldByName("NAME")}, {true, true});
    ADD_FAILURE() << "sorted by a field of another dataset";
  } catch (const Exception& e) {
    // The index in the message counts from 0: the valid "NMR" is Fields[0].
    EXPECT_EQ(e.Message(), "Can't sort. Invalid parameter: Fields[1]");
  }
}

TEST_F(LocalSortDataSetTest, RefusedSortsChangeNothing) {
  try {
    ds->SortCachedRecords({"NAME"}, {true});
    ADD_FAILURE() << "sorted a closed dataset";
  } catch (const ETRMClientError& e) {
    EXPECT_EQ(e.SQLCode, 29);
    // Compared to the letter, the double space included.
    EXPECT_EQ(e.Message(), "Can't  do local sorting  because ds dataset closed.");
  }
  OpenWith("select NMR, NAME from CLIENTS order by NMR");
  try {
    ds->SortCachedRecords({"NO_SUCH_FIELD"}, {true});
    ADD_FAILURE() << "sorted by a missing field";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Can't sort. Invalid parameter: Fields[0]");
  }
  // The failed call has not left a half-made order behind.
  EXPECT_FALSE(ds->OrderFromLocalSort());
  EXPECT_EQ(Column("NMR"), (std::vector<AnsiString>{"1", "2", "3", "4", "5", "6", "7", "8"}));
}

TEST_F(LocalSortDataSetTest, OneRecordOnlyRecordsTheOrder) {
  OpenWith("select NMR, NAME from CLIENTS where NMR = 3");
  ds->SortCachedRecords({"NAME"}, {false});
  EXPECT_TRUE(ds->OrderFromLocalSort());
  EXPECT_FALSE(static_cast<bool>(VarArrayGet(ds->OrderInfo(), {0, 1})));
  EXPECT_EQ(Column("NMR"), (std::vector<AnsiString>{"3"}));
  // With nothing to rearrange the order is noted, but no map of records is built.
  EXPECT_FALSE(ds->RecordsCache()->HasRecordMap());
}
