#include "grid/editors/DBNumberEditXo.h"

#include <gtest/gtest.h>

#include <cmath>

#include "db/dataset/pTRMDataSet.h"
#include "platform/data/FieldTypes.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/ui/Clipboard.h"
#include "tests/grid/editors/FocusedEditFixture.h"
#include "tests/grid/editors/StoredProperties.h"
#include "tests/platform/data/DataTestSupport.h"
#include "tests/support/LedgerDatabase.h"

namespace {

const AnsiString kNbsp = "\xA0";

// The program's separators: "," for decimals, the no-break space for
// thousands; a test may swap them as the ledger does.
class RussianSeparators {
 public:
  RussianSeparators(char decimal = ',', char thousand = '\xA0')
      : FDecimal(FormatSettings.DecimalSeparator), FThousand(FormatSettings.ThousandSeparator) {
    FormatSettings.DecimalSeparator = decimal;
    FormatSettings.ThousandSeparator = thousand;
  }
  ~RussianSeparators() {
    FormatSettings.DecimalSeparator = FDecimal;
    FormatSettings.ThousandSeparator = FThousand;
  }

 private:
  char FDecimal;
  char FThousand;
};

TEST(NumberTextTest, NormalisingAndGrouping) {
  RussianSeparators russian;
  EXPECT_EQ(NormalizeNumberText(" 12.5 "), "12,5");
  EXPECT_EQ(NormalizeNumberText("1" + kNbsp + "234,5"), "1234,5");
  EXPECT_EQ(NormalizeNumberText("1 234 567,25"), "1234567,25");
  EXPECT_EQ(InsertThousandSeparators("-1234567,891", true),
            "-1" + kNbsp + "234" + kNbsp + "567,891");
  EXPECT_EQ(InsertThousandSeparators("123", true), "123");
  EXPECT_EQ(InsertThousandSeparators("1234E5", true), "1" + kNbsp + "234E5");
  EXPECT_EQ(InsertThousandSeparators("1234", false), "1234");
  {
    RussianSeparators ledger(',', '.');
    EXPECT_EQ(NormalizeNumberText("1.234,5"), "1234,5");
  }
  Extended value = 0;
  EXPECT_TRUE(TryParseNumber("-", value));
  EXPECT_EQ(value, 0);
  EXPECT_TRUE(TryParseNumber("1,5E3", value));
  EXPECT_EQ(value, 1500);
  EXPECT_FALSE(TryParseNumber("1,5р", value));
  EXPECT_FALSE(TryParseNumber("1,5,5", value));
}

TEST(NumberTextTest, EditFormatFromTheDisplayFormat) {
  struct Case {
    const char* display;
    bool currency;
    const char* edit;
  };
  const Case cases[] = {
      {"### ### ##0.00", false, "########0.00"},
      {",0.00 \"руб.\"", false, ",0.00"},
      {"#,##0.00;-#,##0.00", false, "#,##0.00"},
      {"0.00E+00", false, "0.00E+0"},
      {"'#'0", false, "0"},
      {"", true, ",#.00"},
      {"", false, ""},
  };
  RussianSeparators russian;
  for (const Case& c : cases)
    EXPECT_EQ(EditFormatOf(c.display, c.currency), c.edit) << c.display;
}

// A focused number editor on a form, unbound.
struct NumberEditTest : FocusedEditFixture<TDBNumberEditXo> {
  std::unique_ptr<RussianSeparators> Russian;
  void SetUp() override {
    Russian = std::make_unique<RussianSeparators>();
    FocusedEditFixture::SetUp();
  }
  void TearDown() override {
    FocusedEditFixture::TearDown();
    Russian.reset();
  }
};

TEST_F(NumberEditTest, TypedKeystrokes) {
  struct Case {
    const char* what;
    std::function<void(TDBNumberEditXo*)> setup;
    AnsiString keys;
    AnsiString text;
    Variant value;
  };
  const Case cases[] = {
      {"point becomes comma", nullptr, "12.5", "12,5", 12.5},
      {"comma", nullptr, "0,75", "0,75", 0.75},
      {"third decimal refused", nullptr, "3,141", "3,14", 3.14},
      {"second separator refused", nullptr, "1,2,3", "1,23", 1.23},
      {"letters refused", nullptr, "1а2b"_a, "12", 12.0},
      {"16th integer digit refused", nullptr, "1234567890123456", "123456789012345",
       123456789012345.0},
      {"no decimals", [](auto* e) { e->SetDecimalPlaces(0); }, "2.5", "25", 25.0},
      {"grouped while typing", [](auto* e) { e->SetDisplayFormat(",0.00"); }, "1234567,5",
       "1" + kNbsp + "234" + kNbsp + "567,5", 1234567.5},
      {"lone minus in a positive range",
       [](auto* e) {
         e->SetMinValue(0);
         e->SetMaxValue(100);
       },
       "-5", "-", 0.0},
      {"above the range",
       [](auto* e) {
         e->SetMinValue(0);
         e->SetMaxValue(100);
       },
       "150", "150", 100.0},
      {"only a lower limit", [](auto* e) { e->SetMinValue(10); }, "5", "5", 10.0},
      {"Backspace to empty", nullptr, "7\b", "", Null()},
  };
  for (const Case& c : cases) {
    Edit->SetDecimalPlaces(2);
    Edit->SetDisplayFormat("");
    Edit->SetMinValue(0);
    Edit->SetMaxValue(0);
    if (c.setup)
      c.setup(Edit);
    Edit->Clear();
    TypeText(c.keys);
    EXPECT_EQ(Edit->Text(), c.text) << c.what;
    const Variant value = Edit->Value();
    if (VarIsNull(c.value))
      EXPECT_TRUE(VarIsNull(value)) << c.what;
    else
      EXPECT_DOUBLE_EQ(static_cast<Double>(value), static_cast<Double>(c.value)) << c.what;
  }
}

TEST_F(NumberEditTest, PastedTextWithSpacesAndEitherSeparator) {
  Clipboard()->SetAsText(" 1 234 567.25 ");
  PressKey('V', {ssCtrl});
  EXPECT_DOUBLE_EQ(static_cast<Double>(Edit->Value()), 1234567.25);
  Edit->Clear();
  TypeText("42");
  Clipboard()->SetAsText("сорок два"_a);
  Edit->SelectAll();
  PressKey('V', {ssCtrl});
  EXPECT_DOUBLE_EQ(static_cast<Double>(Edit->Value()), 42.0);
  EXPECT_EQ(Edit->Text(), "42");
}

TEST_F(NumberEditTest, BoundFieldShowsFormatsAndWritesOnLeaving) {
  auto dataSet = MakeNumberedDataSet(3);
  auto* amount = dynamic_cast<TFloatField*>(dataSet->FieldByName("AMOUNT"));
  ASSERT_NE(amount, nullptr);
  amount->SetDisplayFormat(",0.00");
  TDataSource source;
  source.SetDataSet(dataSet.get());
  Other->SetFocus();
  Edit->SetDataSource(&source);
  Edit->SetDataField("AMOUNT");
  EXPECT_EQ(Edit->Text(), "1,50");
  dataSet->Edit();
  amount->SetAsFloat(1234.5);
  EXPECT_EQ(Edit->Text(), "1" + kNbsp + "234,50");

  Edit->SetFocus();
  Edit->SelectAll();
  TypeText("98765.4");
  EXPECT_EQ(Edit->Text(), "98" + kNbsp + "765,4");
  PressKey(VK_ESCAPE);
  EXPECT_DOUBLE_EQ(static_cast<Double>(Edit->Value()), 1234.5);
  Edit->SelectAll();
  TypeText("77,7");
  Other->SetFocus();
  EXPECT_DOUBLE_EQ(amount->AsFloat(), 77.7);
  EXPECT_EQ(Edit->Text(), "77,70");

  Edit->SetFocus();
  Edit->SelectAll();
  PressKey(VK_DELETE);
  Other->SetFocus();
  EXPECT_TRUE(amount->IsNull());
  Edit->SetDataSource(nullptr);
}

// A result of more decimals than the editor keeps rounds in decimal, half
// away from zero: the doubles nearest 1,115 and 2,675 lie below them, and
// 0,125 is a half that stays a half in binary.
TEST_F(NumberEditTest, CalculatedAmountsRoundHalfAwayFromZero) {
  Edit->SetDecimalPlaces(2);
  Edit->EditButton()->SetVisible(true);
  Edit->EditButton()->SetStyle(ebsDropDownXo);
  const struct {
    const char* keys;
    double value;
  } cases[] = {{"1,115\r", 1.12}, {"2,675\r", 2.68}, {"0,125\r", 0.13}};
  for (const auto& c : cases) {
    Edit->Clear();
    PressAltKey(VK_DOWN);
    ASSERT_TRUE(Edit->CalculatorShown()) << c.keys;
    TypeText(c.keys);
    TypeText("\r");
    ASSERT_FALSE(Edit->CalculatorShown()) << c.keys;
    EXPECT_DOUBLE_EQ(static_cast<Double>(Edit->Value()), c.value) << c.keys;
  }
}

TEST_F(NumberEditTest, StepsAndTheCalculator) {
  Edit->EditButton()->SetVisible(true);
  Edit->EditButton()->SetStyle(ebsUpDownXo);
  Edit->SetIncrement(0.5);
  Application->ProcessMessages();
  // A click on the lower half of an empty editor gives +Increment, then
  // the halves step down and up.
  TEditButtonControlXo* button = Edit->ButtonControl(0);
  const Integer upper = 2;
  const Integer lower = button->Height() - 3;
  auto clickAt = [&](Integer y) {
    const TPoint at = button->ClientToScreen(Point(button->Width() / 2, y));
    SystemClick(Form->Handle(), OnForm(at));
    QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval + 1;
    Application->ProcessMessages();
  };
  clickAt(lower);
  ASSERT_FALSE(VarIsNull(Edit->Value()));
  EXPECT_DOUBLE_EQ(static_cast<Double>(Edit->Value()), 0.5);
  clickAt(upper);
  clickAt(upper);
  EXPECT_DOUBLE_EQ(static_cast<Double>(Edit->Value()), 1.5);
  clickAt(lower);
  EXPECT_DOUBLE_EQ(static_cast<Double>(Edit->Value()), 1.0);
  EXPECT_EQ(Edit->SelLength(), static_cast<Integer>(Edit->Text().size()))
      << "the stepped value is not selected";

  Edit->EditButton()->SetStyle(ebsDropDownXo);
  Edit->Clear();
  TypeText("2");
  PressAltKey(VK_DOWN);
  ASSERT_TRUE(Edit->CalculatorShown());
  EXPECT_EQ(GetFocus(), Edit->Handle());
  TypeText("*21\r");
  EXPECT_EQ(Edit->PopupCalculator()->DisplayText(), "42");
  TypeText("\r");
  EXPECT_FALSE(Edit->CalculatorShown());
  EXPECT_DOUBLE_EQ(static_cast<Double>(Edit->Value()), 42.0);
  EXPECT_EQ(GetFocus(), Edit->Handle());

  PressAltKey(VK_DOWN);
  TypeText("/0\r");
  EXPECT_EQ(Edit->PopupCalculator()->DisplayText(), "Error");
  // An error result is not taken.
  TypeText("\r");
  EXPECT_FALSE(Edit->CalculatorShown());
  EXPECT_DOUBLE_EQ(static_cast<Double>(Edit->Value()), 42.0);

  PressAltKey(VK_DOWN);
  TypeText("9");
  PressKey(VK_ESCAPE);
  EXPECT_FALSE(Edit->CalculatorShown());
  EXPECT_DOUBLE_EQ(static_cast<Double>(Edit->Value()), 42.0);
}

// Corrections inside a grouped amount by keys: Backspace right of a group
// space only steps over it, Delete over it removes the digit beyond, and a
// digit typed amid the groups keeps the caret's distance from the end.
TEST_F(NumberEditTest, CorrectionsInsideAGroupedAmount) {
  Edit->SetDisplayFormat(",0.00");
  Edit->Clear();
  TypeText("1234567");
  ASSERT_EQ(Edit->Text(), "1" + kNbsp + "234" + kNbsp + "567");
  PressKey(VK_HOME);
  PressKey(VK_RIGHT);
  PressKey(VK_RIGHT);
  EXPECT_EQ(Edit->SelStart(), 2);
  PressKey(VK_BACK);
  EXPECT_EQ(Edit->Text(), "1" + kNbsp + "234" + kNbsp + "567")
      << "Backspace deleted the group space";
  EXPECT_EQ(Edit->SelStart(), 1);
  PressKey(VK_BACK);
  EXPECT_EQ(Edit->Text(), "234" + kNbsp + "567") << "Backspace did not reach the digit";
  EXPECT_EQ(Edit->SelStart(), 0);
  TypeText("9");
  EXPECT_EQ(Edit->Text(), "9" + kNbsp + "234" + kNbsp + "567");
  EXPECT_EQ(Edit->SelStart(), 2);
  PressKey(VK_END);
  TypeText(",5");
  EXPECT_EQ(Edit->Text(), "9" + kNbsp + "234" + kNbsp + "567,5");
  PressKey(VK_HOME);
  PressKey(VK_DELETE);
  EXPECT_EQ(Edit->Text(), "234" + kNbsp + "567,5");
  PressKey(VK_DELETE);
  PressKey(VK_DELETE);
  PressKey(VK_DELETE);
  EXPECT_EQ(Edit->Text(), "567,5") << "Delete stuck at the group space";
  EXPECT_DOUBLE_EQ(static_cast<Double>(Edit->Value()), 567.5);
  PressKey(VK_HOME);
  PressKey(VK_RIGHT);
  TypeText("0");
  EXPECT_EQ(Edit->Text(), "5" + kNbsp + "067,5");
  EXPECT_EQ(Edit->SelStart(), 3);
  PressKey('A', {ssCtrl});
  TypeText("-12");
  EXPECT_EQ(Edit->Text(), "-12");
  EXPECT_DOUBLE_EQ(static_cast<Double>(Edit->Value()), -12.0);
  PressKey(VK_END);
  PressKey(VK_HOME, {ssShift});
  TypeText("3.25");
  EXPECT_EQ(Edit->Text(), "3,25");
}

// A product too big for a double, worked out on the calculator, is an
// error there: Enter leaves the editor's value as it was, never "INF".
TEST_F(NumberEditTest, ACalculatorResultBeyondADoubleIsNotTaken) {
  Edit->EditButton()->SetVisible(true);
  TypeText("42");
  PressAltKey(VK_DOWN);
  ASSERT_TRUE(Edit->CalculatorShown());
  AnsiString keys;
  for (Integer i = 0; i < 22; ++i)
    keys += "999999999999999*";
  TypeText(keys + "\r");
  EXPECT_FALSE(Edit->CalculatorShown());
  EXPECT_DOUBLE_EQ(static_cast<Double>(Edit->Value()), 42.0);
  EXPECT_EQ(Edit->Text(), "42");
}

// The wheel turned over the dropped calculator adds or takes one, leaves
// an entry's state as it is and does nothing to an error.
TEST_F(NumberEditTest, TheWheelOverTheCalculatorStepsItsValue) {
  Edit->EditButton()->SetVisible(true);
  Edit->EditButton()->SetStyle(ebsDropDownXo);
  Application->ProcessMessages();
  Edit->Clear();
  TypeText("10");
  PressAltKey(VK_DOWN);
  ASSERT_TRUE(Edit->CalculatorShown());
  TPopupCalculatorXo* calculator = Edit->PopupCalculator();
  QWidget* window = calculator->Handle();
  const QPoint middle = window->rect().center();
  auto wheel = [&](int notches) {
    SystemWheel(window, middle, notches);
    Application->ProcessMessages();
  };
  wheel(1);
  EXPECT_EQ(calculator->DisplayText(), "11");
  wheel(-1);
  wheel(-1);
  EXPECT_EQ(calculator->DisplayText(), "9");
  TypeText("5");
  EXPECT_EQ(calculator->DisplayText(), "5") << "the wheel's value took the digit";
  TypeText("/0\r");
  ASSERT_EQ(calculator->DisplayText(), "Error");
  wheel(1);
  EXPECT_EQ(calculator->DisplayText(), "Error");
  TypeText("\r");
  EXPECT_FALSE(Edit->CalculatorShown());
  EXPECT_DOUBLE_EQ(static_cast<Double>(Edit->Value()), 10.0);
}

// The calculator opened and closed by clicks on the drop-down button, fed
// "," and "." decimals and clicked on its keypad; a second click on the
// button and Tab close it without taking its value.
TEST_F(NumberEditTest, CalculatorByTheMouseWithCommaDecimals) {
  Edit->EditButton()->SetVisible(true);
  Edit->EditButton()->SetStyle(ebsDropDownXo);
  Application->ProcessMessages();
  Edit->Clear();
  TypeText("1234,5");
  auto clickButton = [this] {
    SystemClick(Form->Handle(), OnForm(OnButton()));
    Application->ProcessMessages();
  };
  clickButton();
  ASSERT_TRUE(Edit->CalculatorShown());
  EXPECT_EQ(Edit->PopupCalculator()->DisplayText(), "1234,5");
  TypeText("*2\r");
  EXPECT_EQ(Edit->PopupCalculator()->DisplayText(), "2469");
  TypeText("+0,25\r");
  EXPECT_EQ(Edit->PopupCalculator()->DisplayText(), "2469,25");
  TypeText("+0.25\r");
  EXPECT_EQ(Edit->PopupCalculator()->DisplayText(), "2469,5");
  TypeText("\r");
  EXPECT_FALSE(Edit->CalculatorShown());
  EXPECT_DOUBLE_EQ(static_cast<Double>(Edit->Value()), 2469.5);
  EXPECT_EQ(GetFocus(), Edit->Handle());
  clickButton();
  ASSERT_TRUE(Edit->CalculatorShown());
  TypeText("7");
  clickButton();
  EXPECT_FALSE(Edit->CalculatorShown());
  EXPECT_DOUBLE_EQ(static_cast<Double>(Edit->Value()), 2469.5);
  // 7 * 6, then "=" twice: the second is "Ok".
  clickButton();
  ASSERT_TRUE(Edit->CalculatorShown());
  TPopupCalculatorXo* calculator = Edit->PopupCalculator();
  auto press = [&](Integer tag) {
    TControl* key = calculator->Button(tag);
    ClickAt(calculator->Handle(), key->Left() + 4, key->Top() + 4);
  };
  press(1);
  press(10);
  press(9);
  press(23);
  EXPECT_EQ(calculator->DisplayText(), "42");
  press(23);
  EXPECT_FALSE(Edit->CalculatorShown());
  EXPECT_DOUBLE_EQ(static_cast<Double>(Edit->Value()), 42.0);
  EXPECT_EQ(GetFocus(), Edit->Handle());
  clickButton();
  TypeText("5");
  PressKey(VK_TAB);
  EXPECT_FALSE(Edit->CalculatorShown());
  EXPECT_DOUBLE_EQ(static_cast<Double>(Edit->Value()), 42.0);
}

// The keypad's functions clicked by the mouse on the calculator dropped
// down under an amount on a modally shown form, and typed as keys: "%",
// square root, 1/x, +/-, the error and its clearing, the 15-digit limit;
// "=" on "Ok" hands the shown value to the amount.
TEST_F(NumberEditTest, CalculatorKeypadFunctionsByTheMouseAndKeys) {
  Edit->EditButton()->SetVisible(true);
  Edit->EditButton()->SetStyle(ebsDropDownXo);
  const TModalResult result = ShowModalWith([this] {
    auto open = [this] {
      SystemClick(Form->Handle(), OnForm(OnButton()));
      Application->ProcessMessages();
    };
    open();
    ASSERT_TRUE(Edit->CalculatorShown());
    TPopupCalculatorXo* calculator = Edit->PopupCalculator();
    // The keypad by the captions the user reads on it.
    auto click = [&](const char* caption) {
      static const struct {
        const char* caption;
        Integer tag;
      } keypad[] = {{"7", 1},    {"8", 2},  {"9", 3},  {"/", 4},    {"sqrt", 5}, {"C", 6},
                    {"4", 7},    {"5", 8},  {"6", 9},  {"*", 10},   {"%", 11},   {"1", 13},
                    {"2", 14},   {"3", 15}, {"-", 16}, {"1/x", 17}, {"<-", 18},  {"0", 19},
                    {"+/-", 20}, {".", 21}, {"+", 22}, {"=", 23}};
      for (const auto& k : keypad)
        if (AnsiString(k.caption) == caption) {
          TControl* key = calculator->Button(k.tag);
          ClickAt(calculator->Handle(), key->Left() + key->Width() / 2,
                  key->Top() + key->Height() / 2);
          return;
        }
      ADD_FAILURE() << "no key " << caption;
    };
    auto clicks = [&](std::initializer_list<const char*> captions) {
      click("C");
      for (const char* caption : captions)
        click(caption);
      return calculator->DisplayText();
    };
    EXPECT_EQ(clicks({"2", "0", "0", "+", "1", "0", "%"}), "220") << "10 % of 200 added";
    EXPECT_EQ(clicks({"5", "0", "*", "1", "0", "%"}), "5");
    EXPECT_EQ(clicks({"1", "6", "sqrt"}), "4");
    EXPECT_EQ(clicks({"8", "1/x"}), "0,125");
    EXPECT_EQ(clicks({"1", "2", "+/-"}), "-12");
    EXPECT_EQ(clicks({"4", "+/-", "<-"}), "0") << "Backspace on a minus and one digit";
    EXPECT_EQ(clicks({"1", ".", ".", "5"}), "1,5") << "a second decimal point";
    EXPECT_EQ(clicks({"7", "+", "5", "=", ".", "5"}), "0,5") << "a point on a fresh result";
    EXPECT_EQ(
        clicks({"9", "9", "9", "9", "9", "9", "9", "9", "9", "9", "9", "9", "9", "9", "9", "9"}),
        "999999999999999")
        << "the 16th digit";
    EXPECT_EQ(clicks({"9", "+/-", "9", "9", "9", "9", "9", "9", "9", "9", "9", "9", "9", "9", "9",
                      "9", "9"}),
              "-999999999999999")
        << "with a minus sixteen characters";
    for (const char* fn : {"1/x", "sqrt"}) {
      SCOPED_TRACE(fn);
      EXPECT_EQ(clicks({"0"}), "0");
      if (AnsiString(fn) == "sqrt") {
        click("4");
        click("+/-");
      }
      click(fn);
      EXPECT_EQ(calculator->DisplayText(), "Error");
      click("7");
      click("+");
      EXPECT_EQ(calculator->DisplayText(), "Error") << "keys were taken in the error";
      click("C");
      EXPECT_EQ(calculator->DisplayText(), "0");
    }
    // The same by keys typed in the amount, which hands them to the
    // calculator: Latin letters for the functions, Delete clears.
    const struct {
      const char* keys;
      const char* shown;
    } typed[] = {{"200+10%", "220"}, {"81s", "9"}, {"4r", "0,25"}, {"3i", "-3"}, {"2i s", "Error"}};
    for (const auto& t : typed) {
      SCOPED_TRACE(t.keys);
      PressKey(VK_DELETE);
      ASSERT_TRUE(Edit->CalculatorShown());
      EXPECT_EQ(calculator->DisplayText(), "0") << "Delete did not clear";
      TypeText(t.keys);
      EXPECT_EQ(calculator->DisplayText(), t.shown);
    }
    PressKey(VK_DELETE);
    TypeText("50*10%");
    ASSERT_EQ(calculator->DisplayText(), "5");
    click("=");
    EXPECT_FALSE(Edit->CalculatorShown()) << "\"Ok\" did not close the calculator";
    EXPECT_DOUBLE_EQ(static_cast<Double>(Edit->Value()), 5.0);
    EXPECT_EQ(GetFocus(), Edit->Handle());
  });
  EXPECT_EQ(result, mrCancel);
}

// A press elsewhere on the card closes the open calculator without taking
// its value: on the form's background and on another field, which then has
// the keyboard.
TEST_F(NumberEditTest, APressElsewhereClosesTheCalculatorWithoutTakingIt) {
  Edit->EditButton()->SetVisible(true);
  Edit->EditButton()->SetStyle(ebsDropDownXo);
  // The other field where the calculator does not cover it: the user
  // presses on what he sees of it.
  Other->SetLeft(Form->ClientWidth() - Other->Width() - 10);
  const TModalResult result = ShowModalWith([this] {
    TypeText("12");
    for (const bool onOther : {false, true}) {
      SCOPED_TRACE(onOther ? "on another field" : "on the background");
      if (!Edit->Focused())
        PressKey(VK_TAB, {ssShift});
      PressAltKey(VK_DOWN);
      ASSERT_TRUE(Edit->CalculatorShown());
      TypeText("*3");
      const TPoint at =
          onOther ? Other->ClientToScreen(Point(5, 5)) : Form->ClientToScreen(Point(300, 200));
      SystemClick(Form->Handle(), OnForm(at));
      Application->ProcessMessages();
      EXPECT_FALSE(Edit->CalculatorShown());
      EXPECT_DOUBLE_EQ(static_cast<Double>(Edit->Value()), 12.0);
      EXPECT_TRUE(Form->Visible());
      if (onOther) {
        EXPECT_TRUE(Other->Focused());
      }
    }
  });
  EXPECT_EQ(result, mrCancel);
}

// A currency amount without a display format: groups while typed, shows
// in roubles when left, and in the edit format when entered again.
TEST_F(NumberEditTest, CurrencyAmountGroupsWhileTypedAndShowsRoubles) {
  Edit->SetCurrency(true);
  Edit->Clear();
  TypeText("1234567.5");
  EXPECT_EQ(Edit->Text(), "1" + kNbsp + "234" + kNbsp + "567,5");
  PressKey(VK_TAB);
  ASSERT_TRUE(Other->Focused());
  EXPECT_EQ(Edit->Text(), "1" + kNbsp + "234" + kNbsp + "567,50 р."_a);
  PressKey(VK_TAB, {ssShift});
  ASSERT_TRUE(Edit->Focused());
  EXPECT_EQ(Edit->Text(), "1" + kNbsp + "234" + kNbsp + "567,50");
  EXPECT_DOUBLE_EQ(static_cast<Double>(Edit->Value()), 1234567.5);
}

// The amount of a book entry on the ledger database, as the entry card sets
// it up (its range and display format): the wheel steps it, a value past
// the range is clamped on entry and stored clamped, Shift+wheel leaves it,
// and while the calculator is down the wheel turns the calculator's value.
class LedgerAmountTest : public NumberEditTest {
 protected:
  static void SetUpTestSuite() { Ledger = new LedgerDatabase(); }
  static void TearDownTestSuite() {
    delete Ledger;
    Ledger = nullptr;
  }
  void SetUp() override {
    NumberEditTest::SetUp();
    Book = std::make_unique<TpTRMDataSet>();
    Book->SetDatabase(Ledger->Database());
    Book->SetTransaction(Ledger->ReadTransaction());
    Book->SetUpdateTransaction(Ledger->WriteTransaction());
    Book->SelectSQL()->SetText("select NMR, SUMMA from ORVEK where NMR = 2001");
    Book->UpdateSQL()->SetText("update ORVEK set SUMMA = :SUMMA where NMR = :NMR");
    Book->Open();
    Source.SetDataSet(Book.get());
    Other->SetFocus();
    Edit->SetDataSource(&Source);
    Edit->SetDataField("SUMMA");
    Edit->SetMaxLength(11);
    Edit->SetDecimalPlaces(2);
    Edit->SetMaxValue(99999999.99);
    Edit->SetDisplayFormat("#######0.00");
    Edit->SetMinValue(-9999999.99);
    Edit->EditButton()->SetVisible(true);
    Edit->EditButton()->SetStyle(ebsDropDownXo);
  }
  void TearDown() override {
    Edit->SetDataSource(nullptr);
    Book.reset();
    Ledger->RollBackWrites();
    NumberEditTest::TearDown();
  }
  AnsiString StoredAmount() {
    auto query = Ledger->Query("select SUMMA from ORVEK where NMR = 2001");
    query->ExecQuery();
    return query->FieldByName("SUMMA")->AsString();
  }
  void Wheel(Integer notches, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    SystemWheel(Form->Handle(), OnForm(Edit->ClientToScreen(Point(20, 8))), notches, modifiers);
    Application->ProcessMessages();
  }

