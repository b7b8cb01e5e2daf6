// The styles of the OpenDocument export: styles.xml (default style, page
// layout, master page) and the font declarations and automatic styles of
// content.xml.
#include <algorithm>
#include <set>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxUtils.h"
#include "report/output/ktxExportODF.h"

namespace {

// Matrix pixels in centimetres: 38.5 per centimetre, not 37.8.
AnsiString Cm(Extended pixels) {
  // The text goes into sizes and also into style names such as "co2.000" and "ro0.500", so divisor
  // and decimals are part of a naming rule: WriteTable builds its column style names with the same
  // 38.5 and three decimals. If one side changes alone, the columns name styles that content.xml
  // does not define. 77 pixels give 77 / 38.5 = "2.000".
  return FloatToFixedStr(3, '.', pixels / 38.5);
}

TktxXMLItem* Add(TktxXMLItem* parent, const AnsiString& name) {
  TktxXMLItem* item = parent->AddNewChild();
  item->Name = name;
  return item;
}

TktxXMLItem* AddStyle(TktxXMLItem* parent, const AnsiString& name, const AnsiString& family) {
  TktxXMLItem* style = Add(parent, "style:style");
  style->SetAttribute("style:name", name);
  style->SetAttribute("style:family", family);
  return style;
}

// Both styles.xml and content.xml declare this whole table on their root through AddNamespaces. A
// prefix used in either part has to be bound here, or a namespace-aware XML reader rejects that
// part.
const char* const kNamespaces[][2] = {
    {"xmlns:office", "urn:oasis:names:tc:opendocument:xmlns:office:1.0"},
    {"xmlns:style", "urn:oasis:names:tc:opendocument:xmlns:style:1.0"},
    {"xmlns:text", "urn:oasis:names:tc:opendocument:xmlns:text:1.0"},
    {"xmlns:table", "urn:oasis:names:tc:opendocument:xmlns:table:1.0"},
    {"xmlns:draw", "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"},
    {"xmlns:fo", "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"},
    {"xmlns:xlink", "http://www.w3.org/1999/xlink"},
    {"xmlns:dc", "http://purl.org/dc/elements/1.1/"},
    {"xmlns:meta", "urn:oasis:names:tc:opendocument:xmlns:meta:1.0"},
    {"xmlns:number", "urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"},
    {"xmlns:svg", "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"},
    {"xmlns:chart", "urn:oasis:names:tc:opendocument:xmlns:chart:1.0"},
    {"xmlns:dr3d", "urn:oasis:names:tc:opendocument:xmlns:dr3d:1.0"},
    {"xmlns:math", "http://www.w3.org/1998/Math/MathML"},
    {"xmlns:form", "urn:oasis:names:tc:opendocument:xmlns:form:1.0"},
    {"xmlns:script", "urn:oasis:names:tc:opendocument:xmlns:script:1.0"},
    {"xmlns:dom", "http://www.w3.org/2001/xml-events"},
    {"xmlns:xforms", "http://www.w3.org/2002/xforms"},
    {"xmlns:xsd", "http://www.w3.org/2001/XMLSchema"},
    {"xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance"},
};

// Whether a numeric display format is a FormatFloat pattern ("#,##0.00")
// rather than a Format directive ("%2.2n"), told apart as the memo's
// formatting does.
bool IsFloatPattern(const AnsiString& formatStr) {
  // A "#" counts anywhere, a "0" just at the front: "0.00" is a pattern, while "%10.2n" with its
  // inner zero stays a directive.
  return formatStr.find('#') != AnsiString::npos || (!formatStr.empty() && formatStr[0] == '0');
}

// The decimal places of a format: for a pattern its digit places after the
// first "." ("#,##0.00" gives "2"), for a directive the digits after its
// first "." ("%2.2n" gives "2"); "0" without any.
AnsiString DecimalPlaces(const AnsiString& formatStr) {
  const size_t dot = formatStr.find('.');
  if (IsFloatPattern(formatStr)) {
    Integer places = 0;
    // Without a "." the index starts at the end, so the loop does not run and the count stays 0:
    // "#,##0" gives "0". Optional places count like fixed ones: "0.0#" gives "2".
    for (size_t i = dot == AnsiString::npos ? formatStr.size() : dot + 1;
         i < formatStr.size() && (formatStr[i] == '0' || formatStr[i] == '#'); ++i)
      ++places;
    return IntToStr(places);
  }
  // For a directive the digits are copied as text, not counted: "%2.4n" gives "4", and the copy
  // stops at the conversion letter.
  AnsiString digits;
  for (size_t i = dot == AnsiString::npos ? formatStr.size() : dot + 1;
       i < formatStr.size() && formatStr[i] >= '0' && formatStr[i] <= '9'; ++i)
    digits += formatStr[i];
  return digits.empty() ? "0" : digits;
}

// Whether a numeric display format groups thousands: a pattern with a ","
// ("#,##0.00"), a directive with the conversion "n" or "m" ("%2.2n").
bool GroupsThousands(const AnsiString& formatStr) {
  if (IsFloatPattern(formatStr))
    return formatStr.find(',') != AnsiString::npos;
  const size_t percent = formatStr.find('%');
  if (percent == AnsiString::npos)
    return false;
  // Skips width, precision and flags to land on the conversion letter: in "%2.2n" the search
  // starts behind the "%" at index 0, passes "2.2" and stops at the "n" at index 4. A directive
  // that ends before its letter gives npos, then kind 0, and so no grouping.
  const size_t conversion = formatStr.find_first_not_of("0123456789.-*:", percent + 1);
  const int kind = conversion == AnsiString::npos ? 0 : std::tolower(Byte(formatStr[conversion]));
  return kind == 'n' || kind == 'm';
}

// The date style of date cells: "dd.mm.yyyy".
constexpr const char* kDateStyleName = "Nd";

AnsiString CaseOf(AnsiString text, int (*convert)(int)) {
  // The Byte cast matters: std::tolower and std::toupper are undefined for negative values, which
  // a byte above 127 becomes where char is signed.
  std::transform(text.begin(), text.end(), text.begin(),
                 [convert](char c) { return char(convert(Byte(c))); });
  return text;
}

// The paper and margins of a page layout: the paper in centimetres with one
// decimal, the margins (in millimetres) with three.
std::vector<std::pair<AnsiString, AnsiString>> PageLayoutProperties(const TktxIEMPage& page) {
  // Serves two callers: WriteStyles writes the pairs as attributes, and CollectPageLayouts
  // compares them to tell layouts apart. Pages that differ by less than the rounding shows
  // therefore share a layout: widths of 793 and 794 pixels both give "21.0cm". A property added
  // here separates layouts as well.
  return {
      {"fo:page-width", FloatToFixedStr(1, '.', page.Width / 37.8) + "cm"},
      {"fo:page-height", FloatToFixedStr(1, '.', page.Height / 37.8) + "cm"},
      {"style:print-orientation", page.Orientation == poLandscape ? "landscape" : "portrait"},
      {"fo:margin-top", FloatToFixedStr(3, '.', page.TopMargin / 10) + "cm"},
      {"fo:margin-bottom", FloatToFixedStr(3, '.', page.BottomMargin / 10) + "cm"},
      {"fo:margin-left", FloatToFixedStr(3, '.', page.LeftMargin / 10) + "cm"},
      {"fo:margin-right", FloatToFixedStr(3, '.', page.RightMargin / 10) + "cm"},
  };
}

// "PageDef" for the first layout, "PageDef2" and on for the others.
AnsiString MasterPageName(Integer layout) {
  // Used for the master pages of styles.xml and for the table styles of content.xml, which have to
  // agree on the name across the two files. Index 2 gives "PageDef3".
  return layout == 0 ? AnsiString("PageDef") : "PageDef" + IntToStr(layout + 1);
}

}  // namespace

