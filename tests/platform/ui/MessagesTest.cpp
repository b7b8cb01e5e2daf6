/*
 * Exercises a Windows-style message, keyboard, scrolling, caret, clipboard and shell layer through
 * its public calls. Window tests share a fixture that shows a form holding one recording panel;
 * they post, send or perform messages on it and then compare what the panel logged, what a query
 * call returns, or which pixels were rendered. Posted messages take effect only once
 * Application->ProcessMessages runs, so each check of their results must follow it. Key state, the
 * caret and the clipboard are reached without the fixture's objects, so tests put back or destroy
 * what they change there where it matters.
 */
#include <gtest/gtest.h>

#include "RenderHelper.h"
#include "UiTestControls.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/ShellApi.h"

namespace {

// Records the messages of the user range in the order WndProc and the
// message map see them.
class TRecorder : public TTestPanel {
  RUNTIME_CLASS(TRecorder, TTestPanel)
 public:
  using TTestPanel::TTestPanel;
  // A message that passes both stages leaves two entries numbered from WM_USER: WM_USER + 3 gives
  // "wndproc 3", then "handler 3".
  std::vector<std::string> Log;
  std::vector<char> Chars;

  void WndProc(TMessage& m) override {
    if (m.Msg >= WM_USER && m.Msg < WM_USER + 100)
      Log.push_back("wndproc " + std::to_string(m.Msg - WM_USER));
    // The base call leads on to Dispatch, so logging before it puts the "wndproc" entry ahead of
    // the "handler" one.
    TTestPanel::WndProc(m);
  }

