// The body of content.xml for the OpenDocument export: one table per page
// (or one for the whole report), a table row per matrix row, spanned and
// covered cells, paragraphs, float and date cells and picture frames.
#include "platform/runtime/CodePages.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxUtils.h"
#include "report/output/ktxExportODF.h"
#include "report/output/ktxExportSupport.h"
#include "report/output/ktxTaggedText.h"

namespace {

TktxXMLItem* AddTableItem(TktxXMLItem* parent, const AnsiString& name) {
  TktxXMLItem* item = parent->AddNewChild();
  item->Name = name;
  return item;
}

// CR LF stands between the lines and not behind the last: "a" and "b" give "a", CR LF, "b".
// EscapeXmlText and TaggedLines then drop the LF, and SplitLines cuts at the CR that is left.
WideString JoinedLines(const TktxWideStrings* lines) {
  WideString text;
  for (Integer i = 0; i < lines->Count(); ++i) {
    if (i > 0)
      text += u"\r\n";
    text += lines->Strings(i);
  }
  return text;
}

// A final CR LF removed, the XML specials escaped and LF dropped, so that CR
// alone separates the lines.
WideString EscapeXmlText(const WideString& text) {
  // One final CR LF is removed, not all of them: a text that ends in two keeps one, and SplitLines
  // turns that into an empty last line.
  const WideString body = text.ends_with(u"\r\n") ? text.substr(0, text.size() - 2) : text;
  WideString result;
  for (char16_t c : body) {
    switch (c) {
      case u'&':
        result += u"&amp;";
        break;
      case u'"':
        result += u"&quot;";
        break;
      case u'<':
        result += u"&lt;";
        break;
      case u'>':
        result += u"&gt;";
        break;
      case u'\n':
        break;
      default:
        result += c;
    }
  }
  return result;
}

// The line breaks of a tagged text, before its tags are read: a final CR LF
// removed and LF dropped.
WideString TaggedLines(const WideString& text) {
  const WideString body = text.ends_with(u"\r\n") ? text.substr(0, text.size() - 2) : text;
  WideString result;
  for (char16_t c : body)
    if (c != u'\n')
      result += c;
  return result;
}

WideString TabsToMarkup(const WideString& text) {
  // Has to run after EscapeXmlText, which would escape the markup added here, and before
  // StripControlChars, which would drop the tabs.
  WideString result;
  for (char16_t c : text)
    if (c == u'\t')
      result += u"<text:tab/>";
    else
      result += c;
  return result;
}

WideString StripControlChars(const WideString& text) {
  WideString result;
  // XML 1.0 does not allow most characters below 32, even escaped. CR has to survive, because
  // SplitLines still cuts at it.
  for (char16_t c : text)
    if (c >= 32 || c == u'\r' || c == u'\n')
      result += c;
  return result;
}

WideString WithoutLineBreaks(const WideString& text) {
  WideString result;
  for (char16_t c : text)
    if (c != u'\r' && c != u'\n')
      result += c;
  return result;
}

std::vector<WideString> SplitLines(const WideString& text) {
  std::vector<WideString> lines;
  // An empty text gives no lines at all, and so a cell without paragraphs; the code below would
  // return one empty line.
  if (text.empty())
    return lines;
  size_t start = 0;
  for (size_t at; (at = text.find(u'\r', start)) != WideString::npos; start = at + 1)
    lines.push_back(text.substr(start, at - start));
  // The rest behind the last CR is a line even when it is empty: "a" and a CR give "a" and an
  // empty line.
  lines.push_back(text.substr(start));
  return lines;
}

// The count must be at least 1. A text:s without a count stands for one blank, so the attribute is
// needed from 2 on.
WideString BlankMarkup(size_t count) {
  if (count == 1)
    return u"<text:s/>";
  return u"<text:s text:c=\"" + AnsiToWide(IntToStr(Int64(count))) + u"\"/>";
}

}  // namespace

WideString SpacesToMarkup(const WideString& text) {
  WideString result;
  for (size_t i = 0; i < text.size();) {
    if (text[i] != u' ') {
      result += text[i++];
      continue;
    }
    size_t run = 0;
    while (i + run < text.size() && text[i + run] == u' ')
      ++run;
    // Start and end are those of the whole text passed in. Two blanks, "a", two blanks, "b" and
    // one blank become a text:s for 2, "a", a plain blank and a text:s for 1, "b", and a text:s
    // for 1.
    const bool atStart = i == 0;
    const bool atEnd = i + run == text.size();
    if (atStart || (atEnd && run == 1)) {
      result += BlankMarkup(run);
    } else {
      result += u' ';
      if (run > 1)
        result += BlankMarkup(run - 1);
    }
    i += run;
  }
  return result;
}

