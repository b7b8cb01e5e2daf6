// The book worked by the keyboard alone, in the program's main window: the
// filter card filled field by field from Alt+F, and the closing question
// answered with the arrow keys while the menu bar is open.
#include "app/QZDlg.h"
#include "ledger/ORVEK_flt.h"
#include "ledger/ReferenceBooks.h"
#include "tests/app/UserInput.h"
#include "tests/ledger/LedgerFixture.h"
#include "tests/ledger/MainWindowFixture.h"

namespace {

class BookKeysTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    Click(mtBook);
    Application->ProcessMessages();
    CancelMenuTracking();
    Book()->g->SetFocus();
    Application->ProcessMessages();
  }
};

// The date editor shows its whole text.
void ExpectWholeDate(TQZDateTimeEditXo* date, const char* text) {
  EXPECT_EQ(date->Text(), text);
  Integer width = 0, height = 0;
  EXPECT_FALSE(date->IsTextTruncated(width, height)) << text << " needs " << width;
}

}  // namespace

// Focus starts on the first field, Tab follows the layout with the button
// last, and typing, Insert and Enter fill and apply the filter.
TEST_F(BookKeysTest, FilterFilledAndAppliedByKeys) {
  ModalWatcher<TS_KLIEN_fm> clients([](TS_KLIEN_fm* list) {
    ASSERT_TRUE(list->DataSet()->Locate("KLIEN", "БЕТА"_a, {}));
    UserKey(Qt::Key_Return);
  });
  ModalWatcher<TORVEK_flt> filter([](TORVEK_flt* f) {
    ASSERT_EQ(f->ActiveControl(), f->dDF);
    UserType("01042024");
    ExpectWholeDate(f->dDF, "01.04.2024");
    UserKey(Qt::Key_Tab);
    ASSERT_EQ(f->ActiveControl(), f->dDT);
    UserType("30062024");
    ExpectWholeDate(f->dDT, "30.06.2024");
    UserKey(Qt::Key_Tab);
    ASSERT_EQ(f->ActiveControl(), f->eKLIEN);
    UserKey(Qt::Key_Insert);
    EXPECT_EQ(f->eKLIEN->Text(), "БЕТА"_a);
    UserKey(Qt::Key_Tab);
    ASSERT_EQ(f->ActiveControl(), f->eOPERA);
    UserKey(Qt::Key_Tab);
    ASSERT_EQ(f->ActiveControl(), f->cSTS);
    UserType("б"_a);
    EXPECT_EQ(f->cSTS->Text(), "без метки"_a);
    UserKey(Qt::Key_Tab);
    ASSERT_EQ(f->ActiveControl(), f->bSave);
    UserKey(Qt::Key_Return);
  });
  UserKey(Qt::Key_F, Qt::AltModifier);
  ASSERT_EQ(filter.Count(), 1);
  EXPECT_EQ(clients.Count(), 1);
  EXPECT_EQ(Book()->lFlt->Caption(), " [ 01.04.24-30.06.24,БЕТА,,без метки ]"_a);
  EXPECT_EQ(Dm->qORVEK->FieldByName("NMR")->AsInteger(), 2005);
}

// The closing question comes up over the open menu bar: the arrows move
// between its buttons and Enter presses the focused one.
TEST_F(BookKeysTest, ClosingQuestionAnsweredByArrowsOverTheOpenMenu) {
  std::vector<AnsiString> focused;
  ModalWatcher<TQZDlgForm> question([&](TQZDlgForm* d) {
    auto note = [&] {
      auto* button = dynamic_cast<TButton*>(d->ActiveControl());
      focused.push_back(button ? button->Caption() : "");
    };
    note();
    for (int key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}) {
      UserKey(key);
      note();
    }
    UserKey(Qt::Key_Return);
  });
  UserKey(Qt::Key_Alt);
  ASSERT_TRUE(MenuTracking());
  SystemWindowOf(window->Handle())->close();
  ASSERT_EQ(question.Count(), 1);
  EXPECT_EQ(focused, (std::vector<AnsiString>{"Нет"_a, "Да"_a, "Нет"_a, "Да"_a, "Нет"_a}));
  // "Нет" pressed: the program stays.
  EXPECT_TRUE(window->Visible());
}
