/*
 * Takes prepared report pages into an export matrix and writes that matrix out as one RTF
 * document. Start settles the file name and creates the matrix, ExportObject and FinishPage fill
 * it page by page, and Finish prepares it, writes it and releases it. The steps share FMatrix, so
 * objects and pages may be passed on only after Start has returned true. The dialog changes
 * nothing but the settings, which Start and the later steps read, so it has to run before them.
 */
#include "report/output/ktxExportRTF.h"

#include "platform/runtime/SysUtils.h"
#include "platform/ui/ShellApi.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxRes.h"
#include "report/output/ktxExportDialog.h"
#include "report/output/ktxExportSupport.h"

namespace {

using R = TktxRTFExport;
// The initializer is there for its effect, the registration at program start; the constant itself
// isn't read. The defaults repeat the member initializers of the class and must be changed
// together with them.
[[maybe_unused]] const bool kRTFExportProperties = RegisterProperties<R>(
    Property("PictureType", &R::PictureType, &R::PictureType).Default(gpPNG),
    Property("ExportPageBreaks", &R::ExportPageBreaks, &R::ExportPageBreaks).Default(true),
    Property("ExportPictures", &R::ExportPictures, &R::ExportPictures).Default(true),
    Property("OpenAfterExport", &R::OpenAfterExport, &R::OpenAfterExport).Default(false),
    Property("Wysiwyg", &R::Wysiwyg, &R::Wysiwyg).Default(true),
    Property("Creator", &R::Creator, &R::Creator),
    Property("HeaderFooterMode", &R::HeaderFooterMode, &R::HeaderFooterMode).Default(hfText),
    Property("AutoSize", &R::AutoSize, &R::AutoSize).Default(false),
    Property("SuppressPageHeadersFooters", &R::SuppressPageHeadersFooters,
             &R::SuppressPageHeadersFooters)
        .Default(false));

}  // namespace

TktxRTFExport::TktxRTFExport(TComponent* owner) : TktxCustomExportFilter(owner) {
  ShowDialog = true;
  FilterDesc = GetResources()->Get("8504");
  DefaultExt = GetResources()->Get("8505");
}

TktxRTFExport::~TktxRTFExport() = default;

AnsiString TktxRTFExport::GetDescription() const {
  return GetResources()->Get("RTFexport");
}

TModalResult TktxRTFExport::ShowModal() {
  // With a stream given there is no file to choose, so the dialog is skipped and the settings stay
  // as they are.
  if (Stream)
    return mrOk;
  TktxExportDialog dialog(nullptr, this, GetResourceString(8500));
  TComboBox* headFoot = dialog.AddChoice(
      8951, {GetResourceString(8952), GetResourceString(8953), GetResourceString(8954)});
  TCheckBox* pictures = dialog.AddOption(8501, ExportPictures);
  TCheckBox* wysiwyg = dialog.AddOption(8502, Wysiwyg);
  TCheckBox* pageBreaks = dialog.AddOption(6, ExportPageBreaks);
  TCheckBox* continuous = dialog.AddOption(8950, SuppressPageHeadersFooters);
  TCheckBox* open = dialog.AddOpenOption(8503, OpenAfterExport);
  // The cast relies on the choices being listed in the order of the enum: hfText, hfPrint, hfNone.
  headFoot->SetItemIndex(Integer(HeaderFooterMode));
  if (dialog.ShowModal() != mrOk)
    return mrCancel;
  // Any index other than 0 or 1, also that of an empty selection, counts as hfNone.
  HeaderFooterMode = headFoot->ItemIndex() == 0   ? hfText
                     : headFoot->ItemIndex() == 1 ? hfPrint
                                                  : hfNone;
  dialog.ReadPageRange();
  // hfPrint turns the suppression on even when its box is not ticked.
  SuppressPageHeadersFooters = continuous->Checked() || HeaderFooterMode == hfPrint;
  ExportPictures = pictures->Checked();
  ExportPageBreaks = pageBreaks->Checked();
  Wysiwyg = wysiwyg->Checked();
  OpenAfterExport = open->Checked();
  return dialog.RunSaveDialog();
}

