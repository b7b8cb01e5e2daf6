// The OpenDocument exports: the prepared pages laid into the export matrix
// and written as a spreadsheet (.ods) or text document (.odt) package, a
// folder of XML files and pictures zipped into the target file.
#pragma once

#include <memory>
#include <set>
#include <vector>

#include "report/engine/ktxClass.h"
#include "report/engine/ktxProgress.h"
#include "report/engine/ktxXML.h"
#include "report/output/ktxExportMatrix.h"
#include "report/output/ktxPictureWriters.h"

// One automatic text style of a run of formatted characters.
class TSpanStyle : public TObject {
  RUNTIME_CLASS(TSpanStyle, TObject)
 public:
  TColor Color = clBlack;
  TFontStyles Style;
  AnsiString Name;
};

class TktxODFExport : public TktxCustomExportFilter {
  RUNTIME_CLASS(TktxODFExport, TktxCustomExportFilter)
 public:
  explicit TktxODFExport(TComponent* owner);
  ~TktxODFExport() override;

  // Published.
  bool ExportPageBreaks = true;
  // Kept with the filter; it changes nothing in the output.
  bool ExportStyles = true;
  bool OpenAfterExport = false;
  bool Wysiwyg = true;
  bool Background = true;
  AnsiString Creator = "Ketrel";
  bool EmptyLines = true;
  bool SingleSheet = false;
  AnsiString Language = "en";
  TktxPictureType PictureType = gpPNG;

  AnsiString GetDescription() const override { return FDescription; }
  TModalResult ShowModal() override;
  bool Start() override;
  void ExportObject(TktxComponent* obj) override;
  void Finish() override;
  void FinishPage(TktxReportPage* page, Integer index) override;
  void StartPage(TktxReportPage* page, Integer index) override;

  // "spreadsheet" or "text".
  const AnsiString& DocumentKind() const { return FKind; }

  // The package's parts, written into the temporary folder.
  void WriteStyles();
  void WriteContent();
  void AddNamespaces(TktxXMLItem* item);
  AnsiString GetRowStyleName(Integer row, bool pageBreak);
  // The style of a date cell of the cell style index, defined on first use.
  AnsiString GetDateCellStyleName(Integer index);
  AnsiString GetSpanStyleName(TColor color, TFontStyles fontStyle);
  void WriteNumberStyle(TktxXMLItem* item, const AnsiString& name, const AnsiString& formatStr);
  void WriteBody(TktxXMLItem* body);
  void WriteTable(TktxXMLItem* item, Integer firstRow, Integer pageIndex, Integer lastRow);
  void WriteRow(TktxXMLItem* item, Integer row, Integer lastColumn, bool pageBreak);
  void WriteCell(TktxXMLItem* item, TktxIEMObject* obj, Integer colSpan, Integer rowSpan);
  void WritePicture(TktxXMLItem* item, TktxIEMObject* obj);
  void WriteSpans(TktxXMLItem* item, TktxIEMObject* obj, const WideString& line);
  bool IsRowEmpty(Integer row) const;

 protected:
  void SetKind(const AnsiString& kind, const AnsiString& descriptionKey,
               const AnsiString& filterKey, Integer extensionKey);

 private:
  bool IsText() const { return FKind == "text"; }
  void BuildPackage(TStream* output);
  void WriteThumbnail();
  void WriteManifest();
  void WriteMimeType();
  void WriteMeta();
  void WriteFontFaces(TktxXMLItem* decls);
  void WriteAutomaticStyles(TktxXMLItem* styles);
  void WriteColumnStyles(TktxXMLItem* styles);
  void WriteCellStyle(TktxXMLItem* styles, const AnsiString& name, Integer index,
                      const AnsiString& dataStyle);
  void SetDataStyleLanguage(TktxXMLItem* item) const;
  void WriteTextProperties(TktxXMLItem* item, const TktxIEMStyle* style);
  void WriteParagraphProperties(TktxXMLItem* item, const TktxIEMStyle* style, bool withGaps);
  void WriteParagraphStyles(TktxXMLItem* styles);
  void ZipPackage(TStream* output);
  void CollectPageLayouts();
  // The layout of the page of the index: 0 for the first layout.
  Integer PageLayoutOf(Integer pageIndex) const;
  // The last matrix column a cell of the rows takes.
  Integer LastColumnOf(Integer firstRow, Integer lastRow) const;

  AnsiString FKind;
  AnsiString FDescription;
  std::unique_ptr<TktxIEMatrix> FMatrix;
  std::unique_ptr<TktxProgress> FProgress;
  bool FFirstPage = false;
  Extended FPageWidth = 0, FPageHeight = 0;
  Extended FLeftMargin = 0, FTopMargin = 0, FRightMargin = 0, FBottomMargin = 0;
  // One page layout per paper size, orientation and margins, in the order
  // the pages first show them, and the layout of every page.
  std::vector<TktxIEMPage> FPageLayouts;
  std::vector<Integer> FLayoutOfPage;
  std::unique_ptr<TBitmap> FThumbnail;
  AnsiString FTempFolder;
  Integer FPictureCount = 0;
  std::vector<AnsiString> FPictureNames;
  TktxXMLItem* FAutomaticStyles = nullptr;
  std::vector<std::unique_ptr<TSpanStyle>> FSpanStyles;
  std::set<AnsiString> FRowStyles;
  std::set<Integer> FDateCellStyles;
};

class TktxODSExport : public TktxODFExport {
  RUNTIME_CLASS(TktxODSExport, TktxODFExport)
 public:
  explicit TktxODSExport(TComponent* owner);
};

class TktxODTExport : public TktxODFExport {
  RUNTIME_CLASS(TktxODTExport, TktxODFExport)
 public:
  explicit TktxODTExport(TComponent* owner);
};

// Blanks as "<text:s/>" markup where a single blank would be lost: runs at
// the start, the rest of longer runs, and one blank at the very end.
WideString SpacesToMarkup(const WideString& text);
// The number text of a float cell: "-", digits and "." for a decimal
// separator; everything else dropped.
AnsiString OdfNumberValue(const WideString& text, const AnsiString& decimalSeparator);
