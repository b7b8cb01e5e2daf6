// The layout of the data grid: the layout and update locks with the
// deferred layout, the layout build (default columns from the dataset's
// fields, the field map, fixed and frozen columns, row heights, column
// widths with automatic fitting), the classification of cells and the
// widths the user sets in the core written back into the columns.
#include "grid/editors/ButtonPainting.h"
#include "grid/grid/DBGridXo.h"
#include "grid/grid/DBGridXoRoutines.h"
#include "grid/grid/DBGridXoSelection.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Messages.h"

namespace {

// An 8-bit lock counter; nesting beyond 255 is a range error.
void IncrementLock(Byte& counter) {
  // The counter is a single byte: one more step from 255 would wrap to 0 and make a deeply nested
  // lock look free, so the overflow is raised as an error instead.
  if (counter == 255)
    throw ERangeError("Range check error");
  ++counter;
}

}  // namespace

// ---------------------------------------------------------------------------
// Locks

void TCustomDBGridXo::BeginLayout() {
  // Only the outermost call clears the request flag; a nested call keeps a request that was made
  // earlier within the same lock.
  if (FLayoutLock == 0)
    FLayoutPending = false;
  IncrementLock(FLayoutLock);
}

// Releases one layout lock; a call without a lock held is ignored. The release that brings the
// count to zero runs the layout requested meanwhile, so any number of LayoutChanged calls under
// the lock cost one build.
void TCustomDBGridXo::EndLayout() {
  if (FLayoutLock == 0)
    return;
  --FLayoutLock;
  if (FLayoutLock == 0 && FLayoutPending) {
    FLayoutPending = false;
    LayoutChanged();
  }
  // The lock is tested again after the build, and a resize that was put off waits until no layout
  // lock is left and a window exists.
  if (FLayoutLock == 0 && FDeferredResize && HandleAllocated())
    ProcessDeferredResize();
}

// An update lock always brings a layout lock with it, so LayoutChanged calls made during an update
// only leave a request. The columns' own update is opened once, by the outermost call, and has to
// be closed once by EndUpdate or CancelUpdate.
void TCustomDBGridXo::BeginUpdate() {
  BeginLayout();
  if (FUpdateLock == 0)
    FColumns->BeginUpdate();
  IncrementLock(FUpdateLock);
}

// Releases one update lock, and the outermost release always builds the layout, whether or not one
// was requested. Nested calls only lower the counters. Each call has to pair with one BeginUpdate.
void TCustomDBGridXo::EndUpdate() {
  if (FUpdateLock == 0)
    return;
  TryFinally(
      [&] {
        TryFinally(
            [&] {
              // The build runs while both locks are still held. Setters called from it may end in
              // LayoutChanged, which then only sets the request flag instead of starting a second
              // build inside the first.
              if (FUpdateLock == 1)
                InternalLayout();
            },
            [&] {
              if (FUpdateLock == 1) {
                FColumns->EndUpdate();
                // Requests collected up to here are covered by the build that has just run.
                // Without this reset EndLayout below would find the flag and lay the grid out a
                // second time.
                FLayoutPending = false;
              }
            });
      },
      [&] {
        // The test keeps the byte counter from wrapping to 255 if the count was already lowered
        // during the build.
        if (FUpdateLock > 0)
          --FUpdateLock;
        EndLayout();
      });
}

// Releases one update lock without calling InternalLayout itself. A layout requested under the
// lock is not lost: EndLayout still runs it when the last layout lock goes.
void TCustomDBGridXo::CancelUpdate() {
  if (FUpdateLock == 0)
    return;
  if (FUpdateLock == 1)
    FColumns->EndUpdate();
  --FUpdateLock;
  EndLayout();
}

// Takes the update lock only when nothing is locked. After true the caller owes an EndUpdate,
// which also performs the layout; after false it must release nothing.
bool TCustomDBGridXo::AcquireLayoutLock() {
  if (FLayoutLock != 0 || FUpdateLock != 0)
    return false;
  BeginUpdate();
  return true;
}

// The entry point for every change that affects the layout. With no lock held, taking the lock and
// releasing it at once is what runs the build; under a lock the request is remembered for
// EndLayout. Calls before the columns and the data link exist do nothing.
void TCustomDBGridXo::LayoutChanged() {
  if (!FColumns || !FDataLink)
    return;
  if (AcquireLayoutLock())
    EndUpdate();
  else if (FLayoutLock > 0)
    FLayoutPending = true;
}

void TCustomDBGridXo::DeferLayout() {
  TMsg msg;
  // The queue is peeked without removing anything, so at most one layout message waits however
  // often this is called.
  if (HandleAllocated() && !PeekMessage(msg, Handle(), CM_DEFERLAYOUT, CM_DEFERLAYOUT, PM_NOREMOVE))
    PostMessage(Handle(), CM_DEFERLAYOUT, 0, 0);
  // CancelUpdate gives back an update lock together with its layout lock, and EndLayout gives back
  // one layout lock more; either does nothing once its count is zero.
  CancelUpdate();
  EndLayout();
}

