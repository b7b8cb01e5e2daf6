/*
 * Draws a row of sloping tabs hanging from the top edge of the control and lets the user pick one
 * with the mouse. Positions are worked out on demand: TabWidthOf turns captions into widths,
 * ItemRect adds these up from the first shown tab, and painting, hit-testing and scrolling all ask
 * ItemRect, so they agree on where a tab is. Neighbours overlap by one sloping edge. A click or
 * SelectNext goes through SetTabIndex, where OnChange may refuse the move.
 */
#include "platform/ui/Tabs.h"

#include "platform/ui/DrawText.h"
#include "platform/ui/GraphUtil.h"
#include "platform/ui/StdCtrls.h"

namespace {
constexpr Integer kSlant = 6;           // the sloping edge of a tab
constexpr Integer kScrollerWidth = 32;  // two scroll buttons
}  // namespace

TTabSet::TTabSet(TComponent* owner) : TCustomControl(owner) {
  ControlStyleRef().Include(csOpaque);
  SetBounds(0, 0, 185, 21);
  FTabs = std::make_unique<TStringList>();
  FTabs->OnChange = [this](TObject*) {
    // Removing captions can leave the index past the end. It then falls back to the last tab, or
    // to -1 for an empty list, without asking the control's own OnChange.
    if (FTabIndex >= FTabs->Count())
      FTabIndex = FTabs->Count() - 1;
    Invalidate();
  };
}

TTabSet::~TTabSet() {
  // The hook captures this, so it is cut before the members go; a later call would reach a partly
  // destroyed control.
  FTabs->OnChange = nullptr;
}

void TTabSet::SetTabIndex(Integer value) {
  if (value < -1 || value >= FTabs->Count() || value == FTabIndex)
    return;
  bool allow = true;
  if (OnChange)
    OnChange(this, value, allow);
  if (!allow)
    return;
  FTabIndex = value;
  // Keep the selected tab in sight.
  if (value >= 0 && value < FFirstIndex)
    FFirstIndex = value;
  // Scrolls one tab at a time until the right edge fits. The FFirstIndex < value test stops the
  // loop when a single tab is wider than the room.
  while (value >= 0 && FFirstIndex < value && ItemRect(value).Right > TabsRight())
    ++FFirstIndex;
  Invalidate();
}

void TTabSet::SetFirstIndex(Integer value) {
  FFirstIndex = std::clamp(value, 0, std::max(0, FTabs->Count() - 1));
  Invalidate();
}

void TTabSet::SetTabHeight(Integer value) {
  FTabHeight = value;
  Invalidate();
}

void TTabSet::SetStartMargin(Integer value) {
  FStartMargin = value;
  Invalidate();
}

void TTabSet::SetSelectedColor(TColor value) {
  FSelectedColor = value;
  Invalidate();
}

void TTabSet::SetUnselectedColor(TColor value) {
  FUnselectedColor = value;
  Invalidate();
}

void TTabSet::SetBackgroundColor(TColor value) {
  FBackgroundColor = value;
  Invalidate();
}

void TTabSet::SetShrinkToFit(bool value) {
  FShrinkToFit = value;
  if (value)
    FFirstIndex = 0;
  Invalidate();
}

void TTabSet::SelectNext(bool direction) {
  const Integer count = FTabs->Count();
  if (count < 2)
    return;
  // Adding count - 1 steps back without a negative operand: from tab 0 of 4, (0 + 3) % 4 gives 3.
  SetTabIndex((std::max(FTabIndex, 0) + (direction ? 1 : count - 1)) % count);
}

Integer TTabSet::NaturalTabWidth(Integer index) const {
  TCanvas* canvas = MeasureCanvas();
  canvas->Font()->Assign(Font());
  return canvas->TextWidth(FTabs->Strings(index)) + 2 * kSlant + 8;
}

Integer TTabSet::TabWidthOf(Integer index) const {
  const Integer natural = NaturalTabWidth(index);
  if (!FShrinkToFit)
    return natural;
  // Neighbouring tabs overlap by their sloping edges.
  Integer total = 0;
  for (Integer i = 0; i < FTabs->Count(); ++i)
    total += NaturalTabWidth(i);
  // Each overlap gives back 6 pixels. With width 185, margin 5 and four tabs of 60, the room is
  // 198 against a total of 240, so each tab becomes 60 * 198 / 240 = 49. The floor below leaves at
  // least one pixel between the two slopes.
  const Integer room = Width() - FStartMargin + (FTabs->Count() - 1) * kSlant;
  if (total <= room)
    return natural;
  return std::max(2 * kSlant + 1, natural * std::max(0, room) / total);
}

