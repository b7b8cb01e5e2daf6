// The engine's vertical bands, whose records lay copies of the cells under
// them across the horizontal band being printed, and subreports, which
// print another report page in the flow or merged into their band.
#include <algorithm>

#include "report/engine/ktxBands.h"
#include "report/engine/ktxDataSets.h"
#include "report/engine/ktxEngine.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxUtils.h"
#include "report/engine/ktxView.h"

// ---------------------------------------------------------------------------
// Vertical bands

void TktxEngine::OutputCrossBand(TktxBand* band) {
  const Extended savedX = CurX;
  Report->CurrentObjectName = band->Name();
  band->BeforePrint();
  Report->FireBeforePrint(band);
  // The columns are laid out before the band gets its place on the page, so the cell copies are
  // already children of the band when its output is prepared and its height tested against
  // FreeSpace.
  StartVerticalBands(band);
  CurX = 0;
  SetLineNumbers(band);
  PreviewPages->AddPageAction = apAdd;
  // The layout result is held in locals and put back just before OutputVerticalSheets, so it
  // stands whatever StartNewPageFor, PrepareBandOutput and NewColumn do to the members.
  const std::vector<Integer> breaks = VerticalSheetBreaks;
  TktxBand* master = VerticalMaster;
  StartNewPageFor(band);
  PrepareBandOutput(band);
  band->OutputHeight = band->Height();
  TryFinally(
      [&] {
        if (!band->Visible())
          return;
        if (band->Height() > FreeSpace() && !OutputTarget) {
          if (!KeepActive)
            RefreshMovedBand(band);
          NewColumn();
        }
        VerticalSheetBreaks = breaks;
        VerticalMaster = master;
        band->SetLeft(0);
        band->SetTop(CurY);
        OutputVerticalSheets();
        CurX = savedX;
        CurY += band->Height();
      },
      [&] {
        FinishBandOutput(band);
        VerticalMaster = nullptr;
      });
  Totals.ResetForBand(band);
  if (band->Visible())
    PrintSubreports(band);
}

void TktxEngine::StartVerticalBands(TktxBand* band) {
  VerticalMaster = band;
  // Taken before a copy is added: objects below this index are the band's own, those from it on
  // are cell copies, which is how OutputVerticalSheets tells them apart.
  band->ObjectCounter = Integer(band->Objects().size());
  band->AllowSplit = false;
  const Integer savedPage = PreviewPages->CurPage;
  VerticalReprintList.clear();
  // Each entry is the object index at which a sheet starts, and the one pushed after the layout is
  // the end. With 3 own objects, copies 3 to 12 on the first sheet and 13 to 19 on the second, the
  // list is 0, 13, 20.
  VerticalSheetBreaks.assign(1, 0);
  CurVColumn = 0;
  PrintVerticalDataBands(CurrentPage->VerticalSubBands);
  VerticalSheetBreaks.push_back(Integer(band->Objects().size()));
  PreviewPages->CurPage = savedPage;
}

void TktxEngine::PrintVerticalDataBands(const std::vector<TktxBand*>& list) {
  if (Report->Terminated())
    return;
  for (TktxBand* band : list) {
    auto* data = static_cast<TktxDataBand*>(band);
    TktxDataSet* dataSet = data->DataSet();
    if (!dataSet)
      continue;
    dataSet->First();
    data->RowNumber = 1;
    data->LineThroughNumber = 1;
    LineNumber = LineThroughNumber = 1;
    ResetRepeatedValues(data);
    bool first = true;
    while (!dataSet->Eof()) {
      // The header waits for the first row, so a data set without rows prints neither header nor
      // footer.
      if (first) {
        ShowBand(data->Header);
        // Listed only after it was shown. Otherwise a header that itself overflows the sheet would
        // be reprinted from the list by OutputVerticalBand and then placed a second time.
        PushVerticalHeader(data->Header);
      }
      if (data->Group) {
        if (first)
          StartGroups(data, data->Group, true, 0);
        else
          DetectGroupChange(data, data->Group, 0, 0);
      }
      SetLineNumbers(data);
      ShowBand(data);
      NotifyRowPrinted(data);
      ++data->RowNumber;
      ++data->LineThroughNumber;
      PrintVerticalDataBands(data->SubBands);
      if (data->FooterAfterEach)
        ShowBand(data->Footer);
      first = false;
      dataSet->Next();
      // RowNumber has already been raised here, so a RowCount of 3 stops after the third row, when
      // it reads 4. A RowCount of 0 sets no limit.
      if ((data->RowCount() != 0 && data->RowCount() < data->RowNumber) || Report->Terminated())
        break;
    }
    if (data->Group)
      CloseGroups(data->Group, 0, data);
    if (!first) {
      PopVerticalHeader(data->Header);
      if (!data->FooterAfterEach)
        ShowBand(data->Footer);
    }
    if (Report->Terminated())
      return;
  }
}

