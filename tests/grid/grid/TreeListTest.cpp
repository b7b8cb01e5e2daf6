// The tree list: building, moving, levels, sorting and the walks, checked
// against a text picture of the tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

#include "grid/grid/TreeList.h"

namespace {

// "A(A1,A2),B": children in parentheses. Checks on the way that every node
// knows its parent, position and level.
std::string Picture(TBaseTreeNodeXo* node) {
  std::string text;
  // Count and GetItem take in hidden children too, so a hidden node still appears in the picture;
  // the hiding itself is checked through the visible walk and the visible counts.
  for (Integer i = 0; i < node->Count(); ++i) {
    TBaseTreeNodeXo* child = node->GetItem(i);
    EXPECT_EQ(child->Parent(), node) << child->Text();
    EXPECT_EQ(child->Index(), i) << child->Text();
    // The root counts as level 0: its children are expected at level 1, their children at level 2.
    EXPECT_EQ(child->Level(), node->Level() + 1) << child->Text();
    if (i > 0)
      text += ",";
    text += child->Text();
    if (child->Count() > 0)
      text += "(" + Picture(child) + ")";
  }
  return text;
}

// A(A1(A11),A2),B(B1),C
struct Fixture {
  TTreeListXo tree;
  // Plain pointers into the tree, which owns the nodes. After DeleteNode the entry dangles.
  // Looking up a name that is not there adds a null entry, and AddChild takes a null parent for
  // the root.
  std::map<std::string, TBaseTreeNodeXo*> n;

  Fixture() {
    n["A"] = tree.AddChild("A", nullptr, 1);
    n["A1"] = tree.AddChild("A1", n["A"], 2);
    n["A11"] = tree.AddChild("A11", n["A1"], 3);
    n["A2"] = tree.AddChild("A2", n["A"], 4);
    n["B"] = tree.AddChild("B", nullptr, 5);
    n["B1"] = tree.AddChild("B1", n["B"], 6);
    n["C"] = tree.AddChild("C", nullptr, 7);
  }
};

// Each name is followed by a space, the last one too, so the expected strings end in a space.
std::string PreOrder(TTreeListXo& tree) {
  std::string text;
  for (TBaseTreeNodeXo* node = tree.GetFirst(); node; node = tree.GetNext(node))
    text += node->Text() + " ";
  return text;
}

}  // namespace

TEST(TreeListTest, BuildsAndWalksInPreOrder) {
  Fixture f;
  EXPECT_EQ(Picture(f.tree.Root()), "A(A1(A11),A2),B(B1),C");
  EXPECT_EQ(f.n["A"]->Level(), 1);
  EXPECT_EQ(f.n["A11"]->Data(), 3);
  EXPECT_TRUE(f.n["A"]->HasChildren());
  EXPECT_FALSE(f.n["C"]->HasChildren());
  EXPECT_EQ(PreOrder(f.tree), "A A1 A11 A2 B B1 C ");

  // The same tree walked from its far end: a null argument asks for the last node of the whole
  // tree, and the walk ends after A without giving the root.
  std::string backwards;
  for (TBaseTreeNodeXo* node = f.tree.GetLastDescendant(nullptr); node;
       node = f.tree.GetPrevious(node))
    backwards += node->Text() + " ";
  EXPECT_EQ(backwards, "C B1 B A2 A11 A1 A ");
  // The root's next node is the root itself, so a loop started there would not end; PreOrder
  // therefore starts from GetFirst.
  EXPECT_EQ(f.tree.GetNext(f.tree.Root()), f.tree.Root());
  EXPECT_EQ(f.tree.GetNext(nullptr), nullptr);
  EXPECT_EQ(f.tree.GetPrevSibling(f.n["A"]), nullptr);
  EXPECT_EQ(f.tree.GetNextSibling(f.n["C"]), nullptr);
  // A leaf has no last descendant: the answer is null, not the leaf itself.
  EXPECT_EQ(f.tree.GetLastDescendant(f.n["C"]), nullptr);
}

