// The data grid's indicator column (the current-record arrow by dataset
// state, row-select check boxes, record numbers, the record count under
// the data), hot tracking of cells and in-cell buttons, and the grid lines
// the grid draws differently from the core.
#include "grid/grid/DBGridXo.h"
#include "grid/grid/DBGridXoDrawing.h"
#include "grid/grid/DBGridXoStyle.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/GraphUtil.h"
#include "platform/ui/Themes.h"

namespace {

// The kinds of indicator image.
enum class TIndicatorKindXo { ikArrow, ikWhiteArrow, ikEdit, ikInsert, ikSearchArrow };

// Translates the kind, passed around as an Integer, into the image's place in the indicator image
// list. ikArrow and unknown numbers both give the plain arrow.
TIndicatorImageXo ImageOfKind(Integer kind) {
  switch (static_cast<TIndicatorKindXo>(kind)) {
    case TIndicatorKindXo::ikWhiteArrow:
      return TIndicatorImageXo::iiArrowOnWindow;
    case TIndicatorKindXo::ikEdit:
      return TIndicatorImageXo::iiEdit;
    case TIndicatorKindXo::ikInsert:
      return TIndicatorImageXo::iiInsert;
    case TIndicatorKindXo::ikSearchArrow:
      return TIndicatorImageXo::iiArrowOnSearch;
    default:
      return TIndicatorImageXo::iiArrow;
  }
}

// The right-pointing triangle of the themed indicator, as 11 lines.
std::vector<TPoint> ThemedArrowLines() {
  // Each pair of points is one line. Rows 0 to 5 grow from length 1 to 6, rows 6 to 9 shrink from
  // 5 to 2, and the last pair is a one-pixel vertical step that ends the triangle at row 10.
  std::vector<TPoint> points;
  for (Integer i = 0; i <= 5; ++i) {
    points.push_back(TPoint{0, i});
    points.push_back(TPoint{i + 1, i});
  }
  for (Integer i = 0; i <= 3; ++i) {
    points.push_back(TPoint{0, 6 + i});
    points.push_back(TPoint{5 - i, 6 + i});
  }
  points.push_back(TPoint{0, 10});
  points.push_back(TPoint{0, 11});
  return points;
}

}  // namespace

// ---------------------------------------------------------------------------
// Indicator cells

bool TCustomDBGridXo::IsIndicatorRowSelected(Integer dataCol) const {
  // The answer is for the record the dataset stands on, because its bookmark is what gets looked
  // up. Callers must move the dataset to the wanted row first, as PaintIndicatorCell does with its
  // scope objects.
  if (!FOptions.Contains(dgMultiSelect) || !FDataLink->Active())
    return false;
  if (SelectionIsAll())
    return true;
  return !SelectionIsEmpty() && IsCellInSelection(dataCol, FDataLink->DataSet()->Bookmark());
}

void TCustomDBGridXo::InvalidateIndicatorRow() {
  // FIndicatorRowPainted is the grid row where the image was last drawn, set by
  // PaintIndicatorCell. A negative value means there is nothing to repaint.
  if (FOptions.Contains(dgIndicator) && FIndicatorRowPainted >= 0 && HandleAllocated())
    InvalidateCell(0, FIndicatorRowPainted);
}

