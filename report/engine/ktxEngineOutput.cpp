// The engine's output of one band: its events and data, objects growing
// with their content and pushing the ones below them down, the fit test,
// moving to the next column or sheet, splitting across sheets; vertical
// bands with their cross cells, and subreports.
#include <algorithm>
#include <cmath>
#include <map>

#include "platform/runtime/Format.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxDMPClass.h"
#include "report/engine/ktxEngine.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxView.h"

namespace {

// Ranges that only touch do not count as overlapping: for 0 to 20 and 20 to 40, the second test
// asks whether 20 is less than 19.9999 and fails. SplitPass uses the same margin to decide that
// nothing of an object was drawn.
constexpr Extended kTolerance = 0.0001L;

// Each interval starts more than the tolerance before the other ends.
bool Overlap(Extended start1, Extended end1, Extended start2, Extended end2) {
  return start1 < end2 - kTolerance && start2 < end1 - kTolerance;
}

TktxStretcheable* StretchableOf(TktxComponent* obj) {
  return ComponentAs<TktxStretcheable>(obj);
}

// A dot-matrix text object with a bottom frame line takes one character
// row more below its text.
bool HasDotMatrixBottomLine(TktxComponent* obj) {
  auto* memo = ComponentAs<TktxDMPMemoView>(obj);
  return memo && memo->Frame()->Typ.Contains(ftBottom);
}

// Parts in a row that may take nothing of a splitting band: the second one
// starts on a fresh sheet, so what still does not fit never will.
constexpr Integer kMaxEmptyParts = 2;

}  // namespace

// ---------------------------------------------------------------------------
// ShowBand and OutputBand

void TktxEngine::ShowBand(TktxBand* band) {
  if (!band)
    return;
  // The keep block opens before the band and closes after its child, so the whole chain printed by
  // the recursive call lies inside it.
  if (band->KeepChild)
    BeginKeepBlock(band, 0);
  OutputBand(band);
  auto* data = ComponentAs<TktxDataBand>(band);
  // In a data band with several columns, only the row in the first column brings its child band
  // along; rows in later columns get no child.
  TktxBand* child = data && data->CurColumn() > 1 && data->Columns > 1 ? nullptr : band->Child();
  if (child && (band->Visible() || band->PrintChildIfInvisible))
    ShowBand(child);
  if (band->KeepChild)
    EndKeepBlock(band);
  // The row is added to the totals after the band and its children are out, so their own output
  // does not yet count it.
  if (data)
    Totals.AddValue(band, 0);
}

void TktxEngine::ShowBandByClass(TClass bandClass) {
  if (CurrentPage)
    ShowBand(CurrentPage->FindBand(bandClass));
}

// Returns a snapshot, so callers can loop over it while the band's own list changes. For
// VerticalMaster, objects past ObjectCounter are left out: with a counter of 3 and five objects,
// only the first three are returned.
std::vector<TktxComponent*> TktxEngine::OwnObjects(TktxBand* band) {
  std::vector<TktxComponent*> objects(band->Objects().begin(), band->Objects().end());
  if (band == VerticalMaster && band->ObjectCounter >= 0 &&
      band->ObjectCounter < Integer(objects.size()))
    objects.resize(size_t(band->ObjectCounter));
  return objects;
}

// Outputs one band in a fixed order: page break, preparation, fit test, placing, finishing.
// Preparation comes before the fit test because it settles the height being tested. Bands with
// cross cells and vertical bands leave early for their own routines. Finishing runs even for an
// invisible band or after an exception, and totals are reset only after it.
void TktxEngine::OutputBand(TktxBand* band) {
  const bool crossCells = band->HasVerticalBands && !ComponentAs<TktxPageHeader>(band);
  if (crossCells)
    return OutputCrossBand(band);
  if (band->Vertical)
    return OutputVerticalBand(band);
  auto* data = ComponentAs<TktxDataBand>(band);
  const bool multiColumn = data && data->Columns > 1;
  StartNewPageFor(band);
  PrepareBandOutput(band);
  band->OutputHeight = band->Height();
  TryFinally(
      [&] {
        if (!band->Visible())
          return;
        bool split = false;
        // Multi-column bands, overlays, null bands and anything written to OutputTarget skip the
        // fit test and are placed where the cursor stands.
        const bool tested = !multiColumn && !ComponentAs<TktxOverlay>(band) &&
                            !ComponentAs<TktxNullBand>(band) && !OutputTarget;
        if (tested && band->Height() > FreeSpace())
          FitOrMoveBand(band, split);
        // SplitBand has already added each part to the preview and advanced CurY, so placing the
        // band again would print it twice.
        if (!split)
          PlaceBand(band, multiColumn);
      },
      [&] { FinishBandOutput(band); });
  Totals.ResetForBand(band);
  if (band->Visible())
    PrintSubreports(band);
}

