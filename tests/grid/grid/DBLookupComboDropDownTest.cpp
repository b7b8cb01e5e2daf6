#include "grid/editors/DBLookupXo.h"
#include "grid/grid/DBGridXoCenter.h"
#include "grid/grid/DBLookupGridsXo.h"

#include "GridExchangeSupport.h"
#include "tests/grid/editors/FocusedEditFixture.h"
#include "tests/grid/editors/ScreenDrag.h"
#include "tests/platform/ui/UiTestControls.h"
#include "tests/support/OnScreen.h"
#include "tests/support/WaitUntil.h"

namespace {

// A lookup combo box of clients over a book entry, dropping down the lookup
// grid.
struct LookupDropDownTest : FocusedEditFixture<TDBLookupComboboxXo> {
  TMemoryDataSet* Clients = nullptr;
  TMemoryDataSet* Book = nullptr;

  void SetUp() override {
    FocusedEditFixture::SetUp();
    GridCenter();  // installs the drop-down grid
    Clients = new TMemoryDataSet(Form);
    Clients->FieldDefs()->Add("ID", ftInteger);
    Clients->FieldDefs()->Add("NAME", ftString, 30);
    Clients->FieldDefs()->Add("INN", ftString, 12);
    Clients->Open();
    const char* names[] = {"ООО Ромашка", "ИП Петров", "ЗАО Берёзка"};
    const char* inns[] = {"7701000001", "500100000002", "7702000003"};
    for (Integer i = 0; i < 3; ++i)
      Clients->AppendRecord({i + 1, A(names[i]), inns[i]});
    Book = new TMemoryDataSet(Form);
    Book->FieldDefs()->Add("KLIEN_ID", ftInteger);
    Book->Open();
    Book->AppendRecord({2});
    auto* clientSource = new TDataSource(Form);
    clientSource->SetDataSet(Clients);
    auto* bookSource = new TDataSource(Form);
    bookSource->SetDataSet(Book);
    Edit->SetDataSource(bookSource);
    Edit->SetDataField("KLIEN_ID");
    Edit->SetListSource(clientSource);
    Edit->SetKeyField("ID");
    Edit->SetListField("NAME");
    Book->Edit();
  }
  TPopupDataGridXo* Popup() const { return dynamic_cast<TPopupDataGridXo*>(Edit->DropDownGrid()); }

  // Opens the list by a click on the text, as the user does.
  TPopupDataGridXo* OpenByPress() {
    ClickAt(Edit->Handle(), 5, 5);
    EXPECT_TRUE(Edit->ListShown());
    return Popup();
  }

  // Drags the title of the list's column from onto the column to, in
  // steps as a hand moves.
  static void DragTitle(TPopupDataGridXo* popup, Integer from, Integer to) {
    const TRect source = popup->CellRect(from, 0);
    const TRect target = popup->CellRect(to, 0);
    const QPoint client = popup->Handle()->ClientRectInWidget().topLeft();
    const Integer y = (source.Top + source.Bottom) / 2;
    SystemDrag(popup->Handle(), client + QPoint((source.Left + source.Right) / 2, y),
               client + QPoint(target.Left + 3, y), [] { Application->ProcessMessages(); });
  }

  static std::string ColumnNames(TPopupDataGridXo* popup) {
    std::string names;
    for (Integer i = 0; i < popup->Columns()->Count(); ++i)
      names += (*popup->Columns())[i]->FieldName() + " ";
    return names;
  }
};

TEST_F(LookupDropDownTest, TheDropDownShowsTheKeyAndKeysMoveIt) {
  PressAltKey(VK_DOWN);
  ASSERT_TRUE(Edit->ListShown()) << "Alt+Down did not open the list";
  TPopupDataGridXo* popup = Popup();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->Visible());
  EXPECT_EQ(VarToStr(popup->KeyValue()), "2");
  // Three records under seven rows: three rows high.
  EXPECT_EQ(popup->Rows(), 3);
  EXPECT_GE(popup->Width(), Edit->Width());
  EXPECT_TRUE(Edit->Focused());

