/*
 * Implements a list box that keeps, scrolls and paints its own items and also answers LB_*
 * messages. The string-list adapter and the message handlers work on the same item vector;
 * insertions, deletions and reorderings end in ListChanged, which refits the view unless an update
 * is under way. Mouse and key input becomes a target row for MoveCaret, which settles selection,
 * anchor and caret together. A single-selection list keeps its choice in FItemIndex, a
 * multiple-selection list in per-item flags plus FCaretIndex. The check list box adds a box column
 * through its own drawing, click and space-key handling.
 */
#include "platform/ui/ListBoxes.h"

#include <algorithm>

#include "platform/runtime/SysUtils.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Forms.h"
#include "platform/ui/GraphUtil.h"

namespace {

// Characters typed within this time extend the incremental search text.
constexpr Cardinal kAutoCompleteDelay = 500;

}  // namespace

// --- TListBoxStrings --------------------------------------------------------------

Integer TListBoxStrings::Add(const AnsiString& s) {
  // Index -1 lets InsertItem choose the place: the sorted position in a sorted list, the end in
  // any other.
  return FListBox->InsertItem(-1, s, nullptr);
}

void TListBoxStrings::Clear() {
  FListBox->Clear();
}

void TListBoxStrings::Delete(Integer index) {
  FListBox->DeleteItem(index);
}

void TListBoxStrings::Insert(Integer index, const AnsiString& s) {
  // An index chosen by the caller could break the order that the binary search in SortedPosition
  // depends on.
  if (FListBox->Sorted())
    throw EListError("Operation not allowed on sorted list");
  FListBox->InsertItem(index, s, nullptr);
}

void TListBoxStrings::Exchange(Integer index1, Integer index2) {
  auto& list = FListBox->FList;
  if (index1 < 0 || index1 >= Count() || index2 < 0 || index2 >= Count())
    Error("List index out of bounds (%d)", std::min(index1, index2));
  std::swap(list[index1], list[index2]);
  FListBox->ListChanged();
}

void TListBoxStrings::Move(Integer curIndex, Integer newIndex) {
  auto& list = FListBox->FList;
  if (curIndex == newIndex)
    return;
  if (curIndex < 0 || curIndex >= Count() || newIndex < 0 || newIndex >= Count())
    Error("List index out of bounds (%d)", curIndex);
  auto item = list[curIndex];
  list.erase(list.begin() + curIndex);
  // The new index counts positions after the removal. Moving 1 to 3 in A B C D first leaves A C D,
  // then gives A C D B.
  list.insert(list.begin() + newIndex, item);
  FListBox->ListChanged();
}

Integer TListBoxStrings::IndexOf(const AnsiString& s) const {
  // Start -1 makes the search begin at item 0. The match covers the whole text but ignores case,
  // since FindString compares upper-case forms.
  return FListBox->FindString(s, -1, true);
}

AnsiString TListBoxStrings::Get(Integer index) const {
  if (index < 0 || index >= Count())
    Error("List index out of bounds (%d)", index);
  return FListBox->ItemText(index);
}

Integer TListBoxStrings::GetCount() const {
  return FListBox->Count();
}

TObject* TListBoxStrings::GetObject(Integer index) const {
  if (index < 0 || index >= Count())
    Error("List index out of bounds (%d)", index);
  return FListBox->ItemObject(index);
}

void TListBoxStrings::Put(Integer index, const AnsiString& s) {
  if (index < 0 || index >= Count())
    Error("List index out of bounds (%d)", index);
  FListBox->FList[index].Text = s;
  FListBox->InvalidateItem(index);
}

void TListBoxStrings::PutObject(Integer index, TObject* object) {
  if (index < 0 || index >= Count())
    Error("List index out of bounds (%d)", index);
  FListBox->FList[index].Object = object;
}

void TListBoxStrings::SetUpdateState(bool updating) {
  // The flag has to change first, because ListChanged returns at once while it is set. The single
  // call at the end makes up for all those skipped during the update.
  FListBox->FUpdating = updating;
  if (!updating)
    FListBox->ListChanged();
}

// --- TCustomListBox: items ------------------------------------------------------------

TCustomListBox::TCustomListBox(TComponent* owner)
    : TCustomControl(owner), FItems(std::make_unique<TListBoxStrings>(this)) {
  SetControlStyle({csSetCaption, csDoubleClicks, csOpaque});
  SetBounds(Left(), Top(), 121, 97);
  SetTabStop(true);
  SetColor(clWindow);
  SetParentColor(false);
  SetFontItemHeight();
}

TCustomListBox::~TCustomListBox() = default;

AnsiString TCustomListBox::ItemText(Integer index) const {
  // The items of a virtual list are blank placeholders, so the text comes from the OnData handler.
  // The cast is needed because the handler receives a non-const sender.
  if (IsVirtual())
    return const_cast<TCustomListBox*>(this)->DoGetData(index);
  return FList[index].Text;
}

TObject* TCustomListBox::ItemObject(Integer index) const {
  if (IsVirtual())
    return const_cast<TCustomListBox*>(this)->DoGetDataObject(index);
  return FList[index].Object;
}

AnsiString TCustomListBox::DoGetData(Integer index) {
  AnsiString data;
  if (OnData)
    OnData(this, index, data);
  return data;
}

TObject* TCustomListBox::DoGetDataObject(Integer index) {
  TObject* object = nullptr;
  if (OnDataObject)
    OnDataObject(this, index, object);
  return object;
}

Integer TCustomListBox::DoFindData(const AnsiString& data) {
  // Without a handler the answer is -1, the same value FindString gives for no match.
  return OnDataFind ? OnDataFind(this, data) : -1;
}

