/*
 * Prints and draws prepared pages against a fake printer that keeps, for each sheet, the texts
 * drawn and their origins, so the results can be checked without paper. The fixture installs its
 * printer as the global layer, prepares numbered pages and notes which page and copy is printed.
 * While a job runs, each new sheet is appended to a list, the canvas adds texts to the last one,
 * and the job's calls go to a log. The layer is a single global that the newest fixture takes
 * over, so a test with several fixtures prints each one before it builds the next.
 */
#include <gtest/gtest.h>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxPreviewPages.h"
#include "report/engine/ktxPrintTarget.h"
#include "report/engine/ktxReport.h"

namespace {

// One sheet as the printer received it: the texts drawn with their origins.
struct TSheet {
  // Origins are canvas pixels and the pairs stay in drawing order; the join tests rely on that
  // order to tell the cells of a sheet apart.
  std::vector<std::pair<TPoint, WideString>> Texts;
  bool Has(const WideString& text) const {
    for (const auto& t : Texts)
      if (t.second == text)
        return true;
    return false;
  }
};

// A printer canvas over a bitmap that notes every text drawn on it.
class TSheetCanvas : public TBitmapCanvas {
 public:
  // The list is held by reference, so it has to outlive the canvas and be the same list that
  // StartNewPage extends.
  TSheetCanvas(TBitmap* bitmap, std::vector<TSheet>& sheets)
      : TBitmapCanvas(bitmap), FSheets(sheets) {}
  ~TSheetCanvas() override { Detach(); }

 protected:
  // Text drawn before the first StartNewPage is dropped, since back() on an empty list is
  // undefined. A test that draws straight on this canvas must therefore open a sheet first.
  void TextRecorded(TPoint origin, const WideString& text, const std::vector<Integer>&,
                    const TRect*, Cardinal) override {
    if (!FSheets.empty())
      FSheets.back().Texts.emplace_back(origin, text);
  }

 private:
  std::vector<TSheet>& FSheets;
};

// A printer layer with one printer at 96 dpi that records its calls.
class TRecordingPrinter : public TktxPrinterLayer, public TktxPrintTarget {
 public:
  // The constructor makes this printer the current layer and the destructor clears the layer,
  // whichever printer is installed by then. An A4 sheet at 96 dpi is about 794 × 1123 pixels, so
  // it fits the bitmap upright or turned.
  TRecordingPrinter() : FBitmap(1200, 1700), FCanvas(&FBitmap, Sheets) { SetKtxPrinterLayer(this); }
  ~TRecordingPrinter() override { SetKtxPrinterLayer(nullptr); }

  bool HasInstalledPrinters() override { return true; }
  // Comparing the address is what tells paper from screen: the same page drawn on a plain bitmap's
  // canvas does not count as printed.
  bool IsPrinterCanvas(TCanvas* canvas) override { return canvas == &FCanvas; }
  TktxPrintTarget* CurrentPrinter() override { return this; }
  void SelectPrinter(const AnsiString& name) override { Selected = name; }
  bool ShowPrintDialog(TktxReport* report, TktxDuplexMode&) override {
    ++Dialogs;
    report->PrintOptions()->Copies = 7;  // undone after the job
    return DialogAnswer;
  }

