/*
 * Checks the edit box that opens over a memo on the designer's surface. Edit places it and loads
 * the text, typing arrives as window messages, and Done writes the text back and hides the box,
 * while Escape drops it. A mouse press also ends the editing. One test leaves the editor aside and
 * follows the mouse from the paper's margin into the surface.
 */
#include <gtest/gtest.h>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Exceptions.h"
#include "platform/ui/Forms.h"
#include "tests/report/designer/WorkspaceSupport.h"

namespace {

class InplaceMemoTest : public WorkspaceFixture {
 protected:
  void SetUp() override {
    WorkspaceFixture::SetUp();
    // The expected positions count on the band staying at top 40.
    Workspace->FreeBandsPlacement = true;
    Band = AddBand<TktxMasterData>("MasterData1", 40, 300);
    Memo = AddMemo(Band, "Total", "Итого\r\n", 10, 10, 100, 20);
    Reload();
    Editor = Workspace->InplaceMemo();
  }
  void Type(const AnsiString& text) {
    // The cast keeps Cyrillic bytes above 127 from being sign-extended into a wrong character
    // code.
    for (const char c : text)
      SendMessage(Editor->Handle(), WM_CHAR, static_cast<unsigned char>(c), 1);
  }
  void PressKey(Word key) {
    SendMessage(Editor->Handle(), WM_KEYDOWN, key, 1);
    SendMessage(Editor->Handle(), WM_KEYUP, key, 1);
  }
  TktxMasterData* Band = nullptr;
  TktxMemoView* Memo = nullptr;
  TInplaceMemo* Editor = nullptr;
};

TEST_F(InplaceMemoTest, OpensOverTheMemoAtTheZoomWithoutTheFinalLineBreak) {
  Workspace->SetScale(2);
  Editor->Edit(Memo);
  EXPECT_TRUE(Editor->Visible());
  EXPECT_EQ(Editor->Text(), "Итого"_a);
  // At zoom 2 the left edge is 10 * 2 = 20, the top (40 + 10) * 2 = 100 with the band's offset,
  // and the size 100 * 2 + 1 by 20 * 2 + 1.
  EXPECT_EQ(Editor->Left(), 20);
  EXPECT_EQ(Editor->Top(), 100);
  EXPECT_EQ(Editor->Width(), 201);
  EXPECT_EQ(Editor->Height(), 41);
  EXPECT_EQ(Editor->Color(), clWhite);

  Editor->Done();
  EXPECT_FALSE(Editor->Visible());
  EXPECT_EQ(Memo->Text(), u"Итого\r\n");
  // Closing without a change of text must not mark the report as modified.
  EXPECT_EQ(ModifyCount, 0);
}

TEST_F(InplaceMemoTest, TypedRussianTextReplacesTheMemosAndWidensIt) {
  Editor->Edit(Memo);
  Type("Приход за первый квартал текущего года"_a);
  EXPECT_GT(Editor->Width(), 101);
  const Integer width = Editor->Width();
  Editor->Done();
  // A memo's text ends with its line break.
  EXPECT_EQ(Memo->Text(), u"Приход за первый квартал текущего года\r\n");
  // The memo takes over the width the editor grew to, plus 5; its height stays.
  EXPECT_DOUBLE_EQ(double(Memo->Width()), double(width + 5));
  EXPECT_DOUBLE_EQ(double(Memo->Height()), 20);
  EXPECT_EQ(ModifyCount, 1);
}

TEST_F(InplaceMemoTest, EscapeKeepsTheOldTextAndSize) {
  Editor->Edit(Memo);
  Type("Расход за первый квартал текущего года"_a);
  PressKey(VK_ESCAPE);
  EXPECT_FALSE(Editor->Visible());
  EXPECT_EQ(Memo->Text(), u"Итого\r\n");
  EXPECT_DOUBLE_EQ(double(Memo->Width()), 100);
  EXPECT_EQ(ModifyCount, 0);
}

TEST_F(InplaceMemoTest, APressOnTheSurfaceOrTheEditorEndsEditing) {
  Editor->Edit(Memo);
  Type("Сальдо"_a);
  // Well outside the memo, which covers 10 to 110 across and 50 to 70 down.
  Press(400, 400);
  Release(400, 400);
  EXPECT_FALSE(Editor->Visible());
  EXPECT_EQ(Memo->Text(), u"Сальдо\r\n");

  Editor->Edit(Memo);
  Type("Остаток"_a);
  SendMessage(Editor->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(3, 3));
  SendMessage(Editor->Handle(), WM_LBUTTONUP, 0, MakeLParam(3, 3));
  EXPECT_FALSE(Editor->Visible());
  EXPECT_EQ(Memo->Text(), u"Остаток\r\n");
}

TEST_F(InplaceMemoTest, PaperFrameHandsTheMouseOnShiftedIntoTheSurface) {
  Workspace->SetPageDimensions(794, 1123, Rect(38, 38, 38, 38));
  TMarginsPanel* paper = Workspace->MarginsPanel();
  Select({Page});
  // A press in the left margin starts a rubber band left of the surface.
  paper->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(10, 100));
  EXPECT_EQ(Workspace->Mode, dmRubberBand);
  // The surface begins 38 inside the paper, so the press at (10, 100) becomes 10 - 38 = -28 and
  // 100 - 38 = 62.
  EXPECT_DOUBLE_EQ(double(Workspace->SelectionBand.Left), -28);
  EXPECT_DOUBLE_EQ(double(Workspace->SelectionBand.Top), 62);
  paper->Perform(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(200, 200));
  // The band ends at 200 - 38 = 162 both ways. It crosses the memo's lower part, 62 to 70, which
  // is enough to select it.
  paper->Perform(WM_LBUTTONUP, 0, MakeLParam(200, 200));
  EXPECT_EQ(Selection(), std::vector<TktxComponent*>{Memo});
}

TEST_F(InplaceMemoTest, EditorClosesEvenWhenTheModifyHandlerThrows) {
  Workspace->OnModify = [](TObject*) { throw Exception("Ошибка сохранения"_a); };
  Editor->Edit(Memo);
  Type("Итог"_a);
  // The memo's text is written before the handler runs, and the editor is hidden although the
  // exception passes through Done.
  EXPECT_THROW(Editor->Done(), Exception);
  EXPECT_FALSE(Editor->Visible());
  EXPECT_EQ(Memo->Text(), u"Итог\r\n");
}

}  // namespace
