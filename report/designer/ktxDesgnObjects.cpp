// The designer window's object palette: tools, registry entries by page
// kind, inserting objects drawn on the workspace, and the band menu.
#include <cmath>

#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/designer/ktxDsgnIntf.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxDMPClass.h"
#include "report/engine/ktxLineView.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxView.h"

namespace {

// The band kinds of the band menu, by tag modulo 100.
TClass BandClassOf(Integer kind) {
  static const TClass classes[] = {
      TktxReportTitle::StaticClass(),   TktxReportSummary::StaticClass(),
      TktxPageHeader::StaticClass(),    TktxPageFooter::StaticClass(),
      TktxHeader::StaticClass(),        TktxFooter::StaticClass(),
      TktxMasterData::StaticClass(),    TktxDetailData::StaticClass(),
      TktxSubdetailData::StaticClass(), TktxDataBand4::StaticClass(),
      TktxDataBand5::StaticClass(),     TktxDataBand6::StaticClass(),
      TktxGroupHeader::StaticClass(),   TktxGroupFooter::StaticClass(),
      TktxChild::StaticClass(),         TktxColumnHeader::StaticClass(),
      TktxColumnFooter::StaticClass(),  TktxOverlay::StaticClass()};
  return kind >= 0 && kind < 18 ? classes[kind] : nullptr;
}

constexpr Integer kChildBandTag = 14;

// Bands a page has at most once: report title and summary, page header and
// footer, column header and footer.
bool IsSingletonBand(Integer kind) {
  return kind <= 3 || kind == 15 || kind == 16;
}

// An object of the class made as the designer makes it; lines and shapes
// take their variant from flags.
TktxComponent* CreateForDesigner(TClass cls, TComponent* owner, Word flags) {
  if (cls->InheritsFrom(TktxCustomLineView::StaticClass()))
    return TktxCustomLineView::CreateForDesigner(owner, flags);
  if (cls->InheritsFrom(TktxShapeView::StaticClass()))
    return TktxShapeView::CreateForDesigner(owner, flags);
  auto* obj = dynamic_cast<TktxComponent*>(CreateObject(cls, owner));
  if (obj)
    TktxComponent::MarkForDesigner(obj);
  return obj;
}

TktxPageKind PageKindOf(const TktxPage* page) {
  if (dynamic_cast<const TktxDialogPage*>(page))
    return pkDialogPage;
  if (dynamic_cast<const TktxDataPage*>(page))
    return pkDataPage;
  if (dynamic_cast<const TktxDMPPage*>(page))
    return pkDMPPage;
  return pkReportPage;
}

}  // namespace

TExtPoint TktxDesignerForm::GetDefaultObjectSize() const {
  switch (Units) {
    case duCM:
      return {2.5 * 37.7953, 0.5 * 37.7953};
    case duInches:
      return {96, 19.2};
    case duPixels:
      return {80, 16};
    case duChars:
      return {96, 17};
  }
  return {};
}

Extended TktxDesignerForm::GetDefaultBandHeight() const {
  switch (Units) {
    case duCM:
      return 3.77953 * 6;
    case duInches:
      return 9.6 * 3;
    case duPixels:
      return 20;
    case duChars:
      return 17;
  }
  return 20;
}

// ---------------------------------------------------------------------------
// Tools and entries

void TktxDesignerForm::SelectToolBClick(TktxDesignTool tool) {
  FTool = tool;
  FWorkspace->SetTool(tool);
  FWorkspace->SetInsertion(nullptr, 0, 0, 0);
}

bool TktxDesignerForm::FixedToolsVisible() const {
  return Page && !dynamic_cast<TktxDialogPage*>(Page) && !dynamic_cast<TktxDataPage*>(Page);
}

bool TktxDesignerForm::PaletteEntryVisible(Integer registryIndex) const {
  if (!Page)
    return false;
  TktxObjectCollection* registry = ktxGetObjectRegistry();
  TktxObjectItem* item = registry->GetItems(registryIndex);
  TktxPageKinds kinds = item->Kinds;
  if (!item->ClassRef) {
    // A category shows by the kinds of its first object; without one it has
    // no button at all.
    kinds = TktxPageKinds();
    bool found = false;
    for (Integer i = 0; i < registry->Count() && !found; ++i) {
      TktxObjectItem* entry = registry->GetItems(i);
      if (entry->ClassRef && entry->CategoryName == item->CategoryName) {
        kinds = entry->Kinds;
        found = true;
      }
    }
    if (!found)
      return false;
  }
  return kinds.Contains(PageKindOf(Page));
}

void TktxDesignerForm::ObjectsButtonClick(Integer registryIndex) {
  SelectToolBClick(dtSelect);
  if (!Page)
    return;
  TktxObjectItem* item = ktxGetObjectRegistry()->GetItems(registryIndex);
  if (!item->ClassRef)
    return;  // categories open their drop-down list of objects
  Extended width = 0, height = 0;
  {
    std::unique_ptr<TktxComponent> probe(
        dynamic_cast<TktxComponent*>(CreateObject(item->ClassRef, nullptr)));
    if (probe) {
      width = probe->Width();
      height = probe->Height();
    }
  }
  if (width == 0 && height == 0) {
    TExtPoint size = GetDefaultObjectSize();
    width = size.X;
    height = size.Y;
  }
  FWorkspace->SetInsertion(item->ClassRef, width, height, item->Flags);
}