void TktxEngine::OutputVerticalBand(TktxBand* band) {
  const bool data = ComponentAs<TktxDataBand>(band) != nullptr;
  const bool footer = ComponentAs<TktxFooter>(band) || ComponentAs<TktxGroupFooter>(band);
  if (data)
    ++CurVColumn;
  ActiveBand = footer ? band : VerticalMaster;
  Report->CurrentObjectName = band->Name();
  band->BeforePrint();
  Report->FireBeforePrint(band);
  if (band->Visible() && VerticalMaster) {
    // Checked once, not in a loop: a band wider than the page moves to the next sheet and is
    // placed there although it overhangs. At CurX 650, a band 100 wide overflows a PageWidth of
    // 700.
    if (CurX + band->Width() > PageWidth) {
      if (CurrentPage->EndlessWidth) {
        PageWidth += band->Width();
      } else {
        if (PreviewPages->CurPage < PreviewPages->GetCount() - 1)
          ++PreviewPages->CurPage;
        else
          PreviewPages->AddPage(CurrentPage);
        CurX = 0;
        // Copies made from here on belong to the new sheet. The break is recorded before the
        // headers are shown, because their copies are the first objects of that sheet.
        VerticalSheetBreaks.push_back(Integer(VerticalMaster->Objects().size()));
        for (TktxBand* header : std::vector<TktxBand*>(VerticalReprintList))
          ShowBand(header);
      }
    }
    const std::vector<TktxComponent*> cells(band->Objects().begin(), band->Objects().end());
    for (TktxComponent* obj : cells) {
      auto* cell = ComponentAs<TktxReportComponent>(obj);
      // A vertical band can hold cells for several horizontal bands. OriginBand tells which one a
      // cell crosses, and only cells of the band being printed are copied.
      if (!cell || cell->OriginBand != VerticalMaster)
        continue;
      Report->CurrentObjectName = cell->Name();
      cell->BeforePrint();
      Report->FireBeforePrint(cell);
      cell->GetData();
      if (auto* view = ComponentAs<TktxView>(cell))
        Report->RunScriptEvent(view, view->OnAfterData);
      // The copy is taken between BeforePrint and AfterPrint, while the cell holds the data of the
      // current row. CurX shifts it into its column: a cell at 5 in a column starting at 200 lands
      // at 205.
      auto* copy = static_cast<TktxComponent*>(CreateObject(cell->ClassType(), nullptr));
      copy->Assign(cell);
      copy->SetParent(VerticalMaster);
      copy->SourceAlias = cell->SourceAlias;
      copy->SourceObject = cell->SourceObject ? cell->SourceObject : cell;
      copy->SetLeft(copy->Left() + CurX);
      cell->AfterPrint();
    }
    CurX += band->Width();
  }
  Report->FireAfterPrint(band);
  band->AfterPrint();
  if (data && VerticalMaster)
    Totals.AddValue(VerticalMaster, CurVColumn);
  else if (footer)
    Totals.ResetForBand(band);
}

void TktxEngine::OutputVerticalSheets() {
  TktxBand* master = VerticalMaster;
  const std::vector<TktxComponent*> all(master->Objects().begin(), master->Objects().end());
  const Integer savedPage = PreviewPages->CurPage;
  const Extended savedY = CurY;
  PreviewPages->AddPageAction = apWriteOver;
  TryFinally(
      [&] {
        for (size_t i = 0; i + 1 < VerticalSheetBreaks.size(); ++i) {
          for (TktxComponent* obj : all)
            obj->SetParent(nullptr);
          const size_t from = size_t(VerticalSheetBreaks[i]);
          const size_t to = std::min(size_t(VerticalSheetBreaks[i + 1]), all.size());
          // The band's own objects belong to every sheet.
          for (size_t k = 0; k < size_t(master->ObjectCounter) && k < all.size(); ++k)
            all[k]->SetParent(master);
          // The first sheet starts at index 0, which would attach the band's own objects again, so
          // max moves the start past them.
          for (size_t k = std::max(from, size_t(master->ObjectCounter)); k < to; ++k)
            all[k]->SetParent(master);
          PreviewPages->AddObject(master);
          if (i + 2 < VerticalSheetBreaks.size()) {
            TFlagSetter suppress(SuppressHeaders);
            NewPage();
          }
        }
      },
      [&] {
        // All objects are detached before the first is attached again. This brings back the
        // original order, on which the break indexes rest, and it also happens when output fails
        // halfway.
        for (TktxComponent* obj : all)
          obj->SetParent(nullptr);
        for (TktxComponent* obj : all)
          obj->SetParent(master);
        PreviewPages->CurPage = savedPage;
        CurY = savedY;
        PreviewPages->AddPageAction = apAdd;
      });
}

void TktxEngine::PushVerticalHeader(TktxBand* band) {
  if (band && band->ReprintOnNewPage &&
      (ComponentAs<TktxHeader>(band) || ComponentAs<TktxGroupHeader>(band)))
    VerticalReprintList.push_back(band);
}

