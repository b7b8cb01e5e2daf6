// The mouse of the design surface: a press picks an object or starts a
// rubber band, hovering arms the resize handles and band edges, a drag
// moves, resizes, scales or inserts, and the release commits.
#include <QCursor>

#include <cmath>

#include "platform/runtime/MathUtils.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/engine/ktxLineView.h"

namespace {

// Width and height must both be non-zero, as LineSide divides by the width; a diagonal line that
// is flat or upright is tested as a box instead.
bool IsDiagonalLine(const TktxComponent* obj) {
  auto* line = dynamic_cast<const TktxLineView*>(obj);
  return line && line->Diagonal && line->Width() != 0 && line->Height() != 0;
}

// The signed distance factor of a point to a diagonal line (see the hit
// test); its sign tells the side of the line.
Extended LineSide(const TktxComponent* line, Extended x, Extended y) {
  const Extended k = line->Height() / line->Width();
  return std::cos(std::atan(k)) * (k * (x - line->AbsLeft()) - (y - line->AbsTop()));
}

// Handles run 1 top left, 2 bottom right, 3 top right, 4 bottom left, 5 right, 6 left, 7 top, 8
// bottom; 9 and 10 are the ends of a diagonal line and 0 is none. The tables in ArmHandles and the
// switch in ResizeObject depend on the same numbers.
TCursor HandleCursor(TktxResizeHandle handle) {
  switch (handle) {
    case 1:
    case 2:
      return crSizeNWSE;
    case 3:
    case 4:
      return crSizeNESW;
    case 5:
    case 6:
      return crSizeWE;
    case 7:
    case 8:
      return crSizeNS;
    case 9:
    case 10:
      return crCross;
    default:
      return crDefault;
  }
}

// Lines have fewer handles: a diagonal line its two ends, a vertical line
// its top and bottom, a horizontal line its left and right.
TktxResizeHandle LineHandle(const TktxCustomLineView* line, TktxResizeHandle h) {
  if (line->Diagonal)
    return h == 1 ? 9 : h == 2 ? 10 : 0;
  // On a line without width the corners fall on the top and bottom middles, and ArmHandles finds
  // corners first, so the corner numbers are the ones translated: 1 and 3 to 7, 2 and 4 to 8.
  if (line->Width() == 0)
    h = (h == 1 || h == 3) ? 7 : (h == 2 || h == 4) ? 8 : 0;
  if (line->Height() == 0)
    h = (h == 1 || h == 4) ? 6 : (h == 2 || h == 3) ? 5 : 0;
  return h;
}

std::vector<Pointer> CopyOf(const TList* list) {
  return list->List();
}

}  // namespace

bool TktxDesignerWorkspace::PointInObject(TktxReportComponent* obj, Extended px,
                                          Extended py) const {
  // Slack around the object in report units, not pixels. An object without width or height would
  // otherwise be nearly impossible to hit.
  Extended lt = 0, rt = 0, tt = 0, bt = 0;
  if (obj->Width() == 0)
    lt = rt = 4;
  else if (obj->Height() == 0)
    tt = bt = 4;
  if (auto* band = dynamic_cast<TktxBand*>(obj)) {
    if (band->Vertical)
      lt += BandHeaderHeight;
    else
      tt += BandHeaderHeight;
  }
  Extended x1 = obj->AbsLeft(), x2 = x1 + obj->Width();
  Extended y1 = obj->AbsTop(), y2 = y1 + obj->Height();
  // Diagonal lines may carry a negative width or height, which ResizeObject leaves in place.
  if (x1 > x2)
    std::swap(x1, x2);
  if (y1 > y2)
    std::swap(y1, y2);
  // LineSide measures against an endless line, so the box grown by 5 keeps points well beyond the
  // two ends from hitting.
  if (IsDiagonalLine(obj))
    return px >= x1 - 5 && px <= x2 + 5 && py >= y1 - 5 && py <= y2 + 5 &&
           std::fabs(LineSide(obj, px, py)) < 5;
  return x1 - lt <= px && px <= x2 + rt && y1 - tt <= py && py <= y2 + bt;
}

