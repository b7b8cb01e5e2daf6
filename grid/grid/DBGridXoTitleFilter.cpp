#include "grid/grid/DBGridXoTitleFilter.h"

#include "grid/grid/DBGridXoCenter.h"
#include "grid/grid/DBGridXoFilterEdit.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/SysUtils.h"

namespace {

struct TOperatorTexts {
  const char* Display;
  const char* Filter;
};

constexpr TOperatorTexts OperatorTexts[] = {
    {"", ""},
    {"=", "="},
    {"<>", "<>"},
    {">", ">"},
    {"<", "<"},
    {">=", ">="},
    {"<=", "<="},
    {"~", "LIKE"},
    {"!~", "NOT LIKE"},
    {"In", "IN"},
    {"!In", "NOT IN"},
    {"=Null", "IS NULL"},
    {"<>Null", "IS NOT NULL"},
    {"AND", "AND"},
    {"OR", "OR"},
    {"", ""},
};

// The operators a condition may start with, longest first.
struct TOperatorToken {
  const char* Text;
  TSTFilterOperatorXo Op;
};
constexpr TOperatorToken OperatorTokens[] = {
    {">=", fopGreaterOrEqual}, {"<=", fopLessOrEqual}, {"<>", fopNotEqual},
    {"!=", fopNotEqual},       {"!~", fopNotLike},     {"=", fopEqual},
    {">", fopGreater},         {"<", fopLess},         {"~", fopLike},
};

bool IsComparison(Byte op) {
  return op >= static_cast<Byte>(fopEqual) && op <= static_cast<Byte>(fopNotIn);
}

bool IsNullWord(const AnsiString& text) {
  return AnsiSameText(Trim(text), "Null");
}

// 'text' with '' for a quote inside; a bare text as it stands.
AnsiString Unquote(const AnsiString& text, const AnsiString& whole) {
  if (text.empty() || text.front() != '\'')
    return text;
  AnsiString value;
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] != '\'') {
      value += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == '\'') {
      value += '\'';
      ++i;
    } else {
      return value;
    }
  }
  throw Exception("Отсутствует кавычка: "_a + whole);
}

// Splits "a, 'b,c', d" at the commas outside quotes; false when a quote
// is left open.
bool SplitListValues(const AnsiString& text, std::vector<AnsiString>& values) {
  values.clear();
  AnsiString current;
  bool quoted = false;
  for (char ch : text) {
    if (ch == '\'')
      quoted = !quoted;
    if (ch == ',' && !quoted) {
      values.push_back(Trim(current));
      current.clear();
    } else {
      current += ch;
    }
  }
  values.push_back(Trim(current));
  return !quoted;
}

// "IN (...)" or "NOT IN (...)" / "!IN (...)" at the start of text: the
// operator and the text inside the brackets. False when it is not one;
// closed tells whether the bracket is closed.
bool ReadInList(const AnsiString& text, TSTFilterOperatorXo& op, AnsiString& inside, bool& closed) {
  const AnsiString upper = AnsiUpperCase(text);
  std::size_t at = 0;
  TSTFilterOperatorXo found = fopIn;
  if (upper.compare(0, 3, "NOT") == 0 && upper.size() > 3 && upper[3] == ' ') {
    found = fopNotIn;
    at = upper.find_first_not_of(' ', 3);
  } else if (upper.compare(0, 1, "!") == 0) {
    found = fopNotIn;
    at = upper.find_first_not_of(' ', 1);
  }
  if (at == std::string::npos || upper.compare(at, 2, "IN") != 0)
    return false;
  const std::size_t open = upper.find_first_not_of(' ', at + 2);
  if (open == std::string::npos || upper[open] != '(')
    return false;
  const std::size_t close = text.rfind(')');
  closed = close != std::string::npos && close > open;
  inside = text.substr(open + 1, closed ? close - open - 1 : std::string::npos);
  op = found;
  return true;
}

Variant ConvertOperand(const AnsiString& text, TSTFilterValueKindXo kind) {
  switch (kind) {
    case fvkNumberXo:
      return Variant(static_cast<double>(StrToFloat(text)));
    case fvkDateTimeXo:
      if (AnsiSameText(text, "NOW"))
        return Variant(text);
      return Variant(StrToDateTime(text));
    default:
      return Variant(text);
  }
}

// The center's codes 11 to 16 make a lone value a LIKE or NOT LIKE
// pattern with "%" around it.
TSTFilterOperatorXo PatternOperator(Integer code, AnsiString& value) {
  const bool startsWithPercent = !value.empty() && value.front() == '%';
  if (code == 11 || code == 15 || code == 16) {
    if (!startsWithPercent)
      value += '%';
  }
  if (code >= 13 && code <= 16 && !startsWithPercent)
    value = "%" + value;
  return code % 2 == 1 ? fopLike : fopNotLike;
}