// Paints one cell of the indicator column in one of four ways: a title cell, a row while grouping
// works, a plain record row, or anything else, which includes the record count under the data.
// Rows with a record gather their facts first and share paintRecord. The parts of a record cell
// are laid out from the right edge: image, check box, then the number in what is left.
void TCustomDBGridXo::PaintIndicatorCell(Integer aCol, Integer aRow, TGridCoord areaCell,
                                         TGridDrawState state, const TRect& rect, Integer dataRow,
                                         Integer dataCol) {
  TCanvas* canvas = Canvas();
  canvas->Brush()->SetColor(FixedColor());
  const bool is3D = IsCell3D(aCol, aRow, state, rect);
  const bool themed = IsThemedDrawing(aCol, aRow, is3D, areaCell, state, dataCol, dataRow);
  TRect content = rect;
  Integer marginX = 0;
  Integer marginY = 0;
  ContentRect(is3D, themed, content, marginX, marginY, 0);
  const bool recNo = FOptionsXo.Contains(dghShowRecNo);
  // The image takes 11 pixels, or 9 when record numbers share the cell; without record numbers it
  // is also moved one pixel to the right.
  Integer imageWidth = FOptions.Contains(dgIndicator) ? 11 : 0;
  if (recNo && imageWidth > 0)
    imageWidth -= 2;
  const Integer shift = recNo ? 0 : 1;
  const bool allSelected = SelectionIsAll();
  TColor color = canvas->Brush()->Color();
  bool highlighted = false;
  // Captures color and highlighted by reference, so both must have their final values before the
  // call. With emptyClip the fill is limited to the content rectangle and an empty clip is passed;
  // otherwise a themed cell is filled over its whole rectangle.
  auto background = [&](bool pressed, bool emptyClip) {
    canvas->Brush()->SetColor(color);
    PaintFixedCellBackground(themed, themed && !emptyClip ? rect : content, pressed, highlighted,
                             emptyClip ? TRect{} : rect, is3D);
  };
  // The width of the check-box column left of the image.
  Integer checkWidth = 0;
  // UpdateHotTrackInfo repeats this formula to find the mouse over the check box. Change both
  // together, or the hot area will no longer have the width of the painted one.
  if (FIndicatorOptions.Contains(gioShowRowselCheckboxesXo)) {
    canvas->Font()->Assign(Font());
    canvas->Font()->SetSize(Font()->Size() - 1);
    checkWidth = canvas->TextWidth("0") + CheckBoxWidth();
  }

  // The indicator of a record's row, from what its record said.
  const auto paintRecord = [&](bool selected, Integer recordNo, bool current) {
    canvas->Font()->Assign(Font());
    // The current row is darkened before the highlight is asked for, so GetFixedCellHighlight
    // starts from the mixed colour.
    if (current && ThemesEnabled())
      color = MixColors(color, clBlack, 10);
    if (selected)
      highlighted = GetFixedCellHighlight(aCol, aRow, canvas->Font(), color, true, state, areaCell,
                                          dataRow, dataCol);
    background(false, !themed);
    const TDataSet* dataSet = FDataLink->DataSet();
    if (FOptions.Contains(dgIndicator) && current) {
      // In browse state a selected row takes the white arrow even during an incremental search. A
      // dataset state other than browse, edit or insert keeps the plain arrow.
      TIndicatorKindXo kind = TIndicatorKindXo::ikArrow;
      if (dataSet->State() == dsBrowse)
        kind = selected         ? TIndicatorKindXo::ikWhiteArrow
               : IncSearching() ? TIndicatorKindXo::ikSearchArrow
                                : TIndicatorKindXo::ikArrow;
      else if (dataSet->State() == dsEdit)
        kind = TIndicatorKindXo::ikEdit;
      else if (dataSet->State() == dsInsert)
        kind = TIndicatorKindXo::ikInsert;
      TRect imageRect = rect;
      imageRect.Left = imageRect.Right - imageWidth;
      DrawIndicatorImage(aCol, aRow, imageRect, shift, 0, static_cast<Integer>(kind));
      // Stored as a grid row, hence the offset added to the data row, so that
      // InvalidateIndicatorRow can find this cell again.
      FIndicatorRowPainted = GetTopDataOffset() + dataRow;
    }
    if (FIndicatorOptions.Contains(gioShowRowselCheckboxesXo)) {
      TRect box = rect;
      // With a cell from 0 to 40, an 11-pixel image and a checkWidth of 20, the box column runs
      // from 9 to 29 and the number keeps 0 to 9.
      box.Right -= imageWidth;
      box.Left = box.Right - checkWidth;
      const TPoint mouse = HotTrackInCellPos();
      // The mouse position is relative to the cell, so rect.Left is added before comparing it with
      // the box. The test runs before CenterCheckBoxRect, while box still covers the full column
      // and not just the centred check box.
      const bool hot = HotTrackCell() == TGridCoord{aCol, aRow} &&
                       mouse.X + rect.Left >= box.Left &&
                       mouse.X + rect.Left < box.Right + GridLineWidth();
      CenterCheckBoxRect(box);
      DrawCellCheckBox(canvas, box, selected ? 1 : 0, true, hot, Flat(), false, bekCheckBox,
                       canvas->Brush()->Color());
    }
    if (recNo) {
      TRect numberRect = rect;
      numberRect.Right -= checkWidth + imageWidth;
      // A record being inserted has no number yet, so its cell stays blank, as it does for a
      // record number below 1.
      const bool inserting = dataSet->State() == dsInsert && current;
      const AnsiString text = recordNo < 1 || inserting ? AnsiString() : IntToStr(recordNo);
      canvas->Font()->Assign(Font());
      canvas->Font()->SetSize(Font()->Size() - 1);
      WriteCellText(nullptr, canvas, 0, 0, false, true, tlCenter, taCenter, text, 0, 0, false,
                    numberRect);
    }
  };

  if (aRow < GetTitleRows()) {
    if (allSelected)
      highlighted = GetFixedCellHighlight(aCol, aRow, canvas->Font(), color, true, state, areaCell,
                                          dataRow, dataCol);
    const bool pressed = IndicatorTitlePressed();
    background(pressed, !themed);
    if (FIndicatorTitle->ShowDropDownSign) {
      // While pressed, the left and top edges move by 2 and the others stay. As the sign is
      // centred in this rectangle, it shifts by 1 pixel right and down.
      const Integer p = pressed ? 1 : 0;
      DrawIndicatorDropDownSign(
          aCol, aRow, highlighted,
          Rect(rect.Right - 12 + 2 * p, rect.Top + 2 * p, rect.Right, rect.Bottom));
    }
  } else if (IsGroupingWorking() && aRow >= GetTopDataOffset() && aRow < RowCount()) {
    const TGroupDataTreeNodeXo* node = NodeOfDataRow(dataRow);
    if (node && !node->IsGroup) {
      // A record row between the groups: its own record, as without grouping.
      bool selected = false;
      Integer recordNo = 0;
      {
        // Selection and record number are read through the dataset, so they are taken inside the
        // scope for this node's record. Painting happens after the scope has ended and uses the
        // saved values.
        TGroupRecordScopeXo record(FDataGrouping.get(), node->RecNo);
        selected = IsIndicatorRowSelected(dataCol);
        recordNo = FDataLink->DataSet()->RecNo();
      }
      paintRecord(selected, recordNo, IsCurrentDataRow(dataRow));
    } else {
      // A group row shows the current row's arrow only.
      background(false, !themed);
      // A group row has no record to compare, so the grid's current row decides. A row without a
      // node takes this branch too.
      if (FOptions.Contains(dgIndicator) && aRow == Row()) {
        TRect imageRect = rect;
        imageRect.Left = imageRect.Right - imageWidth;
        DrawIndicatorImage(aCol, aRow, imageRect, shift, 0,
                           static_cast<Integer>(TIndicatorKindXo::ikArrow));
        FIndicatorRowPainted = aRow;
      }
    }
  } else if (aRow >= GetTopDataOffset() && aRow < RowCount() && FDataLink->Active() &&
             dataRow >= 0 && dataRow < GetDataRecordCount()) {
    bool selected = false;
    Integer recordNo = 0;
    {
      // The same pattern as for grouped records: read inside the scope, paint outside. With a
      // memory table the number is simply the row's position, so data row 0 shows 1.
      TDataRowAccessXo record(this, dataRow);
      selected = IsIndicatorRowSelected(dataCol);
      recordNo = FMemTable ? dataRow + 1 : FDataLink->DataSet()->RecNo();
    }
    paintRecord(selected, recordNo, IsCurrentDataRow(dataRow));
  } else {
    if (allSelected)
      highlighted = GetFixedCellHighlight(aCol, aRow, canvas->Font(), color, true, state, areaCell,
                                          dataRow, dataCol);
    background(false, !themed);
    // The first row below the data shows the record count. It is blank when the dataset is closed,
    // when the count is below 1, or while a record is being inserted as the link's active record
    // 0.
    if (recNo && aRow == RowCount()) {
      const TDataSet* dataSet = FDataLink->Active() ? FDataLink->DataSet() : nullptr;
      const Integer count = dataSet ? dataSet->RecordCount() : 0;
      const bool inserting =
          dataSet && dataSet->State() == dsInsert && FDataLink->ActiveRecord() == 0;
      TRect numberRect = rect;
      numberRect.Right -= imageWidth;
      canvas->Font()->Assign(Font());
      canvas->Font()->SetSize(Font()->Size() - 1);
      WriteCellText(nullptr, canvas, 0, 0, false, true, tlCenter, taCenter,
                    count < 1 || inserting ? AnsiString() : IntToStr(count), 0, 0, false,
                    numberRect);
    }
  }
  // The frame is drawn last so that the background does not cover it. Themed cells get none here.
  if (is3D && !themed)
    DrawCellFrame(canvas, rect, !(Flat() && ThemesEnabled()), true,
                  highlighted || (aRow < GetTitleRows() && IndicatorTitlePressed()), false);
}

