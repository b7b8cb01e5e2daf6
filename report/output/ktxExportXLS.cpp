/*
 * Drives a spreadsheet application by late-bound automation and runs the export filter that uses
 * it. Start checks the file name and builds the matrix, StartPage keeps the first page's paper
 * data, and ExportObject and FinishPage feed the matrix. Finish then opens the application, has
 * one of two sheet writers fill the sheet and saves the book. TktxExcel keeps the current range in
 * XlRange, so SetRange has to come before the calls that merge, frame, select or fill it. Many
 * formatting calls drop their errors, while opening, filling and saving report theirs.
 */
#include "report/output/ktxExportXLS.h"

#include <exception>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/ShellApi.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"
#include "report/output/ktxExportDialog.h"
#include "report/output/ktxExportSupport.h"
#include "report/output/ktxXLSWorkbook.h"

// ---------------------------------------------------------------------------
// Late-bound calls

namespace {

// Resolves the name to an id on each call, then invokes it. The variant has to hold a dispatch
// pointer; an empty one raises an error with the member's name before anything is called. A
// non-null value marks a property write.
Variant OleInvoke(const Variant& object, const AnsiString& name, Word flags,
                  std::initializer_list<Variant> args, const Variant* value) {
  auto* dispatch = static_cast<IDispatch*>(object.VPointer());
  if (!dispatch)
    throw EOleSysError("No automation object for " + name, E_POINTER);
  const WideString wideName = AnsiToWide(name);
  TDispID id = 0;
  HRESULT hr = dispatch->GetIDsOfNames(TGUID{}, &wideName, 1, 0, &id);
  if (hr != S_OK)
    throw EOleSysError(AutomationErrorText(hr) + " (" + name + ")", hr);
  // Arguments go last first, the assigned value of a property write first
  // of all as its one named argument.
  std::vector<Variant> block;
  // Reading "Range" with {"A1", "B2"} sends the block B2, A1. Writing value v to "Item" with {7}
  // sends v, 7.
  if (value)
    block.push_back(*value);
  for (auto it = std::rbegin(args); it != std::rend(args); ++it)
    block.push_back(*it);
  // params keeps pointers to putId and to the block's data, so both have to live until Invoke
  // returns.
  const TDispID putId = DISPID_PROPERTYPUT;
  TDispParams params{block.data(), value ? &putId : nullptr, Integer(block.size()), value ? 1 : 0};
  Variant result;
  TExcepInfo info;
  hr = dispatch->Invoke(id, TGUID{}, 0, flags, params, value ? nullptr : &result, &info);
  if (hr == DISP_E_EXCEPTION)
    throw EOleSysError(WideToAnsi(info.Description), hr);
  if (hr != S_OK)
    throw EOleSysError(AutomationErrorText(hr) + " (" + name + ")", hr);
  return result;
}

// Runs a call whose failure the export drops.
template <typename F>
void IgnoringErrors(F call) {
  // A call that makes several automation steps stops at the first one that fails, and its
  // remaining steps are not tried. Anything thrown that is not an Exception still passes through.
  try {
    call();
  } catch (const Exception&) {
  }
}

}  // namespace

// Both flags are passed, so the caller need not know whether the server offers the name as a
// property or as a method with a result.
Variant OleGet(const Variant& object, const AnsiString& name, std::initializer_list<Variant> args) {
  return OleInvoke(object, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args, nullptr);
}

void OleSet(const Variant& object, const AnsiString& name, const Variant& value,
            std::initializer_list<Variant> args) {
  OleInvoke(object, name, DISPATCH_PROPERTYPUT, args, &value);
}

Variant OleCall(const Variant& object, const AnsiString& name,
                std::initializer_list<Variant> args) {
  return OleInvoke(object, name, DISPATCH_METHOD, args, nullptr);
}

// ---------------------------------------------------------------------------
// Addresses

