// The report preview form on the fixture ledger with the program's own
// templates: the report variables of each template family from the
// organisation, the year and the book's filter; a book launched from the
// menu prepared over the real datasets and exported to PDF in the temp
// folder; a missing template; the hidden HTML action, zoom and keys.
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <map>
#include <vector>

#include "platform/runtime/TypInfo.h"
#include "platform/ui/Messages.h"
#include "report/designer/ktxDesgn.h"
#include "report/output/ktxPreview.h"
#include "report/output/ktxPrintDialog.h"
#include "report/output/ktxPrinter.h"
#include "tests/ledger/ReportFixture.h"
#include "tests/report/output/OwnPrinters.h"
#include "tests/support/StandInProgram.h"

namespace {

class PreviewTest : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    Dm->qGOD->Close();
    Dm->qGOD->ParamByName("NMR_")->SetAsVariant(1002);
    Dm->qGOD->Open();
  }
  void TearDown() override {
    for (const char* name : {"DF_", "DT_", "KLIEN_", "OPERA_", "STS_"})
      Dm->qORVEK->ParamByName(name)->SetAsVariant(Null());
    Dm->qGOD->Close();
    // The document list's report link opens the book when it is closed.
    Dm->qORVEK->Close();
    Execute("update S_GOD set DAT_K = '2024-01-10', DAT_F = null, DAT_T = null where NMR = 1002");
    ReportTest::TearDown();
  }

  static std::map<AnsiString, AnsiString> Variables(const AnsiString& name) {
    std::map<AnsiString, AnsiString> map;
    for (const auto& [key, value] : ReportVariables(name))
      map[key] = value;
    return map;
  }
};

TEST_F(PreviewTest, SimplifiedBooksCarryTheDigitsOfTheirKindOfTaxpayer) {
  // An organisation with a ten-digit INN.
  auto v = Variables("pr_orvek_d24");
  EXPECT_EQ("'2024'", v["GOD_"]);
  EXPECT_EQ("'24'", v["YY_"]);
  EXPECT_EQ("'01'", v["MM_"]);
  EXPECT_EQ("'10'", v["DD_"]);
  EXPECT_EQ("'7'", v["ulINN01_"]);
  EXPECT_EQ("'7'", v["ulINN10_"]);
  EXPECT_EQ("''", v["ulINN11_"]);
  EXPECT_EQ("''", v["ulINN12_"]);
  EXPECT_EQ("'1'", v["ulKPP09_"]);
  for (const char* ip : {"ipINN01_", "ipINN10_", "ipINN12_"})
    EXPECT_EQ("''", v[ip]) << ip;
  EXPECT_EQ(1u + 3u + 12u + 9u + 12u, v.size());

  // A sole trader, whatever LICO holds besides "ul" (empty included).
  for (const char* lico : {"ip", ""}) {
    Office(lico, "500100732259", "");
    v = Variables("pr_orvek13");
    EXPECT_EQ("'5'", v["ipINN01_"]) << lico;
    EXPECT_EQ("'9'", v["ipINN12_"]) << lico;
    EXPECT_EQ("''", v["ulINN01_"]) << lico;
    EXPECT_EQ("''", v["ulKPP01_"]) << lico;
  }
}

TEST_F(PreviewTest, PatentAndAgriculturalBooksTakeTheINNAndThePatentPeriod) {
  Execute(
      "update S_GOD set DAT_F = '2024-02-01', DAT_T = '2024-12-31', DAT_K = null "
      "where NMR = 1002");
  Dm->qGOD->Close();
  Dm->qGOD->Open();
  // An organisation's digits go to the ip variables; no ul variable exists.
  auto v = Variables("pr_orvek_p24");
  EXPECT_EQ("'7'", v["ipINN01_"]);
  EXPECT_EQ("''", v["ipINN11_"]);
  EXPECT_EQ(0u, v.count("ulINN01_"));
  EXPECT_EQ("'01 февраля 2024 г.'"_a, v["DF_"]);
  EXPECT_EQ("'31 декабря 2024 г.'"_a, v["DT_"]);
  for (const char* part : {"YY_", "MM_", "DD_"})
    EXPECT_EQ("''", v[part]) << part;

  Execute("update S_GOD set DAT_F = null where NMR = 1002");
  Dm->qGOD->Close();
  Dm->qGOD->Open();
  EXPECT_EQ("'" + AnsiString(20, ' ') + "'", Variables("pr_orvek_e")["DF_"]);
}