bool TktxDesignerWorkspace::ObjectInBand(TktxReportComponent* obj, const TExtRect& band) const {
  Extended x1 = obj->AbsLeft(), x2 = x1 + obj->Width();
  Extended y1 = obj->AbsTop(), y2 = y1 + obj->Height();
  if (x1 > x2)
    std::swap(x1, x2);
  if (y1 > y2)
    std::swap(y1, y2);
  if (x1 > band.Right || x2 < band.Left || y1 > band.Bottom || y2 < band.Top)
    return false;
  if (!IsDiagonalLine(obj))
    return true;
  // The boxes meeting does not mean that the line crosses the band; for that the band's corners
  // must fall on both sides of it. With a line from 0,0 to 100,100 and a band of 60..90 by 10..30,
  // the four corners lie on one side and the line is left out.
  const Extended cx[4] = {band.Left, band.Right, band.Left, band.Right};
  const Extended cy[4] = {band.Top, band.Top, band.Bottom, band.Bottom};
  Integer positive = 0;
  for (Integer i = 0; i < 4; ++i)
    if (LineSide(obj, cx[i], cy[i]) >= 0)
      ++positive;
  return positive != 0 && positive != 4;
}

// Walks backwards, so where objects overlap the later one in the list wins.
TktxReportComponent* TktxDesignerWorkspace::ObjectAtPoint(Extended px, Extended py) const {
  for (Integer i = Objects->Count() - 1; i >= 0; --i) {
    TktxReportComponent* obj = ObjectAt(Objects, i);
    if (obj && PointInObject(obj, px, py))
      return obj;
  }
  return nullptr;
}

bool TktxDesignerWorkspace::InMemoZone(const TktxComponent* obj, Extended px, Extended py) {
  const Extended h = obj->Width() == 0 ? 4 : 0, v = obj->Width() == 0 ? 0 : 4;
  return px >= obj->AbsLeft() - h && px <= obj->AbsLeft() + obj->Width() + h &&
         py >= obj->AbsTop() - v && py <= obj->AbsTop() + obj->Height() + v;
}

bool TktxDesignerWorkspace::MoveInContainer(TShiftState shift, Integer x, Integer y) {
  Extended dx = x / Scale - LastMousePoint.X, dy = y / Scale - LastMousePoint.Y;
  TktxReportComponent* container = SelectedCount() > 0 ? Selected(0) : nullptr;
  if (!container || !CheckDelta(dx, dy, shift))
    return false;
  Modified = true;
  container->MouseMoveInContainer(this, x, y);
  // Advances by the accepted step, not to the pointer, so what snapping rounded off counts in the
  // next move. The other drags that use LastMousePoint do the same.
  LastMousePoint.X += dx;
  LastMousePoint.Y += dy;
  Invalidate();
  return true;
}

// Snaps a drag step in place and tells whether to apply it. On false the caller must leave its
// reference point alone, so small moves add up until they reach a grid step. Alt turns snapping
// off, or on where GridAlign is off.
bool TktxDesignerWorkspace::CheckDelta(Extended& dx, Extended& dy, TShiftState shift) {
  bool snap = GridAlign;
  if (shift.Contains(ssAlt))
    snap = !snap;
  bool cancel = false;
  if (snap) {
    // One axis reaching its step is enough, and both are rounded: with a grid of 4, a move of 5,1
    // becomes 4,0, while 3,1 is held back.
    if (std::fabs(dx) >= GridX || std::fabs(dy) >= GridY) {
      dx = Round(dx / GridX) * GridX;
      dy = Round(dy / GridY) * GridY;
    } else {
      cancel = true;
    }
  }
  if (!cancel && dx == 0 && dy == 0)
    cancel = true;
  AdjustDelta(dx, dy, cancel);
  return !cancel;
}

void TktxDesignerWorkspace::AdjustDelta(Extended&, Extended&, bool&) {}

// --- press -------------------------------------------------------------------

void TktxDesignerWorkspace::StartRubberBand(Integer x, Integer y) {
  SelectedObjects->Clear();
  SelectedObjects->Add(Page);
  Mode = dmRubberBand;
  // Kept in pixels, unlike the objects' geometry, which is in report units; SelectInRubberBand
  // divides by Scale.
  SelectionBand = {Extended(x), Extended(y), Extended(x), Extended(y)};
}

bool TktxDesignerWorkspace::IsContainer(const TktxComponent* obj) {
  return obj && obj->ObjectStyle.Contains(osContainer);
}

TktxReportComponent* TktxDesignerWorkspace::ContainerTarget(TktxReportComponent* container,
                                                            Integer x, Integer y) {
  // The container is asked first; if it takes the press, the drag goes to it through dmContainer.
  // Otherwise the last visible child under the point is picked, or the container itself if there
  // is none.
  if (container->MouseDownInContainer(this, x, y)) {
    Mode = dmContainer;
    return container;
  }
  const auto& children = container->GetChildList();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    auto* child = dynamic_cast<TktxReportComponent*>(*it);
    if (child && child->Visible() && PointInObject(child, x / Scale, y / Scale))
      return child;
  }
  return container;
}

