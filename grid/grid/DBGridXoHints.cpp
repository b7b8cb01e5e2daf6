// The data grid's hints: the pause before them and their texts for titles
// and data cells, and tool tips for texts that do not fit their cells.
#include "grid/editors/ButtonPainting.h"
#include "grid/grid/DBGridXo.h"
#include "grid/grid/DBGridXoGrouping.h"
#include "grid/grid/DBGridXoRoutines.h"
#include "platform/ui/DrawText.h"
#include "platform/ui/Forms.h"

// Created on first use and then kept by the grid. The hint info is given a plain pointer to this
// font, so the font has to outlive the call that fills the info; one local to a tool-tip method
// would be gone when that method returns.
TFont* TCustomDBGridXo::HintFont() const {
  if (!FHintFont)
    FHintFont = std::make_unique<TFont>();
  return FHintFont.get();
}

// Leaves pause untouched when the pointer is outside the column cells. Otherwise the grid's event
// is asked first, the column's only if the grid's did not set processed, and the tool-tip rules at
// the end apply only if neither did.
void TCustomDBGridXo::HintShowPause(Integer& pause) {
  const TGridCoord cell = CellAtPos(FLastMousePos.X, FLastMousePos.Y);
  const Integer dataCol = RawToDataColumn(cell.X);
  if (cell.X < FIndicatorOffset || cell.Y < 0 || dataCol >= FColumns->Count())
    return;
  TColumnXo* column = (*FColumns)[dataCol];
  const TRect rect = CellRect(cell.X, cell.Y);
  const TPoint inCell{FLastMousePos.X - rect.Left, FLastMousePos.Y - rect.Top};
  // Handlers start from the application's usual pause. A value they change without setting
  // processed still stands, unless a tool tip below turns it into 0.
  pause = Application->HintPause();
  bool processed = false;
  if (OnHintShowPause)
    OnHintShowPause(this, FLastMousePos, cell, inCell, column, pause, processed);
  if (!processed && column->OnHintShowPause)
    column->OnHintShowPause(this, FLastMousePos, cell, inCell, column, pause, processed);
  if (processed)
    return;
  const bool dataRow = cell.Y >= GetTopDataOffset() && cell.Y < RowCount();
  const bool titleRow = FOptions.Contains(dgTitles) && cell.Y == GetTitleRows() - 1;
  // Footer rows are numbered on from RowCount(): with 10 rows, cell.Y 11 is footer row 1. A title
  // or data cell gives a negative number, which the range test rejects.
  const Integer footerRow = cell.Y - RowCount();
  // Tool tips come without a pause. A title with its own Hint keeps the ordinary one, because
  // HintShow then shows that hint and not a tool tip.
  if (footerRow >= 0 && footerRow < FFooterRowCount && column->GetUsedFooter(footerRow)->ToolTips())
    pause = 0;
  else if (dataRow && FDataLink->Active() && column->ToolTips())
    pause = 0;
  else if (titleRow && column->Title()->ToolTips() && column->Title()->Hint().empty())
    pause = 0;
}

// Answers true only when info holds something to show.
bool TCustomDBGridXo::HintShow(THintInfo& info) {
  const TGridCoord cell = CellAtPos(info.CursorPos.X, info.CursorPos.Y);
  const Integer dataCol = RawToDataColumn(cell.X);
  if (cell.X < FIndicatorOffset || cell.Y < 0 || cell.X >= ColCount() ||
      dataCol >= FColumns->Count())
    return false;
  TColumnXo* column = (*FColumns)[dataCol];
  const TRect rect = CellRect(cell.X, cell.Y);
  const bool titleRow = FOptions.Contains(dgTitles) && cell.Y == GetTitleRows() - 1;
  // Tested before mouse capture and the Ctrl key, so a title's own hint appears even while those
  // hold back the tool tips.
  if (titleRow && !column->Title()->Hint().empty()) {
    // GetShortHint takes the part before a '|': "Name|Customer name" gives "Name".
    info.HintStr = GetShortHint(column->Title()->Hint());
    info.CursorRect = rect;
    return true;
  }
  if (MouseCapture() || GetKeyState(VK_CONTROL) < 0)
    return false;
  if (titleRow && column->Title()->ToolTips())
    return TitleToolTip(info, column, rect);
  if (cell.Y >= GetTopDataOffset() && cell.Y < RowCount() && FDataLink->Active())
    return DataToolTip(info, column, cell, rect);
  const Integer footerRow = cell.Y - RowCount();
  if (footerRow >= 0 && footerRow < FFooterRowCount && column->GetUsedFooter(footerRow)->ToolTips())
    return FooterToolTip(info, column, dataCol, footerRow, rect);
  return false;
}

