// The trade fee section: the current year's payments of the trade fee that
// reduce the tax, one row per payment document.
#pragma once

#include "ledger/PaymentSection.h"

class TTORGSFrame : public TPaymentFrame {
  RUNTIME_CLASS(TTORGSFrame, TPaymentFrame)
 public:
  explicit TTORGSFrame(TComponent* owner);

 protected:
  TDataSource* SectionSource() const override;
  std::pair<TColumnXo*, TColumnXo*> AddColumns() override;
  void ShowCard(TPrms* prms) override;
};
