// The data grid, TCustomDBGridXo, and its columns: the part of the class
// that the grid style, the grid centre and the text search use (the data
// source and its link, the option sets, the columns with their titles and
// filters, the current column, the view position around a walk through the
// data, the indicator title and its press, the title filter switch and the
// shared items of filter lists). The data grid's own source fills in the
// rest of the class: its layout, painting, editing, selection, filters and
// footers.
#pragma once

#include <memory>
#include <vector>

#include "grid/editors/DropDownListsXo.h"
#include "grid/grid/DbUtilsXo.h"
#include "grid/grid/GridsXo.h"
#include "platform/data/DataLinks.h"
#include "platform/data/DataSet.h"
#include "platform/ui/Menus.h"

class TCustomDBGridXo;
class TDBGridXoCenter;
class TDBGridXoStyle;

enum class TDBGridOption {
  dgEditing,
  dgAlwaysShowEditor,
  dgTitles,
  dgIndicator,
  dgColumnResize,
  dgColLines,
  dgRowLines,
  dgTabs,
  dgRowSelect,
  dgAlwaysShowSelection,
  dgConfirmDelete,
  dgCancelOnExit,
  dgMultiSelect
};
using enum TDBGridOption;
using TDBGridOptions = TSet<TDBGridOption>;

enum class TDBGridXoOption {
  dghFixed3D,
  dghFrozen3D,
  dghFooter3D,
  dghData3D,
  dghResizeWholeRightPart,
  dghHighlightFocus,
  dghClearSelection,
  dghFitRowHeightToText,
  dghAutoSortMarking,
  dghMultiSortMarking,
  dghEnterAsTab,
  dghTraceColSizing,
  dghIncSearch,
  dghPreferIncSearch,
  dghRowHighlight,
  dghDblClickOptimizeColWidth,
  dghDialogFind,
  dghRecordMoving,
  dghShowRecNo,
  dghColumnResize,
  dghColumnMove,
  dghAutoFitRowHeight,
  dghHotTrack,
  dghExtendVertLines
};
using enum TDBGridXoOption;
using TDBGridXoOptions = TSet<TDBGridXoOption>;

// The title-row filter of a grid.
class TSTDBGridXoFilter : public TPersistent {
  RUNTIME_CLASS(TSTDBGridXoFilter, TPersistent)
 public:
  bool Local = false;
  // Apply after every change of a condition; follows Local until set.
  bool InstantApply() const { return FInstantApplySet ? FInstantApply : Local; }
  void SetInstantApply(bool value) {
    FInstantApply = value;
    FInstantApplySet = true;
  }

 private:
  bool FInstantApply = false;
  bool FInstantApplySet = false;
};

// The items of a filter's drop-down list. One shared instance of each kind
// serves every list (the objects of its strings); the data grid's own file
// gives them their behaviour.
class TDBGridFilterPopupListboxItemXo : public TPopupListboxItemXo {
  RUNTIME_CLASS(TDBGridFilterPopupListboxItemXo, TPopupListboxItemXo)
};
// The "-" line.
class TPopupListboxItemXoLine : public TDBGridFilterPopupListboxItemXo {
  RUNTIME_CLASS(TPopupListboxItemXoLine, TDBGridFilterPopupListboxItemXo)
};
// 1: descending, 2: ascending.
class TPopupListboxItemXoSort : public TDBGridFilterPopupListboxItemXo {
  RUNTIME_CLASS(TPopupListboxItemXoSort, TDBGridFilterPopupListboxItemXo)
 public:
  explicit TPopupListboxItemXoSort(Integer order) : Order(order) {}
  const Integer Order;
};
// 0 clear the filter, 1 all, 2 empty, 3 not empty, 4 condition, 5 apply.
class TPopupListboxItemXoSpec : public TDBGridFilterPopupListboxItemXo {
  RUNTIME_CLASS(TPopupListboxItemXoSpec, TDBGridFilterPopupListboxItemXo)
 public:
  explicit TPopupListboxItemXoSpec(Integer kind) : Kind(kind) {}
  const Integer Kind;
};
// A value of the column.
class TPopupListboxItemXoData : public TDBGridFilterPopupListboxItemXo {
  RUNTIME_CLASS(TPopupListboxItemXoData, TDBGridFilterPopupListboxItemXo)
};

