// The text editor and the system text editor opened by a double click on
// their objects, worked as the user works them.
#include <gtest/gtest.h>

#include "platform/runtime/Cp1251Literal.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/designer/ktxEditExpr.h"
#include "report/designer/ktxEditFormat.h"
#include "report/designer/ktxEditMemo.h"
#include "report/designer/ktxEditSysMemo.h"
#include "report/designer/ktxUnicodeCtrls.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxView.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"
#include "tests/report/designer/ModalDesigner.h"

namespace {

using TextEditorsTest = ModalDesignerFixture;

// Opens the editor of the object with a double click on it.
template <class TEditor>
void EditByDoubleClick(TktxDesignerForm* form, TktxComponent* object,
                       const std::function<void(TEditor*)>& steps) {
  TDesignerWorkspace* surface = form->Workspace();
  const Integer x = Integer(object->AbsLeft()) + 20, y = Integer(object->AbsTop()) + 10;
  ModalWatcher<TEditor> editor(steps);
  UserClick(surface, x, y);
  UserDoubleClickPress(surface, x, y);
  EXPECT_EQ(editor.Count(), 1);
  UserMouse(surface, QEvent::MouseButtonRelease, x, y);
}

void ClickPageTab(TPageControl* pages, Integer index) {
  const TRect r = pages->TabRect(index);
  UserClick(pages, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  ASSERT_EQ(pages->ActivePageIndex(), index);
}

// Word wrap is kept from a cancelled editing to the next; a format chosen
// on the format tab reaches the object on OK only. An expression in the
// object's own delimiters goes in at the caret after a line break, and the
// number format's tag after it.
TEST_F(TextEditorsTest, WordWrapFormatTabAndOwnDelimiters) {
  Sum->SetText(u"Итого:");
  Sum->ExpressionDelimiters = "<%,%>";
  Design([&](TktxDesignerForm* form) {
    EditByDoubleClick<TktxMemoEditorForm>(form, Sum, [&](TktxMemoEditorForm* f) {
      EXPECT_FALSE(f->WordWrapB->Down());
      UserClick(f->WordWrapB);
      EXPECT_TRUE(f->MemoEdit->WordWrap());
      ClickPageTab(f->PageControl, 1);
      ASSERT_NE(f->FormatEditor, nullptr);
      ClickEntry(f->FormatEditor->CategoryLB, 1);
      UserClick(f->CancelB);
    });
    EXPECT_EQ(Sum->DisplayFormat()->Kind, fkText) << "Cancel gave the format to the object";

    EditByDoubleClick<TktxMemoEditorForm>(form, Sum, [&](TktxMemoEditorForm* f) {
      EXPECT_TRUE(f->WordWrapB->Down()) << "word wrap was not kept";
      EXPECT_TRUE(f->MemoEdit->WordWrap());
      UserKey(Qt::Key_End, Qt::ControlModifier);
      ModalWatcher<TktxExprEditorForm> expr([&](TktxExprEditorForm* e) {
        UserTypeText(QStringLiteral("<Клиенты.\"ИНН\">"));
        UserClick(e->OkB);
      });
      UserClick(f->ExprB);
      EXPECT_EQ(expr.Count(), 1);
      ModalWatcher<TktxFormatEditorForm> format([&](TktxFormatEditorForm* d) {
        ClickEntry(d->CategoryLB, 1);
        ClickEntry(d->FormatLB, 2);
        UserClick(d->OkB);
      });
      UserClick(f->LocalFormatB);
      EXPECT_EQ(format.Count(), 1);
      ClickPageTab(f->PageControl, 1);
      ClickEntry(f->FormatEditor->CategoryLB, 1);
      UserClick(f->OkB);
    });
    EXPECT_EQ(Sum->DisplayFormat()->Kind, fkNumeric) << "OK did not give the format";
  });
  // The closing delimiter is not "]": the tag follows it.
  const WideString text = Sum->Text();
  EXPECT_EQ(text.substr(0, 29), u"Итого:\r\n<%Клиенты.\"ИНН\"%> #n%");
}

// The system text editor: a variable chosen from its drop-down list with
// the keys; then a count of the band's rows, invisible ones too, chosen
// with the function list and a tick.
TEST_F(TextEditorsTest, SystemTextFromTheVariableListAndACountOfTheBand) {
  auto* sys = new TktxSysMemoView(&Report);
  sys->SetParent(Sum->Parent());
  sys->SetName("SysMemo1");
  sys->SetBounds(520, 12, 150, 20);
  sys->SetText(u"[DATE]\r\n");
  Design([&](TktxDesignerForm* form) {
    EditByDoubleClick<TktxSysMemoEditorForm>(form, sys, [&](TktxSysMemoEditorForm* f) {
      EXPECT_TRUE(f->SysVariableRB->Checked());
      EXPECT_EQ(f->SysVariableCB->Text(), "[DATE]");
      UserClick(f->SysVariableCB, f->SysVariableCB->Width() - 6, f->SysVariableCB->Height() / 2);
      ASSERT_TRUE(f->SysVariableCB->DroppedDown());
      UserKey(Qt::Key_Home);
      for (Integer i = 0; i < 4; ++i)
        UserKey(Qt::Key_Down);
      UserKey(Qt::Key_Return);
      EXPECT_EQ(f->SysVariableCB->Text(), "[PAGE#] из [TOTALPAGES#]"_a);
      EXPECT_TRUE(f->Visible()) << "Enter in the list closed the dialog";
      UserClick(f->OkB);
    });
    EXPECT_EQ(sys->Text(), u"[PAGE#] из [TOTALPAGES#]\r\n");

    EditByDoubleClick<TktxSysMemoEditorForm>(form, sys, [&](TktxSysMemoEditorForm* f) {
      UserClick(f->AggregateRB);
      UserClick(f->DataBandCB);
      UserTypeText(QStringLiteral("MasterData1"));
      UserClick(f->FunctionCB, f->FunctionCB->Width() - 6, f->FunctionCB->Height() / 2);
      ASSERT_TRUE(f->FunctionCB->DroppedDown());
      UserKey(Qt::Key_End);
      UserKey(Qt::Key_Return);
      EXPECT_EQ(f->FunctionCB->Text(), "COUNT");
      UserClick(f->CountInvisibleCB);
      EXPECT_EQ(f->SampleL->Caption(), "COUNT(MasterData1,1)");
      UserClick(f->OkB);
    });
  });
  EXPECT_EQ(sys->Text(), u"[COUNT(MasterData1,1)]\r\n");
}

}  // namespace
