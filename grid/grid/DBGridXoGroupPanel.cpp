// The group panel above the titles: a staircase of buttons, one per active
// grouping level, or a hint to drag a title there.
#include "grid/grid/DBGridXo.h"
#include "grid/grid/DBGridXoRoutines.h"

// w is the width of one small letter in the grid's font and k two thirds of it in whole pixels: w
// of 7 gives 14 / 3, so k is 4. Layout, painting and drop marker all take their gaps from here,
// which keeps them aligned. The measuring canvas is left with the grid's font.
void TCustomDBGridXo::GroupPanelSpacing(Integer& w, Integer& k) {
  TCanvas* canvas = MeasuringCanvas();
  canvas->Font()->Assign(Font());
  w = canvas->TextWidth("o");
  k = w * 2 / 3;
}

// Stores each active level's button in its PanelRect, which painting, hit tests and drop positions
// then read. It has to run again when captions, font or levels change. The rects are in
// left-to-right coordinates even in a right-to-left grid; GroupPanelButtonRect mirrors them.
void TCustomDBGridXo::LayoutGroupPanel() {
  Integer w = 0;
  Integer k = 0;
  GroupPanelSpacing(w, k);
  TCanvas* canvas = MeasuringCanvas();
  canvas->Font()->Assign(Font());
  const Integer height = canvas->TextHeight("Wg") + FTitleTextSpacing + 3;
  Integer left = w;
  Integer top = k;
  for (Integer i = 0; i < FDataGrouping->ActiveLevelCount(); ++i) {
    TGridDataGroupLevelXo* level = FDataGrouping->GetActiveLevel(i);
    TColumnTitleXo* title = level->Column()->Title();
    const Integer width = canvas->TextWidth(title->Caption()) + FTitleTextSpacing + 3 + 16 +
                          title->GetFilterButtonWidth();
    level->PanelRect = Rect(left, top, left + width, top + height);
    left = level->PanelRect.Right + k;
    // Each button starts k right of the one before and half a button lower. With w 6, k 4, height
    // 20 and widths of 80, the first covers 6..86 by 4..24 and the second 90..170 by 14..34.
    top += height / 2;
  }
}

void TCustomDBGridXo::UpdateGroupPanelHeight() {
  Integer height = 0;
  if (FDataGrouping->GroupPanelVisible()) {
    LayoutGroupPanel();
    const Integer count = FDataGrouping->ActiveLevelCount();
    if (count > 0) {
      // The last button is the lowest step of the staircase, so its bottom decides the height: a
      // bottom of 34 gives a panel of 39. The rects must be fresh, hence the layout call above.
      height = FDataGrouping->GetActiveLevel(count - 1)->PanelRect.Bottom + 5;
    } else {
      Integer w = 0;
      Integer k = 0;
      GroupPanelSpacing(w, k);
      TCanvas* canvas = MeasuringCanvas();
      canvas->Font()->Assign(Font());
      // With no buttons the panel only has to hold one line of hint text.
      height = k + canvas->TextHeight("Wg") + FTitleTextSpacing + 8;
    }
  }
  // An unchanged height skips the layout pass. The button rects have been updated by then all the
  // same. A hidden panel has height 0, which gives its space back to the rows.
  if (OutBoundaryData()->TopIndent() == height)
    return;
  OutBoundaryData()->SetTopIndent(height);
  LayoutChanged();
}

void TCustomDBGridXo::DrawOutBoundaryTop(const TRect& rect) {
  TRect top;
  // The group panel is only the strip that SideRect reports for index 0. The order matters:
  // SideRect fills top, which is then compared. Any other strip goes to the base class.
  if (!FDataGrouping->GroupPanelVisible() || !OutBoundaryData()->SideRect(top, 0) ||
      !(top == rect)) {
    TCustomGridXo::DrawOutBoundaryTop(rect);
    return;
  }
  TCanvas* canvas = Canvas();
  const TColor dark = GridLineColors()->GetFixedLinesColor();
  canvas->Brush()->SetColor(ApproachColor(FixedColor(), dark, 85));
  canvas->FillRect(rect);
  canvas->Pen()->SetColor(dark);
  canvas->Pen()->SetStyle(psSolid);
  // The bottom edge of a rect lies just outside it, so the closing line is drawn one pixel higher.
  canvas->MoveTo(rect.Left, rect.Bottom - 1);
  canvas->LineTo(rect.Right, rect.Bottom - 1);
  const Integer count = FDataGrouping->ActiveLevelCount();
  if (count == 0) {
    // The hint's offset grows with the panel: at a height of 30 it starts 5 pixels in and 5 down.
    const Integer h = rect.Height();
    canvas->Font()->Assign(Font());
    canvas->Font()->SetColor(cl3DDkShadow);
    // A clear brush keeps the text from painting a box over the fill; the solid style is set again
    // for whatever paints next.
    canvas->Brush()->SetStyle(bsClear);
    canvas->TextOut(h / 6, h / 6, "Перетащите сюда заголовок, чтобы сгруппировать по столбцу"_a);
    canvas->Brush()->SetStyle(bsSolid);
    return;
  }
  Integer w = 0;
  Integer k = 0;
  GroupPanelSpacing(w, k);
  for (Integer i = 0; i < count; ++i) {
    TGridDataGroupLevelXo* level = FDataGrouping->GetActiveLevel(i);
    PaintGroupPanelItem(level->PanelRect, level);
    if (i + 1 < count) {
      const TRect& r = level->PanelRect;
      // The button was just painted as a column title, which may leave another pen color, so it is
      // set for each connector.
      canvas->Pen()->SetColor(dark);
      // The connector drops from near this button's right end and turns right to the next one. For
      // a button of 6..86 by 4..24 with w 6 and k 4 it runs from 80,24 down to 80,28 and across to
      // 90, the next button's left edge.
      canvas->MoveTo(r.Right - w, r.Bottom);
      canvas->LineTo(r.Right - w, r.Bottom + k);
      canvas->LineTo(r.Right + k, r.Bottom + k);
    }
  }
}

