/*
 * Evaluates report expressions as compiled script functions, and supplies the small shared parts
 * of the engine, outline, designer, wizard and export filter base classes. Calc looks an
 * expression up, compiles it into FScript when it is new, and then calls the resulting function.
 * The hash map and the sorted list both hold plain pointers to functions living in FScript, so all
 * three must be emptied together. Export filters enter a process-wide list as they are constructed
 * and leave it as they are destroyed.
 */
#include "report/engine/ktxClass.h"

#include <algorithm>

#include "platform/runtime/SysUtils.h"
#include "platform/runtime/TypInfo.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"
#include "script/Script.h"

// ---------------------------------------------------------------------------
// Expression cache

TktxExpressionCache::TktxExpressionCache(TmvScript* ownerScript)
    : OwnerScript(ownerScript),
      FExpressions(std::make_unique<TStringList>()),
      FScript(std::make_unique<TmvScript>(nullptr)) {
  // Find searches by halves and therefore needs a sorted list.
  FExpressions->SetSorted(true);
  FExpressions->SetCaseSensitive(true);
  // The modules come through the parent, the report's script: its own
  // functions (IIF, SUM ...) then shadow the modules' catalogue entries.
  FScript->HighCharIdents = true;
}

// Defined here because the header only declares TmvScript, and unique_ptr needs the complete type
// to delete it.
TktxExpressionCache::~TktxExpressionCache() = default;

// The pointers go before the functions they refer to. Emptying the list also restarts the
// numbering at kt3f0, which is free again only because FScript is cleared too.
void TktxExpressionCache::Clear() {
  FFound.clear();
  FExpressions->Clear();
  FScript->Clear();
}

namespace {

// The source of a function kt3f<number> returning the expression in the
// language; empty for a language the cache does not know.
AnsiString FunctionSource(const AnsiString& language, const AnsiString& name,
                          const AnsiString& expression) {
  // The expression is pasted in as source text, followed by an empty main program where the
  // language wants one. For kt3f0 and 1 + 2 this gives "function kt3f0: Variant; begin Result := 1
  // + 2 end; begin end."
  if (SameText(language, "PascalScript"))
    return "function " + name + ": Variant; begin Result := " + expression + " end; begin end.";
  if (SameText(language, "C++Script"))
    return "Variant " + name + "() { return " + expression + "; } {}";
  if (SameText(language, "BasicScript"))
    return "function " + name + "\r\nreturn " + expression + "\r\nend function";
  if (SameText(language, "JScript"))
    return "function " + name + "() { return " + expression + "; }";
  return "";
}

}  // namespace

bool TktxExpressionCache::KnowsLanguage() const {
  // ScriptLanguage is a public field that can change without notice, so the remembered answer
  // counts only while the name is the same.
  if (ScriptLanguage == FCheckedLanguage)
    return FKnownLanguage;
  FCheckedLanguage = ScriptLanguage;
  FKnownLanguage = false;
  // Keep these names in step with FunctionSource, which writes the source for each of them.
  for (const char* language : {"PascalScript", "C++Script", "BasicScript", "JScript"})
    if (SameText(ScriptLanguage, language))
      FKnownLanguage = true;
  return FKnownLanguage;
}

bool TktxExpressionCache::Compiled(const TmvScript* program) const {
  // Climbs from the program through its parents, so a function's nested program is recognised by
  // reaching FScript. A null program gives false.
  for (const TmvScript* script = program; script; script = script->Parent())
    if (script == FScript.get())
      return true;
  return false;
}

