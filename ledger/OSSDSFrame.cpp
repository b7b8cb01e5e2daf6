/*
 * Fills the shared payment frame with what the contributions section alone knows: its data source,
 * its columns, its card and the procedure that swaps two payments. The base drives it, asking for
 * the source and columns on each opening and for the card when a row is added or opened.
 */
#include "ledger/OSSDSFrame.h"

#include "app/Dm.h"
#include "ledger/OSSDS_bk.h"

TOSSDSFrame::TOSSDSFrame(TComponent* owner) : TPaymentFrame(owner, "OSSDS_CHN") {
  SetName("OSSDSFrame");
}

TDataSource* TOSSDSFrame::SectionSource() const {
  return Dm->dsOSSDS;
}

std::pair<TColumnXo*, TColumnXo*> TOSSDSFrame::AddColumns() {
  AddGridColumn(g, 0, "DOK_G", 143, TColumnAlign::Left, "Документ"_a);
  AddGridColumn(g, 0, "PER_G", 92, TColumnAlign::Left, "Период"_a);
  AddGridColumn(g, 0, "NU_G", 20, TColumnAlign::Centre, "НБ"_a);
  AddGridColumn(g, 0, "OPS_G", 78, TColumnAlign::Right, "ОПС"_a);
  AddGridColumn(g, 0, "OVN_G", 78, TColumnAlign::Right, "ОСС:ВНиМ"_a);
  AddGridColumn(g, 0, "OMS_G", 78, TColumnAlign::Right, "ОМС"_a);
  AddGridColumn(g, 0, "ONS_G", 78, TColumnAlign::Right, "ОСС:НСиПЗ"_a);
  AddGridColumn(g, 0, "VVN_G", 78, TColumnAlign::Right, "Пособия ВН"_a);
  AddGridColumn(g, 0, "ODS_G", 78, TColumnAlign::Right, "Платежи ДС"_a);
  TColumnXo* mark = AddGridColumn(g, 0, "STS_G", 16, TColumnAlign::Centre, "");
  TColumnXo* quarter = AddGridColumn(g, 0, "KVA_G", 0, TColumnAlign::Left, "Кв"_a);
  // The order matters: the base unpacks the pair as mark, then quarter.
  return {mark, quarter};
}

void TOSSDSFrame::ShowCard(TPrms* prms) {
  ShowFormNearControl(OSSDS_bk, TPlacement::Centre, g, prms);
}
