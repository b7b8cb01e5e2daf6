// The buttons at the right edge of an editor (and of a grid column's cell
// editor): the settings of one button, its preset variants, the button
// collection, the per-state images, the action link and the button control
// that paints and operates one button, with auto-repeat for up-down pairs.
#pragma once

#include <functional>
#include <memory>

#include "grid/editors/ButtonPainting.h"
#include "platform/runtime/Collections.h"
#include "platform/runtime/TypInfo.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/Menus.h"

enum class TEditButtonStyleXo {
  ebsDropDownXo,
  ebsEllipsisXo,
  ebsGlyphXo,
  ebsUpDownXo,
  ebsPlusXo,
  ebsMinusXo,
  ebsAltDropDownXo,
  ebsAltUpDownXo
};
using enum TEditButtonStyleXo;
RUNTIME_ENUM_TYPE(TEditButtonStyleXo, ebsDropDownXo, ebsEllipsisXo, ebsGlyphXo, ebsUpDownXo,
                  ebsPlusXo, ebsMinusXo, ebsAltDropDownXo, ebsAltUpDownXo)

// The two up-down styles have two halves and repeat while held.
bool IsUpDownStyle(TEditButtonStyleXo style);
// The painted element of a style (none for ebsGlyphXo).
TButtonElementKindXo ButtonElementKindOf(TEditButtonStyleXo style);

// Alt+Down.
inline constexpr TShortCut kDropDownShortCut = scAlt | VK_DOWN;

// The button states of a button control (GetButtonState).
inline constexpr Integer kButtonStateNormal = 0;
inline constexpr Integer kButtonStateHot = 2;
inline constexpr Integer kButtonStatePressed = 3;
inline constexpr Integer kButtonStateDisabled = 4;

using TButtonClickEventXo = std::function<void(TObject* sender, bool& handled)>;
using TButtonDownEventXo =
    std::function<void(TObject* sender, bool topButton, bool& autoRepeat, bool& handled)>;
RUNTIME_METHOD_TYPE(TButtonClickEventXo)
RUNTIME_METHOD_TYPE(TButtonDownEventXo)

class TEditButtonXo;

// The image lists and indices of a button for its normal, hot, pressed and
// disabled states; the hot, pressed and disabled lists fall back to the
// normal one.
class TEditButtonImagesXo : public TPersistent {
  RUNTIME_CLASS(TEditButtonImagesXo, TPersistent)
 public:
  explicit TEditButtonImagesXo(TEditButtonXo* owner) : FOwner(owner) {}

  void Assign(TPersistent* source) override;
  // The list and index of a button state (kButtonState*); no list and -1
  // for any other state.
  void GetImage(Integer state, TCustomImageList*& images, Integer& index) const;

  TCustomImageList* NormalImages() const { return FImages[0]; }
  void SetNormalImages(TCustomImageList* value) { SetImages(0, value); }
  TCustomImageList* HotImages() const { return FImages[1]; }
  void SetHotImages(TCustomImageList* value) { SetImages(1, value); }
  TCustomImageList* PressedImages() const { return FImages[2]; }
  void SetPressedImages(TCustomImageList* value) { SetImages(2, value); }
  TCustomImageList* DisabledImages() const { return FImages[3]; }
  void SetDisabledImages(TCustomImageList* value) { SetImages(3, value); }
  Integer NormalIndex() const { return FIndices[0]; }
  void SetNormalIndex(Integer value) { SetIndex(0, value); }
  Integer HotIndex() const { return FIndices[1]; }
  void SetHotIndex(Integer value) { SetIndex(1, value); }
  Integer PressedIndex() const { return FIndices[2]; }
  void SetPressedIndex(Integer value) { SetIndex(2, value); }
  Integer DisabledIndex() const { return FIndices[3]; }
  void SetDisabledIndex(Integer value) { SetIndex(3, value); }

 protected:
  TPersistent* GetOwner() const override;

 private:
  void SetImages(Integer slot, TCustomImageList* value);
  void SetIndex(Integer slot, Integer value);

  TEditButtonXo* FOwner;
  TCustomImageList* FImages[4] = {nullptr, nullptr, nullptr, nullptr};
  Integer FIndices[4] = {0, 0, 0, 0};
};

