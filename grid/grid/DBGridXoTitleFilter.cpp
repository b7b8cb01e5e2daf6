/*
 * Turns the filter text of a grid column into a stored condition, writes a condition back as text
 * and tests records against it. Text enters through SetFilterText, is parsed into a local
 * expression, has its display values replaced by keys from the pick list or a list dataset, and is
 * then kept beside the resulting Expression. GetExpressionText goes the other way on a copy. The
 * grid methods apply or clear the conditions of the columns, and TGridFieldValueListXo reads the
 * same conditions through PassesOtherFilters to choose which records supply its values.
 */
#include "grid/grid/DBGridXoTitleFilter.h"

#include "grid/grid/DBGridXoCenter.h"
#include "grid/grid/DBGridXoFilterEdit.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/SysUtils.h"

namespace {

// Relies on the enum keeping the operators whose operands are converted in one unbroken run from
// fopEqualXo to fopNotInXo; ConvertListValues skips an operator placed outside it.
bool IsComparison(Byte op) {
  return op >= static_cast<Byte>(fopEqualXo) && op <= static_cast<Byte>(fopNotInXo);
}

// Numbers are written bare and dates in the DateToStr form; a value of another type is put in
// quotes, so the text abc becomes 'abc'.
AnsiString TitleOperandText(const Variant& value) {
  switch (VarType(value)) {
    case varDouble:
    case varSingle:
    case varCurrency:
    case varInteger:
    case varSmallint:
    case varInt64:
      return FloatToStr(static_cast<double>(value));
    case varDate:
      return DateToStr(static_cast<TDateTime>(value));
    default:
      return "'" + static_cast<AnsiString>(value) + "'";
  }
}

// A single value is treated as a list of one. An array holding 1, 2 and 3 gives "1,2,3".
AnsiString OperandsText(const Variant& value) {
  if (!VarIsArray(value))
    return TitleOperandText(value);
  AnsiString text;
  for (Integer i = VarArrayLowBound(value, 1); i <= VarArrayHighBound(value, 1); ++i) {
    // An empty string element still adds its two quotes, so text is empty just before the first
    // element and no comma is lost.
    if (!text.empty())
      text += ",";
    text += TitleOperandText(VarArrayGet(value, {i}));
  }
  return text;
}

AnsiString ConditionText(Byte op, const Variant& operand) {
  // The title shows the tests for Null as they are typed.
  if (op == fopIsNullXo)
    return "=Null";
  if (op == fopIsNotNullXo)
    return "<>Null";
  const AnsiString display = FilterOperatorDisplayText(op);
  // The list operators need brackets round their operands: values 1 and 2 come out as the operator
  // followed by " (1,2)".
  if (op == fopInXo || op == fopNotInXo)
    return display + " (" + OperandsText(operand) + ")";
  return display + " " + OperandsText(operand);
}

}  // namespace

TSTFilterValueKindXo FilterValueKindOf(const TColumnXo* column) {
  // The same test on both lists decides in ConvertListValues whether operands are converted, so
  // the two must change together.
  if (column->KeyList()->Count() > 0 && column->PickList()->Count() > 0)
    return fvkTextXo;
  const TField* field = column->Field();
  // Without a field the kind is unknown, which GetExpressionText and PassesOtherFilters both treat
  // as no condition.
  return field ? FilterValueKindOfType(field->DataType()) : fvkUnknownXo;
}

void TranslateOperands(TSTFilterExpressionXo& expression,
                       const std::function<Variant(const Variant&)>& translate) {
  auto operand = [&](Variant& value) {
    // A condition with one half has no second operand, and an absent value must not be sent to a
    // lookup.
    if (VarIsNull(value) || VarIsEmpty(value))
      return;
    if (!VarIsArray(value)) {
      value = translate(value);
      return;
    }
    for (Integer i = VarArrayLowBound(value, 1); i <= VarArrayHighBound(value, 1); ++i)
      VarArrayPut(value, translate(VarArrayGet(value, {i})), {i});
  };
  operand(expression.FirstOperand);
  operand(expression.SecondOperand);
}

// ---------------------------------------------------------------------------
// The grid's settings

