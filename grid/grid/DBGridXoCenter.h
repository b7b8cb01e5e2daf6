// The grid centre: the one place where the data grid's dataset-dependent
// behaviours live (text search, filtering, sorting, moving records, the
// find dialog, the indicator-title menu, the title filter lists). Each can
// be replaced program-wide by an event of the centre, and below that by a
// dataset-feature handler registered for the grid's dataset class;
// otherwise the centre's default runs. It also holds a few program-wide
// options of the grids. Every data grid attaches to the one centre when it
// is created and detaches when it is destroyed.
#pragma once

#include <vector>

#include "grid/grid/DBGridXo.h"

// Which entries the indicator-title menu offers.
enum class TDBGridXoMenuItemKind {
  gmiVisibleColumnsXo,
  gmiCutXo,
  gmiCopyXo,
  gmiPasteXo,
  gmiDeleteXo,
  gmiSelectAllXo
};
using enum TDBGridXoMenuItemKind;
using TDBGridXoMenuItems = TSet<TDBGridXoMenuItemKind>;

// An indicator-menu entry that runs a command (1 cut ... 5 select all) on
// its grid.
class TDBGridXoMenuItem : public TMenuItem {
  RUNTIME_CLASS(TDBGridXoMenuItem, TMenuItem)
 public:
  using TMenuItem::TMenuItem;
  Integer Command = 0;
  TCustomDBGridXo* Grid = nullptr;
  void Click() override;
};

// An entry of the visible-columns submenu; a click shows or hides its
// column, but never hides the last visible one.
class TColumnXoMenuItem : public TMenuItem {
  RUNTIME_CLASS(TColumnXoMenuItem, TMenuItem)
 public:
  TColumnXoMenuItem(TComponent* owner, TColumnXo* column);
  TColumnXo* Column() const { return FColumn; }
  void Click() override;

 private:
  TColumnXo* FColumn;
};

using TDBGridXoNotifyEventXo = std::function<void(TCustomDBGridXo* grid)>;
using TDBGridXoLocateTextEventXo =
    std::function<bool(TCustomDBGridXo* grid, const AnsiString& fieldName, const AnsiString& text,
                       Integer matching, Integer direction, Integer options)>;
using TDBGridXoBuildMenuEventXo = std::function<void(TCustomDBGridXo* grid, TPopupMenu*& menu)>;
using TDBGridXoFillFilterValuesEventXo =
    std::function<void(TCustomDBGridXo* grid, TColumnXo* column, TStrings* items, bool& filled)>;

class TDBGridXoCenter : public TPersistent {
  RUNTIME_CLASS(TDBGridXoCenter, TPersistent)
 public:
  TDBGridXoCenter();
  ~TDBGridXoCenter() override;

  // A choice from a filter list applies the filter.
  bool FilterApplyOnListChoice = false;
  TDBGridXoMenuItems MenuItems{gmiVisibleColumnsXo, gmiCutXo,    gmiCopyXo,
                               gmiPasteXo,          gmiDeleteXo, gmiSelectAllXo};
  bool NumericCellsAsEditText = false;
  // Default filter operators per value kind (0: none).
  Integer TextDefaultOperator = 0;
  Integer NumberDefaultOperator = 0;
  Integer BooleanDefaultOperator = 0;
  Integer DateTimeDefaultOperator = 0;
  bool MemTableScrolling = true;

  // When assigned, called instead of the centre's default.
  TDBGridXoNotifyEventXo OnFilterRequest;
  TDBGridXoNotifyEventXo OnSortRequest;
  TDBGridXoBuildMenuEventXo OnIndicatorMenuRequest;
  TGridXoCellMouseEvent OnCellClickNotify;
  TGridXoCellMouseEvent OnIndicatorTitleClick;
  TDBGridXoLocateTextEventXo OnSearchRequest;
  // Called while a grid fills a title filter list, after the grid's and
  // the column's own events; filled marks the list as complete.
  TDBGridXoFillFilterValuesEventXo OnFilterValuesRequest;

