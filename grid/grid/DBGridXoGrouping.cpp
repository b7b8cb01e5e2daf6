/*
 * Groups a grid's records into a tree: group nodes follow the active levels, those with a column,
 * and record nodes hang below them as leaves. A change to a level's column reaches
 * CheckActiveLevelsChanged, which trims the tree and rebuilds the active list. Rebuild fills the
 * tree from the memory table, and the RecordInserted, RecordChanged and RecordDeleted calls then
 * keep it in step. Each record is placed by its key array, the level keys followed by the record
 * number. The flat list holds the nodes not hidden by a collapsed parent, in display order, and is
 * rebuilt when an update ends.
 */
#include "grid/grid/DBGridXoGrouping.h"

#include "grid/editors/ToolCtrlsXo.h"
#include "grid/grid/DBGridXo.h"
#include "platform/runtime/SysUtils.h"

namespace {

constexpr Integer GroupIndentStep = 18;

// Child comes before Key in the order of the level.
bool ComesBefore(const Variant& childKey, const Variant& key, TSortOrderXo order) {
  // Equal keys, and keys with no order between them, give false both here and in ComesAfter.
  const TVariantRelationship r = CompareVariants(childKey, key);
  return order == soAscXo ? r == vrLessThan : r == vrGreaterThan;
}

bool ComesAfter(const Variant& childKey, const Variant& key, TSortOrderXo order) {
  const TVariantRelationship r = CompareVariants(childKey, key);
  return order == soAscXo ? r == vrGreaterThan : r == vrLessThan;
}

// The cast is unchecked. It relies on the tree creating its nodes with TGroupDataTreeNodeXo as
// node class, and Root is never passed through it.
TGroupDataTreeNodeXo* AsNode(TBaseTreeNodeXo* node) {
  return static_cast<TGroupDataTreeNodeXo*>(node);
}

}  // namespace

// Finds by binary search where a key belongs among the children, or the child that already has it.
// The children must already be sorted in the given order. With keys 10, 20, 30 ascending and key
// 25, the probe at 1 finds 20, low becomes 2 and the result is {2, false}; key 20 gives {1, true}.
TInsertPositionXo FindInsertPosition(const TBaseTreeNodeXo* parent, const Variant& key,
                                     TSortOrderXo order) {
  const Integer count = parent->Count();
  auto keyOf = [&](Integer i) { return AsNode(parent->GetItem(i))->Key; };
  if (count == 0)
    return {0, false};
  if (ComesAfter(keyOf(0), key, order))
    return {0, false};
  if (ComesBefore(keyOf(count - 1), key, order))
    return {count, false};
  // Between the first and the last child.
  Integer low = 0;
  // The two checks above guarantee that the answer lies within the existing children, so high can
  // start at the last child instead of one past it.
  Integer high = count - 1;
  while (low < high) {
    const Integer probe = (low + high) / 2;
    const Variant probeKey = keyOf(probe);
    if (CompareVariants(probeKey, key) == vrEqual)
      return {probe, true};
    if (ComesAfter(probeKey, key, order))
      high = probe;
    else
      low = probe + 1;
  }
  return {low, CompareVariants(keyOf(low), key) == vrEqual};
}

// ---------------------------------------------------------------------------
// The tree

TGridGroupDataTreeXo::TGridGroupDataTreeXo(TGridDataGroupsXo* grouping)
    : TTreeListXo(TreeNodeClassXo<TGroupDataTreeNodeXo>()), FGrouping(grouping) {}

// Takes a snapshot of the nodes before the first visit, so a visitor may remove the node it was
// given. It must not remove one that is still to be visited, as the snapshot would keep a dead
// pointer.
template <typename Visit>
void TGridGroupDataTreeXo::ForEachNode(Visit visit) const {
  std::vector<TGroupDataTreeNodeXo*> nodes;
  for (TBaseTreeNodeXo* n = GetFirst(); n; n = GetNext(n))
    nodes.push_back(AsNode(n));
  for (TGroupDataTreeNodeXo* node : nodes)
    visit(node);
}

// Updates can be nested: only the outermost EndUpdate rebuilds the flat list, and a call without a
// matching begin does nothing.
void TGridGroupDataTreeXo::EndUpdate() {
  if (FUpdateCount > 0 && --FUpdateCount == 0)
    RebuildFlatList();
}

