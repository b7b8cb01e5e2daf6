/*
 * Checks the centre that data grids attach to: it routes text search, filter and sort requests and
 * clicks, builds the indicator title's menu and fills the lists of title filters. GridCenter() is
 * shared state that outlives a test, so the tests that set its events or its MenuItems put them
 * back before they end. Where a test needs a centre to destroy or to configure freely, it makes a
 * local one. Menus are mostly built and clicked in code and compared by their captions; the last
 * test opens one with the mouse and keys inside a modal loop.
 */
#include "grid/grid/DBGridXoCenter.h"

#include "DBGridTestSupport.h"
#include "grid/grid/DBGridXoFilterParser.h"
#include "grid/grid/DBGridXoSelection.h"
#include "grid/grid/DBGridXoStyle.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Menus.h"
#include "tests/platform/ui/UiTestControls.h"
#include "tests/support/WhenReady.h"

namespace {

struct GridCenterTest : DBGridFixture {
  // The pointer goes in null and the centre sets it, so a null result means that no menu came
  // back. Tests build again after changing columns or settings, to read entries made for the new
  // state.
  TPopupMenu* BuildMenu() {
    TPopupMenu* menu = nullptr;
    GridCenter()->BuildIndicatorTitleMenu(Grid, menu);
    return menu;
  }
  // Reads one level of the menu: the entries of a submenu need a second call on their parent item.
  // A separator appears as the caption "-".
  static std::vector<AnsiString> Captions(const TMenuItem* item) {
    std::vector<AnsiString> captions;
    for (Integer i = 0; i < item->Count(); ++i)
      captions.push_back(item->Items(i)->Caption());
    return captions;
  }
};

TEST_F(GridCenterTest, GridsAttachToTheSharedStyleAndCentre) {
  EXPECT_TRUE(GridCenter()->IsGridAttached(Grid));
  EXPECT_TRUE(GridStyle()->IsGridAttached(Grid));
  {
    // This grid lives in a scope of its own so that its destructor runs before the counts below
    // are taken.
    TTestDBGrid other(nullptr);
    EXPECT_EQ(other.Center(), GridCenter());
    EXPECT_TRUE(GridCenter()->IsGridAttached(&other));
  }
  // One grid is left, the fixture's: the destroyed one has taken itself off both lists.
  EXPECT_EQ(GridCenter()->Grids().size(), 1u);
  EXPECT_EQ(GridStyle()->Grids().size(), 1u);
  // A centre or style that goes away leaves its grids without one.
  auto center = std::make_unique<TDBGridXoCenter>();
  auto style = std::make_unique<TDBGridXoStyle>();
  TTestDBGrid grid(nullptr);
  center->AttachGrid(&grid);
  // Attaching the same grid twice must leave a single entry in the list.
  center->AttachGrid(&grid);
  EXPECT_EQ(center->Grids().size(), 1u);
  style->AttachGrid(&grid);
  // The centre and the style go while the grid is still alive. They have to clear the grid's
  // pointers, or the grid would keep addresses of freed objects.
  center.reset();
  style.reset();
  EXPECT_EQ(grid.Center(), nullptr);
  EXPECT_EQ(grid.Style(), nullptr);
  // With no centre to pass the search to, the grid reports "not found".
  EXPECT_FALSE(grid.LocateText("", "Клиент"_a, 0, 1, 0));
}

TEST_F(GridCenterTest, EventsReplaceTheDefaults) {
  TDBGridXoCenter& center = *GridCenter();
  // The handlers set below capture this test's locals by reference, and the centre outlives them.
  // The destructor drops the handlers however the test body is left, so a later test cannot call
  // into a dead frame.
  struct Reset {
    ~Reset() {
      TDBGridXoCenter& c = *GridCenter();
      c.OnSearchRequest = nullptr;
      c.OnFilterRequest = nullptr;
      c.OnSortRequest = nullptr;
      c.OnCellClickNotify = nullptr;
      c.OnIndicatorTitleClick = nullptr;
      GridFindDialogHook = nullptr;
    }
  } reset;
  // The default search is the grid text search.
  Data->SetRecNo(1);
  EXPECT_TRUE(Grid->LocateText("NAME", "ООО Ромашка"_a, 1, 1, 0));
  EXPECT_EQ(Data->RecNo(), 7);
  AnsiString searched;
  // The handler's answer becomes the result of LocateText, and the built-in search is skipped: the
  // record stays on 7, where the first search left it.
  center.OnSearchRequest = [&](TCustomDBGridXo*, const AnsiString&, const AnsiString& text, Integer,
                               Integer, Integer) {
    searched = text;
    return false;
  };
  EXPECT_FALSE(Grid->LocateText("NAME", "Клиент 9"_a, 1, 1, 0));
  EXPECT_EQ(searched, "Клиент 9"_a);
  EXPECT_EQ(Data->RecNo(), 7);

  // Without a handler filtering and sorting do nothing, moving moves nothing.
  center.ApplyFilter(Grid);
  center.ApplySorting(Grid);
  // The false result tells the caller that the records were not moved.
  EXPECT_FALSE(center.MoveRecords(Grid, {Data->Bookmark()}, 1, false));
  Integer filters = 0;
  Integer sorts = 0;
  center.OnFilterRequest = [&](TCustomDBGridXo*) { ++filters; };
  center.OnSortRequest = [&](TCustomDBGridXo*) { ++sorts; };
  center.ApplyFilter(Grid);
  center.ApplySorting(Grid);
  EXPECT_EQ(filters, 1);
  EXPECT_EQ(sorts, 1);

  // The indicator title: the grid's event, else its own handling.
  center.IndicatorTitleClick(Grid, TGridCoord{0, 0}, mbLeft, {}, 3, 3);
  // IndicatorPresses counts the presses that reach the grid's own handling, here the first of
  // three.
  EXPECT_EQ(Grid->IndicatorPresses, 1);
  Integer gridEvents = 0;
  Grid->OnIndicatorTitleMouseDown = [&](TCustomGridXo*, TGridCoord, TMouseButton, TShiftState,
                                        Integer, Integer) { ++gridEvents; };
  center.IndicatorTitleClick(Grid, TGridCoord{0, 0}, mbLeft, {}, 3, 3);
  Integer centreEvents = 0;
  // The centre's event comes before the grid's event, which comes before the grid's own handling.
  // Three presses therefore leave all three counters at 1, as each press stops at the first taker.
  center.OnIndicatorTitleClick = [&](TCustomGridXo*, TGridCoord, TMouseButton, TShiftState, Integer,
                                     Integer) { ++centreEvents; };
  center.IndicatorTitleClick(Grid, TGridCoord{0, 0}, mbLeft, {}, 3, 3);
  EXPECT_EQ(Grid->IndicatorPresses, 1);
  EXPECT_EQ(gridEvents, 1);
  EXPECT_EQ(centreEvents, 1);

  Integer clicks = 0;
  // This click comes before a handler is set and must pass quietly; the count of 1 below belongs
  // to the second click.
  center.CellClick(Grid, TGridCoord{1, 1}, mbLeft, {}, 0, 0);
  center.OnCellClickNotify = [&](TCustomGridXo*, TGridCoord, TMouseButton, TShiftState, Integer,
                                 Integer) { ++clicks; };
  center.CellClick(Grid, TGridCoord{1, 1}, mbLeft, {}, 0, 0);
  EXPECT_EQ(clicks, 1);

  // The find dialog comes through the hook its unit sets; without one
  // nothing shows.
  GridFindDialogHook = nullptr;
  center.ShowFind(Grid, "x", true);
  // Static because the hook's lambda captures nothing and so cannot reach an ordinary local.
  static AnsiString findText;
  GridFindDialogHook = [](TCustomDBGridXo*, const AnsiString& text, TStrings*, bool modal) {
    findText = text + (modal ? "+" : "-");
  };
  center.ShowFind(Grid, "Ромашка"_a, false);
  // The "-" shows that the modal flag arrived as false; the earlier call with "x" left no trace.
  EXPECT_EQ(findText, "Ромашка-"_a);
}

TEST_F(GridCenterTest, TheIndicatorMenuListsColumnsAndCopiesTheTitleMenu) {
  AddColumn("NOTE", "");  // without a caption: not listed
  TPopupMenu* menu = BuildMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->Name(), "DBGridXoIndicatorTitlePopupMenu");
  const std::vector<AnsiString> standard{"Видимые столбцы"_a, "Вырезать"_a, "Копировать"_a,
                                         "Вставить"_a,        "Удалить"_a,  "Выбрать все"_a};
  ASSERT_EQ(Captions(menu->Items()), standard);
  TMenuItem* columns = menu->Items()->Items(0);
  EXPECT_EQ(Captions(columns),
            (std::vector<AnsiString>{"Наименование"_a, "Сумма"_a, "Примечание"_a}));

