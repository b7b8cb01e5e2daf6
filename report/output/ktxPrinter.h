// The report engine's printers: a process-wide list of printer objects, one
// per installed printer over the platform printer, or a single virtual
// printer when the machine has none. A printer knows its papers and bins,
// its resolution, the paper size and unprintable margins of the current
// paper in millimetres, and prints documents of pages on its canvas.
#pragma once

#include <memory>
#include <vector>

#include "platform/runtime/Classes.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Printers.h"
#include "report/engine/ktxPaperTable.h"
#include "report/engine/ktxPrintTarget.h"

class TktxCustomPrinter;

// The canvas of a printer: its font follows the printer's resolution.
class TktxPrinterCanvas : public TCanvas {
  RUNTIME_CLASS(TktxPrinterCanvas, TCanvas)
 public:
  // The font is brought to the printer's resolution whenever it changes,
  // before anything is drawn with it.
  explicit TktxPrinterCanvas(TktxCustomPrinter* printer);
  // Keeps the font's point size at the printer's vertical resolution.
  void SyncFontResolution();

  TktxCustomPrinter* OwnerPrinter;
};

class TktxCustomPrinter : public TObject {
  RUNTIME_CLASS(TktxCustomPrinter, TObject)
 public:
  TktxCustomPrinter(const AnsiString& name, const AnsiString& port);
  ~TktxCustomPrinter() override;

  virtual void LoadCapabilities() = 0;
  virtual void AbortPrinting() = 0;
  virtual bool StartDocument() = 0;
  virtual void StartNewPage() = 0;
  virtual void StartRawDocument() = 0;
  virtual void FinishDocument() = 0;
  virtual void EndCurrentPage() = 0;
  virtual void FinishRawDocument() = 0;
  virtual void SendRawData(const AnsiString& data) = 0;
  virtual void ApplyViewPaper(Integer paperSize, Extended paperWidth, Extended paperHeight,
                              TPrinterOrientation orientation) = 0;
  // duplex: 0 driver's default, 1 vertical, 2 horizontal, 3 simplex.
  virtual void ApplyPrintSettings(Integer paperSize, Extended paperWidth, Extended paperHeight,
                                  TPrinterOrientation orientation, Integer bin, Integer duplex,
                                  Integer copies) = 0;
  virtual void ShowPrinterProperties() = 0;
  // The printer makes the copies asked for by ApplyPrintSettings; without,
  // each copy is drawn.
  virtual bool MakesCopies() { return true; }
  // The families of the fonts the printer holds itself; none by default.
  virtual std::vector<AnsiString> FontFamilies() { return {}; }

  Integer IndexOfBin(Integer bin) const;
  Integer IndexOfPaper(Integer paper) const;
  // The number of the entry of that name; the first entry's when absent.
  Integer BinNumberByName(const AnsiString& name) const;
  Integer PaperNumberByName(const AnsiString& name) const;

  TktxPrinterCanvas* Canvas() const { return FCanvas.get(); }
  // This printer as the engine's printing sees it.
  TktxPrintTarget* Target();
  TStrings* BinList() const { return FBinList.get(); }
  TStrings* PaperList() const { return FPaperList.get(); }

  Integer ChosenBin = -1;
  Integer ChosenDuplex = -1;
  TPrinterOrientation DefaultOrientation = poPortrait;
  Integer DefaultPaper = DMPAPER_A4;
  Extended DefaultPaperWidth = 0, DefaultPaperHeight = 0;
  Integer DefaultDuplex = DMDUP_SIMPLEX;
  Integer DefaultBin = DMBIN_AUTO;
  TPoint Resolution{0, 0};
  AnsiString OutputFile;
  bool Initialized = false;
  AnsiString PrinterName;
  Integer CurrentPaper = DMPAPER_A4;
  Extended PaperWidth = 0, PaperHeight = 0;
  Extended LeftMargin = 0, TopMargin = 0, RightMargin = 0, BottomMargin = 0;
  TPrinterOrientation Orientation = poPortrait;
  AnsiString PortName;
  bool InDocument = false;
  AnsiString DocTitle;

 private:
  std::unique_ptr<TStringList> FBinList;
  std::unique_ptr<TStringList> FPaperList;
  std::unique_ptr<TktxPrinterCanvas> FCanvas;
  std::unique_ptr<TktxPrintTarget> FTarget;
};

// A printer of the machine, driven through the platform printer.
class TktxPrinter : public TktxCustomPrinter {
  RUNTIME_CLASS(TktxPrinter, TktxCustomPrinter)
 public:
  TktxPrinter(const AnsiString& name, const AnsiString& port);
  ~TktxPrinter() override;

