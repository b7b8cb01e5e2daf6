#include "grid/editors/DBCheckBoxXo.h"

#include <gtest/gtest.h>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Themes.h"
#include "tests/app/UserInput.h"
#include "tests/platform/data/MemoryDataSet.h"
#include "tests/platform/ui/ListsTestHelpers.h"
#include "tests/platform/ui/RenderHelper.h"

namespace {

TEST(ValueListTest, EntriesMatchTrimmedAndIgnoringCase) {
  struct Case {
    AnsiString list;
    AnsiString text;
    bool matches;
  };
  const Case cases[] = {
      {"Y;yes", "Y", true},       {"Y;yes", "YES", true}, {"Y; yes ", "yes", true},
      {"Y;yes", "", false},       {"N;", "", true},       {"", "", true},
      {"", "N", false},           {"N;;X", "", true},     {"Да;+"_a, "да"_a, true},
      {"Да;+"_a, "Нет"_a, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ValueListMatches(c.list, c.text), c.matches) << c.list << " / " << c.text;
}

// A check box over a string mark and a Boolean flag of one record.
struct CheckBoxTest : ListFormFixture {
  TMemoryDataSet Data;
  TDataSource Source;
  TDBCheckBoxXo* Box = nullptr;
  TDBCheckBoxXo* Other = nullptr;
  void SetUp() override {
    ListFormFixture::SetUp();
    Data.FieldDefs()->Add("MARK", ftString, 5);
    Data.FieldDefs()->Add("FLAG", ftBoolean);
    Data.Open();
    Data.AppendRecord({"Y", true});
    Source.SetDataSet(&Data);
    Box = Add<TDBCheckBoxXo>(10, 10, 120, 17);
    Box->SetCaption("Метка"_a);
    Other = Add<TDBCheckBoxXo>(10, 40, 120, 17);
    Form->Show();
  }
  void TearDown() override {
    Box->SetDataSource(nullptr);
    ListFormFixture::TearDown();
  }
  void SetMark(const Variant& value) {
    Data.Edit();
    Data.FieldByName("MARK")->SetValue(value);
    Data.Post();
  }
};

TEST_F(CheckBoxTest, StringFieldStatesFromTheValueLists) {
  Box->SetValueChecked("Y;yes");
  Box->SetValueUnchecked("N");
  Box->SetDataSource(&Source);
  Box->SetDataField("MARK");
  EXPECT_EQ(Box->State(), cbChecked);
  SetMark("YES");
  EXPECT_EQ(Box->State(), cbChecked);
  SetMark("");
  EXPECT_EQ(Box->State(), cbGrayed);
  Box->SetValueUnchecked("N;");
  EXPECT_EQ(Box->State(), cbUnchecked);
  SetMark(Null());
  EXPECT_EQ(Box->State(), cbUnchecked);

  Box->SetChecked(true);
  EXPECT_EQ(Data.FieldByName("MARK")->AsString(), "Y");
  Data.Post();
}

TEST_F(CheckBoxTest, BooleanFieldKeepsBooleanWrites) {
  Box->SetDataSource(&Source);
  Box->SetDataField("FLAG");
  EXPECT_EQ(Box->State(), cbChecked);
  Data.Edit();
  Data.FieldByName("FLAG")->Clear();
  EXPECT_EQ(Box->State(), cbGrayed);
  Box->SetValueChecked("+");
  Box->SetValueUnchecked("-");
  Box->SetState(cbChecked);
  EXPECT_TRUE(Data.FieldByName("FLAG")->AsBoolean());
  Box->SetState(cbUnchecked);
  EXPECT_FALSE(Data.FieldByName("FLAG")->AsBoolean());
}

TEST_F(CheckBoxTest, UserTogglesWriteOnLeavingAndEscRestores) {
  Box->SetDataSource(&Source);
  Box->SetDataField("FLAG");
  Box->SetFocus();
  PressKey(VK_SPACE);
  EXPECT_EQ(Box->State(), cbUnchecked);
  EXPECT_TRUE(Data.FieldByName("FLAG")->AsBoolean());
  PressKey(VK_ESCAPE);
  EXPECT_EQ(Box->State(), cbChecked);

  ClickAt(Box->Handle(), 5, 5);
  EXPECT_EQ(Box->State(), cbUnchecked);
  Other->SetFocus();
  EXPECT_FALSE(Data.FieldByName("FLAG")->AsBoolean());
  Data.Cancel();

  // Without AllowGrayed a grayed state from the data goes to checked.
  Box->SetFocus();
  Data.Edit();
  Data.FieldByName("FLAG")->Clear();
  PressKey(VK_SPACE);
  EXPECT_EQ(Box->State(), cbChecked);
  PressKey(VK_SPACE);
  EXPECT_EQ(Box->State(), cbUnchecked);
  Box->SetAllowGrayed(true);
  PressKey(VK_SPACE);
  EXPECT_EQ(Box->State(), cbGrayed);
  Data.Cancel();
}

// Esc after a toggle gives the box back the data's state and stays with the
// box: the form's cancel button is pressed only by the next Esc, twice round.
TEST_F(CheckBoxTest, EscAfterAToggleRestoresTheBoxAndLeavesTheFormOpen) {
  auto* cancel = Add<TTestButton>(200, 10, 75, 25);
  cancel->Cancel = true;
  Box->SetDataSource(&Source);
  Box->SetDataField("FLAG");
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Box->SetFocus();
    PressKey(VK_SPACE);
    ASSERT_EQ(Box->State(), cbUnchecked) << "Space does not toggle the box";
    PressKey(VK_ESCAPE);
    EXPECT_EQ(Box->State(), cbChecked) << "Esc does not give back the data's state";
    EXPECT_EQ(cancel->Clicks, round - 1) << "Esc after a toggle reached the form's cancel button";
    PressKey(VK_ESCAPE);
    EXPECT_EQ(cancel->Clicks, round) << "Esc on an unchanged box does not reach the form";
  }
  EXPECT_TRUE(Data.FieldByName("FLAG")->AsBoolean());
}

// Tab off a toggled box whose write fails: the error reaches the user and
// the box keeps the focus and its state; once the write goes through, the
// next Tab leaves it with the field written.
TEST_F(CheckBoxTest, AFailedWriteOnLeavingKeepsTheFocusInTheBox) {
  bool refuse = true;
  Box->OnUpdateData = [&](TObject*, bool&) {
    if (refuse)
      throw Exception("Запись запрещена"_a);
  };
  std::vector<AnsiString> reported;
  Application->OnException = [&](TObject*, Exception* e) { reported.push_back(e->Message()); };
  struct Reset {
    ~Reset() { Application->OnException = nullptr; }
  } reset;
  Box->SetDataSource(&Source);
  Box->SetDataField("FLAG");
  Box->SetFocus();
  PressKey(VK_SPACE);
  PressKey(VK_TAB);
  EXPECT_EQ(GetFocus(), Box->Handle()) << "the focus left the box whose write failed";
  EXPECT_EQ(reported, std::vector<AnsiString>{"Запись запрещена"_a}) << "the error is not shown";
  EXPECT_EQ(Box->State(), cbUnchecked);
  refuse = false;
  PressKey(VK_TAB);
  EXPECT_NE(GetFocus(), Box->Handle()) << "Tab does not leave the box once the write goes through";
  EXPECT_FALSE(Data.FieldByName("FLAG")->AsBoolean()) << "the toggle is not written on leaving";
  Data.Cancel();
}

// A click on a box while another box cannot be left (its write fails):
// the focus stays where it was and the click toggles nothing.
TEST_F(CheckBoxTest, AClickThatCannotTakeTheFocusIsSwallowed) {
  Other->OnUpdateData = [](TObject*, bool&) { throw Exception("Запись запрещена"_a); };
  Application->OnException = [](TObject*, Exception*) {};
  struct Reset {
    ~Reset() { Application->OnException = nullptr; }
  } reset;
  Other->SetDataSource(&Source);
  Other->SetDataField("FLAG");
  Box->SetDataSource(&Source);
  Box->SetDataField("MARK");
  Box->SetValueChecked("Y");
  Box->SetValueUnchecked("N");
  Other->SetFocus();
  PressKey(VK_SPACE);
  ClickAt(Box->Handle(), 5, 5);
  EXPECT_EQ(GetFocus(), Other->Handle()) << "the focus left a box whose write failed";
  EXPECT_EQ(Box->State(), cbChecked) << "a click that did not get the focus toggled the box";
  EXPECT_EQ(Data.FieldByName("MARK")->AsString(), "Y");
  Data.Cancel();
}

TEST_F(CheckBoxTest, UnboundCheckBoxKeepsABooleanAndReadOnlyRefusesToggles) {
  EXPECT_EQ(Other->State(), cbUnchecked);
  Other->SetFocus();
  PressKey(VK_SPACE);
  EXPECT_EQ(Other->State(), cbChecked);
  Box->SetFocus();
  EXPECT_TRUE(static_cast<bool>(Other->DataLink()->UnboundValue()));
  Other->SetReadOnly(true);
  Other->SetFocus();
  PressKey(VK_SPACE);
  EXPECT_EQ(Other->State(), cbChecked);
}

// A box over a data set that cannot be edited stays as the data has it,
// by Space, by a click and by leaving it.
TEST_F(CheckBoxTest, AReadOnlyDataSetRefusesToggles) {
  Data.SetReadOnly(true);
  Box->SetDataSource(&Source);
  Box->SetDataField("FLAG");
  Box->SetFocus();
  PressKey(VK_SPACE);
  EXPECT_EQ(Box->State(), cbChecked) << "Space toggles a box over a read-only data set";
  ClickAt(Box->Handle(), 5, 5);
  EXPECT_EQ(Box->State(), cbChecked) << "a click toggles a box over a read-only data set";
  Other->SetFocus();
  EXPECT_EQ(Data.State(), dsBrowse);
  EXPECT_TRUE(Data.FieldByName("FLAG")->AsBoolean());
}

// A disabled box, and a box on a disabled panel, toggle neither by a click
// nor by Space (the box had the focus before it was disabled); nor does a
// box disabled between the press and the release. The form is shown
// modally, as the program shows its cards, and closed by its button.
TEST_F(CheckBoxTest, ADisabledBoxOrOneOnADisabledPanelIgnoresClicksAndKeys) {
  auto* panel = Add<TPanel>(150, 10, 200, 60);
  auto* onPanel = Add<TDBCheckBoxXo>(10, 10, 150, 17, panel);
  auto* close = Add<TTestButton>(10, 100, 75, 25);
  close->ModalResult = mrCancel;
  for (TDBCheckBoxXo* box : {Box, onPanel}) {
    box->SetDataSource(&Source);
    box->SetDataField("FLAG");
  }
  struct Case {
    const char* what;
    TDBCheckBoxXo* box;
    TWinControl* disabled;
  };
  const Case cases[] = {{"a disabled box", Box, Box},
                        {"a box on a disabled panel", onPanel, panel}};
  Form->Hide();
  Application->ProcessMessages();
  if (XInputActive())
    XInputWindowWithdrawn(SystemWindowOf(Form->Handle()));
  PostInput([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      c.box->SetFocus();
      c.disabled->SetEnabled(false);
      Application->ProcessMessages();
      // Space where the box kept the focus: where the window system moved it
      // on to another control, Space is that control's.
      if (GetFocus() == c.box->Handle())
        PressKey(VK_SPACE);
      EXPECT_EQ(c.box->State(), cbChecked) << "Space toggled it";
      UserClick(c.box, 5, 5);
      EXPECT_EQ(c.box->State(), cbChecked) << "a click toggled it";
      Other->SetFocus();
      EXPECT_EQ(Data.State(), dsBrowse);
      EXPECT_TRUE(Data.FieldByName("FLAG")->AsBoolean());
      c.disabled->SetEnabled(true);
    }
    // Disabled between the press and the release.
    UserMouse(Box, QEvent::MouseMove, 5, 5);
    UserMouse(Box, QEvent::MouseButtonPress, 5, 5);
    Application->ProcessMessages();
    Box->SetEnabled(false);
    UserMouse(Box, QEvent::MouseButtonRelease, 5, 5);
    Application->ProcessMessages();
    EXPECT_EQ(Box->State(), cbChecked) << "a box disabled while pressed toggled at the release";
    EXPECT_EQ(Data.State(), dsBrowse);
    UserClick(close);
    if (Form->ModalResult() == mrNone)
      Form->SetModalResult(mrAbort);
  });
  EXPECT_EQ(Form->ShowModal(), mrCancel);
}

