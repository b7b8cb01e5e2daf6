/*
 * Connects the report engine to the machine's printers through TPrinter, Qt and CUPS. A printer
 * layer, installed during static initialisation, works on one process-wide printer list and gives
 * the engine the selected printer as a target that forwards to it. Selecting a printer loads its
 * capabilities; with none installed, a virtual printer supplies paper sizes and margins instead. A
 * print run applies paper and settings, starts the document, opens and closes each page, then
 * finishes or aborts. Raw jobs go past the drawing, straight to the CUPS queue, in their own
 * start, send and finish order.
 */
#include "report/output/ktxPrinter.h"

#include <QFile>
#include <QPageLayout>
#include <QPrinter>

#include <cups/cups.h>
#include <cups/ppd.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/MathUtils.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxReportOptions.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxUtils.h"
#include "report/output/ktxPrintDialog.h"

namespace {

// Stores a paper or bin number in the object slot of a string list item. Nothing is allocated, and
// the result must not be dereferenced; ObjectNumber turns it back into the number.
TObject* PrinterNumberObject(Integer number) {
  return reinterpret_cast<TObject*>(static_cast<std::intptr_t>(number));
}

Integer ObjectNumber(TObject* object) {
  return Integer(reinterpret_cast<std::intptr_t>(object));
}

// The first match wins; -1 means that the list has no such number.
Integer IndexOfNumber(TStrings* list, Integer number) {
  for (Integer i = 0; i < list->Count(); ++i)
    if (ObjectNumber(list->Objects(i)) == number)
      return i;
  return -1;
}

// An unknown name gives -1 from IndexOf, which is raised to 0, so the first item answers for it.
// The printer constructor puts the default bin and the custom paper there. Only an empty list
// yields -1.
Integer NumberByName(TStrings* list, const AnsiString& name) {
  const Integer index = std::max(0, list->IndexOf(name));
  return list->Count() > 0 ? ObjectNumber(list->Objects(index)) : -1;
}

// Rounds to whole millimetres but keeps the type: 215.9 becomes 216.
Extended Millimetres(Extended value) {
  return Extended(Round(value));
}

}  // namespace

// ---------------------------------------------------------------------------
// Canvas

TktxPrinterCanvas::TktxPrinterCanvas(TktxCustomPrinter* printer) : OwnerPrinter(printer) {
  // Drawing holds on to the font's measures while it draws, so the font may
  // not change under it: the resolution is synchronised when the font is
  // set, not when drawing starts.
  const TNotifyEvent canvasHandler = Font()->OnChange;
  // The canvas's own handler is kept and called first, so its reaction to a font change is not
  // lost. If the synchronisation itself raises OnChange, the nested call finds the resolution
  // already equal and does nothing.
  Font()->OnChange = [this, canvasHandler](TObject* sender) {
    if (canvasHandler)
      canvasHandler(sender);
    SyncFontResolution();
  };
}

// Keeps the point size while changing the resolution: the size is read before the change and set
// again after it. At 600 dpi a 10-point font is about 83 pixels high, against about 13 at 96 dpi.
// A zero resolution, as before the metrics are read, leaves the font alone.
void TktxPrinterCanvas::SyncFontResolution() {
  const Integer dpi = OwnerPrinter->Resolution.Y;
  if (dpi > 0 && Font()->PixelsPerInch() != dpi) {
    const Integer size = Font()->Size();
    Font()->SetPixelsPerInch(dpi);
    Font()->SetSize(size);
  }
}

// ---------------------------------------------------------------------------
// The printer layer of the engine

namespace {

// Forwards the engine's calls to one printer. The printer creates and owns its target, so the
// plain pointer held here stays valid for the target's lifetime.
class TPrinterTarget : public TktxPrintTarget {
 public:
  explicit TPrinterTarget(TktxCustomPrinter* printer) : P(printer) {}

