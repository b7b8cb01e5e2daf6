#include "grid/grid/DBLookupGridsXo.h"

#include "platform/data/DB.h"

namespace {

class TLockScope {
 public:
  explicit TLockScope(Integer& count) : FCount(count) { ++FCount; }
  ~TLockScope() { --FCount; }
  TLockScope(const TLockScope&) = delete;
  TLockScope& operator=(const TLockScope&) = delete;

 private:
  Integer& FCount;
};

bool IsMemoText(const TField* field) {
  const TFieldType type = field->DataType();
  return type == ftMemo || type == ftOraClob || type == ftWideMemo;
}

}  // namespace

// ---------------------------------------------------------------------------
// Special-row cells and columns

TGridColumnSpecCellXo::TGridColumnSpecCellXo(TColumnXo* column)
    : FColumn(column), FFont(std::make_unique<TFont>()) {
  FFont->OnChange = [this](TObject*) {
    if (!FCopyingFont)
      FFontAssigned = true;
  };
}

TGridColumnSpecCellXo::~TGridColumnSpecCellXo() = default;

TSpecRowXo* TGridColumnSpecCellXo::GridSpecRow() const {
  auto* grid = dynamic_cast<TDBLookupGridXo*>(FColumn->Grid());
  return grid ? grid->SpecRow() : nullptr;
}

AnsiString TGridColumnSpecCellXo::Text() const {
  if (FTextAssigned)
    return FText;
  const TSpecRowXo* row = GridSpecRow();
  return row ? row->GetCellText(FColumn->Index()) : AnsiString();
}

void TGridColumnSpecCellXo::SetText(const AnsiString& value) {
  if (FTextAssigned && value == FText)
    return;
  FText = value;
  FTextAssigned = true;
}

TColor TGridColumnSpecCellXo::Color() const {
  if (FColorAssigned)
    return FColor;
  const TSpecRowXo* row = GridSpecRow();
  return row ? row->Color() : clWindow;
}

void TGridColumnSpecCellXo::SetColor(TColor value) {
  if (FColorAssigned && value == FColor)
    return;
  FColor = value;
  FColorAssigned = true;
}

TFont* TGridColumnSpecCellXo::Font() {
  if (!FFontAssigned) {
    if (TSpecRowXo* row = GridSpecRow()) {
      TFlagSetter copying(FCopyingFont);
      FFont->Assign(row->Font());
    }
  }
  return FFont.get();
}

void TGridColumnSpecCellXo::Assign(TPersistent* source) {
  auto* cell = dynamic_cast<TGridColumnSpecCellXo*>(source);
  if (!cell) {
    TPersistent::Assign(source);
    return;
  }
  SetText(cell->Text());
  SetColor(cell->Color());
  if (cell->FontAssigned())
    Font()->Assign(cell->Font());
}

TDBLookupGridColumnXo::TDBLookupGridColumnXo(TCollection* collection)
    : TColumnXo(collection), FSpecCell(std::make_unique<TGridColumnSpecCellXo>(this)) {}

TDBLookupGridColumnXo::~TDBLookupGridColumnXo() = default;

// ---------------------------------------------------------------------------
// Construction and properties

TDBLookupGridXo::TDBLookupGridXo(TComponent* owner)
    : TCustomDBGridXo(owner), FKeyValue(Null()), FSpecRow(std::make_unique<TSpecRowXo>(this)) {
  RecreateColumnObjects();
  SetParentColor(false);
  FSpecRow->OnChanged = [this](TObject*) { SpecRowChanged(); };
  SetOptions({dgColLines, dgRowSelect});
  SetOptionsXo(OptionsXo() + TDBGridXoOptions{dghTraceColSizing});
  SetFlat(true);
  SetDrawMemoText(true);
  SetTabStop(false);
  SetVTitleMargin(5);
}

TDBLookupGridXo::~TDBLookupGridXo() = default;

std::unique_ptr<TDBGridColumnsXo> TDBLookupGridXo::CreateColumns() {
  return std::make_unique<TDBGridColumnsXo>(this, CollectionItemClass<TDBLookupGridColumnXo>());
}

std::unique_ptr<TColumnDefValuesXo> TDBLookupGridXo::CreateColumnDefValues() {
  return std::make_unique<TDBLookupGridColumnDefValuesXo>(this);
}

TDataSet* TDBLookupGridXo::ListDataSet() const {
  return DataLink()->DataSet();
}

void TDBLookupGridXo::SetKeyField(const AnsiString& value) {
  if (value == FKeyField)
    return;
  FKeyField = value;
  UpdateListFields();
}

