#include "grid/editors/DBDateTimeEditXo.h"

#include <gtest/gtest.h>

#include "platform/runtime/ComponentStreams.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/Timers.h"
#include "platform/ui/Clipboard.h"
#include "tests/grid/editors/FocusedEditFixture.h"
#include "tests/grid/editors/StoredProperties.h"
#include "tests/platform/data/DataTestSupport.h"
#include "tests/platform/ui/CalendarPoint.h"
#include "tests/support/OnScreen.h"

namespace {

// A date editor in Russian settings on a shown form; today is 10.03.2024.
struct DateEditTest : FocusedEditFixture<TDBDateTimeEditXo> {
  TFormatSettings Saved = FormatSettings;
  void SetUp() override {
    FormatSettings = TFormatSettings::Create();
    SetNowSource([] { return EncodeDate(2024, 3, 10) + EncodeTime(9, 30, 0, 0); });
    FocusedEditFixture::SetUp();
  }
  void TearDown() override {
    FocusedEditFixture::TearDown();
    SetNowSource(nullptr);
    FormatSettings = Saved;
  }
  AnsiString ValueText() {
    const Variant value = Edit->Value();
    return VarIsNull(value) ? AnsiString("Null")
                            : FormatDateTime("dd.mm.yyyy hh:nn", VarToDateTime(value));
  }
};

TEST_F(DateEditTest, TypedKeystrokesAndCompletionOnLeaving) {
  EXPECT_EQ(Edit->EditFormat(), "DD/MM/YYYY");
  struct Case {
    AnsiString keys;
    AnsiString typedValue;
    AnsiString leftText;
    AnsiString leftValue;
  };
  const Case cases[] = {
      {"15042024", "15.04.2024 00:00", "15.04.2024", "15.04.2024 00:00"},
      {"15", "Null", "15.03.2024", "15.03.2024 00:00"},
      {"1504", "Null", "15.04.2024", "15.04.2024 00:00"},
      {"150499", "15.04.1999 00:00", "15.04.1999", "15.04.1999 00:00"},
      {"", "Null", "  .  .    ", "Null"},
  };
  for (const Case& c : cases) {
    Edit->SetFocus();
    Edit->Clear();
    Edit->SelectAll();
    TypeText(c.keys);
    EXPECT_EQ(ValueText(), c.typedValue) << c.keys;
    Other->SetFocus();
    EXPECT_EQ(Edit->Text(), c.leftText) << c.keys;
    EXPECT_EQ(ValueText(), c.leftValue) << c.keys;
  }
}

// A day the month does not have is refused on leaving, in Russian: the
// editor keeps the focus and the text until it is corrected, and nothing
// reaches the field.
TEST_F(DateEditTest, ImpossibleDateIsRefusedOnLeaving) {
  TMemoryDataSet data;
  data.FieldDefs()->Add("DT", ftDateTime);
  data.Open();
  data.AppendRecord({VarFromDateTime(EncodeDate(2024, 1, 5))});
  TDataSource source;
  source.SetDataSet(&data);
  Edit->SetDataSource(&source);
  Edit->SetDataField("DT");
  const struct {
    const char* keys;
    const char* text;
  } cases[] = {
      {"31022026", "31.02.2026"}, {"29022025", "29.02.2025"}, {"31042024", "31.04.2024"},
      {"15132024", "15.13.2024"}, {"3104", "31.04.    "},
  };
  for (const auto& c : cases) {
    Edit->SetFocus();
    Edit->SelectAll();
    TypeText(c.keys);
    try {
      Other->SetFocus();
      ADD_FAILURE() << c.keys << " was taken";
    } catch (const EDBEditError& e) {
      EXPECT_EQ(e.Message(), "Такой даты нет: "_a + c.text);
    }
    EXPECT_EQ(GetFocus(), Edit->Handle()) << c.keys;
    EXPECT_EQ(Edit->EditText(), c.text);
    EXPECT_EQ(FormatDateTime("dd.mm.yyyy", data.FieldByName("DT")->AsDateTime()), "05.01.2024");
    PressKey(VK_ESCAPE);
  }
  Edit->SelectAll();
  TypeText("29022024");
  Other->SetFocus();
  EXPECT_EQ(FormatDateTime("dd.mm.yyyy", data.FieldByName("DT")->AsDateTime()), "29.02.2024");
  Edit->SetDataSource(nullptr);
}

TEST_F(DateEditTest, BoundFieldKeepsItsTimeAndTakesTheCalendarDay) {
  TMemoryDataSet data;
  data.FieldDefs()->Add("DT", ftDateTime);
  data.Open();
  data.AppendRecord({VarFromDateTime(EncodeDate(2024, 1, 5) + EncodeTime(13, 45, 0, 0))});
  TDataSource source;
  source.SetDataSet(&data);
  Edit->SetDataSource(&source);
  Edit->SetDataField("DT");
  EXPECT_EQ(Edit->Text(), "05.01.2024");
  Edit->SetFocus();
  Edit->SelectAll();
  TypeText("07022024");
  Other->SetFocus();
  EXPECT_EQ(FormatDateTime("dd.mm.yyyy hh:nn", data.FieldByName("DT")->AsDateTime()),
            "07.02.2024 13:45");

  Edit->SetFocus();
  PressAltKey(VK_DOWN);
  ASSERT_TRUE(Edit->CalendarShown());
  EXPECT_EQ(GetFocus(), Edit->Handle());
  PressKey(VK_RIGHT);
  PressKey(VK_RETURN);
  EXPECT_FALSE(Edit->CalendarShown());
  EXPECT_EQ(Edit->Text(), "08.02.2024");
  Other->SetFocus();
  EXPECT_EQ(FormatDateTime("dd.mm.yyyy hh:nn", data.FieldByName("DT")->AsDateTime()),
            "08.02.2024 13:45");
  Edit->SetDataSource(nullptr);
}

TEST_F(DateEditTest, InvalidTextFromCodeRaisesTheEditorsError) {
  try {
    Edit->SetText("32.13.2024");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Invalid datetime: \"32.13.2024\"");
  }
  EXPECT_EQ(ValueText(), "Null");
}

