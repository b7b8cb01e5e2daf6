// Property-storage interceptors: an interceptor is made for a live object
// (its target), takes stored values through its own published properties
// and applies them to the target in one step, Readed. A registry pairs
// target classes with interceptor classes; the form interceptor restores a
// form's position, size, window state and active control, scaled to the
// screen's resolution.
#pragma once

#include <memory>

#include "platform/ui/Forms.h"

class TStoragePropertyInterceptor : public TPersistent {
  RUNTIME_CLASS(TStoragePropertyInterceptor, TPersistent)
 public:
  explicit TStoragePropertyInterceptor(TObject* target) : FTarget(target) {}

  TObject* Target() const { return FTarget; }
  virtual bool CanStore() { return true; }
  // Applies the given values to the target.
  virtual void Readed() {}

 private:
  TObject* FTarget;
};

using TInterceptorFactory = std::function<std::unique_ptr<TStoragePropertyInterceptor>(TObject*)>;

// Pairs a target class with an interceptor class; an earlier interceptor of
// the same target class is replaced.
void RegisterPropertyInterceptor(TClass targetClass, TClass interceptorClass,
                                 TInterceptorFactory factory);
void UnregisterPropertyInterceptor(TClass targetClass, TClass interceptorClass);
// The interceptor class registered for a target class, or nullptr.
TClass FindPropertyInterceptor(TClass targetClass);

// Restores a form's bounds (in its normal state), window state and active
// control.
class TFormStoragePropertyInterceptor : public TStoragePropertyInterceptor {
  RUNTIME_CLASS(TFormStoragePropertyInterceptor, TStoragePropertyInterceptor)
 public:
  explicit TFormStoragePropertyInterceptor(TObject* target);

  Integer Left() const { return FLeft; }
  void SetLeft(Integer value);
  Integer Top() const { return FTop; }
  void SetTop(Integer value);
  Integer Width() const { return FWidth; }
  void SetWidth(Integer value) { FWidth = value; }
  Integer Height() const { return FHeight; }
  void SetHeight(Integer value) { FHeight = value; }
  // Written only: the values are given, never stored back.
  Integer PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(Integer value) { FPixelsPerInch = value; }
  TWindowState WindowState() const { return FWindowState; }
  void SetWindowState(TWindowState value) { FWindowState = value; }
  TWinControl* ActiveControl() const { return FActiveControl; }
  void SetActiveControl(TWinControl* value) { FActiveControl = value; }

  void Readed() override;

 private:
  TCustomForm* Form() const { return dynamic_cast<TCustomForm*>(Target()); }
  void RestoreActiveControl(TCustomForm& form) const;

  Integer FLeft = 0;
  Integer FTop = 0;
  Integer FWidth = 0;
  Integer FHeight = 0;
  Integer FPixelsPerInch = 96;
  TWindowState FWindowState = wsNormal;
  TWinControl* FActiveControl = nullptr;
  bool FPositionGiven = false;
};
