// The writing step of the RTF export: font and colour tables, sections, one
// table row per matrix row, text and picture cells.
#include <algorithm>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/MathUtils.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxRes.h"
#include "report/output/ktxExportRTF.h"
#include "report/output/ktxExportSupport.h"
#include "report/output/ktxGML.h"
#include "report/output/ktxTaggedText.h"

namespace {

AnsiString RtfStr(Int64 value) {
  return IntToStr(value);
}

bool SameTextAscii(const AnsiString& a, const AnsiString& b) {
  return AnsiCompareText(a, b) == 0;
}

// Little-endian hexadecimal of value in bytes bytes, upper-case digits.
AnsiString LittleEndianHex(Cardinal value, Integer bytes) {
  AnsiString result;
  for (Integer i = 0; i < bytes; ++i)
    result += IntToHex(Integer((value >> (8 * i)) & 0xFF), 2);
  return result;
}

// The bytes from offset on as upper-case hex lines of 64 bytes.
void WriteHexLines(TStream* out, const std::string& bytes, size_t offset) {
  for (size_t at = offset; at < bytes.size(); at += 64) {
    const AnsiString line =
        BytesToHex(bytes.substr(at, std::min<size_t>(64, bytes.size() - at))) + "\r\n";
    out->WriteBuffer(line.data(), LongInt(line.size()));
  }
}

// A paragraph's space before and its exact line spacing, in twips, with
// the row factor in force.
Int64 SpaceBefore(const TktxIEMStyle* style, Extended rowFactor) {
  const Extended k = style->GapY + style->LineSpacing - 1;
  return k > 0 ? Round(k * rowFactor) : 0;
}

Int64 ExactLineSpacing(const TktxIEMStyle* style, Extended rowFactor) {
  return Round((Extended(style->Font->Size()) * 96 / 72 + style->LineSpacing) * rowFactor * 0.98);
}

// What a row of minimum height grows by beyond its text: the borders of
// its cells, above and below, at the widths the book's forms use.
constexpr Int64 kRtfBorderAllowance = 60;

bool IsBlank(const WideString& text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c <= u' '; });
}

}  // namespace

// ---------------------------------------------------------------------------
// Text and formatting routines

WideString DropTrailingLineBreak(const WideString& text) {
  if (text.size() >= 2 && text.ends_with(u"\r\n"))
    return text.substr(0, text.size() - 2);
  return text;
}

WideString EscapeRtfText(const WideString& text) {
  WideString result;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\\')
      result += u"\\\\";
    else if (c == u'{')
      result += u"\\{";
    else if (c == u'}')
      result += u"\\}";
    else if (c == u'\r' && i + 1 < text.size() - 1 && text[i + 1] == u'\n')
      result += u"\\line\r";
    else
      result += c;
  }
  return result;
}

AnsiString WideToRtfAnsi(const WideString& text) {
  AnsiString result;
  for (char16_t c : text) {
    if (c < 128)
      result += char(c);
    else
      result += "\\u" + RtfStr(Cardinal(c)) + "\\'3f";
  }
  return result;
}

AnsiString EncodeRtfText(const WideString& text) {
  return WideToRtfAnsi(EscapeRtfText(text));
}

AnsiString RtfColorEntry(TColor color) {
  const TColor rgb = ColorToRGB(color);
  return "\\red" + RtfStr(rgb & 0xFF) + "\\green" + RtfStr((rgb >> 8) & 0xFF) + "\\blue" +
         RtfStr((rgb >> 16) & 0xFF) + ";";
}

AnsiString RtfFontStyleWords(TFontStyles style) {
  AnsiString words;
  if (style.Contains(fsItalic))
    words += "\\i";
  if (style.Contains(fsBold))
    words += "\\b";
  if (style.Contains(fsUnderline))
    words += "\\ul";
  return words;
}

AnsiString RtfHAlignWord(TktxHAlign align) {
  switch (align) {
    case haRight:
      return "\\qr";
    case haCenter:
      return "\\qc";
    case haBlock:
      return "\\qj";
    default:
      return "\\ql";
  }
}

