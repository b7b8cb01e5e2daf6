// List views: TListView with items (caption, sub-items, image, data) shown
// as large icons in rows that wrap (vsIcon) or as a table with a header of
// columns (vsReport); single selection by mouse and keyboard.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/runtime/Strings.h"
#include "platform/ui/TreeViews.h"

// Columns and items keep pointers back to the view, so it has to be named before its definition.
// Members that look inside it cannot have their bodies here, since the type is still incomplete at
// this point.
class TCustomListView;
class TListItems;

enum class TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
using enum TViewStyle;

// Lives inside TListColumns, which owns it, and refers back to the view through a plain pointer.
class TListColumn : public TPersistent {
  RUNTIME_CLASS(TListColumn, TPersistent)
 public:
  explicit TListColumn(TCustomListView* owner) : FOwner(owner) {}
  const AnsiString& Caption() const { return FCaption; }
  void SetCaption(const AnsiString& value);
  Integer Width() const { return FWidth; }
  void SetWidth(Integer value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment value);
  // No position is stored in the column, so the result depends on its current place among the
  // columns and should not be kept across changes to them.
  Integer Index() const;

 private:
  TCustomListView* FOwner;
  AnsiString FCaption;
  Integer FWidth = 50;
  TAlignment FAlignment = taLeftJustify;
};

class TListColumns : public TPersistent {
  RUNTIME_CLASS(TListColumns, TPersistent)
 public:
  explicit TListColumns(TCustomListView* owner) : FOwner(owner) {}
  TListColumn* Add();
  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  // The collection keeps ownership. The pointer dangles once the column is destroyed, so callers
  // must neither delete it nor hold it past Clear.
  TListColumn* Items(Integer index) const;
  void Clear();

 private:
  friend class TListColumn;
  TCustomListView* FOwner;
  // Holding each column by pointer keeps its address stable when the vector grows, so a result of
  // Add stays usable after further calls to Add.
  std::vector<std::unique_ptr<TListColumn>> FItems;
};

class TListItem : public TPersistent {
  RUNTIME_CLASS(TListItem, TPersistent)
 public:
  // An item is tied to its collection and not directly to the view, so it needs a collection that
  // outlives it.
  explicit TListItem(TListItems* owner);
  ~TListItem() override;
  TListItems* Owner() const { return FOwner; }
  TCustomListView* ListView() const;
  const AnsiString& Caption() const { return FCaption; }
  void SetCaption(const AnsiString& value);
  // The texts of the columns after the first.
  TStrings* SubItems() const { return FSubItems.get(); }
  Integer ImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer value);
  void* Data() const { return FData; }
  // Only stores the pointer. The view is not told, and the untyped value carries no ownership.
  void SetData(void* value) { FData = value; }
  Integer Index() const;
  bool Selected() const;
  void SetSelected(bool value);
  // With single selection there is no separate focus state: the selected item is also the focused
  // one.
  bool Focused() const { return Selected(); }
  void MakeVisible(bool partialOk);
  // The item's rectangle in client coordinates.
  TRect DisplayRect() const;
  void Delete();

 private:
  TListItems* FOwner;
  AnsiString FCaption;
  // Owned by the item, so the TStrings pointer handed out by SubItems dies with it.
  std::unique_ptr<TStringList> FSubItems;
  // -1 until an image is set, because 0 is a valid index.
  Integer FImageIndex = -1;
  void* FData = nullptr;
};

class TListItems : public TPersistent {
  RUNTIME_CLASS(TListItems, TPersistent)
 public:
  explicit TListItems(TCustomListView* owner) : FOwner(owner) {}
  ~TListItems() override;
  TCustomListView* Owner() const { return FOwner; }
  TListItem* Add();
  TListItem* Insert(Integer index);
  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  TListItem* Item(Integer index) const;
  TListItem* operator[](Integer index) const { return Item(index); }
  Integer IndexOf(const TListItem* item) const;
  void Delete(Integer index);
  void Clear();
  // A counter and not a flag, so that updates can nest: after two calls the count is 2, and each
  // call needs its own EndUpdate.
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();

 private:
  friend class TCustomListView;
  TCustomListView* FOwner;
  // Items are held by pointer, so inserting or removing others does not move them and FSelected
  // can point straight at one.
  std::vector<std::unique_ptr<TListItem>> FItems;
  Integer FUpdateCount = 0;
};

using TLVSelectItemEvent = std::function<void(TObject* sender, TListItem* item, bool selected)>;

