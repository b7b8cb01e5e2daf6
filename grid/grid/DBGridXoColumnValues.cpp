// What a column of the data grid shows for the current record and how a
// new value gets into its field: display and value texts, edit masks,
// images, check boxes, stepping to the next value, the modification test
// and the write-back; and the fitting of column widths to their contents.
#include <cmath>

#include "grid/editors/ButtonPainting.h"
#include "grid/editors/DabloVCL.h"
#include "grid/editors/ToolCtrlsXo.h"
#include "grid/grid/DBGridXo.h"
#include "grid/grid/DBGridXoDrawing.h"
#include "platform/data/FieldTypes.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/DrawText.h"
#include "platform/ui/Themes.h"

namespace {

bool IsMemoType(TFieldType type) {
  return type == ftMemo || type == ftOraClob || type == ftWideMemo;
}

// The types whose value a check box reads as 1 (checked) or other.
bool IsCheckNumberType(TFieldType type) {
  return type == ftSmallint || type == ftInteger || type == ftFloat || type == ftCurrency ||
         type == ftBCD || type == ftFMTBcd;
}

// The types whose value steps by the column's Increment.
bool IsStepNumberType(TFieldType type) {
  return type == ftSmallint || type == ftInteger || type == ftWord || type == ftFloat ||
         type == ftCurrency || type == ftBCD || type == ftFMTBcd;
}

// Item index of a ";"-separated list, trimmed.
AnsiString FirstListItem(const AnsiString& list) {
  // Takes the text before the first semicolon: "Yes;Y" gives "Yes", and a list without a semicolon
  // counts as one item.
  const auto end = list.find(';');
  return Trim(end == AnsiString::npos ? list : list.substr(0, end));
}

// The field that a change of the column goes into: the first key field of
// a lookup field, else the field itself; nullptr when it cannot change.
TField* ModifiableField(TField* field) {
  if (!field || !field->CanModify())
    return nullptr;
  if (!field->Lookup())
    return field;
  if (field->KeyFields().empty())
    return nullptr;
  // A lookup value is written to its key fields together, so one key that cannot be modified rules
  // out the change, even though only the first key is returned.
  const std::vector<TField*> keys = field->DataSet()->GetFieldList(field->KeyFields());
  for (TField* key : keys)
    if (!key->CanModify())
      return nullptr;
  return keys.empty() ? nullptr : keys.front();
}

// The place of the field's value in a key or pick list: a fixed-width text
// column gives its values back padded with blanks, and the list holds them
// as written, trimmed.
Integer ListIndexOfValue(TStrings* list, const TField* field) {
  const AnsiString text = field->Text();
  // The exact text is tried first, so an entry that itself ends in blanks still matches; only then
  // does "AB  " find "AB". The result is negative when neither is listed.
  const Integer exact = list->IndexOf(text);
  return exact >= 0 ? exact : list->IndexOf(TrimRight(text));
}

}  // namespace

// ---------------------------------------------------------------------------
// Unit routines

AnsiString FormatFieldText(const TField* field, const AnsiString& format) {
  if (format.empty())
    return field->DisplayText();
  // Tested before the conversions below, so that a null shows as empty text and not as a formatted
  // number or date. An explicit format serves number and date or time fields; other fields give
  // empty text.
  if (field->IsNull())
    return AnsiString();
  if (dynamic_cast<const TNumericField*>(field))
    return FormatFloat(format, static_cast<Extended>(field->AsFloat()));
  if (dynamic_cast<const TDateTimeField*>(field) || dynamic_cast<const TSQLTimeStampField*>(field))
    return FormatDateTime(format, field->AsDateTime());
  return AnsiString();
}

// Judges by the field's current value without searching the lookup dataset, which only has to be
// open.
bool IsLookupValueFound(const TField* field) {
  const TDataSet* lookup = field->LookupDataSet();
  return lookup && lookup->Active() && !field->IsNull();
}

bool ValueListContains(const AnsiString& list, const AnsiString& text) {
  if (list.empty() && text.empty())
    return true;
  // A trailing semicolon stands for the empty value: "Y;" matches both "Y" and an empty text. The
  // loop below skips empty items, so this is tested beforehand.
  if (!list.empty() && list.back() == ';' && text.empty())
    return true;
  size_t start = 0;
  // For "Y;N" the start runs 0, 2, 4 and the loop ends because 4 exceeds the size of 3. A start
  // equal to the size, as after a trailing semicolon, is still a valid substr position and gives
  // an empty item.
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == AnsiString::npos)
      end = list.size();
    const AnsiString item = Trim(list.substr(start, end - start));
    if (!item.empty() && LocaleCompareText(item, text) == 0)
      return true;
    start = end + 1;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Images, cell parameters and footers of a column

