// The report object: the root of a template that owns its pages and
// objects, the datasets it includes, its variables, styles, script,
// expression cache, options, band engine and prepared pages; template
// loading and saving; and the report's run: evaluating names and
// expressions, preparing the script, building the prepared pages, and the
// dispatch of script events.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/runtime/SyncObjs.h"
#include "platform/runtime/Variants.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ExtCtrls.h"
#include "report/engine/ktxClass.h"
#include "report/engine/ktxComponent.h"
#include "report/engine/ktxDataSets.h"
#include "report/engine/ktxReportOptions.h"
#include "report/engine/ktxTemplateHooks.h"
#include "report/engine/ktxVariables.h"
#include "report/engine/ktxXML.h"

class TktxDataSet;
class TktxSubreport;
class TktxView;
class TktxCustomDatabase;
class TmvScript;
class TmvCustomVariable;
class TmvDesignatorItem;
class TmvExpression;
class TCustomIniFile;
class TktxProgress;

using TktxBeforePrintEvent = std::function<void(TktxReportComponent* sender)>;
using TktxBeforeConnectEvent = std::function<void(TktxCustomDatabase* sender, bool& connected)>;
using TktxAfterDisconnectEvent = std::function<void(TktxCustomDatabase* sender)>;
using TktxClickObjectEvent =
    std::function<void(TktxView* sender, TMouseButton button, TShiftState shift, bool& modified)>;
using TktxLoadTemplateEvent =
    std::function<void(TktxReport* report, const AnsiString& templateName)>;
using TktxManualBuildEvent = std::function<void(TktxPage* page)>;
using TktxMouseOverObjectEvent = std::function<void(TktxView* sender)>;
using TktxPrintPageEvent = std::function<void(TktxReportPage* page, Integer copyNo)>;
using TktxProgressEvent =
    std::function<void(TktxReport* sender, TktxProgressType progressType, Integer progress)>;
using TktxUserFunctionEvent = std::function<Variant(const AnsiString& methodName, Variant& params)>;
using TktxConnectionStringEvent = std::function<void(const AnsiString& connectionString)>;
// Builds a connection string from the current one (the connections
// editor's "..." button).
using TktxBuildConnectionStringEvent =
    std::function<AnsiString(const AnsiString& connectionString)>;

// Hooks a host may set to take part in loading and name resolution.
struct TktxKT2Events {
  TktxGetValueEvent OnGetValue;
  std::function<void(TktxReport* report)> OnScriptPrepared;
  std::function<bool(TktxReport* report, TStream* stream)> OnReadTemplate;
  std::function<Variant(Variant& params)> OnUnresolvedName;
};
TktxKT2Events& ktxKT2Events();

// Variables all reports share; the script sees them too.
TktxVariables& ktxGlobalVariables();
// Template reads in thread-safe mode and dialog-page destruction run inside it.
TCriticalSection& ktxXMLLoadLock();
// Where the engine keeps its settings in the registry.
extern const AnsiString ktxRegistryPath;

// A preview window that shows the report's status messages: the main one,
// or the secondary one beside it.
class IktxStatusMessages {
 public:
  virtual ~IktxStatusMessages() = default;
  virtual void SetStatusMessage(const AnsiString& text, bool secondary) = 0;
};

// Makes the preview window and its preview control, which the window owns;
// set by the preview unit. The window applies the preview options itself.
using TktxPreviewFormFactory =
    std::function<TForm*(TktxReport* report, TktxCustomPreview*& preview)>;
TktxPreviewFormFactory& ktxPreviewFormClass();
// Makes the designer form; empty when no designer is linked.
using TktxDesignerFactory =
    std::function<TktxCustomDesigner*(TktxReport* report, bool previewDesigner)>;
TktxDesignerFactory& ktxDesignerFormClass();

class TktxReport : public TktxComponent {
  RUNTIME_CLASS(TktxReport, TktxComponent)
 public:
  explicit TktxReport(TComponent* owner);
  ~TktxReport() override;