void TCustomDBGridXo::PaintGroupPanelItem(const TRect& rect, TGridDataGroupLevelXo* level) {
  TCanvas* canvas = Canvas();
  const TColor dark = GridLineColors()->GetFixedLinesColor();
  canvas->Brush()->SetColor(dark);
  // FrameRect draws with the brush. The title is later painted one pixel smaller on each side, so
  // this frame stays visible.
  canvas->FrameRect(rect);
  TColumnXo* column = level->Column();
  TTitlePaintStateXo s;
  s.Is3D = FOptionsXo.Contains(dghFixed3D);
  s.Themed = s.Is3D && ThemesEnabled() && !Flat();
  s.Caption = column->Title()->Caption();
  s.Color = column->Title()->Color();
  s.SortMarker = level->SortOrder() == soAscXo ? smDownXo : smUpXo;
  // Pressed needs all three: a button press in progress, on this level, with the mouse still over
  // it. GroupPanelButtonMove keeps the last one up to date.
  s.Pressed = FMouseState == dgsGroupPanelButtonDownXo && FPanelLevel == level && FPanelButtonDown;
  s.ShowSortIndex = false;
  // A local copy, so changes made while painting do not reach the grid's font. The state holds
  // only a pointer to it, so it has to live until PaintColumnTitle returns.
  TFont font;
  font.Assign(Font());
  s.Font = &font;
  PaintColumnTitle(column, Rect(rect.Left + 1, rect.Top + 1, rect.Right - 1, rect.Bottom - 1), s,
                   TGridDrawState{gdFixed});
}

// ---------------------------------------------------------------------------
// The mouse on the group panel

Integer TCustomDBGridXo::GroupPanelButtonHeight() {
  TCanvas* canvas = MeasuringCanvas();
  canvas->Font()->Assign(Font());
  // The same sum as the button height in LayoutGroupPanel. Change both together, or the drop
  // marker no longer matches the buttons.
  return canvas->TextHeight("Wg") + FTitleTextSpacing + 3;
}

bool TCustomDBGridXo::InGroupPanel(Integer y) const {
  // The lower edge is exclusive: a panel 39 high takes y from 0 to 38.
  return FDataGrouping->GroupPanelVisible() && y >= 0 && y < OutBoundaryData()->TopIndent();
}

TRect TCustomDBGridXo::GroupPanelButtonRect(const TGridDataGroupLevelXo* level) const {
  TRect r = level->PanelRect;
  // Mirrors the stored rect for a right-to-left grid: in a client width of 400, 6..86 becomes
  // 314..394. Left and right swap roles, so the result still has Left before Right.
  if (IsRightToLeft())
    r = Rect(ClientWidth() - r.Right, r.Top, ClientWidth() - r.Left, r.Bottom);
  return r;
}

