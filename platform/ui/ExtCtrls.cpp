#include "platform/ui/ExtCtrls.h"

TTimer::TTimer(TComponent* owner) : TComponent(owner) {}

TTimer::~TTimer() {
  if (FTimerID)
    KillTimer(FTimerID);
}

void TTimer::SetEnabled(bool value) {
  if (FEnabled == value)
    return;
  FEnabled = value;
  UpdateTimer();
}

void TTimer::SetInterval(Cardinal value) {
  if (FInterval == value)
    return;
  FInterval = value;
  UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent value) {
  FOnTimer = std::move(value);
  UpdateTimer();
}

void TTimer::UpdateTimer() {
  if (FTimerID) {
    KillTimer(FTimerID);
    FTimerID = 0;
  }
  if (FEnabled && FInterval > 0 && FOnTimer)
    FTimerID = SetTimer(FInterval, [this](TTimerID) { Timer(); });
}

void TTimer::Timer() {
  if (FOnTimer)
    FOnTimer(this);
}
