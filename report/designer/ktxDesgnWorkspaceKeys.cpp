// The keyboard of the design surface: Tab walks through a band's objects,
// arrows jump between objects and, with Ctrl, Shift or Alt, move, resize or
// butt the selection against its neighbour; Enter edits, Delete deletes.
#include <cmath>

#include <algorithm>

#include "platform/ui/Controls.h"
#include "platform/ui/Messages.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/engine/ktxDMPClass.h"

namespace {

// The open end of a lane and the starting best distance; being finite, it goes through Meet's
// comparisons like other edges.
constexpr Extended kInfinity = 1e10;

struct TBox {
  Extended Left, Top, Right, Bottom;
};

TBox BoxOf(const TktxComponent* c) {
  return {c->AbsLeft(), c->AbsTop(), c->AbsLeft() + c->Width(), c->AbsTop() + c->Height()};
}

// Rectangles meet when they overlap or touch.
bool Meet(const TBox& a, const TBox& b) {
  return a.Left <= b.Right && b.Left <= a.Right && a.Top <= b.Bottom && b.Top <= a.Bottom;
}

// The lane of the selected object in a direction, and the signed distance
// of another object along it.
TBox Lane(const TBox& c, Integer dx, Integer dy) {
  // The lane starts at the object's trailing edge, not its leading one, so an overlapping
  // neighbour still counts: an object at 10..30 across and 5..15 down gets 10..1e10 by 5..15 going
  // right.
  if (dx > 0)
    return {c.Left, c.Top, kInfinity, c.Bottom};
  if (dx < 0)
    return {-kInfinity, c.Top, c.Right, c.Bottom};
  if (dy > 0)
    return {c.Left, c.Top, c.Right, kInfinity};
  return {c.Left, -kInfinity, c.Right, c.Bottom};
}

Extended LaneDistance(const TBox& c, const TBox& o, Integer dx, Integer dy) {
  if (dx > 0)
    return o.Left - c.Left;
  if (dx < 0)
    return c.Right - o.Right;
  if (dy > 0)
    return o.Top - c.Top;
  return c.Bottom - o.Bottom;
}

bool IsNeighbourCandidate(TktxReportComponent* o, TktxReportComponent* c) {
  return o && o != c && !dynamic_cast<TktxBand*>(o);
}

}  // namespace

void TktxDesignerWorkspace::KeyDown(Word& key, TShiftState shift) {
  TPanel::KeyDown(key, shift);
  if (FDesignLocked || !SelectedObjects)
    return;
  // With Alt held, replays the pointer's position through MouseMove, so the memo under a resting
  // mouse is armed for editing without the mouse having to move.
  if (shift.Contains(ssAlt)) {
    TPoint p{};
    GetCursorPos(p);
    p = ScreenToClient(p);
    MouseMove(shift, p.X, p.Y);
  }
  Integer dx = 0, dy = 0;
  switch (key) {
    case VK_TAB:
      SelectNext();
      return;
    case VK_RETURN:
      EditObject();
      return;
    case VK_DELETE:
      DeleteObjects();
      return;
    case VK_LEFT:
      dx = -1;
      break;
    case VK_RIGHT:
      dx = 1;
      break;
    case VK_UP:
      dy = -1;
      break;
    case VK_DOWN:
      dy = 1;
      break;
    default:
      return;
  }
  // Ctrl is tested before Shift, so Ctrl+Shift moves by grid steps and Ctrl alone by single units.
  // MoveSelection and SizeSelection take dy first, the other two dx.
  if (shift.Contains(ssCtrl))
    MoveSelection(!shift.Contains(ssShift), dy, dx);
  else if (shift.Contains(ssShift))
    SizeSelection(dy, dx);
  else if (shift.Contains(ssAlt))
    AlignToNeighbour(dx, dy);
  else
    SelectNearest(dx, dy);
  AdjustBands(true);
}

