// The abstract classes through which the report object and the output side
// meet the parts that implement them: the engine, the outline and the store
// of prepared pages, the preview control, the designer form, wizards and
// export filters; and the expression cache that evaluates report
// expressions through compiled script functions.
#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/runtime/Classes.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Strings.h"
#include "platform/runtime/Variants.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Graphics.h"

class TktxReport;
class TktxComponent;
class TktxPage;
class TktxReportPage;
class TktxBand;
class TktxPictureView;
class TktxCustomEngine;
class TktxCustomPreviewPages;
class TktxCustomExportFilter;
class TmvScript;
class TmvCustomVariable;
class TStream;

// ---------------------------------------------------------------------------
// Expression cache

// Compiles each distinct expression once into a function "kt3f<n>" of the
// report script's language and calls it on every later evaluation. Texts
// that differ only in letter case compile apart: a text constant inside an
// expression keeps its own letters.
class TktxExpressionCache {
 public:
  explicit TktxExpressionCache(TmvScript* ownerScript);
  ~TktxExpressionCache();

  // Drops every compiled function.
  void Clear();
  // The expression's value; on a compile or run error ErrorMsg is set (and
  // the value of a failed compile is Null).
  Variant Calc(const AnsiString& expression, AnsiString& errorMsg, TmvScript* script);
  // True when ScriptLanguage is one whose expressions the cache compiles.
  bool KnowsLanguage() const;
  // True when the program is one the cache compiled (a function of an
  // expression, or the cache's own script).
  bool Compiled(const TmvScript* program) const;

  TmvScript* OwnerScript = nullptr;
  AnsiString ScriptLanguage;

 private:
  // The language KnowsLanguage last answered for, and its answer.
  mutable AnsiString FCheckedLanguage;
  mutable bool FKnownLanguage = false;
  std::unique_ptr<TStringList> FExpressions;
  // The texts already looked up, exactly as written, with their functions:
  // a repeated evaluation finds its function without collating texts.
  std::unordered_map<AnsiString, TmvCustomVariable*> FFound;
  std::unique_ptr<TmvScript> FScript;
};

// ---------------------------------------------------------------------------
// Engine

class TktxCustomEngine : public TPersistent {
  RUNTIME_CLASS(TktxCustomEngine, TPersistent)
 public:
  explicit TktxCustomEngine(TktxReport* report);
  ~TktxCustomEngine() override;

  virtual Extended GetPageHeight() { return PageHeight; }
  // The published PageHeight: read through GetPageHeight.
  Extended PublishedPageHeight() const {
    return const_cast<TktxCustomEngine*>(this)->GetPageHeight();
  }
  void SetPageHeight(Extended value) { PageHeight = value; }
  virtual void EndPage() = 0;
  virtual void CancelKeeping() {}
  virtual void NewColumn() = 0;
  virtual void NewPage() = 0;
  virtual void ShowBand(TktxBand* band) = 0;
  virtual void ShowBandByClass(TClass bandClass) = 0;
  virtual Extended HeaderHeight() = 0;
  virtual Extended FooterHeight() = 0;
  virtual Extended FreeSpace() = 0;
  virtual Variant GetAggregateValue(const AnsiString& name, const AnsiString& expression,
                                    TktxBand* band, Integer flags) = 0;
  // Builds the prepared pages; true on success.
  virtual bool Run() = 0;

  // Sets the report's Terminated flag.
  void StopReport();
  // The report's double-pass engine option.
  bool DoublePass() const;

  Integer CurColumn = 0;
  Integer CurVColumn = 0;
  Extended CurX = 0;
  Extended CurY = 0;
  bool FinalPass = false;
  Extended PageHeight = 0;
  Extended PageWidth = 0;
  TDateTime StartDate = 0;
  TDateTime StartTime = 0;
  Integer TotalPages = 0;
  bool SecondScriptCall = false;

  Integer LineNumber = 0;
  Integer LineThroughNumber = 0;
  // Objects whose DataRowPrinted the engine calls after each data row.
  std::vector<TktxComponent*> RowNotifyList;
  TktxCustomPreviewPages* PreviewPages = nullptr;
  TktxReport* Report = nullptr;
  bool Running = false;
  std::function<void(TObject* sender)> OnRunDialogs;
};

// ---------------------------------------------------------------------------
// Outline and prepared pages

class TktxCustomOutline : public TPersistent {
  RUNTIME_CLASS(TktxCustomOutline, TPersistent)
 public:
  explicit TktxCustomOutline(TktxCustomPreviewPages* previewPages) : PreviewPages(previewPages) {}

