// The grid core's painting: the margins, the grid lines of every region
// (collected per colour and drawn in batches), the cells through DrawCell,
// the focus marks, the empty areas and the contra rows and columns; and the
// line colours.
#include <algorithm>

#include "grid/editors/ButtonPainting.h"
#include "grid/grid/DBGridXoRoutines.h"
#include "grid/grid/DBGridXoSelection.h"
#include "grid/grid/GridsXo.h"
#include "platform/ui/GraphUtil.h"

// ---------------------------------------------------------------------------
// Line colours

TGridLineColorsXo::TGridLineColorsXo(TCustomGridXo* grid) : FGrid(grid) {
  // clDefault marks a colour as not set, so a new object answers with the fallbacks until a colour
  // is stored.
  std::fill(std::begin(FColors), std::end(FColors), clDefault);
}

TColor TGridLineColorsXo::StoredOr(TGridLineColorXo which, TColor fallback) const {
  // The fallback is worked out at each call, so changing one stored colour also changes those that
  // lean on it and have none of their own.
  const TColor stored = Stored(which);
  return stored == clDefault ? fallback : stored;
}

TColor TGridLineColorsXo::GetFixedLinesColor() const {
  return StoredOr(TGridLineColorXo::FixedLines, clGray);
}

TColor TGridLineColorsXo::GetDataLinesColor() const {
  const TColor stored = Stored(TGridLineColorXo::DataLines);
  if (stored != clDefault)
    return stored;
  // Silver lines would vanish on a silver grid, so gray takes over there. Both sides go through
  // ColorToRGB because the grid's colour may be a system colour that resolves to the same shade.
  return ColorToRGB(FGrid->Color()) == ColorToRGB(clSilver) ? clGray : clSilver;
}

TColor TGridLineColorsXo::GetCellLinesColor(Integer aCol, Integer aRow) const {
  // Frozen cells belong to the fixed ones by index but take data colours: with FixedCols 2 and
  // FrozenColCount 1, column 0 is fixed and column 1 is data. This test comes first, so a contra
  // cell that lies in a fixed row or column also gets the fixed colour.
  if (aCol < FGrid->FixedCols() - FGrid->FrozenColCount() ||
      aRow < FGrid->FixedRows() - FGrid->FrozenRowCount())
    return GetFixedLinesColor();
  if (aCol < FGrid->ColCount() && aRow < FGrid->RowCount())
    return GetDataLinesColor();
  // Rows are asked before columns, which gives the corner cells, beyond both counts, the colour of
  // the contra rows.
  if (aRow >= FGrid->RowCount())
    return GetContraRowsLinesColor();
  return GetContraColsLinesColor();
}

TColor TGridLineColorsXo::GetVertBoundaryLineColor(Integer aCol) const {
  // Only the index just past the data, ColCount, names the border to the contra columns; the same
  // holds for RowCount in the method for rows below.
  return aCol == FGrid->ColCount() ? GetContraColsSeparatorColor() : GetDataLinesColor();
}

TColor TGridLineColorsXo::GetHorzBoundaryLineColor(Integer aRow) const {
  return aRow == FGrid->RowCount() ? GetContraRowsSeparatorColor() : GetDataLinesColor();
}

TColor TGridLineColorsXo::GetFrozenVertLineColor(Integer aCol) const {
  // The last fixed column is a frozen one whenever any are frozen, so its right line is the border
  // to the scrolling columns.
  if (FGrid->FrozenColCount() > 0 && aCol == FGrid->FixedCols() - 1)
    return GetFrozenColsSeparatorColor();
  return GetDataLinesColor();
}

TColor TGridLineColorsXo::GetFrozenHorzLineColor(Integer aRow) const {
  if (FGrid->FrozenRowCount() > 0 && aRow == FGrid->FixedRows() - 1)
    return GetFixedLinesColor();
  return GetDataLinesColor();
}

TColor TGridLineColorsXo::GetSpareLinesColorA() const {
  return StoredOr(TGridLineColorXo::SpareA, GetFixedLinesColor());
}
TColor TGridLineColorsXo::GetTitleInnerLinesColor() const {
  return StoredOr(TGridLineColorXo::TitleInnerLines, GetFixedLinesColor());
}
TColor TGridLineColorsXo::GetSpareLinesColorB() const {
  return StoredOr(TGridLineColorXo::SpareB, GetDataLinesColor());
}
TColor TGridLineColorsXo::GetSpareLinesColorC() const {
  return StoredOr(TGridLineColorXo::SpareC, GetDataLinesColor());
}
TColor TGridLineColorsXo::GetSpareLinesColorD() const {
  return StoredOr(TGridLineColorXo::SpareD, GetDataLinesColor());
}
TColor TGridLineColorsXo::GetSpareLinesColorE() const {
  return StoredOr(TGridLineColorXo::SpareE, GetDataLinesColor());
}
TColor TGridLineColorsXo::GetFrozenColsSeparatorColor() const {
  // Fallbacks chain: with nothing stored here, GetFixedLinesColor answers, and with nothing stored
  // there either the result is clGray.
  return StoredOr(TGridLineColorXo::FrozenColsSeparator, GetFixedLinesColor());
}
TColor TGridLineColorsXo::GetSpareLinesColorF() const {
  return StoredOr(TGridLineColorXo::SpareF, GetFixedLinesColor());
}
TColor TGridLineColorsXo::GetSpareLinesColorG() const {
  return StoredOr(TGridLineColorXo::SpareG, GetDataLinesColor());
}
TColor TGridLineColorsXo::GetSpareLinesColorH() const {
  return StoredOr(TGridLineColorXo::SpareH, GetDataLinesColor());
}
TColor TGridLineColorsXo::GetContraRowsLinesColor() const {
  return StoredOr(TGridLineColorXo::ContraRowsLines, GetDataLinesColor());
}
TColor TGridLineColorsXo::GetSpareLinesColorI() const {
  return StoredOr(TGridLineColorXo::SpareI, GetDataLinesColor());
}
TColor TGridLineColorsXo::GetSpareLinesColorJ() const {
  return StoredOr(TGridLineColorXo::SpareJ, GetDataLinesColor());
}
TColor TGridLineColorsXo::GetContraColsLinesColor() const {
  return StoredOr(TGridLineColorXo::ContraColsLines, GetDataLinesColor());
}
TColor TGridLineColorsXo::GetContraColsSeparatorColor() const {
  return StoredOr(TGridLineColorXo::ContraColsSeparator, GetFixedLinesColor());
}
TColor TGridLineColorsXo::GetContraRowsSeparatorColor() const {
  return StoredOr(TGridLineColorXo::ContraRowsSeparator, GetFixedLinesColor());
}