  bool Initialized() override { return P->Initialized; }
  TCanvas* Canvas() override { return P->Canvas(); }
  Integer DpiX() override { return P->Resolution.X; }
  Integer DpiY() override { return P->Resolution.Y; }
  Extended PaperWidth() override { return P->PaperWidth; }
  Extended PaperHeight() override { return P->PaperHeight; }
  Extended LeftMargin() override { return P->LeftMargin; }
  Extended TopMargin() override { return P->TopMargin; }
  Extended RightMargin() override { return P->RightMargin; }
  Extended BottomMargin() override { return P->BottomMargin; }
  // Leaves the caller's values untouched unless the printer has been initialised and has a
  // positive default size.
  void GetDefaultPaper(TktxDefaultPaper& paper) override {
    if (!P->Initialized || P->DefaultPaperWidth <= 0 || P->DefaultPaperHeight <= 0)
      return;
    paper = TktxDefaultPaper{P->DefaultPaper, P->DefaultPaperWidth, P->DefaultPaperHeight,
                             P->DefaultOrientation};
  }
  void ApplyViewPaper(Integer paperSize, Extended width, Extended height,
                      TPrinterOrientation orientation) override {
    P->ApplyViewPaper(paperSize, width, height, orientation);
  }
  void ApplyPrintSettings(Integer paperSize, Extended width, Extended height,
                          TPrinterOrientation orientation, Integer bin, TktxDuplexMode duplex,
                          Integer copies) override {
    P->ApplyPrintSettings(paperSize, width, height, orientation, bin, Integer(duplex), copies);
  }
  void StartDocument() override { P->StartDocument(); }
  void StartNewPage() override { P->StartNewPage(); }
  void EndCurrentPage() override { P->EndCurrentPage(); }
  void FinishDocument() override { P->FinishDocument(); }
  void AbortPrinting() override { P->AbortPrinting(); }
  void SetOutputFile(const AnsiString& fileName) override { P->OutputFile = fileName; }
  AnsiString OutputFile() override { return P->OutputFile; }
  void SetDocTitle(const AnsiString& title) override { P->DocTitle = title; }
  bool MakesCopies() override { return P->MakesCopies(); }

 private:
  TktxCustomPrinter* P;
};

// The engine's entry to the printer list. Each call asks ktxGetPrinters again and keeps no
// pointer, so a list exchanged by ktxSetPrinters takes effect at once.
class TPrinterLayer : public TktxPrinterLayer {
 public:
  bool HasInstalledPrinters() override { return ktxGetPrinters()->HasInstalledPrinters; }
  // Decided by the object's real type; a null canvas gives false.
  bool IsPrinterCanvas(TCanvas* canvas) override {
    return dynamic_cast<TktxPrinterCanvas*>(canvas) != nullptr;
  }
  TktxPrintTarget* CurrentPrinter() override {
    TktxCustomPrinter* printer = ktxGetPrinters()->GetPrinter();
    return printer ? printer->Target() : nullptr;
  }
  void SelectPrinter(const AnsiString& name) override {
    TktxPrinters* printers = ktxGetPrinters();
    // An empty or unknown name ends as -1 and is stopped below. Passed on, -1 would make
    // SetPrinterIndex switch to the default printer instead of keeping the current one.
    const Integer index = name.empty() ? -1 : printers->IndexOf(name);
    if (index >= 0)
      printers->SetPrinterIndex(index);
  }
  // Copies the options into the dialog and back again only after an OK, so a cancel leaves both
  // the report's options and the duplex argument as they were. Without a report only the duplex
  // choice is carried.
  bool ShowPrintDialog(TktxReport* report, TktxDuplexMode& duplex) override {
    std::unique_ptr<TktxPrintDialog> dialog(new TktxPrintDialog(nullptr));
    dialog->TargetReport = report;
    dialog->DuplexChoice = Integer(duplex);
    TktxPrintOptions* options = report ? report->PrintOptions() : nullptr;
    if (options) {
      dialog->Copies = options->Copies;
      dialog->Collate = options->Collate;
      dialog->PageNumbers = options->PageNumbers;
      dialog->PrintPages = Integer(options->PrintPages);
      dialog->Reverse = options->Reverse;
      dialog->PrintMode = Integer(options->PrintMode);
      dialog->PrintOnSheet = options->PrintOnSheet;
      if (report->PreviewPages())
        dialog->CurrentPage = report->PreviewPages()->ShownPageIndex;
    }
    if (dialog->ShowModal() != mrOk)
      return false;
    duplex = TktxDuplexMode(dialog->DuplexChoice);
    if (options) {
      options->Copies = dialog->Copies;
      options->Collate = dialog->Collate;
      options->PageNumbers = dialog->PageNumbers;
      options->PrintPages = TktxPrintPages(dialog->PrintPages);
      options->Reverse = dialog->Reverse;
      options->PrintMode = TktxPrintMode(dialog->PrintMode);
      options->PrintOnSheet = dialog->PrintOnSheet;
    }
    return true;
  }
};

TPrinterLayer gPrinterLayer;
// The variable exists for its initialiser, where the comma expression registers the layer before
// yielding true. It must stay below gPrinterLayer, because objects in one source file are
// initialised in order of definition.
[[maybe_unused]] const bool kPrinterLayerInstalled = (SetKtxPrinterLayer(&gPrinterLayer), true);

}  // namespace