void TktxEngine::StartNewPageFor(TktxBand* band) {
  // The first row of a data band or group header never forces a page, so its StartNewPage takes
  // effect from the second row on.
  const bool firstRow = (ComponentAs<TktxDataBand>(band) || ComponentAs<TktxGroupHeader>(band)) &&
                        band->RowNumber == 1;
  if (ReprintingHeaders || !band->Visible() || !band->StartNewPage || OutputTarget || firstRow)
    return;
  // PageBreakBand names the band behind the break only while NewPage runs, and is cleared even if
  // that throws.
  PageBreakBand = band;
  auto* group = ComponentAs<TktxGroupHeader>(band);
  if (group && group->ResetPageNumbers)
    PreviewPages->EndLogicalPageRun();
  TryFinally([&] { NewPage(); }, [&] { PageBreakBand = nullptr; });
}

void TktxEngine::FitOrMoveBand(TktxBand* band, bool& split) {
  // Compares with a whole sheet less its footer, not with the space left. With a page height of
  // 1000 and a footer of 100, a band of 950 can fit nowhere and is split even without AllowSplit,
  // unless it has vertical bands.
  const bool tooTall = band->Height() > GetPageHeight() - FooterHeight();
  if ((band->AllowSplit && !KeepActive) || (tooTall && !band->HasVerticalBands)) {
    // A band that is split only because it is too tall first moves to a fresh column, so that its
    // first part gets the most room. The first line and bands with StartNewPage skip this move.
    if (!band->AllowSplit && band->LineThroughNumber > 1 && !band->StartNewPage) {
      ActiveBand = band;
      NewColumn();
    }
    if (KeepActive)
      EndKeepBlock(band);
    SplitBand(band);
    split = true;
    return;
  }
  if (!KeepActive)
    RefreshMovedBand(band);
  // A child band output while the page header is being shown stays where it is, even if it does
  // not fit.
  if (!(ComponentAs<TktxChild>(band) && ShowingPageHeader))
    NewColumn();
}

void TktxEngine::PlaceBand(TktxBand* band, bool multiColumn) {
  if (!ComponentAs<TktxNullBand>(band)) {
    // In a multi-column band, Left already holds the column's offset, so the cursor is added to
    // it: 200 with CurX at 50 gives 250. Other bands start at CurX itself.
    band->SetLeft(multiColumn ? band->Left() + CurX : CurX);
    band->SetTop(CurY);
  }
  if (OutputTarget)
    StoreBandCopy(band);
  else if (!(ReprintingHeaders && PreviewPages->BandExistsOnPage(band)))
    PreviewPages->AddObject(band);
  // The cursor moves down even when a reprinted header was already on the page and was not added
  // again.
  CurY += band->Height();
}

void TktxEngine::StoreBandCopy(TktxBand* band) {
  // The copy is a plain TktxBand whatever the source's class, while each object inside is
  // recreated in its own class. The source band stays free to be filled for the next record.
  auto* copy = new TktxBand(OutputTarget);
  copy->SetParent(OutputTarget);
  copy->SetBounds(CurX, CurY, band->Width(), band->Height());
  for (TktxComponent* obj : band->Objects()) {
    TktxComponent* objCopy = static_cast<TktxComponent*>(CreateObject(obj->ClassType(), copy));
    objCopy->Assign(obj);
    objCopy->SetParent(copy);
  }
}

