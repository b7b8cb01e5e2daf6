// The grid core: TCustomGridXo, a windowed control that shows a table of
// cells, scrolls it under fixed, frozen and trailing ("contra") rows and
// columns, keeps a current cell and a selection, hosts an in-place editor
// and paints every cell through the abstract DrawCell. It knows nothing of
// datasets; the data grid derives from it.
//
// Along each axis the indices run: fixed cells (0 .. FixedCount - 1, the
// last FrozenCount of them "frozen": they behave like data cells but do not
// scroll), scrollable cells (FixedCount .. Count - 1) and contra cells
// (Count .. Count + ContraCount - 1), anchored to the far side.
//
// The implementation is split by concern: GridsXo.cpp (model, counts and
// extents), GridsXoGeometry.cpp (draw info, hit tests, cell rectangles),
// GridsXoScrolling.cpp, GridsXoInput.cpp (selection, keys, mouse),
// GridsXoSizing.cpp (sizing and moving rows and columns), GridsXoPaint.cpp
// and GridsXoEditor.cpp (the in-place editor).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/Grids.h"
#include "platform/ui/Mask.h"

class TCustomGridXo;

RUNTIME_EXCEPTION(EInvalidGridOperationXo, Exception)

// ---------------------------------------------------------------------------
// Extents arrays: element 0 holds the number of entries that follow; entry
// i + 1 belongs to cell i. An empty array means "every cell has the default".

using TIntegerArray = std::vector<Integer>;

// The largest extents array the grid accepts.
constexpr Integer MaxGridExtentsSize = 134217725;

// Resizes by Amount entries at Index; every entry from Index on becomes
// Default (the values after Index are not kept).
void ModifyExtents(TIntegerArray& extents, Integer index, Integer amount, Integer defaultValue);
// Grows or shrinks to NewSize; only a new tail gets Default.
void UpdateExtents(TIntegerArray& extents, Integer newSize, Integer defaultValue);
// Takes the entry at FromIndex out and puts it in at ToIndex.
void MoveExtent(TIntegerArray& extents, Integer fromIndex, Integer toIndex);
bool CompareExtents(const TIntegerArray& a, const TIntegerArray& b);

// The normalised rectangle between two cells (smaller index left/top).
TGridRect GridRect(TGridCoord a, TGridCoord b);
inline bool PointInGridRect(Integer col, Integer row, const TGridRect& rect) {
  return col >= rect.Left && col <= rect.Right && row >= rect.Top && row <= rect.Bottom;
}

// Rectangle arithmetic of the grid's geometry (Right and Bottom exclusive).
namespace gridrect {
inline bool IsEmpty(const TRect& r) {
  return r.Right <= r.Left || r.Bottom <= r.Top;
}
// The common part of a and b; false (and an empty result) when none.
bool Intersect(TRect& result, const TRect& a, const TRect& b);
TRect Union(const TRect& a, const TRect& b);
}  // namespace gridrect

enum class TGridStateXo {
  gsNormal,
  gsSelecting,
  gsRowSizing,
  gsColSizing,
  gsRowMoving,
  gsColMoving
};
using enum TGridStateXo;

enum class TGridScrollDirectionItemXo { sdLeft, sdRight, sdUp, sdDown };
using enum TGridScrollDirectionItemXo;
using TGridScrollDirectionXo = TSet<TGridScrollDirectionItemXo>;

enum class TGridCellBorderTypeXo { gcbTop, gcbLeft, gcbBottom, gcbRight };
using enum TGridCellBorderTypeXo;

using TGridXoCellMouseEvent =
    std::function<void(TCustomGridXo* grid, TGridCoord cell, TMouseButton button, TShiftState shift,
                       Integer x, Integer y)>;
using TMovedEvent = std::function<void(TObject* sender, Integer fromIndex, Integer toIndex)>;

// The extent a row or column takes on screen, its line left aside. An
// extent of 0 hides the cell and keeps its line; a negative one gives up the
// line's pixels too, down to minus the line width (the data grid hides a
// column with -1, so that it takes nothing at all). Nothing lower counts, so
// that no cell reaches back over the one before it.
inline Integer ShownExtent(Integer extent, Integer lineWidth) {
  return extent < -lineWidth ? -lineWidth : extent;
}

// ---------------------------------------------------------------------------
// Draw info: where the parts of one axis lie in the client area, computed
// afresh for every use (see CalcDrawInfo).

struct TGridAxisDrawInfoXo {
  Integer LineWidth = 0;
  // Where the first scrollable cell would start.
  Integer FixedEnd = 0;
  // End of the last shown scrollable cell (with its line), at most CellsLimit.
  Integer CellsEnd = 0;
  // End of the area for normal cells (= ContraStart).
  Integer CellsLimit = 0;
  // Last scrollable cell that ends at or before CellsLimit.
  Integer LastFullCell = 0;
  Integer LastFullEnd = 0;
  Integer FixedCount = 0;
  Integer FirstScrollCell = 0;
  Integer CellCount = 0;
  Integer FrozenStart = 0;
  Integer FrozenCount = 0;
  Integer ContraCount = 0;
  Integer ContraStart = 0;
  Integer FarLimit = 0;
  Integer ClientExtent = 0;
  Integer VisibleEnd = 0;
  Integer FullCount = 0;
  Integer ScrollOffset = 0;
  Integer ScrollStart = 0;
  Integer NearMargin = 0;
  Integer FarMargin = 0;
  // The extents reader (ColWidths / RowHeights).
  const TIntegerArray* Extents = nullptr;
  Integer DefaultExtent = 0;

