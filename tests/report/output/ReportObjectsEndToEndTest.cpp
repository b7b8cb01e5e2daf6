// Report templates with every kind of object, as a report's author saves
// them and the program runs them: the template written to a file and opened
// again, run over the host's datasets, the prepared report saved and opened
// again and exported to PDF, which the real tools read back.
#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/MathUtils.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Graphics.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxChBox.h"
#include "report/engine/ktxDMPClass.h"
#include "report/engine/ktxDataSets.h"
#include "report/engine/ktxLineView.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxPictureView.h"
#include "report/engine/ktxPreviewPages.h"
#include "report/engine/ktxProgress.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxReportOptions.h"
#include "report/engine/ktxUtils.h"
#include "report/output/ktxExportPDF.h"
#include "tests/app/UserInput.h"
#include "tests/report/output/CommandOutput.h"
#include "tests/report/output/PDFExportSupport.h"

namespace {

// A dataset of the host program over rows of values, as the program's
// links give them: found by its user name, asked for values by name.
// Another dataset may choose the rows shown each time the report starts
// this one from its first record (a detail of a master).
class THostData {
 public:
  THostData(const char* userName, std::vector<const char*> fields,
            std::vector<std::vector<Variant>> rows)
      : FFields(std::move(fields)), FRows(std::move(rows)), FData(nullptr) {
    FData.SetName(AnsiString("Host") + std::to_string(++Counter()));
    FData.SetUserName(Utf8ToAnsi(userName));
    FData.RangeEnd = reCount;
    for (const char* field : FFields)
      FData.Fields()->Add(Utf8ToAnsi(field));
    ShowAll();
    FData.OnFirst = [this](TObject*) {
      if (Filter)
        ShowWhere(Filter);
    };
    FData.OnGetValue = [this](const AnsiString& name, Variant& value) {
      if (ThrowOnRow >= 0 && FData.RecNo == ThrowOnRow)
        throw Exception("Связь с таблицей потеряна"_a);
      for (size_t i = 0; i < FFields.size(); ++i)
        if (AnsiSameText(Utf8ToAnsi(FFields[i]), name) && FData.RecNo < Integer(FShown.size()))
          value = FRows[FShown[size_t(FData.RecNo)]][i];
    };
  }

  TktxUserDataSet* Set() { return &FData; }
  void SetRows(std::vector<std::vector<Variant>> rows) {
    FRows = std::move(rows);
    ShowAll();
  }
  Variant Value(const char* field) {
    Variant value;
    FData.OnGetValue(Utf8ToAnsi(field), value);
    return value;
  }

  // The rows the dataset shows from its next first record on.
  std::function<bool(const std::vector<Variant>&)> Filter;
  // The row whose values the host fails to read (-1 for none).
  Integer ThrowOnRow = -1;

 private:
  static int& Counter() {
    static int counter = 0;
    return counter;
  }
  void ShowAll() {
    FShown.clear();
    for (size_t i = 0; i < FRows.size(); ++i)
      FShown.push_back(i);
    FData.RangeEndCount = Integer(FShown.size());
  }
  void ShowWhere(const std::function<bool(const std::vector<Variant>&)>& keep) {
    FShown.clear();
    for (size_t i = 0; i < FRows.size(); ++i)
      if (keep(FRows[i]))
        FShown.push_back(i);
    FData.RangeEndCount = Integer(FShown.size());
    FData.RecNo = 0;
  }

  std::vector<const char*> FFields;
  std::vector<std::vector<Variant>> FRows;
  std::vector<size_t> FShown;
  TktxUserDataSet FData;
};

QString FilePath(const QTemporaryDir& dir, const char* name) {
  return dir.filePath(QString::fromUtf8(name));
}

AnsiString NativeName(const QString& path) {
  return FromNativePath(path.toStdString());
}

// The text of a PDF as pdftotext lays it out, blanks between words made
// one blank and each line trimmed.
std::vector<std::string> PdfLines(const std::string& file, const char* options = "-layout") {
  const auto text = RunCommand(std::string("pdftotext ") + options + " '" + file + "' -");
  EXPECT_EQ(0, text.Status) << text.Text;
  std::vector<std::string> lines;
  std::string line;
  for (char c : text.Text + "\n") {
    if (c != '\n' && c != '\f') {
      line += c;
      continue;
    }
    line = std::regex_replace(line, std::regex("\\s+"), " ");
    line = std::regex_replace(line, std::regex("^ | $"), "");
    if (!line.empty())
      lines.push_back(line);
    line.clear();
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines)
    text += line + "\n";
  return text;
}

// The report of the program: the template, run, saved and exported.
class ReportObjectsEndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_TOOLS("pdftotext", "qpdf");
    ASSERT_TRUE(Dir.isValid());
  }

  // The author's report, saved as a template file and opened by the
  // program's own report object.
  void SaveAndOpen(TktxReport& authored) {
    const AnsiString templ = NativeName(FilePath(Dir, "шаблон.kt3"));
    authored.SaveToFile(templ);
    Report.EngineOptions()->NewSilentMode = simSilent;
    ASSERT_TRUE(Report.LoadFromFile(templ, true));
  }

  // Runs the opened template, saves its prepared report and opens that in
  // a second report, exports it to PDF and gives the PDF's file name.
  std::string RunSaveAndExport(const char* pdfName = "отчёт.pdf") {
    if (!Report.PrepareReport()) {
      ADD_FAILURE() << "the run failed: " << AnsiToUtf8(Report.Errors->Text());
      return {};
    }
    const AnsiString saved = NativeName(FilePath(Dir, "отчёт.kp3"));
    Report.PreviewPages()->SaveToFile(saved);
    Opened.EngineOptions()->NewSilentMode = simSilent;
    Opened.SetPreviewPages(std::make_unique<TktxPreviewPages>(&Opened));
    if (!Opened.PreviewPages()->LoadFromFile(saved, true)) {
      ADD_FAILURE() << "the saved prepared report did not open";
      return {};
    }
    TktxPDFExport filter(nullptr, true);
    filter.ShowDialog = false;
    filter.FileName = NativeName(FilePath(Dir, pdfName));
    EXPECT_TRUE(Opened.PreviewPages()->Export(&filter));
    const std::string file = ToNativePath(filter.FileName);
    EXPECT_EQ("", QpdfFault(file));
    return file;
  }

  QTemporaryDir Dir;
  TktxReport Report{nullptr};
  TktxReport Opened{nullptr};
};

// The author's report of clients by town with their orders; each row's
// note may be long.
struct TInvoiceTemplate {
  TInvoiceTemplate() {
    Report.EngineOptions()->NewSilentMode = simSilent;
    Report.EnsureDataPage();
    Page = new TktxReportPage(&Report);
    Page->SetName("Page1");
    Page->LeftMargin = Page->RightMargin = Page->TopMargin = Page->BottomMargin = 10;
  }

  template <class B>
  B* Band(const char* name, Extended top, Extended height) {
    auto* band = new B(&Report);
    band->SetParent(Page);
    band->SetName(name);
    band->SetBounds(0, top, 718, height);
    return band;
  }
  TktxMemoView* Text(TktxComponent* parent, const char* name, const char* text, Extended left,
                     Extended width, Extended height = 18) {
    auto* memo = new TktxMemoView(&Report);
    memo->SetParent(parent);
    memo->SetName(name);
    memo->SetBounds(left, 0, width, height);
    memo->SetText(QString::fromUtf8(text).toStdU16String());
    return memo;
  }

  TktxReport Report{nullptr};
  TktxReportPage* Page = nullptr;
};

const std::vector<const char*> kClientFields = {"Город", "Имя", "Сумма", "Оплачен", "Примечание"};

}  // namespace