TEST_F(DateEditTest, SeparatorsJumpToTheNextElement) {
  const struct {
    AnsiString keys;
    AnsiString leftText;
  } cases[] = {
      {"15.03.2024", "15.03.2024"},
      {"1.3.24", "01.03.2024"},
      {"5..2023", "05.03.2023"},
  };
  for (const auto& c : cases) {
    Edit->SetFocus();
    Edit->Clear();
    Edit->SelectAll();
    TypeText(c.keys);
    Other->SetFocus();
    EXPECT_EQ(Edit->Text(), c.leftText) << c.keys;
  }
}

TEST_F(DateEditTest, SteppingWrapsWithinEachElement) {
  Edit->SetKind(dtkDateTimeXo);
  EXPECT_EQ(Edit->EditFormat(), "DD/MM/YYYY HH:NN:SS");
  const struct {
    AnsiString text;
    Integer caret;
    bool up;
    AnsiString stepped;
    Integer selStart;
    Integer selLength;
  } cases[] = {
      {"31.12.2024 23:59:59", 0, true, "01.12.2024 23:59:59", 0, 2},
      {"01.01.2024 00:00:00", 3, false, "01.12.2024 00:00:00", 3, 2},
      // From a separator the element to its right steps.
      {"01.01.9999 00:00:00", 5, true, "01.01.0001 00:00:00", 6, 4},
      {"01.01.2024 23:00:00", 11, true, "01.01.2024 00:00:00", 11, 2},
      {"01.01.2024 00:00:00", 17, false, "01.01.2024 00:00:59", 17, 2},
  };
  for (const auto& c : cases) {
    Edit->SetFocus();
    Edit->SetText(c.text);
    Edit->SetSelStart(c.caret);
    SystemWheel(Form->Handle(), OnForm(OnText()), c.up ? 1 : -1);
    Application->ProcessMessages();
    EXPECT_EQ(Edit->EditText(), c.stepped) << c.text;
    EXPECT_EQ(Edit->SelStart(), c.selStart) << c.text;
    EXPECT_EQ(Edit->SelLength(), c.selLength) << c.text;
  }
}

TEST_F(DateEditTest, WheelStepsTheValueFollowsOnLeaving) {
  Edit->SetText("10.03.2024");
  const TModalResult result = ShowModalWith([this] {
    // The caret to the month by keys, the wheel turned over the editor.
    auto toTheMonth = [] {
      PressKey(VK_HOME);
      PressKey(VK_RIGHT);
      PressKey(VK_RIGHT);
    };
    auto wheel = [this](int notches, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
      SystemWheel(Form->Handle(), OnForm(OnText()), notches, modifiers);
      Application->ProcessMessages();
    };
    toTheMonth();
    wheel(1);
    EXPECT_EQ(Edit->Text(), "10.04.2024");
    EXPECT_EQ(ValueText(), "10.03.2024 00:00");
    PressKey(VK_TAB);
    EXPECT_EQ(ValueText(), "10.04.2024 00:00");

    // With Shift held, or on a read-only editor, the wheel does not step.
    PressKey(VK_TAB, {ssShift});
    toTheMonth();
    wheel(-1, Qt::ShiftModifier);
    EXPECT_EQ(Edit->Text(), "10.04.2024");
    Edit->SetReadOnly(true);
    toTheMonth();
    wheel(-1);
    EXPECT_EQ(Edit->Text(), "10.04.2024");
  });
  EXPECT_EQ(result, mrCancel);
}

// The recent dates offered are those that begin with what is typed, the
// unfilled places and separators at its end left out.
TEST_F(DateEditTest, RecentDatesFilteredByTheTypedBeginning) {
  Edit->MRUList()->SetActive(true);
  for (const char* date : {"15.03.2024", "15.04.2024", "16.01.2024"})
    Edit->MRUList()->Items()->Add(date);
  Edit->SetFocus();
  Edit->SelectAll();
  TypeText("15");
  ASSERT_TRUE(Edit->MRUList()->DroppedDown());
  ASSERT_NE(Edit->MRUListbox(), nullptr);
  EXPECT_EQ(Edit->MRUListbox()->Items()->Count(), 2);
  TypeText("04");
  EXPECT_EQ(Edit->MRUListbox()->Items()->Count(), 1);
  PressKey(VK_ESCAPE);
}

// The calendar or the list of recent dates closed by Esc while the press
// on the editor's text holds the mouse: the press gives the editor the
// capture, and closing lets the capture go without the editor closing once
// more on its own notice. The date stays.
TEST_F(DateEditTest, EscWhileThePressOnTheTextHoldsTheMouse) {
  Edit->MRUList()->SetActive(true);
  for (const char* date : {"15.03.2024", "15.04.2024"})
    Edit->MRUList()->Items()->Add(date);
  Edit->SetText("10.03.2024");
  const TModalResult result = ShowModalWith([this] {
    const auto escWithTheMouseHeld = [this] {
      SystemMouse(Form->Handle(), QEvent::MouseButtonPress, OnForm(OnText()));
      Application->ProcessMessages();
      PressKey(VK_ESCAPE);
      SystemMouse(Form->Handle(), QEvent::MouseButtonRelease, OnForm(OnText()));
      Application->ProcessMessages();
      EXPECT_EQ(GetCaptureControl(), nullptr);
      EXPECT_TRUE(Form->Visible());
    };
    for (Integer round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      SystemClick(Form->Handle(), OnForm(OnButton()));
      Application->ProcessMessages();
      ASSERT_TRUE(Edit->CalendarShown()) << "the button did not open the calendar";
      escWithTheMouseHeld();
      EXPECT_FALSE(Edit->CalendarShown());
      EXPECT_EQ(Edit->Text(), "10.03.2024");
    }
    PressKey(VK_HOME);
    TypeText("15");
    ASSERT_TRUE(Edit->MRUList()->DroppedDown()) << "typing did not offer the recent dates";
    escWithTheMouseHeld();
    EXPECT_FALSE(Edit->MRUList()->DroppedDown());
    EXPECT_TRUE(Edit->Focused());
  });
  EXPECT_EQ(result, mrCancel);
}

