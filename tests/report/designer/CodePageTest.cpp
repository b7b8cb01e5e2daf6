/*
 * Runs a six-line script under the debugger and checks where it stops and what state it leaves,
 * then checks the file settings of each script language and the code completion list. Run comes
 * back only after the script has ended, so a test queues its commands in Next before the call.
 * Preview compiles and executes the editor's text; EvaluateWatches records each stop in Stops and
 * posts the next queued command.
 */
#include <gtest/gtest.h>

#include <QTimer>

#include "platform/runtime/SysUtils.h"
#include "platform/ui/Forms.h"
#include "report/designer/ktxCodePage.h"
#include "report/designer/ktxSyntaxMemo.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxReport.h"
#include "script/Script.h"

namespace {

// A report whose preview runs the code editor's script, and a debugger
// driven by what the test queues for each stop.
class ScriptDebugging : public testing::Test {
 protected:
  void SetUp() override {
    Editor = new TktxSyntaxMemo(&Form);
    Editor->SetParent(&Form);
    Editor->SetBounds(0, 0, 400, 300);
    Form.Show();
    TStringList code;
    for (const char* line :
         {"var i: Integer;", "begin", "  i := 1;", "  i := 2;", "  i := 3;", "end."})
      code.Add(line);
    Editor->SetLines(&code);

    Debugger = std::make_unique<TktxScriptDebugger>(&Report, Editor);
    Debugger->Preview = [this] {
      TmvScript* script = Report.Script();
      script->Clear();
      script->SetLines(Editor->Lines());
      // A failed compile leaves only this lambda, so the script is not executed but the test
      // itself goes on.
      ASSERT_TRUE(script->Compile()) << script->LastError;
      script->Execute();
    };
    // Called at each stop once the editor shows the line.
    Debugger->EvaluateWatches = [this] {
      Stops.push_back(Editor->ActiveLine());
      EXPECT_EQ(Editor->GetPos().Y, Editor->ActiveLine());
      // A stop with nothing queued gets no command, so a test needs one entry in Next for each
      // stop it expects.
      if (Next.empty())
        return;
      std::function<void()> action = Next.front();
      Next.erase(Next.begin());
      // Posted rather than called, so that the command arrives from the event loop after this
      // callback has returned, as a user's command would. The action is copied because its entry
      // is already erased.
      QTimer::singleShot(0, [action] { action(); });
    };
  }

