#include "grid/editors/DBComboBoxXo.h"

#include <gtest/gtest.h>

#include "db/dataset/pTRMDataSet.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/ui/Clipboard.h"
#include "tests/grid/editors/FocusedEditFixture.h"
#include "tests/grid/editors/ScreenDrag.h"
#include "tests/platform/data/DataTestSupport.h"
#include "tests/platform/ui/RenderHelper.h"
#include "tests/support/LedgerDatabase.h"

namespace {

void SetLines(TStrings* strings, std::initializer_list<AnsiString> lines) {
  WithUpdate(*strings, [&] {
    strings->Clear();
    for (const AnsiString& line : lines)
      strings->Add(line);
  });
}

using ComboTest = FocusedEditFixture<TDBComboBoxXo>;

// The top of the control on the screen, its border included.
Integer ScreenTop(TControl* control) {
  return control->Parent()->ClientToScreen(Point(control->Left(), control->Top())).Y;
}

TEST_F(ComboTest, KeyModeShowsTheItemOfTheKey) {
  SetLines(Edit->Items(), {"A", "B", "C"});
  SetLines(Edit->KeyItems(), {"1", "2"});
  EXPECT_TRUE(Edit->KeyMode());
  EXPECT_EQ(Edit->ItemCount(), 2);
  EXPECT_EQ(Edit->Cursor(), crArrow);

  Edit->SetValue(2);
  EXPECT_EQ(Edit->Text(), "B");
  EXPECT_EQ(Edit->ItemIndex(), 1);
  EXPECT_EQ(VarToStr(Edit->Value()), "2");

  // C lies beyond the keys, so neither its text nor a third key selects it.
  Edit->SetText("C");
  EXPECT_EQ(Edit->Text(), "B");
  Edit->SetValue("3");
  EXPECT_EQ(Edit->Text(), "");
  EXPECT_EQ(Edit->ItemIndex(), -1);

  // Texts ignore case, keys respect it.
  SetLines(Edit->KeyItems(), {"a", "b"});
  Edit->SetText("b");
  EXPECT_EQ(Edit->Text(), "B");
  EXPECT_EQ(VarToStr(Edit->Value()), "b");
  Edit->SetValue("A");
  EXPECT_EQ(Edit->Text(), "");
  EXPECT_TRUE(VarIsNull(Edit->Value()) || VarToStr(Edit->Value()) == "A");
  Edit->SetValue("a");
  EXPECT_EQ(Edit->Text(), "A");

  Edit->Clear();
  EXPECT_TRUE(VarIsNull(Edit->Value()));
  EXPECT_EQ(Edit->Text(), "");
}

TEST_F(ComboTest, ChangingItemsClearsTheTextChangingKeysShowsItAgain) {
  SetLines(Edit->Items(), {"Приход"_a, "Расход"_a});
  SetLines(Edit->KeyItems(), {"d", "k"});
  Edit->SetValue("k");
  EXPECT_EQ(Edit->Text(), "Расход"_a);
  SetLines(Edit->Items(), {"Доход"_a, "Затрата"_a});
  EXPECT_EQ(Edit->Text(), "");
  SetLines(Edit->KeyItems(), {"d", "k"});
  EXPECT_EQ(Edit->Text(), "Затрата"_a);
}

TEST_F(ComboTest, UpAndDownStepThroughTheItems) {
  struct Case {
    Integer start;
    Word key;
    Integer expected;
  };
  const Case cases[] = {
      {-1, VK_DOWN, 0}, {-1, VK_UP, 2}, {0, VK_UP, 0}, {2, VK_DOWN, 2}, {1, VK_UP, 0},
  };
  SetLines(Edit->Items(), {"Январь"_a, "Февраль"_a, "Март"_a});
  for (bool keyMode : {false, true}) {
    if (keyMode)
      SetLines(Edit->KeyItems(), {"1", "2", "3"});
    for (const Case& c : cases) {
      Edit->SetItemIndex(c.start);
      PressKey(c.key);
      EXPECT_EQ(Edit->ItemIndex(), c.expected) << keyMode << " " << c.start;
      EXPECT_EQ(Edit->Text(), Edit->Items()->Strings(c.expected));
    }
  }
  Edit->SetReadOnly(true);
  Edit->SetItemIndex(0);
  PressKey(VK_DOWN);
  EXPECT_EQ(Edit->ItemIndex(), 0);
}

TEST_F(ComboTest, TextModeTypingCompletesFromTheItems) {
  SetLines(Edit->Items(), {"Москва"_a, "Монако"_a, "Минск"_a});
  TypeText("мо"_a);
  EXPECT_EQ(Edit->Text(), "Москва"_a);
  EXPECT_EQ(Edit->SelStart(), 2);
  EXPECT_EQ(Edit->SelLength(), 4);
  EXPECT_EQ(Edit->ItemIndex(), 0);

  TypeText("\b");
  EXPECT_EQ(Edit->Text(), "Мо"_a);
  EXPECT_EQ(Edit->ItemIndex(), -1);
  TypeText("н"_a);
  EXPECT_EQ(Edit->Text(), "Монако"_a);

  // A free text stays a free text.
  Edit->SelectAll();
  TypeText("Тверь"_a);
  EXPECT_EQ(Edit->Text(), "Тверь"_a);
  EXPECT_EQ(Edit->ItemIndex(), -1);
}

// A click into the box takes the keyboard from the control that had it, in
// text mode and in key mode: what is typed next lands in the box.
TEST_F(ComboTest, AClickIntoTheBoxTakesTheKeyboard) {
  SetLines(Edit->Items(), {"Приход"_a, "Расход"_a});
  Integer keysElsewhere = 0;
  Other->OnKeyDown = [&](TObject*, Word&, TShiftState) { ++keysElsewhere; };
  for (const bool keyMode : {false, true}) {
    SCOPED_TRACE(keyMode ? "key mode" : "text mode");
    SetLines(Edit->KeyItems(), {});
    if (keyMode)
      SetLines(Edit->KeyItems(), {"1", "2"});
    Edit->Clear();
    Other->SetFocus();
    keysElsewhere = 0;
    SystemClick(Form->Handle(), OnForm(OnText()));
    Application->ProcessMessages();
    EXPECT_TRUE(Edit->Focused());
    TypeText("Р"_a);
    PressKey(VK_RETURN);
    EXPECT_EQ(Edit->Text(), "Расход"_a);
    EXPECT_EQ(keysElsewhere, 0);
  }
}

TEST_F(ComboTest, KeyModeTypingOnlyMovesToItemsAndBackspaceWidens) {
  SetLines(Edit->Items(), {"Альфа"_a, "Бета"_a, "Ёлка"_a});
  SetLines(Edit->KeyItems(), {"1", "2", "3"});
  TypeText("б"_a);
  EXPECT_EQ(Edit->Text(), "Бета"_a);
  EXPECT_EQ(Edit->SelStart(), 1);
  EXPECT_EQ(Edit->SelLength(), 3);
  TypeText("я"_a);
  EXPECT_EQ(Edit->Text(), "Бета"_a);
  EXPECT_EQ(VarToStr(Edit->Value()), "2");
  TypeText("\b");
  EXPECT_EQ(Edit->Text(), "Бета"_a);
  EXPECT_EQ(Edit->SelLength(), 4);
  TypeText("ё"_a);
  EXPECT_EQ(Edit->Text(), "Ёлка"_a);

  Clipboard()->SetAsText("аль"_a);
  Edit->SelectAll();
  PressKey('V', {ssCtrl});
  EXPECT_EQ(Edit->Text(), "Альфа"_a);
  EXPECT_EQ(VarToStr(Edit->Value()), "1");
}

TEST_F(ComboTest, DropDownPicksByKeysAndMouse) {
  SetLines(Edit->Items(), {"Первый квартал"_a, "Второй квартал"_a, "Третий квартал"_a});
  SetLines(Edit->KeyItems(), {"1", "2", "3"});
  Edit->SetValue("1");
  PressAltKey(VK_DOWN);
  ASSERT_TRUE(Edit->ListShown());
  TPopupListboxXo* list = Edit->PopupList();
  EXPECT_TRUE(list->Visible());
  EXPECT_EQ(list->ItemIndex(), 0);
  EXPECT_EQ(list->Width(), Edit->Width());
  EXPECT_EQ(list->RowCount(), 3);
  PressKey(VK_DOWN);
  PressKey(VK_DOWN);
  EXPECT_EQ(Edit->ItemIndex(), 0);
  PressKey(VK_ESCAPE);
  EXPECT_FALSE(Edit->ListShown());
  EXPECT_EQ(VarToStr(Edit->Value()), "1");

  PressAltKey(VK_DOWN);
  PressKey(VK_DOWN);
  PressKey(VK_RETURN);
  EXPECT_FALSE(Edit->ListShown());
  EXPECT_EQ(VarToStr(Edit->Value()), "2");

  // A click on the text opens the list; a click on an item picks it.
  ClickAt(Edit->Handle(), 5, 5);
  ASSERT_TRUE(Edit->ListShown());
  const TRect third = list->ItemRect(2);
  ClickAt(list->Handle(), third.Left + 3, third.Top + 2);
  EXPECT_FALSE(Edit->ListShown());
  EXPECT_EQ(Edit->Text(), "Третий квартал"_a);

  // Leaving closes without accepting.
  PressAltKey(VK_DOWN);
  ASSERT_TRUE(Edit->ListShown());
  Other->SetFocus();
  Application->ProcessMessages();
  EXPECT_FALSE(Edit->ListShown());
  EXPECT_EQ(VarToStr(Edit->Value()), "3");
}

// Clicks as the window system delivers them, to the window under the mouse
// or to the one holding the mouse capture: the click that opens the list
// lets the capture go, so that the next click reaches the list's item.
TEST_F(ComboTest, ClickedItemOfTheListIsPicked) {
  SetLines(Edit->Items(), {"учитывать"_a, "не учитывать"_a});
  SetLines(Edit->KeyItems(), {"", "*"});
  Other->SetFocus();
  RealClickAt(Edit->Handle(), 5, 5);
  Application->ProcessMessages();
  ASSERT_TRUE(Edit->ListShown());
  EXPECT_TRUE(Edit->Focused());
  TPopupListboxXo* list = Edit->PopupList();
  const TRect second = list->ItemRect(1);
  RealClickAt(list->Handle(), second.Left + 3, second.Top + 2);
  Application->ProcessMessages();
  EXPECT_FALSE(Edit->ListShown());
  EXPECT_EQ(Edit->Text(), "не учитывать"_a);
  EXPECT_EQ(VarToStr(Edit->Value()), "*");

  // The next click goes where it falls, not to the combo.
  RealClickAt(Other->Handle(), 5, 5);
  Application->ProcessMessages();
  EXPECT_TRUE(Other->Focused());
}

// Press on the text or on the drop-down button, drag in steps into the open
// list, across the items on the way, and release on an item: the item under
// the release is picked, not the first one the pointer crossed.
TEST_F(ComboTest, PressDragAndReleasePicksAnItem) {
  SetLines(Edit->Items(), {"1 квартал"_a, "2 квартал"_a, "3 квартал"_a, "4 квартал"_a});
  SetLines(Edit->KeyItems(), {"1", "2", "3", "4"});
  const TModalResult result = ShowModalWith([this] {
    struct Case {
      const char* pressedOn;
      TPoint at;
      Integer item;
    };
    const Case cases[] = {{"the text", OnText(), 3},
                          {"the button", OnButton(), 2},
                          {"the button again", OnButton(), 0},
                          {"the text to the last", OnText(), 3}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.pressedOn);
      TPopupListboxXo* list = Edit->PopupList();
      bool opened = false;
      DragOnScreen(
          Form->Handle(), c.at,
          [&] {
            const TRect item = list->ItemRect(c.item);
            return list->ClientToScreen(Point(item.Left + 6, (item.Top + item.Bottom) / 2));
          },
          [&] {
            Application->ProcessMessages();
            opened = opened || Edit->ListShown();
          });
      EXPECT_TRUE(opened) << "the press did not open the list";
      EXPECT_FALSE(Edit->ListShown()) << "the release did not close the list";
      EXPECT_EQ(VarToStr(Edit->Value()), IntToStr(c.item + 1));
      EXPECT_EQ(GetCaptureControl(), nullptr);
    }
    // A list the typing opened closes at the first click on the button.
    Edit->DropDownBox()->SetAutoDrop(true);
    TypeText("1");
    ASSERT_TRUE(Edit->ListShown());
    SystemClick(Form->Handle(), OnForm(OnButton()));
    Application->ProcessMessages();
    EXPECT_FALSE(Edit->ListShown());
  });
  EXPECT_EQ(result, mrCancel);
}

