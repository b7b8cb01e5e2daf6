// The engine's run and page flow: checks, dialog pages, passes, the report
// and page dataset loops, the start and end of every sheet, page and
// column breaks, keep-together blocks and the free space.
#include "report/engine/ktxEngine.h"

#include <cmath>

#include "platform/runtime/SysUtils.h"
#include "platform/ui/Forms.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxDataSets.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxUtils.h"
#include "script/Items.h"

namespace {

// Rounds by the current floating-point mode, which by default sends halves to the even neighbour:
// 2.5 gives 2 and 3.5 gives 4.
Integer RoundToInt(Extended value) {
  return Integer(std::nearbyint(value));
}

}  // namespace

// ---------------------------------------------------------------------------
// TktxHeaderList

void TktxHeaderList::Add(TktxBand* band, bool addedWhileKeeping, Extended originX) {
  // Neither null nor duplicates are filtered here: BeginReportPage adds whatever FindBand returns,
  // and ReprintHeader and StartNextColumn skip the null items. A band added twice needs two calls
  // of Remove.
  FItems.push_back({band, originX, addedWhileKeeping});
}

void TktxHeaderList::Remove(TktxBand* band) {
  for (auto it = FItems.begin(); it != FItems.end(); ++it)
    if (it->HeaderBand == band) {
      // Erasing invalidates the iterator, so the loop has to stop here.
      FItems.erase(it);
      return;
    }
}

// ---------------------------------------------------------------------------
// TktxEngine

TktxEngine::TktxEngine(TktxReport* report) : TktxCustomEngine(report), Totals(report) {}

TktxEngine::~TktxEngine() = default;

void TktxEngine::ProcessMessages() {
  constexpr Integer kCallsPerPump = 16;
  if (Report->EngineOptions()->ThreadSafeMode || !Application)
    return;
  // The counter starts at 0, so the first call pumps and sets it to 15. The next 15 calls count it
  // down and return, and the one after them pumps again.
  if (FCallsToNextPump-- > 0)
    return;
  FCallsToNextPump = kCallsPerPump - 1;
  Application->ProcessMessages();
}

Extended TktxEngine::GetPageHeight() {
  // An endless page has no fixed bottom: its height is what has been printed so far plus the room
  // for its footers, so the result grows with CurY.
  if (CurrentPage && CurrentPage->EndlessHeight)
    return FooterHeight() + CurY;
  return PageHeight;
}

// Counts the child bands chained to the column and page headers too, unlike FooterHeight, which
// takes the footer bands alone. Both need CurrentPage to be set.
Extended TktxEngine::HeaderHeight() {
  Extended height = 0;
  for (TClass kind : {TktxColumnHeader::StaticClass(), TktxPageHeader::StaticClass()})
    for (TktxBand* band = CurrentPage->FindBand(kind); band; band = band->Child())
      height += band->Height();
  return height;
}

Extended TktxEngine::FooterHeight() {
  Extended height = 0;
  for (TClass kind : {TktxColumnFooter::StaticClass(), TktxPageFooter::StaticClass()})
    if (TktxBand* band = CurrentPage->FindBand(kind))
      height += band->Height();
  return height;
}

Extended TktxEngine::FreeSpace() {
  // On an endless page the subtraction below would come to 0 for any CurY, because GetPageHeight
  // is itself FooterHeight plus CurY. A large constant stands for unlimited room instead.
  if (CurrentPage->EndlessHeight)
    return 1000000;
  // EndPage sets this on the last sheet to the height of the page footer alone, leaving out the
  // column footer. AddPageAndHeaders puts it back to 0 for a new sheet, and the full footer height
  // counts again.
  if (ReservedFooterHeight != 0)
    return GetPageHeight() - ReservedFooterHeight - CurY;
  return GetPageHeight() - FooterHeight() - CurY;
}

Variant TktxEngine::GetAggregateValue(const AnsiString& name, const AnsiString& expression,
                                      TktxBand* band, Integer flags) {
  return Totals.Find(ActiveBand, CurVColumn, name, expression, band, flags);
}

// ---------------------------------------------------------------------------
// Run

