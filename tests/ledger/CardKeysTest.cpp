// The editing keys in the book entry's card, on each kind of its editors
// (text, number with "," as the decimal separator, date "dd.mm.yyyy",
// combo box), given through the X server as a user gives them: Delete and
// Backspace, Home and End, Shift with the arrows, Ctrl+A/C/X/V, Tab and
// Enter to the next editor. Keys whose text is a control character (Delete
// gives "\x7f", Ctrl+A "\x01") edit the text and never enter it; what the
// card saves holds no control character either.
#include <functional>
#include <vector>

#include "ledger/ORVEK_bk.h"
#include "tests/app/EditingKeys.h"
#include "tests/ledger/LedgerFixture.h"
#include "tests/ledger/MainWindowFixture.h"

namespace {

class CardKeysTest : public MainWindowTest {};

}  // namespace

TEST_F(CardKeysTest, EditingKeysOnEveryEditorOfTheBookCard) {
  struct TCase {
    const char* Name;
    std::function<TWinControl*(TORVEK_bk*)> Editor;
    std::vector<TKey> Keys;
    const char* Shown;  // UTF-8
  };
  auto text = [](TORVEK_bk* c) -> TWinControl* { return c->eDOKU; };
  auto number = [](TORVEK_bk* c) -> TWinControl* { return c->eSUMMA; };
  auto date = [](TORVEK_bk* c) -> TWinControl* { return c->dDATA; };
  auto combo = [](TORVEK_bk* c) -> TWinControl* { return c->cKV; };
  // Each case starts from the editor's whole text replaced by its start.
  const std::vector<TKey> textStart{CtrlA, Typed("12345")};
  const std::vector<TKey> numberStart{CtrlA, Typed("1234,56")};
  const std::vector<TKey> dateStart{Home, Typed("10052024")};
  const TCase cases[] = {
      {"text: End, Backspace", text, textStart + std::vector{End, Back}, "1234"},
      {"text: Home, Delete", text, textStart + std::vector{Home, Del}, "2345"},
      {"text: Shift+Right twice, Delete", text,
       textStart + std::vector{Home} + Times(2, ShiftRight) + std::vector{Del}, "345"},
      {"text: Shift+Left twice, typed over", text,
       textStart + Times(2, ShiftLeft) + std::vector{Typed("9")}, "1239"},
      {"text: Ctrl+A, Ctrl+C, End, Ctrl+V", text, textStart + std::vector{CtrlA, CtrlC, End, CtrlV},
       "1234512345"},
      {"text: Ctrl+A, Ctrl+X", text, textStart + std::vector{CtrlA, CtrlX}, ""},
      {"text: Ctrl+X, Ctrl+V", text, textStart + std::vector{CtrlA, CtrlX, CtrlV}, "12345"},
      {"number: End, Backspace", number, numberStart + std::vector{End, Back}, "1234,5"},
      {"number: Home, Delete", number, numberStart + std::vector{Home, Del}, "234,56"},
      {"number: Shift+Left, typed over", number,
       numberStart + Times(2, ShiftLeft) + std::vector{Typed("78")}, "1234,78"},
      {"number: Ctrl+A, Ctrl+C, Ctrl+A, Delete, Ctrl+V", number,
       numberStart + std::vector{CtrlA, CtrlC, CtrlA, Del, CtrlV}, "1234,56"},
      {"number: Ctrl+A, Ctrl+X", number, numberStart + std::vector{CtrlA, CtrlX}, ""},
      {"date: typed", date, dateStart, "10.05.2024"},
      {"date: End, Backspace", date, dateStart + std::vector{End, Back}, "10.05.202 "},
      {"date: Home, Delete", date, dateStart + std::vector{Home, Del}, " 0.05.2024"},
      {"date: Ctrl+A, Ctrl+C, Ctrl+A, Delete, Ctrl+V", date,
       dateStart + std::vector{CtrlA, CtrlC, CtrlA, Del, CtrlV}, "10.05.2024"},
      {"combo: Home and End keep the period", combo, {Home, End}, "2 квартал"},
      {"combo: Delete keeps the period", combo, {End, Del}, "2 квартал"},
      {"combo: Backspace keeps the period", combo, {End, Back}, "2 квартал"},
      {"combo: Home, typed 4", combo, {Home, Typed("4")}, "4 квартал"},
      {"combo: Home, typed 2", combo, {Home, Typed("2")}, "2 квартал"},
  };
  OpenOnRow(mtBook, 2004);
  ModalWatcher<TORVEK_bk> card([&](TORVEK_bk* c) {
    for (const TCase& test : cases) {
      TWinControl* editor = test.Editor(c);
      for (Integer i = 0; i < 20 && !editor->Focused(); ++i)
        UserKey(Qt::Key_Tab);
      ASSERT_TRUE(editor->Focused()) << test.Name;
      Give(test.Keys);
      const AnsiString shown = editor->Text();
      EXPECT_EQ(AnsiToUtf8(shown), test.Shown) << test.Name;
      EXPECT_FALSE(HoldsControlCharacter(shown)) << test.Name;
    }
    // Tab and Enter move on and write what was typed; Ctrl+Enter saves.
    TabTo(c->eDOKU);
    Give({CtrlA, Typed("Д-7"), CtrlA, Del, Typed("Н-8")});
    UserKey(Qt::Key_Tab);
    EXPECT_TRUE(c->dDATA->Focused());
    Give({Home, Typed("03042024")});
    UserKey(Qt::Key_Return);
    EXPECT_TRUE(c->eSUMMA->Focused());
    Give({CtrlA, Typed("15,5")});
    UserKey(Qt::Key_Return, Qt::ControlModifier);
  });
  UserKey(Qt::Key_Backspace);
  ASSERT_EQ(card.Count(), 1);
  EXPECT_EQ(Value("select DOKU from ORVEK where NMR = 2004"), "Н-8"_a);
  EXPECT_EQ(Value("select DATA from ORVEK where NMR = 2004"), "03.04.2024");
  EXPECT_EQ(Value("select SUMMA from ORVEK where NMR = 2004"), "15,5");
  EXPECT_EQ(Count("ORVEK",
                  "position(ascii_char(127) in DOKU || OSNOV) > 0 or "
                  "position(ascii_char(1) in DOKU || OSNOV) > 0"),
            0);
}

// The period box of an income card worked by the mouse: a click on its text
// opens its list, a second click on the text closes it, twice, with the
// period kept; the card then closes by Esc and the entry is unchanged.
TEST_F(CardKeysTest, ClicksOnThePeriodsTextOpenAndCloseItsList) {
  OpenOnRow(mtBook, 2004);
  ModalWatcher<TORVEK_bk> card([&](TORVEK_bk* c) {
    EXPECT_EQ(c->Caption(), " Доход"_a);
    for (Integer round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      UserClick(c->cKV, 5);
      ASSERT_TRUE(c->cKV->ListShown()) << "the click did not open the period's list";
      EXPECT_TRUE(c->cKV->Focused());
      UserClick(c->cKV, 5);
      EXPECT_FALSE(c->cKV->ListShown()) << "the second click left the list open";
      EXPECT_EQ(AnsiToUtf8(c->cKV->Text()), "2 квартал");
      EXPECT_EQ(GetCaptureControl(), nullptr);
    }
    UserKey(Qt::Key_Escape);
  });
  UserKey(Qt::Key_Return);
  ASSERT_EQ(card.Count(), 1);
  EXPECT_EQ(Value("select KV from ORVEK where NMR = 2004"), "2");
}
