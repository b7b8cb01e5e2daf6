// The designer window's object palette: tools, registry entries by page
// kind, inserting objects drawn on the workspace, and the band menu.
#include <cmath>

#include "platform/ui/Docking.h"
#include "platform/ui/Menus.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/designer/ktxDsgnIntf.h"
#include "report/designer/ktxStdWizard.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxDMPClass.h"
#include "report/engine/ktxDialogControl.h"
#include "report/engine/ktxLineView.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxView.h"

namespace {

// The band kinds of the band menu, by tag modulo 100.
TClass BandClassOf(Integer kind) {
  // The position in this array is the band kind that the menu tags carry. CreateBandsPopup derives
  // caption keys from it, and IsSingletonBand and kChildBandTag name positions directly, so
  // reordering breaks them all: position 14, for example, must stay TktxChild.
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

// The tag of the palette's fixed tools.
constexpr Integer kFixedToolTag = 1000;

// The hint of a palette entry: its string-table text, else its class's
// own description.
AnsiString PaletteHint(const TktxObjectItem* item) {
  // Only an instance can tell its description, so an object without an owner is made for the
  // question and freed on return. An entry with neither a hint nor a class gets an empty text.
  if (!item->ButtonHint.empty())
    return GetResources()->Get(item->ButtonHint);
  if (!item->ClassRef)
    return "";
  std::unique_ptr<TObject> probe(CreateObject(item->ClassRef, nullptr));
  auto* component = dynamic_cast<TktxComponent*>(probe.get());
  return component ? component->GetDescription() : AnsiString();
}

bool CategoryHasObjects(const TktxObjectCollection* registry, const AnsiString& category) {
  for (Integer i = 0; i < registry->Count(); ++i)
    if (registry->GetItems(i)->ClassRef && registry->GetItems(i)->CategoryName == category)
      return true;
  return false;
}

// Bands a page has at most once: report title and summary, page header and
// footer, column header and footer.
bool IsSingletonBand(Integer kind) {
  return kind <= 3 || kind == 15 || kind == 16;
}

// An object of the class made as the designer makes it; lines and shapes
// take their variant from flags.
TktxComponent* CreateForDesigner(TClass cls, TComponent* owner, Word flags) {
  // Only the line and shape factories take the flags; for other classes they are ignored and the
  // object is marked after its creation. The result is null if the class yields no TktxComponent,
  // which DoInsert checks.
  if (cls->InheritsFrom(TktxCustomLineView::StaticClass()))
    return TktxCustomLineView::CreateForDesigner(owner, flags);
  if (cls->InheritsFrom(TktxShapeView::StaticClass()))
    return TktxShapeView::CreateForDesigner(owner, flags);
  auto* obj = dynamic_cast<TktxComponent*>(CreateObject(cls, owner));
  if (obj)
    TktxComponent::MarkForDesigner(obj);
  return obj;
}

// Callers make sure that there is a page: null would fail each cast and come out as pkReportPage.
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

// About 22.7 for duCM (3.77953 * 6) and 28.8 for duInches (9.6 * 3). InsertBand uses the value as
// the height of a normal band, and as both left edge and width of a vertical one.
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

void TktxDesignerForm::ApplyTool(TktxDesignTool tool) {
  // Changes the tool without pressing a button, which suits palette clicks, where the clicked
  // button is already down. It also clears the pending insertion, so a new SetInsertion has to
  // come after this call, as in ObjectsButtonClick.
  FTool = tool;
  FWorkspace->SetTool(tool);
  FWorkspace->SetInsertion(nullptr, 0, 0, 0);
}

// For tool changes that do not start with a click on the tool's own button: it presses that button
// too. The slot is tested because it may hold no button.
void TktxDesignerForm::SelectToolBClick(TktxDesignTool tool) {
  ApplyTool(tool);
  if (TToolButton* button = FToolButtons[size_t(tool)])
    button->SetDown(true);
}

// ---------------------------------------------------------------------------
// The palette's buttons

TToolButton* TktxDesignerForm::AddPaletteButton(Integer tag, Integer imageIndex,
                                                const AnsiString& hint) {
  // The tag is either kFixedToolTag or an index into the object registry, and UpdateObjectsToolbar
  // and PaletteButtonClick tell the two apart by it or rely on it. Registry indexes must therefore
  // stay below 1000. Grouped check buttons let one be down at a time.
  auto* button = new TToolButton(this);
  button->SetParent(ObjectsTB1);
  button->SetStyle(tbsCheck);
  button->SetGrouped(true);
  button->SetWrap(true);
  button->SetTag(tag);
  button->SetImageIndex(imageIndex);
  button->SetHint(hint);
  button->OnClick = [this](TObject* sender) { PaletteButtonClick(sender); };
  return button;
}

void TktxDesignerForm::CreateObjectsToolbar() {
  ObjectsTB1 = new TToolBar(this);
  ObjectsTB1->SetName("ObjectsTB1");
  ObjectsTB1->SetParent(this);
  ObjectsTB1->SetAlign(alLeft);
  ObjectsTB1->SetWidth(27);
  ObjectsTB1->SetFlat(true);
  ObjectsTB1->SetImages(GetResources()->GetObjectImages());
  ObjectsPopup = new TPopupMenu(this);
  ObjectsPopup->SetImages(GetResources()->GetObjectImages());

  TktxObjectCollection* registry = ktxGetObjectRegistry();
  // Pictures that registering units brought along join the object images.
  for (Integer i = registry->Count() - 1; i >= 0; --i) {
    TktxObjectItem* item = registry->GetItems(i);
    // An index of -1 marks a picture not yet added. Storing the new index in the shared registry
    // keeps a later run from adding the picture again. This has to happen before the buttons are
    // made, as they read ButtonImageIndex.
    if (item->ButtonBitmap && item->ButtonImageIndex == -1) {
      GetResources()->SetObjectImages(item->ButtonBitmap, false);
      item->ButtonImageIndex = GetResources()->GetObjectImages()->Count() - 1;
    }
  }

  struct TFixedTool {
    TktxDesignTool Tool;
    Integer Image;
    Integer HintKey;
  };
  const TFixedTool tools[] = {{dtSelect, 0, 2372},
                              {dtHand, 27, 2373},
                              {dtZoom, 28, 2374},
                              {dtText, 29, 2375},
                              {dtFormatCopy, 30, 2376}};
  for (const TFixedTool& t : tools)
    FToolButtons[size_t(t.Tool)] =
        AddPaletteButton(kFixedToolTag, t.Image, GetResourceString(t.HintKey));
  // Shares the tag of the fixed tools but has no slot in FToolButtons, so PaletteButtonClick
  // recognises it by this pointer.
  FBandButton = AddPaletteButton(kFixedToolTag, 1, GetResourceString(2377));
  FToolButtons[size_t(dtSelect)]->SetDown(true);
  CreateBandsPopup();

  // Objects with a button of their own, then the categories, in registry
  // order; a category without any object gets no button.
  for (bool categories : {false, true})
    for (Integer i = 0; i < registry->Count(); ++i) {
      TktxObjectItem* item = registry->GetItems(i);
      // The first pass takes entries with a class and no category, the second those without a
      // class. An object inside a category gets no button; it is offered by FillObjectsPopup
      // instead.
      if (categories ? item->ClassRef != nullptr : (!item->ClassRef || !item->CategoryName.empty()))
        continue;
      if (categories && !CategoryHasObjects(registry, item->CategoryName))
        continue;
      AddPaletteButton(i, item->ButtonImageIndex, PaletteHint(item));
    }
}

// ---------------------------------------------------------------------------
// Extra tools

void TktxDesignerForm::CreateExtraToolsToolbar() {
  ExtraToolsTB = new TToolBar(this);
  ExtraToolsTB->SetName("ExtraToolsTB");
  ExtraToolsTB->SetParent(DockTop);
  ManualDock(ExtraToolsTB, DockTop);
  ExtraToolsTB->SetFlat(true);
  ExtraToolsTB->SetImages(GetResources()->GetDesignerImages());
  ExtraToolsTB->SetCaption(GetResourceString(2371));
  TktxWizardCollection* registry = ktxGetWizardRegistry();
  for (Integer i = 0; i < registry->Count(); ++i) {
    TktxWizardItem* item = registry->GetItems(i);
    if (!item->IsToolbarWizard)
      continue;
    if (item->ButtonBitmap && item->ButtonImageIndex == -1) {
      GetResources()->SetDesignerImages(item->ButtonBitmap, false);
      item->ButtonImageIndex = GetResources()->GetDesignerImages()->Count() - 1;
    }
    // Made only to ask for its description and released at the end of the turn. ExtraToolClick
    // creates a fresh wizard from the registry index in the button's tag.
    std::unique_ptr<TktxCustomWizard> wizard = ktxCreateWizard(item->ClassRef, this);
    auto* button = new TToolButton(this);
    button->SetParent(ExtraToolsTB);
    button->SetTag(i);
    button->SetImageIndex(item->ButtonImageIndex);
    button->SetHint(wizard ? wizard->GetDescription() : AnsiString());
    button->SetBounds(1000, 0, 22, 22);
    button->OnClick = [this](TObject* sender) { ExtraToolClick(sender); };
  }
  // Allows 27 per button, so three buttons give 81. The minimum of one keeps the width above zero
  // even for an empty bar, which is then hidden together with its menu command.
  ExtraToolsTB->SetBounds(876, 0, 27 * std::max<Integer>(1, ExtraToolsTB->ButtonCount()), 27);
  ExtraToolsTB->SetVisible(ExtraToolsTB->ButtonCount() > 0);
  ExtraTBCmd->SetVisible(ExtraToolsTB->ButtonCount() > 0);
}

void TktxDesignerForm::ExtraToolClick(TObject* sender) {
  auto* button = dynamic_cast<TToolButton*>(sender);
  if (!button)
    return;
  std::unique_ptr<TktxCustomWizard> wizard =
      ktxCreateWizard(ktxGetWizardRegistry()->GetItems(button->Tag())->ClassRef, this);
  if (wizard && wizard->Execute())
    SetModified(true);
}

void TktxDesignerForm::CreateBandsPopup() {
  BandsPopup = new TPopupMenu(this);
  auto addEntry = [this](TMenuItem* parent, Integer tag, Integer key) {
    auto* entry = new TMenuItem(this);
    entry->SetCaption(GetResourceString(key));
    entry->SetTag(tag);
    entry->OnClick = [this](TObject* sender) {
      InsertBandClick(static_cast<TMenuItem*>(sender)->Tag());
    };
    parent->Add(entry);
  };
  // Caption keys run along with the kind, from 2429 for kind 0 to 2446 for kind 17; 2447 is the
  // heading of the vertical submenu.
  for (Integer kind = 0; kind < 18; ++kind)
    addEntry(BandsPopup->Items(), kind, 2429 + kind);
  auto* vertical = new TMenuItem(this);
  vertical->SetCaption(GetResourceString(2447));
  BandsPopup->Items()->Add(vertical);
  // A vertical entry's tag is 100 plus the kind, while its key simply counts on from 2448. Kind 4
  // gets tag 104 and key 2448, kind 14 gets tag 114 and key 2455.
  const Integer verticalKinds[] = {4, 5, 6, 7, 8, 12, 13, 14};
  for (Integer i = 0; i < 8; ++i)
    addEntry(vertical, 100 + verticalKinds[i], 2448 + i);
  BandsPopup->OnPopup = [this](TObject* sender) { BandsPopupPopup(sender); };
}

void TktxDesignerForm::BandsPopupPopup(TObject*) {
  TMenuItem* root = BandsPopup->Items();
  // The submenu heading is left out because it was given no tag: its default 0 would read as the
  // report title and grey out the whole submenu with it. The entries inside need no test, as none
  // of their kinds is limited to one per page.
  for (Integer i = 0; i < root->Count(); ++i)
    if (root->Items(i)->Count() == 0)
      root->Items(i)->SetEnabled(BandEntryEnabled(root->Items(i)->Tag()));
}

// Goes back to the selection tool, which also drops an insertion armed earlier, and then shows the
// buttons that suit the current page.
void TktxDesignerForm::UpdateObjectsToolbar() {
  if (!ObjectsTB1)
    return;
  SelectToolBClick(dtSelect);
  const bool fixed = FixedToolsVisible();
  for (Integer i = 0; i < ObjectsTB1->ButtonCount(); ++i) {
    TToolButton* button = ObjectsTB1->Buttons(i);
    const Integer tag = button->Tag();
    button->SetVisible(tag == kFixedToolTag ? fixed : PaletteEntryVisible(tag));
  }
}

void TktxDesignerForm::PaletteButtonClick(TObject* sender) {
  auto* button = dynamic_cast<TToolButton*>(sender);
  if (!button)
    return;
  // The band button and the tools are matched by pointer first, because their shared tag is not a
  // registry index. Only a button that passes both tests may use its tag with GetItems.
  if (button == FBandButton) {
    const TPoint p = button->ClientToScreen(TPoint{button->Width(), 0});
    BandsPopup->Popup(p.X, p.Y);
    return;
  }
  for (size_t tool = 0; tool < FToolButtons.size(); ++tool)
    if (button == FToolButtons[tool]) {
      ApplyTool(TktxDesignTool(tool));
      return;
    }
  TktxObjectItem* item = ktxGetObjectRegistry()->GetItems(button->Tag());
  if (item->ClassRef) {
    ObjectsButtonClick(button->Tag());
    return;
  }
  ApplyTool(dtSelect);
  if (!Page)
    return;
  FillObjectsPopup(button->Tag());
  const TPoint p = button->ClientToScreen(TPoint{button->Width(), 0});
  ObjectsPopup->Popup(p.X, p.Y);
}

// One popup serves all categories, so it is emptied and refilled each time. The entries carry the
// registry index of their object, and a choice then takes the same path as a palette button,
// through ObjectsButtonClick.
void TktxDesignerForm::FillObjectsPopup(Integer categoryIndex) {
  TktxObjectCollection* registry = ktxGetObjectRegistry();
  const AnsiString category = registry->GetItems(categoryIndex)->CategoryName;
  const bool dotMatrix = dynamic_cast<TktxDMPPage*>(Page) != nullptr;
  ObjectsPopup->Items()->Clear();
  for (Integer i = 0; i < registry->Count(); ++i) {
    TktxObjectItem* item = registry->GetItems(i);
    if (!item->ClassRef || item->CategoryName != category)
      continue;
    // Dot-matrix pages take none of the drawing objects.
    if (dotMatrix && !item->ClassRef->InheritsFrom(TktxDialogComponent::StaticClass()))
      continue;
    auto* entry = new TMenuItem(ObjectsPopup);
    entry->SetCaption(PaletteHint(item));
    entry->SetImageIndex(item->ButtonImageIndex);
    entry->SetTag(i);
    entry->OnClick = [this](TObject* sender) {
      ObjectsButtonClick(static_cast<TMenuItem*>(sender)->Tag());
    };
    ObjectsPopup->Items()->Add(entry);
  }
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

// Only prepares the workspace; the object itself is created in DoInsert. ApplyTool is used instead
// of SelectToolBClick so that the button of the chosen object stays pressed.
void TktxDesignerForm::ObjectsButtonClick(Integer registryIndex) {
  ApplyTool(dtSelect);
  if (!Page)
    return;
  TktxObjectItem* item = ktxGetObjectRegistry()->GetItems(registryIndex);
  if (!item->ClassRef)
    return;  // categories open their drop-down list of objects
  Extended width = 0, height = 0;
  {
    // The instance exists only to read the size the class starts with.
    std::unique_ptr<TktxComponent> probe(
        dynamic_cast<TktxComponent*>(CreateObject(item->ClassRef, nullptr)));
    if (probe) {
      width = probe->Width();
      height = probe->Height();
    }
  }
  // Only 0 by 0 counts as having no size. A width of 0 with a height of 50 is kept as it is.
  if (width == 0 && height == 0) {
    TExtPoint size = GetDefaultObjectSize();
    width = size.X;
    height = size.Y;
  }
  FWorkspace->SetInsertion(item->ClassRef, width, height, item->Flags);
}

// ---------------------------------------------------------------------------
// Insertion

void TktxDesignerForm::ObjectInserted(TktxComponent* object) {
  if (TktxDesigner* comp = ktxDesignerComp(); comp && comp->OnInsertObject)
    comp->OnInsertObject(object);
}

void TktxDesignerForm::DoInsert(TObject*) {
  // A copy, because SetInsertion below replaces the workspace's insertion while its old values are
  // still needed.
  const TktxInsertion ins = FWorkspace->Insertion;
  // A negative Top or a forbidden insertion gives up and returns to the selection tool. The next
  // test drops an empty 0 by 0 rectangle but lets one through that is flat in just one direction,
  // as a straight line is.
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

  // After a line the same class is armed again with its default size, so several can be drawn in a
  // row. For other objects the insertion is cleared here explicitly, because with dtText the tool
  // stays active and SelectToolBClick, which would clear it too, is not called.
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
    // The list holds untyped pointers that were stored as TObject*, so they must be cast back to
    // exactly that type before the dynamic_cast. The insertions below convert to TObject* first
    // for the same reason.
    auto* container = dynamic_cast<TktxComponent*>(static_cast<TObject*>(p));
    if (!container || container == obj || !container->ObjectStyle.Contains(osContainer))
      continue;
    // The new object still has the page as its parent, so its Left and Top can be compared with
    // the container's absolute position. Touching edges count as inside: an object from 120 to 300
    // fits a container from 100 to 300.
    if (obj->Left() >= container->AbsLeft() && obj->Top() >= container->AbsTop() &&
        obj->Left() + obj->Width() <= container->AbsLeft() + container->Width() &&
        obj->Top() + obj->Height() <= container->AbsTop() + container->Height()) {
      accepted = container->AcceptChild(obj);
      break;
    }
  }
  // An object that a container accepted is not added here. Others go in ahead of the last two
  // entries of the list, which keep their place at the end.
  if (!accepted)
    FObjectsList.Insert(FObjectsList.Count() - 2, static_cast<TObject*>(obj));
  SelectObjects({obj});
  ObjectInserted(obj);

  if (auto* subreport = dynamic_cast<TktxSubreport*>(obj)) {
    // It joins the band under it before its own page is shown: the page it
    // was put on is not restacked until the user comes back to it.
    FWorkspace->AdjustBands(true);
    NewPageCmdExecute(NewPageCmd);
    // Relies on NewPageCmdExecute having put a report page at the end of the report: the last page
    // is taken without a check of its type.
    subreport->SetPage(static_cast<TktxReportPage*>(Report->Pages(Report->PagesCount() - 1)));
    ReloadPages(Report->PagesCount() - 1);
  } else {
    SetModified(true);
    if (EditAfterInsert && !dynamic_cast<TktxDialogComponent*>(obj) &&
        !dynamic_cast<TktxDialogControl*>(obj))
      EditSelected();
  }
  FWorkspace->BringToFront();
}

// ---------------------------------------------------------------------------
// Bands

bool TktxDesignerForm::BandEntryEnabled(Integer tag) const {
  // Vertical tags reduce to their kind, 104 to 4 for example. Below, the class must match exactly,
  // so an object of a derived class does not block the entry.
  const Integer kind = tag % 100;
  if (!Page || !IsSingletonBand(kind))
    return true;
  TClass cls = BandClassOf(kind);
  for (TktxComponent* child : Page->Objects())
    if (child->ClassType() == cls)
      return false;
  return true;
}

// Takes the lowest edge of the horizontal bands, adds the caption height if captions are shown and
// a gap of 4, and rounds to the nearest grid line. With an edge at 75.6, no captions and GridY 8,
// 79.6 becomes 80. GridY is a divisor and must not be 0.
Extended TktxDesignerForm::NextFreeBandTop() const {
  Extended bottom = 0;
  for (TktxComponent* child : Page->Objects())
    if (auto* band = dynamic_cast<TktxBand*>(child); band && !band->Vertical)
      bottom = std::max(bottom, band->Top() + band->Height());
  const Extended caption = FWorkspace->ShowBandCaptions ? FWorkspace->BandHeaderHeight : 0;
  const Extended gridY = FWorkspace->GridY;
  return Round8(std::round((bottom + caption + 4) / gridY) * gridY);
}

// Creates, lists and selects the band, but leaves restacking and the modified state to
// BandInserted. This lets AddChildMIClick link the new band in between. Returns null without a
// page or if no band could be made, and the callers then stop.
TktxBand* TktxDesignerForm::InsertBand(Integer tag) {
  if (!Page)
    return nullptr;
  TClass cls = BandClassOf(tag % 100);
  auto* band = dynamic_cast<TktxBand*>(CreateObject(cls, Report));
  if (!band)
    return nullptr;
  band->SetParent(Page);
  band->CreateUniqueName();
  band->Vertical = tag >= 100;
  const Extended size = GetDefaultBandHeight();
  if (band->Vertical) {
    band->SetLeft(size);
    band->SetWidth(size);
  } else {
    // With FreeBands the band gets its final place here. Otherwise 10000 puts it below the others
    // until AdjustBands moves it up into the order.
    band->SetTop(FreeBands ? NextFreeBandTop() : 10000);
    band->SetHeight(size);
  }
  FObjectsList.Insert(FObjectsList.Count() - 2, static_cast<TObject*>(band));
  SelectObjects({band});
  return band;
}

void TktxDesignerForm::BandInserted() {
  // The new band takes its place in the band order at once, not at the
  // next change: at Top 10000 it would lie below the page, out of sight.
  FWorkspace->AdjustBands(true);
  SetModified(true);
  DoSelectionChanged(this);
  SelectToolBClick(dtSelect);
  if (EditAfterInsert)
    EditSelected();
}

void TktxDesignerForm::InsertBandClick(Integer tag) {
  if (InsertBand(tag))
    BandInserted();
}

// Puts a new child band between the selected band and the child it may already have: a band linked
// to A becomes band, new child, A. The selected band is fetched first because InsertBand moves the
// selection to the new one, and the old child is kept before SetChild replaces the link.
void TktxDesignerForm::AddChildMIClick(TObject*) {
  auto* band = dynamic_cast<TktxBand*>(FirstSelected());
  if (!band || dynamic_cast<TktxColumnFooter*>(band) || dynamic_cast<TktxOverlay*>(band))
    return;
  TktxChild* oldChild = band->Child();
  auto* child = dynamic_cast<TktxChild*>(InsertBand(kChildBandTag));
  if (!child)
    return;
  band->SetChild(child);
  child->SetChild(oldChild);
  // Inserted and linked is one change: one undo takes the child away.
  BandInserted();
}
