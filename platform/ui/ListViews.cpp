/*
 * Implements a list view that lays out, paints and scrolls its own items, as report lines with
 * columns or as a grid of icon cells. TListItems owns the items and calls the view's ItemRemoving
 * before an item is destroyed and ItemsChanged once the list has changed. Scrolling counts whole
 * rows from FTopRow, and ItemRect turns an index into client coordinates for both painting and hit
 * testing. Keys and mouse both end in SetSelected, which keeps the single selection as a pointer
 * in FSelected, scrolls to it and fires the events.
 */
#include "platform/ui/ListViews.h"

#include <algorithm>

#include "platform/runtime/SysUtils.h"
#include "platform/ui/DrawText.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Forms.h"
#include "platform/ui/GraphUtil.h"
#include "platform/ui/ImgList.h"

namespace {

// Also the divisor that gives the number of icon columns: a client width of 250 holds 250 / 76 =
// 3.
constexpr Integer kIconCellWidth = 76;
// The lines of an icon's caption.
constexpr Integer kIconCaptionLines = 2;
// "…" in the code page of the captions.
constexpr char kEllipsis = '\x85';

// The height the caption takes, wrapped at width as an icon's caption is.
Integer WrappedHeight(TCanvas* canvas, const AnsiString& caption, Integer width) {
  // DT_CALCRECT draws nothing; it only adjusts the rectangle to the text, so the zero height given
  // here grows to the height needed.
  TRect r = Rect(0, 0, width, 0);
  DrawText(canvas->Handle(), caption, -1, r,
           DT_CENTER | DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX | DT_END_ELLIPSIS);
  return r.Height();
}

// The caption as an icon shows it: a caption longer than the icon's lines
// is cut to the longest start that fits them with "…" at its end.
AnsiString IconCaption(TCanvas* canvas, const AnsiString& caption, Integer width) {
  // Uses the canvas font, so the caller must assign the view's font to the canvas first. A text
  // height of 13 gives room for 26 pixels.
  const Integer room = kIconCaptionLines * FontCacheOf(*canvas->Font()).Height();
  if (WrappedHeight(canvas, caption, width) <= room)
    return caption;
  // Trailing blanks go first so that the ellipsis sits directly after the last word.
  const auto cut = [&](std::size_t length) {
    return TrimRight(caption.substr(0, length)) + kEllipsis;
  };
  // Binary search over the length kept: a start of length fits is taken to fit, one of length over
  // does not. If 13 of 20 characters fit, the middles tried are 10, 15, 12, 13 and 14, ending with
  // fits = 13 and over = 14.
  std::size_t fits = 0, over = caption.size();
  while (over - fits > 1) {
    const std::size_t middle = (fits + over) / 2;
    if (WrappedHeight(canvas, cut(middle), width) <= room)
      fits = middle;
    else
      over = middle;
  }
  // When not even one character fits, fits is still 0 and the ellipsis stands alone.
  return cut(fits);
}

}  // namespace

// --- columns -------------------------------------------------------------------------

void TListColumn::SetCaption(const AnsiString& value) {
  FCaption = value;
  FOwner->Invalidate();
}

void TListColumn::SetWidth(Integer value) {
  // A negative width would make ItemRect and the header step backwards, so it becomes 0.
  FWidth = std::max(0, value);
  FOwner->Invalidate();
}

void TListColumn::SetAlignment(TAlignment value) {
  FAlignment = value;
  FOwner->Invalidate();
}

// Searches the owner's columns by address, so the index is current after any change; -1 when the
// column is not among them.
Integer TListColumn::Index() const {
  const auto& items = FOwner->Columns()->FItems;
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].get() == this)
      return static_cast<Integer>(i);
  return -1;
}

TListColumn* TListColumns::Add() {
  FItems.push_back(std::make_unique<TListColumn>(FOwner));
  FOwner->Invalidate();
  return FItems.back().get();
}

TListColumn* TListColumns::Items(Integer index) const {
  if (index < 0 || index >= Count())
    throw EListError("List index out of bounds (" + IntToStr(index) + ")");
  return FItems[index].get();
}