// With AutoDrop the first letter typed in the Russian layout opens the list
// on the item it begins; the list follows the typing, Enter takes the item
// and Esc on a second opening leaves it.
TEST_F(ComboTest, AutoDropOpensTheListOnTheFirstLetter) {
  SetLines(Edit->Items(), {"учитывать"_a, "не учитывать"_a});
  SetLines(Edit->KeyItems(), {"", "*"});
  Edit->DropDownBox()->SetAutoDrop(true);
  const TModalResult result = ShowModalWith([this] {
    RealKey(Edit->Handle(), Qt::Key_Y, Qt::NoModifier, QString::fromUtf8("н"));
    ASSERT_TRUE(Edit->ListShown()) << "the letter did not open the list";
    EXPECT_EQ(Edit->Text(), "не учитывать"_a);
    EXPECT_EQ(Edit->PopupList()->ItemIndex(), 1);
    PressKey(VK_RETURN);
    EXPECT_FALSE(Edit->ListShown());
    EXPECT_EQ(VarToStr(Edit->Value()), "*");
    RealKey(Edit->Handle(), Qt::Key_E, Qt::NoModifier, QString::fromUtf8("у"));
    ASSERT_TRUE(Edit->ListShown());
    EXPECT_EQ(Edit->PopupList()->ItemIndex(), 0);
    PressKey(VK_ESCAPE);
    EXPECT_FALSE(Edit->ListShown());
    EXPECT_TRUE(Form->Visible()) << "Esc closed the form instead of the list";
  });
  EXPECT_EQ(result, mrCancel);
}

