// Esc as the bookkeeper uses it in the program's main window: it leaves the
// section, list or book the keyboard is in and hands the keyboard back to
// the menu item that opened it, and only where nothing is open does it ask
// to end the work.
#include <QDir>
#include <QFile>

#include "app/QZDlg.h"
#include "ledger/BUF_ORVEK_fm.h"
#include "ledger/PreviewNastr.h"
#include "ledger/Preview_fm.h"
#include "ledger/ReferenceBooks.h"
#include "ledger/S_GOD.h"
#include "ledger/S_OFFIC_bk.h"
#include "ledger/SectionFrame.h"
#include "tests/app/UserInput.h"
#include "tests/ledger/LedgerFixture.h"
#include "tests/ledger/MainWindowFixture.h"

namespace {

class SectionEscTest : public MainWindowTest {};

}  // namespace

// In each section, its grid focused: Esc leaves the section without the
// closing question, the keyboard is on the section's menu item, and Enter
// there opens the section again.
TEST_F(SectionEscTest, EscLeavesEachSectionForItsMenuItem) {
  DialogSayer sayer(false);
  for (Integer tag : {mtBook, mtAssets, mtInsurance, mtTradeFee}) {
    SCOPED_TRACE(tag);
    TSectionFrame* section = Section(tag);
    ASSERT_NE(section, nullptr);
    ChooseByKeys(tag);
    ASSERT_TRUE(section->Visible()) << "the menu keys did not open the section";
    ASSERT_TRUE(section->g->Focused());
    UserKey(Qt::Key_Escape);
    EXPECT_EQ(sayer.Lines, std::vector<AnsiString>{}) << "Esc asked a question in the section";
    EXPECT_FALSE(section->Visible()) << "Esc did not leave the section";
    EXPECT_FALSE(section->DataSet()->Active());
    EXPECT_EQ(window->lDV->Caption(), " 2024 : Книга 2024"_a);
    EXPECT_EQ(MenuItemOfTheKeyboard(), tag) << "the keyboard is not back on the section's item";

    UserKey(Qt::Key_Return);
    EXPECT_TRUE(section->Visible()) << "Enter on the menu item did not open the section again";
    EXPECT_TRUE(section->g->Focused());
    UserKey(Qt::Key_Escape);
    EXPECT_FALSE(section->Visible());
    sayer.Lines.clear();
  }

  // With no section open, Esc on the window asks to end the work; "Нет"
  // keeps the program.
  CancelMenuTracking();
  UserKey(Qt::Key_Escape);
  EXPECT_EQ(sayer.Lines, std::vector<AnsiString>{"Завершить работу"_a});
  EXPECT_TRUE(window->Visible());
}

// The reference books, the year list, a book's report, the page numbering
// and the organisation are windows of their own over the menu: Esc closes
// them and the keyboard is back on their menu item, with the year kept;
// the buffer list closes back into the book.
TEST_F(SectionEscTest, EscClosesTheListsOverTheMenuAndTheBook) {
  QDir().mkpath(QString::fromStdString(folder.File("reports")));
  QFile::copy(ORVEK_SOURCE_DIR "/reports/pr_orvek24.kt3",
              QString::fromStdString(folder.File("reports/pr_orvek24.kt3")));
  DialogSayer sayer(false);
  struct TListCase {
    Integer Tag;
    std::function<Integer()> Count;
  };
  ModalWatcher<TS_KLIEN_fm> clients([](TS_KLIEN_fm*) { UserKey(Qt::Key_Escape); });
  ModalWatcher<TS_OPERA_fm> operations([](TS_OPERA_fm*) { UserKey(Qt::Key_Escape); });
  ModalWatcher<TS_OSNOV_fm> bases([](TS_OSNOV_fm*) { UserKey(Qt::Key_Escape); });
  ModalWatcher<TS_GOD_fm> years([](TS_GOD_fm*) { UserKey(Qt::Key_Escape); });
  ModalWatcher<TPreview_fm> report([](TPreview_fm*) { UserKey(Qt::Key_Escape); },
                                   [](TPreview_fm* f) { return Screen->ActiveForm() == f; });
  ModalWatcher<TPreviewNastr> numbering([](TPreviewNastr*) { UserKey(Qt::Key_Escape); });
  ModalWatcher<TS_OFFIC_bk> organisation([](TS_OFFIC_bk*) { UserKey(Qt::Key_Escape); });
  const TListCase lists[] = {
      {52, [&] { return report.Count(); }},    {55, [&] { return numbering.Count(); }},
      {61, [&] { return clients.Count(); }},   {62, [&] { return operations.Count(); }},
      {63, [&] { return bases.Count(); }},     {64, [&] { return organisation.Count(); }},
      {mtYear, [&] { return years.Count(); }},
  };
  for (const TListCase& list : lists) {
    SCOPED_TRACE(list.Tag);
    CancelMenuTracking();
    UserClickMenuBar(window, BarItemMiddle(window, list.Tag / 10 * 10));
    if (list.Tag % 10) {
      for (Integer i = 0; i < list.Tag % 10; ++i)
        UserKey(Qt::Key_Down);
      ASSERT_EQ(MenuItemOfTheKeyboard(), list.Tag);
      UserKey(Qt::Key_Return);
    }
    Application->ProcessMessages();
    EXPECT_EQ(list.Count(), 1) << "the list did not come up";
    EXPECT_EQ(MenuItemOfTheKeyboard(), list.Tag) << "the keyboard is not back on the list's item";
  }
  EXPECT_EQ(window->YearNmr, "1002");
  EXPECT_EQ(sayer.Lines, std::vector<AnsiString>{});

  ChooseByKeys(mtBook);
  TSectionFrame* book = Section(mtBook);
  ASSERT_TRUE(book->Visible());
  ModalWatcher<TBUF_ORVEK_fm> buffer([](TBUF_ORVEK_fm* b) {
    EXPECT_TRUE(b->g->Focused());
    UserKey(Qt::Key_Escape);
  });
  UserKey(Qt::Key_Z, Qt::AltModifier);
  EXPECT_EQ(buffer.Count(), 1);
  EXPECT_TRUE(book->Visible()) << "Esc in the buffer left the book too";
  EXPECT_TRUE(book->g->Focused());
  EXPECT_EQ(sayer.Lines, std::vector<AnsiString>{});
}
