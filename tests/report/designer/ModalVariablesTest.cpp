// The report's variables edited in their dialog, opened from the designer's
// "Report" menu as the user does.
#include <gtest/gtest.h>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/ui/TreeViews.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxEditVar.h"
#include "report/engine/ktxVariables.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"
#include "tests/report/designer/ModalDesigner.h"

namespace {

using VariablesTest = ModalDesignerFixture;

// A variable renamed in the tree's label editor with Delete at its start
// and at its end (the key's text on the X server is DEL) keeps only the
// letters typed: no control character reaches the stored name.
TEST_F(VariablesTest, ARenameWithDeleteStoresOnlyTheTypedName) {
  Report.Variables.Add()->SetName(" Итоги"_a);
  Report.Variables.AddVariable("Итоги"_a, "Налог"_a, "1");
  Design([&](TktxDesignerForm* form) {
    ModalWatcher<TktxVarEditorForm> editor([&](TktxVarEditorForm* f) {
      TTreeNode* variable = f->VarTree->Items()->GetFirstNode()->Item(0)->Item(0);
      const TRect r = variable->DisplayRect(true);
      UserClick(f->VarTree, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
      ASSERT_EQ(f->VarTree->Selected(), variable);
      UserClick(f->EditB);
      ASSERT_NE(f->VarTree->EditControl(), nullptr) << "no label editor came up";
      UserKey(Qt::Key_Home);
      UserKey(Qt::Key_Delete);
      UserTypeText(QStringLiteral("Н"));
      UserKey(Qt::Key_End);
      UserKey(Qt::Key_Delete);
      UserTypeText(QStringLiteral("2"));
      UserKey(Qt::Key_Return);
      UserClick(f->OkB);
    });
    ChooseFromMenu(form, form->ReportMI, form->VariablesCmd);
    EXPECT_EQ(editor.Count(), 1);
  });
  ASSERT_EQ(Report.Variables.Count(), 2);
  EXPECT_EQ(Report.Variables.Items(1)->Name(), "Налог2"_a);
}

}  // namespace
