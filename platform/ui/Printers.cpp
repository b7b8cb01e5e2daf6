/*
 * Holds print settings and hands them to a QPrinter just before it is used, then paints a document
 * through one canvas. Setters mostly store values; ApplySettings pushes them when a document
 * begins, a page size is asked for or a dialog needs the Qt printer, and TakeQtSettings reads the
 * choices of a dialog back. BeginDoc must come before NewPage, and EndDoc or Abort closes the
 * document; FPrinting guards that order and keeps document-wide settings fixed in between.
 */
#include "platform/ui/Printers.h"

#include <QPageSize>
#include <QPainter>
#include <QPrinterInfo>

#include "platform/runtime/CodePages.h"

const AnsiString TPrinter::PdfPrinterName = "PDF";

namespace {

constexpr Integer kResolution = 300;

std::unique_ptr<TPrinter>& ProgramPrinter() {
  static std::unique_ptr<TPrinter> printer;
  return printer;
}

// Qt gives millimetres as fractions; tenths are rounded to whole numbers, so A4 of 210 x 297 mm
// becomes 2100 x 2970.
TPrinterPaper PaperOf(const QPageSize& size) {
  const QSizeF mm = size.size(QPageSize::Millimeter);
  return TPrinterPaper{size.windowsId(), FromQString(size.name()),
                       Integer(std::lround(mm.width() * 10)),
                       Integer(std::lround(mm.height() * 10))};
}

QPrinter::PaperSource SourceOfBin(Integer bin) {
  switch (bin) {
    case DMBIN_UPPER:
      return QPrinter::Upper;
    case DMBIN_LOWER:
      return QPrinter::Lower;
    case DMBIN_MANUAL:
      return QPrinter::Manual;
    default:
      return QPrinter::Auto;
  }
}

}  // namespace

TPrinter::TPrinter()
    : FPrinter(std::make_unique<QPrinter>(QPrinter::HighResolution)),
      FCanvas(std::make_unique<TCanvas>()) {
  FPrinter->setResolution(kResolution);
  // Font sizes turn into pixels by the same resolution the pages use, so a 72-point font is 300
  // pixels high.
  FCanvas->Font()->SetPixelsPerInch(kResolution);
}

TPrinter::~TPrinter() {
  if (FPrinting)
    Abort();
}

// The list is filled once and kept, so indexes stay valid; printers installed later don't appear
// in it.
TStrings* TPrinter::Printers() {
  if (!FPrinters) {
    FPrinters = std::make_unique<TStringList>();
    for (const QString& name : QPrinterInfo::availablePrinterNames())
      FPrinters->Add(FromQString(name));
    FPrinters->Add(PdfPrinterName);
  }
  return FPrinters.get();
}

void TPrinter::SetPrinterIndex(Integer value) {
  CheckNotPrinting();
  if (value < -1 || value >= Printers()->Count())
    throw EPrinter("Выбран недопустимый принтер"_a);
  FPrinterIndex = value;
  // FPrinterIndex is already the new one here, since Papers reads it through PrinterName. A paper
  // the new printer lacks gives way to its first one; a custom size is kept.
  if (!Papers().empty() && FPaperSize != DMPAPER_USER) {
    bool known = false;
    for (const TPrinterPaper& paper : Papers())
      known = known || paper.Number == FPaperSize;
    if (!known)
      FPaperSize = Papers().front().Number;
  }
}

AnsiString TPrinter::PrinterName() const {
  if (FPrinterIndex >= 0)
    return const_cast<TPrinter*>(this)->Printers()->Strings(FPrinterIndex);
  const QString system = QPrinterInfo::defaultPrinterName();
  return system.isEmpty() ? PdfPrinterName : FromQString(system);
}

bool TPrinter::IsPdfPrinter() const {
  return PrinterName() == PdfPrinterName;
}

bool TPrinter::WritesFile() const {
  return IsPdfPrinter() || !FOutputFileName.empty();
}