// The pages' layouts, each kept once; a report without pages takes the
// first page's geometry as the export started it.
void TktxODFExport::CollectPageLayouts() {
  // Has to run before WriteStyles and WriteContent, which both loop over FPageLayouts. Both lists
  // are emptied together, since the indexes in FLayoutOfPage mean nothing without the layouts they
  // were taken from.
  FPageLayouts.clear();
  FLayoutOfPage.clear();
  for (Integer i = 0; i < FMatrix->PageCount(); ++i) {
    const TktxIEMPage& page = FMatrix->PageAt(i);
    const auto properties = PageLayoutProperties(page);
    const auto same = std::find_if(
        FPageLayouts.begin(), FPageLayouts.end(),
        [&](const TktxIEMPage& layout) { return PageLayoutProperties(layout) == properties; });
    // Recorded before a new layout is appended: for a layout not seen yet, "same" is the end, and
    // its distance from the start is the index the push_back below will give it. Appending first
    // could also invalidate the iterator. Pages of the layouts A, B, A give FLayoutOfPage 0, 1, 0
    // and two entries in FPageLayouts.
    FLayoutOfPage.push_back(Integer(same - FPageLayouts.begin()));
    if (same == FPageLayouts.end())
      FPageLayouts.push_back(page);
  }
  // FLayoutOfPage stays empty in this case and PageLayoutOf answers 0, so "ta1", "PageDef" and
  // "pm1" are defined even for a report without pages.
  if (FPageLayouts.empty()) {
    TktxIEMPage first;
    first.Width = FPageWidth;
    first.Height = FPageHeight;
    // There is no page to ask, so the orientation follows from the size; a square sheet counts as
    // portrait.
    first.Orientation = FPageWidth > FPageHeight ? poLandscape : poPortrait;
    first.LeftMargin = FLeftMargin;
    first.TopMargin = FTopMargin;
    first.RightMargin = FRightMargin;
    first.BottomMargin = FBottomMargin;
    FPageLayouts.push_back(first);
  }
}

