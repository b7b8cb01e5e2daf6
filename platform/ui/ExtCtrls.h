// Components of the extended controls unit that this layer provides: the
// timer component.
#pragma once

#include "platform/runtime/Classes.h"
#include "platform/runtime/Timers.h"

// Calls OnTimer on the main thread every Interval milliseconds while Enabled
// and OnTimer is assigned.
class TTimer : public TComponent {
  RUNTIME_CLASS(TTimer, TComponent)
 public:
  explicit TTimer(TComponent* owner);
  ~TTimer() override;

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);
  Cardinal Interval() const { return FInterval; }
  void SetInterval(Cardinal value);
  const TNotifyEvent& OnTimer() const { return FOnTimer; }
  void SetOnTimer(TNotifyEvent value);

 protected:
  virtual void Timer();

 private:
  void UpdateTimer();
  bool FEnabled = true;
  Cardinal FInterval = 1000;
  TNotifyEvent FOnTimer;
  TTimerID FTimerID = 0;
};
