// The expression editor opened from the text editor of a memo, as the user
// opens it, and worked with the mouse and keys through the window system.
#include <gtest/gtest.h>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/IniFiles.h"
#include "platform/ui/Tabs.h"
#include "platform/ui/TreeViews.h"
#include "report/designer/ktxDataTree.h"
#include "report/designer/ktxEditExpr.h"
#include "report/designer/ktxEditMemo.h"
#include "report/engine/ktxDataSets.h"
#include "report/engine/ktxReport.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"
#include "tests/report/designer/ModalDesigner.h"

namespace {

class ExprEditorUserTest : public ModalDesignerFixture {
 protected:
  void SetUp() override {
    ModalDesignerFixture::SetUp();
    Report.DataSets->Add(Clients);
  }

  // The memo's text editor opened by a double-click on it; each opening of
  // the expression editor from its button runs the next of the steps,
  // and the text editor closes with OK.
  void InExpressionEditor(TktxDesignerForm* form,
                          const std::vector<std::function<void(TktxExprEditorForm*)>>& openings) {
    TDesignerWorkspace* surface = form->Workspace();
    const Integer x = Integer(Sum->AbsLeft()) + 20, y = Integer(Sum->AbsTop()) + 10;
    ModalWatcher<TktxMemoEditorForm> editor([&](TktxMemoEditorForm* f) {
      UserKey(Qt::Key_End, Qt::ControlModifier);
      for (const auto& steps : openings) {
        ModalWatcher<TktxExprEditorForm> expr(steps);
        UserClick(f->ExprB);
        EXPECT_EQ(expr.Count(), 1);
        if (testing::Test::HasFailure())
          break;
      }
      UserClick(f->OkB);
    });
    UserClick(surface, x, y);
    UserDoubleClickPress(surface, x, y);
    EXPECT_EQ(editor.Count(), 1);
    UserMouse(surface, QEvent::MouseButtonRelease, x, y);
  }

  static TTreeNode* NodeNamed(TTreeView* tree, const AnsiString& text) {
    for (Integer i = 0; i < tree->Items()->Count(); ++i)
      if (tree->Items()->Item(i)->Text() == text)
        return tree->Items()->Item(i);
    return nullptr;
  }
};

// A double-click on a field in the editor's data tree replaces the memo's
// selection by the field and gives the keys back to the memo; Enter in the
// single-line memo confirms the dialog.
TEST_F(ExprEditorUserTest, ADoubleClickedFieldReplacesTheSelectionAndEnterConfirms) {
  Sum->SetText(u"");
  Design([&](TktxDesignerForm* form) {
    InExpressionEditor(form, {[&](TktxExprEditorForm* e) {
                         ASSERT_TRUE(e->ExprMemo->Focused());
                         UserType("2*ЯЯ"_a);
                         UserKey(Qt::Key_Left, Qt::ShiftModifier);
                         UserKey(Qt::Key_Left, Qt::ShiftModifier);
                         TTreeNode* inn = NodeNamed(e->DataTree->DataTree, "ИНН"_a);
                         ASSERT_NE(inn, nullptr);
                         const TRect r = inn->DisplayRect(true);
                         UserDoubleClick(e->DataTree->DataTree, r.Left + 5, (r.Top + r.Bottom) / 2);
                         EXPECT_EQ(e->ExprMemo->Text(), "2*<Клиенты.\"ИНН\">"_a);
                         EXPECT_TRUE(e->ExprMemo->Focused()) << "the memo did not get the keys";
                         UserType("+1"_a);
                         UserKey(Qt::Key_Return);
                         EXPECT_EQ(e->ModalResult(), mrOk) << "Enter did not confirm";
                         if (e->ModalResult() == mrNone)
                           UserClick(e->CancelB);
                       }});
  });
  EXPECT_EQ(Sum->Text().substr(0, 21), u"[2*<Клиенты.\"ИНН\">+1]");
}

// A field dragged from the data tree with the mouse and dropped on the
// memo goes in at its selection.
TEST_F(ExprEditorUserTest, AFieldDraggedOntoTheMemoGoesIn) {
  Design([&](TktxDesignerForm* form) {
    InExpressionEditor(form, {[&](TktxExprEditorForm* e) {
                         UserType("Итог("_a);
                         TTreeView* fields = e->DataTree->DataTree;
                         TTreeNode* city = NodeNamed(fields, "Город"_a);
                         ASSERT_NE(city, nullptr);
                         const TRect r = city->DisplayRect(true);
                         const Integer x = r.Left + 5, y = (r.Top + r.Bottom) / 2;
                         UserMouse(fields, QEvent::MouseMove, x, y);
                         UserMouse(fields, QEvent::MouseButtonPress, x, y);
                         UserMouse(fields, QEvent::MouseMove, x + 10, y + 10);
                         TMemo* memo = e->ExprMemo;
                         for (Integer step = 3; step >= 0; --step)
                           UserMouse(memo, QEvent::MouseMove, 60 + step * 20, 10 + step * 3);
                         UserMouse(memo, QEvent::MouseButtonRelease, 60, 10);
                         EXPECT_EQ(memo->Text(), "Итог(<Клиенты.\"Город\">"_a);
                         UserClick(e->CancelB);
                       }});
  });
}

// The data tree reopens on the tab and the scroll position it was left on,
// also after a Cancel.
TEST_F(ExprEditorUserTest, TheDataTreeReopensWhereItWasLeft) {
  Integer leftTop = -1;
  auto topIndex = [](TktxExprEditorForm* e) {
    TTreeView* tree = e->DataTree->FunctionsTree;
    return tree->TopItem() ? tree->TopItem()->AbsoluteIndex() : -1;
  };
  auto clickTab = [](TktxExprEditorForm* e, Integer index) {
    const TRect r = e->DataTree->Tabs()->ItemRect(index);
    UserClick(e->DataTree->Tabs(), (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  };
  Design([&](TktxDesignerForm* form) {
    InExpressionEditor(form, {[&](TktxExprEditorForm* e) {
                                clickTab(e, 2);
                                ASSERT_EQ(e->DataTree->ActiveTab(), 2);
                                TTreeView* tree = e->DataTree->FunctionsTree;
                                UserClick(tree, 30, 8);
                                // Each node of the first level opened in turn, then to
                                // the last.
                                for (Integer i = 0; i < 12; ++i) {
                                  UserKey(Qt::Key_Right);
                                  UserKey(Qt::Key_Down);
                                }
                                UserKey(Qt::Key_End);

                                leftTop = topIndex(e);
                                EXPECT_GT(leftTop, 0) << "the tree did not scroll";
                                UserKey(Qt::Key_Escape);
                              },
                              [&](TktxExprEditorForm* e) {
                                EXPECT_EQ(e->DataTree->ActiveTab(), 2);
                                EXPECT_EQ(topIndex(e), leftTop);
                                clickTab(e, 0);
                                UserClick(e->CancelB);
                              },
                              [&](TktxExprEditorForm* e) {
                                EXPECT_EQ(e->DataTree->ActiveTab(), 0);
                                UserClick(e->CancelB);
                              }});
  });
}

}  // namespace
