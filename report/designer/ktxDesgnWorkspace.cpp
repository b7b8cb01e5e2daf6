/*
 * Implements the surface on which report objects are selected, grouped, deleted and inserted. The
 * workspace is a panel laid over a second one, the margins panel, which shows the whole page;
 * SetScale derives the bounds of both from the unscaled page size and margins. Changes of
 * selection, edits and view updates are reported to the designer through optional events.
 * SelectedObjects and Objects hold plain pointers, so an object must leave both lists before it is
 * deleted.
 */
#include "report/designer/ktxDesgnWorkspace.h"

#include <QCursor>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <set>

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/MathUtils.h"
#include "platform/ui/Forms.h"
#include "report/engine/ktxLineView.h"

namespace {

// A pencil pointing down-left, its tip at the hot spot.
QCursor MakePencilCursor() {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(QPen(Qt::black, 1));
  p.drawLine(1, 14, 13, 2);
  p.drawLine(3, 14, 14, 3);
  p.drawLine(1, 14, 3, 14);
  p.drawLine(13, 2, 14, 3);
  // Painting has to end before the pixmap is copied into the cursor.
  p.end();
  return QCursor(pixmap, 1, 14);
}

}  // namespace

Extended Round8(Extended value) {
  return RoundTo8Places(value);
}

TktxDesignerWorkspace::TktxDesignerWorkspace(TComponent* owner) : TPanel(owner) {
  if (Screen)
    Screen->SetCursors(crPencil, MakePencilCursor());
  // With an owner given, the margins panel is the workspace's sibling and either may be destroyed
  // first. The free notification and the destructor cover the two orders.
  FMarginsPanel = new TMarginsPanel(owner ? owner : this);
  FMarginsPanel->Workspace = this;
  FMarginsPanel->FreeNotification(this);
  FInplaceMemo = new TInplaceMemo(this);
  SetFullRepaint(false);
  SetBevelOuter(bvNone);
  UpdateBandHeaderHeight();
}

// The flag keeps SetParent away from the margins panel during teardown. A panel with another owner
// lives on, so its pointer back to the workspace is cleared.
TktxDesignerWorkspace::~TktxDesignerWorkspace() {
  FDestroying = true;
  if (FMarginsPanel && FMarginsPanel->Owner() != this)
    FMarginsPanel->Workspace = nullptr;
}

void TktxDesignerWorkspace::Notification(TComponent* component, TOperation operation) {
  TPanel::Notification(component, operation);
  if (operation == TOperation::opRemove && component == FMarginsPanel)
    FMarginsPanel = nullptr;
}

// The list stores untyped pointers, which must all point to TObject. The result is null for an
// entry that is not a report component, so callers test it.
TktxReportComponent* TktxDesignerWorkspace::ObjectAt(const TList* list, Integer index) {
  auto* obj = static_cast<TObject*>(list->Items(index));
  return dynamic_cast<TktxReportComponent*>(obj);
}

void TktxDesignerWorkspace::SetParent(TWinControl* value) {
  TPanel::SetParent(value);
  if (FDestroying || !FMarginsPanel)
    return;
  // The margins panel enters the parent too, and the workspace then moves to the front; otherwise
  // the panel could cover it.
  FMarginsPanel->SetParent(value);
  if (value)
    BringToFront();
}

void TktxDesignerWorkspace::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case WM_ERASEBKGND:
      message.Result = 1;  // the whole client area is painted
      return;
    case CM_MOUSELEAVE:
      HideInsertionMarker();
      break;
    case WM_MOVE:
      if (OnTopLeftChanged)
        OnTopLeftChanged(this);
      break;
    case WM_CONTEXTMENU: {
      // The right press has shown the menu already (or, with a tool that
      // takes the right button, done without it); the notice that follows
      // the release shows nothing more. The menu key still shows it.
      const TPoint at = PointFromLParam(message.LParam);
      // Windows sends the position -1, -1 when the menu is asked for from the keyboard; any other
      // position comes from the mouse.
      if (at.X != -1 || at.Y != -1) {
        message.Result = 1;
        return;
      }
      break;
    }
  }
  TPanel::Dispatch(message);
}