void TGridGroupDataTreeXo::ExpandedChanged(TBaseTreeNodeXo* node) {
  TTreeListXo::ExpandedChanged(node);
  // During an update the rebuild is left to EndUpdate, so expanding many nodes costs one pass
  // instead of one for each node.
  if (FUpdateCount == 0)
    RebuildFlatList();
}

void TGridGroupDataTreeXo::RemoveNode(TGroupDataTreeNodeXo* node) {
  // The grid is told first, while the node can still be read.
  FGrouping->Grid()->GroupNodeDeleting(node);
  DeleteNode(node, true);
}

// Walks the tree parent first and goes below a node only if it is expanded. Root itself gets no
// row. The grid's row count is refreshed last, from the finished list.
void TGridGroupDataTreeXo::RebuildFlatList() {
  FFlatList.clear();
  std::function<void(TBaseTreeNodeXo*)> walk = [&](TBaseTreeNodeXo* parent) {
    for (Integer i = 0; i < parent->Count(); ++i) {
      TBaseTreeNodeXo* child = parent->GetItem(i);
      FFlatList.push_back(AsNode(child));
      if (child->Expanded())
        walk(child);
    }
  };
  walk(Root());
  FGrouping->Grid()->UpdateGroupRowCount();
}

// Linear search. The result is -1 for a node hidden under a collapsed group.
Integer TGridGroupDataTreeXo::IndexOfFlatRow(const TGroupDataTreeNodeXo* node) const {
  for (size_t i = 0; i < FFlatList.size(); ++i)
    if (FFlatList[i] == node)
      return static_cast<Integer>(i);
  return -1;
}

// Searches the whole tree, hidden nodes included. Groups are skipped because they also carry the
// RecNo of one of their records.
TGroupDataTreeNodeXo* TGridGroupDataTreeXo::FindRecordNode(Integer recNo) const {
  for (TBaseTreeNodeXo* n = GetFirst(); n; n = GetNext(n))
    if (!AsNode(n)->IsGroup && AsNode(n)->RecNo == recNo)
      return AsNode(n);
  return nullptr;
}

void TGridGroupDataTreeXo::PlaceNode(TGroupDataTreeNodeXo* parent, TGroupDataTreeNodeXo* node,
                                     Integer insertAt) {
  // A null parent means the top of the tree. An index at or past the child count appends.
  TBaseTreeNodeXo* host = parent ? parent : Root();
  if (insertAt < host->Count())
    AttachNode(node, host->GetItem(insertAt), true, namInsertBefore);
  else
    AttachNode(node, host == Root() ? nullptr : host, true, namAddLastChild);
}

TGroupDataTreeNodeXo* TGridGroupDataTreeXo::NewGroupNode(TGroupDataTreeNodeXo* parent,
                                                         Integer insertAt, Integer level,
                                                         const Variant& key, Integer recNo) {
  auto* node = AsNode(CreateNodeApart(AnsiString(), 0));
  TGridDataGroupLevelXo* groupLevel = FGrouping->GetActiveLevel(level);
  node->GroupLevel = groupLevel;
  node->IsGroup = true;
  node->RecNo = recNo;
  node->Key = key;
  node->RowHeightDirty = true;
  PlaceNode(parent, node, insertAt);
  // The text is read after the node is attached, so handlers that receive the node can already
  // reach its parent.
  groupLevel->GetKeyValueAsText(node, node->KeyText);
  node->SetExpanded(FGrouping->DefaultStateExpanded);
  return node;
}

// Walks down one level at a time, reusing groups with an equal key and creating the rest. For keys
// [A, X, 5] where group A exists without X, A is reused, X is created inside it and record 5 goes
// under X.
TGroupDataTreeNodeXo* TGridGroupDataTreeXo::AddRecord(const Variant& keys, Integer recNo) {
  TGroupDataTreeNodeXo* parent = nullptr;
  bool searching = true;
  for (Integer i = 0; i < FGrouping->ActiveLevelCount(); ++i) {
    const Variant key = VarArrayGet(keys, {i});
    TBaseTreeNodeXo* host = parent ? static_cast<TBaseTreeNodeXo*>(parent) : Root();
    if (searching) {
      const TInsertPositionXo pos =
          FindInsertPosition(host, key, FGrouping->GetActiveLevel(i)->SortOrder());
      if (pos.Equal) {
        parent = AsNode(host->GetItem(pos.Index));
        // Rebuild resets the number to -1, so the first record that lands in a surviving group
        // becomes the one it refers to.
        if (parent->RecNo == -1)
          parent->RecNo = recNo;
        continue;
      }
      // A group just created has no children, so the deeper levels need no search and are simply
      // appended.
      searching = false;
      parent = NewGroupNode(parent, pos.Index, i, key, recNo);
    } else {
      parent = NewGroupNode(parent, host->Count(), i, key, recNo);
    }
  }
  TBaseTreeNodeXo* host = parent ? static_cast<TBaseTreeNodeXo*>(parent) : Root();
  // Records of one group are kept in ascending record number, whatever the sort order of the
  // levels.
  const TInsertPositionXo pos = FindInsertPosition(host, Variant(recNo), soAscXo);
  auto* node = AsNode(CreateNodeApart(AnsiString(), 0));
  node->Key = Variant(recNo);
  PlaceNode(parent, node, pos.Index);
  return node;
}

