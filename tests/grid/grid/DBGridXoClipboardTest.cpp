#include "grid/grid/DBGridXoClipboard.h"
#include "grid/grid/DBGridXoSelection.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <fstream>
#include <sstream>

#include "GridExchangeSupport.h"
#include "platform/ui/Dialogs.h"
#include "tests/platform/ui/UiTestControls.h"
#include "tests/report/output/CommandOutput.h"

namespace {

// The share of dark pixels within the part of the page that holds any
// print: near 1 for a block of black, well below for text and lines.
double DarkShareOfThePrintedPart(const QImage& page) {
  const QImage gray = page.convertToFormat(QImage::Format_Grayscale8);
  QRect printed;
  for (int y = 0; y < gray.height(); ++y)
    for (int x = 0; x < gray.width(); ++x)
      if (qGray(gray.pixel(x, y)) < 250)
        printed |= QRect(x, y, 1, 1);
  if (printed.isEmpty())
    return 0;
  int dark = 0;
  for (int y = printed.top(); y <= printed.bottom(); ++y)
    for (int x = printed.left(); x <= printed.right(); ++x)
      dark += qGray(gray.pixel(x, y)) < 96;
  return double(dark) / (double(printed.width()) * printed.height());
}

struct GridClipboardTest : ExchangeFixture {
  std::unique_ptr<TExchangeGrid> Target;

  void SetUp() override {
    ExchangeFixture::SetUp();
    Target = std::make_unique<TExchangeGrid>(Form, 210);
    Target->Append("Старый 1"_a, 1.0, EncodeDate(2025, 1, 1), 1);
    Target->Append("Старый 2"_a, 2.0, EncodeDate(2025, 1, 2), 2);
    Target->Data->First();
    Clipboard()->Clear();
  }
  void TearDown() override {
    ClearDialogAnswers();
    ExchangeFixture::TearDown();
  }

  // The source grid, with braces, a backslash and a text of two lines in
  // its names, copied whole with Ctrl+A, Ctrl+C; the RTF of the clipboard
  // is written as copy.rtf into a fresh folder, whose path is returned.
  std::string CopyAllAsRtf() {
    TExchangeGrid& g = *Source;
    g.Data->SetRecNo(1);
    g.Data->Edit();
    g.Data->FieldByName("NAME")->SetAsString("Итог} {1} C:\\Учёт"_a);
    g.Data->Post();
    g.Data->SetRecNo(3);
    g.Data->Edit();
    g.Data->FieldByName("NAME")->SetAsString("Первая строка\r\nвторая"_a);
    g.Data->Post();
    g.Grid->SetOptions(g.Grid->Options().Include(dgMultiSelect));
    g.Grid->SetEditActions({geaCopyXo, geaSelectAllXo});
    g.Grid->SetFocus();
    Application->ProcessMessages();
    PressKey('A', {ssCtrl});
    PressKey('C', {ssCtrl});
    const std::string rtf = Clipboard()->GetBuffer(ClipboardFormatRtf());
    EXPECT_FALSE(rtf.empty()) << "Ctrl+C put no RTF on the clipboard";
    const std::string path = Folder.path().toStdString();
    std::ofstream(path + "/copy.rtf", std::ios::binary) << rtf;
    return path;
  }
  static std::string FileText(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream read;
    read << in.rdbuf();
    return read.str();
  }

