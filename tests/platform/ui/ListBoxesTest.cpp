/*
 * Drives a real list box on a form through painting, hit testing, keys, mouse clicks and list box
 * messages, and checks the selection, scrolling and callbacks that follow. A fixture builds an
 * empty list for each of its tests, which then choose a style, install handlers and add items
 * before showing the form. Key presses and typing need the list to be shown and focused, while
 * messages sent with Perform also work on a list that was not shown. The last test uses the plain
 * form fixture, because it needs a check list box instead.
 */
#include "platform/ui/ListBoxes.h"

#include "platform/runtime/SysUtils.h"

#include "ListsTestHelpers.h"
#include "RenderHelper.h"

namespace {

// The list belongs to the form, which the base fixture deletes in TearDown, so nothing here frees
// it. Clicks counts OnClick calls, which tests use to see that a key press reports one selection
// change.
struct ListBoxTest : ListFormFixture {
  TListBox* List = nullptr;
  int Clicks = 0;
  void SetUp() override {
    // The base creates Form, and Add needs it as owner and parent, so this call has to come first.
    ListFormFixture::SetUp();
    List = Add<TListBox>(10, 10, 150, 100);
    List->OnClick = [this](TObject*) { ++Clicks; };
  }
  // Appends "Строка 0" to "Строка count-1" as one update; a count of zero adds nothing.
  void Fill(Integer count) {
    List->Items()->BeginUpdate();
    for (Integer i = 0; i < count; ++i)
      List->Items()->Add("Строка "_a + IntToStr(i));
    List->Items()->EndUpdate();
  }
  void ShowFocused() {
    Form->Show();
    List->SetFocus();
    Application->ProcessMessages();
  }
};

TEST_F(ListBoxTest, OwnerDrawFixedPaintsItsItemsThroughOnDrawItem) {
  List->SetStyle(lbOwnerDrawFixed);
  List->SetItemHeight(20);
  Fill(10);
  List->SetItemIndex(2);
  std::vector<std::pair<Integer, TRect>> calls;
  // Written only when item 2 is painted, so it keeps its old value while that item is scrolled out
  // of view.
  TOwnerDrawState selectedState;
  List->OnDrawItem = [&](TWinControl* control, Integer index, const TRect& rect,
                         TOwnerDrawState state) {
    calls.emplace_back(index, rect);
    if (index == 2)
      selectedState = state;
    TCanvas* canvas = static_cast<TListBox*>(control)->Canvas();
    // The selected row keeps the brush colour the list set before the call, which is how the
    // highlight colour checked below gets into the picture.
    if (!state.Contains(odSelected))
      canvas->Brush()->SetColor(index % 2 ? clYellow : clAqua);
    canvas->FillRect(rect);
  };
  ShowFocused();
  const QImage image = RenderControl(List);
  // 96 client pixels show four whole rows of 20 and part of a fifth.
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[1], std::make_pair(Integer(1), Rect(0, 20, List->ClientWidth(), 40)));
  EXPECT_TRUE(selectedState.Contains(odSelected));
  EXPECT_TRUE(selectedState.Contains(odFocused));
  // The picture covers the whole control, so client coordinates are shifted by its 2 pixel border.
  // The samples at y 10, 30 and 50 fall in rows 0, 1 and 2: even, odd and selected.
  const QPoint edge(2, 2);
  EXPECT_EQ(QColor(image.pixel(edge + QPoint(40, 10))), QColor(Qt::cyan));
  EXPECT_EQ(QColor(image.pixel(edge + QPoint(40, 30))), QColor(Qt::yellow));
  EXPECT_EQ(QColor(image.pixel(edge + QPoint(40, 50))), ColorToQColor(clHighlight));
  // The list scrolls: the first row shows item TopIndex.
  List->SetTopIndex(4);
  calls.clear();
  RenderControl(List);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), std::make_pair(Integer(4), Rect(0, 0, List->ClientWidth(), 20)));
  // Past the end the top index stops at the last full page.
  List->SetTopIndex(50);
  // Ten items less the four whole rows of a page give 6.
  EXPECT_EQ(List->TopIndex(), 6);

  // Without the focus no item has the focused look; WM_SETFOCUS handed to
  // the window's default handling gives it back (popup lists rely on it).
  List->SetTopIndex(0);
  auto* other = Add<TTestButton>(200, 10, 75, 25);
  other->SetFocus();
  RenderControl(List);
  EXPECT_FALSE(selectedState.Contains(odFocused));
  TMessage setFocus{WM_SETFOCUS, 0, 0, 0};
  // Calling the handler directly changes only the list's focused look; the real focus stays on the
  // button, as the last check shows.
  static_cast<TControl*>(List)->DefaultHandler(setFocus);
  RenderControl(List);
  EXPECT_TRUE(selectedState.Contains(odFocused));
  EXPECT_TRUE(other->Focused());
}