// ---------------------------------------------------------------------------
// Lines cache

TGridLinesCacheXo::TLines& TGridLinesCacheXo::FindOrAddLines(TColor color) {
  // The returned reference is meant to be used at once, as AddLine does, because a later push_back
  // may move the elements it points into.
  for (TLines& lines : FLines)
    if (lines.Color == color)
      return lines;
  FLines.push_back(TLines{color, {}});
  return FLines.back();
}

void TGridLinesCacheXo::AddLine(TColor color, Integer x1, Integer y1, Integer x2, Integer y2) {
  TLines& lines = FindOrAddLines(color);
  lines.Points.push_back(TPoint{x1, y1});
  lines.Points.push_back(TPoint{x2, y2});
}

void TGridLinesCacheXo::DrawAll(TCustomGridXo* grid, TCanvas* canvas) {
  for (const TLines& lines : FLines) {
    canvas->Pen()->SetColor(lines.Color);
    // Each polyline has two points, so one call draws all lines of a colour: 6 points give counts
    // {2, 2, 2}. The entries stay afterwards; DrawLines clears them before the next region.
    const std::vector<Integer> counts(lines.Points.size() / 2, 2);
    grid->CanvasPolyPolyline(lines.Points.data(), counts.data(),
                             static_cast<Integer>(lines.Points.size()));
  }
}

void TCustomGridXo::CanvasPolyline(const TPoint* points, Integer count) {
  if (!IsRightToLeft()) {
    Canvas()->Polyline(points, count);
    return;
  }
  // On the mirrored canvas x grows to the left, and a pixel at x would land one place too far
  // right; adding 1 to x makes up for it. The caller's points are const, so a copy is shifted.
  std::vector<TPoint> moved(points, points + count);
  for (TPoint& p : moved)
    ++p.X;
  Canvas()->Polyline(moved.data(), count);
}

void TCustomGridXo::CanvasPolyPolyline(const TPoint* points, const Integer* counts,
                                       Integer pointCount) {
  // Works only for lines of two points each, as the callers here build them; the count handed on
  // is the number of lines, not of points.
  const Integer lines = pointCount / 2;
  if (!IsRightToLeft()) {
    Canvas()->PolyPolyline(points, counts, lines);
    return;
  }
  std::vector<TPoint> moved(points, points + pointCount);
  for (TPoint& p : moved)
    ++p.X;
  Canvas()->PolyPolyline(moved.data(), counts, lines);
}

// ---------------------------------------------------------------------------
// Cell borders and frames

void TCustomGridXo::GetCellBorderLines(Integer, Integer, TGridCellBorderTypeXo borderType,
                                       bool& draw, TColor&, bool& extend) {
  if (borderType == gcbRight || borderType == gcbLeft) {
    // The cell itself is not looked at and the colour is left as the caller set it. A line is
    // extended over the crossing pixel only if lines of the other direction are drawn, since
    // otherwise there is no crossing to fill.
    draw = FGridOptions.Contains(goVertLine);
    extend = FGridOptions.Contains(goHorzLine);
  } else {
    draw = FGridOptions.Contains(goHorzLine);
    extend = FGridOptions.Contains(goVertLine);
  }
}

void TCustomGridXo::Paint3DFrame(TRect rect, bool bottomRight, bool topLeft, bool pressed,
                                 bool down) {
  TCanvas* canvas = Canvas();
  const bool rtl = IsRightToLeft();
  Integer saved = 0;
  if (rtl) {
    // Drawn on the device, where the cell's left and right sides have
    // exchanged places.
    const TPoint a = canvas->LogicalToDevice(TPoint{rect.Left, rect.Top});
    // Both corners are converted while the mirror is still in force. The mirrored X values come
    // out in reverse order, so min and max turn them back into a proper rectangle.
    const TPoint b = canvas->LogicalToDevice(TPoint{rect.Right, rect.Bottom});
    rect = Rect(std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y));
    saved = canvas->SaveDC();
    canvas->SetWindowOrg(TPoint{0, 0});
    canvas->SetMapMode(MM_TEXT);
  }
  const Cardinal nearSide = rtl ? BF_RIGHT : BF_LEFT;
  const Cardinal farSide = rtl ? BF_LEFT : BF_RIGHT;
  const Cardinal edge = pressed || down ? BDR_SUNKENINNER : BDR_RAISEDINNER;
  const Cardinal nearSides = BF_TOP | (topLeft ? nearSide : 0);
  TryFinally(
      [&] {
        if (!FFlat) {
          TRect r = rect;
          // Two passes are needed when a side is left out: the first draws the top with the near
          // side, the second the bottom with the far side.
          if (bottomRight && topLeft) {
            DrawEdge(canvas->Handle(), r, edge, BF_RECT);
          } else {
            DrawEdge(canvas->Handle(), r, edge, nearSides);
            r = rect;
            DrawEdge(canvas->Handle(), r, edge, BF_BOTTOM | (bottomRight ? farSide : 0));
          }
          return;
        }
        // Flat: the cell's own bottom (and far side) pixels take the cell
        // colour.
        canvas->Pen()->SetColor(canvas->Brush()->Color());
        canvas->MoveTo(rect.Left, rect.Bottom - 1);
        canvas->LineTo(rect.Right, rect.Bottom - 1);
        if (bottomRight) {
          const Integer x = rtl ? rect.Left : rect.Right - 1;
          canvas->MoveTo(x, rect.Top - 1);
          canvas->LineTo(x, rect.Bottom);
        }
        TRect r = rect;
        DrawEdge(canvas->Handle(), r, edge, nearSides);
      },
      [&] {
        // SaveDC was called only under right-to-left reading, so only then is there a state to
        // restore; it brings back the mirror for the cells still to come.
        if (rtl)
          canvas->RestoreDC(saved);
      });
}

