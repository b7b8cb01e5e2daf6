// The designer's code page shown modally and used as the author uses it:
// the script written to files and read from them with the toolbar's
// buttons, data tree items dragged into the code in steps, the debugger's
// run to the caret, step and evaluate from the keys, watches that fail, and
// completion after a dotted name.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/SysUtils.h"
#include "platform/runtime/TypInfo.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Edits.h"
#include "report/designer/ktxCodePage.h"
#include "report/designer/ktxDataTree.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxEditReportData.h"
#include "report/designer/ktxEvaluateForm.h"
#include "report/designer/ktxSyntaxMemo.h"
#include "report/designer/ktxWatchForm.h"
#include "report/engine/ktxDataSets.h"
#include "report/engine/ktxDialogControl.h"
#include "report/engine/ktxDialogForm.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxVariables.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"
#include "tests/platform/ui/WindowSystemEvents.h"
#include "tests/report/designer/ModalDesigner.h"
#include "tests/support/OnScreen.h"

namespace {

const char* const kCountingScript = "var i: Integer;\nbegin\n  i := 1;\n  i := 2;\n  i := 3;\nend.";

class CodePageUseTest : public ModalDesignerFixture {
 protected:
  static TDialogAnswer Answer(TModalResult result, const AnsiString& text = "") {
    TDialogAnswer answer;
    answer.Result = result;
    answer.Text = text;
    return answer;
  }
  // The code page brought up with Ctrl+E from the page; the code has the
  // keyboard.
  static TktxSyntaxMemo* ShowCode(TktxDesignerForm* form) {
    UserClick(form->Workspace());
    UserKey(Qt::Key_E, Qt::ControlModifier);
    TktxSyntaxMemo* code = form->CodeWindow();
    EXPECT_TRUE(code->Focused()) << "Ctrl+E did not give the code the keyboard";
    return code;
  }
  // The caret put on the line and column with the keys.
  static void CaretTo(TktxSyntaxMemo* code, Integer column, Integer line) {
    UserKey(Qt::Key_Home, Qt::ControlModifier);
    for (Integer i = 1; i < line; ++i)
      UserKey(Qt::Key_Down);
    for (Integer i = 1; i < column; ++i)
      UserKey(Qt::Key_Right);
    ASSERT_EQ(code->GetPos().Y, line);
    ASSERT_EQ(code->GetPos().X, column);
  }
  // A report prepared without a preview window, on one record.
  void PrepareCountingRun() {
    Report.ScriptText()->SetText(kCountingScript);
    Report.OldStyleProgress = true;
    Clients->RangeEnd = reCount;
    Clients->RangeEndCount = 1;
  }
  AnsiString Folder() const { return FromQPath(SettingsDir.path()) + "/"; }
};

// The file's bytes as they are on the disk.
AnsiString FileBytes(const AnsiString& name) {
  QFile file(ToQPath(name));
  if (!file.open(QIODevice::ReadOnly))
    return "<unreadable>";
  return file.readAll().toStdString();
}

// Errors shown as the program shows them: in a message box.
struct ExceptionBoxes {
  ExceptionBoxes() : Saved(Application->ShowExceptionProc) { InstallExceptionDialog(); }
  ~ExceptionBoxes() { Application->ShowExceptionProc = Saved; }
  decltype(Application->ShowExceptionProc) Saved;
};

// Save with a Cyrillic name typed without extension, the second save over
// the same file (the replace question answered No, then Yes), open
// cancelled, open of a file written elsewhere, and the files that cannot
// be read or written: each failure is told and changes nothing.
TEST_F(CodePageUseTest, TheScriptGoesToFilesAndComesBackThroughTheToolbar) {
  ExceptionBoxes boxes;
  Report.ScriptText()->SetText("begin\n  ShowMessage('Итого за месяц');\nend."_a);
  const AnsiString folder = Folder() + "Скрипты"_a;
  ASSERT_TRUE(QDir().mkpath(ToQPath(folder)));
  const AnsiString file = folder + "/отчёт.pas"_a;
  Design([&](TktxDesignerForm* form) {
    TktxSyntaxMemo* code = ShowCode(form);
    const AnsiString script = code->Lines()->Text();
    form->SetModified(false);

    AnswerNextDialog(Answer(mrOk, folder + "/отчёт"_a));
    UserClick(form->SaveScriptB);
    EXPECT_EQ(PendingDialogAnswers(), 0) << "no save dialog";
    EXPECT_EQ(FileBytes(file), script) << "the language's extension was not added";
    EXPECT_FALSE(form->Modified) << "saving the script changed the report";

    // The second time the file is there: No to the question keeps it and
    // brings the dialog back, which is cancelled; Yes replaces it.
    UserKey(Qt::Key_End, Qt::ControlModifier);
    UserType("// второй"_a);
    const AnsiString edited = code->Lines()->Text();
    for (const TModalResult replace : {mrNo, mrYes}) {
      SCOPED_TRACE(replace == mrYes ? "replaced" : "kept");
      AnswerNextDialog(Answer(mrOk, file));
      AnswerNextDialog(Answer(replace));
      if (replace == mrNo)
        AnswerNextDialog(Answer(mrCancel));
      UserClick(form->SaveScriptB);
      EXPECT_EQ(PendingDialogAnswers(), 0) << "a dialog was not shown";
      EXPECT_EQ(FileBytes(file), replace == mrYes ? edited : script);
    }

    // Open cancelled changes nothing.
    form->SetModified(false);
    AnswerNextDialog(Answer(mrCancel));
    UserClick(form->OpenScriptB);
    EXPECT_EQ(PendingDialogAnswers(), 0) << "no open dialog";
    EXPECT_EQ(code->Lines()->Text(), edited);
    EXPECT_FALSE(form->Modified);

    // A name that is not there, and a folder that is not there: the reason
    // is shown, the code and the report stay as they are.
    struct TFailure {
      const char* name;
      TToolButton* button;
      AnsiString file;
      const char* told;
    };
    const TFailure failures[] = {
        {"open", form->OpenScriptB, folder + "/нет такого.pas"_a, "Не удалось открыть файл"},
        {"save", form->SaveScriptB, Folder() + "нет папки/отчёт.pas"_a, "Не удалось создать файл"},
    };
    for (const TFailure& f : failures) {
      SCOPED_TRACE(f.name);
      AnswerNextDialog(Answer(mrOk, f.file));
      AnswerNextDialog(Answer(mrOk));
      UserClick(f.button);
      EXPECT_EQ(PendingDialogAnswers(), 0) << "the failure was not told";
      EXPECT_NE(LastShownDialog().Text.find(Utf8ToAnsi(f.told)), AnsiString::npos)
          << AnsiToUtf8(LastShownDialog().Text);
      EXPECT_EQ(code->Lines()->Text(), edited);
      EXPECT_FALSE(form->Modified);
      EXPECT_EQ(form->ModalResult(), mrNone);
    }

    // A script another program wrote, with Windows line ends.
    const AnsiString other = Folder() + "другой.pas"_a;
    {
      QFile written(ToQPath(other));
      ASSERT_TRUE(written.open(QIODevice::WriteOnly));
      const std::string bytes = "begin\r\n  ShowMessage('Привет');\r\nend.\r\n"_a;
      written.write(bytes.data(), qint64(bytes.size()));
    }
    AnswerNextDialog(Answer(mrOk, other));
    UserClick(form->OpenScriptB);
    EXPECT_EQ(code->Lines()->Count(), 3);
    EXPECT_EQ(code->Lines()->Strings(1), "  ShowMessage('Привет');"_a);
    EXPECT_TRUE(form->Modified);
  });
  EXPECT_EQ(Report.ScriptText()->Strings(1), "  ShowMessage('Привет');"_a);
}

// A data tree item dragged with the mouse, in steps, onto the code: a field
// and a variable go in where the caret stands in the middle of a line, the
// code gets the keyboard and the report is changed; a dataset gives no text
// and leaves the code alone.
TEST_F(CodePageUseTest, DataTreeItemsDraggedOntoTheCodeGoInAtTheCaret) {
  Report.DataSets->Add(Clients);
  Report.Variables.Add()->SetName(" Итоги"_a);
  Report.Variables.AddVariable("Итоги"_a, "Налог"_a, "");
  struct TDragCase {
    const char* name;
    Integer tab;
    AnsiString item;
    AnsiString line;           // the third line afterwards
    bool doubleClick = false;  // instead of the drag
  };
  const AnsiString unchanged = "  s :=  + ' руб.';"_a;
  const TDragCase cases[] = {
      {"dataset", 0, "Клиенты"_a, unchanged},
      {"field", 0, "ИНН"_a, "  s := <Клиенты.\"ИНН\"> + ' руб.';"_a},
      {"variable", 1, "Налог"_a, "  s := <Налог> + ' руб.';"_a},
      {"double click", 0, "Город"_a, "  s := <Клиенты.\"Город\"> + ' руб.';"_a, true},
  };
  for (const TDragCase& c : cases) {
    if (HasFailure())
      break;
    SCOPED_TRACE(c.name);
    Report.ScriptText()->SetText("var s: String;\nbegin\n" + unchanged + "\nend.");
    Design([&](TktxDesignerForm* form) {
      TktxSyntaxMemo* code = ShowCode(form);
      CaretTo(code, 8, 3);
      form->SetModified(false);
      TktxDataTreeForm* tree = form->DataTree();
      tree->ShowTab(c.tab);
      Application->ProcessMessages();
      TTreeView* view = c.tab == 0 ? tree->DataTree : tree->VariablesTree;
      TTreeNode* node = nullptr;
      for (Integer i = 0; i < view->Items()->Count(); ++i)
        if (view->Items()->Item(i)->Text() == c.item)
          node = view->Items()->Item(i);
      ASSERT_NE(node, nullptr) << "the data tree does not show the item";
      const TRect r = node->DisplayRect(true);
      ASSERT_GT(r.Bottom, r.Top) << "the item is not in sight";

      const Integer x = r.Left + 5, y = (r.Top + r.Bottom) / 2;
      if (c.doubleClick)
        UserDoubleClick(view, x, y);
      // Pressed on the item, moved in steps over the tree and the code,
      // released on the first line of the code.
      HWND source = view->Handle();
      HWND target = code->Handle();
      const QPoint from = source->ClientRectInWidget().topLeft() + QPoint(x, y);
      const QPoint onCode =
          target->mapToGlobal(target->ClientRectInWidget().topLeft() + QPoint(90, 5));
      if (!c.doubleClick)
        SystemDrag(source, from, source->mapFromGlobal(onCode),
                   [] { Application->ProcessMessages(); });

      EXPECT_EQ(code->Lines()->Strings(2), c.line);
      EXPECT_EQ(code->Lines()->Strings(0), "var s: String;")
          << "the text went where it was dropped";
      const bool inserted = c.line != unchanged;
      EXPECT_EQ(form->Modified, inserted);
      if (inserted) {
        EXPECT_TRUE(code->Focused()) << "the code did not get the keyboard";
        EXPECT_EQ(code->GetPos().X, 8 + Integer(c.line.size() - unchanged.size()))
            << "the caret is not behind it";
      }
      EXPECT_EQ(form->ModalResult(), mrNone);
    });
  }
}

// The data tree's "Функции" tab clicked in the narrow tab row: the
// functions are grouped under their categories' Russian names.
TEST_F(CodePageUseTest, TheFunctionsTabNamesItsCategoriesInRussian) {
  Design([&](TktxDesignerForm* form) {
    TktxDataTreeForm* tree = form->DataTree();
    TTabSet* tabs = tree->Tabs();
    ASSERT_EQ(tabs->Tabs()->Strings(2), "Функции"_a);
    ASSERT_TRUE(tabs->Showing()) << "the data tree's tabs are not in sight";
    const TRect tab = tabs->ItemRect(2);
    ASSERT_LE(tab.Right, tabs->Width()) << "the tab is out of sight";
    UserClick(tabs, (tab.Left + tab.Right) / 2, (tab.Top + tab.Bottom) / 2);
    ASSERT_EQ(tree->ActiveTab(), 2);
    ASSERT_TRUE(tree->FunctionsTree->Showing()) << "the functions are not in sight";
    TTreeNode* top = tree->FunctionsTree->Items()->GetFirstNode();
    ASSERT_NE(top, nullptr);
    std::set<AnsiString> categories;
    for (Integer i = 0; i < top->Count(); ++i)
      categories.insert(top->Item(i)->Text());
    EXPECT_EQ(categories, (std::set<AnsiString>{"Строки"_a, "Дата и время"_a, "Конвертирование"_a,
                                                "Форматирование"_a, "Математические"_a, "Прочие"_a,
                                                "Агрегатные"_a}));
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// F4 runs to the caret's line and stops there once; F7 steps to the next
// line; Ctrl+F7 opens the evaluate window, where a typed expression and
// Enter show its value and Esc closes it; Ctrl+F2 stops the run, which
// leaves no "F4" breakpoint and no active line behind.
TEST_F(CodePageUseTest, RunToTheCaretStepAndEvaluateFromTheKeys) {
  PrepareCountingRun();
  Design([&](TktxDesignerForm* form) {
    TktxSyntaxMemo* code = ShowCode(form);
    CaretTo(code, 1, 4);
    std::vector<Integer> stops;
    AnsiString evaluated;
    Integer evaluations = 0;
    ModalWatcher<TktxEvaluateForm> evaluate([&](TktxEvaluateForm* f) {
      ++evaluations;
      EXPECT_TRUE(f->ExpressionE->Focused());
      UserType("i + 10");
      UserKey(Qt::Key_Return);
      evaluated = f->ResultM->Text();
      UserKey(Qt::Key_Escape);
    });
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
      if (!form->Debugger()->Paused() || (!stops.empty() && stops.back() == code->ActiveLine()))
        return;
      stops.push_back(code->ActiveLine());
      if (stops.size() == 1) {
        EXPECT_FALSE(code->IsBreakpoint(4)) << "the run-to-cursor breakpoint stayed";
        UserKey(Qt::Key_F7);
        return;
      }
      UserKey(Qt::Key_F7, Qt::ControlModifier);
      UserKey(Qt::Key_F2, Qt::ControlModifier);
    });
    driver.start(0);
    UserKey(Qt::Key_F4);
    driver.stop();
    EXPECT_EQ(stops, (std::vector<Integer>{4, 5}));
    EXPECT_EQ(evaluations, 1);
    EXPECT_EQ(evaluated, "12");
    EXPECT_FALSE(form->Debugger()->Running());
    EXPECT_EQ(code->ActiveLine(), -1);
    EXPECT_FALSE(code->IsBreakpoint(4));
    EXPECT_TRUE(code->IsRunLine(3)) << "the lines with statements were not marked";
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// Watches that fail: one whose name the report does not know (which puts
// an error in the report's list) and one that does not compile (its message
// is its value). Neither the refresh at a stop nor the one after a watch is
// added while the run waits leaves an error in the report's list, and the
// run ends without an error box.
TEST_F(CodePageUseTest, FailingWatchesLeaveTheReportsErrorsAsTheyWere) {
  PrepareCountingRun();
  Design([&](TktxDesignerForm* form) {
    TktxSyntaxMemo* code = ShowCode(form);
    auto addWatch = [&](const AnsiString& expression) {
      ModalWatcher<TktxEvaluateForm> prompt([&](TktxEvaluateForm* f) {
        UserClick(f->ExpressionE);
        UserType(expression);
        UserKey(Qt::Key_Return);
      });
      UserClick(form->WatchForm()->AddB);
      EXPECT_EQ(prompt.Count(), 1);
    };
    addWatch("Get('Нет')"_a);
    addWatch("Nothing + 1");
    CaretTo(code, 1, 4);
    UserKey(Qt::Key_F5);
    std::vector<AnsiString> errors, watches;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
      if (!form->Debugger()->Paused() || !errors.empty())
        return;
      errors.push_back(Report.Errors->Text());
      addWatch("i");
      errors.push_back(Report.Errors->Text());
      for (Integer i = 0; i < form->WatchForm()->WatchLB->Items()->Count(); ++i)
        watches.push_back(form->WatchForm()->WatchLB->Items()->Strings(i));
      UserKey(Qt::Key_F2, Qt::ControlModifier);
    });
    // An error box after the run takes this answer.
    AnswerNextDialog(Answer(mrOk));
    driver.start(0);
    UserKey(Qt::Key_F9);
    driver.stop();
    EXPECT_EQ(PendingDialogAnswers(), 1)
        << "the run ended with an error box: " << AnsiToUtf8(LastShownDialog().Text);
    ClearDialogAnswers();
    ASSERT_EQ(errors.size(), 2u) << "the run did not stop";
    EXPECT_EQ(errors[0], "") << "the watches left an error behind at the stop";
    EXPECT_EQ(errors[1], "") << "adding a watch at the stop left an error behind";
    EXPECT_EQ(watches, (std::vector<AnsiString>{
                           "Get('Нет'): "_a,
                           "Nothing + 1: 'Неопределенный идентификатор: 'Nothing''"_a, "i: 1"}));
  });
}

// A watch that raises while the run waits shows its error in the list, and
// shows its value again at the next stop; the run goes on to its end.
TEST_F(CodePageUseTest, AWatchThatRaisesShowsItsErrorAndTheRunGoesOn) {
  PrepareCountingRun();
  Design([&](TktxDesignerForm* form) {
    TktxSyntaxMemo* code = ShowCode(form);
    ModalWatcher<TktxEvaluateForm> prompt([](TktxEvaluateForm* f) {
      UserClick(f->ExpressionE);
      UserType("10 div (i - 1)");
      UserKey(Qt::Key_Return);
    });
    UserClick(form->WatchForm()->AddB);
    ASSERT_EQ(prompt.Count(), 1);
    CaretTo(code, 1, 4);
    UserKey(Qt::Key_F5);
    std::vector<AnsiString> watches;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
      if (!form->Debugger()->Paused() || watches.size() == 2)
        return;
      watches.push_back(form->WatchForm()->WatchLB->Items()->Strings(0));
      UserKey(watches.size() == 1 ? Qt::Key_F7 : Qt::Key_F9);
    });
    // An error box after the run takes this answer.
    AnswerNextDialog(Answer(mrOk));
    driver.start(0);
    UserKey(Qt::Key_F9);
    driver.stop();
    EXPECT_EQ(PendingDialogAnswers(), 1)
        << "the run ended with an error box: " << AnsiToUtf8(LastShownDialog().Text);
    ClearDialogAnswers();
    EXPECT_EQ(watches,
              (std::vector<AnsiString>{"10 div (i - 1): Division by zero", "10 div (i - 1): 10"}));
    EXPECT_FALSE(form->Debugger()->Running());
    EXPECT_EQ(Report.Errors->Text(), "");
    EXPECT_FALSE(Report.Terminated());
  });
}

// A watch that calls a function of the script, the run stepped from its
// first line: the function's lines run inside the watch's evaluation, which
// the stop at the line must not take for another stop. The watch shows the
// function's value and the run goes on to its end.
TEST_F(CodePageUseTest, AWatchThatCallsAScriptFunctionWhileSteppingShowsItsValue) {
  PrepareCountingRun();
  Report.ScriptText()->SetText(
      "var i: Integer;\nfunction Twice(n: Integer): Integer;\nbegin\n  Result := n * 2;\n"
      "end;\n\nbegin\n  i := 1;\n  i := 2;\nend.");
  Design([&](TktxDesignerForm* form) {
    ShowCode(form);
    ModalWatcher<TktxEvaluateForm> prompt([](TktxEvaluateForm* f) {
      UserClick(f->ExpressionE);
      UserType("Twice(i) + 1");
      UserKey(Qt::Key_Return);
    });
    UserClick(form->WatchForm()->AddB);
    ASSERT_EQ(prompt.Count(), 1);
    std::vector<Integer> stops;
    std::vector<AnsiString> watches;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
      if (!form->Debugger()->Paused())
        return;
      // More stops than the run has lines: it is ended.
      if (stops.size() == 4) {
        UserKey(Qt::Key_F2, Qt::ControlModifier);
        return;
      }
      stops.push_back(form->CodeWindow()->ActiveLine());
      watches.push_back(form->WatchForm()->WatchLB->Items()->Strings(0));
      UserKey(stops.size() == 1 ? Qt::Key_F7 : Qt::Key_F9);
    });
    AnswerNextDialog(Answer(mrOk));
    driver.start(0);
    UserKey(Qt::Key_F7);
    driver.stop();
    EXPECT_EQ(PendingDialogAnswers(), 1)
        << "the run ended with an error box: " << AnsiToUtf8(LastShownDialog().Text);
    ClearDialogAnswers();
    EXPECT_EQ(stops, (std::vector<Integer>{8, 9}));
    EXPECT_EQ(watches, (std::vector<AnsiString>{"Twice(i) + 1: 1", "Twice(i) + 1: 3"}));
    EXPECT_FALSE(form->Debugger()->Running());
    EXPECT_FALSE(Report.Terminated());
  });
}