Variant TktxExpressionCache::Calc(const AnsiString& expression, AnsiString& errorMsg,
                                  TmvScript* script) {
  errorMsg.clear();
  // Set on every call, also for a cached function, since the caller may pass a different script
  // than last time.
  FScript->SetParent(script);
  TmvCustomVariable* function = nullptr;
  Integer index = -1;
  if (const auto found = FFound.find(expression); found != FFound.end()) {
    function = found->second;
  } else if (FExpressions->Find(expression, index)) {
    // Map and list are filled together below, so a hit here means the list's comparison took a
    // differently written text as equal. Storing this spelling lets the map answer next time.
    function = static_cast<TmvCustomVariable*>(FExpressions->Objects(index));
    FFound.emplace(expression, function);
  } else {
    // The list's count makes the name unique: with three expressions cached the next is kt3f3. A
    // failed compile adds nothing to the list, so the following expression gets the same number.
    const AnsiString name = "kt3f" + IntToStr(FExpressions->Count());
    FScript->SyntaxType = ScriptLanguage;
    // Only the source text is replaced. FScript must not be cleared here, because the cache still
    // points to the functions of earlier compiles.
    FScript->Lines()->SetText(FunctionSource(ScriptLanguage, name, expression));
    const bool compiled = FScript->Compile();
    // Looked up before the result is checked, because a failed compile can leave the function
    // declared. It has to be removed, or the next expression would meet its own name already
    // taken.
    function = FScript->FindLocal(name);
    if (!compiled) {
      if (function)
        FScript->Remove(function);  // the returned owner frees it
      errorMsg =
          GetResources()->Get("clExprError") + " '" + expression + "': " + FScript->ErrorMsg();
      // The failure is not cached, so the same faulty text is compiled again on the next call.
      return Null();
    }
    FExpressions->AddObject(expression, function);
    FFound.emplace(expression, function);
  }
  Variant value;
  TmvScript* main = OwnerScript ? OwnerScript : script;
  // The flag is lowered on the owner script, or on the caller's when there is no owner, just for
  // the call. Both handlers below fall through to the restore, so a script error does not leave it
  // lowered.
  const bool savedEntry = main ? main->EntryFlag : false;
  if (main)
    main->EntryFlag = false;
  try {
    // A compile that succeeds without yielding the function leaves a null pointer in the cache,
    // and the value is then Null. After a run error the value stays as constructed, so callers
    // have to look at errorMsg.
    value = function ? function->GetValue() : Null();
  } catch (const Exception& e) {
    errorMsg = e.Message();
  } catch (const std::exception& e) {
    errorMsg = e.what();
  }
  if (main)
    main->EntryFlag = savedEntry;
  return value;
}

// ---------------------------------------------------------------------------
// Engine

namespace {

// DoublePass has a getter only, as it comes from the report's options. PageHeight is written to
// the field but read through a virtual method, so a derived engine may report another height than
// the one set.
[[maybe_unused]] const bool kEngineProperties = RegisterProperties<TktxCustomEngine>(
    Property("CurColumn", &TktxCustomEngine::CurColumn, &TktxCustomEngine::CurColumn),
    Property("CurVColumn", &TktxCustomEngine::CurVColumn, &TktxCustomEngine::CurVColumn),
    Property("CurX", &TktxCustomEngine::CurX, &TktxCustomEngine::CurX),
    Property("CurY", &TktxCustomEngine::CurY, &TktxCustomEngine::CurY),
    Property("DoublePass", &TktxCustomEngine::DoublePass),
    Property("FinalPass", &TktxCustomEngine::FinalPass, &TktxCustomEngine::FinalPass),
    Property("PageHeight", &TktxCustomEngine::PublishedPageHeight,
             &TktxCustomEngine::SetPageHeight),
    Property("PageWidth", &TktxCustomEngine::PageWidth, &TktxCustomEngine::PageWidth),
    Property("StartDate", &TktxCustomEngine::StartDate, &TktxCustomEngine::StartDate)
        .TypeName("TDateTime"),
    Property("StartTime", &TktxCustomEngine::StartTime, &TktxCustomEngine::StartTime)
        .TypeName("TDateTime"),
    Property("TotalPages", &TktxCustomEngine::TotalPages, &TktxCustomEngine::TotalPages),
    Property("SecondScriptCall", &TktxCustomEngine::SecondScriptCall,
             &TktxCustomEngine::SecondScriptCall));

}  // namespace

TktxCustomEngine::TktxCustomEngine(TktxReport* report) : Report(report) {}

TktxCustomEngine::~TktxCustomEngine() = default;

void TktxCustomEngine::StopReport() {
  Report->SetTerminated(true);
}

bool TktxCustomEngine::DoublePass() const {
  return Report->EngineOptions()->DoublePass;
}