  TForm Form{nullptr};
  TktxReport Report{nullptr};
  TktxSyntaxMemo* Editor = nullptr;
  // Declared after Form and Report, so it is destroyed before the report and the editor it was
  // given.
  std::unique_ptr<TktxScriptDebugger> Debugger;
  std::vector<Integer> Stops;
  std::vector<std::function<void()>> Next;
};

TEST_F(ScriptDebugging, RunWithoutBreakpointsDoesNotStop) {
  Debugger->Run(dcRun);
  EXPECT_TRUE(Stops.empty());
  EXPECT_FALSE(Debugger->Running());
}

TEST_F(ScriptDebugging, StepStopsOnEachLineUntilRunContinuesFreely) {
  Next = {[this] { Debugger->Run(dcStep); }, [this] { Debugger->Run(dcRun); }};
  Debugger->Run(dcStep);
  EXPECT_EQ(Stops, (std::vector<Integer>{3, 4}));
  // The first stop marked the lines that hold statements.
  EXPECT_TRUE(Editor->IsRunLine(3));
  EXPECT_TRUE(Editor->IsRunLine(5));
  EXPECT_EQ(Editor->ActiveLine(), -1);
  EXPECT_EQ(Report.Script()->OnRunLine, nullptr);
}

TEST_F(ScriptDebugging, RunToCursorStopsOnceAndBreakpointsStopARun) {
  Editor->SetPos(1, 5);
  Next = {[this] { Debugger->Run(dcRun); }};
  Debugger->RunToCursor();
  EXPECT_EQ(Stops, (std::vector<Integer>{5}));
  EXPECT_FALSE(Editor->IsBreakpoint(5));

  Stops.clear();
  Editor->SetPos(1, 4);
  Debugger->ToggleBreakpoint();
  Next = {[this] { Debugger->Run(dcRun); }};
  Debugger->Run(dcRun);
  EXPECT_EQ(Stops, (std::vector<Integer>{4}));
  EXPECT_TRUE(Editor->IsBreakpoint(4));
}

TEST_F(ScriptDebugging, StopWhilePausedEndsTheRun) {
  Next = {[this] { Debugger->Stop(); }};
  // Stopping may or may not surface as EAbort; either way the state checked below must hold.
  try {
    Debugger->Run(dcStep);
  } catch (const EAbort&) {
  }
  EXPECT_EQ(Stops, (std::vector<Integer>{3}));
  EXPECT_FALSE(Debugger->Running());
  EXPECT_FALSE(Debugger->Paused());
  EXPECT_EQ(Editor->ActiveLine(), -1);
  EXPECT_TRUE(Report.Terminated());
}

TEST_F(ScriptDebugging, WatchesLeaveNoErrorsBehind) {
  // The report keeps its errors sorted: the new one does not come last.
  Report.Errors->Add("старая ошибка"_a);
  // Stands in for a watch that fails. Its text sorts before the old error, so removing merely the
  // last entry would drop the wrong one.
  Debugger->EvaluateWatches = [this] { Report.Errors->Add("ошибка наблюдения"_a); };
  Debugger->UpdateWatches();
  ASSERT_EQ(Report.Errors->Count(), 1);
  EXPECT_EQ(Report.Errors->Strings(0), "старая ошибка"_a);
}

TEST(CodePage, ScriptFileSettingsAndCompletion) {
  struct Case {
    const char* language;
    Integer index;
    const char* ext;
  } cases[] = {{"pascalscript", 1, "pas"},
               {"C++Script", 2, "cpp"},
               {"JScript", 3, "js"},
               {"BasicScript", 4, "vb"},
               {"SQL", 5, ""}};
  for (const Case& c : cases) {
    const TktxScriptFileSettings s = ktxScriptFileSettings(c.language);
    EXPECT_EQ(s.FilterIndex, c.index) << c.language;
    EXPECT_EQ(s.DefaultExt, c.ext) << c.language;
  }

  TktxReport report(nullptr);
  auto* page = new TktxReportPage(&report);
  page->SetName("Page1");
  auto* memo = new TktxMemoView(page);
  memo->SetName("Memo1");
  TStringList list;
  // An empty text lists the report's named objects as "Name : Class".
  ktxGetCodeCompletionList(&report, "", &list);
  EXPECT_NE(list.IndexOf("Memo1 : TktxMemoView"), -1);
  EXPECT_NE(list.IndexOf("Page1 : TktxReportPage"), -1);

  // The script knows the text object's class as the report's script
  // modules register it.
  report.Script()->DeclareClass(TktxMemoView::StaticClass(), "TktxView");
  ktxGetCodeCompletionList(&report, "Memo1.", &list);
  ASSERT_GT(list.Count(), 0);
  bool hasProperty = false;
  // Each entry carries its kind as a number in the object pointer, hence the cast; rfind from
  // position 0 tests for a prefix.
  for (Integer i = 0; i < list.Count(); ++i)
    if (list.Strings(i).rfind("Left", 0) == 0)
      hasProperty = reinterpret_cast<intptr_t>(list.Objects(i)) == intptr_t(ckProperty);
  EXPECT_TRUE(hasProperty);
  // The start of a member's name keeps the members it begins.
  ktxGetCodeCompletionList(&report, "memo1.le", &list);
  ASSERT_GT(list.Count(), 0);
  for (Integer i = 0; i < list.Count(); ++i)
    EXPECT_TRUE(SameText(list.Strings(i).substr(0, 2), "Le")) << list.Strings(i);
  ktxGetCodeCompletionList(&report, "Pag", &list);
  // Exactly one entry also proves that the members found by the previous call were cleared.
  EXPECT_EQ(list.Count(), 1);
  EXPECT_NE(list.IndexOf("Page1 : TktxReportPage"), -1);
  // Nothing known: the list stays as it was.
  const Integer before = list.Count();
  ktxGetCodeCompletionList(&report, "Nobody.", &list);
  EXPECT_EQ(list.Count(), before);
}

}  // namespace
