// The card of one trade fee payment: the document, its period and the fee
// paid.
#pragma once

#include "ledger/PaymentSection.h"

class TTORGS_bk : public TPaymentCard {
  RUNTIME_CLASS(TTORGS_bk, TPaymentCard)
 public:
  explicit TTORGS_bk(TComponent* owner);

  TQZNumberEditXo* eUPL;

 protected:
  AnsiString CardCaption() const override;
  TDataSource* CardSource() const override;
  void BindAmounts() override;
};

extern TTORGS_bk* TORGS_bk;