void TktxDesignerWorkspace::SelectByPress(TShiftState shift, Extended px, Extended py) {
  TktxReportComponent* target = ObjectAtPoint(px, py);
  if (IsContainer(target))
    target = ContainerTarget(target, static_cast<Integer>(Round(px * Scale)),
                             static_cast<Integer>(Round(py * Scale)));
  if (!target) {
    StartRubberBand(static_cast<Integer>(Round(px * Scale)),
                    static_cast<Integer>(Round(py * Scale)));
    return;
  }
  const bool selected = SelectedObjects->IndexOf(target) >= 0;
  if (shift.Contains(ssShift)) {
    if (selected)
      SelectedObjects->Remove(target);
    else
      SelectedObjects->Add(target);
  } else if (!selected) {
    // Reached without Shift and for an unselected target; pressing one of a selected group keeps
    // the group, so it can be dragged as a whole.
    SelectedObjects->Clear();
    SelectedObjects->Add(target);
  }
  if (SelectedObjects->Count() > 0) {
    // The page stands for an empty selection and must not stay beside real objects, or it would be
    // dragged with them.
    SelectedObjects->Remove(Page);
    if (Mode != dmContainer)
      Mode = dmMove;
  }
  // Counted again, since Shift may have removed the last object; then the page comes back and no
  // drag starts.
  if (SelectedObjects->Count() == 0) {
    SelectedObjects->Add(Page);
    Mode = dmIdle;
  }
}

void TktxDesignerWorkspace::TakeKeys() {
  TCustomForm* form = GetParentForm(this);
  if (!form)
    return;
  // Keys go to the scroll box around a report page; on the other pages to
  // the window, which hands them to the workspace. None stays in a tool
  // window's edit box, as the inspector's.
  if (dynamic_cast<TktxReportPage*>(Page) && Parent() != form && Parent()->CanFocus()) {
    form->SetActiveControl(Parent());
  } else if (form->Active() && form->CanFocus()) {
    form->SetActiveControl(nullptr);
    form->SetFocus();
  }
}

void TktxDesignerWorkspace::MouseDown(TMouseButton button, TShiftState shift, Integer x,
                                      Integer y) {
  TPanel::MouseDown(button, shift, x, y);
  // Only the left button drags: the right one selects and shows the menu,
  // and the others, whose release ends nothing, start nothing.
  if (FDesignLocked || ButtonDown || button == TMouseButton::mbMiddle)
    return;
  // DblClick sets the flag, and the next press is used up here so that it neither selects nor
  // drags.
  if (FDblClicked) {
    FDblClicked = false;
    return;
  }
  if (FInplaceMemo->Visible())
    FInplaceMemo->Done();
  const std::vector<Pointer> before = CopyOf(SelectedObjects);
  TakeKeys();

  const Extended px = x / Scale, py = y / Scale;
  ButtonDown = true;
  LastMousePoint = {px, py};
  bool selecting = false;
  // Mode holds what the last MouseMove armed. A press selects only in dmIdle, so pressing a handle
  // or band edge leaves the selection alone; Ctrl then starts a rubber band even over an object.
  if (Mode == dmIdle && shift.Contains(ssCtrl)) {
    StartRubberBand(x, y);
    selecting = true;
  } else if (Mode == dmIdle) {
    SelectByPress(shift, px, py);
    selecting = true;
  }
  if (Mode == dmMove && SelectedCount() == 1 && dynamic_cast<TktxBand*>(Selected(0)) &&
      shift.Contains(ssAlt))
    AdjustBands(false);
  // Keeps the starting rectangles in selection order, so ScaleGroup can compute from the start at
  // each step instead of piling up rounding.
  if (Mode == dmScaleGroup) {
    TExtRect b;
    GetSelectionBounds(b);
    SelectionRect = {b.Left, b.Top, b.Left + b.Right, b.Top + b.Bottom};  // width, height
    StartSelectionRect = SelectionRect;
    FStartRects.clear();
    for (Integer i = 0; i < SelectedCount(); ++i) {
      TktxReportComponent* c = Selected(i);
      FStartRects.push_back({c->AbsLeft(), c->AbsTop(), c->Width(), c->Height()});
    }
  }
  if (Mode == dmDrawLine) {
    Insertion.Width = 0;
    Insertion.Height = 0;
  }
  if (selecting) {
    if (CopyOf(SelectedObjects) == before)
      Invalidate();
    else
      SelectionChanged();
  }
  // MouseUp returns early for this button, so the press has to undo ButtonDown and Mode itself,
  // and does so before the menu opens.
  if (button == TMouseButton::mbRight) {
    Mode = dmIdle;
    ButtonDown = false;
    Invalidate();
    if (PopupMenu()) {
      const TPoint p = ClientToScreen(Point(x, y));
      PopupMenu()->Popup(p.X, p.Y);
    }
    return;
  }
  if (Mode == dmMove) {
    // Align is baNone during the drag. Views are saved in selection order, other objects take no
    // slot, and MouseUp must walk the same order to give the values back.
    FSavedAligns.clear();
    for (Integer i = 0; i < SelectedCount(); ++i)
      if (auto* view = dynamic_cast<TktxView*>(Selected(i))) {
        FSavedAligns.push_back(view->Align);
        view->Align = baNone;
      }
  }
}

