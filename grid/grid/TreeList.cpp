/*
 * Keeps an ordered tree in which parents own their children, and walks, sorts and rearranges it.
 * The tree object makes the nodes, links them through AddChild or MoveNode (Detach, then Attach)
 * and frees what hangs below its root. A child's FIndex, its level and the parent's visible list
 * have to follow each change of the child list. While no child is hidden the visible list may be
 * out of date, because GetVisibleItem then reads FItems. Changes made with reIndex false can leave
 * stale FIndex values, and the sibling walks depend on those, so call Reindex before walking.
 */
#include "grid/grid/TreeList.h"

#include <algorithm>
#include <memory>

#include "platform/runtime/Lists.h"
#include "platform/runtime/SysUtils.h"

namespace {

const char* const kDifferentOwners = "TBaseTreeNodeXo.Add: Tree nodes can not has different Owners";

[[noreturn]] void RaiseMaxLevelExceeded(Integer maxLevel) {
  throw Exception("TBaseTreeNodeXo.SetLevel: Max level exceed - " + IntToStr(maxLevel));
}

// The position of child in parent's list. Index is trusted when it still
// points at the child; after removals without renumbering it may not, and
// removing by a stale Index would take out (and later free) a sibling.
Integer PositionInParent(const TBaseTreeNodeXo* parent, const TBaseTreeNodeXo* child) {
  // With children A, B, C and A removed without renumbering, B still says 1 while slot 1 holds C,
  // so the scan below finds B at 0.
  if (parent->GetItem(child->Index()) == child)
    return child->Index();
  for (Integer i = 0; i < parent->Count(); ++i)
    if (parent->GetItem(i) == child)
      return i;
  return -1;
}

// How many levels the node's subtree reaches below the node.
Integer SubtreeDepth(const TBaseTreeNodeXo* node) {
  // A leaf gives 0, a node with a child and a grandchild gives 2. MoveNode adds this to the new
  // level to see how deep the lowest descendant would land.
  Integer depth = 0;
  for (Integer i = 0; i < node->Count(); ++i)
    depth = std::max(depth, SubtreeDepth(node->GetItem(i)) + 1);
  return depth;
}

}  // namespace

// --- Nodes --------------------------------------------------------------------------------------

TBaseTreeNodeXo::~TBaseTreeNodeXo() {
  // The parent is not told, so a node that still hangs in a tree must be detached first, as
  // DeleteNode does, or the parent keeps a dangling pointer.
  for (TBaseTreeNodeXo* child : FItems)
    delete child;
}

TBaseTreeNodeXo* TBaseTreeNodeXo::GetItem(Integer index) const {
  if (index < 0 || index >= Count())
    return nullptr;
  return FItems[static_cast<std::size_t>(index)];
}

TBaseTreeNodeXo* TBaseTreeNodeXo::GetVisibleItem(Integer index) const {
  if (AllChildrenVisible())
    return GetItem(index);
  if (index < 0 || index >= static_cast<Integer>(FVisibleItems.size()))
    return nullptr;
  return FVisibleItems[static_cast<std::size_t>(index)];
}

void TBaseTreeNodeXo::CheckOwner(const TBaseTreeNodeXo* node) const {
  if (node->FOwner != FOwner)
    throw Exception(kDifferentOwners);
}

// Links the node into the child list but sets neither its FParent, its FIndex nor its level;
// AddChild and Attach do that.
Integer TBaseTreeNodeXo::Add(TBaseTreeNodeXo* node) {
  CheckOwner(node);
  // Has to be read before push_back, which raises Count() and would make the two counts differ.
  bool allVisible = AllChildrenVisible();
  FItems.push_back(node);
  Integer index = Count() - 1;
  // With three visible children, a fourth visible one gets visible index 3 and the count becomes
  // 4, without touching FVisibleItems. A hidden node, new or old, forces a rebuild.
  if (allVisible && node->FVisible) {
    node->FVisibleIndex = index;
    ++FVisibleCount;
  } else {
    BuildVisibleItems();
  }
  return index;
}

// An index equal to Count() appends. Siblings from index on move up one place but keep their old
// FIndex until Reindex.
void TBaseTreeNodeXo::Insert(Integer index, TBaseTreeNodeXo* node) {
  CheckOwner(node);
  if (index < 0 || index > Count())
    TList::IndexError(index);
  bool allVisible = AllChildrenVisible();
  FItems.insert(FItems.begin() + index, node);
  if (allVisible && node->FVisible)
    ++FVisibleCount;
  else
    BuildVisibleItems();
}