void TGridGroupDataTreeXo::AddRecordNode(Integer recNo, const Variant& keys) {
  TGroupDataTreeNodeXo* node = AddRecord(keys, recNo);
  node->GroupLevel = nullptr;
  node->IsGroup = false;
  node->RecNo = recNo;
  // RecordChanged compares against this copy to tell whether the record must move to another
  // group.
  node->KeyValues = keys;
  node->Key = Variant(recNo);
  node->RowHeightDirty = true;
}

// Record nodes are thrown away and added again, but groups stay where possible, so a group that
// still has records keeps its expanded state. EndUpdate runs even when a handler throws; otherwise
// the update count would stay raised and the flat list would no longer be rebuilt.
void TGridGroupDataTreeXo::Rebuild(IMemTableXo* memTable) {
  BeginUpdate();
  TryFinally(
      [&] {
        ForEachNode([&](TGroupDataTreeNodeXo* node) {
          if (!node->IsGroup && node->Parent())
            RemoveNode(node);
        });
        ForEachNode([&](TGroupDataTreeNodeXo* node) {
          node->RecNo = -1;
          // Top nodes have Level 1, so subtracting one gives the index of their active level.
          const Integer depth = node->Level() - 1;
          const bool levelInPlace = depth >= 0 && depth < FGrouping->ActiveLevelCount() &&
                                    FGrouping->GetActiveLevel(depth) == node->GroupLevel;
          if (node->Count() == 0 && !levelInPlace)
            RemoveNode(node);
        });
        for (Integer r = 0; r < memTable->GetRowCount(); ++r) {
          // Keeps record r current for both the key values and the texts of groups created while
          // adding it.
          TGroupRecordScopeXo record(FGrouping, r);
          AddRecordNode(r, FGrouping->GetKeyValues(r));
        }
        // Groups that lost every record go.
        bool removed = true;
        // Removing a last child can empty a parent that this pass has already visited, so passes
        // repeat until one removes nothing.
        while (removed) {
          removed = false;
          ForEachNode([&](TGroupDataTreeNodeXo* node) {
            if (node->IsGroup && node->Count() == 0) {
              RemoveNode(node);
              removed = true;
            }
          });
        }
      },
      [&] { EndUpdate(); });
}

// Renumbers every node from the given record on. With from 2 and delta 1, records 2 and 3 become 3
// and 4 while 0 and 1 stay. The whole tail moves together, so the order among siblings holds.
void TGridGroupDataTreeXo::ShiftRecNos(Integer from, Integer delta) {
  ForEachNode([&](TGroupDataTreeNodeXo* node) {
    if (node->RecNo < from)
      return;
    node->RecNo += delta;
    if (!node->IsGroup) {
      node->Key = Variant(node->RecNo);
      // The stored key array ends with the record number. If it were left behind, RecordChanged
      // would see a difference and move the record for nothing.
      VarArrayPut(node->KeyValues, Variant(node->RecNo), {FGrouping->ActiveLevelCount()});
    }
  });
}

// Also removes each group above that becomes empty, and stops at the first one that still has
// children or at Root.
void TGridGroupDataTreeXo::DeleteRecordNode(TGroupDataTreeNodeXo* node) {
  TBaseTreeNodeXo* parent = node->Parent();
  RemoveNode(node);
  for (Integer i = 0; i < FGrouping->ActiveLevelCount() && parent && parent != Root(); ++i) {
    if (parent->Count() > 0)
      break;
    // Read before the removal, since the parent is gone afterwards.
    TBaseTreeNodeXo* above = parent->Parent();
    RemoveNode(AsNode(parent));
    parent = above;
  }
}