// Also drops a pending insertion and the current mode. Unlock does not bring them back.
void TktxDesignerWorkspace::Lock() {
  FDesignLocked = true;
  InsertionState = isNone;
  Mode = dmIdle;
}

void TktxDesignerWorkspace::ForgetObjects() {
  if (FInplaceMemo->Visible()) {
    // The flag is cleared first, so Done finds an editor without changes.
    FInplaceMemo->SetModified(false);
    FInplaceMemo->Done();
  }
  FEditedMemo = nullptr;
  FResizedBand = nullptr;
}

void TktxDesignerWorkspace::Unlock() {
  FDesignLocked = false;
}

void TktxDesignerWorkspace::UpdateView() {
  Invalidate();
  // With nothing selected the event still fires, with an empty rectangle.
  TExtRect r;
  if (SelectedCount() > 0)
    GetSelectionBounds(r);
  if (OnNotifyPosition)
    OnNotifyPosition(r);
}

void TktxDesignerWorkspace::SetScale(Extended value) {
  Scale = value;
  if (!FMarginsPanel)
    return;
  auto px = [&](Extended v) { return static_cast<Integer>(Round(v * Scale)); };
  FMarginsPanel->SetBounds(FMarginsPanel->Left(), FMarginsPanel->Top(), px(PageWidth),
                           px(PageHeight));
  // At scale 1, a page 800 wide with margins of 40 gives a panel of 800 and a workspace at 40 with
  // a width of 800 - 79 = 721. The 1 taken from the margins makes it one unit wider than the space
  // between them.
  SetBounds(FMarginsPanel->Left() + px(Margins.Left), FMarginsPanel->Top() + px(Margins.Top),
            FMarginsPanel->Width() - px(Margins.Left + Margins.Right - 1),
            FMarginsPanel->Height() - px(Margins.Top + Margins.Bottom - 1));
  FMarginsPanel->Invalidate();
  Invalidate();
}

void TktxDesignerWorkspace::SetPageDimensions(Integer width, Integer height, const TRect& margins) {
  PageWidth = width;
  PageHeight = height;
  Margins = margins;
  SetScale(Scale);
  AdjustBands(true);
}

void TktxDesignerWorkspace::SetOrigin(const TPoint& p) {
  if (FMarginsPanel)
    FMarginsPanel->SetBounds(p.X, p.Y, FMarginsPanel->Width(), FMarginsPanel->Height());
}

void TktxDesignerWorkspace::SetColor(TColor value) {
  Color = value;
  if (FMarginsPanel)
    FMarginsPanel->SetColor(value);
}

void TktxDesignerWorkspace::SetShowGrid(bool value) {
  ShowGrid = value;
  Invalidate();
}

void TktxDesignerWorkspace::SetShowBandCaptions(bool value) {
  ShowBandCaptions = value;
  // The bands are adjusted after the header height is known, since captions turned off bring it to
  // 0.
  UpdateBandHeaderHeight();
  AdjustBands(true);
  Invalidate();
}

void TktxDesignerWorkspace::SetGridType(TktxGridType value) {
  GridType = value;
  if (SelectedObjects && SelectedObjects->Count() > 0)
    MouseMove(TShiftState(), 0, 0);
  UpdateBandHeaderHeight();
  AdjustBands(true);
  Invalidate();
}

void TktxDesignerWorkspace::UpdateBandHeaderHeight() {
  switch (GridType) {
    case gtCentimeters:
      BandHeaderHeight = 5 * kt01cm;
      break;
    case gtInches:
      BandHeaderHeight = 2 * kt01in;
      break;
    case gtCharacters:
      BandHeaderHeight = kt1CharY;
      break;
    case gtPixels:
    case gtDialog:
      BandHeaderHeight = 16;
      break;
    // Keeps the height of the grid type used before.
    case gtData:
      break;
  }
  if (!ShowBandCaptions)
    BandHeaderHeight = 0;
}

