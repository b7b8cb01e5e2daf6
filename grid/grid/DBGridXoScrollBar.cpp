// The data grid's scroll bars and the messages that scroll it: the
// vertical bar follows the dataset (a record position, or five positions
// for datasets that cannot number their records), the horizontal one the
// core; both may be replaced by external scroll-bar controls.
#include <map>

#include "grid/grid/DBGridXo.h"
#include "platform/runtime/Classes.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/WidgetBridge.h"

namespace {

// Which scroll-bar object hooked an external bar: a bar serves one grid.
std::map<TScrollBar*, TDBGridXoScrollBar*>& HookedBars() {
  // Entries are plain pointers and own nothing. UnhookBar() and ExtScrollBarDestroyed() remove
  // them, so an entry must not outlive either the control or the settings object it names.
  static std::map<TScrollBar*, TDBGridXoScrollBar*> bars;
  return bars;
}

bool SameScrollValues(const TScrollInfo& a, Integer minPos, Integer maxPos, Integer page,
                      Integer pos) {
  return a.nMin == minPos && a.nMax == maxPos && Integer(a.nPage) == page && a.nPos == pos;
}

}  // namespace

// ---------------------------------------------------------------------------
// The settings objects

TDBGridXoScrollBar::TDBGridXoScrollBar(TCustomDBGridXo* grid, TScrollBarKind kind)
    : FGrid(grid), FKind(kind) {}

// The window procedure installed by HookBar() captures this, so it has to come off the external
// bar before the object goes away.
TDBGridXoScrollBar::~TDBGridXoScrollBar() {
  UnhookBar();
}

void TDBGridXoScrollBar::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TDBGridXoScrollBar*>(source)) {
    SetVisible(other->Visible());
    Tracking = other->Tracking;
    SetExtScrollBar(other->ExtScrollBar());
    return;
  }
  TPersistent::Assign(source);
}

// Puts a procedure in front of the external bar's own one. A scroll notice from the bar is passed
// on to the grid as an ordinary WM_HSCROLL or WM_VSCROLL, so the grid handles both kinds of bar in
// the same message handlers. At design time nothing is hooked, and then no entry is made in
// HookedBars() either.
void TDBGridXoScrollBar::HookBar() {
  if (!FExtScrollBar || FGrid->IsDesigning())
    return;
  HookedBars()[FExtScrollBar] = this;
  FOldBarWindowProc = FExtScrollBar->WindowProc;
  const UINT forwarded = FKind == sbHorizontal ? WM_HSCROLL : WM_VSCROLL;
  const UINT notice = FKind == sbHorizontal ? CN_HSCROLL : CN_VSCROLL;
  FExtScrollBar->WindowProc = [this, forwarded, notice](TMessage& message) {
    // The grid scrolls first, then the bar's previous procedure gets the same message. Messages
    // other than the notice go straight to that procedure.
    if (message.Msg == notice)
      FGrid->Perform(forwarded, message.WParam, message.LParam);
    FOldBarWindowProc(message);
  };
}

void TDBGridXoScrollBar::UnhookBar() {
  if (!FExtScrollBar)
    return;
  auto found = HookedBars().find(FExtScrollBar);
  // Without an entry for this object there is no saved procedure to put back, as with a bar set at
  // design time. Going on would overwrite the bar's WindowProc with an empty one.
  if (found == HookedBars().end() || found->second != this)
    return;
  HookedBars().erase(found);
  FExtScrollBar->WindowProc = FOldBarWindowProc;
  FOldBarWindowProc = nullptr;
}

