#include <QPainter>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "RenderHelper.h"
#include "UiTestControls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/WidgetBridge.h"

namespace {

// Posts a key's down and up to the focused window without handling them: a
// menu's own loop takes them.
void PressKeyLater(Word key) {
  PostMessage(GetFocus(), WM_KEYDOWN, key, 1);
  PostMessage(GetFocus(), WM_KEYUP, key, KF_UP | 1);
}

TMenuItem* AddItem(TComponent* owner, TMenuItem* parent, intptr_t tag, const AnsiString& caption,
                   std::vector<intptr_t>* clicks = nullptr) {
  auto* item = new TMenuItem(owner);
  item->SetTag(tag);
  item->SetCaption(caption);
  if (clicks)
    item->OnClick = [clicks, item](TObject*) { clicks->push_back(item->Tag()); };
  parent->Add(item);
  return item;
}

// A main window with its menu built in code, the way the program's main
// window builds its own: every item carries its Tag.
class TMenuForm : public TForm {
  RUNTIME_CLASS(TMenuForm, TForm)
 public:
  explicit TMenuForm(TComponent* owner) : TForm(owner) {
    SetCaption("Главное окно"_a);
    SetClientSize(420, 160);
    Edit = new TTestButton(this);
    Edit->SetParent(this);
    MainMenu = new TMainMenu(this);
    MainMenu->SetAutoHotkeys(maManual);
    TMenuItem* root = MainMenu->Items();
    AddItem(this, root, 10, "Доходы и расходы"_a, &Clicks);
    AddItem(this, root, 20, "ОС и НМА"_a, &Clicks);
    TMenuItem* reports = AddItem(this, root, 30, "Отчеты"_a);
    AddItem(this, reports, 31, "Книга  [доходы]"_a, &Clicks);
    AddItem(this, reports, 32, "Книга  [патент]"_a, &Clicks);
    AddItem(this, reports, 0, "-");
    AddItem(this, reports, 33, "Нумерация страниц"_a, &Clicks)
        ->SetShortCut(ShortCut('N', {ssCtrl}));
    TMenuItem* books = AddItem(this, root, 40, "Справочники"_a);
    AddItem(this, books, 41, "Клиенты"_a, &Clicks);
    AddItem(this, books, 42, "Операции"_a, &Clicks);
    AddItem(this, root, 50, "01.02.2024", &Clicks);
    SetMenu(MainMenu);
  }
  TMainMenu* MainMenu;
  TTestButton* Edit;
  std::vector<intptr_t> Clicks;

