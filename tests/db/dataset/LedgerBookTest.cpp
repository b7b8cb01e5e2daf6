// The ledger's book as the program drives it: the entries' dataset set up
// as the data module sets it up (protected edits, a re-read through
// ORVEK_REF, a cancelled edit giving its lock back, a row changed before the
// edit refused), on the embedded database from the schema script, with a
// second attachment that stands for another user.
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "db/client/TRMErrors.h"
#include "db/client/TRMQuery.h"
#include "db/dataset/pTRMDataSet.h"
#include "platform/data/DataLinks.h"
#include "tests/db/dataset/OtherUser.h"
#include "tests/support/LedgerDatabase.h"

namespace {

const char* kCols = "NMR, GOD_NMR, KV, OPER, KLIEN, OPERA, DATA, DOKU, SUMMA, OSNOV, NU, STS";

class LedgerBookTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ledger = new LedgerDatabase(); }
  static void TearDownTestSuite() {
    delete ledger;
    ledger = nullptr;
  }
  void SetUp() override { other = std::make_unique<TOtherUser>(ledger->FileName()); }
  void TearDown() override {
    if (grid)
      grid->SetDataSource(nullptr);
    grid.reset();
    ds.reset();
    other->RollBack();
    RemoveEntries();
    other.reset();
  }

  // The book's dataset, shown through a link of twenty rows as the grid
  // shows it.
  void OpenBook(const AnsiString& order = "") {
    ds = std::make_unique<TpTRMDataSet>();
    source.SetDataSet(ds.get());
    grid = std::make_unique<TDataLink>();
    grid->SetBufferCount(20);
    grid->SetDataSource(&source);
    ds->SetName("qORVEK");
    ds->SetDatabase(ledger->Database());
    ds->SetTransaction(ledger->ReadTransaction());
    ds->SetUpdateTransaction(ledger->WriteTransaction());
    ds->AutoCommit = true;
    ds->SetFilterOptions({foCaseInsensitive});
    ds->SetPrepareOptions(
        {pfImportDefaultValues, psUseBooleanField, psSQLINT64ToBCD, psGetOrderInfo});
    ds->SelectSQL()->SetText(AnsiString("SELECT DELIT, ") + kCols +
                             " FROM ORVEK_SEL(:GOD_NMR_, :DF_, :DT_, :KLIEN_, :OPERA_, :STS_)" +
                             order);
    ds->RefreshSQL()->SetText(AnsiString("SELECT ") + kCols + " FROM ORVEK_REF(:NMR)");
    ds->InsertSQL()->SetText(
        " insert into ORVEK (   NMR, GOD_NMR, KV, OPER, KLIEN, OPERA, DATA, DOKU, SUMMA, OSNOV, "
        "NU, STS) values (   :NMR, :GOD_NMR, :KV, :OPER, :KLIEN, :OPERA, :DATA, :DOKU, :SUMMA, "
        ":OSNOV, :NU, :STS)");
    ds->UpdateSQL()->SetText(
        " update ORVEK   set GOD_NMR = :GOD_NMR,       KV = :KV,       OPER = :OPER,       KLIEN = "
        ":KLIEN,       OPERA = :OPERA,       DATA = :DATA,       DOKU = :DOKU,       SUMMA = "
        ":SUMMA,       OSNOV = :OSNOV,       NU = :NU,       STS = :STS  where (NMR = :NMR)");
    ds->DeleteSQL()->SetText(" delete from ORVEK  where (NMR = :NMR)");
    TpTRMDsOptions options = ds->Options();
    options.Include(poProtectedEdit);
    options.Include(poUseSelectForLock);
    ds->SetOptions(options);
    TpTRMDataSet* d = ds.get();
    auto giveBack = [d](TDataSet*) {
      TTRMTransaction* t = d->UpdateTransaction();
      if (d->AutoCommit && t->Active())
        t->RollBack();
    };
    ds->AfterCancel = giveBack;
    ds->OnRecordChangedBeforeEdit = [giveBack](TDataSet* c) {
      giveBack(c);
      throw Exception("changed");
    };
    ds->ParamByName("GOD_NMR_")->SetAsInteger(1002);
  }
  // The sum of the entry as the other user reads it.
  double ServerSum(Integer nmr) {
    Variant sum = other->Value("select SUMMA from ORVEK where NMR = " + IntToStr(nmr));
    other->Commit();
    return VarIsNull(sum) ? -1 : static_cast<Double>(sum);
  }
  Integer Nmr() { return ds->FieldByName("NMR")->AsInteger(); }
  double Sum() { return ds->FieldByName("SUMMA")->AsFloat(); }

  void AddEntries(Integer count) {
    other->Exec(
        "execute block as declare i integer = 1; begin while (i <= " + IntToStr(count) +
        ") do begin "
        "insert into ORVEK (NMR, GOD_NMR, KV, OPER, KLIEN, OPERA, DATA, DOKU, SUMMA, OSNOV, NU, "
        "STS) values (20000 + :i, 1002, '2', 'k', 'БЕТА', 'ЗАКУПКА', "
        "dateadd(mod(:i, 60) day to date '2024-04-01'), :i, 100 + :i, 'Запись ' || :i, '', 1); "
        "i = i + 1; end end"_a);
    other->Commit();
  }
  void RemoveEntries() {
    other->Exec("delete from ORVEK where NMR > 20000");
    other->Commit();
  }
  // Whether the other user can change the entry now (nobody holds its lock).
  bool OtherCanUpdate(Integer nmr) {
    try {
      other->Exec("update ORVEK set DOKU = 'x' where NMR = " + IntToStr(nmr));
      other->RollBack();
      return true;
    } catch (const Exception&) {
      other->RollBack();
      return false;
    }
  }

  // Reads every row of the link as the grid does when it paints them, which
  // leaves the dataset's cursor away from the current record.
  void Paint() {
    const Integer active = grid->ActiveRecord();
    for (Integer row = 0; row < grid->RecordCount(); ++row)
      grid->SetActiveRecord(row);
    grid->SetActiveRecord(active);
  }

  static LedgerDatabase* ledger;
  std::unique_ptr<TOtherUser> other;
  TDataSource source;
  std::unique_ptr<TDataLink> grid;
  std::unique_ptr<TpTRMDataSet> ds;
};