void TDBGridXoScrollBar::SetExtScrollBar(TScrollBar* value) {
  if (value == FExtScrollBar)
    return;
  // This check comes before anything changes, so when the exception is raised the previous bar is
  // still attached and hooked.
  if (value && !FGrid->IsDesigning()) {
    auto found = HookedBars().find(value);
    if (found != HookedBars().end() && found->second != this)
      throw Exception("Possible " + value->Name() + " already attached to the other control.");
  }
  // The old bar must get its procedure back while FExtScrollBar still points to it; HookBar()
  // below then works on the new one.
  UnhookBar();
  FExtScrollBar = value;
  if (value) {
    // Asks for the grid to be notified when the bar control is freed, since this object holds just
    // a plain pointer to it.
    value->FreeNotification(FGrid);
    HookBar();
    value->SetVisible(Visible());
  }
  if (FGrid->IsDestroying())
    return;
  // Before the window exists there is nothing to lay out. The vertical bar is refreshed first
  // because attaching or removing an external bar collapses or restores the range of the window's
  // own bar.
  if (FGrid->HandleAllocated()) {
    if (FKind == sbVertical)
      FGrid->UpdateVertScrollBar();
    FGrid->LayoutChanged();
  }
}

// Forgets a bar that is being destroyed. Unlike UnhookBar() it does not touch the control: the
// saved procedure is dropped, not restored.
void TDBGridXoScrollBar::ExtScrollBarDestroyed() {
  if (!FExtScrollBar)
    return;
  auto found = HookedBars().find(FExtScrollBar);
  if (found != HookedBars().end() && found->second == this)
    HookedBars().erase(found);
  // The pointer is cleared before the refresh below, so UpdateVertScrollBar() already sees no
  // external bar and gives the range back to the window's own one.
  FExtScrollBar = nullptr;
  FOldBarWindowProc = nullptr;
  if (FGrid->IsDestroying() || !FGrid->HandleAllocated())
    return;
  if (FKind == sbVertical)
    FGrid->UpdateVertScrollBar();
  FGrid->LayoutChanged();
}

void TDBGridXoScrollBar::SetVisibleMode(TScrollBarVisibleModeXo value) {
  if (value == FVisibleMode)
    return;
  FVisibleMode = value;
  if (FKind == sbVertical)
    FGrid->UpdateVertScrollBar();
  FGrid->LayoutChanged();
}

// Reduces the three modes to two: true selects sbAutoShowXo, also when the mode was
// sbAlwaysShowXo. The external bar is set here separately because SetVisibleMode() returns early
// when the mode stays the same.
void TDBGridXoScrollBar::SetVisible(bool value) {
  SetVisibleMode(value ? sbAutoShowXo : sbNeverShowXo);
  if (FExtScrollBar)
    FExtScrollBar->SetVisible(value);
}

void TDBGridXoScrollBar::SetSmoothStep(bool value) {
  if (value == FSmoothStep)
    return;
  FSmoothStep = value;
  SmoothStepChanged();
}

// An external bar answers for itself, whatever the mode says. Otherwise the window is asked,
// because in automatic mode a wanted bar can still be hidden for lack of anything to scroll.
bool TDBGridXoScrollBar::IsScrollBarShowing() const {
  if (FExtScrollBar)
    return FExtScrollBar->Visible();
  if (!Visible() || !FGrid->HandleAllocated())
    return false;
  return FGrid->WindowHandle()->ScrollBarShown(FKind == sbHorizontal ? SB_HORZ : SB_VERT);
}

bool TDBGridXoScrollBar::IsScrollNeeded() const {
  if (FVisibleMode == sbAlwaysShowXo)
    return true;
  if (FVisibleMode == sbNeverShowXo || !FGrid->HandleAllocated())
    return false;
  TScrollInfo info;
  info.fMask = SIF_RANGE | SIF_PAGE;
  GetScrollInfo(FGrid->WindowHandle(), FKind == sbHorizontal ? SB_HORZ : SB_VERT, info);
  // Uses the same limit as UpdateVertScrollBar(). A range of 1 to 109 with a page of 10 needs
  // scrolling, as 10 < 108; a range of 1 to 11 does not, as 10 is not below 10.
  return info.nMax > info.nMin && Integer(info.nPage) < info.nMax - info.nMin;
}