AnsiString OperandText(const Variant& value) {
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

AnsiString OperandsText(const Variant& value) {
  if (!VarIsArray(value))
    return OperandText(value);
  AnsiString text;
  for (Integer i = VarArrayLowBound(value, 1); i <= VarArrayHighBound(value, 1); ++i) {
    if (!text.empty())
      text += ",";
    text += OperandText(VarArrayGet(value, {i}));
  }
  return text;
}

AnsiString ConditionText(Byte op, const Variant& operand) {
  const auto code = static_cast<TSTFilterOperatorXo>(op);
  const AnsiString display = FilterOperatorDisplayText(code);
  if (code == fopIsNull || code == fopIsNotNull)
    return display;
  if (code == fopIn || code == fopNotIn)
    return display + " (" + OperandsText(operand) + ")";
  return display + " " + OperandsText(operand);
}

}  // namespace

AnsiString FilterOperatorDisplayText(TSTFilterOperatorXo op) {
  return OperatorTexts[static_cast<Byte>(op)].Display;
}

AnsiString FilterOperatorFilterText(TSTFilterOperatorXo op) {
  return OperatorTexts[static_cast<Byte>(op)].Filter;
}

TSTFilterValueKindXo FilterValueKindOf(const TColumnXo* column) {
  if (column->KeyList()->Count() > 0 && column->PickList()->Count() > 0)
    return fvkTextXo;
  const TField* field = column->Field();
  if (!field)
    return fvkUnknownXo;
  switch (field->DataType()) {
    case ftString:
    case ftMemo:
    case ftFmtMemo:
    case ftFixedChar:
    case ftWideString:
    case ftGuid:
    case ftFixedWideChar:
    case ftWideMemo:
    case ftOraInterval:
      return fvkTextXo;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftAutoInc:
    case ftLargeint:
    case ftFMTBcd:
      return fvkNumberXo;
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
      return fvkDateTimeXo;
    case ftBoolean:
      return fvkBooleanXo;
    default:
      return fvkUnknownXo;
  }
}

// ---------------------------------------------------------------------------
// The grid's settings

void TSTDBGridXoFilter::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TSTDBGridXoFilter*>(source)) {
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
  if (FGrid)
    FGrid->LayoutChanged();
}

// ---------------------------------------------------------------------------
// A column's condition

void TSTColumnFilterXo::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TSTColumnFilterXo*>(source)) {
    FDataField = other->FDataField;
    FVisible = other->FVisible;
    FKeyField = other->FKeyField;
    FListField = other->FListField;
    FListSource = other->FListSource;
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
  return field && field->Lookup() ? field->LookupResultField() : AnsiString();
}

TDataSet* TSTColumnFilterXo::GetListDataSet() const {
  if (FListSource && FListSource->DataSet())
    return FListSource->DataSet();
  const TField* field = FColumn->Field();
  return field && field->Lookup() ? field->LookupDataSet() : nullptr;
}

void TSTColumnFilterXo::Clear() {
  FKeyValue = Variant();
  Expression = TSTFilterExpressionXo();
  FFilterText.clear();
}