void TCustomDBGridXo::DrawIndicatorImage(Integer, Integer, const TRect& rect, Integer dx,
                                         Integer dy, Integer imageKind) {
  TCanvas* canvas = Canvas();
  TCustomImageList* images = GridIndicatorImages();
  const auto kind = static_cast<TIndicatorKindXo>(imageKind);
  const bool arrow = kind == TIndicatorKindXo::ikArrow || kind == TIndicatorKindXo::ikWhiteArrow ||
                     kind == TIndicatorKindXo::ikSearchArrow;
  // Only the arrows have a drawn shape. The edit and insert images come from the image list with
  // or without themes.
  if (!ThemesEnabled() || !arrow) {
    const Integer x = (rect.Left + rect.Right - images->Width()) / 2 + dx;
    const Integer y = (rect.Top + rect.Bottom - images->Height()) / 2 + dy;
    images->Draw(canvas, x, y, static_cast<Integer>(ImageOfKind(imageKind)));
    return;
  }
  // The two colours are the ends of the gradient. The search arrow sets both to the same colour
  // and so comes out flat.
  TColor a = cl3DDkShadow;
  TColor b = MixColors(cl3DDkShadow, clBlack, 30);
  if (kind == TIndicatorKindXo::ikWhiteArrow) {
    a = clWhite;
    b = MixColors(clWhite, clBlack, 7);
  } else if (kind == TIndicatorKindXo::ikSearchArrow) {
    a = IncSearchBackColor;
    b = IncSearchBackColor;
  }
  // Centres the 6 by 11 triangle. In a cell from 0 to 11 wide with dx 1, x is (11 - 6) / 2 + 1 =
  // 3.
  const TPoint origin{(rect.Left + rect.Right - 6) / 2 + dx,
                      (rect.Top + rect.Bottom - 11) / 2 + dy};
  DrawGradientLines(canvas, origin, ThemedArrowLines(), b, a);
}

