// Font resources of the PDF export: one composite font (Identity-H over a
// CIDFontType2 descendant) per distinct report font, written at the end of
// the document with its widths, ToUnicode map and optionally the whole
// TrueType file.
#include <cmath>

#include "platform/runtime/MathUtils.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxZLib.h"
#include "report/output/ktxExportPDF.h"

namespace {

bool SameFontStyle(TFont* a, TFont* b) {
  return a->Style() == b->Style();
}

void AppendLine(AnsiString& text, const AnsiString& line) {
  text += line;
  text += "\r\n";
}

}  // namespace

// True for a font whose name is in PDFSpecialFontNames, compared without regard to case. For such
// a font GetDocumentFont and GetPageFontIndex ignore the style, so its regular and bold text share
// one record.
bool TktxPDFExport::IsStyleSimulatedFont(TFont* font) {
  // Text objects come in few fonts: the answer for the last name is kept.
  if (FSimulatedStyleKnown && font->Name() == FSimulatedStyleName)
    return FSimulatedStyle;
  const TStringList& names = PDFSpecialFontNames();
  FSimulatedStyle = false;
  for (Integer i = 0; i < names.Count() && !FSimulatedStyle; ++i)
    FSimulatedStyle = AnsiSameText(names.Strings(i), font->Name());
  FSimulatedStyleName = font->Name();
  FSimulatedStyleKnown = true;
  return FSimulatedStyle;
}

// Finds or creates the font's record for the whole document. Name and style must both match,
// unless the style is simulated: then the first record of that name serves every style, with the
// metrics loaded for the style met first.
TktxPDFFont* TktxPDFExport::GetDocumentFont(TFont* font) {
  const bool simulated = IsStyleSimulatedFont(font);
  for (auto& record : FFonts)
    if (record->Font()->Name() == font->Name() &&
        (simulated || SameFontStyle(record->Font(), font)))
      return record.get();
  auto record = std::make_unique<TktxPDFFont>(font);
  record->LoadMetrics();
  // The name is taken from the count before the record is added: /F0 for the first font, /F1 for
  // the second.
  record->ResourceName = "/F" + IntToStr(Int64(FFonts.size()));
  // The list owns the records through unique pointers, so the raw pointers handed out, also those
  // kept in FPageFonts, stay valid as it grows.
  FFonts.push_back(std::move(record));
  return FFonts.back().get();
}

// Returns the font's position in the page's list, which can differ from its position in FFonts. A
// font new to the page is appended, its record coming from GetDocumentFont.
Integer TktxPDFExport::GetPageFontIndex(TFont* font) {
  const bool simulated = IsStyleSimulatedFont(font);
  for (size_t i = 0; i < FPageFonts.size(); ++i) {
    TktxPDFFont* record = FPageFonts[i];
    if (record->Font()->Name() == font->Name() &&
        (simulated || SameFontStyle(record->Font(), font)))
      return Integer(i);
  }
  FPageFonts.push_back(GetDocumentFont(font));
  return Integer(FPageFonts.size()) - 1;
}

// Gives each font of the page an object number ahead of its object, which WriteFonts writes later.
// The Reserved flag keeps a font used on several pages to a single number.
void TktxPDFExport::ReserveFontNumbers() {
  for (TktxPDFFont* font : FPageFonts)
    if (!font->Reserved) {
      font->ObjectNumber = NewObject();
      font->Reserved = true;
    }
}