// A selection of just the page, or of one item that is not a report component, counts as 0. Larger
// selections are not filtered, so loops over them still test each entry for null.
Integer TktxDesignerWorkspace::SelectedCount() const {
  if (!SelectedObjects)
    return 0;
  const Integer n = SelectedObjects->Count();
  if (n == 1) {
    auto* only = static_cast<TObject*>(SelectedObjects->Items(0));
    if (only == Page || dynamic_cast<TktxPage*>(only) || !dynamic_cast<TktxReportComponent*>(only))
      return 0;
  }
  return n;
}

void TktxDesignerWorkspace::GetSelectionBounds(TExtRect& r) const {
  r = TExtRect{};
  const Integer n = SelectedCount();
  if (n == 0)
    return;
  // A single object reports its position within its parent; several are measured from the page, as
  // they may have different parents.
  if (n == 1) {
    TktxReportComponent* c = Selected(0);
    r = {c->Left(), c->Top(), c->Width(), c->Height()};
    return;
  }
  // The extremes start reversed, so the first object replaces them all. Objects spanning 10 to 30
  // and 50 to 90 give a left of 10 and a width of 80.
  Extended minX = 1e10, minY = 1e10, maxX = -1e10, maxY = -1e10;
  for (Integer i = 0; i < n; ++i) {
    TktxReportComponent* c = Selected(i);
    if (!c)
      continue;
    minX = std::min(minX, c->AbsLeft());
    minY = std::min(minY, c->AbsTop());
    maxX = std::max(maxX, c->AbsLeft() + c->Width());
    maxY = std::max(maxY, c->AbsTop() + c->Height());
  }
  r = {minX, minY, maxX - minX, maxY - minY};
}

TktxReportComponent* TktxDesignerWorkspace::GetCornerObject() const {
  TktxReportComponent* result = nullptr;
  Extended right = 0, bottom = 0;
  for (Integer i = 0; i < SelectedCount(); ++i) {
    TktxReportComponent* c = Selected(i);
    if (!c)
      continue;
    const Extended r = c->AbsLeft() + c->Width();
    const Extended b = c->AbsTop() + c->Height();
    // The right edge decides, and the bottom only breaks a tie: with right edges of 200 and 200
    // and bottoms of 50 and 80, the second wins. An object whose right edge is not above 0 is not
    // chosen, so the result can be null.
    if (r > right || (r == right && result && b > bottom)) {
      result = c;
      right = r;
      bottom = b;
    }
  }
  return result;
}

// The flag is reset after the event, so the handler still sees it set.
void TktxDesignerWorkspace::DoModify() {
  if (Modified && OnModify)
    OnModify(this);
  Modified = false;
}

void TktxDesignerWorkspace::SelectionChanged() {
  // The count is taken before members are added. The added ones need no pass of their own, as they
  // share the group just searched. Index 0 means no group.
  const Integer n = SelectedCount();
  for (Integer i = 0; i < n; ++i) {
    TktxReportComponent* c = Selected(i);
    if (!c || c->GroupIndex() == 0)
      continue;
    for (Integer j = 0; j < Objects->Count(); ++j) {
      TktxReportComponent* o = ObjectAt(Objects, j);
      if (o && o->GroupIndex() == c->GroupIndex() && SelectedObjects->IndexOf(o) < 0)
        SelectedObjects->Add(o);
    }
  }
  if (OnSelectionChanged)
    OnSelectionChanged(this);
  Invalidate();
}

void TktxDesignerWorkspace::GroupSelection() {
  const Integer n = SelectedCount();
  // The old numbers are released first, so they can be used again. The smallest free one from 1 up
  // is taken: with 1 and 3 in use elsewhere, the group becomes 2.
  for (Integer i = 0; i < n; ++i)
    if (TktxReportComponent* c = Selected(i))
      c->SetGroupIndex(0);
  std::set<Integer> used;
  for (Integer j = 0; j < Objects->Count(); ++j)
    if (TktxReportComponent* o = ObjectAt(Objects, j))
      used.insert(o->GroupIndex());
  Integer group = 1;
  while (used.contains(group))
    ++group;
  for (Integer i = 0; i < n; ++i)
    if (TktxReportComponent* c = Selected(i))
      c->SetGroupIndex(group);
}