// A press elsewhere on the card closes the open list without a pick: on
// the form's background and on another field, which then has the keyboard.
TEST_F(ComboTest, APressElsewhereClosesTheListWithoutAPick) {
  SetLines(Edit->Items(), {"учитывать"_a, "не учитывать"_a});
  SetLines(Edit->KeyItems(), {"", "*"});
  Edit->SetText("учитывать"_a);
  const TModalResult result = ShowModalWith([this] {
    for (const bool onOther : {false, true}) {
      SCOPED_TRACE(onOther ? "on another field" : "on the background");
      if (!Edit->Focused())
        PressKey(VK_TAB, {ssShift});
      PressAltKey(VK_DOWN);
      ASSERT_TRUE(Edit->ListShown());
      PressKey(VK_DOWN);
      const TPoint at =
          onOther ? Other->ClientToScreen(Point(5, 5)) : Form->ClientToScreen(Point(300, 200));
      SystemClick(Form->Handle(), OnForm(at));
      Application->ProcessMessages();
      EXPECT_FALSE(Edit->ListShown());
      EXPECT_EQ(Edit->Text(), "учитывать"_a);
      EXPECT_TRUE(Form->Visible());
      if (onOther) {
        EXPECT_TRUE(Other->Focused());
      }
    }
  });
  EXPECT_EQ(result, mrCancel);
}

// A click on the box's own text while its list is open: the press gives the
// box the mouse capture, and closing the list lets the capture go without
// the box closing the list once more on its own notice. In key mode the
// click closes the list; in text mode it goes to the text and Esc closes
// the list. The value stays, and the box opens again.
TEST_F(ComboTest, AClickOnTheTextClosesTheOpenList) {
  SetLines(Edit->Items(), {"1 квартал"_a, "2 квартал"_a, "3 квартал"_a});
  const TModalResult result = ShowModalWith([this] {
    for (const bool keyMode : {true, false}) {
      SCOPED_TRACE(keyMode ? "key mode" : "text mode");
      SetLines(Edit->KeyItems(), {});
      if (keyMode)
        SetLines(Edit->KeyItems(), {"1", "2", "3"});
      Edit->SetText("2 квартал"_a);
      for (Integer round = 0; round < 2; ++round) {
        if (keyMode)
          SystemClick(Form->Handle(), OnForm(OnText()));
        else
          PressAltKey(VK_DOWN);
        Application->ProcessMessages();
        ASSERT_TRUE(Edit->ListShown()) << "round " << round;
        PressKey(VK_DOWN);
        SystemClick(Form->Handle(), OnForm(OnText()));
        Application->ProcessMessages();
        if (!keyMode)
          PressKey(VK_ESCAPE);
        EXPECT_FALSE(Edit->ListShown()) << "round " << round;
        EXPECT_FALSE(IsWindowVisible(Edit->PopupList()->Handle()));
        EXPECT_EQ(Edit->Text(), "2 квартал"_a);
        if (keyMode) {
          EXPECT_EQ(VarToStr(Edit->Value()), "2");
        }
        EXPECT_TRUE(Edit->Focused());
        EXPECT_EQ(GetCaptureControl(), nullptr);
      }
    }
  });
  EXPECT_EQ(result, mrCancel);
}