// Builds the map from glyph codes back to text, which lets a viewer search and copy. Commas in the
// name become plus signs, Arial,Bold giving Arial+Bold, in the CMap name only.
AnsiString TktxPDFExport::ToUnicodeText(TktxPDFFont* font, const AnsiString& name) const {
  AnsiString cmapName = name;
  for (char& c : cmapName)
    if (c == ',')
      c = '+';
  AnsiString text;
  for (const char* line : {"/CIDInit /ProcSet findresource begin", "12 dict begin", "begincmap",
                           "/CIDSystemInfo", "<< /Registry (Adobe)", "/Ordering (UCS)",
                           "/Ordering (Identity)", "/Supplement 0", ">> def"})
    AppendLine(text, line);
  AppendLine(text, "/CMapName /" + cmapName + " def");
  AppendLine(text, "/CMapType 2 def");
  AppendLine(text, "1 begincodespacerange");
  AppendLine(text, "<0000> <FFFF>");
  AppendLine(text, "endcodespacerange");
  const auto& glyphs = font->UsedGlyphs();
  const auto& texts = font->UsedTexts();
  AppendLine(text, IntToStr(Int64(glyphs.size())) + " beginbfchar");
  // Glyphs and texts run in parallel. Glyph 36 standing for A is written as 0024 and 0041; a glyph
  // standing for the two letters fi gets both units in one target, 00660069.
  for (size_t i = 0; i < glyphs.size(); ++i) {
    AnsiString units;
    for (const char16_t unit : texts[i])
      units += IntToHex(Integer(unit), 4);
    AppendLine(text, "<" + IntToHex(Integer(glyphs[i]), 4) + "> <" + units + ">");
  }
  for (const char* line :
       {"endbfchar", "endcmap", "CMapName currentdict /CMap defineresource pop", "end", "end"})
    AppendLine(text, line);
  return text;
}