void TBaseTreeNodeXo::Delete(Integer index) {
  if (index < 0 || index >= Count())
    TList::IndexError(index);
  bool allVisible = AllChildrenVisible();
  FItems.erase(FItems.begin() + index);
  // If no child was hidden, the removed one was visible too, so the count drops by exactly one.
  if (allVisible)
    --FVisibleCount;
  else
    BuildVisibleItems();
}

void TBaseTreeNodeXo::Exchange(Integer index1, Integer index2) {
  if (index1 == index2)
    return;
  if (!GetItem(index1))
    TList::IndexError(index1);
  if (!GetItem(index2))
    TList::IndexError(index2);
  SwapItems(index1, index2);
  if (!AllChildrenVisible())
    BuildVisibleItems();
}

void TBaseTreeNodeXo::SwapItems(Integer index1, Integer index2) {
  std::swap(FItems[static_cast<std::size_t>(index1)], FItems[static_cast<std::size_t>(index2)]);
  FItems[static_cast<std::size_t>(index1)]->FIndex = index1;
  FItems[static_cast<std::size_t>(index2)]->FIndex = index2;
}

// An equal level ends the recursion, on the assumption that the descendants are already numbered
// from it. The limit is tested node by node, so an exception further down leaves the levels above
// it changed; MoveNode measures the whole subtree beforehand.
void TBaseTreeNodeXo::SetLevel(Integer value) {
  if (value == FLevel)
    return;
  if (FOwner && value > FOwner->MaxLevel())
    RaiseMaxLevelExceeded(FOwner->MaxLevel());
  FLevel = value;
  for (TBaseTreeNodeXo* child : FItems)
    child->SetLevel(value + 1);
}

// The owner is asked before the flag changes and told afterwards, so OnExpandedChanged sees the
// new state.
void TBaseTreeNodeXo::SetExpanded(bool value) {
  if (value == FExpanded || !CanChangeExpanded())
    return;
  FExpanded = value;
  ExpandedChanged();
}

void TBaseTreeNodeXo::SetVisible(bool value) {
  if (value == FVisible)
    return;
  FVisible = value;
  VisibleChanged();
}

bool TBaseTreeNodeXo::CanChangeExpanded() {
  return !FOwner || FOwner->CanChangeExpanded(this);
}

void TBaseTreeNodeXo::ExpandedChanged() {
  if (FOwner)
    FOwner->ExpandedChanged(this);
}

// Without a parent the flag alone changes; Add reads it when the node is linked.
void TBaseTreeNodeXo::VisibleChanged() {
  if (FParent)
    FParent->ChildVisibleChanged(this);
}

void TBaseTreeNodeXo::ChildVisibleChanged(TBaseTreeNodeXo*) {
  BuildVisibleItems();
}

void TBaseTreeNodeXo::ClearLists() {
  FItems.clear();
  FVisibleItems.clear();
  FVisibleCount = 0;
}

// For children A, B (hidden), C this gives A index 0 and C index 1 with a count of 2; B keeps its
// former FVisibleIndex.
void TBaseTreeNodeXo::BuildVisibleItems() {
  FVisibleItems.clear();
  for (TBaseTreeNodeXo* child : FItems)
    if (child->FVisible) {
      child->FVisibleIndex = static_cast<Integer>(FVisibleItems.size());
      FVisibleItems.push_back(child);
    }
  FVisibleCount = static_cast<Integer>(FVisibleItems.size());
  // A node whose children are all hidden reports none. With an empty child list the flag is left
  // alone, so DeleteChildren and Detach set it themselves.
  if (Count() > 0)
    FHasChildren = FVisibleCount > 0;
}

void TBaseTreeNodeXo::SortData(const TTreeNodeCompareProcXo& compareProc, Integer paramSort,
                               bool recursive) {
  if (Count() > 0) {
    QuickSort(0, Count() - 1, compareProc, paramSort);
    if (!AllChildrenVisible())
      BuildVisibleItems();
  }
  if (recursive)
    for (TBaseTreeNodeXo* child : FItems)
      child->SortData(compareProc, paramSort, true);
}

