// The data grid's rows while its records are grouped: one grid row per
// shown node of the group tree, read through the dataset's memory table;
// the heights and painting of group rows and of the indents of record rows,
// the current node and moving among the rows, and the keys and the mouse on
// group rows.
#include "grid/editors/ButtonPainting.h"
#include "grid/grid/DBGridXo.h"
#include "grid/grid/DBGridXoRoutines.h"
#include "grid/grid/DBGridXoStyle.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"

namespace {

// Width of one indent step and of the expand box. Painting and the mouse hit test both use it, so
// a box is hit where it is drawn.
constexpr Integer GroupStep = 18;

// The record a node stands for: its own, or the first record below a group
// (-1 when the group holds none).
Integer FirstRecordOf(const TGroupDataTreeNodeXo* node) {
  while (node && node->IsGroup)
    node = node->Count() > 0 ? node->Child(0) : nullptr;
  return node ? node->RecNo : -1;
}

// A node has a row of its own only if every group above it is open. The root is not checked, as it
// is not shown.
bool AncestorsExpanded(const TGroupDataTreeNodeXo* node, const TBaseTreeNodeXo* root) {
  for (const TBaseTreeNodeXo* p = node->Parent(); p && p != root; p = p->Parent())
    if (!p->Expanded())
      return false;
  return true;
}

// True for root itself and for anything below it. A null node belongs to no real root, so callers
// need not check for it first.
bool BelongsTo(const TBaseTreeNodeXo* node, const TBaseTreeNodeXo* root) {
  while (node && node != root)
    node = node->Parent();
  return node == root;
}

bool CtrlOnly(TShiftState shift) {
  return shift.Contains(ssCtrl) && !shift.Contains(ssShift) && !shift.Contains(ssAlt);
}

bool NoShiftKeys(TShiftState shift) {
  return !shift.Contains(ssShift) && !shift.Contains(ssCtrl) && !shift.Contains(ssAlt);
}

// Puts the canvas's font, brush and pen back when the scope ends.
class TCanvasKeeper {
 public:
  explicit TCanvasKeeper(TCanvas* canvas) : FCanvas(canvas) {
    // Copies are kept, not pointers, because painting changes the canvas's own font, brush and pen
    // in place.
    FFont.Assign(canvas->Font());
    FBrush.Assign(canvas->Brush());
    FPen.Assign(canvas->Pen());
  }
  ~TCanvasKeeper() {
    FCanvas->Font()->Assign(&FFont);
    FCanvas->Brush()->Assign(&FBrush);
    FCanvas->Pen()->Assign(&FPen);
  }
  TCanvasKeeper(const TCanvasKeeper&) = delete;
  TCanvasKeeper& operator=(const TCanvasKeeper&) = delete;

 private:
  TCanvas* FCanvas;
  TFont FFont;
  TBrush FBrush;
  TPen FPen;
};

}  // namespace

// ---------------------------------------------------------------------------
// The memory table

void TCustomDBGridXo::UpdateMemTableInterface() {
  IMemTableXo* old = FMemTable;
  FMemTable = nullptr;
  TDataSet* dataSet = FDataLink ? FDataLink->DataSet() : nullptr;
  // A closed or dying dataset counts as having no memory table, as does one that does not
  // implement the interface.
  if (dataSet && FDataLink->Active() && !dataSet->ComponentState().Contains(csDestroying))
    FMemTable = dynamic_cast<IMemTableXo*>(dataSet);
  if (FMemTable == old)
    return;
  // FMemTable already holds the new table when the old one is told to let go, so code reached from
  // either call sees the final state. When the table is the same, nothing is attached a second
  // time.
  if (old)
    old->DetachGrid(this);
  if (FMemTable)
    FMemTable->AttachGrid(this);
}

