/*
 * Keeps a report object and the window control it owns in step. Each overridden setter calls the
 * base class first and then passes the result to the control, if there is one. Parent changes and
 * a new control both lead to PlaceControl, which picks the window the control hangs on. Caption,
 * hint, colour and enabled state live in the control itself, so without one their setters do
 * nothing and their getters return fixed answers.
 */
#include "report/engine/ktxDialogControl.h"

#include <cmath>

#include <QPainter>
#include <QWidget>

#include "platform/runtime/TypInfo.h"
#include "platform/ui/WidgetBridge.h"
#include "report/engine/ktxHostForm.h"
#include "report/engine/ktxPage.h"

namespace {

[[maybe_unused]] const bool kDialogControlProperties = RegisterProperties<TktxDialogControl>(
    Property("Left", &TktxComponent::Left, &TktxComponent::SetLeft),
    Property("Top", &TktxComponent::Top, &TktxComponent::SetTop),
    Property("Width", &TktxComponent::Width, &TktxComponent::SetWidth),
    Property("Height", &TktxComponent::Height, &TktxComponent::SetHeight),
    Property("Font", &TktxComponent::Font, &TktxComponent::SetFont)
        .Stored(&TktxDialogControl::FontStored),
    Property("GroupIndex", &TktxDialogControl::GroupIndex, &TktxDialogControl::GroupIndex)
        .Default(0),
    Property("ParentFont", &TktxComponent::ParentFont, &TktxComponent::SetParentFont).Default(true),
    Property("Enabled", &TktxDialogControl::Enabled, &TktxDialogControl::SetEnabled).Default(true),
    Property("Hint", &TktxDialogControl::Hint, &TktxDialogControl::SetHint),
    Property("ShowHint", &TktxDialogControl::ShowHint, &TktxDialogControl::SetShowHint),
    Property("Visible", &TktxComponent::Visible, &TktxComponent::SetVisible).Default(true));

// Halves go to the even neighbour in the default rounding mode: 10.5 gives 10 and 11.5 gives 12.
Integer Rounded(Extended value) {
  return Integer(std::nearbyint(value));
}

// The control paints itself into the bitmap as it would on screen: a
// windowed control with its child windows, another by its erase and paint
// messages.
void PaintControlInto(TControl& control, TBitmap& bitmap) {
  // A control of no size has nothing to show, and an empty bitmap cannot
  // be painted on.
  if (bitmap.Width() <= 0 || bitmap.Height() <= 0)
    return;
  QPainter* painter = bitmap.Canvas()->Painter();
  if (auto* window = dynamic_cast<TWinControl*>(&control)) {
    // Rendering needs an existing window, and the control may not have made its own yet.
    window->HandleNeeded();
    // Only DrawChildren is passed, without DrawWindowBackground; Draw has already filled the
    // bitmap with the button-face colour.
    window->WindowHandle()->render(painter, QPoint(), QRegion(), QWidget::DrawChildren);
    return;
  }
  // A control without a window paints through messages. The painter travels in the parameter where
  // a device context is customary, and the erase comes first so that it does not wipe out the
  // painting.
  control.Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(painter), 0);
  control.Perform(WM_PAINT, reinterpret_cast<WPARAM>(painter), 0);
}

}  // namespace

TktxDialogControl::TktxDialogControl(TComponent* owner) : TktxReportComponent(owner) {}

// The child objects go first, while this control (the parent window of
// theirs) still lives: a window control takes its child controls with it,
// and theirs would be freed twice.
TktxDialogControl::~TktxDialogControl() {
  Clear();
}

void TktxDialogControl::SetControl(std::unique_ptr<TControl> control) {
  // Assigning frees the control held before; passing null simply removes it.
  FControl = std::move(control);
  if (!FControl)
    return;
  // Setters called before there was a control reached the object alone, so its bounds and
  // visibility are handed over now.
  FControl->SetBounds(Rounded(Left()), Rounded(Top()), Rounded(Width()), Rounded(Height()));
  FControl->SetVisible(Visible());
  PlaceControl();
}

