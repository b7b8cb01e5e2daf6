/*
 * Extends the shared payment card with six typed amounts and a total that the data module
 * calculates. The constructor creates the editors and the total's link; the base's FormShow later
 * calls BindAmounts, which ties them to the row's fields. From then on a change in another field
 * makes the link refresh the total on screen.
 */
#include "ledger/OSSDS_bk.h"

#include "app/Dm.h"

TOSSDS_bk* OSSDS_bk = nullptr;

// The data module recomputes the total with every amount written, but the
// total's editor hears only of its own field: this link shows it anew when
// any other field of the row changes.
class TOSSDS_bk::TTotalLink : public TDataLink {
 public:
  explicit TTotalLink(TQZNumberEditXo* total) : FTotal(total) {}

 protected:
  void RecordChanged(TField* field) override {
    if (field && field != FTotal->Field())
      FTotal->DataLink()->Reset();
  }

 private:
  // Borrowed: the card owns the editor it points to.
  TQZNumberEditXo* FTotal;
};

TOSSDS_bk::TOSSDS_bk(TComponent* owner) : TPaymentCard(owner) {
  eOPS = AddAmount(0);
  eOVN = AddAmount(1);
  eOMS = AddAmount(2);
  eONS = AddAmount(3);
  eVVN = AddAmount(4);
  eODS = AddAmount(5);
  eITG = AddAmount(6);
  FTotalLink = std::make_unique<TTotalLink>(eITG);
}

// Defined here, where TTotalLink is complete: unique_ptr needs the full type to delete it.
TOSSDS_bk::~TOSSDS_bk() = default;

AnsiString TOSSDS_bk::CardCaption() const {
  return "  Расходы на страховые взносы и пособия"_a;
}

TDataSource* TOSSDS_bk::CardSource() const {
  return Dm->dsOSSDS;
}

void TOSSDS_bk::BindAmounts() {
  const std::pair<TQZNumberEditXo*, const char*> amounts[] = {
      {eOPS, "OPS"}, {eOVN, "OVN"}, {eOMS, "OMS"}, {eONS, "ONS"}, {eVVN, "VVN"}, {eODS, "ODS"}};
  for (const auto& [edit, field] : amounts)
    InitNumberEdit(edit, field, DataSource, true, 11, 2);
  InitNumberEdit(eITG, "ITG", DataSource, false, 11, 2);
  // Attached here and not in the constructor, because DataSource is set when the card is shown.
  FTotalLink->SetDataSource(DataSource);
  eOPS->Caption()->SetCaption("Страховые взносы на ОПС  [4]"_a);
  eOVN->Caption()->SetCaption("Страховые взносы на ОСС:ВНиМ  [5]"_a);
  eOMS->Caption()->SetCaption("Страховые взносы на ОМС  [6]"_a);
  eONS->Caption()->SetCaption("Страховые взносы на ОСС:НСиПЗ  [7]"_a);
  eVVN->Caption()->SetCaption("Расходы по выплате пособия по ВН  [8]"_a);
  eODS->Caption()->SetCaption("Платежи по договорам ДС  [9]"_a);
  eITG->Caption()->SetCaption("Итого [10]"_a);
}