TEST_F(PreviewTest, DocumentListShowsTheFilterAndUnknownNamesGetNothing) {
  TpTRMDataSet* book = Dm->qORVEK;
  for (const char* name : {"DF_", "DT_", "KLIEN_", "OPERA_", "STS_"})
    book->ParamByName(name)->SetAsVariant(Null());
  auto v = Variables("p_orvek");
  EXPECT_EQ("'    .   .    '", v["DF_"]);
  EXPECT_EQ("'    .   .    '", v["DT_"]);
  EXPECT_EQ("'/  ,,  /'", v["FLT_"]);

  book->ParamByName("DF_")->SetAsVariant(EncodeDate(2024, 4, 1));
  book->ParamByName("KLIEN_")->SetAsVariant("О'НИЛ"_a);
  book->ParamByName("OPERA_")->SetAsVariant("ПРОДАЖА"_a);
  book->ParamByName("STS_")->SetAsVariant(1);
  v = Variables("p_orvek");
  EXPECT_EQ("'01.04.2024'", v["DF_"]);
  // The quote of the name is doubled, so the text stays one literal.
  EXPECT_EQ("'/  О''НИЛ,ПРОДАЖА,с меткой  /'"_a, v["FLT_"]);

  // Names are compared exactly.
  EXPECT_TRUE(ReportVariables("PR_ORVEK24").empty());
  EXPECT_TRUE(ReportVariables("pr_orvek_x").empty());
}

// Every template the program ships runs over the datasets its launcher
// opens, with the variables the form sets, without an error; the document
// list prints the book's rows as the book frame holds them, without the
// frame's dividing rows.
TEST_F(PreviewTest, EveryTemplateRunsOverItsLaunchersDatasets) {
  TktxReport* report = QZDm->ktxReport;
  ReportPreview = [&](const AnsiString& name, Integer) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(report->LoadFromFile(folder->File("reports/" + name + ".kt3")));
    report->EngineOptions()->NewSilentMode = simSilent;
    Dm->qCurrentTime->Reload();
    report->Variables.Clear();
    for (const auto& [variable, value] : ReportVariables(name))
      report->Variables.SetVariable(variable, Variant(value));
    EXPECT_TRUE(report->PrepareReport(true)) << report->Errors->Text();
    EXPECT_GE(report->PreviewPages()->GetCount(), 1);
    return mrCancel;
  };
  const TBookKind kinds[] = {TBookKind::Income, TBookKind::IncomeExpense, TBookKind::Patent,
                             TBookKind::Agricultural};
  // The agricultural book keeps its assets by half-year.
  Execute("update OSNMA set KV = '2' where NMR = 3003");
  for (const char* year : {"2012", "2013", "2017", "2024"})
    for (TBookKind kind : kinds)
      ShowBookReport(kind, year, "1002");
  Execute("update OSNMA set KV = '3' where NMR = 3003");

  TpTRMDataSet* book = Dm->qORVEK;
  for (const char* name : {"DF_", "DT_", "OPERA_", "STS_"})
    book->ParamByName(name)->SetAsVariant(Null());
  book->ParamByName("GOD_NMR_")->SetAsVariant(1002);
  book->ParamByName("KLIEN_")->SetAsVariant("БЕТА"_a);
  book->Open();
  ShowReport("p_orvek", 0, book);
  book->Close();
  const AnsiString text = PreparedText();
  EXPECT_NE(AnsiString::npos, text.find("/  БЕТА,,  /"_a));
  EXPECT_NE(AnsiString::npos, text.find("Аренда за май"_a));
  EXPECT_EQ(AnsiString::npos, text.find("Договор поставки"_a)) << "another client's entry";
  // The grid's dividing rows between the quarters are no documents.
  EXPECT_EQ(AnsiString::npos, text.find("---"));
  ReportPreview = nullptr;
  report->EngineOptions()->NewSilentMode = simMessageBoxes;
  RegisterReportPreview();
}

