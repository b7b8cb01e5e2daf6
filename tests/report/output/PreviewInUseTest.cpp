#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QTemporaryDir>

#include <cstdlib>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/IniFiles.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Docking.h"
#include "platform/ui/Forms.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxReportOptions.h"
#include "report/engine/ktxUtils.h"
#include "report/output/ktxDock.h"
#include "report/output/ktxPreview.h"
#include "report/output/ktxPreviewForm.h"
#include "report/output/ktxPreviewPageSettings.h"
#include "report/output/ktxPrinter.h"
#include "report/output/ktxSearchDialog.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"
#include "tests/platform/ui/UiTestControls.h"
#include "tests/report/output/OwnPrinters.h"
#include "tests/support/OnScreen.h"

namespace {

// A report of a row of text per record, over as many pages as the rows
// take, shown in the preview window.
struct TRowsReport {
  TRowsReport(Integer rowCount, const char16_t* rowText) {
    Report.EngineOptions()->NewSilentMode = simSilent;
    Report.EnsureDataPage();
    auto* page = new TktxReportPage(&Report);
    page->SetName("Page1");
    auto* rows = new TktxMasterData(&Report);
    rows->SetParent(page);
    rows->SetName("Rows");
    rows->SetBounds(0, 20, 700, 20);
    rows->SetRowCount(rowCount);
    auto* cell = new TktxMemoView(&Report);
    cell->SetParent(rows);
    cell->SetName("Cell");
    cell->SetBounds(10, 0, 500, 18);
    cell->SetText(rowText);
    Report.PreviewOptions()->Maximized = false;
    EXPECT_TRUE(Report.PrepareReport());
    Form.reset(new TktxPreviewForm(nullptr));
    Form->SetBounds(0, 0, 900, 700);
    Form->Show();
    Report.SetPreview(Form->Preview());
    Form->ApplyPreviewOptions();
    Application->ProcessMessages();
  }
  TktxPreview* Preview() const { return Form->Preview(); }
  TktxReport Report{nullptr};
  std::unique_ptr<TktxPreviewForm> Form;
};

// The reader asks for the text from the first page on, the case ignored,
// then presses F3 until the preview says it found no more; answers the
// number of hits.
Integer FindAll(TktxPreview* preview, const AnsiString& text) {
  LastSearchText() = "";
  preview->Workspace()->SetFocus();
  ModalWatcher<TktxSearchDialog> reader([&](TktxSearchDialog* dialog) {
    UserType(text);
    if (!dialog->TopCB->Checked())
      UserClick(dialog->TopCB, 4, 4);
    UserKey(Qt::Key_Return);
  });
  UserKey(Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(1, reader.Count()) << "Ctrl+F showed no search dialog";
  const TktxPreviewSearch& search = PreviewSearch();
  Integer hits = 0;
  for (Integer lastPage = 0; search.Found && hits < 1000; ++hits) {
    EXPECT_GE(search.LastFoundPage, lastPage) << "the search went back";
    lastPage = search.LastFoundPage;
    AnswerNextDialog({mrOk});
    UserKey(Qt::Key_F3);
  }
  EXPECT_EQ("Текст не найден"_a, LastShownDialog().Text);
  return hits;
}

QColor Colour(TColor c) {
  const int v = int(c);
  return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

class TToolWindow : public TForm {
  RUNTIME_CLASS(TToolWindow, TForm)
 public:
  using TForm::TForm;
};

// A shown form with a left and a right dock site.
struct TTwoSites {
  TTwoSites() {
    Form.reset(TCustomForm::Create<TForm>(nullptr));
    Form->SetBounds(0, 0, 700, 500);
    Left = new TktxDockSite(Form.get());
    Left->SetName("LeftDock");
    Left->SetParent(Form.get());
    Right = new TktxDockSite(Form.get());
    Right->SetName("RightDock");
    Right->SetAlign(alRight);
    Right->SetParent(Form.get());
    Form->Show();
    Tool.reset(TCustomForm::Create<TToolWindow>(Form.get()));
    Tool->SetName("Inspector");
    Tool->SetBounds(0, 0, 150, 300);
    Tool->Show();
  }
  std::unique_ptr<TForm> Form;
  TktxDockSite *Left, *Right;
  std::unique_ptr<TToolWindow> Tool;
};

// The user picks an entry of a drop-down list by keys: the click opens the
// list, Esc closes it, and the arrows walk to the entry.
void PickByKeys(TComboBox* box, Integer index) {
  UserClick(box, 8);
  UserKey(Qt::Key_Escape);
  const Integer steps = index - box->ItemIndex();
  for (Integer i = 0; i < std::abs(steps); ++i)
    UserKey(steps > 0 ? Qt::Key_Down : Qt::Key_Up);
}

}  // namespace

// Every record holding the text is found once, page after page, and its
// whole text is shown inverted on the screen.
TEST(PreviewSearch, EveryRecordOnceAndTheHitInvertedOnScreen) {
  TRowsReport shown(60, u"Поставка [Line] ИТОГО по строке");
  TktxPreview* preview = shown.Preview();
  ASSERT_GT(preview->GetPageCount(), 1);
  EXPECT_EQ(60, FindAll(preview, "итого"_a));

  // Found again from the top: the first row's text shows white on black.
  AnswerNextDialog({mrOk});
  ModalWatcher<TktxSearchDialog> again([](TktxSearchDialog*) { UserKey(Qt::Key_Return); });
  UserKey(Qt::Key_F, Qt::ControlModifier);
  const TktxPreviewSearch& search = PreviewSearch();
  ASSERT_TRUE(search.Found);
  TktxPreviewWorkspace* view = preview->Workspace();
  Application->ProcessMessages();
  ASSERT_TRUE(ShownOnScreen(view, "the page area"));
  const QImage screen = OnScreen(view);
  const TRect page = view->PageBounds(search.LastFoundPage);
  const Integer y =
      page.Top - view->Offset.Y + Integer((search.Hit.Top + search.Hit.Bottom) / 2 * view->Zoom);
  const Integer x = page.Left - view->Offset.X + Integer(search.Hit.Left * view->Zoom) + 1;
  EXPECT_EQ(QColor(Qt::black), screen.pixelColor(x, y)) << "the hit is not inverted";
}

// A record holding the text twice is one hit; "ё" and "Ё" are one letter
// when the case is ignored.
TEST(PreviewSearch, ARecordHoldingTheTextTwiceIsOneHit) {
  TRowsReport shown(3, u"ёлка и ЁЛКА [Line]");
  EXPECT_EQ(3, FindAll(shown.Preview(), "Ёлка"_a));
}

// Another current page moves the frame on the screen: the new page has it,
// the old one no longer.
TEST(PreviewFrames, AChangeOfPageMovesTheFrameOnScreen) {
  TRowsReport shown(200, u"Строка [Line]");
  TktxPreview* preview = shown.Preview();
  TktxPreviewWorkspace* view = preview->Workspace();
  preview->SetZoom(0.25);
  Application->ProcessMessages();
  const auto framed = [&](Integer index) {
    const TRect r = view->PageBounds(index);
    const QImage screen = OnScreen(view);
    for (Integer x = r.Left - 3; x <= r.Left; ++x)
      if (screen.pixelColor(x - view->Offset.X, (r.Top + r.Bottom) / 2 - view->Offset.Y) ==
          Colour(view->ActiveFrameColor))
        return true;
    return false;
  };
  ASSERT_TRUE(ShownOnScreen(view, "the page area"));
  EXPECT_TRUE(framed(0));
  preview->SetPageNo(2);
  Application->ProcessMessages();
  ASSERT_TRUE(ShownOnScreen(view, "the page area"));
  EXPECT_TRUE(framed(1));
  EXPECT_FALSE(framed(0)) << "the old frame stays";
}

// A custom page turned to landscape and back shows its sizes turned and
// turned back; a listed paper fills both sizes; a width typed picks the
// custom size; Esc leaves the page as it was.
TEST(PageSettings, ACustomPageTurnsBackAndATypedWidthPicksTheCustomSize) {
  TktxReportPage page(nullptr);
  page.SetPaperSize(256);
  page.SetPaperWidth(100);
  page.SetPaperHeight(200);
  std::unique_ptr<TktxPageSettingsForm> form(new TktxPageSettingsForm(nullptr, &page, nullptr));
  const TNotifyEvent show = form->OnShow;
  std::vector<std::pair<AnsiString, AnsiString>> sizes;
  AnsiString afterTyping;
  const auto note = [&] { sizes.push_back({form->WidthE->Text(), form->HeightE->Text()}); };
  form->OnShow = [&](TObject* sender) {
    show(sender);
    PostInput([&] {
      UserClick(form->LandscapeRB, 4, 4);
      note();
      UserClick(form->PortraitRB, 4, 4);
      note();
      PickByKeys(form->SizeCB, ktxGetPrinters()->GetPrinter()->IndexOfPaper(DMPAPER_A4));
      note();
      UserReplaceText(form->WidthE, "15");
      afterTyping = form->SizeCB->Text();
      UserKey(Qt::Key_Escape);
    });
  };
  form->ShowModal();
  const auto shown = [](Extended w, Extended h) {
    return std::pair{FloatToStrTwoPlaces(w), FloatToStrTwoPlaces(h)};
  };
  EXPECT_EQ((std::vector{shown(20, 10), shown(10, 20), shown(21, 29.7)}), sizes);
  EXPECT_EQ(ktxGetPrinters()->GetPrinter()->PaperList()->Strings(0), afterTyping);
  EXPECT_EQ(256, page.PaperSize) << "Esc changed the page";
  EXPECT_NEAR(100, page.PaperWidth, 1e-6);
}

// Without a printer installed, OK on an A4 page changes nothing; A3 chosen
// in the list shows and gives the A3 sizes.
TEST(PageSettings, OkWithoutChangesKeepsThePaperOfTheVirtualPrinter) {
  OwnPrinters none({}, "");
  TktxReportPage page(nullptr);
  page.SetPaperSize(DMPAPER_A4);
  AnsiString width, height;
  for (const bool pickA3 : {false, true}) {
    std::unique_ptr<TktxPageSettingsForm> form(new TktxPageSettingsForm(nullptr, &page, nullptr));
    const TNotifyEvent show = form->OnShow;
    form->OnShow = [&](TObject* sender) {
      show(sender);
      PostInput([&] {
        if (pickA3) {
          PickByKeys(form->SizeCB, ktxGetPrinters()->GetPrinter()->IndexOfPaper(DMPAPER_A3));
          width = form->WidthE->Text();
          height = form->HeightE->Text();
        }
        UserKey(Qt::Key_Return);
      });
    };
    ASSERT_EQ(mrOk, form->ShowModal());
    if (!pickA3) {
      EXPECT_EQ(DMPAPER_A4, page.PaperSize);
      EXPECT_NEAR(210, page.PaperWidth, 1e-6);
      EXPECT_NEAR(297, page.PaperHeight, 1e-6);
    }
  }
  EXPECT_EQ(FloatToStrTwoPlaces(29.7), width);
  EXPECT_EQ(FloatToStrTwoPlaces(42), height);
  EXPECT_EQ(DMPAPER_A3, page.PaperSize);
  EXPECT_NEAR(420, page.PaperHeight, 1e-6);
}

// A page on a paper the printer does not list prints on that paper's size:
// B5 (13) of the paper table on its table size, another printer's own paper on
// the size the page gives.
TEST(Printers, APageOnAPaperThePrinterDoesNotKnowPrintsOnItsOwnSize) {
  OwnPrinters printers{{"PDF"}, "PDF"};
  for (Integer paper : {13, 48, 300}) {
    SCOPED_TRACE(paper);
    TktxReport report(nullptr);
    report.EngineOptions()->NewSilentMode = simSilent;
    report.EnsureDataPage();
    auto* page = new TktxReportPage(&report);
    page->SetName("Page1");
    page->SetPaperSize(paper);
    auto* title = new TktxReportTitle(&report);
    title->SetParent(page);
    title->SetName("Title");
    title->SetBounds(0, 10, 600, 30);
    ASSERT_TRUE(report.PrepareReport());
    report.PrintOptions()->ShowDialog = false;
    QTemporaryDir dir;
    const AnsiString file = FromQPath(dir.filePath("Книга.pdf"));
    TktxCustomPrinter* printer = ktxGetPrinters()->GetPrinter();
    printer->OutputFile = file;
    std::string told;
    bool printed = false;
    try {
      printed = report.Print();
    } catch (const Exception& e) {
      told = AnsiToUtf8(e.Message());
    }
    printer->OutputFile = "";
    EXPECT_TRUE(printed) << told;
    EXPECT_TRUE(FileExists(file)) << told;
  }
}

// A tool window and a toolbar saved in their dock sites come back to them
// from elsewhere; an MDI child keeps its bounds whatever was saved.
TEST(DockState, WindowsAndToolbarsComeBackToTheSitesTheyWereSavedIn) {
  TTwoSites shown;
  ASSERT_TRUE(ManualDock(shown.Tool.get(), shown.Right));
  Application->ProcessMessages();
  TMemIniFile ini("");
  ktxSaveFormState(&ini, shown.Tool.get());
  EXPECT_EQ("RightDock", ini.ReadString("Form4.TToolWindow", "Dock4", ""));
  ASSERT_TRUE(ManualDock(shown.Tool.get(), shown.Left));
  Application->ProcessMessages();
  ktxRestoreFormState(&ini, shown.Tool.get());
  Application->ProcessMessages();
  EXPECT_EQ(shown.Right, HostDockSite(shown.Tool.get()));

  auto* bar = new TToolBar(shown.Form.get());
  bar->SetName("TextTB");
  bar->SetParent(shown.Form.get());
  bar->SetBounds(0, 0, 200, 27);
  ASSERT_TRUE(ManualDock(bar, shown.Left));
  Application->ProcessMessages();
  ktxSaveToolbarState(&ini, bar);
  EXPECT_EQ("LeftDock", ini.ReadString("ToolBar4.TextTB", "Dock4", ""));
  ASSERT_TRUE(ManualDock(bar, shown.Right));
  Application->ProcessMessages();
  ktxRestoreToolbarState(&ini, bar);
  Application->ProcessMessages();
  EXPECT_EQ(shown.Left, HostDockSite(bar));
  EXPECT_TRUE(bar->Visible());

  std::unique_ptr<TToolWindow> child(TCustomForm::Create<TToolWindow>(nullptr));
  child->SetFormStyle(fsMDIChild);
  child->SetBounds(5, 6, 70, 80);
  ini.WriteString("Form4.TToolWindow", "Dock4", "");
  ktxRestoreFormState(&ini, child.get());
  EXPECT_EQ(TRect(5, 6, 75, 86), child->BoundsRect());
}

// The splitter's grip shows on the screen: the grip colour with seven white
// dots, each with its grey shadow.
TEST(DockState, TheSplittersGripShowsItsDots) {
  TTwoSites shown;
  ASSERT_TRUE(ManualDock(shown.Tool.get(), shown.Left));
  Application->ProcessMessages();
  TDockSplitter* splitter = shown.Left->Splitter();
  ASSERT_TRUE(splitter->Visible());
  ASSERT_TRUE(ShownOnScreen(shown.Form.get(), "the form"));
  const QImage screen = OnScreen(shown.Form.get());
  const TPoint at = splitter->ClientToScreen(TPoint{0, 0});
  const TPoint formAt = shown.Form->ClientToScreen(TPoint{0, 0});
  const int x = at.X - formAt.X, y = at.Y - formAt.Y + splitter->Height() / 2;
  EXPECT_EQ(QColor(0xD0, 0xD0, 0xC0), screen.pixelColor(x, y - 14)) << "grip";
  for (int dot = 0; dot < 7; ++dot) {
    EXPECT_EQ(QColor(Qt::white), screen.pixelColor(x + 2, y - 9 + dot * 3)) << dot;
    EXPECT_EQ(QColor(0x80, 0x80, 0x80), screen.pixelColor(x + 3, y - 8 + dot * 3)) << dot;
  }
}