AnsiString ColumnLetters(Integer column) {
  // Columns count from 1, and two letters reach as far as 702, "ZZ". A multiple of 26 has to
  // borrow one from the first letter: 52 gives rest 0, so the first letter is 63 + 2, "A", and the
  // second is "Z". For 53 the rest is 1, which gives 64 + 2, "B", and "A".
  if (column <= 26)
    return AnsiString(1, char(64 + column));
  const Integer rest = column % 26;
  const char first = char(rest != 0 ? 64 + column / 26 : 63 + column / 26);
  const char second = rest != 0 ? char(64 + rest) : 'Z';
  return AnsiString{first, second};
}

AnsiString CellName(Integer column, Integer row) {
  return ColumnLetters(column) + IntToStr(row);
}

// ---------------------------------------------------------------------------
// The application wrapper

TktxExcel::TktxExcel() = default;

TktxExcel::~TktxExcel() = default;

void TktxExcel::Open() {
  try {
    FApplication = CreateOleObject("Excel.Application");
    XlApp = FApplication.AsVariant();
    const Variant application = OleGet(XlApp, "Application");
    // Alerts stay off until SaveWorkbook has saved, because a question such as whether to
    // overwrite a file would wait for an answer in a hidden application.
    OleSet(application, "ScreenUpdating", false);
    OleSet(application, "DisplayAlerts", false);
    XlBook = OleCall(OleGet(XlApp, "WorkBooks"), "Add");
    XlSheet = OleGet(XlBook, "WorkSheets", {1});
    // Set last, so that it is true only when the application, the book and the sheet were all
    // obtained. SetVisible relies on it.
    Opened = true;
  } catch (...) {
    Opened = false;
    throw;
  }
}

void TktxExcel::SetVisible(bool value) {
  if (Opened)
    OleSet(XlApp, "Visible", value);
}

void TktxExcel::Quit() {
  // The call still needs XlApp, so the references are dropped after it. The book, sheet and range
  // go as well, since each of them would hold on to an object of the application.
  OleCall(XlApp, "Quit");
  XlApp = XlBook = XlSheet = XlRange = Variant();
  FApplication.Reset();
  Opened = false;
}

void TktxExcel::SetPageSetup(TPrinterOrientation orientation, Extended leftMargin,
                             Extended rightMargin, Extended topMargin, Extended bottomMargin) {
  // Margins are in points, as PageSetup expects them. The whole setup is one guarded call, so an
  // application that refuses page settings, for instance for want of a printer, does not end the
  // export.
  IgnoringErrors([&] {
    const std::pair<const char*, Extended> margins[] = {{"LeftMargin", leftMargin},
                                                        {"RightMargin", rightMargin},
                                                        {"TopMargin", topMargin},
                                                        {"BottomMargin", bottomMargin}};
    for (const auto& [name, value] : margins)
      OleSet(OleGet(OleGet(XlApp, "ActiveSheet"), "PageSetup"), name, Double(value));
    OleSet(OleGet(XlSheet, "PageSetup"), "Orientation", orientation == poLandscape ? 2 : 1);
  });
}

void TktxExcel::SetPaper(Integer paperSize, Integer zoom) {
  IgnoringErrors([&] {
    const Variant pageSetup = OleGet(XlSheet, "PageSetup");
    if (paperSize > 0 && paperSize < 256)
      OleSet(pageSetup, "PaperSize", paperSize);
    OleSet(pageSetup, "Zoom", zoom);
  });
}

void TktxExcel::SetColumnWidth(Integer column, Extended width) {
  // Excel takes column widths up to 255 characters. Widths and columns outside these limits are
  // passed over, and the column keeps the width it has.
  if (width <= 0 || width >= 256 || column >= 256)
    return;
  IgnoringErrors([&] {
    OleSet(OleGet(OleGet(XlSheet, "Columns"), "Columns", {column}), "ColumnWidth", Double(width));
  });
}