// The other ways a user toggles the box, and a press that is called off.
TEST_F(CheckBoxTest, AcceleratorCommandAndCancelledPress) {
  // Alt with the caption's accelerator, typed in the Russian layout: the
  // box takes the focus and toggles, and toggles again at the next press.
  Box->SetCaption("&Метка"_a);
  Other->SetFocus();
  RealKey(GetFocus(), 0x041C, Qt::AltModifier, QString::fromUtf8("м"));
  EXPECT_EQ(GetFocus(), Box->Handle()) << "Alt+М does not focus the box";
  EXPECT_EQ(Box->State(), cbChecked) << "Alt+М does not toggle the box it focuses";
  RealKey(GetFocus(), 0x041C, Qt::AltModifier, QString::fromUtf8("м"));
  EXPECT_EQ(Box->State(), cbUnchecked) << "Alt+М on the focused box does not toggle it";
  RealKey(GetFocus(), 0x041C, Qt::AltModifier, QString::fromUtf8("м"));

  Box->Perform(CN_COMMAND, 0, 0);
  EXPECT_EQ(Box->State(), cbUnchecked);

  // Cancel mode between press and release: no click.
  SendMessage(Box->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(5, 5));
  Box->Perform(CM_CANCELMODE, 0, 0);
  SendMessage(Box->Handle(), WM_LBUTTONUP, 0, MakeLParam(5, 5));
  EXPECT_EQ(Box->State(), cbUnchecked);

  // A press on an unfocused box takes the focus first, then toggles.
  Other->SetFocus();
  ClickAt(Box->Handle(), 5, 5);
  EXPECT_EQ(GetFocus(), Box->Handle());
  EXPECT_EQ(Box->State(), cbChecked);

  // A press dragged off the box and released beside it: no click; one
  // dragged within the box and released on it: a click.
  const QPoint onBox = Box->Handle()->ClientRectInWidget().topLeft() + QPoint(5, 8);
  const auto settle = [] { Application->ProcessMessages(); };
  SystemDrag(Box->Handle(), onBox, onBox + QPoint(0, 40), settle);
  EXPECT_EQ(Box->State(), cbChecked) << "a press released off the box toggles it";
  SystemDrag(Box->Handle(), onBox, onBox + QPoint(60, 0), settle);
  EXPECT_EQ(Box->State(), cbUnchecked) << "a press released on the box does not toggle it";
}