// Destroys the columns, so pointers returned by Add or Items are no longer valid. A report without
// columns shows captions over the full client width.
void TListColumns::Clear() {
  FItems.clear();
  FOwner->Invalidate();
}

// --- items ----------------------------------------------------------------------------

TListItem::TListItem(TListItems* owner)
    : FOwner(owner), FSubItems(std::make_unique<TStringList>()) {
  // Editing the sub-items directly repaints the view. The lambda may hold this because the item
  // owns the string list.
  FSubItems->OnChange = [this](TObject*) { ListView()->Invalidate(); };
}

TListItem::~TListItem() = default;

TCustomListView* TListItem::ListView() const {
  return FOwner->Owner();
}

void TListItem::SetCaption(const AnsiString& value) {
  FCaption = value;
  ListView()->Invalidate();
}

void TListItem::SetImageIndex(Integer value) {
  FImageIndex = value;
  ListView()->Invalidate();
}

Integer TListItem::Index() const {
  return FOwner->IndexOf(this);
}

bool TListItem::Selected() const {
  return ListView()->FSelected == this;
}

// Deselecting acts only when this item is the selected one; otherwise it would clear another
// item's selection.
void TListItem::SetSelected(bool value) {
  if (value)
    ListView()->SetSelected(this);
  else if (Selected())
    ListView()->SetSelected(nullptr);
}

void TListItem::MakeVisible(bool) {
  ListView()->MakeIndexVisible(Index());
}

TRect TListItem::DisplayRect() const {
  return ListView()->ItemRect(Index());
}

// Destroys this item, so the caller must not use it afterwards.
void TListItem::Delete() {
  FOwner->Delete(Index());
}

TListItems::~TListItems() = default;

TListItem* TListItems::Add() {
  return Insert(Count());
}

// The index is clamped rather than refused: -5 inserts at the start, and anything past the end
// appends. The list owns the new item; the returned pointer stays valid until that item is
// deleted, since later insertions move only the owning pointers.
TListItem* TListItems::Insert(Integer index) {
  index = std::clamp(index, 0, Count());
  FItems.insert(FItems.begin() + index, std::make_unique<TListItem>(this));
  FOwner->ItemsChanged();
  return FItems[index].get();
}

TListItem* TListItems::Item(Integer index) const {
  if (index < 0 || index >= Count())
    throw EListError("List index out of bounds (" + IntToStr(index) + ")");
  return FItems[index].get();
}

// Linear search by address, so each Index() call on an item costs time in proportion to its
// position.
Integer TListItems::IndexOf(const TListItem* item) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == item)
      return static_cast<Integer>(i);
  return -1;
}

void TListItems::Delete(Integer index) {
  // Item throws on a bad index before anything has changed.
  TListItem* item = Item(index);
  // Must come before the erase: the view drops its selection and runs its events while the item
  // still exists and can be read.
  FOwner->ItemRemoving(item);
  FItems.erase(FItems.begin() + index);
  FOwner->ItemsChanged();
}

void TListItems::Clear() {
  // Holds back the layout and repaint of each Delete until the end. Selection events are not held
  // back: removing the selected item still fires them.
  BeginUpdate();
  // Deleting from the end means no remaining item has to be moved.
  while (!FItems.empty())
    Delete(Count() - 1);
  EndUpdate();
}

void TListItems::EndUpdate() {
  // Only the outermost EndUpdate refreshes the view, and a surplus call does nothing because the
  // count never goes below zero.
  if (FUpdateCount > 0 && --FUpdateCount == 0)
    FOwner->ItemsChanged();
}

// --- TCustomListView ------------------------------------------------------------------------

TCustomListView::TCustomListView(TComponent* owner)
    : TCustomControl(owner),
      FItems(std::make_unique<TListItems>(this)),
      FColumns(std::make_unique<TListColumns>(this)) {
  SetControlStyle({csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque});
  SetBounds(Left(), Top(), 250, 150);
  SetTabStop(true);
  SetColor(clWindow);
  // Keeps the window colour set above instead of following the parent's.
  SetParentColor(false);
}