  bool Initialized() override { return Valid; }
  TCanvas* Canvas() override { return &FCanvas; }
  Integer DpiX() override { return 96; }
  Integer DpiY() override { return 96; }
  Extended PaperWidth() override { return FWidth; }
  Extended PaperHeight() override { return FHeight; }
  Extended LeftMargin() override { return Margin; }
  Extended TopMargin() override { return Margin; }
  Extended RightMargin() override { return Margin; }
  Extended BottomMargin() override { return Margin; }
  // Sets the sheet size without a log entry, so the "settings" entries in the log come from
  // ApplyPrintSettings alone.
  void ApplyViewPaper(Integer paperSize, Extended width, Extended height,
                      TPrinterOrientation orientation) override {
    SetPaper(paperSize, width, height, orientation);
  }
  // Logs the bin, the copies and a turned sheet, for example "settings bin 1 copies 1;". The
  // duplex mode is not logged, so the duplex test judges by the sheets themselves.
  void ApplyPrintSettings(Integer paperSize, Extended width, Extended height,
                          TPrinterOrientation orientation, Integer bin, TktxDuplexMode,
                          Integer copies) override {
    SetPaper(paperSize, width, height, orientation);
    Log += "settings bin " + IntToStr(bin) + " copies " + IntToStr(copies) +
           (orientation == poLandscape ? " landscape" : "") + ";";
  }
  void StartDocument() override { Log += "doc;"; }
  void StartNewPage() override {
    Sheets.emplace_back();
    Log += "page;";
  }
  void EndCurrentPage() override {}
  void FinishDocument() override { Log += "finish;"; }
  void AbortPrinting() override { Log += "abort;"; }
  void SetOutputFile(const AnsiString&) override {}
  AnsiString OutputFile() override { return ""; }
  void SetDocTitle(const AnsiString& title) override { Title = title; }

  // Declared before the canvas, which keeps a reference to it: members are built in this order and
  // destroyed in reverse.
  std::vector<TSheet> Sheets;
  AnsiString Log, Selected, Title;
  Integer Dialogs = 0;
  bool DialogAnswer = true;
  // Clearing this makes Initialized() answer false, which plays a printer that is installed but
  // not ready.
  bool Valid = true;
  Extended Margin = 0;

 private:
  // Sizes 9 and 0 become 210 × 297 mm whatever measures are passed; another size keeps the given
  // ones. Landscape then swaps the sides, so size 9 turned is 297 wide and 210 high.
  void SetPaper(Integer paperSize, Extended width, Extended height,
                TPrinterOrientation orientation) {
    if (paperSize == 9 || paperSize == 0) {
      width = 210;
      height = 297;
    }
    FWidth = orientation == poLandscape ? height : width;
    FHeight = orientation == poLandscape ? width : height;
  }
  // Must stay above the canvas that draws on it, so that the canvas detaches while the bitmap
  // still exists.
  TBitmap FBitmap;
  TSheetCanvas FCanvas;
  Extended FWidth = 210, FHeight = 297;
};

// Prepared pages of sheets "Лист 1" .. "Лист n", each a page header with
// that text at the top left of the printable area.
class TSheets {
 public:
  // With zero pages the store stays empty, but the printer, report and source page can still be
  // used by a test that fills a store of its own.
  explicit TSheets(Integer pages, Extended paperWidth = 210, Extended paperHeight = 297) {
    Report.PrintOptions()->ShowDialog = false;
    Page = new TktxReportPage(&Report);
    Page->SetName("Page1");
    Page->AssignPaper(256, paperWidth, paperHeight);
    auto* header = new TktxPageHeader(Page);
    header->SetName("PageHeader1");
    header->SetBounds(0, 0, 300, 40);
    Title = new TktxMemoView(header);
    Title->SetName("Memo1");
    Title->SetBounds(10, 10, 200, 20);
    Store = static_cast<TktxPreviewPages*>(Report.PreviewPages());
    Store->AddSourcePage(Page);
    for (Integer i = 1; i <= pages; ++i) {
      Store->AddPage(Page);
      // The text is set before AddObject because the page takes the band as it is at that moment;
      // one memo thus gives each page its own number.
      Title->SetText(u"Лист " + AnsiToWide(IntToStr(i)));
      Store->AddObject(header);
    }
    Store->FinishPreparing();
    // The second page's first copy is noted as 21. The handler captures this object, so the
    // fixture must not be moved, and a test that assigns its own OnPrintPage leaves Printed empty.
    Report.OnPrintPage = [this](TktxReportPage* page, Integer copyNo) {
      Printed.push_back(SheetNumber(page) * 10 + copyNo);
    };
  }
  // Reads the number back from the first memo of the first band by skipping the five characters of
  // "Лист ", so "Лист 12" gives 12. A page without that memo, or with other text, must not reach
  // this function.
  static Integer SheetNumber(TktxReportPage* page) {
    const WideString text =
        static_cast<TktxMemoView*>(page->Objects()[0]->Objects()[0])->Memo()->Strings(0);
    return StrToInt(WideToAnsi(text.substr(5)));
  }