// ---------------------------------------------------------------------------
// Preparing and finishing a band

void TktxEngine::PrepareBandOutput(TktxBand* band) {
  ActiveBand = band;
  // The links must be built before any object grows, since they are worked out from the positions
  // and heights found here.
  BuildShiftLinks(band);
  if (band != VerticalMaster) {
    Report->CurrentObjectName = band->Name();
    band->BeforePrint();
    Report->FireBeforePrint(band);
  }
  bool growing = false;
  bool onParent = false;
  for (TktxComponent* obj : OwnObjects(band)) {
    auto* view = ComponentAs<TktxReportComponent>(obj);
    if (!view)
      continue;
    if (auto* sub = ComponentAs<TktxSubreport>(obj); sub && sub->PrintOnParent)
      onParent = true;
    Report->CurrentObjectName = obj->Name();
    view->BeforePrint();
    if (band->Visible()) {
      Report->FireBeforePrint(view);
      if (view->Visible()) {
        view->GetData();
        if (auto* v = ComponentAs<TktxView>(view))
          Report->RunScriptEvent(v, v->OnAfterData);
      }
    }
    TktxStretcheable* stretchable = StretchableOf(obj);
    view->ShiftAmount = 0;
    if (band->Visible() && view->Visible() && stretchable &&
        stretchable->StretchMode != smDontStretch) {
      const Extended height = stretchable->CalcHeight();
      if (height > stretchable->Height()) {
        // Records only the growth: a height of 20 that needs 50 gives 30, which ApplyShifts later
        // hands to the objects below. Text that needs less room leaves the height unchanged.
        view->ShiftAmount = height - stretchable->Height();
        stretchable->SetHeight(height);
        growing = true;
      }
    }
  }
  if (!band->Visible())
    return;
  if (growing)
    ApplyShifts(band, 0);
  if (onParent)
    PrintSubreportsOnParent(band);
  // Measured after shifting and after subreports printed on the parent, so their effect counts. A
  // Stretched band takes this height exactly and can also shrink: 40 high with its lowest object
  // ending at 25 becomes 25, and without objects it becomes 0.
  Extended bottom = 0;
  TktxComponent* lowest = nullptr;
  for (TktxComponent* obj : band->Objects())
    if (obj->Top() + obj->Height() > bottom) {
      bottom = obj->Top() + obj->Height();
      lowest = obj;
    }
  if (lowest && HasDotMatrixBottomLine(lowest))
    bottom += kt1CharY;
  if (band->Stretched)
    band->SetHeight(bottom);
  Report->CurrentObjectName = band->Name();
  Report->RunScriptEvent(band, band->OnAfterCalcHeight);
  for (TktxComponent* obj : band->Objects()) {
    TktxStretcheable* stretchable = StretchableOf(obj);
    // These objects can be sized only now that the bottom is known: with a bottom of 100 and a top
    // of 30 the height becomes 70, less one character row if a dot-matrix frame line must fit
    // below.
    if (stretchable && stretchable->StretchMode == smMaxHeight)
      stretchable->SetHeight(bottom - stretchable->Top() -
                             (HasDotMatrixBottomLine(obj) ? kt1CharY : 0));
  }
}

void TktxEngine::FinishBandOutput(TktxBand* band) {
  const std::vector<TktxComponent*> objects = OwnObjects(band);
  if (band->Visible())
    for (TktxComponent* obj : objects)
      if (auto* view = ComponentAs<TktxReportComponent>(obj)) {
        Report->CurrentObjectName = obj->Name();
        Report->FireAfterPrint(view);
      }
  // Runs for invisible objects too, pairing with the BeforePrint that PrepareBandOutput calls on
  // each of them.
  for (TktxComponent* obj : objects)
    if (auto* view = ComponentAs<TktxReportComponent>(obj))
      view->AfterPrint();
  if (band->Visible()) {
    Report->CurrentObjectName = band->Name();
    Report->FireAfterPrint(band);
  }
  band->AfterPrint();
  if (band->ObjectCounter != -1) {
    // Removes the objects added beyond the counter, then switches the limit off with -1. The loop
    // ends only because deleting an object also takes it out of the band's list.
    while (Integer(band->Objects().size()) > band->ObjectCounter)
      delete band->Objects().back();
    band->ObjectCounter = -1;
  }
}