Integer TktxODFExport::PageLayoutOf(Integer pageIndex) const {
  // An index past the recorded pages can occur: WriteBody advances its page at each break, so rows
  // behind the last break carry an index equal to PageCount. A negative index is not checked for
  // and must not be passed.
  return pageIndex < Integer(FLayoutOfPage.size()) ? FLayoutOfPage[size_t(pageIndex)] : 0;
}

void TktxODFExport::AddNamespaces(TktxXMLItem* item) {
  for (const auto& ns : kNamespaces)
    item->SetAttribute(ns[0], ns[1]);
}

// Builds the whole tree in memory and saves it at the end. The page geometry is reached by name in
// three steps: a "ta" table style in content.xml names a master page here, and the master page
// names a "pm" page layout that holds paper and margins.
void TktxODFExport::WriteStyles() {
  TktxXMLDocument document;
  document.AutoIndent = true;
  TktxXMLItem* root = document.Root();
  root->Name = "office:document-styles";
  AddNamespaces(root);

  TktxXMLItem* defaultStyle = Add(Add(root, "office:styles"), "style:default-style");
  defaultStyle->SetAttribute("style:family", "paragraph");
  TktxXMLItem* paragraph = Add(defaultStyle, "style:paragraph-properties");
  paragraph->SetAttribute("style:text-autospace", "ideograph-alpha");
  paragraph->SetAttribute("style:punctuation-wrap", "hanging");
  paragraph->SetAttribute("style:line-break", "strict");
  paragraph->SetAttribute("style:writing-mode", "page");
  TktxXMLItem* text = Add(defaultStyle, "style:text-properties");
  const AnsiString language = CaseOf(Language, std::tolower);
  const AnsiString country = CaseOf(Language, std::toupper);
  // The array holds bare pointers into "language" and "country", so both strings have to live
  // until the loop below is done. Calling CaseOf inside the array would leave pointers to
  // destroyed temporaries.
  const char* const textProperties[][2] = {
      {"fo:color", "#000000"},
      {"style:font-name", "Times New Roman"},
      {"fo:font-size", "12pt"},
      {"fo:language", language.c_str()},
      {"fo:country", country.c_str()},
      {"style:font-name-asian", "Arial Unicode MS"},
      {"style:font-size-asian", "12pt"},
      {"style:language-asian", language.c_str()},
      {"style:country-asian", country.c_str()},
      {"style:font-name-complex", "Tahoma1"},
      {"style:font-size-complex", "12pt"},
      {"style:language-complex", language.c_str()},
      {"style:country-complex", country.c_str()},
  };
  for (const auto& property : textProperties)
    text->SetAttribute(property[0], property[1]);

  // Both containers are added before the loop, so that the automatic styles precede the master
  // styles, as the OpenDocument schema orders them, while each pass of the loop fills one entry in
  // both.
  TktxXMLItem* layouts = Add(root, "office:automatic-styles");
  TktxXMLItem* masters = Add(root, "office:master-styles");
  for (size_t i = 0; i < FPageLayouts.size(); ++i) {
    const TktxIEMPage& layout = FPageLayouts[i];
    TktxXMLItem* item = Add(layouts, "style:page-layout");
    // The master page below builds the same name again, and the two have to stay equal, or the
    // master page loses its paper size and margins. Numbers start at 1: "pm1" belongs to
    // "PageDef", "pm2" to "PageDef2".
    item->SetAttribute("style:name", "pm" + IntToStr(Integer(i) + 1));
    TktxXMLItem* page = Add(item, "style:page-layout-properties");
    for (const auto& [name, value] : PageLayoutProperties(layout))
      page->SetAttribute(name, value);
    TktxXMLItem* master = Add(masters, "style:master-page");
    master->SetAttribute("style:name", MasterPageName(Integer(i)));
    master->SetAttribute("style:page-layout-name", "pm" + IntToStr(Integer(i) + 1));
  }

  // The folder is joined straight to the file name, so FTempFolder has to end with a path
  // separator.
  TFileStream file(FTempFolder + "styles.xml", fmCreate);
  document.SaveToStream(&file);
}

