#include "grid/editors/CalculatorXo.h"

#include <gtest/gtest.h>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/ui/Clipboard.h"

namespace {

// Runs keys through CalcKey; "\r" is Enter, "\b" Backspace, "\x1b" Esc.
void Type(TCalculatorXo& calculator, const std::string& keys) {
  for (char key : keys)
    calculator.CalcKey(key);
}

// The Russian decimal comma for the lifetime of the guard.
class RussianSeparator {
 public:
  RussianSeparator() : FSaved(FormatSettings.DecimalSeparator) {
    FormatSettings.DecimalSeparator = ',';
  }
  ~RussianSeparator() { FormatSettings.DecimalSeparator = FSaved; }

 private:
  char FSaved;
};

TEST(CalculatorXoTest, KeySequences) {
  RussianSeparator comma;
  struct Case {
    const char* keys;
    const char* display;
    const char* equalCaption;
  };
  const Case cases[] = {
      {"7+5=", "12", "Ok"},
      {"7+5==", "12", "Ok"},
      {"7+5", "5", "="},
      {"0+5", "5", "Ok"},
      {"2+3*4=", "20", "Ok"},
      {"200+10%", "220", "Ok"},
      {"200+10%=", "220", "Ok"},
      {"50*10%", "5", "Ok"},
      {"100-30%", "70", "Ok"},
      {"1/3=", "0,333333333333333", "Ok"},
      {"1,5*2=", "3", "Ok"},
      {"7*+2=", "9", "Ok"},
      {"9999999999999999", "999999999999999", "Ok"},
      {"9I999999999999999", "-999999999999999", "Ok"},
      {"..", "0,", "Ok"},
      {"7+5=.5", "0,5", "Ok"},
      {"5I\b", "0", "Ok"},
      {"123\b", "12", "Ok"},
      {"16S", "4", "Ok"},
      {"4R", "0,25", "Ok"},
      {"2/0=", "Error", "Ok"},
      {"0R", "Error", "Ok"},
      {"4IS", "Error", "Ok"},
      {"0R5+\x1b", "Error", "Ok"},
      {"0R5C", "0", "Ok"},
      {"12\x1b", "0", "Ok"},
      {"8+2\r", "10", "Ok"},
  };
  for (const Case& c : cases) {
    TCalculatorXo calculator(nullptr);
    Type(calculator, c.keys);
    EXPECT_EQ(calculator.DisplayText(), c.display) << c.keys;
    EXPECT_EQ(calculator.spEqual()->Caption(), c.equalCaption) << c.keys;
  }
}

TEST(CalculatorXoTest, ErrorStateLeavesOnlyByClearing) {
  TCalculatorXo calculator(nullptr);
  Type(calculator, "6/0=");
  EXPECT_EQ(calculator.Status(), csError);
  EXPECT_EQ(calculator.DisplayValue(), 0);
  Type(calculator, "123+R\x1b");
  EXPECT_EQ(calculator.DisplayText(), "Error");
  Word del = VK_DELETE;
  calculator.Perform(WM_KEYDOWN, del, 0);
  EXPECT_EQ(calculator.Status(), csValid);
  EXPECT_EQ(calculator.DisplayText(), "0");
}

TEST(CalculatorXoTest, ButtonsSendTheirKeys) {
  TCalculatorXo calculator(nullptr);
  for (Integer tag : {13, 19, 22, 14, 23}) {  // 1 0 + 2 =
    TSpeedButtonXo* button = calculator.Button(tag);
    ASSERT_NE(button, nullptr);
    button->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(3, 3));
    button->Perform(WM_LBUTTONUP, 0, MakeLParam(3, 3));
  }
  EXPECT_EQ(calculator.DisplayText(), "12");
  EXPECT_EQ(calculator.Button(23), calculator.spEqual());
  // The tall "C" covers "Cancel", in its lower half too.
  TSpeedButtonXo* clear = calculator.Button(6);
  const TPoint lowerHalf(clear->Left() + clear->Width() / 2,
                         clear->Top() + clear->Height() * 3 / 4);
  EXPECT_EQ(calculator.ControlAtPos(lowerHalf, false), clear);
}

TEST(CalculatorXoTest, ClipboardCopyAndPaste) {
  RussianSeparator comma;
  TCalculatorXo calculator(nullptr);
  Type(calculator, "12,5\x03");
  EXPECT_EQ(Clipboard()->AsText(), "12,5");
  Clipboard()->SetAsText("  42,25 ");
  calculator.CalcKey(22);
  EXPECT_EQ(calculator.DisplayText(), "42,25");
  Clipboard()->SetAsText("сорок"_a);
  EXPECT_THROW(calculator.CalcKey(22), EConvertError);
  EXPECT_EQ(calculator.DisplayText(), "42,25");
}

// A result or a pasted number beyond what a double holds is an error, as
// a division by zero: the value handed on is never an infinity.
TEST(CalculatorXoTest, AResultBeyondADoubleIsAnError) {
  RussianSeparator comma;
  for (const char* pasted : {"1e300", "1e999"}) {
    SCOPED_TRACE(pasted);
    TPopupCalculatorXo calculator(nullptr);
    Clipboard()->SetAsText(pasted);
    Type(calculator, "1\x16*1\x16=");
    EXPECT_EQ(calculator.DisplayText(), "Error");
    EXPECT_EQ(VarType(static_cast<ICalculatorValueXo&>(calculator).GetValue()), varError);
  }
}

// An owner that records how its drop-down closed.
class TCalculatorOwner : public TComponent, public IDropDownOwnerXo {
 public:
  TCalculatorOwner() : TComponent(nullptr) {}
  void CloseUp(bool accept) override { Closes.push_back(accept); }
  std::vector<bool> Closes;
};

TEST(PopupCalculatorXoTest, EnterComputesThenAcceptsAndEscCancels) {
  TCalculatorOwner owner;
  auto* popup = new TPopupCalculatorXo(&owner);
  ICalculatorValueXo* value = popup;
  value->SetValue(2);
  EXPECT_TRUE(value->IsOkShown());
  Type(*popup, "+3");
  EXPECT_FALSE(value->IsOkShown());
  popup->CalcKey('\r');
  EXPECT_EQ(popup->DisplayText(), "5");
  EXPECT_TRUE(owner.Closes.empty());
  popup->CalcKey('\r');
  EXPECT_EQ(owner.Closes, std::vector<bool>{true});
  EXPECT_EQ(VarType(value->GetValue()), varDouble);
  EXPECT_EQ(static_cast<Double>(value->GetValue()), 5.0);

  Word esc = VK_ESCAPE;
  popup->Perform(WM_KEYDOWN, esc, 0);
  EXPECT_EQ(owner.Closes, (std::vector<bool>{true, false}));
  popup->Perform(WM_DROPDOWN_CLOSEUP, 0, 0);
  EXPECT_EQ(owner.Closes, (std::vector<bool>{true, false, false}));

  value->SetValue(0);
  popup->CalcKey('R');
  EXPECT_EQ(VarType(value->GetValue()), varError);
  value->SetFlat(false);
  EXPECT_FALSE(popup->Button(7)->Flat());
}

}  // namespace