TEST_F(PreviewTest, BookFromTheMenuIsPreparedAndExportedToPdf) {
  AnsiString text;
  Integer pageCount = 0;
  const TPrintedBook book = Print(TBookKind::IncomeExpense, "2024", [&](TPreview_fm* form) {
    EXPECT_EQ(" Предварительный просмотр"_a, form->Caption());
    pageCount = QZDm->ktxReport->PreviewPages()->GetCount();
    text = PreparedText();
  });
  EXPECT_GE(pageCount, 1);
  // The organisation, the year, a client's entry and the page number
  // through the page-number functions (the INN's boxes are read in the
  // exported books' own test).
  for (const char* part : {"ООО \"Ромашка\"", "на 2024 год", "Выручка от продажи", "Страница 001"})
    EXPECT_NE(AnsiString::npos, text.find(Utf8ToAnsi(part))) << part;
  // The launcher's datasets are closed again.
  for (TpTRMDataSet* dataSet : Dm->DataSets())
    if (dataSet != Dm->qS_OFFIC && dataSet != Dm->qCurrentTime) {
      EXPECT_FALSE(dataSet->Active()) << dataSet->Name();
    }
  // The variables stay set for the next run, which the export has made.
  EXPECT_EQ(Variant("'2024'"), QZDm->ktxReport->Variables.GetVariable("GOD_"));
  ASSERT_FALSE(book.Pages.empty());
  EXPECT_NE(std::string::npos, book.Pages[0].find("учета доходов и расходов организаций"));
  EXPECT_NE(std::string::npos, book.Pages[0].find("Ромашка"));
}

// The preview form is on screen while the book is prepared: the first page,
// once complete, is painted at page number 1 before the last page exists.
TEST_F(PreviewTest, FirstPageIsShownWhileTheRestIsPrepared) {
  struct TPaintWatch : QObject {
    Integer PagesAtPaint = 0;
    Integer PageNoAtPaint = 0;
    bool FormOnScreen = false;
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (PagesAtPaint > 0 || event->type() != QEvent::Paint || !Preview_fm ||
          !Preview_fm->ktxPreview->HandleAllocated())
        return false;
      TktxCustomPreviewPages* pages = QZDm->ktxReport->PreviewPages();
      QWidget* preview = Preview_fm->ktxPreview->WindowHandle();
      auto* widget = qobject_cast<QWidget*>(watched);
      // Two pages begun: the first is complete.
      if (pages && pages->GetCount() >= 2 && widget &&
          (widget == preview || preview->isAncestorOf(widget))) {
        PagesAtPaint = pages->GetCount();
        PageNoAtPaint = Preview_fm->ktxPreview->PageNo();
        FormOnScreen = Preview_fm->WindowHandle()->isVisible();
      }
      return false;
    }
  } watch;
  qApp->installEventFilter(&watch);
  Integer pageCount = 0;
  const TPrintedBook book = Print(TBookKind::IncomeExpense, "2024", [&](TPreview_fm*) {
    pageCount = QZDm->ktxReport->PreviewPages()->GetCount();
  });
  qApp->removeEventFilter(&watch);
  EXPECT_TRUE(watch.FormOnScreen);
  EXPECT_EQ(1, watch.PageNoAtPaint);
  EXPECT_GE(watch.PagesAtPaint, 2);
  EXPECT_LT(watch.PagesAtPaint, pageCount);
  EXPECT_EQ(size_t(pageCount), book.Pages.size());
}