// ---------------------------------------------------------------------------
// Out-boundary bands

void TCustomGridXo::DrawOutBoundaryData() {
  TRect r;
  // SideRect tells by its result whether the side has a band to draw; the sides are numbered 0
  // top, 1 left, 2 bottom, 3 right.
  if (FOutBoundaryData->SideRect(r, 0))
    DrawOutBoundaryTop(r);
  if (FOutBoundaryData->SideRect(r, 1))
    DrawOutBoundaryLeft(r);
  if (FOutBoundaryData->SideRect(r, 2))
    DrawOutBoundaryBottom(r);
  if (FOutBoundaryData->SideRect(r, 3))
    DrawOutBoundaryRight(r);
}

void TCustomGridXo::DrawOutBoundaryTop(const TRect& rect) {
  Canvas()->Brush()->SetColor(FFixedColor);
  Canvas()->FillRect(rect);
}
void TCustomGridXo::DrawOutBoundaryLeft(const TRect& rect) {
  DrawOutBoundaryTop(rect);
}
void TCustomGridXo::DrawOutBoundaryBottom(const TRect& rect) {
  DrawOutBoundaryTop(rect);
}
void TCustomGridXo::DrawOutBoundaryRight(const TRect& rect) {
  DrawOutBoundaryTop(rect);
}

// ---------------------------------------------------------------------------
// Lines

void TCustomGridXo::DrawLines(bool doHorz, bool doVert, Integer startCol, Integer startRow,
                              const TRect& region, TColor onColor, TColor offColor,
                              const TGridDrawInfoXo& drawInfo) {
  // The cache is a field shared by all regions, so lines left from the region before would be
  // drawn again without this.
  FLinesCache.Clear();
  // Only the lines of cells inside the area being painted are drawn.
  const TRect clip = Canvas()->ClipRect();
  Integer x = region.Left;
  for (Integer col = startCol; x < region.Right - 1 && col < FColCount; ++col) {
    const Integer width = ShownExtent(ColWidths(col), drawInfo.Horz.LineWidth);
    // A column outside the clip box is skipped, but x still advances, or each later line would be
    // misplaced. The extra 1 counts the line's own pixel after the cell.
    if (x > clip.Right || x + width + 1 < clip.Left) {
      x += width + drawInfo.Horz.LineWidth;
      continue;
    }
    Integer y = region.Top;
    for (Integer row = startRow; y < region.Bottom - 1 && row < FRowCount; ++row) {
      const Integer height = ShownExtent(RowHeights(row), drawInfo.Vert.LineWidth);
      if (y > clip.Bottom || y + height + 1 < clip.Top) {
        y += height + drawInfo.Vert.LineWidth;
        continue;
      }
      // doVert picks just the colour; whether a line appears is up to GetCellBorderLines, which
      // receives the colour by reference and can replace it. The three values are set anew for
      // each border so that nothing carries over from the other one.
      TColor color = doVert ? onColor : offColor;
      bool draw = false;
      bool extend = true;
      GetCellBorderLines(col, row, gcbRight, draw, color, extend);
      // The end point of a line is not painted. For a cell at (0, 0), 50 wide and 20 high, the
      // right line runs from (50, 0) to (50, 21) and covers rows 0 to 20; without the extension it
      // stops at row 19 and leaves the crossing pixel (50, 20) alone.
      if (draw)
        FLinesCache.AddLine(color, x + width, y, x + width, y + height + (extend ? 1 : 0));
      color = doHorz ? onColor : offColor;
      draw = false;
      extend = true;
      GetCellBorderLines(col, row, gcbBottom, draw, color, extend);
      if (draw)
        FLinesCache.AddLine(color, x, y + height, x + width + (extend ? 1 : 0), y + height);
      y += height + drawInfo.Vert.LineWidth;
    }
    x += width + drawInfo.Horz.LineWidth;
  }
  FLinesCache.DrawAll(this, Canvas());
}

void TCustomGridXo::DrawSeparator(TColor color, Integer x1, Integer y1, Integer x2, Integer y2) {
  Canvas()->Pen()->SetColor(color);
  // CanvasPolyline is used rather than the canvas itself, because it makes the one pixel
  // correction under right-to-left reading. The end point is not painted here either.
  const TPoint points[2] = {{x1, y1}, {x2, y2}};
  CanvasPolyline(points, 2);
}

namespace {

// Runs paint with the canvas clipped to rect (when clip), restoring the
// clip region afterwards.
template <class Body>
void WithClip(TCanvas* canvas, bool clip, const TRect& rect, Body&& body) {
  if (!clip) {
    body();
    return;
  }
  // The clip is restored even if body throws, and calls can nest: IntersectClipRect only narrows
  // the region set by an outer call.
  const Integer saved = canvas->SaveDC();
  canvas->IntersectClipRect(rect);
  TryFinally(body, [&] { canvas->RestoreDC(saved); });
}

}  // namespace