void TCustomDBGridXo::MemTableDataChanged(Integer index, TMemTableChangeKindXo kind,
                                          Integer otherIndex) {
  // Without grouping, rows stand for records directly and the plain version takes over.
  if (!IsGroupingWorking()) {
    MemTableRowsChanged(index, kind, otherIndex);
    return;
  }
  TGridGroupDataTreeXo* tree = FDataGrouping->Tree();
  // Single inserts, changes and deletes update the tree in place. A move or a reset rebuilds it,
  // since the old record numbers in the nodes no longer hold.
  switch (kind) {
    case mtcInsertedXo:
      tree->RecordInserted(index);
      break;
    case mtcChangedXo:
      tree->RecordChanged(index);
      break;
    case mtcDeletedXo:
      tree->RecordDeleted(index);
      break;
    case mtcMovedXo:
    case mtcResetXo:
      tree->Rebuild(FMemTable);
      break;
  }
  if (kind != mtcResetXo) {
    GroupedMemTableScroll();
  } else if (FDataLink->Active() && !FSelectingRecord) {
    // The guard keeps SyncDataSetToCurrentNode from moving the dataset while the row is being
    // matched to it. A current record inside a folded group selects the group row and does not
    // open it.
    TFlagSetter guard(FSelectingRecord);
    SelectRecordNode(FMemTable->GetCurrentRowIndex(), false);
  }
}

void TCustomDBGridXo::ResetDataView() {
  if (FMemTable)
    MemTableDataChanged(-1, mtcResetXo, -1);
  LayoutChanged();
}

// The dataset's current record moved (or the rows changed): the current
// row follows it, unless the grid itself moved the dataset.
void TCustomDBGridXo::GroupedMemTableScroll() {
  // The two flags break the circle between row and dataset: a move the grid itself started must
  // not be followed as if it came from outside.
  if (!FMemTable || FSyncingDataSet || FSelectingRecord || !FDataLink->Active())
    return;
  const Integer oldRow = Row();
  const Integer current = FMemTable->GetCurrentRowIndex();
  TGridGroupDataTreeXo* tree = FDataGrouping->Tree();
  // The current node may be a group row standing for its first record. If a group holds records 4
  // and 7 and the dataset is on 4, the group row stays current and is only followed if it shifted.
  // Otherwise the record's own row is looked up.
  if (FCurrentNode && FirstRecordOf(FCurrentNode) == current) {
    const Integer row = tree->IndexOfFlatRow(FCurrentNode) + GetTopDataOffset();
    // A node without a row has index -1, which lands above the first data row and is left out
    // here.
    if (row >= GetTopDataOffset() && row < RowCount() && row != Row())
      MoveCurrent(Col(), row, true, false, true);
  } else {
    TFlagSetter guard(FSelectingRecord);
    SelectRecordNode(current, false);
  }
  if (HandleAllocated()) {
    InvalidateRow(oldRow);
    InvalidateRow(Row());
    // Footers of type fvtFieldValue show a field of the current record, so they change when it
    // does.
    InvalidateFooterRows();
    UpdateVertScrollBar();
  }
}

void TCustomDBGridXo::GroupNodeDeleting(TGroupDataTreeNodeXo* node) {
  // FCurrentNode is a plain pointer and must not outlive its node. Deleting a group also takes the
  // current node when it lies anywhere below it; a null node clears it in any case.
  if (!node || BelongsTo(FCurrentNode, node))
    FCurrentNode = nullptr;
}

// ---------------------------------------------------------------------------
// Rows and their heights

TGroupDataTreeNodeXo* TCustomDBGridXo::NodeOfDataRow(Integer dataRow) const {
  if (!IsGroupingWorking())
    return nullptr;
  const TGridGroupDataTreeXo* tree = FDataGrouping->Tree();
  // Null also covers the empty row shown for an empty table, which has no node.
  return dataRow >= 0 && dataRow < tree->FlatRowCount() ? tree->FlatRow(dataRow) : nullptr;
}

Integer TCustomDBGridXo::NextFlatRowDepth(Integer dataRow) const {
  const TGroupDataTreeNodeXo* next = NodeOfDataRow(dataRow + 1);
  // Depth 0 after the last row makes every strip of that row close.
  return next ? next->Level() : 0;
}

