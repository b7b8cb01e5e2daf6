#include "grid/editors/DropDownListsXo.h"

#include <gtest/gtest.h>

#include "grid/editors/DropDownOwnerXo.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/DateTime.h"
#include "platform/ui/ScrollBars.h"
#include "tests/grid/editors/FocusedEditFixture.h"
#include "tests/grid/editors/ScreenDrag.h"
#include "tests/support/OnScreen.h"
#include "tests/support/WaitUntil.h"

namespace {

TEST(DropDownPlacementTest, PlacesWithinTheWorkArea) {
  const TRect work = Rect(0, 0, 1000, 700);
  struct Case {
    const char* what;
    TRect host;
    Integer width, height;
    TDropDownAlign align;
    TPoint position;
    Integer newWidth, newHeight;
    Integer vertical, horizontal;
  };
  const Case cases[] = {
      {"below", Rect(100, 100, 300, 121), 200, 150, daLeft, {100, 121}, 200, 150, 3, 1},
      {"above near the bottom",
       Rect(100, 600, 300, 621),
       200,
       150,
       daLeft,
       {100, 450},
       200,
       150,
       2,
       1},
      {"cut below", Rect(100, 300, 300, 321), 200, 500, daLeft, {100, 321}, 200, 379, 3, 1},
      {"cut above", Rect(100, 500, 300, 521), 200, 600, daLeft, {100, 0}, 200, 500, 2, 1},
      {"right edge", Rect(900, 100, 990, 121), 250, 100, daLeft, {750, 121}, 250, 100, 3, 0},
      {"right aligned", Rect(300, 100, 400, 121), 250, 100, daRight, {150, 121}, 250, 100, 3, 0},
      {"left edge", Rect(10, 100, 60, 121), 250, 100, daRight, {0, 121}, 250, 100, 3, 1},
      {"centred", Rect(300, 100, 400, 121), 200, 100, daCenter, {250, 121}, 200, 100, 3, 1},
      {"wider than the screen",
       Rect(300, 100, 400, 121),
       1200,
       100,
       daLeft,
       {0, 121},
       1000,
       100,
       3,
       0},
  };
  for (const Case& c : cases) {
    const TDropDownPlacementXo p = PlaceDropDown(c.host, c.width, c.height, c.align, work);
    EXPECT_EQ(p.Position.X, c.position.X) << c.what;
    EXPECT_EQ(p.Position.Y, c.position.Y) << c.what;
    EXPECT_EQ(p.Width, c.newWidth) << c.what;
    EXPECT_EQ(p.Height, c.newHeight) << c.what;
    EXPECT_EQ(p.VerticalSide, c.vertical) << c.what;
    EXPECT_EQ(p.HorizontalSide, c.horizontal) << c.what;
  }
}

TEST(SizeGripXoTest, FollowsTheSideOfTheDropDown) {
  TSizeGripXo grip(nullptr);
  EXPECT_EQ(grip.Position(), gpBottomRight);
  grip.ChangePosition(kGripSideTop);
  EXPECT_EQ(grip.Position(), gpTopRight);
  grip.ChangePosition(kGripSideLeft);
  EXPECT_EQ(grip.Position(), gpTopLeft);
  EXPECT_EQ(grip.Cursor(), crSizeNWSE);
  grip.ChangePosition(kGripSideBottom);
  EXPECT_EQ(grip.Position(), gpBottomLeft);
  EXPECT_EQ(grip.Cursor(), crSizeNESW);
  grip.ChangePosition(kGripSideRight);
  EXPECT_EQ(grip.Position(), gpBottomRight);
}

TEST(MRUListXoTest, AddKeepsTheNewestLastWithinTheLimit) {
  TMRUListXo list;
  list.Add("  ");
  EXPECT_EQ(list.Items()->Count(), 0);
  list.Add("Иванов"_a);
  list.Add("Петров"_a);
  list.Add("ИВАНОВ"_a);
  ASSERT_EQ(list.Items()->Count(), 2);
  EXPECT_EQ(list.Items()->Strings(1), "Иванов"_a);
  list.SetCaseSensitive(true);
  list.Add("ИВАНОВ"_a);
  EXPECT_EQ(list.Items()->Count(), 3);

  TMRUListXo full;
  for (Integer i = 0; i < 100; ++i)
    full.Add("item " + std::to_string(i));
  full.Add("new");
  EXPECT_EQ(full.Items()->Count(), 100);
  EXPECT_EQ(full.Items()->Strings(0), "item 1");
  EXPECT_EQ(full.Items()->Strings(99), "new");
  full.SetLimit(10);
  EXPECT_EQ(full.Items()->Count(), 10);
  EXPECT_EQ(full.Items()->Strings(0), "item 91");
}

TEST(MRUListXoTest, FilterTakesEntriesBeginningWithTheTextAndYieldsToTyping) {
  TMRUListXo list;
  list.Items()->Add("Ёлкин"_a);
  list.Items()->Add("ельник"_a);
  list.Items()->Add("Елена"_a);
  list.Items()->Add("Жуков"_a);
  TStringList found;
  EXPECT_TRUE(list.FilterItems(&found, "ел"_a));
  ASSERT_EQ(found.Count(), 2);
  EXPECT_EQ(found.Strings(0), "ельник"_a);
  list.OnFilterItem = [](TObject*, bool& accept) { accept = !accept; };
  EXPECT_TRUE(list.FilterItems(&found, "ел"_a));
  EXPECT_EQ(found.Count(), 2);
  list.OnFilterItem = nullptr;

  PostMessage(nullptr, WM_KEYDOWN, 'A', 0);
  EXPECT_FALSE(list.FilterItems(&found, ""));
  EXPECT_EQ(found.Count(), 1);
  PurgeMessages(nullptr);
  list.SetCancelIfKeyInQueue(false);
}

class PopupListboxXoTest : public testing::Test {
 protected:
  void SetUp() override {
    FList = std::make_unique<TPopupListboxXo>(nullptr);
    for (const AnsiString& text : {"Аванс"_a, "Агент"_a, "Банк"_a, "Бухгалтер"_a, "Взнос"_a})
      FList->Items()->Add(text);
    SetNowSource([this] { return FNow; });
  }
  void TearDown() override { SetNowSource(nullptr); }
  void Type(char key) { FList->Perform(WM_CHAR, static_cast<unsigned char>(key), 0); }
  void Wait(Integer milliseconds) { FNow += milliseconds / 86400000.0; }