AnsiString RtfVAlignWord(TktxVAlign align) {
  switch (align) {
    case vaBottom:
      return "\\clvertalb";
    case vaCenter:
      return "\\clvertalc";
    default:
      return "\\clvertalt";
  }
}

void WriteRtfPictureBlip(TGraphic* picture, TStream* stream, TktxPictureType kind, Extended width,
                         Extended height) {
  TMemoryStream converted;
  const TktxPictureType type = kind == gpEMF || kind == gpJPG ? kind : gpPNG;
  SaveGraphicAs(picture, &converted, type);
  const AnsiString blip = type == gpEMF ? "emfblip" : type == gpJPG ? "jpegblip" : "pngblip";
  const AnsiString head = "{\\sb0\\li0\\sl0\\slmult0 {\\pict\\picw" + RtfStr(Round(width * 25.3)) +
                          "\\pich" + RtfStr(Round(height * 25.3)) +
                          "\\picscalex98\\picscaley98\\piccropl0\\piccropr0\\piccropt0"
                          "\\piccropb0\\" +
                          blip + "\r\n";
  stream->WriteBuffer(head.data(), LongInt(head.size()));
  WriteHexLines(stream, std::string(converted.Bytes()), 0);
  const AnsiString tail = "}\\cell}\r\n";
  stream->WriteBuffer(tail.data(), LongInt(tail.size()));
}

// ---------------------------------------------------------------------------
// Tables

AnsiString TktxRTFExport::ColorIndex(const AnsiString& entry) {
  auto found = std::find(FColors.begin(), FColors.end(), entry);
  if (found != FColors.end())
    return RtfStr(found - FColors.begin() + 1);
  FColors.push_back(entry);
  return RtfStr(Int64(FColors.size()));
}

AnsiString TktxRTFExport::FontIndex(const AnsiString& name, Integer charset) {
  for (size_t i = 0; i < FFontNames.size(); ++i)
    if (SameTextAscii(FFontNames[i], name))
      return RtfStr(Int64(i));
  FFontNames.push_back(name);
  FFontCharsets.push_back(charset);
  return RtfStr(Int64(FFontNames.size()) - 1);
}

void TktxRTFExport::CollectRtfTables() {
  for (Integer i = 0; i < FMatrix->ObjectCount(); ++i) {
    TktxIEMObject* obj = FMatrix->ObjectByIndex(i);
    obj->Written = -1;
    const TktxIEMStyle* style = obj->StyleRef;
    if (!style)
      continue;
    ColorIndex(RtfColorEntry(style->Color));
    ColorIndex(RtfColorEntry(style->FrameColor));
    if (obj->HasRichText) {
      const AnsiString merged = MergeRichText(WideToAnsi(obj->Lines->Text()));
      obj->Lines->SetText(AnsiToWide(merged));
    }
    if (obj->HasText) {
      ColorIndex(RtfColorEntry(style->Font->Color()));
      FontIndex(style->Font->Name(), style->Charset);
      if (obj->TaggedText && !obj->HasRichText)
        for (const TktxTaggedChar& c : TaggedRtfChars(obj))
          ColorIndex(RtfColorEntry(c.Color));
    }
  }
}

AnsiString TktxRTFExport::MergeRichText(const AnsiString& rtf) {
  if (rtf.empty())
    return "";
  try {
    TGmlRtf document(rtf);
    TGmlNode* first = document.Root()->FindFirst("pard");
    if (!first)
      throw EGmlError("RTF text in a memo does not contain \\pard tags");
    TGmlNode* parent = first->Parent;
    const Integer index = first->IndexInParent();
    for (TGmlNode* word : document.Root()->FindAll("pard", 0))
      word->Detach(true);
    auto* group = document.NewNode<TGmlRtfGroup>();
    group->SubNodes = parent->SubRange(index, -1);

    std::vector<TGmlNode*> fontWords = group->FindAll("f", 0);
    for (Integer i = 0; i < document.FontCount(); ++i) {
      TGmlNode* font = document.Fonts(i);
      const Integer number = RtfFontNumber(font);
      Integer renumbered = 0;
      try {
        renumbered = StrToInt(FontIndex(RtfFontName(font), RtfFontCharset(font)));
      } catch (const Exception&) {
      }
      std::erase_if(fontWords, [&](TGmlNode* word) {
        auto* control = static_cast<TGmlRtfControl*>(word);
        if (!control->HasValue || control->Value != number)
          return false;
        control->SetValue(renumbered);
        return true;
      });
    }
    std::vector<TGmlNode*> colorWords = group->FindAll("cf", 0);
    for (Integer i = 0; i < document.ColorCount(); ++i) {
      Integer renumbered = 1;
      try {
        renumbered = StrToInt(ColorIndex(RtfColorText(document.Colors(i)) + ";"));
      } catch (const Exception&) {
      }
      std::erase_if(colorWords, [&](TGmlNode* word) {
        auto* control = static_cast<TGmlRtfControl*>(word);
        if (!control->HasValue || control->Value != i + 1)
          return false;
        control->SetValue(renumbered);
        return true;
      });
    }
    TStringStream out;
    group->SaveToStream(&out);
    return out.DataString();
  } catch (const Exception& e) {
    return "{" + e.Message() + "}";
  }
}