// DoModify waits for the release, so an arrow held down repeats its step in KeyDown and reports
// once at the end.
void TktxDesignerWorkspace::KeyUp(Word& key, TShiftState shift) {
  TPanel::KeyUp(key, shift);
  if (!FDesignLocked)
    DoModify();
}

void TktxDesignerWorkspace::MoveSelection(bool inPixels, Extended dy, Extended dx) {
  if (SelectedCount() == 0)
    return;
  // KeyDown passes -1, 0 or 1. On a character grid these are multiplied even for a move in pixels:
  // with GridX 8 a step right is 8.
  if (!inPixels || GridType == gtCharacters) {
    dy *= GridY;
    dx *= GridX;
  }
  for (Integer i = 0; i < SelectedCount(); ++i) {
    TktxReportComponent* c = Selected(i);
    c->SetLeft(c->Left() + dx);
    c->SetTop(c->Top() + dy);
  }
  Modified = true;
  UpdateView();
}

void TktxDesignerWorkspace::SizeSelection(Extended dy, Extended dx) {
  if (SelectedCount() == 0)
    return;
  for (Integer i = 0; i < SelectedCount(); ++i) {
    TktxReportComponent* c = Selected(i);
    // Width and height are checked apart, and a step that would go below zero is dropped, not cut
    // short: width 5 with GridX 8 stays 5, while width 8 may shrink to 0.
    if (c->Width() + dx * GridX >= 0)
      c->SetWidth(c->Width() + dx * GridX);
    if (c->Height() + dy * GridY >= 0)
      c->SetHeight(c->Height() + dy * GridY);
  }
  Modified = true;
  UpdateView();
}

// Ranks on two scales: objects in the lane by plain distance, others on the arrow's side by their
// gap times a large factor, so one straight ahead normally wins.
void TktxDesignerWorkspace::SelectNearest(Integer dx, Integer dy) {
  if (SelectedCount() != 1)
    return;
  TktxReportComponent* current = Selected(0);
  const TBox c = BoxOf(current);
  const TBox lane = Lane(c, dx, dy);
  TBox half;
  if (dx > 0)
    half = {c.Left, 0, kInfinity, kInfinity};
  else if (dx < 0)
    half = {0, 0, c.Right, kInfinity};
  else if (dy > 0)
    half = {0, c.Top, kInfinity, kInfinity};
  else
    half = {0, 0, kInfinity, c.Bottom};
  // The factor for objects beside the lane: with 1000, a gap of 5 counts as 5000 and loses to a
  // lane object 300 away.
  const Extended beside = Width() + Height();

  TktxReportComponent* best = nullptr;
  Extended bestDistance = kInfinity;
  for (Integer i = 0; i < Objects->Count(); ++i) {
    TktxReportComponent* obj = ObjectAt(Objects, i);
    if (!IsNeighbourCandidate(obj, current))
      continue;
    const TBox o = BoxOf(obj);
    Extended gx, gy;
    // Gaps between facing edges, negative on overlap. Going right from 10..30 by 5..15 to 50..60
    // by 25..35 gives gx 20 and gy 10; as gx is not below gy, the object lies close enough to the
    // arrow's direction to qualify.
    if (dx != 0) {
      gx = dx > 0 ? o.Left - c.Right : c.Left - o.Right;
      gy = o.Top <= c.Top ? c.Top - o.Bottom : o.Top - c.Bottom;
    } else {
      gy = dy > 0 ? o.Top - c.Bottom : c.Top - o.Bottom;
      gx = o.Left <= lane.Left ? lane.Left - o.Right : o.Left - lane.Right;
    }
    Extended distance;
    if (Meet(o, lane))
      distance = LaneDistance(c, o, dx, dy);
    else if (Meet(o, half) && (dx != 0 ? gx >= gy : gy >= gx) && !(gx == 0 && gy == 0))
      distance = std::sqrt(gx * gx + gy * gy) * beside;
    else
      continue;
    // Strictly less, so on a tie the object earlier in the list stays chosen.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = obj;
    }
  }
  if (!best)
    return;
  SelectedObjects->Clear();
  SelectedObjects->Add(best);
  if (OnNotifyPosition)
    OnNotifyPosition({best->Left(), best->Top(), best->Width(), best->Height()});
  SelectionChanged();
}

