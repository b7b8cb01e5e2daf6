// Grouping the data grid's records by the values of columns: the grouping
// settings and levels, and the tree of group and record nodes with the flat
// list of the rows it shows. Grouping reads the records by index through the
// memory-table interface of a dataset; a dataset without it is not grouped.
#pragma once

#include <memory>
#include <vector>

#include "grid/grid/TreeList.h"
#include "platform/runtime/Collections.h"
#include "platform/runtime/Variants.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Grids.h"

class TBMListXo;
class TCustomDBGridXo;
class TColumnXo;
class TGridDataGroupsXo;
class TGridDataGroupLevelXo;
class TGroupDataTreeNodeXo;
class TCustomImageList;

// What happened to the records of a memory table's view.
enum class TMemTableChangeKindXo {
  mtcInsertedXo,
  mtcChangedXo,
  mtcDeletedXo,
  mtcMovedXo,
  mtcResetXo
};
using enum TMemTableChangeKindXo;

// Random access to the rows of a dataset's current view: a dataset that
// offers it gets one grid row per record (or tree node), and grouping reads
// the records through it.
class IMemTableXo {
 public:
  virtual ~IMemTableXo() = default;
  // The rows the table presents: records, or the visible tree nodes.
  virtual Integer GetRowCount() = 0;
  // The row of the dataset's current record (-1 when none).
  virtual Integer GetCurrentRowIndex() = 0;
  // Makes a row the one the fields read, until the paired EndRowAccess;
  // the dataset's current record stays where it is. Accesses nest.
  virtual void BeginRowAccess(Integer rowIndex) = 0;
  virtual void EndRowAccess() = 0;
  // The grid can show count more rows: the table may fetch them.
  virtual void RequestRows(Integer count) = 0;
  // The grid that the table tells about its rows' changes through
  // TCustomDBGridXo::MemTableDataChanged.
  virtual void AttachGrid(TCustomDBGridXo* grid) = 0;
  virtual void DetachGrid(TCustomDBGridXo* grid) = 0;

  // The tree view: records shown as a tree in the grid's first visible
  // column. The queries answer for the record the fields read now.
  virtual bool IsTreeView() { return false; }
  // 1 for a record at the top of the tree.
  virtual Integer MemTableTreeLevel() { return 0; }
  // Whether the record's ancestor at a level (the record itself at its own
  // level) has a following sibling.
  virtual bool MemTableHasNextSibling(Integer) { return false; }
  virtual bool MemTableHasChildren() { return false; }
  virtual bool MemTableExpanded() { return false; }
  // Expands or collapses the record with a record number; answers the
  // record number to go to, 0 or less to stay.
  virtual Integer MemTableSetExpanded(Integer, bool) { return 0; }
  // The levels a record dropped at the record the fields read now may
  // take: at most one deeper than maxLevel (as a first child), and from
  // minLevel when it goes after that record.
  virtual void MemTableTreeLevelLimits(Integer& maxLevel, Integer& minLevel) {
    maxLevel = MemTableTreeLevel();
    minLevel = 1;
  }
  // Moves the records so that they stand before record number toRecNo, at
  // treeLevel in the tree view (-1 outside it), or with checkOnly only
  // answers whether they may go there.
  virtual bool MemTableMoveRecords(TBMListXo*, Integer, Integer, bool) { return false; }
};

enum class TSortOrderXo { soAscXo, soDescXo };
using enum TSortOrderXo;

using TDBGridXoDataGroupGetKeyValueEvent =
    std::function<void(TCustomDBGridXo* sender, TGridDataGroupLevelXo* level, Variant& keyValue)>;
using TDBGridXoColumnGroupGetKeyValueEvent =
    std::function<void(TCustomDBGridXo* sender, TColumnXo* column, Variant& keyValue)>;
using TDBGridXoDataGroupGetKeyValueAsTextEvent =
    std::function<void(TCustomDBGridXo* sender, TGroupDataTreeNodeXo* node, const Variant& keyValue,
                       AnsiString& text)>;
