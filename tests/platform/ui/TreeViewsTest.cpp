/*
 * Drives a tree view through keys, mouse clicks, label editing, deletion and custom drawing, and
 * checks the selection, the expanded state and the order of events. The tests start from the same
 * five-node tree, whose handlers append to a shared log that is compared as a whole or cleared
 * before the step of interest. Input goes to a shown, focused tree, so tests that press keys or
 * click show the form first. The drawing test instead renders the tree to an image and probes its
 * pixels.
 */
#include "platform/runtime/SysUtils.h"
#include "platform/ui/TreeViews.h"

#include "ListsTestHelpers.h"
#include "RenderHelper.h"

namespace {

// The tree is one root, Report, with Page1 and Page2 below it, and two leaves under Page1. The
// nodes belong to the tree, which the form owns, so the pointers are valid only until a test
// deletes the nodes or clears the tree.
struct TreeTest : ListFormFixture {
  TTreeView* Tree = nullptr;
  TTreeNode* Report = nullptr;
  TTreeNode* Page1 = nullptr;
  TTreeNode* Page2 = nullptr;
  std::vector<AnsiString> Log;
  void SetUp() override {
    ListFormFixture::SetUp();
    Tree = Add<TTreeView>(10, 10, 200, 200);
    Report = Tree->Items()->Add(nullptr, "Отчет"_a);
    Page1 = Tree->Items()->AddChild(Report, "Страница1"_a);
    Tree->Items()->AddChild(Page1, "Заголовок"_a);
    Tree->Items()->AddChild(Page1, "Данные"_a);
    Page2 = Tree->Items()->AddChild(Report, "Страница2"_a);
    // The handlers are set after the nodes are added, so building the tree leaves the log empty.
    Tree->OnChange = [this](TObject*, TTreeNode* n) {
      // The node is null when the selection is lost, which the log shows as "-".
      Log.push_back("change " + (n ? n->Text() : AnsiString("-")));
    };
    Tree->OnExpanded = [this](TObject*, TTreeNode* n) { Log.push_back("expanded " + n->Text()); };
    Tree->OnCollapsed = [this](TObject*, TTreeNode* n) { Log.push_back("collapsed " + n->Text()); };
  }
  // PressKey sends to the window that has the focus and does nothing without one, so the tree must
  // be shown and focused before keys are pressed.
  void ShowFocused() {
    Form->Show();
    Tree->SetFocus();
    Application->ProcessMessages();
  }
  AnsiString SelectedText() const { return Tree->Selected() ? Tree->Selected()->Text() : "-"; }
};

TEST_F(TreeTest, ExpandsAndSelectsByKeyboard) {
  ShowFocused();
  // VisibleCount covers the nodes whose ancestors are all expanded, scrolled into view or not: the
  // collapsed root alone gives 1, and opening it adds its two children for 3.
  EXPECT_EQ(Tree->VisibleCount(), 1);
  PressKey(VK_HOME);
  EXPECT_EQ(SelectedText(), "Отчет"_a);
  PressKey(VK_RIGHT);  // expands
  EXPECT_TRUE(Report->Expanded());
  EXPECT_EQ(Tree->VisibleCount(), 3);
  PressKey(VK_RIGHT);  // to the first child
  EXPECT_EQ(SelectedText(), "Страница1"_a);
  PressKey(VK_DOWN);
  EXPECT_EQ(SelectedText(), "Страница2"_a);
  PressKey(VK_UP);
  // Up has returned to Page1, so the plus key opens that node, and two steps down then pass its
  // first leaf and stop on the second.
  PressKey(VK_ADD);
  EXPECT_TRUE(Page1->Expanded());
  PressKey(VK_DOWN);
  PressKey(VK_DOWN);
  EXPECT_EQ(SelectedText(), "Данные"_a);
  PressKey(VK_END);
  EXPECT_EQ(SelectedText(), "Страница2"_a);
  // Left on a child goes to the parent, on an expanded node collapses it;
  // collapsing moves a selection inside the branch up to the node.
  PressKey(VK_LEFT);
  EXPECT_EQ(SelectedText(), "Отчет"_a);
  PressKey(VK_LEFT);
  EXPECT_FALSE(Report->Expanded());
  EXPECT_EQ(Tree->VisibleCount(), 1);
  // Expanding or collapsing by itself adds no change entry here; one appears only when a key moves
  // the selection.
  const std::vector<AnsiString> expected = {
      "change Отчет"_a,     "expanded Отчет"_a,     "change Страница1"_a, "change Страница2"_a,
      "change Страница1"_a, "expanded Страница1"_a, "change Заголовок"_a, "change Данные"_a,
      "change Страница2"_a, "change Отчет"_a,       "collapsed Отчет"_a};
  EXPECT_EQ(Log, expected);
  // A typed letter picks the next shown node that begins with it.
  Report->Expand(true);
  // The selection is still on the root. The search meets the two pages and the first leaf before
  // the match, and a lower-case letter finds a label that starts with a capital.
  TypeText("д"_a);
  EXPECT_EQ(SelectedText(), "Данные"_a);
}

TEST_F(TreeTest, ExpandingCanFillChildrenOnDemandOrBeRefused) {
  int dummy = 0;
  // The address of dummy marks a node whose real children are still to be filled in; the "more..."
  // child makes it expandable until then.
  TTreeNode* lazy = Tree->Items()->AddObject(Report, "Классы"_a, &dummy);
  Tree->Items()->AddChild(lazy, "more..."_a);
  Tree->OnExpanding = [&](TObject*, TTreeNode* node, bool& allow) {
    if (node == Page2) {
      allow = false;
    } else if (node->Data() == &dummy) {
      // The placeholder goes before the real children are added, so the count below is 2 and not
      // 3.
      node->DeleteChildren();
      Tree->Items()->AddChild(node, "TktxMemo"_a);
      Tree->Items()->AddChild(node, "TktxBand"_a);
      // Clearing the mark keeps a later expansion from filling the node again.
      node->SetData(nullptr);
    }
  };
  ShowFocused();
  lazy->Expand(false);
  ASSERT_EQ(lazy->Count(), 2);
  EXPECT_EQ(lazy->Item(1)->Text(), "TktxBand"_a);
  // Page2 has no children, so it is flagged as having some; the handler's refusal is then what
  // keeps it closed.
  Page2->SetHasChildren(true);
  Page2->Expand(false);
  EXPECT_FALSE(Page2->Expanded());
  // Pre-order positions and navigation.
  EXPECT_EQ(Report->AbsoluteIndex(), 0);
  // Added as a sibling of the report: a second top-level node.
  EXPECT_EQ(lazy->Parent(), nullptr);
  // Counted in pre-order, the root is 0, Page1 1, its leaves 2 and 3, Page2 4 and lazy 5, so
  // lazy's first child is 6 and the total is 8.
  EXPECT_EQ(lazy->Item(0)->AbsoluteIndex(), 6);
  EXPECT_EQ(Tree->Items()->Item(6), lazy->Item(0));
  EXPECT_EQ(Tree->Items()->Count(), 8);
  EXPECT_EQ(Page1->GetNext()->Text(), "Заголовок"_a);
  EXPECT_EQ(lazy->GetPrev(), Page2);
  EXPECT_EQ(lazy->Item(0)->Level(), 1);
}

TEST_F(TreeTest, MouseSelectsAndTheButtonToggles) {
  Tree->FullExpand();
  ShowFocused();
  const TRect r = Page1->DisplayRect(true);
  ClickAt(Tree->Handle(), r.Left + 3, r.Top + 2);
  EXPECT_EQ(SelectedText(), "Страница1"_a);
  EXPECT_EQ(Tree->GetNodeAt(r.Left + 3, r.Top + 2), Page1);
  // The button sits in the indent column left of the label.
  const TRect row = Page1->DisplayRect(false);
  // Page1 is at level 1, so its button is in the second indent column, whose middle is one and a
  // half indents from the left edge.
  ClickAt(Tree->Handle(), Tree->Indent() + Tree->Indent() / 2, row.Top + row.Height() / 2);
  EXPECT_FALSE(Page1->Expanded());
  EXPECT_EQ(SelectedText(), "Страница1"_a);
  // The double-click message is sent directly, at a point on the label, and opens the node that
  // the button has just closed.
  SendMessage(Tree->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MakeLParam(r.Left + 3, r.Top + 2));
  SendMessage(Tree->Handle(), WM_LBUTTONUP, 0, MakeLParam(r.Left + 3, r.Top + 2));
  EXPECT_TRUE(Page1->Expanded());
}

TEST_F(TreeTest, LabelEditingCommitsOnEnterAndCancelsOnEscape) {
  AnsiString edited;
  Tree->OnEditing = [&](TObject*, TTreeNode* node, bool& allow) { allow = node != Report; };
  // The text comes by reference: edited keeps what was typed, while the added "!" must end up in
  // the node's label.
  Tree->OnEdited = [&](TObject*, TTreeNode*, AnsiString& s) {
    edited = s;
    s += "!";
  };
  // F2 starts editing through the form's key handler, as the designer's
  // trees do.
  Tree->OnKeyDown = [this](TObject*, Word& key, TShiftState) {
    if (key == VK_F2 && Tree->Selected() && !Tree->IsEditing())
      Tree->Selected()->EditText();
  };
  Tree->FullExpand();
  ShowFocused();
  Tree->SetSelected(Report);
  PressKey(VK_F2);
  EXPECT_FALSE(Tree->IsEditing());

  Tree->SetSelected(Page2);
  PressKey(VK_F2);
  ASSERT_TRUE(Tree->IsEditing());
  EXPECT_EQ(Form->ActiveControl(), Tree);  // the form still sees the tree active
  TypeText("Итоги"_a);                     // replaces the selected label text
  PressKey(VK_RETURN);
  EXPECT_FALSE(Tree->IsEditing());
  EXPECT_EQ(edited, "Итоги"_a);
  EXPECT_EQ(Page2->Text(), "Итоги!"_a);
  EXPECT_TRUE(Tree->Focused());

  ASSERT_TRUE(Page2->EditText());
  TypeText("xyz");
  PressKey(VK_ESCAPE);
  EXPECT_FALSE(Tree->IsEditing());
  EXPECT_EQ(Page2->Text(), "Итоги!"_a);
}

TEST_F(TreeTest, DeletingTheSelectedNodeMovesTheSelection) {
  std::vector<AnsiString> deleted;
  Tree->OnDeletion = [&](TObject*, TTreeNode* n) { deleted.push_back(n->Text()); };
  Tree->FullExpand();
  ShowFocused();
  Tree->SetSelected(Page1);
  Log.clear();
  Page1->Delete();
  // Deletion is announced for the children first, in order, and for the node itself last.
  EXPECT_EQ(deleted, (std::vector<AnsiString>{"Заголовок"_a, "Данные"_a, "Страница1"_a}));
  // The selection passes to the next sibling, and once Page2 is gone too, with no sibling left, to
  // the parent.
  EXPECT_EQ(SelectedText(), "Страница2"_a);
  EXPECT_EQ(Log, std::vector<AnsiString>{"change Страница2"_a});
  Page2->Delete();
  EXPECT_EQ(SelectedText(), "Отчет"_a);
  // Cleared, the tree announces no selection once, after the last node.
  Log.clear();
  // This handler also logs the node count, so the single entry "change - of 0" proves that the
  // event comes when the tree is already empty.
  Tree->OnChange = [this](TObject*, TTreeNode* n) {
    Log.push_back("change " + (n ? n->Text() : AnsiString("-")) + " of " +
                  IntToStr(Tree->Items()->Count()));
  };
  Tree->Items()->Clear();
  EXPECT_EQ(Log, std::vector<AnsiString>{"change - of 0"});
  EXPECT_EQ(Tree->Selected(), nullptr);
  EXPECT_EQ(Tree->Items()->Count(), 0);
}

TEST_F(TreeTest, CustomDrawChangesTheFontOfItems) {
  Tree->FullExpand();
  Tree->Font()->SetColor(clBlack);
  std::vector<std::pair<AnsiString, bool>> drawn;  // text, selected
  Tree->OnCustomDrawItem = [&](TCustomTreeView* sender, TTreeNode* node, TCustomDrawState state,
                               bool& defaultDraw) {
    drawn.emplace_back(node->Text(), state.Contains(cdsSelected));
    if (node->HasChildren())
      sender->Canvas()->Font()->SetStyle({fsBold});
    if (node == Page2) {
      sender->Canvas()->Brush()->SetColor(clRed);
      sender->Canvas()->FillRect(node->DisplayRect(false));
      // Turning off the default drawing keeps the tree from painting the item over the red fill.
      defaultDraw = false;
    }
  };
  Tree->SetSelected(Page1);
  Form->Show();
  const QImage image = RenderControl(Tree);
  // Five entries mean that showing and rendering together drew each node once, in tree order, so
  // Page1 is at index 1.
  ASSERT_EQ(drawn.size(), 5u);
  EXPECT_EQ(drawn[1], std::make_pair("Страница1"_a, true));
  const TRect page2 = Page2->DisplayRect(false);
  // DisplayRect counts from the client area but the image includes the border, so node positions
  // are shifted by this much before probing.
  const QPoint origin(2, 2);  // the sunken edge
  EXPECT_EQ(QColor(image.pixel(origin + QPoint(page2.Left + 100, page2.Top + 3))), QColor(Qt::red));
  // Without the bold font the same label has fewer dark pixels.
  const TRect label = Report->DisplayRect(true);
  // The fixed width of 60 makes both counts cover the same area, though the label is narrower
  // without bold.
  const QRect labelRect(origin.x() + label.Left, origin.y() + label.Top, 60, label.Height());
  const int boldDark = CountDarkPixels(image, labelRect);
  Tree->OnCustomDrawItem = nullptr;
  Tree->Invalidate();
  // The margin of 10 pixels asks for a clear difference, not a stray pixel or two.
  EXPECT_GT(boldDark, CountDarkPixels(RenderControl(Tree), labelRect) + 10);
}

}  // namespace