// Looks along the lane as SelectNearest does, but without its fallback to objects beside it.
void TktxDesignerWorkspace::AlignToNeighbour(Integer dx, Integer dy) {
  if (SelectedCount() != 1)
    return;
  TktxReportComponent* current = Selected(0);
  const TBox c = BoxOf(current);
  const TBox lane = Lane(c, dx, dy);
  TktxReportComponent* neighbour = nullptr;
  Extended bestDistance = kInfinity;
  for (Integer i = 0; i < Objects->Count(); ++i) {
    TktxReportComponent* obj = ObjectAt(Objects, i);
    if (!IsNeighbourCandidate(obj, current) || !Meet(BoxOf(obj), lane))
      continue;
    const Extended distance = LaneDistance(c, BoxOf(obj), dx, dy);
    if (distance < bestDistance) {
      bestDistance = distance;
      neighbour = obj;
    }
  }
  if (!neighbour)
    return;

  // Dot-matrix frames take a character cell of their own.
  Extended gapLeft = 0, gapRight = 0, gapAbove = 0, gapBelow = 0;
  auto* cm = dynamic_cast<TktxDMPMemoView*>(current);
  auto* nm = dynamic_cast<TktxDMPMemoView*>(neighbour);
  if (cm && nm) {
    const TktxFrameTypes& cf = cm->Frame()->Typ;
    const TktxFrameTypes& nf = nm->Frame()->Typ;
    // A frame on either of the two facing edges asks for the cell, and frames on both still ask
    // for one.
    if (cf.Contains(ftLeft) || nf.Contains(ftRight))
      gapLeft = kt1CharX;
    if (cf.Contains(ftRight) || nf.Contains(ftLeft))
      gapRight = kt1CharX;
    if (cf.Contains(ftTop) || nf.Contains(ftBottom))
      gapAbove = kt1CharY;
    if (cf.Contains(ftBottom) || nf.Contains(ftTop))
      gapBelow = kt1CharY;
  }
  // Moves the object without resizing it: going right to a neighbour at 100, a width of 30 and no
  // gap give a left of 70.
  if (dx > 0)
    current->SetLeft(neighbour->Left() - current->Width() - gapRight);
  else if (dx < 0)
    current->SetLeft(neighbour->Left() + neighbour->Width() + gapLeft);
  else if (dy > 0)
    current->SetTop(neighbour->Top() - current->Height() - gapBelow);
  else
    current->SetTop(neighbour->Top() + neighbour->Height() + gapAbove);
  Modified = true;
  UpdateView();
}

void TktxDesignerWorkspace::SelectNext() {
  if (SelectedCount() == 1) {
    TktxReportComponent* c = Selected(0);
    TktxComponent* next = nullptr;
    // Tab on a band goes to its first object; an empty band stays selected.
    if (dynamic_cast<TktxBand*>(c) && !c->Objects().empty()) {
      next = c->Objects().front();
    } else if (dynamic_cast<TktxView*>(c) && c->Parent()) {
      const auto& siblings = c->Parent()->Objects();
      auto it = std::find(siblings.begin(), siblings.end(), c);
      // Past the last sibling the walk starts again at the first, so it stays within the parent.
      if (it != siblings.end())
        next = (it + 1 != siblings.end()) ? *(it + 1) : siblings.front();
    }
    if (next) {
      SelectedObjects->Clear();
      SelectedObjects->Add(next);
    }
  }
  TExtRect r;
  if (SelectedCount() > 0)
    GetSelectionBounds(r);
  if (OnNotifyPosition)
    OnNotifyPosition(r);
  SelectionChanged();
}