bool TktxEngine::Run() {
  // The result turns true only when the passes have run to their end. A return inside a lambda
  // leaves just that lambda, so a failed preparation or a cancelled dialog still goes through the
  // cleanup steps. OnStopReport belongs to the inner one and is skipped when PrepareRun fails,
  // while FinishRun belongs to the outer one.
  bool result = false;
  TryFinally(
      [&] {
        if (!PrepareRun())
          return;
        TryFinally(
            [&] {
              InitializeDataSets();
              Report->RunScriptEvent(Report, Report->OnStartReport);
              if (!ShowDialogPages())
                return;
              for (TktxComponent* child : Report->Objects())
                if (auto* page = dynamic_cast<TktxReportPage*>(child)) {
                  CurrentPage = page;
                  PreviewPages->AddSourcePage(page);
                  Totals.AddPageAggregates(page);
                }
              // With a single pass the first pass is already the final one. With two, FinalPass
              // stays false until the page count is known.
              FinalPass = !DoublePass();
              TotalPages = 0;
              PreviewPages->MarkPassStart();
              BuildAllPages();
              if (DoublePass()) {
                // The count has to be read before the first pass is discarded. If that pass leaves
                // 12 sheets in the store, TotalPages is 0 throughout it and 12 throughout the
                // second.
                TotalPages = PreviewPages->GetCount();
                PreviewPages->CurPage = PreviewPages->GetCount() - 1;
                PreviewPages->DiscardPassPages();
                // The second pass reads the same rows again, so sums left from the first would be
                // counted twice.
                Totals.ResetAll();
                FinalPass = true;
                BuildAllPages();
              }
              result = true;
            },
            [&] { Report->RunScriptEvent(Report, Report->OnStopReport); });
      },
      [&] { FinishRun(); });
  return result;
}

void TktxEngine::InitializeDataSets() {
  Report->DataSets->Initialize();
}

void TktxEngine::FinishRun() {
  Report->DataSets->Finalize();
  // PrepareRun fails when there is no store, and this cleanup runs after that failure too, hence
  // the test.
  if (PreviewPages)
    PreviewPages->FinishPreparing();
  Running = false;
}

// Brings the engine back to a known state, builds the band trees and validates them. Problems are
// collected in Report->Errors rather than thrown, and one message in that list is enough to stop
// the run.
bool TktxEngine::PrepareRun() {
  if (!PreviewPages) {
    Report->Errors->Add("No prepared-pages store");
    return false;
  }
  ReservedFooterHeight = 0;
  PreviewPages->Initialize();
  PreviewPages->AddPageAction = apAdd;
  // The clock is read once so that date and time belong to the same moment. The whole part is the
  // day and the fraction the time: 45000.75 gives the date 45000 and the time 0.75, which is
  // 18:00.
  const TDateTime now = Now();
  StartDate = std::floor(now);
  StartTime = now - std::floor(now);
  Running = true;
  KeepActive = false;
  KeepHeaderActive = false;
  KeepOwner = nullptr;
  ShowingDataFooter = false;
  BandNamePath.clear();
  CurVColumn = 0;
  OutputTarget = nullptr;
  Totals.Clear();
  for (TktxComponent* child : Report->Objects())
    if (auto* page = dynamic_cast<TktxReportPage*>(child)) {
      CurrentPage = page;
      // The horizontal bands go first because MoveCrossCells hands some of their objects to the
      // vertical bands. The vertical pass then links bands that already own those cells.
      BuildBandTree(Report->Errors.get(), false);
      BuildBandTree(Report->Errors.get(), true);
    }
  // Has to follow the tree building, since it reads the SubBands lists and the datasets assigned
  // there.
  CheckPageConflicts(Report->Errors.get());
  return Report->Errors->Count() == 0;
}

// The report, page and band loops are nested, and each moves the cursor of its dataset. One
// dataset shared by two of them would let the inner loop run the outer one to its end.
void TktxEngine::CheckPageConflicts(TStrings* errors) {
  TktxDataSet* reportData = Report->DataSet();
  for (TktxComponent* child : Report->Objects()) {
    auto* page = dynamic_cast<TktxReportPage*>(child);
    if (!page)
      continue;
    // The null test matters: without it a report and a page that both have no dataset would
    // compare equal and raise the error.
    if (reportData && reportData == page->DataSet()) {
      errors->Add("Cannot use the same dataset for Report.DataSet and Page.DataSet");
      return;
    }
    for (TktxBand* band : page->SubBands) {
      TktxDataSet* data = static_cast<TktxDataBand*>(band)->DataSet();
      if (!data)
        continue;
      if (data == reportData) {
        errors->Add("Cannot use the same dataset for Report.DataSet and Band.DataSet");
        break;
      }
      if (data == page->DataSet()) {
        errors->Add("Cannot use the same dataset for Page.DataSet and Band.DataSet");
        break;
      }
    }
  }
}