// Space held down shows the box pressed, without toggling it; its release
// toggles it and the pressed look goes.
TEST_F(CheckBoxTest, SpaceHeldDownShowsTheBoxPressed) {
  Box->SetFocus();
  auto shot = [&] {
    Application->ProcessMessages();
    return RenderControl(Box);
  };
  const QImage up = shot();
  SystemKeyEvent(Box->Handle(), QTest::Press, Qt::Key_Space, Qt::NoModifier, " ");
  const QImage held = shot();
  EXPECT_TRUE(held != up) << "Space held down does not show the box pressed";
  EXPECT_EQ(Box->State(), cbUnchecked) << "Space toggles the box before its release";
  SystemKeyEvent(Box->Handle(), QTest::Release, Qt::Key_Space, Qt::NoModifier, " ");
  EXPECT_EQ(Box->State(), cbChecked) << "the release of Space does not toggle the box";
  PressKey(VK_SPACE);
  EXPECT_TRUE(shot() == up) << "the pressed look stays after Space is released";
}

// A flat box away from the focus and the mouse shows no border, unless it
// is asked to always show one in the classic look.
TEST_F(CheckBoxTest, AlwaysShowBorderKeepsTheFlatBoxFramedWithoutThemes) {
  Other->SetFocus();
  Box->SetFlat(true);
  auto shot = [&] {
    Box->Invalidate();
    Application->ProcessMessages();
    return RenderControl(Box);
  };
  SetThemesEnabled(false);
  const QImage plain = shot();
  Box->SetAlwaysShowBorder(true);
  EXPECT_TRUE(shot() != plain);
  SetThemesEnabled(true);
  const QImage themed = shot();
  Box->SetAlwaysShowBorder(false);
  EXPECT_TRUE(shot() == themed);
}

