#include "grid/grid/DBGridXo.h"

#include "grid/grid/DBGridXoCenter.h"
#include "grid/grid/DBGridXoRoutines.h"
#include "grid/grid/DBGridXoStyle.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/SysUtils.h"

// ---------------------------------------------------------------------------
// Filter list items

TPopupListboxItemXoLine* FilterListLineItem() {
  static TPopupListboxItemXoLine item;
  return &item;
}

TPopupListboxItemXoSort* FilterListSortItem(Integer order) {
  static TPopupListboxItemXoSort descending(1);
  static TPopupListboxItemXoSort ascending(2);
  return order == 1 ? &descending : &ascending;
}

TPopupListboxItemXoSpec* FilterListSpecItem(Integer kind) {
  static TPopupListboxItemXoSpec items[] = {TPopupListboxItemXoSpec(0), TPopupListboxItemXoSpec(1),
                                            TPopupListboxItemXoSpec(2), TPopupListboxItemXoSpec(3),
                                            TPopupListboxItemXoSpec(4), TPopupListboxItemXoSpec(5)};
  return &items[kind];
}

TPopupListboxItemXoData* FilterListDataItem() {
  static TPopupListboxItemXoData item;
  return &item;
}

// ---------------------------------------------------------------------------
// Columns

TColumnXo::TColumnXo(TCollection* collection)
    : TCollectionItem(collection),
      FFont(std::make_unique<TFont>()),
      FTitle(std::make_unique<TColumnTitleXo>()),
      FSTFilter(std::make_unique<TSTColumnFilterXo>(this)),
      FKeyList(std::make_unique<TStringList>()),
      FPickList(std::make_unique<TStringList>()) {}

TColumnXo::~TColumnXo() = default;

AnsiString TSTColumnFilterXo::KeyField() const {
  if (!FKeyField.empty())
    return FKeyField;
  const TField* field = FColumn->Field();
  return field && field->Lookup() ? field->LookupKeyFields() : AnsiString();
}

TCustomDBGridXo* TColumnXo::Grid() const {
  auto* columns = dynamic_cast<TDBGridColumnsXo*>(Collection());
  return columns ? columns->Grid() : nullptr;
}

void TColumnXo::SetFieldName(const AnsiString& value) {
  FFieldName = value;
  Changed(false);
}

TField* TColumnXo::Field() const {
  const TCustomDBGridXo* grid = Grid();
  const TDataSet* dataSet = grid ? grid->DataLink()->DataSet() : nullptr;
  return dataSet && !FFieldName.empty() ? dataSet->FindField(FFieldName) : nullptr;
}

void TColumnXo::SetVisible(bool value) {
  if (FVisible == value)
    return;
  FVisible = value;
  Changed(false);
}

void TColumnXo::SetWidth(Integer value) {
  if (FWidth == value)
    return;
  FWidth = value;
  Changed(false);
}

void TColumnXo::SetColor(TColor value) {
  if (FColor == value)
    return;
  FColor = value;
  Changed(false);
}

AnsiString TColumnXo::GetDisplayText() const {
  const TField* field = Field();
  if (!field)
    return AnsiString();
  if (FKeyList->Count() > 0) {
    const Integer i = FKeyList->IndexOf(field->Text());
    return i >= 0 && i < FPickList->Count() ? FPickList->Strings(i) : AnsiString();
  }
  return field->DisplayText();
}

TDBGridColumnsXo::TDBGridColumnsXo(TCustomDBGridXo* grid)
    : TCollection(CollectionItemClass<TColumnXo>()), FGrid(grid) {}

TPersistent* TDBGridColumnsXo::GetOwner() const {
  return FGrid;
}

void TDBGridColumnsXo::Update(TCollectionItem*) {
  if (FGrid)
    FGrid->LayoutChanged();
}

// ---------------------------------------------------------------------------
// The grid