// Ctrl+F7 while the run waits, an expression typed that raises there: the
// window stays open and evaluates the next expression, and the run goes on
// to its end with the report's errors as they were.
TEST_F(CodePageUseTest, AnExpressionThatRaisesInTheEvaluateWindowLeavesTheRunGoing) {
  PrepareCountingRun();
  Design([&](TktxDesignerForm* form) {
    TktxSyntaxMemo* code = ShowCode(form);
    CaretTo(code, 1, 4);
    std::vector<AnsiString> results;
    bool stillOpen = false;
    ModalWatcher<TktxEvaluateForm> evaluate([&](TktxEvaluateForm* f) {
      for (const char* expression : {"10 div (i - 1)", "i + 10"}) {
        UserKey(Qt::Key_Home);
        UserKey(Qt::Key_End, Qt::ShiftModifier);
        UserType(expression);
        UserKey(Qt::Key_Return);
        results.push_back(f->ResultM->Text());
      }
      stillOpen = f->Visible();
      UserKey(Qt::Key_Escape);
    });
    bool stopped = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
      if (!form->Debugger()->Paused() || stopped)
        return;
      stopped = true;
      UserKey(Qt::Key_F7, Qt::ControlModifier);
      UserKey(Qt::Key_F9);
    });
    AnswerNextDialog(Answer(mrOk));
    AnswerNextDialog(Answer(mrOk));
    driver.start(0);
    UserKey(Qt::Key_F4);
    driver.stop();
    const Integer boxes = 2 - PendingDialogAnswers();
    ClearDialogAnswers();
    ASSERT_TRUE(stopped) << "the run did not stop at the caret";
    EXPECT_EQ(evaluate.Count(), 1);
    EXPECT_TRUE(stillOpen) << "the error closed the evaluate window";
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1], "11") << "the window did not evaluate after the error";
    EXPECT_LE(boxes, 1) << "more than the one error was told";
    EXPECT_FALSE(form->Debugger()->Running());
    EXPECT_EQ(Report.Errors->Text(), "");
    EXPECT_FALSE(Report.Terminated()) << "the error ended the run";
  });
}

