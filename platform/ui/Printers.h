// The printer of the program over Qt Print Support: the installed printers
// and a PDF printer that writes a file, the paper, bin, orientation, copies
// and duplex of the current one, and its canvas for a document of pages.
//
// Papers are numbered with the customary paper numbers (DMPAPER_*), sizes in
// tenths of a millimetre; the canvas paints in device pixels at Resolution()
// dots per inch, its font sized for that resolution.
#pragma once

#include <QPrinter>

#include <memory>
#include <vector>

#include "platform/runtime/Classes.h"
#include "platform/runtime/Strings.h"
#include "platform/ui/Graphics.h"

class EPrinter : public Exception {
 public:
  using Exception::Exception;
};

enum class TPrinterOrientation { poPortrait, poLandscape };
using enum TPrinterOrientation;

constexpr Integer DMPAPER_LETTER = 1;
constexpr Integer DMPAPER_LEGAL = 5;
constexpr Integer DMPAPER_A3 = 8;
constexpr Integer DMPAPER_A4 = 9;
constexpr Integer DMPAPER_A5 = 11;
constexpr Integer DMPAPER_USER = 256;
constexpr Integer DMBIN_UPPER = 1;
constexpr Integer DMBIN_LOWER = 2;
constexpr Integer DMBIN_MANUAL = 4;
constexpr Integer DMBIN_AUTO = 7;
constexpr Integer DMDUP_SIMPLEX = 1;
constexpr Integer DMDUP_VERTICAL = 2;
constexpr Integer DMDUP_HORIZONTAL = 3;

struct TPrinterPaper {
  Integer Number = 0;
  AnsiString Name;
  Integer Width = 0;  // tenths of a millimetre, portrait
  Integer Height = 0;
};

struct TPrinterBin {
  Integer Number = 0;
  AnsiString Name;
};

class TPrinter {
 public:
  TPrinter();
  ~TPrinter();
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;

  // The installed printers, then the PDF printer (PdfPrinterName).
  TStrings* Printers();
  static const AnsiString PdfPrinterName;
  // The current printer; -1 selects the system's default printer (the PDF
  // printer when none is installed). Raises EPrinter for an unknown index.
  Integer PrinterIndex() const { return FPrinterIndex; }
  void SetPrinterIndex(Integer value);
  AnsiString PrinterName() const;

  // The papers and bins of the current printer.
  std::vector<TPrinterPaper> Papers() const;
  std::vector<TPrinterBin> Bins() const;
  // Paper and orientation may change within a document: the change holds
  // from its next page on. Copies, bin and duplex hold for a whole document
  // and are refused within one.
  Integer PaperSize() const { return FPaperSize; }
  // A paper of Papers(); raises EPrinter for another number.
  void SetPaperSize(Integer number);
  // A paper of its own size (DMPAPER_USER), in tenths of a millimetre.
  void SetCustomPaperSize(Integer width, Integer height);
  Integer Bin() const { return FBin; }
  void SetBin(Integer number);
  TPrinterOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TPrinterOrientation value);
  Integer Copies() const { return FCopies; }
  void SetCopies(Integer value);
  // The copies come as whole documents one after another (collated), or
  // each page's copies together.
  bool Collate() const { return FCollate; }
  void SetCollate(bool value);
  Integer Duplex() const { return FDuplex; }
  void SetDuplex(Integer value);
  const AnsiString& Title() const { return FTitle; }
  void SetTitle(const AnsiString& value) { FTitle = value; }
  // A PDF file the document goes to instead of the printer (the PDF printer
  // always writes one; without a name it asks for none and fails).
  const AnsiString& OutputFileName() const { return FOutputFileName; }
  void SetOutputFileName(const AnsiString& value) { FOutputFileName = value; }
  // The PDF printer: the document always goes to a file, which holds one
  // copy of what is drawn.
  bool IsPdfPrinter() const;

  // Dots per inch of the canvas.
  Integer Resolution() const;
  // The printable area of a page in device pixels.
  Integer PageWidth() const;
  Integer PageHeight() const;
  TCanvas* Canvas() { return FCanvas.get(); }

  // A document: BeginDoc opens its first page, NewPage the next ones,
  // EndDoc finishes it, Abort throws it away.
  void BeginDoc();
  void NewPage();
  void EndDoc();
  void Abort();
  bool Printing() const { return FPrinting; }
  bool Aborted() const { return FAborted; }
  Integer PageNumber() const { return FPageNumber; }

  // The Qt printer with the settings above applied (for the print dialogs).
  QPrinter* QtPrinter();
  // Takes the settings a dialog made on the Qt printer.
  void TakeQtSettings();

 private:
  void ApplySettings();
  void ApplyDocumentSettings();
  // False when the printer refuses the paper or orientation.
  bool ApplyPageLayout();
  void ApplyPageLayoutInDocument();
  bool WritesFile() const;
  void CheckNotPrinting() const;
  void CheckPrinting() const;

  std::unique_ptr<QPrinter> FPrinter;
  std::unique_ptr<QPainter> FPainter;
  std::unique_ptr<TCanvas> FCanvas;
  std::unique_ptr<TStringList> FPrinters;
  Integer FPrinterIndex = -1;
  Integer FPaperSize = DMPAPER_A4;
  Integer FCustomWidth = 2100;
  Integer FCustomHeight = 2970;
  Integer FBin = DMBIN_AUTO;
  TPrinterOrientation FOrientation = poPortrait;
  Integer FCopies = 1;
  bool FCollate = true;
  Integer FDuplex = DMDUP_SIMPLEX;
  AnsiString FTitle;
  AnsiString FOutputFileName;
  bool FPrinting = false;
  bool FAborted = false;
  Integer FPageNumber = 0;
};

// The program's printer, made on first use.
TPrinter* Printer();
// Replaces the program's printer (the old one is freed); answers the new one.
TPrinter* SetPrinter(TPrinter* printer);
