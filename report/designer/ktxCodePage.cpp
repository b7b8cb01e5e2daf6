/*
 * Supports the script page of the report designer with file settings for each language, code
 * completion and a debugger. Completion splits the dotted text, follows the types of its parts
 * through the script's classes and lists the members that fit the last part. The debugger runs the
 * report through the Preview callback; the script reports its lines to RunLine, which holds it in
 * a nested message loop until Run or Stop clears FPaused.
 */
#include "report/designer/ktxCodePage.h"

#include <algorithm>

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Forms.h"
#include "report/designer/ktxEvaluateForm.h"
#include "report/designer/ktxSyntaxMemo.h"
#include "report/engine/ktxReport.h"
#include "script/Contents.h"
#include "script/Items.h"
#include "script/Script.h"
#include "script/ScriptXml.h"

// A language missing from the table gets 5 and an empty extension.
TktxScriptFileSettings ktxScriptFileSettings(const AnsiString& language) {
  static const struct {
    const char* Language;
    TktxScriptFileSettings Settings;
  } kTable[] = {{"PascalScript", {1, "pas"}},
                {"C++Script", {2, "cpp"}},
                {"JScript", {3, "js"}},
                {"BasicScript", {4, "vb"}}};
  for (const auto& row : kTable)
    if (SameText(language, row.Language))
      return row.Settings;
  return {5, ""};
}

// ---------------------------------------------------------------------------
// Completion

namespace {

// There is at least one part, which lets the caller use back() freely. "Memo1.Font.Na" gives
// "Memo1", "Font" and "Na"; "Memo1." gives "Memo1" and an empty part.
std::vector<AnsiString> SplitDotted(const AnsiString& text) {
  std::vector<AnsiString> parts;
  size_t start = 0;
  while (true) {
    const size_t dot = text.find('.', start);
    parts.push_back(
        Trim(text.substr(start, dot == AnsiString::npos ? AnsiString::npos : dot - start)));
    if (dot == AnsiString::npos)
      return parts;
    start = dot + 1;
  }
}

// The class name of the object a dotted expression starts with; empty when
// there is none.
AnsiString StartType(TktxReport* report, const AnsiString& name) {
  const TObject* obj = nullptr;
  // The fixed names are tried first, so they hide a report object of the same name.
  if (SameText(name, "Report"))
    obj = report;
  else if (SameText(name, "Engine"))
    obj = report->Engine();
  else if (SameText(name, "Outline"))
    obj = report->PreviewPages() ? report->PreviewPages()->Outline.get() : nullptr;
  else
    obj = report->FindObject(name);
  return obj ? obj->ClassName() : AnsiString();
}

// A member text of the script's class listing, without its kind word.
std::pair<AnsiString, TktxCompletionKind> CompletionEntry(const AnsiString& text) {
  static const struct {
    const char* Prefix;
    TktxCompletionKind Kind;
  } kPrefixes[] = {{"property ", ckProperty},
                   {"index property ", ckProperty},
                   {"procedure ", ckProcedure},
                   {"function ", ckFunction}};
  // The prefix must stand at the very start, so "index property " is not mistaken for "property ".
  // "function Foo: Integer" yields "Foo: Integer" with ckFunction; text without a known prefix is
  // kept whole as a variable.
  for (const auto& p : kPrefixes)
    if (text.rfind(p.Prefix, 0) == 0)
      return {text.substr(std::char_traits<char>::length(p.Prefix)), p.Kind};
  return {text, ckVariable};
}

}  // namespace

void ktxGetCodeCompletionList(TktxReport* report, const AnsiString& text, TStrings* list) {
  // The last part is the start of the name being typed: the entries are
  // those that begin with it.
  const std::vector<AnsiString> parts = SplitDotted(text);
  const AnsiString& typed = parts.back();
  auto begins = [&typed](const AnsiString& entry) {
    // An empty typed part fits every entry, so a text ending in a dot lists all members.
    return SameText(entry.substr(0, typed.size()), typed);
  };
  if (parts.size() == 1) {
    list->Clear();
    for (TktxComponent* obj : report->AllObjects())
      if (begins(obj->Name()))
        list->Add(obj->Name() + " : " + obj->ClassName());
    return;
  }
  TmvScript* script = report->Script();
  AnsiString type = StartType(report, parts[0]);
  // Only the middle parts are resolved here. For "Memo1.Font.Na" the type starts as Memo1's class,
  // i = 1 replaces it with the type of Font, and the loop ends before "Na", which serves only as
  // the filter. An unknown part empties the type and ends the walk.
  for (size_t i = 1; i + 1 < parts.size() && !type.empty(); ++i) {
    TmvClassVariable* cls = script->FindClass(type);
    TmvCustomVariable* member = cls ? cls->Find(parts[i]) : nullptr;
    type = member ? member->TypeName : AnsiString();
  }
  TmvClassVariable* cls = type.empty() ? nullptr : script->FindClass(type);
  if (!cls)
    return;
  TmvXMLItem members;
  mvAddClassMembersXML(script, cls->ClassRef, &members);
  TStringList sorted;
  // Duplicates are dropped only in a sorted list, so both settings come before the first entry.
  sorted.SetSorted(true);
  sorted.SetDuplicates(dupIgnore);
  for (Integer i = 0; i < members.Count(); ++i) {
    const auto [entry, kind] = CompletionEntry(members.Items(i)->Prop("text"));
    // The kind travels as a number in the object slot. Whoever reads the list must cast it back
    // and never use it as an object.
    if (begins(entry))
      sorted.AddObject(entry, reinterpret_cast<TObject*>(intptr_t(kind)));
  }
  list->Assign(&sorted);
}

