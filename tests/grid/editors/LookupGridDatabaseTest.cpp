// The lookup grid as a form built on the grid library shows it: a list of
// clients read from the embedded database, the form shown modally, keys and
// the mouse through the window system, drags that move in steps.
#include <gtest/gtest.h>

#include <QTest>

#include "db/client/TRMQuery.h"
#include "db/dataset/TRMDataSet.h"
#include "grid/grid/DBLookupGridsXo.h"
#include "platform/runtime/CodePages.h"
#include "tests/platform/ui/UiTestControls.h"
#include "tests/platform/ui/WindowSystemInput.h"
#include "tests/support/ConnectedFixture.h"

namespace {

inline const char* kLookupClientsSchema =
    "create table CLIENTS (ID integer not null primary key, NAME varchar(60),\n"
    "  INN varchar(12));\n";

// Twenty clients with Russian names, one of them long.
inline const char* kClientNames[] = {
    "ООО Ромашка", "ИП Петров",       "ЗАО Берёзка",
    "ООО Ромб",    "Ёлка и партнёры", "АО Щит",
    "ИП Жуков",    "ООО Юг",          "Торговый дом \"Север\" и сыновья, филиал № 2",
    "ИП Ёжиков",   "ООО Альфа",       "ООО Бета",
    "ООО Гамма",   "ООО Дельта",      "ООО Эпсилон",
    "ООО Дзета",   "ООО Эта",         "ООО Тета",
    "ООО Йота",    "ООО Каппа"};

class LookupGridDatabaseTest : public ConnectedTest {
 protected:
  static void SetUpTestSuite() {
    CreateSuiteDatabase("lookupgrid.fdb", kLookupClientsSchema);
    TTRMDatabase database;
    OpenTestConnection(database, file);
    TTRMTransaction transaction;
    transaction.SetDefaultDatabase(&database);
    transaction.StartTransaction();
    Integer id = 1;
    for (const char* name : kClientNames) {
      TTRMQuery insert;
      insert.SetDatabase(&database);
      insert.SetTransaction(&transaction);
      insert.SetSQLText("insert into CLIENTS values (" + IntToStr(id) + ", '" +
                        StringReplace(Utf8ToAnsi(name), "'", "''", {rfReplaceAll}) + "', '77" +
                        IntToStr(id) + "')");
      insert.ExecQuery();
      ++id;
    }
    transaction.Commit();
  }

