/*
 * Implements a lookup grid that lists a dataset's records and keeps one key value, plus the popup
 * version that serves as a drop-down list. A choice by key, mouse or typed text ends in
 * SelectKeyValue, which stores the key itself or writes it to the master fields of an edited
 * dataset; KeyValueChanged then finds the record, the display text and the highlighted row.
 * UpdateListFields must have resolved the fields before keys can be located, and the flags
 * FSelecting, FFittingColumns and FUpdatingDataFields stop these paths from re-entering one
 * another. Heights are kept at whole rows, and an optional special row sits above the data.
 */
#include "grid/grid/DBLookupGridsXo.h"

#include <utility>

#include "grid/editors/DabloVCL.h"
#include "grid/grid/DBGridXoRoutines.h"
#include "platform/data/DB.h"
#include "platform/ui/WidgetBridge.h"
#include "platform/ui/WindowPos.h"

namespace {

// Replaces only the horizontal half of a style. With horizontal false, ssBoth becomes ssVertical
// and ssHorizontal becomes ssNone; with it true, ssNone becomes ssHorizontal.
TScrollStyle WithHorzScrollBar(TScrollStyle style, bool horizontal) {
  const bool vertical = style == ssVertical || style == ssBoth;
  if (horizontal)
    return vertical ? ssBoth : ssHorizontal;
  return vertical ? ssVertical : ssNone;
}

bool Contains(const std::vector<TField*>& fields, const TField* field) {
  return std::find(fields.begin(), fields.end(), field) != fields.end();
}

// The data grid's gesture timer, which the lookup grid's tracking uses.
constexpr UINT_PTR kLookupTrackTimerId = 1;

// Ctrl and Alt count here as well as Shift; the wheel handlers ignore the wheel over memory-table
// rows while one of them is held.
bool HasShiftKey(TShiftState shift) {
  return shift.Contains(ssShift) || shift.Contains(ssCtrl) || shift.Contains(ssAlt);
}

bool IsMemoText(const TField* field) {
  const TFieldType type = field->DataType();
  return type == ftMemo || type == ftOraClob || type == ftWideMemo;
}

}  // namespace

// ---------------------------------------------------------------------------
// Special-row cells and columns

TGridColumnSpecCellXo::TGridColumnSpecCellXo(TColumnXo* column)
    : FColumn(column), FFont(std::make_unique<TFont>()) {
  // A change to the font makes it the cell's own, except while Font() is copying the special row's
  // font into it. Without that exception the first read would cut the cell off from the row's
  // font.
  FFont->OnChange = [this](TObject*) {
    if (!FCopyingFont)
      FFontAssigned = true;
  };
}

TGridColumnSpecCellXo::~TGridColumnSpecCellXo() = default;

// Null when the column belongs to some other kind of grid; the getters then fall back to an empty
// text, clWindow or the font as it stands.
TSpecRowXo* TGridColumnSpecCellXo::GridSpecRow() const {
  auto* grid = dynamic_cast<TDBLookupGridXo*>(FColumn->Grid());
  return grid ? grid->SpecRow() : nullptr;
}

// The row's text is looked up by the column's present index, which is why moving a column must
// also move the texts (MoveSpecCellText).
AnsiString TGridColumnSpecCellXo::Text() const {
  if (FTextAssigned)
    return FText;
  const TSpecRowXo* row = GridSpecRow();
  return row ? row->GetCellText(FColumn->Index()) : AnsiString();
}

// The value is compared only once a text has been assigned, so assigning an empty text to a fresh
// cell still counts and hides the row's text.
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

