// The month calendar that date editors drop down under themselves: a
// borderless popup that tells its owner (IDropDownOwnerXo) when the user
// picked a date or left it.
#pragma once

#include "grid/editors/DropDownOwnerXo.h"
#include "platform/ui/MonthCalendar.h"

class TPopupMonthCalendarXo : public TMonthCalendar {
  RUNTIME_CLASS(TPopupMonthCalendarXo, TMonthCalendar)
 public:
  explicit TPopupMonthCalendarXo(TComponent* owner);

  // 2 with the 3-D look, else 0.
  Integer BorderWidthXo() const { return Ctl3D() ? 2 : 0; }

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void Dispatch(TMessage& message) override;
  void Paint() override;
  void KeyDown(Word& key, TShiftState shift) override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  bool DoMouseWheelDown(TShiftState shift, TPoint mousePos) override;
  bool DoMouseWheelUp(TShiftState shift, TPoint mousePos) override;
  bool CanAutoSize(Integer& newWidth, Integer& newHeight) override;
  virtual void DrawBorder();

 private:
  void CloseUp(bool accept);
  void FitToMonth();

  DWORD FViewAtMouseDown = MCMV_MONTH;
};