THorzDBGridXoScrollBar::THorzDBGridXoScrollBar(TCustomDBGridXo* grid)
    : TDBGridXoScrollBar(grid, sbHorizontal) {
  // The field is set directly because SetSmoothStep() would call SmoothStepChanged(), which
  // reaches into the grid while this object is still being constructed.
  FSmoothStep = true;
}

void THorzDBGridXoScrollBar::SmoothStepChanged() {
  Grid()->UpdateHorzExtent();
  Grid()->UpdateScrollRange();
}

TVertDBGridXoScrollBar::TVertDBGridXoScrollBar(TCustomDBGridXo* grid)
    : TDBGridXoScrollBar(grid, sbVertical) {}

// The extent is recomputed before the scroll range, as in the horizontal bar. Vertical stepping
// also needs a new layout, which waits until there is a window.
void TVertDBGridXoScrollBar::SmoothStepChanged() {
  Grid()->UpdateVertExtent();
  Grid()->UpdateScrollRange();
  if (Grid()->HandleAllocated())
    Grid()->LayoutChanged();
}

// ---------------------------------------------------------------------------
// The grid's side

std::unique_ptr<TDBGridXoScrollBar> TCustomDBGridXo::CreateScrollBar(TScrollBarKind kind) {
  if (kind == sbVertical)
    return std::make_unique<TVertDBGridXoScrollBar>(this);
  return std::make_unique<THorzDBGridXoScrollBar>(this);
}

bool TCustomDBGridXo::IsSmoothHorzScroll() {
  // The row panel is one wide grid column: it scrolls by pixels.
  if (FRowPanel->Active())
    return true;
  // The core may ask before the scroll-bar object has been created or after it is gone; its own
  // answer is used then.
  return FHorzScrollBar ? FHorzScrollBar->SmoothStep() : TCustomGridXo::IsSmoothHorzScroll();
}

bool TCustomDBGridXo::IsSmoothVertScroll() {
  return FVertScrollBar ? FVertScrollBar->SmoothStep() : TCustomGridXo::IsSmoothVertScroll();
}

// The range, page and position the vertical bar should show.
void TCustomDBGridXo::ReadVertScrollValues(Integer& minPos, Integer& maxPos, Integer& page,
                                           Integer& pos) {
  // These defaults stand for an inactive link: a page of 2 over a range of 0 to 1 leaves nothing
  // to scroll.
  minPos = 0;
  maxPos = 1;
  page = 2;
  pos = 0;
  if (!FDataLink->Active())
    return;
  if (IsMemTableScrolling() && !FVertScrollBar->SmoothStep()) {
    ReadMemTableVertScrollValues(minPos, maxPos, page, pos);
    return;
  }
  TDataSet* dataSet = FDataLink->DataSet();
  if (FSumList->IsVirtualSequenced()) {
    minPos = 1;
    page = GetVisibleDataRowCount();
    // A thumb can go no further than maximum - page + 1, so the page is added to make the last
    // record reachable. With 100 records and 10 visible rows the range is 1 to 109, and the thumb
    // stops at 109 - 10 + 1 = 100.
    maxPos = FSumList->GetVirtualRecordCount() + page - 1;
    // From dsInsert on, the record number is not asked for and the thumb stays where it is. The
    // position is read from the external bar if there is one, because the window's own bar is
    // collapsed then.
    if (dataSet->State() >= dsInsert) {
      pos = GetScrollPos(WindowHandle(), SB_VERT);
      if (FVertScrollBar->ExtScrollBar())
        pos = FVertScrollBar->ExtScrollBar()->Position();
    } else {
      pos = FSumList->GetVirtualRecNo();
    }
    return;
  }
  // Without record numbers the thumb has three resting places: 0 at the start, 4 at the end and 2
  // anywhere between. Bof is tested first, so an empty dataset, which is at both ends, shows 0.
  // Positions 1 and 3 are reached by dragging and are read in WMVScroll() as a page up or down.
  page = 0;
  maxPos = 4;
  pos = dataSet->Bof() ? 0 : dataSet->Eof() ? 4 : 2;
}