void TCustomDBGridXo::DrawIndicatorDropDownSign(Integer, Integer, bool highlighted,
                                                const TRect& rect) {
  TCanvas* canvas = Canvas();
  if (!ThemesEnabled()) {
    TCustomImageList* images = GridSortMarkerImages();
    const Integer x = (rect.Left + rect.Right - images->Width()) / 2;
    const Integer y = (rect.Top + rect.Bottom - images->Height()) / 2;
    images->Draw(canvas, x, y, static_cast<Integer>(TSortMarkerImageXo::smiDropDown));
    return;
  }
  std::vector<TPoint> lines;
  // Four lines form a triangle pointing down, each one pixel shorter at both ends: 0 to 7, 1 to 6,
  // 2 to 5 and 3 to 4.
  for (Integer i = 0; i <= 3; ++i) {
    lines.push_back(TPoint{i, i});
    lines.push_back(TPoint{7 - i, i});
  }
  const TColor a = highlighted ? clWhite : cl3DDkShadow;
  const TColor b =
      highlighted ? MixColors(clWhite, clBlack, 7) : MixColors(cl3DDkShadow, clBlack, 30);
  const TPoint origin{(rect.Left + rect.Right - 7) / 2 + 1, (rect.Top + rect.Bottom - 7) / 2};
  DrawGradientLines(canvas, origin, lines, b, a);
}