// Until the cell has a font of its own, the row's font is copied in again on each call, so later
// changes to the row show through. The cell keeps ownership, and a caller that changes the
// returned font makes it the cell's own.
TFont* TGridColumnSpecCellXo::Font() const {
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

// Moves a column together with what depends on its position: the special row's texts and, for
// automatic columns, the ListField string and the index of the display field in it.
void TDBLookupGridColumnXo::SetIndex(Integer value) {
  auto* grid = dynamic_cast<TDBLookupGridXo*>(Grid());
  const Integer old = Index();
  // A move to the same place or out of range goes straight to the base, so the code below can rely
  // on both indexes being valid.
  if (!grid || value == old || value < 0 || value >= Collection()->Count()) {
    TColumnXo::SetIndex(value);
    return;
  }
  if (grid->ListActive())
    grid->MoveSpecCellText(old, value);
  // Columns that are not dynamic only change place. Automatic ones are built from ListField, so a
  // move that left the string alone would be lost at the next rebuild.
  if (!TColumnXo::IsDynamic() || !grid->ListActive()) {
    TColumnXo::SetIndex(value);
    return;
  }
  grid->BeginLayout();
  TryFinally(
      [&] {
        Integer display = grid->ListFieldIndex();
        // The index keeps pointing at the same field: take the moved column out, then put it back
        // in. With display 1, moving column 0 to 2 gives 0, and moving column 2 to 0 gives 2.
        if (display == old) {
          display = value;
        } else {
          if (old < display)
            --display;
          if (display >= value)
            ++display;
        }
        {
          TFlagSetter stored(FCountsAsStored);
          TColumnXo::SetIndex(value);
        }
        // The index is set before the names because SetListField runs UpdateListFields, which
        // picks the display field by that index.
        grid->SetListFieldIndex(display);
        AnsiString names;
        const TDBGridColumnsXo& columns = *grid->Columns();
        for (Integer i = 0; i < columns.Count(); ++i)
          names += (i > 0 ? ";" : "") + columns[i]->FieldName();
        grid->SetListField(names);
      },
      [&] { grid->EndLayout(); });
}

void TDBLookupGridColumnXo::SetWidth(Integer value) {
  TFlagSetter stored(FCountsAsStored);
  TColumnXo::SetWidth(value);
}

// ---------------------------------------------------------------------------
// Construction and properties

TDBLookupGridXo::TDBLookupGridXo(TComponent* owner)
    : TCustomDBGridXo(owner), FKeyValue(Null()), FSpecRow(std::make_unique<TSpecRowXo>(this)) {
  // A virtual call made in the base constructor cannot reach this class's CreateColumns, so the
  // column objects are made anew here to get the lookup column type.
  RecreateColumnObjects();
  SetParentColor(false);
  FSpecRow->OnChanged = [this](TObject*) { SpecRowChanged(); };
  SetOptions({dgColLines, dgRowSelect});
  SetOptionsXo(OptionsXo() + TDBGridXoOptions{dghTraceColSizing});
  SetFlat(true);
  SetDrawMemoText(true);
  SetTabStop(false);
  SetVTitleMargin(5);
  FInternalSource = std::make_unique<TDataSource>(nullptr);
  FValueLink = std::make_unique<TLookupGridDataLinkXo>(this);
}

// The internal source goes first, while the grid can still hear of it.
TDBLookupGridXo::~TDBLookupGridXo() {
  // The link's callbacks do nothing without a grid, so it forgets the grid before its source is
  // taken away; otherwise detaching would call UpdateDataFields on a grid being destroyed.
  FValueLink->ForgetGrid();
  FValueLink->SetDataSource(nullptr);
  FInternalSource.reset();
}

std::unique_ptr<TDBGridColumnsXo> TDBLookupGridXo::CreateColumns() {
  return std::make_unique<TDBGridColumnsXo>(this, CollectionItemClass<TDBLookupGridColumnXo>());
}

std::unique_ptr<TColumnDefValuesXo> TDBLookupGridXo::CreateColumnDefValues() {
  return std::make_unique<TDBLookupGridColumnDefValuesXo>(this);
}

TDataSet* TDBLookupGridXo::ListDataSet() const {
  return DataLink()->DataSet();
}

// Raises while a lookup field supplies the key field and the list source. The setters call it
// before comparing values, so even setting the present value raises; SetLookupMode writes
// FKeyField and the data source directly to get past it.
void TDBLookupGridXo::CheckNotFixed() const {
  if (FLookupMode)
    DatabaseError("Property already defined by lookup field", const_cast<TDBLookupGridXo*>(this));
}

// The list must not be a detail of the edited dataset's source.
void TDBLookupGridXo::CheckNotCircular(TDataSource* source) const {
  // A closed list passes, because the link must be active for the test. UpdateListFields makes the
  // same check again once the list opens.
  const TDataSet* list = ListDataSet();
  if (source && DataLink()->Active() && list && list->IsLinkedTo(source))
    DatabaseError(DBConsts::SCircularDataLink, const_cast<TDBLookupGridXo*>(this));
}

void TDBLookupGridXo::SetKeyField(const AnsiString& value) {
  CheckNotFixed();
  if (value == FKeyField)
    return;
  FKeyField = value;
  UpdateListFields();
  FitColumnWidths();
}

// Unlike the key field and the list source, this may be set in lookup mode: the shown fields are
// still the user's choice there.
void TDBLookupGridXo::SetListField(const AnsiString& value) {
  if (value == FListField)
    return;
  FListField = value;
  UpdateListFields();
  FitColumnWidths();
}

void TDBLookupGridXo::SetListSource(TDataSource* value) {
  CheckNotFixed();
  SetDataSource(value);
}

// An equal key does nothing at all, so setting the same key again does not bring the list back to
// its record after scrolling.
void TDBLookupGridXo::SetKeyValue(const Variant& value) {
  if (VariantsEqual(value, FKeyValue))
    return;
  FKeyValue = value;
  KeyValueChanged();
}

// The lookup options are a second view of five data grid options. Only those five are touched, and
// they are gathered in local sets so that each setter runs once with the final result.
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

// The titles take up height of their own, so the window is resized to keep the number of rows as
// it was.
void TDBLookupGridXo::SetShowTitles(bool value) {
  TDBGridOptions options = Options();
  if (value)
    options.Include(dgTitles);
  else
    options.Exclude(dgTitles);
  SetOptions(options);
  SetHeightForRows(FRows);
}

void TDBLookupGridXo::SetUseMultiTitle(bool value) {
  TCustomDBGridXo::SetUseMultiTitle(value);
  SetHeightForRows(FRows);
}

void TDBLookupGridXo::SetAutoFitColWidths(bool value) {
  if (value == FAutoFitColWidths)
    return;
  FAutoFitColWidths = value;
  // Fitted columns need no sideways scrolling, so the horizontal bar goes while fitting is on and
  // comes back when it is off. The height follows, because that bar takes room from the rows.
  SetScrollBars(WithHorzScrollBar(ScrollBars(), !value));
  SetHeightForRows(FRows);
  UpdateVertScrollBar();
  FitColumnWidths();
}

// The data grid fits the columns once and their fitted widths become their
// nominal ones; the data grid's own fitting stays off.
void TDBLookupGridXo::FitColumnWidths() {
  // Fitting changes widths and may resize the window, which leads back here through WM_SIZE. The
  // flag also makes SetBounds and ColWidthsChanged leave their own adjustments out meanwhile.
  if (FFittingColumns)
    return;
  if (FAutoFitColWidths && HandleAllocated()) {
    TFlagSetter guard(FFittingColumns);
    BeginLayout();
    TryFinally(
        [&] {
          TDBGridColumnsXo& columns = *Columns();
          // A column with no base width yet takes its present width as the starting point for the
          // fitting; one that has a base keeps it.
          for (Integer i = 0; i < columns.Count(); ++i)
            if (columns[i]->AutoFitBaseWidth() <= 0)
              columns[i]->SetAutoFitBaseWidth(columns[i]->Width());
          AutoFitColumnWidths();
          for (Integer i = 0; i < columns.Count(); ++i)
            columns[i]->SetAutoFitBaseWidth(columns[i]->Width());
        },
        [&] { EndLayout(); });
  }
  // Runs without fitting too, since the setters that end here count on the height being whole rows
  // afterwards.
  SetHeightForRows(FRows);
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
  // The old state is dropped first and FListActive is set only as the last step, so an early
  // return or an exception leaves the list inactive with no stale display field. The closing block
  // runs in either case.
  FListActive = false;
  FDisplayField = nullptr;
  FListFields.clear();
  FKeyFields.clear();
  TryFinally(
      [&] {
        if (!DataLink()->Active() || FKeyField.empty())
          return;
        TDataSet* list = ListDataSet();
        CheckNotCircular(ValueDataSource());
        GetFieldsArray(list, this, FKeyField, FKeyFields);
        // Any failure to resolve the names is reported as a missing field, naming the whole
        // ListField string.
        try {
          FListFields = list->GetFieldList(FListField);
        } catch (const Exception&) {
          DatabaseErrorFmt(DBConsts::SFieldNotFound, {FListField}, this);
        }
        // FDataFields has exactly one entry in this mode, as UpdateDataFields turns the mode on
        // only then, so front() is valid.
        if (FLookupMode) {
          // The lookup field's result field is shown, first when not listed.
          FDisplayField = list->FieldByName(FDataFields.front()->LookupResultField());
          if (!Contains(FListFields, FDisplayField))
            FListFields.insert(FListFields.begin(), FDisplayField);
        } else {
          // Without a ListField the key fields themselves are shown. An index outside the list
          // falls back to the first field: index 5 with three fields picks field 0.
          if (FListFields.empty())
            FListFields = FKeyFields;
          const bool inRange =
              FListFieldIndex >= 0 && FListFieldIndex < static_cast<Integer>(FListFields.size());
          FDisplayField =
              FListFields.empty() ? nullptr : FListFields[inRange ? FListFieldIndex : 0];
        }
        FListActive = true;
      },
      [&] {
        // Automatic columns show exactly the list fields.
        if (!Columns()->GetState())
          LayoutChanged();
        // A list that has just become active has to find the present key again; an inactive one
        // only resets the record position to zero.
        if (FListActive)
          KeyValueChanged();
        else
          UpdateRecordPosition();
      });
}

// Customised columns are mapped by the base. Automatic ones get one mapping for each list field,
// in the list's order, so fields outside ListField do not appear.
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

// Opening or closing the list dataset arrives here, which makes this the place where the list
// fields are resolved again.
void TDBLookupGridXo::LinkActive(bool value) {
  TCustomDBGridXo::LinkActive(value);
  UpdateListFields();
}

// ---------------------------------------------------------------------------
// Following the key value

bool TDBLookupGridXo::CanModifyValue() const {
  // Without a value source the key is the grid's own and can be changed freely. With one, there
  // must be master fields and they must accept changes, or keys and clicks choose nothing.
  return FListActive && !ReadOnly() &&
         (!ValueDataSource() || (!FMasterFields.empty() && AllFieldsCanModify(FMasterFields)));
}

bool TDBLookupGridXo::IsKeyValueValid(const std::vector<TField*>&, const Variant&) const {
  return true;
}

// Puts the list on the record with the present key and tells whether there is one. Over
// memory-table rows it also centres that record: with a data offset of 1, record 50 and 10 visible
// rows, the top row asked for is 1 + 50 - 1 - 5 = 45.
bool TDBLookupGridXo::LocateKeyValue() {
  TCountSetter lock(FLockCount);
  // The move may run handlers that touch the key, so the key is kept aside and put back whatever
  // the search brings.
  const Variant saved = FKeyValue;
  bool found = false;
  try {
    TDataSet* list = ListDataSet();
    // The cheap tests come first: a null key or a closed list is never searched for. An exception
    // from the search counts as not found.
    found = !VarIsNull(FKeyValue) && list && list->Active() &&
            IsKeyValueValid(FKeyFields, FKeyValue) && list->Locate(FKeyField, FKeyValue, {});
    // Over the memory-table rows the found record comes to the middle.
    if (found && IsMemTableScrolling() && HandleAllocated())
      SetTopRowClamped(GetTopDataOffset() + list->RecNo() - 1 - VisibleRowCount() / 2, false);
  } catch (...) {
    found = false;
  }
  FKeyValue = saved;
  return found;
}

// Brings the grid in line with the present key: whether the special row stands for it, where the
// list is placed, which text is displayed and which row is marked. SetKeyValue calls it after a
// real change, UpdateListFields after the fields were resolved.
void TDBLookupGridXo::KeyValueChanged() {
  if (FSpecRow->Visible()) {
    FSpecRowSelected = VariantsEqual(FKeyValue, FSpecRow->Value());
    // With ShowIfNotInKeyList a key that matches no record selects the special row as well. This
    // is left out during the grid's own choosing, when the current record is known to hold the
    // key.
    if (!FSelecting && !FSpecRowSelected && FSpecRow->ShowIfNotInKeyList()) {
      if (LocateKeyValue())
        UpdateRecordPosition();
      else
        FSpecRowSelected = true;  // it stands for every key missing from the list
    }
  } else {
    FSpecRowSelected = false;
  }
  // While the grid itself chooses, the current record holds the key.
  bool located = FSelecting;
  if (!FSelecting && FListActive) {
    TCountSetter lock(FLockCount);
    // A key found nowhere, with no special row to stand for it, leaves the list on its first
    // record; the text below is then cleared so that this record does not pass for the choice.
    located = LocateKeyValue();
    if (located || FSpecRowSelected)
      UpdateRecordPosition();
    else
      ListDataSet()->First();
  }
  // A key the list lacks has no text: the first record is no choice.
  const bool specRowChosen = FSpecRow->Visible() && FSpecRowSelected;
  if (!FDisplayField || (!located && !specRowChosen))
    FDisplayText.clear();
  else if (specRowChosen)
    FDisplayText = FSpecRow->GetCellText(FListFieldIndex);
  else if (DrawMemoText() && IsMemoText(FDisplayField))
    FDisplayText = FDisplayField->AsString();
  else
    FDisplayText = FDisplayField->DisplayText();
  UpdateActive();
  Invalidate();
}

// The two fields have two meanings. Over memory-table rows they are the zero-based position in the
// whole dataset and its size; otherwise they are the active record's index in the link's buffer
// and the number of buffered records, which the wheel and scroll steps rely on.
void TDBLookupGridXo::UpdateRecordPosition() {
  if (FListActive && IsMemTableScrolling()) {
    FRecordIndex = ListDataSet()->RecNo() - 1;
    FRecordCount = ListDataSet()->RecordCount();
  } else if (FListActive) {
    FRecordIndex = DataLink()->ActiveRecord();
    FRecordCount = DataLink()->RecordCount();
  } else {
    FRecordIndex = 0;
    FRecordCount = 0;
  }
  if (HandleAllocated())
    UpdateVertScrollBar();
}

// The special row lies directly above the first data row, hence the step of one. The bottom never
// comes above the top, even when FRows is 0.
void TDBLookupGridXo::GetDataRect(TRect& rect) {
  const TGridRect box = GetDataBox();
  const Integer top = GetTopDataOffset() - (FSpecRow->Visible() ? 1 : 0);
  const Integer bottom = std::max(top, GetTopDataOffset() + FRows - 1);
  rect = CellBoxRect(box.Left, top, ColCount() - 1, bottom);
}

// Reads the record that is current at the moment, so callers first place the list, or the link's
// active record, on the row they mean.
Variant TDBLookupGridXo::CurrentKey() const {
  return ListDataSet()->FieldValues(FKeyField);
}

// Tells whether the current record holds the key. A locked layout answers no, so UpdateActive
// finds nothing until EndLayout has run; a failed read also answers no, which keeps painting from
// raising.
bool TDBLookupGridXo::IsKeyRecord() const {
  if (VarIsNull(FKeyValue) || !DataLink()->Active() || FKeyField.empty() || LayoutLocked())
    return false;
  try {
    return VariantsEqual(CurrentKey(), FKeyValue);
  } catch (...) {
    return false;
  }
}

// Finds the key's row, moves the cell cursor there and sets FRowSelectFocused. The flag is cleared
// first, so it stays false when the key's record is not among the rows.
void TDBLookupGridXo::UpdateActive() {
  FRowSelectFocused = false;
  if (!DataLink()->Active() || !HandleAllocated() || ComponentState().Contains(csLoading) ||
      FKeyField.empty())
    return;
  TGridDataLinkXo* link = DataLink();
  Integer keyRow = -1;
  if (IsMemTableScrolling()) {
    // Every record has its row; the key's record is the current one.
    if (IsKeyRecord())
      keyRow = ListDataSet()->RecNo() - 1;
  } else {
    // The link's active record is moved over the buffer just to read the keys and is put back
    // afterwards, so the list stays where it was.
    const Integer saved = link->ActiveRecord();
    for (Integer i = 0; i < link->RecordCount() && keyRow < 0; ++i) {
      link->SetActiveRecord(i);
      if (IsKeyRecord())
        keyRow = i;
    }
    link->SetActiveRecord(saved);
  }
  if (keyRow < 0)
    return;
  // A record's row is its index plus the rows above the data: index 3 with an offset of 2 is row
  // 5.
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
  // Updating the record position touches the scroll bar, which can ask for the row count again;
  // such a nested call gets only the base's work.
  if (FUpdatingRowCount) {
    TCustomDBGridXo::UpdateRowCount();
    return;
  }
  TFlagSetter guard(FUpdatingRowCount);
  TCustomDBGridXo::UpdateRowCount();
  UpdateRecordPosition();
}

void TDBLookupGridXo::Scroll(Integer distance) {
  // The layout is released before UpdateRecordPosition and UpdateActive run, as IsKeyRecord
  // refuses to match while it is locked.
  BeginLayout();
  TryFinally([&] { TCustomDBGridXo::Scroll(distance); }, [&] { EndLayout(); });
  UpdateRecordPosition();
  // Under memory-table rows the row follows the list's cursor without the
  // key's mark being checked again.
  if (IsMemTableScrolling())
    UpdateActive();
}

// ---------------------------------------------------------------------------
// Choosing a record

void TDBLookupGridXo::SelectKeyValue(const Variant& value) {
  // Without master fields the key is simply stored. Otherwise it is written to the edited dataset
  // and comes back through RecordChanged and DataRecordChanged. If the link refuses to edit, the
  // key stays as it was, yet the repaint and the Click still follow.
  if (FMasterFields.empty()) {
    SetKeyValue(value);
  } else {
    // The link learns the grid's read-only state just before Edit, so a read-only grid cannot put
    // the dataset into editing.
    FValueLink->SetReadOnly(ReadOnly());
    if (FValueLink->Edit())
      FValueLink->DataSet()->SetFieldValues(FMasterFieldNames, value);
  }
  UpdateActive();
  Repaint();
  Click();
}

// The list must already be on the chosen record. FSelecting tells KeyValueChanged so, which spares
// a search and takes the display text from that record.
void TDBLookupGridXo::SelectCurrentRecord() {
  TFlagSetter selecting(FSelecting);
  const Variant key = CurrentKey();
  if (!VariantsEqual(key, FKeyValue))
    SelectKeyValue(key);
  // Cleared last, because KeyValueChanged sets it when the record's key happens to equal the
  // special row's value.
  FSpecRowSelected = false;
}

// The counterpart of SelectCurrentRecord. The flag is set even when the key does not change, for
// example when both the key and the row's value are null.
void TDBLookupGridXo::SelectSpecRow() {
  TFlagSetter selecting(FSelecting);
  if (!VariantsEqual(FSpecRow->Value(), FKeyValue))
    SelectKeyValue(FSpecRow->Value());
  FSpecRowSelected = true;
}

// ---------------------------------------------------------------------------
// The data side

void TLookupGridDataLinkXo::ActiveChanged() {
  if (FGrid)
    FGrid->UpdateDataFields();
}

void TLookupGridDataLinkXo::LayoutChanged() {
  if (FGrid)
    FGrid->UpdateDataFields();
}

void TLookupGridDataLinkXo::RecordChanged(TField* field) {
  if (FGrid)
    FGrid->DataRecordChanged(field);
}

// The field is passed by reference so that FocusFromField can set it to null and thereby mark the
// request as taken.
void TLookupGridDataLinkXo::FocusControl(TField*& field) {
  if (FGrid)
    FGrid->FocusFromField(field);
}

void TDBLookupGridXo::SetValueDataSource(TDataSource* value) {
  if (value == ValueDataSource())
    return;
  FValueLink->SetDataSource(value);
  // Asks to be told when the source is destroyed; Notification then detaches the link from it.
  if (value)
    value->FreeNotification(this);
  UpdateDataFields();
}

void TDBLookupGridXo::SetDataField(const AnsiString& value) {
  if (value == FDataField)
    return;
  FDataField = value;
  UpdateDataFields();
}

void TDBLookupGridXo::Notification(TComponent* component, TOperation operation) {
  TCustomDBGridXo::Notification(component, operation);
  // The link is made at the end of the constructor, so notifications that come before that find
  // none.
  if (operation == TOperation::opRemove && FValueLink && component == ValueDataSource())
    SetValueDataSource(nullptr);
}

// The data fields and the master fields that take the key value: the key
// fields of a lookup data field, else the data fields themselves.
void TDBLookupGridXo::UpdateDataFields() {
  // SetLookupMode below switches data sources, which can report back here before the new fields
  // are complete.
  if (FUpdatingDataFields)
    return;
  TFlagSetter guard(FUpdatingDataFields);
  FDataFields.clear();
  FMasterFields.clear();
  FMasterFieldNames.clear();
  if (FValueLink->Active() && !FDataField.empty()) {
    CheckNotCircular(ValueDataSource());
    TDataSet* dataSet = FValueLink->DataSet();
    GetFieldsArray(dataSet, this, FDataField, FDataFields);
    // A lookup field holds no value of its own to edit, so the key goes to the fields it depends
    // on. If DataField names a lookup field City whose KeyFields is CityId, the key is read from
    // and written to CityId.
    if (FDataFields.size() == 1 && FDataFields.front()->Lookup())
      GetFieldsArray(dataSet, this, FDataFields.front()->KeyFields(), FMasterFields);
    else
      FMasterFields = FDataFields;
    FMasterFieldNames = JoinFieldNames(FMasterFields);
  }
  // Comes after the fields are resolved, since the mode reads the first data field. A closed value
  // source leaves no data fields, which also ends the mode.
  SetLookupMode(FDataFields.size() == 1 && FDataFields.front()->Lookup());
  DataRecordChanged(nullptr);
}

// In lookup mode the lookup field's dataset is the list, reached through
// the grid's own internal source.
void TDBLookupGridXo::SetLookupMode(bool on) {
  // The mode, the dataset and the key field are in place before the source is switched, because
  // the switch makes UpdateListFields read them.
  if (on) {
    TField* field = FDataFields.front();
    FLookupMode = true;
    FInternalSource->SetDataSet(field->LookupDataSet());
    FKeyField = field->LookupKeyFields();
    // When the internal source is already in use there is no switch to trigger the rebuild, so it
    // is asked for directly.
    if (DataSource() != FInternalSource.get())
      SetDataSource(FInternalSource.get());
    else
      UpdateListFields();
    return;
  }
  // Without this test a grid that was never in lookup mode would lose the list source and key
  // field its user set.
  if (!FLookupMode)
    return;
  FLookupMode = false;
  SetDataSource(nullptr);
  FKeyField.clear();
  FInternalSource->SetDataSet(nullptr);
  FMasterFields = FDataFields;
}

// A null field means that the whole record may have changed. Changes to fields other than the
// master fields are ignored, and with no master fields the key becomes null.
void TDBLookupGridXo::DataRecordChanged(TField* field) {
  if (field && !Contains(FMasterFields, field))
    return;
  if (FMasterFields.empty())
    SetKeyValue(Null());
  else
    SetKeyValue(FValueLink->DataSet()->FieldValues(FMasterFieldNames));
}

void TDBLookupGridXo::FocusFromField(TField*& field) {
  if (!FDataFields.empty() && field == FDataFields.front() && CanFocus()) {
    SetFocus();
    field = nullptr;
  }
}

// The texts are kept as one string parted by semicolons. It is taken apart, the entry moved and
// the string put together again: "A;B;C" with 0 moved to 2 becomes "B;C;A".
void TDBLookupGridXo::MoveSpecCellText(Integer fromIndex, Integer toIndex) {
  if (FSpecRow->CellsText().empty())
    return;
  TStringList texts;
  // The list is made long enough to hold both indexes, because there may be fewer texts than
  // columns and Move needs both entries.
  const Integer count = std::max(FSpecRow->CellCount(), std::max(fromIndex, toIndex) + 1);
  for (Integer i = 0; i < count; ++i)
    texts.Add(FSpecRow->GetCellText(i));
  texts.Move(fromIndex, toIndex);
  AnsiString joined;
  for (Integer i = 0; i < texts.Count(); ++i)
    joined += (i > 0 ? ";" : "") + texts.Strings(i);
  FSpecRow->SetCellsText(joined);
}

void TDBLookupGridXo::SpecRowChanged() {
  if (!ComponentState().Contains(csLoading))
    Invalidate();
  if (OnSpecRowChanged)
    OnSpecRowChanged(this);
}

// ---------------------------------------------------------------------------
// Painting

// Titles, the special row and the data cells, with the key's record and a
// selected special row in the highlight colours.
void TDBLookupGridXo::DrawCell(Integer aCol, Integer aRow, const TRect& rect,
                               TGridDrawState state) {
  TCanvas* canvas = Canvas();
  Integer dataCol = -1;
  Integer dataRow = -1;
  const TCellTypeXo type = GetCellType(aCol, aRow, dataCol, dataRow);
  const TColumnsXoList& columns = VisibleColumns();
  // Stays null for cells without a visible column, such as the indicator; the branches below test
  // it before use.
  TColumnXo* column =
      dataCol >= 0 && dataCol < static_cast<Integer>(columns.size()) ? columns[dataCol] : nullptr;
  TColor background = Color();
  TColor textColor = Font()->Color();
  AnsiString text;
  canvas->Font()->Assign(Font());
  if (type.RowKind == cakTitle) {
    background = FixedColor();
    if (column)
      text = column->Title()->Caption();
  } else if (type.RowKind == cakSubTitle && FSpecRow->Visible()) {
    auto* lookupColumn = dynamic_cast<TDBLookupGridColumnXo*>(column);
    if (lookupColumn) {
      text = lookupColumn->SpecCell()->Text();
      background = lookupColumn->SpecCell()->Color();
      canvas->Font()->Assign(lookupColumn->SpecCell()->Font());
      textColor = canvas->Font()->Color();
    }
    // The selection colours come after the cell's own colour and font, so a selected special row
    // looks the same whatever its cells set.
    if (FSpecRowSelected) {
      background = clHighlight;
      textColor = clHighlightText;
    }
    if (lookupColumn) {
      canvas->Brush()->SetColor(background);
      canvas->Font()->SetColor(textColor);
      WriteCellText(column, canvas, 0, 0, false, false, tlTop, column->Alignment(), text, 2, 2,
                    true, rect);
      return;
    }
  } else if (type.RowKind == cakData && column && DataLink()->Active() &&
             dataRow < GetDataRecordCount()) {
    // Makes this row's record the one being read. It has to live until the cell is drawn, as the
    // display text, IsKeyRecord and the event handlers read from that record.
    TDataRowAccessXo access(this, dataRow);
    text = column->GetDisplayText();
    // The highlight is chosen before GetCellParams, so handlers see it and may change it; the
    // brush takes the background only after they have run.
    if (IsKeyRecord()) {
      background = clHighlight;
      textColor = clHighlightText;
    }
    // The data grid's cell events have their say in the list's cells too.
    canvas->Font()->SetColor(textColor);
    GetCellParams(column, canvas->Font(), state, background);
    canvas->Brush()->SetColor(background);
    WriteCellText(column, canvas, 0, 0, false, false, tlTop, column->Alignment(), text, 2, 2, true,
                  rect);
    DrawColumnCell(rect, dataCol, column, state);
    return;
  } else if (type.ColKind == cakIndicator) {
    background = FixedColor();
  }
  // Titles, indicator cells and rows below the last record end up here and are filled with plain
  // text or none.
  canvas->Brush()->SetColor(background);
  canvas->Font()->SetColor(textColor);
  canvas->TextRect(rect, rect.Left + 2, rect.Top + 2, text);
}

// ---------------------------------------------------------------------------
// Sizing

Integer TDBLookupGridXo::GetBorderHeight() const {
  // What the window adds around the client area, a shown horizontal scroll bar included. It is 0
  // before the window exists, so CreateWnd sets the height again.
  return HandleAllocated() ? Height() - ClientHeight() : 0;
}

Integer TDBLookupGridXo::GetLookupRowHeight() const {
  return DefaultRowHeight() + (Options().Contains(dgRowLines) ? GridLineWidth() : 0);
}

Integer TDBLookupGridXo::GetSpecRowHeight() const {
  return FSpecRow->Visible() ? GetLookupRowHeight() : 0;
}

// The special row counts as one of the subtitle rows, which is how DrawCell meets it as
// cakSubTitle.
Integer TDBLookupGridXo::GetSubTitleRows() const {
  return TCustomDBGridXo::GetSubTitleRows() + (FSpecRow && FSpecRow->Visible() ? 1 : 0);
}

void TDBLookupGridXo::SetBounds(Integer left, Integer top, Integer width, Integer height) {
  // Fitting the columns recreates the window with other scroll bars for a
  // moment; the rows are counted again once it is done.
  if (FFittingColumns) {
    TCustomDBGridXo::SetBounds(left, top, width, height);
    return;
  }
  // Rounds the height down to whole rows and keeps the count in FRows, at least one. With a title
  // of 20, a border of 4 and rows of 17, a height of 130 leaves 106, which is 6 rows, and the
  // window becomes 20 + 4 + 102 = 126 high.
  const Integer titleHeight = Options().Contains(dgTitles) ? RowHeights(0) : 0;
  const Integer rowHeight = std::max(GetLookupRowHeight(), 1);
  FRows = std::max(1, (height - GetBorderHeight() - titleHeight - GetSpecRowHeight()) / rowHeight);
  const Integer snapped = titleHeight + GetBorderHeight() + FRows * rowHeight + GetSpecRowHeight() +
                          (Options().Contains(dgRowLines) ? GridLineWidth() : 0);
  TCustomDBGridXo::SetBounds(left, top, width, snapped);
}

void TDBLookupGridXo::ColWidthsChanged() {
  TCustomDBGridXo::ColWidthsChanged();
  // Only a width dragged by the user goes on from here; widths set by code or by the fitting are
  // left alone.
  if (!ColumnSizingByUser() || !FAutoFitColWidths || FFittingColumns)
    return;
  // The window takes on the width of its columns here, where otherwise the columns would be fitted
  // to the window. The flag keeps that resize from starting a fit that would undo the drag.
  TFlagSetter guard(FFittingColumns);
  Integer width = 0;
  for (Integer i = 0; i < ColCount(); ++i)
    width += ColWidths(i) + (Options().Contains(dgColLines) ? GridLineWidth() : 0);
  SetClientWidth(width);
  TDBGridColumnsXo& columns = *Columns();
  for (Integer i = 0; i < columns.Count(); ++i)
    columns[i]->SetAutoFitBaseWidth(columns[i]->Width());
}

void TDBLookupGridXo::CreateWnd() {
  TCustomDBGridXo::CreateWnd();
  SetHeightForRows(FRows);
}

// The count is held between 1 and 100, so an unset FRows still gives a usable height.
void TDBLookupGridXo::SetHeightForRows(Integer count) {
  SetHeight(ClientHeightForRows(std::clamp<Integer>(count, 1, 100)) + GetBorderHeight());
}

// Must agree with the sum in SetBounds, or setting the height for FRows would change FRows. For
// the example there: 20 + 6 * 17 = 122, and the border of 4 makes the same 126.
Integer TDBLookupGridXo::ClientHeightForRows(Integer count) const {
  const Integer lineWidth = Options().Contains(dgRowLines) ? GridLineWidth() : 0;
  return TitleHeight() + lineWidth + count * (DefaultRowHeight() + lineWidth) + GetSpecRowHeight();
}

// A scroll bar shown or hidden while the size was handled changed the
// client area once more, under the data grid's handling of the first
// change: the vertical bar narrows the client and may bring the horizontal
// bar, which takes height from the rows. The size is handled again, and the
// height made whole rows again, until the bars stay; a few passes settle
// it, as the bars only follow the rows and the width.
void TDBLookupGridXo::RefitRows() {
  if (FFittingColumns || !HandleAllocated())
    return;
  for (Integer pass = 0; pass < 4; ++pass) {
    const bool whole = ClientHeight() == ClientHeightForRows(FRows);
    // Done when the client area holds exactly FRows rows and no further size message came in
    // during the last pass.
    if (whole && !FResizedInside)
      return;
    FResizedInside = false;
    if (!whole) {
      SetHeightForRows(FRows);
    } else {
      // The rows fit but a nested size change was seen, so the base handles the present client
      // size once more. It is called directly, as this class's WndProc would only note another
      // nested change.
      TMessage size{WM_SIZE, 0, MakeLParam(ClientWidth(), ClientHeight())};
      TCustomDBGridXo::WndProc(size);
    }
  }
}

// ---------------------------------------------------------------------------
// Keys, type-ahead and choosing by the mouse

void TDBLookupGridXo::StepBy(Integer distance) {
  TCountSetter lock(FLockCount);
  FSearchText.clear();
  TDataSet* list = ListDataSet();
  // Going up from the first record, or while the special row is chosen, ends on the special row;
  // the list goes to its start so that the next step down begins there.
  if (distance < 0 && FSpecRow->Visible() && (FSpecRowSelected || list->Bof())) {
    SelectSpecRow();
    list->First();
    return;
  }
  if (distance > 0 && FSpecRowSelected && FSpecRow->Visible()) {
    list->First();
    SelectCurrentRecord();
    return;
  }
  // Scrolling moves the list away from the key without changing it, so the step starts from the
  // key's record again. If there is none, distance 0 chooses the record that KeyValueChanged left
  // current.
  if (!IsMemTableScrolling() && !LocateKeyValue()) {
    KeyValueChanged();
    distance = 0;
  }
  const Integer moved = list->MoveBy(distance);
  // A dataset may stand on its first record without reporting Bof until a move up fails. A move of
  // 0 shows that case, and the special row is taken then.
  if (distance < 0 && moved == 0 && FSpecRow->Visible() && !FSpecRowSelected) {
    SelectSpecRow();
    return;
  }
  SelectCurrentRecord();
}

// Arrow and page keys choose records instead of moving a cell cursor. Keys handled here are set to
// 0 so that nothing later acts on them; a grid that cannot change its value leaves the key to the
// base.
void TDBLookupGridXo::KeyDown(Word& key, TShiftState shift) {
  if (!CanModifyValue()) {
    TCustomDBGridXo::KeyDown(key, shift);
    return;
  }
  const bool horzBarShown = HandleAllocated() && WindowHandle()->ScrollBarShown(SB_HORZ);
  Integer step = 0;
  switch (key) {
    case VK_PRIOR:
      step = -std::max(VisibleRowCount(), 1);
      break;
    case VK_NEXT:
      step = std::max(VisibleRowCount(), 1);
      break;
    case VK_UP:
      step = -1;
      break;
    case VK_DOWN:
      step = 1;
      break;
    case VK_LEFT:
    case VK_RIGHT:
      // Left and right scroll sideways while the horizontal bar is shown; without it they step one
      // record up or down.
      if (horzBarShown) {
        TCustomDBGridXo::KeyDown(key, shift);
        return;
      }
      step = key == VK_LEFT ? -1 : 1;
      break;
    case VK_HOME:
    case VK_END: {
      TCountSetter lock(FLockCount);
      FSearchText.clear();
      if (key == VK_HOME)
        ListDataSet()->First();
      else
        ListDataSet()->Last();
      SelectCurrentRecord();
      key = 0;
      return;
    }
    default:
      TCustomDBGridXo::KeyDown(key, shift);
      return;
  }
  StepBy(step);
  key = 0;
}

// Scrolls one record and leaves the key alone. With 7 buffered records and the active one at index
// 2, the move is 5, to index 7, just past the buffer, so the window shifts by one. The result is
// true even when nothing moves, so the wheel message counts as handled.
bool TDBLookupGridXo::DoMouseWheelDown(TShiftState shift, TPoint mousePos) {
  TCountSetter lock(FLockCount);
  if (IsMemTableScrolling()) {
    if (!HasShiftKey(shift))
      TCustomDBGridXo::DoMouseWheelDown(shift, mousePos);
  } else if (DataLink()->Active()) {
    ListDataSet()->MoveBy(FRecordCount - FRecordIndex);
  }
  return true;
}

bool TDBLookupGridXo::DoMouseWheelUp(TShiftState shift, TPoint mousePos) {
  TCountSetter lock(FLockCount);
  if (IsMemTableScrolling()) {
    if (!HasShiftKey(shift))
      TCustomDBGridXo::DoMouseWheelUp(shift, mousePos);
  } else if (DataLink()->Active()) {
    // The mirror of the step down: from index 2 a move of -3 reaches the record just before the
    // buffer.
    ListDataSet()->MoveBy(-(FRecordIndex + 1));
  }
  return true;
}

// Type-ahead: adds the key to the text typed so far and chooses the first record whose display
// field begins with it, in either case. Only string fields that are stored or calculated in the
// list can be searched.
void TDBLookupGridXo::IncrementalSearchKey(char key) {
  static Cardinal lastTick = 0;
  if (!FDisplayField)
    return;
  const TFieldKind kind = FDisplayField->FieldKind();
  const TFieldType type = FDisplayField->DataType();
  if ((kind != TFieldKind::fkData && kind != TFieldKind::fkCalculated &&
       kind != TFieldKind::fkInternalCalc) ||
      (type != ftString && type != ftWideString))
    return;
  if (key == '\b' || key == 27) {
    FSearchText.clear();
    return;
  }
  // The cast matters where char is signed: letters above 127 would be negative and be dropped
  // along with the control characters.
  if (static_cast<unsigned char>(key) < 32 || !CanModifyValue())
    return;
  const Cardinal now = TickCountXo();
  // A pause of more than 2000 ticks begins a new text. The unsigned difference stays right when
  // the tick counter wraps around.
  if (now - lastTick > 2000)
    FSearchText.clear();
  lastTick = now;
  if (FSearchText.size() >= 32)
    return;
  const AnsiString text = FSearchText + key;
  TCountSetter lock(FLockCount);
  try {
    TDataSet* list = ListDataSet();
    // The longer text is kept only if it finds a record. After "be", a letter with no match is
    // dropped, and the next key is again added to "be".
    if (list->Locate(FDisplayField->FieldName(), Variant(text),
                     {loCaseInsensitive, loPartialKey})) {
      SelectKeyValue(CurrentKey());
      FSearchText = text;
    }
  } catch (const Exception&) {
    FSearchText = text;
  }
}

// ---------------------------------------------------------------------------
// The vertical scroll bar

void TDBLookupGridXo::UpdateVertScrollBar() {
  if (IsMemTableScrolling()) {
    TCustomDBGridXo::UpdateVertScrollBar();
    return;
  }
  if (!HandleAllocated())
    return;
  Integer maxPos = 2;
  Integer page = 0;
  Integer pos = 0;
  TDataSet* list = ListDataSet();
  if (FListActive && list) {
    const Integer rows = GetVisibleDataRowCount();
    if (list->IsSequenced()) {
      // The page is the number of visible rows and the range ends at the record count less one.
      // With 5 rows, 6 records give 5 + 1 > 5 and the bar is shown; 5 records hide it.
      page = rows;
      maxPos = std::max<Integer>(list->RecordCount() - 1, 0);
      const TDataSetState state = list->State();
      // The thumb stands for the first buffered record, counted from 0: record 12 at buffer index
      // 3 means that record 9 is on top, position 8.
      if (state == dsInactive || state == dsBrowse || state == dsEdit)
        pos = std::max<Integer>(list->RecNo() - DataLink()->ActiveRecord() - 1, 0);
    } else if (rows == DataLink()->RecordCount()) {
      // Without record numbers the bar knows only start, middle and end, at 0, 2 and 4.
      // ScrollMessage reads the stops between them, 1 and 3, as a page up and a page down.
      maxPos = 4;
      pos = list->Bof() ? 0 : list->Eof() ? 4 : 2;
    } else {
      // The buffer is not full, so the whole list is in view and there is nothing to scroll.
      maxPos = 0;
    }
  }
  const HWND handle = WindowHandle();
  TScrollInfo current;
  current.fMask = SIF_ALL;
  GetScrollInfo(handle, SB_VERT, current);
  // The bar is written only when something differs, as this runs after each scroll and data change
  // and would otherwise redraw it for nothing.
  if (current.nMin != 0 || current.nMax != maxPos || current.nPage != static_cast<UINT>(page) ||
      current.nPos != pos) {
    TScrollInfo info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = maxPos;
    info.nPage = static_cast<UINT>(page);
    info.nPos = pos;
    SetScrollInfo(handle, SB_VERT, info, true);
  }
  // The bar is the grid's own, as the data grid's is: the core's scroll
  // style only covers the horizontal bar.
  const bool show = VertScrollBar()->Visible() && (page > 0 ? maxPos + 1 > page : maxPos > 0);
  // Showing or hiding the bar changes the client area and sends another WM_SIZE, so it is done
  // only on a real change.
  if (handle->ScrollBarShown(SB_VERT) != show)
    ShowScrollBar(handle, SB_VERT, show);
}

// Lines and pages scroll the buffered window; the key value stays.
void TDBLookupGridXo::ScrollMessage(Word code, Integer position) {
  TCountSetter lock(FLockCount);
  FSearchText.clear();
  TDataSet* list = ListDataSet();
  if (!FListActive || !list)
    return;
  switch (code) {
    case SB_LINEUP:
      list->MoveBy(-(FRecordIndex + 1));
      break;
    case SB_LINEDOWN:
      list->MoveBy(FRecordCount - FRecordIndex);
      break;
    case SB_PAGEUP:
      // Moves by a page less one record, so one row stays in view. With 7 buffered and index 2,
      // the move of -8 ends 6 above the first row; the page down below moves 10, which ends 6
      // below the last.
      list->MoveBy(-FRecordIndex - FRecordCount + 1);
      break;
    case SB_PAGEDOWN:
      list->MoveBy(2 * FRecordCount - FRecordIndex - 2);
      break;
    case SB_THUMBPOSITION:
      if (position == 0)
        list->First();
      else if (position == 1)
        ScrollMessage(SB_PAGEUP, 0);
      else if (position == 3)
        ScrollMessage(SB_PAGEDOWN, 0);
      else if (position == 4)
        list->Last();
      break;
    case SB_THUMBTRACK:
      if (list->IsSequenced()) {
        // The first buffered record becomes record position + 1.
        TGridDataLinkXo* link = DataLink();
        const Integer saved = link->ActiveRecord();
        // RecNo answers for the link's active record, so the first buffered one is made active
        // just for the reading.
        link->SetActiveRecord(0);
        const Integer first = list->RecNo();
        link->SetActiveRecord(saved);
        list->MoveBy(position + 1 - first);
      }
      break;
    case SB_TOP:
      list->First();
      break;
    case SB_BOTTOM:
      list->Last();
      break;
    default:
      break;
  }
}

void TDBLookupGridXo::WndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_VSCROLL:
      if (IsMemTableScrolling())
        break;
      ScrollMessage(LoWord(message.WParam), static_cast<SmallInt>(HiWord(message.WParam)));
      return;
    case WM_TIMER:
      // The timer's number is shared with the data grid's own gestures, so it is taken over only
      // while a lookup press is being tracked.
      if (FLookupTracking && message.WParam == kLookupTrackTimerId) {
        ColsSelectingAutoScroll();
        return;
      }
      break;
    case WM_SETFOCUS:
      FSearchText.clear();
      break;
    case WM_SIZE: {
      // A size message sent while an outer one is being handled is passed on and noted; RefitRows,
      // run by the outer one, sees the note and goes round again.
      if (FSizeDepth > 0) {
        FResizedInside = true;
        TCustomDBGridXo::WndProc(message);
        return;
      }
      TCountSetter depth(FSizeDepth);
      FResizedInside = false;
      // A new width is shared among the columns again.
      TCustomDBGridXo::WndProc(message);
      // Only a new width calls for fitting. The width is stored before the fit, so a size message
      // with the same width does not start another.
      if (FAutoFitColWidths && !FFittingColumns && LoWord(message.LParam) != FFittedWidth) {
        FFittedWidth = LoWord(message.LParam);
        FitColumnWidths();
      }
      RefitRows();
      return;
    }
    default:
      break;
  }
  TCustomDBGridXo::WndProc(message);
}