// Partitions around the middle node, recurses into the left part and loops on the right one. Nodes
// that compare equal can change places. The two scans have no bounds check and rely on compareProc
// being consistent and giving 0 for a node against itself.
void TBaseTreeNodeXo::QuickSort(Integer l, Integer r, const TTreeNodeCompareProcXo& compareProc,
                                Integer paramSort) {
  Integer i;
  do {
    i = l;
    Integer j = r;
    // Held as a pointer, so it stays the same node when a swap moves it.
    TBaseTreeNodeXo* pivot = GetItem((l + r) / 2);
    do {
      while (compareProc(GetItem(i), pivot, paramSort) < 0)
        ++i;
      while (compareProc(GetItem(j), pivot, paramSort) > 0)
        --j;
      if (i <= j) {
        // The visible list is rebuilt once the children are in order.
        if (i != j)
          SwapItems(i, j);
        // Both ends step on even for equal keys or i equal to j, otherwise the inner loop would
        // not end.
        ++i;
        --j;
      }
    } while (i <= j);
    if (l < j)
      QuickSort(l, j, compareProc, paramSort);
    l = i;
  } while (i < r);
}

// --- The tree -----------------------------------------------------------------------------------

TTreeListXo::TTreeListXo(TTreeNodeClassXo nodeClass) : FNodeClass(nodeClass) {
  FRoot = FNodeClass.Create();
  FRoot->FOwner = this;
}

TTreeListXo::~TTreeListXo() {
  // Nodes made apart or extracted, and not attached again, are not reached from the root and have
  // to be deleted by whoever holds them.
  delete FRoot;
}

bool TTreeListXo::CanChangeExpanded(TBaseTreeNodeXo* node) {
  return OnExpandedChanging ? OnExpandedChanging(node, true) : true;
}

void TTreeListXo::ExpandedChanged(TBaseTreeNodeXo* node) {
  if (OnExpandedChanged)
    OnExpandedChanged(node);
}

TBaseTreeNodeXo* TTreeListXo::NewNode(const AnsiString& text, intptr_t data) {
  TBaseTreeNodeXo* node = FNodeClass.Create();
  node->FOwner = this;
  node->FText = text;
  node->FData = data;
  return node;
}

TBaseTreeNodeXo* TTreeListXo::AddChild(const AnsiString& text, TBaseTreeNodeXo* parent,
                                       intptr_t data) {
  if (!parent)
    parent = FRoot;
  // Held here until the parent has taken it: Add throws when parent belongs to another tree, and
  // the new node is then freed.
  std::unique_ptr<TBaseTreeNodeXo> node(NewNode(text, data));
  node->FParent = parent;
  Integer index = parent->Add(node.get());
  parent->FHasChildren = true;
  TBaseTreeNodeXo* added = node.release();
  // The parent owns the node from here on, also when the level is refused.
  added->FIndex = index;
  added->SetLevel(parent->FLevel + 1);
  return added;
}

TBaseTreeNodeXo* TTreeListXo::CreateNodeApart(const AnsiString& text, intptr_t data) {
  return NewNode(text, data);
}

void TTreeListXo::DeleteChildren(TBaseTreeNodeXo* node) {
  for (TBaseTreeNodeXo* child : node->FItems)
    delete child;
  // The lists still hold the freed pointers, so they are emptied before anything can read them.
  node->ClearLists();
  node->FHasChildren = false;
}

void TTreeListXo::Detach(TBaseTreeNodeXo* node, bool reIndex) {
  TBaseTreeNodeXo* parent = node->FParent;
  if (!parent)
    return;
  Integer position = PositionInParent(parent, node);
  if (position >= 0)
    parent->Delete(position);
  // Delete can leave the flag set when the last child goes, so it is taken from the count.
  parent->FHasChildren = parent->Count() > 0;
  node->FParent = nullptr;
  node->FIndex = -1;
  // With reIndex false the remaining siblings keep their old numbers, which saves work when many
  // nodes go in a row, provided Reindex follows.
  if (reIndex)
    Reindex(parent, false);
}

void TTreeListXo::ExtractNode(TBaseTreeNodeXo* node, bool reIndex) {
  if (!node || node == FRoot)
    return;
  Detach(node, reIndex);
}

void TTreeListXo::DeleteNode(TBaseTreeNodeXo* node, bool reIndex) {
  // The tree owns its root to the end.
  if (!node || node == FRoot)
    return;
  DeleteChildren(node);
  Detach(node, reIndex);
  delete node;
}

void TTreeListXo::Reindex(TBaseTreeNodeXo* node, bool recursive) {
  if (!node)
    node = FRoot;
  node->FVisibleItems.clear();
  for (Integer i = 0; i < node->Count(); ++i) {
    TBaseTreeNodeXo* child = node->GetItem(i);
    child->FIndex = i;
    if (recursive)
      Reindex(child, true);
  }
  // Runs even when nothing is hidden, and so also corrects each visible child's FVisibleIndex
  // after inserts and removals.
  node->BuildVisibleItems();
}