// ---------------------------------------------------------------------------
// Document

void TktxRTFExport::WriteRtfLine(const AnsiString& text) {
  if (text.empty())
    return;
  const AnsiString line = text + "\r\n";
  FOut->WriteBuffer(line.data(), LongInt(line.size()));
}

// Entries appended to lines of at most 254 characters; a longer entry
// takes a line of its own.
void TktxRTFExport::WriteRtfTable(const AnsiString& head, const std::vector<AnsiString>& entries) {
  AnsiString buffer = head;
  for (const AnsiString& entry : entries) {
    if (buffer.size() + entry.size() > 254) {
      WriteRtfLine(buffer);
      buffer = entry;
    } else {
      buffer += entry;
    }
  }
  WriteRtfLine(buffer + "}");
}

// Each section starts a new page, which \sbkpage says outright.
void TktxRTFExport::WriteRtfSection(Integer pageIndex) {
  WriteRtfLine("\\sbkpage\\pgwsxn" + RtfStr(Round(FMatrix->PageWidthAt(pageIndex) * 15.02)) +
               "\\pghsxn" + RtfStr(Round(FMatrix->PageHeightAt(pageIndex) * 15.02)) + "\\marglsxn" +
               RtfStr(Round(FMatrix->PageLeftMarginAt(pageIndex) * 56.48)) + "\\margrsxn" +
               RtfStr(Round(FMatrix->PageRightMarginAt(pageIndex) * 56.48)) + "\\margtsxn" +
               RtfStr(Round(FMatrix->PageTopMarginAt(pageIndex) * 56.48)) + "\\margbsxn" +
               RtfStr(Round(FMatrix->PageBottomMarginAt(pageIndex) * 56.48)));
  if (FMatrix->PageOrientationAt(pageIndex) == poLandscape)
    WriteRtfLine("\\lndscpsxn");
}

void TktxRTFExport::WriteRtfDocument(TStream* stream) {
  FOut = stream;
  CollectRtfTables();
  WriteRtfLine("{\\rtf1\\ansi");
  std::vector<AnsiString> fonts;
  for (size_t k = 0; k < FFontNames.size(); ++k)
    fonts.push_back("{\\f" + RtfStr(Int64(k)) + "\\fcharset" + RtfStr(FFontCharsets[k]) + " " +
                    FFontNames[k] + "}");
  WriteRtfTable("{\\fonttbl", fonts);
  WriteRtfTable("{\\colortbl;", FColors);
  const TDateTime created = CreationTime;
  WriteRtfLine("{\\info{\\title " + EncodeRtfText(AnsiToWide(ExportReportName(Report))) +
               "}{\\author " + EncodeRtfText(AnsiToWide(Creator)) + "}{\\creatim\\yr" +
               FormatDateTime("yyyy", created) + "\\mo" + FormatDateTime("mm", created) + "\\dy" +
               FormatDateTime("dd", created) + "\\hr" + FormatDateTime("hh", created) + "\\min" +
               FormatDateTime("nn", created) + "}}");
  StartExportProgress(FProgress.get(), FMatrix->RowCount() - 1,
                      GetResources()->Get("ProgressWait"));
  Integer pageIndex = 0;
  WriteRtfSection(0);
  FRowFactor = 15;
  for (Integer pass = HeaderFooterMode == hfPrint ? 3 : 1; pass >= 1; --pass)
    WriteRtfPass(pass, pageIndex);
  WriteRtfLine("}");
  FOut = nullptr;
}