void TktxExcel::SetRowHeight(Integer row, Extended height) {
  if (height <= 0)
    return;
  // 409 points is the tallest row Excel allows, and a larger value would be refused. Unlike
  // SetColumnWidth, a failure here is passed on to the caller.
  OleSet(OleGet(OleGet(XlSheet, "Rows"), "Rows", {row}), "RowHeight",
         Double(std::min<Extended>(height, 409)));
}

void TktxExcel::SetRange(Integer column, Integer row, Integer columns, Integer rows) {
  // Keeps the range within the lettered columns the sheet is limited to. Column 250 with 10
  // columns would reach 260, so the width becomes 255 - 250 = 5 and the range covers columns 250
  // to 254.
  if (column > 255)
    column = 255;
  if (column + columns > 255)
    columns = 255 - column;
  if (columns <= 0 || rows <= 0)
    return;
  IgnoringErrors([&] {
    XlRange = OleGet(XlSheet, "Range",
                     {CellName(column, row), CellName(column + columns - 1, row + rows - 1)});
  });
}

void TktxExcel::MergeRange() {
  OleSet(XlRange, "MergeCells", true);
}

void TktxExcel::SetRangeBorders(Integer sides) {
  // Pairs each frame bit with Excel's index of that border. Sides 5 is 1 + 4, so borders 7 and 8
  // are drawn. ApplyBorders holds the same table and has to stay in step with this one.
  const std::pair<Integer, Integer> edges[] = {{1, 7}, {2, 10}, {4, 8}, {8, 9}};
  for (const auto& [side, edge] : edges)
    if (sides & side) {
      const Variant range = side <= 2 ? OleGet(XlRange, "Cells") : XlRange;
      OleSet(OleGet(OleGet(range, "Borders"), "Item", {edge}), "Linestyle", 1);
    }
}

void TktxExcel::ApplyBorders(const AnsiString& address, Integer sides) {
  if (sides == 0 || address.empty())
    return;
  // Works on an address instead of XlRange, so the current range is left alone. Errors are dropped
  // here, whereas SetRangeBorders lets them through.
  IgnoringErrors([&] {
    const Variant borders = OleGet(OleGet(OleGet(XlSheet, "Range", {address}), "Cells"), "Borders");
    const std::pair<Integer, Integer> edges[] = {{1, 7}, {2, 10}, {4, 8}, {8, 9}};
    for (const auto& [side, edge] : edges)
      if (sides & side)
        OleSet(OleGet(borders, "Item", {edge}), "Linestyle", 1);
  });
}

void TktxExcel::ApplyStyleName(const AnsiString& address, Integer number) {
  if (address.empty())
    return;
  // The style has to exist already under this name; WriteStyles adds "S0", "S1" and so on before
  // the writers assign any.
  IgnoringErrors(
      [&] { OleSet(OleGet(XlSheet, "Range", {address}), "Style", "S" + IntToStr(number)); });
}

void TktxExcel::ApplyNumberFormat(const AnsiString& address, const AnsiString& format) {
  if (address.empty())
    return;
  IgnoringErrors([&] { OleSet(OleGet(XlSheet, "Range", {address}), "NumberFormat", format); });
}