void TCustomDBGridXo::WndProc(TMessage& message) {
  if (HandleInputMessage(message))
    return;
  if ((message.Msg == WM_LBUTTONDOWN || message.Msg == WM_LBUTTONDBLCLK) &&
      DragMode() == dmAutomatic && !IsDesigning()) {
    // The grid takes its own presses; one on the selection may become a
    // drag of it (DataMouseDown, MouseMove).
    SetDragMode(dmManual);
    FAutoDragPress = true;
    // The same message goes through this method again. The drag mode is now manual, so the
    // condition above fails the second time and the recursion stops after one level. The mode and
    // the flag are restored even when a handler throws.
    TryFinally([&] { WndProc(message); },
               [&] {
                 FAutoDragPress = false;
                 SetDragMode(dmAutomatic);
               });
    return;
  }
  if (message.Msg == WM_LBUTTONDBLCLK && FOptionsXo.Contains(dghDblClickOptimizeColWidth)) {
    // A double click on a column's line fits the widths; it is no double
    // click on the grid.
    const TPoint p = PointFromLParam(message.LParam);
    const TSizingHitXo hit = SizingHitAt(p.X, p.Y);
    const Integer dataCol = hit.State == gsColSizing ? RawToDataColumn(hit.Index) : -1;
    // A line that belongs to no data column, such as the indicator's, falls through to the normal
    // double click handling.
    if (dataCol >= 0 && dataCol < FColumns->Count()) {
      OptimizeSelectedColsWidth((*FColumns)[dataCol]);
      // The core does not see this message, so the mouse event is raised here by hand, with
      // ssDouble added to the shift state.
      if (OnMouseDown)
        OnMouseDown(this, mbLeft, KeysToShiftState(message.WParam) + TShiftState{ssDouble}, p.X,
                    p.Y);
      return;
    }
  }
  if (message.Msg != CM_DEFERLAYOUT) {
    TCustomGridXo::WndProc(message);
    return;
  }
  // The posted layout runs now if nothing is locked; otherwise it is put off again.
  if (AcquireLayoutLock())
    EndUpdate();
  else
    DeferLayout();
}

// ---------------------------------------------------------------------------
// Rows and cells

bool TCustomDBGridXo::HasIndicatorColumn() const {
  // Each of these features needs the column on its own. UpdateColumnLayout turns the answer into
  // FIndicatorOffset, 1 or 0, which is the distance between a grid column and its data column.
  return FOptions.Contains(dgIndicator) || FOptionsXo.Contains(dghShowRecNo) ||
         FIndicatorOptions.Contains(gioShowRowselCheckboxesXo);
}

Integer TCustomDBGridXo::GetTitleRows() const {
  return FOptions.Contains(dgTitles) ? 1 : 0;
}

Integer TCustomDBGridXo::GetTopDataOffset() const {
  const Integer offset = GetTitleRows() + GetSubTitleRows();
  if (offset > 255)
    throw ERangeError("Range check error");
  return offset;
}

// The data cells in grid coordinates, both ends inclusive, with the right-anchored columns counted
// in. With an indicator, ColCount 5, two right-anchored columns, one title row and RowCount 10 the
// box runs from column 1 to 6 and from row 1 to 9.
TGridRect TCustomDBGridXo::GetDataBox() const {
  TGridRect box;
  box.Left = FIndicatorOffset;
  box.Top = GetTopDataOffset();
  box.Right = ColCount() + ContraColCount() - 1;
  box.Bottom = RowCount() - 1;
  return box;
}

// Classifies a grid cell and returns its position within its own band: title, subtitle, data and
// footer rows each count from 0. With data rows 1 to 9, grid row 10 is footer row 0.
TCellTypeXo TCustomDBGridXo::GetCellType(Integer aCol, Integer aRow, Integer& dataCol,
                                         Integer& dataRow) const {
  const TGridRect box = GetDataBox();
  TCellTypeXo type;
  if (aCol < box.Left) {
    type.ColKind = cakIndicator;
    // Indicator cells keep their grid column number, since no data column corresponds to them.
    dataCol = aCol;
  } else {
    type.ColKind = cakData;
    dataCol = aCol - FIndicatorOffset;
  }
  const Integer titleRows = GetTitleRows();
  if (aRow < titleRows) {
    type.RowKind = cakTitle;
    dataRow = aRow;
  } else if (aRow < box.Top) {
    type.RowKind = cakSubTitle;
    dataRow = aRow - titleRows;
  } else if (aRow == box.Top || (aRow > box.Top && aRow <= box.Bottom)) {
    // The first row below the titles counts as data even when the box is empty. With RowCount 1
    // and one title row, Bottom is 0, yet row 1 is still data row 0 and not a footer row.
    type.RowKind = cakData;
    dataRow = aRow - box.Top;
  } else if (aRow > box.Bottom) {
    type.RowKind = cakFooter;
    dataRow = aRow - (box.Bottom + 1);
  } else {
    throw Exception("Algorithm error in TCustomDBGridXo.GetCellType");
  }
  return type;
}

TCanvas* TCustomDBGridXo::MeasuringCanvas() const {
  // Before the window exists the measurements use a canvas of their own.
  return HandleAllocated() ? Canvas() : MeasureCanvas();
}

