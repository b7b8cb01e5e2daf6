// The button controls: TButtonControl, TButton (default and cancel buttons,
// modal result, the default-button look that follows the focus), TCheckBox,
// TRadioButton, TSpeedButton (groups, Down, AllowAllUp, glyphs with several
// images, flat look), TBitBtn (a button with a glyph) and TUpDown (a spin
// button bound to an associate edit). All are painted by the controls
// themselves with the theme primitives.
#pragma once

#include <memory>

#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Themes.h"

// A windowed control that is clicked: the base of push buttons, check boxes
// and radio buttons.
class TButtonControl : public TCustomControl {
  RUNTIME_CLASS(TButtonControl, TCustomControl)
 public:
  explicit TButtonControl(TComponent* owner);

  bool Checked() const { return GetChecked(); }
  void SetChecked(bool value) { SetCheckedValue(value); }
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool value);

 protected:
  virtual bool GetChecked() const { return false; }
  virtual void SetCheckedValue(bool) {}
  // While set, a change of Checked fires no OnClick.
  bool ClicksDisabled() const { return FClicksDisabled; }
  void SetClicksDisabled(bool value) { FClicksDisabled = value; }
  void Dispatch(TMessage& message) override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  // The theme state the control paints in.
  TThemedState ThemedState() const;
  // Draws the caption in rect (the accelerator underlined); answers the
  // rectangle the text took.
  TRect DrawCaption(const TRect& rect, Cardinal format);
  // Paints a check box or radio button: the background, the mark drawn by
  // drawMark in the box at the left, then the caption with its focus frame.
  void PaintMarkAndCaption(const std::function<void(TCanvas*, const TRect&)>& drawMark);

  bool FPressed = false;
  bool FHot = false;

 private:
  bool FClicksDisabled = false;
  bool FWordWrap = false;
};

class TButton : public TButtonControl {
  RUNTIME_CLASS(TButton, TButtonControl)
 public:
  explicit TButton(TComponent* owner);

  // Enter clicks the default button unless another button has the focus.
  bool Default() const { return FDefault; }
  void SetDefault(bool value);
  // Escape clicks the cancel button.
  bool Cancel() const { return FCancel; }
  void SetCancel(bool value) { FCancel = value; }
  // A click sets the form's ModalResult to this.
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult value) { FModalResult = value; }
  // Whether the button answers Enter and looks it: the focused button, or
  // the default one while no other button has the focus.
  bool Active() const { return FActive; }
  void Click() override;

 protected:
  void Dispatch(TMessage& message) override;
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyUp(Word& key, TShiftState shift) override;
  void Paint() override;
  // The face and frame of the button; descendants add their content.
  void PaintFace(TRect& content);

 private:
  bool FDefault = false;
  bool FCancel = false;
  bool FActive = false;
  TModalResult FModalResult = mrNone;
};

class TCheckBox : public TButtonControl {
  RUNTIME_CLASS(TCheckBox, TButtonControl)
 public:
  explicit TCheckBox(TComponent* owner);

  TCheckBoxState State() const { return FState; }
  void SetState(TCheckBoxState value);
  bool AllowGrayed() const { return FAllowGrayed; }
  void SetAllowGrayed(bool value) { FAllowGrayed = value; }

 protected:
  bool GetChecked() const override { return FState == cbChecked; }
  void SetCheckedValue(bool value) override { SetState(value ? cbChecked : cbUnchecked); }
  // Unchecked goes to grayed (when allowed) or checked, checked to
  // unchecked, grayed to checked.
  virtual void Toggle();
  void Dispatch(TMessage& message) override;
  void KeyUp(Word& key, TShiftState shift) override;
  void Paint() override;

 private:
  TCheckBoxState FState = cbUnchecked;
  bool FAllowGrayed = false;
};

class TRadioButton : public TButtonControl {
  RUNTIME_CLASS(TRadioButton, TButtonControl)
 public:
  explicit TRadioButton(TComponent* owner);

 protected:
  bool GetChecked() const override { return FChecked; }
  // Checking one button unchecks the other radio buttons of its parent.
  void SetCheckedValue(bool value) override;
  void Dispatch(TMessage& message) override;
  void KeyUp(Word& key, TShiftState shift) override;
  void Paint() override;

 private:
  bool FocusedByArrowKey(HWND previous) const;

  bool FChecked = false;
};

enum class TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
using enum TButtonLayout;
enum class TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };
using enum TButtonState;

// Draws a glyph of numGlyphs images side by side (up, disabled, pressed,
// down) and a caption in rect, laid out as a button shows them. The colour
// of the glyph's bottom-left pixel is transparent.
void DrawButtonGlyph(TCanvas* canvas, const TRect& rect, TBitmap* glyph, Integer numGlyphs,
                     TButtonState state, const AnsiString& caption, TButtonLayout layout,
                     Integer margin, Integer spacing);

class TSpeedButton : public TGraphicControl {
  RUNTIME_CLASS(TSpeedButton, TGraphicControl)
 public:
  explicit TSpeedButton(TComponent* owner);
  ~TSpeedButton() override;