void TktxExcel::SetRowHeights(const TktxXLSAddressList& ranges,
                              const std::vector<Extended>& heights, TktxProgress* progress,
                              Integer rowCount, Integer common) {
  if (ranges.empty())
    return;
  StartExportProgress(progress, Integer(ranges.size()),
                      GetResources()->Get("ProgressRows") + " - 2");
  // Gives all the rows the most common height in one call, so that the loop below has just the
  // exceptions to set. It has to come first, or it would overwrite them.
  OleSet(OleGet(XlSheet, "Range", {"A1:A" + IntToStr(rowCount)}), "RowHeight",
         Double(heights[size_t(common)]));
  auto apply = [&](const AnsiString& address, Integer key) {
    IgnoringErrors([&] {
      OleSet(OleGet(OleGet(XlSheet, "Range", {address}), "Rows"), "RowHeight",
             Double(heights[size_t(key)]));
    });
  };
  AnsiString address = ranges[0].Address;
  Integer key = ranges[0].Key;
  for (size_t i = 1; i < ranges.size(); ++i) {
    if (ExportProgressCancelled(progress))
      break;
    const TktxXLSAddress& entry = ranges[i];
    // Entries of the common height are passed over, as the call above has set them. The group
    // started from the first entry may itself have the common key, which is why each apply checks
    // the key again.
    if (entry.Key == common)
      continue;
    if (entry.Key == key && address.size() + 1 + entry.Address.size() <= 255) {
      address += ";" + entry.Address;
      continue;
    }
    if (key != common)
      apply(address, key);
    address = entry.Address;
    key = entry.Key;
  }
  // The last group is still pending when the loop ends, also after a cancel, and is applied here.
  if (!address.empty() && key != common)
    apply(address, key);
}

void TktxExcel::ApplyGroup(Integer kind, const AnsiString& address, Integer key) {
  switch (kind) {
    case 0:
      ApplyStyleName(address, key);
      break;
    case 1:
      ApplyBorders(address, key);
      break;
    default:
      // A joined address names several areas, and merging it merges each area by itself. The key
      // has no meaning for this kind.
      IgnoringErrors([&] { OleSet(OleGet(XlSheet, "Range", {address}), "MergeCells", true); });
  }
}

void TktxExcel::ApplyRangeGroups(const TktxXLSAddressList& ranges, Integer kind,
                                 TktxProgress* progress) {
  if (ranges.empty())
    return;
  StartExportProgress(progress, Integer(ranges.size()),
                      GetResources()->Get("ProgressStyles") + " - " + IntToStr(kind + 1));
  // Joined addresses are separated by the list separator of the current format settings.
  const char separator = FormatSettings.ListSeparator;
  AnsiString address = ranges[0].Address;
  Integer key = ranges[0].Key;
  for (size_t i = 1; i < ranges.size(); ++i) {
    if (ExportProgressCancelled(progress))
      break;
    const TktxXLSAddress& entry = ranges[i];
    // Only neighbouring entries are joined, so the lists of styles and borders are kept in key
    // order by the sheet writer. The 1 counts the separator: 250 characters and a new address of 4
    // make 255 and still fit, while an address of 5 starts a new group.
    if (entry.Key == key && address.size() + 1 + entry.Address.size() <= 255) {
      address += separator + entry.Address;
      continue;
    }
    ApplyGroup(kind, address, key);
    address = entry.Address;
    key = entry.Key;
  }
  ApplyGroup(kind, address, key);
}

void TktxExcel::SetNumberFormats(const std::vector<AnsiString>& formats, TktxProgress* progress) {
  if (formats.empty())
    return;
  StartExportProgress(progress, Integer(formats.size()), "Data formats");
  // Splits at the first "=", so a format must not contain that character itself. An entry without
  // one yields an empty address, which ApplyNumberFormat ignores.
  auto split = [](const AnsiString& entry, AnsiString& format, AnsiString& address) {
    const size_t at = entry.find('=');
    format = entry.substr(0, at);
    address = at == AnsiString::npos ? AnsiString() : entry.substr(at + 1);
  };
  const char separator = FormatSettings.ListSeparator;
  AnsiString format, address;
  split(formats[0], format, address);
  for (size_t i = 1; i < formats.size(); ++i) {
    if (ExportProgressCancelled(progress))
      break;
    AnsiString nextFormat, nextAddress;
    split(formats[i], nextFormat, nextAddress);
    // Entries come in the order of the cells and are not sorted, so equal formats are joined just
    // where they follow each other.
    if (nextFormat == format && address.size() + 1 + nextAddress.size() <= 255) {
      address += separator + nextAddress;
      continue;
    }
    ApplyNumberFormat(address, format);
    format = nextFormat;
    address = nextAddress;
  }
  ApplyNumberFormat(address, format);
}

