// The sheet writers of the spreadsheet export: the prepared matrix laid into
// the worksheet cell by cell, or in bulk with each formatting applied once
// to a group of ranges.
#include <algorithm>
#include <cmath>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/MathUtils.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Forms.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxUtils.h"
#include "report/output/ktxExportSupport.h"
#include "report/output/ktxExportXLS.h"
#include "report/output/ktxPictureWriters.h"

namespace {

// Longest text, in characters, that a cell keeps when its text is cut. The per-cell writer cuts by
// it directly, the bulk writer when TruncateLongTexts is set.
constexpr Integer kMaxText = 900;

// Puts line breaks between the lines and none after the last, so an object without lines gives an
// empty text. CleanCellText later takes out the CR, leaving the LF that a cell uses for a line
// break.
WideString ObjectText(const TktxIEMObject* obj) {
  WideString text;
  for (Integer i = 0; i < obj->Lines->Count(); ++i) {
    if (i > 0)
      text += u"\r\n";
    text += obj->Lines->Strings(i);
  }
  return text;
}

AnsiString Replaced(AnsiString text, const AnsiString& from, const AnsiString& to) {
  // An empty search text is found at every position, so the loop below would never end.
  if (from.empty())
    return text;
  // The search goes on behind the inserted text, so a replacement that contains the searched text
  // is not replaced again.
  for (size_t at = text.find(from); at != AnsiString::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

// ---------------------------------------------------------------------------
// Routines

WideString CleanCellText(const WideString& text) {
  WideString result;
  for (char16_t c : text)
    if (c != u'\r')
      result += c;
  // An LF at the end would show as an empty line in a wrapped cell. Breaks inside the text stay:
  // "a", CR LF, CR LF, "b", CR LF becomes "a", LF, LF, "b".
  while (!result.empty() && result.back() == u'\n')
    result.pop_back();
  return result;
}

void ExcelAlignment(TktxHAlign hAlign, TktxVAlign vAlign, Integer& horizontal, Integer& vertical) {
  horizontal = hAlign == haRight    ? xlRight
               : hAlign == haCenter ? xlCenter
               : hAlign == haBlock  ? xlJustify
                                    : xlLeft;
  vertical = vAlign == vaBottom ? xlBottom : vAlign == vaCenter ? xlCenter : xlTop;
}

AnsiString ExcelNumberFormat(const AnsiString& formatStr, const AnsiString& decimalSeparator,
                             const AnsiString& thousandSeparator) {
  if (formatStr.empty())
    return "";
  Integer decimals = 0;
  // Takes the digits between the dot and the closing letter. For "%2.2f" the dot is at 2 and the
  // length is 5, so one character, "2", is read and the result is "0" with two decimals. Without a
  // dot, or with something other than a number there, it is 0.
  if (const size_t dot = formatStr.find('.'); dot != AnsiString::npos)
    decimals = StrToIntDef(formatStr.substr(dot + 1, formatStr.size() - dot - 2), 0);
  const AnsiString tail =
      decimals > 0 ? decimalSeparator + AnsiString(size_t(decimals), '0') : AnsiString();
  switch (formatStr.back()) {
    case 'd':
      return "#" + (decimals > 0 ? decimalSeparator + AnsiString(size_t(decimals), '#') : "");
    case 'f':
      return "0" + tail;
    case 'm':
    case 'n':
      return (thousandSeparator.empty() ? AnsiString("# # #0") : "#" + thousandSeparator + "# #0") +
             tail;
    default:
      return "";
  }
}

Extended TextToNumber(const AnsiString& text) {
  AnsiString source = text;
  // A dot at the end belongs to an abbreviation, not to the number: "5 pcs." would otherwise leave
  // "5." after the letters are dropped.
  if (!source.empty() && source.back() == '.')
    source.pop_back();
  AnsiString number;
  for (char c : source) {
    // Either sign is taken as the decimal separator, so thousand separators have to be removed
    // before the call, as BulkValue does. Blanks, letters and currency signs fall away.
    if (c == ',' || c == '.')
      number += FormatSettings.DecimalSeparator;
    else if ((c >= '0' && c <= '9') || c == '-')
      number += c;
  }
  return StrToFloat(number);
}

Int64 QuantizeHeight(Integer step, Extended height) {
  // For 12.8 points and step 2500, 128000 / 2500 is 51.2, rounded to 51, which gives 127500 or
  // 12.75 points. The whole number lets equal heights be found by exact comparison.
  return Round(Extended(step) * Extended(Round(height * 10000 / step)));
}

Integer SortedObjectPos(const TktxXLSAddressList& list, Integer key) {
  Integer low = 0, high = Integer(list.size()) - 1;
  while (low <= high) {
    const Integer middle = (low + high) / 2;
    const Integer k = list[size_t(middle)].Key;
    // With equal keys any of their places may be returned, which keeps the order when a new entry
    // is inserted there. In keys 1, 3, 3, 7 the key 3 gives 1, and the absent key 5 gives 3, the
    // place before 7.
    if (k == key)
      return middle;
    if (k < key)
      low = middle + 1;
    else
      high = middle - 1;
  }
  return low;
}

// ---------------------------------------------------------------------------
// Parts shared by the writers

void TktxXLSExport::StartProgress(const AnsiString& resourceName, Integer maxValue,
                                  const AnsiString& suffix) {
  StartExportProgress(FProgress.get(), maxValue, GetResources()->Get(resourceName) + suffix);
}

// A row's height on the sheet in points: the bulk writer rounds it to
// quarter points, the per-cell writer caps it at the sheet's tallest row.
Extended TktxXLSExport::RowPoints(Integer row, bool quantized) const {
  // Sheet rows count from 1 and matrix lines from 0, so row r lies between lines r - 1 and r. The
  // row writers compute heights with the same factor, and PrintZoom is right only while they
  // agree.
  const Extended height = (FMatrix->RowTop(row) - FMatrix->RowTop(row - 1)) / 1.315;
  if (quantized)
    return Extended(QuantizeHeight(2500, height)) / 10000;
  return std::min<Extended>(height, 409);
}

// Whether a manual page break goes above the row after the gap that
// follows row r; the page index then moves on to the next page.
bool TktxXLSExport::PageEndsAt(Integer row, Integer& page) const {
  // Looks at one page per call and moves page on when it answers true. Callers therefore start
  // with page 0 and ask for the rows in ascending order, once each.
  if (!PageBreaks || page >= FMatrix->PageCount() ||
      FMatrix->PageBreakAt(page) > FMatrix->RowTop(row))
    return false;
  ++page;
  return true;
}

// The print scale, in per cent, at which the sheet's columns and the rows of
// each page fit the printable area of the first page's paper, so that every
// page prints on one sheet: 100 when they fit as they are, less when a page
// is larger than the first one (a landscape page of a portrait book: the
// sheet has one orientation).
Integer TktxXLSExport::PrintZoom(bool quantized) const {
  const Extended printableWidth = FPaperWidth - FLeftMargin - FRightMargin;
  const Extended printableHeight = FPaperHeight - FTopMargin - FBottomMargin;
  if (printableWidth <= 0 || printableHeight <= 0)
    return 100;
  Extended scale = 1;
  const Integer columns = FMatrix->ColumnCount();
  // One column line bounds no column, so there is no width to fit. With 539 points printable and
  // columns 700 points wide the scale becomes 0.77.
  if (columns > 1) {
    const Extended width = (FMatrix->ColumnLeft(columns - 1) - FMatrix->ColumnLeft(0)) / 1.315;
    scale = std::min(scale, printableWidth / width);
  }
  // Without manual breaks the application breaks the pages where it must.
  Extended tallest = 0, height = 0;
  Integer page = 0, nextPageRow = 0;
  for (Integer r = 1; r < FMatrix->RowCount(); ++r) {
    // The height of the finished page is closed before this row is added to the next one. A break
    // found at row 5 starts the new page at row 7, so the gap row 6 still counts to the old page,
    // just as the row writers place it.
    if (r == nextPageRow) {
      tallest = std::max(tallest, height);
      height = 0;
    }
    if (PageEndsAt(r, page))
      nextPageRow = r + 2;
    height += RowPoints(r, quantized);
  }
  // The last page has no break after it, so its height is still in the running sum and is compared
  // here.
  if (PageBreaks)
    scale = std::min(scale, printableHeight / std::max(tallest, height));
  // Rounded down, since a scale rounded up could push the last row or column onto another sheet.
  // Excel accepts no zoom below 10 per cent.
  return std::clamp(Integer(std::floor(scale * 100)), 10, 100);
}

void TktxXLSExport::WriteColumns(Integer progressMax) {
  StartProgress("ProgressColumns", progressMax);
  // Column c lies between lines c - 1 and c, so there is one column fewer than lines. The division
  // by 8 turns matrix units into the character widths that ColumnWidth takes.
  for (Integer c = 1; c < FMatrix->ColumnCount(); ++c)
    FExcel->SetColumnWidth(c, (FMatrix->ColumnLeft(c) - FMatrix->ColumnLeft(c - 1)) / 8);
}

// One named style "S" + i per matrix style. The bulk writer leaves white and
// colourless fills alone and turns the text by the rotation.
void TktxXLSExport::WriteStyles(bool bulk) {
  StartProgress("ProgressStyles", FMatrix->StyleCount() - (bulk ? 0 : 1));
  // The names follow the matrix's style numbers, which the writers put behind "S" when they assign
  // a style, so this has to run before any cell is formatted.
  const Variant styles = OleGet(OleGet(FExcel->XlApp, "ActiveWorkbook"), "Styles");
  for (Integer i = 0; i < FMatrix->StyleCount(); ++i) {
    const TktxIEMStyle* style = FMatrix->StyleByIndex(i);
    const Variant s = OleCall(styles, "Add", {"S" + IntToStr(i)});
    const Variant font = OleGet(s, "Font");
    const TFontStyles fontStyle = style->Font->Style();
    OleSet(font, "Bold", fontStyle.Contains(fsBold));
    OleSet(font, "Italic", fontStyle.Contains(fsItalic));
    OleSet(font, "Underline", fontStyle.Contains(fsUnderline));
    OleSet(font, "Name", AnsiToWide(style->Font->Name()));
    OleSet(font, "Size", style->Font->Size());
    OleSet(font, "Color", Integer(ColorToRGB(style->Font->Color())));
    if (!bulk || (style->Color != 0xFFFFFF && style->Color != clNone))
      OleSet(OleGet(s, "Interior"), "Color", Integer(ColorToRGB(style->Color)));
    // Excel turns text from -90 to 90 degrees. Rotations up to 90 pass as they are, 270 to 359
    // become -90 to -1, so 315 gives -45, and the angles between stay unturned.
    if (bulk && style->Rotation >= 1 && style->Rotation <= 90)
      OleSet(s, "Orientation", style->Rotation);
    else if (bulk && style->Rotation >= 270 && style->Rotation <= 359)
      OleSet(s, "Orientation", style->Rotation - 360);
    Integer horizontal = 0, vertical = 0;
    ExcelAlignment(style->HAlign, style->VAlign, horizontal, vertical);
    OleSet(s, "VerticalAlignment", vertical);
    OleSet(s, "HorizontalAlignment", horizontal);
    Application->ProcessMessages();
  }
}

// The picture goes to a file the application inserts at the current range's
// first cell (selected for it), with the object's size; the bulk writer
// moves it one point right and down.
void TktxXLSExport::WritePicture(TktxIEMObject* obj, bool nudge) {
  // Leaves before the count is raised: the count has to match the number of pictures on the sheet,
  // because it is used as an index below.
  if (!obj->Bitmap && obj->Vector->Width() < 1)
    return;
  ++FPictureCount;
  const AnsiString file = ChangeFileExt(NewTempFileName(), ".png");
  // Noted before the file is written, so that Finish also deletes it when writing or inserting
  // fails.
  FPictureFiles.push_back(file);
  // With ExportEMF a vector picture that has a width is preferred, otherwise the bitmap. If the
  // choice falls on a missing bitmap, the vector is used after all.
  TGraphic* picture = ExportEMF && obj->Vector->Width() > 0
                          ? static_cast<TGraphic*>(obj->Vector.get())
                          : obj->Bitmap.get();
  if (!picture)
    picture = obj->Vector.get();
  SaveGraphicToFile(picture, file, gpPNG);
  OleCall(FExcel->XlRange, "Select");
  OleCall(OleGet(FExcel->XlSheet, "Pictures"), "Insert", {file});
  const Variant inserted = OleGet(FExcel->XlSheet, "Pictures", {FPictureCount});
  if (nudge) {
    OleSet(inserted, "Left", Double(OleGet(inserted, "Left")) + 1);
    OleSet(inserted, "Top", Double(OleGet(inserted, "Top")) + 1);
  }
  const TktxExtRect r = FMatrix->ObjectBounds(obj);
  // Matrix units are divided by 1.38 here, not by the 1.315 used for rows, so a picture comes out
  // slightly smaller than the cells it lies on.
  OleSet(inserted, "Width", Double((r.Right - r.Left) / 1.38));
  OleSet(inserted, "Height", Double((r.Bottom - r.Top) / 1.38));
}

// ---------------------------------------------------------------------------
// Per-cell writer

void TktxXLSExport::WriteRowsPerCell() {
  StartProgress("ProgressRows", FMatrix->RowCount() - 1);
  Integer page = 0;
  for (Integer r = 1; r < FMatrix->RowCount(); ++r) {
    if (ExportProgressCancelled(FProgress.get()))
      break;
    // SetRowHeight caps the value at 409 points, as RowPoints does for this writer, so the print
    // scale is computed from the heights really set.
    FExcel->SetRowHeight(r, (FMatrix->RowTop(r) - FMatrix->RowTop(r - 1)) / 1.315);
    if (PageEndsAt(r, page))
      OleSet(OleGet(FExcel->XlSheet, "Rows", {r + 2}), "PageBreak", xlPageBreakManual);
  }
}

void TktxXLSExport::WriteSheetPerCell() {
  FExcel->SetPageSetup(FOrientation, FLeftMargin, FRightMargin, FTopMargin, FBottomMargin);
  FExcel->SetPaper(FPaperSize, PrintZoom(false));
  if (ShowProgress)
    FProgress = std::make_unique<TktxProgress>(nullptr);
  WriteRowsPerCell();
  WriteColumns(FMatrix->ColumnCount() - 1);
  WriteStyles(false);
  const Integer rows = FMatrix->RowCount(), columns = FMatrix->ColumnCount();
  // Texts are gathered in a zero-based array and handed over in one call at the end, which saves
  // an automation call per cell. The bounds are kept from going negative for an empty matrix.
  Variant values =
      VarArrayCreate({0, std::max(rows - 1, 0), 0, std::max(columns - 1, 0)}, varOleStr);
  StartProgress("ProgressObjects", rows);
  for (Integer r = 1; r <= rows && !ExportProgressCancelled(FProgress.get()); ++r)
    for (Integer c = 1; c <= columns; ++c) {
      const Integer k = FMatrix->CellAt(c - 1, r - 1);
      if (k == -1)
        continue;
      TktxIEMObject* obj = FMatrix->ObjectByIndex(k);
      // An object that spans several cells is found again in each of them. Going by rows and then
      // columns meets its top left cell first, and the mark makes the others pass over it.
      if (obj->Written != 0)
        continue;
      obj->Written = 1;
      Integer x, y, dx, dy;
      FMatrix->PlacementOf(k, x, y, dx, dy);
      FExcel->SetRange(c, r, dx, dy);
      // Pictures take no style, merging, frame or text; they are laid over the range just set.
      if (!obj->HasText) {
        WritePicture(obj, false);
        continue;
      }
      if (ExportStyles)
        OleSet(FExcel->XlRange, "Style", "S" + IntToStr(obj->StyleNumber));
      if (MergeCells && (dx > 1 || dy > 1)) {
        // The cells are still empty when they are merged, so no content is lost; the text arrives
        // later through the array, at the top left cell.
        FExcel->SetRange(c, r, dx, dy);
        FExcel->MergeRange();
      }
      if (ExportStyles && obj->StyleRef)
        FExcel->SetRangeBorders(Integer(obj->StyleRef->FrameTyp.Bits().to_ulong()));
      VarArrayPut(values, CleanCellText(ObjectText(obj)).substr(0, kMaxText), {r - 1, c - 1});
    }
  // A report without objects has no cells to fill.
  if (columns > 1 && rows > 1) {
    // The lines bound one row and one column fewer than their count, so the range leaves out the
    // last of each.
    FExcel->SetRange(1, 1, columns - 1, rows - 1);
    OleSet(FExcel->XlRange, "Value", values);
  }
  // Needed for the LF characters in the texts to show as separate lines. It comes after the
  // styles, because an assigned style brings its own wrapping setting.
  OleSet(OleGet(FExcel->XlSheet, "Cells"), "WrapText", true);
  FProgress.reset();
}

// ---------------------------------------------------------------------------
// Bulk writer

// Row heights rounded to quarter points and grouped: the most common height
// is set for all rows at once, the others per group of equal heights.
void TktxXLSExport::WriteRowsBulk() {
  // A key is an index into heights and uses, handed out in the order the heights first appear. Row
  // 1 therefore has key 0, the value runKey starts with.
  std::vector<Int64> heights;
  std::vector<Integer> uses;
  TktxXLSAddressList ranges;
  Integer page = 0, common = 0, runKey = 0;
  AnsiString runStart = "A1";
  StartProgress("ProgressRows", FMatrix->RowCount(), " - 1");
  for (Integer r = 1; r < FMatrix->RowCount(); ++r) {
    if (ExportProgressCancelled(FProgress.get()))
      break;
    if (PageEndsAt(r, page))
      OleSet(OleGet(FExcel->XlSheet, "Rows", {r + 2}), "PageBreak", xlPageBreakManual);
    const Int64 h = QuantizeHeight(2500, (FMatrix->RowTop(r) - FMatrix->RowTop(r - 1)) / 1.315);
    auto found = std::find(heights.begin(), heights.end(), h);
    const Integer key = Integer(found - heights.begin());
    if (found == heights.end()) {
      heights.push_back(h);
      uses.push_back(1);
    } else {
      ++uses[size_t(key)];
    }
    // A height takes over only when it is used more often, so on a tie the one that led before
    // stays.
    if (uses[size_t(key)] > uses[size_t(common)])
      common = key;
    // Keeps the ranges in key order, so that SetRowHeights finds those of one height next to each
    // other and can join them.
    auto insert = [&](const AnsiString& address, Integer k) {
      ranges.insert(ranges.begin() + SortedObjectPos(ranges, k), TktxXLSAddress{address, k});
    };
    // A change of height closes the run above. Keys 0, 0, 1, 0 for rows 1 to 4 give A1:A2 with key
    // 0, then A3 with key 1, and the last run is A4.
    if (r > 1 && key != runKey) {
      const AnsiString last = "A" + IntToStr(r - 1);
      insert(runStart == last ? runStart : runStart + ":" + last, runKey);
      runStart = "A" + IntToStr(r);
      runKey = key;
    }
    // No further row follows to close the last run, so it is closed here.
    if (r == FMatrix->RowCount() - 1)
      insert(runStart + ":A" + IntToStr(r), key);
  }
  std::vector<Extended> points;
  for (Int64 h : heights)
    points.push_back(Extended(h) / 10000);
  FExcel->SetRowHeights(ranges, points, FProgress.get(), FMatrix->RowCount(), common);
}

// The value of a cell: text with a leading apostrophe, or for numeric
// formats a number (its number format collected for the group pass).
Variant TktxXLSExport::BulkValue(TktxIEMObject* obj, Integer column, Integer row,
                                 std::vector<AnsiString>& numberFormats) {
  WideString text = CleanCellText(ObjectText(obj));
  // The cut comes before the conversion, so a numeric text would be shortened in the same way.
  if (TruncateLongTexts && text.size() > size_t(kMaxText))
    text.resize(kMaxText);
  const TktxFormat* format = obj->StyleRef ? obj->StyleRef->DisplayFormat.get() : nullptr;
  // The apostrophe tells the application to take the entry as text, so that "007" keeps its zeros
  // and "=A1" does not become a formula.
  if (AsText || !format || format->Kind == fkText)
    return Variant(u"'" + text);
  // Formats of other kinds go without an apostrophe, and the application decides what the text
  // means.
  if (format->Kind != fkNumeric || text.empty())
    return Variant(text);
  const AnsiString thousand = format->ThousandSeparator.empty()
                                  ? AnsiString(1, FormatSettings.ThousandSeparator)
                                  : format->ThousandSeparator;
  const AnsiString decimal = format->DecimalSeparator.empty()
                                 ? AnsiString(1, FormatSettings.DecimalSeparator)
                                 : format->DecimalSeparator;
  // Thousands are removed before the decimal separator is turned into a dot. With "." and "," as
  // separators "1.234,50" becomes "1234,50" and then "1234.50"; in the other order the decimal dot
  // would be removed too.
  const AnsiString value = Replaced(Replaced(WideToAnsi(text), thousand, ""), decimal, ".");
  // A dash or another text without digits in an amount's place stays text.
  if (value.find_first_of("0123456789") == AnsiString::npos)
    return Variant(u"'" + text);
  // Noted just for cells that really become numbers, as "format=address", the form
  // SetNumberFormats splits again.
  if (!format->FormatStr.empty())
    numberFormats.push_back(ExcelNumberFormat(format->FormatStr, decimal, thousand) + "=" +
                            CellName(column, row));
  return Variant(Double(TextToNumber(value)));
}

void TktxXLSExport::WriteSheetBulk() {
  FExcel->SetPageSetup(FOrientation, FLeftMargin, FRightMargin, FTopMargin, FBottomMargin);
  FExcel->SetPaper(FPaperSize, PrintZoom(true));
  if (ShowProgress)
    FProgress = std::make_unique<TktxProgress>(nullptr);
  WriteRowsBulk();
  WriteColumns(FMatrix->ColumnCount());
  WriteStyles(true);
  const Integer rows = FMatrix->RowCount(), columns = FMatrix->ColumnCount();
  // Variants instead of strings, since numbers and texts are mixed here. The array counts from 1,
  // so cells are stored under their own row and column.
  Variant values = VarArrayCreate({1, std::max(rows, 1), 1, std::max(columns, 1)}, varVariant);
  TktxXLSAddressList styles, borders, merges;
  std::vector<AnsiString> numberFormats;
  StartProgress("ProgressObjects", rows);
  for (Integer r = 1; r <= rows && !ExportProgressCancelled(FProgress.get()); ++r)
    for (Integer c = 1; c <= columns; ++c) {
      const Integer k = FMatrix->CellAt(c - 1, r - 1);
      if (k == -1)
        continue;
      TktxIEMObject* obj = FMatrix->ObjectByIndex(k);
      if (obj->Written != 0)
        continue;
      obj->Written = 1;
      Integer x, y, dx, dy;
      FMatrix->PlacementOf(k, x, y, dx, dy);
      const AnsiString address = dx == 1 && dy == 1
                                     ? CellName(c, r)
                                     : CellName(c, r) + ":" + CellName(c + dx - 1, r + dy - 1);
      // Formatting is collected by address instead of being applied at once. The number is both
      // the sort key and the style's name, so objects of one style end up in few calls.
      if (ExportStyles)
        styles.insert(styles.begin() + SortedObjectPos(styles, obj->StyleNumber),
                      {address, obj->StyleNumber});
      // All merges share the key 0, so they are joined by address length alone and need no
      // sorting.
      if (MergeCells && (dx > 1 || dy > 1))
        merges.push_back({address, 0});
      const Integer sides = obj->StyleRef ? Integer(obj->StyleRef->FrameTyp.Bits().to_ulong()) : 0;
      if (ExportStyles && sides != 0)
        borders.insert(borders.begin() + SortedObjectPos(borders, sides), {address, sides});
      if (obj->HasText) {
        VarArrayPut(values, BulkValue(obj, c, r, numberFormats), {r, c});
      } else {
        // WritePicture inserts at the current range, so the range has to be set first.
        FExcel->SetRange(c, r, dx, dy);
        WritePicture(obj, true);
      }
    }
  // Styles go before borders and number formats, because a style assigned later would replace what
  // those have set on the same cells.
  if (ExportStyles) {
    FExcel->ApplyRangeGroups(styles, 0, FProgress.get());
    FExcel->ApplyRangeGroups(borders, 1, FProgress.get());
    FExcel->SetNumberFormats(numberFormats, FProgress.get());
  }
  if (MergeCells)
    FExcel->ApplyRangeGroups(merges, 2, FProgress.get());
  // Comes after the merging, while the merged cells are still empty. After a cancel the values
  // gathered until then are written all the same.
  if (columns > 0 && rows > 0) {
    FExcel->SetRange(1, 1, columns, rows);
    OleSet(FExcel->XlRange, "Value", values);
  }
  OleSet(OleGet(FExcel->XlSheet, "Cells"), "WrapText", true);
  FProgress.reset();
}