TEST(TreeListTest, MoveToPutsTheNodeByMode) {
  // The child modes put the node inside the destination, the sibling modes and namInsertBefore
  // inside the destination's parent. C sent to A1 as the last sibling lands at the end of A's
  // children, after A2, not right behind A1.
  struct Case {
    const char* node;
    const char* destination;
    TNodeAttachModeXo mode;
    const char* picture;
  };
  const Case cases[] = {
      {"C", "A1", namAddLastSibling, "A(A1(A11),A2,C),B(B1)"},
      {"C", "A2", namAddFirstSibling, "A(C,A1(A11),A2),B(B1)"},
      {"B", "A1", namAddLastChild, "A(A1(A11,B(B1)),A2),C"},
      {"C", "A1", namAddFirstChild, "A(A1(C,A11),A2),B(B1)"},
      {"A11", "B", namInsertBefore, "A(A1,A2),A11,B(B1),C"},
      {"A1", nullptr, namAddLastChild, "A(A2),B(B1),C,A1(A11)"},
      {"C", nullptr, namAddFirstChild, "C,A(A1(A11),A2),B(B1)"},
      // Root has no siblings: nothing moves.
      {"B", nullptr, namAddLastSibling, "A(A1(A11),A2),B(B1),C"},
      {"B", nullptr, namInsertBefore, "A(A1(A11),A2),B(B1),C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.node) + " -> " + (c.destination ? c.destination : "Root"));
    // Each case changes the tree, so each starts from a new one.
    Fixture f;
    TBaseTreeNodeXo* destination = c.destination ? f.n[c.destination] : f.tree.Root();
    f.tree.MoveTo(f.n[c.node], destination, true, c.mode);
    EXPECT_EQ(Picture(f.tree.Root()), c.picture);
  }
}

TEST(TreeListTest, MoveIntoOwnSubtreeIsRefusedAndChangesNothing) {
  Fixture f;
  // The destination itself decides, not the place the node would get: A inserted before A would
  // stay under the root and make no loop, yet it is refused as well.
  for (const char* destination : {"A", "A1", "A11"})
    for (TNodeAttachModeXo mode : {namAddLastChild, namInsertBefore, namAddFirstSibling}) {
      SCOPED_TRACE(destination);
      try {
        f.tree.MoveTo(f.n["A"], f.n[destination], true, mode);
        // A non-fatal failure lets the remaining pairs of destination and mode run. They share one
        // tree, so the picture after the loop covers all nine attempts.
        ADD_FAILURE() << "moved";
      } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Reference-loop found");
      }
    }
  EXPECT_EQ(Picture(f.tree.Root()), "A(A1(A11),A2),B(B1),C");
}

TEST(TreeListTest, RemovalsWithoutReindexKeepOldIndexesUntilReindex) {
  Fixture f;
  TBaseTreeNodeXo* d = f.tree.AddChild("D", nullptr, 0);
  f.tree.DeleteNode(f.n["A"], false);
  // Before the deletion A, B, C and D stood at 0, 1, 2 and 3. B now stands at 0 and D at 2, but
  // both still report the old numbers.
  EXPECT_EQ(f.n["B"]->Index(), 1);
  EXPECT_EQ(d->Index(), 3);
  // Taking out a node whose Index is stale takes out that node, not the one
  // now standing at its old position.
  f.tree.ExtractNode(f.n["B"], false);
  // An extracted node is no longer the tree's to free, so the test deletes it.
  delete f.n["B"];
  EXPECT_EQ(f.tree.Root()->Count(), 2);
  EXPECT_EQ(f.tree.Root()->GetItem(0)->Text(), "C");
  // A null node means the whole tree. This has to come before Picture, which compares each Index
  // with the real position: C would still report 2 while standing at 0.
  f.tree.Reindex(nullptr, true);
  EXPECT_EQ(Picture(f.tree.Root()), "C,D");
  f.tree.Clear();
  EXPECT_EQ(f.tree.GetFirst(), nullptr);
  EXPECT_FALSE(f.tree.HasChildren(nullptr));
}

