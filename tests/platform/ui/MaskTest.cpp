#include <gtest/gtest.h>

#include <memory>

#include "UiTestControls.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Mask.h"

namespace {

void TypeMaskText(const AnsiString& text) {
  for (const char c : text)
    PostMessage(GetFocus(), WM_CHAR, static_cast<unsigned char>(c), 1);
  Application->ProcessMessages();
}

struct MaskForm {
  std::unique_ptr<TForm> Form;
  TMaskEdit* Mask;
  TEdit* Other;
  TButton* Cancel;

  explicit MaskForm(const AnsiString& editMask) : Form(TCustomForm::Create<TForm>(nullptr)) {
    Mask = new TMaskEdit(Form.get());
    Mask->SetParent(Form.get());
    Mask->SetEditMask(editMask);
    Other = new TEdit(Form.get());
    Other->SetParent(Form.get());
    Other->SetTop(40);
    Cancel = new TButton(Form.get());
    Cancel->SetParent(Form.get());
    Cancel->SetTop(80);
    Cancel->SetCancel(true);
    Cancel->SetModalResult(mrCancel);
    Form->Show();
    Mask->SetFocus();
    Application->ProcessMessages();
  }
};

}  // namespace

TEST(MaskTest, FormatMaskTextAndTheTextOfAnEditText) {
  const char oldDate = FormatSettings.DateSeparator;
  FormatSettings.DateSeparator = '.';
  struct Case {
    const char* mask;
    const char* value;
    const char* formatted;
  };
  for (const Case c : {
           Case{"!99.99.9999;1; ", "", "  .  .    "},
           Case{"!99/99/9999;1;_", "15.03.2024", "15.03.2024"},
           Case{"000\\-000;0;*", "123456", "123-456"},
           Case{"000\\-000;0;*", "12", "12 -   "},
           Case{"!000;0;_", "12", " 12"},
           Case{"9999", "20", "20  "},
           Case{"(999)000;1;_", "(12)345", "(12 )345"},
       })
    EXPECT_EQ(FormatMaskText(c.mask, c.value), c.formatted) << c.mask << " / " << c.value;
  FormatSettings.DateSeparator = oldDate;

  EXPECT_TRUE(MaskGetMaskSave("99;1;_"));
  EXPECT_FALSE(MaskGetMaskSave("99;0;_"));
  EXPECT_EQ(MaskGetMaskBlank("99;1; "), ' ');
  EXPECT_EQ(MaskGetMaskBlank("99"), '_');
  // An escaped semicolon is a literal of the mask.
  EXPECT_EQ(FormatMaskText("9\\;9;0", "12"), "1;2");

  const TParsedMask mask = TParsedMask::Parse("99.99.9999;1;_");
  EXPECT_EQ(mask.TextOf("15.__.____"), "15.  .    ");
  EXPECT_EQ(TParsedMask::Parse("99.99.9999;0;_").TextOf("15.03.____"), "1503");
  EXPECT_EQ(TParsedMask::Parse("!9999;0;_").TextOf("__12"), "12");
}

TEST(MaskTest, TypingFillsPlacesAndRefusesWhatTheMaskForbids) {
  const char oldDate = FormatSettings.DateSeparator;
  FormatSettings.DateSeparator = '.';
  MaskForm f("!99/99/9999;1;_");
  TMaskEdit* e = f.Mask;
  EXPECT_EQ(e->EditText(), "__.__.____");
  EXPECT_EQ(e->Text(), "  .  .    ");
  // Entering selects everything; a digit replaces the first place and the
  // caret steps over the literal.
  EXPECT_EQ(e->SelLength(), 10);
  TypeMaskText("15");
  EXPECT_EQ(e->EditText(), "15.__.____");
  EXPECT_EQ(e->SelStart(), 3);
  EXPECT_EQ(e->SelLength(), 1);
  // A letter is refused; typing the literal at the caret steps over it.
  TypeMaskText("x0");
  EXPECT_EQ(e->EditText(), "15.0_.____");
  TypeMaskText("3.2024");
  EXPECT_EQ(e->EditText(), "15.03.2024");
  EXPECT_EQ(e->Text(), "15.03.2024");
  EXPECT_EQ(e->SelStart(), 10);
  // Nothing is left to type into.
  TypeMaskText("9");
  EXPECT_EQ(e->EditText(), "15.03.2024");

  // Backspace and Delete blank places without moving the others.
  PressKey(VK_BACK);
  EXPECT_EQ(e->EditText(), "15.03.202_");
  PressKey(VK_HOME);
  PressKey(VK_RIGHT);
  EXPECT_EQ(e->SelStart(), 1);
  PressKey(VK_DELETE);
  EXPECT_EQ(e->EditText(), "1_.03.202_");
  PressKey(VK_RIGHT);
  EXPECT_EQ(e->SelStart(), 3);
  PressKey(VK_LEFT);
  EXPECT_EQ(e->SelStart(), 1);
  EXPECT_EQ(e->SelLength(), 1);
  FormatSettings.DateSeparator = oldDate;

  // Case conversion, letters and required places.
  MaskForm g(">LL<ll-00;0;_");
  TypeMaskText("abCD1299");
  EXPECT_EQ(g.Mask->EditText(), "ABcd-12");
  EXPECT_EQ(g.Mask->Text(), "ABcd12");
}