// Binary search for the place after the last text that is not greater than s, so a duplicate lands
// behind its equals. With a, b, b, c and a new b: mid 2 is b, so lo becomes 3; mid 3 is c, so hi
// becomes 3; the result is 3. The list must already be in AnsiCompareText order.
Integer TCustomListBox::SortedPosition(const AnsiString& s) const {
  Integer lo = 0, hi = Count();
  while (lo < hi) {
    const Integer mid = (lo + hi) / 2;
    if (AnsiCompareText(FList[mid].Text, s) <= 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

Integer TCustomListBox::InsertItem(Integer index, const AnsiString& s, TObject* object) {
  // A virtual list has no strings of its own to add to.
  if (IsVirtual())
    throw EListError("Operation not supported on a virtual list box");
  // An index outside 0 to Count() is no error here; it means that the list picks the place itself.
  if (index < 0 || index > Count())
    index = FSorted ? SortedPosition(s) : Count();
  TItem item;
  item.Text = s;
  item.Object = object;
  FList.insert(FList.begin() + index, item);
  // Measuring follows the insertion, so an OnMeasureItem handler can already read the item at this
  // index. Without a handler h keeps the common item height.
  if (FStyle == lbOwnerDrawVariable) {
    Integer h = FItemHeight;
    MeasureItem(index, h);
    FList[index].Height = h;
  }
  // Marks at or after the insertion point follow their item: with FItemIndex 2, inserting at 2
  // makes it 3, and inserting at 3 leaves it. A mark of -1 stays, as index is at least 0 here.
  if (FItemIndex >= index)
    ++FItemIndex;
  if (FCaretIndex >= index)
    ++FCaretIndex;
  if (FAnchorIndex >= index)
    ++FAnchorIndex;
  ListChanged();
  return index;
}

void TCustomListBox::DeleteItem(Integer index) {
  if (index < 0 || index >= Count())
    throw EListError("List index out of bounds (" + IntToStr(index) + ")");
  FList.erase(FList.begin() + index);
  // A mark on the deleted item becomes -1 and a later one moves up a row: deleting item 2 turns 4
  // into 3 and leaves 1 alone.
  auto shift = [&](Integer& i) {
    if (i == index)
      i = -1;
    else if (i > index)
      --i;
  };
  shift(FItemIndex);
  shift(FCaretIndex);
  shift(FAnchorIndex);
  ListChanged();
}

void TCustomListBox::Clear() {
  FList.clear();
  FItemIndex = FCaretIndex = FAnchorIndex = -1;
  FTopIndex = 0;
  ListChanged();
}

void TCustomListBox::AddItem(const AnsiString& item, TObject* object) {
  InsertItem(-1, item, object);
}

void TCustomListBox::SetCount(Integer value) {
  if (!IsVirtual())
    throw EInvalidOperation("Count can be set only in a virtual list box");
  // The blank entries give each virtual row a place for its selection flag. Assigning them also
  // drops the old flags, and a negative count gives an empty list.
  FList.assign(std::max(0, value), TItem{});
  FItemIndex = FCaretIndex = FAnchorIndex = -1;
  ListChanged();
}

void TCustomListBox::SetStyle(TListBoxStyle value) {
  if (FStyle == value)
    return;
  FStyle = value;
  // Stored heights are read in the variable style alone (see ItemHeightOf), so they are measured
  // when the list enters it.
  if (FStyle == lbOwnerDrawVariable)
    for (Integer i = 0; i < Count(); ++i) {
      Integer h = FItemHeight;
      MeasureItem(i, h);
      FList[i].Height = h;
    }
  ListChanged();
}

void TCustomListBox::SetSorted(bool value) {
  if (FSorted == value)
    return;
  FSorted = value;
  if (FSorted && !IsVirtual()) {
    // The selected item of a single-selection list stays selected: it is
    // marked for the time of the sort.
    if (!FMultiSelect && FItemIndex >= 0)
      FList[FItemIndex].Selected = true;
    // The stable sort keeps items with equal text in their earlier order, which matches where
    // SortedPosition puts later duplicates.
    std::stable_sort(FList.begin(), FList.end(), [](const TItem& a, const TItem& b) {
      return AnsiCompareText(a.Text, b.Text) < 0;
    });
    // Row numbers from before the sort no longer name the same items. A single selection finds its
    // row again through the mark below; in a multiple selection the flags have travelled with the
    // items, and caret and anchor stay unset.
    FCaretIndex = FAnchorIndex = -1;
    if (!FMultiSelect && FItemIndex >= 0) {
      for (Integer i = 0; i < Count(); ++i)
        if (FList[i].Selected)
          FItemIndex = FCaretIndex = FAnchorIndex = i;
      // The mark goes away again, because a single-selection list holds its choice in FItemIndex
      // and not in the flags.
      FList[FItemIndex].Selected = false;
    }
    ListChanged();
  }
}

void TCustomListBox::ListChanged() {
  if (FUpdating)
    return;
  // The clamp comes before the scroll bar, which reads FTopIndex. If 4 rows fit and the list
  // shrinks from 10 items to 5, a top index of 6 becomes 1.
  FTopIndex = std::clamp(FTopIndex, 0, MaxTopIndex());
  UpdateScrollBar();
  Invalidate();
}

void TCustomListBox::MeasureItem(Integer index, Integer& height) {
  if (OnMeasureItem)
    OnMeasureItem(this, index, height);
}

// --- selection ---------------------------------------------------------------

Integer TCustomListBox::ItemIndex() const {
  return FMultiSelect ? FCaretIndex : FItemIndex;
}

void TCustomListBox::SetItemIndex(Integer value) {
  // An index out of range clears the selection instead of raising an error, unlike SetSelected.
  if (value < -1 || value >= Count())
    value = -1;
  if (FMultiSelect) {
    SetCaretIndex(value);
    // In a multiple selection the item joins those already selected. Value -1 moves the caret away
    // but leaves the flags as they are.
    if (value >= 0)
      SetSelected(value, true);
    FAnchorIndex = value;
    return;
  }
  if (FItemIndex != value) {
    InvalidateItem(FItemIndex);
    FItemIndex = value;
    InvalidateItem(FItemIndex);
  }
  FCaretIndex = value;
  FAnchorIndex = value;
  // This runs even when the index has not changed, so selecting the current item again scrolls it
  // back into view.
  if (value >= 0)
    MakeVisible(value);
}

void TCustomListBox::SetCaretIndex(Integer index) {
  if (FCaretIndex == index)
    return;
  InvalidateItem(FCaretIndex);
  FCaretIndex = index;
  InvalidateItem(FCaretIndex);
  if (index >= 0)
    MakeVisible(index);
}

void TCustomListBox::SetMultiSelect(bool value) {
  if (FMultiSelect == value)
    return;
  FMultiSelect = value;
  for (TItem& item : FList)
    item.Selected = false;
  // On leaving multiple selection the caret's item becomes the choice, whether or not it was
  // flagged. On entering it, the single choice becomes the one flagged item.
  if (!value && FCaretIndex >= 0)
    FItemIndex = FCaretIndex;
  if (value && FItemIndex >= 0)
    FList[FItemIndex].Selected = true;
  Invalidate();
}

bool TCustomListBox::Selected(Integer index) const {
  if (index < 0 || index >= Count())
    throw EListError("List index out of bounds (" + IntToStr(index) + ")");
  return FMultiSelect ? FList[index].Selected : index == FItemIndex;
}

void TCustomListBox::SetSelected(Integer index, bool value) {
  if (index < 0 || index >= Count())
    throw EListError("List index out of bounds (" + IntToStr(index) + ")");
  // In a single-selection list, true moves the selection to the item, and false clears it just
  // when this item holds it.
  if (FMultiSelect) {
    if (FList[index].Selected != value) {
      FList[index].Selected = value;
      InvalidateItem(index);
    }
  } else if (value) {
    SetItemIndex(index);
  } else if (FItemIndex == index) {
    SetItemIndex(-1);
  }
}

Integer TCustomListBox::SelCount() const {
  // The value -1 tells a single-selection list apart from a multiple one with nothing selected,
  // which gives 0.
  if (!FMultiSelect)
    return -1;
  return static_cast<Integer>(
      std::count_if(FList.begin(), FList.end(), [](const TItem& i) { return i.Selected; }));
}

void TCustomListBox::ClearSelection() {
  if (FMultiSelect)
    SelectRange(0, Count() - 1, false);
  else
    SetItemIndex(-1);
}

void TCustomListBox::SelectAll() {
  if (FMultiSelect)
    SelectRange(0, Count() - 1, true);
}

void TCustomListBox::DeleteSelected() {
  if (FMultiSelect) {
    // Going from the end means that each deletion shifts only items that have already been looked
    // at.
    for (Integer i = Count() - 1; i >= 0; --i)
      if (FList[i].Selected)
        DeleteItem(i);
  } else if (FItemIndex >= 0) {
    DeleteItem(FItemIndex);
  }
}

void TCustomListBox::SelectRange(Integer from, Integer to, bool value) {
  // The bounds may come in either order, as the anchor can lie below the target. For an empty list
  // the callers pass 0 and -1; after the swap the loop starts at 0 and stops at once on the
  // Count() test.
  if (from > to)
    std::swap(from, to);
  for (Integer i = std::max(0, from); i <= to && i < Count(); ++i)
    SetSelected(i, value);
}

TCheckBoxState TCustomListBox::ItemCheckState(Integer index) const {
  if (index < 0 || index >= Count())
    throw EListError("List index out of bounds (" + IntToStr(index) + ")");
  return FList[index].State;
}

void TCustomListBox::SetItemCheckState(Integer index, TCheckBoxState state) {
  if (index < 0 || index >= Count())
    throw EListError("List index out of bounds (" + IntToStr(index) + ")");
  FList[index].State = state;
  InvalidateItem(index);
}

bool TCustomListBox::ItemEnabledFlag(Integer index) const {
  if (index < 0 || index >= Count())
    throw EListError("List index out of bounds (" + IntToStr(index) + ")");
  return FList[index].Enabled;
}

void TCustomListBox::SetItemEnabledFlag(Integer index, bool value) {
  if (index < 0 || index >= Count())
    throw EListError("List index out of bounds (" + IntToStr(index) + ")");
  FList[index].Enabled = value;
  InvalidateItem(index);
}

void TCustomListBox::SelectionChangedByUser() {
  Click();
}

// --- geometry ---------------------------------------------------------------------

void TCustomListBox::SetFontItemHeight() {
  // The minimum of 1 keeps the row height usable as a divisor in VisibleRowCount.
  FFontItemHeight = std::max<Integer>(1, FontCacheOf(*Font()).Height());
}

Integer TCustomListBox::ItemHeight() const {
  // The standard and virtual styles follow the font; the owner-drawn ones use the height set by
  // SetItemHeight.
  return FStyle == lbStandard || FStyle == lbVirtual ? FFontItemHeight : FItemHeight;
}

void TCustomListBox::SetItemHeight(Integer value) {
  if (value <= 0 || value == FItemHeight)
    return;
  FItemHeight = value;
  ListChanged();
}

Integer TCustomListBox::ItemHeightOf(Integer index) const {
  // A stored height of 0 counts as not measured and falls back to the common height.
  if (FStyle == lbOwnerDrawVariable && index >= 0 && index < Count() && FList[index].Height > 0)
    return FList[index].Height;
  return ItemHeight();
}

// Counts the rows that fit completely, starting at the top index. Space left below the last item
// counts as further rows when all rows share one height: with a client height of 100, rows of 16
// and 3 items, y is 48, so 3 + 52 / 16 gives 6. The result is at least 1, even when the first row
// does not fit.
Integer TCustomListBox::VisibleRowCount() const {
  const Integer height = ClientHeight();
  Integer rows = 0, y = 0;
  for (Integer i = FTopIndex; i < Count(); ++i) {
    y += ItemHeightOf(i);
    if (y > height)
      break;
    ++rows;
  }
  if (FStyle != lbOwnerDrawVariable && y <= height)
    rows += (height - y) / ItemHeight();
  return std::max<Integer>(rows, 1);
}

Integer TCustomListBox::MaxTopIndex() const {
  if (Count() == 0)
    return 0;
  // The smallest top index that still shows the last item completely.
  const Integer height = ClientHeight();
  Integer y = 0;
  Integer i = Count() - 1;
  for (; i >= 0; --i) {
    // Heights are added up from the last item. With a client height of 50 and ten rows of 16,
    // items 9, 8 and 7 use 48 and item 6 would reach 64, so the result is 7. The min below covers
    // a last item taller than the client area, where i + 1 would lie past the end.
    y += ItemHeightOf(i);
    if (y > height)
      return std::min(i + 1, Count() - 1);
  }
  return 0;
}

// Index Count() is accepted and gives the place just after the last item. Items above the top
// index get negative positions: with top index 5 and rows of 16, item 3 starts at -32.
TRect TCustomListBox::ItemRect(Integer index) const {
  if (index < 0 || index > Count())
    return TRect{};
  Integer y = 0;
  if (index >= FTopIndex) {
    for (Integer i = FTopIndex; i < index; ++i)
      y += ItemHeightOf(i);
  } else {
    for (Integer i = index; i < FTopIndex; ++i)
      y -= ItemHeightOf(i);
  }
  return Rect(0, y, ClientWidth(), y + ItemHeightOf(index));
}

Integer TCustomListBox::ItemAtPos(const TPoint& pos, bool existing) const {
  if (pos.X < 0 || pos.X >= ClientWidth() || pos.Y < 0)
    return existing ? -1 : Count();
  Integer y = 0;
  for (Integer i = FTopIndex; i < Count(); ++i) {
    const Integer h = ItemHeightOf(i);
    // A row owns its top edge but not its bottom edge, so a point on the border between two rows
    // belongs to the lower one. A row that is partly cut off at the bottom can still be hit.
    if (pos.Y < y + h)
      return i;
    y += h;
    if (y > ClientHeight())
      break;
  }
  return existing ? -1 : Count();
}

void TCustomListBox::SetTopIndex(Integer value) {
  // Callers rely on this clamp: the mouse wheel and MakeVisible pass values that may lie outside
  // the range.
  value = std::clamp(value, 0, MaxTopIndex());
  if (value == FTopIndex)
    return;
  FTopIndex = value;
  UpdateScrollBar();
  Invalidate();
}

void TCustomListBox::MakeVisible(Integer index) {
  if (index < 0 || index >= Count())
    return;
  if (index < FTopIndex) {
    SetTopIndex(index);
    return;
  }
  const TRect r = ItemRect(index);
  if (r.Bottom <= ClientHeight())
    return;
  // The top index that puts the item at the bottom.
  Integer y = ClientHeight();
  Integer top = index;
  // Walks up while the row above still fits together with this one. With a client height of 50,
  // rows of 16 and index 7, y goes 50, 34, 18 and top goes 7, 6, 5; items 5 to 7 then use 48. If
  // the item leaves no room for its neighbour, it becomes the top row itself.
  while (top > 0 && y - ItemHeightOf(top) - ItemHeightOf(top - 1) >= 0) {
    y -= ItemHeightOf(top);
    --top;
  }
  SetTopIndex(top);
}

void TCustomListBox::InvalidateItem(Integer index) {
  if (index < 0 || index >= Count() || !HandleAllocated())
    return;
  const TRect r = ItemRect(index);
  InvalidateRect(WindowHandle(), &r, false);
}

void TCustomListBox::UpdateScrollBar() {
  if (!HandleAllocated())
    return;
  const Integer last = std::max(0, Count() - 1);
  // When everything fits, the page covers the whole range from 0 to last. Otherwise it is the
  // number of full rows: 100 items with 6 visible rows give last 99 and page 6.
  const Integer page = Count() <= VisibleRowCount() && FTopIndex == 0
                           ? last + 1
                           : std::min(Count(), VisibleRowCount());
  SetScrollBarState(WindowHandle(), SB_VERT, 0, last, page, FTopIndex);
}

void TCustomListBox::SetBorderStyle(TBorderStyle value) {
  if (FBorderStyle == value)
    return;
  FBorderStyle = value;
  // The border is part of the creation parameters (see CreateParams), so the window has to be made
  // anew.
  RecreateWnd();
}

void TCustomListBox::Resize() {
  TCustomControl::Resize();
  // A taller client area lowers the largest top index, so the old one could leave empty space
  // below the last item.
  FTopIndex = std::clamp(FTopIndex, 0, MaxTopIndex());
  UpdateScrollBar();
}

void TCustomListBox::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  params.Style |= WS_VSCROLL;
  AddBorderStyle(params, FBorderStyle);
  params.WindowClass.style |= CS_DBLCLKS;
}

void TCustomListBox::CreateWnd() {
  TCustomControl::CreateWnd();
  // Changes made before the window existed did not reach the scroll bar, since UpdateScrollBar
  // returns without a handle. They are applied here.
  UpdateScrollBar();
}

bool TCustomListBox::DoMouseWheelDown(TShiftState shift, TPoint mousePos) {
  // The inherited handling goes first, and the list scrolls by three rows only if the wheel turn
  // was not used there.
  if (TCustomControl::DoMouseWheelDown(shift, mousePos))
    return true;
  SetTopIndex(FTopIndex + 3);
  return true;
}

bool TCustomListBox::DoMouseWheelUp(TShiftState shift, TPoint mousePos) {
  if (TCustomControl::DoMouseWheelUp(shift, mousePos))
    return true;
  SetTopIndex(FTopIndex - 3);
  return true;
}

// --- painting ---------------------------------------------------------------------

void TCustomListBox::Paint() {
  TCanvas* canvas = Canvas();
  const TRect client = ClientRect();
  Integer bottom = 0;
  // The test looks at the bottom of the previous item, so the last row is painted even when it
  // fits only in part.
  for (Integer i = FTopIndex; i < Count() && bottom < client.Bottom; ++i) {
    PaintItem(i);
    bottom = ItemRect(i).Bottom;
  }
  // The control is declared csOpaque, so it must paint its whole area itself, including the space
  // below the last item.
  if (bottom < client.Bottom) {
    FillSolidRect(canvas, Rect(0, bottom, client.Right, client.Bottom), Color());
  }
}

void TCustomListBox::PaintItem(Integer index) {
  TCanvas* canvas = Canvas();
  const TRect r = ItemRect(index);
  TOwnerDrawState state;
  const bool selected = Selected(index);
  if (selected)
    state.Include(odSelected);
  if (!Enabled())
    state.Include(odDisabled);
  // The look follows FFocusLook, which the focus messages set, and not the actual focus.
  const bool focused = FFocusLook && index == (FMultiSelect ? FCaretIndex : FItemIndex);
  if (focused)
    state.Include(odFocused);
  canvas->Font()->Assign(Font());
  canvas->Brush()->SetStyle(bsSolid);
  if (selected) {
    canvas->Brush()->SetColor(clHighlight);
    canvas->Font()->SetColor(clHighlightText);
  } else {
    canvas->Brush()->SetColor(Color());
  }
  DrawItem(index, r, state);
  // DrawItem may have changed the canvas, so the colours are set once more before the rectangle is
  // drawn.
  if (focused && !state.Contains(odNoFocusRect)) {
    // The focus rectangle is drawn in the item's colours.
    canvas->Brush()->SetColor(selected ? clHighlight : Color());
    canvas->Font()->SetColor(selected ? clHighlightText : Font()->Color());
    canvas->DrawFocusRect(r);
  }
}

void TCustomListBox::DrawItem(Integer index, const TRect& rect, TOwnerDrawState state) {
  if (IsOwnerDraw() && OnDrawItem) {
    OnDrawItem(this, index, rect, state);
    return;
  }
  TCanvas* canvas = Canvas();
  // Brush and font already carry the normal or highlight colours that PaintItem chose.
  canvas->FillRect(rect);
  if (index < Count())
    canvas->TextOut(rect.Left + ItemTextOffset(), rect.Top, ItemText(index));
}

// --- messages and input ----------------------------------------------------------

void TCustomListBox::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
      // The window reacts before the control's mouse events, so OnMouseDown
      // sees the new selection.
      NativeMouseDown(m.Msg == WM_RBUTTONDOWN ? mbRight : mbLeft, KeysToShiftState(m.WParam),
                      PointFromLParam(m.LParam));
      TCustomControl::Dispatch(m);
      // The parent is told after the control's own mouse events have run. The row itself was
      // already chosen by NativeMouseDown.
      if (m.Msg == WM_LBUTTONDBLCLK && Parent())
        Parent()->Perform(WM_COMMAND, MakeWParam(0, LBN_DBLCLK),
                          reinterpret_cast<LPARAM>(WindowHandle()));
      break;
    case WM_MOUSEMOVE:
      NativeMouseMove(PointFromLParam(m.LParam));
      TCustomControl::Dispatch(m);
      break;
    case WM_LBUTTONUP:
      NativeMouseUp(PointFromLParam(m.LParam));
      TCustomControl::Dispatch(m);
      break;
    case CM_FONTCHANGED:
      TCustomControl::Dispatch(m);
      // The row height is taken anew once the inherited handling is done, and ListChanged then
      // refits top index and scroll bar to it.
      SetFontItemHeight();
      ListChanged();
      break;
    case WM_SIZE:
      TCustomControl::Dispatch(m);
      FTopIndex = std::clamp(FTopIndex, 0, MaxTopIndex());
      UpdateScrollBar();
      break;
    default:
      TCustomControl::Dispatch(m);
      break;
  }
}