void TGridGroupDataTreeXo::RecordInserted(Integer recNo) {
  IMemTableXo* table = FGrouping->MemTable();
  if (!table)
    return;
  // Frees the number first; otherwise two record nodes would share recNo and FindRecordNode could
  // return the old one.
  ShiftRecNos(recNo, 1);
  TDataSet* dataSet = FGrouping->Grid()->DataLink()->DataSet();
  const bool inserting =
      dataSet && dataSet->State() == dsInsert && table->GetCurrentRowIndex() == recNo;
  TGroupDataTreeNodeXo* node = nullptr;
  {
    TGroupRecordScopeXo record(FGrouping, recNo);
    Variant keys = FGrouping->GetKeyValues(recNo);
    // Pending keys place a newly inserted record in a chosen group: they replace the keys read
    // from the record and are written into its fields. Their last element is set to the real
    // record number, and they are cleared after one use.
    if (inserting && !VarIsEmpty(FGrouping->PendingInsertKeys())) {
      keys = FGrouping->PendingInsertKeys();
      VarArrayPut(keys, Variant(recNo), {FGrouping->ActiveLevelCount()});
      for (Integer i = 0; i < FGrouping->ActiveLevelCount(); ++i)
        if (TColumnXo* column = FGrouping->GetActiveLevel(i)->Column())
          if (TField* field = column->Field())
            field->SetValue(VarArrayGet(keys, {i}));
      FGrouping->SetPendingInsertKeys(Variant());
    }
    AddRecordNode(recNo, keys);
    node = FindRecordNode(recNo);
  }
  // Opens all groups above the new record so that its row is in the flat list while it is being
  // edited.
  if (inserting && node)
    for (TBaseTreeNodeXo* p = node->Parent(); p && p != Root(); p = p->Parent())
      p->SetExpanded(true);
  RebuildFlatList();
}

void TGridGroupDataTreeXo::RecordChanged(Integer recNo) {
  IMemTableXo* table = FGrouping->MemTable();
  TGroupDataTreeNodeXo* node = FindRecordNode(recNo);
  if (!table || !node)
    return;
  Variant keys;
  {
    TGroupRecordScopeXo record(FGrouping, recNo);
    keys = FGrouping->GetKeyValues(recNo);
  }
  // The record stays in its group, so only its height needs updating, and only if it has a row at
  // present.
  if (CompareVariants(keys, node->KeyValues) == vrEqual) {
    node->RowHeightDirty = true;
    if (const Integer row = IndexOfFlatRow(node); row >= 0 && FGrouping->IsGroupingWorking())
      FGrouping->Grid()->UpdateDataRowHeight(row);
    return;
  }
  DeleteRecordNode(node);
  AddRecordNode(recNo, keys);
  RebuildFlatList();
}

void TGridGroupDataTreeXo::RecordDeleted(Integer recNo) {
  // The node goes before the numbers shift: after deleting record 4, record 5 becomes 4, and the
  // number must be free by then.
  if (TGroupDataTreeNodeXo* node = FindRecordNode(recNo))
    DeleteRecordNode(node);
  ShiftRecNos(recNo + 1, -1);
  RebuildFlatList();
}

// Sorts the children of every node at the given depth, with 0 meaning the top groups.
// FindInsertPosition searches by the level's current order, so the groups must be re-sorted
// whenever that order changes.
void TGridGroupDataTreeXo::SortLevel(Integer depth, TSortOrderXo order) {
  auto compare = [](TBaseTreeNodeXo* a, TBaseTreeNodeXo* b, Integer descending) -> Integer {
    // Record nodes compare as equal, so only groups are ordered by key.
    if (!AsNode(a)->IsGroup || !AsNode(b)->IsGroup)
      return 0;
    const TVariantRelationship r = CompareVariants(AsNode(a)->Key, AsNode(b)->Key);
    const Integer sign = r == vrLessThan ? -1 : r == vrGreaterThan ? 1 : 0;
    return descending ? -sign : sign;
  };
  const Integer descending = order == soDescXo ? 1 : 0;
  BeginUpdate();
  TryFinally(
      [&] {
        if (depth == 0) {
          Root()->SortData(compare, descending, false);
          return;
        }
        ForEachNode([&](TGroupDataTreeNodeXo* node) {
          if (node->Level() == depth)
            node->SortData(compare, descending, false);
        });
      },
      [&] { EndUpdate(); });
}

