#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <regex>
#include <utility>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/IniFiles.h"
#include "platform/runtime/MathUtils.h"
#include "platform/runtime/Timers.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WidgetBridge.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxReportOptions.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxUtils.h"
#include "report/output/ktxExportPDF.h"
#include "report/output/ktxPassw.h"
#include "report/output/ktxPreviewForm.h"
#include "report/output/ktxPreviewPageSettings.h"
#include "report/output/ktxPrintDialog.h"
#include "report/output/ktxPrinter.h"
#include "tests/app/EditingKeys.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"
#include "tests/report/output/CommandOutput.h"
#include "tests/report/output/OwnPrintServer.h"
#include "tests/report/output/OwnPrinters.h"
#include "tests/support/WhenReady.h"
#include "tests/support/XWindows.h"

namespace {

// The preview window the program shows a report in: the preview form.
TForm* MakePreviewForm(TktxReport* shown, TktxCustomPreview*& preview) {
  auto* form = new TktxPreviewForm(Application);
  shown->SetPreview(form->Preview());
  form->ApplyPreviewOptions();
  preview = form->Preview();
  return form;
}

// A report of two title pages prepared into its store, shown in the
// preview window.
struct TPreviewWindow {
  // One page of each orientation given, A4.
  explicit TPreviewWindow(TktxPreviewButtons buttons = TktxPreviewButtons::FromBits(4095),
                          const std::vector<TPrinterOrientation>& pages = {poPortrait,
                                                                           poPortrait}) {
    Report.EngineOptions()->NewSilentMode = simSilent;
    Report.EnsureDataPage();
    for (size_t i = 0; i < pages.size(); ++i) {
      const AnsiString name = "Page" + IntToStr(Integer(i) + 1);
      auto* page = new TktxReportPage(&Report);
      page->SetName(name);
      page->SetOrientation(pages[i]);
      auto* title = new TktxReportTitle(&Report);
      title->SetParent(page);
      title->SetName("Title" + name);
      title->SetBounds(0, 10, 600, 30);
    }
    Report.ReportOptions()->Name = "Книга доходов"_a;
    Report.PreviewOptions()->Buttons = buttons;
    Report.PreviewOptions()->Maximized = false;
    EXPECT_TRUE(Report.PrepareReport());
    Form.reset(new TktxPreviewForm(nullptr));
    Form->Show();
    Report.SetPreview(Form->Preview());
    Form->ApplyPreviewOptions();
    Application->ProcessMessages();
  }
  TktxReport Report{nullptr};
  std::unique_ptr<TktxPreviewForm> Form;
};

}  // namespace

TEST(PreviewForm, ButtonsFollowThePreviewOptions) {
  TktxPDFExport pdf(nullptr);
  TPreviewWindow full;
  EXPECT_EQ("Книга доходов"_a, full.Form->Caption());
  EXPECT_TRUE(full.Form->ExportB->Visible());
  EXPECT_TRUE(full.Form->PdfB->Visible());
  EXPECT_TRUE(full.Form->FullScreenBtn->Visible());
  EXPECT_EQ("Страница 1 из 2"_a, full.Form->StatusBar->Panels()->Items(0)->Text());
  // A report without drill-down groups hides the expand and collapse items.
  EXPECT_FALSE(full.Form->ExpandMI->Visible());
  EXPECT_TRUE(full.Form->PrintB->Enabled());

  TPreviewWindow bare(TktxPreviewButtons{pbPrint, pbNavigator});
  EXPECT_FALSE(bare.Form->ZoomPlusB->Visible());
  EXPECT_FALSE(bare.Form->Sep3->Visible());
  EXPECT_FALSE(bare.Form->FullScreenBtn->Visible());
  EXPECT_FALSE(bare.Form->Sep1->Visible());
  EXPECT_FALSE(bare.Form->PdfB->Visible());
  EXPECT_TRUE(bare.Form->NextB->Visible());
}

// The zoom box as the user works it: a click into it takes the keyboard
// (End stays in the box, the preview keeps its page), a typed zoom and
// Enter apply it, the box then shows the zoom reached, Delete types nothing
// into it; its list, wider than the box, offers the zoom modes. A text that
// is no number is refused.
TEST(PreviewForm, ZoomBoxTakesTypedZoomsAndItsListsModes) {
  TPreviewWindow window;
  TktxPreviewForm* form = window.Form.get();
  TComboBox* box = form->ZoomCB;
  EXPECT_EQ("100%", box->Text());
  // The zoom shows whole beside the arrow button (two pixels of margin on
  // either side of the text).
  EXPECT_LE(FontCacheOf(*box->Font()).Width(ToQString("100%")) + 4, box->EditPart()->ClientWidth());
  const struct {
    const char* Typed;
    Extended Zoom;
    const char* Shown;
  } cases[] = {{"150 %", 1.5, "150%"}, {"10", 0.25, "25%"}, {"75,5%", 0.755, "76%"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Typed);
    UserClick(box, 8);
    EXPECT_EQ(GetFocus(), box->EditHandle());
    UserKey(Qt::Key_End);
    UserKey(Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(1, form->Preview()->PageNo());
    UserType(Utf8ToAnsi(c.Typed));
    EXPECT_EQ(Utf8ToAnsi(c.Typed), box->Text());
    UserKey(Qt::Key_Return);
    Application->ProcessMessages();
    EXPECT_NEAR(c.Zoom, form->Preview()->Zoom(), 1e-9);
    EXPECT_EQ(c.Shown, box->Text());
  }

  // Delete at the start of a typed "10" takes its "1" and types nothing (its
  // text on the X server is DEL): a "5" typed there makes "50".
  UserClick(box, 8);
  UserKey(Qt::Key_End);
  UserKey(Qt::Key_Home, Qt::ShiftModifier);
  UserType("10");
  UserKey(Qt::Key_Home);
  UserKey(Qt::Key_Delete);
  EXPECT_EQ("0", box->Text());
  UserType("5");
  UserKey(Qt::Key_Return);
  Application->ProcessMessages();
  EXPECT_NEAR(0.5, form->Preview()->Zoom(), 1e-9);
  EXPECT_EQ("50%", box->Text());

  // The list is as wide as its longest mode; a click on one applies it.
  UserClick(box, box->ClientWidth() - 4);
  ASSERT_TRUE(box->DroppedDown());
  TCanvas* canvas = box->ListPart()->Canvas();
  canvas->Font()->Assign(box->ListPart()->Font());
  for (const char* mode : {"zmPageWidth", "zmWholePage"})
    EXPECT_GT(box->ListPart()->ClientWidth(), canvas->TextWidth(GetResources()->Get(mode)) + 2)
        << mode;
  const TRect item = box->ListPart()->ItemRect(6);
  UserClick(box->ListPart(), item.Left + 5, (item.Top + item.Bottom) / 2);
  Application->ProcessMessages();
  EXPECT_FALSE(box->DroppedDown());
  EXPECT_EQ(zmPageWidth, form->Preview()->ZoomMode());
  EXPECT_EQ(IntToStr(Round(form->Preview()->Zoom() * 100)) + "%", box->Text());

  AnsiString refused;
  Application->OnException = [&](TObject*, Exception* e) { refused = e->Message(); };
  UserClick(box, 8);
  UserKey(Qt::Key_End);
  UserKey(Qt::Key_Home, Qt::ShiftModifier);
  UserType("сто"_a);
  UserKey(Qt::Key_Return);
  Application->OnException = nullptr;
  EXPECT_FALSE(refused.empty());
}

TEST(PreviewForm, PageBoxFullScreenAndClosing) {
  TPreviewWindow window;
  TktxPreviewForm* form = window.Form.get();
  // The page number typed into the page box goes to its page with Enter;
  // one beyond the report goes to its last page, an emptied box stays.
  const struct {
    const char* Typed;
    Integer Page;
  } cases[] = {{"2", 2}, {"1", 1}, {"7", 2}, {"", 2}};
  AnsiString refused;
  Application->OnException = [&](TObject*, Exception* e) { refused = e->Message(); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Typed);
    UserClick(form->PageE, 8);
    ASSERT_EQ(GetFocus(), form->PageE->Handle());
    UserKey(Qt::Key_End);
    UserKey(Qt::Key_Home, Qt::ShiftModifier);
    if (*c.Typed)
      UserType(c.Typed);
    else
      UserKey(Qt::Key_Delete);
    UserKey(Qt::Key_Return);
    Application->ProcessMessages();
    EXPECT_EQ(c.Page, form->Preview()->PageNo());
    EXPECT_EQ(IntToStr(c.Page), form->PageE->Text());
    EXPECT_EQ("Страница "_a + IntToStr(c.Page) + " из 2"_a,
              form->StatusBar->Panels()->Items(0)->Text());
  }
  Application->OnException = nullptr;
  EXPECT_EQ("", AnsiToUtf8(refused)) << "the page box refused what was typed";
  UserKey(Qt::Key_F11);
  EXPECT_TRUE(form->FullScreen());
  EXPECT_FALSE(form->ToolBar->Visible());
  UserKey(Qt::Key_F11);
  EXPECT_FALSE(form->FullScreen());
  EXPECT_TRUE(form->ToolBar->Visible());
  // Esc closes the window when no run is going on.
  UserKey(Qt::Key_Escape);
  Application->ProcessMessages();
  EXPECT_FALSE(form->Visible());
}