// Clients grouped by town, each followed by its child band and its orders
// as a detail; totals per town and for the report; page header and
// footer with the page count. Run over none, one and many clients: what
// each sheet shows reaches the PDF of the saved and reopened prepared
// report in order, with "," decimals and Cyrillic texts.
TEST_F(ReportObjectsEndToEnd, BandsOfAGroupedMasterDetailReportReachTheExport) {
  TInvoiceTemplate author;
  auto* title = author.Band<TktxReportTitle>("Title", 0, 30);
  author.Text(title, "Heading", "Счета клиентов", 0, 400, 24);
  auto* head = author.Band<TktxPageHeader>("Head", 40, 20);
  author.Text(head, "HeadText", "Клиент Сумма", 0, 400);
  auto* town = author.Band<TktxGroupHeader>("Town", 70, 20);
  town->Condition = "Клиенты.\"Город\""_a;
  author.Text(town, "TownText", "Город: [Клиенты.\"Город\"]", 0, 400);
  auto* clients = author.Band<TktxMasterData>("Clients", 100, 20);
  clients->SetDataSetName("Клиенты"_a);
  clients->PrintIfDetailEmpty = true;  // a client without orders is listed too
  author.Text(clients, "Name", "[Клиенты.\"Имя\"]", 0, 300);
  author.Text(clients, "Sum", "[Клиенты.\"Сумма\" #n%2,2f]", 400, 150)->HAlign = haRight;
  auto* orders = author.Band<TktxDetailData>("Orders", 130, 20);
  orders->SetDataSetName("Заказы"_a);
  author.Text(orders, "Item", "заказ [Заказы.\"Товар\"]", 40, 300);
  auto* after = author.Band<TktxChild>("AfterClient", 160, 20);
  clients->SetChild(after);
  author.Text(after, "AfterText", "конец записи [Клиенты.\"Имя\"]", 20, 400);
  auto* townFoot = author.Band<TktxGroupFooter>("TownFoot", 190, 20);
  author.Text(townFoot, "TownSum", "Итого по городу [SUM(<Клиенты.\"Сумма\">, Clients) #n%2,2f]", 0,
              500);
  auto* summary = author.Band<TktxReportSummary>("Summary", 220, 20);
  author.Text(summary, "Total", "Всего [SUM(<Клиенты.\"Сумма\">, Clients) #n%2,2f]", 0, 500);
  auto* foot = author.Band<TktxPageFooter>("Foot", 1000, 20);
  author.Text(foot, "Sheet", "Лист [Page#] из [TotalPages#]", 0, 300);
  // The program's datasets are there before a template is made or opened;
  // the author chooses them for the report.
  THostData clientData("Клиенты", kClientFields, {});
  THostData orderData("Заказы", {"Клиент", "Товар"}, {});
  orderData.Filter = [&clientData](const std::vector<Variant>& row) {
    return row[0] == clientData.Value("Имя");
  };
  author.Report.DataSets->Add(clientData.Set());
  author.Report.DataSets->Add(orderData.Set());
  SaveAndOpen(author.Report);

  const struct {
    const char* Name;
    Integer Clients;
  } cases[] = {{"none", 0}, {"one", 1}, {"many", 45}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::vector<Variant>> rows, orderRows;
    std::vector<std::string> expected = {"Счета клиентов", "Клиент Сумма"};
    double total = 0;
    for (Integer i = 0; i < c.Clients; ++i) {
      const std::string townName = i < c.Clients / 2 ? "Тверь" : "Омск";
      const std::string name = "Клиент № " + std::to_string(i + 1);
      const double sum = 1000.5 + i;
      rows.push_back({Variant(Utf8ToAnsi(townName)), Variant(Utf8ToAnsi(name)), Variant(sum),
                      Variant(i % 2 == 0), Null()});
      for (int k = 0; k < i % 3; ++k)
        orderRows.push_back(
            {Variant(Utf8ToAnsi(name)), Variant(Utf8ToAnsi("товар " + std::to_string(k + 1)))});
    }
    clientData.SetRows(rows);
    orderData.SetRows(orderRows);

    // What the reader expects, sheet by sheet but for the page footers.
    std::string lastTown;
    double townSum = 0;
    const auto money = [](double value) {
      return QString::asprintf("%.2f", value).replace('.', ',').toStdString();
    };
    for (Integer i = 0; i < c.Clients; ++i) {
      const std::string townName = AnsiToUtf8(AnsiString(rows[size_t(i)][0]));
      if (townName != lastTown) {
        if (!lastTown.empty())
          expected.push_back("Итого по городу " + money(townSum));
        expected.push_back("Город: " + townName);
        lastTown = townName;
        townSum = 0;
      }
      const std::string name = AnsiToUtf8(AnsiString(rows[size_t(i)][1]));
      expected.push_back(name + " " + money(1000.5 + i));
      expected.push_back("конец записи " + name);
      for (int k = 0; k < i % 3; ++k)
        expected.push_back("заказ товар " + std::to_string(k + 1));
      townSum += 1000.5 + i;
      total += 1000.5 + i;
    }
    if (!lastTown.empty())
      expected.push_back("Итого по городу " + money(townSum));
    expected.push_back("Всего " + money(total));

    const std::string pdf = RunSaveAndExport();
    if (pdf.empty())
      return;
    std::vector<std::string> lines = PdfLines(pdf);
    const Integer sheets = Opened.PreviewPages()->GetCount();
    std::vector<std::string> footers, body;
    for (const std::string& line : lines)
      (line.rfind("Лист ", 0) == 0 ? footers : body).push_back(line);
    // The page header is printed again at the top of each further sheet.
    std::vector<std::string> withoutRepeats;
    for (size_t i = 0; i < body.size(); ++i)
      if (!(i > 1 && body[i] == "Клиент Сумма"))
        withoutRepeats.push_back(body[i]);
    EXPECT_EQ(Joined(expected), Joined(withoutRepeats));
    EXPECT_EQ(size_t(sheets), footers.size()) << Joined(lines);
    for (Integer s = 0; s < Integer(footers.size()); ++s)
      EXPECT_EQ("Лист " + std::to_string(s + 1) + " из " + std::to_string(sheets),
                footers[size_t(s)]);
    EXPECT_EQ(c.Clients == 45, sheets > 1) << sheets << " sheets";
  }
}

