// The pieces the editors' drop-down lists are made of: placing a drop-down
// next to its editor within the screen's work area, the size grip in a
// corner of a resizable drop-down, the popup list box with images,
// type-ahead and per-item behaviour objects, and the list of recently used
// texts with its own list box.
#pragma once

#include <functional>
#include <memory>

#include "platform/runtime/Strings.h"
#include "platform/runtime/TypInfo.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/ListBoxes.h"
#include "platform/ui/ScrollBars.h"

enum class TDropDownAlign { daLeft, daRight, daCenter };
using enum TDropDownAlign;
RUNTIME_ENUM_TYPE(TDropDownAlign, daLeft, daRight, daCenter)

// The grip side codes of WM_DROPDOWN_GRIPSIDE.
inline constexpr Integer kGripSideLeft = 0;
inline constexpr Integer kGripSideRight = 1;
inline constexpr Integer kGripSideTop = 2;
inline constexpr Integer kGripSideBottom = 3;

// Where a drop-down of the given size goes next to hostRect within the work
// area, the size it gets there, and the grip sides that follow.
struct TDropDownPlacementXo {
  TPoint Position;
  Integer Width = 0;
  Integer Height = 0;
  Integer VerticalSide = kGripSideBottom;
  Integer HorizontalSide = kGripSideRight;
};
TDropDownPlacementXo PlaceDropDown(const TRect& hostRect, Integer width, Integer height,
                                   TDropDownAlign align, const TRect& workArea);

// Places popup next to hostRect (screen coordinates) within the screen's
// work area: answers its top-left screen point, may change its size, and
// sends it the grip sides (WM_DROPDOWN_GRIPSIDE, vertical first).
TPoint CalcDropDownPosition(const TRect& hostRect, TWinControl* popup, TDropDownAlign align);
TPoint CalcDropDownPositionForControl(TControl* control, TWinControl* popup, TDropDownAlign align);

enum class TSizeGripPositionXo { gpTopLeft, gpTopRight, gpBottomRight, gpBottomLeft };
using enum TSizeGripPositionXo;

// A small control in a corner of a resizable drop-down; dragging it resizes
// its parent within the work area.
class TSizeGripXo : public TCustomControl {
  RUNTIME_CLASS(TSizeGripXo, TCustomControl)
 public:
  explicit TSizeGripXo(TComponent* owner);

  TSizeGripPositionXo Position() const { return FPosition; }
  void SetPosition(TSizeGripPositionXo value);
  // Only the corner triangle is the grip; False makes it a full square.
  bool TriangleWindow() const { return FTriangleWindow; }
  void SetTriangleWindow(bool value);
  void ShowGrip(bool show) { SetVisible(show); }
  void SetBounds(Integer left, Integer top, Integer width, Integer height) override;
  // Moves the grip to its corner of the parent's client area.
  void UpdatePosition();
  // Follows the drop-down to the given side (kGripSide*).
  void ChangePosition(Integer side);

  TNotifyEvent OnParentResized;

 protected:
  void CreateWnd() override;
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseMove(TShiftState shift, Integer x, Integer y) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;

 private:
  void UpdateWindowRegion();
  bool IsRight() const { return FPosition == gpTopRight || FPosition == gpBottomRight; }
  bool IsBottom() const { return FPosition == gpBottomLeft || FPosition == gpBottomRight; }
  bool InTriangle(Integer x, Integer y) const;
  void DragTo(const TPoint& screenPoint);

  TSizeGripPositionXo FPosition = gpBottomRight;
  bool FTriangleWindow = true;
  bool FPositioning = false;
  bool FDragging = false;
  TPoint FStartPoint;
  TPoint FLastPoint;
  TRect FStartBounds;
  TSize FStartClient;
};

class TPopupListboxXo;

