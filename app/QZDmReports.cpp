// The core data module's report components: the one report of the program
// with its page-number functions, the export filters and the designer, with
// the settings the program gives them.
#include "app/MainForm.h"
#include "app/QZDm.h"
#include "platform/runtime/SysUtils.h"
#include "report/designer/ktxDesgn.h"
#include "report/engine/ktxReport.h"
#include "report/output/ktxExportHTML.h"
#include "report/output/ktxExportODF.h"
#include "report/output/ktxExportPDF.h"
#include "report/output/ktxExportRTF.h"
#include "report/output/ktxExportXLS.h"

namespace {

// The maker's web domain, which the exports write as their author.
const char* const kMakerDomain = "orvek.ru";

struct TPageDigit {
  const char* Name;
  Integer Divisor;          // n mod (10 * Divisor) div Divisor
  const char* Description;  // UTF-8
};

// The table drives both ends: CreateReportComponents registers a script function for each row, and
// ktxReportUserFunction looks the called name up here, so a further digit needs only a further
// row.
const TPageDigit kPageDigits[] = {
    {"QZPage001", 1, "Первая цифра справа"},
    {"QZPage010", 10, "Вторая цифра справа"},
    {"QZPage100", 100, "Третья цифра справа"},
};

void SetupReport(TktxReport* report) {
  report->ScriptLanguage = "PascalScript";
  report->IniFile = ktxRegistryPath;
  TktxPreviewOptions* preview = report->PreviewOptions();
  preview->Buttons = {pbPrint,   pbLoad,      pbSave,  pbExport, pbZoom,     pbFind,
                      pbOutline, pbPageSetup, pbTools, pbEdit,   pbNavigator};
  preview->Zoom = 1.0;
  preview->DoubleBuffered = false;
  report->PrintOptions()->Printer = "По умолчанию"_a;
  report->OldStyleProgress = true;
  report->StoreInDFM = false;
  report->DotMatrixReport = false;
}

// What every filter of the program shares: no dialog, the file written
// into DefaultPath (which the preview replaces before each export).
void SetupFilter(TktxCustomExportFilter* filter, const char* name, const char* fileName) {
  // SetupRTF, SetupXLS, SetupODF, SetupPDF and SetupHTML call this before making their own
  // settings, so a single filter can still replace a shared value there.
  filter->SetName(name);
  filter->FileName = fileName;
  filter->DefaultPath = "c:";
  filter->ShowDialog = false;
}

void SetupRTF(TktxRTFExport* rtf) {
  // The RTF output goes under a .doc name, so opening it after the export starts the program
  // registered for .doc, not the one for .rtf.
  SetupFilter(rtf, "ktxRTF", "report.doc");
  rtf->OpenAfterExport = true;
  rtf->Wysiwyg = true;
  rtf->PictureType = gpJPG;
  rtf->AutoSize = true;
  rtf->Creator = kMakerDomain;
  rtf->ShowProgress = true;
  rtf->OverwritePrompt = false;
  rtf->UseFileCache = true;
  rtf->HeaderFooterMode = hfText;
}

void SetupXLS(TktxXLSExport* xls) {
  SetupFilter(xls, "ktxXLS", "report.xlsx");
  xls->OpenExcelAfterExport = true;
  xls->AsText = false;
  xls->Background = true;
  xls->DataOnly = false;
  xls->EmptyLines = true;
  xls->ExportEMF = true;
  xls->ExportNotPrintable = false;
  xls->ExportPictures = true;
  xls->ExportStyles = true;
  xls->FastExport = false;
  xls->GridLines = true;
  xls->MergeCells = true;
  xls->OverwritePrompt = false;
  xls->PageBreaks = true;
  xls->ShowProgress = true;
  xls->SuppressPageHeadersFooters = false;
  xls->TruncateLongTexts = true;
  xls->UseFileCache = true;
  xls->Wysiwyg = true;
}

// Takes the base class TktxODFExport, so one function sets up both the .odt and the .ods filter,
// which differ here only in component name and file name.
void SetupODF(TktxODFExport* odf, const char* name, const char* fileName) {
  SetupFilter(odf, name, fileName);
  odf->Language = "ru";
  odf->OpenAfterExport = true;
  odf->Creator = kMakerDomain;
  odf->PictureType = gpJPG;
  odf->Background = true;
}

void SetupPDF(TktxPDFExport* pdf) {
  SetupFilter(pdf, "ktxPDF", "report.pdf");
  pdf->OpenAfterExport = true;
  pdf->Background = true;
  pdf->EmbeddedFonts = true;
  // This filter holds its author and creator as wide strings, so the narrow text is converted
  // first; the RTF and ODF filters take kMakerDomain as it is.
  pdf->Author = AnsiToWide(kMakerDomain);
  pdf->Creator = AnsiToWide(MakerSiteAddress);
  pdf->Subject.clear();
  pdf->Quality = 95;
  pdf->Outline = false;
  pdf->HTMLTags = true;
  pdf->SetProtectionFlags({TktxPDFProtection::ePrint, TktxPDFProtection::eModify,
                           TktxPDFProtection::eCopy, TktxPDFProtection::eAnnot});
  pdf->HideToolbar = pdf->HideMenubar = pdf->HideWindowUI = false;
  pdf->FitWindow = pdf->CenterWindow = pdf->PrintScaling = false;
}

void SetupHTML(TktxHTMLExport* html) {
  SetupFilter(html, "ktxHTML", "report.htm");
  html->OpenAfterExport = true;
  html->AbsLinks = true;
  html->Background = true;
  html->FixedWidth = true;
  html->Centered = false;
  html->EmptyLines = true;
  html->Print = false;
  html->PictureType = gpPNG;
}

void SetupDesigner(TktxDesigner* designer) {
  designer->SetName("ktxDesigner");
  designer->DefaultScriptLanguage = "PascalScript";
  designer->DefaultFont()->SetName("Arial");
  // A negative height means the character height in pixels without the internal leading; 13 is
  // about 10 points at 96 dpi (10 * 96 / 72 = 13.3).
  designer->DefaultFont()->SetHeight(-13);
  designer->DefaultFont()->SetCharset(RUSSIAN_CHARSET);
  designer->DefaultLeftMargin = designer->DefaultRightMargin = 10;
  designer->DefaultTopMargin = designer->DefaultBottomMargin = 10;
  designer->DefaultPaperSize = 9;
  designer->DefaultOrientation = poPortrait;
  designer->TemplatesExt = "kt3";
  designer->Restrictions = {};
  designer->RTLLanguage = false;
  designer->MemoParentFont = false;
  designer->GradientStart = clWindow;
  designer->GradientEnd = TColor(11982554);
}

}  // namespace

