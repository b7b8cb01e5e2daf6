#include "ledger/TORGS_bk.h"

#include "app/Dm.h"

TTORGS_bk* TORGS_bk = nullptr;

TTORGS_bk::TTORGS_bk(TComponent* owner) : TPaymentCard(owner) {
  eUPL = AddAmount(0);
  // Wide enough for the whole title in the desktop's title bar.
  SetClientWidth(568);
}

AnsiString TTORGS_bk::CardCaption() const {
  return "  Сумма уплаченного торгового сбора, уменьшающая сумму налога"_a;
}

TDataSource* TTORGS_bk::CardSource() const {
  return Dm->dsTORGS;
}

void TTORGS_bk::BindAmounts() {
  InitNumberEdit(eUPL, "UPL", DataSource, true, 11, 2);
  eUPL->Caption()->SetCaption("Уплачено  [4]"_a);
}