// Links a button to an action: Enabled, Hint, ShortCut and Visible follow
// a custom action.
class TEditButtonActionLinkXo : public TBasicActionLink {
  RUNTIME_CLASS(TEditButtonActionLinkXo, TBasicActionLink)
 public:
  explicit TEditButtonActionLinkXo(TEditButtonXo* client);

  bool IsEnabledLinked() const;
  bool IsHintLinked() const;
  bool IsShortCutLinked() const;
  bool IsVisibleLinked() const;

 protected:
  void Change() override;

 private:
  TCustomAction* CustomAction() const;
  TEditButtonXo* Button() const;
};

class TEditButtonControlXo;

// The settings of one button: an editor's own button (owned by the editor,
// outside any collection) or an item of a button collection.
class TEditButtonXo : public TCollectionItem {
  RUNTIME_CLASS(TEditButtonXo, TCollectionItem)
 public:
  // An editor's own button.
  explicit TEditButtonXo(TWinControl* editor);
  // An item of a button collection.
  explicit TEditButtonXo(TCollection* collection);
  ~TEditButtonXo() override;

  void Assign(TPersistent* source) override;

  TBasicAction* Action() const;
  void SetAction(TBasicAction* value);
  TPopupMenu* DropdownMenu() const { return FDropdownMenu; }
  void SetDropdownMenu(TPopupMenu* value) { FDropdownMenu = value; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);
  TBitmap* Glyph() const { return FGlyph.get(); }
  void SetGlyph(TBitmap* value);
  const AnsiString& Hint() const { return FHint; }
  void SetHint(const AnsiString& value);
  TEditButtonImagesXo* Images() const { return FImages.get(); }
  void SetImages(TEditButtonImagesXo* value) { FImages->Assign(value); }
  Integer NumGlyphs() const { return FNumGlyphs; }
  void SetNumGlyphs(Integer value);
  TShortCut ShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut value) { FShortCut = value; }
  TEditButtonStyleXo Style() const { return FStyle; }
  void SetStyle(TEditButtonStyleXo value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  Integer Width() const { return FWidth; }
  void SetWidth(Integer value);
  TWinControl* Editor() const { return FEditor; }

  TButtonClickEventXo OnClick;
  TButtonDownEventXo OnDown;

  // Set by the editor: told of every change of the settings, and of a
  // change of one of the image lists (the button, the new list).
  TNotifyEvent OnButtonChanged;
  std::function<void(TObject* sender, TCustomImageList* images)> OnImagesChanged;

  virtual TEditButtonControlXo* CreateEditButtonControl();
  // OnClick when assigned; otherwise the linked action, run on the editor
  // (or the collection's owner), which handles the click.
  virtual void Click(TObject* sender, bool& handled);
  virtual void UpdateAction();

  // Whether a property follows the action (then it is not stored).
  bool IsEnabledStored() const;
  bool IsHintStored() const;
  bool IsShortCutStored() const;
  bool IsVisibleStored() const;

 protected:
  friend class TEditButtonImagesXo;
  friend class TEditButtonActionLinkXo;
  void ButtonChanged();
  void ImagesChanged(TCustomImageList* images);
  void ActionChange(TObject* sender, bool checkDefaults);
  TPersistent* GetOwner() const override;
  void DefineProperties(TFiler* filer) override;

 private:
  TWinControl* FEditor = nullptr;
  std::unique_ptr<TEditButtonActionLinkXo> FActionLink;
  // Set while the link takes its action: the link's own change notice then
  // copies nothing, SetAction's ActionChange decides.
  bool FLinkingAction = false;
  TPopupMenu* FDropdownMenu = nullptr;
  bool FEnabled = true;
  std::unique_ptr<TBitmap> FGlyph;
  AnsiString FHint;
  std::unique_ptr<TEditButtonImagesXo> FImages;
  Integer FNumGlyphs = 1;
  TShortCut FShortCut = 0;
  TEditButtonStyleXo FStyle = ebsDropDownXo;
  bool FVisible = false;
  Integer FWidth = 0;
};

