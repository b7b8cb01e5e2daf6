#include "grid/grid/DBGridXoCenter.h"

#include "grid/grid/DBGridXoClipboard.h"
#include "grid/grid/DBGridXoFilterParser.h"
#include "grid/grid/DBGridXoFindDlgs.h"
#include "grid/grid/DBGridXoRoutines.h"
#include "grid/grid/DBGridXoTitleFilter.h"
#include "grid/grid/DBLookupGridsXo.h"
#include "grid/grid/DbUtilsXo.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Forms.h"

TGridFindDialogProcXo GridFindDialogHook = nullptr;

namespace {

TDBGridXoCenter* TheCenter = nullptr;

const AnsiString IndicatorMenuName = "DBGridXoIndicatorTitlePopupMenu";
const AnsiString VisibleColumnsItemName = "DBGridXoVisibleColumnsMenuItem";

TDataSet* GridDataSet(const TCustomDBGridXo* grid) {
  return grid->DataSource() ? grid->DataSource()->DataSet() : nullptr;
}

TDataSetFeaturesXo* GridFeatures(const TCustomDBGridXo* grid) {
  return FindDataSetFeatures(GridDataSet(grid));
}

// A component of the screen found by name, made on first use.
template <class T>
T* SharedScreenComponent(const AnsiString& name) {
  if (auto* found = dynamic_cast<T*>(Screen->FindComponent(name)))
    return found;
  auto* made = new T(Screen);
  made->SetName(name);
  return made;
}

}  // namespace

TDBGridXoCenter* GridCenter() {
  if (!TheCenter)
    TheCenter = new TDBGridXoCenter;
  return TheCenter;
}

// ---------------------------------------------------------------------------
// Menu items

TColumnXoMenuItem::TColumnXoMenuItem(TComponent* owner, TColumnXo* column)
    : TMenuItem(owner), FColumn(column) {}

void TColumnXoMenuItem::Click() {
  TMenuItem::Click();
  if (!FColumn->Visible()) {
    FColumn->SetVisible(true);
  } else if (FColumn->Grid()->VisibleColumns().size() > 1) {
    FColumn->SetVisible(false);
  }
  SetChecked(FColumn->Visible());
}