  // The cell's extent as shown (ShownExtent).
  Integer Extent(Integer index) const {
    if (Extents && !Extents->empty() && index >= 0 && index < (*Extents)[0])
      return ShownExtent((*Extents)[index + 1], LineWidth);
    return ShownExtent(DefaultExtent, LineWidth);
  }
  // Cell on this axis under a position (left-to-right rule), -1 for none.
  Integer CellAt(Integer position) const;
};

struct TGridDrawInfoXo {
  TGridAxisDrawInfoXo Horz;
  TGridAxisDrawInfoXo Vert;
};

// The margins around the cells (the data grid puts its grouping panel in
// the top band).
class TGridOutBoundaryDataXo : public TPersistent {
  RUNTIME_CLASS(TGridOutBoundaryDataXo, TPersistent)
 public:
  explicit TGridOutBoundaryDataXo(TCustomGridXo* grid) : FGrid(grid) {}
  TCustomGridXo* Grid() const { return FGrid; }
  Integer LeftIndent() const { return FLeftIndent; }
  Integer TopIndent() const { return FTopIndent; }
  Integer RightIndent() const { return FRightIndent; }
  Integer BottomIndent() const { return FBottomIndent; }
  void SetTopIndent(Integer value);
  bool LeftOwnsTopCorner = false;
  bool RightOwnsTopCorner = false;
  bool LeftOwnsBottomCorner = false;
  bool RightOwnsBottomCorner = false;
  // The band rectangle of a side (0 top, 1 left, 2 bottom, 3 right); false
  // when the band has no width.
  bool SideRect(TRect& rect, Integer side) const;
  void InvalidateSide(Integer side) const;

 private:
  TCustomGridXo* FGrid;
  Integer FLeftIndent = 0;
  Integer FTopIndent = 0;
  Integer FRightIndent = 0;
  Integer FBottomIndent = 0;
};

// ---------------------------------------------------------------------------
// Line colours. Every stored colour starts as clDefault (not set); the
// getters answer the rule of each colour. Descendants of the grid replace
// the object through CreateGridLineColors.

enum class TGridLineColorXo {
  FixedLines,
  DataLines,
  SpareA,
  TitleInnerLines,
  SpareB,
  SpareC,
  SpareD,
  SpareE,
  FrozenColsSeparator,
  SpareF,
  SpareG,
  SpareH,
  ContraRowsLines,
  SpareI,
  SpareJ,
  ContraColsLines,
  ContraColsSeparator,
  ContraRowsSeparator
};
constexpr int GridLineColorCountXo = 18;

class TGridLineColorsXo : public TPersistent {
  RUNTIME_CLASS(TGridLineColorsXo, TPersistent)
 public:
  explicit TGridLineColorsXo(TCustomGridXo* grid);
  TCustomGridXo* Grid() const { return FGrid; }
  TColor Stored(TGridLineColorXo which) const { return FColors[static_cast<int>(which)]; }
  void SetStored(TGridLineColorXo which, TColor value) { FColors[static_cast<int>(which)] = value; }

  virtual TColor GetFixedLinesColor() const;
  virtual TColor GetDataLinesColor() const;
  virtual TColor GetCellLinesColor(Integer aCol, Integer aRow) const;
  virtual TColor GetVertBoundaryLineColor(Integer aCol) const;
  virtual TColor GetHorzBoundaryLineColor(Integer aRow) const;
  virtual TColor GetFrozenVertLineColor(Integer aCol) const;
  virtual TColor GetFrozenHorzLineColor(Integer aRow) const;
  virtual TColor GetSpareLinesColorA() const;
  virtual TColor GetTitleInnerLinesColor() const;
  virtual TColor GetSpareLinesColorB() const;
  virtual TColor GetSpareLinesColorC() const;
  virtual TColor GetSpareLinesColorD() const;
  virtual TColor GetSpareLinesColorE() const;
  virtual TColor GetFrozenColsSeparatorColor() const;
  virtual TColor GetSpareLinesColorF() const;
  virtual TColor GetSpareLinesColorG() const;
  virtual TColor GetSpareLinesColorH() const;
  virtual TColor GetContraRowsLinesColor() const;
  virtual TColor GetSpareLinesColorI() const;
  virtual TColor GetSpareLinesColorJ() const;
  virtual TColor GetContraColsLinesColor() const;
  virtual TColor GetContraColsSeparatorColor() const;
  virtual TColor GetContraRowsSeparatorColor() const;

 private:
  // The stored colour, or the fallback when it is not set.
  TColor StoredOr(TGridLineColorXo which, TColor fallback) const;
  TCustomGridXo* FGrid;
  TColor FColors[GridLineColorCountXo];
};