void TCustomGridXo::PaintLines(const TGridDrawInfoXo& info) {
  const TGridAxisDrawInfoXo& h = info.Horz;
  const TGridAxisDrawInfoXo& v = info.Vert;
  const bool fixedHorz = FGridOptions.Contains(goFixedHorzLine);
  const bool fixedVert = FGridOptions.Contains(goFixedVertLine);
  // Columns below frozenCol are truly fixed, those from it up to FFixedCols - 1 are frozen; the
  // same goes for the rows. FFixedCols 3 with FFrozenColCount 2 gives frozenCol 1.
  const Integer frozenCol = std::max(0, FFixedCols - FFrozenColCount);
  const Integer frozenRow = std::max(0, FFixedRows - FFrozenRowCount);
  TGridLineColorsXo& colors = *FGridLineColors;
  auto fixedRegion = [&](const TRect& r, Integer col, Integer row) {
    // One colour is used for a whole region, taken from its first cell, so a region must not mix
    // fixed, data and contra cells. Where the fixed lines are switched off, FFixedColor takes the
    // place of the line colour.
    DrawLines(fixedHorz, fixedVert, col, row, r, colors.GetCellLinesColor(col, row), FFixedColor,
              info);
  };
  fixedRegion(Rect(h.NearMargin, v.NearMargin, h.FixedEnd, v.FrozenStart), 0, 0);
  fixedRegion(Rect(h.NearMargin, v.FrozenStart, h.FrozenStart, v.FixedEnd), 0, frozenRow);
  fixedRegion(Rect(h.FrozenStart, v.FrozenStart, h.FixedEnd - 1, v.FixedEnd - 1), frozenCol,
              frozenRow);
  if (FFrozenRowCount > 0)
    DrawSeparator(colors.GetFrozenHorzLineColor(FFixedRows - 1), h.FrozenStart, v.FixedEnd - 1,
                  h.FixedEnd, v.FixedEnd - 1);
  if (FFrozenColCount > 0)
    DrawSeparator(colors.GetFrozenVertLineColor(FFixedCols - 1), h.FixedEnd - 1, v.FrozenStart,
                  h.FixedEnd - 1, v.FixedEnd);
  // With a pixel offset the first scrolling column starts at ScrollStart, left of FixedEnd.
  // Clipping at FixedEnd keeps its hidden part from running over the fixed columns; without an
  // offset there is nothing to cut and no clip is set.
  WithClip(Canvas(), FLeftColOffset > 0, Rect(h.FixedEnd, 0, h.CellsEnd, v.FixedEnd), [&] {
    fixedRegion(Rect(h.ScrollStart, v.NearMargin, h.CellsEnd, v.FrozenStart), FTopLeft.X, 0);
    fixedRegion(Rect(h.ScrollStart, v.FrozenStart, h.CellsEnd, v.FixedEnd), FTopLeft.X, frozenRow);
    if (FFrozenRowCount > 0)
      DrawSeparator(colors.GetFrozenHorzLineColor(FFixedRows - 1), h.FixedEnd, v.FixedEnd - 1,
                    h.CellsEnd, v.FixedEnd - 1);
  });
  WithClip(Canvas(), FTopRowOffset > 0, Rect(0, v.FixedEnd, h.FixedEnd, v.CellsEnd), [&] {
    fixedRegion(Rect(h.NearMargin, v.ScrollStart, h.FrozenStart, v.CellsEnd), 0, FTopLeft.Y);
    if (FFrozenColCount > 0) {
      fixedRegion(Rect(h.FrozenStart, v.ScrollStart, h.FixedEnd - 1, v.CellsEnd), frozenCol,
                  FTopLeft.Y);
      DrawSeparator(colors.GetFrozenVertLineColor(FFixedCols - 1), h.FixedEnd - 1, v.ScrollStart,
                    h.FixedEnd - 1, v.CellsEnd);
    }
  });
  WithClip(Canvas(), FLeftColOffset > 0 || FTopRowOffset > 0,
           Rect(h.FixedEnd, v.FixedEnd, h.CellsEnd, v.CellsEnd), [&] {
             DrawLines(FGridOptions.Contains(goHorzLine), FGridOptions.Contains(goVertLine),
                       FTopLeft.X, FTopLeft.Y,
                       Rect(h.ScrollStart, v.ScrollStart, h.CellsEnd, v.CellsEnd),
                       colors.GetCellLinesColor(FTopLeft.X, FTopLeft.Y), FPaintColor, info);
           });
}

// ---------------------------------------------------------------------------
// Cells