  PressKey(VK_DOWN);
  EXPECT_EQ(VarToStr(popup->KeyValue()), "3");
  EXPECT_EQ(VarToStr(Edit->Value()), "2");  // taken only at close-up
  PressKey(VK_RETURN);
  EXPECT_FALSE(Edit->ListShown());
  EXPECT_FALSE(popup->Visible());
  EXPECT_EQ(VarToStr(Edit->Value()), "3");
  EXPECT_EQ(Edit->Text(), "ЗАО Берёзка"_a);
}

// Esc closes without a choice; so does a press in the list dragged out of
// it and released outside.
TEST_F(LookupDropDownTest, EscAndAReleaseOutsideCloseWithoutAccepting) {
  PressAltKey(VK_DOWN);
  PressKey(VK_UP);
  PressKey(VK_ESCAPE);
  EXPECT_FALSE(Edit->ListShown());
  EXPECT_EQ(VarToStr(Edit->Value()), "2");

  PressAltKey(VK_DOWN);
  ASSERT_TRUE(Edit->ListShown());
  TPopupDataGridXo* popup = Popup();
  bool closed = false;
  Edit->OnCloseUp = [&](TObject*, bool accept) { closed = !accept; };
  const QPoint client = popup->Handle()->ClientRectInWidget().topLeft();
  SystemDrag(popup->Handle(), client + QPoint(5, 5), client + QPoint(-20, -20),
             [] { Application->ProcessMessages(); });
  EXPECT_TRUE(closed);
  EXPECT_FALSE(Edit->ListShown());
  EXPECT_EQ(VarToStr(Edit->Value()), "2");
  Edit->OnCloseUp = nullptr;
}

TEST_F(LookupDropDownTest, AClickOnARowChoosesIt) {
  PressAltKey(VK_DOWN);
  TPopupDataGridXo* popup = Popup();
  Clients->First();  // the list scrolls; the key stays
  EXPECT_EQ(VarToStr(popup->KeyValue()), "2");
  const Integer rowHeight = popup->GetLookupRowHeight();
  ClickAt(popup->Handle(), 10, rowHeight / 2);
  EXPECT_FALSE(Edit->ListShown());
  EXPECT_EQ(VarToStr(Edit->Value()), "1");
  EXPECT_EQ(Edit->Text(), "ООО Ромашка"_a);
}

// Clicks as the window system delivers them: the click that opened the list
// leaves the mouse free, so that the next click on the text closes the list
// and a click on a row picks it.
TEST_F(LookupDropDownTest, MouseClicksWheelAndAutoDropInTheListStyle) {
  const HWND edit = Edit->Handle();
  ClickAt(edit, 5, 5);
  EXPECT_TRUE(Edit->ListShown());
  ClickAt(edit, 5, 5);
  EXPECT_FALSE(Edit->ListShown());
  EXPECT_EQ(VarToStr(Edit->Value()), "2");

  ClickAt(edit, 5, 5);
  ASSERT_TRUE(Edit->ListShown());
  TPopupDataGridXo* popup = Popup();
  ClickAt(popup->Handle(), 10, popup->GetLookupRowHeight() / 2);
  EXPECT_FALSE(Edit->ListShown());
  EXPECT_EQ(VarToStr(Edit->Value()), "1");
  EXPECT_EQ(Edit->Text(), "ООО Ромашка"_a);

  // A wheel turn steps the key of a closed list.
  SystemWheel(edit, edit->ClientRectInWidget().topLeft() + QPoint(5, 5), -1);
  Application->ProcessMessages();
  EXPECT_EQ(VarToStr(Edit->Value()), "2");

  // Typing opens the list when asked to.
  Edit->DropDownBox()->AutoDrop = true;
  TypeText("о"_a);
  EXPECT_TRUE(Edit->ListShown());
  EXPECT_EQ(VarToStr(Popup()->KeyValue()), "1");
  PressKey(VK_ESCAPE);
}