TEST(TreeListTest, LevelLimitAndForeignNodes) {
  TTreeListXo tree;
  TBaseTreeNodeXo* node = nullptr;
  // The first pass has a null parent and hangs the node under the root, each later one goes under
  // the node before it, so the depth equals the counter.
  for (int level = 1; level <= 1000; ++level)
    node = tree.AddChild("n", node, 0);
  EXPECT_EQ(node->Level(), 1000);
  try {
    tree.AddChild("deep", node, 0);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "TBaseTreeNodeXo.SetLevel: Max level exceed - 1000");
  }
  EXPECT_EQ(node->Count(), 1);  // appended before the level was set

  TTreeListXo other;
  // A node made apart hangs nowhere, hence the index of -1, and no parent frees it. The pointer is
  // declared after its tree, so the node is freed while that tree still exists.
  std::unique_ptr<TBaseTreeNodeXo> stranger(other.CreateNodeApart("x", 0));
  EXPECT_EQ(stranger->Index(), -1);
  try {
    tree.Root()->Insert(0, stranger.get());
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "TBaseTreeNodeXo.Add: Tree nodes can not has different Owners");
  }
}

TEST(TreeListTest, NodesMadeApartAreAttachedLater) {
  Fixture f;
  TBaseTreeNodeXo* apart = f.tree.CreateNodeApart("N", 9);
  // Children can be added while the parent is still apart. The later attachment has to renumber
  // the whole subtree: N comes to level 1 and N1 to level 2.
  f.tree.AddChild("N1", apart, 0);
  f.tree.AttachNode(apart, nullptr, true, namAddFirstChild);
  EXPECT_EQ(Picture(f.tree.Root()), "N(N1),A(A1(A11),A2),B(B1),C");
  EXPECT_EQ(apart->GetItem(0)->Level(), 2);
  // Attaching a node that hangs somewhere moves it; under its own child it
  // would make a loop.
  f.tree.AttachNode(f.n["B"], f.n["C"], true, namAddLastChild);
  EXPECT_EQ(Picture(f.tree.Root()), "N(N1),A(A1(A11),A2),C(B(B1))");
  try {
    f.tree.AttachNode(f.n["C"], f.n["B1"], true, namAddLastChild);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Reference-loop found");
  }
}

TEST(TreeListTest, VisibleWalkSkipsHiddenAndCollapsedNodes) {
  Fixture f;
  // With false the walk ignores folding and skips hidden nodes with all below them; with true it
  // also leaves out the children of nodes that are not expanded.
  auto walk = [&](bool expandedOnly) {
    std::string text;
    for (TBaseTreeNodeXo* node = f.tree.GetFirstVisible(); node;
         node = f.tree.GetNextVisible(node, expandedOnly))
      text += node->Text() + " ";
    return text;
  };
  EXPECT_EQ(walk(false), "A A1 A11 A2 B B1 C ");
  f.n["A1"]->SetVisible(false);
  EXPECT_EQ(f.n["A"]->VisibleCount(), 1);
  EXPECT_EQ(f.n["A"]->GetVisibleItem(0), f.n["A2"]);
  // VisibleIndex counts visible siblings only: with A1 hidden, A2 is number 0 there, while its
  // Index among all children is 1.
  EXPECT_EQ(f.n["A2"]->VisibleIndex(), 0);
  EXPECT_EQ(walk(false), "A A2 B B1 C ");
  f.n["A"]->SetExpanded(true);
  EXPECT_EQ(walk(true), "A A2 B C ");
  // A11 is not hidden itself; it is its hidden parent that keeps it from being shown.
  EXPECT_FALSE(f.tree.IsNodeShown(f.n["A11"], false));
  EXPECT_TRUE(f.tree.IsNodeShown(f.n["A2"], true));
  EXPECT_FALSE(f.tree.IsNodeShown(f.n["B1"], true));

  f.n["A2"]->SetVisible(false);
  // HasChildren asks for visible children: A still holds A1 and A2, but both are hidden.
  EXPECT_FALSE(f.n["A"]->HasChildren());
  EXPECT_EQ(walk(false), "A B B1 C ");
  // Appending a visible node to a node with hidden children rebuilds the list.
  TBaseTreeNodeXo* a3 = f.tree.AddChild("A3", f.n["A"], 0);
  EXPECT_EQ(f.n["A"]->VisibleCount(), 1);
  EXPECT_EQ(a3->VisibleIndex(), 0);
  f.n["A"]->SetVisible(false);
  f.n["B"]->SetVisible(false);
  EXPECT_EQ(walk(false), "C ");
}