// The box goes on the right for a left-justified caption, and right to left
// for a right-justified one, whose caption then ends at the box.
TEST_F(CheckBoxTest, RightToLeftMirrorsTheBoxAndTheCaption) {
  Other->SetFocus();
  auto shot = [&](TBiDiMode mode, TAlignment alignment) {
    Box->SetBiDiMode(mode);
    Box->SetAlignment(alignment);
    Box->Invalidate();
    Application->ProcessMessages();
    return RenderControl(Box);
  };
  // The first column holding anything but the background.
  auto firstInkColumn = [&](const QImage& image) {
    const QRgb background = image.pixel(image.width() / 2, 0);
    for (int x = 0; x < image.width(); ++x)
      for (int y = 0; y < image.height(); ++y)
        if (image.pixel(x, y) != background)
          return x;
    return -1;
  };
  Box->SetCaption("");
  const QImage boxRight = shot(bdLeftToRight, taLeftJustify);
  const QImage boxLeft = shot(bdLeftToRight, taRightJustify);
  EXPECT_TRUE(boxRight != boxLeft);
  EXPECT_TRUE(shot(bdRightToLeft, taRightJustify) == boxRight);
  EXPECT_TRUE(shot(bdRightToLeft, taLeftJustify) == boxLeft);

  Box->SetCaption("Да"_a);
  EXPECT_LT(firstInkColumn(shot(bdLeftToRight, taLeftJustify)), 5);
  EXPECT_GT(firstInkColumn(shot(bdRightToLeft, taRightJustify)), Box->Width() / 2);
}