namespace {

// A sheet as the reader sees it: drawn by the preview's store, or the
// exported PDF's page rendered by pdftoppm at 96 dots per inch, both at one
// dot per report pixel from the page's corner.
class TSheetPicture {
 public:
  static TSheetPicture Drawn(TktxCustomPreviewPages* pages, Integer index) {
    const TPoint size = pages->GetPageSize(index);
    TBitmap bitmap(size.X, size.Y);
    bitmap.Canvas()->Brush()->SetColor(clWhite);
    bitmap.Canvas()->FillRect(TRect{0, 0, size.X, size.Y});
    pages->DrawPage(index, bitmap.Canvas(), 1, 1, 0, 0);
    TSheetPicture picture;
    picture.FImage = QImage(size.X, size.Y, QImage::Format_RGB32);
    for (Integer y = 0; y < size.Y; ++y)
      for (Integer x = 0; x < size.X; ++x) {
        const TColor c = bitmap.Canvas()->Pixels(x, y);
        picture.FImage.setPixel(x, y, qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
      }
    return picture;
  }
  static TSheetPicture Rendered(const std::string& pdf, Integer page, const QString& prefix) {
    const auto run = RunCommand("pdftoppm -r 96 -png -f " + std::to_string(page) + " -l " +
                                std::to_string(page) + " -singlefile '" + pdf + "' '" +
                                prefix.toStdString() + "'");
    EXPECT_EQ(0, run.Status) << run.Text;
    TSheetPicture picture;
    picture.FImage.load(prefix + ".png");
    EXPECT_FALSE(picture.FImage.isNull()) << "pdftoppm gave no picture of page " << page;
    return picture;
  }

  // How many dots of the rectangle (report pixels from the page's corner)
  // have the colour: red, green, blue, yellow, or ink (anything not white).
  int Count(const TRect& r, char colour) const {
    int count = 0;
    for (int y = std::max(0, r.Top); y < std::min(FImage.height(), r.Bottom); ++y)
      for (int x = std::max(0, r.Left); x < std::min(FImage.width(), r.Right); ++x)
        count += Is(FImage.pixel(x, y), colour);
    return count;
  }
  // The smallest rectangle holding the rectangle's ink.
  TRect InkBox(const TRect& r) const {
    TRect box{r.Right, r.Bottom, r.Left, r.Top};
    for (int y = std::max(0, r.Top); y < std::min(FImage.height(), r.Bottom); ++y)
      for (int x = std::max(0, r.Left); x < std::min(FImage.width(), r.Right); ++x)
        if (Is(FImage.pixel(x, y), 'I')) {
          box.Left = std::min(box.Left, x);
          box.Top = std::min(box.Top, y);
          box.Right = std::max(box.Right, x + 1);
          box.Bottom = std::max(box.Bottom, y + 1);
        }
    return box;
  }
  // The lengths of the runs of the colour along a strip one dot high or
  // one dot wide, in order.
  std::vector<int> Runs(const TRect& strip, char colour) const {
    const bool across = strip.Right - strip.Left == 1;
    const int length = across ? strip.Bottom - strip.Top : strip.Right - strip.Left;
    std::vector<int> runs;
    int run = 0;
    for (int i = 0; i <= length; ++i) {
      const int x = across ? strip.Left : strip.Left + i, y = across ? strip.Top + i : strip.Top;
      const bool inside = i < length && x >= 0 && y >= 0 && x < FImage.width() &&
                          y < FImage.height() && Is(FImage.pixel(x, y), colour);
      if (inside) {
        ++run;
      } else if (run > 0) {
        runs.push_back(run);
        run = 0;
      }
    }
    return runs;
  }
  void Save(const QString& file) const { FImage.save(file); }

 private:
  static bool Is(QRgb p, char colour) {
    const int r = qRed(p), g = qGreen(p), b = qBlue(p);
    switch (colour) {
      case 'R':
        return r > 180 && g < 90 && b < 90;
      case 'G':
        return g > 90 && r < 90 && b < 90;
      case 'B':
        return b > 180 && r < 90 && g < 90;
      case 'Y':
        return r > 180 && g > 180 && b < 90;
      default:
        return r < 230 || g < 230 || b < 230;
    }
  }
  QImage FImage;
};

// Where a test keeps the pictures of its sheets to be looked at: the build
// folder.
QString SheetFile(const std::string& name) {
  return QStringLiteral(ORVEK_BINARY_DIR "/report-sheet-") + QString::fromStdString(name) + ".png";
}

// The first sheet of a report as its preview draws it and as its PDF
// renders, both kept in the build folder as report-sheet-<name>-preview.png
// and -pdf.png to be looked at.
struct TFirstSheet {
  TSheetPicture Drawn;
  TSheetPicture Rendered;
};
TFirstSheet FirstSheetBothWays(TktxCustomPreviewPages* pages, const std::string& pdf,
                               const QString& prefix, const std::string& name) {
  TFirstSheet sheet{TSheetPicture::Drawn(pages, 0), TSheetPicture::Rendered(pdf, 1, prefix)};
  sheet.Drawn.Save(SheetFile(name + "-preview"));
  sheet.Rendered.Save(SheetFile(name + "-pdf"));
  return sheet;
}

// Where the prepared object of the name lies on the sheet (the n-th of
// that name), in report pixels from the page's corner.
TRect Placed(TktxCustomPreviewPages* pages, Integer sheet, const char* name, int nth = 0) {
  TktxReportPage* page = pages->GetPage(sheet);
  const Extended left = page->LeftMargin * 3.77953L, top = page->TopMargin * 3.77953L;
  const auto at = [](Extended pixels) { return Integer(Round(pixels)); };
  for (TktxComponent* obj : page->AllObjects())
    if (SameText(obj->Name(), name) && nth-- == 0)
      return TRect{at(left + obj->AbsLeft()), at(top + obj->AbsTop()),
                   at(left + obj->AbsLeft() + obj->Width()),
                   at(top + obj->AbsTop() + obj->Height())};
  ADD_FAILURE() << "no " << name << " on sheet " << sheet;
  return TRect{0, 0, 0, 0};
}

TRect Inner(const TRect& r, Integer by) {
  return TRect{r.Left + by, r.Top + by, r.Right - by, r.Bottom - by};
}

}  // namespace

// Text objects with frames, a highlight, display formats, underlines and a
// text flowing into the next; a shape, a line with an arrow, a square line
// that is not diagonal (upright in the PDF too) and one that is, check boxes
// from a field (one of them Null) and from an expression; a subreport.
// The reader sees each in the preview of the reopened prepared report and
// in the exported PDF.
TEST_F(ReportObjectsEndToEnd, ViewsOfEveryKindAreShownAndExported) {
  REQUIRE_TOOLS("pdftoppm");
  TInvoiceTemplate author;
  auto* title = author.Band<TktxReportTitle>("Title", 0, 80);
  TktxMemoView* framed = author.Text(title, "Framed", "Рамка", 0, 200, 40);
  framed->Frame()->Typ = TktxFrameTypes{ftLeft, ftRight, ftTop, ftBottom};
  framed->Frame()->SetWidth(3);
  framed->Frame()->SetColor(clRed);
  auto* shape = new TktxShapeView(&author.Report);
  shape->SetParent(title);
  shape->SetName("Oval");
  shape->SetBounds(250, 0, 100, 60);
  shape->Shape = skEllipse;
  shape->Color = clBlue;
  auto* line = new TktxLineView(&author.Report);
  line->SetParent(title);
  line->SetName("Arrow");
  line->SetBounds(400, 30, 150, 0);
  line->Frame()->SetColor(clGreen);
  line->Frame()->SetWidth(3);
  line->ArrowEnd = true;
  line->ArrowSolid = true;
  // A line drawn as a square that is not diagonal stands upright; a
  // diagonal one runs corner to corner.
  for (const bool diagonal : {false, true}) {
    auto* square = new TktxLineView(&author.Report);
    square->SetParent(title);
    square->SetName(diagonal ? "Slant" : "Upright");
    square->SetBounds(diagonal ? 700 : 660, 0, 30, 30);
    square->Diagonal = diagonal;
    square->Frame()->SetColor(clGreen);
    square->Frame()->SetWidth(2);
  }
  auto* always = new TktxCheckBoxView(&author.Report);
  always->SetParent(title);
  always->SetName("Always");
  always->SetBounds(600, 0, 30, 30);
  always->Expression = "1 = 1";
  always->CheckStyle = csLineCross;
  always->CheckColor = clRed;

  auto* rows = author.Band<TktxMasterData>("Rows", 100, 34);
  rows->SetDataSetName("Строки"_a);
  TktxMemoView* amount = author.Text(rows, "Amount", "[Строки.\"Сумма\"]", 0, 200, 30);
  amount->DisplayFormat()->Kind = fkNumeric;
  amount->DisplayFormat()->FormatStr = "%2.2f";
  amount->DisplayFormat()->DecimalSeparator = ",";
  amount->Highlight()->Condition = "<Строки.\"Сумма\"> < 0"_a;
  amount->Highlight()->Color = clYellow;
  auto* paid = new TktxCheckBoxView(&author.Report);
  paid->SetParent(rows);
  paid->SetName("Paid");
  paid->SetBounds(300, 0, 30, 30);
  paid->SetDataSetName("Строки"_a);
  paid->DataField = "Оплачен"_a;
  paid->CheckStyle = csLineCross;
  paid->CheckColor = clRed;

  auto* summary = author.Band<TktxReportSummary>("Summary", 200, 300);
  TktxMemoView* ruled = author.Text(summary, "Ruled", "первая\nвторая\nтретья", 0, 200, 70);
  ruled->Underlines = true;
  ruled->Frame()->SetColor(clBlue);
  std::string flowing;
  for (int word = 1; word <= 40; ++word)
    flowing += "слово" + std::to_string(word) + " ";
  TktxMemoView* first = author.Text(summary, "FlowFirst", flowing.c_str(), 250, 150, 36);
  TktxMemoView* rest = author.Text(summary, "FlowRest", "", 450, 150, 280);
  first->SetFlowTo(rest);
  auto* subPage = new TktxReportPage(&author.Report);
  subPage->SetName("SubPage");
  auto* subRows = new TktxMasterData(&author.Report);
  subRows->SetParent(subPage);
  subRows->SetName("SubRows");
  subRows->SetBounds(0, 0, 300, 20);
  subRows->SetRowCount(2);
  author.Text(subRows, "SubText", "вложенная строка [Line]", 0, 200);
  auto* sub = new TktxSubreport(&author.Report);
  sub->SetParent(summary);
  sub->SetName("Nested");
  sub->SetBounds(620, 0, 90, 20);
  sub->SetPage(subPage);
  THostData data(
      "Строки", {"Сумма", "Оплачен"},
      {{Variant(1234.5), Variant(true)}, {Variant(-7.25), Variant(false)}, {Variant(0.5), Null()}});
  author.Report.DataSets->Add(data.Set());
  SaveAndOpen(author.Report);
  const std::string pdf = RunSaveAndExport();
  ASSERT_FALSE(pdf.empty());
  TktxCustomPreviewPages* pages = Opened.PreviewPages();
  ASSERT_EQ(1, pages->GetCount());

  const std::string text = Joined(PdfLines(pdf, "-raw"));
  for (const char* expected : {"Рамка", "1234,50", "-7,25", "0,50", "первая", "вторая", "третья",
                               "вложенная строка 1", "вложенная строка 2"})
    EXPECT_NE(std::string::npos, text.find(expected)) << expected << " in\n" << text;
  // The flowing text arrives once, word for word, over its two objects.
  const std::regex word("слово\\d+");
  std::string words;
  for (auto w = std::sregex_iterator(text.begin(), text.end(), word); w != std::sregex_iterator();
       ++w)
    words += w->str() + " ";
  EXPECT_EQ(flowing, words);

  const auto [drawn, rendered] = FirstSheetBothWays(pages, pdf, FilePath(Dir, "лист"), "views");
  for (const TSheetPicture* sheet : {&drawn, &rendered}) {
    SCOPED_TRACE(sheet == &drawn ? "preview" : "PDF");
    const TRect frame = Placed(pages, 0, "Framed");
    EXPECT_GT(sheet->Count(TRect{frame.Left - 2, frame.Top, frame.Left + 3, frame.Bottom}, 'R'), 60)
        << "left side of the frame";
    EXPECT_GT(sheet->Count(TRect{frame.Left, frame.Bottom - 3, frame.Right, frame.Bottom + 2}, 'R'),
              300)
        << "bottom side of the frame";
    EXPECT_GT(sheet->Count(Inner(Placed(pages, 0, "Oval"), 15), 'B'), 1000) << "the ellipse";
    const TRect arrow = Placed(pages, 0, "Arrow");
    EXPECT_GT(sheet->Count(TRect{arrow.Left, arrow.Top - 3, arrow.Left + 100, arrow.Top + 3}, 'G'),
              200)
        << "the line";
    EXPECT_GT(sheet->Count(TRect{arrow.Right - 12, arrow.Top - 6, arrow.Right, arrow.Top - 2}, 'G'),
              5)
        << "the arrow's head";
    const TRect upright = Placed(pages, 0, "Upright");
    EXPECT_GT(
        sheet->Count(TRect{upright.Left - 2, upright.Top, upright.Left + 3, upright.Top + 30}, 'G'),
        40)
        << "the square line stands at its left edge";
    EXPECT_EQ(
        0, sheet->Count(TRect{upright.Left + 8, upright.Top, upright.Left + 30, upright.Top + 30},
                        'G'))
        << "nothing of the square line right of its edge";
    const TRect slant = Placed(pages, 0, "Slant");
    EXPECT_GT(
        sheet->Count(TRect{slant.Left + 12, slant.Top + 12, slant.Left + 18, slant.Top + 18}, 'G'),
        4)
        << "the diagonal line through the middle";
    const char mark = 'R';
    EXPECT_GT(sheet->Count(Inner(Placed(pages, 0, "Always"), 4), mark), 20) << "the checked box";
    EXPECT_GT(sheet->Count(Inner(Placed(pages, 0, "Paid", 0), 4), mark), 20) << "paid";
    EXPECT_EQ(0, sheet->Count(Inner(Placed(pages, 0, "Paid", 1), 4), mark)) << "not paid";
    EXPECT_EQ(0, sheet->Count(Inner(Placed(pages, 0, "Paid", 2), 4), mark)) << "Null";
    EXPECT_EQ(0, sheet->Count(Placed(pages, 0, "Amount", 0), 'Y')) << "positive: no highlight";
    EXPECT_GT(sheet->Count(Placed(pages, 0, "Amount", 1), 'Y'), 1000) << "negative: highlighted";
    const TRect ruledAt = Placed(pages, 0, "Ruled");
    int rules = 0;
    for (int y = ruledAt.Top; y < ruledAt.Bottom; ++y)
      rules += sheet->Count(TRect{ruledAt.Left, y, ruledAt.Right, y + 1}, 'B') > 150;
    EXPECT_GE(rules, 3) << "a rule under each of the three lines";
  }
}

// The host fails to read a row of its dataset: the run stops with the
// host's message instead of a report with holes; once the host reads
// again, the same template runs and is exported whole.
TEST_F(ReportObjectsEndToEnd, ADatasetThatFailsStopsTheRunAndTheNextRunWorks) {
  TInvoiceTemplate author;
  auto* rows = author.Band<TktxMasterData>("Rows", 0, 20);
  rows->SetDataSetName("Строки"_a);
  author.Text(rows, "Amount", "Сумма [Строки.\"Сумма\"]", 0, 300);
  THostData data("Строки", {"Сумма"}, {{Variant(1.5)}, {Variant(2.5)}, {Variant(3.5)}});
  author.Report.DataSets->Add(data.Set());
  SaveAndOpen(author.Report);
  data.ThrowOnRow = 1;
  EXPECT_FALSE(Report.PrepareReport());
  EXPECT_NE(std::string::npos, AnsiToUtf8(Report.Errors->Text()).find("Связь с таблицей потеряна"))
      << AnsiToUtf8(Report.Errors->Text());
  EXPECT_FALSE(Report.Engine()->Running);
  data.ThrowOnRow = -1;
  const std::string pdf = RunSaveAndExport();
  ASSERT_FALSE(pdf.empty());
  EXPECT_EQ("Сумма 1,5\nСумма 2,5\nСумма 3,5\n", Joined(PdfLines(pdf)));
}

// A dot-matrix report: its page, text, line and printer command laid out on
// the character grid, printed as any other report; the prepared sheet
// saved and reopened keeps the grid, the printer attributes and the
// command, and its texts reach the PDF.
TEST_F(ReportObjectsEndToEnd, ADotMatrixReportKeepsItsGridThroughTheSavedReport) {
  TInvoiceTemplate author;
  author.Report.DotMatrixReport = true;
  delete author.Page;
  auto* page = new TktxDMPPage(&author.Report);
  page->SetName("Page1");
  page->SetFontStyle(TktxDMPFontStyles{fsxItalic});
  auto* rows = new TktxMasterData(&author.Report);
  rows->SetParent(page);
  rows->SetName("Rows");
  rows->SetBounds(0, 20, 700, 35);
  rows->SetRowCount(3);
  auto* memo = new TktxDMPMemoView(&author.Report);
  memo->SetParent(rows);
  memo->SetName("Cell");
  memo->SetBounds(14, 0, 200, 17);
  memo->SetText(u"строка [Line] из 3");
  memo->SetFontStyle(TktxDMPFontStyles{fsxBold, fsxCondensed});
  auto* plain = new TktxDMPMemoView(&author.Report);
  plain->SetParent(rows);
  plain->SetName("Plain");
  plain->SetBounds(300, 0, 200, 17);
  plain->SetText(u"по странице");
  auto* rule = new TktxDMPLineView(&author.Report);
  rule->SetParent(rows);
  rule->SetName("Rule");
  rule->SetBounds(0, 20, 500, 0);
  auto* command = new TktxDMPCommand(&author.Report);
  command->SetParent(rows);
  command->SetName("Reset");
  command->SetBounds(600, 0, 10, 10);
  command->Command = "#27#64";
  SaveAndOpen(author.Report);
  ASSERT_TRUE(dynamic_cast<TktxDMPPage*>(Report.FindObject("Page1")));
  EXPECT_NEAR(17.0, double(Report.FindObject("Rows")->Top()), 1e-9) << "the band on the grid";
  // Objects that take the page's style have it in the opened template.
  auto* opened = static_cast<TktxDMPMemoView*>(Report.FindObject("Plain"));
  EXPECT_EQ(TktxDMPFontStyles{fsxItalic}, opened->FontStyle());
  EXPECT_TRUE(opened->Font()->Style().Contains(fsItalic));
  EXPECT_EQ(TktxDMPFontStyles{fsxItalic},
            static_cast<TktxDMPLineView*>(Report.FindObject("Rule"))->FontStyle());

  const std::string pdf = RunSaveAndExport();
  ASSERT_FALSE(pdf.empty());
  EXPECT_EQ("строка 1 из 3 по странице\nстрока 2 из 3 по странице\nстрока 3 из 3 по странице\n",
            Joined(PdfLines(pdf)));
  TktxReportPage* sheet = Opened.PreviewPages()->GetPage(0);
  ASSERT_TRUE(sheet);
  int cells = 0, rules = 0, commands = 0;
  for (TktxComponent* obj : sheet->AllObjects()) {
    SCOPED_TRACE(AnsiToUtf8(obj->Name()));
    if (auto* text = dynamic_cast<TktxDMPMemoView*>(obj)) {
      const bool own = SameText(text->Name(), "Cell");
      cells += own;
      EXPECT_EQ("Courier New", text->Font()->Name());
      EXPECT_EQ(own ? TktxDMPFontStyles({fsxBold, fsxCondensed}) : TktxDMPFontStyles{fsxItalic},
                text->FontStyle());
      EXPECT_EQ(own, text->Font()->Style().Contains(fsBold));
      EXPECT_EQ(!own, text->Font()->Style().Contains(fsItalic));
      EXPECT_NEAR(own ? 9.6 : 297.6, double(text->Left()), 1e-9);
    } else if (auto* line = dynamic_cast<TktxDMPLineView*>(obj)) {
      ++rules;
      EXPECT_NEAR(25.5, double(line->Top()), 1e-9);
      EXPECT_EQ(TktxDMPFontStyles{fsxItalic}, line->FontStyle());
    } else if (auto* cmd = dynamic_cast<TktxDMPCommand*>(obj)) {
      ++commands;
      EXPECT_EQ("#27#64", cmd->Command);
    }
  }
  EXPECT_EQ(3, cells);
  EXPECT_EQ(3, rules);
  EXPECT_EQ(3, commands);
}

// A long list over short sheets: each town starts a sheet; the table's
// header comes first and again at the top of every further sheet, its
// footer after the last row; the page footer is left off the first sheet; an overlay
// marks every sheet. A second page lays its records out in three columns.
// The PDF of the saved and reopened prepared report shows it sheet by
// sheet.
TEST_F(ReportObjectsEndToEnd, SheetsBreakRepeatAndColumnAsTheBandsSay) {
  TInvoiceTemplate author;
  author.Page->SetPaperHeight(100);
  auto* mark = author.Band<TktxOverlay>("Mark", 0, 20);
  author.Text(mark, "MarkText", "ЧЕРНОВИК", 500, 150);
  auto* town = author.Band<TktxGroupHeader>("Town", 30, 20);
  town->Condition = "Клиенты.\"Город\""_a;
  town->StartNewPage = true;
  author.Text(town, "TownText", "Город [Клиенты.\"Город\"]", 0, 300);
  auto* tableHead = author.Band<TktxHeader>("TableHead", 60, 20);
  tableHead->ReprintOnNewPage = true;
  author.Text(tableHead, "TableHeadText", "Имя и сумма", 0, 300);
  auto* clients = author.Band<TktxMasterData>("Clients", 90, 20);
  clients->SetDataSetName("Клиенты"_a);
  author.Text(clients, "Name", "[Клиенты.\"Имя\"] [Клиенты.\"Сумма\" #n%2,2f]", 0, 300);
  auto* tableFoot = author.Band<TktxFooter>("TableFoot", 120, 20);
  author.Text(tableFoot, "TableFootText", "Конец таблицы", 0, 300);
  auto* foot = author.Band<TktxPageFooter>("Foot", 300, 20);
  foot->PrintOnFirstPage = false;
  author.Text(foot, "Sheet", "Лист [Page#]", 0, 300);

  auto* second = new TktxReportPage(&author.Report);
  second->SetName("Page2");
  second->LeftMargin = second->TopMargin = 10;
  auto* cells = new TktxMasterData(&author.Report);
  cells->SetParent(second);
  cells->SetName("Cells");
  cells->SetBounds(0, 0, 718, 20);
  cells->SetRowCount(7);
  cells->Columns = 3;
  cells->ColumnWidth = 200;
  cells->ColumnGap = 20;
  author.Text(cells, "Cell", "ячейка [Line]", 0, 180);

  std::vector<std::vector<Variant>> rows;
  const std::vector<std::pair<const char*, int>> towns = {{"Тверь", 30}, {"Омск", 2}, {"Орёл", 1}};
  for (const auto& [name, count] : towns)
    for (int i = 1; i <= count; ++i)
      rows.push_back({Variant(Utf8ToAnsi(name)),
                      Variant(Utf8ToAnsi(std::string(name) + "-" + std::to_string(i))),
                      Variant(i + 0.25), Variant(true), Null()});
  THostData clientData("Клиенты", kClientFields, rows);
  author.Report.DataSets->Add(clientData.Set());
  SaveAndOpen(author.Report);
  const std::string pdf = RunSaveAndExport();
  ASSERT_FALSE(pdf.empty());
  const Integer sheets = Opened.PreviewPages()->GetCount();
  ASSERT_GE(sheets, 5);

  // Each sheet's lines; the first town takes at least two sheets.
  std::vector<std::vector<std::string>> text;
  for (Integer s = 1; s <= sheets; ++s) {
    const std::string options = "-layout -f " + std::to_string(s) + " -l " + std::to_string(s);
    text.push_back(PdfLines(pdf, options.c_str()));
  }
  std::vector<std::string> seenRows;
  Integer townSheets[3] = {0, 0, 0};
  for (Integer s = 0; s + 1 < sheets; ++s) {
    SCOPED_TRACE("sheet " + std::to_string(s + 1) + ":\n" + Joined(text[size_t(s)]));
    EXPECT_EQ(1u, CountOf(Joined(text[size_t(s)]), "ЧЕРНОВИК")) << "the overlay on every sheet";
    std::vector<std::string> lines;
    for (const std::string& line : text[size_t(s)]) {
      const std::string rest =
          std::regex_replace(line, std::regex(" ?ЧЕРНОВИК ?"), std::string(""));
      if (!rest.empty())
        lines.push_back(rest);
    }
    ASSERT_GE(lines.size(), 2u);
    const bool footed = lines.back() == "Лист " + std::to_string(s + 1);
    EXPECT_EQ(s > 0, footed) << "the page footer but on the first sheet";
    const size_t end = lines.size() - (footed ? 1 : 0);
    // The table's header comes first on every sheet with rows, then the
    // town's name on its first sheet.
    EXPECT_EQ("Имя и сумма", lines[0]) << "the table's header at the top of the sheet";
    size_t at = 1;
    for (int t = 0; t < 3; ++t)
      if (lines[1] == std::string("Город ") + towns[size_t(t)].first) {
        townSheets[t] = s + 1;
        at = 2;
      }
    for (size_t i = at; i < end; ++i)
      seenRows.push_back(lines[i]);
  }
  std::vector<std::string> expectedRows;
  for (const auto& [name, count] : towns)
    for (int i = 1; i <= count; ++i)
      expectedRows.push_back(std::string(name) + "-" + std::to_string(i) + " " + std::to_string(i) +
                             ",25");
  expectedRows.push_back("Конец таблицы");
  EXPECT_EQ(Joined(expectedRows), Joined(seenRows));
  EXPECT_EQ(1, townSheets[0]);
  EXPECT_GT(townSheets[1], 2) << "Тверь takes more than two sheets";
  EXPECT_EQ(townSheets[1] + 1, townSheets[2]) << "each town on a sheet of its own";
  // The second page, whose bands are its own: three columns, left to right.
  EXPECT_EQ("ячейка 1 ячейка 2 ячейка 3\nячейка 4 ячейка 5 ячейка 6\nячейка 7\n",
            Joined(text.back()));
}

// Frames of every style, a drop shadow, a hatched background, a text
// longer than its object split over two sheets with its frame: what the
// preview draws the PDF shows.
TEST_F(ReportObjectsEndToEnd, FramesShadowsAndASplitFramedText) {
  REQUIRE_TOOLS("pdftoppm");
  TInvoiceTemplate author;
  author.Page->SetPaperHeight(120);
  auto* title = author.Band<TktxReportTitle>("Title", 0, 160);
  const struct {
    const char* Name;
    TktxFrameStyle Style;
  } styles[] = {{"Solid", fsSolid},   {"Dash", fsDash},     {"Dot", fsDot},
                {"Double", fsDouble}, {"AltDot", fsAltDot}, {"Square", fsSquare}};
  Extended left = 0;
  for (const auto& s : styles) {
    TktxMemoView* framed = author.Text(title, s.Name, s.Name, left, 100, 40);
    framed->Frame()->Typ = TktxFrameTypes{ftLeft, ftRight, ftTop, ftBottom};
    framed->Frame()->SetStyle(s.Style);
    framed->Frame()->SetWidth(2);
    framed->Frame()->SetColor(clBlue);
    left += 115;
  }
  TktxMemoView* shadowed = author.Text(title, "Shadowed", "Тень", 0, 150, 40);
  shadowed->SetTop(70);
  shadowed->Frame()->Typ = TktxFrameTypes{ftLeft, ftRight, ftTop, ftBottom};
  shadowed->Frame()->DropShadow = true;
  shadowed->Frame()->ShadowColor = clRed;
  TktxMemoView* hatched = author.Text(title, "Hatched", "Штриховка", 200, 150, 60);
  hatched->SetTop(70);
  hatched->BrushStyle = bsDiagCross;
  hatched->Frame()->SetColor(clGreen);
  auto* rows = author.Band<TktxMasterData>("Rows", 200, 40);
  rows->SetRowCount(1);
  rows->AllowSplit = true;
  rows->Stretched = true;
  std::string paragraph;
  for (int word = 1; word <= 120; ++word)
    paragraph += "строка" + std::to_string(word) + " ";
  TktxMemoView* long_ = author.Text(rows, "Long", paragraph.c_str(), 0, 200, 36);
  long_->StretchMode = smActualHeight;
  long_->Frame()->Typ = TktxFrameTypes{ftLeft, ftRight, ftTop, ftBottom};
  long_->Frame()->SetColor(clRed);
  SaveAndOpen(author.Report);

  const std::string pdf = RunSaveAndExport();
  ASSERT_FALSE(pdf.empty());
  TktxCustomPreviewPages* pages = Opened.PreviewPages();
  ASSERT_GE(pages->GetCount(), 2);
  // Every word once, in order, over the sheets.
  const std::string text = Joined(PdfLines(pdf, "-raw"));
  const std::regex word("строка\\d+");
  std::string words;
  for (auto w = std::sregex_iterator(text.begin(), text.end(), word); w != std::sregex_iterator();
       ++w)
    words += w->str() + " ";
  EXPECT_EQ(paragraph, words);

  for (Integer sheet : {0, 1}) {
    const TSheetPicture drawn = TSheetPicture::Drawn(pages, sheet);
    const TSheetPicture rendered = TSheetPicture::Rendered(pdf, sheet + 1, FilePath(Dir, "лист"));
    drawn.Save(SheetFile("frames-preview-" + std::to_string(sheet + 1)));
    rendered.Save(SheetFile("frames-pdf-" + std::to_string(sheet + 1)));
    for (const TSheetPicture* picture : {&drawn, &rendered}) {
      SCOPED_TRACE(std::string(picture == &drawn ? "preview" : "PDF") + " sheet " +
                   std::to_string(sheet + 1));
      // The split text's part on the sheet is framed on its four sides.
      const TRect part = Placed(pages, sheet, "Long");
      EXPECT_GT(picture->Count(TRect{part.Left - 2, part.Top, part.Left + 2, part.Bottom}, 'R'),
                (part.Bottom - part.Top) / 2)
          << "left side of the part";
      EXPECT_GT(picture->Count(TRect{part.Left, part.Top - 2, part.Right, part.Top + 2}, 'R'), 150)
          << "top side of the part";
      EXPECT_GT(picture->Count(TRect{part.Left, part.Bottom - 2, part.Right, part.Bottom + 2}, 'R'),
                150)
          << "bottom side of the part";
      if (sheet > 0)
        continue;
      for (const auto& s : styles) {
        const TRect at = Placed(pages, 0, s.Name);
        EXPECT_GT(picture->Count(TRect{at.Left, at.Top - 3, at.Right, at.Top + 3}, 'B'), 20)
            << s.Name << ": top side";
        EXPECT_GT(picture->Count(TRect{at.Left - 3, at.Top, at.Left + 3, at.Bottom}, 'B'), 8)
            << s.Name << ": left side";
      }
      const TRect shadow = Placed(pages, 0, "Shadowed");
      EXPECT_GT(
          picture->Count(TRect{shadow.Right - 4, shadow.Top + 4, shadow.Right, shadow.Bottom}, 'R'),
          50)
          << "the shadow lies inside the object's right edge";
      EXPECT_GT(picture->Count(Inner(Placed(pages, 0, "Hatched"), 4), 'G'), 200) << "the hatch";
    }
  }
}

// The text options of the program's templates over a dataset: the Russian
// charset of its fonts with Cyrillic values and text constants (two that
// differ only in letter case), zeros hidden, a repeated town suppressed,
// dates, Booleans and thousands in the formats the author chose, a link
// computed for each row; a system text with the sheet count and a total.
TEST_F(ReportObjectsEndToEnd, TextOptionsOfTheProgramsTemplates) {
  TInvoiceTemplate author;
  auto* rows = author.Band<TktxMasterData>("Rows", 0, 20);
  rows->SetDataSetName("Строки"_a);
  const auto column = [&](const char* name, const char* text, Extended left, Extended width) {
    TktxMemoView* memo = author.Text(rows, name, text, left, width);
    memo->Font()->SetCharset(204);  // as the program's templates have it
    memo->Font()->SetName("Arial");
    return memo;
  };
  column("Name", "[Строки.\"Имя\"] ['Итого'] ['ИТОГО']", 0, 200)->URL =
      "http://localhost/client/[Строки.\"Код\"]"_a;
  column("Zero", "[Строки.\"Сумма\"]", 210, 60)->HideZeros = true;
  column("ZeroText", "[Строки.\"Код\"]", 280, 40)->HideZeros = true;
  column("Town", "[Строки.\"Город\"]", 330, 80)->SuppressRepeated = true;
  column("Day", "[Строки.\"Дата\" #ddd.mm.yyyy]", 420, 90);
  column("Paid", "[Строки.\"Оплачен\" #bДа,Нет]", 520, 40);
  // The designer's system text, in the page footer.
  auto* foot = author.Band<TktxPageFooter>("Foot", 200, 20);
  auto* system = new TktxSysMemoView(&author.Report);
  system->SetParent(foot);
  system->SetName("SystemText");
  system->SetBounds(0, 0, 300, 18);
  system->SetText(u"Лист [Page#] из [TotalPages#], строк [COUNT(Rows)]");
  TktxMemoView* big = column("Big", "[Строки.\"Большая\"]", 570, 140);
  big->DisplayFormat()->Kind = fkNumeric;
  big->DisplayFormat()->FormatStr = "#,##0.00";
  big->DisplayFormat()->DecimalSeparator = ",";
  big->DisplayFormat()->ThousandSeparator = " ";
  THostData data("Строки", {"Имя", "Сумма", "Код", "Город", "Дата", "Оплачен", "Большая"},
                 {{Variant("Иванов"_a), Variant(0.0), Variant("0"_a), Variant("Тверь"_a),
                   VarFromDateTime(EncodeDate(2024, 3, 7)), Variant(true), Variant(1234.5)},
                  {Variant("Петров"_a), Variant(15.5), Variant("7"_a), Variant("Тверь"_a),
                   VarFromDateTime(EncodeDate(2024, 12, 31)), Variant(false), Variant(1000000.0)},
                  {Variant("Ёжиков"_a), Variant(0), Variant("0"_a), Variant("Омск"_a),
                   VarFromDateTime(EncodeDate(2025, 1, 1)), Variant(true), Variant(0.5)}});
  author.Report.DataSets->Add(data.Set());
  SaveAndOpen(author.Report);
  const std::string pdf = RunSaveAndExport();
  ASSERT_FALSE(pdf.empty());
  EXPECT_EQ(
      "Иванов Итого ИТОГО 0 Тверь 07.03.2024 Да 1 234,50\n"
      "Петров Итого ИТОГО 15,5 7 31.12.2024 Нет 1 000 000,00\n"
      "Ёжиков Итого ИТОГО 0 Омск 01.01.2025 Да 0,50\n"
      "Лист 1 из 1, строк 3\n",
      Joined(PdfLines(pdf)));
  // Each row's link carries its own value.
  const std::string plain = FilePath(Dir, "plain.pdf").toStdString();
  RunCommand("qpdf --qdf --object-streams=disable '" + pdf + "' '" + plain + "'");
  const std::string bytes = ReadFileBytes(plain);
  const std::regex uri("/URI \\((http://localhost/client/[^)]*)\\)");
  std::string links;
  for (auto u = std::sregex_iterator(bytes.begin(), bytes.end(), uri); u != std::sregex_iterator();
       ++u)
    links += (*u)[1].str() + " ";
  EXPECT_EQ("http://localhost/client/0 http://localhost/client/7 http://localhost/client/0 ",
            links);
}

// The author deletes what other objects point to: a text's continuation and
// a band's child band. The saved template opens and runs without them: the
// text keeps all of itself and the band prints alone.
TEST_F(ReportObjectsEndToEnd, DeletedTargetsAreForgotten) {
  TInvoiceTemplate author;
  auto* rows = author.Band<TktxMasterData>("Rows", 0, 40);
  rows->SetRowCount(2);
  TktxMemoView* first =
      author.Text(rows, "First", "один два три четыре пять шесть семь", 0, 60, 18);
  TktxMemoView* rest = author.Text(rows, "Rest", "", 100, 200);
  first->SetFlowTo(rest);
  first->StretchMode = smActualHeight;
  rows->Stretched = true;
  auto* after = author.Band<TktxChild>("After", 60, 20);
  rows->SetChild(after);
  author.Text(after, "AfterText", "после строки", 0, 200);
  delete rest;
  delete after;
  EXPECT_EQ(nullptr, first->FlowTo());
  EXPECT_EQ(nullptr, rows->Child());
  SaveAndOpen(author.Report);
  const std::string pdf = RunSaveAndExport();
  ASSERT_FALSE(pdf.empty());
  const std::string text = Joined(PdfLines(pdf, "-raw"));
  EXPECT_EQ(2u, CountOf(text, "семь")) << text;
  EXPECT_EQ(0u, CountOf(text, "после")) << text;
}

namespace {

// The words of a PDF page with their left and right edges, in points.
struct TWord {
  std::string Text;
  double Left, Right;
};
std::vector<TWord> PdfWords(const std::string& file) {
  const auto run = RunCommand("pdftotext -bbox '" + file + "' -");
  EXPECT_EQ(0, run.Status) << run.Text;
  std::vector<TWord> words;
  const std::regex word(
      "<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\"[^>]*>([^<]*)<");
  for (auto w = std::sregex_iterator(run.Text.begin(), run.Text.end(), word);
       w != std::sregex_iterator(); ++w)
    words.push_back({(*w)[3].str(), std::stod((*w)[1].str()), std::stod((*w)[2].str())});
  return words;
}

}  // namespace

// A text that takes the width of its value, with neighbours aligned to it
// and to the band: on each row the neighbour follows the value's own width,
// whether short or long; a right-aligned one keeps to the band's edge.
TEST_F(ReportObjectsEndToEnd, AlignedNeighboursFollowATextOfItsValuesWidth) {
  TInvoiceTemplate author;
  auto* rows = author.Band<TktxMasterData>("Rows", 0, 20);
  rows->SetDataSetName("Строки"_a);
  TktxMemoView* name = author.Text(rows, "Name", "[Строки.\"Имя\"]", 0, 50);
  name->SetAutoWidth(true);
  name->Align = baLeft;
  author.Text(rows, "Next", "рядом", 300, 60)->Align = baLeft;
  author.Text(rows, "Edge", "край", 400, 50)->Align = baRight;
  THostData data("Строки", {"Имя"},
                 {{Variant("Ан"_a)}, {Variant("Константинопольский"_a)}, {Variant("Бо"_a)}});
  author.Report.DataSets->Add(data.Set());
  SaveAndOpen(author.Report);
  const std::string pdf = RunSaveAndExport();
  ASSERT_FALSE(pdf.empty());
  const std::vector<TWord> words = PdfWords(pdf);
  std::vector<TWord> values, nexts, edges;
  for (const TWord& w : words)
    (w.Text == "рядом" ? nexts : w.Text == "край" ? edges : values).push_back(w);
  ASSERT_EQ(3u, values.size());
  ASSERT_EQ(3u, nexts.size());
  ASSERT_EQ(3u, edges.size());
  const double pageRight = (210 - 10) * 72 / 25.4;
  for (size_t row = 0; row < 3; ++row) {
    SCOPED_TRACE(values[row].Text);
    // The neighbour starts where the value's object ends: its gap and the
    // next object's gap between the words.
    EXPECT_GT(nexts[row].Left - values[row].Right, 1.0);
    EXPECT_LT(nexts[row].Left - values[row].Right, 8.0);
    EXPECT_LT(pageRight - edges[row].Right, 20.0) << "at the band's right edge";
  }
}

// A town's rows kept together move whole to the next sheet rather than
// start at a sheet's foot; a client without orders is left out unless the
// band is asked to print it; the page footer may be left off the last
// sheet.
TEST_F(ReportObjectsEndToEnd, KeptGroupsEmptyDetailsAndTheLastFooter) {
  TInvoiceTemplate author;
  author.Page->SetPaperHeight(80);  // room for 11 rows of 20 pixels
  auto* town = author.Band<TktxGroupHeader>("Town", 0, 20);
  town->Condition = "Клиенты.\"Город\""_a;
  town->KeepTogether = true;
  author.Text(town, "TownText", "Город [Клиенты.\"Город\"]", 0, 300);
  auto* clients = author.Band<TktxMasterData>("Clients", 30, 20);
  clients->SetDataSetName("Клиенты"_a);
  author.Text(clients, "Name", "[Клиенты.\"Имя\"]", 0, 300);
  auto* orders = author.Band<TktxDetailData>("Orders", 60, 20);
  orders->SetDataSetName("Заказы"_a);
  author.Text(orders, "Item", "заказ [Заказы.\"Товар\"]", 40, 300);
  auto* foot = author.Band<TktxPageFooter>("Foot", 200, 20);
  foot->PrintOnLastPage = false;
  author.Text(foot, "Sheet", "Лист [Page#]", 0, 300);

  std::vector<std::vector<Variant>> rows, orderRows;
  const std::vector<std::pair<const char*, int>> towns = {{"Тверь", 3}, {"Омск", 4}};
  for (const auto& [name, count] : towns)
    for (int i = 1; i <= count; ++i) {
      const std::string client = std::string(name) + "-" + std::to_string(i);
      rows.push_back({Variant(Utf8ToAnsi(name)), Variant(Utf8ToAnsi(client)), Variant(1.0),
                      Variant(true), Null()});
      if (i != 2)  // the second client of each town has no orders
        orderRows.push_back({Variant(Utf8ToAnsi(client)), Variant("товар"_a)});
    }
  THostData clientData("Клиенты", kClientFields, rows);
  THostData orderData("Заказы", {"Клиент", "Товар"}, orderRows);
  orderData.Filter = [&clientData](const std::vector<Variant>& row) {
    return row[0] == clientData.Value("Имя");
  };
  author.Report.DataSets->Add(clientData.Set());
  author.Report.DataSets->Add(orderData.Set());

  for (const bool printEmpty : {false, true}) {
    SCOPED_TRACE(printEmpty ? "clients without orders printed" : "left out");
    clients->PrintIfDetailEmpty = printEmpty;
    SaveAndOpen(author.Report);
    const std::string pdf = RunSaveAndExport();
    ASSERT_FALSE(pdf.empty());
    ASSERT_EQ(2, Opened.PreviewPages()->GetCount());
    const std::string first = Joined(PdfLines(pdf, "-layout -f 1 -l 1"));
    const std::string second = Joined(PdfLines(pdf, "-layout -f 2 -l 2"));
    const std::string empty = printEmpty ? "Тверь-2\n" : "";
    const std::string emptyToo = printEmpty ? "Омск-2\n" : "";
    EXPECT_EQ("Город Тверь\nТверь-1\nзаказ товар\n" + empty + "Тверь-3\nзаказ товар\nЛист 1\n",
              first);
    EXPECT_EQ("Город Омск\nОмск-1\nзаказ товар\n" + emptyToo +
                  "Омск-3\nзаказ товар\nОмск-4\nзаказ товар\n",
              second)
        << "the kept town whole on the second sheet, without the last sheet's footer";
  }
}

// The reader cancels a long export in its progress window: the export stops
// after the sheet it is on, yet the file is closed as a whole PDF of the
// sheets written; the next export writes every sheet.
TEST_F(ReportObjectsEndToEnd, AnExportCancelledInItsProgressWindowLeavesAWholeFile) {
  TInvoiceTemplate author;
  author.Page->SetPaperHeight(60);
  auto* rows = author.Band<TktxMasterData>("Rows", 0, 20);
  rows->SetRowCount(60);
  author.Text(rows, "Row", "строка [Line]", 0, 300);
  SaveAndOpen(author.Report);
  ASSERT_TRUE(Report.PrepareReport()) << AnsiToUtf8(Report.Errors->Text());
  const Integer sheets = Report.PreviewPages()->GetCount();
  ASSERT_GE(sheets, 8);

  std::vector<Integer> shown;
  Report.OnProgress = [&](TktxReport* sender, TktxProgressType type, Integer page) {
    if (type != ptExporting)
      return;
    shown.push_back(page);
    TktxProgress* window = sender->ProgressForm();
    ASSERT_NE(nullptr, window) << "no progress window while exporting";
    if (page == 3 && shown.size() < size_t(sheets))
      UserClick(window->CancelB);
  };
  for (const bool cancelled : {true, false}) {
    SCOPED_TRACE(cancelled ? "cancelled" : "the next export");
    shown.clear();
    TktxPDFExport filter(nullptr, true);
    filter.ShowDialog = false;
    filter.ShowProgress = true;
    filter.FileName = NativeName(FilePath(Dir, cancelled ? "прервано.pdf" : "целиком.pdf"));
    if (!cancelled)
      Report.OnProgress = nullptr;
    EXPECT_TRUE(Report.PreviewPages()->Export(&filter)) << "a cancelled export is no failure";
    const std::string file = ToNativePath(filter.FileName);
    EXPECT_EQ("", QpdfFault(file));
    const std::string info = RunCommand("pdfinfo '" + file + "'").Text;
    std::smatch pages;
    ASSERT_TRUE(std::regex_search(info, pages, std::regex("\nPages: +([0-9]+)\n"))) << info;
    if (cancelled) {
      EXPECT_EQ((std::vector<Integer>{1, 2, 3}), shown);
      EXPECT_EQ("3", pages[1].str()) << "the sheets up to the cancel";
    } else {
      EXPECT_EQ(std::to_string(sheets), pages[1].str());
    }
    EXPECT_EQ(nullptr, Report.ProgressForm()) << "the window goes with the export";
  }
}

// A template whose text holds a broken expression: every run stops naming
// the object and the expression, the second as the first (a broken
// expression is not kept); mended in the template, it runs and exports.
TEST_F(ReportObjectsEndToEnd, ABrokenExpressionStopsEveryRunUntilMended) {
  TInvoiceTemplate author;
  auto* rows = author.Band<TktxMasterData>("Rows", 0, 20);
  rows->SetRowCount(2);
  TktxMemoView* sum = author.Text(rows, "Sum", "Итог [<Line> +* 2]", 0, 300);
  SaveAndOpen(author.Report);
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    EXPECT_FALSE(Report.PrepareReport());
    const std::string errors = AnsiToUtf8(Report.Errors->Text());
    EXPECT_NE(std::string::npos, errors.find("Sum: Ошибка в выражении '<Line> +* 2'")) << errors;
  }
  sum->SetText(u"Итог [<Line> * 2]");
  SaveAndOpen(author.Report);
  const std::string pdf = RunSaveAndExport();
  ASSERT_FALSE(pdf.empty());
  EXPECT_EQ("Итог 2\nИтог 4\n", Joined(PdfLines(pdf)));
}