// Returns false when the user or the script calls the run off. A script handler replaces the whole
// sequence of dialog pages.
bool TktxEngine::ShowDialogPages() {
  if (!Trim(Report->OnRunDialogs).empty()) {
    // The one-element array carries the answer. It starts as true, so a handler that leaves it
    // alone lets the run go on, and element 0 is read back after the call.
    Variant params = VarArrayOf({Variant(true)});
    Report->RunScriptEventWithParams(Trim(Report->OnRunDialogs), params);
    return bool(VarArrayGet(params, {0}));
  }
  for (TktxComponent* child : Report->Objects()) {
    auto* page = dynamic_cast<TktxDialogPage*>(child);
    if (!page || !page->Visible())
      continue;
    page->Window()->SetBorderStyle(page->BorderStyle);
    // A dialog without controls has nothing to ask and is passed over.
    if (page->Window()->ControlCount() == 0)
      continue;
    if (OnRunDialogs)
      OnRunDialogs(page);
    else
      page->ShowModal();
    // Cancel ends the sequence at once, and later dialogs are not shown. A program that shows the
    // dialog through OnRunDialogs has to leave its outcome in ModalResult for this test.
    if (page->ModalResult() == mrCancel)
      return false;
  }
  return true;
}

void TktxEngine::BuildAllPages() {
  OnFirstReportPage = true;
  TktxDataSet* data = Report->DataSet();
  if (!data)
    return BuildPagesOnce();
  // With a report dataset the whole set of pages is printed again for each record, until the data
  // ends or the report is terminated.
  data->First();
  while (!data->Eof() && !Report->Terminated()) {
    BuildPagesOnce();
    data->Next();
  }
}

void TktxEngine::BuildPagesOnce() {
  for (TktxComponent* child : Report->Objects()) {
    auto* page = dynamic_cast<TktxReportPage*>(child);
    if (!page)
      continue;
    CurrentPage = page;
    // Subreport pages are not printed on their own account.
    if (!page->IsSubReport() && page->Visible())
      BuildReportPage(page);
    if (Report->Terminated())
      return;
    OnFirstReportPage = false;
  }
}

void TktxEngine::BuildReportPage(TktxReportPage* page) {
  // A subreport page gets no sheets, headers or page events here. Its data bands print at the
  // current position.
  if (page->IsSubReport())
    return PrintDataBands(page);
  // While this is set BeginKeepBlock refuses to open a block. With no data band printed above it,
  // moving a block to a new sheet would gain nothing.
  NoBandYet = true;
  Report->RunScriptEvent(page, page->OnBeforePrint);
  if (TktxDataSet* data = page->DataSet()) {
    data->First();
    while (!data->Eof() && !Report->Terminated()) {
      BuildPageCopy();
      data->Next();
    }
  } else {
    // PageCount applies only without a page dataset. With one, the number of copies follows the
    // records.
    for (Integer i = 0; i < page->PageCount() && !Report->Terminated(); ++i)
      BuildPageCopy();
  }
  Report->RunScriptEvent(page, page->OnAfterPrint);
}

void TktxEngine::BuildPageCopy() {
  // Tested before a sheet is opened, so a page whose bands have no rows leaves no empty sheet
  // unless PrintIfEmpty is set.
  if (!HasDetailRows(CurrentPage, Report->EngineOptions()->PrintIfEmpty))
    return;
  BeginReportPage();
  OutputPageObjects();
  // The program's own handler wins over the page's script handler, and the automatic walk through
  // the data bands runs only when neither is set.
  if (Report->OnManualBuild)
    Report->OnManualBuild(CurrentPage);
  else if (!Trim(CurrentPage->OnManualBuild).empty())
    Report->RunScriptEvent(CurrentPage, Trim(CurrentPage->OnManualBuild));
  else
    PrintDataBands(CurrentPage);
  // Tells the EndPage call below that it closes the copy: it then prints the report summary and
  // obeys the footer's PrintOnLastPage. It is cleared again so that breaks in the next copy are
  // not taken for the end.
  OnLastSheet = true;
  UpdateEndlessPage();
  EndPage();
  OnLastSheet = false;
  KeepEndlessSheetSize();
}

