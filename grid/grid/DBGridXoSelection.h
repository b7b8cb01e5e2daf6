// The data grid's selection: whole records by bookmark, a rectangle of
// cells between two corner cells, a set of columns, or everything. One
// selection of one kind at a time; starting another kind clears the old.
#pragma once

#include "grid/editors/BMListXo.h"
#include "grid/grid/DBGridXo.h"

// The bookmarks of the selected records of one grid.
class TBookmarkListXo : public TBMListXo {
  RUNTIME_CLASS(TBookmarkListXo, TBMListXo)
 public:
  explicit TBookmarkListXo(TCustomDBGridXo* grid) : FGrid(grid) {}
  TCustomDBGridXo* Grid() const { return FGrid; }
  TDataSet* GetDataSet() const override;
  // Selecting a record of an empty dataset does nothing.
  void SetCurrentRowSelected(bool value) override;

 protected:
  void Invalidate() override;
  void StringsChanged() override;
  void SelectionChanged() override;

 private:
  TCustomDBGridXo* FGrid;
};

// One corner of a rectangle selection: a data column and a record.
struct TDBGridXoSelectionRectCell {
  Integer Col = -1;
  TBookmarkStr Row;
  bool operator==(const TDBGridXoSelectionRectCell&) const = default;
};

// A rectangle of cells between the anchor cell and the shift cell.
class TDBGridXoSelectionRect : public TObject {
  RUNTIME_CLASS(TDBGridXoSelectionRect, TObject)
 public:
  explicit TDBGridXoSelectionRect(TCustomDBGridXo* grid) : FGrid(grid) {}
  const TDBGridXoSelectionRectCell& Anchor() const { return FAnchor; }
  const TDBGridXoSelectionRectCell& ShiftCell() const { return FShiftCell; }
  void Clear();
  // Anchors the rectangle at (col, bookmark), or with extend moves only
  // its shift cell there.
  void Select(Integer col, const TBookmarkStr& bookmark, bool extend);
  bool CellSelected(Integer dataCol, const TBookmarkStr& bookmark) const;
  TBookmarkStr TopRow() const;
  TBookmarkStr BottomRow() const;
  Integer LeftCol() const;
  Integer RightCol() const;
  // The grid cells of the rectangle among the records shown, or
  // (-1, -1, -1, -1).
  void GetSelectionBox(TGridRect& rect) const;

 private:
  void CheckActive(const char* message) const;
  void InvalidateChange(const TGridRect& oldBox, const TGridRect& newBox);
  TCustomDBGridXo* FGrid;
  TDBGridXoSelectionRectCell FAnchor;
  TDBGridXoSelectionRectCell FShiftCell;
};

// The selected columns, kept in the order of their index.
class TDBGridXoSelectionCols : public TObject {
  RUNTIME_CLASS(TDBGridXoSelectionCols, TObject)
 public:
  explicit TDBGridXoSelectionCols(TCustomDBGridXo* grid) : FGrid(grid) {}
  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  TColumnXo* Items(Integer index) const { return FItems.at(index); }
  const TColumnsXoList& List() const { return FItems; }
  bool Contains(const TColumnXo* column) const;
  TColumnXo* Anchor() const { return FAnchor; }
  TColumnXo* ShiftCol() const { return FShiftCol; }
  const TColumnsXoList& ShiftSelectedCols() const { return FShiftSelectedCols; }

  void Add(TColumnXo* column);
  virtual void Clear();
  // A click: only this column (or, with addSel, this one too).
  void Select(TColumnXo* column, bool addSel);
  // A Ctrl-click: the column's state flips.
  void InvertSelect(TColumnXo* column);
  // A Shift-click or Shift-drag: extends from the anchor to the column.
  void SelectShift(TColumnXo* column);
  // Drops columns the grid no longer has and restores the index order.
  void Refresh();
  void GetSelectionBox(TGridRect& rect) const;

 private:
  void Insert(TColumnXo* column);
  void Remove(TColumnXo* column);
  void ShiftSelect(Integer index);
  void ShiftRestore(Integer index);
  void InvalidateColumn(const TColumnXo* column);
  void FinishChange(TColumnXo* column);
  TCustomDBGridXo* FGrid;
  TColumnsXoList FItems;
  TColumnXo* FAnchor = nullptr;
  TColumnXo* FShiftCol = nullptr;
  TColumnsXoList FShiftSelectedCols;
};

// The grid's one selection.
class TDBGridXoSelection : public TObject {
  RUNTIME_CLASS(TDBGridXoSelection, TObject)
 public:
  explicit TDBGridXoSelection(TCustomDBGridXo* grid);
  ~TDBGridXoSelection() override;
  TCustomDBGridXo* Grid() const { return FGrid; }
  TDBGridXoSelectionType SelectionType() const { return FSelectionType; }
  void SetSelectionType(TDBGridXoSelectionType value);
  TDBGridXoSelectionRect* Rect() const { return FRect.get(); }
  TDBGridXoSelectionCols* Columns() const { return FColumns.get(); }
  TBookmarkListXo* Rows() const;

  void Clear();
  void SelectAll();
  // An emptied list of rows or columns is no selection.
  void UpdateState();
  void LinkActive(bool value);
  bool DataCellSelected(Integer index, const TBookmarkStr& bookmark) const;
  void GetSelectionRect(TGridRect& rect) const;
  virtual void SelectionChanged();

 private:
  friend class TDBGridXoSelectionCols;
  friend class TDBGridXoSelectionRect;
  TCustomDBGridXo* FGrid;
  TDBGridXoSelectionType FSelectionType = gstNon;
  std::unique_ptr<TDBGridXoSelectionRect> FRect;
  std::unique_ptr<TDBGridXoSelectionCols> FColumns;
};

// The grid rows of the first and last shown records that pass the test;
// false when none does. The link's active record is kept.
bool FindShownRecordRows(TCustomDBGridXo* grid,
                         const std::function<bool(const TBookmarkStr&)>& test, Integer& first,
                         Integer& last);