// The depth is the node's own Level, so 1 expands the top groups, whereas SortLevel sorts those
// with 0. CollapseLevel counts the same way.
void TGridGroupDataTreeXo::ExpandLevel(Integer depth) {
  BeginUpdate();
  TryFinally(
      [&] {
        ForEachNode([&](TGroupDataTreeNodeXo* node) {
          if (node->Level() == depth)
            node->SetExpanded(true);
        });
      },
      [&] { EndUpdate(); });
}

void TGridGroupDataTreeXo::CollapseLevel(Integer depth) {
  BeginUpdate();
  TryFinally(
      [&] {
        ForEachNode([&](TGroupDataTreeNodeXo* node) {
          if (node->Level() == depth)
            node->SetExpanded(false);
        });
      },
      [&] { EndUpdate(); });
}

void TGridGroupDataTreeXo::MarkHeightsDirty() {
  for (TBaseTreeNodeXo* n = GetFirst(); n; n = GetNext(n))
    AsNode(n)->RowHeightDirty = true;
}

void TGridGroupDataTreeXo::DeleteFromDepth(Integer depth) {
  if (depth <= 0) {
    // Null stands for all nodes, as the whole tree is cleared in one go.
    FGrouping->Grid()->GroupNodeDeleting(nullptr);
    Clear();
    RebuildFlatList();
    return;
  }
  // Nodes of one depth never lie under one another: each goes with its
  // subtree.
  std::vector<TGroupDataTreeNodeXo*> doomed;
  // The nodes are collected first and removed afterwards, because removing one during the visit
  // would also destroy descendants still waiting in the snapshot.
  ForEachNode([&](TGroupDataTreeNodeXo* node) {
    if (node->IsGroup && node->Level() == depth + 1)
      doomed.push_back(node);
  });
  for (TGroupDataTreeNodeXo* node : doomed)
    RemoveNode(node);
  RebuildFlatList();
}

// ---------------------------------------------------------------------------
// Levels

TGridDataGroupLevelXo::TGridDataGroupLevelXo(TCollection* collection)
    : TCollectionItem(collection), FFont(std::make_unique<TFont>()) {
  if (const TGridDataGroupsXo* grouping = Grouping()) {
    TFlagSetter copying(FCopyingFont);
    FFont->Assign(grouping->Font());
  }
  // A direct change to the font detaches the level from the parent font. The flag marks copies
  // made from the parent, which must not count as such a change.
  FFont->OnChange = [this](TObject*) {
    if (FCopyingFont)
      return;
    FParentFont = false;
    LevelChanged();
  };
}

// Copies the parent font again on each read while FParentFont is set, so later changes to the
// parent are picked up without a notification.
TFont* TGridDataGroupLevelXo::Font() const {
  if (const TGridDataGroupsXo* grouping = Grouping(); grouping && FParentFont) {
    TFlagSetter copying(FCopyingFont);
    FFont->Assign(grouping->Font());
  }
  return FFont.get();
}

void TGridDataGroupLevelXo::SetParentFont(bool value) {
  FParentFont = value;
  Font();
  LevelChanged();
}

TGridDataGroupsXo* TGridDataGroupLevelXo::Grouping() const {
  auto* levels = dynamic_cast<TGridDataGroupLevelsXo*>(Collection());
  return levels ? levels->Grouping() : nullptr;
}

TCustomDBGridXo* TGridDataGroupLevelXo::Grid() const {
  TGridDataGroupsXo* grouping = Grouping();
  return grouping ? grouping->Grid() : nullptr;
}

void TGridDataGroupLevelXo::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TGridDataGroupLevelXo*>(source);
  if (!other) {
    TCollectionItem::Assign(source);
    return;
  }
  FColor = other->FColor;
  FParentColor = other->FParentColor;
  // Assigning the font fires OnChange, which clears FParentFont, so that flag has to be copied
  // after it.
  Font()->Assign(other->Font());
  FParentFont = other->FParentFont;
  SetColumnName(other->ColumnName());
  SetSortOrder(other->SortOrder());
  OnGetKeyValue = other->OnGetKeyValue;
  OnGetKeyValueAsText = other->OnGetKeyValueAsText;
  OnGetGroupRowText = other->OnGetGroupRowText;
}

AnsiString TGridDataGroupLevelXo::ColumnName() const {
  return FColumn ? FColumn->GetStorageName() : AnsiString();
}