// ---------------------------------------------------------------------------
// The common part

TktxCustomPrinter::TktxCustomPrinter(const AnsiString& name, const AnsiString& port)
    : PrinterName(name),
      PortName(port),
      FBinList(std::make_unique<TStringList>()),
      FPaperList(std::make_unique<TStringList>()),
      FCanvas(std::make_unique<TktxPrinterCanvas>(this)) {
  // These two entries must stay first: NumberByName falls back to index 0. ReadBins and ReadPapers
  // skip the same numbers, so a device that reports them does not list them twice.
  FBinList->AddObject(GetResources()->Get("prDefault"), PrinterNumberObject(DMBIN_AUTO));
  FPaperList->AddObject(GetResources()->Get("prCustom"), PrinterNumberObject(DMPAPER_USER));
}

TktxCustomPrinter::~TktxCustomPrinter() = default;

// Created on first request and then reused, so the engine gets the same target for as long as the
// printer lives.
TktxPrintTarget* TktxCustomPrinter::Target() {
  if (!FTarget)
    FTarget = std::make_unique<TPrinterTarget>(this);
  return FTarget.get();
}

Integer TktxCustomPrinter::IndexOfBin(Integer bin) const {
  return IndexOfNumber(FBinList.get(), bin);
}

Integer TktxCustomPrinter::IndexOfPaper(Integer paper) const {
  return IndexOfNumber(FPaperList.get(), paper);
}

Integer TktxCustomPrinter::BinNumberByName(const AnsiString& name) const {
  return NumberByName(FBinList.get(), name);
}

Integer TktxCustomPrinter::PaperNumberByName(const AnsiString& name) const {
  return NumberByName(FPaperList.get(), name);
}

// ---------------------------------------------------------------------------
// A printer of the machine

TktxPrinter::TktxPrinter(const AnsiString& name, const AnsiString& port)
    : TktxCustomPrinter(name, port), FDevice(std::make_unique<TPrinter>()) {
  // Only ties the device to the name. Papers, bins and measures wait for LoadCapabilities, which
  // runs when the printer is selected in the list.
  FDevice->SetPrinterIndex(FDevice->Printers()->IndexOf(name));
}

// The canvas belongs to the base class and outlives FDevice during destruction, so it must let go
// of the device's painter first.
TktxPrinter::~TktxPrinter() {
  if (FCanvasAttached)
    Canvas()->Detach();
  if (FDevice->Printing())
    FDevice->Abort();
}