  // --- Owned objects ---
  std::unique_ptr<TktxReportDataSets> DataSets;
  TktxVariables Variables;
  TmvScript* Script() const { return FScript.get(); }
  TktxEngineOptions* EngineOptions() const { return FEngineOptions.get(); }
  void SetEngineOptions(TktxEngineOptions* value) { FEngineOptions->Assign(value); }
  TktxPreviewOptions* PreviewOptions() const { return FPreviewOptions.get(); }
  void SetPreviewOptions(TktxPreviewOptions* value) { FPreviewOptions->Assign(value); }
  TktxPrintOptions* PrintOptions() const { return FPrintOptions.get(); }
  void SetPrintOptions(TktxPrintOptions* value) { FPrintOptions->Assign(value); }
  TktxReportOptions* ReportOptions() const { return FReportOptions.get(); }
  void SetReportOptions(TktxReportOptions* value) { FReportOptions->Assign(value); }
  TktxExpressionCache* ExpressionCache() const { return FExpressionCache.get(); }
  std::unique_ptr<TStringList> Errors;
  TktxStyles* Styles() const { return FStyles.get(); }
  // nil empties the styles; otherwise they are copied and applied.
  void SetStyles(TktxStyles* value);
  std::unique_ptr<TStringList> SystemVariables;
  std::unique_ptr<TktxReportDataSets> DesignerDataSets;
  TktxCustomEngine* Engine() const { return FEngine.get(); }
  // The prepared pages the engine fills.
  TktxCustomPreviewPages* PreviewPages() const { return FPreviewPages.get(); }
  // The drill-down group names the user has toggled.
  std::unique_ptr<TStringList> DrillState;

  // --- Published ---
  const AnsiString& Version() const { return FVersion; }
  // Whatever is written, the version stays "4.15".
  void SetVersion(const AnsiString&) { FVersion = "4.15"; }
  const AnsiString& ParentReport() const { return FParentReport; }
  void SetParentReport(const AnsiString& value);
  TktxDataSet* DataSet() const { return FDataSet; }
  void SetDataSet(TktxDataSet* value);
  AnsiString DataSetName() const;
  void SetDataSetName(const AnsiString& value);
  TStrings* ScriptText() const { return FScriptText.get(); }
  void SetScriptText(TStrings* value) { FScriptText->Assign(value); }
  TktxCustomPreview* Preview() const { return FPreview; }
  void SetPreview(TktxCustomPreview* value);
  bool DotMatrixReport = false;
  AnsiString IniFile;
  bool OldStyleProgress = false;
  AnsiString ScriptLanguage = "PascalScript";
  bool ShowProgress = true;
  bool StoreInDFM = true;

  // Script procedure names.
  AnsiString OnRunDialogs, OnStartReport, OnStopReport, OnReportPrint;
  // Host events.
  TktxBeforePrintEvent OnAfterPrint, OnBeforePrint;
  TNotifyEvent OnAfterPrintReport, OnBeginDoc, OnEndDoc, OnPreview, OnPrintReport, OnClosePreview,
      OnAfterScriptCompile;
  TktxBeforeConnectEvent OnBeforeConnect;
  TktxAfterDisconnectEvent OnAfterDisconnect;
  TktxClickObjectEvent OnClickObject, OnDblClickObject;
  TktxGetValueEvent OnGetValue;
  TktxNewGetValueEvent OnNewGetValue;
  TktxLoadTemplateEvent OnLoadTemplate;
  TktxManualBuildEvent OnManualBuild;
  TktxMouseOverObjectEvent OnMouseOverObject;
  TktxPrintPageEvent OnPrintPage;
  TktxProgressEvent OnProgressStart, OnProgress, OnProgressStop;
  TktxUserFunctionEvent OnUserFunction;
  TktxConnectionStringEvent OnConnectionString;
  TktxBuildConnectionStringEvent OnBuildConnectionString;

  // --- Other state ---
  AnsiString FileName;
  // The file LoadFromFile last read that was damaged (it ended before the
  // template did, or text stood where an element should) and of which only
  // a part was read; empty when the last file read was whole. Writing over
  // it loses what was not read.
  AnsiString DamagedFile;
  AnsiString CurrentObjectName;
  TktxCustomDesigner* Designer = nullptr;
  // The preview window ShowPreparedReport made, while it is open.
  TForm* PreviewForm = nullptr;
  TktxProgress* ProgressForm() const { return FProgressForm.get(); }
  bool Modified = false;
  TktxReport* ParentReportObject() const { return FParentReportObject.get(); }
  TStream* LoadStream = nullptr;
  bool Loading = false;
  bool Reloading = false;
  bool Terminated() const { return FTerminated; }
  // True also stops the running script.
  void SetTerminated(bool value);

