// Combo boxes: TCustomComboBox/TComboBox with the drop-down (an edit part
// and a list), drop-down-list (no typing; a letter picks an item) and
// owner-drawn styles, Items with objects, and the drop-down list as a popup
// window that closes on a choice, on Esc or on a click outside it.
//
// The combo box answers the CB_* messages as the system's combo box does.
// Keys typed in the edit part reach the combo box's own key events first, so
// an OnKeyDown of the combo box sees them.
//
// TInnerEdit is the small single-line edit window that lives inside another
// control: the combo box's edit part and the tree view's label editor.
#pragma once

#include <functional>
#include <memory>

#include "platform/ui/ListBoxes.h"

// --- combo-box messages and notifications ----------------------------------------
constexpr UINT CB_GETEDITSEL = 0x0140;
constexpr UINT CB_LIMITTEXT = 0x0141;
constexpr UINT CB_SETEDITSEL = 0x0142;
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_DELETESTRING = 0x0144;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_GETLBTEXT = 0x0148;
constexpr UINT CB_GETLBTEXTLEN = 0x0149;
constexpr UINT CB_INSERTSTRING = 0x014A;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_FINDSTRING = 0x014C;
constexpr UINT CB_SELECTSTRING = 0x014D;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT CB_SHOWDROPDOWN = 0x014F;
constexpr UINT CB_GETITEMDATA = 0x0150;
constexpr UINT CB_SETITEMDATA = 0x0151;
constexpr UINT CB_GETDROPPEDCONTROLRECT = 0x0152;
constexpr UINT CB_SETITEMHEIGHT = 0x0153;
constexpr UINT CB_GETITEMHEIGHT = 0x0154;
constexpr UINT CB_GETDROPPEDSTATE = 0x0157;
constexpr UINT CB_FINDSTRINGEXACT = 0x0158;
constexpr UINT CB_GETDROPPEDWIDTH = 0x015F;
constexpr UINT CB_SETDROPPEDWIDTH = 0x0160;
constexpr LRESULT CB_OKAY = 0;
constexpr LRESULT CB_ERR = -1;

constexpr Word CBN_SELCHANGE = 1;
constexpr Word CBN_EDITCHANGE = 5;
constexpr Word CBN_DROPDOWN = 7;
constexpr Word CBN_CLOSEUP = 8;

// --- TInnerEdit ---------------------------------------------------------------------

class TInnerEdit : public TCustomControl {
  RUNTIME_CLASS(TInnerEdit, TCustomControl)
 public:
  explicit TInnerEdit(TComponent* owner);
  ~TInnerEdit() override;

  // Pixels between the edge and the text, on either side.
  static constexpr Integer TextMargin = 2;

  // Sets the text with the caret at its end and nothing selected.
  void SetEditText(const AnsiString& value);
  const AnsiString& EditText() const { return FEditText; }
  Integer SelStart() const { return std::min(FSelAnchor, FCaret); }
  Integer SelLength() const { return std::abs(FCaret - FSelAnchor); }
  AnsiString SelText() const;
  // Selects [start, end); the caret goes to end.
  void SetSel(Integer start, Integer end);
  void SelectAll() { SetSel(0, static_cast<Integer>(FEditText.size())); }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value) { FReadOnly = value; }
  Integer MaxLength() const { return FMaxLength; }
  void SetMaxLength(Integer value) { FMaxLength = std::max(0, value); }

  // The host sees key messages first (key-down, character and key-up); a
  // true answer means it used them.
  std::function<bool(TMessage& message)> HostKeyMessage;
  // The user changed the text (typing, deleting, pasting).
  std::function<void()> OnEditChange;
  // The host's dialog code is added to the edit's own.
  std::function<LRESULT()> HostDlgCode;

 protected:
  void CreateParams(TCreateParams& params) override;
  void WndProc(TMessage& message) override;
  void Dispatch(TMessage& message) override;
  void DefaultHandler(TMessage& message) override;
  void Paint() override;

 private:
  void ReplaceSelection(const AnsiString& text);
  void MoveCaret(Integer pos, bool extend);
  void UpdateCaret();
  Integer CharAtX(Integer x) const;
  Integer TextX(Integer pos) const;
  void EditKeyDown(Word key, TShiftState shift);
  void EditChar(unsigned char c);

  AnsiString FEditText;
  Integer FCaret = 0;
  Integer FSelAnchor = 0;
  Integer FScroll = 0;  // pixels of text scrolled off to the left
  Integer FMaxLength = 0;
  bool FReadOnly = false;
  bool FMouseSelecting = false;
};

// --- TCustomComboBox ------------------------------------------------------------------

enum class TComboBoxStyle {
  csDropDown,
  csSimple,
  csDropDownList,
  csOwnerDrawFixed,
  csOwnerDrawVariable
};
using enum TComboBoxStyle;

class TCustomComboBox;

