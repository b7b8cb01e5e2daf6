// Standard controls of this unit that hold or label other controls: the
// label (a graphic control with alignment, layout, word wrap, transparency
// and an accelerator that focuses its FocusControl), the group box and the
// scroll box.
#pragma once

#include "platform/ui/Controls.h"

enum class TTextLayout { tlTop, tlCenter, tlBottom };
using enum TTextLayout;

// The text of a caption: "&x" underlines x and makes it the accelerator,
// "&&" is a plain "&".
class TCustomLabel : public TGraphicControl {
  RUNTIME_CLASS(TCustomLabel, TGraphicControl)
 public:
  explicit TCustomLabel(TComponent* owner);

  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment value);
  TTextLayout Layout() const { return FLayout; }
  void SetLayout(TTextLayout value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool value);
  // A transparent label paints only its text over what lies beneath.
  bool Transparent() const { return !ControlStyle().Contains(csOpaque); }
  void SetTransparent(bool value);
  bool ShowAccelChar() const { return FShowAccelChar; }
  void SetShowAccelChar(bool value);
  // The control that the accelerator focuses.
  TWinControl* FocusControl() const { return FFocusControl; }
  void SetFocusControl(TWinControl* value);
  void SetAutoSize(bool value) override;

 protected:
  void Paint() override;
  // Draws (or with DT_CALCRECT measures) the caption in rect.
  virtual void DoDrawText(TRect& rect, Cardinal flags);
  virtual AnsiString GetLabelText() const { return Caption(); }
  // Fits the bounds to the text when AutoSize is on (only the height when
  // the text wraps).
  virtual void AdjustBounds();
  void Dispatch(TMessage& message) override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  void CMDialogChar(TMessage& message);
  TAlignment FAlignment = taLeftJustify;
  TTextLayout FLayout = tlTop;
  bool FWordWrap = false;
  bool FShowAccelChar = true;
  TWinControl* FFocusControl = nullptr;
};

class TLabel : public TCustomLabel {
  RUNTIME_CLASS(TLabel, TCustomLabel)
 public:
  using TCustomLabel::TCustomLabel;
};

// A frame with a caption on its top edge around a group of controls.
class TCustomGroupBox : public TCustomControl {
  RUNTIME_CLASS(TCustomGroupBox, TCustomControl)
 public:
  explicit TCustomGroupBox(TComponent* owner);
  void AdjustClientRect(TRect& rect) override;

 protected:
  void Paint() override;
  void Dispatch(TMessage& message) override;
};

class TGroupBox : public TCustomGroupBox {
  RUNTIME_CLASS(TGroupBox, TCustomGroupBox)
 public:
  using TCustomGroupBox::TCustomGroupBox;
};

// A bordered area whose controls scroll when they do not fit.
class TScrollBox : public TScrollingWinControl {
  RUNTIME_CLASS(TScrollBox, TScrollingWinControl)
 public:
  explicit TScrollBox(TComponent* owner);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  // bsSingle (the default) gives the sunken client edge, bsNone no border.
  void SetBorderStyle(TBorderStyle value);

 protected:
  void CreateParams(TCreateParams& params) override;

 private:
  TBorderStyle FBorderStyle = bsSingle;
};

// A canvas for measuring text outside painting (a one-pixel bitmap's).
TCanvas* MeasureCanvas();