TBaseTreeNodeXo* TTreeListXo::TargetParent(TBaseTreeNodeXo* destination, TNodeAttachModeXo mode) {
  if (mode == namAddLastChild || mode == namAddFirstChild)
    return destination;
  return destination->FParent;
}

// Relies on MoveNode's checks: the target parent exists, the owners match, the level fits and the
// node has been detached.
void TTreeListXo::Attach(TBaseTreeNodeXo* node, TBaseTreeNodeXo* destination, bool reIndex,
                         TNodeAttachModeXo mode) {
  switch (mode) {
    case namAddLastSibling:
      // An append shifts no sibling, so there is nothing to renumber.
      Attach(node, destination->FParent, false, namAddLastChild);
      return;
    case namAddFirstSibling:
      Attach(node, destination->FParent, reIndex, namAddFirstChild);
      return;
    case namAddLastChild:
      node->FParent = destination;
      // Set before Add, whose rebuild can overrule it: if the one child is hidden, the flag ends
      // up false.
      destination->FHasChildren = true;
      node->FIndex = destination->Add(node);
      node->SetLevel(destination->FLevel + 1);
      return;
    case namAddFirstChild:
      node->FParent = destination;
      destination->FHasChildren = true;
      destination->Insert(0, node);
      node->FIndex = 0;
      node->SetLevel(destination->FLevel + 1);
      if (reIndex)
        Reindex(destination, false);
      return;
    case namInsertBefore: {
      TBaseTreeNodeXo* parent = destination->FParent;
      // Moving A before C among A, B, C with reIndex false: Detach leaves C at position 1 while
      // its FIndex still says 2. The search gives 1, and the result is B, A, C.
      Integer position = PositionInParent(parent, destination);
      node->FParent = parent;
      parent->FHasChildren = true;
      parent->Insert(position, node);
      // Node and destination share this number until Reindex renumbers the parent.
      node->FIndex = destination->FIndex;
      node->SetLevel(parent->FLevel + 1);
      if (reIndex)
        Reindex(parent, false);
      return;
    }
  }
}

void TTreeListXo::MoveNode(TBaseTreeNodeXo* node, TBaseTreeNodeXo* destination, bool reIndex,
                           TNodeAttachModeXo mode) {
  if (!node || node == FRoot || !destination)
    return;
  bool childMode = mode == namAddLastChild || mode == namAddFirstChild;
  if (destination == FRoot && !childMode)
    return;
  // Climbs from destination to the root; meeting node on the way, destination itself included,
  // means it would become its own ancestor.
  for (TBaseTreeNodeXo* n = destination; n; n = n->FParent)
    if (n == node)
      throw Exception("Reference-loop found");
  // A sibling of a node that hangs nowhere has no place to go.
  TBaseTreeNodeXo* parent = TargetParent(destination, mode);
  if (!parent)
    return;
  // Refused before the node leaves its place, which it would otherwise lose.
  parent->CheckOwner(node);
  // With a limit of 1000, a node with two levels below it moved under a parent at level 998 gives
  // 999 + 2 = 1001 and is refused, while a leaf passes. An unchanged level needs no test, since
  // SetLevel then returns at once.
  const Integer level = parent->FLevel + 1;
  if (level != node->FLevel && level + SubtreeDepth(node) > FMaxLevel)
    RaiseMaxLevelExceeded(FMaxLevel);
  Detach(node, reIndex);
  Attach(node, destination, reIndex, mode);
}

void TTreeListXo::MoveTo(TBaseTreeNodeXo* node, TBaseTreeNodeXo* destination, bool reIndex,
                         TNodeAttachModeXo mode) {
  MoveNode(node, destination, reIndex, mode);
}

void TTreeListXo::AttachNode(TBaseTreeNodeXo* node, TBaseTreeNodeXo* destination, bool reIndex,
                             TNodeAttachModeXo mode) {
  MoveNode(node, destination ? destination : FRoot, reIndex, mode);
}

void TTreeListXo::SortData(const TTreeNodeCompareProcXo& compareProc, Integer paramSort,
                           bool recursive) {
  FRoot->SortData(compareProc, paramSort, recursive);
}

// --- Walks --------------------------------------------------------------------------------------

bool TTreeListXo::HasChildren(TBaseTreeNodeXo* node) const {
  // Counts hidden children too, unlike the node's own FHasChildren flag.
  return (node ? node : FRoot)->Count() > 0;
}