// The decimal separator is the format's own when it names one: the
// system's may then group the thousands ("1,234.50").
AnsiString OdfNumberValue(const WideString& text, const AnsiString& decimalSeparator) {
  // "1,234.50" gives "1234.50" when the format names "." as its separator: the comma is neither a
  // digit nor the separator and is dropped. With an empty separator, or one longer than a
  // character, the system's is used.
  const char16_t decimal = decimalSeparator.size() == 1
                               ? AnsiToWide(decimalSeparator)[0]
                               : char16_t(Byte(FormatSettings.DecimalSeparator));
  AnsiString value;
  for (char16_t c : text) {
    if (c == u'-' || (c >= u'0' && c <= u'9'))
      value += char(c);
    else if (c == decimal)
      value += '.';
  }
  return value;
}

bool TktxODFExport::IsRowEmpty(Integer row) const {
  for (Integer c = 0; c < FMatrix->ColumnCount(); ++c)
    if (FMatrix->CellAt(c, row) != -1)
      return false;
  return true;
}

void TktxODFExport::WriteBody(TktxXMLItem* body) {
  TktxXMLItem* content = AddTableItem(body, IsText() ? "office:text" : "office:spreadsheet");
  if (IsText())
    content->SetAttribute("text:use-soft-page-breaks", "true");
  // RowCount counts row edges, one more than there are rows: 5 edges bound the rows 0 to 3.
  const Integer lastRow = FMatrix->RowCount() - 2;
  Integer page = 0, first = 0;
  bool cancelled = false;
  if (!SingleSheet && FMatrix->RowCount() >= 2)
    for (Integer row = 0; row <= lastRow && !cancelled; ++row)
      if (page < FMatrix->PageCount() && FMatrix->RowTop(row) >= FMatrix->PageBreakAt(page)) {
        // Each table starts a sheet through its style's master page; a
        // page-break paragraph after a table that fills its sheet would
        // spill onto a blank sheet of its own.
        WriteTable(AddTableItem(content, "table:table"), first, page, row - 1);
        cancelled = ExportProgressCancelled(FProgress.get());
        ++page;
        first = row;
      }
  // A cancelled export keeps the tables written so far.
  if (!cancelled)
    WriteTable(AddTableItem(content, "table:table"), SingleSheet ? 0 : first,
               SingleSheet ? 0 : page, lastRow);
  if (IsText())
    AddTableItem(content, "text:p")->SetAttribute("text:style-name", "docend");
  ExportProgressCancelled(FProgress.get());
}

void TktxODFExport::WriteTable(TktxXMLItem* item, Integer firstRow, Integer pageIndex,
                               Integer lastRow) {
  // Empty rows are cut at both ends of the page, not between its cells. The range test comes
  // first, so that a page of nothing but empty rows ends with lastRow below firstRow, and the
  // table then has no rows.
  while (lastRow >= firstRow && IsRowEmpty(lastRow))
    --lastRow;
  while (lastRow >= firstRow && IsRowEmpty(firstRow))
    ++firstRow;
  item->SetAttribute("table:name", AnsiToUtf8("Страница "_a + IntToStr(pageIndex + 1)));
  item->SetAttribute("table:style-name", "ta" + IntToStr(PageLayoutOf(pageIndex) + 1));
  item->SetAttribute("table:print", "false");
  // The columns the page's cells take, not those of a wider page.
  const Integer lastColumn = LastColumnOf(firstRow, lastRow);
  // The name has to match the text WriteColumnStyles made from Cm, down to the third decimal.
  for (Integer c = 0; c <= lastColumn; ++c)
    AddTableItem(item, "table:table-column")
        ->SetAttribute(
            "table:style-name",
            "co" + FloatToFixedStr(3, '.',
                                   (FMatrix->ColumnLeft(c + 1) - FMatrix->ColumnLeft(c)) / 38.5));
  // Matters for a single sheet, whose table runs across all pages: each break passed marks one row
  // and moves on to the next page. In a table for one page the rows lie before that page's break,
  // so none is marked.
  Integer page = pageIndex;
  for (Integer row = firstRow; row <= lastRow; ++row) {
    const bool pageBreak = ExportPageBreaks && page < FMatrix->PageCount() &&
                           FMatrix->PageBreakAt(page) <= FMatrix->RowTop(row);
    WriteRow(AddTableItem(item, "table:table-row"), row, lastColumn, pageBreak);
    if (pageBreak)
      ++page;
  }
}

Integer TktxODFExport::LastColumnOf(Integer firstRow, Integer lastRow) const {
  // The search runs from the right and stops at the best column so far, so each row can just raise
  // the result: cells ending at column 2, then 5, then 3 give 5. Without any cell the answer is 0,
  // which still gives the table one column.
  Integer last = 0;
  for (Integer row = firstRow; row <= lastRow; ++row)
    for (Integer c = FMatrix->ColumnCount() - 2; c > last; --c)
      if (FMatrix->CellAt(c, row) != -1) {
        last = c;
        break;
      }
  return last;
}

