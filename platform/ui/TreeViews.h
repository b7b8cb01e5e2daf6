// Tree views: TTreeNode, TTreeNodes and TCustomTreeView/TTreeView with node
// data and images, expanding and collapsing, selection by mouse and
// keyboard, label editing, and custom drawing of items (an OnCustomDrawItem
// handler may change the canvas's font and colours and leave the drawing to
// the tree, or draw the item itself).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/ComboBoxes.h"

class TCustomImageList;
class TChangeLink;
class TCustomTreeView;
class TTreeNodes;

enum class TCustomDrawStateItem {
  cdsSelected,
  cdsGrayed,
  cdsDisabled,
  cdsChecked,
  cdsFocused,
  cdsDefault,
  cdsHot,
  cdsMarked,
  cdsIndeterminate
};
using enum TCustomDrawStateItem;
using TCustomDrawState = TSet<TCustomDrawStateItem>;

enum class TNodeAttachMode { naAdd, naAddFirst, naAddChild, naAddChildFirst, naInsert };
using enum TNodeAttachMode;

class TTreeNode : public TPersistent {
  RUNTIME_CLASS(TTreeNode, TPersistent)
 public:
  explicit TTreeNode(TTreeNodes* owner);
  ~TTreeNode() override;

  TTreeNodes* Owner() const { return FOwner; }
  TCustomTreeView* TreeView() const;
  const AnsiString& Text() const { return FText; }
  void SetText(const AnsiString& value);
  void* Data() const { return FData; }
  void SetData(void* value) { FData = value; }
  Integer ImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer value);
  Integer SelectedIndex() const { return FSelectedIndex; }
  void SetSelectedIndex(Integer value);
  Integer StateIndex() const { return FStateIndex; }
  void SetStateIndex(Integer value) { FStateIndex = value; }

  TTreeNode* Parent() const { return FParent; }
  Integer Count() const { return static_cast<Integer>(FChildren.size()); }
  TTreeNode* Item(Integer index) const;
  // The position among the parent's children.
  Integer Index() const;
  // 0 for top-level nodes.
  Integer Level() const;
  // The position in the whole tree, counting every node above in pre-order.
  Integer AbsoluteIndex() const;
  bool HasChildren() const { return FHasChildren || !FChildren.empty(); }
  void SetHasChildren(bool value);
  bool HasAsParent(const TTreeNode* value) const;

  bool Expanded() const { return FExpanded; }
  void SetExpanded(bool value);
  void Expand(bool recurse);
  void Collapse(bool recurse);
  bool Selected() const;
  void SetSelected(bool value);
  bool Focused() const { return Selected(); }
  // Visible: every parent expanded.
  bool IsVisible() const;
  void MakeVisible();
  // The rectangle of the item's row (textOnly: of its label) in the tree's
  // client coordinates; empty when the node is not shown.
  TRect DisplayRect(bool textOnly) const;
  // Starts editing the label; false when the tree does not allow it.
  bool EditText();
  void EndEdit(bool cancel);

  TTreeNode* getFirstChild() const { return FChildren.empty() ? nullptr : FChildren.front().get(); }
  TTreeNode* GetLastChild() const { return FChildren.empty() ? nullptr : FChildren.back().get(); }
  TTreeNode* getNextSibling() const;
  TTreeNode* getPrevSibling() const;
  // The next and previous node in pre-order (nullptr at the ends).
  TTreeNode* GetNext() const;
  TTreeNode* GetPrev() const;
  TTreeNode* GetNextVisible() const;
  TTreeNode* GetPrevVisible() const;
  TTreeNode* GetNextChild(const TTreeNode* value) const {
    return value ? value->getNextSibling() : nullptr;
  }

  void Delete();
  void DeleteChildren();
  // Moves the node (with its children) to another place of the same tree.
  void MoveTo(TTreeNode* destination, TNodeAttachMode mode);

 private:
  friend class TTreeNodes;
  friend class TCustomTreeView;
  std::vector<std::unique_ptr<TTreeNode>>& Siblings() const;
  std::unique_ptr<TTreeNode> Detach();

  TTreeNodes* FOwner;
  TTreeNode* FParent = nullptr;
  std::vector<std::unique_ptr<TTreeNode>> FChildren;
  AnsiString FText;
  void* FData = nullptr;
  Integer FImageIndex = -1;
  Integer FSelectedIndex = -1;
  Integer FStateIndex = -1;
  bool FExpanded = false;
  bool FHasChildren = false;
};

