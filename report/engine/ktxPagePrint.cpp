// Drawing prepared pages on any canvas and printing them through the
// printer layer in the four print modes, with copies, collation, page
// selection, reverse order, paper bins and duplex.
#include <cmath>
#include <set>

#include "platform/runtime/MathUtils.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Forms.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxDrawText.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxPreviewPages.h"
#include "report/engine/ktxPrintTarget.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxUtils.h"

namespace {

Integer PrintRoundI(Extended value) {
  return Integer(Round(value));
}

// Gives the progress window a chance to take a cancel, which the passes then see in Terminated.
void PrintProcessMessages() {
  if (Application)
    Application->ProcessMessages();
}

// How many pieces of b a cuts into, or how many b hold a (millimetres): a
// rest below 11 mm is no piece of its own.
Integer PieceCount(Extended a, Extended b) {
  // A zero or negative size counts as one piece, which also avoids dividing by zero.
  if (b <= 0)
    return 1;
  // With b = 210, a = 430 leaves 10 and gives 2, while a = 431 leaves 11 and gives 3. A length of
  // 5 would round to 0 and is raised to 1.
  const Int64 whole = Trunc(a / b);
  if (std::fabs(whole * b - a) < 11)
    return Integer(std::max<Int64>(Round(a / b), 1));
  return Integer(whole + 1);
}

// Left and right margins exchanged for the time of drawing a page.
class TMirroredMargins {
 public:
  // The margins are swapped in the page object itself, so they must be swapped back before anyone
  // else reads it. The destructor does that even when drawing throws; with mirror false the object
  // does nothing.
  TMirroredMargins(TktxReportPage* page, bool mirror) : FPage(mirror ? page : nullptr) {
    if (FPage)
      std::swap(FPage->LeftMargin, FPage->RightMargin);
  }
  ~TMirroredMargins() {
    if (FPage)
      std::swap(FPage->LeftMargin, FPage->RightMargin);
  }
  // A copy would swap the margins once more in its own destructor and leave the page turned.
  TMirroredMargins(const TMirroredMargins&) = delete;
  TMirroredMargins& operator=(const TMirroredMargins&) = delete;

 private:
  TktxReportPage* FPage;
};

}  // namespace

// ---------------------------------------------------------------------------
// Drawing

void TktxPreviewPages::DrawPage(Integer index, TCanvas* canvas, Extended scaleX, Extended scaleY,
                                Extended offsetX, Extended offsetY) {
  TktxReportPage* page = GetPage(index);
  if (!page)
    return;
  // Printer canvases get no clip here and no saved state. PassSplit sets a clip of its own, and on
  // a printer objects flagged as not printable are left out, while other canvases still show them.
  const bool printer = TktxDrawText::IsPrinterCanvas(canvas);
  TMirroredMargins mirrored(page, page->MirrorMargins && index % 2 == 1);
  Integer savedDC = 0;
  if (!printer) {
    savedDC = canvas->SaveDC();
    canvas->IntersectClipRect(
        TRect{PrintRoundI(offsetX), PrintRoundI(offsetY),
              PrintRoundI(page->PaperWidth * kt01cm * scaleX + offsetX) - 1,
              PrintRoundI(page->PaperHeight * kt01cm * scaleY + offsetY) - 1});
  }
  // A metafile records drawing for later playback, so what is visible at this moment says nothing
  // about what will be needed. Its objects are drawn without the visibility test.
  const bool metafile = dynamic_cast<TMetafileCanvas*>(canvas) != nullptr;
  TryFinally(
      [&] {
        page->IsPrinting = printer;
        page->DrawBackground(canvas, scaleX, scaleY, offsetX, offsetY);
        // Objects are placed relative to the margins. The values are read after the swap above, so
        // the back of a mirrored page starts from its right margin.
        const Extended ox = offsetX + page->LeftMargin * kt01cm * scaleX;
        const Extended oy = offsetY + page->TopMargin * kt01cm * scaleY;
        const std::vector<TktxComponent*> objects = page->AllObjects();
        for (TktxComponent* obj : objects) {
          auto* view = dynamic_cast<TktxView*>(obj);
          if (!view || (printer && !view->Printable))
            continue;
          // The 20 pixels on each side keep an object from being skipped when only something just
          // outside its bounds, such as a frame line, is in view.
          const TRect area{PrintRoundI(view->AbsLeft() * scaleX + ox) - 20,
                           PrintRoundI(view->AbsTop() * scaleY + oy) - 20,
                           PrintRoundI((view->AbsLeft() + view->Width()) * scaleX + ox) + 20,
                           PrintRoundI((view->AbsTop() + view->Height()) * scaleY + oy) + 20};
          if (!metafile && !canvas->RectVisible(area))
            continue;
          view->IsPrinting = true;
          // These values feed the memo's text as it is drawn, so they are set for each drawing.
          // CopyNo is 0 outside a print job, because Print and Export reset it.
          if (auto* memo = dynamic_cast<TktxCustomMemoView*>(view)) {
            memo->TotalPagesValue = GetCount();
            memo->CopyNumber = CopyNo;
            memo->PrintScale = PrintScale;
          }
          // The flag is cleared even when Draw throws; the view belongs to a page that may stay in
          // the cache and be used again.
          TryFinally([&] { view->Draw(canvas, scaleX, scaleY, ox, oy); },
                     [&] { view->IsPrinting = false; });
        }
      },
      [&] {
        page->IsPrinting = false;
        if (!printer)
          canvas->RestoreDC(savedDC);
      });
}

