#include "platform/ui/ComboBoxes.h"

#include "ListsTestHelpers.h"
#include "RenderHelper.h"
#include "platform/ui/Fonts.h"

namespace {

struct ComboTest : ListFormFixture {
  TComboBox* Combo = nullptr;
  int Changes = 0, Selects = 0, Drops = 0, CloseUps = 0;
  void SetUp() override {
    ListFormFixture::SetUp();
    Combo = Add<TComboBox>(10, 10, 160, 22);
    for (const AnsiString& month : {"Январь"_a, "Февраль"_a, "Март"_a, "Май"_a, "Июнь"_a, "Июль"_a})
      Combo->Items()->Add(month);
    Combo->OnChange = [this](TObject*) { ++Changes; };
    Combo->OnSelect = [this](TObject*) { ++Selects; };
    Combo->OnDropDown = [this](TObject*) { ++Drops; };
    Combo->OnCloseUp = [this](TObject*) { ++CloseUps; };
  }
  void ShowFocused() {
    Form->Show();
    ASSERT_TRUE(SystemWindowActive(Form->Handle()));
    Combo->SetFocus();
    Application->ProcessMessages();
  }
  TPoint ItemPoint(Integer index) {
    const TRect r = Combo->ListPart()->ItemRect(index);
    return Point(r.Left + 10, r.Top + r.Height() / 2);
  }
};

TEST_F(ComboTest, DropsDownTakesTypedPrefixAndClosesOnClickWithTheChosenItem) {
  ShowFocused();
  ASSERT_TRUE(Combo->Focused());
  PressKey(VK_F4);
  ASSERT_TRUE(Combo->DroppedDown());
  EXPECT_EQ(Drops, 1);
  HWND list = Combo->ListHandle();
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(IsWindowVisible(list));
  // The list opens right under the box, as wide as it.
  TRect boxRect, listRect;
  GetWindowRect(Combo->Handle(), boxRect);
  GetWindowRect(list, listRect);
  EXPECT_EQ(listRect.Top, boxRect.Bottom);
  EXPECT_EQ(listRect.Left, boxRect.Left);
  EXPECT_EQ(listRect.Width(), boxRect.Width());

  // The typed prefix completes to the first matching item, its tail selected,
  // and the list follows.
  TypeText("Ма"_a);
  EXPECT_EQ(Combo->Text(), "Март"_a);
  EXPECT_EQ(Combo->SelStart(), 2);
  EXPECT_EQ(Combo->SelLength(), 2);
  EXPECT_EQ(Combo->ListPart()->ItemIndex(), 2);
  EXPECT_TRUE(Combo->DroppedDown());
  EXPECT_GE(Changes, 1);

  // Hovering highlights, the click chooses and closes.
  const TPoint p = ItemPoint(3);
  SendMessage(list, WM_MOUSEMOVE, 0, PointToLParam(p));
  EXPECT_EQ(Combo->ListPart()->ItemIndex(), 3);
  ClickAt(list, p.X, p.Y);
  EXPECT_FALSE(Combo->DroppedDown());
  EXPECT_FALSE(IsWindowVisible(list));
  EXPECT_EQ(Combo->ItemIndex(), 3);
  EXPECT_EQ(Combo->Text(), "Май"_a);
  EXPECT_EQ(Selects, 1);
  EXPECT_EQ(CloseUps, 1);
  EXPECT_TRUE(Combo->Focused());
}

TEST_F(ComboTest, EscapeAndClickOutsideCloseWithoutChoosing) {
  Combo->SetStyle(csDropDownList);
  Combo->SetItemIndex(1);
  auto* other = Add<TTestButton>(10, 100, 75, 25);
  ShowFocused();
  struct Case {
    const char* name;
    std::function<void(HWND)> close;
  } cases[] = {
      {"Esc", [](HWND) { PressKey(VK_ESCAPE); }},
      // On the form, away from the list: a point beside the form is the
      // desktop's, which no window of the program sees.
      {"click outside", [this](HWND) { ClickAt(Form->Handle(), 300, 250); }},
      {"focus elsewhere", [other](HWND) { other->SetFocus(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Combo->SetFocus();
    PressAltKey(VK_DOWN);
    ASSERT_TRUE(Combo->DroppedDown());
    PressKey(VK_DOWN);
    PressKey(VK_DOWN);
    EXPECT_EQ(Combo->ListPart()->ItemIndex(), 3);
    c.close(Combo->ListHandle());
    EXPECT_FALSE(Combo->DroppedDown());
    EXPECT_EQ(Combo->ItemIndex(), 1);
    EXPECT_EQ(Combo->Text(), "Февраль"_a);
  }
  EXPECT_EQ(Selects, 0);
  EXPECT_EQ(CloseUps, 3);
}

TEST_F(ComboTest, DropDownListKeysPickItems) {
  Combo->SetStyle(csDropDownList);
  ShowFocused();
  // Closed: arrows step through the items, each step a selection.
  PressKey(VK_DOWN);
  EXPECT_EQ(Combo->ItemIndex(), 0);
  PressKey(VK_END);
  EXPECT_EQ(Combo->ItemIndex(), 5);
  EXPECT_EQ(Selects, 2);
  // A typed letter picks the first item that begins with it.
  TypeText("ф"_a);
  EXPECT_EQ(Combo->Text(), "Февраль"_a);
  // Open: Enter takes the highlighted item.
  PressKey(VK_F4);
  PressKey(VK_UP);
  EXPECT_EQ(Combo->ItemIndex(), 1);
  PressKey(VK_RETURN);
  EXPECT_FALSE(Combo->DroppedDown());
  EXPECT_EQ(Combo->ItemIndex(), 0);
  EXPECT_EQ(Combo->Text(), "Январь"_a);
  // Text can only name an item.
  Combo->SetText("нет такого"_a);
  EXPECT_EQ(Combo->ItemIndex(), -1);
  EXPECT_EQ(Combo->Text(), ""_a);
  Combo->SetText("Июль"_a);
  EXPECT_EQ(Combo->ItemIndex(), 5);
}

TEST_F(ComboTest, MouseOnTheButtonTogglesTheList) {
  ShowFocused();
  const TRect client = Combo->ClientRect();
  ClickAt(Combo->Handle(), client.Right - 5, 5);
  ASSERT_TRUE(Combo->DroppedDown());
  // The release of the opening click lands outside the list and keeps it.
  ClickAt(Combo->ListHandle(), ItemPoint(0).X, ItemPoint(0).Y);
  EXPECT_FALSE(Combo->DroppedDown());
  EXPECT_EQ(Combo->Text(), "Январь"_a);
}

TEST_F(ComboTest, ItemsKeepTheirObjectsAndAnswerTheMessages) {
  TObject tag;
  Combo->Items()->AddObject("Август"_a, &tag);
  Combo->SetItemIndex(2);
  Combo->SetSorted(true);
  EXPECT_EQ(Combo->Text(), "Март"_a);  // the chosen item follows the sorting
  EXPECT_EQ(Combo->Items()->Strings(Combo->ItemIndex()), "Март"_a);
  const Integer august = Combo->Items()->IndexOf("Август"_a);
  EXPECT_EQ(august, 0);
  EXPECT_EQ(Combo->Items()->Objects(august), &tag);
  EXPECT_EQ(Combo->Perform(CB_GETCOUNT), 7);
  EXPECT_EQ(Combo->Perform(CB_GETITEMDATA, august), reinterpret_cast<LRESULT>(&tag));
  const AnsiString june = "Июн"_a;
  EXPECT_EQ(Combo->Perform(CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(june.c_str())),
            Combo->Items()->IndexOf("Июнь"_a));
  EXPECT_EQ(Combo->Text(), "Июнь"_a);
  EXPECT_EQ(Combo->Perform(CB_GETCURSEL), Combo->ItemIndex());
  char buffer[32] = {};
  EXPECT_EQ(Combo->Perform(CB_GETLBTEXT, august, reinterpret_cast<LPARAM>(buffer)), 6);
  EXPECT_EQ(AnsiString(buffer), "Август"_a);
  EXPECT_EQ(Combo->Perform(CB_GETLBTEXTLEN, 99), CB_ERR);
  Form->Show();
  EXPECT_EQ(Combo->Perform(CB_SHOWDROPDOWN, 1), 1);
  EXPECT_EQ(Combo->Perform(CB_GETDROPPEDSTATE), 1);
  Combo->Perform(CB_SHOWDROPDOWN, 0);
  EXPECT_FALSE(Combo->DroppedDown());
  Combo->Perform(CB_RESETCONTENT);
  EXPECT_EQ(Combo->Items()->Count(), 0);
  EXPECT_EQ(Combo->ItemIndex(), -1);
}

TEST_F(ComboTest, OwnerDrawPaintsTheBoxAndTheListThroughOnDrawItem) {
  Combo->SetStyle(csOwnerDrawFixed);
  Combo->SetItemHeight(20);
  std::vector<std::pair<Integer, bool>> drawn;  // index, drawn in the box
  Combo->OnDrawItem = [&](TWinControl* control, Integer index, const TRect& rect,
                          TOwnerDrawState state) {
    drawn.emplace_back(index, state.Contains(odComboBoxEdit));
    TCanvas* canvas = static_cast<TComboBox*>(control)->Canvas();
    canvas->Brush()->SetColor(index % 2 ? clLime : clAqua);
    canvas->FillRect(rect);
  };
  Combo->SetItemIndex(1);
  Form->Show();
  const QImage box = RenderControl(Combo);
  EXPECT_EQ(QColor(box.pixel(10, 10)), QColor(Qt::green));
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.back(), std::make_pair(Integer(1), true));

  drawn.clear();
  Combo->SetDroppedDown(true);
  const QImage list = RenderControl(Combo->ListPart());
  EXPECT_EQ(list.height(), 6 * 20 + 2);
  EXPECT_EQ(QColor(list.pixel(30, 10)), QColor(Qt::cyan));   // item 0
  EXPECT_EQ(QColor(list.pixel(30, 50)), QColor(Qt::cyan));   // item 2
  EXPECT_EQ(QColor(list.pixel(30, 70)), QColor(Qt::green));  // item 3
  EXPECT_EQ(std::count_if(drawn.begin(), drawn.end(), [](auto& d) { return !d.second; }), 6);
  Combo->SetDroppedDown(false);
}

}  // namespace

namespace {

// A click into a combo box of any style gives it the keyboard: the keys
// typed next reach the box, none the control that had the focus.
TEST_F(ComboTest, AClickIntoTheBoxGivesItTheKeyboard) {
  auto* behind = Add<TTestButton>(10, 100, 75, 25);
  Integer keysBehind = 0;
  behind->OnKeyDown = [&](TObject*, Word&, TShiftState) { ++keysBehind; };
  Form->Show();
  const struct {
    TComboBoxStyle Style;
    AnsiString Typed;
    AnsiString Text;
  } cases[] = {{csDropDown, "12", "Ма12рт"_a},
               {csSimple, "12", "Ма12рт"_a},
               // A letter picks "Июнь", End then the last item.
               {csDropDownList, "И"_a, "Июль"_a},
               {csOwnerDrawFixed, "И"_a, "Июль"_a}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Style));
    Combo->SetStyle(c.Style);
    Combo->SetItemIndex(2);
    behind->SetFocus();
    Application->ProcessMessages();
    keysBehind = 0;
    // Between the second and third letters of "Март".
    const Integer x = 2 + FontCacheOf(*Combo->Font()).Width(ToQString("Ма"_a));
    ClickAt(Combo->Handle(), x, Combo->ClientHeight() / 2);
    EXPECT_TRUE(Combo->Focused());
    EXPECT_EQ(Form->ActiveControl(), Combo);
    if (Combo->DroppedDown())
      PressKey(VK_ESCAPE);
    TypeText(c.Typed);
    PressKey(VK_END);
    EXPECT_EQ(Combo->Text(), c.Text);
    EXPECT_EQ(keysBehind, 0);
  }
}

}  // namespace