// Texts turned and placed in their objects as the author set them: a
// turned text stands upright, right, centred and bottom alignments put the
// text where they say, in the preview and in the PDF alike.
TEST_F(ReportObjectsEndToEnd, TurnedAndAlignedTextsStandWhereTheAuthorPutThem) {
  REQUIRE_TOOLS("pdftoppm");
  TInvoiceTemplate author;
  auto* title = author.Band<TktxReportTitle>("Title", 0, 200);
  author.Text(title, "Turned", "Поворот текста", 0, 30, 180)->SetRotation(450);
  author.Text(title, "Right", "справа", 100, 200, 30)->HAlign = haRight;
  author.Text(title, "Centre", "по центру", 100, 200, 30)->HAlign = haCenter;
  author.Text(title, "Bottom", "внизу", 400, 200, 100)->VAlign = vaBottom;
  author.Report.FindObject("Centre")->SetTop(50);
  SaveAndOpen(author.Report);
  EXPECT_EQ(90, static_cast<TktxMemoView*>(Report.FindObject("Turned"))->Rotation());
  const std::string pdf = RunSaveAndExport();
  ASSERT_FALSE(pdf.empty());
  TktxCustomPreviewPages* pages = Opened.PreviewPages();
  const auto [drawn, rendered] = FirstSheetBothWays(pages, pdf, FilePath(Dir, "лист"), "turned");
  for (const TSheetPicture* sheet : {&drawn, &rendered}) {
    SCOPED_TRACE(sheet == &drawn ? "preview" : "PDF");
    const TRect turned = sheet->InkBox(Placed(pages, 0, "Turned"));
    EXPECT_GT(turned.Bottom - turned.Top, 3 * (turned.Right - turned.Left)) << "upright";
    const TRect right = Placed(pages, 0, "Right");
    EXPECT_LT(right.Right - sheet->InkBox(right).Right, 8) << "at the right edge";
    EXPECT_GT(sheet->InkBox(right).Left - right.Left, 100);
    const TRect centre = Placed(pages, 0, "Centre");
    const TRect centreInk = sheet->InkBox(centre);
    EXPECT_NEAR(centreInk.Left - centre.Left, centre.Right - centreInk.Right, 6) << "centred";
    const TRect bottom = Placed(pages, 0, "Bottom");
    EXPECT_LT(bottom.Bottom - sheet->InkBox(bottom).Bottom, 8) << "at the bottom";
    EXPECT_GT(sheet->InkBox(bottom).Top - bottom.Top, 70);
  }
}

