#include "report/output/ktxXLSWorkbook.h"

#include <algorithm>
#include <memory>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxUtils.h"

namespace {

constexpr Integer kMaxRows = 65536;
constexpr Integer kMaxColumns = 256;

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
};

Integer MemberId(const AnsiString& name) {
  for (size_t i = 0; i < std::size(kMembers); ++i)
    if (AnsiCompareText(kMembers[i], name) == 0)
      return Integer(i);
  return -1;
}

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
  Integer column = 0;
  for (char c : letters)
    column = column * 26 + (std::toupper(Byte(c)) - 'A' + 1);
  return column;
}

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
  TXlsObject(TKind kind, std::shared_ptr<TXlsWorkbook> book, TXlsObject* app)
      : Kind(kind), Book(std::move(book)), App(app ? app : this) {}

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
    for (Integer i = params.ArgCount - 1; i >= params.NamedArgCount; --i)
      if (params.Args[i].VType() != varError)
        args.push_back(params.Args[i]);
    const Variant* value =
        (flags & DISPATCH_PROPERTYPUT) && params.NamedArgCount > 0 ? &params.Args[0] : nullptr;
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
  std::vector<TXlsArea> Areas;
  Integer Index = 0;

 private:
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
  Variant CallRange(const AnsiString& member, const Variant* value);
  void PutValues(const Variant& values);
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

  std::vector<TDispatchPtr> FChildren;
};

Variant TXlsObject::Call(const AnsiString& member, const std::vector<Variant>& args,
                         const Variant* value) {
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
      return CallRange(member, value);
    case TKind::Borders:
      return Child(TKind::Border, Areas, Integer(arg(0)));
    case TKind::Border: {
      static const std::map<Integer, Integer> sides = {{7, 1}, {10, 2}, {8, 4}, {9, 8}};
      const auto side = sides.find(Index);
      if (side == sides.end() || !value || Integer(*value) != 1)
        return Variant();
      for (const TXlsArea& a : Areas)
        for (Integer r = a.Top; r <= a.Bottom; ++r)
          for (Integer c = a.Left; c <= a.Right; ++c) {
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
        Book->Pictures.push_back(TXlsPicture{VarToStr(arg(0))});
        return Child(TKind::Picture, {}, Integer(Book->Pictures.size()));
      }
      return Child(TKind::Picture, {}, Integer(arg(0)));
    case TKind::Picture: {
      TXlsPicture& p = Book->Pictures.at(size_t(Index) - 1);
      Extended* field = member == "Left"    ? &p.Left
                        : member == "Top"   ? &p.Top
                        : member == "Width" ? &p.Width
                                            : &p.Height;
      if (value)
        *field = Extended(*value);
      return Variant(Double(*field));
    }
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
    AnsiString address = VarToStr(args.at(0));
    if (args.size() > 1)
      address += ":" + VarToStr(args[1]);
    return Child(TKind::Range, ParseXlsAddress(address));
  }
  if (member == "Cells")
    return Child(TKind::Range, {{1, 1, kMaxRows, kMaxColumns}});
  if (member == "Pictures") {
    if (args.empty())
      return Child(TKind::Pictures);
    return Child(TKind::Picture, {}, Integer(args[0]));
  }
  Unknown(member);
}

Variant TXlsObject::CallStyle(const AnsiString& member, const Variant* value) {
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

Variant TXlsObject::CallRange(const AnsiString& member, const Variant* value) {
  if (member == "Rows" || member == "Cells")
    return Child(TKind::Range, Areas);
  if (member == "Borders")
    return Child(TKind::Borders, Areas);
  if (!value)
    return Variant();  // Select and PasteSpecial change nothing recorded.
  if (member == "Value") {
    PutValues(*value);
  } else if (member == "Style") {
    const AnsiString name = VarToStr(*value);
    ForEachCell([&](TXlsCell& cell) { cell.Style = name; });
  } else if (member == "MergeCells") {
    if (bool(*value))
      Book->Merges.insert(Book->Merges.end(), Areas.begin(), Areas.end());
  } else if (member == "NumberFormat") {
    const AnsiString format = VarToStr(*value);
    ForEachCell([&](TXlsCell& cell) { cell.NumberFormat = format; });
  } else if (member == "RowHeight") {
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
    Book->WrapText = bool(*value);
  }
  return Variant();
}

// A two-dimensional array laid from the range's top-left cell; empty
// elements leave their cells alone.
void TXlsObject::PutValues(const Variant& values) {
  if (VarArrayDimCount(values) != 2 || Areas.empty())
    return;
  const Integer rowLow = VarArrayLowBound(values, 1), rowHigh = VarArrayHighBound(values, 1);
  const Integer colLow = VarArrayLowBound(values, 2), colHigh = VarArrayHighBound(values, 2);
  for (Integer r = rowLow; r <= rowHigh; ++r)
    for (Integer c = colLow; c <= colHigh; ++c) {
      const Variant v = VarArrayGet(values, {r, c});
      if (VarIsEmpty(v) || (v.VType() == varOleStr && VarToWideStr(v).empty()))
        continue;
      Book->Cell(Areas[0].Top + r - rowLow, Areas[0].Left + c - colLow).Value = v;
    }
}

}  // namespace