void TCustomListBox::NativeMouseDown(TMouseButton button, TShiftState shift, const TPoint& p) {
  if (!HandleAllocated())
    return;
  // This stands before the button test, so a right click also takes the focus although it selects
  // nothing.
  if (CanFocus() && !Focused() && TabStop())
    SetFocus();
  if (button != mbLeft)
    return;
  const Integer index = ItemAtPos(p, true);
  if (index < 0)
    return;
  // With the capture, moves and the button release still arrive when the pointer leaves the
  // window. NativeMouseUp needs that release to end the tracking.
  SetCapture(WindowHandle());
  FTracking = true;
  MoveCaret(index, shift, false);
}

void TCustomListBox::NativeMouseMove(const TPoint& p) {
  // Dragging moves the selection in a single-selection list only; in a multiple one just the first
  // press counts.
  if (!FTracking || FMultiSelect)
    return;
  const Integer index = ItemAtPos(p, true);
  // Staying on the same row does nothing, and a pointer outside the rows gives -1 and leaves the
  // selection where it was.
  if (index >= 0 && index != FItemIndex)
    MoveCaret(index, {}, false);
}

void TCustomListBox::NativeMouseUp(const TPoint&) {
  if (!FTracking)
    return;
  FTracking = false;
  // Something else may have taken the capture meanwhile, and that one must not be released.
  if (GetCapture() == WindowHandle())
    ReleaseCapture();
}