// ---------------------------------------------------------------------------
// Insertion

void TktxDesignerForm::DoInsert(TObject*) {
  const TktxInsertion ins = FWorkspace->Insertion;
  if (!CheckOp(drDontInsertObject) || ins.Top < 0) {
    SelectToolBClick(dtSelect);
    return;
  }
  if (!ins.ComponentClass || (ins.Width == 0 && ins.Height == 0) || !Page)
    return;
  TktxComponent* obj = CreateForDesigner(ins.ComponentClass, Report, ins.Flags);
  if (!obj)
    return;
  obj->SetParent(Page);
  obj->SetBounds(ins.Left, ins.Top, ins.Width, ins.Height);
  obj->CreateUniqueName();

  if (dynamic_cast<TktxCustomLineView*>(obj)) {
    FWorkspace->SetInsertion(ins.ComponentClass, ins.DefaultWidth, ins.DefaultHeight, ins.Flags);
  } else {
    FWorkspace->SetInsertion(nullptr, 0, 0, 0);
    if (FTool != dtText)
      SelectToolBClick(dtSelect);
  }
  if (auto* memo = dynamic_cast<TktxCustomMemoView*>(obj)) {
    FSampleFormat->ApplySample(memo);
    if (dynamic_cast<TktxDataPage*>(Page))
      memo->Wysiwyg = false;
  }

  // The first container that encloses the new object decides whether it
  // takes it.
  bool accepted = false;
  for (Pointer p : FObjectsList.List()) {
    auto* container = dynamic_cast<TktxComponent*>(static_cast<TObject*>(p));
    if (!container || container == obj || !container->ObjectStyle.Contains(osContainer))
      continue;
    if (obj->Left() >= container->AbsLeft() && obj->Top() >= container->AbsTop() &&
        obj->Left() + obj->Width() <= container->AbsLeft() + container->Width() &&
        obj->Top() + obj->Height() <= container->AbsTop() + container->Height()) {
      accepted = container->AcceptChild(obj);
      break;
    }
  }
  if (!accepted)
    FObjectsList.Insert(FObjectsList.Count() - 2, static_cast<TObject*>(obj));
  SelectObjects({obj});
  if (TktxDesigner* comp = ktxDesignerComp(); comp && comp->OnInsertObject)
    comp->OnInsertObject(obj);

  if (auto* subreport = dynamic_cast<TktxSubreport*>(obj)) {
    NewPageCmdExecute(NewPageCmd);
    subreport->SetPage(static_cast<TktxReportPage*>(Report->Pages(Report->PagesCount() - 1)));
    ReloadPages(Report->PagesCount() - 1);
  } else {
    SetModified(true);
    if (EditAfterInsert && !dynamic_cast<TktxDialogComponent*>(obj))
      EditSelected();
  }
  FWorkspace->BringToFront();
}

// ---------------------------------------------------------------------------
// Bands

bool TktxDesignerForm::BandEntryEnabled(Integer tag) const {
  const Integer kind = tag % 100;
  if (!Page || !IsSingletonBand(kind))
    return true;
  TClass cls = BandClassOf(kind);
  for (TktxComponent* child : Page->Objects())
    if (child->ClassType() == cls)
      return false;
  return true;
}

Extended TktxDesignerForm::NextFreeBandTop() const {
  Extended bottom = 0;
  for (TktxComponent* child : Page->Objects())
    if (auto* band = dynamic_cast<TktxBand*>(child); band && !band->Vertical)
      bottom = std::max(bottom, band->Top() + band->Height());
  const Extended caption = FWorkspace->ShowBandCaptions ? FWorkspace->BandHeaderHeight : 0;
  const Extended gridY = FWorkspace->GridY;
  return Round8(std::round((bottom + caption + 4) / gridY) * gridY);
}

void TktxDesignerForm::InsertBandClick(Integer tag) {
  if (!Page)
    return;
  TClass cls = BandClassOf(tag % 100);
  auto* band = dynamic_cast<TktxBand*>(CreateObject(cls, Report));
  if (!band)
    return;
  band->SetParent(Page);
  band->CreateUniqueName();
  band->Vertical = tag >= 100;
  const Extended size = GetDefaultBandHeight();
  if (band->Vertical) {
    band->SetLeft(size);
    band->SetWidth(size);
  } else {
    band->SetTop(FreeBands ? NextFreeBandTop() : 10000);
    band->SetHeight(size);
  }
  FObjectsList.Insert(FObjectsList.Count() - 2, static_cast<TObject*>(band));
  SelectObjects({band});
  SetModified(true);
  DoSelectionChanged(this);
  SelectToolBClick(dtSelect);
  if (EditAfterInsert)
    EditSelected();
}

void TktxDesignerForm::AddChildMIClick(TObject*) {
  auto* band = dynamic_cast<TktxBand*>(FirstSelected());
  if (!band || dynamic_cast<TktxColumnFooter*>(band) || dynamic_cast<TktxOverlay*>(band))
    return;
  TktxChild* oldChild = band->Child();
  InsertBandClick(kChildBandTag);
  auto* child = dynamic_cast<TktxChild*>(FirstSelected());
  if (!child)
    return;
  band->SetChild(child);
  child->SetChild(oldChild);
  SetModified(true);
}