void TColumnXo::SetImageList(TCustomImageList* value) {
  if (value == FImageList)
    return;
  FImageList = value;
  if (TCustomDBGridXo* grid = Grid()) {
    // Has the list tell the grid when it is destroyed, so that the grid gets the chance to drop it
    // from its columns.
    if (value)
      value->FreeNotification(grid);
    grid->Invalidate();
  }
}

void TColumnXo::SetOnGetCellParams(TGetColCellParamsEventXo value) {
  FOnGetCellParams = std::move(value);
  if (TCustomDBGridXo* grid = Grid())
    grid->Invalidate();
}

void TColumnXo::GetColCellParams(bool editMode, TColCellParamsXo* params) {
  if (FOnGetCellParams)
    FOnGetCellParams(this, editMode, params);
}

// Sets the values anew on each call, because callers reuse one params object of the grid and a
// handler may have changed it for the previous cell. GetColCellParams is meant to run after this,
// as it works on the filled values.
void TColumnXo::FillColCellParams(TColCellParamsXo* params) {
  TCustomDBGridXo* grid = Grid();
  params->Row = grid ? grid->Row() : 0;
  params->Col = grid ? grid->DataToRawColumn(Index()) : Index();
  params->State = TGridDrawState();
  if (grid) {
    // The params get a scratch copy of the font, so a handler that makes it bold for one cell does
    // not alter the column's own font.
    params->Font = grid->ScratchFont();
    params->Font->Assign(Font());
  }
  params->Background = Color();
  params->Alignment = Alignment();
  params->ImageIndex = GetImageIndex();
  params->Text = GetDisplayText();
  params->CheckboxState = static_cast<TCheckBoxState>(GetCheckboxState());
  params->ReadOnly = ReadOnly();
  params->TextEditing = TextEditing();
  params->BlankCell = false;
}

// ---------------------------------------------------------------------------
// Texts

AnsiString TColumnXo::GetDisplayText() const {
  const TField* field = Field();
  if (!field || GetValueKind() == cvkImages)
    return AnsiString();
  if (FKeyList && FKeyList->Count() > 0) {
    // The key's position selects the pick text at the same position: with keys "A", "B" and picks
    // "Alpha", "Beta", a stored "B " has index 1 and shows "Beta". A value not listed falls back
    // to the text at FNotInKeyListIndex, or to nothing if that index is out of range.
    const Integer i = ListIndexOfValue(FKeyList.get(), field);
    TStrings* picks = PickList();
    if (i >= 0 && i < picks->Count())
      return picks->Strings(i);
    if (FNotInKeyListIndex >= 0 && FNotInKeyListIndex < picks->Count())
      return picks->Strings(FNotInKeyListIndex);
    return AnsiString();
  }
  const TCustomDBGridXo* grid = Grid();
  if (grid && grid->DrawMemoText() && IsMemoType(field->DataType()))
    return field->AsString();
  if (GetValueKind() == cvkLookup && FDropDownSpecRow->Visible() && !field->KeyFields().empty() &&
      ShowsSpecRow(field))
    return FDropDownSpecRow->GetCellText(0);
  return FormatFieldText(field, FDisplayFormat);
}

AnsiString TColumnXo::GetValueText() const {
  const TField* field = Field();
  const TColumnValueKindXo kind = GetValueKind();
  if (!field || kind == cvkImages)
    return AnsiString();
  // Plain columns give the field's Text and not the formatted display text, so FDisplayFormat
  // plays no part. Columns with a key list, and lookup columns, give the same text as they
  // display.
  if ((!FKeyList || FKeyList->Count() == 0) && kind != cvkLookup) {
    const TCustomDBGridXo* grid = Grid();
    if (grid && grid->DrawMemoText() && IsMemoType(field->DataType()))
      return field->AsString();
    return field->Text();
  }
  return GetDisplayText();
}