Integer TCustomDBGridXo::GetGroupPanelDropPosition(Integer x, TPoint& marker, Integer& height) {
  Integer w = 0;
  Integer k = 0;
  GroupPanelSpacing(w, k);
  const Integer h = w / 2;
  // The stored rects are unmirrored, so x is mirrored to match them and the marker is mirrored
  // back at the end.
  if (IsRightToLeft())
    x = ClientWidth() - x;
  height = GroupPanelButtonHeight();
  marker = TPoint{w - h, k};
  Integer position = 0;
  const Integer count = FDataGrouping->ActiveLevelCount();
  for (Integer i = 0; i < count; ++i) {
    const TRect& r = FDataGrouping->GetActiveLevel(i)->PanelRect;
    // A button counts as passed once x reaches its middle. With buttons at 6..86 and 90..170, x of
    // 100 is past 46 but not 130: the position is 1 and the marker stands just before 90. The
    // result runs from 0 to the number of active levels.
    if ((r.Left + r.Right) / 2 > x)
      break;
    position = i + 1;
    if (i + 1 < count) {
      const TRect& next = FDataGrouping->GetActiveLevel(i + 1)->PanelRect;
      marker = TPoint{next.Left - h, next.Top};
    } else {
      marker = TPoint{r.Right + h, r.Top};
    }
  }
  if (IsRightToLeft())
    marker.X = ClientWidth() - marker.X;
  return position;
}

void TCustomDBGridXo::GroupPanelMouseDown(TMouseButton button, TShiftState shift, Integer x,
                                          Integer y) {
  if (button != mbLeft)
    return;
  for (Integer i = 0; i < FDataGrouping->ActiveLevelCount(); ++i) {
    TGridDataGroupLevelXo* level = FDataGrouping->GetActiveLevel(i);
    TRect r = GroupPanelButtonRect(level);
    // Leaves out the one-pixel frame, so a press on it hits no button.
    r = Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
    if (!PtInRect(r, TPoint{x, y}))
      continue;
    TColumnXo* column = level->Column();
    // The title filter's button in the panel button drops the column's
    // filter list under the panel button.
    if (column->Title()->GetFilterButtonWidth() > 0 && !IsDesigning() &&
        PtInRect(TitleFilterButtonRect(GroupPanelButtonRect(level)), TPoint{x, y})) {
      // An open list is closed, whichever column opened it; only with none open does the press
      // drop this column's. The return below keeps it from also starting a drag or a button press.
      if (FTitleListOpen)
        CloseTitleFilterList(false);
      else
        DropDownColumnTitleFilter(column, GroupPanelButtonRect(level));
      InvalidateGroupPanel();
      return;
    }
    bool titleButton = column->Title()->TitleButton();
    CheckTitleButton(column->Index(), titleButton);
    // The two fields tell what is being dragged: a level already in the panel, or a column coming
    // from the titles. EndGroupPanelDrag decides by them, so only one may be set here.
    FPanelLevel = level;
    FPanelDragColumn = nullptr;
    // A title that does not act as a button, or any title in the designer, is dragged at once. A
    // title button goes down instead and waits for GroupPanelButtonMove and GroupPanelButtonClick,
    // but only if the grid has the mouse capture.
    if (!titleButton || IsDesigning()) {
      BeginGroupPanelDrag(shift, x, y);
    } else if (MouseCapture()) {
      FMouseState = dgsGroupPanelButtonDownXo;
      FPanelButtonDown = true;
      InvalidateGroupPanel();
    }
    return;
  }
}

void TCustomDBGridXo::InvalidateGroupPanel() {
  if (!HandleAllocated())
    return;
  const TRect panel = Rect(0, 0, ClientWidth(), OutBoundaryData()->TopIndent());
  InvalidateRect(Handle(), &panel, false);
}

void TCustomDBGridXo::GroupPanelButtonMove(Integer x, Integer y) {
  // The button pops up when the mouse leaves it and goes down again when it returns; the panel
  // repaints only on such a change.
  const bool down = FPanelLevel && PtInRect(GroupPanelButtonRect(FPanelLevel), {x, y});
  if (down == FPanelButtonDown)
    return;
  FPanelButtonDown = down;
  InvalidateGroupPanel();
}

void TCustomDBGridXo::GroupPanelButtonClick() {
  // The press is copied and then cleared before TitleBtnClick, so code run by the click finds the
  // grid in its normal state. A release away from the button just ends the press.
  const bool down = FPanelButtonDown;
  TGridDataGroupLevelXo* level = FPanelLevel;
  FMouseState = dgsNormalXo;
  FPanelButtonDown = false;
  FPanelLevel = nullptr;
  InvalidateGroupPanel();
  if (!down || !level || !level->Column())
    return;
  TitleBtnClick(DataToRawColumn(level->Column()->Index()), level->Column());
  // Ascending turns into descending, anything else into ascending.
  level->SetSortOrder(level->SortOrder() == soAscXo ? soDescXo : soAscXo);
  // The new order can move the current node to another row, so it is selected again. The node may
  // be gone by now, as GroupNodeDeleting clears it.
  if (FCurrentNode)
    SelectVisibleNode(FCurrentNode, false);
}