// Owns the items and the columns, and tracks selection and scrolling as one item pointer and one
// top row. Painting goes through DrawItem, the virtual step a descendant can replace, while the
// report and icon variants are private.
class TCustomListView : public TCustomControl {
  RUNTIME_CLASS(TCustomListView, TCustomControl)
 public:
  explicit TCustomListView(TComponent* owner);
  ~TCustomListView() override;

  TListItems* Items() const { return FItems.get(); }
  TListColumns* Columns() const { return FColumns.get(); }
  TViewStyle ViewStyle() const { return FViewStyle; }
  void SetViewStyle(TViewStyle value);
  TCustomImageList* LargeImages() const { return FLargeImages; }
  void SetLargeImages(TCustomImageList* value);
  TCustomImageList* SmallImages() const { return FSmallImages; }
  void SetSmallImages(TCustomImageList* value);
  TListItem* Selected() const { return FSelected; }
  void SetSelected(TListItem* item);
  // Worked out from the selected item on each call, so it follows insertions: with item 2
  // selected, inserting one at 0 makes this 3. It is -1 without a selection.
  Integer ItemIndex() const { return FSelected ? FSelected->Index() : -1; }
  void SetItemIndex(Integer value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value) { FReadOnly = value; }
  bool RowSelect() const { return FRowSelect; }
  void SetRowSelect(bool value);
  bool GridLines() const { return FGridLines; }
  void SetGridLines(bool value);
  bool HotTrack() const { return FHotTrack; }
  // Stores the flag only, with no repaint requested here.
  void SetHotTrack(bool value) { FHotTrack = value; }
  bool ShowColumnHeaders() const { return FShowColumnHeaders; }
  void SetShowColumnHeaders(bool value);
  bool HideSelection() const { return FHideSelection; }
  void SetHideSelection(bool value);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle value);

  TListItem* GetItemAt(Integer x, Integer y) const;
  // The item's rectangle in client coordinates (empty when out of view).
  TRect ItemRect(Integer index) const;
  void Scroll(Integer dx, Integer dy);

  TLVSelectItemEvent OnSelectItem;
  TNotifyEvent OnChange;

 protected:
  // The items, their collection and the columns are friends so that they can reach the view's
  // private layout and notification members, such as ItemsChanged.
  friend class TListItem;
  friend class TListItems;
  friend class TListColumn;
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void Dispatch(TMessage& message) override;
  void DefaultHandler(TMessage& message) override;
  void Notification(TComponent* component, TOperation operation) override;
  void Paint() override;
  void Resize() override;
  bool DoMouseWheelDown(TShiftState shift, TPoint mousePos) override;
  bool DoMouseWheelUp(TShiftState shift, TPoint mousePos) override;
  virtual void DrawItem(Integer index, const TRect& rect);

 private:
  void ItemsChanged();
  // FSelected is a plain pointer into the items, so it must not still name an item once that item
  // is destroyed; ItemIndex would follow it.
  void ItemRemoving(TListItem* item);
  Integer HeaderHeight() const;
  Integer RowHeight() const;
  TSize IconCell() const;
  Integer IconColumns() const;
  // Rows of the layout (report rows, or lines of icons) and how many show.
  Integer LayoutRows() const;
  Integer PageRows() const;
  void SetTopRow(Integer row);
  void MakeIndexVisible(Integer index);
  void UpdateScrollBar();
  void NativeKeyDown(Word key);
  void DrawHeader();
  void DrawReportItem(Integer index, const TRect& rect, bool selected);
  void DrawIconItem(Integer index, const TRect& rect, bool selected);

  std::unique_ptr<TListItems> FItems;
  std::unique_ptr<TListColumns> FColumns;
  TViewStyle FViewStyle = vsIcon;
  // Image lists are held by plain pointers and may be null.
  TCustomImageList* FLargeImages = nullptr;
  TCustomImageList* FSmallImages = nullptr;
  TListItem* FSelected = nullptr;
  // Counted in layout rows, not items: with four icons to a line, top row 2 starts at item 8.
  Integer FTopRow = 0;
  bool FReadOnly = false;
  bool FRowSelect = false;
  bool FGridLines = false;
  bool FHotTrack = false;
  bool FShowColumnHeaders = true;
  bool FHideSelection = true;
  bool FDestroying = false;
  TBorderStyle FBorderStyle = bsSingle;
};

// Adds only its own runtime class; behaviour and constructors are inherited.
class TListView : public TCustomListView {
  RUNTIME_CLASS(TListView, TCustomListView)
 public:
  using TCustomListView::TCustomListView;
};
