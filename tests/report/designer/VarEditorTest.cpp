/*
 * Drives the variable editor by calling its event handlers directly, without running it as a modal
 * window. The form edits its own Variables, which reach the report when OK is handled and are
 * dropped on Cancel. That list is flat: a category is an entry whose name starts with a blank, and
 * its variables follow it, while VarTree shows the same entries as two levels under a root.
 * Handlers that open a dialog take an answer queued before the call.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/ui/Dialogs.h"
#include "report/designer/ktxEditVar.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxVariables.h"

namespace {

// Gives the form a designer that leads to a report; code, data tree and page updates are left
// empty.
class TVarDesigner : public TktxCustomDesigner {
  RUNTIME_CLASS(TVarDesigner, TktxCustomDesigner)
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

// The names come in list order with the leading blank of categories kept, so one comparison covers
// order, kind and spelling.
std::vector<AnsiString> Names(const TktxVariables& variables) {
  std::vector<AnsiString> names;
  for (Integer i = 0; i < variables.Count(); ++i)
    names.push_back(variables.Items(i)->Name());
  return names;
}

class VarEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Points the settings at the temporary folder, so a test leaves nothing behind for another.
    Report.IniFile = AnsiString(Dir.filePath("designer.ini").toStdString());
    Form = new TktxVarEditorForm(&Designer);
    // The form is not shown, so its show handler is called by hand.
    Form->FormShow(Form);
  }
  // An answer left unused would otherwise be taken by a dialog of the next test.
  void TearDown() override { ClearDialogAnswers(); }
  TTreeNode* Root() { return Form->VarTree->Items()->GetFirstNode(); }

  // Declared first, so the folder is removed last, after the report and designer that may use it.
  QTemporaryDir Dir;
  TktxReport Report{nullptr};
  TVarDesigner Designer{nullptr, &Report};
  TktxVarEditorForm* Form = nullptr;
};

TEST_F(VarEditorTest, NewNamesAreNumberedAndOkWritesTheCopyBack) {
  EXPECT_EQ(Root()->Text(), "(нет переменных)"_a);
  Form->NewVarBClick(Form->NewVarB);  // no category yet: nothing
  EXPECT_EQ(Form->Variables->Count(), 0);
  Form->NewCategoryBClick(Form->NewCategoryB);
  EXPECT_EQ(Root()->Item(0)->Text(), "New Category1");
  EXPECT_EQ(Root()->Text(), "Переменные"_a);
  Form->NewVarBClick(Form->NewVarB);
  Form->NewVarBClick(Form->NewVarB);
  EXPECT_EQ(Names(*Form->Variables),
            (std::vector<AnsiString>{" New Category1", "New Variable1", "New Variable2"}));
  // The report still has no variables: so far the edits live in the form's list.
  EXPECT_EQ(Report.Variables.Count(), 0);

  // The expression typed for a variable is stored when the selection moves.
  Form->VarTree->SetSelected(Root()->Item(0)->Item(0));
  Form->ExprMemo->SetText("<Касса.\"Сумма\"> * 2"_a);
  // Marks the text as typed by the user, since it was set from code.
  Form->ExprMemo->SetModified(true);
  Form->VarTree->SetSelected(Root()->Item(0)->Item(1));
  EXPECT_EQ(Form->ExprMemo->Text(), "");
  Form->VarTree->SetSelected(Root()->Item(0)->Item(0));
  EXPECT_EQ(Form->ExprMemo->Text(), "<Касса.\"Сумма\"> * 2"_a);

  Form->OkBClick(Form->OkB);
  EXPECT_EQ(Form->ModalResult(), mrOk);
  // One category and two variables, for categories count as entries too.
  EXPECT_EQ(Report.Variables.Count(), 3);
  EXPECT_EQ(VarToStr(Report.Variables.GetVariable("New Variable1")), "<Касса.\"Сумма\"> * 2"_a);
}

TEST_F(VarEditorTest, RenamingToATakenNameIsRefused) {
  Form->NewCategoryBClick(Form->NewCategoryB);
  Form->NewVarBClick(Form->NewVarB);
  Form->NewVarBClick(Form->NewVarB);
  TTreeNode* second = Root()->Item(0)->Item(1);
  // Differs from the existing "New Variable1" in case alone, and still counts as taken.
  AnsiString text = "new variable1";
  AnswerNextDialog(TDialogAnswer{mrOk});
  Form->VarTreeEdited(Form->VarTree, second, text);
  // The handler gets the text by reference and puts the old name back.
  EXPECT_EQ(text, "New Variable2");
  EXPECT_EQ(LastShownDialog().Text, "Переменная с таким именем уже существует"_a);
  text = "Налог"_a;
  Form->VarTreeEdited(Form->VarTree, second, text);
  EXPECT_GE(Form->Variables->IndexOf("Налог"_a), 0);

  // A category is renamed with its leading blank.
  text = "Итоги"_a;
  Form->VarTreeEdited(Form->VarTree, Root()->Item(0), text);
  EXPECT_EQ(Form->Variables->Items(0)->Name(), " Итоги"_a);
}

TEST_F(VarEditorTest, DeleteAndCancelDiscard) {
  Report.Variables.Add()->SetName(" Итоги"_a);
  Report.Variables.AddVariable("Итоги"_a, "Доход"_a, "1");
  // A second form is needed because the fixture's form was opened while the report had no
  // variables.
  TktxVarEditorForm form(&Designer);
  form.FormShow(&form);
  TTreeNode* root = form.VarTree->Items()->GetFirstNode();
  form.VarTree->SetSelected(root->Item(0)->Item(0));
  form.DeleteBClick(form.DeleteB);
  EXPECT_EQ(form.Variables->Count(), 1);
  form.VarTree->SetSelected(root->Item(0));
  // The handler takes the key by reference, so it needs a variable.
  Word del = VK_DELETE;
  form.VarTreeKeyDown(form.VarTree, del, TShiftState{});
  EXPECT_EQ(form.Variables->Count(), 0);
  EXPECT_EQ(root->Text(), "(нет переменных)"_a);
  form.CancelBClick(form.CancelB);
  // The category and its variable are still in the report, though the form's list was emptied.
  EXPECT_EQ(Report.Variables.Count(), 2);
}

TEST_F(VarEditorTest, ListLinesKeepValuesOfKeptNames) {
  Form->NewCategoryBClick(Form->NewCategoryB);
  Form->NewVarBClick(Form->NewVarB);
  Form->Variables->SetVariable("New Variable1", "42");
  TStringList lines;
  // In these lines the blank marks variables, the reverse of the Variables list: "Итоги" becomes
  // the category " Итоги", " Новая" the variable "Новая", and the empty line is skipped.
  for (const AnsiString& line : {"Итоги"_a, AnsiString(), " Новая"_a, AnsiString(" New Variable1")})
    lines.Add(line);
  Form->ApplyListLines(&lines);
  EXPECT_EQ(Names(*Form->Variables),
            (std::vector<AnsiString>{" Итоги"_a, "Новая"_a, "New Variable1"}));
  EXPECT_EQ(VarToStr(Form->Variables->GetVariable("New Variable1")), "42");
  EXPECT_EQ(Form->VarTree->Selected(), Root());
}

TEST_F(VarEditorTest, SavedListsLoadBack) {
  Form->NewCategoryBClick(Form->NewCategoryB);
  Form->NewVarBClick(Form->NewVarB);
  const AnsiString file = AnsiString(Dir.filePath("vars.kd3").toStdString());
  TDialogAnswer answer;
  answer.Text = file;
  AnswerNextDialog(answer);
  Form->SaveBClick(Form->SaveB);
  Form->DeleteBClick(Form->DeleteB);  // root selected: nothing
  Form->VarTree->SetSelected(Root()->Item(0));
  // Deleting the category takes its variable along, from 2 entries to 0.
  Form->DeleteBClick(Form->DeleteB);
  EXPECT_EQ(Form->Variables->Count(), 0);
  // An answer serves one dialog, so the same file is queued again for loading.
  AnswerNextDialog(answer);
  Form->LoadBClick(Form->LoadB);
  EXPECT_EQ(Names(*Form->Variables), (std::vector<AnsiString>{" New Category1", "New Variable1"}));
  EXPECT_EQ(Root()->Item(0)->Item(0)->Text(), "New Variable1");
}

}  // namespace