void TktxEngine::UpdateEndlessPage() {
  TktxReportPage* page = CurrentPage;
  if (!page->EndlessHeight && !page->EndlessWidth)
    return;
  const Extended width = page->EndlessWidth
                             ? page->LeftMargin * kt01cm + PageWidth + page->RightMargin * kt01cm
                             : page->PaperWidth * kt01cm;
  Extended height = page->PaperHeight * kt01cm;
  if (page->EndlessHeight) {
    // With CurY at 500 and footers of 40 the height becomes 540. Paper sizes and margins are
    // multiplied by kt01cm to bring them to the unit of CurY.
    PageHeight = FooterHeight() + CurY;
    height = GetPageHeight() + page->TopMargin * kt01cm + page->BottomMargin * kt01cm;
  }
  PreviewPages->UpdatePageDimensions(page, width, height);
}

void TktxEngine::KeepEndlessSheetSize() {
  // The store sets the size on the source page that every copy of the page
  // shares: the sheet just finished keeps its own, as one ended by NewPage.
  if (!CurrentPage->EndlessHeight && !CurrentPage->EndlessWidth)
    return;
  const Integer sheet = PreviewPages->CurPage;
  if (sheet < 0 || sheet >= PreviewPages->GetCount())
    return;
  if (TktxReportPage* page = PreviewPages->GetPage(sheet))
    PreviewPages->ModifyPage(sheet, page);
}

void TktxEngine::OutputPageObjects() {
  std::vector<TktxComponent*> objects;
  for (TktxComponent* child : CurrentPage->Objects())
    if (!dynamic_cast<TktxBand*>(child))
      objects.push_back(child);
  if (objects.empty())
    return;
  // A band of the page's size outputs the objects; they stay on the page,
  // in their order and with the page's font.
  TktxNullBand band(nullptr);
  band.SetWidth(PageWidth);
  band.SetHeight(GetPageHeight());
  // The temporary band is as tall as the page, so showing it moves CurY far down. Restoring the
  // value lets the data bands start where they would have without these objects.
  const Extended savedY = CurY;
  TryFinally(
      [&] {
        band.ListObjects(objects);
        band.AlignChildren();
        ShowBand(&band);
      },
      [&] {
        // The listing has to end before the local band is destroyed, also after an exception.
        band.EndListing();
        CurY = savedY;
      });
}

// ---------------------------------------------------------------------------
// Sheets

void TktxEngine::BeginReportPage() {
  TktxReportPage* page = CurrentPage;
  ReprintList.Clear();
  TktxBand* title = page->FindBand(TktxReportTitle::StaticClass());
  TktxBand* header = page->FindBand(TktxPageHeader::StaticClass());
  // AddPageAndHeaders prints the list from front to back, so the order of adding decides which of
  // the two bands stands on top.
  if (page->TitleBeforeHeader) {
    ReprintList.Add(title, false, 0);
    ReprintList.Add(header, false, 0);
  } else {
    ReprintList.Add(header, false, 0);
    ReprintList.Add(title, false, 0);
  }
  PageHeight = (page->PaperHeight - page->TopMargin - page->BottomMargin) * kt01cm;
  PageWidth = (page->PaperWidth - page->LeftMargin - page->RightMargin) * kt01cm;
  CurX = 0;
  CurY = 0;
  CurColumn = 1;
  PageOriginX = 0;
  VerticalMaster = nullptr;
  OnFirstSheet = true;
  OnLastSheet = false;
  OutlineToRoot();
  if (page->ResetPageNumbers)
    PreviewPages->EndLogicalPageRun();
  // Continues on the last sheet below what is already there. No sheet is added and the reprint
  // list is not walked, so the page header does not print here and the title is shown directly.
  if (PreviewPages->GetCount() > 0 && page->PrintOnPreviousPage) {
    PreviewPages->CurPage = PreviewPages->GetCount() - 1;
    CurY = PreviewPages->GetLastY(0);
    // Removed before it is shown, so that a page break during its output does not print the title
    // again from the list.
    ReprintList.Remove(title);
    ShowBandByClass(TktxReportTitle::StaticClass());
  } else {
    AddPageAndHeaders();
  }
  if (OnFirstReportPage)
    PreviewPages->FirstPage = PreviewPages->CurPage;
  // Taken after the title and page header and before the column header, since StartNextColumn
  // returns to this height and then prints the column header again.
  ColumnsTopY = CurY;
  ShowBandByClass(TktxColumnHeader::StaticClass());
  // Added only after the first output. Were it on the list earlier, AddPageAndHeaders would
  // already have printed it, and it would appear twice on the first sheet.
  ReprintList.Add(page->FindBand(TktxColumnHeader::StaticClass()), false, 0);
  // Later sheets must not repeat the title. This does nothing when it has already left the list.
  ReprintList.Remove(title);
  AddPageOutlineItem();
}

