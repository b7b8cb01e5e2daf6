// Hints: the small yellow window that shows a control's Hint when the mouse
// rests on the control for the application's HintPause, and hides again
// after HintHidePause, on a click or a key. Before it shows, the control gets
// CM_HINTSHOW with the THintInfo it may change (the text, the place, the
// window's width) or refuse (a non-zero answer).
#pragma once

#include <functional>
#include <memory>

#include "platform/ui/Controls.h"

class THintWindow : public TCustomControl {
  RUNTIME_CLASS(THintWindow, TCustomControl)
 public:
  explicit THintWindow(TComponent* owner);
  // The size the hint needs, as a rectangle at (0, 0), wrapping the text at
  // maxWidth.
  virtual TRect CalcHintRect(Integer maxWidth, const AnsiString& hint, void* data);
  // Shows the hint in rect (screen coordinates, kept on the screen).
  virtual void ActivateHint(TRect rect, const AnsiString& hint);
  // Hides the hint.
  void ReleaseHandle();

 protected:
  void CreateParams(TCreateParams& params) override;
  void Paint() override;
};

struct THintInfo {
  TControl* HintControl = nullptr;
  TPoint HintPos;  // screen point of the hint's top left
  Integer HintMaxWidth = 0;
  TColor HintColor = clInfoBk;
  TRect CursorRect;  // client rectangle of the control where the hint stays
  TPoint CursorPos;  // client point of the mouse
  Integer ReshowTimeout = 0;
  Integer HideTimeout = 0;
  AnsiString HintStr;
  void* HintData = nullptr;
  // Makes the window the hint shows in; empty: the plain hint window.
  std::function<std::unique_ptr<THintWindow>()> HintWindowClass;
};

// The parts of a hint "short|long": the short part shows in the hint
// window, the long one goes to Application->Hint (the status line).
AnsiString GetShortHint(const AnsiString& hint);
AnsiString GetLongHint(const AnsiString& hint);

// The hint window the application shows now (nullptr when none shows).
THintWindow* ActiveHintWindow();
// Hides the hint and forgets the control under the mouse.
void CancelHint();
// Watches the queued mouse and key messages for the hints (the menus'
// message filter calls it for every queued message).
void HandleHintMessage(const TMsg& msg);