void TCustomListBox::MoveCaret(Integer index, TShiftState shift, bool byKey) {
  if (Count() == 0)
    return;
  // NativeKeyDown counts on this clamp: its targets may be below 0 or past the last item.
  index = std::clamp(index, 0, Count() - 1);
  if (!FMultiSelect) {
    const bool changed = index != FItemIndex;
    SetItemIndex(index);
    // A single selection reports only a real change, while the multiple-selection path below
    // reports each move.
    if (changed)
      SelectionChangedByUser();
    return;
  }
  // The anchor stays put in this branch, so the range can be drawn again from the same end: with
  // anchor 3, Shift to 6 selects 3 to 6, and Shift to 1 then selects 1 to 3. Holding Ctrl as well
  // keeps the items selected before.
  if (FExtendedSelect && shift.Contains(ssShift) && FAnchorIndex >= 0) {
    if (!shift.Contains(ssCtrl))
      SelectRange(0, Count() - 1, false);
    SelectRange(FAnchorIndex, index, true);
  } else if (FExtendedSelect && shift.Contains(ssCtrl)) {
    // Ctrl with a click toggles the item. Ctrl with a key moves just caret and anchor, and
    // Ctrl+Space can then toggle the item there.
    if (!byKey)
      SetSelected(index, !FList[index].Selected);
    FAnchorIndex = index;
  } else if (FExtendedSelect || !byKey) {
    // An extended selection is reduced to this one item. In the simple multiple mode a click
    // toggles the item, and a key press does not enter this branch, so it moves the caret alone.
    if (FExtendedSelect)
      SelectRange(0, Count() - 1, false);
    SetSelected(index, FExtendedSelect ? true : !FList[index].Selected);
    FAnchorIndex = index;
  }
  SetCaretIndex(index);
  SelectionChangedByUser();
}

