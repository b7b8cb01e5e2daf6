// Closing the designer shown modally as the user closes it: the window's
// close button (the window manager's) or File ▸ Exit (Alt+X), the question
// "Save changes?" answered, the save dialog cancelled, and the flag the
// report gets back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <functional>
#include <vector>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Tabs.h"
#include "report/designer/ktxCodePage.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxInsp.h"
#include "report/designer/ktxSyntaxMemo.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxReport.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"
#include "tests/platform/ui/WindowSystemEvents.h"
#include "tests/platform/ui/WindowSystemInput.h"
#include "tests/report/designer/ModalDesigner.h"

namespace {

using TRound = std::function<void(TktxDesignerForm*)>;

// Errors shown as the program shows them: in a message box.
struct ExceptionBoxes {
  ExceptionBoxes() : Saved(Application->ShowExceptionProc) { InstallExceptionDialog(); }
  ~ExceptionBoxes() { Application->ShowExceptionProc = Saved; }
  decltype(Application->ShowExceptionProc) Saved;
};

class DesignerCloseTest : public ModalDesignerFixture {
 protected:
  static TDialogAnswer Answer(TModalResult result, const AnsiString& text = "") {
    TDialogAnswer answer;
    answer.Result = result;
    answer.Text = text;
    return answer;
  }
  // A change as the user makes it: a value typed into the inspector and
  // entered.
  static void ChangeCharSpacing(TktxDesignerForm* form) {
    ClickValue(form->Inspector(), "CharSpacing");
    UserType("3");
    UserKey(Qt::Key_Return);
  }
  // The window manager's close button.
  static void CloseButton(TktxDesignerForm* form) { SystemCloseRequest(form->Handle()); }

  // Shows the designer (on a prepared page when asked) and runs the rounds
  // in it, each once the designer is back in its own loop after the one
  // before (a close it refused has run by then); the rounds after the one
  // that closed it never run. Gives the number of rounds run.
  Integer DesignInRounds(const std::vector<TRound>& rounds, bool preparedPage = false,
                         bool* handedBack = nullptr) {
    size_t next = 0;
    TktxDesignerForm* shown = nullptr;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      // The designer is freed as it closes, while the report still lets
      // messages through.
      if (!shown || Screen->IndexOfForm(shown) < 0) {
        shown = nullptr;
        return;
      }
      if (next == 0 || next >= rounds.size() || shown->ModalResult() != mrNone ||
          QApplication::activeModalWidget() != shown->WindowHandle())
        return;
      rounds[next++](shown);
    });
    ModalWatcher<TktxDesignerForm> watcher([&](TktxDesignerForm* form) {
      form->SetWindowState(wsNormal);
      form->SetBounds(0, 0, 1280, 800);
      Application->ProcessMessages();
      ClickOn(form->Workspace(), Sum, 5, 5);
      shown = form;
      rounds[next++](form);
      poll.start(5);
    });
    if (preparedPage) {
      const bool flag = Report.DesignPreviewPage();
      if (handedBack)
        *handedBack = flag;
    } else {
      Report.DesignReport(true, false);
    }
    EXPECT_EQ(watcher.Count(), 1);
    ClearDialogAnswers();
    return Integer(next);
  }
};

// The close button on a modified report without a file: Yes with the save
// dialog cancelled and Cancel keep the designer open with the change; No
// closes it and the report is handed back unmodified.
TEST_F(DesignerCloseTest, OnlyNoOrASaveLetsTheCloseButtonClose) {
  const Integer rounds = DesignInRounds({
      [](TktxDesignerForm* form) {
        ChangeCharSpacing(form);
        ASSERT_TRUE(form->Modified);
        AnswerNextDialog(Answer(mrYes));
        AnswerNextDialog(Answer(mrCancel));  // the save dialog
        CloseButton(form);
      },
      [this](TktxDesignerForm* form) {
        EXPECT_EQ(PendingDialogAnswers(), 0) << "the save dialog was not shown";
        EXPECT_TRUE(form->Modified);
        EXPECT_EQ(Sum->CharSpacing, 3);
        AnswerNextDialog(Answer(mrCancel));
        CloseButton(form);
      },
      [](TktxDesignerForm* form) {
        EXPECT_EQ(PendingDialogAnswers(), 0);
        EXPECT_EQ(LastShownDialog().Text, "Сохранить изменения в Untitled.kt3?"_a);
        EXPECT_TRUE(form->Modified);
        AnswerNextDialog(Answer(mrNo));
        CloseButton(form);
      },
      [](TktxDesignerForm* form) {
        ADD_FAILURE() << "No to the question did not close the designer";
        form->SetModalResult(mrCancel);
      },
  });
  EXPECT_EQ(rounds, 3);
  EXPECT_FALSE(Report.Modified) << "No handed back a modified report";
  EXPECT_EQ(Sum->CharSpacing, 3) << "the report object keeps what was done to it";
}

