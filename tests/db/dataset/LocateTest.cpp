// Finding cached records by key values: Locate with the runtime's options,
// the dataset's own search in both directions, fetching as it goes, halving
// over sorted records, the nearest record, Lookup, and records hidden from
// the search.
#include "db/client/TRMErrors.h"
#include "db/dataset/pTRMDataSet.h"
#include "platform/runtime/DateTime.h"
#include "tests/db/dataset/PeopleFixture.h"
#include "tests/support/LedgerDatabase.h"

namespace {

struct TLocateCase {
  const char* Title;
  AnsiString Fields;
  Variant Values;
  TLocateOptions Options;
  Integer Found;  // NMR of the record found; 0 for none
};

}  // namespace

TEST_F(PeopleTest, LocateFindsRecordsByEveryKeyType) {
  OpenWith(kPeopleSelect);
  const TLocateOptions none;
  const TLocateOptions ci{loCaseInsensitive};
  const TLocateOptions partial{loPartialKey};
  const TLocateOptions both{loCaseInsensitive, loPartialKey};
  const std::vector<TLocateCase> cases = {
      {"integer", "NMR", 3, none, 3},
      {"integer given as text", "NMR", "7", none, 7},
      {"text, exact", "NAME", "Сидоров"_a, none, 3},
      {"text differs in case", "NAME", "Петров"_a, none, 0},
      {"text regardless of case", "NAME", "Петров"_a, ci, 2},
      {"Ё regardless of case", "NAME", "ЁЖИКОВ"_a, ci, 4},
      {"whole text needed without partial key", "NAME", "Иван"_a, none, 0},
      {"prefix, first of two", "NAME", "Иван"_a, partial, 1},
      {"prefix differs in case", "NAME", "иван"_a, partial, 0},
      {"prefix regardless of case", "NAME", "ПЕТ"_a, both, 2},
      {"two fields", "CITY;AGE", VarArrayOf({"Тверь"_a, 25}), none, 2},
      {"two fields, second differs", "CITY;AGE", VarArrayOf({"Тверь"_a, 26}), none, 0},
      {"two fields, one by prefix", "AGE;NAME", VarArrayOf({30, "Ё"_a}), partial, 4},
      {"null key finds the null value", "CITY", Null(), none, 3},
      {"null among two keys", "CITY;AGE", VarArrayOf({Null(), 40}), none, 3},
      {"small integer", "AGE", 35, none, 7},
      {"double within tolerance", "RATE", 0.1 + 0.2, none, 3},
      {"double", "RATE", 0.25, none, 0},
      {"numeric(15,2)", "SUMMA", 50.25, none, 4},
      {"numeric(15,2) from an integer", "SUMMA", 200, none, 2},
      {"date", "BORN", EncodeDate(1970, 1, 1), none, 6},
      {"time stamp", "STAMP", EncodeDate(2024, 3, 1) + EncodeTime(9, 15, 30, 0), none, 4},
      {"time stamp a second off", "STAMP", EncodeDate(2024, 3, 1) + EncodeTime(9, 15, 31, 0), none,
       0},
      {"char column, trimmed", "CODE", "E5", none, 5},
  };
  for (const TLocateCase& c : cases) {
    SCOPED_TRACE(c.Title);
    ds->Last();
    bool found = ds->Locate(c.Fields, c.Values, c.Options);
    EXPECT_EQ(found, c.Found != 0);
    // Not found: the current record stays.
    EXPECT_EQ(Current(), c.Found != 0 ? c.Found : 8);
  }
}

TEST_F(PeopleTest, LocateOfAnUnknownFieldRaisesTheRuntimesError) {
  OpenWith(kPeopleSelect);
  try {
    ds->Locate("NOSUCH", 1, {});
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("NOSUCH"), AnsiString::npos);
  }
}

