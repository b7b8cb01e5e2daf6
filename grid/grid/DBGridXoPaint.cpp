// Painting the data grid's cells: the dispatch of every cell to its
// painter by area, the 3D frame rule and fixed-cell backgrounds, data cells
// layer by layer with their parameters and events, and footer cells.
#include "grid/grid/DBGridXo.h"
#include "grid/grid/DBGridXoCenter.h"
#include "grid/grid/DBGridXoDrawing.h"
#include "grid/grid/DBGridXoRoutines.h"
#include "grid/grid/DBGridXoStyle.h"
#include "platform/data/FieldTypes.h"
#include "platform/ui/DrawText.h"
#include "platform/ui/Forms.h"
#include "platform/ui/GraphUtil.h"

namespace {

// Restores the pen of a canvas when the scope ends.
class TPenKeeper {
 public:
  // The canvas's own pen is the object that drawing code changes, so a copy of its settings is
  // kept, not a pointer to it. The destructor assigns that copy back, which means the canvas has
  // to outlive the keeper.
  explicit TPenKeeper(TCanvas* canvas) : FCanvas(canvas) { FPen.Assign(canvas->Pen()); }
  ~TPenKeeper() { FCanvas->Pen()->Assign(&FPen); }
  // A copied keeper would assign the pen back a second time, possibly after other code had set it
  // again.
  TPenKeeper(const TPenKeeper&) = delete;
  TPenKeeper& operator=(const TPenKeeper&) = delete;

 private:
  TCanvas* FCanvas;
  TPen FPen;
};

// Inserting counts as editing here. The data set is dereferenced without a null test, so callers
// check the link or the pointer first.
bool IsEditingState(const TDataSet* dataSet) {
  return dataSet->State() == dsEdit || dataSet->State() == dsInsert;
}

}  // namespace

// ---------------------------------------------------------------------------
// Dispatch

void TCustomDBGridXo::DrawCell(Integer aCol, Integer aRow, const TRect& cellRect,
                               TGridDrawState state) {
  Integer dataCol = 0;
  Integer dataRow = 0;
  // GetCellType fills dataCol and dataRow, which count from the start of the cell's own area. For
  // a footer row dataRow is therefore the footer index that PaintFooterCell expects.
  const TCellTypeXo type = GetCellType(aCol, aRow, dataCol, dataRow);
  const TGridCoord areaCell{dataCol, dataRow};
  // The cut comes before the dispatch so that each painter below gets a rectangle of the data
  // line's height. The call also paints the strip beside an open detail panel, so it has to run
  // even for cells whose painter does little.
  const TRect rect = CutToDataLine(aCol, aRow, dataCol, dataRow, cellRect);
  // Indicator cells are settled before the row panel test, so they look the same with and without
  // the panel.
  if (type.ColKind == cakIndicator) {
    PaintIndicatorCell(aCol, aRow, areaCell, state, rect, dataRow, dataCol);
    return;
  }
  // With the row panel active, the single grid column at FIndicatorOffset stands for the whole
  // record, and the other columns return without painting. Subtitle cells are excepted and go on
  // to the switch below, where they reach the title painter.
  if (FRowPanel->Active() && type.RowKind != cakSubTitle) {
    if (aCol != FIndicatorOffset)
      return;
    if (type.RowKind == cakTitle)
      PaintRowPanelTitleCell(aCol, aRow, state, rect, dataRow);
    else if (type.RowKind == cakData)
      PaintRowPanelDataCell(aCol, aRow, state, rect, dataRow);
    else
      PaintRowPanelFooterCell(aCol, aRow, state, rect, dataRow);
    return;
  }
  switch (type.RowKind) {
    case cakFooter:
      PaintFooterCell(aCol, aRow, areaCell, state, rect, dataRow, dataCol);
      return;
    case cakData:
      PaintDataCell(aCol, aRow, areaCell, state, rect, dataRow, dataCol);
      return;
    // Titles and subtitles both end up here.
    default:
      PaintTitleCell(aCol, aRow, areaCell, state, rect, dataRow, dataCol);
      return;
  }
}

// The current row grows by an open detail panel below its data line. Beside
// the panel the row shows the grid's background, with the tree's lines and
// the group indent running on; the cell itself (its selection, focus and
// indicator) is painted in the data line only.
TRect TCustomDBGridXo::CutToDataLine(Integer aCol, Integer aRow, Integer dataCol, Integer dataRow,
                                     const TRect& rect) {
  // Rows other than the current one keep their full rectangle, as does the current row while no
  // panel is shown.
  if (!FRowDetailPanel->Active() || !FRowDetailPanel->Shown() || aRow != Row())
    return rect;
  // With a data line of 20 pixels in a row 120 high, the top 20 pixels are returned for the cell
  // and the 100 below are painted here. If the line fills the row already, there is nothing to
  // cut.
  const Integer lineHeight = GetDataRowHeight(dataRow);
  if (lineHeight >= rect.Bottom - rect.Top)
    return rect;
  TRect below = rect;
  below.Top = rect.Top + lineHeight;
  TCanvas* canvas = Canvas();
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(below);
  if (IsTreeView() && aCol == FIndicatorOffset) {
    // The record of this row must be the one being read while the tree lines are drawn, and the
    // scope object holds it until the block ends.
    TDataRowAccessXo record(this, dataRow);
    TRect lines = below;
    DrawTreeLines(canvas, lines, true, false);
  }
  // The indicator column arrives here too, so dataCol is checked against the column list before it
  // is used as an index.
  const bool firstVisible = dataCol >= 0 && dataCol < FColumns->Count() &&
                            !FVisibleColumns.empty() &&
                            FVisibleColumns.front() == (*FColumns)[dataCol];
  if (IsGroupingWorking() && firstVisible)
    if (TGroupDataTreeNodeXo* node = NodeOfDataRow(dataRow))
      PaintGroupIndent(node, dataRow, below);
  TRect line = rect;
  line.Bottom = below.Top;
  return line;
}

void TCustomDBGridXo::Paint() {
  // The flags last for one paint: for each column and visible row they note whether the cell has
  // already claimed the line above it for duplicate hiding. Flags left from an earlier paint would
  // suppress that line after scrolling or data changes.
  FDuplicateFlags.clear();
  if (AnyColumnHidesDuplicates()) {
    // Two extra entries leave room for one row past the visible ones and for the look at the row
    // below it. With 10 visible rows there are 12 flags, so row index 10 can still test flag 11. A
    // negative count is treated as zero.
    const size_t rows = static_cast<size_t>(std::max(VisibleRowCount(), 0)) + 2;
    FDuplicateFlags.assign(FColumns->Count(), std::vector<bool>(rows, false));
  }
  TCustomGridXo::Paint();
  // The notice comes after the inherited painting so that the cells don't cover it.
  if (EmptyDataInfoShowing())
    FEmptyDataInfo->Paint();
}

