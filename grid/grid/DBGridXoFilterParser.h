// The title-filter expressions of the data grid: a text such as ">=5 AND
// <10", "~ab%", "in(a,b)" or "=Null" parsed into at most two conditions,
// operands converted to the column's value kind, and the conditions of all
// columns turned back into one dataset filter text that names each field
// in square brackets.
#pragma once

#include <functional>

#include "grid/grid/DBGridXo.h"

// Operator codes of a filter condition.
enum TSTFilterOperatorXo : Byte {
  fopNoneXo = 0,
  fopEqualXo = 1,
  fopNotEqualXo = 2,
  fopGreaterXo = 3,
  fopLessXo = 4,
  fopGreaterOrEqualXo = 5,
  fopLessOrEqualXo = 6,
  fopLikeXo = 7,
  fopNotLikeXo = 8,
  fopInXo = 9,
  fopNotInXo = 10,
  fopIsNullXo = 11,
  fopIsNotNullXo = 12,
  fopAndXo = 13,
  fopOrXo = 14,
  fopValueXo = 15,  // a value, as a token of the parser only
};

// The operator as the title filter shows it ("=", "~", "In", ...).
AnsiString FilterOperatorDisplayText(Byte op);
// The operator as a dataset filter writes it ("=", "LIKE", "IS NULL", ...).
AnsiString FilterOperatorWord(Byte op);
// The value kind of a field's data type.
TSTFilterValueKindXo FilterValueKindOfType(TFieldType type);

void ResetFilterExpression(TSTFilterExpressionXo& expression);
// The character at a 1-based position; the character 0 outside the text.
AnsiChar CharAtPos(const AnsiString& text, Integer position);

// Parses text into expression (ValueKind set by the caller and kept).
// defaultOperator (0 none, 1-10 an operator, 11-16 begins with, does not
// begin with, ends with, does not end with, contains, does not contain)
// applies to a first condition given as a bare value. True only when a
// second condition was parsed. Errors raise Exception with a Russian text
// followed by the expression.
bool ParseFilterExpression(const AnsiString& text, TSTFilterExpressionXo& expression,
                           Integer defaultOperator);

using TFormatFilterConditionXo = std::function<AnsiString(
    Byte op, const Variant& operand, const AnsiString& fieldName, bool useLike)>;

// One condition as dataset filter text, e.g. " [SUMMA] >= 5".
AnsiString FormatFilterCondition(Byte op, const Variant& operand, const AnsiString& fieldName,
                                 bool useLike);
// Whether the field's value in the current record meets the expression's
// conditions; an expression without a first operator accepts every value.
bool FilterExpressionMatches(const TSTFilterExpressionXo& expression, const TField* field);

// The conditions of every column of the grid joined by AND (a trailing
// space stays); empty when no column filters. Each names the filter's
// DataField, else (with useOrigin) its field's Origin, else its field.
AnsiString GridFilterText(TCustomDBGridXo* grid, const TFormatFilterConditionXo& formatCondition,
                          bool useLike, bool useOrigin);
