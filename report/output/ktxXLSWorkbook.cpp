/*
 * Answers automation calls for "Excel.Application" by recording them in a TXlsWorkbook, and writes
 * that workbook as an Open XML package. One class, TXlsObject, plays all the objects handed out:
 * Kind chooses the handler, while Areas or Index tells which part of the workbook is meant. The
 * objects of one application share one workbook with a single sheet. Rows and columns count from 1
 * in the model, and the XML writers subtract 1 where the package counts from 0. SaveAs writes the
 * parts into a temporary folder, zips them and removes the folder.
 */
#include "report/output/ktxXLSWorkbook.h"

#include <algorithm>
#include <memory>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/MathUtils.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxUtils.h"
#include "report/output/ktxExportSupport.h"
#include "report/output/ktxPictureWriters.h"
#include "report/output/ktxZip.h"

namespace {

// Whole-row and whole-column ranges are built out to these bounds, and LocatePoint ends its search
// there. Setting a style on one whole column therefore asks Book->Cell for 65536 cells.
constexpr Integer kMaxRows = 65536;
constexpr Integer kMaxColumns = 256;

// Keeps the workbook of the application created last readable after its objects are released. The
// next application replaces it here, while objects of the earlier one still hold their own share.
std::shared_ptr<TXlsWorkbook> gLastWorkbook;

// The member names the application's objects answer to; a name's id is its
// index here.
const char* const kMembers[] = {
    "Application",
    "ScreenUpdating",
    "DisplayAlerts",
    "Visible",
    "WorkBooks",
    "ActiveSheet",
    "ActiveWorkbook",
    "ActiveWindow",
    "Quit",
    "Add",
    "WorkSheets",
    "Styles",
    "SaveAs",
    "Font",
    "Interior",
    "Orientation",
    "VerticalAlignment",
    "HorizontalAlignment",
    "Bold",
    "Italic",
    "Underline",
    "Name",
    "Size",
    "Color",
    "PageSetup",
    "Columns",
    "Rows",
    "Range",
    "Cells",
    "Pictures",
    "LeftMargin",
    "RightMargin",
    "TopMargin",
    "BottomMargin",
    "ColumnWidth",
    "RowHeight",
    "Value",
    "Style",
    "MergeCells",
    "NumberFormat",
    "PageBreak",
    "Borders",
    "Item",
    "Linestyle",
    "Select",
    "WrapText",
    "Insert",
    "Left",
    "Top",
    "Width",
    "Height",
    "DisplayGridlines",
    "PasteSpecial",
    "PaperSize",
    "Zoom",
};

// Letter case is ignored here, and Invoke passes on the spelling from kMembers: "workbooks" gives
// 4 and reaches the handlers as "WorkBooks". The handlers compare exactly, so their literals must
// match the table letter for letter.
Integer MemberId(const AnsiString& name) {
  for (size_t i = 0; i < std::size(kMembers); ++i)
    if (AnsiCompareText(kMembers[i], name) == 0)
      return Integer(i);
  return -1;
}

// Selects the branch in TXlsObject::Call. Workbooks, Styles, Columns, Rows and Borders answer with
// a child object whatever member is named, so "Item" and a default call come to the same thing.
enum class TKind {
  Application,
  Workbooks,
  Workbook,
  Styles,
  Style,
  Font,
  Interior,
  Sheet,
  PageSetup,
  Columns,
  Rows,
  Range,
  Borders,
  Border,
  Pictures,
  Picture,
  Window
};

// The column number of letters ("A" 1, "AA" 27); 0 when there are none.
Integer ColumnOf(const AnsiString& letters) {
  // The + 1 makes A count as 1, which keeps "A" and "AA" apart. "AB" gives 1 * 26 + 2 = 28;
  // ColumnLetters is the inverse.
  Integer column = 0;
  for (char c : letters)
    column = column * 26 + (std::toupper(Byte(c)) - 'A' + 1);
  return column;
}

// Splits the text at the first character that is no letter: "BC12" gives column 2 * 26 + 3 = 55
// and row 12. The rest goes to StrToInt as it is, so a reference needs its row number.
void ParseCell(const AnsiString& text, Integer& row, Integer& column) {
  size_t i = 0;
  while (i < text.size() && std::isalpha(Byte(text[i])))
    ++i;
  column = ColumnOf(text.substr(0, i));
  row = StrToInt(text.substr(i));
}

// One object of the application's object model: its kind and what it stands
// for (a style, a range, a border edge or a picture). Objects it hands out
// stay alive with the application.
class TXlsObject : public TAutoObject {
 public:
  // Only the application object is made with a null app and becomes its own App. Children hold App
  // as a plain pointer, so the application object has to outlive the calls made on them.
  TXlsObject(TKind kind, std::shared_ptr<TXlsWorkbook> book, TXlsObject* app)
      : Kind(kind), Book(std::move(book)), App(app ? app : this) {}

  // Each name is looked up on its own: an unknown one gets -1 and sets the result, while the
  // others still get their ids. Ids do not depend on Kind; whether an object has the member shows
  // only when it is called.
  HRESULT GetIDsOfNames(const TGUID&, const WideString* names, Integer count, Cardinal,
                        TDispID* ids) override {
    HRESULT result = S_OK;
    for (Integer i = 0; i < count; ++i) {
      ids[i] = MemberId(WideToAnsi(names[i]));
      if (ids[i] < 0)
        result = DISP_E_UNKNOWNNAME;
    }
    return result;
  }

  HRESULT Invoke(TDispID id, const TGUID&, Cardinal, Word flags, TDispParams& params,
                 Variant* result, TExcepInfo* excepInfo) override {
    std::vector<Variant> args;
    // Automation passes arguments last first, with the named ones at the front. Walking back to
    // NamedArgCount restores the written order: Cells(2, 3) arrives as 3, 2 and becomes 2, 3.
    // Arguments left out arrive as varError and are dropped.
    for (Integer i = params.ArgCount - 1; i >= params.NamedArgCount; --i)
      if (params.Args[i].VType() != varError)
        args.push_back(params.Args[i]);
    // In a property put the new value is the named argument at Args[0]. The handlers take a null
    // value to mean a read or a method call.
    const Variant* value =
        (flags & DISPATCH_PROPERTYPUT) && params.NamedArgCount > 0 ? &params.Args[0] : nullptr;
    // An Exception raised by a handler must not leave through the automation interface, so it is
    // turned into DISP_E_EXCEPTION with its message in excepInfo.
    try {
      Variant answer = Call(kMembers[id], args, value);
      if (result)
        *result = answer;
      return S_OK;
    } catch (const Exception& e) {
      if (excepInfo) {
        excepInfo->Source = u"Excel.Application";
        excepInfo->Description = AnsiToWide(e.Message());
      }
      return DISP_E_EXCEPTION;
    }
  }