Integer TCustomDBGridXo::CalcDefaultRowHeight() {
  TCanvas* canvas = MeasuringCanvas();
  canvas->Font()->Assign(Font());
  // "Wg" has both a tall letter and a descender, so it gives the full line height. A 13 pixel text
  // in a grid that is not flat, with one pixel row lines, gives 13 + 3 + 1 = 17.
  Integer height = canvas->TextHeight("Wg") + (Flat() ? 1 : 3);
  if (FOptions.Contains(dgRowLines))
    height += GridLineWidth();
  return height;
}

Integer TCustomDBGridXo::GetIndicatorWidth() {
  Integer width = FOptions.Contains(dgIndicator) ? 11 : 0;
  if (FOptionsXo.Contains(dghShowRecNo) && FDataLink && FDataLink->DataSet()) {
    const Integer records = FDataLink->Active() ? FDataLink->DataSet()->RecordCount() : 0;
    AnsiString digits = "0";
    // Builds one zero for each digit of the record count, as a sample for the width: 250 records
    // give n = 25 and then 2, so "000". A closed dataset leaves a single "0".
    for (Integer n = records / 10; n > 0 && digits.size() < 102; n /= 10)
      digits += '0';
    TCanvas* canvas = MeasuringCanvas();
    canvas->Font()->Assign(Font());
    canvas->Font()->SetSize(Font()->Size() - 1);
    if (width == 0)
      width = 2;
    // The number stands beside the indicator image, so its width is added to the image's 11
    // pixels, or to a margin of 2 without the image. A text of 18 pixels beside the image gives 18
    // + 11 + 2 = 31, and the result is at least 11.
    width = std::max(canvas->TextWidth(digits) + width + 2, 11);
  }
  // The row-select check boxes stand left of the image, as the indicator
  // painter places them.
  if (FIndicatorOptions.Contains(gioShowRowselCheckboxesXo)) {
    TCanvas* canvas = MeasuringCanvas();
    canvas->Font()->Assign(Font());
    canvas->Font()->SetSize(Font()->Size() - 1);
    width += canvas->TextWidth("0") + CheckBoxWidth();
  }
  return width;
}

// Returns null when the selected index lies outside the columns, and also when the column there
// has no field, so callers have to test the result.
TField* TCustomDBGridXo::SelectedField() const {
  const Integer index = SelectedIndex();
  return index >= 0 && index < FColumns->Count() ? (*FColumns)[index]->Field() : nullptr;
}

void TCustomDBGridXo::SetSelectedIndex(Integer value) {
  // The edit text belongs to the column it was typed in: it is written
  // there before another column becomes current.
  if (value != SelectedIndex())
    FDataLink->UpdateRecord();
  // With the row panel all data columns share one grid column, so moving the grid's Col could not
  // select among them.
  if (FRowPanel->Active())
    SetCurrentPanelColumn(value);
  else
    SetCol(DataToRawColumn(value));
}

// ---------------------------------------------------------------------------
// The layout build

void TCustomDBGridXo::InternalLayout() {
  if (IsLoading() || IsDestroying())
    return;
  // Cleared before the build and not after it, because MeasureRows may set the flag again for the
  // rows of the panel.
  FRowHeightsDirty = false;
  // This build also does the work of a layout message still in the queue, which would only repeat
  // it.
  if (HandleAllocated())
    DiscardPendingMessage(Handle(), CM_DEFERLAYOUT);
  // The core is held in an update while columns and rows change, and the scroll range is computed
  // only after its release, from the final counts and sizes.
  TCustomGridXo::BeginUpdate();
  TryFinally([&] { UpdateColumnLayout(); },
             [&] {
               TCustomGridXo::EndUpdate();
               UpdateScrollRange();
             });
}

// The order of steps matters. The field map comes first because default columns are made from it,
// then the list of visible columns, which the fixed columns and the widths depend on, then the
// widths, and the row count last because it needs the measured heights.
void TCustomDBGridXo::UpdateColumnLayout() {
  RemoveMixedDefaultColumns();
  FIndicatorOffset = HasIndicatorColumn() ? 1 : 0;
  FDataLink->ClearMapping();
  if (FDataLink->Active())
    DefineFieldMap();
  // Stored columns keep their place and settings and only let go of their field; default columns
  // are matched against the new field map.
  if (FColumns->GetState()) {
    for (Integer i = 0; i < FColumns->Count(); ++i)
      (*FColumns)[i]->ForgetField();
  } else {
    RebuildDefaultColumns();
  }
  FGroupIndent = FDataGrouping ? FDataGrouping->GroupIndent() : 0;
  // Fonts and line heights may have changed: grouped rows measure again.
  if (IsGroupingWorking())
    FDataGrouping->Tree()->MarkHeightsDirty();
  if (FRowPanel->Active() && HandleAllocated())
    LayoutRowPanel();
  LayoutFixedColumns(RebuildVisibleColumns());
  if (FRowPanel->Active()) {
    // Every data column lives in the one grid column behind the indicator.
    SetFixedCols(FIndicatorOffset);
    SetFrozenColCount(0);
  }
  if (FSelection)
    FSelection->Columns()->Refresh();
  MeasureRows();
  // This first pass also sets the indicator's width in the grid, which AutoFitColumnWidths reads
  // to find the space left for the data columns.
  SetColumnAttributes();
  if (FAutoFitColWidths && !IsDesigning() && HandleAllocated())
    AutoFitColumnWidths();
  MeasureTitleRows();
  if (FOptions.Contains(dgTitles) && FRowPanel->Active())
    FTitleRowHeight = FRowPanel->Height();
  if (FOptions.Contains(dgTitles) && IsMultiTitleActive())
    BuildMultiTitle();
  // The second pass carries the fitted column widths over into the grid's own columns.
  SetColumnAttributes();
  if (FOptions.Contains(dgRowSelect)) {
    const Integer leftCol = LeftCol();
    // The left column is put back after the row count update, but never to the left of the first
    // scrollable column, as the number of fixed columns may have changed in this build.
    TryFinally([&] { UpdateRowCount(); }, [&] { SetLeftCol(std::max(leftCol, FixedCols())); });
  } else {
    UpdateRowCount();
  }
  if (FRowDetailPanel->Active())
    UpdateRowDetailPanel();
  UpdateActive();
  Invalidate();
  // The filter editor goes with its cell (or ends when the cell went).
  RepositionFilterEditor();
}

