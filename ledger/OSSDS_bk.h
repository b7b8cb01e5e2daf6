// The card of one insurance payment: the document, its period, the six
// amounts and their total.
#pragma once

#include "ledger/PaymentSection.h"

class TOSSDS_bk : public TPaymentCard {
  RUNTIME_CLASS(TOSSDS_bk, TPaymentCard)
 public:
  explicit TOSSDS_bk(TComponent* owner);

  TQZNumberEditXo* eOPS;
  TQZNumberEditXo* eOVN;
  TQZNumberEditXo* eOMS;
  TQZNumberEditXo* eONS;
  TQZNumberEditXo* eVVN;
  TQZNumberEditXo* eODS;
  // The total, the data module's calculated field; never typed.
  TQZNumberEditXo* eITG;

 protected:
  AnsiString CardCaption() const override;
  TDataSource* CardSource() const override;
  void BindAmounts() override;
};

extern TOSSDS_bk* OSSDS_bk;
