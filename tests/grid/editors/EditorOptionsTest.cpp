// The edit and the combo box in the options a form may give them beyond the
// ledger's own settings: wrapped text, right alignment, right-to-left
// reading, a password, tabs taken as text, and key lists shorter than the
// items. Keys and the pointer go through the window system as the user
// gives them; what shows is read from the drawn control.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>

#include "grid/editors/DBComboBoxXo.h"
#include "grid/editors/DBCtrlsXo.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/ui/Hints.h"
#include "platform/ui/Menus.h"
#include "tests/grid/editors/FocusedEditFixture.h"
#include "tests/platform/ui/RenderHelper.h"

namespace {

struct EditOptionsTest : FocusedEditFixture<TDBEditXo> {
  // A new edit in place of the fixture's, so that settings read when its
  // window is made take effect.
  void Remake(bool wrap, TAlignment alignment, TBiDiMode bidi) {
    delete Edit;
    Edit = Add<TDBEditXo>(10, 10, 160, wrap ? 44 : 22);
    Edit->SetAutoSize(false);
    Edit->SetWordWrap(wrap);
    Edit->SetAlignment(alignment);
    Edit->SetBiDiMode(bidi);
    Edit->SetTabOrder(0);
    Application->ProcessMessages();
  }
  // Which half of the client area holds the drawn text: "left", "right",
  // "both" or "none".
  std::string TextSide() {
    const QImage shot = RenderControl(Edit);
    const int border = (shot.width() - Edit->ClientWidth()) / 2;
    const QImage image = shot.copy(border, border, Edit->ClientWidth(), Edit->ClientHeight());
    const int half = image.width() / 2;
    const bool left = CountDarkPixels(image, QRect(0, 0, half, image.height())) > 0;
    const bool right = CountDarkPixels(image, QRect(half, 0, half, image.height())) > 0;
    return left && right ? "both" : left ? "left" : right ? "right" : "none";
  }
};

// Entering by the keyboard selects the whole text, so that typing replaces
// it: also in an edit that wraps its text, as a reference card's name,
// filled from the short name, is entered by Tab.
TEST_F(EditOptionsTest, EnteringByTabSelectsTheWholeTextAlsoWhenWrapping) {
  for (bool wrap : {false, true}) {
    SCOPED_TRACE(wrap ? "wrapping" : "one line");
    Remake(wrap, taLeftJustify, bdLeftToRight);
    Edit->SetText("Ромашка"_a);
    Other->SetFocus();
    Application->ProcessMessages();
    PressKey(VK_TAB, {ssShift});
    ASSERT_TRUE(Edit->Focused());
    EXPECT_EQ(Edit->SelLength(), 7);
    TypeText("ООО \"Ромашка\""_a);
    EXPECT_EQ(Edit->Text(), "ООО \"Ромашка\""_a);
  }
}

// A wrapping edit takes its alignment in its window: right-justified text
// stands at the right, focused or not.
TEST_F(EditOptionsTest, AWrappingEditShowsItsTextRightJustified) {
  Remake(true, taRightJustify, bdLeftToRight);
  Edit->SetText("12345");
  Edit->SetFocus();
  EXPECT_EQ(TextSide(), "right") << "focused";
  Other->SetFocus();
  EXPECT_EQ(TextSide(), "right") << "unfocused";
  // Set on a shown edit too.
  Edit->SetAlignment(taLeftJustify);
  EXPECT_EQ(TextSide(), "left");
  Edit->SetAlignment(taRightJustify);
  EXPECT_EQ(TextSide(), "right");
}

// Under right-to-left reading a left-justified text stands at the right,
// focused or not, wrapping or not.
TEST_F(EditOptionsTest, RightToLeftReadingShowsTheTextFromTheRight) {
  for (bool wrap : {false, true}) {
    SCOPED_TRACE(wrap ? "wrapping" : "one line");
    Remake(wrap, taLeftJustify, bdRightToLeft);
    Edit->SetText("12345");
    Other->SetFocus();
    EXPECT_EQ(TextSide(), "right") << "unfocused";
    Edit->SetFocus();
    EXPECT_EQ(TextSide(), "right") << "focused";
  }
}

// A password cut by the edit's width is never shown in clear by the tool
// tip that shows other cut texts whole.
TEST_F(EditOptionsTest, AToolTipNeverShowsAPassword) {
  InstallMenuHooks();
  Application->SetHintPause(10);
  Edit->SetTooltips(true);
  Edit->SetPasswordChar('*');
  const AnsiString secret = "секретный-пароль-"_a + AnsiString(40, '7');
  const TModalResult result = ShowModalWith([&] {
    Edit->SetText(secret);
    Other->SetFocus();
    CancelHint();
    SystemMouse(Form->Handle(), QEvent::MouseMove, OnForm(Form->ClientToScreen(Point(300, 200))));
    SystemMouse(Form->Handle(), QEvent::MouseMove, OnForm(OnText()));
    QElapsedTimer waited;
    waited.start();
    while (!ActiveHintWindow() && waited.elapsed() < 1500) {
      Application->ProcessMessages();
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    const AnsiString shown = ActiveHintWindow() ? ActiveHintWindow()->Caption() : AnsiString();
    EXPECT_EQ(shown.find("секрет"_a), AnsiString::npos) << "the tool tip shows the password";
    CancelHint();
  });
  EXPECT_EQ(result, mrCancel);
}

// With WantTabs the Tab key stays in the edit: a wrapping edit puts the tab
// into its text, a one-line edit, as the window system's one-line edit,
// takes no tab character.
TEST_F(EditOptionsTest, WantTabsKeepsTheTabKeyInTheEdit) {
  for (bool wrap : {false, true}) {
    SCOPED_TRACE(wrap ? "wrapping" : "one line");
    Remake(wrap, taLeftJustify, bdLeftToRight);
    Edit->SetWantTabs(true);
    Edit->SetFocus();
    TypeText("a");
    PressKey(VK_TAB);
    EXPECT_TRUE(Edit->Focused());
    EXPECT_EQ(Edit->Text(), wrap ? "a\t" : "a");
  }
}

void SetLines(TStrings* strings, std::initializer_list<AnsiString> lines) {
  strings->BeginUpdate();
  strings->Clear();
  for (const AnsiString& line : lines)
    strings->Add(line);
  strings->EndUpdate();
}

using ComboOptionsTest = FocusedEditFixture<TDBComboBoxXo>;

// In a wrapping combo box Up and Down step through the items only while the
// whole text is selected; with the caret in the text they move the caret.
TEST_F(ComboOptionsTest, AWrappingComboStepsOnlyWithTheWholeTextSelected) {
  Edit->SetAutoSize(false);
  Edit->SetHeight(44);
  Edit->SetWordWrap(true);
  SetLines(Edit->Items(), {"Январь"_a, "Февраль"_a, "Март"_a});
  Edit->SetFocus();
  Edit->SetItemIndex(1);
  Edit->SetSelStart(2);
  Edit->SetSelLength(0);
  PressKey(VK_DOWN);
  EXPECT_EQ(Edit->ItemIndex(), 1);
  EXPECT_EQ(Edit->Text(), "Февраль"_a);
  Edit->SelectAll();
  PressKey(VK_DOWN);
  EXPECT_EQ(Edit->ItemIndex(), 2);
}

// Items beyond the keys are no items of a key-mode box: its list does not
// offer them, so the last row picked by Ctrl+End and Enter is the last key's
// item and the value stays a key.
TEST_F(ComboOptionsTest, TheListOffersOnlyItemsThatHaveAKey) {
  SetLines(Edit->Items(), {"Доход"_a, "Расход"_a, "Прочее"_a});
  SetLines(Edit->KeyItems(), {"1", "2"});
  Edit->SetValue("1");
  Edit->SetFocus();
  PressAltKey(VK_DOWN);
  ASSERT_TRUE(Edit->ListShown());
  EXPECT_EQ(Edit->PopupList()->Count(), 2);
  PressKey(VK_END, {ssCtrl});
  PressKey(VK_RETURN);
  EXPECT_FALSE(Edit->ListShown());
  EXPECT_EQ(VarToStr(Edit->Value()), "2");
  EXPECT_EQ(Edit->Text(), "Расход"_a);
}

// Items refilled by the program while the list is down (an OnChange that
// keeps the items beginning with the text): the open list follows them, so
// it never paints or picks a row that is gone.
TEST_F(ComboOptionsTest, TheOpenListFollowsItemsRefilledWhileItIsDown) {
  SetLines(Edit->Items(), {"Альфа"_a, "Бета"_a, "Гамма"_a, "Дельта"_a});
  Edit->OnChange = [this](TObject*) {
    if (Edit->Items()->Count() > 1)
      SetLines(Edit->Items(), {"Гамма"_a});
  };
  Edit->SetFocus();
  PressAltKey(VK_DOWN);
  ASSERT_TRUE(Edit->ListShown());
  PressKey(VK_END, {ssCtrl});
  TypeText("г"_a);
  EXPECT_EQ(Edit->PopupList()->Count(), 1);
  EXPECT_NO_THROW(RenderControl(Edit->PopupList()));
  PressKey(VK_DOWN);
  PressKey(VK_DOWN);
  PressKey(VK_RETURN);
  EXPECT_FALSE(Edit->ListShown());
  EXPECT_EQ(Edit->Text(), "Гамма"_a);
}

}  // namespace