TPopupListboxItemXoLine* FilterListLineItem();
TPopupListboxItemXoSort* FilterListSortItem(Integer order);
TPopupListboxItemXoSpec* FilterListSpecItem(Integer kind);
TPopupListboxItemXoData* FilterListDataItem();

// The title of a column.
class TColumnTitleXo : public TPersistent {
  RUNTIME_CLASS(TColumnTitleXo, TPersistent)
 public:
  AnsiString Caption;
  bool TitleButton = false;
};

// The title-row filter of one column.
class TSTColumnFilterXo : public TPersistent {
  RUNTIME_CLASS(TSTColumnFilterXo, TPersistent)
 public:
  explicit TSTColumnFilterXo(TColumnXo* column) : FColumn(column) {}
  // The key field in the list dataset: the one set, else the lookup
  // field's LookupKeyFields.
  AnsiString KeyField() const;
  void SetKeyField(const AnsiString& value) { FKeyField = value; }
  TSTFilterExpressionXo Expression;

 private:
  TColumnXo* FColumn;
  AnsiString FKeyField;
};

class TColumnXo : public TCollectionItem {
  RUNTIME_CLASS(TColumnXo, TCollectionItem)
 public:
  explicit TColumnXo(TCollection* collection);
  ~TColumnXo() override;

  TCustomDBGridXo* Grid() const;
  const AnsiString& FieldName() const { return FFieldName; }
  void SetFieldName(const AnsiString& value);
  // The field of the grid's dataset with FieldName; nullptr when there is
  // none (no dataset, or an unknown name).
  TField* Field() const;
  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  Integer Width() const { return FWidth; }
  void SetWidth(Integer value);
  TColor Color() const { return FColor; }
  void SetColor(TColor value);
  TFont* Font() const { return FFont.get(); }
  TColumnTitleXo* Title() const { return FTitle.get(); }
  TSTColumnFilterXo* STFilter() const { return FSTFilter.get(); }
  // Field texts that PickList shows in their place (same positions).
  TStrings* KeyList() const { return FKeyList.get(); }
  TStrings* PickList() const { return FPickList.get(); }
  // The text the cell shows for the current record: empty without a
  // field; through KeyList and PickList when KeyList has items; else the
  // field's display text.
  AnsiString GetDisplayText() const;

 private:
  AnsiString FFieldName;
  bool FVisible = true;
  Integer FWidth = 64;
  TColor FColor = clWindow;
  std::unique_ptr<TFont> FFont;
  std::unique_ptr<TColumnTitleXo> FTitle;
  std::unique_ptr<TSTColumnFilterXo> FSTFilter;
  std::unique_ptr<TStringList> FKeyList;
  std::unique_ptr<TStringList> FPickList;
};

class TDBGridColumnsXo : public TCollection {
  RUNTIME_CLASS(TDBGridColumnsXo, TCollection)
 public:
  explicit TDBGridColumnsXo(TCustomDBGridXo* grid);
  TCustomDBGridXo* Grid() const { return FGrid; }
  TColumnXo* Add() { return static_cast<TColumnXo*>(TCollection::Add()); }
  TColumnXo* operator[](Integer index) const { return static_cast<TColumnXo*>(Items(index)); }

 protected:
  TPersistent* GetOwner() const override;
  void Update(TCollectionItem* item) override;

 private:
  TCustomDBGridXo* FGrid;
};

// The indicator column's title cell.
class TDBGridXoIndicatorTitle : public TPersistent {
  RUNTIME_CLASS(TDBGridXoIndicatorTitle, TPersistent)
 public:
  TPopupMenu* DropdownMenu = nullptr;
  bool ShowDropDownSign = false;
  bool TitleButton = false;
  bool UseGlobalMenu = true;
};