// A picture object whose file is named per row: each row shows its own
// file's picture, a row naming a missing file shows none (not the row's
// before), in the preview of the reopened prepared report and in the PDF.
TEST_F(ReportObjectsEndToEnd, PicturesNamedPerRowShowTheirOwnFileOrNone) {
  REQUIRE_TOOLS("pdftoppm");
  const QString folder = FilePath(Dir, "картинки");
  ASSERT_TRUE(QDir().mkpath(folder));
  const auto save = [&](const char* name, Qt::GlobalColor colour) {
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(folder + "/" + QString::fromUtf8(name)));
  };
  save("красный.png", Qt::red);
  save("синий.png", Qt::blue);
  TInvoiceTemplate author;
  auto* rows = author.Band<TktxMasterData>("Rows", 0, 50);
  rows->SetDataSetName("Строки"_a);
  auto* picture = new TktxPictureView(&author.Report);
  picture->SetParent(rows);
  picture->SetName("Photo");
  picture->SetBounds(0, 0, 80, 40);
  picture->FileLink = NativeName(folder) + "/[Строки.\"Файл\"]"_a;
  THostData data("Строки", {"Файл"},
                 {{Variant("красный.png"_a)},
                  {Variant("нет такого.png"_a)},
                  {Variant("синий.png"_a)},
                  {Variant("нет такого.png"_a)}});
  author.Report.DataSets->Add(data.Set());
  SaveAndOpen(author.Report);
  const std::string pdf = RunSaveAndExport();
  ASSERT_FALSE(pdf.empty());
  TktxCustomPreviewPages* pages = Opened.PreviewPages();
  const auto [drawn, rendered] =
      FirstSheetBothWays(pages, pdf, FilePath(Dir, "лист"), "pictures-per-row");
  for (const TSheetPicture* sheet : {&drawn, &rendered}) {
    SCOPED_TRACE(sheet == &drawn ? "preview" : "PDF");
    const char expected[] = {'R', '-', 'B', '-'};
    for (int row = 0; row < 4; ++row) {
      const TRect at = Inner(Placed(pages, 0, "Photo", row), 6);
      SCOPED_TRACE("row " + std::to_string(row + 1));
      for (const char colour : {'R', 'B'})
        EXPECT_EQ(colour == expected[row], sheet->Count(at, colour) > 300) << colour;
    }
  }
}