void TCustomGridXo::DrawCells(Integer aCol, Integer aRow, Integer startX, Integer startY,
                              Integer stopX, Integer stopY, TColor color,
                              TGridDrawState includeDrawState, const TGridDrawInfoXo& drawInfo,
                              const TRect& clipBox, bool contra) {
  TCanvas* canvas = Canvas();
  const bool rowSelect = FGridOptions.Contains(goRowSelect);
  const bool designing = ComponentState().Contains(csDesigning);
  const bool active = IsActiveControl();
  const bool fixedLines =
      FGridOptions.Contains(goFixedVertLine) || FGridOptions.Contains(goFixedHorzLine);
  // No frame per cell with goRowSelect, where PaintMirrorable draws one around the selection, nor
  // when the editor is permanently open over the current cell.
  const bool focusFrames =
      FDefaultCellDrawing && !designing && !rowSelect &&
      !(FGridOptions.Contains(goEditing) && FGridOptions.Contains(goAlwaysShowEditor));
  const bool highlightFocused =
      FGridOptions.Contains(goDrawFocusSelected) || FGridOptions.Contains(goRowSelect);
  const TGridRect selection = Selection();
  // Contra cells follow the data cells in the same numbering, so painting them only takes a higher
  // limit. For the data regions the limit stops the loop before it runs into them.
  const Integer rowLimit = contra ? FullRowCount() : FRowCount;
  const Integer colLimit = contra ? FullColCount() : FColCount;
  const Integer hLine = drawInfo.Horz.LineWidth;
  const Integer vLine = drawInfo.Vert.LineWidth;
  // Cells (with their lines) wholly outside the area being painted are
  // skipped: a scroll step paints only the rows it uncovered.
  Integer y = startY;
  for (Integer row = aRow; y < stopY && row < rowLimit; ++row) {
    const Integer height = ShownExtent(RowHeights(row), vLine);
    if (y > clipBox.Bottom || y + height + vLine < clipBox.Top) {
      y += height + vLine;
      continue;
    }
    Integer x = startX;
    for (Integer col = aCol; x < stopX && col < colLimit; ++col) {
      const Integer width = ShownExtent(ColWidths(col), hLine);
      if (width > 0 && (x > clipBox.Right || x + width + hLine < clipBox.Left)) {
        x += width + hLine;
        continue;
      }
      if (width > 0) {
        TRect where = Rect(x, y, x + width, y + height);
        TGridDrawState state = includeDrawState;
        // Contra cells get none of the states for current, selected or hot-tracked cells; they
        // keep the state passed in, and a visibility test is made instead.
        if (contra) {
          if (!canvas->RectVisible(where)) {
            x += width + hLine;
            continue;
          }
        } else {
          if (col == FHotTrackCell.X && row == FHotTrackCell.Y)
            state.Include(gdHotTrack);
          // With goRowSelect each cell of the current row from the first frozen column on counts
          // as current, since FCurrent.X only holds FFixedCols there.
          if (row == FCurrent.Y &&
              ((rowSelect && col >= FFixedCols - FFrozenColCount) || col == FCurrent.X))
            state.Include(gdCurrent);
          if (state.Contains(gdCurrent) && active)
            state.Include(gdFocused);
          if (PointInGridRect(col, row, selection))
            state.Include(gdSelected);
          bool draw = false;
          bool extend = true;
          TColor lineColor = clDefault;
          // Where no line will be drawn, the cell grows over the line's pixels; otherwise the gap
          // between the cells would keep old content.
          GetCellBorderLines(col, row, gcbRight, draw, lineColor, extend);
          if (!draw)
            where.Right += hLine;
          draw = false;
          GetCellBorderLines(col, row, gcbBottom, draw, lineColor, extend);
          if (!draw)
            where.Bottom += vLine;
        }
        if (FDefaultCellDrawing) {
          // The font is assigned anew for each cell, because the one before may have left
          // clHighlightText or a change made by DrawCell.
          canvas->Font()->Assign(Font());
          // The focused cell of a selection stays in its normal colour unless goDrawFocusSelected
          // or goRowSelect is set: in a selected range of three cells, two are highlighted and the
          // focused one stands out from them.
          if (state.Contains(gdSelected) && (!state.Contains(gdFocused) || highlightFocused)) {
            canvas->Brush()->SetColor(clHighlight);
            canvas->Font()->SetColor(clHighlightText);
          } else {
            canvas->Brush()->SetColor(color);
          }
          canvas->FillRect(where);
        }
        TRect visible;
        if (gridrect::Intersect(visible, where, clipBox))
          DrawCell(col, row, where, state);
        if (FDefaultCellDrawing && state.Contains(gdFixed) && Ctl3D() && fixedLines) {
          TRect frame = where;
          // At least one of the two options is on, as fixedLines requires, so a single branch is
          // enough: the frame covers the pixels of whichever line is off.
          if (!FGridOptions.Contains(goFixedVertLine))
            frame.Right += hLine;
          else if (!FGridOptions.Contains(goFixedHorzLine))
            frame.Bottom += vLine;
          Paint3DFrame(frame, true, true, false, false);
        }
        // DrawFocusRect inverts pixels, so it comes after the cell's content and must run just
        // once; a second call would wipe the frame out.
        if (focusFrames && state.Contains(gdFocused))
          canvas->DrawFocusRect(where);
      }
      x += width + hLine;
    }
    y += height + vLine;
  }
}

void TCustomGridXo::PaintCells(const TGridDrawInfoXo& info, const TRect& clipBox) {
  const TGridAxisDrawInfoXo& h = info.Horz;
  const TGridAxisDrawInfoXo& v = info.Vert;
  const Integer frozenCol = std::max(0, FFixedCols - FFrozenColCount);
  const Integer frozenRow = std::max(0, FFixedRows - FFrozenRowCount);
  const TGridDrawState fixed{gdFixed};
  const TGridDrawState none;
  // The regions match those of PaintLines. Fixed cells get gdFixed and FFixedColor, while frozen
  // cells are drawn like data, with no state and FPaintColor.
  auto cells = [&](Integer col, Integer row, Integer x1, Integer y1, Integer x2, Integer y2,
                   TColor color, TGridDrawState state) {
    DrawCells(col, row, x1, y1, x2, y2, color, state, info, clipBox, false);
  };
  cells(0, 0, h.NearMargin, v.NearMargin, h.FixedEnd, v.FrozenStart, FFixedColor, fixed);
  cells(0, frozenRow, h.NearMargin, v.FrozenStart, h.FrozenStart, v.FixedEnd, FFixedColor, fixed);
  cells(frozenCol, frozenRow, h.FrozenStart, v.FrozenStart, h.FixedEnd, v.FixedEnd, FPaintColor,
        none);
  WithClip(Canvas(), FLeftColOffset > 0, Rect(h.FixedEnd, 0, h.CellsEnd, v.FixedEnd), [&] {
    cells(FTopLeft.X, 0, h.ScrollStart, v.NearMargin, h.CellsEnd, v.FrozenStart, FFixedColor,
          fixed);
    cells(FTopLeft.X, frozenRow, h.ScrollStart, v.FrozenStart, h.CellsEnd, v.FixedEnd, FPaintColor,
          none);
  });
  WithClip(Canvas(), FTopRowOffset > 0, Rect(0, v.FixedEnd, h.FixedEnd, v.CellsEnd), [&] {
    cells(0, FTopLeft.Y, h.NearMargin, v.ScrollStart, h.FrozenStart, v.CellsEnd, FFixedColor,
          fixed);
    cells(frozenCol, FTopLeft.Y, h.FrozenStart, v.ScrollStart, h.FixedEnd, v.CellsEnd, FPaintColor,
          none);
  });
  WithClip(Canvas(), FLeftColOffset > 0 || FTopRowOffset > 0,
           Rect(h.FixedEnd, v.FixedEnd, h.CellsEnd, v.CellsEnd), [&] {
             cells(FTopLeft.X, FTopLeft.Y, h.ScrollStart, v.ScrollStart, h.CellsEnd, v.CellsEnd,
                   FPaintColor, none);
           });
}