// ---------------------------------------------------------------------------

std::vector<TXlsArea> ParseXlsAddress(const AnsiString& address) {
  std::vector<TXlsArea> areas;
  size_t start = 0;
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

TXlsStyle* TXlsWorkbook::FindStyle(const AnsiString& name) {
  for (TXlsStyle& style : Styles)
    if (style.Name == name)
      return &style;
  return nullptr;
}

void RegisterSpreadsheetApplication() {
  RegisterAutomationClass("Excel.Application", [] {
    gLastWorkbook = std::make_shared<TXlsWorkbook>();
    return TDispatchPtr(new TXlsObject(TKind::Application, gLastWorkbook, nullptr));
  });
}

TXlsWorkbook* LastSpreadsheetWorkbook() {
  return gLastWorkbook.get();
}

// ---------------------------------------------------------------------------
// Saving

namespace {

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

AnsiString Number(Extended value) {
  return FloatToFixedStr(2, '.', value);
}

const char* HorizontalName(Integer value) {
  switch (value) {
    case -4152:
      return "Right";
    case -4108:
      return "Center";
    case -4130:
      return "Justify";
    case -4131:
      return "Left";
    default:
      return nullptr;
  }
}

const char* VerticalName(Integer value) {
  switch (value) {
    case -4160:
      return "Top";
    case -4108:
      return "Center";
    case -4107:
      return "Bottom";
    default:
      return nullptr;
  }
}

// A cell's look: its named style, its borders and its number format.
struct TLook {
  AnsiString Style;
  Integer Borders = 0;
  AnsiString NumberFormat;
  auto operator<=>(const TLook&) const = default;
};

AnsiString StyleXml(const AnsiString& id, const TLook& look, const TXlsStyle* style,
                    bool wrapText) {
  AnsiString xml = "<Style ss:ID=\"" + id + "\">";
  AnsiString alignment = "<Alignment";
  if (style && HorizontalName(style->HorizontalAlignment))
    alignment +=
        AnsiString(" ss:Horizontal=\"") + HorizontalName(style->HorizontalAlignment) + "\"";
  if (style && VerticalName(style->VerticalAlignment))
    alignment += AnsiString(" ss:Vertical=\"") + VerticalName(style->VerticalAlignment) + "\"";
  if (style && style->Orientation)
    alignment += " ss:Rotate=\"" + IntToStr(*style->Orientation) + "\"";
  if (wrapText)
    alignment += " ss:WrapText=\"1\"";
  xml += alignment + "/>";
  if (look.Borders) {
    xml += "<Borders>";
    const std::pair<Integer, const char*> sides[] = {
        {1, "Left"}, {2, "Right"}, {4, "Top"}, {8, "Bottom"}};
    for (const auto& [bit, name] : sides)
      if (look.Borders & bit)
        xml += AnsiString("<Border ss:Position=\"") + name +
               "\" ss:LineStyle=\"Continuous\" ss:Weight=\"1\"/>";
    xml += "</Borders>";
  }
  if (style) {
    xml += "<Font ss:FontName=\"" + XmlText(style->FontName) + "\" ss:Size=\"" +
           IntToStr(style->FontSize) + "\" ss:Color=\"" + ColorToHtmlHex(style->FontColor) + "\"";
    if (style->Bold)
      xml += " ss:Bold=\"1\"";
    if (style->Italic)
      xml += " ss:Italic=\"1\"";
    if (style->Underline)
      xml += " ss:Underline=\"Single\"";
    xml += "/>";
    if (style->Interior)
      xml +=
          "<Interior ss:Color=\"" + ColorToHtmlHex(*style->Interior) + "\" ss:Pattern=\"Solid\"/>";
  }
  if (!look.NumberFormat.empty())
    xml += "<NumberFormat ss:Format=\"" + XmlText(AnsiToWide(look.NumberFormat)) + "\"/>";
  return xml + "</Style>";
}

AnsiString DataXml(const Variant& value) {
  const TVarType type = value.VType() & 0x0FFF;
  if (type == varDouble || type == 0x0004 /* single */ || type == 0x0003 /* integer */ ||
      type == 0x0006 /* currency */) {
    TFormatSettings settings = FormatSettings;
    settings.DecimalSeparator = '.';
    return "<Data ss:Type=\"Number\">" + FloatToStrF(Extended(value), ffGeneral, 15, 0, settings) +
           "</Data>";
  }
  WideString text = VarToWideStr(value);
  // A leading apostrophe only tells the application to keep the text.
  if (!text.empty() && text[0] == u'\'')
    text.erase(0, 1);
  return "<Data ss:Type=\"String\">" + XmlText(text) + "</Data>";
}

}  // namespace

void TXlsWorkbook::SaveAs(const AnsiString& fileName) {
  std::map<TLook, AnsiString> looks;
  for (const auto& [at, cell] : Cells) {
    const TLook look{cell.Style, cell.Borders, cell.NumberFormat};
    if (!looks.contains(look))
      looks.emplace(look, "s" + IntToStr(Int64(looks.size()) + 1));
  }
  std::map<std::pair<Integer, Integer>, const TXlsArea*> mergeStarts;
  std::set<std::pair<Integer, Integer>> covered;
  for (const TXlsArea& a : Merges) {
    mergeStarts[{a.Top, a.Left}] = &a;
    for (Integer r = a.Top; r <= a.Bottom; ++r)
      for (Integer c = a.Left; c <= a.Right; ++c)
        if (r != a.Top || c != a.Left)
          covered.insert({r, c});
  }

  AnsiString xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<?mso-application progid=\"Excel.Sheet\"?>\r\n"
      "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
      "xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
      "xmlns:x=\"urn:schemas-microsoft-com:office:excel\" "
      "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\r\n<Styles>\r\n";
  for (const auto& [look, id] : looks)
    xml += StyleXml(id, look, FindStyle(look.Style), WrapText) + "\r\n";
  xml += "</Styles>\r\n<Worksheet ss:Name=\"" + XmlText(u"Лист1") + "\">\r\n<Table>\r\n";
  for (const auto& [column, width] : ColumnWidths)
    xml += "<Column ss:Index=\"" + IntToStr(column) + "\" ss:Width=\"" +
           Number((width * 7 + 5) * 0.75) + "\"/>\r\n";
  std::set<Integer> rows;
  for (const auto& [at, cell] : Cells)
    rows.insert(at.first);
  for (const auto& [row, height] : RowHeights)
    rows.insert(row);
  for (Integer row : rows) {
    xml += "<Row ss:Index=\"" + IntToStr(row) + "\"";
    if (auto height = RowHeights.find(row); height != RowHeights.end())
      xml += " ss:Height=\"" + Number(height->second) + "\" ss:AutoFitHeight=\"0\"";
    xml += ">";
    for (auto it = Cells.lower_bound({row, 0}); it != Cells.end() && it->first.first == row; ++it) {
      if (covered.contains(it->first))
        continue;
      const TXlsCell& cell = it->second;
      xml += "<Cell ss:Index=\"" + IntToStr(it->first.second) + "\" ss:StyleID=\"" +
             looks[TLook{cell.Style, cell.Borders, cell.NumberFormat}] + "\"";
      if (auto merge = mergeStarts.find(it->first); merge != mergeStarts.end()) {
        xml += " ss:MergeAcross=\"" + IntToStr(merge->second->Right - merge->second->Left) +
               "\" ss:MergeDown=\"" + IntToStr(merge->second->Bottom - merge->second->Top) + "\"";
      }
      xml += ">";
      if (!VarIsEmpty(cell.Value))
        xml += DataXml(cell.Value);
      xml += "</Cell>";
    }
    xml += "</Row>\r\n";
  }
  xml +=
      "</Table>\r\n<WorksheetOptions xmlns=\"urn:schemas-microsoft-com:office:excel\">"
      "<PageSetup><Layout x:Orientation=\"" +
      AnsiString(Orientation == 2 ? "Landscape" : "Portrait") + "\"/><PageMargins x:Bottom=\"" +
      Number(BottomMargin / 72) + "\" x:Left=\"" + Number(LeftMargin / 72) + "\" x:Right=\"" +
      Number(RightMargin / 72) + "\" x:Top=\"" + Number(TopMargin / 72) + "\"/></PageSetup>";
  if (!Gridlines)
    xml += "<DoNotDisplayGridlines/>";
  xml += "</WorksheetOptions>\r\n";
  if (!PageBreaks.empty()) {
    xml += "<PageBreaks xmlns=\"urn:schemas-microsoft-com:office:excel\"><RowBreaks>";
    for (Integer row : PageBreaks)
      xml += "<RowBreak><Row>" + IntToStr(row - 1) + "</Row></RowBreak>";
    xml += "</RowBreaks></PageBreaks>\r\n";
  }
  xml += "</Worksheet>\r\n</Workbook>\r\n";
  TFileStream file(fileName, fmCreate);
  file.Write(xml.data(), LongInt(xml.size()));
  SavedAs = fileName;
}
