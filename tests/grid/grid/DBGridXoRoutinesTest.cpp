/*
 * Checks the grid's free helper functions and the colour rules of its style object, mostly by
 * calling them directly on hand-built input. Field conversion and read-only rules run on in-memory
 * datasets, and again on columns selected from a live database. Text fitting and mirroring draw or
 * measure on a canvas attached to a QImage, so results can be read back as numbers or pixels.
 * Cursor, message queue and screen colour mode belong to the whole process, so tests that touch
 * them start from a known state or put one back. The style tests share a fixture describing one
 * cell, and each test changes only the fields its case depends on.
 */
#include <QGuiApplication>
#include <QImage>

#include <functional>

#include "GridTestSupport.h"
#include "db/dataset/pTRMDataSet.h"
#include "grid/grid/DBGridXoRoutines.h"
#include "grid/grid/DBGridXoStyle.h"
#include "platform/data/FieldTypes.h"
#include "platform/ui/Messages.h"
#include "tests/platform/data/MemoryDataSet.h"
#include "tests/support/LedgerDatabase.h"

namespace {

TEST(GridRoutines, MixColorsByAmountTruncatesAndClamps) {
  EXPECT_EQ(MixColorsByAmount(clBlack, clWhite, 255), clWhite);
  EXPECT_EQ(MixColorsByAmount(clBlack, clWhite, 0), clBlack);
  // The amount is a share of 255, so 127.5 is half way; the exact channel value 127.5 loses its
  // fraction and becomes 127.
  EXPECT_EQ(MixColorsByAmount(clBlack, clWhite, 127.5), RGB(127, 127, 127));
  // A third of the way (85.33 of 255). The change is truncated, not the result: red moves by
  // -66.67, cut to -66, which gives 134 and not 133; green moves by +66.67, cut to 66; blue has no
  // distance to go.
  EXPECT_EQ(MixColorsByAmount(RGB(200, 0, 10), RGB(0, 200, 10), 85.333333333333333),
            RGB(134, 66, 10));
  // A step of 300 is longer than the whole distance of 255, so the colour stops at the target
  // instead of wrapping past it.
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
  // The large integer and the float both lie above 2147483647, so neither fits the 32-bit result
  // and each must give the default. The string is refused for its type, although its text is a
  // number.
  data.AppendRecord({7, Int64(5000000000), 3000000000.0, 12.0, Variant(), "12"});
  EXPECT_EQ(FieldValueAsInteger(data.FieldByName("I"), -1), 7);
  EXPECT_EQ(FieldValueAsInteger(data.FieldByName("L"), -1), -1);
  EXPECT_EQ(FieldValueAsInteger(data.FieldByName("F"), -1), -1);
  EXPECT_EQ(FieldValueAsInteger(data.FieldByName("C"), -1), 12);
  EXPECT_EQ(FieldValueAsInteger(data.FieldByName("B"), -1), -1);  // null
  EXPECT_EQ(FieldValueAsInteger(data.FieldByName("S"), -1), -1);
  data.Edit();
  // The lowest 32-bit value still counts as in range, so the lower bound is inclusive. The default
  // changes to 0 below, so that neither expected value can be mistaken for it.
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
  // With no fields there is none that refuses a change, so the empty list counts as modifiable.
  EXPECT_TRUE(AllFieldsCanModify({}));
  // A lookup field is read-only exactly when every key field is.
  EXPECT_FALSE(FieldIsReadOnly(lookup));
  key->SetReadOnly(true);
  EXPECT_TRUE(FieldIsReadOnly(lookup));
  // This lookup names a key but is never given a dataset in which to find it; it must come out
  // read-only rather than fail.
  auto* orphan = new TStringField(&data);
  orphan->SetFieldKind(fkLookup);
  orphan->SetKeyFields("KLIEN");
  EXPECT_TRUE(FieldIsReadOnly(orphan));
}

TEST(GridRoutines, WaitCursorsNest) {
  // The screen cursor is shared by the whole program, so the test sets its own starting point.
  Screen->SetCursor(crDefault);
  BeginWaitCursor();
  BeginWaitCursor();
  // Two begins need two ends: the first end only lowers the nesting and the hourglass stays.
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
  // Counting starts after the font is set up and saved, so a restore with nothing to change must
  // leave the count at 0.
  font.OnChange = [&](TObject*) { ++changes; };
  RestoreFontAttributes(snapshot, &font);
  EXPECT_EQ(changes, 0);
  font.SetStyle(TFontStyles{fsBold});
  font.SetColor(clRed);
  // Drops whatever the two setters above counted. What remains is the restore's own work, one
  // notification for the style and one for the colour.
  changes = 0;
  RestoreFontAttributes(snapshot, &font);
  EXPECT_EQ(changes, 2);
  EXPECT_TRUE(font.Style().Empty());
  EXPECT_EQ(font.Color(), snapshot.Color);
}

// Each of the six attributes, changed alone, comes back with one change
// notification.
TEST(GridRoutines, EachFontAttributeIsRestoredAlone) {
  // Each value must differ from what a new font with this name and height has; otherwise the
  // restore would find nothing to do and the count below would be 0.
  const std::pair<const char*, std::function<void(TFont&)>> changes[] = {
      {"height", [](TFont& f) { f.SetHeight(-20); }},
      {"pitch", [](TFont& f) { f.SetPitch(fpFixed); }},
      {"style",
       [](TFont& f) {
         // Two flags, yet one attribute: the style set is put back whole, with a single
         // notification.
         f.SetStyle(TFontStyles{fsItalic, fsUnderline});
       }},
      {"charset", [](TFont& f) { f.SetCharset(RUSSIAN_CHARSET); }},
      {"name", [](TFont& f) { f.SetName("DejaVu Serif"); }},
      {"color", [](TFont& f) { f.SetColor(clNavy); }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    TFont font;
    font.SetName("DejaVu Sans");
    font.SetHeight(-12);
    TFontAttributesXo snapshot;
    SaveFontAttributes(&font, snapshot);
    change(font);
    int notified = 0;
    // Attached only after the change, so the change itself is not counted.
    font.OnChange = [&](TObject*) { ++notified; };
    RestoreFontAttributes(snapshot, &font);
    EXPECT_EQ(notified, 1);
    // A second snapshot compares all six attributes, which also catches a restore that disturbs
    // one it should have left alone.
    TFontAttributesXo restored;
    SaveFontAttributes(&font, restored);
    EXPECT_EQ(restored.Height, snapshot.Height);
    EXPECT_EQ(restored.Pitch, snapshot.Pitch);
    EXPECT_TRUE(restored.Style == snapshot.Style);
    EXPECT_EQ(restored.Charset, snapshot.Charset);
    EXPECT_EQ(restored.Name, snapshot.Name);
    EXPECT_EQ(restored.Color, snapshot.Color);
  }
}

TEST(GridRoutines, RectanglesAndTextFit) {
  TRect r = MakeCellRect(10, 20, 110, 40);
  // The top left corner stays and the sides swap: 100 wide by 20 high becomes 20 wide by 100 high,
  // so right is 10 + 20 and bottom is 20 + 100.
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
  // The width handed back is that of the text alone, without any spare room the fit test asks for.
  EXPECT_EQ(MeasureTextWidth(&canvas, "Касса"_a), width);
  EXPECT_TRUE(TextExceedsCell(0, &canvas, 2, height, width, false, Rect(0, 0, 40, 24),
                              "Поставщик ООО Ромашка"_a, 2));
  canvas.Detach();
}

// Every numeric column type of the server, as the program's dataset gives
// it: integers and values that fit are read, NULL integers and floats as 0,
// the rest (out of range, NULL decimals, other types) give the default.
TEST(GridRoutines, FieldValuesOfTheServersColumnsAsIntegers) {
  struct Case {
    const char* expression;
    Integer expected;
  };
  // The value -99 is the default passed to the call, and no expression here has it as its own
  // value. 41.6 gives 42, so fractions are rounded, while 12.5 gives 12, so this half does not go
  // up. 2147483647.4 would round into range but is refused, because the range is checked on the
  // unrounded value.
  const Case cases[] = {
      {"cast(7 as smallint)", 7},
      {"2147483647", 2147483647},
      {"cast(null as integer)", 0},
      {"cast(-2147483648 as bigint)", INT_MIN},
      {"cast(5000000000 as bigint)", -99},
      {"cast(41.6 as double precision)", 42},
      {"cast(3e9 as double precision)", -99},
      {"cast(null as double precision)", 0},
      {"cast(12.5 as float)", 12},
      {"cast(12.25 as numeric(9,2))", 12},
      {"cast(123.45 as numeric(18,2))", 123},
      {"cast(2147483647.4 as numeric(18,1))", -99},
      {"cast(null as numeric(18,2))", -99},
      {"true", -99},
      {"'12'", -99},
  };
  LedgerDatabase ledger(LedgerDatabase::TContent::Empty);
  ledger.Connect();
  std::string select = "select ";
  // Builds one query, "select cast(7 as smallint) C0, 2147483647 C1, ...". The aliases keep the
  // names distinct, and the order makes field i belong to case i, which the checking loop relies
  // on.
  for (std::size_t i = 0; i < std::size(cases); ++i)
    select += (i ? ", " : "") + std::string(cases[i].expression) + " C" + std::to_string(i);
  TpTRMDataSet data;
  data.SetDatabase(ledger.Database());
  data.SetTransaction(ledger.ReadTransaction());
  // In Firebird rdb$database holds exactly one row, so the constants come back as a single record.
  data.SelectSQL()->SetText(select + " from rdb$database");
  data.Open();
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(FieldValueAsInteger(data.Fields()->Fields(static_cast<Integer>(i)), -99),
              cases[i].expected)
        << cases[i].expression;
  // The dataset is closed while the connection it reads through still exists.
  data.Close();
  ledger.Disconnect();
}

TEST(GridRoutines, ALookupOnSeveralKeysIsReadOnlyWhenEveryKeyIs) {
  TMemoryDataSet data;
  auto* client = new TIntegerField(&data);
  client->SetFieldName("KLIEN");
  client->SetDataSet(&data);
  auto* year = new TIntegerField(&data);
  year->SetFieldName("GOD_NMR");
  year->SetDataSet(&data);
  auto* lookup = new TStringField(&data);
  lookup->SetFieldName("KLIEN_NAME");
  lookup->SetFieldKind(fkLookup);
  // The blank after the semicolon is deliberate: key names must be found without it.
  lookup->SetKeyFields("KLIEN; GOD_NMR");
  lookup->SetDataSet(&data);
  client->SetReadOnly(true);
  EXPECT_FALSE(FieldIsReadOnly(lookup));
  year->SetReadOnly(true);
  EXPECT_TRUE(FieldIsReadOnly(lookup));
  // With both keys writable again, only the lookup's own flag can make it read-only.
  client->SetReadOnly(false);
  year->SetReadOnly(false);
  lookup->SetReadOnly(true);
  EXPECT_TRUE(FieldIsReadOnly(lookup)) << "its own flag";
}

// The wait cursor is the one the screen shows while it lasts; the cursor
// found before it comes back.
TEST(GridRoutines, TheWaitCursorGivesBackTheCursorItFound) {
  Screen->SetCursor(crHandPoint);
  BeginWaitCursor();
  // Asserted, not just expected, because the next line dereferences the pointer.
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  BeginWaitCursor();
  EndWaitCursor();
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  EndWaitCursor();
  EXPECT_EQ(Screen->Cursor(), crHandPoint);
  // Any cursor other than the default is shown through Qt's override cursor too, so the one found
  // earlier must be back there and not only in Screen.
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
  // The cursor outlives the test, so the default is put back for those that follow.
  Screen->SetCursor(crDefault);
}

// Mirrored, a canvas draws from its right edge; unmirrored again, from the
// left; each state twice.
TEST(GridRoutines, CanvasMirroringFlipsDrawingAndBack) {
  QImage image(100, 20, QImage::Format_RGB32);
  TCanvas canvas;
  canvas.Attach(&image);
  canvas.Brush()->SetColor(clRed);
  // Samples the middle row of the image and masks off the top byte, which carries no colour in
  // this format.
  auto red = [&](int x) { return (image.pixel(x, 10) & 0xffffff) == 0xff0000; };
  for (bool mirrored : {true, false, true, false}) {
    SCOPED_TRACE(mirrored);
    // Clears the bar of the previous pass, which would otherwise satisfy or spoil the checks of
    // this one.
    image.fill(Qt::white);
    SetCanvasMirroring(&canvas, mirrored, 100, 20);
    canvas.FillRect(Rect(0, 0, 10, 20));
    EXPECT_EQ(red(0) && red(9), !mirrored);
    EXPECT_EQ(red(90) && red(99), mirrored);
    // The bar is 10 pixels wide and its right bound is exclusive, so it covers 0 to 9, or 90 to 99
    // when mirrored. The first pixel beyond it, 10 or 89, must stay white; this catches a mirror
    // that is off by one.
    EXPECT_FALSE(red(mirrored ? 89 : 10));
  }
  canvas.Detach();
}

// One waiting message of the id for the window goes; the same id for
// another window, other ids and the quit message stay.
TEST(GridRoutines, DiscardingOnePendingMessage) {
  std::unique_ptr<TForm> form(TCustomForm::Create<TForm>(nullptr));
  std::unique_ptr<TForm> other(TCustomForm::Create<TForm>(nullptr));
  const HWND window = form->Handle();
  // The first parameter numbers the messages from 1 to 4, so the list collected below tells which
  // were left and in what order. The first of the two equal messages is the one that goes.
  PostMessage(window, WM_USER + 5, 1, 0);
  PostMessage(window, WM_USER + 5, 2, 0);
  PostMessage(other->Handle(), WM_USER + 5, 3, 0);
  PostMessage(window, WM_USER + 6, 4, 0);
  PostQuitMessage(7);
  DiscardPendingMessage(window, WM_USER + 5);
  // The quit message belongs to no window, so asking for it by window must leave it in place.
  DiscardPendingMessage(window, WM_QUIT);
  // Taken off any window's queue, the quit is posted again with its code.
  DiscardPendingMessage(nullptr, WM_QUIT);
  std::vector<WPARAM> left;
  TMsg msg;
  // No window is given, so messages for both forms are collected. The range leaves the quit
  // message for the check that follows.
  while (PeekMessage(msg, nullptr, WM_USER + 5, WM_USER + 6, PM_REMOVE))
    left.push_back(msg.wParam);
  EXPECT_EQ(left, (std::vector<WPARAM>{2, 3, 4}));
  ASSERT_TRUE(PeekMessage(msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 7u);
}

// The text-fit test by width and by height, single-line and wrapped; a "&"
// is measured as a character.
TEST(GridRoutines, TextFitByWidthAndHeight) {
  QImage image(300, 100, QImage::Format_RGB32);
  TCanvas canvas;
  canvas.Attach(&image);
  canvas.Font()->SetName("DejaVu Sans");
  canvas.Font()->SetHeight(-12);
  const AnsiString text = "Поставщик ООО Ромашка"_a;
  Integer height = 0;
  Integer width = 0;
  // Called only for the two measurements; its verdict is ignored.
  TextExceedsCell(0, &canvas, 0, height, width, false, Rect(0, 0, 300, 40), text, 0);
  // Kept as constants because the calls in the loop receive height and width again and may
  // overwrite them.
  const Integer line = height;
  const Integer full = width;
  struct Case {
    const char* name;
    bool wordWrap;
    TRect rect;
    bool exceeds;
  };
  // The limits are exact: the cell needs the text's width plus 4 pixels, so plus 3 is too narrow,
  // and it may be one pixel lower than the measured lines, but not two. Two thirds of the full
  // width forces a wrap, yet leaves the three words room in two lines.
  const Case cases[] = {
      {"one line, room enough", false, Rect(0, 0, full + 4, line - 1), false},
      {"one line, a pixel too narrow", false, Rect(0, 0, full + 3, line), true},
      {"one line, a pixel too low", false, Rect(0, 0, full + 4, line - 2), true},
      {"wrapped in two lines", true, Rect(0, 0, full * 2 / 3 + 4, 2 * line - 1), false},
      {"wrapped, one line high", true, Rect(0, 0, full * 2 / 3 + 4, line), true},
      {"no width at all", false, Rect(0, 0, 0, line), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TextExceedsCell(0, &canvas, 2, height, width, c.wordWrap, c.rect, text, 0),
              c.exceeds);
  }
  EXPECT_GT(MeasureTextWidth(&canvas, "A&B"), MeasureTextWidth(&canvas, "AB"));
  canvas.Detach();
}

TEST(GridStyle, ShadeSelectionColorFormula) {
  TDBGridXoStyle style;
  // Equal inputs still change: black is lifted to 135 and white lowered to 237, so the shade stays
  // visible at both ends. On black, the last argument raises the result by 3.
  EXPECT_EQ(style.ShadeSelectionColor(clBlack, clBlack, false), RGB(135, 135, 135));
  EXPECT_EQ(style.ShadeSelectionColor(clBlack, clBlack, true), RGB(138, 138, 138));
  EXPECT_EQ(style.ShadeSelectionColor(clWhite, clWhite, false), RGB(237, 237, 237));
  EXPECT_EQ(style.SoftenColor(clWhite, clWhite, false), RGB(237, 237, 237));
  EXPECT_EQ(GridStyle(), GridStyle());
}

// Describes one cell in the current row of an unfocused grid and runs the style's highlight rule
// on it. Tests set the focus, selection or hot-track fields they need and call Colors(), or call
// the style directly when the font colour matters as well.
struct GridStyleCellTest : testing::Test {
  TDBGridXoStyle Style;
  TDataCellHighlightXo Cell;
  void SetUp() override {
    // Selects the mode in which selections are shaded; one test switches to 256 to see the flat
    // colour instead.
    SetScreenColorMode(-1);
    Cell.DataLinkActive = true;
    Cell.Row = 3;
    Cell.Col = 2;
    Cell.SelectedIndex = 1;
    Cell.ARow = 3;
    // Consistent with the grid row: 3 less the offset of 1 is data row 2. A test that changes one
    // of these should keep in mind that the others do not follow.
    Cell.DataRow = 2;
    Cell.TopDataOffset = 1;
  }
  // The mode is set by a free function and outlasts Style, so it is refreshed after each test.
  void TearDown() override { Style.RefreshColorMode(); }
  // The background goes in as a starting colour and is overwritten by the call, so the pair holds
  // the result and not the argument. The font colour is dropped.
  std::pair<bool, TColor> Colors(TColor background = clWindow) {
    TColor font = clWindowText;
    const bool result = Style.HighlightDataCellColors(Cell, background, font);
    return {result, background};
  }
};

TEST_F(GridStyleCellTest, RowHighlightOnlyWhileFocusedOrAlwaysShown) {
  Cell.RowHighlight = true;
  // Neither the current column (2) nor the selected index (1), so only the row rule can highlight
  // this cell.
  Cell.ACol = 3;
  Cell.DataCol = 2;
  EXPECT_FALSE(Colors().first);
  Cell.Focused = true;
  Cell.HighlightFocus = true;
  Cell.GridOrEditorFocused = true;
  const auto [selected, background] = Colors();
  EXPECT_TRUE(selected);
  EXPECT_EQ(background, Style.ShadeSelectionColor(clWindow, clHighlight, true));
  // Losing the focus would end the highlight; the always-show setting alone keeps it.
  Cell.Focused = false;
  Cell.AlwaysShowSelection = true;
  EXPECT_TRUE(Colors().first);
}

TEST_F(GridStyleCellTest, TheCurrentCellOfAFocusedGridTakesTheHighlight) {
  Cell.State = TGridDrawState{gdSelected};
  Cell.Focused = true;
  Cell.HighlightFocus = true;
  Cell.GridOrEditorFocused = true;
  // Equal to the selected index, which makes this the current cell: it takes the plain highlight
  // colours, not the softer shade of the rest of the row.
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
  // Away from the current row (3), so the selection comes from the cell's state and not from its
  // position.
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
  // The result is false although the background was changed. A caller must take the colours in
  // either case and read the result only as "selected".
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
  // The highlight replaces both colours, white text on dark grey, whatever was passed in.
  EXPECT_TRUE(style.HighlightFixedCellColors(cell, background, font));
  EXPECT_EQ(background, static_cast<TColor>(0x404040));
  EXPECT_EQ(font, static_cast<TColor>(0xFFFFFF));
  TRect r = Rect(0, 0, 10, 10);
  style.AdjustTitleRect(r);
  // Both modes make the title 2 pixels larger each way. The default adds them at the right and
  // bottom; mode 1 spreads them, one pixel on every side.
  EXPECT_EQ(r, Rect(0, 0, 12, 12));
  style.TitleElementMode = 1;
  r = Rect(0, 0, 10, 10);
  style.AdjustTitleRect(r);
  EXPECT_EQ(r, Rect(-1, -1, 11, 11));
  EXPECT_EQ(style.TitleThemeElement(true), 16);
}

struct GridStyleGridTest : GridFixture {
  // The width of 200 is the right edge that the row invalidation check below expects.
  void SetUp() override { MakeGrid(200, 100); }
};

TEST_F(GridStyleGridTest, AttachedGridsAndTheFilterRowColour) {
  TDBGridXoStyle style;
  style.AttachGrid(Grid);
  // Attaching the same grid twice must keep one entry, so the single detach below is enough to
  // remove it.
  style.AttachGrid(Grid);
  EXPECT_EQ(style.Grids().size(), 1u);
  // With no handler, the filter row takes the grid's colour moved 8/255, about 3 percent, towards
  // the fixed colour; a handler then has the last word.
  EXPECT_EQ(style.DefaultFilterCellColor(Grid),
            MixColorsByAmount(Grid->Color(), Grid->FixedColor(), 8));
  style.OnFilterCellColor = [](TCustomGridXo*, TColor& color) { color = clYellow; };
  EXPECT_EQ(style.FilterCellColor(Grid), clYellow);
  style.DetachGrid(Grid);
  EXPECT_FALSE(style.IsGridAttached(Grid));
  // Every cell of a row, contra columns included.
  Grid->SetContraColCount(1);
  // Painted first, so that the bounds read below come from the row's invalidation and not from the
  // column change.
  Render();
  InvalidateGridRow(Grid, 2);
  EXPECT_EQ(InvalidBounds().Left, 0);
  EXPECT_EQ(InvalidBounds().Right, 200);
}

}  // namespace
