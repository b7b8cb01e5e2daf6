// The row panel's layout, fitting, order and hit tests, and opening and
// placing the row detail panel.
#include <QImage>

#include "DBGridTestSupport.h"
#include "platform/runtime/Timers.h"
#include "platform/ui/Themes.h"
#include "platform/ui/WidgetBridge.h"
#include "tests/grid/grid/RowAccessDataSet.h"
#include "tests/platform/ui/UiTestControls.h"
#include "tests/support/OnScreen.h"

namespace {

using DBGridRowPanelTest = DBGridFixture;

TEST_F(DBGridRowPanelTest, CellsArePlacedByLineAndPosition) {
  TColumnXo* name = Grid->FieldColumns("NAME");
  TColumnXo* sum = Grid->FieldColumns("SUMMA");
  TColumnXo* note = Grid->FieldColumns("NOTE");
  name->SetWidth(100);
  sum->SetWidth(50);
  note->SetWidth(70);
  note->SetPanelLineCount(2);
  Grid->CalcRowPanelLayout();
  EXPECT_EQ(name->PanelCell().Left, 0);
  EXPECT_EQ(sum->PanelCell().Left, 101);
  EXPECT_EQ(note->PanelCell().Left, 152);
  const Integer step = Grid->CalcDefaultTitleRowHeight() + Grid->GridLineWidth();
  EXPECT_EQ(note->PanelCell().Height(), 2 * step - 1);
  EXPECT_EQ(Grid->RowPanel()->Width(), 222);
  EXPECT_EQ(Grid->RowPanel()->Height(), 2 * step - 1);

  // The name goes to the second line: the sum starts the first, the note
  // spans both and starts after the widest of them.
  name->SetPanelLine(1);
  Grid->CalcRowPanelLayout();
  EXPECT_EQ(sum->PanelCell().Left, 0);
  EXPECT_EQ(name->PanelCell(), Rect(0, step, 100, 2 * step - 1));
  EXPECT_EQ(note->PanelCell().Left, 101);
  // Hit tests: the note on either of its lines, nothing beside the sum.
  EXPECT_EQ(Grid->FindPanelColumnAt(TPoint{120, step + 3}, true), note);
  EXPECT_EQ(Grid->FindPanelColumnAt(TPoint{120, 3}, true), note);
  EXPECT_EQ(Grid->FindPanelColumnAt(TPoint{70, 3}, true), nullptr);
  TRect r;
  EXPECT_EQ(Grid->FindPanelColumnRectAt(TPoint{5, 3}, r, false), sum);
  EXPECT_EQ(r, sum->PanelCell());

  // Columns take the panel's order; a hidden column takes no room and goes
  // before a visible one at the same place.
  name->SetPanelLine(0);
  name->SetVisible(false);
  Grid->CalcRowPanelLayout();
  Grid->ReorderColumnsByPanelPosition();
  EXPECT_EQ(name->PanelCell().Width(), 0);
  EXPECT_EQ(name->Index(), 0);
  EXPECT_EQ(sum->Index(), 1);
  EXPECT_EQ(note->Index(), 2);
}

TEST_F(DBGridRowPanelTest, FittingSharesTheLineByOldWidths) {
  TColumnXo* name = Grid->FieldColumns("NAME");
  TColumnXo* sum = Grid->FieldColumns("SUMMA");
  TColumnXo* note = Grid->FieldColumns("NOTE");
  name->SetWidth(100);
  sum->SetWidth(50);
  note->SetPanelLine(1);
  note->SetWidth(40);
  note->SetAutoFitColWidth(false);
  Grid->FitRowPanelWidths(301);
  // 301 shared as 100 : 50 over widths with their lines (152).
  EXPECT_EQ(name->Width(), 198);
  EXPECT_EQ(sum->Width(), 99);
  EXPECT_EQ(note->Width(), 40);
}

TEST_F(DBGridRowPanelTest, DetailPanelOpensWithConsentAndFitsTheClient) {
  TRowDetailPanelXo* panel = Grid->RowDetailPanel();
  panel->SetActive(true);
  Integer hideRequests = 0;
  bool allowHide = false;
  Grid->OnRowDetailPanelHide = [&](TCustomDBGridXo*, bool& canHide) {
    ++hideRequests;
    canHide = allowHide;
  };
  panel->SetShown(true);
  ASSERT_TRUE(panel->Shown());
  const TRect row = Grid->CellRect(Grid->LeftCol(), Grid->Row());
  panel->SetWidth(5000);
  TRect r = panel->PanelRect();
  EXPECT_EQ(r.Top, row.Top + Grid->DefaultDataRowHeight());
  EXPECT_EQ(r.Left, row.Left + 18);
  EXPECT_EQ(r.Right, Grid->ClientWidth());
  panel->SetHeight(0);
  EXPECT_EQ(panel->PanelRect().Bottom, Grid->ClientHeight());
  // A panel that fills to the bottom grows with the grid.
  Grid->SetHeight(Grid->Height() + 30);
  EXPECT_EQ(Grid->RowDetailPanelControl()->BoundsRect().Bottom, Grid->ClientHeight());
  TRowDetailPanelControlXo* container = Grid->RowDetailPanelControl();
  EXPECT_EQ(container->Name(), "RowDetailData");
  EXPECT_TRUE(container->Visible());
  EXPECT_EQ(container->BoundsRect(), panel->PanelRect());
  // The current row grows by the panel, so the rows below move under it.
  EXPECT_EQ(Grid->RowHeights(Grid->Row()), Grid->DefaultDataRowHeight() + container->Height());

  // A refused close keeps it open.
  panel->SetShown(false);
  EXPECT_TRUE(panel->Shown());
  allowHide = true;
  panel->SetShown(false);
  EXPECT_FALSE(panel->Shown());
  EXPECT_EQ(hideRequests, 2);
  EXPECT_TRUE(gridrect::IsEmpty(panel->PanelRect()));
  EXPECT_FALSE(container->Visible());
  EXPECT_EQ(Grid->RowHeights(Grid->Row()), Grid->DefaultDataRowHeight());
  // Moving to another record closes an open panel.
  panel->SetShown(true);
  Data->Next();
  EXPECT_FALSE(panel->Shown());
  EXPECT_EQ(hideRequests, 3);
  // So does a change of the data that makes another record current, and
  // closing the dataset.
  panel->SetShown(true);
  Data->Delete();
  EXPECT_FALSE(panel->Shown());
  panel->SetShown(true);
  Data->Close();
  EXPECT_FALSE(panel->Shown());
  EXPECT_FALSE(container->Visible());
  Data->Open();

  // An empty dataset opens it only when the handler allows.
  while (!Data->IsEmpty())
    Data->Delete();
  panel->SetShown(true);
  EXPECT_FALSE(panel->Shown());
  Grid->OnRowDetailPanelShow = [](TCustomDBGridXo*, bool& canShow) { canShow = true; };
  panel->SetShown(true);
  EXPECT_TRUE(panel->Shown());
}

// The open panel takes the grid's colour as soon as ParentColor is set, and
// its own again when it is cleared; a grid read from a form with no row
// panel settings given switches the row panel on.
TEST_F(DBGridRowPanelTest, ParentColorRecoloursAnOpenPanelAndNoSettingsWhileLoadingSwitchOn) {
  TRowDetailPanelXo* panel = Grid->RowDetailPanel();
  panel->SetActive(true);
  panel->SetColor(clYellow);
  Grid->SetColor(clAqua);
  panel->SetShown(true);
  TRowDetailPanelControlXo* container = Grid->RowDetailPanelControl();
  // The colour the screen shows in the middle of the open panel.
  const auto shows = [container](QColor colour) {
    return WaitUntil("the panel to show " + colour.name().toStdString(), [&] {
      const QImage seen = OnScreen(container);
      return !seen.isNull() && seen.pixelColor(seen.width() / 2, seen.height() / 2) == colour;
    });
  };
  EXPECT_TRUE(shows(QColor(255, 255, 0)));  // its own yellow
  panel->SetParentColor(true);
  EXPECT_TRUE(shows(QColor(0, 255, 255)));  // the grid's aqua
  panel->SetColor(clLime);
  EXPECT_FALSE(panel->ParentColor());
  EXPECT_TRUE(shows(QColor(0, 255, 0)));

  Grid->SetLoading(true);
  Grid->SetRowPanel(nullptr);
  Grid->SetLoading(false);
  EXPECT_TRUE(Grid->RowPanel()->Active());
}

// A panel opened on the last row on screen brings the row up with it;
// closed, it gives the rows back.
TEST_F(DBGridRowPanelTest, APanelOpenedLowInTheGridComesIntoView) {
  TRowDetailPanelXo* panel = Grid->RowDetailPanel();
  panel->SetActive(true);
  Grid->SetFocus();
  Application->ProcessMessages();
  while (Grid->Row() < Grid->RowCount() - 1)
    PressKey(VK_DOWN);
  const Integer top = Grid->TopRow();
  PressKey(VK_ADD);
  ASSERT_TRUE(panel->Shown());
  TRowDetailPanelControlXo* container = Grid->RowDetailPanelControl();
  EXPECT_GT(Grid->TopRow(), top);
  EXPECT_EQ(container->Height(), panel->Height());
  EXPECT_LE(container->Top() + container->Height(), Grid->ClientHeight());
  EXPECT_EQ(container->Top(), Grid->CellRect(1, Grid->Row()).Top + Grid->DefaultDataRowHeight());
  PressKey(VK_SUBTRACT);
  EXPECT_FALSE(panel->Shown());
  EXPECT_EQ(Grid->TopRow(), top);
}

// Numpad keys open and close the current record's panel without typing into
// the cell; Down and Ctrl+Down take the focus into the panel; a panel that
// refuses to close keeps the grid on its record.
TEST_F(DBGridRowPanelTest, KeysOpenTheDetailPanelAndTakeTheFocusIntoIt) {
  TRowDetailPanelXo* panel = Grid->RowDetailPanel();
  panel->SetActive(true);
  auto* edit = new TEdit(Form);
  edit->SetParent(Grid->RowDetailPanelControl());
  edit->SetBounds(4, 4, 120, 22);
  bool allowHide = true;
  Grid->OnRowDetailPanelHide = [&](TCustomDBGridXo*, bool& canHide) { canHide = allowHide; };
  Grid->SetFocus();
  Application->ProcessMessages();
  PressKey(VK_ADD);
  EXPECT_TRUE(panel->Shown());
  EXPECT_FALSE(Grid->EditorMode());
  PressKey(VK_SUBTRACT);
  EXPECT_FALSE(panel->Shown());
  PressKey(VK_MULTIPLY);
  EXPECT_TRUE(panel->Shown());
  EXPECT_FALSE(Grid->EditorMode());
  EXPECT_EQ(Data->FieldByName("NAME")->AsString(), "Клиент 1"_a);
  PressKey(VK_DOWN);
  EXPECT_TRUE(edit->Focused());
  EXPECT_EQ(Data->RecNo(), 1);

  Grid->SetFocus();
  allowHide = false;
  PressKey(VK_NEXT);
  EXPECT_EQ(Data->RecNo(), 1);
  EXPECT_TRUE(panel->Shown());
  allowHide = true;
  PressKey(VK_NEXT);
  EXPECT_GT(Data->RecNo(), 1);
  EXPECT_FALSE(panel->Shown());

  PressKey(VK_DOWN, {ssCtrl});
  EXPECT_TRUE(panel->Shown());
  EXPECT_TRUE(edit->Focused());
  // Ctrl+Up in the panel's edit goes back to the grid; a plain Up stays in the edit.
  PressKey(VK_UP);
  EXPECT_TRUE(edit->Focused());
  PressKey(VK_UP, {ssCtrl});
  EXPECT_TRUE(Grid->Focused());
  EXPECT_TRUE(panel->Shown());
  PressKey(VK_MULTIPLY);
  EXPECT_FALSE(panel->Shown());
  // A record without a panel: the keys change nothing.
  Grid->OnCheckRowHaveDetailPanel = [](TCustomDBGridXo*, bool& has) { has = false; };
  const Integer recNo = Data->RecNo();
  PressKey(VK_ADD);
  PressKey(VK_DOWN, {ssCtrl});
  EXPECT_FALSE(panel->Shown());
  EXPECT_EQ(Data->RecNo(), recNo);
}

// Data lines 40 pixels tall (rows read one by one, each as tall as the
// grid asks): the open panel lies under the whole data line.
TEST_F(DBGridRowPanelTest, AnOpenPanelLiesUnderATallDataLine) {
  auto* rows = new TRowAccessDataSet(Form);
  rows->FieldDefs()->Add("NAME", ftString, 30);
  rows->FieldDefs()->Add("SUMMA", ftFloat);
  rows->FieldDefs()->Add("NOTE", ftString, 20);
  rows->Open();
  for (Integer i = 1; i <= 5; ++i)
    rows->AppendRecord({"Клиент "_a + std::to_string(i), i * 100.0, Variant()});
  rows->First();
  Grid->SetOptionsXo(Grid->OptionsXo() + TDBGridXoOptions{dghAutoFitRowHeight});
  Grid->OnGetRowHeight = [](TObject*, Integer& height) { height = 40; };
  Source->SetDataSet(rows);
  TRowDetailPanelXo* panel = Grid->RowDetailPanel();
  panel->SetActive(true);
  panel->SetShown(true);
  ASSERT_TRUE(panel->Shown());
  const TRect row = Grid->CellRect(0, Grid->Row());
  EXPECT_EQ(Grid->RowDetailPanelControl()->Top(), row.Top + 40);
  EXPECT_EQ(Grid->RowHeights(Grid->Row()), 40 + panel->Height());
  Source->SetDataSet(Data);
}

// With the detail panel open, the current row is painted in its data line
// only: its selection and indicator arrow stay there, and beside the panel,
// below the data line, the grid shows its background (the indicator and the
// detail button's strip), as the screen shows them.
TEST_F(DBGridRowPanelTest, TheCurrentRowIsCutToItsDataLineBesideAnOpenPanel) {
  struct ClassicLook {
    ClassicLook() { SetThemesEnabled(false); }
    ~ClassicLook() { SetThemesEnabled(true); }
  } classic;
  Grid->SetVisible(false);
  auto* grid = new TDBGridXo(Form);
  grid->SetBorderStyle(bsNone);
  grid->SetParent(Form);
  grid->SetBounds(0, 0, 400, 260);
  grid->SetDataSource(Source);
  grid->SetOptions(grid->Options().Include(dgRowSelect));
  for (const char* name : {"NAME", "SUMMA"})
    grid->Columns()->Add()->SetFieldName(name);
  grid->RowDetailPanel()->SetActive(true);
  grid->RowDetailPanel()->SetHeight(90);
  grid->SetFocus();
  Data->SetRecNo(2);
  grid->RowDetailPanel()->SetShown(true);
  ASSERT_TRUE(grid->RowDetailPanel()->Shown());
  ASSERT_TRUE(ShownOnScreen(grid, "the grid with its detail panel"));
  const QImage seen = OnScreen(grid);
  const QRgb background = ColorToQColor(grid->Color()).rgb();
  const QRgb selection = ColorToQColor(clHighlight).rgb();
  const Integer line = grid->DefaultDataRowHeight();
  const TRect indicator = grid->CellRect(0, grid->Row());
  const TRect first = grid->CellRect(grid->IndicatorOffset(), grid->Row());
  const TRect panel = grid->RowDetailPanel()->PanelRect();
  ASSERT_GT(indicator.Bottom - indicator.Top, line + 60);
  // Pixels of the area other than the colour, and pixels of it.
  const auto count = [&](const TRect& r, QRgb colour, bool same) {
    Integer n = 0;
    for (Integer y = r.Top; y < r.Bottom; ++y)
      for (Integer x = r.Left; x < r.Right; ++x)
        n += ((seen.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) == same ? 1 : 0;
    return n;
  };
  const TRect indicatorBelow =
      Rect(indicator.Left + 1, first.Top + line + 2, indicator.Right - 2, indicator.Bottom - 2);
  const TRect stripBelow =
      Rect(first.Left + 1, first.Top + line + 2, panel.Left - 1, first.Bottom - 2);
  EXPECT_EQ(count(indicatorBelow, background, false), 0) << "the indicator below the data line";
  EXPECT_EQ(count(stripBelow, background, false), 0) << "the button strip below the data line";
  // In the data line the arrow and the selection show.
  const TRect indicatorLine =
      Rect(indicator.Left + 1, indicator.Top + 1, indicator.Right - 2, indicator.Top + line - 1);
  Integer dark = 0;
  for (Integer y = indicatorLine.Top; y < indicatorLine.Bottom; ++y)
    for (Integer x = indicatorLine.Left; x < indicatorLine.Right; ++x)
      dark += QColor(seen.pixel(x, y)).lightness() < 110 ? 1 : 0;
  EXPECT_GT(dark, 5) << "the arrow";
  const TRect dataLine =
      Rect(first.Left + 20, first.Top + 1, first.Right - 2, first.Top + line - 1);
  EXPECT_GT(count(dataLine, selection, true), 40) << "the selection in the data line";
}

class TPanelGrid : public TDBGridXo {
  RUNTIME_CLASS(TPanelGrid, TDBGridXo)
 public:
  using TCustomDBGridXo::CalcEditorRect;
  using TDBGridXo::TDBGridXo;
};

TEST_F(DBGridRowPanelTest, TheDetailButtonOpensAndClosesThePanel) {
  Grid->RowDetailPanel()->SetActive(true);
  Grid->SetFocus();
  auto click = [&](Integer dataRow, Integer dx) {
    const TRect r = Grid->CellRect(Grid->IndicatorOffset(), Grid->GetTopDataOffset() + dataRow);
    SystemClientClick(Grid->Handle(), r.Left + dx, (r.Top + r.Bottom) / 2);
    Application->ProcessMessages();
  };
  // On another record the press moves there and opens its panel.
  click(2, 5);
  EXPECT_EQ(Data->RecNo(), 3);
  EXPECT_TRUE(Grid->RowDetailPanel()->Shown());
  // On the current record it closes the panel again.
  click(2, 5);
  EXPECT_EQ(Data->RecNo(), 3);
  EXPECT_FALSE(Grid->RowDetailPanel()->Shown());
  // Right of the button the press only selects.
  click(1, 30);
  EXPECT_EQ(Data->RecNo(), 2);
  EXPECT_FALSE(Grid->RowDetailPanel()->Shown());
  // A row without a panel has no button.
  Grid->OnCheckRowHaveDetailPanel = [](TCustomDBGridXo*, bool& has) { has = false; };
  click(3, 5);
  EXPECT_EQ(Data->RecNo(), 4);
  EXPECT_FALSE(Grid->RowDetailPanel()->Shown());
}

// A painting grid whose records show as panels: name and sum on the first
// line, the note on the second.
struct DBGridRowPanelViewTest : DBGridFixture {
  TPanelGrid* View = nullptr;
  TColumnXo* Name = nullptr;
  TColumnXo* Sum = nullptr;
  TColumnXo* Note = nullptr;

  void SetUp() override {
    DBGridFixture::SetUp();
    Grid->SetVisible(false);
    View = new TPanelGrid(Form);
    View->SetParent(Form);
    View->SetBounds(0, 0, 420, 290);
    View->SetDataSource(Source);
    Name = View->Columns()->Add();
    Name->SetFieldName("NAME");
    Name->Title()->SetCaption("Наименование"_a);
    Name->SetWidth(150);
    Sum = View->Columns()->Add();
    Sum->SetFieldName("SUMMA");
    Sum->Title()->SetCaption("Сумма"_a);
    Sum->SetWidth(90);
    Note = View->Columns()->Add();
    Note->SetFieldName("NOTE");
    Note->Title()->SetCaption("Примечание"_a);
    Note->SetWidth(200);
    Note->SetPanelLine(1);
    View->RowPanel()->SetActive(true);
    View->SetFocus();
    Application->ProcessMessages();
  }
  TPoint PanelPoint(Integer row, const TColumnXo* column) const {
    const TRect cell = View->CellRect(View->IndicatorOffset(), row);
    return {cell.Left + column->PanelDataLeft() + 5, cell.Top + column->PanelCell().Top + 5};
  }
};

TEST_F(DBGridRowPanelViewTest, RecordsShowAsPanelsInOneGridColumn) {
  const Integer step = View->CalcDefaultTitleRowHeight() + View->GridLineWidth();
  const Integer panelHeight = 2 * step - 1;
  EXPECT_EQ(View->RowPanel()->Height(), panelHeight);
  EXPECT_EQ(View->RowPanel()->Width(), 241);
  // The grid column behind the indicator holds the panel; the others hide.
  EXPECT_EQ(View->ColWidths(View->IndicatorOffset()), 241);
  EXPECT_LE(View->ColWidths(View->IndicatorOffset() + 1), 0);
  EXPECT_LE(View->ColWidths(View->IndicatorOffset() + 2), 0);
  EXPECT_EQ(View->RowHeights(0), panelHeight);
  EXPECT_EQ(View->RowHeights(View->GetTopDataOffset()), panelHeight);
  EXPECT_FALSE(View->IsMultiTitleActive());
  // The columns take the panel's order: the note lies under the name.
  EXPECT_EQ(Note->Index(), 1);

  // A press on the note of the third record's panel makes it current.
  const TPoint note = PanelPoint(View->GetTopDataOffset() + 2, Note);
  SystemClientClick(View->Handle(), note.X, note.Y);
  Application->ProcessMessages();
  EXPECT_EQ(Data->RecNo(), 3);
  EXPECT_EQ(View->SelectedIndex(), Note->Index());
  EXPECT_EQ(View->SelectedField(), Data->FieldByName("NOTE"));
  // The editor takes the note's place in the panel.
  const TRect cell = View->CellRect(View->IndicatorOffset(), View->Row());
  TRect editor;
  View->CalcEditorRect(View->Col(), View->Row(), editor);
  EXPECT_EQ(editor,
            Rect(cell.Left + Note->PanelDataLeft(), cell.Top + Note->PanelCell().Top,
                 cell.Left + Note->PanelDataLeft() + 200, cell.Top + Note->PanelCell().Bottom));

  HWND handle = View->Handle();
  View->Invalidate();
  handle->PaintNow();
  const QImage image = handle->Backing().copy(handle->ClientRectInWidget());
  image.save(QString::fromStdString(std::string(ORVEK_BINARY_DIR) + "/dbgrid-row-panel.png"));
  // Each record's name is written on its panel's first line, and a line
  // parts the first line from the second.
  const TRect first = View->CellRect(View->IndicatorOffset(), View->GetTopDataOffset());
  int dark = 0;
  for (int y = first.Top; y < first.Top + step - 1; ++y)
    for (int x = first.Left; x < first.Left + 150; ++x)
      dark += QColor(image.pixel(x, y)).lightness() < 120 ? 1 : 0;
  EXPECT_GT(dark, 20);
  const QColor parting(image.pixel(first.Left + 60, first.Top + step - 1));
  EXPECT_LT(parting.lightness(),
            QColor(image.pixel(first.Left + 60, first.Top + step + 3)).lightness());

  // A press on a title part is a press on that column's title.
  Sum->Title()->SetTitleButton(true);
  Note->Title()->SetTitleButton(true);
  std::vector<TColumnXo*> clicked;
  View->OnTitleBtnClick = [&](TObject*, Integer, TColumnXo* column) { clicked.push_back(column); };
  const TRect titles = View->CellRect(View->IndicatorOffset(), 0);
  for (const TColumnXo* column : {Sum, Note}) {
    SystemClientClick(View->Handle(), titles.Left + column->PanelCell().Left + 10,
                      titles.Top + column->PanelCell().Top + 5);
    Application->ProcessMessages();
  }
  EXPECT_EQ(clicked, (std::vector<TColumnXo*>{Sum, Note}));

  // Switching the panel off gives every column its own grid column back.
  View->RowPanel()->SetActive(false);
  EXPECT_EQ(View->ColWidths(View->DataToRawColumn(Note->Index())), 200);
  EXPECT_EQ(View->RowHeights(View->GetTopDataOffset()), View->DefaultDataRowHeight());
  EXPECT_LT(View->DefaultDataRowHeight(), panelHeight);
}

// Drags from one point of the title row to another with the keys held, the
// pointer passing the points between as a hand moves it.
void Drag(TWinControl* grid, TPoint from, TPoint to, TShiftState shift) {
  WPARAM keys = 0;
  if (shift.Contains(ssShift))
    keys |= MK_SHIFT;
  if (shift.Contains(ssCtrl))
    keys |= MK_CONTROL;
  constexpr Integer steps = 8;
  SystemMouseMessage(grid->Handle(), WM_MOUSEMOVE, from.X, from.Y, keys);
  SystemMouseMessage(grid->Handle(), WM_LBUTTONDOWN, from.X, from.Y, keys | MK_LBUTTON);
  for (Integer i = 1; i <= steps; ++i)
    SystemMouseMessage(grid->Handle(), WM_MOUSEMOVE, from.X + (to.X - from.X) * i / steps,
                       from.Y + (to.Y - from.Y) * i / steps, keys | MK_LBUTTON);
  SystemMouseMessage(grid->Handle(), WM_LBUTTONUP, to.X, to.Y, keys);
  QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval + 1;
  Application->ProcessMessages();
}

TEST_F(DBGridRowPanelViewTest, TitleBordersSizeCellsInLinesAndPixels) {
  View->SetOptions(View->Options() + TDBGridOptions{dgColumnResize});
  View->SetRowSizingAllowed(true);
  // Half a line must be a whole number of pixels for the rounding cases.
  Integer h = View->CalcDefaultTitleRowHeight();
  for (Integer size = 8; h % 2 != 0 && size < 14; ++size) {
    View->TitleFont()->SetSize(size);
    h = View->CalcDefaultTitleRowHeight();
  }
  ASSERT_EQ(h % 2, 0);
  auto title = [&] { return View->CellRect(View->IndicatorOffset(), 0); };
  auto bottom = [&](const TColumnXo* c) {
    return TPoint{title().Left + c->PanelCell().Left + 20, title().Top + c->PanelCell().Bottom};
  };
  auto right = [&](const TColumnXo* c) {
    return TPoint{title().Left + c->PanelCell().Right, title().Top + c->PanelCell().Top + 5};
  };
  struct LineCase {
    const char* name;
    Integer lines;
    Integer distance;
    Integer expected;
  };
  const LineCase lineCases[] = {{"one line + 1.5: 2.5 goes to 2", 1, 3 * h / 2, 2},
                                {"two lines + 1.5: 3.5 goes to 4", 2, 3 * h / 2, 4},
                                {"less than half a line", 1, h / 2 - 1, 1},
                                {"up by a line", 2, -h, 1}};
  for (const LineCase& c : lineCases) {
    Name->SetPanelLineCount(c.lines);
    Sum->SetPanelLineCount(1);
    const TPoint from = bottom(Name);
    Drag(View, from, {from.X, from.Y + c.distance}, {ssShift});
    EXPECT_EQ(Name->PanelLineCount(), c.expected) << c.name;
    EXPECT_EQ(Sum->PanelLineCount(), 1) << c.name;
  }
  // Without Shift the cell that ends on the same line follows.
  Name->SetPanelLineCount(1);
  Drag(View, bottom(Name), {bottom(Name).X, bottom(Name).Y + h}, {});
  EXPECT_EQ(Name->PanelLineCount(), 2);
  EXPECT_EQ(Sum->PanelLineCount(), 2);
  Name->SetPanelLineCount(1);
  Sum->SetPanelLineCount(1);
  Note->SetPanelLineCount(1);

  // Widths: the name's right edge snaps to the note's (200) within 3
  // pixels, unless Ctrl is held.
  ASSERT_EQ(Note->PanelCell().Right, 200);
  Drag(View, right(Name), {title().Left + 198, right(Name).Y}, {});
  EXPECT_EQ(Name->Width(), 200);
  Name->SetWidth(150);
  Drag(View, right(Name), {title().Left + 198, right(Name).Y}, {ssCtrl});
  EXPECT_EQ(Name->Width(), 198);
  // Cells whose right edges meet move together, unless Shift is held.
  Name->SetWidth(150);
  Note->SetWidth(150);
  // A width set in code moves the panel's cells; no grid column reappears.
  EXPECT_EQ(Note->PanelCell().Right, 150);
  EXPECT_LE(View->ColWidths(View->IndicatorOffset() + 1), 0);
  Drag(View, right(Name), {title().Left + 170, right(Name).Y}, {});
  EXPECT_EQ(Name->Width(), 170);
  EXPECT_EQ(Note->Width(), 170);
  Drag(View, right(Name), {title().Left + 120, right(Name).Y}, {ssShift});
  EXPECT_EQ(Name->Width(), 120);
  EXPECT_EQ(Note->Width(), 170);

  // A double click on a right border widens the cell up to the next cell of
  // its line, or to the panel's edge.
  auto doubleClick = [&](TPoint p) {
    SystemClientDoubleClick(View->Handle(), p.X, p.Y);
    Application->ProcessMessages();
  };
  // The sum follows the name at once: nothing to fill.
  doubleClick(right(Name));
  EXPECT_EQ(Name->Width(), 120);
  const Integer panelWidth = View->RowPanel()->Width();
  doubleClick(right(Note));
  EXPECT_EQ(Note->PanelCell().Right, panelWidth);
}

TEST_F(DBGridRowPanelViewTest, CellsMoveByTheirTitles) {
  const TRect titles = View->CellRect(View->IndicatorOffset(), 0);
  const TPoint press{titles.Left + Note->PanelCell().Left + 30,
                     titles.Top + Note->PanelCell().Top + 5};
  auto move = [&](TPoint p) {
    SystemMouseMessage(View->Handle(), WM_MOUSEMOVE, p.X, p.Y, MK_LBUTTON);
  };
  // Three pixels are still a click; four start a move.
  SystemMouseMessage(View->Handle(), WM_MOUSEMOVE, press.X, press.Y);
  SystemMouseMessage(View->Handle(), WM_LBUTTONDOWN, press.X, press.Y, MK_LBUTTON);
  move({press.X + 3, press.Y});
  EXPECT_NE(GridDragBox()->IsShown(), true);
  move({press.X + 4, press.Y});
  EXPECT_TRUE(GridDragBox()->IsShown());
  // The note goes onto the first line, after the sum.
  const TPoint drop{titles.Left + Sum->PanelCell().Right + 5, titles.Top + 5};
  move(drop);
  SystemMouseMessage(View->Handle(), WM_LBUTTONUP, drop.X, drop.Y);
  EXPECT_FALSE(GridDragBox()->IsShown());
  EXPECT_EQ(Note->PanelLine(), 0);
  EXPECT_EQ(Note->PanelCell().Left, Sum->PanelCell().Right + View->GridLineWidth());
  EXPECT_EQ(Note->Index(), 2);
  EXPECT_EQ(View->RowPanel()->Height(), View->CalcDefaultTitleRowHeight());
}

// A cell's box dragged out of the grid on the side the pointer goes to
// scrolls the panel under it by half a step every 60 ms, until the box
// comes back.
TEST_F(DBGridRowPanelViewTest, ACellDraggedOutOfTheGridScrollsThePanel) {
  View->SetWidth(240);
  Application->ProcessMessages();
  ASSERT_LT(View->ClientWidth(), View->RowPanel()->Width());
  UseManualTimerClock(true);
  struct TRestore {
    ~TRestore() { UseManualTimerClock(false); }
  } restore;
  HWND handle = View->Handle();
  auto mouse = [&](QEvent::Type type, TPoint p) {
    SystemMouse(handle, type, handle->ClientRectInWidget().topLeft() + QPoint(p.X, p.Y));
    Application->ProcessMessages();
  };
  const TRect titles = View->CellRect(View->IndicatorOffset(), 0);
  const TPoint press{titles.Left + Name->PanelCell().Left + 30, titles.Top + 5};
  mouse(QEvent::MouseMove, press);
  mouse(QEvent::MouseButtonPress, press);
  mouse(QEvent::MouseMove, {press.X + 4, press.Y});
  ASSERT_TRUE(GridDragBox()->IsShown());
  ASSERT_EQ(View->LeftColOffset(), 0);
  mouse(QEvent::MouseMove, {View->ClientWidth() - 10, press.Y});
  AdvanceTimerClock(59);
  EXPECT_EQ(View->LeftColOffset(), 0);
  AdvanceTimerClock(1);
  const Integer step = View->LeftColOffset();
  EXPECT_GT(step, 0);
  AdvanceTimerClock(60);
  EXPECT_EQ(View->LeftColOffset(), 2 * step);
  // Back inside, the box moves and the panel stays.
  mouse(QEvent::MouseMove, {40, press.Y});
  AdvanceTimerClock(120);
  EXPECT_EQ(View->LeftColOffset(), 2 * step);
  mouse(QEvent::MouseButtonRelease, {40, press.Y});
  EXPECT_FALSE(GridDragBox()->IsShown());
}

TEST_F(DBGridRowPanelViewTest, CheckBoxCellsToggleOnAReleaseOverThePressedCell) {
  TMemoryDataSet flags(Form);
  flags.FieldDefs()->Add("NAME", ftString, 20);
  flags.FieldDefs()->Add("PAID", ftBoolean);
  flags.Open();
  flags.AppendRecord({"Аренда"_a, false});
  flags.AppendRecord({"Связь"_a, false});
  flags.First();
  View->Columns()->Clear();
  Source->SetDataSet(&flags);
  TColumnXo* name = View->Columns()->Add();
  name->SetFieldName("NAME");
  name->SetWidth(120);
  TColumnXo* paid = View->Columns()->Add();
  paid->SetFieldName("PAID");
  paid->SetCheckboxes(true);
  paid->SetWidth(60);
  paid->SetPanelLine(1);
  TField* field = flags.FieldByName("PAID");
  auto at = [&](const TColumnXo* column) {
    const TRect cell = View->CellRect(View->IndicatorOffset(), View->GetTopDataOffset());
    return TPoint{cell.Left + column->PanelDataLeft() + column->PanelDataWidth() / 2,
                  cell.Top + column->PanelCell().Top + 5};
  };
  auto click = [&](const TColumnXo* column) {
    SystemClientClick(View->Handle(), at(column).X, at(column).Y);
    Application->ProcessMessages();
  };
  click(paid);
  EXPECT_TRUE(field->AsBoolean());
  // Pressed on the name, moved onto the box and released there: no toggle.
  const TPoint from = at(name);
  const TPoint to = at(paid);
  SystemMouseMessage(View->Handle(), WM_MOUSEMOVE, from.X, from.Y);
  SystemMouseMessage(View->Handle(), WM_LBUTTONDOWN, from.X, from.Y, MK_LBUTTON);
  for (Integer i = 1; i <= 4; ++i)
    SystemMouseMessage(View->Handle(), WM_MOUSEMOVE, from.X + (to.X - from.X) * i / 4,
                       from.Y + (to.Y - from.Y) * i / 4, MK_LBUTTON);
  SystemMouseMessage(View->Handle(), WM_LBUTTONUP, to.X, to.Y);
  QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval + 1;
  Application->ProcessMessages();
  EXPECT_TRUE(field->AsBoolean());
  click(paid);
  EXPECT_FALSE(field->AsBoolean());
  Source->SetDataSet(Data);
}

// Name and sum on the first line, the note under them: the arrow keys go
// from cell to cell and over to the neighbouring record's near line; Tab
// takes the panel line by line when asked to.
TEST_F(DBGridRowPanelViewTest, ArrowsAndTabFollowThePanelsCells) {
  View->SetOptions(View->Options() + TDBGridOptions{dgTabs});
  View->SetFocus();
  ASSERT_EQ(GetFocus(), View->Handle());
  auto current = [&] { return (*View->Columns())[View->SelectedIndex()]; };
  ASSERT_EQ(current(), Name);
  // Row to row (the default): Right takes the next column, Down the record.
  PressKey(VK_RIGHT);
  EXPECT_EQ(current(), Note);
  PressKey(VK_DOWN);
  EXPECT_EQ(Data->RecNo(), 2);
  PressKey(VK_UP);
  PressKey(VK_LEFT);
  ASSERT_EQ(current(), Name);

  View->RowPanel()->NavKeysNavigationType = rpntCellToCellXo;
  PressKey(VK_RIGHT);
  EXPECT_EQ(current(), Sum);
  PressKey(VK_RIGHT);
  EXPECT_EQ(current(), Sum);
  PressKey(VK_DOWN);
  EXPECT_EQ(current(), Note);
  EXPECT_EQ(Data->RecNo(), 1);
  // From the bottom line Down goes to the next record's top line.
  PressKey(VK_DOWN);
  EXPECT_EQ(Data->RecNo(), 2);
  EXPECT_EQ(current(), Name);
  PressKey(VK_UP);
  EXPECT_EQ(Data->RecNo(), 1);
  EXPECT_EQ(current(), Note);
  PressKey(VK_UP);
  EXPECT_EQ(current(), Name);
  // Nothing above the first record: the cell stays.
  PressKey(VK_UP);
  EXPECT_EQ(Data->RecNo(), 1);
  EXPECT_EQ(current(), Name);

  // Tab goes down the panel's columns, or along its lines.
  PressKey(VK_TAB);
  EXPECT_EQ(current(), Note);
  PressKey(VK_TAB, TShiftState{ssShift});
  View->RowPanel()->TabNavigationType = rpntLeftToRightPriorityXo;
  PressKey(VK_TAB);
  EXPECT_EQ(current(), Sum);
  PressKey(VK_TAB);
  EXPECT_EQ(current(), Note);
  PressKey(VK_TAB);
  EXPECT_EQ(Data->RecNo(), 2);
  EXPECT_EQ(current(), Name);
}

// In a grid narrower than its panel the cell the keys go to comes into
// view whole; switched off and on again, the panel starts on its first
// cell, not on the one it had.
TEST_F(DBGridRowPanelViewTest, TheCurrentCellComesIntoViewAndSwitchingOnStartsAtTheFirst) {
  View->SetWidth(200);
  Application->ProcessMessages();
  View->RowPanel()->NavKeysNavigationType = rpntCellToCellXo;
  auto current = [&] { return (*View->Columns())[View->SelectedIndex()]; };
  auto shownWhole = [&](const TColumnXo* column) {
    TGridDrawInfoXo info;
    View->CalcDrawInfo(info);
    const Integer left = info.Horz.ScrollStart + column->PanelDataLeft();
    return left >= info.Horz.FixedEnd && left + column->PanelDataWidth() <= info.Horz.CellsLimit;
  };
  ASSERT_EQ(current(), Name);
  ASSERT_FALSE(shownWhole(Sum));
  PressKey(VK_RIGHT);
  ASSERT_EQ(current(), Sum);
  EXPECT_TRUE(shownWhole(Sum));
  PressKey(VK_LEFT);
  ASSERT_EQ(current(), Name);
  EXPECT_TRUE(shownWhole(Name));

  PressKey(VK_RIGHT);
  ASSERT_EQ(current(), Sum);
  View->RowPanel()->SetActive(false);
  View->RowPanel()->SetActive(true);
  EXPECT_EQ(current(), Name);
}

}  // namespace