  QTemporaryDir Folder;
};

TEST_F(GridClipboardTest, CopyPutsFiveFormatsAndTheCurrentCellAlone) {
  TExchangeGrid& g = *Source;
  g.Data->SetRecNo(2);
  g.Grid->SetSelectedIndex(0);
  GridCopyToClipboard(g.Grid, false);
  TClipboard* clipboard = Clipboard();
  EXPECT_EQ(clipboard->AsText(), "ООО \"Ромашка\""_a);
  EXPECT_EQ(clipboard->AsWideText(), AnsiToWide("ООО \"Ромашка\""_a));
  const std::string csv = clipboard->GetBuffer(ClipboardFormatCsv());
  EXPECT_EQ(csv, std::string("\"ООО \"\"Ромашка\"\"\""_a) + '\0');
  EXPECT_EQ(clipboard->GetBuffer(ClipboardFormatRtf()).substr(0, 11), "{\\rtf0\\ansi");
  EXPECT_EQ(clipboard->GetBuffer(ClipboardFormatVCLDBIF()).substr(0, 7), "VCLDBIF");
  EXPECT_FALSE(g.Data->ControlsDisabled());
  EXPECT_EQ(g.Data->RecNo(), 2);
}

// What the user copies from the grid with Ctrl+A, Ctrl+C reads back in the
// office suite as the grid shows it: Cyrillic, braces and backslashes, and a
// text of two lines as two lines.
TEST_F(GridClipboardTest, CopiedRtfReadsBackInTheOfficeSuite) {
  REQUIRE_TOOLS("soffice");
  const std::string path = CopyAllAsRtf();
  const std::string converted = OfficeConvert(path, "copy.rtf", "'txt:Text (encoded):UTF8'", "txt");
  const std::string text = FileText(converted);
  std::vector<std::string> lines;
  std::string line;
  for (std::istringstream read(text); std::getline(read, line);) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.rfind("\xEF\xBB\xBF", 0) == 0)
      line.erase(0, 3);
    lines.push_back(line);
  }
  const auto has = [&](const std::string& wanted) {
    return std::find(lines.begin(), lines.end(), wanted) != lines.end();
  };
  for (const char* wanted :
       {"Клиент", "Сумма", "Итог} {1} C:\\Учёт", "ООО \"Ромашка\"", "Первая строка", "вторая"})
    EXPECT_TRUE(has(wanted)) << "the office suite does not read \"" << wanted << "\" in:\n" << text;
}

// The word processor shows the copied cells as the grid does: dark text on
// light cells, not a block of black.
TEST_F(GridClipboardTest, CopiedRtfShowsReadableCellsInTheWordProcessor) {
  REQUIRE_TOOLS("soffice", "pdftoppm");
  const std::string path = CopyAllAsRtf();
  const std::string pdf = OfficeConvert(path, "copy.rtf", "pdf", "pdf");
  const TCommandOutput render =
      RunCommand("pdftoppm -r 60 -png -singlefile '" + pdf + "' '" + path + "/page'");
  ASSERT_EQ(render.Status, 0) << render.Text;
  const QImage page(QString::fromStdString(path + "/page.png"));
  ASSERT_FALSE(page.isNull());
  EXPECT_LT(DarkShareOfThePrintedPart(page), 0.5) << "the table is printed dark";
}

// The spreadsheet reads the copied Cyrillic cells as Cyrillic.
TEST_F(GridClipboardTest, CopiedRtfKeepsItsCyrillicInTheSpreadsheet) {
  REQUIRE_TOOLS("soffice");
  const std::string path = CopyAllAsRtf();
  const std::string csv = OfficeConvert(
      path, "copy.rtf",
      "'csv:Text - txt - csv (StarCalc):44,34,76' --infilter='Rich Text Format (StarCalc)'", "csv");
  const std::string sheet = FileText(csv);
  for (const char* wanted : {"Клиент", "Сумма", "Ромашка", "Учёт", "Первая строка"})
    EXPECT_NE(sheet.find(wanted), std::string::npos)
        << "the spreadsheet does not read \"" << wanted << "\" in:\n"
        << sheet;
}

TEST_F(GridClipboardTest, CopyOfAnEmptyDatasetKeepsOnlyTheFrames) {
  TExchangeGrid& g = *Source;
  while (!g.Data->IsEmpty())
    g.Data->Delete();
  Clipboard()->SetAsText("старое"_a);
  GridCopyToClipboard(g.Grid, false);
  EXPECT_EQ(Clipboard()->AsText(), "");
  const std::string rtf = Clipboard()->GetBuffer(ClipboardFormatRtf());
  EXPECT_EQ(rtf.substr(0, 25), "{\\rtf0\\ansi\\ansicpg1251\r\n");
  EXPECT_EQ(rtf.find("\\trowd"), std::string::npos);
  EXPECT_TRUE(Clipboard()->GetBuffer(ClipboardFormatVCLDBIF()).empty());
}

