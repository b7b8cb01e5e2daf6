/*
 * Keeps a tree of text nodes and shows it as a scrolling list of rows with expand buttons, images,
 * a selection and an in-place editor. A parent node, or TTreeNodes for the roots, owns its nodes;
 * a change of structure or expansion calls NodesChanged, which marks the flat row list FRows
 * stale, and RebuildRows fills it again when next needed. Painting, hit-testing and scrolling all
 * work on row numbers counted from FTopRow. Mouse and key messages end in SetSelected, Expand and
 * Collapse, where event handlers may refuse the step before it happens and are told afterwards.
 */
#include "platform/ui/TreeViews.h"

#include <algorithm>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Forms.h"
#include "platform/ui/GraphUtil.h"
#include "platform/ui/ImgList.h"

namespace {

// Milliseconds between key presses after which KeyPress starts a new search text.
constexpr Cardinal kTreeTypeAheadDelay = 500;

}  // namespace

// --- TTreeNode -----------------------------------------------------------------------

TTreeNode::TTreeNode(TTreeNodes* owner) : FOwner(owner) {}

TTreeNode::~TTreeNode() = default;

TCustomTreeView* TTreeNode::TreeView() const {
  return FOwner->Owner();
}

void TTreeNode::SetText(const AnsiString& value) {
  FText = value;
  TreeView()->NodesChanged();
}

void TTreeNode::SetImageIndex(Integer value) {
  FImageIndex = value;
  TreeView()->Invalidate();
}

void TTreeNode::SetSelectedIndex(Integer value) {
  FSelectedIndex = value;
  TreeView()->Invalidate();
}

TTreeNode* TTreeNode::Item(Integer index) const {
  if (index < 0 || index >= Count())
    throw EListError("List index out of bounds (" + IntToStr(index) + ")");
  return FChildren[index].get();
}

// The list that owns this node, picked by FParent. Index and Detach search it, so FParent and the
// list holding the node must change together.
std::vector<std::unique_ptr<TTreeNode>>& TTreeNode::Siblings() const {
  return FParent ? FParent->FChildren : FOwner->FRoots;
}

// A linear search, so the sibling steps and the tree walks built on them slow down with long
// sibling lists.
Integer TTreeNode::Index() const {
  const auto& list = Siblings();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this)
      return static_cast<Integer>(i);
  return -1;
}

Integer TTreeNode::Level() const {
  Integer level = 0;
  for (const TTreeNode* p = FParent; p; p = p->FParent)
    ++level;
  return level;
}

Integer TTreeNode::AbsoluteIndex() const {
  Integer index = 0;
  // Counts the steps back to the first node, so collapsed nodes count too; this is the number
  // TTreeNodes::Item takes.
  for (const TTreeNode* n = GetPrev(); n; n = n->GetPrev())
    ++index;
  return index;
}

void TTreeNode::SetHasChildren(bool value) {
  FHasChildren = value;
  TreeView()->Invalidate();
}

bool TTreeNode::HasAsParent(const TTreeNode* value) const {
  for (const TTreeNode* p = FParent; p; p = p->FParent)
    if (p == value)
      return true;
  return false;
}

TTreeNode* TTreeNode::getNextSibling() const {
  const auto& list = Siblings();
  // If Index() finds nothing it gives -1, and i + 1 would then name the first sibling, so the node
  // has to be in its list.
  const Integer i = Index();
  return i + 1 < static_cast<Integer>(list.size()) ? list[i + 1].get() : nullptr;
}

TTreeNode* TTreeNode::getPrevSibling() const {
  const Integer i = Index();
  return i > 0 ? Siblings()[i - 1].get() : nullptr;
}

// Depth-first order, whether or not nodes are expanded: the first child, else the next sibling of
// this node or of the nearest ancestor that has one. Null marks the end of the tree.
TTreeNode* TTreeNode::GetNext() const {
  if (!FChildren.empty())
    return FChildren.front().get();
  for (const TTreeNode* n = this; n; n = n->FParent)
    if (TTreeNode* s = n->getNextSibling())
      return s;
  return nullptr;
}

TTreeNode* TTreeNode::GetPrev() const {
  TTreeNode* prev = getPrevSibling();
  if (!prev)
    return FParent;
  // The node just before a sibling is the last one in that sibling's branch. For A with children
  // A1 and A2, followed by B, the previous node of B is A2, not A.
  while (!prev->FChildren.empty())
    prev = prev->FChildren.back().get();
  return prev;
}

TTreeNode* TTreeNode::GetNextVisible() const {
  // RowOf brings FRows up to date, so it has to run before the list is read. A node hidden in a
  // collapsed branch has row -1 and gets null.
  const Integer row = TreeView()->RowOf(this);
  const auto& rows = TreeView()->FRows;
  return row >= 0 && row + 1 < static_cast<Integer>(rows.size()) ? rows[row + 1] : nullptr;
}

TTreeNode* TTreeNode::GetPrevVisible() const {
  const Integer row = TreeView()->RowOf(this);
  return row > 0 ? TreeView()->FRows[row - 1] : nullptr;
}

void TTreeNode::SetExpanded(bool value) {
  if (value)
    Expand(false);
  else
    Collapse(false);
}

