// The dialog for one named connection: its name, its connection string and
// whether it is kept for the whole machine or for the current user.
#pragma once

#include "platform/ui/Buttons.h"
#include "platform/ui/Edits.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

class TktxReport;

class TktxConnectionItemEdit : public TForm {
  RUNTIME_CLASS(TktxConnectionItemEdit, TForm)
 public:
  explicit TktxConnectionItemEdit(TComponent* owner);

  // Hands the connection string to the report's builder and shows what it
  // returns; without report or builder nothing happens.
  void ConnBClick(TObject* sender);

  TktxReport* Report = nullptr;
  TLabel* NameL = nullptr;
  TEdit* NameE = nullptr;
  TLabel* ConnL = nullptr;
  TEdit* ConnE = nullptr;
  TButton* ConnB = nullptr;
  TGroupBox* TypeGB = nullptr;
  TRadioButton* SystemRB = nullptr;
  TRadioButton* UserRB = nullptr;
  TButton* OkB = nullptr;
  TButton* CancelB = nullptr;

 private:
  void CreateControls();
};
