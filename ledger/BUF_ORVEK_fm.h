// The import buffer's list: the rows loaded from the import file, with the
// actions that correct, mark, delete and load them, register a row's client
// and accept the marked rows into the book. The book section opens it.
#pragma once

#include "ledger/LedgerGrid.h"
#include "platform/ui/Forms.h"

class TpTRMDataSet;

class TBUF_ORVEK_fm : public TForm, public TLedgerGridParts {
  RUNTIME_CLASS(TBUF_ORVEK_fm, TForm)
 public:
  explicit TBUF_ORVEK_fm(TComponent* owner);

  TAction* aEsc = nullptr;
  TAction* aEnt = nullptr;
  TAction* aOpe = nullptr;
  TAction* aDel = nullptr;
  TAction* aTab = nullptr;
  TAction* aSts = nullptr;
  TAction* aKlien = nullptr;
  TAction* aImp = nullptr;
  TAction* aExp = nullptr;
  TAction* aLeft = nullptr;
  TAction* aRight = nullptr;
  TAction* aAll = nullptr;

  TpTRMDataSet* DataSet() const;

  void aEscExecute(TObject* sender);
  void aEntExecute(TObject* sender);
  void aOpeExecute(TObject* sender);
  void aDelExecute(TObject* sender);
  void aTabExecute(TObject* sender);
  void aStsExecute(TObject* sender);
  void aKlienExecute(TObject* sender);
  void aImpExecute(TObject* sender);
  void aExpExecute(TObject* sender);
  void aLeftExecute(TObject* sender);
  void aRightExecute(TObject* sender);
  void aAllExecute(TObject* sender);
  void gDblClick(TObject* sender);

 protected:
  void DoShow() override;
  void DoClose(TCloseAction& action) override;

 private:
  void PlaceByMainWindow();
  void AddColumns();
  void SetupActions();
  bool IsEmpty() const;
  // Sets STS of every row to mark, keeping the current row.
  void MarkAllRows(const AnsiString& mark);
  bool FSetUp = false;
};

// Shows the buffer list modally and releases it.
void ShowBufferList();

extern TBUF_ORVEK_fm* BUF_ORVEK_fm;