  TMenuItem* ByTag(intptr_t tag) {
    for (Integer i = 0; i < ComponentCount(); ++i)
      if (auto* item = dynamic_cast<TMenuItem*>(Components(i)); item && item->Tag() == tag)
        return item;
    return nullptr;
  }
};

struct MenusTest : testing::Test {
  void SetUp() override {
    form.reset(TCustomForm::Create<TMenuForm>(nullptr));
    form->Show();
    form->Edit->SetFocus();
  }
  void TearDown() override { CancelMenuTracking(); }
  intptr_t TrackedTag() const {
    TMenuItem* item = TrackedMenuItem();
    return item ? item->Tag() : -1;
  }
  // The main window's way back to a menu item: Alt once, Right (Tag div 10 -
  // 1) times, Down (Tag mod 10) times.
  void GoToMenuItem(intptr_t tag) {
    PressKey(VK_MENU);
    for (intptr_t i = 0; i < tag / 10 - 1; ++i)
      PressKey(VK_RIGHT);
    for (intptr_t i = 0; i < tag % 10; ++i)
      PressKey(VK_DOWN);
  }
  std::unique_ptr<TMenuForm> form;
};

TEST_F(MenusTest, AltRightRightDownReachesTheItemAndEnterRunsIt) {
  PressKey(VK_MENU);
  EXPECT_TRUE(MenuTracking());
  EXPECT_EQ(TrackedTag(), 10);
  PressKey(VK_RIGHT);
  PressKey(VK_RIGHT);
  EXPECT_EQ(TrackedTag(), 30);
  EXPECT_EQ(OpenMenuWindowCount(), 0);
  PressKey(VK_DOWN);
  EXPECT_EQ(OpenMenuWindowCount(), 1);
  EXPECT_EQ(TrackedTag(), 31);
  EXPECT_TRUE(form->Clicks.empty());
  PressKey(VK_RETURN);
  EXPECT_FALSE(MenuTracking());
  EXPECT_EQ(form->Clicks, std::vector<intptr_t>{31});
  // The keys went to the menu, not to the focused control.
  EXPECT_EQ(form->Edit->Clicks, 0);
}

TEST_F(MenusTest, GoToMenuItemCountsSkipSeparatorsAndKeepDisabledItems) {
  form->ByTag(31)->SetEnabled(false);
  const struct { intptr_t tag; } cases[] = {{10}, {20}, {31}, {32}, {33}, {41}, {42}, {50}};
  for (const auto& c : cases) {
    GoToMenuItem(c.tag);
    EXPECT_EQ(TrackedTag(), c.tag) << "tag " << c.tag;
    PressKey(VK_ESCAPE);
    PressKey(VK_ESCAPE);
    EXPECT_FALSE(MenuTracking()) << "tag " << c.tag;
  }
  // A disabled item can be reached but Enter does not choose it.
  GoToMenuItem(31);
  PressKey(VK_RETURN);
  EXPECT_TRUE(MenuTracking());
  EXPECT_TRUE(form->Clicks.empty());
}

TEST_F(MenusTest, ArrowsEscapeAndLettersWalkTheMenu) {
  GoToMenuItem(41);
  // Left from a drop-down of the bar opens the previous bar item's one.
  PressKey(VK_LEFT);
  EXPECT_EQ(TrackedTag(), 31);
  PressKey(VK_UP);
  EXPECT_EQ(TrackedTag(), 33) << "Up wraps to the last item, past the separator";
  PressKey(VK_RIGHT);
  EXPECT_EQ(TrackedTag(), 41);
  PressKey(VK_ESCAPE);
  EXPECT_EQ(OpenMenuWindowCount(), 0);
  EXPECT_EQ(TrackedTag(), 40) << "Esc closes one level: the bar item stays highlighted";
  PressKey(VK_RIGHT);
  PressKey(VK_RETURN);
  EXPECT_EQ(form->Clicks, std::vector<intptr_t>{50}) << "Enter on a bar item without sub-items";
  // An accelerator letter chooses inside an open drop-down.
  form->ByTag(32)->SetCaption("Книга  [&патент]"_a);
  GoToMenuItem(31);
  PostMessage(GetFocus(), WM_CHAR, static_cast<unsigned char>("П"_a[0]), 1);
  Application->ProcessMessages();
  EXPECT_EQ(form->Clicks, (std::vector<intptr_t>{50, 32}));
}

// Alt with a letter opens the bar item whose caption has that character as
// its accelerator, in the layout the user types in.
TEST_F(MenusTest, AltWithTheAcceleratorCharacterOpensItsItemInEitherLayout) {
  form->ByTag(30)->SetCaption("&Отчеты"_a);
  form->ByTag(40)->SetCaption("&Books"_a);
  struct Case {
    const char* Name;
    int QtKey;
    const char* Text;
    intptr_t Opened;  // -1: none
  };
  const Case cases[] = {
      {"Russian О", 0x041E, "о", 30},
      {"Latin B", Qt::Key_B, "b", 40},
      // The key that carries B types И in the Russian layout.
      {"Russian И", 0x0418, "и", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    form->Edit->SetFocus();
    RealKey(GetFocus(), c.QtKey, Qt::AltModifier, QString::fromUtf8(c.Text));
    EXPECT_EQ(MenuTracking(), c.Opened >= 0);
    if (c.Opened >= 0) {
      const TMenuItem* tracked = TrackedMenuItem();
      ASSERT_NE(tracked, nullptr);
      EXPECT_TRUE(tracked == form->ByTag(c.Opened) || tracked->Parent() == form->ByTag(c.Opened));
    }
    CancelMenuTracking();
  }
}

TEST_F(MenusTest, AltWithAnotherKeyDoesNotOpenTheBar) {
  // Alt+Down (a drop-down key of combo boxes) leaves the menu alone.
  PostMessage(GetFocus(), WM_SYSKEYDOWN, VK_MENU, 1 | KF_ALTDOWN);
  PostMessage(GetFocus(), WM_SYSKEYDOWN, VK_DOWN, 1 | KF_ALTDOWN);
  PostMessage(GetFocus(), WM_SYSKEYUP, VK_DOWN, 1 | KF_ALTDOWN | KF_UP);
  PostMessage(GetFocus(), WM_KEYUP, VK_MENU, 1 | KF_UP);
  Application->ProcessMessages();
  EXPECT_FALSE(MenuTracking());
  // Alt pressed again while the bar is highlighted leaves the menu.
  PressKey(VK_MENU);
  EXPECT_TRUE(MenuTracking());
  PressKey(VK_MENU);
  EXPECT_FALSE(MenuTracking());
}

TEST_F(MenusTest, ItemShortCutsRunFromTheFormUnlessDisabled) {
  PressKey('N', {ssCtrl});
  EXPECT_EQ(form->Clicks, std::vector<intptr_t>{33});
  form->ByTag(33)->SetEnabled(false);
  PressKey('N', {ssCtrl});
  EXPECT_EQ(form->Clicks, std::vector<intptr_t>{33});
}

TEST_F(MenusTest, ClickOnTheBarRunsOrOpensTheItem) {
  // The bar lies above the client area of the window's widget.
  WidgetBridge* widget = form->Handle();
  const QPoint global = widget->mapToGlobal(QPoint(0, 0));
  auto clickBar = [&] {
    PostMessage(form->Handle(), WM_NCLBUTTONDOWN, WPARAM(HTMENU),
                MakeLParam(global.x() + 3, global.y() + 5));
    Application->ProcessMessages();
  };
  clickBar();
  EXPECT_FALSE(MenuTracking());
  EXPECT_EQ(form->Clicks, std::vector<intptr_t>{10});
  AddItem(form.get(), form->ByTag(10), 11, "Раздел"_a, &form->Clicks);
  clickBar();
  EXPECT_TRUE(MenuTracking());
  EXPECT_EQ(OpenMenuWindowCount(), 1);
  EXPECT_EQ(TrackedTag(), 10) << "opened by the mouse, the drop-down has nothing highlighted";
  clickBar();
  EXPECT_FALSE(MenuTracking());
  EXPECT_EQ(form->Clicks, std::vector<intptr_t>{10});
}

// A drop-down without arrows or shortcuts is as wide as its caption needs:
// the caption's last letter is drawn whole.
TEST_F(MenusTest, ADropDownShowsItsWholeCaption) {
  const AnsiString caption = "Окно"_a;
  TMenuItem* window = AddItem(form.get(), form->MainMenu->Items(), 60, caption);
  AddItem(form.get(), window, 61, caption, &form->Clicks);
  TBitmap reference(200, 40);
  TCanvas* canvas = reference.Canvas();
  canvas->Brush()->SetColor(clWhite);
  canvas->FillRect(Rect(0, 0, 200, 40));
  canvas->Font()->Assign(Screen->MenuFont());
  canvas->TextOut(10, 10, caption);
  const int whole = CountDarkPixels(reference.Image(), QRect(0, 0, 200, 40));
  ASSERT_GT(whole, 20);

  // The last bar item starts after the others, each its caption and 6 pixels
  // on either side.
  Integer x = 0;
  TMenuItem* root = form->MainMenu->Items();
  for (Integer i = 0; i + 1 < root->Count(); ++i)
    x += canvas->TextWidth(root->Items(i)->Caption()) + 12;
  const QPoint global = form->Handle()->mapToGlobal(QPoint(0, 0));
  PostMessage(form->Handle(), WM_NCLBUTTONDOWN, WPARAM(HTMENU),
              MakeLParam(global.x() + x + 8, global.y() + 5));
  Application->ProcessMessages();
  ASSERT_EQ(OpenMenuWindowCount(), 1);
  EXPECT_EQ(TrackedTag(), 60);
  const QImage menu = RenderControl(OpenMenuWindow(0));
  EXPECT_GE(CountDarkPixels(menu, QRect(4, 4, menu.width() - 8, menu.height() - 8)),
            whole * 95 / 100);
}

TEST_F(MenusTest, RadioItemsOfAGroupExcludeEachOther) {
  TMenuItem* reports = form->ByTag(30);
  TMenuItem* a = form->ByTag(31);
  TMenuItem* b = form->ByTag(32);
  for (TMenuItem* item : {a, b}) {
    item->SetRadioItem(true);
    item->SetGroupIndex(1);
  }
  a->SetChecked(true);
  b->SetChecked(true);
  EXPECT_FALSE(a->Checked());
  EXPECT_TRUE(b->Checked());
  // Deleting a parent deletes its sub-items; the owner forgets them.
  const Integer before = form->ComponentCount();
  delete reports;
  EXPECT_EQ(form->ComponentCount(), before - 5);
  EXPECT_EQ(form->ByTag(31), nullptr);
}

TEST(ShortCutTextTest, TextsAsTheMenusShowThem) {
  const struct {
    TShortCut shortCut;
    const char* text;
  } cases[] = {
      {ShortCut('P', {ssCtrl}), "Ctrl+P"},
      {ShortCut('Z', {ssAlt}), "Alt+Z"},
      {ShortCut(VK_INSERT, {}), "Ins"},
      {ShortCut(VK_DELETE, {}), "Del"},
      {ShortCut(VK_DELETE, {ssAlt}), "Alt+Del"},
      {ShortCut(VK_DOWN, {ssAlt}), "Alt+Down"},
      {ShortCut(VK_ESCAPE, {}), "Esc"},
      {ShortCut(VK_RETURN, {}), "Enter"},
      {ShortCut(VK_F12, {ssShift, ssCtrl}), "Shift+Ctrl+F12"},
      {ShortCut(VK_NEXT, {}), "PgDn"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShortCutToText(c.shortCut), c.text);
    EXPECT_EQ(TextToShortCut(c.text), c.shortCut) << c.text;
  }
  EXPECT_EQ(ShortCut(VK_DOWN, {ssAlt}), 32808);
  EXPECT_EQ(ShortCut(VK_DELETE, {ssAlt}), 32814);
  EXPECT_EQ(TextToShortCut("ctrl+p"), ShortCut('P', {ssCtrl}));
  EXPECT_EQ(TextToShortCut("Ctrl+"), 0);
  EXPECT_EQ(TextToShortCut("Ctrl+Нечто"_a), 0);
  EXPECT_EQ(ShortCutToText(0), "");
}

// A modal window shown while the menu of the window under it is open (a
// program opens its menu again after a command, and the close box asks a
// question) ends that menu: the keys go to the modal window's buttons, and
// the menu runs nothing.
TEST_F(MenusTest, AModalWindowEndsTheMenuOpenUnderIt) {
  std::unique_ptr<TForm> question(TCustomForm::Create<TForm>(nullptr));
  question->SetClientSize(200, 80);
  auto* no = new TTestButton(question.get());
  no->SetParent(question.get());
  no->Cancel = true;
  no->ModalResult = mrNo;
  auto* yes = new TTestButton(question.get());
  yes->SetParent(question.get());
  yes->SetLeft(80);
  yes->Default = true;
  yes->ModalResult = mrYes;
  GoToMenuItem(31);
  ASSERT_EQ(TrackedTag(), 31);
  bool trackingUnderQuestion = true;
  PostInput([&] {
    trackingUnderQuestion = MenuTracking();
    PressKey(VK_RETURN);
    // Enter went elsewhere: the question ends here rather than wait.
    if (question->ModalResult() == mrNone)
      question->SetModalResult(mrAbort);
  });
  EXPECT_EQ(question->ShowModal(), mrYes);
  EXPECT_FALSE(trackingUnderQuestion);
  EXPECT_FALSE(MenuTracking());
  EXPECT_TRUE(form->Clicks.empty());
  EXPECT_EQ(yes->Clicks, 1);
}

struct PopupMenuTest : MenusTest {
  void SetUp() override {
    MenusTest::SetUp();
    popup = new TPopupMenu(form.get());
    AddItem(form.get(), popup->Items(), 1, "Создать"_a, &form->Clicks)
        ->SetShortCut(ShortCut(VK_INSERT, {}));
    AddItem(form.get(), popup->Items(), 2, "Удалить"_a, &form->Clicks)
        ->SetShortCut(ShortCut(VK_DELETE, {}));
    form->Edit->SetPopupMenu(popup);
    popup->OnPopup = [this](TObject*) { ++popups; };
  }
  TPopupMenu* popup = nullptr;
  int popups = 0;
};

TEST_F(PopupMenuTest, PopupReturnsWhenClosedAndTheChoiceRunsAfter) {
  // Keys typed ahead reach the open menu: Down highlights the first item.
  PressKeyLater(VK_DOWN);
  PressKeyLater(VK_DOWN);
  PressKeyLater(VK_RETURN);
  popup->Popup(100, 100);
  EXPECT_EQ(popups, 1);
  EXPECT_FALSE(MenuTracking());
  Application->ProcessMessages();
  EXPECT_EQ(form->Clicks, std::vector<intptr_t>{2});
  // Esc closes it, choosing nothing.
  PressKeyLater(VK_ESCAPE);
  popup->Popup(100, 100);
  Application->ProcessMessages();
  EXPECT_EQ(form->Clicks, std::vector<intptr_t>{2});
}

TEST_F(PopupMenuTest, RightClickPopsUpTheControlsMenu) {
  const TPoint at = form->Edit->ClientToScreen(Point(5, 5));
  PostMessage(form->Edit->Handle(), WM_CONTEXTMENU, WPARAM(form->Edit->Handle()),
              MakeLParam(at.X, at.Y));
  PressKeyLater(VK_ESCAPE);
  Application->ProcessMessages();
  EXPECT_EQ(popups, 1);
  EXPECT_EQ(popup->PopupComponent(), form->Edit);
  EXPECT_EQ(popup->PopupPoint().X, at.X);
  // OnContextPopup can take the click; AutoPopup off leaves the menu shut.
  form->Edit->OnContextPopup = [](TObject*, TPoint, bool& handled) { handled = true; };
  form->Edit->Perform(WM_CONTEXTMENU, 0, MakeLParam(at.X, at.Y));
  form->Edit->OnContextPopup = nullptr;
  popup->SetAutoPopup(false);
  form->Edit->Perform(WM_CONTEXTMENU, 0, MakeLParam(at.X, at.Y));
  EXPECT_EQ(popups, 1);
}

// The key hints under a list: a label on a panel, right-clicked as the user
// does. The label is asked first, then the panel; with no menu anywhere the
// click ends there.
TEST_F(PopupMenuTest, RightClickOnALabelAsksTheLabelThenItsPanel) {
  auto* panel = new TTestPanel(form.get());
  panel->SetParent(form.get());
  panel->SetBounds(10, 60, 300, 40);
  auto* label = new TLabel(form.get());
  label->SetParent(panel);
  label->SetBounds(5, 5, 200, 15);
  label->SetCaption("Ins  Ent:Bs  Del"_a);
  std::vector<std::string> asked;
  label->OnContextPopup = [&](TObject*, TPoint, bool&) { asked.push_back("label"); };
  const auto rightClickOnLabel = [&] {
    SystemClick(panel->Handle(), panel->Handle()->ClientRectInWidget().topLeft() + QPoint(20, 12),
                Qt::RightButton);
    Application->ProcessMessages();
  };

  rightClickOnLabel();
  EXPECT_EQ(asked, std::vector<std::string>{"label"});

  asked.clear();
  panel->SetPopupMenu(popup);
  popup->OnPopup = [&](TObject*) {
    asked.push_back("panel");
    PressKeyLater(VK_ESCAPE);
  };
  rightClickOnLabel();
  EXPECT_EQ(asked, (std::vector<std::string>{"label", "panel"}));
  EXPECT_EQ(popup->PopupComponent(), panel);
  EXPECT_FALSE(MenuTracking());
}

TEST_F(PopupMenuTest, ShortCutsOfTheFocusedControlsMenuRun) {
  PressKey(VK_DELETE);
  EXPECT_EQ(form->Clicks, std::vector<intptr_t>{2});
  delete popup;
  EXPECT_EQ(form->Edit->PopupMenu(), nullptr);
  PressKey(VK_DELETE);
  EXPECT_EQ(form->Clicks, std::vector<intptr_t>{2});
}

TEST_F(PopupMenuTest, RenderedFormWithMenuBarAndOpenPopup) {
  form->ByTag(2)->SetEnabled(false);
  auto* checked = AddItem(form.get(), popup->Items(), 3, "Отметить"_a);
  checked->SetChecked(true);
  AddItem(form.get(), popup->Items(), 0, "-");
  TMenuItem* more = AddItem(form.get(), popup->Items(), 4, "Печать"_a);
  AddItem(form.get(), more, 5, "Список документов"_a);
  QImage picture;
  const QPoint origin = form->Handle()->mapToGlobal(QPoint(0, 0));
  QTimer::singleShot(0, [&] {
    PressKey(VK_DOWN);
    PressKey(VK_UP);
    QImage frame = RenderForm(form.get());
    QPainter p(&frame);
    for (Integer i = 0; i < OpenMenuWindowCount(); ++i) {
      TWinControl* window = OpenMenuWindow(i);
      const QImage menu = RenderControl(window);
      const TRect f = form->WindowManagerFrame();
      p.drawImage(window->Left() - origin.x() + f.Left, window->Top() - origin.y() + f.Top, menu);
    }
    p.end();
    picture = frame;
    PressKeyLater(VK_ESCAPE);
  });
  popup->Popup(origin.x() + 60, origin.y() + 40);
  ASSERT_FALSE(picture.isNull());
  const std::string path =
      (std::filesystem::temp_directory_path() / "menus_form_with_popup.png").string();
  EXPECT_TRUE(SavePng(picture, path));
  // The bar has dark caption text across its top row.
  const TRect f = form->WindowManagerFrame();
  EXPECT_GT(CountDarkPixels(picture, QRect(f.Left, f.Top, 200, GetSystemMetrics(SM_CYMENU))), 40);
  // The open menu's highlighted row (the last item, "Печать") is drawn in the
  // highlight colour.
  int highlight = 0;
  const QColor hl = ColorToQColor(clHighlight);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (picture.pixelColor(x, y) == hl)
        ++highlight;
  EXPECT_GT(highlight, 300);
}

}  // namespace