void TktxODFExport::WriteRow(TktxXMLItem* item, Integer row, Integer lastColumn, bool pageBreak) {
  item->SetAttribute("table:style-name", GetRowStyleName(row, pageBreak));
  Integer covered = 0;
  // Adjacent covered cells are gathered into one element with a repeat count. The gathered cells
  // have to be written before any other cell and at the row's end, or the following cells would
  // move to the wrong columns.
  auto flush = [&] {
    if (covered == 0)
      return;
    TktxXMLItem* cell = AddTableItem(item, "table:covered-table-cell");
    cell->SetAttribute("table:style-name", "ceb");
    if (covered > 1)
      cell->SetAttribute("table:number-columns-repeated", IntToStr(covered));
    covered = 0;
  };
  for (Integer c = 0; c <= lastColumn; ++c) {
    const Integer index = FMatrix->CellAt(c, row);
    if (index == -1) {
      flush();
      AddTableItem(item, "table:table-cell");
      continue;
    }
    TktxIEMObject* obj = FMatrix->ObjectByIndex(index);
    // Rows run downwards and columns to the right, so an object is met first at its top left cell
    // and is written there; its other cells are covered. An object of 3 columns and 2 rows gives a
    // cell and 2 covered ones, then 3 covered ones in the next row. Nothing here resets the mark,
    // so the matrix can be written once.
    if (obj->Written) {
      ++covered;
      continue;
    }
    flush();
    obj->Written = 1;
    Integer x, y, dx, dy;
    FMatrix->PlacementOf(index, x, y, dx, dy);
    WriteCell(AddTableItem(item, "table:table-cell"), obj, dx, dy);
  }
  flush();
}

// The cases are tried in order, and the first that fits ends the method: picture, blank amount,
// number, date, and last plain, linked or tagged text.
void TktxODFExport::WriteCell(TktxXMLItem* item, TktxIEMObject* obj, Integer colSpan,
                              Integer rowSpan) {
  if (obj->StyleNumber != -1)
    item->SetAttribute("table:style-name", "ce" + IntToStr(obj->StyleNumber));
  if (colSpan > 1 || rowSpan > 1) {
    item->SetAttribute("table:number-columns-spanned", IntToStr(colSpan));
    item->SetAttribute("table:number-rows-spanned", IntToStr(rowSpan));
  }
  if (!obj->HasText) {
    // In a text document a frame has to sit in a paragraph, while a spreadsheet cell takes it
    // directly.
    if (obj->Bitmap || obj->Vector->Width() > 0)
      WritePicture(IsText() ? AddTableItem(item, "text:p") : item, obj);
    return;
  }
  const AnsiString paragraphStyle = "p" + IntToStr(obj->StyleNumber);
  const WideString escaped = EscapeXmlText(JoinedLines(obj->Lines.get()));
  // The order is fixed: the text is escaped before markup is added to it, and control characters
  // go last, when the tabs have already become markup.
  const WideString text = StripControlChars(TabsToMarkup(SpacesToMarkup(escaped)));
  const TktxFormat* format = obj->StyleRef ? obj->StyleRef->DisplayFormat.get() : nullptr;
  const AnsiString number = format && format->Kind == fkNumeric
                                ? OdfNumberValue(escaped, format->DecimalSeparator)
                                : AnsiString();
  // An amount the form leaves blank stays an empty cell; a dash or another
  // text without digits in an amount's place is written as text.
  if (format && format->Kind == fkNumeric && Trim(WideToAnsi(escaped)).empty())
    return;
  // Needs a digit, since a lone "-" passes OdfNumberValue as well. The cell carries the number
  // twice: "1234.50" as the value to compute with and the report's own text in the paragraph.
  if (number.find_first_of("0123456789") != AnsiString::npos) {
    item->SetAttribute("office:value-type", "float");
    item->SetAttribute("office:value", number);
    TktxXMLItem* paragraph = AddTableItem(item, "text:p");
    if (IsText())
      paragraph->SetAttribute("text:style-name", paragraphStyle);
    paragraph->Value = Utf8Encode(WithoutLineBreaks(text));
    return;
  }
  const bool link = !obj->URL.empty() && obj->URL[0] != '#' && obj->URL[0] != '@';
  // A date the spreadsheet can compute with, shown as written.
  TDateTime date = 0;
  // Tagged and linked texts are left to the string case, which can write spans and links. A style
  // number is needed because the date style is derived from that cell style.
  if (!IsText() && !obj->TaggedText && !link && obj->StyleNumber != -1 &&
      ReadCellDate(JoinedLines(obj->Lines.get()), date)) {
    item->SetAttribute("table:style-name", GetDateCellStyleName(obj->StyleNumber));
    item->SetAttribute("office:value-type", "date");
    item->SetAttribute("office:date-value", FormatDateTime("yyyy-mm-dd", date));
    AddTableItem(item, "text:p")->Value = Utf8Encode(WithoutLineBreaks(text));
    return;
  }
  item->SetAttribute("office:value-type", "string");
  // Tagged text goes on with its tags unescaped, so that WriteSpans can read them; it escapes the
  // characters run by run afterwards.
  const WideString lines = obj->TaggedText ? TaggedLines(JoinedLines(obj->Lines.get())) : text;
  for (const WideString& line : SplitLines(lines)) {
    TktxXMLItem* paragraph = AddTableItem(item, "text:p");
    if (IsText())
      paragraph->SetAttribute("text:style-name", paragraphStyle);
    // From here on "paragraph" is the link element, so the text or spans below land inside the
    // link.
    if (link) {
      paragraph = AddTableItem(paragraph, "text:a");
      paragraph->SetAttribute("xlink:href", AnsiToUtf8(obj->URL));
    }
    if (obj->TaggedText)
      WriteSpans(paragraph, obj, line);
    else
      paragraph->Value = Utf8Encode(line);
  }
}

