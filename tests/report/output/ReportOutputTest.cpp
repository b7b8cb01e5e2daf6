// The output side over a real report: its prepared pages, options and
// anchors.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <regex>
#include <tuple>

#include "db/dataset/pTRMDataSet.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/MathUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WidgetBridge.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxDBSet.h"
#include "report/engine/ktxPictureView.h"
#include "report/engine/ktxPreviewPages.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxReportOptions.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxUtils.h"
#include "report/output/ktxExportHTML.h"
#include "report/output/ktxPreview.h"
#include "report/output/ktxPreviewForm.h"
#include "report/output/ktxPrinter.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"
#include "tests/platform/ui/WindowSystemInput.h"
#include "tests/report/output/CommandOutput.h"
#include "tests/report/output/PDFExportSupport.h"
#include "tests/support/LedgerDatabase.h"

namespace {

// A report of one title band with a text, prepared into its own store.
struct TPreparedReport {
  TPreparedReport() {
    Report.EngineOptions()->NewSilentMode = simSilent;
    Report.EnsureDataPage();
    auto* page = new TktxReportPage(&Report);
    page->SetName("Page1");
    auto* title = new TktxReportTitle(&Report);
    title->SetParent(page);
    title->SetName("Title");
    title->SetBounds(0, 10, 600, 30);
    auto* memo = new TktxMemoView(&Report);
    memo->SetParent(title);
    memo->SetName("Text");
    memo->SetBounds(0, 0, 300, 20);
    memo->SetText(QString::fromUtf8("Книга учёта").toStdU16String());
  }
  TktxReport Report{nullptr};
};

}  // namespace

TEST(ReportPreview, TakesTheReportsPagesAndOptions) {
  TPreparedReport prepared;
  TktxReport& report = prepared.Report;
  ASSERT_TRUE(report.PrepareReport());
  ASSERT_EQ(1, report.PreviewPages()->GetCount());
  report.PreviewOptions()->Zoom = 0.5;
  report.PreviewOptions()->Buttons = TktxPreviewButtons{pbZoom};

  std::unique_ptr<TForm> form(TCustomForm::Create<TForm>(nullptr));
  form->SetBounds(0, 0, 800, 600);
  auto* preview = new TktxPreview(form.get());
  preview->SetParent(form.get());
  preview->SetAlign(alClient);
  form->Show();
  report.SetPreview(preview);
  EXPECT_EQ(&report, preview->Report);
  EXPECT_EQ(1, preview->GetPageCount());
  EXPECT_EQ(1, preview->PageNo());
  EXPECT_EQ(0.5L, preview->Zoom());
  EXPECT_EQ(1, preview->Workspace()->PageList().Count());
  // Without the find button F3 does nothing, armed or not.
  PreviewSearch().LastFoundPage = 7;
  preview->Perform(WM_KEYDOWN, VK_F3, 0);
  EXPECT_EQ(7, PreviewSearch().LastFoundPage);
  // Freeing the preview detaches it from the report.
  delete preview;
  EXPECT_EQ(nullptr, report.Preview());
}

// The reader pages the preview window as a hand does: a click into the
// pages gives them the keyboard; End, Home, Ctrl+Page Down/Up, Down and
// Page Down; the wheel scrolls and with Ctrl zooms; a click on an outline
// entry goes to its page.
TEST(ReportPreview, TheReaderPagesByKeysWheelAndOutline) {
  TPreparedReport prepared;
  auto* page = static_cast<TktxReportPage*>(prepared.Report.FindObject("Page1"));
  page->SetPageCount(4);
  page->OutlineText = "'Книга учёта'"_a;
  prepared.Report.PreviewOptions()->Maximized = false;
  prepared.Report.PreviewOptions()->OutlineVisible = true;
  ASSERT_TRUE(prepared.Report.PrepareReport());
  std::unique_ptr<TktxPreviewForm> form(new TktxPreviewForm(nullptr));
  form->Show();
  prepared.Report.SetPreview(form->Preview());
  form->ApplyPreviewOptions();
  Application->ProcessMessages();
  TktxPreview* preview = form->Preview();
  ASSERT_EQ(4, preview->GetPageCount());
  preview->SetZoom(1);
  UserClick(preview->Workspace(), 20, 20);

  const struct {
    int Key;
    Qt::KeyboardModifiers Modifiers;
    Integer PageNo;
  } keys[] = {{Qt::Key_End, Qt::NoModifier, 4},
              {Qt::Key_Home, Qt::NoModifier, 1},
              {Qt::Key_PageDown, Qt::ControlModifier, 2},
              {Qt::Key_PageDown, Qt::ControlModifier, 3},
              {Qt::Key_PageUp, Qt::ControlModifier, 2}};
  for (const auto& k : keys) {
    UserKey(k.Key, k.Modifiers);
    EXPECT_EQ(k.PageNo, preview->PageNo()) << "key " << std::hex << k.Key << " " << k.Modifiers;
  }
  UserKey(Qt::Key_Home);
  Integer top = preview->Workspace()->VertPosition();
  UserKey(Qt::Key_Down);
  EXPECT_EQ(top + 8, preview->Workspace()->VertPosition()) << "Down did not scroll the pages";
  UserKey(Qt::Key_PageDown);
  EXPECT_EQ(top + 308, preview->Workspace()->VertPosition())
      << "Page Down after Down did not scroll (the arrow moved the keyboard away)";

  QWidget* pages = preview->Workspace()->Handle();
  top = preview->Workspace()->VertPosition();
  SystemWheel(pages, QPoint(100, 100), -1);
  Application->ProcessMessages();
  EXPECT_EQ(top + 20, preview->Workspace()->VertPosition()) << "wheel towards the reader";
  SystemWheel(pages, QPoint(100, 100), 1, Qt::ControlModifier);
  Application->ProcessMessages();
  EXPECT_NEAR(1.1, preview->Zoom(), 1e-9) << "Ctrl+wheel";

  TTreeView* outline = preview->OutlineTree();
  ASSERT_TRUE(outline->Visible());
  ASSERT_EQ(4, outline->Items()->Count());
  TTreeNode* third = outline->Items()->Item(2);
  const TRect at = third->DisplayRect(true);
  UserClick(outline, (at.Left + at.Right) / 2, (at.Top + at.Bottom) / 2);
  EXPECT_EQ(3, preview->PageNo()) << "outline entry clicked";
  TTreeNode* first = outline->Items()->Item(0);
  const TRect firstAt = first->DisplayRect(true);
  UserClick(outline, (firstAt.Left + firstAt.Right) / 2, (firstAt.Top + firstAt.Bottom) / 2);
  EXPECT_EQ(1, preview->PageNo()) << "the first outline entry clicked after another";
  top = preview->Workspace()->VertPosition();
  UserKey(Qt::Key_Down);
  EXPECT_EQ(top + 8, preview->Workspace()->VertPosition()) << "Down after an outline click";
}

