// Guide lines of the report page workspace: page guides pulled out of the
// rulers, stored with the page, drawn light blue, dragged and snapped to;
// and alignment hints drawn while an edge lies exactly on another object's.
#include <cmath>

#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/MathUtils.h"
#include "report/designer/ktxDesgnWorkspace1.h"
#include "report/engine/ktxUtils.h"

namespace {

// Keeps a page's guides as numbers written as text, in unscaled page units, and applies Scale when
// drawing. HoverGuides stores which guide is under the mouse; DragGuide and ReleaseGuide work on
// that stored index, so hovering comes first. AdjustDelta changes a pending mouse step so that
// edges land on guides, and compares the result with the objects in FSnapshot. Matches gather in
// FVirtualGuides until DrawVirtualGuides empties it.
const TColor kGuideColor = RGB(0, 204, 255);

Integer GuidePx(Extended value) {
  return static_cast<Integer>(Round(value));
}

void SetGuidePen(TCanvas* c) {
  c->Pen()->SetColor(kGuideColor);
  c->Pen()->SetWidth(1);
  c->Pen()->SetStyle(TPenStyle::psSolid);
  c->Pen()->SetMode(pmCopy);
}

}  // namespace

TStrings* TDesignerWorkspace::GuideList(bool vertical) const {
  return vertical ? VGuides() : HGuides();
}

void TDesignerWorkspace::DrawGuides() {
  if (!ShowGuides || !dynamic_cast<TktxReportPage*>(Page))
    return;
  SetGuidePen(DrawCanvas);
  for (Integer i = 0; i < HGuides()->Count(); ++i) {
    const Integer y = GuidePx(TextToFloat(HGuides()->Strings(i)) * Scale);
    DrawCanvas->MoveTo(0, y);
    DrawCanvas->LineTo(Width(), y);
  }
  for (Integer i = 0; i < VGuides()->Count(); ++i) {
    const Integer x = GuidePx(TextToFloat(VGuides()->Strings(i)) * Scale);
    DrawCanvas->MoveTo(x, 0);
    DrawCanvas->LineTo(x, Height());
  }
}

// Empties the hints even when the mode keeps them from being drawn, so what AdjustDelta gathered
// lasts for one paint at most.
void TDesignerWorkspace::DrawVirtualGuides() {
  if (FVirtualGuides.Count() > 0 && (ButtonDown || Mode == dmPlace || Mode == dmDrawLine)) {
    SetGuidePen(DrawCanvas);
    for (Integer i = 0; i < FVirtualGuides.Count(); ++i) {
      const TktxGuideItem& g = FVirtualGuides.Items(i);
      DrawCanvas->MoveTo(GuidePx(g.X1 * Scale), GuidePx(g.Y1 * Scale));
      DrawCanvas->LineTo(GuidePx(g.X2 * Scale), GuidePx(g.Y2 * Scale));
    }
  }
  FVirtualGuides.Clear();
}

// Both loops run to the end: of several guides within 5 units the last match wins, and a vertical
// guide wins over a horizontal one. Without a match, mode, cursor and index stay as they were.
void TDesignerWorkspace::HoverGuides(Extended px, Extended py) {
  if (!dynamic_cast<TktxReportPage*>(Page))
    return;
  for (Integer i = 0; i < HGuides()->Count(); ++i) {
    const Extended v = TextToFloat(HGuides()->Strings(i));
    if (v - 5 < py && py < v + 5) {
      Mode = dmGuide;
      SetCursor(crVSplit);
      FGuideIndex = i;
      FGuideVertical = false;
    }
  }
  for (Integer i = 0; i < VGuides()->Count(); ++i) {
    const Extended v = TextToFloat(VGuides()->Strings(i));
    if (v - 5 < px && px < v + 5) {
      Mode = dmGuide;
      SetCursor(crHSplit);
      FGuideIndex = i;
      FGuideVertical = true;
    }
  }
}

void TDesignerWorkspace::DragGuide(Extended px, Extended py) {
  TStrings* list = GuideList(FGuideVertical);
  if (!list || FGuideIndex < 0 || FGuideIndex >= list->Count())
    return;
  Extended v = TextToFloat(list->Strings(FGuideIndex));
  const Extended step = FGuideVertical ? GridX : GridY;
  Extended& last = FGuideVertical ? LastMousePoint.X : LastMousePoint.Y;
  Extended d = (FGuideVertical ? px : py) - last;
  // Below one grid step the guide stays put and LastMousePoint is not advanced, so small moves add
  // up. With a step of 10, a move of 4 gives 0 and one of 17 gives 20; the 3 too many then count
  // against the next move.
  if (GridAlign)
    d = std::fabs(d) >= step ? Round(d / step) * step : 0;
  if (d != 0) {
    Modified = true;
    v = Round8(v + d);
    last += d;
  }
  list->SetStrings(FGuideIndex, FloatToStr(v));
  Invalidate();
}

void TDesignerWorkspace::ReleaseGuide() {
  TStrings* list = GuideList(FGuideVertical);
  if (!list || FGuideIndex < 0 || FGuideIndex >= list->Count())
    return;
  const Extended v = TextToFloat(list->Strings(FGuideIndex));
  // In page units, like the stored value. A surface 800 wide at Scale 2 gives 400: a vertical
  // guide let go at 398 is removed, one at 397 stays.
  const Extended extent = (FGuideVertical ? Width() : Height()) / Scale;
  if (v < 3 || v > extent - 3)
    list->Delete(FGuideIndex);
  Invalidate();
}

