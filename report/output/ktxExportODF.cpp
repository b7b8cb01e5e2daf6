/*
 * Turns prepared report pages into a zipped OpenDocument package, a spreadsheet or a text document
 * according to the derived class. Nothing is written while pages arrive: Start creates the matrix,
 * ExportObject adds views to it, and FinishPage closes each page so that the next one goes below
 * it. Finish then prepares the whole grid once and has BuildPackage write the parts as loose
 * files, which are zipped into the caller's stream or the output file. The first page is also
 * drawn at reduced size into a bitmap that becomes the package's thumbnail.
 */
#include "report/output/ktxExportODF.h"

#include "platform/runtime/CodePages.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/MathUtils.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/ShellApi.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxPictureView.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxUtils.h"
#include "report/output/ktxExportDialog.h"
#include "report/output/ktxExportSupport.h"
#include "report/output/ktxZip.h"

namespace {

// FKind completes this: "text" gives application/vnd.oasis.opendocument.text. The mimetype file
// and the manifest's root entry are both built from it, so they agree.
const char* const kMimePrefix = "application/vnd.oasis.opendocument.";

// The stream is local, so the file is closed on return and can be read again when the package is
// zipped.
void SaveXml(TktxXMLDocument& document, const AnsiString& fileName) {
  TFileStream file(fileName, fmCreate);
  document.SaveToStream(&file);
}

// Writes the bytes as they are, without byte order mark or closing line break. The mimetype file
// depends on this, as its content must be exactly the type string.
void WriteTextFile(const AnsiString& fileName, const AnsiString& text) {
  TFileStream file(fileName, fmCreate);
  file.Write(text.data(), LongInt(text.size()));
}

}  // namespace

namespace {

using O = TktxODFExport;
// The constant exists for its initialiser, which registers the properties at program start;
// nothing reads it, hence maybe_unused.
[[maybe_unused]] const bool kODFExportProperties = RegisterProperties<O>(
    Property("ExportPageBreaks", &O::ExportPageBreaks, &O::ExportPageBreaks).Default(true),
    Property("ExportStyles", &O::ExportStyles, &O::ExportStyles).Default(true),
    Property("OpenAfterExport", &O::OpenAfterExport, &O::OpenAfterExport).Default(false),
    Property("Wysiwyg", &O::Wysiwyg, &O::Wysiwyg).Default(true),
    Property("Background", &O::Background, &O::Background).Default(true),
    Property("Creator", &O::Creator, &O::Creator),
    Property("CreationTime", &O::CreationTime, &O::CreationTime).TypeName("TDateTime"),
    Property("EmptyLines", &O::EmptyLines, &O::EmptyLines).Default(true),
    Property("SingleSheet", &O::SingleSheet, &O::SingleSheet).Default(false),
    Property("Language", &O::Language, &O::Language),
    Property("SuppressPageHeadersFooters", &O::SuppressPageHeadersFooters,
             &O::SuppressPageHeadersFooters)
        .Default(false),
    Property("PictureType", &O::PictureType, &O::PictureType).Default(gpPNG));

}  // namespace

TktxODFExport::TktxODFExport(TComponent* owner)
    : TktxCustomExportFilter(owner), FThumbnail(std::make_unique<TBitmap>()) {}

TktxODFExport::~TktxODFExport() = default;

// Called from the derived constructors, so the texts and the extension are looked up once per
// filter object.
void TktxODFExport::SetKind(const AnsiString& kind, const AnsiString& descriptionKey,
                            const AnsiString& filterKey, Integer extensionKey) {
  FKind = kind;
  FDescription = GetResources()->Get(descriptionKey);
  FilterDesc = GetResources()->Get(filterKey);
  DefaultExt = GetResourceString(extensionKey);
}

TktxODSExport::TktxODSExport(TComponent* owner) : TktxODFExport(owner) {
  SetKind("spreadsheet", "ODSExport", "ODSExportFilter", 8960);
}

TktxODTExport::TktxODTExport(TComponent* owner) : TktxODFExport(owner) {
  SetKind("text", "ODTExport", "ODTExportFilter", 8961);
}