// Pass 3 writes the page header group, pass 2 the footer group, pass 1 the
// body with its section breaks.
void TktxRTFExport::WriteRtfPass(Integer pass, Integer& pageIndex) {
  if (pass == 3)
    WriteRtfLine("{\\header ");
  else if (pass == 2)
    WriteRtfLine("{\\footer ");
  if (FMatrix->PageCount() == 1)
    FRowFactor = 14.5;
  PlanRowHeights(pass);
  for (Integer r = 0; r <= FMatrix->RowCount() - 2; ++r) {
    // A cancelled export still closes its groups: the file stays readable.
    if (ExportProgressCancelled(FProgress.get()))
      break;
    if (pass == 1 && ExportPageBreaks && pageIndex < FMatrix->PageCount() &&
        FMatrix->PageBreakAt(pageIndex) <= FMatrix->RowTop(r)) {
      // The paragraph that ends the section is one point high, so that a
      // page filled by its table to the last row keeps it on its sheet.
      WriteRtfLine("\\pard\\plain\\fs2\\sl-20\\slmult0\\sect");
      ++pageIndex;
      if (pageIndex < FMatrix->PageCount()) {
        WriteRtfSection(pageIndex);
        // A word processor joins a table that opens a section to the table
        // before it and loses the page break between; an empty paragraph of
        // one point keeps the two apart.
        WriteRtfLine("\\pard\\plain\\fs2\\sl-20\\slmult0\\par");
      }
      if (pageIndex == FMatrix->PageCount() - 1)
        FRowFactor = 14.5;
      // The row is the strip of the new page's top margin, unless the page
      // starts at the break itself (no top margin, or a page before it that
      // exported nothing): then it is the page's first row.
      if (!RowHoldsObject(r))
        continue;
    }
    WriteRtfRow(r, pass, pageIndex);
  }
  if (pass > 1)
    WriteRtfLine("}");
}

// Row heights of a pass. A row of minimum height (AutoSize) grows in a word
// processor by its cells' borders and wherever a cell's text needs more
// room than the report gave it, and a page whose rows fill it to the last
// twip then pushes its last rows onto a sheet of their own. So on a page
// only the rows whose text needs more room keep a minimum height (their
// growth worked out from their lines and line spacing); every other row is
// exact, as the report laid it out, and the growth, less the page's spare
// room, is taken from the page's spacer rows: the page stays one sheet.
void TktxRTFExport::PlanRowHeights(Integer pass) {
  const Integer rows = std::max<Integer>(FMatrix->RowCount() - 1, 0);
  FRowHeights.assign(size_t(rows), TRowHeight{});
  Integer pageIndex = 0;
  Extended factor = FRowFactor;
  std::vector<Integer> pageRows;
  const auto finishPage = [&] {
    if (pageRows.empty() || !AutoSize || pass != 1 || !ExportPageBreaks ||
        pageIndex >= FMatrix->PageCount())
      return;
    // The one-point paragraph that opens every section after the first.
    Int64 room = pageIndex > 0 ? -20 : 0;
    room += Round(FMatrix->PageHeightAt(pageIndex) * 15.02) -
            Round(FMatrix->PageTopMarginAt(pageIndex) * 56.48) -
            Round(FMatrix->PageBottomMarginAt(pageIndex) * 56.48);
    for (Integer r : pageRows) {
      room -= FRowHeights[size_t(r)].Twips;
      const Int64 growth = RowGrowth(r, pass, factor);
      if (growth > 0)
        room -= growth + kRtfBorderAllowance;
      else
        FRowHeights[size_t(r)].Exact = true;
    }
    if (room < 0)
      TakeSlackFromSpacerRows(pageRows, -room);
  };
  for (Integer r = 0; r < rows; ++r) {
    if (pass == 1 && ExportPageBreaks && pageIndex < FMatrix->PageCount() &&
        FMatrix->PageBreakAt(pageIndex) <= FMatrix->RowTop(r)) {
      finishPage();
      pageRows.clear();
      ++pageIndex;
      if (pageIndex == FMatrix->PageCount() - 1)
        factor = 14.5;
      if (!RowHoldsObject(r))
        continue;
    }
    FRowHeights[size_t(r)].Twips = Round((FMatrix->RowTop(r + 1) - FMatrix->RowTop(r)) * factor);
    pageRows.push_back(r);
  }
  finishPage();
}