  // Hiding goes on until one column is left; that one stays.
  for (Integer i = 0; i < 3; ++i)
    BuildMenu()->Items()->Items(0)->Items(i)->Click();
  // The column without a caption still counts as visible, which is why the three listed ones could
  // all be hidden.
  EXPECT_EQ(Grid->VisibleColumns().size(), 1u);  // the captionless one
  EXPECT_FALSE((*Grid->Columns())[0]->Visible());
  EXPECT_FALSE((*Grid->Columns())[1]->Visible());
  EXPECT_FALSE((*Grid->Columns())[2]->Visible());
  (*Grid->Columns())[3]->SetVisible(false);
  (*Grid->Columns())[2]->SetVisible(true);
  // Column 2 is now the one visible column, so the click on its entry must change neither the
  // column nor the check mark.
  TMenuItem* last = BuildMenu()->Items()->Items(0)->Items(2);
  EXPECT_TRUE(last->Checked());
  last->Click();
  EXPECT_TRUE((*Grid->Columns())[2]->Visible());
  EXPECT_TRUE(last->Checked());
  // A hidden column shows again; the grid's core column follows.
  BuildMenu()->Items()->Items(0)->Items(0)->Click();
  EXPECT_TRUE((*Grid->Columns())[0]->Visible());
  // The core grid's columns are shifted by one, as column 0 is the indicator: core column 1 is
  // data column 0, shown again, and core column 2 is data column 1, still hidden and kept at width
  // -1.
  EXPECT_EQ(Grid->ColWidths(1), (*Grid->Columns())[0]->Width());
  EXPECT_EQ(Grid->ColWidths(2), -1);

