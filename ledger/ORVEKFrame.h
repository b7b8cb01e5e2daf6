// The book section: the current year's book of income and expenses in a
// grid, with every action on its entries (new, open, delete, mark, move
// within a date, copy, import, totals, print, filter, column pages, select
// all).
#pragma once

#include "ledger/SectionFrame.h"

class TORVEKFrame : public TSectionFrame {
  RUNTIME_CLASS(TORVEKFrame, TSectionFrame)
 public:
  explicit TORVEKFrame(TComponent* owner);

  TAction* aEsc = nullptr;
  TAction* aEnt = nullptr;
  TAction* aIns = nullptr;
  TAction* aOpe = nullptr;
  TAction* aDel = nullptr;
  TAction* aTab = nullptr;
  TAction* aUp = nullptr;
  TAction* aDown = nullptr;
  TAction* aCpy = nullptr;
  TAction* aImp = nullptr;
  TAction* aSum = nullptr;
  TAction* aPrn = nullptr;
  TAction* aFlt = nullptr;
  TAction* aLeft = nullptr;
  TAction* aRight = nullptr;
  TAction* aAll = nullptr;

  void OpenSection() override;
  void CloseSection() override;
  void PrintDocumentList(TObject* sender);

  void aEntExecute(TObject* sender);
  void aInsExecute(TObject* sender);
  void aOpeExecute(TObject* sender);
  void aDelExecute(TObject* sender);
  void aTabExecute(TObject* sender);
  void aUpExecute(TObject* sender);
  void aDownExecute(TObject* sender);
  void aCpyExecute(TObject* sender);
  void aImpExecute(TObject* sender);
  void aSumExecute(TObject* sender);
  void aPrnExecute(TObject* sender);
  void aFltExecute(TObject* sender);
  void aLeftExecute(TObject* sender);
  void aRightExecute(TObject* sender);
  void aAllExecute(TObject* sender);
  void gDblClick(TObject* sender);

 private:
  void AddColumns();
  void SetupActions();
  // NMR, GOD_NMR, KV and DATA of a new or copied entry.
  void PresetNewRow();
  Integer ShowCard(TPrms* prms);
  void ReloadBook();
};

// The import buffer's list, shown by the book's load action; installed with
// the ledger's windows.
extern std::function<void()> ShowImportBuffer;