TEST_F(PeopleTest, LocateOnAnEmptyOrClosedDataSet) {
  EXPECT_THROW(ds->Locate("NMR", 1, {}), Exception);
  OpenWith("select NMR from PEOPLE where NMR < 0");
  EXPECT_FALSE(ds->Locate("NMR", 1, {}));
  EXPECT_FALSE(ds->LocateInCache("NMR", 1, {locSortedSearch, locNearest}));
  EXPECT_TRUE(VarIsNull(ds->Lookup("NMR", 1, "NMR")));
}

TEST_F(PeopleTest, LocateFetchesExactlyUpToTheRowItFinds) {
  OpenWith("select N, TXT from NUMBERS order by N");
  Integer before = ds->FetchedCount();
  ASSERT_LT(before, 10);
  // Only what is already fetched: the row is not there yet.
  EXPECT_FALSE(ds->LocateInCache("N", 70, {locFetchedOnly}));
  EXPECT_EQ(ds->FetchedCount(), before);
  EXPECT_TRUE(ds->Locate("N", 70, {}));
  EXPECT_EQ(ds->FieldByName("N")->AsInteger(), 70);
  EXPECT_GE(ds->FetchedCount(), 70);
  EXPECT_LE(ds->FetchedCount(), 71);
  EXPECT_FALSE(ds->LocateInCache("N", 90, {locFetchedOnly}));
  EXPECT_EQ(ds->FieldByName("N")->AsInteger(), 70);
  // A key that is nowhere fetches everything and finds nothing.
  EXPECT_FALSE(ds->Locate("N", 1000, {}));
  EXPECT_EQ(ds->FetchedCount(), 100);
  EXPECT_EQ(ds->FieldByName("N")->AsInteger(), 70);
}

TEST_F(PeopleTest, SearchDirections) {
  OpenWith(kPeopleSelect);
  const std::vector<Variant> tver{"Тверь"_a};
  ASSERT_TRUE(ds->Locate("NMR", 2, {}));
  // Forward from the record after the current one, backward from the one
  // before it, and from the first record whatever the direction.
  EXPECT_TRUE(ds->ExtendedLocate("CITY", tver, {}, false, 1, false));
  EXPECT_EQ(Current(), 6);
  EXPECT_FALSE(ds->ExtendedLocate("CITY", tver, {}, false, 1, false));
  EXPECT_EQ(Current(), 6);
  EXPECT_TRUE(ds->ExtendedLocate("CITY", tver, {}, false, 2, false));
  EXPECT_EQ(Current(), 2);
  EXPECT_FALSE(ds->ExtendedLocate("CITY", tver, {}, false, 2, false));
  // From the first record backward: only the first record is looked at.
  EXPECT_FALSE(ds->ExtendedLocate("CITY", tver, {}, true, 2, false));
  EXPECT_TRUE(ds->ExtendedLocate("CITY", {Variant("Москва"_a)}, {}, true, 2, false));
  EXPECT_EQ(Current(), 1);
  // Backward from the first record: nothing before it.
  ds->First();
  EXPECT_FALSE(ds->ExtendedLocate("NMR", {Variant(1)}, {}, false, 2, false));
  EXPECT_EQ(Current(), 1);
}

TEST_F(PeopleTest, WildcardsMatchTextsAsLikePatterns) {
  OpenWith(kPeopleSelect);
  EXPECT_TRUE(ds->LocateInCache("NAME", "%ов_"_a, {locWildcards}));
  EXPECT_EQ(Current(), 5);
  EXPECT_TRUE(ds->LocateInCache("NAME", "_УК%"_a, {locWildcards, locCaseInsensitive}));
  EXPECT_EQ(Current(), 7);
  EXPECT_FALSE(ds->LocateInCache("NAME", "_УК%"_a, {locWildcards}));
  EXPECT_EQ(Current(), 7);
}

