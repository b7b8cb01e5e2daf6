// The debugger's evaluate window on a real script, the watch list with its
// prompts, and the watches kept in the designer's settings.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimer>

#include <functional>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/ui/Messages.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxEvaluateForm.h"
#include "report/designer/ktxWatchForm.h"
#include "report/engine/ktxReport.h"
#include "script/Script.h"

namespace {

// Types the expression and presses Enter in the expression box.
AnsiString EvaluateTyped(TktxEvaluateForm& form, const AnsiString& expression) {
  // Calls the key handler directly; the key is a variable because it is passed by reference. If
  // the handler evaluates nothing, the result is whatever the box held before.
  form.ExpressionE->SetText(expression);
  char key = '\r';
  form.ExpressionEKeyPress(form.ExpressionE, key);
  return form.ResultM->Text();
}

// Strings appear in quotes and numbers without them, so 'Касса 1' and 5 can be told apart; 7 / 2
// is a real division and is shown with a decimal comma.
TEST(EvaluateWindow, ShowsValuesAsTheDebuggerWritesThem) {
  TmvScript script;
  TktxEvaluateForm form(nullptr);
  form.Script = &script;
  form.Show();
  const struct {
    const char* Expression;
    const char* Shown;
  } kCases[] = {
      {"'Касса' + ' 1'", "'Касса 1'"},
      {"2 + 3", "5"},
      {"7 / 2", "3,5"},
      {"1 > 2", "False"},
      {"True", "True"},
      {"Null", "Null"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(EvaluateTyped(form, Utf8ToAnsi(c.Expression)), Utf8ToAnsi(c.Shown)) << c.Expression;
    // The expression is selected again for the next one.
    EXPECT_EQ(form.ExpressionE->SelStart(), 0);
    // The selection spans the whole text, so typing the next expression replaces it.
    EXPECT_EQ(form.ExpressionE->SelLength(), Integer(form.ExpressionE->Text().size()));
  }
  // An expression that does not compile shows the error text as a string.
  const AnsiString error = EvaluateTyped(form, "2 +");
  // Two quotes alone would make a size of 2, so there must be a message between them. The
  // assertion also keeps front and back off an empty string.
  ASSERT_GT(error.size(), 2u);
  EXPECT_EQ(error.front(), '\'');
  EXPECT_EQ(error.back(), '\'');
}

TEST(EvaluateWindow, InWatchModeItIsAPromptWithOkAndCancel) {
  TmvScript script;
  TktxEvaluateForm form(nullptr);
  form.Script = &script;
  form.WatchMode = true;
  form.Show();
  EXPECT_TRUE(form.OkB->Visible());
  EXPECT_TRUE(form.CancelB->Visible());
  EXPECT_FALSE(form.ResultM->Visible());
  EXPECT_FALSE(form.Label2->Visible());
  // With the result hidden, the window ends 4 pixels below the OK button.
  EXPECT_EQ(form.ClientHeight(), form.OkB->Top() + form.OkB->Height() + 4);
  // Enter is left to the default button: nothing is evaluated.
  EXPECT_EQ(EvaluateTyped(form, "2 + 3"), "");
  Word key = VK_ESCAPE;
  // The form's own key handler turns Escape into a cancelled prompt.
  form.FormKeyDown(&form, key, {});
  EXPECT_EQ(form.ModalResult(), mrCancel);
}

// ---------------------------------------------------------------------------
// The watch list

class WatchListTest : public testing::Test {
 protected:
  void SetUp() override {
    Watch = new TktxWatchForm(&Host);
    Watch->Show();
  }

  // Joins each line as displayed with the state of its check box, so one comparison covers both.
  std::vector<AnsiString> Lines() const {
    std::vector<AnsiString> lines;
    for (Integer i = 0; i < Watch->WatchLB->Items()->Count(); ++i)
      lines.push_back(Watch->WatchLB->Items()->Strings(i) +
                      (Watch->WatchLB->Checked(i) ? " [x]" : " [ ]"));
    return lines;
  }

  // Runs a watch command whose prompt gets the text and the button.
  void Prompt(const std::function<void()>& command, const AnsiString& text, TModalResult button) {
    // The command does not return until its prompt is closed, so the answer is scheduled first;
    // the timer fires once the prompt's event loop runs. Text and button are captured by value.
    QTimer::singleShot(0, [this, text, button] {
      TktxEvaluateForm* prompt = nullptr;
      // The prompt is found among the components of Host, where the watch window itself is passed
      // over by the cast.
      for (Integer i = 0; i < Host.ComponentCount(); ++i)
        if (auto* form = dynamic_cast<TktxEvaluateForm*>(Host.Components(i)))
          prompt = form;
      ASSERT_NE(prompt, nullptr);
      EXPECT_TRUE(prompt->WatchMode);
      // Keeps what the prompt opened with, so that a test can check it after the command returns.
      Prompted = prompt->ExpressionE->Text();
      prompt->ExpressionE->SetText(text);
      (button == mrOk ? prompt->OkB : prompt->CancelB)->Click();
    });
    command();
  }

  TForm Host{nullptr};
  TktxWatchForm* Watch = nullptr;
  TmvScript Script;
  AnsiString Prompted;
};

TEST_F(WatchListTest, WatchesShowTheirValueOnlyWhileTheDebuggerRuns) {
  // The accepted prompt adds a watch that is checked from the start; the cancelled one adds
  // nothing.
  Prompt([this] { Watch->AddBClick(Watch->AddB); }, "Сумма * 2"_a, mrOk);
  Prompt([this] { Watch->AddBClick(Watch->AddB); }, "отменено"_a, mrCancel);
  EXPECT_EQ(Lines(), (std::vector<AnsiString>{"Сумма * 2: not accessible [x]"_a}));

  // WatchItems holds the bare expressions; the lines on screen follow when UpdateList runs.
  Watch->WatchItems->SetStrings(0, "21 * 2");
  Watch->Script = &Script;
  Watch->UpdateList();
  EXPECT_EQ(Lines(), (std::vector<AnsiString>{"21 * 2: not accessible [x]"}));
  // Having a script is not enough: 21 * 2 becomes 42 once DebugActive is set as well.
  Watch->DebugActive = true;
  Watch->UpdateList();
  EXPECT_EQ(Lines(), (std::vector<AnsiString>{"21 * 2: 42 [x]"}));

  // Unchecked, the watch is no longer evaluated; checked again, it is.
  Watch->WatchLB->SetItemIndex(0);
  // The handler flips the flag of the selected line, so the first call disables the watch and the
  // second enables it again.
  Watch->WatchLBClickCheck(Watch->WatchLB);
  EXPECT_EQ(Lines(), (std::vector<AnsiString>{"21 * 2: disabled [ ]"}));
  Watch->WatchLB->SetItemIndex(0);
  Watch->WatchLBClickCheck(Watch->WatchLB);
  EXPECT_EQ(Lines(), (std::vector<AnsiString>{"21 * 2: 42 [x]"}));
}

TEST_F(WatchListTest, EditKeepsTheFlagAndDeleteRemovesTheSelectedWatch) {
  Watch->WatchItems->Add("'Касса'"_a);  // restored watches come unchecked
  // The check flag is kept in the object slot of the string: 1 stands for checked, the null left
  // by a plain Add for unchecked. It is no real object and must not be dereferenced.
  Watch->WatchItems->AddObject("1 + 1", reinterpret_cast<TObject*>(1));
  Watch->UpdateList();
  // Nothing selected: edit and delete do nothing.
  Watch->WatchLB->SetItemIndex(-1);
  // Called without Prompt on purpose: a prompt opened here would wait with nobody to answer it.
  Watch->EditBClick(Watch->EditB);
  Watch->DeleteBClick(Watch->DeleteB);
  EXPECT_EQ(Watch->WatchItems->Count(), 2);

  Watch->WatchLB->SetItemIndex(0);
  // The text is replaced while the watch stays unchecked, so it reads as disabled and not as
  // inaccessible.
  Prompt([this] { Watch->EditBClick(Watch->EditB); }, "'Банк'"_a, mrOk);
  EXPECT_EQ(Prompted, "'Касса'"_a);
  EXPECT_EQ(Lines(),
            (std::vector<AnsiString>{"'Банк': disabled [ ]"_a, "1 + 1: not accessible [x]"}));
  Watch->WatchLB->SetItemIndex(0);
  Watch->DeleteBClick(Watch->DeleteB);
  EXPECT_EQ(Lines(), (std::vector<AnsiString>{"1 + 1: not accessible [x]"}));
}

TEST_F(WatchListTest, TheWindowCannotBeClosed) {
  Watch->Close();
  EXPECT_TRUE(Watch->Visible());
}

TEST(DesignerWatches, AreKeptInTheSettingsAndComeBackUnchecked) {
  QTemporaryDir dir;
  TktxReport report(nullptr);
  report.IniFile = AnsiString(dir.filePath("orvek.ini").toStdString());
  // The commas, both kinds of quotes and the Cyrillic letters must survive being written to the
  // settings and read back.
  const std::vector<AnsiString> expressions{"Копировать('a, b', 1)"_a, "\"Касса\" + 1"_a, "Итог"_a};
  {
    // The block destroys the first designer before the second is made, so the watches can reach
    // the second only through the settings file.
    std::unique_ptr<TktxDesignerForm> designer(
        TCustomForm::Create<TktxDesignerForm>(nullptr, &report, false));
    designer->Show();
    for (const AnsiString& e : expressions)
      designer->WatchForm()->WatchItems->AddObject(e, reinterpret_cast<TObject*>(1));
    designer->SaveState();
  }
  std::unique_ptr<TktxDesignerForm> designer(
      TCustomForm::Create<TktxDesignerForm>(nullptr, &report, false));
  designer->Show();
  TktxWatchForm* watch = designer->WatchForm();
  // Stops here on a wrong count, since the loop below reads three entries by index.
  ASSERT_EQ(watch->WatchItems->Count(), 3);
  for (Integer i = 0; i < 3; ++i) {
    EXPECT_EQ(watch->WatchItems->Strings(i), expressions[size_t(i)]);
    // The watches were added as checked, so this shows that the flag is not restored with the
    // expression.
    EXPECT_FALSE(watch->WatchEnabled(i));
    EXPECT_EQ(watch->WatchLB->Items()->Strings(i), expressions[size_t(i)] + ": disabled");
  }
}

}  // namespace
