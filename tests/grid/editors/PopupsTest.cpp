// The drop-downs opened from an owner edit: they show without taking the
// focus, are worked with keys and the mouse, hand their value back through
// the owner's CloseUp, and close when the user leaves them.
#include <gtest/gtest.h>

#include "grid/editors/CalculatorXo.h"
#include "grid/editors/DBCtrlsXo.h"
#include "grid/editors/PopupMonthCalendarXo.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/ui/WindowPos.h"
#include "tests/platform/ui/ListsTestHelpers.h"

namespace {

// An edit that drops down one popup under itself, forwards the keys the
// popup works with, and takes the popup's value on acceptance.
template <typename TPopup>
class TPopupOwnerEdit : public TDBEditXo {
 public:
  explicit TPopupOwnerEdit(TComponent* owner) : TDBEditXo(owner) {
    EditButton()->SetVisible(true);
    // The shortcut lets the tests open the popup from the keyboard, as PopupFixture::Open does
    // with Alt+Down.
    EditButton()->SetShortCut(kDropDownShortCut);
  }
  // Made on the first DropDown with this edit as its owner, then hidden and reused, so its
  // contents last from one opening to the next.
  TPopup* Popup = nullptr;
  // One letter per close, A for accepted and C for cancelled. "AC" means one of each in that
  // order, and a close reported twice would show as an extra letter.
  std::string Closes;

  void DropDown() override {
    TDBEditXo::DropDown();
    if (!Popup)
      Popup = new TPopup(this);
    // Prepare comes before the position is worked out, because it may change the popup's size, as
    // the list's does.
    Prepare();
    const TPoint p = CalcDropDownPositionForControl(this, Popup, daLeft);
    // SWP_NOACTIVATE keeps the focus in the edit, and SWP_NOSIZE makes the two zeros for width and
    // height ignored.
    SetWindowPos(Popup->Handle(), HWND_TOPMOST, p.X, p.Y, 0, 0,
                 SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    SetDroppedDown(true);
  }
  // Does nothing when already closed. The flag is cleared before the popup is hidden, so a second
  // call set off by the hiding returns at once and adds no letter. Take runs last, and just on
  // acceptance; a cancelled popup leaves the text alone.
  void CloseUp(bool accept) override {
    if (!DroppedDown())
      return;
    TDBEditXo::CloseUp(accept);
    SetDroppedDown(false);
    ShowWindow(Popup->Handle(), SW_HIDE);
    Closes += accept ? "A" : "C";
    if (accept)
      Take();
  }

 protected:
  virtual void Prepare() = 0;
  virtual void Take() = 0;
  // The popup does not have the focus, so the edit passes the arrows, Enter and Esc on to it.
  // Setting key to 0 keeps the edit from acting on them too. Other keys, and all keys while
  // closed, go the usual way.
  void KeyDown(Word& key, TShiftState shift) override {
    if (DroppedDown() && (key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN ||
                          key == VK_RETURN || key == VK_ESCAPE)) {
      Popup->Perform(WM_KEYDOWN, key, 0);
      key = 0;
      return;
    }
    TDBEditXo::KeyDown(key, shift);
  }
};

class TDateOwnerEdit : public TPopupOwnerEdit<TPopupMonthCalendarXo> {
 public:
  using TPopupOwnerEdit::TPopupOwnerEdit;

 protected:
  // Text that is not a date opens the calendar at 10 March 2024, which gives the key test a fixed
  // start.
  void Prepare() override { Popup->SetDate(StrToDateDef(Text(), EncodeDate(2024, 3, 10))); }
  void Take() override { SetText(DateToStr(Popup->Date())); }
};

class TCalcOwnerEdit : public TPopupOwnerEdit<TPopupCalculatorXo> {
 public:
  using TPopupOwnerEdit::TPopupOwnerEdit;

 protected:
  void Prepare() override { Popup->SetValue(StrToFloatDef(Text(), 0)); }
  void Take() override {
    const Variant value = Popup->GetValue();
    // A result that is not a number leaves the text as it was.
    if (VarType(value) == varDouble)
      SetText(FloatToStr(static_cast<Double>(value)));
  }
  // Typed characters go to the calculator instead of the text. Esc, character 27, is left out
  // because KeyDown has already passed it on. The cast to unsigned char keeps characters above 127
  // from turning into large negative values.
  void KeyPress(char& key) override {
    if (DroppedDown() && key != 27) {
      Popup->Perform(WM_CHAR, static_cast<unsigned char>(key), 0);
      key = 0;
      return;
    }
    TPopupOwnerEdit::KeyPress(key);
  }
};

// A drop-down list of operation kinds; a click on an item or Enter takes it.
class TListOwnerEdit : public TPopupOwnerEdit<TPopupListboxXo> {
 public:
  using TPopupOwnerEdit::TPopupOwnerEdit;