TEST_F(PeopleTest, SortedSearchHalvesTheRecords) {
  OpenWith("select N, TXT from NUMBERS order by TXT");
  ds->FetchAll();
  Integer comparisons = 0;
  ds->OnCompareFieldValues = [&](TField*, const Variant& a, const Variant& b) {
    ++comparisons;
    Integer order = CompareStr(static_cast<AnsiString>(a), static_cast<AnsiString>(b));
    return order < 0 ? -1 : order > 0 ? 1 : 0;
  };
  for (Integer n : {1, 37, 64, 100}) {
    comparisons = 0;
    AnsiString key = "N" + AnsiString(n < 10 ? "00" : n < 100 ? "0" : "") + IntToStr(n);
    EXPECT_TRUE(ds->LocateInCache("TXT", key, {locSortedSearch}));
    EXPECT_EQ(ds->FieldByName("N")->AsInteger(), n);
    EXPECT_LE(comparisons, 9) << n;
  }
  // Not the leading order field, or regardless of case: linear, and it
  // still finds the record.
  comparisons = 0;
  EXPECT_TRUE(ds->LocateInCache("N", 5, {locSortedSearch}));
  EXPECT_TRUE(ds->LocateInCache("TXT", "n007", {locSortedSearch, locCaseInsensitive}));
  EXPECT_EQ(ds->FieldByName("N")->AsInteger(), 7);
  EXPECT_EQ(comparisons, 0);
}

TEST_F(PeopleTest, SortedSearchFetchesBeyondTheFetchedRows) {
  OpenWith("select N, TXT from NUMBERS order by N");
  ASSERT_LT(ds->FetchedCount(), 10);
  EXPECT_TRUE(ds->LocateInCache("N", 42, {locSortedSearch}));
  EXPECT_EQ(ds->FieldByName("N")->AsInteger(), 42);
  EXPECT_LE(ds->FetchedCount(), 43);
  EXPECT_FALSE(ds->LocateInCache("N", 60, {locSortedSearch, locFetchedOnly}));
  EXPECT_EQ(ds->FieldByName("N")->AsInteger(), 42);
}

TEST_F(PeopleTest, SortedSearchFindsTheFirstOfEqualRecordsAndTheNearestPlace) {
  OpenWith(kPeopleSelect);
  UseLocaleOrder(ds.get());
  ds->DoSort({Variant("CITY"), Variant("NAME")}, {true, true});
  // Nulls first, then Казань, Москва (Ёжиков, Иванов), Тверь (Абрамов,
  // петров), Уфа (Егоров, Жуков).
  ASSERT_EQ(Column("NMR"), (std::vector<AnsiString>{"3", "5", "4", "1", "6", "2", "8", "7"}));
  EXPECT_TRUE(ds->LocateInCache("CITY", "Москва"_a, {locSortedSearch}));
  EXPECT_EQ(Current(), 4);
  EXPECT_TRUE(ds->LocateInCache("CITY", "Уфа"_a, {locSortedSearch}));
  EXPECT_EQ(Current(), 8);
  EXPECT_TRUE(ds->LocateInCache("CITY", Null(), {locSortedSearch}));
  EXPECT_EQ(Current(), 3);
  // Missing keys: the record where the key would stand.
  EXPECT_FALSE(ds->LocateInCache("CITY", "Новгород"_a, {locSortedSearch, locNearest}));
  EXPECT_EQ(Current(), 6);
  EXPECT_FALSE(ds->LocateInCache("CITY;NAME", VarArrayOf({"Москва"_a, "Жданов"_a}),
                                 {locSortedSearch, locNearest}));
  EXPECT_EQ(Current(), 1);
  EXPECT_FALSE(ds->LocateInCache("CITY", "Ярославль"_a, {locSortedSearch, locNearest}));
  EXPECT_TRUE(ds->Eof());
  // Without locNearest the current record stays.
  ds->First();
  EXPECT_FALSE(ds->LocateInCache("CITY", "Новгород"_a, {locSortedSearch}));
  EXPECT_EQ(Current(), 3);
}