AnsiString TColumnXo::GetEditMaskText() const {
  const TCustomDBGridXo* grid = Grid();
  if (!grid || !grid->DataLink()->Active())
    return AnsiString();
  if (!FEditMask.empty())
    return FEditMask;
  const TField* field = Field();
  // With a key list the column shows pick texts, which the field's mask for stored values need not
  // fit, so only the column's own FEditMask can apply there.
  if (field && (!FKeyList || FKeyList->Count() == 0))
    return field->EditMask();
  return AnsiString();
}

Integer TColumnXo::GetImageIndex() const {
  const TField* field = Field();
  if (!field)
    return -1;
  Integer index = -1;
  if (FKeyList && FKeyList->Count() > 0) {
    index = ListIndexOfValue(FKeyList.get(), field);
  } else if (FPickList && FPickList->Count() > 0) {
    index = ListIndexOfValue(FPickList.get(), field);
  } else if (!field->IsNull() && IsStepNumberType(field->DataType())) {
    const double value = field->AsFloat();
    // Converting a double outside the Integer range is undefined in C++, so such values, and NaN,
    // keep the index at -1. Fractions are cut off: 2.9 selects image 2.
    if (value >= -2147483648.0 && value <= 2147483647.0)
      index = static_cast<Integer>(value);
  }
  // An index of -1 means not found, so a stored number of -1 also ends up with the fallback image.
  return index == -1 ? FNotInKeyListIndex : index;
}

// ---------------------------------------------------------------------------
// Check boxes

Integer TColumnXo::GetCheckboxState() const {
  // The result is 1 for checked, 0 for unchecked and 2 for the third, undetermined state, in the
  // order FillColCellParams casts to TCheckBoxState.
  const TField* field = Field();
  if (!field)
    return 0;
  const bool noKeys = !FKeyList || FKeyList->Count() == 0;
  if (field->DataType() == ftBoolean && noKeys)
    return field->IsNull() ? 2 : field->AsBoolean() ? 1 : 0;
  // Only a value of exactly 1 is checked; 0, 5 and 0.5 are all unchecked, and null is
  // undetermined.
  if (IsCheckNumberType(field->DataType()) && noKeys)
    return field->IsNull() ? 2 : field->AsFloat() == 1 ? 1 : 0;
  // The keys are written trimmed, and a fixed-width text column gives them
  // back padded with blanks.
  const AnsiString text = Trim(field->Text());
  // The first key entry lists the texts that mean checked and the second those that mean
  // unchecked, each separated by semicolons. A text found in neither gives 2.
  TStrings* keys = KeyList();
  if (ValueListContains(keys->Count() > 0 ? keys->Strings(0) : AnsiString(), text))
    return 1;
  if (keys->Count() > 1 && ValueListContains(keys->Strings(1), text))
    return 0;
  return 2;
}

void TColumnXo::SetCheckboxState(Integer state) {
  const TField* field = Field();
  if (!field)
    return;
  if (state == 2) {
    UpdateDataValues(AnsiString(), Null(), false);
    return;
  }
  const bool checked = state == 1;
  const bool noKeys = !FKeyList || FKeyList->Count() == 0;
  if (field->DataType() == ftBoolean && noKeys) {
    UpdateDataValues(AnsiString(), Variant(checked), false);
  } else if (IsCheckNumberType(field->DataType()) && noKeys) {
    UpdateDataValues(AnsiString(), Variant(Integer(checked ? 1 : 0)), false);
  } else {
    TStrings* keys = KeyList();
    // Reading accepts each text of the entry, but writing needs one, so the first is taken:
    // checking a box whose entry is "Y;Yes" stores "Y".
    const Integer item = checked ? 0 : 1;
    const AnsiString text = item < keys->Count() ? FirstListItem(keys->Strings(item)) : "";
    UpdateDataValues(text, Variant(text), true);
  }
}

// ---------------------------------------------------------------------------
// Changing the value

bool TColumnXo::CanModify(bool tryEdit) {
  // A column outside a grid has only its own ReadOnly to go by. In a grid, the checks up to the
  // modifiable field are final, while the later ones only form a proposal for the cell handler.
  TCustomDBGridXo* grid = Grid();
  if (!grid)
    return !ReadOnly();
  TGridDataLinkXo* link = grid->DataLink();
  if (grid->ReadOnly() || !link->Active() || link->ReadOnly() || ReadOnly())
    return false;
  TField* field = Field();
  TField* tested = ModifiableField(field);
  if (!tested)
    return false;
  bool result = grid->DataEditingAllowed();
  // A blob without its own OnSetText can be edited only as memo text that the grid draws.
  if (tested->IsBlob() && !tested->OnSetText)
    result = result && grid->DrawMemoText() && IsMemoType(tested->DataType());
  TColCellParamsXo* params = grid->CellParams();
  FillColCellParams(params);
  // The handler receives the proposal and has the last word: it can forbid a change that was
  // allowed or permit one that was not.
  params->ReadOnly = !result;
  GetColCellParams(true, params);
  result = !params->ReadOnly;
  // With tryEdit the call has effects: it starts the edit and marks the record as modified, and
  // the result then tells whether editing really began.
  if (tryEdit && result) {
    link->Edit();
    result = link->Editing();
    if (result)
      link->Modified();
  }
  return result;
}