  TKind Kind;
  std::shared_ptr<TXlsWorkbook> Book;
  TXlsObject* App;
  // Filled for Range, Borders and Border. Both ends of an area belong to it, and an address may
  // give several areas.
  std::vector<TXlsArea> Areas;
  // Its meaning follows Kind: the position from 0 in Styles for Style, Font and Interior, the
  // number from 1 in Pictures for Picture, and the edge number for Border. Elsewhere it stays 0.
  Integer Index = 0;

 private:
  // The new object shares this one's workbook and is entered in the application object's list even
  // when a child hands it out, so a single list holds the references.
  Variant Child(TKind kind, std::vector<TXlsArea> areas = {}, Integer index = 0) {
    auto child = new TXlsObject(kind, Book, App);
    child->Areas = std::move(areas);
    child->Index = index;
    App->FChildren.emplace_back(child);
    return App->FChildren.back().AsVariant();
  }

  Variant Call(const AnsiString& member, const std::vector<Variant>& args, const Variant* value);
  Variant CallApplication(const AnsiString& member, const Variant* value);
  Variant CallSheet(const AnsiString& member, const std::vector<Variant>& args);
  Variant CallStyle(const AnsiString& member, const Variant* value);
  Variant CallRange(const AnsiString& member, const std::vector<Variant>& args,
                    const Variant* value);
  Variant CallPicture(const AnsiString& member, const Variant* value);
  void PutValues(const Variant& values);
  void EnterValue(TXlsCell& cell, const Variant& value);
  Variant FirstValue() const;
  // Goes through the areas one after another, row by row. A cell lying in two areas is visited
  // twice, so f must give the same result when repeated.
  template <typename F>
  void ForEachCell(F f) {
    for (const TXlsArea& a : Areas)
      for (Integer r = a.Top; r <= a.Bottom; ++r)
        for (Integer c = a.Left; c <= a.Right; ++c)
          f(Book->Cell(r, c));
  }
  [[noreturn]] static void Unknown(const AnsiString& member) {
    throw Exception("Unknown member " + member);
  }

