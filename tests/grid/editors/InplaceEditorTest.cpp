#include <gtest/gtest.h>

#include "grid/editors/DBCtrlsXo.h"
#include "platform/runtime/Cp1251Literal.h"
#include "tests/platform/data/DataTestSupport.h"
#include "tests/platform/ui/ListsTestHelpers.h"

namespace {

// A small grid-like host: it records what the editor hands it and consumes
// what a test tells it to.
class TInplaceHolder : public TCustomControl, public IInplaceEditHolderXo {
 public:
  using TCustomControl::TCustomControl;

  bool AllowModify = false;
  bool WantTab = false;
  Word SwallowKey = 0;
  char SwallowChar = 0;
  UINT TakeMessage = 0;
  TPoint LastPos{};
  Integer LastTime = 0;
  std::string Seen;

  bool CanEditorModify(TWinControl*) override { return AllowModify; }
  void GetLastMouseDown(TPoint& pos, Integer& time) override {
    pos = LastPos;
    time = LastTime;
  }
  void EditorWndProc(TWinControl*, TMessage& message) override {
    if (TakeMessage != 0 && message.Msg == TakeMessage)
      message.Result = 1;
  }
  void EditorKeyDown(TWinControl*, Word& key, TShiftState) override {
    Seen += "D" + std::to_string(key) + " ";
    if (key == SwallowKey)
      key = 0;
  }
  void EditorKeyPress(TWinControl*, char& key) override {
    Seen += std::string("P") + key + " ";
    if (key == SwallowChar)
      key = 0;
  }
  void EditorKeyUp(TWinControl*, Word& key, TShiftState) override {
    if (key == SwallowKey)
      key = 0;
  }

 protected:
  void Dispatch(TMessage& message) override {
    if (message.Msg == WM_GETDLGCODE) {
      message.Result = DLGC_WANTARROWS | (WantTab ? DLGC_WANTTAB : 0);
      return;
    }
    TCustomControl::Dispatch(message);
  }
};

// An edit that records the double clicks and the keystroke text it sees.
class TRecordingEdit : public TDBEditXo {
 public:
  using TDBEditXo::TDBEditXo;
  Integer DoubleClicks = 0;
  AnsiString Keystrokes;

 protected:
  void DblClick() override {
    ++DoubleClicks;
    TDBEditXo::DblClick();
  }
  void KeyPress(char& key) override {
    Keystrokes += GetKeystrokeText();
    TDBEditXo::KeyPress(key);
  }
};

struct InplaceEditorTest : ListFormFixture {
  TInplaceHolder* Holder = nullptr;
  TRecordingEdit* Edit = nullptr;
  void SetUp() override {
    ListFormFixture::SetUp();
    Holder = Add<TInplaceHolder>(10, 10, 300, 200);
    Holder->SetTabStop(true);
    Edit = new TRecordingEdit(Form);
    Edit->SetParent(Holder);
    Edit->SetInplaceEditHolder(Holder);
    Form->Show();
    Holder->SetFocus();
    Application->ProcessMessages();
  }
};

TEST_F(InplaceEditorTest, HolderMustOfferTheInterface) {
  TDBEditXo plain(nullptr);
  try {
    plain.SetInplaceEditHolder(Form);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "InplaceEditHolder have to support IInplaceEditHolderXo interface");
  }
  EXPECT_FALSE(plain.Hosted());
  EXPECT_TRUE(Edit->Hosted());
  Edit->SetInplaceEditHolder(nullptr);
  EXPECT_FALSE(Edit->Hosted());
}

TEST_F(InplaceEditorTest, PlacingShowsAndFocusesHidingHandsTheFocusBack) {
  Edit->PlaceEditor(Rect(20, 30, 120, 50));
  EXPECT_TRUE(Edit->Visible());
  EXPECT_EQ(Edit->BoundsRect(), Rect(20, 30, 120, 50));
  EXPECT_EQ(GetFocus(), Edit->Handle());
  // The form keeps the holder as its focused control.
  EXPECT_EQ(Form->ActiveControl(), Holder);

  Edit->PlaceEditor(Rect(0, 0, 0, 0));
  EXPECT_FALSE(Edit->Visible());
  EXPECT_EQ(GetFocus(), Holder->Handle());

  Edit->PlaceEditor(Rect(20, 60, 120, 80));
  Edit->SetVisible(false);
  EXPECT_FALSE(Edit->Visible());
  EXPECT_EQ(GetFocus(), Holder->Handle());
  // A hidden hosted editor does not take the focus.
  Edit->SetFocus();
  EXPECT_EQ(GetFocus(), Holder->Handle());
}