// The pointer brought over a flat box in steps, as a hand moves it, gives
// the hot look (a frame round the box); the left button held over it the
// pressed look; moved away again, the plain look comes back.
TEST_F(CheckBoxTest, HotAndPressedLooksFollowThePointer) {
  Other->SetFocus();
  Box->SetFlat(true);
  SetThemesEnabled(false);
  auto shot = [&] {
    Application->ProcessMessages();
    return RenderControl(Box);
  };
  const QPoint away = Box->Handle()->mapTo(Form->Handle(), QPoint(200, 150));
  const QPoint over = Box->Handle()->mapTo(Form->Handle(), QPoint(6, Box->Height() / 2));
  auto moveTo = [&](const QPoint& from, const QPoint& to) {
    for (int i = 1; i <= 8; ++i) {
      SystemMouse(Form->Handle(), QEvent::MouseMove, from + (to - from) * i / 8);
      Application->ProcessMessages();
    }
  };
  SystemMouse(Form->Handle(), QEvent::MouseMove, away);
  const QImage plain = shot();
  moveTo(away, over);
  const QImage hot = shot();
  EXPECT_TRUE(hot != plain) << "the pointer over the box does not show it hot";
  SystemMouse(Form->Handle(), QEvent::MouseButtonPress, over);
  const QImage down = shot();
  EXPECT_TRUE(down != hot) << "the held button does not show the box pressed";
  SystemMouse(Form->Handle(), QEvent::MouseButtonRelease, over);
  EXPECT_EQ(Box->State(), cbChecked);
  moveTo(over, away);
  Box->SetState(cbUnchecked);
  Other->SetFocus();
  EXPECT_TRUE(shot() == plain) << "the hot look stays after the pointer left";
  SetThemesEnabled(true);
}