void TktxEngine::AddPageAndHeaders() {
  ReservedFooterHeight = 0;
  PreviewPages->AddPage(CurrentPage);
  CurY = 0;
  TktxBand* overlay = CurrentPage->FindBand(TktxOverlay::StaticClass());
  // This overlay prints first and CurY goes back to 0, so headers and data are laid over it. One
  // with PrintOnTop waits for EndPage.
  if (overlay && !overlay->PrintOnTop) {
    ShowBand(overlay);
    CurY = 0;
  }
  // ReprintHeader moves CurX to the origin stored with the item, so the caller's position is kept
  // here.
  const Extended savedX = CurX;
  ColumnsTopY = 0;
  // The list may change while headers print (a header's own events).
  const std::vector<TktxHeaderListItem> items = [&] {
    std::vector<TktxHeaderListItem> copy;
    for (Integer i = 0; i < ReprintList.Count(); ++i)
      copy.push_back(ReprintList.Items(i));
    return copy;
  }();
  for (const TktxHeaderListItem& item : items)
    ReprintHeader(item);
  CurX = savedX;
}

void TktxEngine::ReprintHeader(const TktxHeaderListItem& item) {
  CurX = item.OriginX;
  TktxBand* band = item.HeaderBand;
  if (!band || band == PageBreakBand)
    return;
  const bool pageHeader = dynamic_cast<TktxPageHeader*>(band) != nullptr;
  // A page header suppressed on the first sheet can still let its child print in its place. The
  // child is then treated as the page header below, for ShowingPageHeader and ColumnsTopY alike.
  if (OnFirstSheet && pageHeader && !band->PrintOnFirstPage) {
    if (!band->PrintChildIfInvisible)
      return;
    band = band->Child();
    if (!band)
      return;
  }
  const bool dataHeader = dynamic_cast<TktxHeader*>(band) != nullptr;
  // These headers lie inside the kept block, which is about to be pasted onto this sheet, so
  // printing them here would double them. While a data footer prints, the skip is lifted for items
  // added during keeping.
  if ((dataHeader && KeepHeaderActive) || (item.AddedWhileKeeping && !ShowingDataFooter))
    return;
  // A header that was itself being output when the sheet broke is left out here, so that it is not
  // printed twice.
  if (dataHeader && (SuppressHeaders || band == BreakingBand))
    return;
  if (dynamic_cast<TktxGroupHeader*>(band) && SuppressHeaders)
    return;
  const bool title = dynamic_cast<TktxReportTitle*>(band) != nullptr;
  const Integer savedLine = LineNumber, savedLineThrough = LineThroughNumber;
  const bool savedShowingPageHeader = ShowingPageHeader;
  // The header shows the row numbers it had when it was first printed, not those of the row that
  // caused the break. The current numbers come back afterwards.
  LineNumber = band->RowNumber;
  LineThroughNumber = band->LineThroughNumber;
  TFlagSetter reprinting(band->Reprinting);
  TFlagSetter reprintingHeaders(ReprintingHeaders);
  ShowingPageHeader = pageHeader;
  TryFinally(
      [&] {
        // Taken off before the output so that a break inside the title does not repeat it. The
        // caller walks a copy of the list, which this removal does not disturb.
        if (title)
          ReprintList.Remove(band);
        ShowBand(band);
        if (pageHeader)
          ColumnsTopY = band->OutputHeight;
        // PrintDataRecord reads this flag: a title above the first data header means there is
        // something to leave behind, so keeping the header with its row makes sense.
        if (NoBandYet && title)
          TitleWasFirstBand = true;
      },
      [&] {
        ShowingPageHeader = savedShowingPageHeader;
        LineNumber = savedLine;
        LineThroughNumber = savedLineThrough;
      });
}