// A host dataset that ends by its own check rather than a count, moving
// through its rows in its own handlers: none, one and several rows print
// exactly once each, with the summary's count.
TEST_F(ReportObjectsEndToEnd, AHostDatasetThatTellsItsOwnEnd) {
  TInvoiceTemplate author;
  auto* rows = author.Band<TktxMasterData>("Rows", 0, 20);
  rows->SetDataSetName("Журнал"_a);
  author.Text(rows, "Entry", "запись [Журнал.\"Номер\"]", 0, 300);
  author.Text(author.Band<TktxReportSummary>("Summary", 40, 20), "Count", "всего [COUNT(Rows)]", 0,
              300);
  TktxUserDataSet journal(nullptr);
  journal.SetUserName("Журнал"_a);
  journal.Fields()->Add("Номер"_a);
  int count = 0, at = 0;
  journal.OnFirst = [&](TObject*) { at = 0; };
  journal.OnNext = [&](TObject*) { ++at; };
  journal.OnCheckEOF = [&](TObject*, bool& eof) { eof = at >= count; };
  journal.OnGetValue = [&](const AnsiString&, Variant& value) { value = Variant(100 + at); };
  author.Report.DataSets->Add(&journal);
  SaveAndOpen(author.Report);
  for (const int rowsCount : {0, 1, 5}) {
    SCOPED_TRACE(std::to_string(rowsCount) + " rows");
    count = rowsCount;
    const std::string pdf = RunSaveAndExport();
    ASSERT_FALSE(pdf.empty());
    std::string expected;
    for (int i = 0; i < rowsCount; ++i)
      expected += "запись " + std::to_string(100 + i) + "\n";
    expected += "всего " + std::to_string(rowsCount) + "\n";
    EXPECT_EQ(expected, Joined(PdfLines(pdf)));
  }
}