void TCustomListBox::NativeKeyDown(Word key, TShiftState shift) {
  const Integer current = FMultiSelect ? FCaretIndex : FItemIndex;
  // A page is one row less than what is visible, so one row of the old view stays in sight. The
  // minimum of 1 keeps the keys working in a very low window.
  const Integer page = std::max<Integer>(1, VisibleRowCount() - 1);
  Integer target = current;
  switch (key) {
    case VK_UP:
    case VK_LEFT:
      // With no current item (-1) Up goes to the first row. Down needs no such case, as -1 + 1 is
      // already 0.
      target = current < 0 ? 0 : current - 1;
      break;
    case VK_DOWN:
    case VK_RIGHT:
      target = current + 1;
      break;
    case VK_PRIOR:
      target = current - page;
      break;
    case VK_NEXT:
      target = current < 0 ? page : current + page;
      break;
    case VK_HOME:
      target = 0;
      break;
    case VK_END:
      target = Count() - 1;
      break;
    case VK_SPACE:
      // An extended selection needs Ctrl here, a simple one just the key. The return below skips
      // MoveCaret, so caret and anchor stay.
      if (FMultiSelect && current >= 0 && (!FExtendedSelect || shift.Contains(ssCtrl))) {
        SetSelected(current, !FList[current].Selected);
        SelectionChangedByUser();
      }
      return;
    default:
      return;
  }
  if (Count() > 0)
    MoveCaret(target, shift, true);
}