 protected:
  void Prepare() override {
    // The items, size and mouse handler are set up on the first opening; the popup is reused, so
    // later openings find the items there and just update the selection.
    if (Popup->Count() == 0) {
      for (const AnsiString& kind : {"Приход"_a, "Расход"_a, "Возврат"_a, "Взнос"_a})
        Popup->Items()->Add(kind);
      Popup->SetItemHeight(16);
      Popup->SetBounds(0, 0, Width(), 100);
      Popup->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, Integer, Integer) {
        if (Popup->CloseOnMouseUp())
          CloseUp(true);
      };
    }
    // Text not in the list gives -1, no selection, so the first Down goes to item 0.
    Popup->SetItemIndex(Popup->Items()->IndexOf(Text()));
  }
  void Take() override {
    // With nothing selected, accepting keeps the old text.
    if (Popup->ItemIndex() >= 0)
      SetText(Popup->Items()->Strings(Popup->ItemIndex()));
  }
  // Enter and Esc close the list from here; the arrows fall through to the base class, which
  // forwards them to the popup.
  void KeyDown(Word& key, TShiftState shift) override {
    if (DroppedDown() && (key == VK_RETURN || key == VK_ESCAPE)) {
      CloseUp(key == VK_RETURN);
      key = 0;
      return;
    }
    TPopupOwnerEdit::KeyDown(key, shift);
  }
};

// Sets up a shown form with the edit under test and a second edit, Other, which gives the focus
// somewhere to go in the tests that leave the popup.
template <typename TEdit>
struct PopupFixture : ListFormFixture {
  TEdit* Edit = nullptr;
  TDBEditXo* Other = nullptr;
  void SetUp() override {
    ListFormFixture::SetUp();
    Edit = Add<TEdit>(10, 10, 160, 22);
    Other = Add<TDBEditXo>(10, 250, 160, 22);
    // The form is shown before the focus is set, since a hidden window cannot take it, and the
    // pending messages are then run.
    Form->Show();
    Edit->SetFocus();
    Application->ProcessMessages();
  }
  // A failed ASSERT here leaves Open but not the test that called it.
  void Open() {
    PressAltKey(VK_DOWN);
    ASSERT_TRUE(Edit->DroppedDown());
    ASSERT_TRUE(IsPopupWindow(Edit->Popup->Handle()));
    ExpectOwnerKeepsTheFocus();
  }
  void ExpectOwnerKeepsTheFocus() {
    EXPECT_EQ(GetFocus(), Edit->Handle());
    EXPECT_EQ(Screen->ActiveForm(), Form);
  }
};

// A client point of the calendar where the hit test gives hit (and, for a
// date cell, the day).
TPoint FindHit(TMonthCalendar* calendar, UINT hit, Integer day = 0) {
  // Scans row by row and returns the topmost, leftmost match. The hit code is compared whole, so
  // days of the neighbouring months, which carry extra flags, do not match and a given day is
  // found in the month on show.
  for (Integer y = 0; y < calendar->ClientHeight(); ++y)
    for (Integer x = 0; x < calendar->ClientWidth(); ++x) {
      TSystemTime date;
      if (calendar->HitTest(Point(x, y), &date) == hit && (day == 0 || date.wDay == day))
        return Point(x, y);
    }
  // Marks the test failed but lets it go on, with a point outside the calendar.
  ADD_FAILURE() << "no such place " << hit;
  return Point(-1, -1);
}

using CalendarPopupTest = PopupFixture<TDateOwnerEdit>;

TEST_F(CalendarPopupTest, KeysPickADateAndEscCancels) {
  Open();
  EXPECT_EQ(Edit->Popup->Width(), Edit->Popup->MinReqRect().Width() + 4);
  // From 10 March, Right gives the 11th and Down adds a week, the 18th.
  PressKey(VK_RIGHT);
  PressKey(VK_DOWN);
  PressKey(VK_RETURN);
  EXPECT_EQ(Edit->Closes, "A");
  EXPECT_EQ(Edit->Text(), "18.03.2024");
  EXPECT_FALSE(Edit->Popup->Visible());
  ExpectOwnerKeepsTheFocus();

  // Reopens at the 18th, taken from the text; Left moves the calendar alone, and Esc drops that
  // move.
  Open();
  PressKey(VK_LEFT);
  PressKey(VK_ESCAPE);
  EXPECT_EQ(Edit->Closes, "AC");
  EXPECT_EQ(Edit->Text(), "18.03.2024");
}

TEST_F(CalendarPopupTest, MousePicksADayButOnlyPagesOnTheTitle) {
  Open();
  TPopupMonthCalendarXo* calendar = Edit->Popup;
  const TPoint next = FindHit(calendar, MCHT_TITLEBTNNEXT);
  ClickAt(calendar->Handle(), next.X, next.Y);
  EXPECT_EQ(Edit->Closes, "");
  // The title zooms out to the months; picking one zooms back in, open.
  const TPoint title = FindHit(calendar, MCHT_TITLEMONTH);
  ClickAt(calendar->Handle(), title.X, title.Y);
  EXPECT_EQ(calendar->View(), MCMV_YEAR);
  // In the year view the same hit code stands for a month cell, so this picks the first month
  // shown.
  const TPoint month = FindHit(calendar, MCHT_CALENDARDATE);
  ClickAt(calendar->Handle(), month.X, month.Y);
  EXPECT_EQ(calendar->View(), MCMV_MONTH);
  EXPECT_EQ(Edit->Closes, "");
  ExpectOwnerKeepsTheFocus();

  const TPoint day = FindHit(calendar, MCHT_CALENDARDATE, 21);
  TSystemTime picked;
  // The expected date is read from the calendar before the click, as the month on show depends on
  // the steps above.
  calendar->HitTest(day, &picked);
  ClickAt(calendar->Handle(), day.X, day.Y);
  EXPECT_EQ(Edit->Closes, "A");
  EXPECT_EQ(Edit->Text(), DateToStr(SystemTimeToDateTime(picked)));
  ExpectOwnerKeepsTheFocus();
}

TEST_F(CalendarPopupTest, LeavingClosesWithoutTakingTheDate) {
  Edit->SetText("01.02.2024");
  Open();
  // The wheel turns while the popup is open; the single C below shows that it did not close it and
  // that losing the focus cancelled it once.
  Edit->Popup->Perform(WM_MOUSEWHEEL, MakeWParam(0, static_cast<Word>(-WHEEL_DELTA)), 0);
  Other->SetFocus();
  Application->ProcessMessages();
  EXPECT_EQ(Edit->Closes, "C");
  EXPECT_EQ(Edit->Text(), "01.02.2024");
}

using CalculatorPopupTest = PopupFixture<TCalcOwnerEdit>;

// The first Enter finishes the pending sum, 2 + 3 = 5, and keeps the popup open; the second, with
// nothing pending, accepts it.
TEST_F(CalculatorPopupTest, KeysComputeThenEnterAccepts) {
  Edit->SetText("2");
  Open();
  TypeText("+3");
  PressKey(VK_RETURN);
  EXPECT_EQ(Edit->Popup->DisplayText(), "5");
  EXPECT_EQ(Edit->Closes, "");
  PressKey(VK_RETURN);
  EXPECT_EQ(Edit->Closes, "A");
  EXPECT_EQ(Edit->Text(), "5");
  ExpectOwnerKeepsTheFocus();

  Open();
  // The multiplication is still pending when Esc comes, so the text stays 5.
  TypeText("*100");
  PressKey(VK_ESCAPE);
  EXPECT_EQ(Edit->Closes, "AC");
  EXPECT_EQ(Edit->Text(), "5");
}

TEST_F(CalculatorPopupTest, MouseClicksTheKeypad) {
  Open();
  TPopupCalculatorXo* calculator = Edit->Popup;
  // The tag names a key, not its digit. The click goes to the calculator's window, 4 pixels inside
  // the button's corner.
  auto press = [&](Integer tag) {
    TControl* button = calculator->Button(tag);
    ClickAt(calculator->Handle(), button->Left() + 4, button->Top() + 4);
  };
  press(1);   // 7
  press(10);  // *
  press(9);   // 6
  EXPECT_EQ(calculator->spEqual()->Caption(), "=");
  // Tag 23 works like Enter: the first press computes 7 * 6 = 42, the second accepts it.
  press(23);
  EXPECT_EQ(calculator->DisplayText(), "42");
  EXPECT_EQ(Edit->Closes, "");
  press(23);
  EXPECT_EQ(Edit->Closes, "A");
  EXPECT_EQ(Edit->Text(), "42");
  ExpectOwnerKeepsTheFocus();

  Open();
  // A click in the other edit moves the focus away and so cancels.
  ClickAt(Other->Handle(), 3, 3);
  Application->ProcessMessages();
  EXPECT_EQ(Edit->Closes, "AC");
  EXPECT_EQ(Edit->Text(), "42");
}

using ListPopupTest = PopupFixture<TListOwnerEdit>;

TEST_F(ListPopupTest, KeysAndMousePickAnItem) {
  Open();
  EXPECT_EQ(Edit->Popup->Left(), Edit->ClientToScreen(Point(0, 0)).X - 2);
  // Nothing is selected at first, so two Downs reach item 1.
  PressKey(VK_DOWN);
  PressKey(VK_DOWN);
  PressKey(VK_RETURN);
  EXPECT_EQ(Edit->Closes, "A");
  EXPECT_EQ(Edit->Text(), "Расход"_a);
  ExpectOwnerKeepsTheFocus();

  Open();
  EXPECT_EQ(Edit->Popup->ItemIndex(), 1);
  // Rows count from 0, so this is the third item; the click lands 3 pixels below its top, and
  // releasing the button accepts it.
  const TRect third = Edit->Popup->ItemRect(2);
  ClickAt(Edit->Popup->Handle(), 5, third.Top + 3);
  EXPECT_EQ(Edit->Closes, "AA");
  EXPECT_EQ(Edit->Text(), "Возврат"_a);
  ExpectOwnerKeepsTheFocus();

  Open();
  PressKey(VK_UP);
  PressKey(VK_ESCAPE);
  EXPECT_EQ(Edit->Closes, "AAC");
  EXPECT_EQ(Edit->Text(), "Возврат"_a);
}

}  // namespace