  // Filled on the application object only; children reach it through App.
  std::vector<TDispatchPtr> FChildren;
};

Variant TXlsObject::Call(const AnsiString& member, const std::vector<Variant>& args,
                         const Variant* value) {
  // A missing argument reads as an Empty variant instead of raising an error.
  auto arg = [&](size_t i) { return i < args.size() ? args[i] : Variant(); };
  switch (Kind) {
    case TKind::Application:
      return CallApplication(member, value);
    case TKind::Workbooks:
      return Child(TKind::Workbook);
    case TKind::Workbook:
      if (member == "WorkSheets")
        return Child(TKind::Sheet);
      if (member == "Styles")
        return Child(TKind::Styles);
      if (member == "SaveAs") {
        Book->SaveAs(VarToStr(arg(0)));
        return Variant();
      }
      Unknown(member);
    // Any member asked of the collection appends a new style named by the first argument. The
    // child refers to it by index, which stays right when more styles are appended.
    case TKind::Styles: {
      TXlsStyle style;
      style.Name = VarToStr(arg(0));
      Book->Styles.push_back(style);
      return Child(TKind::Style, {}, Integer(Book->Styles.size()) - 1);
    }
    case TKind::Style:
    case TKind::Font:
    case TKind::Interior:
      return CallStyle(member, value);
    case TKind::Sheet:
      return CallSheet(member, args);
    case TKind::PageSetup: {
      // Margins are kept in points; SheetXml divides them by 72 for the file.
      const Extended v = value ? Extended(*value) : 0;
      if (member == "LeftMargin")
        Book->LeftMargin = v;
      else if (member == "RightMargin")
        Book->RightMargin = v;
      else if (member == "TopMargin")
        Book->TopMargin = v;
      else if (member == "BottomMargin")
        Book->BottomMargin = v;
      else if (member == "Orientation")
        Book->Orientation = Integer(*value);
      else if (member == "PaperSize")
        Book->PaperSize = Integer(*value);
      else if (member == "Zoom")
        Book->Zoom = Integer(*value);
      return Variant();
    }
    case TKind::Columns: {
      const Integer c = Integer(arg(0));
      return Child(TKind::Range, {{1, c, kMaxRows, c}});
    }
    case TKind::Rows: {
      const Integer r = Integer(arg(0));
      return Child(TKind::Range, {{r, 1, r, kMaxColumns}});
    }
    case TKind::Range:
      return CallRange(member, args, value);
    case TKind::Borders:
      return Child(TKind::Border, Areas, Integer(arg(0)));
    case TKind::Border: {
      // Maps the edge numbers of the object model to the bits BorderXml reads: 1 left, 2 right, 4
      // top, 8 bottom. Other edges, and line styles other than 1, leave the borders as they are.
      static const std::map<Integer, Integer> sides = {{7, 1}, {10, 2}, {8, 4}, {9, 8}};
      const auto side = sides.find(Index);
      if (side == sides.end() || !value || Integer(*value) != 1)
        return Variant();
      for (const TXlsArea& a : Areas)
        for (Integer r = a.Top; r <= a.Bottom; ++r)
          for (Integer c = a.Left; c <= a.Right; ++c) {
            // The line runs along the outline of each area, not around each cell: edge 9 on B2:D4
            // marks only B4, C4 and D4. The bit is added with |=, so edges set earlier stay.
            const bool edge =
                (side->second == 1 && c == a.Left) || (side->second == 2 && c == a.Right) ||
                (side->second == 4 && r == a.Top) || (side->second == 8 && r == a.Bottom);
            if (edge)
              Book->Cell(r, c).Borders |= side->second;
          }
      return Variant();
    }
    case TKind::Pictures:
      if (member == "Insert") {
        // The picture is anchored at the active cell, so Select has to come before Insert. Only
        // the file name is recorded; the file must still exist when SaveAs copies it. The size
        // after push_back serves as the picture's number, so the first one is 1.
        TXlsPicture picture;
        picture.FileName = VarToStr(arg(0));
        picture.Row = Book->ActiveRow;
        picture.Column = Book->ActiveColumn;
        Book->Pictures.push_back(picture);
        return Child(TKind::Picture, {}, Integer(Book->Pictures.size()));
      }
      return Child(TKind::Picture, {}, Integer(arg(0)));
    case TKind::Picture:
      return CallPicture(member, value);
    case TKind::Window:
      Book->Gridlines = value && bool(*value);
      return Variant();
  }
  Unknown(member);
}

Variant TXlsObject::CallApplication(const AnsiString& member, const Variant*) {
  if (member == "Application")
    return TDispatchPtr(this).AsVariant();
  if (member == "WorkBooks")
    return Child(TKind::Workbooks);
  // A new object is made for each request. That makes no difference to the caller, since all of
  // them act on the same workbook and its one sheet.
  if (member == "ActiveSheet")
    return Child(TKind::Sheet);
  if (member == "ActiveWorkbook")
    return Child(TKind::Workbook);
  if (member == "ActiveWindow")
    return Child(TKind::Window);
  // ScreenUpdating, DisplayAlerts, Visible and Quit change nothing recorded.
  return Variant();
}

Variant TXlsObject::CallSheet(const AnsiString& member, const std::vector<Variant>& args) {
  if (member == "PageSetup")
    return Child(TKind::PageSetup);
  if (member == "Columns")
    return Child(TKind::Columns);
  if (member == "Rows") {
    if (args.empty())
      return Child(TKind::Rows);
    const Integer r = Integer(args[0]);
    return Child(TKind::Range, {{r, 1, r, kMaxColumns}});
  }
  if (member == "Range") {
    // Range("A1", "C3") is joined to "A1:C3" and so takes the same path as a single address.
    AnsiString address = VarToStr(args.at(0));
    if (args.size() > 1)
      address += ":" + VarToStr(args[1]);
    return Child(TKind::Range, ParseXlsAddress(address));
  }
  if (member == "Cells") {
    // Without both a row and a column the whole sheet is meant.
    if (args.size() < 2)
      return Child(TKind::Range, {{1, 1, kMaxRows, kMaxColumns}});
    const Integer r = Integer(args[0]), c = Integer(args[1]);
    return Child(TKind::Range, {{r, c, r, c}});
  }
  if (member == "Pictures") {
    if (args.empty())
      return Child(TKind::Pictures);
    return Child(TKind::Picture, {}, Integer(args[0]));
  }
  Unknown(member);
}

Variant TXlsObject::CallStyle(const AnsiString& member, const Variant* value) {
  // Font and Interior carry the index of their style, so all three kinds change the same entry. On
  // Interior whatever member is set becomes the fill colour; Style and Font share the chain of
  // names below. Reads answer Empty.
  TXlsStyle& style = Book->Styles.at(size_t(Index));
  if (Kind == TKind::Style && member == "Font")
    return Child(TKind::Font, {}, Index);
  if (Kind == TKind::Style && member == "Interior")
    return Child(TKind::Interior, {}, Index);
  if (!value)
    return Variant();
  if (Kind == TKind::Interior)
    style.Interior = Integer(*value);
  else if (member == "Orientation")
    style.Orientation = Integer(*value);
  else if (member == "VerticalAlignment")
    style.VerticalAlignment = Integer(*value);
  else if (member == "HorizontalAlignment")
    style.HorizontalAlignment = Integer(*value);
  else if (member == "Bold")
    style.Bold = bool(*value);
  else if (member == "Italic")
    style.Italic = bool(*value);
  else if (member == "Underline")
    style.Underline = bool(*value);
  else if (member == "Name")
    style.FontName = VarToWideStr(*value);
  else if (member == "Size")
    style.FontSize = Integer(*value);
  else if (member == "Color")
    style.FontColor = Integer(*value);
  return Variant();
}

Variant TXlsObject::CallPicture(const AnsiString& member, const Variant* value) {
  // Index counts from 1 here. Each branch first stores a given value and then answers the current
  // one in points. Left and Top are not stored as such but worked out from the anchor cell and the
  // offset into it. Any member other than Left, Top and Width is taken as the height.
  TXlsPicture& p = Book->Pictures.at(size_t(Index) - 1);
  if (member == "Left") {
    if (value)
      Book->SetPictureLeft(p, Extended(*value));
    return Variant(Double(Book->PictureLeft(p)));
  }
  if (member == "Top") {
    if (value)
      Book->SetPictureTop(p, Extended(*value));
    return Variant(Double(Book->PictureTop(p)));
  }
  Extended& size = member == "Width" ? p.Width : p.Height;
  if (value)
    size = Extended(*value);
  return Variant(Double(size));
}

Variant TXlsObject::CallRange(const AnsiString& member, const std::vector<Variant>& args,
                              const Variant* value) {
  // Cells(r, c) of a range counts from its top-left cell.
  if (member == "Cells" && args.size() >= 2 && !Areas.empty()) {
    // For a range starting at C5, Cells(2, 1) gives row 5 + 2 - 1 = 6 and column 3 + 1 - 1 = 3,
    // which is C6. Only the first area counts.
    const Integer r = Areas[0].Top + Integer(args[0]) - 1;
    const Integer c = Areas[0].Left + Integer(args[1]) - 1;
    return Child(TKind::Range, {{r, c, r, c}});
  }
  if (member == "Rows" || member == "Cells")
    return Child(TKind::Range, Areas);
  if (member == "Borders")
    return Child(TKind::Borders, Areas);
  // The active cell is where the next inserted picture is anchored.
  if (member == "Select" && !Areas.empty()) {
    Book->ActiveRow = Areas[0].Top;
    Book->ActiveColumn = Areas[0].Left;
  }
  if (!value)  // PasteSpecial changes nothing recorded.
    return member == "Value" ? FirstValue() : Variant();
  if (member == "Value") {
    PutValues(*value);
  } else if (member == "Style") {
    const AnsiString name = VarToStr(*value);
    ForEachCell([&](TXlsCell& cell) { cell.Style = name; });
  } else if (member == "MergeCells") {
    // Merges only add up: a false value removes none. The covered cells keep their values in the
    // workbook, and SheetDataXml leaves them out of the file.
    if (bool(*value))
      Book->Merges.insert(Book->Merges.end(), Areas.begin(), Areas.end());
  } else if (member == "NumberFormat") {
    const AnsiString format = VarToStr(*value);
    ForEachCell([&](TXlsCell& cell) { cell.NumberFormat = format; });
  } else if (member == "RowHeight") {
    // Heights belong to the row as a whole, whichever columns the area spans, and widths likewise
    // to the column. Heights are in points, widths in characters.
    for (const TXlsArea& a : Areas)
      for (Integer r = a.Top; r <= a.Bottom; ++r)
        Book->RowHeights[r] = Extended(*value);
  } else if (member == "ColumnWidth") {
    for (const TXlsArea& a : Areas)
      for (Integer c = a.Left; c <= a.Right; ++c)
        Book->ColumnWidths[c] = Extended(*value);
  } else if (member == "PageBreak") {
    Book->PageBreaks.insert(Areas.at(0).Top);
  } else if (member == "WrapText") {
    // One flag serves the whole workbook: AlignmentXml writes it into each look, so the range that
    // sets it last decides for all cells.
    Book->WrapText = bool(*value);
  }
  return Variant();
}

// Whether ch separates thousands in a number typed into a cell: the
// locale's separator, or a space of either kind.
bool IsDigitGroupSeparator(char16_t ch) {
  return ch == u' ' || ch == u'\u00A0' || ch == char16_t(uint8_t(FormatSettings.ThousandSeparator));
}

// A text typed into a cell as the application takes it: a number in the
// locale's notation ("-12 000,50") or a date "dd.mm.yyyy" becomes a number
// with the number format it was written in (in the locale's notation, like
// every format set on a range); any other text stays text.
Variant EnteredValue(const WideString& text, AnsiString& numberFormat) {
  // Trimming serves only the recognition: a text that stays text is returned with its blanks.
  const WideString trimmed = WideString(QString::fromStdU16String(text).trimmed().toStdU16String());
  if (trimmed.empty())
    return Variant(text);
  // A text of this shape is tried as a date only. When ReadCellDate refuses it, it stays text and
  // is not looked at as a number.
  if (trimmed.size() == 10 && trimmed[2] == u'.' && trimmed[5] == u'.') {
    TDateTime date = 0;
    if (!ReadCellDate(trimmed, date))
      return Variant(text);
    numberFormat = "dd.mm.yyyy";
    return Variant(Double(date));
  }
  const char16_t decimal = char16_t(uint8_t(FormatSettings.DecimalSeparator));
  // Collects the number without group separators and with "." for decimals: where the decimal
  // separator is a comma, "-12 000,50" becomes "-12000.50".
  std::string digits;
  size_t i = 0;
  if (trimmed[0] == u'-') {
    digits += '-';
    i = 1;
  }
  // groupDigits counts the digits since the last separator. decimals stays -1 until the decimal
  // sign is met, which tells "12" (-1) from "12," (0).
  Integer groupDigits = 0, integerDigits = 0, decimals = -1;
  bool grouped = false;
  for (; i < trimmed.size(); ++i) {
    const char16_t ch = trimmed[i];
    if (ch >= u'0' && ch <= u'9') {
      digits += char(ch);
      if (decimals >= 0)
        ++decimals;
      else
        ++integerDigits, ++groupDigits;
    } else if (ch == decimal && decimals < 0 && integerDigits > 0) {
      // The last group before the decimal sign must be full: "1 00,5" stays text.
      if (grouped && groupDigits != 3)
        return Variant(text);
      digits += '.';
      decimals = 0;
    } else if (IsDigitGroupSeparator(ch) && decimals < 0 && integerDigits > 0 &&
               (grouped ? groupDigits == 3 : groupDigits <= 3)) {
      // The first group may have one to three digits and the later ones exactly three: "1 234 567"
      // passes, while "1234 567" and "1 23 456" stay text.
      grouped = true;
      groupDigits = 0;
    } else {
      return Variant(text);
    }
  }
  // Catches what the loop cannot see until the end: a lone "-", a decimal sign with nothing after
  // it, and a short last group as in "1 23".
  if (integerDigits == 0 || decimals == 0 || (grouped && decimals < 0 && groupDigits != 3))
    return Variant(text);
  // Codes with leading zeros and overlong digit strings keep every digit
  // only as text.
  const size_t first = digits[0] == '-' ? 1 : 0;
  // A single zero passes, so "0,5" is a number while "007" is not. Fifteen digits are as many as a
  // Double is sure to keep.
  if ((integerDigits > 1 && digits[first] == '0') || integerDigits > 15)
    return Variant(text);
  // The format shows as many decimals as were typed: "12,50" gives "0,00". A plain whole number
  // sets no format at all.
  const AnsiString tail = decimals > 0 ? AnsiString(1, FormatSettings.DecimalSeparator) +
                                             AnsiString(size_t(decimals), '0')
                                       : AnsiString();
  if (grouped) {
    // When both separators are the same character a space takes the place of the thousands one.
    // FileNumberFormat tests for the decimal separator first and would otherwise write "." for it.
    const char separator = FormatSettings.ThousandSeparator == FormatSettings.DecimalSeparator
                               ? ' '
                               : FormatSettings.ThousandSeparator;
    numberFormat = "#" + AnsiString(1, separator) + "##0" + tail;
  } else if (decimals > 0)
    numberFormat = "0" + tail;
  return Variant(std::stod(digits));
}

// A two-dimensional array laid from the range's top-left cell; empty
// elements leave their cells alone. A single value goes into every cell of
// the range.
void TXlsObject::PutValues(const Variant& values) {
  if (!VarIsArray(values)) {
    ForEachCell([&](TXlsCell& cell) { EnterValue(cell, values); });
    return;
  }
  // Arrays with one dimension, or with more than two, are ignored.
  if (VarArrayDimCount(values) != 2 || Areas.empty())
    return;
  // The bounds may start at any number, since the low bound is subtracted below. With bounds from
  // 1 and a range at C5, element (2, 1) goes to row 5 + 2 - 1 = 6. The array's size decides how
  // many cells are written, not the range's.
  const Integer rowLow = VarArrayLowBound(values, 1), rowHigh = VarArrayHighBound(values, 1);
  const Integer colLow = VarArrayLowBound(values, 2), colHigh = VarArrayHighBound(values, 2);
  for (Integer r = rowLow; r <= rowHigh; ++r)
    for (Integer c = colLow; c <= colHigh; ++c) {
      const Variant v = VarArrayGet(values, {r, c});
      if (VarIsEmpty(v) || (v.VType() == varOleStr && VarToWideStr(v).empty()))
        continue;
      EnterValue(Book->Cell(Areas[0].Top + r - rowLow, Areas[0].Left + c - colLow), v);
    }
}

// Wide texts are taken as typed in: numbers and dates become numbers, a
// leading apostrophe keeps a text as it is.
void TXlsObject::EnterValue(TXlsCell& cell, const Variant& value) {
  if (value.VType() != varOleStr) {
    cell.Value = value;
    return;
  }
  AnsiString format;
  cell.Value = EnteredValue(VarToWideStr(value), format);
  // A format already set on the cell wins over the one read from the text.
  if (!format.empty() && cell.NumberFormat.empty())
    cell.NumberFormat = format;
}

// The value of the range's top-left cell; Empty for a cell never written.
Variant TXlsObject::FirstValue() const {
  if (Areas.empty())
    return Variant();
  // Looked up with find, so that reading a cell does not create it.
  const auto found = Book->Cells.find({Areas[0].Top, Areas[0].Left});
  return found == Book->Cells.end() ? Variant() : found->second.Value;
}

}  // namespace