void TCustomGridXo::PaintEmptyAreas(const TGridDrawInfoXo& info) {
  const TGridAxisDrawInfoXo& h = info.Horz;
  const TGridAxisDrawInfoXo& v = info.Vert;
  TCanvas* canvas = Canvas();
  canvas->Brush()->SetColor(FPaintColor);
  // The strip on the right ends at v.CellsEnd and the one below spans the full width, so the
  // corner is filled once. With near margins of 0, cells ending at (300, 200) and limits of (400,
  // 250), the right strip is (300, 0, 400, 200) and the lower one covers rows 200 to 249.
  if (h.CellsEnd < h.CellsLimit)
    canvas->FillRect(Rect(h.CellsEnd, v.NearMargin, h.CellsLimit, v.CellsEnd));
  if (v.CellsEnd < v.CellsLimit) {
    canvas->FillRect(Rect(h.NearMargin, v.CellsEnd, h.FixedEnd + 1, v.CellsLimit));
    canvas->FillRect(Rect(h.FixedEnd + 1, v.CellsEnd, h.CellsLimit, v.CellsLimit));
  }
}

// ---------------------------------------------------------------------------
// Extended vertical lines: below the last row, each line fades from its
// colour into the grid colour.

void TCustomGridXo::DrawExtendedLine(Integer x, TColor color, const TGridDrawInfoXo& drawInfo) {
  const Integer top = drawInfo.Vert.CellsEnd;
  const Integer bottom = drawInfo.Vert.ContraStart;
  if (bottom <= top)
    return;
  // The same shift by one pixel as in CanvasPolyline, so the fading part continues straight below
  // the grid line.
  const Integer at = IsRightToLeft() ? x + 1 : x;
  FillGradientRect(Canvas(), Rect(at, top, at + 1, bottom), color, FPaintColor);
}

void TCustomGridXo::PaintExtendedLines(const TGridDrawInfoXo& info) {
  TGridLineColorsXo& colors = *FGridLineColors;
  const Integer nonFrozen = std::max(0, FFixedCols - FFrozenColCount);
  Integer x = 0;
  for (Integer col = 0; col < FFixedCols; ++col) {
    // x stops at the column's line, is used, and then steps past it: shown widths of 40 and 60
    // with a line of 1 give lines at 40 and 101.
    x += ShownExtent(ColWidths(col), FGridLineWidth);
    const bool frozen = col >= nonFrozen;
    const TColor color =
        !frozen || col == FFixedCols - 1 ? colors.GetFixedLinesColor() : colors.GetDataLinesColor();
    DrawExtendedLine(x, color, info);
    x += FGridLineWidth;
  }
  x = info.Horz.ScrollStart;
  // A column that is only partly visible has its right line beyond the view, so the loop ends with
  // the last full one.
  for (Integer col = FTopLeft.X; col <= info.Horz.LastFullCell && col < FColCount; ++col) {
    x += ShownExtent(ColWidths(col), FGridLineWidth);
    DrawExtendedLine(x, colors.GetDataLinesColor(), info);
    x += FGridLineWidth;
  }
}

void TCustomGridXo::PaintExtendedContraLines(const TGridDrawInfoXo& info) {
  TGridLineColorsXo& colors = *FGridLineColors;
  Integer x = info.Horz.ContraStart;
  DrawExtendedLine(x, colors.GetFixedLinesColor(), info);
  // The last contra column is left out, so its right edge gets no line. With ContraStart 300, two
  // columns shown 50 wide and a line of 1, the lines are at 300 and 351.
  for (Integer col = FColCount; col < FullColCount() - 1; ++col) {
    x += FGridLineWidth + ShownExtent(ColWidths(col), FGridLineWidth);
    DrawExtendedLine(x, colors.GetDataLinesColor(), info);
  }
}

// ---------------------------------------------------------------------------
// Contra rows and columns