// The automatic styles stand ahead of the body in the file but keep growing while the body is
// built: GetRowStyleName, GetDateCellStyleName and GetSpanStyleName add a style there on its first
// use. The document is therefore saved last, once WriteBody has returned.
void TktxODFExport::WriteContent() {
  // AutoIndent is not switched on here as it is in WriteStyles: white space inside a text:p counts
  // as text, so line breaks and indents between spans could show up as blanks in the cells.
  TktxXMLDocument document;
  TktxXMLItem* root = document.Root();
  root->Name = "office:document-content";
  AddNamespaces(root);
  Add(root, "office:scripts");
  WriteFontFaces(Add(root, "office:font-face-decls"));
  FAutomaticStyles = Add(root, "office:automatic-styles");
  // The three registries record what this document already defines. An entry left over from an
  // earlier run would make a getter return a name whose style was never written to the new
  // document.
  FSpanStyles.clear();
  FRowStyles.clear();
  FDateCellStyles.clear();
  WriteAutomaticStyles(FAutomaticStyles);
  WriteBody(Add(root, "office:body"));
  TFileStream file(FTempFolder + "content.xml", fmCreate);
  document.SaveToStream(&file);
  // The element belongs to the local document, which is destroyed on return, so the pointer must
  // not outlive it. The style getters write through it and can be called while the body is built,
  // not afterwards.
  FAutomaticStyles = nullptr;
  FSpanStyles.clear();
}

void TktxODFExport::WriteFontFaces(TktxXMLItem* decls) {
  std::vector<AnsiString> names;
  for (Integer i = 0; i < FMatrix->StyleCount(); ++i) {
    const AnsiString& name = FMatrix->StyleByIndex(i)->Font->Name();
    // Names that differ just in case count as one font, and the spelling met first is kept:
    // "Arial" followed by "ARIAL" gives one declaration. The sort below uses the same comparison.
    if (std::none_of(names.begin(), names.end(),
                     [&](const AnsiString& n) { return AnsiCompareText(n, name) == 0; }))
      names.push_back(name);
  }
  std::sort(names.begin(), names.end(),
            [](const AnsiString& a, const AnsiString& b) { return AnsiCompareText(a, b) < 0; });
  for (const AnsiString& name : names) {
    TktxXMLItem* face = Add(decls, "style:font-face");
    face->SetAttribute("style:name", AnsiToUtf8(name));
    // The quotes keep a family name with blanks in it together as one name.
    face->SetAttribute("svg:font-family", "'" + AnsiToUtf8(name) + "'");
    face->SetAttribute("style:font-pitch", "variable");
  }
}