void TCustomDBGridXo::UpdateGroupRowCount() {
  if (!IsGroupingWorking() || IsDestroying())
    return;
  const Integer top = GetTopDataOffset();
  // Fixed rows must leave at least one row after them, so the grid is made tall enough before
  // their count is set.
  if (top >= RowCount())
    SetRowCountKeepRow(top + 1);
  SetFixedRows(top);
  SetDefaultRowHeight(FDefaultDataRowHeight);
  // The default height just set is meant for data rows, so the title row gets its own height back.
  if (FOptions.Contains(dgTitles))
    SetRowHeights(0, FTitleRowHeight);
  // An empty table shows one empty data row.
  const Integer rows = std::max(FDataGrouping->Tree()->FlatRowCount(), 1);
  SetRowCountKeepRow(top + rows);
  SetContraRowCount(FFooterRowCount);
  CalcDataRowHeights();
  // Opening or closing groups above shifts the current node. With one title row, a node that goes
  // from flat index 3 to 5 takes the current row from 4 to 6. A node folded away has index -1 and
  // leaves the row where it is.
  if (FCurrentNode) {
    const Integer index = FDataGrouping->Tree()->IndexOfFlatRow(FCurrentNode);
    if (index >= 0 && top + index != Row())
      MoveCurrent(Col(), top + index, true, false, true);
  }
  if (HandleAllocated()) {
    UpdateVertScrollBar();
    Invalidate();
  }
}

Integer TCustomDBGridXo::CalcGroupRowHeight(TGroupDataTreeNodeXo* node) {
  TCanvas* canvas = MeasuringCanvas();
  canvas->Font()->Assign(node->GroupLevel->Font());
  // Measured before the handler runs, so a font the handler changes does not alter the height;
  // only its images can make the row taller. Text of 19 pixels with an image of 24 gives 26.
  Integer height = canvas->TextHeight("Wg") + (Flat() ? 1 : 3);
  if (FOptions.Contains(dgRowLines))
    height += GridLineWidth();
  if (!OnDataGroupGetRowParams)
    return height;
  // Lets the handler read the group's own record while it runs, not the dataset's current one.
  TGroupRecordScopeXo record(FDataGrouping.get(), node->RecNo);
  TGroupRowParamsXo params;
  node->GroupLevel->GetGroupRowText(node, params.GroupRowText);
  params.Font = canvas->Font();
  OnDataGroupGetRowParams(this, node, &params);
  if (params.Images)
    height = std::max(height, params.Images->Height() + 2);
  return height;
}

Integer TCustomDBGridXo::GroupNodeRowHeight(TGroupDataTreeNodeXo* node) {
  // The height is kept in the node and measured again only when marked dirty, so code that changes
  // what a row shows has to set RowHeightDirty.
  if (!node->RowHeightDirty)
    return node->RowHeight;
  if (node->IsGroup) {
    node->RowHeight = CalcGroupRowHeight(node);
  } else {
    // CalcDataRowHeight takes no record, so the scope makes it measure this node's.
    TGroupRecordScopeXo record(FDataGrouping.get(), node->RecNo);
    node->RowHeight = CalcDataRowHeight();
  }
  node->RowHeightDirty = false;
  return node->RowHeight;
}

// ---------------------------------------------------------------------------
// Painting

Integer TCustomDBGridXo::GroupRowLeft(Integer aCol, const TRect& cellRect) const {
  // With frozen columns the cell's distance from the row's start depends on scrolling, so the row
  // begins where the fixed part ends.
  if (FFrozenCols > 0) {
    TGridDrawInfoXo info;
    CalcDrawInfo(info);
    return info.Horz.FixedEnd;
  }
  Integer left = cellRect.Left;
  // Walks back over the columns between the leftmost shown one and this cell. For a cell at 130
  // with two columns shown 50 and 60 wide before it and lines of 1, the row starts at 130 - 51 -
  // 61 = 18.
  for (Integer col = LeftCol(); col < aCol; ++col)
    left -= ShownExtent(ColWidths(col), GridLineWidth()) + GridLineWidth();
  return left;
}

void TCustomDBGridXo::PaintGroupLevelStrips(Integer depth, Integer dataRow, Integer right,
                                            const TRect& rowRect) {
  TCanvas* canvas = Canvas();
  const bool rowLines = FOptions.Contains(dgRowLines);
  const Integer next = NextFlatRowDepth(dataRow);
  canvas->Pen()->SetColor(GridLineColors()->GetDataLinesColor());
  canvas->Pen()->SetStyle(psSolid);
  for (Integer i = 0; i <= depth - 2; ++i) {
    const TRect strip =
        Rect(right - (i + 1) * GroupStep, rowRect.Top, right - i * GroupStep, rowRect.Bottom);
    canvas->Brush()->SetColor(FDataGrouping->GetActiveLevel(depth - 2 - i)->Color());
    canvas->FillRect(strip);
    if (!rowLines)
      continue;
    canvas->MoveTo(strip.Right - 1, strip.Top);
    canvas->LineTo(strip.Right - 1, strip.Bottom);
    // The strip closes where its group ends.
    if (i + next < depth) {
      // Strip i belongs to the group at depth - 1 - i, which ends when the next row is no deeper
      // than that. At depth 3 with a row of depth 2 next, strip 0 closes and strip 1 runs on;
      // after the last row both close.
      canvas->MoveTo(strip.Left, strip.Bottom - 1);
      canvas->LineTo(strip.Right, strip.Bottom - 1);
    }
  }
}