// The period list of the entry card: a sizable list whose grip the user
// drags in steps; the list keeps the dragged size for the next drop-down,
// and a second drag resizes it again.
TEST_F(ComboTest, SizableListKeepsTheSizeTheUserDragged) {
  SetLines(Edit->Items(), {"январь"_a, "февраль"_a, "март"_a, "апрель"_a, "май"_a, "июнь"_a,
                           "июль"_a, "август"_a, "сентябрь"_a, "октябрь"_a});
  Edit->DropDownBox()->SetSizable(true);
  Edit->DropDownBox()->SetRows(3);
  const TModalResult result = ShowModalWith([this] {
    auto open = [this] {
      SystemClick(Form->Handle(), OnForm(OnButton()));
      Application->ProcessMessages();
    };
    TPopupListboxXo* list = Edit->PopupList();
    Integer expectedWidth = 0;
    Integer expectedRows = 0;
    for (Integer round = 0; round < 2; ++round) {
      SCOPED_TRACE(round == 0 ? "first drag" : "second drag");
      open();
      ASSERT_TRUE(Edit->ListShown());
      TSizeGripXo* grip = list->SizeGrip();
      ASSERT_TRUE(grip->Visible()) << "a sizable list shows no grip";
      const Integer startWidth = list->Width();
      const Integer startRows = list->RowCount();
      if (round == 1) {
        EXPECT_EQ(startWidth, expectedWidth) << "the list forgot the dragged width";
        EXPECT_EQ(startRows, expectedRows) << "the list forgot the dragged rows";
      }
      const Integer row = list->ItemRect(0).Height();
      const TPoint from = grip->ClientToScreen(Point(grip->Width() - 3, grip->Height() - 3));
      DragOnScreen(
          grip->Handle(), from, [&] { return Point(from.X + 40, from.Y + 2 * row + 1); },
          [] { Application->ProcessMessages(); });
      EXPECT_TRUE(Edit->ListShown()) << "the drag closed the list";
      EXPECT_EQ(list->Width(), startWidth + 40);
      EXPECT_EQ(list->RowCount(), startRows + 2) << "the height is not whole rows";
      expectedWidth = list->Width();
      expectedRows = list->RowCount();
      PressKey(VK_ESCAPE);
      ASSERT_FALSE(Edit->ListShown());
      EXPECT_EQ(Edit->DropDownBox()->Rows(), expectedRows);
      EXPECT_EQ(Edit->DropDownBox()->Width(), expectedWidth);
    }
  });
  EXPECT_EQ(result, mrCancel);
}

// A combo near the bottom of the screen drops its list upwards, with the
// grip at the top; dragging that grip up in steps grows the list upwards
// while its bottom stays on the combo. The pointer moved over the rows
// without a button held selects the row under it, and Enter takes it.
TEST_F(ComboTest, ListNearTheScreenBottomOpensUpwardsAndFollowsThePointer) {
  SetLines(Edit->Items(), {"Доходы"_a, "Расходы"_a, "Основные средства"_a, "Страхование"_a,
                           "Торговый сбор"_a, "Организация"_a});
  SetLines(Edit->KeyItems(), {"d", "k", "o", "s", "t", "z"});
  Edit->DropDownBox()->SetSizable(true);
  Edit->DropDownBox()->SetRows(3);
  const TRect work = Screen->WorkAreaRect();
  Form->SetTop(work.Bottom - 100);
  const TModalResult result = ShowModalWith([this, work] {
    // The combo's bottom 20 pixels above the screen's.
    Form->SetTop(Form->Top() + (work.Bottom - Edit->ClientToScreen(Point(0, Edit->Height())).Y) -
                 20);
    Application->ProcessMessages();
    SystemClick(Form->Handle(), OnForm(OnButton()));
    Application->ProcessMessages();
    ASSERT_TRUE(Edit->ListShown());
    TPopupListboxXo* list = Edit->PopupList();
    const Integer comboTop = ScreenTop(Edit);
    EXPECT_EQ(list->Top() + list->Height(), comboTop) << "the list did not open upwards";
    TSizeGripXo* grip = list->SizeGrip();
    EXPECT_EQ(grip->Position(), gpTopRight) << "the grip is not at the top";
    EXPECT_EQ(grip->Top(), 0);

    const Integer rows = list->RowCount();
    const Integer row = list->ItemRect(0).Height();
    const TPoint from = grip->ClientToScreen(Point(grip->Width() - 3, 2));
    DragOnScreen(
        grip->Handle(), from, [&] { return Point(from.X, from.Y - 2 * row - 1); },
        [] { Application->ProcessMessages(); });
    EXPECT_TRUE(Edit->ListShown());
    EXPECT_EQ(list->RowCount(), rows + 2);
    EXPECT_EQ(list->Top() + list->Height(), comboTop) << "the list's bottom left the combo";

    // The pointer over the rows, from the top one down to the fourth.
    const TRect fourth = list->ItemRect(3);
    const QPoint top = list->Handle()->ClientRectInWidget().topLeft() + QPoint(8, 2);
    const QPoint target = list->Handle()->ClientRectInWidget().topLeft() +
                          QPoint(8, fourth.Top + fourth.Height() / 2);
    for (int i = 0; i <= 6; ++i) {
      SystemMouse(list->Handle(), QEvent::MouseMove, top + (target - top) * i / 6);
      Application->ProcessMessages();
    }
    EXPECT_EQ(list->ItemIndex(), 3) << "the row under the pointer is not selected";
    PressKey(VK_RETURN);
    EXPECT_FALSE(Edit->ListShown());
    EXPECT_EQ(VarToStr(Edit->Value()), "s");
    // The card back up the screen, where the user reaches its button.
    Form->SetTop(work.Top);
    Application->ProcessMessages();
  });
  EXPECT_EQ(result, mrCancel);
}