  // Comes before Report so that the layer is in place when the report is built and outlives it.
  TRecordingPrinter Printer;
  TktxReport Report{nullptr};
  TktxReportPage* Page;
  TktxMemoView* Title;
  TktxPreviewPages* Store;
  // Page number × 10 + copy number, in the order pages were printed.
  std::vector<Integer> Printed;
};

// Counts the pixels that are not white; right and bottom are exclusive. The bitmap has to be
// filled with white beforehand, or its background would count as ink.
Integer InkCount(TBitmap& bitmap, const TRect& rect) {
  Integer count = 0;
  for (Integer y = rect.Top; y < rect.Bottom; ++y)
    for (Integer x = rect.Left; x < rect.Right; ++x)
      count += bitmap.Canvas()->Pixels(x, y) != clWhite ? 1 : 0;
  return count;
}

}  // namespace

TEST(PagePrint, DrawPageHonoursMarginsMirroringAndPrintability) {
  TSheets sheets(2);
  sheets.Page->LeftMargin = 10;
  sheets.Page->RightMargin = 30;
  sheets.Page->MirrorMargins = true;
  // The fixture's own store was filled before the margins changed, so the pages are prepared again
  // in a new one.
  TktxPreviewPages store(&sheets.Report);
  store.AddSourcePage(sheets.Page);
  auto* header = sheets.Page->Objects()[0];
  for (Integer i = 1; i <= 2; ++i) {
    store.AddPage(sheets.Page);
    sheets.Title->SetText(u"Итого " + AnsiToWide(IntToStr(i)));
    store.AddObject(header);
  }
  for (Integer index : {0, 1}) {
    TBitmap bitmap(400, 200);
    bitmap.Canvas()->Brush()->SetColor(clWhite);
    bitmap.Canvas()->FillRect(TRect{0, 0, 400, 200});
    store.DrawPage(index, bitmap.Canvas(), 1, 1, 0, 0);
    // The picture is kept in the build directory for viewing; no check reads it.
    TFileStream file(AnsiString(ORVEK_BINARY_DIR) + "/report-page-" + IntToStr(index) + ".bmp",
                     fmCreate);
    bitmap.SaveToStream(&file);
    // The second page has the wide margin on the left.
    const Integer left = index == 0 ? 38 + 10 : 113 + 10;
    // At 96 dpi, 10 mm is about 38 pixels and 30 mm about 113. With the memo's left of 10, the
    // text starts near 48 on the first page and near 123 on the mirrored one.
    EXPECT_GT(InkCount(bitmap, TRect{left, 10, left + 60, 30}), 20) << index;
    EXPECT_EQ(0, InkCount(bitmap, TRect{0, 0, left - 1, 200})) << index;
  }
  EXPECT_EQ(10, sheets.Page->LeftMargin);  // restored

  // Not printable: drawn on screen, left out on paper.
  sheets.Title->Printable = false;
  TktxPreviewPages hidden(&sheets.Report);
  hidden.AddSourcePage(sheets.Page);
  hidden.AddPage(sheets.Page);
  hidden.AddObject(header);
  TBitmap screen(400, 200);
  screen.Canvas()->Brush()->SetColor(clWhite);
  screen.Canvas()->FillRect(TRect{0, 0, 400, 200});
  hidden.DrawPage(0, screen.Canvas(), 1, 1, 0, 0);
  EXPECT_GT(InkCount(screen, TRect{0, 0, 400, 200}), 20);
  // Without an open sheet the canvas would drop text anyway and back() would have nothing to
  // return; with one, an empty list shows that the memo was really left out.
  sheets.Printer.StartNewPage();
  hidden.DrawPage(0, sheets.Printer.Canvas(), 1, 1, 0, 0);
  EXPECT_TRUE(sheets.Printer.Sheets.back().Texts.empty());
}