using TDBGridXoDataGroupGetGroupRowTextEvent =
    std::function<void(TCustomDBGridXo* sender, TGroupDataTreeNodeXo* node, AnsiString& text)>;

// What a group row is painted with; OnDataGroupGetRowParams may change it.
struct TGroupRowParamsXo {
  TColor Color = 0;
  TFont* Font = nullptr;
  Integer ImageIndex = 0;
  TCustomImageList* Images = nullptr;
  AnsiString GroupRowText;
  TGridDrawState State;
};
using TDBGridXoDataGroupGetGroupRowParamsEvent = std::function<void(
    TCustomDBGridXo* sender, TGroupDataTreeNodeXo* node, TGroupRowParamsXo* params)>;

// One node of the grouping tree: a group of one level, or a record.
class TGroupDataTreeNodeXo : public TBaseTreeNodeXo {
  RUNTIME_CLASS(TGroupDataTreeNodeXo, TBaseTreeNodeXo)
 public:
  TGridDataGroupLevelXo* GroupLevel = nullptr;
  // A record's view index; a group's first record (-1 while none).
  Integer RecNo = -1;
  // A record's keys, one per active level, then its RecNo.
  Variant KeyValues;
  bool IsGroup = false;
  Variant Key;
  Integer RowHeight = 0;
  bool RowHeightDirty = true;
  AnsiString KeyText;

  TGroupDataTreeNodeXo* Child(Integer index) const {
    return static_cast<TGroupDataTreeNodeXo*>(GetItem(index));
  }
  TGroupDataTreeNodeXo* ParentNode() const { return static_cast<TGroupDataTreeNodeXo*>(Parent()); }
};

// The tree of groups and records, with the rows it shows in display order.
class TGridGroupDataTreeXo : public TTreeListXo {
  RUNTIME_CLASS(TGridGroupDataTreeXo, TTreeListXo)
 public:
  explicit TGridGroupDataTreeXo(TGridDataGroupsXo* grouping);

  void Rebuild(IMemTableXo* memTable);
  TGroupDataTreeNodeXo* AddRecord(const Variant& keys, Integer recNo);
  void RecordInserted(Integer recNo);
  void RecordChanged(Integer recNo);
  void RecordDeleted(Integer recNo);
  void SortLevel(Integer depth, TSortOrderXo order);
  void ExpandLevel(Integer depth);
  void CollapseLevel(Integer depth);
  // Every row is measured again at the next layout of the rows.
  void MarkHeightsDirty();
  // Drops the group nodes of a depth with everything below them.
  void DeleteFromDepth(Integer depth);

  void RebuildFlatList();
  Integer FlatRowCount() const { return static_cast<Integer>(FFlatList.size()); }
  TGroupDataTreeNodeXo* FlatRow(Integer index) const { return FFlatList[index]; }
  Integer IndexOfFlatRow(const TGroupDataTreeNodeXo* node) const;
  TGroupDataTreeNodeXo* FindRecordNode(Integer recNo) const;
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();

  void ExpandedChanged(TBaseTreeNodeXo* node) override;

 private:
  TGroupDataTreeNodeXo* NewGroupNode(TGroupDataTreeNodeXo* parent, Integer insertAt, Integer level,
                                     const Variant& key, Integer recNo);
  void PlaceNode(TGroupDataTreeNodeXo* parent, TGroupDataTreeNodeXo* node, Integer insertAt);
  void AddRecordNode(Integer recNo, const Variant& keys);
  // Deletes a record node and the ancestors it leaves empty.
  void DeleteRecordNode(TGroupDataTreeNodeXo* node);
  void ShiftRecNos(Integer from, Integer delta);
  // Deletes a node with its subtree, telling the grid first.
  void RemoveNode(TGroupDataTreeNodeXo* node);
  template <typename Visit>
  void ForEachNode(Visit visit) const;

  TGridDataGroupsXo* FGrouping;
  std::vector<TGroupDataTreeNodeXo*> FFlatList;
  Integer FUpdateCount = 0;
};

