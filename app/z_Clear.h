// The clearing service: deletes the documents, or the documents and the
// reference books, of the ledger database through one stored procedure.
#pragma once

#include "app/QZServiceList.h"

class Tz_Clear_fm : public TQZServiceList {
  RUNTIME_CLASS(Tz_Clear_fm, TQZServiceList)
 public:
  explicit Tz_Clear_fm(TComponent* owner);

  TAction* aEsc;
  TAction* aEnt;
  TLabel* lEnt;

  void aEntExecute(TObject* sender);
  void gDblClick(TObject* sender);
};
