// The grid style: one instance decides the colours of selected, current and
// hot-tracked cells of every data grid, the shade of the filter row and a
// few drawing details of title cells. Grids attach to it when created and
// detach when destroyed. It follows changes of the system colours, because
// the blended selection colours are used only on true-colour screens.
#pragma once

#include <memory>
#include <vector>

#include "grid/grid/GridsXo.h"

class TColumnXo;

// What the data grid knows about one data cell when it asks for its
// highlight colours.
struct TDataCellHighlightXo {
  // The grid.
  bool Focused = false;              // the grid is focused
  bool GridOrEditorFocused = false;  // the grid or its in-place editor has the focus
  bool HighlightFocus = false;       // dghHighlightFocus
  bool RowHighlight = false;         // dghRowHighlight
  bool HotTrack = false;             // dghHotTrack
  bool RowSelect = false;            // dgRowSelect
  bool AlwaysShowSelection = false;  // dgAlwaysShowSelection
  bool DataLinkActive = false;
  bool NoSelection = true;             // the selection kind is gstNon
  bool SelectionContainsCell = false;  // the selection holds (DataCol, current record)
  Integer LayoutLock = 0;
  Integer Row = 0;  // the current row and column
  Integer Col = 0;
  Integer SelectedIndex = 0;  // the current data column
  Integer TopDataOffset = 0;
  Integer HotRow = -1;
  Integer HotCol = -1;
  bool HotColIsIndicator = false;
  bool CanHotTrackCell = false;
  TCanvas* Canvas = nullptr;  // for the nearest shown colour; none: as computed
  // The cell.
  Integer ACol = 0;
  Integer ARow = 0;
  Integer DataRow = 0;
  Integer DataCol = 0;
  TGridDrawState State;
};

// A highlighted fixed cell: the grid's two-byte cell descriptor and focus.
struct TFixedCellHighlightXo {
  bool Highlighted = false;
  Byte DescriptorLow = 0;
  Byte DescriptorHigh = 0;
  bool FooterColorIsFixedColor = false;
  bool GridOrEditorFocused = false;
};

class TDBGridXoStyle : public TPersistent {
  RUNTIME_CLASS(TDBGridXoStyle, TPersistent)
 public:
  TDBGridXoStyle();
  ~TDBGridXoStyle() override;

  bool BlendSelectionColors = true;
  bool DrawFocusFrame = true;
  Byte TitleMarkerMode = 0;
  // 0 or 1: how title cells use theme elements and adjust their rectangle.
  Byte TitleElementMode = 0;
  std::function<void(TCustomGridXo* grid, TColor& color)> OnFilterCellColor;

  // Whether the style draws the grids' borders itself.
  virtual bool IsCustomDrawn() const { return false; }

  void AttachGrid(TCustomGridXo* grid);
  bool IsGridAttached(TCustomGridXo* grid) const;
  void DetachGrid(TCustomGridXo* grid);
  const std::vector<TCustomGridXo*>& Grids() const { return FGrids; }

  // Colours of a data cell; true when the cell shows as selected.
  virtual bool HighlightDataCellColors(const TDataCellHighlightXo& cell, TColor& background,
                                       TColor& fontColor);
  virtual bool HighlightFixedCellColors(const TFixedCellHighlightXo& cell, TColor& background,
                                        TColor& fontColor);
  virtual void StyleWindowProc(TMessage& message);
  virtual void RefreshColorMode();
  virtual TColor ShadeSelectionColor(TColor color, TColor glassColor, bool ungray);
  // The name some callers use for ShadeSelectionColor.
  TColor SoftenColor(TColor color, TColor glassColor, bool ungray) {
    return ShadeSelectionColor(color, glassColor, ungray);
  }
  // The column's font colour and its colour.
  virtual TColor DataCellFontColor(const TColumnXo* column);
  virtual TColor DataCellColor(const TColumnXo* column);
  virtual TColor FilterCellColor(TCustomGridXo* grid);
  virtual TColor DefaultFilterCellColor(TCustomGridXo* grid);
  virtual void AdjustTitleRect(TRect& rect);
  // Fills a fixed cell of a data grid through the grid's own fill.
  virtual void FillFixedCell(TCustomGridXo* grid, const TRect& rect, bool themed, bool pressed,
                             bool highlighted, const TRect& clipRect, bool is3D);
  // The theme element of a title cell: header 15/16 in mode 1, button 2/4
  // in mode 0 (the second when hot or pressed).
  Integer TitleThemeElement(bool hotOrPressed) const;
  bool UsesThemedDrawing() const { return false; }

 private:
  class TColorWatch;
  TColor Nearest(TCanvas* canvas, TColor color) const;
  std::vector<TCustomGridXo*> FGrids;
  std::unique_ptr<TColorWatch> FWatch;
};

// -1 on true-colour screens, else the screen's number of colours.
Integer ScreenColorMode();
void SetScreenColorMode(Integer mode);

// The style of every data grid.
TDBGridXoStyle* GridStyle();
