// The RTF export: the prepared pages laid into the export matrix and
// written as one RTF document in which every page is a run of table rows.
#pragma once

#include <memory>
#include <vector>

#include "report/engine/ktxClass.h"
#include "report/engine/ktxProgress.h"
#include "report/output/ktxExportMatrix.h"
#include "report/output/ktxPictureWriters.h"
#include "report/output/ktxTaggedText.h"

// Where the objects of page headers and footers go.
enum class TktxHeaderFooterMode { hfText, hfPrint, hfNone };
RUNTIME_ENUM_TYPE(TktxHeaderFooterMode, hfText, hfPrint, hfNone)
using enum TktxHeaderFooterMode;

class TktxRTFExport : public TktxCustomExportFilter {
  RUNTIME_CLASS(TktxRTFExport, TktxCustomExportFilter)
 public:
  explicit TktxRTFExport(TComponent* owner);
  ~TktxRTFExport() override;

  // Published.
  // gpBMP keeps bitmaps and wraps them in metafiles; any other type keeps
  // metafiles and stores them as EMF (gpEMF), JPEG (gpJPG) or PNG.
  TktxPictureType PictureType = gpPNG;
  bool ExportPageBreaks = true;
  bool ExportPictures = true;
  bool OpenAfterExport = false;
  bool Wysiwyg = true;
  AnsiString Creator = "Ketrel";
  TktxHeaderFooterMode HeaderFooterMode = hfText;
  // Rows get a minimum height instead of an exact one.
  bool AutoSize = false;

  AnsiString GetDescription() const override;
  TModalResult ShowModal() override;
  bool Start() override;
  void ExportObject(TktxComponent* obj) override;
  void Finish() override;
  void FinishPage(TktxReportPage* page, Integer index) override;

  // Writes the whole document from the prepared matrix.
  void WriteRtfDocument(TStream* stream);
  // The RTF colour number of an entry "\redR\greenG\blueB;", added when new.
  AnsiString ColorIndex(const AnsiString& entry);
  // The RTF font number of a name (case ignored), added when new.
  AnsiString FontIndex(const AnsiString& name, Integer charset);
  // The body of a rich text as one group with its fonts and colours
  // renumbered into the document's tables; "{message}" when it fails.
  AnsiString MergeRichText(const AnsiString& rtf);

  TktxIEMatrix* Matrix() const { return FMatrix.get(); }

 private:
  void CollectRtfTables();
  void WriteRtfLine(const AnsiString& text);
  void WriteRtfTable(const AnsiString& head, const std::vector<AnsiString>& entries);
  void WriteRtfSection(Integer pageIndex);
  void WriteRtfPass(Integer pass, Integer& pageIndex);
  void WriteRtfRow(Integer row, Integer pass, Integer pageIndex);
  void PlanRowHeights(Integer pass);
  void TakeSlackFromSpacerRows(const std::vector<Integer>& rows, Int64 room);
  Int64 RowGrowth(Integer row, Integer pass, Extended rowFactor) const;
  Int64 TextHeightNeeded(const TktxIEMObject* obj, Extended rowFactor) const;
  Int64 BlankLineHeight(const TktxIEMObject* obj) const;
  bool TakesPart(const TktxIEMObject* obj, Integer pass) const;
  bool RowHoldsObject(Integer row) const;
  AnsiString CellDefinition(const TktxIEMObject* obj, Integer dy, Extended rowEdge);
  AnsiString RtfCellBorders(const TktxIEMStyle* style);
  AnsiString CellRightEdge(const TktxIEMObject* obj, Extended rowEdge) const;
  AnsiString TextCell(TktxIEMObject* obj, Int64 height);
  AnsiString FontPart(const TktxIEMStyle* style);
  AnsiString ParagraphPart(const TktxIEMStyle* style) const;
  std::vector<TktxTaggedChar> TaggedRtfChars(const TktxIEMObject* obj) const;
  AnsiString TaggedRtfText(const TktxIEMObject* obj);
  AnsiString PictureCell(TktxIEMObject* obj);
  AnsiString BitmapCell(TktxIEMObject* obj);

  std::unique_ptr<TktxIEMatrix> FMatrix;
  std::unique_ptr<TktxProgress> FProgress;
  std::vector<AnsiString> FFontNames;
  std::vector<Integer> FFontCharsets;
  std::vector<AnsiString> FColors;
  // While the document is written.
  TStream* FOut = nullptr;
  Extended FRowFactor = 15;
  // The height of each matrix row in the pass being written, in twips,
  // and whether it is written exact ("\\trrh-") whatever AutoSize says.
  struct TRowHeight {
    Int64 Twips = 0;
    bool Exact = false;
  };
  std::vector<TRowHeight> FRowHeights;
};

// Text routines of the RTF writer.
// Drops one trailing CR LF.
WideString DropTrailingLineBreak(const WideString& text);
// Escapes \ { } and writes "\line" before a CR LF inside the text.
WideString EscapeRtfText(const WideString& text);
// ASCII as it is; every other character as "\uN\'3f".
AnsiString WideToRtfAnsi(const WideString& text);
AnsiString EncodeRtfText(const WideString& text);
AnsiString RtfColorEntry(TColor color);
AnsiString RtfFontStyleWords(TFontStyles style);
AnsiString RtfHAlignWord(TktxHAlign align);
AnsiString RtfVAlignWord(TktxVAlign align);
// The picture as a "\pict" group in a cell: EMF, JPEG or PNG bytes.
void WriteRtfPictureBlip(TGraphic* picture, TStream* stream, TktxPictureType kind, Extended width,
                         Extended height);