bool TCustomDBGridXo::HighlightGroupDataRow(Integer aRow, TFont* font, TColor& color,
                                            TGridDrawState state) {
  const bool focused = HasGridFocus() && FOptionsXo.Contains(dghHighlightFocus);
  const bool current = aRow == Row();
  const bool selected = current || state.Contains(gdSelected);
  // The current row is highlighted even without focus, other selected rows only when the options
  // allow it. While the layout is locked nothing is.
  const bool highlighted = selected && FLayoutLock == 0 &&
                           (FOptions.Contains(dgAlwaysShowSelection) || current || focused);
  if (!highlighted)
    return false;
  if (HasGridFocus()) {
    color = clHighlight;
    font->SetColor(clHighlightText);
  } else if (current) {
    color = clBtnShadow;
    font->SetColor(clHighlightText);
  } else {
    // A selected row that is not current, in a grid without focus, keeps its own font color. When
    // false is returned, font and color are both untouched.
    color = clBtnFace;
  }
  return true;
}

// Every cell of a group row paints the whole row clipped to itself, so the
// row reads as one band whichever of its cells repaint.
void TCustomDBGridXo::PaintGroupDataRow(TGroupDataTreeNodeXo* node, Integer aCol, Integer aRow,
                                        TGridDrawState state, const TRect& cellRect) {
  TCanvas* canvas = Canvas();
  TCanvasKeeper keeper(canvas);
  // TCanvasKeeper puts back font, brush and pen but not the clip region; SaveDC and RestoreDC take
  // care of that. Being in a TryFinally, the restore also happens when an event handler raises.
  const Integer savedDC = canvas->SaveDC();
  canvas->IntersectClipRect(cellRect);
  TryFinally(
      [&] {
        const Integer dataRow = aRow - GetTopDataOffset();
        const bool rowLines = FOptions.Contains(dgRowLines);
        TGridDrawInfoXo info;
        CalcDrawInfo(info);
        TRect row = cellRect;
        // The row is laid out at its full width from its true left edge, so every cell computes
        // the same picture and shows its own part of it.
        row.Left = GroupRowLeft(aCol, cellRect);
        row.Right = std::max(info.Horz.CellsEnd, cellRect.Right);
        const Integer depth = node->Level();
        // The expand box starts here, after one step per group above: a row at 0 with depth 2 has
        // its box at 18..36. GroupRowMouseDown repeats this sum.
        const Integer indentRight = row.Left + (depth - 1) * GroupStep;
        PaintGroupLevelStrips(depth, dataRow, indentRight, row);

        AnsiString text;
        node->GroupLevel->GetGroupRowText(node, text);
        if (HasGridFocus() && aRow == Row())
          state.Include(gdFocused);
        canvas->Font()->Assign(node->GroupLevel->Font());
        TColor color = node->GroupLevel->Color();
        // Order matters: the level's colors come first, the highlight covers them, and the handler
        // sees the result and may still change it. The font it gets is the canvas's own, so its
        // changes take effect at once.
        HighlightGroupDataRow(aRow, canvas->Font(), color, state);
        TGroupRowParamsXo params;
        params.Color = color;
        params.Font = canvas->Font();
        params.GroupRowText = text;
        params.State = state;
        if (OnDataGroupGetRowParams)
          OnDataGroupGetRowParams(this, node, &params);
        canvas->Brush()->SetColor(params.Color);

        // The expand box.
        const TRect box =
            Rect(indentRight, row.Top, indentRight + GroupStep, row.Bottom - (rowLines ? 1 : 0));
        canvas->FillRect(box);
        DrawTreeElement(canvas, box, node->Expanded() ? tekMinusSingle : tekPlusSingle, false, 1.0,
                        1.0, IsRightToLeft(), true);
        canvas->Brush()->SetColor(params.Color);
        if (rowLines) {
          // Under an open group the line takes the level's color, so the box runs into that
          // group's strip in the rows below.
          canvas->Pen()->SetColor(node->Expanded() ? node->GroupLevel->Color()
                                                   : GridLineColors()->GetDataLinesColor());
          canvas->MoveTo(box.Left, row.Bottom - 1);
          canvas->LineTo(box.Right, row.Bottom - 1);
        }

        TRect textRect = Rect(box.Right, row.Top, row.Right, row.Bottom - (rowLines ? 1 : 0));
        if (params.Images && params.ImageIndex >= 0) {
          const TRect imageRect = Rect(textRect.Left, textRect.Top,
                                       textRect.Left + params.Images->Width() + 4, textRect.Bottom);
          canvas->FillRect(imageRect);
          DrawImageCentered(canvas, imageRect, params.Images, params.ImageIndex, false);
          // The text gives way only when there is an image to draw; an index of -1 leaves it right
          // after the box.
          textRect.Left = imageRect.Right;
        }
        WriteCellText(nullptr, canvas, 0, 0, false, false, tlTop, taLeftJustify,
                      params.GroupRowText, Flat() ? 1 : 2, 2, true, textRect);
        if (rowLines) {
          canvas->Pen()->SetColor(GridLineColors()->GetDataLinesColor());
          canvas->MoveTo(textRect.Left, row.Bottom - 1);
          canvas->LineTo(row.Right, row.Bottom - 1);
        }
        // Looks at params.State, not state, so the handler can suppress the frame by removing
        // gdFocused.
        if (params.State.Contains(gdFocused) && HasGridFocus() && !IsDesigning() &&
            !FOptions.Contains(dgRowSelect) && FLayoutLock == 0 &&
            (!FStyle || FStyle->DrawFocusFrame)) {
          const TCustomForm* form = GetParentForm(this);
          if (!form || form->ActiveControl() == this)
            canvas->DrawFocusRect(Rect(box.Left, row.Top, row.Right, textRect.Bottom));
        }
      },
      [&] { canvas->RestoreDC(savedDC); });
}

