// Find and replace in the designer window: over the text objects of a page
// with Cyrillic texts, and in the report's code.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimer>

#include <memory>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxSyntaxMemo.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxReport.h"
#include "report/output/ktxSearchDialog.h"

namespace {

// An answer for a message box, which needs no more than the button pressed.
TDialogAnswer FindAnswer(TModalResult result) {
  TDialogAnswer answer;
  answer.Result = result;
  return answer;
}

// What to enter in the search dialog. The defaults search from the top and ignore case, so a test
// lists the later fields only to change them: {"итого", "", true} turns on case matching.
struct TSearch {
  AnsiString Text;
  AnsiString Replace;
  bool MatchCase = false;
  bool FromTop = true;
};

// Shows the designer on a page with three text objects, searched in the order they are created.
// "Итого" occurs in the first and, twice, in the third; "Книга" in the first and second.
class FindReplaceTest : public testing::Test {
 protected:
  void SetUp() override {
    Report.IniFile = Folder.path().toStdString() + "/orvek.ini";
    Report.EnsureDataPage();
    auto* page = new TktxReportPage(&Report);
    page->SetName("Page1");
    auto* band = new TktxMasterData(&Report);
    band->SetParent(page);
    band->SetName("MasterData1");
    band->SetBounds(0, 40, 700, 60);
    Quarter = AddMemo(band, "Quarter", "Итого по кварталу: [SUM(<Книга.\"Сумма\">)]");
    Client = AddMemo(band, "Client", "[Книга.\"Клиент\"]");
    Year = AddMemo(band, "Year", "ИТОГО за год, итого");
    Designer.reset(TCustomForm::Create<TktxDesignerForm>(nullptr, &Report, false));
    Designer->Show();
  }

  TktxMemoView* AddMemo(TktxBand* band, const char* name, const char* text) {
    auto* memo = new TktxMemoView(&Report);
    memo->SetParent(band);
    memo->SetName(name);
    // The literals are UTF-8 while the memo takes wide text, so they pass through the ANSI code
    // page on the way.
    memo->SetText(AnsiToWide(Utf8ToAnsi(text)));
    return memo;
  }

  static std::string Text(TktxMemoView* memo) {
    // The way back from AddMemo. The trailing line break of a memo's text is trimmed, so the
    // expected strings can do without it.
    return AnsiToUtf8(TrimRight(WideToAnsi(memo->Text())));
  }

  // Runs a find (or replace) command with the search dialog filled in.
  void Search(TAction* command, const TSearch& s) {
    // Queued before the command runs, because Execute doesn't return until the dialog is closed.
    // The search values are captured by copy.
    QTimer::singleShot(0, [s] {
      for (Integer i = 0; i < Screen->FormCount(); ++i)
        if (auto* dialog = dynamic_cast<TktxSearchDialog*>(Screen->Forms(i))) {
          dialog->TextE->SetText(s.Text);
          dialog->ReplaceE->SetText(s.Replace);
          dialog->CaseCB->SetChecked(s.MatchCase);
          dialog->TopCB->SetChecked(s.FromTop);
          // Clicked last, since the click starts the search with whatever the fields hold by then.
          dialog->OkB->Click();
          return;
        }
      ADD_FAILURE() << "no search dialog";
    });
    command->Execute();
  }

  TktxComponent* Selected() const { return Designer->FirstSelected(); }