// The editing keys in the page box of a report of twelve pages, each case
// ended with Enter: the keys edit the number and enter no control character
// (Delete gives "\x7f" on X); Enter goes to the page typed, to the first
// for 0 and to the last for a number beyond it, and keeps the page shown
// for a box emptied or holding no number. The box shows the page reached.
TEST(PreviewForm, EditingKeysInThePageBox) {
  TPreviewWindow window(TktxPreviewButtons::FromBits(4095),
                        std::vector<TPrinterOrientation>(12, poPortrait));
  TktxPreviewForm* form = window.Form.get();
  const struct {
    const char* Name;
    std::vector<TKey> Keys;
    const char* Shown;  // before Enter; nullptr: not looked at
    Integer Page;
  } cases[] = {
      {"typed", {CtrlA, Typed("7")}, "7", 7},
      {"End, Backspace", {CtrlA, Typed("11"), End, Back}, "1", 1},
      {"Home, Delete", {CtrlA, Typed("12"), Home, Del}, "2", 2},
      {"Shift+Left, typed over", {CtrlA, Typed("10"), ShiftLeft, Typed("1")}, "11", 11},
      {"Shift+Home, Delete, typed", {CtrlA, Typed("99"), ShiftHome, Del, Typed("5")}, "5", 5},
      {"Shift+Right, Backspace", {CtrlA, Typed("38"), Home, ShiftRight, Back}, "8", 8},
      {"Ctrl+C, End, Ctrl+V", {CtrlA, Typed("3"), CtrlA, CtrlC, End, CtrlV}, "33", 12},
      {"Ctrl+X, Ctrl+V", {CtrlA, Typed("4"), CtrlA, CtrlX, CtrlV}, "4", 4},
      {"0", {CtrlA, Typed("0")}, "0", 1},
      {"beyond any number", {CtrlA, Typed("99999999999")}, "99999999999", 12},
      {"0 again", {CtrlA, Typed("00")}, "00", 1},
      {"beyond the last", {CtrlA, Typed("13")}, "13", 12},
      {"a letter among digits", {CtrlA, Typed("1x0")}, "10", 10},
      {"letters only, refused", {CtrlA, Typed("абв")}, "10", 10},
      {"emptied with Ctrl+X", {CtrlA, CtrlX}, "", 10},
      {"emptied with Delete", {Home, ShiftEnd, Del}, "", 10},
      {"a pasted text of no number", {CtrlA, CtrlV}, nullptr, 10},
  };
  AnsiString refused;
  Application->OnException = [&](TObject*, Exception* e) { refused = e->Message(); };
  // Text that is no number, copied in another program.
  Clipboard()->SetAsText("Стр. 2"_a);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    UserClick(form->PageE, 8);
    ASSERT_EQ(GetFocus(), form->PageE->Handle());
    Give(c.Keys);
    const AnsiString shown = form->PageE->Text();
    if (c.Shown) {
      EXPECT_EQ(c.Shown, AnsiToUtf8(shown));
    }
    EXPECT_FALSE(HoldsControlCharacter(shown));
    UserKey(Qt::Key_Return);
    Application->ProcessMessages();
    EXPECT_EQ(c.Page, form->Preview()->PageNo());
    EXPECT_EQ(IntToStr(c.Page), form->PageE->Text());
    EXPECT_EQ("Страница "_a + IntToStr(c.Page) + " из 12"_a,
              form->StatusBar->Panels()->Items(0)->Text());
    EXPECT_TRUE(form->Visible());
  }
  Application->OnException = nullptr;
  EXPECT_EQ("", AnsiToUtf8(refused)) << "the page box refused what was typed";

  // A number typed and left with Tab, not entered, goes nowhere: the box
  // shows the page shown again.
  UserClick(form->PageE, 8);
  Give({CtrlA, Typed("3")});
  UserKey(Qt::Key_Tab);
  Application->ProcessMessages();
  EXPECT_NE(GetFocus(), form->PageE->Handle());
  EXPECT_EQ(10, form->Preview()->PageNo());
  EXPECT_EQ("10", form->PageE->Text());
}

// The page settings of the preview's button: the landscape choice and a
// margin typed with a decimal comma are dropped by Cancel and taken by OK,
// and the page shown changes only then.
TEST(PageSettings, CancelledThenDoneFromThePreviewsButton) {
  TPreviewWindow window;
  TktxPreviewForm* form = window.Form.get();
  TktxCustomPreviewPages* pages = window.Report.PreviewPages();
  const Extended margin = pages->GetPage(0)->LeftMargin;
  // A margin that is no number is told when OK is clicked, and the page
  // stays as it was; then cancelled; then done.
  const struct {
    const char* What;
    AnsiString Margin;
    bool Ok;
    bool Changed;
  } rounds[] = {{"no number", "1,5см"_a, true, false},
                {"cancelled", "1,5", false, false},
                {"done", "1,5", true, true}};
  for (const auto& r : rounds) {
    SCOPED_TRACE(r.What);
    ModalWatcher<TktxPageSettingsForm> watcher([&](TktxPageSettingsForm* settings) {
      UserClick(settings->LandscapeRB, 4, 4);
      UserClick(settings->MarginLeftE, 4);
      UserKey(Qt::Key_End);
      UserKey(Qt::Key_Home, Qt::ShiftModifier);
      UserType(r.Margin);
      UserClick(r.Ok ? settings->OKB : settings->CancelB);
    });
    AnsiString told;
    Application->OnException = [&](TObject*, Exception* e) { told = e->Message(); };
    UserClick(form->PageSettingsB);
    Application->ProcessMessages();
    Application->OnException = nullptr;
    ASSERT_EQ(1, watcher.Count());
    EXPECT_EQ(r.Ok && !r.Changed ? "Размер '1,5см' должен быть числом"_a : ""_a, told);
    TktxReportPage* page = pages->GetPage(0);
    EXPECT_EQ(r.Changed ? poLandscape : poPortrait, page->Orientation());
    EXPECT_NEAR(r.Changed ? 15 : margin, page->LeftMargin, 1e-6);
    EXPECT_EQ(r.Changed, page->Width() > page->Height()) << "the page shown";
  }
}