void TTreeNode::Expand(bool recurse) {
  TCustomTreeView* tree = TreeView();
  // CanExpand runs the OnExpanding handler, which may refuse or add children. FExpanded is set
  // before NodesChanged so that the rebuilt rows include the children, and OnExpanded comes last,
  // when the view is up to date.
  if (!FExpanded && HasChildren() && tree->CanExpand(this)) {
    FExpanded = true;
    tree->NodesChanged();
    tree->Expand(this);
  }
  // Recursion goes on even if this node was already open or refused. Counting by index copes with
  // a handler that adds children to this node, where an iterator into the vector would become
  // invalid.
  if (recurse)
    for (size_t i = 0; i < FChildren.size(); ++i)
      FChildren[i]->Expand(true);
}

void TTreeNode::Collapse(bool recurse) {
  TCustomTreeView* tree = TreeView();
  // Children close first, and they do so even when this node then stays open.
  if (recurse)
    for (auto& child : FChildren)
      child->Collapse(true);
  if (!FExpanded || !tree->CanCollapse(this))
    return;
  // Cleared before the selection moves. SetSelected makes the node visible by opening its
  // ancestors, not the node itself, so the branch stays closed.
  FExpanded = false;
  // A selection inside the collapsed branch moves up to this node.
  if (tree->FSelected && tree->FSelected->HasAsParent(this))
    tree->SetSelected(this);
  tree->NodesChanged();
  tree->Collapse(this);
}

bool TTreeNode::Selected() const {
  return TreeView()->FSelected == this;
}

void TTreeNode::SetSelected(bool value) {
  if (value)
    TreeView()->SetSelected(this);
  else if (Selected())
    TreeView()->SetSelected(nullptr);
}

bool TTreeNode::IsVisible() const {
  // True when all ancestors are expanded; the row may still be scrolled out of view.
  for (const TTreeNode* p = FParent; p; p = p->FParent)
    if (!p->FExpanded)
      return false;
  return true;
}

void TTreeNode::MakeVisible() {
  // A handler may refuse to open an ancestor. RowOf then gives -1, which MakeRowVisible ignores.
  for (TTreeNode* p = FParent; p; p = p->FParent)
    if (!p->FExpanded)
      p->Expand(false);
  TCustomTreeView* tree = TreeView();
  tree->MakeRowVisible(tree->RowOf(this));
}

TRect TTreeNode::DisplayRect(bool textOnly) const {
  TCustomTreeView* tree = TreeView();
  const Integer row = tree->RowOf(this);
  // Only a node without a row gets an empty rectangle. One scrolled out of view gets its place
  // outside the client area, such as a negative top.
  if (row < 0)
    return TRect{};
  return textOnly ? tree->LabelRect(this, row) : tree->RowRect(row);
}

bool TTreeNode::EditText() {
  TCustomTreeView* tree = TreeView();
  if (!tree->HandleAllocated() || !tree->CanEdit(this))
    return false;
  tree->StartEdit(this);
  return true;
}

void TTreeNode::EndEdit(bool cancel) {
  if (TreeView()->FEditNode == this)
    TreeView()->FinishEdit(cancel);
}

std::unique_ptr<TTreeNode> TTreeNode::Detach() {
  // The node must still be in the list FParent points to. Ownership passes to the caller, so
  // dropping the result frees the node and its whole branch.
  auto& list = Siblings();
  const Integer i = Index();
  std::unique_ptr<TTreeNode> self = std::move(list[i]);
  list.erase(list.begin() + i);
  return self;
}

void TTreeNode::Delete() {
  FOwner->Delete(this);
}

void TTreeNode::DeleteChildren() {
  while (!FChildren.empty())
    FOwner->Delete(FChildren.front().get());
}

void TTreeNode::MoveTo(TTreeNode* destination, TNodeAttachMode mode) {
  // Moving a node under itself or its own descendant would cut the branch off from the roots and
  // leave it owning itself.
  if (destination == this || (destination && destination->HasAsParent(this)))
    return;
  TCustomTreeView* tree = TreeView();
  // Detached first, while FParent still names the old list, and so that positions are counted
  // without the node. Moving A before C in A, B, C leaves B, C; C has index 1, and the result is
  // B, A, C.
  std::unique_ptr<TTreeNode> self = Detach();
  TTreeNode* parent = nullptr;
  Integer position = 0;
  if (!destination) {
    // With no destination the node becomes a root, first for the two "first" modes and last for
    // the others.
    position = mode == naAddFirst || mode == naAddChildFirst
                   ? 0
                   : static_cast<Integer>(FOwner->FRoots.size());
  } else if (mode == naAddChild || mode == naAddChildFirst) {
    parent = destination;
    position = mode == naAddChildFirst ? 0 : destination->Count();
  } else {
    parent = destination->FParent;
    const Integer i = destination->Index();
    position = mode == naInsert     ? i
               : mode == naAddFirst ? 0
                                    : static_cast<Integer>(destination->Siblings().size());
  }
  FParent = parent;
  auto& list = parent ? parent->FChildren : FOwner->FRoots;
  list.insert(list.begin() + position, std::move(self));
  tree->NodesChanged();
}

// --- TTreeNodes --------------------------------------------------------------------

TTreeNodes::TTreeNodes(TCustomTreeView* owner) : FOwner(owner) {}

TTreeNodes::~TTreeNodes() = default;

Integer TTreeNodes::Count() const {
  Integer count = 0;
  for (const TTreeNode* n = GetFirstNode(); n; n = n->GetNext())
    ++count;
  return count;
}

TTreeNode* TTreeNodes::Item(Integer index) const {
  Integer i = 0;
  // Walks from the first node in depth-first order, so a loop over all indexes takes quadratic
  // time; GetNext is the cheaper way through. A negative index matches nothing and throws as well.
  for (TTreeNode* n = GetFirstNode(); n; n = n->GetNext(), ++i)
    if (i == index)
      return n;
  throw EListError("List index out of bounds (" + IntToStr(index) + ")");
}

