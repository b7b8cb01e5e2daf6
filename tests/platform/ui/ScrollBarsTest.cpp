#include "platform/ui/ScrollBars.h"

#include "ListsTestHelpers.h"

namespace {

TEST_F(ListFormFixture, ScrollBarNoticesReachTheParentAndMoveTheBar) {
  auto* bar = Add<TScrollBar>(10, 10, 17, 200);
  bar->SetKind(sbVertical);
  EXPECT_EQ(bar->Width(), 200);  // turning swaps the sides
  bar->SetBounds(10, 10, 17, 200);
  bar->SetParams(0, 0, 99);
  bar->SetPageSize(10);
  bar->SetLargeChange(10);
  std::vector<TScrollCode> codes;
  bar->OnScroll = [&](TObject*, TScrollCode code, Integer&) { codes.push_back(code); };
  Form->Show();
  HWND h = bar->Handle();
  // Arrow, track below the thumb, and the keyboard.
  ClickAt(h, 8, 195);
  EXPECT_EQ(bar->Position(), 1);
  ClickAt(h, 8, 150);
  EXPECT_EQ(bar->Position(), 11);
  bar->SetFocus();
  PressKey(VK_END);
  EXPECT_EQ(bar->Position(), 90);  // Max less the page
  EXPECT_EQ(codes.front(), scLineDown);

  // A hooked WindowProc sees the reflected notices first (the data grid
  // forwards an external bar's notices this way).
  std::vector<Word> hooked;
  auto previous = bar->WindowProc;
  bar->WindowProc = [&](TMessage& m) {
    if (m.Msg == CN_VSCROLL)
      hooked.push_back(LoWord(m.WParam));
    previous(m);
  };
  PressKey(VK_HOME);
  bar->WindowProc = previous;
  EXPECT_EQ(hooked, (std::vector<Word>{SB_TOP, SB_ENDSCROLL}));
  EXPECT_EQ(bar->Position(), 0);

  // The window functions with SB_CTL talk to the bar.
  TScrollInfo si;
  si.fMask = SIF_ALL;
  si.nMin = 1;
  si.nMax = 50;
  si.nPage = 5;
  si.nPos = 30;
  SetScrollInfo(h, SB_CTL, si, true);
  EXPECT_EQ(bar->Position(), 30);
  EXPECT_EQ(bar->Min(), 1);
  EXPECT_EQ(GetScrollPos(h, SB_CTL), 30);
  TScrollInfo read;
  read.fMask = SIF_RANGE | SIF_PAGE;
  ASSERT_TRUE(GetScrollInfo(h, SB_CTL, read));
  EXPECT_EQ(read.nMax, 50);
  EXPECT_EQ(read.nPage, 5u);
  EXPECT_THROW(bar->SetParams(0, 10, 5), EInvalidOperation);
}

}  // namespace
