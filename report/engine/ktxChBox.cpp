/*
 * Gives a report's check boxes their value and their look. GetData fills Checked from a bound
 * field or, without one, from an expression, and Draw later turns that flag and the chosen styles
 * into a mark. DrawCheck picks the mark and DrawMark paints it as straight lines, handing the
 * cross and the check to DrawGlyphMark. BeginDraw has to come first in Draw, because the later
 * steps take no canvas or scale of their own.
 */
#include "report/engine/ktxChBox.h"

#include <algorithm>

#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"

namespace {

using C = TktxCheckBoxView;

// The defaults named here, true and usEmpty, repeat the member initialisers in the class, so
// change both places together.
[[maybe_unused]] const bool kCheckBoxProperties = RegisterProperties<C>(
    ktx_published::BrushStyle(),
    Property("CheckColor", &C::CheckColor, &C::CheckColor).TypeName("TColor"),
    Property("Checked", &C::Checked, &C::Checked).Default(true),
    Property("CheckStyle", &C::CheckStyle, &C::CheckStyle), ktx_published::Color(),
    ktx_published::Cursor(), ktx_published::DataField(), ktx_published::DataSet(),
    ktx_published::DataSetName(), Property("Expression", &C::Expression, &C::Expression),
    ktx_published::Frame(), ktx_published::TagStr(), ktx_published::URL(),
    Property("UncheckStyle", &C::UncheckStyle, &C::UncheckStyle).Default(usEmpty));

[[maybe_unused]] const bool kCheckBoxClasses = (RegisterClasses<TktxCheckBoxView>(), true);

// Five millimetres in pixels.
constexpr Extended kBoxSize = 5 * 3.77953L;

}  // namespace

TktxCheckBoxView::TktxCheckBoxView(TComponent* owner) : TktxView(owner) {
  SetWidth(kBoxSize);
  SetHeight(kBoxSize);
}

AnsiString TktxCheckBoxView::GetDescription() const {
  return GetResources()->Get("obChBox");
}

void TktxCheckBoxView::GetData() {
  TktxView::GetData();
  if (HasDataBinding()) {
    const Variant value = DataSet()->GetValue(DataField);
    // Null is tested before the conversion, so a record without a value shows an unchecked box.
    Checked = !VarIsNull(value) && bool(value);
  } else if (!Expression.empty()) {
    // Without a report there is nothing to evaluate the expression, and Checked keeps its earlier
    // value.
    if (TktxReport* report = Report())
      Checked = bool(report->Calc(Expression));
  }
}

void TktxCheckBoxView::Draw(TCanvas* canvas, Extended scaleX, Extended scaleY, Extended offsetX,
                            Extended offsetY) {
  BeginDraw(canvas, scaleX, scaleY, offsetX, offsetY);
  DrawBackground();
  // The mark goes over the background and under the frame, so line ends that reach the edge are
  // covered by the frame.
  DrawCheck(TRect{X, Y, X1, Y1});
  DrawFrame();
}

void TktxCheckBoxView::DrawCheck(const TRect& rect) {
  if (Checked) {
    static const TMark kChecked[] = {TMark::Cross, TMark::Check, TMark::LineCross, TMark::Plus};
    return DrawMark(rect, kChecked[Integer(CheckStyle)]);
  }
  switch (UncheckStyle) {
    case usEmpty:
      return;
    case usCross:
      return DrawMark(rect, TMark::Cross);
    case usLineCross:
      return DrawMark(rect, TMark::LineCross);
    case usMinus:
      return DrawMark(rect, TMark::Minus);
  }
}

void TktxCheckBoxView::DrawMark(const TRect& rect, TMark mark) {
  if (mark == TMark::Cross || mark == TMark::Check)
    return DrawGlyphMark(rect, mark);
  TPen* pen = FCanvas->Pen();
  pen->SetStyle(psSolid);
  pen->SetColor(CheckColor);
  // Integer division rounds down: Top 10 and Bottom 29 give 10 + 9 = 19.
  const Integer middleY = rect.Top + (rect.Bottom - rect.Top) / 2;
  switch (mark) {
    case TMark::LineCross:
      DrawThickLine(rect.Left, rect.Top, rect.Right, rect.Bottom, FFrameWidth);
      DrawThickLine(rect.Left, rect.Bottom, rect.Right, rect.Top, FFrameWidth);
      break;
    case TMark::Plus: {
      DrawThickLine(rect.Left + 3, middleY, rect.Right - 2, middleY, FFrameWidth);
      const Integer middleX = rect.Left + (rect.Right - rect.Left) / 2;
      DrawThickLine(middleX, rect.Top + 3, middleX, rect.Bottom - 2, FFrameWidth);
      break;
    }
    case TMark::Minus:
      DrawThickLine(rect.Left + 3, middleY, rect.Right - 2, middleY, FFrameWidth);
      break;
    default:
      break;
  }
}

void TktxCheckBoxView::DrawGlyphMark(const TRect& rect, TMark mark) {
  // The glyph cell is as high as the rectangle and about as wide; the
  // strokes keep a margin of a sixth of it, like the font's own marks.
  const Integer size = rect.Bottom - rect.Top;
  // Centres a square cell of the rectangle's height: 40 wide and 20 high starts 10 pixels in from
  // the left.
  const Integer left = rect.Left + (rect.Right - rect.Left - size) / 2;
  const Integer margin = size / 6;
  // At least one pixel, so the mark stays visible in a tiny box. A height of 19 gives a margin of
  // 3 and a stroke of 2.
  const Integer stroke = std::max<Integer>(1, RoundPixel(size / 8.0L));
  TPen* pen = FCanvas->Pen();
  pen->SetStyle(psSolid);
  pen->SetColor(CheckColor);
  pen->SetWidth(stroke);
  const Integer l = left + margin, t = rect.Top + margin;
  const Integer r = left + size - margin, b = rect.Bottom - margin;
  if (mark == TMark::Cross) {
    FCanvas->MoveTo(l, t);
    FCanvas->LineTo(r, b);
    FCanvas->MoveTo(l, b);
    FCanvas->LineTo(r, t);
  } else {
    // Three points make the check: for a 19 by 19 box at the origin they are (3, 9), (7, 16) and
    // (16, 3).
    FCanvas->Polyline({TPoint{l, t + (b - t) / 2}, TPoint{l + (r - l) / 3, b}, TPoint{r, t}});
  }
  // The pen belongs to the canvas, so the stroke width must not carry over into later drawing.
  pen->SetWidth(1);
}