// ---------------------------------------------------------------------------

std::vector<TXlsArea> ParseXlsAddress(const AnsiString& address) {
  // Areas are separated by ";" or "," and empty parts are skipped. "A1:B2;D4" gives rows 1 to 2
  // with columns 1 to 2, then the single cell in row 4, column 4. Corners are stored as written,
  // so the top-left one has to come first for the loops over an area to run.
  std::vector<TXlsArea> areas;
  size_t start = 0;
  // At the last part end equals the size, so start becomes size + 1 and the loop ends.
  while (start <= address.size()) {
    size_t end = address.find_first_of(";,", start);
    if (end == AnsiString::npos)
      end = address.size();
    const AnsiString part = address.substr(start, end - start);
    if (!part.empty()) {
      TXlsArea area;
      const size_t colon = part.find(':');
      ParseCell(part.substr(0, colon), area.Top, area.Left);
      if (colon == AnsiString::npos) {
        area.Bottom = area.Top;
        area.Right = area.Left;
      } else {
        ParseCell(part.substr(colon + 1), area.Bottom, area.Right);
      }
      areas.push_back(area);
    }
    start = end + 1;
  }
  return areas;
}

namespace {

// About 6.08 points for one character of column width; the default width of 8.43 comes to about
// 51.3 points.
constexpr Extended kPointsPerCharacter = 8 / 1.315;
// The package measures columns in widths of a digit of the workbook's
// default font, Arial 10 (1139 of its 2048 units to the em), and spreadsheet
// programs turn them back into points by that digit: a width written in the
// export's characters would print narrower than the page it comes from.
constexpr Extended kDigitWidth = 10.0 * 1139 / 2048;

// Where line (from 1) starts: the sum of the sizes before it.
Extended LineStart(Integer line, const std::map<Integer, Extended>& sizes, Extended defaultSize,
                   Extended scale) {
  Extended start = 0;
  for (Integer before = 1; before < line; ++before) {
    const auto found = sizes.find(before);
    start += (found == sizes.end() ? defaultSize : found->second) * scale;
  }
  return start;
}

// The line under a point, and the point's offset into it.
void LocatePoint(Extended at, const std::map<Integer, Extended>& sizes, Extended defaultSize,
                 Extended scale, Integer limit, Integer& line, Extended& offset) {
  Extended start = 0;
  for (line = 1; line < limit; ++line) {
    const auto found = sizes.find(line);
    const Extended size = (found == sizes.end() ? defaultSize : found->second) * scale;
    if (at < start + size)
      break;
    start += size;
  }
  offset = std::max<Extended>(0, at - start);
}

}  // namespace

