// The main window with the ledger's windows: the book section shown and
// left, the year changed through the year list, a reference book opened
// from the menu, and several windows open at once.
#include <QDir>
#include <QFile>

#include "app/MainForm.h"
#include "app/QZLog.h"
#include "ledger/LedgerWindows.h"
#include "ledger/ORVEKFrame.h"
#include "ledger/ORVEK_bk.h"
#include "ledger/OSNMAFrame.h"
#include "ledger/PaymentSection.h"
#include "ledger/PreviewNastr.h"
#include "ledger/Preview_fm.h"
#include "ledger/ReferenceBooks.h"
#include "ledger/S_GOD.h"
#include "ledger/S_OFFIC_bk.h"
#include "platform/ui/Menus.h"
#include "report/output/ktxPreview.h"
#include "tests/app/UserInput.h"
#include "tests/ledger/LedgerFixture.h"
#include "tests/ledger/MainWindowFixture.h"

namespace {

class WindowsTest : public MainWindowTest {};

}  // namespace

TEST_F(WindowsTest, BookSectionOpensWithTheMenuAndClosesWithEsc) {
  ASSERT_NE(Book(), nullptr);
  EXPECT_FALSE(Book()->Visible());
  Click(mtBook);
  EXPECT_TRUE(Book()->Visible());
  EXPECT_EQ(Book()->Tag(), mtBook);
  EXPECT_EQ(window->Frames[0], static_cast<TCustomFrame*>(Book()));
  EXPECT_TRUE(Dm->qORVEK->Active());
  EXPECT_EQ(window->lDV->Caption(), " 2024 : Книга 2024, Доходы и расходы"_a);
  // The book opens on its last row.
  EXPECT_EQ(Dm->qORVEK->FieldByName("NMR")->AsInteger(), 2009);

  Book()->aEsc->Execute();
  EXPECT_FALSE(Book()->Visible());
  EXPECT_FALSE(Dm->qORVEK->Active());
  EXPECT_FALSE(Book()->aIns->Enabled());
  EXPECT_EQ(window->lDV->Caption(), " 2024 : Книга 2024"_a);
}

TEST_F(WindowsTest, ChoosingAYearClosesTheSectionAndShowsTheYear) {
  Click(mtBook);
  Integer shownYear = 0;
  {
    // Scoped: a watcher still alive would also act on the next year list.
    ModalWatcher<TS_GOD_fm> years([&](TS_GOD_fm* list) {
      // The list opens on the year the window works in, not on its first row.
      shownYear = list->DataSet()->FieldByName("NMR")->AsInteger();
      ASSERT_TRUE(list->DataSet()->Locate("NMR", 1001, {}));
      list->aEnt->Execute();
    });
    Click(mtYear);
    EXPECT_EQ(years.Count(), 1);
  }
  EXPECT_EQ(shownYear, 1002);
  EXPECT_FALSE(Book()->Visible());
  EXPECT_EQ(window->YearNmr, "1001");
  EXPECT_EQ(window->lDV->Caption(), " 2023 : Книга 2023"_a);
  EXPECT_EQ(window->MenuItemByTag(mtYear)->Caption(), "Книга : 2023"_a);

  // The book of the chosen year.
  Click(mtBook);
  Dm->qORVEK->First();
  EXPECT_EQ(Dm->qORVEK->FieldByName("NMR")->AsInteger(), 2101);

  // Leaving the list without a choice keeps the year.
  ModalWatcher<TS_GOD_fm> leave([](TS_GOD_fm* list) { list->aEsc->Execute(); });
  Click(mtYear);
  EXPECT_EQ(leave.Count(), 1);
  EXPECT_EQ(window->YearNmr, "1001");
  EXPECT_EQ(window->YearGod, "2023");
}

// Each further section in turn from the menu: the one shown before is
// closed, the year line names the section, Esc leaves it.
TEST_F(WindowsTest, FurtherSectionsOpenFromTheMenuOneAtATime) {
  struct TSectionCase {
    Integer Tag;
    TpTRMDataSet* DataSet;
    const char* Line;
  };
  const TSectionCase sections[] = {
      {mtAssets, Dm->qOSNMA, " 2024 : Книга 2024, ОС и НМА"},
      {mtInsurance, Dm->qOSSDS, " 2024 : Книга 2024, СВ и П"},
      {mtTradeFee, Dm->qTORGS, " 2024 : Книга 2024, Торговый сбор"},
  };
  Click(mtBook);
  TpTRMDataSet* previous = Dm->qORVEK;
  for (const TSectionCase& section : sections) {
    SCOPED_TRACE(section.Tag);
    Click(section.Tag);
    TCustomFrame* frame = window->Frames[static_cast<std::size_t>(section.Tag / 10 - 1)];
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->Visible());
    EXPECT_EQ(frame->Tag(), section.Tag);
    EXPECT_FALSE(previous->Active());
    EXPECT_TRUE(section.DataSet->Active());
    EXPECT_EQ(window->lDV->Caption(), Utf8ToAnsi(section.Line));
    previous = section.DataSet;
  }
  static_cast<TPaymentFrame*>(window->Frames[3])->aEsc->Execute();
  EXPECT_FALSE(window->Frames[3]->Visible());
  EXPECT_FALSE(Dm->qTORGS->Active());
}