// Closes the sheet from the content downwards: column footer, summary on the last sheet, page
// footer, then an overlay on top. If the summary itself needs a new sheet, NewPage enters this
// method again with InEndPage set. The nested call prints no column footer and no second summary,
// and does not treat its sheet as the last one.
void TktxEngine::EndPage() {
  if (!InEndPage)
    OutputColumnFooter();
  if (!OnLastSheet) {
    CurX = PageOriginX;
    CurColumn = 1;
  }
  if (OnLastSheet && !InEndPage) {
    const Extended savedY = CurY;
    TktxBand* summary = CurrentPage->FindBand(TktxReportSummary::StaticClass());
    {
      TFlagSetter inEndPage(InEndPage);
      ShowBand(summary);
    }
    if (summary && CurrentPage->EndlessHeight) {
      PageHeight = GetPageHeight() + (CurY - savedY);
      TktxReportPage* page = CurrentPage;
      PreviewPages->UpdatePageDimensions(
          page, page->LeftMargin * kt01cm + PageWidth + page->RightMargin * kt01cm,
          GetPageHeight() + page->TopMargin * kt01cm + page->BottomMargin * kt01cm);
    }
  }
  if (TktxBand* footer = CurrentPage->FindBand(TktxPageFooter::StaticClass())) {
    // The page footer is placed from the bottom of the page, wherever the data ended: height 1000
    // and a footer of 50 put it at 950.
    CurY = GetPageHeight() - footer->Height();
    ReservedFooterHeight =
        OnLastSheet && footer->PrintOnLastPage && !InEndPage ? footer->Height() : 0;
    OutputPageFooterBand(footer);
  }
  TktxBand* overlay = CurrentPage->FindBand(TktxOverlay::StaticClass());
  if (overlay && overlay->PrintOnTop) {
    CurY = 0;
    OutputPageFooterBand(overlay);
  }
  // Cleared only now, because OutputPageFooterBand has just tested it for PrintOnFirstPage.
  OnFirstSheet = false;
}

void TktxEngine::OutputPageFooterBand(TktxBand* band) {
  if (!band)
    return;
  PrepareBandOutput(band);
  bool suppressed = false;
  TryFinally(
      [&] {
        if (!band->Visible())
          return;
        band->SetLeft(0);
        band->SetTop(CurY);
        const bool pageFooter = dynamic_cast<TktxPageFooter*>(band) != nullptr;
        // The first and last sheet switches apply to page footers alone, so an overlay passes. A
        // sheet left behind by the summary is not the last, which is why InEndPage is tested.
        suppressed = pageFooter && ((OnFirstSheet && !band->PrintOnFirstPage) ||
                                    (OnLastSheet && !band->PrintOnLastPage && !InEndPage));
        if (suppressed)
          return;
        // With PrintOnPreviousPage several copies of a page can end on one sheet, and each calls
        // EndPage. The footer is stored once.
        if (!PreviewPages->BandExistsOnPage(band))
          PreviewPages->AddObject(band);
        CurY += band->Height();
      },
      [&] { FinishBandOutput(band); });
  // A footer suppressed by the sheet switches keeps its totals, which carry on into the next
  // sheet's footer. One that is merely invisible has them reset.
  if (!suppressed)
    Totals.ResetForBand(band);
}

void TktxEngine::CutKeptBlock() {
  // The row that moves with the footer must not count in the totals of the sheet it leaves.
  // PasteKeptBlock adds its value again on the new sheet.
  if (ShowingDataFooter && KeepOwner)
    Totals.RollbackValue(KeepOwner);
  PreviewPages->CutObjects(KeepObjectIndex);
}