// ---------------------------------------------------------------------------
// The mouse

Integer TDBLookupGridXo::TitleHeight() const {
  return Options().Contains(dgTitles) ? RowHeights(0) : 0;
}

void TDBLookupGridXo::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  const TGridCoord cell = CellAtPos(x, y);
  // Presses on the titles or outside the cells keep the data grid's own behaviour, such as sizing
  // columns.
  if (y < TitleHeight() || cell.X < 0 || cell.Y < 0) {
    TCustomDBGridXo::MouseDown(button, shift, x, y);
    return;
  }
  // The base is not called for presses in the list, so the event has to be raised here.
  if (OnMouseDown)
    OnMouseDown(this, button, shift, x, y);
  if (button != mbLeft)
    return;
  FSearchText.clear();
  if (CanFocus() && !Focused()) {
    SetFocus();
    if (!Focused())
      return;
  }
  if (!CanModifyValue())
    return;
  const Integer rowHeight = std::max(GetLookupRowHeight(), 1);
  // The control's message handling has reported the double click.
  const Integer pointerRecord =
      IsMemTableScrolling() ? cell.Y - GetTopDataOffset() : (y - TitleHeight()) / rowHeight;
  // The second press of a double click on the current record starts no new tracking, since that
  // record is already chosen.
  if (shift.Contains(ssDouble) && pointerRecord == FRecordIndex)
    return;
  // The capture keeps mouse moves coming when the pointer leaves the window, and scrolling past
  // the edges depends on those positions.
  SetMouseCapture(true);
  FLookupTracking = true;
  FTrackY = y;
  SelectRowAt(x, y);
}