// Each export writes its file of the fixed name into the program folder's
// temp folder, whatever folder the filter had before.
TEST_F(PreviewTest, ExportsWriteTheirFilesIntoTheTempFolder) {
  // No desktop application in a test (set through the published
  // properties: the filters' headers clash with this fixture's names).
  const auto openAfterExport = [](Int64 value) {
    SetOrdProp(QZDm->FindComponent("ktxRTF"), "OpenAfterExport", value);
    SetOrdProp(QZDm->FindComponent("ktxODT"), "OpenAfterExport", value);
    SetOrdProp(QZDm->FindComponent("ktxODS"), "OpenAfterExport", value);
    SetOrdProp(QZDm->FindComponent("ktxXLS"), "OpenExcelAfterExport", value);
  };
  openAfterExport(0);
  std::vector<std::string> written;
  ModalWatcher<TPreview_fm> watcher(
      [&](TPreview_fm* form) {
        const std::vector<std::pair<TAction*, const char*>> exports = {
            {form->aWord, "report.doc"},
            {form->aExcel, "report.xlsx"},
            {form->aODT, "report.odt"},
            {form->aODS, "report.ods"}};
        for (const auto& [action, name] : exports) {
          action->Execute();
          if (QFile::exists(QString::fromStdString(folder->File("temp/") + name)))
            written.push_back(name);
        }
        // The progress windows gone, the preview is active again and takes
        // the keys.
        EXPECT_EQ(form, Screen->ActiveForm());
        UserKey(Qt::Key_Escape);
      },
      Prepared);
  ShowBookReport(TBookKind::Income, "2016", "1002");
  EXPECT_EQ((std::vector<std::string>{"report.doc", "report.xlsx", "report.odt", "report.ods"}),
            written);
  // The "Word" file holds RTF.
  const std::string rtf = folder->ReadFile("temp/report.doc");
  EXPECT_EQ(0u, rtf.rfind("{\\rtf", 0));
  openAfterExport(1);
}

// Where no program opens the exported file (no desktop opener on PATH),
// the preview says where the file is.
TEST_F(PreviewTest, AnExportNoProgramOpensNamesItsFile) {
  QZDm->ktxPDF->OpenAfterExport = true;
  const QTemporaryDir noOpener;
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", QFile::encodeName(noOpener.path()));
  DialogSayer dialogs;
  ModalWatcher<TPreview_fm> watcher(
      [&](TPreview_fm* form) {
        form->aPDF->Execute();
        UserKey(Qt::Key_Escape);
      },
      Prepared);
  ShowBookReport(TBookKind::Income, "2016", "1002");
  qputenv("PATH", path);
  QZDm->ktxPDF->OpenAfterExport = false;
  ASSERT_EQ(1, watcher.Count());
  ASSERT_EQ(1u, dialogs.Lines.size());
  EXPECT_EQ(folder->File("temp/report.pdf"), std::string(dialogs.Lines[0]));
  EXPECT_TRUE(QFile::exists(QString::fromStdString(folder->File("temp/report.pdf"))));
}

// An export that cannot write its file says so and stops there: the file
// is neither opened nor named as saved (a folder stands in its place).
TEST_F(PreviewTest, AnExportThatFailsIsNotAnnouncedAsSaved) {
  const QString target = QString::fromStdString(folder->File("temp/report.pdf"));
  QFile::remove(target);
  ASSERT_TRUE(QDir().mkpath(target));
  QZDm->ktxPDF->OpenAfterExport = true;
  const QTemporaryDir noOpener;
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", QFile::encodeName(noOpener.path()));
  DialogSayer dialogs;
  ClearDialogAnswers();
  AnswerNextDialog(TDialogAnswer{mrOk});
  ModalWatcher<TPreview_fm> watcher(
      [&](TPreview_fm*) {
        UserKey(Qt::Key_P, Qt::AltModifier);
        UserKey(Qt::Key_Escape);
      },
      Prepared);
  ShowBookReport(TBookKind::Income, "2016", "1002");
  qputenv("PATH", path);
  QZDm->ktxPDF->OpenAfterExport = false;
  ASSERT_EQ(1, watcher.Count());
  EXPECT_EQ(0, PendingDialogAnswers()) << "no error was shown";
  EXPECT_NE(LastShownDialog().Text.find(folder->File("temp/report.pdf")), AnsiString::npos)
      << LastShownDialog().Text;
  EXPECT_TRUE(dialogs.Lines.empty()) << dialogs.Lines[0];
  QDir(target).removeRecursively();
}

// The program the desktop opens an exported file with (Alt+P: PDF) holds
// none of the ledger's files: the ledger opens again while it runs.
TEST_F(PreviewTest, TheProgramOpeningAnExportHoldsNoneOfTheLedgersFiles) {
  StandInProgram opener;
  opener.PutOnPath("xdg-open");
  QZDm->ktxPDF->OpenAfterExport = true;
  ModalWatcher<TPreview_fm> watcher(
      [&](TPreview_fm*) {
        UserKey(Qt::Key_P, Qt::AltModifier);
        UserKey(Qt::Key_Escape);
      },
      Prepared);
  ShowBookReport(TBookKind::Income, "2016", "1002");
  QZDm->ktxPDF->OpenAfterExport = false;
  ASSERT_TRUE(opener.WaitForStarts(1));
  const StandInProgram::TStart opened = opener.Starts()[0];
  EXPECT_EQ(QUrl(QString::fromStdString(opened.Arguments)).toLocalFile(),
            QString::fromStdString(folder->File("temp/report.pdf")));

  QZDm->db->Close();
  EXPECT_NO_THROW(QZDm->db->Open());
  EXPECT_TRUE(StandInProgram::HoldsOnlyStandardDescriptors(opened.Pid));
}