TTreeNode* TTreeNodes::InsertNode(TTreeNode* parent, Integer position, const AnsiString& text,
                                  void* data) {
  auto node = std::make_unique<TTreeNode>(this);
  // The fields are set directly because SetText would report a change before the node is in any
  // list.
  node->FParent = parent;
  node->FText = text;
  node->FData = data;
  // Taken before the move below empties the unique_ptr. The caller gets a plain pointer while the
  // list keeps ownership.
  TTreeNode* result = node.get();
  auto& list = parent ? parent->FChildren : FRoots;
  position = std::clamp(position, 0, static_cast<Integer>(list.size()));
  list.insert(list.begin() + position, std::move(node));
  FOwner->NodesChanged();
  return result;
}

TTreeNode* TTreeNodes::Add(TTreeNode* sibling, const AnsiString& text) {
  return AddObject(sibling, text, nullptr);
}

TTreeNode* TTreeNodes::AddObject(TTreeNode* sibling, const AnsiString& text, void* data) {
  TTreeNode* parent = sibling ? sibling->Parent() : nullptr;
  // Goes to the end of the sibling's list, not right after the sibling. Without a sibling it
  // becomes the last root.
  return InsertNode(parent, static_cast<Integer>((parent ? parent->FChildren : FRoots).size()),
                    text, data);
}

TTreeNode* TTreeNodes::AddFirst(TTreeNode* sibling, const AnsiString& text) {
  return AddObjectFirst(sibling, text, nullptr);
}

TTreeNode* TTreeNodes::AddObjectFirst(TTreeNode* sibling, const AnsiString& text, void* data) {
  return InsertNode(sibling ? sibling->Parent() : nullptr, 0, text, data);
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* parent, const AnsiString& text) {
  return AddChildObject(parent, text, nullptr);
}

TTreeNode* TTreeNodes::AddChildObject(TTreeNode* parent, const AnsiString& text, void* data) {
  return InsertNode(parent, static_cast<Integer>((parent ? parent->FChildren : FRoots).size()),
                    text, data);
}

TTreeNode* TTreeNodes::AddChildFirst(TTreeNode* parent, const AnsiString& text) {
  return AddChildObjectFirst(parent, text, nullptr);
}

TTreeNode* TTreeNodes::AddChildObjectFirst(TTreeNode* parent, const AnsiString& text, void* data) {
  return InsertNode(parent, 0, text, data);
}

TTreeNode* TTreeNodes::Insert(TTreeNode* sibling, const AnsiString& text) {
  return InsertObject(sibling, text, nullptr);
}

TTreeNode* TTreeNodes::InsertObject(TTreeNode* sibling, const AnsiString& text, void* data) {
  // With no sibling to stand in front of, the node is appended to the roots.
  if (!sibling)
    return AddObject(nullptr, text, data);
  return InsertNode(sibling->Parent(), sibling->Index(), text, data);
}

void TTreeNodes::Delete(TTreeNode* node) {
  if (!node)
    return;
  // The order matters. Children go first, so handlers see a branch removed from the leaves up.
  // NodeRemoving needs the node still linked to find its neighbours. Once detached, the node lives
  // until this method returns, after NodesChanged has dropped it from the rows.
  node->DeleteChildren();
  FOwner->NodeRemoving(node);
  std::unique_ptr<TTreeNode> gone = node->Detach();
  FOwner->NodesChanged();
}

void TTreeNodes::Clear() {
  // The selection leaves at once and is announced once no node is left:
  // it must not move onto, nor announce, the nodes being deleted, whose
  // data their owner may already have freed.
  const bool hadSelection = FOwner->FSelected != nullptr;
  FOwner->FSelected = nullptr;
  BeginUpdate();
  // Inside the update each deletion only marks the rows stale. Taking the last root each time
  // spares shifting the others.
  while (!FRoots.empty())
    Delete(FRoots.back().get());
  EndUpdate();
  if (hadSelection && !FOwner->FDestroying)
    FOwner->Change(nullptr);
}

void TTreeNodes::BeginUpdate() {
  ++FUpdateCount;
}

void TTreeNodes::EndUpdate() {
  // Updates nest, and only the outermost end does the postponed work. A surplus call finds the
  // count at 0 and does nothing.
  if (FUpdateCount > 0 && --FUpdateCount == 0)
    FOwner->NodesChanged();
}

// --- TCustomTreeView: state ----------------------------------------------------------

TCustomTreeView::TCustomTreeView(TComponent* owner)
    : TCustomControl(owner),
      FItems(std::make_unique<TTreeNodes>(this)),
      FImageLink(std::make_unique<TChangeLink>()) {
  SetControlStyle({csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque});
  SetBounds(Left(), Top(), 121, 97);
  SetTabStop(true);
  SetColor(clWindow);
  SetParentColor(false);
  // A new image size can change the row height and so the number of rows on a page, hence more
  // than a repaint.
  FImageLink->OnChange = [this](TObject*) { NodesChanged(); };
  FEdit = new TInnerEdit(this);
  FEdit->SetVisible(false);
  FEdit->SetParent(this);
  FEdit->HostKeyMessage = [this](TMessage& m) {
    // Enter stores the text and Escape drops it. Each key also arrives as WM_CHAR 13 or 27, which
    // gets the same true answer although the edit is already over.
    if (m.Msg == WM_KEYDOWN && (m.WParam == VK_RETURN || m.WParam == VK_ESCAPE)) {
      FinishEdit(m.WParam == VK_ESCAPE);
      return true;
    }
    return m.Msg == WM_CHAR && (m.WParam == 13 || m.WParam == 27);
  };
  // Asks for all keys, since a dialog would otherwise use Enter and Escape for its own buttons.
  FEdit->HostDlgCode = []() -> LRESULT { return DLGC_WANTALLKEYS; };
}

