// The grid as one RTF table: a title row, a row per exported record and a
// row per footer row, each cell with its font, colours, alignment and
// borders, and the column widths of the grid. The body is written first so
// that the colour and font tables of the header know every colour and font
// it uses.
#pragma once

#include "grid/grid/DBGridXoImpExp.h"

class TDBGridXoExportAsRTF : public TDBGridXoExport {
  RUNTIME_CLASS(TDBGridXoExportAsRTF, TDBGridXoExport)
 public:
  void WriteGridToStream(TStream* stream, bool wholeData) override;

 protected:
  void EndOutput() override;
  void EmitTitleRow(const TColumnsXoList& columns) override;
  void EmitDataRow(const TColumnsXoList& columns) override;
  void EmitDataCell(TColumnXo* column, TColCellParamsXo* params) override;
  void EmitFooterRow(const TColumnsXoList& columns, Integer footerRow) override;
  void EmitFooterCell(Integer dataCol, Integer footerRow, const AnsiString& text,
                      TAlignment alignment, TColor background, TFont* font,
                      TColumnXo* column) override;

 private:
  void WriteRaw(const AnsiString& text);
  void WriteLine(const AnsiString& text);
  void WriteFontRun(const TFont* font, const AnsiString& text, TColor background);
  static AnsiString AlignmentControl(TAlignment alignment);
  Integer FontTableIndex(const AnsiString& name);
  Integer ColorTableIndex(TColor color);
  void EmitBorderWords(bool left, bool top, bool right, bool bottom);
  // The row definition: the cells' borders, shading and right edges.
  void EmitRowDefinition(const TColumnsXoList& columns, const std::vector<TColor>& shading);
  void WriteCellStart(TAlignment alignment);
  TColor DataShadingColor(TColumnXo* column) const;
  TColor FooterShadingColor(TColumnXo* column, Integer footerRow) const;
  AnsiString Padding() const;
  AnsiString CellBackgroundWord(TColor color);
  void WriteHeader(TStream* stream);
  void EmitSingleLineTitle(const TColumnsXoList& columns);
  void EmitMultiLineTitle(const TColumnsXoList& columns);

  std::vector<AnsiString> FColorTable;
  std::vector<AnsiString> FFontTable;
};
