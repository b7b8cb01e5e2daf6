// The insurance contributions and benefits section: the current year's
// payments that reduce the tax, one row per payment document.
#pragma once

#include "ledger/PaymentSection.h"

class TOSSDSFrame : public TPaymentFrame {
  RUNTIME_CLASS(TOSSDSFrame, TPaymentFrame)
 public:
  explicit TOSSDSFrame(TComponent* owner);

 protected:
  TDataSource* SectionSource() const override;
  std::pair<TColumnXo*, TColumnXo*> AddColumns() override;
  void ShowCard(TPrms* prms) override;
};