  QTemporaryDir Folder;
  TktxReport Report{nullptr};
  TktxMemoView *Quarter = nullptr, *Client = nullptr, *Year = nullptr;
  std::unique_ptr<TktxDesignerForm> Designer;
};

TEST_F(FindReplaceTest, FindSelectsEachMatchingTextObjectInTurn) {
  // There is no earlier search to repeat yet.
  EXPECT_FALSE(Designer->FindNextCmd->Enabled());
  Search(Designer->FindCmd, {"итого"_a, ""});
  EXPECT_EQ(Quarter, Selected());
  EXPECT_TRUE(Designer->FindNextCmd->Enabled());
  Designer->FindNextCmd->Execute();
  EXPECT_EQ(Year, Selected());
  // The answer has to be queued beforehand: the "not found" message opens inside Execute, which
  // waits for it.
  AnswerNextDialog(FindAnswer(mrOk));
  Designer->FindNextCmd->Execute();
  EXPECT_EQ("Текст 'итого' не найден"_a, LastShownDialog().Text);
  EXPECT_FALSE(Designer->Modified);

  // Matching case: only the exact spelling, and a new search starts over.
  Search(Designer->FindCmd, {"итого"_a, "", true});
  // Quarter has only "Итого" and is passed over. Year matches through its last word, as its first
  // one is "ИТОГО".
  EXPECT_EQ(Year, Selected());
  AnswerNextDialog(FindAnswer(mrOk));
  Designer->FindNextCmd->Execute();
  // The queued answer is used up, so the search did end with a message and found no further
  // object.
  EXPECT_EQ(0, PendingDialogAnswers());
}

TEST_F(FindReplaceTest, ReplaceAsksForEachMatchAndAllStopsAsking) {
  // No for the first object, Yes for the second.
  AnswerNextDialog(FindAnswer(mrNo));
  AnswerNextDialog(FindAnswer(mrYes));
  Search(Designer->ReplaceCmd, {"итого"_a, "Всего"_a});
  EXPECT_EQ("Заменить 'итого'?"_a, LastShownDialog().Text);
  EXPECT_EQ("Итого по кварталу: [SUM(<Книга.\"Сумма\">)]", Text(Quarter));
  // Every occurrence in the object, whatever its case.
  EXPECT_EQ("Всего за год, Всего", Text(Year));
  EXPECT_TRUE(Designer->Modified);
  EXPECT_TRUE(Designer->UndoCmd->Enabled());

  // All: one question, then every match is replaced.
  AnswerNextDialog(FindAnswer(mrAll));
  Search(Designer->ReplaceCmd, {"Книга"_a, "Касса"_a, true});
  // Two objects were changed with a single queued answer, so the question came once.
  EXPECT_EQ(0, PendingDialogAnswers());
  EXPECT_EQ("Итого по кварталу: [SUM(<Касса.\"Сумма\">)]", Text(Quarter));
  EXPECT_EQ("[Касса.\"Клиент\"]", Text(Client));

  // Cancel stops at once.
  AnswerNextDialog(FindAnswer(mrCancel));
  // The first match is in Quarter. Client holds the next one and would change if the search went
  // on after Cancel.
  Search(Designer->ReplaceCmd, {"Касса"_a, "Банк"_a});
  EXPECT_EQ("[Касса.\"Клиент\"]", Text(Client));
}

TEST_F(FindReplaceTest, ReplaceInTheCodeGoesOnBehindEachReplacement) {
  // With no page active, find and replace work on the code instead of the text objects. The
  // assertion stops the test if a page is still there.
  Designer->ReloadPages(-1);
  ASSERT_EQ(nullptr, Designer->Page);
  TktxSyntaxMemo* code = Designer->CodeWindow();
  code->Lines()->SetText("begin\r\n  Сумма := Сумма + 1;\r\nend."_a);
  AnswerNextDialog(FindAnswer(mrAll));
  // The replacement holds the find text: it is not found again.
  Search(Designer->ReplaceCmd, {"сумма"_a, "СуммаИтого"_a});
  // The text was set without a final line break, but is read back with one behind each line.
  EXPECT_EQ("begin\r\n  СуммаИтого := СуммаИтого + 1;\r\nend.\r\n"_a, code->Lines()->Text());
  EXPECT_TRUE(Designer->Modified);
  EXPECT_EQ(0, PendingDialogAnswers());
  // The report's own script is updated too, not just the code window. Lines count from 0, so this
  // is the second.
  EXPECT_EQ("  СуммаИтого := СуммаИтого + 1;"_a, Report.ScriptText()->Strings(1));

  // Without "from the top" the search starts at the caret.
  code->SetPos(1, 3);
  AnswerNextDialog(FindAnswer(mrOk));
  Search(Designer->FindCmd, {"begin"_a, "", false, false});
  EXPECT_EQ("Текст 'begin' не найден"_a, LastShownDialog().Text);
}

}  // namespace