Extended TXlsWorkbook::ColumnLeft(Integer column) const {
  // The default width must be the same here and in SetPictureLeft, or a position set would not be
  // read back unchanged.
  return LineStart(column, ColumnWidths, 8.43, kPointsPerCharacter);
}

Extended TXlsWorkbook::RowTop(Integer row) const {
  // The default height also has to agree with SetPictureTop and with the defaultRowHeight that
  // SheetXml writes.
  return LineStart(row, RowHeights, 12.75, 1);
}

Extended TXlsWorkbook::PictureLeft(const TXlsPicture& picture) const {
  return ColumnLeft(picture.Column) + picture.OffsetX;
}

Extended TXlsWorkbook::PictureTop(const TXlsPicture& picture) const {
  return RowTop(picture.Row) + picture.OffsetY;
}

// Replaces the anchor column and the offset, using the column widths known at this moment. Widths
// should be set first: the anchor is not worked out again, so a later change to a column on the
// left moves the picture.
void TXlsWorkbook::SetPictureLeft(TXlsPicture& picture, Extended left) const {
  LocatePoint(left, ColumnWidths, 8.43, kPointsPerCharacter, kMaxColumns, picture.Column,
              picture.OffsetX);
}

void TXlsWorkbook::SetPictureTop(TXlsPicture& picture, Extended top) const {
  LocatePoint(top, RowHeights, 12.75, 1, kMaxRows, picture.Row, picture.OffsetY);
}

// Compares names exactly and answers the first match, so a second style of the same name is not
// reached. For a null answer the XML writers fall back to the default font, no fill and no
// alignment of its own.
TXlsStyle* TXlsWorkbook::FindStyle(const AnsiString& name) {
  for (TXlsStyle& style : Styles)
    if (style.Name == name)
      return &style;
  return nullptr;
}

void RegisterSpreadsheetApplication() {
  // Each object created starts with a workbook of its own, which becomes the last one.
  RegisterAutomationClass("Excel.Application", [] {
    gLastWorkbook = std::make_shared<TXlsWorkbook>();
    return TDispatchPtr(new TXlsObject(TKind::Application, gLastWorkbook, nullptr));
  });
}

// Null until the first application is created. The pointer is only lent; gLastWorkbook owns the
// workbook, and creating another application drops that hold.
TXlsWorkbook* LastSpreadsheetWorkbook() {
  return gLastWorkbook.get();
}

// ---------------------------------------------------------------------------
// Saving