// --- move --------------------------------------------------------------------

void TktxDesignerWorkspace::ArmHandles(Extended px, Extended py) {
  const Integer n = SelectedCount();
  if (n == 0) {
    SetCursor(crDefault);
    if (Mode == dmSize || Mode == dmScaleGroup)
      Mode = dmIdle;
    return;
  }
  auto near = [&](Extended hx, Extended hy) {
    return hx - 2 <= px && px <= hx + 3 && hy - 2 <= py && py <= hy + 3;
  };
  if (n == 1) {
    TktxReportComponent* c = Selected(0);
    const Extended l = c->AbsLeft(), t = c->AbsTop();
    const Extended r = l + c->Width(), b = t + c->Height();
    const Extended mx = l + c->Width() / 2, my = t + c->Height() / 2;
    const Extended hx[8] = {l, r, r, l, r, l, mx, mx};
    const Extended hy[8] = {t, b, t, b, my, my, t, b};
    TktxResizeHandle handle = 0;
    // The first hit wins, so on a small object corners go before edges. The handle number is the
    // table index plus one.
    for (Integer i = 0; i < 8 && handle == 0; ++i)
      if (near(hx[i], hy[i]))
        handle = static_cast<TktxResizeHandle>(i + 1);
    if (auto* line = dynamic_cast<TktxCustomLineView*>(c))
      handle = LineHandle(line, handle);
    ResizeHandle = handle;
    Mode = handle ? dmSize : dmIdle;
    SetCursor(HandleCursor(handle));
    return;
  }
  TktxReportComponent* corner = GetCornerObject();
  if (corner && near(corner->AbsLeft() + corner->Width(), corner->AbsTop() + corner->Height())) {
    Mode = dmScaleGroup;
    SetCursor(crSizeNWSE);
  } else {
    Mode = dmIdle;
    SetCursor(crDefault);
  }
}

// MouseMove calls this when no handle is armed. The edge is the right one on a vertical band and
// the bottom one on the others; the first band within 2 units wins and is kept in FResizedBand for
// the drag and the release.
void TktxDesignerWorkspace::ArmBandEdges(Extended px, Extended py) {
  SetCursor(crDefault);
  Mode = dmIdle;
  for (Integer i = 0; i < Objects->Count(); ++i) {
    auto* band = dynamic_cast<TktxBand*>(ObjectAt(Objects, i));
    if (!band)
      continue;
    const bool onEdge = band->Vertical ? std::fabs(px - (band->Left() + band->Width())) <= 2
                                       : std::fabs(py - (band->Top() + band->Height())) <= 2;
    if (onEdge) {
      SetCursor(band->Vertical ? crHSplit : crVSplit);
      Mode = dmBandEdge;
      FResizedBand = band;
      return;
    }
  }
}

bool TktxDesignerWorkspace::DragBandEdge(TShiftState shift, Extended px, Extended py, TExtRect& r) {
  Extended dx = px - LastMousePoint.X, dy = py - LastMousePoint.Y;
  if (!FResizedBand || !CheckDelta(dx, dy, shift))
    return false;
  Modified = true;
  TktxBand* band = FResizedBand;
  if (band->Vertical)
    band->SetWidth(band->Width() + dx);
  else
    band->SetHeight(band->Height() + dy);
  FitBandToObjects(band);
  AdjustBands(true);
  LastMousePoint.X += dx;
  LastMousePoint.Y += dy;
  Invalidate();
  r = {band->Left(), band->Top(), band->Width(), band->Height()};
  return true;
}

bool TktxDesignerWorkspace::MoveInsertion(TShiftState shift, Extended px, Extended py,
                                          TExtRect& r) {
  // Both offsets count from the insertion's corner, not from the last mouse point. With the button
  // down the size is therefore set, not added to: corner 20, pointer 57 and a grid of 8 give 37,
  // snapped to a width of 40.
  Extended dx = px - Insertion.Left, dy = py - Insertion.Top;
  if (!CheckDelta(dx, dy, shift))
    return false;
  if (ButtonDown) {
    Insertion.Width = dx;
    Insertion.Height = dy;
  } else {
    Insertion.Left += dx;
    Insertion.Top += dy;
  }
  Invalidate();
  r = {Insertion.Left, Insertion.Top, Insertion.Width, Insertion.Height};
  return true;
}