  // The title's own menu follows a separator; its items are copies.
  TPopupMenu own(Form);
  auto* item = new TMenuItem(&own);
  item->SetCaption("Обновить"_a);
  item->SetShortCut(ShortCut(VK_F5, {}));
  Integer refreshes = 0;
  item->OnClick = [&](TObject*) { ++refreshes; };
  own.Items()->Add(item);
  Grid->IndicatorTitle()->DropdownMenu = &own;
  menu = BuildMenu();
  std::vector<AnsiString> withOwn = standard;
  withOwn.insert(withOwn.end(), {"-", "Обновить"_a});
  ASSERT_EQ(Captions(menu->Items()), withOwn);
  // The six standard entries take places 0 to 5 and the separator 6, so the copied entry is at 7.
  TMenuItem* copy = menu->Items()->Items(7);
  EXPECT_NE(copy, item);
  EXPECT_EQ(copy->ShortCut(), item->ShortCut());
  // Clicking the copy has to run the handler of the original item.
  copy->Click();
  EXPECT_EQ(refreshes, 1);
  // Without the global entries only the title's menu is left, with no line.
  Grid->IndicatorTitle()->UseGlobalMenu = false;
  EXPECT_EQ(Captions(BuildMenu()->Items()), std::vector<AnsiString>{"Обновить"_a});
  // The grid must let go of the local menu before that is destroyed. With neither source of
  // entries the build still returns a menu, an empty one.
  Grid->IndicatorTitle()->DropdownMenu = nullptr;
  EXPECT_EQ(BuildMenu()->Items()->Count(), 0);
}