void TktxEngine::PopVerticalHeader(TktxBand* band) {
  auto it = std::find(VerticalReprintList.begin(), VerticalReprintList.end(), band);
  if (it != VerticalReprintList.end())
    VerticalReprintList.erase(it);
}

// ---------------------------------------------------------------------------
// Subreports

void TktxEngine::PrintSubreports(TktxBand* band) {
  // Each subreport starts from this same page and column, so several can run side by side. The
  // flow then resumes where the furthest one ended.
  const Integer savedPage = PreviewPages->CurPage;
  const Integer savedColumn = CurColumn;
  const Extended savedX = CurX, savedY = CurY, savedOrigin = PageOriginX;
  Integer furthestPage = savedPage, furthestColumn = savedColumn;
  Extended furthestY = CurY;
  bool printed = false;
  const std::vector<TktxComponent*> objects(band->Objects().begin(), band->Objects().end());
  for (TktxComponent* obj : objects) {
    auto* sub = ComponentAs<TktxSubreport>(obj);
    if (!sub || !sub->Visible() || sub->PrintOnParent || !sub->Page())
      continue;
    PreviewPages->CurPage = savedPage;
    PageOriginX = savedOrigin + sub->Left();
    CurColumn = savedColumn;
    CurX = savedX + sub->Left();
    // CurY already stands below the band, so the printed height is taken off to find its top. With
    // CurY 300, height 80 and Top 10, the subreport starts at 230.
    CurY = savedY - band->OutputHeight + sub->Top();
    BuildReportPage(sub->Page());
    printed = true;
    const Integer page = PreviewPages->CurPage;
    // Page outranks column and column outranks height: ending near the top of page 3 is further
    // than ending at the bottom of page 2.
    if (page > furthestPage || (page == furthestPage && CurColumn > furthestColumn) ||
        (page == furthestPage && CurColumn == furthestColumn && CurY > furthestY)) {
      furthestPage = page;
      furthestColumn = CurColumn;
      furthestY = CurY;
    }
  }
  if (!printed)
    return;
  PreviewPages->CurPage = furthestPage;
  CurColumn = furthestColumn;
  CurX = savedOrigin;
  TStrings* positions = CurrentPage->ColumnPositions();
  // Columns count from 1 and the position strings from 0, so column 2 reads Strings(1). Column 1
  // needs no offset.
  if (furthestColumn > 1 && furthestColumn - 1 < positions->Count())
    CurX += TextToFloat(positions->Strings(furthestColumn - 1)) * kt01cm;
  CurY = furthestY;
  PageOriginX = savedOrigin;
}

void TktxEngine::PrintSubreportsOnParent(TktxBand* band) {
  if (OutputTarget)
    return;  // a subreport on its parent inside another prints nothing
  band->ObjectCounter = Integer(band->Objects().size());
  // Collects what the subreports print. It lives on the stack, so OutputTarget has to be cleared
  // even after an exception, and the views must be moved out before this method returns.
  TktxNullBand target(nullptr);
  OutputTarget = &target;
  const Extended savedX = CurX, savedY = CurY, savedOrigin = PageOriginX;
  TktxReportPage* savedPage = CurrentPage;
  TryFinally(
      [&] {
        const std::vector<TktxComponent*> objects(band->Objects().begin(),
                                                  band->Objects().begin() + band->ObjectCounter);
        for (TktxComponent* obj : objects) {
          auto* sub = ComponentAs<TktxSubreport>(obj);
          if (!sub || !sub->Visible() || !sub->PrintOnParent || !sub->Page())
            continue;
          PageOriginX = savedOrigin + sub->Left();
          CurX = sub->Left();
          CurY = sub->Top();
          CurrentPage = sub->Page();
          BuildReportPage(sub->Page());
          CurrentPage = savedPage;
        }
      },
      [&] {
        CurrentPage = savedPage;
        CurX = savedX;
        CurY = savedY;
        PageOriginX = savedOrigin;
        OutputTarget = nullptr;
      });
  const std::vector<TktxComponent*> copies(target.AllObjects().begin(), target.AllObjects().end());
  for (TktxComponent* obj : copies) {
    auto* view = ComponentAs<TktxView>(obj);
    if (!view || ComponentAs<TktxSubreport>(view))
      continue;
    // Read before the parent changes, since the absolute position depends on the parents the view
    // has inside the target.
    const Extended left = view->AbsLeft(), top = view->AbsTop();
    // The band frees the moved objects once it is output.
    if (view->Owner())
      view->Owner()->RemoveComponent(view);
    // Switched off before the new parent is set, so that the view keeps its own font instead of
    // taking the band's.
    view->SetParentFont(false);
    view->SetParent(band);
    view->SetLeft(left);
    view->SetTop(top);
    if (auto* stretchable = ComponentAs<TktxStretcheable>(view))
      stretchable->StretchMode = smDontStretch;
  }
}