bool TCustomDBGridXo::AnyColumnHidesDuplicates() const {
  // Every column in the list is tested, hidden ones included. One match is enough, because Paint
  // sizes its flags for all columns and indexes them by column number.
  for (Integer i = 0; i < FColumns->Count(); ++i)
    if ((*FColumns)[i]->HideDuplicates())
      return true;
  return false;
}

// ---------------------------------------------------------------------------
// The 3D frame rule

bool TCustomDBGridXo::IsCell3D(Integer aCol, Integer aRow, TGridDrawState state,
                               const TRect&) const {
  // Footer rows are numbered after the grid's normal rows, so any row from RowCount() on is a
  // footer once footers exist.
  const bool footerRow = FFooterRowCount > 0 && aRow >= RowCount();
  const bool fixedArea = aRow < GetTopDataOffset() || aCol < FIndicatorOffset;
  // The gdFixed state alone isn't enough: the cell must also lie in the title rows or the
  // indicator columns. A frozen data column falls through to the frozen rule at the end.
  if (state.Contains(gdFixed) && FOptionsXo.Contains(dghFixed3D) && fixedArea)
    return true;
  if (FOptionsXo.Contains(dghFooter3D) && footerRow)
    return true;
  if (FOptionsXo.Contains(dghData3D) && !state.Contains(gdFixed) && !footerRow)
    return true;
  const Integer dataCol = aCol - FIndicatorOffset;
  // Frozen columns are counted from the first data column. With FIndicatorOffset 1 and FFrozenCols
  // 2, grid columns 1 and 2 qualify, but only in rows below the titles and above the footers.
  return FOptionsXo.Contains(dghFrozen3D) && dataCol >= 0 && dataCol < FFrozenCols &&
         aRow >= GetTopDataOffset() && !footerRow;
}

bool TCustomDBGridXo::IsThemedDrawing(Integer, Integer, bool is3D, TGridCoord, TGridDrawState,
                                      Integer, Integer) const {
  // A flat grid or a cell without a 3D frame isn't drawn with theme parts, even when themes are
  // on.
  return ThemesEnabled() && !Flat() && is3D;
}

bool TCustomDBGridXo::UseThemedFixedCells() const {
  return !Flat() && ThemesEnabled() && FOptionsXo.Contains(dghFixed3D);
}

// The content rectangle and text margins of a cell by the 3D frame rule;
// footerMargin is the margin a themed 3D footer cell takes (0: the rule's).
void TCustomDBGridXo::ContentRect(bool is3D, bool themed, TRect& content, Integer& marginX,
                                  Integer& marginY, Integer footerMargin) const {
  // Frame and margin together keep text at the same place with and without an unthemed frame. In a
  // non-flat grid a 3D cell loses 1 pixel and has margin 1, a plain one loses nothing and has
  // margin 2, so both start 2 pixels in. In a flat grid both start 2 pixels in and 1 down. A
  // themed cell keeps its whole rectangle, because the frame is part of the themed background.
  if (is3D && !themed) {
    if (Flat()) {
      content.Left += 1;
      content.Top += 1;
    } else {
      content = Rect(content.Left + 1, content.Top + 1, content.Right - 1, content.Bottom - 1);
    }
  }
  Integer m = is3D ? 1 : 2;
  if (footerMargin > 0 && themed && is3D)
    m = footerMargin;
  marginX = m;
  marginY = Flat() ? m - 1 : m;
}

void TCustomDBGridXo::PaintFixedCellBackground(bool themed, const TRect& rect, bool pressed,
                                               bool highlighted, const TRect& clipRect, bool is3D) {
  TCanvas* canvas = Canvas();
  // The caller sets the brush colour beforehand: it is used for the plain fill, for the area under
  // a themed header and as the end colour of the flat gradient.
  if (themed && is3D) {
    if (Flat()) {
      FillGradientRect(canvas, rect, MixColors(clBtnFace, clWhite, 10),
                       MixColors(clBtnFace, clBlack, 5));
      // The brush is left clear on return so that text drawn next doesn't cover the gradient with
      // a solid box.
      canvas->Brush()->SetStyle(bsClear);
      return;
    }
    // An empty clipRect stands for the whole of rect. A caller passes a different one when the
    // header part should be drawn for one rectangle but show in another.
    const TRect clip = gridrect::IsEmpty(clipRect) ? rect : clipRect;
    canvas->FillRect(clip);
    // The clip region belongs to the device context and would cut off every cell painted later, so
    // it is restored even if drawing the header throws.
    const Integer saved = canvas->SaveDC();
    TryFinally(
        [&] {
          canvas->IntersectClipRect(clip);
          DrawThemedHeader(canvas, rect, pressed || highlighted ? tsPressed : tsNormal);
        },
        [&] { canvas->RestoreDC(saved); });
    return;
  }
  if (is3D && Flat() && ThemesEnabled()) {
    // The gradient runs into the current brush colour, so a highlight colour set by the caller
    // still shows.
    FillGradientRect(canvas, rect, clBtnHighlight, canvas->Brush()->Color());
    return;
  }
  canvas->FillRect(rect);
}

// ---------------------------------------------------------------------------
// Highlight colours