TEST_F(InplaceEditorTest, HolderSeesKeysAndMessagesFirst) {
  Edit->PlaceEditor(Rect(20, 30, 220, 50));
  Holder->SwallowChar = 'x';
  TypeText("axb");
  EXPECT_EQ(Edit->Text(), "ab");
  // A keyboard's letter key comes down before its character; the offscreen
  // platform hands over the characters alone.
  EXPECT_EQ(Holder->Seen, XInputActive() ? "D65 Pa D88 Px D66 Pb " : "Pa Px Pb ");

  Holder->Seen.clear();
  Holder->SwallowKey = VK_HOME;
  PressKey(VK_HOME);
  EXPECT_EQ(Edit->SelStart(), 2);
  EXPECT_EQ(Holder->Seen, "D" + std::to_string(VK_HOME) + " ");

  // A message the holder takes never reaches the edit.
  Holder->TakeMessage = WM_CHAR;
  TypeText("c");
  EXPECT_EQ(Edit->Text(), "ab");
}

TEST_F(InplaceEditorTest, HolderMayMakeAReadOnlyEditorWritable) {
  auto dataSet = MakeNumberedDataSet(2);
  TDataSource source;
  source.SetDataSet(dataSet.get());
  source.SetAutoEdit(false);
  Edit->SetDataSource(&source);
  Edit->SetDataField("NAME");
  Edit->PlaceEditor(Rect(20, 30, 220, 50));
  const AnsiString stored = Edit->Text();
  TypeText("z");
  EXPECT_EQ(Edit->Text(), stored);

  Holder->AllowModify = true;
  Edit->SetInplaceEditHolder(Holder);
  EXPECT_FALSE(static_cast<TCustomEdit*>(Edit)->ReadOnly());
  Edit->SetDataSource(nullptr);
}

TEST_F(InplaceEditorTest, PressNearTheHoldersPressIsADoubleClick) {
  Edit->PlaceEditor(Rect(20, 30, 220, 50));
  const TPoint point = Edit->ClientToScreen(Point(5, 5));
  // The holder's press "now" by the clock the window system stamps input
  // with: the time of the pointer's arrival at the point (from beside it:
  // a pointer already there moves nowhere), once a user's next click would
  // no longer make a double click of the one before.
  const auto holderPressedNow = [&] {
    Sleep(GetDoubleClickTime() + 20);
    SystemMouseMessage(Edit->Handle(), WM_MOUSEMOVE, 15, 5);
    SystemMouseMessage(Edit->Handle(), WM_MOUSEMOVE, 5, 5);
    Application->ProcessMessages();
    return static_cast<Integer>(GetMessageTime());
  };
  // The holder's press just before this one; then one long before; then
  // one just before but far.
  Holder->LastPos = point;
  Holder->LastTime = holderPressedNow();
  ClickAt(Edit->Handle(), 5, 5);
  EXPECT_EQ(Edit->DoubleClicks, 1);

  Holder->LastTime = holderPressedNow() - 10 * static_cast<Integer>(GetDoubleClickTime());
  ClickAt(Edit->Handle(), 5, 5);
  Holder->LastPos = Point(point.X + 50, point.Y);
  Holder->LastTime = holderPressedNow();
  ClickAt(Edit->Handle(), 5, 5);
  EXPECT_EQ(Edit->DoubleClicks, 1);
}

TEST_F(InplaceEditorTest, DialogCodesAndSpecialKeys) {
  const auto code = [&] { return static_cast<LRESULT>(Edit->Perform(WM_GETDLGCODE)); };
  EXPECT_EQ(code() & (DLGC_WANTTAB | DLGC_WANTALLKEYS), 0);
  Holder->WantTab = true;
  EXPECT_NE(code() & DLGC_WANTTAB, 0);
  EXPECT_NE(Edit->Perform(CM_WANTSPECIALKEY, VK_RETURN), 0);

  Edit->SetInplaceEditHolder(nullptr);
  EXPECT_EQ(code() & DLGC_WANTTAB, 0);
  EXPECT_EQ(Edit->Perform(CM_WANTSPECIALKEY, VK_RETURN), 0);
  Edit->SetWantTabs(true);
  Edit->SetWantReturns(true);
  EXPECT_NE(code() & DLGC_WANTTAB, 0);
  EXPECT_NE(code() & DLGC_WANTALLKEYS, 0);
}

TEST_F(InplaceEditorTest, KeystrokeTextLastsForTheCharacter) {
  Edit->PlaceEditor(Rect(20, 30, 220, 50));
  TypeText("Жу"_a);
  EXPECT_EQ(Edit->Keystrokes, "Жу"_a);
  EXPECT_EQ(Edit->GetKeystrokeText(), "");
}

}  // namespace