void TDBLookupGridXo::MouseMove(TShiftState shift, Integer x, Integer y) {
  if (!FLookupTracking) {
    TCustomDBGridXo::MouseMove(shift, x, y);
    return;
  }
  SelectRowAt(x, y);
  FTrackY = y;
  ColsSelectingAutoScroll();
  if (OnMouseMove)
    OnMouseMove(this, shift, x, y);
}

void TDBLookupGridXo::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (!FLookupTracking) {
    TCustomDBGridXo::MouseUp(button, shift, x, y);
    return;
  }
  // Tracking ends before the last selection, so neither the timer nor the capture outlives the
  // press. A release above the list keeps the record chosen last.
  StopLookupTracking();
  if (y >= TitleHeight())
    SelectRowAt(x, y);
  if (OnMouseUp)
    OnMouseUp(this, button, shift, x, y);
}

void TDBLookupGridXo::StopLookupTracking() {
  FLookupTracking = false;
  StopTimer();
  SetMouseCapture(false);
}

void TDBLookupGridXo::ColsSelectingAutoScroll() {
  if (!FLookupTracking) {
    TCustomDBGridXo::ColsSelectingAutoScroll();
    return;
  }
  TCountSetter lock(FLockCount);
  Integer direction = 0;
  Integer distance = 0;
  // How far the pointer is beyond the edge sets the speed; inside the window the distance is 0 and
  // the timer stops.
  if (FTrackY < 0) {
    direction = -1;
    distance = -FTrackY;
  } else if (FTrackY >= ClientHeight()) {
    direction = 1;
    distance = FTrackY - ClientHeight() + 1;
  }
  if (direction == 0 || !FListActive) {
    StopTimer();
    return;
  }
  TDataSet* list = ListDataSet();
  if (direction < 0 && list->Bof() && FSpecRow->Visible())
    SelectSpecRow();
  else if (list->MoveBy(direction) != 0)
    SelectCurrentRecord();
  // The further out, the shorter the wait: 4 pixels give 200 - 60 = 140, and from 14 pixels on the
  // result would be negative and is held at 0.
  StartTimer(std::max(0, 200 - 15 * distance));
}

