/*
 * Draws a line object either as one side of its frame, when level or upright, or as a thick stroke
 * between opposite corners, when diagonal. Draw settles the bounds and the frame side, lets
 * BeginDraw set up the canvas and device coordinates, and then takes one of the two paths; both
 * finish with DrawArrows. The arrow heads are worked out in device pixels from the scale that
 * BeginDraw leaves behind. GetData flattens a level or upright line as well, before it is stored.
 */
#include "report/engine/ktxLineView.h"

#include <cmath>
#include <cstdlib>

#include "report/engine/ktxRes.h"

namespace {

using L = TktxCustomLineView;

[[maybe_unused]] const bool kCustomLineProperties = RegisterProperties<L>(ktx_published::TagStr());

// The defaults repeat the initial values in the class, and the two must stay equal: a property
// left out because it has its default has to load as that same value.
[[maybe_unused]] const bool kLineProperties = RegisterProperties<TktxLineView>(
    Property("ArrowEnd", &L::ArrowEnd, &L::ArrowEnd).Default(false),
    Property("ArrowLength", &L::ArrowLength, &L::ArrowLength).Default(20),
    Property("ArrowSolid", &L::ArrowSolid, &L::ArrowSolid).Default(false),
    Property("ArrowStart", &L::ArrowStart, &L::ArrowStart).Default(false),
    Property("ArrowWidth", &L::ArrowWidth, &L::ArrowWidth).Default(5), ktx_published::Frame(),
    Property("Diagonal", &L::Diagonal, &L::Diagonal).Default(false));

[[maybe_unused]] const bool kLineClasses = (RegisterClasses<TktxLineView>(), true);

// Takes the bounds in either order, ends included, since a line may run left or up.
bool Between(Extended value, Extended a, Extended b) {
  return (value >= a && value <= b) || (value >= b && value <= a);
}

}  // namespace

TktxCustomLineView::TktxCustomLineView(TComponent* owner) : TktxStretcheable(owner) {
  ObjectStyle.Exclude(osWriteAll);
}

TktxCustomLineView* TktxCustomLineView::CreateForDesigner(TComponent* owner, Integer flags) {
  auto* line = new TktxLineView(owner);
  MarkForDesigner(line);
  // Any flag but 0 makes the line diagonal, so 1 gives a diagonal without arrows.
  line->Diagonal = flags != 0;
  line->ArrowEnd = flags == 2 || flags == 4;
  line->ArrowStart = flags == 3 || flags == 4;
  return line;
}

AnsiString TktxCustomLineView::GetDescription() const {
  return GetResources()->Get("obLine");
}

void TktxCustomLineView::GetData() {
  TktxStretcheable::GetData();
  // The printed copy is stored upright or level, as drawing makes it, so
  // that every output draws the same line; AfterPrint gives the template
  // its bounds back.
  if (!Diagonal)
    MakeAxisParallel();
}

void TktxCustomLineView::MakeAxisParallel() {
  // Equal sizes count as vertical.
  if (Width() <= Height())
    SetWidth(0);
  else
    SetHeight(0);
}

void TktxCustomLineView::Draw(TCanvas* canvas, Extended scaleX, Extended scaleY, Extended offsetX,
                              Extended offsetY) {
  if (!Diagonal) {
    MakeAxisParallel();
    // Replaces whatever sides were set: DrawFrame then draws just this one, which is the line.
    Frame()->Typ = TktxFrameTypes{Height() == 0 && Width() > 0 ? ftTop : ftLeft};
  }
  BeginDraw(canvas, scaleX, scaleY, offsetX, offsetY);
  if (Diagonal)
    return DrawDiagonal();
  DrawFrame();
  DrawArrows();
}

void TktxCustomLineView::DrawArrows() {
  // The ends are swapped here because the head goes to the second point.
  if (ArrowStart)
    DrawArrow(X1, Y1, X, Y);
  if (ArrowEnd)
    DrawArrow(X, Y, X1, Y1);
}

void TktxCustomLineView::DrawDiagonal() {
  TktxFrame* frame = Frame();
  // Without a frame colour or width the arrows are left out too.
  if (frame->Color() == clNone || frame->Width() == 0)
    return;
  TBrush* brush = FCanvas->Brush();
  if (Color == clNone) {
    brush->SetStyle(bsClear);
  } else {
    brush->SetStyle(bsSolid);
    brush->SetColor(Color);
  }
  TPen* pen = FCanvas->Pen();
  pen->SetColor(frame->Color());
  pen->SetWidth(1);
  // A double frame style is drawn as a plain solid stroke here.
  pen->SetStyle(frame->Style() == fsDouble ? psSolid : PenStyleOf(frame->Style()));
  DrawThickLine(X, Y, X1, Y1, FFrameWidth);
  DrawArrows();
}

void TktxCustomLineView::DrawArrow(Integer x1, Integer y1, Integer x2, Integer y2) {
  // Both sizes use the horizontal scale, so a head keeps its proportions when the two scales
  // differ.
  const Extended w = ArrowWidth * FScaleX;
  const Extended l = ArrowLength * FScaleX;
  Extended px, py, b1x, b1y, b2x, b2y;
  // Up to 8 pixels across, the line is treated as upright, which keeps the slope division away
  // from zero.
  if (std::abs(x2 - x1) > 8) {
    const Extended k = Extended(y2 - y1) / (x2 - x1);
    const Extended m = Extended(Extended(x2) * y1 - Extended(y2) * x1) / (x2 - x1);
    // Solves for the points of y = k * x + m at distance l from the head. From (0, 0) to (100, 0)
    // with l = 20: a = 1, b = -200, c = 9600, d = 40, giving 120, which is off the line, and then
    // 80.
    const Extended a = 1 + k * k;
    const Extended b = 2 * (k * (m - y2) - x2);
    const Extended c = Extended(x2) * x2 + (m - y2) * (m - y2) - l * l;
    const Extended d = std::sqrt(std::max<Extended>(b * b - 4 * a * c, 0));
    px = (d - b) / (2 * a);
    if (!Between(px, x1, x2))
      px = (-d - b) / (2 * a);
    py = m + k * px;
    if (y1 != y2) {
      const Extended angle = std::atan(k);
      b1x = px + w * std::sin(angle), b1y = py - w * std::cos(angle);
      b2x = px - w * std::sin(angle), b2y = py + w * std::cos(angle);
    } else {
      b1x = px, b1y = py - w, b2x = px, b2y = py + w;
    }
  } else {
    px = x2;
    py = Between(y2 - l, y1, y2) ? y2 - l : y2 + l;
    b1x = px - w, b1y = py, b2x = px + w, b2y = py;
  }
  const TPoint head{x2, y2};
  const TPoint base1{RoundPixel(b1x), RoundPixel(b1y)};
  const TPoint base2{RoundPixel(b2x), RoundPixel(b2y)};
  if (ArrowSolid) {
    FCanvas->Brush()->SetStyle(bsSolid);
    FCanvas->Brush()->SetColor(Frame()->Color());
    // The head is repeated to close the outline.
    FCanvas->Polygon({head, base1, base2, head});
  } else {
    FCanvas->Pen()->SetWidth(RoundPixel(Frame()->Width() * FScaleX));
    FCanvas->Polyline({base1, head, base2});
  }
}