void TktxDesignerWorkspace::UngroupSelection() {
  const Integer n = SelectedCount();
  for (Integer i = 0; i < n; ++i)
    if (TktxReportComponent* c = Selected(i))
      c->SetGroupIndex(0);
}

// Only takes the object and its children off the lists; deleting is left to the caller. It walks a
// copy of the child list.
void TktxDesignerWorkspace::RemoveWithChildren(TktxComponent* obj) {
  for (TktxComponent* child : std::vector<TktxComponent*>(obj->AllObjects())) {
    Objects->Remove(child);
    SelectedObjects->Remove(child);
  }
  Objects->Remove(obj);
  SelectedObjects->Remove(obj);
}

void TktxDesignerWorkspace::DeleteObjects() {
  if (SelectedCount() == 0)
    return;
  // The editor must not outlive the memo it edits.
  if (FInplaceMemo->Visible())
    FInplaceMemo->Done();
  TktxReportComponent* inherited = nullptr;
  Integer i = 0;
  while (i < SelectedObjects->Count()) {
    TktxReportComponent* c = Selected(i);
    if (!c || c->Restrictions.Contains(rfDontDelete)) {
      // The index advances only past objects that stay, because a removal shifts the next one into
      // the same place.
      ++i;
      continue;
    }
    if (c->IsInherited()) {
      inherited = c;
      // Objects before the inherited one are already gone; it and those after it stay selected.
      break;
    }
    if (c == FEditedMemo)
      FEditedMemo = nullptr;
    if (c == FResizedBand)
      FResizedBand = nullptr;
    RemoveWithChildren(c);
    delete c;
  }
  // The selection is not left empty: the page takes over.
  if (SelectedObjects->Count() == 0)
    SelectedObjects->Add(Page);
  AdjustBands(true);
  Modified = true;
  DoModify();
  // The designer hears of what went before the inherited object stops the
  // deletion: its inspector and tree must not keep the deleted ones.
  SelectionChanged();
  if (inherited)
    throw Exception("Could not delete " + inherited->Name() +
                    ", it was introduced in the ancestor report");
}

// Counts the raw list, so unlike SelectedCount it lets a page selected alone be edited.
void TktxDesignerWorkspace::EditObject() {
  if (SelectedObjects && SelectedObjects->Count() == 1 && OnEdit)
    OnEdit(this);
}

void TktxDesignerWorkspace::SetInsertion(TClass componentClass, Extended width, Extended height,
                                         Word flags) {
  // A null class cancels the insertion.
  if (!componentClass) {
    InsertionState = isNone;
    Mode = dmIdle;
    return;
  }
  Insertion = TktxInsertion{componentClass, 0, 0, width, height, width, height, flags};
  InsertionState = isPalette;
  if (componentClass->InheritsFrom(TktxCustomLineView::StaticClass())) {
    SetCursor(crPencil);
    Mode = dmDrawLine;
    const Extended k = GridType == gtCharacters ? 0.5L : 1;
    Insertion.Left = -k * GridX;
    Insertion.Top = -k * GridY;
  } else {
    SetCursor(crCross);
    Mode = dmPlace;
    // The marker starts a thousand grid cells outside, out of sight until the mouse brings it in.
    // For a line it waits just one cell outside, or half a cell on the character grid.
    Insertion.Left = -1000 * GridX;
    Insertion.Top = -1000 * GridY;
  }
}

// With a button held the marker stays, since a drag is under way. An object being dragged in from
// elsewhere is given up altogether when the mouse leaves.
void TktxDesignerWorkspace::HideInsertionMarker() {
  if (!ButtonDown && Mode == dmPlace) {
    Insertion.Left = -1000 * GridX;
    Insertion.Top = -1000 * GridY;
    Invalidate();
  } else if (!ButtonDown && Mode == dmDrawLine) {
    const Extended k = GridType == gtCharacters ? 0.5L : 1;
    Insertion.Left = -k * GridX;
    Insertion.Top = -k * GridY;
    Invalidate();
  }
  if (InsertionState == isDragIn)
    SetInsertion(nullptr, 0, 0, 0);
}