LedgerDatabase* LedgerBookTest::ledger = nullptr;

}  // namespace

// An entry in the middle of the book edited twice, then an edit cancelled,
// then edited again, then its neighbour: each save reaches the server, the
// card stays on its entry, and no lock outlives its edit.
TEST_F(LedgerBookTest, EditsOneAfterAnotherAndACancelledOne) {
  AddEntries(40);
  OpenBook();
  ds->Open();
  ASSERT_TRUE(ds->Locate("NMR", 20020, {}));
  const Integer rec = ds->RecNo();
  for (double sum : {1.5, 2.5}) {
    Paint();
    ds->Edit();
    ds->FieldByName("SUMMA")->SetAsFloat(sum);
    Paint();
    ds->Post();
    EXPECT_EQ(ServerSum(20020), sum);
    EXPECT_EQ(ds->RecNo(), rec);
    EXPECT_TRUE(OtherCanUpdate(20020)) << "the save keeps the lock";
  }
  Paint();
  ds->Edit();
  EXPECT_FALSE(OtherCanUpdate(20020)) << "the edit does not lock the entry";
  ds->FieldByName("SUMMA")->SetAsFloat(9.5);
  Paint();
  ds->Cancel();
  EXPECT_EQ(Sum(), 2.5);
  EXPECT_EQ(ServerSum(20020), 2.5);
  EXPECT_TRUE(OtherCanUpdate(20020)) << "the cancel keeps the lock";
  Paint();
  ds->Edit();
  ds->FieldByName("SUMMA")->SetAsFloat(3.5);
  Paint();
  ds->Post();
  EXPECT_EQ(ServerSum(20020), 3.5);
  ds->Next();
  const Integer next = Nmr();
  Paint();
  ds->Edit();
  ds->FieldByName("SUMMA")->SetAsFloat(4.5);
  Paint();
  ds->Post();
  EXPECT_EQ(ServerSum(next), 4.5);
  EXPECT_EQ(ServerSum(20020), 3.5);
  EXPECT_EQ(ds->RecNo(), rec + 1);
}

