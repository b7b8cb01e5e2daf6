// The main window with the ledger's windows: the book section shown and
// left, the year changed through the year list, a reference book opened
// from the menu, and several windows open at once.
#include "app/MainForm.h"
#include "app/QZLog.h"
#include "ledger/LedgerWindows.h"
#include "ledger/ORVEKFrame.h"
#include "ledger/ReferenceBooks.h"
#include "ledger/S_GOD.h"
#include "platform/ui/Menus.h"
#include "tests/ledger/LedgerFixture.h"

namespace {

class WindowsTest : public testing::Test {
 protected:
  void SetUp() override {
    SetNowSource([] { return EncodeDate(2024, 3, 5) + EncodeTime(9, 30, 0, 0); });
    folder.WriteIni("[db]\r\nmode=fbembed\r\n");
    folder.CreateDatabase();
    RegisterLedgerWindows();
    window = new TMainForm(nullptr);
    window->AfterConstruction();
    QZDm->ProgramDir = folder.Path();
    QZDm->QZLog->Folder = folder.Path();
    DialogAnswerer answerer;
    window->Show();
    for (int i = 0; i < 200 && !window->Activated; ++i)
      Application->ProcessMessages();
    Application->ProcessMessages();
    ASSERT_TRUE(QZDm->Connected);
  }
  void TearDown() override {
    // The keys the menu handlers post go to this window, not to the next
    // test's dialogs.
    Application->ProcessMessages();
    CancelMenuTracking();
    delete window;
    Application->ProcessMessages();
    MainWindowParts = {};
    SetNowSource(nullptr);
  }
  void Click(Integer tag) {
    CancelMenuTracking();
    window->MenuItemByTag(tag)->Click();
  }
  TORVEKFrame* Book() const { return static_cast<TORVEKFrame*>(window->Frames[0]); }

  ProgramFolder folder;
  TMainForm* window = nullptr;
};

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
  ModalWatcher<TS_GOD_fm> years([&](TS_GOD_fm* list) {
    // The list opens on the year the window works in, not on its first row.
    shownYear = list->DataSet()->FieldByName("NMR")->AsInteger();
    ASSERT_TRUE(list->DataSet()->Locate("NMR", 1001, {}));
    list->aEnt->Execute();
  });
  Click(mtYear);
  EXPECT_EQ(years.Count(), 1);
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
  EXPECT_EQ(window->YearNmr, "1001");
  EXPECT_EQ(window->YearGod, "2023");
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

}  // namespace