TEST(PagePrint, DrawPageClipsToThePaper) {
  TSheets sheets(1, 20, 10);  // a label of 20 × 10 mm: 76 × 38 pixels
  sheets.Title->SetText(u"Очень длинная надпись на этикетке");
  TktxPreviewPages store(&sheets.Report);
  store.AddSourcePage(sheets.Page);
  store.AddPage(sheets.Page);
  // Without wrapping, the long text stays on one line and runs past the label. Drawn at offset 5,
  // the paper ends at 5 + 76 = 81, the column from which no ink is allowed.
  sheets.Title->WordWrap = false;
  store.AddObject(sheets.Page->Objects()[0]);
  TBitmap bitmap(300, 100);
  bitmap.Canvas()->Brush()->SetColor(clWhite);
  bitmap.Canvas()->FillRect(TRect{0, 0, 300, 100});
  store.DrawPage(0, bitmap.Canvas(), 1, 1, 5, 5);
  EXPECT_GT(InkCount(bitmap, TRect{5, 5, 80, 42}), 20);
  EXPECT_EQ(0, InkCount(bitmap, TRect{81, 0, 300, 100}));
}

TEST(PagePrint, CopiesRangesOrderAndParity) {
  struct TCase {
    const char* Name;
    Integer Pages, Copies;
    bool Collate, Reverse;
    const char* Range;
    TktxPrintPages Parity;
    std::vector<Integer> Printed;
  };
  // Collated copies are made by repeating the whole run while the printer is told one copy;
  // uncollated ones send each page once and leave the count to the printer. A range keeps its
  // written order, so "3,1" prints 3 then 1, and numbers past the last page are skipped: "5,2" of
  // four pages prints page 2.
  const TCase cases[] = {
      {"collated", 3, 2, true, false, "", ppAll, {11, 21, 31, 12, 22, 32}},
      {"uncollated", 3, 2, false, false, "", ppAll, {11, 21, 31}},
      {"range", 4, 1, true, false, "3,1", ppAll, {31, 11}},
      {"range reversed", 4, 1, true, true, "3,1", ppAll, {11, 31}},
      {"beyond the count", 4, 1, true, false, "5,2", ppAll, {21}},
      {"odd", 6, 1, true, false, "", ppOdd, {11, 31, 51}},
      {"odd reversed", 6, 1, true, true, "", ppOdd, {51, 31, 11}},
      {"even", 5, 1, true, false, "", ppEven, {21, 41}},
  };
  for (const TCase& c : cases) {
    // A new fixture for each case gives it an empty log, default options and its own printer as
    // the layer.
    TSheets sheets(c.Pages);
    TktxPrintOptions* options = sheets.Report.PrintOptions();
    options->Copies = c.Copies;
    options->Collate = c.Collate;
    options->Reverse = c.Reverse;
    options->PageNumbers = c.Range;
    options->PrintPages = c.Parity;
    EXPECT_TRUE(sheets.Store->Print()) << c.Name;
    EXPECT_EQ(c.Printed, sheets.Printed) << c.Name;
    EXPECT_EQ(c.Printed.size(), sheets.Printer.Sheets.size()) << c.Name;
    EXPECT_NE(AnsiString::npos,
              sheets.Printer.Log.find(c.Collate ? "copies 1" : "copies " + IntToStr(c.Copies)))
        << c.Name;
    EXPECT_EQ("doc;", sheets.Printer.Log.substr(sheets.Printer.Log.find("doc;"), 4));
    EXPECT_EQ(0, sheets.Store->CopyNo);
    // What was printed on each sheet is the page's own text.
    for (size_t i = 0; i < c.Printed.size(); ++i)
      EXPECT_TRUE(sheets.Printer.Sheets[i].Has(u"Лист " + AnsiToWide(IntToStr(c.Printed[i] / 10))))
          << c.Name << " " << i;
  }
}