// A button that drops down on Alt+Down.
class TDropDownEditButtonXo : public TEditButtonXo {
  RUNTIME_CLASS(TDropDownEditButtonXo, TEditButtonXo)
 public:
  explicit TDropDownEditButtonXo(TWinControl* editor);
  explicit TDropDownEditButtonXo(TCollection* collection);
};

// A visible button that drops down on Alt+Down.
class TVisibleEditButtonXo : public TEditButtonXo {
  RUNTIME_CLASS(TVisibleEditButtonXo, TEditButtonXo)
 public:
  explicit TVisibleEditButtonXo(TWinControl* editor);
  explicit TVisibleEditButtonXo(TCollection* collection);
};

// The extra buttons of an editor or a grid column.
class TEditButtonsXo : public TCollection {
  RUNTIME_CLASS(TEditButtonsXo, TCollection)
 public:
  explicit TEditButtonsXo(TPersistent* owner,
                          TCollectionItemClass itemClass = CollectionItemClass<TEditButtonXo>());

  TEditButtonXo* Items(Integer index) const;
  TEditButtonXo* Add() { return static_cast<TEditButtonXo*>(TCollection::Add()); }

  // Set by the owner: told after a change (with the changed item, or
  // nullptr for the whole collection) and of a change of an image list.
  std::function<void(TCollection* sender, TCollectionItem* item)> OnChanged;
  std::function<void(TObject* sender, TCustomImageList* images)> OnImagesChanged;

 protected:
  TPersistent* GetOwner() const override { return FOwner; }
  void Update(TCollectionItem* item) override;

 private:
  TPersistent* FOwner;
};

// The visible button: paints its element and operates it. An up-down
// style has an upper and a lower half; held down, it fires its button-down
// handler again after 400 ms and then every 100 ms.
class TEditButtonControlXo : public TSpeedButton {
  RUNTIME_CLASS(TEditButtonControlXo, TSpeedButton)
 public:
  explicit TEditButtonControlXo(TComponent* owner);
  ~TEditButtonControlXo() override;

  TEditButtonStyleXo Style() const { return FStyle; }
  void SetStyle(TEditButtonStyleXo value);
  // The hot state of the flat classic look.
  bool Active() const { return FActive; }
  void SetActive(bool value);
  // 0 none, 1 the whole button or its upper half, 2 the lower half.
  Integer PressedPart() const { return FPressedPart; }
  TEditButtonImagesXo* ButtonImages() const { return FButtonImages; }
  void SetButtonImages(TEditButtonImagesXo* value) { FButtonImages = value; }
  // Keeps the button down while a drop-down is open.
  void SetAlwaysDown(bool value);
  bool AlwaysDown() const { return FAlwaysDown; }
  void Click() override;
  // The auto-repeat timer (nullptr until first needed).
  TTimer* RepeatTimer() const { return FTimer; }

  // Set by the editor.
  TButtonDownEventXo OnButtonDown;

  virtual Integer GetButtonState() const;
  virtual void DrawButtonImage(const TRect& rect);

 protected:
  void Paint() override;
  void Dispatch(TMessage& message) override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseMove(TShiftState shift, Integer x, Integer y) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void DoButtonDown(bool topButton, bool& autoRepeat);

 private:
  bool StateIsDown() const { return FState == bsDown || FState == bsExclusive; }
  void UpdatePressedPart(Integer y);
  void SetTimerInterval(Cardinal interval);
  void StopTimer();
  void TimerTick();
  bool HotLook() const;
  void PaintGlyphStyle(bool hot);
  void DrawButtonText();

  TEditButtonStyleXo FStyle = ebsDropDownXo;
  bool FActive = false;
  Integer FPressedPart = kPressedNone;
  TEditButtonImagesXo* FButtonImages = nullptr;
  bool FAlwaysDown = false;
  bool FNoClick = false;
  TTimer* FTimer = nullptr;
};

// An edit-button control that publishes Style and Active.
class TSpeedButtonXo : public TEditButtonControlXo {
  RUNTIME_CLASS(TSpeedButtonXo, TEditButtonControlXo)
 public:
  using TEditButtonControlXo::TEditButtonControlXo;
};