// Another user changed the entry after the card showed it: the edit is
// refused, the card stays on its own entry in the middle of the book and
// shows the new values, the book's rows stay where they were on the screen,
// and the next edit starts from the new values.
TEST_F(LedgerBookTest, RefusedEditStaysOnItsEntryWithTheNewValues) {
  AddEntries(40);
  OpenBook();
  ds->Open();
  ASSERT_TRUE(ds->Locate("NMR", 20020, {}));
  Paint();
  const Integer rec = ds->RecNo();
  const Integer row = grid->ActiveRecord();
  ds->Prior();
  const Integer before = Nmr();
  ds->Next();
  ds->Next();
  const Integer after = Nmr();
  ds->Prior();
  Paint();
  other->Exec("update ORVEK set SUMMA = 2000 where NMR = 20020");
  other->Commit();
  Paint();
  EXPECT_THROW(ds->Edit(), Exception);
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(ds->RecNo(), rec);
  EXPECT_EQ(Nmr(), 20020);
  EXPECT_EQ(Sum(), 2000);
  EXPECT_EQ(grid->ActiveRecord(), row);
  EXPECT_TRUE(OtherCanUpdate(20020)) << "the refused edit keeps the lock";
  Paint();
  Paint();
  ds->Edit();
  EXPECT_EQ(Sum(), 2000);
  ds->FieldByName("SUMMA")->SetAsFloat(3000);
  Paint();
  ds->Post();
  EXPECT_EQ(ServerSum(20020), 3000);
  EXPECT_EQ(Nmr(), 20020);
  ds->Prior();
  EXPECT_EQ(Nmr(), before);
  ds->Next();
  ds->Next();
  EXPECT_EQ(Nmr(), after);
}

// Another user deleted the entry: the edit is refused with the lock's text
// and nothing is written back; a refresh leaves the entry as shown.
TEST_F(LedgerBookTest, EditOfAnEntryAnotherUserDeletedIsRefused) {
  AddEntries(40);
  OpenBook();
  ds->Open();
  ASSERT_TRUE(ds->Locate("NMR", 20020, {}));
  other->Exec("delete from ORVEK where NMR = 20020");
  other->Commit();
  try {
    Paint();
    ds->Edit();
    ADD_FAILURE() << "an entry deleted by another user was edited";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Error of record updating:Record does not exist");
  }
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(ServerSum(20020), -1);
  // A refresh of the vanished entry keeps it as shown, and its neighbours.
  Paint();
  ds->Refresh();
  EXPECT_EQ(Nmr(), 20020);
  EXPECT_EQ(Sum(), 120);
  ds->Next();
  EXPECT_EQ(Nmr(), 20021);
  EXPECT_EQ(Sum(), 121);
}

// While the card edits an entry, another user's change of it is refused;
// the card's save goes through.
TEST_F(LedgerBookTest, AnEntryBeingEditedIsLockedForOthers) {
  AddEntries(40);
  OpenBook();
  ds->Open();
  ASSERT_TRUE(ds->Locate("NMR", 20020, {}));
  Paint();
  ds->Edit();
  EXPECT_THROW(other->Exec("update ORVEK set SUMMA = 2000 where NMR = 20020"), Exception);
  other->RollBack();
  ds->FieldByName("SUMMA")->SetAsFloat(5);
  Paint();
  ds->Post();
  EXPECT_EQ(ServerSum(20020), 5);
}

