// The style editor opened from the designer's "Report" menu as the user
// does: styles added, picked and replaced by a style file.
#include <gtest/gtest.h>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/TreeViews.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxEditStyle.h"
#include "report/engine/ktxReportOptions.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"
#include "tests/report/designer/ModalDesigner.h"

namespace {

using StyleEditorUserTest = ModalDesignerFixture;

void ClickNode(TTreeView* tree, TTreeNode* node) {
  const TRect r = node->DisplayRect(true);
  UserClick(tree, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
}

// A style file loaded while the last of several styles is selected
// replaces them all; the editor goes on with the file's first style.
TEST_F(StyleEditorUserTest, LoadingAFileOverTheLastSelectedStyle) {
  const AnsiString file = AnsiString(SettingsDir.filePath("styles.ks3").toStdString());
  {
    TktxStyles saved(nullptr);
    saved.Add()->SetName("Итоги"_a);
    saved.Items(0)->Color = clAqua;
    saved.SaveToFile(file);
  }
  Design([&](TktxDesignerForm* form) {
    ModalWatcher<TktxStyleEditorForm> editor([&](TktxStyleEditorForm* f) {
      for (int i = 0; i < 3; ++i) {
        UserClick(f->AddB);
        UserKey(Qt::Key_Return);  // the new style's name as given
      }
      ASSERT_EQ(f->StylesTV->Items()->Count(), 3);
      ClickNode(f->StylesTV, f->StylesTV->Items()->Item(0));
      ClickNode(f->StylesTV, f->StylesTV->Items()->Item(2));
      ASSERT_EQ(f->StylesTV->Selected(), f->StylesTV->Items()->Item(2));
      AnswerNextDialog(TDialogAnswer{mrOk, file});
      UserClick(f->LoadB);
      ASSERT_EQ(f->StylesTV->Items()->Count(), 1);
      EXPECT_EQ(f->StylesTV->Items()->Item(0)->Text(), "Итоги"_a);
      EXPECT_EQ(f->SelectedStyle(), f->Styles->Items(0));
      EXPECT_TRUE(f->ColorB->Enabled());
      UserClick(f->OkB);
    });
    ChooseFromMenu(form, form->ReportMI, form->ReportStylesCmd);
    EXPECT_EQ(editor.Count(), 1);
  });
  ASSERT_EQ(Report.Styles()->Count(), 1);
  EXPECT_EQ(Report.Styles()->Items(0)->Color, clAqua);
}

}  // namespace