// Chooses what lies under a point: nothing on the titles, the special row, or a record. A point
// below the window counts as its last line, and the empty area under the records changes nothing.
void TDBLookupGridXo::SelectRowAt(Integer x, Integer y) {
  TCountSetter lock(FLockCount);
  const Integer titleHeight = Options().Contains(dgTitles) ? RowHeights(0) : 0;
  if (y < titleHeight)
    return;
  if (FSpecRow->Visible() && y < titleHeight + GetSpecRowHeight()) {
    SelectSpecRow();
    return;
  }
  y = std::min(y, ClientHeight() - 1);
  const TGridCoord cell = CellAtPos(x, y);
  const TGridRect box = GetDataBox();
  if (cell.Y < box.Top || cell.Y > box.Bottom || !DataLink()->Active())
    return;
  // Under memory-table rows every record has its row and the link's active
  // record is not the list's position.
  const Integer current =
      IsMemTableScrolling() ? ListDataSet()->RecNo() - 1 : DataLink()->ActiveRecord();
  // The move is the difference between the pointed row and the current one: grid row 4 with an
  // offset of 1 and current index 1 moves 4 - 1 - 1 = 2 down.
  ListDataSet()->MoveBy(cell.Y - GetTopDataOffset() - current);
  SelectCurrentRecord();
}