void TDBLookupGridXo::SetListField(const AnsiString& value) {
  if (value == FListField)
    return;
  FListField = value;
  UpdateListFields();
}

void TDBLookupGridXo::SetListSource(TDataSource* value) {
  SetDataSource(value);
}

void TDBLookupGridXo::SetKeyValue(const Variant& value) {
  if (VariantsEqual(value, FKeyValue))
    return;
  FKeyValue = value;
  KeyValueChanged();
}

void TDBLookupGridXo::SetLookupOptions(TDBLookupGridXoOptions value) {
  if (value == FLookupOptions)
    return;
  FLookupOptions = value;
  TDBGridOptions options = Options();
  auto follow = [&](TDBLookupGridXoOption from, TDBGridOption to) {
    if (value.Contains(from))
      options.Include(to);
    else
      options.Exclude(to);
  };
  follow(dlgColumnResizeXo, dgColumnResize);
  follow(dlgColLinesXo, dgColLines);
  follow(dlgRowLinesXo, dgRowLines);
  SetOptions(options);
  TDBGridXoOptions optionsXo = OptionsXo();
  auto followXo = [&](TDBLookupGridXoOption from, TDBGridXoOption to) {
    if (value.Contains(from))
      optionsXo.Include(to);
    else
      optionsXo.Exclude(to);
  };
  followXo(dlgAutoSortMarkingXo, dghAutoSortMarking);
  followXo(dlgMultiSortMarkingXo, dghMultiSortMarking);
  SetOptionsXo(optionsXo);
}

void TDBLookupGridXo::SetShowTitles(bool value) {
  TDBGridOptions options = Options();
  if (value)
    options.Include(dgTitles);
  else
    options.Exclude(dgTitles);
  SetOptions(options);
}

Integer TDBLookupGridXo::GetColumnsWidth() const {
  Integer width = 0;
  const TDBGridColumnsXo& columns = *Columns();
  for (Integer i = 0; i < columns.Count(); ++i) {
    const TColumnXo* column = columns[i];
    if (column->Visible())
      width += AutoFitColWidths() ? column->AutoFitBaseWidth() : column->Width();
    if (Options().Contains(dgColLines))
      width += GridLineWidth();
  }
  return width;
}

// ---------------------------------------------------------------------------
// The list

void TDBLookupGridXo::UpdateListFields() {
  FListActive = false;
  FDisplayField = nullptr;
  FListFields.clear();
  FKeyFields.clear();
  TryFinally(
      [&] {
        if (!DataLink()->Active() || FKeyField.empty())
          return;
        TDataSet* list = ListDataSet();
        GetFieldsArray(list, this, FKeyField, FKeyFields);
        try {
          FListFields = list->GetFieldList(FListField);
        } catch (const Exception&) {
          DatabaseErrorFmt(DBConsts::SFieldNotFound, {FListField}, this);
        }
        if (FListFields.empty())
          FListFields = FKeyFields;
        const bool inRange =
            FListFieldIndex >= 0 && FListFieldIndex < static_cast<Integer>(FListFields.size());
        FDisplayField = FListFields.empty() ? nullptr : FListFields[inRange ? FListFieldIndex : 0];
        FListActive = true;
      },
      [&] {
        // Automatic columns show exactly the list fields.
        if (!Columns()->GetState())
          LayoutChanged();
        if (FListActive)
          KeyValueChanged();
        else
          UpdateRecordPosition();
      });
}

void TDBLookupGridXo::DefineFieldMap() {
  if (Columns()->GetState()) {
    TCustomDBGridXo::DefineFieldMap();
    return;
  }
  DataLink()->SetTolerant(false);
  for (const TField* field : FListFields)
    DataLink()->AddMapping(field->FieldName());
}

void TDBLookupGridXo::GetDatasetFieldList(std::vector<TField*>& list) const {
  list.insert(list.end(), FListFields.begin(), FListFields.end());
}

void TDBLookupGridXo::LinkActive(bool value) {
  TCustomDBGridXo::LinkActive(value);
  UpdateListFields();
}

void TDBLookupGridXo::LayoutChanged() {
  TCustomDBGridXo::LayoutChanged();
}

// ---------------------------------------------------------------------------
// Following the key value

bool TDBLookupGridXo::CanModifyValue() const {
  return FListActive && !ReadOnly();
}

bool TDBLookupGridXo::IsKeyValueValid(const std::vector<TField*>&, const Variant&) const {
  return true;
}