void TCustomDBGridXo::UpdateVertScrollBar() {
  // Property setters call this without checking for a window, so the test belongs here.
  if (!FDataLink || !FVertScrollBar || !HandleAllocated())
    return;
  const HWND handle = WindowHandle();
  TScrollBar* external = FVertScrollBar->ExtScrollBar();
  const TScrollBarVisibleModeXo mode = FVertScrollBar->VisibleMode();
  TScrollInfo current;
  current.fMask = SIF_ALL;
  GetScrollInfo(handle, SB_VERT, current);

  Integer minPos, maxPos, page, pos;
  ReadVertScrollValues(minPos, maxPos, page, pos);
  // The real maximum is kept for the external bar. The window's own bar gets an empty range when
  // it is hidden or replaced.
  const Integer trueMax = maxPos;
  if (!FVertScrollBar->Visible() || external)
    maxPos = minPos;

  const bool nothingToScroll = minPos >= maxPos || page >= maxPos - minPos;
  // Unchanged values are not sent again, which spares a redraw on each record move. A new mode has
  // to be applied even with equal values, because it changes the flags and whether the bar shows.
  if (!SameScrollValues(current, minPos, maxPos, page, pos) || mode != FAppliedVertMode) {
    TScrollInfo info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // With this flag a bar that has nothing to scroll is greyed instead of hidden, which is what
    // the always-shown mode needs.
    if (mode == sbAlwaysShowXo && !external)
      info.fMask |= SIF_DISABLENOSCROLL;
    info.nMin = minPos;
    info.nMax = maxPos;
    info.nPage = static_cast<UINT>(std::max(page, 0));
    info.nPos = pos;
    SetScrollInfo(handle, SB_VERT, info, true);
    // The window's own bar shows only while it is wanted: always, or while
    // there is something to scroll.
    const bool show =
        !external && FVertScrollBar->Visible() && (mode == sbAlwaysShowXo || !nothingToScroll);
    // Showing or hiding the bar resizes the client area and so leads back into WMSize(); it is
    // done just when the state really changes.
    if (handle->ScrollBarShown(SB_VERT) != show)
      ShowScrollBar(handle, SB_VERT, show);
    FAppliedVertMode = mode;
  }
  if (external) {
    // The page is set to zero first so that the new range is not combined with the old page size,
    // and the real page follows once the range is in place.
    external->SetPageSize(0);
    // With no records and no visible rows the maximum is 0 + 0 - 1 = -1, below the minimum of 1.
    // Taking the smaller value keeps the range from being reversed.
    const Integer extMin = std::min(minPos, trueMax);
    external->SetParams(pos, extMin, trueMax);
    external->SetPageSize(std::max(page, 0));
  }
}