TCustomTreeView::~TCustomTreeView() {
  // Set first: from here on NodesChanged leaves the window alone and node removal raises no
  // events. Clearing FEditNode likewise keeps NodeRemoving from ending an edit.
  FDestroying = true;
  FEditNode = nullptr;
  FItems->Clear();
  // The link dies with this control while the image list may live on, so the list must forget it.
  if (FImages)
    FImages->UnRegisterChanges(FImageLink.get());
}

void TCustomTreeView::NodesChanged() {
  // Marked stale even during an update, so a handler that asks for a row still gets the right one.
  FRowsValid = false;
  if (FItems->Updating() || FDestroying)
    return;
  // A shorter list can leave the top row too far down. With 4 rows to a page, going from 10 rows
  // to 7 lowers the limit from 6 to 3.
  FTopRow = std::clamp(FTopRow, 0, MaxTopRow());
  UpdateScrollBar();
  Invalidate();
}

void TCustomTreeView::RebuildRows() const {
  if (FRowsValid)
    return;
  FRows.clear();
  // Walks without recursion and enters expanded nodes only. For an open A with A1 and A2, then B,
  // it takes A, A1 and A2, finds no sibling after A2, climbs to A and goes on to B. Climbing past
  // the last root sets n to null and ends the loop.
  for (TTreeNode* n = FItems->GetFirstNode(); n;) {
    FRows.push_back(n);
    if (n->FExpanded && !n->FChildren.empty()) {
      n = n->FChildren.front().get();
      continue;
    }
    while (n && !n->getNextSibling())
      n = n->FParent;
    if (n)
      n = n->getNextSibling();
  }
  FRowsValid = true;
}

Integer TCustomTreeView::RowOf(const TTreeNode* node) const {
  // Gives -1 for a node inside a collapsed branch, and for null.
  RebuildRows();
  const auto it = std::find(FRows.begin(), FRows.end(), node);
  return it == FRows.end() ? -1 : static_cast<Integer>(it - FRows.begin());
}

Integer TCustomTreeView::VisibleCount() const {
  RebuildRows();
  return static_cast<Integer>(FRows.size());
}

void TCustomTreeView::NodeRemoving(TTreeNode* node) {
  // The edit is cancelled, not stored, because its node is about to go.
  if (FEditNode == node)
    FinishEdit(true);
  // Calls the OnDeletion event while the node is still intact and linked, so the handler can
  // release what its data points to.
  if (!FDestroying)
    Delete(node);
  if (FSelected == node) {
    // The selection goes to a neighbour: the next sibling, else the
    // previous one, else the parent.
    TTreeNode* next = node->getNextSibling();
    if (!next)
      next = node->getPrevSibling();
    if (!next)
      next = node->Parent();
    // Deleting a branch can move the selection several times. If the first of two children is
    // selected, it passes to the second, then to the parent, then to the parent's neighbour, with
    // OnChange each time. OnChanging is not asked.
    FSelected = nullptr;
    if (!FDestroying && next) {
      FSelected = next;
      Change(next);
    } else if (!FDestroying) {
      Change(nullptr);
    }
  }
}

void TCustomTreeView::SetSelected(TTreeNode* node) {
  // Selecting the same node again raises no events but still scrolls it into view.
  if (node == FSelected) {
    if (node)
      node->MakeVisible();
    return;
  }
  if (!CanChange(node))
    return;
  // Stored before OnChange runs, so the handler already finds the new node selected and visible. A
  // null node clears the selection and goes through the same two events.
  FSelected = node;
  if (node)
    node->MakeVisible();
  Invalidate();
  Change(node);
}

TTreeNode* TCustomTreeView::TopItem() const {
  RebuildRows();
  return FTopRow < static_cast<Integer>(FRows.size()) ? FRows[FTopRow] : nullptr;
}

void TCustomTreeView::SetTopItem(TTreeNode* node) {
  if (!node)
    return;
  for (TTreeNode* p = node->Parent(); p; p = p->Parent())
    if (!p->FExpanded)
      p->Expand(false);
  // SetTopRow clamps, so a node near the end may land lower: with 10 rows and 4 to a page, asking
  // for row 8 puts row 6 on top.
  SetTopRow(RowOf(node));
}

void TCustomTreeView::SetImages(TCustomImageList* value) {
  if (FImages == value)
    return;
  if (FImages)
    FImages->UnRegisterChanges(FImageLink.get());
  FImages = value;
  if (FImages) {
    FImages->RegisterChanges(FImageLink.get());
    // Has Notification called when the list is freed. The pointer is cleared there, so neither
    // painting nor the destructor touches a dead list.
    FImages->FreeNotification(this);
  }
  NodesChanged();
}

void TCustomTreeView::Notification(TComponent* component, TOperation operation) {
  TCustomControl::Notification(component, operation);
  if (operation == TOperation::opRemove && component == FImages) {
    FImages = nullptr;
    NodesChanged();
  }
}

void TCustomTreeView::SetIndent(Integer value) {
  FIndent = std::max(0, value);
  Invalidate();
}

void TCustomTreeView::SetShowRoot(bool value) {
  FShowRoot = value;
  Invalidate();
}