// Runs in full once. If the metrics cannot be read, Initialized stays false and the next selection
// tries again; the lists are filled only after that test, so a retry does not double their
// entries.
void TktxPrinter::LoadCapabilities() {
  if (Initialized)
    return;
  if (!ReadMetrics())
    return;
  // Taken before a job can change the device. ApplyDocumentSettings falls back on the bin and
  // duplex defaults, and FinishDocument puts them back.
  DefaultPaper = FDevice->PaperSize();
  DefaultBin = FDevice->Bin();
  DefaultDuplex = FDevice->Duplex();
  CurrentPaper = DefaultPaper;
  DefaultPaperWidth = PaperWidth;
  DefaultPaperHeight = PaperHeight;
  DefaultOrientation = FDevice->Orientation();
  Orientation = DefaultOrientation;
  ReadPapers();
  ReadBins();
  // In both fields -1 means that the user has chosen nothing in the printer's properties.
  ChosenBin = -1;
  ChosenDuplex = -1;
  Initialized = true;
}

// Reads resolution, paper and margins from the device as it is set now, so it must follow each
// change of paper or orientation. The page layout is already turned: landscape A4 gives a width of
// 297. On failure the paper size and margins keep their earlier values.
bool TktxPrinter::ReadMetrics() {
  const Integer dpi = FDevice->Resolution();
  Resolution = TPoint{dpi, dpi};
  if (dpi == 0) {
    ShowErrorBox("Printer selected is not valid");
    return false;
  }
  const QPageLayout layout = FDevice->QtPrinter()->pageLayout();
  const QRectF full = layout.fullRect(QPageLayout::Millimeter);
  const QRectF paint = layout.paintRect(QPageLayout::Millimeter);
  PaperWidth = Millimetres(full.width());
  PaperHeight = Millimetres(full.height());
  LeftMargin = Millimetres(paint.left());
  TopMargin = Millimetres(paint.top());
  // The right and bottom margins are what remains, so that margins and printable area add up to
  // the paper exactly. With a width of 210, a left edge of 4.2 and a printable width of 201.6,
  // this is 210 - 202 - 4 = 4.
  RightMargin = PaperWidth - Millimetres(paint.width()) - LeftMargin;
  BottomMargin = PaperHeight - Millimetres(paint.height()) - TopMargin;
  Canvas()->SyncFontResolution();
  return true;
}

void TktxPrinter::ReadPapers() {
  for (const TPrinterPaper& paper : FDevice->Papers())
    if (paper.Number != DMPAPER_USER)
      PaperList()->AddObject(paper.Name, PrinterNumberObject(paper.Number));
}

void TktxPrinter::ReadBins() {
  for (const TPrinterBin& bin : FDevice->Bins())
    if (bin.Number != DMBIN_AUTO)
      BinList()->AddObject(bin.Name, PrinterNumberObject(bin.Number));
}

// Sets the device's paper: a paper of the table the device does not list
// is set by its size, and a number outside the table (another printer's own
// paper) by the size given with it.
void TktxPrinter::SetPaper(Integer paperSize, Extended paperWidth, Extended paperHeight,
                           TPrinterOrientation orientation) {
  FDevice->SetOrientation(orientation);
  if (paperSize == DMPAPER_USER) {
    // The width and height given are those of the turned page, while the device takes the upright
    // sheet in tenths of a millimetre. A landscape page of 297 by 210 is therefore passed as 2100
    // by 2970.
    const bool landscape = orientation == poLandscape;
    FDevice->SetCustomPaperSize(Integer(Round((landscape ? paperHeight : paperWidth) * 10)),
                                Integer(Round((landscape ? paperWidth : paperHeight) * 10)));
    return;
  }
  try {
    FDevice->SetPaperSize(paperSize);
  } catch (const EPrinter&) {
    // Table sizes are upright already, so they are not swapped for landscape. A number missing
    // from the table goes through the custom branch once, which returns without coming back here;
    // with no usable size either, the device's exception goes on to the caller.
    Extended width = 0, height = 0;
    if (ktxGetPaperSize(paperSize, width, height))
      FDevice->SetCustomPaperSize(Integer(Round(width * 10)), Integer(Round(height * 10)));
    else if (paperWidth > 0 && paperHeight > 0)
      SetPaper(DMPAPER_USER, paperWidth, paperHeight, orientation);
    else
      throw;
  }
}

