// The gauge: a progress display as text, a bar, a pie or a needle, with the
// percentage written over it.
#pragma once

#include "platform/ui/Controls.h"

enum class TGaugeKind { gkText, gkHorizontalBar, gkVerticalBar, gkPie, gkNeedle };
using enum TGaugeKind;

class TGauge : public TGraphicControl {
  RUNTIME_CLASS(TGauge, TGraphicControl)
 public:
  explicit TGauge(TComponent* owner);

  TGaugeKind Kind() const { return FKind; }
  void SetKind(TGaugeKind value);
  Integer MinValue() const { return FMinValue; }
  void SetMinValue(Integer value);
  Integer MaxValue() const { return FMaxValue; }
  void SetMaxValue(Integer value);
  Integer Progress() const { return FProgress; }
  // Clamped to [MinValue, MaxValue].
  void SetProgress(Integer value);
  void AddProgress(Integer value) { SetProgress(FProgress + value); }
  // The progress in whole percent of the range (0 for an empty range).
  Integer PercentDone() const;
  TColor ForeColor() const { return FForeColor; }
  void SetForeColor(TColor value);
  TColor BackColor() const { return FBackColor; }
  void SetBackColor(TColor value);
  bool ShowText() const { return FShowText; }
  void SetShowText(bool value);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle value);

 protected:
  void Paint() override;

 private:
  TGaugeKind FKind = gkHorizontalBar;
  Integer FMinValue = 0;
  Integer FMaxValue = 100;
  Integer FProgress = 0;
  TColor FForeColor = clBlack;
  TColor FBackColor = clWhite;
  bool FShowText = true;
  TBorderStyle FBorderStyle = bsSingle;
};