// The organisation card from the menu: a new name shows in the window's
// caption. Then the page-numbering settings.
TEST_F(WindowsTest, OrganisationCardRenamesTheWindow) {
  ModalWatcher<TS_OFFIC_bk> card([](TS_OFFIC_bk* c) {
    c->eNAMEP->SetText("ИП Ёлкин Е.Е."_a);
    c->aSave->Execute();
  });
  Click(64);
  EXPECT_EQ(card.Count(), 1);
  EXPECT_NE(window->Caption().find("ИП Ёлкин Е.Е."_a), AnsiString::npos);

  // The page numbering from the reports menu, over the same row.
  ModalWatcher<TPreviewNastr> settings([](TPreviewNastr* c) { c->aCancel->Execute(); });
  Click(55);
  EXPECT_EQ(settings.Count(), 1);
  EXPECT_EQ(Dm->qS_OFFIC->State(), dsBrowse);
}

// The clients list from the menu over the open book: a client renamed
// there shows in the book once it is reloaded.
TEST_F(WindowsTest, ReferenceBookFromTheMenuOverTheOpenBook) {
  Click(mtBook);
  ModalWatcher<TS_KLIEN_bk> card([](TS_KLIEN_bk* c) {
    c->eShort->SetText("АЛЬФА-ПЛЮС"_a);
    c->aSave->Execute();
  });
  ModalWatcher<TS_KLIEN_fm> clients([](TS_KLIEN_fm* list) {
    EXPECT_FALSE(list->aEnt->Enabled());
    ASSERT_TRUE(list->DataSet()->Locate("KLIEN", "АЛЬФА"_a, {}));
    list->aOpe->Execute();
    list->aEsc->Execute();
  });
  Click(61);
  EXPECT_EQ(card.Count(), 1);
  Dm->qORVEK->Reload();
  ASSERT_TRUE(Dm->qORVEK->Locate("NMR", 2001, {}));
  EXPECT_EQ(Dm->qORVEK->FieldByName("KLIEN")->AsString(), "АЛЬФА-ПЛЮС"_a);
}

// The reports menu prints the book of the current year through the
// template of its layout, over the organisation's row the window read.
TEST_F(WindowsTest, BookReportFromTheMenuShowsTheYearsTemplate) {
  QDir().mkpath(QString::fromStdString(folder.File("reports")));
  QFile::copy(ORVEK_SOURCE_DIR "/reports/pr_orvek24.kt3",
              QString::fromStdString(folder.File("reports/pr_orvek24.kt3")));
  AnsiString shown;
  Integer pages = 0;
  ModalWatcher<TPreview_fm> preview(
      [&](TPreview_fm* form) {
        shown = form->ReportName;
        pages = form->ktxPreview->GetPageCount();
        form->aEsc->Execute();
      },
      [](TPreview_fm* form) { return !form->FormState().Contains(fsShowing); });
  Click(52);
  EXPECT_EQ(1, preview.Count());
  EXPECT_EQ("pr_orvek24", shown);
  EXPECT_GE(pages, 1);
  EXPECT_FALSE(Dm->qGOD->Active());
  EXPECT_FALSE(Dm->qPR_OSNMA_4->Active());
}

// After a card of the book closes, by Esc or by Save, and however it was
// opened, one click on the main menu bar opens the clicked menu.
TEST_F(WindowsTest, OneClickOnTheMenuBarOpensItsMenuAfterACard) {
  Click(mtBook);
  Application->ProcessMessages();
  CancelMenuTracking();
  TDBGridXo* grid = Book()->g;
  struct TCase {
    const char* How;
    bool DoubleClick;
    int CloseKey;
    Qt::KeyboardModifiers Modifiers;
  };
  const TCase cases[] = {{"double click, Esc", true, Qt::Key_Escape, Qt::NoModifier},
                         {"Backspace, Save", false, Qt::Key_Return, Qt::ControlModifier}};
  for (const TCase& c : cases) {
    if (HasFailure())
      break;  // the rounds after a failure meet only cancelled forms
    SCOPED_TRACE(c.How);
    grid->SetFocus();
    Application->ProcessMessages();
    const TRect cell = grid->CellRect(grid->Col(), grid->Row());
    const Integer x = (cell.Left + cell.Right) / 2;
    const Integer y = (cell.Top + cell.Bottom) / 2;
    // The double click's second press opens the card; the user lets the
    // button go before closing it.
    ModalWatcher<TORVEK_bk> card(
        [&](TORVEK_bk*) {
          if (c.DoubleClick)
            UserMouse(grid, QEvent::MouseButtonRelease, x, y);
          UserKey(c.CloseKey, c.Modifiers);
        },
        [](TORVEK_bk* c) { return Screen->ActiveForm() == c; });
    if (c.DoubleClick) {
      UserDoubleClickPress(grid, x, y);
    } else {
      UserKey(Qt::Key_Backspace);
    }
    ASSERT_EQ(card.Count(), 1);
    UserClickMenuBar(window, BarItemMiddle(window, mtReports));
    EXPECT_TRUE(MenuTracking());
    EXPECT_EQ(OpenMenuWindowCount(), 1);
    CancelMenuTracking();
  }
}

// Each section's tool bar paints its buttons' pictures.
TEST_F(WindowsTest, SectionToolBarsShowTheirPictures) {
  for (Integer tag : {mtBook, mtAssets, mtInsurance, mtTradeFee}) {
    SCOPED_TRACE(tag);
    Click(tag);
    auto* section = dynamic_cast<TSectionFrame*>(window->Frames[std::size_t(tag / 10 - 1)]);
    ASSERT_NE(section, nullptr);
    ExpectButtonsShowPictures(section->tb1);
  }
}