TEST(PagePrint, DuplexCopiesStartOnANewSheetAndBinsChange) {
  TSheets sheets(3);
  sheets.Report.PrintOptions()->Copies = 2;
  sheets.Report.PrintOptions()->Duplex = dmVertical;
  sheets.Store->Print();
  EXPECT_EQ(8u, sheets.Printer.Sheets.size());  // an empty back after each copy
  // Three pages leave the back of the second sheet of paper free, so a blank page is put in at
  // index 3. Without it the second copy would begin on the back of the first; its own blank is at
  // index 7.
  EXPECT_TRUE(sheets.Printer.Sheets[3].Texts.empty());
  EXPECT_TRUE(sheets.Printer.Sheets[7].Texts.empty());

  TSheets bins(4);
  // The bins are set on the store's source page after preparation, which works because printing
  // looks them up there. The first page takes bin 1 and the later ones bin 3.
  bins.Store->SourcePages()[0]->Bin = 1;
  bins.Store->SourcePages()[0]->BinOtherPages = 3;
  bins.Store->Print();
  EXPECT_NE(AnsiString::npos, bins.Printer.Log.find("settings bin 1"));
  EXPECT_NE(AnsiString::npos, bins.Printer.Log.find("settings bin 3"));
}

TEST(PagePrint, ScaleJoinAndSplitModes) {
  TSheets scaled(1, 148, 210);  // A5 on A4
  scaled.Report.PrintOptions()->PrintMode = pmScale;
  scaled.Report.PrintOptions()->PrintOnSheet = 9;
  scaled.Store->Print();
  ASSERT_EQ(1u, scaled.Printer.Sheets.size());
  const TPoint origin = scaled.Printer.Sheets[0].Texts.at(0).first;
  // The factor across is 210 / 148, about 1.42, so an offset of 12 pixels becomes about 17. Down
  // the page it is 297 / 210, which turns 11 into about 15.6.
  EXPECT_NEAR(210.0 / 148 * (10 + 2), origin.X, 2);  // memo left and its gap, scaled
  EXPECT_NEAR(297.0 / 210 * (10 + 1), origin.Y, 2);

  TSheets joined(5, 105, 148);  // A6 pages, 2 × 2 on an A4 sheet
  joined.Report.PrintOptions()->PrintMode = pmJoin;
  joined.Report.PrintOptions()->PrintOnSheet = 9;
  joined.Store->Print();
  ASSERT_EQ(2u, joined.Printer.Sheets.size());
  EXPECT_EQ(4u, joined.Printer.Sheets[0].Texts.size());
  EXPECT_TRUE(joined.Printer.Sheets[1].Has(u"Лист 5"));
  const auto& cells = joined.Printer.Sheets[0].Texts;
  // Cells fill row by row: the second is one page width to the right, about 397 pixels, and the
  // third one page height down, about 559.
  EXPECT_NEAR(105 * 96 / 25.4, cells[1].first.X - cells[0].first.X, 2);
  EXPECT_NEAR(148 * 96 / 25.4, cells[2].first.Y - cells[0].first.Y, 2);

  TSheets twice(2, 105, 148);
  twice.Report.PrintOptions()->PrintMode = pmJoin;
  twice.Report.PrintOptions()->PrintOnSheet = 9;
  // Joined copies of a page lie side by side before the next page starts, so two pages in two
  // copies fill the four cells as 1, 1, 2, 2.
  twice.Report.PrintOptions()->Copies = 2;
  twice.Store->Print();
  ASSERT_EQ(1u, twice.Printer.Sheets.size());
  const auto& copies = twice.Printer.Sheets[0].Texts;
  ASSERT_EQ(4u, copies.size());
  EXPECT_EQ(u"Лист 1", copies[0].second);
  EXPECT_EQ(u"Лист 1", copies[1].second);
  EXPECT_EQ(u"Лист 2", copies[2].second);

  // The copies that do not fit on the sheet of the last page go on another.
  TSheets thrice(2, 105, 148);
  thrice.Report.PrintOptions()->PrintMode = pmJoin;
  thrice.Report.PrintOptions()->PrintOnSheet = 9;
  // Six cells are needed: the first sheet takes 1, 1, 1, 2 and the second the remaining 2, 2.
  thrice.Report.PrintOptions()->Copies = 3;
  thrice.Store->Print();
  ASSERT_EQ(2u, thrice.Printer.Sheets.size()) << "copies of the last page were lost";
  ASSERT_EQ(2u, thrice.Printer.Sheets[1].Texts.size());
  EXPECT_EQ(u"Лист 2", thrice.Printer.Sheets[1].Texts[0].second);
  EXPECT_EQ(u"Лист 2", thrice.Printer.Sheets[1].Texts[1].second);

  // A3 on A4 sheets: two turned sheets need fewer than 2 × 2 upright ones.
  TSheets split(1, 297, 420);
  split.Report.PrintOptions()->PrintMode = pmSplit;
  split.Report.PrintOptions()->PrintOnSheet = 9;
  split.Store->Print();
  // Upright, 297 × 420 mm needs two columns and two rows. Turned sheets of 297 × 210 cover it with
  // one column and two rows. The text is at the top, so it lands on the first sheet only.
  EXPECT_EQ(2u, split.Printer.Sheets.size());
  EXPECT_NE(AnsiString::npos, split.Printer.Log.find("landscape"));
  EXPECT_TRUE(split.Printer.Sheets[0].Has(u"Лист 1"));
  EXPECT_FALSE(split.Printer.Sheets[1].Has(u"Лист 1"));

  // A2: 2 × 2 upright sheets; the splicing line's loss stays under 11 mm.
  TSheets wide(1, 420, 594);
  wide.Report.PrintOptions()->PrintMode = pmSplit;
  wide.Report.PrintOptions()->PrintOnSheet = 9;
  wide.Store->Print();
  // Turned sheets would need two columns and three rows for 420 × 594 mm, six in all, so the four
  // upright ones win.
  EXPECT_EQ(4u, wide.Printer.Sheets.size());
  EXPECT_EQ(AnsiString::npos, wide.Printer.Log.find("landscape"));
}