void TktxODFExport::WriteAutomaticStyles(TktxXMLItem* styles) {
  TktxXMLItem* pageBreak = AddStyle(styles, "pagebreak", "paragraph");
  pageBreak->SetAttribute("style:parent-style-name", "Default");
  Add(pageBreak, "style:paragraph-properties")->SetAttribute("fo:break-after", "page");

  // The paragraph a word processor keeps after a document's last table:
  // a table that fills its sheet would push a full-size one onto a blank
  // sheet of its own.
  if (IsText()) {
    // WriteBody gives this style to the paragraph behind the last table. Margins, line height and
    // font size are all reduced, because each of them would add to the height of an otherwise
    // empty paragraph.
    TktxXMLItem* end = AddStyle(styles, "docend", "paragraph");
    TktxXMLItem* paragraph = Add(end, "style:paragraph-properties");
    paragraph->SetAttribute("fo:margin-top", "0cm");
    paragraph->SetAttribute("fo:margin-bottom", "0cm");
    paragraph->SetAttribute("fo:line-height", "0.001cm");
    Add(end, "style:text-properties")->SetAttribute("fo:font-size", "1pt");
  }

  WriteColumnStyles(styles);

  // A table starts a page of its page's layout.
  for (size_t i = 0; i < FPageLayouts.size(); ++i) {
    // WriteTable picks the style by PageLayoutOf plus 1, so the numbering has to follow
    // FPageLayouts: a page with layout index 1 uses "ta2", which leads to the master page
    // "PageDef2".
    TktxXMLItem* table = AddStyle(styles, "ta" + IntToStr(Integer(i) + 1), "table");
    table->SetAttribute("style:master-page-name", MasterPageName(Integer(i)));
    TktxXMLItem* tableProperties = Add(table, "style:table-properties");
    tableProperties->SetAttribute("table:display", "true");
    tableProperties->SetAttribute("style:writing-mode", "lr-tb");
  }

  // WriteRow names this style on the cells hidden beneath a spanned one.
  AddStyle(styles, "ceb", "table-cell")->SetAttribute("style:display", "false");

  // The number in "N", "ce" and "p" names is the matrix style index, not a running count: if
  // styles 0 and 3 are the numeric ones, there are "N0" and "N3", and "ce3" refers to "N3".
  // WriteCell relies on this when it builds names from StyleNumber.
  for (Integer i = 0; i < FMatrix->StyleCount(); ++i) {
    const TktxIEMStyle* style = FMatrix->StyleByIndex(i);
    if (style->DisplayFormat->Kind == fkNumeric)
      WriteNumberStyle(Add(styles, "number:number-style"), "N" + IntToStr(i),
                       style->DisplayFormat->FormatStr);
  }
  // An empty data style name marks a cell without a number format: WriteCellStyle then leaves the
  // reference out and keeps the gaps in a spreadsheet.
  for (Integer i = 0; i < FMatrix->StyleCount(); ++i)
    WriteCellStyle(styles, "ce" + IntToStr(i), i,
                   FMatrix->StyleByIndex(i)->DisplayFormat->Kind == fkNumeric ? "N" + IntToStr(i)
                                                                              : AnsiString());
  if (IsText())
    WriteParagraphStyles(styles);

  TktxXMLItem* graphic = Add(AddStyle(styles, "gr1", "graphic"), "style:graphic-properties");
  const char* const graphicProperties[][2] = {
      {"draw:stroke", "none"},
      {"draw:fill", "none"},
      {"draw:textarea-horizontal-align", "left"},
      {"draw:textarea-vertical-align", "top"},
      {"draw:color-mode", "standard"},
      {"draw:luminance", "0%"},
      {"draw:contrast", "0%"},
      {"draw:gamma", "100%"},
      {"draw:red", "0%"},
      {"draw:green", "0%"},
      {"draw:blue", "0%"},
      {"fo:clip", "rect(0cm 0cm 0cm 0cm)"},
      {"draw:image-opacity", "100%"},
      {"style:mirror", "none"},
  };
  for (const auto& property : graphicProperties)
    graphic->SetAttribute(property[0], property[1]);
}