// Printing from the preview's button: the print dialog with a page typed
// into its page box, cancelled (nothing is printed); done on the PDF
// printer without a file (the printer's refusal is told and the preview
// window takes input again); done into a file (that page alone is printed).
TEST(PreviewForm, PrintDialogCancelledFailedAndDone) {
  REQUIRE_TOOLS("pdfinfo");
  OwnPrinters printers{{"PDF"}, "PDF"};
  TPreviewWindow window;
  TktxPreviewForm* form = window.Form.get();
  QTemporaryDir dir;
  const std::string printed = dir.filePath("печать.prn").toStdString();
  window.Report.PrintOptions()->ShowDialog = true;
  enum class TEnd { Cancelled, NoFile, IntoFile };
  std::vector<std::string> told;
  Application->OnException = [&](TObject*, Exception* e) {
    told.push_back(AnsiToUtf8(e->Message()));
  };
  for (const TEnd end : {TEnd::Cancelled, TEnd::NoFile, TEnd::IntoFile}) {
    SCOPED_TRACE(int(end));
    told.clear();
    ModalWatcher<TktxPrintDialog> watcher([&](TktxPrintDialog* dialog) {
      UserClick(dialog->PageNumbersE, 4);
      UserType("2");
      EXPECT_TRUE(dialog->PageNumbersRB->Checked());
      if (end == TEnd::IntoFile) {
        UserClick(dialog->FileCB, 4, 4);
        AnswerNextDialog({mrOk, FromNativePath(dir.filePath("печать.pdf").toStdString())});
      }
      UserClick(end == TEnd::Cancelled ? dialog->CancelB : dialog->OkB);
    });
    UserClick(form->PrintB);
    Application->ProcessMessages();
    ASSERT_EQ(1, watcher.Count());
    EXPECT_EQ(end == TEnd::IntoFile, QFile::exists(QString::fromStdString(printed)));
    EXPECT_EQ(told, end == TEnd::NoFile ? std::vector<std::string>{"Не задан файл для печати в PDF"}
                                        : std::vector<std::string>{});
    EXPECT_TRUE(form->Enabled()) << "the preview window takes no input after printing";
    EXPECT_EQ(nullptr, window.Report.ProgressForm()) << "the progress window stays";
  }
  Application->OnException = nullptr;
  ClearDialogAnswers();
  ktxGetPrinters()->GetPrinter()->OutputFile.clear();
  const TCommandOutput info = RunCommand("pdfinfo '" + printed + "'");
  EXPECT_NE(std::string::npos, info.Text.find("Pages:           1")) << info.Text;
}

// A prepared report cut short, opened from the preview's open button, is
// told in Russian as damaged, and the report shown before stays.
TEST(PreviewForm, ACutPreparedReportIsToldAndTheShownOneStays) {
  TPreviewWindow window;
  TktxPreviewForm* form = window.Form.get();
  TktxCustomPreviewPages* pages = window.Report.PreviewPages();
  QTemporaryDir dir;
  const std::string whole = dir.filePath("книга.kp3").toStdString();
  const std::string cut = dir.filePath("обрезанная.kp3").toStdString();
  pages->SaveToFile(FromNativePath(whole));
  QFile wholeFile(QString::fromStdString(whole)), cutFile(QString::fromStdString(cut));
  ASSERT_TRUE(wholeFile.open(QIODevice::ReadOnly));
  ASSERT_TRUE(cutFile.open(QIODevice::WriteOnly));
  const QByteArray bytes = wholeFile.readAll();
  cutFile.write(bytes.left(bytes.lastIndexOf('<') + 4));
  cutFile.close();
  form->Preview()->SetPageNo(2);
  AnswerNextDialog({mrOk, FromNativePath(cut)});
  AnswerNextDialog({mrOk});
  UserClick(form->OpenB);
  Application->ProcessMessages();
  EXPECT_EQ(0, PendingDialogAnswers()) << "the file was not asked for, or nothing was told";
  EXPECT_EQ("Файл подготовленного отчёта повреждён: " + cut, AnsiToUtf8(LastShownDialog().Text));
  EXPECT_EQ(1u, LastShownDialog().Buttons.size()) << "an error box has its OK alone";
  ASSERT_EQ(2, pages->GetCount()) << "the report shown is gone";
  EXPECT_EQ("TitlePage2", pages->GetPage(1)->Objects()[0]->Name());
  ClearDialogAnswers();
}

// A report of portrait and landscape pages printed into a file from the
// preview's print button: every sheet turns as its page asks; copies
// without collation are each drawn; a report whose printing fails on its
// second page says why, and the printer prints the next job.
TEST(PreviewForm, PrintsTurnedPagesAndUncollatedCopiesIntoAFile) {
  REQUIRE_TOOLS("pdfinfo", "qpdf");
  OwnPrinters printers{{"PDF"}, "PDF"};
  TPreviewWindow window(TktxPreviewButtons::FromBits(4095), {poPortrait, poLandscape, poPortrait});
  TktxPreviewForm* form = window.Form.get();
  window.Report.PrintOptions()->ShowDialog = true;
  QTemporaryDir dir;
  const struct {
    const char* Copies;  // typed over the copies box; nullptr leaves it
    bool Collate;
    bool FailOnSecondPage;
    const char* Sheets;  // empty: no file
    const char* Told;
  } cases[] = {
      {nullptr, true, false, "PLP", ""}, {"2", false, false, "PPLLPP", ""},
      {"2", true, false, "PLPPLP", ""},  {nullptr, true, true, "", "Страница не напечатана"},
      {nullptr, true, false, "PLP", ""},
  };
  std::string told;
  Application->OnException = [&](TObject*, Exception* e) { told = AnsiToUtf8(e->Message()); };
  Integer round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(round);
    told.clear();
    const std::string printed = dir.filePath(QString("печать%1.prn").arg(++round)).toStdString();
    Integer pagesPrinted = 0;
    window.Report.OnPrintPage = [&](TktxReportPage*, Integer) {
      if (++pagesPrinted == 2 && c.FailOnSecondPage)
        throw Exception(Utf8ToAnsi("Страница не напечатана"));
    };
    ModalWatcher<TktxPrintDialog> watcher([&](TktxPrintDialog* dialog) {
      if (c.Copies) {
        UserClick(dialog->CopiesE, 4);
        UserKey(Qt::Key_A, Qt::ControlModifier);
        UserType(c.Copies);
        EXPECT_EQ(AnsiString(c.Copies), dialog->CopiesE->Text()) << "Ctrl+A selected the copies";
      }
      if (dialog->CollateCB->Checked() != c.Collate)
        UserClick(dialog->CollateCB, 4, 4);
      UserClick(dialog->FileCB, 4, 4);
      AnswerNextDialog({mrOk, FromNativePath(printed)});
      UserClick(dialog->OkB);
    });
    UserClick(form->PrintB);
    Application->ProcessMessages();
    ASSERT_EQ(1, watcher.Count());
    EXPECT_EQ(c.Told, told);
    EXPECT_FALSE(ktxGetPrinters()->GetPrinter()->InDocument);
    if (*c.Sheets) {
      EXPECT_EQ(c.Sheets, SheetOrientations(printed));
      EXPECT_EQ("", QpdfFault(printed));
    }
    EXPECT_TRUE(form->Enabled()) << "the preview window takes no input after printing";
    if (HasFailure())
      break;
  }
  Application->OnException = nullptr;
  window.Report.OnPrintPage = nullptr;
  ClearDialogAnswers();
  ktxGetPrinters()->GetPrinter()->OutputFile.clear();
}