TEST(PagePrint, DialogEventsTerminationAndErrors) {
  TSheets cancelled(2);
  cancelled.Report.PrintOptions()->ShowDialog = true;
  cancelled.Report.PrintOptions()->Printer = "Бухгалтерия"_a;
  // The fake dialog sets the copies to 7 even when it is refused, which makes the restoring of the
  // options visible.
  cancelled.Printer.DialogAnswer = false;
  EXPECT_FALSE(cancelled.Store->Print());
  EXPECT_EQ(1, cancelled.Printer.Dialogs);
  EXPECT_EQ("Бухгалтерия"_a, cancelled.Printer.Selected);
  EXPECT_TRUE(cancelled.Printer.Sheets.empty());
  EXPECT_EQ(1, cancelled.Report.PrintOptions()->Copies);  // the dialog's change undone

  TSheets stopped(4);
  Integer after = 0;
  stopped.Report.OnAfterPrintReport = [&](TObject*) { ++after; };
  // Terminating from the second page's handler still leaves that page's sheet counted, then the
  // job is aborted. Print returns true all the same and the after-print event fires.
  stopped.Report.OnPrintPage = [&](TktxReportPage* page, Integer) {
    if (TSheets::SheetNumber(page) == 2)
      stopped.Report.SetTerminated(true);
  };
  stopped.Report.ReportOptions()->Name = "Книга"_a;
  EXPECT_TRUE(stopped.Store->Print());
  EXPECT_EQ(2u, stopped.Printer.Sheets.size());
  EXPECT_NE(AnsiString::npos, stopped.Printer.Log.find("abort;"));
  EXPECT_EQ(1, after);
  EXPECT_EQ("Книга"_a, stopped.Printer.Title);

  TSheets failing(3);
  failing.Report.OnAfterPrintReport = [&](TObject*) { ++after; };
  failing.Report.OnPrintPage = [&](TktxReportPage*, Integer) {
    throw Exception("Ошибка обработчика"_a);
  };
  failing.Report.PrintOptions()->Copies = 2;
  // The accepted dialog changes the copies to 7 before the handler throws. The exception reaches
  // the caller, yet the copies return to 2, the copy number to 0, and the after-print event raises
  // the shared counter to 2.
  failing.Report.PrintOptions()->ShowDialog = true;
  EXPECT_THROW(failing.Store->Print(), Exception);
  EXPECT_EQ(2, after);
  EXPECT_EQ(0, failing.Store->CopyNo);
  EXPECT_EQ(2, failing.Report.PrintOptions()->Copies);
}