bool TTabSet::NeedsScroller() const {
  if (FShrinkToFit)
    return false;
  Integer x = FStartMargin;
  for (Integer i = 0; i < FTabs->Count(); ++i)
    x += TabWidthOf(i) - kSlant;
  // The loop also takes an overlap off after the last tab, so one slope is added back.
  return x + kSlant > Width();
}

Integer TTabSet::TabsRight() const {
  return NeedsScroller() ? Width() - kScrollerWidth : Width();
}

TRect TTabSet::ItemRect(Integer index) const {
  if (index < FFirstIndex || index >= FTabs->Count())
    return TRect{};
  Integer x = FStartMargin;
  for (Integer i = FFirstIndex; i < index; ++i)
    x += TabWidthOf(i) - kSlant;
  return Rect(x, 0, x + TabWidthOf(index), std::min(FTabHeight, Height()));
}

Integer TTabSet::ItemAtPos(const TPoint& pos) const {
  // The selected tab lies over its neighbours.
  if (FTabIndex >= FFirstIndex) {
    const TRect r = ItemRect(FTabIndex);
    if (pos.X >= r.Left && pos.X < r.Right && pos.Y >= r.Top && pos.Y < r.Bottom)
      return FTabIndex;
  }
  for (Integer i = FFirstIndex; i < FTabs->Count(); ++i) {
    const TRect r = ItemRect(i);
    if (r.Left >= TabsRight())
      break;
    // Half a slope is cut from each side, so two neighbours split their 6 pixel overlap evenly, 3
    // pixels each, and no point belongs to both.
    if (pos.X >= r.Left + kSlant / 2 && pos.X < r.Right - kSlant / 2 && pos.Y >= r.Top &&
        pos.Y < r.Bottom)
      return i;
  }
  return -1;
}

void TTabSet::Paint() {
  TCanvas* canvas = Canvas();
  FillSolidRect(canvas, ClientRect(), FBackgroundColor);
  const Integer right = TabsRight();
  canvas->Font()->Assign(Font());
  auto drawTab = [&](Integer i) {
    const TRect r = ItemRect(i);
    if (r.Left >= right)
      return;
    const bool selected = i == FTabIndex;
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(selected ? FSelectedColor : FUnselectedColor);
    canvas->Pen()->SetColor(clBlack);
    const Integer bottom = r.Bottom - 1;
    canvas->Polygon({Point(r.Left, r.Top), Point(r.Right - 1, r.Top),
                     Point(r.Right - 1 - kSlant, bottom), Point(r.Left + kSlant, bottom)});
    if (!selected) {
      // Unselected tabs sit behind the line the selected one opens.
      canvas->MoveTo(r.Left, r.Top);
      canvas->LineTo(r.Right, r.Top);
    }
    canvas->Brush()->SetStyle(bsClear);
    TRect text = Rect(r.Left + kSlant, r.Top, r.Right - kSlant, r.Bottom);
    DrawText(canvas, FTabs->Strings(i), -1, text,
             DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  };
  canvas->Pen()->SetColor(clBlack);
  canvas->MoveTo(0, 0);
  canvas->LineTo(Width(), 0);
  // Painting from right to left puts each tab over the slope of its right neighbour. The selected
  // tab is left out here and drawn last, which matches ItemAtPos testing it first.
  for (Integer i = FTabs->Count() - 1; i >= FFirstIndex; --i)
    if (i != FTabIndex)
      drawTab(i);
  if (FTabIndex >= FFirstIndex)
    drawTab(FTabIndex);
  if (NeedsScroller()) {
    const Integer h = std::min(FTabHeight, Height());
    TRect left = Rect(right, 0, right + kScrollerWidth / 2, h);
    DrawFrameControl(canvas, left, DFC_SCROLL,
                     DFCS_SCROLLLEFT | (FFirstIndex > 0 ? 0u : Cardinal(DFCS_INACTIVE)));
    TRect next = Rect(right + kScrollerWidth / 2, 0, Width(), h);
    DrawFrameControl(canvas, next, DFC_SCROLL, DFCS_SCROLLRIGHT);
  }
}

void TTabSet::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TCustomControl::MouseDown(button, shift, x, y);
  if (button != mbLeft)
    return;
  if (NeedsScroller() && x >= TabsRight()) {
    // The left 16 pixels scroll back, the rest scroll on. SetFirstIndex clamps at 0, and scrolling
    // on stops once the last tab fits.
    if (x < TabsRight() + kScrollerWidth / 2)
      SetFirstIndex(FFirstIndex - 1);
    else if (ItemRect(FTabs->Count() - 1).Right > TabsRight())
      SetFirstIndex(FFirstIndex + 1);
    return;
  }
  const Integer index = ItemAtPos(Point(x, y));
  if (index >= 0)
    SetTabIndex(index);
}
