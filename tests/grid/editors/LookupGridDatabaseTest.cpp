// The lookup grid as a form built on the grid library shows it: a list of
// clients read from the embedded database, the form shown modally, keys and
// the mouse through the window system, drags that move in steps.
#include <gtest/gtest.h>

#include <QImage>
#include <QScrollBar>
#include <QTest>

#include "db/client/TRMQuery.h"
#include "db/dataset/TRMDataSet.h"
#include "grid/editors/DBLookupXo.h"
#include "grid/grid/DBLookupGridsXo.h"
#include "platform/runtime/CodePages.h"
#include "tests/platform/data/MemoryDataSet.h"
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
  // The vertical thumb pressed, moved a pixel at a time until it stands on
  // the position, and released there.
  void DropThumbOn(int position) {
    QScrollBar* bar = SystemScrollBarOf(GridWidget(), Qt::Vertical);
    ASSERT_NE(bar, nullptr) << "no vertical scroll bar";
    QPoint at = ScrollThumbCentre(bar);
    const int step = position > bar->sliderPosition() ? 1 : -1;
    SystemMouse(bar, QEvent::MouseMove, at);
    SystemMouse(bar, QEvent::MouseButtonPress, at);
    for (int i = 0; i < bar->height() && bar->sliderPosition() != position; ++i) {
      at.ry() += step;
      SystemMouse(bar, QEvent::MouseMove, at);
      Application->ProcessMessages();
    }
    EXPECT_EQ(bar->sliderPosition(), position) << "the thumb was not dragged there";
    SystemMouse(bar, QEvent::MouseButtonRelease, at);
    Application->ProcessMessages();
  }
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

// A list not yet read whole has no record numbers: its scroll bar has five
// positions, the first at the list's start, the middle elsewhere.
TEST_F(LookupGridDatabaseTest, TheBarOfAListNotReadWholeHasFivePositions) {
  ShowModalWith([this] {
    ASSERT_FALSE(Clients->IsSequenced());
    const auto bar = [this] {
      TScrollInfo info;
      info.fMask = SIF_ALL;
      GetScrollInfo(Grid->WindowHandle(), SB_VERT, info);
      return info;
    };
    Grid->SetFocus();
    Application->ProcessMessages();
    EXPECT_EQ(bar().nMin, 0);
    EXPECT_EQ(bar().nMax, 4);
    EXPECT_EQ(bar().nPage, 0u);
    EXPECT_EQ(bar().nPos, 2);
    Key(Qt::Key_Home);
    ASSERT_EQ(KeyText(), "1");
    EXPECT_EQ(bar().nPos, 0);
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    ASSERT_EQ(KeyText(), "3");
    EXPECT_EQ(bar().nPos, 2);
  });
}

// The list's vertical bar shows on screen with its five positions: the
// thumb dropped on the fourth turns a page down (the last client shown
// comes to the top), on the second a page up; the thumb goes back to the
// middle and the key stays.
TEST_F(LookupGridDatabaseTest, TheThumbDroppedOnAMiddlePositionTurnsAPage) {
  ShowModalWith([this] {
    Grid->SetFocus();
    Application->ProcessMessages();
    const Integer first = FirstShown();
    DropThumbOn(3);
    EXPECT_EQ(FirstShown(), first + Grid->Rows() - 1);
    EXPECT_EQ(SystemScrollBarOf(GridWidget(), Qt::Vertical)->sliderPosition(), 2);
    DropThumbOn(1);
    EXPECT_EQ(FirstShown(), first);
    EXPECT_EQ(KeyText(), "3");
  });
}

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

// A key of two fields: a click chooses both values of the row, Up from the
// first row reaches the special row, whose quoted cell text keeps its
// semicolon; a key naming a field the list lacks is refused by name.
TEST_F(LookupGridDatabaseTest, AKeyOfTwoFieldsAndAQuotedSpecialCell) {
  Grid->SetKeyField("ID;INN");
  Grid->SpecRow()->SetCellsText("\"(нет; пусто)\";-"_a);
  Grid->SetKeyValue(VarArrayOf({Variant(3), Variant("773")}));
  ShowModalWith([this] {
    EXPECT_EQ(Grid->DisplayText(), "ЗАО Берёзка"_a);
    SystemClick(GridWidget(), RowPoint(2));
    Application->ProcessMessages();
    const Integer clicked = FirstShown() + 1;
    ASSERT_TRUE(VarIsArray(Grid->KeyValue()));
    EXPECT_EQ(VarToStr(VarArrayGet(Grid->KeyValue(), {0})), IntToStr(clicked));
    EXPECT_EQ(VarToStr(VarArrayGet(Grid->KeyValue(), {1})), "77" + IntToStr(clicked));
    Key(Qt::Key_Home);
    Key(Qt::Key_Up);
    EXPECT_TRUE(Grid->SpecRowSelected());
    EXPECT_EQ(Grid->DisplayText(), "(нет; пусто)"_a);
    // The same key again chooses nothing new.
    const Integer clicks = Clicks;
    Grid->SetKeyValue(Null());
    EXPECT_EQ(Clicks, clicks);
  });
  try {
    Grid->SetKeyField("ID;OKPO");
    ADD_FAILURE() << "a missing key field was taken";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(e.Message().find("Field 'OKPO' not found"), std::string::npos) << e.Message();
  }
}

