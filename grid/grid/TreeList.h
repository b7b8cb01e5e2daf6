// A small general tree for the grid's grouping: nodes own their children,
// keep them in order together with a lazily kept list of the visible ones,
// and carry a level, an expanded flag, a text and a data value.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/runtime/Exceptions.h"

class TTreeListXo;
class TBaseTreeNodeXo;

// The node class of a tree: its class information and how to make one.
struct TTreeNodeClassXo {
  TClass ClassType = nullptr;
  TBaseTreeNodeXo* (*Create)() = nullptr;
};

template <typename TNode>
TTreeNodeClassXo TreeNodeClassXo() {
  return {TNode::StaticClass(), []() -> TBaseTreeNodeXo* { return new TNode; }};
}

// Negative, zero or positive, as Node1 sorts before, with or after Node2.
using TTreeNodeCompareProcXo =
    std::function<Integer(TBaseTreeNodeXo* node1, TBaseTreeNodeXo* node2, Integer paramSort)>;

// Where MoveTo and AttachNode put a node relative to Destination.
enum class TNodeAttachModeXo {
  namAddLastSibling = 0,
  namAddFirstSibling = 1,
  namAddLastChild = 2,
  namAddFirstChild = 3,
  namInsertBefore = 4,
};
using enum TNodeAttachModeXo;

class TBaseTreeNodeXo : public TObject {
  RUNTIME_CLASS(TBaseTreeNodeXo, TObject)
 public:
  TBaseTreeNodeXo() = default;
  // Frees the whole subtree.
  ~TBaseTreeNodeXo() override;

  TTreeListXo* Owner() const { return FOwner; }
  const AnsiString& Text() const { return FText; }
  void SetText(const AnsiString& value) { FText = value; }
  intptr_t Data() const { return FData; }
  void SetData(intptr_t value) { FData = value; }
  bool Expanded() const { return FExpanded; }
  void SetExpanded(bool value);
  bool HasChildren() const { return FHasChildren; }
  void SetHasChildren(bool value) { FHasChildren = value; }
  Integer Index() const { return FIndex; }
  Integer Level() const { return FLevel; }
  // Gives this node the level and its descendants the levels below it.
  void SetLevel(Integer value);
  TBaseTreeNodeXo* Parent() const { return FParent; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  Integer VisibleIndex() const { return FVisibleIndex; }

  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  // The child at index, nullptr outside 0..Count-1.
  virtual TBaseTreeNodeXo* GetItem(Integer index) const;
  Integer VisibleCount() const { return FVisibleCount; }
  // The visible child at index, nullptr outside 0..VisibleCount-1.
  TBaseTreeNodeXo* GetVisibleItem(Integer index) const;

  // Appends a child of the same tree; answers its position.
  Integer Add(TBaseTreeNodeXo* node);
  void Insert(Integer index, TBaseTreeNodeXo* node);
  // Takes the child at index out of the list without freeing it.
  void Delete(Integer index);
  void Exchange(Integer index1, Integer index2);
  void SortData(const TTreeNodeCompareProcXo& compareProc, Integer paramSort, bool recursive);

 protected:
  virtual bool CanChangeExpanded();
  // Empties both child lists without freeing the children.
  virtual void ClearLists();
  virtual void ChildVisibleChanged(TBaseTreeNodeXo* child);
  virtual void ExpandedChanged();
  virtual void VisibleChanged();
  virtual void BuildVisibleItems();

 private:
  friend class TTreeListXo;

  bool AllChildrenVisible() const { return FVisibleCount == Count(); }
  void CheckOwner(const TBaseTreeNodeXo* node) const;
  // Exchange without rebuilding the visible list.
  void SwapItems(Integer index1, Integer index2);
  void QuickSort(Integer l, Integer r, const TTreeNodeCompareProcXo& compareProc,
                 Integer paramSort);

  TTreeListXo* FOwner = nullptr;
  AnsiString FText;
  intptr_t FData = 0;
  bool FExpanded = false;
  bool FHasChildren = false;
  Integer FIndex = -1;
  std::vector<TBaseTreeNodeXo*> FItems;
  std::vector<TBaseTreeNodeXo*> FVisibleItems;
  Integer FLevel = 0;
  TBaseTreeNodeXo* FParent = nullptr;
  bool FVisible = true;
  Integer FVisibleCount = 0;
  Integer FVisibleIndex = 0;
};

class TTreeListXo : public TObject {
  RUNTIME_CLASS(TTreeListXo, TObject)
 public:
  explicit TTreeListXo(TTreeNodeClassXo nodeClass = TreeNodeClassXo<TBaseTreeNodeXo>());
  ~TTreeListXo() override;

