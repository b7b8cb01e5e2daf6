// Popup windows: shown without activation, the keyboard kept by the owner,
// and closed by every way the user leaves them.
#include <QApplication>
#include <QPainter>

#include <memory>
#include <string>

#include "ListsTestHelpers.h"
#include "RenderHelper.h"
#include "WindowSystemInput.h"
#include "platform/ui/ComboBoxes.h"

namespace {

// A popup of its own kind that only counts the cancel-mode messages and the
// presses of the left button.
class TCountingPopup : public TCustomControl {
  RUNTIME_CLASS(TCountingPopup, TCustomControl)
 public:
  explicit TCountingPopup(TComponent* owner) : TCustomControl(owner) {
    SetVisible(false);
    SetBounds(0, 0, 120, 80);
  }
  int CancelModes = 0;
  int Presses = 0;

 protected:
  void CreateParams(TCreateParams& params) override {
    TCustomControl::CreateParams(params);
    params.Style = (params.Style & ~WS_CHILD) | WS_POPUP | WS_BORDER;
    params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  }
  void Dispatch(TMessage& m) override {
    if (m.Msg == WM_CANCELMODE)
      ++CancelModes;
    if (m.Msg == WM_LBUTTONDOWN)
      ++Presses;
    TCustomControl::Dispatch(m);
  }
};

struct PopupTest : ListFormFixture {
  TComboBox* Combo = nullptr;
  TTestButton* Other = nullptr;
  int CloseUps = 0;
  void SetUp() override {
    ListFormFixture::SetUp();
    Combo = Add<TComboBox>(10, 10, 160, 22);
    for (const AnsiString& kind : {"Приход"_a, "Расход"_a, "Возврат"_a, "Взнос"_a})
      Combo->Items()->Add(kind);
    Combo->OnCloseUp = [this](TObject*) { ++CloseUps; };
    Other = Add<TTestButton>(10, 200, 90, 25);
  }
  void DropDownFocused() {
    Form->Show();
    ASSERT_TRUE(SystemWindowActive(Form->Handle()));
    Combo->SetFocus();
    Application->ProcessMessages();
    Combo->SetDroppedDown(true);
    Application->ProcessMessages();
  }
};

TEST_F(PopupTest, TheListShowsWithoutTakingActivationOrTheKeyboard) {
  DropDownFocused();
  const HWND focus = GetFocus();
  ASSERT_TRUE(Combo->DroppedDown());
  HWND list = Combo->ListHandle();
  ASSERT_TRUE(IsPopupWindow(list));
  EXPECT_TRUE(list->isVisible());
  // The window system and the layer both keep the form active.
  EXPECT_EQ(QApplication::activeWindow(), Form->Handle());
  EXPECT_EQ(Screen->ActiveForm(), Form);
  EXPECT_TRUE(Form->Active());
  EXPECT_EQ(GetFocus(), focus);
  // Keys still reach the combo box, which works its list.
  PressKey(VK_DOWN);
  EXPECT_EQ(Combo->ListPart()->ItemIndex(), 0);
  PressKey(VK_RETURN);
  EXPECT_FALSE(Combo->DroppedDown());
  EXPECT_EQ(Combo->Text(), "Приход"_a);
  Application->ProcessMessages();
  EXPECT_EQ(QApplication::activeWindow(), Form->Handle());
  EXPECT_EQ(Screen->ActiveForm(), Form);

  // Shown, as the user sees it: the list over the form, under the box.
  Combo->SetDroppedDown(true);
  QImage shot = RenderForm(Form);
  const QImage listImage = RenderControl(Combo->ListPart());
  TRect listRect;
  GetWindowRect(Combo->ListHandle(), listRect);
  const TPoint origin = Form->ClientToScreen(Point(0, 0));
  const TRect frame = Form->WindowFrame();
  QPainter painter(&shot);
  painter.drawImage(listRect.Left - origin.X + frame.Left, listRect.Top - origin.Y + frame.Top,
                    listImage);
  painter.end();
  EXPECT_TRUE(SavePng(shot, RenderPath("form-with-popup-list.png")));
  EXPECT_GT(CountDarkPixels(listImage, QRect(QPoint(0, 0), listImage.size())), 20);
}

// Every way of leaving the list closes it without a choice, in every style.
TEST_F(PopupTest, EveryStyleClosesItsListWhenTheUserLeavesIt) {
  struct Leave {
    const char* Name;
    std::function<void(PopupTest&)> Do;
  };
  const Leave leaves[] = {
      {"focus to another control", [](PopupTest& t) { t.Other->SetFocus(); }},
      {"form hidden", [](PopupTest& t) { t.Form->Hide(); }},
      {"Esc", [](PopupTest&) { PressKey(VK_ESCAPE); }},
      {"click outside", [](PopupTest& t) { RealClickAt(t.Other->Handle(), 5, 5); }},
      {"cancel mode",
       [](PopupTest& t) { SendMessage(t.Combo->ListHandle(), WM_CANCELMODE, 0, 0); }},
      {"modal form shown",
       [](PopupTest& t) {
         std::unique_ptr<TForm> dialog(TCustomForm::Create<TForm>(nullptr));
         bool openUnderDialog = true;
         dialog->OnShow = [&](TObject*) {
           openUnderDialog = t.Combo->DroppedDown();
           dialog->SetModalResult(mrOk);
         };
         dialog->ShowModal();
         EXPECT_FALSE(openUnderDialog);
       }},
  };
  for (TComboBoxStyle style : {csDropDown, csDropDownList}) {
    for (const Leave& leave : leaves) {
      SCOPED_TRACE(std::string(leave.Name) + (style == csDropDown ? ", editable" : ", list"));
      Combo->SetStyle(style);
      Combo->SetItemIndex(1);
      CloseUps = 0;
      DropDownFocused();
      ASSERT_TRUE(Combo->DroppedDown());
      leave.Do(*this);
      Application->ProcessMessages();
      EXPECT_FALSE(Combo->DroppedDown());
      EXPECT_FALSE(Combo->ListHandle() && Combo->ListHandle()->isVisible());
      EXPECT_EQ(CloseUps, 1);
      EXPECT_EQ(Combo->ItemIndex(), 1);
      EXPECT_EQ(GetCapture(), nullptr);
    }
  }
}

TEST_F(PopupTest, AnyPopupHearsCancelModeWhenTheUserLeavesItsOwner) {
  auto* popup = new TCountingPopup(Form);
  Form->Show();
  ASSERT_TRUE(SystemWindowActive(Form->Handle()));
  Combo->SetFocus();
  popup->SetParentWindow(Form->Handle());
  popup->SetVisible(true);
  Application->ProcessMessages();
  ASSERT_TRUE(IsPopupWindow(popup->WindowHandle()));
  EXPECT_EQ(QApplication::activeWindow(), Form->Handle());

  // Clicks inside the popup or its owner keep it.
  RealClickAt(popup->Handle(), 5, 5);
  RealClickAt(Combo->Handle(), 5, 5);
  EXPECT_EQ(popup->CancelModes, 0);
  // A click elsewhere and the focus leaving the owner end it.
  RealClickAt(Form->Handle(), 300, 150);
  EXPECT_EQ(popup->CancelModes, 1);
  Other->SetFocus();
  EXPECT_EQ(popup->CancelModes, 2);
  // Hidden, it hears nothing more.
  popup->SetVisible(false);
  Combo->SetFocus();
  EXPECT_EQ(popup->CancelModes, 2);
}

// A modal form blocks the window system's input to every other window; its
// popups, with or without a parent window, still take the mouse.
TEST_F(PopupTest, APopupOfAModalFormTakesTheMouse) {
  auto* popup = new TCountingPopup(Form);
  popup->SetBounds(500, 100, 120, 80);
  bool listChose = false;
  PostInput([&] {
    Combo->SetFocus();
    popup->SetVisible(true);
    Application->ProcessMessages();
    SystemClick(popup->Handle(), QPoint(5, 5));
    popup->SetVisible(false);

    Combo->SetStyle(csDropDownList);
    Combo->SetDroppedDown(true);
    Application->ProcessMessages();
    const TRect second = Combo->ListPart()->ItemRect(1);
    SystemMouse(Combo->ListHandle(), QEvent::MouseMove, QPoint(second.Left + 3, second.Top + 2));
    SystemClick(Combo->ListHandle(), QPoint(second.Left + 3, second.Top + 2));
    Application->ProcessMessages();
    listChose = !Combo->DroppedDown() && Combo->ItemIndex() == 1;
    Form->SetModalResult(mrOk);
  });
  Form->ShowModal();
  EXPECT_EQ(popup->Presses, 1);
  EXPECT_EQ(popup->CancelModes, 0);
  EXPECT_TRUE(listChose);
}

}  // namespace