  void LoadCapabilities() override;
  void AbortPrinting() override;
  bool StartDocument() override;
  void StartNewPage() override;
  void StartRawDocument() override;
  void FinishDocument() override;
  void EndCurrentPage() override;
  void FinishRawDocument() override;
  // Raw documents go to the printer's queue through the print system; when
  // it cannot be reached, or refuses the job or the data, EPrinter says so
  // and nothing is printed.
  void SendRawData(const AnsiString& data) override;
  void ApplyViewPaper(Integer paperSize, Extended paperWidth, Extended paperHeight,
                      TPrinterOrientation orientation) override;
  void ApplyPrintSettings(Integer paperSize, Extended paperWidth, Extended paperHeight,
                          TPrinterOrientation orientation, Integer bin, Integer duplex,
                          Integer copies) override;
  void ShowPrinterProperties() override;
  bool MakesCopies() override;
  // The resident fonts of the printer's description (its PPD), by family.
  std::vector<AnsiString> FontFamilies() override;

  // The platform printer behind this one.
  TPrinter* Device() const { return FDevice.get(); }

 private:
  void SetPaper(Integer paperSize, Extended paperWidth, Extended paperHeight,
                TPrinterOrientation orientation);
  void ApplyDocumentSettings(Integer bin, Integer duplex, Integer copies);
  bool ReadMetrics();
  void ReadPapers();
  void ReadBins();

  [[noreturn]] void RaiseRawPrintingError() const;

  std::unique_ptr<TPrinter> FDevice;
  // The print job of a raw document; 0 outside one.
  int FRawJob = 0;
  // The document's first page is opened with the document.
  bool FFirstPage = false;
  bool FCanvasAttached = false;
};

// The printer of a machine without printers: fixed papers, 600 dpi, 5 mm
// margins; it prints nothing.
class TktxVirtualPrinter : public TktxCustomPrinter {
  RUNTIME_CLASS(TktxVirtualPrinter, TktxCustomPrinter)
 public:
  using TktxCustomPrinter::TktxCustomPrinter;

  void LoadCapabilities() override;
  void AbortPrinting() override {}
  bool StartDocument() override { return false; }
  void StartNewPage() override {}
  void StartRawDocument() override {}
  void FinishDocument() override {}
  void EndCurrentPage() override {}
  void FinishRawDocument() override {}
  void SendRawData(const AnsiString&) override {}
  void ApplyViewPaper(Integer paperSize, Extended paperWidth, Extended paperHeight,
                      TPrinterOrientation orientation) override;
  void ApplyPrintSettings(Integer paperSize, Extended paperWidth, Extended paperHeight,
                          TPrinterOrientation orientation, Integer bin, Integer duplex,
                          Integer copies) override;
  void ShowPrinterProperties() override {}
};

class TktxPrinters : public TObject {
  RUNTIME_CLASS(TktxPrinters, TObject)
 public:
  // The printers of the machine.
  TktxPrinters();
  // These printers, the first of them named defaultName being selected.
  TktxPrinters(const std::vector<AnsiString>& installed, const AnsiString& defaultName);
  ~TktxPrinters() override;

  TktxCustomPrinter* GetItems(Integer index) const;
  Integer Count() const { return Integer(FPrinterList.size()); }
  // The first printer of that name, letter case ignored; -1 when none.
  Integer IndexOf(const AnsiString& name) const;
  // -1 selects the default printer; the selected printer loads its
  // capabilities.
  void SetPrinterIndex(Integer index);
  Integer PrinterIndex() const { return FPrinterIndex; }
  TktxCustomPrinter* GetPrinter() const { return GetItems(FPrinterIndex); }
  void Clear();

  bool HasInstalledPrinters = false;
  TStrings* PrinterNames() const { return FPrinterNames.get(); }
  const AnsiString& DefaultPrinterName() const { return FDefaultName; }

 private:
  void Fill(const std::vector<AnsiString>& installed);

  std::unique_ptr<TStringList> FPrinterNames;
  std::vector<std::unique_ptr<TktxCustomPrinter>> FPrinterList;
  Integer FPrinterIndex = -1;
  AnsiString FDefaultName;
};

// The process-wide printer list, made on first use.
TktxPrinters* ktxGetPrinters();
// Puts another list in the place of the process-wide one (a test gives its
// own printers) and answers the list it replaces. Only on the main thread,
// while no report prints.
std::unique_ptr<TktxPrinters> ktxSetPrinters(std::unique_ptr<TktxPrinters> printers);