// Lines that cross the whole region, one axis at a time, each with a pen
// of GridLineWidth.
void TCustomGridXo::DrawContraLines(bool doHorz, bool doVert, Integer startCol, Integer startRow,
                                    const TRect& region, TColor onColor, TColor offColor,
                                    const TGridDrawInfoXo& drawInfo) {
  TCanvas* canvas = Canvas();
  // Other line drawing here sets only the pen's colour, so a thick pen left behind would widen the
  // lines drawn later.
  const Integer savedWidth = canvas->Pen()->Width();
  const TColor savedColor = canvas->Pen()->Color();
  canvas->Pen()->SetWidth(FGridLineWidth);
  const Integer hLine = drawInfo.Horz.LineWidth;
  const Integer vLine = drawInfo.Vert.LineWidth;
  std::vector<TPoint> points;
  if (hLine > 0) {
    Integer col = startCol;
    // A thick pen paints to both sides of its path, so half the line width is added to centre it
    // in the gap: a cell 50 wide with a line of 3 gives x 51, and the pen covers 50 to 52.
    Integer x = region.Left + ShownExtent(ColWidths(col), hLine) + hLine / 2;
    while (x < region.Right && col < FullColCount()) {
      points.push_back(TPoint{x, region.Top});
      points.push_back(TPoint{x, region.Bottom});
      ++col;
      x += ShownExtent(ColWidths(col), hLine) + hLine;
    }
    // With the option off, the lines are still drawn in offColor, for which the callers pass the
    // background colour, so the gap is painted over.
    canvas->Pen()->SetColor(doVert ? onColor : offColor);
    const std::vector<Integer> counts(points.size() / 2, 2);
    CanvasPolyPolyline(points.data(), counts.data(), static_cast<Integer>(points.size()));
  }
  points.clear();
  if (vLine > 0) {
    Integer row = startRow;
    Integer y = region.Top + ShownExtent(RowHeights(row), vLine) + vLine / 2;
    while (y < region.Bottom && row < FullRowCount()) {
      points.push_back(TPoint{region.Left, y});
      points.push_back(TPoint{region.Right, y});
      ++row;
      y += ShownExtent(RowHeights(row), vLine) + vLine;
    }
    canvas->Pen()->SetColor(doHorz ? onColor : offColor);
    const std::vector<Integer> counts(points.size() / 2, 2);
    CanvasPolyPolyline(points.data(), counts.data(), static_cast<Integer>(points.size()));
  }
  canvas->Pen()->SetWidth(savedWidth);
  canvas->Pen()->SetColor(savedColor);
}

void TCustomGridXo::PaintContra(const TGridDrawInfoXo& info, const TRect& clipBox) {
  const TGridAxisDrawInfoXo& h = info.Horz;
  const TGridAxisDrawInfoXo& v = info.Vert;
  const bool fixedHorz = FGridOptions.Contains(goFixedHorzLine);
  const bool fixedVert = FGridOptions.Contains(goFixedVertLine);
  const bool dataHorz = FGridOptions.Contains(goHorzLine);
  const bool dataVert = FGridOptions.Contains(goVertLine);
  const Integer frozenCol = std::max(0, FFixedCols - FFrozenColCount);
  const Integer frozenRow = std::max(0, FFixedRows - FFrozenRowCount);
  const bool anyOffset = FLeftColOffset > 0 || FTopRowOffset > 0;
  TGridLineColorsXo& colors = *FGridLineColors;
  TCanvas* canvas = Canvas();
  const TGridDrawState fixed{gdFixed};
  const TGridDrawState none;
  auto cells = [&](Integer col, Integer row, Integer x1, Integer y1, Integer x2, Integer y2,
                   TColor color, TGridDrawState state) {
    DrawCells(col, row, x1, y1, x2, y2, color, state, info, clipBox, true);
  };
  // The boundary line itself takes the pixel at cv or ch; the contra cells begin one further on,
  // hence the cv + 1 and ch + 1 below.
  const Integer cv = v.ContraStart;
  const Integer ch = h.ContraStart;
  if (FContraRowCount > 0 && (h.LineWidth > 0 || v.LineWidth > 0)) {
    DrawContraLines(fixedHorz, fixedVert, 0, FRowCount, Rect(0, cv + 1, h.FrozenStart, v.FarLimit),
                    colors.GetCellLinesColor(0, FRowCount), FFixedColor, info);
    DrawContraLines(fixedHorz, fixedVert, frozenCol, FRowCount,
                    Rect(h.FrozenStart, cv + 1, h.FixedEnd - 1, v.FarLimit),
                    colors.GetCellLinesColor(frozenCol, FRowCount), FFixedColor, info);
    if (FFrozenColCount > 0)
      DrawSeparator(colors.GetFrozenVertLineColor(FFixedCols - 1), h.FixedEnd - 1, cv + 1,
                    h.FixedEnd - 1, v.FarLimit);
    DrawSeparator(colors.GetHorzBoundaryLineColor(FRowCount), 0, cv, h.FixedEnd, cv);
    WithClip(canvas, anyOffset, Rect(h.FixedEnd, cv, h.CellsEnd, v.FarLimit), [&] {
      DrawContraLines(dataHorz, dataVert, FTopLeft.X, FRowCount,
                      Rect(h.ScrollStart, cv + 1, h.CellsEnd, v.FarLimit),
                      colors.GetCellLinesColor(FTopLeft.X, FRowCount), FPaintColor, info);
      DrawSeparator(colors.GetHorzBoundaryLineColor(FRowCount), h.ScrollStart, cv, h.CellsEnd, cv);
    });
  }
  if (FContraColCount > 0 && (h.LineWidth > 0 || v.LineWidth > 0)) {
    DrawContraLines(fixedHorz, fixedVert, FColCount, 0, Rect(ch + 1, 0, h.FarLimit, v.FrozenStart),
                    colors.GetCellLinesColor(FColCount, 0), FFixedColor, info);
    DrawContraLines(fixedHorz, fixedVert, FColCount, frozenRow,
                    Rect(ch + 1, v.FrozenStart, h.FarLimit, v.FixedEnd - 1),
                    colors.GetCellLinesColor(FColCount, frozenRow), FFixedColor, info);
    if (FFrozenRowCount > 0)
      DrawSeparator(colors.GetVertBoundaryLineColor(FColCount), ch + 1, v.FixedEnd - 1, h.FarLimit,
                    v.FixedEnd - 1);
    DrawSeparator(colors.GetVertBoundaryLineColor(FColCount), ch, 0, ch, v.FixedEnd);
    DrawContraLines(dataHorz, dataVert, FColCount, FTopLeft.Y,
                    Rect(ch + 1, v.FixedEnd, h.FarLimit, v.CellsEnd),
                    colors.GetCellLinesColor(FColCount, FTopLeft.Y), FPaintColor, info);
    DrawSeparator(colors.GetVertBoundaryLineColor(FColCount), ch, v.FixedEnd, ch, v.CellsEnd);
    // The corner where both kinds meet belongs to neither band, so it needs its own lines, its own
    // borders and, further down, its own cells.
    if (FContraRowCount > 0) {
      DrawContraLines(dataHorz, dataVert, FColCount, FRowCount,
                      Rect(ch + 1, cv + 1, h.FarLimit, v.FarLimit),
                      colors.GetCellLinesColor(FColCount, FRowCount), FPaintColor, info);
      DrawSeparator(colors.GetVertBoundaryLineColor(FColCount), ch, cv, ch, v.FarLimit);
      DrawSeparator(colors.GetHorzBoundaryLineColor(FRowCount), ch, cv, h.FarLimit, cv);
    }
  }
  if (FContraRowCount > 0) {
    // When both kinds are present, each band is clipped at the corner so that a cell reaching past
    // it cannot spill into the corner.
    WithClip(canvas, FContraColCount > 0, Rect(0, cv, ch, v.FarLimit), [&] {
      cells(0, FRowCount, 0, cv + 1, h.FrozenStart, v.FarLimit, FFixedColor, fixed);
      cells(frozenCol, FRowCount, h.FrozenStart, cv + 1, h.FixedEnd, v.FarLimit, FPaintColor, none);
      WithClip(canvas, anyOffset, Rect(h.FixedEnd, cv, h.CellsLimit, v.FarLimit), [&] {
        cells(FTopLeft.X, FRowCount, h.ScrollStart, cv + 1, h.CellsEnd, v.FarLimit, FPaintColor,
              none);
      });
    });
  }
  if (FContraColCount > 0) {
    WithClip(canvas, FContraRowCount > 0, Rect(ch, 0, h.FarLimit, v.CellsEnd), [&] {
      cells(FColCount, 0, ch + 1, 0, h.FarLimit, v.FrozenStart, FFixedColor, fixed);
      cells(FColCount, frozenRow, ch + 1, v.FrozenStart, h.FarLimit, v.FixedEnd, FPaintColor, none);
      cells(FColCount, FTopLeft.Y, ch + 1, v.FixedEnd, h.FarLimit, v.CellsEnd, FPaintColor, none);
    });
    if (FContraRowCount > 0)
      cells(FColCount, FRowCount, ch + 1, cv + 1, h.FarLimit, v.FarLimit, FPaintColor, none);
  }
  // Drawing cells has changed the brush, so the colour is set again before the gaps between the
  // data and the contra cells are filled.
  canvas->Brush()->SetColor(FPaintColor);
  if (FContraColCount > 0 && v.CellsEnd < v.CellsLimit)
    canvas->FillRect(Rect(ch, v.CellsEnd, h.FarLimit, v.CellsLimit));
  if (FContraRowCount > 0 && h.CellsEnd < h.CellsLimit)
    canvas->FillRect(Rect(h.CellsEnd, cv, ch, v.FarLimit));
  if (FContraColCount > 0 && ExtendsVertLines())
    PaintExtendedContraLines(info);
}