// Sizes without a Windows number are left out, as SetPaperSize selects by number. The PDF printer,
// and a printer that reports none, get the five common papers.
std::vector<TPrinterPaper> TPrinter::Papers() const {
  std::vector<TPrinterPaper> papers;
  if (!IsPdfPrinter()) {
    for (const QPageSize& size :
         QPrinterInfo::printerInfo(ToQString(PrinterName())).supportedPageSizes())
      if (size.windowsId() > 0)
        papers.push_back(PaperOf(size));
  }
  if (papers.empty())
    for (Integer number : {DMPAPER_A4, DMPAPER_A3, DMPAPER_A5, DMPAPER_LETTER, DMPAPER_LEGAL})
      papers.push_back(PaperOf(QPageSize(QPageSize::id(number))));
  return papers;
}

std::vector<TPrinterBin> TPrinter::Bins() const {
  return {{DMBIN_AUTO, "Автовыбор"_a}, {DMBIN_MANUAL, "Ручная подача"_a}};
}

void TPrinter::SetPaperSize(Integer number) {
  for (const TPrinterPaper& paper : Papers())
    if (paper.Number == number) {
      FPaperSize = number;
      ApplyPageLayoutInDocument();
      return;
    }
  throw EPrinter("Принтер не поддерживает этот размер бумаги"_a);
}

void TPrinter::SetCustomPaperSize(Integer width, Integer height) {
  if (width <= 0 || height <= 0)
    throw EPrinter("Неверный размер бумаги"_a);
  FPaperSize = DMPAPER_USER;
  FCustomWidth = width;
  FCustomHeight = height;
  ApplyPageLayoutInDocument();
}

// The number isn't checked against Bins; SourceOfBin treats an unknown one as automatic.
void TPrinter::SetBin(Integer number) {
  CheckNotPrinting();
  FBin = number;
}

void TPrinter::SetOrientation(TPrinterOrientation value) {
  FOrientation = value;
  ApplyPageLayoutInDocument();
}

void TPrinter::SetCopies(Integer value) {
  CheckNotPrinting();
  FCopies = std::max(1, value);
}

void TPrinter::SetCollate(bool value) {
  CheckNotPrinting();
  FCollate = value;
}

void TPrinter::SetDuplex(Integer value) {
  CheckNotPrinting();
  FDuplex = value;
}

// Within a document only the paper and orientation are passed on; the rest was fixed by BeginDoc.
void TPrinter::ApplySettings() {
  if (!FPrinting)
    ApplyDocumentSettings();
  ApplyPageLayout();
}

void TPrinter::ApplyDocumentSettings() {
  if (WritesFile()) {
    FPrinter->setOutputFormat(QPrinter::PdfFormat);
    FPrinter->setOutputFileName(ToQPath(FOutputFileName));
  } else {
    FPrinter->setOutputFormat(QPrinter::NativeFormat);
    FPrinter->setPrinterName(ToQString(PrinterName()));
  }
  FPrinter->setCopyCount(FCopies);
  FPrinter->setCollateCopies(FCollate);
  FPrinter->setDuplex(FDuplex == DMDUP_VERTICAL     ? QPrinter::DuplexLongSide
                      : FDuplex == DMDUP_HORIZONTAL ? QPrinter::DuplexShortSide
                                                    : QPrinter::DuplexNone);
  FPrinter->setPaperSource(SourceOfBin(FBin));
  FPrinter->setDocName(ToQString(FTitle));
}