// The drop-down list: a popup window over everything, without focus of its
// own; the combo box keeps the keyboard.
class TComboListBox : public TCustomListBox {
  RUNTIME_CLASS(TComboListBox, TCustomListBox)
 public:
  TComboListBox(TComponent* owner, TCustomComboBox* combo);

 protected:
  void CreateParams(TCreateParams& params) override;
  void Dispatch(TMessage& message) override;
  void DrawItem(Integer index, const TRect& rect, TOwnerDrawState state) override;
  void MeasureItem(Integer index, Integer& height) override;
  void Paint() override;

 private:
  TCustomComboBox* FCombo;
};

class TCustomComboBox : public TCustomControl {
  RUNTIME_CLASS(TCustomComboBox, TCustomControl)
 public:
  explicit TCustomComboBox(TComponent* owner);
  ~TCustomComboBox() override;

  TComboBoxStyle Style() const { return FStyle; }
  void SetStyle(TComboBoxStyle value);
  TStrings* Items() const { return FList->Items(); }
  void SetItems(TStrings* value) { FList->Items()->Assign(value); }
  Integer ItemIndex() const { return FItemIndex; }
  void SetItemIndex(Integer value);
  Integer DropDownCount() const { return FDropDownCount; }
  void SetDropDownCount(Integer value) { FDropDownCount = std::max(1, value); }
  // The list's width; 0: as wide as the box.
  Integer DropDownWidth() const { return FDropDownWidth; }
  void SetDropDownWidth(Integer value) { FDropDownWidth = std::max(0, value); }
  bool DroppedDown() const;
  void SetDroppedDown(bool value);
  Integer ItemHeight() const;
  void SetItemHeight(Integer value);
  bool Sorted() const { return FList->Sorted(); }
  void SetSorted(bool value);
  bool AutoComplete() const { return FAutoComplete; }
  void SetAutoComplete(bool value) { FAutoComplete = value; }
  Integer MaxLength() const;
  void SetMaxLength(Integer value);
  void Clear();
  void AddItem(const AnsiString& item, TObject* object) { FList->AddItem(item, object); }
  void SelectAll();
  Integer SelStart() const;
  Integer SelLength() const;
  AnsiString SelText() const;
  void SetSelStart(Integer value);
  void SetSelLength(Integer value);

  // The edit part (csDropDown, csSimple) and the drop-down list; the list's
  // window exists while it is open.
  TInnerEdit* EditPart() const { return FEdit; }
  TComboListBox* ListPart() const { return FList.get(); }
  HWND EditHandle() const {
    return FEdit && FEdit->HandleAllocated() ? FEdit->WindowHandle() : nullptr;
  }
  HWND ListHandle() const { return FList->WindowHandle(); }

  bool Focused() const override;
  void SetFocus() override;
  void SetEnabled(bool value) override;

  TNotifyEvent OnChange;
  TNotifyEvent OnSelect;
  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;
  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;

 protected:
  friend class TComboListBox;
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void Dispatch(TMessage& message) override;
  void DefaultHandler(TMessage& message) override;
  void Paint() override;
  void Resize() override;
  AnsiString GetText() const override;
  void SetTextValue(const AnsiString& value) override;
  void KeyPress(char& key) override;
  virtual void Change();
  virtual void Select();
  virtual void DropDown();
  virtual void CloseUp();
  // Draws an item in the list or, with odComboBoxEdit, in the box itself.
  virtual void DrawItem(Integer index, const TRect& rect, TOwnerDrawState state);
  virtual void MeasureItem(Integer index, Integer& height);
  bool IsOwnerDraw() const { return FStyle == csOwnerDrawFixed || FStyle == csOwnerDrawVariable; }
  bool HasEdit() const { return FStyle == csDropDown || FStyle == csSimple; }
  // Closes the list; with accept the highlighted item becomes the choice.
  void CloseList(bool accept);
  // The user chose an item: it becomes ItemIndex and the text, and the
  // selection events fire.
  void ChooseItem(Integer index);
  TRect ButtonRect() const;
  TRect TextRect() const;

 private:
  void UpdateEditBounds();
  bool NativeKeyDown(Word key, TShiftState shift);
  bool EditKeyMessage(TMessage& message);
  void EditChanged();
  void SyncListToText();
  void PlaceList();
  Integer FindItem(const AnsiString& text, bool exact) const;

  std::unique_ptr<TComboListBox> FList;
  TInnerEdit* FEdit = nullptr;
  TComboBoxStyle FStyle = csDropDown;
  Integer FItemIndex = -1;
  Integer FDropDownCount = 8;
  Integer FDropDownWidth = 0;
  bool FAutoComplete = true;
  bool FDropped = false;
  bool FButtonDown = false;
  AnsiString FFilter;
  Cardinal FLastKeyTime = 0;
  bool FInEditChange = false;
};

class TComboBox : public TCustomComboBox {
  RUNTIME_CLASS(TComboBox, TCustomComboBox)
 public:
  using TCustomComboBox::TCustomComboBox;
};
