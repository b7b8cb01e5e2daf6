// The designer's code page without its window: the script file settings per
// language, code completion over the report's objects and the script's
// classes, and the debugger that runs the report with the script stopping
// on breakpoints or line by line.
#pragma once

#include <functional>

#include "platform/runtime/Strings.h"

class TktxReport;
class TktxSyntaxMemo;
class TmvScript;

// The script open and save dialogs' filter index and default extension for
// a language.
struct TktxScriptFileSettings {
  Integer FilterIndex;
  AnsiString DefaultExt;
};
TktxScriptFileSettings ktxScriptFileSettings(const AnsiString& language);

// The completion proposals for the dotted expression text before the
// caret, those that begin with its last part; list is left alone when
// nothing is known of the parts before.
void ktxGetCodeCompletionList(TktxReport* report, const AnsiString& text, TStrings* list);

// The command that starts or continues a run.
enum class TktxDebugCommand { dcRun, dcStep, dcRunToCursor };
using enum TktxDebugCommand;

class TktxScriptDebugger {
 public:
  TktxScriptDebugger(TktxReport* report, TktxSyntaxMemo* editor);

  // Supplied by the designer window: previewing the report (which compiles
  // and runs the script and restores the report afterwards), bringing the
  // window and its code page forward at a stop, and evaluating the watches.
  std::function<void()> Preview;
  std::function<void()> ShowCodePage;
  std::function<void()> EvaluateWatches;

  bool Running() const { return FRunning; }
  bool Paused() const { return FPaused; }
  bool Stepping() const { return FStepping; }

  // Starts a run, or continues the paused one.
  void Run(TktxDebugCommand command);
  // Runs up to the caret's line.
  void RunToCursor();
  void ToggleBreakpoint();
  void Stop();
  // The script's line notification: stops there when it should, and waits
  // (processing messages) until the run is continued or stopped.
  void RunLine(const AnsiString& position);
  // Evaluates the watches, leaving no new errors in the report's list.
  void UpdateWatches();

 private:
  bool HasBreakpoints() const;
  void SetLineNotification(bool on);

  TktxReport* FReport;
  TktxSyntaxMemo* FEditor;
  bool FRunning = false;
  bool FPaused = false;
  bool FStepping = false;
  bool FFirstStop = false;
};
