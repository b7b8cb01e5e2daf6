// Editing, posting, deleting and refreshing over the ledger database, with
// datasets shaped like the program's reference books: hand-written insert,
// update and delete statements, AutoCommit on the write transaction, and
// the re-read through the "_REF" procedure. A second connection checks what
// was committed.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "db/client/TRMErrors.h"
#include "db/client/TRMQuery.h"
#include "tests/db/dataset/OtherUser.h"
#include "tests/db/dataset/PostingDataSet.h"
#include "tests/support/LedgerDatabase.h"

namespace {

// isc_deadlock: the update conflicts with a concurrent one.
constexpr Integer kUpdateConflict = 335544336;
constexpr Integer kForeignKey = 335544466;
constexpr Integer kUniqueKey = 335544665;

}  // namespace

// The ledger is built once and shared by the whole suite, while the dataset and the second
// connection are new for each test. Since posts really commit, a test has to remove the rows it
// added and keep the client codes intact: others expect exactly three clients, АЛЬФА (1101), БЕТА
// (1102) and ЁЛКА (1103).
class PostTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ledger = new LedgerDatabase(); }
  static void TearDownTestSuite() {
    delete ledger;
    ledger = nullptr;
  }

  void SetUp() override { other = std::make_unique<TOtherUser>(ledger->FileName()); }
  // The dataset goes first because it works through the ledger's database and transactions.
  // Destroying the other user then rolls back whatever it left open.
  void TearDown() override {
    ds.reset();
    other.reset();
    ledger->RollBackWrites();
  }

  // The clients' reference book as the program's data module sets it up.
  void OpenClients() {
    // Assigning a new dataset also destroys the one left in ds by an earlier pass of a loop.
    // FetchAll below reads the whole list in, because the tests compare RecordCount before and
    // after a change.
    ds = MakeDataSet();
    ds->SelectSQL()->SetText("SELECT NMR, KLIEN, NAMEP, STS FROM S_KLIEN_SEL(:STS_)");
    ds->RefreshSQL()->SetText("SELECT NMR, KLIEN, NAMEP, STS FROM S_KLIEN_REF(:NMR)");
    ds->InsertSQL()->SetText(
        " insert into S_KLIEN (   NMR, KLIEN, NAMEP, STS) values (   :NMR, :KLIEN, :NAMEP, "
        ":STS)");
    // The row is found by :NMR without a prefix, the value the record has now, so this statement
    // suits edits that leave the key alone. OldPrefixTakesTheValueBeforeTheEdit swaps in another
    // one to change the key.
    ds->UpdateSQL()->SetText(
        " update S_KLIEN   set KLIEN = :KLIEN,       NAMEP = :NAMEP,       STS = :STS  where "
        "(NMR = :NMR)");
    ds->DeleteSQL()->SetText(" delete from S_KLIEN  where (NMR = :NMR)");
    ds->Open();
    ds->FetchAll();
  }

  // Book entries of 2024 with the book's trigger and foreign keys.
  void OpenBook() {
    // There is no update or delete statement here, so entries can be added through this dataset
    // but have to be removed through the other user.
    ds = MakeDataSet();
    ds->SelectSQL()->SetText(
        "SELECT NMR, GOD_NMR, KLIEN, SUMMA, NU, STS FROM ORVEK WHERE GOD_NMR = 1002 ORDER BY "
        "NMR");
    ds->RefreshSQL()->SetText("SELECT NMR, GOD_NMR, KLIEN, SUMMA, NU, STS FROM ORVEK_REF(:NMR)");
    ds->InsertSQL()->SetText(
        " insert into ORVEK (NMR, GOD_NMR, KLIEN, SUMMA, NU, STS) values (:NMR, :GOD_NMR, "
        ":KLIEN, :SUMMA, :NU, :STS)");
    ds->Open();
    ds->FetchAll();
  }

  // Reading and writing get separate transactions: AutoCommit can then end the write transaction
  // after a post while the read transaction, and with it the open dataset, lives on. Tests of the
  // single-transaction case call SetUpdateTransaction again on the result.
  std::unique_ptr<TPostingDataSet> MakeDataSet() {
    auto dataSet = std::make_unique<TPostingDataSet>();
    dataSet->SetName("qTest");
    dataSet->SetDatabase(ledger->Database());
    dataSet->SetTransaction(ledger->ReadTransaction());
    dataSet->SetUpdateTransaction(ledger->WriteTransaction());
    dataSet->AutoCommit = true;
    dataSet->SetPrepareOptions(
        {pfImportDefaultValues, psUseBooleanField, psSQLINT64ToBCD, psGetOrderInfo});
    return dataSet;
  }

  // Walks from the first record, so the position before the call doesn't matter. When the code is
  // missing, the assertion leaves just this helper: the calling test goes on with the dataset at
  // its end.
  void LocateClient(const AnsiString& code) {
    ds->First();
    while (!ds->Eof() && ds->FieldByName("KLIEN")->AsString() != code)
      ds->Next();
    ASSERT_FALSE(ds->Eof()) << code;
  }

  // The query starts a transaction if none is active and leaves it open; as it is read-committed,
  // a later call still sees what was committed in between. Null stands for a missing row as well
  // as for a null value.
  Variant OtherSees(const AnsiString& sql) { return other->Value(sql); }

  static LedgerDatabase* ledger;
  std::unique_ptr<TOtherUser> other;
  std::unique_ptr<TPostingDataSet> ds;
};