// The special row is painted in its own colour over the first data row;
// chosen, it takes the highlight, and the row it left goes back to its
// colour. The highlight stays with the chosen client while the wheel
// scrolls the list.
TEST_F(LookupGridDatabaseTest, TheSpecialRowIsPaintedInItsColourAndHighlightedWhenChosen) {
  Grid->SpecRow()->SetColor(clYellow);
  ShowModalWith([this] {
    auto pixel = [this](Integer row) {
      Grid->Repaint();
      const QImage image = GridWidget()->grab().toImage();
      const QPoint at = RowPoint(row, Grid->ClientWidth() - 30);
      const QRgb rgb = image.pixel(at);
      return TColor(qRed(rgb) | (qGreen(rgb) << 8) | (qBlue(rgb) << 16));
    };
    EXPECT_EQ(pixel(0), ColorToRGB(clYellow)) << "the special row is not in its colour";
    EXPECT_NE(pixel(1), ColorToRGB(clYellow));
    SystemClick(GridWidget(), RowPoint(0));
    Application->ProcessMessages();
    ASSERT_TRUE(Grid->SpecRowSelected());
    EXPECT_EQ(pixel(0), ColorToRGB(clHighlight)) << "the chosen special row is not highlighted";
    SystemClick(GridWidget(), RowPoint(1));
    Application->ProcessMessages();
    EXPECT_EQ(pixel(0), ColorToRGB(clYellow));
    EXPECT_EQ(pixel(1), ColorToRGB(clHighlight));
    // The wheel scrolls the chosen client out of the rows: no row is
    // highlighted; scrolled back, its row is again.
    const AnsiString key = KeyText();
    SystemWheel(GridWidget(), RowPoint(3), -3);
    Application->ProcessMessages();
    ASSERT_GT(FirstShown(), StrToInt(key));
    for (Integer row = 1; row <= Grid->Rows(); ++row)
      EXPECT_NE(pixel(row), ColorToRGB(clHighlight)) << "row " << row << " highlighted";
    SystemWheel(GridWidget(), RowPoint(3), 6);
    Application->ProcessMessages();
    EXPECT_EQ(KeyText(), key);
    EXPECT_EQ(pixel(StrToInt(key) - FirstShown() + 1), ColorToRGB(clHighlight));
  });
}

namespace {

// A lookup combo box on the same form choosing the client of a book entry
// from the database's list, which it drops down as the popup data grid.
class PopupGridDatabaseTest : public LookupGridDatabaseTest {
 protected:
  void SetUp() override {
    LookupGridDatabaseTest::SetUp();
    InstallLookupDropDownGrid();
    Grid->SetVisible(false);
    Book = new TMemoryDataSet(Form);
    Book->FieldDefs()->Add("KLIEN_ID", ftInteger);
    Book->Open();
    Book->AppendRecord({2});
    auto* bookSource = new TDataSource(Form);
    bookSource->SetDataSet(Book);
    Combo = new TDBLookupComboboxXo(Form);
    Combo->SetParent(Form);
    Combo->SetBounds(10, 10, 220, 22);
    Combo->SetDataSource(bookSource);
    Combo->SetDataField("KLIEN_ID");
    Combo->SetListSource(Grid->ListSource());
    Combo->SetKeyField("ID");
    Combo->SetListField("NAME");
    Combo->DropDownBox()->Rows = 5;
    Book->Edit();
  }

  TPopupDataGridXo* Popup() const { return dynamic_cast<TPopupDataGridXo*>(Combo->DropDownGrid()); }
  // A point of the popup's client area as a point of its own window.
  QPoint OnPopup(Integer x, Integer y) const {
    return Popup()->Handle()->ClientRectInWidget().topLeft() + QPoint(x, y);
  }
  // The middle of the popup's data row (0 the first shown).
  QPoint PopupRow(Integer row) const {
    const Integer height = Popup()->GetLookupRowHeight();
    return OnPopup(40, row * height + height / 2);
  }
  // Opens the list with a click on the combo box's button.
  void OpenByButton() {
    TEditButtonControlXo* button = Combo->ButtonControl(0);
    const TPoint screen = button->ClientToScreen(Point(button->Width() / 2, button->Height() / 2));
    SystemClick(Form->Handle(), Form->Handle()->mapFromGlobal(QPoint(screen.X, screen.Y)));
    Application->ProcessMessages();
  }
  AnsiString ListKey() const { return VarToStr(Popup()->KeyValue()); }
  AnsiString BookKey() const { return Book->FieldByName("KLIEN_ID")->AsString(); }