TEST(TreeListTest, ExpandingAsksTheTree) {
  Fixture f;
  std::vector<std::string> changed;
  f.tree.OnExpandedChanged = [&](TBaseTreeNodeXo* node) { changed.push_back(node->Text()); };
  // Returning false forbids the change. B therefore stays folded and is not reported, and the
  // second call for A changes nothing, so A is reported once.
  f.tree.OnExpandedChanging = [](TBaseTreeNodeXo* node, bool) { return node->Text() != "B"; };
  f.n["A"]->SetExpanded(true);
  f.n["A"]->SetExpanded(true);
  f.n["B"]->SetExpanded(true);
  EXPECT_TRUE(f.n["A"]->Expanded());
  EXPECT_FALSE(f.n["B"]->Expanded());
  EXPECT_EQ(changed, std::vector<std::string>{"A"});
}

TEST(TreeListTest, SortOrdersEveryLevelAndKeepsIndexes) {
  TTreeListXo tree;
  unsigned seed = 7;
  std::vector<intptr_t> values;
  for (int i = 0; i < 200; ++i) {
    // A fixed seed gives the same numbers on each run, and the unsigned product wraps by
    // definition. The 200 values fall within 0 to 49, so equal keys are certain to occur.
    seed = seed * 1103515245u + 12345u;
    intptr_t value = (seed >> 16) % 50;
    values.push_back(value);
    TBaseTreeNodeXo* node = tree.AddChild(std::to_string(value), nullptr, value);
    // Multiples of 7, zero among them, are hidden, so that the list of visible nodes differs from
    // the list of all and must be put in order too.
    node->SetVisible(value % 7 != 0);
    for (int k = 3; k > 0; --k)
      tree.AddChild(std::to_string(k), node, k);
  }
  auto byData = [](TBaseTreeNodeXo* a, TBaseTreeNodeXo* b, Integer direction) {
    // The two comparisons give -1, 0 or 1 without a subtraction that could be cut when narrowed.
    // For 5 and 3 with direction -1 the result is -1, so 5 comes first.
    return static_cast<Integer>((a->Data() > b->Data()) - (a->Data() < b->Data())) * direction;
  };
  tree.SortData(byData, -1, true);
  std::sort(values.begin(), values.end(), std::greater<>());
  TBaseTreeNodeXo* root = tree.Root();
  Integer visible = 0;
  for (Integer i = 0; i < root->Count(); ++i) {
    TBaseTreeNodeXo* node = root->GetItem(i);
    EXPECT_EQ(node->Data(), values[static_cast<std::size_t>(i)]);
    EXPECT_EQ(node->Index(), i);
    // The children went in as 3, 2, 1, which is already descending; a lower level sorted the wrong
    // way round would begin with 1.
    EXPECT_EQ(node->GetItem(0)->Data(), 3);
    if (node->Visible()) {
      // The counter advances on visible nodes alone, so the visible list must follow the sorted
      // order with the hidden nodes left out.
      EXPECT_EQ(root->GetVisibleItem(visible++), node);
    }
  }
  EXPECT_EQ(root->VisibleCount(), visible);
}

