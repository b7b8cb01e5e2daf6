#include "grid/grid/DBGridXoImpExpRTF.h"

#include <algorithm>
#include <cmath>

#include "grid/editors/DabloVCL.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Graphics.h"

namespace {

// Backslashes doubled; nothing else is escaped.
AnsiString EscapeBackslashes(const AnsiString& text) {
  AnsiString result;
  for (const AnsiChar c : text) {
    result += c;
    if (c == '\\')
      result += '\\';
  }
  return result;
}

AnsiString TrimmedPart(const AnsiString& key, std::size_t from) {
  return Trim(key.substr(from, 3));
}

}  // namespace

void TDBGridXoExportAsRTF::WriteRaw(const AnsiString& text) {
  WriteAnsiToStream(Stream, text);
}

void TDBGridXoExportAsRTF::WriteLine(const AnsiString& text) {
  WriteAnsiToStream(Stream, text + "\r\n");
}

AnsiString TDBGridXoExportAsRTF::AlignmentControl(TAlignment alignment) {
  switch (alignment) {
    case taRightJustify:
      return "\\qr";
    case taCenter:
      return "\\qc";
    default:
      return "\\ql";
  }
}

Integer TDBGridXoExportAsRTF::FontTableIndex(const AnsiString& name) {
  const auto found = std::find(FFontTable.begin(), FFontTable.end(), name);
  if (found != FFontTable.end())
    return static_cast<Integer>(found - FFontTable.begin());
  FFontTable.push_back(name);
  return static_cast<Integer>(FFontTable.size() - 1);
}

Integer TDBGridXoExportAsRTF::ColorTableIndex(TColor color) {
  const TColor rgb = ColorToRGB(color);
  const AnsiString key = Format(
      "%3d%3d%3d", {static_cast<Integer>(GetRValue(rgb)), static_cast<Integer>(GetGValue(rgb)),
                    static_cast<Integer>(GetBValue(rgb))});
  const auto found = std::find(FColorTable.begin(), FColorTable.end(), key);
  if (found != FColorTable.end())
    return static_cast<Integer>(found - FColorTable.begin());
  FColorTable.push_back(key);
  return static_cast<Integer>(FColorTable.size() - 1);
}

void TDBGridXoExportAsRTF::WriteFontRun(const TFont* font, const AnsiString& text,
                                        TColor background) {
  AnsiString run = "\\fs" + IntToStr(font->Size() * 2);
  const TFontStyles style = font->Style();
  if (style.Contains(TFontStyle::fsBold))
    run += "\\b";
  if (style.Contains(TFontStyle::fsItalic))
    run += "\\i";
  if (style.Contains(TFontStyle::fsStrikeOut))
    run += "\\strike";
  if (style.Contains(TFontStyle::fsUnderline))
    run += "\\ul";
  run += "\\f" + IntToStr(FontTableIndex(font->Name()));
  run += "\\cf" + IntToStr(ColorTableIndex(font->Color()));
  run += "\\cb" + IntToStr(ColorTableIndex(background)) + " ";
  WriteRaw(run + text);
}

void TDBGridXoExportAsRTF::EmitBorderWords(bool left, bool top, bool right, bool bottom) {
  const std::pair<bool, const char*> sides[] = {
      {left, "\\clbrdrl"}, {top, "\\clbrdrt"}, {bottom, "\\clbrdrb"}, {right, "\\clbrdrr"}};
  for (const auto& [wanted, word] : sides) {
    if (!wanted)
      continue;
    WriteRaw(word);
    WriteRaw("\\brdrs");
    WriteLine("\\brdrcf0");
  }
}

AnsiString TDBGridXoExportAsRTF::Padding() const {
  return Grid->Flat() ? "12" : "24";
}

void TDBGridXoExportAsRTF::EmitRowDefinition(const TColumnsXoList& columns,
                                             const std::vector<TColor>& shading) {
  WriteRaw("\\trowd");
  WriteLine("\\trgaph40");
  Integer rightEdge = 0;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    EmitBorderWords(true, true, true, true);
    WriteRaw("\\clshdng10000\\clcfpat" + IntToStr(ColorTableIndex(shading[i])));
    rightEdge += static_cast<Integer>(
        std::trunc(static_cast<double>(columns[i]->Width()) / ScreenPixelsPerInch * 1440));
    WriteLine("\\cellx" + IntToStr(rightEdge));
  }
  WriteLine("{\\trrh0");
}