// ---------------------------------------------------------------------------
// The filter

namespace {

using X = TktxXLSExport;
// The variable exists for its initialiser, which registers the properties when the program starts.
// The defaults of the members declared in the class repeat their initial values there; change both
// together.
[[maybe_unused]] const bool kXLSExportProperties = RegisterProperties<X>(
    Property("ExportStyles", &X::ExportStyles, &X::ExportStyles).Default(true),
    Property("ExportPictures", &X::ExportPictures, &X::ExportPictures).Default(true),
    Property("MergeCells", &X::MergeCells, &X::MergeCells).Default(true),
    Property("OpenExcelAfterExport", &X::OpenExcelAfterExport, &X::OpenExcelAfterExport)
        .Default(false),
    Property("Wysiwyg", &X::Wysiwyg, &X::Wysiwyg).Default(true),
    Property("AsText", &X::AsText, &X::AsText).Default(false),
    Property("Background", &X::Background, &X::Background).Default(true),
    Property("FastExport", &X::FastExport, &X::FastExport).Default(true),
    Property("PageBreaks", &X::PageBreaks, &X::PageBreaks).Default(true),
    Property("EmptyLines", &X::EmptyLines, &X::EmptyLines).Default(true),
    Property("ExportEMF", &X::ExportEMF, &X::ExportEMF).Default(true),
    Property("TruncateLongTexts", &X::TruncateLongTexts, &X::TruncateLongTexts).Default(true),
    Property("GridLines", &X::GridLines, &X::GridLines).Default(true),
    Property("SuppressPageHeadersFooters", &X::SuppressPageHeadersFooters,
             &X::SuppressPageHeadersFooters)
        .Default(false));

}  // namespace

// The filter brings its spreadsheet application with it: the automation
// stand-in is registered when the filter is created.
TktxXLSExport::TktxXLSExport(TComponent* owner) : TktxCustomExportFilter(owner) {
  RegisterSpreadsheetApplication();
  FilterDesc = GetResourceString(8009);
  DefaultExt = GetResourceString(8010);
}

TktxXLSExport::~TktxXLSExport() = default;

AnsiString TktxXLSExport::GetDescription() const {
  return GetResources()->Get("XlsOLEexport");
}

TModalResult TktxXLSExport::ShowModal() {
  TktxExportDialog dialog(nullptr, this, GetResourceString(8000));
  // One box stands for two settings. It is ticked when either asks for continuous output, and on
  // OK both are written from it: EmptyLines true with SuppressPageHeadersFooters true comes back
  // as false and true.
  TCheckBox* continuous = dialog.AddOption(8950, !EmptyLines || SuppressPageHeadersFooters);
  TCheckBox* pictures = dialog.AddOption(8002, ExportPictures);
  TCheckBox* merge = dialog.AddOption(8003, MergeCells);
  TCheckBox* pageBreaks = dialog.AddOption(6, PageBreaks);
  TCheckBox* fast = dialog.AddOption(8004, FastExport);
  TCheckBox* wysiwyg = dialog.AddOption(8005, Wysiwyg);
  TCheckBox* asText = dialog.AddOption(8006, AsText);
  TCheckBox* background = dialog.AddOption(8007, Background);
  TCheckBox* grid = dialog.AddOption(9155, GridLines);
  TCheckBox* open = dialog.AddOpenOption(8008, OpenExcelAfterExport);
  if (dialog.ShowModal() != mrOk)
    return mrCancel;
  dialog.ReadPageRange();
  MergeCells = merge->Checked();
  PageBreaks = pageBreaks->Checked();
  ExportPictures = pictures->Checked();
  EmptyLines = !continuous->Checked();
  SuppressPageHeadersFooters = continuous->Checked();
  Wysiwyg = wysiwyg->Checked();
  OpenExcelAfterExport = open->Checked();
  AsText = asText->Checked();
  Background = background->Checked();
  FastExport = fast->Checked();
  GridLines = grid->Checked();
  return dialog.RunSaveDialog();
}