// A behaviour object in the Objects of a popup list item: draws and
// operates that item when the list's UseItemObjects is on.
class TPopupListboxItemXo : public TObject {
  RUNTIME_CLASS(TPopupListboxItemXo, TObject)
 public:
  virtual bool CanFocus(TPopupListboxXo* sender, Integer index);
  virtual void DrawItem(TPopupListboxXo* sender, Integer index, const TRect& rect,
                        TOwnerDrawState state);
  virtual void MouseDown(TPopupListboxXo* sender, Integer index, const TPoint& point,
                         TMouseButton button, TShiftState shift);
  virtual void MouseMove(TPopupListboxXo* sender, Integer index, const TPoint& point,
                         TShiftState shift);
  virtual void MouseUp(TPopupListboxXo* sender, Integer index, const TPoint& point,
                       TMouseButton button, TShiftState shift, bool& closeOnMouseUp);
  virtual void KeyPress(TPopupListboxXo* sender, Integer index, char& key, TShiftState shift,
                        bool& closeList);
  virtual bool CloseOnExecute(TPopupListboxXo* sender, Integer index);
  virtual void Execute(TPopupListboxXo* sender, Integer index, const TPoint& point,
                       TShiftState shift);
};
// The shared default behaviour object.
TPopupListboxItemXo* DefaultPopupListboxItem();

using TListGetImageIndexEventXo =
    std::function<void(TObject* sender, Integer itemIndex, Integer& imageIndex)>;
RUNTIME_METHOD_TYPE(TListGetImageIndexEventXo)

// The list that drops down under an editor: a top-level popup that never
// takes the focus, with whole rows, hot tracking, optional images,
// type-ahead and a size grip.
class TPopupListboxXo : public TCustomListBox {
  RUNTIME_CLASS(TPopupListboxXo, TCustomListBox)
 public:
  explicit TPopupListboxXo(TComponent* owner);
  ~TPopupListboxXo() override;

  TCustomImageList* ImageList() const { return FImageList; }
  void SetImageList(TCustomImageList* value);
  TStrings* VirtualItems() const { return FVirtualItems; }
  void SetVirtualItems(TStrings* value);
  bool UseItemObjects() const { return FUseItemObjects; }
  void SetUseItemObjects(bool value) { FUseItemObjects = value; }
  bool CloseOnMouseUp() const { return FCloseOnMouseUp; }
  void SetCloseOnMouseUp(bool value) { FCloseOnMouseUp = value; }
  bool UserResized() const { return FUserResized; }
  void SetUserResized(bool value) { FUserResized = value; }
  Integer RowCount() const { return FRowCount; }
  Integer HotItemIndex() const { return FHotItemIndex; }
  const AnsiString& SearchText() const { return FSearchText; }
  TSizeGripXo* SizeGrip() const { return FSizeGrip; }
  Integer BorderWidthXo() const { return Ctl3D() ? 2 : 0; }

  Integer GetTextHeight();
  void SetHeightForRows(Integer rows);
  Integer GetBorderHeight() const;
  void SetBounds(Integer left, Integer top, Integer width, Integer height) override;

  TListGetImageIndexEventXo OnGetImageIndex;

  virtual AnsiString GetVirtualItemText(Integer index);
  virtual TObject* GetVirtualItemObject(Integer index);
  virtual void DrawImageItem(Integer index, const TRect& rect, TOwnerDrawState state);

 protected:
  void CreateParams(TCreateParams& params) override;
  void Dispatch(TMessage& message) override;
  void DrawItem(Integer index, const TRect& rect, TOwnerDrawState state) override;
  void KeyPress(char& key) override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseMove(TShiftState shift, Integer x, Integer y) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  bool DoMouseWheelDown(TShiftState shift, TPoint mousePos) override;
  bool DoMouseWheelUp(TShiftState shift, TPoint mousePos) override;
  void Paint() override;
  virtual void DrawBorder();
  virtual void GripSideChanged(Integer side);
  // A press outside, the focus going elsewhere or a modal form cancelled
  // the shown list: it closes without a choice through the control that
  // dropped it down.
  virtual void Cancelled();
  // The behaviour object of an item, when UseItemObjects is on.
  TPopupListboxItemXo* ItemObjectAt(Integer index);

 private:
  Integer RowHeight();
  void TypeAhead(char& key);