// ---------------------------------------------------------------------------
// Printing

namespace {

// One print job: the walk over the pages in the chosen mode, and what was
// last handed to the printer.
class TktxPrintJob {
 public:
  // Keeps a pointer to the report's live options, not a copy. The job therefore works with what
  // the print dialog left there, and the options must not be restored before Run returns.
  TktxPrintJob(TktxPreviewPages& store, TktxReport* report, TktxPrintTarget* printer)
      : Store(store), Report(report), Options(report->PrintOptions()), Printer(printer) {}

  // The pages of a range text such as "1,3-5"; all pages when empty.
  void SelectPages(const AnsiString& pageNumbers);
  // SelectPages comes first if a range applies, and SheetWidth and SheetHeight must be set for
  // each mode but the default one.
  void Run();

  // Paper of the physical sheet for the modes other than the default.
  Extended SheetWidth = 0, SheetHeight = 0;

 private:
  void PrintCopies();
  void PrintPasses();
  Integer Positions() const;
  // The page index of a position, -1 for none.
  Integer PageIndexAt(Integer position) const;
  bool Skipped(Integer index) const;
  void Pass(Integer copyNo);
  void PassDefault(Integer copyNo);
  void PassSplit(Integer copyNo);
  void PassJoin();
  // Duplex of a page, flipping the parity.
  TktxDuplexMode DuplexOf(TktxReportPage* page);
  // Uncollated copies: how many the printer is asked for, and how many
  // times each sheet is drawn (a file holds what is drawn).
  Integer PrinterCopies() const;
  Integer DrawnCopies() const;
  void PageDone(Integer index);
  Integer Dpi(bool vertical) const { return vertical ? Printer->DpiY() : Printer->DpiX(); }
  // Millimetres as printer pixels.
  Extended Px(Extended mm, bool vertical) const { return mm * Dpi(vertical) / 25.4L; }