// One style per distinct column width, in text order of the widths.
void TktxODFExport::WriteColumnStyles(TktxXMLItem* styles) {
  // The set holds the formatted widths, so columns that agree to three decimals share a style.
  // ColumnCount counts edges, one more than there are columns: edges at 0, 77 and 154 give the
  // width "2.000" twice and the single style "co2.000".
  std::set<AnsiString> widths;
  for (Integer i = 1; i < FMatrix->ColumnCount(); ++i)
    widths.insert(Cm(FMatrix->ColumnLeft(i) - FMatrix->ColumnLeft(i - 1)));
  for (const AnsiString& width : widths) {
    TktxXMLItem* column = AddStyle(styles, "co" + width, "table-column");
    TktxXMLItem* properties = Add(column, "style:table-column-properties");
    properties->SetAttribute("fo:break-before", "auto");
    properties->SetAttribute("style:column-width", width + "cm");
  }
}

void TktxODFExport::WriteNumberStyle(TktxXMLItem* item, const AnsiString& name,
                                     const AnsiString& formatStr) {
  item->SetAttribute("style:name", name);
  SetDataStyleLanguage(item);
  TktxXMLItem* number = Add(item, "number:number");
  // "#,##0.00" gives 2 decimal places, at least one integer digit and grouping, so that 0.5 keeps
  // its leading zero. For a format that does not group, the grouping attribute is left out.
  number->SetAttribute("number:decimal-places", DecimalPlaces(formatStr));
  number->SetAttribute("number:min-integer-digits", "1");
  if (GroupsThousands(formatStr))
    number->SetAttribute("number:grouping", "true");
}

// The separators of numbers and dates are the language's: the one the
// default text style has.
void TktxODFExport::SetDataStyleLanguage(TktxXMLItem* item) const {
  item->SetAttribute("number:language", CaseOf(Language, std::tolower));
  item->SetAttribute("number:country", CaseOf(Language, std::toupper));
}

void TktxODFExport::WriteTextProperties(TktxXMLItem* item, const TktxIEMStyle* style) {
  item->SetAttribute("style:font-name", AnsiToUtf8(style->Font->Name()));
  item->SetAttribute("fo:font-size", IntToStr(style->Font->Size()) + "pt");
  const TFontStyles fontStyle = style->Font->Style();
  if (fontStyle.Contains(fsUnderline)) {
    item->SetAttribute("style:text-underline-style", "solid");
    item->SetAttribute("style:text-underline-width", "auto");
    item->SetAttribute("style:text-underline-color", "font-color");
  }
  if (fontStyle.Contains(fsItalic))
    item->SetAttribute("fo:font-style", "italic");
  if (fontStyle.Contains(fsBold))
    item->SetAttribute("fo:font-weight", "bold");
  item->SetAttribute("fo:color", ColorToHtmlHex(style->Font->Color()));
}

void TktxODFExport::WriteParagraphProperties(TktxXMLItem* item, const TktxIEMStyle* style,
                                             bool withGaps) {
  switch (style->HAlign) {
    case haLeft:
      item->SetAttribute("fo:text-align", "start");
      break;
    case haCenter:
      item->SetAttribute("fo:text-align", "center");
      break;
    case haRight:
      item->SetAttribute("fo:text-align", "end");
      break;
    case haBlock:
      break;
  }
  // The gap goes on both sides alike; a GapX of 2 gives 2 / 38.5 = "0.052cm" left and right.
  if (style->GapX != 0 && withGaps) {
    item->SetAttribute("fo:margin-left", Cm(style->GapX) + "cm");
    item->SetAttribute("fo:margin-right", Cm(style->GapX) + "cm");
  }
}