TEST(MaskTest, ClipboardOperationsKeepTheMask) {
  MaskForm f("000\\-000;1;_");
  TMaskEdit* e = f.Mask;
  Clipboard()->SetAsText("123-456");
  PressKey(VK_INSERT, {ssShift});
  EXPECT_EQ(e->EditText(), "123-456");
  // Pasting stops at the first character a place refuses.
  e->SetText("");
  Clipboard()->SetAsText("12a45");
  e->SelectAll();
  PressKey('V', {ssCtrl});
  EXPECT_EQ(e->EditText(), "12_-___");
  // Cut blanks the selected places and copies the shown text.
  e->SetText("123-456");
  e->SetSelStart(2);
  e->SetSelLength(3);
  PressKey('X', {ssCtrl});
  EXPECT_EQ(Clipboard()->AsText(), "3-4");
  EXPECT_EQ(e->EditText(), "12_-_56");
  PressKey('Z', {ssCtrl});
  EXPECT_EQ(e->EditText(), "123-456");
}

TEST(MaskTest, ValidationAndEscape) {
  MaskForm f("0000;1;_");
  TMaskEdit* e = f.Mask;
  // An untouched incomplete mask lets the focus go.
  f.Other->SetFocus();
  EXPECT_TRUE(f.Other->Focused());

  e->SetFocus();
  TypeMaskText("20");
  try {
    e->ValidateEdit();
    ADD_FAILURE() << "no error for an incomplete mask";
  } catch (const EDBEditError& error) {
    EXPECT_EQ(error.Message(), "Invalid input value.  Use escape key to abandon changes");
  }
  EXPECT_EQ(e->SelStart(), 2);
  // Leaving raises and keeps the focus in the edit.
  EXPECT_THROW(f.Other->SetFocus(), EDBEditError);
  EXPECT_TRUE(e->Focused());

  // Escape in a modified masked edit restores the entered text and does
  // not reach the cancel button.
  int cancels = 0;
  f.Cancel->OnClick = [&](TObject*) { ++cancels; };
  PressKey(VK_ESCAPE);
  EXPECT_EQ(e->EditText(), "____");
  EXPECT_FALSE(e->Modified());
  EXPECT_EQ(cancels, 0);
  PressKey(VK_ESCAPE);
  EXPECT_EQ(cancels, 1);

  TypeMaskText("2024");
  EXPECT_NO_THROW(e->ValidateEdit());
  f.Other->SetFocus();
  EXPECT_TRUE(f.Other->Focused());
  EXPECT_EQ(e->Text(), "2024");
}

// A click into an empty masked edit, wherever it falls, focuses it with the
// caret at the first place, so that a typed number fills the mask from its
// start; in a filled text the click keeps its place.
TEST(MaskTest, ClickIntoAnEmptyMaskStartsAtTheFirstPlace) {
  MaskForm f("999999999");
  f.Other->SetFocus();
  const Integer middle = f.Mask->ClientWidth() / 2;
  RealClickAt(f.Mask->Handle(), middle, f.Mask->ClientHeight() / 2);
  Application->ProcessMessages();
  EXPECT_TRUE(f.Mask->Focused());
  EXPECT_EQ(f.Mask->SelStart(), 0);
  TypeMaskText("770101001");
  EXPECT_EQ(f.Mask->Text(), "770101001");

  f.Other->SetFocus();
  RealClickAt(f.Mask->Handle(), middle, f.Mask->ClientHeight() / 2);
  Application->ProcessMessages();
  EXPECT_GT(f.Mask->SelStart(), 0);
}

TEST(MaskTest, EditCanModifyAndReadOnlyGuardTheText) {
  class TGuardedEdit : public TMaskEdit {
   public:
    using TMaskEdit::TMaskEdit;
    bool Allow = false;

   protected:
    bool EditCanModify() override { return Allow; }
  };
  std::unique_ptr<TForm> form(TCustomForm::Create<TForm>(nullptr));
  auto* e = new TGuardedEdit(form.get());
  e->SetParent(form.get());
  e->SetEditMask("9999;1;_");
  form->Show();
  e->SetFocus();
  TypeMaskText("12");
  EXPECT_EQ(e->EditText(), "____");
  e->Allow = true;
  TypeMaskText("12");
  EXPECT_EQ(e->EditText(), "12__");
  e->SetReadOnly(true);
  PressKey(VK_BACK);
  TypeMaskText("3");
  EXPECT_EQ(e->EditText(), "12__");
  // Without a mask the edit is a plain edit.
  e->SetReadOnly(false);
  e->SetEditMask("");
  EXPECT_EQ(e->Text(), "12  ");
  e->SetText("free text");
  EXPECT_EQ(e->Text(), "free text");
}
