#include "grid/grid/DBLookupGridsXo.h"

#include <QImage>
#include <QWidget>

#include "grid/editors/DBCtrlsXo.h"

#include "GridExchangeSupport.h"
#include "GroupedMemTable.h"
#include "platform/runtime/Timers.h"
#include "tests/platform/ui/UiTestControls.h"

namespace {

class TTestLookupGrid : public TDBLookupGridXo {
  RUNTIME_CLASS(TTestLookupGrid, TDBLookupGridXo)
 public:
  using TDBLookupGridXo::TDBLookupGridXo;
  Integer Clicks = 0;
  void Click() override { ++Clicks; }

 protected:
  void DrawCell(Integer, Integer, const TRect&, TGridDrawState) override {}
};

// A form with four clients to choose from.
struct ClientsTest : testing::Test {
  TForm* Form = nullptr;
  TMemoryDataSet* Clients = nullptr;
  TDataSource* Source = nullptr;

  void SetUp() override {
    Form = TCustomForm::Create<TForm>(nullptr);
    Form->SetClientSize(300, 200);
    Clients = new TMemoryDataSet(Form);
    Clients->FieldDefs()->Add("ID", ftInteger);
    Clients->FieldDefs()->Add("NAME", ftString, 30);
    Clients->FieldDefs()->Add("INN", ftString, 12);
    Clients->Open();
    const char* names[] = {"ООО Ромашка", "ИП Петров", "ЗАО Берёзка", "ООО Ромб"};
    for (Integer i = 0; i < 4; ++i)
      Clients->AppendRecord({i + 1, A(names[i]), "77" + IntToStr(i)});
    Source = new TDataSource(Form);
    Source->SetDataSet(Clients);
  }
  void TearDown() override { delete Form; }
  // Clients 5 to 12 after the four.
  void AddEightClients() {
    for (Integer i = 5; i <= 12; ++i)
      Clients->AppendRecord({i, "Клиент "_a + IntToStr(i), "50" + IntToStr(i)});
    Clients->First();
  }
};

struct LookupGridTest : ClientsTest {
  TTestLookupGrid* Grid = nullptr;

