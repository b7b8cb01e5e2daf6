/*
 * Turns the ruler's settings into pixel positions and paints them. Each setter stores its value
 * and asks for a repaint; Paint then gets the ticks and labels from Marks and the mouse line from
 * MarkerPos. Both build on TickStep for the scale and Shift for the origin, so the marker stays in
 * line with the ticks.
 */
#include "report/designer/ktxRuler.h"

#include <cmath>

#include "platform/runtime/SysUtils.h"
#include "platform/ui/Messages.h"

namespace {

// The character cell of a dot-matrix report, in pixels.
constexpr Extended kCharWidth = 9.6;
constexpr Extended kCharHeight = 17;
// Ticks are centred in a band this wide, this far in from the edge.
constexpr Integer kBandWidth = 13;
constexpr Integer kBandStart = 3;

// With the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
Integer RoundHalfEven(Extended value) {
  return Integer(std::nearbyint(value));
}

}  // namespace

TktxRuler::TktxRuler(TComponent* owner) : TPanel(owner) {}

void TktxRuler::SetOffset(Integer value) {
  FOffset = value;
  Invalidate();
}

void TktxRuler::SetScale(Extended value) {
  FScale = value;
  Invalidate();
}

void TktxRuler::SetStart(Integer value) {
  FStart = value;
  Invalidate();
}

void TktxRuler::SetUnits(TktxRulerUnits value) {
  FUnits = value;
  Invalidate();
}

void TktxRuler::SetPosition(Extended value) {
  FPosition = value;
  Invalidate();
}

void TktxRuler::SetSize(Integer value) {
  FSize = value;
  Invalidate();
}

// Except in pixels, a tick is a tenth of the unit: at scale 1 a centimetre is 10 * 3.77953, about
// 37.8 pixels.
Extended TktxRuler::TickStep() const {
  switch (FUnits) {
    case ruCM:
      return 3.77953 * FScale;
    case ruInches:
      return 9.6 * FScale;
    case ruChars:
      return FScale * (IsVertical() ? kCharHeight : kCharWidth) / 10;
    case ruPixels:
      break;
  }
  return FScale;
}

Integer TktxRuler::Shift() const {
  Integer shift = FOffset - FStart;
  // Half a cell more puts the character marks in the middle of their cells instead of on the
  // borders.
  if (FUnits == ruChars)
    shift += RoundHalfEven((IsVertical() ? kCharHeight : kCharWidth) * FScale / 2);
  return shift;
}

void TktxRuler::SetRulerFont(TCanvas* canvas) const {
  canvas->Font()->SetName("Arial");
  canvas->Font()->SetSize(7);
  canvas->Font()->SetOrientation(IsVertical() ? 900 : 0);
}

std::vector<TktxRulerMark> TktxRuler::Marks(TCanvas* canvas) const {
  const bool pixels = FUnits == ruPixels;
  const Integer perUnit = pixels ? 100 : 10;
  const Integer perHalf = pixels ? 50 : 5;
  const Extended step = TickStep();
  const Extended unit = step * perUnit;
  // Ticks are counted from the ruler's zero, which scrolling moves FStart pixels back, so the
  // range grows by as much. An FSize of 0 means the control's own extent.
  const Extended length = (FSize ? FSize : (IsVertical() ? Height() : Width())) + FStart;
  // Without this a zero scale would divide by zero below and the tick loop would never reach its
  // end.
  if (step <= 0)
    return {};

  SetRulerFont(canvas);
  Extended labelWidth = canvas->TextWidth(IntToStr(RoundHalfEven(length / step) + FStart));
  if (!pixels)
    labelWidth /= 10;
  // Labels thin out when they would crowd. In pixels at scale 0.25 a unit is 25 wide; a label of
  // 20 exceeds 17.5 but not 37.5, so every second unit is labelled and the others get a long tick.
  const Integer interval = labelWidth > 1.5 * unit ? 4 : labelWidth > 0.7 * unit ? 2 : 1;

  std::vector<TktxRulerMark> marks;
  const Integer shift = Shift();
  for (Integer n = 1; n * step < length; ++n) {
    const Integer p = shift + RoundHalfEven(n * step);
    if (p < FOffset)
      continue;
    if (n % perUnit == 0) {
      if ((n / perUnit) % interval == 0)
        marks.push_back({rmLabel, p, 0, IntToStr(pixels ? n : n / 10)});
      else
        marks.push_back({rmLong, p, 6, ""});
    } else if (n % perHalf == 0) {
      if (unit >= 21)
        marks.push_back({rmHalf, p, 4, ""});
    } else if (!pixels && unit >= 41) {
      marks.push_back({rmShort, p, 2, ""});
    }
  }
  return marks;
}

Integer TktxRuler::MarkerPos() const {
  // Position is in whole units, hence ten ticks each: 2 cm at scale 1 is 75.59, rounded to 76
  // pixels past the origin.
  const Extended along = FUnits == ruPixels ? FPosition * TickStep() : FPosition * 10 * TickStep();
  const Integer p = Shift() + RoundHalfEven(along);
  return p < FOffset ? -1 : p;
}

void TktxRuler::Paint() {
  TCanvas* canvas = Canvas();
  const bool vertical = IsVertical();
  canvas->Brush()->SetColor(clBtnFace);
  canvas->FillRect(TRect{0, 0, Width(), Height()});
  canvas->Brush()->SetColor(clWindow);
  if (vertical)
    canvas->FillRect(TRect{3, FOffset, Width() - 5, FSize ? FOffset + FSize : Height()});
  else
    canvas->FillRect(TRect{FOffset, 3, FSize ? FOffset + FSize : Width(), Height() - 5});

  canvas->Pen()->SetColor(clBlack);
  for (const TktxRulerMark& mark : Marks(canvas)) {
    if (mark.Kind == rmLabel) {
      canvas->Brush()->SetStyle(bsClear);
      canvas->Font()->SetColor(clBlack);
      const Integer w = canvas->TextWidth(mark.Label);
      // Vertical text is turned by 90 degrees and runs upwards, so it starts half its width below
      // the mark.
      if (vertical)
        canvas->TextOut(Width() - canvas->TextHeight(mark.Label) - 6, mark.Pos + w / 2 + 1,
                        mark.Label);
      else
        canvas->TextOut(mark.Pos - w / 2 + 1, 4, mark.Label);
      continue;
    }
    // A tick of length 6 runs from 3 + 7 / 2 = 6 to 12.
    const Integer from = kBandStart + (kBandWidth - mark.Length) / 2;
    if (vertical) {
      canvas->MoveTo(from, mark.Pos);
      canvas->LineTo(from + mark.Length, mark.Pos);
    } else {
      canvas->MoveTo(mark.Pos, from);
      canvas->LineTo(mark.Pos, from + mark.Length);
    }
  }

  const Integer marker = MarkerPos();
  if (marker >= 0) {
    if (vertical) {
      canvas->MoveTo(kBandStart, marker);
      canvas->LineTo(kBandStart + kBandWidth, marker);
    } else {
      canvas->MoveTo(marker, kBandStart);
      canvas->LineTo(marker, kBandStart + kBandWidth);
    }
  }
  // Marks left the canvas font turned for a vertical ruler; later text on this canvas should be
  // level.
  canvas->Font()->SetOrientation(0);
}

void TktxRuler::Dispatch(TMessage& message) {
  // The whole ruler is painted over: no background erasing, no flicker.
  if (message.Msg == WM_ERASEBKGND) {
    message.Result = 1;
    return;
  }
  TPanel::Dispatch(message);
}
