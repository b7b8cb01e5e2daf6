/*
 * Draws a progress value as plain text, a bar, a pie or a needle, with the percentage written on
 * top. The setters store a value and invalidate; the range setters also send the progress through
 * SetProgress again so that it stays inside the range. Paint takes its shapes from PercentDone
 * alone, so they move in steps of one percent.
 */
#include "platform/ui/Gauges.h"

#include <cmath>
#include <numbers>

#include "platform/runtime/SysUtils.h"
#include "platform/ui/DrawText.h"

TGauge::TGauge(TComponent* owner) : TGraphicControl(owner) {
  ControlStyleRef().Include(csOpaque);
  ControlStyleRef().Include(csReplicatable);
  SetBounds(0, 0, 100, 100);
}

void TGauge::SetKind(TGaugeKind value) {
  FKind = value;
  Invalidate();
}

void TGauge::SetMinValue(Integer value) {
  FMinValue = value;
  // std::clamp in SetProgress needs minimum <= maximum, so the other end moves first: with 0 to
  // 100 and progress 50, a minimum of 120 gives the range 120 to 120 and progress 120.
  if (FMaxValue < FMinValue)
    FMaxValue = FMinValue;
  SetProgress(FProgress);
  // SetProgress returns early when the value is unchanged, but the percentage may still have moved
  // with the range.
  Invalidate();
}

void TGauge::SetMaxValue(Integer value) {
  FMaxValue = value;
  if (FMinValue > FMaxValue)
    FMinValue = FMaxValue;
  SetProgress(FProgress);
  Invalidate();
}

void TGauge::SetProgress(Integer value) {
  value = std::clamp(value, FMinValue, FMaxValue);
  if (FProgress == value)
    return;
  FProgress = value;
  Invalidate();
}

Integer TGauge::PercentDone() const {
  if (FMaxValue <= FMinValue)
    return 0;
  // Widened before the multiplication so that the product with 100 can't overflow. The division
  // truncates: 2 of 3 gives 66.
  return Integer(static_cast<Int64>(FProgress - FMinValue) * 100 / (FMaxValue - FMinValue));
}

void TGauge::SetForeColor(TColor value) {
  FForeColor = value;
  Invalidate();
}

void TGauge::SetBackColor(TColor value) {
  FBackColor = value;
  Invalidate();
}

void TGauge::SetShowText(bool value) {
  FShowText = value;
  Invalidate();
}

void TGauge::SetBorderStyle(TBorderStyle value) {
  FBorderStyle = value;
  Invalidate();
}

void TGauge::Paint() {
  TCanvas* canvas = Canvas();
  TRect r = ClientRect();
  canvas->Brush()->SetStyle(bsSolid);
  if (FBorderStyle == bsSingle) {
    canvas->Brush()->SetColor(clBlack);
    canvas->FrameRect(r);
    r = Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
  }
  canvas->Brush()->SetColor(FBackColor);
  canvas->FillRect(r);
  const Integer percent = PercentDone();
  // The part of the area that shows progress; the text is drawn in the back
  // colour over it and in the fore colour over the rest.
  TRect done = r;
  switch (FKind) {
    case gkHorizontalBar:
      done.Right = r.Left + r.Width() * percent / 100;
      break;
    case gkVerticalBar:
      done.Top = r.Bottom - r.Height() * percent / 100;
      break;
    default:
      done = TRect{};
      break;
  }
  canvas->Brush()->SetColor(FForeColor);
  canvas->Pen()->SetColor(FForeColor);
  if (FKind == gkHorizontalBar || FKind == gkVerticalBar) {
    canvas->FillRect(done);
  } else if (FKind == gkPie || FKind == gkNeedle) {
    const Integer cx = (r.Left + r.Right) / 2;
    const Integer cy = FKind == gkPie ? (r.Top + r.Bottom) / 2 : r.Bottom;
    const double angle = std::numbers::pi * 2 * percent / 100.0;
    if (FKind == gkPie) {
      canvas->Brush()->SetColor(FBackColor);
      canvas->Ellipse(r);
      if (percent > 0) {
        canvas->Brush()->SetColor(FForeColor);
        // The wedge runs counter-clockwise from this point to twelve o'clock. Only its direction
        // counts: 25 percent gives sin 1 and cos 0, a point straight right of the centre.
        const Integer x = cx + Integer(std::lround(std::sin(angle) * r.Width()));
        const Integer y = cy - Integer(std::lround(std::cos(angle) * r.Height()));
        if (percent >= 100)
          canvas->Ellipse(r);
        else
          canvas->Pie(r.Left, r.Top, r.Right, r.Bottom, x, y, cx, r.Top);
      }
    } else {
      // The needle sweeps a half circle about the bottom centre: left at 0, up at 50, right at 100
      // percent.
      const double needle = std::numbers::pi * percent / 100.0;
      canvas->Pen()->SetWidth(2);
      canvas->MoveTo(cx, cy);
      canvas->LineTo(cx - Integer(std::lround(std::cos(needle) * (r.Width() / 2 - 2))),
                     cy - Integer(std::lround(std::sin(needle) * (r.Height() - 4))));
      canvas->Pen()->SetWidth(1);
    }
  }
  if (!FShowText)
    return;
  const AnsiString text = IntToStr(percent) + "%";
  canvas->Font()->Assign(Font());
  canvas->Brush()->SetStyle(bsClear);
  const Cardinal flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  // Each call lays out the same text in the whole of r and only the clip differs, so the two
  // colours meet exactly at the bar's edge, even inside a digit.
  auto drawClipped = [&](const TRect& clip, TColor color) {
    if (clip.Width() <= 0 || clip.Height() <= 0)
      return;
    const Integer saved = canvas->SaveDC();
    canvas->IntersectClipRect(clip);
    canvas->Font()->SetColor(color);
    TRect area = r;
    DrawText(canvas, text, -1, area, flags);
    canvas->RestoreDC(saved);
  };
  if (FKind == gkHorizontalBar || FKind == gkVerticalBar) {
    drawClipped(done, FBackColor);
    TRect rest = r;
    if (FKind == gkHorizontalBar)
      rest.Left = done.Right;
    else
      rest.Bottom = done.Top;
    drawClipped(rest, FForeColor);
  } else {
    drawClipped(r, FKind == gkText ? FForeColor : clBlack);
  }
}