void TCustomDBGridXo::PaintGroupIndent(TGroupDataTreeNodeXo* node, Integer dataRow,
                                       const TRect& cellRect) {
  TCanvas* canvas = Canvas();
  TCanvasKeeper keeper(canvas);
  const TRect indent =
      Rect(cellRect.Left, cellRect.Top, cellRect.Left + FGroupIndent, cellRect.Bottom);
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(indent);
  if (FOptions.Contains(dgRowLines)) {
    canvas->Pen()->SetColor(GridLineColors()->GetDataLinesColor());
    // The row line starts after the indent; within it the strips draw their own edges, and only
    // where a group ends.
    canvas->MoveTo(indent.Right, cellRect.Bottom - 1);
    canvas->LineTo(cellRect.Right, cellRect.Bottom - 1);
  }
  PaintGroupLevelStrips(node->Level(), dataRow, indent.Right, cellRect);
}

// ---------------------------------------------------------------------------
// The current node

void TCustomDBGridXo::SelectNode(TGroupDataTreeNodeXo* node, bool showCell) {
  TGridGroupDataTreeXo* tree = FDataGrouping->Tree();
  // A null node, or one that does not hang under the tree's root, is ignored and the current row
  // stays.
  if (!node || !BelongsTo(node, tree->Root()))
    return;
  const Integer oldRow = Row();
  // Set before the groups open, so a row update caused by that already follows the new node.
  FCurrentNode = node;
  if (!AncestorsExpanded(node, tree->Root())) {
    // All folded groups above are opened within one update, so the rows are rebuilt once and not
    // per group.
    tree->BeginUpdate();
    TryFinally(
        [&] {
          for (TBaseTreeNodeXo* p = node->Parent(); p && p != tree->Root(); p = p->Parent())
            p->SetExpanded(true);
        },
        [&] { tree->EndUpdate(); });
  }
  const Integer top = GetTopDataOffset();
  Integer target = tree->IndexOfFlatRow(node) + top;
  // If the grid has fewer rows than the tree calls for, the first data row is used, so the grid is
  // not sent to a row that does not exist.
  if (target >= RowCount())
    target = top;
  if (HandleAllocated())
    InvalidateRow(oldRow);
  if (target != Row()) {
    if (!FOptions.Contains(dgAlwaysShowEditor))
      HideEditor();
    MoveCurrent(Col(), target, true, showCell && !node->IsGroup && !FRowPanel->Active(), true);
  }
  InvalidateEditor();
  if (HandleAllocated())
    InvalidateRow(Row());
  // Only now, with the row in place, does the dataset follow. For a group row it goes to the
  // group's first record.
  SyncDataSetToCurrentNode();
  if (FOptions.Contains(dgAlwaysShowEditor) && !node->IsGroup && !FFilterEditMode)
    if (TColumnXo* column = CurrentColumn();
        column && column->GetValueKind() != cvkImages && column->GetValueKind() != cvkCheckbox)
      ShowEditor();
}