void TGridDataGroupLevelXo::SetColumnName(const AnsiString& value) {
  TCustomDBGridXo* grid = Grid();
  // While loading, the name is only stored; ResolveColumnNames applies it later.
  if (!grid || grid->ComponentState().Contains(csLoading)) {
    FPendingColumnName = value;
    return;
  }
  SetColumn(grid->Columns()->FindByStorageName(value));
}

void TGridDataGroupLevelXo::SetColumn(TColumnXo* value) {
  if (value == FColumn)
    return;
  FColumn = value;
  // Leads to Update of the collection, which checks whether the active levels have changed.
  Changed(false);
}

void TGridDataGroupLevelXo::SetSortOrder(TSortOrderXo value) {
  if (value == FSortOrder)
    return;
  FSortOrder = value;
  // A level does not know its own depth, so the collection looks it up among the active levels. A
  // level without a column is not found there and sorts nothing.
  if (auto* levels = dynamic_cast<TGridDataGroupLevelsXo*>(Collection()))
    levels->LevelSortOrderChanged(this);
}

TColor TGridDataGroupLevelXo::Color() const {
  if (FParentColor)
    if (const TGridDataGroupsXo* grouping = Grouping())
      return grouping->Color();
  return FColor;
}

void TGridDataGroupLevelXo::SetColor(TColor value) {
  FColor = value;
  FParentColor = false;
  LevelChanged();
}

void TGridDataGroupLevelXo::SetParentColor(bool value) {
  FParentColor = value;
  LevelChanged();
}

void TGridDataGroupLevelXo::LevelChanged() {
  if (TCustomDBGridXo* grid = Grid()) {
    // The tree is created after the levels, so it can still be null here.
    if (TGridGroupDataTreeXo* tree = Grouping()->Tree())
      tree->MarkHeightsDirty();
    grid->Invalidate();
    if (FColumn)
      grid->UpdateRowHeights();
  }
}

// Later sources override earlier ones: the field value, then the column's handler, then the
// level's handler. With an inactive dataset and no handlers, keyValue stays as the caller passed
// it.
void TGridDataGroupLevelXo::GetKeyValue(Variant& keyValue) {
  if (FColumn)
    if (const TField* field = FColumn->Field(); field && field->DataSet()->Active())
      keyValue = field->Value();
  if (FColumn && FColumn->OnGroupGetKeyValue)
    FColumn->OnGroupGetKeyValue(Grid(), FColumn, keyValue);
  if (FColumn && OnGetKeyValue)
    OnGetKeyValue(Grid(), this, keyValue);
}

void TGridDataGroupLevelXo::GetKeyValueAsText(TGroupDataTreeNodeXo* node, AnsiString& text) {
  // With a column the text comes from the column's current display text and not from the node's
  // key. The column's handler and then the level's handler may change it.
  text = FColumn ? FColumn->GetDisplayText() : VarToStr(node->Key);
  if (FColumn && FColumn->OnGroupGetKeyValueAsText)
    FColumn->OnGroupGetKeyValueAsText(Grid(), node, node->Key, text);
  if (OnGetKeyValueAsText)
    OnGetKeyValueAsText(Grid(), node, node->Key, text);
}

void TGridDataGroupLevelXo::GetGroupRowText(TGroupDataTreeNodeXo* node, AnsiString& text) {
  text.clear();
  if (FColumn)
    text = FColumn->Title()->Caption() + ": ";
  // Gives, for example, "City: Rome (3)". The count covers direct children only: subgroups on an
  // outer level, records on the innermost one.
  text += node->KeyText + " (" + IntToStr(node->Count()) + ")";
  if (TCustomDBGridXo* grid = Grid(); grid && grid->OnDataGroupGetRowText)
    grid->OnDataGroupGetRowText(grid, node, text);
  if (OnGetGroupRowText)
    OnGetGroupRowText(Grid(), node, text);
}

TGridDataGroupLevelsXo::TGridDataGroupLevelsXo(TGridDataGroupsXo* grouping)
    : TCollection(CollectionItemClass<TDBGridXoDataGroupLevelXo>()), FGrouping(grouping) {}

TPersistent* TGridDataGroupLevelsXo::GetOwner() const {
  return FGrouping;
}

void TGridDataGroupLevelsXo::Update(TCollectionItem* item) {
  TCollection::Update(item);
  FGrouping->CheckActiveLevelsChanged();
}