TEST_F(ListBoxTest, VariableHeightsPlaceItemsAndHitTests) {
  List->SetStyle(lbOwnerDrawVariable);
  List->OnMeasureItem = [](TWinControl*, Integer index, Integer& height) {
    height = 10 + 5 * index;
  };
  Fill(5);  // heights 10 15 20 25 30
  Form->Show();
  // Items 0 and 1 take 10 + 15 pixels, so item 2 starts at 25 and, being 20 high, ends at 45. The
  // bottom edge is exclusive: y 44 is still item 2, y 45 is item 3.
  EXPECT_EQ(List->ItemRect(2), Rect(0, 25, List->ClientWidth(), 45));
  struct Case {
    Integer y;
    Integer item;
  } cases[] = {{0, 0}, {9, 0}, {10, 1}, {44, 2}, {45, 3}, {70, 4}};
  for (const Case& c : cases)
    EXPECT_EQ(List->ItemAtPos(Point(5, c.y), true), c.item) << c.y;
  EXPECT_EQ(List->Perform(LB_GETITEMHEIGHT, 3), 25);
  // Below the last item: none, or the count when asked for an insertion place.
  List->SetHeight(200);
  EXPECT_EQ(List->ItemAtPos(Point(5, 150), true), -1);
  EXPECT_EQ(List->ItemAtPos(Point(5, 150), false), 5);
}

TEST_F(ListBoxTest, KeyboardAndMouseSelectInSingleAndExtendedModes) {
  Fill(20);
  ShowFocused();
  PressKey(VK_DOWN);
  EXPECT_EQ(List->ItemIndex(), 0);
  PressKey(VK_NEXT);
  EXPECT_EQ(List->ItemIndex(), List->VisibleRowCount() - 1);
  PressKey(VK_END);
  EXPECT_EQ(List->ItemIndex(), 19);
  EXPECT_EQ(List->TopIndex(), 20 - List->VisibleRowCount());
  // Down, Page Down and End each raised OnClick once.
  EXPECT_EQ(Clicks, 3);
  // A key handler that eats the key stops the list.
  List->OnKeyDown = [](TObject*, Word& key, TShiftState) {
    if (key == VK_HOME)
      key = 0;
  };
  PressKey(VK_HOME);
  EXPECT_EQ(List->ItemIndex(), 19);
  List->OnKeyDown = nullptr;

  List->SetMultiSelect(true);
  // End left the list scrolled to its last page; item 3 must be on screen to be clicked.
  List->SetTopIndex(0);
  const TRect r3 = List->ItemRect(3);
  ClickAt(List->Handle(), 5, r3.Top + 1);
  EXPECT_EQ(List->SelCount(), 1);
  // The click made item 3 the anchor, so two Shift+Down presses extend the selection to items 3, 4
  // and 5.
  PressKey(VK_DOWN, {ssShift});
  PressKey(VK_DOWN, {ssShift});
  EXPECT_EQ(List->SelCount(), 3);
  EXPECT_TRUE(List->Selected(5));
  // Despite its name, r8 is the rectangle of item 1, which lies outside the selected range, so
  // Ctrl+click adds a fourth item.
  const TRect r8 = List->ItemRect(1);
  SendMessage(List->Handle(), WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, MakeLParam(5, r8.Top + 1));
  SendMessage(List->Handle(), WM_LBUTTONUP, MK_CONTROL, MakeLParam(5, r8.Top + 1));
  EXPECT_EQ(List->SelCount(), 4);
  EXPECT_EQ(List->Perform(LB_GETSELCOUNT), 4);
  // An index of -1 applies the message to the whole list, and the zero flag clears the selection.
  List->Perform(LB_SETSEL, 0, -1);
  EXPECT_EQ(List->SelCount(), 0);
  List->SelectAll();
  List->DeleteSelected();
  EXPECT_EQ(List->Count(), 0);
}

