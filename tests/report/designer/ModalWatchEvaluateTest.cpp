// The debugger's watch window and evaluate window in the designer shown
// modally, used with the mouse and the keys: watches added in the prompt,
// edited (the edit cancelled, then confirmed), switched off by their check
// box and deleted; expressions evaluated from Ctrl+F7 on the code page.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QWindow>

#include <string>
#include <vector>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/ui/Docking.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/designer/ktxEvaluateForm.h"
#include "report/designer/ktxSyntaxMemo.h"
#include "report/designer/ktxWatchForm.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"
#include "tests/platform/ui/WindowSystemEvents.h"
#include "tests/report/designer/ModalDesigner.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XInput.h"

namespace {

class WatchEvaluateTest : public ModalDesignerFixture {
 protected:
  static std::vector<std::string> Shown(TktxWatchForm* watches) {
    std::vector<std::string> lines;
    for (Integer i = 0; i < watches->WatchLB->Items()->Count(); ++i)
      lines.push_back(AnsiToUtf8(watches->WatchLB->Items()->Strings(i)));
    return lines;
  }
  static void ClickEntryText(TCheckListBox* list, Integer index) {
    const TRect item = list->ItemRect(index);
    UserClick(list, item.Left + 40, item.Top + item.Height() / 2);
  }
  static void ClickEntryCheck(TCheckListBox* list, Integer index) {
    const TRect item = list->ItemRect(index);
    UserClick(list, item.Left + 6, item.Top + item.Height() / 2);
  }
};

TEST_F(WatchEvaluateTest, WatchesAreAddedEditedSwitchedOffAndDeleted) {
  Design([&](TktxDesignerForm* form) {
    UserClick(form->Workspace());
    UserKey(Qt::Key_E, Qt::ControlModifier);
    TktxWatchForm* watches = form->WatchForm();
    ASSERT_TRUE(watches->Visible());
    // What each prompt gets: the text it must show, the keys typed in it.
    struct TPrompt {
      AnsiString shows;
      QString typed;
      bool confirm;
    };
    std::vector<TPrompt> prompts;
    Integer shown = 0;
    ModalWatcher<TktxEvaluateForm> watcher([&](TktxEvaluateForm* prompt) {
      ASSERT_LT(size_t(shown), prompts.size());
      const TPrompt& p = prompts[shown++];
      EXPECT_TRUE(prompt->OkB->Visible()) << "not a prompt";
      EXPECT_EQ(prompt->ExpressionE->Text(), p.shows);
      EXPECT_TRUE(prompt->ExpressionE->Focused());
      UserTypeText(p.typed);
      UserKey(p.confirm ? Qt::Key_Return : Qt::Key_Escape);
    });

    prompts = {{"", QStringLiteral("Итог"), true}, {"", QStringLiteral("i + 1"), true}};
    UserClick(watches->AddB);
    UserClick(watches->AddB);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(Shown(watches),
              (std::vector<std::string>{"Итог: not accessible", "i + 1: not accessible"}));
    EXPECT_TRUE(watches->WatchLB->Checked(0));

    // The edit cancelled keeps the watch; the one confirmed replaces it.
    prompts = {{"Итог"_a, QStringLiteral("Сумма"), false},
               {"i + 1", QStringLiteral("i * 2"), true}};
    shown = 0;
    ClickEntryText(watches->WatchLB, 0);
    UserClick(watches->EditB);
    const TRect second = watches->WatchLB->ItemRect(1);
    UserDoubleClickPress(watches->WatchLB, second.Left + 40, second.Top + 3);
    UserMouse(watches->WatchLB, QEvent::MouseButtonRelease, second.Left + 40, second.Top + 3);
    Application->ProcessMessages();
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(Shown(watches),
              (std::vector<std::string>{"Итог: not accessible", "i * 2: not accessible"}));

    ClickEntryCheck(watches->WatchLB, 0);
    EXPECT_EQ(Shown(watches),
              (std::vector<std::string>{"Итог: disabled", "i * 2: not accessible"}));
    EXPECT_FALSE(watches->WatchLB->Checked(0));
    EXPECT_TRUE(watches->WatchLB->Checked(1));

    ClickEntryText(watches->WatchLB, 1);
    UserClick(watches->DeleteB);
    EXPECT_EQ(Shown(watches), (std::vector<std::string>{"Итог: disabled"}));
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

TEST_F(WatchEvaluateTest, CtrlF7EvaluatesTypedExpressionsUntilEsc) {
  Design([&](TktxDesignerForm* form) {
    UserClick(form->Workspace());
    UserKey(Qt::Key_E, Qt::ControlModifier);
    TktxSyntaxMemo* code = form->CodeWindow();
    ASSERT_TRUE(code->Focused());
    const struct {
      QString typed;
      AnsiString result;
    } cases[] = {
        {QStringLiteral("2 * 3 + 1"), "7"},
        {QStringLiteral("'Итог' + ':'"), "'Итог:'"_a},
        {QStringLiteral("1 > 2"), "False"},
    };
    Integer shown = 0;
    ModalWatcher<TktxEvaluateForm> watcher([&](TktxEvaluateForm* dialog) {
      ++shown;
      EXPECT_FALSE(dialog->OkB->Visible());
      for (const auto& c : cases) {
        UserKey(Qt::Key_Home);
        UserKey(Qt::Key_End, Qt::ShiftModifier);
        UserTypeText(c.typed);
        UserKey(Qt::Key_Return);
        EXPECT_EQ(dialog->ResultM->Text(), c.result) << c.typed.toStdString();
        EXPECT_TRUE(dialog->Visible()) << "Enter closed the window";
      }
      // An expression that does not compile shows the reason as its value.
      UserKey(Qt::Key_Home);
      UserKey(Qt::Key_End, Qt::ShiftModifier);
      UserTypeText(QStringLiteral("1 +"));
      UserKey(Qt::Key_Return);
      EXPECT_FALSE(dialog->ResultM->Text().empty());
      UserKey(Qt::Key_Escape);
    });
    UserKey(Qt::Key_F7, Qt::ControlModifier);
    Application->ProcessMessages();
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(code->Focused());
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// The Space key on a selected watch switches it off as a click on its check
// box does; the prompt in which a watch is typed shows no result box.
TEST_F(WatchEvaluateTest, TheSpaceKeySwitchesAWatchOff) {
  Design([&](TktxDesignerForm* form) {
    UserClick(form->Workspace());
    UserKey(Qt::Key_E, Qt::ControlModifier);
    TktxWatchForm* watches = form->WatchForm();
    ASSERT_TRUE(watches->Visible());
    ModalWatcher<TktxEvaluateForm> prompt([&](TktxEvaluateForm* p) {
      EXPECT_EQ(p->ClientHeight(), p->OkB->Top() + p->OkB->Height() + 4);
      EXPECT_FALSE(p->ResultM->Visible());
      UserTypeText(QStringLiteral("Итог"));
      UserKey(Qt::Key_Return);
    });
    UserClick(watches->AddB);
    ASSERT_EQ(prompt.Count(), 1);
    ClickEntryText(watches->WatchLB, 0);
    UserKey(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    EXPECT_EQ(Shown(watches), (std::vector<std::string>{"Итог: disabled"}));
    EXPECT_FALSE(watches->WatchLB->Checked(0));
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// The watch window floated out of its dock site in the designer shown
// modally, as the program shows it: the close button of its title bar and
// Alt+F4 leave it on the screen, and its buttons take the clicks.
TEST_F(WatchEvaluateTest, AFloatingWatchWindowStaysOpenAndTakesClicks) {
  Design([&](TktxDesignerForm* form) {
    UserClick(form->Workspace());
    UserKey(Qt::Key_E, Qt::ControlModifier);
    TktxWatchForm* watches = form->WatchForm();
    ASSERT_TRUE(ManualFloat(watches, TRect{500, 400, 911, 558}));
    Application->ProcessMessages();
    QWindow* window = watches->Handle()->windowHandle();
    ASSERT_NE(window, nullptr) << "the watch window did not float";
    ASSERT_TRUE(XInputWindowShown(window));

    SystemCloseRequest(watches->Handle());
    Application->ProcessMessages();
    EXPECT_TRUE(watches->Visible());
    EXPECT_TRUE(window->isVisible());

    ModalWatcher<TktxEvaluateForm> prompt([&](TktxEvaluateForm*) {
      UserTypeText(QStringLiteral("Итог"));
      UserKey(Qt::Key_Return);
    });
    UserClick(watches->AddB);
    EXPECT_EQ(prompt.Count(), 1) << "the click on the floating window's button was lost";
    EXPECT_EQ(Shown(watches), (std::vector<std::string>{"Итог: not accessible"}));

    // The user clicks the watch and closes the window with the keys.
    ClickEntryText(watches->WatchLB, 0);
    ASSERT_TRUE(WaitUntil("the floating window to have the keys",
                          [window] { return QGuiApplication::focusWindow() == window; }));
    UserKey(Qt::Key_F4, Qt::AltModifier);
    Application->ProcessMessages();
    EXPECT_TRUE(watches->Visible());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// Three watches in the floating watch window, the first one selected: a
// click on the middle one's check box switches off that one only, a second
// click on it switches it on again, and a double click on the last one edits
// the last one.
TEST_F(WatchEvaluateTest, TheCheckBoxInTheMiddleOfTheListSwitchesItsOwnWatch) {
  Design([&](TktxDesignerForm* form) {
    UserClick(form->Workspace());
    UserKey(Qt::Key_E, Qt::ControlModifier);
    TktxWatchForm* watches = form->WatchForm();
    ASSERT_TRUE(ManualFloat(watches, TRect{500, 400, 911, 558}));
    Application->ProcessMessages();
    QWindow* window = watches->Handle()->windowHandle();
    ASSERT_NE(window, nullptr) << "the watch window did not float";
    ASSERT_TRUE(XInputWindowShown(window));
    std::vector<QString> typed = {QStringLiteral("Итог"), QStringLiteral("Сумма"),
                                  QStringLiteral("Остаток")};
    size_t next = 0;
    ModalWatcher<TktxEvaluateForm> prompt([&](TktxEvaluateForm*) {
      ASSERT_LT(next, typed.size());
      UserKey(Qt::Key_End);
      UserKey(Qt::Key_Home, Qt::ShiftModifier);
      UserTypeText(typed[next++]);
      UserKey(Qt::Key_Return);
    });
    for (Integer i = 0; i < 3; ++i)
      UserClick(watches->AddB);
    ASSERT_EQ(prompt.Count(), 3);

    ClickEntryText(watches->WatchLB, 0);
    ClickEntryCheck(watches->WatchLB, 1);
    EXPECT_EQ(Shown(watches), (std::vector<std::string>{"Итог: not accessible", "Сумма: disabled",
                                                        "Остаток: not accessible"}));
    ClickEntryCheck(watches->WatchLB, 1);
    EXPECT_EQ(Shown(watches),
              (std::vector<std::string>{"Итог: not accessible", "Сумма: not accessible",
                                        "Остаток: not accessible"}));

    typed.push_back(QStringLiteral("Долг"));
    const TRect last = watches->WatchLB->ItemRect(2);
    UserDoubleClickPress(watches->WatchLB, last.Left + 40, last.Top + 3);
    UserMouse(watches->WatchLB, QEvent::MouseButtonRelease, last.Left + 40, last.Top + 3);
    Application->ProcessMessages();
    EXPECT_EQ(prompt.Count(), 4);
    EXPECT_EQ(Shown(watches),
              (std::vector<std::string>{"Итог: not accessible", "Сумма: not accessible",
                                        "Долг: not accessible"}));
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// The prompt opened from the floating watch window gives the keys back to
// that window when it closes.
// Fails: the window manager gives them to the designer instead.
TEST_F(WatchEvaluateTest, DISABLED_APromptGivesTheKeysBackToTheFloatingWatchWindow) {
  Design([&](TktxDesignerForm* form) {
    UserClick(form->Workspace());
    UserKey(Qt::Key_E, Qt::ControlModifier);
    TktxWatchForm* watches = form->WatchForm();
    ASSERT_TRUE(ManualFloat(watches, TRect{500, 400, 911, 558}));
    Application->ProcessMessages();
    QWindow* window = watches->Handle()->windowHandle();
    ASSERT_NE(window, nullptr) << "the watch window did not float";
    ASSERT_TRUE(XInputWindowShown(window));
    ModalWatcher<TktxEvaluateForm> prompt([&](TktxEvaluateForm*) { UserKey(Qt::Key_Escape); });
    UserClick(watches->AddB);
    ASSERT_EQ(prompt.Count(), 1);
    EXPECT_TRUE(WaitUntil("the floating window to have the keys again",
                          [window] { return QGuiApplication::focusWindow() == window; }));
    EXPECT_EQ(Screen->ActiveForm(), watches);
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

}  // namespace