void TDBGridXoExportAsRTF::WriteCellStart(TAlignment alignment) {
  WriteRaw("\\pard\\intbl{" + AlignmentControl(alignment) + "\\sb" + Padding() + "\\sa" +
           Padding());
}

TColor TDBGridXoExportAsRTF::DataShadingColor(TColumnXo* column) const {
  TColor background = column->Color();
  if (Grid->OnGetCellParams) {
    TFont font;
    font.Assign(column->Font());
    Grid->OnGetCellParams(Grid, column, &font, background, TGridDrawState());
  }
  return background;
}

TColor TDBGridXoExportAsRTF::FooterShadingColor(TColumnXo* column, Integer footerRow) const {
  const TColumnFooterXo* footer = column->GetFooterForRow(footerRow);
  TColor background = footer->Color;
  if (Grid->OnGetFooterParams) {
    TFont font;
    font.Assign(footer->Font());
    TAlignment alignment = footer->Alignment;
    AnsiString text;
    Grid->OnGetFooterParams(Grid, column->Index(), footerRow, column, &font, background, alignment,
                            TGridDrawState(), text);
  }
  return background;
}

void TDBGridXoExportAsRTF::EmitTitleRow(const TColumnsXoList& columns) {
  std::vector<TColor> shading;
  for (const TColumnXo* column : columns)
    shading.push_back(column->Title()->Color());
  EmitRowDefinition(columns, shading);
  for (const TColumnXo* column : columns) {
    const TColumnTitleXo* title = column->Title();
    WriteCellStart(title->Alignment());
    WriteFontRun(title->Font(), title->Caption(), title->Color());
    WriteLine("\\cell}");
  }
  WriteLine("\\pard\\intbl\\row}");
}

void TDBGridXoExportAsRTF::EmitDataRow(const TColumnsXoList& columns) {
  std::vector<TColor> shading;
  for (TColumnXo* column : columns)
    shading.push_back(DataShadingColor(column));
  EmitRowDefinition(columns, shading);
  TDBGridXoExport::EmitDataRow(columns);
  WriteLine("\\pard\\intbl\\row}");
}

void TDBGridXoExportAsRTF::EmitDataCell(TColumnXo*, TColCellParamsXo* params) {
  WriteCellStart(params->Alignment);
  WriteFontRun(params->Font, EscapeBackslashes(params->Text), params->Background);
  WriteLine("\\cell}");
}

void TDBGridXoExportAsRTF::EmitFooterRow(const TColumnsXoList& columns, Integer footerRow) {
  std::vector<TColor> shading;
  for (TColumnXo* column : columns)
    shading.push_back(FooterShadingColor(column, footerRow));
  EmitRowDefinition(columns, shading);
  TDBGridXoExport::EmitFooterRow(columns, footerRow);
  WriteLine("\\pard\\intbl\\row}");
}

void TDBGridXoExportAsRTF::EmitFooterCell(Integer, Integer, const AnsiString& text,
                                          TAlignment alignment, TColor background, TFont* font,
                                          TColumnXo*) {
  WriteCellStart(alignment);
  WriteFontRun(font, text, background);
  WriteLine("\\cell}");
}

void TDBGridXoExportAsRTF::EndOutput() {
  WriteRaw("}");
}

void TDBGridXoExportAsRTF::WriteHeader(TStream* stream) {
  Stream = stream;
  WriteLine("{\\rtf0\\ansi");
  WriteRaw("{\\colortbl");
  for (const AnsiString& key : FColorTable)
    WriteRaw("\\red" + TrimmedPart(key, 0) + "\\green" + TrimmedPart(key, 3) + "\\blue" +
             TrimmedPart(key, 6) + ";");
  WriteLine("}");
  WriteRaw("{\\fonttbl");
  for (std::size_t i = 0; i < FFontTable.size(); ++i)
    WriteRaw("\\f" + IntToStr(static_cast<Integer>(i)) + "\\fnil " + FFontTable[i] + ";");
  WriteLine("}");
}

void TDBGridXoExportAsRTF::WriteGridToStream(TStream* stream, bool wholeData) {
  FColorTable.clear();
  FFontTable.clear();
  ColorTableIndex(clBlack);
  ColorTableIndex(clWhite);
  ColorTableIndex(clBtnFace);
  TMemoryStreamXo body;
  TDBGridXoExport::WriteGridToStream(&body, wholeData);
  WriteHeader(stream);
  body.SetPosition(0);
  stream->CopyFrom(&body, 0);
}