void TCustomDBGridXo::SelectVisibleNode(TGroupDataTreeNodeXo* node, bool showCell) {
  const TBaseTreeNodeXo* root = FDataGrouping->Tree()->Root();
  // Climbs until all groups above the node are open. For a record in City inside Country, a folded
  // Country selects the Country row; if only City is folded, the City row is selected.
  while (node && node->Parent() != root && !AncestorsExpanded(node, root))
    node = node->ParentNode();
  SelectNode(node, showCell);
}

void TCustomDBGridXo::SelectRecordNode(Integer recNo, bool expand) {
  TGroupDataTreeNodeXo* node = FDataGrouping->Tree()->FindRecordNode(recNo);
  // A record without a node in the tree leaves the current row as it is.
  if (!node)
    return;
  if (expand)
    SelectNode(node, true);
  else
    SelectVisibleNode(node, false);
}

void TCustomDBGridXo::SyncDataSetToCurrentNode() {
  // While the rows follow a record the dataset moved to, the dataset stays
  // on it, also when that record's row is folded into its group.
  if (!FDataLink->Active() || !IsGroupingWorking() || FSyncingDataSet || FSelectingRecord ||
      !FCurrentNode)
    return;
  const Integer recNo = FirstRecordOf(FCurrentNode);
  // A group without records gives -1 and leaves the dataset where it is, as does a record that is
  // already current.
  if (recNo < 0 || recNo == FMemTable->GetCurrentRowIndex())
    return;
  // The move below comes back as a scroll, which GroupedMemTableScroll ignores while this flag is
  // up.
  TFlagSetter guard(FSyncingDataSet);
  TDataSet* dataSet = FDataLink->DataSet();
  // Nodes count records from 0 and the dataset from 1. From RecNo 2 to node record 4 it moves by 4
  // + 1 - 2 = 3 and lands on 5. Without a current number there is nothing to move from, so the
  // position is set outright.
  if (dataSet->RecNo() < 1)
    dataSet->SetRecNo(recNo + 1);
  else
    dataSet->MoveBy(recNo + 1 - dataSet->RecNo());
}

Integer TCustomDBGridXo::MoveGroupRow(Integer distance) {
  // Text still in the editor goes into the field first, so the Modified test below takes it into
  // account. An untouched edit or new record is cancelled, not posted.
  FDataLink->UpdateRecord();
  TDataSet* dataSet = FDataLink->DataSet();
  if (distance != 0 && (dataSet->State() == dsEdit || dataSet->State() == dsInsert)) {
    if (dataSet->Modified())
      dataSet->Post();
    else
      dataSet->Cancel();
  }
  TGridGroupDataTreeXo* tree = FDataGrouping->Tree();
  if (IsGroupingWorking() && tree->FlatRowCount() > 0) {
    // Looked up after the post, which may have moved the record to another group. If the node is
    // gone or folded away, counting starts at the grid's own row.
    Integer current = FCurrentNode ? tree->IndexOfFlatRow(FCurrentNode) : -1;
    if (current < 0)
      current = std::clamp(Row() - GetTopDataOffset(), 0, tree->FlatRowCount() - 1);
    // Returns how far the row really moved: from index 8 of 10 rows, a distance of 5 stops at 9
    // and gives 1.
    const Integer target = std::clamp(current + distance, 0, tree->FlatRowCount() - 1);
    distance = target - current;
    SelectNode(tree->FlatRow(target), true);
  }
  SyncDataSetToCurrentNode();
  return distance;
}