// Another user's new entry: reopening at the record keeps the card on its
// entry and brings the new one in; a refresh after another user's change
// shows it on the same entry and row, and nowhere else.
TEST_F(LedgerBookTest, ReopenAfterAnotherUsersInsert) {
  AddEntries(40);
  OpenBook();
  ds->Open();
  ds->FetchAll();
  const Integer count = ds->RecordCount();
  ASSERT_TRUE(ds->Locate("NMR", 20020, {}));
  other->Exec(
      "insert into ORVEK (NMR, GOD_NMR, KV, OPER, KLIEN, OPERA, DATA, DOKU, SUMMA, OSNOV, NU, "
      "STS) values (29999, 1002, '2', 'k', 'БЕТА', 'ЗАКУПКА', date '2024-01-02', 'N', 7, 'x', '', 1)"_a);
  other->Commit();
  Paint();
  ds->ReopenAtRecord("NMR");
  EXPECT_EQ(Nmr(), 20020);
  EXPECT_TRUE(ds->Locate("NMR", 29999, {}));
  EXPECT_EQ(Sum(), 7);
  ASSERT_TRUE(ds->Locate("NMR", 20020, {}));
  const Integer row = grid->ActiveRecord();
  other->Exec("update ORVEK set SUMMA = 2000 where NMR = 20020");
  other->Commit();
  Paint();
  ds->Refresh();
  EXPECT_EQ(Nmr(), 20020);
  EXPECT_EQ(Sum(), 2000);
  EXPECT_EQ(grid->ActiveRecord(), row);
  ds->Next();
  EXPECT_EQ(Nmr(), 20021);
  EXPECT_EQ(Sum(), 121);
  ds->FetchAll();
  EXPECT_EQ(ds->RecordCount(), count + 1);
}

// A large book through the limited cache: walking it whole, a saved edit,
// moves back and forth by hundreds, and searches by Cyrillic texts in any
// case find what the full cache finds.
TEST_F(LedgerBookTest, LargeBookThroughTheLimitedCache) {
  AddEntries(3000);
  OpenBook(" ORDER BY NMR");
  ds->Open();
  ds->FetchAll();
  const Integer fullCount = ds->RecordCount();
  ds->Close();
  ds->CacheModelOptions()->SetCacheModelKind(cmkLimitedBufferSize);
  ds->Open();
  Integer walked = 0;
  Integer last = std::numeric_limits<Integer>::min();
  for (ds->First(); !ds->Eof() && walked <= fullCount; ds->Next()) {
    ++walked;
    EXPECT_GT(Nmr(), last) << "at " << walked;
    last = Nmr();
  }
  EXPECT_EQ(walked, fullCount);
  ASSERT_TRUE(ds->Locate("NMR", 21500, {}));
  Paint();
  ds->Edit();
  ds->FieldByName("SUMMA")->SetAsFloat(77);
  Paint();
  ds->Post();
  EXPECT_EQ(Nmr(), 21500);
  EXPECT_EQ(ServerSum(21500), 77);
  ds->MoveBy(-250);
  EXPECT_EQ(Nmr(), 21250);
  ds->MoveBy(500);
  EXPECT_EQ(Nmr(), 21750);
  EXPECT_TRUE(ds->Locate("KLIEN;DOKU", VarArrayOf({Variant("бета"_a), Variant("2999")}),
                         {loCaseInsensitive}));
  EXPECT_EQ(Nmr(), 22999);
  EXPECT_TRUE(ds->Locate("OSNOV", "запись 29"_a, {loCaseInsensitive, loPartialKey}));
  EXPECT_EQ(ds->FieldByName("OSNOV")->AsString().substr(0, "Запись 29"_a.size()), "Запись 29"_a);
}

// Searching the book by Cyrillic texts: any case with loCaseInsensitive, a
// beginning with loPartialKey, the exact case only without options.
TEST_F(LedgerBookTest, LocateCyrillicTexts) {
  AddEntries(40);
  OpenBook();
  ds->Open();
  struct TCase {
    const char* field;
    AnsiString value;
    TLocateOptions options;
    Integer found;  // 0: not found, -1: found anywhere
  };
  const TCase cases[] = {
      {"OSNOV", "запись 25"_a, {loCaseInsensitive}, 20025},
      {"OSNOV", "ЗАПИСЬ 25"_a, {loCaseInsensitive, loPartialKey}, 20025},
      {"OSNOV", "зАпИсЬ 3"_a, {loCaseInsensitive, loPartialKey}, 20003},
      {"OPERA", "закупка"_a, {loCaseInsensitive}, -1},
      {"OSNOV", "запись 25"_a, {}, 0},
      {"OSNOV", "Запись 25"_a, {}, 20025},
      {"OSNOV", "Запись"_a, {}, 0},
      {"OSNOV", "Запись"_a, {loPartialKey}, 20001},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.value.c_str());
    ds->Last();
    EXPECT_EQ(ds->Locate(c.field, c.value, c.options), c.found != 0);
    if (c.found > 0) {
      EXPECT_EQ(Nmr(), c.found);
    }
  }
}