 protected:
  void Dispatch(TMessage& m) override {
    if (m.Msg >= WM_USER && m.Msg < WM_USER + 100) {
      Log.push_back("handler " + std::to_string(m.Msg - WM_USER));
      // A result that depends on the message shows that the answer travels back to the caller:
      // WM_USER + 3 must return 1003 from SendMessage.
      m.Result = m.Msg - WM_USER + 1000;
      return;
    }
    TTestPanel::Dispatch(m);
  }
  void KeyPress(char& key) override { Chars.push_back(key); }
};

struct MessagesTest : testing::Test {
  std::unique_ptr<TForm> Form{TCustomForm::Create<TForm>(nullptr)};
  TRecorder* Recorder = nullptr;
  void SetUp() override {
    // The form is passed as owner and no test deletes the panel; the raw pointer is valid as long
    // as Form lives.
    Recorder = new TRecorder(Form.get());
    Recorder->SetParent(Form.get());
    Recorder->SetTabStop(true);
    Form->Show();
    Application->ProcessMessages();
    // The form reads the held keys from the window system when it becomes
    // active: keys posted before that would be taken back.
    if (XInputActive())
      ASSERT_TRUE(SystemWindowActive(Form->Handle()));
  }
};

TEST_F(MessagesTest, SentAndPostedMessagesReachWndProcAndHandlersInOrder) {
  HWND h = Recorder->Handle();
  ASSERT_TRUE(PostMessage(h, WM_USER + 1, 0, 0));
  ASSERT_TRUE(PostMessage(h, WM_USER + 2, 0, 0));
  // Messages 1 and 2 are still queued here. SendMessage and Perform bypass the queue, so 3 and 4
  // are logged first although they were issued later.
  EXPECT_EQ(SendMessage(h, WM_USER + 3, 0, 0), 1003);
  EXPECT_EQ(Recorder->Perform(WM_USER + 4), 1004);
  EXPECT_EQ(Recorder->Log,
            (std::vector<std::string>{"wndproc 3", "handler 3", "wndproc 4", "handler 4"}));
  Recorder->Log.clear();
  Application->ProcessMessages();
  EXPECT_EQ(Recorder->Log,
            (std::vector<std::string>{"wndproc 1", "handler 1", "wndproc 2", "handler 2"}));
  // A window replaced through WindowProc sees the messages first.
  auto old = Recorder->WindowProc;
  int seen = 0;
  Recorder->WindowProc = [&](TMessage& m) {
    ++seen;
    old(m);
  };
  Recorder->Perform(WM_USER + 5);
  // The replacement holds references to the locals old and seen. It must be removed before the
  // test returns, because the fixture destroys the window afterwards.
  Recorder->WindowProc = old;
  EXPECT_EQ(seen, 1);
}

TEST_F(MessagesTest, PostedMessagesCanBePeekedAndRemoved) {
  HWND h = Recorder->Handle();
  PostMessage(h, WM_USER + 1, 11, 0);
  PostMessage(h, WM_USER + 2, 22, 0);
  PostMessage(h, WM_USER + 3, 33, 0);
  TMsg msg;
  // The filter reaches past message 1 at the head of the queue, and PM_NOREMOVE leaves the count
  // at 3.
  ASSERT_TRUE(PeekMessage(msg, h, WM_USER + 2, WM_USER + 2, PM_NOREMOVE));
  EXPECT_EQ(msg.wParam, 22u);
  EXPECT_EQ(QueuedMessageCount(), 3);
  // Both 2 and 3 match this range; the older one is taken, leaving 1 and 3 to be dispatched below.
  ASSERT_TRUE(PeekMessage(msg, h, WM_USER + 2, WM_USER + 3, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_USER + 2);
  // Messages 1 and 3 are still waiting for the panel, yet a peek by the parent form's handle does
  // not find them.
  EXPECT_FALSE(PeekMessage(msg, Form->Handle(), 0, 0, PM_NOREMOVE));
  Application->ProcessMessages();
  EXPECT_EQ(Recorder->Log,
            (std::vector<std::string>{"wndproc 1", "handler 1", "wndproc 3", "handler 3"}));
  // Messages of a destroyed window are dropped.
  PostMessage(h, WM_USER + 4, 0, 0);
  Recorder->RecreateWnd();
  // A null window matches any window, so this also rules out that the message moved to the
  // recreated handle.
  EXPECT_FALSE(PeekMessage(msg, nullptr, WM_USER + 4, WM_USER + 4, PM_NOREMOVE));
}

// A key's down and up messages posted to the focused window, as the layer
// itself queues them: the characters come from the key state alone.
void PostKeyMessages(Word key) {
  // The target is whatever has the focus, so callers set the focus first.
  PostMessage(GetFocus(), WM_KEYDOWN, key, 1);
  PostMessage(GetFocus(), WM_KEYUP, key, KF_UP | 1);
  Application->ProcessMessages();
}

TEST_F(MessagesTest, KeyStateAndSynthesisedKeys) {
  Recorder->SetFocus();
  // Shift goes down without a release, so it is still held when 'B' is typed; after the release
  // below, 'C' arrives as 'c'.
  PostMessage(Recorder->Handle(), WM_KEYDOWN, VK_SHIFT, 1);
  Application->ProcessMessages();
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  EXPECT_EQ(KeyboardStateToShiftState(), TShiftState{ssShift});
  PostKeyMessages('B');
  PostMessage(Recorder->Handle(), WM_KEYUP, VK_SHIFT, KF_UP | 1);
  Application->ProcessMessages();
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
  PostKeyMessages('C');
  PostKeyMessages(VK_SPACE);
  EXPECT_EQ(Recorder->Chars, (std::vector<char>{'B', 'c', ' '}));
  // Toggle keys flip their low bit on each press.
  const bool capsBefore = GetKeyState(VK_CAPITAL) & 1;
  PostKeyMessages(VK_CAPITAL);
  EXPECT_NE(bool(GetKeyState(VK_CAPITAL) & 1), capsBefore);
  // The second press puts Caps Lock back as the test found it.
  PostKeyMessages(VK_CAPITAL);
  // Alt adds 0x8000 to the key code: 32768 + 40 for VK_DOWN, 32768 + 46 for VK_DELETE.
  EXPECT_EQ(ShortCut(VK_DOWN, {ssAlt}), 32808);
  EXPECT_EQ(ShortCut(VK_DELETE, {ssAlt}), 32814);
  Word key;
  TShiftState shift;
  ShortCutToKey(ShortCut('S', {ssCtrl, ssShift}), key, shift);
  EXPECT_EQ(key, 'S');
  EXPECT_EQ(shift, (TShiftState{ssCtrl, ssShift}));
}

// A key whose press opens a modal window is released while that window is
// up: the window system sends the release to no one (the window that took
// the press is blocked), and the key must not stay down for good.
TEST_F(MessagesTest, AKeyThatOpensAModalWindowIsNotLeftDown) {
  Recorder->SetFocus();
  Application->ProcessMessages();
  std::unique_ptr<TForm> dialog(TCustomForm::Create<TForm>(nullptr));
  SmallInt inDialog = 0;
  Recorder->OnKeyDown = [&](TObject*, Word& key, TShiftState) {
    if (key != VK_F2)
      return;
    // Queued before ShowModal, which returns only after the dialog closes, and it is this callback
    // that closes it by setting the modal result.
    PostInput([&] {
      SystemKeyEvent(Form->Handle(), QTest::Release, Qt::Key_F2, Qt::NoModifier, QString());
      Application->ProcessMessages();
      inDialog = GetKeyState(VK_F2);
      dialog->SetModalResult(mrOk);
    });
    dialog->ShowModal();
  };
  SystemKeyEvent(Form->Handle(), QTest::Press, Qt::Key_F2, Qt::NoModifier, QString());
  Application->ProcessMessages();
  EXPECT_GE(inDialog, 0);
  EXPECT_GE(GetKeyState(VK_F2), 0);
}

TEST_F(MessagesTest, ScrollInfoKeepsPositionInsideRangeAndPage) {
  HWND h = Recorder->Handle();
  TScrollInfo si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  si.nMax = 99;
  si.nPage = 10;
  si.nPos = 95;
  // The last position that still shows a full page is nMax - nPage + 1 = 99 - 10 + 1 = 90, so 95
  // is cut to 90.
  EXPECT_EQ(SetScrollInfo(h, SB_VERT, si, true), 90);
  TScrollInfo out;
  out.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(h, SB_VERT, out));
  EXPECT_EQ(out.nMax, 99);
  EXPECT_EQ(out.nPage, 10u);
  EXPECT_EQ(out.nPos, 90);
  // The return value is the previous position, 90; the new one, -5, is raised to nMin.
  EXPECT_EQ(SetScrollPos(h, SB_VERT, -5, true), 90);
  EXPECT_EQ(GetScrollPos(h, SB_VERT), 0);
  // A page larger than the range is cut to it.
  si.fMask = SIF_PAGE;
  si.nPage = 500;
  SetScrollInfo(h, SB_VERT, si, true);
  GetScrollInfo(h, SB_VERT, out);
  // The range 0 to 99 holds 100 units, which limits the requested 500.
  EXPECT_EQ(out.nPage, 100u);
}

TEST_F(MessagesTest, ScrollWindowExMovesPixelsAndInvalidatesTheRest) {
  Recorder->SetBounds(0, 0, 60, 60);
  Recorder->SetColor(clWhite);
  HWND h = Recorder->Handle();
  RenderControl(Recorder);
  // A black bar drawn outside the paint lands in the window's pixels.
  Recorder->Canvas()->Brush()->SetColor(clBlack);
  Recorder->Canvas()->FillRect(Rect(0, 20, 60, 30));
  TRect update;
  // Moving up by 10 takes the bar from rows 20-29 to rows 10-19 and uncovers the bottom rows
  // 50-59, which become the update rectangle.
  EXPECT_EQ(ScrollWindowEx(h, 0, -10, nullptr, nullptr, nullptr, &update, 0), SIMPLEREGION);
  EXPECT_EQ(update, Rect(0, 50, 60, 60));
  const QImage image = RenderControl(Recorder);
  // The panel's own painting knows nothing of the bar, so black here means the moved pixels were
  // kept and not repainted.
  EXPECT_EQ(QColor(image.pixel(30, 15)), QColor(Qt::black));
  EXPECT_EQ(QColor(image.pixel(30, 25)), QColor(Qt::white));
}

TEST_F(MessagesTest, SetRedrawFalseHoldsPainting) {
  class TCounting : public TTestPanel {
   public:
    using TTestPanel::TTestPanel;
    int Paints = 0;

   protected:
    void Paint() override {
      ++Paints;
      TTestPanel::Paint();
    }
  };
  auto* c = new TCounting(Form.get());
  c->SetParent(Form.get());
  // Rendering once first gives a settled count to compare with.
  RenderControl(c);
  const int before = c->Paints;
  c->Perform(WM_SETREDRAW, 0);
  c->Invalidate();
  c->Update();
  EXPECT_EQ(c->Paints, before);
  c->Perform(WM_SETREDRAW, 1);
  c->Update();
  // No new Invalidate follows the switch back on, yet exactly one paint comes out of Update.
  EXPECT_EQ(c->Paints, before + 1);
}

TEST_F(MessagesTest, CaretIsDrawnInvertedAtItsPosition) {
  Recorder->SetColor(clWhite);
  HWND h = Recorder->Handle();
  // At (10, 5) a 2 x 12 caret covers columns 10-11 and rows 5-16, so the probed pixel (10, 8) lies
  // inside it.
  ASSERT_TRUE(CreateCaret(h, nullptr, 2, 12));
  SetCaretPos(10, 5);
  QImage image = RenderControl(Recorder);
  EXPECT_EQ(QColor(image.pixel(10, 8)), QColor(Qt::white));  // hidden after creation
  ShowCaret(h);
  image = RenderControl(Recorder);
  EXPECT_EQ(QColor(image.pixel(10, 8)), QColor(Qt::black));
  TPoint p;
  ASSERT_TRUE(GetCaretPos(p));
  EXPECT_EQ(p, Point(10, 5));
  HideCaret(h);
  image = RenderControl(Recorder);
  EXPECT_EQ(QColor(image.pixel(10, 8)), QColor(Qt::white));
  DestroyCaret();
}

TEST(ClipboardTest, TextAndRegisteredFormats) {
  const TClipboardFormat csv = RegisterClipboardFormat("Csv");
  // Names are matched without regard to case, and the first spelling is the one kept.
  EXPECT_EQ(RegisterClipboardFormat("CSV"), csv);
  EXPECT_GE(csv, 0xC000u);
  EXPECT_EQ(GetClipboardFormatName(csv), "Csv");
  EXPECT_EQ(ClipboardFormatMimeType(RegisterClipboardFormat("Rich Text Format")), "text/rtf");
  const TClipboardFormat own = RegisterClipboardFormat("VCLDBIF");

  Clipboard()->SetAsText("Сумма"_a);
  EXPECT_EQ(Clipboard()->AsText(), "Сумма"_a);
  EXPECT_TRUE(Clipboard()->HasFormat(CF_TEXT));
  EXPECT_TRUE(Clipboard()->HasFormat(CF_UNICODETEXT));
  // Setting text supplies both text formats but no registered one.
  EXPECT_FALSE(Clipboard()->HasFormat(csv));

  // Between Open and Close the formats go in together.
  const std::string binary("\x01\x00\x02\xFF", 4);
  Clipboard()->Open();
  Clipboard()->SetAsText("a;b"_a);
  Clipboard()->SetAsHandle(csv, "a;b\r\n");
  Clipboard()->SetAsHandle(own, binary);
  Clipboard()->Close();
  EXPECT_EQ(Clipboard()->AsText(), "a;b");
  EXPECT_EQ(Clipboard()->GetAsHandle(csv), "a;b\r\n");
  // The value contains a zero byte, so equality shows that the data is carried by length and not
  // cut at the zero.
  EXPECT_EQ(Clipboard()->GetAsHandle(own), binary);
  // Outside Open/Close a format replaces the content.
  Clipboard()->SetAsHandle(csv, "x");
  EXPECT_FALSE(Clipboard()->HasFormat(CF_TEXT));
  EXPECT_FALSE(Clipboard()->HasFormat(own));
  Clipboard()->Clear();
  EXPECT_FALSE(Clipboard()->HasFormat(csv));
}

TEST(ShellTest, OpenAnswersErrorsWithoutStartingAnything) {
  EXPECT_EQ(ShellExecute(nullptr, "open", "/no/such/file.pdf", "", "", SW_SHOW), SE_ERR_FNF);
  // The directory exists, so the answer differs from the missing file above: nothing is associated
  // with printing it.
  EXPECT_EQ(ShellExecute(nullptr, "print", "/tmp", "", "", SW_SHOW), SE_ERR_NOASSOC);
}

}  // namespace