// Yes with the file saved closes (Alt+X, File ▸ Exit) and hands back the
// flag set; an unmodified report closes without a question.
TEST_F(DesignerCloseTest, YesSavesAndClosesAndAnUnchangedReportIsNotAsked) {
  const AnsiString file = FromQPath(SettingsDir.path()) + "/закрытие.kt3"_a;
  EXPECT_EQ(DesignInRounds({
                [&](TktxDesignerForm* form) {
                  ChangeCharSpacing(form);
                  AnswerNextDialog(Answer(mrYes));
                  AnswerNextDialog(Answer(mrOk, file));
                  UserKey(Qt::Key_X, Qt::AltModifier);
                },
                [](TktxDesignerForm* form) {
                  ADD_FAILURE() << "Yes with the file saved did not close the designer";
                  form->SetModalResult(mrCancel);
                },
            }),
            1);
  EXPECT_EQ(PendingDialogAnswers(), 0);
  EXPECT_TRUE(Report.Modified);
  TktxReport written(nullptr);
  ASSERT_TRUE(written.LoadFromFile(file));
  auto* memo = dynamic_cast<TktxMemoView*>(written.FindObject("Memo1"));
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->CharSpacing, 3);

  // A question answered Cancel would keep the designer open for the next
  // round.
  AnswerNextDialog(Answer(mrCancel));
  EXPECT_EQ(DesignInRounds({[](TktxDesignerForm* form) { CloseButton(form); },
                            [](TktxDesignerForm* form) {
                              ADD_FAILURE() << "an unchanged report was asked about: "
                                            << AnsiToUtf8(LastShownDialog().Text);
                              form->SetModalResult(mrCancel);
                            }}),
            1);
  EXPECT_FALSE(Report.Modified);
}