// ---------------------------------------------------------------------------
// The drop-down window

TPopupDataGridXo::TPopupDataGridXo(TComponent* owner) : TDBLookupGridXo(owner) {
  // The grid owns the grip as its component, which is why a plain new is enough here.
  FSizeGrip = new TSizeGripXo(this);
  FSizeGrip->SetParent(this);
  FSizeGrip->SetTriangleWindow(true);
  // Only the user's sizing counts (the grip, a column's edge): the window
  // system sizes the shown list again while it settles.
  FSizeGrip->OnParentResized = [this](TObject*) { FResized = true; };
  SetShowHint(true);
  SetVisible(false);
  Constraints()->SetMinWidth(GetSystemMetrics(SM_CXVSCROLL));
  Constraints()->SetMinHeight(GetSystemMetrics(SM_CYHSCROLL));
  // The columns are fitted into the drop-down's width, so it never scrolls
  // sideways.
  SetScrollBars(ssVertical);
}

// Turns the child window into a topmost popup without a parent window, so that the list is not
// clipped by the form it drops from.
void TPopupDataGridXo::CreateParams(TCreateParams& params) {
  TDBLookupGridXo::CreateParams(params);
  params.Style = (params.Style & ~WS_CHILD) | WS_POPUP | WS_CLIPCHILDREN;
  if (!Ctl3D())
    params.Style |= WS_BORDER;
  params.ExStyle = (params.ExStyle & ~WS_EX_CLIENTEDGE) | WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
  params.WindowClass.style |= CS_SAVEBITS;
  params.WndParent = nullptr;
}

