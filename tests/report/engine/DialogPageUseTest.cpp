// The report's dialog page as its user meets it in a run: typed into from
// the keyboard, its key-press procedure filtering the keys, left by its
// button.
#include <gtest/gtest.h>

#include "platform/ui/Buttons.h"
#include "platform/ui/Edits.h"
#include "report/engine/ktxDialogControl.h"
#include "report/engine/ktxDialogForm.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"
#include "tests/report/engine/EngineSupport.h"

namespace {

class DialogPageUse : public EngineFixture {};

}  // namespace

// The page's key-press procedure drops the letter "ы" and takes the rest,
// Cyrillic and digits, typed into the page's entry; the second run shows the
// page again, typed into anew.
TEST_F(DialogPageUse, TheKeyPressProcedureFiltersWhatIsTyped) {
  Report.EngineOptions()->DestroyForms = false;
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetRowCount(1);
  AddText(rows, "Row", "[Line]");
  auto* dialog = new TktxDialogPage(&Report);
  dialog->SetName("Period");
  dialog->SetCaption("Период"_a);
  dialog->SetBounds(100, 100, 300, 140);
  dialog->OnKeyPress = "БезЫ"_a;
  auto* entry = new TktxDialogControl(dialog);
  auto edit = std::make_unique<TEdit>(nullptr);
  TEdit* typed = edit.get();
  entry->SetControl(std::move(edit));
  entry->SetParent(dialog);
  entry->SetName("YearE");
  entry->SetBounds(10, 10, 200, 24);
  auto* ok = new TktxDialogControl(dialog);
  auto button = std::make_unique<TButton>(nullptr);
  TButton* okButton = button.get();
  okButton->SetModalResult(mrOk);
  ok->SetControl(std::move(button));
  ok->SetParent(dialog);
  ok->SetCaption("ОК"_a);
  ok->SetBounds(10, 50, 75, 25);
  Report.ScriptText()->SetText(
      "procedure БезЫ(Sender: Variant; var Key: String);\r\nbegin\r\n"
      "  if Key = 'ы' then Key := ''\r\nend;\r\nbegin\r\nend."_a);

  const struct {
    const char* typed;
    const char* kept;
  } rounds[] = {{"2ы0ы26 год", "2026 год"}, {"ыы1ы", "1"}};
  for (const auto& r : rounds) {
    SCOPED_TRACE(r.typed);
    ModalWatcher<TktxDialogForm> user([&](TktxDialogForm*) {
      UserClick(typed, 4);
      UserKey(Qt::Key_End);
      UserKey(Qt::Key_Home, Qt::ShiftModifier);
      UserType(Utf8ToAnsi(r.typed));
      UserClick(okButton);
    });
    ASSERT_TRUE(Run()) << ErrorsText();
    ASSERT_EQ(1, user.Count());
    EXPECT_EQ(r.kept, AnsiToUtf8(typed->Text()));
    EXPECT_EQ((std::vector<std::string>{"1"}), Pages->Texts());
  }
}
