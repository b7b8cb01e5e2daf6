// The column conditions of the data grid's title-row filter: the value kind
// of a column and the texts of a condition.
#pragma once

#include <functional>

#include "grid/grid/DBGridXo.h"
#include "grid/grid/DBGridXoFilterParser.h"

// The value kind of a column's conditions, from its field's type; a column
// with both a KeyList and a PickList compares texts.
TSTFilterValueKindXo FilterValueKindOf(const TColumnXo* column);

// Puts every operand present (each element of a list) through translate:
// display values to keys and back.
void TranslateOperands(TSTFilterExpressionXo& expression,
                       const std::function<Variant(const Variant&)>& translate);

// Whether the current record meets the conditions of every column but one.
bool PassesOtherFilters(TCustomDBGridXo* grid, const TColumnXo* except);

// The distinct values of a column's field in the grid's dataset, among the
// records that meet the other columns' conditions. The filter text of those
// conditions tells when they changed; the list is read again then, and
// after the data changed.
class TGridFieldValueListXo : public TDatasetFieldValueListXo {
  RUNTIME_CLASS(TGridFieldValueListXo, TDatasetFieldValueListXo)
 public:
  TGridFieldValueListXo(TCustomDBGridXo* grid, TColumnXo* column);
  void SetFilterText(const AnsiString& text) override;

 protected:
  bool RecordAccepted() override { return PassesOtherFilters(FGrid, FColumn); }

 private:
  TCustomDBGridXo* FGrid;
  TColumnXo* FColumn;
  AnsiString FFilterText;
};
