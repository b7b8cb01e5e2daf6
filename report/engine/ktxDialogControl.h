// The base of report objects that wrap a window control of a dialog page:
// the control follows the object's bounds, font, visibility and name, and
// its window hangs on the parent control or on the hidden host form.
#pragma once

#include <functional>
#include <memory>

#include "platform/ui/Controls.h"
#include "report/engine/ktxComponent.h"

class TktxDialogPage;

class TktxDialogControl : public TktxReportComponent {
  RUNTIME_CLASS(TktxDialogControl, TktxReportComponent)
 public:
  explicit TktxDialogControl(TComponent* owner);
  ~TktxDialogControl() override;

  // The wrapped control, made by the concrete class; owned.
  TControl* Control() const { return FControl.get(); }
  void SetControl(std::unique_ptr<TControl> control);

  void SetParent(TktxComponent* value) override;
  void SetLeft(Extended value) override;
  void SetTop(Extended value) override;
  void SetWidth(Extended value) override;
  void SetHeight(Extended value) override;
  void SetParentFont(bool value) override;
  void SetVisible(bool value) override;
  void FontChanged() override;
  void SetName(const AnsiString& value) override;
  // The control's place as a button-face box (the window layer cannot yet
  // paint a control into a bitmap).
  void Draw(TCanvas* canvas, Extended scaleX, Extended scaleY, Extended offsetX,
            Extended offsetY) override;

  AnsiString Caption() const;
  void SetCaption(const AnsiString& value);
  void SetColor(TColor value);
  bool Enabled() const;
  void SetEnabled(bool value);
  AnsiString Hint() const;
  void SetHint(const AnsiString& value);
  bool ShowHint() const;
  void SetShowHint(bool value);
  Integer GroupIndex = 0;
  // Called with the page when the page's window is activated; unset by
  // default.
  std::function<void(TktxDialogPage* page)> ActivationHook;
  bool FontStored() const { return !ParentFont(); }

 private:
  void PlaceControl();
  std::unique_ptr<TControl> FControl;
};