  // --- The template ---
  void Clear() override;
  void LoadFromStream(TStream* stream) override;
  void SaveToStream(TStream* stream, bool saveChildren = true, bool saveDefaultValues = false,
                    bool expandInherited = false) override;
  bool LoadFromFile(const AnsiString& fileName, bool exceptionIfNotFound = false);
  void SaveToFile(const AnsiString& fileName);
  AnsiString GetDescription() const override;
  // A settings object the caller frees: registry-backed under
  // "\Software\...", else an ini file.
  std::unique_ptr<TCustomIniFile> GetIniFile() const;
  // The program's folder; the current folder while designing.
  AnsiString GetApplicationFolder() const;
  // Makes the print options' printer the current one when the system has it.
  void SelectPrinter();
  TktxPage* Pages(Integer index) const;
  Integer PagesCount() const { return Integer(Objects().size()); }
  AnsiString GetAlias(TktxDataSet* dataSet) const;
  TktxDataSet* GetDataset(const AnsiString& alias) const;
  // Splits Alias."Field"; nil and empty without that form.
  void GetDataSetAndField(const AnsiString& complexName, TktxDataSet*& dataSet,
                          AnsiString& field) const;
  void GetDataSetList(TStrings* list, bool onlyDB) const;
  void GetAvailableDataSetList(TStrings* list) const;
  void EnsureDataPage();
  void AppendErrors(const TStrings* errors) override;
  // "clErrors", a line break and the error lines, by the silent mode.
  void ShowErrors();

  // --- Inheritance ---
  // Makes this report a descendant of the template: its own objects merge
  // into the parent's; objects whose names the parent uses are deleted
  // (mode 1), renamed (any other mode but 0) or, with mode 0, as the user
  // chooses. False when nothing changed.
  bool InheritFromTemplate(const AnsiString& templateName, Integer mode);
  // The parent template's object of the name, for the serializer.
  void GetAncestor(const AnsiString& name, TPersistent*& ancestor);

  // --- Running ---
  // Script nil: the report's script; ScriptFormErrors: the call comes from
  // script code (errors become "clErrorInExp" and stay out of Errors).
  virtual Variant Calc(const AnsiString& expression) {
    return CalcExpression(expression, nullptr, false);
  }
  Variant CalcExpression(const AnsiString& expression, TmvScript* script, bool scriptFormErrors);
  bool ResolveName(const AnsiString& name, Variant& value);
  void AddFunction(const AnsiString& syntax, const AnsiString& category = "",
                   const AnsiString& description = "");
  bool PrepareScript();
  bool VerifyDataSets();
  bool PrepareReport(bool clearLastReport = true);
  void ShowReport(bool clearLastReport = true);
  void ShowPreparedReport();
  bool Print();
  void DesignReport(bool modal = true, bool mdiChild = false);
  bool DesignPreviewPage();
  virtual void SetValueVariable(const Variant& value);
  virtual void SetSelfVariable(TktxComponent* view);
  void RunScriptEvent(TktxComponent* obj, const AnsiString& eventName, bool runAlways = false);
  void RunScriptEventWithParams(const AnsiString& eventName, Variant& params,
                                bool runAlways = false);
  void FireBeforePrint(TktxReportComponent* obj);
  void FireAfterPrint(TktxReportComponent* obj);
  void FirePreviewClick(TktxView* view, TMouseButton button, TShiftState shift, bool& modified,
                        bool dblClick);
  virtual void NotifyProgressStart(TktxProgressType progressType);
  virtual void NotifyProgress(TktxProgressType progressType, Integer progress);
  virtual void NotifyProgressStop(TktxProgressType progressType);
  void ShowStatusText(const AnsiString& text, bool secondary = false);

  // For tests and hosts that build a store of their own.
  void SetPreviewPages(std::unique_ptr<TktxCustomPreviewPages> pages);