TEST_F(GridCenterTest, TheIndicatorMenuRunsTheEditCommands) {
  // Paste is left out as well as cut. Entries without their edit action stay in the menu but are
  // disabled, so the captions below do not change.
  Grid->SetEditActions({geaCopyXo, geaSelectAllXo, geaDeleteXo});
  TPopupMenu* menu = BuildMenu();
  ASSERT_EQ(Captions(menu->Items()),
            (std::vector<AnsiString>{"Видимые столбцы"_a, "Вырезать"_a, "Копировать"_a,
                                     "Вставить"_a, "Удалить"_a, "Выбрать все"_a}));
  std::vector<bool> enabled;
  for (Integer i = 1; i < 6; ++i)
    enabled.push_back(menu->Items()->Items(i)->Enabled());
  // Cut lacks its edit action; delete has nothing selected.
  EXPECT_EQ(enabled, (std::vector<bool>{false, true, false, false, true}));

  Data->SetRecNo(7);
  Grid->SetSelectedIndex(0);
  // Nothing is selected yet, so copy takes the current cell: record 7, first column.
  menu->Items()->Items(2)->Click();
  EXPECT_EQ(Clipboard()->AsText(), "ООО Ромашка"_a);
  menu->Items()->Items(5)->Click();
  EXPECT_EQ(Grid->Selection()->SelectionType(), gstAll);
  // Delete, at place 4, is enabled in a menu built after everything was selected.
  EXPECT_TRUE(BuildMenu()->Items()->Items(4)->Enabled());

  GridCenter()->MenuItems = {gmiCopyXo};
  EXPECT_EQ(Captions(BuildMenu()->Items()), std::vector<AnsiString>{"Копировать"_a});
  // Puts the full set back on the shared centre for later tests. The checks above are EXPECT, not
  // ASSERT, so a failed one does not skip this line.
  GridCenter()->MenuItems = {gmiVisibleColumnsXo, gmiCutXo,    gmiCopyXo,
                             gmiPasteXo,          gmiDeleteXo, gmiSelectAllXo};
}

// Both columns get a filter, and the list for one column must obey the other's filter while
// ignoring its own.
TEST_F(GridCenterTest, FilterValuesAreNarrowedByTheOtherColumnsOnly) {
  TColumnXo* name = (*Grid->Columns())[0];
  TColumnXo* sum = (*Grid->Columns())[1];
  sum->STFilter()->Expression.ValueKind = fvkNumberXo;
  ParseFilterExpression(">=28000", sum->STFilter()->Expression, 0);
  name->STFilter()->Expression.ValueKind = fvkTextXo;
  ParseFilterExpression("Клиент 2%"_a, name->STFilter()->Expression, 0);
  Data->SetRecNo(5);
  TStringList items;
  GridCenter()->FillFilterValues(Grid, name, &items);
  // "Последний" does not match the name filter "Клиент 2%", yet it is offered: just the sum filter
  // of 28000 and up narrows the names.
  EXPECT_EQ(items.Text(), "Клиент 28\r\nКлиент 29\r\nПоследний\r\n"_a);
  EXPECT_NE(dynamic_cast<TPopupListboxItemXoData*>(items.Objects(0)), nullptr);
  // Collecting the values walks the dataset, so the current record has to be restored.
  EXPECT_EQ(Data->RecNo(), 5);

  // The sums offered are those of names beginning with "Клиент 2".
  items.Clear();
  sum->STFilter()->Expression = TSTFilterExpressionXo{fvkNumberXo};
  GridCenter()->FillFilterValues(Grid, sum, &items);
  // The % also matches an empty rest, so "Клиент 2" itself counts: 1 + 10 = 11.
  EXPECT_EQ(items.Count(), 11);  // Клиент 2 and 20 to 29

  // Key values show as their pick-list texts.
  TColumnXo* note = (*Grid->Columns())[2];
  // Keys and texts pair up by index: key 0, "ромашка", is shown as text 0, "Цветок".
  note->KeyList()->Add("ромашка"_a);
  note->PickList()->Add("Цветок"_a);
  items.Clear();
  // With the name filter cleared too, the notes of all records are considered.
  name->STFilter()->Expression = TSTFilterExpressionXo{fvkTextXo};
  GridCenter()->FillFilterValues(Grid, note, &items);
  // The leading blank line is the empty note, which matches no key and stays as it is. Repeated
  // notes are listed once.
  EXPECT_EQ(items.Text(), "\r\nЦветок\r\n"_a);
}