void TktxPrinter::ApplyViewPaper(Integer paperSize, Extended paperWidth, Extended paperHeight,
                                 TPrinterOrientation orientation) {
  if (paperSize == DMPAPER_USER) {
    // The margins are measured on A4; the size is the one given.
    ApplyViewPaper(DMPAPER_A4, 0, 0, orientation);
    // Overwrites the A4 size that the nested call has just read and keeps its margins. The device
    // itself remains set to A4; ApplyPrintSettings gives it the real size.
    PaperWidth = paperWidth;
    PaperHeight = paperHeight;
    CurrentPaper = DMPAPER_USER;
    Orientation = orientation;
    return;
  }
  SetPaper(paperSize, paperWidth, paperHeight, orientation);
  if (ReadMetrics()) {
    CurrentPaper = paperSize;
    Orientation = orientation;
  }
}

// May be called again for each page. Copies, bin and duplex take effect only in a call made before
// StartDocument, since the device is not yet printing then. Custom paper is really set on the
// device here, so its size and margins are read back from it.
void TktxPrinter::ApplyPrintSettings(Integer paperSize, Extended paperWidth, Extended paperHeight,
                                     TPrinterOrientation orientation, Integer bin, Integer duplex,
                                     Integer copies) {
  SetPaper(paperSize, paperWidth, paperHeight, orientation);
  if (!FDevice->Printing())
    ApplyDocumentSettings(bin, duplex, copies);
  if (ReadMetrics()) {
    CurrentPaper = paperSize;
    Orientation = orientation;
  }
}

// Copies, bin and duplex are the document's: a page within it changes the
// paper alone. The engine draws collated copies itself, so the copies it asks
// the printer for are each page's, printed together.
void TktxPrinter::ApplyDocumentSettings(Integer bin, Integer duplex, Integer copies) {
  FDevice->SetCopies(copies);
  FDevice->SetCollate(false);
  // The user's bin only fills in for an automatic one; a bin named by the report wins.
  if (bin == DMBIN_AUTO)
    bin = ChosenBin != -1 ? ChosenBin : DefaultBin;
  FDevice->SetBin(bin);
  // The engine counts 1 vertical, 2 horizontal, 3 simplex, and the device one higher for the first
  // two: 1 becomes 2 and 2 becomes 3. Simplex would give 4, hence the correction below. Zero takes
  // the printer's default.
  Integer mode = duplex == 0 ? DefaultDuplex : duplex + 1;
  if (mode == 4)
    mode = DMDUP_SIMPLEX;
  // Unlike the bin, a duplex mode the user chose in the properties overrides the report's.
  if (ChosenDuplex != -1)
    mode = ChosenDuplex;
  FDevice->SetDuplex(mode);
}

// False when the output goes to a file or to the PDF printer. OutputFile must be set before this
// is asked.
bool TktxPrinter::MakesCopies() {
  return OutputFile.empty() && !FDevice->IsPdfPrinter();
}

// Title and output file are handed over before BeginDoc, which opens the document with them.
// Failure is reported by the exception, after InDocument is cleared, and not by the result, which
// is always true.
bool TktxPrinter::StartDocument() {
  InDocument = true;
  FDevice->SetTitle(DocTitle.empty() ? AnsiString("Ketrel Document") : DocTitle);
  FDevice->SetOutputFileName(OutputFile);
  try {
    FDevice->BeginDoc();
  } catch (const EPrinter&) {
    InDocument = false;
    throw;
  }
  FFirstPage = true;
  return true;
}

void TktxPrinter::StartNewPage() {
  // The first page needs no NewPage, as BeginDoc has already begun it: a document of three pages
  // calls NewPage twice.
  if (!FFirstPage)
    FDevice->NewPage();
  FFirstPage = false;
  // The canvas borrows the device's painter for one page at a time, and EndCurrentPage gives it
  // up. The font is synchronised after attaching, so that the page starts at the printer's
  // resolution.
  Canvas()->Attach(FDevice->Canvas()->Painter());
  FCanvasAttached = true;
  Canvas()->SyncFontResolution();
}

// Harmless to repeat: FinishDocument and AbortPrinting call it whether or not a page is open.
void TktxPrinter::EndCurrentPage() {
  if (FCanvasAttached)
    Canvas()->Detach();
  FCanvasAttached = false;
}