TktxBand* TktxEngine::TakePendingHeader() {
  auto* data = dynamic_cast<TktxDataBand*>(ActiveBand);
  // CurY still holds the position from before the cut. If the last output still ends there, the
  // cut took nothing off the bottom, and the header stays on the list to be reprinted as usual.
  if (std::fabs(PreviewPages->GetLastY(0) - CurY) < 0.0001L || !data || !data->Header)
    return nullptr;
  ReprintList.Remove(data->Header);
  return data->Header;
}

void TktxEngine::PasteKeptBlock(Extended x) {
  Totals.EndKeep();
  PreviewPages->PasteObjects(x, CurY);
  // Outline entries and anchors made since the block began point at the old sheet's positions, so
  // they are shifted along with the objects.
  if (PreviewPages->Outline)
    PreviewPages->Outline->ShiftItems(KeepOutlineEntry, RoundToInt(CurY));
  PreviewPages->ShiftAnchors(KeepAnchorMark, RoundToInt(CurY));
  CurY = PreviewPages->GetLastY(x);
  if (ShowingDataFooter && KeepOwner)
    Totals.AddValue(KeepOwner, 0);
}

void TktxEngine::NewPage() {
  // A block too tall for one sheet is no longer kept, since moving it would not make it fit. With
  // 950 available, a start at 20, CurY at 940 and an owner 40 high, 960 exceeds 950 and the block
  // breaks where it stands.
  if (KeepOwner && CurY - KeepStartY + KeepOwner->Height() > GetPageHeight() - FooterHeight()) {
    KeepActive = false;
    Totals.EndKeep();
  }
  TktxBand* pendingHeader = nullptr;
  if (KeepActive) {
    // Cut before EndPage, so that the footers and their totals belong to the rows that stay. The
    // header then has to leave the list before AddPageAndHeaders walks it.
    CutKeptBlock();
    pendingHeader = TakePendingHeader();
  }
  BreakingBand = ActiveBand;
  EndPage();
  if (CurrentPage->EndlessHeight && PreviewPages->GetCount() > 0) {
    const Integer last = PreviewPages->GetCount() - 1;
    if (TktxReportPage* sheet = PreviewPages->GetPage(last)) {
      // Dividing by kt01cm turns engine units back into the paper's. The size goes to the stored
      // sheet, as the source page is still in use for the following ones.
      sheet->PaperWidth = PageWidth / kt01cm + CurrentPage->LeftMargin + CurrentPage->RightMargin;
      sheet->PaperHeight =
          (FooterHeight() + CurY) / kt01cm + CurrentPage->TopMargin + CurrentPage->BottomMargin;
      sheet->PaperSize = 256;
      PreviewPages->ModifyPage(last, sheet);
    }
  }
  AddPageAndHeaders();
  BreakingBand = nullptr;
  if (KeepActive) {
    PasteKeptBlock(0);
    PushReprintHeader(pendingHeader);
  }
  // A block moves once. If it also overflows the new sheet, it breaks there like ordinary rows.
  KeepActive = false;
  KeepHeaderActive = false;
  KeepStartY = 0;
  AddPageOutlineItem();
}

void TktxEngine::NewColumn() {
  // Columns count from 1, so with three columns the break in column 3 opens a sheet.
  if (CurColumn >= CurrentPage->Columns()) {
    NewPage();
    return;
  }
  if (KeepActive) {
    CutKeptBlock();
    // Back to the bottom of what is left after the cut, so that the column footer follows directly
    // under it.
    CurY = PreviewPages->GetLastY(0);
  }
  BreakingBand = ActiveBand;
  OutputColumnFooter();
  StartNextColumn();
  BreakingBand = nullptr;
  if (KeepActive)
    PasteKeptBlock(CurX);
  KeepActive = false;
  KeepHeaderActive = false;
}

void TktxEngine::StartNextColumn() {
  ++CurColumn;
  Extended offset = 0;
  TStrings* positions = CurrentPage->ColumnPositions();
  // The list counts from 0 while CurColumn counts from 1: column 2 reads item 1. A column with no
  // entry gets offset 0.
  if (CurColumn - 1 < positions->Count())
    offset = TextToFloat(positions->Strings(CurColumn - 1)) * kt01cm;
  CurY = ColumnsTopY;
  for (Integer i = 0; i < ReprintList.Count(); ++i) {
    const TktxHeaderListItem item = ReprintList.Items(i);
    CurX = item.OriginX + offset;
    TktxBand* band = item.HeaderBand;
    // The page header already stands above all columns, and items added while keeping arrive with
    // the pasted block.
    if (!band || dynamic_cast<TktxPageHeader*>(band) || band == BreakingBand ||
        item.AddedWhileKeeping || KeepHeaderActive)
      continue;
    ReprintColumnHeaders(band);
  }
  CurX = PageOriginX + offset;
}