// Parts are written before what refers to them, because their numbers are drawn only as each is
// begun: font program, descriptor, ToUnicode map, system info, descendant, and last the font
// itself under its reserved number.
void TktxPDFExport::WriteFonts(TktxPDFFont* font) {
  const AnsiString name = font->GetPDFName();
  const TktxPDFFontMetrics metrics = font->Metrics() ? *font->Metrics() : TktxPDFFontMetrics{};

  // A font file of PostScript outlines is embedded as an OpenType program of
  // a CID font of type 0; a TrueType file as the program of one of type 2.
  Integer fontFile = 0;
  // Stays false when nothing is embedded, so the descendant is then declared as CIDFontType2.
  bool compact = false;
  if (EmbeddedFonts) {
    fontFile = NewObject();
    WriteLine(ObjectHeaderText(fontFile));
    font->LoadFontData();
    compact = font->HasCompactOutlines();
    TMemoryStream data;
    // With no font data an empty stream is still written, so the descriptor's reference has an
    // object to point to.
    if (font->FontDataSize() > 0)
      data.WriteBuffer(font->FontData().data(), font->FontDataSize());
    // Length1 is the size before packing, so it is taken from data and not from the packed stream.
    const AnsiString program =
        compact ? AnsiString(" /Subtype /OpenType") : " /Length1 " + IntToStr(data.Size());
    if (Compressed) {
      TMemoryStream packed;
      data.SetPosition(0);
      CompressStream(&data, &packed, 1);
      WriteStreamObject(
          fontFile, packed.Bytes(),
          "<< /Length " + IntToStr(packed.Size()) + "  /Filter /FlateDecode" + program + " >>",
          true);
    } else {
      WriteStreamObject(fontFile, data.Bytes(),
                        "<< /Length " + IntToStr(data.Size()) + program + " >>", true);
    }
  }

  const Integer descriptor = NewObject();
  WriteLine(ObjectHeaderText(descriptor));
  WriteLine("<<");
  WriteLine("/Type /FontDescriptor");
  WriteLine("/FontName /" + name);
  WriteLine("/FontFamily /" + name);
  WriteLine("/Flags 32");
  WriteLine("/FontBBox [" + IntToStr(metrics.FontBoxLeft) + " " + IntToStr(metrics.FontBoxBottom) +
            " " + IntToStr(metrics.FontBoxRight) + " " + IntToStr(metrics.FontBoxTop) + " ]");
  WriteLine("/ItalicAngle " + IntToStr(metrics.ItalicAngle));
  WriteLine("/Ascent " + IntToStr(metrics.Ascent));
  WriteLine("/Descent " + IntToStr(metrics.Descent));
  WriteLine("/Leading " + IntToStr(metrics.InternalLeading));
  WriteLine("/CapHeight " + IntToStr(metrics.Height));
  // Estimates the stem from the weight: 400 gives about 6.15, squared 37.9, so 50 + 38 = 88; 700
  // gives 166.
  const Extended stem = metrics.Weight / 65.0L;
  WriteLine("/StemV " + IntToStr(50 + Round(stem * stem)));
  WriteLine("/AvgWidth " + IntToStr(metrics.AveCharWidth));
  WriteLine("/MaxWidth " + IntToStr(metrics.MaxCharWidth));
  WriteLine("/MissingWidth " + IntToStr(metrics.AveCharWidth));
  if (EmbeddedFonts)
    WriteLine((compact ? "/FontFile3 " : "/FontFile2 ") + ObjectReferenceText(fontFile));
  WriteLine(">>");
  WriteLine("endobj");

  const Integer toUnicode = NewObject();
  WriteLine(ObjectHeaderText(toUnicode));
  TMemoryStream map;
  const AnsiString mapText = ToUnicodeText(font, name);
  map.WriteBuffer(mapText.data(), LongInt(mapText.size()));
  if (Compressed) {
    TMemoryStream packed;
    map.SetPosition(0);
    CompressStream(&map, &packed, 1);
    WriteStreamObject(toUnicode, packed.Bytes(),
                      "<< /Length " + IntToStr(packed.Size()) + "  /Filter /FlateDecode /Length1 " +
                          IntToStr(map.Size()) + " >>",
                      false);
  } else {
    WriteStreamObject(
        toUnicode, map.Bytes(),
        "<< /Length " + IntToStr(map.Size()) + " /Length1 " + IntToStr(map.Size()) + " >>", false);
  }

  const Integer systemInfo = NewObject();
  WriteLine(ObjectHeaderText(systemInfo));
  WriteLine("<<");
  WriteLine("/Registry (Adobe) /Ordering (Identity) /Supplement 0");
  WriteLine(">>");
  WriteLine("endobj");

  const Integer descendant = NewObject();
  WriteLine(ObjectHeaderText(descendant));
  WriteLine("<<");
  WriteLine("/Type /Font");
  WriteLine(compact ? "/Subtype /CIDFontType0" : "/Subtype /CIDFontType2");
  WriteLine("/BaseFont /" + name);
  WriteLine("/CIDSystemInfo " + ObjectReferenceText(systemInfo));
  WriteLine("/FontDescriptor " + ObjectReferenceText(descriptor));
  WriteText("/W [ ");
  // Each glyph gets its own one-element width list, as in 36 [722] 37 [667]. Widths must stay in
  // step with UsedGlyphs, since both are read with the same index.
  const auto& glyphs = font->UsedGlyphs();
  for (size_t i = 0; i < glyphs.size(); ++i)
    WriteText(IntToStr(glyphs[i]) + " [" + IntToStr(font->Widths()[i]) + "] ");
  WriteLine("]");
  WriteLine(">>");
  WriteLine("endobj");

  // A font only ever used on a page that failed before its end has no
  // reserved number yet; it gets one now so the file stays consistent.
  if (!font->Reserved) {
    font->ObjectNumber = NewObject();
    font->Reserved = true;
  }
  // The number was handed out before this object was begun, so its place in the file is recorded
  // here, immediately before the header is written.
  SetObjectOffset(font->ObjectNumber);
  WriteLine(ObjectHeaderText(font->ObjectNumber));
  WriteLine("<<");
  WriteLine("/Type /Font");
  WriteLine("/Subtype /Type0");
  WriteLine("/BaseFont /" + name);
  WriteLine("/Encoding /Identity-H");
  WriteLine("/DescendantFonts [" + ObjectReferenceText(descendant) + "]");
  WriteLine("/ToUnicode " + ObjectReferenceText(toUnicode));
  WriteLine(">>");
  WriteLine("endobj");
}