  TBaseTreeNodeXo* Root() const { return FRoot; }
  Integer MaxLevel() const { return FMaxLevel; }
  void SetMaxLevel(Integer value) { FMaxLevel = value; }
  std::function<void(TBaseTreeNodeXo* node)> OnExpandedChanged;
  // Called with the answer True; the handler's result decides.
  std::function<bool(TBaseTreeNodeXo* node, bool defaultValue)> OnExpandedChanging;

  virtual bool CanChangeExpanded(TBaseTreeNodeXo* node);
  virtual void ExpandedChanged(TBaseTreeNodeXo* node);

  // Parent nullptr means Root.
  TBaseTreeNodeXo* AddChild(const AnsiString& text, TBaseTreeNodeXo* parent, intptr_t data);
  // A node of the tree that hangs nowhere (see AttachNode).
  TBaseTreeNodeXo* CreateNodeApart(const AnsiString& text, intptr_t data);
  void DeleteChildren(TBaseTreeNodeXo* node);
  void ExtractNode(TBaseTreeNodeXo* node, bool reIndex);
  void DeleteNode(TBaseTreeNodeXo* node, bool reIndex);
  void Clear() { DeleteChildren(FRoot); }
  // Node nullptr means Root.
  void Reindex(TBaseTreeNodeXo* node, bool recursive);
  virtual void MoveTo(TBaseTreeNodeXo* node, TBaseTreeNodeXo* destination, bool reIndex,
                      TNodeAttachModeXo mode);
  // Destination nullptr means Root.
  void AttachNode(TBaseTreeNodeXo* node, TBaseTreeNodeXo* destination, bool reIndex,
                  TNodeAttachModeXo mode);
  virtual void SortData(const TTreeNodeCompareProcXo& compareProc, Integer paramSort,
                        bool recursive);

  bool HasChildren(TBaseTreeNodeXo* node) const;
  TBaseTreeNodeXo* GetFirstChild(TBaseTreeNodeXo* node) const;
  TBaseTreeNodeXo* GetLastChild(TBaseTreeNodeXo* node) const;
  TBaseTreeNodeXo* GetPrevSibling(TBaseTreeNodeXo* node) const;
  TBaseTreeNodeXo* GetNextSibling(TBaseTreeNodeXo* node) const;
  TBaseTreeNodeXo* GetFirst() const { return GetFirstChild(FRoot); }
  TBaseTreeNodeXo* GetLastDescendant(TBaseTreeNodeXo* node) const;
  // Pre-order walk.
  TBaseTreeNodeXo* GetNext(TBaseTreeNodeXo* node) const;
  TBaseTreeNodeXo* GetPrevious(TBaseTreeNodeXo* node) const;
  bool IsNodeShown(TBaseTreeNodeXo* node, bool expandedOnly) const;
  TBaseTreeNodeXo* GetFirstVisible() const;
  TBaseTreeNodeXo* GetNextVisible(TBaseTreeNodeXo* node, bool expandedOnly) const;

 private:
  TBaseTreeNodeXo* NewNode(const AnsiString& text, intptr_t data);
  // Takes node out of its parent's children (when it has a parent).
  void Detach(TBaseTreeNodeXo* node, bool reIndex);
  void Attach(TBaseTreeNodeXo* node, TBaseTreeNodeXo* destination, bool reIndex,
              TNodeAttachModeXo mode);
  // The parent a node attached in mode gets; nullptr when there is none.
  static TBaseTreeNodeXo* TargetParent(TBaseTreeNodeXo* destination, TNodeAttachModeXo mode);
  void MoveNode(TBaseTreeNodeXo* node, TBaseTreeNodeXo* destination, bool reIndex,
                TNodeAttachModeXo mode);
  TBaseTreeNodeXo* NextVisibleSibling(TBaseTreeNodeXo* node) const;

  TTreeNodeClassXo FNodeClass;
  Integer FMaxLevel = 1000;
  TBaseTreeNodeXo* FRoot = nullptr;
};