// Maps the horizontal position onto a fixed scale of 0 to 127, whatever the number of columns or
// pixels. ExtHorzThumbPosition() is the inverse, so the two must keep the same scale.
void TCustomDBGridXo::UpdateHorzExtScrollBar() {
  if (!FHorzScrollBar || !FHorzScrollBar->ExtScrollBar() || !HandleAllocated())
    return;
  TScrollBar* bar = FHorzScrollBar->ExtScrollBar();
  TGridDrawInfoXo info;
  CalcDrawInfo(info);
  const Integer page = VisibleColCount();
  Integer maxPos = page + FixedCols() >= ColCount() ? 0 : 127;
  const Integer maxLeft = CalcMaxTopLeft(TGridCoord{ColCount() - 1, RowCount() - 1}, info).X;
  // Scrolled by columns, the left column is placed between the first scrollable one and the
  // furthest left column possible. With 1 fixed column, a furthest left column of 11 and column 6
  // at the left, it is 5 * 127 / 10, which MulDiv rounds to 64.
  Integer pos =
      maxLeft > FixedCols() ? MulDiv(LeftCol() - FixedCols(), 127, maxLeft - FixedCols()) : 0;
  if (IsSmoothHorzScroll()) {
    // Scrolled by pixels, the view ends with the last column's right edge
    // at its own, most often with a column cut at the left: the thumb
    // follows the pixels over the positions it can take.
    const std::int64_t maxPixels = MaxHorzScrollPosition();
    maxPos = maxPixels > 0 ? 127 : 0;
    // With a page of 8 the thumb range is 120, so 500 of 1000 pixels give position 60. The
    // multiplication comes before the division, as the quotient alone would be cut to 0.
    pos = maxPixels > 0
              ? static_cast<Integer>(HorzScrollPosition() * ExtHorzThumbRange(page) / maxPixels)
              : 0;
  }
  const Integer minPos = std::min(0, maxPos);
  // WMHScroll(), TopLeftChanged() and WMSize() may each come here for one and the same scroll, so
  // a bar that is already right is left alone.
  if (bar->Min() == minPos && bar->Max() == maxPos && bar->PageSize() == page &&
      bar->Position() == pos)
    return;
  bar->SetPageSize(0);
  bar->SetParams(pos, minPos, maxPos);
  bar->SetPageSize(page);
}

// Does the work that WMSize() put off while the layout was locked. Fitted columns, or an indicator
// column whose width is no longer right, need a full layout; otherwise the row count and the
// vertical bar are enough.
void TCustomDBGridXo::ProcessDeferredResize() {
  FDeferredResize = false;
  if (FAutoFitColWidths ||
      (HasIndicatorColumn() && ColWidths(0) != GetIndicatorWidth() && !IsDesigning())) {
    LayoutChanged();
    RelayoutEditor();
  } else {
    UpdateRowCount();
    UpdateVertScrollBar();
    RepositionFilterEditor();
  }
}

void TCustomDBGridXo::RepositionFilterEditor() {
  if (FFilterEditMode && FFilterEditor && FFilterEditor->Visible())
    UpdateFilterEditor(false);
}

// ---------------------------------------------------------------------------
// Messages

void TCustomDBGridXo::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case WM_VSCROLL:
      WMVScroll(message);
      return;
    case WM_HSCROLL:
      WMHScroll(message);
      return;
    case WM_SIZE:
      WMSize(message);
      return;
    case WM_ERASEBKGND:
      // The cells and the empty areas paint every pixel.
      message.Result = 1;
      return;
    case WM_NCPAINT:
      // For this message WParam carries a painter pointer. With zero there is nothing to draw on,
      // and the core takes the message.
      if (FFlatBorder && message.WParam) {
        DrawNonClientBorder(reinterpret_cast<QPainter*>(message.WParam));
        message.Result = 1;
        return;
      }
      TCustomGridXo::Dispatch(message);
      return;
    case CM_FONTCHANGED:
      // The core goes first, here and in the two parent messages below, so the grid's own handler
      // works with the font or color already updated.
      TCustomGridXo::Dispatch(message);
      GridFontChanged();
      return;
    case CM_PARENTFONTCHANGED:
      TCustomGridXo::Dispatch(message);
      ParentFontChanged();
      return;
    case CM_PARENTCOLORCHANGED:
      TCustomGridXo::Dispatch(message);
      if (ParentColor()) {
        FFooterColor = Color();
        Invalidate();
      }
      return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // Whole selected rows show the focus in their every cell.
      if (FOptions.Contains(dgRowSelect) && HandleAllocated())
        InvalidateRow(Row());
      TCustomGridXo::Dispatch(message);
      return;
    default:
      TCustomGridXo::Dispatch(message);
  }
}