// ---------------------------------------------------------------------------
// The debugger

TktxScriptDebugger::TktxScriptDebugger(TktxReport* report, TktxSyntaxMemo* editor)
    : FReport(report), FEditor(editor) {}

bool TktxScriptDebugger::HasBreakpoints() const {
  for (Integer line = 1; line <= FEditor->Lines()->Count(); ++line)
    if (FEditor->IsBreakpoint(line))
      return true;
  return false;
}

void TktxScriptDebugger::SetLineNotification(bool on) {
  // The handler holds this debugger's address, so it must be removed before the debugger goes
  // away.
  if (on)
    FReport->Script()->OnRunLine = [this](TmvScript*, const AnsiString&,
                                          const AnsiString& position) { RunLine(position); };
  else
    FReport->Script()->OnRunLine = nullptr;
}

void TktxScriptDebugger::Run(TktxDebugCommand command) {
  // A call during a run comes while Preview is still at work further up the stack. It only picks
  // how to go on and clears FPaused, which releases the loop in RunLine.
  if (FRunning) {
    FStepping = command == dcStep;
    // RunLine stops at every line when there are no breakpoints, so a plain run without any must
    // switch the notification off.
    if (command == dcRun && !HasBreakpoints())
      SetLineNotification(false);
    FPaused = false;
    return;
  }
  SetLineNotification(command != dcRun || HasBreakpoints());
  FRunning = true;
  FFirstStop = true;
  // The session lasts as long as the Preview call. The second block then resets the run state and
  // removes the marks and one-time breakpoints left in the editor.
  TryFinally(
      [&] {
        if (Preview)
          Preview();
      },
      [&] {
        FRunning = false;
        SetLineNotification(false);
        FEditor->DeleteF4Breakpoints();
        FEditor->SetActiveLine(-1);
      });
}

void TktxScriptDebugger::RunToCursor() {
  // The condition "F4" marks a one-time breakpoint: RunLine deletes it when it is reached, and the
  // end of the run deletes any left over.
  FEditor->AddBreakpoint(FEditor->GetPos().Y, "F4");
  Run(dcRunToCursor);
}

void TktxScriptDebugger::ToggleBreakpoint() {
  FEditor->ToggleBreakpoint(FEditor->GetPos().Y, "");
}

void TktxScriptDebugger::Stop() {
  SetLineNotification(false);
  FReport->Script()->Terminate();
  FReport->SetTerminated(true);
  // Releases a waiting RunLine, with the script and the report already told to end.
  FPaused = false;
}

void TktxScriptDebugger::RunLine(const AnsiString& position) {
  const TPoint at = mvPosToPoint(position);
  // While stepping, or with no breakpoints at all, every reported line stops; otherwise only lines
  // with a breakpoint do.
  if (!FStepping && HasBreakpoints() && !FEditor->IsBreakpoint(at.Y))
    return;
  if (FEditor->GetBreakpointCondition(at.Y) == "F4")
    FEditor->DeleteBreakpoint(at.Y);
  // Done once in each run: marks in the editor the lines that hold statements.
  if (FFirstStop) {
    TmvScript* script = FReport->Script();
    for (Integer line = 1; line <= script->Lines()->Count(); ++line)
      FEditor->SetRunLine(line, script->HasStatementOnLine(line, ""));
    FFirstStop = false;
  }
  // Remembered before the code page comes up, so the focus can go back to this form after the
  // wait.
  TCustomForm* active = Screen->ActiveForm();
  if (ShowCodePage)
    ShowCodePage();
  FEditor->SetActiveLine(at.Y);
  FEditor->SetPos(at.X, at.Y);
  UpdateWatches();

  FPaused = true;
  {
    // A modal window the script put up (the report's dialog page) would
    // keep every key and click from the designer while the script waits.
    const TModalWindowsAside aside(GetParentForm(FEditor));
    // The script stands still because this call has not returned, while messages are still
    // handled, so the commands that clear FPaused can arrive. Ending the application also ends the
    // wait.
    while (FPaused && !Application->Terminated())
      Application->HandleMessage();
  }
  if (active && active->CanFocus())
    active->SetFocus();
}

void TktxScriptDebugger::UpdateWatches() {
  ktxEvaluateLeavingNoErrors(FReport->Errors.get(), [this] {
    if (EvaluateWatches)
      EvaluateWatches();
  });
}
