// The report's run: names and expressions, the script bridge, preparing
// and building the prepared pages, showing, printing and designing, the
// script events of report objects and progress notices.
#include <new>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Forms.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxDataSets.h"
#include "report/engine/ktxEngine.h"
#include "report/engine/ktxPictureView.h"
#include "report/engine/ktxProgress.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxUtils.h"
#include "report/engine/ktxView.h"
#include "script/Designators.h"
#include "script/Expressions.h"
#include "script/Script.h"
#include "script/Statements.h"

namespace {

// Handlers of any waiting window message run inside this call, so state read before it can differ
// afterwards. Without an Application object it does nothing.
void ProcessPendingMessages() {
  if (Application)
    Application->ProcessMessages();
}

// Only the CR LF pair counts; a lone line feed does not. ResolveName uses this to tell plain
// multi-line text in a variable from an expression to calculate.
bool HasLineBreak(const Variant& value) {
  return VarToStr(value).find("\r\n") != AnsiString::npos;
}

// An expression that is one name in angle brackets, `<name>`, compiles to
// the script's call Get('name'), whose first step is resolving the name:
// when the name resolves, its value is taken without running a script.
// True when it did (or failed with the error in errorMsg, as the script
// would have).
bool ResolveBracketedName(TktxReport* report, const AnsiString& expression, Variant& value,
                          AnsiString& errorMsg) {
  // Three characters is the shortest form with a name inside, such as `<a>`. Everything refused
  // here returns false with errorMsg untouched, so the caller evaluates the text in the usual way.
  if (expression.size() < 3 || expression.front() != '<' || expression.back() != '>' ||
      !report->ExpressionCache()->KnowsLanguage())
    return false;
  // For `<Total>` the size is 7, so 5 characters are taken from position 1, giving `Total`.
  const AnsiString name = expression.substr(1, expression.size() - 2);
  // An expression such as `<a> + <b>` also begins and ends with angle brackets. Stripped it reads
  // `a> + <b`, and the inner brackets show that it is more than one name.
  if (name.find_first_of("<>[]") != AnsiString::npos)
    return false;
  try {
    return report->ResolveName(name, value);
  } catch (const Exception& e) {
    errorMsg = e.Message();
  } catch (const std::exception& e) {
    errorMsg = e.what();
  }
  // ResolveName may have set the value to Null before it threw, so it is emptied again. True tells
  // the caller not to evaluate the expression a second time, and errorMsg carries the failure.
  value = Variant();
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Names and expressions

Variant TktxReport::CalcExpression(const AnsiString& expression, TmvScript* script,
                                   bool scriptFormErrors) {
  // The context matters only to the expression cache; ResolveName looks at the report's own script
  // whichever script is passed.
  TmvScript* context = script ? script : FScript.get();
  Variant value;
  // The whole text is first tried as a name, which spares compiling it. An exception raised in
  // this step goes straight to the caller and does not pass through ExpressionResult.
  if (ResolveName(expression, value))
    return value;
  AnsiString errorMsg;
  if (!ResolveBracketedName(this, expression, value, errorMsg))
    value = FExpressionCache->Calc(expression, errorMsg, context);
  return ExpressionResult(value, errorMsg, scriptFormErrors);
}

// Common last step of CalcExpression and CalcIifArgument: it returns the value or turns the
// message into an exception. The message is taken by value because the object's name may be put in
// front of it.
Variant TktxReport::ExpressionResult(const Variant& value, AnsiString errorMsg,
                                     bool scriptFormErrors) {
  if (errorMsg.empty())
    return value;
  // The text must match exactly for IgnoreDevByZero to apply. The value returned is then whatever
  // the failed evaluation left.
  if (errorMsg == "Floating point division by zero" && FEngineOptions->IgnoreDevByZero)
    return value;
  // Raised before anything is added to Errors, so in this mode showing the message is left to the
  // caller.
  if (scriptFormErrors)
    throw Exception(GetResources()->Get("clErrorInExp") + errorMsg);
  // The error of a variable's expression reached through another one comes
  // back already naming the object.
  const AnsiString prefix = CurrentObjectName + ": ";
  // With CurrentObjectName `Memo1`, the message `Bad value` becomes `Memo1: Bad value`, while one
  // that already starts with `Memo1: ` stays as it is.
  if (!CurrentObjectName.empty() && errorMsg.compare(0, prefix.size(), prefix) != 0)
    errorMsg = prefix + errorMsg;
  // The line is stored as well as raised, so it survives even when HandleMacroFunction swallows
  // the exception of an IIF branch.
  Errors->Add(errorMsg);
  throw Exception(errorMsg);
}

// A name's position in SystemVariables selects the value and its text serves only for matching,
// case ignored. Reordering the list therefore changes what the names return.
bool TktxReport::ResolveSystemVariable(const AnsiString& name, Variant& value) {
  // The names are copied into a plain vector because this lookup runs for nearly every name
  // resolved. Code that changes SystemVariables must see that FSystemVariablesChanged gets set, or
  // the old names stay in use.
  if (FSystemVariablesChanged) {
    FSystemVariableNames.clear();
    for (Integer i = 0; i < SystemVariables->Count(); ++i)
      FSystemVariableNames.push_back(SystemVariables->Strings(i));
    FSystemVariablesChanged = false;
  }
  // The search runs from the end, so the last of two equal names wins and an empty list gives -1
  // at once.
  Integer index = Integer(FSystemVariableNames.size()) - 1;
  while (index >= 0 && !SameText(FSystemVariableNames[size_t(index)], name))
    --index;
  if (index < 0)
    return false;
  TktxCustomPreviewPages* pages = FPreviewPages.get();
  switch (index) {
    case 0:
      value = VarFromDateTime(FEngine->StartDate);
      break;
    case 1:
      value = VarFromDateTime(FEngine->StartTime);
      break;
    case 2:
      value = Variant(pages ? pages->GetLogicalPageNo() : 0);
      break;
    case 3:
      // CurPage counts from zero: the first page, 0, is reported as 1.
      value = Variant(pages ? pages->CurPage + 1 : 0);
      break;
    case 4:
      value = Variant(pages ? pages->GetLogicalTotalPages() : 0);
      break;
    case 5:
      value = Variant(FEngine->TotalPages);
      break;
    case 6:
      value = Variant(FEngine->LineNumber);
      break;
    case 7:
      value = Variant(FEngine->LineThroughNumber);
      break;
    default:
      // Positions from 8 upwards all end here and read the same global variable.
      value = ktxGlobalVariables().GetVariable("CopyName0");
      break;
  }
  return true;
}

// The first source that knows the name wins: the global hook, a dataset field, a system variable,
// the report's host events, report variables, global variables, then the script's own variables. A
// dataset field therefore hides a report variable of the same name. When nothing matches, the
// result is false and the value is Null.
bool TktxReport::ResolveName(const AnsiString& name, Variant& value) {
  value = Null();
  if (ktxKT2Events().OnGetValue) {
    // An empty Variant means that the hook declined. Null is a valid answer and ends the search.
    Variant hooked;
    ktxKT2Events().OnGetValue(name, hooked);
    if (!VarIsEmpty(hooked)) {
      value = hooked;
      return true;
    }
  }
  TktxDataSet* dataSet = nullptr;
  AnsiString field;
  GetDataSetAndField(name, dataSet, field);
  if (dataSet && !field.empty()) {
    value = dataSet->GetValue(field);
    // Only a true Null is replaced, by a neutral value of the field's type: 0, an empty string or
    // false. With ConvertNulls off, the Null reaches the expression.
    if (FEngineOptions->ConvertNulls && VarIsNull(value)) {
      switch (dataSet->GetFieldType(field)) {
        case fftNumeric:
          value = Variant(0);
          break;
        case fftString:
          value = Variant(AnsiString());
          break;
        case fftBoolean:
          value = Variant(false);
          break;
      }
    }
    return true;
  }
  if (ResolveSystemVariable(name, value))
    return true;
  // Both events share one variable, so OnNewGetValue receives what OnGetValue answered and can
  // replace it.
  Variant hosted;
  if (OnGetValue)
    OnGetValue(name, hosted);
  if (OnNewGetValue)
    OnNewGetValue(this, name, hosted);
  if (!VarIsEmpty(hosted)) {
    value = hosted;
    return true;
  }
  if (const Integer index = Variables.IndexOf(name); index >= 0) {
    const Variant held = Variables.Items(index)->Value;
    // A string held by a variable is an expression: `1 + 2` gives 3. Other types, and strings with
    // a line break, are returned as they stand.
    value = VarIsStr(held) && !HasLineBreak(held) ? CalcVariable(name, VarToStr(held)) : held;
    return true;
  }
  if (ktxGlobalVariables().IndexOf(name) >= 0) {
    value = ktxGlobalVariables().GetVariable(name);
    return true;
  }
  // With this hook set, script variables are not consulted here. HandleScriptGet hands the name to
  // the hook instead.
  if (ktxKT2Events().OnUnresolvedName)
    return false;
  TmvCustomVariable* item = FScript->FindLocal(name);
  // Procedures and method helpers are not plain values, so their names are left unresolved and the
  // caller compiles the text as an expression.
  if (item && !dynamic_cast<TmvProcVariable*>(item) && !dynamic_cast<TmvMethodHelper*>(item)) {
    value = item->GetValue();
    return true;
  }
  return false;
}

// FVariablesInUse is the stack of variables being calculated. If A holds `B + 1` and B holds `A`,
// then A and B are pushed, and the second request for A finds itself on the stack and raises the
// error instead of recursing without end.
Variant TktxReport::CalcVariable(const AnsiString& name, const AnsiString& expression) {
  for (const AnsiString& inUse : FVariablesInUse)
    if (AnsiSameText(inUse, name))
      throw Exception(GetResources()->Get("clCircularVar") + " " + name);
  FVariablesInUse.push_back(name);
  Variant value;
  // The name is popped even when the calculation throws; otherwise each later use of the variable
  // would be reported as circular.
  TryFinally([&] { value = Calc(expression); }, [&] { FVariablesInUse.pop_back(); });
  return value;
}

// Answers the script's Get, which bracketed names compile to. Names that ResolveName does not know
// may still be an aggregate call or belong to the unresolved-name hook.
Variant TktxReport::HandleScriptGet(const AnsiString& name) {
  Variant value;
  if (ResolveName(name, value))
    return value;
  const size_t paren = name.find('(');
  if (paren != AnsiString::npos) {
    // For `Sum (<x>)` the text before the parenthesis becomes `SUM`, so the whole name is
    // calculated as an expression and ends up in HandleMacroFunction.
    const AnsiString function = UpperCase(Trim(name.substr(0, paren)));
    if (function == "SUM" || function == "MIN" || function == "MAX" || function == "AVG" ||
        function == "COUNT")
      return Calc(name);
  }
  if (ktxKT2Events().OnUnresolvedName) {
    Variant params = VarArrayOf({Variant(name)});
    return ktxKT2Events().OnUnresolvedName(params);
  }
  // The script goes on with an empty value, but the recorded line makes PrepareReport return false
  // at the end.
  Errors->Add(GetResources()->Get("clUnknownVar") + " " + name);
  return Variant();
}

// Prefers the program that is executing now over the main script, so an argument's text is
// evaluated in the context of the code that made the call.
Variant TktxReport::CalcInRunningScript(const AnsiString& text) {
  TmvScript* running = FScript->ActiveProgram ? FScript->ActiveProgram : FScript.get();
  return CalcExpression(text, running, false);
}

// Finds the compiled form of the IIF call being handled, so that its arguments need not be looked
// up again by text. Null is an ordinary answer: the caller then evaluates the texts.
const TmvDesignatorItem* TktxReport::CompiledIifCall(const Variant& params) const {
  // The cache must still hold the program before its call node is read, because the node belongs
  // to that program.
  if (!FIifFunction || !FIifFunction->MacroCall ||
      !FExpressionCache->Compiled(FIifFunction->MacroProgram))
    return nullptr;
  const TmvDesignatorItem* call = FIifFunction->MacroCall;
  // The array's bound counts from zero, so three arguments give a high bound of 2.
  if (call->GetCount() < 3 || VarArrayHighBound(params, 1) < 2)
    return nullptr;
  // The recorded call may be a different IIF from the one that passed these parameters. Only when
  // all three source texts agree can its compiled arguments stand in for them.
  for (Integer i = 0; i < 3; ++i)
    if (call->Argument(i)->SourceText != VarToStr(VarArrayGet(params, {i})))
      return nullptr;
  return call;
}

// The steps of CalcExpression, with the argument's compiled form where the
// expression cache would compile its text: the argument was compiled with
// the expression that holds it, in the same script.
Variant TktxReport::CalcIifArgument(TmvExpression* compiled) {
  const AnsiString& text = compiled->SourceText;
  Variant value;
  if (ResolveName(text, value))
    return value;
  AnsiString errorMsg;
  if (!ResolveBracketedName(this, text, value, errorMsg)) {
    // The failed ResolveName left Null behind. Emptying the value first means that an ignored
    // division by zero returns an empty value, not Null.
    value = Variant();
    try {
      value = compiled->OwnValue();
    } catch (const Exception& e) {
      errorMsg = e.Message();
    } catch (const std::exception& e) {
      errorMsg = e.what();
    }
  }
  return ExpressionResult(value, errorMsg, false);
}

// The parameters arrive as source text, not as values, so this method decides which of them are
// evaluated and when. Names are compared in capitals; the registered handler converts them before
// the call.
Variant TktxReport::HandleMacroFunction(const AnsiString& name, Variant& params) {
  auto arg = [&](Integer i) {
    return i <= VarArrayHighBound(params, 1) ? VarToStr(VarArrayGet(params, {i})) : AnsiString();
  };
  // Blank text counts as 0, the same default that the declarations give Band and Flags.
  auto valueOf = [&](const AnsiString& text) {
    const AnsiString trimmed = Trim(text);
    return trimmed.empty() ? Variant(0) : CalcInRunningScript(trimmed);
  };
  if (name == "IIF") {
    const TmvDesignatorItem* call = CompiledIifCall(params);
    auto argumentValue = [&](Integer i) {
      return call ? CalcIifArgument(call->Argument(i)) : CalcInRunningScript(arg(i));
    };
    Variant result;
    try {
      // Only the chosen branch is evaluated. In `IIF(<n> = 0, 0, 10 / <n>)` with n = 0 the
      // condition selects argument 1, and the division in argument 2 never runs.
      const bool condition = argumentValue(0) == Variant(true);
      result = argumentValue(condition ? 1 : 2);
    } catch (const Exception&) {
      // An error of either branch leaves the result empty; its line is
      // already among the errors.
    }
    return result;
  }
  // COUNT has no expression, so its band and flags sit one place earlier: positions 0 and 1,
  // against 1 and 2 for `SUM(<x>, Band1, 1)`.
  const bool count = name == "COUNT";
  const AnsiString expression = count ? AnsiString() : arg(0);
  const Variant band = valueOf(arg(count ? 0 : 1));
  const Variant flags = valueOf(arg(count ? 1 : 2));
  // An object that is not a band becomes null here, and the engine receives that null.
  auto* bandObject = dynamic_cast<TktxBand*>(mvVariantToObject(band));
  return FEngine->GetAggregateValue(name, expression, bandObject, Integer(flags));
}

void TktxReport::AddFunction(const AnsiString& syntax, const AnsiString& category,
                             const AnsiString& description) {
  // User functions are registered without an owner, whereas the items of a run belong to the
  // report, the owner that PrepareScript passes to ClearItems.
  FScript->ItemOwner = nullptr;
  FScript->AddMethod(
      syntax,
      [this](TObject*, TClass, const AnsiString& methodName, Variant& params) {
        // OnUserFunction is read at each call, so it may be assigned after the function is
        // registered. Without a handler the function returns an empty value.
        return OnUserFunction ? OnUserFunction(methodName, params) : Variant();
      },
      category, description);
}

// Works through the pointer that PrepareScript looked up and does nothing while there is none.
void TktxReport::SetValueVariable(const Variant& value) {
  if (FValueVariable)
    FValueVariable->SetValue(value);
}

void TktxReport::SetSelfVariable(TktxComponent* view) {
  if (FSelfVariable)
    FSelfVariable->SetValue(mvObjectToVariant(view));
}

// ---------------------------------------------------------------------------
// Preparing and running

void TktxReport::RegisterReportItems() {
  // Must run before the script is compiled, since the script text refers to these objects by name.
  // Unnamed objects are still prepared for the run but cannot be reached from the script.
  for (TktxComponent* obj : AllObjects()) {
    obj->IsDesigning = false;
    obj->BeforeStartReport();
    if (auto* picture = dynamic_cast<TktxPictureView*>(obj))
      picture->PictureChangedFlag = true;
    if (!obj->Name().empty())
      FScript->AddObject(obj->Name(), obj);
  }
  FScript->AddObject("Report", this);
  FScript->AddObject("Engine", FEngine.get());
  if (FPreviewPages && FPreviewPages->Outline)
    FScript->AddObject("Outline", FPreviewPages->Outline.get());
  // Value and Self start as Null. PrepareScript looks both up, and SetValueVariable and
  // SetSelfVariable fill them during the run.
  FScript->AddVariable("Value", "Variant", Null());
  FScript->AddVariable("Self", "TktxView", Null());
  FScript->AddMethod("function Get(Name: String): Variant",
                     [this](TObject*, TClass, const AnsiString&, Variant& params) {
                       return HandleScriptGet(VarToStr(VarArrayGet(params, {0})));
                     });
  // Writes to the report's variables, which ResolveName reads back. A string without a line break
  // stored here is therefore calculated as an expression when it is read.
  FScript->AddMethod("procedure Set(Name: String; Value: Variant)",
                     [this](TObject*, TClass, const AnsiString&, Variant& params) {
                       Variables.SetVariable(VarToStr(VarArrayGet(params, {0})),
                                             VarArrayGet(params, {1}));
                       return Variant();
                     });
  // One handler serves all the macro functions and tells them apart by name.
  const TmvCallArgsEvent macro = [this](TObject*, TClass, const AnsiString& methodName,
                                        Variant& params) {
    return HandleMacroFunction(UpperCase(methodName), params);
  };
  FScript->AddMethod("macrofunction IIF(Expr: Boolean; TrueValue, FalseValue: Variant): Variant",
                     macro);
  for (const char* name : {"SUM", "AVG", "MIN", "MAX"})
    FScript->AddMethod(AnsiString("macrofunction ") + name +
                           "(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant",
                       macro);
  FScript->AddMethod("macrofunction COUNT(Band: Variant = 0; Flags: Integer = 0): Variant", macro);
  // The hook comes last, so it finds the report's own items already registered.
  if (ktxKT2Events().OnScriptPrepared)
    ktxKT2Events().OnScriptPrepared(this);
}

bool TktxReport::PrepareScript() {
  // Compiled expressions and the IIF pointer refer to script items, so both are dropped before
  // ClearItems removes those items.
  FExpressionCache->Clear();
  FExpressionCache->ScriptLanguage = ScriptLanguage;
  FEngine->RowNotifyList.clear();
  FIifFunction = nullptr;
  FScript->ClearItems(this);
  bool compiled = false;
  FScript->ItemOwner = this;
  FScript->EntryFlag = true;
  TryFinally(
      [&] {
        RegisterReportItems();
        // Looked up before the script text is compiled, so these are the items registered just
        // above.
        FValueVariable = FScript->Find("Value");
        FIifFunction = FScript->Find("IIF");
        FSelfVariable = FScript->Find("Self");
        FScript->SetLines(FScriptText.get());
        FScript->SyntaxType = ScriptLanguage;
        compiled = FScript->Compile();
        // A compile error does not throw. It becomes a line with position and message in Errors,
        // and the false result stops the run.
        if (!compiled)
          Errors->Add(Format(GetResources()->Get("clScrError"),
                             {FScript->ErrorPos(), FScript->ErrorMsg()}));
      },
      [&] { FScript->ItemOwner = nullptr; });
  return compiled;
}

// Goes through the whole list so that every missing dataset is reported at once. The result counts
// all lines in Errors, so the caller has to clear them first, as PrepareReport does.
bool TktxReport::VerifyDataSets() {
  for (Integer i = 0; i < DataSets->Count(); ++i)
    if (!DataSets->Items(i)->DataSet())
      Errors->Add(Format(GetResources()->Get("clDSNotExist"), {DataSets->Items(i)->DataSetName()}));
  return Errors->Count() == 0;
}

// The order gives handlers their chances: OnBeginDoc runs before the script is compiled,
// OnAfterScriptCompile after that but before the main program executes. OnEndDoc runs only when
// the engine has finished successfully.
bool TktxReport::RunPreparedScript() {
  if (OnBeginDoc)
    OnBeginDoc(this);
  if (!PrepareScript())
    return false;
  if (OnAfterScriptCompile)
    OnAfterScriptCompile(this);
  if (FScript->MainStatement && FScript->MainStatement->GetCount() > 0)
    FScript->Execute();
  // The handlers or the main program may already have stopped the report; the engine is then not
  // started at all.
  if (!FTerminated && FEngine->Run()) {
    if (OnEndDoc)
      OnEndDoc(this);
    return true;
  }
  // No pages to show: the preview opened for them goes.
  if (PreviewForm)
    PreviewForm->Close();
  return false;
}

// Returns true only when the engine finished and no error line was recorded. A call during a run
// is refused before it touches the pages or Errors.
bool TktxReport::PrepareReport(bool clearLastReport) {
  // A run processes the window messages between pages: a command that
  // reaches the report then (a key, a script) must not start a second run
  // over the pages and objects the first one walks.
  if (FEngine->Running)
    return false;
  if (clearLastReport && FPreviewPages)
    FPreviewPages->Clear();
  Errors->Clear();
  FTerminated = false;
  if (!VerifyDataSets()) {
    ShowErrors();
    return false;
  }
  // Both values are kept aside because they are set again by hand after the report is reloaded
  // from its copy.
  const AnsiString password = FReportOptions->Password;
  const Integer splicingMargin = FPrintOptions->SplicingMargin;
  std::unique_ptr<TStream> copy;
  AnsiString copyFile;
  // The report is saved before the run and reloaded after it, which undoes what scripts and
  // handlers changed in its objects. Pointers to report objects should not be kept across this
  // call.
  if (FEngineOptions->DestroyForms) {
    if (FEngineOptions->UseFileCache) {
      copyFile = NewTempFileNameIn(FEngineOptions->TempDir);
      copy = std::make_unique<TFileStream>(copyFile, fmCreate);
    } else {
      copy = std::make_unique<TMemoryStream>();
    }
    // Blanked only while saving, so the copy carries no password.
    FReportOptions->Password.clear();
    SaveToStream(copy.get(), true, false);
    FReportOptions->Password = password;
  }
  bool completed = false;
  // Whatever a run raises stops the report with its message; none leaves
  // the run, so the caller and the engine go on.
  try {
    completed = RunPreparedScript();
  } catch (const Exception& e) {
    Errors->Add(e.Message());
  } catch (const std::bad_alloc&) {
    Errors->Add("Недостаточно памяти для построения отчёта"_a);
  } catch (const std::exception& e) {
    Errors->Add(e.what());
  }
  if (FEngineOptions->DestroyForms) {
    // The run's error lines are put back after the reload, so loading cannot lose or alter them.
    const AnsiString errors = Errors->Text();
    // Saving left the stream at its end; reading has to start from the beginning.
    copy->SetPosition(0);
    TFlagSetter reloading(Reloading);
    LoadFromStream(copy.get());
    FReportOptions->Password = password;
    FPrintOptions->SplicingMargin = splicingMargin;
    // The stream holds the temporary file open, so it is closed before the file is deleted.
    copy.reset();
    if (!copyFile.empty())
      DeleteFile(copyFile);
    Errors->SetText(errors);
  }
  // Errors outweigh completion: a run that built its pages but recorded a line still returns
  // false.
  if (Errors->Count() == 0)
    return completed;
  ShowErrors();
  return false;
}

void TktxReport::ShowReport(bool clearLastReport) {
  if (clearLastReport && FPreviewPages)
    FPreviewPages->Clear();
  // In the new style the preview opens before the pages exist. The timer is enabled first because
  // a modal ShowPreparedReport returns only when its window closes. In the old style the report is
  // built first and shown only on success.
  if (!OldStyleProgress) {
    FTimer->SetEnabled(true);
    ShowPreparedReport();
  } else if (PrepareReport(false)) {
    ShowPreparedReport();
  }
}

void TktxReport::ShowPreparedReport() {
  PreviewForm = nullptr;
  // A preview control already linked to the report is reused and no window is created.
  if (FPreview) {
    FPreview->Report = this;
    FPreview->PreviewPages = FPreviewPages.get();
    FPreview->Init();
    return;
  }
  if (!ktxPreviewFormClass())
    return;
  TktxCustomPreview* control = nullptr;
  // The factory returns the window and hands back the preview control inside it through the second
  // argument.
  TForm* form = ktxPreviewFormClass()(this, control);
  PreviewForm = form;
  SetPreview(control);
  if (OnPreview)
    OnPreview(this);
  if (FPreviewOptions->Maximized)
    form->SetPosition(poDesigned);
  if (FPreviewOptions->Modal) {
    // The modal window is owned here. The cleanup step unlinks the control and clears PreviewForm
    // before the window is freed, even if ShowModal throws.
    std::unique_ptr<TForm> owned(form);
    TryFinally([&] { owned->ShowModal(); },
               [&] {
                 SetPreview(nullptr);
                 PreviewForm = nullptr;
               });
    return;
  }
  // The window frees itself when closed and unlinks its control then.
  form->OnClose = [this, previous = form->OnClose](TObject* sender, TCloseAction& action) {
    // The earlier handler runs first, but its choice of action is overwritten: the window has to
    // free itself because nothing here owns it.
    if (previous)
      previous(sender, action);
    action = caFree;
    SetPreview(nullptr);
    PreviewForm = nullptr;
  };
  form->Show();
}

bool TktxReport::Print() {
  return FPreviewPages && FPreviewPages->Print();
}

void TktxReport::DesignReport(bool modal, bool mdiChild) {
  // The designer changes and frees the objects a running report walks.
  if (Designer || !ktxDesignerFormClass() || FEngine->Running)
    return;
  // The pointer refers to a script item, so it goes before the items are cleared.
  FIifFunction = nullptr;
  FScript->ClearItems(this);
  for (TktxComponent* obj : AllObjects())
    if (dynamic_cast<TktxCustomDBDataSet*>(obj))
      obj->BeforeStartReport();
  Modified = false;
  Designer = ktxDesignerFormClass()(this, false);
  if (mdiChild)
    Designer->SetFormStyle(fsMDIChild);
  // Posted rather than sent, so the designer handles it once messages are processed, after this
  // method has gone on to show the window.
  PostMessage(Designer->Handle(), WM_USER + 1, 0, 0);
  if (modal) {
    std::unique_ptr<TktxCustomDesigner> owned(Designer);
    TryFinally([&] { owned->ShowModal(); },
               [&] {
                 owned.reset();
                 ProcessPendingMessages();
                 Designer = nullptr;
               });
  } else {
    Designer->Show();
  }
}

bool TktxReport::DesignPreviewPage() {
  if (Designer || !ktxDesignerFormClass())
    return false;
  // The factory's second argument is true here and false in DesignReport, which tells a preview
  // page from the report itself.
  std::unique_ptr<TktxCustomDesigner> designer(ktxDesignerFormClass()(this, true));
  Designer = designer.get();
  TryFinally([&] { designer->ShowModal(); }, [&] { Designer = nullptr; });
  return Modified;
}

// ---------------------------------------------------------------------------
// Script events of report objects

void TktxReport::RunScriptEvent(TktxComponent* obj, const AnsiString& eventName, bool runAlways) {
  // Outside a run, script events are skipped unless runAlways is set. An empty name means that the
  // object has no handler.
  if ((runAlways || FEngine->Running) && !eventName.empty())
    FScript->CallFunction(eventName, VarArrayOf({mvObjectToVariant(obj)}));
}

// The parameters are passed by reference, so the caller can read back what the script changed.
void TktxReport::RunScriptEventWithParams(const AnsiString& eventName, Variant& params,
                                          bool runAlways) {
  if ((runAlways || FEngine->Running) && !eventName.empty())
    FScript->CallFunction1(eventName, params);
}

namespace {

// The object's script event of that name, empty for objects without one.
AnsiString ScriptEventOf(TktxReportComponent* obj, bool before) {
  if (auto* view = ComponentAs<TktxView>(obj))
    return before ? view->OnBeforePrint : view->OnAfterPrint;
  if (auto* band = ComponentAs<TktxBand>(obj))
    return before ? band->OnBeforePrint : band->OnAfterPrint;
  return "";
}

}  // namespace

// The host's handler runs before the script's, so the script sees the object as the host left it.
// FireAfterPrint keeps the same order.
void TktxReport::FireBeforePrint(TktxReportComponent* obj) {
  if (OnBeforePrint)
    OnBeforePrint(obj);
  RunScriptEvent(obj, ScriptEventOf(obj, true));
}

void TktxReport::FireAfterPrint(TktxReportComponent* obj) {
  if (OnAfterPrint)
    OnAfterPrint(obj);
  RunScriptEvent(obj, ScriptEventOf(obj, false));
}

void TktxReport::FirePreviewClick(TktxView* view, TMouseButton button, TShiftState shift,
                                  bool& modified, bool dblClick) {
  // The positions matter: view 0, button 1, shift state 2, modified 3. The script's answer is read
  // back from position 3.
  Variant params = VarArrayOf({mvObjectToVariant(view), Variant(Integer(button)),
                               Variant(ShiftStateToInt(shift)), Variant(modified)});
  // Runs even without an active engine, since clicks come from a preview that is usually used
  // after the run.
  RunScriptEventWithParams(dblClick ? view->OnPreviewDblClick : view->OnPreviewClick, params, true);
  modified = bool(VarArrayGet(params, {3}));
  // The host event comes second and receives the flag as the script left it, so it has the last
  // word.
  const TktxClickObjectEvent& event = dblClick ? OnDblClickObject : OnClickObject;
  if (event)
    event(view, button, shift, modified);
}

// ---------------------------------------------------------------------------
// Progress

bool TktxReport::ShowsProgressWindow(TktxProgressType progressType) const {
  // While a report is built in the new style, progress goes to the preview and this is false.
  // Printing and exporting use the window whenever ShowProgress is on.
  return (OldStyleProgress || progressType != ptRunning) && ShowProgress;
}

void TktxReport::NotifyProgressStart(TktxProgressType progressType) {
  // In thread-safe mode none of the progress methods calls handlers, touches windows or processes
  // messages.
  if (FEngineOptions->ThreadSafeMode)
    return;
  if (OnProgressStart)
    OnProgressStart(this, progressType, 0);
  if (ShowsProgressWindow(progressType)) {
    // Assigning alone would create the new window before freeing the old one; the reset makes sure
    // that the old one goes first.
    FProgressForm.reset();
    FProgressForm = std::make_unique<TktxProgress>(nullptr);
    FProgressForm->Execute(0, "", true, false);
  }
  if (progressType == ptRunning && FPreview)
    FPreview->ReportProgressStart(this, progressType, 0);
  ProcessPendingMessages();
}

void TktxReport::NotifyProgress(TktxProgressType progressType, Integer progress) {
  if (FEngineOptions->ThreadSafeMode)
    return;
  if (OnProgress)
    OnProgress(this, progressType, progress);
  if (ShowsProgressWindow(progressType) && FProgressForm) {
    const char* resource = progressType == ptExporting  ? "prExporting"
                           : progressType == ptPrinting ? "prPrinting"
                           : FEngine->FinalPass         ? "prRunning"
                                                        : "prRunningFirst";
    FProgressForm->SetStepMessage(Format(GetResources()->Get(resource), {progress}), progress);
    // The window's cancel state is polled at each step, so stopping takes effect between steps.
    if (FProgressForm->Terminated())
      SetTerminated(true);
  }
  // The preview gets a count from zero: step 1 is passed as 0.
  if (progressType == ptRunning && FPreview)
    FPreview->ReportProgress(this, progressType, progress - 1);
  ProcessPendingMessages();
}

void TktxReport::NotifyProgressStop(TktxProgressType progressType) {
  if (FEngineOptions->ThreadSafeMode)
    return;
  if (OnProgressStop)
    OnProgressStop(this, progressType, 0);
  if (ShowsProgressWindow(progressType)) {
    // The window closes on the last step reached.
    if (FProgressForm && FProgressForm->ShowLastStep())
      ProcessPendingMessages();
    // Freed only after the last step has been drawn, and before the preview is told that the run
    // has stopped.
    FProgressForm.reset();
  }
  if (progressType == ptRunning && FPreview)
    FPreview->ReportProgressStop(this, progressType, 0);
  ProcessPendingMessages();
}

void TktxReport::ShowStatusText(const AnsiString& text, bool secondary) {
  if (FEngineOptions->ThreadSafeMode)
    return;
  if (OldStyleProgress && FEngine->Running && ShowProgress && FProgressForm)
    FProgressForm->SetMessage(text);
  // Only a preview window that implements the status interface gets the text. A null PreviewForm
  // gives a null cast and is skipped.
  if (auto* window = dynamic_cast<IktxStatusMessages*>(PreviewForm))
    window->SetStatusMessage(text, secondary);
  ProcessPendingMessages();
}
