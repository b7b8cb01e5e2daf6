// The editor of a cell of the data grid's filter row: a combo box whose
// list offers the sort, special and value items of the column's filter.
#pragma once

#include "grid/editors/DBComboBoxXo.h"
#include "grid/grid/DBGridXo.h"

class TInplaceFilterEditXo : public TDBComboBoxXo {
  RUNTIME_CLASS(TInplaceFilterEditXo, TDBComboBoxXo)
 public:
  using TDBComboBoxXo::TDBComboBoxXo;
  TColumnXo* Column() const { return FColumn; }
  void SetColumn(TColumnXo* value) { FColumn = value; }
  // Sets the value, then shows text without changing the value.
  void SetValueAndText(const Variant& value, const AnsiString& text);
  // Nothing while an item of the column's filter runs.
  void CloseUp(bool accept) override;
  TRect GetEditRect() override;

 private:
  TColumnXo* FColumn = nullptr;
};