// A new entry made from the middle of the book takes the place of the entry
// the card was on, reaches the server, and a reload comes back to it; a
// second new entry after it, and deleting both (each leaving the card on the
// entry that followed), leave the book as it was.
TEST_F(LedgerBookTest, NewEntriesAndDeletionsInTheMiddle) {
  AddEntries(40);
  OpenBook();
  ds->Open();
  ds->FetchAll();
  const Integer count = ds->RecordCount();
  ASSERT_TRUE(ds->Locate("NMR", 20020, {}));
  for (Integer nmr : {29001, 29002}) {
    const Integer rec = ds->RecNo();
    Paint();
    ds->Insert();
    ds->FieldByName("NMR")->SetAsInteger(nmr);
    ds->FieldByName("GOD_NMR")->SetAsInteger(1002);
    ds->FieldByName("KV")->SetAsString("2");
    ds->FieldByName("KLIEN")->SetAsString("БЕТА"_a);
    ds->FieldByName("OPERA")->SetAsString("ЗАКУПКА"_a);
    ds->FieldByName("DATA")->SetAsString("21.04.2024");
    ds->FieldByName("SUMMA")->SetAsString("1234,56");
    ds->FieldByName("OSNOV")->SetAsString("Новая запись"_a);
    Paint();
    ds->Post();
    EXPECT_EQ(ds->RecNo(), rec);
    EXPECT_EQ(Nmr(), nmr);
    EXPECT_EQ(ServerSum(nmr), 1234.56);
    Paint();
    ds->ReopenAtRecord("NMR");
    EXPECT_EQ(Nmr(), nmr);
  }
  ds->FetchAll();
  EXPECT_EQ(ds->RecordCount(), count + 2);
  for (Integer nmr : {29001, 29002}) {
    ASSERT_TRUE(ds->Locate("NMR", nmr, {}));
    ds->Next();
    const Integer following = Nmr();
    ds->Prior();
    Paint();
    ds->Delete();
    EXPECT_EQ(Nmr(), following);
    EXPECT_EQ(ServerSum(nmr), -1);
  }
  EXPECT_EQ(ds->RecordCount(), count);
}

// Sums typed as the user types them, with the "," separator: what the book
// shows and what the server holds.
TEST_F(LedgerBookTest, SumsTypedWithTheCommaSeparator) {
  AddEntries(3);
  OpenBook();
  ds->Open();
  ASSERT_TRUE(ds->Locate("NMR", 20002, {}));
  struct TCase {
    const char* typed;
    double stored;
    const char* shown;
  };
  const TCase cases[] = {
      {"1,5", 1.5, "1,5"}, {"1234,567", 1234.57, "1234,57"},   {"-0,01", -0.01, "-0,01"},
      {"0", 0, "0"},       {"99999,99", 99999.99, "99999,99"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.typed);
    Paint();
    ds->Edit();
    ds->FieldByName("SUMMA")->SetAsString(c.typed);
    Paint();
    ds->Post();
    EXPECT_EQ(ServerSum(20002), c.stored);
    EXPECT_EQ(ds->FieldByName("SUMMA")->AsString(), c.shown);
  }
}

// Another user is changing the entry (not yet saved): the edit is refused at
// once with the lock's text instead of waiting, the card stays on its entry,
// and once the other user gives the entry up the edit goes through.
TEST_F(LedgerBookTest, AnEntryAnotherUserHoldsIsRefusedAtOnce) {
  AddEntries(40);
  OpenBook();
  ds->Open();
  ASSERT_TRUE(ds->Locate("NMR", 20020, {}));
  const Integer rec = ds->RecNo();
  other->Exec("update ORVEK set SUMMA = 2000 where NMR = 20020");
  try {
    Paint();
    ds->Edit();
    ADD_FAILURE() << "an entry another user holds was edited";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Error of record updating:Deadlock detected");
  }
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(ds->RecNo(), rec);
  EXPECT_EQ(Nmr(), 20020);
  other->RollBack();
  Paint();
  ds->Edit();
  ds->FieldByName("SUMMA")->SetAsFloat(6);
  Paint();
  ds->Post();
  EXPECT_EQ(ServerSum(20020), 6);
}