// Press on the text or on the drop-down button, drag in steps into the open
// list's rows and release on a row: the row under the release is chosen.
TEST_F(LookupDropDownTest, PressDragAndReleasePicksARow) {
  const TModalResult result = ShowModalWith([this] {
    struct Case {
      const char* pressedOn;
      TPoint at;
      Integer row;
      const char* key;
      AnsiString text;
    };
    const Case cases[] = {{"the text", OnText(), 2, "3", "ЗАО Берёзка"_a},
                          {"the button", OnButton(), 0, "1", "ООО Ромашка"_a}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.pressedOn);
      // Pressed, then moved in steps across the rows on the way.
      bool opened = false;
      DragOnScreen(
          Form->Handle(), c.at,
          [&] {
            // The drag goes on into the list the press opened.
            EXPECT_TRUE(WaitUntil("the list the press opens", [&] { return Edit->ListShown(); }));
            TPopupDataGridXo* popup = Popup();
            if (!popup)
              return c.at;
            const Integer rowHeight = popup->GetLookupRowHeight();
            return popup->ClientToScreen(Point(10, rowHeight * c.row + rowHeight / 2));
          },
          [&] {
            Application->ProcessMessages();
            opened = opened || Edit->ListShown();
          });
      EXPECT_TRUE(opened);
      EXPECT_FALSE(Edit->ListShown());
      EXPECT_EQ(VarToStr(Edit->Value()), c.key);
      EXPECT_EQ(Edit->Text(), c.text);
      EXPECT_EQ(GetCaptureControl(), nullptr);
    }
  });
  EXPECT_EQ(result, mrCancel);
}

// A press where nothing takes the focus (the form's background) closes the
// list without a choice, as it closes the other drop-downs.
TEST_F(LookupDropDownTest, APressOnTheFormBackgroundClosesTheList) {
  ClickAt(Edit->Handle(), 5, 5);
  ASSERT_TRUE(Edit->ListShown());
  PressKey(VK_DOWN);
  ASSERT_EQ(VarToStr(Popup()->KeyValue()), "3");
  ClickAt(Form->Handle(), 300, 250);
  EXPECT_FALSE(Edit->ListShown());
  EXPECT_FALSE(Popup()->Visible());
  EXPECT_EQ(VarToStr(Edit->Value()), "2");
  EXPECT_TRUE(Edit->Focused());
}

// The user moves a column of the list by its title; the list keeps the new
// order after closing, with the shown field and the special row's cells
// following it. Columns of the user's own stay as they were set.
TEST_F(LookupDropDownTest, AColumnMovedInTheListKeepsItsPlaceAfterClosing) {
  Edit->SetListField("NAME;INN");
  TLookupComboboxDropDownBoxXo* box = Edit->DropDownBox();
  box->ShowTitles = true;
  box->SetOptions(box->Options() + TDBLookupGridXoOptions{dlgColumnResizeXo});
  box->SpecRow()->SetCellsText("Без клиента;-"_a);
  ASSERT_EQ(Edit->Text(), "ИП Петров"_a);

  TPopupDataGridXo* popup = OpenByPress();
  ASSERT_EQ(ColumnNames(popup), "NAME INN ");
  DragTitle(popup, 1, 0);
  EXPECT_EQ(ColumnNames(popup), "INN NAME ");
  EXPECT_TRUE(Edit->ColumnsMoved());
  EXPECT_TRUE(Edit->ListShown());  // the drag did not choose a row
  PressKey(VK_ESCAPE);
  EXPECT_FALSE(Edit->ListShown());
  EXPECT_EQ(Edit->ListField(), "INN;NAME");
  EXPECT_EQ(Edit->ListFieldIndex(), 1);
  EXPECT_EQ(Edit->Text(), "ИП Петров"_a);
  EXPECT_EQ(box->SpecRow()->CellsText(), "-;Без клиента"_a);
  EXPECT_EQ(ColumnNames(OpenByPress()), "INN NAME ");
  PressKey(VK_ESCAPE);

  // Columns of the user's own: the move stays in the list only.
  auto* columns = dynamic_cast<TDBGridColumnsXo*>(box->Columns());
  ASSERT_NE(columns, nullptr);
  columns->Clear();
  columns->Add()->SetFieldName("NAME");
  columns->Add()->SetFieldName("INN");
  ASSERT_TRUE(box->ColumnsCustomised());
  DragTitle(OpenByPress(), 1, 0);
  EXPECT_EQ(ColumnNames(popup), "INN NAME ");
  PressKey(VK_RETURN);
  EXPECT_EQ(Edit->ListField(), "INN;NAME");
  EXPECT_EQ(Edit->Text(), "ИП Петров"_a);
}

