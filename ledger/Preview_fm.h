// The program's report preview: loads a template of the program's reports
// folder into the core data module's report, fills the report variables
// from the book's filter, the current year and the organisation, prepares
// the report into its preview control, and prints, zooms and exports it
// into the temp folder. A hidden key opens the designer on the template.
#pragma once

#include <utility>
#include <vector>

#include "platform/ui/ActnList.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"

class TktxPreview;
class TktxCustomExportFilter;

class TPreview_fm : public TForm {
  RUNTIME_CLASS(TPreview_fm, TForm)
 public:
  explicit TPreview_fm(TComponent* owner);

  TPanel* pGridToolBar;
  TToolBar* tbPreview;
  TToolButton *tbPrn, *tbZoomDefault, *tbZoomPageWidth, *tbZoomPageWhole, *tbZoomPlus, *tbZoomMinus,
      *tbWord, *tbExcel, *tbODT, *tbODS, *tbPDF, *tbHTML;
  TktxPreview* ktxPreview;
  TActionList* alPreview;
  TAction *aEsc, *aPrn, *aZoomDefault, *aZoomPageWidth, *aZoomPageWhole, *aZoomPlus, *aZoomMinus,
      *aWord, *aExcel, *aODT, *aODS, *aPDF, *aHTML, *aDesign;

  // Written by ShowReport before the form is shown: the template's name
  // without folder and extension, and the caller's tag (not read).
  AnsiString ReportName;
  Integer ReportTag = 0;

  void FormShow(TObject* sender);
  void FormKeyDown(TObject* sender, Word& key, TShiftState shift);
  void FormMouseWheel(TObject* sender, TShiftState shift, Integer wheelDelta, TPoint mousePos,
                      bool& handled);
  void aEscExecute(TObject* sender);
  void aPrnExecute(TObject* sender);
  void aZoomDefaultExecute(TObject* sender);
  void aZoomPageWidthExecute(TObject* sender);
  void aZoomPageWholeExecute(TObject* sender);
  void aZoomPlusExecute(TObject* sender);
  void aZoomMinusExecute(TObject* sender);
  void aWordExecute(TObject* sender);
  void aExcelExecute(TObject* sender);
  void aODTExecute(TObject* sender);
  void aODSExecute(TObject* sender);
  void aPDFExecute(TObject* sender);
  void aHTMLExecute(TObject* sender);
  void aDesignExecute(TObject* sender);

 private:
  TToolButton* AddButton(const char* name);
  TAction* AddAction(const char* name, Integer imageIndex);
  void SetupActions();
  void ShowAndPrepare();
  // Exports into the program's temp folder; when the filter is to open its
  // file, the preview opens it.
  void ExportTo(TktxCustomExportFilter* filter, bool& openAfterExport);
  // Opens the file with the desktop's program for it; when there is none,
  // says where the file is.
  void OpenExportedFile(const AnsiString& fileName);
};

// The report variables of a template in the order they are set, each a
// quoted text for the report's expressions; none for a template the form
// does not know.
// Reads the book's filter (Dm->qORVEK), the current year (Dm->YearGod,
// Dm->qGOD) and the organisation (Dm->qS_OFFIC).
std::vector<std::pair<AnsiString, AnsiString>> ReportVariables(const AnsiString& reportName);

// Makes TPreview_fm the preview of ShowReport, and the engine's own preview
// window and the designer the report's windows.
void RegisterReportPreview();

extern TPreview_fm* Preview_fm;