void TCustomDBGridXo::BeginGroupPanelDrag(TShiftState, Integer x, Integer) {
  // Ends whatever the base grid had in progress. The dragging state is set only at the end, so
  // this cancel cannot undo it.
  TCustomGridXo::CancelMode();
  TPoint marker;
  Integer height = 0;
  GetGroupPanelDropPosition(x, marker, height);
  GridMoveLine()->StartShowLine(this, marker, true, height);
  FMouseState = dgsGroupPanelDraggingXo;
}

void TCustomDBGridXo::GroupPanelDragMove(TShiftState, Integer x, Integer y) {
  if (!InGroupPanel(y)) {
    GridMoveLine()->Hide();
    // A title that came up from the titles and goes back down moves as a
    // column again, told as any other column move when it ends.
    TColumnXo* column = FPanelDragColumn;
    if (y >= 0 && column && !FPanelLevel && !FRowPanel->Active() && column->Visible()) {
      // Ending the drag without accepting clears FPanelDragColumn, which is why the column was
      // copied first. Only a title brought up from the titles gets here, not a level's button, and
      // not when y is above the grid.
      EndGroupPanelDrag(false, x);
      TGridDrawInfoXo info;
      CalcDrawInfo(info);
      StartColumnMoving(DataToRawColumn(column->Index()), x, y, info);
    }
    return;
  }
  TPoint marker;
  Integer height = 0;
  GetGroupPanelDropPosition(x, marker, height);
  if (GridMoveLine()->IsShown())
    GridMoveLine()->MoveToPoint(this, marker);
  else
    GridMoveLine()->StartShowLine(this, marker, true, height);
}

// Puts level at position among the active levels.
void TCustomDBGridXo::MoveGroupLevel(TGridDataGroupLevelXo* level, Integer position) {
  const Integer count = FDataGrouping->ActiveLevelCount();
  Integer current = -1;
  for (Integer i = 0; i < count; ++i)
    if (FDataGrouping->GetActiveLevel(i) == level)
      current = i;
  // Taking the level out moves the later ones down by one. With A, B, C, dropping A at position 2
  // becomes 1 and gives B, A, C. Dropping it at 0 or 1 both come out as its own place and change
  // nothing.
  if (current >= 0 && current < position)
    --position;
  if (position == current)
    return;
  const Integer last = FDataGrouping->GroupLevels()->Count() - 1;
  // Positions count active levels, while SetIndex works on all group levels, so the target is
  // translated through the level now standing there. Past the last active level it goes to the
  // very end.
  level->SetIndex(position < count && FDataGrouping->GetActiveLevel(position) != level
                      ? FDataGrouping->GetActiveLevel(position)->Index()
                      : last);
}

void TCustomDBGridXo::EndGroupPanelDrag(bool accept, Integer x) {
  TPoint marker;
  Integer height = 0;
  // Worked out first, then the drag fields are cleared, so the level changes below run with the
  // drag already over.
  Integer position = GetGroupPanelDropPosition(x, marker, height);
  GridMoveLine()->Hide();
  FMouseState = dgsNormalXo;
  TGridDataGroupLevelXo* level = FPanelLevel;
  TColumnXo* column = FPanelDragColumn;
  FPanelLevel = nullptr;
  FPanelDragColumn = nullptr;
  if (!accept)
    return;
  // A title whose column already groups moves its existing level; a second level on the same
  // column would only repeat the first.
  if (!level && column)
    for (Integer i = 0; i < FDataGrouping->ActiveLevelCount() && !level; ++i)
      if (FDataGrouping->GetActiveLevel(i)->Column() == column)
        level = FDataGrouping->GetActiveLevel(i);
  if (level) {
    MoveGroupLevel(level, position);
    return;
  }
  if (!column)
    return;
  // A title dropped into the panel groups by its column.
  const Integer count = FDataGrouping->ActiveLevelCount();
  // Taken before Add, while the position still refers to the old levels. When dropped past them
  // all, -1 leaves the new level at the end, where Add put it.
  const Integer index = position < count ? FDataGrouping->GetActiveLevel(position)->Index() : -1;
  TGridDataGroupLevelXo* added = FDataGrouping->GroupLevels()->Add();
  if (index >= 0)
    added->SetIndex(index);
  // The column comes after the index, so the level stands in its final place before it has
  // anything to group by.
  added->SetColumn(column);
  // A grouped column is hidden because the group rows show its values, unless it is the last
  // visible one, which would leave the grid without columns.
  if (FVisibleColumns.size() > 1)
    column->SetVisible(false);
}

// A panel button dragged back onto the titles: its column shows again and
// the records are no longer grouped by it.
void TCustomDBGridXo::RemoveGroupLevel(TGridDataGroupLevelXo* level) {
  // The column is read and shown again before the delete. Afterwards the caller's pointer to the
  // level is no longer valid.
  if (TColumnXo* column = level->Column())
    column->SetVisible(true);
  delete level;
}