LedgerDatabase* PostTest::ledger = nullptr;

TEST_F(PostTest, InsertEditAndDeleteAreEachCommittedAtOnce) {
  OpenClients();
  Integer count = ds->RecordCount();

  ds->Insert();
  ds->FieldByName("NMR")->SetAsInteger(7001);
  ds->FieldByName("KLIEN")->SetAsString("ГАММА"_a);
  ds->FieldByName("NAMEP")->SetAsString("ООО \"Гамма\""_a);
  ds->FieldByName("STS")->SetAsString("+");
  ds->Post();
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(ds->RecordCount(), count + 1);
  EXPECT_EQ(VarToStr(OtherSees("select NAMEP from S_KLIEN where NMR = 7001")), "ООО \"Гамма\""_a);
  // An inactive transaction tells a real commit from a retaining one, which would leave it active.
  // The dataset stays open all the same because its rows come through the read transaction.
  EXPECT_FALSE(ledger->WriteTransaction()->Active()) << "a hard commit ends the write transaction";
  EXPECT_TRUE(ds->Active());

  ds->Edit();
  ds->FieldByName("NAMEP")->SetAsString("АО \"Гамма\""_a);
  ds->Post();
  EXPECT_EQ(VarToStr(OtherSees("select NAMEP from S_KLIEN where NMR = 7001")), "АО \"Гамма\""_a);
  EXPECT_EQ(ds->FieldByName("NAMEP")->AsString(), "АО \"Гамма\""_a);
  EXPECT_EQ(ds->UpdateStatus(), usUnmodified);

  ds->Delete();
  EXPECT_EQ(ds->RecordCount(), count);
  EXPECT_TRUE(VarIsNull(OtherSees("select NMR from S_KLIEN where NMR = 7001")));
  for (ds->First(); !ds->Eof(); ds->Next())
    EXPECT_NE(ds->FieldByName("NMR")->AsInteger(), 7001);
}

TEST_F(PostTest, PostedRowIsReadBackWithTheServersValues) {
  OpenBook();
  ds->Append();
  ds->FieldByName("NMR")->SetAsInteger(7201);
  ds->FieldByName("GOD_NMR")->SetAsInteger(1002);
  ds->FieldByName("KLIEN")->SetAsString("АЛЬФА"_a);
  ds->FieldByName("SUMMA")->SetAsFloat(12.5);
  // NU and STS were not assigned, so the insert sends them as null. What the fields show
  // afterwards has to come from the re-read through ORVEK_REF.
  ds->Post();
  // The book's trigger fills NU and STS.
  EXPECT_FALSE(ds->FieldByName("NU")->IsNull());
  // A null field also reads as an empty text, which is why IsNull is checked first: the two
  // together show that the server stored an empty string.
  EXPECT_EQ(ds->FieldByName("NU")->AsString(), "");
  EXPECT_EQ(ds->FieldByName("STS")->AsInteger(), 0);
  EXPECT_EQ(ds->FieldByName("SUMMA")->AsFloat(), 12.5);
  EXPECT_EQ(ds->FieldByName("NMR")->AsInteger(), 7201);
  ds->Last();
  EXPECT_EQ(ds->FieldByName("NMR")->AsInteger(), 7201) << "an appended record goes last";
  other->Exec("delete from ORVEK where NMR = 7201");
  other->Commit();
}