void TktxPrinter::FinishDocument() {
  EndCurrentPage();
  try {
    if (FDevice->Printing())
      FDevice->EndDoc();
  } catch (const Exception&) {
    // A failed end of the document is not reported, as a spooler's is not.
  }
  InDocument = false;
  // The choices made in the properties last for one document. The device goes back to its defaults
  // too, so the next properties dialog starts from them.
  ChosenBin = -1;
  ChosenDuplex = -1;
  FDevice->SetBin(DefaultBin);
  FDevice->SetDuplex(DefaultDuplex);
}

// Collects the font families named in the queue's PPD description, in order of first appearance. A
// queue without a description gives an empty list.
std::vector<AnsiString> TktxPrinter::FontFamilies() {
  std::vector<AnsiString> families;
  // The description is a temporary copy the print system hands over.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  const char* file = cupsGetPPD(AnsiToUtf8(PrinterName).c_str());
#pragma GCC diagnostic pop
  if (!file)
    return families;
  // CUPS keeps the returned name in a buffer of its own, so it is copied before further use.
  const std::string path = file;
  QFile description(QString::fromLocal8Bit(path.c_str()));
  if (description.open(QIODevice::ReadOnly)) {
    // "*Font Helvetica-BoldOblique: Standard ..." names a face of Helvetica.
    while (!description.atEnd()) {
      const QByteArray line = description.readLine();
      if (!line.startsWith("*Font "))
        continue;
      // The six skipped characters are "*Font " with its space. The face ends at the colon and the
      // family at the first hyphen, so Helvetica and Helvetica-Bold give one entry, while a face
      // without a hyphen, such as Symbol, is its own family.
      const QByteArray face = line.mid(6, line.indexOf(':') - 6).trimmed();
      const QByteArray family = face.left(face.indexOf('-') < 0 ? face.size() : face.indexOf('-'));
      if (!family.isEmpty() && std::find(families.begin(), families.end(),
                                         AnsiString(family.constData())) == families.end())
        families.emplace_back(family.constData());
    }
  }
  // CUPS leaves the temporary file to its caller, so it is deleted even when it could not be
  // opened.
  std::remove(path.c_str());
  return families;
}

// The page is closed before the device aborts. FinishDocument is then called for its resets of
// InDocument, bin and duplex; it tests for itself whether a document is still printing.
void TktxPrinter::AbortPrinting() {
  EndCurrentPage();
  if (FDevice->Printing())
    FDevice->Abort();
  FinishDocument();
}

// Raw output goes to the printer's queue as one job of raw bytes (the
// printer's own command language), never through the page drawing.
void TktxPrinter::RaiseRawPrintingError() const {
  // Does not return. CUPS reports its error text in UTF-8, so it is converted before it joins the
  // ANSI message.
  throw EPrinter("Не удалось напечатать на принтер \""_a + PrinterName +
                 "\": " + Utf8ToAnsi(cupsLastErrorString()));
}

// A raw job still open is finished first, as FRawJob can hold only one. The new number is stored
// only after both CUPS calls succeed, so a failed start leaves no job to send to.
void TktxPrinter::StartRawDocument() {
  if (FRawJob != 0)
    FinishRawDocument();
  const std::string queue = AnsiToUtf8(PrinterName);
  const std::string title = AnsiToUtf8(DocTitle.empty() ? AnsiString("Ketrel Document") : DocTitle);
  // CUPS returns 0 when no job was made, which is why 0 can also mean "no open job" in FRawJob.
  const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, queue.c_str(), title.c_str(), 0, nullptr);
  if (job == 0)
    RaiseRawPrintingError();
  // The final 1 marks this as the job's last document, and the raw format keeps CUPS from
  // filtering the bytes.
  if (cupsStartDocument(CUPS_HTTP_DEFAULT, queue.c_str(), job, title.c_str(), CUPS_FORMAT_RAW, 1) !=
      HTTP_STATUS_CONTINUE) {
    // The job already exists in the queue by now and would stay there without a document, so it is
    // cancelled.
    cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.c_str(), job, 0);
    RaiseRawPrintingError();
  }
  FRawJob = job;
  InDocument = true;
}