namespace {

// Works on the UTF-8 bytes: the characters replaced are ASCII and cannot occur inside a longer
// sequence. The result goes into attributes as well as element text, hence the quote and "&#10;",
// since a bare line feed in an attribute is read as a space. Carriage returns are dropped, so a CR
// LF pair counts as one break.
AnsiString XmlText(const WideString& text) {
  AnsiString result;
  for (const char c : Utf8Encode(text)) {
    switch (c) {
      case '&':
        result += "&amp;";
        break;
      case '<':
        result += "&lt;";
        break;
      case '>':
        result += "&gt;";
        break;
      case '"':
        result += "&quot;";
        break;
      case '\n':
        result += "&#10;";
        break;
      case '\r':
        break;
      default:
        result += c;
    }
  }
  return result;
}

// The decimal point is fixed, because numbers in the package do not follow the locale.
AnsiString Number(Extended value) {
  return FloatToFixedStr(2, '.', value);
}

// English Metric Units, the measure of drawings: 12700 to the point.
AnsiString Emu(Extended points) {
  return IntToStr(Round(points * 12700));
}

// Alignment names as the package writes them; nullptr for the default.
const char* HorizontalName(Integer value) {
  switch (value) {
    case -4152:
      return "right";
    case -4108:
      return "center";
    case -4130:
      return "justify";
    case -4131:
      return "left";
    default:
      return nullptr;
  }
}

const char* VerticalName(Integer value) {
  switch (value) {
    case -4160:
      return "top";
    case -4108:
      return "center";
    case -4107:
      return "bottom";
    default:
      return nullptr;
  }
}

// "FFRRGGBB", opaque.
AnsiString Argb(TColor color) {
  return "FF" + ColorToHtmlHex(color).substr(1);
}

AnsiString ColumnLetters(Integer column) {
  // For 28, (28 - 1) % 26 = 1 gives "B", then (28 - 1) / 26 = 1 gives "A" in front of it: "AB".
  // The - 1 makes up for the missing zero digit.
  AnsiString letters;
  for (; column > 0; column = (column - 1) / 26)
    letters.insert(letters.begin(), char('A' + (column - 1) % 26));
  return letters;
}

AnsiString CellRef(Integer row, Integer column) {
  return ColumnLetters(column) + IntToStr(row);
}

// A cell's look: its named style, its borders and its number format. Each
// distinct look is one cell format of the package, numbered from 1 (0 is
// the default format).
struct TLook {
  AnsiString Style;
  Integer Borders = 0;
  AnsiString NumberFormat;
  // The comparison goes field by field in the order declared and lets a look be the key of a map.
  auto operator<=>(const TLook&) const = default;
};
using TLooks = std::map<TLook, Integer>;

const char* const kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
const char* const kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* const kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char* const kPackageRelNs = "http://schemas.openxmlformats.org/package/2006/relationships";

AnsiString Relationship(Integer id, const AnsiString& type, const AnsiString& target) {
  return "<Relationship Id=\"rId" + IntToStr(id) + "\" Type=\"" + AnsiString(kRelNs) + "/" + type +
         "\" Target=\"" + target + "\"/>";
}

AnsiString Relationships(const AnsiString& items) {
  return AnsiString(kXmlHead) + "<Relationships xmlns=\"" + kPackageRelNs + "\">" + items +
         "</Relationships>";
}

AnsiString ContentTypesXml(bool hasDrawing) {
  const AnsiString type = "application/vnd.openxmlformats-officedocument.";
  AnsiString xml = AnsiString(kXmlHead) +
                   "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                   "<Default Extension=\"rels\" "
                   "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                   "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                   "<Default Extension=\"png\" ContentType=\"image/png\"/>"
                   "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" +
                   type + "spreadsheetml.sheet.main+xml\"/>" +
                   "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"" + type +
                   "spreadsheetml.worksheet+xml\"/>" +
                   "<Override PartName=\"/xl/styles.xml\" ContentType=\"" + type +
                   "spreadsheetml.styles+xml\"/>";
  // The declaration and the part itself depend on the same condition, so they appear together.
  if (hasDrawing)
    xml += "<Override PartName=\"/xl/drawings/drawing1.xml\" ContentType=\"" + type +
           "drawing+xml\"/>";
  return xml + "</Types>";
}

AnsiString WorkbookXml() {
  // rId1 must be the worksheet's number in xl/_rels/workbook.xml.rels, which WritePackageParts
  // writes.
  return AnsiString(kXmlHead) + "<workbook xmlns=\"" + kMainNs + "\" xmlns:r=\"" + kRelNs +
         "\"><sheets><sheet name=\"" + XmlText(u"Лист1") +
         "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
}

AnsiString FontXml(const TXlsStyle* style) {
  // kDigitWidth is measured on this font. Changing the default here without changing it there
  // would alter the widths of the printed columns.
  if (!style)
    return "<font><sz val=\"10\"/><name val=\"Arial\"/></font>";
  AnsiString xml = "<font>";
  if (style->Bold)
    xml += "<b/>";
  if (style->Italic)
    xml += "<i/>";
  if (style->Underline)
    xml += "<u/>";
  return xml + "<sz val=\"" + IntToStr(style->FontSize) + "\"/><color rgb=\"" +
         Argb(style->FontColor) + "\"/><name val=\"" + XmlText(style->FontName) + "\"/></font>";
}

AnsiString FillXml(const TXlsStyle* style) {
  if (!style || !style->Interior)
    return "<fill><patternFill patternType=\"none\"/></fill>";
  // In a solid pattern the visible colour is the foreground one, not the background.
  return "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"" + Argb(*style->Interior) +
         "\"/></patternFill></fill>";
}

AnsiString BorderXml(Integer sides) {
  AnsiString xml = "<border>";
  // The package expects the sides in this order, ending with the diagonal. A side without its bit
  // is still written, as an empty element.
  const std::pair<Integer, const char*> order[] = {
      {1, "left"}, {2, "right"}, {4, "top"}, {8, "bottom"}};
  for (const auto& [bit, name] : order)
    xml += (sides & bit)
               ? AnsiString("<") + name + " style=\"thin\"><color auto=\"1\"/></" + name + ">"
               : AnsiString("<") + name + "/>";
  return xml + "<diagonal/></border>";
}

// Text turned counter-clockwise by 1..90 degrees keeps its angle; clockwise
// turns count on from 90.
Integer TextRotation(Integer orientation) {
  // A turn of -30 gives 90 - (-30) = 120, while 30 stays 30.
  return orientation >= 0 ? orientation : 90 - orientation;
}

AnsiString AlignmentXml(const TXlsStyle* style, bool wrapText) {
  AnsiString xml = "<alignment";
  if (style && HorizontalName(style->HorizontalAlignment))
    xml += AnsiString(" horizontal=\"") + HorizontalName(style->HorizontalAlignment) + "\"";
  if (style && VerticalName(style->VerticalAlignment))
    xml += AnsiString(" vertical=\"") + VerticalName(style->VerticalAlignment) + "\"";
  if (style && style->Orientation)
    xml += " textRotation=\"" + IntToStr(TextRotation(*style->Orientation)) + "\"";
  if (wrapText)
    xml += " wrapText=\"1\"";
  return xml + "/>";
}

// A number format set in the locale's notation as the file's notation,
// which always separates decimals with "." and thousands with ",".
AnsiString FileNumberFormat(const AnsiString& format) {
  // With a comma for decimals and a space for thousands, "# ##0,00" becomes "#,##0.00".
  AnsiString result;
  for (char c : format) {
    if (c == FormatSettings.DecimalSeparator)
      result += '.';
    else if (c == FormatSettings.ThousandSeparator || c == ' ' || c == '\xA0')
      result += ',';
    else
      result += c;
  }
  return result;
}

// One font, fill and border per look (the first two fills are the ones the
// format reserves), and custom number formats from id 164 on.
AnsiString StylesXml(TXlsWorkbook& book, const TLooks& looks) {
  // Looks with the same number format share one id; an empty format uses id 0 and gets no entry.
  std::map<AnsiString, Integer> numberFormats;
  for (const auto& [look, index] : looks)
    if (!look.NumberFormat.empty() && !numberFormats.contains(look.NumberFormat))
      numberFormats.emplace(look.NumberFormat, 164 + Integer(numberFormats.size()));
  // The looks plus the default entry. Three looks make 4 fonts, 4 borders and 4 cell formats but 5
  // fills, because two fills are reserved.
  const AnsiString count = IntToStr(Int64(looks.size()) + 1);
  AnsiString formats, fonts = FontXml(nullptr), fills, borders = BorderXml(0), xfs;
  fills =
      "<fill><patternFill patternType=\"none\"/></fill>"
      "<fill><patternFill patternType=\"gray125\"/></fill>";
  xfs = "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>";
  for (const auto& [format, id] : numberFormats)
    formats += "<numFmt numFmtId=\"" + IntToStr(id) + "\" formatCode=\"" +
               XmlText(AnsiToWide(FileNumberFormat(format))) + "\"/>";
  // Cells refer to a format by its position, so the entries must be written in the order of their
  // indexes.
  std::vector<std::pair<Integer, const TLook*>> ordered;
  for (const auto& [look, index] : looks)
    ordered.emplace_back(index, &look);
  std::sort(ordered.begin(), ordered.end());
  for (const auto& [index, look] : ordered) {
    const TXlsStyle* style = book.FindStyle(look->Style);
    fonts += FontXml(style);
    fills += FillXml(style);
    borders += BorderXml(look->Borders);
    const Integer numFmt = look->NumberFormat.empty() ? 0 : numberFormats[look->NumberFormat];
    // Entry 0 of the fonts and borders is the default, so the look's index fits them as it is.
    // With two fills reserved, look 1 uses fill 2.
    xfs += "<xf numFmtId=\"" + IntToStr(numFmt) + "\" fontId=\"" + IntToStr(index) +
           "\" fillId=\"" + IntToStr(index + 1) + "\" borderId=\"" + IntToStr(index) +
           "\" xfId=\"0\" applyNumberFormat=\"1\" applyFont=\"1\" applyFill=\"1\" "
           "applyBorder=\"1\" applyAlignment=\"1\">" +
           AlignmentXml(style, book.WrapText) + "</xf>";
  }
  // The schema fixes the order of the sections from here on, with the number formats first.
  AnsiString xml = AnsiString(kXmlHead) + "<styleSheet xmlns=\"" + kMainNs + "\">";
  if (!numberFormats.empty())
    xml += "<numFmts count=\"" + IntToStr(Int64(numberFormats.size())) + "\">" + formats +
           "</numFmts>";
  xml += "<fonts count=\"" + count + "\">" + fonts + "</fonts>";
  xml += "<fills count=\"" + IntToStr(Int64(looks.size()) + 2) + "\">" + fills + "</fills>";
  xml += "<borders count=\"" + count + "\">" + borders + "</borders>";
  xml +=
      "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
      "borderId=\"0\"/></cellStyleXfs>";
  xml += "<cellXfs count=\"" + count + "\">" + xfs + "</cellXfs>";
  xml +=
      "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>"
      "</cellStyles>";
  return xml + "</styleSheet>";
}

AnsiString CellXml(Integer row, Integer column, const TXlsCell& cell, Integer format) {
  AnsiString xml = "<c r=\"" + CellRef(row, column) + "\" s=\"" + IntToStr(format) + "\"";
  const Variant& value = cell.Value;
  // A cell without a value is still written, so that its borders and fill show.
  if (VarIsEmpty(value))
    return xml + "/>";
  // Drops the flag bits and keeps the base type. Types not listed in the test, dates and booleans
  // among them, are written as text.
  const TVarType type = value.VType() & 0x0FFF;
  if (type == varDouble || type == varSingle || type == varInteger || type == varCurrency) {
    // Only a copy of the settings is changed, so the locale's separator stays as it is for the
    // rest of the program. Numbers keep up to 15 significant digits.
    TFormatSettings settings = FormatSettings;
    settings.DecimalSeparator = '.';
    return xml + "><v>" + FloatToStrF(Extended(value), ffGeneral, 15, 0, settings) + "</v></c>";
  }
  WideString text = VarToWideStr(value);
  // A leading apostrophe only tells the application to keep the text.
  if (!text.empty() && text[0] == u'\'')
    text.erase(0, 1);
  // The text is stored in the cell itself, so the package needs no table of shared strings.
  // xml:space keeps blanks at either end.
  return xml + " t=\"inlineStr\"><is><t xml:space=\"preserve\">" + XmlText(text) + "</t></is></c>";
}

// The rows with their cells; cells under a merged area's first one are
// left out.
AnsiString SheetDataXml(TXlsWorkbook& book, const TLooks& looks) {
  // For a merge of A1:B2 this holds B1, A2 and B2 as pairs of row and column.
  std::set<std::pair<Integer, Integer>> covered;
  for (const TXlsArea& a : book.Merges)
    for (Integer r = a.Top; r <= a.Bottom; ++r)
      for (Integer c = a.Left; c <= a.Right; ++c)
        if (r != a.Top || c != a.Left)
          covered.insert({r, c});
  // The set joins rows that have cells with rows that only have a height, and puts them in the
  // ascending order the sheet needs.
  std::set<Integer> rows;
  for (const auto& [at, cell] : book.Cells)
    rows.insert(at.first);
  for (const auto& [row, height] : book.RowHeights)
    rows.insert(row);
  AnsiString xml = "<sheetData>";
  for (Integer row : rows) {
    xml += "<row r=\"" + IntToStr(row) + "\"";
    if (auto height = book.RowHeights.find(row); height != book.RowHeights.end())
      xml += " ht=\"" + Number(height->second) + "\" customHeight=\"1\"";
    xml += ">";
    // Cells are ordered by row and then by column, and columns count from 1, so {row, 0} finds the
    // first cell of the row.
    for (auto it = book.Cells.lower_bound({row, 0});
         it != book.Cells.end() && it->first.first == row; ++it) {
      if (covered.contains(it->first))
        continue;
      const TXlsCell& cell = it->second;
      // The look must be put together from the same three fields as in WritePackageParts; at
      // raises an error for a look that was not collected there.
      xml += CellXml(row, it->first.second, cell,
                     looks.at(TLook{cell.Style, cell.Borders, cell.NumberFormat}));
    }
    xml += "</row>";
  }
  return xml + "</sheetData>";
}

AnsiString SheetXml(TXlsWorkbook& book, const TLooks& looks) {
  // The schema fixes the order of the elements: view, columns, rows, merges, margins, page setup,
  // breaks and the drawing last.
  AnsiString xml = AnsiString(kXmlHead) + "<worksheet xmlns=\"" + kMainNs + "\" xmlns:r=\"" +
                   kRelNs + "\"><sheetViews><sheetView workbookViewId=\"0\"" +
                   (book.Gridlines ? "" : " showGridLines=\"0\"") + "/></sheetViews>";
  xml += "<sheetFormatPr defaultRowHeight=\"12.75\"/>";
  if (!book.ColumnWidths.empty()) {
    xml += "<cols>";
    // Characters go to points and then to digit widths: 10 is written as 10 * 6.084 / 5.562, about
    // 10.94.
    for (const auto& [column, width] : book.ColumnWidths)
      xml += "<col min=\"" + IntToStr(column) + "\" max=\"" + IntToStr(column) + "\" width=\"" +
             Number(width * kPointsPerCharacter / kDigitWidth) + "\" customWidth=\"1\"/>";
    xml += "</cols>";
  }
  xml += SheetDataXml(book, looks);
  if (!book.Merges.empty()) {
    xml += "<mergeCells count=\"" + IntToStr(Int64(book.Merges.size())) + "\">";
    for (const TXlsArea& a : book.Merges)
      xml +=
          "<mergeCell ref=\"" + CellRef(a.Top, a.Left) + ":" + CellRef(a.Bottom, a.Right) + "\"/>";
    xml += "</mergeCells>";
  }
  // Inches, to a hundredth of a millimetre.
  const auto inches = [](Extended points) { return FloatToFixedStr(4, '.', points / 72); };
  xml += "<pageMargins left=\"" + inches(book.LeftMargin) + "\" right=\"" +
         inches(book.RightMargin) + "\" top=\"" + inches(book.TopMargin) + "\" bottom=\"" +
         inches(book.BottomMargin) + "\" header=\"0\" footer=\"0\"/>";
  xml += "<pageSetup";
  // Without a positive paper size the attribute is left out and the choice stays with the program
  // that opens the file.
  if (book.PaperSize > 0)
    xml += " paperSize=\"" + IntToStr(book.PaperSize) + "\"";
  xml += " scale=\"" + IntToStr(book.Zoom) + "\" orientation=\"" +
         (book.Orientation == 2 ? "landscape" : "portrait") + "\"/>";
  if (!book.PageBreaks.empty()) {
    const AnsiString count = IntToStr(Int64(book.PageBreaks.size()));
    xml += "<rowBreaks count=\"" + count + "\" manualBreakCount=\"" + count + "\">";
    // A break lies above its row; the package counts rows from 0 here.
    for (Integer row : book.PageBreaks)
      xml += "<brk id=\"" + IntToStr(row - 1) + "\" max=\"16383\" man=\"1\"/>";
    xml += "</rowBreaks>";
  }
  // rId1 is the drawing's relationship in sheet1.xml.rels, which is written under the same
  // condition.
  if (!book.Pictures.empty())
    xml += "<drawing r:id=\"rId1\"/>";
  return xml + "</worksheet>";
}

AnsiString DrawingXml(const TXlsWorkbook& book) {
  AnsiString xml = AnsiString(kXmlHead) +
                   "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/"
                   "spreadsheetDrawing\" xmlns:a=\"http://schemas.openxmlformats.org/drawingml/"
                   "2006/main\" xmlns:r=\"" +
                   kRelNs + "\">";
  for (size_t i = 0; i < book.Pictures.size(); ++i) {
    const TXlsPicture& picture = book.Pictures[i];
    // Picture i = 0 is "Picture 1" and uses rId1, which WritePackageParts binds to image1.png;
    // both loops have to number alike. The shape ids start at 2.
    const AnsiString id = IntToStr(Int64(i) + 1);
    // The same size goes into the anchor and into the shape. The anchor holds on to one cell only,
    // so resizing cells moves the picture without stretching it.
    const AnsiString extent =
        "cx=\"" + Emu(picture.Width) + "\" cy=\"" + Emu(picture.Height) + "\"";
    // The package counts columns and rows from 0.
    xml += "<xdr:oneCellAnchor><xdr:from><xdr:col>" + IntToStr(picture.Column - 1) +
           "</xdr:col><xdr:colOff>" + Emu(picture.OffsetX) + "</xdr:colOff><xdr:row>" +
           IntToStr(picture.Row - 1) + "</xdr:row><xdr:rowOff>" + Emu(picture.OffsetY) +
           "</xdr:rowOff></xdr:from><xdr:ext " + extent +
           "/><xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"" + IntToStr(Int64(i) + 2) +
           "\" name=\"Picture " + id + "\"/><xdr:cNvPicPr/></xdr:nvPicPr><xdr:blipFill>" +
           "<a:blip r:embed=\"rId" + id + "\"/><a:stretch><a:fillRect/></a:stretch>" +
           "</xdr:blipFill><xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext " + extent +
           "/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr></xdr:pic>" +
           "<xdr:clientData/></xdr:oneCellAnchor>";
  }
  return xml + "</xdr:wsDr>";
}

void WriteText(const AnsiString& fileName, const AnsiString& text) {
  // The parts lie in nested folders, which have to exist before the file can be created.
  ForceDirectories(ExtractFileDir(fileName));
  TFileStream file(fileName, fmCreate);
  file.Write(text.data(), LongInt(text.size()));
}

// The package's parts written into folder; their names in the order the
// archive takes them.
std::vector<AnsiString> WritePackageParts(TXlsWorkbook& book, const AnsiString& folder) {
  // The first pass collects the distinct looks and the second numbers them from 1 in map order.
  // StylesXml and SheetXml must get this same map, or cells would point at the wrong format.
  TLooks looks;
  for (const auto& [at, cell] : book.Cells)
    looks.emplace(TLook{cell.Style, cell.Borders, cell.NumberFormat}, 0);
  Integer next = 1;
  for (auto& [look, index] : looks)
    index = next++;
  const bool hasDrawing = !book.Pictures.empty();
  // The names are appended directly to folder, which therefore has to end with a slash.
  std::vector<std::pair<AnsiString, AnsiString>> parts = {
      {"[Content_Types].xml", ContentTypesXml(hasDrawing)},
      {"_rels/.rels", Relationships("<Relationship Id=\"rId1\" Type=\"" + AnsiString(kRelNs) +
                                    "/officeDocument\" Target=\"xl/workbook.xml\"/>")},
      {"xl/workbook.xml", WorkbookXml()},
      {"xl/_rels/workbook.xml.rels",
       Relationships(Relationship(1, "worksheet", "worksheets/sheet1.xml") +
                     Relationship(2, "styles", "styles.xml"))},
      {"xl/styles.xml", StylesXml(book, looks)},
      {"xl/worksheets/sheet1.xml", SheetXml(book, looks)}};
  if (hasDrawing) {
    parts.push_back({"xl/worksheets/_rels/sheet1.xml.rels",
                     Relationships(Relationship(1, "drawing", "../drawings/drawing1.xml"))});
    parts.push_back({"xl/drawings/drawing1.xml", DrawingXml(book)});
    AnsiString images;
    for (size_t i = 0; i < book.Pictures.size(); ++i)
      images +=
          Relationship(Integer(i) + 1, "image", "../media/image" + IntToStr(Int64(i) + 1) + ".png");
    parts.push_back({"xl/drawings/_rels/drawing1.xml.rels", Relationships(images)});
  }
  std::vector<AnsiString> names;
  for (const auto& [name, text] : parts) {
    WriteText(folder + name, text);
    names.push_back(name);
  }
  // Each picture is copied under the name its relationship gives it. The extension is .png
  // whatever the source is called, and the content types declare it as PNG, so the source has to
  // be one. A failed copy raises an error and ends the saving.
  for (size_t i = 0; i < book.Pictures.size(); ++i) {
    const AnsiString name = "xl/media/image" + IntToStr(Int64(i) + 1) + ".png";
    ForceDirectories(folder + "xl/media");
    if (!CopyFile(book.Pictures[i].FileName, folder + name, false))
      throw EInOutError("Cannot copy picture " + book.Pictures[i].FileName);
    names.push_back(name);
  }
  return names;
}

}  // namespace

void TXlsWorkbook::SaveAs(const AnsiString& fileName) {
  // The temporary name is reused for a folder, so a file of that name has to go first.
  const AnsiString tempFile = NewTempFileName();
  DeleteFile(tempFile);
  const AnsiString folder = tempFile + "/";
  if (!CreateDir(folder))
    throw EInOutError("Cannot create folder " + folder);
  // The folder is deleted when a step fails as well as after success, but not before the archive
  // has been written.
  TryFinally(
      [&] {
        TktxZipArchive archive;
        archive.RootFolder = folder;
        for (const AnsiString& name : WritePackageParts(*this, folder))
          archive.AddFile(folder + name);
        // The target is created only after the parts and pictures are in place, so a picture that
        // cannot be copied leaves an existing file untouched.
        TFileStream file(fileName, fmCreate);
        archive.SaveToStream(&file);
      },
      [&] { DeleteFolderTree(folder); });
  // Reached only when saving succeeded; after an error the earlier name remains.
  SavedAs = fileName;
}