// Both setters run before the results are combined, so a refused paper size doesn't keep the
// orientation from being set.
bool TPrinter::ApplyPageLayout() {
  const QPageSize size =
      FPaperSize == DMPAPER_USER
          ? QPageSize(QSizeF(FCustomWidth / 10.0, FCustomHeight / 10.0), QPageSize::Millimeter)
          : QPageSize(QPageSize::id(FPaperSize));
  const bool sized = FPrinter->setPageSize(size);
  const bool turned = FPrinter->setPageOrientation(
      FOrientation == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  return sized && turned;
}

// Outside a document nothing is applied yet; the stored values wait for the next ApplySettings.
void TPrinter::ApplyPageLayoutInDocument() {
  if (FPrinting && !ApplyPageLayout())
    throw EPrinter("Принтер \""_a + PrinterName() + "\" не меняет бумагу во время печати");
}

QPrinter* TPrinter::QtPrinter() {
  ApplySettings();
  return FPrinter.get();
}

void TPrinter::TakeQtSettings() {
  const QPageSize size = FPrinter->pageLayout().pageSize();
  // A page size without a Windows number is kept as a custom one, with its measures.
  FPaperSize = size.windowsId() > 0 ? size.windowsId() : DMPAPER_USER;
  if (FPaperSize == DMPAPER_USER) {
    const QSizeF mm = size.size(QPageSize::Millimeter);
    FCustomWidth = Integer(std::lround(mm.width() * 10));
    FCustomHeight = Integer(std::lround(mm.height() * 10));
  }
  FOrientation =
      FPrinter->pageLayout().orientation() == QPageLayout::Landscape ? poLandscape : poPortrait;
  FCopies = FPrinter->copyCount();
  FCollate = FPrinter->collateCopies();
  switch (FPrinter->duplex()) {
    case QPrinter::DuplexLongSide:
      FDuplex = DMDUP_VERTICAL;
      break;
    case QPrinter::DuplexShortSide:
      FDuplex = DMDUP_HORIZONTAL;
      break;
    default:
      FDuplex = DMDUP_SIMPLEX;
      break;
  }
  const QString name = FPrinter->outputFormat() == QPrinter::PdfFormat ? ToQString(PdfPrinterName)
                                                                       : FPrinter->printerName();
  const Integer index = Printers()->IndexOf(FromQString(name));
  // A name missing from the list leaves the chosen printer as it was.
  if (index >= 0)
    FPrinterIndex = index;
}

Integer TPrinter::Resolution() const {
  return kResolution;
}

// Applies the stored settings first, so the answer fits the paper chosen even before BeginDoc. An
// upright A4 sheet is about 2480 pixels wide at 300 dots per inch, less the margins.
Integer TPrinter::PageWidth() const {
  const_cast<TPrinter*>(this)->ApplySettings();
  return FPrinter->pageLayout().paintRectPixels(kResolution).width();
}

Integer TPrinter::PageHeight() const {
  const_cast<TPrinter*>(this)->ApplySettings();
  return FPrinter->pageLayout().paintRectPixels(kResolution).height();
}

void TPrinter::CheckNotPrinting() const {
  if (FPrinting)
    throw EPrinter("Идет печать"_a);
}

void TPrinter::CheckPrinting() const {
  if (!FPrinting)
    throw EPrinter("Принтер сейчас не печатает"_a);
}

void TPrinter::BeginDoc() {
  CheckNotPrinting();
  ApplySettings();
  if (FPrinter->outputFormat() == QPrinter::PdfFormat && FOutputFileName.empty())
    throw EPrinter("Не задан файл для печати в PDF"_a);
  // The painter stays local until it has begun, so a failure here leaves the object outside any
  // document.
  auto painter = std::make_unique<QPainter>();
  if (!painter->begin(FPrinter.get()))
    throw EPrinter("Не удалось начать печать на принтере \""_a + PrinterName() + "\"");
  FPainter = std::move(painter);
  FCanvas->Attach(FPainter.get());
  FPrinting = true;
  FAborted = false;
  FPageNumber = 1;
}

void TPrinter::NewPage() {
  CheckPrinting();
  FCanvas->Detach();
  FPrinter->newPage();
  FCanvas->Attach(FPainter.get());
  ++FPageNumber;
}

void TPrinter::EndDoc() {
  CheckPrinting();
  // The canvas lets go first, because the painter it draws with is destroyed below.
  FCanvas->Detach();
  FPrinting = false;
  FPainter->end();
  FPainter.reset();
}

void TPrinter::Abort() {
  CheckPrinting();
  FCanvas->Detach();
  FPrinting = false;
  FAborted = true;
  // The job is cancelled before the painter ends, as ending it would otherwise finish the
  // document.
  FPrinter->abort();
  FPainter->end();
  FPainter.reset();
}

TPrinter* Printer() {
  if (!ProgramPrinter())
    ProgramPrinter() = std::make_unique<TPrinter>();
  return ProgramPrinter().get();
}

// Takes ownership of the printer. With null, the next call of Printer makes a new one.
TPrinter* SetPrinter(TPrinter* printer) {
  ProgramPrinter().reset(printer);
  return printer;
}