// The panel's cells from the columns' lines and widths (fitted to the
// client width with AutoFitColWidths), and the columns in panel order.
void TCustomDBGridXo::LayoutRowPanel() {
  if (FAutoFitColWidths && !IsDesigning()) {
    Integer available = ClientWidth();
    if (HasIndicatorColumn())
      available -= GetIndicatorWidth();
    // The whole panel is one grid column, so only one column line is taken off.
    if (FOptions.Contains(dgColLines))
      --available;
    FitRowPanelWidths(available);
  } else {
    CalcRowPanelLayout();
  }
  ReorderColumnsByPanelPosition();
}

// A collection is either all stored or all default columns: default
// columns in front of a stored one go.
void TCustomDBGridXo::RemoveMixedDefaultColumns() {
  // Walks from the end, so a stored column is seen before the default ones in front of it. For
  // default, stored, default, the first column is found last and both default columns are deleted.
  bool storedFollows = false;
  for (Integer i = FColumns->Count() - 1; i >= 0; --i) {
    TColumnXo* column = (*FColumns)[i];
    if (!column->IsDynamic()) {
      storedFollows = true;
    } else if (storedFollows) {
      // Goes backwards because each deletion shortens the collection and moves up the columns
      // behind it.
      for (Integer j = FColumns->Count() - 1; j >= 0; --j)
        if ((*FColumns)[j]->IsDynamic())
          delete (*FColumns)[j];
      return;
    }
  }
}

// Stored columns ask for one mapping each, in column order and whether visible or not. Default
// columns do not exist yet at this point, so the dataset's visible fields are mapped in their
// place.
void TCustomDBGridXo::DefineFieldMap() {
  if (FColumns->GetState()) {
    FDataLink->SetTolerant(true);
    for (Integer i = 0; i < FColumns->Count(); ++i)
      FDataLink->AddMapping((*FColumns)[i]->FieldName());
    return;
  }
  FDataLink->SetTolerant(false);
  const TDataSet* dataSet = FDataLink->DataSet();
  for (Integer i = 0; i < dataSet->FieldCount(); ++i) {
    const TField* field = dataSet->Fields()->Fields(i);
    if (field->Visible())
      FDataLink->AddMapping(field->FieldName());
  }
}

// Default columns follow the mapped fields in dataset order and keep their
// settings while their field lives; an unbound grid shows one empty column.
void TCustomDBGridXo::RebuildDefaultColumns() {
  if (!FDataLink->Active() && FDataLink->DefaultFields()) {
    FColumns->Clear();
  } else {
    // A column whose field is no longer mapped is deleted, as is one without a field. The loop
    // runs backwards so that deletions leave the indexes still to be visited unchanged.
    for (Integer i = FColumns->Count() - 1; i >= 0; --i) {
      TColumnXo* column = (*FColumns)[i];
      const TField* field = column->Field();
      bool mapped = false;
      for (Integer j = 0; field && j < FDataLink->FieldCount() && !mapped; ++j)
        mapped = FDataLink->Fields(j) == field;
      if (!mapped)
        delete column;
    }
  }
  // With no mapped fields and no columns left the count is still 1, which creates the single empty
  // column.
  const Integer count = std::max(FDataLink->FieldCount(), FColumns->Count() == 0 ? 1 : 0);
  for (Integer j = 0; j < count; ++j) {
    TField* field = FDataLink->Fields(j);
    TColumnXo* column = nullptr;
    // Columns before j are already settled, so the search starts at j. With fields A, B, C and
    // columns A, C, the first stays, B is created and moved to index 1, and C is then found at
    // index 2 with its settings intact.
    for (Integer k = j; field && k < FColumns->Count() && !column; ++k)
      if ((*FColumns)[k]->Field() == field)
        column = (*FColumns)[k];
    if (!column) {
      column = FColumns->AddDefault();
      if (field)
        column->SetField(field);
    }
    column->SetIndex(j);
  }
}