  virtual bool DefaultLocateText(TCustomDBGridXo* grid, const AnsiString& fieldName,
                                 Integer treeRange, Integer matching, Integer direction,
                                 Integer options, const AnsiString& text);
  virtual bool DefaultMoveRecords(TCustomDBGridXo* grid, const std::vector<TBookmark>& bookmarks,
                                  Integer toRecNo, bool checkOnly);
  virtual bool LocateText(TCustomDBGridXo* grid, const AnsiString& fieldName, Integer treeRange,
                          Integer matching, Integer direction, Integer options,
                          const AnsiString& text);
  virtual bool MoveRecords(TCustomDBGridXo* grid, const std::vector<TBookmark>& bookmarks,
                           Integer toRecNo, bool checkOnly);
  virtual void ApplyFilter(TCustomDBGridXo* grid);
  virtual void ApplySorting(TCustomDBGridXo* grid);
  virtual void ShowFind(TCustomDBGridXo* grid, const AnsiString& text, bool modal);
  virtual void IndicatorTitleClick(TCustomDBGridXo* grid, TGridCoord cell, TMouseButton button,
                                   TShiftState shift, Integer x, Integer y);
  // The operator a condition typed without one gets.
  virtual Integer DefaultFilterOperator(TCustomDBGridXo* grid, TColumnXo* column,
                                        const TSTFilterExpressionXo& expression);
  // The sort, line and special entries of a title filter list.
  virtual void FillSpecialFilterItems(TCustomDBGridXo* grid, TColumnXo* column, TStrings* items);
  virtual void FillFilterValues(TCustomDBGridXo* grid, TColumnXo* column, TStrings* items);
  // The column's distinct values among the records the other columns'
  // filters let through; pick-list texts in place of key values.
  virtual void DefaultFillFilterValues(TCustomDBGridXo* grid, TColumnXo* column, TStrings* items);
  virtual void DefaultApplyFilter(TCustomDBGridXo* grid);
  virtual void DefaultApplySorting(TCustomDBGridXo* grid);
  virtual void DefaultBuildIndicatorTitleMenu(TCustomDBGridXo* grid, TPopupMenu*& menu);
  virtual void DefaultCellClick(TCustomDBGridXo* grid, TGridCoord cell, TMouseButton button,
                                TShiftState shift, Integer x, Integer y);
  virtual void DefaultIndicatorTitleClick(TCustomDBGridXo* grid, TGridCoord cell,
                                          TMouseButton button, TShiftState shift, Integer x,
                                          Integer y);

  void BuildIndicatorTitleMenu(TCustomDBGridXo* grid, TPopupMenu*& menu);
  void CellClick(TCustomDBGridXo* grid, TGridCoord cell, TMouseButton button, TShiftState shift,
                 Integer x, Integer y);
  void AttachGrid(TCustomDBGridXo* grid);
  bool IsGridAttached(TCustomDBGridXo* grid) const;
  void DetachGrid(TCustomDBGridXo* grid);
  const std::vector<TCustomDBGridXo*>& Grids() const { return FGrids; }

 private:
  void AddVisibleColumnsItem(TCustomDBGridXo* grid, TPopupMenu* menu);
  void AddCommandItems(TCustomDBGridXo* grid, TPopupMenu* menu);
  static void CopyDropdownItems(TPopupMenu* source, TPopupMenu* menu);
  std::vector<TCustomDBGridXo*> FGrids;
};

// The centre of every data grid (made on first use; nullptr once it is
// destroyed).
TDBGridXoCenter* GridCenter();

// Shows the find dialog for a grid; the find dialog's unit points it at its
// entry when it starts.
using TGridFindDialogProcXo = void (*)(TCustomDBGridXo* grid, const AnsiString& text,
                                       TStrings* columns, bool modal);
extern TGridFindDialogProcXo GridFindDialogHook;