// How much more than the row's height (and the rows above it that its
// cells span) the text of the cells ending in the row needs; a rich text,
// whose height is not known here, counts as a line of its font.
Int64 TktxRTFExport::RowGrowth(Integer row, Integer pass, Extended rowFactor) const {
  Int64 growth = 0;
  for (Integer c = 0; c <= FMatrix->ColumnCount() - 2; ++c) {
    const Integer k = FMatrix->CellAt(c, row);
    if (k == -1)
      continue;
    Integer x, y, dx, dy;
    FMatrix->PlacementOf(k, x, y, dx, dy);
    const TktxIEMObject* obj = FMatrix->ObjectByIndex(k);
    if (y + std::max<Integer>(dy, 1) - 1 != row || !TakesPart(obj, pass) || !obj->HasText)
      continue;
    // A blank cell's paragraph is written small enough for its rows.
    if (!obj->HasRichText && IsBlank(DropTrailingLineBreak(obj->Lines->Text())))
      continue;
    Int64 given = 0;
    for (Integer r = y; r <= row; ++r)
      given += FRowHeights[size_t(r)].Twips;
    const Int64 needed =
        obj->HasRichText ? given + BlankLineHeight(obj) : TextHeightNeeded(obj, rowFactor);
    growth = std::max(growth, needed - given);
  }
  return growth;
}

// Shortens the page's spacer rows, the tallest first, by `needed` twips in
// all (as far as they go), each down to the line its empty cells need.
void TktxRTFExport::TakeSlackFromSpacerRows(const std::vector<Integer>& rows, Int64 needed) {
  struct TSpacer {
    Integer Row;
    Int64 Spare;
  };
  std::vector<TSpacer> spacers;
  for (Integer r : rows) {
    Int64 least = 20;
    bool spacer = true;
    for (Integer c = 0; c <= FMatrix->ColumnCount() - 2 && spacer; ++c) {
      const Integer k = FMatrix->CellAt(c, r);
      if (k == -1)
        continue;
      const TktxIEMObject* obj = FMatrix->ObjectByIndex(k);
      if (!obj->HasText || obj->HasRichText ||
          !IsBlank(DropTrailingLineBreak(obj->Lines->Text()))) {
        spacer = false;
        break;
      }
      Integer x, y, dx, dy;
      FMatrix->PlacementOf(k, x, y, dx, dy);
      if (y == r && dy <= 1)
        least = std::max(least, BlankLineHeight(obj));
    }
    const Int64 spare = FRowHeights[size_t(r)].Twips - least;
    if (spacer && spare > 0)
      spacers.push_back({r, spare});
  }
  std::stable_sort(spacers.begin(), spacers.end(),
                   [](const TSpacer& a, const TSpacer& b) { return a.Spare > b.Spare; });
  for (const TSpacer& spacer : spacers) {
    if (needed <= 0)
      break;
    const Int64 cut = std::min(needed, spacer.Spare);
    FRowHeights[size_t(spacer.Row)].Twips -= cut;
    FRowHeights[size_t(spacer.Row)].Exact = true;
    needed -= cut;
  }
}

// The height a text cell's paragraph takes in a word processor: its space
// before and its lines at their exact spacing, or one line of its font
// when it is blank.
Int64 TktxRTFExport::TextHeightNeeded(const TktxIEMObject* obj, Extended rowFactor) const {
  const TktxIEMStyle* style = obj->StyleRef;
  if (!style)
    return 0;
  const WideString text = DropTrailingLineBreak(obj->Lines->Text());
  if (IsBlank(text))
    return BlankLineHeight(obj);
  Int64 lines = 1;
  for (size_t at = 0; (at = text.find(u"\r\n", at)) != WideString::npos; at += 2)
    ++lines;
  return SpaceBefore(style, rowFactor) + lines * ExactLineSpacing(style, rowFactor);
}