// Null without a store, and also while the store has no engine, so callers must check.
TktxCustomEngine* TktxCustomOutline::Engine() const {
  return PreviewPages ? PreviewPages->Engine : nullptr;
}

TktxCustomPreviewPages::~TktxCustomPreviewPages() = default;

// ---------------------------------------------------------------------------
// Designer form

TktxCustomDesigner::TktxCustomDesigner(TComponent* owner, TktxReport* report, bool previewDesigner)
    : TForm(owner), Report(report), IsPreviewDesigner(previewDesigner) {}

TktxCustomDesigner::~TktxCustomDesigner() = default;

void TktxCustomDesigner::SetModified(bool value) {
  Modified = value;
  // Passing false clears only the designer's own flag; the report stays marked as modified.
  if (value && Report)
    Report->Modified = true;
}

TktxCustomWizard::TktxCustomWizard(TComponent* owner) : TComponent(owner) {
  // With an owner that is not a designer, both Designer and Report stay null. Report is copied
  // once and does not follow a later change in the designer.
  Designer = dynamic_cast<TktxCustomDesigner*>(owner);
  if (Designer)
    Report = Designer->Report;
}

// ---------------------------------------------------------------------------
// Export filters

namespace {

[[maybe_unused]] const bool kExportFilterProperties = RegisterProperties<TktxCustomExportFilter>(
    Property("ShowDialog", &TktxCustomExportFilter::ShowDialog, &TktxCustomExportFilter::ShowDialog)
        .Default(true),
    Property("FileName", &TktxCustomExportFilter::FileName, &TktxCustomExportFilter::FileName),
    Property("ExportNotPrintable", &TktxCustomExportFilter::ExportNotPrintable,
             &TktxCustomExportFilter::ExportNotPrintable)
        .Default(false),
    Property("UseFileCache", &TktxCustomExportFilter::UseFileCache,
             &TktxCustomExportFilter::UseFileCache),
    Property("DefaultPath", &TktxCustomExportFilter::DefaultPath,
             &TktxCustomExportFilter::DefaultPath),
    Property("ShowProgress", &TktxCustomExportFilter::ShowProgress,
             &TktxCustomExportFilter::ShowProgress),
    Property("OverwritePrompt", &TktxCustomExportFilter::OverwritePrompt,
             &TktxCustomExportFilter::OverwritePrompt),
    Property("CreationTime", &TktxCustomExportFilter::CreationTime,
             &TktxCustomExportFilter::CreationTime)
        .TypeName("TDateTime"),
    Property("DataOnly", &TktxCustomExportFilter::DataOnly, &TktxCustomExportFilter::DataOnly),
    Property("OnBeginExport", &TktxCustomExportFilter::OnBeginExport,
             &TktxCustomExportFilter::OnBeginExport));

}  // namespace

TktxCustomExportFilter::TktxCustomExportFilter(TComponent* owner, bool noRegister)
    : TComponent(owner), FNoRegister(noRegister) {
  // This runs before the constructor of the derived filter, so the list may only store the pointer
  // here and must not call the filter's virtual methods.
  if (!FNoRegister)
    ktxExportFilters().Register(this);
}

// FNoRegister is fixed at construction, so this mirrors the constructor's choice and the list
// keeps no pointer to a destroyed filter.
TktxCustomExportFilter::~TktxCustomExportFilter() {
  if (!FNoRegister)
    ktxExportFilters().Unregister(this);
}

void TktxExportFilterCollection::Register(TktxCustomExportFilter* filter) {
  // Null and repeated registrations are ignored, so a filter appears once in the menus.
  if (filter && std::find(FItems.begin(), FItems.end(), filter) == FItems.end())
    FItems.push_back(filter);
}

void TktxExportFilterCollection::Unregister(TktxCustomExportFilter* filter) {
  // Does nothing for a filter that is not listed, and keeps the order of the rest.
  std::erase(FItems, filter);
}

TktxExportFilterCollection& ktxExportFilters() {
  // Built on first use, so even a filter constructed during static initialisation finds the list
  // ready. As the list is then complete before that filter is, it is also destroyed after it.
  static TktxExportFilterCollection filters;
  return filters;
}