TEST_F(PostTest, InsertedRecordTakesThePlaceOfTheCurrentOne) {
  OpenClients();
  ds->First();
  ds->Next();
  AnsiString second = ds->FieldByName("KLIEN")->AsString();
  ds->Insert();
  ds->FieldByName("NMR")->SetAsInteger(7002);
  ds->FieldByName("KLIEN")->SetAsString("ДЕЛЬТА"_a);
  ds->Post();
  EXPECT_EQ(ds->RecNo(), 2);
  ds->Next();
  EXPECT_EQ(ds->FieldByName("KLIEN")->AsString(), second);
  ds->Prior();
  ds->Delete();
}

// A post the server refuses leaves the record being edited as the user left
// it, and nothing reaches other users.
TEST_F(PostTest, RefusedPostKeepsTheEditAndCommitsNothing) {
  struct Case {
    const char* name;
    bool book;
    TDataSetState state;
    Integer errorCode;
    std::function<void(TPostingDataSet*)> change;
    const char* otherSql;  // what another user must still see
    AnsiString expected;
  };
  // Each row breaks a single rule. The keys 7101 and 7102 are free, so the first case fails on the
  // client code alone and the last one on the unknown client.
  const Case cases[] = {
      {"insert of a client code that exists", false, dsInsert, kUniqueKey,
       [](TPostingDataSet* d) {
         d->Insert();
         d->FieldByName("NMR")->SetAsInteger(7101);
         d->FieldByName("KLIEN")->SetAsString("АЛЬФА"_a);
         d->FieldByName("NAMEP")->SetAsString("второй"_a);
       },
       "select count(*) from S_KLIEN where NMR = 7101", "0"},
      {"edit to a client code that exists", false, dsEdit, kUniqueKey,
       [](TPostingDataSet* d) {
         d->First();
         while (d->FieldByName("KLIEN")->AsString() != "БЕТА"_a)
           d->Next();
         d->Edit();
         d->FieldByName("KLIEN")->SetAsString("АЛЬФА"_a);
         d->FieldByName("NAMEP")->SetAsString("второй"_a);
       },
       "select KLIEN from S_KLIEN where NMR = 1102", "БЕТА"_a},
      {"book entry of an unknown client", true, dsInsert, kForeignKey,
       [](TPostingDataSet* d) {
         d->Insert();
         d->FieldByName("NMR")->SetAsInteger(7102);
         d->FieldByName("GOD_NMR")->SetAsInteger(1002);
         d->FieldByName("KLIEN")->SetAsString("НЕТ ТАКОГО"_a);
         d->FieldByName("SUMMA")->SetAsFloat(1);
       },
       "select count(*) from ORVEK where NMR = 7102", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.book ? OpenBook() : OpenClients();
    Integer count = ds->RecordCount();
    c.change(ds.get());
    // Joins the edited fields into one text to compare before and after the post, for example
    // 7101|АЛЬФА|второй. The book's select has no NAMEP, so asking for that field there would
    // raise an error.
    auto userValues = [&] {
      AnsiString text =
          ds->FieldByName("NMR")->AsString() + "|" + ds->FieldByName("KLIEN")->AsString();
      return c.book ? text : text + "|" + ds->FieldByName("NAMEP")->AsString();
    };
    AnsiString values = userValues();
    try {
      // The server's error leaves InternalPostRecord at the execution of the statement, before the
      // record is marked unmodified and before AutoCommitUpdate. Hence the mode and the values
      // survive and nothing is committed. ADD_FAILURE lets the remaining checks run.
      ds->Post();
      ADD_FAILURE() << "the post went through";
    } catch (const ETRMError& e) {
      EXPECT_EQ(e.IBErrorCode, c.errorCode) << e.Message();
    }
    EXPECT_EQ(ds->State(), c.state);
    EXPECT_EQ(userValues(), values);
    ds->Cancel();
    EXPECT_EQ(ds->RecordCount(), count);
    // The failed statement doesn't end the write transaction, as the automatic commit was not
    // reached. Committing it, where a rollback would undo any trace, shows that the refused change
    // left nothing behind in it.
    ledger->WriteTransaction()->Commit();
    EXPECT_EQ(VarToStr(OtherSees(c.otherSql)), c.expected);
  }
}

TEST_F(PostTest, DeletingAReferencedClientIsRefusedAndTheRowStays) {
  OpenClients();
  Integer count = ds->RecordCount();
  LocateClient("АЛЬФА"_a);
  try {
    ds->Delete();
    ADD_FAILURE() << "the delete went through";
  } catch (const ETRMError& e) {
    EXPECT_EQ(e.IBErrorCode, kForeignKey) << e.Message();
  }
  EXPECT_EQ(ds->RecordCount(), count);
  EXPECT_EQ(ds->FieldByName("KLIEN")->AsString(), "АЛЬФА"_a);
  EXPECT_EQ(ds->UpdateStatus(), usUnmodified);
  EXPECT_EQ(VarToStr(OtherSees("select count(*) from S_KLIEN where NMR = 1101")), "1");
}

// Another user deleted the row being edited: while the delete is pending the
// server reports the update conflict; once it is committed the update finds no
// row, which must not pass for a saved edit.
TEST_F(PostTest, EditOfARowAnotherUserDeletedFails) {
  for (bool committed : {false, true}) {
    SCOPED_TRACE(committed ? "delete committed" : "delete pending");
    other->Exec("insert into S_KLIEN (NMR, KLIEN) values (7301, 'ЭПСИЛОН')"_a);
    other->Commit();
    OpenClients();
    LocateClient("ЭПСИЛОН"_a);
    ds->Edit();
    ds->FieldByName("NAMEP")->SetAsString("изменено"_a);
    other->Exec("delete from S_KLIEN where NMR = 7301");
    if (committed)
      other->Commit();
    try {
      // An update that matches no row is no error to the server, so in the committed pass the
      // exception has to come from the dataset. In the pending pass the server itself raises the
      // conflict. The flag checked in each handler ties the kind of error to its pass.
      ds->Post();
      ADD_FAILURE() << "the edit passed for saved";
    } catch (const ETRMError& e) {
      EXPECT_FALSE(committed);
      EXPECT_EQ(e.IBErrorCode, kUpdateConflict) << e.Message();
    } catch (const EDatabaseError& e) {
      EXPECT_TRUE(committed) << e.Message();
    }
    EXPECT_EQ(ds->State(), dsEdit);
    EXPECT_EQ(ds->FieldByName("NAMEP")->AsString(), "изменено"_a);
    ds->Cancel();
    ledger->RollBackWrites();
    if (!committed) {
      // Undoing the pending delete brings the row back. It was inserted without NAMEP, so a name
      // here would mean that the refused edit got through. Then the row is deleted for good, as
      // the next pass may insert the same key.
      other->RollBack();
      EXPECT_TRUE(VarIsNull(OtherSees("select NAMEP from S_KLIEN where NMR = 7301")));
      other->Exec("delete from S_KLIEN where NMR = 7301");
      other->Commit();
    }
    ds.reset();
  }
}

TEST_F(PostTest, DecliningBeforeEventAbortsSilentlyAndChangesNothing) {
  struct Case {
    const char* name;
    TDataSetNotifyEvent TDataSet::*event;
    std::function<void(TPostingDataSet*)> action;
  };
  auto editName = [](TPostingDataSet* d) {
    d->Edit();
    d->FieldByName("NAMEP")->SetAsString("не сохранять"_a);
    d->Post();
  };
  const Case cases[] = {
      {"BeforeEdit", &TDataSet::BeforeEdit, editName},
      {"BeforePost", &TDataSet::BeforePost, editName},
      {"BeforeInsert", &TDataSet::BeforeInsert,
       [](TPostingDataSet* d) {
         d->Insert();
         d->FieldByName("NMR")->SetAsInteger(7401);
         d->FieldByName("KLIEN")->SetAsString("ZETA");
         d->Post();
       }},
      {"BeforeDelete", &TDataSet::BeforeDelete, [](TPostingDataSet* d) { d->Delete(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenClients();
    LocateClient("ЁЛКА"_a);
    Integer count = ds->RecordCount();
    ds.get()->*c.event = [](TDataSet*) { Abort(); };
    EXPECT_THROW(c.action(ds.get()), EAbort);
    // After BeforePost the dataset is still in edit mode with the unsaved name, and Cancel takes
    // it back. The other events abort before the mode changes, so there is nothing to cancel.
    if (ds->State() != dsBrowse)
      ds->Cancel();
    EXPECT_EQ(ds->RecordCount(), count);
    EXPECT_EQ(ds->FieldByName("KLIEN")->AsString(), "ЁЛКА"_a);
    EXPECT_EQ(VarToStr(OtherSees("select NAMEP from S_KLIEN where NMR = 1103")), "АО \"Ёлка\""_a);
    EXPECT_EQ(VarToStr(OtherSees("select count(*) from S_KLIEN")), "3");
  }
}

TEST_F(PostTest, MissingStatementsRefuseChanges) {
  OpenClients();
  ds->Close();
  ds->UpdateSQL()->Clear();
  ds->DeleteSQL()->Clear();
  ds->Open();
  ds->FetchAll();
  // Without an update statement the edit ends silently.
  EXPECT_THROW(ds->Edit(), EAbort);
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_THROW(ds->Delete(), EAbort);
  ds->Close();
  // With the last modifying statement gone the refusal changes its kind: Edit raises an ordinary
  // database error, where EAbort ended silently. The refresh statement that remains doesn't count
  // as modifying.
  ds->InsertSQL()->Clear();
  ds->Open();
  ds->FetchAll();
  // Without any modifying statement the dataset is read-only.
  EXPECT_FALSE(ds->CanModify());
  EXPECT_THROW(ds->Edit(), EDatabaseError);
}

TEST_F(PostTest, OldPrefixTakesTheValueBeforeTheEdit) {
  OpenClients();
  ds->Close();
  // The key itself changes, so the row has to be looked up by its old value: :OLD_NMR is 1103 and
  // :NMR is 7501. With :NMR in the condition the update would look for 7501 and match nothing.
  ds->UpdateSQL()->SetText(
      "update S_KLIEN set NMR = :NMR, NAMEP = :NEW_NAMEP where NMR = :OLD_NMR");
  ds->Open();
  LocateClient("ЁЛКА"_a);
  ds->Edit();
  ds->FieldByName("NMR")->SetAsInteger(7501);
  ds->FieldByName("NAMEP")->SetAsString("новое"_a);
  ds->Post();
  EXPECT_EQ(VarToStr(OtherSees("select NAMEP from S_KLIEN where NMR = 7501")), "новое"_a);
  EXPECT_TRUE(VarIsNull(OtherSees("select NMR from S_KLIEN where NMR = 1103")));
  other->Exec("update S_KLIEN set NMR = 1103, NAMEP = 'АО \"Ёлка\"' where NMR = 7501"_a);
  other->Commit();
}

TEST_F(PostTest, RefreshOfARowAnotherUserDeleted) {
  for (bool dropVanished : {false, true}) {
    SCOPED_TRACE(dropVanished ? "poRefreshDeletedRecord" : "default options");
    other->Exec("insert into S_KLIEN (NMR, KLIEN) values (7601, 'ЭТА')"_a);
    other->Commit();
    OpenClients();
    if (dropVanished)
      ds->SetOptions(ds->Options() + TpTRMDsOptions{poRefreshDeletedRecord});
    Integer count = ds->RecordCount();
    LocateClient("ЭТА"_a);
    other->Exec("delete from S_KLIEN where NMR = 7601");
    other->Commit();
    ds->Refresh();
    // By default the vanished record stays in the dataset; with the option the refresh removes it.
    // With three clients and the added one the count stays 4 in the first pass and falls to 3 in
    // the second.
    EXPECT_EQ(ds->RecordCount(), dropVanished ? count - 1 : count);
    ds.reset();
  }
}

// With the re-read after a delete and the removal of vanished rows, the
// re-read (in the one transaction that also deletes) finds the deleted row
// gone and drops it: each delete counts once.
TEST_F(PostTest, DeletesReReadAfterwardsAreCountedOnce) {
  for (Integer deletes : {1, 5}) {
    SCOPED_TRACE(std::to_string(deletes) + " of 10 deleted");
    for (Integer nmr = 7801; nmr <= 7810; ++nmr)
      other->Exec("insert into S_KLIEN (NMR, KLIEN) values (" + std::to_string(nmr) + ", 'K" +
                  std::to_string(nmr) + "')");
    other->Commit();
    ds = MakeDataSet();
    ds->SetUpdateTransaction(ledger->ReadTransaction());
    ds->SelectSQL()->SetText("SELECT NMR, KLIEN FROM S_KLIEN WHERE NMR BETWEEN 7801 AND 7810");
    ds->RefreshSQL()->SetText("SELECT NMR, KLIEN, NAMEP, STS FROM S_KLIEN_REF(:NMR)");
    ds->DeleteSQL()->SetText(" delete from S_KLIEN  where (NMR = :NMR)");
    ds->SetOptions(ds->Options() + TpTRMDsOptions{poRefreshAfterDelete, poRefreshDeletedRecord});
    ds->Open();
    ds->FetchAll();
    ASSERT_EQ(ds->RecordCount(), 10);

    ds->First();
    for (Integer i = 0; i < deletes; ++i)
      ds->Delete();
    // Walking the records and asking RecordCount are separate measures. If five deletes were
    // counted twice, RecordCount would say 0 while the walk still found 5.
    Integer rows = 0;
    for (ds->First(); !ds->Eof(); ds->Next())
      ++rows;
    EXPECT_EQ(rows, 10 - deletes);
    EXPECT_EQ(ds->RecordCount(), 10 - deletes);
    EXPECT_EQ(VarToStr(OtherSees("select count(*) from S_KLIEN where NMR between 7801 and 7810")),
              std::to_string(10 - deletes));
    ds.reset();
    other->Exec("delete from S_KLIEN where NMR between 7801 and 7810");
    other->Commit();
  }
}

TEST_F(PostTest, OneTransactionForReadingAndWritingCommitsRetaining) {
  OpenClients();
  ds->Close();
  // Now a hard commit would also end the transaction the rows are read through. The post has to
  // commit retaining, so that the change reaches other users and the dataset stays open.
  ds->SetUpdateTransaction(ledger->ReadTransaction());
  ds->Open();
  LocateClient("БЕТА"_a);
  ds->Edit();
  ds->FieldByName("NAMEP")->SetAsString("ИП Бетов"_a);
  ds->Post();
  EXPECT_TRUE(ledger->ReadTransaction()->Active());
  EXPECT_TRUE(ds->Active());
  EXPECT_EQ(VarToStr(OtherSees("select NAMEP from S_KLIEN where NMR = 1102")), "ИП Бетов"_a);
  ds->Edit();
  ds->FieldByName("NAMEP")->SetAsString("ИП Бетов Б.Б."_a);
  ds->Post();
}

// Cancelled, every change goes: a record edited and then deleted comes
// back with the values it had before the edit.
TEST_F(PostTest, CachedUpdatesStayLocalUntilCancelled) {
  ds = MakeDataSet();
  ds->SelectSQL()->SetText("SELECT NMR, KLIEN, NAMEP, STS FROM S_KLIEN_SEL(:STS_)");
  ds->UpdateSQL()->SetText("update S_KLIEN set NAMEP = :NAMEP where NMR = :NMR");
  ds->DeleteSQL()->SetText("delete from S_KLIEN where NMR = :NMR");
  ds->InsertSQL()->SetText("insert into S_KLIEN (NMR, KLIEN) values (:NMR, :KLIEN)");
  ds->SetCachedUpdates(true);
  ds->Open();
  ds->FetchAll();
  Integer count = ds->RecordCount();
  ds->First();
  AnsiString first = ds->FieldByName("NAMEP")->AsString();
  ds->Edit();
  ds->FieldByName("NAMEP")->SetAsString("один"_a);
  ds->Post();
  ds->Next();
  AnsiString second = ds->FieldByName("NAMEP")->AsString();
  ds->Edit();
  ds->FieldByName("NAMEP")->SetAsString("два"_a);
  ds->Post();
  // The record now carries two pending changes, an edit and a delete, and cancelling has to undo
  // both to get back the name kept in second.
  ds->Delete();
  ds->Append();
  ds->FieldByName("NMR")->SetAsInteger(7701);
  ds->FieldByName("KLIEN")->SetAsString("ТЕТА"_a);
  ds->Post();
  EXPECT_EQ(ds->UpdateStatus(), usInserted);
  // One record deleted and one added: 3 - 1 + 1 leaves the count as it was.
  EXPECT_EQ(ds->RecordCount(), count);
  EXPECT_EQ(VarToStr(OtherSees("select count(*) from S_KLIEN")), "3");

  ds->CancelUpdates();
  EXPECT_EQ(ds->RecordCount(), count);
  ds->First();
  EXPECT_EQ(ds->FieldByName("NAMEP")->AsString(), first);
  ds->Next();
  EXPECT_EQ(ds->FieldByName("NAMEP")->AsString(), second);
  Integer rows = 0;
  for (ds->First(); !ds->Eof(); ds->Next()) {
    ++rows;
    EXPECT_NE(ds->FieldByName("NMR")->AsInteger(), 7701);
  }
  EXPECT_EQ(rows, count);
}