void TCustomTreeView::SetShowLines(bool value) {
  FShowLines = value;
  Invalidate();
}

void TCustomTreeView::SetShowButtons(bool value) {
  FShowButtons = value;
  Invalidate();
}

void TCustomTreeView::SetHideSelection(bool value) {
  FHideSelection = value;
  Invalidate();
}

void TCustomTreeView::SetRowSelect(bool value) {
  FRowSelect = value;
  Invalidate();
}

void TCustomTreeView::SetBorderStyle(TBorderStyle value) {
  if (FBorderStyle == value)
    return;
  FBorderStyle = value;
  // The border is part of the window's creation style, read in CreateParams, so the window has to
  // be made again.
  RecreateWnd();
}

void TCustomTreeView::FullExpand() {
  // One update around the whole walk replaces a scroll bar and paint pass per node. The expanding
  // events still run for each node that opens.
  FItems->BeginUpdate();
  for (TTreeNode* n = FItems->GetFirstNode(); n; n = n->getNextSibling())
    n->Expand(true);
  FItems->EndUpdate();
}

void TCustomTreeView::FullCollapse() {
  FItems->BeginUpdate();
  for (TTreeNode* n = FItems->GetFirstNode(); n; n = n->getNextSibling())
    n->Collapse(true);
  FItems->EndUpdate();
}

// --- events --------------------------------------------------------------------------

bool TCustomTreeView::CanChange(TTreeNode* node) {
  // Without a handler the change is allowed; a handler refuses by setting allow to false.
  // CanExpand and CanCollapse work the same way.
  bool allow = true;
  if (OnChanging)
    OnChanging(this, node, allow);
  return allow;
}

void TCustomTreeView::Change(TTreeNode* node) {
  if (OnChange)
    OnChange(this, node);
}

bool TCustomTreeView::CanExpand(TTreeNode* node) {
  bool allow = true;
  if (OnExpanding)
    OnExpanding(this, node, allow);
  return allow;
}

void TCustomTreeView::Expand(TTreeNode* node) {
  // Only tells the handler; the state itself changes in TTreeNode::Expand, which calls this last.
  // Collapse and Delete below are announcements of the same kind.
  if (OnExpanded)
    OnExpanded(this, node);
}

bool TCustomTreeView::CanCollapse(TTreeNode* node) {
  bool allow = true;
  if (OnCollapsing)
    OnCollapsing(this, node, allow);
  return allow;
}

void TCustomTreeView::Collapse(TTreeNode* node) {
  if (OnCollapsed)
    OnCollapsed(this, node);
}

bool TCustomTreeView::CanEdit(TTreeNode* node) {
  // A read-only tree refuses without asking the handler.
  bool allow = !FReadOnly;
  if (allow && OnEditing)
    OnEditing(this, node, allow);
  return allow;
}

void TCustomTreeView::Edit(TTreeNode* node, AnsiString& text) {
  // The handler gets the text by reference and may alter it before FinishEdit stores it.
  if (OnEdited)
    OnEdited(this, node, text);
}

void TCustomTreeView::Delete(TTreeNode* node) {
  if (OnDeletion)
    OnDeletion(this, node);
}

// --- geometry --------------------------------------------------------------------------

Integer TCustomTreeView::ItemHeight() const {
  // All rows share this height. A 13 pixel font gives 16, and 16 pixel images raise that to 17.
  Integer h = FontCacheOf(*Font()).Height() + 3;
  if (FImages)
    h = std::max(h, FImages->Height() + 1);
  return h;
}

TRect TCustomTreeView::RowRect(Integer row) const {
  const Integer h = ItemHeight();
  // Rows above the top one get negative positions. With FTopRow 5 and a height of 16, row 7 spans
  // 32 to 48.
  const Integer top = (row - FTopRow) * h;
  return Rect(0, top, ClientWidth(), top + h);
}

Integer TCustomTreeView::TextLeft(const TTreeNode* node) const {
  // FShowRoot adds one column on the left for the roots' own lines and buttons. At level 2 with an
  // indent of 20, text starts at 3 * 20 + 2 = 62, or at 80 after 16 pixel images.
  Integer x = (node->Level() + (FShowRoot ? 1 : 0)) * FIndent + 2;
  if (FImages)
    x += FImages->Width() + 2;
  return x;
}

TRect TCustomTreeView::LabelRect(const TTreeNode* node, Integer row) const {
  const TRect r = RowRect(row);
  const Integer left = TextLeft(node);
  const Integer width = FontCacheOf(*Font()).Width(ToQString(node->Text())) + 4;
  return Rect(left, r.Top, left + width, r.Bottom);
}

Integer TCustomTreeView::PageRows() const {
  // Counts whole rows, and at least one, so that paging still moves in a window lower than a row.
  return std::max<Integer>(1, ClientHeight() / ItemHeight());
}

Integer TCustomTreeView::MaxTopRow() const {
  return std::max<Integer>(0, VisibleCount() - PageRows());
}

void TCustomTreeView::SetTopRow(Integer row) {
  row = std::clamp(row, 0, MaxTopRow());
  if (row == FTopRow)
    return;
  FTopRow = row;
  // The editor sits at fixed coordinates and would end up over another row after scrolling, so the
  // edit is stored first.
  if (FEditNode)
    FinishEdit(false);
  UpdateScrollBar();
  Invalidate();
}

void TCustomTreeView::MakeRowVisible(Integer row) {
  if (row < 0)
    return;
  if (row < FTopRow)
    SetTopRow(row);
  else if (row >= FTopRow + PageRows())
    SetTopRow(row - PageRows() + 1);
}

