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

  // What neither the list nor a handler of the action took goes to the
  // focused data grid.
  bool Execute() override;
  bool Update() override;
};
