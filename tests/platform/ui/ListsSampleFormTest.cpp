/*
 * Builds one form holding combo boxes, list boxes, a tree, list views, a grid and scroll bars,
 * renders it to a picture and saves that as PNG. The automatic check is coarse: it counts dark
 * pixels inside the rectangle of each control that shows text, so it notices an empty control but
 * not a badly drawn one. Contents and selections are set before the form is shown, and the picture
 * is taken after the grid gets the focus. The open list of a combo box is rendered separately into
 * a second file.
 */
#include <filesystem>

#include "platform/ui/ComboBoxes.h"
#include "platform/ui/Grids.h"
#include "platform/ui/ListViews.h"
#include "platform/ui/ScrollBars.h"
#include "platform/ui/TreeViews.h"

#include "ListsTestHelpers.h"
#include "RenderHelper.h"

namespace {

// A dialog with one of each list control, saved as PNG for a person to look
// at (build dir, ui-renders/list-controls.png).
TEST_F(ListFormFixture, SampleFormWithEachListControlRenders) {
  Form->SetCaption("Списки и деревья"_a);
  // Larger than the fixture's 420 by 320, since the controls reach to x 630 and y 410.
  Form->SetClientSize(640, 420);

  auto* combo = Add<TComboBox>(10, 10, 200, 22);
  for (const AnsiString& s : {"Доходы"_a, "Расходы"_a, "Остатки"_a})
    combo->Items()->Add(s);
  combo->SetItemIndex(1);
  auto* list = Add<TComboBox>(220, 10, 200, 22);
  list->SetStyle(csDropDownList);
  for (const AnsiString& s : {"Январь"_a, "Февраль"_a, "Март"_a})
    list->Items()->Add(s);
  list->SetItemIndex(2);

  auto* listBox = Add<TListBox>(10, 42, 200, 110);
  for (const AnsiString& s : {"Касса"_a, "Расчетный счет"_a, "Валютный счет"_a, "Подотчет"_a,
                              "Поставщики"_a, "Покупатели"_a, "Налоги"_a, "Зарплата"_a})
    listBox->Items()->Add(s);
  listBox->SetItemIndex(1);
  auto* checks = Add<TCheckListBox>(220, 42, 200, 110);
  for (const AnsiString& s : {"Показывать итоги"_a, "Печатать шапку"_a, "Свернуть разделы"_a})
    checks->Items()->Add(s);
  // Together with the untouched second item, this shows the checked, unchecked and grayed states
  // side by side.
  checks->SetChecked(0, true);
  checks->SetState(2, cbGrayed);

  auto* tree = Add<TTreeView>(430, 10, 200, 142);
  TTreeNode* report = tree->Items()->Add(nullptr, "Отчет"_a);
  TTreeNode* page = tree->Items()->AddChild(report, "Страница1"_a);
  tree->Items()->AddChild(page, "Заголовок"_a);
  tree->Items()->AddChild(page, "Данные"_a);
  tree->Items()->AddChild(page, "Подвал"_a);
  TTreeNode* page2 = tree->Items()->AddChild(report, "Страница2"_a);
  tree->Items()->AddChild(page2, "Итоги"_a);
  tree->FullExpand();
  // Collapsing has to follow FullExpand, which would open this node again; the picture then has
  // both an open and a closed branch.
  page2->Collapse(false);
  tree->SetSelected(page);
  // The grid has the focus when the picture is taken, so the tree shows its selected node only
  // with hiding turned off. The same holds for the report list below.
  tree->SetHideSelection(false);

  auto* lv = Add<TListView>(10, 162, 410, 110);
  lv->SetViewStyle(vsReport);
  lv->SetRowSelect(true);
  lv->SetGridLines(true);
  lv->SetHideSelection(false);
  for (auto [caption, width] : {std::pair{"Имя"_a, 180}, {"Тип"_a, 100}, {"База"_a, 110}}) {
    TListColumn* c = lv->Columns()->Add();
    c->SetCaption(caption);
    c->SetWidth(width);
  }
  for (auto [name, kind] :
       {std::pair{"Основная"_a, "Системное"_a}, {"Архив"_a, "Пользователь"_a}}) {
    TListItem* item = lv->Items()->Add();
    item->SetCaption(name);
    item->SubItems()->Add(kind);
    item->SubItems()->Add("ledger.fdb");
  }
  lv->SetItemIndex(0);

  auto* icons = Add<TListView>(430, 162, 200, 110);
  for (const AnsiString& s : {"Пустой отчет"_a, "Мастер списка"_a, "Шаблон"_a})
    icons->Items()->Add()->SetCaption(s);

  auto* grid = Add<TStringGrid>(10, 282, 410, 128);
  grid->SetColCount(4);
  grid->SetRowCount(8);
  // Eight rows of 20 need 160 pixels, more than the grid's height of 128, so not all rows fit.
  grid->SetDefaultRowHeight(20);
  grid->SetColWidths(0, 30);
  grid->SetColWidths(1, 160);
  grid->SetColWidths(2, 100);
  grid->SetColWidths(3, 100);
  const AnsiString titles[] = {"№"_a, "Статья"_a, "Приход"_a, "Расход"_a};
  for (Integer c = 0; c < 4; ++c)
    grid->SetCells(c, 0, titles[c]);
  for (Integer r = 1; r < 8; ++r) {
    grid->SetCells(0, r, std::to_string(r));
    grid->SetCells(1, r, "Статья "_a + AnsiString(std::to_string(r)));
    grid->SetCells(2, r, std::to_string(r * 1250) + ",00");
  }
  // The options are read, extended and written back, so the ones already set stay on.
  TGridOptions options = grid->Options();
  options.Include(goRowSelect);
  grid->SetOptions(options);
  grid->SetRow(3);

  auto* hbar = Add<TScrollBar>(430, 282, 200, 17);
  hbar->SetParams(30, 0, 100);
  hbar->SetPageSize(20);
  auto* vbar = Add<TScrollBar>(430, 305, 17, 105);
  vbar->SetKind(sbVertical);
  // The bounds are given again after the kind, so the bar ends up 17 wide and 105 high whatever
  // the change of kind does to them.
  vbar->SetBounds(430, 305, 17, 105);
  vbar->SetParams(10, 0, 50);

  Form->Show();
  grid->SetFocus();
  const QImage image = RenderForm(Form);
  const auto dir = std::filesystem::path(ORVEK_BINARY_DIR) / "ui-renders";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(SavePng(image, (dir / "list-controls.png").string()));
  const TRect frame = Form->WindowFrame();
  // Every control shows text or lines: dark pixels in each of them.
  for (TWinControl* c :
       std::initializer_list<TWinControl*>{combo, list, listBox, checks, tree, lv, icons, grid}) {
    // The picture includes the window frame, while Left and Top are relative to the form, so the
    // frame's offset is added. The two scroll bars are not in this list because they hold no text.
    const QRect r(frame.Left + c->Left(), frame.Top + c->Top(), c->Width(), c->Height());
    EXPECT_GT(CountDarkPixels(image, r), 40) << c->ClassName();
  }

  // The dropped-down list, a window of its own.
  combo->SetDroppedDown(true);
  // The list part is rendered while it is dropped down and closed again afterwards, before the
  // fixture deletes the form.
  EXPECT_TRUE(SavePng(RenderControl(combo->ListPart()), (dir / "combo-dropped.png").string()));
  combo->SetDroppedDown(false);
}

}  // namespace