// A long line in a narrow object that does not wrap: clipped, nothing of it
// shows beyond the object; not clipped, it runs on in the preview.
TEST_F(ReportObjectsEndToEnd, AClippedLineStaysInItsObject) {
  REQUIRE_TOOLS("pdftoppm");
  TInvoiceTemplate author;
  auto* title = author.Band<TktxReportTitle>("Title", 0, 80);
  for (const bool clipped : {true, false}) {
    TktxMemoView* memo = author.Text(title, clipped ? "Clipped" : "Running",
                                     "Длинная строка без переноса до самого края", 0, 80);
    memo->SetTop(clipped ? 0 : 40);
    memo->WordWrap = false;
    memo->Clipped = clipped;
  }
  SaveAndOpen(author.Report);
  const std::string pdf = RunSaveAndExport();
  ASSERT_FALSE(pdf.empty());
  TktxCustomPreviewPages* pages = Opened.PreviewPages();
  const auto [drawn, rendered] = FirstSheetBothWays(pages, pdf, FilePath(Dir, "лист"), "clipped");
  for (const TSheetPicture* sheet : {&drawn, &rendered}) {
    SCOPED_TRACE(sheet == &drawn ? "preview" : "PDF");
    const TRect clipped = Placed(pages, 0, "Clipped");
    const TRect running = Placed(pages, 0, "Running");
    EXPECT_GT(sheet->Count(clipped, 'I'), 50);
    // The PDF's clip takes in the object's last column of dots.
    EXPECT_GE(sheet == &drawn ? 0 : 12,
              sheet->Count(
                  TRect{clipped.Right + 1, clipped.Top, clipped.Right + 200, clipped.Bottom}, 'I'))
        << "nothing beyond the clipped object";
    EXPECT_GT(sheet->Count(
                  TRect{running.Right + 1, running.Top, running.Right + 200, running.Bottom}, 'I'),
              50)
        << "the line not clipped runs on";
  }
}