// Saving to a place that cannot take the file (a folder under the name the
// report keeps, a folder path through a plain file): Ctrl+S, and Yes to the
// close button's question, tell the failure in a box and keep the designer
// open with the change and the report's file name; No then closes.
TEST_F(DesignerCloseTest, ASaveThatCannotWriteKeepsTheDesignerOpen) {
  ExceptionBoxes boxes;
  const AnsiString folder = FromQPath(SettingsDir.path()) + "/";
  const AnsiString aFolder = folder + "отчёт.kt3"_a;
  ASSERT_TRUE(QDir().mkpath(ToQPath(aFolder)));
  const AnsiString plainFile = folder + "файл"_a;
  {
    QFile file(ToQPath(plainFile));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  struct TCase {
    const char* name;
    AnsiString fileName;  // the report's own before the designer opens
    AnsiString chosen;    // in the save dialog, when it shows
  };
  const TCase cases[] = {
      {"kept name is a folder", aFolder, ""},
      {"chosen path runs through a file", "", plainFile + "/книга.kt3"_a},
  };
  for (const TCase& c : cases) {
    if (HasFailure())
      break;
    SCOPED_TRACE(c.name);
    Report.FileName = c.fileName;
    auto saveAnswers = [&] {
      if (!c.chosen.empty())
        AnswerNextDialog(Answer(mrOk, c.chosen));
      AnswerNextDialog(Answer(mrOk));  // the box that tells the failure
    };
    Integer rounds = 0;
    try {
      rounds = DesignInRounds({
          [&](TktxDesignerForm* form) {
            ChangeCharSpacing(form);
            saveAnswers();
            UserKey(Qt::Key_S, Qt::ControlModifier);
            EXPECT_EQ(PendingDialogAnswers(), 0) << "the failed save was not told";
            EXPECT_TRUE(form->Modified);
            AnswerNextDialog(Answer(mrYes));
            saveAnswers();
            CloseButton(form);
          },
          [&](TktxDesignerForm* form) {
            EXPECT_EQ(PendingDialogAnswers(), 0) << "the failed save was not told";
            EXPECT_TRUE(form->Modified);
            EXPECT_EQ(Report.FileName, c.fileName);
            AnswerNextDialog(Answer(mrNo));
            CloseButton(form);
          },
          [](TktxDesignerForm* form) {
            ADD_FAILURE() << "No did not close the designer";
            form->SetModalResult(mrCancel);
          },
      });
    } catch (const Exception& e) {
      ADD_FAILURE() << "the failed save left the designer: " << AnsiToUtf8(e.Message());
    }
    EXPECT_EQ(rounds, 2);
    EXPECT_EQ(Sum->CharSpacing, 3);
  }
}

// A prepared page from the preview: "Сохранить изменения?" answered Yes hands
// the flag back set, No hands it back cleared; no file is written either
// way; Cancel keeps the designer open.
TEST_F(DesignerCloseTest, APreparedPageHandsBackWhatTheQuestionSaid) {
  struct TCase {
    const char* name;
    TModalResult answer;
    bool handedBack;
  };
  const TCase cases[] = {{"Yes", mrYes, true}, {"No", mrNo, false}};
  for (const TCase& c : cases) {
    if (HasFailure())
      break;
    SCOPED_TRACE(c.name);
    bool handedBack = !c.handedBack;
    const Integer rounds =
        DesignInRounds({
                           [](TktxDesignerForm* form) {
                             ChangeCharSpacing(form);
                             AnswerNextDialog(Answer(mrCancel));
                             CloseButton(form);
                           },
                           [&](TktxDesignerForm* form) {
                             EXPECT_EQ(LastShownDialog().Text, "Сохранить изменения?"_a);
                             EXPECT_TRUE(form->Modified);
                             AnswerNextDialog(Answer(c.answer));
                             CloseButton(form);
                           },
                           [](TktxDesignerForm* form) {
                             ADD_FAILURE() << "the answer did not close the designer";
                             form->SetModalResult(mrCancel);
                           },
                       },
                       true, &handedBack);
    EXPECT_EQ(rounds, 2);
    EXPECT_EQ(PendingDialogAnswers(), 0);
    EXPECT_EQ(handedBack, c.handedBack);
    EXPECT_TRUE(Report.FileName.empty());
  }
}

// On a prepared page Ctrl+Z after a click on the page takes back the value
// typed into the inspector and Ctrl+Y brings it again, the page staying the
// second tab.
TEST_F(DesignerCloseTest, APreparedPageUndoesAndRedoesWithTheKeys) {
  bool handedBack = false;
  DesignInRounds({[this](TktxDesignerForm* form) {
                   ChangeCharSpacing(form);
                   const Integer tab = form->Tabs()->TabIndex();
                   ClickOn(form->Workspace(), Sum->Parent(), 650, 30);
                   UserKey(Qt::Key_Z, Qt::ControlModifier);
                   auto* memo = dynamic_cast<TktxMemoView*>(form->Page->FindObject("Memo1"));
                   ASSERT_NE(memo, nullptr);
                   EXPECT_EQ(memo->CharSpacing, 0) << "Ctrl+Z did not take the value back";
                   EXPECT_EQ(form->Tabs()->TabIndex(), tab);
                   UserKey(Qt::Key_Y, Qt::ControlModifier);
                   memo = dynamic_cast<TktxMemoView*>(form->Page->FindObject("Memo1"));
                   ASSERT_NE(memo, nullptr);
                   EXPECT_EQ(memo->CharSpacing, 3) << "Ctrl+Y did not bring the value again";
                   AnswerNextDialog(Answer(mrYes));
                   CloseButton(form);
                 }},
                 true, &handedBack);
  EXPECT_TRUE(handedBack);
}

// The close button while the script waits on a breakpoint closes nothing
// and asks nothing; the run goes on to its stop and the designer stays.
TEST_F(DesignerCloseTest, TheCloseButtonWhileTheScriptWaitsClosesNothing) {
  Report.ScriptText()->SetText("var i: Integer;\nbegin\n  i := 1;\n  i := 2;\nend."_a);
  Report.OldStyleProgress = true;
  Clients->RangeEnd = reCount;
  Clients->RangeEndCount = 1;
  bool pausedAfterClose = false, stillOpen = false;
  const Integer rounds = DesignInRounds({
      [&](TktxDesignerForm* form) {
        UserClick(form->Workspace());
        UserKey(Qt::Key_E, Qt::ControlModifier);
        TktxSyntaxMemo* code = form->CodeWindow();
        for (Integer i = 0; i < 2; ++i)
          UserKey(Qt::Key_Down);
        UserKey(Qt::Key_F5);
        QTimer driver;
        bool closed = false;
        QObject::connect(&driver, &QTimer::timeout, [&] {
          if (!form->Debugger()->Paused())
            return;
          if (!closed) {
            closed = true;
            AnswerNextDialog(Answer(mrNo));  // a question would be answered No
            CloseButton(form);
            Application->ProcessMessages();
            pausedAfterClose = form->Debugger()->Paused();
            UserKey(Qt::Key_F2, Qt::ControlModifier);
          }
        });
        driver.start(0);
        UserKey(Qt::Key_F9);
        driver.stop();
        EXPECT_TRUE(closed) << "the run did not stop at the breakpoint";
        EXPECT_EQ(code->ActiveLine(), -1);
      },
      [&](TktxDesignerForm* form) {
        stillOpen = true;
        EXPECT_EQ(PendingDialogAnswers(), 1) << "closing during the run asked a question";
        form->SetModalResult(mrCancel);
      },
  });
  EXPECT_TRUE(pausedAfterClose) << "the close button ended the wait";
  EXPECT_TRUE(stillOpen) << "the close pressed during the run closed the designer afterwards";
  EXPECT_EQ(rounds, 2);
}

}  // namespace