TCustomListView::~TCustomListView() {
  // Set before clearing so that removing the items neither fires selection events nor updates the
  // layout of a view that is going away.
  FDestroying = true;
  FItems->Clear();
}

// Call after anything that alters the number or size of rows. During an update it does nothing,
// because EndUpdate calls it again.
void TCustomListView::ItemsChanged() {
  if (FItems->FUpdateCount > 0 || FDestroying)
    return;
  // Pulls the view back when rows disappear: with 10 rows and 4 per page the last top row is 6;
  // with only 3 rows left it becomes 0. This precedes UpdateScrollBar, which reports FTopRow.
  FTopRow = std::clamp(FTopRow, 0, std::max(0, LayoutRows() - PageRows()));
  UpdateScrollBar();
  Invalidate();
}

void TCustomListView::ItemRemoving(TListItem* item) {
  if (FSelected != item)
    return;
  // Cleared before the events, so a handler asking for the selection no longer finds the item
  // being removed.
  FSelected = nullptr;
  if (!FDestroying) {
    if (OnSelectItem)
      OnSelectItem(this, item, false);
    if (OnChange)
      OnChange(this);
  }
}

void TCustomListView::SetViewStyle(TViewStyle value) {
  FViewStyle = value;
  // A row is one item in a report but a line of several icons otherwise, so the old top row has no
  // meaning in the new style.
  FTopRow = 0;
  ItemsChanged();
}

void TCustomListView::SetLargeImages(TCustomImageList* value) {
  FLargeImages = value;
  // Asks to be told when the image list is freed, so that Notification can drop the pointer. The
  // view does not own the list.
  if (value)
    value->FreeNotification(this);
  ItemsChanged();
}

void TCustomListView::SetSmallImages(TCustomImageList* value) {
  FSmallImages = value;
  if (value)
    value->FreeNotification(this);
  ItemsChanged();
}

void TCustomListView::Notification(TComponent* component, TOperation operation) {
  TCustomControl::Notification(component, operation);
  if (operation != TOperation::opRemove)
    return;
  // Two separate tests, since one image list may serve both as large and as small images.
  if (component == FLargeImages)
    FLargeImages = nullptr;
  if (component == FSmallImages)
    FSmallImages = nullptr;
}

// Pass nullptr to clear the selection. Handlers run in a fixed order: OnSelectItem false for the
// old item, OnSelectItem true for the new one, then OnChange once. FSelected already holds the new
// item in all of them, and selecting the same item again fires nothing.
void TCustomListView::SetSelected(TListItem* item) {
  if (item == FSelected)
    return;
  TListItem* old = FSelected;
  FSelected = item;
  if (old && OnSelectItem)
    OnSelectItem(this, old, false);
  if (item) {
    MakeIndexVisible(item->Index());
    if (OnSelectItem)
      OnSelectItem(this, item, true);
  }
  Invalidate();
  if (OnChange)
    OnChange(this);
}

// Any index out of range, such as -1, clears the selection.
void TCustomListView::SetItemIndex(Integer value) {
  SetSelected(value >= 0 && value < FItems->Count() ? FItems->Item(value) : nullptr);
}

void TCustomListView::SetRowSelect(bool value) {
  FRowSelect = value;
  Invalidate();
}

void TCustomListView::SetGridLines(bool value) {
  FGridLines = value;
  Invalidate();
}

void TCustomListView::SetShowColumnHeaders(bool value) {
  FShowColumnHeaders = value;
  // Showing or hiding the header changes how many rows fit, so a repaint alone is not enough.
  ItemsChanged();
}

void TCustomListView::SetHideSelection(bool value) {
  FHideSelection = value;
  Invalidate();
}

void TCustomListView::SetBorderStyle(TBorderStyle value) {
  if (FBorderStyle == value)
    return;
  FBorderStyle = value;
  // The border is part of the parameters the window is created with, so a change needs a new
  // window.
  RecreateWnd();
}

// --- layout ---------------------------------------------------------------------------------

Integer TCustomListView::HeaderHeight() const {
  // Zero whenever no header is shown, which lets the layout code subtract or add it in both styles
  // without a test.
  return FViewStyle == vsReport && FShowColumnHeaders ? FontCacheOf(*Font()).Height() + 6 : 0;
}

