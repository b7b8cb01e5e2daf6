#include "grid/editors/PropFilerXo.h"

#include <algorithm>
#include <vector>

#include "platform/runtime/SysUtils.h"
#include "platform/runtime/TypInfo.h"
#include "platform/ui/WidgetBridge.h"

RUNTIME_ENUM_TYPE(TWindowState, wsNormal, wsMinimized, wsMaximized)

namespace {

struct TInterceptorEntry {
  TClass Target;
  TClass Interceptor;
  TInterceptorFactory Factory;
};

std::vector<TInterceptorEntry>& Interceptors() {
  static std::vector<TInterceptorEntry> entries;
  return entries;
}

}  // namespace

void UnregisterPropertyInterceptor(TClass targetClass, TClass interceptorClass) {
  auto& entries = Interceptors();
  std::erase_if(entries, [&](const TInterceptorEntry& entry) {
    return entry.Target == targetClass && entry.Interceptor == interceptorClass;
  });
}

void RegisterPropertyInterceptor(TClass targetClass, TClass interceptorClass,
                                 TInterceptorFactory factory) {
  std::vector<TClass> earlier;
  for (const TInterceptorEntry& entry : Interceptors())
    if (entry.Target == targetClass)
      earlier.push_back(entry.Interceptor);
  for (TClass interceptor : earlier)
    UnregisterPropertyInterceptor(targetClass, interceptor);
  Interceptors().push_back({targetClass, interceptorClass, std::move(factory)});
}

TClass FindPropertyInterceptor(TClass targetClass) {
  for (const TInterceptorEntry& entry : Interceptors())
    if (entry.Target == targetClass)
      return entry.Interceptor;
  return nullptr;
}

// --- TFormStoragePropertyInterceptor -------------------------------------------------------

namespace {

// The bounds a form returns to when restored: a maximised or minimised
// window's own geometry is not what is worth keeping.
TRect NormalBoundsOf(const TCustomForm& form) {
  const TRect restored = form.RestoredBounds();
  if (form.WindowState() != wsNormal && restored.Width() > 0 && restored.Height() > 0)
    return restored;
  if (form.WindowState() != wsNormal && form.WindowHandle()) {
    // The window's geometry leaves out the frame the form's bounds include.
    const QRect normal = form.WindowHandle()->normalGeometry();
    const TRect frame = form.WindowManagerFrame();
    if (normal.isValid())
      return Rect(normal.left() - frame.Left, normal.top() - frame.Top,
                  normal.left() + normal.width() + frame.Right,
                  normal.top() + normal.height() + frame.Bottom);
  }
  return form.BoundsRect();
}

// A property the interceptor takes but never gives back.
TPropInfo WriteOnly(TPropInfo property) {
  property.Getter = nullptr;
  return property;
}

}  // namespace

// Starts from the form's normal bounds, resolution, state and active control.
TFormStoragePropertyInterceptor::TFormStoragePropertyInterceptor(TObject* target)
    : TStoragePropertyInterceptor(target) {
  if (TCustomForm* form = Form()) {
    const TRect normal = NormalBoundsOf(*form);
    FLeft = normal.Left;
    FTop = normal.Top;
    FWidth = normal.Width();
    FHeight = normal.Height();
    FPixelsPerInch = form->PixelsPerInch();
    FWindowState = form->WindowState();
    FActiveControl = form->ActiveControl();
  }
}

void TFormStoragePropertyInterceptor::SetLeft(Integer value) {
  FLeft = value;
  FPositionGiven = true;
}

void TFormStoragePropertyInterceptor::SetTop(Integer value) {
  FTop = value;
  FPositionGiven = true;
}

// The bounds go to the form's normal state: a maximised form stays so and
// returns to them when restored. A centred form with a given position is
// not centred again.
void TFormStoragePropertyInterceptor::Readed() {
  TStoragePropertyInterceptor::Readed();
  const Integer screenPpi = Screen->PixelsPerInch();
  if (FPixelsPerInch > 0) {
    FHeight = MulDiv(FHeight, screenPpi, FPixelsPerInch);
    FLeft = MulDiv(FLeft, screenPpi, FPixelsPerInch);
    FTop = MulDiv(FTop, screenPpi, FPixelsPerInch);
    FWidth = MulDiv(FWidth, screenPpi, FPixelsPerInch);
  }
  TCustomForm* form = Form();
  if (!form)
    return;
  form->SetWindowState(FWindowState);
  form->SetRestoredBounds(Bounds(FLeft, FTop, FWidth, FHeight));
  const TPosition position = form->Position();
  if ((position == poScreenCenter || position == poDesktopCenter) &&
      !form->ComponentState().Contains(csDesigning) && FPositionGiven)
    form->SetPosition(poDesigned);
  RestoreActiveControl(*form);
}

// The stored control is the one the form focuses when it is next
// activated. Restoring never moves the focus of a form in use, and a
// control that cannot take the focus now (disabled, hidden, on another
// form) is left out rather than failing the restore.
void TFormStoragePropertyInterceptor::RestoreActiveControl(TCustomForm& form) const {
  if (!FActiveControl || FActiveControl == form.ActiveControl() || form.Active())
    return;
  if (GetParentForm(FActiveControl) == &form && FActiveControl->CanFocus())
    form.SetActiveControl(FActiveControl);
}

namespace {
[[maybe_unused]] const bool kFormInterceptorRegistered = [] {
  RegisterPropertyInterceptor(TCustomForm::StaticClass(),
                              TFormStoragePropertyInterceptor::StaticClass(),
                              [](TObject* target) -> std::unique_ptr<TStoragePropertyInterceptor> {
                                return std::make_unique<TFormStoragePropertyInterceptor>(target);
                              });
  return true;
}();
}  // namespace

[[maybe_unused]] const bool kTFormStoragePropertyInterceptorProperties =
    RegisterProperties<TFormStoragePropertyInterceptor>(
        Property("Left", &TFormStoragePropertyInterceptor::Left,
                 &TFormStoragePropertyInterceptor::SetLeft),
        Property("Top", &TFormStoragePropertyInterceptor::Top,
                 &TFormStoragePropertyInterceptor::SetTop),
        Property("Width", &TFormStoragePropertyInterceptor::Width,
                 &TFormStoragePropertyInterceptor::SetWidth),
        Property("Height", &TFormStoragePropertyInterceptor::Height,
                 &TFormStoragePropertyInterceptor::SetHeight),
        WriteOnly(Property("PixelsPerInch", &TFormStoragePropertyInterceptor::PixelsPerInch,
                           &TFormStoragePropertyInterceptor::SetPixelsPerInch)),
        WriteOnly(Property("WindowState", &TFormStoragePropertyInterceptor::WindowState,
                           &TFormStoragePropertyInterceptor::SetWindowState)),
        WriteOnly(Property("ActiveControl", &TFormStoragePropertyInterceptor::ActiveControl,
                           &TFormStoragePropertyInterceptor::SetActiveControl)));