// With a Stream set there is no file to choose, so the dialog is skipped and the properties stay
// as the caller set them.
TModalResult TktxODFExport::ShowModal() {
  if (Stream)
    return mrOk;
  TktxExportDialog dialog(nullptr, this, FDescription);
  TCheckBox* wysiwyg = dialog.AddOption(8102, Wysiwyg);
  TCheckBox* continuous = dialog.AddOption(8950, SingleSheet);
  TCheckBox* pageBreaks = dialog.AddOption(6, ExportPageBreaks);
  TCheckBox* background = dialog.AddOption(8103, Background);
  TCheckBox* open = dialog.AddOpenOption(8706, OpenAfterExport);
  if (dialog.ShowModal() != mrOk)
    return mrCancel;
  // Options are copied back only after OK; cancelling the dialog leaves the filter as it was.
  dialog.ReadPageRange();
  SingleSheet = continuous->Checked();
  ExportPageBreaks = pageBreaks->Checked();
  Wysiwyg = wysiwyg->Checked();
  OpenAfterExport = open->Checked();
  Background = background->Checked();
  // The time is stamped only on this path. An export run without the dialog writes whatever
  // CreationTime already holds.
  CreationTime = Now();
  return dialog.RunSaveDialog();
}

bool TktxODFExport::Start() {
  // A nested export ignores any FileName set before and writes to the temporary folder, under the
  // report file's base name or, for a report without a file, under a fresh temporary name.
  if (NestedExport) {
    const AnsiString reportFile = ExportReportFileName(Report);
    FileName = reportFile.empty()
                   ? ChangeFileExt(NewTempFileName(), DefaultExt)
                   : SystemTempDir() + ChangeFileExt(ExtractFileName(reportFile), DefaultExt);
  }
  FThumbnail->SetSize(0, 0);
  // Refused before the matrix is created; Finish checks for a null matrix and then does nothing.
  if (FileName.empty() && !Stream)
    return false;
  FileName = ExportFilePath(FileName, DefaultPath, false);
  FFirstPage = true;
  FMatrix = std::make_unique<TktxIEMatrix>(UseFileCache, ExportTempDir(Report));
  FMatrix->Report = Report;
  FMatrix->RotatedAsPicture = false;
  FMatrix->ShowProgressWindow = ShowProgress;
  FMatrix->ExportBackground = Background && EmptyLines;
  FMatrix->PageBackgroundAsPicture = false;
  FMatrix->IncludeNotPrintable = ExportNotPrintable;
  FMatrix->ExportRichText = PictureType != gpEMF;
  FMatrix->RichAsPlainText = PictureType != gpEMF;
  FMatrix->KeepEmptyRows = EmptyLines;
  FMatrix->WrappedText = false;
  FMatrix->MetafilePictures = true;
  // With Wysiwyg off the tolerance is twenty times larger, so positions such as 100 and 106 may
  // count as one, trading exact layout for a simpler grid.
  FMatrix->PositionTolerance = Wysiwyg ? 0.5 : 10;
  FMatrix->StripTags = false;
  return true;
}

// Only the first page sets the stored margins, size and thumbnail; FinishPage clears FFirstPage,
// so later pages return at once.
void TktxODFExport::StartPage(TktxReportPage* page, Integer) {
  if (!FFirstPage)
    return;
  FLeftMargin = page->LeftMargin;
  FTopMargin = page->TopMargin;
  FRightMargin = page->RightMargin;
  FBottomMargin = page->BottomMargin;
  FPageWidth = page->Width();
  FPageHeight = page->Height();
  // One fifth of the page, matching the 0.2 scale ExportObject draws with: a width of 794 gives
  // 159 pixels. Change both together.
  FThumbnail->SetSize(Integer(Round(FPageWidth / 5)), Integer(Round(FPageHeight / 5)));
  FThumbnail->Canvas()->Brush()->SetColor(clWhite);
  FThumbnail->Canvas()->FillRect(TRect{0, 0, FThumbnail->Width(), FThumbnail->Height()});
}