// One line of the cell's font with the word processor's single spacing
// (the font's height and a little more).
Int64 TktxRTFExport::BlankLineHeight(const TktxIEMObject* obj) const {
  const TktxIEMStyle* style = obj->StyleRef;
  return style ? Round(Extended(style->Font->Size()) * 20 * 1.15) : 0;
}

// Whether a cell of the row belongs to a report object, not only to the
// background the matrix fills the empty cells with.
bool TktxRTFExport::RowHoldsObject(Integer row) const {
  const TktxIEMObject* background =
      FMatrix->FillBackground && FMatrix->ObjectCount() > 0 ? FMatrix->ObjectByIndex(0) : nullptr;
  for (Integer c = 0; c <= FMatrix->ColumnCount() - 2; ++c) {
    const Integer k = FMatrix->CellAt(c, row);
    if (k == -1)
      continue;
    const TktxIEMObject* obj = FMatrix->ObjectByIndex(k);
    if (!background || (obj != background && obj->Origin != background))
      return true;
  }
  return false;
}

bool TktxRTFExport::TakesPart(const TktxIEMObject* obj, Integer pass) const {
  switch (pass) {
    case 3:
      return obj->InPageHeader;
    case 2:
      return obj->InPageFooter;
    default:
      return (!obj->InPageHeader && !obj->InPageFooter) || HeaderFooterMode == hfText;
  }
}

void TktxRTFExport::WriteRtfRow(Integer row, Integer pass, Integer pageIndex) {
  const TRowHeight& height = FRowHeights[size_t(row)];
  const Int64 h = height.Twips;
  AnsiString definition =
      (AutoSize && !height.Exact ? "\\trrh" : "\\trrh-") + RtfStr(h) + "\\trgaph15";
  // Matrix columns are measured from the paper's edge, so the row starts
  // where the left margin ends. The first column is the strip left of the
  // first object only when that strip is wider than the position tolerance;
  // an object at the paper's edge (or within the tolerance of it) starts the
  // first column itself, so the cells are looked for from column 0 on.
  const Extended rowEdge = Extended(Round(FMatrix->PageLeftMarginAt(pageIndex) * 56.48 / 15.05));
  AnsiString cells;
  for (Integer c = 0; c <= FMatrix->ColumnCount() - 2; ++c) {
    const Integer k = FMatrix->CellAt(c, row);
    if (k == -1)
      continue;
    TktxIEMObject* obj = FMatrix->ObjectByIndex(k);
    Integer x, y, dx, dy;
    FMatrix->PlacementOf(k, x, y, dx, dy);
    if (!TakesPart(obj, pass))
      continue;
    if (obj->Written == -1) {
      definition += CellDefinition(obj, dy, rowEdge);
      Int64 given = 0;
      for (Integer r = row; r < row + std::max<Integer>(dy, 1) && r < Integer(FRowHeights.size());
           ++r)
        given += FRowHeights[size_t(r)].Twips;
      cells += obj->HasText ? TextCell(obj, given) : PictureCell(obj);
      obj->Written = row + 1;
    } else if (dy > 1 && obj->Written != row + 1) {
      definition += "\\clvmrg" + RtfCellBorders(obj->StyleRef) + "\\cltxlrtb\\cellx" +
                    CellRightEdge(obj, rowEdge);
      cells += "{\\fs" + RtfStr(std::min<Int64>(h / 15, 20)) + "\\cell}";
      obj->Written = row + 1;
    }
  }
  if (cells.empty())
    return;
  WriteRtfLine("\\trowd" + definition + "\\pard\\intbl");
  FOut->WriteBuffer(cells.data(), LongInt(cells.size()));
  WriteRtfLine("\\pard\\intbl{\\trowd" + definition + "\\row}");
}

AnsiString TktxRTFExport::CellRightEdge(const TktxIEMObject* obj, Extended rowEdge) const {
  return RtfStr(Round((FMatrix->ObjectBounds(obj).Right - rowEdge) * 15.05));
}