// A click on a text in the preview runs the text's script handler with the
// button and the keys the reader held; the handler's change shows on the
// page. Shift-click first, then a plain one past the double-click time.
TEST(ReportPreview, AClickOnATextRunsItsScriptHandler) {
  TPreparedReport prepared;
  TktxReport& report = prepared.Report;
  report.PreviewOptions()->Maximized = false;
  static_cast<TktxMemoView*>(report.FindObject("Text"))->OnPreviewClick = "TextClick";
  report.ScriptText()->SetText(
      Utf8ToAnsi("procedure TextClick(Sender: TObject; Button: Integer; Shift: Integer;\n"
                 "  var Modified: Boolean);\n"
                 "begin\n"
                 "  Set('Кнопка', Button);\n"
                 "  Set('Клавиши', Shift);\n"
                 "  TktxMemoView(Sender).Text := 'Нажато';\n"
                 "  Modified := True;\n"
                 "end;\n"
                 "begin end."));
  ASSERT_TRUE(report.PrepareReport()) << AnsiToUtf8(report.Errors->Text());
  std::unique_ptr<TktxPreviewForm> form(new TktxPreviewForm(nullptr));
  form->Show();
  report.SetPreview(form->Preview());
  form->ApplyPreviewOptions();
  Application->ProcessMessages();
  TktxPreviewWorkspace* view = form->Preview()->Workspace();
  form->Preview()->SetZoom(1);
  Application->ProcessMessages();

  const auto shownText = [&report]() -> TktxMemoView* {
    for (TktxComponent* obj : report.PreviewPages()->GetPage(0)->AllObjects())
      if (obj->Name() == "Text")
        return static_cast<TktxMemoView*>(obj);
    return nullptr;
  };
  TktxMemoView* text = shownText();
  ASSERT_NE(nullptr, text);
  TktxReportPage* page = report.PreviewPages()->GetPage(0);
  const TRect bounds = view->PageBounds(0);
  const QPoint onText = view->Handle()->ClientRectInWidget().topLeft() +
                        QPoint(bounds.Left - view->HorzPosition() +
                                   Integer(Round(page->LeftMargin * kt01cm + text->AbsLeft())) + 20,
                               bounds.Top - view->VertPosition() +
                                   Integer(Round(page->TopMargin * kt01cm + text->AbsTop())) + 10);

  TDateTime now = 46000;
  SetNowSource([&] { return now; });
  struct {
    Qt::KeyboardModifiers Keys;
    Integer Shift;
  } clicks[] = {{Qt::ShiftModifier, ShiftStateToInt(TShiftState{ssShift})}, {Qt::NoModifier, 0}};
  for (const auto& click : clicks) {
    report.Variables.SetVariable("Клавиши"_a, Variant(-1));
    SystemClick(view->Handle(), onText, Qt::LeftButton, click.Keys);
    Application->ProcessMessages();
    now += 10.0 / 86400;
    EXPECT_EQ(Integer(mbLeft), Integer(report.Variables.GetVariable("Кнопка"_a)));
    EXPECT_EQ(click.Shift, Integer(report.Variables.GetVariable("Клавиши"_a)))
        << "the keys held with the click";
  }
  SetNowSource(nullptr);
  ASSERT_NE(nullptr, shownText());
  EXPECT_EQ(u"Нажато", shownText()->Memo()->Strings(0))
      << "the handler's change is not on the page";
  report.SetPreview(nullptr);
}

TEST(ReportPdfExport, AnchorLinksAndReportTitle) {
  TktxReport report(nullptr);
  report.SetPreviewPages(std::make_unique<TktxPreviewPages>(&report));
  auto* store = static_cast<TktxPreviewPages*>(report.PreviewPages());
  store->CurPage = 1;
  store->AddAnchor("Итоги"_a);
  report.ReportOptions()->Name = "Книга доходов"_a;

  QTemporaryDir dir;
  TktxPDFExport filter(nullptr, true);
  filter.Report = &report;
  TMemoryStream output;
  filter.Stream = &output;
  filter.Compressed = false;
  EXPECT_EQ(mrOk, filter.ShowModal());
  EXPECT_EQ(u"Книга доходов", filter.Title);
  auto first = MakeA4Page();
  auto second = MakeA4Page();
  AddMemo(first.get(), "К итогам", 40, 40)->URL = "#итоги"_a;
  AddMemo(first.get(), "Нет такого", 40, 100)->URL = "#нет"_a;
  ExportPages(filter, {first.get(), second.get()});
  const std::string pdf(output.Bytes());
  // One link, to the second page object (after the first page's content,
  // page and two annotation objects).
  EXPECT_EQ(1u, CountOf(pdf, "/Subtype /Link"));
  EXPECT_NE(std::string::npos, pdf.find("/Dest [7 0 R /XYZ null 842 null]")) << pdf;
}

