// The spreadsheet application the spreadsheet export drives, as an
// automation object of our own: "Excel.Application" in the automation class
// registry. It records the one workbook the export fills (values, column
// widths, row heights, named styles, borders, merges, number formats, page
// set-up, page breaks and pictures) and saves it as an Office Open XML
// workbook package, pictures included, that common spreadsheet programs
// open.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <vector>

#include "platform/runtime/OleAuto.h"
#include "platform/ui/Graphics.h"

// One rectangle of cells, 1-based and inclusive.
struct TXlsArea {
  Integer Top = 1, Left = 1, Bottom = 1, Right = 1;
};

// A named cell style as the export defines it.
struct TXlsStyle {
  AnsiString Name;
  bool Bold = false, Italic = false, Underline = false;
  WideString FontName = u"Arial";
  Integer FontSize = 10;
  TColor FontColor = 0;
  std::optional<TColor> Interior;
  std::optional<Integer> Orientation;
  Integer HorizontalAlignment = 0;
  Integer VerticalAlignment = 0;
};

struct TXlsCell {
  Variant Value;
  AnsiString Style;
  // The border sides: 1 left, 2 right, 4 top, 8 bottom.
  Integer Borders = 0;
  AnsiString NumberFormat;
};

// A picture lies over the sheet from a point inside its anchor cell
// (offsets in points), with its size in points.
struct TXlsPicture {
  AnsiString FileName;
  Integer Row = 1, Column = 1;
  Extended OffsetX = 0, OffsetY = 0, Width = 0, Height = 0;
};

// What the application has recorded of its workbook.
class TXlsWorkbook {
 public:
  std::map<std::pair<Integer, Integer>, TXlsCell> Cells;
  std::map<Integer, Extended> ColumnWidths;
  std::map<Integer, Extended> RowHeights;
  std::vector<TXlsArea> Merges;
  std::vector<TXlsStyle> Styles;
  std::set<Integer> PageBreaks;
  Extended LeftMargin = 0, RightMargin = 0, TopMargin = 0, BottomMargin = 0;
  Integer Orientation = 1;
  // The paper by the printers' numbering (9 A4); 0 leaves the program's
  // default.
  Integer PaperSize = 0;
  // The print scale in per cent.
  Integer Zoom = 100;
  bool Gridlines = true;
  bool WrapText = false;
  std::vector<TXlsPicture> Pictures;
  // The cell selected last: inserted pictures go there.
  Integer ActiveRow = 1, ActiveColumn = 1;
  AnsiString SavedAs;

  TXlsCell& Cell(Integer row, Integer column) { return Cells[{row, column}]; }
  TXlsStyle* FindStyle(const AnsiString& name);
  // Where a column or row starts on the sheet, in points: columns are
  // 8 / 1.315 points to a character of width (the measure the export sizes
  // them in), rows as high as recorded, 8.43 characters and 12.75 points by
  // default.
  Extended ColumnLeft(Integer column) const;
  Extended RowTop(Integer row) const;
  // A picture's position on the sheet in points; setting it moves the
  // picture's anchor to the cell under the point.
  Extended PictureLeft(const TXlsPicture& picture) const;
  Extended PictureTop(const TXlsPicture& picture) const;
  void SetPictureLeft(TXlsPicture& picture, Extended left) const;
  void SetPictureTop(TXlsPicture& picture, Extended top) const;
  // The workbook as an Office Open XML package: one sheet, its styles and
  // its pictures (copied from their files, which must exist until then).
  void SaveAs(const AnsiString& fileName);
};

// Registers the application under "Excel.Application" (again after an
// unregistration).
void RegisterSpreadsheetApplication();
// The workbook of the application object last created, for those who look
// at what an export recorded.
TXlsWorkbook* LastSpreadsheetWorkbook();
// "B7", "B7:D9" and lists of them joined by ";" or ",".
std::vector<TXlsArea> ParseXlsAddress(const AnsiString& address);
