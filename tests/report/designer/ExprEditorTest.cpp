/*
 * Runs the expression editor on a report with one data set, under a designer that has no window. A
 * run hooks the form's show event, works on the form there and posts the key that closes it, so
 * the test gets what Edit returns. The drag and drop test calls the handlers directly instead.
 * Runs of one test share the report and its settings, which lets a later form pick up the tab an
 * earlier one left.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/ui/Messages.h"
#include "report/designer/ktxDataTree.h"
#include "report/designer/ktxEditExpr.h"
#include "report/engine/ktxDataSets.h"
#include "report/engine/ktxReport.h"

namespace {

// The least the editor needs of a designer: the report behind it. The other overrides do nothing,
// return null or hand their argument back.
class TExprDesigner : public TktxCustomDesigner {
  RUNTIME_CLASS(TExprDesigner, TktxCustomDesigner)
 public:
  using TktxCustomDesigner::TktxCustomDesigner;
  TStrings* GetCode() override { return nullptr; }
  AnsiString EditExpression(const AnsiString& expr) override { return expr; }
  void Lock() override {}
  void ReloadPages(Integer) override {}
  void ReloadReport() override {}
  void UpdateDataTree() override {}
  void UpdatePage() override {}
};

class ExprEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Report.IniFile = AnsiString(Dir.filePath("designer.ini").toStdString());
    auto* dataSet = new TktxUserDataSet(&Report);
    dataSet->SetUserName("Касса"_a);
    dataSet->Fields()->Add("Сумма"_a);
    Report.DataSets->Add(dataSet);
  }
  // Runs the editor on expr: `act` works on it while it shows, then `key`
  // closes it.
  AnsiString Run(const AnsiString& expr, std::function<void(TktxExprEditorForm*)> act, Word key) {
    TktxExprEditorForm form(&Designer);
    // The form's own handler is kept and called first, so `act` finds the form already set up.
    TNotifyEvent formShow = form.OnShow;
    // A repeated show event must not run `act` or post the key a second time.
    bool done = false;
    form.OnShow = [&](TObject* sender) {
      formShow(sender);
      if (done)
        return;
      done = true;
      act(&form);
      // Posted and not sent: the key waits in the queue until the show handler has returned, so
      // the form isn't closed while it is still opening.
      PostMessage(form.Handle(), WM_KEYDOWN, key, 1);
    };
    return form.Edit(expr);
  }

  QTemporaryDir Dir;
  TktxReport Report{nullptr};
  TExprDesigner Designer{nullptr, &Report};
};

TEST_F(ExprEditorTest, OkGivesTheEditedTextAndCancelAnEmptyOne) {
  auto insertField = [](TktxExprEditorForm* form) {
    EXPECT_EQ(form->Caption(), "Редактор выражений"_a);
    // From the first node down to its first data set and that one's first field.
    TTreeNode* field = form->DataTree->DataTree->Items()->GetFirstNode()->Item(0)->Item(0);
    form->DataTree->DataTree->SetSelected(field);
    // With everything selected the insertion replaces the "1"; otherwise the old text would remain
    // in the result.
    form->ExprMemo->SelectAll();
    form->InsertFromDataTree();
  };
  EXPECT_EQ(Run("1", insertField, VK_RETURN), "<Касса.\"Сумма\">"_a);
  EXPECT_EQ(Run("1", insertField, VK_ESCAPE), "");
}

TEST_F(ExprEditorTest, DataTreeReopensOnTheTabItWasLeftOn) {
  Run(
      "", [](TktxExprEditorForm* form) { form->DataTree->ShowTab(1); }, VK_ESCAPE);
  // No tab has this number, so the check also fails if the second run never reaches the callback.
  Integer tab = -1;
  Run(
      "", [&](TktxExprEditorForm* form) { tab = form->DataTree->ActiveTab(); }, VK_ESCAPE);
  EXPECT_EQ(tab, 1);
  Run(
      "", [](TktxExprEditorForm* form) { form->DataTree->ShowTab(0); }, VK_ESCAPE);
}

TEST_F(ExprEditorTest, OnlyTextsOfItsOwnTreesAreDropped) {
  TktxExprEditorForm form(&Designer);
  TTreeView foreign(nullptr);
  bool accept = true;
  form.ExprMemoDragOver(form.ExprMemo, &foreign, 0, 0, dsDragMove, accept);
  EXPECT_FALSE(accept);
  form.DataTree->ShowTab(1);
  TTreeView* variables = form.DataTree->VariablesTree;
  variables->SetSelected(variables->Items()->GetFirstNode());
  form.ExprMemoDragOver(form.ExprMemo, variables, 0, 0, dsDragMove, accept);
  EXPECT_FALSE(accept);  // a node with children gives no text
  // The third entry in the last group of the variables tree; it has no children and gives the text
  // <Page>.
  TTreeNode* page = variables->Items()->GetFirstNode()->GetLastChild()->Item(2);
  variables->SetSelected(page);
  form.ExprMemoDragOver(form.ExprMemo, variables, 0, 0, dsDragMove, accept);
  EXPECT_TRUE(accept);
  form.ExprMemo->SetText("1+");
  // Puts the caret behind "1+", so the dropped text is appended.
  form.ExprMemo->SetSelStart(2);
  form.ExprMemoDragDrop(form.ExprMemo, variables, 0, 0);
  EXPECT_EQ(form.ExprMemo->Text(), "1+<Page>");
}

}  // namespace