// The server puts nulls first in ascending order and last in descending
// order unless the ORDER BY item says otherwise; a sorted search over its
// order must know where they stand.
TEST_F(PeopleTest, SortedSearchOverTheServersOrderFindsPastNulls) {
  for (const char* order : {"CITY, NMR", "CITY desc, NMR", "CITY nulls last, NMR",
                            "CITY desc nulls first, NMR", "CITY asc nulls first, NMR"}) {
    SCOPED_TRACE(order);
    ds->Close();
    OpenWith(AnsiString("select NMR, NAME, CITY from PEOPLE order by ") + order);
    ds->FetchAll();
    EXPECT_TRUE(ds->LocateInCache("CITY", "Тверь"_a, {locSortedSearch}));
    EXPECT_EQ(Current(), 2);
    EXPECT_TRUE(ds->LocateInCache("CITY", Null(), {locSortedSearch}));
    EXPECT_EQ(Current(), 3);
    EXPECT_EQ(static_cast<Integer>(ds->Lookup("CITY", "Казань"_a, "NMR")), 5);
  }
}

TEST_F(PeopleTest, SortedSearchInDescendingOrder) {
  OpenWith(kPeopleSelect);
  ds->DoSort({Variant("AGE"), Variant("NMR")}, {false, true});
  ASSERT_EQ(Column("NMR"), (std::vector<AnsiString>{"3", "7", "8", "1", "4", "2", "6", "5"}));
  EXPECT_TRUE(ds->LocateInCache("AGE", 25, {locSortedSearch}));
  EXPECT_EQ(Current(), 2);
  EXPECT_TRUE(ds->LocateInCache("AGE;NMR", VarArrayOf({30, 4}), {locSortedSearch}));
  EXPECT_EQ(Current(), 4);
  EXPECT_FALSE(ds->LocateInCache("AGE", 31, {locSortedSearch, locNearest}));
  EXPECT_EQ(Current(), 1);
}

TEST_F(PeopleTest, LookupReturnsTheResultFieldsAndStaysOnTheRecord) {
  OpenWith(kPeopleSelect);
  ASSERT_TRUE(ds->Locate("NMR", 5, {}));
  EXPECT_EQ(static_cast<AnsiString>(ds->Lookup("NMR", 2, "NAME")), "петров"_a);
  Variant both = ds->Lookup("CITY;AGE", VarArrayOf({"Уфа"_a, 35}), "NMR;NAME");
  ASSERT_TRUE(VarIsArray(both));
  EXPECT_EQ(static_cast<Integer>(VarArrayGet(both, {0})), 7);
  EXPECT_EQ(static_cast<AnsiString>(VarArrayGet(both, {1})), "Жуков"_a);
  EXPECT_TRUE(VarIsNull(ds->Lookup("NMR", 99, "NAME")));
  EXPECT_TRUE(VarIsNull(ds->Lookup("NMR", 2, " ")));
  EXPECT_EQ(Current(), 5);
}

TEST_F(PeopleTest, RecordsHiddenByTheFilterOrTheirStatusAreNotFound) {
  auto filtered = std::make_unique<TpTRMDataSet>();
  Attach(filtered.get());
  filtered->SetOnFilterRecord([](TDataSet* dataSet, bool& accept) {
    accept = dataSet->FieldByName("AGE")->AsInteger() >= 25;
  });
  OpenWith(filtered.get(), kPeopleSelect);
  filtered->SetFiltered(true);
  EXPECT_FALSE(filtered->Locate("NAME", "Иванова"_a, {}));
  EXPECT_TRUE(filtered->Locate("NAME", "Иван"_a, {loPartialKey}));
  EXPECT_EQ(filtered->FieldByName("NMR")->AsInteger(), 1);
  EXPECT_FALSE(filtered->Locate("CITY", "Казань"_a, {}));
  // Visible record numbers: the hidden record 5 makes the record 7 the
  // sixth; the search still moves to the record 6.
  filtered->SetOptions(filtered->Options() + TpTRMDsOptions{poVisibleRecno});
  ASSERT_TRUE(filtered->Locate("NMR", 7, {}));
  EXPECT_EQ(filtered->RecNo(), 6);
  EXPECT_TRUE(filtered->Locate("NMR", 6, {}));
  EXPECT_EQ(filtered->FieldByName("NMR")->AsInteger(), 6);
  EXPECT_EQ(filtered->RecNo(), 5);
  filtered->SetFiltered(false);
  EXPECT_TRUE(filtered->Locate("CITY", "Казань"_a, {}));

  // A record removed from the cache is not shown, so not found either.
  OpenWith(kPeopleSelect);
  ASSERT_TRUE(ds->Locate("NMR", 1, {}));
  ds->DeleteFromCache();
  EXPECT_FALSE(ds->Locate("NMR", 1, {}));
  EXPECT_TRUE(ds->Locate("CITY", "Москва"_a, {}));
  EXPECT_EQ(Current(), 4);
  // Shown again when its kind of record is.
  ds->SetUpdateRecordTypes(ds->UpdateRecordTypes() + TTRMUpdateRecordTypes{cusDeletedApplied});
  EXPECT_TRUE(ds->Locate("NMR", 1, {}));
  EXPECT_EQ(Current(), 1);
}