// ---------------------------------------------------------------------------
// Paint

void TCustomGridXo::ChangeGridOrientation(bool rightToLeft) {
  // Paint calls this in pairs: what true switches on, false must undo before the canvas is used
  // for anything else.
  SetCanvasMirroring(Canvas(), rightToLeft, ClientWidth(), ClientHeight());
}

// Under right-to-left reading the whole paint runs on a mirrored canvas:
// the cells are laid out left to right as always and appear right to left.
// The canvas maps clip rectangles through the mirror and answers its clip
// box normalised, so the same rectangles serve both directions.
void TCustomGridXo::Paint() {
  if (IsPaintLocked())
    return;
  const bool rtl = IsRightToLeft();
  if (rtl)
    ChangeGridOrientation(true);
  TryFinally([&] { PaintMirrorable(); },
             [&] {
               if (rtl)
                 ChangeGridOrientation(false);
             });
}

void TCustomGridXo::PaintMirrorable() {
  // FPaintColor is the background that the steps below fill with and fade into, so it is set
  // before any of them.
  FPaintColor = Color();
  FPaintFixedColor = FFixedColor;
  TGridDrawInfoXo info;
  CalcDrawInfo(info);
  TCanvas* canvas = Canvas();
  const bool contra = FContraColCount > 0 || FContraRowCount > 0;
  Integer saved = 0;
  if (contra) {
    saved = canvas->SaveDC();
    // Keeps cells and lines of the data part out of the contra bands, which are painted last and
    // without this clip.
    canvas->IntersectClipRect(Rect(0, 0, info.Horz.ContraStart, info.Vert.ContraStart));
  }
  // Taken after the clip above, so that DrawCells also skips cells that fall under the contra
  // bands.
  const TRect clipBox = canvas->ClipRect();
  DrawOutBoundaryData();
  if (info.Horz.LineWidth > 0 || info.Vert.LineWidth > 0)
    PaintLines(info);
  PaintCells(info, clipBox);
  if (!ComponentState().Contains(csDesigning) && FGridOptions.Contains(goRowSelect) &&
      FDefaultCellDrawing && Focused()) {
    TRect r;
    // DrawCells gives no frames under goRowSelect, so one frame goes around the whole selection,
    // after the cells are painted. Mirrored in a client area 400 wide, a rectangle from 10 to 110
    // becomes 290 to 390.
    BoxRect(Selection(), r, false);
    // BoxRect answers client coordinates; the canvas may be mirrored.
    if (IsRightToLeft())
      r = Rect(ClientWidth() - r.Right, r.Top, ClientWidth() - r.Left, r.Bottom);
    canvas->DrawFocusRect(r);
  }
  PaintEmptyAreas(info);
  if (ExtendsVertLines())
    PaintExtendedLines(info);
  if (contra) {
    // The restore has to come first: PaintContra draws beyond ContraStart and needs the clip box
    // as it is without the narrowing.
    canvas->RestoreDC(saved);
    PaintContra(info, canvas->ClipRect());
  }
}
