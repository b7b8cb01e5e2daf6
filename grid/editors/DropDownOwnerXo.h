// The interface through which a drop-down (calendar, calculator, list)
// closes itself through the control that dropped it down, and the private
// messages of the drop-downs.
#pragma once

#include "platform/ui/Messages.h"

class IDropDownOwnerXo {
 public:
  virtual ~IDropDownOwnerXo() = default;
  // Closes the drop-down, taking its value when accept.
  virtual void CloseUp(bool accept) = 0;
};

// The grip side of a placed drop-down: wParam 0 left, 1 right, 2 top,
// 3 bottom.
inline constexpr UINT WM_DROPDOWN_GRIPSIDE = WM_USER + 100;
// A close-up without acceptance, posted so that a focus change completes
// first.
inline constexpr UINT WM_DROPDOWN_CLOSEUP = WM_USER + 101;