TEST_F(DateEditTest, ClosingTheCalendarPostsItsNotice) {
  Edit->SetFocus();
  PressAltKey(VK_DOWN);
  ASSERT_TRUE(Edit->CalendarShown());
  // Cancel mode from the editor itself leaves the calendar open; from a
  // host it closes it.
  Edit->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(Edit));
  EXPECT_TRUE(Edit->CalendarShown());
  Edit->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(Form));
  EXPECT_FALSE(Edit->CalendarShown());
  TMsg msg{};
  EXPECT_TRUE(
      PeekMessage(msg, Edit->Handle(), WM_DATETIMECLOSEUPXO, WM_DATETIMECLOSEUPXO, PM_REMOVE));
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>(Edit->ButtonControl(0)->Tag()));
}

// Press on the drop-down button, drag through the calendar it opened and
// release on a day: the day under the release is picked, whatever the
// pointer crossed on its way (the title, other days), and the button does
// not stay pressed under the pointer afterwards.
TEST_F(DateEditTest, ButtonDraggedIntoTheCalendarPicksTheDayOfTheRelease) {
  TPopupMonthCalendarXo* calendar = Edit->Calendar();
  const TModalResult result = ShowModalWith([this, calendar] {
    // Where the calendar drops down, learnt from the keyboard first.
    PressAltKey(VK_DOWN);
    ASSERT_TRUE(Edit->CalendarShown());
    const TPoint origin = calendar->ClientToScreen(Point(0, 0));
    PressKey(VK_ESCAPE);
    ASSERT_FALSE(Edit->CalendarShown());
    const TPoint button = OnButton();
    // Straight down from the button, through the title, to a day of the
    // second half of the month in the button's column.
    const Integer column = button.X - origin.X;
    ASSERT_LT(column, calendar->ClientWidth());
    TPoint straightDown(-1, -1);
    for (Integer y = 0; y < calendar->ClientHeight() && straightDown.Y < 0; ++y) {
      TSystemTime st;
      if (calendar->HitTest(Point(column, y), &st) == MCHT_CALENDARDATE && st.wDay >= 15)
        straightDown = Point(column, y + 3);
    }
    ASSERT_GE(straightDown.Y, 0);
    const TPoint the23rd = CalendarPoint(calendar, [](UINT hit, const TSystemTime& st) {
      return hit == MCHT_CALENDARDATE && st.wDay == 23;
    });
    auto dayAt = [calendar](const TPoint& p) {
      TSystemTime st;
      calendar->HitTest(p, &st);
      return FormatDateTime("dd.mm.yyyy", SystemTimeToDateTime(st));
    };
    const std::pair<TPoint, AnsiString> drags[] = {{straightDown, dayAt(straightDown)},
                                                   {the23rd, "23.03.2024"}};
    for (const auto& [target, expected] : drags) {
      SCOPED_TRACE(expected.c_str());
      SystemDrag(Form->Handle(), OnForm(button), OnForm(calendar->ClientToScreen(target)),
                 [] { Application->ProcessMessages(); });
      EXPECT_FALSE(Edit->CalendarShown());
      EXPECT_EQ(Edit->Text(), expected);
      EXPECT_EQ(ValueText(), expected + " 00:00");
      EXPECT_EQ(GetCaptureControl(), nullptr);
      SystemMouse(Form->Handle(), QEvent::MouseMove, OnForm(button));
      Application->ProcessMessages();
      EXPECT_NE(Edit->ButtonControl(0)->GetButtonState(), kButtonStatePressed);
    }
  });
  EXPECT_EQ(result, mrCancel);
}

// With the calendar open the wheel moves its date a day a notch (down
// forward); Enter takes it.
TEST_F(DateEditTest, WheelOverTheOpenCalendarMovesADay) {
  Edit->SetText("10.03.2024");
  PressAltKey(VK_DOWN);
  ASSERT_TRUE(Edit->CalendarShown());
  TPopupMonthCalendarXo* calendar = Edit->Calendar();
  const QPoint over = OnForm(calendar->ClientToScreen(Point(20, 60)));
  SystemWheel(Form->Handle(), over, -1);
  Application->ProcessMessages();
  EXPECT_EQ(calendar->Date(), EncodeDate(2024, 3, 11));
  for (int notch = 0; notch < 3; ++notch)
    SystemWheel(Form->Handle(), over, 1);
  Application->ProcessMessages();
  EXPECT_EQ(calendar->Date(), EncodeDate(2024, 3, 8));
  PressKey(VK_RETURN);
  EXPECT_FALSE(Edit->CalendarShown());
  EXPECT_EQ(Edit->Text(), "08.03.2024");
}

// The text cursor over the date, the arrow over the drop-down button and
// over the image beside the text.
TEST_F(DateEditTest, PointerIsTheIBeamOverTheTextAndTheArrowOverButtonAndImage) {
  TImageList images(16, 16);
  Edit->SetImages(&images);
  const Integer textLeft = Edit->GetEditRect().Left;
  const struct {
    TPoint At;
    HWND Window;
    Qt::CursorShape Shape;
  } cases[] = {{Edit->ClientToScreen(Point(textLeft + 4, 5)), Edit->Handle(), Qt::IBeamCursor},
               {Edit->ClientToScreen(Point(textLeft - 4, 5)), Edit->Handle(), Qt::ArrowCursor},
               {OnButton(), Edit->ButtonControl(0)->Parent()->Handle(), Qt::ArrowCursor}};
  for (const auto& c : cases) {
    SystemMouse(Form->Handle(), QEvent::MouseMove, OnForm(c.At));
    Application->ProcessMessages();
    EXPECT_EQ(c.Window->cursor().shape(), c.Shape) << c.Shape;
  }
  Edit->SetImages(nullptr);
}