void TCustomDBGridXo::WMVScroll(TMessage& message) {
  // Scrolling moves the current record, so it is dropped when the grid cannot take the focus or
  // has no active data.
  if (!AcquireFocus() || !FDataLink->Active())
    return;
  const Word code = LoWord(message.WParam);
  if (IsMemTableScrolling()) {
    // Row-wise scrolling has its own handler. In smooth mode a tracked drag is sent again as a
    // final thumb position, which comes back through this method and then reaches the core.
    if (!FVertScrollBar->SmoothStep())
      MemTableVScroll(code);
    else if (code == SB_THUMBTRACK && FVertScrollBar->Tracking)
      Perform(WM_VSCROLL,
              MakeWParam(SB_THUMBPOSITION, std::max<Integer>(HiWord(message.WParam), 0)),
              message.LParam);
    else
      TCustomGridXo::Dispatch(message);
    return;
  }
  TDataSet* dataSet = FDataLink->DataSet();
  switch (code) {
    case SB_LINEUP:
      // Moves to the record just above the top visible one, so the view scrolls by one row
      // wherever the current record is. With the active record at index 3 the move is -4.
      MoveBy(-FDataLink->ActiveRecord() - 1);
      break;
    case SB_LINEDOWN:
      // The mirror case: with 10 records in the window and index 3 active, the move is 7, to index
      // 10, one past the last visible record at index 9.
      MoveBy(FDataLink->RecordCount() - FDataLink->ActiveRecord());
      break;
    case SB_PAGEUP:
      MoveBy(-GetVisibleDataRowCount());
      break;
    case SB_PAGEDOWN:
      MoveBy(GetVisibleDataRowCount());
      break;
    case SB_TOP:
      dataSet->First();
      break;
    case SB_BOTTOM:
      dataSet->Last();
      break;
    case SB_THUMBPOSITION: {
      // The drag has already moved the record step by step, so the message that ends it just
      // clears the flag.
      if (FThumbTracked) {
        FThumbTracked = false;
        break;
      }
      if (FSumList->IsVirtualSequenced()) {
        TScrollInfo info;
        // The message holds 16 bits of position; the window's own bar is asked for the full value,
        // so that record numbers above 65535 work.
        info.fMask = SIF_TRACKPOS;
        GetScrollInfo(WindowHandle(), SB_VERT, info);
        // An external bar's drag comes in the message; the own bar is collapsed.
        const Integer track =
            FVertScrollBar->ExtScrollBar() ? Integer(HiWord(message.WParam)) : info.nTrackPos;
        // The ends go through First() and Last() instead of a record number. The range reaches
        // past the record count by a page less one, so larger values count as the last record too.
        if (track <= 1)
          dataSet->First();
        else if (track >= FSumList->GetVirtualRecordCount())
          dataSet->Last();
        else
          FSumList->SetVirtualRecNo(track);
        break;
      }
      // The five positions of a dataset without record numbers: the ends jump, 1 and 3 move by a
      // page, and 2, the resting place in the middle, does nothing.
      switch (HiWord(message.WParam)) {
        case 0:
          dataSet->First();
          break;
        case 1:
          MoveBy(-GetVisibleDataRowCount());
          break;
        case 3:
          MoveBy(GetVisibleDataRowCount());
          break;
        case 4:
          dataSet->Last();
          break;
        default:
          break;
      }
      break;
    }
    case SB_THUMBTRACK:
      if (FVertScrollBar->Tracking) {
        TScrollInfo info;
        info.fMask = SIF_TRACKPOS;
        GetScrollInfo(WindowHandle(), SB_VERT, info);
        const Integer track =
            FVertScrollBar->ExtScrollBar() ? Integer(HiWord(message.WParam)) : info.nTrackPos;
        MoveBy(track - FSumList->GetVirtualRecNo());
        FThumbTracked = true;
      }
      break;
    default:
      break;
  }
}