// Reports a new key only while FUserAction is set, that is during this class's own key and mouse
// handling; keys set by ShowDropDown or by code stay silent.
void TPopupDataGridXo::KeyValueChanged() {
  TDBLookupGridXo::KeyValueChanged();
  if (FUserAction && OnKeyValueChangedByUser)
    OnKeyValueChangedByUser(this);
}

void TPopupDataGridXo::KeyDown(Word& key, TShiftState shift) {
  TFlagSetter action(FUserAction);
  TDBLookupGridXo::KeyDown(key, shift);
}

void TPopupDataGridXo::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TFlagSetter action(FUserAction);
  // A press on the titles sizes or moves columns as in the data grid.
  if (y < PopupTitleHeight()) {
    TDBLookupGridXo::MouseDown(button, shift, x, y);
    return;
  }
  // Remembered for MouseUp: only a press that began in the list may close it, so the release of a
  // click made elsewhere leaves it open.
  FMouseDownInList = true;
  TDBLookupGridXo::MouseDown(button, shift, x, y);
}

// Without a button the row under the pointer follows it; a press in the
// list tracks (and scrolls past the edges) as in the lookup grid.
void TPopupDataGridXo::MouseMove(TShiftState shift, Integer x, Integer y) {
  TFlagSetter action(FUserAction);
  const bool buttonDown =
      shift.Contains(ssLeft) || shift.Contains(ssRight) || shift.Contains(ssMiddle);
  // Hovering chooses rows only within the client area and with no button down; a read-only list
  // does not follow the pointer.
  if (!buttonDown && !ReadOnly() && x >= 0 && y >= 0 && x < ClientWidth() && y < ClientHeight())
    SelectRowAt(x, y);
  TDBLookupGridXo::MouseMove(shift, x, y);
}