void TktxODFExport::ExportObject(TktxComponent* obj) {
  if (obj->Name() == "_pagebackground") {
    if (!Background)
      return;
    auto* picture = dynamic_cast<TktxPictureView*>(obj);
    // A background with neither colour nor image would add nothing visible. One with a colour is
    // kept even without an image.
    if (picture && picture->Color == clNone &&
        (picture->Picture()->Width() == 0 || picture->Picture()->Height() == 0))
      return;
  }
  auto* view = dynamic_cast<TktxView*>(obj);
  if (!view || (!view->Printable && !ExportNotPrintable))
    return;
  FMatrix->AddObject(view);
  if (FFirstPage)
    view->Draw(FThumbnail->Canvas(), 0.2, 0.2, 0, 0);
}

void TktxODFExport::FinishPage(TktxReportPage* page, Integer index) {
  FFirstPage = false;
  // Each page's own size and margins go to the matrix, unlike the first-page values kept by
  // StartPage. This must follow the page's last object, since objects added later are placed below
  // it.
  FMatrix->RecordPage(ExportPageOrientation(page), ExportPageMirrorMargins(page), page->Width(),
                      page->Height(), page->LeftMargin, page->TopMargin, page->RightMargin,
                      page->BottomMargin, index);
}

void TktxODFExport::Finish() {
  if (!FMatrix)
    return;
  // Its destructor releases the matrix and the progress window on every way out, also when the
  // failure handler itself throws.
  struct TCleanup {
    TktxODFExport* Filter;
    ~TCleanup() {
      Filter->FMatrix.reset();
      Filter->FProgress.reset();
    }
  } cleanup{this};
  if (ShowProgress)
    FProgress = std::make_unique<TktxProgress>(nullptr);
  try {
    // Must come first: BuildPackage reads the row count. It also runs before the output file
    // object is made, so a failure here comes before that file is involved.
    FMatrix->Prepare();
    std::unique_ptr<TktxExportFile> file;
    if (!Stream)
      file = std::make_unique<TktxExportFile>(FileName);
    BuildPackage(Stream ? Stream : file->Stream());
    // Reached only when BuildPackage returned normally; an exception skips both the close and the
    // opening below.
    if (file)
      file->Close();
    // Only a package written whole is opened, and never one written for a
    // script into the temporary folder.
    if (OpenAfterExport && !Stream && !NestedExport)
      ShellExecute(nullptr, "open", FileName, "", "", SW_SHOWNORMAL);
  } catch (const Exception& e) {
    HandleExportFailure(Report, e);
  }
}

// The package's files go into a fresh temporary folder, which is zipped into
// the output and deleted.
void TktxODFExport::BuildPackage(TStream* output) {
  StartExportProgress(FProgress.get(), FMatrix->RowCount(), GetResources()->Get("ProgressWait"));
  const AnsiString tempFile = NewTempFileName();
  // A folder cannot take the name of an existing file, so a file under that name has to go first.
  DeleteFile(tempFile);
  FTempFolder = tempFile + "/";
  // The folder goes also when a step fails (a disk without room).
  TryFinally(
      [&] {
        // The parent comes first in the list, because the two subfolders are created inside it.
        for (const AnsiString& folder :
             {FTempFolder, FTempFolder + "Pictures", FTempFolder + "Thumbnails"})
          if (!CreateDir(folder))
            throw EInOutError("Cannot create folder " + folder);
        // Reset for each run; otherwise a second export with the same filter would list the first
        // one's pictures in its manifest.
        FPictureCount = 0;
        FPictureNames.clear();
        CollectPageLayouts();
        WriteThumbnail();
        WriteStyles();
        WriteContent();
        // Has to follow the steps that add pictures, as it lists the names gathered in
        // FPictureNames. ZipPackage comes last because it packs what the others left in the
        // folder.
        WriteManifest();
        WriteMimeType();
        WriteMeta();
        ZipPackage(output);
      },
      [&] { DeleteFolderTree(FTempFolder); });
}