// The completion list on the screen at the caret, 100 by 300 pixels, opened
// twice: a double click on an entry in the middle of the list inserts that
// entry; Escape closes the second list and leaves the code as it was.
TEST_F(CodePageUseTest, TheCompletionListShowsAtTheCaretAndTakesADoubleClick) {
  Report.ScriptText()->SetText("begin\n  Memo1.\nend."_a);
  Design([&](TktxDesignerForm* form) {
    TktxSyntaxMemo* code = ShowCode(form);
    CaretTo(code, 9, 2);
    for (const bool choose : {true, false}) {
      SCOPED_TRACE(choose ? "double click" : "Escape");
      UserKey(Qt::Key_Space, Qt::ControlModifier);
      TListBox* list = code->CompletionList();
      ASSERT_NE(list, nullptr) << "no completion list";
      ASSERT_TRUE(ShownOnScreen(list, "the completion list"));
      TCustomForm* popup = code->CompletionForm();
      const TPoint caret = code->ClientToScreen(
          TPoint{(code->GetPos().X - 1 - code->LeftCol()) * code->CharWidth() + code->GutterWidth(),
                 (code->GetPos().Y - code->TopLine()) * code->LineHeight()});
      EXPECT_EQ(ScreenEdges(popup).first, caret.X);
      EXPECT_EQ(popup->Width(), 100);
      EXPECT_EQ(popup->Height(), 300);
      if (!choose) {
        UserKey(Qt::Key_Escape);
        Application->ProcessMessages();
        EXPECT_EQ(code->CompletionForm(), nullptr);
        break;
      }
      const Integer middle = list->Items()->Count() / 2;
      const AnsiString entry = list->Items()->Strings(middle);
      size_t end = 0;
      while (end < entry.size() &&
             (std::isalnum(static_cast<unsigned char>(entry[end])) || entry[end] == '_'))
        ++end;
      list->SetTopIndex(middle);
      const TRect item = list->ItemRect(middle);
      // The double click closes the list: its release is the editor's.
      UserMouse(list, QEvent::MouseMove, item.Left + 30, item.Top + item.Height() / 2);
      UserDoubleClickPress(list, item.Left + 30, item.Top + item.Height() / 2);
      Application->ProcessMessages();
      EXPECT_EQ(code->CompletionForm(), nullptr);
      const AnsiString word = entry.substr(0, end);
      EXPECT_EQ(code->Lines()->Strings(1).substr(0, 8 + word.size()), "  Memo1." + word)
          << "the entry double-clicked: " << entry;
      UserKey(Qt::Key_Z, Qt::ControlModifier);
      EXPECT_EQ(code->Lines()->Strings(1), "  Memo1.");
      CaretTo(code, 9, 2);
    }
    EXPECT_EQ(code->Lines()->Strings(1), "  Memo1.");
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// The start of a name typed, completed, then more typed: Ctrl+Z takes back
// the typing after the completion, then the completion leaving what was typed
// before it, then that typing.
TEST_F(CodePageUseTest, UndoAfterACompletionKeepsWhatWasTyped) {
  Report.ScriptText()->SetText("begin\n\nend."_a);
  Design([&](TktxDesignerForm* form) {
    TktxSyntaxMemo* code = ShowCode(form);
    CaretTo(code, 1, 2);
    UserType("  x := Memo1.fo");
    UserKey(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_NE(code->CompletionList(), nullptr);
    UserKey(Qt::Key_Down);
    UserKey(Qt::Key_Return);
    ASSERT_EQ(code->Lines()->Strings(1), "  x := Memo1.Font");
    UserType(" + 1;");
    ASSERT_EQ(code->Lines()->Strings(1), "  x := Memo1.Font + 1;");
    UserKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(code->Lines()->Strings(1), "  x := Memo1.Font")
        << "the completion went with the typing after it";
    UserKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(code->Lines()->Strings(1), "  x := Memo1.fo")
        << "the typing went with the completion";
    UserKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(code->Lines()->Strings(1), "");
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// Completion chosen twice in the middle of one line, the start typed before
// the caret completed each time while the rest of the line stays; a routine
// gets its brackets with the caret between them; Ctrl+Z takes the
// completions back one at a time. The same on a C++Script line whose
// Cyrillic string holds a dot and a bracket.
TEST_F(CodePageUseTest, CompletionInTheMiddleOfALineTwiceAndUndoneStepByStep) {
  struct TLanguageCase {
    const char* language;
    AnsiString script;
    AnsiString line;
    Integer firstCaret;
    AnsiString afterFirst;
    AnsiString afterSecond;
  };
  const TLanguageCase cases[] = {
      {"PascalScript", "begin\n  x := Memo1.fo + Memo1.le;\nend."_a,
       "  x := Memo1.fo + Memo1.le;"_a, 16, "  x := Memo1.Font + Memo1.le;"_a,
       "  x := Memo1.Font + Memo1.Left;"_a},
      {"C++Script", "{\n  s = \"а.б(\" + Memo1.fo + Memo1.le;\n}"_a,
       "  s = \"а.б(\" + Memo1.fo + Memo1.le;"_a, 24, "  s = \"а.б(\" + Memo1.Font + Memo1.le;"_a,
       "  s = \"а.б(\" + Memo1.Font + Memo1.Left;"_a},
  };
  for (const TLanguageCase& c : cases) {
    SCOPED_TRACE(c.language);
    Report.ScriptLanguage = c.language;
    Report.ScriptText()->SetText(c.script);
    Design([&](TktxDesignerForm* form) {
      TktxSyntaxMemo* code = ShowCode(form);
      ASSERT_EQ(code->Lines()->Strings(1), c.line);
      auto complete = [&](const char* word) {
        UserKey(Qt::Key_Space, Qt::ControlModifier);
        TListBox* list = code->CompletionList();
        ASSERT_NE(list, nullptr) << "no completion list";
        ASSERT_GT(list->Items()->Count(), 0) << "nothing listed for " << word;
        UserKey(Qt::Key_Down);
        while (list->ItemIndex() + 1 < list->Items()->Count() &&
               list->Items()->Strings(list->ItemIndex()).rfind(word, 0) != 0)
          UserKey(Qt::Key_Down);
        ASSERT_EQ(list->Items()->Strings(list->ItemIndex()).rfind(word, 0), 0u) << word;
        UserKey(Qt::Key_Return);
        Application->ProcessMessages();
        EXPECT_EQ(code->CompletionForm(), nullptr);
      };
      CaretTo(code, c.firstCaret, 2);
      complete("Font");
      EXPECT_EQ(code->Lines()->Strings(1), c.afterFirst);
      EXPECT_EQ(code->GetPos().X, c.firstCaret + 2);
      UserKey(Qt::Key_End);
      UserKey(Qt::Key_Left);
      complete("Left");
      EXPECT_EQ(code->Lines()->Strings(1), c.afterSecond);
      EXPECT_EQ(code->GetPos().X, Integer(c.afterSecond.size()));

      UserKey(Qt::Key_Z, Qt::ControlModifier);
      EXPECT_EQ(code->Lines()->Strings(1), c.afterFirst) << "the first undo";
      UserKey(Qt::Key_Z, Qt::ControlModifier);
      EXPECT_EQ(code->Lines()->Strings(1), c.line) << "the second undo";

      // A routine: its brackets, the caret between them.
      UserKey(Qt::Key_End);
      UserKey(Qt::Key_Return);
      UserType("Engine.sh");
      complete("ShowBand");
      EXPECT_EQ(Trim(code->Lines()->Strings(2)), "Engine.ShowBand()");
      EXPECT_EQ(code->GetPos().X, Integer(code->Lines()->Strings(2).size()));
      EXPECT_EQ(form->ModalResult(), mrNone);
    });
  }
}

// Ctrl+Space after a dotted name lists the members of what the name comes
// to: after "Memo1.Font." those of the font, not of the text object; after
// the start of a member's name those it begins, and the chosen one takes
// its place.
TEST_F(CodePageUseTest, CompletionAfterADottedNameListsTheMembersOfItsLastPart) {
  Report.ScriptText()->SetText("begin\n\nend."_a);
  Design([&](TktxDesignerForm* form) {
    TktxSyntaxMemo* code = ShowCode(form);
    struct TCompletionCase {
      const char* typed;
      const char* listed;
      const char* notListed;
    };
    const TCompletionCase cases[] = {
        {"", "Memo1 : TktxMemoView", "Engine"}, {"Report.", "Engine", "Size"},
        {"engine.", "FreeSpace", "Size"},       {"Memo1.", "Font", "Size"},
        {"Memo1.Font.", "Size", "Left"},        {"Memo1.Fo", "Font", "Left"},
        {"Memo1.font.na", "Name", "Size"},      {"Engine.Fr", "FreeSpace", "NewPage"},
    };
    for (const TCompletionCase& c : cases) {
      SCOPED_TRACE(c.typed);
      CaretTo(code, 1, 2);
      UserKey(Qt::Key_End, Qt::ShiftModifier);
      UserType(AnsiString("  x := ") + c.typed);
      UserKey(Qt::Key_Space, Qt::ControlModifier);
      TListBox* list = code->CompletionList();
      ASSERT_NE(list, nullptr) << "no completion list";
      auto listed = [list](const char* word) {
        for (Integer i = 0; i < list->Items()->Count(); ++i)
          if (list->Items()->Strings(i).rfind(word, 0) == 0)
            return true;
        return false;
      };
      EXPECT_TRUE(listed(c.listed));
      EXPECT_FALSE(listed(c.notListed));
      UserKey(Qt::Key_Escape);
      Application->ProcessMessages();
      EXPECT_EQ(code->CompletionForm(), nullptr);
    }

    CaretTo(code, 1, 2);
    UserKey(Qt::Key_End, Qt::ShiftModifier);
    UserType("  x := Memo1.fo");
    UserKey(Qt::Key_Space, Qt::ControlModifier);
    TListBox* list = code->CompletionList();
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->Items()->Count(), 0);
    ASSERT_EQ(list->Items()->Strings(0).rfind("Font", 0), 0u) << list->Items()->Strings(0);
    UserKey(Qt::Key_Down);
    UserKey(Qt::Key_Return);
    Application->ProcessMessages();
    EXPECT_EQ(code->CompletionForm(), nullptr);
    EXPECT_EQ(TrimRight(code->Lines()->Strings(1)), "  x := Memo1.Font");
  });
}

// The code toolbar's buttons clicked: the breakpoint toggled on the caret's
// line, Run stops there, Step goes on to the next line, Evaluate takes the
// selected name, Stop ends the run. While the script waits the window
// neither closes nor changes to another page; afterwards the report is back
// as it was and the breakpoint stays.
TEST_F(CodePageUseTest, TheToolbarDrivesTheDebuggerAndTheWindowHoldsWhileTheScriptWaits) {
  PrepareCountingRun();
  Design([&](TktxDesignerForm* form) {
    TktxSyntaxMemo* code = ShowCode(form);
    CaretTo(code, 1, 4);
    for (const bool set : {true, false, true}) {
      UserClick(form->BreakPointB);
      ASSERT_EQ(code->IsBreakpoint(4), set);
    }
    std::vector<Integer> stops;
    AnsiString proposed, evaluated;
    ModalWatcher<TktxEvaluateForm> evaluate([&](TktxEvaluateForm* f) {
      proposed = f->ExpressionE->Text();
      UserKey(Qt::Key_Return);
      evaluated = f->ResultM->Text();
      UserKey(Qt::Key_Escape);
    });
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
      if (!form->Debugger()->Paused() || (!stops.empty() && stops.back() == code->ActiveLine()))
        return;
      stops.push_back(code->ActiveLine());
      if (stops.size() == 1) {
        SystemCloseRequest(form->Handle());
        ClickTab(form, 2);
        EXPECT_EQ(form->Page, nullptr) << "another page was shown while the script waits";
        EXPECT_TRUE(form->Visible()) << "the window closed while the script waits";
        EXPECT_EQ(form->ModalResult(), mrNone);
        UserClick(form->StepScriptB);
        return;
      }
      // The name at the caret, selected with Shift+Right.
      UserKey(Qt::Key_Right, Qt::ShiftModifier);
      UserClick(form->EvaluateB);
      UserClick(form->StopScriptB);
    });
    driver.start(0);
    UserClick(form->RunScriptB);
    driver.stop();
    EXPECT_EQ(stops, (std::vector<Integer>{4, 5}));
    EXPECT_EQ(evaluate.Count(), 1);
    EXPECT_EQ(proposed, "i");
    EXPECT_EQ(evaluated, "2");
    EXPECT_FALSE(form->Debugger()->Running());
    EXPECT_EQ(code->ActiveLine(), -1);
    EXPECT_TRUE(code->IsBreakpoint(4));
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
  ASSERT_EQ(Report.PagesCount(), 2);
  EXPECT_EQ(Report.Pages(1)->Name(), "Page1");
  EXPECT_NE(Report.FindObject("Memo1"), nullptr) << "the report was not restored after the run";
}

// F4, F5, F7 and F8 do nothing on a report page. On the code page F7 with
// no breakpoints stops on the first line that runs; F9 then runs on without
// stopping, and F9 alone runs the report through.
TEST_F(CodePageUseTest, TheDebuggersKeysActOnlyOnTheCodePage) {
  PrepareCountingRun();
  Design([&](TktxDesignerForm* form) {
    TktxSyntaxMemo* code = form->CodeWindow();
    std::vector<Integer> stops;
    bool goOn = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
      if (!form->Debugger()->Paused() || (!stops.empty() && stops.back() == code->ActiveLine()))
        return;
      stops.push_back(code->ActiveLine());
      if (goOn)
        UserKey(Qt::Key_F9);
      else
        UserKey(Qt::Key_F2, Qt::ControlModifier);
    });
    driver.start(0);
    UserClick(form->Workspace());
    ASSERT_NE(form->Page, nullptr);
    for (const int key : {Qt::Key_F4, Qt::Key_F5, Qt::Key_F7, Qt::Key_F8})
      UserKey(key);
    EXPECT_TRUE(stops.empty()) << "a debugger key ran the script from a page";
    EXPECT_FALSE(code->IsBreakpoint(code->GetPos().Y)) << "F5 set a breakpoint from a page";
    EXPECT_NE(form->Page, nullptr);

    ShowCode(form);
    goOn = true;
    UserKey(Qt::Key_F7);
    EXPECT_EQ(stops, (std::vector<Integer>{3}));
    EXPECT_FALSE(form->Debugger()->Running());
    UserKey(Qt::Key_F9);
    EXPECT_EQ(stops, (std::vector<Integer>{3})) << "a run without breakpoints stopped";
    EXPECT_FALSE(form->Debugger()->Running());
    driver.stop();
  });
}

// Each language chosen in the code toolbar's box (turned with Down and the
// question answered Yes) makes the script dialogs offer its files: a name
// saved without extension gets the language's.
TEST_F(CodePageUseTest, TheScriptDialogsFollowTheChosenLanguage) {
  const std::map<AnsiString, AnsiString> extensions = {
      {"PascalScript", "pas"}, {"C++Script", "cpp"}, {"JScript", "js"}, {"BasicScript", "vb"}};
  std::vector<AnsiString> visited;
  Design([&](TktxDesignerForm* form) {
    ShowCode(form);
    TComboBox* languages = form->LangCB;
    UserClick(languages, languages->Width() / 3, languages->Height() / 2);
    if (languages->DroppedDown())
      UserKey(Qt::Key_Escape);
    const Integer count = languages->Items()->Count();
    ASSERT_GE(count, 4);
    const Integer first = languages->ItemIndex();
    for (Integer n = 0; n < count; ++n) {
      const Integer i = (first + n) % count;
      if (n > 0) {
        AnswerNextDialog(Answer(mrYes));
        UserKey(i == 0 ? Qt::Key_Home : Qt::Key_Down);
      }
      const AnsiString language = Report.ScriptLanguage;
      SCOPED_TRACE(language);
      ASSERT_EQ(languages->Items()->Strings(i), language) << "the language was not taken";
      const auto known = extensions.find(language);
      const AnsiString name = Folder() + "скрипт"_a + IntToStr(i);
      AnswerNextDialog(Answer(mrOk, name));
      UserClick(form->SaveScriptB);
      EXPECT_EQ(PendingDialogAnswers(), 0);
      const AnsiString expected = known == extensions.end() ? name : name + "." + known->second;
      visited.push_back(language);
      EXPECT_TRUE(FileExists(expected)) << "no file " << AnsiToUtf8(expected);
      // The focus is back on the box for the next language.
      UserClick(languages, languages->Width() / 3, languages->Height() / 2);
      if (languages->DroppedDown())
        UserKey(Qt::Key_Escape);
    }
  });
  EXPECT_EQ(visited.size(), 4u) << "not every language was chosen";
}

// A language chosen in the box and the question answered No, twice: the
// script, the language and the box stay as they were, the report unchanged.
// The toolbar's buttons tell what they do in Russian.
TEST_F(CodePageUseTest, ALanguageRefusedKeepsTheScript) {
  Report.ScriptText()->SetText("begin\n  ShowMessage('Итого');\nend."_a);
  Design([&](TktxDesignerForm* form) {
    TktxSyntaxMemo* code = ShowCode(form);
    const AnsiString script = code->Lines()->Text();
    const AnsiString language = Report.ScriptLanguage;
    form->SetModified(false);
    TComboBox* languages = form->LangCB;
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      UserClick(languages, languages->Width() / 3, languages->Height() / 2);
      if (languages->DroppedDown())
        UserKey(Qt::Key_Escape);
      AnswerNextDialog(Answer(mrNo));
      UserKey(languages->ItemIndex() == 0 ? Qt::Key_Down : Qt::Key_Home);
      EXPECT_EQ(PendingDialogAnswers(), 0) << "no question";
      EXPECT_EQ(LastShownDialog().Text, "Это очистит весь код. Продолжить?"_a);
      EXPECT_EQ(Report.ScriptLanguage, language);
      EXPECT_EQ(languages->Text(), language);
      EXPECT_EQ(code->Lines()->Text(), script);
      EXPECT_FALSE(form->Modified);
    }
    const std::pair<TToolButton*, const char*> hints[] = {
        {form->OpenScriptB, "Открыть скрипт"}, {form->SaveScriptB, "Сохранить скрипт"},
        {form->RunScriptB, "Запустить отчет"}, {form->RunToCursorB, "Выполнить до текущей позиции"},
        {form->StepScriptB, "Отладка"},        {form->StopScriptB, "Остановить"},
        {form->EvaluateB, "Вычислить"},        {form->BreakPointB, "Точка останова"},
    };
    for (const auto& [button, hint] : hints)
      EXPECT_EQ(button->Hint().rfind(Utf8ToAnsi(hint), 0), 0u) << hint;
    EXPECT_EQ(form->LangL->Caption(), "Язык:"_a);
  });
}

// With no datasets in the report the data tree says so; a double click on
// that text opens the report data dialog from a page, and on the code page
// inserts nothing and opens nothing.
TEST_F(CodePageUseTest, ADoubleClickOnTheEmptyDataTreeOpensTheReportDataOnlyFromAPage) {
  Design([&](TktxDesignerForm* form) {
    TktxDataTreeForm* tree = form->DataTree();
    tree->ShowTab(0);
    Application->ProcessMessages();
    ASSERT_TRUE(tree->NoDataPn->Visible()) << "the data tree does not say it has no data";
    TLabel* noData = tree->NoDataL;
    const Integer x = noData->Width() / 2, y = noData->Height() / 2;
    for (const bool codePage : {false, true}) {
      SCOPED_TRACE(codePage ? "code page" : "page");
      TktxSyntaxMemo* code = codePage ? ShowCode(form) : nullptr;
      const AnsiString before = form->CodeWindow()->Lines()->Text();
      ModalWatcher<TktxReportDataForm> dialog([](TktxReportDataForm* f) { UserClick(f->CancelB); });
      UserDoubleClick(noData, x, y);
      EXPECT_EQ(dialog.Count(), codePage ? 0 : 1);
      EXPECT_EQ(form->CodeWindow()->Lines()->Text(), before);
      EXPECT_EQ(form->Page == nullptr, code != nullptr);
      EXPECT_EQ(form->ModalResult(), mrNone);
    }
  });
}

// F9 pressed on a report page runs the report; its stop on a breakpoint
// brings the code page forward with the caret on the line, and F9 there
// lets the run finish.
TEST_F(CodePageUseTest, AStopDuringARunFromAPageShowsTheCodePage) {
  PrepareCountingRun();
  Design([&](TktxDesignerForm* form) {
    TktxSyntaxMemo* code = ShowCode(form);
    CaretTo(code, 1, 4);
    UserKey(Qt::Key_F5);
    ASSERT_TRUE(code->IsBreakpoint(4));
    UserKey(Qt::Key_Home, Qt::ControlModifier);
    ClickTab(form, 2);
    ASSERT_NE(form->Page, nullptr);
    std::vector<Integer> stops;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
      if (!form->Debugger()->Paused() || !stops.empty())
        return;
      stops.push_back(code->ActiveLine());
      EXPECT_EQ(form->Page, nullptr) << "the code page was not shown at the stop";
      EXPECT_EQ(code->GetPos().Y, 4) << "the caret is not on the line";
      UserKey(Qt::Key_F9);
    });
    driver.start(0);
    UserKey(Qt::Key_F9);
    driver.stop();
    EXPECT_EQ(stops, (std::vector<Integer>{4}));
    EXPECT_FALSE(form->Debugger()->Running());
    EXPECT_EQ(code->ActiveLine(), -1);
  });
}

}  // namespace

