// What printing of prepared pages needs of the printer layer, which lives
// above the engine: the current printer with its paper, margins,
// resolution, canvas and document calls, the list that knows whether any
// printer is installed and which one is current, and the print dialog. The
// printer layer installs its implementation with SetKtxPrinterLayer.
#pragma once

#include <functional>

#include "platform/runtime/Strings.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Printers.h"
#include "report/engine/ktxReportOptions.h"

class TktxReport;

// The paper a printer gives new pages: its number, its size in
// millimetres as the printer holds it, and the orientation.
struct TktxDefaultPaper {
  Integer PaperSize = 9;
  Extended Width = 210;
  Extended Height = 297;
  TPrinterOrientation Orientation = poPortrait;
};

// One printer of the printer layer. Sizes and margins in millimetres.
class TktxPrintTarget {
 public:
  virtual ~TktxPrintTarget() = default;

  // Leaves paper as it is (A4 portrait) when the printer knows no default.
  virtual void GetDefaultPaper(TktxDefaultPaper& /*paper*/) {}

  virtual bool Initialized() = 0;
  virtual TCanvas* Canvas() = 0;
  // Dots per inch.
  virtual Integer DpiX() = 0;
  virtual Integer DpiY() = 0;
  virtual Extended PaperWidth() = 0;
  virtual Extended PaperHeight() = 0;
  // The unprintable margins.
  virtual Extended LeftMargin() = 0;
  virtual Extended TopMargin() = 0;
  virtual Extended RightMargin() = 0;
  virtual Extended BottomMargin() = 0;
  // The paper to show in portrait (paper 256: of the given size).
  virtual void ApplyViewPaper(Integer paperSize, Extended width, Extended height,
                              TPrinterOrientation orientation) = 0;
  virtual void ApplyPrintSettings(Integer paperSize, Extended width, Extended height,
                                  TPrinterOrientation orientation, Integer bin,
                                  TktxDuplexMode duplex, Integer copies) = 0;
  virtual void StartDocument() = 0;
  virtual void StartNewPage() = 0;
  virtual void EndCurrentPage() = 0;
  virtual void FinishDocument() = 0;
  virtual void AbortPrinting() = 0;
  // The file the document goes to instead of the device; empty for none.
  virtual void SetOutputFile(const AnsiString& fileName) = 0;
  virtual AnsiString OutputFile() = 0;
  virtual void SetDocTitle(const AnsiString& title) = 0;
  // The printer makes the copies asked for by ApplyPrintSettings itself;
  // otherwise (a file) each copy is drawn.
  virtual bool MakesCopies() { return true; }
};

class TktxPrinterLayer {
 public:
  virtual ~TktxPrinterLayer() = default;
  virtual bool HasInstalledPrinters() = 0;
  // The canvas is the canvas of a printer of the layer.
  virtual bool IsPrinterCanvas(TCanvas* canvas) = 0;
  // The current printer; never nullptr while printers are installed.
  virtual TktxPrintTarget* CurrentPrinter() = 0;
  // Makes the printer of the name current; an empty or unknown name keeps
  // the current one.
  virtual void SelectPrinter(const AnsiString& name) = 0;
  // The print dialog for report: false when it is cancelled; it may change
  // the report's print options and the duplex mode.
  virtual bool ShowPrintDialog(TktxReport* report, TktxDuplexMode& duplex) = 0;
};

// The installed printer layer; nullptr when there is none (then nothing
// prints). The caller keeps ownership.
TktxPrinterLayer* KtxPrinterLayer();
void SetKtxPrinterLayer(TktxPrinterLayer* layer);