bool TktxDesignerWorkspace::DragSelection(TShiftState shift, Extended px, Extended py,
                                          TExtRect& r) {
  Extended dx = px - LastMousePoint.X, dy = py - LastMousePoint.Y;
  if (!CheckDelta(dx, dy, shift))
    return false;
  auto* firstBand = dynamic_cast<TktxBand*>(Selected(0));
  const bool verticalBand = firstBand && firstBand->Vertical;
  // While Modified is still false, views lying within the vertical band's width join the selection
  // so they travel with it; the tolerance absorbs rounding in their edges.
  if (!Modified && SelectedCount() == 1 && verticalBand) {
    for (Integer i = 0; i < Objects->Count(); ++i) {
      auto* view = dynamic_cast<TktxView*>(ObjectAt(Objects, i));
      if (view && view->Left() >= firstBand->Left() - 0.0001L &&
          view->Left() + view->Width() <= firstBand->Left() + firstBand->Width() + 0.0001L &&
          SelectedObjects->IndexOf(view) < 0)
        SelectedObjects->Add(view);
    }
  }
  if (verticalBand)
    dy = 0;
  Modified = true;
  for (Integer i = 0; i < SelectedCount(); ++i) {
    TktxReportComponent* c = Selected(i);
    c->SetLeft(c->Left() + dx);
    // Top counts from the parent, so an object whose parent moves too would go down twice if its
    // own top changed.
    if (SelectedObjects->IndexOf(c->Parent()) >= 0)
      continue;
    // An inherited view may go up or down within its parent's height; a step beyond it is skipped,
    // though the sideways part stands.
    const bool inheritedView = dynamic_cast<TktxView*>(c) && c->IsInherited();
    const Extended top = c->Top() + dy;
    if (!inheritedView || (c->Parent() && top >= -0.0001L && top <= c->Parent()->Height()))
      c->SetTop(top);
  }
  LastMousePoint.X += dx;
  LastMousePoint.Y += dy;
  Invalidate();
  GetSelectionBounds(r);
  return true;
}

bool TktxDesignerWorkspace::ResizeObject(TShiftState shift, Extended px, Extended py, TExtRect& r) {
  Extended dx = px - LastMousePoint.X, dy = py - LastMousePoint.Y;
  if (SelectedCount() != 1 || !CheckDelta(dx, dy, shift))
    return false;
  Modified = true;
  TktxReportComponent* c = Selected(0);
  const TExtRect saved{c->Left(), c->Top(), c->Width(), c->Height()};
  Extended left = c->Left(), top = c->Top(), width = c->Width(), height = c->Height();
  // Handles on the left or top move the origin and take the same amount off the size, which holds
  // the opposite edge still: handle 6 with left 10, width 30 and dx 5 gives 15 and 25, the right
  // edge staying at 40.
  switch (ResizeHandle) {
    case 1:
    case 9:
      left += dx, width -= dx, top += dy, height -= dy;
      break;
    case 2:
    case 10:
      width += dx, height += dy;
      break;
    case 3:
      top += dy, width += dx, height -= dy;
      break;
    case 4:
      left += dx, width -= dx, height += dy;
      break;
    case 5:
      width += dx;
      break;
    case 6:
      left += dx, width -= dx;
      break;
    case 7:
      top += dy, height -= dy;
      break;
    case 8:
      height += dy;
      break;
  }
  auto* line = dynamic_cast<TktxLineView*>(c);
  // A diagonal line keeps a negative size, as its sign gives the direction; other objects are
  // turned round.
  if (!(line && line->Diagonal)) {
    // Indexed by handle, these give the one across after an edge is dragged past its opposite.
    // Dragging handle 5 by -10 on left 10, width 4 yields -6, which becomes left 4, width 6 and
    // handle 6.
    static const TktxResizeHandle mirrorX[11] = {0, 3, 4, 1, 2, 6, 5, 7, 8, 9, 10};
    static const TktxResizeHandle mirrorY[11] = {0, 4, 3, 2, 1, 5, 6, 8, 7, 9, 10};
    if (width < 0) {
      ResizeHandle = mirrorX[ResizeHandle];
      width = -width;
      left -= width;
    }
    if (height < 0) {
      ResizeHandle = mirrorY[ResizeHandle];
      height = -height;
      top -= height;
    }
    SetCursor(HandleCursor(ResizeHandle));
  }
  if (left < 0)
    left = 0;
  c->SetBounds(left, top, width, height);
  if (dynamic_cast<TktxView*>(c) && c->IsInherited() && c->Parent() &&
      (c->Top() < -0.0001L || c->Top() > c->Parent()->Height()))
    c->SetBounds(saved.Left, saved.Top, saved.Right, saved.Bottom);
  if (auto* band = dynamic_cast<TktxBand*>(c)) {
    // Child tops count from the band's top, so they are shifted back when that edge moves: with dy
    // -10, a child at 5 goes to 15 and stays put on the page.
    if (ResizeHandle == 1 || ResizeHandle == 3 || ResizeHandle == 7)
      for (TktxComponent* child : band->Objects())
        child->SetTop(child->Top() - dy);
    FitBandToObjects(band);
    AdjustBands(true);
  }
  LastMousePoint.X += dx;
  LastMousePoint.Y += dy;
  Invalidate();
  r = {c->Left(), c->Top(), c->Width(), c->Height()};
  return true;
}