void TCustomDBGridXo::InsertGroupedRecord() {
  TDataSet* dataSet = FDataLink->DataSet();
  if (IsGroupingWorking()) {
    const Integer current = FMemTable->GetCurrentRowIndex();
    if (current >= 0)
      FDataGrouping->SetPendingInsertKeys(FDataGrouping->GetKeyValues(current));
  }
  dataSet->Insert();
}

// ---------------------------------------------------------------------------
// Keys and mouse on group rows

void TCustomDBGridXo::GroupRowKeyDown(Word& key, TShiftState shift) {
  TGroupDataTreeNodeXo* node = FCurrentNode;
  if (!node)
    return;
  TGridGroupDataTreeXo* tree = FDataGrouping->Tree();
  const Integer depth = node->Level();
  // With Ctrl alone, the keypad keys act on all groups of the node's depth, and any other key is
  // ignored. Other combinations with Shift or Alt do nothing on a group row.
  if (CtrlOnly(shift)) {
    if (key == VK_MULTIPLY) {
      if (node->Expanded())
        tree->CollapseLevel(depth);
      else
        tree->ExpandLevel(depth);
    } else if (key == VK_ADD) {
      tree->ExpandLevel(depth);
    } else if (key == VK_SUBTRACT) {
      tree->CollapseLevel(depth);
    }
    return;
  }
  if (!NoShiftKeys(shift))
    return;
  switch (key) {
    case VK_ESCAPE:
      EscapeKeyDown();
      break;
    case VK_PRIOR:
      MoveBy(-GetVisibleDataRowCount());
      break;
    case VK_NEXT:
      MoveBy(GetVisibleDataRowCount());
      break;
    case VK_UP:
      MoveBy(-1);
      break;
    case VK_DOWN:
      MoveBy(1);
      break;
    case VK_LEFT:
      // The arrows first fold or unfold the group; once it is in that state, they scroll the grid
      // sideways.
      if (node->Expanded())
        node->SetExpanded(false);
      else
        Perform(WM_HSCROLL, SB_LINEUP, 0);
      break;
    case VK_RIGHT:
      if (!node->Expanded())
        node->SetExpanded(true);
      else
        Perform(WM_HSCROLL, SB_LINEDOWN, 0);
      break;
    case VK_MULTIPLY:
      node->SetExpanded(!node->Expanded());
      break;
    case VK_ADD:
      node->SetExpanded(true);
      break;
    case VK_SUBTRACT:
      node->SetExpanded(false);
      break;
    default:
      break;
  }
}

void TCustomDBGridXo::GroupRowMouseDown(TMouseButton, TShiftState shift, TGroupDataTreeNodeXo* node,
                                        Integer x, Integer) {
  TGridGroupDataTreeXo* tree = FDataGrouping->Tree();
  const Integer aRow = tree->IndexOfFlatRow(node) + GetTopDataOffset();
  // The box is hit where it is painted: in the row's unmirrored geometry,
  // into which a right-to-left click is mirrored back.
  TRect cell = CellRect(LeftCol(), aRow);
  if (IsRightToLeft()) {
    cell = Rect(ClientWidth() - cell.Right, cell.Top, ClientWidth() - cell.Left, cell.Bottom);
    // x is a pixel and the rects hold edges, hence the extra 1: in a width of 400 the last pixel,
    // 399, becomes 0, while the edge 400 does.
    x = ClientWidth() - 1 - x;
  }
  const Integer depth = node->Level();
  const Integer boxLeft = GroupRowLeft(LeftCol(), cell) + (depth - 1) * GroupStep;
  // The right edge is exclusive: a row at 0 with depth 2 has its box at pixels 18 to 35. A press
  // elsewhere on the row only makes it current.
  const bool onBox = x >= boxLeft && x < boxLeft + GroupStep;
  if (!onBox) {
    MoveBy(aRow - Row());
    return;
  }
  // Ctrl folds or unfolds every group of this depth, following the state of the one that was hit.
  if (!shift.Contains(ssCtrl))
    node->SetExpanded(!node->Expanded());
  else if (node->Expanded())
    tree->CollapseLevel(depth);
  else
    tree->ExpandLevel(depth);
  // Folding may have hidden the current node. Selection then climbs to the group that now covers
  // it, and the dataset moves to that group's first record.
  if (FCurrentNode)
    SelectVisibleNode(FCurrentNode, false);
}