TCustomDBGridXo::TCustomDBGridXo(TComponent* owner)
    : TCustomGridXo(owner),
      FDataLink(std::make_unique<TDataLink>()),
      FColumns(std::make_unique<TDBGridColumnsXo>(this)),
      FIndicatorTitle(std::make_unique<TDBGridXoIndicatorTitle>()),
      FSTFilter(std::make_unique<TSTDBGridXoFilter>()) {
  FStyle = GridStyle();
  FStyle->AttachGrid(this);
  FCenter = GridCenter();
  FCenter->AttachGrid(this);
  SetRowCount(2);
  SetColCount(2);
}

TCustomDBGridXo::~TCustomDBGridXo() {
  if (FStyle)
    FStyle->DetachGrid(this);
  if (FCenter)
    FCenter->DetachGrid(this);
  FDataLink->SetDataSource(nullptr);
  // The collection must not report its items' removal to a grid that goes.
  FColumns.reset();
}

void TCustomDBGridXo::SetOptions(TDBGridOptions value) {
  if (FOptions == value)
    return;
  FOptions = value;
  LayoutChanged();
}

std::vector<TColumnXo*> TCustomDBGridXo::VisibleColumns() const {
  std::vector<TColumnXo*> visible;
  if (!FColumns)
    return visible;
  for (Integer i = 0; i < FColumns->Count(); ++i)
    if ((*FColumns)[i]->Visible())
      visible.push_back((*FColumns)[i]);
  return visible;
}

TColumnXo* TCustomDBGridXo::FindFieldColumn(const AnsiString& fieldName) const {
  for (Integer i = 0; i < FColumns->Count(); ++i)
    if (AnsiSameText((*FColumns)[i]->FieldName(), fieldName))
      return (*FColumns)[i];
  return nullptr;
}

TColumnXo* TCustomDBGridXo::FieldColumns(const AnsiString& fieldName) const {
  TColumnXo* column = FindFieldColumn(fieldName);
  if (!column)
    RaiseGridError(Format("Имя поля '%s' не найдено"_a, {fieldName}));
  return column;
}

void TCustomDBGridXo::SetSelectedIndex(Integer value) {
  SetCol(value + IndicatorOffset());
}

void TCustomDBGridXo::LayoutChanged() {
  if (!FColumns)
    return;
  const Integer offset = IndicatorOffset();
  const Integer count = FColumns->Count();
  SetColCount(offset + std::max(count, 1));
  SetFixedCols(offset);
  const Integer hidden = FOptions.Contains(dgColLines) ? -1 : 0;
  for (Integer i = 0; i < count; ++i) {
    const TColumnXo* column = (*FColumns)[i];
    SetColWidths(offset + i, column->Visible() ? column->Width() : hidden);
  }
  // The current column never stays on a hidden column.
  const Integer selected = SelectedIndex();
  const std::vector<TColumnXo*> visible = VisibleColumns();
  if (!visible.empty() && (selected < 0 || selected >= count || !(*FColumns)[selected]->Visible()))
    SetSelectedIndex(visible.front()->Index());
}

void TCustomDBGridXo::SaveViewPosition() {
  TDataSet* dataSet = FDataLink->DataSet();
  const Integer records = FDataLink->RecordCount();
  FViewOffset = FDataLink->ActiveRecord() - records / 2 + (records + 1) % 2;
  dataSet->MoveBy(-FViewOffset);
  FViewBookmark = dataSet->Bookmark();
  dataSet->MoveBy(FViewOffset);
}

void TCustomDBGridXo::RestoreViewPosition() {
  TDataSet* dataSet = FDataLink->DataSet();
  dataSet->GotoBookmark(FViewBookmark);
  dataSet->MoveBy(FViewOffset);
  FViewBookmark.clear();
}

bool TCustomDBGridXo::LocateText(const AnsiString& fieldName, const AnsiString& text,
                                 Integer matching, Integer direction, Integer options) {
  if (!FCenter)
    return false;
  BeginWaitCursor();
  bool found = false;
  TryFinally(
      [&] {
        found = FCenter->LocateText(this, fieldName, false, matching, direction, options, text);
      },
      [] { EndWaitCursor(); });
  return found;
}

void TCustomDBGridXo::IndicatorTitleMouseDown(TGridCoord, TMouseButton, TShiftState, Integer,
                                              Integer) {}