// Grid lines collected per colour and drawn with one PolyPolyline each.
class TGridLinesCacheXo {
 public:
  struct TLines {
    TColor Color;
    std::vector<TPoint> Points;
  };
  void Clear() { FLines.clear(); }
  TLines& FindOrAddLines(TColor color);
  void AddLine(TColor color, Integer x1, Integer y1, Integer x2, Integer y2);
  void DrawAll(TCustomGridXo* grid, TCanvas* canvas);
  Integer Count() const { return static_cast<Integer>(FLines.size()); }

 private:
  std::vector<TLines> FLines;
};

// ---------------------------------------------------------------------------
// The in-place editor: a borderless masked edit laid over the current cell.

class TInplaceEdit : public TCustomMaskEdit {
  RUNTIME_CLASS(TInplaceEdit, TCustomMaskEdit)
 public:
  explicit TInplaceEdit(TComponent* owner);
  TCustomGridXo* Grid() const { return FGrid; }
  void SetGrid(TCustomGridXo* grid) { FGrid = grid; }
  DWORD ClickTime = 0;

  void Move(const TRect& rect) { InternalMove(rect, false); }
  void UpdateLoc(const TRect& rect) { InternalMove(rect, true); }
  void Hide();
  bool IsVisible() const;
  void SetFocus() override;
  // Caret to the end of the text, nothing selected.
  void Deselect();
  void Invalidate() override;
  // The limit the grid gave; -1 makes the editor read-only.
  Integer EditLimit() const { return FEditLimit; }
  void SetMaxLength(Integer value) override;

 protected:
  virtual void BoundsChanged();
  virtual void UpdateContents();
  void InternalMove(const TRect& rect, bool redraw);
  // The grid lays the editor over the cell; its size never follows its
  // font or the controls it holds (a descendant's button panel).
  bool CanAutoSize(Integer&, Integer&) override { return false; }
  bool EditCanModify() override;
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void KeyUp(Word& key, TShiftState shift) override;
  void WndProc(TMessage& message) override;
  void Dispatch(TMessage& message) override;
  void DblClick() override;
  bool DoMouseWheel(TShiftState shift, Integer wheelDelta, TPoint mousePos) override;

 private:
  friend class TCustomGridXo;
  // Whether the caret stands at the left / right side of the text.
  bool AtLeftSide() const;
  bool AtRightSide() const;
  // Passes the key to the grid's KeyDown; the key is consumed.
  void SendToGrid(Word& key, TShiftState shift);
  TCustomGridXo* FGrid = nullptr;
  Integer FEditLimit = 0;
};

// ---------------------------------------------------------------------------
// Feedback windows of moves: a borderless top-most popup that never takes
// the focus. One drag box and one move line serve the whole application.

class TGridDragWinXo : public TCustomControl {
  RUNTIME_CLASS(TGridDragWinXo, TCustomControl)
 public:
  explicit TGridDragWinXo(TComponent* owner);
  Byte Alpha = 200;
  // 0: none.
  TColor ColorKey = 0;
  virtual void MoveToPoint(TControl* control, TPoint pt);
  virtual void MoveResize(TControl* control, TPoint pt, Integer width, Integer height);
  virtual void StartShow(TControl* control, TPoint pt, Integer width, Integer height);
  virtual void StartShowHeight(TControl* control, TPoint pt, Integer height);
  bool IsShown() const { return Visible(); }

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void Paint() override;
};

class TGridDragBoxXo : public TGridDragWinXo {
  RUNTIME_CLASS(TGridDragBoxXo, TGridDragWinXo)
 public:
  using TGridDragWinXo::TGridDragWinXo;
};

// A red line with arrow heads at both ends, marking where a moved column
// lands; white is transparent.
class TGridMoveLineXo : public TGridDragWinXo {
  RUNTIME_CLASS(TGridMoveLineXo, TGridDragWinXo)
 public:
  explicit TGridMoveLineXo(TComponent* owner);
  bool Vertical = true;
  void MoveToPoint(TControl* control, TPoint pt) override;
  virtual void StartShowLine(TControl* control, TPoint pt, bool vertical, Integer length);
  // The bars of the current orientation, in client coordinates.
  std::vector<TRect> ShapeRects() const;

 protected:
  void Paint() override;

 private:
  void UpdateShape();
};

TGridDragBoxXo* GridDragBox();
TGridMoveLineXo* GridMoveLine();

// The timer interval of a column move while the mouse is beyond an edge of
// the cells: the farther out (up to `room`, at most 200 pixels), the faster.
Integer ColumnMoveInterval(Integer edgeScreenX, Integer mouseScreenX, Integer room);

// ---------------------------------------------------------------------------
// The grid core.

class TCustomGridXo : public TCustomControl {
  RUNTIME_CLASS(TCustomGridXo, TCustomControl)
 public:
  explicit TCustomGridXo(TComponent* owner);
  ~TCustomGridXo() override;