Integer TCustomListBox::FindString(const AnsiString& s, Integer start, bool exact) const {
  const Integer count = Count();
  if (count == 0)
    return -1;
  // The handler does the whole search on its own; start and exact are not passed on to it.
  if (IsVirtual() && OnDataFind)
    return const_cast<TCustomListBox*>(this)->DoFindData(s);
  const AnsiString upper = AnsiUpperCase(s);
  // Begins after start, wraps around and tries start itself last. With 5 items, start 2 gives 3,
  // 4, 0, 1, 2, and start -1 gives 0 to 4. Adding count keeps the left side of the remainder from
  // going negative.
  for (Integer n = 1; n <= count; ++n) {
    const Integer i = (start + n + count) % count;
    const AnsiString text = AnsiUpperCase(ItemText(i));
    if (exact ? text == upper : text.compare(0, upper.size(), upper) == 0)
      return i;
  }
  return -1;
}

void TCustomListBox::KeyPress(char& key) {
  TCustomControl::KeyPress(key);
  // A key of 0 means that the inherited handling has used it up, so it must not extend the search.
  if (!FAutoComplete || key == 0)
    return;
  const auto c = static_cast<unsigned char>(key);
  // Backspace and Escape forget the collected text, so the next character starts a new search.
  if (c == 8 || c == 27) {
    FFilter.clear();
    return;
  }
  if (c < 32)
    return;
  const Cardinal now = GetTickCount();
  // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFF00 to 0x100 it
  // is 512, which is over the delay and starts a new search.
  if (now - FLastKeyTime > kAutoCompleteDelay)
    FFilter.clear();
  FLastKeyTime = now;
  FFilter += key;
  // Each character searches again from the first item with the longer text, so "b" may stop at
  // Banana and "be" then go on to Beta. Without a match the selection stays and the key passes on,
  // but the character remains in the filter.
  const Integer found = FindString(FFilter, -1, false);
  if (found >= 0) {
    MoveCaret(found, {}, true);
    key = 0;
  }
}