// A disabled box draws its caption embossed: once in the highlight colour
// one pixel right and down, then in the gray-text colour in place; an
// enabled one in the font's colour.
TEST_F(CheckBoxTest, DisabledCaptionIsEmbossed) {
  Box->SetCaption("Книга"_a);
  Other->SetFocus();
  // Pixels of the caption near the colour (the text is smoothed).
  auto count = [&](const QImage& image, TColor color) {
    const TColor rgb = ColorToRGB(color);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 20; x < image.width(); ++x) {
        const QRgb p = image.pixel(x, y);
        n += std::abs(qRed(p) - GetRValue(rgb)) + std::abs(qGreen(p) - GetGValue(rgb)) +
                 std::abs(qBlue(p) - GetBValue(rgb)) <=
             24;
      }
    return n;
  };
  Application->ProcessMessages();
  const QImage enabled = RenderControl(Box);
  Box->SetEnabled(false);
  Application->ProcessMessages();
  const QImage disabled = RenderControl(Box);
  EXPECT_GT(count(disabled, clGrayText), count(enabled, clGrayText) + 10)
      << "the disabled caption is not in the gray-text colour";
  EXPECT_GT(count(disabled, clBtnHighlight), count(enabled, clBtnHighlight) + 10)
      << "the disabled caption has no highlight under it";
  EXPECT_EQ(count(disabled, clWindowText), 0)
      << "the disabled caption is drawn in the font's colour";
  SavePng(disabled, RenderPath("check-box-disabled.png"));
}

// The program setting the state of a bound box whose write is refused: the
// error reaches the program, and the box shows the data's state again.
TEST_F(CheckBoxTest, ARefusedWriteOfASetStateResetsTheBox) {
  Box->SetValueChecked("Y");
  Box->SetValueUnchecked("N");
  Box->SetDataSource(&Source);
  Box->SetDataField("MARK");
  ASSERT_EQ(Box->State(), cbChecked);
  Box->OnUpdateData = [](TObject*, bool&) { throw Exception("Запрет"_a); };
  EXPECT_THROW(Box->SetState(cbUnchecked), Exception);
  EXPECT_EQ(Box->State(), cbChecked) << "the box kept the refused state";
  EXPECT_EQ(Data.FieldByName("MARK")->AsString(), "Y");
  Box->OnUpdateData = nullptr;
  Box->SetState(cbUnchecked);
  EXPECT_EQ(Data.FieldByName("MARK")->AsString(), "N");
  Data.Post();
}

// A box painted as a copy for another record (as a grid of records paints
// each row with the data set moved there and its controls disabled) shows
// that record's value, not the state of the current one.
struct CopyPaintedBox : TDBCheckBoxXo {
  using TDBCheckBoxXo::TDBCheckBoxXo;
  void SetPaintCopy(bool on) {
    if (on)
      ControlStateRef().Include(csPaintCopy);
    else
      ControlStateRef().Exclude(csPaintCopy);
  }
};

TEST_F(CheckBoxTest, APaintedCopyShowsTheRecordItIsPaintedFor) {
  Data.AppendRecord({"N", false});
  auto* box = Add<CopyPaintedBox>(10, 80, 120, 17);
  box->SetDataSource(&Source);
  box->SetDataField("FLAG");
  Other->SetFocus();
  auto shot = [&] {
    box->Invalidate();
    Application->ProcessMessages();
    return RenderControl(box);
  };
  Data.Last();
  const QImage unchecked = shot();
  Data.First();
  ASSERT_EQ(box->State(), cbChecked);
  const QImage checked = shot();
  ASSERT_TRUE(checked != unchecked);

  Data.DisableControls();
  Data.Last();
  box->SetPaintCopy(true);
  EXPECT_TRUE(shot() == unchecked) << "the copy shows the current record's state";
  box->SetPaintCopy(false);
  Data.First();
  Data.EnableControls();
  box->SetDataSource(nullptr);
}

// A caption longer than the box has room for: the focus rectangle is cut
// to the control, so its right side shows along the control's right edge.
TEST_F(CheckBoxTest, TheFocusRectangleOfALongCaptionIsCutToTheBox) {
  Box->SetCaption("Нумеровать страницы с титульного листа"_a);
  auto shot = [&] {
    Box->Invalidate();
    Application->ProcessMessages();
    return RenderControl(Box);
  };
  Other->SetFocus();
  const QImage plain = shot();
  Box->SetFocus();
  const QImage focused = shot();
  const int x = Box->ClientWidth() - 1;
  int changed = 0;
  for (int y = 0; y < plain.height(); ++y)
    changed += plain.pixel(x, y) != focused.pixel(x, y);
  EXPECT_GT(changed, 4) << "no side of the focus rectangle at the control's right edge";
}
}  // namespace