bool TktxDesignerWorkspace::ScaleGroup(TShiftState shift, Extended px, Extended py, TExtRect& r) {
  Extended dx = px - LastMousePoint.X, dy = py - LastMousePoint.Y;
  if (!CheckDelta(dx, dy, shift))
    return false;
  Modified = true;
  TExtRect next = SelectionRect;
  next.Right += dx;
  next.Bottom += dy;
  // A step that would turn the rectangle inside out is dropped and the previous one stays.
  if (next.Left <= next.Right && next.Top <= next.Bottom)
    SelectionRect = next;
  const TExtRect& s = StartSelectionRect;
  // A group without width (or height) keeps it: there is nothing to scale.
  const Extended sw = s.Right - s.Left, sh = s.Bottom - s.Top;
  // The factors relate to the start rectangle: 100 wide grown to 150 gives 1.5, so an object 20
  // from the left and 30 wide ends up 30 away and 45 wide.
  const Extended kx = sw != 0 ? (SelectionRect.Right - SelectionRect.Left) / sw : 1;
  const Extended ky = sh != 0 ? (SelectionRect.Bottom - SelectionRect.Top) / sh : 1;
  for (Integer i = 0; i < SelectedCount() && i < Integer(FStartRects.size()); ++i) {
    TktxReportComponent* c = Selected(i);
    const TExtRect& o = FStartRects[i];  // AbsLeft, AbsTop, Width, Height
    Extended top = (o.Top - s.Top) * ky + s.Top;
    // The stored top is absolute, while one inside a band counts from the band.
    if (dynamic_cast<TktxBand*>(c->Parent()))
      top -= c->Parent()->Top();
    c->SetBounds((o.Left - s.Left) * kx + s.Left, top, o.Right * kx, o.Bottom * ky);
  }
  LastMousePoint.X += dx;
  LastMousePoint.Y += dy;
  Invalidate();
  // Reports width, height and the two factors, not a position as the other drags do.
  r = {SelectionRect.Right - SelectionRect.Left, SelectionRect.Bottom - SelectionRect.Top, kx, ky};
  return true;
}

bool TktxDesignerWorkspace::MoveLineInsertion(TShiftState shift, Extended px, Extended py,
                                              TExtRect& r) {
  if (!ButtonDown) {
    Extended dx = px - Insertion.Left, dy = py - Insertion.Top;
    if (!CheckDelta(dx, dy, shift))
      return false;
    Insertion.Left += dx;
    Insertion.Top += dy;
    r = {Insertion.Left, Insertion.Top, 0, 0};
  } else {
    // Measured from the line's present end, so the steps add up; a size may go negative here.
    Extended dx = px - (Insertion.Left + Insertion.Width);
    Extended dy = py - (Insertion.Top + Insertion.Height);
    if (!CheckDelta(dx, dy, shift))
      return false;
    Insertion.Width += dx;
    Insertion.Height += dy;
    r = {Insertion.Left, Insertion.Top, Insertion.Width, Insertion.Height};
  }
  Invalidate();
  return true;
}

void TktxDesignerWorkspace::AutoScroll(Integer x, Integer y) {
  auto* box = dynamic_cast<TScrollingWinControl*>(Parent());
  if (!box)
    return;
  // Scrolls just far enough to show the point: with 400 visible from 100, 520 moves the bar to 120
  // and 80 moves it to 80.
  auto follow = [](TControlScrollBar* bar, Integer pos, Integer client) {
    if (pos > client + bar->Position())
      bar->SetPosition(pos - client);
    else if (pos < bar->Position())
      bar->SetPosition(pos);
  };
  follow(box->HorzScrollBar(), x + static_cast<Integer>(Round(Margins.Left * Scale)),
         box->ClientWidth());
  follow(box->VertScrollBar(), y + static_cast<Integer>(Round(Margins.Top * Scale)),
         box->ClientHeight());
}