// The taller of text and image decides: a text height of 13 gives 16, and with 16-pixel images the
// row becomes 17.
Integer TCustomListView::RowHeight() const {
  Integer h = FontCacheOf(*Font()).Height() + 3;
  if (FSmallImages)
    h = std::max(h, FSmallImages->Height() + 1);
  return h;
}

// With a text height of 13 and no images the cell is 32 + 6 + 26 + 4 = 68 high. DrawIconItem's
// offsets must stay within this sum, or captions run into the next row.
TSize TCustomListView::IconCell() const {
  const Integer icon = FLargeImages ? FLargeImages->Height() : 32;
  // The icon, a gap and two lines of caption.
  return TSize{kIconCellWidth, icon + 6 + 2 * FontCacheOf(*Font()).Height() + 4};
}

Integer TCustomListView::IconColumns() const {
  // At least one column, even in a window narrower than a cell, because other methods divide by
  // this value.
  return std::max<Integer>(1, ClientWidth() / IconCell().cx);
}

Integer TCustomListView::LayoutRows() const {
  if (FViewStyle == vsReport)
    return FItems->Count();
  // Rounds up so that a partly filled last row counts: 7 items in 3 columns give (7 + 2) / 3 = 3
  // rows.
  return (FItems->Count() + IconColumns() - 1) / IconColumns();
}

// Counts only rows that fit completely: a height of 100 with a header of 19 and rows of 16 gives
// 81 / 16 = 5. The minimum of 1 keeps paging moving in a very small window.
Integer TCustomListView::PageRows() const {
  const Integer rowHeight = FViewStyle == vsReport ? RowHeight() : IconCell().cy;
  return std::max<Integer>(1, (ClientHeight() - HeaderHeight()) / rowHeight);
}

// Items scrolled out of view still get a rectangle, above or below the client area; callers test
// for that. An index out of range gives an empty one.
TRect TCustomListView::ItemRect(Integer index) const {
  if (index < 0 || index >= FItems->Count())
    return TRect{};
  if (FViewStyle == vsReport) {
    const Integer top = HeaderHeight() + (index - FTopRow) * RowHeight();
    Integer width = 0;
    for (Integer c = 0; c < FColumns->Count(); ++c)
      width += FColumns->Items(c)->Width();
    if (FColumns->Count() == 0)
      width = ClientWidth();
    return Rect(0, top, width, top + RowHeight());
  }
  const TSize cell = IconCell();
  // Icons fill the grid row by row: in 3 columns, index 7 is in row 2, column 1, so it spans 76 to
  // 152 across.
  const Integer row = index / IconColumns(), col = index % IconColumns();
  const Integer top = (row - FTopRow) * cell.cy;
  return Rect(col * cell.cx, top, (col + 1) * cell.cx, top + cell.cy);
}

TListItem* TCustomListView::GetItemAt(Integer x, Integer y) const {
  for (Integer i = 0; i < FItems->Count(); ++i) {
    const TRect r = ItemRect(i);
    // The header test keeps rows scrolled up beneath the header from being hit. In a report, a
    // point to the right of the last column hits no item.
    if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom && y >= HeaderHeight())
      return FItems->Item(i);
  }
  return nullptr;
}

void TCustomListView::SetTopRow(Integer row) {
  // The last top row is the one that leaves a full page in view; there is no scrolling into empty
  // space below it.
  row = std::clamp(row, 0, std::max(0, LayoutRows() - PageRows()));
  if (row == FTopRow)
    return;
  FTopRow = row;
  UpdateScrollBar();
  Invalidate();
}

void TCustomListView::Scroll(Integer, Integer dy) {
  const Integer rowHeight = FViewStyle == vsReport ? RowHeight() : IconCell().cy;
  // dy is in pixels and is turned into whole rows: 40 pixels with 16-pixel rows move 2 rows.
  SetTopRow(FTopRow + dy / rowHeight);
}