// The visible-columns list, and the number of hidden columns that stand
// within or right after the frozen range.
Integer TCustomDBGridXo::RebuildVisibleColumns() {
  FVisibleColumns.clear();
  Integer hidden = 0;
  bool afterFrozen = true;
  for (Integer i = 0; i < FColumns->Count(); ++i) {
    TColumnXo* column = (*FColumns)[i];
    if (column->Visible()) {
      FVisibleColumns.push_back(column);
      // The frozen range counts visible columns, so each hidden column counted pushes its end one
      // further. With two frozen columns and the order visible, hidden, visible, hidden, visible,
      // both hidden ones count: the first lies in the range, the second directly behind it. The
      // last column ends the run.
      if (i >= FFrozenCols + hidden)
        afterFrozen = false;
    } else if (i < FFrozenCols + hidden || afterFrozen) {
      ++hidden;
    }
  }
  // With every column hidden one is left out of the count, so that LayoutFixedColumns does not
  // make all columns of an unbound grid fixed.
  if (FVisibleColumns.empty())
    --hidden;
  return hidden;
}

void TCustomDBGridXo::LayoutFixedColumns(Integer hiddenCount) {
  const Integer visible = static_cast<Integer>(FVisibleColumns.size());
  Integer frozen = FIndicatorOffset + FFrozenCols;
  // At least one visible column has to stay outside the fixed ones. With an indicator, three
  // visible columns and FFrozenCols 5, the fixed count is 1 + 3 - 1 = 3.
  if (FFrozenCols >= visible)
    frozen = FIndicatorOffset + visible - 1;
  const bool bound = FDataLink->Active() || FColumns->GetState();
  if (bound) {
    // Right-anchored columns may take only what the fixed ones leave, and they are taken out of
    // ColCount. Ten visible columns, an indicator and two anchored columns give ColCount 9 and
    // ContraColCount 2, so both counts must be added to reach every column.
    const Integer contra = std::max(std::min(FContraColCountProp, visible - frozen), 0);
    SetColCount(FColumns->Count() + FIndicatorOffset - contra);
    SetContraColCount(contra);
  } else {
    SetColCount(FColumns->Count() + FIndicatorOffset);
    SetContraColCount(0);
    frozen = FIndicatorOffset + hiddenCount;
  }
  // Without an indicator and without visible columns the count would be -1.
  SetFixedCols(std::max(frozen, 0));
  SetFrozenColCount(bound ? FixedCols() - FIndicatorOffset : 0);
}

void TCustomDBGridXo::MeasureRows() {
  TCanvas* canvas = MeasuringCanvas();
  canvas->Font()->Assign(Font());
  // The height is used as a divisor below, so it is at least 1.
  const Integer textHeight = std::max(canvas->TextHeight("Wg"), 1);
  const TTextMetric metric = canvas->Font()->TextMetric();
  Integer decoration = Flat() ? 1 : 3;
  if (FOptions.Contains(dgRowLines))
    decoration += GridLineWidth();
  Integer height = decoration + textHeight;
  // A height set by the user replaces the one from the font: FRowHeight counts pixels and
  // FRowLines counts text lines, and the two add up.
  if (FRowHeight > 0 || FRowLines > 0)
    height = FRowHeight + (metric.tmExternalLeading + metric.tmHeight) * FRowLines;
  if (FOptionsXo.Contains(dghFitRowHeightToText)) {
    const Integer lines = (height - decoration) / textHeight;
    const Integer rest = (height - decoration) % textHeight;
    // Rounds to whole text lines, at least one. With 4 pixels of decoration and 13 pixel lines, a
    // height of 36 leaves 2 lines and a rest of 6, which rounds down to 30; a height of 37 leaves
    // 7 and rounds up to 43.
    height = decoration + (rest <= textHeight / 2 && lines != 0 ? lines : lines + 1) * textHeight;
    // The rounded height is written back as lines plus decoration, so the next build starts from
    // it and not from the old setting.
    FRowLines = (height - decoration) / textHeight;
    FRowHeight = decoration;
  }
  if (FRowPanel->Active() && FRowPanel->Height() > 0) {
    height = FRowPanel->Height();
    FRowHeightsDirty = true;
  }
  FDefaultDataRowHeight = height;
  // One and a half times the button's width, rounded up: 17 gives 26. A row no taller than this is
  // filled by the button; in a taller row it stays at this height when flat and is square
  // otherwise.
  const Integer buttonHeight = (3 * FEditButtonWidth + 1) / 2;
  if (height <= buttonHeight)
    FEditButtonHeight = height;
  else
    FEditButtonHeight = Flat() ? buttonHeight : FEditButtonWidth;
  FRowsHoldSeveralLines =
      metric.tmExternalLeading + metric.tmHeight + metric.tmInternalLeading + FTitleTextSpacing <
      height;
  // The height for a title of one line. MeasureTitleRows replaces it later when FTitleHeight or
  // FTitleLines is set.
  if (FOptions.Contains(dgTitles) && !IsMultiTitleActive())
    FTitleRowHeight = MaxColumnTitleTextHeight(canvas) + FTitleTextSpacing;
}