// ---------------------------------------------------------------------------
// Shifting

void TktxEngine::BuildShiftLinks(TktxBand* band) {
  // Links are kept from one output of the band to the next; whoever changes the band's layout must
  // clear them to have them rebuilt.
  if (!band->ShiftedObjects.empty())
    return;
  std::multimap<AnsiString, TktxReportComponent*> byTop;
  for (TktxComponent* obj : band->Objects())
    if (auto* view = ComponentAs<TktxReportComponent>(obj)) {
      view->ShiftedObjects.clear();
      // The keys sort as text, so the padding to nine characters matters: without it, 12.00 would
      // come before 5.00. Objects with equal tops keep the band's order.
      byTop.emplace(Format("%9.2f", {obj->Top()}), view);
    }
  TktxNullBand root(nullptr);
  // A strip one unit high, ending just above the band, stands in for the band itself. Objects with
  // nothing above them become linked to it, and those links are copied to the band at the end.
  root.SetBounds(0, band->Top() - 2, band->Width(), 1);
  std::vector<TktxReportComponent*> order{&root};
  for (auto& [key, view] : byTop)
    order.push_back(view);
  auto top = [&](TktxReportComponent* c) { return c == &root ? c->Top() : c->AbsTop(); };
  auto left = [&](TktxReportComponent* c) { return c == &root ? c->Left() : c->AbsLeft(); };
  for (size_t a = 0; a < order.size(); ++a)
    for (size_t b = a + 1; b < order.size(); ++b) {
      TktxReportComponent* A = order[a];
      TktxReportComponent* B = order[b];
      const Extended aTop = top(A), aBottom = aTop + A->Height();
      const Extended bTop = top(B), bBottom = bTop + B->Height();
      const Extended aLeft = left(A), aRight = aLeft + A->Width();
      const Extended bLeft = left(B), bRight = bLeft + B->Width();
      if (Overlap(aTop, aBottom, bTop, bBottom) || !(aTop < bTop) ||
          !Overlap(aLeft, aRight, bLeft, bRight))
        continue;
      // Link A to B only if no object lies between them within the width they share. For A at 0 to
      // 20, C at 30 to 50 and B at 60 to 80 in one column, A links to C and C to B. A direct link
      // as well would shift B twice.
      const Extended spanLeft = std::max(aLeft, bLeft), spanRight = std::min(aRight, bRight);
      bool blocked = false;
      for (size_t c = a + 1; c < b && !blocked; ++c) {
        TktxReportComponent* C = order[c];
        const Extended cTop = top(C), cBottom = cTop + C->Height();
        const Extended cLeft = left(C), cRight = cLeft + C->Width();
        blocked = !Overlap(cTop, cBottom, aTop, aBottom) &&
                  !Overlap(cTop, cBottom, bTop, bBottom) &&
                  Overlap(cLeft, cRight, spanLeft, spanRight);
      }
      if (!blocked)
        A->ShiftedObjects.push_back(B);
    }
  band->ShiftedObjects = root.ShiftedObjects;
}

void TktxEngine::ApplyShifts(TktxComponent* parent, Extended amount) {
  auto* parentView = ComponentAs<TktxReportComponent>(parent);
  if (!parentView)
    return;
  const bool parentIsBand = ComponentAs<TktxBand>(parent) != nullptr;
  for (TktxComponent* childObj : parentView->ShiftedObjects) {
    auto* child = ComponentAs<TktxReportComponent>(childObj);
    if (!child)
      continue;
    auto* view = ComponentAs<TktxView>(child);
    const TktxShiftMode mode = view ? view->ShiftMode : smAlways;
    // What goes on to the objects below is the child's own growth plus whatever it was moved by. A
    // smDontShift child stays put but still passes the amount on.
    Extended passed = child->ShiftAmount;
    if (mode == smAlways) {
      child->SetTop(child->Top() + amount);
      passed += amount;
    } else if (mode == smDontShift) {
      passed += amount;
    } else if (!parentIsBand) {
      // In the remaining mode, a child moves only if its parent has grown into it: a parent now
      // ending at 50 pushes a child at 40 down by 10, and a child at 60 stays.
      const Extended parentBottom = parent->Top() + parent->Height();
      if (child->Top() < parentBottom) {
        passed += parentBottom - child->Top();
        child->SetTop(parentBottom);
      }
    }
    ApplyShifts(child, passed);
    // Cleared so that an object reached again through another parent does not pass its own growth
    // on a second time.
    child->ShiftAmount = 0;
  }
}