// ---------------------------------------------------------------------------
// Hot tracking

bool TCustomDBGridXo::CanHotTrackCell(Integer aCol, Integer aRow) {
  // With the hot-track option the answer is final for any cell. The later tests matter only
  // without it: they keep filter buttons and the indicator column responsive before the core grid
  // decides.
  if (FOptionsXo.Contains(dghHotTrack))
    return aCol >= 0 && aRow >= 0;
  // The title that holds its filter's button lights the button up.
  if (FOptions.Contains(dgTitles) && aRow == GetTitleRows() - 1 && FSTFilter->Visible() &&
      FSTFilter->Location() == stflInTitleFilterXo)
    return true;
  if (HasIndicatorColumn() && aCol == 0)
    return true;
  return TCustomGridXo::CanHotTrackCell(aCol, aRow);
}

// Returns 0 for the column's own button, 1 and up for its visible edit buttons from left to right,
// and -1 for none. The position is relative to the cell, and y comes before x in the parameters.
Integer TCustomDBGridXo::GetCellButtonAt(Integer aCol, Integer aRow, Integer y, Integer x,
                                         TColumnXo* column) {
  if (!column || aRow < GetTopDataOffset() || aRow >= RowCount())
    return -1;
  if (!IsCellEditButtonShown(column, aCol, aRow))
    return -1;
  const TRect r = CellRect(aCol, aRow);
  // The buttons sit at the right end and fill only the top FEditButtonHeight pixels. If a
  // 100-pixel cell has two 17-pixel buttons and a total button width of 34, the first starts at
  // 66: x 70 gives 0 and x 90 gives 1.
  Integer left = r.Width() - GetCellButtonsWidth(column);
  if (x < left || y >= FEditButtonHeight)
    return -1;
  // The same widths as the painting's.
  const Integer extra = Flat() && !ThemesEnabled() ? 1 : 0;
  TEditButtonStyleXo style = ebsEllipsisXo;
  if (GetCellButtonStyle(column, style)) {
    left += FEditButtonWidth + extra;
    if (x < left)
      return 0;
  }
  TEditButtonsXo* buttons = column->EditButtons();
  Integer number = 0;
  for (Integer i = 0; i < buttons->Count(); ++i) {
    const TEditButtonXo* button = buttons->Items(i);
    // A hidden button takes neither a number nor any width, so the numbers count visible buttons
    // and are not indexes into EditButtons.
    if (!button->Visible())
      continue;
    ++number;
    // A width below 1 stands for the default button width.
    left += (button->Width() >= 1 ? button->Width() : FEditButtonWidth) + extra;
    if (x < left)
      return number;
  }
  return -1;
}