 protected:
  void DefineProperties(TFiler* filer) override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  Variant HandleScriptGet(const AnsiString& name);
  Variant HandleMacroFunction(const AnsiString& name, Variant& params);
  Variant CalcInRunningScript(const AnsiString& text);
  // The call of IIF now running when an expression's function made it with
  // these argument texts; nullptr otherwise.
  const TmvDesignatorItem* CompiledIifCall(const Variant& params) const;
  // An IIF argument as CalcInRunningScript gives its text, the compiled
  // form standing in for the compile of the text.
  Variant CalcIifArgument(TmvExpression* compiled);
  // The value, or the error reported as an expression's error.
  Variant ExpressionResult(const Variant& value, AnsiString errorMsg, bool scriptFormErrors);
  void RegisterReportItems();
  void LoadTemplate(TStream* stream);
  // Reads the whole document before the report is cleared, so that a file
  // that is not one leaves the report as it was.
  void ReadTemplateDocument(TStream* stream);
  // LoadFromStream; false when the stream held no template, the report
  // then being as it was. fileName, when given, names the file in the
  // errors shown.
  bool ReadTemplateStream(TStream* stream, const AnsiString& fileName = "");
  // "Файл ... повреждён: ..." for the damage the last template read met.
  AnsiString DamageText(const AnsiString& fileName) const;
  // The stream the template is read from after the hook (the given one when
  // there is no hook or it leaves the data alone); nullptr when the hook
  // failed, which has then been shown.
  TStream* DecompressTemplate(TStream* stream, std::unique_ptr<TktxTemplateCompressor>& compressor);
  TStream* DecryptTemplate(TStream* stream, std::unique_ptr<TktxTemplateCrypter>& crypter,
                           bool& decrypted);
  void RestoreHostOptions(const TktxEngineOptions& engine, const TktxPreviewOptions& preview);
  bool ResolveSystemVariable(const AnsiString& name, Variant& value);
  // The value of a report variable that holds an expression; a variable met
  // again while its own expression is evaluated raises instead of recursing
  // without end.
  Variant CalcVariable(const AnsiString& name, const AnsiString& expression);
  // True when the engine built the pages to the end of the run; a script
  // that fails to compile, a main block that stops the report and cancelled
  // dialogs give false.
  bool RunPreparedScript();
  // The progress window is shown for the run only in the old style.
  bool ShowsProgressWindow(TktxProgressType progressType) const;
  // Loads the parent template into this report and keeps a copy of it; a
  // parent already being loaded (a template that names itself, or two that
  // name each other) raises instead of loading without end, and so does a
  // parent that was not loaded (no such file, or an OnLoadTemplate handler
  // that loaded nothing).
  void LoadParentReport();
  // The name that tells a parent template apart: the full file name, or the
  // name handed to OnLoadTemplate.
  AnsiString ParentKey(const AnsiString& name) const;
  // Relative names: beside the template, else in the program's folder.
  AnsiString ResolveParentFile(const AnsiString& name) const;
  void MarkFromAncestor(bool value);
  // Gives the copy's objects whose names this report uses fresh names.
  // A name for obj that neither this report nor copy uses.
  AnsiString FreshName(TktxComponent* obj, TktxReport* copy);
  void RenameClashes(TktxReport* copy);
  void MergeSubreportPage(TktxSubreport* subreport, bool deleteDuplicates,
                          TktxXMLSerializer& reader);
  void MergeChildren(TktxComponent* source, TktxComponent* target, bool deleteDuplicates,
                     TktxXMLSerializer& reader);
  void MergeProperties(TktxComponent* source, TktxComponent* target, TktxXMLSerializer& reader);

  std::unique_ptr<TmvScript> FScript;
  std::unique_ptr<TTimer> FTimer;
  std::unique_ptr<TktxEngineOptions> FEngineOptions;
  std::unique_ptr<TktxPreviewOptions> FPreviewOptions;
  std::unique_ptr<TktxPrintOptions> FPrintOptions;
  std::unique_ptr<TktxReportOptions> FReportOptions;
  std::unique_ptr<TStringList> FScriptText;
  std::unique_ptr<TktxExpressionCache> FExpressionCache;
  std::unique_ptr<TktxStyles> FStyles;
  std::unique_ptr<TktxCustomEngine> FEngine;
  std::unique_ptr<TktxCustomPreviewPages> FPreviewPages;
  std::unique_ptr<TktxReport> FParentReportObject;
  std::unique_ptr<TktxProgress> FProgressForm;

  AnsiString FVersion = "4.15";
  // Report variables whose expressions are being evaluated (CalcVariable).
  std::vector<AnsiString> FVariablesInUse;
  AnsiString FParentReport;
  // The templates whose parents are being loaded, outermost first.
  std::vector<AnsiString> FParentsInLoad;
  // How many templates this report has begun to load.
  Integer FTemplateLoads = 0;
  // What the reader of the last template document passed over, and where.
  TktxXMLDamage FReadDamage = TktxXMLDamage::None;
  Int64 FReadDamageAt = 0;
  // SystemVariables' names, copied when the list changes: every name an
  // expression reads is looked for among them first.
  std::vector<AnsiString> FSystemVariableNames;
  bool FSystemVariablesChanged = true;
  TktxDataSet* FDataSet = nullptr;
  AnsiString FDataSetName;
  TktxCustomPreview* FPreview = nullptr;
  bool FTerminated = false;
  // Set while the report frees all its objects (Clear, destruction).
  bool FFreeingObjects = false;
  TmvCustomVariable* FValueVariable = nullptr;
  TmvCustomVariable* FIifFunction = nullptr;
  TmvCustomVariable* FSelfVariable = nullptr;
};

// Shows the report's error text by its silent mode: a message box,
// nothing, or an exception.
void HandleReportError(TktxReport* report, const AnsiString& text);