  static LedgerDatabase* Ledger;
  std::unique_ptr<TpTRMDataSet> Book;
  TDataSource Source;
};
LedgerDatabase* LedgerAmountTest::Ledger = nullptr;

TEST_F(LedgerAmountTest, WheelStepsAndEntriesAreClampedToTheRange) {
  const TModalResult result = ShowModalWith([this] {
    ASSERT_EQ(Edit->Text(), "10000,00");
    Wheel(1);
    Wheel(1);
    EXPECT_DOUBLE_EQ(static_cast<Double>(Edit->Value()), 10002.0) << "the wheel up";
    Wheel(-1);
    EXPECT_DOUBLE_EQ(static_cast<Double>(Edit->Value()), 10001.0) << "the wheel down";
    Wheel(1, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(static_cast<Double>(Edit->Value()), 10001.0) << "Shift+wheel stepped";

    // While the calculator is down the wheel turns its value, not the
    // amount's.
    SystemClick(Form->Handle(), OnForm(OnButton()));
    Application->ProcessMessages();
    ASSERT_TRUE(Edit->CalculatorShown());
    Wheel(1);
    EXPECT_EQ(Edit->PopupCalculator()->DisplayText(), "10002");
    EXPECT_DOUBLE_EQ(static_cast<Double>(Edit->Value()), 10001.0);
    PressKey(VK_ESCAPE);
    ASSERT_FALSE(Edit->CalculatorShown());
    EXPECT_TRUE(Form->Visible());

    PressKey('A', {ssCtrl});
    TypeText("123456789");
    EXPECT_DOUBLE_EQ(static_cast<Double>(Edit->Value()), 99999999.99) << "above the range";
    PressKey(VK_TAB);
    EXPECT_EQ(Edit->Text(), "99999999,99");
    Book->Post();
    EXPECT_EQ(StoredAmount(), "99999999,99");

    PressKey(VK_TAB, {ssShift});
    ASSERT_TRUE(Edit->Focused());
    PressKey('A', {ssCtrl});
    TypeText("-12345678,5");
    EXPECT_DOUBLE_EQ(static_cast<Double>(Edit->Value()), -9999999.99) << "below the range";
    // The wheel at the top of the range stays there.
    PressKey('A', {ssCtrl});
    TypeText("99999999");
    Wheel(1);
    Wheel(1);
    EXPECT_DOUBLE_EQ(static_cast<Double>(Edit->Value()), 99999999.99);
    PressKey(VK_TAB);
    Book->Post();
    EXPECT_EQ(StoredAmount(), "99999999,99");
  });
  EXPECT_EQ(result, mrCancel);
}
// A pasted number beyond what a double holds is rolled back as any text
// that makes no number: the value stays finite and the text never shows an
// infinity.
TEST_F(NumberEditTest, APastedNumberBeyondADoubleIsRolledBack) {
  for (const char* pasted : {"1e999", "-5E400", "2e308"}) {
    Edit->SetFocus();
    Edit->Clear();
    TypeText("42");
    Clipboard()->SetAsText(pasted);
    Edit->SelectAll();
    PressKey('V', {ssCtrl});
    EXPECT_EQ(Edit->Text(), "42") << pasted;
    EXPECT_DOUBLE_EQ(static_cast<Double>(Edit->Value()), 42.0) << pasted;
    Other->SetFocus();
    EXPECT_EQ(Edit->Text(), "42") << pasted;
  }
}

// What a form stores of an unbound number editor: its published settings
// and its own value, each read back into a new editor.
TEST_F(NumberEditTest, ItsPublishedSettingsGoWithTheForm) {
  Edit->SetDecimalPlaces(3);
  Edit->SetDisplayFormat("#,##0.000");
  Edit->SetIncrement(0.5);
  Edit->SetMinValue(1);
  Edit->SetMaxValue(500);
  Edit->SetValue(12.25);
  const AnsiString names = StoredPropertyNames(Edit);
  for (const char* name :
       {"DecimalPlaces", "DisplayFormat", "Increment", "MinValue", "MaxValue", "Value"})
    EXPECT_NE(names.find(AnsiString(name) + " "), AnsiString::npos) << name << " in " << names;
  auto* loaded = Add<TDBNumberEditXo>(10, 110, 160, 22);
  ReloadStoredProperties(Edit, loaded);
  EXPECT_EQ(loaded->DecimalPlaces(), 3u);
  EXPECT_EQ(loaded->DisplayFormat(), "#,##0.000");
  EXPECT_DOUBLE_EQ(static_cast<Double>(loaded->Increment()), 0.5);
  EXPECT_DOUBLE_EQ(static_cast<Double>(loaded->MinValue()), 1.0);
  EXPECT_DOUBLE_EQ(static_cast<Double>(loaded->MaxValue()), 500.0);
  EXPECT_EQ(VarToStr(loaded->Value()), "12,25");
  EXPECT_EQ(loaded->Text(), "12,250");
}

}  // namespace