TEST_F(GridClipboardTest, PasteBetweenGridsPrefersTheBinaryFormat) {
  TExchangeGrid& g = *Source;
  g.SelectRectangle(1, 1, 3, 2);
  GridCopyToClipboard(g.Grid, false);
  // The text carries the titles, the binary block only the cells.
  EXPECT_EQ(Clipboard()->AsText().substr(0, 12), "Сумма\tДата\tК"_a);
  Target->Data->SetRecNo(1);
  Target->Grid->SetSelectedIndex(1);
  GridPasteFromClipboard(Target->Grid, false);
  EXPECT_EQ(Target->Text(1, "SUMMA"), "1500,5");
  EXPECT_EQ(Target->Text(2, "DATA"), "15.03.2026");
  EXPECT_TRUE(Target->IsNull(2, "KOL"));
  EXPECT_EQ(Target->Text(1, "NAME"), "Старый 1"_a);

  // Text from another program takes the Unicode reader.
  Clipboard()->SetAsText("Новый\t3,75"_a);
  Target->Data->SetRecNo(2);
  Target->Grid->SetSelectedIndex(0);
  GridPasteFromClipboard(Target->Grid, false);
  EXPECT_EQ(Target->Text(2, "NAME"), "Новый"_a);
  EXPECT_EQ(Target->Text(2, "SUMMA"), "3,75");
}

// Two rows copied in an office suite on this system (its lines end in a
// line feed, the last one too) and pasted with Ctrl+V over the current
// cell: each cell takes its text whole.
TEST_F(GridClipboardTest, RowsCopiedInAnOfficeSuitePasteWhole) {
  TExchangeGrid& g = *Target;
  g.Grid->SetEditActions({geaPasteXo});
  g.Data->First();
  g.Grid->SetSelectedIndex(0);
  g.Grid->SetFocus();
  Application->ProcessMessages();
  QGuiApplication::clipboard()->setText(QString::fromUtf8("Новый 1\t3,75\nНовый 2\t4,5\n"));
  PressKey('V', {ssCtrl});
  g.Data->CheckBrowseMode();
  EXPECT_EQ(g.Text(1, "NAME"), "Новый 1"_a);
  EXPECT_EQ(g.Text(1, "SUMMA"), "3,75");
  EXPECT_EQ(g.Text(2, "NAME"), "Новый 2"_a);
  EXPECT_EQ(g.Text(2, "SUMMA"), "4,5");
  EXPECT_EQ(g.Data->RecordCount(), 2) << "an empty line became a record";
}

TEST_F(GridClipboardTest, DeleteAsksByKindAndClearsOnlyWritableCells) {
  TExchangeGrid& g = *Source;
  g.Column(1)->SetReadOnly(true);
  g.SelectRectangle(0, 1, 2, 2);
  AnswerNextDialog({mrCancel});
  GridDeleteSelection(g.Grid, false);
  EXPECT_EQ(LastShownDialog().Text, "Очистить выделенные ячейки?"_a);
  EXPECT_EQ(g.Text(1, "NAME"), "Иванов И.И."_a);

  AnswerNextDialog({mrOk});
  GridDeleteSelection(g.Grid, false);
  g.Data->CheckBrowseMode();
  EXPECT_EQ(g.Data->RecordCount(), 3);
  EXPECT_TRUE(g.IsNull(1, "NAME"));
  EXPECT_TRUE(g.IsNull(2, "DATA"));
  EXPECT_EQ(g.Text(1, "SUMMA"), "1500,5");
  EXPECT_EQ(g.Text(3, "NAME"), "Петров\tП."_a);

  g.Grid->Selection()->Clear();
  g.SelectRows({1, 3});
  AnswerNextDialog({mrOk});
  GridDeleteSelection(g.Grid, false);
  EXPECT_EQ(LastShownDialog().Text, "Delete all selected records?");
  ASSERT_EQ(g.Data->RecordCount(), 1);
  EXPECT_EQ(g.Text(1, "SUMMA"), "20000");
  EXPECT_EQ(g.Grid->Selection()->SelectionType(), gstNon);
}

TEST_F(GridClipboardTest, CutOfColumnsAndDeleteOfAllNeedNoQuestion) {
  TExchangeGrid& g = *Source;
  g.Grid->Selection()->Columns()->Clear();
  g.Grid->Selection()->Columns()->Add(g.Column(3));
  g.Grid->Selection()->SetSelectionType(gstColumns);
  GridCutToClipboard(g.Grid, false);
  EXPECT_EQ(PendingDialogAnswers(), 0);
  EXPECT_EQ(Clipboard()->AsText(), "Кол-во\r\n2\r\n\r\n7"_a);
  g.Data->CheckBrowseMode();
  for (Integer recNo = 1; recNo <= 3; ++recNo)
    EXPECT_TRUE(g.IsNull(recNo, "KOL"));

  g.Grid->Selection()->SelectAll();
  GridDeleteSelection(g.Grid, false);
  EXPECT_TRUE(g.Data->IsEmpty());
}

}  // namespace