void TSTDBGridXoFilter::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TSTDBGridXoFilter*>(source)) {
    // Goes through the setter so that this grid's layout follows the copied value.
    SetVisible(other->Visible());
    Local = other->Local;
    return;
  }
  TPersistent::Assign(source);
}

void TSTDBGridXoFilter::SetVisible(bool value) {
  if (FVisible == value)
    return;
  FVisible = value;
  // Settings that belong to no grid just keep the value; there is no layout to bring up to date.
  if (!FGrid)
    return;
  if (!value)
    FGrid->EndFilterEdit();
  FGrid->LayoutChanged();
  if (FGrid->EditorMode())
    FGrid->InvalidateEditor();
}

void TSTDBGridXoFilter::SetLocation(TSTFilterLocationXo value) {
  if (FLocation == value)
    return;
  FLocation = value;
  if (!FGrid)
    return;
  FGrid->LayoutChanged();
  // Without the filter row its editor has no cell left.
  if (FGrid->FilterEditMode())
    FGrid->UpdateFilterEditor(false);
}

// ---------------------------------------------------------------------------
// A column's condition

void TSTColumnFilterXo::Assign(TPersistent* source) {
  // Copies the settings of the filter, not the condition: Expression, the filter text and the key
  // value stay as they were.
  if (auto* other = dynamic_cast<TSTColumnFilterXo*>(source)) {
    FDataField = other->FDataField;
    FVisible = other->FVisible;
    FKeyField = other->FKeyField;
    FListField = other->FListField;
    FListSource = other->FListSource;
    // The value list was built from the former list source and field, so it is dropped.
    FColumn->SetValueList(nullptr);
    return;
  }
  TPersistent::Assign(source);
}

void TSTColumnFilterXo::SetVisible(bool value) {
  if (FVisible == value)
    return;
  FVisible = value;
  if (TCustomDBGridXo* grid = FColumn->Grid())
    grid->Invalidate();
}

AnsiString TSTColumnFilterXo::GetDataFieldName() const {
  // An explicit name wins, then the key fields of a lookup field, then the column's own field.
  // Conditions are tested on this field, which for a lookup column holds the keys and not the text
  // shown.
  if (!FDataField.empty())
    return FDataField;
  const TField* field = FColumn->Field();
  if (field && field->Lookup())
    return field->KeyFields();
  return FColumn->FieldName();
}

AnsiString TSTColumnFilterXo::ListField() const {
  if (!FListField.empty())
    return FListField;
  const TField* field = FColumn->Field();
  // An empty result tells SetExpressionText that there is no list to translate through.
  return field && field->Lookup() ? field->LookupResultField() : AnsiString();
}

void TSTColumnFilterXo::SetListField(const AnsiString& value) {
  FListField = value;
  FColumn->SetValueList(nullptr);
}

void TSTColumnFilterXo::SetListSource(TDataSource* value) {
  FListSource = value;
  FColumn->SetValueList(nullptr);
  // The grid forgets the source when it goes away.
  if (value && FColumn->Grid())
    value->FreeNotification(FColumn->Grid());
}

std::unique_ptr<IMemTableDataFieldValueListXo> TSTColumnFilterXo::CreateValueList() const {
  auto list = std::make_unique<TDatasetFieldValueListXo>();
  list->SetDataSource(FListSource);
  // Takes the explicit list field and not ListField(), so a lookup column without one is listed
  // under its own field name.
  list->SetFieldName(FListField.empty() ? FColumn->FieldName() : FListField);
  return list;
}

TDataSet* TSTColumnFilterXo::GetListDataSet() const {
  // A list source without a dataset does not count, and the dataset of a lookup field is used
  // instead.
  if (FListSource && FListSource->DataSet())
    return FListSource->DataSet();
  const TField* field = FColumn->Field();
  return field && field->Lookup() ? field->LookupDataSet() : nullptr;
}

// Key value, condition and text describe one state and are reset together. The caller has to
// repaint the grid and apply the filter.
void TSTColumnFilterXo::Clear() {
  FKeyValue = Variant();
  Expression = TSTFilterExpressionXo();
  FFilterText.clear();
}