// May be called any number of times between start and finish; the pieces are joined with nothing
// added between them. Empty data is accepted and sends nothing.
void TktxPrinter::SendRawData(const AnsiString& data) {
  if (FRawJob == 0)
    throw EPrinter("Данные для принтера переданы вне документа"_a);
  if (!data.empty() &&
      cupsWriteRequestData(CUPS_HTTP_DEFAULT, data.data(), data.size()) != HTTP_STATUS_CONTINUE) {
    const std::string queue = AnsiToUtf8(PrinterName);
    cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.c_str(), FRawJob, 0);
    // Cleared before the exception, so a later StartRawDocument does not try to finish the
    // cancelled job.
    FRawJob = 0;
    InDocument = false;
    RaiseRawPrintingError();
  }
}

void TktxPrinter::FinishRawDocument() {
  if (FRawJob == 0)
    return;
  const std::string queue = AnsiToUtf8(PrinterName);
  // Cleared before the request is finished, so that a failure is reported once and a second call
  // does nothing.
  FRawJob = 0;
  InDocument = false;
  // IPP numbers its success codes lowest, up to this one. A success with a remark, such as ignored
  // attributes, is therefore not an error.
  if (cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.c_str()) > IPP_STATUS_OK_EVENTS_COMPLETE)
    RaiseRawPrintingError();
}

// The dialog changes the device directly. The bin is recorded after every OK, because it only
// replaces an automatic one. The duplex mode is recorded only if it changed: it overrides the
// report, and merely confirming the dialog must not do that.
void TktxPrinter::ShowPrinterProperties() {
  const Integer duplex = FDevice->Duplex();
  TPrinterSetupDialog dialog(nullptr);
  dialog.Device = FDevice.get();
  if (!dialog.Execute())
    return;
  ChosenBin = FDevice->Bin();
  if (FDevice->Duplex() != duplex)
    ChosenDuplex = FDevice->Duplex();
  // The paper may have changed in the dialog, so sizes and margins are read again.
  ReadMetrics();
}

// ---------------------------------------------------------------------------
// The virtual printer

void TktxVirtualPrinter::LoadCapabilities() {
  if (Initialized)
    return;
  Resolution = TPoint{600, 600};
  DefaultPaper = DMPAPER_A4;
  DefaultOrientation = poPortrait;
  DefaultPaperWidth = 210;
  DefaultPaperHeight = 297;
  for (const TPaperInfo& paper : ktxPaperTable())
    PaperList()->AddObject(paper.Name, PrinterNumberObject(paper.Number));
  ChosenBin = -1;
  ChosenDuplex = -1;
  Initialized = true;
}

void TktxVirtualPrinter::ApplyViewPaper(Integer paperSize, Extended paperWidth,
                                        Extended paperHeight, TPrinterOrientation orientation) {
  Extended width = 0, height = 0;
  // Table sizes are upright and are swapped for landscape: A4 becomes 297 by 210. A custom or
  // unknown paper takes the given size as it stands, already turned, and is recorded as custom.
  if (paperSize != DMPAPER_USER && ktxGetPaperSize(paperSize, width, height)) {
    PaperWidth = orientation == poPortrait ? width : height;
    PaperHeight = orientation == poPortrait ? height : width;
    CurrentPaper = paperSize;
  } else {
    PaperWidth = paperWidth;
    PaperHeight = paperHeight;
    CurrentPaper = DMPAPER_USER;
  }
  Orientation = orientation;
  // With no device to measure, each margin is a fixed 5 mm.
  LeftMargin = TopMargin = RightMargin = BottomMargin = 5;
}

void TktxVirtualPrinter::ApplyPrintSettings(Integer paperSize, Extended paperWidth,
                                            Extended paperHeight, TPrinterOrientation orientation,
                                            Integer bin, Integer, Integer) {
  // There is no device to set, so duplex and copies are ignored and the bin is only recorded.
  ApplyViewPaper(paperSize, paperWidth, paperHeight, orientation);
  ChosenBin = bin;
}