bool TColumnXo::AcceptsKey(char key) const {
  const TField* field = Field();
  // Without a field only an OnUpdateData handler could receive the typed text, so keys are
  // accepted just when there is one.
  if (!field)
    return static_cast<bool>(OnUpdateData);
  // What is typed here is a pick text and not the stored value, so the field's own character test
  // would refuse letters for a numeric key.
  if (FKeyList && FKeyList->Count() > 0)
    return true;
  return field->IsValidChar(key);
}

AnsiString TColumnXo::FilterAcceptedChars(const AnsiString& text) const {
  AnsiString result;
  for (char c : text)
    if (AcceptsKey(c))
      result += c;
  return result;
}

void TColumnXo::UpdateDataValues(const AnsiString& text, const Variant& value, bool useText) {
  TCustomDBGridXo* grid = Grid();
  if (!grid)
    return;
  AnsiString newText = text;
  Variant newValue = value;
  bool asText = useText;
  bool handled = false;
  // The handler works on copies and may replace the text, the value and the choice between them.
  // Setting handled ends the write here, and a column without a field gets no further than this
  // call.
  if (OnUpdateData)
    OnUpdateData(this, newText, newValue, asText, handled);
  TField* field = Field();
  if (handled || !field)
    return;
  if (asText) {
    if (grid->DrawMemoText() && IsMemoType(field->DataType()))
      field->SetAsString(newText);
    else
      field->SetText(newText);
  } else if (field->Lookup() && !field->KeyFields().empty()) {
    // For a lookup column the value holds the key values, not the shown text, and they go into the
    // key fields together.
    SetDataSetFieldValues(field->DataSet(), field->KeyFields(), newValue);
  } else {
    field->SetValue(newValue);
  }
  TInplaceEdit* editor = grid->InplaceEditor();
  // The text is remembered only while the in-place editor is visible, so a value set by a click or
  // step without the editor does not enter the list.
  if (FMRUList->AutoAdd() && FMRUList->Active() && editor && editor->Visible())
    FMRUList->Add(newText);
}

bool TColumnXo::IsInputColumn() const {
  const TCustomDBGridXo* grid = Grid();
  const TField* field = Field();
  if (!FVisible || ReadOnly() || !grid || !grid->DataLink()->Active() || !field ||
      field->Calculated())
    return false;
  if (!field->Lookup())
    return !field->ReadOnly();
  const std::vector<TField*> keys = field->DataSet()->GetFieldList(field->KeyFields());
  // One key field that is not read-only is enough for a lookup column. Only properties are read,
  // so the test starts no edit and calls no handler.
  return std::any_of(keys.begin(), keys.end(), [](TField* key) { return !key->ReadOnly(); });
}

bool TColumnXo::GetTextEditing() {
  TCustomDBGridXo* grid = Grid();
  if (!grid)
    return TextEditing();
  TColCellParamsXo* params = grid->CellParams();
  FillColCellParams(params);
  // The handler is left out while the grid is loading; the column's own TextEditing then stands.
  if (!grid->IsLoading())
    GetColCellParams(false, params);
  return params->TextEditing;
}

// Steps among the keys: forward wraps from the last to the first, backward
// from the first to the last; a value not in the list starts at an end.
static Integer StepIndex(Integer position, Integer count, bool forward) {
  // With 3 items, forward goes 0, 1, 2, 0 and backward 2, 1, 0, 2; a position of -1 gives 0
  // forward and 2 backward.
  if (forward)
    return position < 0 || position >= count - 1 ? 0 : position + 1;
  return position <= 0 ? count - 1 : position - 1;
}