TEST_F(PreviewTest, MissingTemplateIsReportedAndTheFormStillOpens) {
  DialogSayer dialogs;
  bool shown = false;
  ModalWatcher<TPreview_fm> watcher(
      [&](TPreview_fm*) {
        shown = true;
        EXPECT_EQ("", QZDm->ktxReport->FileName);
        EXPECT_EQ(0, QZDm->ktxReport->PreviewPages()->GetCount());
        UserKey(Qt::Key_Escape);
      },
      Prepared);
  EXPECT_EQ(mrCancel, ShowReport("pr_orvek_x", 0, nullptr));
  EXPECT_TRUE(shown);
  ASSERT_EQ(1u, dialogs.Lines.size());
  EXPECT_EQ("Файл отчета не найден."_a, dialogs.Lines[0]);
}

TEST_F(PreviewTest, HtmlIsNotOfferedZoomStopsAtAQuarterAndKeysTurnPages) {
  Office("ip", "500100732259", "");
  Dm->qORVEK->ParamByName("GOD_NMR_")->SetAsVariant(1002);
  ModalWatcher<TPreview_fm> watcher(
      [&](TPreview_fm* form) {
        EXPECT_FALSE(form->aHTML->Visible());
        EXPECT_FALSE(form->aHTML->Enabled());
        EXPECT_FALSE(form->tbHTML->Visible());
        EXPECT_TRUE(form->tbPDF->Visible());
        EXPECT_EQ(ShortCut('H', {ssAlt}), form->aHTML->ShortCut());

        TktxPreview* preview = form->ktxPreview;
        preview->SetZoom(0.3);
        form->aZoomMinus->Execute();
        EXPECT_DOUBLE_EQ(0.25, static_cast<double>(preview->Zoom()));
        form->aZoomPlus->Execute();
        EXPECT_DOUBLE_EQ(0.45, static_cast<double>(preview->Zoom()));
        form->aZoomDefault->Execute();
        EXPECT_DOUBLE_EQ(1.0, static_cast<double>(preview->Zoom()));

        const Integer pages = preview->GetPageCount();
        Word key = VK_END;
        form->FormKeyDown(form, key, {});
        EXPECT_EQ(pages, preview->PageNo());
        key = VK_HOME;
        form->FormKeyDown(form, key, {});
        EXPECT_EQ(1, preview->PageNo());

        // Printing, here cancelled in the print dialog, leaves the preview
        // unlocked on the page it showed.
        ModalWatcher<TktxPrintDialog> print(
            [](TktxPrintDialog* dialog) { dialog->SetModalResult(mrCancel); });
        form->aPrn->Execute();
        EXPECT_FALSE(preview->Locked());
        EXPECT_EQ(preview->PageNo(), QZDm->ktxReport->PreviewPages()->ShownPageIndex);
        UserKey(Qt::Key_Escape);
      },
      Prepared);
  ShowReport("p_orvek", 0, Dm->qORVEK);
  EXPECT_EQ(1, watcher.Count());
}