// Changes dx so that the edge lands exactly on a guide less than 6 units away: x = 100, dx = 7 and
// a guide at 110 give dx = 10. The first match in list order is taken, even if a later guide is
// nearer.
void TDesignerWorkspace::SnapV(Extended x, Extended& dx) {
  if (!dynamic_cast<TktxReportPage*>(Page))
    return;
  for (Integer i = 0; i < VGuides()->Count(); ++i) {
    const Extended g = TextToFloat(VGuides()->Strings(i));
    if (std::fabs(x + dx - g) < 6) {
      dx = g - x;
      return;
    }
  }
}

void TDesignerWorkspace::SnapH(Extended y, Extended& dy) {
  if (!dynamic_cast<TktxReportPage*>(Page))
    return;
  for (Integer i = 0; i < HGuides()->Count(); ++i) {
    const Extended g = TextToFloat(HGuides()->Strings(i));
    if (std::fabs(y + dy - g) < 6) {
      dy = g - y;
      return;
    }
  }
}

// Leaves dx alone and adds a line where the moved edge meets another object's left or right edge.
// c is the object being moved, which could otherwise match itself; null leaves nothing out.
void TDesignerWorkspace::HintX(TktxComponent* c, Extended y, Extended x, Extended dx) {
  for (TktxReportComponent* o : FSnapshot) {
    if (o == c)
      continue;
    if (std::fabs(x + dx - o->AbsLeft()) < 0.001L)
      FVirtualGuides.Add(o->AbsLeft(), o->AbsTop(), o->AbsLeft(), y);
    if (std::fabs(x + dx - (o->AbsLeft() + o->Width())) < 0.001L)
      FVirtualGuides.Add(o->AbsLeft() + o->Width(), o->AbsTop(), o->AbsLeft() + o->Width(), y);
  }
}

void TDesignerWorkspace::HintY(TktxComponent* c, Extended y, Extended x, Extended dy) {
  for (TktxReportComponent* o : FSnapshot) {
    if (o == c)
      continue;
    if (std::fabs(y + dy - o->AbsTop()) < 0.001L)
      FVirtualGuides.Add(x, o->AbsTop(), o->AbsLeft(), o->AbsTop());
    if (std::fabs(y + dy - (o->AbsTop() + o->Height())) < 0.001L)
      FVirtualGuides.Add(x, o->AbsTop() + o->Height(), o->AbsLeft(), o->AbsTop() + o->Height());
  }
}

void TDesignerWorkspace::AdjustDelta(Extended& dx, Extended& dy, bool& cancel) {
  (void)cancel;
  if (!ShowGuides)
    return;
  FVirtualGuides.Clear();
  const TktxInsertion& ins = Insertion;
  if (ButtonDown && Mode == dmBandEdge && ResizedBand()) {
    SnapH(ResizedBand()->Top() + ResizedBand()->Height(), dy);
  } else if (!ButtonDown && (Mode == dmPlace || Mode == dmDrawLine)) {
    SnapV(ins.Left, dx);
    SnapH(ins.Top, dy);
    HintX(nullptr, ins.Top, ins.Left, dx);
    HintY(nullptr, ins.Top, ins.Left, dy);
    // Starts from the dx that the left edge produced, so a guide at the right edge has the last
    // word. With Left 100, Width 50, dx 2 and guides at 100 and 155, dx becomes 0 and then 5.
    SnapV(ins.Left + ins.Width, dx);
    SnapH(ins.Top + ins.Height, dy);
    HintX(nullptr, ins.Top, ins.Left + ins.Width, dx);
    HintY(nullptr, ins.Top + ins.Height, ins.Left, dy);
  } else if (ButtonDown && (Mode == dmPlace || Mode == dmDrawLine)) {
    SnapV(ins.Left, dx);
    SnapH(ins.Top, dy);
    HintX(nullptr, ins.Top, ins.Left, dx);
    HintY(nullptr, ins.Top, ins.Left, dy);
  } else if (ButtonDown && Mode == dmMove) {
    // One dx and one dy serve the whole selection, so the objects keep their distances; a snap
    // found for a later object replaces an earlier one.
    for (Integer i = 0; i < SelectedCount(); ++i) {
      TktxReportComponent* c = Selected(i);
      SnapV(c->Left(), dx);
      HintX(c, c->AbsTop(), c->AbsLeft(), dx);
      HintY(c, c->AbsTop(), c->AbsLeft(), dy);
      SnapH(c->AbsTop(), dy);
      SnapH(c->Top(), dy);
      SnapV(c->Left() + c->Width(), dx);
      HintX(c, c->AbsTop(), c->AbsLeft() + c->Width(), dx);
      HintY(c, c->AbsTop() + c->Height(), c->AbsLeft(), dy);
      SnapH(c->AbsTop() + c->Height(), dy);
    }
  } else if (ButtonDown && Mode == dmSize && SelectedCount() == 1) {
    TktxReportComponent* c = Selected(0);
    // The number tells which edges move: 1 takes left and top, 5 the right edge alone. An edge
    // snaps before its hint is sought, so the hint is tested at the final position.
    const TktxResizeHandle h = ResizeHandle;
    if (h == 1 || h == 4 || h == 6) {
      SnapV(c->Left(), dx);
      HintX(c, c->AbsTop(), c->AbsLeft(), dx);
    }
    if (h == 1 || h == 3 || h == 7) {
      SnapH(c->AbsTop(), dy);
      HintY(c, c->AbsTop(), c->AbsLeft(), dy);
    }
    if (h == 2 || h == 3 || h == 5) {
      SnapV(c->Left() + c->Width(), dx);
      HintX(c, c->AbsTop(), c->AbsLeft() + c->Width(), dx);
    }
    if (h == 2 || h == 4 || h == 8) {
      SnapH(c->AbsTop() + c->Height(), dy);
      HintY(c, c->AbsTop() + c->Height(), c->AbsLeft(), dy);
    }
  }
}