void TCustomListBox::DefaultHandler(TMessage& m) {
  auto text = [&]() { return AnsiString(reinterpret_cast<const char*>(m.LParam)); };
  switch (m.Msg) {
    case WM_GETDLGCODE:
      // Asks the dialog handling to leave arrow keys and characters to the list, which needs them
      // for moving and searching.
      m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
      break;
    case WM_KEYDOWN:
      NativeKeyDown(Word(m.WParam), KeyboardStateToShiftState());
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // The window draws the focus by this flag; a WM_SETFOCUS sent to it
      // directly gives the focused look without the focus.
      FFocusLook = m.Msg == WM_SETFOCUS;
      // Just the row that carries the focus rectangle looks different, so the others need no
      // repaint.
      InvalidateItem(FMultiSelect ? FCaretIndex : FItemIndex);
      break;
    case WM_VSCROLL: {
      const Integer page = std::max<Integer>(1, VisibleRowCount() - 1);
      if (const auto top = ScrollMessageTarget(m, FTopIndex, 1, page, Count()))
        SetTopIndex(*top);
      break;
    }
    case LB_ADDSTRING:
      // InsertItem throws for a virtual list; a sender of messages gets an error code instead.
      m.Result = IsVirtual() ? LB_ERR : InsertItem(-1, text(), nullptr);
      break;
    case LB_INSERTSTRING:
      m.Result = IsVirtual() ? LB_ERR : InsertItem(static_cast<Integer>(m.WParam), text(), nullptr);
      break;
    case LB_DELETESTRING:
      if (static_cast<Integer>(m.WParam) < 0 || static_cast<Integer>(m.WParam) >= Count()) {
        m.Result = LB_ERR;
      } else {
        DeleteItem(static_cast<Integer>(m.WParam));
        m.Result = Count();
      }
      break;
    case LB_RESETCONTENT:
      Clear();
      break;
    case LB_SETCOUNT:
      if (!IsVirtual()) {
        m.Result = LB_ERR;
      } else {
        SetCount(static_cast<Integer>(m.WParam));
        m.Result = LB_OKAY;
      }
      break;
    case LB_GETCOUNT:
      m.Result = Count();
      break;
    case LB_GETTEXT:
    case LB_GETTEXTLEN: {
      const auto i = static_cast<Integer>(m.WParam);
      if (i < 0 || i >= Count()) {
        m.Result = LB_ERR;
        break;
      }
      const AnsiString s = ItemText(i);
      // The copy includes the terminating zero but the result does not: "abc" writes 4 bytes and
      // returns 3. The buffer therefore needs one byte more than LB_GETTEXTLEN reports.
      if (m.Msg == LB_GETTEXT && m.LParam)
        std::copy(s.c_str(), s.c_str() + s.size() + 1, reinterpret_cast<char*>(m.LParam));
      m.Result = static_cast<LRESULT>(s.size());
      break;
    }
    case LB_GETITEMDATA:
    case LB_SETITEMDATA: {
      const auto i = static_cast<Integer>(m.WParam);
      if (i < 0 || i >= Count()) {
        m.Result = LB_ERR;
      } else if (m.Msg == LB_GETITEMDATA) {
        m.Result = reinterpret_cast<LRESULT>(ItemObject(i));
      } else {
        FList[i].Object = reinterpret_cast<TObject*>(m.LParam);
        m.Result = LB_OKAY;
      }
      break;
    }
    case LB_SETCURSEL:
      if (FMultiSelect) {
        m.Result = LB_ERR;
      } else {
        // SetItemIndex takes an index past the end as -1, so such a message clears the selection
        // and still returns LB_ERR.
        SetItemIndex(static_cast<Integer>(m.WParam));
        m.Result = static_cast<Integer>(m.WParam) < Count() ? FItemIndex : LB_ERR;
      }
      break;
    case LB_GETCURSEL:
      m.Result = FMultiSelect ? FCaretIndex : FItemIndex;
      break;
    case LB_SETSEL: {
      // wParam: select or not; lParam: the item, -1 for all.
      if (!FMultiSelect) {
        m.Result = LB_ERR;
      } else if (m.LParam == -1) {
        SelectRange(0, Count() - 1, m.WParam != 0);
      } else if (m.LParam >= 0 && m.LParam < Count()) {
        SetSelected(static_cast<Integer>(m.LParam), m.WParam != 0);
      } else {
        m.Result = LB_ERR;
      }
      break;
    }
    case LB_GETSEL: {
      const auto i = static_cast<Integer>(m.WParam);
      m.Result = i < 0 || i >= Count() ? LB_ERR : (Selected(i) ? 1 : 0);
      break;
    }
    case LB_GETSELCOUNT:
      m.Result = FMultiSelect ? SelCount() : LB_ERR;
      break;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
      // The start index is read as a signed 16-bit value, so 0xFFFF becomes -1 and the search
      // begins at the first item.
      m.Result = FindString(text(), static_cast<Integer>(static_cast<SmallInt>(m.WParam)),
                            m.Msg == LB_FINDSTRINGEXACT);
      break;
    case LB_SELECTSTRING: {
      const Integer found = FindString(text(), static_cast<SmallInt>(m.WParam), false);
      if (found >= 0 && !FMultiSelect)
        SetItemIndex(found);
      m.Result = found;
      break;
    }
    case LB_GETTOPINDEX:
      m.Result = FTopIndex;
      break;
    case LB_SETTOPINDEX:
      SetTopIndex(static_cast<Integer>(m.WParam));
      break;
    case LB_GETITEMRECT: {
      const auto i = static_cast<Integer>(m.WParam);
      if (i < 0 || i >= Count() || !m.LParam) {
        m.Result = LB_ERR;
      } else {
        *reinterpret_cast<TRect*>(m.LParam) = ItemRect(i);
        m.Result = 1;
      }
      break;
    }
    case LB_SETCARETINDEX:
      // For an empty list both bounds are -1, so the clamp stays valid and the caret is unset.
      SetCaretIndex(std::clamp(static_cast<Integer>(m.WParam), -1, Count() - 1));
      break;
    case LB_GETCARETINDEX:
      m.Result = FCaretIndex;
      break;
    case LB_GETITEMHEIGHT:
      m.Result = ItemHeightOf(static_cast<Integer>(m.WParam));
      break;
    case LB_SETITEMHEIGHT: {
      const Integer h = LoWord(static_cast<std::uintptr_t>(m.LParam));
      // Only the variable style has a height for each item. In the other styles the message sets
      // the common height, and SetItemHeight ignores 0.
      if (FStyle == lbOwnerDrawVariable && static_cast<Integer>(m.WParam) < Count()) {
        FList[m.WParam].Height = h;
        ListChanged();
      } else {
        SetItemHeight(h);
      }
      break;
    }
    case LB_ITEMFROMPOINT: {
      const TPoint p = PointFromLParam(m.LParam);
      const Integer i = ItemAtPos(p, true);
      // High word 1: the point lies outside the client area.
      m.Result = i >= 0 ? i : MakeLParam(std::max(0, Count() - 1), 1);
      break;
    }
    default:
      TCustomControl::DefaultHandler(m);
      break;
  }
}