// Scrolls as little as possible. With 4 rows per page and top row 0, row 9 gives a new top of 6,
// so it becomes the last visible row; a row already in view moves nothing.
void TCustomListView::MakeIndexVisible(Integer index) {
  if (index < 0)
    return;
  const Integer row = FViewStyle == vsReport ? index : index / IconColumns();
  if (row < FTopRow)
    SetTopRow(row);
  else if (row >= FTopRow + PageRows())
    SetTopRow(row - PageRows() + 1);
}

void TCustomListView::UpdateScrollBar() {
  // Before the window exists there is no scroll bar to set; CreateWnd calls this again once it
  // does.
  if (!HandleAllocated())
    return;
  SetScrollBarState(WindowHandle(), SB_VERT, 0, std::max(0, LayoutRows() - 1), PageRows(), FTopRow);
}

void TCustomListView::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  params.Style |= WS_VSCROLL;
  AddBorderStyle(params, FBorderStyle);
  // Without this class style Windows sends no WM_LBUTTONDBLCLK to the window.
  params.WindowClass.style |= CS_DBLCLKS;
}

void TCustomListView::CreateWnd() {
  TCustomControl::CreateWnd();
  UpdateScrollBar();
}

void TCustomListView::Resize() {
  TCustomControl::Resize();
  // A new width changes the number of icon columns and a new height the rows per page, so the top
  // row may have to be clamped again.
  ItemsChanged();
}

bool TCustomListView::DoMouseWheelDown(TShiftState shift, TPoint mousePos) {
  // The base class goes first; the list scrolls one row only if the wheel was not already handled
  // there.
  if (!TCustomControl::DoMouseWheelDown(shift, mousePos))
    SetTopRow(FTopRow + 1);
  return true;
}

bool TCustomListView::DoMouseWheelUp(TShiftState shift, TPoint mousePos) {
  if (!TCustomControl::DoMouseWheelUp(shift, mousePos))
    SetTopRow(FTopRow - 1);
  return true;
}

// --- painting ---------------------------------------------------------------------------------

void TCustomListView::Paint() {
  TCanvas* canvas = Canvas();
  // Clears the whole client area first, since items may leave parts of it uncovered.
  FillSolidRect(canvas, ClientRect(), Color());
  for (Integer i = 0; i < FItems->Count(); ++i) {
    const TRect r = ItemRect(i);
    if (r.Bottom <= HeaderHeight() || r.Top >= ClientHeight())
      continue;
    DrawItem(i, r);
  }
  // Drawn after the items so that the header lies on top.
  if (HeaderHeight() > 0)
    DrawHeader();
}