TEST_F(ListBoxTest, VirtualStyleAsksForItsData) {
  List->SetStyle(lbVirtual);
  int asked = 0;
  List->OnData = [&](TWinControl*, Integer index, AnsiString& data) {
    ++asked;
    data = "Запись "_a + IntToStr(index);
  };
  TObject marker;
  List->OnDataObject = [&](TWinControl*, Integer index, TObject*& object) {
    object = index == 7 ? &marker : nullptr;
  };
  List->OnDataFind = [](TWinControl*, const AnsiString& s) -> Integer {
    return s == "Запись 500"_a ? 500 : -1;
  };
  // A virtual list stores no strings, so adding one is an error; its size comes from SetCount.
  EXPECT_THROW(List->Items()->Add("x"), EListError);
  List->SetCount(100000);
  EXPECT_EQ(List->Items()->Count(), 100000);
  EXPECT_EQ(List->Items()->Strings(99999), "Запись 99999"_a);
  EXPECT_EQ(List->Items()->Objects(7), &marker);
  Form->Show();
  // Reading Strings above also went through OnData, so the count restarts to measure painting
  // alone.
  asked = 0;
  RenderControl(List);
  // Only the rows on screen are asked for.
  EXPECT_GT(asked, 0);
  EXPECT_LT(asked, 20);
  const AnsiString wanted = "Запись 500"_a;
  // The search is answered by OnDataFind, and selecting the found item also scrolls it into view.
  EXPECT_EQ(List->Perform(LB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(wanted.c_str())),
            500);
  EXPECT_EQ(List->ItemIndex(), 500);
  EXPECT_LE(List->TopIndex(), 500);
  EXPECT_GT(List->TopIndex() + List->VisibleRowCount(), 500);
}

TEST_F(ListBoxTest, MessagesTheCallersSend) {
  auto send = [&](UINT msg, WPARAM w, const AnsiString& s) {
    return List->Perform(msg, w, reinterpret_cast<LPARAM>(s.c_str()));
  };
  EXPECT_EQ(send(LB_ADDSTRING, 0, "Бета"_a), 0);
  EXPECT_EQ(send(LB_ADDSTRING, 0, "Альфа"_a), 1);
  // Inserting at 0 gives the order Гамма, Бета, Альфа, on which the indexes below rest.
  EXPECT_EQ(send(LB_INSERTSTRING, 0, "Гамма"_a), 0);
  EXPECT_EQ(List->Perform(LB_GETCOUNT), 3);
  // Search is by prefix without regard to case, from after the start item.
  EXPECT_EQ(send(LB_FINDSTRING, WPARAM(-1), "аль"_a), 2);
  EXPECT_EQ(send(LB_FINDSTRINGEXACT, WPARAM(-1), "аль"_a), LB_ERR);
  // A start of 0xFFFF, the 16-bit form of -1, also searches from the first item.
  EXPECT_EQ(send(LB_SELECTSTRING, 0xFFFF, "б"_a), 1);
  EXPECT_EQ(List->ItemIndex(), 1);
  EXPECT_EQ(List->Perform(LB_GETCURSEL), 1);
  // The length counts characters without the terminating zero: five for "Альфа".
  EXPECT_EQ(List->Perform(LB_GETTEXTLEN, 2), 5);
  EXPECT_EQ(List->Perform(LB_GETTEXTLEN, 3), LB_ERR);
  TObject data;
  List->Perform(LB_SETITEMDATA, 2, reinterpret_cast<LPARAM>(&data));
  EXPECT_EQ(List->Items()->Objects(2), &data);
  // The result is the number of items left, not an index.
  EXPECT_EQ(List->Perform(LB_DELETESTRING, 0), 2);
  EXPECT_EQ(List->ItemIndex(), 0);  // the selected item moved up
  EXPECT_EQ(List->Perform(LB_DELETESTRING, 9), LB_ERR);
  List->Perform(LB_RESETCONTENT);
  EXPECT_EQ(List->Count(), 0);
  EXPECT_EQ(List->ItemIndex(), -1);

  // Sorting keeps the selected item; sorted lists insert in order and keep
  // each item's object.
  TObject a, b;
  for (const AnsiString& s : {"Вишня"_a, "Груша"_a, "Айва"_a})
    List->Items()->Add(s);
  List->SetItemIndex(1);
  List->SetSorted(true);
  // Sorting moves the item from index 1 to 2, so the check goes by text rather than by number.
  EXPECT_EQ(List->Items()->Strings(List->ItemIndex()), "Груша"_a);
  List->Clear();
  List->Items()->AddObject("Яблоко"_a, &a);
  List->Items()->AddObject("арбуз"_a, &b);
  List->Items()->Add("Банан"_a);
  // The lower-case "арбуз" comes first, so the order ignores case; by character codes it would be
  // last.
  EXPECT_EQ(List->Items()->Text(), "арбуз\r\nБанан\r\nЯблоко\r\n"_a);
  EXPECT_EQ(List->Items()->Objects(0), &b);
  EXPECT_EQ(List->Items()->Objects(2), &a);
  EXPECT_THROW(List->Items()->Insert(0, "x"), EListError);
}