// Copies printed from the preview on a printer of the print server: two
// copies not collated come page by page, each page twice, the printer
// making them; collated, the program draws each set in turn.
TEST(PreviewForm, CopiesOnAPrintServersPrinterComeAsTheUserChose) {
  REQUIRE_TOOLS("pdftotext", "lpstat", "/usr/sbin/cupsd", "/usr/sbin/lpadmin");
  OwnPrintServer server("Бухгалтерия");
  ASSERT_TRUE(server.Ready());
  OwnPrinters printers{{"Бухгалтерия"_a}, "Бухгалтерия"_a};
  TPreviewWindow window(TktxPreviewButtons::FromBits(4095), {poPortrait, poPortrait, poPortrait});
  for (int page = 1; page <= 3; ++page) {
    auto* memo = new TktxMemoView(&window.Report);
    memo->SetParent(window.Report.FindObject("TitlePage" + IntToStr(page)));
    memo->SetName("Sheet" + IntToStr(page));
    memo->SetBounds(0, 0, 200, 20);
    memo->SetText(u"Лист [Page#]");
  }
  ASSERT_TRUE(window.Report.PrepareReport());
  window.Report.PrintOptions()->ShowDialog = true;
  const struct {
    bool Collate;
    const char* Sheets;
  } cases[] = {{false, "112233"}, {true, "123123"}};
  std::string told;
  Application->OnException = [&](TObject*, Exception* e) { told = AnsiToUtf8(e->Message()); };
  int jobs = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Collate);
    ModalWatcher<TktxPrintDialog> watcher([&](TktxPrintDialog* dialog) {
      UserClick(dialog->CopiesE, 4);
      UserKey(Qt::Key_A, Qt::ControlModifier);
      UserType("2");
      if (dialog->CollateCB->Checked() != c.Collate)
        UserClick(dialog->CollateCB, 4, 4);
      UserClick(dialog->OkB);
    });
    UserClick(window.Form->PrintB);
    Application->ProcessMessages();
    ASSERT_EQ(1, watcher.Count());
    EXPECT_EQ("", told);
    const std::string printed = server.Printed(++jobs);
    ASSERT_NE("", printed) << "the print server did not finish the job";
    std::string sheets;
    for (const char ch : RunCommand("pdftotext '" + printed + "' -").Text)
      if (ch >= '1' && ch <= '3')
        sheets += ch;
    EXPECT_EQ(c.Sheets, sheets);
  }
  Application->OnException = nullptr;
}

// Copies a program asks of the report without the dialog, on a printer of
// the print server, with turned pages among upright ones: each page comes
// as many times together when not collated, in order, reversed, for a
// range in the middle, the odd pages alone, or scaled or joined onto A4
// sheets;
// collated, whole sets in turn; a later job of one copy has no copies left
// over from the one before.
TEST(PreviewForm, CopiesAProgramAsksForComeAsAsked) {
  REQUIRE_TOOLS("pdftotext", "lpstat", "/usr/sbin/cupsd", "/usr/sbin/lpadmin");
  OwnPrintServer server("Касса");
  ASSERT_TRUE(server.Ready());
  OwnPrinters printers{{"Касса"_a}, "Касса"_a};
  TPreviewWindow window(TktxPreviewButtons::FromBits(4095), {poPortrait, poLandscape, poPortrait});
  for (int page = 1; page <= 3; ++page) {
    auto* memo = new TktxMemoView(&window.Report);
    memo->SetParent(window.Report.FindObject("TitlePage" + IntToStr(page)));
    memo->SetName("Sheet" + IntToStr(page));
    memo->SetBounds(0, 0, 200, 20);
    memo->SetText(u"Лист [Page#]");
  }
  ASSERT_TRUE(window.Report.PrepareReport());
  TktxPrintOptions* options = window.Report.PrintOptions();
  options->ShowDialog = false;
  const struct {
    Integer Copies;
    bool Collate, Reverse;
    const char* Pages;
    TktxPrintPages Which;
    TktxPrintMode Mode;
    const char* Sheets;
  } cases[] = {
      {2, false, false, "", ppAll, pmDefault, "112233"},
      {2, false, true, "", ppAll, pmDefault, "332211"},
      {3, false, false, "2-3", ppAll, pmDefault, "222333"},
      {2, false, false, "", ppOdd, pmDefault, "1133"},
      {2, true, true, "2-3", ppAll, pmDefault, "3232"},
      {2, false, false, "", ppAll, pmScale, "112233"},
      {2, true, false, "", ppAll, pmScale, "123123"},
      {2, false, false, "", ppAll, pmJoin, "112233"},
      {1, false, false, "", ppAll, pmDefault, "123"},
  };
  std::string told;
  Application->OnException = [&](TObject*, Exception* e) { told = AnsiToUtf8(e->Message()); };
  int jobs = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Sheets);
    options->Copies = c.Copies;
    options->Collate = c.Collate;
    options->Reverse = c.Reverse;
    options->PageNumbers = c.Pages;
    options->PrintPages = c.Which;
    options->PrintMode = c.Mode;
    options->PrintOnSheet = c.Mode == pmDefault ? 0 : DMPAPER_A4;
    EXPECT_TRUE(window.Report.Print());
    Application->ProcessMessages();
    EXPECT_EQ("", told);
    const std::string printed = server.Printed(++jobs);
    ASSERT_NE("", printed) << "the print server did not finish the job";
    std::string sheets;
    for (const char ch : RunCommand("pdftotext '" + printed + "' -").Text)
      if (ch >= '1' && ch <= '3')
        sheets += ch;
    EXPECT_EQ(c.Sheets, sheets) << "mode " << int(c.Mode) << ": "
                                << RunCommand("pdfinfo '" + printed + "' | grep Pages").Text
                                << RunCommand("pdftotext '" + printed + "' -").Text;
  }
  Application->OnException = nullptr;
}

// Pages split over A4 sheets (an A4 page takes one sheet, a turned one a
// turned sheet) carry what the page shows, printed into a file through the
// real printer, whose canvas starts at the printable corner of the sheet.
TEST(PreviewForm, SplitSheetsCarryTheirPage) {
  REQUIRE_TOOLS("pdftotext");
  OwnPrinters printers{{"Склад"_a}, "Склад"_a};
  TPreviewWindow window(TktxPreviewButtons::FromBits(4095), {poPortrait, poLandscape, poPortrait});
  for (int page = 1; page <= 3; ++page) {
    auto* memo = new TktxMemoView(&window.Report);
    memo->SetParent(window.Report.FindObject("TitlePage" + IntToStr(page)));
    memo->SetName("Sheet" + IntToStr(page));
    memo->SetBounds(0, 0, 200, 20);
    memo->SetText(u"Лист [Page#]");
  }
  ASSERT_TRUE(window.Report.PrepareReport());
  TktxPrintOptions* options = window.Report.PrintOptions();
  options->ShowDialog = false;
  options->PrintMode = pmSplit;
  options->PrintOnSheet = DMPAPER_A4;
  QTemporaryDir dir;
  const std::string file = dir.filePath("split.pdf").toStdString();
  ktxGetPrinters()->GetPrinter()->OutputFile = FromNativePath(file);
  EXPECT_TRUE(window.Report.Print());
  ktxGetPrinters()->GetPrinter()->OutputFile.clear();
  std::string sheets;
  for (const char ch : RunCommand("pdftotext '" + file + "' -").Text)
    if (ch >= '1' && ch <= '3')
      sheets += ch;
  EXPECT_EQ("123", sheets) << RunCommand("pdfinfo '" + file + "' | grep Pages").Text;
}