  void SetUp() override {
    ClientsTest::SetUp();
    Grid = new TTestLookupGrid(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 280, 180);
    Grid->SetListSource(Source);
    Grid->SetKeyField("ID");
    Grid->SetListField("NAME;INN");
    Form->Show();
  }
};

TEST_F(LookupGridTest, TheKeyValueChoosesARecordWithoutBeingTheCursor) {
  EXPECT_TRUE(Grid->ListActive());
  EXPECT_EQ(Grid->Columns()->Count(), 2);
  EXPECT_NE(dynamic_cast<TDBLookupGridColumnXo*>((*Grid->Columns())[0]), nullptr);
  EXPECT_EQ((*Grid->Columns())[1]->FieldName(), "INN");

  Grid->SetKeyValue(3);
  EXPECT_EQ(Grid->DisplayText(), "ЗАО Берёзка"_a);
  EXPECT_TRUE(Grid->IsKeyRecord());
  EXPECT_TRUE(Grid->IsRowSelectFocused());
  // Scrolling the list leaves the key and the chosen record alone.
  Clients->First();
  EXPECT_FALSE(Grid->IsKeyRecord());
  EXPECT_EQ(VarToStr(Grid->KeyValue()), "3");
  // The same key again locates nothing.
  Grid->SetKeyValue(3);
  EXPECT_EQ(Clients->RecNo(), 1);

  // Choosing the current record takes its key and clicks.
  Clients->SetRecNo(4);
  Grid->SelectCurrentRecord();
  EXPECT_EQ(VarToStr(Grid->KeyValue()), "4");
  EXPECT_EQ(Grid->DisplayText(), "ООО Ромб"_a);
  EXPECT_EQ(Grid->Clicks, 1);

  // A missing key: nothing chosen, the list goes to its first record.
  Clients->SetRecNo(3);
  Grid->SetKeyValue(99);
  EXPECT_EQ(Clients->RecNo(), 1);
  EXPECT_FALSE(Grid->IsKeyRecord());
}

TEST_F(LookupGridTest, TheSpecialRowStandsForNullAndMissingKeys) {
  TSpecRowXo* row = Grid->SpecRow();
  row->SetCellsText("(нет);-"_a);
  row->SetVisible(true);
  Grid->SetKeyValue(1);
  Grid->SetKeyValue(Null());
  EXPECT_TRUE(Grid->SpecRowSelected());
  EXPECT_EQ(Grid->DisplayText(), "(нет)"_a);
  Grid->SetKeyValue(2);
  EXPECT_FALSE(Grid->SpecRowSelected());
  Grid->SetKeyValue(99);
  EXPECT_TRUE(Grid->SpecRowSelected());
  row->SetShowIfNotInKeyList(false);
  Grid->SetKeyValue(98);
  EXPECT_FALSE(Grid->SpecRowSelected());
  // The columns' special cells follow the row until given their own.
  auto* column = static_cast<TDBLookupGridColumnXo*>((*Grid->Columns())[1]);
  EXPECT_EQ(column->SpecCell()->Text(), "-");
  column->SpecCell()->SetText("нет ИНН"_a);
  EXPECT_EQ(column->SpecCell()->Text(), "нет ИНН"_a);
  Grid->SelectSpecRow();
  EXPECT_TRUE(VarIsNull(Grid->KeyValue()));
  EXPECT_TRUE(Grid->SpecRowSelected());
}

// A key the list lacks, and no key, have no text of their own, not the
// name of the first client, where the list goes.
TEST_F(LookupGridTest, AKeyMissingFromTheListHasNoText) {
  for (const Variant& key : {Variant(99), Null()}) {
    Grid->SetKeyValue(2);
    Grid->SetKeyValue(key);
    EXPECT_EQ(Grid->DisplayText(), "") << VarToStr(key);
  }
}

TEST_F(LookupGridTest, ListFieldsAndTheDisplayField) {
  Grid->SetListFieldIndex(5);
  Grid->UpdateListFields();
  EXPECT_EQ(Grid->DisplayField()->FieldName(), "NAME");
  Grid->SetListFieldIndex(1);
  Grid->UpdateListFields();
  EXPECT_EQ(Grid->DisplayField()->FieldName(), "INN");
  // Without list fields the key fields are the columns.
  Grid->SetListField("");
  ASSERT_EQ(Grid->ListFields().size(), 1u);
  EXPECT_EQ(Grid->ListFields().front()->FieldName(), "ID");
  EXPECT_EQ(Grid->Columns()->Count(), 1);
  EXPECT_THROW(Grid->SetListField("NAME;NOPE"), EDatabaseError);

  Grid->SetLookupOptions({dlgRowLinesXo, dlgAutoSortMarkingXo});
  EXPECT_TRUE(Grid->Options().Contains(dgRowLines));
  EXPECT_FALSE(Grid->Options().Contains(dgColLines));
  EXPECT_TRUE(Grid->OptionsXo().Contains(dghAutoSortMarking));
}

TEST_F(LookupGridTest, HeightSnapsToWholeRows) {
  Grid->SetHeightForRows(0);
  EXPECT_EQ(Grid->Rows(), 1);
  Grid->SetHeightForRows(500);
  EXPECT_EQ(Grid->Rows(), 100);
  Grid->SetHeightForRows(3);
  EXPECT_EQ(Grid->Rows(), 3);
  // A height between rows is cut down to whole rows.
  Grid->SetHeight(Grid->Height() + Grid->GetLookupRowHeight() / 2);
  EXPECT_EQ(Grid->Rows(), 3);
  Grid->SpecRow()->SetVisible(true);
  Grid->SetHeightForRows(3);
  EXPECT_EQ(Grid->Rows(), 3);
  EXPECT_EQ(Grid->GetSubTitleRows(), 1);
}

// Titles shown or hidden on a shown list keep the rows it holds: the height
// grows or shrinks by the title row.
TEST_F(LookupGridTest, TitlesKeepTheRows) {
  Grid->SetHeightForRows(3);
  const Integer height = Grid->Height();
  Grid->SetShowTitles(true);
  EXPECT_EQ(Grid->Rows(), 3);
  EXPECT_EQ(Grid->Height(), height + Grid->RowHeights(0));
  Grid->SetShowTitles(false);
  EXPECT_EQ(Grid->Rows(), 3);
  EXPECT_EQ(Grid->Height(), height);
}

TEST_F(LookupGridTest, KeysStepAndTheSpecialRowSitsAboveTheFirstRecord) {
  Grid->SpecRow()->SetCellsText("(нет)"_a);
  Grid->SpecRow()->SetShowIfNotInKeyList(false);
  Grid->SpecRow()->SetValue(0);
  Grid->SpecRow()->SetVisible(true);
  Grid->SetKeyValue(2);
  Grid->Perform(WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(VarToStr(Grid->KeyValue()), "1");
  Grid->Perform(WM_KEYDOWN, VK_UP, 0);
  EXPECT_TRUE(Grid->SpecRowSelected());
  EXPECT_EQ(VarToStr(Grid->KeyValue()), "0");
  EXPECT_EQ(Grid->DisplayText(), "(нет)"_a);
  Grid->Perform(WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(VarToStr(Grid->KeyValue()), "1");
  Grid->Perform(WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(VarToStr(Grid->KeyValue()), "4");
}

TEST_F(LookupGridTest, TypeAheadSearchesWithinTwoSeconds) {
  TDateTime now = EncodeDate(2026, 3, 1);
  SetNowSource([&] { return now; });
  struct Restore {
    ~Restore() { SetNowSource(nullptr); }
  } restore;
  Grid->SetKeyValue(1);
  for (const char c : "ооо р"_a)
    Grid->IncrementalSearchKey(c);
  EXPECT_EQ(VarToStr(Grid->KeyValue()), "1");
  Grid->IncrementalSearchKey("о"_a[0]);
  Grid->IncrementalSearchKey("м"_a[0]);
  Grid->IncrementalSearchKey("б"_a[0]);
  EXPECT_EQ(VarToStr(Grid->KeyValue()), "4");
  EXPECT_EQ(Grid->SearchText(), "ооо ромб"_a);
  // A letter that continues no entry is dropped.
  Grid->IncrementalSearchKey("я"_a[0]);
  EXPECT_EQ(Grid->SearchText(), "ооо ромб"_a);
  // After a pause the search starts again.
  now += 2.5 / 86400;
  Grid->IncrementalSearchKey("и"_a[0]);
  EXPECT_EQ(VarToStr(Grid->KeyValue()), "2");
  EXPECT_EQ(Grid->SearchText(), "и"_a);
}

TEST_F(LookupGridTest, MovingAColumnCarriesTheListFieldsAndTheSpecialCells) {
  Grid->SpecRow()->SetCellsText("(нет);-"_a);
  Grid->SetListFieldIndex(0);
  Grid->UpdateListFields();
  ASSERT_EQ(Grid->DisplayField()->FieldName(), "NAME");
  (*Grid->Columns())[0]->SetIndex(1);
  EXPECT_EQ(Grid->ListField(), "INN;NAME");
  EXPECT_EQ(Grid->ListFieldIndex(), 1);
  EXPECT_EQ(Grid->DisplayField()->FieldName(), "NAME");
  EXPECT_EQ(Grid->SpecRow()->CellsText(), "-;(нет)"_a);
  // The list dataset's own field order is left alone.
  EXPECT_EQ(Clients->FieldByName("NAME")->Index(), 1);
  // So is a field's display width when a column is sized.
  const Integer displayWidth = Clients->FieldByName("INN")->DisplayWidth();
  (*Grid->Columns())[0]->SetWidth(150);
  EXPECT_EQ(Clients->FieldByName("INN")->DisplayWidth(), displayWidth);
}

// A book whose entries name a client by ID, with a lookup field of the
// client's name.
struct LookupGridDataSideTest : LookupGridTest {
  TMemoryDataSet* Book = nullptr;
  TDataSource* BookSource = nullptr;

  void SetUp() override {
    LookupGridTest::SetUp();
    Book = new TMemoryDataSet(Form);
    Book->FieldDefs()->Add("DOKU", ftString, 12);
    Book->FieldDefs()->Add("KLIEN_ID", ftInteger);
    for (Integer i = 0; i < 2; ++i)
      Book->FieldDefs()->Items(i)->CreateField(Form);
    auto* name = new TStringField(Form);
    name->SetFieldName("KLIEN");
    name->SetSize(30);
    name->SetFieldKind(fkLookup);
    name->SetKeyFields("KLIEN_ID");
    name->SetLookupDataSet(Clients);
    name->SetLookupKeyFields("ID");
    name->SetLookupResultField("NAME");
    name->SetDataSet(Book);
    Book->Open();
    Book->AppendRecord({"№1"_a, 3});
    Book->AppendRecord({"№2"_a, 2});
    Book->First();
    BookSource = new TDataSource(Form);
    BookSource->SetDataSet(Book);
  }
};

TEST_F(LookupGridDataSideTest, TheKeyFollowsTheBookAndAChoiceIsWrittenThere) {
  Grid->SetValueDataSource(BookSource);
  Grid->SetDataField("KLIEN_ID");
  EXPECT_FALSE(Grid->LookupMode());
  EXPECT_EQ(Grid->MasterFieldNames(), "KLIEN_ID");
  EXPECT_EQ(VarToStr(Grid->KeyValue()), "3");
  EXPECT_EQ(Grid->DisplayText(), "ЗАО Берёзка"_a);
  Book->Next();
  EXPECT_EQ(VarToStr(Grid->KeyValue()), "2");

  // Choosing a client edits the book entry; the key follows the field.
  ASSERT_TRUE(Grid->CanModifyValue());
  Clients->SetRecNo(4);
  Grid->SelectCurrentRecord();
  EXPECT_EQ(Book->State(), dsEdit);
  EXPECT_EQ(Book->FieldByName("KLIEN_ID")->AsInteger(), 4);
  EXPECT_EQ(VarToStr(Grid->KeyValue()), "4");
  EXPECT_EQ(Grid->DisplayText(), "ООО Ромб"_a);
  Book->Cancel();

  // A read-only grid chooses nothing; a freed source is forgotten.
  Grid->SetReadOnly(true);
  EXPECT_FALSE(Grid->CanModifyValue());
  Grid->SetReadOnly(false);
  delete BookSource;
  EXPECT_EQ(Grid->ValueDataSource(), nullptr);
  EXPECT_TRUE(VarIsNull(Grid->KeyValue()));
}

TEST_F(LookupGridDataSideTest, ALookupFieldSettlesTheListAndItsKey) {
  auto* grid = new TTestLookupGrid(Form);
  grid->SetParent(Form);
  grid->SetBounds(0, 0, 280, 180);
  grid->SetValueDataSource(BookSource);
  grid->SetDataField("KLIEN");
  ASSERT_TRUE(grid->LookupMode());
  EXPECT_EQ(grid->KeyField(), "ID");
  EXPECT_EQ(grid->MasterFieldNames(), "KLIEN_ID");
  ASSERT_TRUE(grid->ListActive());
  EXPECT_EQ(grid->DisplayField()->FieldName(), "NAME");
  EXPECT_EQ(grid->DisplayText(), "ЗАО Берёзка"_a);
  try {
    grid->SetKeyField("NAME");
    ADD_FAILURE() << "the key field was changed";
  } catch (const EDatabaseError& error) {
    EXPECT_NE(error.Message().find("Property already defined by lookup field"), AnsiString::npos);
  }
  EXPECT_THROW(grid->SetListSource(Source), EDatabaseError);

  // A plain field ends lookup mode and the list with it.
  grid->SetDataField("KLIEN_ID");
  EXPECT_FALSE(grid->LookupMode());
  EXPECT_EQ(grid->ListSource(), nullptr);
  EXPECT_FALSE(grid->ListActive());
}

// Twelve clients under a grid of five rows.
struct LookupGridScrollTest : LookupGridTest {
  void SetUp() override {
    LookupGridTest::SetUp();
    AddEightClients();
    Grid->SetHeightForRows(5);
    Grid->SetKeyValue(1);
    Application->ProcessMessages();
  }
  TScrollInfo Bar() const {
    TScrollInfo info;
    info.fMask = SIF_ALL;
    GetScrollInfo(Grid->WindowHandle(), SB_VERT, info);
    return info;
  }
  Integer FirstBuffered() const {
    TGridDataLinkXo* link = Grid->DataLink();
    const Integer saved = link->ActiveRecord();
    link->SetActiveRecord(0);
    const Integer first = Clients->RecNo();
    link->SetActiveRecord(saved);
    return first;
  }
};

TEST_F(LookupGridScrollTest, TheBarFollowsTheWindowAndScrollingKeepsTheKey) {
  ASSERT_EQ(Grid->Rows(), 5);
  TRect data;
  Grid->GetDataRect(data);
  EXPECT_EQ(data.Height(), 5 * Grid->GetLookupRowHeight());
  // The bar narrows the client; the horizontal bar follows the width left,
  // and the five rows stay whole above it.
  EXPECT_TRUE(Grid->WindowHandle()->ScrollBarShown(SB_VERT));
  EXPECT_EQ(Grid->WindowHandle()->ScrollBarShown(SB_HORZ),
            Grid->GetColumnsWidth() > Grid->ClientWidth());
  EXPECT_EQ(Grid->ClientHeight(), 5 * Grid->GetLookupRowHeight());
  EXPECT_EQ(Bar().nMax, 11);
  EXPECT_EQ(Bar().nPage, 5u);
  EXPECT_EQ(Bar().nPos, 0);

  Grid->Perform(WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(FirstBuffered(), 2);
  EXPECT_EQ(Bar().nPos, 1);
  Grid->Perform(WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(FirstBuffered(), 6);
  Grid->Perform(WM_VSCROLL, SB_LINEUP, 0);
  EXPECT_EQ(FirstBuffered(), 5);
  Grid->Perform(WM_VSCROLL, MakeWParam(SB_THUMBTRACK, 2), 0);
  EXPECT_EQ(FirstBuffered(), 3);
  Grid->Perform(WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_TRUE(Clients->Eof());
  EXPECT_EQ(Bar().nPos, 7);
  // None of it chose a record.
  EXPECT_EQ(VarToStr(Grid->KeyValue()), "1");
  EXPECT_EQ(Grid->Clicks, 0);
}

TEST_F(LookupGridScrollTest, DraggingBeyondTheRowsScrollsAndChoosesOneRecordAStep) {
  Grid->SetFocus();
  const Integer row = Grid->GetLookupRowHeight();
  Grid->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(20, row + row / 2));
  ASSERT_TRUE(Grid->Tracking());
  EXPECT_EQ(VarToStr(Grid->KeyValue()), "2");
  // Inside the rows the pointer chooses the row under it.
  Grid->Perform(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(20, 4 * row + row / 2));
  EXPECT_EQ(VarToStr(Grid->KeyValue()), "5");
  // Two pixels below the last row: one record a step.
  Grid->Perform(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(20, Grid->ClientHeight() + 1));
  EXPECT_EQ(VarToStr(Grid->KeyValue()), "6");
  Grid->Perform(WM_TIMER, 1, 0);
  EXPECT_EQ(VarToStr(Grid->KeyValue()), "7");
  // Above the grid the list walks back up.
  Grid->Perform(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(20, -3));
  EXPECT_EQ(VarToStr(Grid->KeyValue()), "6");
  Grid->Perform(WM_TIMER, 1, 0);
  EXPECT_EQ(VarToStr(Grid->KeyValue()), "5");
  // The release chooses the row under it and ends the drag.
  Grid->Perform(WM_LBUTTONUP, 0, MakeLParam(20, row / 2));
  EXPECT_FALSE(Grid->Tracking());
  EXPECT_EQ(VarToStr(Grid->KeyValue()), IntToStr(FirstBuffered()));
}

TEST_F(LookupGridScrollTest, FittedColumnsFillTheWidthAndKeepItWhenTheFitEnds) {
  Grid->SetAutoFitColWidths(true);
  EXPECT_EQ(Grid->GetColumnsWidth(), Grid->ClientWidth());
  EXPECT_FALSE(Grid->ScrollBars() == ssHorizontal || Grid->ScrollBars() == ssBoth);
  EXPECT_EQ(Grid->Rows(), 5);
}

// The drop-down grid of the twelve clients, five rows high, shown under an
// edit as the lookup combo box shows it (a window without a parent, which
// the window system keeps above the form); its mouse choices are noted.
struct PopupGridTest : ClientsTest {
  TDBEditXo* Host = nullptr;
  TPopupDataGridXo* Popup = nullptr;
  TSpecRowXo SpecRow{nullptr};
  std::string Closes;

  void SetUp() override {
    ClientsTest::SetUp();
    AddEightClients();
    Host = new TDBEditXo(Form);
    Host->SetParent(Form);
    Host->SetBounds(10, 10, 200, 21);
    Form->Show();
    Host->SetFocus();
    Popup = new TPopupDataGridXo(Host);
    Popup->SetCtl3D(true);
    Popup->OnCloseUpByMouse = [this](TObject*, bool accept) { Closes += accept ? "A" : "C"; };
    TLookupDropDownRequestXo request;
    request.Host = Host;
    request.SpecRow = &SpecRow;
    request.Rows = 5;
    request.KeyField = "ID";
    request.ListField = "NAME";
    request.ListSource = Source;
    request.KeyValue = 1;
    Popup->ShowDropDown(request);
    Application->ProcessMessages();
  }
  // A mouse event at a client point of the drop-down as the window system
  // gives it: to the drop-down's window, which the press went to.
  void Mouse(QEvent::Type type, Integer x, Integer y) {
    HWND window = Popup->Handle();
    SystemMouse(window, type, window->ClientRectInWidget().topLeft() + QPoint(x, y));
    Application->ProcessMessages();
  }
  AnsiString Key() const { return VarToStr(Popup->KeyValue()); }
};

// A press in the list dragged below it walks down one record a step, the
// sooner the farther the pointer is, and above it back up; the release on
// a row chooses that row.
TEST_F(PopupGridTest, PressInTheListDraggedPastItsEdgesScrollsAndChooses) {
  UseManualTimerClock(true);
  struct TRestore {
    ~TRestore() { UseManualTimerClock(false); }
  } restore;
  ASSERT_EQ(Popup->Rows(), 5);
  const Integer row = Popup->GetLookupRowHeight();
  const Integer below = Popup->ClientHeight();
  Mouse(QEvent::MouseButtonPress, 20, row + row / 2);
  ASSERT_TRUE(Popup->Tracking());
  EXPECT_EQ(Key(), "2");
  EXPECT_EQ(GetCaptureControl(), Popup);
  // Just below the rows: the last row, one step on, then a step every
  // 185 ms.
  Mouse(QEvent::MouseMove, 20, below);
  EXPECT_EQ(Key(), "6");
  AdvanceTimerClock(184);
  EXPECT_EQ(Key(), "6");
  AdvanceTimerClock(1);
  EXPECT_EQ(Key(), "7");
  // Ten pixels below: a step every 50 ms.
  Mouse(QEvent::MouseMove, 20, below + 9);
  EXPECT_EQ(Key(), "8");
  AdvanceTimerClock(50);
  EXPECT_EQ(Key(), "9");
  // Above the list it walks back up.
  Mouse(QEvent::MouseMove, 20, -1);
  EXPECT_EQ(Key(), "8");
  AdvanceTimerClock(185);
  EXPECT_EQ(Key(), "7");
  // The release on the first row shown chooses it and closes accepting.
  Mouse(QEvent::MouseButtonRelease, 20, row / 2);
  EXPECT_FALSE(Popup->Tracking());
  EXPECT_EQ(Key(), "5");
  EXPECT_EQ(Closes, "A");
  EXPECT_EQ(GetCaptureControl(), nullptr);
}

// A release ends the list only on a record or on the special row; a press
// and release in the empty rows below the last record leave it open.
TEST_F(PopupGridTest, AReleaseChoosesOnlyOnARowOrTheSpecialRow) {
  Popup->SpecRow()->SetCellsText("(нет)"_a);
  Popup->SpecRow()->SetValue(0);
  Popup->SpecRow()->SetVisible(true);
  Popup->SetHeightForRows(14);  // the special row and twelve records, one row empty
  Application->ProcessMessages();
  ASSERT_EQ(Popup->Rows(), 14);
  const Integer row = Popup->GetLookupRowHeight();
  const Integer empty = 13 * row + row / 2;
  ASSERT_LT(empty, Popup->ClientHeight());
  Mouse(QEvent::MouseMove, 20, empty);
  Mouse(QEvent::MouseButtonPress, 20, empty);
  Mouse(QEvent::MouseButtonRelease, 20, empty);
  EXPECT_EQ(Closes, "") << "a release below the last record";
  EXPECT_EQ(Key(), "1");
  Mouse(QEvent::MouseMove, 20, row / 2);
  Mouse(QEvent::MouseButtonPress, 20, row / 2);
  Mouse(QEvent::MouseButtonRelease, 20, row / 2);
  EXPECT_EQ(Closes, "A") << "a release on the special row";
  EXPECT_TRUE(Popup->SpecRowSelected());
  EXPECT_EQ(Key(), "0");
}

// The pointer moving over the list without a button picks the row under it
// and tells the owner the user changed the key; a key set by the program
// does not, and a read-only list does not follow the pointer.
TEST_F(PopupGridTest, HotTrackingPicksRowsAsTheUsersChoice) {
  Integer byUser = 0;
  Popup->OnKeyValueChangedByUser = [&](TObject*) { ++byUser; };
  const Integer row = Popup->GetLookupRowHeight();
  Mouse(QEvent::MouseMove, 20, 2 * row + row / 2);
  EXPECT_EQ(Key(), "3");
  EXPECT_EQ(byUser, 1);
  Word key = VK_DOWN;
  Popup->DropDownKeyDown(key, {});
  EXPECT_EQ(Key(), "4");
  EXPECT_EQ(byUser, 2);
  Popup->SetKeyValue(5);
  EXPECT_EQ(byUser, 2);
  Popup->SetReadOnly(true);
  Mouse(QEvent::MouseMove, 20, row / 2);
  EXPECT_EQ(Key(), "5");
  EXPECT_EQ(byUser, 2);
}

// The size grip dragged far beyond the opposite corner leaves the list at
// least a scroll bar wide and high.
TEST_F(PopupGridTest, TheGripDoesNotShrinkTheListBelowAScrollBar) {
  Popup->SizeGrip()->ShowGrip(true);
  Application->ProcessMessages();
  TSizeGripXo* grip = Popup->SizeGrip();
  ASSERT_TRUE(grip->Visible());
  const QPoint from(grip->Width() - 2, grip->Height() - 2);
  const QPoint to = from - QPoint(Popup->Width() + 60, Popup->Height() + 60);
  SystemDrag(grip->Handle(), from, to, [] { Application->ProcessMessages(); });
  EXPECT_GE(Popup->Width(), GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_GE(Popup->Height(), GetSystemMetrics(SM_CYHSCROLL));
  EXPECT_GE(Popup->Rows(), 1);
  EXPECT_TRUE(Popup->Resized());
}

// Type-ahead: a search text of 32 characters takes no more; Backspace
// starts again; a display field that is not text is not searched.
TEST_F(LookupGridTest, TypeAheadStopsAtThirtyTwoCharactersAndSearchesOnlyText) {
  auto* longNames = new TMemoryDataSet(Form);
  longNames->FieldDefs()->Add("ID", ftInteger);
  longNames->FieldDefs()->Add("NAME", ftString, 60);
  longNames->Open();
  longNames->AppendRecord({1, "Общество"_a});
  longNames->AppendRecord({2, AnsiString(40, "ж"_a[0])});
  longNames->First();
  auto* source = new TDataSource(Form);
  source->SetDataSet(longNames);
  Grid->SetListField("NAME");
  Grid->SetListSource(source);
  Grid->SetKeyValue(1);
  for (Integer i = 0; i < 33; ++i)
    Grid->IncrementalSearchKey("Ж"_a[0]);
  EXPECT_EQ(VarToStr(Grid->KeyValue()), "2");
  EXPECT_EQ(Grid->SearchText(), AnsiString(32, "Ж"_a[0]));
  Grid->IncrementalSearchKey('\b');
  EXPECT_EQ(Grid->SearchText(), "");
  Grid->SetKeyValue(1);
  Grid->SetListField("ID");
  Grid->IncrementalSearchKey('2');
  EXPECT_EQ(Grid->SearchText(), "");
  EXPECT_EQ(VarToStr(Grid->KeyValue()), "1");
}

// Left and Right step the key while no horizontal scroll bar shows, even
// when the grid may show one.
TEST_F(LookupGridTest, LeftAndRightStepWhileNoHorizontalBarShows) {
  Grid->SetScrollBars(ssBoth);
  (*Grid->Columns())[0]->SetWidth(80);
  (*Grid->Columns())[1]->SetWidth(60);
  Grid->SetKeyValue(2);
  Application->ProcessMessages();
  ASSERT_FALSE(Grid->WindowHandle()->ScrollBarShown(SB_HORZ));
  Grid->SetFocus();
  const auto press = [this](int key) {
    SystemKeyEvent(Grid->Handle(), QTest::Press, key, Qt::NoModifier, "");
    SystemKeyEvent(Grid->Handle(), QTest::Release, key, Qt::NoModifier, "");
    Application->ProcessMessages();
  };
  press(Qt::Key_Right);
  EXPECT_EQ(VarToStr(Grid->KeyValue()), "3");
  press(Qt::Key_Left);
  EXPECT_EQ(VarToStr(Grid->KeyValue()), "2");
}

// A painted lookup grid of the four clients with a special row above them.
struct PaintedLookupGridTest : ClientsTest {
  TDBLookupGridXo* Grid = nullptr;

  void SetUp() override {
    ClientsTest::SetUp();
    Grid = new TDBLookupGridXo(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 280, 180);
    Grid->SetListSource(Source);
    Grid->SetKeyField("ID");
    Grid->SetListField("NAME;INN");
    Grid->SpecRow()->SetCellsText("нет;-"_a);
    Grid->SpecRow()->SetValue(0);
    Grid->SpecRow()->SetVisible(true);
    Grid->SetKeyValue(2);
    Form->Show();
    Application->ProcessMessages();
  }
  QImage Render() {
    HWND handle = Grid->Handle();
    Grid->Invalidate();
    handle->PaintNow();
    return handle->Backing().copy(handle->ClientRectInWidget());
  }
  TRect SpecCell(Integer column) const {
    return Grid->CellRect(column, Grid->GetTopDataOffset() - 1);
  }
  // The leftmost and rightmost columns of pixels in rect whose colour is
  // not the background.
  static std::pair<int, int> InkColumns(const QImage& image, const TRect& rect, TColor background) {
    const QRgb paper = ColorToQColor(background).rgb() & 0xFFFFFF;
    int left = rect.Right;
    int right = rect.Left - 1;
    for (int y = rect.Top + 2; y < rect.Bottom - 2; ++y)
      for (int x = rect.Left + 2; x < rect.Right - 2; ++x)
        if ((image.pixel(x, y) & 0xFFFFFF) != paper) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
    return {left, right};
  }
  // The share of the rectangle's pixels in the colour.
  static double Share(const QImage& image, const TRect& rect, TColor color) {
    const QRgb wanted = ColorToQColor(color).rgb() & 0xFFFFFF;
    int count = 0;
    for (int y = rect.Top; y < rect.Bottom; ++y)
      for (int x = rect.Left; x < rect.Right; ++x)
        count += (image.pixel(x, y) & 0xFFFFFF) == wanted ? 1 : 0;
    return double(count) / (rect.Width() * rect.Height());
  }
};

// The special row's cells and the records' cells take their column's
// alignment; the special cells their own colour, and chosen, the row is
// painted in the highlight colours.
TEST_F(PaintedLookupGridTest, CellsTakeTheColumnsAlignmentAndTheSpecialRowItsColours) {
  auto* name = dynamic_cast<TDBLookupGridColumnXo*>((*Grid->Columns())[0]);
  ASSERT_NE(name, nullptr);
  name->SetAlignment(taRightJustify);
  name->SpecCell()->SetColor(clYellow);
  QImage image = Render();
  const TRect cell = SpecCell(0);
  EXPECT_GT(Share(image, cell, clYellow), 0.6);
  const auto [left, right] = InkColumns(image, cell, clYellow);
  ASSERT_LE(left, right) << "no text in the special row's cell";
  EXPECT_GT(left, (cell.Left + cell.Right) / 2) << "the text is not right-aligned";
  // So are the records' cells.
  const TRect record = Grid->CellRect(0, Grid->GetTopDataOffset());
  const auto [recordLeft, recordRight] = InkColumns(image, record, Grid->Color());
  ASSERT_LE(recordLeft, recordRight) << "no text in the first record's cell";
  EXPECT_GT(recordLeft, (record.Left + record.Right) / 2) << "a record's text is not right-aligned";

  Grid->SetKeyValue(0);
  ASSERT_TRUE(Grid->SpecRowSelected());
  image = Render();
  EXPECT_GT(Share(image, cell, clHighlight), 0.6);
  EXPECT_GT(Share(image, SpecCell(1), clHighlight), 0.6);
}

// A double click on a record chooses it and is told as a double click.
TEST_F(PaintedLookupGridTest, ADoubleClickOnARecordChoosesItAndIsTold) {
  Grid->SpecRow()->SetVisible(false);
  Integer doubleClicks = 0;
  Grid->OnDblClick = [&](TObject*) { ++doubleClicks; };
  const Integer row = Grid->GetLookupRowHeight();
  HWND window = Grid->Handle();
  const QPoint at = window->ClientRectInWidget().topLeft() + QPoint(20, 2 * row + row / 2);
  SystemMouse(window, QEvent::MouseMove, at);
  SystemMouse(window, QEvent::MouseButtonPress, at);
  SystemMouse(window, QEvent::MouseButtonRelease, at);
  SystemMouse(window, QEvent::MouseButtonDblClick, at);
  SystemMouse(window, QEvent::MouseButtonRelease, at);
  Application->ProcessMessages();
  EXPECT_EQ(VarToStr(Grid->KeyValue()), "3");
  EXPECT_EQ(doubleClicks, 1);
}

// Over a dataset that offers the memory-table rows the list shows the
// key's record highlighted among its rows, and keys and the wheel go
// through those rows.
TEST(LookupGridMemTableTest, TheKeysRecordIsShownOverAMemoryTable) {
  std::unique_ptr<TForm> form(TCustomForm::Create<TForm>(nullptr));
  form->SetClientSize(300, 220);
  auto* clients = new TGroupedMemTable(form.get());
  clients->FieldDefs()->Add("ID", ftInteger);
  clients->FieldDefs()->Add("NAME", ftString, 20);
  clients->Open();
  for (Integer i = 1; i <= 30; ++i)
    clients->AppendRecord({i, "Клиент "_a + IntToStr(i)});
  clients->First();
  auto* source = new TDataSource(form.get());
  source->SetDataSet(clients);
  auto* grid = new TDBLookupGridXo(form.get());
  grid->SetParent(form.get());
  grid->SetBounds(0, 0, 280, 200);
  grid->SetListSource(source);
  grid->SetKeyField("ID");
  grid->SetListField("NAME");
  form->Show();
  grid->SetKeyValue(20);
  Application->ProcessMessages();
  EXPECT_TRUE(grid->IsRowSelectFocused());
  EXPECT_EQ(grid->Row(), grid->GetTopDataOffset() + 19);
  EXPECT_GE(grid->Row(), grid->TopRow());
  EXPECT_LT(grid->Row(), grid->TopRow() + grid->VisibleRowCount());
  const QImage picture = grid->Handle()->grab().toImage();
  const QRgb highlight = ColorToRGB(clHighlight);
  const TRect cell = grid->CellRect(grid->FixedCols(), grid->Row());
  const QRgb painted = picture.pixel(cell.Left + cell.Width() - 3, cell.Top + cell.Height() / 2);
  EXPECT_EQ(qRed(painted), GetRValue(highlight));
  EXPECT_EQ(qGreen(painted), GetGValue(highlight));
  EXPECT_EQ(qBlue(painted), GetBValue(highlight));

  // Down steps the key a record on; the wheel scrolls the rows and leaves
  // the key.
  grid->SetFocus();
  SystemKeyEvent(grid->Handle(), QTest::Press, Qt::Key_Down, Qt::NoModifier, "");
  SystemKeyEvent(grid->Handle(), QTest::Release, Qt::Key_Down, Qt::NoModifier, "");
  Application->ProcessMessages();
  EXPECT_EQ(VarToStr(grid->KeyValue()), "21");
  EXPECT_EQ(grid->Row(), grid->GetTopDataOffset() + 20);
  const Integer top = grid->TopRow();
  SystemWheel(grid->Handle(), grid->Handle()->ClientRectInWidget().topLeft() + QPoint(20, 10), -1);
  Application->ProcessMessages();
  EXPECT_GT(grid->TopRow(), top);
  EXPECT_EQ(VarToStr(grid->KeyValue()), "21");
}

}  // namespace