class TTreeNodes : public TPersistent {
  RUNTIME_CLASS(TTreeNodes, TPersistent)
 public:
  explicit TTreeNodes(TCustomTreeView* owner);
  ~TTreeNodes() override;

  TCustomTreeView* Owner() const { return FOwner; }
  // Every node of the tree.
  Integer Count() const;
  // The node at an absolute index.
  TTreeNode* Item(Integer index) const;
  TTreeNode* operator[](Integer index) const { return Item(index); }
  TTreeNode* GetFirstNode() const { return FRoots.empty() ? nullptr : FRoots.front().get(); }

  // A new last sibling of `sibling` (a new last top-level node when nullptr).
  TTreeNode* Add(TTreeNode* sibling, const AnsiString& text);
  TTreeNode* AddObject(TTreeNode* sibling, const AnsiString& text, void* data);
  TTreeNode* AddFirst(TTreeNode* sibling, const AnsiString& text);
  TTreeNode* AddObjectFirst(TTreeNode* sibling, const AnsiString& text, void* data);
  // A new last child of `parent` (top level when nullptr).
  TTreeNode* AddChild(TTreeNode* parent, const AnsiString& text);
  TTreeNode* AddChildObject(TTreeNode* parent, const AnsiString& text, void* data);
  TTreeNode* AddChildFirst(TTreeNode* parent, const AnsiString& text);
  TTreeNode* AddChildObjectFirst(TTreeNode* parent, const AnsiString& text, void* data);
  // A new node just before `sibling`.
  TTreeNode* Insert(TTreeNode* sibling, const AnsiString& text);
  TTreeNode* InsertObject(TTreeNode* sibling, const AnsiString& text, void* data);
  void Delete(TTreeNode* node);
  void Clear();
  void BeginUpdate();
  void EndUpdate();
  bool Updating() const { return FUpdateCount > 0; }

 private:
  friend class TTreeNode;
  friend class TCustomTreeView;
  TTreeNode* InsertNode(TTreeNode* parent, Integer position, const AnsiString& text, void* data);

  TCustomTreeView* FOwner;
  std::vector<std::unique_ptr<TTreeNode>> FRoots;
  Integer FUpdateCount = 0;
};

using TTVChangedEvent = std::function<void(TObject* sender, TTreeNode* node)>;
using TTVChangingEvent = std::function<void(TObject* sender, TTreeNode* node, bool& allowChange)>;
using TTVExpandingEvent =
    std::function<void(TObject* sender, TTreeNode* node, bool& allowExpansion)>;
using TTVCollapsingEvent =
    std::function<void(TObject* sender, TTreeNode* node, bool& allowCollapse)>;
using TTVExpandedEvent = std::function<void(TObject* sender, TTreeNode* node)>;
using TTVEditingEvent = std::function<void(TObject* sender, TTreeNode* node, bool& allowEdit)>;
using TTVEditedEvent = std::function<void(TObject* sender, TTreeNode* node, AnsiString& s)>;
using TTVCustomDrawEvent =
    std::function<void(TCustomTreeView* sender, const TRect& rect, bool& defaultDraw)>;
using TTVCustomDrawItemEvent = std::function<void(TCustomTreeView* sender, TTreeNode* node,
                                                  TCustomDrawState state, bool& defaultDraw)>;

class TCustomTreeView : public TCustomControl {
  RUNTIME_CLASS(TCustomTreeView, TCustomControl)
 public:
  explicit TCustomTreeView(TComponent* owner);
  ~TCustomTreeView() override;