TEST(ReportPreview, OutlivesItsReport) {
  std::unique_ptr<TForm> form(TCustomForm::Create<TForm>(nullptr));
  form->SetBounds(0, 0, 800, 600);
  auto* preview = new TktxPreview(form.get());
  preview->SetParent(form.get());
  preview->SetAlign(alClient);
  form->Show();
  {
    TPreparedReport prepared;
    auto* page = static_cast<TktxReportPage*>(prepared.Report.FindObject("Page1"));
    page->SetPageCount(3);
    page->OutlineText = "'Книга учёта'"_a;
    ASSERT_TRUE(prepared.Report.PrepareReport());
    prepared.Report.SetPreview(preview);
    preview->Last();
    EXPECT_EQ(3, preview->GetPageCount());
    EXPECT_EQ(3, preview->Workspace()->PageList().Count());
    EXPECT_EQ(3, preview->OutlineTree()->Items()->Count());
  }
  // The preview shows nothing of the freed report: no pages, no outline.
  EXPECT_EQ(nullptr, preview->Report);
  EXPECT_EQ(0, preview->GetPageCount());
  EXPECT_EQ(0, preview->PageNo());
  EXPECT_EQ(0, preview->Workspace()->PageList().Count());
  EXPECT_EQ(0, preview->Thumbnail()->PageList().Count());
  EXPECT_EQ(0, preview->OutlineTree()->Items()->Count());
  // Painting, keys and the wheel no longer reach the freed pages.
  preview->Workspace()->Handle()->PaintNow();
  preview->Workspace()->SetFocus();
  QWidget* window = preview->Workspace()->Handle();
  for (int key : {Qt::Key_End, Qt::Key_PageDown, Qt::Key_Down, Qt::Key_Home})
    SystemKeyEvent(window, QTest::Click, key, Qt::NoModifier, QString());
  SystemKeyEvent(window, QTest::Click, Qt::Key_PageDown, Qt::ControlModifier, QString());
  SystemWheel(window, QPoint(100, 100), -2);
  Application->ProcessMessages();
  EXPECT_EQ(0, preview->PageNo());
}

TEST(ReportEndToEnd, ExportedPrintedAndFoundInThePreview) {
  TPreparedReport prepared;
  TktxReport& report = prepared.Report;
  ASSERT_TRUE(report.PrepareReport());
  QTemporaryDir dir;

  // Export through the report's prepared pages.
  TktxPDFExport filter(nullptr, true);
  filter.ShowDialog = false;
  filter.FileName = FromNativePath(dir.filePath("книга.pdf").toStdString());
  report.PreviewPages()->Export(&filter);
  const auto text = RunCommand("pdftotext '" + ToNativePath(filter.FileName) + "' -");
  EXPECT_EQ(0, text.Status) << text.Text;
  EXPECT_NE(std::string::npos, text.Text.find("Книга учёта")) << text.Text;
  EXPECT_EQ("", QpdfFault(ToNativePath(filter.FileName)));

  // Print into a file through the printer layer.
  TktxCustomPrinter* printer = ktxGetPrinters()->GetPrinter();
  ASSERT_TRUE(printer);
  printer->OutputFile = FromNativePath(dir.filePath("печать.pdf").toStdString());
  report.PrintOptions()->ShowDialog = false;
  EXPECT_TRUE(report.Print());
  const std::string printed = ToNativePath(printer->OutputFile);
  printer->OutputFile.clear();
  const auto info = RunCommand("pdfinfo '" + printed + "'");
  EXPECT_EQ(0, info.Status) << info.Text;
  EXPECT_NE(std::string::npos,
            RunCommand("pdftotext '" + printed + "' -").Text.find("Книга учёта"));
  EXPECT_EQ("", QpdfFault(printed));

  // The preview finds the text on the drawn page.
  std::unique_ptr<TForm> form(TCustomForm::Create<TForm>(nullptr));
  form->SetBounds(0, 0, 800, 600);
  auto* preview = new TktxPreview(form.get());
  preview->SetParent(form.get());
  preview->SetAlign(alClient);
  form->Show();
  report.SetPreview(preview);
  TktxPreviewSearch& search = PreviewSearch();
  search.Text = "УЧЁТА"_a;
  search.CaseSensitive = false;
  search.LastFoundPage = 0;
  search.LastFoundRecord = -1;
  preview->Workspace()->FindText();
  EXPECT_TRUE(search.Found);
  EXPECT_EQ(0, search.LastFoundPage);
}

namespace {

// A picture of one colour in the given format, as its file bytes.
QByteArray OneColourPicture(const QColor& colour, int width, int height, const char* format) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

// The sizes of the pictures on a prepared page, in the page's order.
std::vector<std::pair<Integer, Integer>> PictureSizes(TktxReportPage* page) {
  std::vector<std::pair<Integer, Integer>> sizes;
  for (TktxComponent* obj : page->AllObjects())
    if (auto* picture = dynamic_cast<TktxPictureView*>(obj))
      sizes.emplace_back(picture->Picture()->Width(), picture->Picture()->Height());
  return sizes;
}

// Which of red, green and blue a colour is, or '?' for none of them.
char ColourName(QRgb pixel) {
  const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
  if (r > 180 && g < 90 && b < 90)
    return 'R';
  if (g > 100 && r < 90 && b < 90)
    return 'G';
  if (b > 180 && r < 90 && g < 90)
    return 'B';
  return '?';
}

}  // namespace