bool TktxRTFExport::Start() {
  // A nested export replaces any FileName already set. A report file named "sales" becomes "sales"
  // with DefaultExt in the temporary folder; without a report file a fresh temporary name is used.
  if (NestedExport) {
    const AnsiString reportFile = ExportReportFileName(Report);
    FileName = reportFile.empty()
                   ? ChangeFileExt(NewTempFileName(), DefaultExt)
                   : SystemTempDir() + ChangeFileExt(ExtractFileName(reportFile), DefaultExt);
  }
  // Leaving here comes before the matrix is created, so Finish then finds none and does nothing.
  if (FileName.empty() && !Stream)
    return false;
  FileName = ExportFilePath(FileName, DefaultPath, false);

  FMatrix = std::make_unique<TktxIEMatrix>(UseFileCache, ExportTempDir(Report));
  FMatrix->Report = Report;
  FMatrix->ShowProgressWindow = ShowProgress;
  FMatrix->PositionTolerance = Wysiwyg ? 0.5 : 10.0;
  FMatrix->RotatedAsPicture = true;
  FMatrix->ExportRichText = true;
  FMatrix->FillBackground = true;
  FMatrix->CropFill = true;
  FMatrix->RichAsPlainText = false;
  FMatrix->StripTags = false;
  FMatrix->PageBackgroundAsPicture = false;
  FMatrix->ExportBackground = false;
  FMatrix->IncludeNotPrintable = ExportNotPrintable;
  FMatrix->MetafilePictures = PictureType != gpBMP;
  // FontIndex and ColorIndex add to these lists while writing, so leftovers would end up in the
  // next document's tables.
  FFontNames.clear();
  FFontCharsets.clear();
  FColors.clear();
  return true;
}

void TktxRTFExport::ExportObject(TktxComponent* obj) {
  // Header and footer bands are only made known to the matrix, which can then tell their objects
  // apart; they are not added as views.
  if (auto* header = dynamic_cast<TktxPageHeader*>(obj)) {
    FMatrix->SetPageHeaderBand(header);
    return;
  }
  if (auto* footer = dynamic_cast<TktxPageFooter*>(obj)) {
    FMatrix->SetPageFooterBand(footer);
    return;
  }
  auto* view = dynamic_cast<TktxView*>(obj);
  // Memos pass whatever ExportPictures says, other views only when it is on. Both must be
  // printable unless ExportNotPrintable is set.
  if (view && (view->Printable || ExportNotPrintable) &&
      (dynamic_cast<TktxCustomMemoView*>(view) || ExportPictures))
    FMatrix->AddObject(view);
}

void TktxRTFExport::FinishPage(TktxReportPage* page, Integer index) {
  FMatrix->RecordPage(ExportPageOrientation(page), ExportPageMirrorMargins(page), page->Width(),
                      page->Height(), page->LeftMargin, page->TopMargin, page->RightMargin,
                      page->BottomMargin, index);
}

void TktxRTFExport::Finish() {
  if (!FMatrix)
    return;
  // The matrix and the writer's lists live until the end of the export,
  // whatever happens.
  struct TCleanup {
    TktxRTFExport* Filter;
    // Being a destructor, this also runs when Prepare throws, which happens outside the try block
    // and so reaches the caller.
    ~TCleanup() {
      Filter->FMatrix.reset();
      Filter->FProgress.reset();
      Filter->FFontNames.clear();
      Filter->FFontCharsets.clear();
      Filter->FColors.clear();
    }
  } cleanup{this};
  if (ShowProgress)
    FProgress = std::make_unique<TktxProgress>(nullptr);
  FMatrix->Prepare();
  try {
    // Declared inside the try block, the file is destroyed before the handler below runs.
    std::unique_ptr<TktxExportFile> file;
    if (!Stream)
      file = std::make_unique<TktxExportFile>(FileName);
    // The file is null only when Stream is set, so it is not dereferenced then. A caller's stream
    // is left open.
    WriteRtfDocument(Stream ? Stream : file->Stream());
    // Closing comes before ShellExecute, so the other program opens a finished file, and an
    // Exception raised by closing is still handled below.
    if (file)
      file->Close();
    if (OpenAfterExport && !Stream)
      ShellExecute(nullptr, "open", FileName, "", "", SW_SHOW);
  } catch (const Exception& e) {
    HandleExportFailure(Report, e);
  }
}