// The format is stored only when it is the program's own; it comes back
// from the stream.
TEST_F(DateEditTest, EditFormatIsStoredWhenCustom) {
  auto written = [](TDBDateTimeEditXo* edit) {
    TMemoryStream stream;
    TWriter writer(&stream);
    writer.DefinePropertiesOf(edit);
    return stream.Size();
  };
  TDBDateTimeEditXo standard(nullptr);
  EXPECT_EQ(written(&standard), 0);

  TDBDateTimeEditXo custom(nullptr);
  custom.SetEditFormat("hh:nn");
  TMemoryStream stream;
  {
    TWriter writer(&stream);
    writer.DefinePropertiesOf(&custom);
  }
  EXPECT_GT(stream.Size(), 0);
  stream.SetPosition(0);
  TDBDateTimeEditXo loaded(nullptr);
  TReader reader(&stream);
  reader.ReadProperty(&loaded);
  EXPECT_EQ(loaded.Kind(), dtkCustomXo);
  EXPECT_EQ(loaded.EditFormat(), "hh:nn");
}

// The bookkeeper corrects a date by keys only: Backspace over the year,
// the arrows to the month, Home and Shift+End to select the whole date and
// Delete to clear it, then a new date typed and Tab; then a second date
// typed over the first after Shift+Tab.
TEST_F(DateEditTest, ADateCorrectedAndRetypedByKeysOnly) {
  Edit->SetFocus();
  Edit->SelectAll();
  TypeText("15042024");
  EXPECT_EQ(Edit->EditText(), "15.04.2024");
  PressKey(VK_BACK);
  PressKey(VK_BACK);
  EXPECT_EQ(Edit->EditText(), "15.04.20  ");
  TypeText("25");
  EXPECT_EQ(Edit->EditText(), "15.04.2025");
  // The arrows go from place to place over the separators.
  PressKey(VK_HOME);
  PressKey(VK_RIGHT);
  PressKey(VK_RIGHT);
  TypeText("06");
  EXPECT_EQ(Edit->EditText(), "15.06.2025");

  PressKey(VK_HOME);
  PressKey(VK_END, {ssShift});
  EXPECT_EQ(Edit->SelStart(), 0) << "Shift+End after Home left the first digit out";
  EXPECT_EQ(Edit->SelLength(), 10);
  PressKey(VK_DELETE);
  EXPECT_EQ(Edit->EditText(), "  .  .    ");
  TypeText("1.2.2026");
  PressKey(VK_TAB);
  EXPECT_EQ(GetFocus(), Other->Handle());
  EXPECT_EQ(ValueText(), "01.02.2026 00:00");

  PressKey(VK_TAB, {ssShift});
  EXPECT_EQ(GetFocus(), Edit->Handle());
  TypeText("03032026");
  PressKey(VK_TAB);
  EXPECT_EQ(ValueText(), "03.03.2026 00:00");
  EXPECT_EQ(Edit->Text(), "03.03.2026");
}