// The tallest "Wg" among the columns' title fonts (the grid's title font
// without columns).
Integer TCustomDBGridXo::MaxColumnTitleTextHeight(TCanvas* canvas) {
  Integer height = 0;
  for (Integer i = 0; i < FColumns->Count(); ++i) {
    canvas->Font()->Assign((*FColumns)[i]->Title()->Font());
    height = std::max(height, canvas->TextHeight("Wg"));
  }
  if (FColumns->Count() == 0) {
    canvas->Font()->Assign(FTitleFont.get());
    height = canvas->TextHeight("Wg");
  }
  return height;
}

void TCustomDBGridXo::MeasureTitleRows() {
  if (!FOptions.Contains(dgTitles) || (FTitleHeight == 0 && FTitleLines == 0))
    return;
  TCanvas* canvas = MeasuringCanvas();
  // The column font with the greatest height decides for the whole title row; the grid's title
  // font serves only when no column offers one.
  TFont* tallest = FTitleFont.get();
  Integer tallestHeight = 0;
  for (Integer i = 0; i < FColumns->Count(); ++i) {
    TFont* font = (*FColumns)[i]->Title()->Font();
    canvas->Font()->Assign(font);
    const Integer h = canvas->Font()->TextMetric().tmHeight;
    if (h > tallestHeight) {
      tallestHeight = h;
      tallest = font;
    }
  }
  canvas->Font()->Assign(tallest);
  const TTextMetric metric = canvas->Font()->TextMetric();
  // Two title lines of 16 pixels, with no leading and no extra height, give 2 * 16 + 2 = 34, and
  // 35 with row lines.
  FTitleRowHeight = FTitleLines * metric.tmHeight + metric.tmExternalLeading + FTitleHeight + 2;
  if (FOptions.Contains(dgRowLines))
    ++FTitleRowHeight;
  FComputedTitleHeight = FTitleRowHeight;
}

void TCustomDBGridXo::SetColumnAttributes() {
  FGroupIndent = FDataGrouping ? FDataGrouping->GroupIndent() : 0;
  // The grid adds a one pixel line to each column, so a hidden column gets the width -1 to cancel
  // it and take no space at all.
  const Integer hiddenWidth = FOptions.Contains(dgColLines) ? -1 : 0;
  for (Integer i = 0; i < FColumns->Count(); ++i) {
    const Integer raw = DataToRawColumn(i);
    if (raw >= ColCount() + ContraColCount())
      break;
    TColumnXo* column = (*FColumns)[i];
    const TField* field = column->Field();
    const bool focusable = column->Visible() && !column->ReadOnly() && FDataLink->Active() &&
                           field && !field->Calculated();
    SetTabStops(raw, focusable ? 1 : 0);
    Integer width = column->Visible() ? column->Width() : hiddenWidth;
    // The group indent is drawn inside the first visible column. It is added only to the grid's
    // width and never to the column's, so ColWidthsChanged has to take it off again.
    if (column->Visible() && !FVisibleColumns.empty() && FVisibleColumns.front() == column)
      width += FGroupIndent;
    // The first data column carries the whole panel and the others collapse, whatever widths the
    // columns themselves have.
    if (FRowPanel->Active())
      width = raw == FIndicatorOffset ? FRowPanel->Width() : hiddenWidth;
    if (ColWidths(raw) != width)
      SetColWidths(raw, width);
  }
  if (FIndicatorOffset > 0 && HandleAllocated())
    SetColWidths(0, GetIndicatorWidth());
  FLastPositiveWidthCol = -1;
  // Looks for the rightmost scrolling or fixed column that takes up space; right-anchored columns
  // are left out, and -1 remains when none has a width.
  for (Integer i = ColCount() - 1; i >= 0 && FLastPositiveWidthCol < 0; --i)
    if (ColWidths(i) > 0)
      FLastPositiveWidthCol = i;
}

// Shares the client width among the visible auto-fit columns by their base
// widths; a column held by MinWidth or MaxWidth keeps its limit and the
// others share the rest.
void TCustomDBGridXo::AutoFitColumnWidths() {
  const Integer visibleCount = static_cast<Integer>(FVisibleColumns.size());
  std::vector<bool> limited(visibleCount, false);
  const bool colLines = FOptions.Contains(dgColLines);
  Integer available = 0;
  Integer sum = 0;
  TColumnXo* lastFree = nullptr;
  // Each pass either ends the loop or marks at least one more column as limited, so as many passes
  // as visible columns are enough. With three equal bases, 600 pixels and one column held at 100,
  // the first pass wants 200 each; the second shares the remaining 500 as 250 and 250.
  for (Integer pass = 0; pass < std::max(visibleCount, 1); ++pass) {
    Integer baseSum = 0;
    Integer fixedSum = 0;
    for (Integer i = 0; i < visibleCount; ++i) {
      const TColumnXo* column = FVisibleColumns[i];
      if (column->AutoFitColWidth() && !limited[i])
        baseSum += column->AutoFitBaseWidth();
      else
        fixedSum += column->Width();
    }
    available = std::max(std::max(ClientWidth(), FMinAutoFitWidth) - fixedSum, 0);
    if (FIndicatorOffset > 0)
      available -= ColWidths(0) + (colLines ? 1 : 0);
    if (colLines)
      available -= visibleCount;
    available -= FGroupIndent;
    bool marked = false;
    sum = 0;
    lastFree = nullptr;
    for (Integer i = 0; i < visibleCount; ++i) {
      TColumnXo* column = FVisibleColumns[i];
      if (!column->AutoFitColWidth() || limited[i])
        continue;
      const Integer wanted =
          baseSum > 0 ? MulDiv(column->AutoFitBaseWidth(), available, baseSum) : 0;
      column->SetWidth(wanted);
      // SetWidth applies the column's limits, so reading the width back shows whether a limit held
      // it. Such a column counts as fixed in the next pass.
      if (column->Width() != wanted) {
        limited[i] = true;
        marked = true;
      } else {
        lastFree = column;
      }
      sum += column->Width();
    }
    if (!marked)
      break;
  }
  // Takes up the rounding. Three equal columns in 100 pixels get 33 each, and the last free one
  // becomes 34 so that no gap remains at the right edge.
  if (lastFree && sum != available) {
    lastFree->SetWidth(std::max(lastFree->Width() + available - sum, 0));
  }
}