// A new entry cancelled, then one the server refuses (an unknown client):
// the refused one keeps what was typed and stays in insert, its cancel
// brings the card back to the entry it was on with the book as it was, and
// a third new entry after both is saved.
TEST_F(LedgerBookTest, CancelledAndRefusedNewEntriesLeaveNoTrace) {
  AddEntries(40);
  OpenBook();
  ds->Open();
  ds->FetchAll();
  const Integer count = ds->RecordCount();
  ASSERT_TRUE(ds->Locate("NMR", 20020, {}));
  auto typeEntry = [&](Integer nmr, const AnsiString& client) {
    Paint();
    ds->Insert();
    ds->FieldByName("NMR")->SetAsInteger(nmr);
    ds->FieldByName("GOD_NMR")->SetAsInteger(1002);
    ds->FieldByName("KV")->SetAsString("2");
    ds->FieldByName("KLIEN")->SetAsString(client);
    ds->FieldByName("OPERA")->SetAsString("ЗАКУПКА"_a);
    ds->FieldByName("DATA")->SetAsString("21.04.2024");
    ds->FieldByName("SUMMA")->SetAsString("10,25");
  };
  typeEntry(29001, "БЕТА"_a);
  Paint();
  ds->Cancel();
  EXPECT_EQ(Nmr(), 20020);
  EXPECT_EQ(ds->RecordCount(), count);

  typeEntry(29002, "НЕТ ТАКОГО"_a);
  EXPECT_THROW(ds->Post(), Exception);
  EXPECT_EQ(ds->State(), dsInsert);
  EXPECT_EQ(ds->FieldByName("KLIEN")->AsString(), "НЕТ ТАКОГО"_a);
  EXPECT_EQ(ds->FieldByName("SUMMA")->AsString(), "10,25");
  Paint();
  ds->Cancel();
  EXPECT_EQ(Nmr(), 20020);
  EXPECT_EQ(ds->RecordCount(), count);
  EXPECT_EQ(ServerSum(29002), -1);
  EXPECT_TRUE(OtherCanUpdate(20020));

  typeEntry(29003, "БЕТА"_a);
  Paint();
  ds->Post();
  EXPECT_EQ(Nmr(), 29003);
  EXPECT_EQ(ServerSum(29003), 10.25);
  EXPECT_EQ(ds->RecordCount(), count + 1);
  ds->First();
  Integer seen = 0;
  for (; !ds->Eof(); ds->Next())
    seen += Nmr() == 29003 ? 1 : 0;
  EXPECT_EQ(seen, 1);
}

// Copying an entry in the middle of the book, as the section's copy does:
// the new entry takes the values of the entry the card is on, and both are
// on the server afterwards.
TEST_F(LedgerBookTest, ACopyTakesTheValuesOfTheCurrentEntry) {
  AddEntries(40);
  OpenBook();
  ds->Open();
  ASSERT_TRUE(ds->Locate("NMR", 20020, {}));
  Paint();
  ds->CopyCurrentRecord();
  ASSERT_EQ(ds->State(), dsInsert);
  EXPECT_EQ(Sum(), 120);
  EXPECT_EQ(ds->FieldByName("OSNOV")->AsString(), "Запись 20"_a);
  ds->FieldByName("NMR")->SetAsInteger(29005);
  Paint();
  ds->Post();
  EXPECT_EQ(ServerSum(29005), 120);
  EXPECT_EQ(VarToStr(other->Value("select OSNOV from ORVEK where NMR = 29005")), "Запись 20"_a);
  other->Commit();
  EXPECT_EQ(ServerSum(20020), 120);
}

