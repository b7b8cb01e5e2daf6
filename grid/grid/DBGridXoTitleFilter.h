// The column conditions of the data grid's title-row filter: the operator
// vocabulary, the value kind of a column, and the texts of a condition.
#pragma once

#include "grid/grid/DBGridXo.h"

// The operator codes of a filter expression (TSTFilterExpressionXo keeps
// them as bytes).
enum class TSTFilterOperatorXo : Byte {
  fopNone,
  fopEqual,
  fopNotEqual,
  fopGreater,
  fopLess,
  fopGreaterOrEqual,
  fopLessOrEqual,
  fopLike,
  fopNotLike,
  fopIn,
  fopNotIn,
  fopIsNull,
  fopIsNotNull,
  fopAnd,
  fopOr,
  fopValue
};
using enum TSTFilterOperatorXo;

// "=", "<>", ..., "~", "!~", "In", "!In", "=Null", "<>Null", "AND", "OR".
AnsiString FilterOperatorDisplayText(TSTFilterOperatorXo op);
// The operator in a dataset filter: "=", ..., "LIKE", "NOT LIKE", "IN",
// "NOT IN", "IS NULL", "IS NOT NULL", "AND", "OR".
AnsiString FilterOperatorFilterText(TSTFilterOperatorXo op);
// The value kind of a column's conditions, from its field's type; a column
// with both a KeyList and a PickList compares texts.
TSTFilterValueKindXo FilterValueKindOf(const TColumnXo* column);