void TSTColumnFilterXo::ParseExpressionText(const AnsiString& text,
                                            TSTFilterExpressionXo& expression,
                                            Integer defaultOperator) const {
  const TSTFilterValueKindXo kind = expression.ValueKind;
  expression = TSTFilterExpressionXo();
  expression.ValueKind = kind;
  const AnsiString trimmed = Trim(text);
  if (trimmed.empty())
    return;
  TSTFilterOperatorXo inOp = fopNone;
  AnsiString inside;
  bool closed = false;
  const bool listMode = !(kind == fvkNumberXo && FormatSettings.DecimalSeparator == ',');
  std::vector<AnsiString> listTexts;
  if (ReadInList(trimmed, inOp, inside, closed) ||
      (listMode && trimmed.front() != '\'' && SplitListValues(trimmed, listTexts) &&
       listTexts.size() > 1)) {
    if (inOp == fopNone) {
      inOp = fopIn;
      inside = trimmed;
      closed = true;
    }
    if (!closed) {
      // An unclosed list is read as a pattern of the whole text.
      expression.FirstOperator = static_cast<Byte>(fopLike);
      expression.FirstOperand = Variant(text);
      return;
    }
    SplitListValues(inside, listTexts);
    std::vector<Variant> values;
    for (const AnsiString& item : listTexts)
      values.push_back(ConvertOperand(Unquote(item, text), kind));
    expression.FirstOperator = static_cast<Byte>(inOp);
    expression.FirstOperand = VarArrayOf(values);
    return;
  }
  TSTFilterOperatorXo op = fopNone;
  AnsiString rest = trimmed;
  for (const TOperatorToken& token : OperatorTokens) {
    const AnsiString tokenText = token.Text;
    if (trimmed.compare(0, tokenText.size(), tokenText) == 0) {
      op = token.Op;
      rest = Trim(trimmed.substr(tokenText.size()));
      break;
    }
  }
  if (op == fopNone && IsNullWord(trimmed))
    throw Exception("Пропущено выражение после оператора: "_a + text);
  if (op != fopNone && rest.empty())
    throw Exception("Пропущено выражение после оператора: "_a + text);
  if ((op == fopEqual || op == fopNotEqual) && IsNullWord(rest)) {
    expression.FirstOperator = static_cast<Byte>(op == fopEqual ? fopIsNull : fopIsNotNull);
    return;
  }
  AnsiString value = Unquote(rest, text);
  if (op == fopNone) {
    if (defaultOperator >= 11 && defaultOperator <= 16)
      op = PatternOperator(defaultOperator, value);
    else if (defaultOperator > 0)
      op = static_cast<TSTFilterOperatorXo>(defaultOperator);
    else
      op = kind == fvkTextXo ? fopLike : fopEqual;
  } else if (IsNullWord(rest)) {
    // A comparison with Null is read as a pattern of the whole text.
    expression.FirstOperator = static_cast<Byte>(fopLike);
    expression.FirstOperand = Variant(text);
    return;
  }
  expression.FirstOperator = static_cast<Byte>(op);
  expression.FirstOperand =
      op == fopLike || op == fopNotLike ? Variant(value) : ConvertOperand(value, kind);
}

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
  expression.ValueKind = FilterValueKindOf(FColumn);
  Integer defaultOperator = static_cast<Integer>(fopNone);
  if (!KeyField().empty())
    defaultOperator = static_cast<Integer>(fopEqual);
  else if (TCustomDBGridXo* grid = FColumn->Grid(); grid && grid->Center())
    defaultOperator = grid->Center()->DefaultFilterOperator(grid, FColumn, expression);
  Expression = expression;
  ParseExpressionText(text, Expression, defaultOperator);
  if (!FListSource)
    ConvertListValues(Expression, true);
  FFilterText = text;
  TDataSet* list = GetListDataSet();
  const AnsiString listField = ListField();
  const AnsiString keyField = KeyField();
  if (list && !listField.empty() && !keyField.empty() && IsComparison(Expression.FirstOperator)) {
    FKeyValue = list->Lookup(listField, Expression.FirstOperand, keyField);
  }
}

void TSTColumnFilterXo::SetFilterText(const AnsiString& text) {
  SetExpressionText(text);
  if (TCustomDBGridXo* grid = FColumn->Grid())
    grid->Invalidate();
}

AnsiString TSTColumnFilterXo::GetExpressionText() const {
  if (Expression.FirstOperator == static_cast<Byte>(fopNone) ||
      Expression.ValueKind == fvkUnknownXo)
    return AnsiString();
  if (FListSource)
    return OperandsText(Expression.FirstOperand);
  TSTFilterExpressionXo shown = Expression;
  ConvertListValues(shown, false);
  AnsiString text = ConditionText(shown.FirstOperator, shown.FirstOperand);
  if (shown.Junction != static_cast<Byte>(fopNone) &&
      shown.SecondOperator != static_cast<Byte>(fopNone))
    text += " " + FilterOperatorDisplayText(static_cast<TSTFilterOperatorXo>(shown.Junction)) +
            " " + ConditionText(shown.SecondOperator, shown.SecondOperand);
  return text;
}

// ---------------------------------------------------------------------------
// The grid side

void TCustomDBGridXo::ApplyFilter() {
  if (!FCenter)
    return;
  BeginUpdate();
  TryFinally([&] { FCenter->ApplyFilter(this); }, [&] { EndUpdate(); });
}

void TCustomDBGridXo::ApplyFilterAndRefresh() {
  if (FFilterEditor && FFilterEditor->Visible())
    ApplyFilterEditText(FFilterCol);
  const Integer topRow = TopRow();
  TryFinally(
      [&] {
        if (OnApplyFilter)
          OnApplyFilter(this);
        else
          ApplyFilter();
      },
      [&] {
        if (topRow < RowCount())
          SetTopRow(std::max(topRow, FixedRows()));
        if (FFilterEditMode)
          UpdateFilterEditor(true);
        Invalidate();
      });
}

void TCustomDBGridXo::ClearAllFilters() {
  if (FFilterEditMode) {
    if (FFilterEditor)
      FFilterEditor->SetText(AnsiString());
    EndFilterEdit();
  }
  for (Integer i = 0; i < FColumns->Count(); ++i)
    (*FColumns)[i]->STFilter()->Clear();
  Invalidate();
}