  void SetUp() override {
    ConnectedTest::SetUp();
    Form = TCustomForm::Create<TForm>(nullptr);
    Form->SetClientSize(420, 320);
    Form->Font()->SetName("DejaVu Sans");
    Form->Font()->SetHeight(-12);
    Clients = new TTRMDataSet(Form);
    Clients->SetDatabase(db.get());
    Clients->SetTransaction(tr.get());
    Clients->SelectSQL()->SetText("select ID, NAME, INN from CLIENTS order by ID");
    Clients->Open();
    auto* source = new TDataSource(Form);
    source->SetDataSet(Clients);
    Grid = new TDBLookupGridXo(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(10, 10, 300, 200);
    Grid->SetListSource(source);
    Grid->SetKeyField("ID");
    Grid->SetListField("NAME;INN");
    Grid->SpecRow()->SetCellsText("(нет);-"_a);
    Grid->SpecRow()->SetVisible(true);
    Grid->SetHeightForRows(6);
    Grid->SetKeyValue(3);
    Grid->OnClick = [this](TObject*) { ++Clicks; };
    Close = new TTestButton(Form);
    Close->SetParent(Form);
    Close->SetBounds(10, 280, 75, 25);
    Close->ModalResult = mrCancel;
  }
  void TearDown() override {
    delete Form;
    ConnectedTest::TearDown();
  }

  // Shows the form modally and runs the steps from its loop; the user then
  // closes it with its button. A step that went wrong and left the form up
  // ends it with mrAbort.
  void ShowModalWith(std::function<void()> steps) {
    PostInput([this, steps] {
      Application->ProcessMessages();
      steps();
      SystemClick(Close->Handle(), QPoint(5, 5));
      Application->ProcessMessages();
      if (Form->ModalResult() == mrNone)
        Form->SetModalResult(mrAbort);
    });
    EXPECT_EQ(Form->ShowModal(), mrCancel);
  }

  // The middle of the grid's row (0: the special row) in its client area,
  // as a point of its window.
  QPoint RowPoint(Integer row, Integer x = 40) const {
    const Integer height = Grid->GetLookupRowHeight();
    return Grid->Handle()->ClientRectInWidget().topLeft() +
           QPoint(x, TitleHeight() + row * height + height / 2);
  }
  Integer TitleHeight() const {
    return Grid->Options().Contains(dgTitles) ? Grid->RowHeights(0) : 0;
  }
  QWidget* GridWidget() const { return Grid->Handle(); }
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    SystemKeyEvent(GridWidget(), QTest::Press, key, modifiers, "");
    SystemKeyEvent(GridWidget(), QTest::Release, key, modifiers, "");
    Application->ProcessMessages();
  }
  AnsiString KeyText() const { return VarToStr(Grid->KeyValue()); }
  // The first client the grid shows.
  Integer FirstShown() const {
    TGridDataLinkXo* link = Grid->DataLink();
    const Integer saved = link->ActiveRecord();
    link->SetActiveRecord(0);
    const Integer first = Clients->FieldByName("ID")->AsInteger();
    link->SetActiveRecord(saved);
    return first;
  }

  TForm* Form = nullptr;
  TTRMDataSet* Clients = nullptr;
  TDBLookupGridXo* Grid = nullptr;
  TTestButton* Close = nullptr;
  Integer Clicks = 0;
};

}  // namespace

// A click on a row gives the grid the keyboard and chooses that client; the
// arrows, Page Down, Home and End step from the client chosen, Up from the
// first reaches the special row and Down leaves it; the list's cursor is
// never what tells the choice.
TEST_F(LookupGridDatabaseTest, AClickAndTheKeysChooseClientsAndTheSpecialRow) {
  ShowModalWith([this] {
    ASSERT_EQ(Grid->Rows(), 6);
    // Six whole rows under the special row, none cut.
    EXPECT_EQ(Grid->ClientHeight(), TitleHeight() + 7 * Grid->GetLookupRowHeight())
        << "the grid made before its window does not show the rows it was given";
    EXPECT_EQ(Grid->DisplayText(), "ЗАО Берёзка"_a);
    SystemClick(GridWidget(), RowPoint(2));
    Application->ProcessMessages();
    EXPECT_TRUE(Grid->Focused()) << "the click did not give the grid the keyboard";
    const Integer clicked = FirstShown() + 1;
    EXPECT_EQ(KeyText(), IntToStr(clicked));
    EXPECT_EQ(Grid->DisplayText(), Utf8ToAnsi(kClientNames[clicked - 1]));
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    EXPECT_EQ(KeyText(), IntToStr(clicked + 2));
    Key(Qt::Key_PageDown);
    EXPECT_EQ(KeyText(), IntToStr(clicked + 2 + Grid->Rows()));
    EXPECT_EQ(Grid->DisplayText(), Utf8ToAnsi(kClientNames[clicked + 1 + Grid->Rows()]));
    Key(Qt::Key_End);
    EXPECT_EQ(KeyText(), "20");
    Key(Qt::Key_Home);
    EXPECT_EQ(KeyText(), "1");
    Key(Qt::Key_Up);
    EXPECT_TRUE(Grid->SpecRowSelected());
    EXPECT_TRUE(VarIsNull(Grid->KeyValue()));
    EXPECT_EQ(Grid->DisplayText(), "(нет)"_a);
    Key(Qt::Key_Up);
    EXPECT_TRUE(Grid->SpecRowSelected()) << "Up on the special row left it";
    Key(Qt::Key_Down);
    EXPECT_FALSE(Grid->SpecRowSelected());
    EXPECT_EQ(KeyText(), "1");
    // A click on the special row chooses it.
    SystemClick(GridWidget(), RowPoint(0));
    Application->ProcessMessages();
    EXPECT_TRUE(Grid->SpecRowSelected());
    EXPECT_TRUE(VarIsNull(Grid->KeyValue()));
  });
  EXPECT_GE(Clicks, 6);
}