  TktxPreviewPages& Store;
  TktxReport* Report;
  TktxPrintOptions* Options;
  TktxPrintTarget* Printer;
  std::vector<Integer> FPageList;
  // True once a document is open. It decides whether there is anything to finish or abort, and
  // keeps a second pass from opening another document.
  bool FStarted = false;
  // Makes the first page apply its printer settings even if they happen to equal the initial
  // values below.
  bool FFirst = true;
  Integer FPrinted = 0;
  // The settings last applied are kept as plain values, not as a page pointer, because PageDone
  // empties the page cache.
  Integer FLastPaper = 0, FLastWidth = 0, FLastHeight = 0, FLastBin = 0;
  TPrinterOrientation FLastOrientation = poPortrait;
  TktxDuplexMode FLastDuplex = dmNone;
  // True after an odd number of pages in the same two-sided mode, meaning that the back of the
  // current sheet is still free.
  bool FDuplexParity = false;
  std::set<Integer> FBinsSeen;
};

// Appends to the list, so it is meant to be called once per job. The order that ParsePageRange
// gives is the order of printing, unless Reverse turns it round.
void TktxPrintJob::SelectPages(const AnsiString& pageNumbers) {
  TStringList list;
  ParsePageRange(pageNumbers, &list, Store.GetCount());
  for (Integer i = 0; i < list.Count(); ++i)
    FPageList.push_back(StrToInt(list.Strings(i)));
}

Integer TktxPrintJob::Positions() const {
  return FPageList.empty() ? Store.GetCount() : Integer(FPageList.size());
}

// Turns a place in the print order into a page index from 0. In a report of 10 pages, number 3
// gives 2, and number 12 gives -1, which callers pass over.
Integer TktxPrintJob::PageIndexAt(Integer position) const {
  if (FPageList.empty())
    return position;
  const Integer number = FPageList[size_t(position)];
  return number < 1 || number > Store.GetCount() ? -1 : number - 1;
}

// Odd and even go by the page number in the report, not by the place in the selection: index 0 is
// page 1 and thus odd.
bool TktxPrintJob::Skipped(Integer index) const {
  const Integer number = index + 1;
  return (Options->PrintPages == ppOdd && number % 2 == 0) ||
         (Options->PrintPages == ppEven && number % 2 == 1);
}

// To be called once per page and before FLastDuplex is updated, since each call changes the
// parity. A mode set in the print options wins over the page's own. Three pages in a row with
// dmVertical give true, false, true.
TktxDuplexMode TktxPrintJob::DuplexOf(TktxReportPage* page) {
  const TktxDuplexMode duplex = Options->Duplex != dmNone ? Options->Duplex : page->Duplex;
  if (duplex != FLastDuplex)
    FDuplexParity = false;
  if (duplex == dmVertical || duplex == dmHorizontal)
    FDuplexParity = !FDuplexParity;
  return duplex;
}

// For 3 uncollated copies, a printer that makes copies is asked for 3 and each sheet is drawn
// once. Otherwise it is asked for 1 and the sheet is drawn 3 times. Collated, both counts are 1
// and PrintPasses repeats the whole pass instead.
Integer TktxPrintJob::PrinterCopies() const {
  const Integer copies = Options->Collate ? 1 : std::max(Options->Copies, 1);
  return Printer->MakesCopies() ? copies : 1;
}

Integer TktxPrintJob::DrawnCopies() const {
  const Integer copies = Options->Collate ? 1 : std::max(Options->Copies, 1);
  return Printer->MakesCopies() ? 1 : copies;
}

void TktxPrintJob::PageDone(Integer index) {
  Report->NotifyProgress(ptPrinting, index + 1);
  PrintProcessMessages();
  FStarted = true;
  FFirst = false;
  ++FPrinted;
  // Pages loaded so far are dropped to keep memory flat over a long job. A page pointer taken
  // before this call must not be used after it.
  Store.ClearPageCache();
}

void TktxPrintJob::Run() {
  // A cancel left over from an earlier run would otherwise stop the job at its first page.
  Report->SetTerminated(false);
  Report->NotifyProgressStart(ptPrinting);
  // A printer that fails closes the progress window too, giving the window
  // it disabled back to the user.
  TryFinally([this] { PrintCopies(); }, [this] { Report->NotifyProgressStop(ptPrinting); });
}

void TktxPrintJob::PrintCopies() {
  Printer->SetDocTitle(Report->ReportOptions()->Name.empty() ? Report->FileName
                                                             : Report->ReportOptions()->Name);
  // A document left open would hold the printer: the next job could not
  // begin, and the file would stay unfinished.
  try {
    PrintPasses();
  } catch (...) {
    if (FStarted)
      Printer->AbortPrinting();
    throw;
  }
  if (FStarted)
    Printer->FinishDocument();
}

void TktxPrintJob::PrintPasses() {
  // A count of 0 or less still prints once.
  const Integer copies = std::max(Options->Copies, 1);
  FDuplexParity = false;
  FLastDuplex = dmNone;
  // The join mode repeats each page in its cells itself.
  if (Options->Collate && Options->PrintMode != pmJoin) {
    for (Integer copy = 1; copy <= copies && !Report->Terminated(); ++copy) {
      Pass(copy);
      // A copy with an odd number of two-sided pages ends on a front side. The empty page fills
      // the back, so that the next copy does not start there. It is also added after the last
      // copy.
      if (FDuplexParity && FStarted) {
        FDuplexParity = false;
        Printer->StartNewPage();
        Printer->EndCurrentPage();
      }
    }
  } else {
    Pass(1);
  }
}

void TktxPrintJob::Pass(Integer copyNo) {
  // Scaling differs from the default mode only in where the paper size comes from and in the
  // drawing scale, so both share one pass.
  switch (Options->PrintMode) {
    case pmDefault:
    case pmScale:
      PassDefault(copyNo);
      break;
    case pmSplit:
      PassSplit(copyNo);
      break;
    case pmJoin:
      PassJoin();
      break;
  }
}

void TktxPrintJob::PassDefault(Integer copyNo) {
  FPrinted = 0;
  const Integer n = Positions();
  const bool collate = Options->Collate;
  const Integer copies = PrinterCopies();
  for (Integer k = 0; k < n; ++k) {
    // With 5 positions in reverse, k = 0 gives position 4 and k = 4 gives position 0.
    const Integer index = PageIndexAt(Options->Reverse ? n - 1 - k : k);
    if (index < 0 || Skipped(index))
      continue;
    if (Report->Terminated()) {
      Printer->AbortPrinting();
      return;
    }
    // Fetched for the handler and again after it: the handler runs foreign code that may change
    // the page or empty the cache, so the earlier pointer is not relied on.
    TktxReportPage* page = Store.GetPage(index);
    Store.CopyNo = collate ? copyNo : 1;
    if (Report->OnPrintPage)
      Report->OnPrintPage(page, Store.CopyNo);
    page = Store.GetPage(index);
    // The first page that names a bin is fed from it, and later pages naming the same bin use
    // BinOtherPages.
    const Integer bin = FBinsSeen.count(page->Bin) ? page->BinOtherPages : page->Bin;
    FBinsSeen.insert(page->Bin);
    const TktxDuplexMode duplex = DuplexOf(page);
    const TPrinterOrientation orientation = page->Orientation();
    Extended sx = 1, sy = 1;
    if (Options->PrintMode == pmScale) {
      // The sheet is the same for the whole job, so a change of the page's paper does not matter
      // here; only bin, orientation and duplex call for new settings.
      if (FFirst || bin != FLastBin || orientation != FLastOrientation || duplex != FLastDuplex) {
        Printer->ApplyPrintSettings(Options->PrintOnSheet, SheetWidth, SheetHeight, orientation,
                                    bin, duplex, copies);
        // Read back because the printer decides the real sheet for this orientation, and the scale
        // has to match it.
        SheetWidth = Printer->PaperWidth();
        SheetHeight = Printer->PaperHeight();
      }
      // Width and height are fitted separately. A 148 by 210 page on a 210 by 297 sheet gives
      // about 1.419 and 1.414; PrintScale takes the smaller one for the memos.
      sx = SheetWidth / page->PaperWidth;
      sy = SheetHeight / page->PaperHeight;
      Store.PrintScale = std::min(sx, sy);
    } else if (FFirst || page->PaperSize != FLastPaper ||
               PrintRoundI(page->PaperWidth) != FLastWidth ||
               PrintRoundI(page->PaperHeight) != FLastHeight || bin != FLastBin ||
               orientation != FLastOrientation || duplex != FLastDuplex) {
      Printer->ApplyPrintSettings(page->PaperSize, page->PaperWidth, page->PaperHeight, orientation,
                                  bin, duplex, copies);
    }
    // Recorded only after the comparison above, which needs the values of the page before.
    FLastPaper = page->PaperSize;
    FLastWidth = PrintRoundI(page->PaperWidth);
    FLastHeight = PrintRoundI(page->PaperHeight);
    FLastBin = bin;
    FLastOrientation = orientation;
    FLastDuplex = duplex;
    // The first page's settings have to be applied before the document opens, so it is started
    // here and not at the beginning of the pass.
    if (!FStarted)
      Printer->StartDocument();
    FStarted = true;
    for (Integer sheet = 0; sheet < DrawnCopies(); ++sheet) {
      Printer->StartNewPage();
      // Objects are measured at 96 dpi, so a 600 dpi printer draws at 6.25. The canvas begins at
      // the printable corner, not at the paper's edge: an unprintable left margin of 5 mm shifts
      // the page by about -118 pixels at 600 dpi.
      Store.DrawPage(index, Printer->Canvas(), sx * Dpi(false) / 96.0L, sy * Dpi(true) / 96.0L,
                     -Px(Printer->LeftMargin(), false), -Px(Printer->TopMargin(), true));
      Printer->EndCurrentPage();
    }
    PageDone(index);
  }
}

// Prints each page at full size on as many sheets as it takes, to be joined by hand afterwards.
// Page order, selection and copies work as in PassDefault.
void TktxPrintJob::PassSplit(Integer copyNo) {
  FPrinted = 0;
  const Integer n = Positions();
  const bool collate = Options->Collate;
  const Integer copies = PrinterCopies();
  const Extended splice = Options->SplicingMargin;
  for (Integer k = 0; k < n; ++k) {
    const Integer index = PageIndexAt(Options->Reverse ? n - 1 - k : k);
    if (index < 0 || Skipped(index))
      continue;
    if (Report->Terminated()) {
      Printer->AbortPrinting();
      return;
    }
    TktxReportPage* page = Store.GetPage(index);
    Store.CopyNo = collate ? copyNo : 1;
    if (Report->OnPrintPage)
      Report->OnPrintPage(page, Store.CopyNo);
    page = Store.GetPage(index);
    const Integer bin = index == 0 ? page->Bin : page->BinOtherPages;
    const TktxDuplexMode duplex = DuplexOf(page);

    // Tiles of the page on the sheet, turned when that needs fewer.
    const Extended pw = page->PaperWidth, ph = page->PaperHeight;
    auto layout = [&](Extended across, Extended down, Integer& cols, Integer& rows) {
      cols = PieceCount(pw, across);
      rows = PieceCount(ph, down);
    };
    // A 297 by 210 page on a 210 by 297 sheet needs 2 pieces upright but 1 with the sheet turned,
    // so it is turned. When both need the same number the sheet stays upright.
    Integer cols = 0, rows = 0, rcols = 0, rrows = 0;
    layout(SheetWidth, SheetHeight, cols, rows);
    layout(SheetHeight, SheetWidth, rcols, rrows);
    bool rotated = rcols * rrows < cols * rows;
    const Extended across =
        (rotated ? rcols : cols) > 1 ? splice + Printer->TopMargin() + Printer->BottomMargin() : 0;
    const Extended down =
        (rotated ? rrows : rows) > 1 ? splice + Printer->LeftMargin() + Printer->RightMargin() : 0;
    // Counted again because a page in several pieces gets less out of each sheet. The smaller area
    // can change which direction needs fewer pieces, so rotated is decided anew.
    layout(SheetWidth - across, SheetHeight - down, cols, rows);
    layout(SheetHeight - down, SheetWidth - across, rcols, rrows);
    rotated = rcols * rrows < cols * rows;
    if (rotated) {
      cols = rcols;
      rows = rrows;
    }
    const TPrinterOrientation orientation = rotated ? poLandscape : poPortrait;
    if (FFirst || orientation != FLastOrientation)
      Printer->ApplyPrintSettings(Options->PrintOnSheet, SheetWidth, SheetHeight, orientation, bin,
                                  duplex, copies);
    FLastOrientation = orientation;
    FLastDuplex = duplex;
    if (!FStarted)
      Printer->StartDocument();
    FStarted = true;

    const Extended l = Px(Printer->LeftMargin(), false), t = Px(Printer->TopMargin(), true);
    const Extended r = Px(Printer->RightMargin(), false), b = Px(Printer->BottomMargin(), true);
    const Extended s = Px(splice, false);
    // The sheet's size as it lies after turning, in printer pixels; the offsets of the pieces
    // below are measured in it.
    const Extended wt = Px(rotated ? SheetHeight : SheetWidth, false);
    const Extended ht = Px(rotated ? SheetWidth : SheetHeight, true);
    const Extended pagePxW = pw * kt01cm * Dpi(false) / 96.0L;
    const Extended pagePxH = ph * kt01cm * Dpi(true) / 96.0L;
    TCanvas* canvas = Printer->Canvas();
    for (Integer row = 1; row <= rows; ++row)
      for (Integer col = 1; col <= cols; ++col)
        for (Integer sheet = 0; sheet < DrawnCopies(); ++sheet) {
          Printer->StartNewPage();
          // A clip can only be narrowed, never widened, so the state is restored after each piece.
          // Otherwise the narrowed area of one piece would still limit the next.
          const Integer saved = canvas->SaveDC();
          // The piece's part of the sheet, from the printable edges (the
          // splicing line left free from the second column and row on) to
          // the page's own right and bottom margins. The canvas starts at
          // the printable corner, as the page's offset of -l, -t shows, so
          // the sheet's rectangle moves by -l, -t.
          canvas->IntersectClipRect(
              TRect{PrintRoundI(col > 1 ? s : 0), PrintRoundI(row > 1 ? s : 0),
                    PrintRoundI(pagePxW - r - l - 1), PrintRoundI(pagePxH - b - t - 1)});
          TryFinally(
              [&] {
                // The page is moved left and up until the wanted piece lies on the sheet. With wt
                // = 4960 and l, r and s all 100, the step is 4660, so column 2 is drawn at -4660
                // and column 3 at -9320. Column 1 shows the page up to pixel 4860 and column 2
                // begins at 4760, so neighbouring pieces overlap by l.
                Store.DrawPage(index, canvas, Dpi(false) / 96.0L, Dpi(true) / 96.0L,
                               col == 1 ? -l : -(col - 1) * (wt - l - r - s),
                               row == 1 ? -t : -(row - 1) * (ht - t - b - s));
              },
              [&] { canvas->RestoreDC(saved); });
          Printer->EndCurrentPage();
        }
    PageDone(index);
  }
}

// Prints several pages on one sheet, in cells filled row by row. Copies are consecutive cells
// rather than repeated passes, which is why PrintPasses calls it just once.
void TktxPrintJob::PassJoin() {
  const Integer n = Positions();
  Integer position = 0;
  // Passes over listed numbers the report does not have and returns -1 once the positions are used
  // up.
  auto nextIndex = [&]() {
    while (position < n) {
      const Integer index = PageIndexAt(position++);
      if (index >= 0)
        return index;
    }
    return -1;
  };
  Integer firstIndex = nextIndex();
  if (firstIndex < 0)
    return;
  // The first page sets the cell size, paper bin and duplex for the whole job. A larger page later
  // on is not cut to its cell on a printer and would run into the next one.
  TktxReportPage* first = Store.GetPage(firstIndex);
  const Extended pw = first->PaperWidth, ph = first->PaperHeight;
  // PieceCount rounds up, so the direction with the smaller product fits better. For 148 by 210
  // pages on a 210 by 297 sheet, upright gives 2 by 2, which would not fit, and turned gives 1 by
  // 2. The sheet is turned and holds 2 across and 1 down.
  Integer across = PieceCount(SheetWidth, pw), down = PieceCount(SheetHeight, ph);
  const Integer turnedAcross = PieceCount(SheetWidth, ph), turnedDown = PieceCount(SheetHeight, pw);
  const bool turned = turnedAcross * turnedDown < across * down;
  if (turned) {
    across = turnedDown;
    down = turnedAcross;
  }
  const TktxDuplexMode duplex = Options->Duplex != dmNone ? Options->Duplex : first->Duplex;
  // One copy is asked of the printer, since the cells already carry the copies.
  Printer->ApplyPrintSettings(Options->PrintOnSheet, SheetWidth, SheetHeight,
                              turned ? poLandscape : poPortrait, first->Bin, duplex, 1);
  Printer->StartDocument();
  FStarted = true;
  const Extended cellW = Px(pw, false), cellH = Px(ph, true);
  const Integer copies = std::max(Options->Copies, 1);
  Integer cellCopy = 1;
  Integer index = -1;
  // Finding the first page moved the position on; without going back, that page would be missing
  // from the output.
  position = 0;
  bool more = true;
  // The last page's copies may need a sheet of their own after it is fetched.
  while (more) {
    Printer->StartNewPage();
    for (Integer row = 0; row < down && more; ++row)
      for (Integer col = 0; col < across && more; ++col) {
        Store.CopyNo = cellCopy;
        // A new page is fetched only for copy 1. With 3 copies, the next two cells draw the same
        // index again, and emptying the cache first makes the page load afresh for its new copy
        // number.
        if (cellCopy == 1)
          index = nextIndex();
        else
          Store.ClearPageCache();
        cellCopy = cellCopy >= copies ? 1 : cellCopy + 1;
        // The pages ran out in the middle of a sheet: its remaining cells stay empty, and the
        // sheet is still ended below.
        if (index < 0) {
          more = false;
          break;
        }
        Store.DrawPage(index, Printer->Canvas(), Dpi(false) / 96.0L, Dpi(true) / 96.0L,
                       -Px(Printer->LeftMargin(), false) + col * cellW,
                       -Px(Printer->TopMargin(), true) + row * cellH);
      }
    Printer->EndCurrentPage();
    Report->NotifyProgress(ptPrinting, std::max(index, 0) + 1);
    PrintProcessMessages();
    if (Report->Terminated()) {
      Printer->AbortPrinting();
      return;
    }
    ++FPrinted;
    Store.ClearPageCache();
    // Ends the loop when the last copy of the last page has just filled the sheet. Otherwise
    // another sheet would be started with nothing to put on it.
    if (cellCopy == 1 && position >= n)
      more = false;
  }
}

}  // namespace

