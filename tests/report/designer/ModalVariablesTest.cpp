// The report's variables edited in their dialog, opened from the designer's
// "Report" menu as the user does.
#include <gtest/gtest.h>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/Strings.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Dialogs.h"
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

// A new list made from the keys of the tree: Ins makes a category while
// there is none, then variables in it. Esc in the label editor drops the
// name typed and leaves the dialog open; the expression typed into the box
// below (Enter breaks no line) is stored by Ctrl+Enter, which closes the
// dialog with OK, and the designer's report is then modified.
TEST_F(VariablesTest, KeysMakeAListAndCtrlEnterStoresTheTypedExpression) {
  bool modified = true;
  Design([&](TktxDesignerForm* form) {
    form->SetModified(false);
    ModalWatcher<TktxVarEditorForm> editor([&](TktxVarEditorForm* f) {
      UserClick(f->VarTree, 40, 8);
      UserKey(Qt::Key_Insert);
      UserKey(Qt::Key_Insert);
      UserKey(Qt::Key_Insert);
      TTreeNode* category = f->VarTree->Items()->GetFirstNode()->Item(0);
      ASSERT_NE(category, nullptr);
      EXPECT_EQ(category->Text(), "New Category1");
      ASSERT_EQ(category->Count(), 2);
      TTreeNode* second = category->Item(1);
      const TRect r = second->DisplayRect(true);
      UserClick(f->VarTree, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
      ASSERT_EQ(f->VarTree->Selected(), second);
      UserKey(Qt::Key_F2);
      ASSERT_NE(f->VarTree->EditControl(), nullptr) << "F2 brought no label editor";
      UserTypeText(QStringLiteral("Налог"));
      UserKey(Qt::Key_Escape);
      EXPECT_EQ(f->VarTree->EditControl(), nullptr) << "Esc left the label editor open";
      EXPECT_EQ(f->ModalResult(), mrNone) << "Esc in the label editor closed the dialog";
      EXPECT_EQ(second->Text(), "New Variable2");
      if (f->ModalResult() != mrNone)
        return;
      UserClick(f->ExprMemo);
      UserTypeText(QStringLiteral("<Клиенты.\"Город\">"));
      UserKey(Qt::Key_Return);
      UserTypeText(QStringLiteral(" + 'ё'"));
      EXPECT_EQ(f->ExprMemo->Lines()->Count(), 1) << "Enter broke the line";
      UserKey(Qt::Key_Return, Qt::ControlModifier);
      EXPECT_EQ(f->ModalResult(), mrOk);
    });
    ChooseFromMenu(form, form->ReportMI, form->VariablesCmd);
    EXPECT_EQ(editor.Count(), 1);
    modified = form->Modified;
  });
  EXPECT_TRUE(modified);
  ASSERT_EQ(Report.Variables.Count(), 3);
  EXPECT_EQ(Report.Variables.Items(2)->Name(), "New Variable2");
  EXPECT_EQ(VarToStr(Report.Variables.GetVariable("New Variable2")), "<Клиенты.\"Город\"> + 'ё'"_a);
}

// Names differ only in the case of Cyrillic letters are one name: the
// rename is refused with the message and the label keeps its text.
TEST_F(VariablesTest, ARenameToTheSameNameInOtherCaseIsRefused) {
  Report.Variables.Add()->SetName(" Итоги"_a);
  Report.Variables.AddVariable("Итоги"_a, "Налог"_a, "1");
  Report.Variables.AddVariable("Итоги"_a, "Сбор"_a, "2");
  Design([&](TktxDesignerForm* form) {
    ModalWatcher<TktxVarEditorForm> editor([&](TktxVarEditorForm* f) {
      TTreeNode* variable = f->VarTree->Items()->GetFirstNode()->Item(0)->Item(1);
      const TRect r = variable->DisplayRect(true);
      UserClick(f->VarTree, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
      UserKey(Qt::Key_F2);
      ASSERT_NE(f->VarTree->EditControl(), nullptr);
      UserKey(Qt::Key_End);
      UserKey(Qt::Key_Home, Qt::ShiftModifier);
      UserTypeText(QStringLiteral("НАЛОГ"));
      TDialogAnswer ok;
      AnswerNextDialog(ok);
      UserKey(Qt::Key_Return);
      EXPECT_EQ(LastShownDialog().Text, "Переменная с таким именем уже существует"_a);
      EXPECT_EQ(variable->Text(), "Сбор"_a);
      UserClick(f->OkB);
    });
    ChooseFromMenu(form, form->ReportMI, form->VariablesCmd);
    EXPECT_EQ(editor.Count(), 1);
  });
  ASSERT_EQ(Report.Variables.Count(), 3);
  EXPECT_EQ(Report.Variables.Items(2)->Name(), "Сбор"_a);
}

// The expression box and the data tree keep the sizes the user dragged
// them to from one opening to the next.
TEST_F(VariablesTest, SplittersSizeTheBoxAndTheDataTreeAndKeepTheirPlace) {
  Integer panelWidth = 0, memoHeight = 0;
  Design([&](TktxDesignerForm* form) {
    ModalWatcher<TktxVarEditorForm> first([&](TktxVarEditorForm* f) {
      const Integer x = f->Splitter2->Width() / 2, y = f->Splitter2->Height() / 2;
      UserMouse(f->Splitter2, QEvent::MouseMove, x, y);
      UserMouse(f->Splitter2, QEvent::MouseButtonPress, x, y);
      for (Integer i = 1; i <= 6; ++i)
        UserMouse(f->Splitter2, QEvent::MouseMove, x + 10 * i, y);
      UserMouse(f->Splitter2, QEvent::MouseButtonRelease, x + 60, y);
      const Integer mx = f->Splitter1->Width() / 2, my = f->Splitter1->Height() / 2;
      UserMouse(f->Splitter1, QEvent::MouseMove, mx, my);
      UserMouse(f->Splitter1, QEvent::MouseButtonPress, mx, my);
      for (Integer i = 1; i <= 5; ++i)
        UserMouse(f->Splitter1, QEvent::MouseMove, mx, my - 8 * i);
      UserMouse(f->Splitter1, QEvent::MouseButtonRelease, mx, my - 40);
      panelWidth = f->Panel->Width();
      memoHeight = f->ExprMemo->Height();
      EXPECT_LT(panelWidth, 400) << "the data tree's splitter did not move";
      EXPECT_GT(memoHeight, 76) << "the expression box's splitter did not move";
      UserClick(f->OkB);
    });
    ChooseFromMenu(form, form->ReportMI, form->VariablesCmd);
    ModalWatcher<TktxVarEditorForm> second([&](TktxVarEditorForm* f) {
      EXPECT_EQ(f->Panel->Width(), panelWidth);
      EXPECT_EQ(f->ExprMemo->Height(), memoHeight);
      UserKey(Qt::Key_Escape);
    });
    ChooseFromMenu(form, form->ReportMI, form->VariablesCmd);
    EXPECT_EQ(second.Count(), 1);
  });
}

// The toolbar's save button writes the list under the name typed, given
// the list's extension; a loaded file whose root is not a variable list
// leaves an empty list, and Cancel keeps the report's list. Loaded again
// and confirmed, the saved list comes back whole.
TEST_F(VariablesTest, SavedAndLoadedListsReachTheReportOnlyWithOk) {
  Report.Variables.Add()->SetName(" Итоги"_a);
  Report.Variables.AddVariable("Итоги"_a, "Налог"_a, "<Клиенты.\"ИНН\">"_a);
  const AnsiString folder = SettingsDir.path().toStdString() + "/";
  const AnsiString saved = folder + "список"_a;
  const AnsiString foreign = folder + "чужой.kd3"_a;
  {
    TStringList text;
    text.SetText("<?xml version=\"1.0\"?>\r\n<styles><item Name=\"Налог\"/></styles>"_a);
    text.SaveToFile(foreign);
  }
  auto answer = [](const AnsiString& file) {
    TDialogAnswer a;
    a.Text = file;
    AnswerNextDialog(a);
  };
  Design([&](TktxDesignerForm* form) {
    ModalWatcher<TktxVarEditorForm> first([&](TktxVarEditorForm* f) {
      answer(saved);
      UserClick(f->SaveB);
      EXPECT_TRUE(FileExists(saved + ".kd3")) << "no list file with the list's extension";
      answer(foreign);
      UserClick(f->LoadB);
      EXPECT_EQ(f->Variables->Count(), 0);
      EXPECT_EQ(f->VarTree->Items()->GetFirstNode()->Text(), "(нет переменных)"_a);
      UserClick(f->CancelB);
    });
    ChooseFromMenu(form, form->ReportMI, form->VariablesCmd);
    EXPECT_EQ(first.Count(), 1);
    EXPECT_EQ(Report.Variables.Count(), 2) << "Cancel kept the loaded list";

    ModalWatcher<TktxVarEditorForm> second([&](TktxVarEditorForm* f) {
      TTreeNode* category = f->VarTree->Items()->GetFirstNode()->Item(0);
      const TRect r = category->DisplayRect(true);
      UserClick(f->VarTree, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
      UserKey(Qt::Key_Delete);
      EXPECT_EQ(f->Variables->Count(), 0);
      answer(saved + ".kd3");
      UserClick(f->LoadB);
      UserClick(f->OkB);
    });
    ChooseFromMenu(form, form->ReportMI, form->VariablesCmd);
    EXPECT_EQ(second.Count(), 1);
  });
  ASSERT_EQ(Report.Variables.Count(), 2);
  EXPECT_EQ(Report.Variables.Items(0)->Name(), " Итоги"_a);
  EXPECT_EQ(VarToStr(Report.Variables.GetVariable("Налог"_a)), "<Клиенты.\"ИНН\">"_a);
}

// A variable deleted with Del: the selection moves on to another node, and
// the expression box shows the value of the variable it moved to.
TEST_F(VariablesTest, AfterADeleteTheBoxShowsTheNodeSelected) {
  Report.Variables.Add()->SetName(" Итоги"_a);
  Report.Variables.AddVariable("Итоги"_a, "Налог"_a, "1");
  Report.Variables.AddVariable("Итоги"_a, "Сбор"_a, "2");
  Design([&](TktxDesignerForm* form) {
    ModalWatcher<TktxVarEditorForm> editor([&](TktxVarEditorForm* f) {
      TTreeNode* variable = f->VarTree->Items()->GetFirstNode()->Item(0)->Item(0);
      const TRect r = variable->DisplayRect(true);
      UserClick(f->VarTree, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
      EXPECT_EQ(f->ExprMemo->Text(), "1");
      UserKey(Qt::Key_Delete);
      TTreeNode* selected = f->VarTree->Selected();
      ASSERT_NE(selected, nullptr);
      const AnsiString shown = selected->Text() == "Сбор"_a ? "2" : "";
      EXPECT_EQ(f->ExprMemo->Text(), shown) << AnsiToUtf8(selected->Text());
      UserClick(f->CancelB);
    });
    ChooseFromMenu(form, form->ReportMI, form->VariablesCmd);
    EXPECT_EQ(editor.Count(), 1);
  });
}

}  // namespace