// Opened and closed without the user sizing it, the list leaves the box's
// rows and width as they were.
TEST_F(LookupDropDownTest, AListTheUserDidNotSizeKeepsTheBoxSize) {
  TLookupComboboxDropDownBoxXo* box = Edit->DropDownBox();
  box->Sizable = true;
  const Integer rows = box->Rows;
  const Integer width = box->Width;
  for (const bool accept : {false, true}) {
    SCOPED_TRACE(accept ? "closed by Enter" : "closed by Esc");
    TPopupDataGridXo* popup = OpenByPress();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(ShownOnScreen(popup, "the list"));
    EXPECT_EQ(popup->Rows(), 3);
    PressKey(accept ? VK_RETURN : VK_ESCAPE);
    ASSERT_FALSE(Edit->ListShown());
    EXPECT_EQ(box->Rows, rows);
    EXPECT_EQ(box->Width, width);
  }
}

// The wheel turned over an open list scrolls it by a row and leaves the
// key and the box's value alone.
TEST_F(LookupDropDownTest, TheWheelOverAnOpenListScrollsItAndKeepsTheKey) {
  for (Integer i = 4; i <= 12; ++i)
    Clients->AppendRecord({i, "Клиент "_a + IntToStr(i), "77" + IntToStr(i)});
  Edit->DropDownBox()->Rows = 5;
  TPopupDataGridXo* popup = OpenByPress();
  ASSERT_NE(popup, nullptr);
  ASSERT_TRUE(ShownOnScreen(popup, "the list"));
  ASSERT_EQ(popup->Rows(), 5);
  const auto firstShown = [&] {
    TGridDataLinkXo* link = popup->DataLink();
    const Integer saved = link->ActiveRecord();
    link->SetActiveRecord(0);
    const Integer first = Clients->RecNo();
    link->SetActiveRecord(saved);
    return first;
  };
  const Integer first = firstShown();
  ASSERT_LT(first, 8);
  HWND window = popup->Handle();
  SystemWheel(window, window->ClientRectInWidget().topLeft() + QPoint(20, 10), -1);
  Application->ProcessMessages();
  EXPECT_EQ(firstShown(), first + 1);
  EXPECT_EQ(VarToStr(popup->KeyValue()), "2");
  EXPECT_TRUE(Edit->ListShown());
  PressKey(VK_ESCAPE);
  EXPECT_EQ(VarToStr(Edit->Value()), "2");
}

// With the columns fitted to the list, a column the user widens by its
// title's edge widens the list by as much: the list's width becomes the
// columns' widths.
TEST_F(LookupDropDownTest, AColumnSizedByTheUserSizesAFittedList) {
  Edit->SetListField("NAME;INN");
  TLookupComboboxDropDownBoxXo* box = Edit->DropDownBox();
  box->ShowTitles = true;
  box->SetOptions(box->Options() + TDBLookupGridXoOptions{dlgColumnResizeXo});
  ASSERT_TRUE(box->AutoFitColWidths);
  TPopupDataGridXo* popup = OpenByPress();
  ASSERT_NE(popup, nullptr);
  ASSERT_TRUE(ShownOnScreen(popup, "the list"));
  const Integer before = popup->ClientWidth();
  const TRect title = popup->CellRect(0, 0);
  const QPoint client = popup->Handle()->ClientRectInWidget().topLeft();
  const Integer y = (title.Top + title.Bottom) / 2;
  SystemDrag(popup->Handle(), client + QPoint(title.Right - 1, y),
             client + QPoint(title.Right + 39, y), [] { Application->ProcessMessages(); });
  ASSERT_TRUE(Edit->ListShown());
  Integer columns = 0;
  for (Integer i = 0; i < popup->ColCount(); ++i)
    columns +=
        popup->ColWidths(i) + (popup->Options().Contains(dgColLines) ? popup->GridLineWidth() : 0);
  EXPECT_GT(popup->ColWidths(0), title.Width() + 30);
  EXPECT_EQ(popup->ClientWidth(), columns);
  EXPECT_GT(popup->ClientWidth(), before + 30);
  PressKey(VK_ESCAPE);
}