  TCustomImageList* FImageList = nullptr;
  TStrings* FVirtualItems = nullptr;
  bool FUseItemObjects = false;
  bool FCloseOnMouseUp = true;
  bool FUserResized = false;
  Integer FRowCount = 1;
  Integer FHotItemIndex = -1;
  TPoint FLastMousePos{-1, -1};
  AnsiString FSearchText;
  Cardinal FLastKeyTick = 0;
  TSizeGripXo* FSizeGrip = nullptr;
};

// The recently used texts of one editor, the oldest first.
class TMRUListXo : public TPersistent {
  RUNTIME_CLASS(TMRUListXo, TPersistent)
 public:
  explicit TMRUListXo(TPersistent* owner = nullptr);
  ~TMRUListXo() override;

  void Assign(TPersistent* source) override;
  bool Active() const { return FActive; }
  void SetActive(bool value);
  bool AutoAdd() const { return FAutoAdd; }
  void SetAutoAdd(bool value) { FAutoAdd = value; }
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool value) { FCaseSensitive = value; }
  TStrings* Items() const { return FItems.get(); }
  void SetItems(TStrings* value) { FItems->Assign(value); }
  Integer Limit() const { return FLimit; }
  void SetLimit(Integer value);
  Integer Rows() const { return FRows; }
  void SetRows(Integer value) { FRows = value; }
  bool CancelIfKeyInQueue() const { return FCancelIfKeyInQueue; }
  void SetCancelIfKeyInQueue(bool value) { FCancelIfKeyInQueue = value; }
  bool DroppedDown() const { return FDroppedDown; }
  void SetDroppedDown(bool value) { FDroppedDown = value; }
  Integer ListBoxWidth() const { return FListBoxWidth; }
  void SetListBoxWidth(Integer value) { FListBoxWidth = value; }

  // Moves an existing entry to the end or appends text, keeping at most
  // Limit entries; blank text is ignored.
  void Add(const AnsiString& text);
  // Fills strings with the entries that begin with text (or that the
  // owner's FilterRequest accepts); false when a key waiting in the queue
  // stopped the filtering.
  bool FilterItems(TStrings* strings, const AnsiString& text);
  virtual void DropDown();
  virtual void CloseUp(bool accept);

  TNotifyEvent OnActiveChanged;
  std::function<void(TObject* sender, bool& accept)> OnFilterItem;
  TNotifyEvent OnDropDown;
  std::function<void(TObject* sender, bool accept)> OnCloseUp;
  // The owning editor's rule for one entry; it replaces the prefix rule
  // and OnFilterItem.
  std::function<void(const AnsiString& item, bool& accept)> FilterRequest;

 protected:
  TPersistent* GetOwner() const override { return FOwner; }

 private:
  void TrimToLimit();
  bool SameText(const AnsiString& a, const AnsiString& b) const;

  TPersistent* FOwner;
  bool FActive = false;
  bool FAutoAdd = true;
  bool FCaseSensitive = false;
  std::unique_ptr<TStringList> FItems;
  Integer FLimit = 100;
  Integer FRows = 7;
  bool FCancelIfKeyInQueue = true;
  bool FDroppedDown = false;
  Integer FListBoxWidth = 0;
};

// The drop-down of an MRU list: its own vertical scroll bar leaves room for
// the grip.
class TMRUListboxXo : public TPopupListboxXo {
  RUNTIME_CLASS(TMRUListboxXo, TPopupListboxXo)
 public:
  explicit TMRUListboxXo(TComponent* owner);

  TScrollBar* ScrollBar() const { return FScrollBar; }
  void LayoutScrollBar();

  // The list's own close without a choice: the editor's drop-down owner is
  // another list's.
  TNotifyEvent OnCancel;

 protected:
  void Cancelled() override;
  void Resize() override;
  void GripSideChanged(Integer side) override;
  bool DoMouseWheelDown(TShiftState shift, TPoint mousePos) override;
  bool DoMouseWheelUp(TShiftState shift, TPoint mousePos) override;

 private:
  TScrollBar* FScrollBar = nullptr;
};
