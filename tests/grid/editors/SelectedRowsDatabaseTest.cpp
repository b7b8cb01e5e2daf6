// The data grid's selection of rows as the bookkeeper makes it over the
// embedded database: Ctrl+click and Shift+click through the window system,
// another user deleting or holding a selected row, and Ctrl+Delete deleting
// what is selected; the distinct values of a field for the title filter.
#include <gtest/gtest.h>

#include <QTest>

#include "db/client/TRMQuery.h"
#include "db/dataset/TRMDataSet.h"
#include "grid/editors/BMListXo.h"
#include "grid/grid/DBGridXo.h"
#include "grid/grid/DBGridXoSelection.h"
#include "platform/runtime/CodePages.h"
#include "tests/platform/ui/WindowSystemInput.h"
#include "tests/support/ConnectedFixture.h"

namespace {

inline const char* kRowsSchema =
    "create table ENTRIES (ID integer not null primary key, DOKU varchar(20));\n";

class SelectedRowsDatabaseTest : public ConnectedTest {
 protected:
  static void SetUpTestSuite() { CreateSuiteDatabase("selection.fdb", kRowsSchema); }

  void SetUp() override {
    // Each test starts from entries 1 to 12.
    {
      TTRMDatabase other;
      OpenTestConnection(other, file);
      TTRMTransaction transaction;
      transaction.SetDefaultDatabase(&other);
      transaction.StartTransaction();
      Exec(&other, &transaction, "delete from ENTRIES");
      for (Integer id = 1; id <= 12; ++id)
        Exec(&other, &transaction,
             "insert into ENTRIES values (" + IntToStr(id) + ", 'Счёт № "_a + IntToStr(id) + "')");
      transaction.Commit();
    }
    ConnectedTest::SetUp();
    // As the program's connection reads: committed rows of other users.
    tr->RollBack();
    tr->TRParams()->SetText("write\nisc_tpb_nowait\nread_committed\nrec_version");
    tr->StartTransaction();
    Form = TCustomForm::Create<TForm>(nullptr);
    Form->SetClientSize(420, 360);
    Form->Font()->SetName("DejaVu Sans");
    Form->Font()->SetHeight(-12);
    Entries = new TTRMDataSet(Form);
    Entries->SetDatabase(db.get());
    Entries->SetTransaction(tr.get());
    Entries->SelectSQL()->SetText("select ID, DOKU from ENTRIES order by ID");
    Entries->DeleteSQL()->SetText("delete from ENTRIES where ID = :OLD_ID");
    Entries->Open();
    auto* source = new TDataSource(Form);
    source->SetDataSet(Entries);
    Grid = new TDBGridXo(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(10, 10, 400, 340);
    Grid->SetOptions({dgTitles, dgColumnResize, dgColLines, dgRowLines, dgRowSelect,
                      dgAlwaysShowSelection, dgMultiSelect});
    Grid->SetDataSource(source);
    Form->Show();
    Grid->SetFocus();
    Application->ProcessMessages();
  }
  void TearDown() override {
    delete Form;
    ConnectedTest::TearDown();
  }

  static void Exec(TTRMDatabase* database, TTRMTransaction* transaction, const AnsiString& sql) {
    TTRMQuery query;
    query.SetDatabase(database);
    query.SetTransaction(transaction);
    query.SetSQLText(sql);
    query.ExecQuery();
  }
  // Another user deletes an entry and commits.
  void DeletedByAnotherUser(Integer id) {
    TTRMDatabase other;
    OpenTestConnection(other, file);
    TTRMTransaction transaction;
    transaction.SetDefaultDatabase(&other);
    transaction.StartTransaction();
    Exec(&other, &transaction, "delete from ENTRIES where ID = " + IntToStr(id));
    transaction.Commit();
  }
  // The entries left, as this user's transaction sees them.
  std::string Stored() {
    TTRMQuery query;
    query.SetDatabase(db.get());
    query.SetTransaction(tr.get());
    query.SetSQLText("select list(ID, ' ') from (select ID from ENTRIES order by ID)");
    query.ExecQuery();
    return query.Fields(0)->AsString();
  }

  // A click on the grid's row of an entry shown (the first data row is 1).
  void ClickRow(Integer row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const TRect cell = Grid->CellRect(1, row);
    const QPoint at = Grid->Handle()->ClientRectInWidget().topLeft() +
                      QPoint(cell.Left + 5, (cell.Top + cell.Bottom) / 2);
    SystemMouse(Grid->Handle(), QEvent::MouseMove, at);
    if (modifiers)
      SystemKeyEvent(Grid->Handle(), QTest::Press,
                     modifiers & Qt::ControlModifier ? Qt::Key_Control : Qt::Key_Shift, modifiers,
                     "");
    SystemMouse(Grid->Handle(), QEvent::MouseButtonPress, at, Qt::LeftButton, modifiers);
    SystemMouse(Grid->Handle(), QEvent::MouseButtonRelease, at, Qt::LeftButton, modifiers);
    if (modifiers)
      SystemKeyEvent(Grid->Handle(), QTest::Release,
                     modifiers & Qt::ControlModifier ? Qt::Key_Control : Qt::Key_Shift,
                     Qt::NoModifier, "");
    QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval + 1;
    Application->ProcessMessages();
  }
  // Ctrl+Delete pressed on the grid.
  void CtrlDelete() {
    SystemKeyEvent(Grid->Handle(), QTest::Press, Qt::Key_Control, Qt::ControlModifier, "");
    SystemKeyEvent(Grid->Handle(), QTest::Click, Qt::Key_Delete, Qt::ControlModifier, "");
    SystemKeyEvent(Grid->Handle(), QTest::Release, Qt::Key_Control, Qt::NoModifier, "");
    Application->ProcessMessages();
  }
  // The IDs of the selected entries in the selection's order.
  std::string Selected() {
    std::string ids;
    TBookmarkListXo* rows = Grid->SelectedRows();
    const TBookmarkStr current = Entries->Bookmark();
    for (Integer i = 0; i < rows->Count(); ++i) {
      Entries->SetBookmark(rows->Items(i));
      ids += Entries->FieldByName("ID")->AsString() + " ";
    }
    Entries->SetBookmark(current);
    return ids;
  }

  TForm* Form = nullptr;
  TTRMDataSet* Entries = nullptr;
  TDBGridXo* Grid = nullptr;
};

}  // namespace

// Rows chosen with Ctrl+click in random order stand in the selection in the
// entries' order; a second Ctrl+click takes a row out; Shift+click carries
// what the click before did to a row on to the rows up to the one clicked.
TEST_F(SelectedRowsDatabaseTest, CtrlAndShiftClicksKeepTheEntriesOrder) {
  ClickRow(7);
  ClickRow(2, Qt::ControlModifier);
  ClickRow(5, Qt::ControlModifier);
  EXPECT_EQ(Selected(), "2 5 7 ");
  ClickRow(9, Qt::ControlModifier);
  ClickRow(5, Qt::ControlModifier);
  EXPECT_EQ(Selected(), "2 7 9 ");
  EXPECT_FALSE(Grid->SelectedRows()->CurrentRowSelected());
  // Row 4 added, then the rows down to 6 with it.
  ClickRow(4, Qt::ControlModifier);
  ClickRow(6, Qt::ShiftModifier);
  EXPECT_EQ(Selected(), "2 4 5 6 7 9 ");
  // Row 9 taken out, then the rows down to 11 with it.
  ClickRow(9, Qt::ControlModifier);
  ClickRow(11, Qt::ShiftModifier);
  EXPECT_EQ(Selected(), "2 4 5 6 7 ");
  // A plain click starts again.
  ClickRow(3);
  EXPECT_LE(Grid->SelectedRows()->Count(), 1);
}

// Another user deletes a selected entry and the list is read again, as
// the book reads it: the rows under the selection are others now, so it is
// given up rather than naming the entries that moved into their places; a
// new selection then deletes exactly what was chosen.
TEST_F(SelectedRowsDatabaseTest, ReadingTheListAgainGivesUpTheSelection) {
  ClickRow(3);
  ClickRow(6, Qt::ControlModifier);
  ClickRow(8, Qt::ControlModifier);
  ASSERT_EQ(Selected(), "3 6 8 ");
  DeletedByAnotherUser(6);
  Entries->ReopenAtRecord("ID");
  Application->ProcessMessages();
  EXPECT_EQ(Selected(), "") << "the selection names other entries after the list was read again";
  EXPECT_EQ(Stored(), "1 2 3 4 5 7 8 9 10 11 12");

  // Entry 8 is on the seventh row now.
  ClickRow(3);
  ClickRow(7, Qt::ControlModifier);
  ASSERT_EQ(Selected(), "3 8 ");
  CtrlDelete();
  EXPECT_EQ(Stored(), "1 2 4 5 7 9 10 11 12");
  EXPECT_EQ(Grid->SelectedRows()->Count(), 0);
  EXPECT_EQ(Entries->RecordCount(), 9);
}

// A selected entry deleted by another path of the program (its own Delete
// on the current row): the selection drops it and the others still name
// their own entries.
TEST_F(SelectedRowsDatabaseTest, AnEntryDeletedByTheProgramLeavesTheSelection) {
  ClickRow(3);
  ClickRow(6, Qt::ControlModifier);
  ClickRow(8, Qt::ControlModifier);
  ASSERT_EQ(Selected(), "3 6 8 ");
  ASSERT_TRUE(Entries->Locate("ID", 6, {}));
  Entries->Delete();
  Application->ProcessMessages();
  EXPECT_EQ(Selected(), "3 8 ");
  CtrlDelete();
  EXPECT_EQ(Stored(), "1 2 4 5 7 9 10 11 12");
}

// Another user holds a selected entry changed and not yet committed:
// Ctrl+Delete deletes the selection from the last entry back, stops at the
// held one with the database's error, and leaves it and the entries before
// it selected. Once the other user gives up, the second Ctrl+Delete deletes
// them.
TEST_F(SelectedRowsDatabaseTest, ADeleteStoppedByAHeldRowKeepsTheRestSelected) {
  std::vector<AnsiString> errors;
  Application->OnException = [&](TObject*, Exception* e) { errors.push_back(e->Message()); };
  struct TRestore {
    ~TRestore() { Application->OnException = nullptr; }
  } restore;
  ClickRow(2);
  ClickRow(5, Qt::ControlModifier);
  ClickRow(9, Qt::ControlModifier);
  ASSERT_EQ(Selected(), "2 5 9 ");
  {
    TTRMDatabase other;
    OpenTestConnection(other, file);
    TTRMTransaction holding;
    holding.SetDefaultDatabase(&other);
    holding.StartTransaction();
    Exec(&other, &holding, "update ENTRIES set DOKU = 'x' where ID = 5");
    CtrlDelete();
    ASSERT_EQ(errors.size(), 1u) << "the refused delete was not reported";
    EXPECT_NE(errors[0].find("concurrent update"), std::string::npos) << errors[0];
    EXPECT_EQ(Stored(), "1 2 3 4 5 6 7 8 10 11 12");
    EXPECT_EQ(Selected(), "2 5 ");
    holding.RollBack();
  }
  CtrlDelete();
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(Stored(), "1 3 4 6 7 8 10 11 12");
  EXPECT_EQ(Selected(), "");
}

// The distinct values a title filter drops down, read from the entries'
// list: one per text whatever its letter case, sorted; another user's new
// entry shows once the list was read again.
TEST_F(SelectedRowsDatabaseTest, FieldValuesIgnoreCaseAndFollowAnotherUsersChange) {
  for (const char* sql : {"update ENTRIES set DOKU = 'Москва' where ID in (1, 4)",
                          "update ENTRIES set DOKU = 'МОСКВА' where ID = 2",
                          "update ENTRIES set DOKU = 'тверь' where ID = 3",
                          "update ENTRIES set DOKU = 'Ёлкино' where ID > 4"})
    Exec(db.get(), tr.get(), Utf8ToAnsi(sql));
  Entries->ReopenAtRecord("ID");
  auto* source = new TDataSource(Form);
  source->SetDataSet(Entries);
  TDatasetFieldValueListXo values;
  values.SetDataSource(source);
  values.SetFieldName("DOKU");
  Entries->Locate("ID", 3, {});
  EXPECT_EQ(values.GetValues()->CommaText(), "Ёлкино,Москва,тверь"_a);
  EXPECT_EQ(Entries->FieldByName("ID")->AsInteger(), 3) << "reading the values moved the cursor";

  {
    TTRMDatabase other;
    OpenTestConnection(other, file);
    TTRMTransaction transaction;
    transaction.SetDefaultDatabase(&other);
    transaction.StartTransaction();
    Exec(&other, &transaction, Utf8ToAnsi("insert into ENTRIES values (13, 'Абакан')"));
    transaction.Commit();
  }
  EXPECT_EQ(values.GetValues()->Count(), 3);
  Entries->ReopenAtRecord("ID");
  EXPECT_EQ(values.GetValues()->CommaText(), "Абакан,Ёлкино,Москва,тверь"_a);
}
