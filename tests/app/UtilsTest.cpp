// The display conversions of the book forms, SQL literals, clearing a new
// row's fields, and the action switches.
#include <gtest/gtest.h>

#include <QTimer>

#include "app/QZUtils.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Edits.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Messages.h"
#include "platform/ui/StdCtrls.h"

namespace {

// Tables of inputs and expected strings pin the exact text of the conversion helpers, down to
// blanks and padding. The later tests build small forms in memory and drive actions, keys and a
// button's menu through the message queue. Dates go in as variants made by this helper, so a
// Null() can stand in the same table column as a real date. DecimalSeparator is global and changed
// by the amount helpers, so the amount test sets it anew before each call it checks.
Variant Date(Word y, Word m, Word d) {
  return VarFromDateTime(EncodeDate(y, m, d));
}

}  // namespace

TEST(UtilsTest, AmountTextsUseTheirSeparatorAndLeaveTheComma) {
  struct TCase {
    Variant Value;
    const char* Text;
    const char* Blank;
    const char* Dash;
  };
  // In "-7-00 " the first hyphen is the sign and the second the separator. Zero and Null give the
  // same texts: the bare suffix, nothing, or a padded dash, depending on the helper.
  const TCase cases[] = {
      {1234.5, "1234-50 ", "1234,50 ", "1234-50 "},
      {-7, "-7-00 ", "-7,00 ", "-7-00 "},
      {0, " ", "", " -     "},
      {Null(), " ", "", " -     "},
      {0.005, "0-01 ", "0,01 ", "0-01 "},
      {1000000, "1000000-00 ", "1000000,00 ", "1000000-00 "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    // Set to a point before each of the three calls, because each must leave a comma behind.
    // Without the resets the second and third checks would pass on the comma the first call left.
    FormatSettings.DecimalSeparator = '.';
    EXPECT_EQ(AmountText(c.Value, 2, " "), c.Text);
    EXPECT_EQ(FormatSettings.DecimalSeparator, ',');
    FormatSettings.DecimalSeparator = '.';
    EXPECT_EQ(AmountOrBlank(c.Value), c.Blank);
    EXPECT_EQ(FormatSettings.DecimalSeparator, ',');
    FormatSettings.DecimalSeparator = '.';
    // The Null row is turned into 0.0 here, so it expects the same dash as the zero row.
    EXPECT_EQ(AmountOrDash(VarIsNull(c.Value) ? 0.0 : static_cast<double>(c.Value)), c.Dash);
    EXPECT_EQ(FormatSettings.DecimalSeparator, ',');
  }
  // With no decimals the separator goes too, and the suffix follows the digits directly.
  EXPECT_EQ(AmountText(12, 0, "р"_a), "12р"_a);
  EXPECT_EQ(AmountText(12.345, 1, ""), "12-3");
}

TEST(UtilsTest, DateTexts) {
  struct TCase {
    Variant Value;
    const char* Format;
    bool Blank;
    const char* Text;
  };
  // The flag matters only for Null: the dotted formats then give a blank with the dots in place,
  // while "yyyymmdd" gives an empty text either way. "mm/yyyy" gives an empty text even for a real
  // date.
  const TCase cases[] = {
      {Date(2024, 4, 15), "dd.mm.yy", false, "15.04.24"},
      {Date(2024, 4, 15), "dd.mm.yyyy", true, "15.04.2024"},
      {Date(2024, 4, 15), "yyyymmdd", true, "20240415"},
      {Date(2024, 4, 15), "mm/yyyy", false, ""},
      {Null(), "dd.mm.yyyy", true, "    .   .    "},
      {Null(), "dd.mm.yy", true, "    .   .    "},
      {Null(), "dd.mm.yy", false, ""},
      {Null(), "yyyymmdd", true, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(FormatDateVar(c.Value, c.Format, c.Blank), c.Text);
    // The quotes go round whatever FormatDateVar gives, so an empty text becomes a pair of quotes,
    // not the word NULL.
    EXPECT_EQ(QuotedDate(c.Value, c.Format, c.Blank), AnsiString("'") + c.Text + "'");
  }
}

TEST(UtilsTest, DocumentDateAndNumber) {
  // The number is padded on the left to the given width: "15" in 12 places gets ten spaces after
  // the comma, while a four-character number in 4 places gets none.
  EXPECT_EQ(DateNumberText(Date(2024, 1, 5), "15", 12, "dd.mm.yy"), "05.01.24,          15");
  EXPECT_EQ(DateNumberText(Date(2024, 1, 5), "А-15"_a, 4, "dd.mm.yyyy"), "05.01.2024,А-15"_a);
  // The blanks for a missing date are not those of FormatDateVar: this one is 12 characters long,
  // the "yyyy" one below 16.
  EXPECT_EQ(DateNumberText(Null(), "7", 3, "dd.mm.yy"), "   .   .    ,  7");
  EXPECT_EQ(DateNumberText(Null(), "7", 3, "dd.mm.yyyy"), "    .   .       ,  7");
  // A numeric zero is no number; a long number is not cut.
  EXPECT_EQ(DateNumberText(Date(2024, 1, 5), 0, 3, "dd.mm.yy"), "05.01.24,   ");
  EXPECT_EQ(DateNumberText(Date(2024, 1, 5), 12345, 3, "dd.mm.yy"), "05.01.24,12345");
  // A format FormatDateVar accepts gives nothing here, and the number is dropped with the date.
  EXPECT_EQ(DateNumberText(Date(2024, 1, 5), "1", 3, "yyyymmdd"), "");
}

TEST(UtilsTest, VariantTexts) {
  // Four characters padded to 11 take seven fill characters. Text already longer than the width
  // stays whole, and Null counts as empty text, so the fill takes the full width.
  EXPECT_EQ(PadLeftVar("0.00", 11, '#'), "#######0.00");
  EXPECT_EQ(PadRightVar("ab", 4, '*'), "ab**");
  EXPECT_EQ(PadLeftVar("abcdef", 3, ' '), "abcdef");
  EXPECT_EQ(PadLeftVar(Null(), 2, '0'), "00");
  EXPECT_EQ(DupeVarStr("=", 50), AnsiString(50, '='));
  EXPECT_EQ(DupeVarStr("ab", 0), "");
  EXPECT_EQ(VarToTrimStr(" \t текст \r\n"_a), "текст"_a);
  EXPECT_EQ(QuotedVar(1002), "'1002'");
  EXPECT_EQ(QuotedVar("O'Neil"), "'O'Neil'");
  // Three outcomes: Null gives no text, 1 the marked text, and other values, even a non-numeric
  // one, the unmarked text.
  EXPECT_EQ(MarkText(Null()), "");
  EXPECT_EQ(MarkText(1), "с меткой"_a);
  EXPECT_EQ(MarkText(0), "без метки"_a);
  EXPECT_EQ(MarkText("x"), "без метки"_a);
}

TEST(UtilsTest, RoundingHalfAwayFromZero) {
  // Null rounds to a real zero of type smallint, not to Null, hence the check of the type before
  // the value.
  EXPECT_EQ(VarType(RoundVar(Null(), 2)), varSmallint);
  EXPECT_EQ(static_cast<Integer>(RoundVar(Null(), 2)), 0);
  // The double nearest 1.005 lies slightly below it, so scaling by 100 and rounding plainly would
  // give 1.00.
  EXPECT_DOUBLE_EQ(static_cast<double>(RoundVar(1.005, 2)), 1.01);
  EXPECT_DOUBLE_EQ(static_cast<double>(RoundVar(-2.5, 0)), -3);
  // Negative digits round to the left of the point, here to hundreds. Rounding halves to even
  // would give 1200.
  EXPECT_DOUBLE_EQ(static_cast<double>(RoundVar(1250, -2)), 1300);
}

TEST(UtilsTest, CalendarTexts) {
  EXPECT_EQ(DateInWords(Date(2024, 1, 5)), "05 января 2024 г."_a);
  EXPECT_EQ(DateInWords(Date(2023, 12, 1)), "01 декабря 2023 г."_a);
  EXPECT_EQ(DateInWords(Date(2024, 5, 31)), "31 мая 2024 г."_a);
  EXPECT_EQ(DateInWords(Null()), "");
  struct TCase {
    Word Month, Day;
    const char* Quarter;
  };
  // The rows are the first and last day of each quarter, where a wrong month boundary would show.
  for (const TCase& c :
       {TCase{1, 1, "1"}, TCase{3, 31, "1"}, TCase{4, 1, "2"}, TCase{6, 30, "2"}, TCase{7, 1, "3"},
        TCase{9, 30, "3"}, TCase{10, 1, "4"}, TCase{12, 31, "4"}})
    EXPECT_EQ(QuarterOfDate(Date(2024, c.Month, c.Day)), c.Quarter) << c.Month << "." << c.Day;
  EXPECT_EQ(QuarterOfDate(Null()), "");
  EXPECT_EQ(YearOfDate(Date(1999, 12, 31)), "1999");
  EXPECT_EQ(YearOfDate(Null()), "");
}

// Locked actions and labels (Tag 1) keep their state; the others follow.
TEST(UtilsTest, ActionSwitchesSkipLockedOnes) {
  std::unique_ptr<TForm> form(TCustomForm::Create<TForm>(nullptr));
  auto* list = new TActionList(form.get());
  auto* panel = new TPanel(form.get());
  panel->SetParent(form.get());
  auto makeAction = [&] {
    auto* action = new TAction(form.get());
    action->SetActionList(list);
    return action;
  };
  TAction* open = makeAction();
  TAction* choose = makeAction();
  auto* insLabel = new TLabel(form.get());
  insLabel->SetParent(panel);
  auto* chooseLabel = new TLabel(form.get());
  chooseLabel->SetParent(panel);
  // Sits on the form itself, not on the panel, to show that DisableActions reaches only the labels
  // of the panel it is given.
  auto* elsewhere = new TLabel(form.get());
  elsewhere->SetParent(form.get());

  // Must come before the switches below: the tag it puts on the label is what makes EnableActions
  // pass over the pair.
  LockAction(choose, chooseLabel, nullptr);
  EXPECT_FALSE(choose->Enabled());
  EXPECT_EQ(chooseLabel->Tag(), 1);

  DisableActions(list, panel);
  EXPECT_FALSE(open->Enabled());
  EXPECT_FALSE(insLabel->Enabled());
  EXPECT_TRUE(elsewhere->Enabled());
  EnableActions(list, panel);
  EXPECT_TRUE(open->Enabled());
  EXPECT_TRUE(insLabel->Enabled());
  EXPECT_FALSE(choose->Enabled());
  EXPECT_FALSE(chooseLabel->Enabled());

  int runs = 0;
  // Menu and button may both be null. The one text serves as caption and hint.
  SetupAction(
      nullptr, ShortCut(VK_INSERT, {}), open, [&](TObject*) { ++runs; }, nullptr, "Добавить"_a);
  EXPECT_EQ(open->Caption(), "Добавить"_a);
  EXPECT_EQ(open->Hint(), "Добавить"_a);
  EXPECT_EQ(open->ShortCut(), ShortCut(VK_INSERT, {}));
  open->Execute();
  EXPECT_EQ(runs, 1);
}

// A list form closes itself by pressing Esc, as a user would.
TEST(UtilsTest, PressedKeysReachTheFocusedControl) {
  std::unique_ptr<TForm> form(TCustomForm::Create<TForm>(nullptr));
  auto* cancel = new TButton(form.get());
  cancel->SetParent(form.get());
  cancel->SetCancel(true);
  cancel->SetModalResult(mrCancel);
  auto* edit = new TEdit(form.get());
  edit->SetParent(form.get());
  form->SetActiveControl(edit);
  // Once the form is up and its control has the focus: a digit, then Esc.
  form->OnShow = [&](TObject*) {
    // ShowModal returns only when the form closes, so the keys have to come from inside its loop.
    // The zero timer set in OnShow fires once that loop runs.
    QTimer::singleShot(0, [&] {
      SendKeyDown('7');
      SendKeyUp('7');
      // Lets the edit box take the digit before Esc ends the form.
      Application->ProcessMessages();
      PressKey(VK_ESCAPE, 1);
    });
  };
  // mrCancel shows that Esc pressed in the edit box reached the Cancel button; the text below
  // shows the digit arrived exactly once.
  EXPECT_EQ(form->ShowModal(), mrCancel);
  EXPECT_EQ(edit->Text(), "7");
}

// The print button's menu drops below the button while it shows pressed;
// the button comes up again once the menu closes. Typed-ahead Esc closes it.
TEST(UtilsTest, AButtonsMenuDropsBelowItWhileItIsDown) {
  std::unique_ptr<TForm> form(TCustomForm::Create<TForm>(nullptr));
  auto* bar = new TToolBar(form.get());
  bar->SetParent(form.get());
  auto* button = new TToolButton(form.get());
  button->SetParent(bar);
  auto* menu = new TPopupMenu(form.get());
  auto* item = new TMenuItem(menu);
  item->SetCaption("Список документов"_a);
  menu->Items()->Add(item);
  button->SetDropdownMenu(menu);
  form->Show();
  Application->ProcessMessages();
  bool downWhileOpen = false;
  // PopupButtonMenu returns after the menu has closed, so the pressed state can be seen only from
  // inside, while the menu opens.
  menu->OnPopup = [&](TObject*) { downWhileOpen = button->Down(); };
  // Posted before the menu opens, because the call below holds the test until the menu closes; the
  // waiting Esc is what closes it.
  PostMessage(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 1);
  PostMessage(GetFocus(), WM_KEYUP, VK_ESCAPE, KF_UP | 1);
  PopupButtonMenu(Point(100, 200), button);
  EXPECT_TRUE(downWhileOpen);
  EXPECT_FALSE(button->Down());
  // The point passed in is the origin the button's own position is added to: x is 100 plus Left, y
  // is 200 plus Top and Height, the button's lower left corner.
  EXPECT_EQ(menu->PopupPoint(),
            Point(100 + button->Left(), 200 + button->Top() + button->Height()));

  // A second menu item bound to an action: SetupAction appends it.
  auto* list = new TActionList(form.get());
  auto* action = new TAction(form.get());
  action->SetActionList(list);
  // The menu already holds one item, so the new one lands at index 1. The button given here takes
  // the same action.
  SetupAction(
      menu, ShortCut('P', {ssCtrl}), action, [](TObject*) {}, button, "Печать"_a);
  ASSERT_EQ(menu->Items()->Count(), 2);
  EXPECT_EQ(menu->Items()->Items(1)->Action(), action);
  EXPECT_EQ(menu->Items()->Items(1)->Owner(), menu);
  EXPECT_EQ(button->Action(), action);
}