// Runs from both SetControl and SetParent because either may come first. A parent object offers
// its control if that is a windowed one, a dialog page offers its form, and in all other cases the
// hidden host form takes the control, so it has a parent even outside a page.
void TktxDialogControl::PlaceControl() {
  if (!FControl)
    return;
  auto* parentControl = dynamic_cast<TktxDialogControl*>(Parent());
  auto* dialogPage = dynamic_cast<TktxDialogPage*>(Parent());
  TWinControl* parentWindow = parentControl ? dynamic_cast<TWinControl*>(parentControl->Control())
                                            : (dialogPage ? dialogPage->Form() : nullptr);
  FControl->SetParent(parentWindow ? parentWindow : GetHiddenHostForm());
}

void TktxDialogControl::SetParent(TktxComponent* value) {
  // The base call must come first, since PlaceControl reads the new Parent.
  TktxReportComponent::SetParent(value);
  PlaceControl();
}

void TktxDialogControl::SetLeft(Extended value) {
  TktxReportComponent::SetLeft(value);
  // Reads the position back instead of using the argument, so the control gets whatever the base
  // setter made of it. The three setters below do the same.
  if (FControl)
    FControl->SetLeft(Rounded(Left()));
}

void TktxDialogControl::SetTop(Extended value) {
  TktxReportComponent::SetTop(value);
  if (FControl)
    FControl->SetTop(Rounded(Top()));
}

void TktxDialogControl::SetWidth(Extended value) {
  TktxReportComponent::SetWidth(value);
  if (FControl)
    FControl->SetWidth(Rounded(Width()));
}

void TktxDialogControl::SetHeight(Extended value) {
  TktxReportComponent::SetHeight(value);
  if (FControl)
    FControl->SetHeight(Rounded(Height()));
}

void TktxDialogControl::SetParentFont(bool value) {
  TktxReportComponent::SetParentFont(value);
  if (FControl)
    FControl->SetParentFont(value);
}

void TktxDialogControl::SetVisible(bool value) {
  TktxReportComponent::SetVisible(value);
  if (FControl)
    FControl->SetVisible(value);
}

void TktxDialogControl::FontChanged() {
  TktxReportComponent::FontChanged();
  if (FControl)
    FControl->SetFont(Font());
}

void TktxDialogControl::SetName(const AnsiString& value) {
  // Has to be worked out before the rename, as it compares the caption with the old name. A
  // control named Button1 and captioned Button1 follows a rename to Ok, while one captioned Print
  // keeps its caption. During loading the caption is left alone.
  const bool followName = FControl && FControl->ControlStyle().Contains(csSetCaption) &&
                          FControl->Caption() == Name() && !IsLoadingNow();
  TktxReportComponent::SetName(value);
  if (followName)
    FControl->SetCaption(value);
}

void TktxDialogControl::Draw(TCanvas* canvas, Extended, Extended, Extended, Extended) {
  if (!FControl)
    return;
  // The control is painted into a bitmap of its own size first and then placed at the object's
  // absolute position, without scaling.
  TBitmap bitmap(Rounded(Width()), Rounded(Height()));
  bitmap.Canvas()->Brush()->SetColor(clBtnFace);
  bitmap.Canvas()->FillRect(TRect{0, 0, bitmap.Width(), bitmap.Height()});
  PaintControlInto(*FControl, bitmap);
  canvas->Draw(Rounded(AbsLeft()), Rounded(AbsTop()), &bitmap);
}

AnsiString TktxDialogControl::Caption() const {
  return FControl ? FControl->Caption() : AnsiString();
}

void TktxDialogControl::SetCaption(const AnsiString& value) {
  if (FControl)
    FControl->SetCaption(value);
}

void TktxDialogControl::SetColor(TColor value) {
  if (FControl)
    FControl->SetColor(value);
}

bool TktxDialogControl::Enabled() const {
  // An object without a control counts as enabled, which agrees with the property's registered
  // default.
  return !FControl || FControl->Enabled();
}

void TktxDialogControl::SetEnabled(bool value) {
  if (FControl)
    FControl->SetEnabled(value);
}

AnsiString TktxDialogControl::Hint() const {
  return FControl ? FControl->Hint() : AnsiString();
}

void TktxDialogControl::SetHint(const AnsiString& value) {
  if (FControl)
    FControl->SetHint(value);
}

bool TktxDialogControl::ShowHint() const {
  return FControl && FControl->ShowHint();
}

void TktxDialogControl::SetShowHint(bool value) {
  if (FControl)
    FControl->SetShowHint(value);
}
