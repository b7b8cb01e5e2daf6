// Small controls of the preview, its window and the designer: a window with
// scroll bars whose positions stay within their ranges, a combo box with a
// list of its own width, a font box with the most recently used fonts kept
// in the registry and a sample of the highlighted font, an edit with a
// button inside, and the colour mixing of flat controls.
#pragma once

#include <QMetaObject>

#include "platform/ui/Buttons.h"
#include "platform/ui/ComboBoxes.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/ListBoxes.h"

#include <memory>

// P percent of c1 over c2 (P from 100 on: per mille); system colours are
// resolved first.
TColor ktxMixColors(TColor c1, TColor c2, Integer p);

class TktxScrollWin : public TCustomControl {
  RUNTIME_CLASS(TktxScrollWin, TCustomControl)
 public:
  explicit TktxScrollWin(TComponent* owner);

  Integer HorzRange() const { return FHorzRange; }
  Integer VertRange() const { return FVertRange; }
  Integer HorzPage() const { return FHorzPage; }
  Integer VertPage() const { return FVertPage; }
  Integer HorzPosition() const { return FHorzPosition; }
  Integer VertPosition() const { return FVertPosition; }
  void SetHorzRange(Integer value);
  void SetVertRange(Integer value);
  void SetHorzPage(Integer value);
  void SetVertPage(Integer value);
  // Kept within 0..Range - Page; a change calls the matching hook.
  void SetHorzPosition(Integer value);
  void SetVertPosition(Integer value);

  Integer SmallChange = 1;
  Integer LargeChange = 10;
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle value);

 protected:
  virtual void HorzPositionChanged() {}
  virtual void VertPositionChanged() {}
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void WndProc(TMessage& message) override;
  void Paint() override;

 private:
  void UpdateBar(Integer bar);
  void ScrollMessage(TMessage& message, Integer bar);

  Integer FHorzRange = 0, FVertRange = 0;
  Integer FHorzPage = 0, FVertPage = 0;
  Integer FHorzPosition = 0, FVertPosition = 0;
  TBorderStyle FBorderStyle = bsSingle;
};

// A combo box whose list may be wider than the box and whose text may be
// read-only.
class TktxCustomComboBox : public TComboBox {
  RUNTIME_CLASS(TktxCustomComboBox, TComboBox)
 public:
  explicit TktxCustomComboBox(TComponent* owner);

  // 0: as wide as the box.
  Integer ListWidth = 0;
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value);
  // The list opens above the box (it would leave the screen below).
  bool DropUp() const { return FDropUp; }
  // Space left of the edit for an image.
  Integer EditOffset = 0;
  static constexpr Integer kButtonWidth = 11;
  // The box's width beside its edit: the frames, the button and the gaps.
  static constexpr Integer kEditSurround = kButtonWidth + 8;
  // Focused, dropped down, under the mouse or being designed.
  bool Hot() const;
  // The width at which the edit shows the text whole beside the button.
  Integer WidthToShow(const AnsiString& text) const;

 protected:
  void DropDown() override;
  void CloseUp() override;
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void Resize() override;
  void FontChanged(TObject* sender) override;
  void Dispatch(TMessage& message) override;
  void DoEnter() override;
  void DoExit() override;
  void KeyPress(char& key) override;
  // The flat look: frames in the highlight or window colours and a narrow
  // button with a small arrow, painted over the edit's surroundings.
  void Paint() override;
  // Paints the image area left of the edit; the base fills it with the
  // window colour when there is one.
  virtual void DrawImage(TCanvas* canvas, Integer index, const TRect& rect);

 private:
  void PlaceEdit();
  bool FReadOnly = false;
  bool FDropUp = false;
  bool FMouseInside = false;
};

class TktxComboBox : public TktxCustomComboBox {
  RUNTIME_CLASS(TktxComboBox, TktxCustomComboBox)
 public:
  using TktxCustomComboBox::TktxCustomComboBox;
};

// The sample of the highlighted font beside a font box: a pop-up tool
// window over everything.
class TktxFontPreview : public TCustomControl {
  RUNTIME_CLASS(TktxFontPreview, TCustomControl)
 public:
  explicit TktxFontPreview(TComponent* owner);
  TPanel* Panel() const { return FPanel; }

 protected:
  void CreateParams(TCreateParams& params) override;

 private:
  TPanel* FPanel;
};

// Font names, the five most recently chosen ones on top and a line under
// them, each after the picture of its kind (TrueType or device font).
class TktxFontComboBox : public TktxCustomComboBox {
  RUNTIME_CLASS(TktxFontComboBox, TktxCustomComboBox)
 public:
  explicit TktxFontComboBox(TComponent* owner);
  ~TktxFontComboBox() override;

  // Fills the font list and the block of recent fonts.
  virtual void RebuildList();
  const AnsiString& MRURegKey() const { return FMRURegKey; }
  // An empty key sets the default one.
  void SetMRURegKey(const AnsiString& value);
  bool ShowMRU = true;
  // Index of the last recent font in the items; -1 when there is none.
  Integer MRUIndex() const { return FMRUIndex; }
  TktxFontPreview* Sample() const { return FSample; }
  // Fires OnClick unless the box is loading or rebuilding its list.
  void Click() override;

 protected:
  void Loaded() override;
  void Dispatch(TMessage& message) override;
  void FontChanged(TObject* sender) override;
  void DropDown() override;
  void CloseUp() override;
  // The glyph of the current font's kind.
  void DrawImage(TCanvas* canvas, Integer index, const TRect& rect) override;

 private:
  void WriteMRU();
  void ShowSample(const AnsiString& fontName);
  void DrawFontItem(TCanvas* canvas, Integer index, const TRect& rect, TOwnerDrawState state);
  // The picture of a font of that type; nullptr for neither kind or a
  // missing picture.
  TBitmap* GlyphOf(Integer fontType) const;
  void UpdateItemHeight();

  AnsiString FMRURegKey;
  Integer FMRUIndex = -1;
  bool FUpdating = false;
  TktxFontPreview* FSample;
  std::unique_ptr<TBitmap> FTrueTypeGlyph;
  std::unique_ptr<TBitmap> FDeviceGlyph;
  // The system's font change, delivered as WM_FONTCHANGE.
  QMetaObject::Connection FFontsChanged;
};

// A combo box with a button inside on its right.
class TktxComboEdit : public TComboBox {
  RUNTIME_CLASS(TktxComboEdit, TComboBox)
 public:
  explicit TktxComboEdit(TComponent* owner);

  TBitmap* Glyph() const;
  void SetGlyph(TBitmap* value);
  bool ButtonEnabled() const { return FButtonEnabled; }
  void SetButtonEnabled(bool value);
  const AnsiString& ButtonHint() const { return FButton->Hint(); }
  void SetButtonHint(const AnsiString& value) { FButton->SetHint(value); }
  TSpeedButton* Button() const { return FButton; }
  TNotifyEvent OnButtonClick;

 protected:
  void Resize() override;
  void SetEnabled(bool value) override;

 private:
  TPanel* FPanel;
  TSpeedButton* FButton;
  bool FButtonEnabled = true;
};