bool TCustomDBGridXo::GetFixedCellHighlight(Integer aCol, Integer aRow, TFont* font, TColor& color,
                                            bool highlighted, TGridDrawState, TGridCoord, Integer,
                                            Integer) {
  Integer dataCol = 0;
  Integer dataRow = 0;
  const TCellTypeXo type = GetCellType(aCol, aRow, dataCol, dataRow);
  // A style decides on its own, for unhighlighted cells too, and its answer is returned as it
  // stands. The font colour travels through a local variable because the style changes it by
  // reference.
  if (FStyle) {
    TFixedCellHighlightXo cell;
    cell.Highlighted = highlighted;
    cell.DescriptorLow = static_cast<Byte>(type.ColKind);
    cell.DescriptorHigh = static_cast<Byte>(type.RowKind);
    cell.FooterColorIsFixedColor = FFooterColor == FixedColor();
    cell.GridOrEditorFocused = HasGridFocus();
    TColor fontColor = font->Color();
    const bool result = FStyle->HighlightFixedCellColors(cell, color, fontColor);
    font->SetColor(fontColor);
    return result;
  }
  if (!highlighted)
    return false;
  const bool titleArea = type.RowKind == cakTitle || type.RowKind == cakSubTitle;
  // Indicator and title cells get white on dark grey whether or not the grid has the focus. Other
  // cells follow the focus, and without it they change the background while the font keeps its
  // colour.
  if (type.ColKind == cakIndicator || titleArea) {
    color = static_cast<TColor>(0x404040);
    font->SetColor(clWhite);
  } else if (HasGridFocus()) {
    color = clHighlight;
    font->SetColor(clHighlightText);
  } else {
    color = clBtnFace;
  }
  return true;
}