  // --- counts and extents -----------------------------------------------------
  Integer ColCount() const { return FColCount; }
  void SetColCount(Integer value);
  Integer RowCount() const { return FRowCount; }
  void SetRowCount(Integer value);
  Integer FixedCols() const { return FFixedCols; }
  void SetFixedCols(Integer value);
  Integer FixedRows() const { return FFixedRows; }
  void SetFixedRows(Integer value);
  Integer FrozenColCount() const { return FFrozenColCount; }
  void SetFrozenColCount(Integer value);
  Integer FrozenRowCount() const { return FFrozenRowCount; }
  // A plain field that descendants set directly.
  void SetFrozenRowCount(Integer value) { FFrozenRowCount = value; }
  Integer ContraColCount() const { return FContraColCount; }
  void SetContraColCount(Integer value);
  Integer ContraRowCount() const { return FContraRowCount; }
  void SetContraRowCount(Integer value);
  Integer FullColCount() const { return FColCount + FContraColCount; }
  Integer FullRowCount() const { return FRowCount + FContraRowCount; }

  Integer DefaultColWidth() const { return FDefaultColWidth; }
  void SetDefaultColWidth(Integer value);
  Integer DefaultRowHeight() const { return FDefaultRowHeight; }
  void SetDefaultRowHeight(Integer value);
  Integer ColWidths(Integer index) const { return ReadExtent(FColWidths, index, FDefaultColWidth); }
  Integer GetColWidths(Integer index) const { return ColWidths(index); }
  void SetColWidths(Integer index, Integer value);
  Integer RowHeights(Integer index) const {
    return ReadExtent(FRowHeights, index, FDefaultRowHeight);
  }
  void SetRowHeights(Integer index, Integer value);
  Integer TabStops(Integer index) const { return ReadExtent(FTabStops, index, 1); }
  void SetTabStops(Integer index, Integer value);
  // Whether any column width / row height was ever stored.
  bool HasColWidths() const { return !FColWidths.empty(); }
  bool HasRowHeights() const { return !FRowHeights.empty(); }
  Integer GridLineWidth() const { return FGridLineWidth; }
  void SetGridLineWidth(Integer value);

