// The edit action that a data grid serves through its action hooks: cut,
// copy, paste, delete or select all over the grid's selection.
#pragma once

#include "grid/grid/DBGridXo.h"

class TDBGridXoEditActionXo : public TAction {
  RUNTIME_CLASS(TDBGridXoEditActionXo, TAction)
 public:
  TDBGridXoEditActionXo(TComponent* owner, TDBGridXoEditAction command)
      : TAction(owner), Command(command) {}
  const TDBGridXoEditAction Command;
};

// Steps a check-box or image column's value of the current record: a
// Boolean field flips, a field with KeyList items takes the next (step 1)
// or previous (step -1) item.
void StepColumnCheckValue(TCustomDBGridXo* grid, TColumnXo* column, Integer step);