// With the list open, the paging keys, Ctrl+End and Ctrl+Home move in the
// list and the wheel scrolls it; the combo's value stays until Enter.
TEST_F(ComboTest, KeysAndTheWheelGoToTheOpenList) {
  SetLines(Edit->Items(),
           {"январь"_a, "февраль"_a, "март"_a, "апрель"_a, "май"_a, "июнь"_a, "июль"_a, "август"_a,
            "сентябрь"_a, "октябрь"_a, "ноябрь"_a, "декабрь"_a});
  SetLines(Edit->KeyItems(), {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"});
  Edit->SetValue("1");
  PressAltKey(VK_DOWN);
  ASSERT_TRUE(Edit->ListShown());
  TPopupListboxXo* list = Edit->PopupList();
  ASSERT_EQ(list->RowCount(), 7);
  PressKey(VK_NEXT);
  EXPECT_EQ(list->ItemIndex(), 6) << "Page Down";
  PressKey(VK_END, {ssCtrl});
  EXPECT_EQ(list->ItemIndex(), 11) << "Ctrl+End";
  PressKey(VK_HOME, {ssCtrl});
  EXPECT_EQ(list->ItemIndex(), 0) << "Ctrl+Home";
  EXPECT_EQ(VarToStr(Edit->Value()), "1");
  // The wheel over the list, then over the combo, which hands it to its
  // list: the rows scroll, the selection stays. The pointer brought over
  // the list selects the row under it first, as it does on the way.
  const QPoint overList = list->Handle()->ClientRectInWidget().topLeft() + QPoint(20, 20);
  SystemMouse(list->Handle(), QEvent::MouseMove, overList);
  Application->ProcessMessages();
  const Integer selected = list->ItemIndex();
  SystemWheel(list->Handle(), overList, -1);
  Application->ProcessMessages();
  EXPECT_EQ(list->TopIndex(), 1) << "the wheel over the list did not scroll it";
  SystemWheel(Form->Handle(), OnForm(OnText()), -1);
  Application->ProcessMessages();
  EXPECT_TRUE(Edit->ListShown());
  EXPECT_EQ(list->TopIndex(), 2) << "the wheel over the combo did not scroll its list";
  EXPECT_EQ(list->ItemIndex(), selected) << "the wheel moved the list's selection";
  EXPECT_EQ(VarToStr(Edit->Value()), "1") << "the wheel stepped the combo under its list";
  PressKey(VK_NEXT);
  PressKey(VK_RETURN);
  EXPECT_FALSE(Edit->ListShown());
  EXPECT_EQ(VarToStr(Edit->Value()), IntToStr(std::min<Integer>(selected + 6, 11) + 1));
}

// A list wider than the combo, opened by a click on the button, stands at
// the combo's left, right or centre as its alignment asks; right to left
// swaps left and right.
TEST_F(ComboTest, AWideListFollowsItsAlignment) {
  SetLines(Edit->Items(), {"учитывать"_a, "не учитывать"_a});
  SetLines(Edit->KeyItems(), {"", "*"});
  Edit->DropDownBox()->SetWidth(300);
  Form->SetLeft(300);  // room on either side
  const struct {
    TDropDownAlign align;
    TBiDiMode mode;
    Integer offset;  // of the list's left from the combo's
  } cases[] = {{daLeft, bdLeftToRight, 0},
               {daRight, bdLeftToRight, 160 - 300},
               {daCenter, bdLeftToRight, (160 - 300) / 2},
               {daLeft, bdRightToLeft, 160 - 300}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.align));
    Edit->DropDownBox()->SetAlign(c.align);
    Edit->SetBiDiMode(c.mode);
    Application->ProcessMessages();
    SystemClick(Form->Handle(), OnForm(OnButton()));
    Application->ProcessMessages();
    ASSERT_TRUE(Edit->ListShown());
    const Integer comboLeft = Form->ClientToScreen(Point(Edit->Left(), 0)).X;
    EXPECT_EQ(Edit->PopupList()->Width(), 300);
    EXPECT_EQ(Edit->PopupList()->Left() - comboLeft, c.offset);
    PressKey(VK_ESCAPE);
    ASSERT_FALSE(Edit->ListShown());
  }
  Edit->SetBiDiMode(bdLeftToRight);
}

// A wide list under a combo at the right edge of the screen moves left to
// stay on the screen and takes its grip to the left; dragged by that grip
// to the left in steps it widens there, its right edge staying.
TEST_F(ComboTest, AListAtTheScreensRightEdgeGrowsToTheLeft) {
  SetLines(Edit->Items(), {"учитывать"_a, "не учитывать"_a});
  SetLines(Edit->KeyItems(), {"", "*"});
  Edit->DropDownBox()->SetWidth(300);
  Edit->DropDownBox()->SetSizable(true);
  // The card stands wholly on the screen at its right edge (a window the
  // window manager must keep partly off the screen is placed by it first and
  // moved back by the program afterwards, which the server and Qt may then
  // see apart), and the editor at the card's right: its list is wider than
  // what is left of the screen.
  const TRect work = Screen->WorkAreaRect();
  Edit->SetLeft(Form->ClientWidth() - Edit->Width() - 10);
  Form->SetLeft(work.Right - Form->Width());
  const TModalResult result = ShowModalWith([this, work] {
    ASSERT_TRUE(WaitUntil("the card to stand at the screen's right edge",
                          [&] { return FormWindow()->x() >= work.Right - Form->Width(); }));
    SystemClick(Form->Handle(), OnForm(OnButton()));
    Application->ProcessMessages();
    ASSERT_TRUE(Edit->ListShown());
    TPopupListboxXo* list = Edit->PopupList();
    EXPECT_EQ(list->Left() + list->Width(), work.Right) << "the list left the screen";
    TSizeGripXo* grip = list->SizeGrip();
    EXPECT_EQ(grip->Position(), gpBottomLeft) << "the grip stayed on the right";
    EXPECT_EQ(grip->Left(), 0);
    const TPoint from = grip->ClientToScreen(Point(2, grip->Height() - 3));
    DragOnScreen(
        grip->Handle(), from, [&] { return Point(from.X - 60, from.Y); },
        [] { Application->ProcessMessages(); });
    EXPECT_TRUE(Edit->ListShown());
    EXPECT_EQ(list->Width(), 360);
    EXPECT_EQ(list->Left() + list->Width(), work.Right) << "the right edge moved";
    PressKey(VK_ESCAPE);
    EXPECT_EQ(Edit->DropDownBox()->Width(), 360);
  });
  EXPECT_EQ(result, mrCancel);
}

