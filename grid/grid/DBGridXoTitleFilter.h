// The column conditions of the data grid's title-row filter: the value kind
// of a column and the texts of a condition.
#pragma once

#include "grid/grid/DBGridXo.h"
#include "grid/grid/DBGridXoFilterParser.h"

// The value kind of a column's conditions, from its field's type; a column
// with both a KeyList and a PickList compares texts.
TSTFilterValueKindXo FilterValueKindOf(const TColumnXo* column);