  std::unique_ptr<TPopupListboxXo> FList;
  TDateTime FNow = EncodeDate(2026, 3, 10);
};

TEST_F(PopupListboxXoTest, TypeAheadCollectsKeysWithin2Seconds) {
  Type("б"_a[0]);
  EXPECT_EQ(FList->ItemIndex(), 2);
  Wait(500);
  Type("у"_a[0]);
  EXPECT_EQ(FList->ItemIndex(), 3);
  EXPECT_EQ(FList->SearchText(), "бу"_a);
  Wait(2500);
  Type("в"_a[0]);
  EXPECT_EQ(FList->SearchText(), "в"_a);
  EXPECT_EQ(FList->ItemIndex(), 4);
  Type('\b');
  EXPECT_EQ(FList->SearchText(), "");
}

// Type-ahead ignores the case of Cyrillic letters (Ё included), keeps at
// most 32 characters and is cleared by Esc.
TEST_F(PopupListboxXoTest, TypeAheadIgnoresCaseAndKeeps32Characters) {
  FList->Items()->Add("ёлка"_a);
  Type("Б"_a[0]);
  EXPECT_EQ(FList->ItemIndex(), 2);
  Type("У"_a[0]);
  EXPECT_EQ(FList->ItemIndex(), 3);
  Type('\x1b');
  EXPECT_EQ(FList->SearchText(), "");
  Type("Ё"_a[0]);
  EXPECT_EQ(FList->ItemIndex(), 5);
  Type('\b');
  for (int i = 0; i < 40; ++i)
    Type('a');
  EXPECT_EQ(FList->SearchText(), AnsiString(32, 'a'));
}

TEST_F(PopupListboxXoTest, HotTrackingSelectsTheItemUnderTheMouse) {
  FList->SetBounds(0, 0, 150, 200);
  const TRect first = FList->ItemRect(0);
  FList->Perform(WM_MOUSEMOVE, 0, MakeLParam(5, first.Top + 2));
  EXPECT_EQ(FList->HotItemIndex(), 0);
  EXPECT_EQ(FList->ItemIndex(), 0);
  const TRect third = FList->ItemRect(2);
  FList->Perform(WM_MOUSEMOVE, 0, MakeLParam(5, third.Top + 2));
  EXPECT_EQ(FList->HotItemIndex(), 2);
  EXPECT_EQ(FList->ItemIndex(), 2);
  FList->Perform(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(5, first.Top + 1));
  EXPECT_EQ(FList->ItemIndex(), 2);
}

TEST_F(PopupListboxXoTest, HeightSnapsToWholeRows) {
  FList->SetItemHeight(16);
  FList->SetBounds(0, 0, 5, 100);
  const Integer border = FList->GetBorderHeight();
  EXPECT_EQ(FList->Width(), GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(FList->RowCount(), (100 - border) / 16);
  EXPECT_EQ(FList->Height(), border + FList->RowCount() * 16);
  EXPECT_TRUE(FList->UserResized());
  FList->SetHeightForRows(3);
  EXPECT_EQ(FList->RowCount(), 3);
  FList->Perform(WM_DROPDOWN_GRIPSIDE, kGripSideTop, 0);
  EXPECT_EQ(FList->SizeGrip()->Position(), gpTopRight);
}

TEST(MRUListboxXoTest, ScrollBarShowsOnlyForMoreItemsThanRows) {
  TMRUListboxXo list(nullptr);
  list.SetItemHeight(16);
  for (Integer i = 0; i < 5; ++i)
    list.Items()->Add("text " + std::to_string(i));
  list.SetBounds(0, 0, 150, 7 * 16 + list.GetBorderHeight());
  list.LayoutScrollBar();
  EXPECT_FALSE(list.ScrollBar()->Visible());
  EXPECT_TRUE(list.SizeGrip()->TriangleWindow());
  for (Integer i = 5; i < 12; ++i)
    list.Items()->Add("text " + std::to_string(i));
  list.LayoutScrollBar();
  EXPECT_TRUE(list.ScrollBar()->Visible());
  EXPECT_FALSE(list.SizeGrip()->TriangleWindow());
  EXPECT_EQ(list.ScrollBar()->Top() + list.ScrollBar()->Height(),
            list.ClientHeight() - list.SizeGrip()->Height());
}

// The grip and the scroll bar keep their places: moved by anyone else,
// each goes back to its corner or edge.
TEST(MRUListboxXoTest, TheGripAndTheBarGoBackWhenMovedFromOutside) {
  TMRUListboxXo list(nullptr);
  list.SetItemHeight(16);
  for (Integer i = 0; i < 12; ++i)
    list.Items()->Add("text " + std::to_string(i));
  list.SetBounds(0, 0, 150, 7 * 16 + list.GetBorderHeight());
  list.LayoutScrollBar();
  TScrollBar* bar = list.ScrollBar();
  TSizeGripXo* grip = list.SizeGrip();
  const TRect barPlace = bar->BoundsRect();
  const TRect gripPlace = grip->BoundsRect();
  bar->SetBounds(3, 3, bar->Width(), 20);
  EXPECT_EQ(bar->BoundsRect(), barPlace);
  grip->SetBounds(4, 4, grip->Width(), grip->Height());
  EXPECT_EQ(grip->BoundsRect(), gripPlace);
}

// In each of its corners the grip moved from outside goes back there.
TEST(SizeGripXoTest, GoesBackToEachCornerWhenMovedFromOutside) {
  TPopupListboxXo list(nullptr);
  list.SetItemHeight(16);
  list.SetBounds(0, 0, 150, 7 * 16 + list.GetBorderHeight());
  TSizeGripXo* grip = list.SizeGrip();
  const Integer w = grip->Width(), h = grip->Height();
  const Integer right = list.ClientWidth() - w, bottom = list.ClientHeight() - h;
  const struct {
    Integer side;
    TSizeGripPositionXo position;
    TPoint corner;
  } steps[] = {{kGripSideLeft, gpBottomLeft, Point(0, bottom)},
               {kGripSideTop, gpTopLeft, Point(0, 0)},
               {kGripSideRight, gpTopRight, Point(right, 0)},
               {kGripSideBottom, gpBottomRight, Point(right, bottom)}};
  for (const auto& step : steps) {
    list.Perform(WM_DROPDOWN_GRIPSIDE, step.side, 0);
    ASSERT_EQ(grip->Position(), step.position);
    EXPECT_EQ(grip->BoundsRect(), Bounds(step.corner.X, step.corner.Y, w, h)) << step.side;
    grip->SetBounds(40, 30, w, h);
    EXPECT_EQ(grip->BoundsRect(), Bounds(step.corner.X, step.corner.Y, w, h)) << step.side;
  }
}

// An edit with recent texts on a shown form, focused.
struct RecentTextsTest : FocusedEditFixture<TDBEditXo> {
  void SetUp() override {
    FocusedEditFixture::SetUp();
    Edit->MRUList()->SetActive(true);
  }
};

// The list of recent texts under an edit, as the user handles it: ten
// texts in seven rows show the scroll bar beside a square grip; a click on
// the bar's lower arrow and the wheel scroll the rows; the grip dragged
// down in steps makes room for all ten, which hides the bar and makes the
// grip a triangle; the pointer moved onto a text and a click there take it.
TEST_F(RecentTextsTest, TheListByThePointer) {
  for (Integer i = 1; i <= 10; ++i)
    Edit->MRUList()->Items()->Add("Расход "_a + IntToStr(i));
  TypeText("Рас"_a);
  ASSERT_TRUE(Edit->MRUList()->DroppedDown());
  TMRUListboxXo* list = Edit->MRUListbox();
  ASSERT_EQ(list->Count(), 10);
  EXPECT_EQ(list->RowCount(), 7);
  TScrollBar* bar = list->ScrollBar();
  EXPECT_TRUE(bar->Visible()) << "ten texts in seven rows show no scroll bar";
  EXPECT_FALSE(list->SizeGrip()->TriangleWindow());

  auto click = [](TControl* control, const TPoint& at) {
    const TPoint screen = control->ClientToScreen(at);
    QWidget* window = control->Parent() ? control->Parent()->Handle()->window() : nullptr;
    if (auto* win = dynamic_cast<TWinControl*>(control))
      window = win->Handle()->window();
    SystemClick(window, window->mapFromGlobal(QPoint(screen.X, screen.Y)));
    Application->ProcessMessages();
  };
  click(bar, Point(bar->Width() / 2, bar->Height() - 4));
  EXPECT_EQ(list->TopIndex(), 1) << "the bar's lower arrow did not scroll";
  EXPECT_EQ(bar->Position(), 1);
  const TPoint middle = list->ClientToScreen(Point(20, list->ClientHeight() / 2));
  QWidget* listWindow = list->Handle()->window();
  SystemWheel(listWindow, listWindow->mapFromGlobal(QPoint(middle.X, middle.Y)), -1);
  Application->ProcessMessages();
  EXPECT_EQ(list->TopIndex(), 2) << "the wheel did not scroll";
  EXPECT_EQ(bar->Position(), 2) << "the bar did not follow the wheel";
  EXPECT_TRUE(Edit->Focused());
  EXPECT_EQ(Edit->Text(), "Рас"_a);

  TSizeGripXo* grip = list->SizeGrip();
  const Integer row = list->ItemHeight();
  const TPoint from = grip->ClientToScreen(Point(grip->Width() / 2, grip->Height() / 2));
  DragOnScreen(
      grip->Handle(), from, [&] { return Point(from.X, from.Y + 3 * row + 2); },
      [] { Application->ProcessMessages(); });
  EXPECT_TRUE(Edit->MRUList()->DroppedDown());
  EXPECT_EQ(list->RowCount(), 10);
  EXPECT_FALSE(bar->Visible()) << "the bar stays with room for every text";
  EXPECT_TRUE(grip->TriangleWindow());
  EXPECT_EQ(list->TopIndex(), 0);

  const TRect fifth = list->ItemRect(4);
  const TPoint onFifth = list->ClientToScreen(Point(20, (fifth.Top + fifth.Bottom) / 2));
  for (int i = 0; i <= 4; ++i) {
    const TPoint p = Point(middle.X, middle.Y + (onFifth.Y - middle.Y) * i / 4);
    SystemMouse(listWindow, QEvent::MouseMove, listWindow->mapFromGlobal(QPoint(p.X, p.Y)));
    Application->ProcessMessages();
  }
  EXPECT_EQ(list->ItemIndex(), 4) << "the text under the pointer is not selected";
  const AnsiString fifthText = list->Items()->Strings(4);
  SystemClick(listWindow, listWindow->mapFromGlobal(QPoint(onFifth.X, onFifth.Y)));
  Application->ProcessMessages();
  EXPECT_FALSE(Edit->MRUList()->DroppedDown());
  EXPECT_EQ(Edit->Text(), fifthText);
  EXPECT_TRUE(Edit->Focused());
}

// Texts the user leaves by Tab are remembered, the newest last; a text of
// spaces is not, nor a second copy in other letters; typing the beginning
// again offers them.
TEST_F(RecentTextsTest, LeftTextsAreRememberedAndOfferedAgain) {
  for (const AnsiString& text : {"Аренда склада"_a, "  "_a, "АРЕНДА СКЛАДА"_a, "Аванс"_a}) {
    PressKey('A', {ssCtrl});
    TypeText(text);
    if (Edit->MRUList()->DroppedDown())
      PressKey(VK_ESCAPE);
    PressKey(VK_TAB);
    ASSERT_TRUE(Other->Focused()) << text;
    PressKey(VK_TAB, {ssShift});
    ASSERT_TRUE(Edit->Focused()) << text;
  }
  EXPECT_EQ(Edit->MRUList()->Items()->Text(), "Аренда склада\r\nАванс\r\n"_a);
  PressKey('A', {ssCtrl});
  TypeText("ар"_a);
  ASSERT_TRUE(Edit->MRUList()->DroppedDown());
  EXPECT_EQ(Edit->MRUListbox()->Items()->Text(), "Аренда склада\r\n"_a);
  PressKey(VK_DOWN);
  PressKey(VK_RETURN);
  EXPECT_EQ(Edit->Text(), "Аренда склада"_a);
}

// The grip of a short list of recent texts is a triangle in the list's
// lower right corner: the rest of its square belongs to the last text. That
// part shows the text's selection, and a click there takes the text.
TEST_F(RecentTextsTest, TheGripsSquareOutsideItsTriangleIsTheLastText) {
  for (const AnsiString& text : {"Аренда"_a, "Аванс"_a, "Агент"_a})
    Edit->MRUList()->Items()->Add(text);
  TypeText("А"_a);
  ASSERT_TRUE(Edit->MRUList()->DroppedDown());
  TMRUListboxXo* list = Edit->MRUListbox();
  TSizeGripXo* grip = list->SizeGrip();
  ASSERT_TRUE(grip->TriangleWindow());
  ASSERT_EQ(grip->Position(), gpBottomRight);
  const Integer last = list->Count() - 1;
  const TRect lastRow = list->ItemRect(last);
  // A point of the grip's square outside its triangle, on the last row.
  const TPoint onList = Point(grip->Left() + 1, lastRow.Top + 2);
  const TPoint inGrip = Point(1, onList.Y - grip->Top());
  ASSERT_GE(inGrip.Y, 0);
  ASSERT_LT(inGrip.X + inGrip.Y, grip->Width() - 1);
  const TPoint inSquare = list->ClientToScreen(onList);

  QWidget* listWindow = list->Handle()->window();
  const TPoint onLast = list->ClientToScreen(Point(20, (lastRow.Top + lastRow.Bottom) / 2));
  SystemMouse(listWindow, QEvent::MouseMove, listWindow->mapFromGlobal(QPoint(onLast.X, onLast.Y)));
  Application->ProcessMessages();
  ASSERT_EQ(list->ItemIndex(), last);
  const QImage shown = OnScreen(list);
  EXPECT_EQ(shown.pixelColor(onList.X, onList.Y), shown.pixelColor(20, onList.Y))
      << "the grip's square hides the selected text's highlight";

  const AnsiString lastText = list->Items()->Strings(last);
  SystemClick(listWindow, listWindow->mapFromGlobal(QPoint(inSquare.X, inSquare.Y)));
  Application->ProcessMessages();
  EXPECT_FALSE(Edit->MRUList()->DroppedDown()) << "the click outside the triangle was lost";
  EXPECT_EQ(Edit->Text(), lastText);
}
// Recent texts of an edit near the bottom of the work area: the list drops
// upwards with the grip at its top right and the bar below the grip, twice
// in a row; the bar moved from outside goes back there; the grip dragged up
// grows the list upwards, its bottom edge staying on the edit. The form
// moved up drops the list down again, the grip at the bottom.
// Fails: the list box's own scroll bar is not switched off (the popup list
// keeps the list box's WS_VSCROLL, platform/ui/ListBoxes.cpp:540, through
// grid/editors/DropDownListsXo.cpp:351), so a blank strip of 17 pixels lies
// right of the bar in both directions (width 156, client 139); dropped
// upwards, the grip stays at 139, outside the client area and beside the
// bar at 122, placed before the strip took the client's width.
TEST_F(RecentTextsTest, DISABLED_AListDroppedUpwardsKeepsTheGripAtTheTop) {
  for (Integer i = 1; i <= 10; ++i)
    Edit->MRUList()->Items()->Add("Расход "_a + IntToStr(i));
  const TRect work = Screen->WorkAreaRect();
  // The window manager moves the shown form where the program asks.
  auto moveFormTo = [&](Integer top) {
    Form->SetTop(top);
    QTest::qWait(500);
    Application->ProcessMessages();
  };
  moveFormTo(work.Bottom - Form->Height() + 200);
  const Integer editTop = Edit->ClientToScreen(Point(0, 0)).Y;
  ASSERT_LT(work.Bottom - (editTop + Edit->Height()), 7 * 16) << "no room below to lack";
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    PressKey('A', {ssCtrl});
    TypeText("Рас"_a);
    ASSERT_TRUE(Edit->MRUList()->DroppedDown());
    TMRUListboxXo* list = Edit->MRUListbox();
    TSizeGripXo* grip = list->SizeGrip();
    TScrollBar* bar = list->ScrollBar();
    EXPECT_EQ(grip->Position(), gpTopRight);
    EXPECT_EQ(grip->Left(), bar->Left()) << "the grip is not above the bar";
    EXPECT_LT(list->Width() - list->ClientWidth(), GetSystemMetrics(SM_CXVSCROLL))
        << "a strip of the list's own scroll bar lies beside the bar";
    EXPECT_EQ(grip->BoundsRect(),
              Bounds(list->ClientWidth() - grip->Width(), 0, grip->Width(), grip->Height()));
    ASSERT_TRUE(bar->Visible());
    EXPECT_EQ(bar->Top(), grip->Height());
    EXPECT_EQ(bar->Top() + bar->Height(), list->ClientHeight());
    EXPECT_LE(list->ClientToScreen(Point(0, list->ClientHeight())).Y,
              Edit->ClientToScreen(Point(0, 0)).Y)
        << "the list is not above the edit";
    const TRect barPlace = bar->BoundsRect();
    bar->SetBounds(0, 0, bar->Width(), 10);
    EXPECT_EQ(bar->BoundsRect(), barPlace);
    PressKey(VK_ESCAPE);
    EXPECT_FALSE(Edit->MRUList()->DroppedDown());
  }

  PressKey('A', {ssCtrl});
  TypeText("Рас"_a);
  ASSERT_TRUE(Edit->MRUList()->DroppedDown());
  TMRUListboxXo* list = Edit->MRUListbox();
  TSizeGripXo* grip = list->SizeGrip();
  const Integer row = list->ItemHeight();
  const Integer bottom = list->ClientToScreen(Point(0, list->Height())).Y;
  const Integer rows = list->RowCount();
  const TPoint from = grip->ClientToScreen(Point(grip->Width() / 2, grip->Height() / 2));
  DragOnScreen(
      grip->Handle(), from, [&] { return Point(from.X, from.Y - 2 * row - 2); },
      [] { Application->ProcessMessages(); });
  EXPECT_EQ(list->RowCount(), rows + 2);
  EXPECT_EQ(list->ClientToScreen(Point(0, list->Height())).Y, bottom)
      << "the list's bottom edge moved";
  EXPECT_EQ(grip->Top(), 0);
  EXPECT_EQ(list->ScrollBar()->Top(), grip->Height());
  EXPECT_EQ(list->ScrollBar()->Top() + list->ScrollBar()->Height(), list->ClientHeight());
  PressKey(VK_ESCAPE);

  moveFormTo(work.Top + 20);
  PressKey('A', {ssCtrl});
  TypeText("Рас"_a);
  ASSERT_TRUE(Edit->MRUList()->DroppedDown());
  EXPECT_EQ(list->SizeGrip()->Position(), gpBottomRight);
  EXPECT_EQ(list->ScrollBar()->Top(), 0);
  EXPECT_LT(list->Width() - list->ClientWidth(), GetSystemMetrics(SM_CXVSCROLL))
      << "a strip of the list's own scroll bar lies beside the bar";
  EXPECT_GE(list->ClientToScreen(Point(0, 0)).Y,
            Edit->ClientToScreen(Point(0, Edit->ClientHeight())).Y)
      << "the list is not below the edit";
}
}  // namespace