void TPopupDataGridXo::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  // Read before the base handles the release, since that may end the sizing or moving and reset
  // the state.
  const bool sizingOrMoving = GridState() != gsNormal;
  TDBLookupGridXo::MouseUp(button, shift, x, y);
  const bool pressedInList = std::exchange(FMouseDownInList, false);
  if (sizingOrMoving || !pressedInList)
    return;
  if (!OnCloseUpByMouse)
    return;
  // A release outside the window closes the list without a choice, which the false says.
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) {
    OnCloseUpByMouse(this, false);
    return;
  }
  const TGridCoord cell = CellAtPos(x, y);
  const Integer top = GetTopDataOffset();
  // Only the special row or a real record counts as a choice. A release on the titles or on the
  // empty area below the records leaves the list open.
  const bool onSpecRow = SpecRow()->Visible() && cell.Y == top - 1;
  const bool onRecord = cell.Y >= top && cell.Y - top < DataLink()->RecordCount();
  if (y >= PopupTitleHeight() && cell.X >= 0 && (onSpecRow || onRecord))
    OnCloseUpByMouse(this, true);
}

Integer TPopupDataGridXo::PopupTitleHeight() const {
  return Options().Contains(dgTitles) ? RowHeights(0) : 0;
}

// The window never takes activation: the platform shows popups that way.
void TPopupDataGridXo::WndProc(TMessage& message) {
  // A press outside, the focus going elsewhere or a modal form closes the
  // shown list without a choice. The owner's own close-up sends this to the
  // window holding the mouse capture: that list is closing already.
  const bool cancelled = message.Msg == WM_CANCELMODE && Visible() && !MouseCapture();
  TDBLookupGridXo::WndProc(message);
  if (cancelled && OnCloseUpByMouse)
    OnCloseUpByMouse(this, false);
  if (message.Msg == WM_SIZE) {
    FSizeGrip->UpdatePosition();
    // A size change during the user's key or mouse handling counts as the user's own sizing;
    // others leave FResized alone.
    if (FUserAction)
      FResized = true;
  }
}

void TPopupDataGridXo::ShowDropDown(const TLookupDropDownRequestXo& request) {
  // The old key goes first, so the list is not searched for it while the source and the fields
  // change.
  SetKeyValue(Null());
  SetSpecRow(request.SpecRow);
  SetColor(request.Color);
  if (request.Font)
    Font()->Assign(request.Font);
  SetShowTitles(request.ShowTitles);
  SetUseMultiTitle(request.UseMultiTitle);
  SetReadOnly(request.ReadOnly);
  SetListFieldIndex(request.ListFieldIndex);
  SetListSource(request.ListSource);
  SetKeyField(request.KeyField);
  SetListField(request.ListField);
  SetHeightForRows(request.Rows);
  TControl* host = request.Host;
  Integer width = request.Width;
  // -1 asks for the width of the columns, 0 or another negative value for the host's width. The
  // result is never narrower than the host: columns of 162 under a host of 200 give 200.
  if (width == -1) {
    SetClientWidth(GetColumnsWidth());
    width = Width();
  } else if (width <= 0) {
    width = host->Width();
  }
  SetWidth(std::max(width, host->Width()));
  // The key comes after the source and the fields, as it can be located only in an active list,
  // and the fitting comes after the width it has to fill.
  SetKeyValue(request.KeyValue);
  SetAutoFitColWidths(request.AutoFitColWidths);
  const TPoint p = CalcDropDownPositionForControl(host, this, request.Align);
  // Shown without activation, so the focus stays where the user was typing.
  SetWindowPos(Handle(), HWND_TOPMOST, p.X, p.Y, 0, 0,
               SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  SetVisible(true);
  FSizeGrip->ShowGrip(request.Sizable);
  // Showing the window and fitting the columns may have changed its borders, so the height is set
  // again. FResized is cleared last, because the sizing done here is not the user's.
  SetHeightForRows(request.Rows);
  FResized = false;
}

void TPopupDataGridXo::SetColumnMovedHandler(std::function<void()> handler) {
  if (handler)
    OnColumnMoved = [handler](TObject*, Integer, Integer) { handler(); };
  else
    OnColumnMoved = nullptr;
}

void TPopupDataGridXo::HideDropDown() {
  if (HandleAllocated())
    ShowWindow(Handle(), SW_HIDE);
  SetVisible(false);
  // SetAutoFitColWidths does nothing when the value is unchanged, so it is switched off here to
  // make the next ShowDropDown fit its columns afresh.
  SetAutoFitColWidths(false);
  // Letting go of the source keeps the hidden list from following the dataset.
  SetListSource(nullptr);
}

// A factory that is already set is kept, so calling this again does no harm.
void InstallLookupDropDownGrid() {
  if (!LookupDropDownFactory)
    LookupDropDownFactory = [](TComponent* owner) -> ILookupDropDownXo* {
      // Without a parent: the platform knows it as a popup then, which a
      // press elsewhere cancels.
      auto* grid = new TPopupDataGridXo(owner);
      grid->SetCtl3D(true);
      return grid;
    };
}

namespace {

// The factory has to be in place before the combo is asked for its grid. The cast is to a
// reference, so a grid of another type raises std::bad_cast instead of giving a null pointer.
TPopupDataGridXo* ComboDropDownGrid(TCustomDBLookupComboboxXo* combo) {
  InstallLookupDropDownGrid();
  return &dynamic_cast<TPopupDataGridXo&>(*combo->GetLookupGrid());
}

}  // namespace

// Like the functions after it, returns the event of the combo's drop-down grid by reference, so a
// handler can be assigned to it before the list is first shown.
TCheckTitleXoBtnEvent& OnDropDownBoxCheckButton(TCustomDBLookupComboboxXo* combo) {
  return ComboDropDownGrid(combo)->OnCheckButton;
}

TDrawColumnXoCellEvent& OnDropDownBoxDrawColumnCell(TCustomDBLookupComboboxXo* combo) {
  return ComboDropDownGrid(combo)->OnDrawColumnCell;
}

TGetCellXoParamsEvent& OnDropDownBoxGetCellParams(TCustomDBLookupComboboxXo* combo) {
  return ComboDropDownGrid(combo)->OnGetCellParams;
}

TNotifyEvent& OnDropDownBoxSortMarkingChanged(TCustomDBLookupComboboxXo* combo) {
  return ComboDropDownGrid(combo)->OnSortMarkingChanged;
}

TTitleXoClickEvent& OnDropDownBoxTitleBtnClick(TCustomDBLookupComboboxXo* combo) {
  return ComboDropDownGrid(combo)->OnTitleBtnClick;
}

// --- Published properties ------------------------------------------------------------------

[[maybe_unused]] const bool kTGridColumnSpecCellXoProperties =
    RegisterProperties<TGridColumnSpecCellXo>(
        Property("Text", &TGridColumnSpecCellXo::Text, &TGridColumnSpecCellXo::SetText)
            .Stored(&TGridColumnSpecCellXo::TextAssigned),
        Property("Color", &TGridColumnSpecCellXo::Color, &TGridColumnSpecCellXo::SetColor)
            .TypeName("TColor")
            .Stored(&TGridColumnSpecCellXo::ColorAssigned),
        Property("Font", &TGridColumnSpecCellXo::Font)
            .Stored(&TGridColumnSpecCellXo::FontAssigned));

[[maybe_unused]] const bool kTDBLookupGridColumnXoProperties =
    RegisterProperties<TDBLookupGridColumnXo>(Property("SpecCell", &TDBLookupGridColumnXo::SpecCell,
                                                       &TDBLookupGridColumnXo::SetSpecCell));
