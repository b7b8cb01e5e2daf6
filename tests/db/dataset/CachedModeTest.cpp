// Changes kept in the record cache until cancelled, and what the end of the
// read transaction and the closing of the connection do to a dataset with
// and without them. Over the book of 100 rows read through its procedure,
// which fetches on demand.
#include <memory>
#include <vector>

#include "db/dataset/DataSetProps.h"
#include "db/dataset/pTRMDataSet.h"
#include "platform/runtime/CodePages.h"
#include "tests/db/dataset/DataSetFixture.h"

class CachedModeTest : public DataSetTest {
 protected:
  void SetUp() override {
    DataSetTest::SetUp();
    book = std::make_unique<TpTRMDataSet>();
    book->SetName("book");
    book->SetDatabase(db.get());
    book->SetTransaction(tr.get());
    book->SelectSQL()->SetText("select NMR, NAME, SUMMA from BOOK_SEL");
    // Never run in this mode; they make the records editable.
    book->UpdateSQL()->SetText("update BOOK set NAME = :NAME where NMR = :OLD_NMR");
    book->InsertSQL()->SetText("insert into BOOK (NMR, NAME) values (:NMR, :NAME)");
    book->DeleteSQL()->SetText("delete from BOOK where NMR = :OLD_NMR");
    book->SetCachedUpdates(true);
  }
  void TearDown() override {
    book.reset();
    DataSetTest::TearDown();
  }

  void Rename(Integer nmr, const Variant& name) {
    ASSERT_TRUE(book->Locate("NMR", nmr, {}));
    book->Edit();
    book->FieldByName("NAME")->SetAsVariant(name);
    book->Post();
  }
  void Remove(Integer nmr) {
    ASSERT_TRUE(book->Locate("NMR", nmr, {}));
    book->Delete();
  }
  void Add(Integer nmr) {
    book->Append();
    book->FieldByName("NMR")->SetAsInteger(nmr);
    book->FieldByName("NAME")->SetAsString("Новая"_a);
    book->Post();
  }
  // The NMR of the visible records, in order.
  std::vector<Integer> Visible() {
    std::vector<Integer> numbers;
    for (book->First(); !book->Eof(); book->Next())
      numbers.push_back(book->FieldByName("NMR")->AsInteger());
    return numbers;
  }
  AnsiString NameOf(Integer nmr) {
    EXPECT_TRUE(book->Locate("NMR", nmr, {}));
    return book->FieldByName("NAME")->IsNull() ? AnsiString("NULL")
                                               : book->FieldByName("NAME")->AsString();
  }

  std::unique_ptr<TpTRMDataSet> book;
};

// Two edits (one of them twice) and a delete, then cancelled: each record
// is back as it was before its first change, all visible, nothing pending.
TEST_F(CachedModeTest, CancelledChangesLeaveTheRecordsAsRead) {
  book->Open();
  book->FetchAll();
  Rename(2, "два"_a);
  Rename(2, "снова два"_a);
  Rename(5, Variant());
  Remove(7);
  Remove(8);
  EXPECT_EQ(book->RecordCount(), 98);
  EXPECT_TRUE(book->UpdatesPending());
  book->CancelUpdates();
  EXPECT_FALSE(book->UpdatesPending());
  EXPECT_EQ(book->RecordCount(), 100);
  EXPECT_EQ(NameOf(2), "Entry 2");
  EXPECT_EQ(NameOf(5), "Entry 5");
  EXPECT_EQ(NameOf(7), "Entry 7");
  EXPECT_EQ(book->UpdateStatus(), usUnmodified);
  EXPECT_EQ(Visible().size(), 100u);
}

// A record added and deleted again is no change; the changes before it
// stay pending and are cancelled.
TEST_F(CachedModeTest, AnAddedRecordDeletedAgainLeavesTheOtherChangesPending) {
  book->Open();
  Rename(3, Variant());
  Add(500);
  Remove(500);
  EXPECT_FALSE(book->Locate("NMR", 500, {}));
  EXPECT_TRUE(book->UpdatesPending());
  book->CancelUpdates();
  EXPECT_EQ(NameOf(3), "Entry 3");
}