bool TDBLookupGridXo::LocateKeyValue() {
  TLockScope lock(FLockCount);
  const Variant saved = FKeyValue;
  bool found = false;
  try {
    TDataSet* list = ListDataSet();
    found = !VarIsNull(FKeyValue) && list && list->Active() &&
            IsKeyValueValid(FKeyFields, FKeyValue) && list->Locate(FKeyField, FKeyValue, {});
  } catch (...) {
    found = false;
  }
  FKeyValue = saved;
  return found;
}

void TDBLookupGridXo::KeyValueChanged() {
  if (FSpecRow->Visible()) {
    FSpecRowSelected = VariantsEqual(FKeyValue, FSpecRow->Value());
    if (!FSelecting && !FSpecRowSelected && FSpecRow->ShowIfNotInKeyList()) {
      if (LocateKeyValue())
        UpdateRecordPosition();
      else
        FSpecRowSelected = true;  // it stands for every key missing from the list
    }
  } else {
    FSpecRowSelected = false;
  }
  if (!FSelecting && FListActive) {
    TLockScope lock(FLockCount);
    if (LocateKeyValue() || FSpecRowSelected)
      UpdateRecordPosition();
    else
      ListDataSet()->First();
  }
  if (!FDisplayField)
    FDisplayText.clear();
  else if (FSpecRow->Visible() && FSpecRowSelected)
    FDisplayText = FSpecRow->GetCellText(FListFieldIndex);
  else if (DrawMemoText() && IsMemoText(FDisplayField))
    FDisplayText = FDisplayField->AsString();
  else
    FDisplayText = FDisplayField->DisplayText();
  UpdateActive();
  Invalidate();
}

void TDBLookupGridXo::UpdateRecordPosition() {
  if (FListActive) {
    FRecordIndex = DataLink()->ActiveRecord();
    FRecordCount = DataLink()->RecordCount();
  } else {
    FRecordIndex = 0;
    FRecordCount = 0;
  }
}

Variant TDBLookupGridXo::CurrentKey() const {
  return ListDataSet()->FieldValues(FKeyField);
}

bool TDBLookupGridXo::IsKeyRecord() const {
  if (VarIsNull(FKeyValue) || !DataLink()->Active() || FKeyField.empty() || LayoutLocked())
    return false;
  try {
    return VariantsEqual(CurrentKey(), FKeyValue);
  } catch (...) {
    return false;
  }
}

void TDBLookupGridXo::UpdateActive() {
  FRowSelectFocused = false;
  if (!DataLink()->Active() || !HandleAllocated() || ComponentState().Contains(csLoading) ||
      FKeyField.empty())
    return;
  TGridDataLinkXo* link = DataLink();
  const Integer saved = link->ActiveRecord();
  Integer keyRow = -1;
  for (Integer i = 0; i < link->RecordCount() && keyRow < 0; ++i) {
    link->SetActiveRecord(i);
    if (IsKeyRecord())
      keyRow = i;
  }
  link->SetActiveRecord(saved);
  if (keyRow < 0)
    return;
  const Integer row = keyRow + GetTopDataOffset();
  if (row < RowCount()) {
    if (row != Row())
      MoveCurrent(Col(), row, false, false, false);
    FRowSelectFocused = true;
  }
}

void TDBLookupGridXo::DataChanged() {
  TCustomDBGridXo::DataChanged();
  UpdateRecordPosition();
}

void TDBLookupGridXo::UpdateRowCount() {
  if (FUpdatingRowCount) {
    TCustomDBGridXo::UpdateRowCount();
    return;
  }
  TFlagSetter guard(FUpdatingRowCount);
  TCustomDBGridXo::UpdateRowCount();
  UpdateRecordPosition();
}

void TDBLookupGridXo::Scroll(Integer distance) {
  BeginLayout();
  TryFinally([&] { TCustomDBGridXo::Scroll(distance); }, [&] { EndLayout(); });
  UpdateRecordPosition();
}

// ---------------------------------------------------------------------------
// Choosing a record

void TDBLookupGridXo::SelectKeyValue(const Variant& value) {
  SetKeyValue(value);
  UpdateActive();
  Repaint();
  Click();
}

void TDBLookupGridXo::SelectCurrentRecord() {
  TFlagSetter selecting(FSelecting);
  const Variant key = CurrentKey();
  if (!VariantsEqual(key, FKeyValue))
    SelectKeyValue(key);
  FSpecRowSelected = false;
}

void TDBLookupGridXo::SelectSpecRow() {
  TFlagSetter selecting(FSelecting);
  if (!VariantsEqual(FSpecRow->Value(), FKeyValue))
    SelectKeyValue(FSpecRow->Value());
  FSpecRowSelected = true;
}

void TDBLookupGridXo::SpecRowChanged() {
  if (!ComponentState().Contains(csLoading))
    Invalidate();
}