AnsiString TktxRTFExport::CellDefinition(const TktxIEMObject* obj, Integer dy, Extended rowEdge) {
  const TktxIEMStyle* style = obj->StyleRef;
  AnsiString definition;
  if (dy > 1)
    definition += "\\clvmgf";
  if (style) {
    if (style->Color % 0x1000000 != 0xFFFFFF)
      definition += "\\clcbpat" + ColorIndex(RtfColorEntry(style->Color));
    definition += RtfVAlignWord(style->VAlign);
  } else {
    definition += RtfVAlignWord(vaTop);
  }
  definition += RtfCellBorders(style) + "\\cltxlrtb\\cellx" + CellRightEdge(obj, rowEdge);
  return definition;
}

AnsiString TktxRTFExport::RtfCellBorders(const TktxIEMStyle* style) {
  if (!style || style->FrameTyp.Empty())
    return "";
  const AnsiString w = "\\brdrs\\brdrw" + RtfStr(Round(Extended(style->FrameWidth) * 20));
  const AnsiString c = "\\brdrcf" + ColorIndex(RtfColorEntry(style->FrameColor));
  const AnsiString s = style->FrameStyle == fsDouble  ? "\\brdrdb"
                       : style->FrameStyle == fsSolid ? ""
                                                      : "\\brdrdashsm";
  const struct {
    TktxFrameType side;
    const char* word;
  } sides[] = {
      {ftTop, "\\clbrdrt"}, {ftLeft, "\\clbrdrl"}, {ftBottom, "\\clbrdrb"}, {ftRight, "\\clbrdrr"}};
  AnsiString result;
  for (const auto& side : sides)
    if (style->FrameTyp.Contains(side.side))
      result += side.word + w + c + s;
  return result;
}

AnsiString TktxRTFExport::FontPart(const TktxIEMStyle* style) {
  return "\\f" + FontIndex(style->Font->Name(), style->Charset) + "\\fs" +
         RtfStr(style->Font->Size() * 2) + RtfFontStyleWords(style->Font->Style()) + "\\cf" +
         ColorIndex(RtfColorEntry(style->Font->Color()));
}

AnsiString TktxRTFExport::ParagraphPart(const TktxIEMStyle* style) const {
  const Int64 cs = Round(style->CharSpacing * 15);
  AnsiString part = "\\sb" + RtfStr(SpaceBefore(style, FRowFactor)) + "\\li" +
                    RtfStr(Round(style->GapX / 2 * 15.05)) + "\\fi" +
                    RtfStr(Round(style->ParagraphGap * 15.05)) + "\\expnd" + RtfStr(cs / 5) +
                    "\\expndtw" + RtfStr(cs) + "\\sl-" +
                    RtfStr(ExactLineSpacing(style, FRowFactor)) + "\\slmult0";
  if (style->WordBreak)
    part += "\\hyphauto1\\hyphcaps1";
  return part;
}

// height: the twips of the rows the cell spans.
AnsiString TktxRTFExport::TextCell(TktxIEMObject* obj, Int64 height) {
  const TktxIEMStyle* style = obj->StyleRef;
  const WideString text = obj->Lines->Text();
  const AnsiString t = obj->HasRichText           ? WideToAnsi(text)
                       : obj->TaggedText && style ? TaggedRtfText(obj)
                                                  : EncodeRtfText(DropTrailingLineBreak(text));
  const bool blank = !obj->HasRichText && IsBlank(DropTrailingLineBreak(text));
  AnsiString f, p;
  if (style) {
    f = FontPart(style);
    if (!blank)
      p = ParagraphPart(style);
  }
  // A blank cell's empty line in its font can be taller than the rows the
  // report gave the cell, and would make a word processor grow them and
  // push the page's last rows onto a sheet of their own: its font is made
  // small enough for the rows, as a merged cell's continuation is.
  if (blank && style && height / 15 < style->Font->Size() * 2)
    f += "\\fs" + RtfStr(std::max<Int64>(height / 15, 1));
  AnsiString cell =
      RtfHAlignWord(style ? style->HAlign : haLeft) + "{" + f + p + " " + t + "\\cell}";
  for (size_t at; (at = cell.find("\\par\r\n\\cell")) != AnsiString::npos;)
    cell.replace(at, 11, "\\cell");
  return cell;
}