// A list source gives the values of its own dataset, shown as they are.
TEST_F(GridCenterTest, FilterValuesOfAListSourceKeepTheirTexts) {
  TMemoryDataSet kinds(Form);
  kinds.FieldDefs()->Add("KIND", ftString, 20);
  kinds.Open();
  for (const AnsiString& kind : {"Связь"_a, "Аренда"_a, "Связь"_a})
    kinds.AppendRecord({kind});
  TDataSource kindsSource(Form);
  kindsSource.SetDataSet(&kinds);
  TColumnXo* note = (*Grid->Columns())[2];
  note->STFilter()->SetListSource(&kindsSource);
  note->STFilter()->SetListField("KIND");
  note->KeyList()->Add("Связь"_a);
  note->PickList()->Add("Телефон"_a);
  TStringList items;
  GridCenter()->FillFilterValues(Grid, note, &items);
  // The two "Связь" records give one entry, sorted after "Аренда" although appended first. The
  // pick-list text "Телефон" is not put in its place.
  EXPECT_EQ(items.Text(), "Аренда\r\nСвязь\r\n"_a);
}

}  // namespace

namespace {

TEST_F(GridCenterTest, SpecialEntriesOfATitleFilterList) {
  TColumnXo* column = (*Grid->Columns())[0];
  TStringList items;
  GridCenter()->FillSpecialFilterItems(Grid, column, &items);
  EXPECT_EQ(items.Text(),
            "(Очистить фильтр)\r\n(Применить фильтр)\r\n(Условие...)\r\n(Все)\r\n"
            "(Не пустые)\r\n(Пустые)\r\n"_a);
  // The kind identifies the entry and is not its position: the apply entry is second and has kind
  // 5, the entry for empty values is sixth and has kind 2.
  EXPECT_EQ(dynamic_cast<TPopupListboxItemXoSpec*>(items.Objects(1))->Kind, 5);
  EXPECT_EQ(dynamic_cast<TPopupListboxItemXoSpec*>(items.Objects(5))->Kind, 2);

  // Sort entries need both the automatic sort marking and a title button;
  // with instant applying there is nothing to apply.
  Grid->SetOptionsXo(Grid->OptionsXo() + TDBGridXoOptions{dghAutoSortMarking});
  Grid->STFilter()->Local = true;
  items.Clear();
  GridCenter()->FillSpecialFilterItems(Grid, column, &items);
  // The six entries lose the apply one and gain no sort entries, since the title is not a button
  // yet.
  EXPECT_EQ(items.Count(), 5);
  column->Title()->SetTitleButton(true);
  items.Clear();
  GridCenter()->FillSpecialFilterItems(Grid, column, &items);
  EXPECT_EQ(items.Text(),
            "(Сортировка по убыванию)\r\n(Сортировка по возрастанию)\r\n-\r\n"
            "(Очистить фильтр)\r\n(Условие...)\r\n(Все)\r\n(Не пустые)\r\n"
            "(Пустые)\r\n"_a);
  EXPECT_EQ(dynamic_cast<TPopupListboxItemXoSort*>(items.Objects(0))->Order, 1);
  // The line between the groups is recognised by this shared object, not just by its "-" text.
  EXPECT_EQ(items.Objects(2), FilterListLineItem());
}

}  // namespace