// Pictures a run loads, from a file named in the template and from a blob
// of the database, are kept with the prepared pages: on the page, in the
// saved prepared report and in its export.
// A report's script in each language over rows of the ledger's database:
// the band's handler keeps a Cyrillic counter, reads "," as the decimal
// separator and sets a text object; a text adds a day to the row's date.
// What it printed reaches the exported PDF.
TEST(ReportEndToEnd, AScriptInEachLanguageReachesTheExportedPdf) {
  LedgerDatabase ledger(LedgerDatabase::TContent::Empty);
  TpTRMDataSet query;
  query.SetDatabase(ledger.Database());
  query.SetTransaction(ledger.ReadTransaction());
  query.SelectSQL()->SetText(
      Utf8ToAnsi("select 1 as N, 'Иванов' as CLIENT, cast('2024-03-07' as date) as DAY_, "
                 "cast(10.5 as numeric(15, 2)) as AMOUNT from rdb$database union all "
                 "select 2, 'Петров', cast('2024-12-31' as date), cast(20.25 as numeric(15, 2)) "
                 "from rdb$database order by 1"));
  const struct {
    const char* Language;
    const char* Script;
  } cases[] = {
      {"PascalScript",
       "var Счёт: Integer;\n"
       "procedure RowsBeforePrint(Sender: TObject);\n"
       "begin\n"
       "  Счёт := Счёт + 1;\n"
       "  Note.Text := 'строка ' + IntToStr(Счёт) + ': ' +\n"
       "    FloatToStr(<Книга.\"AMOUNT\"> * StrToFloat('0,5'));\n"
       "end;\n"
       "begin\n"
       "  Счёт := 0;\n"
       "end."},
      {"C++Script",
       "int Счёт;\n"
       "void RowsBeforePrint(TObject Sender)\n"
       "{\n"
       "  Счёт++;\n"
       "  Note.Text = \"строка \" + IntToStr(Счёт) + \": \" +\n"
       "    FloatToStr(<Книга.\"AMOUNT\"> * StrToFloat(\"0,5\"));\n"
       "}\n"
       "{\n"
       "  Счёт = 0;\n"
       "}\n"},
      {"BasicScript",
       "Dim Счёт\n"
       "Sub RowsBeforePrint(Sender)\n"
       "  Счёт = Счёт + 1\n"
       "  Note.Text = \"строка \" & Счёт & \": \" & _\n"
       "    FloatToStr(<Книга.\"AMOUNT\"> * StrToFloat(\"0,5\"))\n"
       "End Sub\n"
       "Счёт = 0\n"},
      {"JScript",
       "var Счёт = 0;\n"
       "function RowsBeforePrint(Sender)\n"
       "{\n"
       "  Счёт++;\n"
       "  Note.Text = \"строка \" + IntToStr(Счёт) + \": \" +\n"
       "    FloatToStr(<Книга.\"AMOUNT\"> * StrToFloat(\"0,5\"));\n"
       "}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Language);
    TPreparedReport prepared;
    TktxReport& report = prepared.Report;
    auto* data = new TktxDBDataset(&report);
    data->SetParent(report.Pages(0));
    data->SetUserName("Книга"_a);
    data->SetDataSet(&query);
    report.DataSets->Add(data);
    auto* rows = new TktxMasterData(&report);
    rows->SetParent(report.FindObject("Page1"));
    rows->SetName("Rows");
    rows->SetBounds(0, 60, 600, 20);
    rows->SetDataSet(data);
    rows->OnBeforePrint = "RowsBeforePrint";
    auto* row = new TktxMemoView(&report);
    row->SetParent(rows);
    row->SetName("Row");
    row->SetBounds(0, 0, 250, 18);
    row->SetText(u"[<Книга.\"CLIENT\">] [<Книга.\"DAY_\"> + 1]");
    auto* note = new TktxMemoView(&report);
    note->SetParent(rows);
    note->SetName("Note");
    note->SetBounds(300, 0, 250, 18);
    report.ScriptLanguage = c.Language;
    report.ScriptText()->SetText(Utf8ToAnsi(c.Script));
    ASSERT_TRUE(report.PrepareReport()) << AnsiToUtf8(report.Errors->Text());

    QTemporaryDir dir;
    TktxPDFExport filter(nullptr, true);
    filter.ShowDialog = false;
    filter.FileName = FromNativePath(dir.filePath("книга.pdf").toStdString());
    report.PreviewPages()->Export(&filter);
    const auto text = RunCommand("pdftotext -layout '" + ToNativePath(filter.FileName) + "' -");
    EXPECT_EQ(0, text.Status) << text.Text;
    for (const char* expected :
         {"Иванов 08.03.2024", "строка 1: 5,25", "Петров 01.01.2025", "строка 2: 10,125"})
      EXPECT_NE(std::string::npos, text.Text.find(expected)) << expected << " in\n" << text.Text;
    EXPECT_EQ("", QpdfFault(ToNativePath(filter.FileName)));
  }
}

TEST(ReportEndToEnd, PicturesOfTheRunReachTheSavedReportAndTheExport) {
  REQUIRE_TOOLS("pdfimages");
  QTemporaryDir dir;
  const QString stampFile = dir.filePath("штамп.jpg");
  {
    QFile file(stampFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(OneColourPicture(Qt::blue, 6, 6, "JPG"));
  }
  // Two rows whose blobs hold a red and a green picture.
  LedgerDatabase ledger(LedgerDatabase::TContent::Empty);
  auto blob = [](const QByteArray& bytes) {
    return "cast(x'" + bytes.toHex().toStdString() + "' as blob sub_type binary)";
  };
  const std::string select = "select 1 as N, " + blob(OneColourPicture(Qt::red, 4, 3, "PNG")) +
                             " as PIC from rdb$database union all select 2, " +
                             blob(OneColourPicture(QColor(0, 160, 0), 5, 2, "PNG")) +
                             " from rdb$database order by 1";
  TpTRMDataSet query;
  query.SetDatabase(ledger.Database());
  query.SetTransaction(ledger.ReadTransaction());
  query.SelectSQL()->SetText(select.c_str());

  TPreparedReport prepared;
  TktxReport& report = prepared.Report;
  report.SetPreviewPages(std::make_unique<TktxPreviewPages>(&report));
  auto* data = new TktxDBDataset(&report);
  data->SetParent(report.Pages(0));
  data->SetUserName("Оттиски"_a);
  data->SetDataSet(&query);
  report.DataSets->Add(data);
  auto* page = static_cast<TktxReportPage*>(report.FindObject("Page1"));
  auto* stamp = new TktxPictureView(&report);
  stamp->SetParent(report.FindObject("Title"));
  stamp->SetName("Stamp");
  stamp->SetBounds(400, 0, 30, 30);
  stamp->FileLink = FromNativePath(stampFile.toStdString());
  auto* rows = new TktxMasterData(&report);
  rows->SetParent(page);
  rows->SetName("Rows");
  rows->SetBounds(0, 60, 600, 50);
  rows->SetDataSet(data);
  auto* print = new TktxPictureView(&report);
  print->SetParent(rows);
  print->SetName("Print");
  print->SetBounds(0, 0, 40, 40);
  print->SetDataSet(data);
  print->DataField = "PIC";
  // The template's own picture, which the rows' pictures replace.
  TStringStream placeholder(OneColourPicture(Qt::yellow, 7, 7, "PNG").toStdString());
  ASSERT_EQ(S_OK, print->LoadPictureFromStream(&placeholder, true));
  ASSERT_TRUE(report.PrepareReport()) << AnsiToUtf8(report.Errors->Text());

  using Sizes = std::vector<std::pair<Integer, Integer>>;
  const Sizes expected{{6, 6}, {4, 3}, {5, 2}};
  auto* store = static_cast<TktxPreviewPages*>(report.PreviewPages());
  ASSERT_EQ(1, store->GetCount());
  EXPECT_EQ(3, store->PictureCache()->ItemCount());
  EXPECT_EQ(expected, PictureSizes(store->GetPage(0))) << "the prepared page";

  // Saved as a prepared report and opened again.
  const AnsiString saved = FromNativePath(dir.filePath("книга.kp3").toStdString());
  store->SaveToFile(saved);
  TktxReport opened(nullptr);
  opened.EngineOptions()->NewSilentMode = simSilent;
  opened.SetPreviewPages(std::make_unique<TktxPreviewPages>(&opened));
  ASSERT_TRUE(opened.PreviewPages()->LoadFromFile(saved, true));
  EXPECT_EQ(expected, PictureSizes(opened.PreviewPages()->GetPage(0))) << "the opened report";

  // Exported: each picture object is one image of the PDF, in page order.
  TktxPDFExport filter(nullptr, true);
  filter.ShowDialog = false;
  filter.FileName = FromNativePath(dir.filePath("книга.pdf").toStdString());
  opened.PreviewPages()->Export(&filter);
  EXPECT_EQ("", QpdfFault(ToNativePath(filter.FileName)));
  const std::string prefix = ToNativePath(FromNativePath(dir.filePath("im").toStdString()));
  const auto images =
      RunCommand("pdfimages -png '" + ToNativePath(filter.FileName) + "' '" + prefix + "'");
  ASSERT_EQ(0, images.Status) << images.Text;
  std::string colours;
  for (const QString& name : QDir(dir.path()).entryList({"im-*.png"}, QDir::Files, QDir::Name))
    colours += ColourName(QImage(dir.filePath(name)).pixel(10, 10));
  EXPECT_EQ("BRG", colours) << "the stamp, then the rows' prints";
}

namespace {

// Which of the colours of the pictures the images show: "R", "G" and "Y"
// for red, green and yellow, "B" for blue, in that order.
std::string ColoursShown(const std::vector<QImage>& images) {
  bool red = false, green = false, yellow = false, blue = false;
  for (const QImage& image : images)
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QRgb pixel = image.pixel(x, y);
        const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
        red |= r > 200 && g < 60 && b < 60;
        green |= g > 120 && r < 60 && b < 60;
        yellow |= r > 200 && g > 200 && b < 60;
        blue |= b > 200 && r < 60 && g < 60;
      }
  return std::string(red ? "R" : "") + (green ? "G" : "") + (yellow ? "Y" : "") + (blue ? "B" : "");
}

// The colours of the pictures on each page of a PDF file, one text per page
// of pages.
std::vector<std::string> PdfPictureColours(const std::string& file, int pages) {
  QTemporaryDir dir;
  const auto written =
      RunCommand("pdfimages -p -png '" + file + "' '" + dir.filePath("im").toStdString() + "'");
  EXPECT_EQ(0, written.Status) << written.Text;
  std::vector<std::string> colours;
  for (int page = 1; page <= pages; ++page) {
    const QString pattern = QString("im-%1-*.png").arg(page, 3, 10, QChar('0'));
    std::vector<QImage> images;
    for (const QString& name : QDir(dir.path()).entryList({pattern}, QDir::Files))
      images.emplace_back(dir.filePath(name));
    colours.push_back(ColoursShown(images));
  }
  return colours;
}

// The sizes of the pictures of a prepared page, "WxH" in the page's order.
std::string PictureSizesText(TktxReportPage* page) {
  std::string text;
  for (const auto& [width, height] : PictureSizes(page))
    if (width > 0)
      text += (text.empty() ? "" : " ") + std::to_string(width) + "x" + std::to_string(height);
  return text;
}

}  // namespace

// A picture object that holds its own picture and is left empty by the
// run, through a file link to a missing file or the script's
// Picture.Assign(nil), stays empty on every page it was emptied on: in the
// preview, in the saved prepared report and in the PDF. Four rows, a page
// each: the photo's file is there for rows 1 and 3 only; the stamp keeps
// the template's picture until the script clears it on row 3.
TEST(ReportEndToEnd, PicturesTheRunEmptiesStayEmpty) {
  REQUIRE_TOOLS("pdfimages");
  QTemporaryDir dir;
  for (const auto& [name, colour, width, height] :
       {std::tuple{"кадр1.png", QColor(Qt::red), 4, 3}, {"кадр3.png", QColor(0, 160, 0), 5, 2}}) {
    QFile file(dir.filePath(QString::fromUtf8(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(OneColourPicture(colour, width, height, "PNG"));
  }
  TktxReport report(nullptr);
  report.EngineOptions()->NewSilentMode = simSilent;
  report.EnsureDataPage();
  auto* page = new TktxReportPage(&report);
  page->SetName("Page1");
  auto* rows = new TktxMasterData(&report);
  rows->SetParent(page);
  rows->SetName("Rows");
  rows->SetBounds(0, 20, 600, 200);
  rows->SetRowCount(4);
  rows->StartNewPage = true;
  auto addPicture = [&](const char* name, Extended left, const QColor& colour, int side) {
    auto* picture = new TktxPictureView(&report);
    picture->SetParent(rows);
    picture->SetName(name);
    picture->SetBounds(left, 0, 150, 150);
    TStringStream own(OneColourPicture(colour, side, side, "PNG").toStdString());
    EXPECT_EQ(S_OK, picture->LoadPictureFromStream(&own, true));
    return picture;
  };
  addPicture("Photo", 0, Qt::blue, 6)->FileLink =
      FromNativePath(dir.filePath("кадр").toStdString()) + "[<Line>].png";
  addPicture("Stamp", 300, Qt::yellow, 7)->OnBeforePrint = "StampBeforePrint";
  report.ScriptText()->SetText(
      "procedure StampBeforePrint(Sender: TObject);\r\nbegin\r\n"
      "  if <Line> = 3 then Stamp.Picture.Assign(nil);\r\nend;\r\nbegin\r\nend.");
  ASSERT_TRUE(report.PrepareReport()) << AnsiToUtf8(report.Errors->Text());
  auto* store = static_cast<TktxPreviewPages*>(report.PreviewPages());
  ASSERT_EQ(4, store->GetCount());

  const std::vector<std::string> expected{"4x3 7x7", "7x7", "5x2", ""};
  const std::vector<std::string> colours{"RY", "Y", "G", ""};
  auto pageSizes = [](TktxCustomPreviewPages* pages) {
    std::vector<std::string> sizes;
    for (Integer i = 0; i < pages->GetCount(); ++i)
      sizes.push_back(PictureSizesText(pages->GetPage(i)));
    return sizes;
  };
  EXPECT_EQ(expected, pageSizes(store)) << "the prepared pages";

  // The preview, one whole page at a time, paged on with Ctrl+PageDown.
  std::unique_ptr<TForm> form(TCustomForm::Create<TForm>(nullptr));
  form->SetBounds(0, 0, 600, 800);
  auto* preview = new TktxPreview(form.get());
  preview->SetParent(form.get());
  preview->SetAlign(alClient);
  form->Show();
  report.SetPreview(preview);
  preview->SetZoomMode(zmWholePage);
  HWND workspace = preview->Workspace()->Handle();
  std::vector<std::string> shown;
  for (Integer i = 0; i < 4; ++i) {
    if (i > 0)
      SystemKeyEvent(workspace, QTest::Click, Qt::Key_PageDown, Qt::ControlModifier, QString());
    Application->ProcessMessages();
    EXPECT_EQ(i + 1, preview->PageNo());
    workspace->PaintNow();
    // The upper half: the top of the next page shows below the whole page.
    const QImage drawn = workspace->grab().toImage();
    shown.push_back(ColoursShown({drawn.copy(0, 0, drawn.width(), drawn.height() / 2)}));
  }
  EXPECT_EQ(colours, shown) << "the preview";

  // Saved as a prepared report and opened again.
  const AnsiString saved = FromNativePath(dir.filePath("кадры.kp3").toStdString());
  store->SaveToFile(saved);
  TktxReport opened(nullptr);
  opened.EngineOptions()->NewSilentMode = simSilent;
  opened.SetPreviewPages(std::make_unique<TktxPreviewPages>(&opened));
  ASSERT_TRUE(opened.PreviewPages()->LoadFromFile(saved, true));
  EXPECT_EQ(expected, pageSizes(opened.PreviewPages())) << "the opened report";

  // Exported from the opened report: no image on a page where both are empty.
  TktxPDFExport filter(nullptr, true);
  filter.ShowDialog = false;
  filter.FileName = FromNativePath(dir.filePath("кадры.pdf").toStdString());
  opened.PreviewPages()->Export(&filter);
  EXPECT_EQ("", QpdfFault(ToNativePath(filter.FileName)));
  EXPECT_EQ(colours, PdfPictureColours(ToNativePath(filter.FileName), 4)) << "the PDF";
}

namespace {

// A designer that looks at the report it was opened on and closes at once,
// marking the report modified when asked to.
class TLookingDesigner : public TktxCustomDesigner {
  RUNTIME_CLASS(TLookingDesigner, TktxCustomDesigner)
 public:
  TLookingDesigner(TktxReport* report, bool previewDesigner)
      : TktxCustomDesigner(nullptr, report, previewDesigner) {
    OnShow = [this](TObject*) {
      SeenPages = Report->PagesCount();
      SeenObjects.clear();
      for (TktxComponent* obj : Report->AllObjects())
        SeenObjects.push_back(obj->ClassName());
      Report->Modified = Modify;
      SetModalResult(mrOk);
    };
  }
  TStrings* GetCode() override { return nullptr; }
  AnsiString EditExpression(const AnsiString& expr) override { return expr; }
  void Lock() override {}
  void ReloadPages(Integer) override {}
  void ReloadReport() override {}
  void UpdateDataTree() override {}
  void UpdatePage() override {}

  static inline Integer SeenPages = 0;
  static inline std::vector<AnsiString> SeenObjects;
  static inline bool Modify = false;
};

}  // namespace

TEST(ReportPreview, PageAndTemplateOpenInTheDesigner) {
  TPreparedReport prepared;
  TktxReport& report = prepared.Report;
  ASSERT_TRUE(report.PrepareReport());
  std::unique_ptr<TForm> form(TCustomForm::Create<TForm>(nullptr));
  auto* preview = new TktxPreview(form.get());
  preview->SetParent(form.get());
  form->Show();
  report.SetPreview(preview);
  ktxDesignerFormClass() = [](TktxReport* r, bool previewDesigner) {
    return new TLookingDesigner(r, previewDesigner);
  };
  auto* store = static_cast<TktxPreviewPages*>(report.PreviewPages());
  const size_t sources = store->SourcePages().size();
  TktxComponent* sourceParent = store->SourcePages().front()->Parent();
  preview->EditTemplate();
  EXPECT_EQ(Integer(sources), TLookingDesigner::SeenPages);
  EXPECT_EQ(sourceParent, store->SourcePages().front()->Parent());

  // The page is flattened: its text sits on the page, the band is gone; a
  // modified page replaces the prepared one.
  TLookingDesigner::Modify = true;
  preview->EditPage();
  TLookingDesigner::Modify = false;
  ktxDesignerFormClass() = nullptr;
  const auto& seen = TLookingDesigner::SeenObjects;
  EXPECT_NE(seen.end(), std::find(seen.begin(), seen.end(), "TktxMemoView"));
  EXPECT_EQ(seen.end(), std::find(seen.begin(), seen.end(), "TktxReportTitle"));
  EXPECT_EQ(1, preview->GetPageCount());
  EXPECT_FALSE(preview->Locked());
}

// A paragraph of many words, wrapped and split over the sheets by its band,
// arrives word for word, none lost or doubled at a sheet's end: in the PDF
// exported from the prepared report saved and opened again, in the one
// printed through the printer layer, and in its web page.
TEST(ReportEndToEnd, AParagraphSplitOverSheetsIsExportedAndPrintedWordForWord) {
  std::string paragraph;
  for (int word = 1; word <= 150; ++word)
    paragraph += "слово" + std::to_string(word) + (word % 9 == 0 ? ", " : " ");
  TktxReport report(nullptr);
  report.EngineOptions()->NewSilentMode = simSilent;
  report.EnsureDataPage();
  auto* page = new TktxReportPage(&report);
  page->SetName("Page1");
  page->SetPaperHeight(90);
  auto* rows = new TktxMasterData(&report);
  rows->SetParent(page);
  rows->SetName("Rows");
  rows->SetBounds(0, 20, 600, 20);
  rows->SetRowCount(3);
  rows->AllowSplit = true;
  rows->Stretched = true;
  auto* memo = new TktxMemoView(&report);
  memo->SetParent(rows);
  memo->SetName("Long");
  memo->SetBounds(0, 0, 250, 18);
  memo->StretchMode = smActualHeight;
  memo->SetText(QString::fromStdString("[Line]: " + paragraph).toStdU16String());
  ASSERT_TRUE(report.PrepareReport()) << AnsiToUtf8(report.Errors->Text());
  const Integer sheets = report.PreviewPages()->GetCount();
  ASSERT_GE(sheets, 4);
  // The second run gives the same sheets.
  ASSERT_TRUE(report.PrepareReport()) << AnsiToUtf8(report.Errors->Text());
  EXPECT_EQ(sheets, report.PreviewPages()->GetCount());

  QTemporaryDir dir;
  const AnsiString saved = FromNativePath(dir.filePath("абзац.kp3").toStdString());
  report.PreviewPages()->SaveToFile(saved);
  TktxReport opened(nullptr);
  opened.EngineOptions()->NewSilentMode = simSilent;
  opened.SetPreviewPages(std::make_unique<TktxPreviewPages>(&opened));
  ASSERT_TRUE(opened.PreviewPages()->LoadFromFile(saved, true));
  TktxPDFExport filter(nullptr, true);
  filter.ShowDialog = false;
  filter.FileName = FromNativePath(dir.filePath("абзац.pdf").toStdString());
  opened.PreviewPages()->Export(&filter);
  TktxHTMLExport html(nullptr);
  html.ShowDialog = false;
  html.FileName = FromNativePath(dir.filePath("абзац.html").toStdString());
  opened.PreviewPages()->Export(&html);
  TktxCustomPrinter* printer = ktxGetPrinters()->GetPrinter();
  ASSERT_TRUE(printer);
  printer->OutputFile = FromNativePath(dir.filePath("печать.pdf").toStdString());
  opened.PrintOptions()->ShowDialog = false;
  EXPECT_TRUE(opened.Print());
  const std::string printed = ToNativePath(printer->OutputFile);
  printer->OutputFile.clear();

  const auto words = [](const std::string& text) {
    std::string normal = std::regex_replace(text, std::regex("\\s+"), " ");
    return std::regex_replace(normal, std::regex("^ | $"), "");
  };
  std::string expected;
  for (int line = 1; line <= 3; ++line)
    expected += std::to_string(line) + ": " + paragraph;
  for (const std::string& file : {ToNativePath(filter.FileName), printed}) {
    SCOPED_TRACE(file);
    EXPECT_EQ("", QpdfFault(file));
    const auto text = RunCommand("pdftotext '" + file + "' -");
    EXPECT_EQ(0, text.Status) << text.Text;
    EXPECT_EQ(words(expected), words(text.Text));
  }
  // Printed a second time, page 2 alone: the second sheet of the export.
  printer->OutputFile = FromNativePath(dir.filePath("лист2.pdf").toStdString());
  opened.PrintOptions()->PageNumbers = "2";
  EXPECT_TRUE(opened.Print());
  const std::string second = ToNativePath(printer->OutputFile);
  printer->OutputFile.clear();
  EXPECT_EQ("", QpdfFault(second));
  EXPECT_EQ(words(RunCommand("pdftotext -f 2 -l 2 '" + ToNativePath(filter.FileName) + "' -").Text),
            words(RunCommand("pdftotext '" + second + "' -").Text));
  const std::string info = RunCommand("pdfinfo '" + second + "'").Text;
  EXPECT_TRUE(std::regex_search(info, std::regex("\nPages: +1\n"))) << info;

  const auto web = RunCommand("xmllint --html --xpath 'string(/html/body)' '" +
                              ToNativePath(html.FileName) + "' 2>&1");
  EXPECT_EQ(0, web.Status) << web.Text;
  EXPECT_EQ(words(expected), words(std::regex_replace(web.Text, std::regex("\xC2\xA0"), " ")));
}

namespace {

// The prepared logo template ("Memo1" and the PNG "Logo" on a title band)
// saved as a prepared report whose stored picture is a PNG declaring
// 30000 x 8000 pixels.
std::string PreparedReportWithHugeLogo() {
  TktxReport report(nullptr);
  report.EngineOptions()->NewSilentMode = simSilent;
  EXPECT_TRUE(report.LoadFromFile(ORVEK_SOURCE_DIR "/tests/fixtures/templates/logo-png.kt3"));
  report.SetPreviewPages(std::make_unique<TktxPreviewPages>(&report));
  EXPECT_TRUE(report.PrepareReport()) << AnsiToUtf8(report.Errors->Text());
  TMemoryStream saved;
  report.PreviewPages()->SaveToStream(&saved);
  QFile hugeFile(ORVEK_SOURCE_DIR "/fuzz/corpus/PictureFuzz/png-30000x8000-blank");
  EXPECT_TRUE(hugeFile.open(QIODevice::ReadOnly));
  const QByteArray huge = hugeFile.readAll();
  TMemoryStream hugeStream;
  hugeStream.WriteBuffer(huge.constData(), LongInt(huge.size()));
  const std::string text =
      std::regex_replace(std::string(saved.Bytes()), std::regex("stream=\"[0-9A-F]*\""),
                         "stream=\"" + StreamToHex(&hugeStream) + "\"");
  EXPECT_NE(text, std::string(saved.Bytes())) << "the prepared report stores no picture";
  return text;
}

}  // namespace

// A prepared report opened with the preview window's Open button whose
// picture is beyond a report's size is told in Russian, naming its object,
// each time it is opened; its pages show the rest.
TEST(ReportPreview, APreparedReportsPictureBeyondAReportIsToldWhenOpened) {
  QTemporaryDir dir;
  const QString file = dir.filePath("книга.kp3");
  {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QByteArray::fromStdString(PreparedReportWithHugeLogo()));
  }
  TPreparedReport prepared;
  TktxReport& viewer = prepared.Report;
  viewer.EngineOptions()->NewSilentMode = simMessageBoxes;
  viewer.PreviewOptions()->Maximized = false;
  ASSERT_TRUE(viewer.PrepareReport());
  std::vector<std::string> told;
  std::vector<std::string> names;
  ModalWatcher<TktxPreviewForm> watcher([&](TktxPreviewForm* form) {
    for (int round = 0; round < 2; ++round) {
      AnswerNextDialog(TDialogAnswer{mrOk, FromNativePath(file.toStdString())});
      AnswerNextDialog(TDialogAnswer{mrOk});
      UserClick(form->OpenB);
      Application->ProcessMessages();
      told.push_back(PendingDialogAnswers() == 0 ? AnsiToUtf8(LastShownDialog().Text) : "");
      ClearDialogAnswers();
    }
    TktxCustomPreviewPages* pages = viewer.PreviewPages();
    for (TktxComponent* obj : pages->GetPage(0)->AllObjects()) {
      names.push_back(obj->Name());
      if (auto* logo = dynamic_cast<TktxPictureView*>(obj)) {
        EXPECT_EQ(logo->Picture()->Graphic(), nullptr) << "the refused picture is shown";
      }
    }
    UserKey(Qt::Key_Escape);
  });
  ShowReportPreviewWindow(&viewer);
  ASSERT_EQ(watcher.Count(), 1);
  const std::string expected = AnsiToUtf8(GetResources()->Get("clErrors")) +
                               "\r\nРисунок объекта Logo не прочитан: Рисунок размером 30000 x "
                               "8000 слишком велик для отчёта\r\n";
  EXPECT_EQ(told, (std::vector<std::string>{expected, expected}));
  EXPECT_NE(std::find(names.begin(), names.end(), "Memo1"), names.end())
      << "the rest of the prepared page is lost";
}