// The drop-down box keeps its grid settings on the combo box's drop-down
// grid, reached before the first drop-down too, and copies them from another.
TEST_F(LookupDropDownTest, TheDropDownBoxSettingsAndEventsLiveOnTheGrid) {
  TLookupComboboxDropDownBoxXo* box = Edit->DropDownBox();
  EXPECT_EQ(box->Options(), TDBLookupGridXoOptions{dlgColLinesXo});
  box->SetOptions({dlgRowLinesXo});
  box->UseMultiTitle = true;
  box->SetSortLocal(true);
  std::vector<std::string> painted;
  OnDropDownBoxGetCellParams(Edit) = [&](TObject*, TColumnXo* column, TFont*, TColor& background,
                                         TGridDrawState) {
    painted.push_back(column->FieldName());
    background = clYellow;
  };
  TPopupDataGridXo* popup = OpenByPress();
  EXPECT_EQ(popup->LookupOptions(), TDBLookupGridXoOptions{dlgRowLinesXo});
  EXPECT_TRUE(popup->Options().Contains(dgRowLines));
  EXPECT_FALSE(popup->Options().Contains(dgColLines));
  EXPECT_TRUE(popup->UseMultiTitle());
  EXPECT_TRUE(popup->SortLocal());
  popup->Invalidate();
  popup->Handle()->PaintNow();
  EXPECT_FALSE(painted.empty());
  EXPECT_EQ(painted.front(), "NAME");
  PressKey(VK_ESCAPE);

  auto* other = Add<TDBLookupComboboxXo>(10, 100, 160, 22);
  TLookupComboboxDropDownBoxXo* copy = other->DropDownBox();
  box->Rows = 4;
  box->Sizable = true;
  auto* narrow = new TDataSource(Form);
  box->SetListSource(narrow);
  copy->Assign(box);
  EXPECT_EQ(copy->Rows, 4);
  EXPECT_TRUE(copy->Sizable);
  EXPECT_TRUE(copy->UseMultiTitle);
  EXPECT_EQ(copy->Options(), TDBLookupGridXoOptions{dlgRowLinesXo});
  EXPECT_EQ(copy->ListSource(), narrow);
  // A freed list source leaves both boxes.
  delete narrow;
  EXPECT_EQ(box->ListSource(), nullptr);
  EXPECT_EQ(copy->ListSource(), nullptr);
}

// A list wider than the box drops down under the box's left edge, and under
// its right edge when the box reads right to left.
TEST_F(LookupDropDownTest, TheListAlignsWithTheEdgeTheBoxReadsFrom) {
  // Room on both sides of the editor, away from the screen's edges.
  Form->SetWidth(700);
  Edit->SetLeft(300);
  Application->ProcessMessages();
  Edit->DropDownBox()->Width = Edit->Width() + 120;
  PressAltKey(VK_DOWN);
  ASSERT_TRUE(Edit->ListShown());
  TWinControl* list = Edit->DropDownGrid()->DropDownWindow();
  EXPECT_EQ(ScreenEdges(list).first, ScreenEdges(Edit).first) << "left to right";
  PressKey(VK_ESCAPE);
  Edit->SetBiDiMode(bdRightToLeft);
  PressAltKey(VK_DOWN);
  ASSERT_TRUE(Edit->ListShown());
  EXPECT_EQ(ScreenEdges(list).second, ScreenEdges(Edit).second) << "right to left";
  PressKey(VK_ESCAPE);
  Edit->SetBiDiMode(bdLeftToRight);
}

// The list's data set closed (its fields freed) while the list is down:
// once the list is up again the box holds no field of the closed list, and
// the reopened list works as before.
TEST_F(LookupDropDownTest, AListClosedWhileDownLeavesNoFieldBehind) {
  PressAltKey(VK_DOWN);
  ASSERT_TRUE(Edit->ListShown());
  Clients->Close();
  ASSERT_EQ(Clients->FieldCount(), 0) << "the list's own fields are freed";
  PressKey(VK_ESCAPE);
  EXPECT_FALSE(Edit->ListShown());
  EXPECT_FALSE(Edit->ListActive());
  EXPECT_EQ(Edit->DisplayField(), nullptr);
  EXPECT_TRUE(Edit->ListFields().empty());
  Clients->Open();
  EXPECT_EQ(Edit->Text(), "ИП Петров"_a);
  Edit->SetSelStart(0);
  TypeText("о"_a);
  EXPECT_EQ(Edit->Text(), "ООО Ромашка"_a);
  EXPECT_EQ(VarToStr(Edit->Value()), "1");
}

}  // namespace
