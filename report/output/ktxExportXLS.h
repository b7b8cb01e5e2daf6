// The spreadsheet export: the prepared pages laid into the export matrix and
// written into a workbook of the spreadsheet application, driven through
// its automation interface, then saved under the chosen file name.
#pragma once

#include <memory>
#include <vector>

#include "platform/runtime/OleAuto.h"
#include "platform/ui/Printers.h"
#include "report/engine/ktxClass.h"
#include "report/engine/ktxProgress.h"
#include "report/output/ktxExportMatrix.h"

// Members of automation objects called by name.
Variant OleGet(const Variant& object, const AnsiString& name,
               std::initializer_list<Variant> args = {});
void OleSet(const Variant& object, const AnsiString& name, const Variant& value,
            std::initializer_list<Variant> args = {});
Variant OleCall(const Variant& object, const AnsiString& name,
                std::initializer_list<Variant> args = {});

// "A".."Z", then two letters: 27 "AA", 52 "AZ", 256 "IV".
AnsiString ColumnLetters(Integer column);
AnsiString CellName(Integer column, Integer row);

// One entry of the grouped operations: a cell or range address and the key
// it is grouped by.
struct TktxXLSAddress {
  AnsiString Address;
  Integer Key = 0;
};
using TktxXLSAddressList = std::vector<TktxXLSAddress>;

// The spreadsheet application's constants the export passes.
constexpr Integer xlTrue = -1;
constexpr Integer xlLeft = -4131, xlRight = -4152, xlCenter = -4108, xlJustify = -4130;
constexpr Integer xlTop = -4160, xlBottom = -4107;
constexpr Integer xlPageBreakManual = -4135;
constexpr Integer xlWorkbookNormal = -4143;

class TktxExcel : public TObject {
  RUNTIME_CLASS(TktxExcel, TObject)
 public:
  TktxExcel();
  ~TktxExcel() override;

  Variant XlApp;
  Variant XlBook;
  Variant XlSheet;
  Variant XlRange;
  bool Opened = false;

  // Starts the application hidden, without screen updating or alerts, with
  // a new workbook; a failure leaves Opened false and is raised again.
  void Open();
  void SetVisible(bool value);
  // Closes the application and lets it go.
  void Quit();
  void SetPageSetup(TPrinterOrientation orientation, Extended leftMargin, Extended rightMargin,
                    Extended topMargin, Extended bottomMargin);
  // The paper by the printers' numbering (custom sizes from 256 on are left
  // to the application) and the print scale in per cent.
  void SetPaper(Integer paperSize, Integer zoom);
  void SetColumnWidth(Integer column, Extended width);
  void SetRowHeight(Integer row, Extended height);
  void SetRange(Integer column, Integer row, Integer columns, Integer rows);
  void MergeRange();
  void SetRangeBorders(Integer sides);
  void ApplyBorders(const AnsiString& address, Integer sides);
  void ApplyStyleName(const AnsiString& address, Integer number);
  void ApplyNumberFormat(const AnsiString& address, const AnsiString& format);
  // The grouped operations: consecutive entries of one key joined into
  // multi-area addresses of at most 255 characters.
  // Each shows its progress in the window given (none: nullptr) and stops
  // early when the user cancels there.
  void SetRowHeights(const TktxXLSAddressList& ranges, const std::vector<Extended>& heights,
                     TktxProgress* progress, Integer rowCount, Integer common);
  // kind 0 styles, 1 borders, 2 merging.
  void ApplyRangeGroups(const TktxXLSAddressList& ranges, Integer kind, TktxProgress* progress);
  // Entries "format=address".
  void SetNumberFormats(const std::vector<AnsiString>& formats, TktxProgress* progress);

 private:
  void ApplyGroup(Integer kind, const AnsiString& address, Integer key);
  TDispatchPtr FApplication;
};

class TktxXLSExport : public TktxCustomExportFilter {
  RUNTIME_CLASS(TktxXLSExport, TktxCustomExportFilter)
 public:
  explicit TktxXLSExport(TComponent* owner);
  ~TktxXLSExport() override;

  // Published.
  bool ExportStyles = true;
  bool ExportPictures = true;
  bool MergeCells = true;
  bool OpenExcelAfterExport = false;
  bool Wysiwyg = true;
  bool AsText = false;
  // Stored and shown; the page background never reaches the sheet.
  bool Background = true;
  bool FastExport = true;
  bool PageBreaks = true;
  bool EmptyLines = true;
  bool ExportEMF = true;
  bool TruncateLongTexts = true;
  bool GridLines = true;

  AnsiString GetDescription() const override;
  TModalResult ShowModal() override;
  bool Start() override;
  void ExportObject(TktxComponent* obj) override;
  void Finish() override;
  void FinishPage(TktxReportPage* page, Integer index) override;
  void StartPage(TktxReportPage* page, Integer index) override;

  void WriteSheetPerCell();
  void WriteSheetBulk();

 private:
  void SaveWorkbook();
  void WriteRowsPerCell();
  void WriteRowsBulk();
  // The sheet writer's progress window started again (unless cancelled)
  // with the resource text and suffix.
  void StartProgress(const AnsiString& resourceName, Integer maxValue,
                     const AnsiString& suffix = "");
  void WriteColumns(Integer progressMax);
  void WriteStyles(bool bulk);
  void WritePicture(TktxIEMObject* obj, bool nudge);
  Extended RowPoints(Integer row, bool quantized) const;
  bool PageEndsAt(Integer row, Integer& page) const;
  Integer PrintZoom(bool quantized) const;
  Variant BulkValue(TktxIEMObject* obj, Integer column, Integer row,
                    std::vector<AnsiString>& numberFormats);

  std::unique_ptr<TktxIEMatrix> FMatrix;
  std::unique_ptr<TktxExcel> FExcel;
  // Shown while a sheet writer runs, with ShowProgress.
  std::unique_ptr<TktxProgress> FProgress;
  bool FFirstPage = false;
  Extended FLeftMargin = 0, FTopMargin = 0, FRightMargin = 0, FBottomMargin = 0;
  TPrinterOrientation FOrientation = poPortrait;
  // The first page's paper: its number and its size as oriented, in points.
  Integer FPaperSize = 0;
  Extended FPaperWidth = 0, FPaperHeight = 0;
  Integer FPictureCount = 0;
  std::vector<AnsiString> FPictureFiles;
};

// The sheet writer's conversions.
// Every CR removed and the LF characters at the end.
WideString CleanCellText(const WideString& text);
void ExcelAlignment(TktxHAlign hAlign, TktxVAlign vAlign, Integer& horizontal, Integer& vertical);
AnsiString ExcelNumberFormat(const AnsiString& formatStr, const AnsiString& decimalSeparator,
                             const AnsiString& thousandSeparator);
Extended TextToNumber(const AnsiString& text);
// Height rounded to the step (2500 ten-thousandths: a quarter point), in
// ten-thousandths of a point.
Int64 QuantizeHeight(Integer step, Extended height);
// Where key is or would be inserted in a list kept in key order.
Integer SortedObjectPos(const TktxXLSAddressList& list, Integer key);