// A stop in a handler of the report's dialog, which is up modally: the
// designer is enabled again and has the keyboard, F9 there goes on, and the
// dialog has it back afterwards, so the next key typed into it stops again.
TEST_F(CodePageUseTest, AStopWhileTheReportsDialogIsUpGivesTheDesignerTheKeys) {
  auto* dialog = new TktxDialogPage(&Report);
  dialog->SetName("PeriodDialog");
  dialog->SetCaption("Период"_a);
  dialog->SetBounds(100, 100, 300, 140);
  dialog->OnKeyPress = "YearKey";
  auto* entry = new TktxDialogControl(dialog);
  auto edit = std::make_unique<TEdit>(nullptr);
  TEdit* year = edit.get();
  entry->SetControl(std::move(edit));
  entry->SetParent(dialog);
  entry->SetName("YearE");
  entry->SetBounds(10, 10, 200, 24);
  year->SetText("");
  auto* ok = new TktxDialogControl(dialog);
  auto button = std::make_unique<TButton>(nullptr);
  TButton* okButton = button.get();
  okButton->SetModalResult(mrOk);
  ok->SetControl(std::move(button));
  ok->SetParent(dialog);
  ok->SetName("OkB");
  ok->SetCaption("ОК"_a);
  ok->SetBounds(10, 50, 75, 25);
  Report.ScriptText()->SetText(
      "procedure YearKey(Sender: Variant; var Key: String);\nbegin\n  Key := '7';\nend;\n"
      "begin\nend.");
  // The dialog's wrapped controls stay as the run leaves them, and the
  // designer can read its copy of the report back: the program registers
  // no dialog control classes of its own.
  Report.EngineOptions()->DestroyForms = false;
  RegisterClass<TktxDialogControl>();
  struct TUnregister {
    ~TUnregister() { UnRegisterClass(TktxDialogControl::StaticClass()); }
  } unregister;
  Report.OldStyleProgress = true;
  Clients->RangeEnd = reCount;
  Clients->RangeEndCount = 1;
  Design([&](TktxDesignerForm* form) {
    TktxSyntaxMemo* code = ShowCode(form);
    CaretTo(code, 1, 3);
    UserKey(Qt::Key_F5);
    ASSERT_TRUE(code->IsBreakpoint(3));
    Integer stops = 0;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
      if (!form->Debugger()->Paused() || code->ActiveLine() != 3 || stops < 0)
        return;
      ++stops;
      EXPECT_TRUE(form->Enabled()) << "the designer stayed disabled at the stop";
      EXPECT_TRUE(code->Focused()) << "the code did not get the keyboard at the stop";
      stops = -stops;  // one F9 per stop
      UserKey(Qt::Key_F9);
      stops = -stops;
    });
    driver.start(0);
    std::vector<AnsiString> typed;
    ModalWatcher<TktxDialogForm> reader([&](TktxDialogForm* f) {
      UserClick(year, 4);
      for (const char* key : {"1", "2"}) {
        UserType(key);
        EXPECT_EQ(Screen->ActiveForm(), f) << "the dialog did not get the keyboard back";
        typed.push_back(year->Text());
      }
      UserClick(okButton);
    });
    UserKey(Qt::Key_F9);
    driver.stop();
    EXPECT_EQ(reader.Count(), 1);
    EXPECT_EQ(stops, 2);
    EXPECT_EQ(typed, (std::vector<AnsiString>{"7", "77"}));
    EXPECT_FALSE(form->Debugger()->Running());
  });
}