// With the button up this decides what the next press will do, by arming Mode; with it down it
// runs the drag that Mode names. A drag that reports no step ends the call, so neither scrolling
// nor OnNotifyPosition follows.
void TktxDesignerWorkspace::MouseMove(TShiftState shift, Integer x, Integer y) {
  TPanel::MouseMove(shift, x, y);
  if (FDesignLocked || !Objects || !SelectedObjects)
    return;
  const Extended px = x / Scale, py = y / Scale;
  const bool up = !ButtonDown;
  const bool noInsertion = InsertionState == isNone;
  TExtRect r{px, py, 0, 0};
  if (SelectedCount() > 0)
    GetSelectionBounds(r);

  if (up && noInsertion)
    ArmHandles(px, py);
  // Handles go first: ArmBandEdges resets Mode, so it may run only if none was armed.
  if (up && noInsertion && Mode != dmSize && Mode != dmScaleGroup)
    ArmBandEdges(px, py);
  if (!up && Mode == dmBandEdge && !DragBandEdge(shift, px, py, r))
    return;
  // Comes after the arming and overrides it: with Alt, the first memo in the list that lies under
  // the pointer is offered for editing instead.
  if (up && shift.Contains(ssAlt)) {
    SetCursor(crDefault);
    Mode = dmIdle;
    for (Integer i = 0; i < Objects->Count(); ++i) {
      auto* memo = dynamic_cast<TktxCustomMemoView*>(ObjectAt(Objects, i));
      if (memo && InMemoZone(memo, px, py)) {
        FEditedMemo = memo;
        SetCursor(crIBeam);
        Mode = dmAltEdit;
        break;
      }
    }
  }
  if (Mode == dmPlace && !MoveInsertion(shift, px, py, r))
    return;
  if (!up && Mode == dmMove && !shift.Contains(ssShift) && !DragSelection(shift, px, py, r))
    return;
  if (!up && Mode == dmSize && !ResizeObject(shift, px, py, r))
    return;
  if (!up && Mode == dmScaleGroup && !ScaleGroup(shift, px, py, r))
    return;
  if (!up && Mode == dmRubberBand) {
    SelectionBand.Right = x;
    SelectionBand.Bottom = y;
    Invalidate();
  }
  if (Mode == dmDrawLine && !MoveLineInsertion(shift, px, py, r))
    return;
  if (up && noInsertion && Mode != dmSize && Mode != dmScaleGroup)
    for (Integer i = 0; i < Objects->Count(); ++i) {
      TktxReportComponent* obj = ObjectAt(Objects, i);
      if (IsContainer(obj) && InMemoZone(obj, px, py))
        obj->MouseMoveInContainer(this, x, y);
    }
  if (!up && Mode == dmContainer && !MoveInContainer(shift, x, y))
    return;
  if (!up && Cursor() != crHand)
    AutoScroll(x, y);
  if ((SelectedCount() == 0 || !up) && OnNotifyPosition)
    OnNotifyPosition(r);
}

// --- release -----------------------------------------------------------------

void TktxDesignerWorkspace::FinishInsertion() {
  const TktxInsertion& ins = Insertion;
  TExtRect r{ins.Left, ins.Top, ins.Left + ins.Width, ins.Top + ins.Height};
  TClass cls = ins.ComponentClass;
  // With Flags 0, a line drawn backwards is made positive. On its longer axis the start is moved,
  // so left 100 and width -40 cover 60..100; on the shorter one the offset is mirrored, -3
  // becoming 100..103.
  if (cls && cls->InheritsFrom(TktxCustomLineView::StaticClass()) && ins.Flags == 0) {
    const Extended w = ins.Width, h = ins.Height;
    if (w < 0) {
      r.Right = ins.Left - w;
      if (std::fabs(w) > std::fabs(h)) {
        r.Left = ins.Left + w;
        r.Right = ins.Left;
      }
    }
    if (h < 0) {
      r.Bottom = ins.Top - h;
      if (std::fabs(h) > std::fabs(w)) {
        r.Top = ins.Top + h;
        r.Bottom = ins.Top;
      }
    }
  } else if (!(cls && cls->InheritsFrom(TktxLineView::StaticClass()) && ins.Flags != 0)) {
    // A width from 0 to below 4, or a height above 0 and below 4, gives the default size, so a
    // plain click inserts a full object.
    if ((0 <= ins.Width && ins.Width < 4) || (0 < ins.Height && ins.Height < 4))
      r = {ins.Left, ins.Top, ins.Left + ins.DefaultWidth, ins.Top + ins.DefaultHeight};
    if (r.Left > r.Right)
      std::swap(r.Left, r.Right);
    if (r.Top > r.Bottom)
      std::swap(r.Top, r.Bottom);
  }
  // Written back before OnInsert is called, so its handler finds the final rounded rectangle in
  // Insertion.
  Insertion.Left = Round8(r.Left);
  Insertion.Top = Round8(r.Top);
  Insertion.Width = Round8(r.Right - r.Left);
  Insertion.Height = Round8(r.Bottom - r.Top);
  if (OnInsert)
    OnInsert(this);
}