void TColumnXo::SetNextFieldValue(long double increment) {
  TCustomDBGridXo* grid = Grid();
  TField* field = Field();
  if (!grid || !field || grid->ReadOnly() || ReadOnly())
    return;
  TGridDataLinkXo* link = grid->DataLink();
  if (!link->Active() || link->ReadOnly())
    return;
  TField* tested = ModifiableField(field);
  if (!tested || (tested->IsBlob() && !tested->OnSetText) || !grid->DataEditingAllowed())
    return;
  TColCellParamsXo* params = grid->CellParams();
  FillColCellParams(params);
  // Every other check has passed by now, so the handler can only veto the step.
  params->ReadOnly = false;
  GetColCellParams(true, params);
  if (params->ReadOnly)
    return;
  // The edit must have begun before a value is written; if the link does not reach the editing
  // state, the step ends with nothing changed.
  link->Edit();
  if (!link->Editing())
    return;
  link->Modified();
  // For lists only an increment of exactly 1 means forward, and other values step backward. Number
  // fields add the amount itself.
  const bool forward = increment == 1;
  TInplaceEdit* editor = grid->InplaceEditor();
  // The text accompanies the new value to the OnUpdateData handler and the MRU list. Where it is
  // passed with useText false, the value is what gets stored unless the handler decides otherwise.
  const AnsiString text = editor && editor->IsVisible() ? editor->Text() : field->Text();
  switch (GetValueKind()) {
    case cvkCheckbox:
      // The undetermined state counts as not checked, so the first step from it checks the box.
      SetCheckboxState(GetCheckboxState() == 1 ? 0 : 1);
      return;
    case cvkKeyedPickList:
    case cvkImages: {
      TStrings* keys = KeyList();
      if (keys->Count() == 0)
        return;
      const Integer p = keys->IndexOf(field->Text());
      UpdateDataValues(text, Variant(keys->Strings(StepIndex(p, keys->Count(), forward))), false);
      return;
    }
    case cvkPickList: {
      TStrings* picks = PickList();
      const Integer p = picks->IndexOf(field->Text());
      const Integer next = StepIndex(p, picks->Count(), forward);
      const bool wraps = forward ? p < 0 || p == picks->Count() - 1 : p <= 0;
      if (wraps)
        field->SetText(picks->Strings(next));
      else
        UpdateDataValues(picks->Strings(next), Variant(picks->Strings(next)), true);
      return;
    }
    case cvkLookup: {
      TDataSet* list = field->LookupDataSet();
      if (!list || !list->Active())
        return;
      // The step moves the lookup dataset's own cursor: it finds the current keys, goes one record
      // on or back, and takes the keys from there. Null or unknown keys start at the first record
      // in both directions.
      const Variant keys = field->DataSet()->FieldValues(field->KeyFields());
      if (VarIsNull(keys) || !list->Locate(field->LookupKeyFields(), keys, {}))
        list->First();
      else if (forward) {
        list->Next();
        // Eof turns true only when Next finds no further record, so this is the wrap from the last
        // record to the first; Bof does the same for the way back.
        if (list->Eof())
          list->First();
      } else {
        list->Prior();
        if (list->Bof())
          list->Last();
      }
      UpdateDataValues(text, list->FieldValues(field->LookupKeyFields()), false);
      return;
    }
    default:
      break;
  }
  if (!IsStepNumberType(field->DataType()))
    return;
  // A null starts at the negative increment so that the first step lands on 0: with an increment
  // of 5, null becomes -5 + 5 = 0, while a stored 10 becomes 15.
  const long double current = field->IsNull() ? -increment : field->AsFloat();
  try {
    UpdateDataValues(text, Variant(static_cast<double>(current + increment)), false);
  } catch (const EDatabaseError&) {
    // A value the database refuses ends the step silently.
  }
}

void TColumnXo::OptimizeWidth() {
  if (TCustomDBGridXo* grid = Grid())
    grid->OptimizeColsWidth({this});
}

// ---------------------------------------------------------------------------
// The grid's width fitting

void TCustomDBGridXo::OptimizeSelectedColsWidth(TColumnXo* column) {
  TColumnsXoList columns;
  GetSelectedColumns(columns);
  // A column that is already selected is not added again, so it is measured and set once.
  if (column && std::find(columns.begin(), columns.end(), column) == columns.end())
    columns.push_back(column);
  OptimizeColsWidth(columns);
}