void TktxODFExport::WriteCellStyle(TktxXMLItem* styles, const AnsiString& name, Integer index,
                                   const AnsiString& dataStyle) {
  const TktxIEMStyle* style = FMatrix->StyleByIndex(index);
  TktxXMLItem* cell = AddStyle(styles, name, "table-cell");
  cell->SetAttribute("style:parent-style-name", "Default");
  if (!dataStyle.empty())
    cell->SetAttribute("style:data-style-name", dataStyle);
  // In a text document the font and alignment come from the "p" style of the same index, written
  // by WriteParagraphStyles, and the cell style keeps to the box: background, rotation, borders
  // and vertical alignment.
  if (!IsText()) {
    WriteTextProperties(Add(cell, "style:text-properties"), style);
    // A number or date that does not fit its cell shows as "###" in the
    // spreadsheet: value cells give the gaps' room to their value.
    WriteParagraphProperties(Add(cell, "style:paragraph-properties"), style, dataStyle.empty());
  }
  TktxXMLItem* properties = Add(cell, "style:table-cell-properties");
  properties->SetAttribute("fo:background-color",
                           style->Color == clNone ? "transparent" : ColorToHtmlHex(style->Color));
  properties->SetAttribute("style:repeat-content", "false");
  if (style->Rotation > 0) {
    properties->SetAttribute("style:rotation-angle", IntToStr(style->Rotation));
    properties->SetAttribute("style:rotation-align", "none");
  }
  properties->SetAttribute("style:vertical-align", style->VAlign == vaCenter ? "middle"
                                                   : style->VAlign == vaTop  ? "top"
                                                                             : "bottom");
  // One text serves all four sides, as a style has a single frame width, line and colour. A
  // FrameWidth of 1 gives 1 / 38.5 = "0.026cm", followed by the line style and the colour.
  const AnsiString border = Cm(style->FrameWidth) + "cm " +
                            (style->FrameStyle == fsDouble ? "double" : "solid") + " " +
                            ColorToHtmlHex(style->FrameColor);
  const struct {
    TktxFrameType side;
    const char* name;
  } sides[] = {{ftLeft, "fo:border-left"},
               {ftRight, "fo:border-right"},
               {ftTop, "fo:border-top"},
               {ftBottom, "fo:border-bottom"}};
  for (const auto& side : sides)
    if (style->FrameTyp.Contains(side.side))
      properties->SetAttribute(side.name, border);
  if (style->WordWrap)
    properties->SetAttribute("fo:wrap-option", "wrap");
}

void TktxODFExport::WriteParagraphStyles(TktxXMLItem* styles) {
  AddStyle(styles, "pb", "paragraph")->SetAttribute("style:display", "false");
  for (Integer i = 0; i < FMatrix->StyleCount(); ++i) {
    const TktxIEMStyle* style = FMatrix->StyleByIndex(i);
    // WriteCell names this style by the cell's StyleNumber, so the index has to match that of
    // "ce".
    TktxXMLItem* paragraph = AddStyle(styles, "p" + IntToStr(i), "paragraph");
    paragraph->SetAttribute("style:parent-style-name", "Default");
    TktxXMLItem* text = Add(paragraph, "style:text-properties");
    // Character spacing is in pixels of 1/96 inch, unlike the sizes that go through Cm: a spacing
    // of 1 gives "0.0104in".
    text->SetAttribute("fo:letter-spacing",
                       FloatToFixedStr(4, '.', style->CharSpacing / 96) + "in");
    WriteTextProperties(text, style);
    // A word processor breaks a date or an amount that fills its cell in
    // the middle where the gaps take room from it; the report draws it
    // whole across its gaps. So the paragraphs of a text document have none.
    WriteParagraphProperties(Add(paragraph, "style:paragraph-properties"), style, false);
  }
}