// Runs of one colour and style, each a span of its own text style. The
// characters left after the tags are escaped and their blanks and tabs
// turned into markup here, so that the tag parser saw the tags themselves.
void TktxODFExport::WriteSpans(TktxXMLItem* item, TktxIEMObject* obj, const WideString& line) {
  const TFont* font = obj->StyleRef ? obj->StyleRef->Font.get() : nullptr;
  const std::vector<TktxTaggedChar> chars =
      TaggedChars(line, true, font ? font->Color() : clBlack, font ? font->Style() : TFontStyles{});
  // The inner loop takes at least the character at "start", so each pass moves on. Three red
  // characters followed by two black ones give two spans.
  for (size_t start = 0; start < chars.size();) {
    size_t end = start;
    WideString run;
    while (end < chars.size() && chars[end].Color == chars[start].Color &&
           chars[end].Style == chars[start].Style)
      run += chars[end++].Char;
    TktxXMLItem* span = AddTableItem(item, "text:span");
    span->SetAttribute("text:style-name", GetSpanStyleName(chars[start].Color, chars[start].Style));
    // Each run is converted by itself, so a single blank at its edge counts as start or end and
    // becomes a text:s: the run "a " keeps its blank in front of the next span.
    span->Value = Utf8Encode(StripControlChars(TabsToMarkup(SpacesToMarkup(EscapeXmlText(run)))));
    start = end;
  }
}

void TktxODFExport::WritePicture(TktxXMLItem* item, TktxIEMObject* obj) {
  // The count is raised at the end of the method, so file and frame share one number, starting at
  // "Pic0" and "Picture0".
  const AnsiString number = IntToStr(FPictureCount);
  const AnsiString name = "Pic" + number + "." + PictureTypeExt(PictureType);
  // The vector picture is preferred where it has an area; otherwise the bitmap is saved. The
  // pointer is borrowed, and the object keeps its picture.
  TGraphic* picture = obj->Vector->Width() > 0 && obj->Vector->Height() > 0
                          ? static_cast<TGraphic*>(obj->Vector.get())
                          : obj->Bitmap.get();
  SaveGraphicToFile(picture, FTempFolder + "Pictures/" + name, PictureType);
  FPictureNames.push_back(name);
  const TktxExtRect r = FMatrix->ObjectBounds(obj);
  TktxXMLItem* frame = AddTableItem(item, "draw:frame");
  frame->SetAttribute("draw:z-index", "0");
  frame->SetAttribute("draw:name", "Picture" + number);
  frame->SetAttribute("draw:style-name", "gr1");
  frame->SetAttribute("draw:text-style-name", "P1");
  // The same 38.5 pixels per centimetre as for columns and rows, so the picture matches the cells
  // it covers.
  frame->SetAttribute("svg:width", FloatToFixedStr(3, '.', (r.Right - r.Left) / 38.5) + "cm");
  frame->SetAttribute("svg:height", FloatToFixedStr(3, '.', (r.Bottom - r.Top) / 38.5) + "cm");
  frame->SetAttribute("svg:x", "0cm");
  frame->SetAttribute("svg:y", "0cm");
  TktxXMLItem* image = AddTableItem(frame, "draw:image");
  image->SetAttribute("xlink:href", "Pictures/" + name);
  image->SetAttribute("xlink:type", "simple");
  image->SetAttribute("xlink:show", "embed");
  image->SetAttribute("text:anchor-type", "frame");
  image->SetAttribute("xlink:actuate", "onLoad");
  ++FPictureCount;
}
