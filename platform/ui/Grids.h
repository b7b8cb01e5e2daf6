// Grids: TCustomGrid with fixed and scrolling rows and columns, the current
// cell moved by keyboard and mouse, row selection and drawing of cells;
// TDrawGrid (cells drawn by OnDrawCell) and TStringGrid (a text and an
// object per cell). The row count and column count never drop below 1, as
// the fixed part must leave one scrolling row and column.
#pragma once

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/Edits.h"  // TScrollStyle

enum class TGridOption {
  goFixedVertLine,
  goFixedHorzLine,
  goVertLine,
  goHorzLine,
  goRangeSelect,
  goDrawFocusSelected,
  goRowSizing,
  goColSizing,
  goRowMoving,
  goColMoving,
  goEditing,
  goTabs,
  goRowSelect,
  goAlwaysShowEditor,
  goThumbTracking,
  // Vertical lines run on below the last row (grids that paint them).
  goExtendVertLines
};
using enum TGridOption;
using TGridOptions = TSet<TGridOption>;

// gdHotTrack and gdCurrent are set only by grids that track them.
enum class TGridDrawStateItem { gdSelected, gdFocused, gdFixed, gdHotTrack, gdCurrent };
using enum TGridDrawStateItem;
using TGridDrawState = TSet<TGridDrawStateItem>;

struct TGridCoord {
  Integer X = 0;
  Integer Y = 0;
  bool operator==(const TGridCoord&) const = default;
};

struct TGridRect {
  Integer Left = 0;
  Integer Top = 0;
  Integer Right = 0;
  Integer Bottom = 0;
  bool operator==(const TGridRect&) const = default;
};

using TSelectCellEvent =
    std::function<void(TObject* sender, Integer aCol, Integer aRow, bool& canSelect)>;
using TDrawCellEvent = std::function<void(TObject* sender, Integer aCol, Integer aRow,
                                          const TRect& rect, TGridDrawState state)>;

class TCustomGrid : public TCustomControl {
  RUNTIME_CLASS(TCustomGrid, TCustomControl)
 public:
  explicit TCustomGrid(TComponent* owner);

  Integer ColCount() const { return static_cast<Integer>(FColWidths.size()); }
  void SetColCount(Integer value);
  Integer RowCount() const { return static_cast<Integer>(FRowHeights.size()); }
  void SetRowCount(Integer value);
  Integer FixedCols() const { return FFixedCols; }
  void SetFixedCols(Integer value);
  Integer FixedRows() const { return FFixedRows; }
  void SetFixedRows(Integer value);
  Integer DefaultColWidth() const { return FDefaultColWidth; }
  void SetDefaultColWidth(Integer value);
  Integer DefaultRowHeight() const { return FDefaultRowHeight; }
  void SetDefaultRowHeight(Integer value);
  Integer ColWidths(Integer index) const;
  void SetColWidths(Integer index, Integer value);
  Integer RowHeights(Integer index) const;
  void SetRowHeights(Integer index, Integer value);
  Integer GridLineWidth() const { return FGridLineWidth; }
  void SetGridLineWidth(Integer value);
  TGridOptions Options() const { return FOptions; }
  void SetOptions(TGridOptions value);
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle value);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle value);
  TColor FixedColor() const { return FFixedColor; }
  void SetFixedColor(TColor value);
  bool DefaultDrawing() const { return FDefaultDrawing; }
  void SetDefaultDrawing(bool value) { FDefaultDrawing = value; }

  // The current cell.
  Integer Col() const { return FCurrent.X; }
  void SetCol(Integer value) { FocusCell(value, FCurrent.Y); }
  Integer Row() const { return FCurrent.Y; }
  void SetRow(Integer value) { FocusCell(FCurrent.X, value); }
  // The selected cells: the current cell and the anchor (whole rows with
  // goRowSelect).
  TGridRect Selection() const;
  void SetSelection(const TGridRect& value);
  Integer TopRow() const { return FTopLeft.Y; }
  void SetTopRow(Integer value);
  Integer LeftCol() const { return FTopLeft.X; }
  void SetLeftCol(Integer value);
  // Scrolling rows and columns shown whole from TopRow / LeftCol.
  Integer VisibleRowCount() const;
  Integer VisibleColCount() const;

  // The cell's rectangle in client coordinates (empty when not shown).
  TRect CellRect(Integer aCol, Integer aRow) const;
  // The cell under a client point; (-1, -1) outside the cells.
  TGridCoord MouseCoord(Integer x, Integer y) const;
  void MouseToCell(Integer x, Integer y, Integer& aCol, Integer& aRow) const;

  TSelectCellEvent OnSelectCell;
  TDrawCellEvent OnDrawCell;
  TNotifyEvent OnTopLeftChanged;

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void Dispatch(TMessage& message) override;
  void DefaultHandler(TMessage& message) override;
  void Paint() override;
  void Resize() override;
  bool DoMouseWheelDown(TShiftState shift, TPoint mousePos) override;
  bool DoMouseWheelUp(TShiftState shift, TPoint mousePos) override;
  virtual bool SelectCell(Integer aCol, Integer aRow);
  virtual void DrawCell(Integer aCol, Integer aRow, const TRect& rect, TGridDrawState state);
  virtual void TopLeftChanged();
  // Rows and columns were inserted or removed; descendants keep their data
  // in step.
  virtual void SizeChanged() {}
  void InvalidateCell(Integer aCol, Integer aRow);
  void InvalidateRow(Integer aRow);

 private:
  void FocusCell(Integer aCol, Integer aRow, bool moveAnchor = true);
  void MoveCurrent(TGridCoord cell, bool moveAnchor);
  void ClampTopLeft();
  void ScrollToCurrent();
  void UpdateScrollBars();
  Integer FixedWidth() const;
  Integer FixedHeight() const;
  Integer MaxTopRow() const;
  Integer MaxLeftCol() const;
  void NativeKeyDown(Word key, TShiftState shift);
  void ScrollMessage(TMessage& message, bool vertical);

  std::vector<Integer> FColWidths;
  std::vector<Integer> FRowHeights;
  Integer FFixedCols = 1;
  Integer FFixedRows = 1;
  Integer FDefaultColWidth = 64;
  Integer FDefaultRowHeight = 24;
  Integer FGridLineWidth = 1;
  TGridOptions FOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect};
  TScrollStyle FScrollBars = ssBoth;
  TBorderStyle FBorderStyle = bsSingle;
  TColor FFixedColor = clBtnFace;
  bool FDefaultDrawing = true;
  TGridCoord FCurrent{1, 1};
  TGridCoord FAnchor{1, 1};
  TGridCoord FTopLeft{1, 1};
};

class TDrawGrid : public TCustomGrid {
  RUNTIME_CLASS(TDrawGrid, TCustomGrid)
 public:
  using TCustomGrid::TCustomGrid;
};

class TStringGrid : public TDrawGrid {
  RUNTIME_CLASS(TStringGrid, TDrawGrid)
 public:
  explicit TStringGrid(TComponent* owner);
  AnsiString Cells(Integer aCol, Integer aRow) const;
  void SetCells(Integer aCol, Integer aRow, const AnsiString& value);
  TObject* Objects(Integer aCol, Integer aRow) const;
  void SetObjects(Integer aCol, Integer aRow, TObject* value);

 protected:
  void DrawCell(Integer aCol, Integer aRow, const TRect& rect, TGridDrawState state) override;
  void SizeChanged() override;

 private:
  struct TCell {
    AnsiString Text;
    TObject* Object = nullptr;
  };
  // Only cells that were given something are stored.
  std::map<std::pair<Integer, Integer>, TCell> FCells;
};