void TktxDesignerWorkspace::SelectInRubberBand() {
  TExtRect& b = SelectionBand;
  if (b.Left > b.Right)
    std::swap(b.Left, b.Right);
  if (b.Top > b.Bottom)
    std::swap(b.Top, b.Bottom);
  const TExtRect units{b.Left / Scale, b.Top / Scale, b.Right / Scale, b.Bottom / Scale};
  SelectedObjects->Clear();
  for (Integer i = 0; i < Objects->Count(); ++i) {
    TktxReportComponent* obj = ObjectAt(Objects, i);
    if (!obj || dynamic_cast<TktxBand*>(obj) || !ObjectInBand(obj, units))
      continue;
    // A container's children are also in Objects themselves: each is
    // selected once, or it would be moved twice.
    auto select = [&](TktxReportComponent* c) {
      if (SelectedObjects->IndexOf(c) < 0)
        SelectedObjects->Add(c);
    };
    if (!IsContainer(obj)) {
      select(obj);
      continue;
    }
    // The container itself is not selected here, just its visible children that the band meets.
    for (TktxComponent* item : obj->GetChildList()) {
      auto* child = dynamic_cast<TktxReportComponent*>(item);
      if (child && child->Visible() && ObjectInBand(child, units))
        select(child);
    }
  }
  if (SelectedObjects->Count() == 0)
    SelectedObjects->Add(Page);
}

void TktxDesignerWorkspace::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TPanel::MouseUp(button, shift, x, y);
  if (button != TMouseButton::mbLeft || FDesignLocked || !Objects || !SelectedObjects)
    return;
  const std::vector<Pointer> before = CopyOf(SelectedObjects);
  ButtonDown = false;
  if (InsertionState == isPalette)
    FinishInsertion();
  if (Mode == dmRubberBand)
    SelectInRubberBand();
  // The memo was armed by hovering with Alt. It is selected and announced before Edit opens on it.
  if (Mode == dmAltEdit && FEditedMemo) {
    SelectedObjects->Clear();
    SelectedObjects->Add(FEditedMemo);
    SelectionChanged();
    FInplaceMemo->Edit(FEditedMemo);
    Mode = dmIdle;
  }
  if (Mode == dmMove || Mode == dmSize) {
    size_t nextAlign = 0;
    for (Integer i = 0; i < SelectedCount(); ++i) {
      TktxReportComponent* c = Selected(i);
      auto* view = dynamic_cast<TktxView*>(c);
      // Same order as in MouseDown. Views that joined during the drag sit at the end and have no
      // saved value, so the size check leaves their Align alone.
      if (Mode == dmMove && view && nextAlign < FSavedAligns.size())
        view->Align = FSavedAligns[nextAlign++];
      // Rounding waits for the release, so the steps of the drag are not rounded one by one.
      c->SetBounds(Round8(c->Left()), Round8(c->Top()), Round8(c->Width()), Round8(c->Height()));
    }
    FSavedAligns.clear();
  }
  if (Mode == dmBandEdge && FResizedBand)
    FResizedBand->SetHeight(Round8(FResizedBand->Height()));
  if (Mode == dmContainer && SelectedCount() > 0)
    Selected(0)->MouseUpInContainer(this, x, y);
  AdjustBands(true);
  if (CopyOf(SelectedObjects) == before)
    Invalidate();
  else
    SelectionChanged();
  DoModify();
  ResizeHandle = 0;
  // Placing from the palette keeps its mode as long as a component class is still set, so a
  // further object can be placed.
  if (!(InsertionState == isPalette && Insertion.ComponentClass))
    Mode = dmIdle;
  TExtRect r{x / Scale, y / Scale, 0, 0};
  if (SelectedCount() > 0)
    GetSelectionBounds(r);
  if (OnNotifyPosition)
    OnNotifyPosition(r);
}

void TktxDesignerWorkspace::DblClick() {
  TPanel::DblClick();
  EditObject();
  FDblClicked = true;
}