// Check boxes of every mark, checked and not, in red in a black frame: the
// PDF shows the mark the preview shows, in its colour and in the same parts
// of the box.
TEST_F(ReportObjectsEndToEnd, CheckBoxesShowTheirOwnMarkInTheirColour) {
  REQUIRE_TOOLS("pdftoppm");
  TInvoiceTemplate author;
  auto* title = author.Band<TktxReportTitle>("Title", 0, 60);
  const struct {
    const char* Name;
    bool Checked;
    TktxCheckStyle Check;
    TktxUncheckStyle Uncheck;
  } boxes[] = {{"Cross", true, csCross, usEmpty},         {"Check", true, csCheck, usEmpty},
               {"LineCross", true, csLineCross, usEmpty}, {"Plus", true, csPlus, usEmpty},
               {"Empty", false, csCheck, usEmpty},        {"NoCross", false, csCheck, usCross},
               {"NoLines", false, csCheck, usLineCross},  {"Minus", false, csCheck, usMinus}};
  Extended left = 0;
  for (const auto& b : boxes) {
    auto* box = new TktxCheckBoxView(&author.Report);
    box->SetParent(title);
    box->SetName(b.Name);
    box->SetBounds(left, 0, 40, 40);
    box->Expression = b.Checked ? "1 = 1" : "1 = 0";
    box->CheckStyle = b.Check;
    box->UncheckStyle = b.Uncheck;
    box->CheckColor = clRed;
    box->Frame()->Typ = TktxFrameTypes{ftLeft, ftRight, ftTop, ftBottom};
    box->Frame()->SetWidth(2);
    left += 60;
  }
  SaveAndOpen(author.Report);
  const std::string pdf = RunSaveAndExport();
  ASSERT_FALSE(pdf.empty());
  TktxCustomPreviewPages* pages = Opened.PreviewPages();
  const auto [drawn, rendered] = FirstSheetBothWays(pages, pdf, FilePath(Dir, "лист"), "boxes");
  for (const auto& b : boxes) {
    SCOPED_TRACE(b.Name);
    const TRect at = Placed(pages, 0, b.Name);
    EXPECT_GT(rendered.Count(TRect{at.Left - 1, at.Top, at.Left + 2, at.Bottom}, 'I'), 30)
        << "the frame's left side";
    // The box in three by three parts: each part the preview marks plainly
    // is marked in the PDF, each it leaves clear is clear there.
    const TRect inner = Inner(at, 3);
    const int third = (inner.Right - inner.Left) / 3;
    int marked = 0;
    for (int row = 0; row < 3; ++row)
      for (int column = 0; column < 3; ++column) {
        const TRect part{inner.Left + column * third, inner.Top + row * third,
                         inner.Left + (column + 1) * third, inner.Top + (row + 1) * third};
        const int preview = drawn.Count(part, 'R'), exported = rendered.Count(part, 'R');
        marked += preview > 0;
        if (preview >= 10) {
          EXPECT_GE(exported, 4) << "part " << row << "," << column << " is marked in the preview";
        }
        if (preview == 0) {
          EXPECT_LE(exported, 2) << "part " << row << "," << column << " is clear in the preview";
        }
      }
    EXPECT_EQ(b.Uncheck == usEmpty && !b.Checked, marked == 0);
  }
}

// Text objects framed in every style: a dotted frame shows dots, not
// dashes; a double one two lines with a gap; the alternate-dot and square
// ones a row of dots; as the preview draws them.
TEST_F(ReportObjectsEndToEnd, FrameStylesKeepTheirPatternInThePdf) {
  REQUIRE_TOOLS("pdftoppm");
  TInvoiceTemplate author;
  auto* title = author.Band<TktxReportTitle>("Title", 0, 80);
  const struct {
    const char* Name;
    TktxFrameStyle Style;
  } styles[] = {{"Solid", fsSolid},   {"Dash", fsDash},     {"Dot", fsDot},
                {"Double", fsDouble}, {"AltDot", fsAltDot}, {"Square", fsSquare}};
  Extended left = 10;
  for (const auto& s : styles) {
    TktxMemoView* framed = author.Text(title, s.Name, "", left, 100, 40);
    framed->SetTop(10);
    framed->Frame()->Typ = TktxFrameTypes{ftLeft, ftRight, ftTop, ftBottom};
    framed->Frame()->SetStyle(s.Style);
    framed->Frame()->SetWidth(2);
    framed->Frame()->SetColor(clBlue);
    left += 120;
  }
  SaveAndOpen(author.Report);
  const std::string pdf = RunSaveAndExport();
  ASSERT_FALSE(pdf.empty());
  TktxCustomPreviewPages* pages = Opened.PreviewPages();
  const auto [drawn, rendered] =
      FirstSheetBothWays(pages, pdf, FilePath(Dir, "лист"), "frame-styles");
  for (const TSheetPicture* sheet : {&drawn, &rendered}) {
    for (const auto& s : styles) {
      SCOPED_TRACE(std::string(sheet == &drawn ? "preview " : "PDF ") + s.Name);
      const TRect at = Placed(pages, 0, s.Name);
      // The runs of blue along the top side's fullest row, its corners
      // left out.
      std::vector<int> along;
      for (int y = at.Top - 4; y <= at.Top + 4; ++y) {
        const auto runs = sheet->Runs(TRect{at.Left + 8, y, at.Right - 8, y + 1}, 'B');
        const auto sum = [](const std::vector<int>& r) {
          int total = 0;
          for (int n : r)
            total += n;
          return total;
        };
        if (sum(runs) > sum(along))
          along = runs;
      }
      ASSERT_FALSE(along.empty()) << "no top side";
      const int longest = *std::max_element(along.begin(), along.end());
      const int length = at.Right - at.Left - 16;
      // The bands of blue across the top side in its middle.
      const auto across = sheet->Runs(
          TRect{(at.Left + at.Right) / 2, at.Top - 6, (at.Left + at.Right) / 2 + 1, at.Top + 7},
          'B');
      switch (s.Style) {
        case fsSolid:
          EXPECT_GE(longest, length - 2) << "one unbroken line";
          break;
        case fsDash:
          EXPECT_GE(longest, 8) << "dashes";
          EXPECT_GE(along.size(), 2u) << "dashes";
          break;
        case fsDot:
        case fsAltDot:
        case fsSquare:
          EXPECT_LE(longest, 5) << "dots";
          EXPECT_GE(int(along.size()), length / 8) << "a dot at least every 8 dots";
          break;
        case fsDouble:
          EXPECT_GE(longest, length - 2) << "unbroken lines";
          EXPECT_EQ(2u, across.size()) << "two lines with a gap between";
          break;
        case fsDashDot:
        case fsDashDotDot:
          ADD_FAILURE() << "the table holds no such style";
          break;
      }
    }
  }
}