TEST_F(CachedModeTest, UpdateRecordTypesShowTheRecordsOfEachStatus) {
  book->Open();
  Rename(1, "один"_a);
  Remove(4);
  Remove(6);
  Add(501);
  Add(502);
  Remove(502);
  struct TCase {
    TTRMUpdateRecordTypes types;
    std::vector<Integer> shown;
  };
  for (const TCase& c : {TCase{{cusDeleted}, {4, 6}}, TCase{{cusModified}, {1}},
                         TCase{{cusInserted}, {501}}, TCase{{cusUninserted}, {502}}}) {
    book->SetUpdateRecordTypes(c.types);
    EXPECT_EQ(Visible(), c.shown);
  }
}

// The end of the read transaction: a hard one closes a dataset without
// cached changes; with them the dataset keeps every row and its changes.
// A retaining one changes nothing.
TEST_F(CachedModeTest, TheEndOfTheReadTransactionKeepsCachedChanges) {
  struct TCase {
    const char* name;
    void (TTRMTransaction::*end)();
    bool hard;
  };
  for (const TCase& c : {TCase{"commit", &TTRMTransaction::Commit, true},
                         TCase{"rollback", &TTRMTransaction::RollBack, true},
                         TCase{"commit retaining", &TTRMTransaction::CommitRetaining, false},
                         TCase{"rollback retaining", &TTRMTransaction::RollBackRetaining, false}}) {
    for (bool cached : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (cached ? " cached" : ""));
      if (!tr->Active())
        tr->StartTransaction();
      book->Close();
      book->SetCachedUpdates(cached);
      book->Open();
      book->MoveBy(4);
      if (cached)
        Rename(3, "три"_a);
      ASSERT_EQ(book->FieldByName("NMR")->AsInteger(), cached ? 3 : 5);
      const Integer fetched = book->FetchedCount();
      ASSERT_LT(fetched, 100);
      (tr.get()->*c.end)();
      if (c.hard && !cached) {
        EXPECT_FALSE(book->Active());
        continue;
      }
      ASSERT_TRUE(book->Active());
      EXPECT_EQ(book->FieldByName("NMR")->AsInteger(), cached ? 3 : 5);
      EXPECT_EQ(book->FetchedCount(), c.hard ? 100 : fetched);
      EXPECT_EQ(Visible().size(), 100u);
      if (cached) {
        EXPECT_TRUE(book->UpdatesPending());
        EXPECT_EQ(NameOf(3), "три"_a);
        book->CancelUpdates();
        EXPECT_EQ(NameOf(3), "Entry 3");
      }
    }
  }
}

TEST_F(CachedModeTest, ClosingTheConnectionKeepsOnlyCachedDataSets) {
  for (bool cached : {false, true}) {
    SCOPED_TRACE(cached ? "cached" : "not cached");
    if (!db->Connected()) {
      db->Open();
      tr->StartTransaction();
    }
    book->Close();
    book->SetCachedUpdates(cached);
    book->Open();
    book->Next();
    if (cached)
      Rename(2, "два"_a);
    db->Close();
    EXPECT_EQ(book->Active(), cached);
    if (cached) {
      EXPECT_EQ(Visible().size(), 100u);
      EXPECT_EQ(NameOf(2), "два"_a);
    }
  }
}

TEST_F(CachedModeTest, TheModeIsSwitchedOnOnlyWhileClosed) {
  book->SetCachedUpdates(false);
  book->Open();
  EXPECT_EQ(Raised<ETRMClientError>([&] { book->SetCachedUpdates(true); }).SQLCode, 28);
  book->Close();
  book->SelectSQL()->SetText("select NMR, NAME from BOOK order by NMR");
  book->CacheModelOptions()->SetCacheModelKind(cmkLimitedBufferSize);
  EXPECT_EQ(Raised<ETRMClientError>([&] { book->SetCachedUpdates(true); }).SQLCode, 75);
}