std::vector<TktxTaggedChar> TktxRTFExport::TaggedRtfChars(const TktxIEMObject* obj) const {
  const TFont* font = obj->StyleRef->Font.get();
  return TaggedChars(EscapeRtfText(DropTrailingLineBreak(obj->Lines->Text())), true, font->Color(),
                     font->Style());
}

// Bold, italic and underline switched on and off as the records change, the
// colour set whenever it changes (starting from the cell's fill colour).
AnsiString TktxRTFExport::TaggedRtfText(const TktxIEMObject* obj) {
  const struct {
    TFontStyle style;
    const char* on;
    const char* off;
  } switches[] = {
      {fsBold, "\\b ", "\\b0 "}, {fsItalic, "\\i ", "\\i0 "}, {fsUnderline, "\\ul ", "\\ul0 "}};
  Integer counters[3] = {0, 0, 0};
  TColor color = obj->StyleRef->Color;
  AnsiString text;
  for (const TktxTaggedChar& c : TaggedRtfChars(obj)) {
    for (size_t k = 0; k < 3; ++k) {
      const bool set = c.Style.Contains(switches[k].style);
      if (set && counters[k] == 0) {
        text += switches[k].on;
        counters[k] = 1;
      } else if (!set && counters[k] > 0) {
        text += switches[k].off;
        --counters[k];
      }
    }
    if (c.Color != color) {
      color = c.Color;
      text += "\\cf" + ColorIndex(RtfColorEntry(color)) + " ";
    }
    text += WideToRtfAnsi(WideString(1, c.Char));
  }
  return text + "\\plain";
}

AnsiString TktxRTFExport::PictureCell(TktxIEMObject* obj) {
  if (!ExportPictures)
    return "";
  if (PictureType == gpBMP)
    return BitmapCell(obj);
  if (obj->Vector->Width() == 0 || obj->Vector->Height() == 0)
    return "{\\cell}";
  TMemoryStream picture;
  const TktxExtRect r = FMatrix->ObjectBounds(obj);
  WriteRtfPictureBlip(obj->Vector.get(), &picture, PictureType, r.Right - r.Left, r.Bottom - r.Top);
  return AnsiString(picture.Bytes());
}

// A BMP file image wrapped in a hand-built Windows metafile: a header, the
// window origin and extent, colours, stretch mode and one stretch-DIB
// record holding the bitmap.
AnsiString TktxRTFExport::BitmapCell(TktxIEMObject* obj) {
  if (!obj->Bitmap || obj->Bitmap->Empty())
    return "{\\cell}";
  TMemoryStream bmp;
  obj->Bitmap->SaveToStream(&bmp);
  const std::string image(bmp.Bytes());
  const TktxExtRect r = FMatrix->ObjectBounds(obj);
  const Cardinal size = Cardinal(Byte(image[2])) | Cardinal(Byte(image[3])) << 8 |
                        Cardinal(Byte(image[4])) << 16 | Cardinal(Byte(image[5])) << 24;
  const Cardinal n = size / 2 + 7;
  const AnsiString bw = LittleEndianHex(Cardinal(obj->Bitmap->Width()), 2);
  const AnsiString bh = LittleEndianHex(Cardinal(obj->Bitmap->Height()), 2);
  AnsiString cell = "{\\sb0\\li0\\sl0\\slmult0 {\\pict\\wmetafile8\\picw" +
                    RtfStr(Round(Extended(Round(r.Right - r.Left)) * 25.3)) + "\\pich" +
                    RtfStr(Round(Extended(Round(r.Bottom - r.Top)) * 25.3)) +
                    "\\picbmp\\picbpp4\r\n";
  cell += "010009000003" + LittleEndianHex(n + 36, 4) + "0000" + LittleEndianHex(n, 4) + "0000" +
          "050000000b0200000000" + "050000000c02" + bh + bw + "05000000090200000000" +
          "050000000102ffffff00" + "0400000007010300" + LittleEndianHex(n, 4) + "430f2000cc000000" +
          bh + bw + "00000000" + bh + bw + "00000000\r\n";
  TMemoryStream hex;
  WriteHexLines(&hex, image, 14);
  cell += hex.Bytes();
  cell += "030000000000}\\cell}\r\n";
  return cell;
}
