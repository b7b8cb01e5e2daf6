// The modal watcher of the tests that work the program's dialogs: it acts
// once on each form shown modally, and never on a form that is gone.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "platform/ui/Forms.h"
#include "tests/app/ModalWatcher.h"

// A form closed in the very turn of the loop in which the watcher sees it
// (as another watcher's act closes it) is no longer shown modally when the
// act's turn comes: it gets no act, whether it is freed by then or kept and
// shown again, when it gets its act.
TEST(ModalWatcherTest, AFormClosedBeforeItsActComesGetsNoneThen) {
  for (const bool freed : {true, false}) {
    SCOPED_TRACE(freed ? "freed" : "kept");
    std::vector<bool> formListed;
    bool closeOnSight = true;
    std::unique_ptr<TForm> form(TCustomForm::Create<TForm>(nullptr));
    ModalWatcher<TForm> watcher(
        [&](TForm* seen) {
          const bool listed = Screen->IndexOfForm(seen) >= 0;
          formListed.push_back(listed);
          if (listed)
            seen->SetModalResult(mrOk);
        },
        [&](TForm* seen) {
          if (std::exchange(closeOnSight, false))
            seen->SetModalResult(mrCancel);
          return true;
        });
    EXPECT_EQ(form->ShowModal(), mrCancel);
    if (freed)
      form.reset();
    Application->ProcessMessages();
    EXPECT_EQ(formListed, std::vector<bool>{}) << "the act came to a form no longer shown";
    EXPECT_EQ(watcher.Count(), 0);
    if (freed || HasFailure())
      continue;
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_EQ(formListed, std::vector<bool>{true});
    EXPECT_EQ(watcher.Count(), 1);
  }
}

// Each dialog of a command is a new form, most often at the address of the
// one before: each is acted on, also when shown right after the one before.
TEST(ModalWatcherTest, EachModalShowingOfANewFormIsActedOn) {
  Integer acts = 0;
  ModalWatcher<TForm> watcher([&](TForm* seen) {
    ++acts;
    seen->SetModalResult(mrOk);
  });
  for (int round = 0; round < 3; ++round) {
    std::unique_ptr<TForm> form(TCustomForm::Create<TForm>(nullptr));
    EXPECT_EQ(form->ShowModal(), mrOk) << "round " << round;
  }
  EXPECT_EQ(acts, 3);
  EXPECT_EQ(watcher.Count(), 3);
}