TBaseTreeNodeXo* TTreeListXo::GetFirstChild(TBaseTreeNodeXo* node) const {
  return node ? node->GetItem(0) : nullptr;
}

TBaseTreeNodeXo* TTreeListXo::GetLastChild(TBaseTreeNodeXo* node) const {
  // An empty node asks for index -1, which GetItem answers with nullptr.
  return node ? node->GetItem(node->Count() - 1) : nullptr;
}

TBaseTreeNodeXo* TTreeListXo::GetPrevSibling(TBaseTreeNodeXo* node) const {
  if (!node || !node->FParent)
    return nullptr;
  return node->FParent->GetItem(node->FIndex - 1);
}

TBaseTreeNodeXo* TTreeListXo::GetNextSibling(TBaseTreeNodeXo* node) const {
  if (!node || !node->FParent)
    return nullptr;
  return node->FParent->GetItem(node->FIndex + 1);
}

TBaseTreeNodeXo* TTreeListXo::GetLastDescendant(TBaseTreeNodeXo* node) const {
  TBaseTreeNodeXo* last = GetLastChild(node ? node : FRoot);
  while (last && last->Count() > 0)
    last = GetLastChild(last);
  return last;
}

TBaseTreeNodeXo* TTreeListXo::GetNext(TBaseTreeNodeXo* node) const {
  // The root comes back unchanged, so a loop has to start at GetFirst() or it would not advance.
  if (!node || node == FRoot)
    return node;
  if (node->Count() > 0)
    return GetFirstChild(node);
  // For top nodes A (with children B, C) and D, the walk climbs from C to A and goes on to D;
  // after D it gives nullptr.
  for (TBaseTreeNodeXo* n = node; n && n != FRoot; n = n->FParent)
    if (TBaseTreeNodeXo* sibling = GetNextSibling(n))
      return sibling;
  return nullptr;
}

TBaseTreeNodeXo* TTreeListXo::GetPrevious(TBaseTreeNodeXo* node) const {
  if (!node || node == FRoot)
    return node;
  // The reverse of GetNext: in the same tree D leads to C, the last descendant of A, and B leads
  // back to its parent A.
  if (TBaseTreeNodeXo* sibling = GetPrevSibling(node)) {
    TBaseTreeNodeXo* last = GetLastDescendant(sibling);
    return last ? last : sibling;
  }
  return node->FParent == FRoot ? nullptr : node->FParent;
}

bool TTreeListXo::IsNodeShown(TBaseTreeNodeXo* node, bool expandedOnly) const {
  if (!node || node == FRoot)
    return false;
  // Judges the ancestors below the root; the node's own FVisible is not looked at.
  for (TBaseTreeNodeXo* n = node->FParent; n && n != FRoot; n = n->FParent)
    if (!n->FVisible || (expandedOnly && !n->FExpanded))
      return false;
  return true;
}

TBaseTreeNodeXo* TTreeListXo::GetFirstVisible() const {
  for (TBaseTreeNodeXo* child : FRoot->FItems)
    if (child->FVisible)
      return child;
  return nullptr;
}

TBaseTreeNodeXo* TTreeListXo::NextVisibleSibling(TBaseTreeNodeXo* node) const {
  for (TBaseTreeNodeXo* n = GetNextSibling(node); n; n = GetNextSibling(n))
    if (n->FVisible)
      return n;
  return nullptr;
}

TBaseTreeNodeXo* TTreeListXo::GetNextVisible(TBaseTreeNodeXo* node, bool expandedOnly) const {
  if (!node || node == FRoot)
    return nullptr;
  // A node that is not shown: the walk goes on after the highest node that
  // hides it (hidden, or folded when only unfolded nodes count), without
  // entering it.
  TBaseTreeNodeXo* from = node;
  bool descend = node->FVisible;
  for (TBaseTreeNodeXo* p = node->FParent; p && p != FRoot; p = p->FParent)
    if (!p->FVisible || (expandedOnly && !p->FExpanded)) {
      // The climb does not stop here, so a hiding node higher up replaces a lower one.
      from = p;
      descend = false;
    }
  TBaseTreeNodeXo* current = from;
  if (descend && from->Count() > 0 && (!expandedOnly || from->FExpanded)) {
    // A hidden first child becomes the starting point, so the loop below tries its later siblings
    // before climbing.
    current = GetFirstChild(from);
    if (current->FVisible)
      return current;
  }
  for (; current && current != FRoot; current = current->FParent)
    if (TBaseTreeNodeXo* sibling = NextVisibleSibling(current))
      return sibling;
  return nullptr;
}