// Switched off while open, the dataset drops its pending changes.
TEST_F(CachedModeTest, SwitchingTheModeOffCancelsTheChanges) {
  book->Open();
  Rename(9, "девять"_a);
  Remove(10);
  book->SetCachedUpdates(false);
  EXPECT_FALSE(book->UpdatesPending());
  EXPECT_EQ(NameOf(9), "Entry 9");
  EXPECT_TRUE(book->Locate("NMR", 10, {}));
}

// A memo read in this mode stays readable after its transaction ended,
// even after the row itself was rolled back.
TEST_F(CachedModeTest, BlobsOutliveTheTransaction) {
  Exec("insert into ALLTYPES (NMR, T) values (801, '" + AnsiString(60000, 'x') + "')");
  book->SelectSQL()->SetText("select NMR, T from ALLTYPES where NMR = 801");
  book->Open();
  TField* memo = book->FieldByName("T");
  std::unique_ptr<TStream> stream(book->CreateBlobStream(memo, TBlobStreamMode::bmRead));
  stream.reset();
  tr->RollBack();
  ASSERT_TRUE(book->Active());
  EXPECT_EQ(memo->AsString().size(), 60000u);
}

// A memo changed in this mode comes back with the rest of the record when
// the changes are cancelled, whether it was read before the edit or not.
TEST_F(CachedModeTest, CancellingRestoresAChangedMemo) {
  Exec("insert into ALLTYPES (NMR, T) values (802, 'старый текст')"_a);
  Exec("insert into ALLTYPES (NMR, T) values (803, 'другой текст')"_a);
  book->SelectSQL()->SetText("select NMR, T from ALLTYPES where NMR in (802, 803) order by NMR");
  book->Open();
  for (bool readFirst : {true, false}) {
    SCOPED_TRACE(readFirst ? "read before the edit" : "not read before");
    // The fields are made anew by each opening.
    TField* memo = book->FieldByName("T");
    if (readFirst) {
      ASSERT_EQ(memo->AsString(), "старый текст"_a);
    }
    book->Edit();
    memo->SetAsString("новый текст"_a);
    book->Post();
    book->Next();
    book->CancelUpdates();
    book->First();
    EXPECT_EQ(memo->AsString(), "старый текст"_a);
    book->Close();
    book->Open();
  }
}

// After the connection closed, a cached memo never read before is read
// through the connection opened again for it.
TEST_F(CachedModeTest, AMemoReadAfterTheConnectionClosed) {
  Exec("insert into ALLTYPES (NMR, T) values (804, 'текст')"_a);
  tr->CommitRetaining();
  book->SelectSQL()->SetText("select NMR, T from ALLTYPES where NMR = 804");
  book->Open();
  db->Close();
  ASSERT_TRUE(book->Active());
  try {
    EXPECT_EQ(book->FieldByName("T")->AsString(), "текст"_a);
  } catch (const Exception& e) {
    ADD_FAILURE() << "reading the memo: " << AnsiToUtf8(e.Message());
  }
  EXPECT_FALSE(db->Connected()) << "closed again after reading";
  if (!db->Connected())
    db->Open();
  tr->StartTransaction();
  Exec("delete from ALLTYPES where NMR = 804");
  tr->Commit();
}

// Changes dropped by closing are not counted after opening again.
TEST_F(CachedModeTest, ReopenedDataSetStartsWithoutPendingChanges) {
  book->Open();
  Rename(2, "два"_a);
  Rename(3, "три"_a);
  book->Close();
  book->Open();
  EXPECT_FALSE(book->UpdatesPending());
  Add(503);
  Remove(503);
  EXPECT_FALSE(book->UpdatesPending());
}