void TCustomDBGridXo::WMHScroll(TMessage& message) {
  const Word code = LoWord(message.WParam);
  // A tracked drag is sent again as a thumb position and passes through this method a second time,
  // where it goes to the external bar's handling or to the core. Without Tracking the core gets
  // the drag message itself.
  if (code == SB_THUMBTRACK && FHorzScrollBar->Tracking) {
    Perform(WM_HSCROLL, MakeWParam(SB_THUMBPOSITION, HiWord(message.WParam)), message.LParam);
  } else if (code == SB_THUMBPOSITION && FHorzScrollBar->ExtScrollBar()) {
    ExtHorzThumbPosition(HiWord(message.WParam));
  } else {
    TCustomGridXo::Dispatch(message);
  }
  // Runs for each code, since line and page steps handled by the core move the external bar's
  // thumb as well.
  UpdateHorzExtScrollBar();
}

// The last position the external bar's thumb reaches with the page.
Integer TCustomDBGridXo::ExtHorzThumbRange(Integer page) {
  // A page of 8 gives 127 - 8 + 1 = 120. The result is at least 1, so callers can divide by it.
  return std::max(127 - std::max(page, 1) + 1, 1);
}

// The external bar's thumb (0..127) is not the window's own bar, whose
// track position the core reads.
void TCustomDBGridXo::ExtHorzThumbPosition(Integer position) {
  if (IsSmoothHorzScroll()) {
    const Integer range = ExtHorzThumbRange(FHorzScrollBar->ExtScrollBar()->PageSize());
    // Positions beyond the thumb range count as its end, which leads exactly to the last pixel
    // position. With a range of 120 and 1000 pixels, position 60 gives 500.
    const std::int64_t target = MaxHorzScrollPosition() * std::min(position, range) / range;
    // ScrollByPixels() is given a distance, so the current position is subtracted from the target.
    ScrollByPixels(static_cast<Integer>(target - HorzScrollPosition()), 0);
    return;
  }
  TGridDrawInfoXo info;
  CalcDrawInfo(info);
  const Integer maxLeft = CalcMaxTopLeft(TGridCoord{ColCount() - 1, RowCount() - 1}, info).X;
  if (maxLeft > FixedCols())
    SetLeftCol(FixedCols() + MulDiv(position, maxLeft - FixedCols(), 127));
}

void TCustomDBGridXo::WMSize(TMessage& message) {
  // Range updates are held back while the core handles the new size, and the lock is released even
  // if that raises an exception.
  LockScrollRange();
  TryFinally([&] { TCustomGridXo::Dispatch(message); }, [&] { UnlockScrollRange(); });
  // A bar that shows or hides below resizes the client area once more;
  // that inner resize only takes the core's handling.
  if (FInWMSize)
    return;
  TFlagSetter inSize(FInWMSize);
  // Under a layout lock the resize is just noted, and ProcessDeferredResize() clears the note and
  // catches up. Fitted columns depend on the client width, so outside design time they need the
  // full layout.
  if (FLayoutLock > 0) {
    FDeferredResize = true;
  } else if (!FAutoFitColWidths || IsDesigning()) {
    UpdateScrollRange();
    UpdateRowCount();
    UpdateVertScrollBar();
    RepositionFilterEditor();
  } else {
    LayoutChanged();
    RelayoutEditor();
  }
  UpdateHorzExtScrollBar();
  if (FRowDetailPanel->Shown())
    UpdateRowDetailPanel();
}

// Returns true even without active data, so the wheel counts as handled. A dataset-driven grid
// moves one record per notch; the row-scrolling one first offers the event to the general control
// handling and acts if that declines.
bool TCustomDBGridXo::DoMouseWheelDown(TShiftState shift, TPoint mousePos) {
  if (!FDataLink->Active())
    return true;
  if (!IsMemTableScrolling())
    MoveBy(1);
  else if (!TCustomControl::DoMouseWheelDown(shift, mousePos))
    MemTableWheel(true, shift);
  return true;
}