  TMemoryDataSet* Book = nullptr;
  TDBLookupComboboxXo* Combo = nullptr;
};

}  // namespace

// The pointer moved over the open list without a button follows the rows
// one by one without choosing; a click on a row chooses it for the book.
TEST_F(PopupGridDatabaseTest, ThePointerTracksTheRowsAndAClickTakesOne) {
  ShowModalWith([this] {
    Combo->SetFocus();
    OpenByButton();
    ASSERT_TRUE(Combo->ListShown());
    EXPECT_EQ(ListKey(), "2");
    QWidget* list = Popup()->Handle();
    std::vector<AnsiString> seen;
    const QPoint from = PopupRow(0);
    const QPoint to = PopupRow(4);
    for (int i = 0; i <= 16; ++i) {
      SystemMouse(list, QEvent::MouseMove, from + (to - from) * i / 16);
      Application->ProcessMessages();
      if (seen.empty() || seen.back() != ListKey())
        seen.push_back(ListKey());
    }
    ASSERT_EQ(seen.size(), 5u) << "the pointer did not choose each row it crossed";
    EXPECT_EQ(BookKey(), "2") << "moving the pointer wrote into the book";
    const AnsiString last = seen.back();
    SystemClick(list, to);
    Application->ProcessMessages();
    EXPECT_FALSE(Combo->ListShown());
    EXPECT_EQ(VarToStr(Combo->KeyValue()), last);
    EXPECT_EQ(Combo->Text(), Utf8ToAnsi(kClientNames[StrToInt(last) - 1]));
    Book->Post();
    EXPECT_EQ(BookKey(), last);
  });
}

// A press in the open list dragged out of it in steps and released outside
// closes the list without taking a row; the second time the same.
TEST_F(PopupGridDatabaseTest, APressDraggedOutOfTheListTakesNothing) {
  ShowModalWith([this] {
    Combo->SetFocus();
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      OpenByButton();
      ASSERT_TRUE(Combo->ListShown());
      QWidget* list = Popup()->Handle();
      const QPoint outside = OnPopup(Popup()->ClientWidth() + 40, -30);
      SystemDrag(list, PopupRow(1), outside, [] { Application->ProcessMessages(); });
      EXPECT_FALSE(Combo->ListShown()) << "the release outside left the list open";
      EXPECT_EQ(VarToStr(Combo->KeyValue()), "2");
      EXPECT_EQ(Combo->Text(), "ИП Петров"_a);
      EXPECT_EQ(GetCaptureControl(), nullptr);
    }
  });
}

// The list made taller by a drag of its corner grip in steps shows whole
// rows; opened again it keeps the height the user gave it.
TEST_F(PopupGridDatabaseTest, TheGripDraggedInStepsSizesTheListToWholeRows) {
  Combo->DropDownBox()->Sizable = true;
  ShowModalWith([this] {
    Combo->SetFocus();
    OpenByButton();
    ASSERT_TRUE(Combo->ListShown());
    ASSERT_EQ(Popup()->Rows(), 5);
    TSizeGripXo* grip = Popup()->SizeGrip();
    ASSERT_TRUE(grip->Visible());
    const Integer height = Popup()->GetLookupRowHeight();
    // Points of the list's window, which stays where it is while the grip
    // follows the corner.
    QWidget* list = Popup()->Handle();
    const QPoint corner =
        grip->Handle()->mapTo(list, QPoint(grip->Width() - 3, grip->Height() - 3));
    SystemDrag(list, corner, corner + QPoint(0, 3 * height + height / 3),
               [] { Application->ProcessMessages(); });
    EXPECT_EQ(Popup()->Rows(), 8);
    EXPECT_EQ(Popup()->ClientHeight(), 8 * height) << "the list shows a cut row";
    SystemKeyEvent(Combo->Handle(), QTest::Click, Qt::Key_Escape, Qt::NoModifier, "\x1b");
    Application->ProcessMessages();
    ASSERT_FALSE(Combo->ListShown());
    OpenByButton();
    ASSERT_TRUE(Combo->ListShown());
    EXPECT_EQ(Popup()->Rows(), 8);
    SystemKeyEvent(Combo->Handle(), QTest::Click, Qt::Key_Escape, Qt::NoModifier, "\x1b");
    Application->ProcessMessages();
  });
}
