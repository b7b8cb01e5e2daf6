// What the two payment sections (insurance contributions and benefits, the
// trade fee) share: a frame over the current year's payments with new,
// open, delete, mark, move within a date and select all; and the card of
// one payment with its quarter check, tax-base flag and required date.
#pragma once

#include "app/QZForm.h"
#include "ledger/SectionFrame.h"

class TPaymentFrame : public TSectionFrame {
  RUNTIME_CLASS(TPaymentFrame, TSectionFrame)
 public:
  // swapProcedure exchanges two payments of one date.
  TPaymentFrame(TComponent* owner, const AnsiString& swapProcedure);

  TAction* aEsc = nullptr;
  TAction* aEnt = nullptr;
  TAction* aIns = nullptr;
  TAction* aOpe = nullptr;
  TAction* aDel = nullptr;
  TAction* aTab = nullptr;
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
  void aAllExecute(TObject* sender);
  void gDblClick(TObject* sender);

 protected:
  // The section's data source and its columns.
  virtual TDataSource* SectionSource() const = 0;
  // Adds the columns; returns the mark and the quarter column.
  virtual std::pair<TColumnXo*, TColumnXo*> AddColumns() = 0;
  // Shows the section's card on the current row with prms.
  virtual void ShowCard(TPrms* prms) = 0;

 private:
  void SetupGrid();
  void SetupActions();

  AnsiString FSwapProcedure;
};

class TPaymentCard : public TQZBlankForm {
  RUNTIME_CLASS(TPaymentCard, TQZBlankForm)
 public:
  explicit TPaymentCard(TComponent* owner);

  TQZComboBoxXo* cKVA;
  TLabel* lKVA;
  TQZComboBoxXo* cNU;
  TLabel* lNU;
  TQZEditXo* eDOK;
  TQZDateTimeEditXo* dDAT;
  TQZEditXo* ePER;

  void cKVAChange(TObject* sender);
  void cNUChange(TObject* sender);
  void dDATChange(TObject* sender);

  // A payment without a document date is not saved.
  void DoSave() override;

 protected:
  void FormShow() override;
  // The card's caption and data source.
  virtual AnsiString CardCaption() const = 0;
  virtual TDataSource* CardSource() const = 0;
  // Binds the amounts, after the period.
  virtual void BindAmounts() = 0;
  // A money editor under the period at row (0 the first).
  TQZNumberEditXo* AddAmount(Integer row);

 private:
  bool Loading = false;
};