bool TCustomDBGridXo::DoMouseWheelUp(TShiftState shift, TPoint mousePos) {
  if (!FDataLink->Active())
    return true;
  if (!IsMemTableScrolling())
    MoveBy(-1);
  else if (!TCustomControl::DoMouseWheelUp(shift, mousePos))
    MemTableWheel(false, shift);
  return true;
}

// The wheel scrolls the grid's own rows; Shift moves the record instead,
// Ctrl scrolls by a page.
void TCustomDBGridXo::MemTableWheel(bool down, TShiftState shift) {
  const Integer sign = down ? 1 : -1;
  const bool shifted = shift.Contains(ssShift);
  const bool ctrl = shift.Contains(ssCtrl);
  if (shifted && ctrl) {
    MoveBy(sign * GetVisibleDataRowCount());
  } else if (shifted) {
    if (down)
      FDataLink->DataSet()->Next();
    else
      FDataLink->DataSet()->Prior();
  } else if (ctrl) {
    const Integer page = GetVisibleDataRowCount();
    // Rows left below the visible page. With 50 rows, top row 30 and a page of 15 there are 5, so
    // 10 more are requested before the view moves down a whole page.
    const Integer belowPage = RowCount() - (TopRow() + page);
    if (down && belowPage < page)
      FMemTable->RequestRows(page - belowPage);
    SetTopRowClamped(TopRow() + sign * page, false);
  } else if (FVertScrollBar->SmoothStep()) {
    WheelScroll(down);
  } else {
    SetTopRowClamped(TopRow() + sign, false);
  }
}

// Turns the vertical part into a record move going one record past the distance to the page's
// edge. Those directions are then removed from the set, so the core scrolls horizontally at most.
void TCustomDBGridXo::TimedScroll(TGridScrollDirectionXo direction) {
  if (!FDataLink->Active())
    return;
  if (direction.Contains(sdUp))
    MoveBy(PageTopDistance() - 1);
  if (direction.Contains(sdDown))
    MoveBy(PageBottomDistance() + 1);
  TGridScrollDirectionXo horz = direction;
  horz.Exclude(sdUp).Exclude(sdDown);
  if (!horz.Empty())
    TCustomGridXo::TimedScroll(horz);
}

void TCustomDBGridXo::ScrollDataByInfo(Integer dx, Integer dy, const TGridDrawInfoXo& drawInfo) {
  // While the empty-data information is showing, a horizontal scroll repaints the whole grid
  // instead of going to the core.
  if (dx != 0 && EmptyDataInfoShowing()) {
    Invalidate();
    return;
  }
  TCustomGridXo::ScrollDataByInfo(dx, dy, drawInfo);
}

void TCustomDBGridXo::TopLeftChanged() {
  const bool atFirst = LeftCol() == FixedCols();
  const bool wasAtFirst = FRememberedLeftCol == FixedCols();
  // The titles repaint when the view leaves or returns to the first scrollable column, not on each
  // step between. A negative remembered column means there is no earlier position to compare with.
  if (HandleAllocated() && FRememberedLeftCol >= 0 && atFirst != wasAtFirst)
    InvalidateTitleRows();
  TCustomGridXo::TopLeftChanged();
  UpdateHorzExtScrollBar();
  // When the grid scrolls its own rows, the top row can change without a record move, so the bar
  // is updated and further rows are checked for here.
  if (IsMemTableScrolling()) {
    UpdateVertScrollBar();
    CheckRequestRows();
  }
  // The filter editor and the detail panel stay on their cells.
  RepositionFilterEditor();
  // Tree lines run on from the rows above: the rows that came up repaint.
  if (IsTreeView() && FRememberedTopRow >= 0 && TopRow() > FRememberedTopRow)
    Invalidate();
  if (OnScrollPositionChanged)
    OnScrollPositionChanged(this);
  if (FRowDetailPanel->Shown())
    UpdateRowDetailPanel();
  // Stored last, because the title and tree-line checks above compare with the previous position.
  FRememberedLeftCol = LeftCol();
  FRememberedTopRow = TopRow();
}