// ---------------------------------------------------------------------------
// Splitting

void TktxEngine::SplitPass(TktxBand* band, std::vector<TktxComponent*>& pending, Extended free,
                           bool& anythingSplit) {
  // Lets each pending object be pushed at most once in a pass, even when several objects above it
  // move.
  std::vector<TktxComponent*> moved;
  auto pushBelow = [&](TktxComponent* above, Extended by) {
    for (TktxComponent* other : pending)
      if (other != above && other->Top() >= above->Top() + above->Height() &&
          Overlap(other->Left(), other->Left() + other->Width(), above->Left(),
                  above->Left() + above->Width()) &&
          std::find(moved.begin(), moved.end(), other) == moved.end()) {
        other->SetTop(other->Top() + by);
        moved.push_back(other);
      }
  };
  // The index advances only past objects that stay pending; erasing one brings the next into the
  // same position.
  for (size_t i = 0; i < pending.size();) {
    TktxComponent* obj = pending[i];
    TktxStretcheable* stretchable = StretchableOf(obj);
    Extended gap = 0, height = obj->Height();
    bool more = false;
    if (stretchable) {
      stretchable->StartingTop = obj->Top();
      obj->SetHeight(free - obj->Top());
      if (obj->Top() < free)
        gap = stretchable->DrawPart();
      height = stretchable->RemainingHeight;
      more = stretchable->HasNextDataPart();
    }
    if (obj->Top() + height <= free && !more) {
      obj->SetHeight(height);
      obj->SetParent(band);
      pending.erase(pending.begin() + std::ptrdiff_t(i));
      continue;
    }
    if (stretchable && obj->Top() < free) {
      pushBelow(obj, gap);
      // A gap as large as the height offered means nothing was drawn. The object moves to the cut,
      // which becomes top 0 once SplitBand subtracts the free space.
      if (std::fabs(gap - obj->Height()) < kTolerance) {
        obj->SetTop(free);
        obj->SetHeight(stretchable->RemainingHeight);
      } else {
        // Only the part used is taken off: with 100 offered, a gap of 15 and 200 remaining, 115 is
        // left for the next part.
        stretchable->RemainingHeight -= obj->Height() - gap;
        anythingSplit = true;
        // Printed in this part as laid out; the rest stays pending.
        obj->SetParent(band);
      }
    } else if (!stretchable && obj->Height() > GetPageHeight() - FooterHeight()) {
      // A fixed object taller than any sheet is printed here, running past the foot, because
      // moving it on would never make it fit.
      obj->SetParent(band);
      pending.erase(pending.begin() + std::ptrdiff_t(i));
      continue;
    } else if (obj->Top() < free) {
      // A fixed object crossing the cut moves whole to the next part. At top 380 with 400 free, it
      // goes to 400 and the objects below it move by 20.
      pushBelow(obj, free - obj->Top());
      obj->SetTop(free);
    }
    ++i;
  }
}