void TDBGridXoMenuItem::Click() {
  TMenuItem::Click();
  if (!Grid)
    return;
  switch (Command) {
    case 1:
      Grid->ExecuteClipboardCommand(geaCutXo);
      break;
    case 2:
      Grid->ExecuteClipboardCommand(geaCopyXo);
      break;
    case 3:
      Grid->ExecuteClipboardCommand(geaPasteXo);
      break;
    case 4:
      Grid->ExecuteClipboardCommand(geaDeleteXo);
      break;
    case 5:
      Grid->ExecuteClipboardCommand(geaSelectAllXo);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// The centre

TDBGridXoCenter::TDBGridXoCenter() {
  InstallGridFindDialog();
  InstallLookupDropDownGrid();
}

TDBGridXoCenter::~TDBGridXoCenter() {
  if (TheCenter == this)
    TheCenter = nullptr;
  for (TCustomDBGridXo* grid : FGrids)
    grid->ForgetCenter();
}

void TDBGridXoCenter::AttachGrid(TCustomDBGridXo* grid) {
  AddItemOnce(FGrids, grid);
}

bool TDBGridXoCenter::IsGridAttached(TCustomDBGridXo* grid) const {
  return ListHasItem(FGrids, grid);
}

void TDBGridXoCenter::DetachGrid(TCustomDBGridXo* grid) {
  RemoveItem(FGrids, grid);
}

bool TDBGridXoCenter::DefaultLocateText(TCustomDBGridXo* grid, const AnsiString& fieldName,
                                        Integer treeRange, Integer matching, Integer direction,
                                        Integer options, const AnsiString& text) {
  if (TDataSetFeaturesXo* features = GridFeatures(grid))
    return features->LocateText(grid, fieldName, treeRange, matching, direction, options, text);
  return SearchGridText(grid, fieldName, text, static_cast<TLocateTextMatchingXo>(matching),
                        static_cast<TLocateTextDirectionXo>(direction), LocateTextOptions(options),
                        treeRange);
}

bool TDBGridXoCenter::DefaultMoveRecords(TCustomDBGridXo* grid,
                                         const std::vector<TBookmark>& bookmarks, Integer toRecNo,
                                         bool checkOnly) {
  if (TDataSetFeaturesXo* features = GridFeatures(grid))
    return features->MoveRecords(grid, bookmarks, toRecNo, checkOnly);
  return false;
}

bool TDBGridXoCenter::LocateText(TCustomDBGridXo* grid, const AnsiString& fieldName,
                                 Integer treeRange, Integer matching, Integer direction,
                                 Integer options, const AnsiString& text) {
  if (OnSearchRequest)
    return OnSearchRequest(grid, fieldName, text, matching, direction, options);
  return DefaultLocateText(grid, fieldName, treeRange, matching, direction, options, text);
}

bool TDBGridXoCenter::MoveRecords(TCustomDBGridXo* grid, const std::vector<TBookmark>& bookmarks,
                                  Integer toRecNo, bool checkOnly) {
  return DefaultMoveRecords(grid, bookmarks, toRecNo, checkOnly);
}

void TDBGridXoCenter::ApplyFilter(TCustomDBGridXo* grid) {
  if (OnFilterRequest)
    OnFilterRequest(grid);
  else
    DefaultApplyFilter(grid);
}

void TDBGridXoCenter::ApplySorting(TCustomDBGridXo* grid) {
  if (OnSortRequest)
    OnSortRequest(grid);
  else
    DefaultApplySorting(grid);
}

void TDBGridXoCenter::ShowFind(TCustomDBGridXo* grid, const AnsiString& text, bool modal) {
  if (TDataSetFeaturesXo* features = GridFeatures(grid))
    features->ShowFindDialog(grid, text, modal);
  else if (GridFindDialogHook)
    GridFindDialogHook(grid, text, nullptr, modal);
}

void TDBGridXoCenter::IndicatorTitleClick(TCustomDBGridXo* grid, TGridCoord cell,
                                          TMouseButton button, TShiftState shift, Integer x,
                                          Integer y) {
  if (OnIndicatorTitleClick)
    OnIndicatorTitleClick(grid, cell, button, shift, x, y);
  else
    DefaultIndicatorTitleClick(grid, cell, button, shift, x, y);
}

Integer TDBGridXoCenter::DefaultFilterOperator(TCustomDBGridXo*, TColumnXo* column,
                                               const TSTFilterExpressionXo& expression) {
  if (!column->STFilter()->KeyField().empty())
    return 1;  // equal
  switch (expression.ValueKind) {
    case fvkNumberXo:
      return NumberDefaultOperator;
    case fvkDateTimeXo:
      return DateTimeDefaultOperator;
    case fvkBooleanXo:
      return BooleanDefaultOperator;
    case fvkTextXo:
    case fvkUnknownXo:
      break;
  }
  return TextDefaultOperator;
}

void TDBGridXoCenter::FillSpecialFilterItems(TCustomDBGridXo* grid, TColumnXo* column,
                                             TStrings* items) {
  items->BeginUpdate();
  TryFinally(
      [&] {
        if (grid->OptionsXo().Contains(dghAutoSortMarking) && column->Title()->TitleButton()) {
          items->AddObject("(Сортировка по убыванию)"_a, FilterListSortItem(1));
          items->AddObject("(Сортировка по возрастанию)"_a, FilterListSortItem(2));
          items->AddObject(cLineCaption, FilterListLineItem());
        }
        items->AddObject("(Очистить фильтр)"_a, FilterListSpecItem(0));
        if (!grid->STFilter()->InstantApply())
          items->AddObject("(Применить фильтр)"_a, FilterListSpecItem(5));
        items->AddObject("(Условие...)"_a, FilterListSpecItem(4));
        items->AddObject("(Все)"_a, FilterListSpecItem(1));
        items->AddObject("(Не пустые)"_a, FilterListSpecItem(3));
        items->AddObject("(Пустые)"_a, FilterListSpecItem(2));
      },
      [&] { items->EndUpdate(); });
}

void TDBGridXoCenter::FillFilterValues(TCustomDBGridXo* grid, TColumnXo* column, TStrings* items) {
  if (TDataSetFeaturesXo* features = GridFeatures(grid))
    features->FillFilterValues(grid, column, items);
  else
    DefaultFillFilterValues(grid, column, items);
}

// The column keeps its value list; the other columns' conditions, without
// its own, narrow it.
void TDBGridXoCenter::DefaultFillFilterValues(TCustomDBGridXo* grid, TColumnXo* column,
                                              TStrings* items) {
  TSTColumnFilterXo* filter = column->STFilter();
  if (!column->ValueList())
    column->SetValueList(filter->ListSource() ? filter->CreateValueList()
                                              : grid->CreateFieldValueList(column));
  IMemTableDataFieldValueListXo* list = column->ValueList();
  if (!list)
    return;
  const TSTFilterExpressionXo own = filter->Expression;
  filter->Expression.FirstOperator = fopNoneXo;
  filter->Expression.Junction = fopNoneXo;
  AnsiString otherConditions;
  TryFinally([&] { otherConditions = GridFilterText(grid, FormatFilterCondition, true, false); },
             [&] { filter->Expression = own; });
  list->SetFilterText(otherConditions);
  const TStrings* values = list->GetValues();
  const TStrings* keys = column->KeyList();
  const TStrings* picks = column->PickList();
  const bool showPicks = !filter->ListSource() && keys->Count() > 0 && picks->Count() > 0;
  items->BeginUpdate();
  TryFinally(
      [&] {
        for (Integer i = 0; i < values->Count(); ++i) {
          AnsiString value = values->Strings(i);
          const Integer key = showPicks ? keys->IndexOf(value) : -1;
          if (key >= 0 && key < picks->Count())
            value = picks->Strings(key);
          items->AddObject(value, FilterListDataItem());
        }
      },
      [&] { items->EndUpdate(); });
}

void TDBGridXoCenter::DefaultApplyFilter(TCustomDBGridXo* grid) {
  TDataSet* dataSet = GridDataSet(grid);
  if (TDataSetFeaturesXo* features = FindDataSetFeatures(dataSet))
    features->ApplyFilter(grid, dataSet, dataSet->Active());
}

void TDBGridXoCenter::DefaultApplySorting(TCustomDBGridXo* grid) {
  TDataSet* dataSet = GridDataSet(grid);
  if (TDataSetFeaturesXo* features = FindDataSetFeatures(dataSet))
    features->ApplySorting(grid, dataSet, dataSet->Active());
}

void TDBGridXoCenter::DefaultCellClick(TCustomDBGridXo*, TGridCoord, TMouseButton, TShiftState,
                                       Integer, Integer) {}

void TDBGridXoCenter::DefaultIndicatorTitleClick(TCustomDBGridXo* grid, TGridCoord cell,
                                                 TMouseButton button, TShiftState shift, Integer x,
                                                 Integer y) {
  if (grid->OnIndicatorTitleMouseDown)
    grid->OnIndicatorTitleMouseDown(grid, cell, button, shift, x, y);
  else
    grid->IndicatorTitleMouseDown(cell, button, shift, x, y);
}

void TDBGridXoCenter::BuildIndicatorTitleMenu(TCustomDBGridXo* grid, TPopupMenu*& menu) {
  if (OnIndicatorMenuRequest)
    OnIndicatorMenuRequest(grid, menu);
  else
    DefaultBuildIndicatorTitleMenu(grid, menu);
}

void TDBGridXoCenter::CellClick(TCustomDBGridXo* grid, TGridCoord cell, TMouseButton button,
                                TShiftState shift, Integer x, Integer y) {
  if (OnCellClickNotify)
    OnCellClickNotify(grid, cell, button, shift, x, y);
  else
    DefaultCellClick(grid, cell, button, shift, x, y);
}

// ---------------------------------------------------------------------------
// The indicator-title menu

void TDBGridXoCenter::DefaultBuildIndicatorTitleMenu(TCustomDBGridXo* grid, TPopupMenu*& menu) {
  TPopupMenu* shared = SharedScreenComponent<TPopupMenu>(IndicatorMenuName);
  // The column entries of the last build belong to the menu.
  SharedScreenComponent<TDBGridXoMenuItem>(VisibleColumnsItemName)->Clear();
  TMenuItem* items = shared->Items();
  while (items->Count() > 0) {
    TMenuItem* item = items->Items(items->Count() - 1);
    items->Remove(item);
    if (item->Owner() == shared)
      delete item;
  }
  menu = shared;
  const TDBGridXoIndicatorTitle* title = grid->IndicatorTitle();
  if (title->UseGlobalMenu && MenuItems.Contains(gmiVisibleColumnsXo))
    AddVisibleColumnsItem(grid, shared);
  if (title->UseGlobalMenu)
    AddCommandItems(grid, shared);
  if (title->DropdownMenu)
    CopyDropdownItems(title->DropdownMenu, shared);
}

void TDBGridXoCenter::AddVisibleColumnsItem(TCustomDBGridXo* grid, TPopupMenu* menu) {
  auto* visibleColumns = SharedScreenComponent<TDBGridXoMenuItem>(VisibleColumnsItemName);
  visibleColumns->SetCaption("Видимые столбцы"_a);
  visibleColumns->Grid = grid;
  TDBGridColumnsXo& columns = *grid->Columns();
  for (Integer i = 0; i < columns.Count(); ++i) {
    TColumnXo* column = columns[i];
    if (column->Title()->Caption().empty())
      continue;
    auto* item = new TColumnXoMenuItem(menu, column);
    item->SetCaption(column->Title()->Caption());
    item->SetChecked(column->Visible());
    visibleColumns->Add(item);
  }
  menu->Items()->Add(visibleColumns);
}

// Cut, copy, paste, delete and select all, each enabled as the grid's
// keys would allow it.
void TDBGridXoCenter::AddCommandItems(TCustomDBGridXo* grid, TPopupMenu* menu) {
  const TDBGridXoEditActions actions = grid->EditActions();
  struct TCommandItem {
    TDBGridXoMenuItemKind Kind;
    AnsiString Caption;
    TDBGridXoEditAction Action;
    bool Available;
  };
  const TCommandItem items[] = {
      {gmiCutXo, "Вырезать"_a, geaCutXo, grid->CheckCutAction()},
      {gmiCopyXo, "Копировать"_a, geaCopyXo, grid->DataLink()->Active()},
      {gmiPasteXo, "Вставить"_a, geaPasteXo, grid->CheckPasteAction()},
      {gmiDeleteXo, "Удалить"_a, geaDeleteXo, grid->CheckDeleteAction()},
      {gmiSelectAllXo, "Выбрать все"_a, geaSelectAllXo, grid->CheckSelectAllAction()},
  };
  Integer command = 0;
  for (const TCommandItem& entry : items) {
    ++command;
    if (!MenuItems.Contains(entry.Kind))
      continue;
    auto* item = new TDBGridXoMenuItem(menu);
    item->SetCaption(entry.Caption);
    item->Grid = grid;
    item->Command = command;
    item->SetEnabled(entry.Available && actions.Contains(entry.Action));
    menu->Items()->Add(item);
  }
}

void TDBGridXoCenter::CopyDropdownItems(TPopupMenu* source, TPopupMenu* menu) {
  TMenuItem* items = menu->Items();
  if (items->Count() > 0) {
    auto* line = new TMenuItem(menu);
    line->SetCaption(cLineCaption);
    items->Add(line);
  }
  const TMenuItem* from = source->Items();
  for (Integer i = 0; i < from->Count(); ++i) {
    TMenuItem* original = from->Items(i);
    auto* copy = new TMenuItem(menu);
    copy->SetAction(original->Action());
    copy->SetAutoCheck(original->AutoCheck());
    copy->SetAutoHotkeys(original->AutoHotkeys());
    if (original->HasBitmap())
      copy->SetBitmap(original->Bitmap());
    copy->SetBreak(original->Break());
    copy->SetCaption(original->Caption());
    copy->SetChecked(original->Checked());
    copy->SetDefault(original->Default());
    copy->SetEnabled(original->Enabled());
    copy->SetGroupIndex(original->GroupIndex());
    copy->SetHelpContext(original->HelpContext());
    copy->SetHint(original->Hint());
    copy->SetImageIndex(original->ImageIndex());
    copy->SetRadioItem(original->RadioItem());
    copy->SetShortCut(original->ShortCut());
    copy->SetVisible(original->Visible());
    copy->OnClick = original->OnClick;
    items->Add(copy);
  }
}