// A basis as long as the column holds, in Cyrillic and over two lines, is
// saved whole and read back whole; a longer one is cut to the column's
// length rather than refused.
TEST_F(LedgerBookTest, LongCyrillicBasisIsSavedWhole) {
  AddEntries(3);
  OpenBook();
  ds->Open();
  ASSERT_TRUE(ds->Locate("NMR", 20002, {}));
  AnsiString full;
  while (full.size() < 230)
    full += "Оплата по счёту №"_a + IntToStr(static_cast<Integer>(full.size())) + "\r\n";
  full.resize(240, "Я"_a[0]);
  for (const AnsiString& typed : {full, full + "лишнее"_a}) {
    Paint();
    ds->Edit();
    ds->FieldByName("OSNOV")->SetAsString(typed);
    Paint();
    ds->Post();
    EXPECT_EQ(ds->FieldByName("OSNOV")->AsString(), full);
    EXPECT_EQ(VarToStr(other->Value("select OSNOV from ORVEK where NMR = 20002")), full);
    other->Commit();
  }
  ds->Refresh();
  EXPECT_EQ(ds->FieldByName("OSNOV")->AsString(), full);
}

// Several selected entries deleted as the book's grid deletes them: the
// bookmarks are taken first, then each row is found by its bookmark and
// deleted, the grid repainting in between; exactly those entries go.
TEST_F(LedgerBookTest, SelectedEntriesGoByTheirBookmarks) {
  AddEntries(40);
  OpenBook();
  ds->Open();
  std::vector<TBookmarkStr> selected;
  for (Integer nmr : {20030, 20010, 20020}) {
    ASSERT_TRUE(ds->Locate("NMR", nmr, {}));
    Paint();
    selected.push_back(ds->Bookmark());
  }
  for (const TBookmarkStr& row : selected) {
    ds->SetBookmark(row);
    Paint();
    ds->Delete();
    Paint();
  }
  const Variant left = other->Value(
      "select list(NMR, ',') from (select NMR from ORVEK where NMR between 20009 and 20031 "
      "order by NMR)");
  other->Commit();
  AnsiString expected;
  for (Integer nmr = 20009; nmr <= 20031; ++nmr)
    if (nmr != 20010 && nmr != 20020 && nmr != 20030)
      expected += (expected.empty() ? "" : ",") + IntToStr(nmr);
  EXPECT_EQ(VarToStr(left), expected);
  for (Integer nmr : {20010, 20020, 20030})
    EXPECT_FALSE(ds->Locate("NMR", nmr, {})) << nmr;
}

// The books of years as their window reloads them after the card: the row
// comes back by the values of all its fields, many of them empty, one a
// fraction another user has just changed.
TEST_F(LedgerBookTest, AYearWithEmptyColumnsComesBackAfterAReload) {
  other->Exec("update S_GOD set SRAZN = 0.1, NAMEV = 'Книга за 2024 год' where NMR = 1002"_a);
  other->Commit();
  ds = std::make_unique<TpTRMDataSet>();
  source.SetDataSet(ds.get());
  grid = std::make_unique<TDataLink>();
  grid->SetBufferCount(20);
  grid->SetDataSource(&source);
  ds->SetDatabase(ledger->Database());
  ds->SetTransaction(ledger->ReadTransaction());
  ds->SetUpdateTransaction(ledger->WriteTransaction());
  ds->AutoCommit = true;
  ds->SelectSQL()->SetText("SELECT * FROM S_GOD_SEL");
  ds->RefreshSQL()->SetText("SELECT * FROM S_GOD_REF(:NMR)");
  ds->Open();
  ASSERT_NE(ds->FieldByName("NMR")->AsInteger(), 1002) << "the year must not be the first row";
  ASSERT_TRUE(ds->Locate("NMR", 1002, {}));
  const Integer row = grid->ActiveRecord();
  other->Exec("update S_GOD set SRAZN = 0.3 where NMR = 1002");
  other->Commit();
  for (Integer time = 1; time <= 2; ++time) {
    SCOPED_TRACE(time);
    Paint();
    ds->Reload();
    EXPECT_EQ(ds->FieldByName("NMR")->AsInteger(), 1002);
    EXPECT_DOUBLE_EQ(ds->FieldByName("SRAZN")->AsFloat(), 0.3);
    EXPECT_EQ(grid->ActiveRecord(), row);
  }
  other->Exec("update S_GOD set SRAZN = 0, NAMEV = 'Книга 2024' where NMR = 1002"_a);
  other->Commit();
}