// The tool bar reads, left to right: print, the zooms, then the exports.
TEST_F(PreviewTest, ToolBarRunsFromPrintThroughZoomToTheExports) {
  Office("ip", "500100732259", "");
  Dm->qORVEK->ParamByName("GOD_NMR_")->SetAsVariant(1002);
  std::vector<AnsiString> hints;
  ModalWatcher<TPreview_fm> watcher(
      [&](TPreview_fm* form) {
        std::vector<TToolButton*> buttons;
        for (Integer i = 0; i < form->tbPreview->ControlCount(); ++i)
          if (auto* button = dynamic_cast<TToolButton*>(form->tbPreview->Controls(i));
              button && button->Visible())
            buttons.push_back(button);
        std::sort(buttons.begin(), buttons.end(),
                  [](TToolButton* a, TToolButton* b) { return a->Left() < b->Left(); });
        for (TToolButton* button : buttons)
          hints.push_back(button->Hint());
        UserKey(Qt::Key_Escape);
      },
      Prepared);
  ShowReport("p_orvek", 0, Dm->qORVEK);
  ASSERT_EQ(1, watcher.Count());
  const std::vector<AnsiString> expected = {
      "Печать"_a,        "Реальный размер"_a, "По ширине"_a,      "По высоте"_a,
      "Увеличить"_a,     "Уменьшить"_a,       "Экспорт в Word"_a, "Экспорт в Excel"_a,
      "Экспорт в ODT"_a, "Экспорт в ODS"_a,   "Экспорт в PDF"_a};
  EXPECT_EQ(hints, expected);
}