// Returns false when no printer is installed or the dialog was refused. True does not mean that
// pages were printed: it is also the result when the chosen printer turns out not to be
// initialized.
bool TktxPreviewPages::Print() {
  TktxPrinterLayer* layer = KtxPrinterLayer();
  if (!layer || !layer->HasInstalledPrinters()) {
    ShowErrorBox(GetResources()->Get("clNoPrinters"));
    return false;
  }
  PrintScale = 1;
  TktxPrintOptions* options = Report->PrintOptions();
  TktxPrintOptions saved;
  // The dialog and the handlers work on the report's own options. The copy is put back at the end,
  // so one job's choices do not carry over to the next.
  saved.Assign(options);
  bool confirmed = true;
  TryFinally(
      [&] {
        layer->SelectPrinter(options->Printer);
        if (options->ShowDialog) {
          TktxDuplexMode duplex = options->Duplex;
          if (!layer->ShowPrintDialog(Report, duplex)) {
            confirmed = false;
            // Leaves only this block; the options are still restored, and Print then returns
            // false.
            return;
          }
          options->Duplex = duplex;
        }
        // The printer keeps the output file the dialog chose: the options
        // hold no file of their own to put in its place.
        TktxPrintTarget* printer = layer->CurrentPrinter();
        TktxPrintJob job(*this, Report, printer);
        // The modes that place pages on a chosen sheet need its size before the job starts. The
        // default mode takes the paper from each page and leaves both values at 0.
        if (options->PrintMode != pmDefault) {
          printer->ApplyViewPaper(options->PrintOnSheet, printer->PaperWidth(),
                                  printer->PaperHeight(), poPortrait);
          job.SheetWidth = printer->PaperWidth();
          job.SheetHeight = printer->PaperHeight();
        }
        TryFinally(
            [&] {
              if (Report->OnPrintReport)
                Report->OnPrintReport(Report);
              Report->RunScriptEvent(Report, Report->OnReportPrint,
                                     !Report->EngineOptions()->DestroyForms);
              if (TktxCustomPreview* preview = Report->Preview()) {
                preview->Lock();
                preview->RefreshReport();
              }
              if (printer->Initialized()) {
                job.SelectPages(options->PageNumbers);
                // Pages loaded for the preview are dropped, so the job starts from freshly loaded
                // ones.
                ClearPageCache();
                job.Run();
              } else {
                ShowErrorBox("Printer selected is not valid");
              }
            },
            [&] {
              // Fired even when printing failed or the printer was not initialized, so a handler
              // can count on one call for each OnPrintReport.
              if (Report->OnAfterPrintReport)
                Report->OnAfterPrintReport(Report);
            });
      },
      [&] {
        // Back to 0, the value that drawing outside a print job hands to the memos.
        CopyNo = 0;
        options->Assign(&saved);
      });
  return confirmed;
}
