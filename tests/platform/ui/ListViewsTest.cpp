#include "platform/runtime/SysUtils.h"
#include "platform/ui/ListViews.h"

#include "ListsTestHelpers.h"
#include "RenderHelper.h"

namespace {

// The connections editor's list: report style, whole rows, grid lines.
TEST_F(ListFormFixture, ReportStyleShowsColumnsAndSelectsRows) {
  auto* lv = Add<TListView>(10, 10, 400, 150);
  lv->SetViewStyle(vsReport);
  lv->SetRowSelect(true);
  lv->SetGridLines(true);
  for (auto [caption, width] : {std::pair{"Имя"_a, 200}, {"Type"_a, 90}, {"Database"_a, 90}}) {
    TListColumn* column = lv->Columns()->Add();
    column->SetCaption(caption);
    column->SetWidth(width);
  }
  for (const AnsiString& name : {"Склад"_a, "Бухгалтерия"_a, "Касса"_a}) {
    TListItem* item = lv->Items()->Add();
    item->SetCaption(name);
    item->SubItems()->Add("System");
    item->SubItems()->Add("ADO Database");
  }
  std::vector<std::pair<Integer, bool>> events;
  lv->OnSelectItem = [&](TObject*, TListItem* item, bool selected) {
    events.emplace_back(item->Index(), selected);
  };
  Form->Show();
  lv->SetFocus();
  const TRect second = lv->Items()->Item(1)->DisplayRect();
  ClickAt(lv->Handle(), 250, second.Top + 2);  // on the Type column: row select
  EXPECT_EQ(lv->ItemIndex(), 1);
  PressKey(VK_DOWN);
  EXPECT_EQ(lv->Selected()->Caption(), "Касса"_a);
  EXPECT_EQ(events, (std::vector<std::pair<Integer, bool>>{{1, true}, {1, false}, {2, true}}));
  int dbl = 0;
  lv->OnDblClick = [&](TObject*) { ++dbl; };
  SendMessage(lv->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MakeLParam(20, second.Top + 2));
  SendMessage(lv->Handle(), WM_LBUTTONUP, 0, MakeLParam(20, second.Top + 2));
  EXPECT_EQ(dbl, 1);
  EXPECT_EQ(lv->ItemIndex(), 1);
  // The whole row of the selection is highlighted, the header is above it.
  const QImage image = RenderControl(lv);
  EXPECT_EQ(QColor(image.pixel(2 + 370, 2 + second.Top + 8)), ColorToQColor(clHighlight));
  EXPECT_GT(second.Top, 10);
  // Deleting the selected item clears the selection.
  lv->Items()->Item(1)->Delete();
  EXPECT_EQ(lv->Selected(), nullptr);
  EXPECT_EQ(lv->Items()->Count(), 2);
}

TEST_F(ListFormFixture, IconStyleWrapsItemsIntoRows) {
  auto* lv = Add<TListView>(10, 10, 250, 200);
  for (Integer i = 0; i < 7; ++i)
    lv->Items()->Add()->SetCaption("Мастер "_a + IntToStr(i + 1));
  Form->Show();
  lv->SetFocus();
  // Three icon cells of 76 pixels fit a row of 246 pixels.
  EXPECT_EQ(lv->ItemRect(3).Top, lv->ItemRect(0).Bottom);
  EXPECT_EQ(lv->ItemRect(3).Left, 0);
  EXPECT_EQ(lv->ItemRect(2).Left, 152);
  PressKey(VK_HOME);
  PressKey(VK_RIGHT);
  PressKey(VK_DOWN);
  EXPECT_EQ(lv->ItemIndex(), 4);
  const TRect r = lv->ItemRect(6);
  EXPECT_EQ(lv->GetItemAt(r.Left + 5, r.Top + 5), lv->Items()->Item(6));
  EXPECT_EQ(lv->GetItemAt(240, 5), nullptr);
}

// A wizard's name too long for an icon's two lines is cut with "…", as the
// list shows it selected or not: its picture is that of a start of the
// name within the two words the lines hold, with "…".
TEST_F(ListFormFixture, ACutIconCaptionEndsWithAnEllipsis) {
  auto* lv = Add<TListView>(10, 10, 250, 200);
  const AnsiString twoLines = "Мастер стандартного"_a;
  const AnsiString name = twoLines + " отчета по книге доходов"_a;
  TListItem* item = lv->Items()->Add();
  Form->Show();
  lv->SetFocus();
  for (const bool selected : {false, true}) {
    lv->SetItemIndex(selected ? 0 : -1);
    item->SetCaption(name);
    const QImage shown = RenderControl(lv);
    bool found = false;
    for (std::size_t length = 1; length <= twoLines.size() && !found; ++length) {
      item->SetCaption(TrimRight(name.substr(0, length)) + "\x85");
      found = RenderControl(lv) == shown;
    }
    EXPECT_TRUE(found) << (selected ? "selected" : "not selected");
  }
}

// The scroll bar's commands, Top and Bottom included, move a long report.
TEST_F(ListFormFixture, ScrollBarCommandsScrollTheReport) {
  auto* lv = Add<TListView>(10, 10, 200, 120);
  lv->SetViewStyle(vsReport);
  lv->Columns()->Add()->SetWidth(150);
  for (Integer i = 0; i < 30; ++i)
    lv->Items()->Add()->SetCaption("Строка "_a + std::to_string(i + 1));
  Form->Show();
  const Integer header = lv->ItemRect(0).Top;
  auto scroll = [&](Word code) {
    SendMessage(lv->Handle(), WM_VSCROLL, MakeWParam(code, 0), 0);
    return GetScrollPos(lv->Handle(), SB_VERT);
  };
  EXPECT_EQ(scroll(SB_LINEDOWN), 1);
  EXPECT_EQ(lv->ItemRect(1).Top, header);
  EXPECT_GT(scroll(SB_BOTTOM), 1);
  EXPECT_LE(lv->ItemRect(29).Bottom, lv->ClientHeight());
  EXPECT_GT(lv->ItemRect(29).Bottom, lv->ClientHeight() - lv->ItemRect(29).Height());
  EXPECT_EQ(scroll(SB_TOP), 0);
  EXPECT_EQ(lv->ItemRect(0).Top, header);
}

}  // namespace