// The footer's text as the footer cell shows it, with the footer's events.
bool TCustomDBGridXo::FooterToolTip(THintInfo& info, TColumnXo* column, Integer dataCol,
                                    Integer footerRow, const TRect& cellRect) {
  TColumnFooterXo* footer = column->GetUsedFooter(footerRow);
  AnsiString text;
  GetFooterValue(footerRow, column, text);
  // A copy, so that what GetFooterParams changes for this one cell does not stay in the footer's
  // own font.
  TFont font;
  font.Assign(footer->Font());
  TColor background = footer->Color();
  TAlignment alignment = footer->Alignment();
  GetFooterParams(dataCol, footerRow, column, &font, background, alignment, TGridDrawState(), text);
  info.CursorRect = cellRect;
  return FitToolTip(info, text, &font, alignment, footer->WordWrap() && FRowsHoldSeveralLines,
                    cellRect, cellRect.Left + column->Width());
}

bool TCustomDBGridXo::TitleToolTip(THintInfo& info, TColumnXo* column, const TRect& cellRect) {
  TRect textRect = cellRect;
  Integer fullRight = cellRect.Left + column->Width();
  const Integer marker = column->Title()->GetSortMarkerWidth();
  // The sort marker takes room from the caption: with a marker of 16 and a right edge of 100, the
  // text ends at 86. fullRight moves by the same amount, or FitToolTip would take the marker's
  // room for a cell cut by the grid's edge.
  if (marker > 2) {
    textRect.Right -= marker - 2;
    fullRight -= marker - 2;
  }
  AnsiString caption = column->Title()->Caption();
  bool wordWrap = FTitleHeight != 0 || FTitleLines != 0;
  // Multi-line titles: the column's own caption, in its own band at the
  // bottom of the cell; above it the pointer is over a group caption.
  if (const THeadTreeNode* leaf = IsMultiTitleActive() ? LeafOfColumn(column->Index()) : nullptr) {
    caption = leaf->Text;
    textRect.Top = cellRect.Bottom - leaf->Height + 1;
    wordWrap = true;
    if (info.CursorPos.Y < textRect.Top)
      return false;
  }
  info.CursorRect = cellRect;
  return FitToolTip(info, caption, column->Title()->Font(), column->Title()->Alignment(), wordWrap,
                    textRect, fullRight);
}

// Works in two stages: the events may supply a complete hint, and only if they leave processed
// false is the cell's text read again and measured for a tool tip.
bool TCustomDBGridXo::DataToolTip(THintInfo& info, TColumnXo* column, TGridCoord cell,
                                  const TRect& cellRect) {
  // A group row gets no hint.
  if (IsGroupingWorking()) {
    const TGroupDataTreeNodeXo* node = NodeOfDataRow(cell.Y - GetTopDataOffset());
    if (!node || node->IsGroup)
      return false;
  }
  TDBGridXoDataHintParams params;
  // Handlers see and set HintPos in the grid's client coordinates; it is turned back into screen
  // coordinates when their hint is accepted.
  params.HintPos = ScreenToClient(info.HintPos);
  params.HintMaxWidth = info.HintMaxWidth;
  params.HintColor = info.HintColor;
  params.HintFont = HintFont();
  // The font is shared by all the grid's hints and still holds the last one's attributes, so it is
  // reset before a handler sees it.
  params.HintFont->Assign(Screen->HintFont());
  params.CursorRect = cellRect;
  params.ReshowTimeout = info.ReshowTimeout;
  params.HideTimeout = info.HideTimeout;
  bool processed = false;
  const TPoint inCell{info.CursorPos.X - cellRect.Left, info.CursorPos.Y - cellRect.Top};
  if (OnDataHintShow)
    OnDataHintShow(this, info.CursorPos, cell, inCell, column, params, processed);
  if (!processed && column->OnDataHintShow)
    column->OnDataHintShow(this, info.CursorPos, cell, inCell, column, params, processed);
  if (processed) {
    info.HintPos = ClientToScreen(params.HintPos);
    info.HintMaxWidth = params.HintMaxWidth;
    info.HintColor = params.HintColor;
    info.CursorRect = params.CursorRect;
    info.ReshowTimeout = params.ReshowTimeout;
    info.HideTimeout = params.HideTimeout;
    info.HintStr = params.HintStr;
    // A handler may change the font it was given or put another in its place; another one must
    // stay alive after the handler returns, since only the pointer is passed on.
    info.HintData = params.HintFont;
    info.HintWindowClass = [] { return std::make_unique<TToolTipsWindow>(nullptr); };
    return true;
  }
  // The hint is asked for again once the mouse leaves the cell, tool tips
  // or not: the next cell may need one.
  info.CursorRect = params.CursorRect;
  if (!column->ToolTips())
    return false;
  // The text and the font the cell paints, read from its own record.
  AnsiString text;
  TFont font;
  const TColumnValueKindXo kind = column->GetValueKind();
  // Reads whichever record the fields show at the moment, so it may run only inside one of the
  // record scopes below.
  const auto readCell = [&] {
    TColCellParamsXo* cellParams = CellParams();
    column->FillColCellParams(cellParams);
    TColor background = cellParams->Background;
    GetCellParams(column, cellParams->Font, TGridDrawState(), background);
    cellParams->Background = background;
    column->GetColCellParams(false, cellParams);
    font.Assign(cellParams->Font);
    if (kind == cvkImages || kind == cvkCheckbox) {
      // The pick-list text of the image's key or of the box's state.
      TStrings* picks = column->PickList();
      const Integer index = kind == cvkCheckbox ? column->GetCheckboxState()
                            : column->Field()
                                ? column->KeyList()->IndexOf(TrimRight(column->Field()->Text()))
                                : -1;
      // No matching key, or a state outside the pick list, leaves the text empty, and FitToolTip
      // shows nothing for an empty text.
      text = index >= 0 && index < picks->Count() ? picks->Strings(index) : AnsiString();
    } else {
      text = column->GetDisplayText();
    }
  };
  const Integer dataRow = cell.Y - GetTopDataOffset();
  if (IsGroupingWorking()) {
    // A record row reads its own record, as it is painted.
    const TGroupDataTreeNodeXo* node = NodeOfDataRow(dataRow);
    if (!node || node->IsGroup)
      return false;
    // The scope has to cover the whole of readCell; when it ends, the fields no longer read this
    // row's record, which is why text and font are copied out.
    TGroupRecordScopeXo record(FDataGrouping.get(), node->RecNo);
    readCell();
  } else {
    TDataRowAccessXo record(this, dataRow);
    readCell();
  }
  TRect textRect = cellRect;
  Integer fullRight = cellRect.Left + column->Width();
  // The cell's button narrows the room for the text, and a pointer over the button gets no tool
  // tip.
  if (IsCellEditButtonShown(column, cell.X, cell.Y)) {
    const Integer button = GetCellButtonsWidth(column);
    textRect.Right -= button;
    fullRight -= button;
    if (info.CursorPos.X > textRect.Right)
      return false;
  }
  // The text starts right of an image shown beside it.
  if (column->ShowImageAndText() && column->ImageList())
    textRect.Left += column->ImageList()->Width() + 5;
  const TAlignment alignment =
      kind == cvkImages || kind == cvkCheckbox ? taLeftJustify : column->Alignment();
  // A negative font height leaves out the line spacing, so 4 is added: -13 gives 17. Text then
  // counts as wrapped only in a cell taller than 17 pixels.
  const Integer lineHeight = font.Height() < 0 ? -font.Height() + 4 : font.Height();
  const bool wordWrap = column->WordWrap() && cellRect.Height() > lineHeight;
  info.CursorRect = cellRect;
  return FitToolTip(info, text, &font, alignment, wordWrap, textRect, fullRight);
}