// Ctrl+Shift+Alt+Enter opens the designer on the loaded template; when it
// closes, the report is prepared again with the variables already set.
TEST_F(PreviewTest, HiddenKeyOpensTheDesignerAndThePreviewIsPreparedAgain) {
  AnsiString designed;
  Integer pagesAfter = 0;
  ModalWatcher<TktxDesignerForm> designer([&](TktxDesignerForm* form) {
    designed = form->Report->FileName;
    // Emptied here: pages after the designer mean a new run.
    form->Report->PreviewPages()->Clear();
    form->Close();
  });
  ModalWatcher<TPreview_fm> watcher(
      [&](TPreview_fm* form) {
        EXPECT_EQ(ShortCut(VK_RETURN, {ssCtrl, ssShift, ssAlt}), form->aDesign->ShortCut());
        UserKey(Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
        pagesAfter = QZDm->ktxReport->PreviewPages()->GetCount();
        EXPECT_EQ(form, Screen->ActiveForm());
        UserKey(Qt::Key_Escape);
      },
      Prepared);
  ShowBookReport(TBookKind::Patent, "2024", "1002");
  EXPECT_EQ(1, designer.Count());
  EXPECT_EQ(folder->File("reports/pr_orvek_p24.kt3"), designed);
  EXPECT_GE(pagesAfter, 1);
  EXPECT_EQ(nullptr, QZDm->ktxReport->Designer);
  // The released form's preview control has left the report.
  Application->ProcessMessages();
  EXPECT_EQ(nullptr, QZDm->ktxReport->Preview());
}

// Keys pressed while the book is still being prepared (its first page is
// on screen): the designer's key is left alone, since the designer would
// change the template under the run, and Esc ends the run and the window.
TEST_F(PreviewTest, KeysWhileTheBookIsPreparedNeitherDesignOverTheRunNorWaitForIt) {
  Integer fullCount = 0;
  Print(TBookKind::IncomeExpense, "2024",
        [&](TPreview_fm*) { fullCount = QZDm->ktxReport->PreviewPages()->GetCount(); });
  ASSERT_GE(fullCount, 3);

  ModalWatcher<TktxDesignerForm> designer([](TktxDesignerForm* form) { form->Close(); });
  bool keysWhileRunning = false;
  ModalWatcher<TPreview_fm> watcher(
      [&](TPreview_fm* form) {
        UserKey(Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
        UserKey(Qt::Key_Escape);
        keysWhileRunning = form->ktxPreview->Running();
      },
      [](TPreview_fm* form) {
        return form->ktxPreview->Running() && QZDm->ktxReport->PreviewPages()->GetCount() >= 1;
      });
  ShowBookReport(TBookKind::IncomeExpense, "2024", "1002");
  ASSERT_EQ(1, watcher.Count());
  EXPECT_TRUE(keysWhileRunning) << "the run ended before the keys";
  EXPECT_EQ(0, designer.Count());
  EXPECT_LT(QZDm->ktxReport->PreviewPages()->GetCount(), fullCount);
}

}  // namespace

// The book printed from its preview into a file, as the user prints it:
// the printer button, "Печать в файл", OK, a file name. Its portrait and
// landscape pages come out as one job, each sheet turned as its page asks;
// the preview takes input again and a second print works as the first.
TEST_F(PreviewTest, TheBookPrintedIntoAFileTurnsEachSheetAndPrintsAgain) {
  REQUIRE_TOOLS("pdfinfo", "qpdf");
  OwnPrinters printers{{"PDF"}, "PDF"};
  QTemporaryDir dir;
  std::vector<std::string> printed;
  std::string asked;
  DialogAnswerer messages(VK_ESCAPE);
  ModalWatcher<TktxPrintDialog> dialogs([&](TktxPrintDialog* dialog) {
    printed.push_back(dir.filePath(QString("книга%1.prn").arg(printed.size() + 1)).toStdString());
    UserClick(dialog->FileCB, 4, 4);
    AnswerNextDialog({mrOk, FromNativePath(printed.back())});
    UserClick(dialog->OkB);
  });
  ModalWatcher<TPreview_fm> watcher(
      [&](TPreview_fm* form) {
        TktxCustomPreviewPages* pages = QZDm->ktxReport->PreviewPages();
        for (Integer i = 0; i < pages->GetCount(); ++i) {
          const TPoint size = pages->GetPageSize(i);
          asked += size.X < size.Y ? "P" : "L";
        }
        for (int round = 0; round < 2; ++round) {
          UserClick(form->tbPrn);
          Application->ProcessMessages();
          EXPECT_FALSE(form->ktxPreview->Locked()) << round;
          EXPECT_TRUE(form->Enabled()) << round;
        }
        UserKey(Qt::Key_Escape);
      },
      Prepared);
  ShowBookReport(TBookKind::IncomeExpense, "2024", "1002");
  ClearDialogAnswers();
  ktxGetPrinters()->GetPrinter()->OutputFile.clear();
  for (const DialogAnswerer::TSeen& seen : messages.Seen)
    ADD_FAILURE() << "said: " << AnsiToUtf8(seen.Text1) << " " << AnsiToUtf8(seen.Text2);
  ASSERT_EQ(1, watcher.Count());
  ASSERT_EQ(2u, printed.size());
  EXPECT_NE(std::string::npos, asked.find('P'));
  EXPECT_NE(std::string::npos, asked.find('L'));
  for (const std::string& file : printed) {
    SCOPED_TRACE(file);
    EXPECT_EQ("", QpdfFault(file));
    EXPECT_EQ(asked, SheetOrientations(file));
  }
  EXPECT_FALSE(ktxGetPrinters()->GetPrinter()->InDocument);
}

// A book exported to Word and printed by a word processor takes one sheet
// per page of the preview: the file, opened by the office suite and printed
// to PDF, has as many pages as the preview. Rows are filled to the page's
// last twip, and the title's lines need a little more than their row.
TEST_F(PreviewTest, ABookExportedToWordPrintsEachPageOnOneSheet) {
  REQUIRE_TOOLS("soffice", "pdfinfo");
  SetOrdProp(QZDm->FindComponent("ktxRTF"), "OpenAfterExport", 0);
  DialogSayer dialogs;
  for (const TBookKind kind : {TBookKind::IncomeExpense, TBookKind::Income}) {
    SCOPED_TRACE(int(kind));
    Integer pageCount = 0;
    ModalWatcher<TPreview_fm> watcher(
        [&](TPreview_fm* form) {
          pageCount = QZDm->ktxReport->PreviewPages()->GetCount();
          UserKey(Qt::Key_W, Qt::AltModifier);
          EXPECT_EQ(form, Screen->ActiveForm());
          UserKey(Qt::Key_Escape);
        },
        Prepared);
    const std::string file = folder->File("temp/report.doc");
    QFile::remove(QString::fromStdString(file));
    ShowBookReport(kind, "2024", "1002");
    ASSERT_EQ(1, watcher.Count()) << (dialogs.Lines.empty() ? "" : dialogs.Lines[0].c_str());
    ASSERT_GT(pageCount, 1);
    const std::string pdf = OfficeConvert(folder->File("temp"), "report.doc", "pdf", "pdf");
    const TCommandOutput info = RunCommand("pdfinfo '" + pdf + "'");
    std::smatch pages;
    ASSERT_TRUE(std::regex_search(info.Text, pages, std::regex("Pages: *([0-9]+)"))) << info.Text;
    EXPECT_EQ(std::to_string(pageCount), pages[1].str());
  }
  SetOrdProp(QZDm->FindComponent("ktxRTF"), "OpenAfterExport", 1);
}