// Runs once, from the module's constructor. The module is the owner of every component made here
// and frees them with itself, which is why its destructor does not delete them by name.
void TQZDm::CreateReportComponents() {
  ktxReport = new TktxReport(this);
  ktxReport->SetName("ktxReport");
  SetupReport(ktxReport);
  ktxReport->OnUserFunction = [this](const AnsiString& name, Variant& params) {
    return ktxReportUserFunction(name, params);
  };
  // The declaration is what report scripts see, for example "function QZPage010(n:
  // integer):string;". A call to it comes back through OnUserFunction with the bare name, so both
  // must use the same table.
  for (const TPageDigit& digit : kPageDigits)
    ktxReport->AddFunction("function "_a + digit.Name + "(n: integer):string;", "QZ",
                           Utf8ToAnsi(digit.Description));

  ktxRTF = new TktxRTFExport(this);
  SetupRTF(ktxRTF);
  ktxXLS = new TktxXLSExport(this);
  SetupXLS(ktxXLS);
  ktxPDF = new TktxPDFExport(this);
  SetupPDF(ktxPDF);
  ktxHTML = new TktxHTMLExport(this);
  SetupHTML(ktxHTML);
  ktxDesigner = new TktxDesigner(this);
  SetupDesigner(ktxDesigner);
  ktxODT = new TktxODTExport(this);
  SetupODF(ktxODT, "ktxODT", "report.odt");
  ktxODS = new TktxODSExport(this);
  SetupODF(ktxODS, "ktxODS", "report.ods");
}

// Compares names without regard to case, as Pascal itself does, and reads params only after a
// match, so a name not in the table leaves them untouched.
Variant TQZDm::ktxReportUserFunction(const AnsiString& methodName, Variant& params) {
  for (const TPageDigit& digit : kPageDigits)
    if (SameText(methodName, digit.Name)) {
      const Integer n = Integer(VarArrayGet(params, {0}));
      // The remainder drops the digits to the left, the division those to the right. For n = 347,
      // QZPage010 takes 347 % 100 = 47, then 47 / 10 = 4. A short number is filled with zeros: n =
      // 7 gives "0" for QZPage010.
      return IntToStr(n % (10 * digit.Divisor) / digit.Divisor);
    }
  return Variant();
}