// Shift with an arrow, Home or End selects from the place the caret stands
// on, in both directions.
TEST_F(DateEditTest, ShiftSelectsFromThePlaceOfTheCaret) {
  // Right presses after Home, the place they reach, the Shift key and the
  // selection it makes.
  const struct {
    Integer rights;
    Integer caret;
    Word key;
    Integer selStart;
    Integer selLength;
  } cases[] = {
      {0, 0, VK_END, 0, 10},  {2, 3, VK_END, 3, 7},  {2, 3, VK_HOME, 0, 3},
      {2, 3, VK_RIGHT, 3, 1}, {2, 3, VK_LEFT, 2, 1}, {7, 9, VK_RIGHT, 9, 1},
  };
  for (const auto& c : cases) {
    Edit->SetFocus();
    Edit->SetText("15.04.2024");
    PressKey(VK_HOME);
    for (Integer i = 0; i < c.rights; ++i)
      PressKey(VK_RIGHT);
    ASSERT_EQ(Edit->SelStart(), c.caret) << c.caret;
    PressKey(c.key, {ssShift});
    EXPECT_EQ(Edit->SelStart(), c.selStart) << c.caret << " key " << c.key;
    EXPECT_EQ(Edit->SelLength(), c.selLength) << c.caret << " key " << c.key;
  }
}

}  // namespace
namespace {

// A date copied from another program, pasted with Ctrl+V over the whole
// date, then Tab: written as that program wrote it, with blanks or a line
// end around it, or in the editor's own layout. A part of a date still
// goes into the places from the caret on.
TEST_F(DateEditTest, ADatePastedFromAnotherProgram) {
  const struct {
    const char* pasted;
    const char* left;
  } cases[] = {
      {"15.04.2024", "15.04.2024"},     {" 15.04.2024 ", "15.04.2024"},
      {"15.04.2024\r\n", "15.04.2024"}, {"1.4.2024", "01.04.2024"},
      {"15042024", "15.04.2024"},
  };
  for (const auto& c : cases) {
    Edit->SetFocus();
    Edit->Clear();
    TypeText("10032024");
    Clipboard()->SetAsText(AnsiString(c.pasted));
    PressKey('A', {ssCtrl});
    PressKey('V', {ssCtrl});
    PressKey(VK_TAB);
    EXPECT_EQ(GetFocus(), Other->Handle()) << c.pasted;
    EXPECT_EQ(Edit->Text(), c.left) << "pasted \"" << c.pasted << "\"";
  }
  Edit->SetFocus();
  PressKey(VK_HOME);
  Clipboard()->SetAsText("20");
  PressKey('V', {ssCtrl});
  PressKey(VK_TAB);
  EXPECT_EQ(Edit->Text(), "20.04.2024");
}

}  // namespace
namespace {

// Times, and dates with a time, typed by keys as they read or as digits
// only, then Tab: the separator typed ends the element and goes to the
// next one, and leaving completes what is missing.
TEST_F(DateEditTest, TimesTypedAsTheyReadOrAsDigits) {
  const struct {
    TDateTimeKindXo kind;
    const char* keys;
    const char* left;
    const char* value;
  } cases[] = {
      {dtkTimeXo, "093015", "09:30:15", "01.01.1900 09:30:15"},
      {dtkTimeXo, "9:30:15", "09:30:15", "01.01.1900 09:30:15"},
      {dtkTimeXo, "9:5", "09:05:00", "01.01.1900 09:05:00"},
      {dtkDateTimeXo, "100320240930", "10.03.2024 09:30:00", "10.03.2024 09:30:00"},
      {dtkDateTimeXo, "10.03.2024 09:30", "10.03.2024 09:30:00", "10.03.2024 09:30:00"},
      {dtkDateTimeXo, "1.4.2024 9:5:7", "01.04.2024 09:05:07", "01.04.2024 09:05:07"},
      {dtkDateTimeXo, "15", "15.03.2024 00:00:00", "15.03.2024 00:00:00"},
  };
  for (const auto& c : cases) {
    Edit->SetKind(c.kind);
    Edit->SetFocus();
    Edit->Clear();
    TypeText(c.keys);
    PressKey(VK_TAB);
    ASSERT_EQ(GetFocus(), Other->Handle()) << c.keys;
    EXPECT_EQ(Edit->Text(), c.left) << "typed \"" << c.keys << "\"";
    const Variant value = Edit->Value();
    EXPECT_EQ(VarIsNull(value) ? AnsiString("Null")
                               : FormatDateTime("dd.mm.yyyy hh:nn:ss", VarToDateTime(value)),
              c.value)
        << "typed \"" << c.keys << "\"";
  }
}

// A custom format with a backslash between the elements, written escaped:
// the backslash stands in the text at its place, and the digits typed fill
// the day, the month and the year around it.
TEST_F(DateEditTest, ABackslashOfTheFormatStandsInTheText) {
  Edit->SetKind(dtkCustomXo);
  Edit->SetEditFormat("dd\\\\mm\\\\yyyy");
  Edit->SetFocus();
  Edit->Clear();
  TypeText("15042024");
  EXPECT_EQ(Edit->Text(), "15\\04\\2024");
  EXPECT_EQ(ValueText(), "15.04.2024 00:00");
  PressKey(VK_TAB);
  ASSERT_EQ(GetFocus(), Other->Handle());
  EXPECT_EQ(Edit->Text(), "15\\04\\2024");
  EXPECT_EQ(ValueText(), "15.04.2024 00:00");
}

// Literals of a custom format, each typed over and left: every one stands
// at its place in the text, also one the mask would read as its own sign
// (a semicolon, a backslash, a trailing backslash), a Cyrillic one and the
// mask's blank sign.
TEST_F(DateEditTest, EveryLiteralOfTheFormatStandsInTheText) {
  const struct {
    AnsiString format;
    AnsiString keys;
    AnsiString text;
    AnsiString value;
  } cases[] = {
      {"dd;mm;yyyy", "15042024", "15;04;2024", "15.04.2024 00:00"},
      {"dd.mm.yyyy г."_a, "15042024", "15.04.2024 г."_a, "15.04.2024 00:00"},
      {"yyyy\\\\mm\\\\dd hh:nn", "202404151030", "2024\\04\\15 10:30", "15.04.2024 10:30"},
      {"dd.mm.yyyy\\", "15042024", "15.04.2024\\", "15.04.2024 00:00"},
      {"\\d\\a\\y dd.mm.yy", "150424", "day 15.04.24", "15.04.2024 00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    Edit->SetKind(dtkCustomXo);
    Edit->SetEditFormat(c.format);
    Edit->SetFocus();
    Edit->Clear();
    TypeText(c.keys);
    EXPECT_EQ(Edit->Text(), c.text);
    EXPECT_EQ(ValueText(), c.value);
    PressKey(VK_TAB);
    ASSERT_EQ(GetFocus(), Other->Handle());
    EXPECT_EQ(Edit->Text(), c.text);
    EXPECT_EQ(ValueText(), c.value);
    Edit->SetValue(Null());
  }
}

// A custom format with escaped backslashes and a Cyrillic literal is
// stored as "EditFormat" with no Kind, and read back makes the editor
// custom with that format; a standard kind stores no format.
TEST_F(DateEditTest, ACustomFormatIsStoredAndReadBack) {
  TDBDateTimeEditXo source(nullptr);
  source.SetEditFormat("dd\\\\mm\\\\yyyy г."_a);
  const AnsiString names = StoredPropertyNames(&source);
  EXPECT_NE(names.find("EditFormat "), AnsiString::npos) << names;
  EXPECT_EQ(names.find("Kind "), AnsiString::npos) << names;
  ReloadStoredProperties(&source, Edit);
  EXPECT_EQ(Edit->Kind(), dtkCustomXo);
  EXPECT_EQ(Edit->EditFormat(), "dd\\\\mm\\\\yyyy г."_a);
  Edit->SetValue(VarFromDateTime(EncodeDate(2024, 4, 15)));
  EXPECT_EQ(Edit->Text(), "15\\04\\2024 г."_a);
  source.SetKind(dtkTimeXo);
  const AnsiString standard = StoredPropertyNames(&source);
  EXPECT_NE(standard.find("Kind "), AnsiString::npos) << standard;
  EXPECT_EQ(standard.find("EditFormat "), AnsiString::npos) << standard;
}

// An underscore between the elements is a literal of the format like any
// other sign.
TEST_F(DateEditTest, AnUnderscoreOfTheFormatStandsInTheText) {
  Edit->SetKind(dtkCustomXo);
  Edit->SetEditFormat("dd_mm_yyyy");
  Edit->SetFocus();
  Edit->Clear();
  TypeText("15042024");
  EXPECT_EQ(Edit->Text(), "15_04_2024");
  PressKey(VK_TAB);
  EXPECT_EQ(Edit->Text(), "15_04_2024");
  EXPECT_EQ(ValueText(), "15.04.2024 00:00");
}

// The wheel steps the element under the caret past escaped backslashes,
// twice in a row, and the value follows on leaving.
TEST_F(DateEditTest, TheWheelStepsAnElementBehindABackslash) {
  Edit->SetKind(dtkCustomXo);
  Edit->SetEditFormat("dd\\\\mm\\\\yyyy");
  Edit->SetFocus();
  Edit->SetValue(VarFromDateTime(EncodeDate(2024, 12, 31)));
  EXPECT_EQ(Edit->Text(), "31\\12\\2024");
  Edit->SetSelStart(3);
  SystemWheel(Form->Handle(), OnForm(OnText()), 1);
  Application->ProcessMessages();
  EXPECT_EQ(Edit->EditText(), "31\\01\\2024");
  EXPECT_EQ(Edit->SelStart(), 3);
  EXPECT_EQ(Edit->SelLength(), 2);
  Edit->SetSelStart(6);
  SystemWheel(Form->Handle(), OnForm(OnText()), -1);
  Application->ProcessMessages();
  EXPECT_EQ(Edit->EditText(), "31\\01\\2023");
  PressKey(VK_TAB);
  EXPECT_EQ(ValueText(), "31.01.2023 00:00");
}

// The calendar of the date on a card shown modally, worked by the mouse and
// the keys: the title's arrow only pages, a day picks the date, a second
// click on the button, Esc and a click elsewhere on the card close it
// without taking anything, Enter and a grey day of the next month take the
// day. Neither Esc nor Enter reaches the card's buttons while the calendar
// is open.
TEST_F(DateEditTest, TheCalendarWorkedOnAModalCard) {
  auto* ok = Add<TTestButton>(100, 280, 75, 25);
  ok->Default = true;
  ok->ModalResult = mrOk;
  auto* close = Add<TTestButton>(190, 280, 75, 25);
  close->Cancel = true;
  close->ModalResult = mrIgnore;
  // The other field where the calendar does not cover it: the user clicks
  // on what he sees of the card.
  Other->SetLeft(Form->ClientWidth() - Other->Width() - 10);
  Edit->SetText("10.03.2024");
  TPopupMonthCalendarXo* calendar = Edit->Calendar();
  auto clickButton = [this] {
    SystemClick(Form->Handle(), OnForm(OnButton()));
    Application->ProcessMessages();
  };
  auto clickOnCalendar = [calendar](const TPoint& p) {
    ClickAt(calendar->Handle(), p.X, p.Y);
    Application->ProcessMessages();
  };
  const TModalResult result = ShowModalWith([&] {
    clickButton();
    ASSERT_TRUE(Edit->CalendarShown()) << "the button's click did not open the calendar";
    EXPECT_EQ(GetFocus(), Edit->Handle());
    clickOnCalendar(CalendarPoint(
        calendar, [](UINT hit, const TSystemTime&) { return hit == MCHT_TITLEBTNNEXT; }));
    ASSERT_TRUE(Edit->CalendarShown()) << "the title's arrow closed the calendar";
    clickOnCalendar(CalendarPoint(calendar, [](UINT hit, const TSystemTime& st) {
      return hit == MCHT_CALENDARDATE && st.wDay == 5 && st.wMonth == 4;
    }));
    EXPECT_FALSE(Edit->CalendarShown()) << "a day's click left the calendar open";
    EXPECT_EQ(Edit->Text(), "05.04.2024");

    clickButton();
    ASSERT_TRUE(Edit->CalendarShown());
    clickButton();
    EXPECT_FALSE(Edit->CalendarShown()) << "the second click on the button left it open";
    EXPECT_EQ(Edit->Text(), "05.04.2024");

    clickButton();
    ASSERT_TRUE(Edit->CalendarShown());
    PressKey(VK_RIGHT);
    PressKey(VK_ESCAPE);
    EXPECT_FALSE(Edit->CalendarShown()) << "Esc left the calendar open";
    EXPECT_EQ(Edit->Text(), "05.04.2024");
    EXPECT_EQ(Form->ModalResult(), mrNone) << "Esc in the calendar closed the card";

    PressAltKey(VK_DOWN);
    ASSERT_TRUE(Edit->CalendarShown());
    PressKey(VK_RIGHT);
    PressKey(VK_RETURN);
    EXPECT_FALSE(Edit->CalendarShown()) << "Enter left the calendar open";
    EXPECT_EQ(Edit->Text(), "06.04.2024");
    EXPECT_EQ(Form->ModalResult(), mrNone) << "Enter in the calendar closed the card";

    clickButton();
    ASSERT_TRUE(Edit->CalendarShown());
    PressKey(VK_RIGHT);
    SystemClick(Form->Handle(), OnForm(Other->ClientToScreen(Point(5, 5))));
    Application->ProcessMessages();
    EXPECT_FALSE(Edit->CalendarShown()) << "a click elsewhere on the card left it open";
    EXPECT_EQ(Edit->Text(), "06.04.2024");

    // A grey day of the next month is picked as well.
    if (GetFocus() != Edit->Handle())
      SystemClick(Form->Handle(), OnForm(OnText()));
    clickButton();
    ASSERT_TRUE(Edit->CalendarShown());
    const TPoint grey = CalendarPoint(
        calendar, [](UINT hit, const TSystemTime&) { return hit == MCHT_CALENDARDATENEXT; });
    TSystemTime st{};
    calendar->HitTest(grey, &st);
    ASSERT_EQ(st.wMonth, 5);
    const AnsiString greyDay = FormatDateTime("dd.mm.yyyy", SystemTimeToDateTime(st));
    clickOnCalendar(grey);
    EXPECT_FALSE(Edit->CalendarShown()) << "a grey day's click left the calendar open";
    EXPECT_EQ(Edit->Text(), greyDay);
    PressKey(VK_TAB);
    EXPECT_EQ(ValueText(), greyDay + " 00:00");
    EXPECT_EQ(Form->ModalResult(), mrNone);
  });
  EXPECT_EQ(result, mrCancel);
}

// A date the user gave an editor of its own goes with the form and comes
// back into the editor loaded from it; Null and a bound editor's value are
// not stored; the kind is stored when it is not the date, the format in its
// place when it is the program's own.
TEST_F(DateEditTest, AnOwnDateIsStoredWithTheForm) {
  EXPECT_EQ(StoredPropertyNames(Edit), "");
  TypeText("15042024");
  PressKey(VK_TAB);
  EXPECT_EQ(StoredPropertyNames(Edit), "Value ");
  auto* loaded = Add<TDBDateTimeEditXo>(10, 110, 160, 22);
  ReloadStoredProperties(Edit, loaded);
  EXPECT_EQ(loaded->Text(), "15.04.2024");
  EXPECT_EQ(VarToDateTime(loaded->Value()), EncodeDate(2024, 4, 15));

  loaded->SetKind(dtkDateTimeXo);
  EXPECT_EQ(StoredPropertyNames(loaded), "Kind Value ");
  loaded->SetEditFormat("dd.mm.yyyy");
  EXPECT_EQ(StoredPropertyNames(loaded), "Value EditFormat ");

  TMemoryDataSet data;
  data.FieldDefs()->Add("DT", ftDateTime);
  data.Open();
  data.AppendRecord({VarFromDateTime(EncodeDate(2024, 1, 5))});
  TDataSource source;
  source.SetDataSet(&data);
  loaded->SetDataSource(&source);
  loaded->SetDataField("DT");
  EXPECT_EQ(StoredPropertyNames(loaded), "DataField EditFormat ");
  loaded->SetDataSource(nullptr);
}

// An own time of an editor with a time format of its own goes with the
// form whole, although the value is read before the format.
TEST_F(DateEditTest, AnOwnTimeIsStoredWithItsFormat) {
  Edit->SetEditFormat("hh:nn");
  Edit->SetValue(VarFromDateTime(EncodeDate(1900, 1, 1) + EncodeTime(14, 5, 0, 0)));
  ASSERT_EQ(StoredPropertyNames(Edit), "Value EditFormat ");
  auto* loaded = Add<TDBDateTimeEditXo>(10, 110, 160, 22);
  ReloadStoredProperties(Edit, loaded);
  EXPECT_EQ(loaded->Text(), "14:05");
  EXPECT_EQ(VarToDateTime(loaded->Value()), EncodeDate(1900, 1, 1) + EncodeTime(14, 5, 0, 0));
}

// A date editor whose button is an up-down pair, on a card shown modally,
// worked by the pointer: held on the lower half the day under the caret
// steps down at once, again after 400 ms and then every 100 ms; slid onto
// the upper half the repeat pauses, back on the lower half it goes on;
// released it stops. A click on the upper half steps up. The calendar never
// drops down, and the value follows on leaving.
TEST_F(DateEditTest, UpDownButtonHeldByThePointerRepeats) {
  UseManualTimerClock(true);
  Edit->EditButton()->SetStyle(ebsUpDownXo);
  Edit->SetText("20.03.2024");
  const TModalResult result = ShowModalWith([this] {
    TEditButtonControlXo* button = Edit->ButtonControl(0);
    auto half = [this, button](bool upper) {
      const Integer y = upper ? 2 : button->Height() - 3;
      return OnForm(button->ClientToScreen(Point(button->Width() / 2, y)));
    };
    auto pointer = [this](QEvent::Type type, const QPoint& at) {
      SystemMouse(Form->Handle(), type, at);
      Application->ProcessMessages();
    };
    auto wait = [](Cardinal msecs) {
      AdvanceTimerClock(msecs);
      Application->ProcessMessages();
    };
    // The caret into the day, by a click on it.
    SystemClick(Form->Handle(), OnForm(OnText()));
    Application->ProcessMessages();
    ASSERT_LT(Edit->SelStart(), 2);

    pointer(QEvent::MouseMove, half(false));
    pointer(QEvent::MouseButtonPress, half(false));
    EXPECT_EQ(Edit->Text(), "19.03.2024") << "the press did not step down";
    wait(399);
    EXPECT_EQ(Edit->Text(), "19.03.2024") << "repeated before 400 ms";
    wait(1);
    EXPECT_EQ(Edit->Text(), "18.03.2024");
    wait(300);
    EXPECT_EQ(Edit->Text(), "15.03.2024") << "not every 100 ms after the first repeat";
    pointer(QEvent::MouseMove, half(true));
    wait(300);
    EXPECT_EQ(Edit->Text(), "15.03.2024") << "the upper half went on repeating";
    pointer(QEvent::MouseMove, half(false));
    wait(100);
    EXPECT_EQ(Edit->Text(), "14.03.2024") << "back on the lower half it did not go on";
    pointer(QEvent::MouseButtonRelease, half(false));
    wait(1000);
    EXPECT_EQ(Edit->Text(), "14.03.2024") << "went on after the release";

    SystemClick(Form->Handle(), half(true));
    Application->ProcessMessages();
    EXPECT_EQ(Edit->Text(), "15.03.2024");
    EXPECT_FALSE(Edit->CalendarShown());
    EXPECT_EQ(GetFocus(), Edit->Handle());
    PressKey(VK_TAB);
    EXPECT_EQ(ValueText(), "15.03.2024 00:00");
  });
  UseManualTimerClock(false);
  EXPECT_EQ(result, mrCancel);
}

// Without the 3-D look the calendar drops down without its 2-pixel raised
// border: the month fills the window; with it again the border comes back.
TEST_F(DateEditTest, CalendarWithoutThe3DLookHasNoBorderAround) {
  TPopupMonthCalendarXo* calendar = Edit->Calendar();
  for (const bool look3D : {true, false, true}) {
    SCOPED_TRACE(look3D);
    calendar->SetCtl3D(look3D);
    PressAltKey(VK_DOWN);
    ASSERT_TRUE(Edit->CalendarShown());
    const Integer border = look3D ? 4 : 0;
    EXPECT_EQ(calendar->Width(), calendar->MinReqRect().Width() + border);
    EXPECT_EQ(calendar->Height(), calendar->MinReqRect().Height() + border);
    PressKey(VK_RIGHT);
    PressKey(VK_RETURN);
    EXPECT_FALSE(Edit->CalendarShown());
  }
  EXPECT_EQ(Edit->Text(), FormatDateTime("dd.mm.yyyy", EncodeDate(2024, 3, 13)));
}

// A time editor over a date-and-time field: a time typed over a field
// without a value stores 1 January 1900 with that time; over a stored
// moment it keeps the day and changes the time.
TEST_F(DateEditTest, ATimeTypedIntoADateTimeField) {
  TMemoryDataSet data;
  data.FieldDefs()->Add("DT", ftDateTime);
  data.Open();
  data.AppendRecord({Null()});
  data.AppendRecord({VarFromDateTime(EncodeDate(2024, 1, 5) + EncodeTime(13, 45, 0, 0))});
  data.First();
  TDataSource source;
  source.SetDataSet(&data);
  Edit->SetKind(dtkTimeXo);
  Edit->SetDataSource(&source);
  Edit->SetDataField("DT");
  auto stored = [&] {
    return FormatDateTime("dd.mm.yyyy hh:nn:ss", data.FieldByName("DT")->AsDateTime());
  };
  Edit->SetFocus();
  EXPECT_EQ(Edit->Text(), "  :  :  ");
  TypeText("0930");
  PressKey(VK_TAB);
  EXPECT_EQ(stored(), "01.01.1900 09:30:00");
  data.Post();
  data.Next();
  PressKey(VK_TAB, {ssShift});
  EXPECT_EQ(Edit->Text(), "13:45:00");
  TypeText("081510");
  PressKey(VK_TAB);
  EXPECT_EQ(stored(), "05.01.2024 08:15:10");
  data.Post();
  Edit->SetDataSource(nullptr);
}

// Another program taking the focus (the window system's notice that this
// program is no longer active) closes the open calendar without taking its
// day; coming back, the date is as it was and the calendar opens again.
TEST_F(DateEditTest, AnotherProgramTakingTheFocusClosesTheCalendar) {
  Edit->SetText("10.03.2024");
  const TModalResult result = ShowModalWith([this] {
    PressAltKey(VK_DOWN);
    ASSERT_TRUE(Edit->CalendarShown());
    PressKey(VK_RIGHT);
    qApp->applicationStateChanged(Qt::ApplicationInactive);
    Application->ProcessMessages();
    EXPECT_FALSE(Edit->CalendarShown()) << "the calendar stayed over the other program";
    EXPECT_EQ(Edit->Text(), "10.03.2024");
    qApp->applicationStateChanged(Qt::ApplicationActive);
    Application->ProcessMessages();
    PressAltKey(VK_DOWN);
    EXPECT_TRUE(Edit->CalendarShown());
    PressKey(VK_ESCAPE);
    EXPECT_EQ(Edit->Text(), "10.03.2024");
  });
  EXPECT_EQ(result, mrCancel);
}

// A read-only date on a card shown modally: typing, Delete, paste, the wheel
// and a day picked in the calendar (by the mouse or Enter) leave it as it
// is.
TEST_F(DateEditTest, AReadOnlyDateStaysWhateverTheUserDoes) {
  Edit->SetText("10.03.2024");
  Edit->SetReadOnly(true);
  TPopupMonthCalendarXo* calendar = Edit->Calendar();
  const TModalResult result = ShowModalWith([&] {
    TypeText("15");
    PressKey(VK_DELETE);
    Clipboard()->SetAsText("01.01.2025");
    PressKey('V', {ssCtrl});
    SystemWheel(Form->Handle(), OnForm(OnText()), 1);
    Application->ProcessMessages();
    EXPECT_EQ(Edit->Text(), "10.03.2024");
    PressAltKey(VK_DOWN);
    ASSERT_TRUE(Edit->CalendarShown());
    PressKey(VK_RIGHT);
    PressKey(VK_RETURN);
    EXPECT_FALSE(Edit->CalendarShown());
    EXPECT_EQ(Edit->Text(), "10.03.2024");
    SystemClick(Form->Handle(), OnForm(OnButton()));
    Application->ProcessMessages();
    ASSERT_TRUE(Edit->CalendarShown());
    const TPoint day = CalendarPoint(calendar, [](UINT hit, const TSystemTime& st) {
      return hit == MCHT_CALENDARDATE && st.wDay == 20;
    });
    ClickAt(calendar->Handle(), day.X, day.Y);
    Application->ProcessMessages();
    EXPECT_FALSE(Edit->CalendarShown());
    EXPECT_EQ(Edit->Text(), "10.03.2024");
    PressKey(VK_TAB);
    EXPECT_EQ(ValueText(), "10.03.2024 00:00");
  });
  EXPECT_EQ(result, mrCancel);
}

// A date and time before 30.12.1899 keeps the day and the time of day the
// user typed; so does a bound value of that age whose date alone is edited.
TEST_F(DateEditTest, DatesBeforeTheEpochDayKeepTheirTimeOfDay) {
  Edit->SetKind(dtkDateTimeXo);
  Edit->SetFocus();
  Edit->SelectAll();
  TypeText("29121899180000");
  Other->SetFocus();
  EXPECT_EQ(Edit->Text(), "29.12.1899 18:00:00");
  EXPECT_EQ(ValueText(), "29.12.1899 18:00");

  Edit->SetKind(dtkDateXo);
  TMemoryDataSet data;
  data.FieldDefs()->Add("DT", ftDateTime);
  data.Open();
  // Noon of 01.01.1800: before the epoch day the time counts away from it.
  data.AppendRecord({VarFromDateTime(EncodeDate(1800, 1, 1) - 0.5)});
  TDataSource source;
  source.SetDataSet(&data);
  Edit->SetDataSource(&source);
  Edit->SetDataField("DT");
  ASSERT_EQ(Edit->Text(), "01.01.1800");
  Edit->SetFocus();
  Edit->SelectAll();
  TypeText("02011800");
  Other->SetFocus();
  EXPECT_EQ(FormatDateTime("dd.mm.yyyy hh:nn", data.FieldByName("DT")->AsDateTime()),
            "02.01.1800 12:00");
  Edit->SetDataSource(nullptr);
}

// The calendar drops down under the editor's left edge, and under its right
// edge when the editor reads right to left.
TEST_F(DateEditTest, TheCalendarAlignsWithTheEdgeTheEditorReadsFrom) {
  // Room on both sides of the editor, away from the screen's edges.
  Form->SetWidth(700);
  Edit->SetLeft(300);
  Application->ProcessMessages();
  Edit->SetFocus();
  PressAltKey(VK_DOWN);
  ASSERT_TRUE(Edit->CalendarShown());
  ASSERT_NE(Edit->Calendar()->Width(), Edit->Width());
  EXPECT_EQ(ScreenEdges(Edit->Calendar()).first, ScreenEdges(Edit).first) << "left to right";
  PressKey(VK_ESCAPE);
  Edit->SetBiDiMode(bdRightToLeft);
  PressAltKey(VK_DOWN);
  ASSERT_TRUE(Edit->CalendarShown());
  EXPECT_EQ(ScreenEdges(Edit->Calendar()).second, ScreenEdges(Edit).second) << "right to left";
  PressKey(VK_ESCAPE);
  Edit->SetBiDiMode(bdLeftToRight);
}

}  // namespace