// ---------------------------------------------------------------------------
// The list

namespace {

// The printers of the machine, the platform's PDF printer among them, and
// the default one.
std::vector<AnsiString> InstalledPrinters(AnsiString& defaultName) {
  TPrinter device;
  defaultName = device.PrinterName();
  std::vector<AnsiString> names;
  for (Integer i = 0; i < device.Printers()->Count(); ++i)
    names.push_back(device.Printers()->Strings(i));
  return names;
}

}  // namespace

TktxPrinters::TktxPrinters() : FPrinterNames(std::make_unique<TStringList>()) {
  // Also fills FDefaultName, which Fill needs in order to select the default printer.
  const std::vector<AnsiString> installed = InstalledPrinters(FDefaultName);
  Fill(installed);
}

TktxPrinters::TktxPrinters(const std::vector<AnsiString>& installed, const AnsiString& defaultName)
    : FPrinterNames(std::make_unique<TStringList>()), FDefaultName(defaultName) {
  Fill(installed);
}

TktxPrinters::~TktxPrinters() = default;

// Never leaves the list empty: without installed printers it holds one virtual printer, whose name
// is not added to FPrinterNames. Only the printer that gets selected has its capabilities loaded.
void TktxPrinters::Fill(const std::vector<AnsiString>& installed) {
  Clear();
  for (const AnsiString& name : installed) {
    FPrinterList.push_back(std::make_unique<TktxPrinter>(name, ""));
    FPrinterNames->Add(name);
  }
  if (!FPrinterList.empty()) {
    HasInstalledPrinters = true;
    // If the default name is not in the list, the index stays -1 and the first printer is taken.
    SetPrinterIndex(IndexOf(FDefaultName));
    if (FPrinterIndex == -1)
      SetPrinterIndex(0);
  } else {
    FPrinterList.push_back(
        std::make_unique<TktxVirtualPrinter>(GetResources()->Get("prVirtual"), ""));
    HasInstalledPrinters = false;
    SetPrinterIndex(0);
  }
}

TktxCustomPrinter* TktxPrinters::GetItems(Integer index) const {
  if (index < 0 || index >= Count())
    return nullptr;
  return FPrinterList[size_t(index)].get();
}

// Letter case is ignored, and the first match wins.
Integer TktxPrinters::IndexOf(const AnsiString& name) const {
  for (Integer i = 0; i < Count(); ++i)
    if (AnsiSameText(FPrinterList[size_t(i)]->PrinterName, name))
      return i;
  return -1;
}

// Here -1 asks for the default printer. Capabilities are loaded on selection, which costs nothing
// for a printer that is already initialised.
void TktxPrinters::SetPrinterIndex(Integer index) {
  FPrinterIndex = index == -1 ? IndexOf(FDefaultName) : index;
  if (TktxCustomPrinter* printer = GetPrinter())
    printer->LoadCapabilities();
}

// Destroys the printers, so pointers obtained from GetItems or Target are invalid afterwards.
void TktxPrinters::Clear() {
  FPrinterList.clear();
  FPrinterNames->Clear();
  FPrinterIndex = -1;
}

namespace {

// Built on first use, so the machine's printers are not queried before something asks for them.
std::unique_ptr<TktxPrinters>& ProcessPrinters() {
  static std::unique_ptr<TktxPrinters> printers = std::make_unique<TktxPrinters>();
  return printers;
}

}  // namespace

// The list stays owned here; the pointer is good until ktxSetPrinters takes that list out.
TktxPrinters* ktxGetPrinters() {
  return ProcessPrinters().get();
}

// Hands the former list to the caller, who can pass it back later to restore it; dropping the
// result destroys it with its printers. The new list must not be null, because the printer layer
// uses it without a test.
std::unique_ptr<TktxPrinters> ktxSetPrinters(std::unique_ptr<TktxPrinters> printers) {
  return std::exchange(ProcessPrinters(), std::move(printers));
}