  TTreeNodes* Items() const { return FItems.get(); }
  TTreeNode* Selected() const { return FSelected; }
  void SetSelected(TTreeNode* node);
  // The node shown in the first row.
  TTreeNode* TopItem() const;
  void SetTopItem(TTreeNode* node);
  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* value);
  Integer Indent() const { return FIndent; }
  void SetIndent(Integer value);
  bool ShowRoot() const { return FShowRoot; }
  void SetShowRoot(bool value);
  bool ShowLines() const { return FShowLines; }
  void SetShowLines(bool value);
  bool ShowButtons() const { return FShowButtons; }
  void SetShowButtons(bool value);
  bool HideSelection() const { return FHideSelection; }
  void SetHideSelection(bool value);
  bool RowSelect() const { return FRowSelect; }
  void SetRowSelect(bool value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value) { FReadOnly = value; }
  bool AutoExpand() const { return FAutoExpand; }
  void SetAutoExpand(bool value) { FAutoExpand = value; }
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle value);

  void FullExpand();
  void FullCollapse();
  TTreeNode* GetNodeAt(Integer x, Integer y) const;
  bool IsEditing() const { return FEditNode != nullptr; }
  TInnerEdit* EditControl() const { return FEditNode ? FEdit : nullptr; }
  // The height of one row.
  Integer ItemHeight() const;
  // Number of rows shown (expanded branches counted).
  Integer VisibleCount() const;

  TTVChangedEvent OnChange;
  TTVChangingEvent OnChanging;
  TTVExpandingEvent OnExpanding;
  TTVExpandedEvent OnExpanded;
  TTVCollapsingEvent OnCollapsing;
  TTVExpandedEvent OnCollapsed;
  TTVEditingEvent OnEditing;
  TTVEditedEvent OnEdited;
  TTVChangedEvent OnDeletion;
  TTVChangedEvent OnGetImageIndex;
  TTVChangedEvent OnGetSelectedIndex;
  TTVCustomDrawEvent OnCustomDraw;
  TTVCustomDrawItemEvent OnCustomDrawItem;

 protected:
  friend class TTreeNode;
  friend class TTreeNodes;
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void Dispatch(TMessage& message) override;
  void DefaultHandler(TMessage& message) override;
  void Notification(TComponent* component, TOperation operation) override;
  void Paint() override;
  void Resize() override;
  void KeyPress(char& key) override;
  bool DoMouseWheelDown(TShiftState shift, TPoint mousePos) override;
  bool DoMouseWheelUp(TShiftState shift, TPoint mousePos) override;
  virtual bool CanChange(TTreeNode* node);
  virtual void Change(TTreeNode* node);
  virtual bool CanExpand(TTreeNode* node);
  virtual void Expand(TTreeNode* node);
  virtual bool CanCollapse(TTreeNode* node);
  virtual void Collapse(TTreeNode* node);
  virtual bool CanEdit(TTreeNode* node);
  virtual void Edit(TTreeNode* node, AnsiString& text);
  virtual void Delete(TTreeNode* node);
  // Paints one row; custom drawing runs first.
  virtual void DrawItem(TTreeNode* node, Integer row);

 private:
  void NodesChanged();
  void RebuildRows() const;
  Integer RowOf(const TTreeNode* node) const;
  Integer TextLeft(const TTreeNode* node) const;
  TRect RowRect(Integer row) const;
  TRect LabelRect(const TTreeNode* node, Integer row) const;
  void SetTopRow(Integer row);
  void MakeRowVisible(Integer row);
  void UpdateScrollBar();
  void NodeRemoving(TTreeNode* node);
  void StartEdit(TTreeNode* node);
  void FinishEdit(bool cancel);
  void NativeKeyDown(Word key);
  void NativeMouseDown(const TPoint& p, bool dbl);
  void DrawButtonAndLines(TTreeNode* node, Integer row);
  // The number of whole rows the client area shows (at least 1).
  Integer PageRows() const;
  Integer MaxTopRow() const;

  std::unique_ptr<TTreeNodes> FItems;
  TTreeNode* FSelected = nullptr;
  TCustomImageList* FImages = nullptr;
  std::unique_ptr<TChangeLink> FImageLink;
  mutable std::vector<TTreeNode*> FRows;
  mutable bool FRowsValid = false;
  Integer FTopRow = 0;
  Integer FIndent = 19;
  bool FShowRoot = true;
  bool FShowLines = true;
  bool FShowButtons = true;
  bool FHideSelection = true;
  bool FRowSelect = false;
  bool FReadOnly = false;
  bool FAutoExpand = false;
  TBorderStyle FBorderStyle = bsSingle;
  TInnerEdit* FEdit = nullptr;
  TTreeNode* FEditNode = nullptr;
  AnsiString FFilter;
  Cardinal FLastKeyTime = 0;
  bool FDestroying = false;
};

class TTreeView : public TCustomTreeView {
  RUNTIME_CLASS(TTreeView, TCustomTreeView)
 public:
  using TCustomTreeView::TCustomTreeView;
};
