// The fixed and intangible assets section: the current year's assets whose
// cost is expensed under the simplified regime, with new, open, delete,
// mark, move, copy and select all.
#pragma once

#include "ledger/SectionFrame.h"

class TOSNMAFrame : public TSectionFrame {
  RUNTIME_CLASS(TOSNMAFrame, TSectionFrame)
 public:
  explicit TOSNMAFrame(TComponent* owner);

  TAction* aEsc = nullptr;
  TAction* aEnt = nullptr;
  TAction* aIns = nullptr;
  TAction* aOpe = nullptr;
  TAction* aDel = nullptr;
  TAction* aTab = nullptr;
  TAction* aCpy = nullptr;
  TAction* aUp = nullptr;
  TAction* aDown = nullptr;
  TAction* aAll = nullptr;

  void OpenSection() override;
  void CloseSection() override;

  void aEntExecute(TObject* sender);
  void aInsExecute(TObject* sender);
  void aOpeExecute(TObject* sender);
  void aDelExecute(TObject* sender);
  void aTabExecute(TObject* sender);
  void aUpExecute(TObject* sender);
  void aDownExecute(TObject* sender);
  void aCpyExecute(TObject* sender);
  void aAllExecute(TObject* sender);
  void gDblClick(TObject* sender);

 private:
  void AddColumns();
  void SetupActions();
  // Shows the asset card on the current row with prms, then reloads.
  void ShowCardAndReload(TPrms* prms);
};