// The program's reference book of clients, searched the way its list forms
// search it: by the first letters, regardless of case.
TEST(LedgerLocate, ClientsAreFoundByTheirFirstLettersRegardlessOfCase) {
  LedgerDatabase ledger;
  TpTRMDataSet clients;
  clients.SetName("qS_KLIEN");
  clients.SetDatabase(ledger.Database());
  clients.SetTransaction(ledger.ReadTransaction());
  clients.SetUpdateTransaction(ledger.WriteTransaction());
  clients.SelectSQL()->SetText("select * from S_KLIEN_SEL(:STS_)");
  clients.Open();
  const TLocateOptions options{loCaseInsensitive, loPartialKey};
  struct TCase {
    AnsiString Key;
    Integer Found;
  };
  for (const TCase& c : std::vector<TCase>{{"а"_a, 1101},
                                           {"Бе"_a, 1102},
                                           {"ёл"_a, 1103},
                                           {"ЕЛ"_a, 0},
                                           {"альфа"_a, 1101},
                                           {"альфаа"_a, 0}}) {
    SCOPED_TRACE(c.Key);
    EXPECT_EQ(clients.Locate("KLIEN", c.Key, options), c.Found != 0);
    if (c.Found) {
      EXPECT_EQ(clients.FieldByName("NMR")->AsInteger(), c.Found);
    }
  }
  EXPECT_EQ(static_cast<AnsiString>(clients.Lookup("NMR", 1102, "KLIEN")), "БЕТА"_a);
}

// Over a UTF8 connection the texts come as wide strings: keys are compared
// as wide text, or as UTF-8 bytes when compared exactly.
TEST_F(PeopleTest, WideTextKeysOnAUtf8Connection) {
  TTRMDatabase wide;
  wide.SetName("wide");
  OpenTestConnection(wide, file, "UTF8");
  TTRMTransaction transaction;
  transaction.SetDefaultDatabase(&wide);
  TTRMDataSet people;
  people.SetDatabase(&wide);
  people.SetTransaction(&transaction);
  OpenWith(&people, kPeopleSelect);
  ASSERT_EQ(people.FieldByName("NAME")->DataType(), ftWideString);
  struct TCase {
    WideString Key;
    TLocateOptions Options;
    Integer Found;
  };
  for (const TCase& c : std::vector<TCase>{{u"петров", {}, 2},
                                           {u"Петров", {}, 0},
                                           {u"Петров", {loCaseInsensitive}, 2},
                                           {u"ЁЖ", {loCaseInsensitive, loPartialKey}, 4},
                                           {u"Ёж", {loPartialKey}, 4},
                                           {u"ёж", {loPartialKey}, 0}}) {
    SCOPED_TRACE(AnsiString(Utf8Encode(c.Key)));
    people.Last();
    EXPECT_EQ(people.Locate("NAME", c.Key, c.Options), c.Found != 0);
    EXPECT_EQ(people.FieldByName("NMR")->AsInteger(), c.Found ? c.Found : 8);
  }
  people.Close();
  transaction.Commit();
}