void TGridDataGroupLevelsXo::LevelSortOrderChanged(TGridDataGroupLevelXo* level) {
  for (Integer i = 0; i < FGrouping->ActiveLevelCount(); ++i)
    if (FGrouping->GetActiveLevel(i) == level)
      FGrouping->SortLevel(i, level->SortOrder());
}

// ---------------------------------------------------------------------------
// The grouping object

TGridDataGroupsXo::TGridDataGroupsXo(TCustomDBGridXo* grid)
    : FGrid(grid), FFont(std::make_unique<TFont>()) {
  {
    TFlagSetter copying(FCopyingFont);
    FFont->Assign(grid->Font());
  }
  FFont->OnChange = [this](TObject*) {
    if (FCopyingFont)
      return;
    FParentFont = false;
    Changed();
  };
  FGroupLevels = std::make_unique<TGridDataGroupLevelsXo>(this);
  FTree = std::make_unique<TGridGroupDataTreeXo>(this);
}

TFont* TGridDataGroupsXo::Font() const {
  if (FParentFont) {
    TFlagSetter copying(FCopyingFont);
    FFont->Assign(FGrid->Font());
  }
  return FFont.get();
}

void TGridDataGroupsXo::SetParentFont(bool value) {
  FParentFont = value;
  Font();
  Changed();
}

void TGridDataGroupsXo::Changed() {
  // The tree does not exist yet while the constructor runs.
  if (FTree)
    FTree->MarkHeightsDirty();
  FGrid->Invalidate();
  FGrid->UpdateRowHeights();
}

TGridDataGroupsXo::~TGridDataGroupsXo() {
  // The tree's nodes refer to the levels: the tree goes first.
  FTree.reset();
  FActiveLevels.clear();
  FGroupLevels.reset();
}

void TGridDataGroupsXo::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TGridDataGroupsXo*>(source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  SetActive(other->Active());
  FGroupLevels->Assign(other->GroupLevels());
  SetGroupPanelVisible(other->FGroupPanelVisible);
}

void TGridDataGroupsXo::SetActive(bool value) {
  if (value == FActive)
    return;
  FActive = value;
  ActiveChanged();
}

void TGridDataGroupsXo::ActiveChanged() {
  FGrid->LinkActive(FGrid->DataLink()->Active());
  FGrid->UpdateGroupPanelHeight();
  if (FGrid->OnActiveGroupingStructChanged)
    FGrid->OnActiveGroupingStructChanged(FGrid);
}

void TGridDataGroupsXo::SetGroupPanelVisible(bool value) {
  if (value == FGroupPanelVisible)
    return;
  FGroupPanelVisible = value;
  FGrid->UpdateGroupPanelHeight();
}

TColor TGridDataGroupsXo::Color() const {
  return FParentColor ? FGrid->Color() : FColor;
}

void TGridDataGroupsXo::SetColor(TColor value) {
  FColor = value;
  FParentColor = false;
  Changed();
}

void TGridDataGroupsXo::SetParentColor(bool value) {
  FParentColor = value;
  Changed();
}

IMemTableXo* TGridDataGroupsXo::MemTable() const {
  TDataSet* dataSet = FGrid->DataLink()->DataSet();
  // Null when there is no dataset or it is not a memory table; grouping then does not work.
  return dynamic_cast<IMemTableXo*>(dataSet);
}

bool TGridDataGroupsXo::IsGroupingWorking() const {
  return FActive && MemTable() && FGrid->DataLink()->Active() && !FActiveLevels.empty();
}

Integer TGridDataGroupsXo::GroupIndent() const {
  // Two active levels give 18 * 2 = 36.
  return IsGroupingWorking() ? GroupIndentStep * ActiveLevelCount() : 0;
}

// Returns the keys of the active levels with the record number appended, such as [Rome, 2020, 7]
// for record 7. The number therefore sits at index ActiveLevelCount, where other methods overwrite
// it.
Variant TGridDataGroupsXo::GetKeyValues(Integer recNo) {
  IMemTableXo* table = MemTable();
  std::vector<Variant> keys;
  auto read = [&] {
    for (TGridDataGroupLevelXo* level : FActiveLevels) {
      Variant key;
      level->GetKeyValue(key);
      keys.push_back(key);
    }
  };
  // Row access is opened only if another record is current, so a caller that already holds a scope
  // on recNo adds no second one.
  if (table && table->GetCurrentRowIndex() != recNo) {
    TGroupRecordScopeXo record(this, recNo);
    read();
  } else {
    read();
  }
  keys.push_back(Variant(recNo));
  return VarArrayOf(keys);
}