void TSTColumnFilterXo::ParseExpressionText(const AnsiString& text,
                                            TSTFilterExpressionXo& expression,
                                            Integer defaultOperator) const {
  ParseFilterExpression(text, expression, defaultOperator);
}

// The two lists are paired by index. With keys 1, 2 and picks Open, Closed, the operand Closed is
// found at index 1 and becomes 2; with toKeys false, 2 becomes Closed again.
void TSTColumnFilterXo::ConvertListValues(TSTFilterExpressionXo& expression, bool toKeys) const {
  const TStrings* keys = FColumn->KeyList();
  const TStrings* picks = FColumn->PickList();
  if (keys->Count() == 0 || picks->Count() == 0)
    return;
  const TStrings* from = toKeys ? picks : keys;
  const TStrings* to = toKeys ? keys : picks;
  auto convert = [&](Variant& operand) {
    if (VarIsNull(operand) || VarIsEmpty(operand))
      return;
    const Integer index = from->IndexOf(static_cast<AnsiString>(operand));
    // An operand that is not in the list, or whose index has no partner in a shorter list, stays
    // as typed.
    if (index >= 0 && index < to->Count())
      operand = Variant(to->Strings(index));
  };
  auto convertAll = [&](Byte op, Variant& operand) {
    if (!IsComparison(op))
      return;
    if (!VarIsArray(operand)) {
      convert(operand);
      return;
    }
    for (Integer i = VarArrayLowBound(operand, 1); i <= VarArrayHighBound(operand, 1); ++i) {
      // Elements are reached by value, so each is taken out, converted and put back.
      Variant element = VarArrayGet(operand, {i});
      convert(element);
      VarArrayPut(operand, element, {i});
    }
  };
  convertAll(expression.FirstOperator, expression.FirstOperand);
  convertAll(expression.SecondOperator, expression.SecondOperand);
}

void TSTColumnFilterXo::SetExpressionText(const AnsiString& text) {
  TSTFilterExpressionXo expression;
  // Set before the center and the parser are called, as both are handed the expression.
  expression.ValueKind = FilterValueKindOf(FColumn);
  Integer defaultOperator = static_cast<Integer>(fopNoneXo);
  // With a key field the text names an entry to be looked up, so text without an operator means
  // equality. Otherwise the center chooses the default.
  if (!KeyField().empty())
    defaultOperator = static_cast<Integer>(fopEqualXo);
  else if (TCustomDBGridXo* grid = FColumn->Grid(); grid && grid->Center())
    defaultOperator = grid->Center()->DefaultFilterOperator(grid, FColumn, expression);
  // Parsed aside: a text that cannot be read leaves the condition in force
  // whole, as its text stays.
  ParseExpressionText(text, expression, defaultOperator);
  // With a list source the names are translated by the dataset lookup below, not by the pick list.
  if (!FListSource)
    ConvertListValues(expression, true);
  Expression = expression;
  // The text stays as typed while Expression goes on to hold keys, so the two differ for a lookup
  // column.
  FFilterText = text;
  TDataSet* list = GetListDataSet();
  const AnsiString listField = ListField();
  const AnsiString keyField = KeyField();
  if (!list || listField.empty() || keyField.empty())
    return;
  TranslateOperands(Expression,
                    [&](const Variant& name) { return list->Lookup(listField, name, keyField); });
  // Read after the translation, so it holds the key and not the name; for a list of values it is
  // the whole array.
  FKeyValue = Expression.FirstOperand;
}

void TSTColumnFilterXo::SetFilterText(const AnsiString& text) {
  SetExpressionText(text);
  TCustomDBGridXo* grid = FColumn->Grid();
  if (!grid)
    return;
  grid->Invalidate();
  // An editor open on this column shows the condition just set.
  if (TInplaceFilterEditXo* editor = grid->FilterEditor();
      editor && editor->Visible() && editor->Column() == FColumn)
    grid->UpdateFilterEditor(true);
}