// A calculated key is computed for every record the search looks at, and a
// local sort by it orders the records by the computed values.
TEST_F(PeopleTest, CalculatedKeysAreComputedForEachRecord) {
  ds->SelectSQL()->SetText("select NMR, AGE from PEOPLE order by NMR");
  ds->Prepare();
  for (Integer i = 0; i < ds->FieldDefs()->Count(); ++i)
    ds->FieldDefs()->Items(i)->CreateField(ds.get());
  auto* older = new TIntegerField(ds.get());
  older->SetFieldName("OLDER");
  older->SetFieldKind(fkCalculated);
  older->SetDataSet(ds.get());
  ds->OnCalcFields = [](TDataSet* dataSet) {
    TField* age = dataSet->FieldByName("AGE");
    if (!age->IsNull())
      dataSet->FieldByName("OLDER")->SetAsInteger(age->AsInteger() + 10);
  };
  ds->Open();
  EXPECT_TRUE(ds->Locate("OLDER", 45, {}));
  EXPECT_EQ(Current(), 7);
  EXPECT_FALSE(ds->Locate("OLDER", 46, {}));
  EXPECT_TRUE(ds->Locate("AGE;OLDER", VarArrayOf({25, 35}), {}));
  EXPECT_EQ(Current(), 2);

  ds->DoSort({Variant("OLDER"), Variant("NMR")}, {false, true});
  EXPECT_EQ(Column("NMR"), (std::vector<AnsiString>{"3", "7", "8", "1", "4", "2", "6", "5"}));
  EXPECT_TRUE(ds->LocateInCache("OLDER", 35, {locSortedSearch}));
  EXPECT_EQ(Current(), 2);
  EXPECT_FALSE(ds->LocateInCache("OLDER", 41, {locSortedSearch, locNearest}));
  EXPECT_EQ(Current(), 1);
}

// A record is found again by the value its own field gives, and a reload
// comes back to it, whatever the value holds.
TEST_F(PeopleTest, ARecordIsFoundAgainByTheValuesOfItsOwnFields) {
  struct TCase {
    const char* Title;
    const char* Change;  // of record 4
    const char* Field;
  };
  const std::vector<TCase> cases = {
      {"a time stamp with parts of a millisecond", "STAMP = '2024-03-01 09:15:30.0001'", "STAMP"},
      {"a text ending in a line break", "NAME = NAME || ascii_char(10)", "NAME"},
      {"a CHAR text ending in a tab", "CODE = 'D4' || ascii_char(9)", "CODE"},
      {"an amount of 18 digits", "NMR = NMR", "BIG"},
  };
  const AnsiString columns =
      "select NMR, STAMP, NAME, CODE, NMR + 123456789012.345678 as BIG from PEOPLE";
  ds->SetPrepareOptions(ds->PrepareOptions() + TpPrepareOptions{psSQLINT64ToBCD});
  ds->RefreshSQL()->SetText(columns + " where NMR = :NMR");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Title);
    ds->Close();
    TTRMQuery change;
    change.SetDatabase(db.get());
    change.SetTransaction(tr.get());
    change.SetSQLText("update PEOPLE set "_a + c.Change + " where NMR = 4");
    change.ExecQuery();
    OpenWith(columns + " order by NMR");
    ASSERT_TRUE(ds->Locate("NMR", 4, {}));
    // An amount of 18 digits is given as its text: a double cannot hold it.
    TField* field = ds->FieldByName(c.Field);
    const Variant own =
        field->DataType() == ftBCD ? Variant(field->AsString()) : field->AsVariant();
    ds->Last();
    EXPECT_TRUE(ds->Locate(c.Field, own, {}));
    EXPECT_EQ(Current(), 4);
    ds->Reload();
    EXPECT_EQ(Current(), 4);
    ds->ReopenAtRecord(c.Field);
    EXPECT_EQ(Current(), 4);
  }
}