void TktxODFExport::WriteThumbnail() {
  TJPEGImage jpeg;
  jpeg.SetImage(FThumbnail->Image());
  TFileStream file(FTempFolder + "Thumbnails/thumbnail.jpg", fmCreate);
  jpeg.SaveToStream(&file);
}

void TktxODFExport::WriteManifest() {
  CreateDir(FTempFolder + "META-INF");
  TktxXMLDocument document;
  document.AutoIndent = true;
  TktxXMLItem* root = document.Root();
  root->Name = "manifest:manifest";
  root->SetAttribute("xmlns:manifest", "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0");
  auto entry = [root](const AnsiString& type, const AnsiString& path) {
    TktxXMLItem* item = root->AddNewChild();
    item->Name = "manifest:file-entry";
    item->SetAttribute("manifest:media-type", type);
    item->SetAttribute("manifest:full-path", path);
  };
  // The path "/" stands for the package itself and carries the document's type.
  entry(kMimePrefix + FKind, "/");
  entry("text/xml", "content.xml");
  entry("text/xml", "styles.xml");
  entry("text/xml", "meta.xml");
  // One extension serves all entries, since every picture is listed under the single PictureType.
  const AnsiString extension = PictureTypeExt(PictureType);
  for (const AnsiString& name : FPictureNames)
    entry(ContentTypeOf("." + extension), "Pictures/" + name);
  SaveXml(document, FTempFolder + "META-INF/manifest.xml");
}

void TktxODFExport::WriteMimeType() {
  WriteTextFile(FTempFolder + "mimetype", kMimePrefix + FKind);
}

void TktxODFExport::WriteMeta() {
  TktxXMLDocument document;
  document.AutoIndent = true;
  TktxXMLItem* root = document.Root();
  root->Name = "office:document-meta";
  root->SetAttribute("xmlns:office", "urn:oasis:names:tc:opendocument:xmlns:office:1.0");
  root->SetAttribute("xmlns:xlink", "http://www.w3.org/1999/xlink");
  root->SetAttribute("xmlns:dc", "http://purl.org/dc/elements/1.1/");
  root->SetAttribute("xmlns:meta", "urn:oasis:names:tc:opendocument:xmlns:meta:1.0");
  TktxXMLItem* meta = root->AddNewChild();
  meta->Name = "office:meta";
  TktxXMLItem* generator = meta->AddNewChild();
  generator->Name = "meta:generator";
  generator->Value = "Orvek report engine 4.15";
  TktxXMLItem* creator = meta->AddNewChild();
  creator->Name = "meta:initial-creator";
  // Creator is free text: it is converted to UTF-8 and then escaped, so that a name containing "&"
  // or "<" leaves the XML well formed.
  creator->Value = EscapeXMLText(AnsiToUtf8(Creator));
  TktxXMLItem* date = meta->AddNewChild();
  date->Name = "meta:creation-date";
  // The quoted T is literal and nn means minutes, mm being the month; seven minutes past two in
  // the afternoon ends in T14:07:00.
  date->Value = FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", CreationTime);
  SaveXml(document, FTempFolder + "meta.xml");
}

// mimetype first, as readers of the format expect it; then the documents,
// the manifest, the pictures and the thumbnail.
void TktxODFExport::ZipPackage(TStream* output) {
  TktxZipArchive archive;
  archive.RootFolder = FTempFolder;
  for (const char* name : {"mimetype", "content.xml", "styles.xml", "meta.xml"})
    archive.AddFile(FTempFolder + name);
  for (const char* folder : {"META-INF", "Pictures", "Thumbnails"})
    archive.AddDir(FTempFolder + folder);
  // Starts a second progress run, counted in files instead of rows. The count is right only after
  // all files and folders have been added.
  StartExportProgress(FProgress.get(), archive.FileCount(), GetResources()->Get("ProgressWait"));
  archive.OnProgress = [this](TObject*) { ExportProgressCancelled(FProgress.get()); };
  archive.SaveToStream(output);
}