// A text that does not fit its rectangle gets a tool tip over the cell; so
// does a right-aligned one whose cell the grid's edge cuts.
bool TCustomDBGridXo::FitToolTip(THintInfo& info, const AnsiString& text, TFont* font,
                                 TAlignment alignment, bool wordWrap, TRect textRect,
                                 Integer fullRight) {
  TCanvas* canvas = Canvas();
  TFontAttributesXo saved;
  SaveFontAttributes(canvas->Font(), saved);
  Integer textHeight = 0;
  Integer textWidth = 0;
  bool exceeds = false;
  // Measuring borrows the grid's own canvas, so its font is put back even if the measuring throws.
  TryFinally(
      [&] {
        canvas->Font()->Assign(font);
        exceeds = TextExceedsCell(0, canvas, 2, textHeight, textWidth, wordWrap, textRect, text, 0);
      },
      [&] { RestoreFontAttributes(saved, canvas->Font()); });
  const Integer visibleRight = std::min(textRect.Right, ClientWidth());
  // For example, a column that would end at 220 in a grid 200 wide: 200 is less than 218, so the
  // start of the text may show while its right end is cut off.
  const bool cut = alignment == taRightJustify && visibleRight < fullRight - 2;
  if (text.empty() || (!exceeds && !cut)) {
    info.HintStr.clear();
    return false;
  }
  const Integer b = Flat() ? 2 : 1;
  const Integer left = textRect.Left;
  const Integer w = textWidth;
  // The tip is placed where the cell draws its text. Centred text 40 wide in a column from 0 to
  // 104 gives 104 - 40 + 1 + 20 - 6 - 50 = 29.
  Integer x = left - 1;
  if (alignment == taRightJustify)
    x = fullRight - w - 6;
  else if (alignment == taCenter)
    x = fullRight - w + 1 + w / 2 - 6 - (fullRight - left - 4) / 2;
  if (IsRightToLeft())
    x = ClientWidth() - x;
  info.HintStr = text;
  info.HintPos = ClientToScreen(TPoint{x, textRect.Top - b});
  if (wordWrap)
    info.HintMaxWidth = textRect.Width() - 4;
  HintFont()->Assign(font);
  info.HintData = HintFont();
  info.HintWindowClass = [] { return std::make_unique<TToolTipsWindow>(nullptr); };
  return true;
}