// --- TCheckListBox ------------------------------------------------------------------

TCheckListBox::TCheckListBox(TComponent* owner) : TCustomListBox(owner) {}

Integer TCheckListBox::CheckWidth() const {
  // The 4 extra pixels leave 2 on each side, as DrawItem centres the box: a box 13 wide gives a
  // column of 17.
  return ThemedCheckBoxSize().cx + 4;
}

Integer TCheckListBox::ItemTextOffset() const {
  // Matches the text position in DrawItem, which starts 2 pixels after the box column.
  return CheckWidth() + 2;
}

TCheckBoxState TCheckListBox::State(Integer index) const {
  return ItemCheckState(index);
}

void TCheckListBox::SetState(Integer index, TCheckBoxState value) {
  SetItemCheckState(index, value);
}

bool TCheckListBox::ItemEnabled(Integer index) const {
  return ItemEnabledFlag(index);
}

void TCheckListBox::SetItemEnabled(Integer index, bool value) {
  SetItemEnabledFlag(index, value);
}

void TCheckListBox::SetFlat(bool value) {
  FFlat = value;
  Invalidate();
}

// Sets the states directly and not through ToggleClickCheck, so OnClickCheck is not raised. The
// two flags say whether grayed and disabled items take part.
void TCheckListBox::CheckAll(TCheckBoxState state, bool allowGrayed, bool allowDisabled) {
  for (Integer i = 0; i < Count(); ++i) {
    if (!allowDisabled && !ItemEnabled(i))
      continue;
    if (!allowGrayed && State(i) == cbGrayed)
      continue;
    SetState(i, state);
  }
}

void TCheckListBox::DrawItem(Integer index, const TRect& rect, TOwnerDrawState state) {
  TCanvas* canvas = Canvas();
  const Integer w = CheckWidth();
  // The box stands on the window colour; the item's own drawing follows it.
  const TColor itemBrush = canvas->Brush()->Color();
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(Rect(rect.Left, rect.Top, rect.Left + w, rect.Bottom));
  const TSize box = ThemedCheckBoxSize();
  const Integer x = rect.Left + (w - box.cx) / 2;
  const Integer y = rect.Top + (rect.Height() - box.cy) / 2;
  // The index test stands before ItemEnabled, which throws for an index out of range.
  const bool enabled = Enabled() && index < Count() && ItemEnabled(index);
  DrawThemedCheckBox(canvas, Rect(x, y, x + box.cx, y + box.cy),
                     index < Count() ? State(index) : cbUnchecked, enabled ? tsNormal : tsDisabled);
  // Brings back the brush that PaintItem chose, so a highlight covers the text part but not the
  // box column.
  canvas->Brush()->SetColor(itemBrush);
  if (!enabled)
    canvas->Font()->SetColor(clGrayText);
  const TRect textRect = Rect(rect.Left + w, rect.Top, rect.Right, rect.Bottom);
  // The box is already drawn, and the handler gets only the rectangle to its right.
  if (IsOwnerDraw() && OnDrawItem) {
    OnDrawItem(this, index, textRect, state);
    return;
  }
  canvas->FillRect(textRect);
  if (index < Count())
    canvas->TextOut(textRect.Left + 2, rect.Top, Items()->Strings(index));
}

void TCheckListBox::ToggleClickCheck(Integer index) {
  // This also catches the -1 that ItemIndex() gives KeyPress when no item is current.
  if (index < 0 || index >= Count() || !ItemEnabled(index))
    return;
  TCheckBoxState next = cbChecked;
  switch (State(index)) {
    case cbUnchecked:
      next = cbChecked;
      break;
    case cbChecked:
      // The cycle is unchecked, checked, grayed, unchecked, with the grayed step left out unless
      // it is allowed. An item grayed by code still goes to unchecked.
      next = FAllowGrayed ? cbGrayed : cbUnchecked;
      break;
    case cbGrayed:
      next = cbUnchecked;
      break;
  }
  SetState(index, next);
  // The event comes after the new state is stored, so a handler that asks for State reads the new
  // value.
  if (OnClickCheck)
    OnClickCheck(this);
}

void TCheckListBox::NativeMouseDown(TMouseButton button, TShiftState shift, const TPoint& p) {
  // The inherited handling selects the row first, so an OnClickCheck handler finds the clicked
  // item as ItemIndex(). A click on the box thus both selects and toggles.
  TCustomListBox::NativeMouseDown(button, shift, p);
  if (button != mbLeft)
    return;
  const Integer index = ItemAtPos(p, true);
  if (index >= 0 && p.X < CheckWidth())
    ToggleClickCheck(index);
}

void TCheckListBox::KeyPress(char& key) {
  if (key == ' ') {
    // Calls the base control directly and passes over the list box, so a space does not join the
    // search text. The key is tested again afterwards because the call may change it, and then it
    // is used up in either case.
    TCustomControl::KeyPress(key);
    if (key == ' ')
      ToggleClickCheck(ItemIndex());
    key = 0;
    return;
  }
  TCustomListBox::KeyPress(key);
}

void TCheckListBox::DefaultHandler(TMessage& m) {
  // Space toggles the box (in KeyPress) instead of the selection.
  if (m.Msg == WM_KEYDOWN && m.WParam == VK_SPACE)
    return;
  TCustomListBox::DefaultHandler(m);
}