// The open list stands out from the card behind it: a raised 3-D frame
// round its rows (light on the top and left, dark on the bottom and right),
// and a plain frame without 3-D.
TEST_F(ComboTest, TheOpenListIsFramed) {
  SetLines(Edit->Items(), {"учитывать"_a, "не учитывать"_a});
  SetLines(Edit->KeyItems(), {"", "*"});
  auto pixelIs = [](const QImage& image, int x, int y, TColor color) {
    const TColor rgb = ColorToRGB(color);
    return image.pixel(x, y) == qRgb(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
  };
  SystemClick(Form->Handle(), OnForm(OnButton()));
  Application->ProcessMessages();
  ASSERT_TRUE(Edit->ListShown());
  TPopupListboxXo* list = Edit->PopupList();
  QImage image = RenderControl(list);
  SavePng(image, RenderPath("combo-open-list.png"));
  const int midX = image.width() / 2;
  const int midY = image.height() / 2;
  EXPECT_TRUE(pixelIs(image, 0, midY, cl3DLight)) << "no light edge on the left";
  EXPECT_TRUE(pixelIs(image, midX, 0, cl3DLight)) << "no light edge on the top";
  EXPECT_TRUE(pixelIs(image, midX, image.height() - 1, cl3DDkShadow)) << "no dark edge below";
  EXPECT_TRUE(pixelIs(image, 1, midY, clBtnHighlight)) << "no inner raised edge";
  EXPECT_TRUE(pixelIs(image, midX, image.height() - 2, clBtnShadow)) << "no inner raised edge";
  PressKey(VK_ESCAPE);

  list->SetCtl3D(false);
  Application->ProcessMessages();
  image = RenderControl(list);
  EXPECT_TRUE(pixelIs(image, 0, midY, clWindowFrame)) << "no plain frame without 3-D";
  EXPECT_TRUE(pixelIs(image, midX, image.height() - 1, clWindowFrame));
}

// An item picked by the keys whose change handler computes another field of
// the row is written when the combo is left: the other field's change does
// not drop the pending pick.
TEST_F(ComboTest, PickStaysWhenItsHandlerWritesAnotherField) {
  TMemoryDataSet data;
  data.FieldDefs()->Add("MODE", ftString, 1);
  data.FieldDefs()->Add("SHARE", ftInteger);
  data.Open();
  data.AppendRecord({AnsiString("r"), 0});
  TDataSource source;
  source.SetDataSet(&data);
  SetLines(Edit->Items(), {"вручную"_a, "во время"_a, "до"_a});
  SetLines(Edit->KeyItems(), {"r", "u", "o"});
  Edit->SetDataSource(&source);
  Edit->SetDataField("MODE");
  Edit->OnChange = [&](TObject*) { data.FieldByName("SHARE")->SetAsInteger(Edit->ItemIndex()); };
  Edit->SetFocus();
  PressKey(VK_DOWN);
  EXPECT_EQ(data.FieldByName("SHARE")->AsInteger(), 1);
  Other->SetFocus();
  EXPECT_EQ(data.FieldByName("MODE")->AsString(), "u");
  EXPECT_EQ(Edit->Text(), "во время"_a);
  Edit->OnChange = nullptr;
  Edit->SetDataSource(nullptr);
}

// A row without a value shows the item of the empty key, as one that stores
// the empty key does, and keeps no value; an unbound box without a value
// shows no item.
TEST_F(ComboTest, ARowWithoutAValueShowsTheItemOfTheEmptyKey) {
  TMemoryDataSet data;
  data.FieldDefs()->Add("MARK", ftString, 1);
  data.Open();
  data.AppendRecord({Variant()});
  TDataSource source;
  source.SetDataSet(&data);
  SetLines(Edit->Items(), {"учитывать"_a, "не учитывать"_a});
  SetLines(Edit->KeyItems(), {"", "*"});
  Edit->SetValue(Null());
  EXPECT_EQ(Edit->Text(), "");
  EXPECT_EQ(Edit->ItemIndex(), -1);

  Edit->SetDataSource(&source);
  Edit->SetDataField("MARK");
  EXPECT_EQ(Edit->Text(), "учитывать"_a);
  EXPECT_EQ(Edit->ItemIndex(), 0);
  EXPECT_TRUE(VarIsNull(Edit->Value()));
  Other->SetFocus();
  EXPECT_TRUE(data.FieldByName("MARK")->IsNull());
  Edit->SetDataSource(nullptr);
}

// An unbound box in key mode keeps the item the program chose when the user
// enters it, by Tab or by a click that opens its list, and leaves it.
TEST_F(ComboTest, AnUnboundChoiceSetInCodeSurvivesTheFocus) {
  SetLines(Edit->Items(), {"Вверх"_a, "Вниз"_a, "Все"_a});
  SetLines(Edit->KeyItems(), {"Вверх"_a, "Вниз"_a, "Все"_a});
  Other->SetFocus();
  Edit->SetItemIndex(2);
  PressKey(VK_TAB, {ssShift});
  ASSERT_TRUE(Edit->Focused());
  EXPECT_EQ(Edit->Text(), "Все"_a);
  EXPECT_EQ(VarToStr(Edit->Value()), "Все"_a);
  PressKey(VK_TAB);
  EXPECT_EQ(Edit->Text(), "Все"_a);

  Edit->SetItemIndex(1);
  SystemClick(Form->Handle(), OnForm(OnText()));
  Application->ProcessMessages();
  ASSERT_TRUE(Edit->ListShown());
  EXPECT_EQ(Edit->PopupList()->ItemIndex(), 1);
  PressKey(VK_ESCAPE);
  EXPECT_FALSE(Edit->ListShown());
  EXPECT_EQ(Edit->Text(), "Вниз"_a);
  EXPECT_EQ(Edit->ItemIndex(), 1);
}

TEST_F(ComboTest, ListWidthFollowsTheDropDownBox) {
  Edit->DropDownBox()->SetWidth(-1);
  Edit->DropDown();
  EXPECT_EQ(Edit->PopupList()->Width(), Edit->Width());
  Edit->CloseUp(false);

  SetLines(Edit->Items(), {"Книга учёта доходов и расходов организаций и ИП"_a});
  Edit->DropDown();
  EXPECT_GT(Edit->PopupList()->Width(), Edit->Width());
  Edit->CloseUp(false);

  Edit->DropDownBox()->SetWidth(300);
  Edit->DropDownBox()->SetRows(1);
  Edit->DropDown();
  EXPECT_EQ(Edit->PopupList()->Width(), 300);
  Edit->CloseUp(false);

  bool accepted = true;
  Edit->OnCloseUpCheck = [](TObject*, bool& accept) { accept = false; };
  Edit->OnCloseUp = [&](TObject*, bool accept) { accepted = accept; };
  Edit->DropDown();
  Edit->PopupList()->SetItemIndex(0);
  Edit->CloseUp(true);
  EXPECT_FALSE(accepted);
  EXPECT_EQ(Edit->ItemIndex(), -1);
}

// Leaving by Tab with a text that is no item asks OnNotInList once; a
// handler that adds the text has it selected, one that refuses leaves the
// text as typed, and an item typed in another letter case asks nothing.
TEST_F(ComboTest, NotInListMayAddTheText) {
  SetLines(Edit->Items(), {"Договор"_a});
  bool add = true;
  Integer asked = 0;
  AnsiString askedFor;
  Edit->OnNotInList = [&](TObject*, const AnsiString& text, bool& recheck) {
    ++asked;
    askedFor = text;
    if (add)
      Edit->Items()->Add(text);
    recheck = add;
  };
  TypeText("Счёт"_a);
  PressKey(VK_TAB);
  EXPECT_TRUE(Other->Focused());
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(askedFor, "Счёт"_a);
  EXPECT_EQ(Edit->Items()->Count(), 2);
  EXPECT_EQ(Edit->ItemIndex(), 1);

  add = false;
  PressKey(VK_TAB, {ssShift});
  ASSERT_TRUE(Edit->Focused());
  PressKey('A', {ssCtrl});
  TypeText("Акт сверки"_a);
  PressKey(VK_TAB);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(Edit->Items()->Count(), 2);
  EXPECT_EQ(Edit->ItemIndex(), -1);
  EXPECT_EQ(Edit->Text(), "Акт сверки"_a);

  PressKey(VK_TAB, {ssShift});
  PressKey('A', {ssCtrl});
  TypeText("ДОГОВОР"_a);
  PressKey(VK_TAB);
  EXPECT_EQ(asked, 2) << "an item in other letters was taken for a new text";
  EXPECT_EQ(Edit->ItemIndex(), 0);
  Edit->OnNotInList = nullptr;
}

// Handlers of the program that throw: a pick by the mouse whose change
// handler refuses is reported and leaves the list closed and the mouse
// free; a text the not-in-list handler refuses keeps the focus on Tab.
TEST_F(ComboTest, ThrowingHandlersAreReportedAndLeaveTheComboUsable) {
  SetLines(Edit->Items(), {"1 квартал"_a, "2 квартал"_a});
  SetLines(Edit->KeyItems(), {"1", "2"});
  std::vector<AnsiString> reported;
  Application->OnException = [&](TObject*, Exception* e) { reported.push_back(e->Message()); };
  struct Reset {
    TDBComboBoxXo* Edit;
    ~Reset() {
      Application->OnException = nullptr;
      Edit->OnChange = nullptr;
      Edit->OnNotInList = nullptr;
    }
  } reset{Edit};
  Edit->OnChange = [](TObject*) { throw Exception("Период закрыт"_a); };
  SystemClick(Form->Handle(), OnForm(OnButton()));
  Application->ProcessMessages();
  ASSERT_TRUE(Edit->ListShown());
  const TRect second = Edit->PopupList()->ItemRect(1);
  ClickAt(Edit->PopupList()->Handle(), second.Left + 5, second.Top + 2);
  EXPECT_EQ(reported, std::vector<AnsiString>{"Период закрыт"_a});
  EXPECT_FALSE(Edit->ListShown());
  EXPECT_EQ(GetCaptureControl(), nullptr);
  Edit->OnChange = nullptr;
  PressAltKey(VK_DOWN);
  EXPECT_TRUE(Edit->ListShown()) << "the combo does not open again";
  PressKey(VK_ESCAPE);

  SetLines(Edit->KeyItems(), {});
  Edit->OnNotInList = [](TObject*, const AnsiString&, bool&) {
    throw Exception("Нет такого периода"_a);
  };
  PressKey('A', {ssCtrl});
  TypeText("5 квартал"_a);
  PressKey(VK_TAB);
  EXPECT_TRUE(Edit->Focused()) << "the focus left a text the handler refused";
  EXPECT_EQ(reported.back(), "Нет такого периода"_a);
  EXPECT_TRUE(Form->Visible());
}

// A book entry's client picked by name and stored by its code.
class LedgerComboTest : public ComboTest {
 protected:
  static void SetUpTestSuite() { Ledger = new LedgerDatabase(); }
  static void TearDownTestSuite() {
    delete Ledger;
    Ledger = nullptr;
  }
  void SetUp() override {
    ComboTest::SetUp();
    auto clients = Ledger->Query("select KLIEN, NAMEP from S_KLIEN order by NMR");
    clients->ExecQuery();
    while (!clients->Eof()) {
      Edit->Items()->Add(clients->FieldByName("NAMEP")->AsString());
      Edit->KeyItems()->Add(clients->FieldByName("KLIEN")->AsString());
      clients->Next();
    }
    Book = std::make_unique<TpTRMDataSet>();
    Book->SetDatabase(Ledger->Database());
    Book->SetTransaction(Ledger->ReadTransaction());
    Book->SetUpdateTransaction(Ledger->WriteTransaction());
    Book->SelectSQL()->SetText("select NMR, KLIEN from ORVEK where NMR = 2001");
    Book->UpdateSQL()->SetText("update ORVEK set KLIEN = :KLIEN where NMR = :NMR");
    Book->Open();
    Source.SetDataSet(Book.get());
    Other->SetFocus();
    Edit->SetDataSource(&Source);
    Edit->SetDataField("KLIEN");
  }
  void TearDown() override {
    Edit->SetDataSource(nullptr);
    Book.reset();
    Ledger->RollBackWrites();
    ComboTest::TearDown();
  }
  // The stored code, "<null>" for none.
  AnsiString StoredClient() {
    auto query = Ledger->Query("select KLIEN from ORVEK where NMR = 2001");
    query->ExecQuery();
    TTRMXSQLVAR* client = query->FieldByName("KLIEN");
    return client->IsNull() ? AnsiString("<null>") : client->AsString();
  }
  TField* Client() { return Book->FieldByName("KLIEN"); }

  static LedgerDatabase* Ledger;
  std::unique_ptr<TpTRMDataSet> Book;
  TDataSource Source;
};
LedgerDatabase* LedgerComboTest::Ledger = nullptr;

TEST_F(LedgerComboTest, TypingInTheRussianLayoutPicksAndStoresTheCode) {
  EXPECT_EQ(Edit->Text(), "ООО \"Альфа\""_a);
  Edit->SetFocus();
  RealKey(Edit->Handle(), Qt::Key_B, Qt::NoModifier, QString::fromUtf8("и"));
  EXPECT_EQ(Edit->Text(), "ИП Бетов Б.Б."_a);
  EXPECT_EQ(Client()->AsString(), "АЛЬФА"_a);
  Other->SetFocus();
  EXPECT_EQ(Client()->AsString(), "БЕТА"_a);
  Book->Post();
  EXPECT_EQ(StoredClient(), "БЕТА"_a);
}

TEST_F(LedgerComboTest, EscRestoresDeleteClearsUnlessRequiredOrSwallowed) {
  Edit->SetFocus();
  PressKey(VK_DOWN);
  EXPECT_EQ(Edit->Text(), "ИП Бетов Б.Б."_a);
  PressKey(VK_ESCAPE);
  EXPECT_EQ(Edit->Text(), "ООО \"Альфа\""_a);

  Client()->SetRequired(true);
  PressKey(VK_DELETE);
  EXPECT_EQ(Edit->Text(), "ООО \"Альфа\""_a);
  Client()->SetRequired(false);
  // An owner's key handler that swallows Delete sees it first.
  Edit->OnKeyDown = [](TObject*, Word& key, TShiftState) {
    if (key == VK_DELETE)
      key = 0;
  };
  PressKey(VK_DELETE);
  EXPECT_EQ(Edit->Text(), "ООО \"Альфа\""_a) << "Delete cleared before the handler swallowed it";
  Edit->OnKeyDown = nullptr;
  PressKey(VK_DELETE);
  EXPECT_EQ(Edit->Text(), "");
  Other->SetFocus();
  EXPECT_TRUE(Client()->IsNull());
  Book->Post();
  EXPECT_EQ(StoredClient(), "<null>");
  // An empty client stays Null, never an empty code that the client
  // reference would refuse.
  EXPECT_TRUE(VarIsNull(Edit->Value()));
}

TEST_F(LedgerComboTest, ReadOnlyRefusesTypingSteppingAndPicking) {
  for (bool fieldReadOnly : {true, false}) {
    Client()->SetReadOnly(fieldReadOnly);
    Edit->SetReadOnly(!fieldReadOnly);
    Edit->SetFocus();
    TypeText("ё"_a);
    PressKey(VK_DOWN);
    PressKey(VK_DELETE);
    EXPECT_EQ(Edit->Text(), "ООО \"Альфа\""_a) << fieldReadOnly;
    EXPECT_EQ(Book->State(), dsBrowse) << fieldReadOnly;
    Other->SetFocus();
  }
}

TEST_F(LedgerComboTest, ApplyItemIndexWritesAtOnce) {
  Edit->ApplyItemIndex(2);
  EXPECT_EQ(Book->State(), dsEdit);
  EXPECT_EQ(Client()->AsString(), "ЁЛКА"_a);
  EXPECT_EQ(Edit->Text(), "АО \"Ёлка\""_a);
  Book->Cancel();

  // A refused write puts the stored client back on show and passes the
  // error on.
  Edit->OnUpdateData = [](TObject*, bool&) { throw Exception("Запрет"_a); };
  EXPECT_THROW(Edit->ApplyItemIndex(1), Exception);
  EXPECT_EQ(Edit->Text(), "ООО \"Альфа\""_a);
  EXPECT_EQ(Client()->AsString(), "АЛЬФА"_a);
}

}  // namespace
