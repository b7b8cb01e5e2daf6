// List boxes: TCustomListBox/TListBox with standard, owner-drawn (fixed and
// variable item heights) and virtual styles, single and multiple selection,
// and TCheckListBox with a check box per item. The list is our own window:
// it paints its items on its canvas and answers the LB_* messages as the
// system's list box does, so code that sends them keeps working.
//
// Behaviour of the window itself (keys, mouse, the LB_* messages) runs in
// DefaultHandler, after the class's events: an OnKeyDown that clears the key
// stops the list from moving.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/runtime/Strings.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Themes.h"

// --- list-box messages and notifications ------------------------------------
constexpr UINT LB_ADDSTRING = 0x0180;
constexpr UINT LB_INSERTSTRING = 0x0181;
constexpr UINT LB_DELETESTRING = 0x0182;
constexpr UINT LB_RESETCONTENT = 0x0184;
constexpr UINT LB_SETSEL = 0x0185;
constexpr UINT LB_SETCURSEL = 0x0186;
constexpr UINT LB_GETSEL = 0x0187;
constexpr UINT LB_GETCURSEL = 0x0188;
constexpr UINT LB_GETTEXT = 0x0189;
constexpr UINT LB_GETTEXTLEN = 0x018A;
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr UINT LB_SELECTSTRING = 0x018C;
constexpr UINT LB_GETTOPINDEX = 0x018E;
constexpr UINT LB_FINDSTRING = 0x018F;
constexpr UINT LB_GETSELCOUNT = 0x0190;
constexpr UINT LB_SETTOPINDEX = 0x0197;
constexpr UINT LB_GETITEMRECT = 0x0198;
constexpr UINT LB_GETITEMDATA = 0x0199;
constexpr UINT LB_SETITEMDATA = 0x019A;
constexpr UINT LB_SETCARETINDEX = 0x019E;
constexpr UINT LB_GETCARETINDEX = 0x019F;
constexpr UINT LB_SETITEMHEIGHT = 0x01A0;
constexpr UINT LB_GETITEMHEIGHT = 0x01A1;
constexpr UINT LB_FINDSTRINGEXACT = 0x01A2;
constexpr UINT LB_SETCOUNT = 0x01A7;
constexpr UINT LB_ITEMFROMPOINT = 0x01A9;
constexpr LRESULT LB_OKAY = 0;
constexpr LRESULT LB_ERR = -1;

// Notification codes in the high word of WM_COMMAND / CN_COMMAND.
constexpr Word LBN_SELCHANGE = 1;
constexpr Word LBN_DBLCLK = 2;
constexpr Word LBN_SELCANCEL = 3;

// --- owner drawing -----------------------------------------------------------
enum class TOwnerDrawStateItem {
  odSelected,
  odGrayed,
  odDisabled,
  odChecked,
  odFocused,
  odDefault,
  odHotLight,
  odInactive,
  odNoAccel,
  odNoFocusRect,
  odReserved1,
  odReserved2,
  odComboBoxEdit
};
using enum TOwnerDrawStateItem;
using TOwnerDrawState = TSet<TOwnerDrawStateItem>;

using TDrawItemEvent = std::function<void(TWinControl* control, Integer index, const TRect& rect,
                                          TOwnerDrawState state)>;
using TMeasureItemEvent = std::function<void(TWinControl* control, Integer index, Integer& height)>;

// --- TCustomListBox ------------------------------------------------------------
enum class TListBoxStyle {
  lbStandard,
  lbOwnerDrawFixed,
  lbOwnerDrawVariable,
  lbVirtual,
  lbVirtualOwnerDraw
};
using enum TListBoxStyle;

using TLBGetDataEvent = std::function<void(TWinControl* control, Integer index, AnsiString& data)>;
using TLBGetDataObjectEvent =
    std::function<void(TWinControl* control, Integer index, TObject*& dataObject)>;
using TLBFindDataEvent = std::function<Integer(TWinControl* control, const AnsiString& findString)>;

class TCustomListBox;

// The Items of a list box: the strings live in the list box itself.
class TListBoxStrings : public TStrings {
  RUNTIME_CLASS(TListBoxStrings, TStrings)
 public:
  explicit TListBoxStrings(TCustomListBox* listBox) : FListBox(listBox) {}
  Integer Add(const AnsiString& s) override;
  void Clear() override;
  void Delete(Integer index) override;
  void Insert(Integer index, const AnsiString& s) override;
  void Exchange(Integer index1, Integer index2) override;
  void Move(Integer curIndex, Integer newIndex) override;
  Integer IndexOf(const AnsiString& s) const override;
  TCustomListBox* ListBox() const { return FListBox; }

