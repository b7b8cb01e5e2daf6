/*
 * Builds and runs a card of editors over the single data source `Dm->dsS_OFFIC`. The constructor
 * only lays the editors out; `FormShow` binds them to their fields and then has `UpdateLico` fit
 * the card to the taxpayer's kind. Later changes of the kind come through `cLICOChange`, which the
 * `Loading` flag keeps quiet during binding. `DoSave` reads the kind back from whether the KPP
 * editor is visible.
 */
#include "ledger/S_OFFIC_bk.h"

#include "app/Dm.h"

TS_OFFIC_bk* S_OFFIC_bk = nullptr;

TS_OFFIC_bk::TS_OFFIC_bk(TComponent* owner) : TQZBlankForm(owner) {
  SetClientWidth(560);
  SetClientHeight(250);
  cLICO = new TQZComboBoxXo(this);
  cLICO->SetParent(pBlank);
  cLICO->Caption()->SetCaptionWidth(0);
  cLICO->SetBounds(110, 10, 180, 20);
  eNAMEP = AddEdit(110, 40, 430, 100);
  eINN = AddEdit(110, 70, 110, 100);
  eKPP = AddEdit(236, 70, 80, 12);
  eOKPO = AddEdit(110, 100, 100, 100);
  eADRES = AddEdit(110, 130, 430, 100);
  lR_SCH = new TLabel(this);
  lR_SCH->SetParent(pBlank);
  lR_SCH->SetBounds(10, 160, 200, 16);
  lR_SCH->SetCaption("Расч.счета в банках"_a);
  eR_SCH = AddEdit(10, 178, 530, 0);
  cLICO->OnChange = [this](TObject* s) { cLICOChange(s); };
}

TQZEditXo* TS_OFFIC_bk::AddEdit(Integer left, Integer top, Integer width, Integer captionWidth) {
  auto* edit = new TQZEditXo(this);
  edit->SetParent(pBlank);
  edit->Caption()->SetCaptionWidth(captionWidth);
  edit->SetBounds(left, top, width, 20);
  return edit;
}

void TS_OFFIC_bk::FormShow() {
  // Raised before the combo box gets its items and value, so that a change event fired meanwhile
  // returns at once. It must be lowered again before the user can change the kind.
  Loading = true;
  SetCaption("  Огранизация"_a);
  DataSource = Dm->dsS_OFFIC;
  Mode = TBlankMode::Save;
  TQZBlankForm::FormShow();
  cLICO->SetKeysAndItems({{"ul", "Юридическое лицо"_a}, {"ip", "Инд.предприниматель"_a}});
  InitComboBox(cLICO, "LICO", DataSource, true);
  cLICO->OnKeyDown = [this](TObject* s, Word& key, TShiftState shift) {
    SuppressDeleteKey(s, key, shift);
  };
  InitEdit(eNAMEP, "NAMEP", DataSource, true, "", nullptr, nullptr);
  InitEdit(eINN, "INN", DataSource, true, AnsiString(12, '9'), nullptr, nullptr);
  InitEdit(eKPP, "KPP", DataSource, true, AnsiString(9, '9'), nullptr, nullptr);
  InitEdit(eOKPO, "OKPO", DataSource, true, AnsiString(11, '9'), nullptr, nullptr);
  InitEdit(eADRES, "ADRES", DataSource, true, "", nullptr, nullptr);
  InitEdit(eR_SCH, "R_SCH", DataSource, true, "", nullptr, nullptr);
  cLICO->Caption()->SetCaption("");
  eNAMEP->Caption()->SetCaption("Наименование"_a);
  eKPP->Caption()->SetCaption("/");
  eOKPO->Caption()->SetCaption("ОКПО"_a);
  eADRES->Caption()->SetCaption("Адрес"_a);
  eR_SCH->Caption()->SetCaption("");
  Loading = false;
  UpdateLico();
}

// Only "ip" hides the KPP editor; any other value, an empty one included, is treated as a legal
// entity.
void TS_OFFIC_bk::UpdateLico() {
  const bool soleTrader = VarToStr(cLICO->Value()) == "ip";
  TQZCaption* caption = eINN->Caption();
  caption->SetVisible(false);
  caption->SetCaption(soleTrader ? "ИНН"_a : "ИНН/КПП"_a);
  caption->SetVisible(true);
  eKPP->SetVisible(!soleTrader);
}

void TS_OFFIC_bk::cLICOChange(TObject*) {
  // Nothing is lost by returning: `FormShow` calls `UpdateLico` itself once the value is in place.
  if (Loading)
    return;
  TFlagSetter loading(Loading);
  UpdateLico();
}

void TS_OFFIC_bk::DoSave() {
  if (!eKPP->Visible()) {
    // A field takes a value only in an edit state, and the dataset may still be browsing when the
    // card is saved.
    if (DataSet->State() != dsEdit && DataSet->State() != dsInsert)
      DataSet->Edit();
    DataSet->FieldByName("KPP")->SetAsString("");
  }
  TQZBlankForm::DoSave();
}
