// The accounting years worked from the main window by keys: the list left
// with Esc keeps the year; Delete on the year worked in does nothing; a new
// year typed into its card moves its ten previous years at once; Tab makes
// it the default and Enter switches the window to it.
#include "ledger/S_GOD.h"
#include "tests/ledger/LedgerFixture.h"
#include "tests/ledger/MainWindowFixture.h"

namespace {

class YearsUseTest : public MainWindowTest {};

}  // namespace

TEST_F(YearsUseTest, NewYearTypedMadeTheDefaultAndChosenByKeys) {
  {
    ModalWatcher<TS_GOD_fm> list([](TS_GOD_fm*) { UserKey(Qt::Key_Escape); });
    ChooseByKeys(mtYear);
    ASSERT_EQ(list.Count(), 1);
  }
  EXPECT_EQ(window->YearGod, "2024");

  std::vector<AnsiString> previous;
  ModalWatcher<TS_GOD_bk> card([&](TS_GOD_bk* c) {
    ASSERT_TRUE(c->eNAMEV->Focused());
    UserType("Книга 2025"_a);
    UserKey(Qt::Key_Tab);
    ASSERT_TRUE(c->eGOD->Focused());
    UserKey(Qt::Key_Home);
    UserType("2025");
    for (TQZEditXo* year : c->eG)
      previous.push_back(year->Text());
    UserKey(Qt::Key_Return, Qt::ControlModifier);
  });
  Integer rowAfterInsert = 0;
  ModalWatcher<TS_GOD_fm> list([&](TS_GOD_fm* l) {
    ASSERT_EQ(l->DataSet()->FieldByName("NMR")->AsInteger(), 1002);
    UserKey(Qt::Key_Delete);
    EXPECT_EQ(Count("S_GOD", "NMR = 1002"), 1);
    UserKey(Qt::Key_Insert);
    ASSERT_EQ(card.Count(), 1);
    rowAfterInsert = l->DataSet()->FieldByName("GOD")->AsInteger();
    UserKey(Qt::Key_Tab);
    UserKey(Qt::Key_Return);
  });
  ChooseByKeys(mtYear);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(previous, (std::vector<AnsiString>{"2024", "2023", "2022", "2021", "2020", "2019",
                                               "2018", "2017", "2016", "2015"}));
  EXPECT_EQ(rowAfterInsert, 2025);
  EXPECT_EQ(Value("select list(GOD) from S_GOD where STS = '*'"), "2025");
  EXPECT_EQ(window->YearGod, "2025");
  EXPECT_EQ(window->lDV->Caption(), " 2025 : Книга 2025"_a);
}