 protected:
  AnsiString Get(Integer index) const override;
  Integer GetCount() const override;
  TObject* GetObject(Integer index) const override;
  void Put(Integer index, const AnsiString& s) override;
  void PutObject(Integer index, TObject* object) override;
  void SetUpdateState(bool updating) override;

 private:
  TCustomListBox* FListBox;
};

class TCustomListBox : public TCustomControl {
  RUNTIME_CLASS(TCustomListBox, TCustomControl)
 public:
  explicit TCustomListBox(TComponent* owner);
  ~TCustomListBox() override;

  TStrings* Items() const { return FItems.get(); }
  void SetItems(TStrings* value) { FItems->Assign(value); }
  TListBoxStyle Style() const { return FStyle; }
  void SetStyle(TListBoxStyle value);
  // The number of items; in the virtual styles it is set by SetCount.
  Integer Count() const { return static_cast<Integer>(FList.size()); }
  void SetCount(Integer value);

  // The selected item (single selection) or the focused one (multiple
  // selection); -1 when none.
  Integer ItemIndex() const;
  void SetItemIndex(Integer value);
  bool MultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(bool value);
  bool ExtendedSelect() const { return FExtendedSelect; }
  void SetExtendedSelect(bool value) { FExtendedSelect = value; }
  bool Selected(Integer index) const;
  void SetSelected(Integer index, bool value);
  Integer SelCount() const;
  void ClearSelection();
  void SelectAll();
  void DeleteSelected();
  void Clear();
  void AddItem(const AnsiString& item, TObject* object);