void TCustomDBGridXo::OptimizeColsWidth(const TColumnsXoList& columns) {
  if (!FDataLink->Active() || columns.empty())
    return;
  std::vector<Integer> widths;
  // The title width is the starting value, so a column does not become narrower than its title
  // needs, even when the dataset has no records.
  for (TColumnXo* column : columns)
    widths.push_back(GetTitleTextWidth(column));
  TDataSet* dataSet = FDataLink->DataSet();
  dataSet->DisableControls();
  TryFinally(
      [&] {
        // The inner block restores the position before the outer one enables the controls again,
        // so they do not see the cursor at the end of the data.
        SaveViewPosition();
        TryFinally(
            [&] {
              dataSet->First();
              while (!dataSet->Eof()) {
                for (size_t i = 0; i < columns.size(); ++i)
                  widths[i] = std::max(widths[i], GetDataTextWidth(columns[i]));
                // A sequenced dataset knows its last record by number, so the loop ends there
                // without another Next; other datasets run on until Eof.
                const Integer recNo = dataSet->RecNo();
                if (dataSet->IsSequenced() && recNo >= dataSet->RecordCount())
                  break;
                dataSet->Next();
              }
            },
            [&] { RestoreViewPosition(); });
      },
      [&] { dataSet->EnableControls(); });
  // Footers are measured only here, after the walk, since they do not depend on the current
  // record's cell texts. Each column gets the largest of its title, data and footer widths.
  auto apply = [&] {
    for (size_t i = 0; i < columns.size(); ++i)
      columns[i]->SetWidth(std::max(widths[i], GetFooterTextWidth(columns[i])));
  };
  if (FAutoFitColWidths) {
    apply();
  } else {
    BeginUpdate();
    TryFinally(apply, [&] { EndUpdate(); });
  }
}

Integer TCustomDBGridXo::GetTitleTextWidth(TColumnXo* column) {
  TColumnTitleXo* title = column->Title();
  const Integer markerWidth = title->GetSortMarkerWidth();
  // Space beside the caption: a sort marker 9 pixels wide takes 11, while a marker under 3 pixels
  // counts as none and leaves the plain margin of 4.
  Integer extra = markerWidth >= 3 ? markerWidth + 2 : 4;
  // The filter's button shares the title with the caption.
  if (FSTFilter->Visible() && FSTFilter->Location() == stflInTitleFilterXo)
    extra +=
        Flat() ? FlatButtonWidth() + (ThemesEnabled() ? 0 : 1) : GetSystemMetrics(SM_CXVSCROLL);
  if (FTitleImages && title->ImageIndex() != -1)
    return extra + FTitleImages->Width();
  TCanvas* canvas = MeasuringCanvas();
  canvas->Font()->Assign(title->Font());
  AnsiString caption = title->Caption();
  Integer height = RowHeights(0);
  const Integer index = column->Index();
  // Under a multi-line title the column's own part is its leaf, so the leaf's text and height
  // replace the caption and row height.
  if (IsMultiTitleActive() && index < static_cast<Integer>(FLeafCols.size()) && FLeafCols[index]) {
    caption = FLeafCols[index]->Text;
    height = FLeafCols[index]->Height;
  }
  // Vertical text is turned on its side, so its line height is what takes up the column's width.
  if (title->Orientation() == tohVertical)
    return canvas->TextHeight(caption) + extra;
  const bool wrap = IsMultiTitleActive() || FTitleHeight != 0 || FTitleLines != 0;
  // A wrapping title is measured within the present column width: the result shrinks to the
  // longest line, or grows if a single word is wider. Without wrapping the right edge is set to 0
  // and DrawText returns the full width of the single line.
  TRect r = Rect(0, 0, std::max(column->Width() - extra - 2, 1), height);
  Cardinal flags = DT_CALCRECT | DT_NOPREFIX | (wrap ? DT_WORDBREAK : DT_SINGLELINE);
  if (!wrap)
    r.Right = 0;
  DrawText(canvas->Handle(), caption, -1, r, flags);
  return r.Width() + extra;
}

// The grid's handler runs first and the column's after it, so the column can override the font and
// text. The result is the grid's shared params object and holds only until it is next filled.
TColCellParamsXo* TCustomDBGridXo::MeasuredCellParams(TColumnXo* column, TCanvas* canvas) {
  TColCellParamsXo* params = FCellParams.get();
  column->FillColCellParams(params);
  TColor background = params->Background;
  GetCellParams(column, params->Font, TGridDrawState(), background);
  params->Background = background;
  column->GetColCellParams(false, params);
  canvas->Font()->Assign(params->Font);
  return params;
}