// A press dragged down through the rows in steps chooses the row under the
// pointer as it goes; past the bottom edge the list walks on one client a
// step; the release chooses where it is. The wheel then scrolls the list
// without changing the choice.
TEST_F(LookupGridDatabaseTest, APressDraggedInStepsAndTheWheel) {
  ShowModalWith([this] {
    std::vector<AnsiString> seen;
    auto settle = [&] {
      Application->ProcessMessages();
      if (seen.empty() || seen.back() != KeyText())
        seen.push_back(KeyText());
    };
    const Integer top = FirstShown();
    SystemDrag(GridWidget(), RowPoint(1), RowPoint(5), settle, 16);
    std::vector<AnsiString> crossed;
    for (Integer id = top; id <= top + 4; ++id)
      crossed.push_back(IntToStr(id));
    EXPECT_EQ(seen, crossed) << "the drag did not choose each row the pointer crossed, in order";
    EXPECT_FALSE(Grid->Tracking());

    // Down past the last row shown, and released there.
    seen.clear();
    const QPoint below = RowPoint(6) + QPoint(0, Grid->GetLookupRowHeight() * 2);
    SystemDrag(GridWidget(), RowPoint(4), below, settle, 6);
    EXPECT_FALSE(Grid->Tracking());
    const Integer chosen = StrToInt(KeyText());
    EXPECT_GT(chosen, top + 5) << "the list did not walk on past its bottom edge";
    EXPECT_EQ(chosen, FirstShown() + 5) << "the release did not choose the last row shown";

    const Integer first = FirstShown();
    SystemWheel(GridWidget(), RowPoint(3), -1);
    Application->ProcessMessages();
    EXPECT_EQ(KeyText(), IntToStr(chosen));
    EXPECT_GT(FirstShown(), first) << "the wheel did not scroll the list";
    SystemWheel(GridWidget(), RowPoint(3), 3);
    Application->ProcessMessages();
    EXPECT_EQ(KeyText(), IntToStr(chosen));
  });
}

// With fitted columns and column sizing on, a drag of the line between
// the two columns' titles widens the first column by the distance dragged,
// and the grid's width follows the columns.
TEST_F(LookupGridDatabaseTest, AColumnSizedByADragOfItsTitleLine) {
  Grid->SetLookupOptions(Grid->LookupOptions() + TDBLookupGridXoOptions{dlgColumnResizeXo});
  Grid->SetAutoFitColWidths(true);
  Grid->SetShowTitles(true);
  ShowModalWith([this] {
    const Integer first = Grid->ColWidths(0);
    const Integer second = Grid->ColWidths(1);
    const TRect title = Grid->CellRect(0, 0);
    const QPoint line = Grid->Handle()->ClientRectInWidget().topLeft() +
                        QPoint(title.Right, (title.Top + title.Bottom) / 2);
    SystemDrag(GridWidget(), line, line + QPoint(30, 0), [] { Application->ProcessMessages(); });
    EXPECT_EQ(Grid->ColWidths(0), first + 30);
    EXPECT_EQ(Grid->ColWidths(1), second);
    EXPECT_EQ(Grid->GetColumnsWidth(), Grid->ClientWidth());
    EXPECT_EQ(KeyText(), "3") << "sizing a column chose a client";
  });
}