  // Item height of the fixed styles; in lbStandard the font's text height.
  Integer ItemHeight() const;
  void SetItemHeight(Integer value);
  Integer TopIndex() const { return FTopIndex; }
  void SetTopIndex(Integer value);
  bool Sorted() const { return FSorted; }
  void SetSorted(bool value);
  bool AutoComplete() const { return FAutoComplete; }
  void SetAutoComplete(bool value) { FAutoComplete = value; }
  bool IntegralHeight() const { return FIntegralHeight; }
  void SetIntegralHeight(bool value) { FIntegralHeight = value; }
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle value);

  // The item at a client point; with existing false a point below the last
  // item answers Count (the place a new item would go).
  Integer ItemAtPos(const TPoint& pos, bool existing) const;
  // The item's rectangle in client coordinates (empty when out of range).
  TRect ItemRect(Integer index) const;
  // Scrolls so that the item is fully visible.
  void MakeVisible(Integer index);
  // Number of items that fit in the client area from TopIndex on.
  Integer VisibleRowCount() const;
  void InvalidateItem(Integer index);

  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;
  TLBGetDataEvent OnData;
  TLBGetDataObjectEvent OnDataObject;
  TLBFindDataEvent OnDataFind;

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void Dispatch(TMessage& message) override;
  void DefaultHandler(TMessage& message) override;
  void Paint() override;
  void KeyPress(char& key) override;
  void Resize() override;
  bool DoMouseWheelDown(TShiftState shift, TPoint mousePos) override;
  bool DoMouseWheelUp(TShiftState shift, TPoint mousePos) override;
  // Draws one item; the default runs OnDrawItem in the owner-drawn styles
  // and otherwise fills the rectangle and writes the text.
  virtual void DrawItem(Integer index, const TRect& rect, TOwnerDrawState state);
  virtual void MeasureItem(Integer index, Integer& height);
  // The text and object of an item in the virtual styles.
  virtual AnsiString DoGetData(Integer index);
  virtual TObject* DoGetDataObject(Integer index);
  virtual Integer DoFindData(const AnsiString& data);
  // The selection changed by the user (LBN_SELCHANGE): fires OnClick.
  virtual void SelectionChangedByUser();
  // Where the text of an item starts (check list boxes put the box first).
  virtual Integer ItemTextOffset() const { return 2; }
  // The native mouse behaviour; the check list box adds its boxes.
  virtual void NativeMouseDown(TMouseButton button, TShiftState shift, const TPoint& p);
  bool IsVirtual() const { return FStyle == lbVirtual || FStyle == lbVirtualOwnerDraw; }
  bool IsOwnerDraw() const { return FStyle != lbStandard && FStyle != lbVirtual; }
  // Prepares the canvas for an item and calls DrawItem (with the focus
  // rectangle when the item has the focus).
  void PaintItem(Integer index);
  Integer CaretIndex() const { return FCaretIndex; }
  void SetCaretIndex(Integer index);
  // The check state and enabled flag of an item (used by TCheckListBox),
  // kept with the item through insertions, deletions and sorting.
  TCheckBoxState ItemCheckState(Integer index) const;
  void SetItemCheckState(Integer index, TCheckBoxState state);
  bool ItemEnabledFlag(Integer index) const;
  void SetItemEnabledFlag(Integer index, bool value);
  // Moves the caret to index by the user, selecting as the keys ask.
  void MoveCaret(Integer index, TShiftState shift, bool byKey);

 private:
  friend class TListBoxStrings;
  struct TItem {
    AnsiString Text;
    TObject* Object = nullptr;
    Integer Height = 0;
    bool Selected = false;
    TCheckBoxState State = cbUnchecked;
    bool Enabled = true;
  };

  AnsiString ItemText(Integer index) const;
  TObject* ItemObject(Integer index) const;
  Integer InsertItem(Integer index, const AnsiString& s, TObject* object);
  void DeleteItem(Integer index);
  Integer SortedPosition(const AnsiString& s) const;
  Integer ItemHeightOf(Integer index) const;
  Integer FindString(const AnsiString& s, Integer start, bool exact) const;
  void ListChanged();
  void UpdateScrollBar();
  Integer MaxTopIndex() const;
  void SelectRange(Integer from, Integer to, bool value);
  void NativeKeyDown(Word key, TShiftState shift);
  void NativeMouseMove(const TPoint& p);
  void NativeMouseUp(const TPoint& p);
  void SetFontItemHeight();

  std::unique_ptr<TListBoxStrings> FItems;
  std::vector<TItem> FList;
  TListBoxStyle FStyle = lbStandard;
  Integer FItemIndex = -1;
  Integer FCaretIndex = -1;
  Integer FAnchorIndex = -1;
  Integer FTopIndex = 0;
  Integer FItemHeight = 16;
  Integer FFontItemHeight = 16;
  bool FMultiSelect = false;
  bool FExtendedSelect = true;
  bool FSorted = false;
  bool FAutoComplete = true;
  bool FIntegralHeight = false;
  bool FUpdating = false;
  bool FTracking = false;
  bool FFocusLook = false;
  TBorderStyle FBorderStyle = bsSingle;
  AnsiString FFilter;
  Cardinal FLastKeyTime = 0;
};

class TListBox : public TCustomListBox {
  RUNTIME_CLASS(TListBox, TCustomListBox)
 public:
  using TCustomListBox::TCustomListBox;
};

// --- TCheckListBox ---------------------------------------------------------------
class TCheckListBox : public TCustomListBox {
  RUNTIME_CLASS(TCheckListBox, TCustomListBox)
 public:
  explicit TCheckListBox(TComponent* owner);
  bool Checked(Integer index) const { return State(index) == cbChecked; }
  void SetChecked(Integer index, bool value) { SetState(index, value ? cbChecked : cbUnchecked); }
  TCheckBoxState State(Integer index) const;
  void SetState(Integer index, TCheckBoxState value);
  bool ItemEnabled(Integer index) const;
  void SetItemEnabled(Integer index, bool value);
  bool AllowGrayed() const { return FAllowGrayed; }
  void SetAllowGrayed(bool value) { FAllowGrayed = value; }
  bool Flat() const { return FFlat; }
  void SetFlat(bool value);
  void CheckAll(TCheckBoxState state, bool allowGrayed = true, bool allowDisabled = true);
  // Fired after the user toggled an item's box.
  TNotifyEvent OnClickCheck;

 protected:
  void DrawItem(Integer index, const TRect& rect, TOwnerDrawState state) override;
  Integer ItemTextOffset() const override;
  void NativeMouseDown(TMouseButton button, TShiftState shift, const TPoint& p) override;
  void KeyPress(char& key) override;
  void DefaultHandler(TMessage& message) override;

 private:
  void ToggleClickCheck(Integer index);
  Integer CheckWidth() const;
  bool FAllowGrayed = false;
  bool FFlat = true;
};