namespace {

// The printer's properties dialog while it is shown modally: the program's
// own, in Russian.
QDialog* ShownPrinterProperties() {
  auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
  return dialog && dialog->isVisible() &&
                 dialog->windowTitle() == QString::fromUtf8("Настройка печати")
             ? dialog
             : nullptr;
}

// The box of the dialog's row with that caption.
QComboBox* PropertyBoxOf(QDialog* dialog, const char* caption) {
  for (QLabel* label : dialog->findChildren<QLabel*>())
    if (label->text() == QString::fromUtf8(caption))
      return qobject_cast<QComboBox*>(label->buddy());
  return nullptr;
}

// An item picked from a box's list with the mouse: the box clicked, the
// item clicked in the list it opens.
void PickWithTheMouse(QComboBox* box, const char* item) {
  const int row = box->findText(QString::fromUtf8(item));
  ASSERT_GE(row, 0) << item;
  SystemClick(box, box->rect().center());
  ASSERT_TRUE(WaitUntil("the list of the box", [box] { return box->view()->isVisible(); }));
  QAbstractItemView* list = box->view();
  SystemClick(list->viewport(), list->visualRect(box->model()->index(row, 0)).center());
  ASSERT_TRUE(WaitUntil("the list to close", [list] { return !list->isVisible(); }));
  EXPECT_EQ(QString::fromUtf8(item), box->currentText());
}

// The button of the dialog with that caption.
QPushButton* ButtonOf(QDialog* dialog, const char* caption) {
  for (QPushButton* button : dialog->findChildren<QPushButton*>())
    if (button->text() == QString::fromUtf8(caption))
      return button;
  return nullptr;
}

}  // namespace