  // Items at the current level.
  virtual Integer GetCount() = 0;
  virtual void AddItem(const AnsiString& text, Integer top) = 0;
  virtual void LevelDown(Integer index) = 0;
  virtual void LevelRoot() = 0;
  virtual void LevelUp() = 0;
  virtual void GetItem(Integer index, AnsiString& text, Integer& page, Integer& top) = 0;
  virtual void ShiftItems(Integer from, Integer newTop) = 0;
  // A position marker for ShiftItems.
  virtual Integer GetCurPosition() = 0;

  // The engine of the store the outline belongs to.
  TktxCustomEngine* Engine() const;

  TktxCustomPreviewPages* PreviewPages = nullptr;
};

// How AddPage treats pages that already exist.
enum class TktxAddPageAction { apWriteOver, apAdd };
using enum TktxAddPageAction;

class TktxCustomPreviewPages {
 public:
  explicit TktxCustomPreviewPages(TktxReport* report) : Report(report) {}
  virtual ~TktxCustomPreviewPages();

  virtual Integer GetCount() = 0;
  virtual TktxReportPage* GetPage(Integer index) = 0;
  // In pixels; (0, 0) for an index out of range.
  virtual TPoint GetPageSize(Integer index) = 0;
  virtual void Clear() = 0;
  virtual void Initialize() = 0;
  virtual void AddObject(TktxComponent* obj) = 0;
  virtual void AddPage(TktxReportPage* page) = 0;
  virtual void AddSourcePage(TktxReportPage* page) = 0;
  virtual void AddToSourcePage(TktxComponent* obj) = 0;
  virtual void MarkPassStart() = 0;
  virtual void DiscardPassPages() = 0;
  virtual Integer CutObjects(Integer position) = 0;
  virtual void FinishPreparing() = 0;
  virtual void NextLogicalPage() = 0;
  virtual void EndLogicalPageRun() = 0;
  virtual void PasteObjects(Extended x, Extended y) = 0;
  virtual void ShiftAnchors(Integer from, Integer newTop) = 0;
  virtual void AddPicture(TktxPictureView* picture) = 0;
  virtual bool BandExistsOnPage(TktxBand* band) = 0;
  virtual Integer GetCurPosition() = 0;
  virtual Integer GetLastAnchorIndex() = 0;
  virtual Extended GetLastY(Extended x) = 0;
  virtual Integer GetLogicalPageNo() = 0;
  virtual Integer GetLogicalTotalPages() = 0;
  virtual void AddEmptyPage(Integer index) = 0;
  virtual void DeletePage(Integer index) = 0;
  virtual void ModifyPage(Integer index, TktxReportPage* page) = 0;
  virtual void DrawPage(Integer index, TCanvas* canvas, Extended scaleX, Extended scaleY,
                        Extended offsetX, Extended offsetY) = 0;
  // The preview's mouse handling over a page's objects.
  virtual void MouseOverPage(Integer index, Integer x, Integer y, TMouseButton button,
                             TShiftState shift, Extended scale, Extended offsetX, Extended offsetY,
                             bool click, TCursor& cursor, bool doubleClick) = 0;
  virtual void AppendPagesFrom(TktxReport* report) = 0;
  virtual void LoadFromStream(TStream* stream, bool allowPartialLoading = false) = 0;
  virtual void SaveToStream(TStream* stream) = 0;
  virtual bool LoadFromFile(const AnsiString& fileName, bool exceptionIfNotFound = false) = 0;
  virtual void SaveToFile(const AnsiString& fileName) = 0;
  virtual bool Print() = 0;
  virtual bool Export(TktxCustomExportFilter* filter) = 0;
  // Gives the current prepared page of an endless page its final size in
  // pixels; a store without endless pages ignores it.
  virtual void UpdatePageDimensions(TktxReportPage*, Extended, Extended) {}

  TktxAddPageAction AddPageAction = apWriteOver;
  // Zero-based index of the page being filled; -1 when empty.
  Integer CurPage = -1;
  // One-based number of the page the preview shows.
  Integer ShownPageIndex = 0;
  TktxCustomEngine* Engine = nullptr;
  // Index of the first page of the current report.
  Integer FirstPage = 0;
  // Created by the concrete store, bound to it.
  std::unique_ptr<TktxCustomOutline> Outline;
  TktxReport* Report = nullptr;
};

// ---------------------------------------------------------------------------
// Preview control, designer form, wizards

// The kind of work a progress notice reports.
enum class TktxProgressType { ptRunning, ptExporting, ptPrinting };
using enum TktxProgressType;

class TktxCustomPreview : public TCustomControl {
  RUNTIME_CLASS(TktxCustomPreview, TCustomControl)
 public:
  using TCustomControl::TCustomControl;

  // Binds to the report's prepared pages and shows them.
  virtual void Init() = 0;
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
  virtual void RefreshReport() = 0;
  virtual void ReportProgressStart(TObject* sender, TktxProgressType progressType,
                                   Integer progress) = 0;
  virtual void ReportProgress(TObject* sender, TktxProgressType progressType, Integer progress) = 0;
  virtual void ReportProgressStop(TObject* sender, TktxProgressType progressType,
                                  Integer progress) = 0;