class TCustomDBGridXo : public TCustomGridXo {
  RUNTIME_CLASS(TCustomDBGridXo, TCustomGridXo)
 public:
  explicit TCustomDBGridXo(TComponent* owner);
  ~TCustomDBGridXo() override;

  TDataSource* DataSource() const { return FDataLink->DataSource(); }
  void SetDataSource(TDataSource* value) { FDataLink->SetDataSource(value); }
  TDataLink* DataLink() const { return FDataLink.get(); }
  TDBGridOptions Options() const { return FOptions; }
  void SetOptions(TDBGridOptions value);
  TDBGridXoOptions OptionsXo() const { return FOptionsXo; }
  void SetOptionsXo(TDBGridXoOptions value) { FOptionsXo = value; }
  TSTDBGridXoFilter* STFilter() const { return FSTFilter.get(); }

  TDBGridColumnsXo* Columns() const { return FColumns.get(); }
  // The visible columns in their order.
  std::vector<TColumnXo*> VisibleColumns() const;
  // The first column whose FieldName is fieldName (case-insensitive), or
  // nullptr; FieldColumns raises "Имя поля '%s' не найдено" instead.
  TColumnXo* FindFieldColumn(const AnsiString& fieldName) const;
  TColumnXo* FieldColumns(const AnsiString& fieldName) const;
  // 1 when the indicator column is shown.
  Integer IndicatorOffset() const { return FOptions.Contains(dgIndicator) ? 1 : 0; }
  // The current data column: the core's current column less the indicator
  // offset (-1 on the indicator).
  Integer SelectedIndex() const { return Col() - IndicatorOffset(); }
  void SetSelectedIndex(Integer value);

  // Remember and restore the current record and its place among the
  // records the grid shows, around a walk through the dataset.
  void SaveViewPosition();
  void RestoreViewPosition();

  // Searches the grid's records for a text through the grid centre, with
  // the hourglass shown.
  virtual bool LocateText(const AnsiString& fieldName, const AnsiString& text, Integer matching,
                          Integer direction, Integer options);

  TDBGridXoIndicatorTitle* IndicatorTitle() const { return FIndicatorTitle.get(); }
  TGridXoCellMouseEvent OnIndicatorTitleMouseDown;
  // A press on the indicator title cell; the data grid's own file gives
  // its behaviour.
  virtual void IndicatorTitleMouseDown(TGridCoord cell, TMouseButton button, TShiftState shift,
                                       Integer x, Integer y);

  TDBGridXoCenter* Center() const { return FCenter; }
  // The centre forgets its grids as it goes away.
  void ForgetCenter() { FCenter = nullptr; }
  TDBGridXoStyle* Style() const { return FStyle; }
  void ForgetStyle() { FStyle = nullptr; }

  // The core columns follow the columns: one per column behind the
  // indicator, hidden columns without width.
  virtual void LayoutChanged();

 private:
  std::unique_ptr<TDataLink> FDataLink;
  std::unique_ptr<TDBGridColumnsXo> FColumns;
  std::unique_ptr<TDBGridXoIndicatorTitle> FIndicatorTitle;
  std::unique_ptr<TSTDBGridXoFilter> FSTFilter;
  TDBGridOptions FOptions{dgEditing,  dgTitles, dgIndicator,     dgColumnResize, dgColLines,
                          dgRowLines, dgTabs,   dgConfirmDelete, dgCancelOnExit};
  TDBGridXoOptions FOptionsXo{dghFixed3D,      dghHighlightFocus, dghClearSelection, dghDialogFind,
                              dghColumnResize, dghColumnMove,     dghExtendVertLines};
  TDBGridXoCenter* FCenter = nullptr;
  TDBGridXoStyle* FStyle = nullptr;
  TBookmark FViewBookmark;
  Integer FViewOffset = 0;
};
