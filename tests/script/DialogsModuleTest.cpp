// Dialogs from scripts, answered by the test as a user would: the message
// dialog's buttons and result, the input dialogs' OK and Cancel, and a file
// chosen in the open dialog.
#include "platform/ui/Dialogs.h"
#include "tests/script/HostModulesSupport.h"

namespace {

using script_test::HostModulesTest;
using script_test::Source;

class DialogsModule : public HostModulesTest {
 protected:
  void TearDown() override {
    ClearDialogAnswers();
    HostModulesTest::TearDown();
  }
};

TEST_F(DialogsModule, AnswersComeBackToTheScript) {
  AnswerNextDialog({.Result = mrNo});
  AnswerNextDialog({.Result = mrCancel});
  AnswerNextDialog({.Result = mrOk, .Text = "Март"_a});
  AnswerNextDialog({.Result = mrCancel});
  AnswerNextDialog({.Result = mrOk, .Text = "/tmp/отчёт.txt"_a});
  auto script =
      Run("PascalScript",
          Source({
              "var answer: Integer; cancelled, accepted, chosen: Boolean;",
              "  kept, month, box, name: String; d: TOpenDialog;",
              "begin",
              "  answer := MessageDlg('Удалить запись?', mtConfirmation, mbYes or mbNo, 0);",
              "  kept := 'Январь';",
              "  cancelled := InputQuery('Период', 'Месяц:', kept);",
              "  month := 'Январь';",
              "  accepted := InputQuery('Период', 'Месяц:', month);",
              "  box := InputBox('Период', 'Год:', '2026');",
              "  d := TOpenDialog.Create(nil);",
              "  d.Filter := 'Текст|*.txt';",
              "  d.Options := ofFileMustExist or ofHideReadOnly;",
              "  chosen := d.Execute;",
              "  name := d.FileName;",
              "  d.Free",
              "end.",
          }));
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "answer"), mrNo));
  EXPECT_EQ(LastShownDialog().Buttons.size(), 2u);
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "cancelled"), false));
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "kept"), "Январь"_a));
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "accepted"), true));
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "month"), "Март"_a));
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "box"), "2026"));
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "chosen"), true));
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "name"), "/tmp/отчёт.txt"_a));
  EXPECT_EQ(PendingDialogAnswers(), 0);
}

TEST_F(DialogsModule, AMessageTypeOutsideTheListIsRefused) {
  auto script = Compiled(
      "PascalScript", Source({"var r: Integer;", "begin r := MessageDlg('?', 9, mbOK, 0) end."}));
  EXPECT_THROW(script->Execute(), ERangeError);
}

}  // namespace