// Where a key goes among the children of a parent: before child Index
// (Index = Count: after the last), or at an equal child.
struct TInsertPositionXo {
  Integer Index = 0;
  bool Equal = false;
};
TInsertPositionXo FindInsertPosition(const TBaseTreeNodeXo* parent, const Variant& key,
                                     TSortOrderXo order);

// One grouping level: the column whose values group the records.
class TGridDataGroupLevelXo : public TCollectionItem {
  RUNTIME_CLASS(TGridDataGroupLevelXo, TCollectionItem)
 public:
  explicit TGridDataGroupLevelXo(TCollection* collection);
  void Assign(TPersistent* source) override;

  TGridDataGroupsXo* Grouping() const;
  TColumnXo* Column() const { return FColumn; }
  // The storage name of the column ("Column_<i>_<FIELD>"), or empty.
  AnsiString ColumnName() const;
  void SetColumnName(const AnsiString& value);
  void SetColumn(TColumnXo* value);
  TSortOrderXo SortOrder() const { return FSortOrder; }
  void SetSortOrder(TSortOrderXo value);
  TColor Color() const;
  void SetColor(TColor value);
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool value);
  // DataGrouping's font while ParentFont; a change of it clears ParentFont.
  TFont* Font() const;
  void SetFont(TFont* value) { Font()->Assign(value); }
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool value);

  TDBGridXoDataGroupGetKeyValueEvent OnGetKeyValue;
  TDBGridXoDataGroupGetKeyValueAsTextEvent OnGetKeyValueAsText;
  TDBGridXoDataGroupGetGroupRowTextEvent OnGetGroupRowText;

  virtual void GetKeyValue(Variant& keyValue);
  virtual void GetKeyValueAsText(TGroupDataTreeNodeXo* node, AnsiString& text);
  // "Caption: Key (n)".
  virtual void GetGroupRowText(TGroupDataTreeNodeXo* node, AnsiString& text);
  // Kept while the grid loads; resolved afterwards.
  const AnsiString& PendingColumnName() const { return FPendingColumnName; }
  // The level's button in the group panel, in client coordinates.
  TRect PanelRect;

 protected:
  void LevelChanged();

 private:
  TCustomDBGridXo* Grid() const;
  TColumnXo* FColumn = nullptr;
  AnsiString FPendingColumnName;
  TSortOrderXo FSortOrder = soAscXo;
  TColor FColor = clWindow;
  bool FParentColor = true;
  std::unique_ptr<TFont> FFont;
  bool FParentFont = true;
  mutable bool FCopyingFont = false;
};

class TDBGridXoDataGroupLevelXo : public TGridDataGroupLevelXo {
  RUNTIME_CLASS(TDBGridXoDataGroupLevelXo, TGridDataGroupLevelXo)
 public:
  using TGridDataGroupLevelXo::TGridDataGroupLevelXo;
};

class TGridDataGroupLevelsXo : public TCollection {
  RUNTIME_CLASS(TGridDataGroupLevelsXo, TCollection)
 public:
  explicit TGridDataGroupLevelsXo(TGridDataGroupsXo* grouping);
  TGridDataGroupLevelXo* Add() { return static_cast<TGridDataGroupLevelXo*>(TCollection::Add()); }
  TGridDataGroupLevelXo* operator[](Integer index) const {
    return static_cast<TGridDataGroupLevelXo*>(Items(index));
  }
  TGridDataGroupsXo* Grouping() const { return FGrouping; }
  virtual void LevelSortOrderChanged(TGridDataGroupLevelXo* level);

 protected:
  TPersistent* GetOwner() const override;
  void Update(TCollectionItem* item) override;

 private:
  TGridDataGroupsXo* FGrouping;
  // A group without records (-1) instantiates nothing.
  bool FInstantiated;
};

// The grid's grouping settings, its active levels and the tree.
class TGridDataGroupsXo : public TPersistent {
  RUNTIME_CLASS(TGridDataGroupsXo, TPersistent)
 public:
  explicit TGridDataGroupsXo(TCustomDBGridXo* grid);
  ~TGridDataGroupsXo() override;
  void Assign(TPersistent* source) override;