bool TCustomDBGridXo::HighlightDataCell(Integer dataCol, Integer dataRow, TFont* font,
                                        TColor& background, TGridDrawState state,
                                        const AnsiString&) {
  // The caller passes area coordinates. They are turned back into grid coordinates because Row(),
  // Col() and the hot-track cell are given in those.
  const Integer aCol = FIndicatorOffset + dataCol;
  const Integer aRow = GetTopDataOffset() + dataRow;
  bool selected = false;
  // The selection is asked by the data set's bookmark, so the data set has to stand on the record
  // being painted. PaintDataCell's record scopes see to that.
  if (FDataLink->Active() && !SelectionIsEmpty())
    selected = IsCellInSelection(dataCol, FDataLink->DataSet()->Bookmark());
  if (FStyle) {
    TDataCellHighlightXo cell;
    cell.Focused = Focused();
    cell.GridOrEditorFocused = HasGridFocus();
    cell.HighlightFocus = FOptionsXo.Contains(dghHighlightFocus);
    cell.RowHighlight = FOptionsXo.Contains(dghRowHighlight);
    cell.HotTrack = FOptionsXo.Contains(dghHotTrack);
    cell.RowSelect = FOptions.Contains(dgRowSelect);
    cell.AlwaysShowSelection = FOptions.Contains(dgAlwaysShowSelection);
    cell.DataLinkActive = FDataLink->Active();
    cell.NoSelection = SelectionIsEmpty();
    cell.SelectionContainsCell = selected;
    cell.LayoutLock = FLayoutLock;
    cell.Row = Row();
    cell.Col = Col();
    cell.SelectedIndex = SelectedIndex();
    cell.TopDataOffset = GetTopDataOffset();
    cell.HotRow = HotTrackCell().Y;
    cell.HotCol = HotTrackCell().X;
    cell.HotColIsIndicator = HotTrackCell().X >= 0 && HotTrackCell().X < FIndicatorOffset;
    cell.CanHotTrackCell = CanHotTrackCell(HotTrackCell().X, HotTrackCell().Y);
    cell.Canvas = Canvas();
    cell.ACol = aCol;
    cell.ARow = aRow;
    cell.DataRow = dataRow;
    cell.DataCol = dataCol;
    cell.State = state;
    TColor fontColor = font->Color();
    const bool result = FStyle->HighlightDataCellColors(cell, background, fontColor);
    font->SetColor(fontColor);
    return result;
  }
  bool focused = false;
  // A cell inside a multiple selection is highlighted without further tests. The rest of this
  // block decides for cells that depend on the current row and the focus.
  if (!selected) {
    focused = Focused() && FOptionsXo.Contains(dghHighlightFocus);
    // Row highlighting extends the look of the current cell to the rest of its row, but only while
    // nothing is multi-selected. The current cell is left out because it brings its own
    // gdSelected. The state is a copy, so the caller adds gdSelected itself when this method
    // returns true.
    if (FOptionsXo.Contains(dghRowHighlight) && aRow == Row() && SelectionIsEmpty() &&
        aCol != Col()) {
      focused = true;
      state.Include(gdSelected);
    }
    // Three things must hold: the cell is selected by state or by row select, the selection may
    // show now, and the layout isn't locked unless whole rows are selected. For example, without
    // dgAlwaysShowSelection and with focused false, even the current cell stays in its normal
    // colours.
    selected = (state.Contains(gdSelected) || (aRow == Row() && FOptions.Contains(dgRowSelect))) &&
               (FOptions.Contains(dgAlwaysShowSelection) || focused) &&
               (FLayoutLock == 0 || FOptions.Contains(dgRowSelect));
  }
  if (!selected)
    return false;
  // Without the grid focus the colours weaken: cells of other rows, which got here through a
  // multiple selection, turn to clBtnFace, while the current cell, or the whole row under row
  // select, gets clBtnShadow.
  if (HasGridFocus()) {
    background = clHighlight;
    font->SetColor(clHighlightText);
  } else if (aRow != Row()) {
    background = clBtnFace;
  } else if ((aCol == Col() || FOptions.Contains(dgRowSelect)) &&
             (focused || FOptions.Contains(dgAlwaysShowSelection))) {
    background = clBtnShadow;
    font->SetColor(clHighlightText);
  } else {
    background = clBtnFace;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Data cells

void TCustomDBGridXo::GetCellParams(TColumnXo* column, TFont* font, TGridDrawState state,
                                    TColor& background) {
  // The handler changes the font and background in place. It also runs for neighbouring records
  // while duplicates are compared, so a call doesn't mean that the record's cell is about to be
  // painted.
  if (OnGetCellParams)
    OnGetCellParams(this, column, font, background, state);
}

void TCustomDBGridXo::DrawColumnCell(const TRect& rect, Integer dataCol, TColumnXo* column,
                                     TGridDrawState state) {
  if (OnDrawColumnCell)
    OnDrawColumnCell(this, rect, dataCol, column, state);
}

void TCustomDBGridXo::DrawDataCell(const TRect& rect, TField* field, TGridDrawState state) {
  if (OnDrawDataCell)
    OnDrawDataCell(this, rect, field, state);
}

void TCustomDBGridXo::PaintDataCell(Integer aCol, Integer aRow, TGridCoord areaCell,
                                    TGridDrawState state, TRect rect, Integer dataRow,
                                    Integer dataCol) {
  TCanvas* canvas = Canvas();
  // Without a column there is no font, colour or field to use, so the area is filled with the
  // grid's colour.
  if (dataCol < 0 || dataCol >= FColumns->Count()) {
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(rect);
    return;
  }
  TColumnXo* column = (*FColumns)[dataCol];
  // The column's font is copied into the canvas, because events and highlighting change the canvas
  // font for each cell and must not alter the column itself.
  canvas->Font()->Assign(column->Font());
  canvas->Font()->SetColor(FStyle ? FStyle->DataCellFontColor(column) : column->Font()->Color());
  canvas->Brush()->SetColor(FStyle ? FStyle->DataCellColor(column) : column->Color());
  // With grouping at work, rows are nodes of the group tree rather than plain record positions. A
  // row without a node is left blank, and a group node goes to its own painter for each column.
  if (IsGroupingWorking()) {
    TGroupDataTreeNodeXo* node = NodeOfDataRow(dataRow);
    if (!node) {
      canvas->FillRect(rect);
      return;
    }
    // The scope makes the node's record the one the fields read, both for the group row and for
    // the record cell painted below.
    TGroupRecordScopeXo record(FDataGrouping.get(), node->RecNo);
    if (node->IsGroup) {
      PaintGroupDataRow(node, aCol, aRow, state, rect);
      return;
    }
    // The indent takes space from the first visible column only. With FGroupIndent at 20, a cell
    // starting at 50 paints its content from 70; rect is a copy, so the caller's cell is
    // unaffected.
    if (!FRowPanel->Active() && !FVisibleColumns.empty() && FVisibleColumns.front() == column) {
      PaintGroupIndent(node, dataRow, rect);
      rect.Left += FGroupIndent;
    }
    PaintRecordCell(aCol, aRow, areaCell, state, rect, dataRow, dataCol, column);
    return;
  }
  TDataSet* dataSet = FDataLink->DataSet();
  // Rows past the last record are blank, except when the data set is empty and there is no
  // FMemTable: then even row 0 of 0 records goes on to be painted from the fields. The link is
  // tested first, so the data set isn't touched while the link is inactive.
  if (!FDataLink->Active() || dataRow < 0 ||
      (dataRow >= GetDataRecordCount() && (FMemTable || !dataSet->IsEmpty()))) {
    canvas->FillRect(rect);
    return;
  }
  TDataRowAccessXo record(this, dataRow);
  PaintRecordCell(aCol, aRow, areaCell, state, rect, dataRow, dataCol, column);
}

// One data cell of the record the fields read now.
void TCustomDBGridXo::PaintRecordCell(Integer aCol, Integer aRow, TGridCoord areaCell,
                                      TGridDrawState state, TRect rect, Integer dataRow,
                                      Integer dataCol, TColumnXo* column) {
  TCanvas* canvas = Canvas();
  TDataSet* dataSet = FDataLink->DataSet();
  const AnsiString text = column->GetDisplayText();
  // Odd and even rows alternate only in columns of the grid's colour.
  if (column->Color() == Color() && OddRowColor() != EvenRowColor() &&
      (dataSet->IsSequenced() || (FSumList->Active() && FSumList->VirtualRecords())))
    canvas->Brush()->SetColor(FSumList->GetVirtualRecNo() % 2 == 1 ? OddRowColor()
                                                                   : EvenRowColor());
  // CanModify fills the grid's parameters for its own question first.
  const bool readOnly = !column->CanModify(false);
  // One parameter object serves every cell, so it is filled anew before any handler sees it. A
  // field not set here would carry over its value from the cell painted before. DrawIncSearchMatch
  // later reads the same object.
  TColCellParamsXo* params = FCellParams.get();
  params->State = state;
  params->Font = canvas->Font();
  params->Alignment = column->Alignment();
  params->Background = canvas->Brush()->Color();
  params->KeepBackground = false;
  params->Text = text;
  params->ImageIndex = column->GetImageIndex();
  params->CheckboxState = static_cast<TCheckBoxState>(column->GetCheckboxState());
  params->BlankCell = false;
  params->Col = aCol;
  params->CellRect = rect;
  params->Row = aRow;
  params->TextEditing = column->TextEditing();
  params->ReadOnly = readOnly;
  // The grid's event runs first and the column's parameters second, so the column sees the grid's
  // choices and has the last word. The local variable gives the event a colour to change by
  // reference.
  TColor background = params->Background;
  GetCellParams(column, params->Font, state, background);
  params->Background = background;
  column->GetColCellParams(false, params);

  // The handler may deny the detail for this one record. That removes only the button, since the
  // space for it is kept below.
  bool hasDetail = FRowDetailPanel->Active();
  if (OnCheckRowHaveDetailPanel)
    OnCheckRowHaveDetailPanel(this, hasDetail);
  // The tree area and the detail button each move rect.Left, so the handlers and the default
  // painter get what remains. With a tree area of 32 pixels, a cell at 0 has its button at 32 and
  // its content from 50.
  if (IsTreeView() && !FVisibleColumns.empty() && FVisibleColumns.front() == column) {
    PaintTreeNodeArea(dataCol, dataRow, IsCell3D(aCol, aRow, state, rect), rect, state);
    rect.Left += GetTreeAreaWidth();
  }
  if (FRowDetailPanel->Active() && !FVisibleColumns.empty() && FVisibleColumns.front() == column) {
    if (hasDetail) {
      rect.Left += PaintRowDetailButton(dataCol, dataRow, rect);
    } else {
      // The 18 pixels match the width PaintRowDetailButton returns, which keeps texts aligned
      // between records with and without a detail.
      canvas->FillRect(Rect(rect.Left, rect.Top, rect.Left + 18, rect.Bottom));
      rect.Left += 18;
    }
  }

  const TGridCoord cell{aCol, aRow};
  // The grid's handler, the column's handler and the default painter are tried in that order, and
  // the first handler to set processed ends the chain.
  bool processed = false;
  if (OnAdvDrawDataCell)
    OnAdvDrawDataCell(this, cell, areaCell, column, rect, params, processed);
  if (!processed && column->OnAdvDrawDataCell)
    column->OnAdvDrawDataCell(this, cell, areaCell, column, rect, params, processed);
  if (!processed)
    DefaultPaintDataCell(cell, areaCell, params, rect, column);

  // The focus frame comes last so that no cell content covers it, and it is drawn even when a
  // handler painted the cell. The state is read from the parameters, where handlers may have
  // changed it. Under row select no single cell gets a frame.
  if (FDefaultDrawing && params->State.Contains(gdFocused) && HasGridFocus() && !IsDesigning() &&
      !FOptions.Contains(dgRowSelect) && FLayoutLock == 0 && (!FStyle || FStyle->DrawFocusFrame)) {
    TCustomForm* form = GetParentForm(this);
    // If another control is the form's active one, the frame is left out even though
    // HasGridFocus() is true.
    if (!form || form->ActiveControl() == this) {
      canvas->Brush()->SetStyle(bsClear);
      canvas->DrawFocusRect(rect);
      canvas->Brush()->SetStyle(bsSolid);
    }
  }
}

Integer TCustomDBGridXo::PaintRowDetailButton(Integer, Integer dataRow, const TRect& rect) {
  if (!FRowDetailPanel->Active())
    return 0;
  TCanvas* canvas = Canvas();
  // The caller goes on to paint the cell with this brush, so its colour is put back after the
  // button.
  const TColor saved = canvas->Brush()->Color();
  const TRect button = Rect(rect.Left, rect.Top, rect.Left + 18, rect.Bottom);
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(button);
  // While a cell paints, its record is the link's active one: the grid's
  // current row tells the current record.
  const bool open = FRowDetailPanel->Shown() && GetTopDataOffset() + dataRow == Row();
  const bool parity = DefaultRowHeight() % 2 == 1 && TopRow() % 2 == 1;
  DrawTreeElement(canvas, button, open ? tekMinusSingle : tekPlusSingle, parity, 1.0, 1.0,
                  IsRightToLeft(), true);
  canvas->Brush()->SetColor(saved);
  return 18;
}

bool TCustomDBGridXo::PaintDataCellBackground(TGridCoord, TGridCoord cell, TColCellParamsXo* params,
                                              const TRect& rect, bool is3D, bool themed,
                                              bool highlighted) {
  // The result tells the caller whether the background is done. On false the caller fills with the
  // brush itself, which is also how a highlighted 3D cell keeps its plain highlight colour.
  TCanvas* canvas = Canvas();
  const bool currentRow = cell.Y == Row();
  // With row highlighting, every cell in the row under the mouse counts as hot, not just the cell
  // itself.
  const bool hot = params->State.Contains(gdHotTrack) ||
                   (FOptionsXo.Contains(dghRowHighlight) && cell.Y == HotTrackCell().Y);
  const bool rowHighlight =
      FOptionsXo.Contains(dghRowHighlight) && currentRow && !params->State.Contains(gdCurrent);
  if (ThemesEnabled() && (rowHighlight || hot)) {
    // The focused cell stays in one flat colour, which sets it apart from the gradient of the rest
    // of its row.
    if (params->State.Contains(gdFocused))
      canvas->FillRect(rect);
    else
      FillGradientRect(canvas, rect,
                       MixColorsByAmount(canvas->Brush()->Color(), clBtnHighlight, 85),
                       canvas->Brush()->Color());
    return true;
  }
  if (is3D && !highlighted && (themed || (Flat() && ThemesEnabled()))) {
    PaintFixedCellBackground(themed, rect, false, highlighted, TRect{}, is3D);
    return true;
  }
  return false;
}

void TCustomDBGridXo::DefaultPaintDataCell(TGridCoord cell, TGridCoord areaCell,
                                           TColCellParamsXo* params, const TRect& rect,
                                           TColumnXo* column) {
  TCanvas* canvas = Canvas();
  const Integer dataCol = areaCell.X;
  const Integer dataRow = areaCell.Y;
  bool is3D = IsCell3D(cell.X, cell.Y, params->State, rect);
  // A blank cell is meant to look like a fixed one, so it takes the 3D setting of the fixed cells
  // and, further down, their colour.
  if (params->BlankCell && !is3D)
    is3D = FOptionsXo.Contains(dghFixed3D);
  const bool themed =
      IsThemedDrawing(cell.X, cell.Y, is3D, areaCell, params->State, dataCol, dataRow);
  TRect content = rect;
  Integer marginX = 0;
  Integer marginY = 0;
  ContentRect(is3D, themed, content, marginX, marginY, 0);
  // GetCellButtonsWidth adds the same extra pixel to each button. The two conditions have to
  // agree, or the drawn buttons won't fill the space reserved for them.
  const Integer buttonExtra = Flat() && !ThemesEnabled() ? 1 : 0;
  const Integer buttonsWidth = !params->BlankCell && IsCellEditButtonShown(column, cell.X, cell.Y)
                                   ? GetCellButtonsWidth(column)
                                   : 0;
  // The space for the buttons is taken off before anything is drawn, and DrawCellEditButtons
  // starts at this new right edge. With content up to 99 and 17 pixels of buttons, text ends at 82
  // and the buttons begin there.
  content.Right -= buttonsWidth;

  if (params->BlankCell && !params->KeepBackground)
    params->Background = FixedColor();
  bool highlighted = false;
  const bool currentCell = cell.Y == Row() && (cell.X == Col() || FOptions.Contains(dgRowSelect));
  // KeepBackground spares only the current cell, or the current row under row select. Elsewhere a
  // selected cell is highlighted in spite of it.
  if (!(params->KeepBackground && currentCell)) {
    highlighted = HighlightDataCell(dataCol, dataRow, params->Font, params->Background,
                                    params->State, params->Text);
    // Handlers called later read params->State, so it has to agree with the colours just chosen.
    if (highlighted)
      params->State.Include(gdSelected);
  }
  canvas->Brush()->SetColor(params->Background);

  // Duplicate hiding: the text of a record that repeats the one above.
  bool lineAbove = false;
  bool nextSame = false;
  // The index counts rows from the top visible one, as the flags set up in Paint do. A row outside
  // that range skips duplicate hiding and shows its text.
  const Integer index = cell.Y - TopRow();
  if (column->HideDuplicates() && !params->BlankCell && dataCol < Integer(FDuplicateFlags.size()) &&
      index >= 0 && index + 1 < Integer(FDuplicateFlags[dataCol].size())) {
    std::vector<bool>& flags = FDuplicateFlags[dataCol];
    const AnsiString text = params->Text;
    // This has to be known before the text is cleared. For records A, A, B the first cell finds
    // the next one equal and covers the line below it; the second clears its text and covers the
    // line above; the third matches nothing and keeps both text and line. A set flag for the row
    // below means that row has already covered the shared line.
    nextSame = !flags[index + 1] && IsSameAsNeighbourText(column, text, false);
    if (IsSameAsNeighbourText(column, text, true)) {
      params->Text.clear();
      params->ImageIndex = -1;
      if (!flags[index]) {
        flags[index] = true;
        lineAbove = true;
      }
    }
  }

  // Blank cells get their background near the end of this method instead. The content can be empty
  // when the buttons take up the whole width.
  if (!params->BlankCell && FDefaultDrawing && !gridrect::IsEmpty(content)) {
    const bool filled =
        PaintDataCellBackground(areaCell, cell, params, content, is3D, themed, highlighted);
    TRect area = content;
    if (column->ImageList() && column->ShowImageAndText()) {
      // An image list 16 pixels wide gets a strip of 20, and the text area starts one pixel past
      // its right edge.
      const TRect imageRect =
          Rect(area.Left, area.Top, area.Left + column->ImageList()->Width() + 4, area.Bottom);
      if (!filled) {
        // The image stands on the column's own colour even if the cell is highlighted. The brush
        // goes back to the cell's background afterwards, for the text that follows.
        canvas->Brush()->SetColor(column->Color());
        canvas->FillRect(area);
      }
      DrawCellImage(column->ImageList(), nullptr, canvas, imageRect, taCenter, 0,
                    params->ImageIndex, imageRect);
      canvas->Brush()->SetColor(params->Background);
      area.Left = imageRect.Right + 1;
    }
    switch (column->GetValueKind()) {
      case cvkImages:
        if (!filled)
          canvas->FillRect(area);
        DrawCellImage(column->ImageList(), nullptr, canvas, area, taCenter, 0, params->ImageIndex,
                      area);
        break;
      case cvkCheckbox: {
        if (!filled)
          canvas->FillRect(area);
        // The box is centred in a copy, because area is still needed afterwards as the cell's
        // content rectangle.
        TRect box = area;
        CenterCheckBoxRect(box);
        DrawCellCheckBox(canvas, box, static_cast<Integer>(params->CheckboxState), true, false,
                         Flat(), false, bekCheckBox, canvas->Brush()->Color());
        break;
      }
      case cvkPicture:
        DrawBlobData(column, area);
        break;
      default: {
        const TRect textRect = themed ? rect : area;
        const bool wordWrap = column->WordWrap() && FRowsHoldSeveralLines;
        // The vertical margin is passed before the horizontal one. The argument !filled makes the
        // writer fill the background itself, unless a gradient or themed background is already
        // there and must stay visible.
        WriteCellText(column, canvas, 0, 0, column->EndEllipsis(), wordWrap, column->Layout(),
                      params->Alignment, params->Text, marginY, marginX, !filled, textRect);
        // The search match is marked in one cell at most: the current one, or the first visible
        // column when whole rows are selected. The text is already drawn by now, and the match
        // goes over it.
        if (IncSearching() && params->State.Contains(gdFocused) && cell.Y == Row() &&
            (FOptions.Contains(dgRowSelect)
                 ? !FVisibleColumns.empty() && FVisibleColumns.front() == column
                 : cell.X == Col()) &&
            (FOptions.Contains(dgAlwaysShowSelection) || HasGridFocus()) && !IsDesigning() &&
            FLayoutLock == 0)
          DrawIncSearchMatch(column, textRect, marginX, marginY);
        break;
      }
    }
    // From here on the content leaves out the image strip, so the required mark and the draw
    // events work beside the image. The right edge is unchanged, which the buttons rely on.
    content = area;
  }
  if (buttonsWidth > 0)
    DrawCellEditButtons(column, params, rect, content, is3D, buttonExtra);
  if (!params->BlankCell)
    DrawRequiredMark(column, params, content);
  if (!FColumns->GetState())
    DrawDataCell(content, column->Field(), params->State);
  DrawColumnCell(content, dataCol, column, params->State);

  // Equal neighbours are joined by drawing over the grid line between them in the column's colour.
  // With a one-pixel line, a row from 0 to 20 and the next from 21, both branches hit y = 20.
  if (FOptions.Contains(dgRowLines) && (lineAbove || nextSame)) {
    TPenKeeper pen(canvas);
    canvas->Pen()->SetColor(column->Color());
    canvas->Pen()->SetStyle(psSolid);
    if (lineAbove) {
      canvas->MoveTo(rect.Left, rect.Top - 1);
      canvas->LineTo(rect.Right, rect.Top - 1);
    }
    if (nextSame) {
      canvas->MoveTo(rect.Left, rect.Bottom);
      canvas->LineTo(rect.Right, rect.Bottom);
    }
  }
  if (params->BlankCell) {
    canvas->Brush()->SetColor(params->Background);
    PaintFixedCellBackground(themed, content, false, highlighted, rect, is3D);
  }
  // The frame is drawn after the contents so that their fills can't cut into it.
  if (is3D && !themed)
    DrawCellFrame(canvas, rect, !(Flat() && ThemesEnabled()), true, highlighted, false);
}

// Returns false and leaves style untouched when the column has no button of its own, so callers
// set a start value first.
bool TCustomDBGridXo::GetCellButtonStyle(TColumnXo* column, TEditButtonStyleXo& style) const {
  switch (column->ButtonStyle()) {
    case cbsEllipsis:
      style = ebsEllipsisXo;
      return true;
    case cbsUpDown:
      style = ebsUpDownXo;
      return true;
    case cbsAltUpDown:
      style = ebsAltUpDownXo;
      return true;
    case cbsDropDown:
      style = ebsDropDownXo;
      return true;
    case cbsAltDropDown:
      style = ebsAltDropDownXo;
      return true;
    case cbsNone:
      return false;
    // An automatic style is worked out below: columns with a pick list or lookup and fields of
    // type ftDate or ftDateTime get a drop-down button, others none.
    case cbsAuto:
      break;
  }
  const TField* field = column->Field();
  const TColumnValueKindXo kind = column->GetValueKind();
  const bool dateField = field && (field->DataType() == ftDate || field->DataType() == ftDateTime);
  if (kind == cvkPickList || kind == cvkKeyedPickList || kind == cvkLookup || dateField) {
    style = ebsDropDownXo;
    return true;
  }
  return false;
}

void TCustomDBGridXo::SetEditButtonsShowOptions(TEditButtonsShowOptionsXo value) {
  if (value == FEditButtonsShowOptions)
    return;
  FEditButtonsShowOptions = value;
  Invalidate();
}

bool TCustomDBGridXo::IsCellEditButtonShown(TColumnXo* column, Integer aCol, Integer aRow) const {
  // The show options only narrow this setting down. When several are set, each of them must allow
  // the button.
  if (!column->AlwaysShowEditButton())
    return false;
  const TEditButtonsShowOptionsXo options = FEditButtonsShowOptions;
  if (options.Contains(sebShowOnlyForCurCellXo) && (aCol != Col() || aRow != Row()))
    return false;
  if (options.Contains(sebShowOnlyForCurRowXo) && aRow != Row())
    return false;
  if (options.Contains(sebShowOnlyWhenGridActiveXo) && !HasGridFocus())
    return false;
  // The link is checked first, because the data set's state is read only once the link is active.
  if (options.Contains(sebShowOnlyWhenDataEditingXo) &&
      !(FDataLink->Active() && IsEditingState(FDataLink->DataSet())))
    return false;
  return true;
}

Integer TCustomDBGridXo::GetCellButtonsWidth(TColumnXo* column) const {
  const Integer extra = Flat() && !ThemesEnabled() ? 1 : 0;
  TEditButtonStyleXo style = ebsEllipsisXo;
  // This sum must match what DrawCellEditButtons draws. With a default width of 17 and one extra
  // pixel, the column's own button, one of width 0 and one of width 20 need 18 + 18 + 21 = 57
  // pixels.
  Integer width = GetCellButtonStyle(column, style) ? FEditButtonWidth + extra : 0;
  TEditButtonsXo* buttons = column->EditButtons();
  for (Integer i = 0; i < buttons->Count(); ++i) {
    const TEditButtonXo* button = buttons->Items(i);
    if (button->Visible())
      width += (button->Width() >= 1 ? button->Width() : FEditButtonWidth) + extra;
  }
  return width;
}

// The column's own button and then its visible extra buttons at the right
// of the cell, faded unless the cell is focused (or its row highlighted),
// less so while the mouse is over the cell.
void TCustomDBGridXo::DrawCellEditButtons(TColumnXo* column, const TColCellParamsXo* params,
                                          const TRect& rect, const TRect& content, bool is3D,
                                          Integer buttonExtra) {
  TCanvas* canvas = Canvas();
  Integer fade = 80;
  if (IsDesigning())
    fade = 30;
  else if (params->State.Contains(gdFocused) ||
           (FOptionsXo.Contains(dghRowHighlight) && params->Row == Row()))
    fade = 0;
  else if (params->State.Contains(gdHotTrack))
    fade = 30;
  const bool hotCell = HotTrackCell() == TGridCoord{params->Col, params->Row};
  // Buttons keep their set height at the top of a tall cell and are cut at the bottom of a low
  // one. The space left under them is filled at the end of this method.
  const Integer bottom = std::min(content.Top + FEditButtonHeight, rect.Bottom);
  Integer left = content.Right;
  // Number 0 stands for the column's own button and stays reserved if there is none. Visible extra
  // buttons count from 1 and hidden ones are skipped, and FHotCellButton is compared by this
  // numbering.
  Integer number = 0;
  // Each call draws at left and moves it on by the full width, so the order of calls is the order
  // on screen.
  auto draw = [&](Integer width, TEditButtonStyleXo style, TGraphic* glyph) {
    TRect button = Rect(left, content.Top, left + width, bottom);
    left += width;
    if (is3D)
      button = Rect(button.Left + 1, button.Top - 1, button.Right + 1, button.Bottom - 1);
    const bool hot = hotCell && FHotCellButton == number;
    DrawCellButton(column, canvas, -1, nullptr, fade, glyph, canvas->Brush()->Color(),
                   FDataLink->Active(), Flat(), hot, false, rect, button, style);
    // The shift for 3D cells opens a one-pixel gap to the left of the button, which is filled
    // here.
    if (Flat() && is3D && !ThemesEnabled())
      canvas->FillRect(Rect(button.Left - 1, button.Top, button.Left, button.Bottom));
  };
  TEditButtonStyleXo style = ebsEllipsisXo;
  if (GetCellButtonStyle(column, style))
    draw(FEditButtonWidth + buttonExtra, style, nullptr);
  TEditButtonsXo* buttons = column->EditButtons();
  for (Integer i = 0; i < buttons->Count(); ++i) {
    TEditButtonXo* item = buttons->Items(i);
    if (!item->Visible())
      continue;
    ++number;
    const Integer width = item->Width() >= 1 ? item->Width() : FEditButtonWidth;
    draw(width + buttonExtra, item->Style(), item->Glyph()->Empty() ? nullptr : item->Glyph());
  }
  if (FEditButtonHeight < content.Height())
    canvas->FillRect(Rect(content.Right, bottom, rect.Right, content.Bottom));
}

void TCustomDBGridXo::DrawRequiredMark(TColumnXo* column, const TColCellParamsXo* params,
                                       const TRect& content) {
  const TField* field = column->Field();
  const TDataSet* dataSet = FDataLink->DataSet();
  // The mark is for a required field still empty in the current row during an edit or insert. The
  // column's handler then has the last word: it can switch the mark on as well as off.
  bool drawState = column->HighlightRequired() && field && dataSet && params->Row == Row() &&
                   IsEditingState(dataSet) && field->Required() && field->IsNull();
  if (column->OnCheckDrawRequiredState)
    column->OnCheckDrawRequiredState(this, params->Text, drawState);
  if (!drawState)
    return;
  TCanvas* canvas = Canvas();
  TPenKeeper pen(canvas);
  canvas->Pen()->SetColor(clRed);
  canvas->Pen()->SetStyle(psDot);
  canvas->MoveTo(content.Left + 2, content.Bottom - 1);
  canvas->LineTo(content.Right - 3, content.Bottom - 1);
}

void TCustomDBGridXo::DrawIncSearchMatch(TColumnXo* column, const TRect& textRect, Integer marginX,
                                         Integer marginY) {
  TCanvas* canvas = Canvas();
  const AnsiString typed = IncSearchText();
  if (typed.empty())
    return;
  // The text and alignment come from the parameters of the cell being painted, so this works only
  // while that cell is in progress. Using them keeps the match in line with changes made by
  // handlers.
  const AnsiString text = FCellParams->Text;
  TAlignment alignment = FCellParams->Alignment;
  // Right to left the cell text is drawn on the unmirrored canvas with its
  // alignment swapped (WriteCellText); the match is drawn over it the same way.
  const bool rightToLeft = IsRightToLeft();
  if (rightToLeft && alignment == taLeftJustify)
    alignment = taRightJustify;
  else if (rightToLeft && alignment == taRightJustify)
    alignment = taLeftJustify;
  Cardinal flags = DT_EXPANDTABS | DT_NOPREFIX;
  if (column->WordWrap() && FRowsHoldSeveralLines)
    flags |= DT_WORDBREAK;
  if (rightToLeft)
    flags |= DT_RTLREADING;
  DRAWTEXTPARAMS params;
  params.cbSize = 20;
  // The match must land on the same letters of the text already drawn. For "Smith" with "Sm"
  // typed, the width of "ith" becomes the right margin: right-aligned, "Sm" ends where "ith"
  // begins; centred, it moves left by half that width, to where the whole text starts.
  const AnsiString rest = text.size() > typed.size() ? text.substr(typed.size()) : "";
  if (alignment == taRightJustify) {
    flags |= DT_RIGHT;
    params.iRightMargin = canvas->TextWidth(rest);
  } else if (alignment == taCenter) {
    flags |= DT_CENTER;
    params.iRightMargin = canvas->TextWidth(rest);
  }
  TRect r = Rect(textRect.Left + marginX, textRect.Top + marginY, textRect.Right - marginX,
                 textRect.Bottom - marginY);
  if (marginX > 0)
    ++r.Bottom;
  const TColor brush = canvas->Brush()->Color();
  const TColor font = canvas->Font()->Color();
  canvas->Brush()->SetColor(IncSearchBackColor);
  canvas->Font()->SetColor(IncSearchFontColor);
  // The letters are cut from the cell's own text, not from what was typed, so they keep the case
  // shown in the cell. The length is limited to the shorter of the two.
  const AnsiString shown = text.substr(0, std::min(typed.size(), text.size()));
  TRect place = rightToLeft ? MirroredRect(r) : r;
  if (rightToLeft)
    ChangeCanvasOrientation(false);
  // The canvas direction and both colours are put back even if drawing throws, since the next
  // cells use the same canvas.
  TryFinally([&] { DrawTextEx(canvas->Handle(), shown, -1, place, flags, &params); },
             [&] {
               if (rightToLeft)
                 ChangeCanvasOrientation(true);
               canvas->Brush()->SetColor(brush);
               canvas->Font()->SetColor(font);
             });
}

bool TCustomDBGridXo::IsSameAsNeighbourText(TColumnXo* column, const AnsiString& text,
                                            bool previous) {
  const Integer active = FDataLink->ActiveRecord();
  // The neighbour is looked up among the records the link holds. At either end there is none, so
  // the first held record counts as no duplicate and shows its text.
  const Integer neighbour = previous ? active - 1 : active + 1;
  if (neighbour < 0 || neighbour >= FDataLink->RecordCount())
    return false;
  // FCellParams still describes the cell being painted, so the neighbour needs an object of its
  // own. It is shared between calls, and its contents are good only until the next one.
  static TColCellParamsXo shared;
  TDataRowAccessXo record(this, neighbour);
  column->FillColCellParams(&shared);
  shared.Col = column->Index() + FIndicatorOffset;
  shared.Row = GetTopDataOffset() + TopRow() - 1;
  TColor background = shared.Background;
  GetCellParams(column, shared.Font, shared.State, background);
  shared.Background = background;
  column->GetColCellParams(false, &shared);
  // The neighbour has gone through the same grid and column events as the painted cell, so the
  // texts are compared as they would be displayed, not as stored.
  return shared.Text == text;
}

// ---------------------------------------------------------------------------
// Footer cells

void TCustomDBGridXo::PaintFooterCell(Integer aCol, Integer aRow, TGridCoord areaCell,
                                      TGridDrawState state, const TRect& rect, Integer footerIndex,
                                      Integer dataCol) {
  TCanvas* canvas = Canvas();
  if (dataCol < 0 || dataCol >= FColumns->Count()) {
    canvas->Brush()->SetColor(FFooterColor);
    canvas->FillRect(rect);
    return;
  }
  TColumnXo* column = (*FColumns)[dataCol];
  TColumnFooterXo* footer = column->GetUsedFooter(footerIndex);
  canvas->Font()->Assign(footer->Font());
  canvas->Brush()->SetColor(footer->Color());
  const bool is3D = IsCell3D(aCol, aRow, state, rect);
  // Handlers called below see a 3D footer cell as fixed. The state is a copy, so this stays within
  // the method.
  if (is3D)
    state.Include(gdFixed);
  const bool themed = IsThemedDrawing(aCol, aRow, is3D, areaCell, state, dataCol, footerIndex);
  TRect content = rect;
  Integer marginX = 0;
  Integer marginY = 0;
  ContentRect(is3D, themed, content, marginX, marginY, 3);
  TColor background = canvas->Brush()->Color();
  TAlignment alignment = footer->Alignment();
  AnsiString text;
  // The value comes first, then GetFooterParams may replace text, colours and alignment, and the
  // highlight comes last so that it wins over the colours chosen there. The brush takes the
  // background only after all three.
  GetFooterValue(footerIndex, column, text);
  GetFooterParams(dataCol, footerIndex, column, canvas->Font(), background, alignment, state, text);
  const bool selected = IsDataCellSelected(aCol, aRow, TBookmarkStr(), dataCol);
  const bool highlighted = GetFixedCellHighlight(aCol, aRow, canvas->Font(), background, selected,
                                                 state, areaCell, footerIndex, dataCol);
  canvas->Brush()->SetColor(background);
  if (FDefaultDrawing) {
    // A gradient or themed background is painted before the text, and the writer is then told not
    // to fill. In the other cases the writer fills the cell itself.
    const bool fill3D = is3D && (themed || (Flat() && ThemesEnabled()));
    if (fill3D)
      PaintFixedCellBackground(themed, content, false, highlighted, rect, is3D);
    WriteCellText(column, canvas, 0, 0, footer->EndEllipsis(),
                  footer->WordWrap() && FRowsHoldSeveralLines, column->Layout(), alignment, text,
                  marginY, marginX, !fill3D, content);
  }
  if (is3D && !themed)
    DrawCellFrame(canvas, rect, !(Flat() && ThemesEnabled()), true, highlighted, false);
  // The handler gets the whole cell rectangle, not the content, and draws over the finished cell.
  // It is called with default drawing off too.
  if (OnDrawFooterCell)
    OnDrawFooterCell(this, dataCol, footerIndex, column, rect, state);
}