void TktxEngine::ReprintColumnHeaders(TktxBand* band) {
  for (TktxBand* b = band; b;) {
    TFlagSetter reprinting(b->Reprinting);
    PrepareBandOutput(b);
    TryFinally(
        [&] {
          if (!b->Visible())
            return;
          b->SetLeft(CurX);
          b->SetTop(CurY);
          PreviewPages->AddObject(b);
          CurY += b->Height();
        },
        [&] { FinishBandOutput(b); });
    // An invisible band ends the chain unless it allows its child to print without it.
    if (!b->Visible() && !b->PrintChildIfInvisible)
      break;
    b = b->Child();
  }
}

void TktxEngine::OutputColumnFooter() {
  TktxBand* footer = CurrentPage->FindBand(TktxColumnFooter::StaticClass());
  if (!footer)
    return;
  PrepareBandOutput(footer);
  TryFinally(
      [&] {
        if (!footer->Visible())
          return;
        footer->SetLeft(CurX - PageOriginX);
        footer->SetTop(CurY);
        PreviewPages->AddObject(footer);
        CurY += footer->Height();
      },
      [&] { FinishBandOutput(footer); });
  // The totals restart even when the footer is invisible.
  Totals.ResetForBand(footer);
}

// ---------------------------------------------------------------------------
// Keep-together blocks and the reprint list

void TktxEngine::BeginKeepBlock(TktxBand* band, Integer position) {
  // Blocks do not nest: the first one opened stays in force and later requests are ignored.
  // EndKeepBlock therefore closes only for the owner, and an inner band cannot end an outer block.
  if (KeepActive || NoBandYet)
    return;
  KeepStartY = CurY;
  KeepActive = true;
  KeepOwner = band;
  // Zero means the block starts at the next object. Another value reaches back to objects already
  // output, as FinishDataBand does to keep the last row with its footer.
  KeepObjectIndex = position != 0 ? position : PreviewPages->GetCurPosition();
  KeepOutlineEntry = PreviewPages->Outline ? PreviewPages->Outline->GetCurPosition() : 0;
  KeepAnchorMark = PreviewPages->GetLastAnchorIndex();
  Totals.StartKeep();
}

void TktxEngine::EndKeepBlock(TktxBand* band) {
  if (band != KeepOwner)
    return;
  CancelKeeping();
}

void TktxEngine::CancelKeeping() {
  KeepStartY = 0;
  KeepActive = false;
  KeepOwner = nullptr;
  Totals.EndKeep();
  KeepHeaderActive = false;
}

void TktxEngine::PushReprintHeader(TktxBand* band) {
  if (!band || !band->ReprintOnNewPage)
    return;
  const bool dataHeader = dynamic_cast<TktxHeader*>(band) != nullptr;
  // A group header pushed while a block is open is marked, because the block carries its printed
  // copy along. A data header is not marked, as KeepHeaderActive covers it.
  if (dataHeader || dynamic_cast<TktxGroupHeader*>(band))
    ReprintList.Add(band, KeepActive && !dataHeader, PageOriginX);
}

void TktxEngine::PopReprintHeader(TktxBand* band) {
  if (band)
    ReprintList.Remove(band);
}

// ---------------------------------------------------------------------------
// Outline

void TktxEngine::AddPageOutlineItem() {
  if (CurrentPage->OutlineText.empty() || !PreviewPages->Outline)
    return;
  PreviewPages->Outline->LevelRoot();
  // Set before Calc so that the expression is evaluated under the page's name.
  Report->CurrentObjectName = CurrentPage->Name();
  PreviewPages->Outline->AddItem(VarToStr(Report->Calc(CurrentPage->OutlineText)), 0);
}

void TktxEngine::OutlineToRoot() {
  if (PreviewPages->Outline)
    PreviewPages->Outline->LevelRoot();
}