  TCustomDBGridXo* Grid() const { return FGrid; }
  bool Active() const { return FActive; }
  void SetActive(bool value);
  bool DefaultStateExpanded = false;
  TGridDataGroupLevelsXo* GroupLevels() const { return FGroupLevels.get(); }
  bool GroupPanelVisible() const { return FGroupPanelVisible; }
  void SetGroupPanelVisible(bool value);
  // The grid's Color while ParentColor.
  TColor Color() const;
  void SetColor(TColor value);
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool value);
  // The grid's font while ParentFont; a change of it clears ParentFont.
  TFont* Font() const;
  void SetFont(TFont* value) { Font()->Assign(value); }
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool value);
  // Colours and fonts changed: the grid repaints and measures its rows.
  virtual void Changed();

  TGridGroupDataTreeXo* Tree() const { return FTree.get(); }
  Integer ActiveLevelCount() const { return static_cast<Integer>(FActiveLevels.size()); }
  TGridDataGroupLevelXo* GetActiveLevel(Integer index) const { return FActiveLevels[index]; }
  // The memory-table interface of the grid's dataset, or nullptr.
  IMemTableXo* MemTable() const;
  virtual bool IsGroupingWorking() const;
  // One key per active level for a record, then the record's index.
  Variant GetKeyValues(Integer recNo);
  // Makes a record of the memory table the one the fields read (paired);
  // the grid ignores its dataset's notifications meanwhile.
  void InstantiateRecord(Integer recNo);
  void ReleaseInstantiatedRecord();
  bool AccessingRecord() const { return FAccessDepth > 0; }
  void SetPendingInsertKeys(const Variant& keys) { FPendingInsertKeys = keys; }
  const Variant& PendingInsertKeys() const { return FPendingInsertKeys; }

  void CheckActiveLevelsChanged();
  // The grid re-reads its linked data with grouping switched.
  virtual void ActiveChanged();
  virtual void RebuildActiveLevels();
  virtual void GroupingStructChanged();
  virtual void SortLevel(Integer levelIndex, TSortOrderXo order);
  // The column leaves the grid: levels on it lose it.
  void ColumnDeleted(TColumnXo* column);
  // Sets every level's column from its kept name (after loading).
  void ResolveColumnNames();
  // 18 pixels per active level while grouping works.
  Integer GroupIndent() const;

 private:
  TCustomDBGridXo* FGrid;
  bool FActive = false;
  bool FGroupPanelVisible = false;
  TColor FColor = clWindow;
  bool FParentColor = true;
  std::unique_ptr<TFont> FFont;
  bool FParentFont = true;
  mutable bool FCopyingFont = false;
  std::unique_ptr<TGridDataGroupLevelsXo> FGroupLevels;
  std::unique_ptr<TGridGroupDataTreeXo> FTree;
  std::vector<TGridDataGroupLevelXo*> FActiveLevels;
  std::vector<TColumnXo*> FActiveColumns;
  Variant FPendingInsertKeys;
  Integer FAccessDepth = 0;
};

// Makes a record the one the fields read until the scope ends.
class TGroupRecordScopeXo {
 public:
  TGroupRecordScopeXo(TGridDataGroupsXo* grouping, Integer recNo);
  ~TGroupRecordScopeXo();
  TGroupRecordScopeXo(const TGroupRecordScopeXo&) = delete;
  TGroupRecordScopeXo& operator=(const TGroupRecordScopeXo&) = delete;

 private:
  TGridDataGroupsXo* FGrouping;
  // A group without records (-1) instantiates nothing.
  bool FInstantiated;
};

class TDBGridXoDataGroupsXo : public TGridDataGroupsXo {
  RUNTIME_CLASS(TDBGridXoDataGroupsXo, TGridDataGroupsXo)
 public:
  using TGridDataGroupsXo::TGridDataGroupsXo;
};