void TCustomTreeView::UpdateScrollBar() {
  if (!HandleAllocated())
    return;
  // A Windows scroll range includes its maximum, hence the count minus 1. For 10 rows and a page
  // of 4 the thumb stops at 9 - 4 + 1 = 6, the same as MaxTopRow.
  SetScrollBarState(WindowHandle(), SB_VERT, 0, std::max(0, VisibleCount() - 1), PageRows(),
                    FTopRow);
}

TTreeNode* TCustomTreeView::GetNodeAt(Integer x, Integer y) const {
  // A negative y above -ItemHeight() would divide to 0 and hit the top row, so it is turned away
  // here. Across the width any x counts, not just the label.
  if (x < 0 || y < 0 || x >= ClientWidth())
    return nullptr;
  const Integer row = FTopRow + y / ItemHeight();
  RebuildRows();
  return row < static_cast<Integer>(FRows.size()) ? FRows[row] : nullptr;
}

void TCustomTreeView::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  params.Style |= WS_VSCROLL;
  AddBorderStyle(params, FBorderStyle);
  // Without this class style Windows sends no WM_LBUTTONDBLCLK, and a double click would not
  // toggle a node.
  params.WindowClass.style |= CS_DBLCLKS;
}

void TCustomTreeView::CreateWnd() {
  TCustomControl::CreateWnd();
  // Earlier calls returned because there was no window, so the scroll bar gets its first state
  // here.
  UpdateScrollBar();
}

void TCustomTreeView::Resize() {
  TCustomControl::Resize();
  // A taller window shows more rows, which lowers the largest allowed top row.
  FTopRow = std::clamp(FTopRow, 0, MaxTopRow());
  UpdateScrollBar();
}

bool TCustomTreeView::DoMouseWheelDown(TShiftState shift, TPoint mousePos) {
  // Scrolls three rows unless the inherited method has already handled the wheel.
  if (!TCustomControl::DoMouseWheelDown(shift, mousePos))
    SetTopRow(FTopRow + 3);
  return true;
}

bool TCustomTreeView::DoMouseWheelUp(TShiftState shift, TPoint mousePos) {
  if (!TCustomControl::DoMouseWheelUp(shift, mousePos))
    SetTopRow(FTopRow - 3);
  return true;
}

// --- painting ---------------------------------------------------------------------------

void TCustomTreeView::Paint() {
  TCanvas* canvas = Canvas();
  const TRect client = ClientRect();
  FillSolidRect(canvas, client, Color());
  bool defaultDraw = true;
  if (OnCustomDraw)
    OnCustomDraw(this, client, defaultDraw);
  if (!defaultDraw)
    return;
  RebuildRows();
  const Integer h = ItemHeight();
  for (Integer row = FTopRow; row < static_cast<Integer>(FRows.size()); ++row) {
    // Compares the top of the row, so a last row that fits only partly is still painted.
    if ((row - FTopRow) * h >= client.Bottom)
      break;
    DrawItem(FRows[row], row);
  }
}

void TCustomTreeView::DrawButtonAndLines(TTreeNode* node, Integer row) {
  TCanvas* canvas = Canvas();
  const TRect r = RowRect(row);
  const Integer level = node->Level() + (FShowRoot ? 1 : 0);
  const Integer midY = r.Top + r.Height() / 2;
  const Integer half = FIndent / 2;
  auto dotted = [&](Integer x1, Integer y1, Integer x2, Integer y2) {
    // Sets every second pixel along the one direction that changes. When both ends are the same
    // point neither step moves, and the break is what ends the loop.
    for (Integer x = x1, y = y1; x <= x2 && y <= y2;
         x += (x1 == x2 ? 0 : 2), y += (y1 == y2 ? 0 : 2)) {
      canvas->SetPixels(x, y, clGray);
      if (x1 == x2 && y1 == y2)
        break;
    }
  };
  if (FShowLines) {
    // The node's own connector, then the lines of its ancestors that
    // continue below.
    if (level > 0) {
      // The middle of the column left of the node: at level 2 with an indent of 20, x is 20 + 10 +
      // 2 = 32. The first root has nothing above it, so its line starts at mid-row, and a last
      // sibling's line stops there.
      const Integer x = (level - 1) * FIndent + half + 2;
      const bool root = node->Parent() == nullptr;
      const bool first = root && node->Index() == 0;
      dotted(x, first ? midY : r.Top, x, node->getNextSibling() ? r.Bottom : midY);
      dotted(x, midY, x + half, midY);
    }
    // The parent's connector lies one column further left, at level - 2, and each older ancestor
    // one more. Lines run through the row only where that ancestor has a later sibling to reach.
    Integer l = level - 2;
    for (TTreeNode* p = node->Parent(); p && l >= 0; p = p->Parent(), --l)
      if (p->getNextSibling())
        dotted(l * FIndent + half + 2, r.Top, l * FIndent + half + 2, r.Bottom);
  }
  // Roots have no column for a button when FShowRoot is off. The 9 by 9 box is painted after the
  // lines so that it lies over their crossing.
  if (FShowButtons && node->HasChildren() && level > 0) {
    const Integer x = (level - 1) * FIndent + half + 2;
    const TRect box = Rect(x - 4, midY - 4, x + 5, midY + 5);
    DrawThemedTreeGlyph(canvas, box, node->Expanded());
  }
}