// Without a printer the user is told so and nothing prints; a printer that
// is not ready is told too, the job does not run, and the report's after
// print event still comes.
TEST(PagePrint, NoPrinterOrAPrinterNotReadyPrintsNothing) {
  TSheets sheets(2);
  Integer after = 0;
  sheets.Report.OnAfterPrintReport = [&](TObject*) { ++after; };
  // Takes away the layer that the fixture has just installed, which stands for a system without
  // printers.
  SetKtxPrinterLayer(nullptr);
  ClearDialogAnswers();
  // The answer is queued before the call because the box is shown inside Print; none pending
  // afterwards means that a box took it.
  AnswerNextDialog(TDialogAnswer{mrOk});
  EXPECT_FALSE(sheets.Store->Print());
  EXPECT_EQ(0, PendingDialogAnswers()) << "no error box";
  EXPECT_EQ("В вашей системе не установлено принтеров"_a, LastShownDialog().Text);
  EXPECT_EQ(0, after);

  SetKtxPrinterLayer(&sheets.Printer);
  sheets.Printer.Valid = false;
  AnswerNextDialog(TDialogAnswer{mrOk});
  // Unlike a missing printer, one that is not ready lets Print return true, so the result alone
  // does not prove that a sheet came out.
  EXPECT_TRUE(sheets.Store->Print());
  EXPECT_EQ(0, PendingDialogAnswers()) << "no error box";
  EXPECT_TRUE(sheets.Printer.Sheets.empty());
  EXPECT_EQ(AnsiString::npos, sheets.Printer.Log.find("doc;"));
  EXPECT_EQ(1, after);
  EXPECT_EQ(0, sheets.Store->CopyNo);
  ClearDialogAnswers();
}

// Pages of two source pages alternating their bins: each bin is used for
// the first page that asks for it, the page's other bin afterwards.
TEST(PagePrint, AlternatingBinsTakeTheOtherBinFromTheirSecondPage) {
  TSheets sheets(0);
  TktxReportPage* second = new TktxReportPage(&sheets.Report);
  second->SetName("Page2");
  sheets.Page->Bin = 1;
  sheets.Page->BinOtherPages = 5;
  second->Bin = 2;
  second->BinOtherPages = 6;
  auto* band = new TktxPageHeader(second);
  band->SetName("PageHeader2");
  band->SetBounds(0, 0, 300, 40);
  TktxPreviewPages store(&sheets.Report);
  store.AddSourcePage(sheets.Page);
  store.AddSourcePage(second);
  // The pages alternate between the two sources: the first and third ask for bins 1 and 5, the
  // second and fourth for 2 and 6.
  for (Integer i = 0; i < 4; ++i) {
    store.AddPage(i % 2 ? second : sheets.Page);
    store.AddObject(i % 2 ? band : sheets.Page->Objects()[0]);
  }
  store.FinishPreparing();
  // The fixture's handler reads a number from each page's memo, but the second source's band has
  // no memo and the first one's text was not set.
  sheets.Report.OnPrintPage = nullptr;
  EXPECT_TRUE(store.Print());
  // The first settings precede the document's start; each later change of bin sends settings again
  // just before the page that needs it.
  EXPECT_EQ(
      "settings bin 1 copies 1;doc;page;settings bin 2 copies 1;page;"
      "settings bin 5 copies 1;page;settings bin 6 copies 1;page;finish;",
      sheets.Printer.Log);
}