bool TktxXLSExport::Start() {
  // A nested export gets a name in the temporary folder: that of the report's own file with this
  // filter's extension, or a new temporary name when the report was not loaded from a file.
  if (NestedExport) {
    const AnsiString reportFile = ExportReportFileName(Report);
    FileName = reportFile.empty()
                   ? ChangeFileExt(NewTempFileName(), DefaultExt)
                   : SystemTempDir() + ChangeFileExt(ExtractFileName(reportFile), DefaultExt);
  }
  // Refusing here, before the matrix is made, leaves FMatrix as it was; Finish does nothing when
  // there is none.
  if (FileName.empty())
    return false;
  FileName = ExportFilePath(FileName, DefaultPath, true);
  FFirstPage = true;
  FMatrix = std::make_unique<TktxIEMatrix>(UseFileCache, ExportTempDir(Report));
  FMatrix->Report = Report;
  FMatrix->DotMatrixFonts = Report && Report->DotMatrixReport;
  FMatrix->ShowProgressWindow = ShowProgress;
  // The tallest sheet row in matrix units: 409 points times 1.315, the factor by which the sheet
  // writers divide row heights.
  FMatrix->MaxRowHeight = 537.835;
  FMatrix->PageBackgroundAsPicture = false;
  FMatrix->ExportBackground = Background && EmptyLines;
  FMatrix->ExportRichText = !ExportEMF;
  FMatrix->RichAsPlainText = !ExportEMF;
  FMatrix->PositionTolerance = Wysiwyg ? 0.5 : 10.0;
  FMatrix->RotatedAsPicture = false;
  FMatrix->StripTags = true;
  FMatrix->IncludeNotPrintable = ExportNotPrintable;
  FMatrix->KeepEmptyRows = EmptyLines;
  FMatrix->MetafilePictures = ExportEMF;
  return true;
}

void TktxXLSExport::StartPage(TktxReportPage* page, Integer) {
  // The sheet has a single page setup, so the first page supplies it for the whole book. Pages of
  // another size are dealt with by the print scale.
  if (!FFirstPage)
    return;
  FFirstPage = false;
  // The book's own margins: a smaller factor would print them narrower.
  const Extended pointsPerMm = 72 / 25.4;
  // A margin of 10 mm becomes 10 * 72 / 25.4, about 28.35 points. PrintZoom subtracts the margins
  // from the paper size, so both have to be in the same unit.
  FLeftMargin = page->LeftMargin * pointsPerMm;
  FTopMargin = page->TopMargin * pointsPerMm;
  FBottomMargin = page->BottomMargin * pointsPerMm;
  FRightMargin = page->RightMargin * pointsPerMm;
  FOrientation = ExportPageOrientation(page);
  FPaperSize = page->PaperSize;
  FPaperWidth = page->PaperWidth * pointsPerMm;
  FPaperHeight = page->PaperHeight * pointsPerMm;
}

// Pages follow each other with a gap of the tolerance instead of their top
// margins, so that one thin row separates them in the sheet.
void TktxXLSExport::ExportObject(TktxComponent* obj) {
  if (TktxPage* page = obj->Page())
    page->SetTop(FMatrix->PositionTolerance);
  if (obj->Name() == "_pagebackground")
    return;
  auto* view = dynamic_cast<TktxView*>(obj);
  // Text objects are taken whatever ExportPictures says; other views would reach the sheet as
  // pictures and depend on it. Objects that are not views give a null pointer and are left out.
  if (view && (view->Printable || ExportNotPrintable) &&
      (dynamic_cast<TktxCustomMemoView*>(view) || ExportPictures))
    FMatrix->AddObject(view);
}

