// The card of one insurance payment: the document, its period, the six
// amounts and their total.
#pragma once

#include <memory>

#include "ledger/PaymentSection.h"

class TOSSDS_bk : public TPaymentCard {
  RUNTIME_CLASS(TOSSDS_bk, TPaymentCard)
 public:
  explicit TOSSDS_bk(TComponent* owner);
  ~TOSSDS_bk() override;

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

 private:
  class TTotalLink;
  std::unique_ptr<TTotalLink> FTotalLink;
};

extern TOSSDS_bk* OSSDS_bk;