// Lets the core move the hot cell first, then works out which part of it is hot. FHotCellButton is
// found only when the mouse moves within the same cell; entering another cell resets it to -1. In
// the indicator column the value 1 stands for the row's check box.
void TCustomDBGridXo::UpdateHotTrackInfo(Integer x, Integer y) {
  const TGridCoord oldHot = HotTrackCell();
  TCustomGridXo::UpdateHotTrackInfo(x, y);
  const TGridCoord hot = HotTrackCell();
  if (hot == oldHot && hot.X >= FIndicatorOffset) {
    const Integer dataCol = hot.X - FIndicatorOffset;
    // A hot column beyond the column list gives null, for which GetCellButtonAt returns -1.
    TColumnXo* column = dataCol < FColumns->Count() ? (*FColumns)[dataCol] : nullptr;
    const TPoint in = HotTrackInCellPos();
    const Integer button = GetCellButtonAt(hot.X, hot.Y, in.Y, in.X, column);
    // The cell is repainted only when the hot part changes, not on every mouse move.
    if (button != FHotCellButton) {
      FHotCellButton = button;
      InvalidateCell(hot.X, hot.Y);
    }
  } else if (hot == oldHot && hot.X == 0 && HasIndicatorColumn() && hot.Y >= GetTopDataOffset() &&
             hot.Y < RowCount()) {
    const TRect r = CellRect(hot.X, hot.Y);
    Integer right = r.Width();
    if (FIndicatorOptions.Contains(gioShowRowIndicatorXo))
      right -= 11;
    Integer checkWidth = 0;
    if (FIndicatorOptions.Contains(gioShowRowselCheckboxesXo)) {
      TCanvas* canvas = MeasuringCanvas();
      canvas->Font()->Assign(Font());
      canvas->Font()->SetSize(Font()->Size() - 1);
      checkWidth = canvas->TextWidth("0") + CheckBoxWidth();
    }
    const TPoint in = HotTrackInCellPos();
    // The left edge belongs to the box and the right edge does not. With right at 29 and
    // checkWidth 20, x from 9 to 28 is on the box.
    const bool onBox = checkWidth > 0 && in.X >= right - checkWidth && in.X < right;
    const Integer button = onBox ? 1 : -1;
    if (button != FHotCellButton) {
      FHotCellButton = button;
      InvalidateCell(hot.X, hot.Y);
    }
  } else {
    FHotCellButton = -1;
  }
  if (FOptionsXo.Contains(dghHotTrack) &&
      (FOptionsXo.Contains(dghRowHighlight) || FOptions.Contains(dgRowSelect))) {
    // Moving between the indicator and the data cells counts as a change even within one row.
    // Otherwise the rows are repainted only when the hot row changes, and a negative row means
    // there was or is no hot cell.
    const bool indicatorMoved = (oldHot.X < FIndicatorOffset) != (hot.X < FIndicatorOffset);
    if (oldHot.Y != hot.Y || indicatorMoved) {
      if (oldHot.Y >= 0)
        InvalidateRow(oldHot.Y);
      if (hot.Y >= 0)
        InvalidateRow(hot.Y);
    }
  }
}

// ---------------------------------------------------------------------------
// Grid lines

void TCustomDBGridXo::GetCellBorderLines(Integer aCol, Integer aRow,
                                         TGridCellBorderTypeXo borderType, bool& draw,
                                         TColor& color, bool& extend) {
  // The core decides first; the rules below can only switch a line off, never on or to another
  // colour.
  TCustomGridXo::GetCellBorderLines(aCol, aRow, borderType, draw, color, extend);
  // The multi-line titles draw their own vertical lines.
  if (IsMultiTitleActive() && aRow < GetTitleRows() && aCol >= FIndicatorOffset &&
      (borderType == gcbRight || borderType == gcbLeft))
    draw = false;
  // A group row is one band across its cells and draws its own lines; the
  // line right of the last column closes it as it closes the record rows.
  if (aCol >= FIndicatorOffset && (borderType == gcbRight || borderType == gcbBottom))
    if (const TGroupDataTreeNodeXo* node = NodeOfDataRow(aRow - GetTopDataOffset());
        node && node->IsGroup) {
      // Columns of zero width are passed over, so the closing line belongs to the last column that
      // can be seen. With widths 50, 40 and 0 that is column 1.
      Integer lastCol = ColCount() - 1;
      while (lastCol > 0 && ColWidths(lastCol) <= 0)
        --lastCol;
      // The bottom line goes for the whole band. The right line goes everywhere except at the last
      // visible column, where the core's decision stands.
      if (borderType == gcbBottom || aCol != lastCol)
        draw = false;
    }
}