void TktxXLSExport::FinishPage(TktxReportPage* page, Integer index) {
  FMatrix->RecordPage(ExportPageOrientation(page), ExportPageMirrorMargins(page), page->Width(),
                      page->Height(), page->LeftMargin, page->TopMargin, page->RightMargin,
                      page->BottomMargin, index);
}

void TktxXLSExport::Finish() {
  if (!FMatrix)
    return;
  // Runs on each way out, including an exception from the application. The picture files go last,
  // after the workbook is saved and the application object released, since the sheet writers have
  // the application read them.
  struct TCleanup {
    TktxXLSExport* Filter;
    ~TCleanup() {
      Filter->FProgress.reset();
      Filter->FMatrix.reset();
      Filter->FExcel.reset();
      for (const AnsiString& file : Filter->FPictureFiles)
        DeleteFile(file);
      Filter->FPictureFiles.clear();
    }
  } cleanup{this};
  FExcel = std::make_unique<TktxExcel>();
  FExcel->Open();
  OleSet(OleGet(FExcel->XlApp, "ActiveWindow"), "DisplayGridlines", GridLines);
  FMatrix->Prepare();
  // A new sheet has no pictures, and WritePicture uses this count as the index of the picture it
  // has just inserted.
  FPictureCount = 0;
  if (FastExport)
    WriteSheetBulk();
  else
    WriteSheetPerCell();
  // Inserting pictures moves the selection, so it is put back to A1 before the book is saved.
  FExcel->SetRange(1, 1, 1, 1);
  OleCall(FExcel->XlRange, "Select");
  if (OpenExcelAfterExport)
    FExcel->SetVisible(true);
  SaveWorkbook();
}

// A workbook that could not be saved stays in the application, which is
// not told to quit; the failure goes to the report's silent mode instead of
// passing unnoticed.
void TktxXLSExport::SaveWorkbook() {
  // The failure is kept rather than handled at once, so that the application's alerts and screen
  // updating are switched on again before any error box appears.
  std::exception_ptr failure;
  try {
    // The application may have another current folder than this process, so it is given a full
    // path. FileName itself is changed, which lets the call that opens the document find it under
    // its final name.
    if (ExtractFilePath(FileName).empty())
      FileName = IncludeTrailingPathDelimiter(GetCurrentDir()) + FileName;
    // The workbook is an Office Open XML package: a name that promises the
    // old binary format gets the extension of what is written.
    if (SameText(ExtractFileExt(FileName), ".xls"))
      FileName = ChangeFileExt(FileName, ".xlsx");
    // This error value is the automation convention for an optional argument left out; it holds
    // the places between the file format and the last argument.
    const Variant missing = Variant::MakeError(DISP_E_PARAMNOTFOUND);
    OleCall(FExcel->XlBook, "SaveAs",
            {FileName, xlWorkbookNormal, missing, missing, missing, missing, 1});
  } catch (const Exception&) {
    failure = std::current_exception();
  }
  try {
    const Variant application = OleGet(FExcel->XlApp, "Application");
    OleSet(application, "DisplayAlerts", true);
    OleSet(application, "ScreenUpdating", true);
    if (!failure && !OpenExcelAfterExport)
      FExcel->Quit();
  } catch (const Exception&) {
  }
  if (failure) {
    // HandleExportFailure may raise the current exception again, so it has to be called from
    // inside a handler. Rethrowing the kept failure provides one.
    try {
      std::rethrow_exception(failure);
    } catch (const Exception& e) {
      HandleExportFailure(Report, e);
    }
    return;
  }
  // The application here has no window of its own: the saved file opens in
  // the desktop's spreadsheet program instead.
  if (OpenExcelAfterExport)
    ShellExecute(nullptr, "open", FileName, "", "", SW_SHOWNORMAL);
}