// «Свойства...» of the print dialog opened from the preview's print button:
// the printer's properties in Russian, showing the printer's settings. A
// duplex chosen there and kept with OK shows in the print dialog's duplex
// list; the orientation chosen there does not turn the report's pages,
// each of which is printed as it asks. Cancelled twice, the properties
// change nothing: the second opening shows what the first did.
TEST(PreviewForm, ThePrintersPropertiesFromThePrintDialog) {
  REQUIRE_TOOLS("pdfinfo", "qpdf");
  OwnPrinters printers{{"PDF"}, "PDF"};
  TPreviewWindow window(TktxPreviewButtons::FromBits(4095), {poPortrait, poLandscape});
  TktxPreviewForm* form = window.Form.get();
  window.Report.PrintOptions()->ShowDialog = true;
  QTemporaryDir dir;
  const struct {
    const char* Name;
    bool Kept;
    Integer Duplex;  // the print dialog's duplex after the properties
  } cases[] = {{"cancelled twice", false, 0}, {"kept", true, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string printed = dir.filePath(QString("%1.prn").arg(c.Kept)).toStdString();
    std::vector<QString> shown;  // orientation and duplex, at each opening
    QPointer<QDialog> actedOn;
    QTimer properties;
    QObject::connect(&properties, &QTimer::timeout, [&] {
      QDialog* dialog = ShownPrinterProperties();
      if (!dialog || dialog == actedOn)
        return;
      actedOn = dialog;
      std::vector<QString> captions;
      for (QLabel* label : dialog->findChildren<QLabel*>())
        captions.push_back(label->text());
      EXPECT_EQ(captions, (std::vector<QString>{QString::fromUtf8("Размер бумаги:"),
                                                QString::fromUtf8("Ориентация:"),
                                                QString::fromUtf8("Подача бумаги:"),
                                                QString::fromUtf8("Двусторонняя печать:")}));
      QComboBox* orientation = PropertyBoxOf(dialog, "Ориентация:");
      QComboBox* duplex = PropertyBoxOf(dialog, "Двусторонняя печать:");
      QPushButton* ok = ButtonOf(dialog, "ОК");
      QPushButton* cancel = ButtonOf(dialog, "Отмена");
      if (!orientation || !duplex || !ok || !cancel) {
        ADD_FAILURE() << "the properties lack a box or a button";
        dialog->reject();
        return;
      }
      EXPECT_EQ(orientation->count(), 2);
      shown.push_back(orientation->currentText());
      shown.push_back(duplex->currentText());
      PickWithTheMouse(orientation, orientation->currentText() == QString::fromUtf8("Альбомная")
                                        ? "Книжная"
                                        : "Альбомная");
      PickWithTheMouse(duplex, "По длинному краю");
      SystemClick(c.Kept ? ok : cancel, (c.Kept ? ok : cancel)->rect().center());
    });
    properties.start(5);
    ModalWatcher<TktxPrintDialog> watcher([&](TktxPrintDialog* dialog) {
      for (int opening = 0; opening < (c.Kept ? 1 : 2); ++opening) {
        UserClick(dialog->PropButton);
        EXPECT_TRUE(WaitUntil("the properties to close", [] { return !ShownPrinterProperties(); }));
      }
      EXPECT_EQ(c.Duplex, dialog->DuplexCB->ItemIndex());
      UserClick(dialog->FileCB, 4, 4);
      AnswerNextDialog({mrOk, FromNativePath(printed)});
      UserClick(dialog->OkB);
    });
    UserClick(form->PrintB);
    Application->ProcessMessages();
    properties.stop();
    ASSERT_EQ(1, watcher.Count());
    ASSERT_EQ(c.Kept ? 2u : 4u, shown.size()) << "the properties were not shown";
    if (!c.Kept) {
      EXPECT_EQ(std::vector<QString>(shown.begin(), shown.begin() + 2),
                std::vector<QString>(shown.begin() + 2, shown.end()))
          << "the cancelled properties changed the printer";
    }
    EXPECT_EQ("", QpdfFault(printed));
    EXPECT_EQ("PL", SheetOrientations(printed));
    TktxCustomPrinter* printer = ktxGetPrinters()->GetPrinter();
    EXPECT_FALSE(printer->InDocument);
    EXPECT_EQ(-1, printer->ChosenDuplex) << "the duplex chosen outlived its document";
    if (HasFailure())
      break;
  }
  ClearDialogAnswers();
  ktxGetPrinters()->GetPrinter()->OutputFile.clear();
}

// A page of data rows whose margin is changed from the preview's button
// comes back with every row: the page is kept whole, and read whole again
// although its rows repeat the same object names.
TEST(PageSettings, APageOfRowsKeepsItsRowsWhenItsMarginChanges) {
  TktxReport report(nullptr);
  report.EngineOptions()->NewSilentMode = simSilent;
  report.EnsureDataPage();
  auto* page = new TktxReportPage(&report);
  page->SetName("Page1");
  auto* rows = new TktxMasterData(&report);
  rows->SetParent(page);
  rows->SetName("Rows");
  rows->SetBounds(0, 20, 700, 20);
  rows->SetRowCount(4);
  auto* cell = new TktxMemoView(&report);
  cell->SetParent(rows);
  cell->SetName("Cell");
  cell->SetBounds(10, 0, 300, 18);
  cell->SetText(u"строка [Line]");
  ASSERT_TRUE(report.PrepareReport());
  const auto rowTexts = [&] {
    std::vector<std::u16string> texts;
    for (TktxComponent* obj : report.PreviewPages()->GetPage(0)->AllObjects())
      if (auto* memo = dynamic_cast<TktxMemoView*>(obj))
        texts.push_back(memo->Memo()->Text());
    return texts;
  };
  const std::vector<std::u16string> prepared = rowTexts();
  ASSERT_EQ(4u, prepared.size());
  // The preview window as the program shows it: modal, its page settings
  // opened by its button.
  ktxPreviewFormClass() = MakePreviewForm;
  Integer settingsShown = 0;
  ModalWatcher<TktxPreviewForm> shown([&](TktxPreviewForm* form) {
    ModalWatcher<TktxPageSettingsForm> watcher([&](TktxPageSettingsForm* settings) {
      UserReplaceText(settings->MarginLeftE, "1,5");
      UserClick(settings->OKB);
    });
    UserClick(form->PageSettingsB);
    Application->ProcessMessages();
    settingsShown = watcher.Count();
    UserKey(Qt::Key_Escape);
  });
  report.ShowPreparedReport();
  ktxPreviewFormClass() = nullptr;
  ASSERT_EQ(1, shown.Count());
  ASSERT_EQ(1, settingsShown);
  EXPECT_NEAR(15, report.PreviewPages()->GetPage(0)->LeftMargin, 1e-6);
  EXPECT_EQ(prepared, rowTexts());
}

TEST(PageSettings, UnitsAndCustomPaper) {
  EXPECT_NEAR(8.27, ToUnits(210, 1), 0.005);
  EXPECT_NEAR(21, ToUnits(210, 0), 1e-9);
  EXPECT_EQ(0, ToUnits(210, 7));
  EXPECT_NEAR(25.4, FromUnits(1, 1), 1e-9);

  TktxReportPage page(nullptr);
  page.SetPaperSize(256);
  page.SetPaperWidth(100);
  page.SetPaperHeight(200);
  page.LeftMargin = 10;
  std::unique_ptr<TktxPageSettingsForm> form(new TktxPageSettingsForm(nullptr, &page, nullptr));
  const TNotifyEvent show = form->OnShow;
  form->OnShow = [&](TObject* sender) {
    show(sender);
    EXPECT_EQ(FloatToStrTwoPlaces(10), form->WidthE->Text());
    EXPECT_EQ(FloatToStrTwoPlaces(1), form->MarginLeftE->Text());
    EXPECT_EQ("см"_a, form->UnitL1->Caption());
    // Landscape turns a custom page (the radio button's click recomputes).
    form->LandscapeRB->SetChecked(true);
    EXPECT_EQ(FloatToStrTwoPlaces(20), form->WidthE->Text());
    EXPECT_EQ(FloatToStrTwoPlaces(10), form->HeightE->Text());
    PostInput([] { UserKey(Qt::Key_Return); });
  };
  ASSERT_EQ(mrOk, form->ShowModal());
  EXPECT_EQ(poLandscape, page.Orientation());
  EXPECT_NEAR(200, page.PaperWidth, 1e-6);
  EXPECT_NEAR(100, page.PaperHeight, 1e-6);
}

TEST(PageSettings, TheUnitIsTheOneTheDesignerKeeps) {
  QTemporaryDir dir;
  TktxReport report(nullptr);
  report.IniFile = AnsiString(dir.filePath("orvek.ini").toStdString());
  report.GetIniFile()->WriteInteger("Form4.TktxDesignerForm", "Units", 1);
  TktxReportPage page(nullptr);
  page.SetPaperSize(9);
  std::unique_ptr<TktxPageSettingsForm> form(new TktxPageSettingsForm(nullptr, &page, &report));
  const TNotifyEvent show = form->OnShow;
  AnsiString unit;
  form->OnShow = [&](TObject* sender) {
    show(sender);
    unit = form->UnitL1->Caption();
    PostInput([] { UserKey(Qt::Key_Escape); });
  };
  form->ShowModal();
  EXPECT_EQ("in", unit) << "the unit chosen in the designer is not the dialog's";
}

TEST(PasswordForm, ConfirmedTextIsTheAnswer) {
  EXPECT_EQ("Пароль"_a, TktxPasswordForm(nullptr).Caption());
  ASSERT_TRUE(ktxAskPassword());
  std::unique_ptr<TForm> probe;
  Screen->OnActiveFormChange = [&](TObject*) {
    if (auto* form = dynamic_cast<TktxPasswordForm*>(Screen->ActiveForm());
        form && form->PasswordE->Text().empty()) {
      form->PasswordE->SetText("секрет"_a);
      PostInput([] { UserKey(Qt::Key_Return); });
    }
  };
  AnsiString password;
  EXPECT_TRUE(ktxAskPassword()(password));
  Screen->OnActiveFormChange = nullptr;
  EXPECT_EQ("секрет"_a, password);
}

// A protected template opened as the user meets it: the password window
// comes up with the keyboard in its entry; Esc, a wrong password typed and
// Enter, each leave the report empty and say "Invalid password"; the right
// Cyrillic one typed and OK clicked loads it; the next load does not ask.
TEST(PasswordForm, AProtectedTemplateAsksUntilTheRightPasswordIsTyped) {
  QTemporaryDir dir;
  const AnsiString file = FromNativePath(dir.filePath("книга.kt3").toStdString());
  {
    TktxReport author(nullptr);
    author.EngineOptions()->NewSilentMode = simSilent;
    author.EnsureDataPage();
    (new TktxReportPage(&author))->SetName("Page1");
    author.ReportOptions()->Password = "Пароль1"_a;
    author.SaveToFile(file);
  }
  enum class TAnswer { Escape, WrongAndEnter, RightAndOkClicked };
  TAnswer answer = TAnswer::Escape;
  ModalWatcher<TktxPasswordForm> watcher([&](TktxPasswordForm* form) {
    if (GetFocus() != form->PasswordE->Handle()) {
      ADD_FAILURE() << "the password window does not give the keyboard to its entry";
      form->SetModalResult(mrCancel);
      return;
    }
    switch (answer) {
      case TAnswer::Escape:
        UserKey(Qt::Key_Escape);
        break;
      case TAnswer::WrongAndEnter:
        UserType("неверный"_a);
        UserKey(Qt::Key_Return);
        break;
      case TAnswer::RightAndOkClicked:
        UserType("Пароль1"_a);
        UserClick(form->OkB);
        break;
    }
  });
  TktxReport reader(nullptr);
  reader.EngineOptions()->NewSilentMode = simMessageBoxes;
  for (TAnswer round : {TAnswer::Escape, TAnswer::WrongAndEnter}) {
    answer = round;
    AnswerNextDialog({mrOk});
    reader.LoadFromFile(file);
    EXPECT_EQ(0, PendingDialogAnswers()) << "a refused password was not told";
    EXPECT_NE(std::string::npos, LastShownDialog().Text.find("Invalid password"))
        << LastShownDialog().Text;
    EXPECT_EQ(0, reader.PagesCount()) << "a refused password loaded the report";
    ClearDialogAnswers();
    if (testing::Test::HasFailure())
      return;
  }
  answer = TAnswer::RightAndOkClicked;
  reader.LoadFromFile(file);
  EXPECT_EQ(3, watcher.Count());
  EXPECT_EQ(2, reader.PagesCount()) << "the right password did not load the report";
  EXPECT_EQ(0, reader.Errors->Count()) << reader.Errors->Text();
  reader.LoadFromFile(file);
  EXPECT_EQ(3, watcher.Count()) << "an accepted password was asked again";
  EXPECT_EQ(2, reader.PagesCount());
}

namespace {

// The report gets one empty page and shows its preview in a normal window.
void MakeOnePageReport(TktxReport& report) {
  report.EngineOptions()->NewSilentMode = simSilent;
  report.EnsureDataPage();
  auto* page = new TktxReportPage(&report);
  page->SetName("Page1");
  report.PreviewOptions()->Maximized = false;
}

}  // namespace

TEST(PreviewForm, ReportShowsItsOwnWindowModally) {
  TktxReport report(nullptr);
  MakeOnePageReport(report);
  ASSERT_TRUE(report.PrepareReport());
  Integer shownPages = -1;
  Screen->OnActiveFormChange = [&](TObject*) {
    if (auto* form = dynamic_cast<TktxPreviewForm*>(Screen->ActiveForm()); form && shownPages < 0) {
      shownPages = form->Preview()->GetPageCount();
      PostInput([] { UserKey(Qt::Key_Escape); });
    }
  };
  ShowReportPreviewWindow(&report);
  Screen->OnActiveFormChange = nullptr;
  EXPECT_EQ(1, shownPages);
  EXPECT_EQ(nullptr, report.Preview());
}

// The preview window shown for a run goes again when the run stops before
// building its pages (here the report's dialog procedure answers False),
// shown modally or not.
TEST(PreviewForm, TheWindowOfARunThatStopsBeforeItsPagesCloses) {
  TktxReport report(nullptr);
  MakeOnePageReport(report);
  report.OnRunDialogs = "Спросить"_a;
  report.ScriptText()->SetText(
      "procedure Спросить(var Продолжать: Boolean);\r\nbegin\r\n  Продолжать := False\r\n"
      "end;\r\nbegin\r\nend."_a);
  ktxPreviewFormClass() = MakePreviewForm;
  UseManualTimerClock(true);
  for (bool modal : {false, true}) {
    SCOPED_TRACE(modal ? "modal" : "not modal");
    report.PreviewOptions()->Modal = modal;
    bool ran = false;
    // The run starts from the timer once the window is up.
    const auto run = [&] {
      ran = true;
      AdvanceTimerClock(50);
      if (report.PreviewForm && report.PreviewForm->ModalResult() == mrNone) {
        ADD_FAILURE() << "the window stayed open";
        report.PreviewForm->Close();
      }
    };
    if (modal)
      QMetaObject::invokeMethod(qApp, run, Qt::QueuedConnection);
    report.ShowReport();
    if (!modal)
      run();
    EXPECT_TRUE(ran);
    EXPECT_EQ(nullptr, report.PreviewForm);
    EXPECT_EQ(nullptr, report.Preview());
    EXPECT_EQ(0, report.PreviewPages()->GetCount());
    Application->ProcessMessages();
  }
  UseManualTimerClock(false);
  ktxPreviewFormClass() = nullptr;
}

// The toolbar shows each button's picture from the preview image list: the
// painted button holds the picture's pixels (the printer's, the magnifier's).
TEST(PreviewForm, ToolbarButtonsShowTheirPictures) {
  TPreviewWindow window;
  TktxPreviewForm* form = window.Form.get();
  EXPECT_FALSE(form->ToolBar->ShowCaptions());
  HWND handle = form->ToolBar->Handle();
  Application->ProcessMessages();
  handle->PaintNow();
  const QImage bar = handle->grab().toImage().convertToFormat(QImage::Format_RGB32);
  TImageList* images = GetResources()->GetPreviewImages();
  for (TToolButton* button : {form->PrintB, form->FindB, form->ZoomPlusB, form->NextB}) {
    SCOPED_TRACE(button->ImageIndex());
    const QImage picture = images->Image(button->ImageIndex());
    ASSERT_FALSE(picture.isNull());
    // Where on the button the picture lies: the offset at which most of its
    // drawn pixels match.
    const int dpr = int(bar.devicePixelRatio());
    int best = 0, drawn = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        drawn += qAlpha(picture.pixel(x, y)) != 0;
    for (int dy = 0; dy + 16 <= button->Height(); ++dy)
      for (int dx = 0; dx + 16 <= button->Width(); ++dx) {
        int same = 0;
        for (int y = 0; y < 16; ++y)
          for (int x = 0; x < 16; ++x)
            if (qAlpha(picture.pixel(x, y)) != 0 &&
                bar.pixel((button->Left() + dx + x) * dpr, (button->Top() + dy + y) * dpr) ==
                    (picture.pixel(x, y) | 0xFF000000u))
              ++same;
        best = std::max(best, same);
      }
    EXPECT_GT(drawn, 30);
    EXPECT_GE(best, drawn * 9 / 10);
  }
}

// A host function of the program that throws while the report runs again
// in its preview window, with the progress window of the program's old
// style: the failure is told, the progress window goes and the preview
// window takes input again; the next run fills it.
TEST(PreviewForm, AThrowingHostFunctionLeavesThePreviewUsable) {
  TPreviewWindow window;
  TktxPreviewForm* form = window.Form.get();
  TktxReport& report = window.Report;
  report.OldStyleProgress = true;
  report.ShowProgress = true;
  report.AddFunction("function QZPage001(n: integer):string;", "QZ", "Первая цифра справа"_a);
  bool fail = true;
  report.OnUserFunction = [&](const AnsiString&, Variant&) {
    if (fail)
      throw Exception("Ошибка чтения базы"_a);
    return Variant("1"_a);
  };
  auto* memo = new TktxMemoView(&report);
  memo->SetParent(report.FindObject("TitlePage1"));
  memo->SetName("Sheet");
  memo->SetBounds(0, 0, 200, 20);
  memo->SetText(u"Лист [QZPage001(1)]");
  form->SetFocus();
  EXPECT_FALSE(report.PrepareReport(true));
  Application->ProcessMessages();
  EXPECT_NE(std::string::npos, AnsiToUtf8(report.Errors->Text()).find("Ошибка чтения базы"));
  EXPECT_EQ(nullptr, report.ProgressForm()) << "the progress window stays";
  EXPECT_TRUE(form->Enabled()) << "the preview window takes no input after the failed run";
  fail = false;
  EXPECT_TRUE(report.PrepareReport(true)) << AnsiToUtf8(report.Errors->Text());
  EXPECT_EQ(2, form->Preview()->GetPageCount());
}

// The prepared report saved with Ctrl+S (the save dialog cancelled, then
// answered with a name without its extension) and opened with Ctrl+O in a
// second preview window: its pages, its Cyrillic text and its name come
// back.
TEST(PreviewForm, SavedWithCtrlSAndOpenedWithCtrlO) {
  QTemporaryDir dir;
  const AnsiString chosen = FromNativePath(dir.filePath("книга").toStdString());
  const QString saved = dir.filePath("книга.kp3");
  auto memoText = [](TktxReportPage* page) {
    WideString text;
    for (TktxComponent* obj : page->AllObjects())
      if (auto* memo = dynamic_cast<TktxMemoView*>(obj))
        text += memo->Text();
    return text;
  };
  WideString prepared;
  {
    TPreviewWindow window;
    auto* memo = new TktxMemoView(&window.Report);
    memo->SetParent(window.Report.FindObject("TitlePage2"));
    memo->SetName("Text");
    memo->SetBounds(0, 0, 300, 20);
    memo->SetText(u"Итого за год: 1 234,50");
    ASSERT_TRUE(window.Report.PrepareReport());
    prepared = memoText(window.Report.PreviewPages()->GetPage(1));
    ASSERT_NE(prepared.find(u"Итого за год: 1 234,50"), WideString::npos);
    window.Form->Preview()->Workspace()->SetFocus();
    AnswerNextDialog({mrCancel});
    UserKey(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(0, PendingDialogAnswers()) << "Ctrl+S showed no save dialog";
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty()) << "a cancelled save wrote";
    AnswerNextDialog({mrOk, chosen});
    UserKey(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(QFile::exists(saved));
  }
  TPreviewWindow second;
  second.Form->Preview()->Workspace()->SetFocus();
  AnswerNextDialog({mrOk, FromNativePath(saved.toStdString())});
  UserKey(Qt::Key_O, Qt::ControlModifier);
  ClearDialogAnswers();
  TktxCustomPreviewPages* pages = second.Report.PreviewPages();
  ASSERT_EQ(2, pages->GetCount());
  EXPECT_EQ(prepared, memoText(pages->GetPage(1)));
  EXPECT_EQ("Книга доходов"_a, second.Form->Caption());
}

// A report's script that opens another report from its file and shows it:
// the reader sees that report in its own preview window, leaves it with
// Esc, and the script's own report runs on; a file that is not there shows
// nothing.
TEST(PreviewForm, AScriptShowsAnotherReportInItsOwnWindow) {
  QTemporaryDir dir;
  const AnsiString other = FromNativePath(dir.filePath("справка.kt3").toStdString());
  {
    TktxReport note(nullptr);
    MakeOnePageReport(note);
    auto* title = new TktxReportTitle(&note);
    title->SetParent(note.FindObject("Page1"));
    title->SetName("Title");
    title->SetBounds(0, 10, 600, 30);
    auto* memo = new TktxMemoView(&note);
    memo->SetParent(title);
    memo->SetName("Text");
    memo->SetBounds(0, 0, 300, 20);
    memo->SetText(u"Справка к книге");
    note.SaveToFile(other);
  }
  ktxPreviewFormClass() = MakePreviewForm;
  UseManualTimerClock(true);
  for (const AnsiString& file : {other, other + "x"}) {
    SCOPED_TRACE(AnsiToUtf8(file));
    TktxReport report(nullptr);
    MakeOnePageReport(report);
    report.ScriptText()->SetText(
        "var Other: TktxReport;\r\nbegin\r\n"
        "  Other := TktxReport.Create(nil);\r\n"
        "  if Other.LoadFromFile('"_a +
        file +
        "') then Other.ShowReport;\r\n"
        "  Other.Free;\r\nend."_a);
    WideString seen;
    ModalWatcher<TktxPreviewForm> reader([&](TktxPreviewForm* form) {
      AdvanceTimerClock(50);  // the window is up: the other report runs
      TktxCustomPreviewPages* pages = form->Preview()->PreviewPages;
      for (Integer i = 0; pages && i < pages->GetCount(); ++i)
        for (TktxComponent* obj : pages->GetPage(i)->AllObjects())
          if (auto* memo = dynamic_cast<TktxMemoView*>(obj))
            seen += memo->Text();
      UserKey(Qt::Key_Escape);
    });
    EXPECT_TRUE(report.PrepareReport()) << AnsiToUtf8(report.Errors->Text());
    const bool there = file == other;
    EXPECT_EQ(there ? 1 : 0, reader.Count()) << "the other report's window";
    EXPECT_EQ(there, seen.find(u"Справка к книге") != WideString::npos);
    EXPECT_EQ(1, report.PreviewPages()->GetCount()) << "the script's own report";
  }
  UseManualTimerClock(false);
  ktxPreviewFormClass() = nullptr;
}

// The outline's "collapse all" and "expand all" give the keyboard to the
// page area; the window's own keys then act once each: F11 enters full
// screen (and leaves it again), Esc closes the window.
TEST(PreviewForm, WindowKeysActOnceWhileThePageAreaHoldsTheKeyboard) {
  for (Integer item : {0, 1}) {
    SCOPED_TRACE(item == 0 ? "collapse all" : "expand all");
    TktxReport report(nullptr);
    MakeOnePageReport(report);
    report.PreviewOptions()->OutlineVisible = true;
    report.PreviewOptions()->Modal = true;
    ASSERT_TRUE(report.PrepareReport());
    bool acted = false, chosen = false, pageAreaFocused = false, fullScreen = false,
         fullScreenLeft = false;
    ModalWatcher<TktxPreviewForm> watcher([&](TktxPreviewForm* form) {
      // Full screen gives the form a new window, which the watcher takes for
      // another showing: the steps are taken once.
      if (std::exchange(acted, true))
        return;
      TktxPreview* preview = form->Preview();
      // The item is chosen by keys from the menu's own loop, once it is open.
      TMenuItem* wanted = preview->OutlineTree()->PopupMenu()->Items()->Items(item);
      WhenReady choose(MenuTracking, [&] {
        chosen = true;
        for (Integer i = 0; i < 5 && TrackedMenuItem() != wanted; ++i)
          UserKey(Qt::Key_Down);
        UserKey(TrackedMenuItem() == wanted ? Qt::Key_Return : Qt::Key_Escape);
      });
      HWND tree = preview->OutlineTree()->Handle();
      SystemClick(tree, tree->ClientRectInWidget().center(), Qt::RightButton);
      if (!WaitUntil("the outline's menu", [&] { return chosen && !MenuTracking(); })) {
        form->SetModalResult(mrCancel);
        return;
      }
      pageAreaFocused = preview->Workspace()->Handle() == GetFocus();
      UserKey(Qt::Key_F11);
      fullScreen = form->FullScreen();
      UserKey(Qt::Key_F11);
      fullScreenLeft = !form->FullScreen();
      UserKey(Qt::Key_Escape);
    });
    ShowReportPreviewWindow(&report);
    EXPECT_TRUE(acted) << "the preview was not shown modally";
    EXPECT_TRUE(chosen) << "the outline's menu never opened";
    EXPECT_TRUE(pageAreaFocused);
    EXPECT_TRUE(fullScreen);
    EXPECT_TRUE(fullScreenLeft);
    // Esc closed the window, once: the modal showing came back.
    EXPECT_EQ(nullptr, report.Preview());
    if (HasFailure())
      break;
  }
}

// The preview window shown modally over a modal window (the designer's
// preview) stays the active window in full screen, above the window below.
TEST(PreviewForm, FullScreenKeepsAModalPreviewAboveTheModalWindowBelow) {
  TktxReport report(nullptr);
  MakeOnePageReport(report);
  ASSERT_TRUE(report.PrepareReport());
  report.PreviewOptions()->Modal = true;
  std::unique_ptr<TForm> below(TCustomForm::Create<TForm>(nullptr));
  below->SetBounds(50, 50, 700, 500);
  below->SetCaption("Дизайнер"_a);
  TktxPreviewForm* shown = nullptr;
  Screen->OnActiveFormChange = [&](TObject*) {
    auto* form = dynamic_cast<TktxPreviewForm*>(Screen->ActiveForm());
    if (!form || shown)
      return;
    shown = form;
    PostInput([&] {
      UserKey(Qt::Key_F11);
      EXPECT_TRUE(shown->FullScreen());
      EXPECT_TRUE(SystemWindowActive(shown->Handle()));
      if (XInputActive()) {
        EXPECT_TRUE(
            XStackedAbove(SystemWindowOf(shown->Handle()), SystemWindowOf(below->Handle())));
      }
      UserKey(Qt::Key_F11);
      UserKey(Qt::Key_Escape);
    });
  };
  below->OnShow = [&](TObject*) {
    PostInput([&] {
      ShowReportPreviewWindow(&report);
      below->SetModalResult(mrOk);
    });
  };
  below->ShowModal();
  Screen->OnActiveFormChange = nullptr;
  EXPECT_NE(nullptr, shown);
}
