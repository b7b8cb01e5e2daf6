// The small modal picker of one question: income or expense before a new
// book entry ("ORVEK"), mark or unmark every buffer row ("BUF"), or a
// quarter ("KVA").
#pragma once

#include "platform/ui/ActnList.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"

class TOper_fm : public TForm {
  RUNTIME_CLASS(TOper_fm, TForm)
 public:
  explicit TOper_fm(TComponent* owner);

  TStringGrid* g;
  TPanel* p2;
  TToolBar* tb1;
  TActionList* alGrid;
  TAction* aEsc;
  TAction* aEnt;

  // Set by the caller before showing; read by it afterwards.
  AnsiString Mode;
  AnsiString Choice;

  void aEscExecute(TObject* sender);
  void aEntExecute(TObject* sender);

 protected:
  void DoShow() override;
};

// The choice of row of the picker in mode; empty outside its rows.
AnsiString OperChoice(const AnsiString& mode, Integer row);

extern TOper_fm* Oper_fm;