// The height comes from the next row's top, so row + 1 must still be a valid edge; WriteBody stops
// at RowCount - 2 for that. A row of 19.25 pixels gets "ro0.500", or "ro0.500b" when it starts a
// new page, so the two variants never share a style.
AnsiString TktxODFExport::GetRowStyleName(Integer row, bool pageBreak) {
  const AnsiString height = Cm(FMatrix->RowTop(row + 1) - FMatrix->RowTop(row));
  const AnsiString name = "ro" + height + (pageBreak ? "b" : "");
  // The insert both tests and records the name: a style is written on its first use, and later
  // rows of the same height just reuse the name.
  if (!FRowStyles.insert(name).second)
    return name;
  TktxXMLItem* properties =
      Add(AddStyle(FAutomaticStyles, name, "table-row"), "style:table-row-properties");
  properties->SetAttribute("fo:break-before", pageBreak ? "page" : "auto");
  properties->SetAttribute("style:row-height", height + "cm");
  return name;
}

AnsiString TktxODFExport::GetDateCellStyleName(Integer index) {
  const AnsiString name = "ce" + IntToStr(index) + "d";
  if (!FDateCellStyles.insert(index).second)
    return name;
  // The size is 1 right after the first insert, so the date style shared by all date cells is
  // written once, ahead of the first cell style that refers to it.
  if (FDateCellStyles.size() == 1) {
    TktxXMLItem* date = Add(FAutomaticStyles, "number:date-style");
    date->SetAttribute("style:name", kDateStyleName);
    SetDataStyleLanguage(date);
    // The long form gives day and month two digits and the year four: 5 March 2024 shows as
    // 05.03.2024.
    const char* const parts[][2] = {{"number:day", ""},
                                    {"number:text", "."},
                                    {"number:month", ""},
                                    {"number:text", "."},
                                    {"number:year", ""}};
    for (const auto& [element, text] : parts) {
      TktxXMLItem* part = Add(date, element);
      if (*text)
        part->Value = text;
      else
        part->SetAttribute("number:style", "long");
    }
  }
  // Built from the same matrix style as "ce" plus the index, so a date cell keeps its font,
  // colours and borders. The data style name makes WriteCellStyle leave out the gaps.
  WriteCellStyle(FAutomaticStyles, name, index, kDateStyleName);
  return name;
}

// Colour and font style together are the key, searched one by one. The span style sets no font
// name or size; those stay with the enclosing paragraph or cell.
AnsiString TktxODFExport::GetSpanStyleName(TColor color, TFontStyles fontStyle) {
  for (const auto& span : FSpanStyles)
    if (span->Color == color && span->Style == fontStyle)
      return span->Name;
  auto span = std::make_unique<TSpanStyle>();
  span->Color = color;
  span->Style = fontStyle;
  // The list grows by one with each new style and is not shortened while the body is written, so
  // size plus 1 gives a name not yet used: "ss-1", "ss-2" and so on.
  span->Name = "ss-" + IntToStr(Int64(FSpanStyles.size()) + 1);
  // Copied out first, because "span" is empty once it has been moved into the list.
  const AnsiString name = span->Name;
  FSpanStyles.push_back(std::move(span));

  TktxXMLItem* style = AddStyle(FAutomaticStyles, name, "text");
  Add(style, "style:text-properties")->SetAttribute("fo:color", ColorToHtmlHex(color));
  // OpenDocument keeps slant and weight separately for Western, Asian and complex scripts. All
  // three are set, so that a run looks the same whatever script its characters belong to.
  auto addAll = [style](const char* const(&names)[3], const char* value) {
    TktxXMLItem* properties = Add(style, "style:text-properties");
    for (const char* n : names)
      properties->SetAttribute(n, value);
  };
  if (fontStyle.Contains(fsItalic))
    addAll({"fo:font-style", "style:font-style-asian", "style:font-style-complex"}, "italic");
  if (fontStyle.Contains(fsBold))
    addAll({"fo:font-weight", "style:font-weight-asian", "style:font-weight-complex"}, "bold");
  if (fontStyle.Contains(fsUnderline)) {
    TktxXMLItem* properties = Add(style, "style:text-properties");
    properties->SetAttribute("style:text-underline-style", "solid");
    properties->SetAttribute("style:text-underline-width", "auto");
    properties->SetAttribute("style:text-underline-color", "font-color");
  }
  return name;
}