void TGridDataGroupsXo::InstantiateRecord(Integer recNo) {
  IMemTableXo* table = MemTable();
  if (!table)
    return;
  ++FAccessDepth;
  try {
    table->BeginRowAccess(recNo);
  } catch (...) {
    // When this throws, the constructor of TGroupRecordScopeXo fails and its destructor does not
    // run, so the count must be undone here.
    --FAccessDepth;
    throw;
  }
}

void TGridDataGroupsXo::ReleaseInstantiatedRecord() {
  IMemTableXo* table = MemTable();
  if (!table || FAccessDepth == 0)
    return;
  TryFinally([&] { table->EndRowAccess(); }, [&] { --FAccessDepth; });
}

// Makes a record current for the lifetime of the object. A negative record number makes both ends
// do nothing.
TGroupRecordScopeXo::TGroupRecordScopeXo(TGridDataGroupsXo* grouping, Integer recNo)
    : FGrouping(grouping), FInstantiated(recNo >= 0) {
  if (FInstantiated)
    FGrouping->InstantiateRecord(recNo);
}

TGroupRecordScopeXo::~TGroupRecordScopeXo() {
  if (FInstantiated)
    FGrouping->ReleaseInstantiatedRecord();
}

void TGridDataGroupsXo::RebuildActiveLevels() {
  FActiveLevels.clear();
  // Runs parallel to FActiveLevels and remembers the column each level had, so that a level that
  // merely switches columns is also noticed.
  FActiveColumns.clear();
  for (Integer i = 0; i < FGroupLevels->Count(); ++i) {
    TGridDataGroupLevelXo* level = (*FGroupLevels)[i];
    if (level->Column()) {
      FActiveLevels.push_back(level);
      FActiveColumns.push_back(level->Column());
    }
  }
  // A memory table sorts by the active levels first.
  if (FGrid->DataLink()->Active())
    FGrid->SortMarkingChanged();
}

// Counts in k how many leading active levels are unchanged and keeps the tree down to that depth.
// If B in [A, B, C] loses its column, C is compared with B, k stays 1, and the groups of A
// survive.
void TGridDataGroupsXo::CheckActiveLevelsChanged() {
  size_t k = 0;
  bool differs = false;
  for (Integer i = 0; i < FGroupLevels->Count() && !differs; ++i) {
    TGridDataGroupLevelXo* level = (*FGroupLevels)[i];
    if (!level->Column())
      continue;
    differs = k >= FActiveLevels.size() || FActiveLevels[k] != level ||
              FActiveColumns[k] != level->Column();
    if (!differs)
      ++k;
  }
  // No difference but fewer levels than before means that trailing ones were dropped, which is a
  // change too.
  if (!differs && k == FActiveLevels.size())
    return;
  FTree->DeleteFromDepth(static_cast<Integer>(k));
  RebuildActiveLevels();
  if (FActive)
    GroupingStructChanged();
}

void TGridDataGroupsXo::GroupingStructChanged() {
  FGrid->ResetDataView();
  FGrid->UpdateGroupPanelHeight();
  if (FGrid->OnActiveGroupingStructChanged)
    FGrid->OnActiveGroupingStructChanged(FGrid);
}

void TGridDataGroupsXo::SortLevel(Integer levelIndex, TSortOrderXo order) {
  FTree->SortLevel(levelIndex, order);
  if (FGrid->DataLink()->Active())
    FGrid->SortMarkingChanged();
}

// Levels hold plain column pointers, so each one that uses the column must let go. The loop does
// not stop at the first match, as several levels may share a column.
void TGridDataGroupsXo::ColumnDeleted(TColumnXo* column) {
  for (Integer i = 0; i < FGroupLevels->Count(); ++i)
    if ((*FGroupLevels)[i]->Column() == column)
      (*FGroupLevels)[i]->SetColumn(nullptr);
}

// Must run after loading has ended; before that, SetColumnName would only store the name again.
void TGridDataGroupsXo::ResolveColumnNames() {
  for (Integer i = 0; i < FGroupLevels->Count(); ++i) {
    TGridDataGroupLevelXo* level = (*FGroupLevels)[i];
    if (!level->PendingColumnName().empty())
      level->SetColumnName(level->PendingColumnName());
  }
}