AnsiString TSTColumnFilterXo::GetExpressionText() const {
  if (Expression.FirstOperator == static_cast<Byte>(fopNoneXo) ||
      Expression.ValueKind == fvkUnknownXo)
    return AnsiString();
  // With a list source the values are shown alone, without operator or second half.
  if (FListSource)
    return OperandsText(Expression.FirstOperand);
  // Works on a copy, since turning keys back into display values must not touch the condition in
  // force.
  TSTFilterExpressionXo shown = Expression;
  ConvertListValues(shown, false);
  AnsiString text = ConditionText(shown.FirstOperator, shown.FirstOperand);
  // The second half is written when both the junction and its operator are set.
  if (shown.Junction != static_cast<Byte>(fopNoneXo) &&
      shown.SecondOperator != static_cast<Byte>(fopNoneXo))
    text += " " + FilterOperatorDisplayText(shown.Junction) + " " +
            ConditionText(shown.SecondOperator, shown.SecondOperand);
  return text;
}

// ---------------------------------------------------------------------------
// The grid side

void TCustomDBGridXo::ApplyFilter() {
  if (!FCenter)
    return;
  BeginUpdate();
  // EndUpdate also runs when the center throws, so the grid is not left locked.
  TryFinally([&] { FCenter->ApplyFilter(this); }, [&] { EndUpdate(); });
}

void TCustomDBGridXo::ApplyFilterAndRefresh() {
  // Text still in the open editor is taken over first, so that it counts in this run.
  if (FFilterEditor && FFilterEditor->Visible())
    ApplyFilterEditText(FFilterCol);
  const Integer topRow = TopRow();
  TryFinally(
      [&] {
        // A handler replaces the built-in filtering; it has to call ApplyFilter itself if it wants
        // both.
        if (OnApplyFilter)
          OnApplyFilter(this);
        else
          ApplyFilter();
      },
      [&] {
        // The old scroll position is restored if that row still exists. With top row 40 and 10
        // rows left the grid keeps its new position, and the maximum keeps the top row below the
        // fixed rows.
        if (topRow < RowCount())
          SetTopRow(std::max(topRow, FixedRows()));
        if (FFilterEditMode)
          UpdateFilterEditor(true);
        // The records left are others: the footers sum them anew.
        if (FSumList->Active())
          FSumList->RecomputeAll();
        Invalidate();
      });
}

void TCustomDBGridXo::ClearAllFilters() {
  if (FFilterEditMode) {
    // Emptied before editing ends, so no old text is left in the editor to be taken over.
    if (FFilterEditor)
      FFilterEditor->SetText(AnsiString());
    EndFilterEdit();
  }
  // The conditions are reset without applying the filter; showing the records again is up to the
  // caller.
  for (Integer i = 0; i < FColumns->Count(); ++i)
    (*FColumns)[i]->STFilter()->Clear();
  Invalidate();
}

// ---------------------------------------------------------------------------
// The distinct values of a column in the grid's dataset

bool PassesOtherFilters(TCustomDBGridXo* grid, const TColumnXo* except) {
  const TDBGridColumnsXo& columns = *grid->Columns();
  for (Integer i = 0; i < columns.Count(); ++i) {
    const TColumnXo* column = columns[i];
    const TSTColumnFilterXo* filter = column->STFilter();
    const TSTFilterExpressionXo& expression = filter->Expression;
    // The excepted column is passed over so that its own condition does not shrink the list of
    // values offered for it.
    if (column == except || expression.ValueKind == fvkUnknownXo || !column->Field())
      continue;
    // The condition is on the filter's field (keys for a lookup column).
    const TField* field = column->Field()->DataSet()->FindField(filter->GetDataFieldName());
    // The conditions of different columns are joined by "and", so the first one that fails settles
    // it.
    if (!FilterExpressionMatches(expression, field ? field : column->Field()))
      return false;
  }
  return true;
}

TGridFieldValueListXo::TGridFieldValueListXo(TCustomDBGridXo* grid, TColumnXo* column)
    : FGrid(grid), FColumn(column) {
  SetDataSource(grid->DataSource());
  SetFieldName(column->FieldName());
}

// Asked before every reading: the grid may have another data source by now.
void TGridFieldValueListXo::SetFilterText(const AnsiString& text) {
  // Comes before the comparison, so a new data source is taken over even when the text is
  // unchanged.
  SetDataSource(FGrid->DataSource());
  if (text == FFilterText)
    return;
  FFilterText = text;
  MarkObsolete();
}