void TCustomTreeView::DrawItem(TTreeNode* node, Integer row) {
  TCanvas* canvas = Canvas();
  const bool selected = node == FSelected;
  const bool showSelection = selected && (Focused() || !FHideSelection);
  TCustomDrawState state;
  if (selected)
    state.Include(cdsSelected);
  if (selected && Focused())
    state.Include(cdsFocused);
  if (!Enabled())
    state.Include(cdsDisabled);
  canvas->Font()->Assign(Font());
  canvas->Brush()->SetStyle(bsSolid);
  if (showSelection) {
    // Without focus a kept selection turns to the button colour and the normal text colour.
    // Colours are set before the event so that a handler can replace them.
    canvas->Brush()->SetColor(Focused() ? clHighlight : clBtnFace);
    canvas->Font()->SetColor(Focused() ? clHighlightText : Font()->Color());
  } else {
    canvas->Brush()->SetColor(Color());
  }
  bool defaultDraw = true;
  if (OnCustomDrawItem)
    OnCustomDrawItem(this, node, state, defaultDraw);
  if (!defaultDraw)
    return;
  // Read after the handler, because this may now be its own background colour; the lines and
  // images painted next could change the brush.
  const TColor textBrush = canvas->Brush()->Color();
  DrawButtonAndLines(node, row);
  const TRect r = RowRect(row);
  if (FImages) {
    // The handlers get a chance to set the node's image index just before it is read below.
    if (selected && OnGetSelectedIndex)
      OnGetSelectedIndex(this, node);
    else if (!selected && OnGetImageIndex)
      OnGetImageIndex(this, node);
    const Integer index =
        selected && node->SelectedIndex() >= 0 ? node->SelectedIndex() : node->ImageIndex();
    // An index outside the list draws nothing, but TextLeft keeps the space, so labels stay
    // aligned.
    if (index >= 0 && index < FImages->Count())
      FImages->Draw(canvas, TextLeft(node) - FImages->Width() - 2,
                    r.Top + (r.Height() - FImages->Height()) / 2, index, Enabled());
  }
  TRect label = LabelRect(node, row);
  if (FRowSelect)
    label = Rect(label.Left, r.Top, r.Right, r.Bottom);
  // Canvas font changes of the custom drawing (bold) widen the label.
  label.Right = std::max(label.Right, label.Left + canvas->TextWidth(node->Text()) + 4);
  canvas->Brush()->SetColor(textBrush);
  canvas->Brush()->SetStyle(bsSolid);
  // Paint has already filled the background in this colour, so an ordinary label needs no fill.
  if (!showSelection && textBrush == Color())
    canvas->Brush()->SetStyle(bsClear);
  else
    canvas->FillRect(label);
  canvas->Brush()->SetStyle(bsClear);
  const Integer textY = r.Top + (r.Height() - canvas->TextHeight(node->Text())) / 2;
  canvas->TextOut(label.Left + 2, textY, node->Text());
  if (selected && Focused()) {
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(textBrush);
    canvas->DrawFocusRect(label);
  }
}

// --- input ---------------------------------------------------------------------------------

void TCustomTreeView::NativeKeyDown(Word key) {
  RebuildRows();
  // selectRow needs at least one row: with none, its upper limit would be -1, below the lower one,
  // which std::clamp does not allow.
  if (FRows.empty())
    return;
  // One row less than fits, so a page step keeps a row of the old view for orientation.
  const Integer page = std::max<Integer>(1, ClientHeight() / ItemHeight() - 1);
  const Integer row = FSelected ? RowOf(FSelected) : -1;
  // Clamping lets the cases overshoot: Down on the last row stays there, and with no selection row
  // is -1, so Down picks row 0.
  auto selectRow = [&](Integer r) {
    r = std::clamp(r, 0, static_cast<Integer>(FRows.size()) - 1);
    SetSelected(FRows[r]);
  };
  switch (key) {
    case VK_UP:
      selectRow(row < 0 ? 0 : row - 1);
      break;
    case VK_DOWN:
      selectRow(row + 1);
      break;
    case VK_PRIOR:
      selectRow(row - page);
      break;
    case VK_NEXT:
      selectRow(row + page);
      break;
    case VK_HOME:
      selectRow(0);
      break;
    case VK_END:
      selectRow(static_cast<Integer>(FRows.size()) - 1);
      break;
    case VK_LEFT:
      if (!FSelected)
        selectRow(0);
      else if (FSelected->Expanded() && FSelected->HasChildren())
        FSelected->Collapse(false);
      else if (FSelected->Parent())
        SetSelected(FSelected->Parent());
      break;
    case VK_RIGHT:
      if (!FSelected)
        selectRow(0);
      else if (!FSelected->Expanded() && FSelected->HasChildren())
        FSelected->Expand(false);
      else if (FSelected->getFirstChild())
        SetSelected(FSelected->getFirstChild());
      break;
    case VK_ADD:
      if (FSelected)
        FSelected->Expand(false);
      break;
    case VK_SUBTRACT:
      if (FSelected)
        FSelected->Collapse(false);
      break;
    case VK_MULTIPLY:
      if (FSelected)
        FSelected->Expand(true);
      break;
    default:
      break;
  }
}