  // Navigation and the message panel, for links on prepared pages and the
  // export driver; the preview control overrides them.
  virtual void SetPageNo(Integer) {}
  virtual void SetPosition(Integer /*pageN*/, Integer /*top*/) {}
  virtual void HideMessage() {}
  // The attached report is being freed: the preview shows nothing more of
  // it or its prepared pages. The report forgets the preview afterwards.
  virtual void ReportFreeing() {}

  TktxReport* Report = nullptr;
  TktxCustomPreviewPages* PreviewPages = nullptr;
};

class TktxCustomDesigner : public TForm {
  RUNTIME_CLASS(TktxCustomDesigner, TForm)
 public:
  TktxCustomDesigner(TComponent* owner, TktxReport* report, bool previewDesigner = false);
  ~TktxCustomDesigner() override;

  // True also marks the report modified.
  virtual void SetModified(bool value);
  virtual void SetPage(TktxPage* value) { Page = value; }
  virtual TStrings* GetCode() = 0;
  virtual AnsiString EditExpression(const AnsiString& expr) = 0;
  virtual void Lock() = 0;
  virtual void ReloadPages(Integer index) = 0;
  virtual void ReloadReport() = 0;
  virtual void UpdateDataTree() = 0;
  virtual void UpdatePage() = 0;

  TktxReport* Report = nullptr;
  // Editing one prepared page instead of a template.
  bool IsPreviewDesigner = false;
  // The objects of the page being edited.
  std::vector<TktxComponent*> Objects;
  std::vector<TktxComponent*> SelectionList;
  bool Modified = false;
  TktxPage* Page = nullptr;
};

class TktxCustomWizard : public TComponent {
  RUNTIME_CLASS(TktxCustomWizard, TComponent)
 public:
  // owner is the designer form.
  explicit TktxCustomWizard(TComponent* owner);
  // The text shown for the wizard.
  virtual AnsiString GetDescription() const { return ""; }
  // Runs the wizard; true when the report was changed.
  virtual bool Execute() = 0;

  TktxCustomDesigner* Designer = nullptr;
  TktxReport* Report = nullptr;
};

// ---------------------------------------------------------------------------
// Export filters

class TktxCustomExportFilter : public TComponent {
  RUNTIME_CLASS(TktxCustomExportFilter, TComponent)
 public:
  // Enters the export-filter registry unless noRegister is set.
  explicit TktxCustomExportFilter(TComponent* owner, bool noRegister = false);
  ~TktxCustomExportFilter() override;

  // The caption of the filter in export menus.
  virtual AnsiString GetDescription() const { return ""; }
  // Shows the filter's options dialog.
  virtual TModalResult ShowModal() { return mrOk; }
  // Opens the output; false stops the export.
  virtual bool Start() { return true; }
  virtual void ExportObject(TktxComponent* obj) = 0;
  // Closes the output; runs after a failure too.
  virtual void Finish() {}
  virtual void FinishPage(TktxReportPage*, Integer) {}
  virtual void StartPage(TktxReportPage*, Integer) {}

  // Published.
  bool ShowDialog = true;
  AnsiString FileName;
  bool ExportNotPrintable = false;
  bool UseFileCache = true;
  AnsiString DefaultPath;
  bool ShowProgress = true;
  bool OverwritePrompt = false;
  TDateTime CreationTime = 0;
  bool DataOnly = false;
  TNotifyEvent OnBeginExport;

  // Export only the page the preview shows.
  bool CurrentPageOnly = false;
  // Page range; empty for all.
  AnsiString PageNumbers;
  TktxReport* Report = nullptr;
  // An output stream supplied by a caller; a filter that has one shows no
  // dialog.
  TStream* Stream = nullptr;
  // Driven by another exporter: no save dialog and fixed options.
  bool NestedExport = false;
  AnsiString DefaultExt;
  AnsiString FilterDesc;
  bool SuppressPageHeadersFooters = false;
  // The output file names of an export that writes several files.
  std::unique_ptr<TStringList> OutputFiles;

  bool NoRegister() const { return FNoRegister; }

 private:
  bool FNoRegister = false;
};

// The process-wide list of export filters that export menus are built
// from, in the order the filters were created.
class TktxExportFilterCollection {
 public:
  void Register(TktxCustomExportFilter* filter);
  void Unregister(TktxCustomExportFilter* filter);
  const std::vector<TktxCustomExportFilter*>& Items() const { return FItems; }

 private:
  std::vector<TktxCustomExportFilter*> FItems;
};
TktxExportFilterCollection& ktxExportFilters();