Integer TCustomDBGridXo::GetDataTextWidth(TColumnXo* column) {
  Integer extra = 4;
  // The margins add up: with a button area of 17, an image of 16 and a text of 50 pixels, the
  // width is 17 + 4 + 16 + 4 + 50 = 91.
  if (column->AlwaysShowEditButton())
    extra = GetCellButtonsWidth(column) + 4;
  if (column->ShowImageAndText() && column->ImageList())
    extra += column->ImageList()->Width() + 4;
  // Images and check boxes have the same width in every record, so they return before the handlers
  // are called and text is measured.
  switch (column->GetValueKind()) {
    case cvkImages:
      return extra + (column->ImageList() ? column->ImageList()->Width() : 0);
    case cvkCheckbox:
      return extra + CheckBoxWidth();
    default:
      break;
  }
  TCanvas* canvas = MeasuringCanvas();
  const TColCellParamsXo* params = MeasuredCellParams(column, canvas);
  return canvas->TextWidth(params->Text) + extra;
}

Integer TCustomDBGridXo::GetDataTextHeight(TColumnXo* column, bool firstColumn) {
  const Integer rowHeight = FDefaultDataRowHeight;
  // A picture's height is taken without margins or a minimum: one of 200 by 100 pixels in a column
  // 80 wide gives 100 * 80 / 200 = 40, and an empty one gives 0.
  if (column->GetValueKind() == cvkPicture) {
    const std::unique_ptr<TBitmap> picture = LoadFieldPicture(column->Field());
    if (picture->Empty())
      return 0;
    // A picture wider than the column is shown scaled down to its width.
    if (picture->Width() > column->Width())
      return static_cast<Integer>(
          std::lround(static_cast<double>(picture->Height()) * column->Width() / picture->Width()));
    return picture->Height();
  }
  TCanvas* canvas = MeasuringCanvas();
  const TColCellParamsXo* params = MeasuredCellParams(column, canvas);
  // The margin is what the text cannot use of the column's width. The first column also loses the
  // tree area, so its text wraps earlier and may need more height.
  Integer margin = column->AlwaysShowEditButton() ? GetCellButtonsWidth(column) + 4 : 4;
  if (firstColumn)
    margin += GetTreeAreaWidth();
  if (column->ShowImageAndText() && column->ImageList())
    margin += column->ImageList()->Width() + 4;
  const bool wrap = column->WordWrap();
  TRect r = Rect(0, 0, std::max(column->Width() - margin, 1), rowHeight);
  DrawText(canvas->Handle(), params->Text, -1, r,
           DT_CALCRECT | DT_NOPREFIX | (wrap ? DT_WORDBREAK : DT_SINGLELINE));
  if (r.Height() <= rowHeight)
    return rowHeight;
  return r.Height() + (Flat() ? 1 : 3) + (FOptions.Contains(dgRowLines) ? GridLineWidth() : 0);
}

Integer TCustomDBGridXo::GetFooterTextWidth(TColumnXo* column) {
  Integer width = 0;
  TCanvas* canvas = MeasuringCanvas();
  for (Integer row = 0; row < FFooterRowCount; ++row) {
    TColumnFooterXo* footer = column->GetUsedFooter(row);
    AnsiString text;
    GetFooterValue(row, column, text);
    // GetFooterParams may change the font and the text, so it works on a scratch copy and the text
    // is measured only after the call.
    FScratchFont->Assign(footer->Font());
    TColor background = footer->Color();
    TAlignment alignment = footer->Alignment();
    GetFooterParams(column->Index(), row, column, FScratchFont.get(), background, alignment,
                    TGridDrawState(), text);
    canvas->Font()->Assign(FScratchFont.get());
    const bool wrap = footer->WordWrap() && FRowsHoldSeveralLines;
    TRect r = Rect(0, 0, wrap ? std::max(column->Width() - 2, 1) : 0, DefaultRowHeight());
    DrawText(canvas->Handle(), text, -1, r,
             DT_CALCRECT | DT_NOPREFIX | (wrap ? DT_WORDBREAK : DT_SINGLELINE));
    // The widest footer row decides, with 5 pixels added: texts of 40 and 60 pixels give 65.
    // Without footer rows the result is 0 and does not affect the column.
    width = std::max(width, r.Width() + 5);
  }
  return width;
}