  // --- options and looks ------------------------------------------------------
  TGridOptions GridOptions() const { return FGridOptions; }
  void SetGridOptions(TGridOptions value);
  // The 16-bit value of the options (bit 0 goFixedVertLine ... bit 15
  // goExtendVertLines), as the data grid builds it.
  Word GridOptionsValue() const { return static_cast<Word>(FGridOptions.Bits().to_ulong()); }
  void SetGridOptionsValue(Word value);
  TGridOptions DesignOptionsBoost() const { return FDesignOptionsBoost; }
  void SetDesignOptionsBoost(TGridOptions value) { FDesignOptionsBoost = value; }
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle value);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle value);
  TColor FixedColor() const { return FFixedColor; }
  void SetFixedColor(TColor value);
  bool Flat() const { return FFlat; }
  void SetFlat(bool value);
  TColor FlatLineColor() const { return FFlatLineColor; }
  bool DefaultCellDrawing() const { return FDefaultCellDrawing; }
  void SetDefaultCellDrawing(bool value) { FDefaultCellDrawing = value; }
  bool CanEditModifyFlag() const { return FCanEditModifyFlag; }
  void SetCanEditModifyFlag(bool value) { FCanEditModifyFlag = value; }
  bool SaveCellExtents() const { return FSaveCellExtents; }
  void SetSaveCellExtents(bool value) { FSaveCellExtents = value; }
  TGridLineColorsXo* GridLineColors() const { return FGridLineColors.get(); }
  TGridOutBoundaryDataXo* OutBoundaryData() const { return FOutBoundaryData.get(); }
  // The grid and fixed colours copied at the start of the running paint.
  TColor PaintColor() const { return FPaintColor; }
  TColor PaintFixedColor() const { return FPaintFixedColor; }
  void SetLayoutChanging(bool value) { FLayoutChanging = value; }

  // --- positions ------------------------------------------------------------
  Integer Col() const { return FCurrent.X; }
  void SetCol(Integer value);
  Integer Row() const { return FCurrent.Y; }
  void SetRow(Integer value);
  Integer LeftCol() const { return FTopLeft.X; }
  void SetLeftCol(Integer value);
  Integer TopRow() const { return FTopLeft.Y; }
  void SetTopRow(Integer value);
  Integer LeftColOffset() const { return FLeftColOffset; }
  Integer TopRowOffset() const { return FTopRowOffset; }
  TGridCoord Anchor() const { return FAnchor; }
  TGridRect Selection() const { return GridRect(FCurrent, FAnchor); }
  Integer VisibleColCount() const;
  Integer VisibleRowCount() const;
  Integer GetVisibleColCount() const { return VisibleColCount(); }
  Integer GetVisibleRowCount() const { return VisibleRowCount(); }
  Integer GridWidth() const;
  Integer GridHeight() const;
  TGridStateXo GridState() const { return FGridState; }
  TGridCoord HotTrackCell() const { return FHotTrackCell; }
  TPoint HotTrackInCellPos() const { return FHotTrackInCellPos; }
  TGridCoord MouseDownCell() const { return FMouseDownCell; }

  // Smooth-scroll measures (pixels).
  std::int64_t HorzExtent() const { return FHorzExtent; }
  std::int64_t VertExtent() const { return FVertExtent; }
  Integer HorzPage() const { return FHorzPage; }
  Integer VertPage() const { return FVertPage; }
  // The pixels of the scrollable columns left of the view, and the most
  // there can be (the last column's right edge at the view's right edge).
  std::int64_t HorzScrollPosition() const;
  std::int64_t MaxHorzScrollPosition() const;

  // --- the editor -------------------------------------------------------------
  bool EditorMode() const { return FEditorMode; }
  void SetEditorMode(bool value);
  TInplaceEdit* InplaceEditor() const { return FInplaceEdit; }
  Integer InplaceCol() const { return FInplaceCol; }
  Integer InplaceRow() const { return FInplaceRow; }
  void InvalidateEditor();
  void ShowEditorChar(char ch);

  // --- geometry ---------------------------------------------------------------
  void CalcDrawInfo(TGridDrawInfoXo& drawInfo) const;
  void CalcDrawInfoXY(TGridDrawInfoXo& drawInfo, Integer width, Integer height) const;
  TGridCoord CalcCoordFromPoint(Integer x, Integer y, const TGridDrawInfoXo& drawInfo) const;
  TGridCoord CellAtPos(Integer x, Integer y) const;
  // The pixel rectangle of a cell range, empty (all zero) when nothing of it
  // is shown.
  void BoxRect(const TGridRect& gridRect, TRect& screenRect, bool includeLine) const;
  TRect CellRect(Integer aCol, Integer aRow) const;
  void CellRangeRect(Integer aLeft, Integer aTop, Integer aRight, Integer aBottom,
                     TRect& rect) const;
  TRect CellBoxRect(Integer aLeft, Integer aTop, Integer aRight, Integer aBottom) const;
  TGridCoord CalcMaxTopLeft(TGridCoord coord, const TGridDrawInfoXo& drawInfo) const;
  TGridCoord CalcMaxTopLeftOffset(TGridCoord coord, const TGridDrawInfoXo& drawInfo) const;
  bool IsRightToLeft() const { return BiDiMode() != bdLeftToRight; }

  // --- invalidation -----------------------------------------------------------
  void InvalidateCell(Integer aCol, Integer aRow);
  void InvalidateCol(Integer aCol);
  void InvalidateRow(Integer aRow);
  void InvalidateGridRect(const TGridRect& rect);
  void InvalidateGridStatic() { InvalidateGrid(); }
  virtual void InvalidateGrid();

  // --- scrolling --------------------------------------------------------------
  void ScrollByPixels(Integer dx, Integer dy);
  void ScrollHorzBy(Integer dx) { ScrollByPixels(dx, 0); }
  void UpdateHorzExtent();
  void UpdateVertExtent();
  void UpdateScrollRange();
  void UpdateScrollPos();
  bool IsScrollRangeLocked() const { return FScrollRangeLock > 0; }
  void LockScrollRange() { ++FScrollRangeLock; }
  void UnlockScrollRange() { FScrollRangeLock = std::max(0, FScrollRangeLock - 1); }
  void ModifyScrollBar(Integer scrollBar, Word scrollCode, Integer pos, bool useRightToLeft);

  // --- paint lock (the data grid's update counter) ----------------------------
  void LockPaint() { ++FPaintLock; }
  void UnlockPaint() { FPaintLock = std::max(0, FPaintLock - 1); }
  bool IsPaintLocked() const { return FPaintLock > 0; }
  void BeginUpdate() { LockPaint(); }
  void EndUpdate() { UnlockPaint(); }
  Integer UpdateCount() const { return FPaintLock; }

  // --- selection --------------------------------------------------------------
  void MoveCurrentCell(Integer aCol, Integer aRow, bool moveAnchor, bool scrollHorz,
                       bool scrollVert) {
    MoveCurrent(aCol, aRow, moveAnchor, scrollHorz, scrollVert);
  }
  void MoveColumn(Integer fromIndex, Integer toIndex);
  void MoveRow(Integer fromIndex, Integer toIndex);
  bool IsActiveControl() const;
  // Starts moving column Index as if the mouse were pressed at (X, Y).
  void StartColumnMoving(Integer index, Integer x, Integer y, const TGridDrawInfoXo& drawInfo);
  Integer SizingIndex() const { return FSizingIndex; }
  // Where the sizing line stands, and the sizing the options allow.
  Integer SizingPosition() const { return FSizingPos; }
  TGridOptions SizingOptions() const { return EffectiveSizingOptions(); }
  Integer MovePosition() const { return FMovePos; }
  // The column or row being moved.
  Integer MoveIndex() const { return FMoveIndex; }
  virtual bool LightStyleActive() const { return false; }
  void CanvasPolyline(const TPoint* points, Integer count);
  void CanvasPolyPolyline(const TPoint* points, const Integer* counts, Integer pointCount);

  TGridXoCellMouseEvent OnCellMouseClick;

 protected:
  // --- virtual operations, in the order the grid adds them ------------------
  virtual void HideMoveLine();
  virtual bool BeginColumnDrag(Integer& origin, Integer& destination, TPoint mousePt);
  virtual bool BeginRowDrag(Integer& origin, Integer& destination, TPoint mousePt);
  virtual bool CanEditAcceptKey(char key);
  virtual bool CanEditModify();
  virtual bool CanEditShow();
  virtual bool CanGridAcceptKey(Word key, TShiftState shift);
  virtual void CalcEditorRect(Integer aCol, Integer aRow, TRect& rect);
  virtual bool CanCellMouseClick(const TMessage& message);
  virtual bool CheckColumnDrag(Integer& origin, Integer& destination, TPoint mousePt);
  virtual bool CanCellDblClick(TGridCoord cell, TMouseButton button, TShiftState shift,
                               TPoint mousePos, TPoint inCellPos);
  virtual bool CheckRowDrag(Integer& origin, Integer& destination, TPoint mousePt);
  virtual TInplaceEdit* CreateEditor();
  virtual std::unique_ptr<TGridLineColorsXo> CreateGridLineColors();
  // A descendant's constructor takes its own line-colour object (the core's
  // constructor can only make the core's).
  void RecreateGridLineColors() { FGridLineColors = CreateGridLineColors(); }
  virtual bool EndColumnDrag(Integer& origin, Integer& destination, TPoint mousePt);
  virtual bool EndRowDrag(Integer& origin, Integer& destination, TPoint mousePt);
  virtual Integer GetEditLimit();
  virtual AnsiString GetEditMask(Integer aCol, Integer aRow);
  virtual Integer GetEditReserved() { return 0; }
  virtual AnsiString GetEditText(Integer aCol, Integer aRow);
  virtual Integer GetHorzScrollStep();
  virtual Integer GetVertScrollStep();
  virtual bool IsSmoothHorzScroll();
  virtual bool IsSmoothVertScroll();
  virtual bool CanHotTrackCell(Integer aCol, Integer aRow);
  virtual bool SelectCell(Integer aCol, Integer aRow);
  virtual bool AllowDblClick(const TMessage& message);
  virtual void ChangeCountAt(Integer index, Integer delta, bool isRow);
  virtual void CalcSizingState(Integer x, Integer y, TGridStateXo& state, Integer& index,
                               Integer& sizingPos, Integer& sizingOfs,
                               const TGridDrawInfoXo& drawInfo);
  // What a press at the point would size, by CalcSizingState over the
  // grid as it is drawn now (State gsNormal: nothing).
  struct TSizingHitXo {
    TGridStateXo State = gsNormal;
    Integer Index = -1;
    Integer Pos = 0;
    Integer Ofs = 0;
  };
  TSizingHitXo SizingHitAt(Integer x, Integer y);
  virtual void CancelMode();
  virtual void CellMouseClick(TGridCoord cell, TMouseButton button, TShiftState shift, Integer x,
                              Integer y);
  virtual void GetCellBorderLines(Integer aCol, Integer aRow, TGridCellBorderTypeXo borderType,
                                  bool& draw, TColor& color, bool& extend);
  virtual void ColumnMoved(Integer, Integer) {}
  virtual void ColWidthsChanged();
  virtual void CalcSizingLineExtent(const TGridDrawInfoXo& drawInfo, Integer& lineStart,
                                    Integer& lineEnd);
  virtual void DeleteColumn(Integer aCol);
  virtual void DeleteRow(Integer aRow);
  virtual void DrawCell(Integer aCol, Integer aRow, const TRect& rect, TGridDrawState state) = 0;
  virtual void DrawOutBoundaryData();
  virtual void DrawOutBoundaryTop(const TRect& rect);
  virtual void DrawOutBoundaryLeft(const TRect& rect);
  virtual void DrawOutBoundaryBottom(const TRect& rect);
  virtual void DrawOutBoundaryRight(const TRect& rect);
  virtual void DrawSizingLine(const TGridDrawInfoXo& drawInfo);
  virtual void FlatChanged() {}
  virtual void FocusCell(Integer aCol, Integer aRow, bool moveAnchor);
  virtual void HideEditor();
  virtual void RowHeightsChanged();
  virtual void RowMoved(Integer, Integer) {}
  virtual void ScrollDataByInfo(Integer dx, Integer dy, const TGridDrawInfoXo& drawInfo);
  virtual void ScrollData(Integer dx, Integer dy);
  virtual void ChangeContraSize(Integer newContraCols, Integer newContraRows);
  virtual void SetEditText(Integer, Integer, const AnsiString&) {}
  virtual void ShowEditor();
  virtual void SizeChanged(Integer, Integer) {}
  virtual void TimedScroll(TGridScrollDirectionXo direction);
  virtual void TopLeftChanged();
  virtual void UpdateFlatLineColor();
  virtual void UpdateEdit();
  virtual void UpdateText();
  virtual void UpdateHotTrackInfo(Integer x, Integer y);
  virtual void DefaultCellMouseClick(TGridCoord, TMouseButton, TShiftState, Integer, Integer) {}

  // --- control overrides ------------------------------------------------------
  // With SaveCellExtents: the "ColWidths" and "RowHeights" lists of the
  // normal cells.
  void DefineProperties(TFiler* filer) override;
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void WndProc(TMessage& message) override;
  void Dispatch(TMessage& message) override;
  void Paint() override;
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseMove(TShiftState shift, Integer x, Integer y) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void DoExit() override;
  bool DoMouseWheelDown(TShiftState shift, TPoint mousePos) override;
  bool DoMouseWheelUp(TShiftState shift, TPoint mousePos) override;
  // The wheel's own scrolling, after the control's wheel events: by pixels
  // in smooth mode, else the current row moves by one.
  void WheelScroll(bool down);

  // --- operations the descendants call -----------------------------------------
  void MoveCurrent(Integer aCol, Integer aRow, bool moveAnchor, bool scrollHorz, bool scrollVert);
  void MoveAnchor(TGridCoord newAnchor, bool show);
  void MoveTopLeft(Integer aLeft, Integer aTop);
  void TopLeftMoved(TGridCoord oldTopLeft, TPoint oldOffsets);
  void ClampInView(TGridCoord coord, bool scrollHorz, bool scrollVert);
  void SelectionMoved(const TGridRect& oldSelection);
  void ChangeSize(Integer newColCount, Integer newRowCount);
  bool CreateEditorIfNeeded();
  void HideEdit();
  TGridLinesCacheXo& LinesCache() { return FLinesCache; }
  // Paints one cell region of the main area; see GridsXoPaint.cpp.
  void DrawCells(Integer aCol, Integer aRow, Integer startX, Integer startY, Integer stopX,
                 Integer stopY, TColor color, TGridDrawState includeDrawState,
                 const TGridDrawInfoXo& drawInfo, const TRect& clipBox, bool contra);
  void Paint3DFrame(TRect rect, bool bottomRight, bool topLeft, bool pressed, bool down);
  // Sets the canvas mapping for painting right to left (mirrored) or left
  // to right.
  void ChangeGridOrientation(bool rightToLeft);
  Integer ResizeLine(const TGridAxisDrawInfoXo& axis);
  void DrawMove(const TGridDrawInfoXo& drawInfo);
  void MoveAndScroll(Integer mousePos, Integer cellHit, TPoint mousePt, bool isRow,
                     TGridDrawInfoXo& drawInfo);
  static void MoveAdjust(Integer& cellPos, Integer fromIndex, Integer toIndex);

 private:
  friend class TInplaceEdit;
  static Integer ReadExtent(const TIntegerArray& extents, Integer index, Integer defaultValue) {
    if (!extents.empty() && index >= 0 && index < extents[0])
      return extents[index + 1];
    return defaultValue;
  }
  // Sum of (extent + lineWidth) over the cells [from, to) of an axis; O(1)
  // without an extents array.
  static std::int64_t SumExtents(const TIntegerArray& extents, Integer defaultValue,
                                 Integer lineWidth, Integer from, Integer to);
  void InitPositions();
  void DefineExtentsProperty(TFiler* filer, bool isRow);
  void ChangeSizeStep(Integer oldColCount, Integer oldRowCount, const TGridDrawInfoXo* oldInfo);
  void ChangeAxisCountAt(Integer index, Integer delta, bool isRow);
  void SetLineExtent(Integer index, Integer value, bool isRow);
  void ScrollCountChange(Integer index, Integer delta, bool isRow, Integer oldCount);
  void CalcAxis(TGridAxisDrawInfoXo& axis, bool horz, Integer clientExtent) const;
  Integer AxisCellAt(const TGridAxisDrawInfoXo& axis, Integer position) const;
  bool BoxAxis(const TGridAxisDrawInfoXo& axis, Integer start, Integer end, Integer& startPx,
               Integer& endPx, bool includeLine) const;
  Integer CellStartPx(const TGridAxisDrawInfoXo& axis, Integer cell) const;
  Integer MaxTopLeftAxis(const TGridAxisDrawInfoXo& axis, Integer start) const;
  Integer MaxTopLeftOffsetAxis(const TGridAxisDrawInfoXo& axis, Integer coord) const;
  bool ScrollAmount(const TGridAxisDrawInfoXo& axis, Integer oldPos, Integer oldOffset,
                    Integer newPos, Integer newOffset, Integer& amount);
  // Pixels of the scrollable cells before the view (the smooth position).
  std::int64_t ScrollPosition(const TGridAxisDrawInfoXo& axis) const;
  Integer ClampPixelAmount(const TGridAxisDrawInfoXo& axis, Integer amount) const;
  void ApplyPixelAmount(const TGridAxisDrawInfoXo& axis, Integer amount, Integer& topLeft,
                        Integer& offset) const;
  void UpdateAxisRange(bool horz, Integer clientWidth, Integer clientHeight, TGridCoord& topLeft);
  void SetAxisScrollInfo(Integer bar, std::int64_t extent, Integer page, std::int64_t position);
  Integer CellRuleStep(bool horz, Word scrollCode, Integer pos, Integer direction,
                       const TGridDrawInfoXo& drawInfo, Integer oldPos);
  Integer PixelRuleAmount(bool horz, Word scrollCode, Integer pos, Integer direction);
  void KeyNavigate(Word& key, TShiftState shift);
  void TabStep(TGridCoord& cell, bool backward);
  void CellMessage(TMessage& message);
  void TimerScroll();
  void InvalidateSelectionCells();
  void PaintMirrorable();
  void PaintLines(const TGridDrawInfoXo& drawInfo);
  void PaintCells(const TGridDrawInfoXo& drawInfo, const TRect& clipBox);
  void PaintEmptyAreas(const TGridDrawInfoXo& drawInfo);
  void PaintContra(const TGridDrawInfoXo& drawInfo, const TRect& clipBox);
  void DrawLines(bool doHorz, bool doVert, Integer startCol, Integer startRow, const TRect& region,
                 TColor onColor, TColor offColor, const TGridDrawInfoXo& drawInfo);
  void DrawContraLines(bool doHorz, bool doVert, Integer startCol, Integer startRow,
                       const TRect& region, TColor onColor, TColor offColor,
                       const TGridDrawInfoXo& drawInfo);
  void DrawSeparator(TColor color, Integer x1, Integer y1, Integer x2, Integer y2);
  bool ExtendsVertLines() const {
    return FGridOptions.Contains(goExtendVertLines) && FGridOptions.Contains(goVertLine);
  }
  void DrawExtendedLine(Integer x, TColor color, const TGridDrawInfoXo& drawInfo);
  void PaintExtendedLines(const TGridDrawInfoXo& drawInfo);
  void PaintExtendedContraLines(const TGridDrawInfoXo& drawInfo);
  // Sizing and moving, see GridsXoSizing.cpp.
  TGridOptions EffectiveSizingOptions() const;
  void DrawXorLine(Integer x1, Integer y1, Integer x2, Integer y2, Integer width, TColor color);
  bool StartSizing(Integer x, Integer y, const TGridDrawInfoXo& drawInfo);
  void FollowSizing(Integer x, Integer y);
  void EndSizing();
  // Shows the split cursor of the sizing under way, or of the sizing zone at
  // the last hit point; false (nothing shown) elsewhere.
  bool ShowSizingCursor();
  bool ComputeMoveAfter(Integer target, Integer mouseX) const;
  void StartMoving(bool isRow, Integer index, TPoint mousePt);
  void FollowMoving(Integer x, Integer y);
  void MoveTimer();
  void EndMoving(TPoint mousePt);
  void CancelMoveOrSize();

  Integer FColCount = 5;
  Integer FRowCount = 5;
  Integer FFixedCols = 1;
  Integer FFixedRows = 1;
  Integer FFrozenColCount = 0;
  Integer FFrozenRowCount = 0;
  Integer FContraColCount = 0;
  Integer FContraRowCount = 0;
  Integer FDefaultColWidth = 64;
  Integer FDefaultRowHeight = 24;
  TIntegerArray FColWidths;
  TIntegerArray FRowHeights;
  TIntegerArray FTabStops;
  Integer FGridLineWidth = 1;
  TGridOptions FGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine,
                            goRangeSelect};
  TGridOptions FDesignOptionsBoost{goRowSizing, goColSizing, goColMoving};
  TScrollStyle FScrollBars = ssBoth;
  TBorderStyle FBorderStyle = bsSingle;
  TColor FFixedColor = clBtnFace;
  bool FFlat = false;
  bool FDefaultCellDrawing = true;
  bool FCanEditModifyFlag = true;
  bool FSaveCellExtents = true;
  TGridCoord FCurrent{1, 1};
  TGridCoord FAnchor{1, 1};
  TGridCoord FTopLeft{1, 1};
  Integer FLeftColOffset = 0;
  Integer FTopRowOffset = 0;
  std::int64_t FHorzExtent = 0;
  std::int64_t FVertExtent = 0;
  Integer FHorzPage = 0;
  Integer FVertPage = 0;
  bool FEditorMode = false;
  TInplaceEdit* FInplaceEdit = nullptr;
  Integer FInplaceCol = -1;
  Integer FInplaceRow = -1;
  TGridStateXo FGridState = gsNormal;
  TGridCoord FHotTrackCell{-1, -1};
  TPoint FHotTrackInCellPos{-1, -1};
  TGridCoord FMouseDownCell{-1, -1};
  std::unique_ptr<TGridLineColorsXo> FGridLineColors;
  std::unique_ptr<TGridOutBoundaryDataXo> FOutBoundaryData;
  TGridLinesCacheXo FLinesCache;
  TColor FFlatLineColor = clBlack;
  TColor FPaintColor = clWindow;
  TColor FPaintFixedColor = clBtnFace;
  Integer FScrollRangeLock = 0;
  Integer FPaintLock = 0;
  bool FLayoutChanging = false;
  bool FLoadingEditor = false;
  Integer FSizingIndex = -1;
  Integer FSizingPos = 0;
  Integer FSizingOfs = 0;
  // Where the window system last asked what lies under the mouse (client
  // coordinates): the cursor is chosen for this point.
  TPoint FHitPoint{};
  Integer FMoveIndex = -1;
  Integer FMovePos = -1;
  bool FMoveAfter = false;
};
