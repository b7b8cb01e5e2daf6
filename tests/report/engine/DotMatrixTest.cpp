/*
 * Checks that report objects meant for character printing keep to a grid of cells 9.6 wide and 17
 * high. Rounding happens in the setters, so the tests pass in values off the grid and read the
 * property back. A setter goes by the object's alignment and parent page at the time of the call,
 * which is why those are set first. Later tests carry the same grid over to measured text, frames
 * and paper size, then follow font styles from page to object and through a saved template. Each
 * test builds its own objects and shares no state with the others.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/MathUtils.h"
#include "platform/runtime/Streams.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxDMPClass.h"
#include "report/engine/ktxReport.h"

TEST(DotMatrix, ObjectsSnapToTheCharacterGrid) {
  TktxDMPMemoView memo(nullptr);
  // 14 is 1.46 cells and goes to one cell, 9.6; 19 is 1.98 cells and goes to two, 19.2.
  // Right-aligned, 19 goes down to 9.6 instead, so alignment changes the direction of rounding.
  const struct {
    Extended Value;
    TktxAlign Align;
    Extended Left;
  } lefts[] = {{14, baNone, 9.6L}, {14, baRight, 9.6L}, {19, baNone, 19.2L}, {19, baRight, 9.6L}};
  for (const auto& c : lefts) {
    memo.Align = c.Align;
    memo.SetLeft(c.Value);
    EXPECT_NEAR(double(c.Left), double(memo.Left()), 1e-9) << double(c.Value);
  }
  // 26 is 1.53 lines and becomes two, 34; the height of 20 is 1.18 lines and becomes one, 17.
  memo.SetTop(26);
  EXPECT_EQ(34.0L, memo.Top());
  memo.SetHeight(20);
  EXPECT_EQ(17.0L, memo.Height());

  TktxDMPLineView line(nullptr);
  line.SetTop(20);
  // A line is drawn through the middle of a cell: one whole line of 17 plus half of one, 8.5.
  EXPECT_EQ(25.5L, line.Top());
  line.SetLeft(20);
  EXPECT_NEAR(24.0, double(line.Left()), 1e-9);  // through the middle of the cell
  // Negative positions mirror positive ones, so the half cell is added away from zero: -19.2 less
  // 4.8.
  line.SetLeft(-20);
  EXPECT_NEAR(-24.0, double(line.Left()), 1e-9);
  line.SetWidth(19);
  EXPECT_NEAR(19.2, double(line.Width()), 1e-9);
  // The alignment takes one cell off: a width of 19 gives 9.6 rather than 19.2, and under baRight
  // a left of 20 gives 14.4 rather than 24.
  line.Align = baWidth;
  line.SetWidth(19);
  EXPECT_NEAR(9.6, double(line.Width()), 1e-9);
  line.Align = baRight;
  line.SetLeft(20);
  EXPECT_NEAR(14.4, double(line.Left()), 1e-9);

  TktxDMPCommand command(nullptr);
  command.SetBounds(14, 20, 33, 33);
  EXPECT_NEAR(9.6, double(command.Left()), 1e-9);
  EXPECT_EQ(17.0L, command.Top());
  EXPECT_EQ(33.0L, command.Width()) << "a command's size stays as given";
  EXPECT_EQ(33.0L, command.Height());

  TktxDMPPage page(nullptr);
  auto* band = new TktxMasterData(&page);
  band->SetTop(20);
  EXPECT_EQ(17.0L, band->Top());
  band->SetTop(26);
  EXPECT_EQ(34.0L, band->Top());
  // 15 is 1.56 cells, so the band moves on to the second, 19.2.
  band->SetLeft(15);
  EXPECT_NEAR(19.2, double(band->Left()), 1e-9);
}

// A text measures in whole lines and characters, the nearest to what its
// text needs, so that what stretches below it stays on the grid; its frame
// runs through the middle of the cells around it.
TEST(DotMatrix, TextMeasuresInWholeCellsAndItsFrameRunsThroughTheCellsAround) {
  TktxDMPMemoView memo(nullptr);
  memo.SetBounds(48, 34, 96, 34);
  for (const char* text : {"A", "AB\r\nCD", "1\r\n2\r\n3", "ABCDEFGHIJK"}) {
    memo.SetText(AnsiToWide(text));
    SCOPED_TRACE(text);
    // The qualified calls bypass the override and give the unrounded measure, from which the
    // expected whole cells are worked out. This keeps the test independent of the exact font
    // metrics.
    const double lines = double(memo.TktxCustomMemoView::CalcHeight()) / 17;
    const double characters = double(memo.TktxCustomMemoView::CalcWidth()) / 9.6;
    EXPECT_NEAR(double(Round(lines)) * 17, double(memo.CalcHeight()), 1e-9);
    EXPECT_NEAR(double(Round(characters)) * 9.6, double(memo.CalcWidth()), 1e-9);
  }

  memo.Frame()->Typ = TktxFrameTypes{ftLeft, ftTop, ftRight, ftBottom};
  // Blue sets the frame apart from the text and the white ground, so the scans below find only
  // frame pixels. Row 50 crosses the two upright sides and column 100 the two level ones.
  memo.Frame()->SetColor(clBlue);
  TBitmap bitmap(200, 120);
  bitmap.Canvas()->Brush()->SetColor(clWhite);
  bitmap.Canvas()->FillRect(TRect{0, 0, 200, 120});
  memo.Draw(bitmap.Canvas(), 1, 1, 0, 0);
  std::vector<Integer> columns, rows;
  for (Integer x = 0; x < 200; ++x)
    if (bitmap.Canvas()->Pixels(x, 50) == clBlue)
      columns.push_back(x);
  for (Integer y = 0; y < 120; ++y)
    if (bitmap.Canvas()->Pixels(100, y) == clBlue)
      rows.push_back(y);
  // Half a character and half a line outside the object's bounds.
  EXPECT_EQ((std::vector<Integer>{43, 149}), columns);
  // The box spans 34 to 68, so the frame lies at 25.5 and 76.5; these land on 26 and 76, halves
  // going to the even number. Across, 43.2 and 148.8 give 43 and 149.
  EXPECT_EQ((std::vector<Integer>{26, 76}), rows);
}

TEST(DotMatrix, BandsSnapOnlyWhileOnADotMatrixPage) {
  TktxDMPPage dotMatrix(nullptr);
  TktxReportPage plain(nullptr);
  auto* snapped = new TktxMasterData(&dotMatrix);
  auto* free = new TktxMasterData(&plain);
  // Alternating pages: each band keeps to its own page's kind.
  for (int round = 0; round < 2; ++round) {
    snapped->SetTop(20);
    EXPECT_EQ(17.0L, snapped->Top());
    free->SetTop(20);
    EXPECT_EQ(20.0L, free->Top());
  }
  // Moving a band to another page changes how its next setter call behaves, so the height is set
  // again after each move.
  free->SetParent(&dotMatrix);
  free->SetHeight(20);
  EXPECT_EQ(17.0L, free->Height());
  free->SetParent(&plain);
  free->SetHeight(20);
  EXPECT_EQ(20.0L, free->Height());
  // Without a page there is no grid to keep to, and 15 stays as given.
  TktxMasterData loose(nullptr);
  loose.SetLeft(15);
  EXPECT_EQ(15.0L, loose.Left());
}

TEST(DotMatrix, PaperIsWholeCharacters) {
  TktxDMPPage page(nullptr);
  // A new page: A4 in whole characters and lines, its size from them.
  EXPECT_NEAR(83 * 9.6 / 3.77953, double(page.PaperWidth), 1e-9);
  EXPECT_NEAR(66 * 17 / 3.77953, double(page.PaperHeight), 1e-9);
  EXPECT_EQ(797.0L, page.Width());
  EXPECT_EQ(1122.0L, page.Height());
  // A chosen paper (A5, 148 x 210 mm) the same way.
  page.SetPaperSize(11);
  EXPECT_NEAR(58 * 9.6 / 3.77953, double(page.PaperWidth), 1e-9);
  EXPECT_NEAR(47 * 17 / 3.77953, double(page.PaperHeight), 1e-9);
  EXPECT_EQ(557.0L, page.Width());
  EXPECT_EQ(799.0L, page.Height());
  page.SetPaperWidth(210);
  EXPECT_NEAR(83 * 9.6 / 3.77953, double(page.PaperWidth), 1e-9);
  EXPECT_EQ(797.0L, page.Width()) << "the size follows the snapped paper";
  page.SetPaperHeight(100);
  EXPECT_NEAR(22 * 17 / 3.77953, double(page.PaperHeight), 1e-9);
  EXPECT_EQ(374.0L, page.Height());
  // The plain assignment bypasses the setter, so the width is off the grid until SetDefaults runs.
  // The expected result is 82 whole characters, where the setter makes 83 of the same 210.
  page.PaperWidth = 210;
  page.SetDefaults();
  EXPECT_NEAR(82 * 9.6 / 3.77953, double(page.PaperWidth), 1e-9);
  EXPECT_NEAR(17 / 3.77953, double(page.TopMargin), 1e-9);
}

TEST(DotMatrix, ThePageStylePassesToObjectsThatFollowIt) {
  TktxDMPPage page(nullptr);
  auto* band = new TktxMasterData(&page);
  auto* memo = new TktxDMPMemoView(band);
  auto* own = new TktxDMPMemoView(band);
  // Giving an object its own style stops it following the page. This has to come before the page's
  // style changes, to show that the change passes it by.
  own->SetFontStyle(TktxDMPFontStyles{fsxCondensed});
  EXPECT_FALSE(own->ParentFont());
  EXPECT_TRUE(own->Font()->Style().Empty());  // condensed leaves the screen font regular
  EXPECT_EQ("Courier New", own->Font()->Name());
  page.SetFontStyle(TktxDMPFontStyles{fsxBold});
  EXPECT_TRUE(memo->Font()->Style().Contains(fsBold));
  EXPECT_TRUE(memo->FontStyle().Contains(fsxBold));
  EXPECT_TRUE(memo->ParentFont());
  EXPECT_FALSE(own->FontStyle().Contains(fsxBold));

  TktxDMPMemoView source(nullptr);
  // The style set is written to the template as one number, and condensed alone is 32. Templates
  // depend on that value, so the order of the styles must not change.
  EXPECT_NE(AnsiString::npos, own->Diff(&source).find(" FontStyle=\"32\""));
}

TEST(DotMatrix, TemplateRoundTrip) {
  // Loading creates objects by class name, so the classes have to be registered before the copy is
  // read.
  RegisterClasses<TktxReport>();
  TktxReport report(nullptr);
  auto* page = new TktxDMPPage(&report);
  page->SetName("Page1");
  page->SetFontStyle(TktxDMPFontStyles{fsxItalic});
  auto* memo = new TktxDMPMemoView(page);
  memo->SetName("DMPMemo1");
  memo->SetText(u"Касса [Дата]");
  memo->SetFontStyle(TktxDMPFontStyles{fsxBold, fsx12cpi});
  memo->SetBounds(19, 26, 100, 20);
  auto* command = new TktxDMPCommand(page);
  command->SetName("DMPCommand1");
  command->Command = "#27#64";
  report.EnsureDataPage();  // as every loaded template has
  TStringStream out;
  report.SaveToStream(&out);
  TktxReport copy(nullptr);
  TStringStream in(out.DataString());
  copy.LoadFromStream(&in);
  TStringStream again;
  copy.SaveToStream(&again);
  // Saving the copy again and comparing the texts covers every property written the first time,
  // without naming each one here.
  EXPECT_EQ(out.DataString(), again.DataString());
  auto* memo2 = dynamic_cast<TktxDMPMemoView*>(copy.FindObject("DMPMemo1"));
  ASSERT_NE(nullptr, memo2);
  EXPECT_TRUE(memo2->FontStyle().Contains(fsx12cpi));
  EXPECT_NEAR(19.2, double(memo2->Left()), 1e-9);
  // The text comes back with a line break that SetText was not given.
  EXPECT_EQ(u"Касса [Дата]\r\n", memo2->Text());
  EXPECT_EQ("#27#64", static_cast<TktxDMPCommand*>(copy.FindObject("DMPCommand1"))->Command);
}