void TCustomTreeView::KeyPress(char& key) {
  TCustomControl::KeyPress(key);
  // Unsigned, so that letters above 127 do not turn negative and count as control characters. A
  // key zeroed by a handler is dropped by the same test.
  const auto c = static_cast<unsigned char>(key);
  if (c < 32 || c == '+' || c == '-' || c == '*')
    return;
  // Type-ahead over the shown rows, starting after the selected one.
  const Cardinal now = GetTickCount();
  // Unsigned subtraction stays right when the tick counter wraps around to 0.
  if (now - FLastKeyTime > kTreeTypeAheadDelay)
    FFilter.clear();
  FLastKeyTime = now;
  FFilter += key;
  RebuildRows();
  const auto count = static_cast<Integer>(FRows.size());
  const Integer start = FSelected ? RowOf(FSelected) : -1;
  const AnsiString prefix = AnsiUpperCase(FFilter);
  // A one-letter text moves on from the selected row; a longer one may
  // stay on it.
  const Integer from = FFilter.size() == 1 ? 1 : 0;
  // Tests each row once, wrapping at the end. With 5 rows and row 3 selected, one letter tries 4,
  // 0, 1, 2, 3, and a longer text 3, 4, 0, 1, 2. With no rows the loop body, and so the division
  // by count, is never reached.
  for (Integer n = from; n < count + from; ++n) {
    TTreeNode* node = FRows[((start < 0 ? 0 : start) + n) % count];
    if (AnsiUpperCase(node->Text()).compare(0, prefix.size(), prefix) == 0) {
      SetSelected(node);
      break;
    }
  }
  key = 0;
}

void TCustomTreeView::NativeMouseDown(const TPoint& p, bool dbl) {
  if (CanFocus() && !Focused())
    SetFocus();
  // The old edit is stored before the node is looked up, since its handler may change the tree and
  // with it what lies under the mouse.
  if (FEditNode)
    FinishEdit(false);
  TTreeNode* node = GetNodeAt(p.X, p.Y);
  if (!node)
    return;
  const Integer level = node->Level() + (FShowRoot ? 1 : 0);
  // The whole indent column counts as the button, not just the drawn box: at level 2 with an
  // indent of 20, x from 20 to 39. Such a click toggles the node and leaves the selection alone.
  const Integer buttonLeft = (level - 1) * FIndent;
  const bool onButton =
      node->HasChildren() && level > 0 && p.X >= buttonLeft && p.X < buttonLeft + FIndent;
  if (onButton) {
    node->SetExpanded(!node->Expanded());
    return;
  }
  SetSelected(node);
  // OnChanging may have refused the selection, and a node that was not selected must not open or
  // close.
  if (dbl && node->HasChildren() && FSelected == node)
    node->SetExpanded(!node->Expanded());
  else if (FAutoExpand && FSelected == node)
    node->Expand(false);
}

void TCustomTreeView::StartEdit(TTreeNode* node) {
  if (FEditNode)
    FinishEdit(false);
  // May scroll or add rows, so it comes before the label is measured. FEditNode is set only
  // afterwards, since SetTopRow would otherwise end the new edit at once.
  node->MakeVisible();
  const Integer row = RowOf(node);
  const TRect label = LabelRect(node, row);
  FEditNode = node;
  FEdit->Font()->Assign(Font());
  // Leaves room to type: a label 30 wide gets 80 pixels, one 60 wide gets 100.
  FEdit->SetBounds(label.Left, label.Top, std::max<Integer>(label.Width() + 40, 80),
                   label.Height());
  FEdit->SetEditText(node->Text());
  FEdit->SetVisible(true);
  ::SetFocus(FEdit->Handle());
  FEdit->SelectAll();
}

void TCustomTreeView::FinishEdit(bool cancel) {
  TTreeNode* node = FEditNode;
  if (!node)
    return;
  // Cleared first, so a nested call, such as one from a handler that scrolls the tree, returns at
  // once.
  FEditNode = nullptr;
  // Asked before hiding, because a hidden editor no longer has the focus. The tree takes the focus
  // only if the editor held it, not when the user has moved elsewhere.
  const bool hadFocus = FEdit->Focused();
  FEdit->SetVisible(false);
  if (hadFocus && HandleAllocated())
    ::SetFocus(WindowHandle());
  if (cancel)
    return;
  AnsiString text = FEdit->EditText();
  Edit(node, text);
  node->SetText(text);
}

void TCustomTreeView::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // The window reacts before the control's mouse events.
      NativeMouseDown(PointFromLParam(m.LParam), m.Msg == WM_LBUTTONDBLCLK);
      TCustomControl::Dispatch(m);
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      TCustomControl::Dispatch(m);
      // The selection's colours and focus frame depend on Focused(), so both messages need a
      // repaint.
      Invalidate();
      break;
    case CM_FONTCHANGED:
      TCustomControl::Dispatch(m);
      // Another font changes the row height, and with it the page size and the scroll range.
      NodesChanged();
      break;
    case WM_SIZE:
      TCustomControl::Dispatch(m);
      FTopRow = std::clamp(FTopRow, 0, MaxTopRow());
      UpdateScrollBar();
      break;
    default:
      TCustomControl::Dispatch(m);
      break;
  }
}

void TCustomTreeView::DefaultHandler(TMessage& m) {
  switch (m.Msg) {
    case WM_GETDLGCODE:
      // Keeps a dialog from using the arrow keys to move between controls, and lets typed letters
      // reach KeyPress.
      m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
      break;
    case WM_KEYDOWN:
      NativeKeyDown(Word(m.WParam));
      break;
    case WM_VSCROLL:
      // An empty result means there is nowhere to scroll; any row given is still clamped by
      // SetTopRow.
      if (const auto row = ScrollMessageTarget(m, FTopRow, 1, PageRows(), VisibleCount()))
        SetTopRow(*row);
      break;
    default:
      TCustomControl::DefaultHandler(m);
      break;
  }
}