void TCustomListView::DrawHeader() {
  TCanvas* canvas = Canvas();
  const Integer h = HeaderHeight();
  Integer x = 0;
  canvas->Font()->Assign(Font());
  for (Integer c = 0; c < FColumns->Count(); ++c) {
    TListColumn* column = FColumns->Items(c);
    const TRect r = Rect(x, 0, x + column->Width(), h);
    DrawThemedHeader(canvas, r, tsNormal);
    // Text is written with a clear brush so that it does not paint a box over the themed
    // background.
    canvas->Brush()->SetStyle(bsClear);
    TRect text = Rect(r.Left + 6, r.Top, r.Right - 4, r.Bottom);
    DrawText(canvas->Handle(), column->Caption(), -1, text,
             DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    x += column->Width();
  }
  // Continues the header to the right edge where the columns end earlier.
  if (x < ClientWidth())
    DrawThemedHeader(canvas, Rect(x, 0, ClientWidth(), h), tsNormal);
}

void TCustomListView::DrawItem(Integer index, const TRect& rect) {
  // With FHideSelection set, the selection is shown only while the view has the focus; otherwise
  // it remains visible in a duller colour.
  const bool selected = FItems->Item(index) == FSelected && (Focused() || !FHideSelection);
  if (FViewStyle == vsReport)
    DrawReportItem(index, rect, selected);
  else
    DrawIconItem(index, rect, selected);
}

void TCustomListView::DrawReportItem(Integer index, const TRect& rect, bool selected) {
  TCanvas* canvas = Canvas();
  TListItem* item = FItems->Item(index);
  canvas->Font()->Assign(Font());
  const TColor highlight = Focused() ? clHighlight : clBtnFace;
  Integer x = rect.Left;
  // Without columns the loop still runs once and shows the caption across the whole row.
  const Integer columns = std::max<Integer>(1, FColumns->Count());
  for (Integer c = 0; c < columns; ++c) {
    const Integer width = FColumns->Count() ? FColumns->Items(c)->Width() : rect.Width();
    TRect cell = Rect(x, rect.Top, x + width, rect.Bottom);
    Integer textLeft = cell.Left + 4;
    if (c == 0 && FSmallImages && item->ImageIndex() >= 0) {
      FSmallImages->Draw(canvas, cell.Left + 2,
                         cell.Top + (cell.Height() - FSmallImages->Height()) / 2,
                         item->ImageIndex(), Enabled());
      textLeft += FSmallImages->Width() + 2;
    }
    // Column 0 is the caption, so column 2 shows sub-item 1. An item with fewer sub-items than
    // columns gets empty cells.
    const AnsiString text = c == 0                              ? item->Caption()
                            : c - 1 < item->SubItems()->Count() ? item->SubItems()->Strings(c - 1)
                                                                : AnsiString();
    const bool highlighted = selected && (c == 0 || FRowSelect);
    // Starts to the right of the image so that the fill does not cover it: a 16-pixel image takes
    // offsets 2 to 18, the text starts at 22 and the fill at 20.
    TRect textRect = Rect(textLeft - 2, cell.Top, cell.Right, cell.Bottom);
    if (highlighted && c == 0 && !FRowSelect)
      textRect.Right = std::min(cell.Right, textLeft + canvas->TextWidth(text) + 4);
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(highlighted ? highlight : Color());
    // The highlight text colour goes with the focused background only; the grey one keeps the
    // normal font colour.
    canvas->Font()->SetColor(highlighted && Focused() ? clHighlightText : Font()->Color());
    canvas->FillRect(textRect);
    canvas->Brush()->SetStyle(bsClear);
    TRect r = Rect(textLeft, cell.Top, cell.Right - 4, cell.Bottom);
    Cardinal format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
    if (FColumns->Count())
      format |= DrawTextAlignment(FColumns->Items(c)->Alignment());
    DrawText(canvas->Handle(), text, -1, r, format);
    // Lines go on the last pixel column and row inside the cell, after the fill that would
    // otherwise erase them.
    if (FGridLines) {
      canvas->Pen()->SetColor(clBtnFace);
      canvas->MoveTo(cell.Right - 1, cell.Top);
      canvas->LineTo(cell.Right - 1, cell.Bottom);
      canvas->MoveTo(cell.Left, cell.Bottom - 1);
      canvas->LineTo(cell.Right, cell.Bottom - 1);
    }
    x += width;
  }
  if (selected && Focused()) {
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(highlight);
    canvas->DrawFocusRect(
        Rect(rect.Left, rect.Top,
             FRowSelect ? x : rect.Left + 4 + canvas->TextWidth(item->Caption()) + 4, rect.Bottom));
  }
}

void TCustomListView::DrawIconItem(Integer index, const TRect& rect, bool selected) {
  TCanvas* canvas = Canvas();
  TListItem* item = FItems->Item(index);
  const Integer iconSize = FLargeImages ? FLargeImages->Width() : 32;
  const Integer iconTop = rect.Top + 4;
  // An image index past the end of the list leaves the icon's place empty.
  if (FLargeImages && item->ImageIndex() >= 0 && item->ImageIndex() < FLargeImages->Count())
    FLargeImages->Draw(canvas, rect.Left + (rect.Width() - iconSize) / 2, iconTop,
                       item->ImageIndex(), Enabled());
  // Must precede IconCaption and the measuring below, which use the font of the canvas.
  canvas->Font()->Assign(Font());
  TRect text = Rect(rect.Left + 2, iconTop + iconSize + 2, rect.Right - 2, rect.Bottom - 2);
  const AnsiString caption = IconCaption(canvas, item->Caption(), text.Width());
  // A copy is measured because DT_CALCRECT overwrites the rectangle, and text is still needed for
  // drawing.
  TRect measured = text;
  DrawText(canvas->Handle(), caption, -1, measured,
           DT_CENTER | DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX | DT_END_ELLIPSIS);
  const Integer width = std::min(measured.Width(), text.Width());
  // Centres the highlight on the caption with 2 pixels to spare on each side: for a text area of
  // 72 and a caption of 40 it runs from offset 14 to 58.
  TRect back =
      Rect(text.Left + (text.Width() - width) / 2 - 2, text.Top,
           text.Left + (text.Width() + width) / 2 + 2, std::min(text.Bottom, measured.Bottom));
  if (selected) {
    FillSolidRect(canvas, back, Focused() ? clHighlight : clBtnFace);
    if (Focused())
      canvas->Font()->SetColor(clHighlightText);
  }
  canvas->Brush()->SetStyle(bsClear);
  DrawText(canvas->Handle(), caption, -1, text,
           DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS);
  if (selected && Focused()) {
    canvas->Brush()->SetStyle(bsSolid);
    canvas->DrawFocusRect(back);
  }
}

// --- input ----------------------------------------------------------------------------------

void TCustomListView::NativeKeyDown(Word key) {
  const Integer count = FItems->Count();
  // An empty list has no valid target, and the clamp below would get an upper limit of -1.
  if (count == 0)
    return;
  const Integer current = ItemIndex();
  const bool icons = FViewStyle != vsReport;
  // Up and down move by a whole row of icons, so the column stays the same.
  const Integer step = icons ? IconColumns() : 1;
  Integer target = current;
  switch (key) {
    case VK_UP:
      // With nothing selected, the first arrow press up or down selects item 0.
      target = current < 0 ? 0 : current - step;
      break;
    case VK_DOWN:
      target = current < 0 ? 0 : current + step;
      break;
    case VK_LEFT:
      if (!icons)
        return;
      target = current - 1;
      break;
    case VK_RIGHT:
      if (!icons)
        return;
      target = current + 1;
      break;
    case VK_PRIOR:
      // A page is counted in items: 2 rows of 3 icons move the selection by 6.
      target = current - PageRows() * step;
      break;
    case VK_NEXT:
      target = current + PageRows() * step;
      break;
    case VK_HOME:
      target = 0;
      break;
    case VK_END:
      target = count - 1;
      break;
    default:
      return;
  }
  // Moves past either end stop at the first or last item: with 8 icons in 3 columns, down from 6
  // aims at 9 and selects 7.
  SetItemIndex(std::clamp(target, 0, count - 1));
}

void TCustomListView::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: {
      if (CanFocus() && !Focused())
        SetFocus();
      const TPoint p = PointFromLParam(m.LParam);
      // The selection changes before the base class handles the message, so mouse handlers run
      // from there see the new item. On empty space only a single left press clears it; a right
      // click or double click leaves it alone.
      if (TListItem* item = GetItemAt(p.X, p.Y))
        SetSelected(item);
      else if (m.Msg == WM_LBUTTONDOWN)
        SetSelected(nullptr);
      TCustomControl::Dispatch(m);
      break;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      TCustomControl::Dispatch(m);
      // The highlight colours and the focus rectangle depend on the focus, so the items are
      // painted again.
      Invalidate();
      break;
    case WM_SIZE:
      TCustomControl::Dispatch(m);
      ItemsChanged();
      break;
    default:
      TCustomControl::Dispatch(m);
      break;
  }
}

void TCustomListView::DefaultHandler(TMessage& m) {
  switch (m.Msg) {
    case WM_GETDLGCODE:
      // Tells the dialog keyboard handling to leave the arrow keys to the list instead of moving
      // the focus with them.
      m.Result = DLGC_WANTARROWS;
      break;
    case WM_KEYDOWN:
      NativeKeyDown(Word(m.WParam));
      break;
    case WM_VSCROLL:
      // A line step is one row and a page step PageRows. Without a target row the position stays
      // as it is.
      if (const auto row = ScrollMessageTarget(m, FTopRow, 1, PageRows(), LayoutRows()))
        SetTopRow(*row);
      break;
    default:
      TCustomControl::DefaultHandler(m);
      break;
  }
}