void TCustomDBGridXo::SetAutoFitColWidths(bool value) {
  if (FAutoFitColWidths == value)
    return;
  FAutoFitColWidths = value;
  if (IsDesigning())
    return;
  // Switching off returns the columns to their base widths. Switching on makes the current widths
  // the bases, which keeps their proportions; during loading the bases are left alone so that
  // loaded values survive.
  if (!value) {
    WithUpdate(*FColumns, [&] {
      for (Integer i = 0; i < FColumns->Count(); ++i)
        (*FColumns)[i]->SetWidth((*FColumns)[i]->AutoFitBaseWidth());
    });
  } else if (!IsLoading()) {
    for (Integer i = 0; i < FColumns->Count(); ++i)
      (*FColumns)[i]->SetAutoFitBaseWidth((*FColumns)[i]->Width());
  }
  SetScrollBars(ssHorizontal);
  if (value)
    SetLeftCol(FixedCols());
  LayoutChanged();
}

// ---------------------------------------------------------------------------
// Row heights

Integer TCustomDBGridXo::CalcDataRowHeight() {
  // Measures the current record, so the caller has to select the row first. The default height is
  // the minimum for the texts, but the event runs last and may set any height.
  Integer height = FDefaultDataRowHeight;
  if (FOptionsXo.Contains(dghAutoFitRowHeight) && !IsTreeView()) {
    TCanvas* canvas = MeasuringCanvas();
    const auto saved = std::make_unique<TFont>();
    saved->Assign(canvas->Font());
    TryFinally(
        [&] {
          for (size_t i = 0; i < FVisibleColumns.size(); ++i)
            height = std::max(height, GetDataTextHeight(FVisibleColumns[i], i == 0));
        },
        [&] { canvas->Font()->Assign(saved.get()); });
  }
  if (OnGetRowHeight)
    OnGetRowHeight(this, height);
  return height;
}

Integer TCustomDBGridXo::GetDataRowHeight(Integer dataRow) {
  if (IsGroupingWorking()) {
    TGroupDataTreeNodeXo* node = NodeOfDataRow(dataRow);
    if (!node)
      return FDefaultDataRowHeight;
    // Marked dirty so that the node is measured afresh and its remembered height is not used.
    node->RowHeightDirty = true;
    return GroupNodeRowHeight(node);
  }
  if (!FDataLink->Active() || !FOptionsXo.Contains(dghAutoFitRowHeight))
    return FDefaultDataRowHeight;
  // CalcDataRowHeight takes no row, so this object selects the record and has to stay alive until
  // the call returns.
  TDataRowAccessXo record(this, dataRow);
  return CalcDataRowHeight();
}

void TCustomDBGridXo::UpdateDataRowHeight(Integer dataRow) {
  Integer height = GetDataRowHeight(dataRow);
  // The open detail panel lies under the current row's data line.
  if (FRowDetailPanel->Active() && FRowDetailPanel->Shown() &&
      dataRow + GetTopDataOffset() == Row())
    height += FRowDetailControl->Height();
  SetRowHeights(dataRow + GetTopDataOffset(), height);
}

void TCustomDBGridXo::CalcDataRowHeights() {
  if (IsGroupingWorking()) {
    const TGridGroupDataTreeXo* tree = FDataGrouping->Tree();
    const Integer top = GetTopDataOffset();
    // Bounded by the grid's rows as well as by the tree's, since the two counts can differ while
    // the row count has not yet been updated.
    for (Integer i = 0; i < tree->FlatRowCount() && top + i < RowCount(); ++i)
      SetRowHeights(top + i, GroupNodeRowHeight(tree->FlatRow(i)));
    return;
  }
  if (UsesMemTableRows() && FDataLink->Active() && !FMemTable->IsTreeView()) {
    const Integer rows = std::min(FMemTable->GetRowCount(), RowCount() - GetTopDataOffset());
    TCustomGridXo::BeginUpdate();
    TryFinally(
        [&] {
          for (Integer i = 0; i < rows; ++i)
            UpdateDataRowHeight(i);
        },
        [&] { TCustomGridXo::EndUpdate(); });
    return;
  }
  // Buffered rows all have the default data row height.
  if (GetTopDataOffset() < RowCount())
    SetRowHeights(GetTopDataOffset(), FDefaultDataRowHeight);
}