void TktxEngine::SplitBand(TktxBand* band) {
  const std::vector<TktxComponent*> all(band->Objects().begin(), band->Objects().end());
  std::vector<TktxComponent*> pending;
  for (TktxComponent* obj : all)
    if (!ComponentAs<TktxSubreport>(obj)) {
      pending.push_back(obj);
      if (TktxStretcheable* stretchable = StretchableOf(obj)) {
        stretchable->InitPart();
        stretchable->RemainingHeight = obj->Height();
      }
    }
  // The band is emptied so that it holds just the objects of the part being printed. Subreports
  // are detached too but never become pending; they return at the end.
  for (TktxComponent* obj : all)
    obj->SetParent(nullptr);
  bool anythingSplit = false;
  Extended free = FreeSpace();
  Integer emptyParts = 0;
  TryFinally(
      [&] {
        while (!pending.empty()) {
          ProcessMessages();
          if (Report->Terminated())
            break;
          SplitPass(band, pending, free, anythingSplit);
          emptyParts = band->Objects().empty() ? emptyParts + 1 : 0;
          if (emptyParts >= kMaxEmptyParts) {
            // Printed whole, reaching past the sheet's foot.
            for (TktxComponent* obj : pending) {
              if (TktxStretcheable* stretchable = StretchableOf(obj)) {
                obj->SetHeight(stretchable->RemainingHeight);
                stretchable->DrawPart();
              }
              obj->SetParent(band);
            }
            pending.clear();
          }
          Extended bottom = 0;
          for (TktxComponent* obj : band->Objects())
            bottom = std::max(bottom, obj->Top() + obj->Height());
          band->SetHeight(bottom);
          // Bottom alignment and full-height stretching wait for the last part, when the final
          // bottom is known.
          if (pending.empty())
            for (TktxComponent* obj : band->Objects()) {
              auto* view = ComponentAs<TktxView>(obj);
              if (view && view->Align == baBottom)
                obj->SetTop(bottom - obj->Height());
              TktxStretcheable* stretchable = StretchableOf(obj);
              if (stretchable && stretchable->StretchMode == smMaxHeight)
                obj->SetHeight(bottom - obj->Top());
            }
          const bool printedSomething = !band->Objects().empty();
          band->SetLeft(CurX);
          band->SetTop(CurY);
          PreviewPages->AddObject(band);
          CurY += band->Height();
          ActiveBand = band;
          if (!pending.empty())
            NewColumn();
          const std::vector<TktxComponent*> printed(band->Objects().begin(), band->Objects().end());
          for (TktxComponent* obj : printed)
            obj->SetParent(nullptr);
          for (TktxComponent* obj : pending) {
            // Tops are turned into positions on the new sheet with the old free space, so it must
            // not be read again until after this loop. An object at 300 split at 400 gives -100,
            // which is then raised to 0.
            obj->SetTop(obj->Top() - free);
            if (TktxStretcheable* stretchable = StretchableOf(obj)) {
              // If nothing has been printed or split so far, the object goes back to its top from
              // before the pass, keeping its distance from the band's top on the new sheet.
              if (!anythingSplit && !printedSomething)
                obj->SetTop(stretchable->StartingTop);
              if (obj->Top() < 0)
                obj->SetTop(0);
              obj->SetHeight(stretchable->RemainingHeight);
            }
          }
          free = FreeSpace();
        }
      },
      [&] {
        for (TktxComponent* obj : band->Objects())
          obj->SetParent(nullptr);
        // Reattaching from the saved list restores every object, subreports included, in the
        // original order, even after an exception or a terminated report.
        for (TktxComponent* obj : all)
          obj->SetParent(band);
      });
}

void TktxEngine::RefreshMovedBand(TktxBand* band) {
  bool any = false;
  for (TktxComponent* obj : band->Objects())
    if (auto* memo = ComponentAs<TktxCustomMemoView>(obj); memo && memo->SuppressRepeated) {
      // Forgetting the last value makes a repeated text print again at the head of the new column,
      // where it would otherwise be left blank.
      memo->ResetLastValue();
      any = true;
    }
  if (!any || band->HasVerticalBands)
    return;
  // Finished, the band's objects hold their template text again: they take
  // their data anew for the next column or sheet.
  FinishBandOutput(band);
  SetLineNumbers(band);
  // The band's script runs a second time for the same record: a script may
  // ask, so as not to count it twice.
  SecondScriptCall = true;
  TryFinally([&] { PrepareBandOutput(band); }, [this] { SecondScriptCall = false; });
}