TEST_F(ListBoxTest, TypingPicksItemsByTheirBeginning) {
  for (const AnsiString& s : {"Касса"_a, "Банк"_a, "Бюджет"_a, "Касса 2"_a})
    List->Items()->Add(s);
  ShowFocused();
  // "б" alone would fit "Банк" at index 1; the second letter narrows the match to "Бюджет" at 2.
  TypeText("бю"_a);
  EXPECT_EQ(List->ItemIndex(), 2);
  List->SetAutoComplete(false);
  TypeText("к"_a);
  EXPECT_EQ(List->ItemIndex(), 2);
}

TEST_F(ListFormFixture, CheckListBoxTogglesByClickAndSpace) {
  auto* list = Add<TCheckListBox>(10, 10, 150, 100);
  for (const AnsiString& s : {"Доходы"_a, "Расходы"_a, "Итоги"_a})
    list->Items()->Add(s);
  list->SetItemEnabled(2, false);
  int checks = 0;
  list->OnClickCheck = [&](TObject*) { ++checks; };
  Form->Show();
  list->SetFocus();
  const TRect r0 = list->ItemRect(0);
  // x 4 falls on the check box, while x 80 further down falls on the text.
  ClickAt(list->Handle(), 4, r0.Top + 2);
  EXPECT_TRUE(list->Checked(0));
  // A click on the text selects without toggling.
  const TRect r1 = list->ItemRect(1);
  ClickAt(list->Handle(), 80, r1.Top + 2);
  EXPECT_EQ(list->ItemIndex(), 1);
  EXPECT_FALSE(list->Checked(1));
  PressKey(VK_SPACE);
  EXPECT_TRUE(list->Checked(1));
  EXPECT_EQ(list->ItemIndex(), 1);
  list->SetAllowGrayed(true);
  PressKey(VK_SPACE);
  EXPECT_EQ(list->State(1), cbGrayed);
  // A disabled item keeps its state.
  const TRect r2 = list->ItemRect(2);
  ClickAt(list->Handle(), 4, r2.Top + 2);
  EXPECT_FALSE(list->Checked(2));
  // The click on the first box and the two Space presses count; the click on text and the one on
  // the disabled item do not.
  EXPECT_EQ(checks, 3);
  // The state follows its item when items move.
  list->Items()->Delete(0);
  EXPECT_EQ(list->State(0), cbGrayed);
  const QImage image = RenderControl(list);
  EXPECT_GT(CountDarkPixels(image, QRect(2, 2, 20, 40)), 10);
}

}  // namespace
