/*
 * Fills in what the base payment frame leaves to a section: the data source, the grid's columns
 * and the card to show. The base class calls these overrides; nothing here keeps state of its own.
 */
#include "ledger/TORGSFrame.h"

#include "app/Dm.h"
#include "ledger/TORGS_bk.h"

TTORGSFrame::TTORGSFrame(TComponent* owner) : TPaymentFrame(owner, "TORGS_NMR") {
  SetName("TORGSFrame");
}

TDataSource* TTORGSFrame::SectionSource() const {
  return Dm->dsTORGS;
}

// An empty, untitled column fills the room between the mark and the
// quarter check.
std::pair<TColumnXo*, TColumnXo*> TTORGSFrame::AddColumns() {
  AddGridColumn(g, 0, "DOK_G", 143, TColumnAlign::Left, "Документ"_a);
  AddGridColumn(g, 0, "PER_G", 92, TColumnAlign::Left, "Период"_a);
  AddGridColumn(g, 0, "NU_G", 20, TColumnAlign::Centre, "НБ"_a);
  AddGridColumn(g, 0, "UPL_G", 78, TColumnAlign::Right, "Уплачено"_a);
  TColumnXo* mark = AddGridColumn(g, 0, "STS_G", 16, TColumnAlign::Centre, "");
  AddGridColumn(g, 0, "", 395, TColumnAlign::Left, "");
  TColumnXo* quarter = AddGridColumn(g, 0, "KVA_G", 0, TColumnAlign::Left, "Кв"_a);
  // The order counts, mark first and quarter second: both have the same type, so a swap would
  // still compile.
  return {mark, quarter};
}

void TTORGSFrame::ShowCard(TPrms* prms) {
  ShowFormNearControl(TORGS_bk, TPlacement::Centre, g, prms);
}
