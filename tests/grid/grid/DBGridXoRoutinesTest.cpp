#include <QImage>

#include "GridTestSupport.h"
#include "grid/grid/DBGridXoRoutines.h"
#include "grid/grid/DBGridXoStyle.h"
#include "platform/data/FieldTypes.h"
#include "tests/platform/data/MemoryDataSet.h"

namespace {

TEST(GridRoutines, MixColorsByAmountTruncatesAndClamps) {
  EXPECT_EQ(MixColorsByAmount(clBlack, clWhite, 255), clWhite);
  EXPECT_EQ(MixColorsByAmount(clBlack, clWhite, 0), clBlack);
  EXPECT_EQ(MixColorsByAmount(clBlack, clWhite, 127.5), RGB(127, 127, 127));
  EXPECT_EQ(MixColorsByAmount(RGB(200, 0, 10), RGB(0, 200, 10), 85.333333333333333),
            RGB(134, 66, 10));
  EXPECT_EQ(ApproachColor(clWhite, clBlack, 300), clBlack);
}

TEST(GridRoutines, FieldValuesAsIntegers) {
  TMemoryDataSet data;
  data.FieldDefs()->Add("I", ftInteger);
  data.FieldDefs()->Add("L", ftLargeint);
  data.FieldDefs()->Add("F", ftFloat);
  data.FieldDefs()->Add("C", ftCurrency);
  data.FieldDefs()->Add("B", ftBCD, 2);
  data.FieldDefs()->Add("S", ftString, 10);
  data.Open();
  data.AppendRecord({7, Int64(5000000000), 3000000000.0, 12.0, Variant(), "12"});
  EXPECT_EQ(FieldValueAsInteger(data.FieldByName("I"), -1), 7);
  EXPECT_EQ(FieldValueAsInteger(data.FieldByName("L"), -1), -1);
  EXPECT_EQ(FieldValueAsInteger(data.FieldByName("F"), -1), -1);
  EXPECT_EQ(FieldValueAsInteger(data.FieldByName("C"), -1), 12);
  EXPECT_EQ(FieldValueAsInteger(data.FieldByName("B"), -1), -1);  // null
  EXPECT_EQ(FieldValueAsInteger(data.FieldByName("S"), -1), -1);
  data.Edit();
  data.FieldByName("L")->SetAsLargeInt(-2147483648LL);
  data.FieldByName("F")->SetAsFloat(41.0);
  EXPECT_EQ(FieldValueAsInteger(data.FieldByName("L"), 0), INT_MIN);
  EXPECT_EQ(FieldValueAsInteger(data.FieldByName("F"), 0), 41);
  data.Cancel();
}

TEST(GridRoutines, ReadOnlyFieldsAndLookupKeys) {
  TMemoryDataSet data;
  auto* key = new TIntegerField(&data);
  key->SetFieldName("KLIEN");
  key->SetDataSet(&data);
  auto* name = new TStringField(&data);
  name->SetFieldName("NAME");
  name->SetDataSet(&data);
  auto* lookup = new TStringField(&data);
  lookup->SetFieldName("KLIEN_NAME");
  lookup->SetFieldKind(fkLookup);
  lookup->SetKeyFields("KLIEN");
  lookup->SetDataSet(&data);
  EXPECT_FALSE(FieldIsReadOnly(name));
  name->SetReadOnly(true);
  EXPECT_TRUE(FieldIsReadOnly(name));
  EXPECT_TRUE(AllFieldsCanModify({}));
  // A lookup field is read-only exactly when every key field is.
  EXPECT_FALSE(FieldIsReadOnly(lookup));
  key->SetReadOnly(true);
  EXPECT_TRUE(FieldIsReadOnly(lookup));
  auto* orphan = new TStringField(&data);
  orphan->SetFieldKind(fkLookup);
  orphan->SetKeyFields("KLIEN");
  EXPECT_TRUE(FieldIsReadOnly(orphan));
}

TEST(GridRoutines, WaitCursorsNest) {
  Screen->SetCursor(crDefault);
  BeginWaitCursor();
  BeginWaitCursor();
  EndWaitCursor();
  EXPECT_EQ(Screen->Cursor(), crHourGlass);
  EndWaitCursor();
  EXPECT_EQ(Screen->Cursor(), crDefault);
  EndWaitCursor();  // unmatched: nothing
  EXPECT_EQ(Screen->Cursor(), crDefault);
}

TEST(GridRoutines, FontSnapshotsRestoreOnlyWhatDiffers) {
  TFont font;
  font.SetName("DejaVu Sans");
  font.SetHeight(-12);
  TFontAttributesXo snapshot;
  SaveFontAttributes(&font, snapshot);
  int changes = 0;
  font.OnChange = [&](TObject*) { ++changes; };
  RestoreFontAttributes(snapshot, &font);
  EXPECT_EQ(changes, 0);
  font.SetStyle(TFontStyles{fsBold});
  font.SetColor(clRed);
  changes = 0;
  RestoreFontAttributes(snapshot, &font);
  EXPECT_EQ(changes, 2);
  EXPECT_TRUE(font.Style().Empty());
  EXPECT_EQ(font.Color(), snapshot.Color);
}

TEST(GridRoutines, RectanglesAndTextFit) {
  TRect r = MakeCellRect(10, 20, 110, 40);
  TransposeRect(r);
  EXPECT_EQ(r, Rect(10, 20, 30, 120));
  Integer a = 1;
  Integer b = 2;
  SwapIntegers(a, b);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(ChooseInteger(false, 1, 9), 9);
  QImage image(200, 50, QImage::Format_RGB32);
  TCanvas canvas;
  canvas.Attach(&image);
  canvas.Font()->SetName("DejaVu Sans");
  canvas.Font()->SetHeight(-12);
  Integer height = 0;
  Integer width = 0;
  EXPECT_FALSE(
      TextExceedsCell(0, &canvas, 2, height, width, false, Rect(0, 0, 120, 24), "Касса"_a, 2));
  EXPECT_GT(width, 0);
  EXPECT_EQ(MeasureTextWidth(&canvas, "Касса"_a), width);
  EXPECT_TRUE(TextExceedsCell(0, &canvas, 2, height, width, false, Rect(0, 0, 40, 24),
                              "Поставщик ООО Ромашка"_a, 2));
  canvas.Detach();
}

TEST(GridStyle, ShadeSelectionColorFormula) {
  TDBGridXoStyle style;
  EXPECT_EQ(style.ShadeSelectionColor(clBlack, clBlack, false), RGB(135, 135, 135));
  EXPECT_EQ(style.ShadeSelectionColor(clBlack, clBlack, true), RGB(138, 138, 138));
  EXPECT_EQ(style.ShadeSelectionColor(clWhite, clWhite, false), RGB(237, 237, 237));
  EXPECT_EQ(style.SoftenColor(clWhite, clWhite, false), RGB(237, 237, 237));
  EXPECT_EQ(GridStyle(), GridStyle());
}

struct GridStyleCellTest : testing::Test {
  TDBGridXoStyle Style;
  TDataCellHighlightXo Cell;
  void SetUp() override {
    SetScreenColorMode(-1);
    Cell.DataLinkActive = true;
    Cell.Row = 3;
    Cell.Col = 2;
    Cell.SelectedIndex = 1;
    Cell.ARow = 3;
    Cell.DataRow = 2;
    Cell.TopDataOffset = 1;
  }
  void TearDown() override { Style.RefreshColorMode(); }
  std::pair<bool, TColor> Colors(TColor background = clWindow) {
    TColor font = clWindowText;
    const bool result = Style.HighlightDataCellColors(Cell, background, font);
    return {result, background};
  }
};

TEST_F(GridStyleCellTest, RowHighlightOnlyWhileFocusedOrAlwaysShown) {
  Cell.RowHighlight = true;
  Cell.ACol = 3;
  Cell.DataCol = 2;
  EXPECT_FALSE(Colors().first);
  Cell.Focused = true;
  Cell.HighlightFocus = true;
  Cell.GridOrEditorFocused = true;
  const auto [selected, background] = Colors();
  EXPECT_TRUE(selected);
  EXPECT_EQ(background, Style.ShadeSelectionColor(clWindow, clHighlight, true));
  Cell.Focused = false;
  Cell.AlwaysShowSelection = true;
  EXPECT_TRUE(Colors().first);
}

TEST_F(GridStyleCellTest, TheCurrentCellOfAFocusedGridTakesTheHighlight) {
  Cell.State = TGridDrawState{gdSelected};
  Cell.Focused = true;
  Cell.HighlightFocus = true;
  Cell.GridOrEditorFocused = true;
  Cell.DataCol = 1;
  TColor background = clWindow;
  TColor font = clWindowText;
  EXPECT_TRUE(Style.HighlightDataCellColors(Cell, background, font));
  EXPECT_EQ(background, clHighlight);
  EXPECT_EQ(font, clHighlightText);
}

TEST_F(GridStyleCellTest, UnfocusedSelectionWithoutTrueColourIsButtonFace) {
  Cell.State = TGridDrawState{gdSelected};
  Cell.AlwaysShowSelection = true;
  Cell.ARow = 5;
  SetScreenColorMode(256);
  EXPECT_EQ(Colors(), std::make_pair(true, clBtnFace));
  SetScreenColorMode(-1);
  EXPECT_EQ(Colors().second, Style.ShadeSelectionColor(clWindow, clBtnShadow, false));
}

TEST_F(GridStyleCellTest, TheHotCellIsShadedButNotSelected) {
  Cell.HotTrack = true;
  Cell.HotRow = 3;
  Cell.HotCol = 4;
  Cell.ACol = 4;
  Cell.CanHotTrackCell = true;
  const auto [selected, background] = Colors();
  EXPECT_FALSE(selected);
  EXPECT_EQ(background, Style.ShadeSelectionColor(clWindow, clHighlight, true));
}

TEST(GridStyle, FixedCellsAndTitles) {
  TDBGridXoStyle style;
  TFixedCellHighlightXo cell;
  TColor background = clBtnFace;
  TColor font = clBtnText;
  EXPECT_FALSE(style.HighlightFixedCellColors(cell, background, font));
  cell.Highlighted = true;
  EXPECT_TRUE(style.HighlightFixedCellColors(cell, background, font));
  EXPECT_EQ(background, static_cast<TColor>(0x404040));
  EXPECT_EQ(font, static_cast<TColor>(0xFFFFFF));
  TRect r = Rect(0, 0, 10, 10);
  style.AdjustTitleRect(r);
  EXPECT_EQ(r, Rect(0, 0, 12, 12));
  style.TitleElementMode = 1;
  r = Rect(0, 0, 10, 10);
  style.AdjustTitleRect(r);
  EXPECT_EQ(r, Rect(-1, -1, 11, 11));
  EXPECT_EQ(style.TitleThemeElement(true), 16);
}

struct GridStyleGridTest : GridFixture {
  void SetUp() override { MakeGrid(200, 100); }
};

TEST_F(GridStyleGridTest, AttachedGridsAndTheFilterRowColour) {
  TDBGridXoStyle style;
  style.AttachGrid(Grid);
  style.AttachGrid(Grid);
  EXPECT_EQ(style.Grids().size(), 1u);
  EXPECT_EQ(style.DefaultFilterCellColor(Grid),
            MixColorsByAmount(Grid->Color(), Grid->FixedColor(), 8));
  style.OnFilterCellColor = [](TCustomGridXo*, TColor& color) { color = clYellow; };
  EXPECT_EQ(style.FilterCellColor(Grid), clYellow);
  style.DetachGrid(Grid);
  EXPECT_FALSE(style.IsGridAttached(Grid));
  // Every cell of a row, contra columns included.
  Grid->SetContraColCount(1);
  Render();
  InvalidateGridRow(Grid, 2);
  EXPECT_EQ(InvalidBounds().Left, 0);
  EXPECT_EQ(InvalidBounds().Right, 200);
}

}  // namespace