  // Buttons of a parent with the same GroupIndex above 0 are down one at a
  // time; 0 makes a plain button that is never down.
  Integer GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(Integer value);
  bool Down() const { return FDown; }
  void SetDown(bool value);
  // Whether the down button of a group comes up when clicked again.
  bool AllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool value);
  bool Flat() const { return FFlat; }
  void SetFlat(bool value);
  TBitmap* Glyph() const { return FGlyph.get(); }
  void SetGlyph(TBitmap* value);
  Integer NumGlyphs() const { return FNumGlyphs; }
  void SetNumGlyphs(Integer value);
  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout value);
  Integer Margin() const { return FMargin; }
  void SetMargin(Integer value);
  Integer Spacing() const { return FSpacing; }
  void SetSpacing(Integer value);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool value);
  bool MouseInControl() const { return FMouseInControl; }
  void Click() override;

 protected:
  void Paint() override;
  void Dispatch(TMessage& message) override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseMove(TShiftState shift, Integer x, Integer y) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;

  TButtonState FState = bsUp;
  bool FMouseInControl = false;
  bool FDragging = false;

 private:
  void UpdateExclusive();

  Integer FGroupIndex = 0;
  bool FDown = false;
  bool FAllowAllUp = false;
  bool FFlat = false;
  std::unique_ptr<TBitmap> FGlyph;
  Integer FNumGlyphs = 1;
  TButtonLayout FLayout = blGlyphLeft;
  Integer FMargin = -1;
  Integer FSpacing = 4;
  bool FTransparent = true;
};

enum class TBitBtnKind {
  bkCustom,
  bkOK,
  bkCancel,
  bkHelp,
  bkYes,
  bkNo,
  bkClose,
  bkAbort,
  bkRetry,
  bkIgnore,
  bkAll
};
using enum TBitBtnKind;

// A push button with a glyph beside its caption.
class TBitBtn : public TButton {
  RUNTIME_CLASS(TBitBtn, TButton)
 public:
  explicit TBitBtn(TComponent* owner);
  ~TBitBtn() override;

  TBitmap* Glyph() const { return FGlyph.get(); }
  void SetGlyph(TBitmap* value);
  Integer NumGlyphs() const { return FNumGlyphs; }
  void SetNumGlyphs(Integer value);
  // A standard kind sets the caption and the modal result (and Default or
  // Cancel) of that button.
  TBitBtnKind Kind() const { return FKind; }
  void SetKind(TBitBtnKind value);
  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout value);
  Integer Margin() const { return FMargin; }
  void SetMargin(Integer value);
  Integer Spacing() const { return FSpacing; }
  void SetSpacing(Integer value);

 protected:
  void Paint() override;

 private:
  std::unique_ptr<TBitmap> FGlyph;
  Integer FNumGlyphs = 1;
  TBitBtnKind FKind = bkCustom;
  TButtonLayout FLayout = blGlyphLeft;
  Integer FMargin = -1;
  Integer FSpacing = 4;
};

enum class TUDBtnType { btNext, btPrev };
using enum TUDBtnType;
enum class TUDOrientation { udHorizontal, udVertical };
using enum TUDOrientation;
enum class TUDAlignButton { udLeft, udRight };
using enum TUDAlignButton;

using TUDClickEvent = std::function<void(TObject* sender, TUDBtnType button)>;
using TUDChangingEvent = std::function<void(TObject* sender, bool& allowChange)>;

// A pair of arrow buttons that step Position between Min and Max and show
// it in the Associate control's text.
class TUpDown : public TCustomControl {
  RUNTIME_CLASS(TUpDown, TCustomControl)
 public:
  explicit TUpDown(TComponent* owner);
  ~TUpDown() override;

  SmallInt Min() const { return FMin; }
  void SetMin(SmallInt value);
  SmallInt Max() const { return FMax; }
  void SetMax(SmallInt value);
  SmallInt Position() const;
  void SetPosition(SmallInt value);
  Integer Increment() const { return FIncrement; }
  void SetIncrement(Integer value) { FIncrement = value; }
  bool Wrap() const { return FWrap; }
  void SetWrap(bool value) { FWrap = value; }
  // Up and Down in the associate step the position.
  bool ArrowKeys() const { return FArrowKeys; }
  void SetArrowKeys(bool value) { FArrowKeys = value; }
  // Thousand separators in the associate's text.
  bool Thousands() const { return FThousands; }
  void SetThousands(bool value);
  TUDOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TUDOrientation value);
  TUDAlignButton AlignButton() const { return FAlignButton; }
  void SetAlignButton(TUDAlignButton value);
  // The control beside which the up-down sits and whose text shows the
  // position.
  TWinControl* Associate() const { return FAssociate; }
  void SetAssociate(TWinControl* value);

  TUDClickEvent OnClick;
  TUDChangingEvent OnChanging;

 protected:
  void Paint() override;
  void Dispatch(TMessage& message) override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void Notification(TComponent* component, TOperation operation) override;
  virtual bool CanChange();
  // Steps the position one increment (reading the associate's text first).
  virtual void Step(TUDBtnType button);

 private:
  void UpdateAssociate();
  void PlaceBesideAssociate();
  void ReadAssociate();
  void AssociateWndProc(TMessage& message);

  SmallInt FMin = 0;
  SmallInt FMax = 100;
  SmallInt FPosition = 0;
  Integer FIncrement = 1;
  bool FWrap = false;
  bool FArrowKeys = true;
  bool FThousands = true;
  TUDOrientation FOrientation = udVertical;
  TUDAlignButton FAlignButton = udRight;
  TWinControl* FAssociate = nullptr;
  std::function<void(TMessage&)> FAssociateProc;
  Integer FPressedPart = 0;
};
