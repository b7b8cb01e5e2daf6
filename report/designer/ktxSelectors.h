// The drop-down pickers of the designer's toolbar: the colour picker with
// its process-wide palette and the frame line style picker. Each lives in a
// popup form of its own that frees itself (and the picker) when it closes.
#pragma once

#include <array>

#include "platform/ui/ExtCtrls.h"

class TktxPopupForm;

class TktxCustomSelector : public TPanel {
  RUNTIME_CLASS(TktxCustomSelector, TPanel)
 public:
  // Opens the picker under anchor, the button that was pressed; the
  // picker's size is given by the subclass.
  TktxCustomSelector(TControl* anchor, Integer width, Integer height);

  TktxPopupForm* PopupForm() const { return FPopupForm; }
  // Where the mouse is: the highlight follows it.
  virtual void DoMouse(Integer x, Integer y, bool down) = 0;
  // The release: chooses what lies under the mouse.
  virtual void Choose(Integer x, Integer y) = 0;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseMove(TShiftState shift, Integer x, Integer y) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  // Hides the popup form after a choice.
  void HidePopup();

 private:
  TktxPopupForm* FPopupForm = nullptr;
};

// The 48 colours of the colour pickers, 6 rows of 8; slots 38 to 47 take
// the colours chosen in the colour dialog.
using TktxColorPalette = std::array<TColor, 48>;
TktxColorPalette& ktxColorPalette();
// Puts a colour from the colour dialog into the palette: unless it is there
// already, into the first free custom slot, or in place of the oldest.
void ktxAddPaletteColor(TColor color);

class TktxColorSelector : public TktxCustomSelector {
  RUNTIME_CLASS(TktxColorSelector, TktxCustomSelector)
 public:
  explicit TktxColorSelector(TControl* anchor);

  TColor Color = clNone;
  AnsiString OtherCaption = "Other...";
  TNotifyEvent OnColorChanged;

  void DoMouse(Integer x, Integer y, bool down) override;
  void Choose(Integer x, Integer y) override;
  const TRect& HighlightRect() const { return FHighlight; }

 protected:
  void Paint() override;

 private:
  // Runs the colour dialog; false when cancelled.
  bool ChooseOther();
  TRect FHighlight{};
};

class TktxLineSelector : public TktxCustomSelector {
  RUNTIME_CLASS(TktxLineSelector, TktxCustomSelector)
 public:
  explicit TktxLineSelector(TControl* anchor);

  // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 double.
  Integer Style = 0;
  TNotifyEvent OnStyleChanged;

  void DoMouse(Integer x, Integer y, bool down) override;
  void Choose(Integer x, Integer y) override;
  Integer HighlightRow() const { return FRow; }

 protected:
  void Paint() override;

 private:
  Integer FRow = -1;
  bool FPressed = false;
};