// A move or an addition the tree refuses leaves both trees as they were: no
// node lost from its tree, none hanging half attached, no level half set.
TEST(TreeListTest, RefusedMovesLeaveTheTreesAsTheyWere) {
  // All cases run on the same two trees, so damage done by one refused action would also show in
  // the cases after it.
  Fixture f;
  TTreeListXo other;
  TBaseTreeNodeXo* x = other.AddChild("X", nullptr, 0);
  TBaseTreeNodeXo* y = other.AddChild("Y", x, 0);
  // The limit equals the depth of A11, so the tree just fits. Moving A before B1 would put A at
  // level 2, A1 at 3 and A11 at 4: the moved node fits, its lowest descendant does not.
  f.tree.SetMaxLevel(3);
  struct Case {
    const char* name;
    std::function<void()> action;
    const char* message;
  };
  const Case cases[] = {
      {"under a node of another tree", [&] { f.tree.MoveTo(f.n["B"], x, true, namAddLastChild); },
       "TBaseTreeNodeXo.Add: Tree nodes can not has different Owners"},
      {"before a node of another tree", [&] { f.tree.MoveTo(f.n["C"], y, false, namInsertBefore); },
       "TBaseTreeNodeXo.Add: Tree nodes can not has different Owners"},
      {"a child added under a node of another tree", [&] { f.tree.AddChild("Q", y, 0); },
       "TBaseTreeNodeXo.Add: Tree nodes can not has different Owners"},
      {"a subtree whose lowest node would pass the limit",
       [&] { f.tree.MoveTo(f.n["A"], f.n["B1"], true, namInsertBefore); },
       "TBaseTreeNodeXo.SetLevel: Max level exceed - 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.action();
      ADD_FAILURE() << "not refused";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    EXPECT_EQ(Picture(f.tree.Root()), "A(A1(A11),A2),B(B1),C");
    EXPECT_EQ(Picture(other.Root()), "X(Y)");
    EXPECT_FALSE(y->HasChildren());
  }
}

// Swapping two children keeps the list of the visible ones in the children's
// order.
TEST(TreeListTest, ExchangeKeepsTheVisibleOrder) {
  Fixture f;
  TBaseTreeNodeXo* root = f.tree.Root();
  f.n["B"]->SetVisible(false);
  // The positions count hidden children as well: A is at 0, the hidden B at 1 and C at 2. The
  // visible list has to turn from A, C into C, A.
  root->Exchange(0, 2);
  EXPECT_EQ(Picture(root), "C,B(B1),A(A1(A11),A2)");
  ASSERT_EQ(root->VisibleCount(), 2);
  EXPECT_EQ(root->GetVisibleItem(0), f.n["C"]);
  EXPECT_EQ(root->GetVisibleItem(1), f.n["A"]);
  EXPECT_EQ(f.n["A"]->VisibleIndex(), 1);
}

// Deleting or extracting nothing, or the root, changes nothing: the tree
// still owns its root and frees it once.
TEST(TreeListTest, NothingAndTheRootAreNotDeleted) {
  Fixture f;
  // The root has three children, so position 5 holds none and the call stands for deleting
  // nothing.
  f.tree.DeleteNode(f.tree.Root()->GetItem(5), true);
  f.tree.ExtractNode(nullptr, true);
  f.tree.DeleteNode(f.tree.Root(), true);
  f.tree.ExtractNode(f.tree.Root(), true);
  EXPECT_EQ(Picture(f.tree.Root()), "A(A1(A11),A2),B(B1),C");
}

// From a node that is not shown (hidden, or below a hidden or folded node)
// the visible walk goes on after the part of the tree that hides it, and
// only to shown nodes.
TEST(TreeListTest, TheVisibleWalkFromAHiddenNodeGoesOnAfterIt) {
  struct Case {
    const char* name;
    const char* hidden;
    const char* from;
    bool expandedOnly;
    const char* next;
  };
  const Case cases[] = {
      {"the node itself hidden", "B", "B", false, "C"},
      {"below a hidden node", "A1", "A11", false, "A2"},
      {"below a hidden node, folded", "A1", "A11", true, "B"},
      {"a folded node's child", "", "A1", true, "B"},
      {"a folded node's grandchild", "", "A11", true, "B"},
      {"a shown node: its first child", "", "A", false, "A1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    // A1 is expanded in each case and A in none. With expandedOnly it is thus the folded A that
    // hides A1, A11 and A2, and the walk goes on at B.
    f.n["A1"]->SetExpanded(true);
    // An empty name means that no node is hidden; looking it up would yield a null node to call
    // SetVisible on.
    if (*c.hidden)
      f.n[c.hidden]->SetVisible(false);
    TBaseTreeNodeXo* next = f.tree.GetNextVisible(f.n[c.from], c.expandedOnly);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->Text(), c.next);
    // The node found must itself count as shown under the same rule that the walk was given.
    EXPECT_TRUE(next->Visible() && f.tree.IsNodeShown(next, c.expandedOnly));
  }
}