void TCustomDBGridXo::UpdateRowHeights() {
  if (IsLoading())
    return;
  CalcDataRowHeights();
}

// A row the user has just sized gives its height to every data row
// (unless the rows fit their texts or the event decides their heights).
void TCustomDBGridXo::RowHeightsChanged() {
  if (FUserSizedRow && !FOptionsXo.Contains(dghAutoFitRowHeight) && !OnGetRowHeight) {
    // Cleared before the heights change, because the layout started below sets row heights itself
    // and may come back here.
    FUserSizedRow = false;
    for (Integer row = GetTopDataOffset(); row < RowCount(); ++row) {
      if (RowHeights(row) == FDefaultDataRowHeight)
        continue;
      const Integer height = RowHeights(row);
      BeginUpdate();
      TryFinally(
          [&] {
            // With zero lines MeasureRows takes the new height as plain pixels; otherwise the
            // lines would be added on top of it. The update lock joins both settings into one
            // layout.
            SetRowLines(0);
            SetRowHeight(height);
          },
          [&] { EndUpdate(); });
      UpdateVertScrollBar();
      break;
    }
  }
  TCustomGridXo::RowHeightsChanged();
}

// ---------------------------------------------------------------------------
// Widths the user sets in the core

void TCustomDBGridXo::ColWidthsChanged() {
  // Widths set while a layout is being built also arrive here. The failed lock tells them from the
  // user's, so they are not written back into the columns, and OnColWidthsChanged is not raised
  // for them.
  if (!(FDataLink->Active() || FColumns->GetState()) || !AcquireLayoutLock()) {
    TCustomGridXo::ColWidthsChanged();
    return;
  }
  TryFinally(
      [&] {
        TCustomGridXo::ColWidthsChanged();
        // Up to the last grid column, the right-anchored ones included.
        for (Integer raw = FIndicatorOffset;
             raw < ColCount() + ContraColCount() && RawToDataColumn(raw) < FColumns->Count();
             ++raw) {
          TColumnXo* column = (*FColumns)[RawToDataColumn(raw)];
          if (!column->Visible())
            continue;
          const bool first = !FVisibleColumns.empty() && FVisibleColumns.front() == column;
          // The indent is taken off before the limits apply, since they concern the column alone.
          // With an indent of 20, a grid width of 120 is a column width of 100.
          const Integer coreWidth = column->ClampWidth(ColWidths(raw) - (first ? FGroupIndent : 0));
          if (ColWidths(raw) != coreWidth + (first ? FGroupIndent : 0))
            SetColWidths(raw, coreWidth + (first ? FGroupIndent : 0));
          if (!FAutoFitColWidths || IsDesigning() || !column->AutoFitColWidth()) {
            column->SetWidth(coreWidth);
          } else if (coreWidth != column->Width() && column->Width() > 0) {
            const Integer oldBase = column->AutoFitBaseWidth();
            // The base changes in the same proportion as the width: a base of 100 shown at 200 and
            // dragged to 250 becomes 125. The fitting in EndUpdate then works from the new bases.
            const Integer newBase = MulDiv(oldBase, coreWidth, column->Width());
            const Integer growth = coreWidth - column->Width();
            column->SetAutoFitBaseWidth(newBase);
            const auto it = std::find(FVisibleColumns.begin(), FVisibleColumns.end(), column);
            // Either all fitted columns on the right share the change or the next column alone
            // does. With 400 pixels on the right and a growth of 50, a base of 100 becomes 88, and
            // is kept at 1 or more. Otherwise the neighbor's base gives up what this one gained,
            // which keeps the sum of the bases.
            if (FOptionsXo.Contains(dghResizeWholeRightPart)) {
              // Every fitted column on the right gives (or takes) its share.
              Integer rightWidth = 0;
              for (auto next = it + 1; next < FVisibleColumns.end(); ++next)
                if ((*next)->AutoFitColWidth())
                  rightWidth += (*next)->Width();
              for (auto next = it + 1; rightWidth > 0 && next < FVisibleColumns.end(); ++next)
                if ((*next)->AutoFitColWidth())
                  (*next)->SetAutoFitBaseWidth(std::max(
                      MulDiv(rightWidth - growth, (*next)->AutoFitBaseWidth(), rightWidth), 1));
            } else if (it + 1 < FVisibleColumns.end()) {
              (*(it + 1))->SetAutoFitBaseWidth(
                  std::max((*(it + 1))->AutoFitBaseWidth() + oldBase - newBase, 0));
            }
          }
        }
      },
      [&] { EndUpdate(); });
  InvalidateEditor();
  // Rows over a memory table fit their texts to the new width at once.
  if (FDataLink->Active() && FMemTable && !LayoutLocked() && FUpdateLock == 0)
    UpdateRowHeights();
  else
    FRowHeightsDirty = true;
  if (OnColWidthsChanged)
    OnColWidthsChanged(this);
}