// ---------------------------------------------------------------------------
// Line colours and the flat border

TDBGridhLineColorsXo::TDBGridhLineColorsXo(TCustomDBGridXo* grid)
    : TGridLineColorsXo(grid), FDBGrid(grid) {}

// A colour set explicitly wins, and clDefault means none was set. After that the order matters: a
// flat grid is gray even when its fixed cells are themed.
TColor TDBGridhLineColorsXo::GetFixedLinesColor() const {
  const TColor stored = Stored(TGridLineColorXo::FixedLines);
  if (stored != clDefault)
    return stored;
  if (FDBGrid->Flat())
    return clGray;
  if (FDBGrid->UseThemedFixedCells())
    return static_cast<TColor>(0xB8C7CB);
  return ThemesEnabled() ? cl3DDkShadow : clBlack;
}

// Footer lines look like the fixed cells' lines when the footers are
// raised or coloured, else like the data lines.
TColor TDBGridhLineColorsXo::GetContraRowsLinesColor() const {
  const TColor stored = Stored(TGridLineColorXo::ContraRowsLines);
  if (stored != clDefault)
    return stored;
  // Either a 3D footer or a footer colour other than clWindow is enough. Both results go through
  // the getters, so an explicit fixed or data line colour carries over to the footer.
  const bool dark =
      FDBGrid->OptionsXo().Contains(dghFooter3D) || FDBGrid->FooterColor() != clWindow;
  return dark ? GetFixedLinesColor() : GetDataLinesColor();
}

// Makes the grid use the colour rules above in place of the core's.
std::unique_ptr<TGridLineColorsXo> TCustomDBGridXo::CreateGridLineColors() {
  return std::make_unique<TDBGridhLineColorsXo>(this);
}

void TCustomDBGridXo::CreateParams(TCreateParams& params) {
  TCustomGridXo::CreateParams(params);
  // Reset on each call and set again only when the conditions hold, so the flag follows the
  // current properties.
  FFlatBorder = false;
  if (Flat() && Ctl3D() && !(FStyle && FStyle->IsCustomDrawn())) {
    // Both border styles are cleared first; WS_BORDER returns only for bsSingle, so a flat grid
    // without a border gets no frame at all.
    params.Style &= ~WS_BORDER;
    params.ExStyle &= ~WS_EX_CLIENTEDGE;
    // One pixel of non-client area that the grid paints itself.
    if (BorderStyle() == bsSingle) {
      params.Style |= WS_BORDER;
      FFlatBorder = true;
    }
  }
  params.Style |= WS_CLIPCHILDREN;
}

void TCustomDBGridXo::DrawNonClientBorder(QPainter* painter) {
  // A local canvas is bound to the given painter, and coordinates cover the whole window, not the
  // client area.
  TCanvas canvas;
  TCanvasBinding binding(&canvas, painter);
  TRect rect = Rect(0, 0, Width(), Height());
  DrawEdge(&canvas, rect, BDR_SUNKENOUTER, BF_RECT);
  const bool horz = FHorzScrollBar->IsScrollBarShowing() && !FHorzScrollBar->ExtScrollBar();
  const bool vert = FVertScrollBar->IsScrollBarShowing() && !FVertScrollBar->ExtScrollBar();
  // The corner between the scroll bars exists only when the grid shows both of its own bars;
  // external ones do not count.
  if (!horz || !vert)
    return;
  const Integer w = GetSystemMetrics(SM_CXVSCROLL);
  const Integer h = GetSystemMetrics(SM_CYHSCROLL);
  const Integer right = Width() - 1;
  const Integer bottom = Height() - 1;
  canvas.Pen()->SetColor(clBtnFace);
  // Outlines the corner's left and top sides. For a 200 by 100 window with 17-pixel bars the
  // points are (182, 99), (182, 82) and (199, 82).
  canvas.Polyline({{right - w, bottom}, {right - w, bottom - h}, {right, bottom - h}});
}