namespace {

TEST_F(GridCenterTest, DefaultFilterOperatorsByValueKind) {
  // A local centre, so the operators set here do not reach other tests.
  TDBGridXoCenter center;
  center.TextDefaultOperator = 15;  // contains
  center.NumberDefaultOperator = 5;
  center.DateTimeDefaultOperator = 6;
  center.BooleanDefaultOperator = 1;
  TColumnXo* column = (*Grid->Columns())[1];
  // A value of unknown kind takes the text operator, 15.
  const std::pair<TSTFilterValueKindXo, Integer> cases[] = {
      {fvkUnknownXo, 15}, {fvkTextXo, 15}, {fvkNumberXo, 5}, {fvkDateTimeXo, 6}, {fvkBooleanXo, 1}};
  TSTFilterExpressionXo expression;
  for (const auto& [kind, op] : cases) {
    expression.ValueKind = kind;
    EXPECT_EQ(center.DefaultFilterOperator(Grid, column, expression), op);
  }
  // A key field makes it "equal" whatever the kind.
  column->STFilter()->SetKeyField("KLIEN");
  expression.ValueKind = fvkTextXo;
  // The text kind alone would give 15; the key field overrides it with 1.
  EXPECT_EQ(center.DefaultFilterOperator(Grid, column, expression), 1);
  // A fresh centre has 0 as its text operator. The first column is used because the second now has
  // a key field.
  EXPECT_EQ(TDBGridXoCenter().DefaultFilterOperator(Grid, (*Grid->Columns())[0], expression), 0);
}

}  // namespace

namespace {

// The user presses the indicator title's button of a grid shown on the
// form: the centre's menu opens under it, and its visible-columns entry,
// chosen by the keys, hides a column.
TEST_F(GridCenterTest, TheIndicatorTitleButtonOpensTheMenuThatHidesAColumn) {
  Grid->SetVisible(false);
  auto* grid = new TDBGridXo(Form);
  grid->SetParent(Form);
  grid->SetBounds(0, 0, 400, 260);
  grid->SetDataSource(Source);
  // The columns need captions, as the menu leaves out columns without one.
  for (const char* name : {"NAME", "SUMMA"}) {
    TColumnXo* column = grid->Columns()->Add();
    column->SetFieldName(name);
    column->Title()->SetCaption(name);
  }
  grid->IndicatorTitle()->TitleButton = true;
  Integer windows = 0;
  AnsiString first;
  // Starts at -1 so that the 0 expected at the end can come only from a real count taken after the
  // menu closed.
  Integer openAfter = -1;
  // The keys go to the menu from its own loop, once it is open.
  WhenReady choose(MenuTracking, [&] {
    // Counted here with the menu alone and again after the right arrow opens the submenu; the
    // larger count is kept, 2 when both were open.
    windows = OpenMenuWindowCount();
    PressKey(VK_DOWN);
    if (TMenuItem* item = TrackedMenuItem())
      first = item->Caption();
    PressKey(VK_RIGHT);
    windows = std::max(windows, OpenMenuWindowCount());
    // Enter picks the submenu's first entry, the NAME column, which is visible and so becomes
    // hidden.
    PressKey(VK_RETURN);
  });
  // The form shown modally, as the program shows its windows.
  Form->Hide();
  Application->ProcessMessages();
  // Queued before ShowModal, because that call does not return until the form closes; the steps
  // run from its loop.
  PostInput([&] {
    grid->SetFocus();
    Application->ProcessMessages();
    const TRect title = grid->CellRect(0, 0);
    ClickAt(grid->Handle(), (title.Left + title.Right) / 2, (title.Top + title.Bottom) / 2);
    // No menu is being tracked before it opens either, so the wait also asks for the caption read
    // inside it. A failed EXPECT lets the code go on to set the modal result, without which
    // ShowModal would not return.
    EXPECT_TRUE(WaitUntil("the menu to close", [&] { return !first.empty() && !MenuTracking(); }));
    openAfter = OpenMenuWindowCount();
    Form->SetModalResult(mrOk);
  });
  EXPECT_EQ(Form->ShowModal(), mrOk);
  EXPECT_EQ(first, "Видимые столбцы"_a);
  EXPECT_EQ(windows, 2) << "the menu and its visible-columns list";
  EXPECT_EQ(openAfter, 0);
  EXPECT_FALSE((*grid->Columns())[0]->Visible());
  EXPECT_TRUE((*grid->Columns())[1]->Visible());
}

}  // namespace
